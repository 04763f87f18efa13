#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

namespace {

Currency C(const char* text) { return StrToCurr(QString::fromUtf8(text)); }

TEST(Currency, RawAndConstruction)
{
    EXPECT_EQ(Currency(12).Raw(), 120000);
    EXPECT_EQ(Currency::FromInt64(-3).Raw(), -30000);
    EXPECT_TRUE(Currency::Empty().IsEmpty());
    EXPECT_EQ(Currency::Empty().Raw(), INT64_MAX);
    EXPECT_FALSE(Currency(0).IsEmpty());
    EXPECT_TRUE(Currency().IsZero());
    EXPECT_THROW(Currency::FromInt64(INT64_MAX / 1000), EOverflow);
    EXPECT_EQ(Currency::FromRaw(-123456).Trunc(), -12);
    EXPECT_DOUBLE_EQ(Currency::FromRaw(15000).ToDouble(), 1.5);
}

TEST(Currency, AdditionIsExactAndOverflows)
{
    EXPECT_EQ(C("0,1") + C("0,2"), C("0,3"));
    EXPECT_EQ(C("1234567,891") - C("0,891"), Currency(1234567));
    Currency c = C("10");
    c += C("0,0001");
    EXPECT_EQ(c.Raw(), 100001);
    c -= C("20");
    EXPECT_EQ(c.Raw(), -99999);
    EXPECT_THROW(Currency::MaxValue() + Currency::FromRaw(1), EOverflow);
    EXPECT_THROW(Currency::MinValue() - Currency::FromRaw(1), EOverflow);
    EXPECT_THROW(-Currency::MinValue(), EOverflow);
    EXPECT_EQ((-C("2,5")).Raw(), -25000);
    EXPECT_EQ(Currency::MinValue() + Currency::MaxValue(), Currency::FromRaw(-1));
}

struct MulCase { int64_t a, b, expected; };

TEST(Currency, ProductRoundsHalfToEven)
{
    // raw values: 1 = 0,0001
    const MulCase cases[] = {
        {5000, 1, 0},          // 0,5 x 0,0001 = 0,00005 -> 0,0000 (even)
        {15000, 1, 2},         // 1,5 x 0,0001 = 0,00015 -> 0,0002 (even)
        {25000, 1, 2},         // 0,00025 -> 0,0002
        {35000, 1, 4},         // 0,00035 -> 0,0004
        {-15000, 1, -2},
        {-25000, 1, -2},
        {12345, 6789, 8381},   // 1,2345 x 0,6789 = 0,83810205 -> 0,8381
        {20000, 30000, 60000},
        {-20000, 30000, -60000},
    };
    for (const auto& c : cases)
        EXPECT_EQ((Currency::FromRaw(c.a) * Currency::FromRaw(c.b)).Raw(), c.expected)
            << c.a << " * " << c.b;
    EXPECT_EQ((C("12,5") * int64_t(3)).Raw(), 375000);
    EXPECT_THROW(Currency::MaxValue() * int64_t(2), EOverflow);
    EXPECT_THROW(C("900000000000") * C("100000"), EOverflow);
}

TEST(Currency, QuotientRoundsHalfToEvenAndChecksZero)
{
    EXPECT_EQ(C("10") / C("3"), C("3,3333"));
    EXPECT_EQ(C("20") / C("3"), C("6,6667"));
    EXPECT_EQ(C("-20") / C("3"), C("-6,6667"));
    EXPECT_EQ((Currency::FromRaw(5) / int64_t(2)).Raw(), 2);    // 2,5 -> 2
    EXPECT_EQ((Currency::FromRaw(7) / int64_t(2)).Raw(), 4);    // 3,5 -> 4
    EXPECT_EQ((Currency::FromRaw(-7) / int64_t(2)).Raw(), -4);
    EXPECT_EQ((Currency::FromRaw(1) / C("2")).Raw(), 0);        // 0,00005 -> 0
    EXPECT_EQ((Currency::FromRaw(3) / C("2")).Raw(), 2);        // 0,00015 -> 0,0002
    EXPECT_EQ(C("1") / C("-8"), C("-0,125"));
    EXPECT_THROW(C("1") / C("0"), EZeroDivide);
    EXPECT_THROW(C("1") / int64_t(0), EZeroDivide);
    EXPECT_THROW(Currency::MaxValue() / C("0,5"), EOverflow);
}

TEST(Currency, RoundIsHalfToEven)
{
    EXPECT_EQ(C("2,5").Round(), 2);
    EXPECT_EQ(C("3,5").Round(), 4);
    EXPECT_EQ(C("-2,5").Round(), -2);
    EXPECT_EQ(C("-3,5").Round(), -4);
    EXPECT_EQ(C("2,5001").Round(), 3);
    EXPECT_EQ(C("-2,4999").Round(), -2);
}

TEST(Currency, FromDoubleRoundsHalfToEven)
{
    EXPECT_EQ(Currency::FromDouble(1.5).Raw(), 15000);
    EXPECT_EQ(Currency::FromDouble(0.1).Raw(), 1000);
    EXPECT_EQ(Currency::FromDouble(-12.34).Raw(), -123400);
    // Ties are read on the decimal text of the double, as a person writes it.
    EXPECT_EQ(Currency::FromDouble(0.00005).Raw(), 0);
    EXPECT_EQ(Currency::FromDouble(0.00015).Raw(), 2);
    EXPECT_EQ(Currency::FromDouble(0.00025).Raw(), 2);
    EXPECT_EQ(Currency::FromDouble(-0.00015).Raw(), -2);
    EXPECT_EQ(Currency::FromDouble(1.00005).Raw(), 10000);
    EXPECT_EQ(Currency::FromDouble(1.00015).Raw(), 10002);
    EXPECT_EQ(Currency::FromDouble(12.345650001).Raw(), 123457);
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Raw(), 3000);
    EXPECT_EQ(Currency::FromDouble(1e-9).Raw(), 0);
    EXPECT_EQ(Currency::FromDouble(-1e-9).Raw(), 0);
    EXPECT_EQ(Currency::FromDouble(0.00004999).Raw(), 0);
    EXPECT_EQ(Currency::FromDouble(0.00005001).Raw(), 1);
    EXPECT_EQ(Currency::FromDouble(1234567.891).Raw(), 12345678910);
    EXPECT_EQ(Currency::FromDouble(1e14).Raw(), 1000000000000000000);
    EXPECT_EQ(Currency::FromDouble(0.03125).Raw(), 312);      // exactly 312,5 -> 312
    EXPECT_EQ(Currency::FromDouble(0.09375).Raw(), 938);      // exactly 937,5 -> 938
    EXPECT_EQ(Currency::FromDouble(-0.03125).Raw(), -312);
    EXPECT_EQ(Currency::FromDouble(1.0 / 3).Raw(), 3333);
    EXPECT_EQ(Currency::FromDouble(2.0 / 3).Raw(), 6667);
    EXPECT_EQ(Currency::FromDouble(922337203685477.0).Raw(), 9223372036854770000);
    EXPECT_THROW(Currency::FromDouble(1e15), EOverflow);
    EXPECT_THROW(Currency::FromDouble(-1e15), EOverflow);
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), EOverflow);
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::infinity()), EOverflow);
}

struct TextCase { int64_t raw; const char* text; };

TEST(Currency, CurrToStrIsShortest)
{
    const TextCase cases[] = {
        {120000, "12"},
        {125000, "12,5"},
        {-1, "-0,0001"},
        {12345678910, "1234567,891"},
        {0, "0"},
        {10, "0,001"},
        {-1234567, "-123,4567"},
        {INT64_MAX, "922337203685477,5807"},
        {INT64_MIN, "-922337203685477,5808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrToStr(Currency::FromRaw(c.raw)), QString::fromUtf8(c.text)) << c.text;
}

TEST(Currency, CurrToStrUsesTheSettingsSeparator)
{
    TFormatSettings s = TFormatSettings::French();
    s.DecimalSeparator = QLatin1Char('.');
    ScopedFormatSettings scope(s);
    EXPECT_EQ(CurrToStr(C("12.5")), QStringLiteral("12.5"));
}

TEST(Currency, StrToCurrAcceptsTheRuntimeForms)
{
    const TextCase cases[] = {
        {120000, "12"},
        {125000, "12,5"},
        {125000, "12.5"},
        {125000, "  12,50  "},
        {125000, "+12,5"},
        {-125000, "-12,5"},
        {5000, ",5"},
        {120000, "12,"},
        {12345678910, "1234567,891"},
        {1, "0,0001"},
        {0, "0,00005"},          // half to even
        {2, "0,00015"},
        {2, "0,00025"},
        {3, "0,000250001"},
        {-2, "-0,00015"},
        {10000, "0,99995"},
        {INT64_MAX, "922337203685477,5807"},
        {INT64_MIN, "-922337203685477,5808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToCurr(QString::fromUtf8(c.text)).Raw(), c.raw) << c.text;
}

TEST(Currency, StrToCurrRejectsBadText)
{
    for (const char* bad : {"", "   ", "-", ",", "1,2,3", "abc", "12a", "1 000", "1e5",
                            "922337203685477,5808", "99999999999999999999", "--1", "1-"}) {
        Currency c = Currency(7);
        EXPECT_FALSE(TryStrToCurr(QString::fromUtf8(bad), c)) << bad;
        EXPECT_EQ(c, Currency(7));
        EXPECT_EQ(StrToCurrDef(QString::fromUtf8(bad), Currency(3)), Currency(3));
    }
    try {
        StrToCurr(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' n'est pas une valeur à virgule flottante correcte"));
    }
}

TEST(Currency, TextRoundTripOnAWorkFileSizedLoad)
{
    // 5,000 rows x 120 amounts of every sign and size, written and read back unchanged.
    int64_t check = 0;
    for (int row = 0; row < 5000; ++row) {
        for (int col = 0; col < 120; ++col) {
            const Currency c = Currency::FromRaw(int64_t(row) * 1237 + col * 31 - 50000);
            check += StrToCurr(CurrToStr(c)) == c ? 1 : 0;
        }
    }
    EXPECT_EQ(check, 600000);
}

TEST(Currency, FormatCurrAndCurrToStrF)
{
    const QString nb(QChar(0x00A0));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.00"), C("1234,5")), QStringLiteral("1234,50"));
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), C("1234567,891")),
              QStringLiteral("1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,89"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.00"), C("0,005")), QStringLiteral("0,01"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.00"), C("-0,005")), QStringLiteral("-0,01"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.00"), C("-0,004")), QStringLiteral("0,00"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.####"), Currency::MaxValue()),
              QStringLiteral("922337203685477,5807"));
    EXPECT_EQ(FormatCurr(QString(), C("12,5")), QStringLiteral("12,5"));
    EXPECT_EQ(CurrToStrF(C("1234,5"), ffFixed, 2), QStringLiteral("1234,50"));
    EXPECT_EQ(CurrToStrF(C("1234,5"), ffNumber, 2), QStringLiteral("1") + nb + QStringLiteral("234,50"));
    EXPECT_EQ(CurrToStrF(C("1234,5"), ffCurrency, 2),
              QStringLiteral("1") + nb + QStringLiteral("234,50 €"));
    EXPECT_EQ(CurrToStrF(C("-1234,5"), ffCurrency, 2),
              QStringLiteral("-1") + nb + QStringLiteral("234,50 €"));
    EXPECT_EQ(CurrToStrF(C("1234,5678"), ffGeneral, 0), QStringLiteral("1234,5678"));
    EXPECT_EQ(CurrToStrF(C("0,125"), ffFixed, 2), QStringLiteral("0,13"));
}

} // namespace
