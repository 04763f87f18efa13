// The synchroniser's balance step, which adds the balance movements collected with the entries to
// the totals the base holds, summed per account by the data module's statements on the run's
// connection (the de-revisions too), the online copy's rows of the accounts moved copied once the
// dossier has committed, and its review step, which points the review base's rows at the real
// codes of the lines they name.
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEQuery.h"
#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "platform/db/Field.h"

namespace {

const QString KSemaphoreBalance = QStringLiteral("MAJBALANCE");

}   // namespace

void TSynchroniserEcritureLocale::PreparerBalances()
{
    // On the main thread: what the balance step needs of the module, read once, so that the run
    // uses none of its table objects.
    FContexteBalance = {};
    if (FListeBalance.empty())
        return;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    FContexteBalance = dm->ContexteMouvementBalance();
    TContexteBalance& c = FContexteBalance;
    for (const TInfoBalance& b : FListeBalance)
        if (b.TypeActionBalance != ttmbDerev && !c.Cycles.count(b.CptCode))
            c.Cycles[b.CptCode] = dm->TrouverCycle(b.CptCode);
}

void TSynchroniserEcritureLocale::SynchroniserBalances()
{
    if (FListeBalance.empty())
        return;
    DebuterTraitement(int(FListeBalance.size()), QStringLiteral("Génération des balances..."));
    // The movements and the de-revisions both by statements on the run's connection, whose
    // transaction holds the base, with what the module holds read before the run.
    std::vector<TMouvementBalance> mouvements, derevisions;
    for (const TInfoBalance& b : FListeBalance) {
        if (b.TypeActionBalance == ttmbDerev)
            derevisions.push_back(b);
        else
            mouvements.push_back(b);
    }
    DebuterBlocEtape();
    try {
        if (!mouvements.empty()) {
            AppliquerMouvementsBalance(mouvements);
            for (std::size_t i = 0; i < mouvements.size(); ++i)
                IncrementerAvancement();
        }
        if (!derevisions.empty()) {
            TDataModuleBDDCompta::GererDerevisions(*FDataBaseSynchro, FContexteBalance, derevisions);
            for (std::size_t i = 0; i < derevisions.size(); ++i)
                IncrementerAvancement();
        }
    } catch (...) {
        FinirBlocEtape(true);
        throw;
    }
    FinirBlocEtape(false);
}

void TSynchroniserEcritureLocale::AppliquerMouvementsBalance(const std::vector<TMouvementBalance>& Mouvements)
{
    // The semaphore held through the movements, taken through the run's connection.
    const QString nomBase = FDataBaseSynchro->DatabaseName();
    const QString& collaborateur = FContexteBalance.Collaborateur;
    TDataModuleBDDCompta::ExigerSemaphoreBalance(QStringLiteral("Mise à jour de la balance"), collaborateur, nomBase);
    struct TGarde {
        QString Collaborateur, Base;
        ~TGarde()
        {
            try {
                Semaphore()->DesactiverSemaphore(KSemaphoreBalance, Collaborateur, Base);
            } catch (...) {
            }
        }
    } garde{collaborateur, nomBase};
    TRequetesBalance requetes;
    // Nothing reaches the online copy here: its rows are copied from the dossier's once the run
    // has committed (CopierBalancesEnLigne).
    if (TDataModuleBDDCompta::AjouterMouvementsBalance(*FDataBaseSynchro, FContexteBalance, Mouvements, requetes,
                                                       &FComptesBalanceEnLigne))
        FResultatChange = true;
}

void TSynchroniserEcritureLocale::CopierBalancesEnLigne()
{
    if (FComptesBalanceEnLigne.empty() || !FDataBaseSelvo)
        return;
    TDataModuleBDDCompta::CopierBalancesEnLigne(*FDataBaseSynchro, *FDataBaseSelvo, FComptesBalanceEnLigne,
                                                FContexteBalance.Cycles);
}

void TSynchroniserEcritureLocale::MettreAJourORI()
{
    DebuterTraitement(0, QStringLiteral("Mise à jour des ORIs..."));
    struct TRepointage {
        const char* Table;
        int LeCode;
        int LeCodeLocal;
    };
    std::vector<TRepointage> repointages;
    for (const auto& [table, liste] : {std::pair{"CHARGE_PERIODIQUE", &FListeChargePeriodique},
                                       std::pair{"LIGNE_VMP", &FListeVMP}}) {
        for (const int local : *liste) {
            const auto ligne = FDictionnaireLeCode.find(local);
            if (ligne != FDictionnaireLeCode.end())
                repointages.push_back({table, ligne->second, local});
        }
    }
    if (repointages.empty())
        return;
    // The block stays open until the run's end (TerminerRevision): the review rows follow the
    // dossier's commit, or its rollback.
    // Bound on the main thread (a run in its thread), or here.
    FDataBaseRevision = FBaseRevisionPreparee ? std::move(FBaseRevisionPreparee) : CreerBaseSynchroRevision();
    FDataBaseRevision->Adopter();
    TKWEDataBase* revision = FDataBaseRevision.get();
    std::map<QString, std::unique_ptr<TKWERequeteRepetee>> requetes;
    revision->DebutBlocTransactionnel(true);
    try {
        for (const TRepointage& r : repointages) {
            const QString table = QString::fromLatin1(r.Table);
            auto& q = requetes[table];
            if (!q)
                q = std::make_unique<TKWERequeteRepetee>(
                    *revision, QStringLiteral("UPDATE %1 SET LE_CODE = :LE_CODE WHERE LE_CODE = :LE_CODE_LOCAL").arg(table));
            q->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(r.LeCode);
            q->ParamByName(QStringLiteral("LE_CODE_LOCAL")).SetAsInteger(r.LeCodeLocal);
            q->Executer();
        }
    } catch (...) {
        requetes.clear();
        TerminerRevision(false);
        throw;
    }
}

void TSynchroniserEcritureLocale::TerminerRevision(bool Valider)
{
    if (!FDataBaseRevision)
        return;
    std::unique_ptr<TKWEDataBase> revision = std::move(FDataBaseRevision);
    if (Valider) {
        revision->FinBlocTransactionnel();
        return;
    }
    try {
        revision->AnnulerBlocTransactionnel();
        // Rolled back, the connection bound on the main thread serves a run tried again.
        if (FAsynchrone)
            FBaseRevisionPreparee = std::move(revision);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : annulation de la base de révision : ")
                         + QString::fromUtf8(e.what()));
    }
}
