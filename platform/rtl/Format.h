// Stands for the runtime's Format(fmt, [args]). Syntax: "%" [index ":"] ["-"] [width] ["." prec]
// type, with width and precision given as digits or "*" (taken from the arguments); types
// d u e f g n m p s x (and upper case), "%%" for a percent sign. The decimal separator comes
// from the process format settings. A type that does not fit its argument, or a missing
// argument, raises EConvertError ("Format '%s' invalide ou incompatible avec l'argument"), as
// does a field wider than KLargeurMaxFormat.
#pragma once
#include "platform/rtl/Currency.h"
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <variant>

// One argument of Format: an integer, a floating value, a currency, a text, a character or a
// pointer, as the runtime's "array of const" element.
class TVarRec {
public:
    TVarRec(int v) : FValue(int64_t(v)) {}
    TVarRec(unsigned v) : FValue(int64_t(v)) {}
    TVarRec(long v) : FValue(int64_t(v)) {}
    TVarRec(long long v) : FValue(int64_t(v)) {}
    TVarRec(unsigned long v) : FValue(int64_t(v)) {}
    TVarRec(unsigned long long v) : FValue(int64_t(v)) {}
    TVarRec(double v) : FValue(v) {}
    TVarRec(Currency v) : FValue(v) {}
    TVarRec(const QString& v) : FValue(v) {}
    TVarRec(const char* v) : FValue(QString::fromUtf8(v)) {}
    TVarRec(QChar v) : FValue(QString(v)) {}
    TVarRec(bool v) : FValue(v) {}
    TVarRec(const void* v) : FValue(v) {}

    using Value = std::variant<int64_t, double, Currency, QString, bool, const void*>;
    const Value& Get() const { return FValue; }

private:
    Value FValue;
};

// Widest field that a specifier may ask for (its width, or the zeros of an integer's precision);
// beyond, Format raises EConvertError like any other invalid format.
inline constexpr int KLargeurMaxFormat = 4096;

QString Format(const QString& fmt, std::initializer_list<TVarRec> args);
QString Format(const QString& fmt, const TVarRec* args, int count);
