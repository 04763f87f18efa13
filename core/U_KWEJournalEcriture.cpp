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
constexpr char MarqueJournal[] = "KWEJOURNAL1\n";
constexpr qsizetype TailleMarqueJournal = sizeof MarqueJournal - 1;
constexpr qsizetype TailleEmpreinte = 32;   // SHA-256
constexpr qsizetype TailleControle = 8;     // the start of a SHA-256, over the sizes' fields
constexpr uint32_t CheminMax = 65536;
// The new content is written by pieces of this size.
constexpr qsizetype TaillePiece = KWEJournalEcriture::TaillePiece;
// The mark of a write in place (KWEJournalEcriture::Marque): this sequence, the writer's name, a
// line feed.
constexpr char SequenceMarque[] = "\0KWE-ECRITURE-EN-COURS\0";
constexpr qsizetype TailleSequenceMarque = sizeof SequenceMarque - 1;
constexpr qsizetype AuteurMax = 64;
// How long a write waits for the readers of the file to let it go (a read holds it for the time
// of one read), under a second; past it the write goes on, its mark still keeping readers off the
// file.
constexpr int DelaiVerrouEcritureMs = 900;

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

bool Synchroniser(int Fd)
{
    return ::fsync(Fd) == 0 || errno == EINVAL;
}

// Writes Octets from their byte Debut on, at the same place in the file, by pieces; false with
// errno. With Points, Point("fichier-entame") once the first piece is written when more follow.
bool EcrirePieces(int Fd, QByteArrayView Octets, qsizetype Debut, bool Points)
{
    bool premiere = true;
    for (qsizetype position = Debut; position < Octets.size();) {
        const qsizetype taille = std::min(TaillePiece, Octets.size() - position);
        const ssize_t n = ::pwrite(Fd, Octets.data() + position, size_t(taille), off_t(position));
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
        if (Points && premiere && position < Octets.size())
            Point("fichier-entame");
        premiere = false;
    }
    return true;
}

// Writes Octets at the start of the file (by pieces), cuts it to their size and syncs it; false
// with errno. With Combler, a file longer than Octets gets blanks after them up to its length
// before it is cut: until the cut, whoever reads it finds the new content followed by blanks,
// never by the tail of the previous one (which a reader of lines would take for more lines).
// With a Marque, the mark is written over the first bytes and synced first, and the first bytes
// of Octets written over it only once the rest is written, cut and synced: until then, the file
// begins with the mark (or, cut shorter than it, is the start of it).
bool Reecrire(int Fd, const QByteArray& Octets, bool Points, bool Combler, QByteArrayView Marque = {})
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
    const qsizetype tete = Marque.size();
    if (tete > 0) {
        if (!EcrirePieces(Fd, Marque, 0, false) || !Synchroniser(Fd))
            return false;
        if (Points)
            Point("fichier-marque");
    }
    if (!EcrirePieces(Fd, ecrit, tete, Points))
        return false;
    if (Points)
        Point("fichier-ecrit");
    if (::ftruncate(Fd, off_t(Octets.size())) != 0)
        return false;
    if (Points)
        Point("fichier-coupe");
    if (!Synchroniser(Fd))
        return false;
    if (Points)
        Point("fichier-synchronise");
    if (tete > 0) {
        if (!EcrirePieces(Fd, QByteArrayView(Octets).first(std::min(tete, Octets.size())), 0, false) || !Synchroniser(Fd))
            return false;
        if (Points)
            Point("fichier-debut");
    }
    return true;
}

// The file's own lock between a write in place and its readers: an open file description lock
// (fcntl), which the framework's flock on the same file does not meet and which closing another
// descriptor of the same program does not release. 1 taken, 0 held by another, -1 where the
// system keeps no such lock.
int PrendreVerrouFichier(int Fd, short Type)
{
    struct flock verrou {};
    verrou.l_type = Type;
    verrou.l_whence = SEEK_SET;
    if (::fcntl(Fd, F_OFD_SETLK, &verrou) == 0)
        return 1;
    return errno == EAGAIN || errno == EACCES ? 0 : -1;
}

void RendreVerrouFichier(int Fd)
{
    struct flock verrou {};
    verrou.l_type = F_UNLCK;
    verrou.l_whence = SEEK_SET;
    ::fcntl(Fd, F_OFD_SETLK, &verrou);
}

// The write lock of the file, waited for DelaiVerrouEcritureMs at most. Not taken (still held by
// a reader, or no such locks here), the write goes on: it is said in the log.
void VerrouillerEcriture(int Fd, const QString& Fichier)
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DelaiVerrouEcritureMs);
    for (;;) {
        const int pris = PrendreVerrouFichier(Fd, F_WRLCK);
        if (pris == 1)
            return;
        if (pris < 0 || std::chrono::steady_clock::now() >= fin) {
            KWELog::Signaler(QStringLiteral("Fichier %1 écrit sur place sans son verrou d'écriture : %2")
                                 .arg(QDir::toNativeSeparators(Fichier),
                                      pris < 0 ? QString::fromLocal8Bit(strerror(errno))
                                               : QStringLiteral("un lecteur le garde")));
            return;
        }
        QThread::msleep(10);
    }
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
    const qsizetype entete = TailleMarqueJournal + 8 + 4 + TailleControle + Journal.Chemin.size() + 8 * 4 + TailleEmpreinte;
    const qsizetype total = entete + Journal.Ancien.size() + Journal.Nouveau.size() + TailleEmpreinte;
    octets.reserve(total);
    octets.append(MarqueJournal, TailleMarqueJournal);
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
    const QByteArrayView marque(MarqueJournal, TailleMarqueJournal);
    if (Octets.size() < TailleMarqueJournal)
        return marque.startsWith(Octets) ? TEtatJournal::Incomplet : TEtatJournal::Endommage;
    if (!Octets.startsWith(marque))
        return TEtatJournal::Endommage;
    TLecteur l(Octets);
    l.Octets(TailleMarqueJournal);
    // The total size and the path's size, checked by their own digest before any is used.
    if (!l.Reste(12 + TailleControle))
        return TEtatJournal::Incomplet;
    const uint64_t total = l.Entier();
    const uint32_t tailleChemin = l.Entier32();
    if (l.Octets(TailleControle) != QByteArrayView(Empreinte(Octets.first(TailleMarqueJournal + 12)).first(TailleControle)))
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
    auto laisse = [&](QByteArrayView c) {
        if (LaisseParUneEcriture(c, Ancien, Nouveau))
            return true;
        if (Nouveau.size() >= Ancien.size())
            return false;
        const QByteArray comble = Nouveau.toByteArray() + QByteArray(Ancien.size() - Nouveau.size(), ' ');
        return LaisseParUneEcriture(c, Ancien, comble);
    };
    if (laisse(Contenu))
        return true;
    // A mark over the first bytes: it stands for the start of the content being written, the new
    // one or, after a failure, the previous one being put back.
    qsizetype tete = 0;
    if (!LireMarque(Contenu, &tete))
        return false;
    // Nothing but the mark (over a content shorter than it): nobody's data.
    if (tete == Contenu.size())
        return true;
    for (const QByteArrayView debut : {Nouveau, Ancien}) {
        if (tete > debut.size())
            continue;
        QByteArray sansMarque = debut.first(tete).toByteArray();
        sansMarque.append(Contenu.sliced(tete));
        if (laisse(sansMarque))
            return true;
    }
    return false;
}

QByteArray KWEJournalEcriture::Marque(const QString& Auteur)
{
    QString nom;
    for (const QChar c : Auteur)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            nom += c;
    QByteArray octets = nom.toUtf8();
    while (octets.size() > AuteurMax) {
        nom.chop(nom.size() >= 2 && nom.at(nom.size() - 1).isLowSurrogate() ? 2 : 1);
        octets = nom.toUtf8();
    }
    return QByteArray(SequenceMarque, TailleSequenceMarque) + octets + '\n';
}

bool KWEJournalEcriture::LireMarque(QByteArrayView Octets, qsizetype* Longueur, QString* Auteur)
{
    const QByteArrayView sequence(SequenceMarque, TailleSequenceMarque);
    qsizetype longueur = 0;
    QString auteur;
    if (Octets.startsWith(sequence)) {
        // The name up to its line feed; a mark cut before it covers the whole content.
        const QByteArrayView suite = Octets.sliced(TailleSequenceMarque).first(
            std::min<qsizetype>(Octets.size() - TailleSequenceMarque, AuteurMax + 1));
        const qsizetype fin = suite.indexOf('\n');
        longueur = fin >= 0 ? TailleSequenceMarque + fin + 1 : TailleSequenceMarque + suite.size();
        if (fin >= 0) {
            // Shown in a box between quotes: one line of printable characters, no quote of its
            // own, whatever bytes a file holds there.
            for (const QChar c : QString::fromUtf8(suite.first(fin)))
                if (c.isPrint())
                    auteur += c == u'"' ? QChar(u'\'') : c;
        }
    } else if (!Octets.isEmpty() && Octets.size() < TailleSequenceMarque && sequence.startsWith(Octets)) {
        longueur = Octets.size();
    } else {
        return false;
    }
    if (Longueur)
        *Longueur = longueur;
    if (Auteur)
        *Auteur = auteur;
    return true;
}

bool KWEJournalEcriture::MarqueEntiere(QByteArrayView Octets)
{
    return Octets.startsWith(QByteArrayView(SequenceMarque, TailleSequenceMarque));
}

std::vector<qsizetype> KWEJournalEcriture::DebutsDesPieces(qsizetype LongueurMarque, qsizetype Taille)
{
    std::vector<qsizetype> debuts;
    for (qsizetype debut = LongueurMarque + TaillePiece; debut > LongueurMarque && debut < Taille; debut += TaillePiece)
        debuts.push_back(debut);
    return debuts;
}

namespace {

bool MemeEtat(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}   // namespace

TLectureFichier KWEJournalEcriture::Lire(const QString& Fichier, int DelaiMs)
{
    TLectureFichier r;
    TDescripteur fichier(::open(QFile::encodeName(Fichier).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fichier.Valide()) {
        r.Erreur = errno;
        return r;
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(DelaiMs, 0));
    for (;;) {
        const bool echu = std::chrono::steady_clock::now() >= fin;
        // A write that holds the lock is waited for; once the delay is over the file is read all
        // the same, and taken only when nothing of a write shows in it.
        const int verrou = PrendreVerrouFichier(fichier.Fd(), F_RDLCK);
        if (verrou != 0 || echu) {
            struct stat avant {}, apres {};
            QByteArray octets;
            const bool lu = ::fstat(fichier.Fd(), &avant) == 0 && LireTout(fichier.Fd(), octets)
                && ::fstat(fichier.Fd(), &apres) == 0;
            const int erreur = errno;
            if (verrou == 1)
                RendreVerrouFichier(fichier.Fd());
            if (!lu) {
                r.Erreur = erreur;
                return r;
            }
            // The file changed while it was read: a write that holds no lock (none here) is running.
            const bool stable = MemeEtat(avant, apres);
            QString auteur;
            const bool marque = LireMarque(octets, nullptr, &auteur);
            if (stable && !marque) {
                r.Etat = TEtatLecture::Lu;
                r.Octets = std::move(octets);
                return r;
            }
            // The mark of a write that nobody runs any more (it would hold the lock), or that
            // stays beyond the delay where there are no locks.
            if (stable && marque && (verrou == 1 || (verrou < 0 && echu))) {
                r.Etat = TEtatLecture::Interrompue;
                r.Auteur = auteur;
                r.Octets = std::move(octets);
                return r;
            }
            if (echu) {
                r.Etat = TEtatLecture::EnCours;
                r.Auteur = auteur;
                return r;
            }
        }
        QThread::msleep(20);
    }
}

TEcritureSurPlace KWEJournalEcriture::EcrireSurPlace(const QString& Fichier, const QByteArray& Nouveau,
                                                     const QString& Auteur)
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

    // The file rewritten under its write lock, its first bytes marked until the rest is written;
    // on a failure its previous content is put back the same way as far as the disk allows, and
    // the journal stays when it could not be.
    VerrouillerEcriture(fichier.Fd(), Fichier);
    const QByteArray marque = Marque(Auteur);
    if (!Reecrire(fichier.Fd(), Nouveau, true, true, marque)) {
        const int e = errno;
        r.Restaure = Reecrire(fichier.Fd(), journal.Ancien, false, false, marque);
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

TReprise KWEJournalEcriture::Reprendre(const QString& Fichier, int DelaiVerrouMs, const QString& Auteur)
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
    // What the file holds is read and completed under its write lock: never half way through
    // another program's write.
    if (ouvert && S_ISREG(etat.st_mode))
        VerrouillerEcriture(fichier.Fd(), Fichier);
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
    if (!Reecrire(fichier.Fd(), j.Nouveau, false, true, Marque(Auteur)) || !fichier.Fermer())
        return fin(TRepriseJournal::Impossible, errno);
    if (::unlinkat(dossier.Fd(), nom.constData(), 0) != 0 || !Synchroniser(dossier.Fd()))
        KWELog::Signaler(QStringLiteral("Journal d'écriture %1 non supprimé : %2")
                             .arg(QDir::toNativeSeparators(r.Journal), QString::fromLocal8Bit(strerror(errno))));
    return fin(TRepriseJournal::Achevee);
}
