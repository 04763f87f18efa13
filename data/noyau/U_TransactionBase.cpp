#include "data/noyau/U_TransactionBase.h"

#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/db/DB.h"
#include "platform/jet/JetBase.h"

#include <mysql.h>
#include <chrono>
#include <set>
#include <thread>

namespace {

// The server connections on which a transaction of this kind is open. Threads other than the
// main one open transactions on connections of their own (the online copy's workers), so the
// list is shared under a lock of its own.
std::mutex& VerrouConnexionsEnTransaction()
{
    static std::mutex verrou;
    return verrou;
}

std::set<const TMySQLConnexion*>& ConnexionsEnTransaction()
{
    static std::set<const TMySQLConnexion*> connexions;
    return connexions;
}

bool EstEnTransaction(const TMySQLConnexion* Connexion)
{
    std::lock_guard<std::mutex> verrou(VerrouConnexionsEnTransaction());
    return ConnexionsEnTransaction().count(Connexion) != 0;
}

void NoterEnTransaction(const TMySQLConnexion* Connexion, bool EnTransaction)
{
    std::lock_guard<std::mutex> verrou(VerrouConnexionsEnTransaction());
    if (EnTransaction)
        ConnexionsEnTransaction().insert(Connexion);
    else
        ConnexionsEnTransaction().erase(Connexion);
}

// Whether the server says a transaction is open on the connection (one begun by a statement of
// the caller's, "START TRANSACTION", that no object of this class records): a second START
// TRANSACTION would commit it.
bool TransactionServeurEnCours(TMySQLConnexion& Connexion)
{
    std::lock_guard<std::recursive_mutex> verrou(Connexion.Section());
    unsigned int statut = 0;
    MYSQL* m = Connexion.Handle();
    return m && mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &statut) == 0
           && (statut & SERVER_STATUS_IN_TRANS) != 0;
}

// Runs Action; what it raises is logged under Contexte, never passed on.
template <class TAction> void SansExceptionTransaction(const char* Contexte, TAction Action) noexcept
{
    try {
        Action();
    } catch (const std::exception& e) {
        KWELog::Signaler(QLatin1String(Contexte) + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        KWELog::Signaler(QLatin1String(Contexte));
    }
}

}   // namespace

TTransactionBase::TTransactionBase(TKWEDataBase& Base, TEnvoi Envoi) : FBase(&Base)
{
    TKWEDAL* moteur = Base.Moteur();
    if (!moteur || moteur->BlocTransactionnelActif())
        return;
    const bool groupe = Envoi == TEnvoi::Groupe;
    if (auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(moteur)) {
        std::shared_ptr<TMySQLConnexion> c = mysql->MySQLDataBase();
        // One open already (by an object of this class or by the caller's own statement) is
        // joined and left to its owner.
        if (EstEnTransaction(c.get()) || TransactionServeurEnCours(*c))
            return;
        CommencerMySQL(std::move(c));
        if (groupe) {
            try {
                Base.DebutBlocTransactionnel(true);
            } catch (...) {
                Annuler();
                throw;
            }
            FBlocServeur = true;
        }
        return;
    }
    const QString nom = moteur->NomMoteur();
    if (nom == QLatin1String("Jet") || nom == QLatin1String("SQLite")) {
        Base.DebutBlocTransactionnel(groupe);
        FGenre = TGenre::Bloc;
    }
}

TTransactionBase::TTransactionBase(TJetBase& Base) : FJet(&Base)
{
    if (Base.EnTransaction())
        return;
    Base.Commencer();
    FGenre = TGenre::Jet;
}

TTransactionBase::~TTransactionBase() { Annuler(); }

void TTransactionBase::CommencerMySQL(std::shared_ptr<TMySQLConnexion> Connexion)
{
    std::unique_lock<std::recursive_mutex> verrou(Connexion->Section());
    Connexion->Executer(QStringLiteral("START TRANSACTION"));
    Connexion->NoterTransaction(true);
    FConnexion = std::move(Connexion);
    FVerrou = std::move(verrou);
    NoterEnTransaction(FConnexion.get(), true);
    FGenre = TGenre::MySQL;
}

bool TTransactionBase::Interrompue() const
{
    return FGenre == TGenre::MySQL && FConnexion && FConnexion->Interruption().has_value();
}

void TTransactionBase::Valider()
{
    switch (FGenre) {
    case TGenre::Aucune:
        return;
    case TGenre::Bloc:
        FGenre = TGenre::Aucune;
        try {
            FBase->FinBlocTransactionnel();
        } catch (...) {
            // What the engine still holds is dropped, not sent with a later block.
            SansExceptionTransaction("TTransactionBase.Valider", [this] { FBase->AnnulerBlocTransactionnel(); });
            throw;
        }
        return;
    case TGenre::Jet:
        FGenre = TGenre::Aucune;
        try {
            FJet->Valider();
        } catch (...) {
            SansExceptionTransaction("TTransactionBase.Valider", [this] {
                if (FJet->EnTransaction())
                    FJet->Annuler();
            });
            throw;
        }
        return;
    case TGenre::MySQL:
        if (FBlocServeur) {
            // The collected statements are sent first; a failure rolls the whole back.
            FBlocServeur = false;
            try {
                FBase->FinBlocTransactionnel();
            } catch (...) {
                SansExceptionTransaction("TTransactionBase.Valider", [this] { FBase->AnnulerBlocTransactionnel(); });
                Annuler();
                throw;
            }
        }
        TerminerMySQL(true);
        return;
    }
}

void TTransactionBase::TerminerMySQL(bool Valider)
{
    // The named locks taken in the transaction are given back once it has ended, whatever way.
    struct TRendreVerrous {
        TMySQLConnexion& Connexion;
        ~TRendreVerrous() { Connexion.LibererVerrousTransaction(); }
    } rendre{*FConnexion};
    FGenre = TGenre::Aucune;
    NoterEnTransaction(FConnexion.get(), false);
    const std::optional<ETransactionInterrompue::TCause> interruption = FConnexion->Interruption();
    FConnexion->NoterTransaction(false);
    // What the engine still holds of the transaction (a block that failed half sent) goes with its
    // rollback: sent later, it would run alone, in autocommit, after the ROLLBACK.
    if (!Valider || interruption)
        AbandonnerRequetes();
    // Ended by the server already: nothing to send, and nothing was committed.
    if (interruption) {
        FVerrou = {};
        if (Valider)
            throw ETransactionInterrompue(*interruption);
        return;
    }
    // A link already gone would be made anew by the COMMIT, on a session that holds nothing:
    // the transaction went with the old one, nothing of it committed.
    if (Valider && !FConnexion->Connecte()) {
        AbandonnerRequetes();
        FVerrou = {};
        throw ETransactionInterrompue(ETransactionInterrompue::TCause::LiaisonPerdue);
    }
    try {
        if (Valider && AvantCommitServeur)
            AvantCommitServeur(*FConnexion);
        FConnexion->Executer(Valider ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    } catch (const EAttenteAbandonnee& e) {
        // The person gave up the wait for the COMMIT's reply: the link is gone, and the COMMIT may
        // have been committed (or may still be, by a server that was frozen): its outcome is
        // settled by the writer as a lost reply's.
        if (!Valider) {
            FVerrou = {};
            throw;
        }
        AbandonnerRequetes();
        FVerrou = {};
        const QString serveur = FConnexion->NomServeur();
        KWELog::Signaler(QStringLiteral("Attente de la validation d'une transaction abandonnée sur le serveur de données "
                                        "\"%1\", issue inconnue (%2)")
                             .arg(serveur, e.Message()));
        throw EValidationIncertaine(serveur);
    } catch (const EMySQL& e) {
        if (Valider && TMySQLConnexion::ServeurInjoignable(e.Code())) {
            // The server ended the transaction with the link, after or before committing it.
            AbandonnerRequetes();
            FVerrou = {};
            const QString serveur = FConnexion->NomServeur();
            KWELog::Signaler(QStringLiteral("Liaison perdue pendant la validation d'une transaction sur le serveur de données "
                                            "\"%1\", issue inconnue (%2)")
                                 .arg(serveur, e.Message()));
            throw EValidationIncertaine(serveur);
        }
        if (Valider) {
            AbandonnerRequetes();
            SansExceptionTransaction("TTransactionBase.Valider", [this] { FConnexion->Executer(QStringLiteral("ROLLBACK")); });
        }
        FVerrou = {};
        throw;
    } catch (...) {
        if (Valider) {
            AbandonnerRequetes();
            SansExceptionTransaction("TTransactionBase.Valider", [this] { FConnexion->Executer(QStringLiteral("ROLLBACK")); });
        }
        FVerrou = {};
        throw;
    }
    FVerrou = {};
}

void TTransactionBase::AbandonnerRequetes() noexcept
{
    if (auto* mysql = FBase ? dynamic_cast<TKWEMoteurMySQL*>(FBase->Moteur()) : nullptr)
        mysql->AbandonnerRequetesCollectees();
}

void TTransactionBase::Annuler() noexcept
{
    const TGenre genre = std::exchange(FGenre, TGenre::Aucune);
    switch (genre) {
    case TGenre::Aucune:
        break;
    case TGenre::Bloc:
        SansExceptionTransaction("TTransactionBase.Annuler", [this] { FBase->AnnulerBlocTransactionnel(); });
        break;
    case TGenre::Jet:
        SansExceptionTransaction("TTransactionBase.Annuler", [this] {
            if (FJet->EnTransaction())
                FJet->Annuler();
        });
        break;
    case TGenre::MySQL:
        if (std::exchange(FBlocServeur, false))
            SansExceptionTransaction("TTransactionBase.Annuler", [this] { FBase->AnnulerBlocTransactionnel(); });
        FGenre = TGenre::MySQL;
        SansExceptionTransaction("TTransactionBase.Annuler", [this] { TerminerMySQL(false); });
        break;
    }
    FVerrou = {};
}

std::optional<bool> TTransactionBase::EstEnregistree(TKWEDataBase& Base, const QString& Requete, const QStringList& Valeurs)
{
    auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(Base.Moteur());
    if (!mysql)
        return std::nullopt;
    const std::shared_ptr<TMySQLConnexion> c = mysql->MySQLDataBase();
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(AttenteServeurSecondes, 0));
    for (int essai = 1;; ++essai) {
        try {
            // %1, %2... replaced in one pass: a value's own text is never read as a mark.
            QString texte;
            for (qsizetype i = 0; i < Requete.size(); ++i) {
                const int n = Requete[i] == QLatin1Char('%') && i + 1 < Requete.size() ? Requete[i + 1].digitValue() : -1;
                if (n >= 1 && n <= Valeurs.size()) {
                    texte += c->Litteral(Valeurs[n - 1]);
                    ++i;
                } else {
                    texte += Requete[i];
                }
            }
            const std::unique_ptr<TResultatMySQL> r = c->Lire(texte);
            return r->Suivant() && !r->EstNull(0) && r->Texte(0).toLongLong() > 0;
        } catch (const EMySQL& e) {
            if (essai == 1)
                KWELog::Signaler(QStringLiteral("Serveur de données \"%1\" après une validation interrompue : %2")
                                     .arg(c->NomServeur(), e.Message()));
            // Only a server out of reach is waited for; any other refusal leaves the outcome unknown.
            if (!TMySQLConnexion::ServeurInjoignable(e.Code()))
                return std::nullopt;
            // Where the connection waits for its server itself (behind the window on the main
            // thread), its refusal ends that wait: not made again here.
            if (dynamic_cast<const EServeurInjoignable*>(&e) && TMySQLConnexion::AttenteSurCeFil() && c->AttendreServeur)
                return std::nullopt;
            // Made anew at the next try.
            c->Deconnecter();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Serveur de données \"%1\" après une validation interrompue : %2")
                                 .arg(c->NomServeur(), QString::fromUtf8(e.what())));
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= fin)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50 * essai, 500)));
    }
}
