// The environment manager with the stand-in client service (in process): the service's
// environments merged with the settings store, the faulty ones deleted or left out, and the
// environments written back and deleted on both sides.
#include "environments/U_EnvironnementKWE.h"

#include "clientservice/U_ConfigEnvironnementJson.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_UtilsDivers.h"
#include "platform/pont/PontNET.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/SuppleantEnvironnementsOxa.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

// Runs the environment manager against a client service played in process, and checks what each
// operation leaves on both sides. A test seeds the service first, because building the manager is
// what reads the service and changes both stores; LibererInstance drops the manager so that the
// next GestionnaireEnvironnements call builds it again. Results are then read from the manager's
// list, from the service's own record and from the "Repertoires" sections of the settings store.
// The boxes shown and the log file tell what was reported.
class EnvironnementsOxaTest : public BancEnvironnementsTest {
protected:
    void SetUp() override
    {
        BancEnvironnementsTest::SetUp();
        // The log goes to a file in the test's own folder, so a test can read it back and search
        // it for what must, and must not, have been written.
        KWELog::CreerFichierLog(Dossier(), QStringLiteral("environnements-oxa.rpt"));
        FBancOxaEnv = std::make_unique<kwetest::SuppleantEnvironnementsOxa>(Dossier());
    }
    void TearDown() override
    {
        FBancOxaEnv.reset();
        BancEnvironnementsTest::TearDown();
    }

    void SemerEnvOxa(const QJsonArray& Environnements) { FBancOxaEnv->Semer(Environnements); }
    // The service's own record of that number (empty when it has none).
    TKWEEnvironnement EnvironnementServiceOxa(const QString& Numero) { return FBancOxaEnv->EnvironnementService(Numero); }
    // Gives the numbers in the order of the manager's list, without the entries labelled as not
    // available. When no manager exists yet, this call also builds it, so it can show boxes,
    // delete in the service and write sections.
    static QStringList NumerosEnvOxa()
    {
        QStringList l;
        for (const TKWEEnvironnement& e : GestionnaireEnvironnements().ListeEnvironnements())
            if (e.Libelle != KLibelleEnvNonDisponible)
                l << e.Numero;
        return l;
    }

    // Serves two ends: answering the service's window, and checking that the log does not contain
    // it.
    const QString KMotDePasseEnvOxa = kwetest::SuppleantEnvironnementsOxa::MotDePasse;
    std::unique_ptr<kwetest::SuppleantEnvironnementsOxa> FBancOxaEnv;
};

TEST_F(EnvironnementsOxaTest, LesEnvironnementsDuServiceSontFusionnesAvecLesSections)
{
    TKWEEnvironnement sept;
    sept.Numero = QStringLiteral("7");
    sept.Libelle = QStringLiteral("Sept");
    sept.WinCommun = QStringLiteral("/srv/sept/commun");
    // An easily recognised value inside the settings text, searched for in the log at the end of
    // the first load.
    sept.VendrixUtilMdp = QStringLiteral("MotDePasseVendrix-1");
    // The copy for 11 differs from 7 in what matters here by its document-store server alone, so
    // the different treatment of the two comes from that field.
    TKWEEnvironnement gedorim = sept;
    gedorim.Numero = QStringLiteral("11");
    gedorim.GedorimServeur = QStringLiteral("ged");
    gedorim.WinCommun = QStringLiteral("/srv/onze/commun");
    // The defaults make the incomplete case short to write: a code and a label alone give an entry
    // with neither settings text nor servers.
    auto env = [](const char* Code, const char* Libelle, const QString& Json = QString(), const char* Communs = "",
                  const char* Dossiers = "") {
        return kwetest::SuppleantEnvironnementsOxa::Environnement(QString::fromUtf8(Code), QString::fromUtf8(Libelle), Json,
                                                                  QString::fromUtf8(Communs), QString::fromUtf8(Dossiers));
    };
    // One case per entry: 6 and 10 have servers but no settings text, 7 and 11 have the text, 8
    // and 12 have neither, and the text of 9 stops after a key. The settings of 150 are valid, so
    // its number alone can cause its refusal.
    SemerEnvOxa(QJsonArray{env("-1", "Courant"), env("6", "Six", QString(), "c6:3306", "d6:3306"),
                           env("7", "Sept", EcrireConfigEnvironnement(sept)), env("8", "Huit"),
                           env("9", "Neuf", QStringLiteral("{\"WinCommun\":")), env("10", "Dix", QString(), "c10:3306"),
                           env("11", "Onze", EcrireConfigEnvironnement(gedorim)), env("12", "Douze"),
                           env("150", "Trop loin", EcrireConfigEnvironnement(sept)), env("x", "Pas un numéro")});
    // Of the incomplete entries only 6 has a section beforehand. Its old server must give way to
    // the service's, while its label and commons folder are kept.
    EcrireSection(QStringLiteral("Repertoires6"),
                  {{"Libelle", QStringLiteral("Six local")}, {"WinAdrSrvDonnees", QStringLiteral("ancien:3306")},
                   {"WinCommun", QStringLiteral("/six/commun")}});
    // Declared before the manager is built, since the kind of program decides what happens to
    // incomplete entries: the menu reports or deletes them, a production program passes over them.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    kwetest::RepondeurBoites boites;

    // Four of the ten entries remain. 10 is incomplete too, but having a server is enough to keep
    // it, unlike 8 and 12.
    EXPECT_EQ(NumerosEnvOxa(), (QStringList{QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("11")}));
    TEnvironnementKWE& g = GestionnaireEnvironnements();
    // Without settings text: the section's values with the service's two servers.
    const TKWEEnvironnement six = g.RecupererEnvironnement(QStringLiteral("6"));
    EXPECT_EQ(six.Libelle, QStringLiteral("Six local"));
    EXPECT_EQ(six.WinCommun, QStringLiteral("/six/commun"));
    EXPECT_EQ(six.SrvSQLCommuns, QStringLiteral("c6:3306"));
    // The merge is also written back: the section now holds c6:3306 in place of ancien:3306.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires6"), QStringLiteral("WinAdrSrvDonnees")), QStringLiteral("c6:3306"));
    // With settings text and no document-store server: written to the settings store.
    EXPECT_TRUE(g.RecupererEnvironnement(QStringLiteral("7")).EstDeployeDansOxaClient);
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires7"), QStringLiteral("WinCommun")), QStringLiteral("/srv/sept/commun"));
    // ... with a document-store server it stays in the list only.
    EXPECT_EQ(g.RecupererEnvironnement(QStringLiteral("11")).WinCommun, QStringLiteral("/srv/onze/commun"));
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires11")));
    // Incomplete with a server: its section is created with the program folder.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires10"), QStringLiteral("WinProgramme")), RepertoireExe());
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires10"), QStringLiteral("Libelle")), QStringLiteral("Dix"));
    // Incomplete without any server nor section: deleted in the service with the warning.
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires8")));
    EXPECT_TRUE(EnvironnementServiceOxa(QStringLiteral("8")).Numero.isEmpty());
    EXPECT_TRUE(EnvironnementServiceOxa(QStringLiteral("12")).Numero.isEmpty());
    // The entry numbered -1 is removed from the service as well, but without a box: the messages
    // below name only 8, 10 and 12.
    EXPECT_TRUE(EnvironnementServiceOxa(QStringLiteral("-1")).Numero.isEmpty());
    // A settings text that does not decode leaves the environment out, in the service untouched.
    EXPECT_EQ(EnvironnementServiceOxa(QStringLiteral("9")).Numero, QStringLiteral("9"));
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires9")));
    // Comparing the whole list checks the order and rules out an extra box. 8 and 12 report a
    // deletion, while 10 only asks for its data root.
    EXPECT_EQ(boites.Messages,
              (QStringList{QStringLiteral("Le numéro d'environnement \"8\" est présent et incomplet dans OxaClient \r\n"
                                          "mais la clé \"Repertoires8\" n'existe pas dans la base de registre !\r\n"
                                          "Cet environnement erroné a été supprimé."),
                           QStringLiteral("Le numéro d'environnement \"10\" est incomplet.\r\n"
                                          "Veuillez renseigner son répertoire racine des données."),
                           QStringLiteral("Le numéro d'environnement \"12\" est présent et incomplet dans OxaClient \r\n"
                                          "mais la clé \"Repertoires12\" n'existe pas dans la base de registre !\r\n"
                                          "Cet environnement erroné a été supprimé.")}));
    // The bytes are read as Latin-1 because the searched lines contain accents; another decoding
    // could make those searches miss.
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_TRUE(journal.contains(QStringLiteral("Erreur dans le format JSon des informations de l'environnement 9 ")))
        << journal.toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("Environnement d'OxaClient ignoré : numéro \"150\" incorrect.")));
    EXPECT_TRUE(journal.contains(QStringLiteral("Environnement d'OxaClient ignoré : numéro \"x\" incorrect.")));
    // The settings text of 7, 11 and 150 carries this password, so neither the loaded entries nor
    // the refused one may bring it into the log.
    EXPECT_FALSE(journal.contains(QStringLiteral("MotDePasseVendrix-1")));
    EXPECT_FALSE(journal.contains(KMotDePasseEnvOxa));

    // A production program skips the incomplete ones silently.
    TEnvironnementKWE::LibererInstance();
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
    // The same two shapes as 8 and 10 above, now met by a production program: 13 has nothing, 14
    // has one server.
    SemerEnvOxa(QJsonArray{env("13", "Treize"), env("14", "Quatorze", QString(), "c14:3306")});
    const QStringList numeros = NumerosEnvOxa();
    EXPECT_FALSE(numeros.contains(QStringLiteral("13")));
    EXPECT_FALSE(numeros.contains(QStringLiteral("14")));
    // Skipped also means not deleted: 13 is still in the service, where the menu program removed
    // 8.
    EXPECT_EQ(EnvironnementServiceOxa(QStringLiteral("13")).Numero, QStringLiteral("13"));
    // The same responder has been listening since the first load, so three means that the second
    // load added no box.
    EXPECT_EQ(boites.Messages.size(), 3);
}

TEST_F(EnvironnementsOxaTest, EcritureDeploiementEtSuppressionDesDeuxCotes)
{
    // The service answers but has no environment, so whatever is listed later comes from this
    // test's own writes.
    SemerEnvOxa(QJsonArray{});
    TEnvironnementKWE& g = GestionnaireEnvironnements();
    EXPECT_TRUE(g.ListeEnvironnements().empty());

    TKWEEnvironnement e;
    e.Numero = QStringLiteral("3");
    e.Libelle = QStringLiteral("Trois");
    e.WinCommun = QStringLiteral("/trois/commun");
    // Each side has its own write: this one goes to the settings store, the next one to the
    // service.
    g.AffecterEnvironnementBDR(e, false);
    g.AffecterEnvironnementOXA(e, true, true);
    const TKWEEnvironnement service = EnvironnementServiceOxa(QStringLiteral("3"));
    EXPECT_EQ(service.Libelle, QStringLiteral("Trois"));
    EXPECT_FALSE(service.JsonConfig.isEmpty());
    EXPECT_TRUE(g.RecupererEnvironnement(QStringLiteral("3")).EstDeployeDansOxaClient);
    TKWEEnvironnement copie;
    // The second argument is filled by the call: copie starts empty and comes back with the
    // commons folder that was sent.
    EXPECT_TRUE(g.EstExisteDansOxa(QStringLiteral("3"), copie));
    EXPECT_EQ(copie.WinCommun, QStringLiteral("/trois/commun"));

    // Withdrawn: kept in the service without its settings text.
    g.DesactiverDeploiementEnvironnementOXA(e);
    // An empty settings text with the number still present is what tells a withdrawal from a
    // deletion, after which the number is empty too.
    EXPECT_TRUE(EnvironnementServiceOxa(QStringLiteral("3")).JsonConfig.isEmpty());
    EXPECT_EQ(EnvironnementServiceOxa(QStringLiteral("3")).Numero, QStringLiteral("3"));

    // Deleted on both sides once deployed again.
    g.AffecterEnvironnementOXA(e, true, true);
    // The number is passed as an integer here, while the lookups take it as text. One call clears
    // the service's record, the section and the manager's list.
    g.SupprimerEnvironnement(3);
    EXPECT_TRUE(EnvironnementServiceOxa(QStringLiteral("3")).Numero.isEmpty());
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires3")));
    EXPECT_TRUE(g.ListeEnvironnements().empty());
}

TEST_F(EnvironnementsOxaTest, LeCompteSystemeEstAssureSurLeServeurDesCommunsEcrit)
{
    SemerEnvOxa(QJsonArray{});
    TEnvironnementKWE& g = GestionnaireEnvironnements();
    // A server that refuses the system account: the service's own window is asked once, then the
    // account is created through that connection; no dossiers server, no second attempt.
    TKWEEnvironnement e;
    e.Numero = QStringLiteral("2");
    e.Libelle = QStringLiteral("Deux");
    e.SrvSQLCommuns = QStringLiteral("127.0.0.1:1");
    g.AffecterEnvironnementBDR(e, false);
    // Queued before the write, because the window is opened from inside AffecterEnvironnementOXA
    // and needs its answer ready.
    FBancOxaEnv->Controle().AjouterReponseFenetre(TReponseFenetreOxaClient{true, QStringLiteral("JDUPONT"), KMotDePasseEnvOxa});
    // Emptied after the preparation, so that the calls made while building the manager are not
    // mixed with those of the write under test.
    FBancOxaEnv->Controle().ViderJournal();
    g.AffecterEnvironnementOXA(e, true, true);
    QStringList appels;
    // Keeps only the three calls that matter, in the order they were made, each as a name with its
    // arguments. One comparison then covers the sequence, the server and the account, and other
    // calls are free to change.
    for (const TAppelOxaClient& a : FBancOxaEnv->Controle().Journal()) {
        if (a.Membre == QLatin1String("ConnectMaintenance") || a.Membre == QLatin1String("ConnectMaintenanceavecIHM")
            || a.Membre == QLatin1String("creerUtilisateur")) {
            QStringList args;
            for (const TValeurNET& v : a.Arguments)
                args << v.Texte;
            appels << a.Membre + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    }
    // The window is asked for the same server that refused the account, and the account is created
    // after it. A single ConnectMaintenance also shows that the first attempt is not repeated.
    EXPECT_EQ(appels, (QStringList{QStringLiteral("ConnectMaintenance(kwesys,Sys-Env-8812,127.0.0.1:1)"),
                                   QStringLiteral("ConnectMaintenanceavecIHM(127.0.0.1:1,Choix du serveur des communs)"),
                                   QStringLiteral("creerUtilisateur(kwesys,Sys-Env-8812)")}));
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    // The password is an argument of two of the calls above, yet it must not reach the log file.
    EXPECT_FALSE(journal.contains(QStringLiteral("Sys-Env-8812")));
}

TEST_F(EnvironnementsOxaTest, UneConnexionRefuseeSelonLeProgrammeEtLaConfiguration)
{
    SemerEnvOxa(QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("1")}, {QStringLiteral("libelle"), QStringLiteral("Un")}}});
    // No credentials on the command line: the collaborator is asked in the service's window,
    // which is cancelled.
    KWEParametre::ToutSupprimer();
    // The section without a number is the current environment. Its document-store server is what
    // ties it to the service; it shares the label "Un" with section 1, which has no such server.
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Un")},
                                                  {"GedorimServeur", QStringLiteral("srv")},
                                                  {"GedorimBase", QStringLiteral("OXA")}});
    EcrireSection(QStringLiteral("Repertoires1"), {{"Libelle", QStringLiteral("Un")}});
    // Numbered and tied to the service: this is the section whose fate differs between the two
    // programs below.
    EcrireSection(QStringLiteral("Repertoires3"), {{"Libelle", QStringLiteral("Trois")},
                                                   {"GedorimServeur", QStringLiteral("srv")},
                                                   {"GedorimBase", QStringLiteral("OXA")}});
    kwetest::RepondeurBoites boites;

    // A production program tied to the service by its last environment stops with code 1.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
    // The stop is only recorded in CodesArret, so the load goes on to its end and both sections
    // are still listed.
    EXPECT_EQ(NumerosEnvOxa(), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(CodesArret, QList<int>{1});
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Votre dernier environnement exécuté est relié à OxaClient, vous "
                                                         "devez vous y connecter.\r\nSi vous souhaitez vous connecter à un "
                                                         "autre environnement, veuillez passer par le menu de production")});
    EXPECT_FALSE(GestionnaireEnvironnements().RefusConnexionAOxaClient);

    // The menu program notes the refusal and leaves out the sections tied to the service.
    TEnvironnementKWE::LibererInstance();
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    // 1 has no document-store server and stays; 3 has one and is left out after the refusal.
    EXPECT_EQ(NumerosEnvOxa(), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(GestionnaireEnvironnements().RefusConnexionAOxaClient);
    TKWEEnvironnement copie;
    // The service was seeded with 1, but once the connection is refused the manager does not find
    // it there.
    EXPECT_FALSE(GestionnaireEnvironnements().EstExisteDansOxa(QStringLiteral("1"), copie));
    // Still the production program's box alone: the menu takes the refusal without a message.
    EXPECT_EQ(boites.Messages.size(), 1);

    // With "/CONFIG:", the refusal on a section tied to the service, or a section that does not
    // exist without the document-management client, is the caller's error.
    TEnvironnementKWE::LibererInstance();
    // Added before the manager is built, because the requested environment is checked during that
    // building.
    KWEParametre::Ajouter(QStringLiteral("/CONFIG:3"));
    try {
        // The call alone is the test: it has to throw while building the manager, and the next
        // line fails the test if it returns.
        GestionnaireEnvironnements();
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Votre environnement \"3\" est relié à OxaClient, vous devez vous y connecter."));
    }
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZTCLIENTSQL"), QStringLiteral("REPINST"), QString());
    // Replaces the whole parameter string, so "/CONFIG:3" does not remain beside "/CONFIG:5".
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CONFIG:5"));
    try {
        GestionnaireEnvironnements();
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Votre environnement \"5\" n'existe pas."));
    }
    // Both errors reached the caller as exceptions; the only recorded stop is still the production
    // program's.
    EXPECT_EQ(CodesArret, QList<int>{1});
}
