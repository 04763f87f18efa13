/*
 * Creates one temporary folder per process, points the environment at it and writes files there;
 * Preparer must run before EcrireFichier, which reads the folder it stored.
 */
#include "fuzz/FuzzSupport.h"
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace kwefuzz {

namespace {
QString& Dossier()
{
    static QString dossier;
    return dossier;
}
}   // namespace

QString Preparer()
{
    QByteArray modele = QDir::tempPath().toLocal8Bit() + "/kwefuzz-XXXXXX";
    if (!mkdtemp(modele.data()))
        std::abort();
    Dossier() = QString::fromLocal8Bit(modele);
    // Registered after Dossier() has built its static string, so at exit the removal runs before
    // that string is destroyed.
    std::atexit([] { QDir(Dossier()).removeRecursively(); });
    qputenv("TMPDIR", modele);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KWE_REGISTRE", modele + "/registre");
    qputenv("KWE_REGISTRE_MACHINE", modele + "/registre_machine");
    return Dossier();
}

QString EcrireFichier(const QString& nom, const QByteArray& octets)
{
    const QString chemin = QDir(Dossier()).filePath(nom);
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(octets) != octets.size())
        std::abort();
    return chemin;
}

}   // namespace kwefuzz
