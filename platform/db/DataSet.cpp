// Stands for the runtime's TDataSet: states, navigation, editing, events and notifications;
// on Linux the storage is always our in-memory table, reached through the Internal... steps.
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/FilterExpression.h"
#include <QHash>
#include <algorithm>
#include <utility>

namespace {
// Runs a dataset through its life: opening binds each field to a value index, reads and writes
// then go through that index, and closing undoes the binding. Edits gather in FEditBuffer until
// Post hands them to the storage or Cancel drops them. Most moves and searches first call
// CheckBrowseMode, which settles a pending edit, then place the cursor (FCurPos and FCurrent
// together) and tell the data sources. Between BeginFill and EndFill, Append and Post can take a
// shorter way that leaves cursor and data sources alone until the end. Filters and reads of other
// records redirect field reads through FReadValues and FReadCalc for a time.
const TFieldValue KNull;

// Restores a value when the scope ends, exceptions included.
template <class T>
class TRestore {
public:
    // The old value is copied before the new one is written. Nested guards on the same variable
    // unwind in reverse order, so each scope gets back what it found.
    TRestore(T& ref, T value) : FRef(ref), FSaved(ref) { FRef = value; }
    ~TRestore() { FRef = FSaved; }
    // A copy would restore the value a second time, at another moment.
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FRef;
    T FSaved;
};

std::vector<Variant> VariantList(const Variant& v, int count)
{
    // An array is passed on whole, whatever the count; FindInView then refuses it when it has
    // fewer values than there are key names, and ignores extra ones.
    if (v.IsArray())
        return v.Items();
    std::vector<Variant> out;
    // A single value becomes a list of one, but with no key name the list stays empty.
    if (count >= 1)
        out.push_back(v);
    return out;
}

// Literal of a default expression: 'text', TRUE/FALSE, or a number written with ".".
Variant DefaultLiteral(const QString& expr)
{
    QString e = expr.trimmed();
    // NULL is no value: the field stays null.
    if (e.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return Variant::Null();
    // The outer quotes go and a doubled quote inside becomes one: 'l''an' gives l'an. The size
    // test keeps a lone quote character from being taken for an empty text.
    if (e.size() >= 2 && (e.startsWith(QLatin1Char('\'')) || e.startsWith(QLatin1Char('"'))) && e.back() == e.front())
        return Variant(e.mid(1, e.size() - 2).replace(QString(2, e.front()), QString(e.front())));
    const QString u = e.toUpper();
    if (u == QLatin1String("TRUE") || u == QLatin1String("VRAI"))
        return Variant(true);
    if (u == QLatin1String("FALSE") || u == QLatin1String("FAUX"))
        return Variant(false);
    // Whole numbers are tried before floating ones, so "12" stays an integer and only "1.5" or
    // "1e3" becomes a double.
    bool ok = false;
    qlonglong i = e.toLongLong(&ok);
    if (ok)
        return Variant(int64_t(i));
    double d = e.toDouble(&ok);
    if (ok)
        return Variant(d);
    // What fits no form is kept as trimmed text, so an unquoted ABC gives the text ABC.
    return Variant(e);
}
}

TDataSet::TDataSet() : FFields(this) {}

// Both lists are walked as copies, because a handler or a source may remove itself from the
// dataset while it is being told.
TDataSet::~TDataSet()
{
    // Those who asked are told first, while the dataset is still whole.
    for (auto& n : std::vector<std::pair<int, TDataSetNotifyEvent>>(FFreeNotifications))
        if (n.second)
            n.second(*this);
    FFreeNotifications.clear();
    for (TDataSource* s : std::vector<TDataSource*>(FDataSources))
        if (s)
            s->DataSetDestroyed();
}

void TDataSet::DatabaseError(const QString& message) const
{
    throw EDatabaseError(FName.isEmpty() ? message : FName + QStringLiteral(": ") + message);
}

// Refused on an open dataset, since value indexes are given out only by BindFields at opening. The
// field list takes ownership; the pointer returned is for use, not for deletion.
TField* TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    CheckInactive();
    auto f = CreateFieldOfType(type, size);
    f->SetFieldName(name);
    f->FFieldKind = kind;
    return FFields.Add(std::move(f));
}

// The number returned is the key for RemoveFreeNotification. The counter only goes up, so an old
// number does not hit a later handler.
int TDataSet::AddFreeNotification(const TDataSetNotifyEvent& handler)
{
    FFreeNotifications.emplace_back(++FFreeNotificationId, handler);
    return FFreeNotificationId;
}

void TDataSet::RemoveFreeNotification(int id)
{
    std::erase_if(FFreeNotifications, [id](const auto& n) { return n.first == id; });
}

void TDataSet::SetDeferredLoad(std::function<void()> load)
{
    FDeferredLoad = std::move(load);
}

void TDataSet::RunDeferredLoad() const
{
    // A closed dataset keeps its loader waiting; the busy flag stops a loader set during a load
    // from starting inside it.
    if (!FDeferredLoad || FInDeferredLoad || FState == dsInactive)
        return;
    // The loader runs once: it is taken before it starts, so that what it reads does not start
    // it again.
    std::function<void()> load = std::move(FDeferredLoad);
    // A moved-from std::function has no specified content, so it is emptied explicitly for the
    // test above to hold. If the loader throws, it is not kept for another try.
    FDeferredLoad = nullptr;
    TRestore<bool> busy(FInDeferredLoad, true);
    load();
}

// The deferred load comes before the test, so a caller that passes this check works on loaded
// rows.
void TDataSet::CheckActive() const
{
    RunDeferredLoad();
    if (FState == dsInactive)
        DatabaseError(QStringLiteral("Impossible d'effectuer cette opération sur un ensemble de données fermé"));
}

void TDataSet::CheckInactive() const
{
    if (FState != dsInactive)
        DatabaseError(QStringLiteral("Impossible d'effectuer cette opération sur un ensemble de données ouvert"));
}

bool TDataSet::Editing() const
{
    return FState == dsEdit || FState == dsInsert;
}

// ---- Fields and layout ----

void TDataSet::BindFields()
{
    // Three cases: no fields, so they are created from the definitions; no definitions, so they
    // are derived from the data fields; or both present, and the loop below matches them by name.
    if (FFields.Count() == 0) {
        for (int i = 0; i < FFieldDefs.Count(); ++i) {
            const TFieldDef& d = std::as_const(FFieldDefs).Items(i);
            auto f = CreateFieldOfType(d.DataType, d.Size);
            f->SetFieldName(d.Name);
            f->SetRequired(d.Required);
            FFields.Add(std::move(f));
        }
        // Remembers that the fields were made here, so that UnbindFields destroys them at closing.
        // Fields added by AddField do not set it and survive.
        FDefaultFields = FFieldDefs.Count() > 0;
    } else if (FFieldDefs.Count() == 0) {
        for (int i = 0; i < FFields.Count(); ++i) {
            TField* f = FFields[i];
            if (f->FieldKind() == fkData)
                FFieldDefs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        }
    }
    FDataCount = FFieldDefs.Count();
    FillFreshReset();
    FCalcCount = 0;
    int donnees = 0;   // data fields met so far: a field's definition is usually at that rank
    for (int i = 0; i < FFields.Count(); ++i) {
        TField* f = FFields[i];
        if (f->FieldKind() == fkData) {
            // The definition of the same rank is tried first, which avoids a search by name for
            // each field when both lists have the same order.
            int d = donnees < FFieldDefs.Count() && SameName(std::as_const(FFieldDefs).Items(donnees).Name, f->FieldName())
                ? donnees
                : FFieldDefs.IndexOf(f->FieldName());
            ++donnees;
            if (d < 0) {
                UnbindFields();
                DatabaseError(QStringLiteral("Champ '%1' non trouvé").arg(f->FieldName()));
            }
            const TFieldDef& def = std::as_const(FFieldDefs).Items(d);
            // Types may differ only within the text, integer or currency family: a memo field over
            // a string definition passes. Floats and dates must match exactly, although both are
            // stored as doubles.
            bool compatible = def.DataType == f->DataType()
                || (IsTextType(def.DataType) && IsTextType(f->DataType()))
                || (IsIntegerType(def.DataType) && IsIntegerType(f->DataType()))
                || (IsCurrencyType(def.DataType) && IsCurrencyType(f->DataType()));
            if (!compatible) {
                UnbindFields();
                DatabaseError(QStringLiteral("Type incorrect pour le champ '%1' : %2 attendu, %3 trouvé")
                                  .arg(f->FieldName(), FieldTypeName(def.DataType), FieldTypeName(f->DataType())));
            }
            // FFieldNo counts from 1 and FValueIndex from 0, and calculated and lookup fields have
            // their own count. With definitions A and C and fields A, X (calculated), C: C gets
            // number 2 and index 1, while X gets number 0 and index 0 in FCalcValues.
            f->FFieldNo = d + 1;
            f->FValueIndex = d;
        } else {
            f->FFieldNo = 0;
            f->FValueIndex = FCalcCount++;
        }
    }
    FCalcValues.assign(size_t(FCalcCount), TFieldValue());
}

void TDataSet::UnbindFields()
{
    // Fields created from the definitions are destroyed here. The others stay but lose their
    // index, and GetFieldValue answers null for a negative index.
    if (FDefaultFields) {
        TRestore<TDataSetState> inactive(FState, dsInactive);
        FFields.Clear();
        FDefaultFields = false;
    }
    for (int i = 0; i < FFields.Count(); ++i) {
        FFields[i]->FFieldNo = 0;
        FFields[i]->FValueIndex = -1;
    }
    FCalcValues.clear();
    FCalcCount = 0;
    FDataCount = 0;
    FillFreshReset();
}

// The source is chosen in a fixed order: calculated values, then the record another reader has set
// in FReadValues, then the edit buffer, then the stored current record. The result refers into one
// of these, so it must be copied before anything that changes them.
const TFieldValue& TDataSet::GetFieldValue(const TField* field) const
{
    RunDeferredLoad();
    int i = field->FValueIndex;
    if (i < 0)
        return KNull;
    if (field->FFieldKind != fkData) {
        const std::vector<TFieldValue>& calc = FReadCalc ? *FReadCalc : FCalcValues;
        return size_t(i) < calc.size() ? calc[size_t(i)] : KNull;
    }
    if (FReadValues)
        return FReadValues[i];
    // dsCalcFields counts as well, because ComputeCalcInto replaces the editing state while
    // calculated fields must still see the pending values. The state is tested because a fill
    // keeps its buffer between two records, when it must not be read.
    if (!FEditBuffer.empty() && (Editing() || FState == dsCalcFields))
        return FEditBuffer[size_t(i)];
    if (FCurrent != NoBookmark)
        return RecordValue(FCurrent, i);
    return KNull;
}

// While editing, the stored record still holds the values from before the edit, since changes go
// only to the buffer. A record being inserted has no old values, and in the other states old and
// current values are the same.
const TFieldValue& TDataSet::GetOldFieldValue(const TField* field) const
{
    int i = field->FValueIndex;
    if (i < 0 || field->FFieldKind != fkData)
        return KNull;
    if (FState == dsEdit && FCurrent != NoBookmark)
        return RecordValue(FCurrent, i);
    if (FState == dsInsert)
        return KNull;
    return GetFieldValue(field);
}

void TDataSet::SetFieldData(TField* field, TFieldValue&& value)
{
    int i = field->FValueIndex;
    if (i < 0)
        CheckActive();
    // Calculated values never reach the storage: writing one does not mark the record modified and
    // skips the read-only test. During a calculation it is also silent, as the whole set is being
    // rebuilt.
    if (field->FFieldKind != fkData) {
        if (FState != dsCalcFields && !Editing())
            DatabaseError(QStringLiteral("L'ensemble de données n'est pas en mode édition ou insertion"));
        std::vector<TFieldValue>& calc = FReadCalc ? *FReadCalc : FCalcValues;
        calc[size_t(i)] = std::move(value);
        if (FState != dsCalcFields)
            DataEvent(deFieldChange, field);
        return;
    }
    // With FReadValues set the fields show another record than the edited one, so a write is
    // refused even while editing.
    if (!Editing() || FReadValues)
        DatabaseError(QStringLiteral("L'ensemble de données n'est pas en mode édition ou insertion"));
    if (field->ReadOnly())
        DatabaseError(QStringLiteral("Le champ '%1' ne peut pas être modifié").arg(field->DisplayLabel()));
    FEditBuffer[size_t(i)] = std::move(value);
    // Reports the column as written, so that a fill can later reset just the columns a record
    // touched.
    FillWritten(i);
    NotifyFieldChange(field);
}

// The modified flag is set first, because CheckBrowseMode posts or cancels according to it.
// Calculated fields are redone before the field's own change step, so its handlers see values that
// agree with the new one.
void TDataSet::NotifyFieldChange(TField* field)
{
    FModified = true;
    if (FAutoCalcFields && FCalcCount > 0)
        CalculateFields();
    field->Change();
    DataEvent(deFieldChange, field);
}

// ---- Calculated fields ----

void TDataSet::CalculateFields()
{
    if (FCalcCount == 0)
        return;
    ComputeCalcInto(FCalcValues);
}

void TDataSet::ComputeCalcInto(std::vector<TFieldValue>& calc)
{
    // A calculation handler may read or write fields and so lead back here; the nested call does
    // nothing.
    if (FCalculating || FCalcCount == 0)
        return;
    TRestore<bool> busy(FCalculating, true);
    TRestore<TDataSetState> state(FState, dsCalcFields);
    TRestore<std::vector<TFieldValue>*> target(FReadCalc, &calc);
    // All values start as null, so a result of the previous record cannot remain when a lookup
    // fails or the handler sets nothing.
    calc.assign(size_t(FCalcCount), TFieldValue());
    for (int i = 0; i < FFields.Count(); ++i) {
        TField* f = FFields[i];
        // Lookup fields are filled before OnCalcFields runs, so the handler can use their results.
        // A lookup whose dataset is missing or closed stays null.
        if (f->FieldKind() != fkLookup || !f->LookupDataSet() || !f->LookupDataSet()->Active())
            continue;
        const QStringList keys = SplitFieldNames(f->KeyFields());
        std::vector<Variant> values;
        bool anyNull = false;
        for (const QString& k : keys) {
            Variant v = FieldByName(k)->GetAsVariant();
            anyNull = anyNull || v.IsNull();
            values.push_back(v);
        }
        // One null part in the key is enough to leave the lookup null, without searching.
        if (keys.isEmpty() || anyNull)
            continue;
        // A single key goes as a plain value and a compound one as an array, the two forms
        // VariantList accepts.
        Variant key = values.size() == 1 ? values[0] : Variant(values);
        Variant r = f->LookupDataSet()->Lookup(f->LookupKeyFields(), key, f->LookupResultField());
        calc[size_t(f->FValueIndex)] = f->ConvertVariant(r);
    }
    DoOnCalcFields();
}

// ---- Opening and closing ----

void TDataSet::SetActive(bool value)
{
    if (value == Active())
        return;
    if (value) {
        DoBeforeOpen();
        // A before-open step that opened and filled the dataset itself (a loader) ends the opening.
        if (Active())
            return;
        // The fields are bound before the filter is parsed, as the filter expression is built on
        // this dataset.
        BindFields();
        try {
            if (!FFilterText.trimmed().isEmpty())
                FFilterExpr = std::make_unique<TFilterExpression>(FFilterText, *this, FFilterOptions);
            InternalOpen();
        } catch (...) {
            // The state is still dsInactive at this point. Dropping the filter and the binding
            // brings the dataset back to what it was before the attempt, and the error goes on to
            // the caller.
            FFilterExpr.reset();
            UnbindFields();
            throw;
        }
        FBOF = true;
        FEOF = false;
        FCurPos = -1;
        FCurrent = NoBookmark;
        FModified = false;
        // The state is set directly, and the data sources are told only once the cursor stands on
        // the first record.
        FState = dsBrowse;
        SetCursor(0, gmNext);
        FEOF = ViewCount() == 0;
        if (FDisableCount == 0)
            DataEvent(deUpdateState);
        DoAfterOpen();
        // IsEmpty is asked again here because AfterOpen may have closed or emptied the dataset.
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        // Closing does not post: an edit still pending is dropped with its buffer. A caller that
        // wants it kept must post before closing.
        DoBeforeClose();
        FEditBuffer.clear();
        FModified = false;
        FFillRow = false;
        FFillCursor = NoBookmark;
        FFillStored = false;
        FFillDefaultsReady = false;
        FFillRequiredReady = false;
        // The list holds pointers to fields, some of which UnbindFields may destroy below.
        // FFillDepth is left as it is, so a fill open across a closing still needs its EndFill.
        FFillRequired.clear();
        SetState(dsInactive);
        // A load not yet run is given up with the closing; otherwise it would start at the next
        // opening.
        FDeferredLoad = nullptr;
        InternalClose();
        FFilterExpr.reset();
        FCurrent = NoBookmark;
        FCurPos = -1;
        FBOF = FEOF = true;
        UnbindFields();
        DoAfterClose();
    }
}

void TDataSet::SetState(TDataSetState value)
{
    if (FState == value)
        return;
    FState = value;
    DataEvent(deUpdateState);
}

// ---- Cursor ----

void TDataSet::SetCursor(int pos, TGetMode mode)
{
    // The single place where position, bookmark and calculated values are set together. It changes
    // neither FBOF nor FEOF and tells nobody; each caller does that according to its own move.
    int count = ViewCount();
    if (count == 0) {
        FCurPos = -1;
        FCurrent = NoBookmark;
        FCalcValues.assign(size_t(FCalcCount), TFieldValue());
        return;
    }
    pos = std::clamp(pos, 0, count - 1);
    FCurPos = pos;
    FCurrent = ViewRecordAt(pos);
    DoRecordRead(FCurrent, mode);
    CalculateFields();
}

void TDataSet::Resync()
{
    if (FState == dsInactive)
        return;
    // The cursor follows its record when that is still in the view, else it keeps its place. After
    // deleting the last of five rows (position 4), SetCursor brings 4 down to 3, the new last row.
    int pos = FCurrent != NoBookmark ? ViewPositionOf(FCurrent) : -1;
    SetCursor(pos >= 0 ? pos : std::max(FCurPos, 0));
    bool empty = ViewCount() == 0;
    FBOF = empty;
    FEOF = empty;
}

void TDataSet::InternalFirst() { SetCursor(0, gmNext); }

void TDataSet::InternalLast() { SetCursor(ViewCount() - 1, gmPrior); }

bool TDataSet::InternalNext()
{
    if (FCurPos + 1 >= ViewCount())
        return false;
    SetCursor(FCurPos + 1, gmNext);
    return true;
}

bool TDataSet::InternalPrior()
{
    if (FCurPos <= 0)
        return false;
    SetCursor(FCurPos - 1, gmPrior);
    return true;
}

void TDataSet::First()
{
    // The pending edit is settled before the move, because posting it can change the rows and
    // their order.
    CheckBrowseMode();
    DoBeforeScroll();
    InternalFirst();
    FBOF = true;
    FEOF = ViewCount() == 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    InternalLast();
    FEOF = true;
    FBOF = ViewCount() == 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

// FEOF is set only by a step that fails, so a loop that runs until the end still handles the last
// record. On the first of three rows, MoveBy(5) moves 2, sets FEOF and returns 2; a further
// forward move returns 0. Moves backwards return a negative count.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    DoBeforeScroll();
    int moved = 0;
    if (distance > 0 && !FEOF) {
        FBOF = false;
        while (moved < distance) {
            if (!InternalNext()) {
                FEOF = true;
                break;
            }
            ++moved;
        }
    } else if (distance < 0 && !FBOF) {
        FEOF = false;
        while (moved < -distance) {
            if (!InternalPrior()) {
                FBOF = true;
                break;
            }
            ++moved;
        }
    }
    // Data sources hear only of a real move, while AfterScroll runs even when the cursor stayed.
    if (moved != 0)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
    return distance < 0 ? -moved : moved;
}

bool TDataSet::IsEmpty() const
{
    // A record being inserted makes an otherwise empty dataset count as not empty.
    return FState == dsInactive || (ViewCount() == 0 && FState != dsInsert);
}

int TDataSet::RecordCount() const
{
    CheckActive();   // runs a deferred load
    return ViewCount();
}

int TDataSet::RecNo() const
{
    if (FState == dsInactive || FCurrent == NoBookmark)
        return 0;
    return FCurPos + 1;
}

void TDataSet::SetRecNo(int value)
{
    CheckBrowseMode();
    int count = ViewCount();
    // Asking for the current number does nothing and runs no event.
    if (count == 0 || value == RecNo())
        return;
    DoBeforeScroll();
    // Numbers count from 1 and positions from 0; out of range they are brought to the nearest end.
    // With 10 rows, 15 gives position 9 and 0 gives position 0.
    SetCursor(std::clamp(value, 1, count) - 1);
    FBOF = FEOF = false;
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

// ---- Editing ----

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (Editing()) {
        // The controls write their pending input first, which may set FModified, so the flag is
        // read only afterwards. An inserted record nobody changed is cancelled and leaves no empty
        // row.
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    if (!Editing())
        DatabaseError(QStringLiteral("L'ensemble de données n'est pas en mode édition ou insertion"));
    DataEvent(deUpdateRecord);
}

void TDataSet::InternalInitRecord(std::vector<TFieldValue>& buffer)
{
    // A buffer of the right size (a fill's, kept from record to record) is cleared in place.
    if (buffer.size() == size_t(FDataCount)) {
        // Values already null are skipped; index 0 of the variant is the null alternative.
        for (TFieldValue& v : buffer)
            if (v.index() != 0)
                v.emplace<0>();
    } else {
        buffer.assign(size_t(FDataCount), TFieldValue());
    }
    ApplyDefaultExpressions(buffer);
}

void TDataSet::ApplyDefaultExpressions(std::vector<TFieldValue>& buffer)
{
    // A fill appends many records with the same fields: their default values are read once.
    if (FFillDepth > 0 && FFillDefaultsReady) {
        for (const auto& [colonne, valeur] : FFillDefaults)
            buffer[size_t(colonne)] = valeur;
        return;
    }
    for (int i = 0; i < FFields.Count(); ++i) {
        TField* f = FFields[i];
        if (f->FieldKind() != fkData || f->FDefaultExpression.isEmpty())
            continue;
        // Each field's expression is read once, for every new record after it.
        if (!f->FDefaultRead) {
            // A blank expression and the word NULL both give a null default, which leaves the
            // column as it is.
            f->FDefaultValue = f->FDefaultExpression.trimmed().isEmpty() ? Variant::Null() : DefaultLiteral(f->FDefaultExpression);
            f->FDefaultRead = true;
        }
        const Variant& defaut = f->FDefaultValue;
        if (defaut.IsNull())
            continue;
        try {
            buffer[size_t(f->FValueIndex)] = f->ConvertVariant(defaut);
        } catch (const Exception& e) {
            DatabaseError(QStringLiteral("Valeur par défaut incorrecte pour le champ '%1' : %2")
                              .arg(f->FieldName(), e.Message()));
        }
    }
    // The buffer holds only defaults at this moment, so its non-null columns are the list the
    // fill's next records can copy without converting anything.
    if (FFillDepth > 0) {
        FFillDefaults.clear();
        for (int i = 0; i < FFields.Count(); ++i) {
            const TField* f = FFields[i];
            if (f->FieldKind() == fkData && !IsNullValue(buffer[size_t(f->FValueIndex)]))
                FFillDefaults.emplace_back(f->FValueIndex, buffer[size_t(f->FValueIndex)]);
        }
        FFillDefaultsReady = true;
    }
}

void TDataSet::BeginInsertAppend()
{
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("Impossible de modifier un ensemble de données en lecture seule"));
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend()
{
    FFillRow = false;
    FFillFreshKept = false;
    // The buffer is ready before the state becomes dsInsert, because the state change is told to
    // the data sources and field reads then come from the buffer.
    InternalInitRecord(FEditBuffer);
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // When OnNewRecord fails, the new record is given up and the cursor returns to a stored
        // one; the error still reaches the caller.
        FEditBuffer.clear();
        SetState(dsBrowse);
        Resync();
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so a record left as proposed is cancelled
    // and not posted when the cursor moves.
    FModified = false;
    CalculateFields();
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Append()
{
    CheckActive();
    // In a fill the short way is taken only from browse state; a record still being edited goes
    // through BeginInsertAppend, which settles it first.
    if (FFillDepth > 0 && FState == dsBrowse && FillRecordAllowed()) {
        FillAppend();
        return;
    }
    BeginInsertAppend();
    FInsertBefore = NoBookmark;
    EndInsertAppend();
}

void TDataSet::Insert()
{
    CheckActive();
    BeginInsertAppend();
    // Taken after BeginInsertAppend, since posting a pending edit there can move the cursor.
    FInsertBefore = FCurrent;
    EndInsertAppend();
}

void TDataSet::Edit()
{
    CheckActive();
    if (Editing())
        return;
    // With no record to edit, Edit starts a new one, so the caller may find itself in dsInsert.
    if (ViewCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("Impossible de modifier un ensemble de données en lecture seule"));
    DoBeforeEdit();
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    FFillFreshKept = false;
    // The data columns are copied and the stored record stays untouched. Cancel therefore has only
    // to drop the buffer, and GetOldFieldValue can still read the former values.
    const TFieldValue* stored = RecordValues(FCurrent);
    FEditBuffer.assign(stored, stored + FDataCount);
    FModified = false;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::CheckRequiredFields()
{
    // A null is accepted in a required field when it is read-only or auto-increment.
    const auto requis = [](const TField* f) {
        return f->FieldKind() == fkData && f->Required() && !f->ReadOnly() && f->DataType() != ftAutoInc;
    };
    // A fill posts many records with the same fields: the required ones are listed once.
    if (FFillDepth > 0) {
        if (!FFillRequiredReady) {
            FFillRequired.clear();
            for (int i = 0; i < FFields.Count(); ++i)
                if (requis(FFields[i]))
                    FFillRequired.push_back(FFields[i]);
            FFillRequiredReady = true;
        }
        for (TField* f : FFillRequired)
            if (IsNullValue(FEditBuffer[size_t(f->FValueIndex)]))
                DatabaseError(QStringLiteral("Le champ '%1' doit avoir une valeur").arg(f->DisplayLabel()));
        return;
    }
    for (int i = 0; i < FFields.Count(); ++i) {
        TField* f = FFields[i];
        if (requis(f) && IsNullValue(FEditBuffer[size_t(f->FValueIndex)]))
            DatabaseError(QStringLiteral("Le champ '%1' doit avoir une valeur").arg(f->DisplayLabel()));
    }
}

// The handler picks the outcome: daRetry runs the operation again, daAbort replaces the error with
// EAbort, and daFail, the default, passes the original error on. Exceptions other than
// EDatabaseError go straight through without asking it.
void TDataSet::CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& handler)
{
    for (;;) {
        try {
            op();
            return;
        } catch (EDatabaseError& e) {
            if (!handler)
                throw;
            TDataAction action = daFail;
            handler(*this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::Post()
{
    if (FFillRow && FState == dsInsert) {
        FillPost();
        return;
    }
    // The normal way is taken: the buffer will no longer match what the fill expects of its last
    // record, so the fast reset is switched off.
    FFillRow = false;
    FFillFreshKept = false;
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    const bool inserting = FState == dsInsert;
    TBookmark posted = NoBookmark;
    CheckOperation(
        [&] {
            // The check is inside the operation, so a missing value also reaches OnPostError, and
            // a retry tests the fields again after the handler has filled them. On failure the
            // state and the buffer are kept, and the edit can go on.
            CheckRequiredFields();
            posted = InternalPost(inserting, FEditBuffer);
        },
        OnPostError);
    FEditBuffer.clear();
    FModified = false;
    FState = dsBrowse;   // notified below, once the cursor is on the posted record
    FCurrent = posted;
    // The posted record is most often last (an append in the view's order), where the cursor
    // stood, or just after it: those places are looked at before the view is searched for it.
    int postedPos = -1;
    if (posted != NoBookmark) {
        const int count = ViewCount();
        for (const int guess : {count - 1, FCurPos, FCurPos + 1})
            if (guess >= 0 && guess < count && ViewRecordAt(guess) == posted) {
                postedPos = guess;
                break;
            }
    }
    // When none of the guesses holds, Resync searches the view. A posted record that a filter
    // hides is not found there, and the cursor stays at its old position.
    if (postedPos >= 0) {
        SetCursor(postedPos);
        FBOF = false;
        FEOF = false;
    } else {
        Resync();
    }
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (!Editing())
        return;
    FFillRow = false;
    FFillFreshKept = false;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    InternalCancel();
    FEditBuffer.clear();
    FModified = false;
    FState = dsBrowse;
    // FCurrent did not change while the record was being edited or typed, so this returns to the
    // record that was current.
    Resync();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

// ---- Filling ----

void TDataSet::BeginFill()
{
    // Fills may be nested; only the outermost one resets the learnt defaults, required fields and
    // new-record values.
    if (FFillDepth++ == 0) {
        FFillCursor = NoBookmark;
        FFillStored = false;
        FFillDefaultsReady = false;
        FFillRequiredReady = false;
        FillFreshReset();
    }
}

void TDataSet::EndFill()
{
    if (FFillDepth == 0 || --FFillDepth > 0)
        return;
    // Both values are saved before the reset, as FillEnded needs them. An EndFill without a
    // matching BeginFill does nothing.
    const TBookmark last = FFillCursor;
    const bool stored = FFillStored;
    // A record still being edited when the fill ends keeps its buffer and can be posted normally.
    if (!Editing())
        FEditBuffer.clear();
    FFillCursor = NoBookmark;
    FFillStored = false;
    FFillDefaultsReady = false;
    FFillDefaults.clear();
    FFillRequiredReady = false;
    FFillRequired.clear();
    FillFreshReset();
    FillEnded(last, stored);
}

void TDataSet::RunFill(const std::function<void()>& body)
{
    BeginFill();
    try {
        body();
    } catch (...) {
        try {
            // The fill is closed even after a failure. An error raised by this closing is
            // swallowed, so that the caller gets the first one.
            EndFill();
        } catch (...) {
        }
        throw;
    }
    EndFill();
}

// Makes up at once for what the fill held back: the cursor goes to the last record stored and the
// data sources get one change for the whole fill. When nothing was stored, cursor and sources are
// left alone.
void TDataSet::FillEnded(TBookmark last, bool stored)
{
    if (FState == dsInactive || !stored)
        return;
    if (last != NoBookmark)
        FCurrent = last;
    Resync();
    DataEvent(deDataSetChange);
}

bool TDataSet::FillRowsPossible(const std::vector<int>& columns, bool readOnlyWritten) const
{
    // As Append: a fill's record in browse state, the dataset modifiable; its steps not run.
    if (FFillDepth == 0 || FState != dsBrowse || !FillRecordAllowed() || !FillBareAllowed() || !FillInitStable()
        || !CanModify())
        return false;
    // As the setters write into the buffer of such a record (TField::SetData).
    for (const int c : columns) {
        const TField* f = nullptr;
        for (int i = 0; i < FFields.Count() && !f; ++i)
            if (FFields[i]->FFieldKind == fkData && FFields[i]->FValueIndex == c)
                f = FFields[i];
        // Storing a block bypasses the field setters, so a column whose field has a handler to run
        // is refused, as is a read-only one unless the caller allows it.
        if (!f || f->OnValidate || f->OnChange || (f->FReadOnly && !readOnlyWritten))
            return false;
    }
    return FillValuesAllowed(columns);
}

// Stores a block of records without an Append and Post for each. The fill must already have learnt
// its new-record values, so a first record goes the ordinary way. The list must reach past the
// last row: 3 columns, first 10 and 5 rows need at least 45 values. A result of 0 means nothing
// was stored here, and the count can be lower than the rows asked for.
size_t TDataSet::FillAppendRows(const std::vector<int>& columns, std::vector<TFieldValue>& values, size_t first,
                                size_t rows, bool readOnlyWritten)
{
    // The new-record values are those the fill's first record learnt.
    if (rows == 0 || columns.empty() || !FFillFreshValid || FFillFresh.size() != size_t(FDataCount)
        || values.size() < (first + rows) * columns.size() || !FillRowsPossible(columns, readOnlyWritten))
        return 0;
    // As Post: the records checked and stored.
    TBookmark posted = NoBookmark;
    const size_t stored = InternalFillRows(columns, values, first, rows, posted);
    if (stored == 0)
        return 0;
    FillStored(posted);
    return stored;
}

// True when no event, calculated field or data source would notice the record, so that skipping
// these steps changes nothing for anyone. One handler set on any of these events is enough to
// bring the full steps back.
bool TDataSet::FillBareAllowed() const
{
    return !BeforeInsert && !AfterInsert && !OnNewRecord && !BeforeScroll && !AfterScroll && !BeforePost && !AfterPost
        && !OnPostError && FCalcCount == 0 && FillRowQuiet() && FillStepsIdle();
}

void TDataSet::FillAppend()
{
    // As BeginInsertAppend and EndInsertAppend, without the state change told to the data
    // sources nor their dataset change.
    DataEvent(deCheckBrowseMode);
    if (!CanModify())
        DatabaseError(QStringLiteral("Impossible de modifier un ensemble de données en lecture seule"));
    // When nothing would run around this record, it is only initialised here, then checked and
    // stored by FillPost.
    FFillBare = FillBareAllowed();
    if (!FFillBare) {
        DoBeforeInsert();
        DoBeforeScroll();
    }
    FInsertBefore = NoBookmark;
    FillInitRecord();
    // Set directly and not through SetState, so the data sources are not told. FFillRow then sends
    // the matching Post to FillPost.
    FState = dsInsert;
    FFillRow = true;
    FFillQuiet = FFillBare;
    if (FFillBare) {
        FModified = false;
        return;
    }
    try {
        DoOnNewRecord();
    } catch (...) {
        FEditBuffer.clear();
        FState = dsBrowse;
        FFillRow = false;
        Resync();
        throw;
    }
    FModified = false;
    CalculateFields();
    DoAfterInsert();
    DoAfterScroll();
    // Worked out again, because the handlers just run may have posted or cancelled the record, or
    // attached a data source.
    FFillQuiet = FState == dsInsert && FFillRow && FillRowQuiet();
}

bool TDataSet::FillRowQuiet() const
{
    return !(FAutoCalcFields && FCalcCount > 0) && (FDisableCount > 0 || FDataSources.empty()) && !FReadValues;
}

void TDataSet::FillPost()
{
    // As Post, without moving the cursor to the record nor telling the data sources of it.
    if (FFillBare) {
        FillStepsSkipped();
        CheckRequiredFields();
        // The buffer is kept for the fill's next record (cleared at the fill's end).
        FillStored(InternalFillPost(FEditBuffer));
        // When the storage reports that it left the buffer as it was but for a few columns, these
        // join the written ones. The next FillInitRecord then has just that list to reset.
        if (FFillTracking) {
            FFillChanged.clear();
            if (FillPostKept(FFillChanged)) {
                // Marked here, the record being stored already (FillWritten marks a record's own).
                for (const int c : FFillChanged)
                    if (c >= 0 && size_t(c) < FFillWrittenMark.size() && !FFillWrittenMark[size_t(c)]) {
                        FFillWrittenMark[size_t(c)] = 1;
                        FFillWritten.push_back(c);
                    }
                FFillFreshKept = true;
            }
        }
        return;
    }
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    TBookmark posted = NoBookmark;
    const auto store = [&] {
        CheckRequiredFields();
        posted = InternalFillPost(FEditBuffer);
    };
    // Without a handler CheckOperation would only let the error through, so the direct call gives
    // the same result with less work for each record.
    if (OnPostError)
        CheckOperation(store, OnPostError);
    else
        store();
    FEditBuffer.clear();
    FillStored(posted);
    DoAfterPost();
}

void TDataSet::FillInitRecord()
{
    // A record whose steps are not run, after one stored leaving the buffer as it was but in
    // the columns written or changed: only those get a new record's values again.
    const bool kept = FFillFreshKept;
    FFillFreshKept = false;
    const bool stable = FFillBare && FillInitStable();
    // The short reset needs a buffer left by the previous record and the learnt values, both of
    // the same size. With 40 columns and 3 of them written, only 3 are copied back.
    if (stable && kept && FFillFreshValid && FEditBuffer.size() == size_t(FDataCount) && FFillFresh.size() == FEditBuffer.size()) {
        for (const int c : FFillWritten) {
            FEditBuffer[size_t(c)] = FFillFresh[size_t(c)];
            // Marks and list are cleared together: a mark left behind would keep the column out of
            // the list next time, and its old value would pass into the next record.
            FFillWrittenMark[size_t(c)] = 0;
        }
        FFillWritten.clear();
        FFillTracking = true;
        return;
    }
    InternalInitRecord(FEditBuffer);
    for (const int c : FFillWritten)
        if (size_t(c) < FFillWrittenMark.size())
            FFillWrittenMark[size_t(c)] = 0;
    FFillWritten.clear();
    FFillTracking = false;
    if (!stable)
        return;
    // The first stable record of a fill teaches the values of a new one, defaults included. The
    // generation number rises each time they are learnt again.
    if (!FFillFreshValid) {
        FFillFresh = FEditBuffer;
        FFillFreshValid = true;
        ++FFillFreshGeneration;
    }
    FFillWrittenMark.resize(FEditBuffer.size(), 0);
    FFillTracking = true;
}

void TDataSet::FillStored(TBookmark posted)
{
    FModified = false;
    FState = dsBrowse;
    FFillRow = false;
    FFillBare = false;
    // Kept apart from the bookmark, so the fill's end still refreshes the cursor when the storage
    // gave no bookmark.
    FFillStored = true;
    if (posted != NoBookmark)
        FFillCursor = posted;
}

void TDataSet::Delete()
{
    CheckActive();
    // A record not yet stored has nothing to delete, so it is cancelled and the delete events do
    // not run. Deleting during an edit drops the pending changes with the record.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (ViewCount() == 0)
        DatabaseError(QStringLiteral("Impossible d'effectuer cette opération sur un ensemble de données vide"));
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    FEditBuffer.clear();
    FModified = false;
    FState = dsBrowse;
    Resync();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    // A modified record is posted before the rows are refreshed, and an unmodified edit is
    // cancelled.
    CheckBrowseMode();
    DoBeforeRefresh();
    InternalRefresh();
    Resync();
    DataEvent(deDataSetChange);
    DoAfterRefresh();
}

void TDataSet::SetFields(const std::vector<Variant>& values)
{
    CheckActive();
    if (!Editing())
        Edit();
    for (size_t i = 0; i < values.size() && int(i) < FFields.Count(); ++i) {
        // An empty value skips its field: the values 1, empty, 3 set the first and third fields
        // and leave the second as it is. Values beyond the last field are ignored.
        if (values[i].IsEmpty())
            continue;
        FFields[int(i)]->SetAsVariant(values[i]);
    }
}

// ---- Bookmarks ----

TBookmark TDataSet::GetBookmark() const
{
    return FState == dsInactive ? NoBookmark : FCurrent;
}

void TDataSet::GotoBookmark(TBookmark b)
{
    CheckBrowseMode();
    // A bookmark can name an existing record that the filter or range hides; it has no position
    // then and is refused like an unknown one.
    int pos = BookmarkValid(b) ? ViewPositionOf(b) : -1;
    if (pos < 0)
        DatabaseError(QStringLiteral("Enregistrement non trouvé"));
    DoBeforeScroll();
    SetCursor(pos);
    FBOF = FEOF = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const
{
    if (a == b)
        return 0;
    if (a == NoBookmark)
        return -1;
    if (b == NoBookmark)
        return 1;
    // The order is that of the view, so another index can reverse the answer for the same two
    // records.
    int pa = ViewPositionOf(a), pb = ViewPositionOf(b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// ---- Reading other records ----

bool TDataSet::ReadRecordAt(int recNo, const std::function<void()>& reader)
{
    // Shows another record through the ordinary fields while the reader runs. The cursor does not
    // move, and DataEvent stays silent as long as FReadValues is set.
    if (FState == dsInactive || recNo < 1 || recNo > ViewCount())
        return false;
    TBookmark b = ViewRecordAt(recNo - 1);
    // The current record shows its pending values while edited (not while a new one is typed).
    if (b == FCurrent && FReadValues == nullptr && FState != dsInsert) {
        reader();
        return true;
    }
    DoRecordRead(b, gmCurrent);
    // Declared before the guards, so it is destroyed after them and FReadCalc never points to a
    // dead list.
    std::vector<TFieldValue> calc;
    TRestore<const TFieldValue*> values(FReadValues, RecordValues(b));
    TRestore<std::vector<TFieldValue>*> calcTarget(FReadCalc, &calc);
    ComputeCalcInto(calc);
    reader();
    return true;
}

// Gives the stored values directly: neither pending edits nor calculated fields are in them. A
// number out of range, or a closed dataset, gives a null pointer.
const TFieldValue* TDataSet::RecordValuesAt(int recNo) const
{
    if (FState == dsInactive || recNo < 1 || recNo > ViewCount())
        return nullptr;
    return RecordValues(ViewRecordAt(recNo - 1));
}

bool TDataSet::FilterActive() const
{
    return FFiltered && (FFilterExpr || FOnFilterRecord);
}

bool TDataSet::RecordPassesFilter(TBookmark b)
{
    if (!FilterActive())
        return true;
    std::vector<TFieldValue> calc;
    TRestore<const TFieldValue*> values(FReadValues, RecordValues(b));
    TRestore<std::vector<TFieldValue>*> calcTarget(FReadCalc, &calc);
    // Calculated fields are worked out for the tested record first, so the filter can use them.
    // With both a filter text and a handler, a record must pass both.
    ComputeCalcInto(calc);
    TRestore<TDataSetState> state(FState, dsFilter);
    if (FFilterExpr && !FFilterExpr->Evaluate())
        return false;
    return DoFilterRecord();
}

bool TDataSet::DoFilterRecord()
{
    bool accept = true;
    if (FOnFilterRecord)
        FOnFilterRecord(*this, accept);
    return accept;
}

// ---- Filtering ----

void TDataSet::SetFilterText(const QString& text)
{
    if (Active()) {
        CheckBrowseMode();
        std::unique_ptr<TFilterExpression> expr;
        // The new expression is built before the old one is replaced, so a text that cannot be
        // parsed throws and leaves the current filter working. On a closed dataset the text is
        // only kept, and parsed at the next opening.
        if (!text.trimmed().isEmpty())
            expr = std::make_unique<TFilterExpression>(text, *this, FFilterOptions);
        FFilterExpr = std::move(expr);
    }
    FFilterText = text;
    if (Active() && FFiltered) {
        FilterChanged();
        First();
    }
}

void TDataSet::SetFiltered(bool value)
{
    if (value == FFiltered)
        return;
    if (Active())
        CheckBrowseMode();
    FFiltered = value;
    if (Active()) {
        FilterChanged();
        // The current record may no longer be visible, so the cursor starts again from the first
        // row.
        First();
    }
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == FFilterOptions)
        return;
    FFilterOptions = options;
    if (Active() && !FFilterText.trimmed().isEmpty())
        SetFilterText(FFilterText);
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler)
{
    if (Active())
        CheckBrowseMode();
    FOnFilterRecord = handler;
    if (Active() && FFiltered) {
        FilterChanged();
        First();
    }
}

// ---- Search ----

bool TDataSet::FindInView(const QStringList& names, const std::vector<Variant>& values, TLocateOptions options,
                          int& pos)
{
    // Walks the view from its first row, in its current order, and gives the position of the first
    // match without moving the cursor. The search values are converted to the field types once,
    // before the walk.
    if (values.size() < size_t(names.size()))
        DatabaseError(QStringLiteral("Nombre de valeurs de recherche incorrect"));
    std::vector<TField*> fields;
    std::vector<TFieldValue> exact;
    for (int i = 0; i < names.size(); ++i) {
        TField* f = FieldByName(names[i]);
        fields.push_back(f);
        exact.push_back(f->ConvertVariant(values[size_t(i)]));
    }
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int count = ViewCount();
    for (int p = 0; p < count; ++p) {
        TBookmark b = ViewRecordAt(p);
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            TField* f = fields[k];
            // A data field is read alone: the storage need not give the whole record.
            const TFieldValue* v = f->FieldKind() == fkData ? &RecordValue(b, f->FValueIndex) : nullptr;
            std::vector<TFieldValue> calc;
            if (!v) {   // calculated key field: compute it for this record
                TRestore<const TFieldValue*> values(FReadValues, RecordValues(b));
                TRestore<std::vector<TFieldValue>*> calcTarget(FReadCalc, &calc);
                ComputeCalcInto(calc);
                v = &calc[size_t(f->FValueIndex)];
            }
            const Variant& want = values[k];
            // An empty or null search value finds only null fields, and a null field matches
            // nothing else.
            if (want.IsClear()) {
                match = IsNullValue(*v);
            } else if (IsNullValue(*v)) {
                match = false;
            } else if (IsTextType(f->DataType())) {
                const QString& s = std::get<QString>(*v);
                const QString w = want.ToString();
                // Texts are compared by Qt's rule and not by the collation of the indexes. With
                // loPartialKey "Du" finds "Dupont"; without it the whole text must match.
                match = (options & loPartialKey) ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
            } else {
                match = *v == exact[k];
            }
        }
        if (match) {
            pos = p;
            return true;
        }
    }
    return false;
}

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const QStringList names = SplitFieldNames(keyFields);
    int pos = -1;
    // A failed search leaves the cursor where it was and runs no scroll event, though a pending
    // edit has already been settled above.
    if (!FindInView(names, VariantList(keyValues, int(names.size())), options, pos))
        return false;
    DoBeforeScroll();
    SetCursor(pos);
    FBOF = FEOF = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
    return true;
}

Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    CheckActive();
    const QStringList names = SplitFieldNames(keyFields);
    int pos = -1;
    // The match is exact and case-sensitive, and it is made on stored values. If the record found
    // is the one being edited, ReadRecordAt then shows its pending values.
    if (!FindInView(names, VariantList(keyValues, int(names.size())), 0, pos))
        return Variant::Null();
    const QStringList results = SplitFieldNames(resultFields);
    std::vector<Variant> out;
    ReadRecordAt(pos + 1, [&] {
        for (const QString& r : results)
            out.push_back(FieldByName(r)->GetAsVariant());
    });
    // One result field gives a plain value, several give an array in the order asked for.
    if (out.size() == 1)
        return out[0];
    return Variant(out);
}

// ---- Controls and data sources ----

void TDataSet::DisableControls()
{
    // Only the outermost call notes the state; EnableControls compares it with the state at the
    // end.
    if (FDisableCount == 0)
        FDisableState = FState;
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    if (FDisableCount == 0)
        return;
    // Events dropped meanwhile are not replayed. The sources get one state update if the state
    // differs, and one dataset change if the dataset was open both before and after.
    if (--FDisableCount == 0) {
        if (FDisableState != FState)
            DataEvent(deUpdateState);
        if (FDisableState != dsInactive && FState != dsInactive)
            DataEvent(deDataSetChange);
    }
}

void TDataSet::AddDataSource(TDataSource* source)
{
    if (std::find(FDataSources.begin(), FDataSources.end(), source) == FDataSources.end())
        FDataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    if (FDataEventDepth > 0) {
        // An event is walking the list: the place is emptied, the list closed up once it ends.
        std::replace(FDataSources.begin(), FDataSources.end(), source, static_cast<TDataSource*>(nullptr));
        FDataSourcesHoles = true;
        return;
    }
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), source), FDataSources.end());
}

void TDataSet::DataEvent(TDataEvent event, const void* info)
{
    // Applies to every event, so deUpdateRecord does not reach the controls either while they are
    // disabled.
    if (FDisableCount > 0 || FReadValues || FDataSources.empty())
        return;
    // The list is walked in place: sources added meanwhile go after the count taken here, sources
    // removed meanwhile leave a null behind, so no copy of the list is needed per event.
    struct FinEvenementDataSet {
        TDataSet& D;
        ~FinEvenementDataSet()
        {
            // Events can nest, so the empty places are removed only when the outermost one ends,
            // even if a source throws.
            if (--D.FDataEventDepth == 0 && D.FDataSourcesHoles) {
                D.FDataSources.erase(std::remove(D.FDataSources.begin(), D.FDataSources.end(), nullptr),
                                     D.FDataSources.end());
                D.FDataSourcesHoles = false;
            }
        }
    };
    ++FDataEventDepth;
    FinEvenementDataSet fin{*this};
    const size_t n = FDataSources.size();
    // Walked by index, because a source added during the event can make the vector move its
    // storage. The added one does not hear of the current event.
    for (size_t k = 0; k < n; ++k)
        if (TDataSource* s = FDataSources[k])
            s->DataEvent(event, info);
}

// ---- Default steps: each runs its event ----

#define KWE_EVENT_STEP(Step, Event) \
    void TDataSet::Step()           \
    {                               \
        if (Event)                  \
            Event(*this);           \
    }
// An event with no handler costs only the test. An exception from a handler goes on to the caller,
// so one raised in BeforePost or BeforeDelete stops the operation before the storage is touched.
KWE_EVENT_STEP(DoBeforeOpen, BeforeOpen)
KWE_EVENT_STEP(DoAfterOpen, AfterOpen)
KWE_EVENT_STEP(DoBeforeClose, BeforeClose)
KWE_EVENT_STEP(DoAfterClose, AfterClose)
KWE_EVENT_STEP(DoBeforeInsert, BeforeInsert)
KWE_EVENT_STEP(DoAfterInsert, AfterInsert)
KWE_EVENT_STEP(DoBeforeEdit, BeforeEdit)
KWE_EVENT_STEP(DoAfterEdit, AfterEdit)
KWE_EVENT_STEP(DoBeforePost, BeforePost)
KWE_EVENT_STEP(DoAfterPost, AfterPost)
KWE_EVENT_STEP(DoBeforeCancel, BeforeCancel)
KWE_EVENT_STEP(DoAfterCancel, AfterCancel)
KWE_EVENT_STEP(DoBeforeDelete, BeforeDelete)
KWE_EVENT_STEP(DoAfterDelete, AfterDelete)
KWE_EVENT_STEP(DoBeforeScroll, BeforeScroll)
KWE_EVENT_STEP(DoAfterScroll, AfterScroll)
KWE_EVENT_STEP(DoBeforeRefresh, BeforeRefresh)
KWE_EVENT_STEP(DoAfterRefresh, AfterRefresh)
KWE_EVENT_STEP(DoOnNewRecord, OnNewRecord)
KWE_EVENT_STEP(DoOnCalcFields, OnCalcFields)
#undef KWE_EVENT_STEP
