// The data layer's maintenance connection over the connection dialogue and the stand-in client
// service, in process and over loopback, on the private MariaDB server: the MariaDB check of the
// data layer and of the common data module.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using kwetest::TTransportOxaClient;

class MaintenanceDialogueOxaTest : public testing::TestWithParam<TTransportOxaClient> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        FRegistre = qgetenv("KWE_REGISTRE");
        FTmp = qgetenv("TMPDIR");
        FAdrSrvDonnees = ParametrageCommun().AdrSrvDonnees;
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        KWELog::CreerFichierLog(Temp.path(), QStringLiteral("maintenance.rpt"));
        KWELog::DefinirSiActive(false);
        Banc = std::make_unique<kwetest::BancOxaClient>(GetParam());
        DefinirPontNET(Banc->Pont());
        oxa::InitialiserDialoguesOxaClient();
    }
    void TearDown() override
    {
        DefinirPontNET(nullptr);
        Banc.reset();
        ParametrageCommun().AdrSrvDonnees = FAdrSrvDonnees;
        for (const auto& [nom, valeur] : {std::pair{"KWE_REGISTRE", FRegistre}, std::pair{"TMPDIR", FTmp}}) {
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
        }
    }
    QStringList Appels()
    {
        QStringList l;
        for (const auto& a : Banc->Controle().Journal())
            if (a.Operation == QLatin1String("MethodCall"))
                l << a.Membre;
        return l;
    }
    static QString Adresse(const kwetest::TServeurMariaDB& s) { return QStringLiteral("%1:%2").arg(s.Hote).arg(s.Port); }

    QTemporaryDir Temp;
    QByteArray FRegistre, FTmp;
    QString FAdrSrvDonnees;
    std::unique_ptr<kwetest::BancOxaClient> Banc;
};

TEST_P(MaintenanceDialogueOxaTest, ConnexionMariaDBParLeServiceClient)
{
    KWE_EXIGER_MARIADB(serveur);
    Banc->Controle().ViderJournal();
    EXPECT_TRUE(KWEGestionBddSQL::ConnexionMariaDB(serveur.Utilisateur, serveur.MotDePasse, Adresse(serveur)));
    EXPECT_TRUE(Appels().contains(QStringLiteral("ConnectMaintenance")));
    EXPECT_TRUE(Appels().contains(QStringLiteral("isMariaDb")));
    // The dialogue is freed: the service holds no object.
    EXPECT_TRUE(Banc->Controle().Objets().empty());

    const QString faux = QStringLiteral("Faux-Mdp-5531");
    try {
        KWEGestionBddSQL::ConnexionMariaDB(serveur.Utilisateur, faux, Adresse(serveur));
        ADD_FAILURE() << "no refusal";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erreur connexion Oxa : Connexion de maintenance refusée pour \"%1\"")
                                               .arg(serveur.Utilisateur)))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(faux));
    }
    EXPECT_TRUE(Banc->Controle().Objets().empty());
}

TEST_P(MaintenanceDialogueOxaTest, ServeurDesCommunsReconnuMariaDB)
{
    KWE_EXIGER_MARIADB(serveur);
    TKWEEtatDAL::Instance().Demarrer();
    struct TArretDALMaintenanceOxa {
        ~TArretDALMaintenanceOxa() { TKWEEtatDAL::Instance().Arreter(); }
    } arretDAL;
    InitialiserKWEBdd();
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    ParametrageCommun().AdrSrvDonnees = Adresse(serveur);
    m->CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};
    m->DatabaseC_COMMUN()->CreerMoteur(tmkMySQL);
    Banc->Controle().ViderJournal();
    EXPECT_TRUE(m->VerifierServeurCommunsMariaDB());
    EXPECT_TRUE(Appels().contains(QStringLiteral("ConnectMaintenance")));
}

struct NomTransportMaintenanceDialogueOxa {
    std::string operator()(const testing::TestParamInfo<TTransportOxaClient>& i) const
    {
        return i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle";
    }
};

INSTANTIATE_TEST_SUITE_P(Transports, MaintenanceDialogueOxaTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         NomTransportMaintenanceDialogueOxa());
