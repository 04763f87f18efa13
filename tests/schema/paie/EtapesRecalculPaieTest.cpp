// The queueing steps of 2016 to 2022: which slips each selects, its directives and year, the
// order of work of each family (a selection-first step that selects nothing leaves DB_TEMP
// alone), and the steps of 2020 and 2021 built from the bases (cover rubrics, missing variables,
// COVID exemption periods).
#include "schema/paie/U_MAJEtapesPaie_Regules.h"
#include "schema/paie/U_MAJPaieRecalcul.h"
#include "tests/fixtures/BasesPaie.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// REC_IDX fixes the reading order, so a comparison with this query checks the order in which the
// slips were queued as well as their content.
const QString KLectureEtapesRecalcul =
    QStringLiteral("SELECT BUL_CODE, RUB_RECALCULER, MILLESIME FROM TMP_RECALCUL ORDER BY REC_IDX");

// Builds the expected directive text: each value v becomes "v:= v", and the lines are joined by CR
// LF with none after the last. For example B0[7561] and B4[7562] give "B0[7561]:= B0[7561]", a
// line break, then "B4[7562]:= B4[7562]". Texts whose two sides differ, or that end with a line
// break, cannot be made here and are written out in their tests.
QString IdentiquesEtapesRecalcul(const QStringList& Valeurs)
{
    QStringList l;
    for (const QString& v : Valeurs)
        l << v + QStringLiteral(":= ") + v;
    return l.join(QStringLiteral("\r\n"));
}

// One row of the table: the step Classe is run on a base of year Annee, which is also the
// MILLESIME expected on each queued row.
struct CasEtapeRecalculPaie {
    // GoogleTest wants parameter names that are unique in the suite and made of letters, digits
    // and underscores, so keep to that form when adding a case.
    const char* Nom;
    const char* Classe;
    int Annee;
    // Added after the three activities that the test body creates for all cases, so slips can
    // point to activities 1, 2 and 3 without declaring them.
    std::vector<TLigneBase> Lignes;
    // A slip number is repeated when the step queues it more than once, as in {10, 10} for a slip
    // with two lines of rubric 5030.
    QList<int> Attendus;   // the slips queued, in order
    // The same text is expected on each queued slip. It is not read when Attendus is empty, which
    // is why those cases pass QString().
    QString Texte;
    // Checked only when Attendus is empty; in the other cases the value has no effect on the
    // result.
    bool TableCreeeSansSelection;   // queue first: the table exists even when nothing is queued
};
KWE_CAS_NOMME(CasEtapeRecalculPaie, Nom)

class EtapeRecalculPaie : public ::testing::TestWithParam<CasEtapeRecalculPaie> {};

// Runs the step of the case on a fresh base, then compares TMP_RECALCUL with the expected slips.
// When no slip is expected, it checks instead whether the table was created at all, which tells
// the two families of steps apart.
TEST_P(EtapeRecalculPaie, QueuesTheSlipsItSelects)
{
    const CasEtapeRecalculPaie& c = GetParam();
    TBancPaie banc;
    // Activities 2 and 3 enter on the last day of 2016 and the first day of 2017. The ACCRE case
    // relies on this pair: slip 10 of activity 2 is left out and slip 11 of activity 3 is queued,
    // so moving either date changes what that case proves.
    std::vector<TLigneBase> lignes{LigneActivitePaie(1, QStringLiteral("E1")),
                                   LigneActivitePaie(2, QStringLiteral("E2"), QDate(2016, 12, 31)),
                                   LigneActivitePaie(3, QStringLiteral("E3"), QDate(2017, 1, 1))};
    lignes.insert(lignes.end(), c.Lignes.begin(), c.Lignes.end());
    const QString base = banc.BasePaie(c.Annee, lignes);
    TBancPaie::Lancer(QString::fromLatin1(c.Classe), base);

    // Existence is tested before any reading, because a selection-first step that finds nothing
    // leaves no TMP_RECALCUL to query.
    if (c.Attendus.isEmpty()) {
        EXPECT_EQ(banc.TableTempExiste(QStringLiteral("TMP_RECALCUL")), c.TableCreeeSansSelection);
        // A queue-first step has already created the table when its selection turns out empty, so
        // here the table can be read and must hold no row.
        if (c.TableCreeeSansSelection)
            EXPECT_TRUE(banc.Lire(QStringLiteral("DB_TEMP"), KLectureEtapesRecalcul).isEmpty());
        return;
    }
    QStringList attendu;
    // Each arg call fills the lowest marker left, so slip 11 of the first case gives "11|", its
    // two directives, then "|2016". This holds as long as Texte contains no percent sign followed
    // by a digit.
    for (const int b : c.Attendus)
        attendu << QStringLiteral("%1|%2|%3").arg(b).arg(c.Texte).arg(c.Annee);
    // The lists are compared whole: a slip too many, a missing one or a different order fails the
    // case.
    EXPECT_EQ(banc.Lire(QStringLiteral("DB_TEMP"), KLectureEtapesRecalcul), attendu);
}

// Shared by the October and December 2019 Fillon cases, which differ in the slips they select but
// expect the same four directives in the same order.
const QString KTexteFillon2019 = IdentiquesEtapesRecalcul(
    {QStringLiteral("B9[7562]"), QStringLiteral("B9[2561]"), QStringLiteral("B9[2571]"), QStringLiteral("B4[7563]")});

// Most cases pair a slip to queue with a near miss. In fillon_dec2019_7563_nul both slips carry
// 2561, but slip 10 has 12.0 as amount 4 of rubric 7563 and slip 11 has 0.0, so only 11 is queued.
// In r7560_montant_3_non_nul a negative amount, -4.0, counts as non-zero. In the COVID case slip
// 10 is queued twice for its two 5030 lines, while slip 11, in period 0, is not queued. The 2018
// and 2023 bases carry a candidate line in a year for which the step queues nothing.
INSTANTIATE_TEST_SUITE_P(
    Etapes, EtapeRecalculPaie,
    ::testing::Values(
        CasEtapeRecalculPaie{"af2016_rubriques_2120_2122",
                             "TMajAF2016",
                             2016,
                             {LigneBulletinPaie(10, 1, 0, 2016), LigneLignePaie(10, 1, 2120),
                              LigneBulletinPaie(11, 1, 2, 2016), LigneLignePaie(11, 1, 2122),
                              LigneBulletinPaie(12, 1, 3, 2016), LigneLignePaie(12, 1, 2121)},
                             {11},
                             IdentiquesEtapesRecalcul({QStringLiteral("B0[7561]"), QStringLiteral("B4[7562]")}),
                             true},
        CasEtapeRecalculPaie{"lodeom2016_rubrique_ou_variable_2560",
                             "TMajLODEOM2016",
                             2016,
                             {LigneBulletinPaie(10, 1, 1, 2016), LigneLignePaie(10, 1, 356),
                              LigneBulletinPaie(11, 2, 1, 2016),
                              LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("ACT_CODE"), 2},
                                                                     {QStringLiteral("VAR_CODE"), 2560}, {QStringLiteral("VAR_PERIODE"), 1},
                                                                     {QStringLiteral("VAR_BASE_SAL"), 10.5}}),
                              LigneBulletinPaie(12, 3, 1, 2016),
                              LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("ACT_CODE"), 3},
                                                                     {QStringLiteral("VAR_CODE"), 2560}, {QStringLiteral("VAR_PERIODE"), 1},
                                                                     {QStringLiteral("VAR_BASE_SAL"), 0.0}})},
                             {10, 11},
                             IdentiquesEtapesRecalcul({QStringLiteral("B0[7462]"), QStringLiteral("B0[7561]"),
                                                       QStringLiteral("B4[7562]")}),
                             true},
        CasEtapeRecalculPaie{"lodeom2016_sans_af",
                             "TMajLODEOM2016SansAf",
                             2016,
                             {LigneBulletinPaie(10, 1, 1, 2016), LigneLignePaie(10, 1, 2463),
                              LigneBulletinPaie(11, 1, 2, 2016), LigneLignePaie(11, 1, 2120)},
                             {10},
                             QStringLiteral("B0[7462]:= B0[7462]"),
                             true},
        // Entered on 31/12/2016: not queued; entered on 1/1/2017: queued, period 0 included.
        CasEtapeRecalculPaie{"accre_entree_2017_periode_0",
                             "TMajRecalculExoACCRE",
                             2017,
                             {LigneBulletinPaie(10, 2, 1, 2017), LigneLignePaie(10, 1, 2260),
                              LigneBulletinPaie(11, 3, 0, 2017), LigneLignePaie(11, 1, 2264)},
                             {11},
                             QStringLiteral("B0[7515]:= B0[7515]"),
                             true},
        CasEtapeRecalculPaie{"r7560_montant_3_non_nul",
                             "TMaj7560",
                             2019,
                             {LigneBulletinPaie(10, 1, 1, 2019), LigneLignePaie(10, 1, 153, {{3, 0.0}}),
                              LigneBulletinPaie(11, 1, 2, 2019), LigneLignePaie(11, 1, 153, {{3, -4.0}})},
                             {11},
                             QStringLiteral("B0[7560]:= B0[7560]"),
                             true},
        CasEtapeRecalculPaie{"heures_defiscalisees_base_2018",
                             "TMajHSDefiscalisee",
                             2018,
                             {LigneBulletinPaie(10, 1, 1, 2018), LigneLignePaie(10, 1, 4996)},
                             {},
                             QString(),
                             false},
        CasEtapeRecalculPaie{"fillon_oct2019_rien_selectionne",
                             "TMajFillonOct2019",
                             2019,
                             {LigneBulletinPaie(10, 1, 9, 2019), LigneLignePaie(10, 1, 2561)},
                             {},
                             QString(),
                             false},
        CasEtapeRecalculPaie{"fillon_oct2019_periodes_10_11",
                             "TMajFillonOct2019",
                             2019,
                             {LigneBulletinPaie(10, 1, 10, 2019), LigneLignePaie(10, 1, 2571),
                              LigneBulletinPaie(11, 1, 11, 2019), LigneLignePaie(11, 1, 2561)},
                             {10, 11},
                             KTexteFillon2019,
                             false},
        CasEtapeRecalculPaie{"fillon_dec2019_7563_nul",
                             "TMajFillonDec2019",
                             2019,
                             {LigneBulletinPaie(10, 1, 10, 2019), LigneLignePaie(10, 1, 2561),
                              LigneLignePaie(10, 2, 7563, {{4, 12.0}}), LigneBulletinPaie(11, 1, 11, 2019),
                              LigneLignePaie(11, 1, 2561), LigneLignePaie(11, 2, 7563, {{4, 0.0}})},
                             {11},
                             KTexteFillon2019,
                             false},
        CasEtapeRecalculPaie{"regule_covid_une_ligne_par_rubrique",
                             "TMajReguleCOVID",
                             2020,
                             {LigneBulletinPaie(10, 1, 4, 2020), LigneLignePaie(10, 1, 5030), LigneLignePaie(10, 2, 5030),
                              LigneBulletinPaie(11, 1, 0, 2020), LigneLignePaie(11, 1, 5030)},
                             {10, 10},
                             IdentiquesEtapesRecalcul({QStringLiteral("B0[7631]"), QStringLiteral("B0[7632]"),
                                                       QStringLiteral("B0[7633]"), QStringLiteral("B0[7634]"),
                                                       QStringLiteral("B0[7635]"), QStringLiteral("B0[7636]"),
                                                       QStringLiteral("B0[7637]"), QStringLiteral("B0[7638]"),
                                                       QStringLiteral("B0[7639]"), QStringLiteral("B0[7640]")}),
                             false},
        CasEtapeRecalculPaie{"fillon_smic_2022",
                             "TMajFillonRemInfSmic",
                             2022,
                             {LigneBulletinPaie(10, 1, 6, 2022), LigneLignePaie(10, 1, 110)},
                             {10},
                             QStringLiteral("B6[7561]:= B6[7561]"),
                             false},
        CasEtapeRecalculPaie{"fillon_smic_base_2023", "TMajFillonRemInfSmic", 2023,
                             {LigneBulletinPaie(10, 1, 6, 2023), LigneLignePaie(10, 1, 110)}, {}, QString(), false}),
    kwetest::NomDuCas());

// The selection works on slips and not on their lines: slip 11 has two lines and is queued once,
// slip 12 has none and is queued all the same. Slip 10 is left out, being in period 0.
TEST(EtapesRecalculPaie, TMajAbattFillon2020QueuesEverySlipOfAPeriodOnceWithItsFourteenLines)
{
    TBancPaie banc;
    const QString base = banc.BasePaie(
        2020, {LigneActivitePaie(1, QStringLiteral("E1")), LigneBulletinPaie(10, 1, 0, 2020), LigneBulletinPaie(11, 1, 1, 2020),
               LigneLignePaie(11, 1, 100), LigneLignePaie(11, 2, 101), LigneBulletinPaie(12, 1, 12, 2020)});
    TBancPaie::Lancer(QStringLiteral("TMajAbattFillon2020"), base);
    // The fourteen directives are compared as one string, so their order counts even though it
    // does not follow the rubric numbers: 868, 872 and 873 come before 861. No line break follows
    // the last one.
    const QString texte = QStringLiteral(
        "B7[868]:= B7[868]\r\nB7[872]:= B7[872]\r\nB7[873]:= B7[873]\r\nB7[861]:= B7[861]\r\nB7[862]:= B7[862]\r\n"
        "B7[863]:= B7[863]\r\nB7[864]:= B7[864]\r\nB7[866]:= B7[866]\r\nB7[867]:= B7[867]\r\nB10[7567]:= B10[7567]\r\n"
        "B1[7562]:= B1[7562]\r\nB8[7567]:= B8[7567]\r\nB7[2020]:= B7[2020]\r\nB7[9050]:= B7[9050]");
    EXPECT_EQ(banc.Lire(QStringLiteral("DB_TEMP"), KLectureEtapesRecalcul),
              (QStringList{QStringLiteral("11|%1|2020").arg(texte), QStringLiteral("12|%1|2020").arg(texte)}));
    // A single binding is recorded for the whole run, although two slips are queued.
    EXPECT_EQ(banc.Liaisons, QStringList{QStringLiteral("DB_MAJ_D_PAIE dossier A|12345")});
}

// Shows that the dossier is bound before anything is queued: when the binding fails, the step
// raises and TMP_RECALCUL is not even created.
TEST(EtapesRecalculPaie, ARefusedDossierBindingRaisesAndQueuesNothing)
{
    TBancPaie banc;
    // The year and the slip match what the previous test queues, a slip of period 1 in 2020. Only
    // the location of the base differs, so the missing table at the end comes from the refused
    // binding and not from an empty selection.
    const QString base = banc.BasePaieDans(QStringLiteral("R99"), QStringLiteral("D_PAIE2020.MDB"),
                                           {LigneActivitePaie(1, QStringLiteral("E1")), LigneBulletinPaie(11, 1, 1, 2020)});
    // Creer finds the step by its class name, so the declaration comes first. The step is built by
    // hand here because the test has to catch what Executer throws.
    DeclarerMiseAJourBaseSchema();
    auto etape = TExecuter::Creer(QStringLiteral("TMajAbattFillon2020"), base);
    // A fatal check: going on with an empty pointer would crash on Executer instead of reporting a
    // failed test.
    ASSERT_TRUE(etape);
    // EXPECT_THROW would check only the type of the error; catching it by hand also gives access
    // to its message.
    try {
        etape->Executer();
        // Without this line, a step that returned normally would skip the handler and its message
        // check unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        // The message quotes the base exactly as it was given to Creer.
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur de connexion à la base %1 !").arg(base));
    }
    EXPECT_FALSE(banc.TableTempExiste(QStringLiteral("TMP_RECALCUL")));
}

// The cover rubrics of the reference base: 7010 (provident) and 7012 (supplementary pension).
void RubriquesCouvertureEtapesRecalcul(TBancPaie& Banc)
{
    Banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, FAM_CODE, FR_VALEUR, RUB_CODE) "
                                                             "VALUES (1, \"TYPCAISSE\", \"PREVOYANCE\", 7010)"));
    Banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, FAM_CODE, FR_VALEUR, RUB_CODE) "
                                                             "VALUES (2, \"TYPCAISSE\", \"RETRAITE_SUP\", 7012)"));
    // A row of the same family with another value. Rubric 7020 appears in no expected text or
    // variable, so it shows that the steps pick their rubrics by FR_VALEUR and do not take the
    // whole TYPCAISSE family.
    Banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, FAM_CODE, FR_VALEUR, RUB_CODE) "
                                                             "VALUES (3, \"TYPCAISSE\", \"URSSAF\", 7020)"));
}

// The text has two parts. The first gives two lines for each cover rubric, 7010 then 7012; the
// second is a block of six lines that goes through B7, B8 and B10 for both rubrics.
TEST(EtapesRecalculPaie, TMajReguleOCQueuesTheCoverLinesThenTheFixedText)
{
    TBancPaie banc;
    // These rows must be in the reference base before the step runs, since the first lines of the
    // text are built from them.
    RubriquesCouvertureEtapesRecalcul(banc);
    // The two slips have the same activity, rubric and amount and differ only in their period, so
    // it is the period that keeps slip 11 (period 3) out and lets slip 10 (period 2) in.
    const QString base = banc.BasePaie(
        2021, {LigneActivitePaie(1, QStringLiteral("E1")), LigneBulletinPaie(10, 1, 2, 2021), LigneLignePaie(10, 1, 1829, {{3, 5.0}}),
               LigneBulletinPaie(11, 1, 3, 2021), LigneLignePaie(11, 1, 1829, {{3, 5.0}})});
    TBancPaie::Lancer(QStringLiteral("TMajReguleOC"), base);
    // Repeated targets are expected and must not be merged: B8[7010] appears twice, and B10[7010]
    // is first set from B1[7010], then from itself in the last block. Unlike the texts of the
    // table above, this one ends with a line break.
    const QString texte = QStringLiteral(
        "B10[7010]:= B1[7010]\r\nB8[7010]:= B8[7010]\r\nB10[7012]:= B1[7012]\r\nB8[7012]:= B8[7012]\r\n"
        "B7[7010]:= B7[7010]\r\nB7[7012]:= B7[7012]\r\nB8[7010]:= B8[7010]\r\nB8[7012]:= B8[7012]\r\n"
        "B10[7010]:= B10[7010]\r\nB10[7012]:= B10[7012]\r\n");
    EXPECT_EQ(banc.Lire(QStringLiteral("DB_TEMP"), KLectureEtapesRecalcul), QStringList{QStringLiteral("10|%1|2021").arg(texte)});
}

// Follows the values from the slip lines and the parameter sheets into VARIABLE. A row is written
// only for a month before the period in progress of the establishment, and only if the activity
// has no variable yet for that rubric and month.
TEST(EtapesRecalculPaie, TMajRegulePlafondOCWritesTheMissingVariablesOfTheMonthsBeforeThePeriodInProgress)
{
    TBancPaie banc;
    RubriquesCouvertureEtapesRecalcul(banc);
    // With period 3 in progress, E1 leaves months 1 and 2 to examine; with period 1, E2 leaves
    // none.
    banc.Services->Periodes = {{QStringLiteral("E1"), 3}, {QStringLiteral("E2"), 1}};
    // A parameter sheet for one rubric, whose values are read back in the VAR_ columns: base 2,
    // CRDS true, type 1. The quotes inside the label are deliberate, because SQL text here is
    // delimited by the same character and the label must come back intact.
    const auto fiche = [](int Id, int Rub, int Excedent) {
        return LignePaie(QStringLiteral("FICHE_PARAM_RUBRIQUE"),
                         {{QStringLiteral("FPR_ID"), Id}, {QStringLiteral("FPR_RUB_CODE"), Rub}, {QStringLiteral("FPR_BASE_COTIS"), 2},
                          {QStringLiteral("FPR_CRDS"), true}, {QStringLiteral("FPR_FORF_SOC"), false},
                          {QStringLiteral("FPR_TYPE_BASE"), 1}, {QStringLiteral("FPR_EXCEDENT_RETPREV"), Excedent},
                          {QStringLiteral("FPR_LIB_RUB"), QStringLiteral("Prévoyance \"cadres\"")}});
    };
    // A dated rate attached to a sheet by FPR_ID, in force since 2019 and so before the year of
    // the base. The 8.0 of sheet 1 is read back in VAR_ELT_9 for 7010, while the 20.0 of sheet 2
    // gives NULL for 7012.
    const auto evo = [](int Id, int Fpr, double Taux) {
        return LignePaie(QStringLiteral("FICHE_PARAM_EVO"), {{QStringLiteral("FPE_ID"), Id}, {QStringLiteral("FPR_ID"), Fpr},
                                                             {QStringLiteral("FPE_DATE_DEBUT"), QDate(2019, 1, 1)},
                                                             {QStringLiteral("FPE_TAUX_FORF_SOC"), Taux}});
    };
    // The second amount of a line ends in VAR_TX_SAL and the fifth in VAR_TX_PAT: 12.5 and 1.25
    // for rubric 7010 in month 1. The 7012 line has no fifth amount, and its variable gets 0.
    const QString base = banc.BasePaie(
        2020, {LigneEtablissementPaie(QStringLiteral("E1")), LigneEtablissementPaie(QStringLiteral("E2")),
               LigneActivitePaie(1, QStringLiteral("E1")), LigneActivitePaie(2, QStringLiteral("E2")), fiche(1, 7010, 1),
               fiche(2, 7012, 0), evo(1, 1, 8.0), evo(2, 2, 20.0),
               // E1, months 1 and 2 (period in progress 3): 7010 (rate kept) and 7012 (rate NULL)
               LigneBulletinPaie(10, 1, 1, 2020), LigneLignePaie(10, 1, 7010, {{2, 12.5}, {5, 1.25}}),
               LigneLignePaie(10, 2, 7012, {{2, 3.0}}), LigneBulletinPaie(11, 1, 2, 2020),
               LigneLignePaie(11, 1, 7010, {{2, 12.5}}),
               // month 3 is not before the period in progress
               LigneBulletinPaie(12, 1, 3, 2020), LigneLignePaie(12, 1, 7010, {{2, 12.5}}),
               // E2 is in period 1: nothing before it
               LigneBulletinPaie(20, 2, 1, 2020), LigneLignePaie(20, 1, 7010, {{2, 12.5}}),
               // an existing variable is never written again
               LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("ACT_CODE"), 1},
                                                      {QStringLiteral("VAR_CODE"), 7010}, {QStringLiteral("VAR_PERIODE"), 2},
                                                      {QStringLiteral("VAR_NAT"), QStringLiteral("X")}})});
    // Three variables are expected afterwards: 7010 and 7012 for month 1, plus the row that was
    // there before. Slip 11 adds nothing, because activity 1 already has 7010 for month 2, and
    // that row keeps its nature X and its empty columns.
    TBancPaie::Lancer(QStringLiteral("TMajRegulePlafondOC"), base);

    // The written variables are the activity's own: an empty establishment code.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_CODE, ACT_CODE, VAR_CODE, VAR_PERIODE, VAR_NAT, VAR_CRDS, VAR_FORF_SOC, "
                                             "VAR_BASE_SAL, VAR_TX_SAL, VAR_TX_PAT, VAR_ORIGINE, VAR_ELT_9, "
                                             "VAR_EXCEDENT_RETPREV, VAR_TYPE_BASE, VAR_LIB, VAR_BASE_COTIS FROM VARIABLE "
                                             "ORDER BY VAR_PERIODE, VAR_CODE, VAR_NAT")),
              (QStringList{QStringLiteral("|1|7010|1|F|Vrai|Faux|NULL|12.5|1.25|P|8|1|1|Prévoyance \"cadres\"|2"),
                           QStringLiteral("|1|7012|1|F|Vrai|Faux|NULL|3|0|P|NULL|0|1|Prévoyance \"cadres\"|2"),
                           QStringLiteral("|1|7010|2|X|Faux|Faux|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL")}));
    // The period is asked once for each establishment, not once for each slip: E1 has three slips
    // here and a single call.
    EXPECT_EQ(banc.Services->Appels, (QStringList{QStringLiteral("PeriodeEnCours E1"), QStringLiteral("PeriodeEnCours E2")}));
    // No slip carries rubric 5030: nothing is queued.
    EXPECT_FALSE(banc.TableTempExiste(QStringLiteral("TMP_RECALCUL")));
}

// Two conditions meet here: the establishment's settings give the months concerned, and the yearly
// sum of a rubric must be zero for its months to count. For E1 this gives months 2, 3 and 4 with
// the text of 7099, and months 6 and 7 with that of 7098.
TEST(EtapesRecalculPaie, TMajEditionExoCovidEff2020QueuesTheExemptionPeriodsWithTheirTexts)
{
    TBancPaie banc;
    // The sum runs over the slips of the establishment and not slip by slip: 7099 has 5.0 on slip
    // 100 and -5.0 on slip 101, hence zero. Slip 100 counts in that sum but is not queued, as its
    // month 1 is not among those of the filter.
    std::vector<TLigneBase> lignes{
        LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_PER_EXO_COVID_19"), 0},
                                                      {QStringLiteral("ETA_EXO_COVID_19_JUIN_SEPT"), 1},
                                                      {QStringLiteral("ETA_EXO_COVID_19_OCT_DEC"), -1}}),
        // no pair still at zero: skipped
        LigneEtablissementPaie(QStringLiteral("E2"), {{QStringLiteral("ETA_PER_EXO_COVID_19"), 1},
                                                      {QStringLiteral("ETA_EXO_COVID_19_JUIN_SEPT"), 1},
                                                      {QStringLiteral("ETA_EXO_COVID_19_OCT_DEC"), 1}}),
        LigneActivitePaie(1, QStringLiteral("E1")), LigneActivitePaie(2, QStringLiteral("E2")),
        // the sums of 7099 and 7098 of E1 stay at zero (7089 is excluded by OCT_DEC = -1)
        LigneBulletinPaie(100, 1, 1, 2020), LigneLignePaie(100, 1, 7099, {{7, 5.0}}), LigneLignePaie(100, 2, 7098, {{7, 0.0}}),
        LigneLignePaie(100, 3, 7089, {{7, 0.0}}), LigneBulletinPaie(101, 1, 2, 2020), LigneLignePaie(101, 1, 7099, {{7, -5.0}}),
        // E2: its only line does not sum to zero
        LigneBulletinPaie(200, 2, 2, 2020), LigneLignePaie(200, 1, 7099, {{7, 3.0}})};
    // Slips 110 to 116 take months 3, 4, 5, 6, 7, 8 and 10 in turn, so the missing 112, 115 and
    // 116 in the result are months 5, 8 and 10.
    int bul = 110;
    for (const int periode : {3, 4, 5, 6, 7, 8, 10})
        lignes.push_back(LigneBulletinPaie(bul++, 1, periode, 2020));
    // Slips 117 to 119 are in month 3, which is selected for E1; only their last argument, D1, PI
    // or V3D, sets them apart from slip 110 and keeps them out.
    for (const char* plan : {"D1", "PI", "V3D"})
        lignes.push_back(LigneBulletinPaie(bul++, 1, 3, 2020, QString::fromLatin1(plan)));
    const QString base = banc.BasePaie(2020, lignes);
    TBancPaie::Lancer(QStringLiteral("TMajEditionExoCovidEff2020"), base);

    const QString t7099 = QStringLiteral("B7[7099]:= B7[7099]\r\nB8[7099]:= B8[7099]\r\nB9[7099]:= B9[7099]");
    const QString t7098 = QStringLiteral("B7[7098]:= B7[7098]\r\nB8[7098]:= B8[7098]\r\nB9[7098]:= B9[7098]");
    QStringList lus = banc.Lire(QStringLiteral("DB_TEMP"),
                                QStringLiteral("SELECT BUL_CODE, BUL_PERIODE, RUB_RECALCULER, MILLESIME FROM TMP_RECALCUL"));
    // The query has no ORDER BY, so the rows are sorted here. Sorting them as text gives the order
    // of the slips because all the numbers have three digits.
    lus.sort();
    EXPECT_EQ(lus, (QStringList{QStringLiteral("101|2|%1|2020").arg(t7099), QStringLiteral("110|3|%1|2020").arg(t7099),
                                QStringLiteral("111|4|%1|2020").arg(t7099), QStringLiteral("113|6|%1|2020").arg(t7098),
                                QStringLiteral("114|7|%1|2020").arg(t7098)}));
}

// Three pairs of a flag, telling whether the rubric is still at zero, and the establishment's
// setting that goes with it. A setting adds its months only when the flag of its pair is true.
struct CasFiltreExoCovid {
    const char* Nom;
    bool A7099;
    // 0 gives months 2, 3 and 4, and 2 gives month 5 alone; 7 is unknown and gives none.
    int PerExo;
    bool A7098;
    // 1 gives months 6 and 7, and 4 gives month 9; -1 gives none.
    int JuinSept;
    bool A7089;
    // 0 gives month 10 and 3 gives month 12; -1 gives none, even with the flag set.
    int OctDec;
    // Empty when no month results, rather than an IN with an empty list, which would not be valid
    // SQL.
    const char* Filtre;
};
KWE_CAS_NOMME(CasFiltreExoCovid, Nom)

class FiltreExoCovidPaie : public ::testing::TestWithParam<CasFiltreExoCovid> {};

TEST_P(FiltreExoCovidPaie, ListsThePeriodsOfTheRubricsStillAtZero)
{
    const CasFiltreExoCovid& c = GetParam();
    EXPECT_EQ(FiltrePeriodesExoCovid(c.A7099, c.PerExo, c.A7098, c.JuinSept, c.A7089, c.OctDec), QString::fromLatin1(c.Filtre));
}

// The first case has the flags and settings of E1 in the test above, so the two must change
// together. In mai_seul_puis_octobre the setting 3 is ignored because its flag is false, leaving
// months 5 and 10. In tout, the settings 1, 3 and 2 together cover months 2 to 12.
INSTANTIATE_TEST_SUITE_P(
    Periodes, FiltreExoCovidPaie,
    ::testing::Values(CasFiltreExoCovid{"cas_type", true, 0, true, 1, true, -1, "(BUL_PERIODE IN (2, 3, 4, 6, 7))"},
                      CasFiltreExoCovid{"mai_seul_puis_octobre", true, 2, false, 3, true, 0, "(BUL_PERIODE IN (5, 10))"},
                      CasFiltreExoCovid{"septembre_decembre", false, 0, true, 4, true, 3, "(BUL_PERIODE IN (9, 12))"},
                      CasFiltreExoCovid{"tout", true, 1, true, 3, true, 2,
                                        "(BUL_PERIODE IN (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12))"},
                      CasFiltreExoCovid{"valeur_inconnue", true, 7, true, -1, false, 0, ""},
                      CasFiltreExoCovid{"aucune_paire", false, 0, false, 0, false, 0, ""}),
    kwetest::NomDuCas());

}   // namespace
