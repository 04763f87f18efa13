// The portal's address derived from "/URLNORVIK=" or from the URL of the common base's
// web-service engine, the HTTP client set for it, and the client-service flag of a firm.
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWEParametre.h"
#include "core/U_WebPostService.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of addresses through the portal helpers, then checks refused addresses and the rule
// deciding whether a firm uses the client service. For each row, SetUp fills either the switch or
// the common base's web-service engine, and one test compares both address forms and the settings
// of the HTTP client. The common data module is shared between tests, so the address tests release
// it when they end. The firm tests work on opened fixture bases and change one condition at a
// time.
struct CasAdresseNorvik {
    std::string Nom;
    QString UrlMoteur;    // URL of DB_C_COMMUN's web-service engine ("" : none)
    QString Parametre;    // "/URLNORVIK=" value ("" : no switch)
    QString Norvik, NorvikAvecProtocole, Serveur;
    bool Https = false;
    int Port = 0;          // the client's port, preset to 80 before
};
KWE_CAS_NOMME(CasAdresseNorvik, Nom)

class AdresseNorvik : public ::testing::TestWithParam<CasAdresseNorvik> {
protected:
    void SetUp() override
    {
        // Switches left by an earlier case would otherwise take part in this one.
        KWEParametre::ToutSupprimer();
        if (!GetParam().Parametre.isEmpty())
            KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="), GetParam().Parametre);
        if (!GetParam().UrlMoteur.isEmpty()) {
            // The engine kind is registered before CreerMoteur asks for it by its tmkWebService
            // identifier.
            EnregistrerMoteurWebService();
            TKWEDataBase* base = DataModuleBDDCommun()->DatabaseC_COMMUN();
            base->CreerMoteur(tmkWebService);
            // The cast is to a reference, so an engine of another type throws here instead of
            // giving a null pointer.
            dynamic_cast<TKWEMoteurWebService&>(*base->Moteur()).SetUrl(GetParam().UrlMoteur);
        }
    }
    // Drops the engine and its URL, so the next case starts from a new data module.
    void TearDown() override { LibererDataModuleBDDCommun(); }
};

TEST_P(AdresseNorvik, AdresseEtClientDuPortail)
{
    const CasAdresseNorvik& c = GetParam();
    QString url;
    UrlNorvik(url);
    EXPECT_EQ(url, c.Norvik);
    // The same variable is reused, so the call must replace the earlier text and not add to it.
    UrlNorvikAvecProtocole(url);
    EXPECT_EQ(url, c.NorvikAvecProtocole);
    TWebPostService service;
    // The preset makes an untouched port visible: plain http without a written port must leave 80
    // in place, while https must change it to 443.
    service.SetPort(80);
    ParametrerServiceNorvik(service);
    EXPECT_EQ(service.Header(), QStringLiteral("Content-Type: application/json\r\nAccept-Encoding: gzip"));
    EXPECT_EQ(service.ModeHttps(), c.Https);
    EXPECT_EQ(service.Port(), c.Port);
    EXPECT_EQ(service.Server(), c.Serveur);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, AdresseNorvik,
    ::testing::Values(
        CasAdresseNorvik{"MoteurHttps", QStringLiteral("https://Srv.Exemple.fr/comptabilite/svc/"), QString(),
                         QStringLiteral("srv.exemple.fr/Norvik/"), QStringLiteral("https://srv.exemple.fr/Norvik/"),
                         QStringLiteral("srv.exemple.fr"), true, 443},
        CasAdresseNorvik{"MoteurHttpGardeLePort", QStringLiteral("http://srv/comptabilite/svc"), QString(),
                         QStringLiteral("srv/Norvik/"), QStringLiteral("http://srv/Norvik/"), QStringLiteral("srv"), false,
                         80},
        CasAdresseNorvik{"MoteurPortEcrit", QStringLiteral("https://hote:8443/comptabilite/svc/"), QString(),
                         QStringLiteral("hote:8443/Norvik/"), QStringLiteral("https://hote:8443/Norvik/"),
                         QStringLiteral("hote:8443"), true, 8443},
        CasAdresseNorvik{"ParametreAvecBarre", QString(), QStringLiteral("https://Hote.fr/comptabilite/Norvik/"),
                         QStringLiteral("https://hote.fr/comptabilite/norvik/"),
                         QStringLiteral("https://hote.fr/comptabilite/norvik/"), QStringLiteral("hote.fr/comptabilite"),
                         true, 443},
        CasAdresseNorvik{"ParametreSansBarre", QString(), QStringLiteral("http://hote.fr:81/comptabilite/norvik"),
                         QStringLiteral("http://hote.fr:81/comptabilite/norvik/"),
                         QStringLiteral("http://hote.fr:81/comptabilite/norvik/"),
                         QStringLiteral("hote.fr:81/comptabilite/norvik"), false, 81}),
    [](const ::testing::TestParamInfo<CasAdresseNorvik>& i) { return i.param.Nom; });

TEST(AdresseNorvikRefus, UneUrlHorsDuPoolComptabiliteEtUnMoteurNonWebSontRefuses)
{
    // The pool name is found whatever its case, and the port stays with the host.
    EXPECT_EQ(ExtraireHoteUrl(QStringLiteral("hote:81/Comptabilite/x")), QStringLiteral("hote:81"));
    EXPECT_THROW(ExtraireHoteUrl(QStringLiteral("hote/paie/")), EGestion);
    try {
        ExtraireHoteUrl(QStringLiteral("hote/paie/"));
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'url indiqué n'appartient pas au pool d'application de la Comptabilite."));
    }
    KWEParametre::ToutSupprimer();
    QString url;
    // With no switch the address must come from the base's engine, which was not made a
    // web-service one here, so the conversion fails.
    EXPECT_THROW(UrlNorvik(url), EInvalidCast);
    LibererDataModuleBDDCommun();
}

class CabinetOxaClient : public ::testing::Test {
protected:
    // Closes the bases at a fixed point, before the fixture itself is destroyed.
    void TearDown() override { FBases.reset(); }
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>();
};

TEST_F(CabinetOxaClient, LeDrapeauDuCabinetExigeLeServeurDuServiceClient)
{
    // Firm 01 works with the client service, firm A does not; 02 has "N".
    const QString oxa = QStringLiteral("01"), autre = QStringLiteral("A");
    // Asked while no server has been set in this test, for a firm whose flag is also off.
    EXPECT_FALSE(EstCabinetOxaClient(QStringLiteral("02")));
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    EXPECT_TRUE(EstCabinetOxaClient(oxa));
    EXPECT_FALSE(EstCabinetOxaClient(autre));
    // A firm missing from the table answers false and raises no error.
    EXPECT_FALSE(EstCabinetOxaClient(QStringLiteral("INCONNU")));
    // The open firm's record is read, not the table.
    DataModuleBDDCommun()->InitialiserCabinet(autre);
    // Only the record in memory changes; the table still says no for this firm. The two true
    // answers below can thus come only from the open record, and an empty code stands for the open
    // firm.
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
    EXPECT_TRUE(EstCabinetOxaClient(QString()));
    EXPECT_TRUE(EstCabinetOxaClient(autre));
    // Client access mode overrides both the flag and the server: firm 01, accepted above, is now
    // refused.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    EXPECT_FALSE(EstCabinetOxaClient(oxa));
    DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
    // Access mode is switched off first, so the last refusal is due to the missing server alone.
    ParametrageCommun().OxaClientSQLServeur.clear();
    EXPECT_FALSE(EstCabinetOxaClient(oxa));
}

}   // namespace
