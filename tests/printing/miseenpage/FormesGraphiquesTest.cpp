// Graphic components: dotted lines and pens on high-resolution printers checked on drawn pixels,
// the closing line's page rule, charts (series text, values from the fields, drawing) and buttons.
#include "core/U_KWELog.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {
// Sets up a component, gives it a rectangle or bounds, and judges it by what comes out. Shapes and
// charts are drawn through a QPainter onto a white image whose dark or coloured pixels are then
// counted, while the closing line is judged by the rectangle Imprime returns. The chart tests pack
// their series into one text with Serie, and Valeur builds the fields whose codes that text names.
// The pen tests change the shared printer, so they hold an ImprimanteSimulee for as long as they
// draw.
bool SombreFormesGraphiques(const QImage& Image, int x, int y)
{
    return qGray(Image.pixel(x, y)) < 128;
}

// Rows of column x that are dark.
int Epaisseur(const QImage& Image, int x)
{
    int n = 0;
    // The dark rows need not touch: two strokes crossing column x would be added together, so
    // callers pick a column that a single stroke crosses.
    for (int y = 0; y < Image.height(); ++y)
        n += SombreFormesGraphiques(Image, x, y) ? 1 : 0;
    return n;
}

QImage PageFormesGraphiques(int w, int h)
{
    QImage i(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; without the fill the dark counts would depend on
    // leftover memory.
    i.fill(Qt::white);
    return i;
}

// The shared printer at a resolution and printable height, restored afterwards.
class ImprimanteSimulee {
public:
    // The initialiser list saves the margins and the resolution before the body overwrites them.
    ImprimanteSimulee(int Dpi, int Hauteur) : FAvant(Imprimante().InfosMargesImp), FDpi(Imprimante().Printer().resolution())
    {
        Imprimante().Printer().setPageOrientation(QPageLayout::Portrait);
        Imprimante().Printer().setResolution(Dpi);
        Imprimante().InfosMargesImp.Hauteur = Hauteur;
    }
    // Runs even when an assertion leaves the test early, so the next test does not inherit a
    // simulated resolution or height.
    ~ImprimanteSimulee()
    {
        Imprimante().InfosMargesImp = FAvant;
        Imprimante().Printer().setResolution(FDpi);
    }

private:
    // A full copy of the margins, not a reference: the constructor writes into the original.
    TInfosMargesImp FAvant;
    int FDpi;
};
}

TEST(Forme, PointillesAuPasDeQuatreLargeurs)
{
    // A 40-wide component printed: R = (L, T, L + 39, B). Pen 3: squares at L, L + 12, L + 24.
    TCShape s;
    s.SetShape(cstPoints);
    s.SetContour(3);
    QImage page = PageFormesGraphiques(80, 30);
    QPainter p(&page);
    s.Dessiner(p, {10, 10, 49, 20}, diPrevu);
    p.end();
    // Columns where row 19 turns from white to dark, that is the left edge of each square. The
    // step is 4 x 3 = 12, hence 10, 22, 34; a further square would add an entry and fail the
    // comparison.
    std::vector<int> debuts;
    for (int x = 0; x < 80; ++x)
        if (SombreFormesGraphiques(page, x, 19) && !SombreFormesGraphiques(page, x - 1, 19))
            debuts.push_back(x);
    EXPECT_EQ(debuts, (std::vector<int>{10, 22, 34}));
    // Each square is 3 by 3, ending on the bottom edge.
    EXPECT_EQ(Epaisseur(page, 11), 3);
    // With the count of 3 above, these pixels place the square at columns 10 to 12 and rows 17 to
    // 19: row 16 and column 13 are clear, and so is row 20, the B of the rectangle.
    EXPECT_TRUE(SombreFormesGraphiques(page, 12, 17));
    EXPECT_FALSE(SombreFormesGraphiques(page, 13, 19));
    EXPECT_FALSE(SombreFormesGraphiques(page, 11, 16));
}

// One pen case: the printer's resolution and printable height, the pen width asked for (contour)
// and the thickness in pixels expected on the image (epaisseur).
struct CasStylo {
    const char* nom;
    int dpi, hauteur, contour, epaisseur;
};
KWE_CAS_NOMME(CasStylo, nom)
class StyloImprimante : public ::testing::TestWithParam<CasStylo> {};

TEST_P(StyloImprimante, EpaisseurDuTrait)
{
    const CasStylo& cas = GetParam();
    // Must exist before Dessiner is called and outlive it, since the thickness expected in
    // diImprimante mode depends on this resolution and height.
    ImprimanteSimulee imprimante(cas.dpi, cas.hauteur);
    TCShape s;
    s.SetShape(cstHBLigne);
    s.SetContour(cas.contour);
    QImage page = PageFormesGraphiques(100, 60);
    QPainter p(&page);
    s.Dessiner(p, {10, 10, 90, 30}, diImprimante);
    p.end();
    // Column 50 is the middle of the line, which runs from 10 to 90, so the ends of the stroke do
    // not affect the count.
    EXPECT_EQ(Epaisseur(page, 50), cas.epaisseur);
}

// The closing lambda names each case after its nom instead of its index. Google Test accepts
// letters, digits and underscores there, and two cases may not share a name.
INSTANTIATE_TEST_SUITE_P(
    Cas, StyloImprimante,
    ::testing::Values(CasStylo{"FinElargiA600Dpi", 600, 4800, 1, 2},
                      CasStylo{"FinGardeA300Dpi", 300, 2400, 1, 1},
                      // round(4 x 4800 / 1078 / 2) = 9
                      CasStylo{"EpaisALEchelleDeLaPage", 600, 4800, 4, 9}),
    [](const ::testing::TestParamInfo<CasStylo>& i) { return std::string(i.param.nom); });

TEST(LigneDer, SousLaDerniereLigneDeDetailSeulement)
{
    auto detail = std::make_shared<TCBande>();
    detail->SetTypeBande(tbDetail);   // 64 high
    TCLigneDer l;
    l.SetBandeMere(detail.get());
    l.HauteurBDP = 50;
    l.SetBounds(20, 960, 700, 5);   // 965 + 64 + 50 > 1078: no other row fits
    // Printed rectangles include their last pixel: 20 + 700 - 1 = 719 and 960 + 5 - 1 = 964.
    EXPECT_EQ(l.Imprime(diPrevu), (TRectangle{20, 960, 719, 964}));
    l.SetBounds(20, 900, 700, 5);   // 905 + 64 + 50 < 1078: another row follows
    // An all-zero rectangle is the answer for "not printed".
    EXPECT_EQ(l.Imprime(diPrevu), (TRectangle{0, 0, 0, 0}));

    // Landscape pages are 748 high.
    TImpressionCDE moteur;
    moteur.Header._Orientation = 1;
    l.ImpressionCDE = &moteur;
    // 645 + 64 + 50 = 759 is over 748 but well under 1078, so the line is printed here only if the
    // engine's orientation is taken into account.
    l.SetBounds(20, 640, 700, 5);
    EXPECT_EQ(l.Imprime(diPrevu), (TRectangle{20, 640, 719, 644}));
    // The engine is declared after l and so destroyed before it; clearing the pointer keeps l from
    // outliving what it points to.
    l.ImpressionCDE = nullptr;

    auto pied = std::make_shared<TCBande>();
    pied->SetTypeBande(tbBasDePage);
    l.SetBandeMere(pied.get());
    // No other row would fit below 1075, yet nothing is printed: the parent band is a page footer,
    // not a detail band.
    l.SetBounds(20, 1070, 700, 5);
    EXPECT_EQ(l.Imprime(diPrevu), (TRectangle{0, 0, 0, 0}));
    // In design mode the rectangle is returned whatever the band, so the line stays visible in the
    // layout.
    l.SetModeConception(true);
    EXPECT_EQ(l.Imprime(diPrevu), (TRectangle{20, 1070, 719, 1074}));
    // The band is declared after l and is destroyed first, so the raw pointer is dropped here.
    l.SetBandeMere(nullptr);
}

// ---------------------------------------------------------------------------------------------
namespace {
// Builds the text of one series: the character 0xFF, then name, type, marks, colour and points
// separated by ";". The points come last, which lets them contain ";" themselves. Several series
// are simply joined end to end.
QString Serie(const char* nom, int type, const char* marques, int couleur, const char* champs)
{
    return QChar(0xFF) + QString::fromUtf8(nom) + QLatin1Char(';') + QString::number(type) + QLatin1Char(';')
         + QString::fromUtf8(marques) + QLatin1Char(';') + QString::number(couleur) + QLatin1Char(';')
         + QString::fromUtf8(champs);
}

// A field as the chart looks it up: the code is what the points name, the text is the value to be
// converted to a number.
std::shared_ptr<TCDyna> Valeur(const QString& code, const QString& valeur)
{
    auto c = std::make_shared<TCDyna>();
    c->SetCode(code);
    c->SetEnChaine(valeur);
    return c;
}
}

TEST(Graphique, TexteDesSeries)
{
    TCChart g;
    g.SetBuffer(Serie("Ventes", 0, "V", 255, "CA1=\"Janvier\"\\CA2=\"Février\"") + Serie("Achats", 2, "F", 65280, "AC1;\"Janvier\""));
    EXPECT_EQ(g.NbSeries(), 2);
    // Series are numbered from 1, so the second one gives 2, and a name that is not found gives
    // -1.
    EXPECT_EQ(g.RechercherSerie(QStringLiteral("Achats")), 2);
    EXPECT_EQ(g.RechercherSerie(QStringLiteral("Absente")), -1);
    const TCSerie s = g.LSeries(1);
    EXPECT_EQ(s.NomSerie, QStringLiteral("Ventes"));
    EXPECT_EQ(s.TypeSerie, 0);
    EXPECT_EQ(s.Marques, QLatin1Char('V'));
    EXPECT_EQ(s.Couleur, 255);
    EXPECT_EQ(s.Champs, QStringLiteral("CA1=\"Janvier\"\\CA2=\"Février\""));
    // The points keep their ";".
    EXPECT_EQ(g.LSeries(2).Champs, QStringLiteral("AC1;\"Janvier\""));

    // Works on a copy: g changes only when ESeries writes it back, in place, leaving the
    // neighbouring series as it was.
    TCSerie nouvelle = s;
    nouvelle.NomSerie = QStringLiteral("Marges");
    nouvelle.TypeSerie = 1;
    g.ESeries(1, nouvelle);
    EXPECT_EQ(g.LSeries(1), nouvelle);
    EXPECT_EQ(g.LSeries(2).NomSerie, QStringLiteral("Achats"));
    // Deleting shifts the following series down: "Achats" moves from 2 to 1, and the series added
    // next takes number 2.
    g.EffacerSerie(1);
    EXPECT_EQ(g.NbSeries(), 1);
    EXPECT_EQ(g.LSeries(1).NomSerie, QStringLiteral("Achats"));
    g.AjouterSerie(nouvelle);
    EXPECT_EQ(g.RechercherSerie(QStringLiteral("Marges")), 2);

    // A series of no name stops after its name.
    g.SetBuffer(Serie("", 2, "V", 5, "X"));
    // The type 2, the mark "V", the colour 5 and the points after the empty name are all ignored,
    // so the result equals a default series.
    EXPECT_EQ(g.LSeries(1), TCSerie());
    // The buffer holds 4096 single-byte characters, up to the first zero.
    g.SetBuffer(QString(5000, QLatin1Char('a')));
    EXPECT_EQ(g.Buffer().size(), 4096);
    g.SetBuffer(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(g.Buffer(), QStringLiteral("ab"));
}

TEST(Graphique, ValeursDesPointsEtTypeIncorrect)
{
    // Declared before the chart, which receives a plain pointer to it, so the list is destroyed
    // last.
    TListeComposants liste;
    liste.Ajoute(Valeur(QStringLiteral("CA1"), QStringLiteral("10")));
    liste.Ajoute(Valeur(QStringLiteral("CA2"), QStringLiteral("#DPZ")));
    liste.Ajoute(Valeur(QStringLiteral("CA3"), QStringLiteral("abc")));
    TCChart g;
    g.SetBuffer(Serie("Ventes", 0, "V", 0, "CA1=\"Jan\"\\CA2=\"Fév\"\\CA3=\"Mar\"\\ABSENT=\"Avr\""));
    g.SetListeComposants(&liste);
    const auto& points = g.Points(1);
    // Stops the test when the count is wrong, because the lines below index up to points[3]. A
    // point whose field is missing still counts as a point.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].Libelle, QStringLiteral("Jan"));
    EXPECT_EQ(points[0].Valeur, 10);
    EXPECT_EQ(points[1].Valeur, 0);   // not a number: logged, 0
    EXPECT_EQ(points[2].Valeur, 0);
    EXPECT_EQ(points[3].Libelle, QStringLiteral("Avr"));
    EXPECT_EQ(points[3].Valeur, 0);   // no such field
    // The message can be looked for only when an error file is being written; otherwise the check
    // is skipped.
    if (KWELog::EstFichierErreurActif())
        EXPECT_TRUE(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())
                        .contains("Rubrique CA3 non convertible pour le graphique"));

    // The tests here draw types 0 (bars), 1 (pie) and 2 (line). SetBuffer stands outside the try
    // block: type 3 is accepted as text and refused by MAJSeries.
    g.SetBuffer(Serie("Aires", 3, "", 0, "CA1=\"Jan\""));
    try {
        g.MAJSeries();
        FAIL() << "EMoteurImpression attendue";
    } catch (const EMoteurImpression& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Type de série graphique non correct !"))) << e.Message().toStdString();
    }
}

TEST(Graphique, BarresProportionnellesAuxValeurs)
{
    TListeComposants liste;
    liste.Ajoute(Valeur(QStringLiteral("A"), QStringLiteral("10")));
    liste.Ajoute(Valeur(QStringLiteral("B"), QStringLiteral("20")));
    TCChart g;
    g.SetBounds(0, 0, 300, 200);
    g.Legende = true;
    g.Titre = QStringLiteral("Chiffre d'affaires");
    g.SetBuffer(Serie("CA", 0, "F", 0, "A=\"Un\"\\B=\"Deux\""));
    g.SetListeComposants(&liste);
    QImage image = PageFormesGraphiques(300, 200);
    QPainter p(&image);
    g.Paint(p);
    p.end();
    image.save(kwetest::OutputDir() + QStringLiteral("/graphique_barres.png"));
    // The first series is red: the height of red in the column of each bar.
    auto hauteurRouge = [&](int xmin, int xmax) {
        int meilleure = 0;
        for (int x = xmin; x < xmax; ++x) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
            }
            meilleure = std::max(meilleure, n);
        }
        return meilleure;
    };
    // Two points share the 300-pixel width, so the first bar is sought in the left half and the
    // second in the right half.
    const int un = hauteurRouge(0, 150), deux = hauteurRouge(150, 300);
    // Guards the division below and makes sure the bar is tall enough for a ratio to mean
    // something: with 60 rows for 10, the bar for 20 may have 114 to 126.
    ASSERT_GT(un, 20);
    EXPECT_NEAR(double(deux) / un, 2.0, 0.1);
}

TEST(Bouton, ClicAppelleSurClick)
{
    TCBouton b;
    b.Click();   // nothing assigned: nothing happens
    TCBouton* clique = nullptr;
    b.SurClick = [&](TCBouton* c) { clique = c; };
    b.Click();
    EXPECT_EQ(clique, &b);
    EXPECT_EQ(b.Libelle, QStringLiteral("..."));
    // The default bounds, as no SetBounds was called. Here right and bottom are left plus width
    // and top plus height, without the -1 of the printed rectangles.
    EXPECT_EQ(b.BoundsRect(), (TRectangle{0, 0, 75, 25}));
}

TEST(Graphique, CamembertEtCourbe)
{
    TListeComposants liste;
    liste.Ajoute(Valeur(QStringLiteral("A"), QStringLiteral("1")));
    liste.Ajoute(Valeur(QStringLiteral("B"), QStringLiteral("3")));
    // Counts pixels over the whole image, which stands for the area of a slice.
    auto compter = [](const QImage& image, const std::function<bool(QColor)>& test) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    auto rouge = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto vert = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };

    // A pie: the slices take the colours in turn, in proportion to their values.
    TCChart camembert;
    camembert.SetBounds(0, 0, 300, 200);
    camembert.Legende = true;
    camembert.SetBuffer(Serie("Parts", 1, "V", 0, "A=\"Un\"\\B=\"Trois\""));
    camembert.SetListeComposants(&liste);
    QImage image = PageFormesGraphiques(300, 200);
    QPainter p(&image);
    camembert.Paint(p);
    p.end();
    image.save(kwetest::OutputDir() + QStringLiteral("/graphique_camembert.png"));
    // Values 1 and 3 give a quarter and three quarters of the pie, so green should cover about
    // three times the red area, within 2.7 to 3.3.
    const int un = compter(image, rouge), trois = compter(image, vert);
    ASSERT_GT(un, 100);
    EXPECT_NEAR(double(trois) / un, 3.0, 0.3);

    // A line takes the series' colour (blue here) and rises from the first point to the second.
    TCChart courbe;
    courbe.SetBounds(0, 0, 300, 200);
    // The colour keeps red in its low byte and blue in its high byte: 255 is red, 0xFF0000 is
    // blue.
    courbe.SetBuffer(Serie("Suite", 2, "F", 0xFF0000, "A=\"Un\"\\B=\"Trois\""));
    courbe.SetListeComposants(&liste);
    image = PageFormesGraphiques(300, 200);
    p.begin(&image);
    courbe.Paint(p);
    p.end();
    image.save(kwetest::OutputDir() + QStringLiteral("/graphique_courbe.png"));
    auto bleu = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    // The scan goes column by column, top to bottom: gauche and yGauche keep the topmost blue
    // pixel of the first blue column, droite and yDroite end on the lowest one of the last. The -1
    // in gauche means no blue was found.
    int gauche = -1, droite = -1, yGauche = 0, yDroite = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (bleu(image.pixelColor(x, y))) {
                if (gauche < 0)
                    gauche = x, yGauche = y;
                droite = x, yDroite = y;
            }
    ASSERT_GE(gauche, 0);
    EXPECT_GT(droite - gauche, 100);
    EXPECT_LT(yDroite, yGauche);   // higher on screen: a larger value
}
