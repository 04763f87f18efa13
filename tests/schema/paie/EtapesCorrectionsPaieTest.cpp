// The update steps that repair payroll data of 2016 to 2019: DSN identifiers from the year before,
// holidays, parameter-sheet dates and base types, the 2017 flat rate, the tax-credit detail, the
// web-payroll periods, the average head count flag and the Fillon line of the plans.
#include "core/U_EGestion.h"
#include "schema/paie/U_MAJEtapesPaie_Corrections.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// A year of 0 stands for a holiday that comes back every year; any other value ties the row to
// that one year. The two holiday tests rest on this difference.
TLigneBase JourFerieCorrectionsPaie(int Annee, int Mois, int Jour, bool Actif = true)
{
    return LignePaie(QStringLiteral("JOUR_FERIE"), {{QStringLiteral("JF_ANNEE"), Annee}, {QStringLiteral("JF_MOIS"), Mois},
                                                    {QStringLiteral("JF_JOUR"), Jour}, {QStringLiteral("JF_ACTIF"), Actif}});
}
// PAR_PAIE_DECAL switches on shifted pay, where period n is the month before month n: in a 2019
// base, period 1 is December 2018 and period 5 is April 2019. Tests that turn periods into dates
// depend on this flag.
TLigneBase ParametreCorrectionsPaie(bool Decale)
{
    return LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_PAIE_DECAL"), Decale}});
}

TEST(EtapesCorrectionsPaie, DatedHolidaysOfMovableFeastsAreDeleted)
{
    // There is no fixture class in this file: each test builds its own bench, so no rows are
    // shared between tests.
    TBancPaie banc;
    // In 2019, 22 April was Easter Monday, 30 May Ascension Day and 10 June Whit Monday, so these
    // three rows go. 1 May is a fixed date and 14 July is held for year 0, so both stay. 22 April
    // 2020 stays as well: Easter Monday fell on 13 April that year, and a day and month that match
    // 2019 are not enough.
    const QString base = banc.BasePaie(2019, {JourFerieCorrectionsPaie(2019, 4, 22), JourFerieCorrectionsPaie(2019, 5, 30),
                                              JourFerieCorrectionsPaie(2019, 6, 10), JourFerieCorrectionsPaie(2019, 5, 1),
                                              JourFerieCorrectionsPaie(0, 7, 14), JourFerieCorrectionsPaie(2020, 4, 22)});
    TBancPaie::Lancer(QStringLiteral("TNettoyageJFDossier"), base);
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT JF_ANNEE, JF_MOIS, JF_JOUR FROM JOUR_FERIE ORDER BY JF_ANNEE, JF_MOIS, JF_JOUR")),
              (QStringList{QStringLiteral("0|7|14"), QStringLiteral("2019|5|1"), QStringLiteral("2020|4|22")}));
}

TEST(EtapesCorrectionsPaie, PersonalHolidaysTheReferenceHoldsForEveryYearAreDeleted)
{
    TBancPaie banc;
    // All three rows have year 0. 14 July is active and in the reference, so it is deleted. 15
    // August is in the reference too but inactive here, and has to survive. 11 November is active
    // but absent from the reference, so it is kept.
    for (const auto& [mois, jour, actif] : {std::tuple{7, 14, true}, std::tuple{8, 15, false}, std::tuple{11, 11, true}})
        banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO JOUR_FERIE (JF_ANNEE, JF_MOIS, JF_JOUR, JF_ACTIF) VALUES (0, %1, %2, %3)")
                                                    .arg(mois).arg(jour).arg(actif ? "TRUE" : "FALSE"));
    // The reference rows carry no JF_ACTIF value, so the flag that protects 15 August is the one
    // in C_PAIE.
    for (const auto& [mois, jour] : {std::pair{7, 14}, std::pair{8, 15}})
        banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO JOUR_FERIE (JF_ANNEE, JF_MOIS, JF_JOUR) VALUES (0, %1, %2)")
                                                      .arg(mois).arg(jour));
    TBancPaie::Lancer(QStringLiteral("TNettoyageJFPerso"), banc.FichierCommun());
    EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT JF_MOIS, JF_JOUR FROM JOUR_FERIE ORDER BY JF_MOIS")),
              (QStringList{QStringLiteral("8|15"), QStringLiteral("11|11")}));
}

TEST(EtapesCorrectionsPaie, DsnIdentifiersComeFromThePreviousYearsBaseOfTheSameFolder)
{
    TBancPaie banc;
    // The birth date is a parameter because the step must not trust the employee code alone: S2
    // has the same code in both years but another date.
    const auto sal = [](const char* Code, int Id, const QDate& Naissance) {
        return LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QString::fromLatin1(Code)}, {QStringLiteral("SAL_ID_DSN"), Id},
                                                     {QStringLiteral("SAL_DATE_NAISS"), Naissance}});
    };
    // Builds the same folder for either year, so that the differences between the two bases are
    // the ones written out below.
    const auto annee = [&](bool Precedente) {
        // Multiplying by z gives the previous year real identifiers and the current year 0, the
        // value of an identifier not yet set.
        const int z = Precedente ? 1 : 0;
        // S1 matches and takes 21. S2 was born on 2 February 1981 in one base and on 3 February in
        // the other, so it keeps 0. S3 already has 99, which 23 must not replace. The activity has
        // code 1 in one year and 7 in the other, so it has to be found by other columns, such as
        // employee, establishment and entry date.
        return std::vector<TLigneBase>{
            LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_ID_DSN"), 11 * z}}),
            sal("S1", 21 * z, QDate(1980, 1, 1)), sal("S2", 22 * z, QDate(1981, 2, Precedente ? 2 : 3)),
            sal("S3", Precedente ? 23 : 99, QDate(1982, 3, 3)),
            LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), Precedente ? 1 : 7}, {QStringLiteral("SAL_CODE"), QStringLiteral("S1")},
                                                   {QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_DATE_ENT"), QDate(2015, 1, 5)},
                                                   {QStringLiteral("ACT_ID_DSN"), 31 * z}}),
            LignePaie(QStringLiteral("LIEU_TRAVAIL"), {{QStringLiteral("LT_CODE"), 1}, {QStringLiteral("LT_ID_DSN"), 41 * z}}),
            LignePaie(QStringLiteral("BORDEREAUX"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("BDX_CODE"), QStringLiteral("B1")},
                                                     {QStringLiteral("PREV_ID_DSN"), 51 * z}})};
    };
    // Reads the five tables in one list, with a letter or the employee code in front to tell the
    // rows apart. UNION ALL keeps equal rows, which a plain UNION would merge.
    const QString lecture = QStringLiteral("SELECT 'E', ETA_ID_DSN FROM ETABLISSEMENT UNION ALL SELECT SAL_CODE, SAL_ID_DSN FROM SALARIE UNION ALL "
                                           "SELECT 'A', ACT_ID_DSN FROM ACTIVITE UNION ALL SELECT 'L', LT_ID_DSN FROM LIEU_TRAVAIL UNION ALL "
                                           "SELECT 'B', PREV_ID_DSN FROM BORDEREAUX");
    // Without the base of the year before: nothing.
    const QString base = banc.BasePaie(2019, annee(false));
    const QStringList avant = banc.Lire(base, lecture);
    // First run with no 2018 base in place: the step must accept its absence and change nothing,
    // not fail.
    TBancPaie::Lancer(QStringLiteral("TMajID_DSN"), base);
    EXPECT_EQ(banc.Lire(base, lecture), avant);

    // The returned path is not used: the step has to find the 2018 base by itself from the 2019
    // path it is given.
    banc.BasePaie(2018, annee(true));
    TBancPaie::Lancer(QStringLiteral("TMajID_DSN"), base);
    QStringList lu = banc.Lire(base, lecture);
    // The union has no ORDER BY, so the list is sorted as text to match the expected one, which is
    // written in that order.
    lu.sort();
    EXPECT_EQ(lu, (QStringList{QStringLiteral("A|31"), QStringLiteral("B|51"), QStringLiteral("E|11"), QStringLiteral("L|41"),
                               QStringLiteral("S1|21"), QStringLiteral("S2|0"), QStringLiteral("S3|99")}));
    // The bench keeps a record of the connections made. This entry proves that the values came
    // from D_PAIE2018.MDB under a binding of its own, separate from that of the base being
    // updated.
    EXPECT_TRUE(banc.Liaisons.contains(QStringLiteral("DB_MAJ_D_PAIE_NM1 direct D_PAIE2018.MDB")));
}

TEST(EtapesCorrectionsPaie, SheetDatesFollowTheirPeriodsWithShiftedPay)
{
    TBancPaie banc;
    // The dates are left out on purpose: the step has to work them out from the two period
    // numbers.
    const auto evo = [](int Id, int Debut, int Fin) {
        return LignePaie(QStringLiteral("FICHE_PARAM_EVO"), {{QStringLiteral("FPE_ID"), Id}, {QStringLiteral("FPR_ID"), 1},
                                                             {QStringLiteral("FPE_PERIODE_DEBUT"), Debut}, {QStringLiteral("FPE_PERIODE_FIN"), Fin}});
    };
    // Sheet 1 has an end period of 0, meaning no end. Sheet 2 runs from period 5 to period 12.
    const QString base = banc.BasePaie(2019, {ParametreCorrectionsPaie(true), evo(1, 1, 0), evo(2, 5, 12)});
    TBancPaie::Lancer(QStringLiteral("TMajDateGestionCaisses"), base);
    // With shifted pay each period gives the first day of the month before: 1 becomes December
    // 2018, crossing into the previous year, 5 becomes April and 12 November 2019. An end of 0
    // becomes 1899-12-30, the zero date of Jet, which is how "no end" is stored.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT FPE_ID, FPE_DATE_DEBUT, FPE_DATE_FIN FROM FICHE_PARAM_EVO ORDER BY FPE_ID")),
              (QStringList{QStringLiteral("1|2018-12-01|1899-12-30"), QStringLiteral("2|2019-04-01|2019-11-01")}));
    // Written to the base under update, through its own binding.
    EXPECT_TRUE(banc.Liaisons.contains(QStringLiteral("DB_MAJ_D_PAIE direct D_PAIE2019.MDB")));
}

TEST(EtapesCorrectionsPaie, BaseTypesOfSheetsReachTheVariablesOfTheirPeriods)
{
    TBancPaie banc;
    // Every variable starts with a base type of 0, so a 2 in the result must come from the sheet.
    // The origin is a parameter because it decides whether the row may be changed.
    const auto var = [](int Periode, const char* Origine) {
        return LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("ACT_CODE"), 5}, {QStringLiteral("VAR_CODE"), 600},
                                                      {QStringLiteral("VAR_PERIODE"), Periode}, {QStringLiteral("VAR_ORIGINE"), QString::fromLatin1(Origine)},
                                                      {QStringLiteral("VAR_TYPE_BASE"), 0}});
    };
    // The sheet reaches the variables step by step: sheet 1 covers activity 5 and holds item 10
    // for code 600 with base type 2, and its period starts in December 2018 with no end. Under
    // shifted pay, period 1 is December 2018, so it falls just inside; period 12 is November 2019.
    // Period 3 is in range as well but has origin M, not P, and keeps 0.
    const QString base = banc.BasePaie(
        2019, {ParametreCorrectionsPaie(true), LigneActivitePaie(5, QStringLiteral("E1")),
               LignePaie(QStringLiteral("FICHE_PARAM"), {{QStringLiteral("FP_ID"), 1}}),
               LignePaie(QStringLiteral("FICHE_PARAM_ACTIVITE"), {{QStringLiteral("FP_ID"), 1}, {QStringLiteral("ACT_CODE"), 5}}),
               LignePaie(QStringLiteral("FICHE_PARAM_RUBRIQUE"), {{QStringLiteral("FPR_ID"), 10}, {QStringLiteral("FP_ID"), 1},
                                                                  {QStringLiteral("FPR_RUB_CODE"), 600}, {QStringLiteral("FPR_TYPE_BASE"), 2}}),
               LignePaie(QStringLiteral("FICHE_PARAM_EVO"), {{QStringLiteral("FPE_ID"), 100}, {QStringLiteral("FPR_ID"), 10},
                                                             {QStringLiteral("FPE_DATE_DEBUT"), QDate(2018, 12, 1)},
                                                             {QStringLiteral("FPE_DATE_FIN"), QDate(1899, 12, 30)}}),
               var(1, "P"), var(12, "P"), var(3, "M")});
    TBancPaie::Lancer(QStringLiteral("TMajTypeBase"), base);
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT VAR_PERIODE, VAR_TYPE_BASE FROM VARIABLE ORDER BY VAR_PERIODE")),
              (QStringList{QStringLiteral("1|2"), QStringLiteral("3|0"), QStringLiteral("12|2")}));
}

// One engine to run the test on, with the label that names the case in the test results.
struct CasMoteurCorrectionsPaie {
    const char* Nom;
    TMoteurBase Moteur;
};
KWE_CAS_NOMME(CasMoteurCorrectionsPaie, Nom)

class FlatRate2017CorrectionsPaie : public ::testing::TestWithParam<CasMoteurCorrectionsPaie> {};

// The statement updates one table of a join: the same rows change on each engine.
TEST_P(FlatRate2017CorrectionsPaie, TheFlatRateOf2017ReachesTheSheetPeriodOfTheLastPay)
{
    TBancPaie banc;
    // Fin is a QVariant so that a row can hold either a date or a real NULL.
    const auto evo = [](int Id, const QDate& Debut, const QVariant& Fin) {
        return LignePaie(QStringLiteral("FICHE_PARAM_EVO"), {{QStringLiteral("FPE_ID"), Id}, {QStringLiteral("FPR_ID"), 10},
                                                             {QStringLiteral("FPE_DATE_DEBUT"), Debut}, {QStringLiteral("FPE_DATE_FIN"), Fin}});
    };
    // VAR_EXCEDENT_RETPREV is 1 like FPR_EXCEDENT_RETPREV on the sheet item, and 2.5 in VAR_ELT_9
    // is the rate expected to arrive in FPE_TAUX_FORF_SOC.
    const auto var = [](int Periode) {
        return LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("ACT_CODE"), 5}, {QStringLiteral("VAR_CODE"), 600},
                                                      {QStringLiteral("VAR_PERIODE"), Periode},
                                                      {QStringLiteral("VAR_ORIGINE"), QStringLiteral("P")}, {QStringLiteral("VAR_EXCEDENT_RETPREV"), 1},
                                                      {QStringLiteral("VAR_ELT_9"), 2.5}});
    };
    // Pay is not shifted here, so the last period, 6, is June 2017. June lies inside sheet period
    // 100, which starts in January and has no end, and before period 101, which starts in
    // September. So 100 gets the 2.5 and 101 stays NULL.
    const std::vector<TLigneBase> lignes{
        ParametreCorrectionsPaie(false), LignePaie(QStringLiteral("FICHE_PARAM"), {{QStringLiteral("FP_ID"), 1}}),
        LignePaie(QStringLiteral("FICHE_PARAM_ACTIVITE"), {{QStringLiteral("FP_ID"), 1}, {QStringLiteral("ACT_CODE"), 5}}),
        LignePaie(QStringLiteral("FICHE_PARAM_RUBRIQUE"), {{QStringLiteral("FPR_ID"), 10}, {QStringLiteral("FP_ID"), 1}, {QStringLiteral("FPR_RUB_CODE"), 600},
                                                           {QStringLiteral("FPR_EXCEDENT_RETPREV"), 1}}),
        evo(100, QDate(2017, 1, 1), QDate(1899, 12, 30)), evo(101, QDate(2017, 9, 1), QVariant()), var(3), var(6)};
    const QString lecture = QStringLiteral("SELECT FPE_ID, FPE_TAUX_FORF_SOC FROM FICHE_PARAM_EVO ORDER BY FPE_ID");
    // The 2018 base holds the same rows as the 2017 one and must keep its NULL rates, which leaves
    // the year as the sole reason for the different result.
    const QString autre = banc.BasePaie(2018, lignes, GetParam().Moteur), base = banc.BasePaie(2017, lignes, GetParam().Moteur);
    TBancPaie::Lancer(QStringLiteral("TMajReintegrationExeFP"), autre);
    EXPECT_EQ(banc.Lire(autre, lecture), (QStringList{QStringLiteral("100|NULL"), QStringLiteral("101|NULL")}));
    TBancPaie::Lancer(QStringLiteral("TMajReintegrationExeFP"), base);
    EXPECT_EQ(banc.Lire(base, lecture), (QStringList{QStringLiteral("100|2.5"), QStringLiteral("101|NULL")}));
}

// GoogleTest needs the names of the cases to be unique and made of letters, digits and
// underscores; keep to this when adding an engine.
INSTANTIATE_TEST_SUITE_P(Moteurs, FlatRate2017CorrectionsPaie,
                         ::testing::Values(CasMoteurCorrectionsPaie{"Jet", TMoteurBase::Jet}, CasMoteurCorrectionsPaie{"SQLite", TMoteurBase::SQLite}),
                         kwetest::NomDuCas());

TEST(EtapesCorrectionsPaie, TaxCreditDetailGetsItsYearAndCalendarPeriods)
{
    TBancPaie banc;
    // A CD_MILLESIME of 0 is a row whose year has not been filled in yet.
    const auto cd = [](int Id, int Millesime, int Periode) {
        return LignePaie(QStringLiteral("CICE_DETAIL"), {{QStringLiteral("CD_ID"), Id}, {QStringLiteral("CD_MILLESIME"), Millesime},
                                                         {QStringLiteral("CD_PERIODE"), Periode}});
    };
    const QString lecture = QStringLiteral("SELECT CD_ID, CD_MILLESIME, CD_PERIODE FROM CICE_DETAIL ORDER BY CD_ID");
    // Both rows are moved back by one month. Row 1 has no year and period 1, which gives December
    // of the year before, 2018 and 12. Row 2 goes from period 5 to 4 and stays in 2019.
    const QString base = banc.BasePaie(2019, {ParametreCorrectionsPaie(true), cd(1, 0, 1), cd(2, 2019, 5)});
    TBancPaie::Lancer(QStringLiteral("TMajCICE2018"), base);
    EXPECT_EQ(banc.Lire(base, lecture), (QStringList{QStringLiteral("1|2018|12"), QStringLiteral("2|2019|4")}));
    // Rows of the year before already there: only the empty years change.
    const QString faite = banc.BasePaie(2020, {ParametreCorrectionsPaie(true), cd(1, 0, 1), cd(2, 2019, 12)});
    TBancPaie::Lancer(QStringLiteral("TMajCICE2018"), faite);
    EXPECT_EQ(banc.Lire(faite, lecture), (QStringList{QStringLiteral("1|2020|1"), QStringLiteral("2|2019|12")}));
}

TEST(EtapesCorrectionsPaie, SheetDatesMoveToTheFirstOfTheirMonth)
{
    TBancPaie banc;
    // 15 March moves to 1 March and the end date 30 June to 1 June, while 1 January is already
    // right. The end 1899-12-30 must not follow the rule: moved to 1 December 1899 it would no
    // longer be the value that means "no end".
    const QString base = banc.BasePaie(
        2019, {LignePaie(QStringLiteral("FICHE_PARAM_EVO"), {{QStringLiteral("FPE_ID"), 1}, {QStringLiteral("FPE_DATE_DEBUT"), QDate(2019, 3, 15)},
                                                             {QStringLiteral("FPE_DATE_FIN"), QDate(1899, 12, 30)}}),
               LignePaie(QStringLiteral("FICHE_PARAM_EVO"), {{QStringLiteral("FPE_ID"), 2}, {QStringLiteral("FPE_DATE_DEBUT"), QDate(2019, 1, 1)},
                                                             {QStringLiteral("FPE_DATE_FIN"), QDate(2019, 6, 30)}})});
    TBancPaie::Lancer(QStringLiteral("TMajDatesContratsOC"), base);
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT FPE_ID, FPE_DATE_DEBUT, FPE_DATE_FIN FROM FICHE_PARAM_EVO ORDER BY FPE_ID")),
              (QStringList{QStringLiteral("1|2019-03-01|1899-12-30"), QStringLiteral("2|2019-01-01|2019-06-01")}));
}

TEST(EtapesCorrectionsPaie, ActivePeriodCodesReachTheWebPayrollTable)
{
    TBancPaie banc;
    // Period code 1 is active in the common base, and the folder base built below has it too; it
    // must still give a single row. Code 2 is inactive and must not be copied.
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PARAM_PERIODE (PAP_CODE, PAP_ACTIF) VALUES (1, TRUE)"));
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PARAM_PERIODE (PAP_CODE, PAP_ACTIF) VALUES (2, FALSE)"));
    const auto per = [](int Code) {
        return LignePaie(QStringLiteral("PARAM_PERIODE"), {{QStringLiteral("PAP_CODE"), Code}, {QStringLiteral("PAP_ACTIF"), true}});
    };
    // Code 3 exists in the folder base alone, so the expected 1 and 3 show that both bases feed
    // the table.
    const QString base = banc.BasePaie(2019, {per(1), per(3)});
    // The second pass finds the table already filled and must neither add duplicates nor fail on
    // the codes in place.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajMotifAbsHalvo"), base);
        EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT PAP_CODE FROM PARAM_PERIODE_HALVO ORDER BY PAP_CODE")),
                  (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    }
    // The step is expected to fail to connect to this base. It is created and run by hand, not
    // through Lancer, so that the test can look at the exception itself.
    const QString refusee = banc.BasePaieDans(QStringLiteral("R99999"), QStringLiteral("D_PAIE2030.MDB"));
    auto etape = TExecuter::Creer(QStringLiteral("TMajMotifAbsHalvo"), refusee);
    // Stops here if no step is registered under that name; going on would call Executer through a
    // null pointer.
    ASSERT_TRUE(etape);
    try {
        etape->Executer();
        // Reached only if Executer returns normally, which would mean the failed connection went
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const EGestion& e) {
        // The whole text is compared, including the step name and the path of the base, so any
        // rewording of the message has to be made here too.
        EXPECT_EQ(e.Message(), QStringLiteral("TMajMotifAbsHalvo.Execute() : Erreur de connexion à la base dossier \"%1\"").arg(refusee));
    }
}

TEST(EtapesCorrectionsPaie, TheAverageHeadCountFlagNeedsThe2018Base)
{
    TBancPaie banc;
    const QString lecture = QStringLiteral("SELECT PAR_EFF_3112_URSSAF FROM PARAMETRE_PAIE");
    // The flag is not set in the row, so it reads as NULL. The first run has no 2018 base beside
    // it and must leave it that way.
    const QString base = banc.BasePaie(2019, {ParametreCorrectionsPaie(false)});
    TBancPaie::Lancer(QStringLiteral("TMajCalculEffectifMoyen"), base);
    EXPECT_EQ(banc.Lire(base, lecture), QStringList{QStringLiteral("NULL")});
    // The 2018 base is created without any rows passed in: its presence is what the step needs,
    // not particular data in it.
    banc.BasePaie(2018);
    TBancPaie::Lancer(QStringLiteral("TMajCalculEffectifMoyen"), base);
    // -1 is how Jet gives back True when a yes/no value is read as a number.
    EXPECT_EQ(banc.Lire(base, lecture), QStringList{QStringLiteral("-1")});
}

TEST(EtapesCorrectionsPaie, EveryPlanGetsOneFillonLine)
{
    TBancPaie banc;
    // P1 has no line at all and must receive 2561. P2 is given that line in advance and must not
    // get a second one.
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PLAN_PAIE (PP_CODE) VALUES (\"P1\")"));
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PLAN_PAIE (PP_CODE) VALUES (\"P2\")"));
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO LIGNE_PLAN_PAIE (PP_CODE, RUB_CODE) VALUES (\"P2\", 2561)"));
    // On the second pass both plans already have their line, so a step that inserted without
    // looking would give four rows instead of two.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajFillonPerso"), banc.FichierCommun());
        EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT PP_CODE, RUB_CODE FROM LIGNE_PLAN_PAIE ORDER BY PP_CODE")),
                  (QStringList{QStringLiteral("P1|2561"), QStringLiteral("P2|2561")}));
    }
}

}   // namespace
