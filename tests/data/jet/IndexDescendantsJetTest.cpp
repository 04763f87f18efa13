// Descending index columns on Jet base files: kept by the file, read back by the table
// definitions, and written as the sort letters of the structure refresh ("D;" descending, "C;"
// ascending, one per column).
#include "data/jet/U_KWEBddJet.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/jet/DAO.h"
#include "platform/jet/JetBase.h"
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using daltest::NomDuCas;

// Works on a real file with one empty table and no index. Tests add indexes to the file, then
// compare what the structure refresh puts in the logical base's index table.
class IndexDescendantsJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnregistrerMoteurJet();
        Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_INDEX.MDB"));
        KWEBddJet::CreerFichierBase(Fichier);
        // The table is created directly in the file, before the logical base opens it.
        TJetBase::Ouvrir(Fichier)->Executer(
            QStringLiteral("CREATE TABLE ECRITURE (ECR_ID LONG NOT NULL, JOU_CODE TEXT(4), ECR_DATE DATETIME, "
                           "ECR_PIECE TEXT(10), ECR_LIGNE LONG, CPT_NUM TEXT(10), ECR_MONTANT DOUBLE)"));
        // The structure file names ECRITURE but gives no column or index for it, so an index row
        // found later has to come from the refresh.
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_D_INDEX.STRUCT")),
                           "#STRUCTURE VERSION: 1\r\n#INDEX\r\n#TABLES\r\nECRITURE\r\n");
        Base = KWEBddJet::CreerConnexion(Fichier, QString(), Dossier.path(), QString(), true);
    }
    // Closes the base while the temporary folder still exists.
    void TearDown() override { Base.reset(); }
    // The cast is to a reference, so an engine of another type throws std::bad_cast instead of
    // giving a null pointer.
    TKWEMoteurJet& Moteur() { return dynamic_cast<TKWEMoteurJet&>(*Base->Moteur()); }
    // TRI and CHAMPS of an index row of the structure, "<absent>" when there is none.
    std::pair<QString, QString> LigneIndex(const QString& Nom)
    {
        TKWEMemTable& idx = *Base->TableIndex();
        // Locate moves the cursor of the base's own index table, and the two fields are then read
        // from the row found. The "<absent>" text makes a missing index readable in the failed
        // comparison.
        if (!idx.Locate(QStringLiteral("INDEX"), Variant(Nom), 0))
            return {QStringLiteral("<absent>"), QString()};
        return {idx.FieldByName(QStringLiteral("TRI"))->AsString(), idx.FieldByName(QStringLiteral("CHAMPS"))->AsString()};
    }

    QTemporaryDir Dossier;
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Base;
};

// One index statement and the row it must give. Tri has one letter and a semicolon per column, in
// the order of Champs: "C;D;" goes with "JOU_CODE;ECR_DATE".
struct CasIndexDescendant {
    std::string Nom;
    const char* Ordre;
    const char* Index;
    const char* Prop;
    const char* Tri;
    const char* Champs;
};
KWE_CAS_NOMME(CasIndexDescendant, Nom)

class TriDesIndexJet : public IndexDescendantsJet, public ::testing::WithParamInterface<CasIndexDescendant> {};

TEST_P(TriDesIndexJet, LettreDeTriParColonne)
{
    const CasIndexDescendant& c = GetParam();
    EXPECT_GE(Base->Executer(QString::fromUtf8(c.Ordre)), 0);
    // The table is named as modified by hand before the refresh, so that its description is read
    // again from the file.
    Moteur().MarquerTableModifiee(QStringLiteral("ECRITURE"));
    Moteur().Rafraichir();
    EXPECT_EQ(LigneIndex(QString::fromUtf8(c.Index)),
              std::make_pair(QString::fromUtf8(c.Tri), QString::fromUtf8(c.Champs)));
    TKWEMemTable& idx = *Base->TableIndex();
    // Checked with ASSERT because the PROP read below needs the cursor on the index row.
    ASSERT_TRUE(idx.Locate(QStringLiteral("INDEX"), Variant(QString::fromUtf8(c.Index)), 0));
    EXPECT_EQ(idx.FieldByName(QStringLiteral("PROP"))->AsString(), QString::fromUtf8(c.Prop));
}

// The sixth column case proves that a direction is kept far along the list: five "C;" and then
// "D;". The primary key case keeps "P" in PROP although its column descends, so the direction
// shows in TRI alone. An explicit ASC and no direction both give "C;".
INSTANTIATE_TEST_SUITE_P(
    Jet, TriDesIndexJet,
    ::testing::Values(
        CasIndexDescendant{"DeuxiemeColonneDescendante", "CREATE INDEX IX_DATE ON ECRITURE (JOU_CODE, ECR_DATE DESC)",
                           "IX_DATE", "D", "C;D;", "JOU_CODE;ECR_DATE"},
        CasIndexDescendant{"SixiemeColonneDescendante",
                           "CREATE INDEX IX_SIX ON ECRITURE (JOU_CODE, ECR_DATE, ECR_PIECE, ECR_LIGNE, CPT_NUM, ECR_MONTANT DESC)",
                           "IX_SIX", "D", "C;C;C;C;C;D;", "JOU_CODE;ECR_DATE;ECR_PIECE;ECR_LIGNE;CPT_NUM;ECR_MONTANT"},
        CasIndexDescendant{"CleDescendante", "ALTER TABLE ECRITURE ADD CONSTRAINT PK_ECR PRIMARY KEY (ECR_ID DESC)",
                           "PK_ECR", "P", "D;", "ECR_ID"},
        CasIndexDescendant{"UniqueAscendant", "CREATE UNIQUE INDEX UQ_PIECE ON ECRITURE (ECR_PIECE ASC, ECR_LIGNE)",
                           "UQ_PIECE", "U", "C;C;", "ECR_PIECE;ECR_LIGNE"}),
    NomDuCas());

TEST_F(IndexDescendantsJet, DefinitionsDAOAllerEtRetour)
{
    // Goes through the table definitions without the logical base: the index is appended, then
    // read back from a fresh definition.
    TDAODatabase dao(TJetBase::Ouvrir(Fichier));
    TDAOIndex index;
    index.Name = QStringLiteral("IX_MONTANT");
    index.Fields = {QStringLiteral("CPT_NUM"), QStringLiteral("ECR_MONTANT")};
    // Descending runs parallel to Fields by position, so CPT_NUM ascends and ECR_MONTANT descends.
    index.Descending = {false, true};
    dao.AppendIndex(QStringLiteral("ECRITURE"), index);
    const TDAOTableDef def = dao.TableDef(QStringLiteral("ECRITURE"));
    const int i = def.IndiceIndex(QStringLiteral("IX_MONTANT"));
    // Stops the test when the index is missing, since i is used as a subscript just below.
    ASSERT_GE(i, 0);
    EXPECT_EQ(def.Indexes[size_t(i)].Fields, index.Fields);
    EXPECT_EQ(def.Indexes[size_t(i)].Descending, (QList<bool>{false, true}));
    // The file sorts by it: the largest amount of the account comes first.
    auto b = TJetBase::Ouvrir(Fichier);
    b->Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_ID, CPT_NUM, ECR_MONTANT) VALUES (1, '411', 10), (2, '411', 30), (3, '411', 20)"));
    // The amounts 10, 30 and 20 belong to rows 1, 2 and 3. Descending order gives 2, 3, 1, so the
    // first row read must be 2, which is neither the first nor the last inserted.
    const TJetResultat r = b->Lire(QStringLiteral("SELECT ECR_ID FROM ECRITURE WHERE CPT_NUM = '411' ORDER BY CPT_NUM, ECR_MONTANT DESC"));
    ASSERT_EQ(r.Lignes.size(), 3u);
    EXPECT_EQ(r.Lignes[0][0].toInt(), 2);
}

// A table created from a dataset keeps the descending columns of its index definitions, each
// column in its own direction.
TEST_F(IndexDescendantsJet, CreationDeTableAvecIndexDescendants)
{
    // The query is not opened. Its field and index definitions supply the structure, and the new
    // table's name comes from the SQL text.
    auto source = std::make_unique<TKWEQuery>();
    source->SetDataBase(Base.get());
    source->SetSQL(QStringLiteral("SELECT * FROM MOUVEMENT"));
    source->FieldDefs().Add(QStringLiteral("MVT_CODE"), ftString, 10, true);
    source->FieldDefs().Add(QStringLiteral("MVT_DATE"), ftDateTime, 0);
    source->FieldDefs().Add(QStringLiteral("MVT_QTE"), ftInteger, 0);
    source->IndexDefs().Add(QStringLiteral("PK_MVT"), QStringLiteral("MVT_CODE"), ixPrimary);
    // No option, but one named descending field: MVT_DATE alone becomes "D;".
    source->IndexDefs().Add(QStringLiteral("IX_DATE"), QStringLiteral("MVT_CODE;MVT_DATE"), 0).DescFields = QStringLiteral("MVT_DATE");
    // The option without named fields applies to both columns, hence "D;D;" below.
    source->IndexDefs().Add(QStringLiteral("IX_QTE"), QStringLiteral("MVT_QTE;MVT_DATE"), ixDescending);
    // As the structure's index rows give them: the option with the descending fields named.
    source->IndexDefs().Add(QStringLiteral("IX_MIXTE"), QStringLiteral("MVT_QTE;MVT_DATE"), ixDescending).DescFields =
        QStringLiteral("MVT_DATE");
    Moteur().CreerTable(true, source.get(), nullptr);
    // The index rows are compared after this refresh, so they reflect what the file really holds
    // and not the definitions given above.
    Moteur().Rafraichir();
    EXPECT_EQ(LigneIndex(QStringLiteral("PK_MVT")), std::make_pair(QStringLiteral("C;"), QStringLiteral("MVT_CODE")));
    EXPECT_EQ(LigneIndex(QStringLiteral("IX_DATE")), std::make_pair(QStringLiteral("C;D;"), QStringLiteral("MVT_CODE;MVT_DATE")));
    EXPECT_EQ(LigneIndex(QStringLiteral("IX_QTE")), std::make_pair(QStringLiteral("D;D;"), QStringLiteral("MVT_QTE;MVT_DATE")));
    EXPECT_EQ(LigneIndex(QStringLiteral("IX_MIXTE")), std::make_pair(QStringLiteral("C;D;"), QStringLiteral("MVT_QTE;MVT_DATE")));
}

}   // namespace
