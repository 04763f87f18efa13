// The payroll data module's windows under a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), seen and answered from outside by xdotool as a
// user would: the waiting window of the commons' opening, and the box that refuses a dossier
// base older than the update script. Skipped offscreen.
#include "common/U_ListeAppli.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "data/noyau/U_KWEDataBase.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool SousXFenetresPaie()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable("xdotool").isEmpty()
           && !QStandardPaths::findExecutable("import").isEmpty();
}

// Runs a program to its end while the windows keep answering; its exit code and output.
int LancerFenetresPaie(const QString& Programme, const QStringList& Arguments, QByteArray* Sortie = nullptr)
{
    QProcess p;
    p.start(Programme, Arguments);
    if (!p.waitForStarted(10000))
        return -1;
    QElapsedTimer montre;
    montre.start();
    while (p.state() != QProcess::NotRunning && montre.elapsed() < kwetest::KDelaiGenereuxMs)
        QTest::qWait(20);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (Sortie)
        *Sortie = p.readAllStandardOutput();
    return p.exitCode();
}


class FenetresPaieX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SousXFenetresPaie())
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
        FBanc = std::make_unique<kwepaie::TBancModulePaie>();
        kwepaie::TBancModulePaie::DeclarerModulePaie();
    }
    void TearDown() override { FBanc.reset(); }
    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
};

// While the commons open under the module's own waiting window, the window manager shows it with
// its title and text.
TEST_F(FenetresPaieX, LaFenetreDAttenteDesCommuns)
{
    QString titre, texte, trouvee;
    int capture = -1;
    FBanc->Raccords.Pendant = [&] {
        QTest::qWait(300);
        if (QWidget* w = QApplication::activeModalWidget()) {
            titre = w->windowTitle();
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->isVisible() && !l->text().isEmpty())
                    texte += l->text();
        }
        QByteArray sortie;
        LancerFenetresPaie(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Patientez\\.\\.\\.$"}, &sortie);
        trouvee = QString::fromLatin1(sortie).trimmed();
        capture = kwetest::CaptureEcran(QStringLiteral("paie_attente_communs_xvfb.png"), 0);
    };
    FBanc->DefinirRaccords();
    DataModuleBDDPaie()->OuvrirCommun(nullptr);
    EXPECT_EQ(titre, QStringLiteral("Patientez..."));
    EXPECT_TRUE(texte.contains(QStringLiteral("Ouverture des communs (Marvesse)..."))) << texte.toStdString();
    EXPECT_FALSE(trouvee.isEmpty()) << "xdotool finds the window by its title";
    EXPECT_EQ(capture, 0);
    EXPECT_TRUE(DataModuleBDDPaie()->DatabaseC_PAIE()->Connected());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window is gone";
}

// The version box: found by its title, answered with Enter from the keyboard.
TEST_F(FenetresPaieX, LaBoiteDeVersionSeFermeAuClavier)
{
    FBanc->BaseAnnee(2024, {}, 10);
    kwetest::WriteFile(FBanc->RepBase() + QStringLiteral("/DB_D_PAIE.ver"), "D_PAIE=12\r\n#11\r\n#12\r\n");
    DefinirApplisEnCours(TAppli{aCompta, aPaie});
    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    DataModuleBDDPaie()->SetMillesime(2024);
    QString message;
    int code = -1;
    const QString ecran = kwetest::OutputDir() + QStringLiteral("/paie_version_dossier_xvfb.png");
    QFile::remove(ecran);
    kwetest::TScenarioX scenario(QStringLiteral("paie-version"),
                                 {kwetest::QuandBoiteAuClavier(QStringLiteral("the version box, then Return"), QStringLiteral("Return"), &message,
                                                               ecran, &code)});
    EXPECT_FALSE(DataModuleBDDPaie()->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Récupération impossible ! \r\nVotre version de base de données de paie (10)")))
        << message.toStdString();
    EXPECT_FALSE(DataModuleBDDPaie()->DatabaseD_PAIE()->Connected());
}

}   // namespace
