// Where bases live: the name an engine is given, local or MySQL commons, the engine test, the
// paths and existence of dossier, common and reference bases, and the application's data folder.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "data/noyau/U_KWEBdd.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs Action and returns the message of the EGestion it throws, so a test can compare the exact
// text. When nothing is thrown it returns a marker that matches no expected message, and the
// comparison fails with a readable value. An exception of another type is not caught here and goes
// on to the test framework.
QString MessageEGestionInitBDD(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const EGestion& e) {
        return e.Message();
    }
    return QStringLiteral("<aucune exception>");
}

// Gives each test its own temporary tree and points the shared settings at it. The settings and
// the current application are global, so SetUp sets them again before every test, and a test may
// change them without restoring them.
class InitBDDAssistants : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the next line overwrites it, so that TearDown can put it back.
        FAncienXdg = qgetenv("XDG_DATA_HOME");
        // The folder name holds a space, so paths built from it are exercised with one. It is not
        // created here, which lets the last test check when creation happens.
        qputenv("XDG_DATA_HOME", (FDossier.path() + QStringLiteral("/Donnees Utilisateur")).toLocal8Bit());
        ParametrageCommun().RepCompta = FDossier.path() + QStringLiteral("/Compta");
        ParametrageCommun().RepPaie = FDossier.path() + QStringLiteral("/Paie");
        ParametrageCommun().RepCommun = FDossier.path() + QStringLiteral("/Commun");
        ParametrageCommun().AdrSrvDonnees.clear();
        ParametrageCommun().AdrSrvDossiers.clear();
        DefinirApplisEnCours(TAppli{aCompta});
    }
    void TearDown() override
    {
        // qgetenv gives a null array for an unset variable and an empty, non-null one for a
        // variable set to nothing. Testing isNull rather than isEmpty restores each case as it
        // was.
        if (FAncienXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FAncienXdg);
        LibererDataModuleBDDCommun();
    }
    QTemporaryDir FDossier;
    QByteArray FAncienXdg;
};

TEST_F(InitBDDAssistants, NomDonneAuMoteurSelonSonGenre)
{
    InitialiserKWEBdd();
    EnregistrerMoteurWebService();
    TKWEDataBase base;
    base.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    base.CreerMoteur(tmkWebService);
    auto* ws = dynamic_cast<TKWEMoteurWebService*>(base.Moteur());
    ASSERT_NE(ws, nullptr);
    EXPECT_FALSE(ws->NomBaseRenomme());
    // With an empty last argument only the extension goes, and the engine is not marked as
    // renamed.
    EXPECT_EQ(NomBaseSelonMoteur(ws, QStringLiteral("D_COMPTA.MDB"), QStringLiteral("A"), QString()), QStringLiteral("D_COMPTA"));
    EXPECT_FALSE(ws->NomBaseRenomme());
    // The two codes go in after the prefix: D_COMPTA.MDB with A and 123 becomes d_A_123_COMPTA,
    // and the call also sets the renamed flag on the engine.
    EXPECT_EQ(NomBaseSelonMoteur(ws, QStringLiteral("D_COMPTA.MDB"), QStringLiteral("A"), QStringLiteral("123")),
              QStringLiteral("d_A_123_COMPTA"));
    EXPECT_TRUE(ws->NomBaseRenomme());
    // A common base belongs to no dossier, so its name takes no codes even when both are passed.
    EXPECT_EQ(NomBaseSelonMoteur(ws, QStringLiteral("C_COMMUN.MDB"), QStringLiteral("A"), QStringLiteral("123")),
              QStringLiteral("C_COMMUN"));
    TKWEDataBase jet;
    jet.CreerMoteur(tmkJet, FDossier.path() + QStringLiteral("/x.mdb"));
    // A Jet engine opens a file, so the name keeps its extension and the codes are ignored.
    EXPECT_EQ(NomBaseSelonMoteur(jet.Moteur(), QStringLiteral("D_COMPTA.MDB"), QStringLiteral("A"), QStringLiteral("1")),
              QStringLiteral("D_COMPTA.MDB"));
    EXPECT_FALSE(EstMoteurMySQL(&jet));
    EXPECT_FALSE(EstMoteurMySQL(&base));   // not connected
    TKWEDataBase vide;
    // A base without an engine is an error, not a plain false as for the unconnected one above.
    EXPECT_EQ(MessageEGestionInitBDD([&] { EstMoteurMySQL(&vide); }),
              QStringLiteral("Le moteur de la base de donnée sélectionné n'est pas initialisé !"));
}

TEST_F(InitBDDAssistants, CommunsLocauxOuSurUnServeurMySQL)
{
    EXPECT_TRUE(EstCommunsLocaux());
    EXPECT_FALSE(EstCommunsMySQL());
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("srv-sql:3307");
    EXPECT_FALSE(EstCommunsLocaux());
    EXPECT_TRUE(EstCommunsMySQL());
    // The address is unchanged: the current application alone turns the answer to false.
    DefinirApplisEnCours(TAppli{aPaie});
    EXPECT_FALSE(EstCommunsMySQL());
    // An address made only of spaces counts as no server.
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("   ");
    EXPECT_TRUE(EstCommunsLocaux());
}

TEST_F(InitBDDAssistants, CheminsEtExistenceDesBasesLocales)
{
    // Built with the shared helper, so the expected paths do not depend on how the two codes are
    // joined.
    const QString cabDos = ConcatenerCodeCabDos(QStringLiteral("01"), QStringLiteral("D1"));
    const QString compta = FDossier.path() + QStringLiteral("/Compta/") + cabDos + QStringLiteral("/D_COMPTA.MDB");
    // A lower-case name without extension is normalised: d_compta gives D_COMPTA.MDB.
    EXPECT_EQ(CheminBaseDossier(QStringLiteral("d_compta"), QStringLiteral("01"), QStringLiteral("D1")), compta);
    EXPECT_FALSE(ExisteBaseDossier(QStringLiteral("D_COMPTA"), QStringLiteral("01"), QStringLiteral("D1")));
    QDir().mkpath(FDossier.path() + QStringLiteral("/Compta/") + cabDos);
    kwetest::WriteFile(compta, "x");
    EXPECT_TRUE(ExisteBaseDossier(QStringLiteral("D_COMPTA.MDB"), QStringLiteral("01"), QStringLiteral("D1")));
    EXPECT_EQ(CheminBaseDossier(QStringLiteral("D_PAIE2023.MDB"), QStringLiteral("01"), QStringLiteral("D1")),
              FDossier.path() + QStringLiteral("/Paie/") + cabDos + QStringLiteral("/D_PAIE2023.MDB"));
    EXPECT_EQ(CheminBaseDossier(QStringLiteral("C_COMMUN.MDB"), QString(), QString()),
              FDossier.path() + QStringLiteral("/Commun/C_COMMUN.MDB"));
    // This base sits in the user's data folder, under the subfolder of the current application,
    // Compta here.
    EXPECT_EQ(CheminBaseDossier(QStringLiteral("C_GRZX.DB"), QString(), QString()),
              FDossier.path() + QStringLiteral("/Donnees Utilisateur/TOLVANE/Dravel/C_GRZX.DB"));
    EXPECT_FALSE(ExisteBaseDossier(QStringLiteral("C_GRZX.DB"), QString(), QString()));
    // An unrecognised name throws even from the existence check, so false only means that a known
    // path holds no file.
    EXPECT_EQ(MessageEGestionInitBDD([] { ExisteBaseDossier(QStringLiteral("D_XYZ.MDB"), QString(), QString()); }),
              QStringLiteral("Impossible d'identifier le chemin de la base de données \"D_XYZ.MDB\" !"));
    // Payroll bases are never on the server; no dossier server: no MySQL dossier base.
    EXPECT_FALSE(ExisteBaseDossierSQL(QStringLiteral("D_PAIE2023.MDB"), QStringLiteral("D1")));
    EXPECT_FALSE(ExisteBaseDossierSQL(QStringLiteral("D_COMPTA"), QStringLiteral("D1")));
}

TEST_F(InitBDDAssistants, UnDossierAbsentDuServeurResteSurSaBaseLocale)
{
    EXPECT_EQ(TypeMoteurDossier(QStringLiteral("D1")), tmkJet);   // no dossier server
    ParametrageCommun().AdrSrvDossiers = QStringLiteral("srv-dossiers:3306");
    // No local base: the server's.
    EXPECT_EQ(TypeMoteurDossier(QStringLiteral("D1")), tmkMySQL);
    // The cabinet code is empty because TypeMoteurDossier is given only the dossier code.
    const QString cabDos = ConcatenerCodeCabDos(QString(), QStringLiteral("D1"));
    QDir().mkpath(FDossier.path() + QStringLiteral("/Compta/") + cabDos);
    kwetest::WriteFile(FDossier.path() + QStringLiteral("/Compta/") + cabDos + QStringLiteral("/D_COMPTA.MDB"), "x");
    // The server address is still set: a local file takes precedence over it.
    EXPECT_EQ(TypeMoteurDossier(QStringLiteral("D1")), tmkJet);
    QDir().mkpath(FDossier.path() + QStringLiteral("/Paie/") + cabDos);
    // The dossier's folder exists but is empty, and that is not enough to choose the local engine.
    EXPECT_EQ(TypeMoteurDossier(QStringLiteral("D1"), TAppli{aPaie}), tmkMySQL);
    // The payroll file is found although its name is in lower case and the call gives no year.
    kwetest::WriteFile(FDossier.path() + QStringLiteral("/Paie/") + cabDos + QStringLiteral("/d_paie2023.mdb"), "x");
    EXPECT_EQ(TypeMoteurDossier(QStringLiteral("D1"), TAppli{aPaie}), tmkJet);
    EXPECT_EQ(MessageEGestionInitBDD([] { TypeMoteurDossier(QStringLiteral("D1"), TAppli{aImmo}); }),
              QStringLiteral("Impossible d'identifier le type de moteur à utiliser !"));
}

TEST_F(InitBDDAssistants, DossierDeDonneesDeLApplication)
{
    QString rep;
    // With false the path is only computed, and nothing is created on disk.
    RepertoireAppDataAppli(false, rep);
    EXPECT_EQ(rep, FDossier.path() + QStringLiteral("/Donnees Utilisateur/TOLVANE/Dravel"));
    EXPECT_FALSE(QDir(rep).exists());
    DefinirApplisEnCours(TAppli{aPaie});
    // With true the missing folders are created too, parents included, and rep is overwritten with
    // the new application's path.
    RepertoireAppDataAppli(true, rep);
    EXPECT_EQ(rep, FDossier.path() + QStringLiteral("/Donnees Utilisateur/TOLVANE/Marvesse"));
    EXPECT_TRUE(QDir(rep).exists());
    DefinirApplisEnCours(TAppli{aImmo});
    EXPECT_EQ(MessageEGestionInitBDD([&] { RepertoireAppDataAppli(true, rep); }),
              QStringLiteral("Stockage \"AppData\\Roaming\" non autorisé pour cette application !"));
}

}   // namespace
