// The configuration window with the stand-in client service: deleting an environment renumbers
// the service's environments too, stopping a deployment withdraws or removes it there, and the
// "Tester" buttons of the SQL servers (the logins, the maintenance window, the system account,
// host:port written back and mirrored, the common schema on the private MariaDB server).
#include "environments/F_Configuration.h"

#include "clientservice/U_ConfigEnvironnementJson.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_UtilsDivers.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/mdBUTTONS.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/environments/RepondeurConfirmationDeploiement.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/SuppleantEnvironnementsOxa.h"
#include "tests/fixtures/TestSupport.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using kwetest::SuppleantEnvironnementsOxa;

class ConfigurationServiceOxa : public BancEnvironnementsTest {
protected:
    void SetUp() override
    {
        BancEnvironnementsTest::SetUp();
        KWELog::CreerFichierLog(Dossier(), QStringLiteral("configuration-oxa.rpt"));
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
        Suppleant = std::make_unique<SuppleantEnvironnementsOxa>(Dossier());
        // The people first: writing the settings store already reads the service.
        Suppleant->Semer(QJsonArray{});
        // Creates Prog and its Base subfolder in one call; the SQL server tests later put their
        // reference files there.
        ASSERT_TRUE(QDir().mkpath(RepProgrammesOxa() + QStringLiteral("/Base")));
        kwetest::WriteFile(RepCommunOxa() + QStringLiteral("/Base/prod_commun.mdb"), "x");
    }
    void TearDown() override
    {
        Suppleant.reset();
        BancEnvironnementsTest::TearDown();
    }
    QString RepProgrammesOxa() const { return Dossier() + QStringLiteral("/Prog"); }
    QString RepCommunOxa() const { return Dossier() + QStringLiteral("/Partage/Commun"); }
    // An environment of the settings store, its servers given.
    TKWEEnvironnement EnvironnementOxa(int Numero, const QString& Libelle, const QString& Communs = QString(),
                                       const QString& Dossiers = QString()) const
    {
        // The same values go to two places: TConfigRep writes them to the settings store, and the
        // returned record lets ServiceOxa seed the service with an identical environment. A field
        // added to one half needs adding to the other, or the two sides start out different.
        TConfigRep c;
        c.NumConfig = Numero;
        c.Libelle = Libelle;
        c.WinProgramme = RepProgrammesOxa();
        c.WinCommun = RepCommunOxa();
        c.WinCompta = QStringLiteral("D:\\Env%1\\Donnees").arg(Numero);
        c.WinTransfert = QStringLiteral("10.0.0.%1:21").arg(Numero);
        c.WinAdrSrvDonnees = Communs;
        c.WinAdrSrvDossiers = Dossiers;
        c.GedorimServeur = QStringLiteral("srv");
        c.GedorimBase = QStringLiteral("OXA");
        c.Enregistrer(true, true);
        TKWEEnvironnement e;
        e.Numero = QString::number(Numero);
        e.Libelle = Libelle;
        e.WinProgramme = c.WinProgramme;
        e.WinCommun = c.WinCommun;
        e.WinCompta = c.WinCompta;
        e.WinTransfert = c.WinTransfert;
        e.SrvSQLCommuns = Communs;
        e.SrvSQLDossiers = Dossiers;
        e.GedorimServeur = c.GedorimServeur;
        e.GedorimBase = c.GedorimBase;
        return e;
    }
    // The service's record: deployed (with its settings text) or only its servers.
    static QJsonObject ServiceOxa(const TKWEEnvironnement& e, bool Deploye)
    {
        // An empty settings text is what marks an environment as not deployed; the tests read this
        // back through JsonConfig.isEmpty(). The servers are passed in both cases.
        return SuppleantEnvironnementsOxa::Environnement(e.Numero, e.Libelle, Deploye ? EcrireConfigEnvironnement(e) : QString(),
                                                         e.SrvSQLCommuns, e.SrvSQLDossiers);
    }
    // Selects an environment by its position in the list, which works because the tests number
    // their environments from 0 without gaps. The last assertion confirms that the position really
    // led to that number. The ASSERT macros need a function returning void.
    void Montrer(TFormConfiguration& Fiche, int Numero)
    {
        Fiche.show();
        Fiche.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Fiche));
        Fiche.ComboBoxEnvironnement->setCurrentIndex(Numero);
        ASSERT_EQ(Fiche.ConfigRep.NumConfig, Numero);
    }
    // Keeps the journal entries whose member is in the list, in the order of the calls, and writes
    // each as Name(arg1,arg2). An empty argument leaves nothing before its comma, as in
    // ConnectavecIHM(,srv,OXA,Choix collaborateur). Members not asked for are dropped silently, so
    // a test sees only the calls it names.
    QStringList Appels(const QStringList& Membres)
    {
        QStringList l;
        for (const TAppelOxaClient& a : Suppleant->Controle().Journal())
            if (Membres.contains(a.Membre)) {
                QStringList args;
                for (const TValeurNET& v : a.Arguments)
                    args << v.Texte;
                l << a.Membre + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
            }
        return l;
    }
    // Reads the file anew at each call, so a text taken before an action does not contain what
    // that action logs.
    QString Journal() const { return QString::fromUtf8(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())); }
    void FenetreOxa() const
    {
        Suppleant->Controle().AjouterReponseFenetre(
            TReponseFenetreOxaClient{true, SuppleantEnvironnementsOxa::Collaborateur, SuppleantEnvironnementsOxa::MotDePasse});
    }

    std::unique_ptr<SuppleantEnvironnementsOxa> Suppleant;
};

// Deletes environment 1 out of 0 to 4 and checks that every higher number drops by one on both
// sides, with the deployed or withdrawn state travelling along with its environment.
TEST_F(ConfigurationServiceOxa, SupprimerDecaleLesNumerosDuService)
{
    QJsonArray service;
    const char* noms[] = {"Zero", "Un", "Deux", "Trois", "Quatre"};
    for (int i = 0; i < 5; ++i) {
        // Only environment 3 has servers, so finding c3:3306 and d3:3306 under number 2 afterwards
        // proves that the whole record moved and not just its label.
        const bool avecServeurs = i == 3;
        const TKWEEnvironnement e = EnvironnementOxa(i, QString::fromLatin1(noms[i]), avecServeurs ? QStringLiteral("c3:3306") : QString(),
                                                     avecServeurs ? QStringLiteral("d3:3306") : QString());
        // 2 and 4 deployed, 3 withdrawn (its servers only), 0 and 1 unknown to the service.
        if (i >= 2)
            service.append(ServiceOxa(e, i != 3));
    }
    Suppleant->Semer(service);
    DefinirEnvironnementParDefaut(0);
    // The shared instance is dropped after the store and the service are filled, so the window
    // does not work from a list loaded earlier.
    TEnvironnementKWE::LibererInstance();
    // Must be alive before the click: the confirmation box is modal and would otherwise wait for
    // an answer.
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    TFormConfiguration fiche;
    Montrer(fiche, 1);
    ASSERT_TRUE(fiche.BitBtnSupprimer->isEnabled());
    QTest::mouseClick(fiche.BitBtnSupprimer, Qt::LeftButton);
    // Comparing the whole list also proves that no second box, such as an error from the service,
    // was shown.
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Etes-vous sûr de vouloir supprimer cet environnement ?")});

    // The settings store and the service agree: 2, 3 and 4 moved to 1, 2 and 3, 4 gone.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(LireValeur(QStringLiteral("Repertoires%1").arg(i), QStringLiteral("Libelle")), QString::fromLatin1(noms[i + 1]));
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires4")));
    // Former 2 was deployed, so number 1 must now carry its label and a settings text, although
    // the service had no record under 1 before.
    const TKWEEnvironnement un = Suppleant->EnvironnementService(QStringLiteral("1"));
    EXPECT_EQ(un.Libelle, QStringLiteral("Deux"));
    EXPECT_FALSE(un.JsonConfig.isEmpty());
    const TKWEEnvironnement deux = Suppleant->EnvironnementService(QStringLiteral("2"));
    EXPECT_EQ(deux.Libelle, QStringLiteral("Trois"));
    // Former 3 was withdrawn; the renumbering must not deploy it again.
    EXPECT_TRUE(deux.JsonConfig.isEmpty());
    EXPECT_EQ(deux.SrvSQLCommuns, QStringLiteral("c3:3306"));
    EXPECT_EQ(deux.SrvSQLDossiers, QStringLiteral("d3:3306"));
    const TKWEEnvironnement trois = Suppleant->EnvironnementService(QStringLiteral("3"));
    EXPECT_EQ(trois.Libelle, QStringLiteral("Quatre"));
    EXPECT_FALSE(trois.JsonConfig.isEmpty());
    // A number the service does not know comes back as a record with an empty Numero. Here the old
    // last number must have gone rather than stay as a duplicate of 3.
    EXPECT_TRUE(Suppleant->EnvironnementService(QStringLiteral("4")).Numero.isEmpty());
    // Environment 0 lies below the deleted one and was unknown to the service; renumbering must
    // not create a record for it.
    EXPECT_TRUE(Suppleant->EnvironnementService(QStringLiteral("0")).Numero.isEmpty());
    // The manager's own flags must follow as well: 3 is the former 4, deployed, and 2 is the
    // former 3, withdrawn.
    EXPECT_TRUE(GestionnaireEnvironnements().RecupererEnvironnement(QStringLiteral("3")).EstDeployeDansOxaClient);
    EXPECT_FALSE(GestionnaireEnvironnements().RecupererEnvironnement(QStringLiteral("2")).EstDeployeDansOxaClient);
}

// One way of ending a deployment. What decides the outcome is whether the environment has SQL
// servers: with them the service still has something to keep, without them the record has no more
// use.
struct CasRetraitDeploiementOxa {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* Nom;
    const char* Communs;
    const char* Dossiers;
    bool GardeDansLeService;   // withdrawn (kept without its settings text) rather than removed
};
KWE_CAS_NOMME(CasRetraitDeploiementOxa, Nom)

class RetraitDeploiementOxa : public ConfigurationServiceOxa,
                              public ::testing::WithParamInterface<CasRetraitDeploiementOxa> {};

// Stops the deployment of environment 1 from the window and checks the service's record, the
// manager's flag, the button and the settings store.
TEST_P(RetraitDeploiementOxa, LeServiceRetireOuSupprime)
{
    const CasRetraitDeploiementOxa& cas = GetParam();
    EnvironnementOxa(0, QStringLiteral("Env 0"));
    const TKWEEnvironnement un =
        EnvironnementOxa(1, QStringLiteral("Env 1"), QString::fromLatin1(cas.Communs), QString::fromLatin1(cas.Dossiers));
    Suppleant->Semer(QJsonArray{ServiceOxa(un, true)});
    DefinirEnvironnementParDefaut(0);
    TEnvironnementKWE::LibererInstance();
    kwetest::RepondeurBoites boites;
    TFormConfiguration fiche;
    Montrer(fiche, 1);
    // Sets the application shown directly and redraws, instead of going through the controls. The
    // deactivation button has to be visible before it can be clicked.
    fiche.AppliEnvEnCours = taeKWEConfigProd;
    fiche.AfficherConfig();
    ASSERT_TRUE(fiche.BitBtnDesactiverDeploiement->isVisible());
    {
        // Answers the confirmation dialog opened by the click, and lives only for that block.
        // Checking Ouvert afterwards proves that the dialog was really shown, so the deployment
        // cannot end without being confirmed.
        TRepondeurConfirmationDeploiement repondeur{QStringLiteral("oui")};
        QTest::mouseClick(fiche.BitBtnDesactiverDeploiement, Qt::LeftButton);
        ASSERT_TRUE(repondeur.Ouvert);
    }
    EXPECT_EQ(boites.Messages, QStringList());
    const TKWEEnvironnement service = Suppleant->EnvironnementService(QStringLiteral("1"));
    // With c1:3306 and d1:3306 the record stays, so Numero is filled and both sides are false.
    // Without servers the record is gone, Numero is empty and both sides are true.
    EXPECT_EQ(service.Numero.isEmpty(), !cas.GardeDansLeService);
    // Holds in both cases, since a removed record also reads back with an empty settings text.
    EXPECT_TRUE(service.JsonConfig.isEmpty());
    if (cas.GardeDansLeService) {
        EXPECT_EQ(service.Libelle, QStringLiteral("Env 1"));
        EXPECT_EQ(service.SrvSQLCommuns, QString::fromLatin1(cas.Communs));
        EXPECT_EQ(service.SrvSQLDossiers, QString::fromLatin1(cas.Dossiers));
    }
    EXPECT_FALSE(GestionnaireEnvironnements().RecupererEnvironnement(QStringLiteral("1")).EstDeployeDansOxaClient);
    EXPECT_FALSE(fiche.BitBtnDesactiverDeploiement->isVisible());
    // Only the deployment ends; the environment itself stays in the settings store.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires1"), QStringLiteral("Libelle")), QStringLiteral("Env 1"));
}

INSTANTIATE_TEST_SUITE_P(Cas, RetraitDeploiementOxa,
                         ::testing::Values(CasRetraitDeploiementOxa{"AvecServeurs_retire", "c1:3306", "d1:3306", true},
                                           CasRetraitDeploiementOxa{"SansServeurs_supprime", "", "", false}),
                         kwetest::NomDuCas());

// ---- the SQL server test

class TestServeurSQLOxa : public ConfigurationServiceOxa {
protected:
    // The inherited SetUp creates the Prog/Base folder that the two files below are written to.
    void SetUp() override
    {
        ConfigurationServiceOxa::SetUp();
        // The common schema is looked for with the program's MySQL engine.
        EnregistrerMoteurMySQL();
        // The commons test needs this reference file: the test that removes it gets a message and
        // no call to the service.
        kwetest::WriteFile(RepProgrammesOxa() + QStringLiteral("/Base/prod_commun.ini"), "[Base]\nVersion=1\n");
        kwetest::WriteFile(RepProgrammesOxa() + QStringLiteral("/Base/prod_commun.sql"), "CREATE TABLE t (id INT);\n");
    }
    // The service, MariaDB or not, and environment 1 shown in edit mode with its two servers.
    void Preparer(bool MariaDB, const QString& Communs, const QString& Dossiers, const QJsonObject& CompteSysteme = QJsonObject())
    {
        // Environment 0 serves as the default and puts environment 1 at position 1 of the list, as
        // Montrer expects.
        EnvironnementOxa(0, QStringLiteral("Env 0"));
        EnvironnementOxa(1, QStringLiteral("Env 1"), Communs, Dossiers);
        QJsonObject supplements;
        // Without this parameter the server is taken as not being MariaDB and the test of a server
        // is refused.
        if (MariaDB)
            supplements[QStringLiteral("parametres")] = QJsonArray{QJsonObject{
                {QStringLiteral("produit"), 0}, {QStringLiteral("entree"), QStringLiteral("MariaDb")}, {QStringLiteral("valeur"), QStringLiteral("1")}}};
        if (!CompteSysteme.isEmpty())
            supplements[QStringLiteral("compteSysteme")] = CompteSysteme;
        // The service knows no environment here; only the parameters and the system account matter
        // to these tests.
        Suppleant->Semer(QJsonArray{}, supplements);
        DefinirEnvironnementParDefaut(0);
        TEnvironnementKWE::LibererInstance();
        Fiche = std::make_unique<TFormConfiguration>();
        Montrer(*Fiche, 1);
        // Switches to edit mode, without which the server fields could not be typed in.
        QTest::mouseClick(Fiche->BitBtnModifier, Qt::LeftButton);
        // Comes last, so that the journal holds only the calls caused by the test and not those
        // made while the window was opening.
        Suppleant->Controle().ViderJournal();
    }
    void TearDown() override
    {
        Fiche.reset();
        ConfigurationServiceOxa::TearDown();
    }
    // The credentials of the parameter string's first road.
    static void ParametresConnexion(const QString& MotDePasse)
    {
        KWEParametre::Ajouter(QStringLiteral("USER="), SuppleantEnvironnementsOxa::Collaborateur);
        KWEParametre::Ajouter(QStringLiteral("PASSCRYPTE="), CrypterMDP(MotDePasse, 0xA7, false));
        KWEParametre::Ajouter(QStringLiteral("SERVER="), QStringLiteral("srv"));
        KWEParametre::Ajouter(QStringLiteral("BASE="), QStringLiteral("OXA"));
    }

    std::unique_ptr<TFormConfiguration> Fiche;
};

// Follows the dossiers field from a bare host name to an accepted server, and checks that the
// commons field on the same host receives the completed address too.
TEST_F(TestServeurSQLOxa, DossiersDuMemeHoteQueLesCommunsSansPort)
{
    Preparer(true, QStringLiteral("srv01"), QStringLiteral("autre:3307"));
    ASSERT_TRUE(Fiche->EditSrvSQLDossiers->isEnabled());
    // Selects the whole text so that the typing replaces autre:3307 instead of being added to it.
    QTest::keyClick(Fiche->EditSrvSQLDossiers, Qt::Key_A, Qt::ControlModifier);
    // The same text as the commons field (case aside) counts as accepted; with a port it is to test.
    QTest::keyClicks(Fiche->EditSrvSQLDossiers, QStringLiteral("SRV01"));
    EXPECT_FALSE(Fiche->BitBtnTesterDossiers->isEnabled());
    // The field now reads SRV01:3306, which differs from srv01 in the commons field even with case
    // set aside, so the button comes on.
    QTest::keyClicks(Fiche->EditSrvSQLDossiers, QStringLiteral(":3306"));
    ASSERT_TRUE(Fiche->BitBtnTesterDossiers->isEnabled());
    // No credentials of the parameter string: the service's login window, then its maintenance window.
    KWEParametre::Supprimer(QStringLiteral("/UTIL="));
    // Two answers, used in the order of the windows: the first for the login, the second for the
    // maintenance window.
    FenetreOxa();
    FenetreOxa();
    kwetest::RepondeurBoites boites;
    QTest::mouseClick(Fiche->BitBtnTesterDossiers, Qt::LeftButton);
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Afin d'initialiser la connexion veuillez saisir vos identifiants "
                                                          "administrateur de OxaClient.")});
    // The exact list checks the order as well: login, then maintenance on the typed server, then
    // creation of the system account. That account is created only once the server has been
    // accepted.
    EXPECT_EQ(Appels({QStringLiteral("ConnectavecIHM"), QStringLiteral("ConnectMaintenanceavecIHM"), QStringLiteral("creerUtilisateur")}),
              (QStringList{QStringLiteral("ConnectavecIHM(,srv,OXA,Choix collaborateur)"),
                           QStringLiteral("ConnectMaintenanceavecIHM(SRV01:3306,Choix du serveur des dossiers)"),
                           QStringLiteral("creerUtilisateur(kwesys,Sys-Env-8812)")}));
    EXPECT_EQ(Fiche->EditSrvSQLDossiers->text(), QStringLiteral("SRV01:3306"));
    // The commons field held srv01 with no port; it takes the tested text, port and capitals
    // included.
    EXPECT_EQ(Fiche->EditSrvSQLCommuns->text(), QStringLiteral("SRV01:3306"));
    EXPECT_FALSE(Fiche->BitBtnTesterDossiers->isEnabled());
    EXPECT_FALSE(Fiche->BitBtnTesterCommuns->isEnabled());

    // Another text enables the button; typing back the accepted one disables it.
    QTest::keyClick(Fiche->EditSrvSQLDossiers, Qt::Key_Backspace);
    // SRV01:330 is no longer the accepted text. Typing 6 gives SRV01:3306 back, so the window
    // compares texts and does not merely note that the field was touched.
    EXPECT_TRUE(Fiche->BitBtnTesterDossiers->isEnabled());
    QTest::keyClicks(Fiche->EditSrvSQLDossiers, QStringLiteral("6"));
    EXPECT_FALSE(Fiche->BitBtnTesterDossiers->isEnabled());
    // The tested servers pass the checks before saving.
    EXPECT_TRUE(Fiche->VerifierSaisie());

    const QString journal = Journal();
    // Neither the collaborator's password nor that of the system account may reach the log, even
    // though both were used during this exchange.
    for (const QString& secret : {SuppleantEnvironnementsOxa::MotDePasse, SuppleantEnvironnementsOxa::MotDePasseSysteme})
        EXPECT_FALSE(journal.contains(secret)) << secret.toStdString();
}

// One route through the connection. ParametreComplet decides whether the login window is needed,
// and Fenetres how many windows get an accepted answer: the login route needs 2, the parameter
// route needs only 1.
struct CasConnexionTestSQLOxa {
    const char* Nom;
    bool ParametreComplet;        // USER, PASSCRYPTE, SERVER and BASE given
    const char* MotDePasse;       // of the parameter string
    int Fenetres;                 // answers of the service's windows ready (then cancel)
    const char* Message;          // the warning, "" for none
    bool Teste;                   // the maintenance window accepted the server
};
KWE_CAS_NOMME(CasConnexionTestSQLOxa, Nom)

class ConnexionTestSQLOxa : public TestServeurSQLOxa, public ::testing::WithParamInterface<CasConnexionTestSQLOxa> {};

// Runs the same click for each route and derives the expected boxes, the number of login windows,
// the final text and the button's state from the case.
TEST_P(ConnexionTestSQLOxa, LesCheminsDeConnexion)
{
    const CasConnexionTestSQLOxa& cas = GetParam();
    Preparer(true, QString(), QString());
    // Removed for every case, so that the connection depends only on the four entries given by
    // ParametresConnexion.
    KWEParametre::Supprimer(QStringLiteral("/UTIL="));
    if (cas.ParametreComplet)
        ParametresConnexion(QString::fromUtf8(cas.MotDePasse));
    for (int i = 0; i < cas.Fenetres; ++i)
        FenetreOxa();
    kwetest::RepondeurBoites boites;
    Fiche->EditSrvSQLDossiers->setText(QStringLiteral("SRV02"));
    ASSERT_TRUE(Fiche->BitBtnTesterDossiers->isEnabled());
    QTest::mouseClick(Fiche->BitBtnTesterDossiers, Qt::LeftButton);
    QStringList attendus;
    // The request for credentials appears before the login window, so it precedes any warning in
    // the expected list.
    if (!cas.ParametreComplet)
        attendus << QStringLiteral("Afin d'initialiser la connexion veuillez saisir vos identifiants administrateur de OxaClient.");
    // Tests the first character, so a case with an empty message adds nothing to the list.
    if (*cas.Message)
        attendus << QString::fromUtf8(cas.Message);
    EXPECT_EQ(boites.Messages, attendus);
    // A login window that was cancelled is still a recorded call, hence 1 for both routes without
    // parameters.
    EXPECT_EQ(Appels({QStringLiteral("ConnectavecIHM")}).size(), cas.ParametreComplet ? 0 : 1);
    // An accepted server gets its port written back, SRV02 becoming SRV02:3306. After a failure
    // the typed text stays as it was and the button stays on for another try.
    EXPECT_EQ(Fiche->EditSrvSQLDossiers->text(), cas.Teste ? QStringLiteral("SRV02:3306") : QStringLiteral("SRV02"));
    EXPECT_EQ(Fiche->BitBtnTesterDossiers->isEnabled(), !cas.Teste);
    EXPECT_FALSE(Journal().contains(SuppleantEnvironnementsOxa::MotDePasse));
}

// In the last case the credentials are good but no answer is ready, so the maintenance window is
// cancelled; giving up there shows no message, unlike cancelling the login.
INSTANTIATE_TEST_SUITE_P(
    Cas, ConnexionTestSQLOxa,
    ::testing::Values(CasConnexionTestSQLOxa{"Parametres_sansFenetreDeConnexion", true, "Clair-Env-5531", 1, "", true},
                      CasConnexionTestSQLOxa{"Parametres_refuses", true, "faux", 1, "Identifiant ou mot de passe incorrect.", false},
                      CasConnexionTestSQLOxa{"Fenetre_acceptee", false, "", 2, "", true},
                      CasConnexionTestSQLOxa{"Fenetre_annulee", false, "", 0, "Connexion annulée.", false},
                      CasConnexionTestSQLOxa{"Maintenance_abandonnee", true, "Clair-Env-5531", 0, "", false}),
    kwetest::NomDuCas());

// A refused server brings the maintenance window back after the message, and only cancelling ends
// the loop. With one answer ready: first window accepted, refusal shown, second window cancelled,
// so two calls and one message.
TEST_F(TestServeurSQLOxa, UnServeurQuiNEstPasMariaDBRedemandeJusquALAbandon)
{
    Preparer(false, QString(), QString());
    ParametresConnexion(SuppleantEnvironnementsOxa::MotDePasse);
    FenetreOxa();   // one answer: the second window is cancelled
    kwetest::RepondeurBoites boites;
    Fiche->EditSrvSQLDossiers->setText(QStringLiteral("SRV03"));
    QTest::mouseClick(Fiche->BitBtnTesterDossiers, Qt::LeftButton);
    EXPECT_EQ(boites.Messages,
              QStringList{QStringLiteral("Le système de gestion de base de données du serveur doit être en MariaDB !")});
    EXPECT_EQ(Appels({QStringLiteral("ConnectMaintenanceavecIHM")}).size(), 2);
    // The system account must not be created on a server that was refused.
    EXPECT_TRUE(Appels({QStringLiteral("creerUtilisateur")}).isEmpty());
    EXPECT_EQ(Fiche->EditSrvSQLDossiers->text(), QStringLiteral("SRV03"));
    EXPECT_TRUE(Fiche->BitBtnTesterDossiers->isEnabled());
}

// Everything else is in order here, so the missing reference file alone causes the refusal.
TEST_F(TestServeurSQLOxa, CommunsSansFichierDeReferenceNeTestentRien)
{
    Preparer(true, QStringLiteral("SRV04:3306"), QString());
    QFile::remove(RepProgrammesOxa() + QStringLiteral("/Base/prod_commun.ini"));
    kwetest::RepondeurBoites boites;
    // Passing false tests the commons server. The direct call does not depend on the button being
    // enabled.
    Fiche->TesterServeurSQLCompta(false);
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Initialisation du serveur SQL des communs impossible ! \nVeuillez "
                                                          "vérifier le chemin du répertoire des programmes ainsi que le chemin "
                                                          "du répertoire des communs.")});
    // The whole journal is empty: the file check comes before any window or call to the service.
    EXPECT_TRUE(Suppleant->Controle().Journal().empty());
}

TEST_F(TestServeurSQLOxa, CommunsSurLeServeurMariaDBPrive)
{
    KWE_EXIGER_MARIADB(serveur);
    const QString adresse = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    // The system account is given the real server's own login, since the window uses that account
    // to look for the schema there.
    Preparer(true, QString(), QString(),
             QJsonObject{{QStringLiteral("cle"), CleCompteSysteme()},
                         {QStringLiteral("login"), serveur.Utilisateur},
                         {QStringLiteral("motDePasse"), serveur.MotDePasse}});
    ParametresConnexion(SuppleantEnvironnementsOxa::MotDePasse);
    // Both fields hold the same address and both buttons start enabled, so the test can show that
    // accepting the commons settles the dossiers as well.
    Fiche->EditSrvSQLDossiers->setText(adresse);
    Fiche->EditSrvSQLCommuns->setText(adresse);
    ASSERT_TRUE(Fiche->BitBtnTesterCommuns->isEnabled());
    ASSERT_TRUE(Fiche->BitBtnTesterDossiers->isEnabled());
    const QString base = RepProgrammesOxa() + QStringLiteral("/Base/");
    // The schema may already be on the server, so the test looks first and adapts what it expects.
    // The inner block closes this connection before the window opens its own.
    bool existe = false;
    {
        auto lien = KWEBdd::CreerConnexionMariaDB(QStringLiteral("prod_commun"), serveur.Hote, QString::number(serveur.Port),
                                                  serveur.Utilisateur, serveur.MotDePasse, base, QString(), false);
        existe = lien->Executer(QStringLiteral("SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = 'prod_commun'")) > 0;
    }

    // The common schema is asked of the service when the server does not have it; the dossiers
    // field, on the same server, is accepted with it.
    FenetreOxa();
    {
        kwetest::RepondeurBoites boites;
        QTest::mouseClick(Fiche->BitBtnTesterCommuns, Qt::LeftButton);
        EXPECT_EQ(boites.Messages, QStringList());
    }
    EXPECT_EQ(Fiche->EditSrvSQLCommuns->text(), adresse);
    EXPECT_FALSE(Fiche->BitBtnTesterCommuns->isEnabled());
    EXPECT_FALSE(Fiche->BitBtnTesterDossiers->isEnabled());
    // Both %1 marks take the same folder, which ends with a slash: the service receives the full
    // paths of prod_commun.ini and prod_commun.sql. A schema already present means no creation
    // call.
    EXPECT_EQ(Appels({QStringLiteral("creeBDD")}),
              existe ? QStringList()
                     : QStringList{QStringLiteral("creeBDD(prod_commun,%1prod_commun.ini,%1prod_commun.sql)").arg(base)});

    // A refusal of the service gives its complete message.
    if (!existe) {
        // This part counts on the schema still being absent after the first click, so that a
        // second test asks for its creation again.
        Suppleant->Controle().ViderJournal();
        TPanneOxaClient panne;
        panne.Membre = QStringLiteral("creeBDD");
        panne.Genre = TPanneOxaClient::TGenre::Faux;
        // The short and the complete messages differ, so the check below can tell which of them
        // the window shows.
        panne.Message = QStringLiteral("Création impossible.");
        panne.MessageComplet = QStringLiteral("Script prod_commun.sql refusé");
        Suppleant->Controle().Planifier(panne);
        // The earlier answer was used up by the click, and this run opens the maintenance window
        // again.
        FenetreOxa();
        kwetest::RepondeurBoites boites;
        Fiche->TesterServeurSQLCompta(false);
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Erreur lors de la création des communs : Script prod_commun.sql refusé")});
    }
    const QString journal = Journal();
    EXPECT_FALSE(journal.contains(SuppleantEnvironnementsOxa::MotDePasse));
    // A short password could turn up in the log by chance, and an empty one is contained in any
    // text, so the search is made only from six characters on.
    if (serveur.MotDePasse.size() >= 6)
        EXPECT_FALSE(journal.contains(serveur.MotDePasse));
}

// The service accepts the server but the direct connection to it fails; the error must reach the
// caller, with the field left alone and no schema asked for.
TEST_F(TestServeurSQLOxa, CommunsSurUnServeurInjoignableLeveLErreur)
{
    Preparer(true, QString(), QString(),
             QJsonObject{{QStringLiteral("cle"), CleCompteSysteme()},
                         {QStringLiteral("login"), QStringLiteral("kwesys")},
                         {QStringLiteral("motDePasse"), SuppleantEnvironnementsOxa::MotDePasseSysteme}});
    ParametresConnexion(SuppleantEnvironnementsOxa::MotDePasse);
    // Port 1 of the local machine, where no database server is expected to listen.
    Fiche->EditSrvSQLCommuns->setText(QStringLiteral("127.0.0.1:1"));
    FenetreOxa();
    kwetest::RepondeurBoites boites;
    // The method is called directly because Qt does not support exceptions passing through its
    // event handling, as they would with a simulated click.
    try {
        Fiche->TesterServeurSQLCompta(false);
        // Does not stop the test, so the checks after the block still run.
        ADD_FAILURE() << "no error raised";
    } catch (const std::exception& e) {
        // The data layer's own failure, not a missing engine.
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("n'est pas disponible"))) << e.what();
    }
    EXPECT_EQ(Fiche->EditSrvSQLCommuns->text(), QStringLiteral("127.0.0.1:1"));
    EXPECT_TRUE(Appels({QStringLiteral("creeBDD")}).isEmpty());
    EXPECT_FALSE(Journal().contains(SuppleantEnvironnementsOxa::MotDePasseSysteme));
}

// Shows that the SQL server fields depend on the service's server and base both being filled in.
TEST_F(TestServeurSQLOxa, QuitterLeServeurOuLaBaseDuServiceClient)
{
    Preparer(true, QString(), QString());
    ASSERT_TRUE(Fiche->EditSrvSQLCommuns->isEnabled());
    // Without the service's server, the accounting servers are locked and the default parameters offered.
    Fiche->EditServeurOxa->setText(QStringLiteral(" "));
    Q_EMIT Fiche->EditServeurOxa->editingFinished();
    // isHidden gives the widget's own state, whereas isVisible would also be false when a parent
    // is not shown.
    EXPECT_FALSE(Fiche->ImageCadenasCommuns->isHidden());
    EXPECT_FALSE(Fiche->ImageCadenasDossiers->isHidden());
    EXPECT_FALSE(Fiche->EditSrvSQLCommuns->isEnabled());
    EXPECT_FALSE(Fiche->EditSrvSQLDossiers->isEnabled());
    EXPECT_FALSE(Fiche->PanelParamDefaut->isHidden());
    // Both given again, in edit mode: open.
    Fiche->EditServeurOxa->setText(QStringLiteral("srv"));
    // Only the server was changed, yet the base field's signal is enough: leaving either field
    // checks both, and the base still holds OXA.
    Q_EMIT Fiche->EditBaseOxa->editingFinished();
    EXPECT_TRUE(Fiche->ImageCadenasCommuns->isHidden());
    EXPECT_TRUE(Fiche->ImageCadenasDossiers->isHidden());
    EXPECT_TRUE(Fiche->EditSrvSQLCommuns->isEnabled());
    EXPECT_TRUE(Fiche->EditSrvSQLDossiers->isEnabled());
    EXPECT_TRUE(Fiche->PanelParamDefaut->isHidden());
}
