// Review cycles on real files: the cycle of an account from the firm's roots, the
// re-classification of the balance (longest root first, the first cycle between equal roots, at
// most 30 roots a statement), the cycles of the review works, the clearing of a cycle's visas and
// the de-revisions a movement causes.
#include "accounting/donnees/D_BDDCompta.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using kwecompta::TBancCompta;

// Returns the first column of the first row as text. A query with no row gives a marker instead of
// an empty text, so a test can tell a missing row from a row whose field is empty, as the visa
// tests below need.
QString ValeurDossier(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

// The account goes into the SQL text between double quotes as it stands, so it must not hold a
// double quote itself. An account missing from the balance gives the "<aucune ligne>" marker.
QString CycleBalance(const QString& Compte)
{
    return ValeurDossier(QStringLiteral("SELECT CYC_CODE FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(Compte));
}

// The firm's commons and the dossier open, the common accounting base opened by the module.
class CyclesFixture : public ::testing::Test {
protected:
    // The firm's base is built from Cabinet() here and not in a constructor, because a virtual
    // call made during construction would miss the override of a derived fixture. The commons are
    // opened before the dossier.
    void SetUp() override
    {
        FBanc = std::make_unique<TBancCompta>(Cabinet(), kwecompta::DescriptionComptaDossierCycles());
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
    }
    void TearDown() override { FBanc.reset(); }
    // Extension point for the derived fixtures: they take the standard firm description and add
    // rows to it, so those rows are in place before the module opens the commons.
    virtual kwebases::TDescriptionBase Cabinet() { return kwecompta::DescriptionComptaCabinetCycles(); }
    std::unique_ptr<TBancCompta> FBanc;
};

// ---- TrouverCycle ----

struct CasCycle {
    const char* Nom;
    const char* Compte;
    const char* Cycle;
};
KWE_CAS_NOMME(CasCycle, Nom)

class TrouverCycleCompta : public CyclesFixture, public ::testing::WithParamInterface<CasCycle> {};

// Among the roots that begin the account, the longest decides. For 401100 the roots 4, 40 and 401
// all fit and 401 gives C; for 411000 only 4 fits, which gives A. When none fits, as for 512000,
// the account falls to K, the others' cycle.
TEST_P(TrouverCycleCompta, LaRacineLaPlusLongueQuiCommenceLeCompte)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_EQ(m->TrouverCycle(QString::fromLatin1(GetParam().Compte)), QString::fromLatin1(GetParam().Cycle));
    // The roots table keeps its order and its master.
    EXPECT_EQ(m->TableRACINE_CYCLE()->IndexFieldNames(), QStringLiteral("CYC_CODE"));
    // A master link limits a detail table to the rows of the current master. If a search dropped
    // it for good, later readers of this table would get the roots of all the cycles instead of
    // those of the current one.
    EXPECT_EQ(m->TableRACINE_CYCLE()->MasterSource(), m->DataSourceCYCLE());
}

// The last three cases are the limits of the prefix test. "4" equals its root and still matches,
// "40" must not be caught by the longer root 401, and "999" sorts after the roots used here, so a
// search by position runs off the end and must still answer K.
INSTANTIATE_TEST_SUITE_P(Racines, TrouverCycleCompta,
                         ::testing::Values(CasCycle{"racine_401_la_plus_fine", "401100", "C"},
                                           CasCycle{"racine_40", "408000", "B"},
                                           CasCycle{"racine_4_apres_41_absente", "411000", "A"},
                                           CasCycle{"aucune_racine_en_5_cycle_autres", "512000", "K"},
                                           CasCycle{"racine_12", "121000", "L"},
                                           CasCycle{"code_egal_a_la_racine", "4", "A"},
                                           CasCycle{"code_plus_court_que_la_racine", "40", "B"},
                                           CasCycle{"apres_la_derniere_racine", "999", "K"}),
                         kwetest::NomDuCas());

// Built without the fixture because the rows must be removed before the bench is created, and only
// the commons are needed: no dossier is opened.
TEST(TrouverCycleSansRacine, SansAucuneRacineLeCycleDesAutres)
{
    kwebases::TDescriptionBase cabinet = kwecompta::DescriptionComptaCabinetCycles();
    // Only the roots go. The rows of the cycles stay, so the module can still find which one is
    // the others' cycle.
    std::erase_if(cabinet.Lignes, [](const kwebases::TLigneBase& l) { return l.Table == QStringLiteral("RACINE_CYCLE"); });
    TBancCompta banc(cabinet);
    DataModuleBDDCompta()->OuvrirCommun(false);
    EXPECT_EQ(DataModuleBDDCompta()->TrouverCycle(QStringLiteral("401000")), QStringLiteral("K"));
    // Without a root "12" the accounts 12 go to the others' cycle.
    EXPECT_EQ(DataModuleBDDCompta()->RecupererCycleCompte12(), QStringLiteral("K"));
}

// ---- MAJCycleBalance ----

TEST_F(CyclesFixture, LaReclassificationDonneSonCycleAChaqueLigneEtLaVersionDuCabinet)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Every row first gets a cycle that none of the expected results uses. A row passed over by
    // the re-classification would keep "Z" and fail, including the accounts that match no root and
    // must be written as K.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE BALANCE SET CYC_CODE = \"Z\""));
    m->MAJCycleBalance();
    for (const auto& [compte, cycle] : std::vector<std::pair<const char*, const char*>>{
             {"401100", "C"}, {"408000", "B"}, {"411000", "A"}, {"512000", "K"}, {"601000", "K"}, {"121000", "L"}})
        EXPECT_EQ(CycleBalance(QString::fromLatin1(compte)), QString::fromLatin1(cycle)) << compte;
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT PAR_VER_CYCLE FROM PARAMETRE")), QStringLiteral("3"));
    // The module's balance tables see the new cycles.
    ASSERT_TRUE(m->TableBALANCEBrute()->FindKey({Variant(QStringLiteral("401100"))}));
    // Reads the record FindKey has just moved to. That is why the search is an ASSERT: after a
    // miss the cursor could be on another account and the comparison would mean nothing.
    EXPECT_EQ(m->TableBALANCEBrute()->FieldByName(QStringLiteral("CYC_CODE"))->AsString(), QStringLiteral("C"));
}

// In a Jet LIKE pattern "?" stands for any one character, so "4?" followed by "*" would catch both
// 408000 and 411000. With its two characters it would also beat the root 4, and 411000 would move
// from A to "1". Roots must therefore be compared as literal text.
TEST_F(CyclesFixture, UneRacineAuxJokersNeClasseQueLesComptesQuiLaPortent)
{
    // A root holding Jet wildcards is a plain text: "4?" matches no account.
    TBancCompta::Executer(FBanc->BaseCabinet(),
                          QStringLiteral("INSERT INTO RACINE_CYCLE (RC_RACINE, CYC_CODE) VALUES (\"4?\", \"1\")"));
    DataModuleBDDCompta()->MAJCycleBalance();
    EXPECT_EQ(CycleBalance(QStringLiteral("408000")), QStringLiteral("B"));
    EXPECT_EQ(CycleBalance(QStringLiteral("411000")), QStringLiteral("A"));
}

class CyclesEgauxFixture : public CyclesFixture {
protected:
    kwebases::TDescriptionBase Cabinet() override
    {
        // The row of E is added before the row of D on purpose: if the order of the rows decided
        // between equal roots, E would win. The expected D can then only come from the order of
        // the cycle codes.
        kwebases::TDescriptionBase d = kwecompta::DescriptionComptaCabinetCycles();
        // Two cycles with the same root 41.
        for (const char* cycle : {"E", "D"})
            d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("RACINE_CYCLE"),
                                                {{QStringLiteral("RC_RACINE"), QStringLiteral("41")},
                                                 {QStringLiteral("CYC_CODE"), QString::fromLatin1(cycle)}}));
        return d;
    }
};

// Three roots begin 411000: 4 for A, and 41 for both D and E. Length removes A, then the code
// order keeps D. The check on 401100 shows that the tie leaves the accounts of other roots alone.
TEST_F(CyclesEgauxFixture, EntreDeuxRacinesEgalesLeCycleQuiSeTrieDAbord)
{
    DataModuleBDDCompta()->MAJCycleBalance();
    EXPECT_EQ(CycleBalance(QStringLiteral("411000")), QStringLiteral("D"));
    EXPECT_EQ(CycleBalance(QStringLiteral("401100")), QStringLiteral("C"));
}

// With at most 30 roots in a statement, 31 is the smallest number that forces a second one. The
// roots 7000 to 7030 all have four characters, so a grouping by length does not split them any
// further.
class CyclesNombreuxFixture : public CyclesFixture {
protected:
    kwebases::TDescriptionBase Cabinet() override
    {
        kwebases::TDescriptionBase d = kwecompta::DescriptionComptaCabinetCycles();
        // Cycle M: 31 roots 7000 to 7030, and 6010 for one account of the balance.
        for (int i = 0; i <= 30; ++i)
            d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("RACINE_CYCLE"),
                                                {{QStringLiteral("RC_RACINE"), QString::number(7000 + i)},
                                                 {QStringLiteral("CYC_CODE"), QStringLiteral("M")}}));
        return d;
    }
};

TEST_F(CyclesNombreuxFixture, TrenteEtUneRacinesDUnCycleFontDeuxRequetes)
{
    // The log is created in the bench's own folder and switched on just before the update, then
    // switched off before the file is read, so the counts below cover this one re-classification.
    KWELog::CreerFichierLog(FBanc->Racine(), QStringLiteral("erreurs_cycles.rpt"));
    KWELog::Activer();
    DataModuleBDDCompta()->MAJCycleBalance();
    KWELog::Desactiver();
    // The text searched for holds an "é", so the decoding matters: the file is read as Latin-1,
    // and a log written in UTF-8 would turn that letter into two characters and bring the counts
    // to zero.
    const QString journal = QString::fromLatin1(kwetest::ReadFile(FBanc->Racine() + QStringLiteral("/erreurs_cycles.rpt")));
    // The four-character roots of M first (two statements: 30 then 1), then 401, 40 and 12, 4.
    // Each statement sent once to the engine.
    const QString envoi = QStringLiteral("(adaptée au moteur) -> UPDATE BALANCE SET CYC_CODE = ");
    // The 31 roots of M make one statement of 30 and one of 1. The prefix in the search keeps only
    // the form adapted to the engine, so another mention of the same SQL in the log is not
    // counted.
    EXPECT_EQ(journal.count(envoi + QStringLiteral("\"M\"")), 2);
    EXPECT_EQ(journal.count(envoi + QStringLiteral("\"C\"")), 1);
    EXPECT_EQ(journal.count(envoi + QStringLiteral("\"A\"")), 1);
    // 706000 starts with 7 but with none of the roots 7000 to 7030, so it must stay in the others'
    // cycle.
    EXPECT_EQ(CycleBalance(QStringLiteral("706000")), QStringLiteral("K"));
}

// ---- The review works ----

TEST(TravauxRevisionCompta, LesCyclesStandardGardentLesListesParDefaut)
{
    // The links between works and cycles are added to the description before the bench is created,
    // since the works are expected to reflect them once the commons are open.
    kwebases::TDescriptionBase cabinet = kwecompta::DescriptionComptaCabinetCycles();
    // Work 2 covers A then B (row order), work 999 does not exist.
    for (const auto& [ori, cycle] : std::vector<std::pair<int, const char*>>{{2, "A"}, {2, "B"}, {999, "C"}})
        cabinet.Lignes.push_back(kwecompta::Ligne(QStringLiteral("CYCLE_ORI"),
                                                  {{QStringLiteral("ORI_CODE"), ori}, {QStringLiteral("CYC_CODE"), QString::fromLatin1(cycle)}}));
    TBancCompta banc(cabinet);
    DataModuleBDDCompta()->OuvrirCommun(false);
    // The table is indexed from 0 while the codes start at 1: the rows added for work 2 are
    // checked at index 1.
    const TTableORI& travaux = DataModuleBDDCompta()->TravauxORI();
    EXPECT_EQ(travaux[0].Cycles, TableORIParDefaut()[0].Cycles);
    // The two rows of work 2 replace its default list and are joined in row order, A then B, into
    // "AB". Works without a row keep their default list, and the row of work 999 must not disturb
    // them.
    EXPECT_EQ(travaux[1].Cycles, QStringLiteral("AB"));
    EXPECT_EQ(travaux[63].Cycles, TableORIParDefaut()[63].Cycles);
    EXPECT_EQ(travaux[63].FoncCode, QStringLiteral("RSUB"));
}

TEST(TravauxRevisionCompta, DAutresCyclesDonnentLeCycleDesAutresAuxTravauxSansListe)
{
    kwebases::TDescriptionBase cabinet = kwecompta::DescriptionComptaCabinetCycles();
    // No cycle N; the others' cycle is 3.
    std::erase_if(cabinet.Lignes, [](const kwebases::TLigneBase& l) {
        // Relies on the cycle's code being the first column of the CYCLE rows in the description.
        // The flag set further down relies on the same order, so moving that column would break
        // both.
        return l.Table == QStringLiteral("CYCLE") && l.Valeurs[0].second.toString() == QStringLiteral("N");
    });
    // Rewrites the flag on every cycle, true for 3 and false for the others, so that exactly one
    // cycle is the others' cycle. The loop takes references because the rows are changed in place.
    for (kwebases::TLigneBase& l : cabinet.Lignes)
        if (l.Table == QStringLiteral("CYCLE"))
            for (auto& [col, val] : l.Valeurs)
                if (col == QStringLiteral("CYC_AUTRES"))
                    val = l.Valeurs[0].second.toString() == QStringLiteral("3");
    cabinet.Lignes.push_back(kwecompta::Ligne(QStringLiteral("CYCLE_ORI"),
                                              {{QStringLiteral("ORI_CODE"), 5}, {QStringLiteral("CYC_CODE"), QStringLiteral("H")}}));
    TBancCompta banc(cabinet);
    DataModuleBDDCompta()->OuvrirCommun(false);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_EQ(m->CycleAutres(), QStringLiteral("3"));
    // With this set of cycles the default lists no longer apply. Work 5 has its own row and gets
    // H, and each of the other works falls back to 3.
    for (const TEnregORI& e : m->TravauxORI())
        EXPECT_EQ(e.Cycles, e.Code == 5 ? QStringLiteral("H") : QStringLiteral("3")) << e.Code;
}

// ---- Cycle visas ----

TEST_F(CyclesFixture, DevaliderUnCycleVideSesDeuxVisasDeLAnnee)
{
    // The second argument picks the year: false clears the validation and the supervision of the
    // current year and leaves the N+1 visa "JM" in place, true clears that N+1 visa. The expected
    // value is an empty text and not the "<aucune ligne>" marker, so the row itself must survive.
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->DevaliderDesurvaliderCycle(QStringLiteral("A"), false);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CYC_CODE_VAL FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QString());
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CYC_CODE_SURV FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QString());
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CYC_CODE_VAL_NP1 FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")),
              QStringLiteral("JM"));
    m->DevaliderDesurvaliderCycle(QStringLiteral("A"), true);
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT CYC_CODE_VAL_NP1 FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")), QString());
    // No row, or nothing to clear: nothing happens.
    m->DevaliderDesurvaliderCycle(QStringLiteral("Z"), false);
    m->DevaliderDesurvaliderCycle(QStringLiteral("B"), false);
    // Still two rows: asking for the unknown cycle "Z" must not insert one.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM CYCLE_VAL_SURV")), QStringLiteral("2"));
    // The table must be back in browse state. A call that found nothing to clear must not leave an
    // edit or an insertion pending on it.
    EXPECT_EQ(m->TableCYCLE_VAL_SURV()->State(), dsBrowse);
}

// ---- De-revision ----

// "N" and "P" for the account's pending N and N+1 de-revisions ("-" when not set).
QString Derevise(const QString& Compte)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT CD_N, CD_NP1 FROM COMPTE_DEREVISE WHERE CPT_CODE = \"%1\"").arg(Compte));
    if (q->Eof())
        return QStringLiteral("<aucune ligne>");
    // A row with both flags off would read "--", which differs from no row at all. With only CD_N
    // set the result is "N-".
    return QString(q->Fields()[0]->AsBoolean() ? QLatin1Char('N') : QLatin1Char('-'))
           + (q->Fields()[1]->AsBoolean() ? QLatin1Char('P') : QLatin1Char('-'));
}

TEST_F(CyclesFixture, UnMouvementApresLaDateDeRevisionEnCoursNeDerevisePasN)
{
    // Review in progress up to 31/12/2023 (N: 01/07/2023 - 30/06/2024); 401100 carries a visa.
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // 15/01/2024 lies inside N but after 31/12/2023, the date the review has reached. The movement
    // touches nothing already reviewed, so no row is written even though the account carries a
    // visa.
    m->GererDerevision({.CptCode = QStringLiteral("401100"), .Debit = Currency(100), .Credit = Currency(),
                        .DateEcr = EncodeDate(2024, 1, 15), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(Derevise(QStringLiteral("401100")), QStringLiteral("<aucune ligne>"));
    // This date is covered by the review, but debit and credit are both zero: a movement without
    // an amount changes no balance and records nothing.
    m->GererDerevision({.CptCode = QStringLiteral("401100"), .Debit = Currency(), .Credit = Currency(),
                        .DateEcr = EncodeDate(2023, 12, 10), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(Derevise(QStringLiteral("401100")), QStringLiteral("<aucune ligne>"));
    // Date covered, amount not zero, visa present: the three conditions are met. Only N is marked,
    // because the review has not gone past the end of N.
    m->GererDerevision({.CptCode = QStringLiteral("401100"), .Debit = Currency(), .Credit = Currency(50),
                        .DateEcr = EncodeDate(2023, 12, 10), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(Derevise(QStringLiteral("401100")), QStringLiteral("N-"));
    // A second movement leaves the row as it is.
    m->GererDerevision({.CptCode = QStringLiteral("401100"), .Debit = Currency(5), .Credit = Currency(),
                        .DateEcr = EncodeDate(2023, 11, 2), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM COMPTE_DEREVISE")), QStringLiteral("1"));
    // An account without a visa records nothing.
    m->GererDerevision({.CptCode = QStringLiteral("408000"), .Debit = Currency(5), .Credit = Currency(),
                        .DateEcr = EncodeDate(2023, 11, 2), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(Derevise(QStringLiteral("408000")), QStringLiteral("<aucune ligne>"));
}

class DerevisionApresExercice : public CyclesFixture {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the UPDATE needs the dossier's base open. The new
        // date is past 30/06/2024, the end of N, so a movement of N can now also call N+1 visas
        // into question.
        CyclesFixture::SetUp();
        // Reviewed up to 31/08/2024, after N.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1")
                                                                     .arg(KWEValSQLJet::Dialecte().LaDate(EncodeDate(2024, 8, 31))));
    }
};

// A movement on an expense account changes the result, which the accounts 12 carry. 601000 has no
// visa and gets no row, yet 120000 and 121000, which have one, are marked for both years; 129000
// has none and stays out.
TEST_F(DerevisionApresExercice, UnMouvementDeNSurUnCompte6SansVisaDereviseLesComptes12VisesSeulement)
{
    DataModuleBDDCompta()->GererDerevision({.CptCode = QStringLiteral("601000"), .Debit = Currency(10), .Credit = Currency(),
                                            .DateEcr = EncodeDate(2024, 6, 10), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(Derevise(QStringLiteral("601000")), QStringLiteral("<aucune ligne>"));
    EXPECT_EQ(Derevise(QStringLiteral("121000")), QStringLiteral("NP"));
    EXPECT_EQ(Derevise(QStringLiteral("120000")), QStringLiteral("NP"));
    EXPECT_EQ(Derevise(QStringLiteral("129000")), QStringLiteral("<aucune ligne>"));
    // Ignoring the N+1 visas: nothing more for the accounts 12.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM COMPTE_DEREVISE"));
    // The rows were deleted by direct SQL, behind the back of the table the module holds. It is
    // refreshed so that the next call does not work from rows that are gone.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE_DEREVISE()});
    DataModuleBDDCompta()->GererDerevision({.CptCode = QStringLiteral("601000"), .Debit = Currency(10), .Credit = Currency(),
                                            .DateEcr = EncodeDate(2024, 6, 10), .IgnorerRazVisasNp1 = true});
    // With IgnorerRazVisasNp1 set, the accounts 12 do not even get the N mark they had in the
    // first half of the test.
    EXPECT_EQ(ValeurDossier(QStringLiteral("SELECT COUNT(*) FROM COMPTE_DEREVISE")), QStringLiteral("0"));
}

TEST_F(DerevisionApresExercice, UnCompte6ViseEnNEstDereviseEnNAvecLesComptes12)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE BALANCE SET BAL_REV = \"O\" WHERE CPT_CODE = \"601000\""));
    // The visa was set by direct SQL, so the module's balance table has to be refreshed before the
    // call for 601000 to be seen as reviewed.
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    DataModuleBDDCompta()->GererDerevision({.CptCode = QStringLiteral("601000"), .Debit = Currency(), .Credit = Currency(3),
                                            .DateEcr = EncodeDate(2024, 6, 10), .IgnorerRazVisasNp1 = false});
    // An N movement of an expense account: no N+1 de-revision for it.
    EXPECT_EQ(Derevise(QStringLiteral("601000")), QStringLiteral("N-"));
    EXPECT_EQ(Derevise(QStringLiteral("121000")), QStringLiteral("NP"));
    // The accounts 12 are handled during the same call, but the balance table must end on the
    // account of the movement, so that a caller does not find its cursor on another record.
    EXPECT_EQ(DataModuleBDDCompta()->TableBALANCEBrute()->FieldByName(QStringLiteral("CPT_CODE"))->AsString(),
              QStringLiteral("601000"));
}

TEST_F(DerevisionApresExercice, UnCompteDeBilanViseEntreNEtLaRevisionDereviseNPlusUn)
{
    // 20/07/2024 is after the end of N and before 31/08/2024, the date the review has reached, so
    // only the N+1 mark is set.
    DataModuleBDDCompta()->GererDerevision({.CptCode = QStringLiteral("401100"), .Debit = Currency(7), .Credit = Currency(),
                                            .DateEcr = EncodeDate(2024, 7, 20), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(Derevise(QStringLiteral("401100")), QStringLiteral("-P"));
    // A second movement, this time inside N, completes the existing row: N is added and the P
    // already there is kept, giving "NP".
    DataModuleBDDCompta()->GererDerevision({.CptCode = QStringLiteral("401100"), .Debit = Currency(7), .Credit = Currency(),
                                            .DateEcr = EncodeDate(2024, 3, 20), .IgnorerRazVisasNp1 = false});
    EXPECT_EQ(Derevise(QStringLiteral("401100")), QStringLiteral("NP"));
}

// The de-revisions by statements on a connection (a thread's own, here the module's), the
// dossier's dates read beforehand: the same worked examples as above. N: 01/07/2023 - 30/06/2024;
// review in progress up to 31/12/2023, or after N up to 31/08/2024; 401100, 120000 and 121000 carry
// a visa, 601000 one when asked.
struct TCasDerevisions {
    const char* Nom;
    bool RevisionApresN;
    bool Visa601;
    // Handed over together in a single call, so a case with two movements also checks how the
    // second one treats the row left by the first.
    std::vector<TMouvementBalance> Mouvements;
    // Only the accounts listed here are checked. An account that must stay untouched has to be
    // listed with the "<aucune ligne>" marker.
    std::vector<std::pair<const char*, const char*>> Attendus;   // account, "N"/"P" marks or "<aucune ligne>"
};
KWE_CAS_NOMME(TCasDerevisions, Nom)

TMouvementBalance Mvt(const char* Compte, int Debit, int Credit, TDateTime Date, bool IgnorerNP1 = false)
{
    // Designated initializers must follow the declaration order of the fields in C++, so a
    // reordering of TMouvementBalance would have to be carried over here and to the calls above.
    return {.CptCode = QString::fromLatin1(Compte), .Debit = Currency(Debit), .Credit = Currency(Credit), .DateEcr = Date,
            .IgnorerRazVisasNp1 = IgnorerNP1};
}

class DerevisionsParInstructions : public CyclesFixture, public ::testing::WithParamInterface<TCasDerevisions> {};

TEST_P(DerevisionsParInstructions, CommeLaTableDuModuleSansElle)
{
    const TCasDerevisions& c = GetParam();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // Both updates must come before ContexteMouvementBalance() is called below, since the context
    // carries the dates already read. Unlike the tests above, no table is refreshed after the SQL:
    // the de-revision works by statements on the connection.
    if (c.RevisionApresN)
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1")
                                                               .arg(KWEValSQLJet::Dialecte().LaDate(EncodeDate(2024, 8, 31))));
    if (c.Visa601)
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE BALANCE SET BAL_REV = \"O\" WHERE CPT_CODE = \"601000\""));
    // Remembers whether the module's table was open, to compare after the call: the static method
    // must neither open nor close it.
    const bool ouverte = m->TableCOMPTE_DEREVISE()->Active();
    TDataModuleBDDCompta::GererDerevisions(*m->DatabaseD_COMPTA(), m->ContexteMouvementBalance(), c.Mouvements);
    for (const auto& [compte, marques] : c.Attendus)
        EXPECT_EQ(Derevise(QString::fromLatin1(compte)), QString::fromLatin1(marques)) << compte;
    // No table of the module was used.
    EXPECT_EQ(m->TableCOMPTE_DEREVISE()->Active(), ouverte);
}

// The cases replay the tests above on this second route, so a change to the de-revision rules has
// to be made on both. For instance 601000 on 10/06/2024 without a visa gives "NP" on 120000 and
// 121000, and no row on either once the last argument of Mvt is true.
INSTANTIATE_TEST_SUITE_P(
    Cas, DerevisionsParInstructions,
    ::testing::Values(
        TCasDerevisions{"ApresLaRevisionEnCours", false, false, {Mvt("401100", 100, 0, EncodeDate(2024, 1, 15))},
                        {{"401100", "<aucune ligne>"}}},
        TCasDerevisions{"MontantNul", false, false, {Mvt("401100", 0, 0, EncodeDate(2023, 12, 10))}, {{"401100", "<aucune ligne>"}}},
        TCasDerevisions{"AvantLaRevisionEnCoursPuisUnSecond",
                        false,
                        false,
                        {Mvt("401100", 0, 50, EncodeDate(2023, 12, 10)), Mvt("401100", 5, 0, EncodeDate(2023, 11, 2))},
                        {{"401100", "N-"}}},
        TCasDerevisions{"CompteSansVisa", false, false, {Mvt("408000", 5, 0, EncodeDate(2023, 11, 2))}, {{"408000", "<aucune ligne>"}}},
        TCasDerevisions{"Compte6SansVisaApresN",
                        true,
                        false,
                        {Mvt("601000", 10, 0, EncodeDate(2024, 6, 10))},
                        {{"601000", "<aucune ligne>"}, {"121000", "NP"}, {"120000", "NP"}, {"129000", "<aucune ligne>"}}},
        TCasDerevisions{"Compte6SansVisaNPlusUnGarde", true, false, {Mvt("601000", 10, 0, EncodeDate(2024, 6, 10), true)},
                        {{"121000", "<aucune ligne>"}, {"120000", "<aucune ligne>"}}},
        TCasDerevisions{"Compte6ViseApresN", true, true, {Mvt("601000", 0, 3, EncodeDate(2024, 6, 10))},
                        {{"601000", "N-"}, {"121000", "NP"}}},
        TCasDerevisions{"BilanEntreNEtLaRevision", true, false, {Mvt("401100", 7, 0, EncodeDate(2024, 7, 20))}, {{"401100", "-P"}}},
        TCasDerevisions{"BilanEntreNEtLaRevisionPuisDansN",
                        true,
                        false,
                        {Mvt("401100", 7, 0, EncodeDate(2024, 7, 20)), Mvt("401100", 7, 0, EncodeDate(2024, 3, 20))},
                        {{"401100", "NP"}}}),
    kwetest::NomDuCas());

// The first call returns L and the value is kept. Moving the root 12 to J in the firm's base
// afterwards changes neither the second call nor CycleCompte12(), so a change of that root is not
// picked up while the value is held.
TEST_F(CyclesFixture, LeCycleDesComptes12EstLuUneFois)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_EQ(m->RecupererCycleCompte12(), QStringLiteral("L"));
    TBancCompta::Executer(FBanc->BaseCabinet(), QStringLiteral("UPDATE RACINE_CYCLE SET CYC_CODE = \"J\" WHERE RC_RACINE = \"12\""));
    EXPECT_EQ(m->RecupererCycleCompte12(), QStringLiteral("L"));
    EXPECT_EQ(m->CycleCompte12(), QStringLiteral("L"));
}

}   // namespace
