#include "accounting/ecritures/U_ThreadBalanceCpt.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"

#include <exception>
#include <vector>

namespace thread_balance {

void AppliquerParModule(const TThreadBalanceCpt::TMouvement& M)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const std::vector<TKWETable*> tables{dm->TableBALANCEBrute(), dm->TableCOMPTE()};
    KWEBdd::BloquerTables(tables);
    try {
        dm->MAJBalance(M.CptCode, M.Debit, M.Credit, M.DateEcr, M.IgnorerSynchroMySQL, M.IgnorerRazVisasNp1, false,
                       M.RazVisasRevCptCode);
    } catch (...) {
        KWEBdd::DebloquerTables({dm->TableCOMPTE(), dm->TableBALANCEBrute()});
        throw;
    }
    KWEBdd::DebloquerTables({dm->TableCOMPTE(), dm->TableBALANCEBrute()});
}

}  // namespace thread_balance

TThreadBalanceCpt::TThreadBalanceCpt(TAppliquer Appliquer)
    : FAppliquer(Appliquer ? std::move(Appliquer) : TAppliquer(thread_balance::AppliquerParModule))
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

void TThreadBalanceCpt::Resume(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateEcr,
                               bool IgnorerSynchroMySQL, bool IgnorerRazVisasNp1, bool RazVisasRevCptCode)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        FFile.push_back({CptCode, Debit, Credit, DateEcr, IgnorerSynchroMySQL, IgnorerRazVisasNp1, RazVisasRevCptCode});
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
            std::lock_guard<std::recursive_mutex> d(FVerrouDonnees);
            FAppliquer(m);
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué : %2")
                                 .arg(m.CptCode, QString::fromUtf8(e.what())));
            MarquerBalanceARecalculer();
        } catch (...) {
            KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué").arg(m.CptCode));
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

void TThreadBalanceCpt::MarquerBalanceARecalculer()
{
    std::lock_guard<std::recursive_mutex> d(FVerrouDonnees);
    DataModuleBDDCompta()->MarquerBalanceARecalculer();
}
