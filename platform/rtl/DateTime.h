// Stands for the runtime's TDateTime: a double counting days since 30/12/1899 (the null date);
// the fraction is the time of day. No time zones: QDateTime conversions use local wall time.
// Encode functions raise EConvertError on out-of-range parts, Try versions return false.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>

using TDateTime = double;

constexpr TDateTime NullDate = 0.0;               // 30/12/1899
constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int min, int sec, int msec);

TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday ... 7 = Saturday (the runtime's DayOfWeek).
int DayOfWeek(TDateTime dt);
// 1 = Monday ... 7 = Sunday (ISO, the runtime's DayOfTheWeek).
int DayOfTheWeek(TDateTime dt);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);

TDateTime Now();
TDateTime Date();
TDateTime Time();
// Date part (days, truncated toward the null date as the runtime does) and time part.
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
// Adds months keeping the day, clamped to the target month's last day.
TDateTime IncMonth(TDateTime dt, int months = 1);
TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncYear(TDateTime dt, int years = 1);
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt);   // last day, 23:59:59.999

QDateTime DateTimeToQDateTime(TDateTime dt);
TDateTime QDateTimeToDateTime(const QDateTime& dt);
QDate DateTimeToQDate(TDateTime dt);
TDateTime QDateToDateTime(const QDate& d);

// Seconds since 1/1/1970 (UTC taken as local wall time, no zone shift).
int64_t DateTimeToUnix(TDateTime dt);
TDateTime UnixToDateTime(int64_t seconds);
