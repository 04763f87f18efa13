// Stands for the runtime's Variant. The value lives in a std::variant beside the runtime type
// (Integer and Int64 share the 64-bit slot, Double and Date the double slot). Conversions follow
// the runtime: numbers from text use the process format settings, Boolean true counts as -1,
// floating values become integers by rounding half to even, and Null refuses every conversion
// except to text.
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace {

// The switch has no default, so the compiler can warn when a new TVarType value lacks a name; the
// empty string after it is reached only by a value outside the enumeration. These names also go
// out through Variant::TypeName, so changing one changes more than the error texts.
QString TypeNameOf(TVarType t)
{
    switch (t) {
    case TVarType::Empty: return QStringLiteral("Empty");
    case TVarType::Null: return QStringLiteral("Null");
    case TVarType::Integer: return QStringLiteral("Integer");
    case TVarType::Int64: return QStringLiteral("Int64");
    case TVarType::Double: return QStringLiteral("Double");
    case TVarType::Currency: return QStringLiteral("Currency");
    case TVarType::Date: return QStringLiteral("Date");
    case TVarType::Boolean: return QStringLiteral("Boolean");
    case TVarType::String: return QStringLiteral("String");
    case TVarType::Array: return QStringLiteral("Array");
    }
    return QString();
}

// For a pair of types, or a text, that has no conversion; a value that is merely out of range goes
// to RaiseOverflowVariant. Being noreturn, it lets the conversions end on this call without a
// return value.
[[noreturn]] void RaiseCast(TVarType from, TVarType to)
{
    throw EVariantError(QStringLiteral("Impossible de convertir un variant de type (%1) en type (%2)")
                            .arg(TypeNameOf(from), TypeNameOf(to)));
}

[[noreturn]] void RaiseOverflowVariant(TVarType from, TVarType to)
{
    throw EVariantError(QStringLiteral("Débordement lors de la conversion du variant de type (%1) en type (%2)")
                            .arg(TypeNameOf(from), TypeNameOf(to)));
}

// The Boolean words a text may hold, in English and French, case-insensitively.
bool TryTextToBool(const QString& text, bool& value)
{
    // Blanks around the word are ignored, but the word must match in full: " vrai " is true,
    // "vraiment" is no match. When the result is false, value is left untouched.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("Vrai"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("Faux"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

// A double rounded half to even into an int64, or overflow.
int64_t RoundToInt64(double d, TVarType from, TVarType to)
{
    // 2^63 is exactly representable; every double below it in magnitude fits once rounded.
    constexpr double limit = 9223372036854775808.0;
    // NaN has its own test because it fails both comparisons. The bounds are lopsided on purpose:
    // -2^63 is a valid int64_t while 2^63 is one too many, and the infinities fall outside either
    // way. The test must come before Round, whose result has to fit 64 bits.
    if (std::isnan(d) || d >= limit || d < -limit)
        RaiseOverflowVariant(from, to);
    return Round(d);
}

using VariantValue = std::variant<std::monostate, int64_t, double, Currency, bool, QString, std::vector<Variant>>;

// Integer conversion shared by ToInt and ToInt64 (target names the type in the error).
int64_t VariantToInt64(TVarType type, const VariantValue& value, TVarType target)
{
    // Each case reads the slot that belongs to its type; std::get throws std::bad_variant_access
    // if FType and the stored alternative ever disagree. Cases that find no number break out to
    // RaiseCast at the end.
    switch (type) {
    case TVarType::Empty:
        return 0;
    case TVarType::Integer:
    case TVarType::Int64:
        return std::get<int64_t>(value);
    case TVarType::Double:
    case TVarType::Date:
        return RoundToInt64(std::get<double>(value), type, target);
    case TVarType::Currency:
        return std::get<Currency>(value).Round();
    case TVarType::Boolean:
        return std::get<bool>(value) ? -1 : 0;
    case TVarType::String: {
        const QString& s = std::get<QString>(value);
        int64_t i = 0;
        // Whole numbers are tried first because a double cannot hold every integer above 2^53:
        // "9007199254740993" would come back as 9007199254740992. A text with decimals then goes
        // through the double and is rounded, so "12,5" gives 12 when the comma is the separator.
        // The Boolean words come last.
        if (TryStrToInt64(s, i))
            return i;
        double d = 0;
        if (TryStrToFloat(s, d))
            return RoundToInt64(d, type, target);
        bool b = false;
        if (TryTextToBool(s, b))
            return b ? -1 : 0;
        break;
    }
    case TVarType::Null:
    case TVarType::Array:
        break;
    }
    RaiseCast(type, target);
}

}  // namespace

Variant::Variant(const std::vector<Variant>& items) : FType(TVarType::Array), FValue(items) {}

// Naming the vector alternative builds it in place from the moved items, so no element is copied.
Variant::Variant(std::vector<Variant>&& items) noexcept
    : FType(TVarType::Array), FValue(std::in_place_type<std::vector<Variant>>, std::move(items))
{
}

// FValue stays at std::monostate, just as in an empty variant, so FType alone tells Null from
// Empty. Code that reads the value must look at FType first.
Variant Variant::Null()
{
    Variant v;
    v.FType = TVarType::Null;
    return v;
}

// The date is stored as a plain double; the Date tag is what makes ToString write it as a date and
// not as a number.
Variant Variant::FromDate(TDateTime d)
{
    Variant v;
    v.FType = TVarType::Date;
    v.FValue = double(d);
    return v;
}

int Variant::ToInt() const
{
    const int64_t v = VariantToInt64(FType, FValue, TVarType::Integer);
    // The conversion runs in 64 bits and is narrowed only after this test. An Int64 of 3000000000
    // passes ToInt64 but raises the overflow error here, since int stops at 2147483647.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        RaiseOverflowVariant(FType, TVarType::Integer);
    return int(v);
}

int64_t Variant::ToInt64() const
{
    return VariantToInt64(FType, FValue, TVarType::Int64);
}

double Variant::ToDouble() const
{
    switch (FType) {
    case TVarType::Empty:
        return 0.0;
    case TVarType::Integer:
    case TVarType::Int64:
        // Integers beyond 2^53 may lose their last digits here, which is why operator== avoids
        // this path when both sides are exact numbers.
        return double(std::get<int64_t>(FValue));
    case TVarType::Double:
    case TVarType::Date:
        return std::get<double>(FValue);
    case TVarType::Currency:
        return std::get<Currency>(FValue).ToDouble();
    case TVarType::Boolean:
        return std::get<bool>(FValue) ? -1.0 : 0.0;
    case TVarType::String: {
        const QString& s = std::get<QString>(FValue);
        double d = 0;
        // The number is tried before the Boolean words; a text that is neither leaves the switch
        // and raises, as Null and arrays do.
        if (TryStrToFloat(s, d))
            return d;
        bool b = false;
        if (TryTextToBool(s, b))
            return b ? -1.0 : 0.0;
        break;
    }
    case TVarType::Null:
    case TVarType::Array:
        break;
    }
    RaiseCast(FType, TVarType::Double);
}

Currency Variant::ToCurrency() const
{
    switch (FType) {
    case TVarType::Empty:
        return Currency();
    case TVarType::Integer:
    case TVarType::Int64: {
        const int64_t i = std::get<int64_t>(FValue);
        // A Currency holds its amount as an integer scaled by 10000, so 5 becomes the raw value
        // 50000. The range is tested before the product because signed overflow is undefined in
        // C++; the largest whole amount let through is 922337203685477.
        if (i > INT64_MAX / 10000 || i < INT64_MIN / 10000)
            RaiseOverflowVariant(FType, TVarType::Currency);
        return Currency::FromRaw(i * 10000);
    }
    case TVarType::Double:
    case TVarType::Date: {
        const double d = std::get<double>(FValue);
        if (std::isnan(d))
            RaiseOverflowVariant(FType, TVarType::Currency);
        // The EOverflow of the Currency class is turned into EVariantError, so callers of the
        // conversion meet the same exception type as for any other overflow.
        try {
            return Currency::FromDouble(d);
        } catch (const EOverflow&) {
            RaiseOverflowVariant(FType, TVarType::Currency);
        }
    }
    case TVarType::Currency:
        return std::get<Currency>(FValue);
    case TVarType::Boolean:
        return Currency(std::get<bool>(FValue) ? -1 : 0);
    case TVarType::String: {
        const QString& s = std::get<QString>(FValue);
        Currency c;
        if (TryStrToCurr(s, c))
            return c;
        bool b = false;
        if (TryTextToBool(s, b))
            return Currency(b ? -1 : 0);
        break;
    }
    case TVarType::Null:
    case TVarType::Array:
        break;
    }
    RaiseCast(FType, TVarType::Currency);
}

TDateTime Variant::ToDate() const
{
    switch (FType) {
    case TVarType::String: {
        const QString& s = std::get<QString>(FValue);
        TDateTime dt = 0;
        if (TryStrToDateTime(s, dt))
            return dt;
        double d = 0;
        if (TryStrToFloat(s, d))
            return d;
        RaiseCast(FType, TVarType::Date);
    }
    case TVarType::Null:
    case TVarType::Array:
        RaiseCast(FType, TVarType::Date);
    default:
        return ToDouble();
    }
}

bool Variant::ToBool() const
{
    // Any value other than zero is true, negative ones included. A text is matched against the
    // Boolean words first and then read as a number, so "0" is false and "2" is true; a text that
    // is neither raises.
    switch (FType) {
    case TVarType::Empty:
        return false;
    case TVarType::Integer:
    case TVarType::Int64:
        return std::get<int64_t>(FValue) != 0;
    case TVarType::Double:
    case TVarType::Date:
        return std::get<double>(FValue) != 0.0;
    case TVarType::Currency:
        return !std::get<Currency>(FValue).IsZero();
    case TVarType::Boolean:
        return std::get<bool>(FValue);
    case TVarType::String: {
        const QString& s = std::get<QString>(FValue);
        bool b = false;
        if (TryTextToBool(s, b))
            return b;
        double d = 0;
        if (TryStrToFloat(s, d))
            return d != 0.0;
        break;
    }
    case TVarType::Null:
    case TVarType::Array:
        break;
    }
    RaiseCast(FType, TVarType::Boolean);
}

QString Variant::ToString() const
{
    // Double and Date share a slot and part ways only here, by their tag. An array is the one type
    // without a text form and raises.
    switch (FType) {
    case TVarType::Empty:
    case TVarType::Null:
        return QString();
    case TVarType::Integer:
    case TVarType::Int64:
        return IntToStr(std::get<int64_t>(FValue));
    case TVarType::Double:
        return FloatToStr(std::get<double>(FValue));
    case TVarType::Date:
        return DateTimeToStr(std::get<double>(FValue));
    case TVarType::Currency:
        return CurrToStr(std::get<Currency>(FValue));
    case TVarType::Boolean:
        return BoolToStr(std::get<bool>(FValue), true);
    case TVarType::String:
        return std::get<QString>(FValue);
    case TVarType::Array:
        break;
    }
    RaiseCast(FType, TVarType::String);
}

const std::vector<Variant>& Variant::Items() const
{
    // The type is checked first so that a wrong call gets an EVariantError. The reference returned
    // points into this variant and is good only while the variant lives and keeps its value.
    if (FType != TVarType::Array)
        throw EVariantError(QStringLiteral("Le variant n'est pas un tableau"));
    return std::get<std::vector<Variant>>(FValue);
}

QString Variant::TypeName() const
{
    return TypeNameOf(FType);
}

namespace {

// Date and Boolean count as numbers here; Empty, Null, String and Array do not.
bool IsNumeric(TVarType t)
{
    switch (t) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
    case TVarType::Date:
    case TVarType::Boolean:
        return true;
    default:
        return false;
    }
}

bool IsExactNumber(TVarType t)
{
    return t == TVarType::Integer || t == TVarType::Int64 || t == TVarType::Currency
        || t == TVarType::Boolean;
}

}  // namespace

// Runtime equality: Null equals only Null; Empty equals Empty, "" and 0; texts compare exactly;
// numbers compare by value (exactly when both are integers, Booleans or amounts); a text and a
// number compare as numbers, and a text that is no number is simply unequal (never an error).
bool operator==(const Variant& a, const Variant& b)
{
    const TVarType ta = a.FType;
    const TVarType tb = b.FType;
    if (ta == TVarType::Null || tb == TVarType::Null)
        return ta == tb;
    // Arrays are equal when they have the same length and their elements are equal pair by pair
    // under this same operator, nested arrays included.
    if (ta == TVarType::Array || tb == TVarType::Array)
        return ta == tb && std::get<std::vector<Variant>>(a.FValue) == std::get<std::vector<Variant>>(b.FValue);
    if (ta == TVarType::Empty && tb == TVarType::Empty)
        return true;
    if (ta == TVarType::Empty || tb == TVarType::Empty) {
        const Variant& other = ta == TVarType::Empty ? b : a;
        if (other.FType == TVarType::String)
            return std::get<QString>(other.FValue).isEmpty();
        return other.ToDouble() == 0.0;
    }
    if (ta == TVarType::String && tb == TVarType::String)
        return std::get<QString>(a.FValue) == std::get<QString>(b.FValue);
    if (ta == TVarType::Boolean && tb == TVarType::Boolean)
        return std::get<bool>(a.FValue) == std::get<bool>(b.FValue);
    if (IsExactNumber(ta) && IsExactNumber(tb)) {
        // With an amount on either side, both are compared as amounts, so the Integer 2 equals the
        // Currency 2 but not 2.5. Otherwise both are compared as int64_t: Boolean true equals the
        // Integer -1 and not 1.
        if (ta == TVarType::Currency || tb == TVarType::Currency)
            return a.ToCurrency() == b.ToCurrency();
        return a.ToInt64() == b.ToInt64();
    }
    if (IsNumeric(ta) && IsNumeric(tb))
        return a.ToDouble() == b.ToDouble();
    // One text, one number.
    const Variant& text = ta == TVarType::String ? a : b;
    const Variant& number = ta == TVarType::String ? b : a;
    double d = 0;
    // The text side is read as a number, so the text "12" equals the Integer 12.
    if (!TryStrToFloat(std::get<QString>(text.FValue), d))
        return false;
    return d == number.ToDouble();
}

QString VarToStr(const Variant& v)
{
    return v.ToString();
}

bool VarIsNull(const Variant& v)
{
    return v.IsNull();
}

// Looks at the type tag alone: a variant holding "" or 0 is not empty here, although operator==
// finds it equal to an empty one.
bool VarIsEmpty(const Variant& v)
{
    return v.IsEmpty();
}

bool VarIsClear(const Variant& v)
{
    return v.IsClear();
}
