// One database transaction of a logical database, held for the life of the object, in which the
// statements run at once (readings see the writings before them): the engine's block on the file
// engines (Jet, SQLite: one transaction of the file), START TRANSACTION ... COMMIT on the shared
// connection of a MySQL server (the engine's own block only collects statements), held under the
// connection's lock so that no other thread's statement comes in between. A block or transaction
// already running on the base is joined and left to its owner; the data web service gets none.
#pragma once
#include <memory>
#include <mutex>

class TKWEDataBase;
class TMySQLConnexion;

class TTransactionBase {
public:
    explicit TTransactionBase(TKWEDataBase& Base);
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
    enum class TGenre { Aucune, Bloc, MySQL };
    TKWEDataBase& FBase;
    TGenre FGenre = TGenre::Aucune;
    std::shared_ptr<TMySQLConnexion> FConnexion;
    std::unique_lock<std::recursive_mutex> FVerrou;
};
