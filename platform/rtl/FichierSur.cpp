/*
 * Replaces a file in one step: the bytes go to a temporary file in the target's folder, which is
 * synced and renamed over the target, so a reader finds the old content or the new. The
 * constructor runs Preparer, Ecrire may then be called repeatedly, and Valider publishes; an
 * object destroyed before that deletes its temporary file and leaves the target alone. The first
 * errno is kept in FErreur and Cause words it for the user. Functions with an Erreur parameter
 * return false on failure, the others raise. Ajouter works differently: it writes in place under a
 * lock.
 */
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Exception.h"
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <QElapsedTimer>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask, read without changing it (umask() would race other threads' creations).
mode_t MasqueCreation()
{
    // Read once, on first use; a later change of the umask is not seen.
    static const mode_t masque = [] {
        QFile f(QStringLiteral("/proc/self/status"));
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lignes = f.readAll().split('\n');
            for (const QByteArray& l : lignes)
                if (l.startsWith("Umask:")) {
                    bool ok = false;
                    // The value is octal text: "0022" is read as 022.
                    const uint v = l.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return mode_t(v & 0777);
                }
        }
        // Used when the line cannot be read; new files then get 0666 & ~022 = 0644.
        return mode_t(022);
    }();
    return masque;
}

// Writes everything; false with errno set.
bool EcrireTout(int fd, const char* p, qsizetype n)
{
    while (n > 0) {
        // A write may take fewer bytes than asked, so the loop moves on by what was accepted. An
        // interrupted call is simply repeated.
        const ssize_t e = ::write(fd, p, size_t(n));
        if (e < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero return sets no errno and could loop for ever; EIO gives the callers a cause to
        // report.
        if (e == 0) {
            errno = EIO;
            return false;
        }
        p += e;
        n -= e;
    }
    return true;
}

// Opens a regular file for reading without following a link at its name.
int OuvrirSource(const QString& Chemin, struct stat& Etat, int& Erreur)
{
    // O_NOFOLLOW makes a link at the last component fail with ELOOP; links higher in the path are
    // still followed.
    const int fd = ::open(QFile::encodeName(Chemin).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        Erreur = errno;
        return -1;
    }
    // The type is checked on the open descriptor, so it describes the very file that will be read.
    // Etat also serves the callers: Copier takes the mode from it, Lire the size.
    if (::fstat(fd, &Etat) != 0 || !S_ISREG(Etat.st_mode)) {
        Erreur = S_ISDIR(Etat.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    // Back to blocking reads (O_NONBLOCK only kept a FIFO from holding the open).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Writes to the safe file through its checked routine.
class TPeripheriqueSur : public QIODevice {
public:
    explicit TPeripheriqueSur(TFichierSur& Fichier) : FFichier(Fichier) {}
    // Bytes go out in the order received, with no seeking back.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        // A writer using the device expects -1, not an exception. The error is not lost if it
        // ignores that: Ecrire has left FErreur set, and Valider raises on it.
        try {
            FFichier.Ecrire(QByteArrayView(data, len));
            return len;
        } catch (const Exception& e) {
            setErrorString(e.Message());
            return -1;
        }
    }

private:
    TFichierSur& FFichier;
};

}   // namespace

TFichierSur::TFichierSur(const QString& Chemin, int Mode) : FChemin(Chemin)
{
    Preparer(Mode);
    // The destructor does not run when a constructor raises, so Preparer must hold no descriptor
    // on failure. It does not: each refusal closes the folder and comes while no temporary file is
    // open.
    if (FErreur != 0)
        LeverCreation();
}

// Leaves the failure in FErreur for the caller to test; Ecrire and Valider raise with that cause
// if it is ignored.
TFichierSur::TFichierSur(const QString& Chemin, int Mode, SansLever) : FChemin(Chemin)
{
    Preparer(Mode);
}

void TFichierSur::LeverCreation() const
{
    throw EFCreateError(QStringLiteral("Impossible de créer le fichier \"%1\". %2")
                            .arg(QDir::toNativeSeparators(FChemin), Cause(FErreur)));
}

void TFichierSur::Preparer(int Mode)
{
    const QFileInfo info(FChemin);
    const QString nom = info.fileName();
    const QString dossier = info.absolutePath();
    // Resets the descriptor after closing it, so the destructor does not close it again.
    auto refuser = [&](int erreur) {
        FErreur = erreur;
        if (FDossier >= 0)
            ::close(FDossier);
        FDossier = -1;
    };
    // A path ending in a slash has an empty file name and is reported as a folder.
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String(".."))
        return refuser(EISDIR);
    // The folder stays open for the object's life. Creation, checks, rename and removal all go
    // through this descriptor, so they hit the same folder even if its path is changed meanwhile.
    FDossier = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (FDossier < 0) {
        int erreur = errno;
        // A link in the folder's place answers ENOTDIR or ELOOP: say it is a link.
        struct stat lien {};
        if ((erreur == ENOTDIR || erreur == ELOOP)
            && ::lstat(QFile::encodeName(dossier).constData(), &lien) == 0 && S_ISLNK(lien.st_mode))
            erreur = ELOOP;
        return refuser(erreur);
    }
    FNomCible = QFile::encodeName(nom);
    struct stat etat {};
    if (::fstatat(FDossier, FNomCible.constData(), &etat, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(etat.st_mode))
            return refuser(S_ISLNK(etat.st_mode) ? ELOOP : S_ISDIR(etat.st_mode) ? EISDIR : EINVAL);
        // By default the replaced file's mode is kept. Otherwise the two are intersected: an
        // existing 0644 with 0600 asked gives 0600, and so does 0600 with 0644 asked.
        FMode = int(etat.st_mode & 07777);
        if (Mode != ModeParDefaut)
            FMode &= Mode;   // never wider than the file replaced, nor than asked
    } else if (errno == ENOENT) {
        // Valider sets the mode with fchmod, which ignores the umask, so the default has to apply
        // it here. A mode asked for explicitly is taken as it is.
        FMode = Mode != ModeParDefaut ? Mode & 07777 : int(0666 & ~MasqueCreation());
    } else {
        return refuser(errno);
    }
    // Another name is tried only when the drawn one exists; any other error ends the loop at once.
    for (int essai = 0; essai < 100 && FFd < 0; ++essai) {
        FNomTemporaire = "." + FNomCible + "." + QByteArray::number(QRandomGenerator::system()->generate(), 36) + ".tmp";
        // O_EXCL guarantees that the file is created here and was not already present. It stays
        // 0600 until Valider, so other users cannot read unfinished content. Being in the target's
        // folder, it can be renamed without crossing file systems.
        FFd = ::openat(FDossier, FNomTemporaire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FFd < 0 && errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        // No file was created under this name, so Abandonner must find nothing to delete.
        FNomTemporaire.clear();
        return refuser(errno);
    }
    FTemporaire = QDir(dossier).filePath(QFile::decodeName(FNomTemporaire));
}

TFichierSur::~TFichierSur()
{
    // The device holds a reference to this object and goes before the descriptors do.
    FPeripherique.reset();
    if (!FValide)
        Abandonner();
    if (FDossier >= 0)
        ::close(FDossier);
}

// Can be called repeatedly: the descriptor and the name are reset once used, so a second call does
// nothing.
void TFichierSur::Abandonner() noexcept
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (FDossier >= 0 && !FNomTemporaire.isEmpty()) {
        ::unlinkat(FDossier, FNomTemporaire.constData(), 0);
        FNomTemporaire.clear();
    }
}

void TFichierSur::Echec(int Erreur, const QString& Etape)
{
    // The first cause wins. After a full disk, a later Ecrire or Valider finds the descriptor
    // closed but still reports the full disk rather than EBADF.
    if (FErreur == 0)
        FErreur = Erreur;
    // Removes the temporary file before raising; the target has not been touched.
    Abandonner();
    Q_UNUSED(Etape);
    throw EWriteError(QStringLiteral("Impossible d'enregistrer le fichier \"%1\". %2")
                          .arg(QDir::toNativeSeparators(FChemin), Cause(FErreur)));
}

void TFichierSur::Ecrire(QByteArrayView Octets)
{
    // The descriptor is closed after a failure and after Valider; in the second case there is no
    // earlier cause and EBADF is used.
    if (FFd < 0)
        Echec(FErreur ? FErreur : EBADF, QStringLiteral("write"));
    if (!EcrireTout(FFd, Octets.data(), Octets.size()))
        Echec(errno, QStringLiteral("write"));
}

// Created on first request and owned by this object. The pointer is good until Valider or
// destruction.
QIODevice* TFichierSur::Peripherique()
{
    if (!FPeripherique) {
        FPeripherique = std::make_unique<TPeripheriqueSur>(*this);
        // Unbuffered, so each write reaches Ecrire at once and its failure comes back to the call
        // that caused it.
        FPeripherique->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    return FPeripherique.get();
}

void TFichierSur::Valider()
{
    // A second call after success does nothing.
    if (FValide)
        return;
    if (FPeripherique) {
        FPeripherique->close();
        FPeripherique.reset();
    }
    if (FFd < 0 || FErreur != 0)
        Echec(FErreur ? FErreur : EBADF, QStringLiteral("valider"));
    // A library may have written the temporary file by its name: it must still be the regular
    // file created here.
    struct stat etat {};
    struct stat nomme {};
    if (::fstat(FFd, &etat) != 0)
        Echec(errno, QStringLiteral("fstat"));
    if (::fstatat(FDossier, FNomTemporaire.constData(), &nomme, AT_SYMLINK_NOFOLLOW) != 0)
        Echec(errno, QStringLiteral("fstatat"));
    // Inode and device together identify a file. A library that saved by renaming another file
    // over this name would leave FFd on the old one, and the sync below would cover the wrong
    // bytes.
    if (!S_ISREG(nomme.st_mode) || nomme.st_ino != etat.st_ino || nomme.st_dev != etat.st_dev)
        Echec(ELOOP, QStringLiteral("fstatat"));
    if (::fchmod(FFd, mode_t(FMode)) != 0)
        Echec(errno, QStringLiteral("fchmod"));
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file. EINVAL means that this file cannot be synced and is accepted.
    if (::fsync(FFd) != 0 && errno != EINVAL)
        Echec(errno, QStringLiteral("fsync"));
    const int fd = FFd;
    // Cleared before close: a descriptor must not be closed twice, even when close reports an
    // error, as its number may already be in use elsewhere.
    FFd = -1;
    // Some file systems report a failed write only at close, so the result counts before the
    // target is replaced.
    if (::close(fd) != 0) {
        // Saved first, because unlinkat may change errno.
        const int e = errno;
        ::unlinkat(FDossier, FNomTemporaire.constData(), 0);
        FNomTemporaire.clear();
        Echec(e, QStringLiteral("close"));
    }
    // Runs when the new content is complete and the target still holds the old. If it raises, the
    // destructor deletes the temporary file.
    if (SurAvantRemplacement)
        SurAvantRemplacement(FChemin);
    // The name may have become a link or a folder since: a link is replaced, never followed; a
    // folder is refused by the rename itself.
    if (::renameat(FDossier, FNomTemporaire.constData(), FDossier, FNomCible.constData()) != 0)
        Echec(errno, QStringLiteral("rename"));
    // The name now belongs to the target. Clearing it and setting FValide keep the destructor from
    // removing anything.
    FNomTemporaire.clear();
    FValide = true;
    ::fsync(FDossier);   // the rename made durable where the file system allows it
}

// One hook shared by all objects of the class; empty by default.
std::function<void(const QString&)> TFichierSur::SurAvantRemplacement;

// Selects by name alone, so no save to the same target should be under way: its temporary file
// would match too. Returns the number of files removed.
int TFichierSur::SupprimerTemporairesRestes(const QString& Chemin)
{
    // The names Preparer gives: "." + the target's name + "." + a random number in base 36 + ".tmp".
    const QFileInfo cible(Chemin);
    const QString debut = QLatin1Char('.') + cible.fileName() + QLatin1Char('.');
    const QDir dossier = cible.absoluteDir();
    int supprimes = 0;
    // The names begin with a dot, so the listing needs QDir::Hidden to show them.
    for (const QString& nom : dossier.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The 4 is the length of ".tmp"; at least one character must remain between the two ends.
        // For "a.txt", ".a.txt.1k9z.tmp" has 15 characters, and 15 - 7 - 4 leaves "1k9z".
        if (!nom.startsWith(debut) || !nom.endsWith(QLatin1String(".tmp")) || nom.size() <= debut.size() + 4)
            continue;
        const QStringView aleatoire = QStringView(nom).mid(debut.size(), nom.size() - debut.size() - 4);
        // QByteArray::number writes base 36 in lower case, so a name with any other character was
        // not made by Preparer.
        if (std::all_of(aleatoire.begin(), aleatoire.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); })
            && QFile::remove(dossier.filePath(nom)))
            ++supprimes;
    }
    return supprimes;
}

bool TFichierSur::Enregistrer(const QString& Chemin, QByteArrayView Octets, int& Erreur, int Mode)
{
    Erreur = 0;
    TFichierSur f(Chemin, Mode, SansLever{});
    if (f.FErreur != 0) {
        Erreur = f.FErreur;
        return false;
    }
    try {
        f.Ecrire(Octets);
        f.Valider();
        return true;
    } catch (const Exception&) {
        // EIO stands in when the exception left no errno, as one raised by the hook would.
        Erreur = f.FErreur != 0 ? f.FErreur : EIO;
        return false;
    }
}

void TFichierSur::EnregistrerOuLever(const QString& Chemin, QByteArrayView Octets, int Mode)
{
    // A failed preparation raises EFCreateError here; later failures raise EWriteError.
    TFichierSur f(Chemin, Mode);
    f.Ecrire(Octets);
    f.Valider();
}

// Appends to the file itself, not to a copy: the writers must share one inode for the lock to mean
// anything, and a rename would give the name a new one.
void TFichierSur::Ajouter(const QString& Chemin, QByteArrayView Octets, int Mode, int DelaiVerrouMs)
{
    const QFileInfo info(Chemin);
    const QByteArray nom = QFile::encodeName(info.fileName());
    // Raises without fail, so the code after a call needs no return. Descriptors must be closed
    // before calling it.
    auto leverCreation = [&](int e) {
        throw EFCreateError(QStringLiteral("Impossible de créer le fichier \"%1\". %2")
                                .arg(QDir::toNativeSeparators(Chemin), Cause(e)));
    };
    auto leverEcriture = [&](int e) {
        throw EWriteError(QStringLiteral("Impossible d'enregistrer le fichier \"%1\". %2")
                              .arg(QDir::toNativeSeparators(Chemin), Cause(e)));
    };
    if (nom.isEmpty() || nom == "." || nom == "..")
        leverCreation(EISDIR);
    const int dossier =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dossier < 0)
        leverCreation(errno == ELOOP ? ELOOP : errno);
    // Matters only when the file is created; an existing file keeps its mode.
    const mode_t mode = Mode == ModeParDefaut ? mode_t(0666 & ~MasqueCreation()) : mode_t(Mode);
    // O_APPEND puts each write at the current end of the file, wherever another writer has moved
    // it.
    const int fd = ::openat(dossier, nom.constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) {
        // Saved before close, which may change errno.
        const int e = errno;
        ::close(dossier);
        leverCreation(e);
    }
    struct stat etat {};
    auto fermer = [&] {
        ::close(fd);
        ::close(dossier);
    };
    if (::fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode)) {
        const int e = S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
        fermer();
        leverCreation(e);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QElapsedTimer attente;
    attente.start();
    // Tries without blocking, about every 20 ms, so the wait can be bounded by DelaiVerrouMs. The
    // first attempt is made even with a delay of 0. The lock is advisory: it holds back only
    // programs that use flock too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e != EWOULDBLOCK && e != EINTR) {
            fermer();
            leverEcriture(e);
        }
        if (attente.elapsed() > DelaiVerrouMs) {
            fermer();
            throw EWriteError(QStringLiteral("Impossible d'enregistrer le fichier \"%1\". Il est utilisé par un "
                                             "autre programme.")
                                  .arg(QDir::toNativeSeparators(Chemin)));
        }
        QThread::msleep(20);
    }
    // The length once the lock is held: another writer may have appended meanwhile.
    if (::fstat(fd, &etat) != 0) {
        const int e = errno;
        fermer();
        leverEcriture(e);
    }
    // The point to return to: if the file has 1000 bytes and a block of 300 stops after 120, it is
    // cut from 1120 back to 1000.
    const off_t longueur = etat.st_size;
    if (!EcrireTout(fd, Octets.data(), Octets.size()) || (::fsync(fd) != 0 && errno != EINVAL)) {
        // Saved before the truncation and its sync, which may overwrite the cause.
        const int e = errno;
        // A half-written block is no use to any reader: the file goes back to what it was.
        if (::ftruncate(fd, longueur) == 0)
            ::fsync(fd);
        fermer();
        leverEcriture(e);
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::close(dossier);
        leverEcriture(e);
    }
    ::fsync(dossier);
    ::close(dossier);
}

bool TFichierSur::Copier(const QString& Source, const QString& Destination, int& Erreur, int Mode)
{
    Erreur = 0;
    struct stat etat {};
    const int src = OuvrirSource(Source, etat, Erreur);
    if (src < 0)
        return false;
    // Starts from the source's mode, limited by Mode: 0755 with 0644 asked gives 0644. Preparer
    // then narrows it again to the mode of an existing destination.
    const int mode = Mode == ModeParDefaut ? int(etat.st_mode & 07777) : int(etat.st_mode & 07777 & Mode);
    TFichierSur f(Destination, mode, SansLever{});
    if (f.FErreur != 0) {
        ::close(src);
        Erreur = f.FErreur;
        return false;
    }
    try {
        // In the kernel where it can, else through a buffer.
        bool noyau = true;
        for (;;) {
            ssize_t n = -1;
            if (noyau) {
                // Null offsets make the call use and advance both descriptors' own positions. A
                // switch to the buffer therefore continues where the kernel stopped, with nothing
                // lost or repeated.
                n = ::copy_file_range(src, nullptr, f.FFd, nullptr, 1 << 30, 0);
                // These errors mean that the kernel cannot copy between these two files, not that
                // the copy failed.
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    noyau = false;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    f.Echec(errno, QStringLiteral("copy_file_range"));
            } else {
                char tampon[1 << 16];
                n = ::read(src, tampon, sizeof tampon);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    Erreur = errno;
                    ::close(src);
                    return false;   // f removes its temporary file
                }
                f.Ecrire(QByteArrayView(tampon, n));
            }
            // Zero is the end of the source in both branches; a shorter count than asked just
            // leads to another round.
            if (n == 0)
                break;
        }
        ::close(src);
        f.Valider();
        return true;
    } catch (const Exception&) {
        ::close(src);
        Erreur = f.FErreur != 0 ? f.FErreur : EIO;
        return false;
    }
}

bool TFichierSur::Lire(const QString& Chemin, QByteArray& Octets, int& Erreur)
{
    Erreur = 0;
    // Emptied before opening, so a failure leaves no old content behind.
    Octets.clear();
    struct stat etat {};
    const int fd = OuvrirSource(Chemin, etat, Erreur);
    if (fd < 0)
        return false;
    // The size is only a reservation: the loop reads until the end, so a file that grows or
    // reports size 0 is still read whole.
    Octets.reserve(qsizetype(etat.st_size));
    char tampon[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Erreur = errno;
            ::close(fd);
            Octets.clear();
            return false;
        }
        if (n == 0)
            break;
        Octets.append(tampon, n);
    }
    ::close(fd);
    return true;
}

// Also serves codes set by this code itself: ELOOP for a link, EISDIR for a folder and EINVAL for
// another kind of file, which explains the wording of those cases.
QString TFichierSur::Cause(int Erreur)
{
    switch (Erreur) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("Le disque est plein.");
    case EROFS:
        return QStringLiteral("Le disque est protégé en écriture.");
    case EFBIG:
        return QStringLiteral("Le fichier dépasse la taille permise.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Vous n'avez pas le droit d'écrire à cet emplacement.");
    case ELOOP:
        return QStringLiteral("Le nom désigne un lien, qui n'est pas suivi.");
    case EISDIR:
        return QStringLiteral("Le nom désigne un répertoire.");
    case EINVAL:
        return QStringLiteral("Le nom ne désigne pas un fichier ordinaire.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Le répertoire n'existe pas.");
    case EIO:
        return QStringLiteral("Erreur d'entrée/sortie sur le disque.");
    default:
        // The system's text comes in the locale's encoding and without a full stop.
        return QString::fromLocal8Bit(std::strerror(Erreur)) + u'.';
    }
}
