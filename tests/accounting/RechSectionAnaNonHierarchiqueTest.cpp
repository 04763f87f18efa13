// The non-hierarchical section picker on a real dossier base, driven by key and mouse events:
// one grid per level sized by the number of levels, the preset rows, the typed codes that select
// grid rows, the grid clicks that fill the fields, and the check that every level is filled.
#include "BancRechSection.h"
#include "accounting/fenetres/analytique/F_RechSectionAnaNonHierarchique.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "core/U_EGestion.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Drives the real window through a callback: a test sets codes and Detail on a
// TRechSectionAnaNonHierarchique, registers its gestures with QuandOuverte, then calls Executer,
// which runs them once the window is open. Registration has to come before Executer, and the
// chosen codes can be read from N1, N2 and N3 only after it returns. Inside the callback, the
// fields, the grids and the level tables must agree on the same section. One test builds the form
// directly instead, to reach errors that the window's own gestures turn into messages. The fixture
// is built anew for each test, so rows deleted in one do not affect the next.
class RechSectionAnaNonHierarchique : public ::testing::Test {
protected:
    RechSectionAnaNonHierarchique()
    {
        // Three levels, non-hierarchical, is the starting point; a test that needs fewer levels
        // calls Niveaux again before opening the window.
        FBanc.Niveaux(3, false);
        // Each row fills a single code column, which makes it a section of that level with no
        // parent. B1 is inserted before A1 and A2 on purpose: a grid in insertion order would fail
        // the order checks.
        for (const auto& [n1, n2, n3, lib] : std::vector<std::array<const char*, 4>>{
                 {"B1", "", "", "Bureau"}, {"A1", "", "", "Atelier"}, {"A2", "", "", "Administration"},
                 {"", "A", "", "Paris"}, {"", "B", "", "Lyon"}, {"", "", "P1", "Poste 1"}})
            FBanc.Section(QString::fromUtf8(n1), QString::fromUtf8(n2), QString::fromUtf8(n3), QString::fromUtf8(lib));
    }
    // Reads a whole column, title row included. A cell without an item gives "<rien>", so a
    // missing cell cannot pass for an empty one.
    static QStringList Colonne(const QTableWidget* g, int c)
    {
        QStringList l;
        for (int r = 0; r < g->rowCount(); ++r)
            l << (g->item(r, c) ? g->item(r, c)->text() : QStringLiteral("<rien>"));
        return l;
    }
    // Gives -1 when no row is selected and also when several are. Row 0 is the title, so the first
    // section is row 1.
    static int LigneChoisie(const QTableWidget* g)
    {
        const auto lignes = g->selectionModel()->selectedRows();
        return lignes.size() == 1 ? lignes.front().row() : -1;
    }
    TBancRechSection FBanc;
};

TEST_F(RechSectionAnaNonHierarchique, DeuxNiveauxDeuxGrilles)
{
    FBanc.Niveaux(2, false);
    TRechSectionAnaNonHierarchique r;
    // The expectations sit in the callback and would silently not run if the window never opened;
    // this flag proves that they ran.
    bool vu = false;
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        vu = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Recherche de section analytique non hierarchisée"));
        EXPECT_EQ(f.GroupBoxNiv1->height(), 200);
        EXPECT_EQ(f.GroupBoxNiv2->height(), 200);
        // A child widget also reports itself invisible when its window is hidden. The check that
        // EditListeN2 is visible shows that level 3 alone is missing.
        EXPECT_FALSE(f.GroupBoxNiv3->isVisible());
        EXPECT_FALSE(f.LabelN3->isVisible());
        EXPECT_FALSE(f.EditListeN3->isVisible());
        EXPECT_TRUE(f.EditListeN2->isVisible());
        // The level labels are the titles.
        EXPECT_EQ(f.LabelN1->text(), QStringLiteral("Activité"));
        // "Atelier" is here the name of level 2, not the section A1 that bears the same label in
        // the level-1 grid.
        EXPECT_EQ(f.GroupBoxNiv2->title(), QStringLiteral("Atelier"));
        // The title row, then the sections in code order.
        EXPECT_EQ(Colonne(f.AdvColumnGridNiv1, 0),
                  (QStringList{QStringLiteral("Code"), QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1")}));
        EXPECT_EQ(Colonne(f.AdvColumnGridNiv1, 1), (QStringList{QStringLiteral("Libellé"), QStringLiteral("Atelier"),
                                                                QStringLiteral("Administration"), QStringLiteral("Bureau")}));
        EXPECT_EQ(Colonne(f.AdvColumnGridNiv2, 0), (QStringList{QStringLiteral("Code"), QStringLiteral("A"), QStringLiteral("B")}));
        EXPECT_EQ(f.AdvColumnGridNiv1->columnWidth(0), 95);
        // The field's list has no title entry, so its positions are one less than the grid rows:
        // A2 is entry 1 here and row 2 in the grid.
        EXPECT_EQ(f.EditListeN1->ListeCode(), (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1")}));
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
    EXPECT_TRUE(vu);
}

TEST_F(RechSectionAnaNonHierarchique, UnEtTroisNiveauxDimensionnentLesGroupes)
{
    FBanc.Niveaux(1, false);
    TRechSectionAnaNonHierarchique r;
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        EXPECT_EQ(f.GroupBoxNiv1->height(), 405);
        EXPECT_FALSE(f.GroupBoxNiv2->isVisible());
        EXPECT_FALSE(f.GroupBoxNiv3->isVisible());
        EXPECT_FALSE(f.LabelN2->isVisible());
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
    // The same object is opened again after the level count changed, so the sizes must be worked
    // out at each opening.
    FBanc.Niveaux(3, false);
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        for (QGroupBox* g : {f.GroupBoxNiv1, f.GroupBoxNiv2, f.GroupBoxNiv3})
            EXPECT_EQ(g->height(), 136);
        EXPECT_TRUE(f.LabelN3->isVisible());
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
}

TEST_F(RechSectionAnaNonHierarchique, LesPresetsSontChoisisDansLesGrilles)
{
    TRechSectionAnaNonHierarchique r;
    // The spaces around the code must be dropped: the row of A2 is found, the field shows "A2" and
    // the result comes back without them.
    r.N1 = QStringLiteral(" A2 ");
    r.N2 = QStringLiteral("B");
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        // Row 0 is the title and row 1 is A1, so A2 is row 2. Level 3 has no preset and must have
        // no selected row.
        EXPECT_EQ(LigneChoisie(f.AdvColumnGridNiv1), 2);
        EXPECT_EQ(LigneChoisie(f.AdvColumnGridNiv2), 2);
        EXPECT_EQ(LigneChoisie(f.AdvColumnGridNiv3), -1);
        EXPECT_EQ(f.EditListeN1->text(), QStringLiteral("A2"));
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(r.Executer());
    // Detail is not set, so OK accepts the empty level 3 and returns it as an empty code.
    EXPECT_EQ(r.N1 + QLatin1Char('|') + r.N2 + QLatin1Char('|') + r.N3, QStringLiteral("A2|B|"));
}

TEST_F(RechSectionAnaNonHierarchique, DetailExigeTousLesNiveaux)
{
    kwetest::RepondeurBoites repondeur;
    TRechSectionAnaNonHierarchique r;
    r.Detail = true;
    // The gap is left in the middle, at level 2, so the refusal has to find the empty level and
    // not just look at the last one.
    r.N1 = QStringLiteral("A1");
    r.N3 = QStringLiteral("P1");
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Vous devez sélectionner tous les niveaux !")});
        EXPECT_TRUE(f.isVisible());
        // focusWidget() of the window is used because hasFocus() is true only while the window is
        // active, which a message box may have changed.
        EXPECT_EQ(f.focusWidget(), f.EditListeN2);
        QApplication::setActiveWindow(&f);
        // A click on the row of B fills level 2.
        const QRect cellule = f.AdvColumnGridNiv2->visualItemRect(f.AdvColumnGridNiv2->item(2, 0));
        // visualItemRect gives viewport coordinates, and the viewport is the widget that receives
        // the clicks, so the event goes there and not to the grid itself.
        QTest::mouseClick(f.AdvColumnGridNiv2->viewport(), Qt::LeftButton, {}, cellule.center());
        EXPECT_EQ(f.EditListeN2->text(), QStringLiteral("B"));
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(r.Executer());
    EXPECT_EQ(r.N1 + QLatin1Char('|') + r.N2 + QLatin1Char('|') + r.N3, QStringLiteral("A1|B|P1"));
    EXPECT_EQ(repondeur.Messages.size(), 1);
}

TEST_F(RechSectionAnaNonHierarchique, UnCodeTapeChoisitLaLigne)
{
    TRechSectionAnaNonHierarchique r;
    r.N1 = QStringLiteral("B1");
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        EXPECT_EQ(LigneChoisie(f.AdvColumnGridNiv1), 3);
        f.EditListeN1->setFocus();
        // Selecting the text makes the typed letter replace the preset; otherwise it would be
        // added to "B1".
        f.EditListeN1->selectAll();
        // The letter is put in upper case and the field keeps just "A", while the grid and TableN1
        // move to the first code beginning with it, A1 in row 1.
        QTest::keyClicks(f.EditListeN1, QStringLiteral("a"));
        EXPECT_EQ(f.EditListeN1->text(), QStringLiteral("A"));
        EXPECT_EQ(LigneChoisie(f.AdvColumnGridNiv1), 1);
        EXPECT_EQ(f.AdvColumnGridNiv1->currentRow(), 1);
        EXPECT_EQ(f.TableN1->FieldByName(QStringLiteral("SEC_N1"))->AsString(), QStringLiteral("A1"));
        QTest::keyClick(f.EditListeN1, Qt::Key_Down);
        QTest::keyClick(f.EditListeN1, Qt::Key_Return);
        EXPECT_EQ(f.EditListeN1->text(), QStringLiteral("A2"));
        QTest::keyClick(f.EditListeN1, Qt::Key_Return);   // the list is closed: the window's OK
    });
    EXPECT_TRUE(r.Executer());
    EXPECT_EQ(r.N1, QStringLiteral("A2"));
}

TEST_F(RechSectionAnaNonHierarchique, UneTableVideMontreSaLigneDeTitreEtUneLigneVide)
{
    // P1 is the only section with a level-3 code, so this empties level 3 alone.
    FBanc.Sql(QStringLiteral("DELETE FROM SECTION_ANA WHERE SEC_N3 <> ''"));
    TRechSectionAnaNonHierarchique r;
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        EXPECT_EQ(Colonne(f.AdvColumnGridNiv3, 0), (QStringList{QStringLiteral("Code"), QString()}));
        EXPECT_EQ(Colonne(f.AdvColumnGridNiv3, 1), (QStringList{QStringLiteral("Libellé"), QString()}));
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
}

TEST_F(RechSectionAnaNonHierarchique, UnCodeDisparuEtUnNiveauHorsLimites)
{
    kwetest::RepondeurBoites repondeur;
    TFormRechSectionAnaNonHierarchique f;
    f.NbNiveauAna = 3;
    f.ChargementAdvColumnGrid(1);
    // The grid now shows a code that the table does not hold, as if the section had been deleted
    // after loading.
    f.AdvColumnGridNiv1->item(1, 0)->setText(QStringLiteral("ZZ"));
    // A click on the row: the error is shown, the window goes on.
    f.AdvColumnGridNiv1->setCurrentCell(1, 0);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Compte \"ZZ\" non trouvé !")});
    // Called directly, the same failure arrives as an exception, not as a message box. ADD_FAILURE
    // is reached only if nothing was thrown.
    try {
        f.ChoisirLigneGrille(1);
        ADD_FAILURE() << "no error for a code no longer in the table";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compte \"ZZ\" non trouvé !"));
    }
    try {
        f.ChargementAdvColumnGrid(4);
        ADD_FAILURE() << "no error for level 4";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le niveau d'analytique n'est pas correct."));
    }
}

TEST_F(RechSectionAnaNonHierarchique, AnnulerApresEffacerGardeLesPresets)
{
    TRechSectionAnaNonHierarchique r;
    r.N1 = QStringLiteral("A1");
    r.N2 = QStringLiteral("A");
    FBanc.QuandOuverte<TFormRechSectionAnaNonHierarchique>([&](TFormRechSectionAnaNonHierarchique& f) {
        QTest::mouseClick(f.BitBtnEffacer, Qt::LeftButton);
        EXPECT_EQ(f.EditListeN1->text() + f.EditListeN2->text(), QString());
        EXPECT_TRUE(f.EditListeN1->ListBox()->isVisible());
        // All three level-1 codes are listed: the erased "A1" no longer filters them.
        EXPECT_EQ(f.EditListeN1->ListBox()->count(), 3);
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
    // The fields were empty when Cancel was clicked, so this shows that they are not copied back
    // to the caller.
    EXPECT_EQ(r.N1 + QLatin1Char('|') + r.N2, QStringLiteral("A1|A"));
}

}  // namespace
