// One database transaction of a logical database, held for the life of the object: the engine's
// block on the file engines (Jet, SQLite: one transaction of the file), START TRANSACTION ...
// COMMIT on the shared connection of a MySQL server, held under the connection's lock so that no
// other thread's statement comes in between. A block or transaction already running on the base
// (on a server: one the server reports open on the connection, whoever began it) is joined and
// left to its owner; the data web service gets none. Also over a Jet file opened directly (the
// schema update's), as that file's own transaction.
#pragma once
#include <memory>
#include <mutex>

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

    // Commits; a failing commit raises after rolling back.
    void Valider();
    // Rolls back (never raises).
    void Annuler() noexcept;
    // Whether this object opened the transaction (false when it joined one, or has none).
    bool Proprietaire() const { return FGenre != TGenre::Aucune; }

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
