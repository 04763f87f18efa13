// The yearly update steps of the payroll variables: entry dates, flat-rate flags of 2010 and of
// the TCPP carry-over, the 2011 point value, paid-leave rule flags, bonifications and the 2011
// Fillon window (reached through the payroll services).
#include "schema/paie/U_MAJEtapesPaie_Variables.h"
#include "tests/fixtures/BasesPaie.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Name each column that a test relies on: a text column left out is read back as NULL, as VAR_NAT
// for month 3 in the next test.
TLigneBase VariableVariablesPaie(std::vector<std::pair<QString, QVariant>> Valeurs) { return LignePaie(QStringLiteral("VARIABLE"), std::move(Valeurs)); }

// Each missing month receives the establishment's ETA_VAL_PT, 4.5, with nature F. Month 3 already
// has a row and keeps its rate of 9 and its NULL nature.
TEST(EtapesVariablesPaie, ThePointValueOf2011AddsOnlyTheMissingMonthsAndOnlyIn2011)
{
    TBancPaie banc;
    const std::vector<TLigneBase> lignes{
        LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_VAL_PT"), 4.5}}),
        VariableVariablesPaie({{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                               {QStringLiteral("VAR_CODE"), 23}, {QStringLiteral("VAR_PERIODE"), 3}, {QStringLiteral("VAR_TX_SAL"), 9.0}})};
    // The same rows serve both years, so only the year of the base can explain why the step adds
    // nothing here.
    const QString autre = banc.BasePaie(2012, lignes);
    TBancPaie::Lancer(QStringLiteral("TMajValeurPoint"), autre);
    // The one row counted is the month 3 variable inserted with the base.
    EXPECT_EQ(banc.Lire(autre, QStringLiteral("SELECT COUNT(*) FROM VARIABLE")), QStringList{QStringLiteral("1")});

    const QString base = banc.BasePaie(2011, lignes);
    TBancPaie::Lancer(QStringLiteral("TMajValeurPoint"), base);
    QStringList attendu;
    for (int m = 1; m <= 12; ++m)
        attendu << QStringLiteral("%1|%2").arg(m).arg(m == 3 ? QStringLiteral("9|NULL") : QStringLiteral("4.5|F"));
    // Restricted to activity 0 of E1, the level of the existing row: the new months have to be
    // written at that same level to be found here.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT VAR_PERIODE, VAR_TX_SAL, VAR_NAT FROM VARIABLE WHERE (VAR_CODE = 23) AND "
                                             "(ETA_CODE = \"E1\") AND (ACT_CODE = 0) ORDER BY VAR_PERIODE")),
              attendu);
}

// For each code the latest dated row decides. If it is flagged, it is copied to January 2012, and
// the January 2012 row then has its TCPP flag turned into the flat-rate flag. Rows dated before
// 2012 keep their flags.
TEST(EtapesVariablesPaie, TcppRowsAreCarriedToJanuary2012ThenBecomeFlatRateRows)
{
    TBancPaie banc;
    // The label is derived from the code, L10 for 10, so that a copied row can be seen to carry
    // the other columns along with the flag.
    const auto v = [](int Code, int Annee, int Mois, bool Tcpp, double Tx) {
        return VariableVariablesPaie({{QStringLiteral("VAR_CODE"), Code}, {QStringLiteral("VAR_ANNEE"), Annee}, {QStringLiteral("VAR_MOIS"), Mois},
                                      {QStringLiteral("VAR_TCPP"), Tcpp}, {QStringLiteral("VAR_FORF_SOC"), false},
                                      {QStringLiteral("VAR_TX_SAL"), Tx}, {QStringLiteral("VAR_LIB"), QStringLiteral("L%1").arg(Code)}});
    };
    // The same kind of row for VAR_CAISSE, whose columns have their own VARC_ prefix.
    const auto c = [](int Code, int Annee, int Mois, bool Tcpp) {
        return LignePaie(QStringLiteral("VAR_CAISSE"), {{QStringLiteral("TB_CODE"), QStringLiteral("#URSSAF")}, {QStringLiteral("VARC_CODE"), Code},
                                                        {QStringLiteral("VARC_ANNEE"), Annee}, {QStringLiteral("VARC_MOIS"), Mois},
                                                        {QStringLiteral("VARC_TCPP"), Tcpp}, {QStringLiteral("VARC_FORF_SOC"), false},
                                                        {QStringLiteral("VARC_TX_SAL"), 2.5}});
    };
    // The firm's common payroll base, whose variables and fund variables are dated by month.
    const QString base = QStringLiteral("C_PAIE");
    // BasePaie builds yearly bases; these rows go into the common base instead, so they are
    // inserted one by one.
    for (const TLigneBase& l : {// 10: latest flagged: copied
                                v(10, 2011, 6, true, 1.0), v(10, 2011, 12, true, 2.0),
                                // 11: latest not flagged: not copied
                                v(11, 2011, 5, true, 3.0), v(11, 2011, 11, false, 4.0),
                                // 12: already has January 2012: not copied, its row becomes flat-rate
                                v(12, 2011, 12, true, 5.0), v(12, 2012, 1, true, 6.0), c(7, 2010, 4, true), c(8, 2011, 2, false)})
        banc.Executer(base, kwebases::InsertionJet(l));
    // The step receives the file of the common base, while the test fills it and reads it under
    // the name C_PAIE.
    TBancPaie::Lancer(QStringLiteral("TMAJSupprTCPP_C_PAIE"), banc.FichierCommun());
    // Code 10 has two flagged rows, and the copy has the rate of December, 2, not the 1 of June.
    // Code 12 keeps the rate 6 of its own January 2012 row: the 5 of December 2011 does not
    // overwrite it.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_TCPP, VAR_FORF_SOC, VAR_TX_SAL, VAR_LIB FROM "
                                             "VARIABLE ORDER BY VAR_CODE, VAR_ANNEE, VAR_MOIS")),
              (QStringList{QStringLiteral("10|2011|6|Vrai|Faux|1|L10"), QStringLiteral("10|2011|12|Vrai|Faux|2|L10"),
                           QStringLiteral("10|2012|1|Faux|Vrai|2|L10"), QStringLiteral("11|2011|5|Vrai|Faux|3|L11"),
                           QStringLiteral("11|2011|11|Faux|Faux|4|L11"), QStringLiteral("12|2011|12|Vrai|Faux|5|L12"),
                           QStringLiteral("12|2012|1|Faux|Vrai|6|L12")}));
    // Code 7 was last dated April 2010 and is still carried to January 2012, so the age of the row
    // does not matter. Code 8 is not flagged and gets no copy.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT VARC_CODE, VARC_ANNEE, VARC_MOIS, VARC_TCPP, VARC_FORF_SOC, VARC_TX_SAL FROM VAR_CAISSE "
                                             "ORDER BY VARC_CODE, VARC_ANNEE")),
              (QStringList{QStringLiteral("7|2010|4|Vrai|Faux|2.5"), QStringLiteral("7|2012|1|Faux|Vrai|2.5"),
                           QStringLiteral("8|2011|2|Faux|Faux|2.5")}));
}

// In a dossier the flag moves within the same row: in the 2013 base code 1 goes from Vrai|Faux to
// Faux|Vrai and no row is added. The 2011 base stays as it was.
TEST(EtapesVariablesPaie, TheTcppFlagOfADossierBecomesTheFlatRateFlagAfter2011Only)
{
    TBancPaie banc;
    // Code 2 has neither flag, and shows that the step does not make every variable flat-rate.
    const std::vector<TLigneBase> lignes{VariableVariablesPaie({{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                                                                {QStringLiteral("VAR_PERIODE"), 1}, {QStringLiteral("VAR_CODE"), 1}, {QStringLiteral("VAR_TCPP"), true},
                                                                {QStringLiteral("VAR_FORF_SOC"), false}}),
                                         VariableVariablesPaie({{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                                                                {QStringLiteral("VAR_PERIODE"), 1}, {QStringLiteral("VAR_CODE"), 2}, {QStringLiteral("VAR_TCPP"), false},
                                                                {QStringLiteral("VAR_FORF_SOC"), false}})};
    const QString lecture = QStringLiteral("SELECT VAR_CODE, VAR_TCPP, VAR_FORF_SOC FROM VARIABLE ORDER BY VAR_CODE");
    const QString b2011 = banc.BasePaie(2011, lignes), b2013 = banc.BasePaie(2013, lignes);
    TBancPaie::Lancer(QStringLiteral("TMAJSupprTCPP_D_PAIE"), b2011);
    TBancPaie::Lancer(QStringLiteral("TMAJSupprTCPP_D_PAIE"), b2013);
    EXPECT_EQ(banc.Lire(b2011, lecture), (QStringList{QStringLiteral("1|Vrai|Faux"), QStringLiteral("2|Faux|Faux")}));
    EXPECT_EQ(banc.Lire(b2013, lecture), (QStringList{QStringLiteral("1|Faux|Vrai"), QStringLiteral("2|Faux|Faux")}));
}

// The flagged row of period 1 passes its flag to period 4, which has nature F, but not to period
// 5, which has nature M. The same rows in a 2011 base do not change.
TEST(EtapesVariablesPaie, TheFlatRateFlagOfJanuary2010ReachesTheFRowsOfTheSameVariable)
{
    TBancPaie banc;
    // Code, establishment and activity are constant because they identify the variable; the rows
    // differ only in period, nature and flag.
    const auto v = [](int Periode, const char* Nat, bool Forf) {
        return VariableVariablesPaie({{QStringLiteral("VAR_CODE"), 40}, {QStringLiteral("ETA_CODE"), QStringLiteral("E1")},
                                      {QStringLiteral("ACT_CODE"), 5}, {QStringLiteral("VAR_PERIODE"), Periode},
                                      {QStringLiteral("VAR_NAT"), QString::fromLatin1(Nat)}, {QStringLiteral("VAR_FORF_SOC"), Forf}});
    };
    const std::vector<TLigneBase> lignes{v(1, "M", true), v(4, "F", false), v(5, "M", false)};
    const QString lecture = QStringLiteral("SELECT VAR_PERIODE, VAR_FORF_SOC FROM VARIABLE ORDER BY VAR_PERIODE");
    const QString autre = banc.BasePaie(2011, lignes), base = banc.BasePaie(2010, lignes);
    TBancPaie::Lancer(QStringLiteral("TMAJForfaitSociale2010"), autre);
    TBancPaie::Lancer(QStringLiteral("TMAJForfaitSociale2010"), base);
    EXPECT_EQ(banc.Lire(autre, lecture), (QStringList{QStringLiteral("1|Vrai"), QStringLiteral("4|Faux"), QStringLiteral("5|Faux")}));
    EXPECT_EQ(banc.Lire(base, lecture), (QStringList{QStringLiteral("1|Vrai"), QStringLiteral("4|Vrai"), QStringLiteral("5|Faux")}));
}

// The charge type of the rubric, read from the reference base, decides the flags: 1 sets the tenth
// rule, 2 the maintenance rule, 3 both, and each of these puts 100 in VAR_ELT_8. Type 4 changes
// nothing.
TEST(EtapesVariablesPaie, PaidLeaveRuleFlagsAreSetOnceFromTheChargeTypes)
{
    TBancPaie banc;
    // The charge types are inserted as quoted text, not as numbers.
    for (const auto& [rub, type] : {std::pair{501, "1"}, std::pair{502, "2"}, std::pair{503, "3"}, std::pair{504, "4"}})
        banc.Executer(QStringLiteral("C_PAIEZX"),
                      QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_TYPE_CHARGE) VALUES (%1, \"%2\")").arg(rub).arg(QString::fromLatin1(type)));
    std::vector<TLigneBase> lignes;
    // All the flags start at false and VAR_ELT_8 at 0, so any other value read afterwards was
    // written by the step.
    for (const int rub : {501, 502, 503, 504})
        lignes.push_back(VariableVariablesPaie({{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                                                {QStringLiteral("VAR_PERIODE"), 1}, {QStringLiteral("VAR_CODE"), rub}, {QStringLiteral("VAR_REGLE_DIXIEME"), false},
                                                {QStringLiteral("VAR_REGLE_MAINTIEN"), false}, {QStringLiteral("VAR_ELT_8"), 0.0}}));
    const QString lecture = QStringLiteral("SELECT VAR_CODE, VAR_REGLE_DIXIEME, VAR_REGLE_MAINTIEN, VAR_ELT_8 FROM VARIABLE ORDER BY VAR_CODE");
    const QString base = banc.BasePaie(2015, lignes);
    TBancPaie::Lancer(QStringLiteral("TMAJCocheCP"), base);
    EXPECT_EQ(banc.Lire(base, lecture), (QStringList{QStringLiteral("501|Vrai|Faux|100"), QStringLiteral("502|Faux|Vrai|100"),
                                                     QStringLiteral("503|Vrai|Vrai|100"), QStringLiteral("504|Faux|Faux|0")}));

    // A base where one variable already has a rule flag: unchanged.
    lignes.push_back(VariableVariablesPaie({{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                                            {QStringLiteral("VAR_PERIODE"), 1}, {QStringLiteral("VAR_CODE"), 900}, {QStringLiteral("VAR_REGLE_MAINTIEN"), true}}));
    // Variables 501 to 504 are again without flags here, so they would be updated if the step
    // judged row by row. The flag on 900 alone stops the update of the whole base.
    const QString fait = banc.BasePaie(2016, lignes);
    // Read before the run, so that the comparison covers all five rows without writing out their
    // values.
    const QStringList avant = banc.Lire(fait, lecture);
    TBancPaie::Lancer(QStringLiteral("TMAJCocheCP"), fait);
    EXPECT_EQ(banc.Lire(fait, lecture), avant);
}

// Both steps fill a value from a linked table, but treat existing values differently: the
// bonification step replaces the employee code in any case, the entry date step fills only an
// empty date.
TEST(EtapesVariablesPaie, BonificationsTakeTheEmployeeOfTheirActivityAndEntryDatesTheEmployees)
{
    TBancPaie banc;
    // Activity 2 has its own entry date, later than that of its employee; S3 has no date to give;
    // bonification 2 points to activity 9, which does not exist.
    const QString base = banc.BasePaie(
        2015,
        {LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), 1}, {QStringLiteral("SAL_CODE"), QStringLiteral("S1")}}),
         LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), 2}, {QStringLiteral("SAL_CODE"), QStringLiteral("S2")},
                                                {QStringLiteral("ACT_DATE_ENT_ETAB"), QDate(2014, 2, 1)}}),
         LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), 3}, {QStringLiteral("SAL_CODE"), QStringLiteral("S3")}}),
         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S1")}, {QStringLiteral("SAL_DATE_ENT"), QDate(2009, 9, 14)}}),
         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S2")}, {QStringLiteral("SAL_DATE_ENT"), QDate(2001, 1, 2)}}),
         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S3")}}),
         LignePaie(QStringLiteral("BONIFICATION"), {{QStringLiteral("BON_ID"), 1}, {QStringLiteral("ACT_CODE"), 1},
                                                    {QStringLiteral("SAL_CODE"), QStringLiteral("X")}}),
         LignePaie(QStringLiteral("BONIFICATION"), {{QStringLiteral("BON_ID"), 2}, {QStringLiteral("ACT_CODE"), 9},
                                                    {QStringLiteral("SAL_CODE"), QStringLiteral("Y")}})});
    TBancPaie::Lancer(QStringLiteral("TMajBonification"), base);
    // The X of the first bonification becomes S1. The second finds no activity, and its Y is
    // replaced by an empty text, not by NULL, which would be read as "NULL".
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ACT_CODE, SAL_CODE FROM BONIFICATION ORDER BY BON_ID")),
              (QStringList{QStringLiteral("1|S1"), QStringLiteral("9|")}));

    TBancPaie::Lancer(QStringLiteral("TMajDateAncienneteEtablissement"), base);
    // Activity 1 takes 2009-09-14 from S1, activity 2 keeps 2014-02-01 instead of taking the
    // 2001-01-02 of S2, and activity 3 stays NULL.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ACT_CODE, ACT_DATE_ENT_ETAB FROM ACTIVITE ORDER BY ACT_CODE")),
              (QStringList{QStringLiteral("1|2009-09-14"), QStringLiteral("2|2014-02-01"), QStringLiteral("3|NULL")}));
}

// The step only hands the path to the payroll services, so the test builds no base and checks the
// recorded call.
TEST(EtapesVariablesPaie, TheFillon2011WindowIsShownThroughThePayrollServices)
{
    TBancPaie banc;
    TBancPaie::Lancer(QStringLiteral("TMajFillon2011"), QStringLiteral("/srv/A1/D_PAIE2011.MDB"));
    EXPECT_EQ(banc.Services->Appels, QStringList{QStringLiteral("Fillon2011 /srv/A1/D_PAIE2011.MDB")});

    // Comes after the first half, which needs the services. With none set, the step must raise
    // EGestion.
    DefinirServicesPaieMAJ(nullptr);
    // Built by hand so that the error of Executer reaches EXPECT_THROW directly.
    auto etape = TExecuter::Creer(QStringLiteral("TMajFillon2011"), QStringLiteral("/srv/A1/D_PAIE2011.MDB"));
    ASSERT_TRUE(etape);
    EXPECT_THROW(etape->Executer(), EGestion);
}

}   // namespace
