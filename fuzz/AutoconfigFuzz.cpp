// The auto-configuration file: its lines decrypted one by one, its values read by key, relative
// folders resolved and the data-server address reconciled with the command line's switches.
// The first byte chooses the switches given (/CNX=, /UUID=, /TRACER), whether the file is named
// autoconfig.kwe (lines decrypted) or not, and whether a line end is added at its end (a file
// that is not whole text is refused with EFOpenError).
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Cryptage.h"
#include "core/U_KWEParametre.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString DossierProgrammeFuzz;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString dossier = kwefuzz::Preparer();
    DossierProgrammeFuzz = dossier + QStringLiteral("/programme");
    QDir().mkpath(DossierProgrammeFuzz);
    KWEProgramme::DeclarerRepertoireExecutable(DossierProgrammeFuzz);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choix = data[0];
    QByteArray octets = kwefuzz::Octets(data + 1, size - 1);
    // A whole file ends with a line end: the reading goes past the bound and text checks then.
    if (choix & 16)
        octets += "\r\n";
    KWEParametre::ToutSupprimer();
    if (choix & 1)
        KWEParametre::Ajouter(QStringLiteral("/CNX=c"));
    if (choix & 2)
        KWEParametre::Ajouter(QStringLiteral("/UUID=u"));
    if (choix & 4)
        KWEParametre::Ajouter(QStringLiteral("/TRACER"));
    const QString nom = (choix & 8) ? QStringLiteral("autoconfig.kwe") : QStringLiteral("config.kwe");
    const QString fichier = kwefuzz::EcrireFichier(nom, octets);
    try {
        ChargerFichierConfiguration(fichier);
        const TParametrageCommun& p = ParametrageCommun();
        for (const QString& v : {p.RepProgramme, p.RepCommun, p.RepCompta, p.RepPaie, p.RepEtat})
            CheminRelatifProgramme(v);
        // Without the switches, the address keeps what the file gave.
        (void)RepertoireBase();
    } catch (const EInOutError&) {
    } catch (const EFOpenError&) {
    }
    ViderParametrageCommun();
    KWEParametre::ToutSupprimer();
    return 0;
}
