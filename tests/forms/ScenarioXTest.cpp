// The shared scenario runner (tests/fixtures/ScenarioX.h) on the X server: a box that opens late is
// still answered, a box nobody answers inside a modal window fails the case within the guard and
// is closed with its window, and a key left held down fails the case.
#include "forms/U_KweMessageDlg.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <optional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using kwetest::TScenarioX;

// The answer is armed first; the box opens 5 s later, from a delayed action of the program (here a
// timer of the test standing for a click that reaches the window late): it is answered with the
// keyboard once it holds the X server's focus, and the test goes on.
TEST(ScenarioX, UneBoiteOuverteCinqSecondesPlusTardEstRepondue)
{
    if (!kwetest::ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    QString texte;
    int code = -1;
    int reponse = 0;
    TScenarioX boite(QStringLiteral("boite-tardive"),
                     {kwetest::QuandBoiteAuClavier(QStringLiteral("the late question, then Alt+N"), QStringLiteral("alt+n"), &texte,
                                                   QStringLiteral("scenario-boite-tardive.png"), &code)});
    QElapsedTimer chrono;
    chrono.start();
    QTimer::singleShot(5000, [&reponse] {
        reponse = KweMessageDlg::Afficher(QStringLiteral("Voulez-vous continuer ?"), mtConfirmation, mbYesNo);
    });
    EXPECT_TRUE(boite.Attendre());
    EXPECT_GE(chrono.elapsed(), 5000);
    EXPECT_EQ(texte, QStringLiteral("Voulez-vous continuer ?"));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(reponse, int(mrNo));
}

// A step whose action opens a box in its own event loop (as a click on "OK" that asks a question)
// and nobody answers it: the guard fails the case within its delay, naming the step, with a
// screenshot, and closes the box and the modal window, so that the call returns.
TEST(ScenarioX, UneBoiteSansReponseDansUneFenetreModaleEstFermeeParLaGarde)
{
    TForm fenetre;
    fenetre.setWindowTitle(QStringLiteral("Fenêtre modale"));
    fenetre.resize(300, 200);
    int reponse = -1;
    std::optional<TScenarioX> scenario;
    QElapsedTimer chrono;
    chrono.start();
    int resultat = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            scenario.emplace(QStringLiteral("boite-sans-reponse"),
                             std::vector<kwetest::TEtapeX>{kwetest::QuandModale<TForm>(
                                 QStringLiteral("the window, then a question nobody answers"), [&reponse](TForm&) {
                                     reponse = KweMessageDlg::Afficher(QStringLiteral("Sans réponse ?"), mtConfirmation, mbYesNo);
                                 })},
                             2000);
            resultat = fenetre.ShowModal();
        },
        "while waiting on \"the window, then a question nobody answers\" (0 of 1 steps done, in the action of the step); open: "
        "QMessageBox \"Sans réponse ?\"");
    EXPECT_LT(chrono.elapsed(), kwetest::KDelaiGenereuxMs);
    ASSERT_TRUE(scenario);
    EXPECT_TRUE(scenario->Expire);
    // Its own delay, not the default one (the screenshot and the closing that follow take what the
    // machine gives them).
    EXPECT_GE(scenario->CalmeAvantExpirationMs, 2000);
    EXPECT_LT(scenario->CalmeAvantExpirationMs, TScenarioX::KDelaiParDefaut);
    EXPECT_FALSE(scenario->Termine);
    EXPECT_EQ(scenario->Faites, 1u);
    ASSERT_FALSE(scenario->Capture.isEmpty());
    EXPECT_GT(QFileInfo(scenario->Capture).size(), 0);
    EXPECT_NE(reponse, -1);
    EXPECT_EQ(resultat, int(mrCancel));
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_TRUE(kwetest::FenetresModalesOuvertes().isEmpty());
}

// A key pressed and never released (a case stopped between xdotool's keydown and keyup) would reach
// the next case's windows: the check after each case fails the case, names the key and releases it.
TEST(ScenarioX, UneToucheLaisseeEnfonceeFaitEchouerLeCas)
{
    if (!kwetest::ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    EXPECT_TRUE(kwetest::TouchesEnfoncees().isEmpty());
    ASSERT_EQ(kwetest::XDoTool({QStringLiteral("keydown"), QStringLiteral("Shift_L")}), 0);
    EXPECT_EQ(kwetest::TouchesEnfoncees(), QStringList{QStringLiteral("Shift_L")});
    EXPECT_NONFATAL_FAILURE(kwetest::VerifierTouchesRelachees(), "Keys left held down on the X server after the case: Shift_L");
    EXPECT_TRUE(kwetest::TouchesEnfoncees().isEmpty());
}

}   // namespace
