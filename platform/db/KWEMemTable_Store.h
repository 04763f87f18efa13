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
    bool operator()(int64_t a, int64_t b) const;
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
    bool Less(int64_t a, int64_t b) const;
    bool SameKey(const std::vector<TFieldValue>& oldValues, const std::vector<TFieldValue>& newValues) const;

    TStoreData& Store;
    QString Name;
    std::vector<TKeyPart> Parts;
    bool Unique;
    bool RowOrder;
    QString Signature;   // fields and options, to know when a definition changed
    TTree Tree;
};

struct TStoreData {
    std::vector<std::unique_ptr<TMemRecord>> Records;
    int64_t Base = 0;   // id of Records[0]; ids are never reused
    int Live = 0;
    int64_t NextOrdre = 0;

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
                out.push_back(ix.get());
        if (Sort)
            out.push_back(Sort.get());
    }
};
