// Stands for the runtime's everyday text, number and date routines. Positions are 1-based, as in
// the runtime (Copy, Pos, Delete, Insert); conversions use the process format settings
// (FormatSettings.h) and raise EConvertError with the runtime's French messages on bad input.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include <QString>
#include <cstdint>

// ---- Text ----
QString Copy(const QString& s, int index, int count);          // 1-based; out of range gives ""
int Pos(const QString& sub, const QString& s, int offset = 1); // 1-based, 0 when absent
void Delete(QString& s, int index, int count);                 // 1-based
void Insert(const QString& sub, QString& s, int index);        // 1-based
QString Trim(const QString& s);        // removes characters <= ' ' at both ends
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
QString UpperCase(const QString& s);   // ASCII letters only
QString LowerCase(const QString& s);   // ASCII letters only
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
int CompareText(const QString& a, const QString& b);   // ASCII case-insensitive
int CompareStr(const QString& a, const QString& b);
int AnsiCompareText(const QString& a, const QString& b);
int AnsiCompareStr(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);
QString QuotedStr(const QString& s);                        // 'O''Neil'
QString AnsiQuotedStr(const QString& s, QChar quote);
// Removes the quotes and undoubles inner ones; returns s unchanged when not quoted.
QString AnsiDequotedStr(const QString& s, QChar quote);
QString StringOfChar(QChar c, int count);
QString DupeString(const QString& s, int count);
bool StartsText(const QString& sub, const QString& s);
bool EndsText(const QString& sub, const QString& s);
bool ContainsText(const QString& s, const QString& sub);
QString LeftStr(const QString& s, int count);
QString RightStr(const QString& s, int count);
QString MidStr(const QString& s, int start, int count);      // 1-based
QString ReverseString(const QString& s);
QString AdjustLineBreaks(const QString& s);                  // every line break becomes CR LF

enum TReplaceFlag { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = int;
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags);

// ---- Integers ----
QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);   // upper-case, at least `digits` digits
int StrToInt(const QString& s);                // decimal or "$hex"/"0x"; EConvertError
int64_t StrToInt64(const QString& s);
int StrToIntDef(const QString& s, int def);
int64_t StrToInt64Def(const QString& s, int64_t def);
bool TryStrToInt(const QString& s, int& value);
bool TryStrToInt64(const QString& s, int64_t& value);

// ---- Floating point ----
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// General format, 15 significant digits, shortest form ("1,5", "1E20", "0,001").
QString FloatToStr(double value);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// The runtime's picture language: "0", "#", ".", ",", "E+", "E-", "e+", "e-", quoted texts,
// up to three sections separated by ";" (positive;negative;zero).
QString FormatFloat(const QString& pattern, double value);
QString FormatCurr(const QString& pattern, Currency value);
QString CurrToStrF(Currency value, TFloatFormat format, int digits);
// Accepts the decimal separator of the settings; raises EConvertError
// ("'%s' n'est pas une valeur à virgule flottante correcte").
double StrToFloat(const QString& s);
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& value);
// Round half to even on an integer (the runtime's Round), and truncation.
int64_t Round(double value);
int64_t Trunc(double value);
double Frac(double value);
double Int(double value);
double Power(double base, double exponent);
// The runtime's SimpleRoundTo: rounds to a multiple of 10^digits (digits -2 = hundredths),
// half away from zero.
double SimpleRoundTo(double value, int digits = -2);
bool SameValue(double a, double b, double epsilon = 0);
bool IsZero(double value, double epsilon = 0);

// ---- Dates ----
// Pattern letters: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// t tt c am/pm a/p ampm / : and quoted texts ("..." or '...'); "m" after "h" means minutes.
QString FormatDateTime(const QString& pattern, TDateTime dt);
QString DateToStr(TDateTime dt);       // short date format
QString TimeToStr(TDateTime dt);       // long time format
QString DateTimeToStr(TDateTime dt);   // short date, then the long time unless it is 00:00:00
// Parses with the short date format's order (d/m/y); two-digit years use the century window;
// a missing year is the current one. EConvertError ("'%s' n'est pas une date correcte").
TDateTime StrToDate(const QString& s);
TDateTime StrToDateDef(const QString& s, TDateTime def);
bool TryStrToDate(const QString& s, TDateTime& value);
TDateTime StrToTime(const QString& s);
bool TryStrToTime(const QString& s, TDateTime& value);
TDateTime StrToDateTime(const QString& s);
bool TryStrToDateTime(const QString& s, TDateTime& value);

// ---- Booleans ----
QString BoolToStr(bool value, bool useBoolStrs = false);   // "-1"/"0", or "True"/"False"
bool StrToBool(const QString& s);
bool TryStrToBool(const QString& s, bool& value);
