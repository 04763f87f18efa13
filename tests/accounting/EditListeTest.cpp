// The code and label drop-down edit in a real window, driven by key events: filtering, picking
// with the arrows and Enter, the search by label, the writing of Text, and where the list opens.
#include "accounting/analytique/U_EditListe.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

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
        FEdit->FermerListe();
    }
    QStringList Lignes() const
    {
        QStringList l;
        for (int i = 0; i < FEdit->ListBox()->count(); ++i)
            l << FEdit->ListBox()->item(i)->text();
        return l;
    }
    std::unique_ptr<QWidget> FFenetre;
    TEditListe* FEdit = nullptr;
};

TEST_F(EditListe, FiltreFlecheEtEntree)
{
    EXPECT_EQ(FEdit->toolTip(), QStringLiteral("F4 pour ouvrir ou fermer la liste"));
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
    EXPECT_EQ(Lignes(), (QStringList{QStringLiteral("A2 - Atelier nord"), QStringLiteral("B1 - Bureau"),
                                     QStringLiteral("A1 - Chantier")}));
    QTest::keyClicks(FEdit, QStringLiteral("ATe"));
    EXPECT_EQ(FEdit->text(), QStringLiteral("*ATe"));
    EXPECT_EQ(Lignes(), QStringList{QStringLiteral("A2 - Atelier nord")});
    FEdit->setText(QString());   // back to codes
    EXPECT_EQ(Lignes(), (QStringList{QStringLiteral("A1 - Chantier"), QStringLiteral("A2 - Atelier nord"),
                                     QStringLiteral("B1 - Bureau")}));
}

TEST_F(EditListe, EcrireTexteEtCode)
{
    auto objet = std::make_unique<QObject>();
    QObject* o = objet.get();
    FEdit->SetObjetCode(1, std::move(objet));   // A2
    FEdit->SetText(QStringLiteral("a2"));
    EXPECT_EQ(FEdit->Code(), QStringLiteral("A2"));
    EXPECT_EQ(FEdit->Libelle(), QStringLiteral("Atelier nord"));
    EXPECT_EQ(FEdit->Data(), o);
    EXPECT_FALSE(FEdit->ListBox()->isVisible());   // a text set by program opens nothing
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
    FEdit->FermerListe();
    FEdit->selectAll();
    QTest::keyClick(FEdit, Qt::Key_Backspace);
    EXPECT_EQ(FEdit->text(), QString());
    ASSERT_TRUE(FEdit->ListBox()->isVisible());
    EXPECT_EQ(Lignes().size(), 3);
    EXPECT_EQ(FEdit->ListBox()->currentRow(), -1);
}

TEST_F(EditListe, PlaceDeLaListe)
{
    QTest::keyClick(FEdit, Qt::Key_F4);
    const QRect dessous = FEdit->ListBox()->geometry();
    EXPECT_EQ(dessous.top(), FEdit->geometry().bottom());
    EXPECT_EQ(dessous.left(), FEdit->geometry().left());
    FEdit->FermerListe();
    // Near the window's bottom: above the edit.
    FEdit->setGeometry(10, 270, 120, 24);
    QTest::keyClick(FEdit, Qt::Key_F4);
    const QRect dessus = FEdit->ListBox()->geometry();
    EXPECT_EQ(dessus.bottom() + 1, FEdit->geometry().top() - 2);
    FEdit->FermerListe();
    // Near the right edge with a wide list: right-aligned with the edit.
    FEdit->SetListeLibelle({QStringLiteral("Bureau d'études et de conception générale"), QStringLiteral("Atelier nord"),
                            QStringLiteral("Chantier")});
    FEdit->setGeometry(300, 10, 90, 24);
    QTest::keyClick(FEdit, Qt::Key_F4);
    const QRect droite = FEdit->ListBox()->geometry();
    EXPECT_GT(droite.width(), FEdit->width());
    EXPECT_EQ(droite.right(), FEdit->geometry().right());
    FEdit->FermerListe();
    FEdit->SetPositionnementAutoListe(false);
    QTest::keyClick(FEdit, Qt::Key_F4);
    EXPECT_EQ(FEdit->ListBox()->geometry().left(), 300);
}

TEST(EditListeCreation, SansParent)
{
    try {
        TEditListe e(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le parent doit être un \"TWinControl\" !"));
    }
}

}  // namespace
