// The client company's login to the portal, against a loopback stand-in of the portal's
// authentication (cpp-httplib): the window driven by keys and clicks (three attempts, blanks
// dropped, upper-case login), the exchange without a window from the command line, the request
// body read back by the stand-in, the answer reader and the client's transport settings.
#include "common/D_BDDCommun.h"
#include "common/F_AccesEntreprise.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_WebPostService.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <httplib.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

const QString KUuidPortailAcces = QStringLiteral("0123456789abcdef0123");

// The portal's authentication: POST <anything>/api/v1/authentification with the JSON body; the
// expected login and password give the session answer, anything else 401 with a KWEError line.
class TPortailAccesEntreprise {
public:
    TPortailAccesEntreprise(std::string Login, std::string MotDePasse)
        : FLogin(std::move(Login)), FMotDePasse(std::move(MotDePasse))
    {
        FServeur.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> verrou(FVerrou);
            FChemins.push_back(req.path);
            FCorps.push_back(req.body);
            const QJsonObject corps = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            if (corps.value(QStringLiteral("Identifiant")).toString().toStdString() == FLogin
                && corps.value(QStringLiteral("MotDePasse")).toString().toStdString() == FMotDePasse) {
                res.set_content("{\"UUID\":\"" + KUuidPortailAcces.toStdString()
                                    + "\",\"Autre\":1,\"VariablesSession\":{\"ADR_CODE\":\"ADR77\",\"CABCOMPTA\":\"CAB01\","
                                      "\"DOSSCOMPTA\":\"DOS77\",\"EnPlus\":\"x\"}}",
                                "application/json; charset=utf-8");
                return;
            }
            res.status = 401;
            if (FAvecKWEError)
                res.set_header("KWEError", "Identifiants refuses par le portail");
            // Without its error line the portal echoes the request.
            res.set_content("refus de " + req.body, "text/plain");
        });
        FPort = FServeur.bind_to_any_port("127.0.0.1");
        FFil = std::thread([this] { FServeur.listen_after_bind(); });
        for (int i = 0; i < 5000 && !FServeur.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TPortailAccesEntreprise()
    {
        FServeur.stop();
        if (FFil.joinable())
            FFil.join();
    }
    // Set before the requests it applies to.
    std::atomic<bool> FAvecKWEError{true};
    QString UrlNorvik() const { return QStringLiteral("http://127.0.0.1:%1/comptabilite/Norvik/").arg(FPort); }
    int Port() const { return FPort; }
    std::vector<std::string> Corps() const
    {
        std::lock_guard<std::mutex> verrou(FVerrou);
        return FCorps;
    }
    std::vector<std::string> Chemins() const
    {
        std::lock_guard<std::mutex> verrou(FVerrou);
        return FChemins;
    }

private:
    httplib::Server FServeur;
    std::string FLogin, FMotDePasse;
    int FPort = 0;
    std::thread FFil;
    mutable std::mutex FVerrou;
    std::vector<std::string> FCorps, FChemins;
};

class AccesEntreprisePortail : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FJournal.isValid());
        KWELog::CreerFichierLog(FJournal.path(), QStringLiteral("erreurs_acces.rpt"));
        KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/URLNORVIK=") + FPortail.UrlNorvik() + QStringLiteral(" /CNX=cab01"),
                                             true);
        ParametrageCommun().AdrSrvDonnees = QStringLiteral("https://srv.exemple.fr/comptabilite/svc?cnx=cab01");
    }
    QString Journal() const
    {
        return QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    static void Taper(TFormAccesEntreprise& f, const QString& Login, const QString& MotDePasse)
    {
        QTest::keyClicks(f.findChild<QLineEdit*>(QStringLiteral("EditLogin")), Login);
        QTest::keyClicks(f.findChild<QLineEdit*>(QStringLiteral("EditMDP")), MotDePasse);
        QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("BitBtnOk")), Qt::LeftButton);
    }

    // The password holds a double quote and a backslash, which a formatted body would break.
    const QString FMotDePasse = QStringLiteral("Mo\"t\\de");
    TPortailAccesEntreprise FPortail{"JDUPONT", "Mo\"t\\de"};
    QTemporaryDir FJournal;
};

TEST_F(AccesEntreprisePortail, DeuxEchecsGardentLaFenetreLeTroisiemeLAnnule)
{
    TFormAccesEntreprise f;
    kwetest::RepondeurBoites boites;
    QList<bool> visibleApres;
    kwetest::TScenarioX scenario(QStringLiteral("acces-trois-echecs"), {kwetest::QuandVisible(QStringLiteral("the access window"), f, [&] {
                                     for (int i = 0; i < 3; ++i) {
                                         Taper(f, QStringLiteral("jdupont"), QStringLiteral("faux"));
                                         visibleApres << f.isVisible();
                                     }
                                 })});
    EXPECT_EQ(f.ShowModal(), int(mrCancel));
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(visibleApres, (QList<bool>{true, true, false}));
    EXPECT_EQ(boites.Messages, (QStringList{QStringLiteral("Login ou mot de passe incorrect !"),
                                            QStringLiteral("Login ou mot de passe incorrect !"),
                                            QStringLiteral("Login ou mot de passe incorrect ! 3 essais maximum !")}));
    ASSERT_EQ(FPortail.Corps().size(), 3u);
    EXPECT_EQ(FPortail.Chemins().front(), "/comptabilite/cab01/api/v1/authentification");
    // The portal's reason is in the log, the password typed is not.
    EXPECT_TRUE(Journal().contains(QStringLiteral("Identifiants refuses par le portail")));
    EXPECT_FALSE(Journal().contains(QStringLiteral("faux")));
    EXPECT_FALSE(KWEParametre::Existe(QStringLiteral("/UUID=")));
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees, QStringLiteral("https://srv.exemple.fr/comptabilite/svc?cnx=cab01"));
}

// Escape, from the login field, presses "A&nnuler": nothing is sent to the portal.
TEST_F(AccesEntreprisePortail, EchapAnnule)
{
    TFormAccesEntreprise f;
    kwetest::TScenarioX scenario(QStringLiteral("acces-echap"), {kwetest::QuandVisible(QStringLiteral("the access window"), f, [&] {
                                     auto* login = f.findChild<QLineEdit*>(QStringLiteral("EditLogin"));
                                     QTest::keyClicks(login, QStringLiteral("jdupont"));
                                     QTest::keyClick(login, Qt::Key_Escape);
                                     if (f.isVisible())
                                         f.SetModalResult(mrAbort);   // Escape did nothing
                                 })});
    EXPECT_EQ(f.ShowModal(), int(mrCancel));
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_TRUE(FPortail.Corps().empty());
}

TEST_F(AccesEntreprisePortail, UnSuccesDonneLaSessionEtLIdentifiantDeConnexion)
{
    TFormAccesEntreprise f;
    kwetest::RepondeurBoites boites;
    QString loginAffiche;
    kwetest::TScenarioX scenario(QStringLiteral("acces-succes"), {kwetest::QuandVisible(QStringLiteral("the access window"), f, [&] {
        // Blanks typed are dropped, the login is upper case; one failure first.
        Taper(f, QStringLiteral("jd upont"), QStringLiteral("mauvais"));
        QTest::keyClicks(f.findChild<QLineEdit*>(QStringLiteral("EditLogin")), QStringLiteral("jd upont"));
        loginAffiche = f.findChild<QLineEdit*>(QStringLiteral("EditLogin"))->text();
        QTest::keyClicks(f.findChild<QLineEdit*>(QStringLiteral("EditMDP")), QStringLiteral("Mo\"t \\de"));
        QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("BitBtnOk")), Qt::LeftButton);
    })});
    EXPECT_EQ(f.ShowModal(), int(mrOk));
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(loginAffiche, QStringLiteral("JDUPONT"));
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Login ou mot de passe incorrect !")});

    // The body is valid JSON carrying the password as typed.
    ASSERT_EQ(FPortail.Corps().size(), 2u);
    const QByteArray corps = QByteArray::fromStdString(FPortail.Corps().back());
    EXPECT_EQ(corps, QByteArray("{\"Identifiant\":\"JDUPONT\",\"MotDePasse\":\"Mo\\\"t\\\\de\"}"));
    EXPECT_EQ(QJsonDocument::fromJson(corps).object().value(QStringLiteral("MotDePasse")).toString(), FMotDePasse);

    EXPECT_EQ(f.CodeDossierNorvik(), QStringLiteral("ADR77"));
    EXPECT_EQ(DataModuleBDDCommun()->CodeCabProdDeOxaClient, QStringLiteral("CAB01"));
    EXPECT_EQ(DataModuleBDDCommun()->CodeDosProdDeOxaClient, QStringLiteral("DOS77"));
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees,
              QStringLiteral("https://srv.exemple.fr/comptabilite/svc?cnx=cab01&UUID=") + KUuidPortailAcces);
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/UUID=")), KUuidPortailAcces);
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/LOGIN=")), QStringLiteral("JDUPONT"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/MDPC=")), FMotDePasse);
    EXPECT_TRUE(f.findChild<QLineEdit*>(QStringLiteral("EditMDP"))->text().isEmpty());
    EXPECT_TRUE(f.findChild<QLineEdit*>(QStringLiteral("EditLogin"))->text().isEmpty());
}

TEST_F(AccesEntreprisePortail, LoginEtMotDePasseEnParametreSansFenetre)
{
    // Any window that would show is noted and closed, so that a regression cannot hang the test.
    bool fenetreVue = false;
    QTimer guet;
    QObject::connect(&guet, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormAccesEntreprise") && w->isVisible()) {
                fenetreVue = true;
                w->close();
            }
    });
    guet.start(20);
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("https://srv.exemple.fr/comptabilite/svc?UUID=ancien");
    KWEParametre::Ajouter(QStringLiteral("/LOGIN="), QStringLiteral("JDUPONT"));
    KWEParametre::Ajouter(QStringLiteral("/MDPC="), FMotDePasse);
    {
        kwetest::RepondeurBoites boites;
        EXPECT_TRUE(ConnecterAccesEntreprise());
        EXPECT_TRUE(boites.Messages.isEmpty());
    }
    EXPECT_FALSE(fenetreVue);
    ASSERT_EQ(FPortail.Corps().size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(FPortail.Corps().front()))
                  .object()
                  .value(QStringLiteral("MotDePasse"))
                  .toString(),
              FMotDePasse);
    // An address that already carries its UUID is kept.
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees, QStringLiteral("https://srv.exemple.fr/comptabilite/svc?UUID=ancien"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/UUID=")), KUuidPortailAcces);

    // A refused password without a window: one message, false; the portal's echo of the request
    // reaches the log without the password.
    FPortail.FAvecKWEError = false;
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/URLNORVIK=") + FPortail.UrlNorvik()
                                             + QStringLiteral(" /LOGIN=JDUPONT /MDPC=Autre\"Secret"),
                                         true);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(ConnecterAccesEntreprise());
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Login ou mot de passe incorrect ! 3 essais maximum !")});
    EXPECT_FALSE(fenetreVue);
    EXPECT_TRUE(Journal().contains(QStringLiteral("refus de {\"Identifiant\":\"JDUPONT\",\"MotDePasse\":\"****\"}")))
        << Journal().toStdString();
    EXPECT_FALSE(Journal().contains(QStringLiteral("Secret")));
}

// Without "/URLNORVIK", the portal is on the host of the data service: a data service at
// host:port is reached on that port, not on 80.
TEST_F(AccesEntreprisePortail, LePortDuServiceDeDonneesAtteintLePortail)
{
    EnregistrerMoteurWebService();
    TKWEDataBase* base = DataModuleBDDCommun()->DatabaseC_COMMUN();
    base->CreerMoteur(tmkWebService);
    dynamic_cast<TKWEMoteurWebService&>(*base->Moteur())
        .SetUrl(QStringLiteral("http://127.0.0.1:%1/comptabilite/svc").arg(FPortail.Port()));
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CNX=cab01"), true);
    KWEParametre::Ajouter(QStringLiteral("/LOGIN="), QStringLiteral("JDUPONT"));
    KWEParametre::Ajouter(QStringLiteral("/MDPC="), FMotDePasse);
    kwetest::RepondeurBoites boites;
    EXPECT_TRUE(ConnecterAccesEntreprise());
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(FPortail.Corps().size(), 1u);
    EXPECT_EQ(FPortail.Chemins().front(), "/cab01/api/v1/authentification");
    LibererDataModuleBDDCommun();
}

struct CasReponseAcces {
    std::string Nom;
    QString Reponse;
    bool Lisible;
    QString UUID, AdrCode;
};
KWE_CAS_NOMME(CasReponseAcces, Nom)

class ReponseAccesEntreprise : public ::testing::TestWithParam<CasReponseAcces> {};

TEST_P(ReponseAccesEntreprise, LaReponseEstLueOuRefusee)
{
    const CasReponseAcces& c = GetParam();
    if (!c.Lisible) {
        EXPECT_THROW(LireReponseAuthentification(c.Reponse), EGestion);
        return;
    }
    const TReponseAuthentification r = LireReponseAuthentification(c.Reponse);
    EXPECT_EQ(r.UUID, c.UUID);
    EXPECT_EQ(r.ADR_CODE, c.AdrCode);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ReponseAccesEntreprise,
    ::testing::Values(
        CasReponseAcces{"Complete",
                        QStringLiteral("{\"UUID\":\"u1\",\"VariablesSession\":{\"ADR_CODE\":\"A\",\"CABCOMPTA\":\"C\","
                                       "\"DOSSCOMPTA\":\"D\"}}"),
                        true, QStringLiteral("u1"), QStringLiteral("A")},
        CasReponseAcces{"CodeNulLuVide",
                        QStringLiteral("{\"UUID\":\"u2\",\"VariablesSession\":{\"ADR_CODE\":null,\"CABCOMPTA\":\"C\","
                                       "\"DOSSCOMPTA\":\"D\"}}"),
                        true, QStringLiteral("u2"), QString()},
        CasReponseAcces{"PasDuJSON", QStringLiteral("<html>erreur</html>"), false, {}, {}},
        CasReponseAcces{"TableauAuLieuDObjet", QStringLiteral("[1,2]"), false, {}, {}},
        CasReponseAcces{"SansUUID", QStringLiteral("{\"VariablesSession\":{}}"), false, {}, {}},
        CasReponseAcces{"UUIDVide",
                        QStringLiteral("{\"UUID\":\"\",\"VariablesSession\":{\"ADR_CODE\":\"A\",\"CABCOMPTA\":\"C\","
                                       "\"DOSSCOMPTA\":\"D\"}}"),
                        false, {}, {}},
        CasReponseAcces{"CodeNumerique",
                        QStringLiteral("{\"UUID\":\"u\",\"VariablesSession\":{\"ADR_CODE\":7,\"CABCOMPTA\":\"C\","
                                       "\"DOSSCOMPTA\":\"D\"}}"),
                        false, {}, {}},
        CasReponseAcces{"SessionIncomplete", QStringLiteral("{\"UUID\":\"u\",\"VariablesSession\":{\"ADR_CODE\":\"A\"}}"),
                        false, {}, {}}),
    kwetest::NomDuCas());

// A portal address -> how the login's client reaches it.
struct CasTransportAcces {
    std::string Nom;
    QString UrlNorvik;
    bool Https;
    QString Serveur;
};
KWE_CAS_NOMME(CasTransportAcces, Nom)

class TransportAccesEntreprise : public ::testing::TestWithParam<CasTransportAcces> {};

TEST_P(TransportAccesEntreprise, LeMotDePasseNeVoyageJamaisEnClair)
{
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/URLNORVIK=") + GetParam().UrlNorvik, true);
    TWebPostService service;
    ParametrerServiceAccesEntreprise(service);
    EXPECT_EQ(service.ModeHttps(), GetParam().Https);
    EXPECT_EQ(service.Server(), GetParam().Serveur);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, TransportAccesEntreprise,
    ::testing::Values(
        CasTransportAcces{"HttpDistantPasseEnHttps", QStringLiteral("http://portail.exemple.fr/comptabilite/norvik/"), true,
                          QStringLiteral("portail.exemple.fr/comptabilite")},
        CasTransportAcces{"HttpsGarde", QStringLiteral("https://portail.exemple.fr:8443/comptabilite/norvik/"), true,
                          QStringLiteral("portail.exemple.fr:8443/comptabilite")},
        CasTransportAcces{"BoucleLocaleIPv4", QStringLiteral("http://127.0.0.1:8080/comptabilite/norvik/"), false,
                          QStringLiteral("127.0.0.1:8080/comptabilite")},
        CasTransportAcces{"Localhost", QStringLiteral("http://localhost/comptabilite/norvik/"), false,
                          QStringLiteral("localhost/comptabilite")},
        CasTransportAcces{"FauxLoopbackDansUnNom", QStringLiteral("http://127.0.0.1.exemple.fr/comptabilite/norvik/"), true,
                          QStringLiteral("127.0.0.1.exemple.fr/comptabilite")}),
    kwetest::NomDuCas());

TEST(CorpsAccesEntreprise, LeCorpsEstDuJSONEnASCII)
{
    const QString corps = CorpsAuthentification(QStringLiteral("ÉLODIE"), QStringLiteral("a\"b\\c\u20ac\n"));
    for (const QChar c : corps)
        EXPECT_LT(c.unicode(), 0x80);
    const QJsonObject o = QJsonDocument::fromJson(corps.toLatin1()).object();
    EXPECT_EQ(o.value(QStringLiteral("Identifiant")).toString(), QStringLiteral("ÉLODIE"));
    EXPECT_EQ(o.value(QStringLiteral("MotDePasse")).toString(), QStringLiteral("a\"b\\c\u20ac\n"));
}

}   // namespace
