// The DAO subset on a Jet base file, as the schema update uses it: table definitions read and
// changed, field properties, indexes, relations with cascades, a recordset with FindFirst, the
// connect text with its password, compaction.
#include "platform/jet/DAO.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DAOBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        FChemin = QDir(FDossier.path()).filePath(QStringLiteral("D_PAIE.MDB"));
        FDB = TDAODBEngine::CreateDatabase(FChemin);
        FDB->Execute(QStringLiteral("CREATE TABLE ETABLISSEMENT (ETA_CODE TEXT(5) NOT NULL, ETA_LIB TEXT(40), "
                                    "CONSTRAINT PK_ETA PRIMARY KEY (ETA_CODE))"));
        FDB->Execute(QStringLiteral("CREATE TABLE SALARIE (SAL_ID COUNTER, SAL_CODE TEXT(10), SAL_ETA TEXT(5), SAL_ACTIF YESNO, "
                                    "SAL_TAUX CURRENCY, SAL_NOTE MEMO, SAL_ENTREE DATETIME)"));
        FDB->Execute(QStringLiteral("INSERT INTO ETABLISSEMENT VALUES ('E1', 'Siège'), ('E2', 'Agence')"));
        FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_CODE, SAL_ETA) VALUES ('S1', 'E1'), ('S2', 'E1'), ('S3', 'E2')"));
    }
    int Compter(const QString& sql) { return FDB->Base().Lire(sql).Lignes.at(0).at(0).toInt(); }

    QTemporaryDir FDossier;
    QString FChemin;
    std::unique_ptr<TDAODatabase> FDB;
};

TEST_F(DAOBase, DefinitionsDesTables)
{
    const auto tables = FDB->TableDefs();
    ASSERT_EQ(tables.size(), 2u);   // MSysProprietes is a system table
    EXPECT_EQ(FDB->TableNames(), (QStringList{tables[0].Name, tables[1].Name}));
    EXPECT_EQ(FDB->IndiceTable(QStringLiteral("salarie")), 1);
    EXPECT_EQ(FDB->IndiceTable(QStringLiteral("ABSENTE")), -1);
    const TDAOTableDef s = FDB->TableDef(QStringLiteral("SALARIE"));
    const struct {
        const char* Nom;
        int Type;
        int Taille;
    } attendus[] = {{"SAL_ID", dbLong, 0},     {"SAL_CODE", dbText, 10}, {"SAL_ETA", dbText, 5},   {"SAL_ACTIF", dbBoolean, 0},
                    {"SAL_TAUX", dbCurrency, 0}, {"SAL_NOTE", dbMemo, 0}, {"SAL_ENTREE", dbDate, 0}};
    ASSERT_EQ(s.Fields.size(), std::size(attendus));
    for (size_t i = 0; i < std::size(attendus); ++i) {
        EXPECT_EQ(s.Fields[i].Name, QString::fromLatin1(attendus[i].Nom));
        EXPECT_EQ(s.Fields[i].Type, attendus[i].Type) << attendus[i].Nom;
        EXPECT_EQ(s.Fields[i].Size, attendus[i].Taille) << attendus[i].Nom;
    }
    EXPECT_TRUE(s.Fields[0].Attributes & dbAutoIncrField);
    const TDAOTableDef e = FDB->TableDef(QStringLiteral("ETABLISSEMENT"));
    EXPECT_TRUE(e.Fields[0].Required);
    ASSERT_EQ(e.Indexes.size(), 1u);
    EXPECT_EQ(e.Indexes[0].Name, QStringLiteral("PK_ETA"));
    EXPECT_TRUE(e.Indexes[0].Primary);
    EXPECT_EQ(e.Indexes[0].Fields, QStringList{QStringLiteral("ETA_CODE")});
}

// Definitions whose names or default hold what would end their brackets or their expression
// are refused, and the base keeps its tables and indexes.
TEST_F(DAOBase, DefinitionsQuiSortiraientDeLeursDelimiteursRefusees)
{
    auto table = [](const QString& nom, const QString& champ, const QString& defaut) {
        TDAOTableDef t;
        t.Name = nom;
        TDAOField f;
        f.Name = champ;
        f.DefaultValue = defaut;
        t.Fields.push_back(f);
        return t;
    };
    const QString x = QStringLiteral("X");
    EXPECT_THROW(FDB->AppendTableDef(table(QStringLiteral("T] (A TEXT(5)); DROP TABLE [SALARIE"), x, QString())), EDatabaseError);
    EXPECT_THROW(FDB->AppendTableDef(table(QStringLiteral("T"), QStringLiteral("A] TEXT(5), [B"), QString())), EDatabaseError);
    EXPECT_THROW(FDB->AppendTableDef(table(QStringLiteral("T"), x, QStringLiteral("'a'), [Y] TEXT(5) DEFAULT ('b'"))),
                 EDatabaseError);
    EXPECT_THROW(FDB->AppendTableDef(table(QStringLiteral("T"), x, QStringLiteral("1 -- le reste"))), EDatabaseError);
    TDAOIndex index;
    index.Name = QStringLiteral("IX] ON ETABLISSEMENT (ETA_LIB) --");
    index.Fields = QStringList{QStringLiteral("SAL_CODE")};
    EXPECT_THROW(FDB->AppendIndex(QStringLiteral("SALARIE"), index), EDatabaseError);
    EXPECT_EQ(FDB->TableDefs().size(), 2u);
    EXPECT_EQ(FDB->TableDef(QStringLiteral("ETABLISSEMENT")).Indexes.size(), 1u);
    EXPECT_EQ(FDB->TableDef(QStringLiteral("SALARIE")).Indexes.size(), 0u);
    // An ordinary default in parentheses still passes.
    FDB->AppendTableDef(table(QStringLiteral("T"), x, QStringLiteral("(1 + 2) * 3")));
    EXPECT_EQ(FDB->TableDefs().size(), 3u);
}

// A key on the counter alone is the counter itself in the file: its definition still shows it,
// with its name, and a copy of the definition makes the same table.
TEST_F(DAOBase, CleSurLeCompteur)
{
    FDB->Execute(QStringLiteral("CREATE TABLE LIGNE (LIG_ID COUNTER CONSTRAINT PK_LIGNE PRIMARY KEY, LIG_LIB TEXT(20))"));
    FDB->Execute(QStringLiteral("CREATE TABLE ANONYME (ANO_ID COUNTER PRIMARY KEY, ANO_LIB TEXT(20))"));
    const TDAOTableDef ligne = FDB->TableDef(QStringLiteral("LIGNE"));
    ASSERT_EQ(ligne.Indexes.size(), 1u);
    EXPECT_EQ(ligne.Indexes[0].Name, QStringLiteral("PK_LIGNE"));
    EXPECT_TRUE(ligne.Indexes[0].Primary);
    EXPECT_TRUE(ligne.Indexes[0].Unique);
    EXPECT_EQ(ligne.Indexes[0].Fields, QStringList{QStringLiteral("LIG_ID")});
    const TDAOTableDef anonyme = FDB->TableDef(QStringLiteral("ANONYME"));
    ASSERT_EQ(anonyme.Indexes.size(), 1u);
    EXPECT_EQ(anonyme.Indexes[0].Name, QStringLiteral("PrimaryKey"));
    EXPECT_TRUE(anonyme.Indexes[0].Primary);
    // SALARIE's counter has no key: none is made up.
    EXPECT_TRUE(FDB->TableDef(QStringLiteral("SALARIE")).Indexes.empty());

    TDAOTableDef copie = ligne;
    copie.Name = QStringLiteral("LIGNE2");
    FDB->AppendTableDef(copie);
    const TDAOTableDef relue = FDB->TableDef(QStringLiteral("LIGNE2"));
    ASSERT_EQ(relue.Indexes.size(), 1u);
    EXPECT_EQ(relue.Indexes[0].Name, QStringLiteral("PK_LIGNE"));
    EXPECT_TRUE(relue.Indexes[0].Primary);
    EXPECT_TRUE(relue.Fields[0].Attributes & dbAutoIncrField);
    FDB->Execute(QStringLiteral("INSERT INTO LIGNE2 (LIG_LIB) VALUES ('a')"));
    EXPECT_EQ(Compter(QStringLiteral("SELECT MAX(LIG_ID) FROM LIGNE2")), 1);
}

TEST_F(DAOBase, ChampsAjoutesRenommesEtModifies)
{
    TDAOField champ;
    champ.Name = QStringLiteral("SAL_STATUT");
    champ.Type = dbText;
    champ.Size = 3;
    champ.Required = true;
    champ.AllowZeroLength = false;
    champ.DefaultValue = QStringLiteral("\"CDI\"");
    FDB->AppendField(QStringLiteral("SALARIE"), champ);
    TDAOField lu = FDB->TableDef(QStringLiteral("SALARIE")).Fields.back();
    EXPECT_EQ(lu.Name, QStringLiteral("SAL_STATUT"));
    EXPECT_EQ(lu.Size, 3);
    EXPECT_TRUE(lu.Required);
    EXPECT_FALSE(lu.AllowZeroLength);
    EXPECT_EQ(lu.DefaultValue, QStringLiteral("\"CDI\""));
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM SALARIE WHERE SAL_STATUT = 'cdi'")), 3);
    EXPECT_THROW(FDB->Execute(QStringLiteral("UPDATE SALARIE SET SAL_STATUT = '' WHERE SAL_CODE = 'S1'")), EDatabaseError);
    EXPECT_THROW(FDB->Execute(QStringLiteral("UPDATE SALARIE SET SAL_STATUT = 'CDDX' WHERE SAL_CODE = 'S1'")), EDatabaseError);
    EXPECT_THROW(FDB->AppendField(QStringLiteral("SALARIE"), champ), EDatabaseError);

    // The properties of an existing field, as the script command MODIFIER sets them.
    FDB->SetFieldProperties(QStringLiteral("SALARIE"), QStringLiteral("SAL_STATUT"), QStringLiteral("\"CDD\""), false, true);
    lu = FDB->TableDef(QStringLiteral("SALARIE")).Fields.back();
    EXPECT_FALSE(lu.Required);
    EXPECT_TRUE(lu.AllowZeroLength);
    EXPECT_EQ(lu.DefaultValue, QStringLiteral("\"CDD\""));
    FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_CODE, SAL_STATUT) VALUES ('S4', '')"));
    FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_CODE) VALUES ('S5')"));
    EXPECT_EQ(FDB->Base().Lire(QStringLiteral("SELECT SAL_STATUT FROM SALARIE WHERE SAL_CODE = 'S5'")).Lignes.at(0).at(0).toString(),
              QStringLiteral("CDD"));
    // Required is refused while a row has no value.
    EXPECT_THROW(FDB->SetFieldProperties(QStringLiteral("SALARIE"), QStringLiteral("SAL_ETA"), QString(), true, true), EDatabaseError);
    FDB->SetFieldProperties(QStringLiteral("SALARIE"), QStringLiteral("SAL_CODE"), QString(), true, true);
    EXPECT_TRUE(FDB->TableDef(QStringLiteral("SALARIE")).Fields[1].Required);
    EXPECT_THROW(FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_ETA) VALUES ('E1')")), EDatabaseError);

    FDB->RenameField(QStringLiteral("SALARIE"), QStringLiteral("SAL_NOTE"), QStringLiteral("SAL_COMMENTAIRE"));
    EXPECT_GE(FDB->TableDef(QStringLiteral("SALARIE")).IndiceChamp(QStringLiteral("SAL_COMMENTAIRE")), 0);
    FDB->DeleteField(QStringLiteral("SALARIE"), QStringLiteral("SAL_COMMENTAIRE"));
    EXPECT_EQ(FDB->TableDef(QStringLiteral("SALARIE")).IndiceChamp(QStringLiteral("SAL_COMMENTAIRE")), -1);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM SALARIE")), 5);
}

TEST_F(DAOBase, IndexEtTablesRenommees)
{
    TDAOIndex index;
    index.Name = QStringLiteral("PrimaryKey");
    index.Fields = {QStringLiteral("SAL_CODE")};
    index.Primary = true;
    FDB->AppendIndex(QStringLiteral("SALARIE"), index);
    index.Name = QStringLiteral("IX_ETA");
    index.Fields = {QStringLiteral("SAL_ETA"), QStringLiteral("SAL_CODE")};
    index.Primary = false;
    FDB->AppendIndex(QStringLiteral("SALARIE"), index);
    EXPECT_THROW(FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_CODE) VALUES ('s1')")), EDatabaseError);

    FDB->RenameTableDef(QStringLiteral("SALARIE"), QStringLiteral("SALARIE_PAIE"));
    EXPECT_EQ(FDB->IndiceTable(QStringLiteral("SALARIE")), -1);
    const TDAOTableDef t = FDB->TableDef(QStringLiteral("SALARIE_PAIE"));
    ASSERT_EQ(t.Indexes.size(), 2u);
    const int pk = t.IndiceIndex(QStringLiteral("PrimaryKey"));
    ASSERT_GE(pk, 0);
    EXPECT_TRUE(t.Indexes[pk].Primary);
    EXPECT_TRUE(t.Indexes[pk].Unique);
    const int ix = t.IndiceIndex(QStringLiteral("IX_ETA"));
    ASSERT_GE(ix, 0);
    EXPECT_FALSE(t.Indexes[ix].Primary);
    EXPECT_EQ(t.Indexes[ix].Fields, (QStringList{QStringLiteral("SAL_ETA"), QStringLiteral("SAL_CODE")}));
    FDB->DeleteIndex(QStringLiteral("SALARIE_PAIE"), QStringLiteral("IX_ETA"));
    EXPECT_EQ(FDB->TableDef(QStringLiteral("SALARIE_PAIE")).IndiceIndex(QStringLiteral("IX_ETA")), -1);
    // The key's column refuses Null under the table's new name, and the old name takes a new
    // table with a key of its own.
    EXPECT_THROW(FDB->Execute(QStringLiteral("INSERT INTO SALARIE_PAIE (SAL_ETA) VALUES ('E1')")), EDatabaseError);
    FDB->Execute(QStringLiteral("CREATE TABLE SALARIE (SAL_CODE TEXT(10), CONSTRAINT PrimaryKey PRIMARY KEY (SAL_CODE))"));
    EXPECT_THROW(FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_CODE) VALUES (Null)")), EDatabaseError);
    // A key column renamed still refuses Null, and a Yes/No column renamed still takes only Yes/No.
    FDB->RenameField(QStringLiteral("SALARIE_PAIE"), QStringLiteral("SAL_CODE"), QStringLiteral("SAL_MATRICULE"));
    FDB->RenameField(QStringLiteral("SALARIE_PAIE"), QStringLiteral("SAL_ACTIF"), QStringLiteral("SAL_PRESENT"));
    EXPECT_THROW(FDB->Execute(QStringLiteral("INSERT INTO SALARIE_PAIE (SAL_ETA) VALUES ('E1')")), EDatabaseError);
    FDB->Execute(QStringLiteral("INSERT INTO SALARIE_PAIE (SAL_MATRICULE, SAL_PRESENT) VALUES ('S9', 'Yes')"));
    EXPECT_EQ(Compter(QStringLiteral("SELECT SAL_PRESENT FROM SALARIE_PAIE WHERE SAL_MATRICULE = 'S9'")), -1);
    FDB->DeleteIndex(QStringLiteral("SALARIE_PAIE"), QStringLiteral("PrimaryKey"));
    EXPECT_NO_THROW(FDB->Execute(QStringLiteral("INSERT INTO SALARIE_PAIE (SAL_ETA) VALUES ('E1')")));
}

TEST_F(DAOBase, RelationsEnCascade)
{
    TDAORelation r;
    r.Name = QStringLiteral("ETASAL");
    r.Table = QStringLiteral("ETABLISSEMENT");
    r.ForeignTable = QStringLiteral("SALARIE");
    r.Attributes = dbRelationUpdateCascade | dbRelationDeleteCascade;   // 4352
    r.Fields << qMakePair(QStringLiteral("ETA_CODE"), QStringLiteral("SAL_ETA"));
    FDB->AppendRelation(r);
    ASSERT_EQ(FDB->IndiceRelation(QStringLiteral("etasal")), 0);
    EXPECT_EQ(FDB->Relations().at(0).Attributes, 4352);
    EXPECT_THROW(FDB->AppendRelation(r), EDatabaseError);

    // A key change reaches the rows that refer to it, a deletion removes them.
    FDB->Execute(QStringLiteral("UPDATE ETABLISSEMENT SET ETA_CODE = 'E9' WHERE ETA_CODE = 'E1'"));
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM SALARIE WHERE SAL_ETA = 'E9'")), 2);
    FDB->Execute(QStringLiteral("DELETE * FROM ETABLISSEMENT WHERE ETA_CODE = 'E9'"));
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM SALARIE")), 1);
    // A row that refers to a missing key is refused; none at all is allowed.
    EXPECT_THROW(FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_CODE, SAL_ETA) VALUES ('S7', 'XX')")), EDatabaseError);
    FDB->Execute(QStringLiteral("INSERT INTO SALARIE (SAL_CODE) VALUES ('S8')"));

    // Without cascade, a referred row cannot be deleted.
    FDB->DeleteRelation(QStringLiteral("ETASAL"));
    r.Attributes = 0;
    FDB->AppendRelation(r);
    EXPECT_THROW(FDB->Execute(QStringLiteral("DELETE * FROM ETABLISSEMENT WHERE ETA_CODE = 'E2'")), EDatabaseError);
    EXPECT_THROW(FDB->Execute(QStringLiteral("UPDATE ETABLISSEMENT SET ETA_CODE = 'E3' WHERE ETA_CODE = 'E2'")), EDatabaseError);
    FDB->Execute(QStringLiteral("UPDATE ETABLISSEMENT SET ETA_LIB = 'Agence sud' WHERE ETA_CODE = 'E2'"));
    FDB->DeleteRelation(QStringLiteral("ETASAL"));
    EXPECT_TRUE(FDB->Relations().empty());
    FDB->Execute(QStringLiteral("DELETE * FROM ETABLISSEMENT WHERE ETA_CODE = 'E2'"));
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM SALARIE")), 2);
}

TEST_F(DAOBase, RelationSuitLeRenommage)
{
    TDAORelation r;
    r.Name = QStringLiteral("ETASAL");
    r.Table = QStringLiteral("ETABLISSEMENT");
    r.ForeignTable = QStringLiteral("SALARIE");
    r.Attributes = 4352;
    r.Fields << qMakePair(QStringLiteral("ETA_CODE"), QStringLiteral("SAL_ETA"));
    FDB->AppendRelation(r);
    FDB->RenameTableDef(QStringLiteral("SALARIE"), QStringLiteral("EMPLOYE"));
    FDB->RenameField(QStringLiteral("EMPLOYE"), QStringLiteral("SAL_ETA"), QStringLiteral("EMP_ETA"));
    const TDAORelation lue = FDB->Relations().at(0);
    EXPECT_EQ(lue.ForeignTable, QStringLiteral("EMPLOYE"));
    EXPECT_EQ(lue.Fields.at(0).second, QStringLiteral("EMP_ETA"));
    FDB->Execute(QStringLiteral("DELETE * FROM ETABLISSEMENT WHERE ETA_CODE = 'E1'"));
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM EMPLOYE")), 1);
}

TEST_F(DAOBase, RecordsetEtFindFirst)
{
    TDAORecordset rs = FDB->OpenRecordset(QStringLiteral("SALARIE"));
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.FindFirst(QStringLiteral("SAL_ETA = 'e2'"));
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Value(QStringLiteral("SAL_CODE")).toString(), QStringLiteral("S3"));
    rs.FindFirst(QStringLiteral("SAL_ETA = \"E3\""));
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.Value(QStringLiteral("sal_code")).toString(), QStringLiteral("S3"));
    TDAORecordset q = FDB->OpenRecordset(QStringLiteral("SELECT SAL_CODE FROM SALARIE WHERE SAL_ETA = 'E1' ORDER BY SAL_CODE DESC"));
    q.FindFirst(QStringLiteral("SAL_CODE LIKE 'S*'"));
    EXPECT_EQ(q.Value(QStringLiteral("SAL_CODE")).toString(), QStringLiteral("S2"));
    q.MoveNext();
    EXPECT_EQ(q.Value(QStringLiteral("SAL_CODE")).toString(), QStringLiteral("S1"));
    q.MoveNext();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.Value(QStringLiteral("SAL_CODE")), EDatabaseError);
}

TEST(DAOMoteur, TexteDeConnexionEtCompactage)
{
    QTemporaryDir dossier;
    const QString chemin = QDir(dossier.path()).filePath(QStringLiteral("C_COMMUN.MDB"));
    EXPECT_EQ(TDAODBEngine::MotDePasse(QStringLiteral("MS ACCESS;PWD=abc;x")), QStringLiteral("abc"));
    EXPECT_EQ(TDAODBEngine::MotDePasse(QStringLiteral(";pwd=é z")), QStringLiteral("é z"));
    TDAODBEngine::CreateDatabase(chemin, QStringLiteral("abc"))->Execute(QStringLiteral("CREATE TABLE VERSION (VER_NUM LONG)"));
    EXPECT_THROW(TDAODBEngine::OpenDatabase(chemin), EDatabaseError);
    {
        auto db = TDAODBEngine::OpenDatabase(chemin, true, false, QStringLiteral("MS ACCESS;PWD=abc"));
        db->Execute(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (12)"));
        EXPECT_EQ(db->RecordsAffected(), 1);
        EXPECT_THROW(TDAODBEngine::CompactDatabase(chemin, chemin + QStringLiteral(".AOK"), QStringLiteral(";pwd=abc")), EDatabaseError);
    }
    TDAODBEngine::CompactDatabase(chemin, QDir(dossier.path()).filePath(QStringLiteral("C_COMMUN.AOK")), QStringLiteral(";pwd=abc"));
    TDAODBEngine::RepairDatabase(chemin, QStringLiteral(";pwd=abc"));
    auto copie = TDAODBEngine::OpenDatabase(QDir(dossier.path()).filePath(QStringLiteral("C_COMMUN.AOK")), false, true,
                                            QStringLiteral("MS ACCESS;PWD=abc"));
    EXPECT_EQ(copie->OpenRecordset(QStringLiteral("VERSION")).Value(QStringLiteral("VER_NUM")).toInt(), 12);
    EXPECT_THROW(copie->Execute(QStringLiteral("DELETE * FROM VERSION")), EDatabaseError);
}

} // namespace
