// The dossier's tables of what the online copy is owed of the accounts.
#include "schema/compta/U_MAJComptesWebDus.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"

namespace {

const QString KMarquesCompteWeb = QStringLiteral("COMPTE_WEB_DU");
const QString KRenumerotationsWeb = QStringLiteral("RENUMEROTATION_WEB");

// The creation of a table in the dialect of its engine: Jet's types on a file, the server's own
// with its transactional engine on a schema.
QString CreationTableCompteWeb(const QString& Table, bool Serveur)
{
    const QString texte = Serveur ? QStringLiteral("VARCHAR") : QStringLiteral("TEXT");
    const QString colonnes =
        Table == KMarquesCompteWeb
            ? QStringLiteral("CWD_CODE %1(20), CWD_JETON %1(40)").arg(texte)
            : QStringLiteral("RW_ORDRE INTEGER, RW_ANCIEN %1(20), RW_NOUVEAU %1(20)").arg(texte);
    return QStringLiteral("CREATE TABLE %1 (%2)%3").arg(Table, colonnes, Serveur ? QStringLiteral(" ENGINE=InnoDB") : QString());
}

}   // namespace

void TMajComptesWebDus::Executer()
{
    // The server's catalogue, or the open file's tables, says what is there.
    TKWEDataBase* serveur = DataBaseMAJ_SQL();
    if (!serveur && !DB())
        return;
    const auto existe = [&](const QString& Table) { return serveur ? KWEBdd::ExisteTable(serveur, Table) : TableExiste(Table); };
    for (const QString& table : {KMarquesCompteWeb, KRenumerotationsWeb})
        if (!existe(table))
            ExecuterRequete(CreationTableCompteWeb(table, serveur != nullptr));
    for (const QString& colonne : {QStringLiteral("CWD_CODE"), QStringLiteral("CWD_JETON")}) {
        if (!serveur) {
            AjouterIndex(KMarquesCompteWeb, colonne, colonne, false);
        } else if (!KWEBdd::ExisteIndex(serveur, KMarquesCompteWeb, colonne))
            ExecuterRequete(QStringLiteral("CREATE INDEX %1 ON %2 (%1)").arg(colonne, KMarquesCompteWeb));
    }
}
