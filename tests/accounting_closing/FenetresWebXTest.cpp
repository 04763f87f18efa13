// The integration progress window and the task note window under a real X server with a window
// manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), driven by xdotool: the error list opened
// by the integration handler closed from the keyboard, and a note typed and saved with Alt+O.
// Screenshots go to the test's output folder.
#include "accounting/web/F_NoteEcr.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"

#include "forms/F_Erreurs.h"
#include "tests/accounting_closing/BancNoteEcr.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool ServeurX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty();
}

int Lancer(const QString& Programme, const QStringList& Arguments)
{
    QProcess p;
    p.start(Programme, Arguments);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

int Capture(const QString& Nom)
{
    QTest::qWait(300);
    return Lancer(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), kwetest::OutputDir() + QLatin1Char('/') + Nom});
}

// Runs Action once, when Pret says the window it waits for is on the screen and active.
void QuandPret(std::function<bool()> Pret, std::function<void()> Action)
{
    auto* minuterie = new QTimer(qApp);
    minuterie->setInterval(100);
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, Pret = std::move(Pret), Action = std::move(Action)] {
        if (!Pret())
            return;
        minuterie->stop();
        minuterie->deleteLater();
        Action();
    });
    minuterie->start();
}

TEST(FenetresWebX, LaListeDErreursDuTraitementFermeeAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    TFormProgressionRecupEcrWeb fenetre;
    int lancements = 0;
    int captureListe = -1, captureProgression = -1;
    fenetre.FSurTraitement = [&](QObject*) {
        ++lancements;
        fenetre.SetMaxBarreEcritures(4);
        fenetre.SetPositionBarreEcritures(3);
        fenetre.SetMaxBarreLet(2);
        fenetre.SetPositionBarreLet(1);
        captureProgression = Capture(QStringLiteral("progression-integration-web.png"));
        TFormErreurs liste;
        liste.setWindowTitle(QStringLiteral("Erreurs d'intégration"));
        liste.ListBoxErreurs()->addItem(QStringLiteral("Ecriture 12 : compte 401000 introuvable"));
        QuandPret([&] { return liste.isVisible() && liste.isActiveWindow(); },
                  [&] {
                      captureListe = Capture(QStringLiteral("progression-liste-erreurs.png"));
                      Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
                  });
        liste.AfficherFeuille();
    };
    QTimer::singleShot(20000, &fenetre, [&] { fenetre.close(); });
    fenetre.Executer();
    EXPECT_EQ(lancements, 1);
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_EQ(captureProgression, 0);
    EXPECT_EQ(captureListe, 0);
}

TEST(FenetresWebX, UneNoteTapeeEtEnregistreeAvecAltO)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    kwecompta::TBancNotes banc(serveur);
    TFormNoteEcr fenetre;
    int captures = 0;
    QuandPret([&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
              [&] {
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                     QStringLiteral("Merci de joindre la facture")});
                  (void)QTest::qWaitFor([&] { return fenetre.MemoNote->toPlainText().size() == 27; }, 5000);
                  captures += Capture(QStringLiteral("note-ecriture-tapee.png")) == 0;
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+o")});
              });
    QTimer::singleShot(30000, &fenetre, [&] { fenetre.close(); });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 21, 0, nullptr, true));
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT TA_SUJET, TA_NOTE, ECR_CODE FROM TACHE")),
              QStringList{QStringLiteral("Ecriture incorrecte|Merci de joindre la facture|21")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT TA_SUJET, TA_NOTE, ECR_CODE FROM TACHE")),
              QStringList{QStringLiteral("Ecriture incorrecte|Merci de joindre la facture|21")});
}

}   // namespace
