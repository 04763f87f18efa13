// Named semaphores of a dossier: rows of table SEMAPHORE in the dossier's accounting base
// (DB_D_COMPTA), whose name column SE_CODE is the table's unique key, so that a second insert of
// a name that is already there fails; that refusal is the lock, across workstations and programs.
// Names and values are bound as statement parameters, never pasted into the SQL text.
#pragma once
#include <QString>

class TSemaphore {
public:
    // Takes the semaphore Nom for the holder Valeur: up to Occurences inserts, Delai milliseconds
    // apart, each failure logged "le semaphore "Nom" existe déjà !". True once taken; false after
    // the attempts (at once for Occurences <= 0). A negative Delai raises ERangeError at the first
    // wait.
    // Base names the connection that runs the inserts (empty: DB_D_COMPTA); a worker writing
    // inside a transaction of its own connection takes the semaphore through that connection.
    bool ActiverSemaphore(const QString& Nom, const QString& Valeur, int Delai, int Occurences,
                          const QString& Base = QString());
    // Releases Nom when Valeur holds it (a row held with another value stays).
    void DesactiverSemaphore(const QString& Nom, const QString& Valeur, const QString& Base = QString());
    // Gives Nom a new holder value.
    void ModifierSemaphore(const QString& Nom, const QString& Valeur);
    // Releases every semaphore held by the connected collaborator; nothing without one.
    void SupprimerSemaphoreCollaborateur();
    // The holder of Nom, empty when nobody holds it.
    QString ValeurSemaphore(const QString& Nom);
};

// The program's one instance, created on first use and living until the process ends.
TSemaphore* Semaphore();
