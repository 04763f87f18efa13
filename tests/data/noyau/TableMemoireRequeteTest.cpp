// In-memory tables loaded from a statement on a Jet base: structure and rows copied, the query
// freed, index lists added and made current, and lists of different lengths refused before
// anything runs.
#include "data/jet/U_KWEBddJet.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/jet/JetBase.h"
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using daltest::NomDuCas;

// Each test gets its own Jet file, the structure file that goes with it, and an open connection
// named D_MEMREQ. The tests pass that name, not the object, to CreerTableMemoireRequete, so Base
// must stay alive for the name to be found.
class TableMemoireRequete : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Jet engine is registered before the connection is made, since CreerConnexion has to
        // find an engine for the file.
        EnregistrerMoteurJet();
        const QString fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_MEMREQ.MDB"));
        KWEBddJet::CreerFichierBase(fichier);
        {
            // The table is made through a direct handle on the file. The inner block releases it
            // before the data layer opens the same file.
            auto b = TJetBase::Ouvrir(fichier);
            b->Executer(QStringLiteral("CREATE TABLE VARIABLE (ETA_CODE TEXT(5), ACT_CODE TEXT(5), VAR_CODE LONG, VAR_TX_SAL DOUBLE)"));
            // ETA_CODE and ACT_CODE form a different order from VAR_CODE: E1/A1 has the highest
            // code, 4403. A test can therefore tell from the first row which order is in force.
            b->Executer(QStringLiteral("INSERT INTO VARIABLE VALUES ('E2', 'A1', 4400, 1.5), ('E1', 'A2', 4401, 2.25), "
                                       "('E1', 'A1', 4403, NULL)"));
        }
        // The name follows from the connection, DB_ in front of D_MEMREQ. The index section is
        // empty, so an index found on a memory table comes from the call that built it.
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_D_MEMREQ.STRUCT")),
                           "#STRUCTURE VERSION: 1\r\n"
                           "VARIABLE;ETA_CODE;VARCHAR;5;N;N;\r\n"
                           "VARIABLE;ACT_CODE;VARCHAR;5;N;N;\r\n"
                           "VARIABLE;VAR_CODE;INTEGER;4;N;N;\r\n"
                           "VARIABLE;VAR_TX_SAL;FLOAT;8;N;N;\r\n"
                           "#INDEX\r\n#TABLES\r\nVARIABLE\r\n");
        Base = KWEBdd::CreerConnexion(fichier, QStringLiteral("D_MEMREQ"), true, QString(), Dossier.path(), QString(),
                                      QString());
    }
    // Closes the connection while the temporary folder still exists, before the folder is removed
    // with its file.
    void TearDown() override { Base.reset(); }

    // Sums up the current row as "E2/A1/4400", so that one comparison shows both the position and
    // the values.
    static QString Ligne(TKWEMemTable& t)
    {
        return t.FieldByName(QStringLiteral("ETA_CODE"))->AsString() + QLatin1Char('/')
               + t.FieldByName(QStringLiteral("ACT_CODE"))->AsString() + QLatin1Char('/')
               + t.FieldByName(QStringLiteral("VAR_CODE"))->AsString();
    }

    QTemporaryDir Dossier;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(TableMemoireRequete, StructureEtLignesSansIndex)
{
    auto t = KWEBdd::CreerTableMemoireRequete(
        QStringLiteral("D_MEMREQ"), QStringLiteral("SELECT ETA_CODE, ACT_CODE, VAR_CODE, VAR_TX_SAL FROM VARIABLE ORDER BY VAR_CODE"), 0);
    // The table comes back already open, with all its rows copied.
    ASSERT_TRUE(t->Active());
    EXPECT_EQ(t->FieldCount(), 4);
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(Ligne(*t), QStringLiteral("E2/A1/4400"));   // on its first row
    EXPECT_DOUBLE_EQ(t->FieldByName(QStringLiteral("VAR_TX_SAL"))->AsFloat(), 1.5);
    // The query is gone: nothing stays bound to the base.
    EXPECT_TRUE(Base->ListeKWEDataSetRelie().empty());
}

TEST_F(TableMemoireRequete, IndexAjoutesEtRendusCourants)
{
    // The three lists run in parallel: entry n of each gives the name, the columns and the options
    // of index n. The last argument names the index to make current. The statement has no ORDER
    // BY, so the row order checked next comes from that index.
    auto t = KWEBdd::CreerTableMemoireRequete(QStringLiteral("D_MEMREQ"), QStringLiteral("SELECT * FROM VARIABLE"), 0,
                                              {QStringLiteral("ETA_ACT_CODE"), QStringLiteral("VAR_CODE_DESC")},
                                              {QStringLiteral("ETA_CODE;ACT_CODE"), QStringLiteral("VAR_CODE")},
                                              {ixUnique, ixDescending}, QStringLiteral("ETA_ACT_CODE"));
    EXPECT_EQ(t->IndexName(), QStringLiteral("ETA_ACT_CODE"));
    // E1 sorts before E2, and within E1 the code A1 sorts before A2, which puts 4403 first
    // although it was inserted last.
    EXPECT_EQ(Ligne(*t), QStringLiteral("E1/A1/4403"));
    // The search uses the current index and takes one value for each of its columns, in index
    // order.
    EXPECT_TRUE(t->FindKey({Variant(QStringLiteral("E2")), Variant(QStringLiteral("A1"))}));
    EXPECT_EQ(Ligne(*t), QStringLiteral("E2/A1/4400"));
    // FindKey left the table on 4400, so First is called after the change of index to reach the
    // top of the new order. Sorted downwards on VAR_CODE, that is 4403.
    t->SetIndexName(QStringLiteral("VAR_CODE_DESC"));
    t->First();
    EXPECT_EQ(Ligne(*t), QStringLiteral("E1/A1/4403"));
    // Without a current index named, the rows stay in the statement's order.
    auto sans = KWEBdd::CreerTableMemoireRequete(QStringLiteral("D_MEMREQ"),
                                                 QStringLiteral("SELECT * FROM VARIABLE ORDER BY VAR_CODE DESC"), 0,
                                                 {QStringLiteral("IDX")}, {QStringLiteral("VAR_CODE")}, {0}, QString());
    EXPECT_EQ(sans->IndexName(), QString());
    // IDX sorts upwards and would put 4400 first, so 4403 shows that the index is defined but not
    // applied.
    EXPECT_EQ(Ligne(*sans), QStringLiteral("E1/A1/4403"));
    EXPECT_EQ(sans->IndexDefs().Count(), 1);
}

struct CasListesIndex {
    std::string Nom;
    QStringList Noms;
    QStringList Champs;
    std::vector<TIndexOptions> Options;
    // The exact text expected, because two different checks can refuse the lists.
    QString Message;
};
KWE_CAS_NOMME(CasListesIndex, Nom)

class ListesIndexInegales : public TableMemoireRequete, public ::testing::WithParamInterface<CasListesIndex> {};

// The statement names a missing table: the lists are refused before it could fail.
TEST_P(ListesIndexInegales, RefuseesAvantLaRequete)
{
    const CasListesIndex& c = GetParam();
    // Comparing the whole message matters here: the statement would also fail if it ran, and the
    // text shows that the list check was the one to stop the call.
    try {
        KWEBdd::CreerTableMemoireRequete(QStringLiteral("D_MEMREQ"), QStringLiteral("SELECT * FROM TABLE_ABSENTE"), 0, c.Noms,
                                         c.Champs, c.Options, QString());
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), c.Message);
    }
}

// When both lists are short, the message about the columns wins, so columns are compared before
// options. The last case has two options for one index: the counts must be equal, and extra
// options are not ignored.
INSTANTIATE_TEST_SUITE_P(
    Listes, ListesIndexInegales,
    ::testing::Values(
        CasListesIndex{"ChampsEnMoins", {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("ETA_CODE")}, {0, 0},
                       QStringLiteral("Le nombre d'index diffère du nombre de champs index !")},
        CasListesIndex{"ChampsEtOptionsEnMoins", {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("ETA_CODE")}, {0},
                       QStringLiteral("Le nombre d'index diffère du nombre de champs index !")},
        CasListesIndex{"OptionsEnMoins", {QStringLiteral("A")}, {QStringLiteral("ETA_CODE")}, {},
                       QStringLiteral("Le nombre d'index diffère du nombre d'options d'index !")},
        CasListesIndex{"OptionsEnTrop", {QStringLiteral("A")}, {QStringLiteral("ETA_CODE")}, {0, ixUnique},
                       QStringLiteral("Le nombre d'index diffère du nombre d'options d'index !")}),
    NomDuCas());

}   // namespace
