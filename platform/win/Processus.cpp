// Process snapshot stand-in over /proc (see Processus.h).
#include "platform/win/Processus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Win {

namespace {

QString NomDepuisProc(const QString& dossier)
{
    const QString cible = QFile::symLinkTarget(dossier + QStringLiteral("/exe"));
    if (!cible.isEmpty()) {
        QString nom = QFileInfo(cible).fileName();
        // A replaced executable is shown by the kernel with this suffix.
        if (nom.endsWith(QStringLiteral(" (deleted)")))
            nom.chop(10);
        return nom;
    }
    QFile cmd(dossier + QStringLiteral("/cmdline"));
    if (cmd.open(QIODevice::ReadOnly)) {
        const QByteArray tout = cmd.readAll();
        const QByteArray premier = tout.left(tout.indexOf('\0'));
        if (!premier.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(premier)).fileName();
    }
    QFile comm(dossier + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll().trimmed());
    return QString();
}

}  // namespace

std::vector<TInfoProcessus> ListeProcessus()
{
    std::vector<TInfoProcessus> liste;
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return liste;
    const QStringList entrees = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entrees) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        TInfoProcessus info;
        info.Pid = pid;
        info.NomExecutable = NomDepuisProc(proc.filePath(e));
        if (!info.NomExecutable.isEmpty())  // a process that ended while we listed
            liste.push_back(info);
    }
    std::sort(liste.begin(), liste.end(),
              [](const TInfoProcessus& a, const TInfoProcessus& b) { return a.Pid < b.Pid; });
    return liste;
}

}  // namespace Win
