// Stands for the runtime's data-access basics (the DB unit): field types, dataset states, data
// events, bookmarks, locate options and EDatabaseError. On Linux there is no BDE/ADO layer under
// it: every dataset of the system is an in-memory table (KWEMemTable.h) filled by our own engines.
// A stored value is a TFieldValue: null (monostate), an integer (integer kinds, Boolean as 0/1,
// currency as its raw count of 1/10000), a double (floats and date-times), a text or bytes.
#pragma once
#include "platform/rtl/Exception.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>

KWE_DECLARE_EXCEPTION(EDatabaseError, Exception)
// A post or an index definition that would give two records the same key in a unique index.
KWE_DECLARE_EXCEPTION(EKWEMemTableDupKey, EDatabaseError)
// A wait for a writer that holds a base (its file, its writers' turn, a run's end) given up, by
// the person behind the waiting window or at its bound: what waited has written nothing, and the
// message says in words what was waited for. Never taken for a failure of the statement, so never
// answered by trying the statement another way.
KWE_DECLARE_EXCEPTION(EAttenteAbandonnee, EDatabaseError)

enum TFieldType {
    ftUnknown,
    ftString,
    ftWideString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftLargeint,
    ftAutoInc,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftWideMemo,
    ftBlob,
    ftGraphic,
    // Binary parameter types (statements only: no field of the in-memory table has them).
    ftBytes,
    ftVarBytes,
    ftTypedBinary
};

enum TFieldKind { fkData, fkCalculated, fkLookup };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };

// What a data link is told about (TDataLink, DataSource.h).
enum TDataEvent {
    deFieldChange,       // a field of the current record changed (Info: the field)
    deRecordChange,      // the current record changed in place (edit started, record refreshed)
    deDataSetChange,     // the rows, their order or their number changed
    deDataSetScroll,     // the cursor moved
    deLayoutChange,      // fields added, removed, shown or hidden
    deUpdateRecord,      // the controls must write their pending edit into the fields
    deUpdateState,       // the state changed (open, close, edit, insert, browse)
    deCheckBrowseMode    // the dataset is about to leave edit or insert
};

enum TGetMode { gmCurrent, gmNext, gmPrior };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Reaction of an OnPostError / OnEditError / OnDeleteError handler.
enum TDataAction { daFail, daAbort, daRetry };

// Locate options (combine with |).
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// Filter options (combine with |): foNoPartialCompare makes a trailing "*" an ordinary character.
enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;

// A bookmark names a record for as long as it exists, whatever the index, range or filter.
using TBookmark = int64_t;
constexpr TBookmark NoBookmark = -1;

using TFieldValue = std::variant<std::monostate, int64_t, double, QString, QByteArray>;

inline bool IsNullValue(const TFieldValue& v) { return std::holds_alternative<std::monostate>(v); }

// Qt's case-insensitive order of two texts (QString::compare with Qt::CaseInsensitive, as a
// sign), with a fast walk over their ASCII start: names, codes and most keys never leave it.
int CompareTextsCaseInsensitive(QStringView a, QStringView b);
// The order of texts in the in-memory table's indexes, sorts and key searches: the French
// collation (as the original compared with the user's locale: "Émile" sorts between "Dupont"
// and "Martin", lower case before upper case), whatever the machine's locale. Texts that the
// collation finds equal are ordered by code, so that only identical texts (or, with
// caseInsensitive, texts equal ignoring case) compare equal.
int CompareTexts(QStringView a, QStringView b, bool caseInsensitive);
// True when two names are equal ignoring case (the rule of field and index names).
inline bool SameName(QStringView a, QStringView b)
{
    // Case folding keeps the number of UTF-16 units, so texts of two lengths never match.
    return a.size() == b.size() && CompareTextsCaseInsensitive(a, b) == 0;
}

// Splits a list of field names separated by ";" (the runtime's form, "A;B;C"), blanks trimmed,
// empty names dropped.
QStringList SplitFieldNames(const QString& names);

// Which physical kind stores a field type.
bool IsTextType(TFieldType t);      // string, wide string, memo, wide memo
bool IsBlobType(TFieldType t);      // memo, wide memo, blob, graphic
bool IsIntegerType(TFieldType t);   // smallint, integer, word, largeint, auto-increment
bool IsFloatType(TFieldType t);     // float, date, time, date-time (stored as double)
bool IsCurrencyType(TFieldType t);  // currency, BCD (stored as a Currency raw count)
// The runtime's name of a field type ("String", "Integer", ...), used in messages and streams.
QString FieldTypeName(TFieldType t);
// The type of a runtime name; ftUnknown when the name is not known.
TFieldType FieldTypeFromName(const QString& name);
