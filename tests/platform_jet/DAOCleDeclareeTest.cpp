// Deleting the primary key written in a table's creation statement: the table keeps its rows and
// its other indexes, accepts repeated values (and Null, in a column that allows it) afterwards,
// stays sound, and takes a new key.
#include "platform/jet/DAO.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CasCleDeclaree {
    std::string Nom;
    QString Creation;   // creation statement of table T (columns C and L)
    QString NomCle;     // the name under which DAO lists the key
};
KWE_CAS_NOMME(CasCleDeclaree, Nom)

class DAOCleDeclaree : public ::testing::TestWithParam<CasCleDeclaree> {};

TEST_P(DAOCleDeclaree, DeletedLikeAnyIndexThenRebuilt)
{
    const CasCleDeclaree& c = GetParam();
    QTemporaryDir dossier;
    auto db = TDAODBEngine::CreateDatabase(QDir(dossier.path()).filePath(QStringLiteral("C.MDB")));
    db->Execute(c.Creation);
    db->Execute(QStringLiteral("CREATE INDEX L ON T (L)"));
    db->Execute(QStringLiteral("INSERT INTO T (C, L) VALUES ('A', 'un'), ('B', 'deux')"));
    ASSERT_GE(db->TableDef(QStringLiteral("T")).IndiceIndex(c.NomCle), 0);

    // The key's column refuses Null while the key holds (its own NOT NULL or not), and takes it
    // once the key is gone when the column allows it.
    EXPECT_THROW(db->Execute(QStringLiteral("INSERT INTO T (C, L) VALUES (Null, 'nul')")), std::exception);
    db->DeleteIndex(QStringLiteral("T"), c.NomCle);
    if (!c.Creation.contains(QLatin1String("NOT NULL"))) {
        EXPECT_NO_THROW(db->Execute(QStringLiteral("INSERT INTO T (C, L) VALUES (Null, 'nul')")));
        db->Execute(QStringLiteral("DELETE FROM T WHERE L = 'nul'"));
    }
    const TDAOTableDef t = db->TableDef(QStringLiteral("T"));
    ASSERT_EQ(t.Indexes.size(), 1u);
    EXPECT_EQ(t.Indexes[0].Name, QStringLiteral("L"));
    EXPECT_NO_THROW(db->Execute(QStringLiteral("INSERT INTO T (C, L) VALUES ('A', 'trois')"))) << "the key no longer holds";
    EXPECT_EQ(db->Base().Lire(QStringLiteral("SELECT COUNT(*) FROM T")).Lignes.at(0).at(0).toInt(), 3);
    EXPECT_EQ(db->Base().Lire(QStringLiteral("SELECT L FROM T WHERE C = 'B'")).Lignes.at(0).at(0).toString(), QStringLiteral("deux"));
    db->Execute(QStringLiteral("DELETE FROM T WHERE L = 'trois'"));

    TDAOIndex cle;
    cle.Name = QStringLiteral("PrimaryKey");
    cle.Fields = {QStringLiteral("C")};
    cle.Primary = true;
    db->AppendIndex(QStringLiteral("T"), cle);
    EXPECT_THROW(db->Execute(QStringLiteral("INSERT INTO T (C, L) VALUES ('A', 'quatre')")), std::exception);
    EXPECT_THROW(db->Execute(QStringLiteral("INSERT INTO T (C, L) VALUES (Null, 'cinq')")), std::exception);
    db.reset();
    auto relue = TDAODBEngine::OpenDatabase(QDir(dossier.path()).filePath(QStringLiteral("C.MDB")));
    const int i = relue->TableDef(QStringLiteral("T")).IndiceIndex(QStringLiteral("PrimaryKey"));
    ASSERT_GE(i, 0);
    EXPECT_TRUE(relue->TableDef(QStringLiteral("T")).Indexes[size_t(i)].Primary);
}

INSTANTIATE_TEST_SUITE_P(
    Cles, DAOCleDeclaree,
    ::testing::Values(
        CasCleDeclaree{"contrainte_nommee", QStringLiteral("CREATE TABLE T (C TEXT(4) NOT NULL, L TEXT(10), CONSTRAINT PrimaryKey PRIMARY KEY (C))"),
                       QStringLiteral("PrimaryKey")},
        CasCleDeclaree{"contrainte_autre_nom", QStringLiteral("CREATE TABLE T (C TEXT(4) NOT NULL, L TEXT(10), CONSTRAINT PK_T PRIMARY KEY (C))"),
                       QStringLiteral("PK_T")},
        CasCleDeclaree{"cle_sur_sa_colonne", QStringLiteral("CREATE TABLE T (C TEXT(4) CONSTRAINT PrimaryKey PRIMARY KEY, L TEXT(10))"),
                       QStringLiteral("PrimaryKey")},
        CasCleDeclaree{"contrainte_sur_colonne_sans_not_null",
                       QStringLiteral("CREATE TABLE T (C TEXT(4), L TEXT(10), CONSTRAINT PrimaryKey PRIMARY KEY (C))"),
                       QStringLiteral("PrimaryKey")}),
    kwetest::NomDuCas());

}   // namespace
