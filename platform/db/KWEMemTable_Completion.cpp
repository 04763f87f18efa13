// Direct writes into stored records, for loaders that complete records read in part.
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Store.h"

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
        std::vector<TMemIndex*> indexes;
        s.AllIndexes(indexes, true, FEnableIndexes);
        for (const auto& [colonne, valeur] : columns) {
            for (const TMemIndex* ix : indexes)
                for (const TKeyPart& p : ix->Parts)
                    if (p.Column == colonne)
                        enPlace = false;
            for (int m : s.MasterColumns)
                if (m == colonne)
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
