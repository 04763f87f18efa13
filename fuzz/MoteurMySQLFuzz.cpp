// The MySQL engine's readers of outside text: statements through its own rewriting (SELECT and
// action chains, the date-time sums, the Booleans) and the date-time texts a server sends back.
// A rule either rewrites or raises Exception; a date text is read or refused, never more.
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = kwefuzz::Texte(data, size);
    TDateTime d = 0;
    if (TKWEMoteurMySQL::LireDateHeure(texte, d) && !std::isfinite(d))
        std::abort();
    static TKWEMoteurMySQL moteur;
    using TRegle = void (*)(QString&);
    const TRegle regles[] = {
        &TKWEMoteurMySQL::RemplacerDateHeureSerial,
        &TKWEMoteurMySQL::RemplacerBooleens,
        [](QString& s) { moteur.AdapterRequete(s); },
        [](QString& s) { moteur.AdapterRequeteAction(s); },
        // The online copy's setting: literals left in the Jet form, their backslashes doubled.
        [](QString& s) {
            moteur.GestionCaractereEchappement = false;
            try {
                moteur.AdapterRequeteAction(s);
            } catch (...) {
                moteur.GestionCaractereEchappement = true;
                throw;
            }
            moteur.GestionCaractereEchappement = true;
        },
    };
    for (TRegle regle : regles) {
        QString s = texte;
        try {
            regle(s);
        } catch (const Exception&) {
        }
    }
    return 0;
}
