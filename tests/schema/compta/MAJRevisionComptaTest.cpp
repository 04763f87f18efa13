// The review base steps (VAT reconciliation carried over and dated, group turnover reset, company
// cars) and the tax-return and VAT corrections of a dossier (fee return amounts, CA3 boxes, VAT due
// day, line WL2, the outdated 2072-C detail file).
#include "data/noyau/U_KWEQuery.h"
#include "schema/compta/U_MAJComptaOutils.h"
#include "schema/compta/U_MAJRevisionCompta.h"
#include "schema/compta/U_MAJRevisionComptaLecture.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDate>
#include <QFile>
#include <optional>
#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// The review base of the bench's dossier, its accounting base beside it (fiscal dates in PARAMETRE)
// and the firm's reference reconciliation lines bound as DB_C_REVISION.
struct TRevisionMAJCompta {
    // Path of the review base, the one passed to the steps as the file to update.
    QString Revision;
    // Path of the accounting base in the same dossier, kept so that a test can alter it before the
    // step runs.
    QString Compta;
};

// The dates are QVariant so that a test can choose what PARAMETRE holds, including the null date.
// Reference holds the rows of the firm's reconciliation table, and leaving it out gives an empty
// table.
TRevisionMAJCompta ConstruireRevisionMAJCompta(TBancMAJCompta& Banc, const kwebases::TDescriptionBase& Revision, const QVariant& FinEx1, const QVariant& RevDate,
                                               const std::vector<kwebases::TLigneBase>& Reference = {})
{
    kwebases::TDescriptionBase compta = kwemajcompta::DescriptionDossierComptaRevision();
    compta.Lignes.push_back(LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_FIN_EX1"), FinEx1}, {QStringLiteral("PAR_REV_DATE"), RevDate}}));
    kwebases::TDescriptionBase reference = kwemajcompta::DescriptionCommuneRevision();
    reference.Lignes = Reference;
    // The alias is bound here, before the caller runs a step, because the steps look up the
    // reference codes through it.
    Banc.LierAlias(QStringLiteral("DB_C_REVISION"), Banc.ConstruireCommune(reference));
    return {Banc.ConstruireDossier(Revision), Banc.ConstruireDossier(compta)};
}

// Type "T" and sign "+" are the same in all the reference rows and in the former rows of the
// tests, so a match is decided by RT_ASSISTANT and RT_DEB_FIN alone. In the results "D" leads to
// the date PAR_FIN_EX1 and "F" to PAR_REV_DATE.
kwebases::TLigneBase ReferenceRapprochement(int Code, const char* Assistant, const char* DebFin, const char* ColDed)
{
    return LigneMAJCompta(QStringLiteral("RAPPROCHEMENT_TVA"), {{QStringLiteral("RT_CODE"), Code}, {QStringLiteral("RT_ASSISTANT"), QLatin1String(Assistant)},
                                                               {QStringLiteral("RT_TYPE_RAPP"), QStringLiteral("T")}, {QStringLiteral("RT_DEB_FIN"), QLatin1String(DebFin)},
                                                               {QStringLiteral("RT_SIGNE"), QStringLiteral("+")}, {QStringLiteral("RT_COL_DED"), QLatin1String(ColDed)}});
}

// ---- Business tax ----

struct CasCVAEGroupe {
    std::string Nom;
    // Written to DOS_FIN_EX0 of the dossier in the common base. The step decides from this date,
    // not from anything in the review base.
    QDate FinEx0;
    QString Apres;   // N1|N2|N3
};
KWE_CAS_NOMME(CasCVAEGroupe, Nom)

class MAJRevisionComptaCVAE : public ::testing::TestWithParam<CasCVAEGroupe> {};

TEST_P(MAJRevisionComptaCVAE, ZeroesTheGroupTurnoverTheYearMakesDue)
{
    // Two bases take part: the common one gives the year end of dossier D1 in cabinet 01, and the
    // review one holds the amounts to reset.
    const CasCVAEGroupe& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierRevision();
    commun.Lignes = {LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                                {QStringLiteral("DOS_FIN_EX0"), c.FinEx0}})};
    banc.LierCommun(banc.ConstruireCommune(commun));
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierRevision();
    // The three amounts differ, so a column zeroed in place of another would show in the result.
    d.Lignes = {LigneMAJCompta(QStringLiteral("CET_CVAE"), {{QStringLiteral("CVAE_CAGR_N1"), 10}, {QStringLiteral("CVAE_CAGR_N2"), 20}, {QStringLiteral("CVAE_CAGR_N3"), 30}})};
    const QString revision = banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCVAEInitMtGroupe"), revision));
    EXPECT_EQ(TBancMAJCompta::Lire(revision, QStringLiteral("SELECT CVAE_CAGR_N1, CVAE_CAGR_N2, CVAE_CAGR_N3 FROM CET_CVAE")), QStringList{c.Apres});
}

// A year ending in 2015 leaves all three amounts, one ending in 2016 clears N1 and N2, and one
// ending in March 2018 clears N3 too. The March date shows that the year is enough and that the
// closing month need not be December.
INSTANTIATE_TEST_SUITE_P(Exercices, MAJRevisionComptaCVAE,
                         ::testing::Values(CasCVAEGroupe{"fin_2015_inchange", QDate(2015, 12, 31), QStringLiteral("10|20|30")},
                                           CasCVAEGroupe{"fin_2016_n1_n2", QDate(2016, 12, 31), QStringLiteral("0|0|30")},
                                           CasCVAEGroupe{"fin_2018_tout", QDate(2018, 3, 31), QStringLiteral("0|0|0")}),
                         kwetest::NomDuCas());

// ---- VAT reconciliation ----

TEST(MAJRevisionComptaRapprochement, CopiesTheFormerRowsUnderTheirReferenceCode)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierRevision();
    // Builds a row of the former table. Only the first and last of the numbered rates are filled,
    // with different values, so that both ends of the RT_TX series are seen to be copied into the
    // right columns.
    const auto ancienne = [](const char* Assistant, const char* DebFin, double Tx1, double Tx20) {
        return LigneMAJCompta(QStringLiteral("RAPPROCHEMENT_TVA_OLD"), {{QStringLiteral("RT_ASSISTANT"), QLatin1String(Assistant)}, {QStringLiteral("RT_TYPE_RAPP"), QStringLiteral("T")},
                                                                       {QStringLiteral("RT_DEB_FIN"), QLatin1String(DebFin)}, {QStringLiteral("RT_SIGNE"), QStringLiteral("+")},
                                                                       {QStringLiteral("RT_TX1"), Tx1}, {QStringLiteral("RT_TX20"), Tx20}});
    };
    // Matching references 5 (end of year) and 6; two rows matching none (the second skipped); one
    // whose code is already there.
    d.Lignes = {ancienne("A", "D", 20, 1.5), ancienne("B", "F", 5.5, 2), ancienne("X\"Y", "D", 7, 7), ancienne("Z", "F", 8, 8), ancienne("C", "F", 9, 9),
                LigneMAJCompta(QStringLiteral("RAPPROCHEMENT_TVA"), {{QStringLiteral("RT_CODE"), 7}, {QStringLiteral("RT_TX1"), 1}})};
    // Row "A" matches reference 5 and row "B" matches 6. Row "C" matches 7, a code the new table
    // already has. The rows "X"Y" and "Z" match nothing, and the quote in the first also checks
    // that the value survives being placed in a query.
    const TRevisionMAJCompta bases = ConstruireRevisionMAJCompta(banc, d, QDate(2016, 12, 31), QDate(2017, 3, 15),
                                                                 {ReferenceRapprochement(5, "A", "D", "N"), ReferenceRapprochement(6, "B", "F", "N"),
                                                                  ReferenceRapprochement(7, "C", "F", "N")});
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TRecupererRapprochementTVA"), bases.Revision));
    // An unmatched row takes code 0, so "X"Y" is written with 7 and 7, and "Z", which would also
    // be 0, is left out. Code 7 keeps its rate 1 and gets no date, which shows that an existing
    // row is not overwritten. Code 5 is dated by the year end and code 6 by the review date.
    EXPECT_EQ(TBancMAJCompta::Lire(bases.Revision, QStringLiteral("SELECT RT_CODE, Year(RT_DATE_REVISION), Month(RT_DATE_REVISION), Day(RT_DATE_REVISION), RT_TX1, RT_TX20 "
                                                                  "FROM RAPPROCHEMENT_TVA ORDER BY RT_CODE")),
              (QStringList{QStringLiteral("0|2016|12|31|7|7"), QStringLiteral("5|2016|12|31|20|1.5"), QStringLiteral("6|2017|3|15|5.5|2"),
                           QStringLiteral("7|NULL|NULL|NULL|1|NULL")}));
}

// The fiscal dates cannot be read: the error is shown in the framework's box and the rows are
// copied all the same, undated.
TEST(MAJRevisionComptaRapprochement, ShowsTheErrorReadingTheFiscalDatesAndGoesOn)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierRevision();
    d.Lignes = {LigneMAJCompta(QStringLiteral("RAPPROCHEMENT_TVA_OLD"), {{QStringLiteral("RT_ASSISTANT"), QStringLiteral("A")}, {QStringLiteral("RT_TYPE_RAPP"), QStringLiteral("T")},
                                                                         {QStringLiteral("RT_DEB_FIN"), QStringLiteral("D")}, {QStringLiteral("RT_SIGNE"), QStringLiteral("+")}})};
    const TRevisionMAJCompta bases = ConstruireRevisionMAJCompta(banc, d, QDate(2016, 12, 31), QDate(2017, 3, 15), {ReferenceRapprochement(5, "A", "D", "N")});
    // The accounting base is built complete and loses PARAMETRE only now, so the failure comes
    // from reading the dates and not from building the base. The temporary connection closes at
    // the end of this statement, before the step opens the file.
    TJetBase::Ouvrir(bases.Compta)->Executer(QStringLiteral("DROP TABLE PARAMETRE"));
    // Must exist before the step runs: it answers the message box in place of a user and records
    // its text. Without it the box would wait for someone to close it.
    kwetest::RepondeurBoites repondeur;
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TRecupererRapprochementTVA"), bases.Revision));
    // Exactly one box is expected. An assertion is used because the next line reads the first
    // message and needs the list not to be empty.
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages.front().contains(QStringLiteral("PARAMETRE"))) << repondeur.Messages.front().toStdString();
    // An undated row holds the null date 1899-12-30 rather than NULL, hence the year 1899. The
    // code 5 shows that the match with the reference still worked without the fiscal dates.
    EXPECT_EQ(TBancMAJCompta::Lire(bases.Revision, QStringLiteral("SELECT RT_CODE, Year(RT_DATE_REVISION) FROM RAPPROCHEMENT_TVA")), QStringList{QStringLiteral("5|1899")});
}

struct CasDatesRapprochement {
    std::string Nom;
    // Year end put in PARAMETRE. The review date is the same in both cases, 15 March 2017.
    QVariant FinEx1;
    QStringList Apres;   // RT_CODE|year|month|day of the codes 30 to 33
};
KWE_CAS_NOMME(CasDatesRapprochement, Nom)

class MAJRevisionComptaDatesRapprochement : public ::testing::TestWithParam<CasDatesRapprochement> {};

TEST_P(MAJRevisionComptaDatesRapprochement, AddsTheMissingCodesAndDatesTheDeductibleLines)
{
    const CasDatesRapprochement& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierRevision();
    // Codes 29 to 40 exist at the start, so 41 to 50 are the ones the step has to add. Starting at
    // 29 leaves a row just below the range checked for dates.
    for (int code = 29; code <= 40; ++code) {
        std::vector<std::pair<QString, QVariant>> v{{QStringLiteral("RT_CODE"), code}};
        // Only code 33 starts with a date, to check that the step fills empty dates and leaves
        // others alone.
        if (code == 33)
            v.emplace_back(QStringLiteral("RT_DATE_REVISION"), QDate(2010, 1, 1));
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("RAPPROCHEMENT_TVA"), v));
    }
    // 30: deductible, end of year; 31: deductible, review date; 32: not deductible; 33: already dated.
    const TRevisionMAJCompta bases =
        ConstruireRevisionMAJCompta(banc, d, c.FinEx1, QDate(2017, 3, 15),
                                    {ReferenceRapprochement(30, "A", "D", "D"), ReferenceRapprochement(31, "B", "F", "D"), ReferenceRapprochement(32, "C", "D", "N"),
                                     ReferenceRapprochement(33, "E", "D", "D")});
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajDateRevORITVADecaiss"), bases.Revision));
    QStringList codes = TBancMAJCompta::Lire(bases.Revision, QStringLiteral("SELECT RT_CODE FROM RAPPROCHEMENT_TVA ORDER BY RT_CODE"));
    QStringList attendus;
    // The full list from 29 to 50 is compared, so a code left out and a code added twice would
    // both be caught.
    for (int code = 29; code <= 50; ++code)
        attendus << QString::number(code);
    EXPECT_EQ(codes, attendus);
    // Year, month and day are read apart, which avoids the regional date format and gives NULL
    // three times when the date is null.
    EXPECT_EQ(TBancMAJCompta::Lire(bases.Revision, QStringLiteral("SELECT RT_CODE, Year(RT_DATE_REVISION), Month(RT_DATE_REVISION), Day(RT_DATE_REVISION) "
                                                                  "FROM RAPPROCHEMENT_TVA WHERE RT_CODE BETWEEN 30 AND 33 ORDER BY RT_CODE")),
              c.Apres);
}

INSTANTIATE_TEST_SUITE_P(
    Exercices, MAJRevisionComptaDatesRapprochement,
    ::testing::Values(CasDatesRapprochement{"fin_connue", QDate(2016, 12, 31),
                                            {QStringLiteral("30|2016|12|31"), QStringLiteral("31|2017|3|15"), QStringLiteral("32|NULL|NULL|NULL"), QStringLiteral("33|2010|1|1")}},
                      CasDatesRapprochement{"fin_nulle_reste_sans_date", QDate(1899, 12, 30),
                                            {QStringLiteral("30|NULL|NULL|NULL"), QStringLiteral("31|2017|3|15"), QStringLiteral("32|NULL|NULL|NULL"), QStringLiteral("33|2010|1|1")}}),
    kwetest::NomDuCas());

// ---- Company cars ----

TEST(MAJRevisionComptaTVTS, MarksTheCarsRegisteredFrom2020)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierRevision();
    // Each car starts with TVTS_WLTP false, so a true value in the result was set by the step.
    const auto voiture = [](const QDate& Jour, const char* Genre) {
        return LigneMAJCompta(QStringLiteral("TVTS"), {{QStringLiteral("TVTS_DATE_PREMIER"), Jour}, {QStringLiteral("TVTS_GENRE"), QLatin1String(Genre)}, {QStringLiteral("TVTS_WLTP"), false}});
    };
    // The first two cars have the same kind and lie one day apart, on either side of the limit: 1
    // January 2020 is marked and 31 December 2019 is not. The last two are both from 2021 and
    // differ by kind: "VP" is marked, "VU" is not.
    d.Lignes = {voiture(QDate(2020, 1, 1), "CTTE"), voiture(QDate(2019, 12, 31), "CTTE"), voiture(QDate(2021, 5, 2), "VP"), voiture(QDate(2021, 5, 3), "VU")};
    const QString revision = banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajTVS2020"), revision));
    // Sorting by date puts the 2019 car first, so the rows do not follow the order of insertion.
    // The four dates differ, which keeps this order certain. True reads as -1 in Jet.
    EXPECT_EQ(TBancMAJCompta::Lire(revision, QStringLiteral("SELECT TVTS_GENRE, TVTS_WLTP FROM TVTS ORDER BY TVTS_DATE_PREMIER")),
              (QStringList{QStringLiteral("CTTE|0"), QStringLiteral("CTTE|-1"), QStringLiteral("VP|-1"), QStringLiteral("VU|0")}));
}

// ---- Fee return ----

TEST(MAJRevisionComptaDAS2, ZeroesTheEntryAmountsOfClass6Partners)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase compta = kwemajcompta::DescriptionDossierComptaRevision();
    // Partner 1 has an account of class 6 and will be the only one changed. Partner 3 also has
    // one, but its return is marked "C", and partner 4 has an account of class 4.
    compta.Lignes = {LigneMAJCompta(QStringLiteral("TIERS"), {{QStringLiteral("TIER_CODE"), 1}, {QStringLiteral("CPT_CODE"), QStringLiteral("6226")}}),
                     LigneMAJCompta(QStringLiteral("TIERS"), {{QStringLiteral("TIER_CODE"), 3}, {QStringLiteral("CPT_CODE"), QStringLiteral("622")}}),
                     LigneMAJCompta(QStringLiteral("TIERS"), {{QStringLiteral("TIER_CODE"), 4}, {QStringLiteral("CPT_CODE"), QStringLiteral("401")}})};
    // The step updates the review base but finds the partners' accounts in the accounting base,
    // which it reaches through this alias.
    banc.LierAlias(QStringLiteral("DB_D_COMPTA"), banc.ConstruireDossier(compta));
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierRevision();
    // 2 is missing from TIERS; 3 is marked "C".
    for (const auto& [tiers, com] : std::vector<std::pair<int, const char*>>{{1, "N"}, {2, "N"}, {3, "C"}, {4, "N"}})
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("DAS2"), {{QStringLiteral("TIER_CODE"), tiers}, {QStringLiteral("TIER_COM"), QLatin1String(com)}}));
    // Each partner gets three lines of 100: one with LE_CODE, one with HLE_CODE and one with
    // neither. The total is 300 before the step, so the sum tells how many lines were zeroed.
    for (int tiers = 1; tiers <= 4; ++tiers)
        for (const auto& [le, hle] : std::vector<std::pair<int, int>>{{5, 0}, {0, 6}, {0, 0}})
            d.Lignes.push_back(LigneMAJCompta(QStringLiteral("DAS2_DETAIL"), {{QStringLiteral("DAS2_D_MT"), 100}, {QStringLiteral("LE_CODE"), le},
                                                                              {QStringLiteral("HLE_CODE"), hle}, {QStringLiteral("TIER_CODE"), tiers}}));
    const QString revision = banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajReinitCpt6DAS2"), revision));
    // Partner 1 falls from 300 to 100: its two lines linked to an entry are zeroed and the one
    // with neither code is kept. The other three totals stay at 300, including that of partner 2,
    // whose account cannot be found.
    EXPECT_EQ(TBancMAJCompta::Lire(revision, QStringLiteral("SELECT TIER_CODE, SUM(DAS2_D_MT) FROM DAS2_DETAIL GROUP BY TIER_CODE ORDER BY TIER_CODE")),
              (QStringList{QStringLiteral("1|100"), QStringLiteral("2|300"), QStringLiteral("3|300"), QStringLiteral("4|300")}));
}

// ---- CA3 boxes ----

struct CasCasesCA3 {
    std::string Nom;
    // Name of the step class to run, since the 2022 and 2023 renumberings share this test.
    QString Classe;
    // The two lists go together by position: the box at index i before the step must become the
    // box at index i after it.
    QStringList TVAAvant, TVAApres;
    QStringList CompteAvant, CompteApres;
};
KWE_CAS_NOMME(CasCasesCA3, Nom)

class MAJRevisionComptaCasesCA3 : public ::testing::TestWithParam<CasCasesCA3> {};

TEST_P(MAJRevisionComptaCasesCA3, RenumbersTheBoxes)
{
    const CasCasesCA3& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRevision();
    // The index serves as the row's code, which lets the ORDER BY below give the rows back in list
    // order. The code is text, so this holds up to ten rows: "10" would sort before "2".
    for (qsizetype i = 0; i < c.TVAAvant.size(); ++i)
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QString::number(i)}, {QStringLiteral("TVA_CA3_COL"), c.TVAAvant[i]}}));
    for (qsizetype i = 0; i < c.CompteAvant.size(); ++i)
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::number(i)}, {QStringLiteral("CPT_CA3"), c.CompteAvant[i]}}));
    banc.ConstruireDossier(d);
    // A second pass must change nothing. This matters in a renumbering, where a new number that
    // was also an old one would be converted again.
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(banc.Executer(c.Classe));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT TVA_CA3_COL FROM TVA ORDER BY TVA_CODE")), c.TVAApres);
    // The accounts are checked in both cases, even for the 2023 step, which must leave them as
    // they are.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT CPT_CA3 FROM COMPTE ORDER BY CPT_CODE")), c.CompteApres);
}

// The two tables follow different rules. In 2022, "8A" becomes "P1" in TVA but stays in COMPTE,
// while "01" becomes "A1" in COMPTE but stays in TVA. In 2023 the boxes 37, 43 and 46 all merge
// into 13, so the old number cannot be worked out from the new one, and box 37 of an account is
// not touched.
INSTANTIATE_TEST_SUITE_P(
    Formulaires, MAJRevisionComptaCasesCA3,
    ::testing::Values(CasCasesCA3{"ca3_2022",
                                  QStringLiteral("TMajTVA2022Ca3"),
                                  {QStringLiteral("8A"), QStringLiteral("9C"), QStringLiteral("01")},
                                  {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("01")},
                                  {QStringLiteral("01"), QStringLiteral("8A"), QStringLiteral("7B"), QStringLiteral("3C")},
                                  {QStringLiteral("A1"), QStringLiteral("8A"), QStringLiteral("F8"), QStringLiteral("B5")}},
                      CasCasesCA3{"ca3_2023",
                                  QStringLiteral("TMajTVA2023Ca3"),
                                  {QStringLiteral("35"), QStringLiteral("37"), QStringLiteral("43"), QStringLiteral("46"), QStringLiteral("45"), QStringLiteral("38")},
                                  {QStringLiteral("T7"), QStringLiteral("13"), QStringLiteral("13"), QStringLiteral("13"), QStringLiteral("T1"), QStringLiteral("38")},
                                  {QStringLiteral("37")},
                                  {QStringLiteral("37")}}),
    kwetest::NomDuCas());

// A statement that fails (the accounts have no CA3 column) leaves the step with its exception; on
// Jet and SQLite the VAT boxes renumbered before it in the same block are undone. The MySQL engine
// sends a block as a batch, not as a transaction: what ran before the failing statement stays.
struct CasBlocCA3 {
    std::string Nom;
    kwebases::TMoteurBase Moteur;
    // The box read after the failure: "8A" when the block was undone, "P1" when the first update
    // stayed.
    QString Apres;
};
KWE_CAS_NOMME(CasBlocCA3, Nom)

class MAJRevisionComptaBlocCA3 : public ::testing::TestWithParam<CasBlocCA3> {};

TEST_P(MAJRevisionComptaBlocCA3, AFailingStatementUndoesTheBlock)
{
    const CasBlocCA3& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(mariadb);
        serveur = mariadb_opt;
    }
    TBancMAJCompta banc;
    // This description is the one whose COMPTE table lacks CPT_CA3, unlike the one used for the
    // renumbering test above. Changing it for the other would remove the failure the test relies
    // on.
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneMAJCompta(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QStringLiteral("1")}, {QStringLiteral("TVA_CA3_COL"), QStringLiteral("8A")}})};
    kwebases::TBaseConstruite base(d, c.Moteur, banc.RepDossier(), serveur);
    // Whatever database the step asks for is bound to the one built for the engine under test, so
    // the same step runs on all three without change.
    DefinirLiaisonsBasesMAJ({}, [&](const QString&, const QString&, TKWEDataBase* Base, const QString&) {
        base.Lier(*Base);
        return true;
    });
    // The step is created directly so that its exception reaches the test, and ASSERT_TRUE guards
    // against a name the factory does not know.
    std::unique_ptr<TExecuter> etape = TExecuter::Creer(QStringLiteral("TMajTVA2022Ca3"), banc.FichierDossier());
    ASSERT_TRUE(etape);
    EXPECT_ANY_THROW(etape->Executer());
    auto lue = base.Ouvrir();
    // The value is read through a second connection, so it shows what was really stored and not
    // what the step's own connection still holds.
    auto q = RequeteMAJCompta(*lue, QStringLiteral("SELECT TVA_CA3_COL FROM TVA"));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("TVA_CA3_COL"))->AsString(), c.Apres);
}

// On Jet and SQLite the change from "8A" to "P1" is undone with the block. The MariaDB case
// expects "P1", so this line records a real difference between the engines, to be kept in mind
// when a step relies on its block being all or nothing.
INSTANTIATE_TEST_SUITE_P(Moteurs, MAJRevisionComptaBlocCA3,
                         ::testing::Values(CasBlocCA3{"jet", kwebases::TMoteurBase::Jet, QStringLiteral("8A")},
                                           CasBlocCA3{"sqlite", kwebases::TMoteurBase::SQLite, QStringLiteral("8A")},
                                           CasBlocCA3{"mariadb_lot_non_transactionnel", kwebases::TMoteurBase::MariaDB, QStringLiteral("P1")}),
                         kwetest::NomDuCas());

// The MySQL engine sends a block's statements at its end: after one of them failed, none of those
// it still held goes with the next block of the same base.
TEST(MAJRevisionComptaBlocMariaDB, AFailedBlockLeavesNothingForTheNextOne)
{
    KWE_EXIGER_MARIADB(mariadb);
    std::optional<kwetest::TServeurMariaDB> serveur = mariadb_opt;
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneMAJCompta(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QStringLiteral("1")}, {QStringLiteral("TVA_CA3_COL"), QStringLiteral("8A")}})};
    kwebases::TBaseConstruite base(d, kwebases::TMoteurBase::MariaDB, banc.RepDossier(), serveur);
    // The same open connection serves both blocks. With a new one for the second block, statements
    // held by the first could not be carried over and the test would lose its point.
    auto b = base.Ouvrir();
    // The first statement fails because COMPTE has no CPT_CA3, so the second, which would set
    // "P2", is still waiting when the error comes.
    EXPECT_ANY_THROW(ExecuterEnBlocMAJCompta(*b, {QStringLiteral("UPDATE COMPTE SET CPT_CA3 = \"A1\" WHERE (CPT_CA3 = \"01\")"),
                                                  QStringLiteral("UPDATE TVA SET TVA_CA3_COL = \"P2\"")}));
    // This block touches another column, so its effect can be told apart from that of the update
    // dropped before it.
    EXPECT_NO_THROW(ExecuterEnBlocMAJCompta(*b, {QStringLiteral("UPDATE TVA SET TVA_CA12_COL = \"X\"")}));
    auto q = RequeteMAJCompta(*b, QStringLiteral("SELECT TVA_CA3_COL, TVA_CA12_COL FROM TVA"));
    ASSERT_FALSE(q->Eof());
    // "8A" shows that the update to "P2" was never sent, and "X" below shows that the connection
    // still works after the failure.
    EXPECT_EQ(q->FieldByName(QStringLiteral("TVA_CA3_COL"))->AsString(), QStringLiteral("8A"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("TVA_CA12_COL"))->AsString(), QStringLiteral("X"));
}

// ---- VAT due day ----

struct CasJourEcheance {
    std::string Nom;
    // The position in the list gives the form number, so the last text belongs to the latest form.
    QStringList Textes;   // LCT_TEXTE of the forms 1, 2 ...
    // An invalid QVariant means that the column is left out of the row and so starts as NULL.
    QVariant Avant;
    QString Apres;
};
KWE_CAS_NOMME(CasJourEcheance, Nom)

class MAJRevisionComptaJourEcheance : public ::testing::TestWithParam<CasJourEcheance> {};

TEST_P(MAJRevisionComptaJourEcheance, SetsTheDueDayFromTheLatestForm)
{
    const CasJourEcheance& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierRevision();
    std::vector<std::pair<QString, QVariant>> d1{{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")}};
    // Leaving the column out, rather than writing an invalid value, gives the NULL that the step
    // takes to mean "not filled in yet".
    if (c.Avant.isValid())
        d1.emplace_back(QStringLiteral("DOS_JOUR_ECHEANCE_TVA"), c.Avant);
    // D2 belongs to the same cabinet but is not the dossier being updated. It must stay NULL in
    // each case, which checks that the update is limited to one dossier.
    commun.Lignes = {LigneMAJCompta(QStringLiteral("DOSSIER"), d1),
                     LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D2")}})};
    const QString fichierCommun = banc.ConstruireCommune(commun);
    banc.LierCommun(fichierCommun);
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRevision();
    int forme = 0;
    // The counter is raised before use, so the forms are numbered from 1. For "20" then "15", form
    // 1 holds 20 and form 2 holds 15.
    for (const QString& t : c.Textes)
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("LIGNE_CERFA_TVA"), {{QStringLiteral("LCT_REF"), QStringLiteral("JOUR")}, {QStringLiteral("LCT_TEXTE"), t},
                                                                              {QStringLiteral("CT_CODE"), ++forme}}));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajJourEcheanceTVA")));
    // The result is read from the common base, where the dossiers are, although the step runs on
    // the accounting base that holds the forms.
    EXPECT_EQ(TBancMAJCompta::Lire(fichierCommun, QStringLiteral("SELECT DOS_CODE, DOS_JOUR_ECHEANCE_TVA FROM DOSSIER ORDER BY DOS_CODE")),
              (QStringList{QStringLiteral("D1|") + c.Apres, QStringLiteral("D2|NULL")}));
}

// With "20" then "15" the latest form wins and 15 is stored. The text "18" stores nothing, and
// neither does " 15", because the text is compared without trimming. A day already set to 10 is
// kept even when the form says 15, and no form at all leaves NULL.
INSTANTIATE_TEST_SUITE_P(Jours, MAJRevisionComptaJourEcheance,
                         ::testing::Values(CasJourEcheance{"quinze", {QStringLiteral("20"), QStringLiteral("15")}, QVariant(), QStringLiteral("15")},
                                           CasJourEcheance{"dix_huit", {QStringLiteral("18")}, QVariant(), QStringLiteral("NULL")},
                                           CasJourEcheance{"quinze_avec_blanc", {QStringLiteral(" 15")}, QVariant(), QStringLiteral("NULL")},
                                           CasJourEcheance{"deja_renseigne", {QStringLiteral("15")}, 10, QStringLiteral("10")},
                                           CasJourEcheance{"sans_formulaire", {}, QVariant(), QStringLiteral("NULL")}),
                         kwetest::NomDuCas());

// ---- Line WL2 ----

struct CasLigneWL2 {
    std::string Nom;
    QVariant Montant;   // EC_V0 of BIC_2058A_WL2, none when invalid
    // When true, the review base already has a WL2 line with the amount 1.
    bool DejaLa;
    QStringList Apres;
};
KWE_CAS_NOMME(CasLigneWL2, Nom)

class MAJRevisionComptaWL2 : public ::testing::TestWithParam<CasLigneWL2> {};

TEST_P(MAJRevisionComptaWL2, CopiesAPositiveValueOfLineWL2)
{
    const CasLigneWL2& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase compta = kwemajcompta::DescriptionDossierComptaRevision();
    // Without a valid amount the source table stays empty, which is a different case from a line
    // whose amount is 0.
    if (c.Montant.isValid())
        compta.Lignes = {LigneMAJCompta(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), QStringLiteral("BIC_2058A_WL2")}, {QStringLiteral("EC_MOIS"), 0},
                                                                            {QStringLiteral("EC_V0"), c.Montant}})};
    banc.LierAlias(QStringLiteral("DB_D_COMPTA"), banc.ConstruireDossier(compta));
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierRevision();
    // The amount 1 differs from the 1500 of the source, so an overwritten line would show.
    if (c.DejaLa)
        d.Lignes = {LigneMAJCompta(QStringLiteral("IMPOT_SOCIETE"), {{QStringLiteral("IS_REF"), QStringLiteral("WL2")}, {QStringLiteral("IS_MT_SAIS"), 1}})};
    const QString revision = banc.ConstruireDossier(d);
    // The review base is given to the step twice, as the file to update and under this alias, and
    // both must lead to the same file for the result to be read back from it.
    banc.LierAlias(QStringLiteral("DB_D_REVISION"), revision);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajExtraComptableWL2"), revision));
    EXPECT_EQ(TBancMAJCompta::Lire(revision, QStringLiteral("SELECT IS_REF, IS_ETAT, IS_LIB, IS_MT_SAIS FROM IMPOT_SOCIETE")), c.Apres);
}

// Only 1500.25 creates a line, copied with its decimals; 0 and -5 create none. The state "2058-A
// " ends with two blanks that are part of the stored value. With a line already there, its amount
// stays 1 and no second line is added.
INSTANTIATE_TEST_SUITE_P(Montants, MAJRevisionComptaWL2,
                         ::testing::Values(CasLigneWL2{"positif", 1500.25, false, {QStringLiteral("WL2|2058-A  |Ligne reprise de l'extracomptable|1500.25")}},
                                           CasLigneWL2{"nul", 0, false, {}}, CasLigneWL2{"negatif", -5, false, {}}, CasLigneWL2{"sans_valeur", QVariant(), false, {}},
                                           CasLigneWL2{"deja_la", 1500, true, {QStringLiteral("WL2|NULL|NULL|1")}}),
                         kwetest::NomDuCas());

// ---- The 2072-C detail file ----

QByteArray LignesDetail2072C10(int Separateurs)
{
    // Gives a header line, then a line of separators only. The number of separators is what tells
    // the layouts apart: 38 of them make 39 empty fields.
    return QByteArray("ENTETE\r\n") + QByteArray(Separateurs, ';') + QByteArray("\r\n");
}

struct CasFichier2072C10 {
    std::string Nom;
    QString NomFichier;
    // Kept as bytes, not text, because the cases differ in encoding, byte order mark and line
    // ends.
    QByteArray Contenu;
    // True when the file must survive the step.
    bool Reste;
};
KWE_CAS_NOMME(CasFichier2072C10, Nom)

class MAJRevisionCompta2072C10 : public ::testing::TestWithParam<CasFichier2072C10> {};

TEST_P(MAJRevisionCompta2072C10, DeletesTheFileOfTheOldLayoutOnly)
{
    const CasFichier2072C10& c = GetParam();
    TBancMAJCompta banc;
    // The file is placed in the dossier folder itself, where the step looks for it by name.
    const QString fichier = banc.RepDossier() + QLatin1Char('/') + c.NomFichier;
    {
        // The inner block closes the file before the step runs. This writes the content to disk,
        // and on Windows a file still open could not be deleted.
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.Contenu);
    }
    // The test builds no base at this path. The step is given it as usual, and the folder it names
    // is the one that holds the detail file.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajSupp2072C10"), banc.RepDossier() + QStringLiteral("/D_COMPTA.MDB")));
    EXPECT_EQ(QFile::exists(fichier), c.Reste);
    // A file that stays must also be unchanged, so its bytes are compared with what was written.
    if (c.Reste) {
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.Contenu);
    }
}

// A file goes only when its second line has exactly 38 separators; 37, 39 or a single line keep
// it. The UTF-16 text is 3 characters plus 38, so 41 characters or 82 bytes after the mark. In the
// case with CR alone, a reader that did not end lines on CR would see one line with 39 separators
// and keep the file, whereas it must go.
INSTANTIATE_TEST_SUITE_P(
    Fichiers, MAJRevisionCompta2072C10,
    ::testing::Values(CasFichier2072C10{"ancienne_disposition", QStringLiteral("2072C10_DET1-1_2021.det"), LignesDetail2072C10(38), false},
                      CasFichier2072C10{"nom_en_capitales", QStringLiteral("2072C10_DET1-1_2021.DET"), LignesDetail2072C10(38), false},
                      CasFichier2072C10{"fin_lf_seule", QStringLiteral("2072C10_DET1-1_2021.det"), QByteArray("E\n") + QByteArray(38, ';'), false},
                      CasFichier2072C10{"utf16_avec_marque", QStringLiteral("2072C10_DET1-1_2021.det"),
                                        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(QString(QStringLiteral("E\r\n") + QString(38, QLatin1Char(';'))).utf16()),
                                                                               2 * 41),
                                        false},
                      CasFichier2072C10{"fin_cr_seule", QStringLiteral("2072C10_DET1-1_2021.det"), QByteArray("E\r") + QByteArray(38, ';') + QByteArray("\r;"), false},
                      CasFichier2072C10{"utf8_avec_marque", QStringLiteral("2072C10_DET1-1_2021.det"), QByteArray("\xEF\xBB\xBF") + LignesDetail2072C10(38), false},
                      CasFichier2072C10{"une_seule_ligne", QStringLiteral("2072C10_DET1-1_2021.det"), QByteArray("ENTETE;;;\r\n"), true},
                      CasFichier2072C10{"trente_sept", QStringLiteral("2072C10_DET1-1_2021.det"), LignesDetail2072C10(37), true},
                      CasFichier2072C10{"trente_neuf", QStringLiteral("2072C10_DET1-1_2021.det"), LignesDetail2072C10(39), true}),
    kwetest::NomDuCas());

}   // namespace
