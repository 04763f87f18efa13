// The period balance on a real dossier base (Jet stand-in file): which source each period reads
// (BALANCE, entries, history, month-end archives with their question), the keys an account feeds
// (collectives, cumulations, assimilated accounts), the simulated opening of N+1 with its profit
// or loss, the conversion with its balancing, and the work table of the temporary base.
// Dossier 01 D1: N runs from 01/07/2023 to 30/06/2024, N-1 (euros) from 01/07/2022, N-2 (francs)
// from 01/07/2021; BALANCE gives a profit of 150 for N (charges 1850, products 2000).
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"

#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

// A namespace of its own: the folder is compiled as a unity build.
namespace testbalarc {

using kwecompta::TBancCompta;

// Runs on the dossier base directly, past the data module's own tables. The tests use it to
// prepare accounts, entries and archives before a builder reads them.
void ExecuterSQLDossier(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }

TPeriode Periode(int J1, int M1, int A1, int J2, int M2, int A2) { return {EncodeDate(A1, M1, J1), EncodeDate(A2, M2, J2)}; }
// N and its neighbours follow each other without a gap, each from 1 July to 30 June. The tests
// pick their entry dates against these bounds, so moving one would put movements in another
// period.
const TPeriode KExerciceN = Periode(1, 7, 2023, 30, 6, 2024);
const TPeriode KExerciceNm1 = Periode(1, 7, 2022, 30, 6, 2023);
const TPeriode KExerciceNm2 = Periode(1, 7, 2021, 30, 6, 2022);
const TPeriode KExerciceNp1 = Periode(1, 7, 2024, 30, 6, 2025);

// The keys of a period with a movement, as "key debit/credit", in the table's order.
QString Cles(TTableMemBalArc& t, int P)
{
    // A key whose two amounts are zero in P is left out, even when another period brought it into
    // the table. Comparing the whole text therefore also proves that no other key moved in that
    // period, and it fixes the order of the keys.
    QStringList r;
    for (int i = 0; i < t.Count(); ++i) {
        const Currency d = t.Lire(i, P, cdcDebit), c = t.Lire(i, P, cdcCredit);
        if (!d.IsZero() || !c.IsZero())
            r << t.Get(i) + QLatin1Char(' ') + CurrToStr(d) + QLatin1Char('/') + CurrToStr(c);
    }
    return r.join(QStringLiteral(" | "));
}

// The amounts of one key in a period ("<absent>" when the table has no such key).
QString Montants(TTableMemBalArc& t, const QString& Cle, int P)
{
    // "0/0" and "<absent>" are different answers: the first means the key exists, perhaps only
    // because of another period, the second that no period produced it.
    const int i = t.IndexOf(Cle);
    if (i < 0)
        return QStringLiteral("<absent>");
    return CurrToStr(t.Lire(i, P, cdcDebit)) + QLatin1Char('/') + CurrToStr(t.Lire(i, P, cdcCredit));
}

// Each test gets new cabinet and dossier bases, fills them through SQL, then runs a builder over
// chosen periods and reads its memory table. BALANCE, the entries, the history and the archives
// are given different amounts for the same account, so the amount found tells which source was
// read.
class CreationTableBalArc : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwebases::TDescriptionBase dossier = kwecompta::DescriptionComptaDossierBalance();
        // The budget columns must be in the description before the bench is built from it.
        kwecompta::AjouterColonnes(dossier, QStringLiteral("BUDGET"), QStringLiteral("BU_CPT:T13 BU_ANNEE:L BU_MOIS:L BU_MT:F"));
        FBanc = std::make_unique<TBancCompta>(kwecompta::DescriptionComptaCabinetCycles(), dossier);
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        // The accounts must exist in COMPTE with a label, because the tests update their grouping,
        // collective or assimilated account there, and the work table shows the label.
        for (const char* code : {"CDUPONT", "FMARTIN", "601000", "602000", "706000"})
            ExecuterSQLDossier(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL, CPT_ACT) VALUES (\"%1\", \"Compte %1\", "
                                    "FALSE, \"N\")")
                         .arg(QString::fromLatin1(code)));
        // With the N+1 columns at zero, what the opening tests find in N+1 cannot be amounts
        // already stored for that year.
        ExecuterSQLDossier(QStringLiteral("UPDATE BALANCE SET BAL_DEB_NP1 = 0, BAL_CRE_NP1 = 0"));
        // The cached result outlives a test, while several tests change BALANCE. Marking it out of
        // date keeps the profit of one dossier from being used for the next.
        CacheResultatExercice().ResultatAJour = false;
        FourchettesParDefaut(FFourchettes);
    }
    void TearDown() override { FBanc.reset(); }

    // One entry line under an entry of its own.
    void Ligne(const char* Compte, double Debit, double Credit, TDateTime D, const char* Ref = "P")
    {
        int a, m, j;
        DecodeDate(D, a, m, j);
        // One counter numbers the entry lines, the history and the budget rows, and is raised
        // before use, so codes start at 1 and never repeat within a test.
        ++FNb;
        ExecuterSQLDossier(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES "
                                "(%1, %2, %3, \"AC\", \"%4\")")
                     .arg(FNb)
                     .arg(a)
                     .arg(m)
                     .arg(QString::fromLatin1(Ref)));
        // The line takes the same number as its entry, which links the two. BALANCE is left alone:
        // after a line of 100 on 601000 it still holds 1500, and that is how the tests tell summed
        // entries from the stored balance.
        ExecuterSQLDossier(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV) "
                                "VALUES (%1, %1, %2, \"%3\", %4, %5)")
                     .arg(FNb)
                     .arg(j)
                     .arg(QString::fromLatin1(Compte), KWEValSQL::Monnaie(Currency::FromDouble(Debit)),
                          KWEValSQL::Monnaie(Currency::FromDouble(Credit))));
    }
    // One line of the history of closed years.
    void Historique(const char* Compte, double Debit, double Credit, TDateTime D)
    {
        int a, m, j;
        DecodeDate(D, a, m, j);
        ++FNb;
        ExecuterSQLDossier(QStringLiteral("INSERT INTO HISTO_ECRITURE (HE_CODE, HE_ANNEE, HE_MOIS, JNL_CODE) VALUES (%1, %2, %3, \"AC\")")
                     .arg(FNb)
                     .arg(a)
                     .arg(m));
        // The same number serves as line code, history line code and history entry code. Nothing
        // is written to ECRITURE or ARCHIVAGE, so an amount entered here can only be found by
        // reading the history.
        ExecuterSQLDossier(QStringLiteral("INSERT INTO HISTO_LIGNE_ECRITURE (LE_CODE, HLE_CODE, HE_CODE, HLE_JOUR, CPT_CODE, "
                                "HLE_DEB_PIV, HLE_CRE_PIV) VALUES (%1, %1, %1, %2, \"%3\", %4, %5)")
                     .arg(FNb)
                     .arg(j)
                     .arg(QString::fromLatin1(Compte), KWEValSQL::Monnaie(Currency::FromDouble(Debit)),
                          KWEValSQL::Monnaie(Currency::FromDouble(Credit))));
    }
    // A builder of the default ranges computing directly over the given periods.
    std::unique_ptr<TCreationTableBalArc> Constructeur(std::initializer_list<TPeriode> Periodes)
    {
        auto c = std::make_unique<TCreationTableBalArc>();
        c->GestionSansAttente = true;
        c->SetFourchettes(FFourchettes);
        // Slots beyond the given list keep an empty period, which ends the computation. The list
        // must fit in TPeriodes, as the index is not checked; the longest one passed here has five
        // periods, and the test with seven goes through SetPeriodesDyn.
        TPeriodes p{};
        size_t i = 0;
        for (const TPeriode& x : Periodes)
            p[i++] = x;
        c->SetPeriodes(p);
        return c;
    }

    // Owns the bases of the test. The builders are locals of the test bodies, so they are gone
    // before TearDown releases it.
    std::unique_ptr<TBancCompta> FBanc;
    TFourchettes FFourchettes;
    int FNb = 0;
};

// ---- Periods and their sources ----

TEST_F(CreationTableBalArc, UneTroisiemePeriodeSansDebutArreteLeCalculADeuxPeriodes)
{
    Ligne("601000", 100, 0, EncodeDate(2023, 9, 1));
    // The third slot is empty but the fourth and fifth hold real years: the count must stop at the
    // first gap and not skip over it.
    auto c = Constructeur({KExerciceN, KExerciceNm1, TPeriode(), KExerciceNm2, KExerciceNm1});
    // Without this, N would be read from BALANCE and give 1500 for 601000 instead of the 100
    // entered above.
    c->ForcerCalculBalance = true;
    EXPECT_EQ(c->MaxPeriodes(), 2);
    c->Executer();
    TTableMemBalArc& t = c->TableMemBalArc();
    EXPECT_EQ(Montants(t, QStringLiteral("601000"), 0), QStringLiteral("100/0"));
    // N-1 from its month-end archive.
    EXPECT_EQ(Cles(t, 1), QStringLiteral("512000 1000/200,5"));
    for (int p = 2; p < 5; ++p)
        EXPECT_EQ(Cles(t, p), QString()) << p;
}

// The same two entries are read in three ways. A plain run over N gives the totals of BALANCE,
// 1500 and 2000; a forced one sums the entries, 100 and 40; a grouping also sums the entries,
// without being forced, and keeps only its own accounts.
TEST_F(CreationTableBalArc, LAnneeNSansFiltreLitLaBalanceEtAvecUnRegroupementSommeLesEcritures)
{
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_REGROUP_EC = \"REV1\" WHERE CPT_CODE = \"601000\""));
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_REGROUP_EC = \"REV2\" WHERE CPT_CODE = \"706000\""));
    Ligne("601000", 100, 0, EncodeDate(2023, 9, 1));
    Ligne("706000", 0, 40, EncodeDate(2023, 9, 1));
    {
        auto c = Constructeur({KExerciceN});
        c->Executer();
        EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("601000"), 0), QStringLiteral("1500/0"));
        EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("706000"), 0), QStringLiteral("0/2000"));
    }
    {
        auto c = Constructeur({KExerciceN});
        c->ForcerCalculBalance = true;
        c->Executer();
        EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("601000"), 0), QStringLiteral("100/0"));
        EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("706000"), 0), QStringLiteral("0/40"));
    }
    {
        auto c = Constructeur({KExerciceN});
        // The spaces around the code must not prevent the match. 706000 belongs to REV2, so its 40
        // must be missing from the result.
        c->Regroupement = QStringLiteral(" REV1 ");
        c->Executer();
        EXPECT_EQ(Cles(c->TableMemBalArc(), 0), QStringLiteral("601000 100/0"));
    }
}

TEST_F(CreationTableBalArc, UnRegroupementQuiRessembleADuSQLNeChoisitAucunCompte)
{
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_REGROUP_EC = \"REV1\" WHERE CPT_CODE = \"601000\""));
    Ligne("601000", 100, 0, EncodeDate(2023, 9, 1));
    auto c = Constructeur({KExerciceN});
    // The quotes are part of the value looked for. Were they to end the string in the query, the
    // condition 1 = 1 would let 601000 through with its 100; the empty result shows that the whole
    // text was compared and matched no account.
    c->Regroupement = QStringLiteral("X\") OR (1 = 1) OR (CPT_REGROUP_EC = \"");
    c->Executer();
    EXPECT_EQ(Cles(c->TableMemBalArc(), 0), QString());
}

// One answer to the archive question: the button pressed and the debit/credit then expected for
// 512000 in the second period.
struct CasArchive {
    const char* Nom;
    const char* Bouton;
    const char* Attendu;
};
KWE_CAS_NOMME(CasArchive, Nom)

class ArchiveDeN : public CreationTableBalArc, public ::testing::WithParamInterface<CasArchive> {};

TEST_P(ArchiveDeN, LaQuestionDeLArchiveChoisitLaSource)
{
    // The archive row is for December 2023, the month in which the second period ends, and fills
    // the cumulative columns. Its 700 differs from the entry of 30 below, so the amount shows
    // which of the two was used.
    ExecuterSQLDossier(QStringLiteral("INSERT INTO ARCHIVAGE (ARC_MOIS, ARC_ANNEE, CPT_CODE, ARC_DEB_CUM, ARC_CRE_CUM) VALUES (12, 2023, "
                            "\"512000\", 700, 0)"));
    Ligne("512000", 30, 0, EncodeDate(2023, 9, 15));
    auto c = Constructeur({KExerciceN, Periode(1, 7, 2023, 31, 12, 2023)});
    c->ForcerCalculBalance = true;
    // The responder has to exist before Executer, since the question is asked during the
    // computation.
    kwetest::RepondeurBoites boites(QString::fromUtf8(GetParam().Bouton));
    c->Executer();
    // Fatal on purpose, as the next check reads the first message. A count of one also shows that
    // the full year N, which ends in a month without an archive, asks nothing.
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages[0], QStringLiteral("Un archivage a été trouvé pour la période du 01/07/2023 au 31/12/2023. "
                                                 "Désirez-vous utiliser cet archivage ?"));
    EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("512000"), 1), QString::fromLatin1(GetParam().Attendu));
}

INSTANTIATE_TEST_SUITE_P(Sources, ArchiveDeN,
                         ::testing::Values(CasArchive{"non_somme_les_ecritures_de_N", "Non", "30/0"},
                                           CasArchive{"oui_lit_l_archive", "Oui", "700/0"}),
                         kwetest::NomDuCas());

TEST_F(CreationTableBalArc, SansDemandeLArchiveDeNEstPriseSansQuestion)
{
    ExecuterSQLDossier(QStringLiteral("INSERT INTO ARCHIVAGE (ARC_MOIS, ARC_ANNEE, CPT_CODE, ARC_DEB_CUM, ARC_CRE_CUM) VALUES (12, 2023, "
                            "\"512000\", 700, 0)"));
    // The forced computation is not requested here and no entry exists, so 700 can only come from
    // the archive.
    DataModuleBDDCompta()->DemanderArchivage = false;
    auto c = Constructeur({KExerciceN, Periode(1, 7, 2023, 31, 12, 2023)});
    kwetest::RepondeurBoites boites;
    c->Executer();
    EXPECT_TRUE(boites.Messages.isEmpty());
    EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("512000"), 1), QStringLiteral("700/0"));
    // The flag belongs to the shared data module and would carry over to the following tests. The
    // checks above are not fatal, so this line is reached even when one of them fails.
    DataModuleBDDCompta()->DemanderArchivage = true;
}

// N-1 has an archive for June 2023, but a period ending on the 15th cannot use totals that run to
// the 30th. From the history it takes the 40 of 10 March and leaves the 5 of 20 June.
TEST_F(CreationTableBalArc, UnePeriodeAnterieureFinissantLe15LitLHistoriqueMalgreLArchiveDeFinDeMois)
{
    Historique("512000", 40, 0, EncodeDate(2023, 3, 10));
    Historique("512000", 5, 0, EncodeDate(2023, 6, 20));
    auto c = Constructeur({KExerciceN, Periode(1, 7, 2022, 15, 6, 2023), KExerciceNm1});
    c->Executer();
    EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("512000"), 1), QStringLiteral("40/0"));
    // The whole year N-1 takes its archive of 30/06/2023.
    EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("512000"), 2), QStringLiteral("1000/200,5"));
}

TEST_F(CreationTableBalArc, UnePeriodeAnterieureQuelconqueSommeLesMouvementsMensuelsArchives)
{
    // These rows fill the monthly columns, not the cumulative ones. From October 2022 to March
    // 2023 the sum is 10 for November plus 5 for February, so 15; the 7 of May falls outside.
    for (const auto& [mois, annee, debit] : std::vector<std::tuple<int, int, int>>{{11, 2022, 10}, {2, 2023, 5}, {5, 2023, 7}})
        ExecuterSQLDossier(QStringLiteral("INSERT INTO ARCHIVAGE (ARC_MOIS, ARC_ANNEE, CPT_CODE, ARC_DEB, ARC_CRE) VALUES (%1, %2, "
                                          "\"601000\", %3, 0)")
                               .arg(mois)
                               .arg(annee)
                               .arg(debit));
    // Without monthly movements, the history of the period.
    Historique("512000", 40, 0, EncodeDate(2022, 1, 10));
    // The third period is the same stretch one year earlier. No month of it is archived, so the
    // computation falls back on the history and finds the 40 of 10/01/2022.
    auto c = Constructeur({KExerciceN, Periode(1, 10, 2022, 31, 3, 2023), Periode(1, 10, 2021, 31, 3, 2022)});
    c->Executer();
    EXPECT_EQ(Montants(c->TableMemBalArc(), QStringLiteral("601000"), 1), QStringLiteral("15/0"));
    EXPECT_EQ(Cles(c->TableMemBalArc(), 2), QStringLiteral("512000 40/0"));
}

// A budget row has one amount and no side, so the side comes from the account: the charge 601000
// goes to the debit, the product 706000 to the credit. The row of January 2025 lies after N and
// must not be added, which would give 150.
TEST_F(CreationTableBalArc, LeBudgetMetLesProduitsAuCredit)
{
    for (const auto& [compte, annee, mois, montant] : std::vector<std::tuple<const char*, int, int, int>>{
             {"601000", 2023, 9, 100}, {"706000", 2023, 10, 300}, {"601000", 2025, 1, 50}})
        ExecuterSQLDossier(QStringLiteral("INSERT INTO BUDGET (BUD_CODE, BU_CPT, BU_ANNEE, BU_MOIS, BU_MT) VALUES (%1, \"%2\", "
                                          "%3, %4, %5)")
                               .arg(++FNb)
                               .arg(QString::fromLatin1(compte))
                               .arg(annee)
                               .arg(mois)
                               .arg(montant));
    auto c = Constructeur({KExerciceN});
    c->Budgetaire = true;
    c->Executer();
    EXPECT_EQ(Cles(c->TableMemBalArc(), 0), QStringLiteral("601000 100/0 | 706000 0/300"));
}

// ---- Keys ----

TEST_F(CreationTableBalArc, UnClientAvecCollectifsDetailEtCumulsAlimenteTroisCles)
{
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_CPT_COL = \"41100\" WHERE CPT_CODE = \"CDUPONT\""));
    Ligne("CDUPONT", 250.5, 0, EncodeDate(2023, 9, 1));
    Ligne("FMARTIN", 0, 70, EncodeDate(2023, 9, 1));
    auto c = Constructeur({KExerciceN});
    c->ForcerCalculBalance = true;
    c->CollectifsCF = true;
    c->DetailCF = true;
    c->Cumul4041DC = true;
    c->Executer();
    EXPECT_EQ(Cles(c->TableMemBalArc(), 0), QStringLiteral("040C 0/70 | 041D 00 250,5/0 | 40 0/70 | 41100 250,5/0 | "
                                                          "CDUPONT 250,5/0 | FMARTIN 0/70"));
}

TEST_F(CreationTableBalArc, UnCompteAssimileEstRangeSousSonRadical)
{
    // With a radical, the key becomes the radical, a # and the account, so 401000 is stored under
    // 4010#401000.
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_ASSIMILE = \"4010\" WHERE CPT_CODE = \"401000\""));
    // A radical made of spaces counts as none: 512000 must keep its plain key.
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_ASSIMILE = \"  \" WHERE CPT_CODE = \"512000\""));
    Ligne("401000", 0, 80, EncodeDate(2023, 9, 1));
    Ligne("512000", 80, 0, EncodeDate(2023, 9, 1));
    auto c = Constructeur({KExerciceN});
    c->ForcerCalculBalance = true;
    c->UtiliserRadicalAssimile = true;
    c->Executer();
    EXPECT_EQ(Cles(c->TableMemBalArc(), 0), QStringLiteral("4010#401000 0/80 | 512000 80/0"));
}

TEST_F(CreationTableBalArc, SansFourchettesSeulesLesClesDeCumulPassent)
{
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_CPT_COL = \"41100\" WHERE CPT_CODE = \"CDUPONT\""));
    Ligne("CDUPONT", 10, 0, EncodeDate(2023, 9, 1));
    Ligne("601000", 10, 0, EncodeDate(2023, 9, 1));
    // Built by hand, because Constructeur would set the default ranges. With no range, neither
    // 601000 nor CDUPONT passes as an account, while the cumulation key fed by the client is still
    // produced.
    TCreationTableBalArc c;
    c.GestionSansAttente = true;
    c.ForcerCalculBalance = true;
    c.Cumul4041DC = true;
    c.SetPeriodes({KExerciceN});
    c.Executer();
    EXPECT_EQ(Cles(c.TableMemBalArc(), 0), QStringLiteral("041D 00 10/0"));
}

// ---- Simulated opening of N+1 ----

struct CasOuverture {
    // One state of the dossier before the opening of N+1 is simulated, and the result account
    // expected from it.
    const char* Nom;
    const char* Modification;   // SQL run before, or empty
    bool Simulation;            // a simulation entry in the dossier
    // The marker %L stands for the number of characters after the first three, known only once the
    // dossier is open. An empty text means that no result account may appear.
    const char* Resultat;       // the result keys of period 1 beginning with "12"
};
KWE_CAS_NOMME(CasOuverture, Nom)

class OuvertureSimulee : public CreationTableBalArc, public ::testing::WithParamInterface<CasOuverture> {};

TEST_P(OuvertureSimulee, LeResultatDeNEstAjoute)
{
    const CasOuverture& cas = GetParam();
    // The changes are made in BALANCE because the computation is not forced, so N is read from
    // there and not from the entries.
    if (*cas.Modification)
        ExecuterSQLDossier(QString::fromLatin1(cas.Modification));
    if (cas.Simulation)
        Ligne("601000", 1, 0, EncodeDate(2024, 6, 30), "SIMU_1");
    const int longueur = LongueurCompteDossier();
    // The result account is a prefix of three characters filled up to the dossier's account
    // length, so a length of three or less would leave nothing to check.
    ASSERT_GT(longueur, 3);
    auto c = Constructeur({KExerciceN, KExerciceNp1});
    c->Executer();
    QStringList resultat;
    TTableMemBalArc& t = c->TableMemBalArc();
    // A result key is shown as its first three characters, the length of the rest and its amounts
    // in N+1. With accounts of six characters, 120000 credited with 150 becomes "120+3 0/150".
    for (int i = 0; i < t.Count(); ++i)
        if (t.Get(i).startsWith(QStringLiteral("12")) && !(t.Lire(i, 1, cdcDebit).IsZero() && t.Lire(i, 1, cdcCredit).IsZero()))
            resultat << t.Get(i).left(3) + QLatin1Char('+') + QString::number(t.Get(i).length() - 3) + QLatin1Char(' ')
                            + Montants(t, t.Get(i), 1);
    EXPECT_EQ(resultat.join(QStringLiteral(" | ")),
              QString::fromLatin1(cas.Resultat).replace(QStringLiteral("%L"), QString::number(longueur - 3)));
    // A simulation entry in the dossier prevents the automatic result, so the amounts carried
    // forward are checked only without one.
    if (!cas.Simulation) {
        // Balance-sheet accounts carry N into the opening, the others do not.
        EXPECT_EQ(Montants(t, QStringLiteral("512000"), 1), QStringLiteral("9000/0"));
        // The key is present because 601000 moved in N, hence "0/0" and not "<absent>": a charge
        // account starts the new year at zero.
        EXPECT_EQ(Montants(t, QStringLiteral("601000"), 1), QStringLiteral("0/0"));
    }
}

// The products of 2000 less the charges of 1850 give a profit of 150, on the credit of 120. With
// the products at 0, the loss of 1850 goes to the debit of 129. At 1850 on both sides there is no
// result, and no account is added.
INSTANTIATE_TEST_SUITE_P(
    Resultat, OuvertureSimulee,
    ::testing::Values(CasOuverture{"benefice_120", "", false, "120+%L 0/150"},
                      CasOuverture{"perte_129", "UPDATE BALANCE SET BAL_CRE_N = 0 WHERE CPT_CODE = \"706000\"", false,
                                   "129+%L 1850/0"},
                      CasOuverture{"resultat_nul_rien", "UPDATE BALANCE SET BAL_CRE_N = 1850 WHERE CPT_CODE = \"706000\"",
                                   false, ""},
                      CasOuverture{"ecritures_de_simulation_rien", "", true, ""}),
    kwetest::NomDuCas());

// ---- Conversion ----

struct CasConversion {
    // One way of asking for the balancing, alone or with a grouping; the converted amounts stay
    // the same in each case.
    const char* Nom;
    bool Equilibrer;
    const char* Regroupement;
    const char* Ecart;   // amounts of the credit gap account
};
KWE_CAS_NOMME(CasConversion, Nom)

class Conversion : public CreationTableBalArc, public ::testing::WithParamInterface<CasConversion> {};

// 0.01 + 0.01 - 0.02 euros become 0.07 + 0.07 - 0.13 francs: 0.01 too much on the debit side.
TEST_P(Conversion, LEcartDeConversionVaAuCompteDEcart)
{
    // All accounts join REV1, so the case with a grouping works on the same entries as the others.
    // The only thing that can then remove the gap line is the presence of the grouping.
    ExecuterSQLDossier(QStringLiteral("UPDATE COMPTE SET CPT_REGROUP_EC = \"REV1\""));
    // At 6.55957 francs for a euro, 0.01 gives 0.0656, rounded to 0.07, and 0.02 gives 0.1312,
    // rounded to 0.13. Each account is rounded by itself, so entries that balance in euros no
    // longer do so in francs.
    Ligne("601000", 0.01, 0, EncodeDate(2023, 9, 1));
    Ligne("602000", 0.01, 0, EncodeDate(2023, 9, 1));
    Ligne("706000", 0, 0.02, EncodeDate(2023, 9, 1));
    auto c = Constructeur({KExerciceN});
    c->ForcerCalculBalance = true;
    c->MonnaieBal = QLatin1Char('F');
    // Both gap accounts are given, but only the one for the side that falls short may be used.
    // Here the credit lacks 0.01, so 477000 receives it and 476000 must not even appear.
    c->CptEcartDeb = QStringLiteral("476000");
    c->CptEcartCre = QStringLiteral("477000");
    c->Equilibrer = GetParam().Equilibrer;
    c->Regroupement = QString::fromLatin1(GetParam().Regroupement);
    c->Executer();
    TTableMemBalArc& t = c->TableMemBalArc();
    EXPECT_EQ(Montants(t, QStringLiteral("601000"), 0), QStringLiteral("0,07/0"));
    EXPECT_EQ(Montants(t, QStringLiteral("706000"), 0), QStringLiteral("0/0,13"));
    EXPECT_EQ(Montants(t, QStringLiteral("477000"), 0), QString::fromLatin1(GetParam().Ecart));
    EXPECT_EQ(Montants(t, QStringLiteral("476000"), 0), QStringLiteral("<absent>"));
}

// The gap is written only when balancing is asked for and no grouping is set; the other two cases
// leave 0.14 against 0.13.
INSTANTIATE_TEST_SUITE_P(Equilibrage, Conversion,
                         ::testing::Values(CasConversion{"equilibree", true, "", "0/0,01"},
                                           CasConversion{"sans_equilibrer", false, "", "<absent>"},
                                           CasConversion{"avec_regroupement", true, "REV1", "<absent>"}),
                         kwetest::NomDuCas());

TEST_F(CreationTableBalArc, UneMonnaieInconnueEstRefusee)
{
    Ligne("601000", 1, 0, EncodeDate(2023, 9, 1));
    auto c = Constructeur({KExerciceN});
    c->ForcerCalculBalance = true;
    c->MonnaieBal = QLatin1Char('X');
    // Caught by hand, not with EXPECT_THROW, because the text shown to the user is checked too.
    // The failure added after Executer reports a run that ends without an error.
    try {
        c->Executer();
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Monnaie \"X\" non supportée !"));
    }
}

// ---- Work table ----

class TableTravail : public CreationTableBalArc {
protected:
    void SetUp() override
    {
        // The bench must come first: the temporary base is created under its root folder.
        CreationTableBalArc::SetUp();
        FTemp = std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet,
                                                            FBanc->Racine());
        // Binds the common module's temporary database to this base, the one the tests then query
        // as DB_TEMP.
        FTemp->Lier(*DataModuleBDDCommun()->DatabaseTEMP());
    }
    void TearDown() override
    {
        // Undone in reverse order: the connection is closed before its base is released, and the
        // bench, whose folder holds that base, goes last.
        DataModuleBDDCommun()->DatabaseTEMP()->Close();
        FTemp.reset();
        CreationTableBalArc::TearDown();
    }
    std::unique_ptr<kwebases::TBaseConstruite> FTemp;
};

// Each period takes three columns, debit, credit and balance, after five fixed ones. Two periods
// still write the five standard slots, so 5 + 15 columns; seven periods write 5 + 21.
TEST_F(TableTravail, DeuxPeriodesEcriventQuinzeColonnesEtSeptEnEcriventVingtEtUne)
{
    Ligne("601000", 100, 25, EncodeDate(2023, 9, 1));
    auto c = Constructeur({KExerciceN, KExerciceNm1});
    c->ForcerCalculBalance = true;
    c->NomTable = QStringLiteral("TMP_BALARC");
    c->Executer();
    {
        // The inner block ends this query before the second run writes TMP_BALARC again with more
        // columns.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                      QStringLiteral("SELECT * FROM TMP_BALARC WHERE CPT_CODE = \"601000\""));
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->Fields().Count(), 5 + 15);
        EXPECT_EQ(q->FieldByName(QStringLiteral("CPT_CATEG"))->AsString(), QStringLiteral("G"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("CPT_LIB"))->AsString(), QStringLiteral("Compte 601000"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("DEB_PER0"))->AsFloat(), 100.0);
        EXPECT_EQ(q->FieldByName(QStringLiteral("CRE_PER0"))->AsFloat(), 25.0);
        // The balance is debit less credit, 100 - 25 = 75. The last slot has no period and is
        // written as 0.
        EXPECT_EQ(q->FieldByName(QStringLiteral("SOLDE_PER0"))->AsFloat(), 75.0);
        EXPECT_EQ(q->FieldByName(QStringLiteral("SOLDE_PER4"))->AsFloat(), 0.0);
    }
    // The last of the seven periods is N again, so DEB_PER6 must show the 100 entered in N. This
    // proves that the slots beyond the usual five are computed, not just created.
    c->SetPeriodesDyn({KExerciceN, KExerciceNm1, KExerciceNm1, KExerciceNm1, KExerciceNm1, KExerciceNm1, KExerciceN});
    c->Executer();
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                  QStringLiteral("SELECT * FROM TMP_BALARC WHERE CPT_CODE = \"601000\""));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Fields().Count(), 5 + 21);
    EXPECT_EQ(q->FieldByName(QStringLiteral("DEB_PER6"))->AsFloat(), 100.0);
}

TEST_F(TableTravail, UnNomDeTableQuiNEstPasUnIdentifiantEstRefuse)
{
    auto c = Constructeur({KExerciceN});
    // A table name cannot be passed as a value and becomes part of the statement, so anything but
    // a plain identifier has to be refused before it runs.
    c->NomTable = QStringLiteral("TMP_X (A TEXT); DROP TABLE VERSION; --");
    EXPECT_THROW(c->Executer(), EGestion);
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT COUNT(*) FROM VERSION"));
    // A count returns a row even for an empty table. What matters is that the query opens at all,
    // which needs VERSION to be still there.
    EXPECT_FALSE(q->Eof());
}

}   // namespace testbalarc
