// The MySQL engine's readers of outside text: statements through its own rewriting (SELECT and
// action chains, the date-time sums, the Booleans) and the date-time texts a server sends back.
// A rule either rewrites or raises Exception; a date text is read or refused, never more. The same
// text as a line of an account's grants (SHOW GRANTS): a grant read as reaching beyond its schema
// names it, and the grant its correction makes on that schema's exact name is not read so.
#include "data/mysql/U_CompteRestreintMySQL.h"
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
    TDroitTropLarge droit;
    if (LireDroitTropLargeMySQL(texte, droit)) {
        if (droit.Droits.isEmpty() || droit.Compte.isEmpty())
            std::abort();
        if (!droit.Global()) {
            const QString exact = NomSchemaDansDroit(NomExactDuDroit(droit.Schema)).replace(u'`', QStringLiteral("``"));
            TDroitTropLarge apres;
            if (LireDroitTropLargeMySQL(QStringLiteral("GRANT %1 ON `%2`.* TO %3").arg(droit.Droits, exact, droit.Compte), apres))
                std::abort();
        }
    }
    static TKWEMoteurMySQL moteur;
    using TRegle = void (*)(QString&);
    const TRegle regles[] = {
        [](QString& s) { TKWEMoteurMySQL::RemplacerDateHeureSerial(s); },
        [](QString& s) { TKWEMoteurMySQL::RemplacerDateHeureSerial(s, true); },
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
