// The reserve of large blocks of the in-memory tables (see KWEMemTable_Blocs.h).
#include "platform/db/KWEMemTable_Blocs.h"
#include <cstdint>
#include <new>
#include <sys/mman.h>

using namespace kwememtable;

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
    if (octets > SIZE_MAX - KMorceau)
        throw std::bad_alloc();
    return (octets + KMorceau - 1) & ~(KMorceau - 1);
}

void* TReserveMorceaux::Prendre(size_t octets)
{
    const size_t taille = Arrondi(octets);
    {
        std::lock_guard<std::mutex> verrou(FVerrou);
        for (size_t i = FGardes.size(); i-- > 0;) {
            if (FGardes[i].Octets == taille) {
                void* morceau = FGardes[i].Adresse;
                FGardes.erase(FGardes.begin() + std::ptrdiff_t(i));
                FOctetsGardes -= taille;
                return morceau;
            }
        }
    }
    return Allouer(taille);
}

void TReserveMorceaux::Rendre(void* morceau, size_t octets)
{
    if (!morceau)
        return;
    const size_t taille = Arrondi(octets);
    {
        std::lock_guard<std::mutex> verrou(FVerrou);
        if (FOctetsGardes + taille <= FPlafond) {
            // Room was reserved for every chunk the bound allows: this never allocates.
            if (FGardes.capacity() == 0)
                FGardes.reserve(FPlafond / KMorceau + 1);
            FGardes.push_back({morceau, taille});
            FOctetsGardes += taille;
            return;
        }
    }
    Liberer(morceau, taille);
}

void TReserveMorceaux::Vider()
{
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

void* TReserveMorceaux::Allouer(size_t taille)
{
    // Mapped with a huge page's worth more, then cut to an aligned chunk.
    void* brut = mmap(nullptr, taille + KMorceau, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (brut == MAP_FAILED)
        throw std::bad_alloc();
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
