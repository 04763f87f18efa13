// The balance worker of the direct entry builder: one long-lived thread that applies, in the order
// they were handed over, the balance movements of the lines the builder stores, so that the caller
// goes on while the balance semaphore and the online copy are waited for.
// The worker applies them through a connection of its own to the dossier base: the movements
// queued by the time it wakes (up to a lot's size, same dossier and context) under one take of the
// balance semaphore and in one transaction of that connection (the semaphore taken and released
// inside it when nobody holds it), the first movement waiting a moment for the next entries'.
// On a dossier file, while the builder's entries go on, each entry's transaction applies the lot
// owed by the entries before it (ReprendreLot): the file takes one durable commit per entry, and
// the worker's own lot waits until the entries pause (or AttendreFin); it then applies what the
// last entries owe. The worker copies the accounts of the lots the entries applied to the online
// copy.
// Lots and the builder's entries never overlap: while an entry's transaction is open
// (DebutEcriture .. FinEcriture) no lot starts, and an entry waits for the lot in progress or about
// to start (not for its copy to a server through the worker's own connection); the entry's movements are queued once it is committed (none when it was rolled back).
// Until the worker has applied them, it keeps a row of its own in the dossier's SEMAPHORE table,
// "MVTDUS<n>@poste:pid" (n: the worker's rank in its process; its time renewed by the entries),
// written in the entry's transaction and deleted in the lot's that applies the last movement
// owed, so that a process that dies in between leaves a row the next opening
// (TSemaphore::PorteurDisparu) rebuilds the balance for. The row is this worker's alone: a rebuild
// asked for by anyone else (PAR_RECALCULER_BALANCE) is never cleared by the worker. A rebuild
// deletes every such row in its transaction, having counted their lines: an entry or a lot that
// finds the row gone drops the movements owed until then. (Entries on one worker are those of the
// thread that owns the module's connection: one entry commits and is handed over before the next
// one writes the row.)
// On a published dossier the moved accounts' totals are then copied to the online copy, after that
// commit, through a connection of the worker's own to the copy, whatever its engine (a MySQL
// server or the remote data service), bound from the settings the builder read on its thread.
// Movements are queued under a mutex and a condition variable (no wake-up can be lost). A lot that
// cannot be applied now (its transaction ended by the server, the server out of reach or the link
// cut, or the balance semaphore held by a rebuild or by a holder of the dossier file) is kept first
// in the queue and tried again whole a moment later, the builder's entries going on meanwhile,
// until it is applied (a rebuild that took the row of owed movements counted them: they are then
// dropped); only past AttenteLotMaximale are its movements given up, logged, the dossier marked
// for a balance rebuild; when the mark cannot be written, the row is kept for the rest of the
// worker's life, so that the row of an ended process has the balance rebuilt. A lot whose COMMIT
// reply is lost is looked for before anything else: its row gone with it (the last movement
// owed), or bearing the time the lot wrote on it (a time this worker never wrote before); found,
// it is not applied again; not found, it is tried again whole; the server staying out of reach,
// it is given up as above. A lot whose dossier
// transaction fails otherwise is applied again movement by movement: a movement that fails is
// logged, the next ones still apply, and the dossier is marked. Destroying the worker lets the
// queued movements finish, then joins it.
#pragma once
#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEDAL.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class TThreadBalanceCpt {
public:
    // What the worker needs to open its own connection to a base, read on the caller's thread
    // from the connection the module has (the online copy, or the dossier's base itself): the
    // engine and its settings, so that the worker binds its connection from these values alone
    // and reads neither the module nor the common settings.
    struct TCopieEnLigne {
        // A MySQL server, the remote data service, or a file (Jet, SQLite).
        TTypeMoteurKWE Moteur = tmkMySQL;
        TParametresMoteur Parametres;
        QString RepertoireStructure, FichierStructure;
        bool GestionCaractereEchappement = false;
        // The remote data service: its service path, the authorities trusted for HTTPS, whether
        // the base's name was renamed, and the connection key (never logged).
        QString Service, FichierCA, CleEncryptage;
        bool NomBaseRenomme = false;
        // What tells two bases apart (the engine, where it is, the base and the account).
        QString Cle() const;
    };
    // One movement as the builder hands it over.
    struct TMouvement : TMouvementBalance {
        // What the default application needs of the data module, read by the builder on its
        // thread, and the dossier base's file.
        TContexteMouvementBalance Contexte;
        // The dossier base's file; for a dossier on a server, "schema@host:port", and its settings.
        QString FichierDossier;
        std::optional<TCopieEnLigne> DossierServeur;
        // The dossier base's connection on any engine (Liaison), from which the worker binds
        // its own; none: bound by InitBDD from FichierDossier.
        std::optional<TCopieEnLigne> LiaisonDossier;
        // The online copy's settings (a published dossier whose copy is on a MySQL server or
        // behind the remote data service), from which the worker binds a connection of its own.
        std::optional<TCopieEnLigne> EnLigne;
        // Set by the worker: owed under this process's row in the dossier (a committed entry's).
        bool Du = false;
    };
    // The settings of the module's online copy (or of any base), read on the caller's thread: none
    // when the base is not on a MySQL server.
    static std::optional<TCopieEnLigne> CopieEnLigne(TKWEDataBase& Copie);
    // The settings of a base on any engine, read on the caller's thread: none for a base without
    // engine or on an engine a worker cannot bind from values. The data service's key is the one
    // the binding gives (CleServiceDonneesSelonUUID).
    static std::optional<TCopieEnLigne> Liaison(TKWEDataBase& Base);
    // A connection of the calling thread's own, bound from Liaison's values and opened (a file
    // base with a connection of its own), named Prefixe + a random number.
    static std::unique_ptr<TKWEDataBase> Lier(const TCopieEnLigne& Liaison, const QString& Prefixe);
    // The name the movements of a base on a MySQL server are owed under (FichierDossier):
    // "schema@host:port"; empty for a base on another engine.
    static QString NomDossier(TKWEDataBase& Base);
    // What applies one movement (by default: statements on the worker's own connection, without
    // activating the account: the builder did that on its own thread). Tests may give their own.
    using TAppliquer = std::function<void(const TMouvement&)>;

    explicit TThreadBalanceCpt(TAppliquer Appliquer = {});
    ~TThreadBalanceCpt();
    TThreadBalanceCpt(const TThreadBalanceCpt&) = delete;
    TThreadBalanceCpt& operator=(const TThreadBalanceCpt&) = delete;

    // Queues the movement and wakes the worker (a movement whose line is already committed, or
    // that no transaction of this process holds).
    void Resume(TMouvement Mouvement);
    // An entry's transaction begins on this thread: waits for the lot in progress (and for a full
    // lot waiting), then no lot starts until FinEcriture. Never called while holding VerrouDonnees.
    void DebutEcriture();
    // The entry's transaction ended: its movements (none when it was rolled back) queued.
    void FinEcriture(std::vector<TMouvement> Mouvements);
    // Inside the entry's transaction, on the builder's connection Base, before its commit: writes
    // (or renews) this process's row of owed movements, which stays until the worker has applied
    // the movements the entry hands over. Nothing for a worker given its own application.
    void MarquerEcriture(TKWEDataBase& Base, const QString& FichierDossier);
    // Inside the entry's transaction on a dossier file, once MarquerEcriture has found the row the
    // worker counted on: the owed movements queued for that file by the entries before (a lot, as
    // the worker would take it) are applied in this transaction on Base, under the balance
    // semaphore, instead of in a transaction of the worker's own, so that the file takes one
    // durable commit per entry. The row stays (the entry's own movements are owed under it).
    // Taken back into the queue, first, when the entry is rolled back; their accounts copied to the
    // online copy by the worker once it is committed. Nothing when the semaphore is held elsewhere
    // (the worker applies them later). A failure rolls the entry back: the lot goes back first in
    // the queue and is left to the worker.
    void ReprendreLot(TKWEDataBase& Base, const QString& FichierDossier);
    // The worker's row of owed movements.
    const QString& LigneDue() const { return FLigneDue; }
    // The worker has nothing to do (no movement queued or in progress).
    bool ThreadSuspendu() const;
    // Waits until every queued movement has been applied. Refused (EGestion) on a thread that has
    // an entry open on this worker: the worker could not start before that entry ends.
    void AttendreFin();
    // Test hook: called with the name of each step ("Ecriture" in an entry's transaction before its
    // commit, "EcritureValidee" once committed, "Lot" in a lot's transaction before its commit),
    // so that a test may end its process there. Set before any worker runs.
    static inline std::function<void(const QString&)> SurEtape;
    static void Etape(const QString& Nom)
    {
        if (SurEtape)
            SurEtape(Nom);
    }
    // How long a lot that cannot be applied is kept and tried again before its movements are given
    // up (the writers' bound on a dossier).
    static inline std::chrono::milliseconds AttenteLotMaximale{std::chrono::minutes(10)};
    // Held by the worker while it applies a movement; the builder holds it while it works on the
    // data module's tables, so that the two threads never use them at the same time.
    std::recursive_mutex& VerrouDonnees() { return FVerrouDonnees; }

private:
    void Execute();
    // The marker of a balance to rebuild, when the worker has no connection of its own:
    // PAR_RECALCULER_BALANCE "O" written by the main thread, through a queued call.
    void MarquerBalanceARecalculer();
    // The movements owed under the row of Fichier taken out of the queue (a rebuild counted
    // their lines), their number returned; the caller holds FMutex.
    size_t RetirerMouvementsDus(const QString& Fichier);

    TAppliquer FAppliquer;
    const QString FLigneDue;
    mutable std::mutex FMutex;
    std::condition_variable FReveil, FVide, FPorte;
    std::deque<TMouvement> FFile;
    bool FEnCours = false;
    // A lot's dossier transaction is under way (its copy to a server may follow): no entry begins.
    bool FLotDossier = false;
    bool FTermine = false;
    // The threads with an entry open on this worker (one per open entry); the worker waits for
    // them to end before a lot and no entry begins meanwhile (FLotDemande); callers of AttendreFin.
    std::vector<std::thread::id> FEcritures;
    bool FLotDemande = false;
    int FAttentes = 0;
    // The dossier files in whose base this process's row of owed movements stands (a committed
    // entry wrote it, no lot has deleted it yet).
    std::set<QString> FLignesDues;
    // The row an entry's transaction wrote, by the entry's thread, until the entry ends: its
    // dossier file, and whether the row the worker counted on was gone (a rebuild took it).
    struct TLigneEcriture {
        QString Fichier;
        bool Perdue = false;
        // The lot of owed movements the entry's transaction applied (ReprendreLot), and the
        // accounts its copy must show.
        std::vector<TMouvement> Repris;
        std::set<QString> ComptesEnLigne;
    };
    // The online copy of the accounts a committed entry's transaction moved for a lot it took.
    struct TCopie {
        TMouvement Premier;
        TContexteMouvementBalance Contexte;
        std::set<QString> Comptes;
    };
    std::deque<TCopie> FCopies;
    // Lots the entries' transactions took: the worker defers its own lot while they go on.
    quint64 FReprises = 0;
    // Movements an entry's transaction failed to apply: left to the worker.
    bool FSansReprise = false;
    std::map<std::thread::id, TLigneEcriture> FLignesEcritures;
    // When this process last wrote its row in each dossier (seconds since 1970).
    std::map<QString, qint64> FRenouvellements;
    std::recursive_mutex FVerrouDonnees;
    std::thread FThread;
};
