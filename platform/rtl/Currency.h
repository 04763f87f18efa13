// Stands for the runtime's Currency: a 64-bit count of 1/10000. The empty amount (a value the
// framework uses for "no amount") is the largest 64-bit value.
//
// Error and rounding policy:
// - + and - are exact; a result outside the 64-bit range raises EOverflow.
// - * and / by a Currency or an integer round the exact result half to even on 1/10000 (as the
//   runtime does); overflow raises EOverflow, division by zero EZeroDivide.
// - FromDouble rounds half to even on 1/10000 and raises EOverflow when out of range.
// - Text conversions use the process format settings (FormatSettings.h): "," as decimal separator.
#pragma once
#include <QString>
#include <cstdint>
#include <compare>

class Currency {
public:
    constexpr Currency() = default;
    // Whole units: Currency(12) == 12,0000.
    constexpr Currency(int units) : FRaw(int64_t(units) * 10000) {}
    static constexpr Currency FromRaw(int64_t raw) { Currency c; c.FRaw = raw; return c; }
    static Currency FromInt64(int64_t units);
    static Currency FromDouble(double value);
    static constexpr Currency Empty() { return FromRaw(INT64_MAX); }
    static constexpr Currency MaxValue() { return FromRaw(INT64_MAX); }
    static constexpr Currency MinValue() { return FromRaw(INT64_MIN); }

    constexpr int64_t Raw() const { return FRaw; }
    constexpr bool IsEmpty() const { return FRaw == INT64_MAX; }
    constexpr bool IsZero() const { return FRaw == 0; }
    double ToDouble() const { return double(FRaw) / 10000.0; }
    // Truncates toward zero (the runtime's Trunc).
    int64_t Trunc() const { return FRaw / 10000; }
    // Half to even (the runtime's Round on a Currency).
    int64_t Round() const;

    Currency operator-() const;
    Currency& operator+=(Currency o);
    Currency& operator-=(Currency o);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator*(Currency a, int64_t b);
    friend Currency operator/(Currency a, Currency b);
    friend Currency operator/(Currency a, int64_t b);
    friend constexpr bool operator==(Currency a, Currency b) { return a.FRaw == b.FRaw; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.FRaw <=> b.FRaw; }

private:
    int64_t FRaw = 0;
};

// Shortest text with the format settings' decimal separator: 12 -> "12", 12.5 -> "12,5",
// -0.0001 -> "-0,0001". No thousands separator.
QString CurrToStr(Currency value);
// Accepts an optional sign, digits, the decimal separator (and "." too), up to 4 decimals,
// surrounding blanks; more decimals are rounded half to even. Raises EConvertError otherwise.
Currency StrToCurr(const QString& text);
bool TryStrToCurr(const QString& text, Currency& value);
Currency StrToCurrDef(const QString& text, Currency def);
