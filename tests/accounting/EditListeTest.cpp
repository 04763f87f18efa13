// The code and label drop-down edit in a real window, driven by key events: filtering, picking
// with the arrows and Enter, the search by label, the writing of Text, and where the list opens.
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the edit against three code and label pairs, paired by index. Their order as given, by code
// and by label all differ, so the rows read back show which sort is in force. The fixture gives
// each of its tests a new shown window, with the focus on the edit and its list closed. Keys or
// setters then act on the edit, and the outcome is read from its text, its list rows and the
// chosen code and label. The last two tests build their own edit, one inside a dialog and one with
// no parent.
class EditListe : public ::testing::Test {
protected:
    EditListe()
    {
        FFenetre = std::make_unique<QWidget>();
        FFenetre->resize(400, 300);
        FEdit = new TEditListe(FFenetre.get());
        FEdit->setGeometry(10, 10, 120, 24);
        FEdit->SetListeCode({QStringLiteral("B1"), QStringLiteral("A2"), QStringLiteral("A1")});
        FEdit->SetListeLibelle({QStringLiteral("Bureau"), QStringLiteral("Atelier nord"), QStringLiteral("Chantier")});
        FEdit->SetAfficherCode(true);   // sorts by code
        FFenetre->show();
        QApplication::setActiveWindow(FFenetre.get());
        FEdit->setFocus();
        // F4 toggles the list, so a test must start from a closed one whatever taking the focus
        // did; otherwise its first F4 would close the list.
        FEdit->FermerListe();
    }
    // Reads the rows in display order, so one comparison checks both the filter and the sort.
    QStringList Lignes() const
    {
        QStringList l;
        for (int i = 0; i < FEdit->ListBox()->count(); ++i)
            l << FEdit->ListBox()->item(i)->text();
        return l;
    }
    std::unique_ptr<QWidget> FFenetre;
    // Owned by FFenetre through the Qt parent link and destroyed with it; never delete it here.
    TEditListe* FEdit = nullptr;
};

TEST_F(EditListe, FiltreFlecheEtEntree)
{
    EXPECT_EQ(FEdit->toolTip(), QStringLiteral("F4 pour ouvrir ou fermer la liste"));
    // The key is sent without Shift, as "a", and the edit holds "A". The filter keeps A1 and A2,
    // drops B1 and preselects row 0 without completing the text.
    QTest::keyClick(FEdit, Qt::Key_A);
    EXPECT_EQ(FEdit->text(), QStringLiteral("A"));
    ASSERT_TRUE(FEdit->ListBox()->isVisible());
    EXPECT_EQ(Lignes(), (QStringList{QStringLiteral("A1 - Chantier"), QStringLiteral("A2 - Atelier nord")}));
    EXPECT_EQ(FEdit->ListBox()->currentRow(), 0);
    QTest::keyClick(FEdit, Qt::Key_Down);
    EXPECT_EQ(FEdit->text(), QStringLiteral("A2"));
    EXPECT_TRUE(FEdit->ListBox()->isVisible());
    QTest::keyClick(FEdit, Qt::Key_Down);   // on the last row: stays
    EXPECT_EQ(FEdit->text(), QStringLiteral("A2"));
    QTest::keyClick(FEdit, Qt::Key_Return);
    EXPECT_FALSE(FEdit->ListBox()->isVisible());
    EXPECT_EQ(FEdit->Code(), QStringLiteral("A2"));
    EXPECT_EQ(FEdit->Libelle(), QStringLiteral("Atelier nord"));
    // Up on the first row closes the list; F4 opens the whole list, F4 closes it.
    QTest::keyClick(FEdit, Qt::Key_F4);
    // F4 does not filter on the A2 just picked: it empties the text and shows all three rows.
    EXPECT_EQ(Lignes().size(), 3);
    EXPECT_EQ(FEdit->text(), QString());
    QTest::keyClick(FEdit, Qt::Key_Up);
    EXPECT_FALSE(FEdit->ListBox()->isVisible());
    // A refused character ("#") is not typed.
    QTest::keyClicks(FEdit, QStringLiteral("#"));
    EXPECT_EQ(FEdit->text(), QString());
}

TEST_F(EditListe, RechercheParLibelle)
{
    FEdit->SetRechercheParLib(true);
    QTest::keyClicks(FEdit, QStringLiteral("*"));
    // The leading star switches the search to labels; alone it filters nothing, but the rows are
    // now in label order: Atelier nord, Bureau, Chantier.
    EXPECT_EQ(Lignes(), (QStringList{QStringLiteral("A2 - Atelier nord"), QStringLiteral("B1 - Bureau"),
                                     QStringLiteral("A1 - Chantier")}));
    QTest::keyClicks(FEdit, QStringLiteral("ATe"));
    // Unlike a typed code, the label search keeps the case as typed, and "ATe" still matches
    // "Atelier nord".
    EXPECT_EQ(FEdit->text(), QStringLiteral("*ATe"));
    EXPECT_EQ(Lignes(), QStringList{QStringLiteral("A2 - Atelier nord")});
    FEdit->setText(QString());   // back to codes
    EXPECT_EQ(Lignes(), (QStringList{QStringLiteral("A1 - Chantier"), QStringLiteral("A2 - Atelier nord"),
                                     QStringLiteral("B1 - Bureau")}));
}

TEST_F(EditListe, EcrireTexteEtCode)
{
    auto objet = std::make_unique<QObject>();
    // Kept for the comparison below, since objet no longer holds the pointer once moved.
    QObject* o = objet.get();
    // Index 1 is A2 both in the order given (B1, A2, A1) and in code order (A1, A2, B1).
    FEdit->SetObjetCode(1, std::move(objet));   // A2
    FEdit->SetText(QStringLiteral("a2"));
    EXPECT_EQ(FEdit->Code(), QStringLiteral("A2"));
    EXPECT_EQ(FEdit->Libelle(), QStringLiteral("Atelier nord"));
    EXPECT_EQ(FEdit->Data(), o);
    EXPECT_FALSE(FEdit->ListBox()->isVisible());   // a text set by program opens nothing
    // An unknown text leaves no trace of the previous choice: code, label and data are all reset.
    FEdit->SetText(QStringLiteral("Z9"));
    EXPECT_EQ(FEdit->Code(), QString());
    EXPECT_EQ(FEdit->Libelle(), QString());
    EXPECT_EQ(FEdit->Data(), nullptr);
    FEdit->SetCode(QStringLiteral("B1"));
    EXPECT_EQ(FEdit->text(), QStringLiteral("B1"));
    EXPECT_EQ(FEdit->Libelle(), QStringLiteral("Bureau"));
    FEdit->SetCode(QStringLiteral("X"));
    EXPECT_EQ(FEdit->text(), QString());
}

TEST_F(EditListe, EffacerToutSansPreselection)
{
    QTest::keyClicks(FEdit, QStringLiteral("a1"));
    // Closed first, so that finding the list visible later proves that erasing opened it.
    FEdit->FermerListe();
    FEdit->selectAll();
    QTest::keyClick(FEdit, Qt::Key_Backspace);
    EXPECT_EQ(FEdit->text(), QString());
    ASSERT_TRUE(FEdit->ListBox()->isVisible());
    EXPECT_EQ(Lignes().size(), 3);
    // No row is current on an empty text, whereas typing "A" preselects row 0.
    EXPECT_EQ(FEdit->ListBox()->currentRow(), -1);
}

TEST_F(EditListe, PlaceDeLaListe)
{
    QTest::keyClick(FEdit, Qt::Key_F4);
    const QRect dessous = FEdit->ListBox()->geometry();
    // QRect::bottom() is the last row inside: 10 + 24 - 1 = 33. The list therefore starts on the
    // edit's last pixel row.
    EXPECT_EQ(dessous.top(), FEdit->geometry().bottom());
    EXPECT_EQ(dessous.left(), FEdit->geometry().left());
    FEdit->FermerListe();
    // Near the window's bottom: above the edit.
    FEdit->setGeometry(10, 270, 120, 24);
    QTest::keyClick(FEdit, Qt::Key_F4);
    const QRect dessus = FEdit->ListBox()->geometry();
    // The edit's top is 270, so the list's last row is 267 and rows 268 and 269 stay free between
    // them.
    EXPECT_EQ(dessus.bottom() + 1, FEdit->geometry().top() - 2);
    FEdit->FermerListe();
    // Near the right edge with a wide list: right-aligned with the edit.
    FEdit->SetListeLibelle({QStringLiteral("Bureau d'études et de conception générale"), QStringLiteral("Atelier nord"),
                            QStringLiteral("Chantier")});
    FEdit->setGeometry(300, 10, 90, 24);
    QTest::keyClick(FEdit, Qt::Key_F4);
    const QRect droite = FEdit->ListBox()->geometry();
    EXPECT_GT(droite.width(), FEdit->width());
    // The right edge is 300 + 90 - 1 = 389, and the wider list grows leftwards from it.
    EXPECT_EQ(droite.right(), FEdit->geometry().right());
    FEdit->FermerListe();
    FEdit->SetPositionnementAutoListe(false);
    QTest::keyClick(FEdit, Qt::Key_F4);
    // With automatic placement off, the same wide list keeps the edit's left side.
    EXPECT_EQ(FEdit->ListBox()->geometry().left(), 300);
}

TEST_F(EditListe, LignesDessineesParLeGestionnaire)
{
    // The handler paints each row: the chosen one in red, the others in blue, and notes the codes.
    QStringList dessines;
    // The lambda holds dessines by reference while the edit belongs to the fixture, so it must not
    // be called after this test body returns; it is set back to null below.
    FEdit->SetSurListBoxOnDrawItem([&](QListWidget* Liste, int Index, QPainter* Canvas, const QRect& Rect, QStyle::State Etat) {
        EXPECT_EQ(Liste, FEdit->ListBox());
        Canvas->fillRect(Rect, (Etat & QStyle::State_Selected) ? Qt::red : Qt::blue);
        // Index counts the filtered rows, so it is converted to a position in the full list before
        // the code is looked up.
        dessines << FEdit->ListeCode().value(FEdit->IndexListeComplete(Index));
    });
    QTest::keyClick(FEdit, Qt::Key_A);
    ASSERT_EQ(Lignes().size(), 2);
    // Grabbing renders the viewport at once, which calls the handler without waiting for a paint
    // event.
    const QImage image = FEdit->ListBox()->viewport()->grab().toImage();
    const QRect ligne0 = FEdit->ListBox()->visualItemRect(FEdit->ListBox()->item(0));
    const QRect ligne1 = FEdit->ListBox()->visualItemRect(FEdit->ListBox()->item(1));
    // Rows of one height, drawn by the handler.
    EXPECT_EQ(ligne0.height(), ligne1.height());
    EXPECT_EQ(ligne1.top(), ligne0.bottom() + 1);
    // Item rectangles are in logical pixels and the image in device pixels: at a ratio of 2, point
    // (50, 9) is pixel (100, 18).
    const qreal echelle = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor((ligne0.center() * echelle)), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor((ligne1.center() * echelle)), QColor(Qt::blue));
    EXPECT_TRUE(dessines.contains(QStringLiteral("A1")));
    EXPECT_TRUE(dessines.contains(QStringLiteral("A2")));
    EXPECT_FALSE(dessines.contains(QStringLiteral("B1")));
    // Without a handler the list draws its texts again.
    FEdit->SetSurListBoxOnDrawItem(nullptr);
    // Emptied so that any code found after the next grab could only come from a new call of the
    // handler.
    dessines.clear();
    const QImage sans = FEdit->ListBox()->viewport()->grab().toImage();
    EXPECT_TRUE(dessines.isEmpty());
    EXPECT_NE(sans.pixelColor(ligne1.center() * echelle), QColor(Qt::blue));
}

TEST_F(EditListe, EntreeEtEchapListeFermeeVontALaFenetre)
{
    // Inside a dialog: with the list open Enter picks; closed, Enter reaches the default button.
    QDialog dialogue;
    auto* edit = new TEditListe(&dialogue);
    edit->setGeometry(10, 10, 120, 24);
    edit->SetListeCode({QStringLiteral("A1"), QStringLiteral("A2")});
    auto* ok = new QPushButton(QStringLiteral("&OK"), &dialogue);
    ok->setGeometry(10, 200, 80, 24);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialogue, &QDialog::accept);
    dialogue.resize(300, 260);
    dialogue.show();
    QApplication::setActiveWindow(&dialogue);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A);
    ASSERT_TRUE(edit->ListBox()->isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    // The first Enter is used up by the open list; if it also reached the default button, the
    // dialog would already be closed.
    EXPECT_TRUE(dialogue.isVisible());
    EXPECT_EQ(edit->Code(), QStringLiteral("A1"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(dialogue.isVisible());
    EXPECT_EQ(dialogue.result(), QDialog::Accepted);
    dialogue.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialogue.isVisible());
    EXPECT_EQ(dialogue.result(), QDialog::Rejected);
    // Escape rejects the dialog without erasing the code picked earlier.
    EXPECT_EQ(edit->text(), QStringLiteral("A1"));
}

TEST(EditListeCreation, SansParent)
{
    // FAIL is reached only if construction succeeds; it records the failure and returns, so the
    // catch does not hide it.
    try {
        TEditListe e(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le parent doit être un \"TWinControl\" !"));
    }
}

}  // namespace
