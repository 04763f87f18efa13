#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

struct Ymd { int y, m, d; };

Ymd Dec(TDateTime dt)
{
    Ymd r{};
    DecodeDate(dt, r.y, r.m, r.d);
    return r;
}

#define EXPECT_YMD(dt, Y, M, D)           \
    do {                                  \
        const Ymd r_ = Dec(dt);           \
        EXPECT_EQ(r_.y, Y) << #dt;        \
        EXPECT_EQ(r_.m, M) << #dt;        \
        EXPECT_EQ(r_.d, D) << #dt;        \
    } while (0)

struct EncodeCase { int y, m, d; double serial; };

TEST(DateTime, EncodeDateSerials)
{
    const EncodeCase cases[] = {
        {1899, 12, 30, 0},     {1899, 12, 31, 1},    {1900, 1, 1, 2},
        {1899, 12, 29, -1},    {2000, 1, 1, 36526},  {2024, 2, 29, 45351},
        {1, 1, 1, -693593},    {9999, 12, 31, 2958465}, {1970, 1, 1, 25569},
        {1900, 3, 1, 61},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_YMD(c.serial, c.y, c.m, c.d);
    }
}

TEST(DateTime, EncodeRejectsBadParts)
{
    const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1},
                          {2024, 0, 1}, {2024, 1, 0}, {2024, 4, 31}, {2024, 1, 32}, {-1, 1, 1}};
    for (const auto& b : bad) {
        TDateTime r = 7;
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], r));
        EXPECT_EQ(r, 7);
        EXPECT_FALSE(IsValidDate(b[0], b[1], b[2]));
        try {
            EncodeDate(b[0], b[1], b[2]);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), U("Argument de date incorrect"));
        }
    }
    EXPECT_TRUE(IsValidDate(2000, 2, 29));
    const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
                               {-1, 0, 0, 0}, {0, 0, 0, -1}};
    for (const auto& b : badTimes) {
        TDateTime r = 7;
        EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], r));
        EXPECT_FALSE(IsValidTime(b[0], b[1], b[2], b[3]));
        try {
            EncodeTime(b[0], b[1], b[2], b[3]);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), U("Argument d'heure incorrect"));
        }
    }
}

TEST(DateTime, LeapYearsAndMonthLengths)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    EXPECT_EQ(DaysInAMonth(2023, 4), 30);
    EXPECT_EQ(DaysInAMonth(2023, 12), 31);
}

TEST(DateTime, TimeEncodeDecode)
{
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    int h, n, s, z;
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 235959999);
    DecodeTime(EncodeTime(10, 0, 0, 0) - 1e-10, h, n, s, z);   // rounds to the millisecond
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 100000000);
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    int y, m, d;
    DecodeDateTime(dt, y, m, d, h, n, s, z);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(s, 9);
    EXPECT_EQ(z, 45);
    // Almost midnight rounds to the next day.
    EXPECT_YMD(0.99999999999, 1899, 12, 31);
}

TEST(DateTime, NegativeValuesFollowTheRuntimeRule)
{
    // -1.25: the date is trunc(-1.25) = -1 (29/12/1899), the time of day 0.25 (06:00).
    EXPECT_YMD(-1.25, 1899, 12, 29);
    int h, n, s, z;
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_YMD(-0.5, 1899, 12, 30);
    DecodeTime(-0.5, h, n, s, z);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
    EXPECT_EQ(DateOf(45351.75), 45351.0);
    EXPECT_EQ(TimeOf(45351.75), 0.75);
    EXPECT_EQ(FormatDateTime(U("dd/mm/yyyy hh:nn"), -1.25), U("29/12/1899 06:00"));
}

TEST(DateTime, DecodingOutOfRangeValuesDoesNotCrash)
{
    for (double v : {1e10, -1e10, 1e300, -1e300, 3e6, -700000.0,
                     std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        int y, m, d, h, n, s, z;
        DecodeDateTime(v, y, m, d, h, n, s, z);
        (void)FormatDateTime(U("dd/mm/yyyy hh:nn:ss dddd mmmm"), v);
        (void)DateTimeToStr(v);
        (void)DayOfWeek(v);
        (void)DateTimeToQDate(v);
    }
    EXPECT_YMD(1e300, 0, 0, 0);
    EXPECT_YMD(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0);
    EXPECT_YMD(-700000.0, 0, 0, 0);           // before 01/01/0001
    EXPECT_YMD(2958466, 10000, 1, 1);         // past 9999 still decodes
    EXPECT_YMD(-693593, 1, 1, 1);
}

TEST(DateTime, DayOfWeek)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);     // Monday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 1, 1)), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7)), 1);     // Sunday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 1, 7)), 7);
    EXPECT_EQ(DayOfWeek(0), 7);                          // 30/12/1899 was a Saturday
    EXPECT_EQ(DayOfWeek(-1.5), 6);                       // 29/12/1899, Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);        // proleptic Monday
    EXPECT_EQ(YearOf(45351.5), 2024);
    EXPECT_EQ(MonthOf(45351.5), 2);
    EXPECT_EQ(DayOf(45351.5), 29);
}

struct IncCase { int y, m, d, months, ey, em, ed; };

TEST(DateTime, IncMonthClampsToMonthEnds)
{
    const IncCase cases[] = {
        {2024, 1, 31, 1, 2024, 2, 29}, {2023, 1, 31, 1, 2023, 2, 28},
        {2024, 3, 31, -1, 2024, 2, 29}, {2024, 12, 31, 2, 2025, 2, 28},
        {2024, 1, 15, -13, 2022, 12, 15}, {2024, 5, 31, 1, 2024, 6, 30},
        {2024, 1, 31, 0, 2024, 1, 31}, {2024, 1, 31, 12, 2025, 1, 31},
        {2024, 1, 1, -1, 2023, 12, 1}, {2024, 8, 31, -6, 2024, 2, 29},
    };
    for (const auto& c : cases)
        EXPECT_YMD(IncMonth(EncodeDate(c.y, c.m, c.d), c.months), c.ey, c.em, c.ed);
    const TDateTime withTime = EncodeDateTime(2024, 1, 31, 10, 30, 0, 0);
    EXPECT_EQ(IncMonth(withTime), EncodeDateTime(2024, 2, 29, 10, 30, 0, 0));
    EXPECT_YMD(IncYear(EncodeDate(2024, 2, 29)), 2025, 2, 28);
    EXPECT_YMD(IncYear(EncodeDate(2024, 2, 29), 4), 2028, 2, 29);
    EXPECT_YMD(IncDay(EncodeDate(2024, 2, 28), 2), 2024, 3, 1);
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 31)), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 31), -1), EConvertError);
    EXPECT_EQ(StartOfTheMonth(EncodeDateTime(2024, 2, 17, 8, 0, 0, 0)), EncodeDate(2024, 2, 1));
    EXPECT_EQ(EndOfTheMonth(EncodeDate(2024, 2, 17)), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
}

TEST(DateTime, QtConversions)
{
    EXPECT_EQ(DateTimeToQDate(EncodeDate(2024, 2, 29)), QDate(2024, 2, 29));
    EXPECT_EQ(QDateToDateTime(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(QDateToDateTime(QDate(2024, 2, 29)), 45351.0);
    EXPECT_EQ(QDateToDateTime(QDate()), 0.0);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(2024, 2, 29), QTime(6, 0))), 45351.25);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    const QDateTime q = DateTimeToQDateTime(-1.25);
    EXPECT_EQ(q.date(), QDate(1899, 12, 29));
    EXPECT_EQ(q.time(), QTime(6, 0));
    EXPECT_EQ(DateTimeToQDateTime(EncodeDateTime(2024, 3, 5, 14, 7, 9, 45)),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45)));
    EXPECT_FALSE(DateTimeToQDate(std::numeric_limits<double>::quiet_NaN()).isValid());
}

TEST(DateTime, UnixTime)
{
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 1, 1, 0, 0, 1, 0)), 1704067201);
    EXPECT_EQ(UnixToDateTime(1704067201), EncodeDateTime(2024, 1, 1, 0, 0, 1, 0));
    EXPECT_EQ(UnixToDateTime(-86400), EncodeDate(1969, 12, 31));
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-2209161600 - 86400 + 3600)), -2209161600 - 86400 + 3600);
}

TEST(DateTime, NowDateTime)
{
    const TDateTime now = Now();
    const TDateTime today = Date();
    EXPECT_GE(now, today);
    EXPECT_LT(now, today + 1.0001);
    EXPECT_EQ(std::trunc(today), today);
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
    EXPECT_GT(YearOf(now), 2020);
}

// ------------------------------------------------------------------ FormatDateTime
struct PatternCase { const char* pattern; const char* text; };

TEST(FormatDateTime, Patterns)
{
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);   // a Tuesday
    const PatternCase cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"y yyy", "24 2024"},
        {"ddd dddd", "mar. mardi"},
        {"mmm mmmm", "mars mars"},
        {"hh:nn:ss", "14:07:09"},
        {"h:n:s", "14:7:9"},
        {"hh:mm", "14:07"},
        {"h mm", "14 07"},
        {"nn mm", "07 03"},
        {"mm hh mm", "03 14 07"},
        {"z zzz", "45 045"},
        {"hh:nn am/pm", "02:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"h a/p", "2 p"},
        {"h A/P", "2 P"},
        {"h ampm", "2 PM"},
        {"c", "05/03/2024 14:07:09"},
        {"ddddd", "05/03/2024"},
        {"dddddd", "mardi 5 mars 2024"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"\"le\" dd", "le 05"},
        {"'à' hh'h'mm", "à 14h07"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"YYYY MM DD HH NN SS", "2024 03 05 14 07 09"},
        {"\"d/m\" d", "d/m 5"},
        {"", "05/03/2024 14:07:09"},
        {"dd.mm.yyyy x", "05.03.2024 x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(U(c.pattern), dt), U(c.text)) << c.pattern;

    // The 12-hour clock only when the next "a" after the hour starts an am/pm specifier.
    EXPECT_EQ(FormatDateTime(U("hh \"a\" am/pm"), dt), U("02 a pm"));
    EXPECT_EQ(FormatDateTime(U("hh ax am/pm"), dt), U("14 ax pm"));
    EXPECT_EQ(FormatDateTime(U("hh hh a/p"), dt), U("14 02 p"));

    const TDateTime feb = EncodeDateTime(2005, 2, 1, 0, 30, 0, 0);
    EXPECT_EQ(FormatDateTime(U("ddd dddd d mmm mmmm yy"), feb), U("mar. mardi 1 févr. février 05"));
    EXPECT_EQ(FormatDateTime(U("hh:nn am/pm"), feb), U("12:30 am"));
    EXPECT_EQ(FormatDateTime(U("hh:nn"), feb), U("00:30"));
    EXPECT_EQ(FormatDateTime(U("c"), EncodeDate(2024, 3, 5)), U("05/03/2024"));
    EXPECT_EQ(FormatDateTime(U("dddd"), EncodeDate(2024, 3, 3)), U("dimanche"));
    EXPECT_EQ(FormatDateTime(U("mmmm"), EncodeDate(2024, 8, 3)), U("août"));
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings)
{
    TFormatSettings s = TFormatSettings::French();
    s.DateSeparator = QLatin1Char('-');
    s.TimeSeparator = QLatin1Char('h');
    ScopedFormatSettings scope(s);
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 0, 0);
    EXPECT_EQ(FormatDateTime(U("dd/mm/yyyy hh:nn"), dt), U("05-03-2024 14h07"));
    EXPECT_EQ(DateToStr(dt), U("05-03-2024"));
}

TEST(FormatDateTime, ToStrHelpers)
{
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(DateToStr(dt), U("05/03/2024"));
    EXPECT_EQ(TimeToStr(dt), U("14:07:09"));
    EXPECT_EQ(DateTimeToStr(dt), U("05/03/2024 14:07:09"));
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), U("05/03/2024"));
    EXPECT_EQ(TimeToStr(0), U("00:00:00"));
    EXPECT_EQ(DateToStr(0), U("30/12/1899"));
}

// ------------------------------------------------------------------ StrToDate
struct DateTextCase { const char* text; int y, m, d; };

TEST(StrToDate, AcceptedForms)
{
    const int thisYear = QDate::currentDate().year();
    const DateTextCase cases[] = {
        {"05/03/2024", 2024, 3, 5},  {" 5/3/2024 ", 2024, 3, 5}, {"29/02/2024", 2024, 2, 29},
        {"05/03/24", 2024, 3, 5},    {"1/1/99", 1999, 1, 1},     {"31/12/0024", 24, 12, 31},
        {"5 / 3 / 2024", 2024, 3, 5}, {"5/3", thisYear, 3, 5},
    };
    for (const auto& c : cases)
        EXPECT_YMD(StrToDate(U(c.text)), c.y, c.m, c.d);
}

TEST(StrToDate, TwoDigitYearsUseTheCenturyWindow)
{
    const int thisYear = QDate::currentDate().year();
    const int window = thisYear - 50;
    for (int yy = 0; yy < 100; ++yy) {
        int expected = window / 100 * 100 + yy;
        if (expected < window)
            expected += 100;
        const QString text = QStringLiteral("01/06/%1").arg(yy, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(YearOf(StrToDate(text)), expected) << text.toStdString();
    }
}

TEST(StrToDate, RejectsAndReports)
{
    for (const char* bad : {"", "   ", "abc", "31/02/2024", "05/03/2024x", "05-03-2024",
                            "05/03/20245", "1/2/3/4", "5/", "/3/2024", "00/01/2024",
                            "05/13/2024", "05/03/2024 12:00"}) {
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToDate(U(bad), v)) << bad;
        EXPECT_EQ(v, 7);
        EXPECT_EQ(StrToDateDef(U(bad), 3), 3);
    }
    try {
        StrToDate(U("31/02/2024"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), U("'31/02/2024' n'est pas une date correcte"));
    }
}

TEST(StrToDate, OrderComesFromTheShortDateFormat)
{
    TFormatSettings s = TFormatSettings::French();
    s.ShortDateFormat = U("mm/dd/yyyy");
    {
        ScopedFormatSettings scope(s);
        EXPECT_EQ(StrToDate(U("03/05/2024")), EncodeDate(2024, 3, 5));
    }
    s.ShortDateFormat = U("yyyy-mm-dd");
    s.DateSeparator = QLatin1Char('-');
    {
        ScopedFormatSettings scope(s);
        EXPECT_EQ(StrToDate(U("2024-03-05")), EncodeDate(2024, 3, 5));
        EXPECT_EQ(StrToDate(U("03-05")), EncodeDate(QDate::currentDate().year(), 3, 5));
        EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), U("2024-03-05"));
    }
    EXPECT_EQ(StrToDate(U("05/03/2024")), EncodeDate(2024, 3, 5));
}

TEST(StrToTime, Forms)
{
    EXPECT_EQ(StrToTime(U("14:07")), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToTime(U("14:07:09")), EncodeTime(14, 7, 9, 0));
    EXPECT_EQ(StrToTime(U("14:07:09,045")), EncodeTime(14, 7, 9, 45));
    EXPECT_EQ(StrToTime(U(" 2:07 PM ")), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToTime(U("12:00 am")), 0.0);
    EXPECT_EQ(StrToTime(U("12:30 PM")), EncodeTime(12, 30, 0, 0));
    EXPECT_EQ(StrToTime(U("14")), EncodeTime(14, 0, 0, 0));
    for (const char* bad : {"", "abc", "25:00", "14:60", "14:07 PM", "14:", "14:07:", "0 AM",
                            "14:07x", "14h07"}) {
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToTime(U(bad), v)) << bad;
        EXPECT_EQ(v, 7);
    }
    try {
        StrToTime(U("25:00"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), U("'25:00' n'est pas une heure correcte"));
    }
}

TEST(StrToDateTime, Forms)
{
    EXPECT_EQ(StrToDateTime(U("05/03/2024 14:07:09")), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_EQ(StrToDateTime(U("05/03/2024")), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateTime(U("14:07")), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToDateTime(U("29/12/1899 06:00")), -1.25);
    EXPECT_EQ(StrToDateTime(DateTimeToStr(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0))),
              EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    TDateTime v = 7;
    EXPECT_FALSE(TryStrToDateTime(U("05/03/2024 25:00"), v));
    EXPECT_FALSE(TryStrToDateTime(U("05/03/2024 14:07 x"), v));
    EXPECT_FALSE(TryStrToDateTime(QString(), v));
    EXPECT_EQ(v, 7);
    try {
        StrToDateTime(U("x"));
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), U("'x' n'est pas une date et heure correcte"));
    }
}

} // namespace
