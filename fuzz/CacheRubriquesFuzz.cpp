// The rubrique cache files: a header of another format, version or kind is refused before any
// stream is read; a file read whole gives back its own header when written again, and a refused
// one leaves the table closed and without fields. Only the table's own stream errors may be met
// on the way (they are caught inside and answer false).
#include "fuzz/FuzzSupport.h"
#include "payroll/routines/U_CacheRubriques.h"
#include "platform/db/KWEMemTable.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the kind expected; the rest is the file.
    const TGenreCacheRubriques genre = (data[0] & 1) ? TGenreCacheRubriques::Lignes : TGenreCacheRubriques::Rubriques;
    const QByteArray octets = kwefuzz::Octets(data + 1, size - 1);
    TTamponCacheRubriques entete;
    const bool enteteLue = LireEnteteCacheRubriques(octets, genre, entete);
    if (enteteLue && EcrireEnteteCacheRubriques(genre, entete) != octets.left(KTailleEnteteCacheRubriques))
        std::abort();
    TKWEMemTable table;
    TTamponCacheRubriques lu;
    const bool charge = KWECacheRubriques::ChargerOctets(table, octets, genre, lu);
    if (charge && (!enteteLue || !(lu == entete) || !table.Active()))
        std::abort();
    if (!charge && (table.Active() || table.FieldCount() != 0))
        std::abort();
    return 0;
}
