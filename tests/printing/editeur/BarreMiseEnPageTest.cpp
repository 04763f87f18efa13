// The formatting tool bar over a plain rich edit: its buttons follow the set, the selection and
// the caret; the rich edit's own selection handler still runs once per change.
#include "core/U_KWEException.h"
#include "platform/ui/Form.h"
#include "platform/ui/RichEdit.h"
#include "printing/editeur/U_BarreMiseEnPage.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Fenetre {
    Fenetre()
    {
        auto* l = new QVBoxLayout(&Fiche);
        Barre = new TBarreMiseEnPage(&Fiche);
        Barre->setObjectName(QStringLiteral("BarreMiseEnPage"));
        Edit = new TRichEdit(&Fiche);
        Edit->setObjectName(QStringLiteral("RichEdit"));
        l->addWidget(Barre);
        l->addWidget(Edit);
    }
    QToolButton* Bouton(const char* nom) const { return FindComponentAs<QToolButton>(&Fiche, QLatin1String(nom)); }
    QWidget Fiche;
    TBarreMiseEnPage* Barre;
    TRichEdit* Edit;
};

} // namespace

TEST(BarreMiseEnPage, ButtonsFollowTheSet)
{
    Fenetre f;
    f.Barre->SetListeBouton({BtGras, BtCopier});
    EXPECT_NE(f.Bouton("BitBtnGras"), nullptr);
    EXPECT_NE(f.Bouton("BitBtnCopier"), nullptr);
    EXPECT_EQ(f.Barre->findChildren<TBoutonMiseEnPage*>().size(), 2);
    QToolButton* copier = f.Bouton("BitBtnCopier");
    f.Barre->SetListeBouton({BtGras, BtCopier});   // the same set: nothing new
    EXPECT_EQ(f.Barre->findChildren<TBoutonMiseEnPage*>().size(), 2);
    EXPECT_EQ(f.Bouton("BitBtnCopier"), copier);

    f.Barre->SetListeBouton({BtCopier});
    EXPECT_EQ(f.Bouton("BitBtnGras"), nullptr);
    EXPECT_TRUE(f.Barre->ListeBouton() == TListeBouton{BtCopier});
    // A button deleted from the window leaves the set.
    std::unique_ptr<QToolButton>(f.Bouton("BitBtnCopier")).reset();
    EXPECT_TRUE(f.Barre->ListeBouton().EstVide());
    EXPECT_EQ(f.Barre->findChildren<TBoutonMiseEnPage*>().size(), 0);
}

TEST(BarreMiseEnPage, ButtonsFollowTheCaretAndFormatTheSelection)
{
    Fenetre f;
    int appels = 0;
    f.Edit->OnSelectionChange = [&](QObject* s) { appels += s == f.Edit; };
    f.Barre->SetListeBouton({BtGras, BtItalique, BtSouligne, BtSeparateur1, BtGauche, BtCentrer, BtDroite});
    f.Barre->SetRichEditValide(f.Edit);
    f.Fiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Fiche));
    f.Edit->setFocus();
    QTest::keyClicks(f.Edit, QStringLiteral("gras normal"));
    // Select "gras" with the keys and click bold.
    QTest::keyClick(f.Edit, Qt::Key_Home);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(f.Edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::mouseClick(f.Bouton("BitBtnGras"), Qt::LeftButton);
    QTextCursor c(f.Edit->document());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    // Caret into the bold word, then into plain text.
    QTest::keyClick(f.Edit, Qt::Key_Home);
    QTest::keyClick(f.Edit, Qt::Key_Right);
    EXPECT_TRUE(f.Bouton("BitBtnGras")->isChecked());
    QTest::keyClick(f.Edit, Qt::Key_End);
    EXPECT_FALSE(f.Bouton("BitBtnGras")->isChecked());
    EXPECT_TRUE(f.Bouton("BitBtnGauche")->isChecked());

    // Centred, then Gauche clicked twice (up: nothing, down: left); the rich edit's own handler
    // still runs once for each caret move, and the buttons show the paragraph again.
    QTest::mouseClick(f.Bouton("BitBtnCentrer"), Qt::LeftButton);
    EXPECT_EQ(f.Edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTest::mouseClick(f.Bouton("BitBtnGauche"), Qt::LeftButton);
    EXPECT_EQ(f.Edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTest::mouseClick(f.Bouton("BitBtnGauche"), Qt::LeftButton);
    f.Barre->SetRichEditValide(f.Edit);   // bound again: still one call per change
    appels = 0;
    QTest::keyClick(f.Edit, Qt::Key_Left);
    QTest::keyClick(f.Edit, Qt::Key_Left);
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(f.Edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_TRUE(f.Bouton("BitBtnGauche")->isChecked());
    EXPECT_FALSE(f.Bouton("BitBtnCentrer")->isChecked());
}

TEST(BarreMiseEnPage, OnlyRichEditsCanBeBound)
{
    Fenetre f;
    QPlainTextEdit memo;
    EXPECT_THROW(f.Barre->SetRichEditValide(&memo), EInvalidCast);
    EXPECT_EQ(f.Barre->RichEditValide(), &memo);
    // Clicks without a rich edit do nothing but the click.
    memo.setPlainText(QStringLiteral("abc"));
    memo.selectAll();
    f.Barre->SetListeBouton({BtCouper});
    QTest::mouseClick(f.Bouton("BitBtnCouper"), Qt::LeftButton);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("abc"));
    f.Barre->SetRichEditValide(nullptr);
    EXPECT_EQ(f.Barre->RichEditValide(), nullptr);
}
