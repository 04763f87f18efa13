// The writers' turn of the dossier (U_TourEcritureDossier.h) for every writer of the dossier, and
// its waits. Every block the main thread begins on the module's dossier base (the account window,
// the lettering, the web integration, the analytic entry, the balance update alone..., through the
// data layer's block, TTourEcritureBase) takes the turn; the file engine's wait for a writer of
// another connection or process (another workstation's run) shows the same waiting window, with
// the same bound; and so does the main thread's wait for the end of this workstation's run. The
// window names what it waits for (this workstation's synchronisation, or another workstation);
// the person may give the wait up (EAttenteAbandonnee, saying what was waited for, nothing
// written); the bound stays for the waits nobody watches.
#pragma once
#include <QString>
#include <chrono>
#include <functional>

// How long a writer waits for the turn, or for another workstation's writer, before giving up:
// TTourEcritureDossier::KAttenteMax (10 minutes); DefinirAttenteMax sets another bound (tests) and
// returns the previous one.
std::chrono::milliseconds AttenteMaxTourEcriture();
std::chrono::milliseconds DefinirAttenteMaxTourEcriture(std::chrono::milliseconds Attente);

// Whether the calling thread holds the turn.
bool TourEcritureTenuParCeThread();

// Whether a thread of this process waits now for the writer of another workstation (or of another
// connection) that holds a Jet file.
bool AttenteAutrePosteEnCours();

// Held by the thread that has the turn while it waits for another thread's end (the main thread
// joining a run while its own entry is open): a thread that waits for the turn meanwhile gives up
// at once, in words ("<Objet> impossible pour le moment : une écriture en cours sur ce poste attend
// la fin de cette opération. Rien n'a été enregistré, réessayez plus tard."), instead of keeping
// both waiting until the bound. Without effect on a thread that does not hold the turn.
class TPorteurTourEnAttente {
public:
    TPorteurTourEnAttente();
    ~TPorteurTourEnAttente();
    TPorteurTourEnAttente(const TPorteurTourEnAttente&) = delete;
    TPorteurTourEnAttente& operator=(const TPorteurTourEnAttente&) = delete;

private:
    bool FActif = false;
};

// The wait of the calling thread for the end of a run of this workstation in its thread, until
// Fini() is true: on the main thread behind the waiting window ("Attente de la fin de la
// synchronisation de ce poste...", or that it waits itself for another workstation), which the
// person may give up: EAttenteAbandonnee "<Objet> impossible : vous avez abandonné l'attente de la
// synchronisation de ce poste, qui continue. Réessayez plus tard." (Objet: the calling thread's
// TTourEcritureBase::TObjet, else "Opération"). Elsewhere it blocks.
void AttendreFinRun(const std::function<bool()>& Fini);

// Registers the turn in the data layer (TTourEcritureBase: the blocks of the main thread on the
// module's dossier base) and the waiting window as the file engine's wait for another
// connection's writer (TAttenteEcrivainJet). Called by the accounting start-up.
void InitialiserTourEcritureDossier();
void TerminerTourEcritureDossier();
