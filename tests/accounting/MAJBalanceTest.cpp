// Balance upkeep on real files: each movement added to its account's row in the N or N+1
// columns and the review columns by the review date, the review visas it resets, the row made
// for a new account, the account marked used, and the dossier semaphore held by someone else.
// Dossier 01 D1: N runs from 01/07/2023 to 30/06/2024; the review is in progress up to 31/12/2023.
#include "accounting/donnees/D_BDDCompta.h"

#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using kwecompta::TBancCompta;

// Shared by the fixture and the second workstation process, so that both benches start from the
// same dossier description.
kwebases::TDescriptionBase DossierBalance() { return kwecompta::DescriptionComptaDossierBalance(); }

// Returns the first field of the first row as text. A missing row gives a marker rather than an
// empty text, so a test expecting QString() also proves that the row is there.
QString ValeurBalance(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

// The statement goes straight to the base, past the tables the module holds open. The fixtures
// therefore follow such updates with RafraichirTables before making a movement.
void Executer(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }

// The text reads debit/credit of N, debit/credit of N+1, then after the bar the same two pairs for
// the review columns. "107/3 0/40.25 | 7/3 100/40.25" means 107 and 3 in N, 40.25 in credit of
// N+1, 7 and 3 in the N review pair, 100 and 40.25 in the N+1 review pair.
QString Totaux(const QString& Compte) { return kwecompta::TotauxBalance(Compte); }

// The visas of a row: "BAL_REV COL_CODE_SUP / BAL_REV_NP1 COL_CODE_SUP_NP1".
QString Visas(const QString& Compte)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1 FROM BALANCE "
                                                 "WHERE CPT_CODE = \"%1\"")
                                      .arg(Compte));
    if (q->Eof())
        return QStringLiteral("<aucune ligne>");
    // The supervisor codes are trimmed but the separators stay, so a row with no supervisor reads
    // "O  / N ", with two spaces before the slash and one at the end. The expected texts depend on
    // those spaces.
    return QStringLiteral("%1 %2 / %3 %4")
        .arg(q->Fields()[0]->AsString(), q->Fields()[1]->AsString().trimmed(), q->Fields()[2]->AsString(),
             q->Fields()[3]->AsString().trimmed());
}

// Moves the review date that decides which review columns and visas a movement touches. The
// parameter table is refreshed so that the module's open copy carries the new date before the next
// movement.
void FixerDateRevision(TDateTime Date)
{
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1").arg(KWEValSQLJet::Dialecte().LaDate(Date)));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
}

// Each test gets a newly built bench, so a test may leave changed rows, a held semaphore or even a
// dropped table without disturbing the next one. The BALANCE columns of N keep the totals of the
// description, for instance 9000 in debit for 512000.
class MAJBalanceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bench has to exist before the commons and then the dossier are opened; the updates
        // below need the dossier's base.
        FBanc = std::make_unique<TBancCompta>(kwecompta::DescriptionComptaCabinetCycles(), DossierBalance());
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        // Only the N pair keeps its starting amounts. With the six other columns at zero, what the
        // tests read there comes from their own movements alone.
        Executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_NP1 = 0, BAL_CRE_NP1 = 0, BAL_DEB_N_REV = 0, BAL_CRE_N_REV = 0, "
                                "BAL_DEB_NP1_REV = 0, BAL_CRE_NP1_REV = 0"));
        // Ties 401100 to the validated cycle A, so that a visa reset on this account can be
        // followed into CYCLE_VAL_SURV.
        Executer(QStringLiteral("UPDATE BALANCE SET CYC_CODE = \"A\" WHERE CPT_CODE = \"401100\""));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    }
    void TearDown() override { FBanc.reset(); }
    // Makes a movement on the dossier's base only, since IgnorerSynchroMySQL is set here. Tests of
    // the online copy, or of ActiverCompte, call MAJBalance directly. Accounts with visas lose
    // them according to the date unless RazVisas is false; IgnorerNp1 spares those of N+1.
    static void Mouvement(const char* Compte, double Debit, double Credit, TDateTime Date, bool RazVisas = true,
                          bool IgnorerNp1 = false)
    {
        DataModuleBDDCompta()->MAJBalance({.CptCode = QString::fromLatin1(Compte),
                                           .Debit = Currency::FromDouble(Debit),
                                           .Credit = Currency::FromDouble(Credit), .DateEcr = Date,
                                           .IgnorerSynchroMySQL = true, .IgnorerRazVisasNp1 = IgnorerNp1,
                                           .RazVisasRevCompte = RazVisas});
    }
    std::unique_ptr<TBancCompta> FBanc;
};

TEST_F(MAJBalanceFixture, LeDernierJourDeNVaAuxColonnesNLeLendemainAuxColonnesNP1)
{
    // Both after the review date: the review columns of N+1 follow.
    Mouvement("512100", 100, 0, EncodeDate(2024, 6, 30));
    // 30/06/2024 still belongs to N, yet it falls after the review date of 31/12/2023: the 100
    // goes to the N pair and to the N+1 review pair. The year and the review date are two separate
    // choices.
    EXPECT_EQ(Totaux(QStringLiteral("512100")), QStringLiteral("100/0 0/0 | 0/0 100/0"));
    Mouvement("512100", 0, 40.25, EncodeDate(2024, 7, 1));
    // The N+1 review pair now mixes both years: 100 dated in N and 40.25 dated in N+1.
    EXPECT_EQ(Totaux(QStringLiteral("512100")), QStringLiteral("100/0 0/40.25 | 0/0 100/40.25"));
    // Before the review date: the review columns of N.
    Mouvement("512100", 7, 3, EncodeDate(2023, 12, 31));
    // The review date itself counts as reviewed: the movement of 31/12/2023 takes N from 100/0 to
    // 107/3 and enters the N review pair as 7/3, while the N+1 review pair does not move.
    EXPECT_EQ(Totaux(QStringLiteral("512100")), QStringLiteral("107/3 0/40.25 | 7/3 100/40.25"));
    // The table must be back in browse state after a movement, with no edit left pending for the
    // next user of the shared table.
    EXPECT_EQ(DataModuleBDDCompta()->TableBALANCEBrute()->State(), dsBrowse);
    EXPECT_TRUE(DataModuleBDDCompta()->RafraichirTableauAccueil);
}

TEST_F(MAJBalanceFixture, UnMouvementNegatifAnnuleExactementLePrecedentEtLesTotauxPeuventEtreNegatifs)
{
    // Four decimals are the finest a Currency holds, so 123.4567 followed by its opposite must
    // come back to exactly zero, without the residue a sum in floating point could leave.
    Mouvement("512100", 123.4567, 0.01, EncodeDate(2023, 9, 1));
    Mouvement("512100", -123.4567, -0.01, EncodeDate(2023, 9, 1));
    EXPECT_EQ(Totaux(QStringLiteral("512100")), QStringLiteral("0/0 0/0 | 0/0 0/0"));
    // A negative debit stays a negative debit: it is neither brought up to zero nor turned into a
    // credit of 5.
    Mouvement("512100", -5, 0, EncodeDate(2023, 9, 1));
    EXPECT_EQ(Totaux(QStringLiteral("512100")), QStringLiteral("-5/0 0/0 | -5/0 0/0"));
}

TEST_F(MAJBalanceFixture, UnMouvementNulSurUnNouveauCompteCreeSaLigneAvecCategorieEtCycle)
{
    // Even with both amounts at zero the missing row is created. Totaux then shows zeros in each
    // pair.
    Mouvement("401500", 0, 0, EncodeDate(2023, 9, 1));
    EXPECT_EQ(Totaux(QStringLiteral("401500")), QStringLiteral("0/0 0/0 | 0/0 0/0"));
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("G"));
    // The new row receives its cycle as well as its category, here C for 401500, without the
    // caller giving either.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("C"));
    // The category follows the account code: F00012 is filed under F where 401500 was filed under
    // G.
    Mouvement("F00012", 10, 0, EncodeDate(2023, 9, 1));
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"F00012\"")), QStringLiteral("F"));
    EXPECT_EQ(Totaux(QStringLiteral("F00012")), QStringLiteral("10/0 0/0 | 10/0 0/0"));
}

TEST_F(MAJBalanceFixture, RevisionEnCoursAvantLaDateLesVisasNTombentApresIlsRestent)
{
    // 401100 carries the N visa, in cycle A (validated by JM, supervised by SUP1).
    Mouvement("401100", 0, 20, EncodeDate(2024, 1, 15));
    // 15/01/2024 is after the review date, so the reviewed part of N has not changed: the visa
    // stays, and the 20 goes to the N+1 review pair.
    EXPECT_EQ(Visas(QStringLiteral("401100")), QStringLiteral("O  / N "));
    EXPECT_EQ(Totaux(QStringLiteral("401100")), QStringLiteral("0/20 0/0 | 0/0 0/20"));
    // The cycle keeps its validation as long as no visa of its account falls.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE_VAL FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QStringLiteral("JM"));
    Mouvement("401100", 50, 0, EncodeDate(2023, 12, 10));
    // 10/12/2023 lies within the reviewed period, so the 50 changes amounts already approved and
    // the N visa goes from O to N.
    EXPECT_EQ(Visas(QStringLiteral("401100")), QStringLiteral("N  / N "));
    EXPECT_EQ(Totaux(QStringLiteral("401100")), QStringLiteral("50/20 0/0 | 50/0 0/20"));
    // The reset of the account's visa reaches its cycle: validator and supervisor are both
    // emptied, but the row of cycle A remains, otherwise the marker for a missing row would come
    // back.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE_VAL FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QString());
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE_SURV FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QString());
    // The N+1 validation of the cycle stays.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE_VAL_NP1 FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QStringLiteral("JM"));
}

TEST_F(MAJBalanceFixture, SansRazVisasOuSansVisaAucunVisaNiCycleNeChange)
{
    // Same account and date as the movement that resets the visas in the previous test; only
    // RazVisas differs.
    Mouvement("401100", 50, 0, EncodeDate(2023, 12, 10), false);
    EXPECT_EQ(Visas(QStringLiteral("401100")), QStringLiteral("O  / N "));
    // 512000 has no visa: cycle A keeps its validation even when the row says A.
    Executer(QStringLiteral("UPDATE BALANCE SET CYC_CODE = \"A\" WHERE CPT_CODE = \"512000\""));
    Mouvement("512000", 50, 0, EncodeDate(2023, 12, 10));
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE_VAL FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QStringLiteral("JM"));
    // Both marks of the cycle are checked, because a reset empties the validator and the
    // supervisor together.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE_SURV FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QStringLiteral("SUP1"));
    // Refusing the visa reset does not hold back the amounts: the 50 is in N and in the N review
    // pair.
    EXPECT_EQ(Totaux(QStringLiteral("401100")), QStringLiteral("50/0 0/0 | 50/0 0/0"));
}

// Here the review date lies beyond the end of N. A movement of N+1 dated up to 31/08/2024 then
// counts as reviewed, and it is the N+1 visas that are at stake.
class MAJBalanceApresExercice : public MAJBalanceFixture {
protected:
    void SetUp() override
    {
        // The base SetUp comes first: it opens the dossier that the statements below change.
        MAJBalanceFixture::SetUp();
        // Reviewed up to 31/08/2024, after N; 121000 and 401100 carry N+1 visas too.
        FixerDateRevision(EncodeDate(2024, 8, 31));
        // Two accounts receive N+1 visas so that the tests can tell a reset of the accounts 12
        // from a reset of the moved account.
        Executer(QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"O\", COL_CODE_SUP_NP1 = \"SUP2\" "
                                "WHERE CPT_CODE = \"121000\" OR CPT_CODE = \"401100\""));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    }
};

TEST_F(MAJBalanceApresExercice, UnMouvementDeNLaisseLesColonnesDeRevision)
{
    Mouvement("512000", 10, 0, EncodeDate(2024, 3, 1));
    // The 10 raises N from 9000 to 9010 and stops there: with the review past the end of N, a
    // movement of N enters neither review pair.
    EXPECT_EQ(Totaux(QStringLiteral("512000")), QStringLiteral("9010/0 0/0 | 0/0 0/0"));
}

TEST_F(MAJBalanceApresExercice, UnMouvementDeNPlusUnAvantLaRevisionVaEnRevisionNEtFaitTomberLesVisasNP1)
{
    Mouvement("401100", 8, 0, EncodeDate(2024, 7, 20));
    // 20/07/2024 belongs to N+1 but comes before the review date, so the 8 is in the N+1 pair and
    // in the N review pair.
    EXPECT_EQ(Totaux(QStringLiteral("401100")), QStringLiteral("0/0 8/0 | 8/0 0/0"));
    // The N visa survives because the movement is not in N; the N+1 visa becomes N and its
    // supervisor SUP2 is cleared.
    EXPECT_EQ(Visas(QStringLiteral("401100")), QStringLiteral("O  / N "));
    // The cycle follows the account for the year concerned: its N+1 validation is emptied.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CYC_CODE_VAL_NP1 FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QString());
    // After the review date: N+1 review columns.
    Mouvement("401100", 0, 2, EncodeDate(2024, 9, 2));
    // The credit of 2 joins the N+1 pair, now 8/2, but in the review columns it is kept apart: the
    // reviewed 8 stays in the N pair and the 2 goes to the N+1 pair.
    EXPECT_EQ(Totaux(QStringLiteral("401100")), QStringLiteral("0/0 8/2 | 8/0 0/2"));
}

// A movement on an account of class 6 changes the result of the year, which the accounts 12 carry.
// A change of N therefore puts the N+1 review of these accounts in doubt, although none of them is
// moved.
TEST_F(MAJBalanceApresExercice, UnMouvementDeNSurUnCompte6ViseFaitTomberLesVisasNP1DesComptes12)
{
    // 601000 is given an N visa first, as the movement must fall on an account already reviewed.
    Executer(QStringLiteral("UPDATE BALANCE SET BAL_REV = \"O\" WHERE CPT_CODE = \"601000\""));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    // Set to true beforehand so that finding it false afterwards can only come from the movement,
    // which has to mark the cached result of the year as outdated.
    CacheResultatExercice().ResultatAJour = true;
    Mouvement("601000", 30, 0, EncodeDate(2024, 6, 1));
    EXPECT_FALSE(CacheResultatExercice().ResultatAJour);
    // Only the N+1 half of 121000 falls; its own N visa is untouched.
    EXPECT_EQ(Visas(QStringLiteral("121000")), QStringLiteral("O  / N "));
    // The moved account loses its N visa, since the movement is in N and within the reviewed
    // period.
    EXPECT_EQ(Visas(QStringLiteral("601000")), QStringLiteral("N  / N "));
    // 401100 is no account 12: its N+1 visa stays.
    EXPECT_EQ(Visas(QStringLiteral("401100")), QStringLiteral("O  / O SUP2"));
}

TEST_F(MAJBalanceApresExercice, IgnorerRazVisasNP1GardeTousLesVisasNP1)
{
    Executer(QStringLiteral("UPDATE BALANCE SET BAL_REV = \"O\" WHERE CPT_CODE = \"601000\""));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    // The visa reset itself stays requested, as the fourth argument is true; the last argument
    // only exempts the N+1 visas. The two movements cover both ways of losing them: through the
    // accounts 12, then directly on 401100.
    Mouvement("601000", 30, 0, EncodeDate(2024, 6, 1), true, true);
    Mouvement("401100", 8, 0, EncodeDate(2024, 7, 20), true, true);
    EXPECT_EQ(Visas(QStringLiteral("121000")), QStringLiteral("O  / O SUP2"));
    EXPECT_EQ(Visas(QStringLiteral("401100")), QStringLiteral("O  / O SUP2"));
}

TEST_F(MAJBalanceFixture, ActiverCompteMarqueLeCompteEtUnCompteInconnuEstRefuseAvantLeSemaphore)
{
    // CPT_ACT is set in the dossier's own COMPTE because ActiverCompte is asked for.
    DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("512000"), .Debit = Currency(1),
                                       .Credit = Currency(), .DateEcr = EncodeDate(2023, 9, 1),
                                       .IgnorerSynchroMySQL = true, .ActiverCompte = true});
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("O"));
    // The semaphore held by another collaborator: the unknown account is reported first.
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 0, 1));
    // ADD_FAILURE records a failure if the call returns normally; the exception of another type
    // would go through this catch and fail the test as well.
    try {
        DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("999"), .Debit = Currency(1),
                                           .Credit = Currency(), .DateEcr = EncodeDate(2023, 9, 1),
                                           .IgnorerSynchroMySQL = true, .ActiverCompte = true});
        ADD_FAILURE() << "no exception";
    } catch (const EGestion& e) {
        // With the semaphore busy, a message about the account shows that the account is looked up
        // before any attempt to take the semaphore.
        EXPECT_EQ(e.Message(), QStringLiteral("Compte \"999\" non trouvé !"));
    }
    // The refused call must leave the semaphore with its holder: it may only release one it has
    // taken itself.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT SE_VAL FROM SEMAPHORE WHERE SE_CODE = \"MAJBALANCE\"")), QStringLiteral("AUTRE"));
}

TEST_F(MAJBalanceFixture, LeSemaphoreTenuParUnAutreCollaborateurNeChangeRien)
{
    // AUTRE stands for another collaborator, so the call below finds the semaphore taken under a
    // name that is not its own.
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 0, 1));
    try {
        Mouvement("512000", 100, 0, EncodeDate(2023, 9, 1));
        ADD_FAILURE() << "no exception";
    } catch (const EGestion& e) {
        // Only the account is looked for in the message, so the rest of its wording may change.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"512000\""))) << e.Message().toStdString();
    }
    // The refusal comes before any writing: neither the N pair nor the review pairs contain the
    // 100.
    EXPECT_EQ(Totaux(QStringLiteral("512000")), QStringLiteral("9000/0 0/0 | 0/0 0/0"));
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT SE_VAL FROM SEMAPHORE WHERE SE_CODE = \"MAJBALANCE\"")), QStringLiteral("AUTRE"));
    // Released, the next movement goes through and leaves no semaphore behind.
    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    Mouvement("512000", 100, 0, EncodeDate(2023, 9, 1));
    EXPECT_EQ(Totaux(QStringLiteral("512000")), QStringLiteral("9100/0 0/0 | 100/0 0/0"));
    // An empty table proves that the successful movement removed its own semaphore. One left
    // behind would block the other workstations.
    EXPECT_EQ(ValeurBalance(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

TEST_F(MAJBalanceFixture, UnSemaphoreImpossibleAPrendreDonneSaCauseEtNonUnAutrePoste)
{
    // Without its table the semaphore cannot be taken at all. This failure must be told apart from
    // a semaphore held elsewhere, as waiting for a colleague would not cure it.
    Executer(QStringLiteral("DROP TABLE SEMAPHORE"));
    try {
        Mouvement("512000", 100, 0, EncodeDate(2023, 9, 1));
        ADD_FAILURE() << "no exception";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Mise à jour de la balance du compte \"512000\" impossible : le "
                                                          "sémaphore de la balance ne peut pas être pris (")))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("autre poste")));
    }
    // A semaphore that could not be taken means no writing, whatever the cause.
    EXPECT_EQ(Totaux(QStringLiteral("512000")), QStringLiteral("9000/0 0/0 | 0/0 0/0"));
}

TEST_F(MAJBalanceFixture, UnAutrePosteQuiAjouteEntreDeuxMouvementsNEstPasPerdu)
{
    Mouvement("512000", 100, 0, EncodeDate(2023, 9, 1));
    // Another workstation adds 50 directly in the base while this module's table holds 9100.
    FBanc->Executer(FBanc->BaseDossier(), QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N + 50 WHERE CPT_CODE = \"512000\""));
    Mouvement("512000", 1, 0, EncodeDate(2023, 9, 1));
    // The sum is 9000 + 100 + 50 + 1 = 9151. Adding to the 9100 still held by the module's table
    // would give 9101 and lose the other workstation's 50, so the addition must start from the
    // value in the base. The review pair shows 101 because the outside update touched BAL_DEB_N
    // only.
    EXPECT_EQ(Totaux(QStringLiteral("512000")), QStringLiteral("9151/0 0/0 | 101/0 0/0"));
}

// ---- The online copy on the private MariaDB ----

// The copy's BALANCE (no review columns, no visas) and COMPTE: 512000 with 100 in debit of N and
// an account not yet active.
kwebases::TDescriptionBase CopieEnLigne()
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {{QStringLiteral("BALANCE"), QStringLiteral("the online balance"), QStringLiteral("CPT_CODE"),
                 QStringLiteral("CPT_CODE:T13 CPT_CATEG:T1 CYC_CODE:T1 BAL_DEB_N:F BAL_CRE_N:F BAL_DEB_NP1:F BAL_CRE_NP1:F")},
                {QStringLiteral("COMPTE"), QStringLiteral("the online accounts"), QStringLiteral("CPT_CODE"),
                 QStringLiteral("CPT_CODE:T13 CPT_ACT:T1")}};
    // 512000 has a balance row to be updated, while 401500 exists only in COMPTE, so its first
    // movement has to insert a balance row. Both start inactive, which lets the tests see the
    // activation.
    d.Lignes = {kwecompta::Ligne(QStringLiteral("BALANCE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("512000")},
                                                             {QStringLiteral("CPT_CATEG"), QStringLiteral("G")},
                                                             {QStringLiteral("BAL_DEB_N"), 100.0},
                                                             {QStringLiteral("BAL_CRE_N"), 0.0}}),
                kwecompta::Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("512000")},
                                                            {QStringLiteral("CPT_ACT"), QStringLiteral("N")}}),
                kwecompta::Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401500")},
                                                            {QStringLiteral("CPT_ACT"), QStringLiteral("N")}})};
    return d;
}

// The counterpart of ValeurBalance on the module's connection to the copy, which must have been
// bound by Lier beforehand.
QString ValeurCopie(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

// Reads the amount as a Currency and formats it with KWEValSQL::Monnaie, so the expected texts do
// not depend on how the server writes its numbers.
QString MontantCopie(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : KWEValSQL::Monnaie(q->Fields()[0]->AsCurrency());
}

TEST_F(MAJBalanceFixture, LaCopieEnLigneRecoitLeMouvementSansLesColonnesDeRevision)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBaseConstruite copie(CopieEnLigne(), kwebases::TMoteurBase::MariaDB, FBanc->Racine(), serveur);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Binds the module's own online connection to the test schema, so MAJBalance reaches the copy
    // by its usual path.
    copie.Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    ASSERT_TRUE(m->MySQLDataBaseDB_D_COMPTA()->Connected());
    // With this value the dossier publishes its movements, as contexte.Publie confirms in the next
    // test; the refresh lets the module see it.
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    KWEBdd::RafraichirTables({m->TablePARAMETRE()});
    // An existing row: the movement is added to its pair; the account becomes active.
    m->MAJBalance({.CptCode = QStringLiteral("512000"), .Debit = Currency::FromDouble(10.5), .Credit = Currency(),
                   .DateEcr = EncodeDate(2023, 9, 1)});
    // 100 already on the copy plus 10.5.
    EXPECT_EQ(MontantCopie(QStringLiteral("SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = \"512000\"")), QStringLiteral("110.5"));
    // ActiverCompte is not asked for here: on the copy, a published movement is enough to make the
    // account active.
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("O"));
    // A new row in N+1: only the N+1 pair, with its category and cycle.
    m->MAJBalance({.CptCode = QStringLiteral("401500"), .Debit = Currency(), .Credit = Currency(7),
                   .DateEcr = EncodeDate(2024, 7, 2)});
    EXPECT_EQ(MontantCopie(QStringLiteral("SELECT BAL_CRE_NP1 FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("7"));
    // The N pair is left NULL by the insertion, not set to zero. The last movement of this test
    // relies on that.
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE = \"401500\" AND BAL_CRE_N IS NULL")),
              QStringLiteral("1"));
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT CYC_CODE FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("C"));
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("G"));
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"401500\"")), QStringLiteral("O"));
    // A zero movement on an existing row sends nothing; IgnorerSynchroMySQL leaves the copy.
    m->MAJBalance({.CptCode = QStringLiteral("401500"), .Debit = Currency(), .Credit = Currency(),
                   .DateEcr = EncodeDate(2024, 7, 2)});
    m->MAJBalance({.CptCode = QStringLiteral("401500"), .Debit = Currency(), .Credit = Currency(3),
                   .DateEcr = EncodeDate(2024, 7, 2), .IgnorerSynchroMySQL = true});
    EXPECT_EQ(MontantCopie(QStringLiteral("SELECT BAL_CRE_NP1 FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("7"));
    // The dossier did receive the 3 that the copy was spared: 7 + 3 = 10, in N+1 and in its review
    // pair, 02/07/2024 being after the review date.
    EXPECT_EQ(Totaux(QStringLiteral("401500")), QStringLiteral("0/0 0/10 | 0/0 0/10"));
    // The other pair of that row, left empty by the INSERT, takes the next movement of N.
    m->MAJBalance({.CptCode = QStringLiteral("401500"), .Debit = Currency(2), .Credit = Currency::FromDouble(1.25),
                   .DateEcr = EncodeDate(2024, 6, 30)});
    // In SQL, NULL + 2 is NULL, so the update must count an empty column as zero to arrive at 2.
    EXPECT_EQ(MontantCopie(QStringLiteral("SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("2"));
    EXPECT_EQ(MontantCopie(QStringLiteral("SELECT BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"401500\"")), QStringLiteral("1.25"));
    // The connection belongs to the module and outlives this test, whereas the copy is destroyed
    // on leaving it, so it is closed while the copy still exists.
    m->MySQLDataBaseDB_D_COMPTA()->Close();
}

// A run's movements by statements: each account's movements summed per year and sent to the copy
// in one block, whatever their number; the copy's rows are those the movements one by one give.
TEST_F(MAJBalanceFixture, LesMouvementsDUnRunArriventEnLigneSommesParCompteEtAnnee)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBaseConstruite copie(CopieEnLigne(), kwebases::TMoteurBase::MariaDB, FBanc->Racine(), serveur);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    copie.Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    KWEBdd::RafraichirTables({m->TablePARAMETRE()});
    // Gathers once for the whole run what the movements need, including whether they are
    // published.
    TContexteMouvementBalance contexte = m->ContexteMouvementBalance();
    ASSERT_TRUE(contexte.Publie);
    auto mouvement = [](const char* Compte, double Debit, double Credit, TDateTime Date, bool Ignorer = false) {
        return TMouvementBalance{.CptCode = QString::fromLatin1(Compte), .Debit = Currency::FromDouble(Debit),
                                 .Credit = Currency::FromDouble(Credit), .DateEcr = Date, .IgnorerSynchroMySQL = Ignorer};
    };
    // 512000 has a row on the copy (100 in debit of N); 401500 has none; 706000's movement stays
    // local and 411000's is nil.
    const std::vector<TMouvementBalance> mouvements = {
        mouvement("512000", 10.5, 0, EncodeDate(2023, 9, 1)),  mouvement("401500", 0, 7, EncodeDate(2024, 7, 2)),
        mouvement("512000", 2, 0, EncodeDate(2024, 7, 2)),     mouvement("706000", 0, 9, EncodeDate(2023, 9, 1), true),
        mouvement("512000", -10.5, 0, EncodeDate(2023, 9, 1)), mouvement("401500", 2, 1.25, EncodeDate(2024, 6, 30)),
        mouvement("411000", 0, 0, EncodeDate(2023, 9, 1))};
    // AjouterMouvementsBalance is static and has no module to ask, so the cycle of each account is
    // looked up beforehand and handed over in the context.
    for (const TMouvementBalance& b : mouvements)
        contexte.Cycles[b.CptCode] = m->TrouverCycle(b.CptCode);
    // Declared outside the transactional block so that it outlives it, then emptied before the
    // copy is read.
    TRequetesBalance requetes;
    ExecuterDansBlocTransactionnel(*m->DatabaseD_COMPTA(), [&] {
        TDataModuleBDDCompta::AjouterMouvementsBalance(*m->DatabaseD_COMPTA(), contexte, mouvements, requetes);
    });
    requetes.clear();
    // Gives the four amounts of a row of the copy in the order debit N, credit N, debit N+1,
    // credit N+1.
    auto totauxCopie = [](const char* Compte) {
        QStringList t;
        for (const char* c : {"BAL_DEB_N", "BAL_CRE_N", "BAL_DEB_NP1", "BAL_CRE_NP1"})
            t << MontantCopie(QStringLiteral("SELECT COALESCE(%1, -1) FROM BALANCE WHERE CPT_CODE = \"%2\"")
                                  .arg(QLatin1String(c), QLatin1String(Compte)));
        return t.join(QLatin1Char(' '));
    };
    // -1: a pair no movement reached stays empty.
    EXPECT_EQ(totauxCopie("512000"), QStringLiteral("100 0 2 0"));
    // The two movements of 401500 fall in different years: 2 and 1.25 dated 30/06/2024 in N, 7
    // dated 02/07/2024 in N+1. For 512000 the 10.5 and its opposite cancel out, leaving 100 in N,
    // and the 2 goes to N+1.
    EXPECT_EQ(totauxCopie("401500"), QStringLiteral("2 1.25 0 7"));
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT CONCAT(CPT_CATEG, CYC_CODE) FROM BALANCE WHERE CPT_CODE = \"401500\"")),
              QStringLiteral("GC"));
    // Neither the local movement of 706000 nor the nil one of 411000 adds a row to the copy.
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT COUNT(*) FROM BALANCE")), QStringLiteral("2"));
    EXPECT_EQ(ValeurCopie(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_ACT = \"O\"")), QStringLiteral("2"));
    // The dossier's own rows have every movement.
    EXPECT_EQ(Totaux(QStringLiteral("401500")), QStringLiteral("2/1.25 0/7 | 0/0 2/8.25"));
    // Only the N pair is compared: 2000 already in credit plus the 9 that was not published.
    EXPECT_EQ(Totaux(QStringLiteral("706000")).section(QLatin1Char(' '), 0, 0), QStringLiteral("0/2009"));
    m->MySQLDataBaseDB_D_COMPTA()->Close();
}

// ---- Two workstations on one dossier ----

constexpr int KMouvementsParPoste = 1000;

// Each movement is offered again when the other workstation kept the semaphore through the 20
// attempts (both hammer the same account without a pause, which no user does): the refusal
// wrote nothing, so the totals must still come out exact.
void AjouterMouvements()
{
    // The debits run from 1 to 1000, so a lost or doubled movement shifts the total by its own
    // amount, while the credit of 1 counts the movements.
    for (int i = 1; i <= KMouvementsParPoste; ++i)
        for (int essai = 1;; ++essai) {
            try {
                DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("512000"), .Debit = Currency(i),
                                                   .Credit = Currency(1), .DateEcr = EncodeDate(2023, 9, 1)});
                break;
            } catch (const EGestion&) {
                // The hundredth refusal is passed on, so a semaphore that is never released ends
                // the test instead of looping for ever. Errors other than EGestion are not
                // retried.
                if (essai == 100)
                    throw;
            }
        }
}

// The second workstation: its own commons, the first one's dossier base and online copy.
KWE_PROCESSUS_ENFANT(MAJBalanceSecondPoste)
{
    // Stays at 1 until every movement has gone through, so that the parent sees a failure if an
    // exception cuts the run short.
    int code = 1;
    try {
        TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierBalance());
        DataModuleBDDCompta()->OuvrirCommun(false);
        // The parent passes the dossier's base file and the schema of the copy through the
        // environment; binding to them makes both processes write to the same rows.
        kwecompta::LierPoste(qEnvironmentVariable("KWE_BALANCE_FICHIER"), qEnvironmentVariable("KWE_BALANCE_SCHEMA"));
        AjouterMouvements();
        code = 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
    }
    return code;
}

// The parameter says whether the online copy takes part. The same totals are expected on the
// dossier in both cases.
class MAJBalanceDeuxPostes : public MAJBalanceFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(MAJBalanceDeuxPostes, LesDeuxTotauxSontLaSommeDesMouvementsDesDeuxPostes)
{
    // Declared outside the condition so that the copy lives until the end of the test, while both
    // processes write to it.
    std::unique_ptr<kwebases::TBaseConstruite> copie;
    QString schema;
    if (GetParam()) {
        KWE_EXIGER_MARIADB(serveur);
        copie = std::make_unique<kwebases::TBaseConstruite>(CopieEnLigne(), kwebases::TMoteurBase::MariaDB,
                                                            FBanc->DossierCompta(), serveur);
        copie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        schema = copie->Schema();
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    }
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is this same test program, started again; the variable names the
    // KWE_PROCESSUS_ENFANT body it has to run.
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("MAJBalanceSecondPoste"));
    env.insert(QStringLiteral("KWE_BALANCE_FICHIER"), FBanc->BaseDossier().Fichier());
    env.insert(QStringLiteral("KWE_BALANCE_SCHEMA"), schema);
    fils.setProcessEnvironment(env);
    // Merging the channels lets the failure message of the child, written to stderr, appear with
    // the exit code check.
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(fils.waitForStarted(10000));
    // Runs while the child makes its own movements; the competition for the semaphore is what is
    // being tested.
    AjouterMouvements();
    const bool fini = fils.waitForFinished(300000);
    // A child still running after 300 seconds is stopped before the assertion leaves the test.
    if (!fini)
        fils.kill();
    ASSERT_TRUE(fini);
    EXPECT_EQ(fils.exitCode(), 0) << fils.readAll().toStdString();
    // 9000 + twice 1 + ... + 1000 in debit, 2000 in credit.
    const qint64 somme = qint64(KMouvementsParPoste) * (KMouvementsParPoste + 1);
    // With 1000 movements each, somme is 1000 x 1001 = 1001000, twice 500500. The debit of N is
    // then 1010000, the credit 2000, and the N review pair 1001000/2000 since it started from
    // zero.
    EXPECT_EQ(Totaux(QStringLiteral("512000")),
              QStringLiteral("%1/%2 0/0 | %3/%2 0/0").arg(9000 + somme).arg(2 * KMouvementsParPoste).arg(somme));
    if (GetParam()) {
        // The copy began with 100 in debit, so 1001100 is expected there.
        EXPECT_EQ(MontantCopie(QStringLiteral("SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = \"512000\"")),
                  QString::number(100 + somme));
        EXPECT_EQ(MontantCopie(QStringLiteral("SELECT BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"512000\"")),
                  QString::number(2 * KMouvementsParPoste));
        DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
    }
}

// The generated suffix makes the variant with the copy and the one without it recognisable in the
// test report.
INSTANTIATE_TEST_SUITE_P(Postes, MAJBalanceDeuxPostes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "AvecLaCopieMariaDB" : "SurLeFichier");
                         });

// ---- Previous years ----

TEST_F(MAJBalanceFixture, LesAnneesAnterieuresLuesDesArchivesEtConvertiesDesFrancs)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // What reading the dossier's parameters sets: two previous years closing on 30/06, reviewed
    // up to 31/12, the cache emptied first (the balance shown had loaded its first row).
    m->ViderAnneesAnterieures();
    EXPECT_EQ(m->BalanceAnterieure()->Count(), 0);
    m->NbAnneesAnterieures = 2;
    // The index counts the years back from N, and the fields are month, year, day: {6, 2023, 30}
    // is 30/06/2023.
    m->NMoins()[1] = {6, 2023, 30};
    m->NMoins()[2] = {6, 2022, 30};
    m->NMoinsRev()[1] = {12, 2022, 31};
    m->NMoinsRev()[2] = {12, 2021, 31};
    const TAnteriorite a = m->BalanceAnterieure()->AnterioriteCompte(QStringLiteral("512000"));
    EXPECT_EQ(a[1].BAL_DEB, Currency(1000));
    EXPECT_EQ(a[1].BAL_CRE, Currency::FromDouble(200.5));
    // The balance is debit less credit: 1000 - 200.5 = 799.5. The review columns have a balance of
    // their own.
    EXPECT_EQ(a[1].BAL_SOLDE, Currency::FromDouble(799.5));
    EXPECT_EQ(a[1].BAL_DEB_REV, Currency(500));
    EXPECT_EQ(a[1].BAL_SOLDE_REV, Currency(400));
    // N-2 was kept in francs.
    EXPECT_EQ(a[2].BAL_DEB, Currency(1000));
    EXPECT_EQ(a[2].BAL_CRE, Currency());
    EXPECT_EQ(a[2].BAL_DEB_REV, Currency());
    // Positions beyond the two years declared can still be read and hold zeros.
    EXPECT_EQ(a[3].BAL_DEB, Currency());
    EXPECT_EQ(a[4].BAL_SOLDE, Currency());
    // The cache has one entry per account, not per year.
    EXPECT_EQ(m->BalanceAnterieure()->Count(), 1);
    // Cached: a changed archive is seen only once the cache is emptied.
    Executer(QStringLiteral("UPDATE ARCHIVAGE SET ARC_DEB_CUM = 1 WHERE ARC_ANNEE = 2023"));
    KWEBdd::RafraichirTables({m->TableARCHIVAGE()});
    // The base and the refreshed table now say 1, but the entry already cached still answers 1000.
    EXPECT_EQ(m->BalanceAnterieure()->AnterioriteCompte(QStringLiteral("512000"))[1].BAL_DEB, Currency(1000));
    // The parameters read again: the cache emptied, the years set again.
    m->ViderAnneesAnterieures();
    EXPECT_EQ(m->BalanceAnterieure()->Count(), 0);
    // Emptying also forgets the years themselves, so they must be set again before the next
    // reading, as done below.
    EXPECT_EQ(m->NbAnneesAnterieures, 0);
    EXPECT_EQ(m->LNMoins(1).Annee, 0);
    m->NbAnneesAnterieures = 2;
    m->NMoins()[1] = {6, 2023, 30};
    EXPECT_EQ(m->BalanceAnterieure()->AnterioriteCompte(QStringLiteral("512000"))[1].BAL_DEB, Currency(1));
    // An account without archive: zeros; no more years than the dossier has.
    m->NbAnneesAnterieures = 1;
    EXPECT_EQ(m->BalanceAnterieure()->AnterioriteCompte(QStringLiteral("401000"))[1].BAL_DEB, Currency());
    // The entry of 512000 was cached when the dossier had two previous years; it is removed so
    // that the account is read again with only one.
    m->BalanceAnterieure()->ToutSupprimer();
    EXPECT_EQ(m->BalanceAnterieure()->AnterioriteCompte(QStringLiteral("512000"))[2].BAL_DEB, Currency());
}

}   // namespace
