// Named semaphores of a dossier: rows of table SEMAPHORE in the dossier's accounting base
// (DB_D_COMPTA), whose name column SE_CODE is the table's unique key, so that a second insert of
// a name that is already there fails; that refusal is the lock, across workstations and programs.
// Names and values are bound as statement parameters, never pasted into the SQL text.
#pragma once
#include <QString>
#include <functional>

// What a taking attempt came to: taken, or not, with the real cause when the row could not be
// inserted for another reason than a holder (a read-only base, a missing table, a locked file).
struct TPriseSemaphore {
    bool Pris = false;
    QString Erreur;
};

// Beside the semaphore row, its holder writes a row of its own, "Nom@" + its workstation (eight
// hexadecimal digits of a hash of the host name) + ":" + its process id, whose SE_VAL is the time
// (seconds since 1970) it last renewed it. A holder on this workstation whose process is gone, or
// on another workstation whose time is older than DelaiPorteurPerimeSecondes, is dead: the next
// workstation that wants the semaphore clears it and logs the fact. The semaphore row and its
// holder row are written in one transaction of the base: a taker that dies between the two leaves
// neither, never a semaphore row that no holder rule could clear. On a server every take runs in a
// transaction (its own, or its caller's, which it joins) and first queues on a lock of the server
// named after the schema and the semaphore, held until that transaction ends: the takers go one at
// a time, each reading the row as the last holder committed it and inserting it only when it is
// not there, so that no two inserts of the row wait on each other (which the server ends as a
// deadlock). Taken inside its caller's transaction, the semaphore holds until that transaction
// ends, released or not (see U_TransactionBase.h). A taker that waits longer than
// AttenteVerrouServeurSecondes for the lock, or whose transaction the server ends meanwhile, raises
// ETransactionInterrompue: the unit of work ends whole, never reads as a semaphore someone holds.
class TSemaphore {
public:
    static constexpr int DelaiPorteurPerimeSecondes = 120;
    // How long a taker on a server waits in the queue of the semaphore's lock.
    static inline int AttenteVerrouServeurSecondes = 10;
    // Called with "SemaphoreInscrit" between the insert of the semaphore row and that of its
    // holder row (the tests stop a process there).
    static inline std::function<void(const QString&)> SurEtape;
    // Takes the semaphore Nom for the holder Valeur: up to Occurences inserts, Delai milliseconds
    // apart, each failure logged "le semaphore "Nom" existe déjà !". True once taken; false after
    // the attempts (at once for Occurences <= 0). A negative Delai raises ERangeError at the first
    // wait.
    // Base names the connection that runs the inserts (empty: DB_D_COMPTA); a worker writing
    // inside a transaction of its own connection takes the semaphore through that connection.
    bool ActiverSemaphore(const QString& Nom, const QString& Valeur, int Delai, int Occurences,
                          const QString& Base = QString());
    // The same, telling a holder from another failure; a dead holder is cleared on the way. A
    // thread that holds Nom with Valeur (on that base) takes it again at once; its row goes at
    // its last release.
    TPriseSemaphore PrendreSemaphore(const QString& Nom, const QString& Valeur, int Delai, int Occurences,
                                     const QString& Base = QString());
    // On a server, inside a transaction of the data layer on Base: waits in the queue of the lock of
    // Nom as a take does, and keeps it until that transaction ends, without taking the semaphore,
    // so that a row the takers of Nom also write is written in their order (ETransactionInterrompue
    // past AttenteVerrouServeurSecondes). Nothing on a file or outside a transaction.
    void AttendreTourServeur(const QString& Nom, const QString& Base = QString());
    // The name of the server lock before the semaphore Nom of the schema Schema (the server's
    // locks are the server's, whatever the schema), within the server's 64 characters.
    static QString NomVerrouServeur(const QString& Schema, const QString& Nom);
    // Renews the time of this process's holder row of Nom (nothing when it has none).
    void RenouvelerSemaphore(const QString& Nom, const QString& Base = QString());
    // The name of this process's holder row of Nom (empty when it would not fit the column).
    static QString NomPorteur(const QString& Nom);
    // Whether the row Code, named as NomPorteur names them ("Nom@poste:pid"), with its time
    // Valeur, belongs to a dead process (the holders' rule above).
    static bool PorteurDisparu(const QString& Code, const QString& Valeur);
    // The prefix of the rows a process keeps in the table without holding a semaphore of that
    // name (the balance movements its workers owe, "MVTDUS<n>@poste:pid"):
    // SupprimerSemaphoreCollaborateur leaves them to their process and to the balance rebuilds.
    static inline const QString PrefixeMouvementsDus = QStringLiteral("MVTDUS");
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
