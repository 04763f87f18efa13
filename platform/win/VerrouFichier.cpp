#include "platform/win/VerrouFichier.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the file and takes the lock, making sure the file locked is still the one at that name
// (a holder may have deleted it between the opening and the lock).
int OuvrirVerrouille(const QByteArray& chemin, int operation, bool creer)
{
    for (int essai = 0; essai < 100; ++essai) {
        const int fd = ::open(chemin.constData(), O_RDWR | O_CLOEXEC | (creer ? O_CREAT : 0), 0666);
        if (fd < 0)
            return -1;
        if (::flock(fd, operation | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            // A shared lock meets an exclusive one for a moment while the last user leaves (it
            // deletes the file): try again shortly before calling the base held.
            if (e == EWOULDBLOCK && operation == LOCK_SH && essai < 25) {
                ::usleep(20000);
                continue;
            }
            errno = e;
            return -2;
        }
        struct stat ouvert {}, nomme {};
        if (::fstat(fd, &ouvert) == 0 && ::stat(chemin.constData(), &nomme) == 0 && ouvert.st_ino == nomme.st_ino
            && ouvert.st_dev == nomme.st_dev)
            return fd;
        ::close(fd);
        if (!creer) {
            errno = ENOENT;
            return -1;
        }
    }
    return -2;
}

} // namespace

TVerrouFichier::~TVerrouFichier()
{
    Liberer();
}

bool TVerrouFichier::Prendre(const QString& Fichier, bool Exclusif)
{
    Liberer();
    const int fd = OuvrirVerrouille(QFile::encodeName(Fichier), Exclusif ? LOCK_EX : LOCK_SH, true);
    if (fd < 0)
        return false;
    FDescripteur = fd;
    FFichier = Fichier;
    return true;
}

void TVerrouFichier::Liberer()
{
    if (FDescripteur < 0)
        return;
    // The last holder removes the lock file, as Jet does when the last user leaves.
    if (::flock(FDescripteur, LOCK_EX | LOCK_NB) == 0)
        ::unlink(QFile::encodeName(FFichier).constData());
    ::close(FDescripteur);
    FDescripteur = -1;
}

QString TVerrouFichier::FichierVerrou(const QString& Base)
{
    const QFileInfo info(Base);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ldb"));
}

bool TVerrouFichier::SupprimerSiLibre(const QString& Fichier)
{
    const QByteArray chemin = QFile::encodeName(Fichier);
    const int fd = OuvrirVerrouille(chemin, LOCK_EX, false);
    if (fd == -1)
        return errno == ENOENT;
    if (fd < 0)
        return false;
    ::unlink(chemin.constData());
    ::close(fd);
    return true;
}
