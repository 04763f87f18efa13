// The record of an installation run in progress ("installation.encours"), and the configuration
// file's text as the installation writes and reads it: any bytes are read; what is read, written
// again, reads back the same.
#include "installation/U_Installation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const TInstallationEnCours e = TInstallationEnCours::Lire(octets);
    const QByteArray texte = e.Texte();
    const TInstallationEnCours relu = TInstallationEnCours::Lire(texte);
    if (relu.Demande != e.Demande || relu.Fichiers != e.Fichiers || relu.Reglages != e.Reglages || relu.Faits != e.Faits
        || relu.Texte() != texte)
        abort();
    // A configuration text encodes to bytes that decode back to it.
    const QString configuration = DecoderFichierConfiguration(octets);
    if (DecoderFichierConfiguration(EncoderFichierConfiguration(configuration)) != configuration)
        abort();
    return 0;
}
