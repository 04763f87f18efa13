// TDateTime: days since 30/12/1899 as a double. Negative values follow the runtime's rule: the
// date part is the truncated value, the time part the absolute fraction (-1.25 = 29/12/1899 06:00).
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include <QTimeZone>
#include <cmath>

namespace {

// Added to a day count from 30/12/1899 it gives the stamp used in this code, so the null date is
// stamp 693594 and 01/01/0001 is stamp 1.
constexpr int64_t DateDelta = 693594;     // days from 01/01/0001 to 30/12/1899
constexpr int64_t JulianDayOfNullDate = 2415019;   // QDate(1899, 12, 30).toJulianDay()
// Integer twin of MSecsPerDay: splitting days from time with / and % must be exact, which a double
// would not allow.
constexpr int64_t IMSecsPerDay = 86400000;
// Beyond this many days the millisecond count would not fit; such values decode to zero.
constexpr double MaxDecodableDays = 1.0e11;

// First index: 1 for a leap year. Column 0 is filler, since months count from 1.
const int DaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

QString DateEncodeError() { return QStringLiteral("Argument de date incorrect"); }
QString TimeEncodeError() { return QStringLiteral("Argument d'heure incorrect"); }

// The runtime's DateTimeToTimeStamp: rounds to the millisecond; days counted from 01/01/0001
// (day 1), time in ms of the day (absolute value for negative dates).
bool ToTimeStamp(TDateTime dt, int64_t& date, int64_t& time)
{
    // Must come before llround, whose result is unspecified for NaN, infinities and values too
    // large. Callers that ignore the return value, such as DecodeTime and TimeOf, go on with the
    // zeros.
    if (!std::isfinite(dt) || std::fabs(dt) > MaxDecodableDays) {
        date = 0;
        time = 0;
        return false;
    }
    // Rounding before the split carries into the day: 1.9999999999 gives 172800000 ms, so day 2 at
    // 00:00 and not day 1 at 23:59:59.999.
    const int64_t ms = std::llround(dt * MSecsPerDay);   // fits: 1e11 * 8.64e7 < 9.2e18
    // For -1.25, ms is -108000000: days is -1, and the remainder of the absolute value is 21600000
    // ms, or 06:00.
    const int64_t days = ms / IMSecsPerDay;              // truncated toward zero
    date = DateDelta + days;
    time = (ms < 0 ? -ms : ms) % IMSecsPerDay;
    return true;
}

// Proleptic Gregorian civil date from days since 01/01/0001 (day 1 = 01/01/0001).
void CivilFromDays(int64_t stamp, int& year, int& month, int& day)
{
    // Howard Hinnant's algorithm, days counted from 01/03/0000.
    int64_t z = stamp - 1 + 306;   // 01/01/0001 is 306 days after 01/03/0000
    // An era is 400 Gregorian years, 146097 days. The adjustment makes the division round down for
    // negative z.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so the year of the era stays in 0..399.
    // Stamp 693594 gives z 693899, era 4, doe 109511 and yoe 299, hence year 1899.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, which puts the leap day at the end of the year. Continuing the
    // example, doy 304 gives mp 9 and d 30: 30 December.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year begun in March, so they belong to the next civil year.
    if (m <= 2)
        ++y;
    year = int(y);
    month = int(m);
    day = int(d);
}

// Inverse of ToTimeStamp: the time is subtracted from a negative date, so -1 and 0.25 give -1.25,
// which reads back as 06:00.
TDateTime ComposeDateTime(double date, double time)
{
    return date >= 0 ? date + time : date - time;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

int DaysInAMonth(int year, int month)
{
    // Indexed by month from 1. The range test below keeps a bad month from reading outside the
    // table.
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
           && day <= DaysInAMonth(year, month);
}

bool IsValidTime(int hour, int min, int sec, int msec)
{
    return hour >= 0 && hour < 24 && min >= 0 && min < 60 && sec >= 0 && sec < 60 && msec >= 0
           && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (!IsValidDate(year, month, day))
        return false;
    // Counts the whole years before this one with their leap days. For 01/01/1900, i is 1899 and
    // days is 693135 + 474 - 18 + 4 + 0 + 1 = 693596, so the result is 2.
    const int64_t i = year - 1;
    const int64_t days = i * 365 + i / 4 - i / 100 + i / 400
                         + DaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month] + day;
    result = double(days - DateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(DateEncodeError());
    return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (!IsValidTime(hour, min, sec, msec))
        return false;
    // At most 86399999 ms, so the fraction stays below 1 and cannot spill into the next day.
    result = double(int64_t(hour) * 3600000 + min * 60000 + sec * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r))
        throw EConvertError(TimeEncodeError());
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    int64_t date, time;
    // Dates before 01/01/0001 also decode to zeros. Year 0 is the failure mark that IncMonth
    // tests, and the encode functions refuse it.
    if (!ToTimeStamp(dt, date, time) || date <= 0) {
        year = month = day = 0;
        return;
    }
    CivilFromDays(date, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
    int64_t date, time;
    ToTimeStamp(dt, date, time);
    hour = int(time / 3600000);
    min = int(time / 60000 % 60);
    sec = int(time / 1000 % 60);
    msec = int(time % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec)
{
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dt)
{
    int64_t date, time;
    ToTimeStamp(dt, date, time);
    // Stamp 1 is a Monday and gives 2. The null date gives 693594 % 7 = 6, so 7, a Saturday. A
    // negative remainder is moved into 0..6 first.
    int64_t r = date % 7;
    if (r < 0)
        r += 7;
    return int(r) + 1;
}

int DayOfTheWeek(TDateTime dt)
{
    // Sunday: (1 + 5) % 7 + 1 = 7. Monday: (2 + 5) % 7 + 1 = 1.
    return (DayOfWeek(dt) + 5) % 7 + 1;
}

int YearOf(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return y;
}

int MonthOf(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return m;
}

int DayOf(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return d;
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return QDateToDateTime(QDate::currentDate());
}

TDateTime Time()
{
    const QTime t = QTime::currentTime();
    return double(t.msecsSinceStartOfDay()) / MSecsPerDay;
}

TDateTime DateOf(TDateTime dt)
{
    int64_t date, time;
    // Values too large to decode still have a whole part; NaN and infinities give the null date.
    if (!ToTimeStamp(dt, date, time))
        return std::isfinite(dt) ? std::trunc(dt) : 0.0;
    return double(date - DateDelta);
}

TDateTime TimeOf(TDateTime dt)
{
    int64_t date, time;
    ToTimeStamp(dt, date, time);
    return double(time) / MSecsPerDay;
}

TDateTime IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    if (y == 0)
        throw EConvertError(DateEncodeError());
    // Months numbered from zero, so year and month come from one division. 31/01/2024 plus 1 gives
    // 24289: year 2024, month 2, and the day is clamped to 29.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    // Rounds down for negative totals too, which keeps nm in 1..12; the year test then refuses
    // them.
    int64_t ny = total >= 0 ? total / 12 : -((-total + 11) / 12);
    int nm = int(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999)
        throw EConvertError(DateEncodeError());
    const int nd = std::min(d, DaysInAMonth(int(ny), nm));
    // The time is put back through ComposeDateTime, so it survives a date before the null date.
    return ComposeDateTime(EncodeDate(int(ny), nm, nd), TimeOf(dt));
}

TDateTime IncDay(TDateTime dt, int days)
{
    return dt + days;
}

TDateTime IncYear(TDateTime dt, int years)
{
    // Inherits the clamping: 29 February becomes 28 February in a common year.
    return IncMonth(dt, years * 12);
}

TDateTime StartOfTheMonth(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    // Drops the time. An undecodable date arrives here as year 0 and raises EConvertError.
    return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return EncodeDateTime(y, m, DaysInAMonth(y, m), 23, 59, 59, 999);
}

QDate DateTimeToQDate(TDateTime dt)
{
    int64_t date, time;
    if (!ToTimeStamp(dt, date, time))
        return QDate();
    return QDate::fromJulianDay(date - DateDelta + JulianDayOfNullDate);
}

TDateTime QDateToDateTime(const QDate& d)
{
    // An invalid date cannot be told from 30/12/1899 afterwards.
    if (!d.isValid())
        return NullDate;
    return double(d.toJulianDay() - JulianDayOfNullDate);
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    int64_t date, time;
    if (!ToTimeStamp(dt, date, time))
        return QDateTime();
    const QDate d = QDate::fromJulianDay(date - DateDelta + JulianDayOfNullDate);
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(time)));
}

TDateTime QDateTimeToDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return NullDate;
    return ComposeDateTime(QDateToDateTime(dt.date()),
                           double(dt.time().msecsSinceStartOfDay()) / MSecsPerDay);
}

int64_t DateTimeToUnix(TDateTime dt)
{
    int64_t date, time;
    if (!ToTimeStamp(dt, date, time))
        return 0;
    constexpr int64_t UnixDateDelta = 25569;   // 01/01/1970
    const int64_t days = date - DateDelta - UnixDateDelta;
    // Rounded to the nearest second, as the runtime's Round((dt - UnixDateDelta) * SecsPerDay).
    const int64_t ms = days * IMSecsPerDay + time;
    // Rounds down, so rem is in 0..999 for negative times as well. Ties go to the even second:
    // 1500 ms gives 2, 2500 gives 2, -1500 gives -2.
    const int64_t floorSec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const int64_t rem = ms - floorSec * 1000;
    return floorSec + (rem > 500 || (rem == 500 && (floorSec & 1) != 0) ? 1 : 0);
}

TDateTime UnixToDateTime(int64_t seconds)
{
    constexpr int64_t UnixDateDelta = 25569;
    int64_t days = seconds / 86400;
    int64_t rem = seconds % 86400;
    // Keeps the time of day positive: -1 second becomes day -1 and 86399 seconds, 31/12/1969
    // 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    return ComposeDateTime(double(days + UnixDateDelta), double(rem) / 86400.0);
}
