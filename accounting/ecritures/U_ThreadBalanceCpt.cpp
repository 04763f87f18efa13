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
#include <vector>

namespace thread_balance {

// The worker's own connection to the dossier base, made and closed on the worker's thread, and
// the statements it prepared.
class TConnexionTravailleur {
public:
    // VerrouDonnees: the worker's lock on the module, held for a copy written on the module's own
    // connection.
    void Appliquer(const TThreadBalanceCpt::TMouvement& M, std::recursive_mutex& VerrouDonnees)
    {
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
        // The accounts the copy must show are only noted in the dossier's transaction.
        std::set<QString> comptesEnLigne;
        ExecuterDansBlocTransactionnel(*FBase, [&] {
            TDataModuleBDDCompta::AjouterMouvementsBalance(*FBase, M.Contexte, {M}, FRequetes, &comptesEnLigne);
        });
        if (!comptesEnLigne.empty())
            CopierEnLigne(M, comptesEnLigne, VerrouDonnees);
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
    void CopierEnLigne(const TThreadBalanceCpt::TMouvement& M, const std::set<QString>& Comptes,
                       std::recursive_mutex& VerrouDonnees)
    {
        auto copier = [&](TKWEDataBase& Copie) {
            TTransactionBase t(Copie);
            TDataModuleBDDCompta::CopierBalancesEnLigne(*FBase, Copie, Comptes, M.Contexte.Cycles);
            t.Valider();
        };
        if (M.EnLigne) {
            copier(BaseEnLigne(*M.EnLigne));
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

void TThreadBalanceCpt::Execute()
{
    thread_balance::TConnexionTravailleur connexion;
    for (;;) {
        TMouvement m;
        {
            std::unique_lock<std::mutex> l(FMutex);
            FReveil.wait(l, [this] { return FTermine || !FFile.empty(); });
            // The movements already handed over are applied before the worker ends.
            if (FFile.empty())
                return;
            m = std::move(FFile.front());
            FFile.pop_front();
            FEnCours = true;
        }
        try {
            if (FAppliquer) {
                std::lock_guard<std::recursive_mutex> d(FVerrouDonnees);
                FAppliquer(m);
            } else {
                connexion.Appliquer(m, FVerrouDonnees);
            }
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué : %2")
                                 .arg(m.CptCode, QString::fromUtf8(e.what())));
            if (!connexion.MarquerBalanceARecalculer())
                MarquerBalanceARecalculer();
        } catch (...) {
            KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué").arg(m.CptCode));
            if (!connexion.MarquerBalanceARecalculer())
                MarquerBalanceARecalculer();
        }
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
