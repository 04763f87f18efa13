// The firm and tax-form data steps of the accounting dossier base: the member number copy, the bank
// statements behind reconciliation dates, the form 2072 partners and boxes, the tax regime of a
// property company and the form 2036 series.
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEDataBase.h"
#include "schema/compta/U_MAJDonneesSCI.h"
#include "schema/compta/U_MAJEtapesCompta.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDate>
#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Builds one row of EXTRA_COMPTABLE. The order of the fields matters: the test of the form 2072
// boxes changes EC_REPRISE by its position, index 3. A month of 0, the default, marks a yearly
// value.
kwebases::TLigneBase LigneExtraSCI(const QString& Code, const QString& Lib, double V0, int Mois = 0)
{
    return LigneMAJCompta(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), Code},
                                                             {QStringLiteral("EC_LIB"), Lib},
                                                             {QStringLiteral("EC_MOIS"), Mois},
                                                             {QStringLiteral("EC_REPRISE"), false},
                                                             {QStringLiteral("EC_V0"), V0}});
}

// ---- Member number ----

struct CasNumeroAdherent {
    std::string Nom;
    QString Avant;       // PAR_NUMADH before
    QString TypeCentre;  // DEST_TYPE of the centre following 01/D1
    QString Apres;
};
KWE_CAS_NOMME(CasNumeroAdherent, Nom)

class MAJDonneesSCINumeroAdherent : public ::testing::TestWithParam<CasNumeroAdherent> {};

// The number travels from LISTE_DOSSIER to PARAMETRE under three conditions: the row belongs to
// this firm and dossier, its recipient has the type OGA, and PAR_NUMADH is still empty.
TEST_P(MAJDonneesSCINumeroAdherent, CopiesTheCentresNumberOnlyIntoAnEmptyOne)
{
    const CasNumeroAdherent& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase compta = kwemajcompta::DescriptionCabinetCompta();
    // The number AD"42 holds a double quote, so it arrives whole only if the step escapes it or
    // passes it as a parameter. AUTRE, filed under the same dossier code in firm 02, would appear
    // if the step matched on the dossier code alone.
    compta.Lignes = {
        LigneMAJCompta(QStringLiteral("DESTINATAIRE"), {{QStringLiteral("DEST_CODE"), QStringLiteral("C1")}, {QStringLiteral("DEST_TYPE"), c.TypeCentre}}),
        LigneMAJCompta(QStringLiteral("LISTE_DOSSIER"), {{QStringLiteral("DEST_CODE"), QStringLiteral("C1")},
                                                         {QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                         {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                         {QStringLiteral("LD_NUM_ADHERENT"), QStringLiteral("AD\"42")}}),
        // The same dossier code in another firm.
        LigneMAJCompta(QStringLiteral("LISTE_DOSSIER"), {{QStringLiteral("DEST_CODE"), QStringLiteral("C1")},
                                                         {QStringLiteral("CAB_CODE"), QStringLiteral("02")},
                                                         {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                         {QStringLiteral("LD_NUM_ADHERENT"), QStringLiteral("AUTRE")}}),
    };
    banc.ConstruireCommune(compta);
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_NUMADH"), c.Avant}})};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TTransfertLISTE_DOSSIERVersPARAMETRE")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT PAR_NUMADH FROM PARAMETRE")), QStringList{c.Apres});
}

// The second case keeps A1 although the centre has a number to offer. The third has an empty
// number and a matching row, but the recipient's type EC is enough to leave it empty.
INSTANTIATE_TEST_SUITE_P(
    NumeroAdherent, MAJDonneesSCINumeroAdherent,
    ::testing::Values(CasNumeroAdherent{"vide_rempli_par_le_centre", QString(), QStringLiteral("OGA"), QStringLiteral("AD\"42")},
                      CasNumeroAdherent{"rempli_jamais_remplace", QStringLiteral("A1"), QStringLiteral("OGA"), QStringLiteral("A1")},
                      CasNumeroAdherent{"destinataire_autre_que_centre", QString(), QStringLiteral("EC"), QString()}),
    kwetest::NomDuCas());

// ---- Bank statements ----

TEST(MAJDonneesSCIRappro, CreatesOneStatementPerMissingDateAndJournal)
{
    // A statement is identified by its journal and its date together. The rows below cover a
    // duplicate between current and archived entries, the year-end limit and a statement that
    // exists already.
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // The journal is on the entry and the reconciliation date on its line, so the step has to join
    // the two through ECR_CODE to know which statement is missing.
    const auto ecriture = [&](int Code, const char* Journal, QDate Rapp) {
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), Code}, {QStringLiteral("JNL_CODE"), QLatin1String(Journal)}}));
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("ECR_CODE"), Code}, {QStringLiteral("LE_RAPP"), Rapp}}));
    };
    // The archived pair is linked by HE_CODE instead, and its date is in HLE_RAPP.
    const auto archive = [&](int Code, const char* Journal, QDate Rapp) {
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("HISTO_ECRITURE"), {{QStringLiteral("HE_CODE"), Code}, {QStringLiteral("JNL_CODE"), QLatin1String(Journal)}}));
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("HISTO_LIGNE_ECRITURE"), {{QStringLiteral("HE_CODE"), Code}, {QStringLiteral("HLE_RAPP"), Rapp}}));
    };
    // The year end limits archived lines only: their date must be later than 31 December 2019, and
    // that day itself is excluded. A current line of 30 June 2019 still gets its statement.
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_FIN_EX1"), QDate(2019, 12, 31)}}));
    ecriture(1, "BQ1", QDate(2020, 1, 15));   // also archived: one statement
    archive(1, "BQ1", QDate(2020, 1, 15));
    archive(2, "BQ1", QDate(2019, 12, 31));   // archived, on the year end: none
    archive(3, "BQ1", QDate(2019, 11, 30));   // archived, before the year end: none
    ecriture(2, "BQ1", QDate(2019, 6, 30));   // current, before the year end: one
    ecriture(3, "BQ2", QDate(2020, 2, 10));   // already a statement: none
    archive(4, "BQ2", QDate(2020, 3, 1));     // archived after the year end: one
    // The balance of 250.5 shows that an existing statement is left as it is. Created ones start
    // at 0, so a replaced row would be visible.
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("RELEVE_BQ"), {{QStringLiteral("JNL_CPT_CODE"), QStringLiteral("BQ2")},
                                                                    {QStringLiteral("RBQ_DATE"), QDate(2020, 2, 10)},
                                                                    {QStringLiteral("RBQ_SOLDE"), 250.5}}));
    banc.ConstruireDossier(d);
    // The second pass finds the statements made by the first and must add nothing, so the expected
    // list is that of a single pass.
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TRecupDateRappro")));
    // Formatting the date in SQL gives text that does not depend on the regional settings of the
    // machine.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT JNL_CPT_CODE, FORMAT(RBQ_DATE, \"yyyy-mm-dd\"), RBQ_SOLDE FROM RELEVE_BQ "
                                              "ORDER BY JNL_CPT_CODE, RBQ_DATE")),
              (QStringList{QStringLiteral("BQ1|2019-06-30|0"), QStringLiteral("BQ1|2020-01-15|0"), QStringLiteral("BQ2|2020-02-10|250.5"),
                           QStringLiteral("BQ2|2020-03-01|0")}));
}

// ---- Form 2072 ----

// Every box pair, in order.
const std::vector<std::pair<const char*, const char*>> KCasesSCI2072 = {
        {"SCIP2013B", "72CA1°01R01"}, {"SCIP2033B", "72CA1°01R02"}, {"SCIP2043B", "72CA1°01R03"}, {"SCIP2023B", "72CA1°01R04"},
        {"SCIP2123B", "72CA1°01D06"}, {"SCIP2143B", "72CA1°01D07"}, {"SCIP2127B", "72CA1°01D08"}, {"SCIP2133B", "72CA1°01D09"},
        {"SCIP2063B", "72CA1°01D13"}, {"SCIP2073B", "72CA1°01D14"}, {"SCIP2193B", "72CA1°01D15"}, {"SCIP2103B", "72CA1°01D19"},
        {"SCIP2113B", "72CA1°01D21"}, {"SCIP2203B", "72CA1°01D16"}, {"SCIP2207B", "72CA1°01D17"}, {"SCIP2213B", "72CA1°01D22"},
        {"SCIP2243B", "72CA1°01D24"}, {"SCIP2253B", "72CA1°01D25"}, {"SCIP2263B", "72CA1°01D26"}, {"SSCIP2014", "72CA1°02R01"},
        {"SSCIP2034", "72CA1°02R02"}, {"SSCIP2044", "72CA1°02R03"}, {"SSCIP2024", "72CA1°02R04"}, {"SSCIP2124", "72CA1°02D06"},
        {"SSCIP2144", "72CA1°02D07"}, {"SSCIP2128", "72CA1°02D08"}, {"SSCIP2134", "72CA1°02D09"}, {"SSCIP2064", "72CA1°02D13"},
        {"SSCIP2074", "72CA1°02D14"}, {"SSCIP2194", "72CA1°02D15"}, {"SSCIP2104", "72CA1°02D19"}, {"SSCIP2114", "72CA1°02D21"},
        {"SSCIP2204", "72CA1°02D16"}, {"SCIP2208", "72CA1°02D17"}, {"SSCIP2214", "72CA1°02D22"}, {"SSCIP2244", "72CA1°02D24"},
        {"SSCIP2254", "72CA1°02D25"}, {"SSCIP2264", "72CA1°02D26"}, {"SSCIP2015", "72CA1°03R01"}, {"SSCIP2035", "72CA1°03R02"},
        {"SSCIP2045", "72CA1°03R03"}, {"SSCIP2025", "72CA1°03R04"}, {"SSCIP2125", "72CA1°03D06"}, {"SSCIP2145", "72CA1°03D07"},
        {"SSCIP2129", "72CA1°03D08"}, {"SSCIP2135", "72CA1°03D09"}, {"SSCIP2065", "72CA1°03D13"}, {"SSCIP2075", "72CA1°03D14"},
        {"SSCIP2195", "72CA1°03D15"}, {"SSCIP2105", "72CA1°03D19"}, {"SSCIP2115", "72CA1°03D21"}, {"SSCIP2205", "72CA1°03D16"},
        {"SCIP2209", "72CA1°03D17"}, {"SSCIP2215", "72CA1°03D22"}, {"SSCIP2245", "72CA1°03D24"}, {"SSCIP2255", "72CA1°03D25"},
        {"SSCIP2265", "72CA1°03D26"}, {"SSCIP3500", "72CA1°04R01"}, {"SSCIP3503", "72CA1°04R02"}, {"SSCIP3504", "72CA1°04R03"},
        {"SSCIP3502", "72CA1°04R04"}, {"SSCIP3511", "72CA1°04D06"}, {"SSCIP3514", "72CA1°04D07"}, {"SSCIP3512", "72CA1°04D08"},
        {"SSCIP3513", "72CA1°04D09"}, {"SSCIP3506", "72CA1°04D13"}, {"SSCIP3507", "72CA1°04D14"}, {"SSCIP3519", "72CA1°04D15"},
        {"SSCIP3509", "72CA1°04D19"}, {"SSCIP3510", "72CA1°04D21"}, {"SSCIP3520", "72CA1°04D16"}, {"SCIP3521", "72CA1°04D17"},
        {"SSCIP3522", "72CA1°04D22"}, {"SSCIP3245", "72CA1°04D24"}, {"SSCIP3525", "72CA1°04D25"}, {"SSCIP3526", "72CA1°04D26"},
        {"SSCIP3001", "72CA1°05R01"}, {"SSCIP3036", "72CA1°05R02"}, {"SSCIP3046", "72CA1°05R03"}, {"SSCIP3026", "72CA1°05R04"},
        {"SSCIP3126", "72CA1°05D06"}, {"SSCIP3147", "72CA1°05D07"}, {"SSCIP31260", "72CA1°05D08"}, {"SSCIP3137", "72CA1°05D09"},
        {"SSCIP3066", "72CA1°05D13"}, {"SSCIP3076", "72CA1°05D14"}, {"SSCIP3197", "72CA1°05D15"}, {"SSCIP3106", "72CA1°05D19"},
        {"SSCIP3116", "72CA1°05D21"}, {"SSCIP3620", "72CA1°05D16"}, {"SCIP3621", "72CA1°05D17"}, {"SSCIP3217", "72CA1°05D22"},
        {"SSCIP3246", "72CA1°05D24"}, {"SSCIP3257", "72CA1°05D25"}, {"SSCIP3267", "72CA1°05D26"}, {"SSCIP3002", "72CA1°06R01"},
        {"SSCIP3037", "72CA1°06R02"}, {"SSCIP3047", "72CA1°06R03"}, {"SSCIP3027", "72CA1°06R04"}, {"SSCIP3127", "72CA1°06D06"},
        {"SSCIP3148", "72CA1°06D07"}, {"SSCIP31270", "72CA1°06D08"}, {"SSCIP3138", "72CA1°06D09"}, {"SSCIP3067", "72CA1°06D13"},
        {"SSCIP3077", "72CA1°06D14"}, {"SSCIP3198", "72CA1°06D15"}, {"SSCIP3107", "72CA1°06D19"}, {"SSCIP3117", "72CA1°06D21"},
        {"SSCIP3720", "72CA1°06D16"}, {"SCIP3721", "72CA1°06D17"}, {"SSCIP3218", "72CA1°06D22"}, {"SSCIP3247", "72CA1°06D24"},
        {"SSCIP3258", "72CA1°06D25"}, {"SSCIP3268", "72CA1°06D26"}, {"SSCIP3011", "72CA1°07R01"}, {"SSCIP3031", "72CA1°07R02"},
        {"SSCIP3041", "72CA1°07R03"}, {"SSCIP3021", "72CA1°07R04"}, {"SSCIP3121", "72CA1°07D06"}, {"SSCIP3141", "72CA1°07D07"},
        {"SSCIP31210", "72CA1°07D08"}, {"SSCIP3131", "72CA1°07D09"}, {"SSCIP3061", "72CA1°07D13"}, {"SSCIP3071", "72CA1°07D14"},
        {"SSCIP3191", "72CA1°07D15"}, {"SSCIP3101", "72CA1°07D19"}, {"SSCIP3091", "72CA1°07D21"}, {"SSCIP3820", "72CA1°07D16"},
        {"SCIP3821", "72CA1°07D17"}, {"SSCIP3211", "72CA1°07D22"}, {"SSCIP3241", "72CA1°07D24"}, {"SSCIP3151", "72CA1°07D25"},
        {"SSCIP3261", "72CA1°07D26"}, {"SSCIP3014", "72CA1°08R01"}, {"SSCIP3034", "72CA1°08R02"}, {"SSCIP3044", "72CA1°08R03"},
        {"SSCIP3024", "72CA1°08R04"}, {"SSCIP3124", "72CA1°08D06"}, {"SSCIP3144", "72CA1°08D07"}, {"SSCIP31240", "72CA1°08D08"},
        {"SSCIP3134", "72CA1°08D09"}, {"SSCIP3064", "72CA1°08D13"}, {"SSCIP3074", "72CA1°08D14"}, {"SSCIP3194", "72CA1°08D15"},
        {"SSCIP3104", "72CA1°08D19"}, {"SSCIP3094", "72CA1°08D21"}, {"SSCIP3B20", "72CA1°08D16"}, {"SCIP3B21", "72CA1°08D17"},
        {"SSCIP3214", "72CA1°08D22"}, {"SSCIP3249", "72CA1°08D24"}, {"SSCIP3254", "72CA1°08D25"}, {"SSCIP3264", "72CA1°08D26"},
        {"SSCIP3013", "72CA1°09R01"}, {"SSCIP3033", "72CA1°09R02"}, {"SSCIP3043", "72CA1°09R03"}, {"SSCIP3023", "72CA1°09R04"},
        {"SSCIP3123", "72CA1°09D06"}, {"SSCIP3143", "72CA1°09D07"}, {"SSCIP31230", "72CA1°09D08"}, {"SSCIP3133", "72CA1°09D09"},
        {"SSCI16", "72CA1°09D20A"}, {"SSCIP3063", "72CA1°09D13"}, {"SSCIP3073", "72CA1°09D14"}, {"SSCIP3193", "72CA1°09D15"},
        {"SSCIP3103", "72CA1°09D19"}, {"SSCIP3A20", "72CA1°09D16"}, {"SCIP3A21", "72CA1°09D17"}, {"SSCIP3213", "72CA1°09D22"},
        {"SSCIP3253", "72CA1°09D25"}, {"SSCIP3263", "72CA1°09D26"}, {"SSCIP3015", "72CA1°10R01"}, {"SSCIP3035", "72CA1°10R02"},
        {"SSCIP3045", "72CA1°10R03"}, {"SSCIP3025", "72CA1°10R04"}, {"SSCIP3125", "72CA1°10D06"}, {"SSCIP3145", "72CA1°10D07"},
        {"SSCIP31250", "72CA1°10D08"}, {"SSCIP3135", "72CA1°10D09"}, {"SSCI18", "72CA1°10D20B"}, {"SSCIP3065", "72CA1°10D13"},
        {"SSCIP3075", "72CA1°10D14"}, {"SSCIP3195", "72CA1°10D15"}, {"SSCIP3105", "72CA1°10D19"}, {"SSCIP3C20", "72CA1°10D16"},
        {"SCIP3C21", "72CA1°10D17"}, {"SSCIP3215", "72CA1°10D22"}, {"SSCIP3255", "72CA1°10D25"}, {"SSCIP3265", "72CA1°10D26"},
        {"SSCIP31201", "72CA1°11R01"}, {"SSCIP31202", "72CA1°11R02"}, {"SSCIP31203", "72CA1°11R03"}, {"SSCIP31204", "72CA1°11R04"},
        {"SSCIP31206", "72CA1°11D06"}, {"SSCIP31207", "72CA1°11D07"}, {"SSCIP31208", "72CA1°11D08"}, {"SSCIP31209", "72CA1°11D09"},
        {"SSCI10B", "72CA1°11D11"}, {"SSCIP31213", "72CA1°11D13"}, {"SSCIP31214", "72CA1°11D14"}, {"SSCIP31215", "72CA1°11D15"},
        {"SSCIP31221", "72CA1°11D22"}, {"SSCIP31225", "72CA1°11D26"}, {"SSCIP31012", "72CA1°12D06"}, {"SSCIP3146", "72CA1°12D07"},
        {"SSCIP31112", "72CA1°12D08"}, {"SSCIP3136", "72CA1°12D09"}, {"SSCI17", "72CA1°12D12"}, {"SSCIP3216", "72CA1°12D22"},
};

TEST(MAJDonneesSCI2072, CopiesEveryBoxToItsNewCode)
{
    // The step's own table is compared with the list above pair by pair, order included. A code
    // mistyped in one of them fails here with its index, before the data check below.
    const auto& cases = CasesRecup2072();
    // The sizes must agree before the loop, which uses an index of one list to read the other.
    ASSERT_EQ(cases.size(), KCasesSCI2072.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The new codes hold a degree sign, which takes two bytes in UTF-8. Decoding them as
        // Latin-1 would give two characters and no match.
        EXPECT_EQ(cases[i].first, QString::fromUtf8(KCasesSCI2072[i].first)) << i;
        EXPECT_EQ(cases[i].second, QString::fromUtf8(KCasesSCI2072[i].second)) << i;
    }
    // Run for real: each old box with its own label and amount, carried over for the odd ones.
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // Label and amount are unique to each box, so two swapped codes cannot cancel out. For i = 0,
    // SCIP2013B gets L0 and 1, and 72CA1°01R01|L0|0|0|1 is expected.
    for (size_t i = 0; i < KCasesSCI2072.size(); ++i) {
        kwebases::TLigneBase l = LigneExtraSCI(QString::fromUtf8(KCasesSCI2072[i].first), QStringLiteral("L%1").arg(i), double(i + 1));
        // Index 3 is EC_REPRISE in the row built by LigneExtraSCI. Alternating it shows that the
        // flag is copied and not set to a fixed value.
        l.Valeurs[3].second = (i % 2 == 1);
        d.Lignes.push_back(l);
    }
    // A month value of an old box is no yearly value: not copied.
    d.Lignes.push_back(LigneExtraSCI(QStringLiteral("SSCI16"), QStringLiteral("mois"), 9, 3));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecup2072_2011")));
    // A true EC_REPRISE reads back from Jet as -1, so odd indexes expect -1 and even ones 0.
    QStringList attendu;
    for (size_t i = 0; i < KCasesSCI2072.size(); ++i)
        attendu << QStringLiteral("%1|L%2|0|%3|%4").arg(QString::fromUtf8(KCasesSCI2072[i].second)).arg(i).arg(i % 2 == 1 ? -1 : 0).arg(i + 1);
    // The boxes are not listed in alphabetical order and the query has no ORDER BY, so both lists
    // are sorted by the same rule before they are compared.
    attendu.sort();
    // Had the month row of SSCI16 been copied, a second 72CA1°09D20A labelled "mois" would be in
    // this result and the lists would differ.
    QStringList lu = banc.LireDossier(QStringLiteral("SELECT EC_CODE, EC_LIB, EC_MOIS, EC_REPRISE, EC_V0 FROM EXTRA_COMPTABLE WHERE EC_CODE LIKE \"72CA1°*\""));
    lu.sort();
    EXPECT_EQ(lu, attendu);
}

TEST(MAJDonneesSCI2072, CopiesThePartnersOnceWithTheirAddress)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // The name "Dupont %3" catches a step that fills its SQL by chained arg() calls, where a value
    // holding %3 would be taken for a place marker. The house number 12.7 is cut to 12, not
    // rounded to 13, and joined with "rue" and "de la Paix".
    d.Lignes = {
        // Partner 01 of the first list (share count line 03), with name, post code and address.
        LigneExtraSCI(QStringLiteral("SSCIIA°0103"), QString(), 100),
        LigneExtraSCI(QStringLiteral("SSCIIA°01NOM"), QStringLiteral("Dupont %3"), 0),
        LigneExtraSCI(QStringLiteral("SSCIIA°01CP"), QStringLiteral("75001"), 0),
        LigneExtraSCI(QStringLiteral("SSCIIA°01NUV"), QString(), 12.7),
        LigneExtraSCI(QStringLiteral("SSCIIA°01TYV"), QStringLiteral("rue"), 0),
        LigneExtraSCI(QStringLiteral("SSCIRAA°01LIV"), QStringLiteral("de la Paix"), 0),
        LigneExtraSCI(QStringLiteral("SSCIIA°01XYZ"), QStringLiteral("ignorée"), 0),
        // Partner 02 of the second list (line 03S), named, without any address part.
        LigneExtraSCI(QStringLiteral("SSCIIA°0203S"), QString(), 40),
        LigneExtraSCI(QStringLiteral("SSCIIA°02NOM"), QStringLiteral("SCI Les Pins"), 0),
        // Partner 03: share count 0, not numbered.
        LigneExtraSCI(QStringLiteral("SSCIIA°0303"), QString(), 0),
        LigneExtraSCI(QStringLiteral("SSCIIA°03NOM"), QStringLiteral("Oublié"), 0),
    };
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecup2072_2011")));
    // The two prefixes are the new lists: 72CA21 receives partner 01 of the first old list, 72CA81
    // the partner of the second.
    const QString requete = QStringLiteral("SELECT EC_CODE, EC_LIB, EC_V0 FROM EXTRA_COMPTABLE WHERE (EC_CODE LIKE \"72CA21°*\") OR (EC_CODE LIKE \"72CA81°*\") ORDER BY EC_CODE");
    const QStringList apres = banc.LireDossier(requete);
    // Old partner 02 becomes 01, since numbering starts afresh in the second list, and its name
    // goes to DEN instead of NOM. It has no address rows because none of its parts exist. For
    // partner 01, the street and the post code are each written under two codes, ADR with VOIE and
    // CODP with CP. The suffix XYZ leads to no copy, and neither does partner 03, whose share
    // count is 0.
    EXPECT_EQ(apres, (QStringList{QStringLiteral("72CA21°01ADR|12 rue de la Paix|0"), QStringLiteral("72CA21°01CODP|75001|0"),
                                  QStringLiteral("72CA21°01CP|75001|0"), QStringLiteral("72CA21°01NOM|Dupont %3|0"),
                                  QStringLiteral("72CA21°01PART01||100"), QStringLiteral("72CA21°01VOIE|12 rue de la Paix|0"),
                                  QStringLiteral("72CA81°01DEN|SCI Les Pins|0"), QStringLiteral("72CA81°01PART01||40")}));
    // Done once: a second run adds nothing.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecup2072_2011")));
    // Equality covers duplicates as well as changed values: a partner numbered again as 02 would
    // add rows under the same prefix.
    EXPECT_EQ(banc.LireDossier(requete), apres);
}

struct CasAssocieSCI {
    std::string Nom;
    QString Source;
    QStringList Apres;   // codes under the prefix "P°", sorted
};
KWE_CAS_NOMME(CasAssocieSCI, Nom)

class MAJDonneesSCIAssocie : public ::testing::TestWithParam<CasAssocieSCI> {};

// The copy routine is called directly with a source code and the target prefix "P°", apart from
// the step that chooses both. The two digits it reads after the degree sign select the partner's
// rows.
TEST_P(MAJDonneesSCIAssocie, CopiesThePartnerOfTheTwoDigitsAfterTheDegreeSign)
{
    const CasAssocieSCI& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // Rows are present for AB as well as for 07. The empty result expected for SSCIIA°AB03
    // therefore comes from the refusal of letters, not from a lack of data to copy.
    d.Lignes = {LigneExtraSCI(QStringLiteral("SSCIIA°AB03"), QString(), 5), LigneExtraSCI(QStringLiteral("SSCIIA°ABNOM"), QStringLiteral("X"), 0),
                LigneExtraSCI(QStringLiteral("SSCIIA°07COM"), QStringLiteral("Lyon"), 0), LigneExtraSCI(QStringLiteral("SSCIIA°07PAY"), QStringLiteral("FR"), 0),
                LigneExtraSCI(QStringLiteral("SCI_PARTS_US_A°07"), QString(), 3), LigneExtraSCI(QStringLiteral("SCI_PARTS_NP_A°07"), QString(), 4),
                LigneExtraSCI(QStringLiteral("SSCIIA°07BT"), QStringLiteral("bis"), 0)};
    banc.ConstruireDossier(d);
    // RecupererAssocie2072 works on an open base, which the bench supplies for the length of this
    // call.
    banc.SurDossier([&](TKWEDataBase& Base) { RecupererAssocie2072(Base, c.Source, QStringLiteral("P°")); });
    QStringList lu = banc.LireDossier(QStringLiteral("SELECT EC_CODE, EC_LIB, EC_V0 FROM EXTRA_COMPTABLE WHERE EC_CODE LIKE \"P°*\""));
    QStringList attendu = c.Apres;
    lu.sort();
    attendu.sort();
    EXPECT_EQ(lu, attendu);
}

// SSCIIA0703 contains the digits 07 but no degree sign, so nothing is copied. In the last case,
// PART01 is 3 from the US line and not 4 from the NP line. The town and the country are each
// written under a short and a long code, and "bis" alone makes up the street, with no number
// before it and no stray space.
INSTANTIATE_TEST_SUITE_P(
    Associes, MAJDonneesSCIAssocie,
    ::testing::Values(CasAssocieSCI{"lettres_apres_le_degre", QStringLiteral("SSCIIA°AB03"), {}},
                      CasAssocieSCI{"sans_degre", QStringLiteral("SSCIIA0703"), {}},
                      // The two share lines of the SCI_PARTS family map to one key: the first wins.
                      CasAssocieSCI{"commune_pays_parts_et_bis_seul",
                                    QStringLiteral("SCI_PARTS_US_A°07"),
                                    {QStringLiteral("P°ADR|bis|0"), QStringLiteral("P°COM|Lyon|0"), QStringLiteral("P°COMMUNE|Lyon|0"),
                                     QStringLiteral("P°PART01||3"), QStringLiteral("P°PAY|FR|0"), QStringLiteral("P°PAYS|FR|0"),
                                     QStringLiteral("P°VOIE|bis|0")}}),
    kwetest::NomDuCas());

// ---- Tax regime ----

struct CasRegimeSCI {
    // Valeurs is used for the SCI profile alone, as the other profile gets no dossier base.
    std::string Nom;
    QString Profil;
    std::vector<std::pair<QString, QString>> Valeurs;   // EC_CODE, EC_LIB
    QString Regime;                                      // DOS_REG_FISC afterwards
};
KWE_CAS_NOMME(CasRegimeSCI, Nom)

class MAJDonneesSCIRegime : public ::testing::TestWithParam<CasRegimeSCI> {};

// A property company gets RN when box 72CA2172C holds X or when a partner of the second list has a
// name, and RS otherwise. The decision is read in the dossier base and written to DOSSIER in the
// common base.
TEST_P(MAJDonneesSCIRegime, SetsTheRegimeOfAPropertyCompanyOnly)
{
    const CasRegimeSCI& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierCompta();
    for (const char* dos : {"D1", "D2"})
        commun.Lignes.push_back(LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                                         {QStringLiteral("DOS_CODE"), QLatin1String(dos)},
                                                                         {QStringLiteral("PR_CODE"), c.Profil},
                                                                         {QStringLiteral("DOS_REG_FISC"), QStringLiteral("??")}}));
    // The regime is stored in the common base, so the step needs it bound in the case without a
    // dossier base too.
    banc.LierCommun(banc.ConstruireCommune(commun));
    if (c.Profil == QLatin1String("SCI")) {
        kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
        // The amounts are 0 throughout, so the regime can depend on the codes and their labels
        // only.
        for (const auto& [code, lib] : c.Valeurs)
            d.Lignes.push_back(LigneExtraSCI(code, lib, 0));
        banc.ConstruireDossier(d);
    }
    // Without a property company no dossier base is opened: there is none to open.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRFSCI")));
    // The common base is read from its file, not through the dossier, since the result is stored
    // there.
    EXPECT_EQ(kwemajcompta::TBancMAJCompta::Lire(banc.Rep() + QStringLiteral("/C_COMMUN.MDB"),
                                                 QStringLiteral("SELECT DOS_CODE, DOS_REG_FISC FROM DOSSIER ORDER BY DOS_CODE")),
              (QStringList{QStringLiteral("D1|") + c.Regime, QStringLiteral("D2|??")}));
}

// The second case holds N in the box, so RN can come only from the partner 72CA81°01DEN. The third
// names a partner of the first list, 72CA21, which does not count, and gets RS.
INSTANTIATE_TEST_SUITE_P(
    Regimes, MAJDonneesSCIRegime,
    ::testing::Values(CasRegimeSCI{"case_72c_cochee", QStringLiteral("SCI"), {{QStringLiteral("72CA2172C"), QStringLiteral("X")}}, QStringLiteral("RN")},
                      CasRegimeSCI{"associe_de_la_seconde_liste", QStringLiteral("SCI"),
                                   {{QStringLiteral("72CA2172C"), QStringLiteral("N")}, {QStringLiteral("72CA81°01DEN"), QStringLiteral("SCI Les Pins")}},
                                   QStringLiteral("RN")},
                      CasRegimeSCI{"ni_case_ni_associe", QStringLiteral("SCI"), {{QStringLiteral("72CA21°01NOM"), QStringLiteral("Dupont")}},
                                   QStringLiteral("RS")},
                      CasRegimeSCI{"profil_autre_que_sci", QStringLiteral("BIC"), {}, QStringLiteral("??")}),
    kwetest::NomDuCas());

// ---- Form 2036 ----

TEST(MAJDonneesSCI2036, CopiesTheSeriesOnceAndCountsThePage)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // A copied code drops its S if it has one, then its 36, and takes the prefix 36°01: S362321
    // becomes 36°012321, 3623113 becomes 36°0123113 and S365112 becomes 36°015112. The rows mix
    // sources with and without S, one that matches no pattern and a leftover of an earlier copy.
    d.Lignes = {
        LigneExtraSCI(QStringLiteral("3623113"), QStringLiteral("Martin"), 7),    // partner 1 of the numbered series
        LigneExtraSCI(QStringLiteral("S3623310"), QString(), 0),                   // not a source: S3623?10 is no pattern
        LigneExtraSCI(QStringLiteral("S362321"), QStringLiteral("frais"), 2.5),   // S3623?1, partner 2
        LigneExtraSCI(QStringLiteral("36241"), QStringLiteral("total"), 11),      // no "?": copied once
        LigneExtraSCI(QStringLiteral("S365112"), QString(), 8),                    // S365?kk, partner 1, line 12
        LigneExtraSCI(QStringLiteral("36°01N5"), QStringLiteral("old"), 0),       // an older copy, deleted first
        LigneExtraSCI(QStringLiteral("365NBPAGE"), QString(), 4),
        LigneExtraSCI(QStringLiteral("S3622A3"), QStringLiteral("rés"), 6),       // result distribution
        LigneExtraSCI(QStringLiteral("S3622E61"), QString(), 3),
    };
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecup2036_2012")));
    // The query has no filter, so a row that should have been deleted, or one copied by mistake,
    // shows up beside the expected ones.
    const QString requete = QStringLiteral("SELECT EC_CODE, EC_LIB, EC_V0 FROM EXTRA_COMPTABLE ORDER BY EC_CODE");
    QStringList apres = banc.LireDossier(requete);
    // The page is counted in two places: 36°01N1 is created with the label 1, and 365NBPAGE goes
    // from 4 to 1. The old 36°01N5 is gone. S3622E61 is no longer there under its old code; its
    // amount 3 is in 36°0122E61, next to a 36°0122E62 at 0. The other sources stay beside their
    // copies. NULL and an empty label are told apart.
    QStringList attendu{QStringLiteral("36°0122A3|rés|6"),  QStringLiteral("36°0122E61|NULL|3"), QStringLiteral("36°0122E62|NULL|0"),
                        QStringLiteral("36°0123113|Martin|7"), QStringLiteral("36°012321|frais|2.5"), QStringLiteral("36°01241|total|11"),
                        QStringLiteral("36°015112||8"),  QStringLiteral("36°01N1|1|NULL"),   QStringLiteral("3623113|Martin|7"),
                        QStringLiteral("36241|total|11"),    QStringLiteral("365NBPAGE|NULL|1"),  QStringLiteral("S3622A3|rés|6"),
                        QStringLiteral("S362321|frais|2.5"), QStringLiteral("S3623310||0"),      QStringLiteral("S365112||8")};
    // The engine's order need not be that of QStringList, above all with a degree sign in the
    // codes, so both lists are sorted here.
    apres.sort();
    attendu.sort();
    EXPECT_EQ(apres, attendu);
    // Done once: the guards leave a second run without effect.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecup2036_2012")));
    // A second copy would add duplicate codes and a second page would raise the count, so the
    // comparison with the same list covers both.
    QStringList encore = banc.LireDossier(requete);
    encore.sort();
    EXPECT_EQ(encore, attendu);
}

// ---- Registry ----

TEST(MAJDonneesSCIRegistre, EveryAccountingStepResolvesByName)
{
    // The names must be declared before they are listed. Calling this here keeps the test
    // independent of the ones run before it.
    DeclarerEtapesMAJCompta();
    const QStringList noms = NomsEtapesMAJCompta();
    // These are the five steps exercised above. Asking for them by name catches a missing
    // declaration, which the loop over the declared names could not see.
    for (const char* n : {"TTransfertLISTE_DOSSIERVersPARAMETRE", "TRecupDateRappro", "TMajRecup2072_2011", "TMajRFSCI", "TMajRecup2036_2012"})
        EXPECT_TRUE(noms.contains(QLatin1String(n))) << n;
    // The path "x" names no base built here. Steps are created and destroyed at once without being
    // executed, so this checks that a declared name leads to an object, not that the step works.
    for (const QString& n : noms)
        EXPECT_TRUE(TExecuter::Creer(n, QStringLiteral("x")) != nullptr) << n.toStdString();
}

}   // namespace
