// The start-up registration: version check of the bridge, then the client service declared from
// the executable's folder; only a bridge of another version stops the start-up (through the exit
// hook, its reason in the error log); without an endpoint file, or with a service that does not
// answer, the start goes on.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_KWELog.h"
#include "platform/rtl/CodePage.h"
#include "tests/clientservice/PontEnregistreurNET.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class DemarrageKWEOxaClientCOM : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dossier.isValid());
        QDir(Dossier.path()).mkpath(QStringLiteral("OxaClientCOM"));
        Fichier = Dossier.path() + QStringLiteral("/OxaClientCOM/") + KFichierModuleOxaClientCOM;
        kwetest::WriteFile(Fichier, "Adresse=http://127.0.0.1:1/\r\n");
        KWEProgramme::DeclarerRepertoireExecutable(Dossier.path());
        KWEProgramme::DefinirArret([this](int Code) { Arrets.push_back(Code); });
        DefinirModuleOxaClientCOM(QString());
        DefinirPontNET(Pont);
        // The error log, tracing off.
        KWELog::CreerFichierLog(Dossier.path(), QStringLiteral("demarrage.rpt"));
        KWELog::Desactiver();
    }
    QString JournalErreurs() const
    {
        return AnsiToString(kwetest::ReadFile(Dossier.filePath(QStringLiteral("demarrage.rpt"))));
    }

    QTemporaryDir Dossier;
    QString Fichier;
    std::vector<int> Arrets;
    std::shared_ptr<TPontEnregistreurNET> Pont = std::make_shared<TPontEnregistreurNET>();
};

TEST_F(DemarrageKWEOxaClientCOM, VersionAttendueVerifieePuisServiceDeclare)
{
    EXPECT_TRUE(InitialiserUniteKWEOxaClientCOM());
    const auto appels = Pont->Appels(QStringLiteral("CheckVersion"));
    ASSERT_EQ(appels.size(), 1u);
    EXPECT_EQ(appels[0].Membre, QStringLiteral("NET.KWEOxaClientCOM"));
    EXPECT_EQ(appels[0].Arguments, TArgumentsNET{TValeurNET::Chaine(QStringLiteral("2.0.31"))});
    EXPECT_EQ(ModuleOxaClientCOMDeclare(), Fichier);
    EXPECT_TRUE(Arrets.empty());
}

TEST_F(DemarrageKWEOxaClientCOM, AutreVersionArreteLeDemarrageAvantToutService)
{
    Pont->Version = QStringLiteral("2.0.30");
    EXPECT_FALSE(InitialiserUniteKWEOxaClientCOM());
    EXPECT_EQ(Arrets, std::vector<int>{1});
    EXPECT_TRUE(ModuleOxaClientCOMDeclare().isEmpty());
    EXPECT_EQ(Pont->Journal.size(), 1u);
    EXPECT_FALSE(KWELog::EstActive());
    EXPECT_TRUE(JournalErreurs().contains(QStringLiteral("Version du pont 2.0.30, 2.0.31 demandée"))) << JournalErreurs().toStdString();
}

TEST_F(DemarrageKWEOxaClientCOM, ServiceInjoignableLeDemarrageContinue)
{
    // The endpoint file names a port where nothing listens.
    DefinirPontNET(nullptr);
    EXPECT_TRUE(InitialiserUniteKWEOxaClientCOM());
    EXPECT_TRUE(Arrets.empty());
    EXPECT_EQ(ModuleOxaClientCOMDeclare(), Fichier);
    EXPECT_TRUE(JournalErreurs().contains(QStringLiteral("injoignable au démarrage"))) << JournalErreurs().toStdString();
    try {
        KWEConnexion::Create();
        ADD_FAILURE() << "no link failure";
    } catch (const EPontNET& e) {
        EXPECT_EQ(e.Genre(), EPontNET::TGenre::Liaison);
        EXPECT_TRUE(e.Message().contains(QLatin1String("(sandbox)"))) << e.Message().toStdString();
    }
}

TEST_F(DemarrageKWEOxaClientCOM, SansFichierDePointAccesLeDemarrageContinueSansRienEnregistrer)
{
    ASSERT_TRUE(QFile::remove(Fichier));
    DefinirPontNET(nullptr);
    EXPECT_TRUE(InitialiserUniteKWEOxaClientCOM());
    EXPECT_TRUE(Arrets.empty());
    EXPECT_EQ(PontNET(), nullptr) << "nothing registered";
    EXPECT_TRUE(ModuleOxaClientCOMDeclare().isEmpty());
    try {
        KWEConnexion::Create();
        ADD_FAILURE() << "no link failure";
    } catch (const EPontNET& e) {
        EXPECT_EQ(e.Genre(), EPontNET::TGenre::Liaison);
        EXPECT_TRUE(e.Message().contains(QLatin1String("(sandbox)"))) << e.Message().toStdString();
    }
}
} // namespace
