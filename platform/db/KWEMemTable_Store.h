// Inner storage of TKWEMemTable: the records (a row of values each, carved from blocks, addressed
// by a stable id that is also the bookmark) and the indexes, each an order-statistic red-black tree of record
// ids (libstdc++'s policy-based tree), so that insertion, removal, search and "position of a
// record" all cost O(log n). Not part of the public interface.
#pragma once
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Blocs.h"
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <cstdint>
#include <map>
#include <memory>

namespace kwememtable {

// Id standing for the search key in comparisons (see TMemIndex::Less).
constexpr int64_t KProbe = -2;

// Read in place of the values a record does not hold.
inline const TFieldValue KNullValue{};

// Where the values of a packed row lie: a slot for each column it holds (-1: none), the column of
// each slot, and the values of the columns without a slot (null but for the columns Fixed).
// Shared by the packed rows of a table; owned by the pool.
struct TProjection {
    std::vector<int32_t> Slots;           // by column
    std::vector<uint32_t> Columns;        // by slot
    std::vector<TFieldValue> Constants;   // by column
    std::vector<size_t> Fixed;            // columns without a slot whose constant is not null
    static constexpr uint8_t KSlot = 0xFF;
    std::vector<uint8_t> Kinds;           // by column: KSlot, or the kind of its constant
    std::vector<uint32_t> Others;         // the columns without a slot
    // Whether a row of these values reads the same packed with this projection.
    bool Fits(const std::vector<TFieldValue>& values) const;
    // The same for column c alone.
    bool FitsColumn(const std::vector<TFieldValue>& values, size_t c) const;
    // Whether its slots are the first columns, in order, and every other column null: a short
    // row of the slots' values reads the same.
    bool NullTail() const
    {
        if (!Fixed.empty())
            return false;
        for (size_t slot = 0; slot < Columns.size(); ++slot)
            if (Columns[slot] != slot)
                return false;
        return true;
    }
    // The fill's new-record values (by their generation, see TDataSet::FillFreshValues) this
    // projection was matched against, and whether they fit.
    mutable uint64_t FreshGeneration = 0;
    mutable bool FreshFits = false;
};

// The values of one record: a row of one of the store's blocks (see TRecordPool). A record has
// size() values; a plain row holds the first Stored() of them, the others being null: a record
// whose trailing values are null takes no room for them. A packed row (a record of a table read
// in part, TRecordPool::SetPacking) holds only the values of some columns, side by side, the
// others being read from its projection (null, or a value every such row has); the slot before
// its values keeps the projection. A row that holds them all is complete: only a complete row
// gives out its values by pointer or takes new ones.
class TRecordValues {
public:
    const TFieldValue& operator[](size_t i) const
    {
        if (FStored < KPacked)
            return i < FStored ? FData[i] : KNullValue;
        const TProjection& p = Projection();
        if (i >= p.Slots.size())
            return KNullValue;
        const int32_t slot = p.Slots[i];
        return slot >= 0 ? FData[slot] : p.Constants[i];
    }
    // Only within the values a plain row holds.
    TFieldValue& operator[](size_t i)
    {
        Q_ASSERT(FStored < KPacked && i < FStored);
        return FData[i];
    }
    size_t size() const { return FSize; }
    // Values the row holds.
    size_t Stored() const { return FStored & ~KPacked; }
    bool Packed() const { return FStored >= KPacked; }
    bool Complete() const { return FStored == FSize; }
    // The values of a complete row.
    const TFieldValue* data() const
    {
        Q_ASSERT(Complete());
        return FData;
    }
    std::vector<TFieldValue> ToVector() const
    {
        if (Packed()) {
            const TProjection& p = Projection();
            std::vector<TFieldValue> v(p.Constants);
            for (size_t slot = 0; slot < p.Columns.size(); ++slot)
                v[p.Columns[slot]] = FData[slot];
            return v;
        }
        std::vector<TFieldValue> v(FData, FData + FStored);
        v.resize(FSize);
        return v;
    }
    // Takes the values a plain row holds (left moved from): the vector keeps its room for the
    // next record.
    void Take(std::vector<TFieldValue>& values)
    {
        Q_ASSERT(!Packed());
        for (size_t i = 0; i < FStored; ++i)
            FData[i] = std::move(values[i]);
    }

private:
    friend class TRecordPool;
    static constexpr uint32_t KPacked = 0x80000000u;   // in FStored: a packed row
    const TProjection& Projection() const
    {
        return *reinterpret_cast<const TProjection*>(static_cast<intptr_t>(*std::get_if<int64_t>(FData - 1)));
    }
    TFieldValue* FData = nullptr;
    uint32_t FSize = 0;     // 32 bits each: the header of a record stays 32 octets
    uint32_t FStored = 0;
};

struct TMemRecord {
    TRecordValues Values;
    int64_t Ordre = 0;   // position in the natural (insertion) order
    int Tag = 0;
};
static_assert(sizeof(TMemRecord) == 32);

// Records and their rows are carved from blocks of growing size, so that storing a record
// costs no allocation of its own; each length of row has its blocks, and a removed record's
// place is given to the next one whose row has the same length. The rows of a table read in
// part lie apart until completed; their complete rows then share the blocks of their records.
// The first blocks are small, so that a small table stays small; once the pool holds about a
// huge page, its further blocks are chunks of the process-wide reserve (TReserveMorceaux).
// Everything is given back at once by Clear, the chunks to the reserve, for the next tables.
class TRecordPool {
public:
    TRecordPool() = default;
    ~TRecordPool() { Clear(); }
    TRecordPool(const TRecordPool&) = delete;
    TRecordPool& operator=(const TRecordPool&) = delete;
    // A record of `width` null values, order 0 and tag 0, its row complete; with `from`, its
    // values are taken from there instead (left moved from), and when at least half of them are
    // trailing nulls (any trailing null with `shortRow`) its row holds only those before them;
    // with packing set, a record whose values outside the packed columns are those a projection
    // shares (see ProjectionFor) gets a packed row when that takes less room.
    // `fits`: the projection current for the packing (Current), known to fit the values.
    TMemRecord* New(size_t width, std::vector<TFieldValue>* from = nullptr, bool shortRow = false,
                    const TProjection* fits = nullptr);
    // A record of `width` values packed with the projection p (from ProjectionFor, through Current),
    // its slots' values taken from `bySlot` (one per slot, left moved from).
    TMemRecord* NewPacked(size_t width, const TProjection* p, std::vector<TFieldValue>& bySlot)
    {
        return Carve(width, p->Columns.size() + 1, &bySlot, p, true);
    }
    // A record of `width` values whose short row holds `values` (left moved from), the first
    // ones: the others null.
    TMemRecord* NewShort(size_t width, std::vector<TFieldValue>& values)
    {
        return Carve(width, values.size(), &values, nullptr);
    }
    // The projection the next packed row is first matched against (null: none yet).
    const TProjection* Current() const { return FCurrent; }
    // The columns that New packs (none: no packed row). Kept by Clear.
    void SetPacking(std::vector<int> columns);
    const std::vector<int>& Packing() const { return FPacking; }
    // The record's values are cleared and its place kept for a later New.
    void Release(TMemRecord* r);
    // Gives the record a complete row of `width` values instead of its own, for new values to
    // replace them all (TRecordValues::Take): null ones, or its own when it keeps its length.
    void Reshape(TMemRecord* r, size_t width);
    // Gives the record a complete row holding the same values (a packed row's in their columns).
    void Complete(TMemRecord* r);
    void Clear();
    // Blocks taken from the reserve.
    size_t Chunks() const { return FChunks; }
    // Octets of the blocks held, chunks and small blocks.
    size_t Octets() const;

private:
    // One allocation: Count records, then their Count x Width values; the first Used of each
    // are constructed. A block of rows alone (RowsOnly: the rows of packed or short records)
    // holds no record: Live counts its rows in use, and once none is, the block is given back.
    // A block of records without values (Width 0: records whose rows lie apart) also holds, from
    // its end backwards, the complete rows those records are given: Tail values, constructed.
    struct TBlock {
        void* Memory = nullptr;
        size_t Count = 0, Used = 0, Width = 0;
        size_t Chunk = 0;   // a chunk of the reserve: its size in octets (0: from operator new)
        size_t Octets = 0;  // its size
        bool RowsOnly = false;
        size_t Live = 0;
        size_t Tail = 0;
        TMemRecord* Records() const { return static_cast<TMemRecord*>(Memory); }
        TFieldValue* Values() const
        {
            return RowsOnly ? static_cast<TFieldValue*>(Memory) : reinterpret_cast<TFieldValue*>(Records() + Count);
        }
        // The first value of the rows at the end (a block of records without values).
        TFieldValue* TailStart() const { return Values() - Tail; }
        // Octets left between the records and the rows at the end.
        size_t Room() const { return (Count - Used) * sizeof(TMemRecord) - Tail * sizeof(TFieldValue); }
    };
    // The blocks of rows of one length: the one being carved (an index in FBlocks), the one of
    // rows alone being carved, and the released records whose rows have that length.
    struct TSeries {
        size_t Block = SIZE_MAX;
        size_t Rows = SIZE_MAX;
        std::vector<TMemRecord*> Free;
    };
    // A new block of records or rows of `line` octets each (as the last block of its series held
    // `before`), of at least `least` octets: small blocks first, then chunks of the reserve, or,
    // when what is still to come (`coming` octets, 0: not known) is less than a chunk, a block
    // of that size alone.
    TBlock NewBlock(size_t line, size_t before, size_t least = 0, size_t coming = 0);
    // Room for a row of `stored` values in a block of rows alone, not constructed.
    TFieldValue* CarveRow(size_t stored);
    // Room for the complete row of `width` values of a record whose row lay apart, not
    // constructed: at the end of the block its records are carved from, so that the records of
    // a table read in part and their complete rows share one series of blocks, as the records
    // of a table read whole do.
    TFieldValue* CarveCompleteRow(size_t width);
    // The block of rows alone holding the record's row (SIZE_MAX: the row lies in a block of
    // records, or holds no value).
    size_t RowBlockOf(const TRecordValues& v) const;
    // The row, of the block of rows alone `block`, is no longer used.
    void FreeRow(size_t block, TFieldValue* row);
    // The blocks of rows alone by their first octet.
    std::map<const void*, size_t> FRowBlocks;
    // A record whose row holds `stored` values (of `width`), taken from `from` when given; with
    // `packed`, a packed row of its columns (`stored` counting the projection's slot), `from`
    // holding a value by column, or by slot with `bySlot`.
    TMemRecord* Carve(size_t width, size_t stored, std::vector<TFieldValue>* from, const TProjection* packed,
                      bool bySlot = false);
    // A projection of the packed columns that the values fit (null: plain rows from now on).
    const TProjection* ProjectionFor(const std::vector<TFieldValue>& values);
    static constexpr size_t KBlockMax = size_t(96) << 10;
    static constexpr int KMisfitsMax = 8;
    int FMisfits = 0;   // projections made since the packing was set: the last of FProjections
    std::vector<int> FPacking;
    // Every projection a packed row may point to, until Clear.
    std::vector<std::unique_ptr<TProjection>> FProjections;
    const TProjection* FCurrent = nullptr;
    std::vector<TBlock> FBlocks;
    size_t FSmall = 0;    // octets of the small blocks
    size_t FChunks = 0;
    size_t FRowsApart = 0;   // rows in use in the blocks of rows alone: records still to complete
    std::vector<TSeries> FSeries;   // by length of row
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
                               __gnu_pbds::tree_order_statistics_node_update, TAllocateurNoeuds<char>>;

// The index tree, with a whole build from ids already in its order: the nodes are linked at once
// into a balanced tree (O(n), no comparison, no rebalancing, each node's count set once) instead
// of being inserted one by one. Its nodes come from TReserveNoeuds, a whole build's and a whole
// clear's at once.
class TMemTree : public TTree {
public:
    using TTree::TTree;
    TMemTree(const TMemTree&) = delete;
    TMemTree& operator=(const TMemTree&) = delete;
    ~TMemTree() { clear(); }
    // Empties the tree, its nodes given back in one go.
    void clear();
    // Replaces the content by the ids, which must be strictly increasing in the tree's order.
    void FillSorted(const std::vector<int64_t>& ids);
    // Inserts an id not held. One that sorts after every id held (a record appended in the
    // tree's order) is linked after the last node with one comparison instead of a search from
    // the root.
    void Insert(int64_t id);
    bool erase(int64_t id)
    {
        FNodes.clear();
        return TTree::erase(id);
    }

private:
    using TNodePtr = decltype(m_p_head);
    // Insertions go through Insert, which keeps FNodes right.
    using TTree::insert;
    // The nodes of a whole build in the tree's order, kept while no id is added or removed, so
    // that clearing the tree gives them back without walking it (a walk costs a cache miss a
    // node).
    std::vector<TNodePtr> FNodes;
    // Links nodes[0, count) holding ids[0, count) into a balanced subtree under parent; returns
    // its root, nodes[count / 2].
    TNodePtr Link(TNodePtr* nodes, const int64_t* ids, size_t count, size_t depth, size_t blackDepth, TNodePtr parent);
    // The red-black balance restored above a new red node (the tree's own insertion does the
    // same), the subtree sizes above it already counting it.
    void RebalanceAfterInsert(TNodePtr node);
};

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
    bool Less(int64_t a, int64_t b) const { return LessByKey(a, b); }
    bool LessByKey(int64_t a, int64_t b) const;
    bool SameKey(const TRecordValues& oldValues, const std::vector<TFieldValue>& newValues) const;

    TStoreData& Store;
    QString Name;
    std::vector<TKeyPart> Parts;
    bool Unique;
    bool RowOrder;
    QString Signature;   // fields and options, to know when a definition changed
    // A named index that is not unique is built when it first becomes the current one; until
    // then its tree is empty and no change keeps it.
    bool Built = true;
    TMemTree Tree;
};

bool TIndexCmp::operator()(int64_t a, int64_t b) const
{
    return Ix->Less(a, b);
}

struct TStoreData {
    std::vector<TMemRecord*> Records;   // null: a removed record
    TRecordPool Pool;                   // owns the records
    int64_t Base = 0;   // id of Records[0]; ids are never reused
    int Live = 0;
    int64_t NextOrdre = 0;
    // Rows appended hold no room for any trailing null (TKWEMemTable::SetShortRows).
    bool ShortRows = false;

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
        return s >= 0 && s < int64_t(Records.size()) ? Records[size_t(s)] : nullptr;
    }
    // A new record at the end, holding the values (left moved from); fits as TRecordPool::New.
    TMemRecord* AddRecord(std::vector<TFieldValue>& values, const TProjection* fits = nullptr)
    {
        TMemRecord* r = Pool.New(values.size(), &values, ShortRows, fits);
        Records.push_back(r);
        ++Live;
        return r;
    }
    void DropRecord(int64_t id)
    {
        TMemRecord*& r = Records[size_t(id - Base)];
        if (r) {
            Pool.Release(r);
            r = nullptr;
            --Live;
        }
    }
    // Every record goes; ids go on from where they were.
    void ClearRecords()
    {
        Base += int64_t(Records.size());
        Records.clear();
        Pool.Clear();
        Live = 0;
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
    // By natural order, then by position.
    bool NaturalLess(uint32_t a, uint32_t b) const { return FOrdres[a] != FOrdres[b] ? FOrdres[a] < FOrdres[b] : a < b; }
    // Sorted for an index of one integer part without null whose keys span less than 2^32, order
    // holding every position: sorted by key, then natural order, by a radix sort. False for any
    // other index (order then holds the same positions in another order).
    bool SortIntegerKeys(size_t i, std::vector<uint32_t>& order) const;

    const std::vector<TMemIndex*>& FIndexes;
    std::vector<int64_t> FIds;
    std::vector<int64_t> FOrdres;
    std::vector<std::vector<TSlot>> FSlots;   // by index: Count() x parts
    std::vector<char16_t> FTexts;
    std::vector<char> FBytes;
};

// Refills each index's tree with the ids in its order (positions in keys, as Sorted gives them,
// possibly with some left out).
void FillTrees(const TKeyTable& keys, const std::vector<TMemIndex*>& indexes,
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
    // During a bulk load: whether each of Checks refuses a null (its field required), read once.
    std::vector<uint8_t> BulkRequired;
    // During a bulk load, for a fill whose records are stored from the dataset's edit buffer:
    // the fill's new-record values (by generation, see TDataSet::FillFreshValues) checked
    // (FreshOk: none refused, none cut) and, by column, the rank in Checks (-1: none).
    uint64_t FreshGeneration = 0;
    bool FreshOk = false;
    std::vector<int> CheckOfColumn;
    // The last record a fill stored (FillStored: through InternalFillPost, pending): packed, and
    // whether any text was cut (see FillPostKept).
    bool FillStored = false;
    bool FillPacked = false;
    bool FillCut = false;
    // Rows of a fill given by their values (InternalFillRows): a row's values by slot of the
    // projection, which slots the values fill, and by value its slot and its rank in Checks.
    std::vector<TFieldValue> FillSlots;
    std::vector<uint8_t> FillSlotGiven;
    std::vector<size_t> FillSlotOf;
    std::vector<int> FillCheckOf;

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
