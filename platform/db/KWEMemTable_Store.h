// Inner storage of TKWEMemTable: the records (one vector of values each, addressed by a stable
// id that is also the bookmark) and the indexes, each an order-statistic red-black tree of record
// ids (libstdc++'s policy-based tree), so that insertion, removal, search and "position of a
// record" all cost O(log n). Not part of the public interface.
#pragma once
#include "platform/db/KWEMemTable.h"
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace kwememtable {

// Id standing for the search key in comparisons (see TMemIndex::Less).
constexpr int64_t KProbe = -2;

struct TMemRecord {
    std::vector<TFieldValue> Values;
    int64_t Ordre = 0;   // position in the natural (insertion) order
    int Tag = 0;
};

struct TKeyPart {
    const TField* Field = nullptr;
    int Column = 0;
    bool Desc = false;
    bool CaseIns = false;
};

// Compares two stored values of one column (null first).
int CompareValues(const TFieldValue& a, const TFieldValue& b, bool caseInsensitive);

struct TStoreData;
struct TMemIndex;

struct TIndexCmp {
    const TMemIndex* Ix = nullptr;
    inline bool operator()(int64_t a, int64_t b) const;
};

using TTree = __gnu_pbds::tree<int64_t, __gnu_pbds::null_type, TIndexCmp, __gnu_pbds::rb_tree_tag,
                               __gnu_pbds::tree_order_statistics_node_update>;

struct TMemIndex {
    TMemIndex(TStoreData& store, QString name, std::vector<TKeyPart> parts, bool unique, bool rowOrder)
        : Store(store), Name(std::move(name)), Parts(std::move(parts)), Unique(unique), RowOrder(rowOrder),
          Tree(TIndexCmp{this})
    {
    }
    TMemIndex(const TMemIndex&) = delete;
    TMemIndex& operator=(const TMemIndex&) = delete;

    // Key of the probe (by part) against a record's columns, over the probe's parts.
    int CompareProbe(const TMemRecord& r) const;
    // Two records over all parts.
    int CompareRecords(const TMemRecord& a, const TMemRecord& b) const;
    bool Less(int64_t a, int64_t b) const
    {
        return Ranks ? Ranks[a - RanksBase] < Ranks[b - RanksBase] : LessByKey(a, b);
    }
    bool LessByKey(int64_t a, int64_t b) const;
    bool SameKey(const std::vector<TFieldValue>& oldValues, const std::vector<TFieldValue>& newValues) const;

    TStoreData& Store;
    QString Name;
    std::vector<TKeyPart> Parts;
    bool Unique;
    bool RowOrder;
    QString Signature;   // fields and options, to know when a definition changed
    // A named index that is not unique is built when it first becomes the current one; until
    // then its tree is empty and no change keeps it.
    bool Built = true;
    TTree Tree;
    // While a tree is refilled from an order computed beforehand (FillTrees), the rank of each
    // record in that order, by id - RanksBase: comparisons then read no record.
    const uint32_t* Ranks = nullptr;
    int64_t RanksBase = 0;
};

bool TIndexCmp::operator()(int64_t a, int64_t b) const
{
    return Ix->Less(a, b);
}

struct TStoreData {
    std::vector<std::unique_ptr<TMemRecord>> Records;
    int64_t Base = 0;   // id of Records[0]; ids are never reused
    int Live = 0;
    int64_t NextOrdre = 0;

    // Records appended during a bulk load and not yet in any index: every id from PendingFrom
    // on (-1: none); the auto-increment counter after each of them.
    int64_t PendingFrom = -1;
    std::vector<int64_t> PendingAutoInc;

    // Search key for comparisons against KProbe.
    const std::vector<TFieldValue>* Probe = nullptr;
    int ProbeParts = 0;
    bool ProbeLow = true;

    TMemRecord* Rec(int64_t id) const
    {
        int64_t s = id - Base;
        return s >= 0 && s < int64_t(Records.size()) ? Records[size_t(s)].get() : nullptr;
    }
};

// Keys of some indexes over every live record, extracted once into compact arrays (one slot per
// key part, texts and blobs copied side by side), so that sorting reads no record again. The
// comparison is that of CompareValues, with the same descending parts and case folding.
class TKeyTable {
public:
    TKeyTable(const TStoreData& store, const std::vector<TMemIndex*>& indexes);
    size_t Count() const { return FIds.size(); }
    int64_t Id(uint32_t k) const { return FIds[k]; }
    // Positions of the records (in id order) sorted as index i orders them: by key, then by
    // natural order, then by id.
    std::vector<uint32_t> Sorted(size_t i) const;
    // Compares the keys of index i of the records at two positions.
    int CompareKeys(size_t i, uint32_t a, uint32_t b) const;

private:
    struct TSlot {
        union {
            int64_t Int;
            double Float;
            uint32_t Offset;   // texts in FTexts, blobs in FBytes
        };
        uint32_t Length = 0;
        uint8_t Kind = 0;      // the TFieldValue alternative (0: null)
        bool Folded = false;   // a text of a case-insensitive part, all ASCII, kept in lower case
    };
    int CompareSlots(const TSlot& a, const TSlot& b, bool caseInsensitive) const;

    const std::vector<TMemIndex*>& FIndexes;
    std::vector<int64_t> FIds;
    std::vector<int64_t> FOrdres;
    std::vector<std::vector<TSlot>> FSlots;   // by index: Count() x parts
    std::vector<char16_t> FTexts;
    std::vector<char> FBytes;
};

// Refills each index's tree with the ids in its order (positions in keys, as Sorted gives them,
// possibly with some left out).
void FillTrees(const TStoreData& store, const TKeyTable& keys, const std::vector<TMemIndex*>& indexes,
               const std::vector<std::vector<uint32_t>>& orders);

}   // namespace kwememtable

struct TKWEMemTable::TColumnCheck {
    const TField* Field = nullptr;
    size_t Column = 0;
    size_t Kind = 0;       // the TFieldValue alternative the field stores
    int MaxLength = 0;     // texts longer than this are cut (0: no limit)
    bool AutoInc = false;
};

struct TKWEMemTable::TStore : kwememtable::TStoreData {
    // Checks of the data columns (ColumnChecks), cleared at each opening and closing.
    std::vector<TColumnCheck> Checks;
    std::vector<size_t> AutoIncColumns;
    bool ChecksBuilt = false;

    std::unique_ptr<kwememtable::TMemIndex> RowOrder;
    std::vector<std::unique_ptr<kwememtable::TMemIndex>> Named;   // one per IndexDefs entry
    std::unique_ptr<kwememtable::TMemIndex> Sort;                 // IndexFieldNames / SortOn
    kwememtable::TMemIndex* Current = nullptr;
    int DefsGeneration = -1;
    bool IndexesBuilt = false;

    // Visible set: the whole current tree, or a materialised list when a range, a master link
    // or a filter applies.
    bool Materialized = false;
    std::vector<int64_t> View;
    // Range bounds on the current index (values by part, both included).
    std::vector<TFieldValue> RangeStart, RangeEnd;
    // Master link: detail columns and the master's current values (MasterActive: applies).
    bool MasterActive = false;
    std::vector<int> MasterColumns;
    std::vector<TFieldValue> MasterValues;
    // Cached tree position, so that walking the records one by one costs O(1) per step.
    mutable kwememtable::TTree::const_iterator CacheIt;
    mutable int CachePos = -1;
    mutable int64_t CacheGen = -1;
    int64_t Generation = 0;

    void AllIndexes(std::vector<kwememtable::TMemIndex*>& out, bool maintainedOnly, bool enabled) const
    {
        out.clear();
        out.push_back(RowOrder.get());
        if (enabled || !maintainedOnly)
            for (const auto& ix : Named)
                if (ix->Built)
                    out.push_back(ix.get());
        if (Sort)
            out.push_back(Sort.get());
    }
};
