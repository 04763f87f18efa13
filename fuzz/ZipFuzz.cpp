// Zip archives: any bytes read as an archive (name, password check, ".gz" entries, the places of
// the entries) and extracted into an empty folder, with and without the folders of the entries.
#include "core/U_Zip.h"
#include "core/U_Zip_Plages.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include <QBuffer>
#include <QDir>

namespace {
QString gDossier;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDossier = kwefuzz::Preparer();
    // Small limits: a bomb is refused, not written to the disk.
    TLimitesExtractionZip limites;
    limites.TailleTotaleMax = 16 << 20;
    KWEZip::DefinirLimitesExtraction(limites);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets = kwefuzz::Octets(data, size);
    {
        QBuffer tampon;
        tampon.setData(octets);
        tampon.open(QIODevice::ReadOnly);
        std::vector<TPlageEntreeZip> plages;
        if (LirePlagesEntreesZip(tampon, plages))
            PlagesSeChevauchent(plages);
    }
    const QString archive = kwefuzz::EcrireFichier(QStringLiteral("archive.zip"), octets);
    const QString sortie = QDir(gDossier).filePath(QStringLiteral("sortie"));
    try {
        KWEZip::EstFichierZip(archive);
        KWEZip::RetournerNomFichierDansZip(archive);
        KWEZip::VerifierPresenceGZ(archive);
        KWEZip::TesterMotDePasseZip(archive, QStringLiteral("secret"));
        KWEZip::ExtraireArchive(archive, sortie, QString(), true);
        KWEZip::ExtraireArchive(archive, sortie + QStringLiteral("_plat"), QString(), false);
    } catch (const Exception&) {
    }
    QDir(sortie).removeRecursively();
    QDir(sortie + QStringLiteral("_plat")).removeRecursively();
    return 0;
}
