// One database transaction of a logical database, held for the life of the object: the engine's
// block on the file engines (Jet, SQLite: one transaction of the file), START TRANSACTION ...
// COMMIT on the shared connection of a MySQL server, held under the connection's lock so that no
// other thread's statement comes in between. A block or transaction already running on the base
// (on a server: one the server reports open on the connection, whoever began it) is joined and
// left to its owner; the data web service gets none. Also over a Jet file opened directly (the
// schema update's), as that file's own transaction.
//
// Rows several workstations share, on a server. Workstations run their transactions on one
// dossier's schema at the same time, where a file lets one writer in at a time. A row that a
// transaction reads in order to write it back (a balance total, a counter of entry or line codes or
// of piece numbers, an account's last letter, a semaphore row, a row of the online copy) follows one
// rule:
// - every connection to a server runs READ COMMITTED: each statement reads what is committed when
//   it runs, never a snapshot taken at the transaction's first read;
// - the row is read only once the transaction holds the lock that guards it until its commit: the
//   dossier semaphore of that data (TSemaphore: its takers queue on a named lock of the server,
//   which the transaction holds until it ends, so that the next taker waits for the commit, then
//   reads what was committed), or
//   the row's own lock, taken by writing the row before reading it;
// so the read is what the last holder committed, and what is written back from it is never older.
// (The statements that move totals also add to them, SET BAL_DEB_N = BAL_DEB_N + ?.)
// A deadlock, a lock wait that timed out or a lost link ends the whole transaction: its connection
// refuses every later statement with ETransactionInterrompue (its message in words) until the
// owner rolls back, so nothing of the unit of work is ever sent alone afterwards; the unit of work
// is then given up whole, and retried whole or reported, never continued statement by statement.
// A COMMIT whose reply is lost with the link raises EValidationIncertaine: the transaction may
// have committed. Its writer settles it before telling anyone (EstEnregistree on a row the
// transaction wrote): reported done, written again whole, or refused in words.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TJetBase;
class TKWEDataBase;
class TMySQLConnexion;

class TTransactionBase {
public:
    // How the statements of the transaction reach the base.
    enum class TEnvoi {
        // Each statement runs at once: readings see the writings before them.
        Immediat,
        // The engine's block collects the statements and sends them in batches (on a server,
        // inside the server transaction), the keys of new rows not read back: for loads of rows
        // that nothing reads before the commit.
        Groupe,
    };

    explicit TTransactionBase(TKWEDataBase& Base, TEnvoi Envoi = TEnvoi::Immediat);
    explicit TTransactionBase(TJetBase& Base);
    // Rolls back what Valider did not commit.
    ~TTransactionBase();
    TTransactionBase(const TTransactionBase&) = delete;
    TTransactionBase& operator=(const TTransactionBase&) = delete;

    // Commits; a failing commit raises after rolling back (ETransactionInterrompue, nothing sent,
    // when the server had ended the transaction; EValidationIncertaine when the link was lost
    // during the COMMIT or before its reply, the outcome unknown).
    void Valider();
    // Rolls back (never raises).
    void Annuler() noexcept;
    // Whether this object opened the transaction (false when it joined one, or has none).
    bool Proprietaire() const { return FGenre != TGenre::Aucune; }
    // Whether the server ended this object's transaction (ETransactionInterrompue was raised in it):
    // only Annuler is left to do.
    bool Interrompue() const;

    // Whether what a transaction of Base whose COMMIT reply was lost wrote is stored: Requete
    // reads a count of its rows (a row it wrote, looked up by its code, or a mark written in it);
    // its %1, %2... stand for Valeurs, written as the server's quoted literals. The server is
    // tried again, its link made anew, for up to AttenteServeurSecondes; none when it could not
    // be reached in that time (the failures logged).
    static std::optional<bool> EstEnregistree(TKWEDataBase& Base, const QString& Requete, const QStringList& Valeurs = {});
    // How long a writer waits for a server that stopped answering before it gives up.
    static inline int AttenteServeurSecondes = 30;
    // Test hook: called on the connection just before its COMMIT is sent.
    static inline std::function<void(TMySQLConnexion&)> AvantCommitServeur;

private:
    enum class TGenre { Aucune, Bloc, MySQL, Jet };
    void CommencerMySQL(std::shared_ptr<TMySQLConnexion> Connexion);
    void TerminerMySQL(bool Valider);
    // The statements the server engine collected and did not send, dropped.
    void AbandonnerRequetes() noexcept;

    TKWEDataBase* FBase = nullptr;
    TJetBase* FJet = nullptr;
    TGenre FGenre = TGenre::Aucune;
    // With Groupe on a server: the engine's block runs inside the server transaction.
    bool FBlocServeur = false;
    std::shared_ptr<TMySQLConnexion> FConnexion;
    std::unique_lock<std::recursive_mutex> FVerrou;
};
