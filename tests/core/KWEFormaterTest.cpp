// Field-kind formatting, custom masks and the framework's rounding rules.
#include "core/U_KWEException.h"
#include "core/U_KWEFormater.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"
#include <QLocale>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Every test starts and ends with the options at their start-up values.
class KWEFormaterTest : public ::testing::Test {
protected:
    // The options are static members shared by the whole process. Resetting on both sides shields
    // a test from what ran before it, and what runs after from its own changes, even when an
    // assertion cuts it short.
    void SetUp() override { Reinitialiser(); }
    void TearDown() override { Reinitialiser(); }
    static void Reinitialiser()
    {
        KWEFormater::SansCentimes = false;
        KWEFormater::NbDecimalesMonetaires = 2;
    }
};

// Chn is the raw value as text, with a decimal comma. For atcPersonnalise it also carries the
// mask, after a semicolon.
struct CasChaine {
    const char* Nom;
    const char* Chn;
    TKWETypeChamp Fmt;
    const char* Attendu;
};
KWE_CAS_NOMME(CasChaine, Nom)

const CasChaine CasChaines[] = {
    {"montant groupe par milliers", "1234567,891", atcMonnetaire, "1 234 567,89"},
    {"comptable negatif entre parentheses", "-1234,5", atcMonnetaireCpt, "(1 234,50)"},
    {"comptable positif sans parentheses", "1234,5", atcMonnetaireCpt, "1 234,50"},
    {"sans centimes arrondi loin de zero", "2,5", atcMonnetaireSansCts, "3"},
    {"sans centimes negatif arrondi loin de zero", "-2,5", atcMonnetaireSansCts, "-3"},
    {"sans centimes sous un demi vaut zero", "0,4", atcMonnetaireSansCts, "0"},
    {"sans zero ni centimes sous un demi vide", "0,4", atcMonnetaireSansZeroEtCts, ""},
    {"sans zero ni centimes negatif sous un demi vide", "-0,49", atcMonnetaireSansZeroEtCtsCpt,
     ""},
    {"sans zero ni centimes un demi donne un", "0,5", atcMonnetaireSansZeroEtCts, "1"},
    {"sans centimes comptable groupe", "-1234567,5", atcMonnetaireSansCtsCpt, "(1 234 568)"},
    {"sans zero comptable", "-1234,5", atcMonnetaireSansZeroCpt, "(1 234,50)"},
    {"zero monetaire", "0", atcMonnetaire, "0,00"},
    {"texte vide compte pour zero", "", atcMonnetaire, "0,00"},
    {"zero sans zero vide", "0", atcMonnetaireSansZero, ""},
    {"arrondi a zero devient zero", "0,004", atcMonnetaire, "0,00"},
    {"pourcentage au-dela de 1000", "1000,5", atcPourcentage, "N/S"},
    {"pourcentage negatif au-dela de 1000", "-1000,5", atcPourcentage, "N/S"},
    {"pourcentage de 1000", "1000", atcPourcentage, "1 000,00"},
    {"pourcentage zero vide", "0", atcPourcentage, ""},
    {"numerique decimales utiles", "12,5", atcNumerique, "12,5"},
    {"numerique entier sans separateur", "12", atcNumerique, "12"},
    {"numerique non groupe", "-1234567,125", atcNumerique, "-1234567,125"},
    {"numerique zero", "0", atcNumerique, "0"},
    // 2,675 is 2,67499999... in binary: the 1E-8 tolerance makes it a half.
    {"demi binaire arrondi vers le haut", "2,675", atcMonnetaire, "2,68"},
    {"demi binaire negatif", "-2,675", atcMonnetaire, "-2,68"},
    {"quatre decimales", "1234,5", atc4Decimales, "1 234,5000"},
    {"quatre decimales zero", "0", atc4Decimales, "0,0000"},
    {"quatre decimales sans zeros", "0", atc4DecimalesSansZeros, ""},
    {"trois decimales", "2,0005", atc3DecimalesSansZeros, "2,001"},
    {"cinq decimales", "1,123456", atc5Decimales, "1,12346"},
    {"cinq decimales zero", "0", atc5Decimales, "0,00000"},
    {"jamais de blanc apres le signe", "-123456,78", atcMonnetaire, "-123 456,78"},
    {"15 caracteres groupes", "123456789012,5", atcMonnetaire, "123 456 789 012,50"},
    {"16 caracteres non groupes", "1234567890123,45", atcMonnetaire, "1234567890123,45"},
    // The minus sign does not count in the 15 characters: an amount and its opposite alike.
    {"15 caracteres negatif groupe", "-999999999999,99", atcMonnetaire, "-999 999 999 999,99"},
    {"16 caracteres negatif non groupe", "-1234567890123,45", atcMonnetaire, "-1234567890123,45"},
    {"15 caracteres negatif comptable groupe", "-999999999999,99", atcMonnetaireCpt, "(999 999 999 999,99)"},
    {"15 caracteres negatif quatre decimales", "-1234567890,1234", atc4Decimales, "-1 234 567 890,1234"},
    {"alphanumerique zero", "0", atcAlphaNum, "0"},
    {"date courte depuis un numero de serie", "45356", atcDate1, "05/03/24"},
    {"date longue depuis un numero de serie", "45356", atcDate2, "05/03/2024"},
    {"date nulle vide", "0", atcDate2, ""},
    {"masque personnalise", "123456789;xxx xxx xxx", atcPersonnalise, "123 456 789"},
};

// WithParamInterface adds the parameter without a second ::testing::Test base, so the option reset
// inherited from KWEFormaterTest applies to each row.
class KWEFormaterChaineTest : public KWEFormaterTest,
                              public ::testing::WithParamInterface<CasChaine> {};

TEST_P(KWEFormaterChaineTest, DonneLeTexteAttendu)
{
    const CasChaine& c = GetParam();
    EXPECT_EQ(KWEFormater::Chaine(QString::fromUtf8(c.Chn), c.Fmt), QString::fromUtf8(c.Attendu));
}

INSTANTIATE_TEST_SUITE_P(Cas, KWEFormaterChaineTest, ::testing::ValuesIn(CasChaines),
                         [](const ::testing::TestParamInfo<CasChaine>& info) {
                             // The name is copied because it is about to be changed. GoogleTest
                             // takes just letters, digits and underscores, so "pourcentage au-dela
                             // de 1000" becomes "pourcentage_au_dela_de_1000". Two rows must still
                             // differ after this replacement.
                             std::string nom = info.param.Nom;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             for (char& ch : nom)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return nom;
                         });

TEST_F(KWEFormaterTest, DivisionParZeroVidePourChaqueTypeNumerique)
{
    // The loop walks the enumeration by value, so it relies on atcAlphaNum and atc5Decimales being
    // its two ends with no gap between them. A kind added beyond atc5Decimales would not be
    // covered.
    for (int k = atcAlphaNum; k <= atc5Decimales; ++k) {
        const auto fmt = TKWETypeChamp(k);
        // Custom and date kinds read their text differently and are not expected to know the
        // division-by-zero marker.
        if (fmt == atcPersonnalise || fmt == atcDate1 || fmt == atcDate2)
            continue;
        EXPECT_EQ(KWEFormater::Chaine(QStringLiteral("#DPZ"), fmt), QString()) << "type " << k;
    }
}

TEST_F(KWEFormaterTest, NombreEcritLeFlottantPuisLeFormate)
{
    EXPECT_EQ(KWEFormater::Nombre(1234567.891, atcMonnetaire), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(KWEFormater::Nombre(-1234.5, atcMonnetaireCpt), QStringLiteral("(1 234,50)"));
    // In binary, 0.1 + 0.2 is 0.30000000000000004. The number must be written with fewer digits
    // than that before it is formatted, or the stray 4 would show.
    EXPECT_EQ(KWEFormater::Nombre(0.1 + 0.2, atcNumerique), QStringLiteral("0,3"));
}

TEST_F(KWEFormaterTest, SansCentimesPasseParLesTypesSansCentimes)
{
    // The option turns a monetary kind into its without-cents counterpart before formatting, so
    // rounding, parentheses and blank zeros follow that kind's rules. -12,5 in the accounting kind
    // becomes "(13)".
    KWEFormater::SansCentimes = true;
    EXPECT_EQ(KWEFormater::Chaine(QStringLiteral("12,5"), atcMonnetaire), QStringLiteral("13"));
    EXPECT_EQ(KWEFormater::Chaine(QStringLiteral("-12,5"), atcMonnetaireCpt), QStringLiteral("(13)"));
    // 0,4 rounds to 0 first and is then blanked, because this kind shows no zero.
    EXPECT_EQ(KWEFormater::Chaine(QStringLiteral("0,4"), atcMonnetaireSansZero), QString());
    EXPECT_EQ(KWEFormater::Zero(atcMonnetaire), QStringLiteral("0"));
    // Kinds without a without-cents form keep their decimals.
    EXPECT_EQ(KWEFormater::Chaine(QStringLiteral("1,5"), atc4Decimales), QStringLiteral("1,5000"));
}

TEST_F(KWEFormaterTest, TexteNonNumeriqueLeveEConvertError)
{
    // Empty text is an error for a date, whereas monetary kinds count it as zero. "12x" shows that
    // a number followed by other characters is refused, and "99999999" that a serial number past
    // the calendar is too.
    for (const auto& [chn, fmt] : {std::pair{"abc", atcMonnetaire}, std::pair{"12x", atcNumerique},
                                   std::pair{"", atcDate2}, std::pair{"99999999", atcDate2},
                                   std::pair{"abc;jj/mm/aaaa", atcPersonnalise}}) {
        // The exception is caught by hand so that its message can be compared. ADD_FAILURE lets
        // the loop go on to the next value.
        try {
            KWEFormater::Chaine(QString::fromUtf8(chn), fmt);
            ADD_FAILURE() << "aucune exception pour " << chn;
        } catch (const EConvertError& e) {
            // Chaine gives one message whatever the cause. The bad custom date raises "Format de
            // date incorrect !" when ChainePersonnalisee is called directly, and that text is
            // replaced on the way through Chaine.
            EXPECT_EQ(e.Message(), QStringLiteral("Paramètre incorrect dans le formatage de chaine !"));
        }
    }
}

TEST_F(KWEFormaterTest, ZeroParType)
{
    // Zero gives what a kind shows for a nil amount: blank for percentages and the without-zero
    // kinds, decimals where the kind has them. Custom and date kinds fall back to "0", unlike
    // Chaine, which leaves a nil date blank.
    const struct {
        TKWETypeChamp Fmt;
        const char* Attendu;
    } cas[] = {
        {atcAlphaNum, "0"}, {atcNumerique, "0"}, {atcMonnetaire, "0,00"}, {atcPourcentage, ""},
        {atcMonnetaireSansZeroEtCts, ""}, {atcMonnetaireSansZero, ""}, {atc4Decimales, "0,0000"},
        {atcMonnetaireSansCts, "0"}, {atcMonnetaireCpt, "0,00"}, {atcMonnetaireSansZeroEtCtsCpt, ""},
        {atcMonnetaireSansZeroCpt, ""}, {atcMonnetaireSansCtsCpt, "0"}, {atcPersonnalise, "0"},
        {atcDate1, "0"}, {atcDate2, "0"}, {atc4DecimalesSansZeros, ""}, {atc3DecimalesSansZeros, ""},
        {atc5Decimales, "0,00000"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWEFormater::Zero(c.Fmt), QString::fromUtf8(c.Attendu)) << "type " << int(c.Fmt);

    // The number of decimals is read at the time of the call, so changing the option takes effect
    // at once. TearDown puts back 2.
    KWEFormater::NbDecimalesMonetaires = 3;
    EXPECT_EQ(KWEFormater::Zero(atcMonnetaireCpt), QStringLiteral("0,000"));
}

TEST_F(KWEFormaterTest, TypesSansCentimes)
{
    // A kind with a without-cents form is mapped to it, keeping its accounting style and its blank
    // zero. The others come back unchanged: atc4Decimales stays itself, while
    // atc4DecimalesSansZeros turns into the blank-zero monetary kind.
    const std::pair<TKWETypeChamp, TKWETypeChamp> cas[] = {
        {atcMonnetaire, atcMonnetaireSansCts},
        {atcMonnetaireSansZero, atcMonnetaireSansZeroEtCts},
        {atc4DecimalesSansZeros, atcMonnetaireSansZeroEtCts},
        {atc3DecimalesSansZeros, atcMonnetaireSansZeroEtCts},
        {atcMonnetaireCpt, atcMonnetaireSansCtsCpt},
        {atcMonnetaireSansZeroCpt, atcMonnetaireSansZeroEtCtsCpt},
        {atc4Decimales, atc4Decimales},
        {atcPourcentage, atcPourcentage},
        {atcMonnetaireSansCts, atcMonnetaireSansCts},
    };
    for (const auto& [de, vers] : cas)
        EXPECT_EQ(KWEFormater::EstFormatMonnetaireSansCts(de), vers) << "type " << int(de);
}

TEST_F(KWEFormaterTest, Dates)
{
    // The time is the fractional part of the value. It is added to check that it affects neither
    // the day nor the text.
    const TDateTime d = EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0);
    EXPECT_EQ(KWEFormater::Date(d, atcDate1), QStringLiteral("05/03/24"));
    EXPECT_EQ(KWEFormater::Date(d, atcDate2), QStringLiteral("05/03/2024"));
    // A kind that is not a date gives this fixed text instead of an exception.
    EXPECT_EQ(KWEFormater::Date(d, atcMonnetaire), QStringLiteral("00/00/00"));
    // Zero means no date, so it is left blank rather than shown as the first day of the calendar.
    EXPECT_EQ(KWEFormater::Date(0, atcDate2), QString());
    // Without a kind, the long form with a four-digit year is used.
    EXPECT_EQ(KWEFormater::Date(d), QStringLiteral("05/03/2024"));
    EXPECT_EQ(KWEFormater::Date(0), QString());
    EXPECT_EQ(KWEFormater::Date(-3), QString());
    EXPECT_EQ(KWEFormater::Date(1e12), QString());   // beyond the calendar: no exception
    // Year, month and day in that order, with no separator, make file names sort by date.
    EXPECT_EQ(KWEFormater::DatePourFichier(d), QStringLiteral("20240305"));
}

TEST_F(KWEFormaterTest, ChainePersonnalisee)
{
    // Each "x" takes the next character of the value and other characters are copied, so
    // "1234;XX-XX" gives "12", the dash, then "34". In the row with A and B, "x" keeps consuming
    // after B: three blanks, one for the exhausted value, five, then one more make ten at the end.
    // In a date mask the year's digits are used in turn, so six "a" give 2024 and then 20 again.
    const struct {
        const char* Chn;
        const char* Attendu;
    } cas[] = {
        {"123456789;xxx xxx xxx", "123 456 789"},
        {"Ab 12;@xxx", "Ab 12"},           // "@": the value as it is
        {"   ;xxx", ""},                   // blank value
        {"12;xxxx", "12  "},               // value exhausted: blanks
        {"123456;xx", "12"},               // characters beyond the last "x" dropped
        {"1234;XX-XX", "12-34"},           // the mask's case is ignored
        {"AB;x\"x~x_x", "A  B          "},  // " two blanks, ~ three, _ five
        {"15/03/2024;jj/mm/aaaa", "15/03/2024"},
        {"15/03/2024;jj.mm.aa", "15.03.24"},
        {"15/03/2024;aaaaaa", "202420"},   // four "a" at most, cycling
        {"15/03/2024;aaa", "202"},
        {"45366;jj/mm/aaaa", "15/03/2024"},  // a serial number
        {"0;jj/mm/aaaa", ""},
        {"15/03/2024;dddd jj mmmm aaaa", "vendredi 15 mars 2024"},
        {"15/03/2024;mmm aaaa", "mars 2024"},
        {"5/3/24;jj/mm/aaaa", "05/03/2024"},  // a short typed date gives the same digits
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWEFormater::ChainePersonnalisee(QString::fromUtf8(c.Chn)),
                  QString::fromUtf8(c.Attendu))
            << c.Chn;
}

TEST_F(KWEFormaterTest, MasqueDateSurUneValeurQuiNEstPasUneDate)
{
    // Three ways of not being a date: plain text, a day missing from its month, and a number too
    // large to be a serial date.
    for (const char* chn : {"abc;jj/mm/aaaa", "31/02/2024;jj/mm/aaaa", "1e9;jj/mm/aaaa"}) {
        try {
            KWEFormater::ChainePersonnalisee(QString::fromUtf8(chn));
            ADD_FAILURE() << "aucune exception pour " << chn;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Format de date incorrect !")) << chn;
        }
    }
}

TEST_F(KWEFormaterTest, FormatsDeDate)
{
    EXPECT_TRUE(KWEFormater::EstFormatDatePerso(QStringLiteral("jj/mm/aaaa")));
    EXPECT_TRUE(KWEFormater::EstFormatDatePerso(QStringLiteral("JJ/MM/AAAA")));
    EXPECT_TRUE(KWEFormater::EstFormatDatePerso(QStringLiteral("dddd")));
    // Four "d" write the day's name and are enough to make a date mask, but three are not.
    EXPECT_FALSE(KWEFormater::EstFormatDatePerso(QStringLiteral("ddd")));
    // A leading "@" asks for the value as it is, so the date letters after it don't count.
    EXPECT_FALSE(KWEFormater::EstFormatDatePerso(QStringLiteral("@jj")));
    EXPECT_FALSE(KWEFormater::EstFormatDatePerso(QStringLiteral("xxx xxx")));
    // The two date kinds are dates by themselves and need no mask. The mask decides for
    // atcPersonnalise and is ignored for the other kinds, as the last check shows with a valid
    // date mask.
    EXPECT_TRUE(KWEFormater::EstFormatDate(atcDate1, QString()));
    EXPECT_TRUE(KWEFormater::EstFormatDate(atcDate2, QString()));
    EXPECT_TRUE(KWEFormater::EstFormatDate(atcPersonnalise, QStringLiteral("mm/aaaa")));
    EXPECT_FALSE(KWEFormater::EstFormatDate(atcPersonnalise, QStringLiteral("xx xx")));
    EXPECT_FALSE(KWEFormater::EstFormatDate(atcMonnetaire, QStringLiteral("mm/aaaa")));
}

// The text must not depend on the C locale nor on Qt's default locale.
TEST_F(KWEFormaterTest, MemeTexteQuelQueSoitLeLocale)
{
    // Passing nullptr reads the locale without changing it. The text is copied because a later
    // setlocale call may overwrite the buffer it points to.
    const std::string ancienC = std::setlocale(LC_ALL, nullptr);
    // A default-constructed QLocale is a copy of the current default, kept so that it can be put
    // back.
    const QLocale ancienQt;
    // A lambda, so that the same texts are formatted anew under each locale. The samples cover
    // grouping, the decimal comma, and day and month names, the parts a locale could alter.
    const auto textes = [] {
        return QStringList{KWEFormater::Nombre(1234567.891, atcMonnetaire),
                           KWEFormater::Nombre(-1234.5, atcMonnetaireCpt),
                           KWEFormater::Chaine(QStringLiteral("12,5"), atcNumerique),
                           KWEFormater::Date(EncodeDate(2024, 3, 15), atcDate2),
                           KWEFormater::ChainePersonnalisee(QStringLiteral("15/03/2024;dddd mmmm"))};
    };
    const QStringList attendu{QStringLiteral("1 234 567,89"), QStringLiteral("(1 234,50)"),
                              QStringLiteral("12,5"), QStringLiteral("15/03/2024"),
                              QStringLiteral("vendredi mars")};

    // The C locale and Qt's default are separate settings, so both are changed.
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    const QStringList sousC = textes();
    // fr_FR.UTF-8 may be missing on the machine; Qt's French locale is always there.
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    // If setlocale can't find the French locale it fails and leaves C.UTF-8 in force, so this pass
    // still tests Qt's side.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QStringList sousFr = textes();
    // The C locale is not touched here, so this pass combines English in Qt with whatever the
    // previous step left.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList sousEn = textes();

    // Both settings are process-wide. They are restored before the comparisons, so that neither
    // these nor later tests run under a changed locale.
    std::setlocale(LC_ALL, ancienC.c_str());
    QLocale::setDefault(ancienQt);
    EXPECT_EQ(sousC, attendu);
    EXPECT_EQ(sousFr, attendu);
    EXPECT_EQ(sousEn, attendu);
}

// ---- Rounding ----

TEST_F(KWEFormaterTest, ArrondiDemiLoinDeZeroAvecTolerance)
{
    // Halves go away from zero. 2.4999999999 is 1E-10 short of a half, within the tolerance, and
    // gives 3, while 2.49 is well outside it and gives 2. At 1e15 a double can still hold the half
    // exactly, so the result must be right to the last digit of the 64-bit integer.
    const std::pair<double, int64_t> cas[] = {
        {2.5, 3}, {-2.5, -3}, {2.4999999999, 3}, {2.49, 2}, {2.51, 3}, {0.5, 1},
        {-0.4, 0}, {0, 0}, {1.5, 2}, {1e15 + 0.5, 1000000000000001LL},
    };
    for (const auto& [x, attendu] : cas)
        EXPECT_EQ(KWEFormater::Arrondi(x), attendu) << x;
}

TEST_F(KWEFormaterTest, ArrondiDefautDemiVersZero)
{
    // An exact half goes towards zero, and the value must pass it by enough to go the other way:
    // 2.5001 gives 3, but the excess in 2.50004 is too small to count and gives 2. Negative values
    // mirror positive ones.
    const std::pair<double, int64_t> cas[] = {
        {2.5, 2}, {2.5001, 3}, {-2.5, -2}, {-2.5001, -3}, {2.50004, 2}, {2.99999, 3}, {2.4, 2},
    };
    for (const auto& [x, attendu] : cas)
        EXPECT_EQ(KWEFormater::ArrondiDefaut(x), attendu) << x;
}

// This is a ceiling: whole numbers stay as they are and the slightest listed excess, 0.0001,
// already gives 1. For negative values up means towards zero, so -0.7 gives 0.
TEST_F(KWEFormaterTest, ArrondiSuperieurVersLHaut)
{
    // -2.3 gives -2: rounding up never moves a negative value further than its integer above.
    const std::pair<double, int64_t> cas[] = {
        {2.1, 3}, {2, 2}, {-2.3, -2}, {-2, -2}, {0.0001, 1}, {-0.7, 0},
    };
    for (const auto& [x, attendu] : cas)
        EXPECT_EQ(KWEFormater::ArrondiSuperieur(x), attendu) << x;
}

TEST_F(KWEFormaterTest, ArrondiDecimalEtMonetaire)
{
    // 2.675 and 1.005 are both stored slightly below the half they stand for. Without the
    // tolerance they would come out as 2.67 and 1.00.
    EXPECT_DOUBLE_EQ(KWEFormater::ArrondiDecimal(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(KWEFormater::ArrondiDecimal(-2.675, 2), -2.68);
    EXPECT_DOUBLE_EQ(KWEFormater::ArrondiDecimal(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(KWEFormater::ArrondiDecimal(-1234.5, 2), -1234.5);
    EXPECT_DOUBLE_EQ(KWEFormater::ArrondiDecimal(12, 2), 12);
    EXPECT_DOUBLE_EQ(KWEFormater::ArrondiDecimal(0.12345, 4), 0.1235);
    // Currency counts in ten-thousandths, so 2.68 is 26800 raw and -0.01 is -100. Comparing raw
    // values keeps floating-point error out of the check.
    EXPECT_EQ(KWEFormater::ArrondiMonnetaire(2.675), Currency::FromRaw(26800));
    EXPECT_EQ(KWEFormater::ArrondiMonnetaire(-0.005), Currency::FromRaw(-100));
    EXPECT_EQ(KWEFormater::ArrondiMonnetaire(1234567.891), Currency::FromRaw(12345678900LL));
}

TEST_F(KWEFormaterTest, ArrondiHorsLimitesLeve)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e19 is beyond a signed 64-bit integer, whose limit is about 9.22e18. Converting it, or a
    // NaN, is undefined in C++, so the range must be tested before the conversion.
    EXPECT_THROW(KWEFormater::Arrondi(1e19), EKWEException);
    EXPECT_THROW(KWEFormater::Arrondi(nan), EKWEException);
    EXPECT_THROW(KWEFormater::ArrondiSuperieur(-1e19), EKWEException);
    EXPECT_THROW(KWEFormater::ArrondiDefaut(std::numeric_limits<double>::infinity()), EKWEException);
    // 1e300 reads as a valid number and fails only at rounding. Through Chaine that failure comes
    // out as EConvertError, so its callers have one type to catch.
    EXPECT_THROW(KWEFormater::Chaine(QStringLiteral("1e300"), atcMonnetaireSansCts), EConvertError);
}

TEST_F(KWEFormaterTest, DureeEnAnneesEtMois)
{
    // The fraction of a year is multiplied by 12 and rounded: 2.5 gives 2 years 6 months, and 0.04
    // gives 0.48, hence 0. For 1.99 the 11.88 months round to 12 and are not carried into the
    // year. Anything past the top is held at 99 years 12 months, as 100.2 shows.
    const struct {
        double Duree;
        int Annee, Mois;
    } cas[] = {
        {2.5, 2, 6}, {1.99, 1, 12}, {0.04, 0, 0}, {100.2, 99, 12}, {99.5, 99, 6},
    };
    for (const auto& c : cas) {
        // Starting from -1, a value no row expects, reveals an output the call failed to set.
        int annee = -1, mois = -1;
        KWEFormater::ConvertirDureeEnAnneeMois(c.Duree, annee, mois);
        EXPECT_EQ(annee, c.Annee) << c.Duree;
        EXPECT_EQ(mois, c.Mois) << c.Duree;
    }
}

} // namespace
