// The index of the dossier's entry lines by entry.
#include "schema/compta/U_MAJIndexLignesEcriture.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/jet/DAO.h"

namespace {
const QString KTableLignes = QStringLiteral("LIGNE_ECRITURE");
const QString KColonneEcriture = QStringLiteral("ECR_CODE");
const QString KColonneOrdre = QStringLiteral("LE_ORDRE");
}   // namespace

// Both branches follow the same order: leave if the table is absent, leave if an index already
// starts with ECR_CODE, then choose the columns and a free name.
void TMajIndexLignesEcriture::Executer()
{
    if (TKWEDataBase* serveur = DataBaseMAJ_SQL()) {
        if (!KWEBdd::ExisteTable(serveur, KTableLignes))
            return;
        // The server's catalogue: the table's indexes by their first column, and its columns.
        const auto lire = [&](const QString& Sql) {
            // Results are put in upper case, and callers here only ask whether the list is empty.
            QStringList r;
            for (auto q = KWEBdd::CreerRequete(serveur, Sql); !q->Eof(); q->Next())
                r << q->Fields()[0]->AsString().toUpper();
            return r;
        };
        // DATABASE() keeps the search to the current schema; LOWER is needed because the case of
        // stored table names depends on the server's platform.
        const QString table = QStringLiteral("TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = 'ligne_ecriture'");
        // SEQ_IN_INDEX = 1 matters: an index holding ECR_CODE in second place does not serve a
        // search by entry alone.
        if (!lire(QStringLiteral("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE %1 AND SEQ_IN_INDEX = 1 AND "
                                 "UPPER(COLUMN_NAME) = 'ECR_CODE'")
                      .arg(table))
                 .isEmpty())
            return;
        const bool suivante = !lire(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE %1 AND "
                                                   "UPPER(COLUMN_NAME) = 'LE_ORDRE'")
                                        .arg(table))
                                   .isEmpty();
        // An index may bear the name ECR_CODE yet begin with another column. The name is then
        // taken, and LE_ECR_CODE is used.
        const QString nom = lire(QStringLiteral("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE %1 AND UPPER(INDEX_NAME) = "
                                                "'ECR_CODE'")
                                     .arg(table))
                                    .isEmpty()
                                ? KColonneEcriture
                                : QStringLiteral("LE_ECR_CODE");
        KWEBdd::ExecuterSQL(serveur, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                         .arg(nom, KTableLignes, suivante ? KColonneEcriture + QStringLiteral(", ") + KColonneOrdre : KColonneEcriture));
        return;
    }
    if (!TableExiste(KTableLignes))
        return;
    const TDAOTableDef def = DB()->TableDef(KTableLignes);
    // Only the first field counts, as on the server; an index without fields is passed over.
    for (const TDAOIndex& i : def.Indexes)
        if (!i.Fields.isEmpty() && i.Fields.first().compare(KColonneEcriture, Qt::CaseInsensitive) == 0)
            return;
    const bool suivante = def.IndiceChamp(KColonneOrdre) >= 0;
    // With LE_ORDRE present and the name free, this asks for index ECR_CODE on
    // "ECR_CODE,LE_ORDRE".
    AjouterIndex(KTableLignes, IndiceIndex(KTableLignes, KColonneEcriture) < 0 ? KColonneEcriture : QStringLiteral("LE_ECR_CODE"),
                 suivante ? KColonneEcriture + QLatin1Char(',') + KColonneOrdre : KColonneEcriture, false);
}
