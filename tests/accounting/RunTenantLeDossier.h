// A synchronisation run of this process in its thread, for the tests of the writers that wait
// for it: the thread takes the writers' turn of the dossier as a run does and holds the dossier
// file's write transaction on a connection of its own for a while, then commits.
#pragma once
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"

#include <QString>
#include <QThread>
#include <chrono>
#include <exception>
#include <future>
#include <thread>

namespace kwecompta {

// The run holds the file of the Jet dossier Fichier for TenueMs; Pret() once it holds it (false
// when it could not take it).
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
                FPret.set_value();
                QThread::msleep(ulong(TenueMs));
                base.FinBlocTransactionnel();
            } catch (...) {
                FErreur = std::current_exception();
                if (!pret)
                    FPret.set_value();
            }
        });
    }
    ~TRunTenantLeDossier() { Attendre(); }
    bool Pret() { return FPret.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready && !FErreur; }
    void Attendre()
    {
        if (FFil.joinable())
            FFil.join();
    }
    std::exception_ptr FErreur;

private:
    std::promise<void> FPret;
    std::thread FFil;
};

}  // namespace kwecompta
