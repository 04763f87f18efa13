// The update steps of employments: working-time variable 33 and remuneration type, head count of
// 31 December, DSN code lists, contract start dates and arduousness exposures.
#include "schema/paie/U_MAJEtapesPaie_Emplois.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Runs the employment update steps on temporary payroll bases and compares the rows they leave
// with expected text. One value-parameterized test calls MoisEmploiPaie directly; the others fill
// a base through TBancPaie, launch a step by its class name and read the result back with a query.
// ActiviteEmploisPaie and ParametreEmploisPaie build the input rows, and this zero date stands for
// an absent date in them. Steps that depend on the previous year find it through a second base
// made by the same TBancPaie, so which years a test creates is part of its input.
const QDate KDateZeroEmploisPaie(1899, 12, 30);

// Premier and Dernier are the expected month range, both ends included. With Decale set the months
// move one later: an exit on 10 May 2019 gives 6 as last month, and an entry on 15 December 2018
// gives 1 as first month of 2019. By the same rule an entry on 1 December 2019 falls into 2020, so
// 2019 has no month.
struct CasMoisEmploiPaie {
    const char* Nom;
    QDate Entree, Sortie;
    bool Decale;
    int Premier, Dernier;   // 0, 0: no month
};
KWE_CAS_NOMME(CasMoisEmploiPaie, Nom)

const CasMoisEmploiPaie KCasMoisEmploiPaie[] = {
    {"ShiftedFromMidDecemberOfTheYearBefore", QDate(2018, 12, 15), QDate(), true, 1, 12},
    {"MarchToJune", QDate(2019, 3, 10), QDate(2019, 6, 20), false, 3, 6},
    {"EndedTheYearBefore", QDate(2017, 1, 1), QDate(2018, 6, 30), false, 0, 0},
    {"EnteredAfterTheYear", QDate(2020, 1, 2), QDate(), false, 0, 0},
    {"NoEntryDateAndStillGoingOn", QDate(), QDate(), false, 1, 12},
    {"ShiftedEndingInMay", QDate(2015, 1, 1), QDate(2019, 5, 10), true, 1, 6},
    {"ShiftedEnteredAfterNovember", QDate(2019, 12, 1), QDate(), true, 0, 0},
};

class MoisEmploiPaieTest : public ::testing::TestWithParam<CasMoisEmploiPaie> {};

// Null QDate values stand for an unknown entry or an employment still going on. Both leave that
// side of the year open, hence 1 to 12 for the case without dates.
TEST_P(MoisEmploiPaieTest, MonthsOfTheEmploymentInThePayYear2019)
{
    const CasMoisEmploiPaie& c = GetParam();
    int premier = 0, dernier = 0;
    const bool mois = MoisEmploiPaie(c.Entree, c.Sortie, 2019, c.Decale, premier, dernier);
    // A false return is the way "no month" is reported. The two output values are compared only
    // after a true return, so the test sets no rule for what they hold otherwise.
    EXPECT_EQ(mois, c.Premier != 0);
    if (mois) {
        EXPECT_EQ(premier, c.Premier);
        EXPECT_EQ(dernier, c.Dernier);
    }
}

// GoogleTest wants generated case names to be unique and made of letters, digits and underscores,
// so a new Nom must keep to that form.
INSTANTIATE_TEST_SUITE_P(Cas, MoisEmploiPaieTest, ::testing::ValuesIn(KCasMoisEmploiPaie), kwetest::NomDuCas());

// Builds an ACTIVITE row in establishment E1 with a previous-employment code of 0. An invalid
// Sortie is stored as the 1899-12-30 zero date rather than null, which is how these rows say that
// the employment has not ended. Entree is stored as given, without that replacement.
TLigneBase ActiviteEmploisPaie(int Act, const QString& Sal, const QDate& Entree, const QDate& Sortie,
                               std::vector<std::pair<QString, QVariant>> Autres = {})
{
    TLigneBase l = LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), Act}, {QStringLiteral("SAL_CODE"), Sal},
                                                          {QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_ANC_CODE"), 0},
                                                          {QStringLiteral("ACT_DATE_ENT"), Entree},
                                                          {QStringLiteral("ACT_DATE_SOR"), Sortie.isValid() ? Sortie : KDateZeroEmploisPaie}});
    // Autres is the function's own copy, so its values can be moved out. They go after the fixed
    // columns, which are not searched for a column of the same name.
    for (auto& v : Autres)
        l.Valeurs.push_back(std::move(v));
    return l;
}
TLigneBase ParametreEmploisPaie(bool Decale, QVariant Effectif = QVariant())
{
    // A head count not given stays null.
    TLigneBase l = LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_PAIE_DECAL"), Decale}});
    // The test is on validity, not on the number: a head count of 0 would be written as 0, while
    // the default QVariant leaves the column out of the row.
    if (Effectif.isValid())
        l.Valeurs.emplace_back(QStringLiteral("PAR_EFF_3112_URSSAF"), Effectif);
    return l;
}

// Five employments cover the sources of variable 33: 1 has monthly hours, 2 has hourly hours for
// part of the year, 3 ended before the year, 4 has a 2551 variable, and 5 already has a variable
// 33 and its own remuneration type.
TEST(EtapesEmploisPaie, Variable33IsBuiltFromHoursAndEmployerFiguresOf2551)
{
    TBancPaie banc;
    const QString base = banc.BasePaie(
        2019,
        {ParametreEmploisPaie(false),
         ActiviteEmploisPaie(1, QStringLiteral("S1"), QDate(2018, 1, 1), QDate(),
                             {{QStringLiteral("ACT_HRES_MENS"), 151.67}, {QStringLiteral("ACT_HRES_HOR"), 0.0}}),
         ActiviteEmploisPaie(2, QStringLiteral("S2"), QDate(2019, 3, 10), QDate(2019, 6, 20),
                             {{QStringLiteral("ACT_HRES_MENS"), 0.0}, {QStringLiteral("ACT_HRES_HOR"), 35.0}}),
         ActiviteEmploisPaie(3, QStringLiteral("S3"), QDate(2017, 1, 1), QDate(2018, 6, 30)),
         ActiviteEmploisPaie(4, QStringLiteral("S4"), QDate(2018, 1, 1), QDate(), {{QStringLiteral("ACT_REM_TYPE"), QString()}}),
         ActiviteEmploisPaie(5, QStringLiteral("S5"), QDate(2018, 1, 1), QDate(), {{QStringLiteral("ACT_REM_TYPE"), QStringLiteral("21")}}),
         LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("ACT_CODE"), 4},
                                                {QStringLiteral("VAR_CODE"), 2551}, {QStringLiteral("VAR_PERIODE"), 2},
                                                {QStringLiteral("VAR_BASE_PAT"), 1200.0}, {QStringLiteral("VAR_TX_PAT"), 2.0}}),
         LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString()}, {QStringLiteral("ACT_CODE"), 5},
                                                {QStringLiteral("VAR_CODE"), 33}, {QStringLiteral("VAR_PERIODE"), 1},
                                                {QStringLiteral("VAR_BASE_SAL"), 100.0}})});
    // The query has no filter on VAR_CODE, so it would also show a 2551 row left behind. None is
    // expected: the row of employment 4 comes back as variable 33.
    const QString lecture = QStringLiteral("SELECT ACT_CODE, VAR_CODE, VAR_PERIODE, VAR_NAT, VAR_BASE_SAL, VAR_TX_SAL, VAR_MT_SAL, "
                                           "VAR_BASE_PAT, VAR_TX_PAT, VAR_MT_PAT FROM VARIABLE ORDER BY ACT_CODE, VAR_CODE, VAR_PERIODE");
    QStringList attendu;
    // The 151.67 monthly hours land in VAR_BASE_SAL for the twelve periods. For employment 2 the
    // 35 hours land in VAR_TX_SAL instead, for periods 3 to 6, since it runs from 10 March to 20
    // June.
    for (int m = 1; m <= 12; ++m)
        attendu << QStringLiteral("1|33|%1|F|151.67|0|0|0|0|0").arg(m);
    for (int m = 3; m <= 6; ++m)
        attendu << QStringLiteral("2|33|%1|F|0|35|0|0|0|0").arg(m);
    // For employment 4 the employer figures change columns: the rate 2 of VAR_TX_PAT becomes
    // VAR_MT_SAL and the base 1200 of VAR_BASE_PAT becomes VAR_MT_PAT, in the same period 2. The
    // row of employment 5 keeps its nulls, which shows that an existing variable 33 is neither
    // rewritten nor completed for other periods.
    attendu << QStringLiteral("4|33|2|F|0|0|2|0|0|1200") << QStringLiteral("5|33|1|NULL|100|NULL|NULL|NULL|NULL|NULL");
    // The second pass runs on the converted base and must change nothing: no second set of monthly
    // rows, and no further change to the converted 2551 figures.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajConvCollD_Paie"), base);
        EXPECT_EQ(banc.Lire(base, lecture), attendu) << "passe " << passe;
        // Employment 3 has type 10 although it gets no variable. The empty type of employment 4,
        // which had the 2551 variable, becomes 20, and the 21 of employment 5 is kept.
        EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ACT_CODE, ACT_REM_TYPE FROM ACTIVITE ORDER BY ACT_CODE")),
                  (QStringList{QStringLiteral("1|10"), QStringLiteral("2|10"), QStringLiteral("3|10"), QStringLiteral("4|20"),
                               QStringLiteral("5|21")}));
    }

    // Shifted pay: from 15 December of the year before, still going on: the twelve periods.
    const QString decale = banc.BasePaie(2020, {ParametreEmploisPaie(true), ActiviteEmploisPaie(7, QStringLiteral("S7"), QDate(2019, 12, 15), QDate())});
    TBancPaie::Lancer(QStringLiteral("TMajConvCollD_Paie"), decale);
    // One employment in the base, so a count of 12 between periods 1 and 12 means one row per
    // period. Without the shift taken into account, the test would not cover the December entry
    // that pays in January.
    EXPECT_EQ(banc.Lire(decale, QStringLiteral("SELECT MIN(VAR_PERIODE), MAX(VAR_PERIODE), COUNT(*) FROM VARIABLE WHERE VAR_CODE = 33")),
              QStringList{QStringLiteral("1|12|12")});
}

// The expected count is of employees present on 31 December 2013, not of employments. S1 has two
// open employments and counts once; S2 leaves on 31 December itself and still counts. S3 left in
// June and S4 enters on 2 January 2014, so neither does. That gives 2.
TEST(EtapesEmploisPaie, TheHeadCountOf31DecemberIsCountedInThePreviousYearsBase)
{
    TBancPaie banc;
    banc.BasePaie(2013, {LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S1")}}),
                         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S2")}}),
                         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S3")}}),
                         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S4")}}),
                         ActiviteEmploisPaie(1, QStringLiteral("S1"), QDate(2010, 1, 1), QDate()),
                         ActiviteEmploisPaie(2, QStringLiteral("S1"), QDate(2012, 1, 1), QDate()),
                         ActiviteEmploisPaie(3, QStringLiteral("S2"), QDate(2013, 2, 1), QDate(2013, 12, 31)),
                         ActiviteEmploisPaie(4, QStringLiteral("S3"), QDate(2011, 2, 1), QDate(2013, 6, 30)),
                         ActiviteEmploisPaie(5, QStringLiteral("S4"), QDate(2014, 1, 2), QDate())});
    const QString lecture = QStringLiteral("SELECT PAR_EFF_3112_URSSAF FROM PARAMETRE_PAIE");
    // The 2014 base holds no employment, so the 2 read from it below can come only from the 2013
    // rows.
    const QString b2014 = banc.BasePaie(2014, {ParametreEmploisPaie(false)});
    TBancPaie::Lancer(QStringLiteral("TMajEffectifURSSAF"), b2014);
    EXPECT_EQ(banc.Lire(b2014, lecture), QStringList{QStringLiteral("2")});
    // Checks the recorded link as well as the figure: the step must have attached the base of the
    // year before under the DB_MAJ_D_PAIE_NM1 name. A failure prints the links that were recorded.
    EXPECT_TRUE(banc.Liaisons.contains(QStringLiteral("DB_MAJ_D_PAIE_NM1 direct D_PAIE2013.MDB"))) << banc.Liaisons.join(QLatin1Char(';')).toStdString();

    // A head count already present wins. The 2014 base made above has no employments, so a fresh
    // count would replace the 7 with 0.
    const QString garde = banc.BasePaie(2015, {ParametreEmploisPaie(false, 7)});
    TBancPaie::Lancer(QStringLiteral("TMajEffectifURSSAF"), garde);
    EXPECT_EQ(banc.Lire(garde, lecture), QStringList{QStringLiteral("7")});

    // No base of the year before: 0. Before 2013: nothing.
    const QString seule = banc.BasePaie(2017, {ParametreEmploisPaie(false)});
    TBancPaie::Lancer(QStringLiteral("TMajEffectifURSSAF"), seule);
    EXPECT_EQ(banc.Lire(seule, lecture), QStringList{QStringLiteral("0")});
    // 2012 has no previous base either, as with 2017 above. The NULL instead of 0 therefore shows
    // that the year is checked before the missing base is turned into a zero.
    const QString ancienne = banc.BasePaie(2012, {ParametreEmploisPaie(false)});
    TBancPaie::Lancer(QStringLiteral("TMajEffectifURSSAF"), ancienne);
    EXPECT_EQ(banc.Lire(ancienne, lecture), QStringList{QStringLiteral("NULL")});
}

// Reasons 1 and 2 trade places, which must happen as one exchange: changing 1 to 2 and then 2 to 1
// in turn would leave both at 1. The other pairs check codes that change, such as 3 to 11 and 4 to
// -1, and one that stays, 5.
TEST(EtapesEmploisPaie, DsnCodeListsAreConvertedWithTheFixedTermReasonsSwapped)
{
    TBancPaie banc;
    std::vector<TLigneBase> lignes;
    const std::pair<int, const char*> motifs[] = {{1, "02"}, {2, "01"}, {3, "00"}, {4, "05"}, {5, "07"}};
    // The reason also serves as ACT_CODE and as the digit of the status code, so a result row can
    // be traced to its input by its first column: row 3 starts as reason 3, ACT_TEF 00 and status
    // 03.
    for (const auto& [motif, tef] : motifs)
        lignes.push_back(ActiviteEmploisPaie(motif, QStringLiteral("S"), QDate(2015, 1, 1), QDate(),
                                             {{QStringLiteral("ACT_CDD_MOTIF"), motif}, {QStringLiteral("ACT_TEF"), QString::fromLatin1(tef)},
                                              {QStringLiteral("ACT_CODE_STATUT_EMP"), QStringLiteral("0%1").arg(motif)}}));
    const QString lecture = QStringLiteral("SELECT ACT_CODE, ACT_CDD_MOTIF, ACT_TEF, ACT_CODE_STATUT_EMP FROM ACTIVITE ORDER BY ACT_CODE");
    // A base that already has the DSN identifiers of employees is left alone.
    const QString faite = banc.BasePaie(2016, lignes);
    const QStringList avant = banc.Lire(faite, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajDADSUDSN"), faite);
    EXPECT_EQ(banc.Lire(faite, lecture), avant);

    const QString base = banc.BasePaie(2015, lignes);
    // SAL_ID_DSN is what marks a base as already converted, so the column is dropped here to make
    // the step work on the same rows it left alone above.
    banc.Executer(base, QStringLiteral("ALTER TABLE SALARIE DROP COLUMN SAL_ID_DSN"));
    TBancPaie::Lancer(QStringLiteral("TMajDADSUDSN"), base);
    // Rows 1 and 2 end with an empty field: their status codes 01 and 02 become empty text, not
    // null, which Lire would show as NULL. Their ACT_TEF values 02 and 01 both become 03, while 05
    // and 07 are kept.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ACT_CODE, ACT_CDD_MOTIF, ACT_TEF, ACT_CODE_STATUT_EMP FROM ACTIVITE ORDER BY ACT_CODE")),
              (QStringList{QStringLiteral("1|2|03|"), QStringLiteral("2|1|03|"), QStringLiteral("3|11|99|06"), QStringLiteral("4|-1|05|04"),
                           QStringLiteral("5|5|07|05")}));
}

// A new employment takes the contract start of the same employee's employment that ended the day
// before, when there is one that qualifies. Otherwise it takes its own entry date. The four
// employees cover no predecessor, one in the same base, one in the previous year's base, and one
// whose end reason does not qualify.
TEST(EtapesEmploisPaie, ContractStartsAreTakenFromTheEmploymentEndedTheDayBefore)
{
    TBancPaie banc;
    banc.Services->Millesime = 2019;
    const TLigneBase etablissement =
        LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_NIC"), QStringLiteral("00011")}, {QStringLiteral("ETA_SIREN"), QStringLiteral("123456789")}});
    // Makes an ended employment that may be continued. The contract date is passed separately from
    // the entry date because it is the value that must be carried over; the end reason decides
    // whether it may be.
    const auto suite = [](int Act, const QString& Sal, const QDate& Entree, const QDate& Sortie, const QDate& Contrat, const char* MotifFin) {
        return ActiviteEmploisPaie(Act, Sal, Entree, Sortie,
                                   {{QStringLiteral("ACT_DATE_DEB_CONTRAT"), Contrat}, {QStringLiteral("ACT_MOTIF_FIN"), QString::fromLatin1(MotifFin)},
                                    {QStringLiteral("ACT_ID_DSN"), 5}, {QStringLiteral("ACT_SITUATION_ADMIN"), QStringLiteral("01")},
                                    {QStringLiteral("ACT_MOTIF_DEBUT"), QStringLiteral("002")}});
    };
    // Makes the employment to be completed: still open, and with the zero date as contract start,
    // so a date read back later was written by the step.
    const auto nouvel = [](int Act, const QString& Sal, const QDate& Entree, const char* Motif) {
        return ActiviteEmploisPaie(Act, Sal, Entree, QDate(),
                                   {{QStringLiteral("ACT_DATE_DEB_CONTRAT"), KDateZeroEmploisPaie},
                                    {QStringLiteral("ACT_MOTIF_DEBUT"), QString::fromLatin1(Motif)}});
    };
    // S3 left on 31 December 2018 and comes back on 1 January 2019. Its earlier employment exists
    // only in this base, so the step has to look across the year boundary to find 2017-05-02.
    banc.BasePaie(2018, {etablissement, suite(30, QStringLiteral("S3"), QDate(2017, 5, 2), QDate(2018, 12, 31), QDate(2017, 5, 2), "031")});
    const QString base = banc.BasePaie(
        2019, {etablissement, nouvel(1, QStringLiteral("S1"), QDate(2019, 3, 1), "001"),
               suite(20, QStringLiteral("S2"), QDate(2018, 9, 1), QDate(2019, 2, 28), QDate(2018, 9, 1), "031"),
               nouvel(2, QStringLiteral("S2"), QDate(2019, 3, 1), "002"), nouvel(3, QStringLiteral("S3"), QDate(2019, 1, 1), "002"),
               suite(40, QStringLiteral("S4"), QDate(2018, 1, 1), QDate(2019, 3, 31), QDate(2018, 1, 1), "008"),
               nouvel(4, QStringLiteral("S4"), QDate(2019, 4, 1), "002")});
    TBancPaie::Lancer(QStringLiteral("TMajACT_DATE_DEB_CONTRAT"), base);
    // Codes below 10 are the new employments; the predecessors 20 and 40 are filtered out.
    // Employment 4 follows one that ended the day before, as 2 does, but with end reason 008
    // instead of 031, so it keeps its own entry date of 2019-04-01.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ACT_CODE, ACT_DATE_DEB_CONTRAT FROM ACTIVITE WHERE ACT_CODE < 10 ORDER BY ACT_CODE")),
              (QStringList{QStringLiteral("1|2019-03-01"), QStringLiteral("2|2018-09-01"), QStringLiteral("3|2017-05-02"),
                           QStringLiteral("4|2019-04-01")}));
}

// The exposure rows start with an employee code and an employment code of 0. The step replaces
// that 0 with a real employment, and P2 becomes two rows because S2 has two employments in the
// year.
TEST(EtapesEmploisPaie, ExposuresAreTiedToEachEmploymentWithTheirDates)
{
    TBancPaie banc;
    banc.Services->Millesime = 2019;
    const QString base = banc.BasePaie(
        2019, {ActiviteEmploisPaie(1, QStringLiteral("S1"), QDate(2015, 6, 1), QDate()),
               ActiviteEmploisPaie(2, QStringLiteral("S2"), QDate(2019, 3, 4), QDate(2019, 5, 31)),
               ActiviteEmploisPaie(3, QStringLiteral("S2"), QDate(2019, 7, 1), QDate()),
               LignePaie(QStringLiteral("PENIBILITE"), {{QStringLiteral("PEN_CODE"), QStringLiteral("P1")}, {QStringLiteral("PEN_LIBELLE"), QStringLiteral("Bruit")},
                                                        {QStringLiteral("TMP_SAL_CODE"), QStringLiteral("S1")}, {QStringLiteral("ACT_CODE"), 0}}),
               LignePaie(QStringLiteral("PENIBILITE"), {{QStringLiteral("PEN_CODE"), QStringLiteral("P2")}, {QStringLiteral("PEN_LIBELLE"), QStringLiteral("Nuit")},
                                                        {QStringLiteral("TMP_SAL_CODE"), QStringLiteral("S2")}, {QStringLiteral("ACT_CODE"), 0}})});
    // Dates are limited to the pay year at the start: employment 1 began in 2015 and its exposure
    // starts on 2019-01-01, while employments 2 and 3 keep their entry dates. The end is the exit
    // date, or the zero date for an employment still open.
    const QStringList attendu{QStringLiteral("P1|Bruit|S1|1|2019-01-01|1899-12-30"), QStringLiteral("P2|Nuit|S2|2|2019-03-04|2019-05-31"),
                              QStringLiteral("P2|Nuit|S2|3|2019-07-01|1899-12-30")};
    // After the first pass the rows carry employment codes. A second pass must not multiply the
    // two P2 rows again.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajPenibilite"), base);
        EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT PEN_CODE, PEN_LIBELLE, TMP_SAL_CODE, ACT_CODE, PEN_DATE_DEBUT, PEN_DATE_FIN FROM "
                                                 "PENIBILITE ORDER BY PEN_CODE, ACT_CODE")),
                  attendu)
            << "passe " << passe;
    }
}

}   // namespace
