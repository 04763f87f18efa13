// Both section pickers under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g.
// Xvfb and openbox), typed into by xdotool: a tree node chosen by keyboard in the hierarchical
// picker, a typed code selecting a grid row then Cancel in the other one. Screenshots go to the
// test's output folder.
#include "BancRechSection.h"
#include "accounting/fenetres/analytique/F_RechSectionAna.h"
#include "accounting/fenetres/analytique/F_RechSectionAnaNonHierarchique.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace rechsectionanax {

using namespace kwecompta;

[[maybe_unused]] constexpr auto& XDoToolRech = kwecomptax::XDoTool;

int TouchesRech(const QStringList& Touches)
{
    return XDoToolRech(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + Touches);
}

int TaperRech(const QString& Texte)
{
    return XDoToolRech({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), Texte});
}

[[maybe_unused]] constexpr auto& CaptureRech = kwecomptax::CaptureEcran;

// The window gets the X server's keyboard focus from the window manager, and the test waits until
// the server has it there: Qt calls the window active (QuandOuverte sets it so) before that, and
// keys typed meanwhile go to the window that had the focus before (the previous case's, in a full
// run) or nowhere.
bool FocusXRech(QWidget& f)
{
    XDoToolRech({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(f.winId())});
    return QTest::qWaitFor([&] { return kwetest::TScenarioX::FocusClavierSur(f); }, kwetest::KDelaiGenereuxMs);
}

// A click at a point of a widget, placed relative to its window (Qt's global coordinates of a
// window the manager has just placed may lag behind), once the pointer is there.
int ClicRech(QWidget& f, QWidget& Cible, QPoint Point)
{
    const QPoint p = Cible.mapTo(&f, Point);
    return XDoToolRech({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(f.winId()), QStringLiteral("--sync"),
                        QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool SousXRech()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable("xdotool").isEmpty()
           && !QStandardPaths::findExecutable("import").isEmpty();
}

class RechSectionAnaX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SousXRech())
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
        FBanc = std::make_unique<TBancRechSection>();
    }
    std::unique_ptr<TBancRechSection> FBanc;
};

TEST_F(RechSectionAnaX, NoeudChoisiAuClavier)
{
    for (const auto& [n1, n2, n3, lib] : std::vector<std::array<const char*, 4>>{
             {"A", "", "", "Activité A"}, {"A", "AA", "", "Atelier AA"}, {"A", "AA", "AA1", "Poste AA1"},
             {"A", "BB", "", "Atelier BB"}, {"B", "", "", "Activité B"}, {"B", "BA", "", "Atelier B/BA"}})
        FBanc->Section(QString::fromUtf8(n1), QString::fromUtf8(n2), QString::fromUtf8(n3), QString::fromUtf8(lib));
    TRechSectionAna r;
    FBanc->QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, kwetest::KDelaiGenereuxMs));
        ASSERT_TRUE(FocusXRech(f));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs));
        EXPECT_TRUE(f.EditListeN1->ListBox()->isVisible());
        // "b" in level 1 selects the root B (the wait is for B itself: the tree may have a current
        // row before the key arrives).
        ASSERT_EQ(TaperRech(QStringLiteral("b")), 0);
        const auto courant = [&] { return f.TreeViewSection->currentItem() ? f.TreeViewSection->currentItem()->text(0) : QString(); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return courant() == QStringLiteral("B - Activité B"); }, kwetest::KDelaiGenereuxMs)) << courant().toStdString();
        EXPECT_EQ(CaptureRech(QStringLiteral("rech-section-niveau1.png")), 0);
        // A click into the tree (on its first row, A).
        ASSERT_EQ(ClicRech(f, *f.TreeViewSection, QPoint(f.TreeViewSection->width() - 10, 5)), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.TreeViewSection->hasFocus(); }, kwetest::KDelaiGenereuxMs));
        // "+" expands all; Home, then Down twice: A, AA, AA1.
        ASSERT_EQ(TouchesRech({QStringLiteral("plus"), QStringLiteral("Home"), QStringLiteral("Down"), QStringLiteral("Down")}), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.EditListeN3->text() == QStringLiteral("AA1"); }, kwetest::KDelaiGenereuxMs)) << courant().toStdString();
        EXPECT_EQ(CaptureRech(QStringLiteral("rech-section-arbre.png")), 0);
        ASSERT_EQ(TouchesRech({QStringLiteral("Return")}), 0);
    });
    EXPECT_TRUE(r.Executer());
    EXPECT_EQ(r.N1 + QLatin1Char('|') + r.N2 + QLatin1Char('|') + r.N3, QStringLiteral("A|AA|AA1"));
}

TEST_F(RechSectionAnaX, NonHierarchiqueAnnulerApresAvoirParcouru)
{
    FBanc->Niveaux(2, false);
    for (const auto& [n1, n2, lib] : std::vector<std::array<const char*, 3>>{
             {"B1", "", "Bureau"}, {"A1", "", "Atelier"}, {"A2", "", "Administration"}, {"", "P", "Paris"}})
        FBanc->Section(QString::fromUtf8(n1), QString::fromUtf8(n2), QString(), QString::fromUtf8(lib));
    TRechSectionAnaNonHierarchique r;
    r.N1 = QStringLiteral("B1");
    r.N2 = QStringLiteral("P");
    FBanc->QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, kwetest::KDelaiGenereuxMs));
        ASSERT_TRUE(FocusXRech(f));
        EXPECT_EQ(CaptureRech(QStringLiteral("rech-section-nh-presets.png")), 0);
        const QPoint champ = f.EditListeN1->mapTo(&f, f.EditListeN1->rect().center());
        XDoToolRech({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(f.winId()), QStringLiteral("--sync"),
                     QString::number(champ.x()), QString::number(champ.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                     QStringLiteral("3"), QStringLiteral("1")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs));
        ASSERT_EQ(TouchesRech({QStringLiteral("ctrl+a"), QStringLiteral("a")}), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.AdvColumnGridNiv1->currentRow() == 1; }, kwetest::KDelaiGenereuxMs));
        EXPECT_EQ(f.EditListeN1->ListBox()->count(), 2);
        EXPECT_EQ(CaptureRech(QStringLiteral("rech-section-nh-a.png")), 0);
        EXPECT_EQ(ClicRech(f, *f.BitBtnAnnuler, f.BitBtnAnnuler->rect().center()), 0);
    });
    EXPECT_FALSE(r.Executer());
    EXPECT_EQ(r.N1 + QLatin1Char('|') + r.N2, QStringLiteral("B1|P"));
}

}  // namespace rechsectionanax
