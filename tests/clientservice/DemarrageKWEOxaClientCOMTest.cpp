// The start-up registration: version check of the bridge, then the client service declared from
// the executable's folder; a bridge of another version stops the start-up through the exit hook.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "tests/clientservice/PontEnregistreurNET.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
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
}

TEST_F(DemarrageKWEOxaClientCOM, SansPontLeDemarrageSArrete)
{
    DefinirPontNET(nullptr);
    EXPECT_FALSE(InitialiserUniteKWEOxaClientCOM());
    EXPECT_EQ(Arrets, std::vector<int>{1});
    EXPECT_TRUE(ModuleOxaClientCOMDeclare().isEmpty());
}
} // namespace
