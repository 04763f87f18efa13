// Direct writes into stored records, for loaders that complete records read in part.
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Store.h"
#include <algorithm>

using namespace kwememtable;

void TKWEMemTable::SetStoredValues(TBookmark b, std::vector<std::pair<int, TFieldValue>>& columns)
{
    TStore& s = *FStore;
    TMemRecord* r = s.Rec(b);
    if (!r)
        DatabaseError(QStringLiteral("Enregistrement non trouvé"));
    // A column that decides where the record sits or whether it is visible goes through the
    // full store, which moves the record in every tree and view.
    bool enPlace = !FilterActive() && !FRangeActive && !BulkLoading();
    if (enPlace) {
        // The indexes AllIndexes gives (maintained ones), looked at in place.
        const auto indexe = [](const TMemIndex* ix, int colonne) {
            return ix && std::any_of(ix->Parts.begin(), ix->Parts.end(), [colonne](const TKeyPart& p) { return p.Column == colonne; });
        };
        for (const auto& [colonne, valeur] : columns) {
            bool lue = indexe(s.RowOrder.get(), colonne) || indexe(s.Sort.get(), colonne);
            if (FEnableIndexes)
                for (const auto& ix : s.Named)
                    lue = lue || (ix->Built && indexe(ix.get(), colonne));
            for (int m : s.MasterColumns)
                lue = lue || m == colonne;
            if (lue)
                enPlace = false;
            if (colonne < 0 || size_t(colonne) >= r->Values.size())
                DatabaseError(QStringLiteral("Enregistrement non trouvé"));
        }
    }
    if (enPlace) {
        s.Pool.Complete(r);
        for (auto& [colonne, valeur] : columns)
            r->Values[size_t(colonne)] = std::move(valeur);
        return;
    }
    std::vector<TFieldValue> values = r->Values.ToVector();
    for (auto& [colonne, valeur] : columns)
        values[size_t(colonne)] = std::move(valeur);
    StoreRecord(b, values, NoBookmark);
}

void TKWEMemTable::RemoveStoredRecord(TBookmark b)
{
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
    for (TMemIndex* ix : indexes)
        ix->Tree.erase(b);
    s.DropRecord(b);
    ++s.Generation;
}

void TKWEMemTable::Lock()
{
    FVerrou.lock();
}

void TKWEMemTable::Unlock()
{
    FVerrou.unlock();
}
