// The start-up wiring of a program: after InitialiserServicesProgramme() the hooks that the
// core and forms layers leave open lead to the real windows and printing services.
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEExecuter.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_UtilsDivers.h"
#include "core/U_WebPostService_ErreurServeur.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"
#include "forms/U_KweMultiEcrans.h"
#include "forms/U_ServicesImpression.h"
#include "printing/apercu/E_QRTexte.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include "printing/moteur/U_InitialisationProgramme.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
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

}   // namespace
