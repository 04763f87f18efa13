// A synchronisation run of this process in its thread, for the tests of the writers that wait
// for it: the thread takes the writers' turn of the dossier as a run does and holds the dossier
// file's write transaction on a connection of its own for a while, then commits. A case whose
// writer must give up before the run ends holds it for long and lets it go once the writer has
// returned: on a loaded machine, a hold of a few seconds could end before the writer even waits.
#pragma once
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace kwecompta {

// The run holds the file of the Jet dossier Fichier for TenueMs, or until Relacher(); Pret() once
// it holds it (false when it could not take it).
class TRunTenantLeDossier {
public:
    TRunTenantLeDossier(const QString& Fichier, int TenueMs)
    {
        FFil = std::thread([this, Fichier, TenueMs] {
            bool pret = false;
            try {
                const TTourEcritureDossier tour(QStringLiteral("Synchronisation"), false);
                TKWEDataBase base;
                base.SetName(QStringLiteral("DB_D_RUN_TENANT"));
                base.SetDatabaseName(QStringLiteral("DB_D_RUN_TENANT"));
                base.SetConnexionPrivee(true);
                base.CreerMoteur(tmkJet, Fichier);
                base.Open();
                base.DebutBlocTransactionnel(true);
                KWEBdd::ExecuterSQL(&base, QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = PAR_REV_DATE"));
                pret = true;
                FTient = true;
                FPret.set_value();
                {
                    std::unique_lock<std::mutex> verrou(FVerrou);
                    FLibre.wait_for(verrou, std::chrono::milliseconds(TenueMs), [this] { return FRelache; });
                }
                base.FinBlocTransactionnel();
                FTient = false;
            } catch (...) {
                FErreur = std::current_exception();
                if (!pret)
                    FPret.set_value();
            }
        });
    }
    ~TRunTenantLeDossier()
    {
        Relacher();
        Attendre();
    }
    bool Pret() { return FPret.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready && !FErreur; }
    // Ends the hold now.
    void Relacher()
    {
        {
            std::lock_guard<std::mutex> verrou(FVerrou);
            FRelache = true;
        }
        FLibre.notify_all();
    }
    // The run still holds the file.
    bool Tient() const { return FTient; }
    void Attendre()
    {
        if (FFil.joinable())
            FFil.join();
    }
    std::exception_ptr FErreur;

private:
    std::promise<void> FPret;
    std::mutex FVerrou;
    std::condition_variable FLibre;
    bool FRelache = false;
    std::atomic<bool> FTient{false};
    std::thread FFil;
};

}  // namespace kwecompta
