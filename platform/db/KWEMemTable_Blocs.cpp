// The reserve of large blocks of the in-memory tables (see KWEMemTable_Blocs.h).
#include "platform/db/KWEMemTable_Blocs.h"
#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>

using namespace kwememtable;

// Two layers of reuse sit between the in-memory tables and the system. The lower one hands out
// aligned chunks in multiples of 2 MiB and keeps those given back, up to a bound, for a later
// request of exactly the same rounded size. The upper one cuts chunks into small nodes, with a
// free list per size class, and holds its chunks until no node of any size is in use. Each layer
// has its own mutex; the node lock may be held while the chunk lock is taken, not the reverse.
TReserveMorceaux::~TReserveMorceaux()
{
    Vider();
}

TReserveMorceaux& TReserveMorceaux::Processus()
{
    static TReserveMorceaux* const reserve = new TReserveMorceaux(KPlafondProcessus);
    return *reserve;
}

size_t TReserveMorceaux::Arrondi(size_t octets)
{
    if (octets == 0)
        return KMorceau;
    // Beyond this limit the sum below would wrap round and give a chunk far too small.
    if (octets > SIZE_MAX - KMorceau)
        throw std::bad_alloc();
    // The mask works because KMorceau is a power of two: 3 MiB becomes 5 MiB less one octet, cut
    // down to 4 MiB.
    return (octets + KMorceau - 1) & ~(KMorceau - 1);
}

void* TReserveMorceaux::Prendre(size_t octets)
{
    const size_t taille = Arrondi(octets);
    {
        std::lock_guard<std::mutex> verrou(FVerrou);
        // Searched from the end, so the chunk given back last goes first. Only an equal size
        // matches: a kept chunk of 4 MiB is not split for a request of 2 MiB.
        for (size_t i = FGardes.size(); i-- > 0;) {
            if (FGardes[i].Octets == taille) {
                void* morceau = FGardes[i].Adresse;
                FGardes.erase(FGardes.begin() + std::ptrdiff_t(i));
                FOctetsGardes -= taille;
                FOctetsPretes += taille;
                return morceau;
            }
        }
    }
    // Mapped without the lock, so other threads need not wait for the system; the count rises only
    // afterwards, so a throw leaves it unchanged.
    void* morceau = Allouer(taille);
    std::lock_guard<std::mutex> verrou(FVerrou);
    FOctetsPretes += taille;
    return morceau;
}

void TReserveMorceaux::Rendre(void* morceau, size_t octets)
{
    if (!morceau)
        return;
    const size_t taille = Arrondi(octets);
    {
        std::lock_guard<std::mutex> verrou(FVerrou);
        FOctetsPretes -= std::min(FOctetsPretes, taille);
        if (FOctetsGardes + taille <= FPlafond) {
            // Room was reserved for every chunk the bound allows: this never allocates.
            if (FGardes.capacity() == 0)
                FGardes.reserve(FPlafond / KMorceau + 1);
            // Each chunk kept takes at least KMorceau, so a bound of 160 MiB allows 80 entries,
            // within the 81 places reserved.
            FGardes.push_back({morceau, taille});
            FOctetsGardes += taille;
            return;
        }
    }
    Liberer(morceau, taille);
}

void TReserveMorceaux::Vider()
{
    // Swapped out under the lock and unmapped after it. The swap leaves FGardes without capacity,
    // which makes the next Rendre reserve again.
    std::vector<TMorceau> rendus;
    {
        std::lock_guard<std::mutex> verrou(FVerrou);
        rendus.swap(FGardes);
        FOctetsGardes = 0;
    }
    for (const TMorceau& m : rendus)
        Liberer(m.Adresse, m.Octets);
}

size_t TReserveMorceaux::Gardes() const
{
    std::lock_guard<std::mutex> verrou(FVerrou);
    return FOctetsGardes;
}

size_t TReserveMorceaux::Pretes() const
{
    std::lock_guard<std::mutex> verrou(FVerrou);
    return FOctetsPretes;
}

void* TReserveMorceaux::Allouer(size_t taille)
{
    // Mapped with a huge page's worth more, then cut to an aligned chunk.
    void* brut = mmap(nullptr, taille + KMorceau, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (brut == MAP_FAILED)
        throw std::bad_alloc();
    // For 2 MiB, 4 MiB are mapped: if they start at 5 MiB, debut is 6 MiB, and 1 MiB is cut off
    // before it and 1 MiB after 8 MiB.
    const uintptr_t debut = (uintptr_t(brut) + KMorceau - 1) & ~uintptr_t(KMorceau - 1);
    const size_t avant = size_t(debut - uintptr_t(brut));
    if (avant)
        munmap(brut, avant);
    if (KMorceau - avant)
        munmap(reinterpret_cast<char*>(debut) + taille, KMorceau - avant);
    void* morceau = reinterpret_cast<void*>(debut);
    // A hint only: a refusal changes nothing but the number of page faults.
#ifdef MADV_HUGEPAGE
    madvise(morceau, taille, MADV_HUGEPAGE);
#endif
    return morceau;
}

void TReserveMorceaux::Liberer(void* morceau, size_t taille)
{
    munmap(morceau, taille);
}

// ---- Nodes of the index trees ----

#include "platform/rtl/SousAsan.h"
#if defined(KWE_SOUS_ASAN)
#include <sanitizer/asan_interface.h>
#define KWE_NOEUD_EMPOISONNER(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KWE_NOEUD_SOIGNER(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KWE_NOEUD_EMPOISONNER(p, n) ((void)(p), (void)(n))
#define KWE_NOEUD_SOIGNER(p, n) ((void)(p), (void)(n))
#endif

TReserveNoeuds::~TReserveNoeuds()
{
    std::lock_guard<std::mutex> verrou(FVerrou);
    RendreMorceaux();
}

TReserveNoeuds& TReserveNoeuds::Processus()
{
    static TReserveNoeuds* const reserve = new TReserveNoeuds();
    return *reserve;
}

void TReserveNoeuds::Prendre(size_t octets, size_t n, void** noeuds)
{
    if (!Servie(octets))
        throw std::bad_alloc();
    // 40 octets become 48, the class of index 2; Servie has ruled out 0, which would make the
    // index wrap.
    const size_t taille = (octets + KPas - 1) & ~(KPas - 1);
    std::vector<void*>& libres = FLibres[taille / KPas - 1];
    std::lock_guard<std::mutex> verrou(FVerrou);
    // Room for every node of the class to come back: giving one back then never allocates.
    const size_t place = libres.size() + FEnService + n;
    // FEnService counts nodes of every class, so this is an upper bound for one class. Doubling
    // avoids copying the list at each small growth.
    if (libres.capacity() < place)
        libres.reserve(std::max(place, 2 * libres.capacity()));
    size_t pris = 0;
    try {
        for (; pris < n; ++pris) {
            void* p = nullptr;
            if (!libres.empty()) {
                p = libres.back();
                libres.pop_back();
            } else {
                // A node never straddles two chunks: with nodes of 48 octets, the last 32 octets
                // of a chunk stay unused.
                if (FMorceaux.empty() || FUtilise + taille > TReserveMorceaux::KMorceau) {
                    // Room comes before the chunk: if push_back could throw, the chunk just taken
                    // would be lost.
                    FMorceaux.reserve(FMorceaux.size() + 1);
                    FMorceaux.push_back(TReserveMorceaux::Processus().Prendre(TReserveMorceaux::KMorceau));
                    FUtilise = 0;
                }
                p = static_cast<char*>(FMorceaux.back()) + FUtilise;
                FUtilise += taille;
            }
            KWE_NOEUD_SOIGNER(p, taille);
            noeuds[pris] = p;
        }
    } catch (...) {
        // Nodes already taken, freshly carved ones included, join the free list; FEnService has
        // not yet counted them.
        for (size_t k = 0; k < pris; ++k) {
            KWE_NOEUD_EMPOISONNER(noeuds[k], taille);
            libres.push_back(noeuds[k]);
        }
        if (FEnService == 0)
            RendreMorceaux();
        throw;
    }
    FEnService += n;
}

void TReserveNoeuds::Rendre(size_t octets, void* const* noeuds, size_t n)
{
    if (n == 0)
        return;
    const size_t taille = (octets + KPas - 1) & ~(KPas - 1);
    std::vector<void*>& libres = FLibres[taille / KPas - 1];
    std::lock_guard<std::mutex> verrou(FVerrou);
    for (size_t k = 0; k < n; ++k) {
        KWE_NOEUD_EMPOISONNER(noeuds[k], taille);
        libres.push_back(noeuds[k]);   // within the room Prendre made
    }
    FEnService -= n;
    // Chunks mix nodes of all sizes, so they can leave only when the total count reaches zero.
    if (FEnService == 0)
        RendreMorceaux();
}

void TReserveNoeuds::RendreMorceaux()
{
    // The free lists point into the chunks and must be emptied with them; clear keeps their
    // capacity.
    for (std::vector<void*>& libres : FLibres)
        libres.clear();
    for (void* m : FMorceaux) {
        // The chunk may next serve as a block of records, whose writes AddressSanitizer would
        // report if it stayed poisoned.
        KWE_NOEUD_SOIGNER(m, TReserveMorceaux::KMorceau);
        TReserveMorceaux::Processus().Rendre(m, TReserveMorceaux::KMorceau);
    }
    FMorceaux.clear();
    FUtilise = 0;
}

size_t TReserveNoeuds::EnService() const
{
    std::lock_guard<std::mutex> verrou(FVerrou);
    return FEnService;
}

size_t TReserveNoeuds::Morceaux() const
{
    std::lock_guard<std::mutex> verrou(FVerrou);
    return FMorceaux.size();
}
