// Where the dialogs of the quick-entry program open on a machine with two screens: the message
// boxes and the open dialog shown after them (as after a refused file) stand on the screen of the
// window they belong to, whole, their title bar inside it. Run in a process of its own whose
// offscreen platform has two screens side by side.
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include "forms/U_KweMessageDlg.h"
#include "varentry/U_FenetresSaisie.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(DialoguesEcranSaisieTest, SurLEcranDeLaFenetreApresDeuxMessages)
{
    // Two screens of 1280 x 1024 side by side, for the process of its own.
    QTemporaryDir dossier;
    const QString configuration = QDir(dossier.path()).filePath(QStringLiteral("ecrans.json"));
    kwetest::WriteFile(configuration,
                       R"({"screens": [{"name": "A", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96},
                                       {"name": "B", "x": 1280, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}]})");
    const QByteArray plateforme = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configuration));
    const bool fait = kwetest::ExecuteDansUnProcessusAPart();
    qputenv("QT_QPA_PLATFORM", plateforme);
    if (fait)
        return;

    const QList<QScreen*> ecrans = QGuiApplication::screens();
    ASSERT_EQ(ecrans.size(), 2);
    QScreen* second = ecrans.at(1);
    const QRect zone = second->availableGeometry();
    ASSERT_EQ(zone.left(), 1280);
    QDialog fenetre;
    fenetre.setWindowTitle(QStringLiteral("Assistant de saisie rapide des variables"));
    fenetre.setGeometry(zone.adjusted(200, 150, -200, -150));
    // Shown modally, as the program shows it.
    fenetre.setWindowModality(Qt::ApplicationModal);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    ASSERT_EQ(fenetre.screen(), second);

    // Two message boxes in a row, each answered once it shows: where it stood.
    QList<QRect> places;
    QList<QScreen*> ecransBoites;
    for (int i = 0; i < 2; ++i) {
        kwetest::TScenarioX scenario(QStringLiteral("boite-ecran"), {kwetest::QuandBoite(QStringLiteral("the box"), [&](QMessageBox& boite) {
                                         places.append(boite.frameGeometry());
                                         ecransBoites.append(boite.screen());
                                         boite.button(QMessageBox::Ok) ? boite.button(QMessageBox::Ok)->click() : boite.buttons().first()->click();
                                     })});
        AfficherMessageDlg(QStringLiteral("Le fichier n'est pas au bon format !"), mtWarning, {mbOK});
        EXPECT_TRUE(scenario.Reussi());
    }
    ASSERT_EQ(places.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ecransBoites.at(i), second) << i;
        EXPECT_TRUE(zone.contains(places.at(i))) << i << ": " << places.at(i).x() << "," << places.at(i).y();
    }

    // Then the open dialog, placed as the window places it.
    QFileDialog dialogue(&fenetre);
    dialogue.setOption(QFileDialog::DontUseNativeDialog, true);
    AjusterColonnesDialogueFichier(dialogue);
    CentrerDialogueSaisie(dialogue, &fenetre);
    dialogue.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogue));
    QTest::qWait(100);   // the columns adjusted once it shows
    EXPECT_EQ(dialogue.screen(), second);
    EXPECT_TRUE(zone.contains(dialogue.frameGeometry()))
        << dialogue.frameGeometry().x() << "," << dialogue.frameGeometry().y() << " "
        << dialogue.frameGeometry().width() << "x" << dialogue.frameGeometry().height();
    EXPECT_GT(dialogue.geometry().top(), zone.top());
    dialogue.hide();
    fenetre.hide();
}

}   // namespace
