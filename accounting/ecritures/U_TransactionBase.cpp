/*
 * Opens a transaction for the life of an object and ends it by commit or rollback. The constructor
 * picks the kind from the base's engine and keeps it in FGenre; Valider and Annuler switch on it
 * and do nothing when it is Aucune. Server connections in transaction are also listed in a set
 * common to the objects, so that a second object on the same connection joins the first.
 */
#include "accounting/ecritures/U_TransactionBase.h"

#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDataBase.h"

#include <set>

namespace {

// The server connections on which a transaction of this kind is open (main thread).
std::set<const TMySQLConnexion*>& ConnexionsEnTransaction()
{
    static std::set<const TMySQLConnexion*> connexions;
    return connexions;
}

}   // namespace

TTransactionBase::TTransactionBase(TKWEDataBase& Base) : FBase(Base)
{
    TKWEDAL* moteur = Base.Moteur();
    if (!moteur || moteur->BlocTransactionnelActif())
        return;
    if (auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(moteur)) {
        std::shared_ptr<TMySQLConnexion> c = mysql->MySQLDataBase();
        // A second START TRANSACTION on a MySQL connection would implicitly commit the first, and
        // the recursive lock would not stop the same thread from sending it.
        if (ConnexionsEnTransaction().count(c.get()))
            return;
        // The lock stays local until the statement has succeeded: if it raises, the lock is
        // released and the object owns nothing.
        std::unique_lock<std::recursive_mutex> verrou(c->Section());
        c->Executer(QStringLiteral("START TRANSACTION"));
        FConnexion = std::move(c);
        FVerrou = std::move(verrou);
        ConnexionsEnTransaction().insert(FConnexion.get());
        FGenre = TGenre::MySQL;
        return;
    }
    const QString nom = moteur->NomMoteur();
    if (nom == QLatin1String("Jet") || nom == QLatin1String("SQLite")) {
        Base.DebutBlocTransactionnel(false);
        FGenre = TGenre::Bloc;
    }
}

TTransactionBase::~TTransactionBase() { Annuler(); }

void TTransactionBase::Valider()
{
    // Clearing FGenre first makes the destructor's Annuler do nothing after Valider, even when the
    // commit failed.
    const TGenre genre = std::exchange(FGenre, TGenre::Aucune);
    switch (genre) {
    case TGenre::Aucune:
        return;
    case TGenre::Bloc:
        FBase.FinBlocTransactionnel();
        return;
    case TGenre::MySQL:
        ConnexionsEnTransaction().erase(FConnexion.get());
        try {
            FConnexion->Executer(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failing ROLLBACK is swallowed so that the caller gets the commit's error.
            try {
                FConnexion->Executer(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            FVerrou = {};
            throw;
        }
        FVerrou = {};
        return;
    }
}

void TTransactionBase::Annuler() noexcept
{
    const TGenre genre = std::exchange(FGenre, TGenre::Aucune);
    try {
        switch (genre) {
        case TGenre::Aucune:
            break;
        case TGenre::Bloc:
            FBase.AnnulerBlocTransactionnel();
            break;
        case TGenre::MySQL:
            ConnexionsEnTransaction().erase(FConnexion.get());
            FConnexion->Executer(QStringLiteral("ROLLBACK"));
            break;
        }
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TTransactionBase.Annuler : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        KWELog::Signaler(QStringLiteral("TTransactionBase.Annuler"));
    }
    FVerrou = {};
}
