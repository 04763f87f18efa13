// The code and label drop-down edit under a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), typed into by xdotool: the edit sits near the
// window's bottom, "a" opens the list above it, Down then Enter picks the second row.
// Screenshots go to the test's output folder.
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] constexpr auto& XDoToolListe = kwecomptax::XDoTool;

[[maybe_unused]] constexpr auto& CaptureListe = kwecomptax::CaptureEcran;

TEST(EditListeX, ListeAuDessusPresDuBas)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Section analytique"));
    fenetre.resize(320, 200);
    auto* edit = new TEditListe(&fenetre);
    edit->setGeometry(20, 165, 100, 24);
    edit->SetListeCode({QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1")});
    edit->SetListeLibelle({QStringLiteral("Atelier"), QStringLiteral("Administration"), QStringLiteral("Bureau")});
    fenetre.show();
    fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, kwetest::KDelaiGenereuxMs));
    edit->FermerListe();

    ASSERT_EQ(XDoToolListe({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("a")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->ListBox()->isVisible(); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(edit->text(), QStringLiteral("A"));
    EXPECT_EQ(edit->ListBox()->count(), 2);
    EXPECT_LT(edit->ListBox()->geometry().bottom(), edit->geometry().top());
    EXPECT_EQ(CaptureListe(QStringLiteral("edit-liste-au-dessus.png")), 0);
    ASSERT_EQ(XDoToolListe({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Down"),
                            QStringLiteral("Return")}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->ListBox()->isVisible(); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(edit->Code(), QStringLiteral("A2"));
    EXPECT_EQ(edit->Libelle(), QStringLiteral("Administration"));
    EXPECT_EQ(CaptureListe(QStringLiteral("edit-liste-choisi.png")), 0);
}

}  // namespace
