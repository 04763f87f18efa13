// Stands for the in-memory table component the original used under every dataset: records kept
// in memory, named indexes on several fields (descending and case-insensitive fields, unique,
// primary) maintained on every post, key search, ranges, master-detail links, filter texts,
// auto-increment, copying from another dataset and binary / CSV streams. Ours is written from
// scratch: records are rows of TFieldValue (a record whose last half of values or more are null
// holds only those before them), indexes are order-statistic trees over record
// ids (O(log n) maintenance, search and position), and texts are in the French collation of
// CompareTexts (DB.h), as the original compared them with the user's locale.
#pragma once
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class QIODevice;
namespace kwememtable {
struct TMemIndex;
struct TProjection;
}

enum TKWEMemTableCompareOption { mtcoDescending = 1, mtcoCaseInsensitive = 2 };
using TKWEMemTableCompareOptions = int;

// What LoadFromDataSet copies besides the rows.
enum TKWEMemTableCopyTableOption {
    mtcpoStructure = 1,    // the table takes the source's data fields (table closed first)
    mtcpoProperties = 2,   // display label, width, visibility, read-only, required, alignment
    mtcpoFieldIndex = 4    // the source's index definitions and current index (memory tables)
};
using TKWEMemTableCopyTableOptions = int;

enum TKWEMemTableStreamFormat {
    // Our binary form: structure (fields, indexes, current index, auto-increment), then rows.
    sfBinary,
    // Our CSV form, UTF-8: a line of field names, a line of types ("String(20)", "Currency"...),
    // then one line per record; "," separates, texts are quoted ("" inside), a null is an empty
    // unquoted cell, numbers use ".", dates are ISO 8601, blobs Base64.
    sfCSV
};

class TKWEMemTable : public TDataSet {
public:
    TKWEMemTable();
    ~TKWEMemTable() override;

    // ---- Structure ----
    TIndexDefs& IndexDefs() { return FIndexDefs; }
    const TIndexDefs& IndexDefs() const { return FIndexDefs; }
    // Adds an index definition and, on an open table, builds it (a unique index over existing
    // duplicates raises EKWEMemTableDupKey and is not added).
    void AddIndex(const QString& name, const QString& fields, TIndexOptions options = 0);
    void DeleteIndex(const QString& name);
    // Makes the in-memory indexes match IndexDefs and rebuilds them.
    void UpdateIndexes();
    // With indexes disabled only the row order is kept up to date; enabling rebuilds them.
    bool EnableIndexes() const { return FEnableIndexes; }
    void SetEnableIndexes(bool value);
    // Builds the field definitions from the data fields when there are fields and no
    // definitions (the table must be closed).
    virtual void CreateTable();

    // ---- Current order ----
    const QString& IndexName() const { return FIndexName; }
    virtual void SetIndexName(const QString& name);
    QString IndexFieldNames() const;
    virtual void SetIndexFieldNames(const QString& fields);
    int IndexFieldCount() const;
    TField* IndexFields(int i) const;
    // Orders the records by the fields without a named index (IndexName is cleared).
    void SortOn(const QString& fields, TKWEMemTableCompareOptions options);

    // ---- Search on the current index ----
    // Moves to the first record whose first key fields equal the values; false when none.
    virtual bool FindKey(const std::vector<Variant>& keyValues);
    // Moves to the first record whose key is not below the values (the last one when all are).
    virtual void FindNearest(const std::vector<Variant>& keyValues);
    bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options) override;
    Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields) override;

    // ---- Ranges ----
    // Keeps the records whose first key fields lie between the two value lists, both included.
    void SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues);
    void CancelRange();
    bool RangeActive() const { return FRangeActive; }

    // ---- Master-detail ----
    TDataSource* MasterSource() const;
    virtual void SetMasterSource(TDataSource* source);
    const QString& MasterFields() const { return FMasterFields; }
    virtual void SetMasterFields(const QString& fields);
    // Detail fields paired with MasterFields; empty: the first fields of the current index.
    const QString& DetailFields() const { return FDetailFields; }
    virtual void SetDetailFields(const QString& fields);

    // ---- Contents ----
    // Removes every record (no delete events); the auto-increment counter starts again.
    virtual void EmptyTable();
    // Copies the source's visible records (its cursor is put back), and its structure and
    // properties as asked. Rows go to the fields of the same name.
    void LoadFromDataSet(TDataSet& source, TKWEMemTableCopyTableOptions options);
    // Takes the source's data fields (and, as asked, their properties and the source's index
    // definitions and current index) without any row, and opens empty. The source may be closed.
    void CreateTableAs(TDataSet& source, TKWEMemTableCopyTableOptions options);
    // A closed table takes the stream's structure and opens; an open table appends the stream's
    // rows to its fields of the same name. Raises EDatabaseError on a malformed stream.
    void LoadFromStream(QIODevice& device, TKWEMemTableStreamFormat format = sfBinary);
    void SaveToStream(QIODevice& device, TKWEMemTableStreamFormat format = sfBinary);
    void LoadFromFile(const QString& fileName, TKWEMemTableStreamFormat format = sfBinary);
    // Written through TFichierSur: a temporary file beside the target, renamed over it once whole
    // (EFCreateError or EWriteError with the cause otherwise; never through a link at the name).
    void SaveToFile(const QString& fileName, TKWEMemTableStreamFormat format = sfBinary);

    // ---- Auto-increment ----
    // The last value given; a new record takes AutoIncMax + 1; a posted value above it raises
    // it. Starts at AutoIncMinValue - 1.
    int64_t AutoIncMax() const { return FAutoIncMax; }
    void SetAutoIncMax(int64_t v) { FAutoIncMax = v; }
    int64_t AutoIncMinValue() const { return FAutoIncMin; }
    void SetAutoIncMinValue(int64_t v);
    // While true a record posted with an empty auto-increment field keeps it empty (rows copied
    // from a base, whose counters are the base's); a value posted still raises AutoIncMax.
    bool IgnoreAutoIncPopulation() const { return FIgnoreAutoIncPopulation; }
    void SetIgnoreAutoIncPopulation(bool v) { FIgnoreAutoIncPopulation = v; }

    // After a post the cursor follows the posted record (true) or keeps its position (false).
    bool AutoReposition() const { return FAutoReposition; }
    void SetAutoReposition(bool v) { FAutoReposition = v; }

    // ---- Per-record data for descendants and engines ----
    bool BookmarkValid(TBookmark b) const override;
    // A free integer kept with each record (0 for a new record).
    int RecordTag(TBookmark b) const;
    void SetRecordTag(TBookmark b, int tag);
    // Writes a stored column of a record directly (no state, event or check; indexes follow).
    void SetStoredValue(TBookmark b, const TField* field, const TFieldValue& value);
    // Number of stored records, visible or not.
    int StoredRecordCount() const;
    // Writes several stored columns of a record at once (column of a field: FieldNo() - 1), with
    // no state, event or check. Columns that no maintained index, range, master link or filter
    // reads are written in place; otherwise the record is stored again as SetStoredValue does.
    // Meant for loaders that complete records read in part.
    void SetStoredValues(TBookmark b, std::vector<std::pair<int, TFieldValue>>& columns);
    // Whether SetStoredValues writes these columns in place (none of them read by a maintained
    // index, the range, the master link, or a filter), as long as those stay as they are.
    bool StoredValuesInPlace(const std::vector<int>& columns) const;
    // The values of a record, its row made complete first: a loader that completes records
    // read in part, on columns that StoredValuesInPlace accepts, converts each value straight
    // into its column there. Good until the record is stored again.
    TFieldValue* CompletedStoredRow(TBookmark b);
    // Removes a stored record (no event, no check), as a delete of it would.
    void RemoveStoredRecord(TBookmark b);
    // Guards the in-memory data for a thread that works on it (Lock nests within one thread).
    void Lock();
    void Unlock();

    // While true, a record appended keeps no room for the nulls after its last value (a table
    // read in part: each row sized to the columns loaded), whatever their number; otherwise only
    // when they are half of its values or more. Such a row is widened when completed or posted
    // again; its values read the same either way.
    bool ShortRows() const;
    void SetShortRows(bool v);
    // While not empty (columns of data fields: FieldNo() - 1), a record appended whose other
    // values are all null keeps only the values of these columns, side by side, when that takes
    // less room than its row would (a table read in part: the key and index columns loaded).
    // Such a record is widened when completed or posted again; its values read the same.
    const std::vector<int>& PackedColumns() const;
    void SetPackedColumns(std::vector<int> columns);

    // ---- Bulk loading ----
    // Appends one record from its stored values, one per data column (a field's column is
    // FieldNo() - 1): integers, Booleans (0 / 1) and amounts (Currency raw count) as int64_t,
    // floats and date-times as double, texts as QString, blobs as QByteArray, null as monostate.
    // It is stored as an appended and posted record would be: texts cut to their field's size,
    // required fields checked, auto-increment columns filled, unique indexes checked, at the end
    // of the natural order, every maintained index updated once. Meant for loaders that need no
    // per-record event: the table must be open in browse state, no dataset or field event fires
    // (no OnNewRecord, Before/AfterInsert, Before/AfterPost, OnValidate, OnChange, scroll
    // events), default expressions are not applied and the cursor stays on its record (on the
    // first one when the table was empty). The data sources are told deDataSetChange, as after a
    // post (held back while controls are disabled); the current record's calculated fields are
    // recomputed, as after a post. A refused record raises EDatabaseError (EKWEMemTableDupKey for
    // a duplicate key) and is not stored. The values are taken.
    TBookmark AppendRecord(std::vector<TFieldValue>& values);
    // Between BeginBulkLoad and EndBulkLoad (the pairs nest; the outer one counts), AppendRecord
    // stores each record with the same checks but the unique one and touches no index: the
    // records are not yet visible (RecordCount, the cursor and the searches ignore them; their
    // bookmarks read them) and the data sources hear nothing. EndBulkLoad sorts them into every
    // maintained index at once, then resynchronises the cursor and tells the data sources
    // deDataSetChange. Where a record's key repeats that of a record stored before it in a
    // unique index, the table ends as if the records had been appended one by one and the
    // loading had stopped at the first refused one: that record and every record appended after
    // it are removed (their bookmarks become invalid; the auto-increment counter is where the
    // refused record left it) and EndBulkLoad raises EKWEMemTableDupKey with the message of a
    // post. A post, a delete or a change of the indexes or the order during a bulk load first
    // brings the indexes up to date in the same way (and may raise the same error); closing or
    // emptying the table drops the records not yet indexed. The end sorts the whole table once:
    // it pays for many records, not for a few added to a large table. The stream and dataset
    // loaders store their rows this way too.
    // Building an index over existing records (AddIndex, enabling the indexes, UpdateIndexes,
    // SortOn) sorts the same way.
    void BeginBulkLoad();
    void EndBulkLoad();
    bool BulkLoading() const { return FBulkLoadDepth > 0; }
    // A fill (TDataSet::BeginFill) stores the records it appends through the bulk load: they
    // join the indexes when the fill ends (with the checks and the error of EndBulkLoad).

protected:
    void InternalOpen() override;
    void InternalClose() override;
    TBookmark InternalPost(bool inserting, std::vector<TFieldValue>& values) override;
    void InternalDelete() override;
    void InternalRefresh() override;
    int ViewCount() const override;
    TBookmark ViewRecordAt(int pos) const override;
    int ViewPositionOf(TBookmark b) const override;
    const TFieldValue* RecordValues(TBookmark b) const override;
    const TFieldValue& RecordValue(TBookmark b, int column) const override;
    void FilterChanged() override;
    void InternalInitRecord(std::vector<TFieldValue>& buffer) override;
    bool FillRecordAllowed() const override { return true; }
    TBookmark InternalFillPost(std::vector<TFieldValue>& values) override;
    // Packed records straight from the values of their columns, once a record of the fill was
    // stored packed (see SetPackedColumns), for rows that fit its projection.
    size_t InternalFillRows(const std::vector<int>& columns, std::vector<TFieldValue>& values, size_t first, size_t rows,
                            TBookmark& posted) override;
    bool FillPostKept(std::vector<int>& changed) override;
    bool FillInitStable() const override;
    void FillEnded(TBookmark last, bool stored) override;

    // Reaction to a move or change of the master dataset: applies the master range and moves
    // to the first detail record.
    virtual void MasterChanged();
    // Called by LoadFromDataSet before copying (a descendant may refuse the source).
    virtual void CheckLoadFromDataSet(TDataSet& /*source*/) {}

private:
    class TMasterLink;
    struct TStore;
    void SyncIndexes();
    void SelectCurrentIndex();
    void RebuildView();
    void ApplyMasterRange();
    void ReorderAfterIndexChange();
    // Whether a column of a record is read by no maintained index nor the master link.
    bool StoredColumnInPlace(int column) const;
    std::vector<TFieldValue> KeyFromVariants(const std::vector<Variant>& values) const;
    // Position of the first visible record whose key is not below the probe (count of parts).
    int LowerBound(const std::vector<TFieldValue>& key) const;
    bool KeyMatchesAt(int pos, const std::vector<TFieldValue>& key) const;
    // Position of the first visible record whose key fields equal the values, found through the
    // current index; -1 when none, -2 when the index does not answer for those fields and options.
    int IndexedFind(const QString& keyFields, const Variant& keyValues, TLocateOptions options);
    void MoveTo(int pos);
    // Stores a record (new when existing is NoBookmark) after the auto-increment and unique
    // checks; takes the values only once nothing can fail any more.
    TBookmark StoreRecord(TBookmark existing, std::vector<TFieldValue>& values, TBookmark insertBefore);
    // The data columns as AppendRecord and StoreRecord check them, built once per opening.
    struct TColumnCheck;
    const std::vector<TColumnCheck>& ColumnChecks();
    // Auto-increment columns: a null of a new record takes the next value, a given value raises
    // the counter.
    void AssignAutoInc(std::vector<TFieldValue>& values, bool newRecord);
    // Bulk loading (KWEMemTable_Bulk.cpp): a record stored outside the indexes, and the pending
    // records sorted into every built index (see EndBulkLoad).
    // fits: as TRecordPool::New.
    TBookmark StorePending(std::vector<TFieldValue>& values, const kwememtable::TProjection* fits = nullptr);
    // The checks of AppendRecord on a record's values (required fields, kinds, texts cut to
    // their size), then the store: pending during a bulk load, else at once.
    TBookmark StoreNewRecord(std::vector<TFieldValue>& values);
    // The same for a fill's record in the edit buffer that holds the fill's new-record values but
    // in the columns written (TDataSet::FillWrittenSinceFresh): only those are checked, the
    // others having been checked once per fill. False when it cannot say (nothing changed then).
    bool StoreFillRecord(std::vector<TFieldValue>& values, const std::vector<int>& written, TBookmark& stored);
    // During a bulk load, whether the fill's new-record values (TDataSet::FillFreshValues) are
    // all taken as they are (none refused, none cut), checked once per generation of them; the
    // checks' required flags and ranks by column made ready on the way.
    bool FillFreshAccepted(const std::vector<TFieldValue>& fresh);
    void FlushPending();
    // Runs body, which stores records with StorePending, inside a bulk load ended even when it
    // raises.
    template <class F>
    void InBulkLoad(F&& body)
    {
        BeginBulkLoad();
        try {
            body();
        } catch (...) {
            EndBulkLoad();
            throw;
        }
        EndBulkLoad();
    }
    // Fills the trees of new indexes over every record (EKWEMemTableDupKey on a duplicate of a
    // unique one, the trees then being partly filled).
    void BuildIndexes(const std::vector<kwememtable::TMemIndex*>& indexes);
    void CopyStructure(TDataSet& source, TKWEMemTableCopyTableOptions options);
    void LoadBinary(QIODevice& device);
    void ReadBinary(QIODevice& device);
    void SaveBinary(QIODevice& device);
    void LoadCsv(QIODevice& device);
    void ReadCsv(QIODevice& device);
    void SaveCsv(QIODevice& device);

    std::unique_ptr<TStore> FStore;
    std::unique_ptr<TMasterLink> FMasterLink;
    TIndexDefs FIndexDefs;
    QString FIndexName;
    QString FSortFields;                 // IndexFieldNames or SortOn fields when no IndexName
    TKWEMemTableCompareOptions FSortOptions = 0;
    bool FEnableIndexes = true;
    bool FRangeActive = false;
    QString FMasterFields;
    QString FDetailFields;
    int64_t FAutoIncMin = 0;
    int64_t FAutoIncMax = -1;
    bool FAutoReposition = true;
    bool FIgnoreAutoIncPopulation = false;
    int FBulkLoadDepth = 0;
    bool FFillBulk = false;   // a fill began a bulk load that its end ends
    std::recursive_mutex FVerrou;
};
