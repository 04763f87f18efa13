// Large blocks of memory for the in-memory tables: chunks of a whole number of huge pages, aligned
// on that size and marked for huge pages, taken straight from the system. A chunk given back is
// kept for the next taker, so that the memory of a closed table serves the next tables instead of
// being faulted in anew; what is kept is bounded, and a chunk given back above the bound goes back
// to the system. Thread-safe: a table may be filled on one thread and freed on another.
#pragma once
#include <cstddef>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace kwememtable {

class TReserveMorceaux {
public:
    // Size and alignment of a huge page: every chunk is a multiple of it.
    static constexpr size_t KMorceau = size_t(2) << 20;
    // What the process-wide reserve keeps at most: the rows of a table of 100,000 records of 40
    // columns (131 MB), so that a large table closed serves the next one whole.
    static constexpr size_t KPlafondProcessus = size_t(160) << 20;

    explicit TReserveMorceaux(size_t plafond) : FPlafond(plafond) {}
    ~TReserveMorceaux();
    TReserveMorceaux(const TReserveMorceaux&) = delete;
    TReserveMorceaux& operator=(const TReserveMorceaux&) = delete;

    // The reserve every in-memory table takes its large blocks from (never destroyed, so that a
    // table freed late in the process' exit still finds it).
    static TReserveMorceaux& Processus();

    // Size of the chunk that holds `octets` octets: the next multiple of KMorceau (at least one).
    static size_t Arrondi(size_t octets);
    // A chunk of Arrondi(octets) octets, aligned on KMorceau: one kept of that size when there is
    // one, else a new one from the system (std::bad_alloc when it has none left).
    void* Prendre(size_t octets);
    // Gives back a chunk from Prendre with the same `octets`: kept while the bound allows it, else
    // returned to the system.
    void Rendre(void* morceau, size_t octets);
    // Every chunk kept goes back to the system.
    void Vider();

    size_t Plafond() const { return FPlafond; }
    // Octets kept for later takers.
    size_t Gardes() const;
    // Octets handed out and not given back.
    size_t Pretes() const;

private:
    struct TMorceau {
        void* Adresse = nullptr;
        size_t Octets = 0;
    };
    static void* Allouer(size_t octets);
    static void Liberer(void* morceau, size_t octets);

    const size_t FPlafond;
    mutable std::mutex FVerrou;
    std::vector<TMorceau> FGardes;   // the most recently given back last
    size_t FOctetsGardes = 0;
    size_t FOctetsPretes = 0;
};

// The nodes of the index trees, all small and of a few sizes, carved from chunks of the reserve
// above (TReserveMorceaux::Processus) instead of one allocation each: a tree of a large table is
// built from nodes lying side by side, and freeing it costs no work of the C library (whose fast
// bins, filled by a hundred thousand small frees, were then all merged again by the next large
// free). A node given back serves the next node of its size; once no node is in use any more,
// every chunk goes back to the reserve. Thread-safe: a tree may be built on one thread and freed
// on another. Under AddressSanitizer a node given back stays poisoned until it is taken again.
class TReserveNoeuds {
public:
    // The largest node served, and the sizes served: multiples of KPas.
    static constexpr size_t KPas = 16;
    static constexpr size_t KNoeudMax = 128;

    TReserveNoeuds() = default;
    ~TReserveNoeuds();
    TReserveNoeuds(const TReserveNoeuds&) = delete;
    TReserveNoeuds& operator=(const TReserveNoeuds&) = delete;

    // The reserve of the index trees (never destroyed, as TReserveMorceaux::Processus).
    static TReserveNoeuds& Processus();

    // Whether nodes of `octets` octets come from here (else from operator new).
    static bool Servie(size_t octets) { return octets > 0 && octets <= KNoeudMax; }
    // `n` nodes of `octets` octets (Servie), each aligned on KPas, into `noeuds`: every one or
    // none (std::bad_alloc when the system has no memory left).
    void Prendre(size_t octets, size_t n, void** noeuds);
    void* Prendre(size_t octets)
    {
        void* p = nullptr;
        Prendre(octets, 1, &p);
        return p;
    }
    // Gives back nodes taken with the same `octets`.
    void Rendre(size_t octets, void* const* noeuds, size_t n);
    void Rendre(size_t octets, void* noeud) { Rendre(octets, &noeud, 1); }

    // Nodes in use, and chunks held.
    size_t EnService() const;
    size_t Morceaux() const;

private:
    static constexpr size_t KClasses = KNoeudMax / KPas;
    // Every chunk back to the reserve (the lock held, no node in use).
    void RendreMorceaux();

    mutable std::mutex FVerrou;
    std::vector<void*> FLibres[KClasses];   // by size class
    std::vector<void*> FMorceaux;           // each of TReserveMorceaux::KMorceau octets
    size_t FUtilise = 0;                    // octets carved from the last chunk
    size_t FEnService = 0;
};

// Allocator of the index trees' nodes: one at a time (or a whole build at once, through the
// reserve), from TReserveNoeuds when small enough, else from operator new.
template <class T>
struct TAllocateurNoeuds {
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    template <class U>
    struct rebind {
        using other = TAllocateurNoeuds<U>;
    };
    TAllocateurNoeuds() = default;
    template <class U>
    TAllocateurNoeuds(const TAllocateurNoeuds<U>&) noexcept
    {
    }
    static constexpr bool Reserve() { return TReserveNoeuds::Servie(sizeof(T)) && alignof(T) <= TReserveNoeuds::KPas; }
    T* allocate(size_t n)
    {
        if (n == 1 && Reserve())
            return static_cast<T*>(TReserveNoeuds::Processus().Prendre(sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (!p)
            return;
        if (n == 1 && Reserve())
            TReserveNoeuds::Processus().Rendre(sizeof(T), p);
        else
            ::operator delete(p);
    }
    size_t max_size() const noexcept { return std::numeric_limits<size_t>::max() / sizeof(T); }
    template <class U>
    bool operator==(const TAllocateurNoeuds<U>&) const noexcept
    {
        return true;
    }
};

}   // namespace kwememtable
