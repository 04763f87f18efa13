// Stands for the runtime's DB-unit helpers (field type names, field lists); same on Linux.
#include "platform/db/DB.h"
#include <QCollator>
#include <QLocale>
#include <algorithm>

// Orders texts and maps field types for the data layer. The French collator gives the order people
// expect, and a tie goes to a stricter comparison: code units when case counts, Qt's case folding
// when it does not. With case counting, two texts therefore compare equal only when they are
// identical. The collators are built on a thread's first call and kept for its later ones. The
// type predicates sort field types by the way their value is stored, and one table serves both
// directions of the type names.
int CompareTexts(QStringView a, QStringView b, bool caseInsensitive)
{
    // One collator per thread and case rule (a collator is not shared between threads).
    thread_local QCollator sensible = [] {
        QCollator c(QLocale(QLocale::French, QLocale::France));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensible = [] {
        QCollator c(QLocale(QLocale::French, QLocale::France));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int c = (caseInsensitive ? insensible : sensible).compare(a, b);
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (caseInsensitive)
        return CompareTextsCaseInsensitive(a, b);
    const int o = a.compare(b, Qt::CaseSensitive);
    return o < 0 ? -1 : o > 0 ? 1 : 0;
}

int CompareTextsCaseInsensitive(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = x[i], d = y[i];
        // The test holds as soon as either unit is outside ASCII. Everything before i has already
        // matched, so comparing the two tails gives the sign of the whole texts.
        if ((c | d) >= 0x80) {
            // Beyond ASCII, Qt folds the rest (the start compared equal).
            const int r = a.mid(i).compare(b.mid(i), Qt::CaseInsensitive);
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        }
        // Folding goes to lower case, which decides where signs between the two alphabets fall:
        // "_" (95) comes before "Z", folded to 122, although "Z" itself is 90.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (d >= u'A' && d <= u'Z')
            d = char16_t(d + 32);
        if (c != d)
            return c < d ? -1 : 1;
    }
    // One text is the start of the other here, so the shorter sorts first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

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

// The two memo types are also text types, so the two predicates overlap.
bool IsBlobType(TFieldType t)
{
    return t == ftMemo || t == ftWideMemo || t == ftBlob || t == ftGraphic;
}

// ftBoolean is left out although its value is stored as an integer.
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
    {ftGraphic, "Graphic"},   {ftBytes, "Bytes"},       {ftVarBytes, "VarBytes"},
    {ftTypedBinary, "TypedBinary"},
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
