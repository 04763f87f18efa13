// Large blocks of memory for the in-memory tables: chunks of a whole number of huge pages, aligned
// on that size and marked for huge pages, taken straight from the system. A chunk given back is
// kept for the next taker, so that the memory of a closed table serves the next tables instead of
// being faulted in anew; what is kept is bounded, and a chunk given back above the bound goes back
// to the system. Thread-safe: a table may be filled on one thread and freed on another.
#pragma once
#include <cstddef>
#include <mutex>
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
};

}   // namespace kwememtable
