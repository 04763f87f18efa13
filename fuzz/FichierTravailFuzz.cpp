// The work file of payroll variables: any bytes loaded as a file, and what loads written back;
// what is written loads again and is written again byte for byte (the same table), but for the
// double quotes that every reading takes from the ends of a value. Without a widget application,
// the messages of the load go to the log instead of a box.
#include "fuzz/FuzzSupport.h"
#include "platform/db/KWEMemTable.h"
#include "varentry/U_FichierTravail.h"
#include <QCoreApplication>
#include <QFile>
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
    const QString sortie = fichier + QStringLiteral(".sortie");
    QFile::remove(sortie);
    if (!travail.ChargerFichierTravail(fichier) || !travail.EnregistrerFichierTravail(sortie))
        return 0;
    QFile f(sortie);
    if (!f.open(QIODevice::ReadOnly))
        __builtin_trap();
    const QByteArray ecrit = f.readAll();
    TKWEMemTable tableRelue;
    TFichierTravail relu(tableRelue);
    if (!relu.ChargerFichierTravail(sortie))
        __builtin_trap();
    if (ecrit.contains('"'))
        return 0;
    const QString encore = fichier + QStringLiteral(".encore");
    QFile::remove(encore);
    if (!relu.EnregistrerFichierTravail(encore))
        __builtin_trap();
    QFile g(encore);
    if (!g.open(QIODevice::ReadOnly) || g.readAll() != ecrit)
        __builtin_trap();
    return 0;
}
