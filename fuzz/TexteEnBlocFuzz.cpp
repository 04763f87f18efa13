// Texts of a table's cells decoded into shared blocks: any octets read exactly as
// QString::fromUtf8 reads them (then cut to the size given), among other texts of the same block,
// which stay as they were; each text survives its carver.
#include "fuzz/FuzzSupport.h"
#include "platform/db/KWEMemTable_Textes.h"
#include <QList>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

// The first byte gives the cut (0: none); the rest is cut into cells at each byte 0xFF.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int taille = data[0] % 64;
    const QByteArray octets = kwefuzz::Octets(data + 1, size - 1);
    std::vector<QString> textes, attendus;
    {
        kwememtable::TBlocTextes bloc;
        for (const QByteArray& cellule : octets.split('\xFF')) {
            QString attendu = QString::fromUtf8(cellule);
            if (taille > 0 && attendu.size() > taille)
                attendu.truncate(taille);
            textes.push_back(bloc.Decoder(cellule.constData(), cellule.size(), taille));
            attendus.push_back(attendu);
            if (textes.back() != attendus.back() || textes.back().isNull() != attendus.back().isNull()
                || textes.back().utf16()[textes.back().size()] != 0)
                std::abort();
        }
    }
    for (size_t i = 0; i < textes.size(); ++i)
        if (textes[i] != attendus[i])
            std::abort();
    return 0;
}
