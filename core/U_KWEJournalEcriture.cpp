#include "core/U_KWEJournalEcriture.h"

#include "core/U_KWELog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

KWEJournalEcriture::TPointArret GPointArret = nullptr;

void Point(const char* Etape)
{
    if (GPointArret)
        GPointArret(Etape);
}

// The journal's mark, its version in its last character.
constexpr char Marque[] = "KWEJOURNAL1\n";
constexpr qsizetype TailleMarque = sizeof Marque - 1;
constexpr qsizetype TailleEmpreinte = 32;   // SHA-256
constexpr qsizetype TailleControle = 8;     // the start of a SHA-256, over the sizes' fields
constexpr uint32_t CheminMax = 65536;
// The new content is written by pieces of this size.
constexpr qsizetype TaillePiece = 64 * 1024;

QByteArray Empreinte(QByteArrayView Octets)
{
    return QCryptographicHash::hash(Octets, QCryptographicHash::Sha256);
}

void AjouterEntier(QByteArray& Octets, uint64_t Valeur)
{
    char tampon[8];
    qToLittleEndian<quint64>(Valeur, tampon);
    Octets.append(tampon, 8);
}

void AjouterEntier32(QByteArray& Octets, uint32_t Valeur)
{
    char tampon[4];
    qToLittleEndian<quint32>(Valeur, tampon);
    Octets.append(tampon, 4);
}

// A reader of the journal's fields: each one taken only when all its bytes are there.
class TLecteur {
public:
    explicit TLecteur(QByteArrayView Octets) : FOctets(Octets) {}
    bool Reste(qsizetype n) const { return FOctets.size() - FPos >= n; }
    uint64_t Entier()
    {
        const uint64_t v = qFromLittleEndian<quint64>(FOctets.data() + FPos);
        FPos += 8;
        return v;
    }
    uint32_t Entier32()
    {
        const uint32_t v = qFromLittleEndian<quint32>(FOctets.data() + FPos);
        FPos += 4;
        return v;
    }
    QByteArrayView Octets(qsizetype n)
    {
        const QByteArrayView v = FOctets.sliced(FPos, n);
        FPos += n;
        return v;
    }
    qsizetype Position() const { return FPos; }

private:
    QByteArrayView FOctets;
    qsizetype FPos = 0;
};

// The file's absolute path as the journal names it.
QByteArray CheminAbsolu(const QString& Fichier)
{
    return QFile::encodeName(QDir::cleanPath(QFileInfo(Fichier).absoluteFilePath()));
}

QString NomJournal(const QString& Fichier)
{
    return QString::fromLatin1(Empreinte(CheminAbsolu(Fichier)).toHex().left(40));
}

class TDescripteur {
public:
    explicit TDescripteur(int Fd = -1) : FFd(Fd) {}
    ~TDescripteur()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TDescripteur(const TDescripteur&) = delete;
    TDescripteur& operator=(const TDescripteur&) = delete;
    int Fd() const { return FFd; }
    bool Valide() const { return FFd >= 0; }
    // Closes, checked; false with errno.
    bool Fermer()
    {
        const int fd = FFd;
        FFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int FFd;
};

// Why a journals' folder or a journal was refused, and which.
struct TRefus {
    TMotifRefus Motif = TMotifRefus::Aucun;
    int Erreur = 0;
    QString Chemin;
};

// What is wrong with an entry of the user's own that should be a folder (Dossier) or a journal:
// Aucun when it is sound. Etat is the entry itself (never followed).
TMotifRefus MotifEntree(const struct stat& Etat, bool Dossier)
{
    if (S_ISLNK(Etat.st_mode))
        return TMotifRefus::Lien;
    if (Dossier ? !S_ISDIR(Etat.st_mode) : !S_ISREG(Etat.st_mode))
        return Dossier ? TMotifRefus::PasUnDossier : TMotifRefus::PasUnFichier;
    if (Etat.st_uid != ::geteuid())
        return TMotifRefus::AutreProprietaire;
    if ((Etat.st_mode & 022) != 0)
        return TMotifRefus::OuvertAuxAutres;
    if (!Dossier && Etat.st_nlink > 1)
        return TMotifRefus::PlusieursNoms;
    return TMotifRefus::Aucun;
}

// Why Nom in Parent could not be opened (errno as the open left it): what the entry is, else the
// error itself; Aucun when it does not exist.
TMotifRefus MotifEchec(int Parent, const char* Nom, bool Dossier, int& Erreur)
{
    Erreur = errno;
    if (Erreur == ENOENT)
        return TMotifRefus::Aucun;
    struct stat etat {};
    if (::fstatat(Parent, Nom, &etat, AT_SYMLINK_NOFOLLOW) == 0) {
        const TMotifRefus motif = MotifEntree(etat, Dossier);
        if (motif != TMotifRefus::Aucun)
            return motif;
    }
    return TMotifRefus::Illisible;
}

QString BaseDonnees()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base;
}

// Opens the journals' folder (Creer: made as needed, 0700), a folder of the user's own: never a
// link, owned by the effective user, writable by no one else. -1 with Refus filled (its Motif
// left Aucun when, not creating, the folder does not exist).
int OuvrirRepertoire(bool Creer, TRefus& Refus)
{
    Refus = TRefus();
    const QString base = BaseDonnees();
    auto echec = [&Refus](TMotifRefus Motif, int Erreur, const QString& Chemin) {
        Refus.Motif = Motif;
        Refus.Erreur = Erreur;
        Refus.Chemin = Chemin;
        return -1;
    };
    if (Creer && !QDir().mkpath(base))
        return echec(TMotifRefus::Illisible, EACCES, base);
    TDescripteur racine(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!racine.Valide())
        return echec(errno == ENOENT ? TMotifRefus::Aucun : TMotifRefus::Illisible, errno, base);
    // Each step opened from the one before, never through a link.
    QString chemin = base;
    auto etape = [&](int Parent, const char* Nom) {
        chemin = QDir(chemin).filePath(QString::fromLatin1(Nom));
        if (Creer && ::mkdirat(Parent, Nom, 0700) != 0 && errno != EEXIST)
            return echec(TMotifRefus::Illisible, errno, chemin);
        const int fd = ::openat(Parent, Nom, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            int erreur = 0;
            const TMotifRefus motif = MotifEchec(Parent, Nom, true, erreur);
            return echec(motif, erreur, chemin);
        }
        struct stat etat {};
        const TMotifRefus motif = ::fstat(fd, &etat) == 0 ? MotifEntree(etat, true) : TMotifRefus::Illisible;
        if (motif != TMotifRefus::Aucun) {
            ::close(fd);
            return echec(motif, EPERM, chemin);
        }
        return fd;
    };
    TDescripteur produit(etape(racine.Fd(), "meril-taska"));
    if (!produit.Valide())
        return -1;
    return etape(produit.Fd(), "journaux");
}

// An exclusive lock, waited for DelaiMs at most; false with errno (EWOULDBLOCK at the end).
bool Verrouiller(int Fd, int DelaiMs)
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DelaiMs);
    for (;;) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= fin) {
            errno = EWOULDBLOCK;
            return false;
        }
        QThread::msleep(20);
    }
}

bool LireTout(int Fd, QByteArray& Octets)
{
    Octets.clear();
    char tampon[TaillePiece];
    for (off_t position = 0;;) {
        const ssize_t n = ::pread(Fd, tampon, sizeof tampon, position);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        Octets.append(tampon, n);
        position += n;
    }
}

// Writes Octets at the start of the file (by pieces, Point after the first when more follow),
// cuts it to their size and syncs it; false with errno. With Combler, a file longer than Octets
// gets blanks after them up to its length before it is cut: until the cut, whoever reads it finds
// the new content followed by blanks, never by the tail of the previous one (which a reader of
// lines would take for more lines).
bool Reecrire(int Fd, const QByteArray& Octets, bool Points, bool Combler)
{
    QByteArray comble;
    if (Combler) {
        struct stat etat {};
        if (::fstat(Fd, &etat) != 0)
            return false;
        if (qint64(etat.st_size) > Octets.size())
            comble = Octets + QByteArray(qsizetype(qint64(etat.st_size) - Octets.size()), ' ');
    }
    const QByteArray& ecrit = comble.isNull() ? Octets : comble;
    for (qsizetype position = 0; position < ecrit.size();) {
        const qsizetype taille = std::min(TaillePiece, ecrit.size() - position);
        const ssize_t n = ::pwrite(Fd, ecrit.constData() + position, size_t(taille), off_t(position));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        position += n;
        if (Points && position == n && position < ecrit.size())
            Point("fichier-entame");
    }
    if (Points)
        Point("fichier-ecrit");
    if (::ftruncate(Fd, off_t(Octets.size())) != 0)
        return false;
    if (Points)
        Point("fichier-coupe");
    if (::fsync(Fd) != 0 && errno != EINVAL)
        return false;
    if (Points)
        Point("fichier-synchronise");
    return true;
}

bool Synchroniser(int Fd)
{
    return ::fsync(Fd) == 0 || errno == EINVAL;
}

}   // namespace

QString KWEJournalEcriture::Repertoire()
{
    return QDir(BaseDonnees()).filePath(QStringLiteral("meril-taska/journaux"));
}

QString KWEJournalEcriture::CheminJournal(const QString& Fichier)
{
    return QDir(Repertoire()).filePath(NomJournal(Fichier) + QStringLiteral(".journal"));
}

QString KWEJournalEcriture::CheminJournalEcarte(const QString& Fichier)
{
    return QDir(Repertoire()).filePath(NomJournal(Fichier) + QStringLiteral(".ecarte"));
}

void KWEJournalEcriture::DefinirPointArret(TPointArret Point)
{
    GPointArret = Point;
}

QByteArray KWEJournalEcriture::Encoder(const TJournalEcriture& Journal)
{
    QByteArray octets;
    const qsizetype entete = TailleMarque + 8 + 4 + TailleControle + Journal.Chemin.size() + 8 * 4 + TailleEmpreinte;
    const qsizetype total = entete + Journal.Ancien.size() + Journal.Nouveau.size() + TailleEmpreinte;
    octets.reserve(total);
    octets.append(Marque, TailleMarque);
    AjouterEntier(octets, uint64_t(total));
    AjouterEntier32(octets, uint32_t(Journal.Chemin.size()));
    octets.append(Empreinte(octets).first(TailleControle));
    octets.append(Journal.Chemin);
    AjouterEntier(octets, Journal.Peripherique);
    AjouterEntier(octets, Journal.Inode);
    AjouterEntier(octets, uint64_t(Journal.Ancien.size()));
    AjouterEntier(octets, uint64_t(Journal.Nouveau.size()));
    octets.append(Empreinte(octets));
    octets.append(Journal.Ancien);
    octets.append(Journal.Nouveau);
    octets.append(Empreinte(octets));
    return octets;
}

TEtatJournal KWEJournalEcriture::Decoder(QByteArrayView Octets, TJournalEcriture& Journal)
{
    // A journal cut while it was written is a prefix of a whole one: its header, once all there,
    // checks and gives the size the whole journal has.
    const QByteArrayView marque(Marque, TailleMarque);
    if (Octets.size() < TailleMarque)
        return marque.startsWith(Octets) ? TEtatJournal::Incomplet : TEtatJournal::Endommage;
    if (!Octets.startsWith(marque))
        return TEtatJournal::Endommage;
    TLecteur l(Octets);
    l.Octets(TailleMarque);
    // The total size and the path's size, checked by their own digest before any is used.
    if (!l.Reste(12 + TailleControle))
        return TEtatJournal::Incomplet;
    const uint64_t total = l.Entier();
    const uint32_t tailleChemin = l.Entier32();
    if (l.Octets(TailleControle) != QByteArrayView(Empreinte(Octets.first(TailleMarque + 12)).first(TailleControle)))
        return TEtatJournal::Endommage;
    if (tailleChemin == 0 || tailleChemin > CheminMax)
        return TEtatJournal::Endommage;
    if (!l.Reste(qsizetype(tailleChemin) + 8 * 4 + TailleEmpreinte))
        return TEtatJournal::Incomplet;
    TJournalEcriture j;
    j.Chemin = l.Octets(tailleChemin).toByteArray();
    j.Peripherique = l.Entier();
    j.Inode = l.Entier();
    const uint64_t ancien = l.Entier();
    const uint64_t nouveau = l.Entier();
    const qsizetype entete = l.Position();
    if (l.Octets(TailleEmpreinte) != QByteArrayView(Empreinte(Octets.first(entete))))
        return TEtatJournal::Endommage;
    // The sizes, checked by the header's digest, must still add up.
    const uint64_t attendu = uint64_t(entete) + uint64_t(TailleEmpreinte);
    if (ancien > total || nouveau > total || attendu + ancien + nouveau + TailleEmpreinte != total)
        return TEtatJournal::Endommage;
    if (uint64_t(Octets.size()) < total)
        return TEtatJournal::Incomplet;
    if (uint64_t(Octets.size()) > total)
        return TEtatJournal::Endommage;
    const qsizetype corps = qsizetype(total) - TailleEmpreinte;
    if (Octets.sliced(corps) != QByteArrayView(Empreinte(Octets.first(corps))))
        return TEtatJournal::Endommage;
    j.Ancien = l.Octets(qsizetype(ancien)).toByteArray();
    j.Nouveau = l.Octets(qsizetype(nouveau)).toByteArray();
    Journal = std::move(j);
    return TEtatJournal::Complet;
}

namespace {

// What a write of Nouveau over Ancien, by pieces of any size, then cut to Nouveau's size, can
// have left; after a failure, Ancien put back the same way and cut to its size.
bool LaisseParUneEcriture(QByteArrayView Contenu, QByteArrayView Ancien, QByteArrayView Nouveau)
{
    // The write puts the new content from the start over the previous one, by pieces of any
    // size, then cuts it to its size; after a failure it puts the previous content back the same
    // way and cuts it to that size. What a stop leaves is the start of the previous content (put
    // back), then the start of what follows of the new content, then what follows of the
    // previous one; or, once the file was longer or cut, no tail of the previous content.
    auto communs = [](QByteArrayView x, QByteArrayView y) {
        const qsizetype n = std::min(x.size(), y.size());
        qsizetype i = 0;
        while (i < n && x[i] == y[i])
            ++i;
        return i;
    };
    const qsizetype taille = Contenu.size();
    const qsizetype ancien = communs(Contenu, Ancien);
    const qsizetype nouveau =
        ancien + (ancien < Nouveau.size() ? communs(Contenu.sliced(ancien), Nouveau.sliced(ancien)) : 0);
    if (taille == Ancien.size()) {
        qsizetype fin = 0;   // the previous content's tail that the file still holds
        while (fin < taille && Contenu[taille - 1 - fin] == Ancien[taille - 1 - fin])
            ++fin;
        return taille - fin <= nouveau;
    }
    // Longer than the previous content as the new one was written, or cut to the new size.
    if (nouveau == taille && taille <= Nouveau.size() && (taille > Ancien.size() || taille == Nouveau.size()))
        return true;
    // Cut to the new size, then the previous content put back up to a point beyond it.
    return ancien == taille && taille > Nouveau.size() && taille < Ancien.size();
}

}   // namespace

bool KWEJournalEcriture::LaisseParLEcriture(QByteArrayView Contenu, QByteArrayView Ancien, QByteArrayView Nouveau)
{
    // A shorter new content is written followed by blanks up to the previous content's length,
    // then cut (Reecrire); a write of the new content alone (an older program's) is taken too.
    if (LaisseParUneEcriture(Contenu, Ancien, Nouveau))
        return true;
    if (Nouveau.size() >= Ancien.size())
        return false;
    const QByteArray comble = Nouveau.toByteArray() + QByteArray(Ancien.size() - Nouveau.size(), ' ');
    return LaisseParUneEcriture(Contenu, Ancien, comble);
}

TEcritureSurPlace KWEJournalEcriture::EcrireSurPlace(const QString& Fichier, const QByteArray& Nouveau)
{
    TEcritureSurPlace r;
    auto echec = [&r](int e) {
        r.Erreur = e;
        return r;
    };
    // The file, never through a link, and its previous content.
    TDescripteur fichier(::open(QFile::encodeName(Fichier).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fichier.Valide())
        return echec(errno);
    struct stat etat {};
    if (::fstat(fichier.Fd(), &etat) != 0)
        return echec(errno);
    if (!S_ISREG(etat.st_mode))
        return echec(EINVAL);
    TJournalEcriture journal;
    journal.Chemin = CheminAbsolu(Fichier);
    journal.Peripherique = uint64_t(etat.st_dev);
    journal.Inode = uint64_t(etat.st_ino);
    journal.Nouveau = Nouveau;
    if (!LireTout(fichier.Fd(), journal.Ancien))
        return echec(errno);

    // The journal, whole and synced with its folder, before the file is touched.
    r.JournalImpossible = true;
    auto refus = [&r](const TRefus& Refus) {
        r.Motif = Refus.Motif;
        r.Refuse = Refus.Chemin;
        r.Erreur = Refus.Erreur;
        return r;
    };
    TRefus refusDossier;
    TDescripteur dossier(OuvrirRepertoire(true, refusDossier));
    if (!dossier.Valide())
        return refus(refusDossier);
    const QByteArray nom = QFile::encodeName(NomJournal(Fichier) + QStringLiteral(".journal"));
    TDescripteur fj(::openat(dossier.Fd(), nom.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fj.Valide()) {
        TRefus journalRefuse;
        journalRefuse.Motif = MotifEchec(dossier.Fd(), nom.constData(), false, journalRefuse.Erreur);
        journalRefuse.Chemin = CheminJournal(Fichier);
        return refus(journalRefuse);
    }
    if (!Verrouiller(fj.Fd(), 10000))
        return echec(errno);
    struct stat etatJournal {};
    if (::fstat(fj.Fd(), &etatJournal) != 0)
        return echec(errno);
    // Others may read it (an older journal): that is put right; anything else is refused.
    if (const TMotifRefus motif = MotifEntree(etatJournal, false); motif != TMotifRefus::Aucun)
        return refus(TRefus{motif, EPERM, CheminJournal(Fichier)});
    if ((etatJournal.st_mode & 077) != 0 && ::fchmod(fj.Fd(), 0600) != 0)
        return echec(errno);
    Point("journal-ouvert");
    const QByteArray octets = Encoder(journal);
    if (::ftruncate(fj.Fd(), 0) != 0 || !Reecrire(fj.Fd(), octets, false, false) || !Synchroniser(dossier.Fd())) {
        const int e = errno;
        ::unlinkat(dossier.Fd(), nom.constData(), 0);
        return echec(e);
    }
    Point("journal-ecrit");
    r.JournalImpossible = false;

    // The file rewritten; on a failure its previous content is put back as far as the disk allows,
    // and the journal stays when it could not be.
    if (!Reecrire(fichier.Fd(), Nouveau, true, true)) {
        const int e = errno;
        r.Restaure = Reecrire(fichier.Fd(), journal.Ancien, false, false);
        if (r.Restaure && ::unlinkat(dossier.Fd(), nom.constData(), 0) == 0)
            Synchroniser(dossier.Fd());
        return echec(e);
    }
    if (!fichier.Fermer())
        return echec(errno);
    if (::unlinkat(dossier.Fd(), nom.constData(), 0) != 0 || !Synchroniser(dossier.Fd()))
        KWELog::Signaler(QStringLiteral("Journal d'écriture %1 non supprimé : %2")
                             .arg(QDir::toNativeSeparators(CheminJournal(Fichier)), QString::fromLocal8Bit(strerror(errno))));
    Point("journal-supprime");
    r.Ecrit = true;
    return r;
}

namespace {

// Sets a journal aside under a name no other journal set aside holds (the first one takes
// CheminJournalEcarte's name, the next ones a number); its path, or empty with errno.
QString MettreDeCote(int Dossier, const QByteArray& Nom, const QString& Fichier)
{
    const QString base = NomJournal(Fichier);
    for (int n = 1; n < 1000; ++n) {
        const QString ecarte = n == 1 ? base + QStringLiteral(".ecarte") : base + QStringLiteral(".%1.ecarte").arg(n);
        const QByteArray octets = QFile::encodeName(ecarte);
        int resultat = ::renameat2(Dossier, Nom.constData(), Dossier, octets.constData(), RENAME_NOREPLACE);
        if (resultat != 0 && errno == EINVAL) {
            // A file system without the flag: a second name, then the first one dropped.
            resultat = ::linkat(Dossier, Nom.constData(), Dossier, octets.constData(), 0);
            if (resultat == 0)
                resultat = ::unlinkat(Dossier, Nom.constData(), 0);
        }
        if (resultat == 0)
            return Synchroniser(Dossier) ? QDir(KWEJournalEcriture::Repertoire()).filePath(ecarte) : QString();
        if (errno != EEXIST)
            return QString();
    }
    errno = EEXIST;
    return QString();
}

}   // namespace

TReprise KWEJournalEcriture::Reprendre(const QString& Fichier, int DelaiVerrouMs)
{
    TReprise r;
    r.Journal = CheminJournal(Fichier);
    auto fin = [&r](TRepriseJournal Etat, int Erreur = 0) {
        r.Etat = Etat;
        r.Erreur = Erreur;
        return r;
    };
    auto refus = [&r](const TRefus& Refus) {
        r.Etat = TRepriseJournal::Refusee;
        r.Motif = Refus.Motif;
        r.Erreur = Refus.Erreur;
        r.Journal = Refus.Chemin;
        return r;
    };
    TRefus refusDossier;
    TDescripteur dossier(OuvrirRepertoire(false, refusDossier));
    if (!dossier.Valide()) {
        // No folder of journals: no write ever began. One that cannot be trusted may hide one.
        if (refusDossier.Motif == TMotifRefus::Aucun)
            return fin(TRepriseJournal::Aucune);
        return refus(refusDossier);
    }
    const QByteArray nom = QFile::encodeName(NomJournal(Fichier) + QStringLiteral(".journal"));
    TDescripteur fj(::openat(dossier.Fd(), nom.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fj.Valide()) {
        TRefus journalRefuse;
        journalRefuse.Motif = MotifEchec(dossier.Fd(), nom.constData(), false, journalRefuse.Erreur);
        if (journalRefuse.Motif == TMotifRefus::Aucun)
            return fin(TRepriseJournal::Aucune);
        journalRefuse.Chemin = r.Journal;
        return refus(journalRefuse);
    }
    // A write running in another program holds the journal until it is done with it.
    if (!Verrouiller(fj.Fd(), DelaiVerrouMs))
        return fin(TRepriseJournal::Impossible, errno);
    struct stat etatJournal {};
    if (::fstat(fj.Fd(), &etatJournal) != 0)
        return fin(TRepriseJournal::Impossible, errno);
    if (etatJournal.st_nlink == 0)
        return fin(TRepriseJournal::Aucune);   // the write ended while the lock was waited for
    if (const TMotifRefus motif = MotifEntree(etatJournal, false); motif != TMotifRefus::Aucun)
        return refus(TRefus{motif, EPERM, r.Journal});
    QByteArray octets;
    if (!LireTout(fj.Fd(), octets))
        return fin(TRepriseJournal::Impossible, errno);
    TJournalEcriture j;
    switch (Decoder(octets, j)) {
    case TEtatJournal::Endommage:
        return fin(TRepriseJournal::Endommagee);
    case TEtatJournal::Incomplet:
        // Stopped while the journal was written: the file was not touched.
        if (::unlinkat(dossier.Fd(), nom.constData(), 0) != 0 || !Synchroniser(dossier.Fd()))
            return fin(TRepriseJournal::Impossible, errno);
        return fin(TRepriseJournal::AvantModification);
    case TEtatJournal::Complet:
        break;
    }
    if (j.Chemin != CheminAbsolu(Fichier))
        return fin(TRepriseJournal::Endommagee);
    TDescripteur fichier(::open(QFile::encodeName(Fichier).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat etat {};
    const bool ouvert = fichier.Valide() && ::fstat(fichier.Fd(), &etat) == 0;
    if (!ouvert && errno != ENOENT)
        return fin(TRepriseJournal::Impossible, errno);
    // Another file at that path now (or none), or the file written since by someone else (in
    // place, as everyone must write in a folder that takes no new file): the journal is not for
    // what the file holds. The file is kept as it is, the journal set aside.
    TRepriseJournal ecart = TRepriseJournal::Aucune;
    QByteArray contenu;
    if (!ouvert || !S_ISREG(etat.st_mode) || uint64_t(etat.st_dev) != j.Peripherique || uint64_t(etat.st_ino) != j.Inode)
        ecart = TRepriseJournal::Ecartee;
    else if (!LireTout(fichier.Fd(), contenu))
        return fin(TRepriseJournal::Impossible, errno);
    else if (!LaisseParLEcriture(contenu, j.Ancien, j.Nouveau))
        ecart = TRepriseJournal::Modifiee;
    if (ecart != TRepriseJournal::Aucune) {
        const QString ecarte = MettreDeCote(dossier.Fd(), nom, Fichier);
        if (ecarte.isEmpty())
            return fin(TRepriseJournal::Impossible, errno);
        r.Journal = ecarte;
        return fin(ecart);
    }
    if (!Reecrire(fichier.Fd(), j.Nouveau, false, true) || !fichier.Fermer())
        return fin(TRepriseJournal::Impossible, errno);
    if (::unlinkat(dossier.Fd(), nom.constData(), 0) != 0 || !Synchroniser(dossier.Fd()))
        KWELog::Signaler(QStringLiteral("Journal d'écriture %1 non supprimé : %2")
                             .arg(QDir::toNativeSeparators(r.Journal), QString::fromLocal8Bit(strerror(errno))));
    return fin(TRepriseJournal::Achevee);
}
