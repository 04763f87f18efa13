// The balances of the dossier and of its online copy compared account by account. Both sides
// hold entry 1 (10/03/2024, validated on 31/03/2024: 60100000 debit 100, 40100000 credit 100)
// and entry 2 (05/05/2024, not validated: 60100000 debit 50, 51200000 credit 50); each case
// changes one side.
#include "accounting/web/U_ControleRecupWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kwebases::details::J;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

void AjouterEcritures(TDescriptionBase& d, bool Web)
{
    const QString mdb = Web ? QStringLiteral(" ECR_CODE_MDB:L") : QString();
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L ECR_DATE_VAL:D") + mdb});
    kwecompta::RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the lines"), QStringLiteral("LE_CODE"),
                                  QStringLiteral("LE_CODE:L ECR_CODE:L LE_JOUR:L CPT_CODE:T13 LE_DEB_ORG:C LE_CRE_ORG:C")});
    for (const auto& [code, mois, val] : std::vector<std::tuple<int, int, QDate>>{{1, 3, J(31, 3, 2024)}, {2, 5, QDate(1899, 12, 30)}}) {
        kwebases::TLigneBase l = Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                                    {QStringLiteral("ECR_MOIS"), mois}, {QStringLiteral("ECR_DATE_VAL"), val}});
        if (Web)
            l.Valeurs.push_back({QStringLiteral("ECR_CODE_MDB"), code});
        d.Lignes.push_back(l);
    }
    for (const auto& [code, ecr, jour, cpt, deb, cre] : std::vector<std::tuple<int, int, int, const char*, double, double>>{
             {1, 1, 10, "60100000", 100, 0}, {2, 1, 10, "40100000", 0, 100}, {3, 2, 5, "60100000", 50, 0}, {4, 2, 5, "51200000", 0, 50}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), ecr},
                                                                    {QStringLiteral("LE_JOUR"), jour}, {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                                                    {QStringLiteral("LE_DEB_ORG"), deb}, {QStringLiteral("LE_CRE_ORG"), cre}}));
}

void AjouterComptes(TDescriptionBase& d, bool Web)
{
    if (Web)
        d.Tables.push_back({QStringLiteral("COMPTE"), QStringLiteral("the web accounts"), QStringLiteral("CPT_CODE"),
                            QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_COL:B")});
    for (const char* c : {"60100000", "40100000", "51200000", "46700000"})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(c)},
                                                            {QStringLiteral("CPT_LIB"), QStringLiteral("Compte %1").arg(QLatin1String(c))},
                                                            {QStringLiteral("CPT_COL"), false}}));
}

class TBancControle {
public:
    explicit TBancControle(const kwetest::TServeurMariaDB& Serveur)
        : FBanc(kwecompta::DescriptionComptaCabinetCycles(), [] {
              TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
              AjouterEcritures(d, false);
              AjouterComptes(d, false);
              return d;
          }())
    {
        FBanc.OuvrirDossierCompta();
        TDescriptionBase web;
        AjouterEcritures(web, true);
        AjouterComptes(web, true);
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc, Serveur, web);
    }
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    void Local(const QString& Sql) { kwecompta::TBancCompta::Executer(FBanc.BaseDossier(), Sql); }

private:
    kwecompta::TBancCompta FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};

struct CasControle {
    const char* Nom;
    const char* SqlLocal;   // run on the dossier, or empty
    const char* SqlWeb;     // run on the online copy, or empty
    int DerEcriture;
    int Mode;
    bool ControlOK;
    // The accounts listed, with their balance differences.
    QStringList Ecarts;
};
KWE_CAS_NOMME(CasControle, Nom)

class ControleSoldes : public ::testing::TestWithParam<CasControle> {};

TEST_P(ControleSoldes, Verdict)
{
    const CasControle& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    if (*c.SqlLocal)
        banc.Local(QString::fromUtf8(c.SqlLocal));
    if (*c.SqlWeb)
        banc.Copie().Brut(QString::fromUtf8(c.SqlWeb));
    const TControleSoldesWeb r = ControlerSoldesWeb(c.DerEcriture, c.Mode, J(31, 3, 2024).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    EXPECT_EQ(r.ControlOK, c.ControlOK);
    QStringList ecarts;
    for (const auto& [code, compte] : r.Comptes)
        ecarts << code + QLatin1Char('|') + CurrToStr(compte.EcartDebit) + QLatin1Char('|') + CurrToStr(compte.EcartCredit) + QLatin1Char('|')
                      + CurrToStr(compte.EcartSolde);
    EXPECT_EQ(ecarts, c.Ecarts);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ControleSoldes,
    ::testing::Values(
        CasControle{"identiques", "", "", 0, 0, true, {"40100000|0|0|0", "51200000|0|0|0", "60100000|0|0|0"}},
        // Limited to the entries taken back up to entry 1 online, validated up to 31/03 here.
        CasControle{"validees_jusqu_a_la_date", "", "", 1, 3, true, {"40100000|0|0|0", "60100000|0|0|0"}},
        // Entry 2 is outside mode 3's date locally but compared online: its accounts differ.
        CasControle{"validees_contre_tout_le_web", "", "", 2, 3, false, {"40100000|0|0|0", "51200000|0|-50|50", "60100000|-50|0|-50"}},
        // An account online only, even without an amount.
        CasControle{"compte_seulement_en_ligne", "",
                    "INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG) VALUES (5, 2, 5, '46700000', 0, 0)", 0,
                    0, false, {"40100000|0|0|0", "46700000|0|0|0", "51200000|0|0|0", "60100000|0|0|0"}},
        // An account with an amount in the dossier only: its difference shows, and fails.
        CasControle{"compte_seulement_local",
                    "INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG) VALUES (5, 2, 5, '46700000', 10, 0)", "",
                    0, 0, false, {"40100000|0|0|0", "46700000|10|0|10", "51200000|0|0|0", "60100000|0|0|0"}},
        // The same balance from other debit and credit totals still differs.
        CasControle{"debit_et_credit_decales", "", "UPDATE LIGNE_ECRITURE SET LE_DEB_ORG = 110, LE_CRE_ORG = 10 WHERE LE_CODE = 1", 0, 0, false,
                    {"40100000|0|0|0", "51200000|0|0|0", "60100000|-10|-10|0"}}),
    kwetest::NomDuCas());

TEST(ControleSoldesWeb, LaDerniereEcritureRepriseEtLesTotaux)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    EXPECT_EQ(DerniereEcritureWeb(), 2);
    banc.Copie().Brut(QStringLiteral("UPDATE ECRITURE SET ECR_CODE_MDB = 0"));
    EXPECT_EQ(DerniereEcritureWeb(), 0);
    const TControleSoldesWeb r = ControlerSoldesWeb(0, 0, NullDate);
    EXPECT_EQ(CurrToStr(r.TotalDebit) + QLatin1Char('|') + CurrToStr(r.TotalCredit) + QLatin1Char('|') + CurrToStr(r.TotalSolde),
              QStringLiteral("150|150|0"));
    EXPECT_EQ(CurrToStr(r.EcartDebit) + QLatin1Char('|') + CurrToStr(r.EcartCredit) + QLatin1Char('|') + CurrToStr(r.EcartSolde),
              QStringLiteral("0|0|0"));
    EXPECT_EQ(LibelleModePublication(3, J(31, 3, 2024).toJulianDay() - QDate(1899, 12, 30).toJulianDay()),
              QStringLiteral("Consultation des comptes actualisée à la validation du 31/03/2024"));
    EXPECT_EQ(LibelleModePublication(9, NullDate), QStringLiteral("Consultation des comptes actualisée au quotidien"));
}

}   // namespace
