// Stands for the runtime's TParams / TParam: the named parameters of a statement, each with a
// data type and a value (bytes included), and the parsing of ":NAME" placeholders out of SQL
// text. On Linux the value is a Variant beside a byte array for the binary types; the parser
// skips quoted literals, bracketed and back-quoted names and comments, and reads "::" as one ":".
#pragma once
#include "platform/db/DB.h"
#include "platform/rtl/Variant.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
public:
    TParam() = default;
    TParam(const QString& name, TFieldType type = ftUnknown) : FName(name), FDataType(type) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& n) { FName = n; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType t) { FDataType = t; }
    TParamType ParamType() const { return FParamType; }
    void SetParamType(TParamType t) { FParamType = t; }

    bool IsNull() const { return FValue.IsClear() && FBytes.isNull(); }
    void Clear();
    // The value; setting it through an As... setter also sets the data type when unknown.
    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& v);
    QString AsString() const { return IsBinary() ? QString::fromLatin1(FBytes.toHex()) : FValue.ToString(); }
    void SetAsString(const QString& v);
    int AsInteger() const { return FValue.ToInt(); }
    void SetAsInteger(int v);
    int64_t AsLargeInt() const { return FValue.ToInt64(); }
    void SetAsLargeInt(int64_t v);
    double AsFloat() const { return FValue.ToDouble(); }
    void SetAsFloat(double v);
    Currency AsCurrency() const { return FValue.ToCurrency(); }
    void SetAsCurrency(Currency v);
    bool AsBoolean() const { return FValue.ToBool(); }
    void SetAsBoolean(bool v);
    TDateTime AsDateTime() const { return FValue.ToDate(); }
    void SetAsDateTime(TDateTime v);
    void SetAsDate(TDateTime v);
    // Binary types (bytes, blob): the value is the byte array.
    QByteArray AsBytes() const { return FBytes; }
    void SetAsBytes(const QByteArray& v);
    bool IsBinary() const;
    // Copies type and value (not the name).
    void AssignValue(const TParam& other);

private:
    QString FName;
    TFieldType FDataType = ftUnknown;
    TParamType FParamType = ptInput;
    Variant FValue;
    QByteArray FBytes;
};

class TParams {
public:
    int Count() const { return int(FItems.size()); }
    TParam& Items(int i) { return *FItems.at(size_t(i)); }
    const TParam& Items(int i) const { return *FItems.at(size_t(i)); }
    TParam& operator[](int i) { return Items(i); }
    // Adds a parameter (names may repeat, as in the runtime's collection).
    TParam& CreateParam(TFieldType type, const QString& name, TParamType paramType = ptInput);
    // First parameter of that name, ignoring case; null when absent.
    TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "Paramètre '%s' non trouvé" when absent.
    TParam& ParamByName(const QString& name) const;
    void Clear() { FItems.clear(); }
    // Gives each parameter the value of the other list's parameter of the same name.
    void AssignValues(const TParams& other);
    bool IsEqual(const TParams& other) const;
    // Returns the text with each ":NAME" placeholder replaced by "?"; with doCreate, adds a
    // parameter per name not yet listed (ignoring case), in order of first appearance. Literals ('...', "..."), [names], `names` and
    // comments (-- to the line end, /* */) are copied as they are; "::" gives ":".
    QString ParseSQL(const QString& sql, bool doCreate);
    // The placeholder names of a text, in order (repetitions kept), parsed as ParseSQL does.
    static QStringList NomsParametres(const QString& sql);
    // The text with each placeholder (a whole name, outside literals, names and comments)
    // replaced by what texte gives for its name.
    static QString SubstituerParametres(const QString& sql, const std::function<QString(const QString&)>& texte);

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};
