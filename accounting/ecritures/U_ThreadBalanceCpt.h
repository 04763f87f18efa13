// The balance worker of the direct entry builder: one long-lived thread that applies, in the order
// they were handed over, the balance movements of the lines the builder stores, so that the caller
// goes on with the next line while the balance semaphore and the online copy are waited for.
// The worker applies them through a connection of its own to the dossier base: the movements
// queued by the time it wakes (up to a lot's size, same dossier and context) under one take of the
// balance semaphore and in one transaction of that connection; a transaction of the caller's
// thread never holds them. On a published dossier the moved accounts' totals are then copied to
// the online copy, after that commit, through a connection of the worker's own to the copy's
// server (the caller's thread goes on writing its lines on the module's connection meanwhile); a
// copy on another kind of engine is written on the module's connection under VerrouDonnees.
// Movements are queued under a mutex and a condition variable (no wake-up can be lost); a lot
// whose dossier transaction fails is applied again movement by movement: a movement that fails is
// logged, the next ones still apply, and the dossier is marked for a balance rebuild at its next
// opening. Destroying the worker lets the queued movements finish, then joins it.
#pragma once
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEDAL.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class TThreadBalanceCpt {
public:
    // What the worker needs to open its own connection to the online copy.
    struct TCopieEnLigne {
        TParametresMoteur Parametres;
        QString RepertoireStructure, FichierStructure;
        bool GestionCaractereEchappement = false;
    };
    // One movement as the builder hands it over.
    struct TMouvement : TMouvementBalance {
        // What the default application needs of the data module, read by the builder on its
        // thread, and the dossier base's file.
        TContexteMouvementBalance Contexte;
        QString FichierDossier;
        // The online copy's server settings (a published dossier whose copy is on a MySQL server).
        std::optional<TCopieEnLigne> EnLigne;
    };
    // The settings of the module's online copy, read on the caller's thread: none when the copy is
    // not on a MySQL server.
    static std::optional<TCopieEnLigne> CopieEnLigne(TKWEDataBase& Copie);
    // What applies one movement (by default: statements on the worker's own connection, without
    // activating the account: the builder did that on its own thread). Tests may give their own.
    using TAppliquer = std::function<void(const TMouvement&)>;

    explicit TThreadBalanceCpt(TAppliquer Appliquer = {});
    ~TThreadBalanceCpt();
    TThreadBalanceCpt(const TThreadBalanceCpt&) = delete;
    TThreadBalanceCpt& operator=(const TThreadBalanceCpt&) = delete;

    // Queues the movement and wakes the worker.
    void Resume(TMouvement Mouvement);
    // The worker has nothing to do (no movement queued or in progress).
    bool ThreadSuspendu() const;
    // Waits until every queued movement has been applied.
    void AttendreFin();
    // Held by the worker while it applies a movement; the builder holds it while it works on the
    // data module's tables, so that the two threads never use them at the same time.
    std::recursive_mutex& VerrouDonnees() { return FVerrouDonnees; }

private:
    void Execute();
    // The marker of a balance to rebuild: PAR_RECALCULER_BALANCE "O" in the dossier base.
    void MarquerBalanceARecalculer();

    TAppliquer FAppliquer;
    mutable std::mutex FMutex;
    std::condition_variable FReveil, FVide;
    std::deque<TMouvement> FFile;
    bool FEnCours = false;
    bool FTermine = false;
    std::recursive_mutex FVerrouDonnees;
    std::thread FThread;
};
