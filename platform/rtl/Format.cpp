// Stands for the runtime's Format. The format string is read once, left to right; each
// specifier takes its argument (and its "*" width or precision) from the argument list, in
// order unless an explicit index moves the position. The numbers themselves are written by the
// float/currency conversions of SysUtils, so Format and FloatToStrF agree on every digit.
#include "platform/rtl/Format.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <limits>

namespace {

[[noreturn]] void RaiseInvalidFormat(const QString& fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalide ou incompatible avec l'argument").arg(fmt));
}

// Magnitude of a signed value without overflow on the smallest one.
uint64_t Magnitude(int64_t v)
{
    return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
}

// The runtime's unsigned view of an integer argument. Arguments do not say whether they were
// 32- or 64-bit, so a negative value that fits 32 bits is taken as a 32-bit integer (the usual
// case: %u or %x of an int), any other as 64-bit.
uint64_t UnsignedView(int64_t v)
{
    if (v < 0 && v >= std::numeric_limits<int32_t>::min())
        return uint64_t(uint32_t(int32_t(v)));
    return uint64_t(v);
}

QString PadDigits(QString digits, int minDigits)
{
    if (minDigits > digits.size())
        digits.prepend(QString(minDigits - digits.size(), QLatin1Char('0')));
    return digits;
}

class Formatter {
public:
    Formatter(const QString& fmt, const TVarRec* args, int count)
        : FFmt(fmt), FArgs(args), FCount(count)
    {
    }

    QString Run()
    {
        QString out;
        out.reserve(FFmt.size() + 16);
        const qsizetype n = FFmt.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = FFmt[i];
            if (c != QLatin1Char('%')) {
                out.append(c);
                ++i;
                continue;
            }
            ++i;
            if (i < n && FFmt[i] == QLatin1Char('%')) {
                out.append(QLatin1Char('%'));
                ++i;
                continue;
            }
            out.append(Specifier(i));
        }
        return out;
    }

private:
    // Reads digits or "*" at i; returns false when neither is there.
    bool ReadNumber(qsizetype& i, int& value)
    {
        const qsizetype n = FFmt.size();
        if (i < n && FFmt[i] == QLatin1Char('*')) {
            ++i;
            const TVarRec& arg = NextArg();
            const auto* iv = std::get_if<int64_t>(&arg.Get());
            if (!iv)
                RaiseInvalidFormat(FFmt);
            value = *iv < 0 ? -1 : (*iv > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(*iv));
            return true;
        }
        if (i >= n || FFmt[i].unicode() < '0' || FFmt[i].unicode() > '9')
            return false;
        int64_t v = 0;
        while (i < n && FFmt[i].unicode() >= '0' && FFmt[i].unicode() <= '9') {
            v = v * 10 + (FFmt[i].unicode() - '0');
            if (v > std::numeric_limits<int>::max())
                RaiseInvalidFormat(FFmt);
            ++i;
        }
        value = int(v);
        return true;
    }

    const TVarRec& NextArg()
    {
        if (FArgIndex < 0 || FArgIndex >= FCount)
            RaiseInvalidFormat(FFmt);
        return FArgs[FArgIndex++];
    }

    // Parses one specifier starting just after '%' and returns its text, padded to its width.
    QString Specifier(qsizetype& i)
    {
        const qsizetype n = FFmt.size();
        bool leftJustify = false;
        int width = -1;
        int precision = -1;

        int number = 0;
        if (ReadNumber(i, number)) {
            if (i < n && FFmt[i] == QLatin1Char(':')) {
                ++i;
                if (number < 0)
                    RaiseInvalidFormat(FFmt);
                FArgIndex = number;
            } else {
                width = number;
            }
        }
        if (width < 0) {
            if (i < n && FFmt[i] == QLatin1Char('-')) {
                leftJustify = true;
                ++i;
            }
            ReadNumber(i, width);
        }
        if (i < n && FFmt[i] == QLatin1Char('.')) {
            ++i;
            if (!ReadNumber(i, precision))
                precision = -1;
        }
        if (i >= n)
            RaiseInvalidFormat(FFmt);
        const QChar type = FFmt[i].toLower();
        ++i;
        // A width, or a precision that pads with zeros, longer than a line can hold is refused
        // rather than filled.
        if (width > KLargeurMaxFormat
            || (precision > KLargeurMaxFormat && type != QLatin1Char('s') && type != QLatin1Char('e')
                && type != QLatin1Char('f') && type != QLatin1Char('g') && type != QLatin1Char('n')
                && type != QLatin1Char('m')))
            RaiseInvalidFormat(FFmt);

        const TVarRec& arg = NextArg();
        QString text = Convert(type.unicode(), arg, precision);
        if (width > text.size()) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = leftJustify ? text + pad : pad + text;
        }
        return text;
    }

    QString Convert(char16_t type, const TVarRec& arg, int precision)
    {
        const TVarRec::Value& v = arg.Get();
        switch (type) {
        case 'd': {
            const auto* iv = std::get_if<int64_t>(&v);
            if (!iv)
                break;
            const QString digits = PadDigits(QString::number(Magnitude(*iv)), precision);
            return *iv < 0 ? QLatin1Char('-') + digits : digits;
        }
        case 'u': {
            const auto* iv = std::get_if<int64_t>(&v);
            if (!iv)
                break;
            return PadDigits(QString::number(UnsignedView(*iv)), precision);
        }
        case 'x': {
            const auto* iv = std::get_if<int64_t>(&v);
            if (!iv)
                break;
            return PadDigits(QString::number(UnsignedView(*iv), 16).toUpper(), precision);
        }
        case 'p': {
            const auto* pv = std::get_if<const void*>(&v);
            if (!pv)
                break;
            return PadDigits(QString::number(quintptr(*pv), 16).toUpper(), int(sizeof(void*) * 2));
        }
        case 's': {
            const auto* sv = std::get_if<QString>(&v);
            if (!sv)
                break;
            return precision >= 0 && precision < sv->size() ? sv->left(precision) : *sv;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm':
            return ConvertFloat(type, v, precision);
        default:
            break;
        }
        RaiseInvalidFormat(FFmt);
    }

    // Floating and currency types. Precision defaults: e and g 15 significant digits, f and n 2
    // decimals, m the settings' currency decimals.
    QString ConvertFloat(char16_t type, const TVarRec::Value& v, int precision)
    {
        const auto* dv = std::get_if<double>(&v);
        const auto* cv = std::get_if<Currency>(&v);
        if (!dv && !cv)
            RaiseInvalidFormat(FFmt);
        switch (type) {
        case 'e':
        case 'g': {
            const int prec = precision < 0 ? 15 : precision;
            const double value = dv ? *dv : cv->ToDouble();
            return FloatToStrF(value, type == 'e' ? ffExponent : ffGeneral, prec, 3);
        }
        default: {
            const TFloatFormat format = type == 'f' ? ffFixed : (type == 'n' ? ffNumber : ffCurrency);
            int digits = precision;
            if (digits < 0)
                digits = type == 'm' ? FormatSettings().CurrencyDecimals : 2;
            if (cv)
                return CurrToStrF(*cv, format, digits);
            return FloatToStrF(*dv, format, 18, digits);
        }
        }
    }

    const QString& FFmt;
    const TVarRec* FArgs;
    int FCount;
    int FArgIndex = 0;
};

}  // namespace

QString Format(const QString& fmt, std::initializer_list<TVarRec> args)
{
    return Format(fmt, args.begin(), int(args.size()));
}

QString Format(const QString& fmt, const TVarRec* args, int count)
{
    return Formatter(fmt, args, count).Run();
}
