// The index of the dossier's table of entries owed to the online copy.
#include "schema/compta/U_MAJIndexEcrituresDues.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"

namespace {
const QString KTable = QStringLiteral("SYNCHRONISATION_WEB");
const QString KIndex = QStringLiteral("SW_ECR_CODE");
}   // namespace

void TMajIndexEcrituresDues::Executer()
{
    if (TKWEDataBase* serveur = DataBaseMAJ_SQL()) {
        // The server's structure comes from its own update; the table, made on first use, is not
        // in it. Its catalogue says whether the index is there.
        if (KWEBdd::ExisteTable(serveur, KTable) && !KWEBdd::ExisteIndex(serveur, KTable, KIndex))
            KWEBdd::ExecuterSQL(serveur, QStringLiteral("CREATE INDEX %1 ON %2 (SW_ECR_CODE)").arg(KIndex, KTable));
        return;
    }
    AjouterIndex(KTable, KIndex, QStringLiteral("SW_ECR_CODE"), false);
}
