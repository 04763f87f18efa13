// Stands for the runtime's Variant: an empty or null value, or an integer, floating value,
// currency, date, Boolean or text, with the runtime's conversions between them. A failed
// conversion raises EVariantError ("Impossible de convertir un variant de type (%s) en type (%s)").
// Null is distinct from empty and from "".
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

enum class TVarType { Empty, Null, Integer, Int64, Double, Currency, Date, Boolean, String, Array };

class Variant {
public:
    Variant() = default;                       // empty (Unassigned)
    Variant(int v) : FType(TVarType::Integer), FValue(int64_t(v)) {}
    Variant(int64_t v) : FType(TVarType::Int64), FValue(v) {}
    Variant(long long v) : FType(TVarType::Int64), FValue(int64_t(v)) {}
    Variant(double v) : FType(TVarType::Double), FValue(v) {}
    Variant(Currency v) : FType(TVarType::Currency), FValue(v) {}
    Variant(bool v) : FType(TVarType::Boolean), FValue(v) {}
    Variant(const QString& v) : FType(TVarType::String), FValue(v) {}
    Variant(const char* v) : FType(TVarType::String), FValue(QString::fromUtf8(v)) {}
    Variant(const std::vector<Variant>& items);   // a variant array
    Variant(std::vector<Variant>&& items) noexcept;   // a variant array taking the items over
    static Variant Null();
    static Variant FromDate(TDateTime d);

    TVarType Type() const { return FType; }
    bool IsEmpty() const { return FType == TVarType::Empty; }
    bool IsNull() const { return FType == TVarType::Null; }
    bool IsArray() const { return FType == TVarType::Array; }
    // Empty or null.
    bool IsClear() const { return IsEmpty() || IsNull(); }

    // Conversions as the runtime does them (text "12,5" -> 12.5 with the settings' separator,
    // Boolean true -> -1, text "True"/"Vrai"... -> Boolean). Null raises EVariantError for
    // numbers; ToString of null or empty is "".
    int ToInt() const;
    int64_t ToInt64() const;
    double ToDouble() const;
    Currency ToCurrency() const;
    TDateTime ToDate() const;
    bool ToBool() const;
    QString ToString() const;
    const std::vector<Variant>& Items() const;

    // The runtime's name of the type ("Empty", "Null", "Integer", "Int64", "Double", "Currency",
    // "Date", "Boolean", "String", "Array").
    QString TypeName() const;

    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
    TVarType FType = TVarType::Empty;
    std::variant<std::monostate, int64_t, double, Currency, bool, QString, std::vector<Variant>> FValue;
};

// The runtime's VarToStr: "" for null and empty.
QString VarToStr(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsClear(const Variant& v);
