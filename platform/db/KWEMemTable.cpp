// Stands for the in-memory table component: records, indexes, search, ranges, master-detail;
// written from scratch over order-statistic trees (see KWEMemTable_Store.h).
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Store.h"
#include <algorithm>

using namespace kwememtable;

// ---- Comparisons ----

int kwememtable::CompareValues(const TFieldValue& a, const TFieldValue& b, bool caseInsensitive)
{
    // A null sorts before a value and equals another null, so in an ascending index the null keys
    // come first, and in a descending one last, as the callers turn the sign round.
    const bool na = IsNullValue(a), nb = IsNullValue(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    // Values of different kinds are ordered by their rank in the variant, which keeps the order
    // usable by a tree: an integer (1) comes before a floating number (2), whatever their amounts.
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    switch (a.index()) {
    case 1: {
        int64_t x = std::get<int64_t>(a), y = std::get<int64_t>(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2: {
        double x = std::get<double>(a), y = std::get<double>(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 3: {
        return CompareTexts(std::get<QString>(a), std::get<QString>(b), caseInsensitive);
    }
    default: {
        // The byte comparison may return other negative or positive numbers; they are brought to
        // -1, 0 or 1 like the other cases.
        int c = std::get<QByteArray>(a).compare(std::get<QByteArray>(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    }
}

int TMemIndex::CompareProbe(const TMemRecord& r) const
{
    // The sign tells where the probe stands relative to the record. Only the parts the probe has
    // are compared, so a short key equals every record that shares its first fields: probe (5) on
    // an index of two parts gives 0 for the record (5, 9).
    const std::vector<TFieldValue>& probe = *Store.Probe;
    const int n = std::min<int>(Store.ProbeParts, int(Parts.size()));
    for (int k = 0; k < n; ++k) {
        const TKeyPart& p = Parts[size_t(k)];
        int c = CompareValues(probe[size_t(k)], r.Values[size_t(p.Column)], p.CaseIns);
        // A descending part turns the sign round: probe 3 against record 5 compares as -1 and
        // returns 1, since 3 comes after 5 in that index.
        if (c != 0)
            return p.Desc ? -c : c;
    }
    return 0;
}

int TMemIndex::CompareRecords(const TMemRecord& a, const TMemRecord& b) const
{
    for (const TKeyPart& p : Parts) {
        int c = CompareValues(a.Values[size_t(p.Column)], b.Values[size_t(p.Column)], p.CaseIns);
        if (c != 0)
            return p.Desc ? -c : c;
    }
    return 0;
}

bool TMemIndex::LessByKey(int64_t a, int64_t b) const
{
    // KProbe is not a record: as an id it stands for the key held in the store's probe, so that
    // the tree can be searched without storing a record. A TProbeScope must be alive whenever it
    // is compared.
    if (a == KProbe) {
        int c = CompareProbe(*Store.Rec(b));
        // On an equal key a low probe goes before the records that have it, so lower_bound stops
        // on the first of them; a high probe goes after the last one.
        return c != 0 ? c < 0 : Store.ProbeLow;
    }
    if (b == KProbe) {
        int c = -CompareProbe(*Store.Rec(a));
        return c != 0 ? c < 0 : !Store.ProbeLow;
    }
    const TMemRecord& ra = *Store.Rec(a);
    const TMemRecord& rb = *Store.Rec(b);
    // The row order has no key and goes straight to Ordre. The id settles what is still equal, so
    // two different records do not count as the same entry of a tree.
    if (!RowOrder) {
        int c = CompareRecords(ra, rb);
        if (c != 0)
            return c < 0;
    }
    // Equal keys keep the natural order.
    return ra.Ordre != rb.Ordre ? ra.Ordre < rb.Ordre : a < b;
}

bool TMemIndex::SameKey(const TRecordValues& oldValues, const std::vector<TFieldValue>& newValues) const
{
    // The row order depends on Ordre, not on the values, so changing the values leaves a record
    // where it is in that tree.
    if (RowOrder)
        return true;
    // The comparison is case-sensitive even on a case-insensitive index, and also looks at the
    // kind of the value. "Dup" changed to "DUP" is thus a changed key: StoreRecord takes the
    // record out and puts it back, which costs a little but leaves the order right.
    for (const TKeyPart& p : Parts)
        if (CompareValues(oldValues[size_t(p.Column)], newValues[size_t(p.Column)], false) != 0
            || oldValues[size_t(p.Column)].index() != newValues[size_t(p.Column)].index())
            return false;
    return true;
}

namespace {
// Sets the store's probe for the duration of a search.
class TProbeScope {
public:
    // The probe points to the caller's key without copying it, so the key must outlive the scope.
    // There is one probe for the whole store: a second scope opened inside the first replaces its
    // key, and clears it on leaving.
    TProbeScope(TStoreData& s, const std::vector<TFieldValue>& key, bool low) : FStore(s)
    {
        s.Probe = &key;
        s.ProbeParts = int(key.size());
        s.ProbeLow = low;
    }
    ~TProbeScope() { FStore.Probe = nullptr; }
    TProbeScope(const TProbeScope&) = delete;
    TProbeScope& operator=(const TProbeScope&) = delete;

private:
    TStoreData& FStore;
};

std::vector<Variant> AsList(const Variant& v)
{
    // A single value becomes a list of one, so a search on one field takes either a plain value or
    // an array.
    return v.IsArray() ? v.Items() : std::vector<Variant>{v};
}
}

// ---- Master link ----

class TKWEMemTable::TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TKWEMemTable& table) : FTable(table) {}

protected:
    void ActiveChanged() override { FTable.MasterChanged(); }
    void DataSetChanged() override { FTable.MasterChanged(); }
    void DataSetScrolled(int) override { FTable.MasterChanged(); }
    void RecordChanged(TField* field) override
    {
        // No field means that the whole record may have changed. Otherwise the detail is rebuilt
        // only when the field is one of the master fields; a change to another field does not
        // alter which detail records are shown.
        if (!field || SplitFieldNames(FTable.MasterFields()).contains(field->FieldName(), Qt::CaseInsensitive))
            FTable.MasterChanged();
    }

private:
    TKWEMemTable& FTable;
};

// ---- Construction ----

TKWEMemTable::TKWEMemTable() : FStore(std::make_unique<TStore>()), FMasterLink(std::make_unique<TMasterLink>(*this)) {}

TKWEMemTable::~TKWEMemTable()
{
    // The link calls back into this table through a reference, so it is detached from its source
    // before the members are destroyed.
    FMasterLink->SetDataSource(nullptr);
}

void TKWEMemTable::CreateTable()
{
    CheckInactive();
    // Definitions already given are kept; otherwise they are made from the data fields alone,
    // leaving out the other kinds. The store itself is made ready by InternalOpen.
    if (FieldDefs().Count() == 0)
        for (int i = 0; i < Fields().Count(); ++i) {
            TField* f = Fields()[i];
            if (f->FieldKind() == fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        }
}

bool TKWEMemTable::ShortRows() const
{
    return FStore->ShortRows;
}

void TKWEMemTable::SetShortRows(bool v)
{
    FStore->ShortRows = v;
}

const std::vector<int>& TKWEMemTable::PackedColumns() const
{
    return FStore->Pool.Packing();
}

void TKWEMemTable::SetPackedColumns(std::vector<int> columns)
{
    FStore->Pool.SetPacking(std::move(columns));
}

void TKWEMemTable::SetAutoIncMinValue(int64_t v)
{
    // FAutoIncMax is the last number given, and the next one is one more. A minimum of 100 raises
    // it to 99, so 100 comes next; a counter already at 250 is not brought back.
    FAutoIncMin = v;
    if (FAutoIncMax < v - 1)
        FAutoIncMax = v - 1;
}

// ---- Open / close ----

void TKWEMemTable::InternalOpen()
{
    TStore& s = *FStore;
    s.ClearRecords();
    s.Base = 0;
    s.NextOrdre = 0;
    s.PendingFrom = -1;
    s.PendingAutoInc.clear();
    FBulkLoadDepth = 0;
    // The row order is an index without parts that holds the records in their natural order. It
    // must exist before SyncIndexes, which falls back on it and does nothing on a closed table
    // without it.
    s.RowOrder = std::make_unique<TMemIndex>(s, QString(), std::vector<TKeyPart>{}, false, true);
    s.Named.clear();
    s.Sort.reset();
    s.Current = s.RowOrder.get();
    // -1 differs from the generation of the definitions, so the SyncIndexes below does its work
    // instead of returning early.
    s.DefsGeneration = -1;
    s.IndexesBuilt = false;
    s.View.clear();
    s.Materialized = false;
    s.MasterActive = false;
    s.Checks.clear();
    s.AutoIncColumns.clear();
    s.ChecksBuilt = false;
    s.BulkRequired.clear();
    s.FreshGeneration = 0;
    // A new generation makes the tree position cached by ViewRecordAt out of date: its iterator
    // belongs to a tree that has just been replaced.
    ++s.Generation;
    FAutoIncMax = FAutoIncMin - 1;
    // The order of these three calls matters: the master link may take its detail fields from the
    // current index, and the visible list is built from both.
    SyncIndexes();
    ApplyMasterRange();
    RebuildView();
}

void TKWEMemTable::InternalClose()
{
    TStore& s = *FStore;
    // Current is a plain pointer to one of the indexes destroyed below, so it is cleared first.
    // ViewCount and ViewPositionOf test it and then answer 0 and -1.
    s.Current = nullptr;
    s.Named.clear();
    s.Sort.reset();
    s.RowOrder.reset();
    s.ClearRecords();
    s.PendingFrom = -1;
    s.PendingAutoInc.clear();
    FBulkLoadDepth = 0;
    s.View.clear();
    s.Materialized = false;
    s.Checks.clear();
    s.AutoIncColumns.clear();
    s.ChecksBuilt = false;
    s.BulkRequired.clear();
    s.FreshGeneration = 0;
    ++s.Generation;
}

void TKWEMemTable::InternalRefresh()
{
    SyncIndexes();
    RebuildView();
}

// ---- Indexes ----

void TKWEMemTable::SyncIndexes()
{
    TStore& s = *FStore;
    // During the opening the row order may already be there while the table is not active yet; the
    // work is skipped only when both are missing.
    if (!Active() && !s.RowOrder)
        return;
    // Records waiting from a bulk load join the indexes first, even when the definitions have not
    // changed. StoreRecord relies on this: its duplicate check then sees them too.
    FlushPending();
    const bool wanted = FEnableIndexes;
    // StoreRecord comes here for each record, so the usual case ends on two comparisons: same
    // setting, same generation of the definitions.
    if (s.IndexesBuilt == wanted && s.DefsGeneration == FIndexDefs.Generation())
        return;
    std::vector<std::unique_ptr<TMemIndex>> named;
    std::vector<TMemIndex*> fresh;
    if (wanted) {
        for (int i = 0; i < FIndexDefs.Count(); ++i) {
            const TIndexDef& d = FIndexDefs.Items(i);
            const QStringList ci = SplitFieldNames(d.CaseInsFields);
            std::vector<TKeyPart> parts;
            for (const QString& raw : SplitFieldNames(d.Fields)) {
                // A field may carry a suffix after a colon: "NOM:DC" gives the name NOM and the
                // suffix DC. The letter C makes this one part case-insensitive.
                const int colon = raw.indexOf(QLatin1Char(':'));
                const QString name = (colon < 0 ? raw : raw.left(colon)).trimmed();
                const QString suffix = colon < 0 ? QString() : raw.mid(colon + 1).trimmed().toUpper();
                TField* f = FieldByName(name);
                if (f->FieldKind() != fkData || f->FieldNo() <= 0)
                    DatabaseError(QStringLiteral("Le champ '%1' ne peut pas être indexé").arg(name));
                TKeyPart p;
                p.Field = f;
                // FieldNo counts from 1 and the columns of a record from 0. The test above has
                // refused the fields without a column of their own.
                p.Column = f->FieldNo() - 1;
                p.Desc = d.FieldDescending(name, suffix);
                p.CaseIns = (d.Options & ixCaseInsensitive) || suffix.contains(QLatin1Char('C'))
                    || ci.contains(name, Qt::CaseInsensitive);
                parts.push_back(p);
            }
            // The signature covers the text of the definition, and the parts are compared as well
            // below, since the same names may by now lead to other field objects or columns.
            const QString sig = QStringLiteral("%1|%2|%3|%4").arg(d.Fields.toUpper()).arg(d.Options).arg(d.DescFields.toUpper(), d.CaseInsFields.toUpper());
            auto reuse = std::find_if(s.Named.begin(), s.Named.end(), [&](const std::unique_ptr<TMemIndex>& ix) {
                // An entry already moved to the new list leaves an empty pointer behind, hence the
                // test on ix before its name is read.
                return ix && ix->Name.compare(d.Name, Qt::CaseInsensitive) == 0 && ix->Signature == sig
                    && ix->Unique == ((d.Options & ixUnique) != 0)
                    && std::equal(ix->Parts.begin(), ix->Parts.end(), parts.begin(), parts.end(),
                                  [](const TKeyPart& a, const TKeyPart& b) {
                                      return a.Field == b.Field && a.Column == b.Column && a.Desc == b.Desc
                                          && a.CaseIns == b.CaseIns;
                                  });
            });
            if (reuse != s.Named.end()) {
                // The tree is taken over as it stands, with its records, instead of being built
                // again. Definitions that have gone are not moved and disappear with the old list.
                named.push_back(std::move(*reuse));
                continue;
            }
            auto ix = std::make_unique<TMemIndex>(s, d.Name, std::move(parts), (d.Options & ixUnique) != 0, false);
            ix->Signature = sig;
            // A unique index refuses duplicates from now on: built at once. Another waits until
            // it is used (SelectCurrentIndex).
            if (ix->Unique)
                fresh.push_back(ix.get());
            else
                ix->Built = false;
            named.push_back(std::move(ix));
        }
    }
    // If the build raises, DefsGeneration has not been updated yet, so the next call does the work
    // again instead of taking the indexes as up to date.
    BuildIndexes(fresh);
    s.Named = std::move(named);
    s.DefsGeneration = FIndexDefs.Generation();
    s.IndexesBuilt = wanted;
    ++s.Generation;
    // Current may point to an index that went with the old list, so it is chosen again before
    // anything reads the order.
    SelectCurrentIndex();
    if (s.Materialized)
        RebuildView();   // the visible list follows the current order
}

void TKWEMemTable::SelectCurrentIndex()
{
    TStore& s = *FStore;
    if (!s.RowOrder)
        return;
    // The row order is the fallback: it stays current when no index name or sort is set, and also
    // when the name matches no index held, as when the indexes are disabled.
    s.Current = s.RowOrder.get();
    if (!FIndexName.isEmpty()) {
        // An index name takes precedence over a sort, whose tree is dropped so that changes no
        // longer have to keep it up to date.
        s.Sort.reset();
        for (const auto& ix : s.Named)
            if (ix->Name.compare(FIndexName, Qt::CaseInsensitive) == 0)
                s.Current = ix.get();
        // First use of an index that SyncIndexes left unbuilt. The waiting records are flushed
        // before the build, and Built is set after it, so a build that raises is tried again at
        // the next use.
        if (!s.Current->Built) {
            FlushPending();
            BuildIndexes({s.Current});
            s.Current->Built = true;
            ++s.Generation;
        }
        return;
    }
    if (FSortFields.trimmed().isEmpty()) {
        s.Sort.reset();
        return;
    }
    std::vector<TKeyPart> parts;
    for (const QString& raw : SplitFieldNames(FSortFields)) {
        const int colon = raw.indexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? raw : raw.left(colon)).trimmed();
        const QString suffix = colon < 0 ? QString() : raw.mid(colon + 1).trimmed().toUpper();
        TField* f = FieldByName(name);
        if (f->FieldKind() != fkData || f->FieldNo() <= 0)
            DatabaseError(QStringLiteral("Le champ '%1' ne peut pas être indexé").arg(name));
        TKeyPart p;
        p.Field = f;
        p.Column = f->FieldNo() - 1;
        // The options apply to the whole sort and the suffix to one field. They add up: with
        // mtcoDescending set, no suffix makes a field ascending again.
        p.Desc = (FSortOptions & mtcoDescending) || suffix.contains(QLatin1Char('D'));
        p.CaseIns = (FSortOptions & mtcoCaseInsensitive) || suffix.contains(QLatin1Char('C'));
        parts.push_back(p);
    }
    // The same order as the sort already held: its tree, kept up to date on each change, stays.
    const QString sig = QStringLiteral("%1|%2").arg(FSortFields.toUpper()).arg(int(FSortOptions));
    if (s.Sort && s.Sort->Signature == sig
        && std::equal(s.Sort->Parts.begin(), s.Sort->Parts.end(), parts.begin(), parts.end(),
                      [](const TKeyPart& a, const TKeyPart& b) {
                          return a.Field == b.Field && a.Column == b.Column && a.Desc == b.Desc && a.CaseIns == b.CaseIns;
                      })) {
        s.Current = s.Sort.get();
        // The current order may have been another one until now, so a cached position must not be
        // used again even though this tree has not changed.
        ++s.Generation;
        return;
    }
    // The new sort is built aside and replaces the old one only once complete. It has no name and
    // is not unique, so equal keys are accepted and follow the natural order.
    auto ix = std::make_unique<TMemIndex>(s, QString(), std::move(parts), false, false);
    ix->Signature = sig;
    BuildIndexes({ix.get()});
    s.Sort = std::move(ix);
    s.Current = s.Sort.get();
    ++s.Generation;
}

void TKWEMemTable::ReorderAfterIndexChange()
{
    // On a closed table the new setting is simply kept; InternalOpen applies it.
    if (!Active())
        return;
    // Changing the order moves records to other positions, so it is done in browse mode and not
    // while a record is being edited.
    CheckBrowseMode();
    SyncIndexes();
    // SyncIndexes returns early when the definitions are unchanged, as after a plain change of
    // index name or sort, so the current index is chosen here in any case.
    SelectCurrentIndex();
    // The link may take its detail fields from the index just chosen, so it is worked out again
    // before the visible list is built.
    ApplyMasterRange();
    RebuildView();
    Resync();
    DataEvent(deDataSetChange);
}

void TKWEMemTable::AddIndex(const QString& name, const QString& fields, TIndexOptions options)
{
    FIndexDefs.Add(name, fields, options);
    if (!Active())
        return;
    try {
        SyncIndexes();
    } catch (...) {
        // The definition is withdrawn and the indexes are synchronized again before the error goes
        // on. The failed attempt had moved the reusable trees out of the store, so they are built
        // anew here.
        FIndexDefs.Delete(FIndexDefs.IndexOf(name));
        FStore->DefsGeneration = -1;
        SyncIndexes();
        throw;
    }
}

void TKWEMemTable::DeleteIndex(const QString& name)
{
    int i = FIndexDefs.IndexOf(name);
    if (i < 0)
        DatabaseError(QStringLiteral("Index '%1' non trouvé").arg(name));
    FIndexDefs.Delete(i);
    // When the index in use goes, the order falls back to the sort fields if there are any, or
    // else to the natural order.
    if (FIndexName.compare(name, Qt::CaseInsensitive) == 0)
        FIndexName.clear();
    ReorderAfterIndexChange();
}

void TKWEMemTable::UpdateIndexes()
{
    // Every tree is kept up to date on each change: an index whose definition is the same keeps
    // its tree, only the new or changed ones are built.
    FStore->DefsGeneration = -1;
    ReorderAfterIndexChange();
}

void TKWEMemTable::SetEnableIndexes(bool value)
{
    if (value == FEnableIndexes)
        return;
    FEnableIndexes = value;
    ReorderAfterIndexChange();
}

void TKWEMemTable::SetIndexName(const QString& name)
{
    if (!name.isEmpty())
        FIndexDefs.FindIndex(name);
    FIndexName = name;
    // An index name and sort fields exclude each other: each setter clears the other's setting, so
    // the last one called decides the order.
    FSortFields.clear();
    FSortOptions = 0;
    ReorderAfterIndexChange();
}

QString TKWEMemTable::IndexFieldNames() const
{
    if (!FIndexName.isEmpty()) {
        const TIndexDef* d = FIndexDefs.Find(FIndexName);
        return d ? d->Fields : QString();
    }
    return FSortFields;
}

void TKWEMemTable::SetIndexFieldNames(const QString& fields)
{
    FIndexName.clear();
    FSortFields = fields;
    FSortOptions = 0;
    ReorderAfterIndexChange();
}

void TKWEMemTable::SortOn(const QString& fields, TKWEMemTableCompareOptions options)
{
    FIndexName.clear();
    FSortFields = fields;
    FSortOptions = options;
    ReorderAfterIndexChange();
}

int TKWEMemTable::IndexFieldCount() const
{
    // While the table is open, the parts really in use are counted, which gives 0 in natural
    // order; when it is closed, the names set are counted.
    if (Active() && FStore->Current)
        return int(FStore->Current->Parts.size());
    return int(SplitFieldNames(IndexFieldNames()).size());
}

TField* TKWEMemTable::IndexFields(int i) const
{
    QString raw = SplitFieldNames(IndexFieldNames()).value(i);
    int colon = raw.indexOf(QLatin1Char(':'));
    return FieldByName(colon < 0 ? raw : raw.left(colon));
}

// ---- Visible set ----

void TKWEMemTable::FilterChanged() { RebuildView(); }

void TKWEMemTable::RebuildView()
{
    TStore& s = *FStore;
    ++s.Generation;
    s.View.clear();
    // Without a range, a master link or a filter no list is made: the positions are read straight
    // from the current tree, and the view stays empty.
    s.Materialized = FRangeActive || s.MasterActive || FilterActive();
    if (!s.Materialized || !s.Current)
        return;
    const TMemIndex& ix = *s.Current;
    // A range, or a master link on the first index fields, bounds the walk.
    std::vector<TFieldValue> low, high;
    if (FRangeActive) {
        low = s.RangeStart;
        high = s.RangeEnd;
    } else if (s.MasterActive && s.MasterColumns.size() <= ix.Parts.size()) {
        // The link bounds the walk only when its columns are the first parts of the index in the
        // same order. With an index on (CLIENT, DATE) and a link on CLIENT, the walk starts at the
        // client's first record; otherwise the whole tree is walked and the test below does the
        // sorting out.
        bool prefix = true;
        for (size_t k = 0; k < s.MasterColumns.size(); ++k)
            prefix = prefix && ix.Parts[k].Column == s.MasterColumns[k];
        if (prefix)
            low = high = s.MasterValues;
    }
    auto it = ix.Tree.begin();
    if (!low.empty()) {
        // The scope ends with this block, before the walk sets the probe again for the upper
        // bound.
        TProbeScope probe(s, low, true);
        it = ix.Tree.lower_bound(KProbe);
    }
    for (; it != ix.Tree.end(); ++it) {
        const int64_t id = *it;
        if (!high.empty()) {
            // The end is included: with an end of 20, a record with 20 compares as 0 and stays,
            // while one with 21 gives -1 and ends the walk, as the later ones lie further still.
            // An end key shorter than the index keeps all the records that begin with it.
            TProbeScope probe(s, high, false);
            if (ix.CompareProbe(*s.Rec(id)) < 0)
                break;
        }
        bool pass = true;
        // The link is tested even when the walk was bounded by it: the index may ignore case while
        // this comparison does not, and a range may have set the bounds instead. A null master
        // value lets no record through, not even one whose own field is null.
        if (s.MasterActive) {
            const TMemRecord& r = *s.Rec(id);
            for (size_t k = 0; k < s.MasterColumns.size() && pass; ++k)
                pass = CompareValues(r.Values[size_t(s.MasterColumns[k])], s.MasterValues[k], false) == 0
                    && !IsNullValue(s.MasterValues[k]);
        }
        if (pass && FilterActive())
            pass = RecordPassesFilter(id);
        if (pass)
            s.View.push_back(id);
    }
}

int TKWEMemTable::ViewCount() const
{
    const TStore& s = *FStore;
    if (!s.Current)
        return 0;
    // The count comes from the tree, so records stored by a bulk load count only once FlushPending
    // has put them in the indexes.
    return s.Materialized ? int(s.View.size()) : int(s.Current->Tree.size());
}

TBookmark TKWEMemTable::ViewRecordAt(int pos) const
{
    const TStore& s = *FStore;
    if (s.Materialized)
        return s.View.at(size_t(pos));
    const TTree& tree = s.Current->Tree;
    // The cached position holds only for the generation it was read in. Going through the records
    // one by one then moves the iterator a single step instead of searching from the root.
    if (s.CacheGen == s.Generation && s.CachePos >= 0) {
        if (pos == s.CachePos)
            return *s.CacheIt;
        if (pos == s.CachePos + 1) {
            // The caller must give a position below ViewCount(), as nothing here stops the
            // iterator at the end of the tree.
            ++s.CacheIt;
            s.CachePos = pos;
            return *s.CacheIt;
        }
        if (pos == s.CachePos - 1) {
            --s.CacheIt;
            s.CachePos = pos;
            return *s.CacheIt;
        }
    }
    // The first and the last are at hand; any other position is searched from the root.
    if (pos == 0)
        s.CacheIt = tree.begin();
    else if (size_t(pos) + 1 == tree.size())
        s.CacheIt = std::prev(tree.end());
    else
        s.CacheIt = tree.find_by_order(size_t(pos));
    s.CachePos = pos;
    s.CacheGen = s.Generation;
    return *s.CacheIt;
}

int TKWEMemTable::ViewPositionOf(TBookmark b) const
{
    const TStore& s = *FStore;
    if (!s.Current || !s.Rec(b))
        return -1;
    const TMemIndex& ix = *s.Current;
    if (s.Materialized) {
        // The visible list is in the order of the current index, so it is searched by halves. The
        // comparison reads the values stored now, which is why StoreRecord asks for the position
        // before changing them.
        auto it = std::lower_bound(s.View.begin(), s.View.end(), b, TIndexCmp{&ix});
        return it != s.View.end() && *it == b ? int(it - s.View.begin()) : -1;
    }
    // The rank alone would not do: order_of_key gives a number even for a record the tree does not
    // hold.
    if (ix.Tree.find(b) == ix.Tree.end())
        return -1;
    return int(ix.Tree.order_of_key(b));
}

const TFieldValue* TKWEMemTable::RecordValues(TBookmark b) const
{
    TMemRecord* r = FStore->Rec(b);
    if (!r)
        DatabaseError(QStringLiteral("Enregistrement non trouvé"));
    // The values go out by pointer: a row without its trailing nulls is completed first (once:
    // a complete row stays so, and the pointer stays good until the record is stored again).
    FStore->Pool.Complete(r);
    return r->Values.data();
}

const TFieldValue& TKWEMemTable::RecordValue(TBookmark b, int column) const
{
    const TMemRecord* r = FStore->Rec(b);
    if (!r)
        DatabaseError(QStringLiteral("Enregistrement non trouvé"));
    return r->Values[size_t(column)];
}

bool TKWEMemTable::BookmarkValid(TBookmark b) const
{
    return Active() && FStore->Rec(b) != nullptr;
}

int TKWEMemTable::StoredRecordCount() const { return FStore->Live; }

int TKWEMemTable::RecordTag(TBookmark b) const
{
    const TMemRecord* r = FStore->Rec(b);
    return r ? r->Tag : 0;
}

void TKWEMemTable::SetRecordTag(TBookmark b, int tag)
{
    if (TMemRecord* r = FStore->Rec(b))
        r->Tag = tag;
}

// ---- Storing records ----

TBookmark TKWEMemTable::StoreRecord(TBookmark existing, std::vector<TFieldValue>& values, TBookmark insertBefore)
{
    // This also flushes the records waiting from a bulk load, so the duplicate check below covers
    // them.
    SyncIndexes();
    // Called for its effect: it fills the list of auto-increment columns that AssignAutoInc goes
    // through.
    ColumnChecks();
    TStore& s = *FStore;
    // The number is given before the duplicate check because it may be part of a unique key.
    AssignAutoInc(values, existing == NoBookmark);
    std::vector<TMemIndex*> indexes;
    s.AllIndexes(indexes, true, FEnableIndexes);
    TMemRecord* old = existing != NoBookmark ? s.Rec(existing) : nullptr;
    // Unique indexes refuse a key that another record has.
    for (TMemIndex* ix : indexes) {
        // A record whose key in this index does not change cannot become a duplicate there, so an
        // edit of other fields skips the search.
        if (!ix->Unique || (old && ix->SameKey(old->Values, values)))
            continue;
        std::vector<TFieldValue> key;
        for (const TKeyPart& p : ix->Parts)
            key.push_back(values[size_t(p.Column)]);
        TProbeScope probe(s, key, true);
        // A key beyond the index's last one (rows appended in key order) is held by no record.
        if (!ix->Tree.empty() && ix->CompareProbe(*s.Rec(*std::prev(ix->Tree.end()))) > 0)
            continue;
        // The low probe leads to the first record with this key, and the walk ends at the first
        // different one. The record being edited may be met here, for instance when only the case
        // changed in a case-insensitive index, and does not count as a duplicate.
        for (auto it = ix->Tree.lower_bound(KProbe); it != ix->Tree.end(); ++it) {
            if (ix->CompareProbe(*s.Rec(*it)) != 0)
                break;
            if (*it != existing)
                throw EKWEMemTableDupKey(QStringLiteral("Valeur de clé en double dans l'index '%1'").arg(ix->Name));
        }
    }
    // Nothing in the trees, the records or the visible list has been touched up to here, so a
    // refused key leaves them as they were.
    ++s.Generation;
    const bool materialized = s.Materialized;
    if (old) {
        if (materialized) {
            // The record leaves the visible list while its old values are still in place, since
            // its position is found by comparing them.
            int pos = ViewPositionOf(existing);
            if (pos >= 0)
                s.View.erase(s.View.begin() + pos);
        }
        std::vector<TMemIndex*> moved;
        // An index whose key changes loses the record before the values are replaced and gets it
        // back after. Erased later, the record would be looked for under its new key, where the
        // tree does not have it.
        for (TMemIndex* ix : indexes)
            if (!ix->SameKey(old->Values, values)) {
                ix->Tree.erase(existing);
                moved.push_back(ix);
            }
        // The row is brought to full width first when it was stored in a shortened or packed form,
        // so that it can take all the new values.
        if (old->Values.size() != values.size() || !old->Values.Complete())
            s.Pool.Reshape(old, values.size());
        old->Values.Take(values);
        for (TMemIndex* ix : moved)
            ix->Tree.Insert(existing);
    } else {
        int64_t ordre = 0;
        // Natural order: at the end, or just before the record the insertion was made on.
        TMemRecord* before = insertBefore != NoBookmark ? s.Rec(insertBefore) : nullptr;
        if (!before) {
            // Appended records are 1024 apart, which leaves room for later insertions between two
            // neighbours without renumbering.
            s.NextOrdre += 1024;
            ordre = s.NextOrdre;
        } else {
            auto it = s.RowOrder->Tree.find(insertBefore);
            // Before the first record there is no neighbour, so one is supposed 2048 lower: in
            // front of a first record at 1024, prev is -1024 and the new record gets 0.
            int64_t prev = it == s.RowOrder->Tree.begin() ? before->Ordre - 2048 : s.Rec(*std::prev(it))->Ordre;
            // Repeated insertions before the same record halve the gap: from 1024 it is down to 1
            // after ten of them, and the eleventh finds no whole number in between.
            if (before->Ordre - prev < 2) {
                // No room left between the two: renumber every record, then rebuild the trees.
                int64_t n = 0;
                // The tree is walked while its records are renumbered. The new numbers rise in the
                // same sequence, so the order it was built on still holds.
                for (int64_t id : s.RowOrder->Tree)
                    s.Rec(id)->Ordre = (n += 1024);
                // The counter follows the new numbering, so the next appended record still goes
                // after the last one.
                s.NextOrdre = n;
                // After renumbering, the neighbour is exactly 1024 lower, or 0 when the insertion
                // is made before the first record.
                prev = before->Ordre - 1024;
                BuildIndexes(indexes);
            }
            ordre = prev + (before->Ordre - prev) / 2;
        }
        // A bookmark is the base plus the rank in Records, so it is worked out before the record
        // is added. The record must then be in place before the trees take its id, because they
        // compare its values.
        existing = s.Base + int64_t(s.Records.size());
        s.AddRecord(values)->Ordre = ordre;
        for (TMemIndex* ix : indexes)
            ix->Tree.Insert(existing);
    }
    if (materialized) {
        // The record goes back into the visible list when it passes the range, master and filter.
        bool pass = true;
        const TMemRecord& r = *s.Rec(existing);
        if (FRangeActive) {
            {
                // The same tests as in RebuildView, for one record. The start key must not come
                // after the record; the inner block ends this probe before the one for the end is
                // set.
                TProbeScope probe(s, s.RangeStart, true);
                pass = s.Current->CompareProbe(r) <= 0;
            }
            if (pass) {
                TProbeScope probe(s, s.RangeEnd, false);
                pass = s.Current->CompareProbe(r) >= 0;
            }
        }
        for (size_t k = 0; pass && s.MasterActive && k < s.MasterColumns.size(); ++k)
            pass = !IsNullValue(s.MasterValues[k])
                && CompareValues(r.Values[size_t(s.MasterColumns[k])], s.MasterValues[k], false) == 0;
        if (pass && FilterActive())
            pass = RecordPassesFilter(existing);
        if (pass) {
            // The list stays sorted by the current index, on which ViewPositionOf depends, so the
            // record is inserted at its place and not at the end.
            auto it = std::lower_bound(s.View.begin(), s.View.end(), existing, TIndexCmp{s.Current});
            s.View.insert(it, existing);
        }
    }
    return existing;
}

void TKWEMemTable::AssignAutoInc(std::vector<TFieldValue>& values, bool newRecord)
{
    for (size_t column : FStore->AutoIncColumns) {
        TFieldValue& v = values[column];
        // A null takes the next number only in a new record; in an edited one it stays null. A
        // value given above the counter moves it up: with the counter at 12, a given 40 makes the
        // next number 41.
        if (IsNullValue(v)) {
            if (newRecord && !FIgnoreAutoIncPopulation)
                v = ++FAutoIncMax;
        } else if (std::get<int64_t>(v) > FAutoIncMax) {
            FAutoIncMax = std::get<int64_t>(v);
        }
    }
}

const std::vector<TKWEMemTable::TColumnCheck>& TKWEMemTable::ColumnChecks()
{
    TStore& s = *FStore;
    // The checks are worked out once per opening; InternalOpen and InternalClose clear them. The
    // list of auto-increment columns is filled along with them.
    if (s.ChecksBuilt)
        return s.Checks;
    s.Checks.clear();
    s.AutoIncColumns.clear();
    for (int i = 0; i < Fields().Count(); ++i) {
        const TField* f = Fields()[i];
        if (f->FieldKind() != fkData || f->FieldNo() <= 0)
            continue;
        TColumnCheck c;
        c.Field = f;
        c.Column = size_t(f->FieldNo() - 1);
        const TFieldType t = f->DataType();
        // Kind is the rank the value must have in the variant: 1 integer, 2 floating number, 3
        // text, 4 bytes. StoreNewRecord compares it directly with index().
        if (IsTextType(t))
            c.Kind = 3;
        else if (IsBlobType(t))
            c.Kind = 4;
        else if (IsFloatType(t))
            c.Kind = 2;
        else
            c.Kind = 1;   // integer kinds, Boolean, amounts
        // Only these two text types have a length limit here; a text field of another type keeps
        // its whole text.
        if ((t == ftString || t == ftWideString) && f->Size() > 0)
            c.MaxLength = f->Size();
        c.AutoInc = t == ftAutoInc;
        if (c.AutoInc)
            s.AutoIncColumns.push_back(c.Column);
        s.Checks.push_back(c);
    }
    s.ChecksBuilt = true;
    return s.Checks;
}

TBookmark TKWEMemTable::AppendRecord(std::vector<TFieldValue>& values)
{
    CheckActive();
    if (State() != dsBrowse)
        DatabaseError(QStringLiteral("L'ensemble de données est en mode édition ou insertion"));
    if (!CanModify())
        DatabaseError(QStringLiteral("Impossible de modifier un ensemble de données en lecture seule"));
    // The values are taken by column number further on, so there must be one for each data field,
    // nulls included.
    if (values.size() != size_t(DataFieldCount()))
        DatabaseError(QStringLiteral("Nombre de valeurs incorrect pour l'enregistrement : %1 au lieu de %2")
                          .arg(values.size())
                          .arg(DataFieldCount()));
    return StoreNewRecord(values);
}

TBookmark TKWEMemTable::StoreNewRecord(std::vector<TFieldValue>& values)
{
    const std::vector<TColumnCheck>& checks = ColumnChecks();
    TStore& s = *FStore;
    // A null is accepted in an auto-increment column even when the field is required, since
    // AssignAutoInc can number it later.
    const auto requis = [](const TColumnCheck& c) { return c.Field->Required() && !c.Field->ReadOnly() && !c.AutoInc; };
    // A bulk load stores many records with the same fields: which ones are required is read once.
    const bool enLot = FBulkLoadDepth > 0;
    // A list of another size than the checks has not been read yet for this load. Changing
    // Required or ReadOnly on a field during the load has no effect on the records that use the
    // list.
    if (enLot && s.BulkRequired.size() != checks.size()) {
        s.BulkRequired.clear();
        for (const TColumnCheck& c : checks)
            s.BulkRequired.push_back(requis(c));
    }
    // Everything that can refuse the values is checked before any of them is changed.
    for (size_t k = 0; k < checks.size(); ++k) {
        const TColumnCheck& c = checks[k];
        const TFieldValue& v = values[c.Column];
        if (IsNullValue(v)) {
            if (enLot ? s.BulkRequired[k] != 0 : requis(c))
                DatabaseError(QStringLiteral("Le champ '%1' doit avoir une valeur").arg(c.Field->DisplayLabel()));
        } else if (v.index() != c.Kind) {
            DatabaseError(QStringLiteral("Type incorrect pour le champ '%1' : %2 attendu")
                              .arg(c.Field->FieldName(), FieldTypeName(c.Field->DataType())));
        }
    }
    for (const TColumnCheck& c : checks)
        if (c.MaxLength > 0)
            if (QString* text = std::get_if<QString>(&values[c.Column]); text && text->size() > c.MaxLength) {
                // A text of 8 characters for a field of size 6 keeps its first 6, without an
                // error. FillCut records that the buffer no longer holds what was written, which
                // FillPostKept takes into account.
                text->truncate(c.MaxLength);
                s.FillCut = true;
            }
    // During a bulk load the record is set aside without moving the cursor or telling the
    // controls; outside one, it joins the indexes and the display at once.
    if (FBulkLoadDepth > 0)
        return StorePending(values);
    const TBookmark b = StoreRecord(NoBookmark, values, NoBookmark);
    Resync();
    DataEvent(deDataSetChange);
    return b;
}

bool TKWEMemTable::StoreFillRecord(std::vector<TFieldValue>& values, const std::vector<int>& written, TBookmark& stored)
{
    const std::vector<TColumnCheck>& checks = ColumnChecks();
    TStore& s = *FStore;
    // The short way taken by a fill: false means that nothing has been stored and that the caller
    // must use StoreNewRecord. Only the edit buffer is accepted, during a bulk load whose required
    // fields have already been read.
    if (FBulkLoadDepth == 0 || s.BulkRequired.size() != checks.size() || &values != &EditBuffer())
        return false;
    const std::vector<TFieldValue>& fresh = FillFreshValues();
    // The columns not written still hold the new-record values, so checking those once and the
    // written columns each time covers the whole record.
    if (fresh.size() != values.size() || !FillFreshAccepted(fresh))
        return false;
    // The columns written, as StoreNewRecord checks them; a refusal is left to it, which
    // raises the error of the first column refused.
    for (const int col : written) {
        const int k = s.CheckOfColumn[size_t(col)];
        if (k < 0)
            continue;
        const TColumnCheck& c = checks[size_t(k)];
        const TFieldValue& v = values[c.Column];
        if (IsNullValue(v) ? s.BulkRequired[size_t(k)] != 0 : v.index() != c.Kind)
            return false;
    }
    // The cutting waits for a second pass, so a record refused above reaches StoreNewRecord with
    // its texts still whole.
    for (const int col : written) {
        const int k = s.CheckOfColumn[size_t(col)];
        if (k < 0 || checks[size_t(k)].MaxLength <= 0)
            continue;
        const TColumnCheck& c = checks[size_t(k)];
        if (QString* text = std::get_if<QString>(&values[c.Column]); text && text->size() > c.MaxLength) {
            text->truncate(c.MaxLength);
            s.FillCut = true;
        }
    }
    // The projection the last rows took, matched against the new-record values once: the
    // record fits it when its columns written do.
    const TProjection* fits = s.Pool.Current();
    // Fits is worked out again only when the new-record values change, and its result is kept on
    // the projection for the following rows.
    if (fits && fits->FreshGeneration != FillFreshGeneration()) {
        fits->FreshGeneration = FillFreshGeneration();
        fits->FreshFits = fits->Fits(fresh);
    }
    if (fits && fits->FreshFits) {
        for (const int col : written)
            if (!fits->FitsColumn(values, size_t(col))) {
                fits = nullptr;
                break;
            }
        // An auto-increment column may take its value in the store: it must be one of the
        // projection's own.
        for (const size_t col : s.AutoIncColumns)
            if (fits && col < fits->Kinds.size() && fits->Kinds[col] != TProjection::KSlot)
                fits = nullptr;
    } else {
        fits = nullptr;
    }
    stored = StorePending(values, fits);
    return true;
}

bool TKWEMemTable::FillFreshAccepted(const std::vector<TFieldValue>& fresh)
{
    const std::vector<TColumnCheck>& checks = ColumnChecks();
    TStore& s = *FStore;
    // The required flags are read by StoreNewRecord, so before the first record has gone through
    // it there is nothing to check against.
    if (s.BulkRequired.size() != checks.size())
        return false;
    // The fill's new-record values, checked once: when one of them would be refused or cut,
    // every record goes through StoreNewRecord.
    if (s.FreshGeneration != FillFreshGeneration()) {
        s.FreshGeneration = FillFreshGeneration();
        s.FreshOk = true;
        // This table gives the rank of a column's check, or -1 when it has none. StoreFillRecord
        // and InternalFillRows both read it, so they call this method first.
        s.CheckOfColumn.assign(fresh.size(), -1);
        for (size_t k = 0; k < checks.size(); ++k) {
            const TColumnCheck& c = checks[k];
            if (c.Column >= fresh.size()) {
                s.FreshOk = false;
                continue;
            }
            s.CheckOfColumn[c.Column] = int(k);
            const TFieldValue& v = fresh[c.Column];
            // A refusal does not end the loop: the table of ranks must be complete even when the
            // answer is no, as InternalFillRows uses it whatever the result.
            if (IsNullValue(v) ? s.BulkRequired[k] != 0 : v.index() != c.Kind)
                s.FreshOk = false;
            if (c.MaxLength > 0)
                if (const QString* text = std::get_if<QString>(&v); text && text->size() > c.MaxLength)
                    s.FreshOk = false;
        }
    }
    return s.FreshOk;
}

size_t TKWEMemTable::InternalFillRows(const std::vector<int>& columns, std::vector<TFieldValue>& values, size_t first,
                                      size_t rows, TBookmark& posted)
{
    // Only once a record of the fill was stored packed through InternalFillPost, which began
    // the bulk load, read the required fields and made the projection of the fill's rows.
    TStore& s = *FStore;
    const TProjection* p = s.Pool.Current();
    // The result is the number of rows stored, starting at first; 0 means that none was taken and
    // that the values are as they were given.
    if (!p || !FFillBulk || FBulkLoadDepth == 0)
        return 0;
    const std::vector<TColumnCheck>& checks = ColumnChecks();
    const std::vector<TFieldValue>& fresh = FillFreshValues();
    if (fresh.size() != p->Slots.size() || s.BulkRequired.size() != checks.size())
        return 0;
    FillFreshAccepted(fresh);   // the checks' ranks by column
    if (p->FreshGeneration != FillFreshGeneration()) {
        p->FreshGeneration = FillFreshGeneration();
        p->FreshFits = p->Fits(fresh);
    }
    // The projection holds the new-record values in its other columns; the columns given and
    // the auto-increment ones must be its own, each given once.
    if (!p->FreshFits)
        return 0;
    const size_t width = columns.size();
    const size_t nbSlots = p->Columns.size();
    s.FillSlotOf.assign(width, 0);
    s.FillCheckOf.assign(width, -1);
    s.FillSlotGiven.assign(nbSlots, 0);
    for (size_t i = 0; i < width; ++i) {
        const int col = columns[i];
        // A negative slot means that the projection holds one shared value for this column, so it
        // cannot vary by row. A column given twice is refused as well, since both values would go
        // into the same slot.
        if (col < 0 || size_t(col) >= p->Slots.size() || p->Slots[size_t(col)] < 0 || s.FillSlotGiven[size_t(p->Slots[size_t(col)])])
            return 0;
        s.FillSlotOf[i] = size_t(p->Slots[size_t(col)]);
        s.FillSlotGiven[s.FillSlotOf[i]] = 1;
        s.FillCheckOf[i] = s.CheckOfColumn[size_t(col)];
    }
    // The new-record values of the columns not given, as StoreNewRecord checks them: any
    // refusal or cut sends every row through it.
    for (size_t k = 0; k < checks.size(); ++k) {
        const TColumnCheck& c = checks[k];
        if (c.Column >= fresh.size())
            return 0;
        // A column given by the rows is checked row by row further down; its new-record value does
        // not count.
        if (p->Slots[c.Column] >= 0 && s.FillSlotGiven[size_t(p->Slots[c.Column])])
            continue;
        const TFieldValue& v = fresh[c.Column];
        if (IsNullValue(v) ? s.BulkRequired[k] != 0 : v.index() != c.Kind)
            return 0;
        if (c.MaxLength > 0)
            if (const QString* text = std::get_if<QString>(&v); text && text->size() > c.MaxLength)
                return 0;
    }
    // A null of an auto-increment column not given would take the next value: through the store.
    for (const size_t col : s.AutoIncColumns)
        if (col >= p->Slots.size() || p->Slots[col] < 0
            || (!FIgnoreAutoIncPopulation && !s.FillSlotGiven[size_t(p->Slots[col])] && IsNullValue(fresh[col])))
            return 0;
    s.FillSlots.resize(nbSlots);
    const bool courtes = s.ShortRows && nbSlots < fresh.size() && p->NullTail();
    size_t stored = 0;
    for (; stored < rows; ++stored) {
        // The rows lie one after the other in a flat list: with 3 columns, first at 2 and one row
        // already stored, the next row starts at value 9.
        TFieldValue* row = values.data() + (first + stored) * width;
        // The values given, as StoreNewRecord checks them; a refusal is left to it.
        bool refused = false;
        for (size_t i = 0; i < width && !refused; ++i)
            if (const int k = s.FillCheckOf[i]; k >= 0)
                refused = IsNullValue(row[i]) ? s.BulkRequired[size_t(k)] != 0 : row[i].index() != checks[size_t(k)].Kind;
        // A null given in an auto-increment column needs the next number, which is not given here,
        // so the filling stops at that row unless the numbering is switched off.
        for (const size_t col : s.AutoIncColumns)
            refused = refused || (!FIgnoreAutoIncPopulation && s.FillSlotGiven[size_t(p->Slots[col])]
                                  && IsNullValue(row[std::find(columns.begin(), columns.end(), int(col)) - columns.begin()]));
        // The rows before this one stay stored and are counted in the result. The refused row has
        // been neither cut nor moved, so it can go through the normal way intact.
        if (refused)
            break;
        // Nothing refuses the row any more: texts cut to their size, the slots filled.
        for (size_t i = 0; i < width; ++i) {
            if (const int k = s.FillCheckOf[i]; k >= 0 && checks[size_t(k)].MaxLength > 0)
                if (QString* text = std::get_if<QString>(&row[i]); text && text->size() > checks[size_t(k)].MaxLength)
                    text->truncate(checks[size_t(k)].MaxLength);
            // The value is moved out of the caller's list, which no longer holds the rows already
            // stored.
            s.FillSlots[s.FillSlotOf[i]] = std::move(row[i]);
        }
        // The slots not given are filled again for each row, because the previous row's slots were
        // handed to the pool.
        if (width < nbSlots)
            for (size_t slot = 0; slot < nbSlots; ++slot)
                if (!s.FillSlotGiven[slot])
                    s.FillSlots[slot] = fresh[p->Columns[slot]];
        // As AssignAutoInc on a new record (a null given only when the counter is not populated).
        for (const size_t col : s.AutoIncColumns)
            if (const int64_t* x = std::get_if<int64_t>(&s.FillSlots[size_t(p->Slots[col])]); x && *x > FAutoIncMax)
                FAutoIncMax = *x;
        // As StorePending.
        const TBookmark id = s.Base + int64_t(s.Records.size());
        s.NextOrdre += 1024;
        // A projection of the first columns, the others null, gives the short rows a record
        // stored alone would have.
        TMemRecord* r = courtes ? s.Pool.NewShort(fresh.size(), s.FillSlots) : s.Pool.NewPacked(fresh.size(), p, s.FillSlots);
        s.Records.push_back(r);
        ++s.Live;
        r->Ordre = s.NextOrdre;
        // The counter reached after this row is noted, one entry per row stored here, as long as
        // the table has auto-increment columns.
        if (!s.AutoIncColumns.empty())
            s.PendingAutoInc.push_back(FAutoIncMax);
        // PendingFrom is the first record not yet in the indexes, and -1 when none is waiting, so
        // only the first row sets it.
        if (s.PendingFrom < 0)
            s.PendingFrom = id;
        posted = FAutoReposition ? id : NoBookmark;
    }
    // No single post is left to carry over, so FillPostKept answers no until the next one.
    s.FillStored = false;
    s.FillPacked = false;
    return stored;
}

TBookmark TKWEMemTable::InternalFillPost(std::vector<TFieldValue>& values)
{
    // The first post of a fill opens a bulk load, and FFillBulk remembers that the fill did it, so
    // that FillEnded closes it.
    if (!FFillBulk || FBulkLoadDepth == 0) {
        BeginBulkLoad();
        FFillBulk = true;
    }
    TStore& s = *FStore;
    // The marks are cleared before the record is stored, because storing it sets them;
    // FillPostKept reads them afterwards.
    s.FillPacked = false;
    s.FillCut = false;
    s.FillStored = false;
    TBookmark b = NoBookmark;
    const std::vector<int>* written = FillWrittenSinceFresh();
    // The short way is tried first. When it declines, nothing is stored yet, and StoreNewRecord
    // stores the record or raises the error.
    if (!written || !StoreFillRecord(values, *written, b))
        b = StoreNewRecord(values);
    s.FillStored = FBulkLoadDepth > 0;
    return FAutoReposition ? b : NoBookmark;
}

bool TKWEMemTable::FillPostKept(std::vector<int>& changed)
{
    // A packed row took the values of its columns alone; the auto-increment columns may have
    // been given their value.
    TStore& s = *FStore;
    // Yes means that the buffer can serve for the next row once the columns listed in changed are
    // set again. A cut text, or a row that was not packed, makes the answer no. The marks are
    // cleared at once, so the answer is good for a single post.
    const bool kept = s.FillStored && s.FillPacked && !s.FillCut && FBulkLoadDepth > 0;
    s.FillStored = false;
    s.FillPacked = false;
    if (!kept)
        return false;
    for (const int c : s.Pool.Packing())
        changed.push_back(c);
    for (const size_t c : s.AutoIncColumns)
        changed.push_back(int(c));
    return true;
}

bool TKWEMemTable::FillInitStable() const
{
    // With an active link, InternalInitRecord puts the master's values in a new record, and these
    // change with the master record; without one, this table adds nothing that varies.
    return !FStore->MasterActive;
}

void TKWEMemTable::FillEnded(TBookmark last, bool stored)
{
    // No bulk load opened by the fill is still running, so there is nothing to flush or close
    // here.
    if (!FFillBulk || FBulkLoadDepth == 0 || !Active()) {
        FFillBulk = false;
        TDataSet::FillEnded(last, stored);
        return;
    }
    FFillBulk = false;
    // The records join the indexes; the cursor then goes where the last post would have put it.
    try {
        FlushPending();
    } catch (const EKWEMemTableDupKey&) {
        // Rows stored by InternalFillRows have not been compared with the unique indexes, so a
        // duplicate among them shows only at the flush. The load is closed and the fill ended
        // without a bookmark before the error goes on.
        EndBulkLoad();
        TDataSet::FillEnded(NoBookmark, true);
        throw;
    }
    EndBulkLoad();
    TDataSet::FillEnded(last, stored);
}

TBookmark TKWEMemTable::InternalPost(bool inserting, std::vector<TFieldValue>& values)
{
    // The position is read before the record is stored, since storing it may move it or take it
    // out of the visible list.
    const int oldPos = CurrentPos();
    TBookmark b = StoreRecord(inserting ? NoBookmark : CurrentRecord(), values, inserting ? InsertBefore() : NoBookmark);
    if (FAutoReposition || ViewCount() == 0)
        return b;
    // Without repositioning the cursor keeps its place instead of following the record. If the
    // tenth of 10 records is edited and no longer passes the filter, position 9 is brought back to
    // 8, the last of the 9 left.
    return ViewRecordAt(std::clamp(oldPos, 0, ViewCount() - 1));
}

void TKWEMemTable::InternalInitRecord(std::vector<TFieldValue>& buffer)
{
    // The general initialization comes first, so the master's values replace whatever it put in
    // the linked columns.
    TDataSet::InternalInitRecord(buffer);
    // A new detail record belongs to the current master record.
    TStore& s = *FStore;
    if (s.MasterActive)
        for (size_t k = 0; k < s.MasterColumns.size(); ++k)
            buffer[size_t(s.MasterColumns[k])] = s.MasterValues[k];
}

void TKWEMemTable::InternalDelete()
{
    FlushPending();   // a record appended since would have been checked against this one
    RemoveStoredRecord(CurrentRecord());
}

void TKWEMemTable::SetStoredValue(TBookmark b, const TField* field, const TFieldValue& value)
{
    TMemRecord* r = FStore->Rec(b);
    if (!r || field->FieldNo() <= 0)
        DatabaseError(QStringLiteral("Enregistrement non trouvé"));
    // The whole record is copied, one value changed, and the copy stored again, so that the unique
    // indexes, the trees and the visible list follow as for an edit. The cursor is not
    // synchronized here and no event is sent.
    std::vector<TFieldValue> values = r->Values.ToVector();
    values[size_t(field->FieldNo() - 1)] = value;
    StoreRecord(b, values, NoBookmark);
}

void TKWEMemTable::EmptyTable()
{
    if (!Active())
        return;
    Cancel();
    TStore& s = *FStore;
    // The waiting records go with the others; a start left here would point to records that no
    // longer exist.
    s.PendingFrom = -1;
    s.PendingAutoInc.clear();
    std::vector<TMemIndex*> indexes;
    s.AllIndexes(indexes, false, true);
    // The trees are emptied before the records, because they hold only ids and read the records to
    // compare them. The indexes themselves stay, ready for new records.
    for (TMemIndex* ix : indexes)
        ix->Tree.clear();
    s.ClearRecords();
    s.View.clear();
    ++s.Generation;
    // The numbering starts again: with a minimum of 1 the counter goes back to 0, and the next
    // record gets 1.
    FAutoIncMax = FAutoIncMin - 1;
    Resync();
    DataEvent(deDataSetChange);
}

// ---- Search ----

std::vector<TFieldValue> TKWEMemTable::KeyFromVariants(const std::vector<Variant>& values) const
{
    const TMemIndex* ix = FStore->Current;
    if (!ix || ix->RowOrder)
        DatabaseError(QStringLiteral("Aucun index actif pour la recherche"));
    // Fewer values than parts are accepted and search on the first fields of the index.
    if (values.empty() || values.size() > ix->Parts.size())
        DatabaseError(QStringLiteral("Nombre de valeurs de recherche incorrect"));
    std::vector<TFieldValue> key;
    key.reserve(values.size());
    // Each value is converted by the field of its own part, so that it has the same kind as the
    // stored values. Without this, a number given as text would be ordered by kind and not by
    // amount.
    for (size_t k = 0; k < values.size(); ++k)
        key.push_back(ix->Parts[k].Field->ConvertVariant(values[k]));
    return key;
}

int TKWEMemTable::LowerBound(const std::vector<TFieldValue>& key) const
{
    TStore& s = *FStore;
    TProbeScope probe(s, key, true);
    // The result is the position of the first visible record not before the key, and equals
    // ViewCount() when they all come before it.
    if (s.Materialized)
        return int(std::lower_bound(s.View.begin(), s.View.end(), KProbe, TIndexCmp{s.Current}) - s.View.begin());
    // Leaves the tree position cached, so that reading the record found costs nothing more.
    auto it = s.Current->Tree.lower_bound(KProbe);
    // The rank of the probe is the number of records before it, which is the position of the
    // record lower_bound stopped on.
    const int pos = int(s.Current->Tree.order_of_key(KProbe));
    if (it != s.Current->Tree.end()) {
        s.CacheIt = it;
        s.CachePos = pos;
        s.CacheGen = s.Generation;
    }
    return pos;
}

bool TKWEMemTable::KeyMatchesAt(int pos, const std::vector<TFieldValue>& key) const
{
    // LowerBound may return the position after the last record, which matches nothing.
    if (pos < 0 || pos >= ViewCount())
        return false;
    TStore& s = *FStore;
    // The probe set by LowerBound ended with that call, so it is set again. A short key matches a
    // record on its first fields alone.
    TProbeScope probe(s, key, true);
    return s.Current->CompareProbe(*s.Rec(ViewRecordAt(pos))) == 0;
}

void TKWEMemTable::MoveTo(int pos)
{
    DoBeforeScroll();
    SetCursor(pos);
    // A search leaves the cursor on a record: neither at the beginning nor at the end, whatever
    // the navigation before it (a Prior after FindNearest moves back).
    Resync();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

bool TKWEMemTable::FindKey(const std::vector<Variant>& keyValues)
{
    CheckBrowseMode();
    const std::vector<TFieldValue> key = KeyFromVariants(keyValues);
    const int pos = LowerBound(key);
    // The cursor moves only on a match, so a failed search leaves the current record as it was.
    if (!KeyMatchesAt(pos, key))
        return false;
    MoveTo(pos);
    return true;
}

void TKWEMemTable::FindNearest(const std::vector<Variant>& keyValues)
{
    CheckBrowseMode();
    const std::vector<TFieldValue> key = KeyFromVariants(keyValues);
    const int count = ViewCount();
    if (count == 0)
        return;
    // Beyond the last key the last record is taken: among 10, 20 and 30, the key 25 leads to
    // position 2, and 40 gives 3, brought back to 2.
    MoveTo(std::min(LowerBound(key), count - 1));
}

int TKWEMemTable::IndexedFind(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    // The current index answers when its first fields are the key fields, compared alike.
    const TMemIndex* ix = Active() ? FStore->Current : nullptr;
    const QStringList names = SplitFieldNames(keyFields);
    bool indexed = ix && !ix->RowOrder && !(options & loPartialKey) && !names.isEmpty()
        && size_t(names.size()) <= ix->Parts.size();
    for (int k = 0; indexed && k < names.size(); ++k) {
        TField* f = FindField(names[k]);
        // The case rule must be the same on both sides. A case-insensitive index would accept
        // records that an exact search refuses, and a case-sensitive one would miss some.
        indexed = f && f->FieldKind() == fkData && f->FieldNo() - 1 == ix->Parts[size_t(k)].Column
            && ix->Parts[size_t(k)].CaseIns == bool(options & loCaseInsensitive);
    }
    // -2 means that the index cannot answer, and the callers then use the general search of
    // TDataSet; -1 means that it did answer and that no visible record has the key.
    if (!indexed)
        return -2;
    const std::vector<Variant> values = AsList(keyValues);
    if (values.size() != size_t(names.size()))
        DatabaseError(QStringLiteral("Nombre de valeurs de recherche incorrect"));
    const std::vector<TFieldValue> key = KeyFromVariants(values);
    const int pos = LowerBound(key);
    return KeyMatchesAt(pos, key) ? pos : -1;
}

bool TKWEMemTable::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const int pos = IndexedFind(keyFields, keyValues, options);
    if (pos == -2)
        return TDataSet::Locate(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    MoveTo(pos);
    return true;
}

Variant TKWEMemTable::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    CheckActive();
    // With no options, only an index that is case-sensitive on the key fields can answer here.
    const int pos = IndexedFind(keyFields, keyValues, 0);
    if (pos == -2)
        return TDataSet::Lookup(keyFields, keyValues, resultFields);
    if (pos < 0)
        return Variant::Null();
    std::vector<Variant> out;
    // ReadRecordAt counts from 1 and the positions of the visible set from 0.
    ReadRecordAt(pos + 1, [&] {
        for (const QString& r : SplitFieldNames(resultFields))
            out.push_back(FieldByName(r)->GetAsVariant());
    });
    // One result field gives its value directly, several give a list in the order of the names.
    return out.size() == 1 ? out[0] : Variant(out);
}

// ---- Ranges ----

void TKWEMemTable::SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues)
{
    CheckActive();
    CheckBrowseMode();
    // Both keys are made for the index current now, which must not be the natural order, and may
    // have fewer values than it has parts. Both ends are included.
    FStore->RangeStart = KeyFromVariants(startValues);
    FStore->RangeEnd = KeyFromVariants(endValues);
    FRangeActive = true;
    RebuildView();
    First();
}

void TKWEMemTable::CancelRange()
{
    if (!FRangeActive)
        return;
    FRangeActive = false;
    if (!Active())
        return;
    CheckBrowseMode();
    RebuildView();
    Resync();
    DataEvent(deDataSetChange);
}

// ---- Master-detail ----

TDataSource* TKWEMemTable::MasterSource() const { return FMasterLink->DataSource(); }

void TKWEMemTable::SetMasterSource(TDataSource* source)
{
    // A table linked to itself would have its own scrolling rebuild its own visible set.
    if (source && source->DataSet() == this)
        DatabaseError(QStringLiteral("Référence circulaire dans le lien maître-détail"));
    FMasterLink->SetDataSource(source);
    MasterChanged();
}

void TKWEMemTable::SetMasterFields(const QString& fields)
{
    FMasterFields = fields;
    MasterChanged();
}

void TKWEMemTable::SetDetailFields(const QString& fields)
{
    FDetailFields = fields;
    MasterChanged();
}

void TKWEMemTable::ApplyMasterRange()
{
    TStore& s = *FStore;
    // The link is cleared first, so each early return below leaves a table that shows its records
    // without a master.
    s.MasterActive = false;
    s.MasterColumns.clear();
    s.MasterValues.clear();
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    const QStringList masterNames = SplitFieldNames(FMasterFields);
    if (!master || masterNames.isEmpty() || !Active())
        return;
    QStringList detailNames = SplitFieldNames(FDetailFields);
    // Without detail fields, the first parts of the current index take their place, one per master
    // field: with an index on (CLIENT, DATE) and one master field, CLIENT is linked. In natural
    // order there are no parts, and the error below is raised.
    if (detailNames.isEmpty())
        for (int k = 0; k < masterNames.size() && s.Current && k < int(s.Current->Parts.size()); ++k)
            for (int i = 0; i < Fields().Count(); ++i)
                if (Fields()[i]->FieldNo() - 1 == s.Current->Parts[size_t(k)].Column)
                    detailNames << Fields()[i]->FieldName();
    if (detailNames.size() < masterNames.size())
        DatabaseError(QStringLiteral("Les champs de détail du lien maître-détail ne sont pas définis"));
    s.MasterActive = true;
    for (int k = 0; k < masterNames.size(); ++k) {
        TField* d = FieldByName(detailNames[k]);
        s.MasterColumns.push_back(d->FieldNo() - 1);
        // The value stays null when the master is closed or empty, and RebuildView then shows no
        // detail record.
        TFieldValue v;
        // The detail field converts the master's value, so that it has the same kind as the stored
        // values it is compared with, even if the two fields differ in type.
        if (master->Active() && !master->IsEmpty())
            v = d->ConvertVariant(master->FieldByName(masterNames[k])->GetAsVariant());
        s.MasterValues.push_back(v);
    }
}

void TKWEMemTable::MasterChanged()
{
    // The link and the field properties may change while the table is closed; InternalOpen works
    // out the link itself.
    if (!Active())
        return;
    CheckBrowseMode();
    // The master's new values are read before the list is rebuilt from them, and the cursor then
    // goes to the first record of the new set.
    ApplyMasterRange();
    RebuildView();
    First();
}
