// The connected collaborator's identity and photo read through the client-service dialogue, over
// the stand-in service in process and over loopback: the firm works with the service, its MySQL
// server is reachable and the collaborator's credentials are the run's.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_Utilisateur.h"
#include "core/U_Cryptage.h"
#include "core/U_KWELog.h"
#include "platform/pont/PontNET.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kwetest::TTransportOxaClient;

namespace {

const QString KMotDePasseInfosUtilisateurOxa = QStringLiteral("Clair-Infos-7720");

// One row per combination of transport and photo presence; the expected image path is derived from
// PhotoPresente in the test itself.
struct CasInfosUtilisateurOxa {
    std::string Nom;
    TTransportOxaClient Transport;
    bool PhotoPresente;
};
KWE_CAS_NOMME(CasInfosUtilisateurOxa, Nom)

const CasInfosUtilisateurOxa KCasInfosUtilisateurOxa[] = {
    {"EnProcessus_avec_photo", TTransportOxaClient::EnProcessus, true},
    {"EnProcessus_photo_absente", TTransportOxaClient::EnProcessus, false},
    {"Boucle_avec_photo", TTransportOxaClient::Boucle, true},
    {"Boucle_photo_absente", TTransportOxaClient::Boucle, false},
};

class InfosUtilisateurOxaClientTest : public testing::TestWithParam<CasInfosUtilisateurOxa> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTempInfos.isValid());
        // The common settings are shared by the whole process; this copy is taken before any
        // change and put back in TearDown.
        FParametrageInfos = ParametrageCommun();
        qputenv("KWE_REGISTRE", FTempInfos.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("TMPDIR", FTempInfos.path().toLocal8Bit());
        KWELog::CreerFichierLog(FTempInfos.path(), QStringLiteral("infos.rpt"));
        KWELog::DefinirSiActive(false);
        // The path is seeded in every case, but the file is written only when the case wants it.
        // The service therefore names a photo either way, and the cases differ only by what is on
        // disk.
        FPhotoInfos = FTempInfos.filePath(QStringLiteral("photo-jdupont.png"));
        if (GetParam().PhotoPresente) {
            QFile f(FPhotoInfos);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // A few bytes are enough, because the test compares the path and not the content. The
            // file is closed at the end of this block, before the service is asked for it.
            f.write("\x89PNG\r\n");
        }
        FBancInfos = std::make_unique<kwetest::BancOxaClient>(GetParam().Transport);
        // Seeded before the dialogues are initialised, so the company, collaborator and reachable
        // server exist before the first call.
        FBancInfos->Controle().Semer(DonneesInfosUtilisateurOxa(FPhotoInfos));
        DefinirPontNET(FBancInfos->Pont());
        oxa::InitialiserDialoguesOxaClient();
        // The open firm works with the client service.
        DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
        // Must equal the seeded collaborator's code.
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        // The same server name is used in the credentials below and in the seeded
        // ServeurAccessible parameter.
        ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
        ParametrageCommun().LibelleEnvironnement = QStringLiteral("Production");
        // The credentials carry the encrypted form of the password while the seeded collaborator
        // holds it in clear. Both start from the same constant, so they stay in step.
        oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(KMotDePasseInfosUtilisateurOxa, 0xA7, false),
                                           QStringLiteral("srv-oxa"), QStringLiteral("OXA")});
    }
    void TearDown() override
    {
        // Withdraws the process-wide bridge before the bench that supplied it is destroyed.
        DefinirPontNET(nullptr);
        FBancInfos.reset();
        ParametrageCommun() = FParametrageInfos;
    }

    static QJsonObject DonneesInfosUtilisateurOxa(const QString& Photo)
    {
        // FonctionLibelle and TitreLibelle hold different texts on purpose: the test expects "Chef
        // de mission" as the title, so reading the wrong label would give "Madame" and fail.
        const QJsonObject valeurs{{QStringLiteral("Nom"), QStringLiteral("Dupont")},
                                  {QStringLiteral("Prenom"), QStringLiteral("Jeanne")},
                                  {QStringLiteral("Email"), QStringLiteral("jeanne.dupont@cabinet.test")},
                                  {QStringLiteral("FonctionLibelle"), QStringLiteral("Chef de mission")},
                                  {QStringLiteral("TitreLibelle"), QStringLiteral("Madame")},
                                  {QStringLiteral("Telephone"), QStringLiteral("01 23 45 67 89")},
                                  {QStringLiteral(".photo"), Photo}};
        // The societe value refers to the code of the single company returned below.
        const QJsonObject collaborateur{{QStringLiteral("code"), QStringLiteral("JDUPONT")},
                                        {QStringLiteral("motDePasse"), KMotDePasseInfosUtilisateurOxa},
                                        {QStringLiteral("motpasseCrypte"), QStringLiteral("BROUILLE-07")},
                                        {QStringLiteral("societe"), QStringLiteral("CAB1")},
                                        {QStringLiteral("valeurs"), valeurs}};
        const QJsonObject accessible{{QStringLiteral("produit"), 0},
                                     {QStringLiteral("entree"), QStringLiteral("ServeurAccessible")},
                                     {QStringLiteral("valeur"), QStringLiteral("srv-oxa")}};
        return QJsonObject{{QStringLiteral("societes"), QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("CAB1")}}}},
                           {QStringLiteral("collaborateurs"), QJsonArray{collaborateur}},
                           {QStringLiteral("parametres"), QJsonArray{accessible}}};
    }

    // First member, hence destroyed last: the folder with the photo and the log outlives the
    // bench.
    QTemporaryDir FTempInfos;
    TParametrageCommun FParametrageInfos;
    QString FPhotoInfos;
    std::unique_ptr<kwetest::BancOxaClient> FBancInfos;
};

TEST_P(InfosUtilisateurOxaClientTest, IdentiteEtPhotoParLeService)
{
    // Takes no argument: the collaborator, the server and the credentials all come from the state
    // prepared in SetUp.
    const TKWEInfosUtilisateur infos = TConnexionUtilisateur::RecupererInfosUtilisateur();
    EXPECT_EQ(infos.CodeCollaborateur, QStringLiteral("JDUPONT"));
    EXPECT_EQ(infos.Prenom, QStringLiteral("Jeanne"));
    EXPECT_EQ(infos.Nom, QStringLiteral("Dupont"));
    EXPECT_EQ(infos.Email, QStringLiteral("jeanne.dupont@cabinet.test"));
    // The title is the collaborator's function label.
    EXPECT_EQ(infos.Titre, QStringLiteral("Chef de mission"));
    EXPECT_EQ(infos.Telephone, QStringLiteral("01 23 45 67 89"));
    EXPECT_EQ(infos.LibelleConfigEnCours, QStringLiteral("Production"));
    // The photo only when its file exists.
    EXPECT_EQ(infos.CheminImage, GetParam().PhotoPresente ? FPhotoInfos : QString());
    // Through the connection of the run's collaborator.
    QStringList appels;
    // The journal also holds other operations, such as object creations; only method names are
    // kept, and they are joined into the failure messages.
    for (const auto& a : FBancInfos->Controle().Journal())
        if (a.Operation == QStringLiteral("MethodCall"))
            appels << a.Membre;
    // These checks ask for presence alone, so extra calls or another order do not fail the test.
    EXPECT_TRUE(appels.contains(QStringLiteral("isMySQLAccessible"))) << appels.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(appels.contains(QStringLiteral("getCollab"))) << appels.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(appels.contains(QStringLiteral("RecupererPhotoCollaborateur"))) << appels.join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cas, InfosUtilisateurOxaClientTest, testing::ValuesIn(KCasInfosUtilisateurOxa),
                         kwetest::NomDuCas());

}   // namespace
