// The start-up wiring of a program: after InitialiserServicesProgramme() the hooks that the
// core and forms layers leave open lead to the real windows and printing services.
#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEException.h"
#include "core/U_KWEExecuter.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_UtilsDivers.h"
#include "core/U_WebPostService_ErreurServeur.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"
#include "forms/U_KweMultiEcrans.h"
#include "forms/U_ServicesImpression.h"
#include "printing/apercu/E_QRTexte.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include "printing/moteur/U_InitialisationProgramme.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class InitialisationProgramme : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FTmpdirAvant = qgetenv("TMPDIR");
        FRegistreAvant = qgetenv("KWE_REGISTRE");
        FLogAvant = KWELog::ObtenirNomFichierErreurEnCours();
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
    }
    void TearDown() override
    {
        // The start-up made the log in this test's folder: it goes back to the file it had.
        if (FLogAvant.isEmpty()) {
            KWELog::CreerFichierLog(QString());
        } else {
            const QFileInfo log(FLogAvant);
            KWELog::CreerFichierLog(log.absolutePath(), log.fileName(), true);
        }
        for (const auto& [nom, valeur] : {std::pair{"TMPDIR", FTmpdirAvant}, std::pair{"KWE_REGISTRE", FRegistreAvant}}) {
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
        }
        KWELog::DefinirSiActive(false);
        KWEParametre::Initialiser({});
        InitialiserProtectionPDF();
        LibererImprimantes();
    }
    QTemporaryDir FDossier;
    QByteArray FTmpdirAvant, FRegistreAvant;
    QString FLogAvant;
};

TEST_F(InitialisationProgramme, LesCrochetsMenentAuxFenetres)
{
    // The wiring stays for the rest of the process: it runs in a process of its own.
    KWE_TEST_ISOLE();
    KWEParametre::Initialiser({QStringLiteral("/CRYPTER-")});
    InitialiserServicesProgramme();

    EXPECT_TRUE(ServicesImpression::EstImprimerTexteEnregistre());
    EXPECT_TRUE(TQRTexte::EstApercuEnregistre());
    EXPECT_NE(CreerFormErreurServeur(), nullptr);
    const TCrochetsDemarrage& crochets = CrochetsDemarrage();
    EXPECT_NE(crochets.InitialiserModuleRTF, nullptr);
    EXPECT_NE(crochets.ChargerTheme, nullptr);
    EXPECT_NE(crochets.ChargerMacros, nullptr);
    // A connection to a database server out of reach waits behind the waiting window.
    auto attenteServeur = TMySQLConnexion::DefinirAttenteServeur({});
    EXPECT_TRUE(static_cast<bool>(attenteServeur));
    TMySQLConnexion::DefinirAttenteServeur(std::move(attenteServeur));
    // The PDF defaults follow the command line read before.
    EXPECT_FALSE(ProtectionPDFParDefaut().Chiffrer);
    EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("ZXLM"));

    // A text listing with preview opens the preview window on it.
    ServicesImpression::ImprimerTexte(QStringLiteral("Balance"), QStringLiteral("Cabinet"), QStringLiteral("Dossier"),
                                      {QStringLiteral("ligne 1")}, true);
    TFormPrevisuGen* apercu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormPrevisuGen*>(w); f && f->isVisible())
            apercu = f;
    ASSERT_NE(apercu, nullptr);
    EXPECT_EQ(apercu->windowTitle(), QStringLiteral("Balance"));
    apercu->close();
}

struct CasMessageInitialisationProgramme {
    const char* nom;
    TKWETypeMessageExecuter type;
    QMessageBox::Icon icone;
};

TEST_F(InitialisationProgramme, LesMessagesDuNoyauArriventDansUneBoite)
{
    // The wiring stays for the rest of the process: it runs in a process of its own.
    KWE_TEST_ISOLE();
    InitialiserServicesProgramme();
    {
        // The start-up warns of the trace mode in a box.
        kwetest::RepondeurBoites repondeur;
        KWEParametre::Initialiser({QStringLiteral("/TRACER")});
        InitialiserApplication();
        EXPECT_EQ(repondeur.Messages,
                  QStringList{QStringLiteral("Mode trace : l'application peut subir quelques ralentissements !")});
        EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Warning});
    }
    for (const CasMessageInitialisationProgramme& c : {CasMessageInitialisationProgramme{"avertissement", kwemeAvertissement, QMessageBox::Warning},
                                CasMessageInitialisationProgramme{"information", kwemeInformation, QMessageBox::Information}}) {
        kwetest::RepondeurBoites repondeur;
        ASSERT_NE(KWEExecuter::AfficherMessage, nullptr);
        KWEExecuter::AfficherMessage(c.type, QString::fromUtf8(c.nom));
        EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8(c.nom)}) << c.nom;
        EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{c.icone}) << c.nom;
    }
}

TEST_F(InitialisationProgramme, LeServiceDeDonneesParleParDesBoitesEtLaFenetreDAttente)
{
    // The wiring stays for the rest of the process: it runs in a process of its own.
    KWE_TEST_ISOLE();
    InitialiserServicesProgramme();
    struct Cas {
        const char* nom;
        std::function<void(const QString&)> crochet;
        QMessageBox::Icon icone;
    };
    for (const Cas& c : {Cas{"erreur", TInterfaceServiceDonnees::AfficherErreur, QMessageBox::Critical},
                         Cas{"avertissement", TInterfaceServiceDonnees::AfficherAvertissement, QMessageBox::Warning},
                         Cas{"fermeture", TInterfaceServiceDonnees::AfficherErreurFermeture, QMessageBox::Critical}}) {
        kwetest::RepondeurBoites repondeur;
        ASSERT_TRUE(c.crochet) << c.nom;
        c.crochet(QString::fromUtf8(c.nom));
        EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8(c.nom)}) << c.nom;
        EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{c.icone}) << c.nom;
    }
    ASSERT_TRUE(TInterfaceServiceDonnees::ExecuterSousAttente);
    bool fait = false;
    TInterfaceServiceDonnees::ExecuterSousAttente([&] { fait = true; });
    EXPECT_TRUE(fait);
    TInterfaceServiceDonnees::AfficherErreur = nullptr;
    TInterfaceServiceDonnees::AfficherAvertissement = nullptr;
    TInterfaceServiceDonnees::AfficherErreurFermeture = nullptr;
    TInterfaceServiceDonnees::ExecuterSousAttente = nullptr;
}

// What a window's click handler raises, as the user meets it once the program is wired: a business
// or data error in the error box, also written to the log; a silent abort, nothing. Either way the
// window goes on answering its other button.
struct CasExceptionGestionnaire {
    const char* Nom;
    std::function<void()> Lever;
    QStringList Messages;   // the boxes shown
};
KWE_CAS_NOMME(CasExceptionGestionnaire, Nom)

TEST_F(InitialisationProgramme, UneExceptionDUnGestionnaireEstAfficheeEtLaFenetreContinue)
{
    // The wiring stays for the rest of the process: it runs in a process of its own.
    KWE_TEST_ISOLE();
    InitialiserServicesProgramme();
    KWEParametre::Initialiser({});
    InitialiserApplication();
    const QString log = KWELog::ObtenirNomFichierErreurEnCours();
    ASSERT_FALSE(log.isEmpty());
    const std::vector<CasExceptionGestionnaire> cas{
        {"gestion", [] { throw EGestion(QStringLiteral("Compte \"41199999\" inexistant !")); },
         {QStringLiteral("Compte \"41199999\" inexistant !")}},
        {"base", [] { throw EKWEException(QStringLiteral("Requete"), QStringLiteral("table TMP_RECUP_KWE_BANQUE absente"), 0); },
         {QStringLiteral("Requete : table TMP_RECUP_KWE_BANQUE absente")}},
        {"abandon", [] { throw EAbort(QString()); }, {}},
        {"autre", [] { throw 42; }, {QStringLiteral("Exception inconnue")}},
    };
    for (const CasExceptionGestionnaire& c : cas) {
        TForm fenetre;
        auto* lever = new QPushButton(QStringLiteral("Lever"), &fenetre);
        auto* suite = new QPushButton(QStringLiteral("Suite"), &fenetre);
        auto* l = new QVBoxLayout(&fenetre);
        l->addWidget(lever);
        l->addWidget(suite);
        int suites = 0;
        QObject::connect(lever, &QPushButton::clicked, &fenetre, [&c] { c.Lever(); });
        QObject::connect(suite, &QPushButton::clicked, &fenetre, [&suites] { ++suites; });
        fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre)) << c.Nom;
        kwetest::RepondeurBoites repondeur;
        QTest::mouseClick(lever, Qt::LeftButton);
        EXPECT_EQ(repondeur.Messages, c.Messages) << c.Nom;
        if (!c.Messages.isEmpty()) {
            EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Critical}) << c.Nom;
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.Nom;
            EXPECT_TRUE(QString::fromLatin1(f.readAll()).contains(c.Messages.front())) << c.Nom;
        }
        QTest::mouseClick(suite, Qt::LeftButton);
        EXPECT_EQ(suites, 1) << c.Nom;
        EXPECT_TRUE(fenetre.isVisible()) << c.Nom;
    }
}

}   // namespace
