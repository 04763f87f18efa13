// The data layer's maintenance connection over the connection dialogue and the stand-in client
// service, in process and over loopback, on the private MariaDB server: the MariaDB check of the
// data layer and of the common data module, and the structure update of a MySQL base when bound.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kwetest::TTransportOxaClient;

class MaintenanceDialogueOxaTest : public testing::TestWithParam<TTransportOxaClient> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        // qgetenv gives a null array for a variable that is not set, which TearDown tells apart
        // from one that is set but empty.
        FRegistre = qgetenv("KWE_REGISTRE");
        FTmp = qgetenv("TMPDIR");
        FAdrSrvDonnees = ParametrageCommun().AdrSrvDonnees;
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        KWELog::CreerFichierLog(Temp.path(), QStringLiteral("maintenance.rpt"));
        KWELog::DefinirSiActive(false);
        // The bench must exist before its bridge can be installed, and the bridge must be in place
        // before the dialogues are initialised over it.
        Banc = std::make_unique<kwetest::BancOxaClient>(GetParam());
        DefinirPontNET(Banc->Pont());
        oxa::InitialiserDialoguesOxaClient();
    }
    void TearDown() override
    {
        // The process-wide bridge is withdrawn before the bench goes, so that nothing can reach it
        // afterwards.
        DefinirPontNET(nullptr);
        Banc.reset();
        ParametrageCommun().AdrSrvDonnees = FAdrSrvDonnees;
        for (const auto& [nom, valeur] : {std::pair{"KWE_REGISTRE", FRegistre}, std::pair{"TMPDIR", FTmp}}) {
            // A variable that did not exist is removed again; putting back an empty value instead
            // would leave it defined.
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
        }
    }
    // Names of the methods called since the journal was last emptied, in call order. Tests empty
    // it just before the action they observe, so that calls made during preparation do not count.
    QStringList Appels()
    {
        QStringList l;
        for (const auto& a : Banc->Controle().Journal())
            if (a.Operation == QLatin1String("MethodCall"))
                l << a.Membre;
        return l;
    }
    // Host and port in one text: host "srv" with port 3307 gives "srv:3307".
    static QString Adresse(const kwetest::TServeurMariaDB& s) { return QStringLiteral("%1:%2").arg(s.Hote).arg(s.Port); }

    QTemporaryDir Temp;
    QByteArray FRegistre, FTmp;
    QString FAdrSrvDonnees;
    std::unique_ptr<kwetest::BancOxaClient> Banc;
};

TEST_P(MaintenanceDialogueOxaTest, ConnexionMariaDBParLeServiceClient)
{
    KWE_EXIGER_MARIADB(serveur);
    // Drops what SetUp may have recorded, so the names found below come from this connection.
    Banc->Controle().ViderJournal();
    EXPECT_TRUE(KWEGestionBddSQL::ConnexionMariaDB(serveur.Utilisateur, serveur.MotDePasse, Adresse(serveur)));
    EXPECT_TRUE(Appels().contains(QStringLiteral("ConnectMaintenance")));
    EXPECT_TRUE(Appels().contains(QStringLiteral("isMariaDb")));
    // The dialogue is freed: the service holds no object.
    EXPECT_TRUE(Banc->Controle().Objets().empty());

    // An unusual text, so that finding it in the error message could only mean that the password
    // was copied there.
    const QString faux = QStringLiteral("Faux-Mdp-5531");
    try {
        // The result is ignored because a refusal must arrive as an exception; a plain return is
        // reported as a failure on the next line.
        KWEGestionBddSQL::ConnexionMariaDB(serveur.Utilisateur, faux, Adresse(serveur));
        ADD_FAILURE() << "no refusal";
    } catch (const EGestion& e) {
        // Only the start is compared, which leaves the service free to add details after the user
        // name.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erreur connexion Oxa : Connexion de maintenance refusée pour \"%1\"")
                                               .arg(serveur.Utilisateur)))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(faux));
    }
    // The refused connection must free its objects too, not just the successful one.
    EXPECT_TRUE(Banc->Controle().Objets().empty());
}

TEST_P(MaintenanceDialogueOxaTest, ServeurDesCommunsReconnuMariaDB)
{
    KWE_EXIGER_MARIADB(serveur);
    TKWEEtatDAL::Instance().Demarrer();
    // Stops the data layer on every way out of the test, including a fatal assertion or an
    // exception.
    struct TArretDALMaintenanceOxa {
        ~TArretDALMaintenanceOxa() { TKWEEtatDAL::Instance().Arreter(); }
    } arretDAL;
    InitialiserKWEBdd();
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // VerifierServeurCommunsMariaDB takes no argument: the address, the system account and the
    // engine of the commons' database have to be set beforehand.
    ParametrageCommun().AdrSrvDonnees = Adresse(serveur);
    m->CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};
    m->DatabaseC_COMMUN()->CreerMoteur(tmkMySQL);
    Banc->Controle().ViderJournal();
    EXPECT_TRUE(m->VerifierServeurCommunsMariaDB());
    EXPECT_TRUE(Appels().contains(QStringLiteral("ConnectMaintenance")));
}

// The structure update of the commons' schema through the real dialogue: the stand-in refuses an
// update that has nothing to run. The schema's name is fixed ("prod_commun"), so the test binaries
// running side by side on the server take a lock for it.
TEST_P(MaintenanceDialogueOxaTest, MiseAJourRefuseeDesCommuns)
{
    KWE_EXIGER_MARIADB(serveur);
    // The port is part of the name, so only binaries that use the same server wait for each other.
    // Declared before the other local objects, the lock is released last, once their cleanup has
    // finished.
    QLockFile verrou(QStringLiteral("/tmp/kwe-prod_commun-%1.lock").arg(serveur.Port));
    // Waits up to 120 seconds for another binary to finish with the schema.
    ASSERT_TRUE(verrou.tryLock(120000));
    const QByteArray home = qgetenv("HOME"), xdg = qgetenv("XDG_DATA_HOME");
    // Undoes the process-wide changes on every way out. The common data module is freed before the
    // data layer is stopped, and the two variables return to their saved state, removed if they
    // were not set.
    struct TRetourMaintenanceOxa {
        QByteArray Home, Xdg;
        ~TRetourMaintenanceOxa()
        {
            LibererDataModuleBDDCommun();
            TKWEEtatDAL::Instance().Arreter();
            for (const auto& [nom, valeur] : {std::pair{"HOME", Home}, std::pair{"XDG_DATA_HOME", Xdg}}) {
                if (valeur.isNull())
                    qunsetenv(nom);
                else
                    qputenv(nom, valeur);
            }
            ViderParametrageCommun();
        }
    } retour{home, xdg};
    const QString commun = Temp.filePath(QStringLiteral("Commun"));
    const QString repBase = commun + QStringLiteral("/Base");
    QDir().mkpath(repBase);
    QDir().mkpath(Temp.filePath(QStringLiteral("maison")));
    // HOME and XDG_DATA_HOME point into the temporary folder during the test, so files placed
    // relative to them stay out of the user's own directories.
    qputenv("HOME", Temp.filePath(QStringLiteral("maison")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", Temp.filePath(QStringLiteral("donnees")).toLocal8Bit());
    TKWEEtatDAL::Instance().Demarrer();
    InitialiserKWEBdd();
    // Clears the common settings, so it has to come before the assignments below.
    ViderParametrageCommun();
    ParametrageCommun().RepCommun = commun;
    ParametrageCommun().AdrSrvDonnees = Adresse(serveur);
    // Also process-wide: the restorer registered in EtatDialogueOxaClient.cpp puts the previous
    // programs back.
    DefinirApplisEnCours(TAppli{aCompta});
    DataModuleBDDCommun()->CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};

    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = QStringLiteral("C_COMMUN");
    d.Schema = QStringLiteral("prod_commun");
    d.Lignes.push_back({QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 7}}});
    // Built under the schema name that the lock protects, and kept alive until the end of the test
    // because the update below works on it.
    kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::MariaDB, repBase, serveur);
    kwetest::WriteFile(repBase + QStringLiteral("/prod_commun.ini"), "[Base]\nVersion=1\n");
    TKWEDataBase base;
    base.SetDatabaseName(QStringLiteral("DB_C_COMMUN_MAINTENANCE"));   // not the common data module's own
    kwetest::RepondeurBoites boites;
    Banc->Controle().ViderJournal();

    QString erreur;
    // An EGestion is the expected outcome and its text is kept. Without any exception erreur stays
    // empty and the comparison below fails; another standard exception is reported with its own
    // text.
    try {
        InitBDDAvecMiseAJour(&base, commun + QStringLiteral("/C_COMMUN.MDB"));
    } catch (const EGestion& e) {
        erreur = e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "autre exception : " << e.what();
    }
    // The heading comes from the caller of the update and the last line from the service, so the
    // comparison shows that the reason for the refusal travels up unaltered.
    EXPECT_EQ(erreur, QStringLiteral("Erreur lors de la mise à jour des communs !\r\n\r\n"
                                     "Aucun fichier de mise à jour pour la base \"prod_commun\"."));
    const QStringList appels = Appels();
    // Both names are required: the first shows that the need for an update was asked, the second
    // that the update was really attempted and not refused earlier.
    EXPECT_TRUE(appels.contains(QStringLiteral("isMajNecessaire"))) << appels.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(appels.contains(QStringLiteral("majBDD"))) << appels.join(QLatin1Char(' ')).toStdString();
}

// Supplies the suffix of each test name, which GoogleTest requires to be unique. Every transport
// other than EnProcessus is called "Boucle", so a third one would need its own name here.
struct NomTransportMaintenanceDialogueOxa {
    std::string operator()(const testing::TestParamInfo<TTransportOxaClient>& i) const
    {
        return i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle";
    }
};

INSTANTIATE_TEST_SUITE_P(Transports, MaintenanceDialogueOxaTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         NomTransportMaintenanceDialogueOxa());
