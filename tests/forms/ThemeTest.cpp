// The theme module and the named colours.
#include "forms/D_Theme.h"
#include "forms/U_GestionCouleurs.h"
#include "forms/U_KWEUtilsStyle.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Theme, NoStyleIsActiveAndColoursAreLight)
{
    TDataModuleTheme* theme = DataModuleTheme();
    EXPECT_EQ(theme, DataModuleTheme());
    EXPECT_FALSE(theme->EstThemeActif());
    EXPECT_EQ(theme->StyleEnCours(), QString());
    EXPECT_EQ(JAUNE_ZX, QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(Grise_ZX, QColor(0xD7, 0xD7, 0xD7));
    // Applying a style changes nothing here: the platform has no style services.
    theme->AppliquerTheme(tasCompta, true);
    EXPECT_FALSE(theme->EstThemeActif());
    TGestionCouleur::AffecterCouleur();
    EXPECT_EQ(ROUGE_ZX, QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(GRIS_COL, QColor(0xC8, 0xC8, 0xC8));
}

TEST(Theme, ApplicationStyleNames)
{
    EXPECT_EQ(TDataModuleTheme::NomThemeApplication(tasCompta), QStringLiteral("COMPTA"));
    EXPECT_EQ(TDataModuleTheme::NomThemeApplication(tasPaie), QStringLiteral("PAIE"));
    EXPECT_EQ(TDataModuleTheme::NomThemeApplication(tasTolvane), QStringLiteral("TOLVANE"));
    EXPECT_EQ(TDataModuleTheme::NomThemeApplication(TAppStyle(7)), QStringLiteral("TOLVANE"));
    EXPECT_EQ(DataModuleTheme()->ObtenirNomThemeApplication(), QStringLiteral("TOLVANE"));
}

TEST(Theme, AdaptColourToLightVariant)
{
    struct Cas {
        uint32_t depuis;
        uint32_t attendu;
    };
    // Light variant current: dark values become the light value of their row.
    for (const Cas& c : {Cas{0x8D80E4, 0x8080FF}, Cas{0x3E3E3E, 0xD7D7D7}, Cas{0x8080FF, 0x8080FF},
                         Cas{0xBFD3AD, 0xBFD3AD}, Cas{0x123456, 0x123456}}) {
        EXPECT_EQ(TGestionCouleur::AdapterCouleurTheme(CouleurVCL(c.depuis)), CouleurVCL(c.attendu))
            << std::hex << c.depuis;
    }
}

TEST(Theme, NamedColourByText)
{
    EXPECT_EQ(TGestionCouleur::StringToColorZX(QStringLiteral("ROUGE_ZX")), QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(TGestionCouleur::StringToColorZX(QStringLiteral("GRIS_LIGNE_ZX")), QColor(0xF6, 0xF6, 0xF6));
    // The names are compared exactly: a wrong case falls back to Grise_ZX.
    EXPECT_EQ(TGestionCouleur::StringToColorZX(QStringLiteral("grise_zx")), Grise_ZX);
    EXPECT_EQ(TGestionCouleur::StringToColorZX(QStringLiteral("rouge_zx")), Grise_ZX);
    EXPECT_TRUE(TGestionCouleur::EstCouleurZX(QColor(0xFB, 0xF2, 0x84)));
    EXPECT_FALSE(TGestionCouleur::EstCouleurZX(QColor(0xB9, 0xDC, 0xFF)));   // dark JAUNE_ZX
    EXPECT_EQ(TGestionCouleur::Table().size(), 12u);
}

TEST(Theme, UserInitials)
{
    struct Cas {
        const char* prenom;
        const char* nom;
        const char* initiales;
    };
    for (const Cas& c : {Cas{"Jean", "Dupont", "JD"}, Cas{"", "Dupont", "DU"}, Cas{"élodie", "martin", "éM"},
                         Cas{"", "", ""}}) {
        TKWEInfosUtilisateur u;
        u.Prenom = QString::fromUtf8(c.prenom);
        u.Nom = QString::fromUtf8(c.nom);
        EXPECT_EQ(TDataModuleTheme::Initiales(u), QString::fromUtf8(c.initiales));
    }
}

TEST(Theme, UserPictureFromImageOrInitials)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString chemin = dossier.filePath(QStringLiteral("photo.png"));
    QImage photo(10, 10, QImage::Format_RGB32);
    photo.fill(QColor(200, 0, 0));
    ASSERT_TRUE(photo.save(chemin));

    const QColor fond(Qt::white), rond(0, 0, 160), texte(Qt::white);
    TKWEInfosUtilisateur u;
    u.Prenom = QStringLiteral("Jean");
    u.Nom = QStringLiteral("Dupont");
    u.CheminImage = chemin;
    const QImage avecPhoto = DataModuleTheme()->ObtenirImageUtilisateur(u, 40, 40, rond, texte, fond, 14);
    EXPECT_EQ(avecPhoto.size(), QSize(40, 40));
    EXPECT_EQ(QColor(avecPhoto.pixel(0, 0)), fond);          // outside the circle
    EXPECT_EQ(QColor(avecPhoto.pixel(20, 4)), QColor(200, 0, 0));   // inside, near the top

    u.CheminImage = dossier.filePath(QStringLiteral("absente.png"));
    const QImage initiales = DataModuleTheme()->ObtenirImageUtilisateur(u, 40, 40, rond, texte, fond, 14);
    EXPECT_EQ(QColor(initiales.pixel(0, 0)), fond);
    EXPECT_EQ(QColor(initiales.pixel(20, 3)), rond);
    bool texteDessine = false;
    for (int y = 10; y < 30 && !texteDessine; ++y)
        for (int x = 8; x < 32; ++x)
            if (QColor(initiales.pixel(x, y)) == texte)
                texteDessine = true;
    EXPECT_TRUE(texteDessine);
    initiales.save(kwetest::OutputDir() + QStringLiteral("/initiales.png"));
}

TEST(Theme, CaptionKeywordTableAndSortIndicators)
{
    const auto& table = TableImagesBoutons();
    EXPECT_EQ(QString::fromUtf8(table[0].MotCle), QStringLiteral("activer"));
    EXPECT_EQ(QString::fromUtf8(table[25].MotCle), QStringLiteral("générer"));
    EXPECT_EQ(QString::fromUtf8(table[26].MotCle), QStringLiteral("importer"));
    EXPECT_EQ(QString::fromUtf8(table[52].MotCle), QStringLiteral("suppr ecr"));
    EXPECT_EQ(QString::fromUtf8(table[52].Icone), QStringLiteral("Compta\\Supprimer_ecriture"));
    ASSERT_EQ(ImagesTri().size(), 2u);
    EXPECT_EQ(ImagesTri()[0].size(), QSize(16, 16));
    EXPECT_NE(ImagesTri()[0], ImagesTri()[1]);
}
