// In-memory table: the blocks records are carved from, bulk loading and whole-index builds.
// Records lie apart in memory, so comparing two records in a tree costs a cache miss or two;
// building an index instead extracts the keys of every record once into compact arrays, sorts
// positions over them, and links the tree's nodes in that order at once.
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Store.h"
#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <numeric>
#include <type_traits>
#include <utility>

using namespace kwememtable;

// ---- Record blocks ----

TMemRecord* TRecordPool::New(size_t width, std::vector<TFieldValue>* from, bool shortRow, const TProjection* fits)
{
    size_t stored = width;
    if (from) {
        size_t tenus = width;
        while (tenus > 0 && (*from)[tenus - 1].index() == 0)
            --tenus;
        if (shortRow || tenus * 2 <= width)
            stored = tenus;
        if (!FPacking.empty() && FPacking.size() + 1 < stored) {
            if (const TProjection* p = fits && fits == FCurrent ? fits : ProjectionFor(*from); p && p->Columns.size() + 1 < stored)
                return Carve(width, p->Columns.size() + 1, from, p);
        } else if (shortRow && stored < width && !FPacking.empty() && FPacking.back() + 1 == int(FPacking.size())
                   && !(fits && fits == FCurrent)) {
            // Packed on the first columns, a short row holds them at less cost than a packed row:
            // the projection is learnt all the same, so that the fill's next rows can be stored by
            // lots (TKWEMemTable::InternalFillRows) as such short rows.
            ProjectionFor(*from);
        }
    }
    return Carve(width, stored, from, nullptr);
}

void TRecordPool::SetPacking(std::vector<int> columns)
{
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    FPacking = std::move(columns);
    FCurrent = nullptr;
    FMisfits = 0;
}

bool TProjection::FitsColumn(const std::vector<TFieldValue>& values, size_t c) const
{
    if (c >= Kinds.size() || Kinds[c] == KSlot)
        return true;
    if (values[c].index() != Kinds[c])
        return false;
    if (Constants[c].index() == 0)
        return true;
    const int64_t* x = std::get_if<int64_t>(&values[c]);
    return x ? *x == *std::get_if<int64_t>(&Constants[c]) : values[c] == Constants[c];
}

bool TProjection::Fits(const std::vector<TFieldValue>& values) const
{
    if (values.size() != Kinds.size())
        return false;
    for (const uint32_t c : Others)
        if (values[c].index() != Kinds[c])
            return false;
    // The kinds are those of the constants: integers (flags, counters) compare straight.
    for (size_t c : Fixed)
        if (const int64_t* x = std::get_if<int64_t>(&values[c]); x ? *x != *std::get_if<int64_t>(&Constants[c]) : values[c] != Constants[c])
            return false;
    return true;
}

// The rows of a fill share the values of the columns not loaded (null, or the fields' default
// values): a projection learns them from a row, and holds them once for every row that has them.
// A row that fits none gets a projection of its own, up to a few for a packing; then a plain row.
const TProjection* TRecordPool::ProjectionFor(const std::vector<TFieldValue>& values)
{
    if (FCurrent && FCurrent->Fits(values))
        return FCurrent;
    for (size_t k = FProjections.size() - size_t(FMisfits); k < FProjections.size(); ++k)
        if (FProjections[k].get() != FCurrent && FProjections[k]->Fits(values)) {
            FCurrent = FProjections[k].get();
            return FCurrent;
        }
    if (FMisfits >= KMisfitsMax)
        return nullptr;
    ++FMisfits;
    auto p = std::make_unique<TProjection>();
    const size_t width = values.size();
    p->Slots.assign(width, -1);
    p->Constants.resize(width);
    for (int c : FPacking)
        if (c >= 0 && size_t(c) < width) {
            p->Slots[size_t(c)] = int32_t(p->Columns.size());
            p->Columns.push_back(uint32_t(c));
        }
    p->Kinds.assign(width, TProjection::KSlot);
    for (size_t c = 0; c < width; ++c)
        if (p->Slots[c] < 0) {
            p->Others.push_back(uint32_t(c));
            p->Kinds[c] = uint8_t(values[c].index());
            if (values[c].index() != 0) {
                p->Constants[c] = values[c];
                p->Fixed.push_back(c);
            }
        }
    FCurrent = p.get();
    FProjections.push_back(std::move(p));
    return FCurrent;
}

TMemRecord* TRecordPool::Carve(size_t width, size_t stored, std::vector<TFieldValue>* from, const TProjection* packed,
                               bool bySlot)
{
    if (stored >= FSeries.size())
        FSeries.resize(stored + 1);
    TSeries& serie = FSeries[stored];
    if (!serie.Free.empty()) {
        TMemRecord* r = serie.Free.back();
        serie.Free.pop_back();
        r->Ordre = 0;
        r->Tag = 0;
        r->Values.FSize = uint32_t(width);
        if (packed) {
            TFieldValue* valeurs = r->Values.FData;
            valeurs[0] = int64_t(reinterpret_cast<intptr_t>(packed));
            for (size_t slot = 0; slot < packed->Columns.size(); ++slot)
                valeurs[slot + 1] = std::move((*from)[bySlot ? slot : packed->Columns[slot]]);
            r->Values.FData = valeurs + 1;
            r->Values.FStored = uint32_t(packed->Columns.size()) | TRecordValues::KPacked;
        } else if (from) {
            r->Values.Take(*from);
        }
        return r;
    }
    // A row that does not hold every value (a packed or short row: a table read in part) lies
    // apart from its record, among rows alone: once every row of a block has been completed, the
    // block's memory serves the complete rows.
    TMemRecord* r = nullptr;
    TFieldValue* valeurs = nullptr;
    if (packed || (stored > 0 && stored < width)) {
        r = Carve(width, 0, nullptr, nullptr);
        valeurs = CarveRow(stored);
    } else {
        if (serie.Block == SIZE_MAX || FBlocks[serie.Block].Room() < sizeof(TMemRecord)) {
            TBlock b = NewBlock(sizeof(TMemRecord) + stored * sizeof(TFieldValue),
                                serie.Block == SIZE_MAX ? 4 : FBlocks[serie.Block].Count);
            b.Width = stored;
            FBlocks.push_back(b);
            serie.Block = FBlocks.size() - 1;
        }
        TBlock& b = FBlocks[serie.Block];
        r = new (b.Records() + b.Used) TMemRecord;
        valeurs = b.Values() + b.Used * stored;
        ++b.Used;
        r->Values.FSize = uint32_t(width);
    }
    // Constructed once, straight from the values given when there are some: the block's memory
    // is written a single time.
    if (packed) {
        // The slot of the projection, then the values of its columns.
        new (valeurs) TFieldValue(int64_t(reinterpret_cast<intptr_t>(packed)));
        for (size_t slot = 0; slot < packed->Columns.size(); ++slot)
            new (valeurs + slot + 1) TFieldValue(std::move((*from)[bySlot ? slot : packed->Columns[slot]]));
        r->Values.FData = valeurs + 1;
        r->Values.FStored = uint32_t(packed->Columns.size()) | TRecordValues::KPacked;
        return r;
    }
    if (from)
        std::uninitialized_move_n(from->begin(), stored, valeurs);
    else
        std::uninitialized_value_construct_n(valeurs, stored);
    r->Values.FData = valeurs;
    r->Values.FStored = uint32_t(stored);
    return r;
}

TRecordPool::TBlock TRecordPool::NewBlock(size_t line, size_t before, size_t least, size_t coming)
{
    TBlock b;
    FBlocks.reserve(FBlocks.size() + 1);
    const size_t lignes = (least + line - 1) / line;   // lines the block holds at least
    // The lines still to come, when known (at least a few, so that blocks never go one by one).
    const size_t venir = coming > 0 ? std::max<size_t>(16, (coming + line - 1) / line) : SIZE_MAX;
    if (FSmall < TReserveMorceaux::KMorceau) {
        // Blocks double from a few records up to KBlockMax octets, so that a small table
        // stays small; they stay below the size the C library maps on its own.
        const size_t plafond = std::max<size_t>(16, KBlockMax / line);
        b.Count = std::max(lignes, std::min({plafond, before * 2, venir}));
        b.Memory = ::operator new(b.Count * line);
        b.Octets = b.Count * line;
        FSmall += b.Count * line;
    } else if (const size_t morceau = TReserveMorceaux::Arrondi(std::max(16 * line, least));
               venir < morceau / line) {
        // The rest is known and takes less than a chunk: a block of that size (at least of the
        // small blocks' largest size), so that the last block of a table read to its end holds
        // no room that nothing will use.
        b.Count = std::max({lignes, venir, KBlockMax / line});
        b.Memory = ::operator new(b.Count * line);
        b.Octets = b.Count * line;
    } else {
        // A chunk of huge pages holding at least 16 records: a closed table's chunks serve
        // the next tables instead of being faulted in anew.
        b.Chunk = morceau;
        b.Octets = morceau;
        b.Count = b.Chunk / line;
        b.Memory = TReserveMorceaux::Processus().Prendre(b.Chunk);
        ++FChunks;
    }
    return b;
}

TFieldValue* TRecordPool::CarveRow(size_t stored)
{
    if (stored >= FSeries.size())
        FSeries.resize(stored + 1);
    TSeries& serie = FSeries[stored];
    if (serie.Rows == SIZE_MAX || FBlocks[serie.Rows].Used == FBlocks[serie.Rows].Count) {
        TBlock b = NewBlock(std::max<size_t>(1, stored) * sizeof(TFieldValue),
                            serie.Rows == SIZE_MAX ? 4 : FBlocks[serie.Rows].Count);
        b.Width = stored;
        b.RowsOnly = true;
        FBlocks.push_back(b);
        serie.Rows = FBlocks.size() - 1;
        FRowBlocks.emplace(b.Memory, serie.Rows);
    }
    TBlock& b = FBlocks[serie.Rows];
    TFieldValue* ligne = b.Values() + b.Used * stored;
    ++b.Used;
    ++b.Live;
    ++FRowsApart;
    return ligne;
}

TFieldValue* TRecordPool::CarveCompleteRow(size_t width)
{
    // The series of the row's length too: a record released with it goes to its free list.
    if (width >= FSeries.size())
        FSeries.resize(width + 1);
    TSeries& serie = FSeries[0];
    const size_t octets = width * sizeof(TFieldValue);
    if (serie.Block == SIZE_MAX || FBlocks[serie.Block].Room() < octets) {
        // The rows of the records still to complete are what may come: a table read to its end
        // ends on a block that holds what it needs.
        TBlock b = NewBlock(sizeof(TMemRecord), serie.Block == SIZE_MAX ? 4 : FBlocks[serie.Block].Count, octets,
                            FRowsApart * octets);
        FBlocks.push_back(b);
        serie.Block = FBlocks.size() - 1;
    }
    TBlock& b = FBlocks[serie.Block];
    b.Tail += width;
    return b.TailStart();
}

size_t TRecordPool::RowBlockOf(const TRecordValues& v) const
{
    // A plain row of no value takes no room: its address is the end of its block of records,
    // where a block of rows alone may begin.
    if (!v.Packed() && v.Stored() == 0)
        return SIZE_MAX;
    const TFieldValue* row = v.Packed() ? v.FData - 1 : v.FData;
    auto i = FRowBlocks.upper_bound(static_cast<const void*>(row));
    if (i == FRowBlocks.begin())
        return SIZE_MAX;
    --i;
    const TBlock& b = FBlocks[i->second];
    return row < b.Values() + b.Count * b.Width ? i->second : SIZE_MAX;
}

void TRecordPool::FreeRow(size_t block, TFieldValue* row)
{
    TBlock& b = FBlocks[block];
    for (size_t i = 0; i < b.Width; ++i)
        row[i] = TFieldValue();
    --FRowsApart;
    if (--b.Live > 0)
        return;
    std::destroy_n(b.Values(), b.Used * b.Width);
    b.Used = 0;
    if (FSeries[b.Width].Rows == block)
        FSeries[b.Width].Rows = SIZE_MAX;
    FRowBlocks.erase(b.Memory);
    if (b.Chunk) {
        TReserveMorceaux::Processus().Rendre(b.Memory, b.Chunk);
        --FChunks;
    } else {
        ::operator delete(b.Memory);
    }
    b.Memory = nullptr;
    b.Count = 0;
    b.Octets = 0;
}

size_t TRecordPool::Octets() const
{
    size_t octets = 0;
    for (const TBlock& b : FBlocks)
        octets += b.Octets;
    return octets;
}

void TRecordPool::Release(TMemRecord* r)
{
    TRecordValues& v = r->Values;
    if (v.Packed()) {
        // Back to the plain row it was carved as, the projection's slot included.
        v.FData -= 1;
        v.FStored = (v.FStored & ~TRecordValues::KPacked) + 1;
    }
    for (size_t i = 0; i < v.FStored; ++i)
        v.FData[i] = TFieldValue();
    FSeries[v.FStored].Free.push_back(r);
}

void TRecordPool::Reshape(TMemRecord* r, size_t width)
{
    if (const TRecordValues& v = r->Values;
        width == v.FSize && !v.Complete() && RowBlockOf(v) != SIZE_MAX) {
        // A row among rows alone is freed, as when completed, instead of being kept for a record
        // of its length that a table read in part never makes again.
        Complete(r);
        return;
    }
    TMemRecord* autre = Carve(width, width, nullptr, nullptr);
    std::swap(r->Values, autre->Values);
    Release(autre);
}

void TRecordPool::Complete(TMemRecord* r)
{
    if (r->Values.Complete())
        return;
    TRecordValues& v = r->Values;
    TFieldValue* ancienne = v.Packed() ? v.FData - 1 : v.FData;
    if (const size_t bloc = RowBlockOf(v); bloc != SIZE_MAX) {
        // A row among rows alone: the complete row goes beside the records, and the former one
        // is freed, so that a table read in part and then whole holds what it holds read whole.
        const size_t width = v.FSize;
        TFieldValue* ligne = CarveCompleteRow(width);
        std::uninitialized_value_construct_n(ligne, width);
        if (v.Packed()) {
            const TProjection& p = v.Projection();
            for (size_t c : p.Fixed)
                ligne[c] = p.Constants[c];
            for (size_t slot = 0; slot < p.Columns.size(); ++slot)
                ligne[p.Columns[slot]] = std::move(v.FData[slot]);
        } else {
            std::move(v.FData, v.FData + v.FStored, ligne);
        }
        v.FData = ligne;
        v.FStored = uint32_t(width);
        FreeRow(bloc, ancienne);
        return;
    }
    TMemRecord* autre = Carve(r->Values.FSize, r->Values.FSize, nullptr, nullptr);
    if (r->Values.Packed()) {
        const TProjection& p = r->Values.Projection();
        for (size_t c : p.Fixed)
            autre->Values.FData[c] = p.Constants[c];
        for (size_t slot = 0; slot < p.Columns.size(); ++slot)
            autre->Values.FData[p.Columns[slot]] = std::move(r->Values.FData[slot]);
    } else {
        std::move(r->Values.FData, r->Values.FData + r->Values.FStored, autre->Values.FData);
    }
    std::swap(r->Values, autre->Values);
    Release(autre);
}

void TRecordPool::Clear()
{
    for (TBlock& b : FBlocks) {
        if (!b.Memory)
            continue;
        // Rows may have moved between records (Reshape, Complete), never between blocks'
        // constructed parts.
        std::destroy_n(b.Values(), b.Used * b.Width);
        std::destroy_n(b.TailStart(), b.Tail);
        if (!b.RowsOnly)
            std::destroy_n(b.Records(), b.Used);
        if (b.Chunk)
            TReserveMorceaux::Processus().Rendre(b.Memory, b.Chunk);
        else
            ::operator delete(b.Memory);
    }
    FBlocks.clear();
    FRowBlocks.clear();
    FSeries.clear();
    FProjections.clear();
    FCurrent = nullptr;
    FMisfits = 0;
    FSmall = 0;
    FChunks = 0;
    FRowsApart = 0;
}

// ---- Keys ----

TKeyTable::TKeyTable(const TStoreData& store, const std::vector<TMemIndex*>& indexes)
    : FIndexes(indexes), FSlots(indexes.size())
{
    FIds.reserve(size_t(store.Live));
    FOrdres.reserve(size_t(store.Live));
    for (size_t i = 0; i < indexes.size(); ++i)
        FSlots[i].reserve(size_t(store.Live) * indexes[i]->Parts.size());
    // One pass over the records, every index at once: each record is read a single time.
    for (size_t r = 0; r < store.Records.size(); ++r) {
        const TMemRecord* rec = store.Records[r];
        if (!rec)
            continue;
        FIds.push_back(store.Base + int64_t(r));
        FOrdres.push_back(rec->Ordre);
        for (size_t i = 0; i < indexes.size(); ++i)
            for (const TKeyPart& p : indexes[i]->Parts) {
                const TFieldValue& v = rec->Values[size_t(p.Column)];
                TSlot slot;
                slot.Int = 0;
                slot.Kind = uint8_t(v.index());
                if (const int64_t* x = std::get_if<int64_t>(&v)) {
                    slot.Int = *x;
                } else if (const double* d = std::get_if<double>(&v)) {
                    slot.Float = *d;
                } else if (const QString* t = std::get_if<QString>(&v)) {
                    slot.Offset = uint32_t(FTexts.size());
                    slot.Length = uint32_t(t->size());
                    const char16_t* c = reinterpret_cast<const char16_t*>(t->constData());
                    FTexts.insert(FTexts.end(), c, c + t->size());
                    // An ASCII text compares without case as its lower case does: folded once here.
                    if (p.CaseIns && std::all_of(c, c + t->size(), [](char16_t u) { return u < 0x80; })) {
                        slot.Folded = true;
                        for (auto it = FTexts.end() - t->size(); it != FTexts.end(); ++it)
                            if (*it >= u'A' && *it <= u'Z')
                                *it = char16_t(*it + 32);
                    }
                } else if (const QByteArray* b = std::get_if<QByteArray>(&v)) {
                    slot.Offset = uint32_t(FBytes.size());
                    slot.Length = uint32_t(b->size());
                    FBytes.insert(FBytes.end(), b->constData(), b->constData() + b->size());
                }
                FSlots[i].push_back(slot);
            }
    }
}

// Same order as CompareValues: null first, then by kind, then by value.
int TKeyTable::CompareSlots(const TSlot& a, const TSlot& b, bool caseInsensitive) const
{
    if (a.Kind == 0 || b.Kind == 0)
        return a.Kind == b.Kind ? 0 : (a.Kind == 0 ? -1 : 1);
    if (a.Kind != b.Kind)
        return a.Kind < b.Kind ? -1 : 1;
    switch (a.Kind) {
    case 1:
        return a.Int < b.Int ? -1 : a.Int > b.Int ? 1 : 0;
    case 2:
        return a.Float < b.Float ? -1 : a.Float > b.Float ? 1 : 0;
    case 3: {
        const QStringView x(FTexts.data() + a.Offset, qsizetype(a.Length));
        const QStringView y(FTexts.data() + b.Offset, qsizetype(b.Length));
        // An ASCII text folded beforehand compares without case as its original would.
        return CompareTexts(x, y, caseInsensitive);
    }
    default: {
        const int c = QByteArrayView(FBytes.data() + a.Offset, qsizetype(a.Length))
                          .compare(QByteArrayView(FBytes.data() + b.Offset, qsizetype(b.Length)));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    }
}

int TKeyTable::CompareKeys(size_t i, uint32_t a, uint32_t b) const
{
    const std::vector<TKeyPart>& parts = FIndexes[i]->Parts;
    const TSlot* x = FSlots[i].data() + size_t(a) * parts.size();
    const TSlot* y = FSlots[i].data() + size_t(b) * parts.size();
    for (size_t k = 0; k < parts.size(); ++k) {
        const int c = CompareSlots(x[k], y[k], parts[k].CaseIns);
        if (c != 0)
            return parts[k].Desc ? -c : c;
    }
    return 0;
}

std::vector<uint32_t> TKeyTable::Sorted(size_t i) const
{
    std::vector<uint32_t> order(FIds.size());
    std::iota(order.begin(), order.end(), 0u);
    // Positions follow the ids: equal keys and equal natural orders fall back on the position.
    auto byOrdre = [this](uint32_t a, uint32_t b) { return NaturalLess(a, b); };
    if (FIndexes[i]->RowOrder || FIndexes[i]->Parts.empty()) {
        if (!std::is_sorted(order.begin(), order.end(), byOrdre))
            std::sort(order.begin(), order.end(), byOrdre);
        return order;
    }
    if (SortIntegerKeys(i, order))
        return order;
    auto less = [&](uint32_t a, uint32_t b) {
        const int c = CompareKeys(i, a, b);
        return c != 0 ? c < 0 : byOrdre(a, b);
    };
    // Records often come in the order of a key (a counter, a code): then there is nothing to sort.
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::sort(order.begin(), order.end(), less);
    return order;
}

bool TKeyTable::SortIntegerKeys(size_t i, std::vector<uint32_t>& order) const
{
    if (FIndexes[i]->Parts.size() != 1)
        return false;
    const bool desc = FIndexes[i]->Parts.front().Desc;
    const std::vector<TSlot>& cases = FSlots[i];
    if (!std::all_of(cases.begin(), cases.end(), [](const TSlot& s) { return s.Kind == 1; }))
        return false;
    // The key as an unsigned number in the index's order: the sign bit flipped, every bit for a
    // descending key.
    const auto cle = [&](uint32_t k) {
        const uint64_t u = uint64_t(cases[k].Int) ^ (uint64_t(1) << 63);
        return desc ? ~u : u;
    };
    const auto naturel = [this](uint32_t a, uint32_t b) { return NaturalLess(a, b); };
    if (!std::is_sorted(order.begin(), order.end(), naturel))
        std::sort(order.begin(), order.end(), naturel);
    const size_t n = order.size();
    bool trie = true;
    uint64_t bas = n ? cle(order[0]) : 0, haut = bas;
    for (size_t r = 1; r < n; ++r) {
        const uint64_t c = cle(order[r]);
        trie = trie && cle(order[r - 1]) <= c;
        bas = std::min(bas, c);
        haut = std::max(haut, c);
    }
    if (trie)
        return true;
    if (haut - bas > UINT32_MAX)
        return false;
    // Each record as one word: its key from the smallest in the high half, its rank in the
    // natural order in the low half. Sorting the words by their high half, stably, from the
    // natural order, gives the keys' order with equal keys in natural order; the halves are
    // sorted least significant byte first, a byte every key shares skipped.
    std::vector<uint64_t> mots(n), autres(n);
    std::array<std::array<size_t, 256>, 4> comptes{};
    for (size_t r = 0; r < n; ++r) {
        const uint64_t c = cle(order[r]) - bas;
        mots[r] = (c << 32) | r;
        for (size_t octet = 0; octet < 4; ++octet)
            ++comptes[octet][(c >> (8 * octet)) & 0xFF];
    }
    for (size_t octet = 0; octet < 4; ++octet) {
        std::array<size_t, 256>& c = comptes[octet];
        if (std::find(c.begin(), c.end(), n) != c.end())
            continue;
        size_t debut = 0;
        for (size_t& x : c)
            debut += std::exchange(x, debut);
        const unsigned decalage = unsigned(32 + 8 * octet);
        for (const uint64_t m : mots)
            autres[c[(m >> decalage) & 0xFF]++] = m;
        mots.swap(autres);
    }
    for (size_t r = 0; r < n; ++r)
        autres[r] = order[mots[r] & UINT32_MAX];
    for (size_t r = 0; r < n; ++r)
        order[r] = uint32_t(autres[r]);
    return true;
}

void kwememtable::FillTrees(const TKeyTable& keys, const std::vector<TMemIndex*>& indexes,
                            const std::vector<std::vector<uint32_t>>& orders)
{
    std::vector<int64_t> ids;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const std::vector<uint32_t>& order = orders[i];
        ids.resize(order.size());
        for (size_t r = 0; r < order.size(); ++r)
            ids[r] = keys.Id(order[r]);
        indexes[i]->Tree.FillSorted(ids);
    }
}

// ---- Whole tree builds ----

void TMemTree::FillSorted(const std::vector<int64_t>& ids)
{
    clear();
    const size_t n = ids.size();
    if (n == 0)
        return;
    // Every node first, so that a failed allocation leaves the tree empty and leaks nothing.
    std::vector<TNodePtr> nodes(n);
    using TNode = std::remove_pointer_t<TNodePtr>;
    static_assert(sizeof(TNode) <= TReserveNoeuds::KNoeudMax && alignof(TNode) <= TReserveNoeuds::KPas);
    TReserveNoeuds::Processus().Prendre(sizeof(TNode), n, reinterpret_cast<void**>(nodes.data()));
    // Split at the middle, sizes of sibling subtrees differ by one at most: the levels above
    // floor(log2(n + 1)) are full and black, the nodes of the last, partial level red; every
    // path from the root to a leaf then crosses the same number of black nodes.
    size_t blackDepth = 0;
    while ((size_t(2) << blackDepth) - 1 <= n)
        ++blackDepth;
    Link(nodes.data(), ids.data(), n, 0, blackDepth, m_p_head);
    TNodePtr root = nodes[n / 2];
    m_p_head->m_p_parent = root;
    m_p_head->m_p_left = nodes.front();
    m_p_head->m_p_right = nodes.back();
    m_size = n;
    FNodes = std::move(nodes);
}

void TMemTree::clear()
{
    if (m_size == 0)
        return;
    // Every node in the tree's order (the list of the whole build, or gathered by a walk), then
    // given back at once, the last first: a tree built whole lies in its order in memory, and
    // the next build taking these nodes again finds them in the same order, side by side.
    std::vector<TNodePtr> nodes;
    nodes.swap(FNodes);
    if (nodes.size() != m_size) {
        nodes.clear();
        nodes.reserve(m_size);
    }
    std::vector<TNodePtr> pile;
    for (TNodePtr p = nodes.empty() ? m_p_head->m_p_parent : nullptr; p || !pile.empty();) {
        if (p) {
            pile.push_back(p);
            p = p->m_p_left;
            continue;
        }
        p = pile.back();
        pile.pop_back();
        nodes.push_back(p);
        p = p->m_p_right;
    }
    std::reverse(nodes.begin(), nodes.end());
    TReserveNoeuds::Processus().Rendre(sizeof(*nodes[0]), reinterpret_cast<void* const*>(nodes.data()), nodes.size());
    m_p_head->m_p_parent = nullptr;
    m_p_head->m_p_left = m_p_head;
    m_p_head->m_p_right = m_p_head;
    m_size = 0;
}

void TMemTree::Insert(int64_t id)
{
    FNodes.clear();
    if (m_size == 0 || !get_cmp_fn()(m_p_head->m_p_right->m_value, id)) {
        insert(id);
        return;
    }
    // Linked as the right child of the last node; each node above it then holds one more node
    // below it (one walk up the path, reading no sibling), and each rotation of the rebalancing
    // counts again the two nodes it moves.
    const TNodePtr dernier = m_p_head->m_p_right;
    const TNodePtr node = get_new_node_for_leaf_insert(id, __gnu_pbds::detail::true_type());   // counted in m_size
    node->m_p_parent = dernier;
    node->m_metadata = 1;
    node->m_red = true;
    dernier->m_p_right = node;
    m_p_head->m_p_right = node;
    for (TNodePtr p = dernier; p != m_p_head; p = p->m_p_parent)
        ++p->m_metadata;
    RebalanceAfterInsert(node);
}

void TMemTree::RebalanceAfterInsert(TNodePtr node)
{
    while (node != m_p_head->m_p_parent && node->m_p_parent->m_red) {
        TNodePtr parent = node->m_p_parent;
        TNodePtr grand = parent->m_p_parent;
        const bool aGauche = parent == grand->m_p_left;
        TNodePtr oncle = aGauche ? grand->m_p_right : grand->m_p_left;
        if (oncle && oncle->m_red) {
            parent->m_red = false;
            oncle->m_red = false;
            grand->m_red = true;
            node = grand;
            continue;
        }
        if (aGauche) {
            if (node == parent->m_p_right) {
                node = parent;
                rotate_left(node);
            }
            node->m_p_parent->m_red = false;
            node->m_p_parent->m_p_parent->m_red = true;
            rotate_right(node->m_p_parent->m_p_parent);
        } else {
            if (node == parent->m_p_left) {
                node = parent;
                rotate_right(node);
            }
            node->m_p_parent->m_red = false;
            node->m_p_parent->m_p_parent->m_red = true;
            rotate_left(node->m_p_parent->m_p_parent);
        }
    }
    m_p_head->m_p_parent->m_red = false;
}

TMemTree::TNodePtr TMemTree::Link(TNodePtr* nodes, const int64_t* ids, size_t count, size_t depth, size_t blackDepth,
                                  TNodePtr parent)
{
    if (count == 0)
        return nullptr;
    const size_t mid = count / 2;
    TNodePtr p = nodes[mid];
    const size_t right = count - mid - 1;
    // The left subtree first, then the node, then the right subtree: nodes are written in the
    // order they lie in memory, each once with its id, its links (the children's addresses known
    // from the split alone), its colour and its count. A leaf is written here, without a call.
    const auto ecrire = [blackDepth](TNodePtr n, int64_t id, TNodePtr gauche, TNodePtr droite, TNodePtr parent,
                                     size_t profondeur, size_t taille) {
        new (const_cast<void*>(static_cast<const void*>(&n->m_value))) int64_t(id);
        n->m_p_left = gauche;
        n->m_p_right = droite;
        n->m_p_parent = parent;
        n->m_red = profondeur >= blackDepth;
        n->m_metadata = taille;   // the order statistics: the size of the subtree
    };
    if (mid == 1)
        ecrire(nodes[0], ids[0], nullptr, nullptr, p, depth + 1, 1);
    else if (mid > 1)
        Link(nodes, ids, mid, depth + 1, blackDepth, p);
    ecrire(p, ids[mid], mid ? nodes[mid / 2] : nullptr, right ? nodes[mid + 1 + right / 2] : nullptr, parent, depth, count);
    if (right == 1)
        ecrire(nodes[mid + 1], ids[mid + 1], nullptr, nullptr, p, depth + 1, 1);
    else if (right > 1)
        Link(nodes + mid + 1, ids + mid + 1, right, depth + 1, blackDepth, p);
    return p;
}

// ---- Bulk loading ----

void TKWEMemTable::BeginBulkLoad()
{
    CheckActive();
    if (FBulkLoadDepth++ == 0)
        SyncIndexes();   // the indexes the records will join are those of now
}

void TKWEMemTable::EndBulkLoad()
{
    if (FBulkLoadDepth == 0 || --FBulkLoadDepth > 0)
        return;
    FStore->BulkRequired.clear();
    FStore->FreshGeneration = 0;
    if (FStore->PendingFrom < 0)
        return;
    // The records stored before a refused one join the table even when it raises.
    try {
        FlushPending();
    } catch (const EKWEMemTableDupKey&) {
        Resync();
        DataEvent(deDataSetChange);
        throw;
    }
    Resync();
    DataEvent(deDataSetChange);
}

TBookmark TKWEMemTable::StorePending(std::vector<TFieldValue>& values, const TProjection* fits)
{
    ColumnChecks();
    TStore& s = *FStore;
    AssignAutoInc(values, true);
    const TBookmark id = s.Base + int64_t(s.Records.size());
    s.NextOrdre += 1024;
    TMemRecord* r = s.AddRecord(values, fits);
    r->Ordre = s.NextOrdre;
    s.FillPacked = r->Values.Packed();
    if (!s.AutoIncColumns.empty())
        s.PendingAutoInc.push_back(FAutoIncMax);
    if (s.PendingFrom < 0)
        s.PendingFrom = id;
    return id;
}

void TKWEMemTable::FlushPending()
{
    TStore& s = *FStore;
    if (s.PendingFrom < 0)
        return;
    const int64_t first = s.PendingFrom;
    s.PendingFrom = -1;
    std::vector<int64_t> autoInc;
    autoInc.swap(s.PendingAutoInc);
    std::vector<TMemIndex*> indexes;
    s.AllIndexes(indexes, false, true);   // every tree built: the row order, the named indexes, a sort
    if (indexes.size() == 1) {
        // The row order alone: the pending records come after every other one (their natural
        // orders were taken last), in the order they were stored, so the tree is the records
        // it holds followed by them, with no key read.
        TMemTree& tree = s.RowOrder->Tree;
        const int64_t end = s.Base + int64_t(s.Records.size());
        std::vector<int64_t> ids;
        ids.reserve(tree.size() + size_t(end - first));
        ids.assign(tree.begin(), tree.end());
        for (int64_t id = first; id < end; ++id)
            if (s.Rec(id))
                ids.push_back(id);
        tree.FillSorted(ids);
        ++s.Generation;
        if (s.Materialized)
            RebuildView();
        return;
    }
    TKeyTable keys(s, indexes);
    std::vector<std::vector<uint32_t>> orders(indexes.size());
    // Stored one by one, the first record whose key another record stored before it has in a
    // unique index would have been refused, and the loading would have stopped there.
    int64_t refused = INT64_MAX;
    const TMemIndex* refusedBy = nullptr;
    for (size_t i = 0; i < indexes.size(); ++i) {
        orders[i] = keys.Sorted(i);
        if (!indexes[i]->Unique)
            continue;
        const std::vector<uint32_t>& order = orders[i];
        // Equal keys follow the natural order: each record after the first of a run is a duplicate.
        for (size_t r = 1; r < order.size(); ++r)
            if (const int64_t id = keys.Id(order[r]); id >= first && id < refused
                && keys.CompareKeys(i, order[r - 1], order[r]) == 0) {
                refused = id;
                refusedBy = indexes[i];
            }
    }
    if (refusedBy) {
        const int64_t end = s.Base + int64_t(s.Records.size());
        for (int64_t id = refused; id < end; ++id)
            s.DropRecord(id);
        if (!autoInc.empty())
            FAutoIncMax = autoInc[size_t(refused - first)];   // the refused record had taken its value
        for (std::vector<uint32_t>& order : orders)
            std::erase_if(order, [&](uint32_t k) { return keys.Id(k) >= refused; });
    }
    FillTrees(keys, indexes, orders);
    ++s.Generation;
    if (s.Materialized)
        RebuildView();
    if (refusedBy)
        throw EKWEMemTableDupKey(QStringLiteral("Valeur de clé en double dans l'index '%1'").arg(refusedBy->Name));
}

namespace {

// The live records' ids when they lie in the index's order as stored (rows read in key order:
// natural order rising with the ids, and each key above the one before, or not below for an index
// that is not unique), compared by the index itself; false otherwise.
bool IdsInIndexOrder(const TStoreData& s, const TMemIndex& ix, std::vector<int64_t>& ids)
{
    ids.clear();
    ids.reserve(size_t(s.Live));
    const TMemRecord* avant = nullptr;
    for (size_t r = 0; r < s.Records.size(); ++r) {
        const TMemRecord* rec = s.Records[r];
        if (!rec)
            continue;
        if (avant && rec->Ordre <= avant->Ordre)
            return false;
        if (avant && !ix.RowOrder) {
            int c = 0;
            for (const TKeyPart& p : ix.Parts) {
                const TFieldValue& x = avant->Values[size_t(p.Column)];
                const TFieldValue& y = rec->Values[size_t(p.Column)];
                // An integer key (the usual counter) compares straight.
                const int64_t* a = std::get_if<int64_t>(&x);
                const int64_t* b = std::get_if<int64_t>(&y);
                c = a && b ? (*a < *b ? -1 : *a > *b) : CompareValues(x, y, p.CaseIns);
                if (c != 0) {
                    c = p.Desc ? -c : c;
                    break;
                }
            }
            if (c > 0 || (c == 0 && ix.Unique))
                return false;
        }
        ids.push_back(s.Base + int64_t(r));
        avant = rec;
    }
    return true;
}

}   // namespace

void TKWEMemTable::BuildIndexes(const std::vector<TMemIndex*>& toBuild)
{
    if (toBuild.empty())
        return;
    const TStore& s = *FStore;
    // An index whose order is that of the records as stored takes their ids without a sort.
    std::vector<TMemIndex*> indexes;
    std::vector<int64_t> ids;
    for (TMemIndex* ix : toBuild)
        if (IdsInIndexOrder(s, *ix, ids))
            ix->Tree.FillSorted(ids);
        else
            indexes.push_back(ix);
    if (indexes.empty())
        return;
    TKeyTable keys(s, indexes);
    std::vector<std::vector<uint32_t>> orders(indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i) {
        orders[i] = keys.Sorted(i);
        if (indexes[i]->Unique)
            for (size_t r = 1; r < orders[i].size(); ++r)
                if (keys.CompareKeys(i, orders[i][r - 1], orders[i][r]) == 0)
                    throw EKWEMemTableDupKey(QStringLiteral("Valeur de clé en double dans l'index '%1'").arg(indexes[i]->Name));
    }
    FillTrees(keys, indexes, orders);
}
