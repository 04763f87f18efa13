// The work file of payroll variables: any bytes loaded as a file, and what loads written back.
// Without a widget application, the messages of the load go to the log instead of a box.
#include "fuzz/FuzzSupport.h"
#include "platform/db/KWEMemTable.h"
#include "varentry/U_FichierTravail.h"
#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kwefuzz::Preparer();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fichier = kwefuzz::EcrireFichier(QStringLiteral("variables.csv"), kwefuzz::Octets(data, size));
    TKWEMemTable table;
    TFichierTravail travail(table);
    if (travail.ChargerFichierTravail(fichier))
        travail.EnregistrerFichierTravail(fichier + QStringLiteral(".sortie"));
    return 0;
}
