/*
 * Checks the runtime's text, integer, floating-point, boolean and locale helpers against expected
 * results, many of them held in tables that a loop runs through. Accented literals are UTF-8 and
 * go through USysUtils(), while expected numbers with grouped thousands go through G(), which puts
 * in the no-break space. The number tests share the current format settings and count on the
 * French ones, with a decimal comma, being in force when they start. The locale test replaces
 * those settings inside a scope and also changes the C and Qt locales, so it has to put them all
 * back before other tests run.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <QLocale>
#include <clocale>
#include <cmath>
#include <limits>

namespace {

// U+00A0 is the thousand separator of the French settings. It differs from an ordinary blank,
// which matters both for grouped numbers and for what Trim() may remove.
const QString Nb(QChar(0x00A0));
// Decodes UTF-8, so é arrives as one character. Reading the same bytes as Latin-1 would give two
// characters and break the case-mapping and message checks.
QString USysUtils(const char* s) { return QString::fromUtf8(s); }
// "1 234" with the no-break space of the French settings written as "_" in the tables.
QString G(const char* s) { return USysUtils(s).replace(QLatin1Char('_'), Nb); }

// ------------------------------------------------------------------ text
TEST(SysUtilsText, CopyClampsLikeTheRuntime)
{
    // Positions count from 1. A start below 1 is moved to 1 without shortening the count, so
    // Copy(s, 0, 2) gives "ab" and not "a". A start past the end, or a count of zero or less,
    // gives an empty string; QString's == treats null and empty alike, so QString() stands for
    // both.
    const QString s = QStringLiteral("abcdef");
    EXPECT_EQ(Copy(s, 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(Copy(s, 1, 6), s);
    EXPECT_EQ(Copy(s, 0, 2), QStringLiteral("ab"));
    EXPECT_EQ(Copy(s, -3, 2), QStringLiteral("ab"));
    EXPECT_EQ(Copy(s, 6, 10), QStringLiteral("f"));
    EXPECT_EQ(Copy(s, 7, 1), QString());
    EXPECT_EQ(Copy(s, 2, 0), QString());
    EXPECT_EQ(Copy(s, 2, -1), QString());
    // Start plus count would overflow a 32-bit int here, so the count has to be limited by the
    // length that remains rather than by computing an end position.
    EXPECT_EQ(Copy(s, 1, INT32_MAX), s);
    EXPECT_EQ(Copy(QString(), 1, 1), QString());
    EXPECT_EQ(MidStr(s, 3, 2), QStringLiteral("cd"));
    EXPECT_EQ(LeftStr(s, 2), QStringLiteral("ab"));
    EXPECT_EQ(LeftStr(s, -1), QString());
    EXPECT_EQ(LeftStr(s, 99), s);
    EXPECT_EQ(RightStr(s, 2), QStringLiteral("ef"));
    EXPECT_EQ(RightStr(s, 0), QString());
}

TEST(SysUtilsText, PosDeleteInsert)
{
    // The result is a position counted from 1, which leaves 0 free to mean "not found". An empty
    // search text also gives 0.
    EXPECT_EQ(Pos(QStringLiteral("cd"), QStringLiteral("abcdef")), 3);
    EXPECT_EQ(Pos(QStringLiteral("x"), QStringLiteral("abcdef")), 0);
    EXPECT_EQ(Pos(QString(), QStringLiteral("abc")), 0);
    // The third argument is where the search starts, but the result still counts from the
    // beginning of the text: from position 2 of "abca" the next "a" is at 4. A start of 0 finds
    // nothing; it is not moved to 1 as Copy() does.
    EXPECT_EQ(Pos(QStringLiteral("a"), QStringLiteral("abca"), 2), 4);
    EXPECT_EQ(Pos(QStringLiteral("a"), QStringLiteral("abca"), 0), 0);
    EXPECT_EQ(Pos(QStringLiteral("a"), QStringLiteral("abca"), 5), 0);
    EXPECT_EQ(Pos(QStringLiteral("A"), QStringLiteral("abca")), 0);

    QString s = QStringLiteral("abcdef");
    // Delete() edits its argument in place, so each check builds on the text left by the one
    // before. A start of 0 or past the end changes nothing, whereas a count that is too large is
    // cut to what remains: from position 3 of "adef", 100 characters means "ef".
    Delete(s, 2, 2);
    EXPECT_EQ(s, QStringLiteral("adef"));
    Delete(s, 0, 2);
    EXPECT_EQ(s, QStringLiteral("adef"));
    Delete(s, 5, 1);
    EXPECT_EQ(s, QStringLiteral("adef"));
    Delete(s, 3, 100);
    EXPECT_EQ(s, QStringLiteral("ad"));
    Delete(s, 1, -1);
    EXPECT_EQ(s, QStringLiteral("ad"));

    s = QStringLiteral("abcd");
    // The new text goes before the given position, so 3 in "abcd" puts it between b and c. Unlike
    // Delete(), a position out of range is moved to the nearest end, and nothing is dropped.
    Insert(QStringLiteral("XY"), s, 3);
    EXPECT_EQ(s, QStringLiteral("abXYcd"));
    Insert(QStringLiteral("<"), s, 0);
    EXPECT_EQ(s, QStringLiteral("<abXYcd"));
    Insert(QStringLiteral(">"), s, 100);
    EXPECT_EQ(s, QStringLiteral("<abXYcd>"));
}

TEST(SysUtilsText, TrimAndCase)
{
    EXPECT_EQ(Trim(USysUtils("\t a b \r\n")), QStringLiteral("a b"));
    // The no-break space must survive. QString::trimmed() would strip it, since Qt counts U+00A0
    // as a space, so it cannot stand in for Trim().
    EXPECT_EQ(Trim(Nb + QStringLiteral("a") + Nb), Nb + QStringLiteral("a") + Nb);
    EXPECT_EQ(Trim(USysUtils("   ")), QString());
    EXPECT_EQ(TrimLeft(USysUtils("  a ")), QStringLiteral("a "));
    EXPECT_EQ(TrimRight(USysUtils("  a ")), QStringLiteral("  a"));
    // UpperCase() and LowerCase() change ASCII letters alone and leave é as it is; the Ansi
    // versions map accented letters too.
    EXPECT_EQ(UpperCase(USysUtils("aéz")), USysUtils("AéZ"));
    EXPECT_EQ(LowerCase(USysUtils("AÉZ")), USysUtils("aÉz"));
    EXPECT_EQ(AnsiUpperCase(USysUtils("aéz")), USysUtils("AÉZ"));
    EXPECT_EQ(AnsiLowerCase(USysUtils("AÉZ")), USysUtils("aéz"));
    // Full Unicode mapping, as in QString::toUpper(), turns ß into SS. Here each character maps to
    // a single one, so ß stays.
    EXPECT_EQ(AnsiUpperCase(USysUtils("œuvre ß ÿ ǆ")), USysUtils("ŒUVRE ß Ÿ Ǆ"));   // same length
    // This letter takes two UTF-16 units, and neither half has a case mapping alone, so the pair
    // has to be mapped as one code point.
    EXPECT_EQ(AnsiUpperCase(USysUtils("𐐨")), USysUtils("𐐀"));                     // outside the BMP
    EXPECT_EQ(AnsiLowerCase(USysUtils("ÀÉÎÕÜ")), USysUtils("àéîõü"));
}

TEST(SysUtilsText, Comparisons)
{
    // Only the sign of a comparison counts, so the checks test for below, above or equal to zero.
    // CompareText() ignores case for ASCII letters but keeps é and É apart; AnsiCompareText()
    // treats those two as equal. When one text is the start of the other, the longer one is
    // greater.
    EXPECT_EQ(CompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_GT(CompareText(QStringLiteral("abcd"), QStringLiteral("ABC")), 0);
    EXPECT_NE(CompareText(USysUtils("é"), USysUtils("É")), 0);
    EXPECT_LT(CompareStr(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    // CompareStr() goes by character code: é is U+00E9 and f is U+0066, so é comes after f. The
    // linguistic order of AnsiCompareStr() puts é between e and f.
    EXPECT_GT(CompareStr(USysUtils("é"), USysUtils("f")), 0);
    EXPECT_TRUE(SameText(QStringLiteral("Hello"), QStringLiteral("hELLO")));
    EXPECT_FALSE(SameText(USysUtils("é"), USysUtils("É")));
    EXPECT_TRUE(AnsiSameText(USysUtils("éa"), USysUtils("ÉA")));
    EXPECT_FALSE(AnsiSameText(USysUtils("e"), USysUtils("é")));
    EXPECT_EQ(AnsiCompareText(USysUtils("élan"), USysUtils("ÉLAN")), 0);
    EXPECT_LT(AnsiCompareText(USysUtils("a"), USysUtils("B")), 0);
    EXPECT_LT(AnsiCompareStr(USysUtils("é"), USysUtils("f")), 0);   // linguistic, unlike CompareStr
    EXPECT_LT(AnsiCompareStr(USysUtils("e"), USysUtils("é")), 0);
    EXPECT_NE(AnsiCompareStr(USysUtils("a"), USysUtils("A")), 0);
}

TEST(SysUtilsText, Quoting)
{
    EXPECT_EQ(QuotedStr(USysUtils("O'Neil")), USysUtils("'O''Neil'"));
    EXPECT_EQ(QuotedStr(QString()), USysUtils("''"));
    EXPECT_EQ(AnsiQuotedStr(USysUtils("a\"b"), QLatin1Char('"')), USysUtils("\"a\"\"b\""));
    const QChar q = QLatin1Char('\'');
    // Dequoting needs a quote at both ends. Text with no opening quote, or with one that is never
    // closed, comes back unchanged, so "'abc" keeps its quote. Reading stops at the closing quote,
    // which is why the c in "'ab'c" is lost, while a doubled quote counts as one character of the
    // text.
    EXPECT_EQ(AnsiDequotedStr(USysUtils("'O''Neil'"), q), USysUtils("O'Neil"));
    EXPECT_EQ(AnsiDequotedStr(USysUtils("abc"), q), USysUtils("abc"));
    EXPECT_EQ(AnsiDequotedStr(USysUtils("'abc"), q), USysUtils("'abc"));
    EXPECT_EQ(AnsiDequotedStr(USysUtils("''"), q), QString());
    EXPECT_EQ(AnsiDequotedStr(USysUtils("'ab'c"), q), USysUtils("ab"));
    EXPECT_EQ(AnsiDequotedStr(QString(), q), QString());
    EXPECT_EQ(AnsiDequotedStr(QuotedStr(USysUtils("it's")), q), USysUtils("it's"));
}

TEST(SysUtilsText, BuildingAndSearching)
{
    EXPECT_EQ(StringOfChar(QLatin1Char('x'), 3), USysUtils("xxx"));
    EXPECT_EQ(StringOfChar(QLatin1Char('x'), -1), QString());
    EXPECT_EQ(DupeString(USysUtils("ab"), 3), USysUtils("ababab"));
    EXPECT_EQ(DupeString(USysUtils("ab"), 0), QString());
    EXPECT_TRUE(StartsText(USysUtils("AB"), USysUtils("abc")));
    EXPECT_FALSE(StartsText(USysUtils("abcd"), USysUtils("abc")));
    EXPECT_TRUE(EndsText(USysUtils("BC"), USysUtils("abc")));
    EXPECT_TRUE(ContainsText(USysUtils("Hello"), USysUtils("LL")));
    // An empty search text is not contained in anything, in line with Pos() giving 0 for it.
    // QString::contains() would answer true.
    EXPECT_FALSE(ContainsText(USysUtils("Hello"), QString()));
    EXPECT_EQ(ReverseString(USysUtils("abc")), USysUtils("cba"));
    // A CR LF pair is one break and must stay one, while a lone CR or LF becomes a full pair. The
    // two LFs at the end therefore give two breaks.
    EXPECT_EQ(AdjustLineBreaks(USysUtils("a\nb\rc\r\nd\n\n")), USysUtils("a\r\nb\r\nc\r\nd\r\n\r\n"));
}

TEST(SysUtilsText, StringReplace)
{
    const QString s = USysUtils("aAbBaA");
    // Without rfReplaceAll just the first match changes. rfIgnoreCase widens what matches, not how
    // many are replaced: searching for "A" with that flag alone changes the leading "a" and stops.
    EXPECT_EQ(StringReplace(s, USysUtils("a"), USysUtils("x"), rfNone), USysUtils("xAbBaA"));
    EXPECT_EQ(StringReplace(s, USysUtils("a"), USysUtils("x"), rfReplaceAll), USysUtils("xAbBxA"));
    EXPECT_EQ(StringReplace(s, USysUtils("a"), USysUtils("x"), rfReplaceAll | rfIgnoreCase), USysUtils("xxbBxx"));
    EXPECT_EQ(StringReplace(s, USysUtils("A"), USysUtils("x"), rfIgnoreCase), USysUtils("xAbBaA"));
    EXPECT_EQ(StringReplace(s, QString(), USysUtils("x"), rfReplaceAll), s);
    // Matches are taken from the left and do not overlap, so "aaa" is "aa" plus a leftover "a".
    // Inserted text is not searched again; otherwise replacing ";" with ";;" would never end.
    EXPECT_EQ(StringReplace(USysUtils("aaa"), USysUtils("aa"), USysUtils("b"), rfReplaceAll), USysUtils("ba"));
    EXPECT_EQ(StringReplace(USysUtils("a;b;c"), USysUtils(";"), USysUtils(";;"), rfReplaceAll), USysUtils("a;;b;;c"));
    EXPECT_EQ(StringReplace(USysUtils("abc"), USysUtils("b"), QString(), rfReplaceAll), USysUtils("ac"));
}

// ------------------------------------------------------------------ integers
TEST(SysUtilsInt, IntToStrAndHex)
{
    EXPECT_EQ(IntToStr(-42), USysUtils("-42"));
    // The magnitude of INT64_MIN does not fit in an int64_t, so the digits cannot be had by simply
    // negating the value.
    EXPECT_EQ(IntToStr(INT64_MIN), USysUtils("-9223372036854775808"));
    // The second argument is a minimum width: 255 is padded to "00FF" at 4 but not cut at 1.
    EXPECT_EQ(IntToHex(255, 4), USysUtils("00FF"));
    EXPECT_EQ(IntToHex(255, 1), USysUtils("FF"));
    // An int keeps its 32-bit pattern, so -1 gives eight F digits and not sixteen. INT64_MIN below
    // goes through at 64 bits and gives sixteen digits.
    EXPECT_EQ(IntToHex(-1, 2), USysUtils("FFFFFFFF"));
    EXPECT_EQ(IntToHex(0, 0), USysUtils("0"));
    EXPECT_EQ(IntToHex(INT64_MIN, 0), USysUtils("8000000000000000"));
}

struct IntCase { const char* text; int64_t value; };

TEST(SysUtilsInt, StrToIntAcceptsDecimalAndHex)
{
    // Leading blanks, a sign and the prefixes $, 0x and x are accepted. Hexadecimal text may fill
    // all 32 bits, so $FFFFFFFF is -1, although the same number in decimal would be out of range.
    // The lowest int is written as a subtraction because 2147483648 does not fit in a 32-bit int
    // literal.
    const IntCase cases[] = {
        {"42", 42}, {"  42", 42}, {"-42", -42}, {"+7", 7}, {"007", 7},
        {"$FF", 255}, {"$ff", 255}, {"0x1F", 31}, {"0X1f", 31}, {"x10", 16}, {"-$10", -16},
        {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(USysUtils(c.text)), c.value) << c.text;
}

TEST(SysUtilsInt, StrToIntRejectsAndReports)
{
    // Blanks are refused after the number though allowed before it. The range limits are tested
    // one step outside: 2147483648, -2147483649 and the nine-digit $100000000.
    for (const char* bad : {"", " ", "42 ", "4 2", "1.5", "1,5", "abc", "2147483648",
                            "-2147483649", "$", "0x", "$100000000", "--1", "+", "1e3"}) {
        // 99 is a marker: a failed conversion must leave the caller's variable as it was.
        int v = 99;
        EXPECT_FALSE(TryStrToInt(USysUtils(bad), v)) << bad;
        EXPECT_EQ(v, 99);
        EXPECT_EQ(StrToIntDef(USysUtils(bad), -5), -5);
    }
    try {
        // FAIL() returns from the test instead of throwing, so the handler below sees nothing but
        // the conversion error.
        StrToInt(USysUtils("12a"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), USysUtils("'12a' n'est pas une valeur entière correcte"));
    }
}

TEST(SysUtilsInt, StrToInt64)
{
    EXPECT_EQ(StrToInt64(USysUtils("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(StrToInt64(USysUtils("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(StrToInt64(USysUtils("$FFFFFFFFFFFFFFFF")), -1);
    // Eight F digits are a positive number here, as 64 bits have room for them; StrToInt() reads
    // the same text as -1. It takes sixteen F digits to reach -1.
    EXPECT_EQ(StrToInt64(USysUtils("$FFFFFFFF")), 4294967295LL);
    EXPECT_EQ(StrToInt64(USysUtils("5000000000")), 5000000000LL);
    EXPECT_THROW(StrToInt64(USysUtils("9223372036854775808")), EConvertError);
    EXPECT_EQ(StrToInt64Def(USysUtils("x"), 3), 3);
    int64_t v = 0;
    EXPECT_TRUE(TryStrToInt64(USysUtils(" -12"), v));
    EXPECT_EQ(v, -12);
}

// ------------------------------------------------------------------ floats
struct FloatCase { double value; const char* text; };

TEST(SysUtilsFloat, FloatToStrGeneral)
{
    // Values are rounded to 15 significant digits, which turns 0.1 + 0.2 into 0,3. Exponent form
    // starts at 1E15 upwards and shows at 1E-5 downwards, while 1e14 and 0.0001 are written out.
    // The choice is made after rounding: 999999999999999.9 rounds to 1E15 and is shown that way.
    // Negative zero loses its sign.
    const FloatCase cases[] = {
        {0, "0"}, {-0.0, "0"}, {1, "1"}, {1.5, "1,5"}, {-1.5, "-1,5"}, {100, "100"},
        {1e20, "1E20"}, {1.5e20, "1,5E20"}, {-1.5e20, "-1,5E20"}, {1e15, "1E15"},
        {1e14, "100000000000000"}, {123456789012345.0, "123456789012345"},
        {0.0001, "0,0001"}, {0.00012, "0,00012"}, {1e-5, "1E-5"}, {1.25e-7, "1,25E-7"},
        {0.1 + 0.2, "0,3"}, {1.0 / 3, "0,333333333333333"}, {2.0 / 3, "0,666666666666667"},
        {1234567.891, "1234567,891"}, {123456789012345678.0, "1,23456789012346E17"},
        {999999999999999.9, "1E15"}, {12.34, "12,34"}, {1e-300, "1E-300"}, {1.7976931348623157e308, "1,79769313486232E308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), USysUtils(c.text)) << c.text;
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), USysUtils("NAN"));
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), USysUtils("INF"));
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), USysUtils("-INF"));
}

// The meaning of digits depends on the format: decimals for ffFixed, ffNumber and ffCurrency, but
// the minimum number of exponent digits for ffExponent and ffGeneral, as in 1E020 for 3.
struct FloatFCase { double value; TFloatFormat format; int precision, digits; const char* text; };

TEST(SysUtilsFloat, FloatToStrFFormats)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The double 1.005 lies slightly
    // below its decimal text, yet must give 1,01, so rounding has to start from the decimal digits
    // and not the binary value. A negative that rounds to zero drops its sign. When the integer
    // part needs more digits than the precision, exponent form takes over: 1234.5 at precision 3
    // is 1,23E3, at 4 it is 1235.
    const FloatFCase cases[] = {
        {1234.5678, ffFixed, 15, 2, "1234,57"},
        {1234.5678, ffNumber, 15, 2, "1_234,57"},
        {1234567.5, ffNumber, 15, 0, "1_234_568"},
        {-1234567.5, ffNumber, 15, 1, "-1_234_567,5"},
        {0.5, ffFixed, 15, 0, "1"},
        {2.5, ffFixed, 15, 0, "3"},
        {-2.5, ffFixed, 15, 0, "-3"},
        {-0.001, ffFixed, 15, 2, "0,00"},
        {1.005, ffFixed, 15, 2, "1,01"},
        {0, ffFixed, 15, 2, "0,00"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {-1234.5, ffCurrency, 15, 2, "-1_234,50 €"},
        {1234.5, ffCurrency, 15, 2, "1_234,50 €"},
        {0.004, ffCurrency, 15, 2, "0,00 €"},
        {1234.5678, ffExponent, 4, 2, "1,235E+03"},
        {0.00012, ffExponent, 3, 0, "1,20E-4"},
        {0, ffExponent, 3, 2, "0,00E+00"},
        {-1, ffExponent, 2, 3, "-1,0E+000"},
        {1234.5, ffGeneral, 3, 0, "1,23E3"},
        {1234.5, ffGeneral, 4, 0, "1235"},
        {1e20, ffGeneral, 15, 3, "1E020"},
        {0.125, ffGeneral, 2, 0, "0,13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), G(c.text)) << c.text;
}

struct PictureCase { const char* pattern; double value; const char* text; };

TEST(SysUtilsFloat, FormatFloatPictures)
{
    // Sections stand for positive, negative and zero. The zero section is also chosen when the
    // rounded value is zero: 0.001 under 0.00 becomes 0.00 and prints zéro. An empty negative
    // section falls back to the first with a minus sign, whereas a filled one prints no sign of
    // its own. A comma among the digits turns on grouping. Rounding can carry into the exponent:
    // 9.999 becomes 10.00, shown as 1,00E+01. E+ prints a plus sign for exponents that are not
    // negative; E- omits it.
    const PictureCase cases[] = {
        {"0.00", 1.005, "1,01"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 0.125, "0,13"},
        {"0.00", -0.125, "-0,13"},
        {"0.00", -0.001, "0,00"},
        {"0.00", 1234.5, "1234,50"},
        {"#,##0.00", 1234567.891, "1_234_567,89"},
        {"#,##0.00", -1234.5, "-1_234,50"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0", 999.5, "1_000"},
        {"#,##0", 999.4, "999"},
        {"0,000.00", 1234.5, "1_234,50"},
        {"#,##0.00", 123, "123,00"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 1e20, "100000000000000000000"},
        {"000", 7, "007"},
        {"#.##", 1.5, "1,5"},
        {"0.##", 1, "1"},
        {"0.###", 1.23456, "1,235"},
        {"0.0##", 1.2, "1,2"},
        {"0.0##", 1, "1,0"},
        {".00", 0.5, ",50"},
        {".00", 12.5, "12,50"},
        {"0.00;(0.00)", -1.5, "(1,50)"},
        {"0.00;(0.00)", 1.5, "1,50"},
        {"0.00;(0.00);\"zéro\"", 0, "zéro"},
        {"0.00;(0.00);\"zéro\"", 0.001, "zéro"},
        {"0.00;(0.00);\"zéro\"", -0.001, "zéro"},
        {"0.00;;\"zéro\"", -2, "-2,00"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"0.00E+00", 0.00012345, "1,23E-04"},
        {"0.00E-0", 0.00012345, "1,23E-4"},
        {"00.0E+0", 1234.5, "12,3E+2"},
        {"0.00E+00", 0, "0,00E+00"},
        {"0.###E+0", 1.5, "1,5E+0"},
        {"\"Total : \"0.00 €", 12.5, "Total : 12,50 €"},
        {"'#'0", 3, "#3"},
        {"0.00 \"h\"", 7.25, "7,25 h"},
        {"", 1.5, "1,5"},
        {"0 %", 12, "12 %"},
        {"\"positif\";\"négatif\"", 5, "positif"},
        {"\"positif\";\"négatif\"", -5, "négatif"},
        {"#,##0.00;;-", 0, "-"},
        {"#,##0.00;;-", 0.001, "-"},
        {"0.00", 123456789012.345, "123456789012,35"},
        {"0.0", 0.95, "1,0"},
        {"0.0", -0.95, "-1,0"},
        {"#", 0.4, ""},
        {"0.00E+00", 9.999, "1,00E+01"},
        {"000,000", 1234, "001_234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(USysUtils(c.pattern), c.value), G(c.text)) << c.pattern << " " << c.value;
    EXPECT_EQ(FormatFloat(USysUtils("0.00"), std::numeric_limits<double>::quiet_NaN()), USysUtils("NAN"));
}

// The runtime documentation's table of FormatFloat examples (with the French separators).
TEST(SysUtilsFloat, FormatFloatDocumentationTable)
{
    // One pattern per row, with the expected text for 1234, -1234, 0.5 and 0.
    struct Row { const char* pattern; const char* v1234; const char* vMinus1234; const char* vHalf; const char* vZero; };
    // With # alone, zero prints as nothing and 0.5 has no digit before the comma, but in exponent
    // form zero still gives 0E0. The unquoted word Zero is copied as it stands: its e is followed
    // by a letter, not by the sign that marks an exponent.
    const Row rows[] = {
        {"", "1234", "-1234", "0,5", "0"},
        {"0", "1234", "-1234", "1", "0"},
        {"0.00", "1234,00", "-1234,00", "0,50", "0,00"},
        {"#.##", "1234", "-1234", ",5", ""},
        {"#,##0.00", "1_234,00", "-1_234,00", "0,50", "0,00"},
        {"#,##0.00;(#,##0.00)", "1_234,00", "(1_234,00)", "0,50", "0,00"},
        {"#,##0.00;;Zero", "1_234,00", "-1_234,00", "0,50", "Zero"},
        {"0.000E+00", "1,234E+03", "-1,234E+03", "5,000E-01", "0,000E+00"},
        {"#.###E-0", "1,234E3", "-1,234E3", "5E-1", "0E0"},
    };
    for (const auto& r : rows) {
        const QString p = USysUtils(r.pattern);
        EXPECT_EQ(FormatFloat(p, 1234), G(r.v1234)) << r.pattern;
        EXPECT_EQ(FormatFloat(p, -1234), G(r.vMinus1234)) << r.pattern;
        EXPECT_EQ(FormatFloat(p, 0.5), G(r.vHalf)) << r.pattern;
        EXPECT_EQ(FormatFloat(p, 0), G(r.vZero)) << r.pattern;
    }
}

TEST(SysUtilsFloat, StrToFloatAcceptsTheSettingsForms)
{
    // Blanks are allowed on both sides, unlike in StrToInt(), and digits may be absent on one side
    // of the comma. A number too small for a double becomes 0, and 1E-310, below the normal range,
    // is still read.
    const FloatCase cases[] = {
        {1.5, "1,5"}, {1.5, " 1,5 "}, {-1500, "-1,5E3"}, {0.001, "1e-3"}, {2, "+2"},
        {0.5, ",5"}, {5, "5,"}, {1234567.891, "1234567,891"}, {1e20, "1E20"},
        {1e20, "1E+20"}, {0, "0"}, {0, "1e-400"}, {-0.25, "-0,25"}, {1e-310, "1E-310"},
        {1.7976931348623157e308, "1,7976931348623157E308"},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloat(USysUtils(c.text)), c.value) << c.text;
}

TEST(SysUtilsFloat, StrToFloatRejects)
{
    // A point or a grouping blank is refused under the French settings. Overflow fails, so 1e400
    // is an error although 1e-400 reads as 0.
    for (const char* bad : {"", "  ", "1,2,3", "abc", "1.5", "1 000", "1E", "1E+", ",", "-",
                            "1e400", "--1", "1,5x", "E5", "0x10", "1_000"}) {
        double v = 7;
        EXPECT_FALSE(TryStrToFloat(USysUtils(bad), v)) << bad;
        EXPECT_EQ(v, 7);
        EXPECT_EQ(StrToFloatDef(USysUtils(bad), 3.5), 3.5);
    }
    try {
        StrToFloat(USysUtils("1,2,3"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), USysUtils("'1,2,3' n'est pas une valeur à virgule flottante correcte"));
    }
}

TEST(SysUtilsFloat, RoundingHelpers)
{
    // Round() sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. FormatFloat()
    // and SimpleRoundTo() round halves away from zero, so swapping one for the other changes
    // results.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(Round(-3.5), -4);
    EXPECT_EQ(Round(2.4999), 2);
    EXPECT_EQ(Round(-2.6), -3);
    EXPECT_EQ(Round(0.5), 0);
    EXPECT_EQ(Round(1.5), 2);
    // The result is an integer, so NaN and values beyond its range raise EInvalidOp. For Trunc(),
    // 1e19 is enough, as a 64-bit integer ends near 9.22e18.
    EXPECT_THROW(Round(1e300), EInvalidOp);
    EXPECT_THROW(Round(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_EQ(Trunc(2.7), 2);
    EXPECT_THROW(Trunc(1e19), EInvalidOp);
    EXPECT_DOUBLE_EQ(Frac(-2.5), -0.5);
    EXPECT_DOUBLE_EQ(Frac(2.25), 0.25);
    EXPECT_DOUBLE_EQ(Int(-2.7), -2.0);
    EXPECT_DOUBLE_EQ(Power(2, 10), 1024.0);
    EXPECT_DOUBLE_EQ(Power(0, 0), 1.0);

    // The second argument is a power of ten, -2 when omitted: -2 keeps hundredths, while 2 rounds
    // to hundreds and takes 1250 to 1300. EXPECT_EQ compares exactly, so the result has to be the
    // very double that the literal 1.01 gives.
    EXPECT_EQ(SimpleRoundTo(1.005, -2), 1.01);
    EXPECT_EQ(SimpleRoundTo(2.675), 2.68);
    EXPECT_EQ(SimpleRoundTo(-2.675), -2.68);
    EXPECT_EQ(SimpleRoundTo(0.125, -2), 0.13);
    EXPECT_EQ(SimpleRoundTo(1.234, -2), 1.23);
    EXPECT_EQ(SimpleRoundTo(1234.5, 0), 1235.0);
    EXPECT_EQ(SimpleRoundTo(-1234.5, 0), -1235.0);
    EXPECT_EQ(SimpleRoundTo(1250, 2), 1300.0);
    EXPECT_EQ(SimpleRoundTo(0.004, -2), 0.0);
    EXPECT_EQ(SimpleRoundTo(12.3456, -3), 12.346);

    EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
    EXPECT_FALSE(SameValue(1, 1.0001));
    EXPECT_TRUE(SameValue(1, 1.1, 0.2));
    // The default tolerance grows with the values. Doubles near 1e20 are 16384 apart, so adding
    // 1e5 does give a different number, yet the two count as the same.
    EXPECT_TRUE(SameValue(1e20, 1e20 + 1e5));
    EXPECT_TRUE(IsZero(1e-13));
    EXPECT_FALSE(IsZero(1e-11));
    EXPECT_TRUE(IsZero(0.05, 0.1));
}

TEST(SysUtilsBool, BoolText)
{
    // True is written as -1 unless names are asked for, but both -1 and 1 are read back as true.
    EXPECT_EQ(BoolToStr(true), USysUtils("-1"));
    EXPECT_EQ(BoolToStr(false), USysUtils("0"));
    EXPECT_EQ(BoolToStr(true, true), USysUtils("True"));
    EXPECT_EQ(BoolToStr(false, true), USysUtils("False"));
    EXPECT_TRUE(StrToBool(USysUtils("true")));
    EXPECT_FALSE(StrToBool(USysUtils("FALSE")));
    EXPECT_TRUE(StrToBool(USysUtils("-1")));
    EXPECT_TRUE(StrToBool(USysUtils("1")));
    EXPECT_FALSE(StrToBool(USysUtils("0")));
    bool b = true;
    EXPECT_FALSE(TryStrToBool(USysUtils("oui"), b));
    EXPECT_THROW(StrToBool(USysUtils("x")), EConvertError);
}

// ------------------------------------------------------------------ process locale
TEST(SysUtilsLocale, FrenchOutputDoesNotDependOnTheProcessLocale)
{
    // setlocale() returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the loop changes the locale.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    const QLocale savedQt;
    for (const char* name : {"fr_FR.UTF-8", "C.UTF-8", "C"}) {
        // On failure setlocale() leaves the locale alone, and the pass runs again under the one
        // already active.
        std::setlocale(LC_ALL, name);   // may fail when the locale is not installed
        QLocale::setDefault(QLocale(QLocale::French));
        EXPECT_EQ(FloatToStr(1234567.891), USysUtils("1234567,891")) << name;
        EXPECT_EQ(FloatToStr(1.5e20), USysUtils("1,5E20")) << name;
        EXPECT_EQ(FormatFloat(USysUtils("#,##0.00"), 1234567.891), G("1_234_567,89")) << name;
        EXPECT_EQ(FloatToStrF(1234567.891, ffFixed, 15, 3), USysUtils("1234567,891")) << name;
        EXPECT_EQ(CurrToStr(StrToCurr(USysUtils("1234567,891"))), USysUtils("1234567,891")) << name;
        EXPECT_DOUBLE_EQ(StrToFloat(USysUtils("1234567,891")), 1234567.891) << name;
        double dummy = 0;
        EXPECT_FALSE(TryStrToFloat(USysUtils("1234567.891"), dummy)) << name;
        EXPECT_EQ(StrToInt(USysUtils("1234")), 1234) << name;
        EXPECT_EQ(IntToStr(1234567), USysUtils("1234567")) << name;
        EXPECT_EQ(FormatDateTime(USysUtils("dddd d mmmm yyyy"), EncodeDate(2024, 2, 29)),
                  USysUtils("jeudi 29 février 2024")) << name;
        EXPECT_EQ(DateToStr(EncodeDate(2024, 2, 29)), USysUtils("29/02/2024")) << name;
        // Settings, not the locale, drive the output.
        TFormatSettings s = TFormatSettings::French();
        s.DecimalSeparator = QLatin1Char('.');
        s.ThousandSeparator = QLatin1Char(',');
        // Lasts until the end of this pass, so the next one starts with the French settings again.
        // The checks above depend on that.
        ScopedFormatSettings scope(s);
        EXPECT_EQ(FloatToStr(1234567.891), USysUtils("1234567.891")) << name;
        EXPECT_EQ(FormatFloat(USysUtils("#,##0.00"), 1234567.891), USysUtils("1,234,567.89")) << name;
        EXPECT_EQ(CurrToStr(StrToCurr(USysUtils("1234567.891"))), USysUtils("1234567.891")) << name;
    }
    // Both locales belong to the whole process and would otherwise affect the tests that follow.
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(savedQt);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));   // scope restored
}

TEST(SysUtilsLocale, FrenchSettingsAreSetInCode)
{
    const TFormatSettings& fs = FormatSettings();
    EXPECT_EQ(fs.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.ThousandSeparator, QChar(0x00A0));
    EXPECT_EQ(fs.ShortDateFormat, USysUtils("dd/mm/yyyy"));
    EXPECT_EQ(fs.TimeSeparator, QLatin1Char(':'));
    // The sizes are asserted first because the lines below index into the lists; a short list ends
    // the test here. Day names start with Sunday at index 0.
    ASSERT_EQ(fs.LongMonthNames.size(), 12);
    ASSERT_EQ(fs.ShortMonthNames.size(), 12);
    ASSERT_EQ(fs.LongDayNames.size(), 7);
    ASSERT_EQ(fs.ShortDayNames.size(), 7);
    EXPECT_EQ(fs.LongMonthNames[0], USysUtils("janvier"));
    EXPECT_EQ(fs.LongMonthNames[7], USysUtils("août"));
    EXPECT_EQ(fs.ShortMonthNames[0], USysUtils("janv."));
    EXPECT_EQ(fs.ShortMonthNames[11], USysUtils("déc."));
    EXPECT_EQ(fs.LongDayNames[0], USysUtils("dimanche"));
    EXPECT_EQ(fs.ShortDayNames[0], USysUtils("dim."));
    EXPECT_EQ(fs.LongDayNames[6], USysUtils("samedi"));
}

} // namespace
