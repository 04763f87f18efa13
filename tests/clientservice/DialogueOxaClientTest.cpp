// The dialogue objects over the stand-in client service, each case in process and over loopback:
// creation (client web-access refusal, trace file, link failures), the error window, the
// connection dialogue and the records it fills.
#include "clientservice/F_MessageKWEOxaClientCom.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_Cryptage.h"
#include "core/U_UtilsDivers.h"
#include "core/U_KWERegistre.h"
#include "forms/U_Test.h"
#include "forms/mdBUTTONS.h"
#include "platform/win/Registre.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using kwetest::TTransportOxaClient;

namespace {

const QString KMotDePasseDialogueTest = QStringLiteral("Clair-Dialogue-2291");

QJsonObject DonneesDialogueTest()
{
    const QJsonDocument d = QJsonDocument::fromJson(R"({
      "societes": [{"code": "CAB1", "valeurs": {"nom": "Cabinet Un", "codeProductionGi": "GI1"}},
                   {"code": "CAB2", "valeurs": {"nom": "Cabinet Deux"}}],
      "collaborateurs": [{"code": "JDUPONT", "motDePasse": "Clair-Dialogue-2291", "motpasseCrypte": "BROUILLE-01",
                          "societe": "CAB1", "valeurs": {"Nom": "Dupont", "Prenom": "Jeanne"}}],
      "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1", "production": {"1": "C001", "2": "P001"},
                    "valeurs": {"nom": "Boulangerie", "optionNorvik": "OPT1;OPT2", "numeroCompte": "411BOUL"}},
                   {"code": "D002", "adrid": 102, "societe": "CAB1", "production": {"2": "P002"},
                    "valeurs": {"nom": "Garage", "numeroCompte": "411GAR"}}],
      "autorisations": [{"collaborateur": "JDUPONT", "dossier": "D001", "produits": [1, 2]},
                        {"collaborateur": "JDUPONT", "dossier": "D002", "produits": [2]}],
      "parametres": [{"produit": 0, "entree": "BaseNomade", "valeur": "NOMADE"}],
      "environnements": [{"code": "5", "libelle": "Env cinq", "codeCabinetCompta": "CAB1"}],
      "compteSysteme": {"cle": "cle-dialogue", "login": "kwesys", "motDePasse": "mdp-systeme"},
      "tul": {"configure": true, "dossiers": ["D001"]},
      "terminologie": {"COLLAB_N1": {"singulier": "Associé"}, "COLLAB_N2": {"singulier": "Chef de mission"}}
    })");
    return d.object();
}

// A fresh seeded service with its bridge installed, a private log and registry.
class DialogueOxaClientTest : public testing::TestWithParam<TTransportOxaClient> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        KWELog::CreerFichierLog(Temp.path(), QStringLiteral("dialogue.rpt"));
        KWELog::DefinirSiActive(false);
        Banc = std::make_unique<kwetest::BancOxaClient>(GetParam());
        Banc->Controle().Semer(DonneesDialogueTest());
        DefinirPontNET(Banc->Pont());
    }
    void TearDown() override
    {
        DefinirPontNET(nullptr);
        Banc.reset();
    }
    TControleOxaClient& Controle() { return Banc->Controle(); }
    // The member names of the journal's calls of that operation.
    QStringList Appels(const QString& Operation = QStringLiteral("MethodCall"))
    {
        QStringList l;
        for (const auto& a : Controle().Journal())
            if (a.Operation == Operation)
                l << a.Membre;
        return l;
    }
    QString JournalErreurs() const
    {
        QFile f(KWELog::ObtenirNomFichierErreurEnCours());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    std::unique_ptr<oxa::TIConnexion> ConnexionConnectee(const QString& Base = QStringLiteral("OXA"))
    {
        auto c = oxa::CreerDialogue<oxa::TIConnexion>();
        EXPECT_NE(c, nullptr);
        if (c) {
            EXPECT_TRUE(c->Connecter(QStringLiteral("JDUPONT"), KMotDePasseDialogueTest, QStringLiteral("srv"), Base));
        }
        return c;
    }

    QTemporaryDir Temp;
    std::unique_ptr<kwetest::BancOxaClient> Banc;
};

struct NomTransportDialogueTest {
    std::string operator()(const testing::TestParamInfo<TTransportOxaClient>& i) const
    {
        return i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle";
    }
};

// ---- creation

TEST_P(DialogueOxaClientTest, AccesClientWebRefuseSansAucunAppel)
{
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D001"));
    Controle().ViderJournal();
    try {
        oxa::CreerDialogue<oxa::TIConnexion>();
        ADD_FAILURE() << "no refusal";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur : l'appel à la DLL COM est impossible dans l'utilisation de Dalvis !"));
    }
    // Through the management layer's maker too.
    oxa::InitialiserDialoguesOxaClient();
    EXPECT_THROW(::CreerDialogueOxaClient(TClasseDialogueOxaClient::IConnexion), EGestion);
    EXPECT_TRUE(Controle().Journal().empty());
    EXPECT_TRUE(Controle().Objets().empty());
    EXPECT_FALSE(oxa::FichierTracesAffecte());
}

TEST_P(DialogueOxaClientTest, FichierDeTracesAfraisPuisALaSuiteEtRienSansTraces)
{
    KWELog::DefinirSiActive(false);
    Controle().ViderJournal();
    { auto c = oxa::CreerDialogue<oxa::TIConnexion>(); }
    EXPECT_FALSE(Appels().contains(QStringLiteral("setLog")));

    KWELog::DefinirSiActive(true);
    Controle().ViderJournal();
    auto premier = oxa::CreerDialogue<oxa::TIConnexion>();
    auto second = oxa::CreerDialogue<oxa::TIConnexion>();
    ASSERT_NE(premier, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<TArgumentsNET> setLog;
    for (const auto& a : Controle().Journal())
        if (a.Membre == QLatin1String("setLog"))
            setLog.push_back(a.Arguments);
    ASSERT_EQ(setLog.size(), 2u);
    EXPECT_EQ(setLog[0], (TArgumentsNET{TValeurNET::Chaine(oxa::CheminFichierTraces()), TValeurNET::Booleen_(true)}));
    EXPECT_EQ(setLog[1], (TArgumentsNET{TValeurNET::Chaine(oxa::CheminFichierTraces()), TValeurNET::Booleen_(false)}));
    EXPECT_TRUE(oxa::CheminFichierTraces().endsWith(QLatin1String("/KWEOxaClientCOM.rpt")));
    EXPECT_TRUE(QFile::exists(oxa::CheminFichierTraces()));
    EXPECT_TRUE(oxa::FichierTracesAffecte());
}

// Without TMPDIR the trace file is in the user's private temporary folder (0700, never the shared
// /tmp); a link planted at its name is not followed: the service refuses it, the creation fails,
// and the link's target stays as it was.
TEST_P(DialogueOxaClientTest, FichierDeTracesDansLeDossierTemporairePriveSansSuivreDeLien)
{
    qunsetenv("TMPDIR");
    const QString chemin = oxa::CheminFichierTraces();
    const QString prive = QStringLiteral("/tmp/kwe-%1").arg(::geteuid());
    ASSERT_EQ(chemin, QFileInfo(prive).canonicalFilePath() + QStringLiteral("/KWEOxaClientCOM.rpt"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(prive).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The folder is the user's, shared by every test process of the run (the other transport's
    // row may run at the same time in another shard): one process at a time plants its link.
    QLockFile verrou(prive + QStringLiteral("/KWEOxaClientCOM-test.lock"));
    ASSERT_TRUE(verrou.tryLock(60000));

    const QString victime = Temp.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "intact");
    QFile::remove(chemin);
    ASSERT_TRUE(QFile::link(victime, chemin));
    KWELog::DefinirSiActive(true);
    EXPECT_EQ(oxa::CreerDialogue<oxa::TIConnexion>(true), nullptr);
    EXPECT_TRUE(JournalErreurs().contains(QStringLiteral("Echec d'affectation du fichier de traces")));
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));
    EXPECT_TRUE(QFileInfo(chemin).isSymLink());
    QFile::remove(chemin);
    KWELog::DefinirSiActive(false);
}

TEST_P(DialogueOxaClientTest, FichierDeTracesRefuseLeveLExceptionDuConstructeur)
{
    KWELog::DefinirSiActive(true);
    TPanneOxaClient panne;
    panne.Membre = QStringLiteral("setLog");
    panne.Genre = TPanneOxaClient::TGenre::Faux;
    Controle().Planifier(panne);
    try {
        oxa::TIConnexion c;
        ADD_FAILURE() << "no refusal";
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Fonction(), QStringLiteral("TIConnexion.Create()"));
        EXPECT_EQ(e.Details(), QStringLiteral("Echec d'affectation du fichier de traces auprès de la librairie"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TIConnexion.Create() : Echec d'affectation du fichier de traces auprès de la librairie")))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(oxa::FichierTracesAffecte());
    // Through the factory, silently: none, and the template logged with the failure.
    EXPECT_EQ(oxa::CreerDialogue<oxa::TIConnexion>(true), nullptr);
    EXPECT_TRUE(JournalErreurs().contains(QStringLiteral("Configuration incorrecte : impossible de dialoguer avec OxaClient !")));
    EXPECT_TRUE(JournalErreurs().contains(QStringLiteral("Echec d'affectation du fichier de traces")));
    // A firm loaded that does not work with the client service: the document store's message.
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('N');
    EXPECT_EQ(oxa::CreerDialogue<oxa::TIConnexion>(true), nullptr);
    EXPECT_TRUE(JournalErreurs().contains(QStringLiteral("Configuration incorrecte : impossible de dialoguer avec la GED !")));
    // The remote object made before the refusal was released.
    EXPECT_TRUE(Controle().Objets().empty());
}

TEST_P(DialogueOxaClientTest, LibererEnvoieLesCinqFermeturesDansLOrdre)
{
    auto c = ConnexionConnectee();
    Controle().ViderJournal();
    c.reset();
    EXPECT_EQ(Appels(), (QStringList{QStringLiteral("Deconnect"), QStringLiteral("SupprimerConnexionsEnAttente"),
                                     QStringLiteral("SupprimerConnexionOxaEnAttente"), QStringLiteral("DeconnectMaintenance"),
                                     QStringLiteral("SupprimerConnexionSystemeEnAttente")}));
    EXPECT_EQ(Appels(QStringLiteral("ObjectDestroy")).size(), 1);
    EXPECT_TRUE(Controle().Objets().empty());
}

// ---- connection dialogue

TEST_P(DialogueOxaClientTest, CodesProduitHorsBornesRefusesSansAppel)
{
    auto c = ConnexionConnectee();
    ASSERT_NE(c, nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> gardees = {
        {"RecupererVersionProduit", [&] { c->RecupererVersionProduit(0); }},
        {"RecupererVersionProduit_13", [&] { c->RecupererVersionProduit(13); }},
        {"AjouterVersionProduit", [&] { c->AjouterVersionProduit(13, QStringLiteral("1.0")); }},
        {"RecupererParmetres", [&] { c->RecupererParmetres(0, QStringLiteral("E")); }},
        {"DossiersAutorisesProduction", [&] { c->DossiersAutorisesProduction(13, QString()); }},
        {"CodesDossierAutorisesProduction", [&] { c->CodesDossierAutorisesProduction(0, QString()); }},
        {"PortefeuilleProduction", [&] { c->PortefeuilleProduction(-1, QString()); }},
        {"RecupererDossierProduction", [&] { c->RecupererDossierProduction(QStringLiteral("C001"), 13); }},
        {"RecupererListeSocietesProduction", [&] { c->RecupererListeSocietesProduction(0); }},
    };
    for (const auto& [nom, appel] : gardees) {
        Controle().ViderJournal();
        try {
            appel();
            ADD_FAILURE() << nom << ": no refusal";
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Code produit incorrect !")) << nom;
        }
        EXPECT_TRUE(Controle().Journal().empty()) << nom;
    }
    // The parameters' writer passes any code unchanged.
    Controle().ViderJournal();
    c->ModifierParametres(13, QStringLiteral("ENTREE"), QStringLiteral("VALEUR"));
    EXPECT_EQ(Appels(), QStringList{QStringLiteral("setParametre")});
    EXPECT_EQ(c->RecupererVersionProduit(12), QString());
    c->AjouterVersionProduit(1, QStringLiteral("7.3"));
    EXPECT_EQ(c->RecupererVersionProduit(1), QStringLiteral("7.3"));
}

TEST_P(DialogueOxaClientTest, BaseNomadeTraceeEtEffaceeSurUneBaseNormale)
{
    auto c = ConnexionConnectee(QStringLiteral("NOMADE"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->BaseOxaClientNomade());
    EXPECT_TRUE(JournalErreurs().contains(QStringLiteral("TIConnexionBaseBase:OxaClientNomade=OUI")));
    EXPECT_TRUE(c->Connecter(QStringLiteral("JDUPONT"), KMotDePasseDialogueTest, QStringLiteral("srv"), QStringLiteral("OXA")));
    EXPECT_FALSE(c->BaseOxaClientNomade());
    EXPECT_FALSE(JournalErreurs().contains(KMotDePasseDialogueTest));
    // A refused login answers false with the service's texts.
    EXPECT_FALSE(c->Connecter(QStringLiteral("JDUPONT"), QStringLiteral("faux"), QStringLiteral("srv"), QStringLiteral("OXA")));
    EXPECT_EQ(c->GetMessageErreur(), QStringLiteral("Identifiant ou mot de passe incorrect."));
    EXPECT_FALSE(c->GetMessageErreurComplet().isEmpty());
}

TEST_P(DialogueOxaClientTest, ConnexionAvecLesIdentifiantsDeLExecution)
{
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
    oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(KMotDePasseDialogueTest, 0xA7, false), QStringLiteral("srv-oxa"),
                                       QStringLiteral("OXA")});
    auto c = oxa::CreerDialogue<oxa::TIConnexion>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Connecter());
    EXPECT_EQ(c->GetServeur(), QStringLiteral("srv-oxa"));
    EXPECT_EQ(c->GetDatabase(), QStringLiteral("OXA"));
    QString code, mdp;
    EXPECT_TRUE(c->GetCollab(code, mdp));
    EXPECT_EQ(code, QStringLiteral("JDUPONT"));
    EXPECT_EQ(mdp, QStringLiteral("BROUILLE-01"));
    // Through the management layer's maker, as its contract class.
    oxa::InitialiserDialoguesOxaClient();
    auto contrat = CreerDialogueOxaClientDe<::TIConnexion>(TClasseDialogueOxaClient::IConnexion);
    ASSERT_NE(contrat, nullptr);
    EXPECT_TRUE(contrat->Connecter());
}

TEST_P(DialogueOxaClientTest, DossiersEtEnregistrements)
{
    auto c = ConnexionConnectee();
    ASSERT_NE(c, nullptr);
    // Unknown code: an empty record, no list, no proxy.
    const TypeIDossier inconnu = c->GetDossier(QStringLiteral("XXX"));
    EXPECT_TRUE(inconnu.Code.isEmpty());
    EXPECT_TRUE(inconnu.Nom.isEmpty());
    EXPECT_FALSE(inconnu.OptionNorvik.has_value());
    EXPECT_EQ(inconnu.Societe, nullptr);

    TypeIDossier d = c->GetDossier(QStringLiteral("D001"));
    EXPECT_EQ(d.Code, QStringLiteral("D001"));
    EXPECT_EQ(d.AdrId, QStringLiteral("101"));
    EXPECT_EQ(d.CodeCompta, QStringLiteral("C001"));
    EXPECT_EQ(d.CodePaie, QStringLiteral("P001"));
    EXPECT_EQ(d.Nom, QStringLiteral("Boulangerie"));
    ASSERT_TRUE(d.OptionNorvik.has_value());
    EXPECT_EQ(*d.OptionNorvik, (QStringList{QStringLiteral("OPT1"), QStringLiteral("OPT2")}));
    ASSERT_NE(d.Societe, nullptr);
    EXPECT_EQ(d.Societe->code(), QStringLiteral("CAB1"));
    // A dossier without options: an empty list, which is not "no list".
    const TypeIDossier sansOption = c->GetDossier(QStringLiteral("D002"));
    ASSERT_TRUE(sansOption.OptionNorvik.has_value());
    EXPECT_TRUE(sansOption.OptionNorvik->isEmpty());

    // Copies share the firm's proxy; freeing one copy and discarding the others releases it.
    const auto societes = [&] {
        int n = 0;
        for (const auto& [h, type] : Controle().Objets())
            n += type.endsWith(QLatin1String(".Societe")) ? 1 : 0;
        return n;
    };
    const int avant = societes();
    {
        TypeIDossier copie = d;
        EXPECT_EQ(copie.Societe.get(), d.Societe.get());
        oxa::TIConnexionBase::LibererTypeIDossier(d);
        EXPECT_EQ(d.Societe, nullptr);
        EXPECT_FALSE(d.OptionNorvik.has_value());
        EXPECT_EQ(societes(), avant);
    }
    EXPECT_EQ(societes(), avant - 1);

    // Listed dossiers with their firm; codes only; the terminology and firm lists.
    const TArrayOfIDossier liste = c->DossiersAutorises();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0].Code, QStringLiteral("D001"));
    EXPECT_FALSE(liste[0].OptionNorvik.has_value());
    ASSERT_NE(liste[1].Societe, nullptr);
    const TArrayOfIDossier codes = c->CodesDossierAutorisesProduction(1, QString());
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].Code, QStringLiteral("D001"));
    EXPECT_TRUE(codes[0].Nom.isEmpty());

    QStringList terminologie{QStringLiteral("ancienne ligne")};
    c->RecupererTerminologieCollaborateur(terminologie);
    EXPECT_EQ(terminologie, (QStringList{QStringLiteral("Aucune sélection"), QStringLiteral("Associé"),
                                         QStringLiteral("Chef de mission"), QStringLiteral("COLLAB_N3"),
                                         QStringLiteral("COLLAB_N4")}));
    QStringList cabinets{QStringLiteral("ancienne ligne")};
    Controle().ViderJournal();
    c->RecupererCabinetsRattacherCollaborateur(QString(), cabinets);
    EXPECT_EQ(cabinets, QStringList{QStringLiteral("Tous les cabinets rattachés")});
    EXPECT_TRUE(Controle().Journal().empty());
    QStringList collaborateurs{QStringLiteral("gardée")};
    c->RecupererCollaborateursParSocGIEtNiveau(0, QStringLiteral("GI1"), collaborateurs);
    EXPECT_EQ(collaborateurs, QStringList{QStringLiteral("gardée")});
    c->RecupererCollaborateursParSocGIEtNiveau(1, QStringLiteral("GI1"), collaborateurs);
    EXPECT_EQ(collaborateurs, (QStringList{QStringLiteral("gardée"), QStringLiteral("JDUPONT-Dupont-Jeanne")}));
}

TEST_P(DialogueOxaClientTest, PortefeuilleCabinetsCompteSystemeEtEnvironnementDuDossier)
{
    auto c = ConnexionConnectee();
    ASSERT_NE(c, nullptr);
    QStringList codes{QStringLiteral("gardé")};
    c->RecupererListeDossierCollaborateurOxaClientSQL(1, QStringLiteral("JDUPONT"), QStringLiteral("CAB1"), codes, false,
                                                      QString(), nullptr);
    // The accounting code where the dossier has one, its code elsewhere; the list is not cleared.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("gardé"), QStringLiteral("C001"), QStringLiteral("D002")}));
    QStringList comptes, comptesCabinet;
    c->RecupererListeDossierCollaborateurOxaClientSQL(1, QStringLiteral("JDUPONT"), QStringLiteral("CAB1"), comptes, true,
                                                      QString(), &comptesCabinet);
    EXPECT_EQ(comptes, (QStringList{QStringLiteral("411BOUL"), QStringLiteral("411GAR")}));
    EXPECT_EQ(comptesCabinet, (QStringList{QStringLiteral("411BOULCAB1-Cabinet Un"), QStringLiteral("411GARCAB1-Cabinet Un")}));

    const TArrayOfKWESociete cabinets = c->ListeCabinetsAutorises();
    ASSERT_EQ(cabinets.size(), 1u);
    EXPECT_EQ(cabinets[0].Code, QStringLiteral("CAB1"));
    EXPECT_EQ(cabinets[0].Nom, QStringLiteral("Cabinet Un"));
    QStringList codeEtNom{QStringLiteral("x")}, code{QStringLiteral("y")};
    c->RecupererListeSocieteAutorisesCollab(QStringLiteral("JDUPONT"), codeEtNom, code);
    EXPECT_EQ(codeEtNom, QStringList{QStringLiteral("CAB1-Cabinet Un")});
    EXPECT_EQ(code, QStringList{QStringLiteral("CAB1")});

    const TKWEConnexionSysteme compte = c->GetCompteKWESys(QStringLiteral("cle-dialogue"));
    EXPECT_EQ(compte.Login, QStringLiteral("kwesys"));
    EXPECT_EQ(compte.Password, QStringLiteral("mdp-systeme"));
    const TKWEConnexionSysteme aucun = c->GetCompteKWESys(QStringLiteral("autre-cle"));
    EXPECT_TRUE(aucun.Login.isEmpty() && aucun.Password.isEmpty());

    const TKWEEnvironnement env = c->RecupererEnvironnementParDossier(QStringLiteral("D001"));
    EXPECT_EQ(env.Numero, QStringLiteral("5"));
    EXPECT_EQ(env.Libelle, QStringLiteral("Env cinq"));
    EXPECT_EQ(env.CodeCabCompta, QStringLiteral("CAB1"));
    EXPECT_TRUE(c->RecupererEnvironnementParDossier(QStringLiteral("XXX")).Numero.isEmpty());
    // Every proxy the operations received was released.
    c.reset();
    EXPECT_TRUE(Controle().Objets().empty());
}

// ---- environments dialogue

// The 30 settings of a record, in the settings text's order.
QStringList ValeursConfigDialogueTest(const TKWEEnvironnement& e)
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return {e.WinProgramme, e.WinCommun, e.WinCompta, e.WinPaie, e.WinGestCab, e.WinEtats, e.WinImages, e.WinTransfert,
            e.WinTemporaire, e.WinRoveRuda, b(e.WinConfigMaj), b(e.WinRecupParamPerso), e.DOSProgramme, e.DOSCompta,
            e.DOSPaie, e.DOSGestCab, e.DOSTemporaire, e.DOSMorIx, QString::number(e.ProgrammeGED), e.VendrixDossier,
            e.VendrixUtilMdp, e.VendrixRechercheDossier, e.VendrixPelmora, e.VendrixSQL, e.GedorimServeur, e.GedorimBase,
            b(e.GedorimForcerCodeCabinet), e.Libelle, e.ImageDeFond, b(e.VerifierMiseAJour)};
}

TKWEEnvironnement EnvironnementDialogueTest()
{
    TKWEEnvironnement e;
    e.Numero = QStringLiteral("3");
    e.Libelle = QStringLiteral("Env trois");
    e.SrvSQLCommuns = QStringLiteral("srv-c");
    e.SrvSQLDossiers = QStringLiteral("srv-d");
    e.SrvSQLCommunsPaie = QStringLiteral("srv-cp");
    e.SrvSQLDossiersPaie = QStringLiteral("srv-dp");
    e.WinProgramme = QStringLiteral("P");
    e.WinCommun = QStringLiteral("C:\\Com \"A\" é");
    e.WinCompta = QStringLiteral("Cpt");
    e.WinPaie = QStringLiteral("Pai");
    e.WinGestCab = QStringLiteral("Gc");
    e.WinEtats = QStringLiteral("Et");
    e.WinImages = QStringLiteral("Im");
    e.WinTransfert = QStringLiteral("Tr");
    e.WinTemporaire = QStringLiteral("Tmp");
    e.WinRoveRuda = QStringLiteral("Rr");
    e.WinConfigMaj = true;
    e.DOSProgramme = QStringLiteral("dp");
    e.DOSCompta = QStringLiteral("dc");
    e.DOSPaie = QStringLiteral("dpa");
    e.DOSGestCab = QStringLiteral("dg");
    e.DOSTemporaire = QStringLiteral("dt");
    e.DOSMorIx = QStringLiteral("dm\n");
    e.ProgrammeGED = 2;
    e.VendrixDossier = QStringLiteral("vd");
    e.VendrixUtilMdp = QStringLiteral("vu");
    e.VendrixRechercheDossier = QStringLiteral("vr");
    e.VendrixPelmora = QStringLiteral("vp");
    e.VendrixSQL = QStringLiteral("vs");
    e.GedorimServeur = QStringLiteral("gs");
    e.GedorimBase = QStringLiteral("gb");
    e.GedorimForcerCodeCabinet = true;
    e.ImageDeFond = QStringLiteral("fond.png");
    e.VerifierMiseAJour = true;
    return e;
}

const char KConfigDoreeDialogueTest[] =
    R"({"WinProgramme":"P","WinCommun":"C:\\Com \"A\" é","WinCompta":"Cpt","WinPaie":"Pai","WinGestCab":"Gc",)"
    R"("WinEtats":"Et","WinImages":"Im","WinTransfert":"Tr","WinTemporaire":"Tmp","WinRoveRuda":"Rr",)"
    R"("WinConfigMaj":true,"WinRecupParamPerso":false,"DOSProgramme":"dp","DOSCompta":"dc","DOSPaie":"dpa",)"
    R"("DOSGestCab":"dg","DOSTemporaire":"dt","DOSMorIx":"dm\n","ProgrammeGED":2,"VendrixDossier":"vd",)"
    R"("VendrixUtilMdp":"vu","VendrixRechercheDossier":"vr","VendrixPelmora":"vp","VendrixSQL":"vs",)"
    R"("GedorimServeur":"gs","GedorimBase":"gb","GedorimForcerCodeCabinet":true,"Libelle":"Env trois",)"
    R"("ImageDeFond":"fond.png","VerifierMiseAJour":true})";

TEST_P(DialogueOxaClientTest, EnvironnementDeployeEtReluAvecSonTexteDeReglages)
{
    auto p = oxa::CreerDialogue<oxa::TKWEProduction>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->EstConnecte());
    ASSERT_TRUE(p->Connecter(QStringLiteral("JDUPONT"), KMotDePasseDialogueTest, QStringLiteral("srv"), QStringLiteral("OXA")));
    EXPECT_TRUE(p->EstConnecte());
    const TKWEEnvironnement ecrit = EnvironnementDialogueTest();
    // The service does not have number 3: it is created.
    ASSERT_TRUE(p->setEnvironnement(ecrit, true));
    const TKWEEnvironnement lu = p->getEnvironnement(QStringLiteral("3"));
    EXPECT_EQ(lu.JsonConfig, QString::fromUtf8(KConfigDoreeDialogueTest));
    EXPECT_EQ(ValeursConfigDialogueTest(lu), ValeursConfigDialogueTest(ecrit));
    EXPECT_EQ(lu.Numero, QStringLiteral("3"));
    EXPECT_TRUE(lu.EstDeployeDansOxaClient);
    EXPECT_EQ(lu.SrvSQLCommuns, QStringLiteral("srv-c"));
    // getEnvironnement leaves the payroll servers empty, the list fills them.
    EXPECT_TRUE(lu.SrvSQLCommunsPaie.isEmpty());
    const TArrayOfKWEEnvironnement liste = p->RecupererEnvironnements();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[1].Numero, QStringLiteral("5"));
    EXPECT_FALSE(liste[1].EstDeployeDansOxaClient);
    EXPECT_EQ(liste[0].SrvSQLDossiersPaie, QStringLiteral("srv-dp"));
    EXPECT_EQ(ValeursConfigDialogueTest(liste[0]), ValeursConfigDialogueTest(ecrit));

    // The settings' label wins over the one stored beside it.
    ASSERT_TRUE(p->TKWEProductionBase::setEnvironnement(QStringLiteral("3"), QStringLiteral("Autre"), QString(), QString(),
                                                        QString(), QString(), lu.JsonConfig));
    EXPECT_EQ(p->TKWEProductionBase::getEnvironnement(QStringLiteral("3")).Libelle, QStringLiteral("Autre"));
    EXPECT_EQ(p->getEnvironnement(QStringLiteral("3")).Libelle, QStringLiteral("Env trois"));

    // Withdrawn: kept, not deployed, its folders empty. The settings text goes as an empty text,
    // never as the null string (which the service keeps as it receives it).
    Controle().ViderJournal();
    ASSERT_TRUE(p->DesactiverDeploiementEnvironnement(ecrit));
    bool jsnSupEcrit = false;
    for (const auto& a : Controle().Journal())
        if (a.Operation == QLatin1String("SetPropValue") && a.Membre == QLatin1String("jsnSup")) {
            jsnSupEcrit = true;
            ASSERT_EQ(a.Arguments.size(), 1u);
            EXPECT_EQ(a.Arguments[0].Type, TTypeValeurNET::String);
            EXPECT_FALSE(a.Arguments[0].Texte.isNull()) << "an empty text, not the null string";
            EXPECT_TRUE(a.Arguments[0].Texte.isEmpty());
        }
    EXPECT_TRUE(jsnSupEcrit);
    const TKWEEnvironnement retire = p->getEnvironnement(QStringLiteral("3"));
    EXPECT_EQ(retire.Numero, QStringLiteral("3"));
    EXPECT_FALSE(retire.EstDeployeDansOxaClient);
    EXPECT_TRUE(retire.WinCommun.isEmpty());

    Controle().ViderJournal();
    const TKWEEnvironnement aucun = p->getEnvironnement(QStringLiteral("-1"));
    EXPECT_TRUE(aucun.Numero.isEmpty());
    EXPECT_TRUE(Controle().Journal().empty());

    EXPECT_TRUE(p->SupprimerEnvironnement(QStringLiteral("3")));
    EXPECT_TRUE(p->getEnvironnement(QStringLiteral("3")).Numero.isEmpty());
    EXPECT_FALSE(p->SupprimerEnvironnement(QStringLiteral("3")));
    EXPECT_EQ(p->GetMessageErreur(), QStringLiteral("Environnement inconnu."));
    // Freeing closes the service's connections.
    Controle().ViderJournal();
    p.reset();
    EXPECT_EQ(Appels(), (QStringList{QStringLiteral("Deconnect"), QStringLiteral("SupprimerConnexionsEnAttente")}));
}

// A settings text as the service holds it and what decoding it gives.
struct TCasConfigEnvDialogue {
    const char* Nom;
    const char* Texte;
    bool Vide;           // the whole record emptied, the error logged
    const char* WinProgramme;
    int ProgrammeGED;
    bool VerifierMiseAJour;
};
KWE_CAS_NOMME(TCasConfigEnvDialogue, Nom)

QString ConfigSansDialogueTest(const char* Cle, const QString& Remplacement = QString())
{
    QJsonObject o = QJsonDocument::fromJson(QByteArray(KConfigDoreeDialogueTest)).object();
    o.remove(QLatin1String(Cle));
    QString texte = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!Remplacement.isEmpty())
        texte.insert(1, Remplacement + QLatin1Char(','));
    return texte;
}

class ConfigEnvDialogueOxaClientTest : public testing::TestWithParam<TCasConfigEnvDialogue> {};

TEST_P(ConfigEnvDialogueOxaClientTest, DecodageDUnTexteDeReglages)
{
    QTemporaryDir temp;
    KWELog::CreerFichierLog(temp.path(), QStringLiteral("config.rpt"));
    const auto& cas = GetParam();
    TKWEEnvironnement e;
    e.Numero = QStringLiteral("3");
    e.Libelle = QStringLiteral("Libellé du service");
    const QString texte = QString::fromUtf8(cas.Texte);
    e.JsonConfig = texte.startsWith(QLatin1String("SANS:")) ? ConfigSansDialogueTest(cas.Texte + 5)
                   : texte.startsWith(QLatin1String("GEDTEXTE")) ? ConfigSansDialogueTest("ProgrammeGED", QStringLiteral("\"ProgrammeGED\":\"2\""))
                                                                 : texte;
    oxa::TKWEProduction::DecoderConfig(e);
    QFile f(KWELog::ObtenirNomFichierErreurEnCours());
    const QString journal = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    if (cas.Vide) {
        EXPECT_TRUE(e.Numero.isEmpty());
        EXPECT_TRUE(e.Libelle.isEmpty());
        EXPECT_TRUE(e.JsonConfig.isEmpty());
        EXPECT_TRUE(journal.contains(QStringLiteral("Erreur dans le format JSon des informations de l'environnement 3 "))) << journal.toStdString();
    } else {
        EXPECT_EQ(e.Numero, QStringLiteral("3"));
        EXPECT_EQ(e.WinProgramme, QString::fromUtf8(cas.WinProgramme));
        EXPECT_EQ(e.ProgrammeGED, cas.ProgrammeGED);
        EXPECT_EQ(e.VerifierMiseAJour, cas.VerifierMiseAJour);
        EXPECT_FALSE(journal.contains(QStringLiteral("Erreur dans le format JSon")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ConfigEnvDialogueOxaClientTest,
    testing::Values(TCasConfigEnvDialogue{"texte_complet", KConfigDoreeDialogueTest, false, "P", 2, true},
                    TCasConfigEnvDialogue{"sans_WinCommun", "SANS:WinCommun", true, "", 0, false},
                    TCasConfigEnvDialogue{"sans_Libelle", "SANS:Libelle", true, "", 0, false},
                    TCasConfigEnvDialogue{"sans_WinProgramme", "SANS:WinProgramme", false, "", 2, true},
                    TCasConfigEnvDialogue{"sans_VerifierMiseAJour", "SANS:VerifierMiseAJour", false, "P", 2, false},
                    TCasConfigEnvDialogue{"ProgrammeGED_en_texte", "GEDTEXTE", false, "P", 0, true},
                    TCasConfigEnvDialogue{"pas_du_JSON", "{\"WinCommun\":", true, "", 0, false},
                    TCasConfigEnvDialogue{"tableau", "[1,2]", true, "", 0, false},
                    TCasConfigEnvDialogue{"texte_vide_inchange", "", false, "", 0, false}),
    kwetest::NomDuCas());

// ---- bookkeeping link and connection strings

TEST_P(DialogueOxaClientTest, LiaisonTulFermeeMemeSansConnexion)
{
    auto l = oxa::CreerDialogue<oxa::TLiaisonTul>();
    ASSERT_NE(l, nullptr);
    Controle().ViderJournal();
    l.reset();
    EXPECT_EQ(Appels(), (QStringList{QStringLiteral("Deconnect"), QStringLiteral("SupprimerConnexionsEnAttente")}));
    EXPECT_TRUE(Controle().Objets().empty());

    // Connected with the run's credentials, through the management layer's maker.
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
    oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(KMotDePasseDialogueTest, 0xA7, false), QStringLiteral("srv"),
                                       QStringLiteral("OXA")});
    oxa::InitialiserDialoguesOxaClient();
    auto liaison = CreerDialogueOxaClientDe<::TLiaisonTul>(TClasseDialogueOxaClient::LiaisonTul);
    ASSERT_NE(liaison, nullptr);
    ASSERT_TRUE(liaison->Connecter());
    EXPECT_TRUE(liaison->VerifierTulActif());
    auto* concret = dynamic_cast<oxa::TLiaisonTul*>(liaison.get());
    ASSERT_NE(concret, nullptr);
    EXPECT_TRUE(concret->DefinirCodeDossier(QStringLiteral("D001")));
    EXPECT_TRUE(concret->VerifierDossierDansTul());
}

TEST_P(DialogueOxaClientTest, ChainesDeConnexionParLeService)
{
    oxa::TKWEERP erp;
    // A text the service refuses: five empty fields.
    const TKWEChaineCnxAES128 refusee = erp.DecrypterChaineConnexion(QStringLiteral("pas-une-chaine"), QStringLiteral("cle"));
    EXPECT_TRUE(refusee.Login.isEmpty() && refusee.MotDePasse.isEmpty() && refusee.Serveur.isEmpty() &&
                refusee.BDD.isEmpty() && refusee.CodeDossier.isEmpty());
    // Enciphered from the stored password form, deciphered with the service's own key.
    const QString chaine = oxa::ChaineConnexionCryptee(QStringLiteral("JDUPONT"), CrypterMotDePasse(QStringLiteral("pw-1"), 0xA7, false),
                                                       QStringLiteral("srv-sql"), QStringLiteral("BASE1"), QStringLiteral("D001"));
    EXPECT_FALSE(chaine.isEmpty());
    EXPECT_FALSE(chaine.contains(QLatin1String("pw-1")));
    const TKWEChaineCnxAES128 lue = erp.DecrypterChaineConnexionSansCle(chaine);
    EXPECT_EQ(lue.Login, QStringLiteral("JDUPONT"));
    EXPECT_EQ(lue.MotDePasse, QStringLiteral("pw-1"));
    EXPECT_EQ(lue.Serveur, QStringLiteral("srv-sql"));
    EXPECT_EQ(lue.BDD, QStringLiteral("BASE1"));
    EXPECT_EQ(lue.CodeDossier, QStringLiteral("D001"));
    // An empty stored password reaches the service empty.
    Controle().ViderJournal();
    erp.CrypterChaineConnexion(QStringLiteral("U"), QString(), QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("D"));
    bool vu = false;
    for (const auto& a : Controle().Journal())
        if (a.Membre == QLatin1String("CrypterChaineConnexion")) {
            vu = true;
            ASSERT_EQ(a.Arguments.size(), 5u);
            EXPECT_EQ(a.Arguments[1], TValeurNET::Chaine(QString()));
        }
    EXPECT_TRUE(vu);
}

// The launch switch "-CONNEXION" without "-KWEID", read through the registered maker with the
// service's own key, for the accounting and the payroll program.
TEST_P(DialogueOxaClientTest, ArgumentDeConnexionDechiffreParLeService)
{
    oxa::InitialiserDialoguesOxaClient();
    const QString chaine = oxa::ChaineConnexionCryptee(QStringLiteral("JDUPONT"), CrypterMotDePasse(KMotDePasseDialogueTest, 0xA7, false),
                                                       QStringLiteral("srv-sql"), QStringLiteral("BASE1"), QStringLiteral("D001"));
    ASSERT_FALSE(chaine.isEmpty());
    for (const auto& [programme, dossier] : {std::pair{"pymcompta.exe", "C001"}, std::pair{"pympaie.exe", "P001"}}) {
        KWEProgramme::DeclarerNomExecutable(QString::fromLatin1(programme));
        KWEParametre::Initialiser({QStringLiteral("-CONNEXION=") + chaine});
        AppliquerArgumentConnexion();
        EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/UTIL=")), QStringLiteral("JDUPONT")) << programme;
        EXPECT_EQ(DecrypterMDP(KWEParametre::Lire(QStringLiteral("/PASSCRYPTE=")), 0xA7), KMotDePasseDialogueTest) << programme;
        EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/SERVER=")), QStringLiteral("srv-sql")) << programme;
        EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE=")), QStringLiteral("BASE1")) << programme;
        EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/DOSSIER=")), QString::fromLatin1(dossier)) << programme;
        // The payroll program takes the accounting firm's code when the payroll one is empty.
        EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CABINET=")), QStringLiteral("CAB1")) << programme;
        EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')), QStringLiteral("5")) << programme;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, DialogueOxaClientTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         NomTransportDialogueTest());

// ---- link failures (no bridge at all)

class LiaisonDialogueOxaClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        KWELog::CreerFichierLog(Temp.path(), QStringLiteral("liaison.rpt"));
        DefinirPontNET(nullptr);
        KWEParametre::Initialiser({});
    }
    QTemporaryDir Temp;
};

TEST_F(LiaisonDialogueOxaClientTest, ErreurDeLiaisonUneFoisParExecutionQuandLeServiceEstConfigure)
{
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires");
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimServeur"), QStringLiteral("srv-ged"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimBase"), QStringLiteral("GED"));
    try {
        oxa::CreerDialogue<oxa::TIConnexion>();
        ADD_FAILURE() << "no link error";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Erreur lors de communication avec OxaClient, la liaison ne peut pas être établie !\r\n")));
        EXPECT_TRUE(e.Message().contains(QLatin1String("(sandbox)")));
    }
    EXPECT_TRUE(oxa::ErreurLiaisonSignalee());
    EXPECT_EQ(oxa::CreerDialogue<oxa::TIConnexion>(), nullptr);
}

TEST_F(LiaisonDialogueOxaClientTest, SansConfigurationLEchecEstTu)
{
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires"),
                        QStringLiteral("GedorimServeur"), QStringLiteral("srv-ged"));
    EXPECT_EQ(oxa::CreerDialogue<oxa::TIConnexion>(), nullptr);
    EXPECT_FALSE(oxa::ErreurLiaisonSignalee());
    // Both switches on the command line configure it as well.
    KWEParametre::Initialiser({QStringLiteral("/SERVER=srv"), QStringLiteral("/BASE=OXA")});
    EXPECT_THROW(oxa::CreerDialogue<oxa::TIConnexion>(), EGestion);
}

TEST_F(LiaisonDialogueOxaClientTest, SectionAbsenteDonneLErreurDeRegistreAChaqueFois)
{
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires");
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimServeur"), QStringLiteral("srv-ged"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimBase"), QStringLiteral("GED"));
    EXPECT_THROW(oxa::CreerDialogue<oxa::TIConnexion>(), EGestion);
    ASSERT_TRUE(oxa::ErreurLiaisonSignalee());
    KWEParametre::Initialiser({QStringLiteral("/CONFIG:7")});
    for (int i = 0; i < 2; ++i) {
        try {
            oxa::CreerDialogue<oxa::TIConnexion>();
            ADD_FAILURE() << "no registry error";
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Impossible de lire la clé de registre \"Software\\MERIL-TASKA\\Global\\Repertoires7\" !"));
        }
    }
}

// ---- error window

struct TCasFenetreErreurOxa {
    const char* Nom;
    const char* Court;
    const char* Complet;
    bool DetailActif;
    const char* Detail;
};
KWE_CAS_NOMME(TCasFenetreErreurOxa, Nom)

class FenetreErreurOxaClientTest : public testing::TestWithParam<TCasFenetreErreurOxa> {};

TEST_P(FenetreErreurOxaClientTest, DetailSelonLesTextes)
{
    const auto& cas = GetParam();
    auto* f = TFormMessageKWEOxaClientCom::Instance();
    bool vu = false;
    kwetest::TScenarioX scenario(QStringLiteral("erreur-oxaclient"), {kwetest::QuandVisible(QStringLiteral("the error window"), *f, [&] {
                                     vu = f->isVisible();
                                     f->SetModalResult(mrCancel);
                                 })});
    f->AfficherFeuille(QStringLiteral("Echec de l'opération"), QString::fromUtf8(cas.Court), QString::fromUtf8(cas.Complet));
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_TRUE(vu);
    EXPECT_EQ(f->XPBitBtnDetail()->isEnabled(), cas.DetailActif);
    EXPECT_EQ(f->MsgErreur(), QString::fromUtf8(cas.Detail));
    EXPECT_EQ(f->StaticTextMessage()->text(), QStringLiteral("Echec de l'opération"));
    EXPECT_EQ(f->XPBitBtnDetail()->Caption(), QStringLiteral("&Détail"));
}

INSTANTIATE_TEST_SUITE_P(Cas, FenetreErreurOxaClientTest,
                         testing::Values(TCasFenetreErreurOxa{"deux_textes_blancs", "  ", " ", false, ""},
                                         TCasFenetreErreurOxa{"texte_court_seul", " Refus ", "", true, "Refus"},
                                         TCasFenetreErreurOxa{"deux_textes", "Refus", " Refus : base fermée ", true,
                                                              "Refus : base fermée"}),
                         kwetest::NomDuCas());

TEST(FenetreErreurOxaClientMacro, RienNEstMontrePendantUneMacro)
{
    QTemporaryDir temp;
    const QString script = temp.filePath(QStringLiteral("macro.txt"));
    kwetest::WriteFile(script, QByteArray("#FORMULAIREQUELCONQUE\nFIN\n"));
    ChargerMacros(script);
    ASSERT_TRUE(EstMacroEnCours());
    struct : ::TDialogueOxaClient {
        QString GetMessageErreur() const override { return QStringLiteral("court"); }
        QString GetMessageErreurComplet() const override { return QStringLiteral("complet"); }
    } dialogue;
    // Would wait for the user if it showed anything.
    oxa::AfficherErreurAvance(dialogue, QStringLiteral("Texte"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QLatin1String("FormMessageKWEOxaClientCom"));
}

}   // namespace
