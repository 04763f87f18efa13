// Replies of the remote data service as the client reads them: a Select reply, the opening
// reply, the synchronisation replies and the integer replies. Any input must be read or refused
// with TKWEDALException, never crash; a read reply keeps one value per column in every row.
#include "data/U_KWEMoteurWebService_Protocole.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    using P = KWEProtocoleWebService;
    try {
        const TReponseSelect r = P::LireReponseSelect(texte);
        const qsizetype colonnes = r.Colonnes().size();
        if (colonnes > P::MaxColonnes)
            std::abort();
        for (const QStringList& ligne : r.V)
            if (ligne.size() != colonnes)
                std::abort();
    } catch (const TKWEDALException&) {
    }
    try {
        (void)P::LireReponseOuverture(texte).BaseMySQL();
    } catch (const TKWEDALException&) {
    }
    try {
        QStringList far, fnt;
        P::LireReponseSynchroOuverture(texte, far, fnt);
        (void)P::LireContenuFichier(texte);
    } catch (const TKWEDALException&) {
    }
    try {
        (void)P::LireEntier(texte);
    } catch (const TKWEDALException&) {
    }
    (void)P::EstErreurCache(texte);
    return 0;
}
