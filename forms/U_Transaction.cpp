// Batched SQL: the queue, its batches and their sending through the toolbox.
#include "forms/U_Transaction.h"
#include "forms/U_UtilsDivers_Bdd.h"

TTransaction::TTransaction(TKWEDataBase* MySQLDataBase) : Connexion(MySQLDataBase) {}

void TTransaction::ExecuterSQL(const QString& Requete)
{
    FRequetes.Add(Requete);
    if (FRequetes.Count() >= MaxRequetes)
        Valider();
}

void TTransaction::Valider()
{
    QString lot;
    int compte = 0;
    auto envoyer = [&] {
        ::ExecuterSQL(Connexion, lot);
        // The batch is in the database: it leaves the queue before anything else can fail.
        for (int i = 0; i < compte; ++i)
            FRequetes.Delete(0);
        lot.clear();
        compte = 0;
    };
    for (int i = 0; i < FRequetes.Count(); ++i) {
        QString r = FRequetes[i];
        if (!r.endsWith(QLatin1Char(';')))
            r += QLatin1Char(';');
        lot += r;
        ++compte;
        if (MaxRequetes > 0 && compte >= MaxRequetes) {
            envoyer();
            i = -1;   // the sent statements left the front of the queue
        }
    }
    if (!lot.isEmpty())
        envoyer();
    FRequetes.Clear();
}

void TTransaction::Annuler(int APartirDe)
{
    if (APartirDe < 0)
        return;
    if (APartirDe == 0) {
        FRequetes.Clear();
        return;
    }
    while (FRequetes.Count() > APartirDe)
        FRequetes.Delete(FRequetes.Count() - 1);
}
