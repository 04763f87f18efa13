// Currency: a 64-bit count of 1/10000 with exact addition and half-to-even products/quotients.
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using i128 = __int128;

[[noreturn]] void RaiseOverflow()
{
    throw EOverflow(QStringLiteral("Dépassement de capacité de la virgule flottante"));
}

[[noreturn]] void RaiseZeroDivide()
{
    throw EZeroDivide(QStringLiteral("Division par zéro"));
}

Currency FromWide(i128 raw)
{
    if (raw > i128(INT64_MAX) || raw < i128(INT64_MIN))
        RaiseOverflow();
    return Currency::FromRaw(int64_t(raw));
}

// n / d rounded half to even (d != 0).
i128 DivHalfEven(i128 n, i128 d)
{
    i128 q = n / d;
    i128 r = n % d;
    if (r != 0) {
        i128 ar = r < 0 ? -r : r;
        i128 ad = d < 0 ? -d : d;
        i128 twice = ar * 2;
        if (twice > ad || (twice == ad && (q & 1) != 0))
            q += ((n < 0) != (d < 0)) ? -1 : 1;
    }
    return q;
}

QString InvalidFloat(const QString& text)
{
    return QStringLiteral("'%1' n'est pas une valeur à virgule flottante correcte").arg(text);
}

inline bool EstBlancMontant(QChar c) { return c.unicode() <= ' '; }

} // namespace

Currency Currency::FromInt64(int64_t units)
{
    return FromWide(i128(units) * 10000);
}

Currency Currency::FromDouble(double value)
{
    // Rounds the shortest decimal text of the double (the digits a person sees: 0.00015 is
    // "0.00015", not 0.000149999...) half to even on 1/10000.
    if (!std::isfinite(value))
        RaiseOverflow();
    if (value == 0)
        return Currency();
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    const char* end = res.ptr;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    char digits[32];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    int exp10 = 0;
    if (p < end) {
        ++p;
        std::from_chars(*p == '+' ? p + 1 : p, end, exp10);
    }
    // value = d0.d1d2... x 10^exp10; raw = value x 10^4 = digits x 10^shift
    const int shift = exp10 + 4 - (count - 1);
    if (count + shift > 20)
        RaiseOverflow();
    i128 raw = 0;
    const int kept = std::min(count, count + shift);   // digits down to the 1/10000 unit
    for (int i = 0; i < kept; ++i)
        raw = raw * 10 + (digits[i] - '0');
    for (int i = 0; i < shift; ++i)
        raw *= 10;
    if (kept >= 0 && kept < count) {
        // Dropped digits: the first decides, the others break ties. (kept < 0: the value is
        // below a tenth of 1/10000 and rounds to zero.)
        const int roundDigit = digits[kept] - '0';
        bool sticky = false;
        for (int i = kept + 1; i < count; ++i)
            sticky = sticky || digits[i] != '0';
        if (roundDigit > 5 || (roundDigit == 5 && (sticky || (raw & 1) != 0)))
            ++raw;
    }
    return FromWide(negative ? -raw : raw);
}

int64_t Currency::Round() const
{
    return int64_t(DivHalfEven(FRaw, 10000));
}

Currency Currency::operator-() const
{
    if (FRaw == INT64_MIN)
        RaiseOverflow();
    return FromRaw(-FRaw);
}

Currency& Currency::operator+=(Currency o)
{
    int64_t r;
    if (__builtin_add_overflow(FRaw, o.FRaw, &r))
        RaiseOverflow();
    FRaw = r;
    return *this;
}

Currency& Currency::operator-=(Currency o)
{
    int64_t r;
    if (__builtin_sub_overflow(FRaw, o.FRaw, &r))
        RaiseOverflow();
    FRaw = r;
    return *this;
}

Currency operator*(Currency a, Currency b)
{
    return FromWide(DivHalfEven(i128(a.FRaw) * i128(b.FRaw), 10000));
}

Currency operator*(Currency a, int64_t b)
{
    return FromWide(i128(a.FRaw) * i128(b));
}

Currency operator/(Currency a, Currency b)
{
    if (b.FRaw == 0)
        RaiseZeroDivide();
    return FromWide(DivHalfEven(i128(a.FRaw) * 10000, i128(b.FRaw)));
}

Currency operator/(Currency a, int64_t b)
{
    if (b == 0)
        RaiseZeroDivide();
    return FromWide(DivHalfEven(i128(a.FRaw), i128(b)));
}

QString CurrToStr(Currency value)
{
    const int64_t raw = value.Raw();
    const bool negative = raw < 0;
    uint64_t mag = negative ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    uint64_t whole = mag / 10000;
    unsigned frac = unsigned(mag % 10000);

    char16_t buf[32];
    int pos = 32;
    if (frac != 0) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            buf[--pos] = char16_t(u'0' + frac % 10);
            frac /= 10;
        }
        buf[--pos] = FormatSettings().DecimalSeparator.unicode();
    }
    do {
        buf[--pos] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative)
        buf[--pos] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + pos), 32 - pos);
}

bool TryStrToCurr(const QString& text, Currency& value)
{
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end && EstBlancMontant(*p))
        ++p;
    while (end > p && EstBlancMontant(end[-1]))
        --end;
    if (p == end)
        return false;
    bool negative = false;
    if (*p == QLatin1Char('+') || *p == QLatin1Char('-')) {
        negative = *p == QLatin1Char('-');
        ++p;
    }
    const QChar decSep = FormatSettings().DecimalSeparator;
    i128 acc = 0;
    int digits = 0;
    int decimals = 0;
    bool seenSep = false;
    int roundDigit = -1;      // first digit past the 4th decimal
    bool stickyNonZero = false;   // any non-zero digit after that one
    const i128 limit = i128(INT64_MAX) * 10 + 10;   // far beyond the range, avoids overflow
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            const int d = c - u'0';
            if (!seenSep) {
                acc = acc * 10 + d;
                if (acc > limit)
                    return false;
            } else if (decimals < 4) {
                acc = acc * 10 + d;
                ++decimals;
            } else if (roundDigit < 0) {
                roundDigit = d;
            } else if (d != 0) {
                stickyNonZero = true;
            }
        } else if (!seenSep && (*p == decSep || c == u'.')) {
            seenSep = true;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    for (; decimals < 4; ++decimals)
        acc *= 10;
    if (roundDigit > 5 || (roundDigit == 5 && (stickyNonZero || (acc & 1) != 0)))
        ++acc;
    if (negative)
        acc = -acc;
    if (acc > i128(INT64_MAX) || acc < i128(INT64_MIN))
        return false;
    value = Currency::FromRaw(int64_t(acc));
    return true;
}

Currency StrToCurr(const QString& text)
{
    Currency c;
    if (!TryStrToCurr(text, c))
        throw EConvertError(InvalidFloat(text));
    return c;
}

Currency StrToCurrDef(const QString& text, Currency def)
{
    Currency c;
    return TryStrToCurr(text, c) ? c : def;
}
