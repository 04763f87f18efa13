// Stands for a Jet 4.0 database file opened through ADO or DAO. On Linux a Jet base is a SQLite 3
// file that keeps its Jet name ("D_COMPTA.MDB"); files written by Microsoft Access are not read.
// Statements are written in Jet SQL and translated (JetSql.h) for a connection on which the Jet
// functions, LIKE and text order are registered (JetFonctions.h).
//
// Jet's rules kept: one shared connection per file in a process (unless a connection of its own
// is asked for); the ".ldb" lock file held while
// the base is open (platform/win/VerrouFichier.h), an exclusive opening refused while another process has the
// base, and the other way round; a base password checked at opening, kept in the file as a
// salted PBKDF2 hash (the file itself is not encrypted, unlike Jet's); dates stored as days since
// 30/12/1899; declared text sizes enforced, number columns holding numbers only, the columns of
// a primary key refusing Null, a Null written to a Yes/No column stored as No; writers of two
// processes wait for each other.
// Failures raise EDatabaseError with SQLite's message and the statement.
#pragma once
#include "platform/db/DB.h"
#include "platform/jet/AttenteEcrivainJet.h"
#include "platform/win/VerrouFichier.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <utility>
#include <vector>

class TGardeSQLite;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// Parameter values by name (":CODE" or "CODE") or, with an empty name, by position.
using TJetParametres = std::vector<std::pair<QString, QVariant>>;

// What a result column says of itself, as ADO describes a field.
struct TJetColonne {
    QString Nom;
    TFieldType Type = ftUnknown;   // from the declared type; for an expression, from its first value
    int Taille = 0;                // characters of a text column
    bool Requis = false;           // NOT NULL in its table
    bool Compteur = false;         // the table's counter
};

struct TJetResultat {
    QStringList Colonnes;
    QStringList TypesDeclares;          // declared type of each column ("TEXT(20)", "CURRENCY"...), may be empty
    std::vector<TJetColonne> Descriptions;
    std::vector<QVariantList> Lignes;   // null QVariant for Null; qint64, double, QString or QByteArray
};

class TJetBase {
public:
    // Opens a base; the same file opened twice in a process gives the same connection.
    // Raises EDatabaseError when the file is missing, the password is wrong, or the base is
    // held exclusively by another process (or by anyone, for an exclusive opening).
    static std::shared_ptr<TJetBase> Ouvrir(const QString& Chemin, const QString& MotDePasse = QString(),
                                            bool Exclusif = false, bool LectureSeule = false);
    // Opens a connection of its own to a base, as a second ADO connection does: its transaction
    // is its own, and another connection's writes wait for its end (as writers of two processes
    // do). Refused as Ouvrir refuses, and while the base is open exclusively.
    static std::shared_ptr<TJetBase> OuvrirPrivee(const QString& Chemin, const QString& MotDePasse = QString());
    // Creates a new, empty base (EDatabaseError when the file exists), optionally protected.
    static void Creer(const QString& Chemin, const QString& MotDePasse = QString());
    // Compacts Source into Destination (which must not exist): refused while any process has the
    // source open, or when either name is a link. The copy is written beside the destination,
    // private from its first byte, and renamed into place with the source's permission bits once
    // complete and synced; on a failure (a full disk) no destination is left.
    static void Compacter(const QString& Source, const QString& Destination, const QString& MotDePasse = QString());
    // Checks the file and rebuilds its indexes; EDatabaseError when the file cannot be repaired.
    static void Reparer(const QString& Chemin, const QString& MotDePasse = QString());
    // Write transactions committed on the files this process opened (each a durable commit on disk),
    // counted for the benchmarks and the tests that check how often a unit of work commits.
    static quint64 NbValidations();
    // How long a connection waits for another connection's write lock on its file before it
    // fails ("database is locked"): 30 s, the connections opened afterwards take another value
    // (tests). The previous value is returned.
    static int DefinirAttenteVerrouMs(int Millisecondes);
    // SQLite's message for the last failure on a connection to a Jet base; a value that a
    // column's check refused (a text or a number out of its type's range in a number column, a
    // text in a date column, a text longer than its size) said in words naming the column.
    static QString MessageErreurSQLite(sqlite3* Base);

    ~TJetBase();
    TJetBase(const TJetBase&) = delete;
    TJetBase& operator=(const TJetBase&) = delete;

    const QString& Chemin() const { return FChemin; }
    bool Exclusif() const { return FExclusif; }

    // Runs a Jet statement; the number of rows it changed. One that may change a table's keys
    // (CREATE TABLE, ALTER TABLE, CREATE or DROP INDEX) keeps its key columns from Null with it
    // (SynchroniserCleNonNulle), or is undone.
    int Executer(const QString& Requete, const TJetParametres& Parametres = {});
    // Runs a Jet SELECT; its columns and rows.
    TJetResultat Lire(const QString& Requete, const TJetParametres& Parametres = {});
    // The counter given to the last row inserted on this connection.
    qint64 DernierCompteur() const;

    // A transaction that takes the write lock at once, so two writers never deadlock. A writer
    // holding the file is waited for behind the program's wait (AttenteEcrivainJet.h), bounded;
    // EAttenteAbandonnee when the wait is given up.
    void Commencer();
    void Valider();
    void Annuler();
    bool EnTransaction() const;

    // DAO's NewPassword: the old password must match; an empty new password removes it.
    void ChangerMotDePasse(const QString& Ancien, const QString& Nouveau);

    // The underlying connection, for the DAO layer of this folder.
    sqlite3* Connexion() const { return FBase; }
    std::recursive_mutex& Verrou() { return FVerrou; }
    // Runs SQLite statements as they are (no translation); used by the DAO layer.
    void ExecuterSQLite(const QString& Sql);
    // Makes the columns of the table's primary key (declared with the table, or an index made
    // WITH PRIMARY) refuse Null, as Jet's do, by triggers; drops them when it has none. Refused
    // ("Index ou clé primaire ne peut pas contenir une valeur Null.") while a row holds Null
    // there. Run by Executer, and by the DAO layer after it changed a key or a table's name. The
    // table's triggers that store what Jet stores (a fraction in a whole-number column rounded half
    // to even, an amount to 1/10000, a Yes/No written as a text as its number) are made again too.
    void SynchroniserCleNonNulle(const QString& Table);
    // Runs one statement already in SQLite's dialect (TJetSql::VersSQLite) under Garde, which
    // says what it may touch and for how long (GardeSQLite.h); the rows it changed.
    int ExecuterSousGarde(const QString& SqlSQLite, TGardeSQLite& Garde);

private:
    friend class TJetCommande;
    friend class TJetLecture;
    friend class TJetLectureGroupee;
    TJetBase() = default;
    // A new connection to the file, the lock file taken; not entered in the process's list.
    static std::shared_ptr<TJetBase> Connecter(const QString& Chemin, const QString& Cle, const QString& MotDePasse,
                                               bool Exclusif, bool LectureSeule);
    static sqlite3* OuvrirFichier(const QString& Chemin, bool LectureSeule, bool Creer);
    static void VerifierMotDePasse(sqlite3* Base, const QString& MotDePasse, const QString& Chemin);
    struct TInstruction;
    // Garder: an INSERT, UPDATE or DELETE (Executer's) is taken from the statements kept for its
    // text, and goes back there once run.
    TInstruction Preparer(const QString& Requete, const TJetParametres& Parametres, bool Garder = false);
    int ExecuterInstruction(const QString& Requete, const TJetParametres& Parametres);
    // Steps a prepared action statement to its end; the rows it changed. A write outside a
    // transaction runs in one of its own, begun by Commencer (so waited for as any write).
    int ExecuterAction(sqlite3_stmt* St, const QString& Requete);
    void RendreAction(QByteArray Texte, sqlite3_stmt* St);
    void OublierActions();
    // The columns and rows of a prepared SELECT, run from its start.
    static TJetResultat LireInstruction(TJetBase& Base, sqlite3_stmt* St, const QString& Requete);
    // How long the first try of the file waits for it before the program's wait takes over (a
    // commit of another connection usually ends well within it), and each try of that wait (the
    // main thread's events go on between them).
    static constexpr int KAttenteCourteMs = 200;
    static constexpr int KAttenteEssaiMs = 10;
    static bool EstOccupe(int Code);
    // Essai run with a short wait (AttenteMs) for a held file in place of the connection's own.
    int AvecAttenteCourte(const std::function<int()>& Essai, int AttenteMs);
    // Calls Essayer (a short try, true once through) until it succeeds, behind the program's
    // wait, bounded (AttenteEcrivainJet.h).
    void AttendreFichier(const std::function<bool()>& Essayer, TAttenteEcrivainJet::TGenre Genre);
    static void AttendreFichier(const QString& Chemin, const std::function<bool()>& Essayer, TAttenteEcrivainJet::TGenre Genre);
    // The first step of a statement: outside a transaction, a held file is waited for there.
    int PremierPas(sqlite3_stmt* St);
    // The columns of a prepared SELECT, as TJetResultat describes them (no row read: an
    // expression's type is left unknown).
    static void DecrireColonnes(sqlite3* Base, sqlite3_stmt* St, TJetResultat& Resultat);

    QString FChemin;
    QString FCle;
    bool FExclusif = false;
    sqlite3* FBase = nullptr;
    TVerrouFichier FLdb;
    std::recursive_mutex FVerrou;
    // The action statements Executer ran, by their SQLite text, the last used first (at most a
    // few): the same text runs again on its statement, reset and unbound in between. A change
    // of structure has SQLite prepare them again at their next run; they are finalized with the
    // connection.
    std::vector<std::pair<QByteArray, sqlite3_stmt*>> FActionsGardees;
};

class TJetCommande;

// Several SELECTs read as one (the batches of one read): the base's lock is held while the object
// lives and, outside a transaction, the base is read in one read transaction, ended with the
// object (nothing is written in it). EDatabaseError when the base cannot be read.
class TJetLectureGroupee {
public:
    explicit TJetLectureGroupee(TJetBase& Base);
    ~TJetLectureGroupee();
    TJetLectureGroupee(const TJetLectureGroupee&) = delete;
    TJetLectureGroupee& operator=(const TJetLectureGroupee&) = delete;

private:
    std::unique_lock<std::recursive_mutex> FGarde;
    sqlite3* FConnexion = nullptr;
    bool FOuverte = false;
};

// A Jet SELECT read one row at a time, for loaders that store each row as it comes: no row is
// kept, and each value is read in its storage class (Valeur gives the value that Lire keeps).
// The base's lock is held while the reading lives. EDatabaseError as Lire raises it.
class TJetLecture {
public:
    enum TGenre { jgNul, jgEntier, jgReel, jgTexte, jgOctets };

    TJetLecture(TJetBase& Base, const QString& Requete, const TJetParametres& Parametres = {});
    // The prepared SELECT of a command, run with its values given in the order of its parameters
    // (TJetCommande::LireDansLOrdre read one row at a time); the command is ready to run again
    // once the reading is gone.
    TJetLecture(TJetCommande& Commande, const QVariantList& Valeurs);
    ~TJetLecture();
    TJetLecture(const TJetLecture&) = delete;
    TJetLecture& operator=(const TJetLecture&) = delete;

    // The columns, without rows; an expression's type is ftUnknown (Lire types it from its
    // first value).
    const TJetResultat& Entete() const { return FEntete; }
    int NbColonnes() const { return FNbColonnes; }
    // Steps to the next row: false after the last one.
    bool Suivante();
    // Column c (from 0) of the current row.
    TGenre Genre(int c) const;
    qint64 Entier(int c) const;
    double Reel(int c) const;
    QString Texte(int c) const;
    // The UTF-8 of a text column, valid until the next step.
    QByteArrayView TexteUtf8(int c) const;
    QByteArray Octets(int c) const;
    QVariant Valeur(int c) const;
    // Every row, as Lire gives them; only before the first Suivante.
    TJetResultat Tout();

private:
    std::unique_lock<std::recursive_mutex> FGarde;
    TJetBase& FBase;
    QString FRequete;
    sqlite3_stmt* FSt = nullptr;
    TJetResultat FEntete;
    int FNbColonnes = 0;
    // The current row's values, taken once per row: no other user of the connection can step
    // the statement while the reading holds the base's lock.
    std::vector<sqlite3_value*> FValeurs;
    // Reading a command's statement: reset and unbound at the end, not finalized.
    bool FDeLaCommande = false;
    bool FPremierPas = true;
    std::vector<QByteArray> FTextesLies;   // texts bound, kept until the bindings are cleared
};

// ADO's prepared command: a statement prepared once on a base and run again with new values.
// Each ":" parameter of the text takes the value of the same name (letter case ignored); a
// parameter without a value is Null.
class TJetCommande {
public:
    // EDatabaseError when the text does not prepare.
    TJetCommande(std::shared_ptr<TJetBase> Base, const QString& Requete);
    ~TJetCommande();
    TJetCommande(const TJetCommande&) = delete;
    TJetCommande& operator=(const TJetCommande&) = delete;

    const QString& Texte() const { return FTexte; }
    const TJetBase* Base() const { return FBase.get(); }
    // The number of rows the statement changed.
    int Executer(const TJetParametres& Valeurs);
    // The same with the values given in the order of the parameters' first appearance.
    int ExecuterDansLOrdre(const QVariantList& Valeurs);
    // Runs a prepared SELECT with its values given in that order; its columns and rows.
    TJetResultat LireDansLOrdre(const QVariantList& Valeurs);
    // Runs the action statement with its values bound by Lier, which gives each parameter (from
    // 1, in the order of their first appearance, at most NbParametres) its value with LierNul,
    // LierEntier, LierReel and LierTexte, bound as they are, and calls them only there.
    // PlaceTextes: at least the total length of the texts it binds. The rows the statement
    // changed; EDatabaseError as ExecuterDansLOrdre.
    int ExecuterLie(qsizetype PlaceTextes, const std::function<void()>& Lier);
    int NbParametres() const;
    void LierNul(int Indice);
    void LierEntier(int Indice, qint64 Valeur);
    void LierReel(int Indice, double Valeur);
    // As a QString value of ExecuterDansLOrdre binds it: a null text is an empty text.
    void LierTexte(int Indice, const QString& Valeur);
    // How many times the prepared statement has run (its own runs; SQLite's count of the
    // statement's programs would add the triggers it sets off).
    int NbExecutions() const;

private:
    friend class TJetLecture;
    void LierDansLOrdre(const QVariantList& Valeurs, std::vector<QByteArray>& Textes);
    std::shared_ptr<TJetBase> FBase;
    QString FTexte;
    sqlite3_stmt* FSt = nullptr;
    int FNbExecutions = 0;
    QByteArray FTextesLies;   // the UTF-8 of the texts bound on the current run
    qsizetype FFinTextes = 0;  // where the next text bound goes in FTextesLies
    // Makes room in FTextesLies for texts of Place UTF-16 units in all, before the first is bound.
    void PreparerTextes(qsizetype Place);
    // The columns of the statement, described at its first reading one row at a time.
    std::optional<TJetResultat> FEntete;
};
