// The lookups in the structure description after it changes: rows added and removed through the
// database, rows written straight into the description tables, a description read again.
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

using namespace daltest;

namespace {

class IndexStructure : public BaseTest {};

TEST_F(IndexStructure, LignesAjouteesEtRetireesVuesApresUneRecherche)
{
    // The first lookups read the description once.
    EXPECT_FALSE(Base->StructureTableExiste(QStringLiteral("NOUVELLE")));
    EXPECT_EQ(Base->ObtenirChampAutoInc(QStringLiteral("NOUVELLE")), QString());
    EXPECT_EQ(Base->ObtenirChampsClePrimaire(QStringLiteral("NOUVELLE")), QString());
    Base->AjouterStructureTable(QStringLiteral("nouvelle"), QStringLiteral("NOU_ID"), 4, ftAutoInc, false, true);
    Base->AjouterStructureTable(QStringLiteral("nouvelle"), QStringLiteral("NOU_TEXTE"), 30, ftString, true, false);
    Base->AjouterStructureIndex(QStringLiteral("nouvelle"), QStringLiteral("PrimaryKey"), QStringLiteral("P"),
                                QStringLiteral("A;"), QStringLiteral("NOU_ID"));
    EXPECT_TRUE(Base->StructureTableExiste(QStringLiteral("Nouvelle")));
    EXPECT_EQ(Base->ObtenirChampAutoInc(QStringLiteral("NOUVELLE")), QStringLiteral("NOU_ID"));
    EXPECT_EQ(Base->ObtenirChampsClePrimaire(QStringLiteral("NOUVELLE")), QStringLiteral("NOU_ID"));
    EXPECT_TRUE(Base->ChaineVideAutorisee(QStringLiteral("NOUVELLE"), QStringLiteral("nou_texte")));
    EXPECT_FALSE(Base->ChaineVideAutorisee(QStringLiteral("NOUVELLE"), QStringLiteral("NOU_ID")));
    EXPECT_TRUE(Base->NullInterdit(QStringLiteral("NOUVELLE"), QStringLiteral("NOU_ID")));
    TFieldType type = ftUnknown;
    int taille = 0;
    ASSERT_TRUE(Base->RenseignerInfosChamp(QStringLiteral("NOUVELLE"), QStringLiteral("NOU_TEXTE"), type, taille));
    EXPECT_EQ(type, ftString);
    EXPECT_EQ(taille, 30);
    Base->SupprimerStructureTable(QStringLiteral("NOUVELLE"));
    Base->SupprimerStructureIndex(QStringLiteral("NOUVELLE"));
    EXPECT_FALSE(Base->StructureTableExiste(QStringLiteral("NOUVELLE")));
    EXPECT_EQ(Base->ObtenirChampAutoInc(QStringLiteral("NOUVELLE")), QString());
    EXPECT_EQ(Base->ObtenirChampsClePrimaire(QStringLiteral("NOUVELLE")), QString());
    EXPECT_FALSE(Base->RenseignerInfosChamp(QStringLiteral("NOUVELLE"), QStringLiteral("NOU_TEXTE"), type, taille));
}

TEST_F(IndexStructure, PremiereLigneDUnNomRetenue)
{
    // A second row of the same column later in the description does not replace the first.
    Base->AjouterStructureTable(QStringLiteral("CLIENT"), QStringLiteral("CLI_CODE"), 99, ftInteger, true, false);
    EXPECT_EQ(Base->ObtenirTypeChamp(QStringLiteral("CLIENT"), QStringLiteral("CLI_CODE")), ftString);
    EXPECT_FALSE(Base->ChaineVideAutorisee(QStringLiteral("CLIENT"), QStringLiteral("CLI_CODE")));
    // ...but a column of that name is no longer Boolean everywhere once one row says otherwise.
    EXPECT_TRUE(Base->ChampBoolean(QStringLiteral("CLI_ACTIF")));
    Base->AjouterStructureTable(QStringLiteral("FACTURE"), QStringLiteral("CLI_ACTIF"), 4, ftInteger, false, false);
    EXPECT_FALSE(Base->ChampBoolean(QStringLiteral("CLI_ACTIF")));
}

TEST_F(IndexStructure, LigneEcriteDansLaTableDeDescriptionVue)
{
    EXPECT_FALSE(Base->StructureChampExiste(QStringLiteral("CLI_FAX"), QStringLiteral("CLIENT")));
    std::vector<TFieldValue> ligne{QStringLiteral("CLIENT"), QStringLiteral("CLI_FAX"), QStringLiteral("VARCHAR"),
                                   QStringLiteral("15"),     QStringLiteral("O"),       QStringLiteral("N"),
                                   QString(),                TFieldValue()};
    Base->TableStruct()->AppendRecord(ligne);
    EXPECT_TRUE(Base->StructureChampExiste(QStringLiteral("CLI_FAX"), QStringLiteral("CLIENT")));
    std::vector<TFieldValue> index{QStringLiteral("CLIENT"), QStringLiteral("IDX_FAX"), QStringLiteral("U"),
                                   QStringLiteral("A;"), QStringLiteral("CLI_FAX")};
    EXPECT_FALSE(Base->ExisteIndexUnique(QStringLiteral("CLIENT")));
    Base->TableIndex()->AppendRecord(index);
    EXPECT_TRUE(Base->ExisteIndexUnique(QStringLiteral("CLIENT")));
}

TEST_F(IndexStructure, DescriptionRelueALaReouverture)
{
    EXPECT_EQ(Base->ObtenirTypeChamp(QStringLiteral("CLIENT"), QStringLiteral("CLI_PLAFOND")), ftFloat);
    QByteArray s = StructureExemple();
    s.replace("CLIENT;CLI_PLAFOND;FLOAT;8;N;N;", "CLIENT;CLI_PLAFOND;INTEGER;4;N;N;");
    kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_TEST.STRUCT"), s);
    Base->Close();
    Base->Open();
    EXPECT_EQ(Base->ObtenirTypeChamp(QStringLiteral("CLIENT"), QStringLiteral("CLI_PLAFOND")), ftInteger);
    s.replace("CLIENT;CLI_PLAFOND;INTEGER;4;N;N;", "CLIENT;CLI_PLAFOND;BIGINT;8;N;N;");
    kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_TEST.STRUCT"), s);
    Base->ChargerStructure();
    EXPECT_EQ(Base->ObtenirTypeChamp(QStringLiteral("CLIENT"), QStringLiteral("CLI_PLAFOND")), ftLargeint);
}

}   // namespace
