// Writes a file in place, for a folder that takes no new file (no temporary file to rename), so
// that a kill, a crash or a power cut at any moment leaves a file that the next opening makes whole,
// and that no other program ever reads half written as if it were whole.
// Before the file is touched, its path and identity (device, inode), its whole previous content and
// its whole new content go to a journal in the user's own persistent folder, synced with its
// folder. Then, holding the file's write lock: a mark (Marque: a sequence no text file starts
// with, naming the writer) is written over the file's first bytes and synced; the rest of the new
// content follows it (a shorter content followed by blanks up to the previous length, so that no
// reader meets the previous content's tail behind it); the file is cut to its new length and
// synced; only then are its first bytes written over the mark, synced, and the journal dropped.
// Whoever reads the file (Lire) under the shared lock finds its previous content, its new one, or
// the mark: a write running, or one stopped before its end, never a mixture. A journal found at
// the next opening is completed the same way (mark first, first bytes last) before anything
// reads the file.
// The journals live in $XDG_DATA_HOME (else ~/.local/share)/meril-taska/journaux, a folder of the
// user's own (0700, never a link, writable by no one else), one file per work file named after the
// digest of its path; a journal is locked (flock) while a write or a completion uses it.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

// What a journal holds.
struct TJournalEcriture {
    QByteArray Chemin;           // the file's absolute path, as the system names it
    uint64_t Peripherique = 0;   // st_dev and st_ino of the file when the journal was written
    uint64_t Inode = 0;
    QByteArray Ancien;           // its content before the write
    QByteArray Nouveau;          // the content being written
};

// What the bytes of a journal are.
enum class TEtatJournal {
    Complet,    // whole and checked: the file may have been touched
    Incomplet,  // cut while it was written (empty included): the file was not touched yet
    Endommage   // neither: it cannot be trusted, nor the file it names
};

// What the opening made of a journal left beside a file.
enum class TRepriseJournal {
    Aucune,              // no journal: the file is as the last write left it
    AvantModification,   // a write stopped before the file was touched: it holds its previous content
    Achevee,             // the write was completed: the file holds the content of that write
    Ecartee,             // the file at that path is another one now: the journal was set aside
    Modifiee,            // the file was written since by someone else: kept as it is, the journal set aside
    Endommagee,          // the journal cannot be read: the file may be half written
    Refusee,             // the journal or its folder cannot be trusted: the file may be half written
    Impossible           // the journal could not be completed (the file may be half written)
};

// Why a journal or the journals' folder cannot be trusted.
enum class TMotifRefus {
    Aucun,
    Lien,                // a symbolic link in its place
    AutreProprietaire,   // owned by another user
    OuvertAuxAutres,     // others may write in it
    PasUnDossier,        // the folder's name holds something else
    PasUnFichier,        // the journal's name holds something else
    PlusieursNoms,       // the journal has other names (hard links)
    Illisible            // it cannot be opened or read (Erreur gives why)
};

// What the opening of a file did with a journal left beside it.
struct TReprise {
    TRepriseJournal Etat = TRepriseJournal::Aucune;
    int Erreur = 0;                        // the cause of Impossible, or of Refusee for Illisible
    TMotifRefus Motif = TMotifRefus::Aucun;   // Refusee
    QString Journal;   // the journal (Endommagee), the one set aside (Ecartee, Modifiee), the folder or
                       // journal refused (Refusee)
};

// What the reading of a file that may be written in place found.
enum class TEtatLecture {
    Lu,           // the file as a write left it whole (Octets)
    EnCours,      // a write in place is running and did not end within the delay
    Interrompue,  // a write in place stopped before its end: the file is half written
    Illisible     // the file cannot be opened or read (Erreur)
};

struct TLectureFichier {
    TEtatLecture Etat = TEtatLecture::Illisible;
    QByteArray Octets;   // Lu, and Interrompue: the file as the stopped write left it, its mark included
    QString Auteur;      // EnCours, Interrompue: who writes it, as its mark names them (LireMarque; empty when unknown)
    int Erreur = 0;      // Illisible
};

// What a write in place did.
struct TEcritureSurPlace {
    bool Ecrit = false;
    int Erreur = 0;
    bool JournalImpossible = false;   // the journal could not be written: the file is untouched
    bool Restaure = false;            // the write failed after the file was touched, its content put back
    TMotifRefus Motif = TMotifRefus::Aucun;   // the journals' folder or journal refused (JournalImpossible)
    QString Refuse;                   // the folder or journal refused
};

class KWEJournalEcriture {
public:
    KWEJournalEcriture() = delete;

    // The folder of the journals (not created).
    static QString Repertoire();
    // The journal of a file (its absolute path's digest), and the name a journal set aside takes
    // (the first one: a later one takes a number before its ending).
    static QString CheminJournal(const QString& Fichier);
    static QString CheminJournalEcarte(const QString& Fichier);

    // The journal's bytes: a mark, the total size and the path's size with a check of their own
    // (8 bytes of their SHA-256), a header (path, identity, sizes) with the SHA-256 of all before
    // it, both contents, then the SHA-256 of everything before it. A journal cut anywhere reads
    // as incomplete; any byte changed, as damaged.
    static QByteArray Encoder(const TJournalEcriture& Journal);
    // Reads journal bytes; Journal is filled only for a complete one.
    static TEtatJournal Decoder(QByteArrayView Octets, TJournalEcriture& Journal);

    // Rewrites Fichier (a regular file, never through a link) with Nouveau through a journal.
    // When not Ecrit: with JournalImpossible, the journal could not be written and the file is
    // untouched; otherwise the write failed after the file was touched, its previous content was
    // put back when Restaure, else the journal stays for the next opening to complete.
    // Auteur (who writes, for whoever meets the file half written) goes in the file's mark.
    static TEcritureSurPlace EcrireSurPlace(const QString& Fichier, const QByteArray& Nouveau,
                                            const QString& Auteur = QString());

    // At the opening of Fichier, before anything reads it: a journal left for it is taken (after
    // the lock that a write running in another program holds, DelaiVerrouMs at most) and done
    // with. The write is completed only when the file holds what that write can have left (its
    // previous content, its new one, or the start of the new one over the previous one, cut or
    // not); a file written since by anyone else is kept as it is and the journal set aside. A
    // journal, or a folder of journals, that cannot be trusted is refused: the file cannot be
    // vouched for. A completion marks the file as a write does (Auteur).
    static TReprise Reprendre(const QString& Fichier, int DelaiVerrouMs = 10000, const QString& Auteur = QString());

    // Reads a file that a program may be writing in place, under its shared lock: its whole
    // content when no write of it runs or stopped half way. A file whose write runs (its lock held)
    // is waited for DelaiMs at most; a file that holds a write's mark while nobody writes it was
    // left half written by a write stopped before its end (Interrompue). Where the system keeps
    // no such locks, a read during which the file changed is read again, and a mark that stays
    // beyond the delay is taken for a stopped write.
    static TLectureFichier Lire(const QString& Fichier, int DelaiMs = 800);

    // The mark a write in place puts over the file's first bytes until the rest is written: a
    // sequence that begins with a NUL byte (which no text file holds), the writer's name (UTF-8,
    // 64 bytes at most, no control character), a line feed.
    static QByteArray Marque(const QString& Auteur);
    // Whether Octets begin with such a mark (or, a content shorter than the mark cut to its size,
    // are the start of one); its length (the bytes it covers) and the writer it names, as one
    // line of printable characters without double quotes (a "'" in their place).
    static bool LireMarque(QByteArrayView Octets, qsizetype* Longueur = nullptr, QString* Auteur = nullptr);

    // Whether Octets begin with the whole sequence of a mark (a NUL byte, "KWE-ECRITURE-EN-COURS", a
    // NUL byte), the writer's name cut or not: what every write whose content is longer than its
    // mark leaves at any point. A shorter start of it (a file holding a NUL byte alone) is one only
    // for a content shorter than the mark.
    static bool MarqueEntiere(QByteArrayView Octets);

    // Where the pieces of a write in place begin in the file after the first one (the first
    // begins right after the mark, of LongueurMarque bytes; each is TaillePiece long), below
    // Taille: a write stopped between two pieces leaves the new content before such a place and
    // what the file held from it on.
    static constexpr qsizetype TaillePiece = 64 * 1024;
    static std::vector<qsizetype> DebutsDesPieces(qsizetype LongueurMarque, qsizetype Taille);

    // Whether Contenu is what a write of Nouveau over Ancien, stopped at any point (the blanks
    // behind a shorter content, the mark over the first bytes and the putting back of Ancien after
    // a failure included), can have left in the file.
    static bool LaisseParLEcriture(QByteArrayView Contenu, QByteArrayView Ancien, QByteArrayView Nouveau);

    // For the tests: called with the name of each step of EcrireSurPlace once it is done
    // ("journal-ouvert", "journal-ecrit", "fichier-marque", "fichier-entame", "fichier-ecrit",
    // "fichier-coupe", "fichier-synchronise", "fichier-debut", "journal-supprime"), so that a test
    // can stop the program there.
    using TPointArret = void (*)(const char* Etape);
    static void DefinirPointArret(TPointArret Point);
};
