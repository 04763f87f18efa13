// The VAT routines: account kinds, the VAT code by date and the VAT-on-receipts switches, on the
// accounting data module bound to a real dossier base.
#include "BancEcritures.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "core/U_EGestion.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Checks VAT routines that receive no database argument, so they depend on the dossier that the
// fixture opens through the shared accounting data module. Tests write rows straight into the
// dossier base with Sql, then call the routines and compare what they read back. GoogleTest builds
// a new fixture for each TEST_F, so the dossier is opened again before each one. The account-root
// checks use a plain TEST because they work on the account code alone.
class DossierTVA : public ::testing::Test {
protected:
    DossierTVA() : FBanc(DescriptionComptaCabinetCycles(), DescriptionComptaDossierEcritures())
    {
        FBanc.OuvrirDossierCompta();
    }
    void Sql(const QString& Texte) { TBancCompta::Executer(FBanc.BaseDossier(), Texte); }
    TBancCompta FBanc;
};

TEST(TypeCompteTVA, RacinesDesComptes)
{
    // An advance account needs a digit beyond its root: 4191 qualifies, bare 419 does not.
    EXPECT_TRUE(EstCompteAcompteClient(QStringLiteral("4191")));
    EXPECT_TRUE(EstCompteAcompteClient(QStringLiteral("419100")));
    EXPECT_FALSE(EstCompteAcompteClient(QStringLiteral("419")));
    EXPECT_TRUE(EstCompteAcompteFournisseur(QStringLiteral("409100")));
    EXPECT_FALSE(EstCompteAcompteFournisseur(QStringLiteral("409")));
    // Here the bare root 62 is enough, unlike 419 and 409 above.
    EXPECT_TRUE(EstComptePrestationAchat(QStringLiteral("62")));
    EXPECT_TRUE(EstComptePrestationAchat(QStringLiteral("604000")));
    EXPECT_FALSE(EstComptePrestationAchat(QStringLiteral("607")));
    EXPECT_TRUE(EstComptePrestationVente(QStringLiteral("706000")));
    EXPECT_TRUE(EstComptePrestationVente(QStringLiteral("44589")));
    EXPECT_FALSE(EstComptePrestationVente(QStringLiteral("707")));
    // The result is 1 for the income account, 2 for the expense account and 0 for neither. The
    // flag lets 215000 count as 2, but leaves 281000 and an empty code at 0.
    EXPECT_EQ(TypeCompteChargeProduit(QStringLiteral("706000"), false), 1);
    EXPECT_EQ(TypeCompteChargeProduit(QStringLiteral("601000"), false), 2);
    EXPECT_EQ(TypeCompteChargeProduit(QStringLiteral("215000"), true), 2);
    EXPECT_EQ(TypeCompteChargeProduit(QStringLiteral("215000"), false), 0);
    EXPECT_EQ(TypeCompteChargeProduit(QStringLiteral("281000"), true), 0);
    EXPECT_EQ(TypeCompteChargeProduit(QString(), true), 0);
}

TEST_F(DossierTVA, RechercherTVAParDate)
{
    // T20 undated at 20 % and valid until 31/03/2014 at 19.6 %.
    Sql(QStringLiteral("INSERT INTO TVA (TVA_CODE, TVA_TAUX, TVA_CPT_DEDUCTIBLE, TVA_CPT_COLLECTEE, TVA_CA3_DED, TVA_CA12_DED, "
                       "TVA_CA3_COL, TVA_CA12_COL) VALUES (\"T20\", 20, \"445660\", \"445710\", \"B2\", \"9A\", \"A1\", \"03\")"));
    // Both rows share the code T20, so only the date can decide between them.
    Sql(QStringLiteral("INSERT INTO TVA (TVA_CODE, TVA_TAUX, TVA_CPT_DEDUCTIBLE, TVA_CPT_COLLECTEE, TVA_DATE_VALIDITE) VALUES "
                       "(\"T20\", 19.6, \"445661\", \"445711\", DATESERIAL(2014, 3, 31))"));
    // 15/04/2014 is past the 31/03/2014 limit, which leaves the undated row: 20 % with 445660 and
    // 445710.
    TInfosTVA r = RechercherTVA(QStringLiteral("TVA_CODE"), QStringLiteral("T20"), EncodeDate(2014, 4, 15));
    EXPECT_EQ(r.TvaCode, QStringLiteral("T20"));
    EXPECT_EQ(r.CptDeductible, QStringLiteral("445660"));
    EXPECT_EQ(r.CptCollectee, QStringLiteral("445710"));
    EXPECT_EQ(r.CA3Ded, QStringLiteral("B2"));
    EXPECT_EQ(r.CA12Ded, QStringLiteral("9A"));
    EXPECT_EQ(r.CA3Col, QStringLiteral("A1"));
    EXPECT_EQ(r.CA12Col, QStringLiteral("03"));
    EXPECT_EQ(r.Taux, Currency(20));
    // Both apply on 31/03/2014: the dated row comes last.
    QString ded, col;
    Currency taux;
    // The validity date is inclusive: on the limit day itself the 19.6 % row still applies and
    // overrides the undated one.
    RecupererComptesTVA(QStringLiteral("T20"), EncodeDate(2014, 3, 31), ded, col, taux);
    EXPECT_EQ(ded, QStringLiteral("445661"));
    EXPECT_EQ(col, QStringLiteral("445711"));
    EXPECT_EQ(taux, Currency::FromDouble(19.6));
    // Another column, an unknown code, a value that would widen a pasted statement.
    EXPECT_EQ(RechercherTVA(QStringLiteral("TVA_CPT_COLLECTEE"), QStringLiteral("445710"), EncodeDate(2020, 1, 1)).TvaCode,
              QStringLiteral("T20"));
    // Pasted between quotes, the second value would add an always-true condition and match
    // existing rows. Since r still holds the T20 result, the empty fields also show that a failed
    // search returns blanks and a zero rate.
    for (const QString& v : {QStringLiteral("T55"), QStringLiteral("X\") OR (\"1\" = \"1")}) {
        r = RechercherTVA(QStringLiteral("TVA_CODE"), v, EncodeDate(2020, 1, 1));
        EXPECT_TRUE(r.TvaCode.isEmpty() && r.CptDeductible.isEmpty() && r.CA12Col.isEmpty());
        EXPECT_EQ(r.Taux, Currency(0));
    }
    // The try block lets the message be compared as well as the type; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        RechercherTVA(QStringLiteral("TVA_CODE"), QStringLiteral("T20"), 0);
        ADD_FAILURE() << "pas d'erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur Informations TVA : date non renseignée !"));
    }
    // The column name is part of the statement's structure, so a malformed one must raise an error
    // rather than return an empty result.
    EXPECT_ANY_THROW(RechercherTVA(QStringLiteral("TVA_CODE) OR (1"), QStringLiteral("T20"), EncodeDate(2020, 1, 1)));
}

TEST_F(DossierTVA, TVASurEncaissements)
{
    // Starting point before any change: all four answers are false, so each later true comes from
    // the rows written below.
    EXPECT_FALSE(ExisteCompteVenteTVAEncaissements());
    EXPECT_FALSE(ExisteCompteAchatTVAEncaissements());
    EXPECT_FALSE(ParSaisieEncClient());
    EXPECT_FALSE(ParSaisieEncFourn());
    // 401000 on receipts but inactive; 706000 active on receipts; 622000 active, not on receipts.
    Sql(QStringLiteral("UPDATE COMPTE SET CPT_TYPE_TVA = \"E\", CPT_ACT = \"N\" WHERE CPT_CODE = \"401000\""));
    Sql(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_TYPE_TVA, CPT_ACT) VALUES (\"706000\", \"E\", \"O\")"));
    Sql(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_TYPE_TVA, CPT_ACT) VALUES (\"622000\", \"D\", \"O\")"));
    EXPECT_TRUE(ExisteCompteVenteTVAEncaissements());
    EXPECT_FALSE(ExisteCompteAchatTVAEncaissements());
    // Only the VAT type changes, from D to E, so the purchase answer turns true for that reason
    // alone.
    Sql(QStringLiteral("UPDATE COMPTE SET CPT_TYPE_TVA = \"E\" WHERE CPT_CODE = \"622000\""));
    EXPECT_TRUE(ExisteCompteAchatTVAEncaissements());
    // Opposite values make a mix-up between the client and supplier columns visible.
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_ENC_CLIENT = TRUE, PAR_SAISIE_ENC_FOURN = FALSE"));
    // The UPDATE bypasses the data module's table, which the earlier calls may have left open on
    // the old values. Closing it makes the next read fetch the new ones.
    DataModuleBDDCompta()->TablePARAMETRE()->Close();
    EXPECT_TRUE(ParSaisieEncClient());
    EXPECT_FALSE(ParSaisieEncFourn());
}

}  // namespace
