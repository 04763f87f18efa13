// The command-line switches: each line of the input is one argument; the switches the system
// reads are looked up, and the command line is masked as the log shows it.
#include "core/U_KWEParametre.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = kwefuzz::Texte(data, size);
    try {
        KWEParametre::Initialiser(QStringList{QStringLiteral("programme")} + texte.split(QLatin1Char('\n')));
        for (const char* nom : {"/MACRO", "/COULEUR", "/MDPC", "/PASSCRYPTE", "/UUID", "/NOMS", "/DOSSIER", ""}) {
            const QString param = QString::fromLatin1(nom);
            KWEParametre::Existe(param);
            KWEParametre::Lire(param);
            KWEParametre::Lire(param, QLatin1Char(':'), QLatin1Char(' '));
        }
        KWEParametre::MasquerSecrets(KWEParametre::ObtenirChaineComplete());
        KWEParametre::MasquerSecrets(texte);
    } catch (const Exception&) {
    }
    KWEParametre::ToutSupprimer();
    return 0;
}
