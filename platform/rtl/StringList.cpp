// Stands for the runtime's TStringList. Items live in a vector; sorted lists keep their order on
// every Add and answer Find by the runtime's binary search (which, for duplicates, finds the
// first equal item when duplicates are accepted). Objects held with OwnsObjects are destroyed
// once the item is out of the list, so that their destructor sees a consistent list.
#include "platform/rtl/StringList.h"
#include "platform/rtl/FichierSur.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

[[noreturn]] void RaiseIndexError(int index)
{
    throw EStringListError(QStringLiteral("Index de liste hors limites (%1)").arg(index));
}

[[noreturn]] void RaiseSortedListError()
{
    throw EStringListError(QStringLiteral("Opération non autorisée sur une liste triée"));
}

[[noreturn]] void RaiseDuplicateError()
{
    throw EStringListError(QStringLiteral("La liste de chaînes n'autorise pas les doublons"));
}

// Blanks of the delimited-text syntax: every character up to ' ' (NUL included, so that an
// embedded NUL cannot stall the parser).
bool IsBlank(QChar c)
{
    return c.unicode() <= ' ';
}


// An item is quoted when it holds the quote character, the delimiter or (unless strict) a
// character up to ' '; inner quotes are doubled. A list made of one empty item gives two
// quotes, so that it reads back as one item (an empty text reads back as no item).
QString JoinDelimited(const TStringList& list, QChar delimiter, QChar quote, bool strict)
{
    if (list.Count() == 1 && list[0].isEmpty())
        return QString(2, quote);
    QString out;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            out += delimiter;
        const QString& s = list[i];
        const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](QChar c) {
            return c == quote || c == delimiter || (!strict && IsBlank(c));
        });
        if (!needsQuotes) {
            out += s;
            continue;
        }
        out += quote;
        for (QChar c : s) {
            out += c;
            if (c == quote)
                out += c;
        }
        out += quote;
    }
    return out;
}

// The runtime's reading of a delimited text: a quoted item ends at its closing quote (two
// quotes stand for one); an unquoted item ends at the delimiter or, unless strict, at a blank;
// unless strict, blanks around items are skipped; a delimiter ending the text adds an empty item.
QStringList SplitDelimited(const QString& text, QChar delimiter, QChar quote, bool strict)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        if (!strict)
            while (p < n && IsBlank(text[p]))
                ++p;
    };
    skipBlanks();
    while (p < n) {
        QString s;
        if (text[p] == quote) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        s += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p];
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != delimiter && (strict || !IsBlank(text[p])))
                ++p;
            s = text.mid(start, p - start);
        }
        items.append(s);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            if (p + 1 == n)
                items.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return items;
}

}  // namespace

TStringList::TStringList() = default;

TStringList::TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}

// A copy holds the same texts and object pointers and the same settings, but never owns the
// objects: they still belong to the original list.
TStringList::TStringList(const TStringList& other)
    : TObject(),
      FItems(other.FItems),
      FSorted(other.FSorted),
      FDuplicates(other.FDuplicates),
      FCaseSensitive(other.FCaseSensitive),
      FNameValueSeparator(other.FNameValueSeparator),
      FDelimiter(other.FDelimiter),
      FQuoteChar(other.FQuoteChar),
      FStrictDelimiter(other.FStrictDelimiter),
      FLineBreak(other.FLineBreak)
{
}

TStringList& TStringList::operator=(const TStringList& other)
{
    Assign(other);
    return *this;
}

TStringList::~TStringList()
{
    Clear();
}

int TStringList::Count() const
{
    return int(FItems.size());
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexError(index);
}

void TStringList::FreeObject(TObject* o)
{
    // The list owns its objects (OwnsObjects): destroying them is its documented duty.
    if (FOwnsObjects)
        std::unique_ptr<TObject>(o).reset();
}

const QString& TStringList::operator[](int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].S;
}

QString TStringList::Get(int index) const
{
    return (*this)[index];
}

void TStringList::Put(int index, const QString& s)
{
    if (FSorted)
        RaiseSortedListError();
    CheckIndex(index);
    FItems[size_t(index)].S = s;
}

TObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FItems[size_t(index)].O;
}

// Replacing an object does not destroy the previous one, even with OwnsObjects: setting the
// object to null is how a caller takes an object back before deleting the item.
void TStringList::PutObject(int index, TObject* obj)
{
    CheckIndex(index);
    FItems[size_t(index)].O = obj;
}

int TStringList::Add(const QString& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, TObject* obj)
{
    int index = Count();
    if (FSorted) {
        if (Find(s, index)) {
            switch (FDuplicates) {
            case dupIgnore:
                return index;
            case dupError:
                RaiseDuplicateError();
            case dupAccept:
                break;
            }
        }
    }
    FItems.insert(FItems.begin() + index, Item{s, obj});
    return index;
}

void TStringList::AddStrings(const TStringList& other)
{
    if (&other == this) {
        const TStringList copy(other);
        AddStrings(copy);
        return;
    }
    for (const Item& item : other.FItems)
        AddObject(item.S, item.O);
}

void TStringList::AddStrings(const QStringList& other)
{
    for (const QString& s : other)
        Add(s);
}

void TStringList::Insert(int index, const QString& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, TObject* obj)
{
    if (FSorted)
        RaiseSortedListError();
    if (index < 0 || index > Count())
        RaiseIndexError(index);
    FItems.insert(FItems.begin() + index, Item{s, obj});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    TObject* o = FItems[size_t(index)].O;
    FItems.erase(FItems.begin() + index);
    FreeObject(o);
}

void TStringList::Clear()
{
    std::vector<Item> items;
    items.swap(FItems);
    for (const Item& item : items)
        FreeObject(item.O);
}

void TStringList::Exchange(int i, int j)
{
    CheckIndex(i);
    CheckIndex(j);
    std::swap(FItems[size_t(i)], FItems[size_t(j)]);
}

// Moves an item with its object; the object is never destroyed on the way, and a sorted list
// refuses before anything changes.
void TStringList::Move(int from, int to)
{
    if (from == to)
        return;
    CheckIndex(from);
    CheckIndex(to);
    if (FSorted)
        RaiseSortedListError();
    const auto first = FItems.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

// Copies the texts, objects and text settings of another list; this list keeps its own
// sorting, case sensitivity, duplicates and ownership (a sorted list sorts what it receives).
void TStringList::Assign(const TStringList& other)
{
    if (&other == this)
        return;
    Clear();
    FNameValueSeparator = other.FNameValueSeparator;
    FQuoteChar = other.FQuoteChar;
    FDelimiter = other.FDelimiter;
    FLineBreak = other.FLineBreak;
    FStrictDelimiter = other.FStrictDelimiter;
    AddStrings(other);
}

int TStringList::IndexOf(const QString& s) const
{
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[size_t(i)].S, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[size_t(i)].S;
        const qsizetype p = s.indexOf(FNameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].O == obj)
            return i;
    return -1;
}

// The runtime's binary search. When an equal item is met the search goes on to the left, so
// with accepted duplicates the index is the first equal item (and the place where Add inserts);
// otherwise it is the equal item met.
bool TStringList::Find(const QString& s, int& index) const
{
    bool found = false;
    int l = 0;
    int h = Count() - 1;
    while (l <= h) {
        const int i = (l + h) / 2;
        const int c = CompareStrings(FItems[size_t(i)].S, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != dupAccept)
                    l = i;
            }
        }
    }
    index = l;
    return found;
}

void TStringList::SortItems()
{
    std::stable_sort(FItems.begin(), FItems.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.S, b.S) < 0;
    });
}

void TStringList::Sort()
{
    if (!FSorted && Count() > 1)
        SortItems();
}

// The comparison receives indexes into the list as it was before sorting: the items are only
// reordered once the order is known.
void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    if (FSorted || Count() <= 1)
        return;
    std::vector<int> order(FItems.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FItems.size());
    for (int i : order)
        sorted.push_back(FItems[size_t(i)]);
    FItems.swap(sorted);
}

void TStringList::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    if (value)
        SortItems();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    if (FSorted)
        SortItems();
}

QString TStringList::Names(int index) const
{
    const QString& s = (*this)[index];
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

// An empty value deletes the item. On a sorted list the item is replaced by delete and add, so
// that it keeps its sorted place (writing in place is refused on a sorted list).
void TStringList::SetValue(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + FNameValueSeparator + value;
    if (i < 0) {
        Add(line);
    } else if (FSorted) {
        TObject* o = FItems[size_t(i)].O;
        FItems.erase(FItems.begin() + i);
        AddObject(line, o);
    } else {
        FItems[size_t(i)].S = line;
    }
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString& s = (*this)[index];
    const qsizetype p = s.indexOf(FNameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString& value)
{
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0) {
        Add(FNameValueSeparator + value);
        return;
    }
    const QString line = Names(index) + FNameValueSeparator + value;
    if (FSorted) {
        TObject* o = FItems[size_t(index)].O;
        FItems.erase(FItems.begin() + index);
        AddObject(line, o);
    } else {
        FItems[size_t(index)].S = line;
    }
}

QString TStringList::Text() const
{
    QString out;
    for (const Item& item : FItems) {
        out += item.S;
        out += FLineBreak;
    }
    return out;
}

// Splits on CR LF, LF or CR (on the list's own line break when it was changed, so that Text
// reads back); a final line break does not make an empty last item.
void TStringList::SetText(const QString& text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (!FLineBreak.isEmpty() && FLineBreak != QLatin1String("\r\n")) {
        while (i < n) {
            qsizetype end = text.indexOf(FLineBreak, i);
            if (end < 0)
                end = n;
            Add(text.mid(i, end - i));
            i = end + (end < n ? FLineBreak.size() : 0);
        }
        return;
    }
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            ++i;
        Add(text.mid(start, i - start));
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && text[i] == QLatin1Char('\n'))
            ++i;
    }
}

QString TStringList::CommaText() const
{
    return JoinDelimited(*this, QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString& text)
{
    const QStringList items = SplitDelimited(text, QLatin1Char(','), QLatin1Char('"'), false);
    Clear();
    AddStrings(items);
}

QString TStringList::DelimitedText() const
{
    return JoinDelimited(*this, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetDelimitedText(const QString& text)
{
    const QStringList items = SplitDelimited(text, FDelimiter, FQuoteChar, FStrictDelimiter);
    Clear();
    AddStrings(items);
}

void TStringList::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(fileName));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(fileName));
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Bom))
        SetText(QString::fromUtf8(bytes.constData() + utf8Bom.size(), bytes.size() - utf8Bom.size()));
    else
        SetText(AnsiToString(bytes));
}

// Written beside the target and renamed over it, so that a failed write keeps the old file; a
// link at the name is refused, never written through.
void TStringList::SaveToFile(const QString& fileName) const
{
    int erreur = 0;
    if (!TFichierSur::Enregistrer(fileName, StringToAnsi(Text()), erreur))
        throw EFCreateError(QStringLiteral("Impossible de créer le fichier %1 : %2").arg(fileName, TFichierSur::Cause(erreur)));
}

QStringList TStringList::ToQStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (const Item& item : FItems)
        out.append(item.S);
    return out;
}

TStringList TStringList::FromQStringList(const QStringList& l)
{
    TStringList list;
    list.AddStrings(l);
    return list;
}

int TStringList::CompareStrings(const QString& a, const QString& b) const
{
    return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}
