// Validation and cancellation of the memory entry builder's entry, on a real dossier base.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Fixture shared by the tests here: a real dossier whose year N runs from 01/03/2022 to
// 28/02/2023, with a builder in tmgeMonoEcriture mode. Each test starts an entry with Init, adds
// lines with AjouterL, then validates or cancels it and reads back the memory tables or the base.
class ValidationLocale : public ::testing::Test {
protected:
    ValidationLocale() : FBanc(DescriptionComptaCabinetCycles(), DescriptionComptaDossierEcrituresLocales())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        // The day before year N starts, so the June 2022 entries of the tests fall after this
        // date.
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        // Opened with the dossier by the program.
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
    }
    // Starts an entry in June 2022, inside year N, in euros on journal OD. Only the reference
    // varies, and the code is returned so that a test can stop at once if the entry did not start.
    TErreurEcriture Init(const QString& Ref = QString())
    {
        return G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, Ref, QString(),
                               TEcrStatut::tesDefaut, 0, 0);
    }
    // Takes account, debit, credit, then day, whereas the builder wants the day first and the
    // account after the amounts. Amounts are whole units, and the day must fit in a uint8_t.
    TErreurEcriture AjouterL(const char* Cpt, int Deb, int Cre, int Jour)
    {
        return G->_AjouterLigne(uint8_t(Jour), QString(), QString(), QString(), Currency(Deb), Currency(Cre),
                                QString::fromLatin1(Cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                QString(), QString(), false, Currency(), QString(), QString());
    }
    TBancCompta FBanc;
    // Declared after FBanc, so destroyed before it: the builder goes while the bench and its base
    // still exist.
    std::unique_ptr<TGenererEcritureLocale> G;
    std::vector<TErreurEcriture> Codes;
};

// A lone line is refused by an exception, not by a returned code, and only once the
// before-validation callback has run.
TEST_F(ValidationLocale, UneSeuleLigneRefuseeApresLesControles)
{
    ASSERT_EQ(Init(), eeOk);
    G->SetControles(false);   // a lone line would not balance: the controls are passed first
    ASSERT_EQ(AjouterL("607000", 10, 0, 5), eeOk);
    bool avant = false;
    G->SetSurAvantValiderECRITURE([&avant](IGenererEcriture*) { avant = true; });
    try {
        G->Valider(false);
        // Non-fatal, so the checks on the callback and on the last validated number still run if
        // nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'écriture doit être composée d'au moins deux lignes !"));
    }
    EXPECT_TRUE(avant);
    EXPECT_EQ(G->DerNumEcrValidee(), -1);
}

// The day-20 line is added first and gets code -4, the day-3 line gets -5. Adding them out of date
// order is what makes the renumbering visible: after validation the row of -5 has order 0 and the
// row of -4 has order 1.
TEST_F(ValidationLocale, ValideeEtClassee)
{
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", 10, 0, 20), eeOk);
    ASSERT_EQ(AjouterL("401000", 0, 10, 3), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    EXPECT_EQ(G->DerNumEcrValidee(), -4);
    // The day-3 line comes first in the memory rows; the list keeps its old orders.
    TKWEMemTable& t = G->TableLigneEcritureLocale();
    ASSERT_TRUE(t.Locate(QStringLiteral("LE_CODE"), Variant(-5), {}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_ORDRE"))->AsInteger(), 0);
    ASSERT_TRUE(t.Locate(QStringLiteral("LE_CODE"), Variant(-4), {}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_ORDRE"))->AsInteger(), 1);
    // Index 1 is the day-3 line, added second: it still has order 1 here while its memory row now
    // has 0.
    EXPECT_EQ(G->Lignes(1).LE_ORDRE, 1);
    // A euro entry gets no conversion-gap row.
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(G->LigneEcartConv().LE_CODE, 0);
}

// Debit 10 against credit 9: with the controls left on, the imbalance comes back as a code,
// without an exception, and the last validated number stays at -1.
TEST_F(ValidationLocale, ControleEnEchecRenvoyeSansValider)
{
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", 10, 0, 20), eeOk);
    ASSERT_EQ(AjouterL("401000", 0, 9, 3), eeOk);
    EXPECT_EQ(G->Valider(false), eeDebDifCre);
    EXPECT_EQ(G->DerNumEcrValidee(), -1);
}

// The entry is started with reference R1, and the row that points to it holds ">R1". Cancelling
// must blank that row's reference and leave "AUTRE" alone.
TEST_F(ValidationLocale, AnnulerVideToutEtRetireLesReferences)
{
    // An entry of the base pointing to the cancelled one by its reference.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES "
                                         "(2022, 6, \"OD\", \">R1\")"));
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES "
                                         "(2022, 6, \"OD\", \"AUTRE\")"));
    ASSERT_EQ(Init(QStringLiteral("R1")), eeOk);
    ASSERT_EQ(AjouterL("607000", 10, 0, 20), eeOk);
    ASSERT_EQ(AjouterL("401000", 0, 10, 3), eeOk);
    G->Annuler();
    EXPECT_EQ(G->DerNumEcrValidee(), -2);
    EXPECT_EQ(G->NbLignes(), 0);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 0);
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 0);
    // The pending movements of the lines are cancelled by opposite ones.
    EXPECT_EQ(G->ObtenirMontantBalanceASynchro(QStringLiteral("607000")), Currency());
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"\""));
    // Exactly one blank reference: 0 would mean ">R1" was kept, 2 that "AUTRE" was blanked as
    // well.
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
}

// Pasted between quotes in a WHERE clause, this reference would add OR "A"="A", true for every
// row, and "AUTRE" would be blanked too. The count of 1 shows that it survived. The entry has no
// lines, so cancelling an empty entry is covered as well.
TEST_F(ValidationLocale, AnnulerAvecGuillemetsDansLaReference)
{
    // The reference is a value, never a part of the statement: quotes in it touch no other entry.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES "
                                         "(2022, 6, \"OD\", \"AUTRE\")"));
    ASSERT_EQ(Init(QStringLiteral("R\" OR \"A\"=\"A")), eeOk);
    G->Annuler();
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"AUTRE\""));
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
}

// The IN file is set before the entry starts, and the entry then gets code -3 instead of the -4
// seen with memory rows. Cancelling still leaves -2 as the last number.
TEST_F(ValidationLocale, AnnulerEnModeIN)
{
    G->SetFichierIN(FBanc.Racine() + QStringLiteral("/ECR.IN"));
    ASSERT_EQ(Init(), eeOk);
    EXPECT_EQ(G->Ecriture().ECR_CODE, -3);
    G->Annuler();
    EXPECT_EQ(G->DerNumEcrValidee(), -2);
}

}  // namespace

namespace {

// The first entry and its first line both have code -4, each in its own table, so the same number
// reaches ECR_URL through the entry methods and LE_NOTE or LE_GED through the line methods.
// Nothing is validated: the values are in the memory rows as soon as they are added.
TEST_F(ValidationLocale, PiecesJointesEtInfosSurLesLignesMemoire)
{
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", 10, 0, 5), eeOk);
    G->AjouterUrlEcriture(QStringLiteral("http://x"), -4, false);
    G->AjouterNoteLigneEcriture(QStringLiteral("note"), -4);
    G->AjouterGEDLigneEcriture(QStringLiteral("GED;12"), -4, false);
    G->AjouterNoteEcriture(QStringLiteral("rien"), -99);   // no such row: nothing
    // Of these values, the test reads back 17 as ECR_NUM_FEC, the first date (01/07/2022) as
    // ECR_DATE_VAL and the last text as ECR_COL_ORG.
    G->AjouterInfosEcriture(-4, 17, 2022, 7, 1, 2022, 6, 30, 2022, 7, 2, QStringLiteral("VAL"), QStringLiteral("SAI"),
                            QStringLiteral("ORG"));
    TKWEMemTable& e = G->TableEcritureLocale();
    ASSERT_TRUE(e.Locate(QStringLiteral("ECR_CODE"), Variant(-4), {}));
    EXPECT_EQ(e.FieldByName(QStringLiteral("ECR_URL"))->AsString(), QStringLiteral("http://x"));
    EXPECT_EQ(e.FieldByName(QStringLiteral("ECR_NUM_FEC"))->AsInteger(), 17);
    EXPECT_EQ(e.FieldByName(QStringLiteral("ECR_DATE_VAL"))->AsDateTime(), EncodeDate(2022, 7, 1));
    EXPECT_EQ(e.FieldByName(QStringLiteral("ECR_COL_ORG"))->AsString(), QStringLiteral("ORG"));
    // Still one row: the note for the unknown code -99 did not create an entry.
    EXPECT_EQ(e.RecordCount(), 1);
    TKWEMemTable& l = G->TableLigneEcritureLocale();
    ASSERT_TRUE(l.Locate(QStringLiteral("LE_CODE"), Variant(-4), {}));
    EXPECT_EQ(l.FieldByName(QStringLiteral("LE_NOTE"))->AsString(), QStringLiteral("note"));
    EXPECT_EQ(l.FieldByName(QStringLiteral("LE_GED"))->AsString(), QStringLiteral("GED;12"));
}

}  // namespace
