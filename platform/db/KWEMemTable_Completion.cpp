// Direct writes into stored records, for loaders that complete records read in part.
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Store.h"
#include <algorithm>

using namespace kwememtable;

// Decides whether a new value in this column could leave a record misplaced. Trees find their ids
// by comparing key values, so overwriting a key column of a maintained index would break the
// tree's order; a master link column decides which records are visible.
bool TKWEMemTable::StoredColumnInPlace(int column) const
{
    const TStore& s = *FStore;
    // The indexes AllIndexes gives (maintained ones), looked at in place.
    const auto indexe = [column](const TMemIndex* ix) {
        return ix && std::any_of(ix->Parts.begin(), ix->Parts.end(), [column](const TKeyPart& p) { return p.Column == column; });
    };
    if (indexe(s.RowOrder.get()) || indexe(s.Sort.get()))
        return false;
    if (FEnableIndexes)
        for (const auto& ix : s.Named)
            if (ix->Built && indexe(ix.get()))
                return false;
    return std::find(s.MasterColumns.begin(), s.MasterColumns.end(), column) == s.MasterColumns.end();
}

// An empty list gives true unless a filter, a range or a bulk load is active.
bool TKWEMemTable::StoredValuesInPlace(const std::vector<int>& columns) const
{
    if (FilterActive() || FRangeActive || BulkLoading())
        return false;
    return std::all_of(columns.begin(), columns.end(), [this](int c) { return StoredColumnInPlace(c); });
}

TFieldValue* TKWEMemTable::CompletedStoredRow(TBookmark b)
{
    TStore& s = *FStore;
    TMemRecord* r = s.Rec(b);
    if (!r)
        DatabaseError(QStringLiteral("Enregistrement non trouvé"));
    // A packed or short row holds only some of its values; completing it first makes the returned
    // pointer cover every column.
    s.Pool.Complete(r);
    return r->Values.Stored() == 0 ? nullptr : &r->Values[0];
}

void TKWEMemTable::SetStoredValues(TBookmark b, std::vector<std::pair<int, TFieldValue>>& columns)
{
    TStore& s = *FStore;
    TMemRecord* r = s.Rec(b);
    if (!r)
        DatabaseError(QStringLiteral("Enregistrement non trouvé"));
    // A column that decides where the record sits or whether it is visible goes through the
    // full store, which moves the record in every tree and view.
    bool enPlace = !FilterActive() && !FRangeActive && !BulkLoading();
    for (const auto& [colonne, valeur] : columns) {
        if (colonne < 0 || size_t(colonne) >= r->Values.size())
            DatabaseError(QStringLiteral("Enregistrement non trouvé"));
        // One unsuitable column sends the whole set through StoreRecord. The loop still checks the
        // bounds of the remaining columns, so nothing is written before all are validated.
        enPlace = enPlace && StoredColumnInPlace(colonne);
    }
    if (enPlace) {
        s.Pool.Complete(r);
        for (auto& [colonne, valeur] : columns)
            r->Values[size_t(colonne)] = std::move(valeur);
        return;
    }
    // ToVector expands a packed or short row to full width, so the columns not given keep their
    // values.
    std::vector<TFieldValue> values = r->Values.ToVector();
    for (auto& [colonne, valeur] : columns)
        values[size_t(colonne)] = std::move(valeur);
    StoreRecord(b, values, NoBookmark);
}

void TKWEMemTable::RemoveStoredRecord(TBookmark b)
{
    // Records still pending from a bulk load are in no index yet, so they are flushed before the
    // trees are touched.
    FlushPending();
    TStore& s = *FStore;
    if (!s.Rec(b))
        return;
    if (s.Materialized) {
        int pos = ViewPositionOf(b);
        if (pos >= 0)
            s.View.erase(s.View.begin() + pos);
    }
    std::vector<TMemIndex*> indexes;
    s.AllIndexes(indexes, true, FEnableIndexes);
    // The trees compare records to find an id, so it leaves them before DropRecord releases its
    // values.
    for (TMemIndex* ix : indexes)
        ix->Tree.erase(b);
    s.DropRecord(b);
    ++s.Generation;
}

// None of the methods above locks FVerrou in its own body; each Lock needs a matching Unlock.
void TKWEMemTable::Lock()
{
    FVerrou.lock();
}

void TKWEMemTable::Unlock()
{
    FVerrou.unlock();
}
