// The turn of this process's writers that hold the dossier file's write transaction for a while: a
// synchronisation run of the memory builder (its whole run, on a connection of its own) and an
// entry of the direct builder (from its start to its commit). The file engine lets one transaction
// write at a time and fails a writer that waited 30 s for it ("database is locked"); the writers of
// this process wait for one another here instead, bounded. A thread that holds the turn takes it
// again at once. On the main thread the wait shows the waiting window (inside a waiting window of
// the caller's, that window shows it), which the person may give up; elsewhere it blocks.
#pragma once
#include <QString>
#include <chrono>

class TTourEcritureDossier {
public:
    // How long a writer waits for the turn before giving up.
    static constexpr std::chrono::minutes KAttenteMax{10};
    // Takes the turn for the calling thread (FenetreAttente: kept for the callers that run inside a
    // waiting window of their own, which then shows the wait). EAttenteAbandonnee "<Objet>
    // impossible : la synchronisation de ce poste est toujours en cours après 10 minutes ! Rien
    // n'a été enregistré, réessayez plus tard." after the bound, "<Objet> impossible : vous avez
    // abandonné l'attente de la synchronisation de ce poste. ..." when the person gives it up.
    explicit TTourEcritureDossier(const QString& Objet, bool FenetreAttente = true);
    // Gives the turn back (on the thread that took it).
    ~TTourEcritureDossier();
    TTourEcritureDossier(const TTourEcritureDossier&) = delete;
    TTourEcritureDossier& operator=(const TTourEcritureDossier&) = delete;

    // Whether a thread of this process holds the turn now (for the tests).
    static bool Tenu();
};
