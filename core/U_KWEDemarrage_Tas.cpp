// The heap of the process, set at start (see InitialiserTasProcessus in U_KWEDemarrage.h).
#include "core/U_KWEDemarrage.h"

#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool ReglerTas()
{
    // A fixed mapping threshold also stops the C library from moving both thresholds on its own.
    if (mallopt(M_MMAP_THRESHOLD, int(KTasBlocMappe)) != 1)
        return false;
    if (mallopt(M_TRIM_THRESHOLD, int(KTasGarde)) != 1)
        return false;
    if (mallopt(M_TOP_PAD, int(KTasGarde)) != 1)
        return false;
    // The heap grows by the pad: a block just below the mapping threshold makes it grow now (the
    // top of the heap may first serve one or two of them). The range is marked for huge pages.
    char* const debut = static_cast<char*>(sbrk(0));
    void* blocs[4] = {};
    for (void*& b : blocs) {
        b = malloc(KTasBlocMappe - 4096);
        if (static_cast<char*>(sbrk(0)) - debut >= std::ptrdiff_t(KTasGarde))
            break;
    }
    char* const fin = static_cast<char*>(sbrk(0));
    for (void* b : blocs)
        free(b);
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t d = (uintptr_t(debut) + page - 1) & ~(page - 1);
    // A hint only: a refusal changes nothing but the number of page faults.
    if (debut != reinterpret_cast<char*>(-1) && fin > reinterpret_cast<char*>(d))
        madvise(reinterpret_cast<void*>(d), size_t(uintptr_t(fin) - d), MADV_HUGEPAGE);
    return true;
}

}   // namespace

bool InitialiserTasProcessus()
{
    static std::once_flag fait;
    static bool regle = false;
    std::call_once(fait, [] { regle = ReglerTas(); });
    return regle;
}
