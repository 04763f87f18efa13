// Flat routines that draw and show: cell drawing, amounts in labels, the list button.
#include "forms/U_KWEDessiner.h"
#include "forms/U_UtilsDivers_Fenetres.h"
#include "forms/U_UtilsDivers_ValSQL.h"
#include "forms/U_GestionCouleurs.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/fixtures/TestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Draws with the routine and with its target on two images; they must be the same pixels.
template <typename F, typename G>
void Comparer(const char* nom, F routine, G cible)
{
    // Both images start with the same size, format and white fill, so a differing pixel can only
    // come from the drawing itself.
    QImage a(120, 24, QImage::Format_ARGB32), b(120, 24, QImage::Format_ARGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read: a QPainter must no longer be
        // active on an image that is compared.
        QPainter p(&a);
        p.setBrush(QColor(255, 255, 200));
        routine(p);
    }
    {
        QPainter p(&b);
        p.setBrush(QColor(255, 255, 200));
        cible(p);
    }
    EXPECT_EQ(a, b) << nom;
    // Equality alone would also hold if both calls drew nothing; a pixel near the corner that is
    // no longer white rules that out.
    EXPECT_NE(a.pixelColor(1, 1), QColor(Qt::white)) << nom << ": the cell was painted";
}

TEST(UtilsDiversFenetres, DessinerCommeLaCible)
{
    // The amounts below are written with a decimal comma, so the French settings must be in force
    // while both sides draw.
    ScopedFormatSettings fr(TFormatSettings::French());
    const QRect r(0, 0, 120, 24);
    Comparer("monnaie", [&](QPainter& p) { DessinerMonnaie(p, r, QStringLiteral("-1234,5"), true, atcMonnetaire, 2); },
             [&](QPainter& p) { KWEDessiner::Monnaie(p, r, QStringLiteral("-1234,5"), true, atcMonnetaire, 2); });
    Comparer("texte", [&](QPainter& p) { DessinerTexte(p, r, QStringLiteral("Code"), true, taCenter, QColor(0, 128, 0)); },
             [&](QPainter& p) { KWEDessiner::Texte(p, r, QStringLiteral("Code"), true, taCenter, QColor(0, 128, 0)); });
}

TEST(UtilsDiversFenetres, AfficherMontant)
{
    ScopedFormatSettings fr(TFormatSettings::French());
    QLabel l;
    struct Cas {
        const char* nom;
        Currency montant;
        bool avecZero;
        QString texte;
        QColor couleur;
    };
    // Raw amounts count ten-thousandths: 12345000 is 1234.5 and -25000 is -2.5. Zero takes the
    // blue of positive amounts, and avecZero changes only its text.
    const std::vector<Cas> cas = {
        {"positif", Currency::FromRaw(12345000), true, KWEFormater::Nombre(1234.5, atcMonnetaire), QColor(Qt::blue)},
        {"negatif", Currency::FromRaw(-25000), true, KWEFormater::Nombre(-2.5, atcMonnetaire), QColor(Qt::red)},
        {"zero_cache", Currency(0), false, KWEFormater::Nombre(0, atcMonnetaireSansZero), QColor(Qt::blue)},
        {"zero_montre", Currency(0), true, KWEFormater::Nombre(0, atcMonnetaire), QColor(Qt::blue)},
    };
    for (const auto& c : cas) {
        // One label serves all the cases, so each call must replace both text and colour: the zero
        // after the negative amount has to turn the red back to blue.
        AfficherMontant(&l, c.avecZero, c.montant);
        EXPECT_EQ(l.text(), c.texte) << c.nom;
        EXPECT_EQ(l.palette().color(QPalette::WindowText), c.couleur) << c.nom;
    }
    EXPECT_EQ(CouleurJauneZX(), JAUNE_ZX);
    EXPECT_EQ(CouleurRougeZX(), ROUGE_ZX);
    EXPECT_EQ(CouleurVertZX(), VERT_ZX);
}

TEST(UtilsDiversFenetres, BoutonListeOuvreSonMenuSousLui)
{
    QWidget fenetre;
    fenetre.resize(300, 200);
    // The window owns the button through Qt's parent link and deletes it; the menu is a local of
    // the test.
    auto* bouton = new TCBoutonListe(&fenetre);
    bouton->setGeometry(20, 30, 100, 25);
    QMenu menu;
    menu.addAction(QStringLiteral("Choix 1"));
    bouton->SetPopupMenu(&menu);
    fenetre.show();
    // Clicks and global positions need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));

    // The right click comes first, while the menu is still closed; after the left click this check
    // would prove nothing.
    QTest::mouseClick(bouton, Qt::RightButton);
    EXPECT_FALSE(menu.isVisible()) << "a right click opens nothing";
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, kwetest::KDelaiGenereuxMs));
    // The menu's top left corner meets the button's bottom left one: local point (0, 25), which is
    // (20, 55) in the window.
    EXPECT_EQ(menu.pos(), bouton->mapToGlobal(QPoint(0, bouton->height())));
    menu.hide();
}

TEST(UtilsDiversFenetres, LiterauxSQL)
{
    // Raw -12345 is -1.2345, so the sign and all four decimals are compared.
    EXPECT_EQ(ValSQLMonnaie(Currency::FromRaw(-12345)), KWEValSQL::Monnaie(Currency::FromRaw(-12345)));
    EXPECT_EQ(ValSQLDouble(2.5), KWEValSQL::Double(2.5));
    EXPECT_EQ(ValSQLJetBooleen(true), KWEValSQLJet::Dialecte().Booleen(true));
    // The text overload must read "FAUX" as false, not take any non-empty text as true.
    EXPECT_EQ(ValSQLJetBooleen(QStringLiteral("FAUX")), KWEValSQLJet::Dialecte().Booleen(false));
}

}   // namespace
