// Batched SQL for one logical database: statements are queued and sent joined into batches of
// MaxRequetes statements, each one exchange with the database. A batch that has been sent is
// dropped from the queue at once, so that a retry after a failure never sends it again.
#pragma once
#include "platform/rtl/StringList.h"
#include <QString>

class TKWEDataBase;

class TTransaction {
public:
    explicit TTransaction(TKWEDataBase* MySQLDataBase);

    int MaxRequetes = 1000;
    bool CompatibiliteJET = true;
    TKWEDataBase* Connexion = nullptr;
    const TStringList& Requetes() const { return FRequetes; }

    // Queues the statement; a full batch is sent at once (Valider).
    void ExecuterSQL(const QString& Requete);
    // Sends the queue in batches and empties it. On a failure the error is raised and the queue
    // keeps the statements not yet sent (the failed batch first).
    void Valider();
    // Drops the statements from index APartirDe (0-based) to the end; 0 drops them all.
    void Annuler(int APartirDe);

private:
    TStringList FRequetes;
};
