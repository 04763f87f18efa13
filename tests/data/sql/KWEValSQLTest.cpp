// KWEValSQL and its Jet dialect: literals of texts, numbers, dates and Booleans, the literal of a
// field value by type, and values that try to change the statement.
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Each Jet check below goes through this one const reference. Dialecte() hands back an object that
// must outlive the call, since nothing here copies or owns it.
const KWEValSQLJet& Jet()
{
    return KWEValSQLJet::Dialecte();
}

TEST(KWEValSQLJet, LiterauxDuDialecte)
{
    EXPECT_EQ(Jet().Booleen(true), QStringLiteral("TRUE"));
    EXPECT_EQ(Jet().Booleen(false), QStringLiteral("FALSE"));
    // The text is wrapped in double quotes and each inner one is doubled, so the expected literal
    // ends in three: two for the quote after oui, one to close.
    EXPECT_EQ(Jet().Texte(QStringLiteral("Il a dit \"oui\"")), QStringLiteral("\"Il a dit \"\"oui\"\"\""));
    EXPECT_EQ(Jet().Reel(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(Jet().Reel(-0.25), QStringLiteral("-0.25"));
    // A TDateTime adds a day number and a fraction of a day, so one value feeds the three forms:
    // LaDate drops the fraction, Heure drops the day and DateHeure joins both with a plus sign.
    const TDateTime d = EncodeDate(2024, 2, 29) + EncodeTime(14, 30, 5, 0);
    EXPECT_EQ(Jet().LaDate(d), QStringLiteral("DATESERIAL(2024, 2, 29)"));
    EXPECT_EQ(Jet().Heure(d), QStringLiteral("TIMESERIAL(14, 30, 5)"));
    EXPECT_EQ(Jet().DateHeure(d), QStringLiteral("DATESERIAL(2024, 2, 29) + TIMESERIAL(14, 30, 5)"));
    // Infinity and NaN have no numeric literal in SQL, so the conversion has to throw instead of
    // writing a word the engine would read as a name.
    EXPECT_THROW(Jet().Reel(std::numeric_limits<double>::infinity()), EConvertError);
    EXPECT_THROW(Jet().Reel(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(KWEValSQLJet, DatesEtHeuresDonneesEnTexte)
{
    EXPECT_EQ(Jet().LaDate(QStringLiteral("29/02/2024")), QStringLiteral("DATESERIAL(2024, 2, 29)"));
    // A date given without a time counts as midnight rather than as an error; likewise 14:30 gets
    // zero seconds.
    EXPECT_EQ(Jet().Heure(QStringLiteral("29/02/2024")), QStringLiteral("TIMESERIAL(0, 0, 0)"));
    EXPECT_EQ(Jet().Heure(QStringLiteral("14:30")), QStringLiteral("TIMESERIAL(14, 30, 0)"));
    EXPECT_EQ(Jet().DateHeure(QStringLiteral("29/02/2024 14:30:05")),
              QStringLiteral("DATESERIAL(2024, 2, 29) + TIMESERIAL(14, 30, 5)"));
    EXPECT_EQ(Jet().DateHeure(QStringLiteral("29/02/2024")),
              QStringLiteral("DATESERIAL(2024, 2, 29) + TIMESERIAL(0, 0, 0)"));
    // The shape is right but February has no 31st day: the text must be a real date, not just
    // three numbers to copy into DATESERIAL.
    EXPECT_THROW(Jet().LaDate(QStringLiteral("31/02/2024")), EConvertError);
    EXPECT_THROW(Jet().LaDate(QStringLiteral("1) OR (1=1")), EConvertError);
}

TEST(KWEValSQLJet, BooleenDUnTexte)
{
    // Empty text, 0 and the words faux and false give FALSE, and any other row gives TRUE, even x.
    // This is looser than ValeurChamp, which throws on a Boolean such as Oui.
    const struct {
        const char* Valeur;
        const char* Attendu;
    } cas[] = {
        {"", "FALSE"},     {"0", "FALSE"},     {"Faux", "FALSE"}, {"FAUX", "FALSE"},
        {"faux", "FALSE"}, {"False", "FALSE"}, {"Vrai", "TRUE"},  {"1", "TRUE"},
        {"-1", "TRUE"},    {"x", "TRUE"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Jet().Booleen(QString::fromUtf8(c.Valeur)), QString::fromUtf8(c.Attendu)) << c.Valeur;
    // A character string literal is a text, not a pointer read as a Boolean.
    EXPECT_EQ(Jet().Booleen("FAUX"), QStringLiteral("FALSE"));
}

TEST(KWEValSQLJet, ValeurSelonLeType)
{
    // Numbers are read with a decimal comma and written with a point, so 2,5 becomes 2.5; these
    // rows need the French settings to be in force. Blanks around -7 are dropped, an empty integer
    // is NULL and not 0, and 9000000000 goes past 32 bits. In the second row the four inner quotes
    // are doubled, which keeps the OR inside a single literal.
    const struct {
        const char* Valeur;
        TFieldType Type;
        const char* Attendu;
    } cas[] = {
        {"O\"Neil", ftString, "\"O\"\"Neil\""},
        {"a b\" OR \"1\"=\"1", ftWideString, "\"a b\"\" OR \"\"1\"\"=\"\"1\""},
        {"note", ftMemo, "\"note\""},
        {"42", ftInteger, "42"},
        {" -7 ", ftSmallint, "-7"},
        {"", ftInteger, "NULL"},
        {"9000000000", ftLargeint, "9000000000"},
        {"FAUX", ftBoolean, "FALSE"},
        {"2,5", ftFloat, "2.5"},
        {"-1234,5", ftCurrency, "-1234.5"},
        {"29/02/2024", ftDate, "DATESERIAL(2024, 2, 29)"},
        {"14:30:00", ftTime, "TIMESERIAL(14, 30, 0)"},
        {"29/02/2024 14:30:00", ftDateTime, "DATESERIAL(2024, 2, 29) + TIMESERIAL(14, 30, 0)"},
        {"{A1'}", ftBlob, "\"{A1'}\""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Jet().Valeur(QString::fromUtf8(c.Valeur), c.Type), QString::fromUtf8(c.Attendu)) << c.Valeur;

    // Numbers go into the statement without quotes, so no escaping can contain extra text: the
    // whole value must convert or the call must throw.
    EXPECT_THROW(Jet().Valeur(QStringLiteral("1 OR 1=1"), ftInteger), EConvertError);
    EXPECT_THROW(Jet().Valeur(QStringLiteral("1; DROP TABLE X"), ftFloat), EConvertError);
}

TEST(KWEValSQL, NombresAvecUnPointQuelsQueSoientLesReglages)
{
    // The raw value counts ten-thousandths: 12345000 / 10000 is 1234.5, with trailing zeros
    // dropped, and a raw -1 is the smallest negative amount, -0.0001.
    EXPECT_EQ(KWEValSQL::Monnaie(Currency::FromRaw(12345000)), QStringLiteral("1234.5"));
    EXPECT_EQ(KWEValSQL::Monnaie(Currency::FromRaw(-1)), QStringLiteral("-0.0001"));
    EXPECT_EQ(KWEValSQL::Monnaie(Currency(12)), QStringLiteral("12"));
    EXPECT_EQ(KWEValSQL::Double(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(KWEValSQL::Double(1e20), QStringLiteral("1E20"));
    EXPECT_THROW(KWEValSQL::Double(std::numeric_limits<double>::infinity()), EConvertError);
    EXPECT_EQ(KWEValSQL::BooleenFrancais(true), QStringLiteral("VRAI"));
    EXPECT_EQ(KWEValSQL::BooleenFrancais(false), QStringLiteral("FAUX"));

    TFormatSettings anglais = TFormatSettings::French();
    anglais.DecimalSeparator = QLatin1Char('.');
    // The settings object needs a name: a temporary would be destroyed at the end of this line,
    // before the checks. Output stays the same under a point separator, but ValeurChamp reads its
    // input by these settings, hence 2.5 here and 1234,5 in the French rows.
    ScopedFormatSettings reglages(anglais);
    EXPECT_EQ(KWEValSQL::Monnaie(Currency::FromRaw(12345000)), QStringLiteral("1234.5"));
    EXPECT_EQ(Jet().Reel(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(KWEValSQL::ValeurChamp(ftFloat, QStringLiteral("2.5")), QStringLiteral("2.5"));
}

struct CasChamp {
    // Becomes part of the GoogleTest name, so it must be unique in the table and hold only ASCII
    // letters, digits or underscores.
    const char* Nom;
    TFieldType Type;
    const char* Valeur;
    const char* Attendu;
};
KWE_CAS_NOMME(CasChamp, Nom)

class ValeurChamp : public ::testing::TestWithParam<CasChamp> {};

TEST_P(ValeurChamp, LiteralSelonLeTypeDuChamp)
{
    const CasChamp& c = GetParam();
    EXPECT_EQ(KWEValSQL::ValeurChamp(c.Type, QString::fromUtf8(c.Valeur)), QString::fromUtf8(c.Attendu));
}

// These literals differ from those of Jet(): text goes between single quotes, DATESERIAL has no
// spaces after its commas, and ftTime and ftLargeint come out as quoted text. Day zero of
// TDateTime is 30/12/1899, so an empty date-time and that day at midnight both give 0, while that
// day at 14:30 leaves just TIMESERIAL(14,30,0). A date with midnight uses DATESERIAL, but one with
// both a day and a time becomes quoted text.
INSTANTIATE_TEST_SUITE_P(
    Types, ValeurChamp,
    ::testing::Values(
        CasChamp{"TexteAvecApostrophe", ftString, "l'été", "'l''été'"},
        CasChamp{"TexteLarge", ftWideString, "a\"b", "'a\"b'"},
        CasChamp{"EntierBlanc", ftInteger, "  ", "NULL"},
        CasChamp{"EntierAvecBlancs", ftInteger, " 12 ", "12"},
        CasChamp{"EntierNegatif", ftSmallint, "-7", "-7"},
        CasChamp{"AutoIncrement", ftAutoInc, "+3", "3"},
        CasChamp{"BooleenFaux", ftBoolean, "faux", "FALSE"},
        CasChamp{"BooleenVide", ftBoolean, "", "FALSE"},
        CasChamp{"BooleenZero", ftBoolean, "0", "FALSE"},
        CasChamp{"BooleenDeux", ftBoolean, "2", "TRUE"},
        CasChamp{"BooleenMoinsUn", ftBoolean, "-1", "TRUE"},
        CasChamp{"BooleenVrai", ftBoolean, "Vrai", "TRUE"},
        CasChamp{"BooleenMotJetTrue", ftBoolean, "true", "TRUE"},
        CasChamp{"BooleenMotJetYes", ftBoolean, "yes", "YES"},
        CasChamp{"ReelBlanc", ftFloat, "", "NULL"},
        CasChamp{"Reel", ftFloat, "1234,5", "1234.5"},
        CasChamp{"Monnaie", ftCurrency, "-0,5", "-0.5"},
        CasChamp{"DateHeureVide", ftDateTime, "", "0"},
        CasChamp{"DateNulleMinuit", ftDateTime, "30/12/1899 00:00:00", "0"},
        CasChamp{"DateNulleAvecHeure", ftDateTime, "30/12/1899 14:30:00", "TIMESERIAL(14,30,0)"},
        CasChamp{"DateAMinuit", ftDate, "15/03/2024", "DATESERIAL(2024,3,15)"},
        CasChamp{"DateAvecHeure", ftDate, "15/03/2024 08:05:09", "'15-03-2024 08:05:09'"},
        CasChamp{"HeureCommeTexte", ftTime, "14:30", "'14:30'"},
        CasChamp{"GrandEntierCommeTexte", ftLargeint, "12'3", "'12''3'"}),
    [](const ::testing::TestParamInfo<CasChamp>& i) { return std::string(i.param.Nom); });

TEST(KWEValSQL, MemoSansSonNulFinal)
{
    // The final NUL is removed before quoting, and the apostrophe is still doubled.
    EXPECT_EQ(KWEValSQL::ValeurChamp(ftMemo, QStringLiteral("l'avis") + QChar(0)), QStringLiteral("'l''avis'"));
    // A NUL character inside the text is no final one: no literal holds it.
    EXPECT_THROW(KWEValSQL::ValeurChamp(ftWideMemo, QStringLiteral("a") + QChar(0) + QStringLiteral("b")), EConvertError);
}

// A text holding a bracketed wildcard goes between single quotes, which the queries never
// un-bracket; any other between double quotes. A NUL character is refused by every form.
struct CasTexteJet {
    std::string Nom;
    QString Texte;
    // Includes the delimiters, so a row checks the choice of quote as well as the doubling.
    QString Litteral;
};
KWE_CAS_NOMME(CasTexteJet, Nom)

class TexteJet : public ::testing::TestWithParam<CasTexteJet> {};

TEST_P(TexteJet, Litteral)
{
    EXPECT_EQ(Jet().Texte(GetParam().Texte), GetParam().Litteral);
}

// Each single-quoted row has brackets around one lone wildcard: [#], [?] or [*]. A space is enough
// to change that, as [ #] stays between double quotes. Only the delimiter in use is doubled:
// l'[*]" becomes 'l''[*]"', its double quote untouched.
INSTANTIATE_TEST_SUITE_P(
    Textes, TexteJet,
    ::testing::Values(CasTexteJet{"JokersSansCrochets", "a#b?c*d", "\"a#b?c*d\""},
                      CasTexteJet{"CrochetsSansJoker", "[a] [ #] [", "\"[a] [ #] [\""},
                      CasTexteJet{"DieseEntreCrochets", "F[6##...]+[#]", "'F[6##...]+[#]'"},
                      CasTexteJet{"InterrogationEntreCrochets", "x[?]", "'x[?]'"},
                      CasTexteJet{"EtoileEntreCrochetsEtApostrophe", "l'[*]\"", "'l''[*]\"'"},
                      CasTexteJet{"Vide", "", "\"\""}),
    kwetest::NomDuCas());

TEST(KWEValSQL, CaractereNulRefuseParChaqueForme)
{
    const QString t = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_THROW(Jet().Texte(t), EConvertError);
    // The added [#] calls for single quotes, so the refusal is checked for both kinds of
    // delimiter.
    EXPECT_THROW(Jet().Texte(t + QStringLiteral("[#]")), EConvertError);
    EXPECT_THROW(Jet().Valeur(t, ftString), EConvertError);
    // ftTime belongs here because ValeurChamp writes a time as quoted text.
    for (const TFieldType type : {ftString, ftWideString, ftTime})
        EXPECT_THROW(KWEValSQL::ValeurChamp(type, t), EConvertError) << int(type);
    // The message matters here as well as the type, hence a catch block; ADD_FAILURE reports the
    // case where nothing is thrown.
    try {
        KWEValSQL::VerifierSansCaractereNul(t);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Un texte contenant un caractère nul ne peut pas être écrit dans une base de données !"));
    }
}

TEST(KWEValSQL, UneValeurNeChangeJamaisLaRequete)
{
    // Hexadecimal forms and trailing letters are refused along with SQL fragments, and twenty
    // nines overflow even an unsigned 64-bit integer. The ftDate row must fail as a date before it
    // can reach the quoted form used for a day with a time.
    const struct {
        TFieldType Type;
        const char* Valeur;
    } refuses[] = {
        {ftInteger, "1 OR 1=1"},
        {ftInteger, "1); DELETE FROM ECRITURE; --"},
        {ftInteger, "0x1F"},
        {ftInteger, "$1F"},
        {ftInteger, "12abc"},
        {ftWord, "99999999999999999999"},
        {ftBoolean, "Oui"},
        {ftBoolean, "TRUE OR 1=1"},
        {ftFloat, "1,5) OR (1=1"},
        {ftDate, "15/03/2024'); --"},
    };
    for (const auto& r : refuses)
        EXPECT_THROW(KWEValSQL::ValeurChamp(r.Type, QString::fromUtf8(r.Valeur)), EConvertError) << r.Valeur;
}

}  // namespace
