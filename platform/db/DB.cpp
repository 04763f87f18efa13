// Stands for the runtime's DB-unit helpers (field type names, field lists); same on Linux.
#include "platform/db/DB.h"

QStringList SplitFieldNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool IsTextType(TFieldType t)
{
    return t == ftString || t == ftWideString || t == ftMemo || t == ftWideMemo;
}

bool IsBlobType(TFieldType t)
{
    return t == ftMemo || t == ftWideMemo || t == ftBlob || t == ftGraphic;
}

bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint || t == ftAutoInc;
}

bool IsFloatType(TFieldType t)
{
    return t == ftFloat || t == ftDate || t == ftTime || t == ftDateTime;
}

bool IsCurrencyType(TFieldType t)
{
    return t == ftCurrency || t == ftBCD;
}

namespace {
struct TypeName {
    TFieldType Type;
    const char* Name;
};
const TypeName KTypeNames[] = {
    {ftUnknown, "Unknown"},   {ftString, "String"},     {ftWideString, "WideString"},
    {ftSmallint, "Smallint"}, {ftInteger, "Integer"},   {ftWord, "Word"},
    {ftLargeint, "Largeint"}, {ftAutoInc, "AutoInc"},   {ftBoolean, "Boolean"},
    {ftFloat, "Float"},       {ftCurrency, "Currency"}, {ftBCD, "BCD"},
    {ftDate, "Date"},         {ftTime, "Time"},         {ftDateTime, "DateTime"},
    {ftMemo, "Memo"},         {ftWideMemo, "WideMemo"}, {ftBlob, "Blob"},
    {ftGraphic, "Graphic"},
};
}

QString FieldTypeName(TFieldType t)
{
    for (const TypeName& n : KTypeNames)
        if (n.Type == t)
            return QString::fromLatin1(n.Name);
    return QStringLiteral("Unknown");
}

TFieldType FieldTypeFromName(const QString& name)
{
    for (const TypeName& n : KTypeNames)
        if (name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0)
            return n.Type;
    return ftUnknown;
}
