// Application zoom: the stored step, the stepping operations, and forms scaled when shown.
#include "core/U_KWERegistre.h"
#include "forms/U_KWEForm.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace {

const QString kCle = QStringLiteral("Software\\MERIL-TASKA\\Global");

// Gives each test a registry of its own in a temporary folder. The fixture is built anew for every
// test, so each one starts with no stored zoom.
class Zoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRegistre.isValid());
        qputenv("KWE_REGISTRE", FRegistre.path().toLocal8Bit());
    }
    // The variable belongs to the whole process: left set, it would point later tests at a folder
    // deleted with the fixture.
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }
    static void Stocker(const QString& texte)
    {
        KWERegistre::Ecrire(HKEY_CURRENT_USER, kCle, QStringLiteral("ZoomAppli"), texte);
    }
    // Gives an empty text when no zoom has been stored.
    static QString Stocke() { return KWERegistre::Lire(HKEY_CURRENT_USER, kCle, QStringLiteral("ZoomAppli")); }
    QTemporaryDir FRegistre;
};

// A form laid out by hand: a 10-point font, a label and a button placed absolutely.
class TFormZoom : public TKWEForm {
public:
    TFormZoom()
    {
        setObjectName(QStringLiteral("FormZoom"));
        QFont f = font();
        // An explicit size keeps the expected fonts independent of the platform's default font.
        f.setPointSizeF(10);
        setFont(f);
        Libelle = new QLabel(QStringLiteral("Matricule du salarié"), this);
        // No layout manages the children, so their geometry changes only when the form scales
        // them.
        Libelle->setGeometry(10, 20, 150, 30);
        Bouton = new QPushButton(QStringLiteral("Valider"), this);
        Bouton->setGeometry(200, 100, 80, 25);
        resize(400, 200);
    }
    QLabel* Libelle;
    QPushButton* Bouton;
};

int DensiteEcran()
{
    return int(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
}

TEST_F(Zoom, CurrentStepFromTheRegistry)
{
    struct Cas {
        const char* stocke;   // nullptr: no value
        int valeur;
        const char* texte;
    };
    // The density is 96 times the percentage, rounded: 110 gives 105.6, so 106, and 120 gives
    // 115.2, so 115. A text that is not a step, such as "115" or "abc", falls back to 100. The
    // absent case must stay first, since nothing removes a value once stored.
    for (const Cas& c : {Cas{nullptr, 96, "100"}, Cas{"100", 96, "100"}, Cas{"110", 106, "110"},
                         Cas{"120", 115, "120"}, Cas{"125", 120, "125"}, Cas{"115", 96, "100"},
                         Cas{"abc", 96, "100"}}) {
        SCOPED_TRACE(c.stocke ? c.stocke : "(absent)");
        if (c.stocke)
            Stocker(QString::fromUtf8(c.stocke));
        const TValeurZoom z = KWEZoom::ObtenirZoomEnCours();
        EXPECT_EQ(z.Valeur, c.valeur);
        EXPECT_EQ(z.Texte, QString::fromUtf8(c.texte));
    }
}

TEST_F(Zoom, SteppingStoresTheNextStepAndStopsAtTheEnds)
{
    KWEZoom::DeZoomer(nullptr);   // at the first step: nothing, not even a stored value
    EXPECT_TRUE(Stocke().isEmpty());
    // From no value, which counts as 100, three steps reach 125; the fourth call leaves it there.
    const char* montee[] = {"110", "120", "125", "125"};
    for (const char* attendu : montee) {
        KWEZoom::Zoomer(nullptr);
        EXPECT_EQ(Stocke(), QString::fromUtf8(attendu));
    }
    KWEZoom::DeZoomer(nullptr);
    EXPECT_EQ(Stocke(), QStringLiteral("120"));
    KWEZoom::Reinitialiser(nullptr);
    // Resetting writes "100" rather than removing the value.
    EXPECT_EQ(Stocke(), QStringLiteral("100"));
}

TEST_F(Zoom, FormShownAt110IsScaledBy106Over96)
{
    // The step must be stored before the form is shown, because showing is what applies it.
    Stocker(QStringLiteral("110"));
    TFormZoom f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const int dpi = DensiteEcran();
    // The target density is a whole number: 106 on a 96 dpi screen, 133 on a 120 dpi one (132.5
    // rounded up). The factor below starts from this rounded value, as the form does.
    const int cible = int(std::lround(106.0 * dpi / 96));
    const double facteur = double(cible) / 96;   // 106 / 96 = 1.104 on a 96 dpi screen
    EXPECT_EQ(f.PixelsPerInch(), cible);
    EXPECT_NEAR(f.font().pointSizeF(), 10 * facteur, 0.01);
    EXPECT_NEAR(f.Libelle->font().pointSizeF(), 10 * facteur, 0.01);   // inherited
    // Position and size are each rounded on their own: at 96 dpi, 10, 20, 150, 30 become 11, 22,
    // 166, 33.
    EXPECT_EQ(f.Libelle->geometry(), QRect(std::lround(10 * facteur), std::lround(20 * facteur),
                                           std::lround(150 * facteur), std::lround(30 * facteur)));
    EXPECT_EQ(f.Bouton->geometry(), QRect(std::lround(200 * facteur), std::lround(100 * facteur),
                                          std::lround(80 * facteur), std::lround(25 * facteur)));
    EXPECT_EQ(f.size(), QSize(std::lround(400 * facteur), std::lround(200 * facteur)));
    // This ratio is not the scaling factor: it divides the unrounded density by 100, so it is 1.06
    // at 96 dpi where the factor is 1.104.
    EXPECT_NEAR(f.RecupererZoom(), 106.0 * dpi / 96 / 100, 1e-9);

    const QString png = QDir(kwetest::OutputDir()).filePath(QStringLiteral("zoom-110.png"));
    ASSERT_TRUE(f.grab().save(png));

    // Shown again at the same zoom: not scaled twice.
    f.hide();
    f.show();
    // At 96 dpi the width stays 166; a second scaling would make it 183.
    EXPECT_EQ(f.Libelle->geometry().width(), std::lround(150 * facteur));
}

TEST_F(Zoom, NoStoredValueKeepsTheLayoutAndZoomerRescalesAtOnce)
{
    TFormZoom f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // On another density the form is already scaled when shown, so the hand-made layout can be
    // checked only at 96 dpi.
    if (DensiteEcran() == 96) {
        EXPECT_EQ(f.Libelle->geometry(), QRect(10, 20, 150, 30));
        EXPECT_DOUBLE_EQ(f.font().pointSizeF(), 10);
    }
    // Starting from the measured density and width keeps the checks below valid on any screen.
    const int depart = f.PixelsPerInch();
    const int largeur = f.Libelle->geometry().width();
    KWEZoom::Zoomer(&f);   // 110: density 106
    const int c110 = int(std::lround(106.0 * DensiteEcran() / 96));
    EXPECT_EQ(f.PixelsPerInch(), c110);
    const long l110 = std::lround(double(largeur) * c110 / depart);
    EXPECT_EQ(f.Libelle->geometry().width(), l110);
    KWEZoom::Zoomer(&f);   // 120: density 115, scaled from the current density
    const int c120 = int(std::lround(115.0 * DensiteEcran() / 96));
    EXPECT_EQ(f.PixelsPerInch(), c120);
    // Each step scales the width already rounded by the previous one: at 96 dpi, 150 becomes 166,
    // then 166 * 115 / 106 gives 180.
    EXPECT_EQ(f.Libelle->geometry().width(), std::lround(double(l110) * c120 / c110));
    KWEZoom::Reinitialiser(&f);
    // Step 100 means density 96 on a 96 dpi screen, hence the screen's own density here.
    EXPECT_EQ(f.PixelsPerInch(), DensiteEcran());
}

}  // namespace
