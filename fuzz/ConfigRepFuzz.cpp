// The settings file of the working environments ("Configuration_repertoires.cfg"): its bytes cut
// into lines (byte-order marks honoured), each line read as the 28-field line of one environment;
// a line that reads is written again and must read back as the same line, and a line the import
// takes must be taken again once written.
#include "environments/U_ConfigRep.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString dossier = kwefuzz::Preparer();
    // Private settings hives (none exists: every setting reads as missing).
    qputenv("KWE_REGISTRE", QDir(dossier).filePath(QStringLiteral("hkcu")).toLocal8Bit());
    qputenv("KWE_REGISTRE_MACHINE", QDir(dossier).filePath(QStringLiteral("hklm")).toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lignes = LignesFichierConfiguration(kwefuzz::Octets(data, size));
    for (const QString& ligne : lignes) {
        TConfigRep lue;
        if (!lue.LireTexte(ligne))
            continue;
        const QString texte = lue.Texte();
        if (texte.count(QLatin1Char(';')) != 27)
            std::abort();
        TConfigRep relue;
        if (!relue.LireTexte(texte) || relue.Texte() != texte)
            std::abort();
        // A line the import takes must give, written again, a line the import takes as the same
        // environment.
        TConfigRep recevable;
        if (!LireLigneConfigurationRepertoires(ligne, recevable))
            continue;
        TConfigRep reprise;
        if (!LireLigneConfigurationRepertoires(recevable.Texte(), reprise) || reprise.Texte() != recevable.Texte())
            std::abort();
    }
    return 0;
}
