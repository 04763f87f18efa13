#include "accounting/ecritures/U_ThreadBalanceCpt.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"

#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/mysql/U_KWEMoteurMySQL.h"

#include <QRandomGenerator>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace thread_balance {

// The online step failed once the dossier's transaction was committed.
struct EEchecCopieEnLigne : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The worker's own connection to the dossier base, made and closed on the worker's thread, and
// the statements it prepared.
class TConnexionTravailleur {
public:
    // The movements of a lot (see MemeLot) under one take of the balance semaphore and in one
    // transaction of the dossier, then the copy's totals in one transaction of the copy.
    // VerrouDonnees: the worker's lock on the module, held for a copy written on the module's own
    // connection.
    void Appliquer(const std::vector<TThreadBalanceCpt::TMouvement>& Lot, std::recursive_mutex& VerrouDonnees)
    {
        const TThreadBalanceCpt::TMouvement& M = Lot.front();
        if (!FBase || FFichier != M.FichierDossier) {
            FRequetes.clear();
            FBase.reset();
            auto base = std::make_unique<TKWEDataBase>();
            const QString nom = QStringLiteral("DB_D_THREADBALANCE%1").arg(QRandomGenerator::global()->bounded(1u, 1000000000u));
            base->SetName(nom);
            base->SetDatabaseName(nom);
            // Its transactions are its own, whatever the caller's thread has open on the file.
            base->SetConnexionPrivee(true);
            InitBDD(base.get(), M.FichierDossier, false);
            FBase = std::move(base);
            FFichier = M.FichierDossier;
        }
        const QString nom = FBase->DatabaseName();
        TDataModuleBDDCompta::ExigerSemaphoreBalance(
            QStringLiteral("Mise à jour de la balance du compte \"%1\"").arg(M.CptCode), M.Contexte.Collaborateur, nom);
        struct TGarde {
            QString Collaborateur, Base;
            ~TGarde()
            {
                try {
                    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), Collaborateur, Base);
                } catch (...) {
                }
            }
        } garde{M.Contexte.Collaborateur, nom};
        TContexteMouvementBalance contexte = M.Contexte;
        std::vector<TMouvementBalance> mouvements;
        for (const TThreadBalanceCpt::TMouvement& m : Lot) {
            contexte.Cycles.insert(m.Contexte.Cycles.begin(), m.Contexte.Cycles.end());
            mouvements.push_back(m);
        }
        // The accounts the copy must show are only noted in the dossier's transaction.
        std::set<QString> comptesEnLigne;
        ExecuterDansBlocTransactionnel(*FBase, [&] {
            TDataModuleBDDCompta::AjouterMouvementsBalance(*FBase, contexte, mouvements, FRequetes, &comptesEnLigne);
        });
        if (comptesEnLigne.empty())
            return;
        try {
            CopierEnLigne(M.EnLigne, contexte, comptesEnLigne, VerrouDonnees);
        } catch (const std::exception& e) {
            throw EEchecCopieEnLigne(e.what());
        }
    }
    // PAR_RECALCULER_BALANCE "O" through the worker's connection (false when it has none).
    bool MarquerBalanceARecalculer()
    {
        if (!FBase)
            return false;
        try {
            KWEBdd::ExecuterSQL(FBase.get(), QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\""));
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("La balance n'a pas pu être marquée à recalculer : %1").arg(QString::fromUtf8(e.what())));
        }
        return true;
    }

private:
    // The accounts' totals as the dossier now holds them, in one transaction of the copy, once
    // the dossier's is committed.
    void CopierEnLigne(const std::optional<TThreadBalanceCpt::TCopieEnLigne>& EnLigne, const TContexteMouvementBalance& Contexte,
                       const std::set<QString>& Comptes, std::recursive_mutex& VerrouDonnees)
    {
        auto copier = [&](TKWEDataBase& Copie) {
            TTransactionBase t(Copie);
            TDataModuleBDDCompta::CopierBalancesEnLigne(*FBase, Copie, Comptes, Contexte.Cycles);
            t.Valider();
        };
        if (EnLigne) {
            copier(BaseEnLigne(*EnLigne));
            return;
        }
        std::lock_guard<std::recursive_mutex> d(VerrouDonnees);
        copier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    }
    TKWEDataBase& BaseEnLigne(const TThreadBalanceCpt::TCopieEnLigne& C)
    {
        const TParametresMoteur& p = C.Parametres;
        const QString cle = QStringLiteral("%1:%2/%3@%4").arg(p.Host).arg(p.Port).arg(p.NomBaseDeDonnees, p.NomUtilisateur);
        if (!FEnLigne || FCleEnLigne != cle) {
            FEnLigne.reset();
            auto base = std::make_unique<TKWEDataBase>();
            const QString nom =
                QStringLiteral("DB_D_THREADBALANCE_SELVO%1").arg(QRandomGenerator::global()->bounded(1u, 1000000000u));
            base->SetName(nom);
            base->SetDatabaseName(nom);
            base->SetRepertoireStructure(C.RepertoireStructure);
            base->SetNomFichierStruct(C.FichierStructure);
            base->CreerMoteur(tmkMySQL);
            base->Moteur()->Configurer(p);
            base->Moteur()->GestionCaractereEchappement = C.GestionCaractereEchappement;
            base->Open();
            FEnLigne = std::move(base);
            FCleEnLigne = cle;
        }
        return *FEnLigne;
    }

    std::unique_ptr<TKWEDataBase> FBase;
    QString FFichier;
    TRequetesBalance FRequetes;
    // The worker's own connection to the online copy, and the settings it was made with.
    std::unique_ptr<TKWEDataBase> FEnLigne;
    QString FCleEnLigne;
};

}  // namespace thread_balance

TThreadBalanceCpt::TThreadBalanceCpt(TAppliquer Appliquer)
    : FAppliquer(std::move(Appliquer))
{
    FThread = std::thread([this] { Execute(); });
}

TThreadBalanceCpt::~TThreadBalanceCpt()
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        FTermine = true;
    }
    FReveil.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TThreadBalanceCpt::Resume(TMouvement Mouvement)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        FFile.push_back(std::move(Mouvement));
    }
    FReveil.notify_one();
}

bool TThreadBalanceCpt::ThreadSuspendu() const
{
    std::lock_guard<std::mutex> l(FMutex);
    return FFile.empty() && !FEnCours;
}

void TThreadBalanceCpt::AttendreFin()
{
    std::unique_lock<std::mutex> l(FMutex);
    FVide.wait(l, [this] { return FFile.empty() && !FEnCours; });
}

namespace thread_balance {

// Movements that go in one lot: the same dossier, context and copy (the accounts' cycles apart).
bool MemeLot(const TThreadBalanceCpt::TMouvement& A, const TThreadBalanceCpt::TMouvement& B)
{
    const TContexteMouvementBalance &a = A.Contexte, &b = B.Contexte;
    auto copie = [](const std::optional<TThreadBalanceCpt::TCopieEnLigne>& C) {
        return C ? QStringLiteral("%1:%2/%3@%4")
                       .arg(C->Parametres.Host)
                       .arg(C->Parametres.Port)
                       .arg(C->Parametres.NomBaseDeDonnees, C->Parametres.NomUtilisateur)
                 : QString();
    };
    return A.FichierDossier == B.FichierDossier && a.Collaborateur == b.Collaborateur && a.DebutN == b.DebutN
           && a.FinN == b.FinN && a.DateRevision == b.DateRevision && a.CycleCompte12 == b.CycleCompte12
           && a.Publie == b.Publie && copie(A.EnLigne) == copie(B.EnLigne);
}

// At most this many queued movements in one lot.
constexpr size_t KMouvementsParLot = 256;

}  // namespace thread_balance

void TThreadBalanceCpt::Execute()
{
    thread_balance::TConnexionTravailleur connexion;
    for (;;) {
        // The movements queued by now go in one lot when they can (the default application only).
        std::vector<TMouvement> lot;
        {
            std::unique_lock<std::mutex> l(FMutex);
            FReveil.wait(l, [this] { return FTermine || !FFile.empty(); });
            // The movements already handed over are applied before the worker ends.
            if (FFile.empty())
                return;
            do {
                lot.push_back(std::move(FFile.front()));
                FFile.pop_front();
            } while (!FAppliquer && !FFile.empty() && lot.size() < thread_balance::KMouvementsParLot
                     && thread_balance::MemeLot(lot.front(), FFile.front()));
            FEnCours = true;
        }
        auto echec = [&](const TMouvement& m, const QString& Raison) {
            KWELog::Signaler(Raison.isEmpty() ? QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué").arg(m.CptCode)
                                              : QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué : %2")
                                                    .arg(m.CptCode, Raison));
            if (!connexion.MarquerBalanceARecalculer())
                MarquerBalanceARecalculer();
        };
        // One movement; a failure is logged and the dossier marked, the next ones still apply.
        auto appliquer = [&](const TMouvement& m) {
            try {
                if (FAppliquer) {
                    std::lock_guard<std::recursive_mutex> d(FVerrouDonnees);
                    FAppliquer(m);
                } else {
                    connexion.Appliquer({m}, FVerrouDonnees);
                }
            } catch (const std::exception& e) {
                echec(m, QString::fromUtf8(e.what()));
            } catch (...) {
                echec(m, QString());
            }
        };
        bool applique = false;
        if (lot.size() > 1) {
            // A lot that fails as a whole left nothing in the dossier: its movements go again one
            // by one.
            try {
                connexion.Appliquer(lot, FVerrouDonnees);
                applique = true;
            } catch (const thread_balance::EEchecCopieEnLigne& e) {
                // The dossier holds the lot: only the copy missed it.
                echec(lot.front(), QString::fromUtf8(e.what()));
                applique = true;
            } catch (...) {
            }
        }
        if (!applique)
            for (const TMouvement& m : lot)
                appliquer(m);
        {
            std::lock_guard<std::mutex> l(FMutex);
            FEnCours = false;
            if (FFile.empty())
                FVide.notify_all();
        }
    }
}

std::optional<TThreadBalanceCpt::TCopieEnLigne> TThreadBalanceCpt::CopieEnLigne(TKWEDataBase& Copie)
{
    const auto* mysql = dynamic_cast<const TKWEMoteurMySQL*>(Copie.Moteur());
    if (!mysql)
        return std::nullopt;
    TCopieEnLigne c;
    c.Parametres.Host = mysql->Host();
    c.Parametres.Port = mysql->Port();
    c.Parametres.NomBaseDeDonnees = mysql->NomBaseDeDonnees();
    c.Parametres.NomUtilisateur = mysql->NomUtilisateur();
    c.Parametres.MotDePasse = mysql->MotDePasse();
    c.RepertoireStructure = Copie.RepertoireStructure();
    c.FichierStructure = Copie.NomFichierStruct();
    c.GestionCaractereEchappement = mysql->GestionCaractereEchappement;
    return c;
}

void TThreadBalanceCpt::MarquerBalanceARecalculer()
{
    std::lock_guard<std::recursive_mutex> d(FVerrouDonnees);
    DataModuleBDDCompta()->MarquerBalanceARecalculer();
}
