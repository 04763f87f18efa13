// The schema cache: two in-memory tables keyed by (table, name), filled one table at a time.
#include "data/mysql/U_InfoSchemaMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/KWEMemTable.h"

namespace {

const QString KPrimaryKey = QStringLiteral("PrimaryKey");
const QString KTableName = QStringLiteral("TABLE_NAME");

// Builds one cache table with two indexes: a unique one on the pair (TABLE_NAME, Colonne), and one
// on TABLE_NAME alone that accepts many rows per table. The table is returned open with the pair
// index current, the state Trouver needs.
std::unique_ptr<TKWEMemTable> CreerTable(const QString& Colonne, bool AvecLongueur)
{
    auto t = std::make_unique<TKWEMemTable>();
    t->AddField(KTableName, ftString, 100);
    t->AddField(Colonne, ftString, 100);
    if (AvecLongueur)
        t->AddField(QStringLiteral("COLUMN_LENGTH"), ftInteger);
    t->IndexDefs().Add(KPrimaryKey, KTableName + QLatin1Char(';') + Colonne, ixPrimary | ixUnique | ixCaseInsensitive);
    t->IndexDefs().Add(KTableName, KTableName, ixCaseInsensitive);
    t->Open();
    t->SetIndexName(KPrimaryKey);
    return t;
}

// Works only while the primary index is current, since the key has two values. Both names are
// upper-cased to match the way the rows are stored.
bool Trouver(TKWEMemTable& Table, const QString& NomTable, const QString& Nom)
{
    return Table.FindKey({Variant(NomTable.toUpper()), Variant(Nom.toUpper())});
}

// Looks the pair up; when the table has nothing cached, Lire fills it first. The current index
// is the primary one again afterwards, whatever happens.
template <class TLecture>
bool Demander(TKWEMemTable& Table, const QString& NomTable, const QString& Nom, TLecture Lire)
{
    if (Trouver(Table, NomTable, Nom))
        return true;
    // The destructor puts the primary index back on every way out: the early return, the normal
    // end, or an exception raised by Lire.
    struct TRetour {
        TKWEMemTable& T;
        ~TRetour() { T.SetIndexName(KPrimaryKey); }
    } retour{Table};
    // One cached row for the table proves that it was read, so a missing name is answered without
    // a statement. Once CLIENT has rows, asking for an unknown column of CLIENT stops here with
    // false. A table that yielded no row is read again at each request.
    Table.SetIndexName(KTableName);
    if (Table.FindKey({Variant(NomTable.toUpper())}))
        return false;
    Lire();
    // The guard acts only after the return expression is evaluated, so the index has to be
    // switched here for Trouver.
    Table.SetIndexName(KPrimaryKey);
    return Trouver(Table, NomTable, Nom);
}

}   // namespace

TInfoSchemaMySQL::TInfoSchemaMySQL(TKWEDataBase* Database)
    : FDatabase(Database), FChamps(CreerTable(QStringLiteral("COLUMN_NAME"), true)),
      FIndex(CreerTable(QStringLiteral("INDEX_NAME"), false))
{
}

// Defined here because unique_ptr needs the complete TKWEMemTable to delete it, and the header
// only declares it.
TInfoSchemaMySQL::~TInfoSchemaMySQL() = default;

// The schema of the server that holds the database: the MySQL engine's, the database's name on
// any other engine.
QString TInfoSchemaMySQL::NomSchema() const
{
    if (const auto* m = dynamic_cast<const TKWEMoteurMySQL*>(FDatabase->Moteur()))
        return m->NomBaseDeDonnees();
    return FDatabase->DatabaseName();
}

// Changes nothing on the server: only the cache gains rows.
bool TInfoSchemaMySQL::AjouterChampMySQLNonExiste(const QString& NomTable, const QString& NomChamp)
{
    return Demander(*FChamps, NomTable, NomChamp, [&] {
        KWEBdd::VerifierIdentifiant(NomTable);
        // With limit 0 no row is transferred, yet the result still describes the columns.
        auto q = KWEBdd::CreerRequete(FDatabase, QStringLiteral("Select * from %1 limit 0").arg(NomTable), true);
        const QString table = NomTable.toUpper();
        for (int i = 0; i < q->FieldCount(); ++i) {
            TField* f = q->Fields()[i];
            FChamps->Append();
            FChamps->FieldByName(KTableName)->SetAsString(table);
            FChamps->FieldByName(QStringLiteral("COLUMN_NAME"))->SetAsString(f->FieldName().toUpper());
            FChamps->FieldByName(QStringLiteral("COLUMN_LENGTH"))->SetAsInteger(f->Size());
            FChamps->Post();
        }
    });
}

bool TInfoSchemaMySQL::AjouterIndexMySQLNonExiste(const QString& NomTable, const QString& NomIndex)
{
    return Demander(*FIndex, NomTable, NomIndex, [&] {
        const QString schema = NomSchema();
        KWEBdd::VerifierIdentifiant(schema);
        KWEBdd::VerifierIdentifiant(NomTable);
        // STATISTICS holds one row per column of an index, so an index on two columns would come
        // back twice without distinct.
        auto q = KWEBdd::CreerRequete(
            FDatabase,
            QStringLiteral("select distinct INDEX_NAME from information_schema.STATISTICS where (table_schema = '%1') "
                           "and (table_name = '%2') order by index_name")
                .arg(schema, NomTable),
            true);
        const QString table = NomTable.toUpper();
        TField* nom = q->Fields()[0];
        // Demander calls this with the index on the table name current, while Trouver below needs
        // the pair.
        FIndex->SetIndexName(KPrimaryKey);
        for (q->First(); !q->Eof(); q->Next()) {
            const QString index = nom->AsString().toUpper();
            // Names that become equal once upper-cased would break the unique index, so the later
            // one is skipped.
            if (Trouver(*FIndex, table, index))
                continue;
            FIndex->Append();
            FIndex->FieldByName(KTableName)->SetAsString(table);
            FIndex->FieldByName(QStringLiteral("INDEX_NAME"))->SetAsString(index);
            FIndex->Post();
        }
    });
}

// Does not go through Demander: the size is known only after AjouterChampMySQLNonExiste has loaded
// the table.
int TInfoSchemaMySQL::LongueurChampMySQL(const QString& NomTable, const QString& NomChamp)
{
    FChamps->SetIndexName(KPrimaryKey);
    if (!FChamps->FindKey({Variant(NomTable), Variant(NomChamp)}))
        return 0;
    return FChamps->FieldByName(QStringLiteral("COLUMN_LENGTH"))->AsInteger();
}
