// The work file of payroll variables: any bytes loaded as a file, and what loads written back.
// Without a widget application, the messages of the load go to the log instead of a box.
#include "fuzz/FuzzSupport.h"
#include "platform/db/KWEMemTable.h"
#include "varentry/U_FichierTravail.h"
#include <QCoreApplication>
#include <QStringDecoder>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kwefuzz::Preparer();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The UTF-8 check answers as the UTF-8 decoder does.
    {
        const QByteArray octets = kwefuzz::Octets(data, size);
        QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString texte = decodeur.decode(octets);   // decoded when made a QString
        (void)texte;
        if (EstUtf8Valide(octets) == decodeur.hasError())
            __builtin_trap();
    }
    const QString fichier = kwefuzz::EcrireFichier(QStringLiteral("variables.csv"), kwefuzz::Octets(data, size));
    TKWEMemTable table;
    TFichierTravail travail(table);
    if (travail.ChargerFichierTravail(fichier))
        travail.EnregistrerFichierTravail(fichier + QStringLiteral(".sortie"));
    return 0;
}
