// Messages of the client-service bridge as the loopback transport reads them: the replies the
// client decodes (and delivers: result, error, events) and the requests the stand-in server
// decodes. Any input is read or refused, never crashes; a message read is written again and reads
// back as the same message.
#include "fuzz/FuzzSupport.h"
#include "platform/pont/PontNET_Http.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

namespace {

bool MemesValeursPontFuzz(const TArgumentsNET& a, const TArgumentsNET& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].Type == b[i].Type && a[i].Texte == b[i].Texte && a[i].Texte.isNull() == b[i].Texte.isNull() &&
              a[i].Booleen == b[i].Booleen && a[i].Entier == b[i].Entier && a[i].Objet == b[i].Objet &&
              (a[i].Reel == b[i].Reel || (a[i].Reel != a[i].Reel && b[i].Reel != b[i].Reel))))
            return false;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray texte = kwefuzz::Octets(data + 1, size - 1);
    QString erreur;
    if (data[0] & 1) {
        TRequetePontNET q;
        if (!DecoderRequetePontNET(texte, q, erreur))
            return 0;
        TRequetePontNET q2;
        if (!DecoderRequetePontNET(EncoderRequetePontNET(q), q2, erreur) || q2.Operation != q.Operation ||
            q2.Membre != q.Membre || q2.Objet != q.Objet || !MemesValeursPontFuzz(q.Arguments, q2.Arguments))
            std::abort();
        return 0;
    }
    TReponsePontNET r;
    if (!DecoderReponsePontNET(texte, r, erreur))
        return 0;
    TReponsePontNET r2;
    if (!DecoderReponsePontNET(EncoderReponsePontNET(r), r2, erreur) || r2.Ok != r.Ok || r2.Message != r.Message ||
        r2.Evenements.size() != r.Evenements.size() || !MemesValeursPontFuzz({r.Resultat}, {r2.Resultat}))
        std::abort();
    for (size_t i = 0; i < r.Evenements.size(); ++i)
        if (r.Evenements[i].Objet != r2.Evenements[i].Objet || r.Evenements[i].Index != r2.Evenements[i].Index ||
            !MemesValeursPontFuzz(r.Evenements[i].Arguments, r2.Evenements[i].Arguments))
            std::abort();
    return 0;
}
