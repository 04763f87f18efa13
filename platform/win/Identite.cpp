// Identity and folder stand-ins of the Windows API (see Identite.h).
#include "platform/win/Identite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace Win {

QString NomOrdinateur()
{
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QString();
    QString nom = QString::fromLocal8Bit(buf);
    const int point = nom.indexOf(QLatin1Char('.'));
    if (point > 0)
        nom.truncate(point);
    return nom;
}

QString NomUtilisateur()
{
    const uid_t uid = geteuid();
    long taille = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (taille <= 0)
        taille = 16384;
    std::vector<char> buf(static_cast<size_t>(taille));
    passwd pw{};
    passwd* res = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_name)
        return QString::fromLocal8Bit(res->pw_name);
    const QByteArray env = qgetenv("USER");
    return QString::fromLocal8Bit(env);
}

QString CheminExecutable()
{
    char buf[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return QString();
    return QString::fromLocal8Bit(buf, static_cast<int>(n));
}

namespace {

// A folder of our own under /tmp: created 0700, and accepted only when it is a real folder (no
// link) owned by us and closed to others, so that nobody can plant files in it beforehand.
QString DossierPrive(const QByteArray& chemin)
{
    if (mkdir(chemin.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    if (lstat(chemin.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return QString();
    if ((st.st_mode & 0077) != 0 && chmod(chemin.constData(), 0700) != 0)
        return QString();
    return QString::fromLocal8Bit(chemin);
}

}  // namespace

QString RepertoireTemporaireUtilisateur()
{
    QString dossier;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    if (!tmpdir.isEmpty()) {
        dossier = QString::fromLocal8Bit(tmpdir);
        if (!QFileInfo(dossier).isDir() && !QDir().mkpath(dossier))
            return QString();
    } else {
        dossier = DossierPrive("/tmp/kwe-" + QByteArray::number(static_cast<qulonglong>(geteuid())));
        if (dossier.isEmpty())
            return QString();
    }
    if (!dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    return dossier;
}

bool EstDebogueurAttache()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lignes = f.readAll().split('\n');
    for (const QByteArray& l : lignes) {
        if (l.startsWith("TracerPid:"))
            return l.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
}

bool EstSessionDistante()
{
    return !qgetenv("SSH_CONNECTION").isEmpty() || !qgetenv("SSH_CLIENT").isEmpty()
           || !qgetenv("XRDP_SESSION").isEmpty();
}

}  // namespace Win
