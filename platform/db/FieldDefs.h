// Stands for the runtime's TFieldDefs and TIndexDefs: the structure of a dataset (columns with
// type, size, required) and its named indexes (fields separated by ";", options). Same on Linux;
// an index field may carry the suffix ":D" (descending) or ":C" (case-insensitive), as in
// "ECR_CODE:D;LE_JOUR".
#pragma once
#include "platform/db/DB.h"
#include <QHash>
#include <QString>
#include <vector>

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
};

class TFieldDefs {
public:
    int Count() const { return int(FItems.size()); }
    const TFieldDef& Items(int i) const { return FItems.at(size_t(i)); }
    // A definition open to change (its name included: the name index is rebuilt at the next search).
    TFieldDef& Items(int i)
    {
        FIndexStale = true;
        return FItems.at(size_t(i));
    }
    // Adds a definition; a name already defined (ignoring case) raises EDatabaseError.
    TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    int IndexOf(const QString& name) const;   // -1 when absent
    const TFieldDef* Find(const QString& name) const;
    void Delete(int i);
    void Clear()
    {
        FItems.clear();
        FByName.clear();
        FIndexStale = false;
    }

private:
    std::vector<TFieldDef> FItems;
    // Positions by name folded to one case: thousands of columns are found at once.
    mutable QHash<QString, int> FByName;
    mutable bool FIndexStale = false;
};

enum TIndexOption {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,
    ixCaseInsensitive = 8,
    ixNonMaintained = 16
};
using TIndexOptions = int;

struct TIndexDef {
    QString Name;
    QString Fields;          // "A;B;C"
    TIndexOptions Options = 0;
    // Fields sorted descending: with ixDescending, those it names, or every field when it names
    // none; a field whose ":" suffix holds D is descending in any case.
    QString DescFields;
    QString CaseInsFields;   // fields compared ignoring case (besides ":C" and ixCaseInsensitive)

    // Whether the field `name` (its ":" suffix apart, given in `suffix`) sorts descending.
    bool FieldDescending(const QString& name, const QString& suffix = QString()) const;
};

class TIndexDefs {
public:
    int Count() const { return int(FItems.size()); }
    const TIndexDef& Items(int i) const { return FItems.at(size_t(i)); }
    // Adds a definition; a name already defined (ignoring case) raises EDatabaseError.
    TIndexDef& Add(const QString& name, const QString& fields, TIndexOptions options = 0);
    int IndexOf(const QString& name) const;
    const TIndexDef* Find(const QString& name) const;
    // Raises EDatabaseError "Index '%s' non trouvé" when absent.
    const TIndexDef& FindIndex(const QString& name) const;
    // The first definition whose fields are exactly `fields` (ignoring case and ":" suffixes).
    const TIndexDef* GetIndexForFields(const QString& fields) const;
    void Delete(int i);
    void Clear();
    // Changes each time the list changes: the in-memory table rebuilds its indexes from it.
    int Generation() const { return FGeneration; }

private:
    std::vector<TIndexDef> FItems;
    int FGeneration = 0;
};
