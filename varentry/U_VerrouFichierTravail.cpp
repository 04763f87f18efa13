#include "varentry/U_VerrouFichierTravail.h"

#include "platform/win/Identite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens and locks a file exclusively without waiting: the descriptor, -1 when the file cannot be
// opened (or created), -2 when another process holds it. The file locked is checked to be still
// the one at that name (a holder that lets go deletes the user file).
int OuvrirVerrouFichierTravail(const QByteArray& chemin, bool creer)
{
    for (int essai = 0; essai < 50; ++essai) {
        int fd = ::open(chemin.constData(), (creer ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
        if (fd < 0 && creer && errno == EACCES)
            fd = ::open(chemin.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK || e == EAGAIN)
                return -2;
            return -1;
        }
        struct stat ouvert {}, nomme {};
        if (::fstat(fd, &ouvert) == 0 && ::stat(chemin.constData(), &nomme) == 0 && ouvert.st_ino == nomme.st_ino
            && ouvert.st_dev == nomme.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

QString PremiereLigneFichierUtilisateur(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readLine(512)).trimmed();
}

}   // namespace

TVerrouFichierTravail::~TVerrouFichierTravail()
{
    Liberer();
}

QString TVerrouFichierTravail::FichierUtilisateur(const QString& Fichier)
{
    const QFileInfo info(Fichier);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".UTL"));
}

QString TVerrouFichierTravail::IdentiteLocale()
{
    const QString poste = Win::NomOrdinateur();
    const QString utilisateur = Win::NomUtilisateur();
    return poste.isEmpty() ? utilisateur : utilisateur + QStringLiteral(" (poste ") + poste + u')';
}

bool TVerrouFichierTravail::Prendre(const QString& Fichier)
{
    Liberer();
    FDetenteur.clear();
    const QString utl = FichierUtilisateur(Fichier);
    // The user file first: it stays held while the work file is replaced by a new one.
    const int u = OuvrirVerrouFichierTravail(QFile::encodeName(utl), true);
    if (u == -2) {
        FDetenteur = PremiereLigneFichierUtilisateur(utl);
        return false;
    }
    // A folder where no file may be created: the work file's own lock is the only one.
    const int f = OuvrirVerrouFichierTravail(QFile::encodeName(Fichier), false);
    if (f == -2) {
        if (u >= 0)
            ::close(u);
        FDetenteur = PremiereLigneFichierUtilisateur(utl);
        return false;
    }
    FFichier = f;
    FUtilisateur = u;
    FChemin = Fichier;
    if (u >= 0) {
        const QByteArray ligne = IdentiteLocale().toUtf8() + "\n";
        if (::ftruncate(u, 0) == 0)
            (void)::pwrite(u, ligne.constData(), size_t(ligne.size()), 0);
    }
    return true;
}

void TVerrouFichierTravail::Reprendre()
{
    if (!Pris())
        return;
    if (FFichier >= 0) {
        struct stat ouvert {}, nomme {};
        if (::fstat(FFichier, &ouvert) == 0 && ::stat(QFile::encodeName(FChemin).constData(), &nomme) == 0
            && ouvert.st_ino == nomme.st_ino && ouvert.st_dev == nomme.st_dev)
            return;
        ::close(FFichier);
        FFichier = -1;
    }
    const int f = OuvrirVerrouFichierTravail(QFile::encodeName(FChemin), false);
    if (f >= 0)
        FFichier = f;
}

void TVerrouFichierTravail::Liberer()
{
    if (FUtilisateur >= 0) {
        // Deleted while still held: a program waiting for it finds it gone and creates its own.
        ::unlink(QFile::encodeName(FichierUtilisateur(FChemin)).constData());
        ::close(FUtilisateur);
        FUtilisateur = -1;
    }
    if (FFichier >= 0) {
        ::close(FFichier);
        FFichier = -1;
    }
    FChemin.clear();
}
