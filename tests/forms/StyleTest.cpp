// Styled bit button: picture registry, glyph slices and the caption shown.
#include "forms/mdBUTTONS.h"
#include "tests/fixtures/TestSupport.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage Uni(const QColor& c, int w = 20, int h = 20)
{
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

class StyleTest : public ::testing::Test {
protected:
    void SetUp() override { ReferentielImage().Vider(); }
    void TearDown() override { ReferentielImage().Vider(); }
};

TEST_F(StyleTest, TrouverImageDepuisLeLibelle)
{
    TReferentielImage& r = ReferentielImage();
    r.Ajouter(QStringLiteral("imprimer"), Uni(Qt::red));
    r.Ajouter(QStringLiteral("visu écr"), Uni(Qt::green));
    r.Ajouter(QStringLiteral("Imprimer"), Uni(Qt::blue));   // duplicate ignored
    EXPECT_EQ(r.Count(), 2);
    struct Cas {
        const char* nom;
        QString libelle;
        QColor attendu;   // invalid: nothing found
    };
    const std::vector<Cas> cas = {
        {"esperluette_et_points", QStringLiteral("&Imprimer..."), QColor(Qt::red)},
        {"point_retire", QStringLiteral("Visu écr."), QColor(Qt::green)},
        {"absent", QStringLiteral("Fermer la fenêtre"), QColor()},
    };
    for (const auto& c : cas) {
        const QImage i = r.TrouverImage(c.libelle);
        if (c.attendu.isValid()) {
            ASSERT_FALSE(i.isNull()) << c.nom;
            EXPECT_EQ(i.pixelColor(0, 0), c.attendu) << c.nom;
        } else {
            EXPECT_TRUE(i.isNull()) << c.nom;
        }
    }
}

TEST_F(StyleTest, TranchesDeGlyphes)
{
    // A strip of four 10-pixel glyphs: red, green, blue, yellow.
    QImage bande(40, 10, QImage::Format_ARGB32);
    QPainter p(&bande);
    const QColor couleurs[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        p.fillRect(i * 10, 0, 10, 10, couleurs[i]);
    p.end();
    struct Cas {
        TEtatBouton etat;
        int nb;
        QColor attendu;
    };
    for (const Cas c : {Cas{ebNormal, 4, Qt::red}, Cas{ebSurvol, 4, Qt::green}, Cas{ebEnfonce, 4, Qt::blue},
                        Cas{ebDesactive, 4, Qt::yellow}, Cas{ebEnfonce, 2, Qt::red}}) {
        const QImage g = TXPBitBtn::DessinerGlyphe(bande.copy(0, 0, c.nb * 10, 10), c.nb, c.etat);
        EXPECT_EQ(g.width(), 10);
        EXPECT_EQ(g.pixelColor(5, 5), c.attendu) << int(c.etat) << "/" << c.nb;
    }
    // A disabled single glyph is grey: (r + g + b) / 3.
    const QImage gris = TXPBitBtn::DessinerGlyphe(Uni(QColor(90, 30, 180), 8, 8), 1, ebDesactive);
    EXPECT_EQ(gris.pixelColor(1, 1), QColor(100, 100, 100));
    EXPECT_TRUE(TXPBitBtn::DessinerGlyphe(QImage(), 1, ebNormal).isNull());
}

TEST_F(StyleTest, ImageAutoEtLibelleSansPoints)
{
    ReferentielImage().Ajouter(QStringLiteral("imprimer"), Uni(Qt::red));
    TXPBitBtn b;
    b.resize(300, 30);
    b.show();   // resize events reach a shown button
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    b.SetCaption(QStringLiteral("&Imprimer..."));
    ASSERT_FALSE(b.ImageChoisie().isNull());
    EXPECT_EQ(b.ImageChoisie().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(b.text(), QStringLiteral("&Imprimer...")) << "wide enough: caption kept";
    EXPECT_FALSE(b.icon().isNull());

    b.resize(40, 30);
    EXPECT_EQ(b.text(), QStringLiteral("&Imprimer")) << "too narrow: the final ... is dropped";
    EXPECT_EQ(b.Spacing(), 2);

    b.SetImageAuto(false);
    EXPECT_TRUE(b.ImageChoisie().isNull());
    EXPECT_EQ(b.text(), QStringLiteral("&Imprimer..."));
    b.SetGlyph(Uni(Qt::blue, 40, 20), 2);
    EXPECT_EQ(b.ImageChoisie().pixelColor(0, 0), QColor(Qt::blue));
}

}   // namespace
