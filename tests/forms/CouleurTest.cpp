// Colour arithmetic and the theme-aware colours without an active theme.
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KWEUtilsTheme.h"
#include "tests/fixtures/TestSupport.h"

#include "forms/U_EditMonnaie.h"

#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>

// Pins down the conversion between stored colour integers and QColor, the per-channel arithmetic
// of KWEUtilsStyle, and what KWEUtilsTheme answers when no theme is active. Stored integers carry
// red in the lowest byte: 8454143 is 0x80FFFF, so red and green are FF and blue is 80. Expected
// values written through CouleurVCL therefore read blue-green-red, while those written as QColor
// read red-green-blue. The last two tests rely on no theme being active when they run.
TEST(Couleur, StoredColourNumbers)
{
    EXPECT_EQ(CouleurVCL(8454143), QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(CouleurVCL(32768), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(CouleurVCL(8453888), QColor(0x00, 0xFF, 0x80));
    EXPECT_FALSE(CouleurVCL(clDefaut).isValid());
    EXPECT_EQ(CouleurVCL(clHighlight), CouleurVCL(int(0xFF00000D)));
    EXPECT_EQ(CouleurEnVCL(QColor(0xFF, 0x80, 0x80)), 0x8080FFu);
}

TEST(Couleur, ShiftClampsEachByte)
{
    using S = KWEUtilsStyle;
    // Each channel saturates instead of wrapping: 0xF0 + 20 is 260 and stops at 255, and below,
    // 0x10 - 20 is -4 and stops at 0.
    EXPECT_EQ(S::EclaircirCouleur(CouleurVCL(0xF0F0F0), 20), CouleurVCL(0xFFFFFF));
    EXPECT_EQ(S::AssombrirCouleur(CouleurVCL(0x101010), 20), CouleurVCL(0x000000));
    // The shift is the product of the two numbers: 10 * 3 = 30 = 0x1E, so 0x10 becomes 0x2E.
    EXPECT_EQ(S::DecalerCouleur(CouleurVCL(0x102030), 10, 3), CouleurVCL(0x2E3E4E));
    QColor transparente(10, 20, 30, 100);
    EXPECT_EQ(S::EclaircirCouleur(transparente, 5).alpha(), 100);
    EXPECT_EQ(S::ObtenirCouleurVertClair(), QColor(0x78, 0xF8, 0x78));
    EXPECT_EQ(S::ObtenirCouleurBleuClair(), QColor(0x5B, 0x5B, 0xFF));
    EXPECT_EQ(S::ObtenirCouleurRougeClair(), QColor(0xFF, 0x46, 0x46));
}

TEST(Couleur, AlternateLightAndNegative)
{
    using S = KWEUtilsStyle;
    EXPECT_EQ(S::DeterminerCouleurAlternative(Qt::white), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(S::DeterminerCouleurAlternative(Qt::black), QColor(0x0A, 0x0A, 0x0A));
    // The second argument multiplies a step of 10: 255 - 3 * 10 = 225 = 0xE1. Zero gives the same
    // result as leaving it out.
    EXPECT_EQ(S::DeterminerCouleurAlternative(Qt::white, 3), QColor(0xE1, 0xE1, 0xE1));
    EXPECT_EQ(S::DeterminerCouleurAlternative(Qt::white, 0), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_TRUE(S::EstCouleurClaire(CouleurVCL(0x808080)));
    // Only the blue byte is one lower than in the line above, which is enough to lose the light
    // verdict.
    EXPECT_FALSE(S::EstCouleurClaire(CouleurVCL(0x7F8080)));
    EXPECT_EQ(S::ObtenirNegatifCouleur(QColor(0x10, 0x80, 0xFF)), QColor(0xEF, 0x7F, 0x00));
}

TEST(Couleur, NamedHueTests)
{
    using S = KWEUtilsStyle;
    EXPECT_TRUE(S::EstCouleurBleu(CouleurVCL(clBlue)));
    EXPECT_TRUE(S::EstCouleurBleu(CouleurVCL(clNavy)));
    EXPECT_TRUE(S::EstCouleurBleu(S::ObtenirCouleurBleuClair()));
    // One step away from clBlue is already refused, so a dominant blue channel alone does not make
    // a colour blue.
    EXPECT_FALSE(S::EstCouleurBleu(QColor(0, 0, 254)));
    EXPECT_TRUE(S::EstCouleurRouge(CouleurVCL(clMaroon)));
    EXPECT_FALSE(S::EstCouleurRouge(CouleurVCL(clBlue)));
    EXPECT_TRUE(S::EstCouleurVert(CouleurVCL(0x78F878)));
    EXPECT_FALSE(S::EstCouleurVert(QColor()));
}

TEST(Couleur, ClassicColoursWithoutTheme)
{
    using T = KWEUtilsTheme;
    EXPECT_EQ(T::ObtenirCouleurMontantPositif(), QColor(Qt::blue));
    EXPECT_EQ(T::ObtenirCouleurMontantNegatif(), QColor(Qt::red));
    EXPECT_EQ(T::ObtenirCouleurTexteGrille(atcSelection), QColor(Qt::white));
    EXPECT_EQ(T::ObtenirCouleurTexteGrille(atcNormal), QColor(Qt::black));
    EXPECT_EQ(T::ObtenirCouleurTexteGrille(atcFixe, QColor(Qt::darkGreen)), QColor(Qt::darkGreen));
    // Even with attSombre passed, the caller's background comes back unchanged.
    EXPECT_EQ(T::ObtenirCouleurFondCellule(atcAlternatif, QColor(0x12, 0x34, 0x56), attSombre),
              QColor(0x12, 0x34, 0x56));
    // White on white stays white: no contrast correction takes place without a theme.
    EXPECT_EQ(T::ObtenirCouleurTexteAuto(Qt::white, Qt::white), QColor(Qt::white));
    EXPECT_EQ(T::ObtenirCouleurFond(QColor(1, 2, 3), afcPanel), QColor(1, 2, 3));
    EXPECT_EQ(T::ObtenirCouleurPourAcrylic(CouleurVCL(0x808080)), CouleurVCL(0x444444));
}

TEST(Couleur, AdaptComponentsToClassicColours)
{
    struct Cas {
        QColor avant;
        QColor apres;
    };
    // Light red and light blue labels take the amount colours; other colours stay.
    for (const Cas& c : {Cas{KWEUtilsStyle::ObtenirCouleurRougeClair(), Qt::red},
                         Cas{KWEUtilsStyle::ObtenirCouleurBleuClair(), Qt::blue},
                         Cas{CouleurVCL(clMaroon), Qt::red}, Cas{Qt::darkGreen, Qt::darkGreen},
                         Cas{Qt::black, Qt::black}}) {
        QLabel label;
        QPalette p = label.palette();
        p.setColor(QPalette::WindowText, c.avant);
        label.setPalette(p);
        KWEUtilsTheme::AdapterComposantsAuTheme(&label);
        EXPECT_EQ(label.palette().color(QPalette::WindowText), c.apres) << c.avant.name().toStdString();
    }
    TEditMonnaie edit;
    // A negative amount calls for red. The green set afterwards would remain if the adaptation did
    // not work the colour out again from the amount.
    edit.SetMontant(Currency(-3));
    QPalette p = edit.palette();
    p.setColor(QPalette::Text, Qt::green);
    edit.setPalette(p);
    KWEUtilsTheme::AdapterComposantsAuTheme(&edit);
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::red));
}
