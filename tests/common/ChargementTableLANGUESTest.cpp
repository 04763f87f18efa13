/*
 * Checks the loading of the LANGUES translation table from the common base. A recording engine is
 * placed under a real TKWEDataBase opened as DB_C_COMMUN, answers with one row and logs the SQL it
 * receives, so the tests can check both the values and the number of reads. They go through the
 * loader's DataSet() or, once it is registered, through KWELangue. The last test uses no fixture,
 * so the loader finds no common base.
 */
#include "common/U_ChargementTableLANGUES.h"
#include "tests/data/MoteurEnregistreur.h"

#include <gtest/gtest.h>

namespace {

// Declares the same four columns as the engine's answer below; the two must be changed together.
const QByteArray KStructureCommunLangues =
    "#STRUCTURE VERSION: 1\r\n"
    "LANGUES;LAN_CONTEXTE;VARCHAR;50;N;O;\r\n"
    "LANGUES;LAN_LIB_FR;VARCHAR;50;O;N;\r\n"
    "LANGUES;LAN_LIB_L1;VARCHAR;50;O;N;\r\n"
    "LANGUES;LAN_LIB_L2;VARCHAR;50;O;N;\r\n"
    "#INDEX\r\n"
    "LANGUES;PrimaryKey;P;LAN_CONTEXTE;A;\r\n"
    "#TABLES\r\n"
    "LANGUES\r\n";

// DB_C_COMMUN over a recording engine that answers the LANGUES rows.
class ChargementLanguesCommun : public ::testing::Test {
protected:
    void SetUp() override
    {
        Moteur = std::make_unique<daltest::TMoteurEnregistreur>();
        // The SQL is ignored: whatever is asked, the same row comes back.
        Moteur->Repondre = [](const QString&) {
            daltest::TResultat r;
            r.Colonnes = {{QStringLiteral("LAN_CONTEXTE"), ftString},
                          {QStringLiteral("LAN_LIB_FR"), ftString},
                          {QStringLiteral("LAN_LIB_L1"), ftString},
                          {QStringLiteral("LAN_LIB_L2"), ftString}};
            // The trailing blanks are deliberate: the tests check which columns keep them.
            r.Lignes = {{QStringLiteral("ACCUEIL  "), QStringLiteral("Bienvenue  "), QStringLiteral("Welcome "),
                         QStringLiteral("Willkommen")}};
            return r;
        };
        // Written before Open, under the database name followed by .STRUCT.
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_C_COMMUN.STRUCT"), KStructureCommunLangues);
        Base = std::make_unique<TKWEDataBase>();
        Base->SetName(QStringLiteral("BaseCommunLangues"));
        Base->SetDatabaseName(QStringLiteral("DB_C_COMMUN"));
        Base->SetRepertoireStructure(Dossier.path());
        Base->SetMoteur(Moteur.get());
        Base->Open();
        // Forgets the requests made by the opening, so the loader's query is the first one logged.
        Moteur->Journal.clear();
    }
    void TearDown() override
    {
        // The dictionary outlives the fixture; freeing it keeps this test's translations from the
        // next one.
        KWELangue::LibererDictionnaire();
        // The base holds a plain pointer to Moteur, so it goes first.
        Base.reset();
    }

    int NombreLectures() const
    {
        int n = 0;
        for (const QString& r : Moteur->Requetes())
            if (r.contains(QLatin1String("FROM LANGUES")))
                ++n;
        return n;
    }

    QTemporaryDir Dossier;
    std::unique_ptr<daltest::TMoteurEnregistreur> Moteur;
    std::unique_ptr<TKWEDataBase> Base;
};

}   // namespace

TEST_F(ChargementLanguesCommun, DeuxAppelsLisentLaTableUneSeuleFois)
{
    TChargementTableLANGUES chargement;
    // Nothing is created until DataSet() is first called.
    EXPECT_EQ(chargement.QueryLANGUES(), nullptr);
    TDataSet* premier = chargement.DataSet();
    TDataSet* second = chargement.DataSet();
    EXPECT_EQ(premier, second);
    EXPECT_EQ(NombreLectures(), 1);
    EXPECT_EQ(Moteur->Requetes().value(0),
              QStringLiteral("SELECT LAN_CONTEXTE, LAN_LIB_FR, LAN_LIB_L1, LAN_LIB_L2 FROM LANGUES"));
}

TEST_F(ChargementLanguesCommun, LesLibellesGardentLeursBlancsDeFin)
{
    TChargementTableLANGUES chargement;
    TKWEQuery* q = static_cast<TKWEQuery*>(chargement.DataSet());
    q->First();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("LAN_LIB_FR"))->AsString(), QStringLiteral("Bienvenue  "));
    EXPECT_EQ(q->FieldByName(QStringLiteral("LAN_LIB_L1"))->AsString(), QStringLiteral("Welcome "));
    // The context is not among the kept columns: its blanks go.
    EXPECT_EQ(q->FieldByName(QStringLiteral("LAN_CONTEXTE"))->AsString(), QStringLiteral("ACCUEIL"));
}

TEST_F(ChargementLanguesCommun, KWELangueTraduitParLaTableDuCommun)
{
    TChargementTableLANGUES::Enregistrer();
    EXPECT_TRUE(KWELangue::ChargementDefini());
    // Language 2 selects LAN_LIB_L2. The context is given without its blanks, as the loader
    // returns it.
    EXPECT_EQ(KWELangue::Traduire(QStringLiteral("ACCUEIL"), QStringLiteral("Bienvenue  "), 2),
              QStringLiteral("Willkommen"));
    EXPECT_EQ(NombreLectures(), 1);
}

TEST(ChargementLanguesSansCommun, SansBaseCommuneLEchecRemonteEtLaRequeteNonOuverteEstGardee)
{
    TChargementTableLANGUES chargement;
    // The first call throws but keeps its query; the second returns that query, still closed,
    // without trying again.
    EXPECT_ANY_THROW(chargement.DataSet());
    ASSERT_NE(chargement.QueryLANGUES(), nullptr);
    TDataSet* ensuite = nullptr;
    EXPECT_NO_THROW(ensuite = chargement.DataSet());
    EXPECT_EQ(ensuite, chargement.QueryLANGUES());
    EXPECT_FALSE(ensuite->Active());
}
