// The dialogue objects over the stand-in client service, each case in process and over loopback:
// creation (client web-access refusal, trace file, link failures), the error window, the
// connection dialogue and the records it fills.
#include "clientservice/F_MessageKWEOxaClientCom.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "forms/U_Test.h"
#include "forms/mdBUTTONS.h"
#include "platform/win/Registre.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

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
                    "valeurs": {"nom": "Boulangerie", "optionNorvik": "OPT1;OPT2"}},
                   {"code": "D002", "adrid": 102, "societe": "CAB1", "production": {"2": "P002"},
                    "valeurs": {"nom": "Garage"}}],
      "autorisations": [{"collaborateur": "JDUPONT", "dossier": "D001", "produits": [1, 2]},
                        {"collaborateur": "JDUPONT", "dossier": "D002", "produits": [2]}],
      "parametres": [{"produit": 0, "entree": "BaseNomade", "valeur": "NOMADE"}],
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
        if (c)
            EXPECT_TRUE(c->Connecter(QStringLiteral("JDUPONT"), KMotDePasseDialogueTest, QStringLiteral("srv"), Base));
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
    QTimer::singleShot(0, f, [&] {
        vu = f->isVisible();
        f->SetModalResult(mrCancel);
    });
    f->AfficherFeuille(QStringLiteral("Echec de l'opération"), QString::fromUtf8(cas.Court), QString::fromUtf8(cas.Complet));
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
