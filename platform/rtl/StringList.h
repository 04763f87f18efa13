// Stands for the runtime's TStringList: an ordered list of texts, each with an optional object
// pointer. Semantics kept from the runtime, which the system relies on:
// - Sorted lists keep their order on Add and answer Find/IndexOf by binary search; Insert on a
//   sorted list raises EStringListError; Duplicates (dupIgnore, dupAccept, dupError) applies only
//   to sorted lists.
// - CaseSensitive (false by default) drives sorting, Find, IndexOf, IndexOfName and Values.
// - Name=value items: Names[i], Values[name] (setting "" deletes the item), ValueFromIndex.
// - Text joins with CR LF and ends with one; setting Text splits on CR LF, LF or CR.
// - CommaText / DelimitedText quote items that hold blanks, the delimiter or quotes (with
//   QuoteChar, doubling inner quotes) and split back the same way; StrictDelimiter false makes
//   blanks separate items too.
// - Objects are not owned unless OwnsObjects is set, in which case the list deletes them when
//   items are removed or the list is destroyed.
#pragma once
#include "platform/rtl/Object.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
public:
    TStringList();
    explicit TStringList(bool ownsObjects);
    TStringList(const TStringList& other);             // copies texts and object pointers
    TStringList& operator=(const TStringList& other);  // same as Assign
    ~TStringList() override;

    int Count() const;
    const QString& operator[](int index) const;        // EStringListError when out of range
    QString Get(int index) const;
    void Put(int index, const QString& s);
    TObject* Objects(int index) const;
    void PutObject(int index, TObject* obj);

    int Add(const QString& s);
    int AddObject(const QString& s, TObject* obj);
    void AddStrings(const TStringList& other);
    void AddStrings(const QStringList& other);
    void Append(const QString& s) { Add(s); }
    void Insert(int index, const QString& s);
    void InsertObject(int index, const QString& s, TObject* obj);
    void Delete(int index);
    void Clear();
    void Exchange(int i, int j);
    void Move(int from, int to);
    void Assign(const TStringList& other);
    int IndexOf(const QString& s) const;
    int IndexOfName(const QString& name) const;
    int IndexOfObject(const TObject* obj) const;
    // Sorted lists: true when found, index = position found or where it would be inserted.
    bool Find(const QString& s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }

    QString Names(int index) const;
    QString Values(const QString& name) const;
    void SetValue(const QString& name, const QString& value);
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString& value);
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }

    QString Text() const;
    void SetText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }
    QString LineBreak() const { return FLineBreak; }
    void SetLineBreak(const QString& s) { FLineBreak = s; }

    // Files in the ANSI code page (Windows-1252), CR LF; a UTF-8 byte-order mark is honoured.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    QStringList ToQStringList() const;
    static TStringList FromQStringList(const QStringList& l);

    // Compares two texts with this list's case sensitivity (ANSI order, as the runtime).
    int CompareStrings(const QString& a, const QString& b) const;

private:
    struct Item {
        QString S;
        TObject* O = nullptr;
    };
    void CheckIndex(int index) const;
    void FreeObject(TObject* o);
    void SortItems();

    std::vector<Item> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    QChar FNameValueSeparator = QLatin1Char('=');
    QChar FDelimiter = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    bool FStrictDelimiter = false;
    QString FLineBreak = QStringLiteral("\r\n");
};

using TStrings = TStringList;
