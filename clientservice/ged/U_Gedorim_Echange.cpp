// The exchange folders of the document-management program. The environment's temporary folder may
// be shared by several users, so each user has a private folder there (0700), and in it each
// exchange has a folder of its own holding its request, its password file and its responses: two
// exchanges, of one process or of two, never read or delete each other's files. An exchange folder
// is removed when its driver is done with it; the folder of a program started without waiting is
// left to it until the next exchange of this program, or its exit; a folder whose process ended
// without removing it (its lock free) is removed at the next exchange. Nothing here follows a link.
#include "clientservice/ged/U_Gedorim.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ged {

namespace {

const char KVerrouEchangeGed[] = ".verrou";

// Removes what the open folder Dossier holds, without following a link; true when all is gone.
bool ViderDescripteurGed(int Dossier)
{
    const int copie = ::dup(Dossier);
    if (copie < 0)
        return false;
    DIR* d = ::fdopendir(copie);
    if (!d) {
        ::close(copie);
        return false;
    }
    bool ok = true;
    std::vector<QByteArray> noms;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            noms.push_back(n);
    }
    ::closedir(d);
    for (const QByteArray& n : noms) {
        struct stat st {};
        if (::fstatat(Dossier, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int sous = ::openat(Dossier, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sous < 0) {
                ok = false;
                continue;
            }
            ok = ViderDescripteurGed(sous) && ok;
            ::close(sous);
            ok = ::unlinkat(Dossier, n.constData(), AT_REMOVEDIR) == 0 && ok;
        } else
            // A link is removed itself: its target is never touched.
            ok = ::unlinkat(Dossier, n.constData(), 0) == 0 && ok;
    }
    return ok;
}

// One exchange folder of this process and the lock that tells other processes it is in use.
struct TEchangeGed {
    QString Dossier;
    int Verrou = -1;
    bool Differe = false;
};

class TRegistreEchangesGed {
public:
    ~TRegistreEchangesGed()
    {
        // At the program's exit: every exchange folder left, and the files of detached programs.
        for (TEchangeGed& e : FEchanges)
            Supprimer(e);
        for (const QString& f : FFichiers)
            ::unlink(QFile::encodeName(f).constData());
    }

    // A new exchange folder in the private folder Racine, locked; empty with Erreur on failure.
    QString Creer(const QString& Racine, int& Erreur)
    {
        const QByteArray racine = QFile::encodeName(Racine);
        const int fd = ::open(racine.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            Erreur = errno;
            return QString();
        }
        // Made under a hidden name, its lock taken, then given its final name: another process
        // never sees an exchange folder whose lock is not held yet.
        for (int essai = 0; essai < 100; ++essai) {
            const QByteArray nom = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            const QByteArray provisoire = ".n" + nom;
            if (::mkdirat(fd, provisoire.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                Erreur = errno;
                break;
            }
            const int dossier = ::openat(fd, provisoire.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int verrou = dossier < 0 ? -1
                                           : ::openat(dossier, KVerrouEchangeGed, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            const bool ok = verrou >= 0 && ::flock(verrou, LOCK_EX | LOCK_NB) == 0 && ::mkdirat(dossier, "Reponse", 0700) == 0
                            && ::renameat(fd, provisoire.constData(), fd, nom.constData()) == 0;
            Erreur = ok ? 0 : errno;
            if (dossier >= 0) {
                if (!ok)
                    ViderDescripteurGed(dossier);
                ::close(dossier);
            }
            if (!ok) {
                if (verrou >= 0)
                    ::close(verrou);
                ::unlinkat(fd, provisoire.constData(), AT_REMOVEDIR);
                break;
            }
            ::close(fd);
            const QString chemin = QDir(Racine).filePath(QString::fromLatin1(nom));
            FEchanges.push_back({chemin, verrou, false});
            return chemin;
        }
        ::close(fd);
        if (Erreur == 0)
            Erreur = EEXIST;
        return QString();
    }

    // Removes an exchange folder of this process now.
    void Liberer(const QString& Dossier)
    {
        const auto it = Trouver(Dossier);
        if (it == FEchanges.end())
            return;
        Supprimer(*it);
        FEchanges.erase(it);
    }

    // Leaves an exchange folder to its program until the next exchange, or the exit.
    void Differer(const QString& Dossier)
    {
        const auto it = Trouver(Dossier);
        if (it != FEchanges.end())
            it->Differe = true;
    }
    void DiffererFichier(const QString& Fichier) { FFichiers << Fichier; }

    // At an exchange's start: the folders and files left to detached programs go.
    void NettoyerDifferes()
    {
        for (auto it = FEchanges.begin(); it != FEchanges.end();)
            if (it->Differe) {
                Supprimer(*it);
                it = FEchanges.erase(it);
            } else
                ++it;
        for (const QString& f : FFichiers)
            ::unlink(QFile::encodeName(f).constData());
        FFichiers.clear();
    }

    // The exchange folders of Racine whose process ended without removing them (their lock is
    // free); the folders of this process are left.
    void NettoyerAbandonnes(const QString& Racine)
    {
        const QByteArray racine = QFile::encodeName(Racine);
        const int fd = ::open(racine.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        const int copie = ::dup(fd);
        DIR* d = copie < 0 ? nullptr : ::fdopendir(copie);
        std::vector<QByteArray> noms;
        if (!d && copie >= 0)
            ::close(copie);
        while (d) {
            const dirent* e = ::readdir(d);
            if (!e)
                break;
            const QByteArray n(e->d_name);
            if (!n.startsWith('.'))
                noms.push_back(n);
        }
        if (d)
            ::closedir(d);
        for (const QByteArray& n : noms) {
            if (Trouver(QDir(Racine).filePath(QString::fromLatin1(n))) != FEchanges.end())
                continue;
            const int dossier = ::openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dossier < 0)
                continue;
            const int verrou = ::openat(dossier, KVerrouEchangeGed, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (verrou >= 0 && ::flock(verrou, LOCK_EX | LOCK_NB) == 0) {
                ViderDescripteurGed(dossier);
                ::unlinkat(fd, n.constData(), AT_REMOVEDIR);
            }
            if (verrou >= 0)
                ::close(verrou);
            ::close(dossier);
        }
        ::close(fd);
    }

private:
    std::vector<TEchangeGed>::iterator Trouver(const QString& Dossier)
    {
        return std::find_if(FEchanges.begin(), FEchanges.end(), [&](const TEchangeGed& e) { return e.Dossier == Dossier; });
    }
    static void Supprimer(TEchangeGed& Echange)
    {
        SupprimerDossierGed(Echange.Dossier);
        if (Echange.Verrou >= 0)
            ::close(Echange.Verrou);
        Echange.Verrou = -1;
    }

    std::vector<TEchangeGed> FEchanges;
    QStringList FFichiers;
};

TRegistreEchangesGed& RegistreEchangesGed()
{
    static TRegistreEchangesGed registre;
    return registre;
}

} // namespace

QString DossierPriveGed(const QString& Chemin)
{
    if (Chemin.isEmpty())
        return QString();
    QString chemin = Chemin;
    while (chemin.size() > 1 && chemin.endsWith(QLatin1Char('/')))
        chemin.chop(1);
    const QByteArray c = QFile::encodeName(chemin);
    // The folder above (the environment's temporary folder) is made when missing, as it is.
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    if (::mkdir(c.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    const int fd = ::open(c.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
                    && ((st.st_mode & 0077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ok ? chemin : QString();
}

bool SupprimerDossierGed(const QString& Chemin)
{
    if (Chemin.isEmpty())
        return true;
    QString chemin = Chemin;
    while (chemin.size() > 1 && chemin.endsWith(QLatin1Char('/')))
        chemin.chop(1);
    const QByteArray c = QFile::encodeName(chemin);
    struct stat st {};
    if (::lstat(c.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(c.constData()) == 0;
    const int fd = ::open(c.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool vide = ViderDescripteurGed(fd);
    ::close(fd);
    return ::rmdir(c.constData()) == 0 && vide;
}

QStringList FichiersReponseGed(const QString& Dossier, bool Supprimer)
{
    QStringList fichiers;
    if (Dossier.isEmpty())
        return fichiers;
    QString chemin = Dossier;
    while (chemin.size() > 1 && chemin.endsWith(QLatin1Char('/')))
        chemin.chop(1);
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fichiers;
    const int copie = ::dup(fd);
    DIR* d = copie < 0 ? nullptr : ::fdopendir(copie);
    if (!d && copie >= 0)
        ::close(copie);
    QStringList noms;
    while (d) {
        const dirent* e = ::readdir(d);
        if (!e)
            break;
        const QString n = QFile::decodeName(e->d_name);
        if (n.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && n != QLatin1String(".xml"))
            noms << n;
    }
    if (d)
        ::closedir(d);
    noms.sort();
    for (const QString& n : noms) {
        const QByteArray nom = QFile::encodeName(n);
        struct stat st {};
        if (::fstatat(fd, nom.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (Supprimer && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlinkat(fd, nom.constData(), 0);
        else if (S_ISREG(st.st_mode))
            fichiers << QDir(chemin).filePath(n);
    }
    ::close(fd);
    return fichiers;
}

// ---- The driver's exchange folder ----

TGedorim::~TGedorim()
{
    // A folder left to a program started without waiting is the registry's already.
    if (!FEchange.isEmpty() && !FEchangeDetache)
        RegistreEchangesGed().Liberer(FEchange);
}

void TGedorim::LaisserEchangeAuProgramme(const QString& FichierPass)
{
    FEchangeDetache = true;
    if (!FEchange.isEmpty())
        RegistreEchangesGed().Differer(FEchange);
    else
        RegistreEchangesGed().DiffererFichier(FichierPass);
}

void TGedorim::ViderFichiersEchange()
{
    // The files left to programs started without waiting go at the next exchange.
    RegistreEchangesGed().NettoyerDifferes();
    if (!FEchange.isEmpty()) {
        if (!FEchangeDetache)
            RegistreEchangesGed().Liberer(FEchange);
        FEchange.clear();
        FEchangeDetache = false;
        return;
    }
    // The names as given: the request and the responses, never through a link.
    if (!FichierDemande.isEmpty()) {
        struct stat st {};
        const QByteArray f = QFile::encodeName(FichierDemande);
        if (::lstat(f.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlink(f.constData());
    }
    FichiersReponseGed(RepertoireReponse, true);
}

bool TGedorim::PreparerDossierEchange(QString& Erreur)
{
    if (RepertoireEchanges.isEmpty())
        return true;
    const QString racine = DossierPriveGed(RepertoireEchanges);
    if (racine.isEmpty()) {
        Erreur = QStringLiteral("Le répertoire d'échange avec la GED \"%1\" n'est pas un répertoire réservé à l'utilisateur !")
                     .arg(RepertoireEchanges);
        return false;
    }
    RegistreEchangesGed().NettoyerAbandonnes(racine);
    int erreur = 0;
    FEchange = RegistreEchangesGed().Creer(racine, erreur);
    if (FEchange.isEmpty()) {
        Erreur = QStringLiteral("Impossible de créer le répertoire d'échange avec la GED dans \"%1\" : %2").arg(racine, TFichierSur::Cause(erreur));
        return false;
    }
    FEchangeDetache = false;
    FichierDemande = QDir(FEchange).filePath(QStringLiteral("Demande.xml"));
    RepertoireReponse = QDir(FEchange).filePath(QStringLiteral("Reponse")) + QLatin1Char('/');
    return true;
}

QStringList TGedorim::ListerFichiersReponse() const
{
    if (FEchangeEchoue)
        return {};
    return FichiersReponseGed(RepertoireReponse);
}

QString TGedorim::CheminReponse(const QString& NomFichier) const
{
    for (const QString& f : ListerFichiersReponse())
        if (QFileInfo(f).fileName() == NomFichier)
            return f;
    return QString();
}

} // namespace ged
