// The request line and headers as the stand-in client service's server reads them (before it looks
// at the token or reads any byte of a body). Any input is read or refused with an HTTP status,
// never crashes; what is read holds no line break or control character, and a body length is
// never negative unless absent.
#include "fuzz/FuzzSupport.h"
#include "platform/oxaclient/ServeurOxaClient.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

namespace {

bool SansControleHttpFuzz(const QByteArray& Texte)
{
    for (const char c : Texte)
        if ((uchar(c) < ' ' && c != '\t') || uchar(c) == 0x7f)
            return false;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray texte = kwefuzz::Octets(data, size);
    TRequeteHttpOxaClient q;
    const int statut = LireEnTetesHttpOxaClient(texte, q);
    if (statut != 0) {
        if (statut != 400 && statut != 417 && statut != 505)
            std::abort();
        return 0;
    }
    if (q.Methode.isEmpty() || !q.Chemin.startsWith('/') || q.Chemin.contains(' ') || !SansControleHttpFuzz(q.Methode)
        || !SansControleHttpFuzz(q.Chemin) || !SansControleHttpFuzz(q.Jeton) || q.Longueur < -1 || q.NombreJetons < 0
        || (q.NombreJetons == 0 && !q.Jeton.isEmpty()))
        std::abort();
    // The same headers read again give the same request.
    TRequeteHttpOxaClient r;
    if (LireEnTetesHttpOxaClient(texte, r) != 0 || r.Longueur != q.Longueur || r.Jeton != q.Jeton || r.Fermer != q.Fermer)
        std::abort();
    return 0;
}
