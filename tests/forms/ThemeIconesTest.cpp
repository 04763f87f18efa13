// The theme module's icon collections (the program's own SVG drawings), the application logo,
// the icon cells of the grids, the colour read from a style element and the grid preparation.
#include "core/U_KWEParametre.h"
#include "forms/D_Theme.h"
#include "forms/U_KWEDessiner.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KWEUtilsTheme.h"
#include "platform/ui/DBGrid.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TSVGIconImageCollection& Collection()
{
    return DataModuleTheme()->SVGIconImageCollection();
}

bool ToutOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 255)
                return false;
    return true;
}

// Every name that the theme's users ask for exists in both sets, at the same place.
TEST(ThemeIcones, BothCollectionsHoldEveryNamedIconAtTheSameIndex)
{
    TDataModuleTheme* theme = DataModuleTheme();
    QStringList noms{QStringLiteral("Commun\\Tri_par_ordre_alphabetique"),
                     QStringLiteral("Commun\\Tri_par_ordre_alphabetique_inverse"),
                     QStringLiteral("LogoApp\\COMPTA"), QStringLiteral("LogoApp\\PAIE"), QStringLiteral("LogoApp\\TOLVANE"),
                     QStringLiteral("LogoApp\\ComptabiliteMenu"), QStringLiteral("LogoApp\\COMPTAWEB")};
    for (const TImageBouton& b : TableImagesBoutons())
        noms << QString::fromUtf8(b.Icone);
    for (const QString& nom : noms) {
        SCOPED_TRACE(nom.toStdString());
        const int i = theme->SVGIconImageCollectionClair().IndexOf(nom);
        ASSERT_GE(i, 0);
        EXPECT_EQ(theme->SVGIconImageCollectionSombre().IndexOf(nom), i);
        EXPECT_EQ(Collection().IndexOf(nom), i);   // no theme applied: the light drawings
        EXPECT_FALSE(theme->SVGIconImageCollectionClair().GetImage(i, 20, 20).isNull());
    }
    // Icons used by number keep their place.
    struct Cas {
        int Index;
        const char* Nom;
    };
    for (const Cas& c : {Cas{1, "Commun\\Infobulle"}, Cas{9, "Commun\\Precedent"}, Cas{10, "Commun\\Suivant"},
                         Cas{137, "Compta\\Haut"}, Cas{138, "Compta\\Bas"}, Cas{350, "Compta\\Position_manuelle"}}) {
        EXPECT_EQ(Collection().Name(c.Index), QString::fromUtf8(c.Nom));
        EXPECT_EQ(theme->SVGIconImageCollectionSombre().Name(c.Index), QString::fromUtf8(c.Nom));
    }
    EXPECT_TRUE(Collection().HasIcon(232));
    // The dark set is drawn for a dark background: same names, other drawings.
    const int imprimer = Collection().IndexOf(QStringLiteral("Commun\\Imprimer"));
    EXPECT_NE(theme->SVGIconImageCollectionSombre().Svg(imprimer), theme->SVGIconImageCollectionClair().Svg(imprimer));
    // A sheet of both sets for a person to look at.
    QImage planche(2 * 10 * 28, 6 * 28, QImage::Format_RGB32);
    planche.fill(Qt::white);
    {
        QPainter p(&planche);
        p.fillRect(QRect(10 * 28, 0, 10 * 28, planche.height()), QColor(0x2D, 0x2D, 0x2D));
        int n = 0;
        for (int i = 0; i < Collection().Count(); ++i) {
            if (!Collection().HasIcon(i))
                continue;
            const QRectF r((n % 10) * 28 + 2, (n / 10) * 28 + 2, 24, 24);
            theme->SVGIconImageCollectionClair().Draw(p, r, i);
            theme->SVGIconImageCollectionSombre().Draw(p, r.translated(10 * 28, 0), i);
            ++n;
        }
    }
    planche.save(kwetest::OutputDir() + QStringLiteral("/icones_theme.png"));
    EXPECT_FALSE(Collection().HasIcon(200));   // a place no icon uses stays empty
    QImage vide(8, 8, QImage::Format_ARGB32);
    vide.fill(Qt::white);
    QPainter p(&vide);
    Collection().Draw(p, QRectF(0, 0, 8, 8), 200);
    EXPECT_EQ(vide.pixelColor(4, 4), QColor(Qt::white));
}

// The logo: the suite's own, or the web one when the command line carries a "/UUID=" value;
// ObtenirImageApplication is that drawing over the background, fully opaque.
TEST(ThemeIcones, LogoFollowsTheUuidSwitch)
{
    struct Cas {
        const char* Nom;
        QStringList Arguments;
        const char* Logo;
    };
    const Cas cas[] = {
        {"no switch", {}, "LogoApp\\TOLVANE"},
        {"empty value", {QStringLiteral("/UUID=")}, "LogoApp\\TOLVANE"},
        {"a value", {QStringLiteral("/UUID=0123456789ABCDEF")}, "LogoApp\\COMPTAWEB"},
    };
    TDataModuleTheme* theme = DataModuleTheme();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        KWEParametre::Initialiser(c.Arguments);
        EXPECT_EQ(theme->NomLogoApp(), QString::fromUtf8(c.Logo));
        const QImage image = theme->ObtenirImageApplication(32, 32, QColor(0x40, 0x80, 0xC0, 0x20));
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_TRUE(ToutOpaque(image));
        QImage attendu(32, 32, QImage::Format_RGB32);
        attendu.fill(QColor(0x40, 0x80, 0xC0));
        {
            QPainter p(&attendu);
            Collection().Draw(p, QRectF(0, 0, 32, 32), Collection().IndexOf(QString::fromUtf8(c.Logo)));
        }
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), attendu);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(0x40, 0x80, 0xC0));   // the corner shows the background
    }
    KWEParametre::Initialiser({});
    const QImage suite = theme->ObtenirImageApplication(32, 32, Qt::white);
    KWEParametre::Initialiser({QStringLiteral("/UUID=0123456789ABCDEF")});
    EXPECT_NE(theme->ObtenirImageApplication(32, 32, Qt::white), suite);
    KWEParametre::Initialiser({});
    suite.scaled(128, 128).save(kwetest::OutputDir() + QStringLiteral("/logo_application.png"));
}

// An icon cell in one colour: only the brush colour, the icon colour and their blends, fully
// opaque; in its own colours it is the collection's drawing; white on a selected row.
TEST(ThemeIcones, IconCellInOneColourOrInItsOwn)
{
    const int index = Collection().IndexOf(QStringLiteral("Commun\\Imprimer"));
    ASSERT_GE(index, 0);
    const QColor fond(255, 255, 200);
    const QColor rouge(200, 0, 0);
    QImage cellule(40, 40, QImage::Format_ARGB32);
    cellule.fill(Qt::transparent);
    {
        QPainter p(&cellule);
        p.setBrush(fond);
        KWEDessiner::Image(p, QRect(10, 10, 20, 20), index, rouge);
    }
    EXPECT_EQ(cellule.pixelColor(5, 5).alpha(), 0);   // outside the cell nothing is drawn
    bool couleurVue = false;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) {
            const QColor c = cellule.pixelColor(x, y);
            ASSERT_EQ(c.alpha(), 255);
            // A blend of the two: green and blue fall together from the background's to 0.
            EXPECT_LE(c.green(), fond.green());
            EXPECT_GE(c.red(), rouge.red() - 1);
            couleurVue = couleurVue || c == rouge;
        }
    EXPECT_TRUE(couleurVue);

    auto dessiner = [&](auto&& appel) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setBrush(Qt::black);
        appel(p);
        return image;
    };
    const QImage propre = dessiner([&](QPainter& p) { KWEDessiner::Image(p, QRect(0, 0, 20, 20), index); });
    const QImage reference = dessiner([&](QPainter& p) { Collection().Draw(p, QRectF(0, 0, 20, 20), index); });
    EXPECT_EQ(propre, reference);
    const QImage selection = dessiner([&](QPainter& p) { KWEDessiner::Image(p, QRect(0, 0, 20, 20), index, true); });
    const QImage blanc = dessiner([&](QPainter& p) { KWEDessiner::Image(p, QRect(0, 0, 20, 20), index, QColor(Qt::white)); });
    EXPECT_EQ(selection, blanc);
    EXPECT_NE(selection, propre);
    // Through a virtual image list: its entry 1 names the icon.
    const QImage virtuelle = dessiner([&](QPainter& p) {
        KWEDessiner::Image(p, QRect(0, 0, 20, 20), 1, QStringList{QStringLiteral("Commun\\Ajouter"),
                                                                  QStringLiteral("Commun\\Imprimer")}, false);
    });
    EXPECT_EQ(virtuelle, propre);
}

TEST(ThemeIcones, ColourOfAStyleElement)
{
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(KWEUtilsStyle::ExtraireCouleurDeTheme(QStyle::PE_PanelItemViewItem,
                                                    QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active),
              palette.color(QPalette::Active, QPalette::Highlight));
    // An element that paints nothing there leaves the picture's white.
    EXPECT_EQ(KWEUtilsStyle::ExtraireCouleurDeTheme(QStyle::PE_PanelItemViewItem, QStyle::State_Enabled),
              QColor(Qt::white));
}

TEST(ThemeIcones, InitialiserGrilleSetsTextAndBandColours)
{
    TDBGrid grille;
    QPalette p = grille.palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::darkGray);
    grille.setPalette(p);
    KWEUtilsTheme::InitialiserGrille(&grille);
    EXPECT_EQ(grille.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(grille.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(grille.palette().color(QPalette::Active, QPalette::AlternateBase), QColor(0xF5, 0xF5, 0xF5));
    QObject autre;
    KWEUtilsTheme::InitialiserGrille(&autre);   // not a grid: nothing happens
    KWEUtilsTheme::InitialiserGrille(nullptr);
}

}  // namespace
