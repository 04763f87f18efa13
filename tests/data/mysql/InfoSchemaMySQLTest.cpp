// The schema cache: one statement per table and kind of question, every other answer from
// memory, names compared ignoring case, failures leaving nothing cached.
#include "tests/data/MoteurEnregistreur.h"
#include "data/mysql/U_InfoSchemaMySQL.h"
#include "platform/db/KWEMemTable.h"

using namespace daltest;

namespace {

// Runs the cache against an engine that records what it is sent, so each test can check both the
// answer and how many statements it cost.
class CacheSchema : public BaseTest {
protected:
    void SetUp() override
    {
        Ouvrir(QStringLiteral("MySQL"));
        // The reply depends only on the statement's text: a query on STATISTICS gets two index
        // names, any other gets two fields and no rows. The mixed case of the names makes the
        // tests compare them ignoring case.
        Moteur->Repondre = [](const QString& r) {
            if (r.contains(QLatin1String("information_schema.STATISTICS")))
                return TResultat{{{"INDEX_NAME", ftString}}, {{"PRIMARY"}, {"Idx_Date"}}};
            return TResultat{{{"cli_code", ftInteger}, {"CLI_NOM", ftString}}, {}};
        };
        Cache = std::make_unique<TInfoSchemaMySQL>(Base.get());
    }
    void TearDown() override
    {
        // The cache was built on the raw pointer from Base, so it goes before the parent's
        // teardown.
        Cache.reset();
        BaseTest::TearDown();
    }
    std::unique_ptr<TInfoSchemaMySQL> Cache;
};

TEST_F(CacheSchema, UneRequeteParTable)
{
    // True means the field is present in the table, false that it is absent.
    EXPECT_TRUE(Cache->AjouterChampMySQLNonExiste(QStringLiteral("client"), QStringLiteral("CLI_CODE")));
    EXPECT_EQ(Moteur->Requetes(), QStringList({"Select * from client limit 0"}));
    EXPECT_TRUE(Cache->AjouterChampMySQLNonExiste(QStringLiteral("CLIENT"), QStringLiteral("cli_nom")));
    EXPECT_FALSE(Cache->AjouterChampMySQLNonExiste(QStringLiteral("Client"), QStringLiteral("CLI_ABSENT")));
    // The absent field cost no statement either: once a table is loaded, a miss is also answered
    // from memory.
    EXPECT_EQ(Moteur->Requetes().size(), 1);
    EXPECT_EQ(Cache->TableChamps().RecordCount(), 2);
    EXPECT_EQ(Cache->TableChamps().IndexName(), QStringLiteral("PrimaryKey"));
}

TEST_F(CacheSchema, LongueurSansJamaisLireLeServeur)
{
    // 0 stands both for a table not yet loaded and, further down, for a field missing from a
    // loaded one.
    EXPECT_EQ(Cache->LongueurChampMySQL(QStringLiteral("CLIENT"), QStringLiteral("CLI_NOM")), 0);
    EXPECT_TRUE(Moteur->Requetes().isEmpty());
    Cache->AjouterChampMySQLNonExiste(QStringLiteral("CLIENT"), QStringLiteral("CLI_NOM"));
    EXPECT_EQ(Cache->LongueurChampMySQL(QStringLiteral("client"), QStringLiteral("cli_nom")), 50);
    EXPECT_EQ(Cache->LongueurChampMySQL(QStringLiteral("CLIENT"), QStringLiteral("CLI_AUTRE")), 0);
}

TEST_F(CacheSchema, IndexDuSchema)
{
    EXPECT_TRUE(Cache->AjouterIndexMySQLNonExiste(QStringLiteral("client"), QStringLiteral("IDX_DATE")));
    EXPECT_FALSE(Cache->AjouterIndexMySQLNonExiste(QStringLiteral("CLIENT"), QStringLiteral("IDX_AUTRE")));
    EXPECT_TRUE(Cache->AjouterIndexMySQLNonExiste(QStringLiteral("CLIENT"), QStringLiteral("primary")));
    // The one statement keeps the first caller's spelling, 'client'; the calls with CLIENT find
    // the same entry.
    EXPECT_EQ(Moteur->Requetes(),
              QStringList({"select distinct INDEX_NAME from information_schema.STATISTICS where (table_schema = "
                           "'DB_TEST') and (table_name = 'client') order by index_name"}));
    EXPECT_EQ(Cache->TableIndex().RecordCount(), 2);
}

TEST_F(CacheSchema, EchecNeCacheRien)
{
    Moteur->AvantEnvoi = [](const QString&) { throw TKWEDALException(QStringLiteral("Table inconnue")); };
    EXPECT_THROW(Cache->AjouterChampMySQLNonExiste(QStringLiteral("CLIENT"), QStringLiteral("CLI_NOM")), TKWEDALException);
    EXPECT_THROW(Cache->AjouterIndexMySQLNonExiste(QStringLiteral("CLIENT"), QStringLiteral("PRIMARY")), TKWEDALException);
    // The failed loads must leave both tables on their index, since later lookups go on using
    // them.
    EXPECT_EQ(Cache->TableChamps().IndexName(), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(Cache->TableIndex().IndexName(), QStringLiteral("PrimaryKey"));
    Moteur->AvantEnvoi = nullptr;
    EXPECT_TRUE(Cache->AjouterChampMySQLNonExiste(QStringLiteral("CLIENT"), QStringLiteral("CLI_NOM")));
    // Only the retry counts: a statement stopped by AvantEnvoi is not among Requetes.
    EXPECT_EQ(Moteur->Requetes().size(), 1);
}

TEST_F(CacheSchema, NomDeTableRefuseAvantLaRequete)
{
    EXPECT_THROW(Cache->AjouterChampMySQLNonExiste(QStringLiteral("CLIENT; DROP TABLE X"), QStringLiteral("A")),
                 TKWEDALException);
    // The name is refused before anything reaches the engine, so even the journal stays empty.
    EXPECT_TRUE(Moteur->Journal.isEmpty());
}

}   // namespace
