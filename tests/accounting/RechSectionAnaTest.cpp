// The hierarchical section picker on a real dossier base, driven by key and mouse events: the
// tree of the levels, the code fields that select nodes, the checks when leaving a level, the
// choice of the deepest level, and Cancel keeping the preset chain.
#include "BancRechSection.h"
#include "accounting/fenetres/analytique/F_RechSectionAna.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Checks that the tree and the three code fields stay two views of one chain of codes: making a
// node current fills the fields, and typing in a field moves the tree. A test sets N1, N2, N3,
// Detail or DatabaseName, registers its gestures with QuandOuverte, then calls Executer, whose
// result says whether the chain was replaced. The code BA exists under both A and B, so a level-2
// code identifies a section only together with its parent. Setting DatabaseName makes the picker
// work on another database than the open dossier, where leaving a level follows a different rule.
class RechSectionAna : public ::testing::Test {
protected:
    // Each row carries the codes of its ancestors as well as its own. Niveaux is not called here:
    // a test that does not call it runs with the three levels of the bench.
    RechSectionAna()
    {
        // A with AA (AA1, AA2), BA and BB; B with BA; C alone.
        for (const auto& [n1, n2, n3, lib] : std::vector<std::array<const char*, 4>>{
                 {"A", "", "", "Activité A"}, {"A", "AA", "", "Atelier AA"}, {"A", "AA", "AA1", "Poste AA1"},
                 {"A", "AA", "AA2", "Poste AA2"}, {"A", "BA", "", "Atelier BA"}, {"A", "BB", "", "Atelier BB"},
                 {"B", "", "", "Activité B"}, {"B", "BA", "", "Atelier B/BA"}, {"C", "", "", "Activité C"}})
            FBanc.Section(QString::fromUtf8(n1), QString::fromUtf8(n2), QString::fromUtf8(n3), QString::fromUtf8(lib));
    }
    // The separators keep empty levels visible: a choice that stops at level 2 reads "A|BB|".
    static QString Chaine(const TRechSectionAna& r) { return r.N1 + QLatin1Char('|') + r.N2 + QLatin1Char('|') + r.N3; }
    // A node's text is its code and its label, which tells "BA - Atelier BA" from "BA - Atelier
    // B/BA". The string is empty when no node is current.
    static QString NoeudCourant(const TFormRechSectionAna& f)
    {
        const QTreeWidgetItem* n = f.TreeViewSection->currentItem();
        return n ? n->text(0) : QString();
    }
    TBancRechSection FBanc;
};

TEST_F(RechSectionAna, UnNiveauNeMontreQueLesRacines)
{
    FBanc.Niveaux(1, true);
    TRechSectionAna r;
    bool vu = false;
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        vu = true;
        EXPECT_EQ(f.NbNiveauAna, 1);
        EXPECT_TRUE(f.LabelN1->isVisible());
        EXPECT_EQ(f.LabelN1->text(), QStringLiteral("Niveau 1"));
        EXPECT_FALSE(f.LabelN2->isVisible());
        EXPECT_FALSE(f.EditListeN2->isVisible());
        EXPECT_FALSE(f.LabelN3->isVisible());
        EXPECT_FALSE(f.EditListeN3->isVisible());
        EXPECT_EQ(f.TreeViewSection->topLevelItemCount(), 3);
        // The sections of levels 2 and 3 are still in the base, so the absence of children comes
        // from the level count and not from the data.
        for (int i = 0; i < f.TreeViewSection->topLevelItemCount(); ++i)
            EXPECT_EQ(f.TreeViewSection->topLevelItem(i)->childCount(), 0);
        EXPECT_EQ(f.TreeViewSection->topLevelItem(0)->text(0), QStringLiteral("A - Activité A"));
        // No preset: the level-1 list is open on the roots.
        EXPECT_TRUE(f.EditListeN1->ListBox()->isVisible());
        EXPECT_EQ(f.EditListeN1->ListBox()->count(), 3);
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
    EXPECT_TRUE(vu);
}

TEST_F(RechSectionAna, DetailRefuseUneRacineEnDeuxNiveaux)
{
    FBanc.Niveaux(2, true);
    kwetest::RepondeurBoites repondeur;
    TRechSectionAna r;
    r.Detail = true;
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        EXPECT_EQ(f.TreeViewSection->topLevelItem(0)->childCount(), 3);   // AA, BA, BB; no level 3
        EXPECT_EQ(f.TreeViewSection->topLevelItem(0)->child(0)->childCount(), 0);
        f.TreeViewSection->setFocus();
        f.TreeViewSection->setCurrentItem(f.TreeViewSection->topLevelItem(0));
        // A is at level 1 of 2, so with Detail the OK is refused. The window stays open after the
        // message and the callback has to close it with Cancel.
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Vous devez sélectionner le niveau le plus fin !")});
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());

    // The same object is used again without Detail, so a root can now be accepted.
    r.Detail = false;
    // BA under A comes first in the tree; a search on the level-2 code alone would stop there
    // instead of under B.
    r.N1 = QStringLiteral("B");
    r.N2 = QStringLiteral("BA");
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        // The preset chain selects its node.
        EXPECT_EQ(NoeudCourant(f), QStringLiteral("BA - Atelier B/BA"));
        // Root 2 is C, which has no children. The former BA must leave the level-2 field, or OK
        // would return the chain C|BA, which does not exist.
        f.TreeViewSection->setCurrentItem(f.TreeViewSection->topLevelItem(2));
        EXPECT_EQ(f.EditListeN1->text(), QStringLiteral("C"));
        EXPECT_EQ(f.EditListeN2->text(), QString());
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(r.Executer());
    EXPECT_EQ(Chaine(r), QStringLiteral("C||"));
    // The one message dates from the first opening: accepting the root C added none.
    EXPECT_EQ(repondeur.Messages.size(), 1);
}

TEST_F(RechSectionAna, LesCodesTapesChoisissentLeNoeud)
{
    TRechSectionAna r;
    // The preset puts the tree on C, so the typed letter has to move it to A.
    r.N1 = QStringLiteral("C");
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        f.EditListeN1->setFocus();
        f.EditListeN1->selectAll();
        QTest::keyClicks(f.EditListeN1, QStringLiteral("a"));
        EXPECT_EQ(f.EditListeN1->text(), QStringLiteral("A"));
        EXPECT_EQ(NoeudCourant(f), QStringLiteral("A - Activité A"));
        // Tab to level 2, whose list holds the children of A only.
        QTest::keyClick(f.EditListeN1, Qt::Key_Tab);
        EXPECT_TRUE(f.EditListeN2->hasFocus());
        EXPECT_EQ(f.EditListeN2->ListeCode(), (QStringList{QStringLiteral("AA"), QStringLiteral("BA"), QStringLiteral("BB")}));
        QTest::keyClicks(f.EditListeN2, QStringLiteral("b"));
        // The first node whose chain begins with "AB": BA under A (not BA under B).
        EXPECT_EQ(NoeudCourant(f), QStringLiteral("BA - Atelier BA"));
        EXPECT_EQ(f.TreeViewSection->currentItem()->parent()->text(0), QStringLiteral("A - Activité A"));
        // The list picks BB; the tree follows.
        QTest::keyClick(f.EditListeN2, Qt::Key_Down);
        QTest::keyClick(f.EditListeN2, Qt::Key_Return);
        EXPECT_EQ(f.EditListeN2->text(), QStringLiteral("BB"));
        EXPECT_EQ(NoeudCourant(f), QStringLiteral("BB - Atelier BB"));
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(r.Executer());
    // The result holds BB, taken from the list, and not the "B" that was typed. Level 3 may stay
    // empty because Detail is not set.
    EXPECT_EQ(Chaine(r), QStringLiteral("A|BB|"));
}

TEST_F(RechSectionAna, QuitterUnNiveauHorsChaineVideLesNiveauxSuivants)
{
    TRechSectionAna r;
    r.N1 = QStringLiteral("A");
    r.N2 = QStringLiteral("AA");
    r.N3 = QStringLiteral("AA1");
    // The same gestures run on both databases and only the expected level-2 code differs. Both
    // runs use the same r, so the second starts from A|AA|AA1 only because Cancel left the codes
    // untouched in the first.
    const auto quitterNiveau2 = [&](const QString& N2Attendu) {
        FBanc.QuandOuverte<TFormRechSectionAna>([&, N2Attendu](TFormRechSectionAna& f) {
            // Leaving level 1 for level 2: (A, AA) exists, nothing changes.
            f.EditListeN1->setFocus();
            QTest::keyClick(f.EditListeN1, Qt::Key_Tab);
            EXPECT_TRUE(f.EditListeN2->hasFocus());
            // The two fields are read joined: "AA" followed by "AA1" gives "AAAA1".
            EXPECT_EQ(f.EditListeN2->text() + f.EditListeN3->text(), QStringLiteral("AAAA1"));
            // B under A has no level-3 section AA1.
            f.EditListeN2->selectAll();
            QTest::keyClicks(f.EditListeN2, QStringLiteral("b"));
            // The list is closed so that the field is left with just the typed "B". That is the
            // beginning of BA and BB but not itself a level-2 code under A.
            f.EditListeN2->FermerListe();
            QTest::keyClick(f.EditListeN2, Qt::Key_Tab);
            EXPECT_EQ(f.EditListeN2->text(), N2Attendu);
            EXPECT_EQ(f.EditListeN3->text(), QString());
            EXPECT_EQ(f.EditListeN1->text(), QStringLiteral("A"));
            QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
        });
        EXPECT_FALSE(r.Executer());
    };
    // The open dossier: levels 2 and 3 are emptied.
    quitterNiveau2(QString());
    // Another database: the chain is counted by statement and only level 3 is emptied.
    r.DatabaseName = FBanc.AutreBase();
    quitterNiveau2(QStringLiteral("B"));
    // There, leaving level 1 with a chain that does not exist empties levels 2 and 3.
    r.N1 = QStringLiteral("C");
    // r still holds AA and AA1 from the start, so the preset chain is C, AA, AA1, and C has no
    // section below it.
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        f.EditListeN1->setFocus();
        QTest::keyClick(f.EditListeN1, Qt::Key_Tab);
        EXPECT_EQ(f.EditListeN2->text() + f.EditListeN3->text(), QString());
        QTest::mouseClick(f.BitBtnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
    // The window emptied levels 2 and 3, yet the caller's codes stay as they were set, even though
    // they form no existing chain.
    EXPECT_EQ(Chaine(r), QStringLiteral("C|AA|AA1"));
}

TEST_F(RechSectionAna, UnCodeAvecGuillemetsEstLieDansLesRequetes)
{
    // The code is three characters long: Q, a double quote and a backslash. Pasted into the text
    // of a statement, the quote could end the literal early. The child Z in the next row has to
    // repeat it exactly to hang under it.
    FBanc.Section(QStringLiteral("Q\"\\"), {}, {}, QStringLiteral("Guillemet"));
    FBanc.Section(QStringLiteral("Q\"\\"), QStringLiteral("Z"), {}, QStringLiteral("Sous guillemet"));
    TRechSectionAna r;
    r.DatabaseName = FBanc.AutreBase();
    r.N1 = QStringLiteral("Q\"\\");
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        // The level-2 list of that code comes from a statement with the code bound.
        f.EditListeN2->setFocus();
        EXPECT_EQ(f.EditListeN2->ListeCode(), QStringList{QStringLiteral("Z")});
        QTest::keyClicks(f.EditListeN2, QStringLiteral("z"));
        QTest::keyClick(f.EditListeN2, Qt::Key_Tab);
        EXPECT_EQ(f.EditListeN2->text(), QStringLiteral("Z"));
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(r.Executer());
    // The code comes back with its quote and backslash unchanged, with no escape character added
    // on the way.
    EXPECT_EQ(Chaine(r), QStringLiteral("Q\"\\|Z|"));
}

TEST_F(RechSectionAna, NoeudChoisiAuClavier)
{
    TRechSectionAna r;
    // With Detail set, only a choice at the deepest level can end this test with true; AA2, at
    // level 3, is one.
    r.Detail = true;
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        f.TreeViewSection->setFocus();
        QTest::keyClick(f.TreeViewSection, Qt::Key_Plus);   // expands the whole tree
        EXPECT_TRUE(f.TreeViewSection->topLevelItem(0)->isExpanded());
        // A, AA, AA1, AA2: the fourth node.
        f.TreeViewSection->setCurrentItem(f.TreeViewSection->topLevelItem(0));
        // Down goes from one visible row to the next, so the count relies on the expanded tree.
        // Collapsed, the same keys would go from A to B and C.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(f.TreeViewSection, Qt::Key_Down);
        EXPECT_EQ(NoeudCourant(f), QStringLiteral("AA2 - Poste AA2"));
        EXPECT_EQ(f.EditListeN3->text(), QStringLiteral("AA2"));
        QTest::keyClick(f.TreeViewSection, Qt::Key_Minus);
        EXPECT_FALSE(f.TreeViewSection->topLevelItem(0)->isExpanded());
        // The key collapsed the tree, so A and then AA are expanded again before AA2, the second
        // child of AA, is made current.
        f.TreeViewSection->topLevelItem(0)->setExpanded(true);
        f.TreeViewSection->topLevelItem(0)->child(0)->setExpanded(true);
        f.TreeViewSection->setCurrentItem(f.TreeViewSection->topLevelItem(0)->child(0)->child(1));
        // Return on a node does the work of OK: no button is clicked, yet Executer gives true.
        QTest::keyClick(f.TreeViewSection, Qt::Key_Return);
    });
    EXPECT_TRUE(r.Executer());
    EXPECT_EQ(Chaine(r), QStringLiteral("A|AA|AA2"));
}

TEST_F(RechSectionAna, AnnulerApresAvoirParcouruGardeLaChaine)
{
    TRechSectionAna r;
    r.N1 = QStringLiteral("A");
    r.N2 = QStringLiteral("AA");
    r.N3 = QStringLiteral("AA1");
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        EXPECT_EQ(NoeudCourant(f), QStringLiteral("AA1 - Poste AA1"));
        f.TreeViewSection->setFocus();
        // Root 1 is B. Moving there rewrites the fields of the window, while r must keep its chain
        // until OK.
        f.TreeViewSection->setCurrentItem(f.TreeViewSection->topLevelItem(1));
        EXPECT_EQ(f.EditListeN1->text(), QStringLiteral("B"));
        QTest::mouseClick(f.BitBtnEffacer, Qt::LeftButton);
        // Erasing empties all three levels, not just the one in use, and the level-1 list opens
        // for a new choice.
        EXPECT_EQ(f.EditListeN1->text() + f.EditListeN2->text() + f.EditListeN3->text(), QString());
        EXPECT_TRUE(f.EditListeN1->ListBox()->isVisible());
        QTest::keyClick(f.EditListeN1, Qt::Key_Escape);   // closes the list only
        EXPECT_FALSE(f.EditListeN1->ListBox()->isVisible());
        EXPECT_TRUE(f.isVisible());
        QTest::keyClick(f.EditListeN1, Qt::Key_Escape);   // then the window, as "&Annuler"
    });
    EXPECT_FALSE(r.Executer());
    // Neither the visit to B nor the erased fields reached the caller, since the window was left
    // through Escape.
    EXPECT_EQ(Chaine(r), QStringLiteral("A|AA|AA1"));
}

TEST_F(RechSectionAna, OKSansNoeudFermeCommeAnnule)
{
    // The rows added by the fixture are removed, so the tree has no node and the preset X matches
    // nothing.
    FBanc.Sql(QStringLiteral("DELETE FROM SECTION_ANA"));
    TRechSectionAna r;
    r.N1 = QStringLiteral("X");
    FBanc.QuandOuverte<TFormRechSectionAna>([&](TFormRechSectionAna& f) {
        EXPECT_EQ(f.TreeViewSection->topLevelItemCount(), 0);
        // With no current node there is nothing to return: OK closes the window and Executer gives
        // false, so the caller does not take the unknown X for a choice. X itself stays in N1.
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_FALSE(r.Executer());
    EXPECT_EQ(Chaine(r), QStringLiteral("X||"));
}

}  // namespace
