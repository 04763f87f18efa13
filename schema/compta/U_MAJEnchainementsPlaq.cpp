// The chains of states of the firm's own statement base.
#include "schema/compta/U_MAJEnchainementsPlaq.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"

namespace {

struct TTableEnchainement {
    const char* Nom;
    const char* Colonnes;   // each a 20-character text, part of the key
};
constexpr TTableEnchainement KTables[] = {{"ENCHAINEMENT", "ENC_CODE"}, {"ETAT_ENCHAINEMENT", "ENC_CODE;ETA_CODE"}};

// The creation of a table in the dialect of its engine: Jet's text type on a file, the server's
// own with its transactional engine on a schema.
QString Creation(const TTableEnchainement& Table, bool Serveur)
{
    const QStringList colonnes = QString::fromLatin1(Table.Colonnes).split(QLatin1Char(';'));
    QStringList definitions;
    for (const QString& c : colonnes)
        definitions << c + (Serveur ? QStringLiteral(" VARCHAR(20) NOT NULL") : QStringLiteral(" TEXT(20) NOT NULL"));
    return Serveur ? QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (%3)) ENGINE=InnoDB")
                         .arg(QLatin1String(Table.Nom), definitions.join(QStringLiteral(", ")), colonnes.join(QLatin1Char(',')))
                   : QStringLiteral("CREATE TABLE %1 (%2, CONSTRAINT PrimaryKey PRIMARY KEY (%3))")
                         .arg(QLatin1String(Table.Nom), definitions.join(QStringLiteral(", ")), colonnes.join(QLatin1Char(',')));
}

}   // namespace

void TMajEnchainementsPlaquette::Executer()
{
    // The server's catalogue, or the open file's tables, says what is there.
    TKWEDataBase* serveur = DataBaseMAJ_SQL();
    for (const TTableEnchainement& t : KTables) {
        const QString nom = QLatin1String(t.Nom);
        if (!(serveur ? KWEBdd::ExisteTable(serveur, nom) : TableExiste(nom)))
            ExecuterRequete(Creation(t, serveur != nullptr));
    }
}
