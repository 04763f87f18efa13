// Integer, floating-point, currency text conversions and booleans of SysUtils.h.
//
// Numbers are formatted from a decimal digit string (TDecimal): a double is first written with
// its exact digits, then rounded half away from zero to the precision asked (15 significant digits
// for FloatToStr and FormatFloat, as the runtime does), so FormatFloat("0.00", 1.005) gives
// "1,01". A Currency is formatted from its exact digits. No C library locale is used: std::to_chars
// and std::from_chars are locale-independent.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <functional>
#include <cmath>
#include <limits>
#include <string>

namespace {

// ---------------------------------------------------------------- decimal digits
struct TDecimal {
    // Set for minus zero too, so the formatters test it together with IsZero before they write a
    // sign.
    bool Negative = false;
    std::string Digits;   // significant digits, no leading nor trailing zero; empty = zero
    // 12.5 is "125" with exponent 2, 0.05 is "5" with exponent -1, and 1000 is "1" with exponent
    // 4.
    int Exponent = 0;     // value = 0.Digits x 10^Exponent
    bool IsZero() const { return Digits.empty(); }
};

// Restores the digit rule after a cut. The exponent counts from the front of the digits, so
// dropping zeros at the back leaves it valid; zero itself gets exponent 0.
void StripTrailingZeros(TDecimal& d)
{
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty())
        d.Exponent = 0;
}

// The exact value of a finite double (40 significant digits, enough to round it correctly).
TDecimal ExactDecimal(double v)
{
    TDecimal d;
    d.Negative = std::signbit(v);
    if (v == 0)
        return d;
    char buf[80];
    // Scientific form gives one digit, the point, 40 more digits and the exponent, which fits well
    // within the buffer.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 40);
    const char* p = buf;
    const char* e = res.ptr;
    int exp10 = 0;
    for (; p < e && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.Digits.push_back(*p);
    if (p < e) {
        ++p;
        // from_chars refuses a leading "+", so it is stepped over; a "-" is left for it to read.
        std::from_chars(*p == '+' ? p + 1 : p, e, exp10);
    }
    // The text has one digit before the point and TDecimal has none, hence the extra one: 125 is
    // written 1.25e+02 and becomes "125" with exponent 3.
    d.Exponent = exp10 + 1;
    StripTrailingZeros(d);
    return d;
}

// Increments the first `keep` digits (they are all kept); carries into a new leading 1.
void RoundUpKept(TDecimal& d, size_t keep)
{
    // Keeping 3 digits of "1996" starts from "199": both nines turn to 0, the 1 becomes 2, and
    // stripping leaves "2" with the same exponent. The caller has already found that the first
    // dropped digit is 5 or more.
    d.Digits.resize(keep);
    size_t i = keep;
    while (i > 0) {
        --i;
        if (d.Digits[i] == '9') {
            d.Digits[i] = '0';
        } else {
            ++d.Digits[i];
            StripTrailingZeros(d);
            return;
        }
    }
    // Reached when all kept digits were nines: 9.99 kept to two digits becomes "1" with the
    // exponent raised from 1 to 2, which is 10.
    d.Digits = "1";
    d.Exponent += 1;
}

// Half away from zero to `n` significant digits.
void RoundSignificant(TDecimal& d, int n)
{
    if (n < 1)
        n = 1;
    if (d.Digits.size() <= size_t(n))
        return;
    // The first dropped digit is enough to decide, since the sign is held apart and halves go away
    // from zero.
    const bool up = d.Digits[size_t(n)] >= '5';
    if (up) {
        RoundUpKept(d, size_t(n));
    } else {
        d.Digits.resize(size_t(n));
        StripTrailingZeros(d);
    }
}

// Half away from zero to `decimals` digits after the point.
void RoundDecimals(TDecimal& d, int decimals)
{
    if (d.IsZero())
        return;
    // Number of significant digits that survive. For 12.345 with 2 decimals it is 2 + 2 = 4, the
    // next digit is 5 and the result is 12.35. decimals may be negative, as SimpleRoundTo passes
    // it for tens or hundreds: 1250 with -2 keeps 2 digits and gives 1300.
    const long keep = long(d.Exponent) + decimals;
    if (keep >= long(d.Digits.size()))
        return;
    // The first digit lies at least one place below the deciding one, so the value is under half a
    // unit: 0.009 with 1 decimal is zero.
    if (keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    const bool up = d.Digits[size_t(keep)] >= '5';
    // No digit is kept, but the first one can still round up into the last place: 0.06 with 1
    // decimal has keep 0 and becomes "1" with exponent 0, which is 0.1.
    if (keep == 0) {
        if (up) {
            d.Digits = "1";
            d.Exponent += 1;
        } else {
            d.Digits.clear();
            d.Exponent = 0;
        }
        return;
    }
    if (up) {
        RoundUpKept(d, size_t(keep));
    } else {
        d.Digits.resize(size_t(keep));
        StripTrailingZeros(d);
    }
}

TDecimal CurrencyDecimal(Currency c)
{
    TDecimal d;
    const int64_t raw = c.Raw();
    d.Negative = raw < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude does
    // not fit a signed one.
    uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    if (mag == 0)
        return d;
    d.Digits = std::to_string(mag);
    // Raw counts ten-thousandths, so the point stands four digits from the end: 12.5 has raw
    // 125000, six digits, and exponent 2.
    d.Exponent = int(d.Digits.size()) - 4;
    StripTrailingZeros(d);
    return d;
}

// Digit at position `i` (0-based from the first significant digit), '0' past the end.
inline char DigitAt(const TDecimal& d, long i)
{
    // A negative position gives '0' as well. FractionDigits needs this for small values: 0.05 has
    // exponent -1, so its first decimal is position -1 and its second is the 5.
    return (i >= 0 && i < long(d.Digits.size())) ? d.Digits[size_t(i)] : '0';
}

// Integer digits of a rounded decimal ("" for values below 1).
std::string IntegerDigits(const TDecimal& d)
{
    // Zeros that TDecimal does not store are put back here: "1" with exponent 4 yields "1000".
    std::string r;
    for (long i = 0; i < d.Exponent; ++i)
        r.push_back(DigitAt(d, i));
    return r;
}

std::string FractionDigits(const TDecimal& d, int count)
{
    std::string r;
    for (int k = 0; k < count; ++k)
        r.push_back(DigitAt(d, long(d.Exponent) + k));
    return r;
}

QString Grouped(const std::string& intDigits, bool group)
{
    const QChar sep = FormatSettings().ThousandSeparator;
    QString r;
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        // A separator goes in where the digits left are a multiple of three, but not before the
        // first: 1234567 is split before indexes 1 and 4.
        if (group && !sep.isNull() && i > 0 && (n - i) % 3 == 0)
            r.append(sep);
        r.append(QLatin1Char(intDigits[i]));
    }
    return r;
}

QString ExponentText(int exponent, bool forcePlus, int minDigits)
{
    QString r;
    if (exponent < 0)
        r.append(QLatin1Char('-'));
    else if (forcePlus)
        r.append(QLatin1Char('+'));
    QString digits = QString::number(std::abs(exponent));
    // The padding goes on before the sign is joined, so exponent 5 with a forced plus and two
    // digits is "+05".
    if (digits.size() < minDigits)
        digits.prepend(QString(minDigits - digits.size(), QLatin1Char('0')));
    return r + digits;
}

QString SpecialText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---------------------------------------------------------------- FloatToStrF engine
// d: the exact value; precision: significant digits (the currency path passes 19).
QString FormatGeneralDecimal(TDecimal d, int precision, int digits)
{
    // Rounding comes before the choice of notation, because a carry can raise the exponent past
    // the limit tested below.
    RoundSignificant(d, precision);
    if (d.IsZero())
        return QStringLiteral("0");
    const QChar decSep = FormatSettings().DecimalSeparator;
    QString r;
    if (d.Negative)
        r.append(QLatin1Char('-'));
    // Scientific form is used when the integer part needs more digits than the precision, or below
    // 0.0001. At precision 15, 0.0001 has exponent -3 and stays plain, while 0.00001 has -4 and is
    // written "1E-5".
    if (d.Exponent > precision || d.Exponent < -3) {
        r.append(QLatin1Char(d.Digits[0]));
        if (d.Digits.size() > 1) {
            r.append(decSep);
            r.append(QLatin1String(d.Digits.data() + 1, qsizetype(d.Digits.size() - 1)));
        }
        r.append(QLatin1Char('E'));
        // One digit stands before the separator, so the exponent shown is one less than the stored
        // one. digits sets the least number of exponent digits here, not of decimals.
        r.append(ExponentText(d.Exponent - 1, false, std::clamp(digits, 0, 4)));
        return r;
    }
    const std::string intDigits = IntegerDigits(d);
    r.append(intDigits.empty() ? QStringLiteral("0") : QString::fromLatin1(intDigits));
    // Zero or negative for whole numbers, which then get no separator. For 0.05 it is 1 - (-1) =
    // 2, giving the decimals "05".
    const int fracCount = int(d.Digits.size()) - d.Exponent;
    if (fracCount > 0) {
        r.append(decSep);
        r.append(QString::fromLatin1(FractionDigits(d, fracCount)));
    }
    return r;
}

QString FormatExponentDecimal(TDecimal d, int precision, int digits)
{
    RoundSignificant(d, precision);
    QString r;
    if (d.Negative && !d.IsZero())
        r.append(QLatin1Char('-'));
    r.append(QLatin1Char(DigitAt(d, 0)));
    if (precision > 1) {
        r.append(FormatSettings().DecimalSeparator);
        // The mantissa is filled with zeros up to the precision: 12.5 with precision 4 and digits
        // 2 gives 1,250E+01 with a comma as separator. Zero goes the same way, as DigitAt answers
        // '0' when there are no digits.
        for (int i = 1; i < precision; ++i)
            r.append(QLatin1Char(DigitAt(d, i)));
    }
    r.append(QLatin1Char('E'));
    r.append(ExponentText(d.IsZero() ? 0 : d.Exponent - 1, true, std::clamp(digits, 0, 4)));
    return r;
}

// d must already be rounded to decimals, since extra digits would simply be cut off. The sign is
// left to the caller, which places it according to the format.
QString FixedBody(const TDecimal& d, int decimals, bool group)
{
    std::string intDigits = IntegerDigits(d);
    if (intDigits.empty())
        intDigits = "0";
    QString r = Grouped(intDigits, group);
    if (decimals > 0) {
        r.append(FormatSettings().DecimalSeparator);
        r.append(QString::fromLatin1(FractionDigits(d, decimals)));
    }
    return r;
}

// amount carries no sign; the negative layouts place a minus or brackets around it and the
// currency text. A setting outside the listed values falls back to the amount, a space and the
// currency, with a leading minus when negative.
QString CurrencyText(const QString& amount, bool negative)
{
    const TFormatSettings& fs = FormatSettings();
    const QString& c = fs.CurrencyString;
    const QString sp = QStringLiteral(" ");
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 0: return c + amount;
        case 1: return amount + c;
        case 2: return c + sp + amount;
        default: return amount + sp + c;
        }
    }
    const QString m = QStringLiteral("-");
    switch (fs.NegCurrFormat) {
    case 0: return QLatin1Char('(') + c + amount + QLatin1Char(')');
    case 1: return m + c + amount;
    case 2: return c + m + amount;
    case 3: return c + amount + m;
    case 4: return QLatin1Char('(') + amount + c + QLatin1Char(')');
    case 5: return m + amount + c;
    case 6: return amount + m + c;
    case 7: return amount + c + m;
    case 8: return m + amount + sp + c;
    case 9: return m + c + sp + amount;
    case 10: return amount + sp + c + m;
    case 11: return c + sp + amount + m;
    case 12: return c + sp + m + amount;
    case 13: return amount + m + sp + c;
    case 14: return QLatin1Char('(') + c + sp + amount + QLatin1Char(')');
    case 15: return QLatin1Char('(') + amount + sp + c + QLatin1Char(')');
    default: return m + amount + sp + c;
    }
}

QString FloatToStrFDecimal(const TDecimal& exact, TFloatFormat format, int precision, int digits,
                           int maxPrecision)
{
    // The bound is 18 for doubles and 19 for Currency, whose raw value has at most 19 digits.
    precision = std::clamp(precision, 1, maxPrecision);
    switch (format) {
    case ffGeneral:
        return FormatGeneralDecimal(exact, precision, digits);
    case ffExponent:
        return FormatExponentDecimal(exact, precision, digits);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        TDecimal d = exact;
        RoundSignificant(d, precision);
        // Too large to write in full at this precision: 1E20 with precision 15 falls back to the
        // general form. It restarts from the exact value, and ffCurrency is left out so that
        // amounts keep their layout.
        if (format != ffCurrency && d.Exponent > precision)
            return FormatGeneralDecimal(exact, precision, 0);
        const int decimals = std::clamp(digits, 0, 18);
        RoundDecimals(d, decimals);
        // Tested after rounding, so -0.001 with 2 decimals prints as zero without a minus.
        const bool negative = d.Negative && !d.IsZero();
        const QString body = FixedBody(d, decimals, format != ffFixed);
        if (format == ffCurrency)
            return CurrencyText(body, negative);
        return negative ? QLatin1Char('-') + body : body;
    }
    }
    // Reached only by a format value outside the enumeration, which is treated as general.
    return FormatGeneralDecimal(exact, precision, digits);
}

// ---------------------------------------------------------------- FormatFloat engine
QStringList SplitSections(const QString& pattern)
{
    // A ";" inside quotes does not split. The quotes stay in the section text because ParsePicture
    // and ApplyPicture need them to tell literals from placeholders. The result holds at least one
    // section, even for an empty pattern, so index 0 is valid.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            current.append(c);
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current.append(c);
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            // What follows the third ";" is ignored.
            if (sections.size() == 3)
                return sections;
        } else {
            current.append(c);
        }
    }
    sections.append(current);
    return sections;
}

// Filled by a first pass over the section, as ApplyPicture must know the number of places before
// it can round and line up the digits.
struct TPicture {
    int IntPlaces = 0;       // "0"/"#" before the point
    // Places from this one to the point are printed even when the number has no digit there:
    // "#,##0" has 4 places with the first "0" at 4, so one digit is mandatory, while "0##" makes
    // all three so.
    int FirstIntZero = -1;   // 1-based index among IntPlaces of the first "0"
    int FracPlaces = 0;      // "0"/"#" after the point
    int LastFracZero = 0;    // 1-based index among FracPlaces of the last "0"
    bool HasPoint = false;
    bool Thousands = false;
    bool Scientific = false;
    bool ExpPlus = false;
    int ExpDigits = 0;
};

TPicture ParsePicture(const QString& s)
{
    TPicture p;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        // Quoted text is skipped, so a "0" or "." in it is not taken as part of the picture.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++i;
            while (i < n && s.at(i) != c)
                ++i;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!p.HasPoint) {
                ++p.IntPlaces;
                if (c == QLatin1Char('0') && p.FirstIntZero < 0)
                    p.FirstIntZero = p.IntPlaces;
            } else {
                ++p.FracPlaces;
                if (c == QLatin1Char('0'))
                    p.LastFracZero = p.FracPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            p.HasPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!p.HasPoint)
                p.Thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n
                   && (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'))) {
            if (!p.Scientific) {
                p.Scientific = true;
                p.ExpPlus = s.at(i + 1) == QLatin1Char('+');
                i += 2;
                while (i < n && s.at(i) == QLatin1Char('0')) {
                    ++p.ExpDigits;
                    ++i;
                }
                // Steps back to the last character of the exponent, where the loop's own increment
                // would be expected.
                --i;
                // Placeholders after the exponent do not count.
                break;
            }
        }
    }
    p.ExpDigits = std::min(p.ExpDigits, 4);
    return p;
}

// Formats the absolute value `d` with one section. `maxPrecision` bounds significant digits in
// scientific form. Returns false in `nonZero` when every printed digit is zero.
QString ApplyPicture(const QString& s, const TPicture& p, TDecimal d, int maxPrecision,
                     bool& nonZero)
{
    std::string intDigits;
    std::string fracDigits;
    int displayExp = 0;
    if (p.Scientific) {
        int precision = std::clamp(p.IntPlaces + p.FracPlaces, 1, maxPrecision);
        RoundSignificant(d, precision);
        nonZero = !d.IsZero();
        // The integer places take the leading digits and the exponent makes up the rest.
        // "0.00E+00" with 1234.5 rounds to "123" with exponent 4, shows 1 and 23, and leaves 4 - 1
        // = 3 as the exponent.
        displayExp = nonZero ? d.Exponent - p.IntPlaces : 0;
        if (nonZero) {
            for (int i = 0; i < p.IntPlaces; ++i)
                intDigits.push_back(DigitAt(d, i));
            for (int k = 0; k < p.FracPlaces; ++k)
                fracDigits.push_back(DigitAt(d, p.IntPlaces + k));
        } else {
            // Zero shows at least one integer digit ("#.###E-0" gives "0E0").
            const int mandatory = p.FirstIntZero > 0 ? p.IntPlaces - p.FirstIntZero + 1 : 0;
            intDigits.assign(size_t(std::max(mandatory, p.IntPlaces > 0 ? 1 : 0)), '0');
            fracDigits.assign(size_t(p.FracPlaces), '0');
        }
    } else {
        RoundDecimals(d, p.FracPlaces);
        nonZero = !d.IsZero();
        intDigits = IntegerDigits(d);
        fracDigits = FractionDigits(d, p.FracPlaces);
        const int mandatory = p.FirstIntZero > 0 ? p.IntPlaces - p.FirstIntZero + 1 : 0;
        // Fills up with zeros on the left to the mandatory places: 7 under "000" becomes "007".
        if (int(intDigits.size()) < mandatory)
            intDigits.insert(0, size_t(mandatory - int(intDigits.size())), '0');
    }
    // Zeros at the end go until the last "0" placeholder is reached: 1.5 under "0.0##" has "500"
    // and keeps "5"; 2 under "0.##" keeps no decimals.
    while (int(fracDigits.size()) > p.LastFracZero && fracDigits.back() == '0')
        fracDigits.pop_back();

    const QChar sep = FormatSettings().ThousandSeparator;
    const bool group = p.Thousands && !p.Scientific && !sep.isNull();
    const long nInt = long(intDigits.size());
    QString out;
    auto emitInt = [&](long j) {
        if (group && j > 0 && (nInt - j) % 3 == 0)
            out.append(sep);
        out.append(QLatin1Char(intDigits[size_t(j)]));
    };
    // Place in the output where the decimal separator belongs. It is put in at the very end, and
    // only if decimals remain, so 2 under "0.##" does not end with a separator.
    qsizetype sepPos = -1;
    bool pointSeen = false;
    int intIndex = 0;
    int fracIndex = 0;
    bool expDone = false;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++i;
            while (i < n && s.at(i) != c)
                out.append(s.at(i++));
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !expDone) {
            if (!pointSeen) {
                ++intIndex;
                // Index of the digit that falls under this placeholder, aligned to the right. For
                // 12345 under "##0" the first placeholder has j = 2 and writes the surplus "123"
                // at once, then 4 and 5 follow. For 7 the first two are negative and write
                // nothing.
                const long j = nInt - p.IntPlaces + intIndex - 1;
                if (intIndex == 1) {
                    for (long k = 0; k <= j; ++k)
                        emitInt(k);
                } else if (j >= 0) {
                    emitInt(j);
                }
            } else {
                ++fracIndex;
                if (fracIndex <= int(fracDigits.size()))
                    out.append(QLatin1Char(fracDigits[size_t(fracIndex - 1)]));
            }
        } else if (c == QLatin1Char('.')) {
            if (!pointSeen) {
                pointSeen = true;
                // With no placeholder before the point, the integer digits have had no place yet
                // and are written here: 12.5 under ".00" still shows its 12.
                if (p.IntPlaces == 0)
                    for (long k = 0; k < nInt; ++k)
                        emitInt(k);
                sepPos = out.size();
            }
        } else if (c == QLatin1Char(',')) {
            // grouping flag only
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && p.Scientific && !expDone
                   && i + 1 < n
                   && (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'))) {
            // From here on "0" and "#" are copied as plain text, in line with ParsePicture, which
            // stops counting at the exponent.
            expDone = true;
            out.append(c);
            out.append(ExponentText(displayExp, p.ExpPlus, p.ExpDigits));
            i += 2;
            while (i < n && s.at(i) == QLatin1Char('0'))
                ++i;
            --i;
        } else {
            out.append(c);
        }
    }
    if (sepPos >= 0 && !fracDigits.empty())
        out.insert(sepPos, FormatSettings().DecimalSeparator);
    return out;
}

QString FormatDecimal(const QString& pattern, const TDecimal& value, int maxPrecision,
                      const std::function<QString()>& general)
{
    if (pattern.isEmpty())
        return general();
    const QStringList sections = SplitSections(pattern);
    const bool negative = value.Negative && !value.IsZero();
    int index = 0;
    // Zero takes the third section and a negative value the second, each falling back to the first
    // when its own is absent or empty.
    if (value.IsZero()) {
        if (sections.size() > 2 && !sections[2].isEmpty())
            index = 2;
    } else if (negative && sections.size() > 1 && !sections[1].isEmpty()) {
        index = 1;
    }
    // An empty first section asks for the general format, as an empty pattern does; general
    // formats the caller's own value with its sign.
    if (sections[index].isEmpty())
        return general();
    TDecimal abs = value;
    // The sign is dropped because a second section shows it by its own text, such as brackets.
    abs.Negative = false;
    bool nonZero = false;
    QString out = ApplyPicture(sections[index], ParsePicture(sections[index]), abs, maxPrecision,
                               nonZero);
    // The value was not zero but rounds to zero under its section, so the zero section is used
    // after all: 0.001 under "0.00;-0.00;none" gives the third text.
    if (!nonZero && index != 2 && sections.size() > 2 && !sections[2].isEmpty()) {
        TDecimal zero;
        return ApplyPicture(sections[2], ParsePicture(sections[2]), zero, maxPrecision, nonZero);
    }
    // A minus is added only when the first section serves a negative value that still shows a
    // nonzero digit, so -0.001 under "0.00" has no sign.
    if (negative && index == 0 && nonZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// ---------------------------------------------------------------- integers
QString InvalidInteger(const QString& s)
{
    return QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(s);
}

QString InvalidFloatSysUtilsFloat(const QString& s)
{
    return QStringLiteral("'%1' n'est pas une valeur à virgule flottante correcte").arg(s);
}

// The runtime's Val on an integer: leading blanks, sign, decimal or "$"/"0x"/"x" hexadecimal;
// nothing may follow. Hexadecimal accepts the full unsigned width (and wraps), decimal is
// range checked against [minValue, maxValue].
bool ParseInteger(const QString& s, int64_t minValue, uint64_t maxValue, int hexBits,
                  int64_t& value)
{
    // value is written only on success. Blanks are skipped at the front alone, so "12 " is
    // refused.
    const QChar* p = s.constData();
    const QChar* end = p + s.size();
    while (p < end && (p->unicode() == ' ' || p->unicode() == '\t'))
        ++p;
    if (p == end)
        return false;
    bool negative = false;
    if (*p == QLatin1Char('+') || *p == QLatin1Char('-')) {
        negative = *p == QLatin1Char('-');
        ++p;
    }
    bool hex = false;
    if (p < end && *p == QLatin1Char('$')) {
        hex = true;
        ++p;
    } else if (p < end && (*p == QLatin1Char('x') || *p == QLatin1Char('X'))) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && *p == QLatin1Char('0')
               && (p[1] == QLatin1Char('x') || p[1] == QLatin1Char('X'))) {
        hex = true;
        p += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "$", is refused.
    if (p == end)
        return false;
    uint64_t acc = 0;
    if (hex) {
        int digits = 0;
        for (; p < end; ++p) {
            const char16_t c = p->unicode();
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                return false;
            // Leading zeros do not count towards the width, so a long run of them before a short
            // number is accepted.
            if (acc == 0 && d == 0)
                continue;   // leading zeros
            if (++digits > hexBits / 4)
                return false;
            acc = (acc << 4) | uint64_t(d);
        }
        int64_t v;
        // The top bit is the sign at 32 bits: "$FFFFFFFF" gives -1.
        if (hexBits == 32)
            v = int64_t(int32_t(uint32_t(acc)));
        else
            v = int64_t(acc);
        value = negative ? int64_t(uint64_t(0) - uint64_t(v)) : v;
        return true;
    }
    // Largest magnitude allowed. It is one more for negatives, so "-2147483648" passes at 32 bits
    // while "2147483648" does not.
    const uint64_t limit = negative ? uint64_t(0) - uint64_t(minValue) : maxValue;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c < u'0' || c > u'9')
            return false;
        const uint64_t d = c - u'0';
        // Tests acc * 10 + d against the limit without computing it, so acc cannot wrap. With
        // limit 2147483647 and acc 214748364, a 7 compares with 214748364 and passes; an 8
        // compares with 214748363 and fails.
        if (acc > (limit - d) / 10)
            return false;
        acc = acc * 10 + d;
    }
    value = negative ? int64_t(uint64_t(0) - acc) : int64_t(acc);
    return true;
}

} // namespace

// ---------------------------------------------------------------- integers
QString IntToStr(int64_t value)
{
    return QString::number(value);
}

QString IntToHex(int64_t value, int digits)
{
    // A negative value that fits in 32 bits is written as the runtime's Integer overload does.
    uint64_t bits = (value < 0 && value >= INT32_MIN) ? uint64_t(uint32_t(int32_t(value)))
                                                      : uint64_t(value);
    // digits is a minimum and nothing is cut: -1 gives "FFFFFFFF" even when 4 digits are asked.
    QString r = QString::number(bits, 16).toUpper();
    if (r.size() < digits)
        r.prepend(QString(digits - r.size(), QLatin1Char('0')));
    return r;
}

bool TryStrToInt(const QString& s, int& value)
{
    int64_t v;
    if (!ParseInteger(s, INT32_MIN, INT32_MAX, 32, v))
        return false;
    value = int(v);
    return true;
}

bool TryStrToInt64(const QString& s, int64_t& value)
{
    return ParseInteger(s, INT64_MIN, uint64_t(INT64_MAX), 64, value);
}

int StrToInt(const QString& s)
{
    int v;
    if (!TryStrToInt(s, v))
        throw EConvertError(InvalidInteger(s));
    return v;
}

int64_t StrToInt64(const QString& s)
{
    int64_t v;
    if (!TryStrToInt64(s, v))
        throw EConvertError(InvalidInteger(s));
    return v;
}

int StrToIntDef(const QString& s, int def)
{
    int v;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(const QString& s, int64_t def)
{
    int64_t v;
    return TryStrToInt64(s, v) ? v : def;
}

// ---------------------------------------------------------------- floating point
QString FloatToStr(double value)
{
    return FloatToStrF(value, ffGeneral, 15, 0);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    // Infinities and NaN have no decimal digits, so they must not reach ExactDecimal.
    if (!std::isfinite(value))
        return SpecialText(value);
    return FloatToStrFDecimal(ExactDecimal(value), format, precision, digits, 18);
}

QString FormatFloat(const QString& pattern, double value)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    TDecimal d = ExactDecimal(value);
    // The double nearest 1.005 lies slightly below it. Rounding to 15 digits first restores
    // "1005", and only then does the second rounding to the picture's decimals see the 5 that goes
    // up.
    RoundSignificant(d, 15);
    return FormatDecimal(pattern, d, 15, [&] { return FloatToStrF(value, ffGeneral, 15, 0); });
}

QString FormatCurr(const QString& pattern, Currency value)
{
    // No first rounding is needed, as a Currency already has exact decimal digits.
    return FormatDecimal(pattern, CurrencyDecimal(value), 19, [&] { return CurrToStr(value); });
}

QString CurrToStrF(Currency value, TFloatFormat format, int digits)
{
    return FloatToStrFDecimal(CurrencyDecimal(value), format, 19, digits, 19);
}

bool TryStrToFloat(const QString& s, double& value)
{
    const QChar* p = s.constData();
    const QChar* end = p + s.size();
    while (p < end && p->unicode() <= ' ')
        ++p;
    while (end > p && end[-1].unicode() <= ' ')
        --end;
    // The length limit keeps the copied characters and the final zero within buf.
    if (p == end || end - p > 400)
        return false;
    const QChar decSep = FormatSettings().DecimalSeparator;
    char buf[420];
    int n = 0;
    bool negative = false;
    // The sign is applied at the end, since from_chars does not take a leading "+". A blank after
    // the sign is refused.
    if (*p == QLatin1Char('+') || *p == QLatin1Char('-')) {
        negative = *p == QLatin1Char('-');
        ++p;
    }
    int mantissaDigits = 0;
    bool seenSep = false;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c >= u'0' && c <= u'9') {
            buf[n++] = char(c);
            ++mantissaDigits;
        } else if (!seenSep && *p == decSep) {
            seenSep = true;
            buf[n++] = '.';
        } else {
            break;
        }
    }
    // Refuses a lone separator or an exponent without a number, while "1," and ",5" pass when the
    // comma is the separator.
    if (mantissaDigits == 0)
        return false;
    if (p < end) {
        if (*p != QLatin1Char('e') && *p != QLatin1Char('E'))
            return false;
        buf[n++] = 'e';
        ++p;
        if (p < end && (*p == QLatin1Char('+') || *p == QLatin1Char('-')))
            buf[n++] = char(p++->unicode());
        int expDigits = 0;
        for (; p < end; ++p) {
            const char16_t c = p->unicode();
            if (c < u'0' || c > u'9')
                return false;
            buf[n++] = char(c);
            ++expDigits;
        }
        // "1E" and "1E+" are refused.
        if (expDigits == 0)
            return false;
    }
    double v = 0;
    auto res = std::from_chars(buf, buf + n, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow is an error; an underflow gives the nearest (subnormal or zero) value, read
        // with the C locale whatever the process locale is.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        buf[n] = 0;
        v = strtod_l(buf, nullptr, cLocale);
        // from_chars reports both extremes with the same code, so the size of the second reading
        // tells them apart: a huge result is refused, a tiny one is kept.
        if (std::isinf(v) || std::fabs(v) >= 1.0)
            return false;
    } else if (res.ec != std::errc() || res.ptr != buf + n) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

double StrToFloat(const QString& s)
{
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError(InvalidFloatSysUtilsFloat(s));
    return v;
}

double StrToFloatDef(const QString& s, double def)
{
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

namespace {
[[noreturn]] void RaiseInvalidOp()
{
    throw EInvalidOp(QStringLiteral("Opération en virgule flottante incorrecte"));
}

bool FitsInt64(double v)
{
    // The upper bound is excluded because 2 to the power 63 is a valid double but one more than
    // the largest int64_t; converting it would be undefined.
    return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}
} // namespace

int64_t Round(double value)
{
    if (!std::isfinite(value))
        RaiseInvalidOp();
    // Independent of the FPU rounding mode: the fraction v - trunc(v) is exact.
    const double t = std::trunc(value);
    const double frac = std::fabs(value - t);
    const double away = t + (value > 0 ? 1 : -1);
    double r = t;
    // Halves go to the even neighbour: 2.5 has t = 2 and stays 2, 3.5 has t = 3 and becomes 4, and
    // -2.5 gives -2. fmod keeps the sign of t, hence the test against 0 rather than 1.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(t, 2.0) != 0))
        r = away;
    // Checked on the rounded result, which is the value that gets converted.
    if (!FitsInt64(r))
        RaiseInvalidOp();
    return int64_t(r);
}

int64_t Trunc(double value)
{
    if (!std::isfinite(value))
        RaiseInvalidOp();
    const double t = std::trunc(value);
    if (!FitsInt64(t))
        RaiseInvalidOp();
    return int64_t(t);
}

double Frac(double value)
{
    if (std::isinf(value))
        return std::numeric_limits<double>::quiet_NaN();
    // The fraction keeps the sign of the value: -1.25 gives -0.25.
    return value - std::trunc(value);
}

double Int(double value)
{
    // Drops the fraction towards zero and stays a double, so there is no integer range to check,
    // unlike in Trunc.
    return std::trunc(value);
}

double Power(double base, double exponent)
{
    return std::pow(base, exponent);
}

double SimpleRoundTo(double value, int digits)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    TDecimal d = ExactDecimal(value);
    RoundSignificant(d, 15);
    // digits is a power of ten and RoundDecimals wants a count of decimals, hence the change of
    // sign: -2 means two decimals, 2 means hundreds.
    RoundDecimals(d, -digits);
    if (d.IsZero())
        return 0.0;
    std::string text = d.Digits;
    text += 'e';
    // Moves the point behind the last digit: 1.01 is "101" with exponent 1 and is written
    // "101e-2". Reading this text back gives the double nearest the decimal result, without the
    // error of scaling by powers of ten.
    text += std::to_string(d.Exponent - int(d.Digits.size()));
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return d.Negative ? -r : r;
}

bool SameValue(double a, double b, double epsilon)
{
    constexpr double DoubleResolution = 1e-15 * 1000;
    // An epsilon of 0 asks for a default that grows with the smaller magnitude but does not drop
    // below 1e-12: two values near 1000000 may differ by about 0.000001.
    if (epsilon == 0)
        epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * DoubleResolution,
                           DoubleResolution);
    // Subtracts the smaller from the larger, so no absolute value is needed; a NaN on either side
    // gives false.
    return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

bool IsZero(double value, double epsilon)
{
    constexpr double DoubleResolution = 1e-15 * 1000;
    // Here 0 stands for the fixed tolerance 1e-12, not for an exact test.
    if (epsilon == 0)
        epsilon = DoubleResolution;
    return std::fabs(value) <= epsilon;
}

// ---------------------------------------------------------------- booleans
QString BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TryStrToBool(const QString& s, bool& value)
{
    if (SameText(s, QStringLiteral("True"))) {
        value = true;
        return true;
    }
    if (SameText(s, QStringLiteral("False"))) {
        value = false;
        return true;
    }
    double d;
    // Text that is neither word is read as a number, and a nonzero one is true, so the "-1" and
    // "0" written by BoolToStr read back correctly. value is left alone on failure.
    if (TryStrToFloat(s, d)) {
        value = d != 0;
        return true;
    }
    return false;
}

bool StrToBool(const QString& s)
{
    bool v;
    if (!TryStrToBool(s, v))
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur booléenne correcte").arg(s));
    return v;
}
