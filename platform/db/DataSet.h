// Stands for the runtime's TDataSet: a cursor over records with fields, states (inactive, browse,
// edit, insert, set key, calculated fields, filter), navigation, editing, bookmarks, the dataset
// events in the runtime's order and the data-source notifications. The storage is left to a
// descendant (TKWEMemTable) through the protected Internal... operations; every step is a
// protected virtual so that a descendant can keep its own bookkeeping around it. On Linux the
// events are std::function members and there is no record-buffer pointer arithmetic: fields read
// their value through GetFieldValue.
#pragma once
#include "platform/db/DB.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class TDataSet;
class TFilterExpression;

using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet& dataSet, EDatabaseError& e, TDataAction& action)>;

class TDataSet : public TObject {
public:
    TDataSet();
    ~TDataSet() override;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Component name, used in messages ("Table1: Champ 'X' non trouvé").
    const QString& Name() const { return FName; }
    void SetName(const QString& n) { FName = n; }

    // ---- Structure ----
    TFields& Fields() { return FFields; }
    const TFields& Fields() const { return FFields; }
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    const TFieldDefs& FieldDefs() const { return FFieldDefs; }
    int FieldCount() const { return FFields.Count(); }
    TField* FindField(const QString& name) const { return FFields.FindField(name); }
    TField* FieldByName(const QString& name) const { return FFields.FieldByName(name); }
    // Creates a field of the runtime class for the type and adds it (dataset closed).
    TField* AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    // True when the fields were made from the definitions at open (they go again at close).
    bool DefaultFields() const { return FDefaultFields; }

    // ---- Opening ----
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }
    // Raises EDatabaseError "Impossible d'effectuer cette opération sur un ensemble de données
    // fermé" when closed.
    virtual void CheckActive() const;
    void CheckInactive() const;

    // ---- Navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by distance records; returns the number of records actually moved.
    int MoveBy(int distance);
    virtual bool Eof() const { RunDeferredLoad(); return FEOF; }
    virtual bool Bof() const { RunDeferredLoad(); return FBOF; }
    bool IsEmpty() const;
    // Visible records (current index, range, filter, master).
    virtual int RecordCount() const;
    // Position of the current record among them, from 1 (0 when none); SetRecNo moves there.
    int RecNo() const;
    void SetRecNo(int value);

    // ---- Editing ----
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    // Posts a pending edit when modified, cancels it otherwise.
    void CheckBrowseMode();
    // Asks the controls to write their pending value into the fields.
    void UpdateRecord();
    bool Modified() const { return FModified; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    virtual bool CanModify() const { return !FReadOnly; }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool v) { FAutoCalcFields = v; }
    // Sets the fields of the current record from a list of values, in field order, as the
    // runtime's SetFields: an empty variant leaves a field unchanged, a null one clears it.
    void SetFields(const std::vector<Variant>& values);

    // ---- Filling ----
    // Between BeginFill and EndFill (the pairs nest; the outer one counts) a loader appends the
    // rows it reads with Append, the fields' setters and Post, as usual. When the dataset allows
    // it (FillRecordAllowed, asked at each Append) each such new record is stored through
    // InternalFillPost, with the same steps and handlers as Append and Post (BeforeInsert,
    // BeforeScroll, the default expressions, OnNewRecord, calculated fields, AfterInsert,
    // AfterScroll, the setters' conversions with OnValidate and OnChange, BeforePost, the
    // required fields, OnPostError, AfterPost), but the cursor does not follow each posted record
    // and the data sources hear neither the state changes nor a dataset change per record: the
    // outer EndFill puts the cursor where the last Post would have left it and tells them once.
    // A refused post leaves the record in insert state with its values, as Post does. When none
    // of those steps would do anything (see FillStepsIdle), a record is only initialised, checked
    // and stored.
    void BeginFill();
    void EndFill();
    bool Filling() const { return FFillDepth > 0; }
    // Runs body between BeginFill and EndFill (ended also when body raises; body's error wins).
    void RunFill(const std::function<void()>& body);
    // Filling, for a loader that has the values of some data columns of each row (columns: each
    // value's column, a field's FieldNo() - 1; the other columns take a new record's values):
    // whether it may give the rows by their values (FillAppendRows). So when such a record would
    // only be initialised, checked and stored (see FillStepsIdle), its fields' writing would go
    // straight into its buffer (no OnValidate, no OnChange, none read-only unless
    // readOnlyWritten) and the dataset stores such rows itself (InternalFillRows).
    bool FillRowsPossible(const std::vector<int>& columns, bool readOnlyWritten = false) const;
    // Stores `rows` rows given by their values, the values of row r (from `first`) being
    // values[r * columns.size() ...], as Append, the fields' setters and Post would, without the
    // edit buffer; returns how many of them, from the first, were stored (their values taken).
    // The next one, when there is one, must go through Append, the setters and Post, which store
    // it or raise as they would; the rows after it may be given again. The first row of a fill
    // always goes that way (it sets the new-record values the others share).
    size_t FillAppendRows(const std::vector<int>& columns, std::vector<TFieldValue>& values, size_t first, size_t rows,
                          bool readOnlyWritten = false);

    // ---- Bookmarks ----
    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark b);
    virtual bool BookmarkValid(TBookmark b) const = 0;
    int CompareBookmarks(TBookmark a, TBookmark b) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(TBookmark b) { GotoBookmark(b); }

    // ---- Search ----
    // Moves to the first visible record whose fields ("A;B") equal the values (a variant array
    // for several fields). Returns whether one was found; the cursor stays otherwise.
    virtual bool Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options);
    // Value(s) of resultFields ("A;B" gives an array) of that record, without moving; null
    // when none matches.
    virtual Variant Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);

    // ---- Filtering ----
    const QString& Filter() const { return FFilterText; }
    virtual void SetFilterText(const QString& text);
    void SetFilter(const QString& text) { SetFilterText(text); }
    bool Filtered() const { return FFiltered; }
    virtual void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    virtual void SetFilterOptions(TFilterOptions options);
    void SetOnFilterRecord(const TFilterRecordEvent& handler);
    const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }

    // ---- Controls ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    int DisableCount() const { return FDisableCount; }

    // Runs reader with the fields showing the visible record at recNo (from 1), calculated
    // fields included, without moving the cursor or firing scroll events (for grids and
    // reports). The record being edited shows its pending values. Returns false when recNo is
    // out of range.
    bool ReadRecordAt(int recNo, const std::function<void()>& reader);
    // The stored values of the visible record at recNo (from 1), one per data column (a field's
    // column is FieldNo() - 1), without moving the cursor, firing an event or computing the
    // calculated fields (for writers that walk every record); nullptr when recNo is out of range
    // or the dataset is closed. The record being edited gives its stored values, not the pending
    // ones. Valid until the records change.
    const TFieldValue* RecordValuesAt(int recNo) const;

    // ---- Freeing ----
    // Calls handler when the dataset is being freed (before anything of it goes); returns an
    // id for RemoveFreeNotification, which whoever keeps a pointer to the dataset calls when it
    // goes first.
    int AddFreeNotification(const TDataSetNotifyEvent& handler);
    void RemoveFreeNotification(int id);

    // ---- Events, in the runtime's order of firing ----
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    // ---- For fields and data sources ----
    // Value of a field in the record the fields currently show.
    virtual const TFieldValue& GetFieldValue(const TField* field) const;
    // Value of a data field when the edit began.
    const TFieldValue& GetOldFieldValue(const TField* field) const;
    // Writes a field of the record being edited (state and read-only checked here), then
    // notifies (OnChange, calculated fields, data links). The value is moved into the record.
    virtual void SetFieldData(TField* field, TFieldValue&& value);
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);
    // Sends an event to the data sources (held back while controls are disabled). The sources
    // present when the event starts are told, save those removed while it runs.
    virtual void DataEvent(TDataEvent event, const void* info = nullptr);

protected:
    // ---- Steps, each overridable ----
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void DoOnNewRecord();
    virtual void DoOnCalcFields();
    // Runs OnFilterRecord for the record the fields show.
    virtual bool DoFilterRecord();

    // ---- Storage, provided by the descendant ----
    // Prepares the storage for the data fields (their FieldNo and record columns are set).
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Stores the edit buffer: a new record in insert state, the current one in edit state.
    // Returns the bookmark of the stored record. The storage may take the values (the buffer
    // is dropped after a successful post) but must leave them intact when it raises.
    virtual TBookmark InternalPost(bool inserting, std::vector<TFieldValue>& values) = 0;
    virtual void InternalDelete() = 0;
    virtual void InternalCancel() {}
    virtual void InternalEdit() {}
    // Fills a new record's buffer (nulls, default expressions, auto-increment left null).
    virtual void InternalInitRecord(std::vector<TFieldValue>& buffer);
    // Filling (see BeginFill): whether a new record appended now is stored by InternalFillPost,
    // the store itself (it returns the record the cursor would go to after a Post, NoBookmark to
    // keep it where it is), and the end of the outer fill with the record the cursor goes to
    // (NoBookmark: it stays) and whether any record was stored: by default, when one was, the
    // cursor is placed and the data sources are told of the change; a fill that stored nothing
    // changes nothing.
    virtual bool FillRecordAllowed() const { return false; }
    // Filling: whether the record a fill has just appended can take its fields' values straight
    // into its buffer, nothing being there to hear them (asked once per record, after its
    // OnNewRecord): no calculated field to work out again, no data source told. A field with
    // OnValidate or OnChange, or read-only, still takes its values through SetFieldData. A
    // dataset whose SetFieldData does more for such a record answers false.
    virtual bool FillRowQuiet() const;
    // Filling: whether the steps run around a record of this fill (BeforeInsert, BeforeScroll,
    // OnNewRecord, AfterInsert, AfterScroll, BeforePost, AfterPost) would do nothing beyond their
    // handlers and FillStepsSkipped. When none of those handlers is set, no calculated field nor
    // data source is there and OnPostError is empty, such a record is then only initialised,
    // checked for its required fields and stored. A dataset whose steps do more answers false.
    virtual bool FillStepsIdle() const { return false; }
    // What the steps of a filled record do beyond their handlers, run in their stead when the
    // record is posted, before its required fields are checked.
    virtual void FillStepsSkipped() {}
    virtual TBookmark InternalFillPost(std::vector<TFieldValue>& values) { return InternalPost(true, values); }
    // Filling, rows given by their values (see FillAppendRows): the store of records holding
    // FillFreshValues() but in those columns, with the checks of InternalFillPost and what
    // FillStepsSkipped does for each, up to the first row it does not store so (refused, or in
    // need of more than the values); returns how many it stored (posted: as InternalFillPost
    // returns for the last one). None by default.
    virtual size_t InternalFillRows(const std::vector<int>& columns, std::vector<TFieldValue>& values, size_t first,
                                    size_t rows, TBookmark& posted)
    {
        (void)columns;
        (void)values;
        (void)first;
        (void)rows;
        (void)posted;
        return 0;
    }
    // Filling: whether rows given by their values in these columns can be stored so, the steps
    // that FillStepsSkipped stands for included (false by default). May raise as those steps do.
    virtual bool FillValuesAllowed(const std::vector<int>& columns) const
    {
        (void)columns;
        return false;
    }
    // Filling, a record whose steps are not run (FillStepsIdle): asked just after its store by
    // InternalFillPost, whether the store left the values of every column of the buffer as they
    // were, but those it lists in changed. The next such record then gets a new record's values
    // again only in the columns written or changed, instead of being initialised whole.
    virtual bool FillPostKept(std::vector<int>& changed)
    {
        (void)changed;
        return false;
    }
    // Whether InternalInitRecord gives every record of a fill the same values (then kept once per
    // fill, see FillFreshValues).
    virtual bool FillInitStable() const { return true; }
    // In the store of a record whose steps are not run (InternalFillPost on the edit buffer): the
    // columns written since the buffer held FillFreshValues() (in the order written, each once),
    // null when not known. FillFreshGeneration changes whenever those values are taken anew.
    const std::vector<int>* FillWrittenSinceFresh() const
    {
        return FFillTracking && FFillBare && FFillRow && FState == dsInsert ? &FFillWritten : nullptr;
    }
    const std::vector<TFieldValue>& FillFreshValues() const { return FFillFresh; }
    uint64_t FillFreshGeneration() const { return FFillFreshGeneration; }
    virtual void FillEnded(TBookmark last, bool stored);
    virtual void InternalRefresh() {}
    // Number of visible records, the record at a visible position (0-based), and the position
    // of a record (-1 when not visible).
    virtual int ViewCount() const = 0;
    virtual TBookmark ViewRecordAt(int pos) const = 0;
    virtual int ViewPositionOf(TBookmark b) const = 0;
    // The stored columns of a record (Fields' data columns, by FieldNo - 1).
    virtual const TFieldValue* RecordValues(TBookmark b) const = 0;
    // One stored column of a record: what RecordValues(b)[column] reads, for a storage that can
    // give one value more cheaply than all of them.
    virtual const TFieldValue& RecordValue(TBookmark b, int column) const { return RecordValues(b)[column]; }
    // Called when the cursor lands on a record (mode: the direction of the move).
    virtual void DoRecordRead(TBookmark /*b*/, TGetMode /*mode*/) {}
    // The visible set changed because of a filter: the storage recomputes it.
    virtual void FilterChanged() {}

    // Internal moves: each puts the cursor on a visible position and reports success.
    virtual void InternalFirst();
    virtual void InternalLast();
    virtual bool InternalNext();
    virtual bool InternalPrior();

    // ---- Deferred loading ----
    // A loader run once, before the first read of the open dataset's records: CheckActive, Eof,
    // Bof, RecordCount and the fields' values run it. It is dropped when it starts (and when the
    // dataset closes); an empty loader cancels the pending one.
    void SetDeferredLoad(std::function<void()> load);
    bool DeferredLoadPending() const { return bool(FDeferredLoad); }
    void RunDeferredLoad() const;

    // ---- Helpers for descendants ----
    void SetState(TDataSetState value);
    // Moves the cursor to a visible position (clamped), recomputing calculated fields; no event.
    void SetCursor(int pos, TGetMode mode = gmCurrent);
    // Re-finds the current record after the visible set changed (keeps it when still visible).
    void Resync();
    // Recomputes the calculated and lookup fields of the current record.
    void CalculateFields();
    bool HasCalcFields() const { return FCalcCount > 0; }
    // True when a filter text or OnFilterRecord applies.
    bool FilterActive() const;
    // Evaluates Filter and OnFilterRecord for a stored record.
    bool RecordPassesFilter(TBookmark b);
    TBookmark CurrentRecord() const { return FCurrent; }
    // In insert state: the record before which the new one goes (NoBookmark: at the end).
    TBookmark InsertBefore() const { return FInsertBefore; }
    int CurrentPos() const { return FCurPos; }
    std::vector<TFieldValue>& EditBuffer() { return FEditBuffer; }
    void CheckRequiredFields();
    // Runs an operation with the error handler's retry / abort / fail protocol.
    void CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& handler);
    [[noreturn]] void DatabaseError(const QString& message) const;
    // Field layout of the open dataset: the data fields are numbered 1.. in the order of the
    // definitions.
    int DataFieldCount() const { return FDataCount; }
    // Sets the default fields from FieldDefs, or FieldDefs from the fields; numbers them.
    void BindFields();
    void UnbindFields();

private:
    friend class TField;
    bool Editing() const;
    bool FindInView(const QStringList& names, const std::vector<Variant>& values, TLocateOptions options,
                    int& pos);
    void BeginInsertAppend();
    void EndInsertAppend();
    void FillAppend();
    void FillPost();
    bool FillBareAllowed() const;
    // A fill's record is stored (posted: where the cursor goes after it): back to browsing.
    void FillStored(TBookmark posted);
    // A fill's new record: initialised (InternalInitRecord), or only in the columns written or
    // changed since the last one (FFillFreshKept).
    void FillInitRecord();
    void ApplyDefaultExpressions(std::vector<TFieldValue>& buffer);
    void ComputeCalcInto(std::vector<TFieldValue>& calc);
    void NotifyFieldChange(TField* field);

    QString FName;
    TFields FFields;
    TFieldDefs FFieldDefs;
    TDataSetState FState = dsInactive;
    bool FDefaultFields = false;
    int FDataCount = 0;
    int FCalcCount = 0;
    bool FBOF = true;
    bool FEOF = true;
    int FCurPos = -1;
    TBookmark FCurrent = NoBookmark;
    TBookmark FInsertBefore = NoBookmark;
    bool FModified = false;
    bool FReadOnly = false;
    bool FAutoCalcFields = true;
    std::vector<TFieldValue> FEditBuffer;
    int FFillDepth = 0;
    bool FFillRow = false;                // the record in insert state was appended by a fill
    bool FFillQuiet = false;              // ... and FillRowQuiet() held for it
    bool FFillBare = false;               // ... and its steps are not run (FillStepsIdle)
    TBookmark FFillCursor = NoBookmark;   // where the fill's last Post leaves the cursor
    bool FFillStored = false;             // the fill stored a record
    // The default values of a new record, read once per fill and opening (column, value).
    std::vector<std::pair<int, TFieldValue>> FFillDefaults;
    bool FFillDefaultsReady = false;
    // The required fields a post checks, listed once per fill.
    std::vector<TField*> FFillRequired;
    bool FFillRequiredReady = false;
    // A new record's values, as InternalInitRecord gives them in this fill (FFillFreshValid), and
    // the columns of the edit buffer written since it held them (FFillTracking: in a record whose
    // steps are not run); FFillFreshKept: the last such record was stored leaving the buffer's
    // other columns as they were (see FillPostKept).
    std::vector<TFieldValue> FFillFresh;
    uint64_t FFillFreshGeneration = 0;
    bool FFillFreshValid = false;
    bool FFillFreshKept = false;
    bool FFillTracking = false;
    std::vector<int> FFillWritten;
    std::vector<uint8_t> FFillWrittenMark;   // by column
    std::vector<int> FFillChanged;
    // A column of the edit buffer written while a fill tracks them.
    void FillWritten(int column)
    {
        if (FFillTracking && FFillRow && !FFillWrittenMark[size_t(column)]) {
            FFillWrittenMark[size_t(column)] = 1;
            FFillWritten.push_back(column);
        }
    }
    // Forgets the fill's new-record values (layout changed, fill ended).
    void FillFreshReset()
    {
        FFillFreshValid = false;
        FFillFreshKept = false;
        FFillTracking = false;
        FFillFresh.clear();
    }
    std::vector<TFieldValue> FCalcValues;
    // While reading another record (ReadRecordAt, filters), fields show it.
    const TFieldValue* FReadValues = nullptr;
    std::vector<TFieldValue>* FReadCalc = nullptr;
    bool FCalculating = false;
    QString FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions = 0;
    TFilterRecordEvent FOnFilterRecord;
    std::unique_ptr<TFilterExpression> FFilterExpr;   // parsed from FFilterText
    int FDisableCount = 0;
    TDataSetState FDisableState = dsInactive;
    bool FEnableEvent = false;
    std::vector<TDataSource*> FDataSources;   // null: removed while an event ran
    int FDataEventDepth = 0;                  // events running through FDataSources
    bool FDataSourcesHoles = false;           // nulls left in FDataSources by such removals
    std::vector<std::pair<int, TDataSetNotifyEvent>> FFreeNotifications;
    int FFreeNotificationId = 0;
    mutable std::function<void()> FDeferredLoad;
    mutable bool FInDeferredLoad = false;
};
