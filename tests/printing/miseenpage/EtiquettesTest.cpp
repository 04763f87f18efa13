// Fixed and rotated labels: angle normalisation, word wrap, cutting, font fitting, the thumbnail
// line, invisible labels and the relief; printed to the preview recorder and to real PDFs.
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {
// Both the hard line break accepted in captions and the separator that CouperMots puts between the
// lines it makes.
const QString kCRLF = QStringLiteral("\r\n");

// Prints on a destination recorded as a picture, rendered without anti-aliasing.
QImage Imprimer(TDestinationImpression Destination, const std::function<void()>& Corps)
{
    // The document must be open before its canvas is asked for, and closed before the recorded
    // page is replayed. Corps therefore has to draw through the same destination, between the two
    // calls.
    DebutDocumentDestination(Destination, poPortrait, QStringLiteral("test"));
    QPainter* c = CanvasImpression(Destination);
    c->setRenderHint(QPainter::Antialiasing, false);
    c->setRenderHint(QPainter::TextAntialiasing, false);
    Corps();
    FinDocumentDestination(Destination);
    // diNeant, the thumbnail destination, records on a preview printer of its own; reading the
    // other one here would return a page without the label.
    TPrinterPrevu& p = Destination == diNeant ? PrinterPrevuEtiquette() : PrinterPrevu();
    QImage image(748, 1078, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white fill is what lets the tests count dark
    // pixels as printed ones.
    image.fill(Qt::white);
    QPainter peintre(&image);
    peintre.drawPicture(0, 0, *p.Page());
    return image;
}

// Counts the pixels of the zone that satisfy the test. QRect's right() and bottom() are inclusive,
// hence the <= in both loops: QRect(116, 120, 168, 1) visits x 116 to 283, 168 pixels. The zone
// must lie inside the image.
int Compter(const QImage& image, const QRect& zone, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Goes by luminance, not by hue: the relief grey 0x808080 gives 128 and pure green about 127, so
// neither is dark, while pure red, at about 87, is.
bool Sombre(QRgb c)
{
    return qGray(c) < 100;
}

// Positions are in PDF points, 72 to the inch, measured from the top left of the page. The tests
// convert their pixels or printer dots to points before comparing.
struct Mot {
    QString texte;
    double x, y, xMax;
};

// The words of a PDF with their positions (pdftotext -bbox).
std::vector<Mot> MotsPDF(const QString& Fichier)
{
    // Needs the pdftotext program on the path. The checks here are EXPECT because ASSERT can't be
    // used in a function that returns a value; on failure the list simply comes back empty, so
    // callers must test it.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Fichier, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(kwetest::KDelaiGenereuxMs));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<Mot> mots;
    // Groups 1 to 3 are xMin, yMin and xMax, group 4 is the word; yMax is skipped by [^>]*. The
    // insertion below reorders them to the field order of Mot, text first.
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        mots.push_back({m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return mots;
}

// Returns the first exact match, or null if there is none. The pointer goes into the caller's
// vector and is valid only as long as that vector is alive and unchanged.
const Mot* Trouver(const std::vector<Mot>& mots, const QString& texte)
{
    for (const Mot& m : mots)
        if (m.texte == texte)
            return &m;
    return nullptr;
}

// A fixed-pitch font makes a line width expressible as a number of characters, and a size in
// pixels keeps it independent of the screen resolution.
QFont Monospace()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(12);
    return f;
}
}

TEST(XLabel, AngleRameneEntreMoins179Et180)
{
    // The range is open at -180, so -180 itself becomes 180. Larger values lose whole turns: 810 -
    // 720 = 90 and -450 + 360 = -90. INT32_MIN is -(5965232 * 360 + 128), hence -128; negating it
    // would overflow.
    struct Cas { int32_t donne, stocke; };
    const Cas cas[] = {{540, 180}, {-180, 180}, {-190, 170}, {200, -160}, {0, 0}, {360, 0},
                       {-179, -179}, {180, 180}, {810, 90}, {-450, -90}, {INT32_MIN, -128}};
    for (const Cas& c : cas) {
        TCXLabel x;
        x.SetAngle(c.donne);
        EXPECT_EQ(x.Angle(), c.stocke) << c.donne;
    }
}

namespace {
// The name becomes the suffix of the test name, so it must be unique in the list and made of
// letters, digits and underscores.
struct CasCoupure {
    const char* nom;
    QString texte;
    QString attendu;
};
KWE_CAS_NOMME(CasCoupure, nom)
class RetourALaLigne : public ::testing::TestWithParam<CasCoupure> {};
}

TEST_P(RetourALaLigne, CoupeApresLeDernierBlanc)
{
    // Four characters per line at the font's (fixed) character width.
    const QFontMetrics fm(Monospace());
    // With a width of four, "aa bb" (five characters) must break, whereas "aa " fits with its
    // blank.
    const int largeur = 4 * fm.horizontalAdvance(QLatin1Char('a'));
    EXPECT_EQ(TCLabel::CouperMots(GetParam().texte, largeur, fm), GetParam().attendu);
}

// The expected texts fix the rules: the blank stays at the end of the line it closes, a word wider
// than the line is left whole, "§" is replaced by a line break, and a break already present is
// neither lost nor doubled.
INSTANTIATE_TEST_SUITE_P(
    Exemples, RetourALaLigne,
    ::testing::Values(
        CasCoupure{"sans_blanc_pas_de_coupure", QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                   QStringLiteral("abcdefghijklmnopqrstuvwxyz")},
        CasCoupure{"deux_lettres_blanc_vingt_lettres", QStringLiteral("ab abcdefghijklmnopqrst"),
                   QStringLiteral("ab ") + kCRLF + QStringLiteral("abcdefghijklmnopqrst")},
        CasCoupure{"paragraphe_par_section", QStringLiteral("ab§cd"), QStringLiteral("ab") + kCRLF + QStringLiteral("cd")},
        CasCoupure{"crlf_garde", QStringLiteral("ab") + kCRLF + QStringLiteral("cd"),
                   QStringLiteral("ab") + kCRLF + QStringLiteral("cd")},
        CasCoupure{"mots_courts", QStringLiteral("aa bb cc dd"),
                   QStringLiteral("aa ") + kCRLF + QStringLiteral("bb ") + kCRLF + QStringLiteral("cc ") + kCRLF +
                       QStringLiteral("dd")},
        CasCoupure{"vide", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(Etiquette, AjustementDePoliceBorne)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Heights are negative here: -20 means 20 pixels, so h - 1 is one pixel larger, not smaller.
    // The lambda changes the shared font f each time it measures.
    auto largeur = [&](int h) {
        f.setPixelSize(-h);
        return QFontMetrics(f).horizontalAdvance(QStringLiteral("ABCDE"));
    };
    // From a small font it grows, from a huge one it shrinks: both end at the largest font
    // whose text stays narrower than 302 pixels.
    for (int depart : {-11, -300}) {
        // The limit is the requested width plus 2. The two checks below frame the result: the size
        // found stays within 302 pixels, and the next one up already reaches it, whichever side
        // the search started from.
        const int h = TCLabel::AjusterHauteurPolice(QStringLiteral("ABCDE"), 300, f, depart);
        EXPECT_LE(largeur(h), 302) << depart;
        EXPECT_GE(largeur(h - 1), 302) << depart;
    }
    // Nothing fits a negative width: it stops at one pixel; blank lines never fill it: it stops
    // at the largest size.
    EXPECT_EQ(TCLabel::AjusterHauteurPolice(QStringLiteral("ABCDE"), -50, f, -20), -1);
    // Blank lines have no width, so growth ends only at the built-in bound, 3999 pixels in this
    // negative notation.
    EXPECT_EQ(TCLabel::AjusterHauteurPolice(kCRLF + kCRLF, 300, f, -20), -3999);
}

TEST(Etiquette, VignetteTraceUneLigne)
{
    TCLabel l;
    // An odd height leaves a single middle row: 100 + 41 / 2 = 120. The line is inset by 16 at
    // both ends, from 100 + 16 = 116 to 299 - 16 = 283.
    l.SetBounds(100, 100, 200, 41);
    l.Caption = QStringLiteral("Titre");
    const QImage image = Imprimer(diNeant, [&] { l.Imprime(diNeant); });
    // R is 100..299 x 100..140: the line runs from x 116 to 283 at y 120.
    EXPECT_EQ(Compter(image, QRect(116, 120, 168, 1), Sombre), 168);
    // The left margin covers columns 100 to 115, and the next check covers rows 100 to 119,
    // stopping just above the line.
    EXPECT_EQ(Compter(image, QRect(100, 100, 16, 41), Sombre), 0);
    EXPECT_EQ(Compter(image, QRect(100, 100, 200, 20), Sombre), 0);   // no text
}

TEST(Etiquette, InvisibleNImprimeRienMaisSeMontreEnConception)
{
    TCLabel l;
    l.SetBounds(10, 10, 200, 30);
    l.Caption = QStringLiteral("Caché");
    l.Color = clNoir;
    l.Transparent = false;
    l.Font.Size = 14;
    // The rest of the test means nothing unless the label really counts as invisible, so this is
    // an ASSERT.
    ASSERT_TRUE(l.Invisible());
    const QImage imprime = Imprimer(diPrevu, [&] { l.Imprime(diPrevu); });
    // The zone covers the whole label, so a printed black background would fail here just as
    // printed text would.
    EXPECT_EQ(Compter(imprime, QRect(0, 0, 300, 60), Sombre), 0);

    QImage fenetre(200, 30, QImage::Format_RGB32);
    fenetre.fill(Qt::white);
    l.SetModeConception(true);
    {
        // The painter ends with this block, so that drawing is finished before the pixels are
        // read.
        QPainter p(&fenetre);
        l.Paint(p);
    }
    // Looks for reddish pixels: white fails on its green component and black on its red one, so
    // neither the background nor ordinary black text can satisfy the check.
    EXPECT_GT(Compter(fenetre, fenetre.rect(), [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100; }), 0);
}

TEST(Etiquette, OpaqueRemplitSonCadre)
{
    TCLabel l;
    l.SetBounds(50, 50, 100, 20);
    l.Caption = QString();
    l.Transparent = false;
    // This value reads the same in both byte orders, so it can be compared directly with a QRgb
    // once the alpha byte is masked off.
    l.Color = 0x00FF00;   // green ($00BBGGRR)
    const QImage image = Imprimer(diPrevu, [&] { l.Imprime(diPrevu); });
    // The fill is one unit short of the bounds on the right and at the bottom: a 100 x 20 label at
    // 50, 50 fills x 50 to 148 and y 50 to 68. The next check makes sure column 149 stays free of
    // green.
    EXPECT_EQ(Compter(image, QRect(50, 50, 99, 19), [](QRgb c) { return (c & 0xFFFFFF) == 0x00FF00; }), 99 * 19);
    EXPECT_EQ(Compter(image, QRect(149, 50, 1, 20), [](QRgb c) { return (c & 0xFFFFFF) == 0x00FF00; }), 0);
}

TEST(XLabel, ReliefGrisDecaleDUnPoint)
{
    auto gris = [](QRgb c) { return (c & 0xFFFFFF) == 0x808080; };
    // One picture without and one with the relief, so that the count below can subtract the grey
    // the plain text already has.
    std::map<bool, QImage> images;
    for (bool relief : {false, true}) {
        TCXLabel x;
        x.SetBounds(200, 200, 40, 100);
        x.Caption = QStringLiteral("Relief");
        x.Font.Name = QStringLiteral("DejaVu Sans");   // the same glyphs whatever fonts are installed
        x.Font.Size = 16;
        x.SetAngle(90);
        x.Relief = relief;
        images[relief] = Imprimer(diPrevu, [&] { x.Imprime(diPrevu); });
        // At 90 degrees the text rises: the box is taller than wide.
        QPainter p(&images[relief]);
        p.setFont(x.Font.VersQFont(96));
        // This measures but also draws into the picture analysed below. At 0, 0 the short text
        // stays clear of the counted zone, which starts at x 180.
        const QSize boite = x.DessinerTexte(p, 0, 0);
        EXPECT_GT(boite.height(), boite.width());
        // Turned by 90 degrees, the height of the box is the length of the text, and the copy
        // shifted by one point lengthens it by exactly 1.
        EXPECT_EQ(boite.height(), p.fontMetrics().horizontalAdvance(x.Caption) + (relief ? 1 : 0));
    }
    // The relief adds grey pixels (antialiased text may have a few of its own), each with its text
    // pixel one unit up and left, or hidden under the text.
    const QRect zone(180, 100, 120, 200);
    // The loops start one row and one column inside the zone so that the neighbour at x - 1, y - 1
    // stays in it. A grey neighbour isn't counted as text, since Sombre rejects 0x808080.
    int ajoutes = 0, decales = 0;
    for (int y = zone.top() + 1; y <= zone.bottom(); ++y)
        for (int xx = zone.left() + 1; xx <= zone.right(); ++xx)
            if (gris(images[true].pixel(xx, y)) && !gris(images[false].pixel(xx, y))) {
                ++ajoutes;
                decales += Sombre(images[true].pixel(xx - 1, y - 1)) ? 1 : 0;
            }
    EXPECT_GT(ajoutes, 20);
    EXPECT_GT(decales, ajoutes / 2);
}

TEST(Etiquette, ImpressionPDFCoupeEtLignes)
{
    const QString chemin = kwetest::OutputDir() + QStringLiteral("/etiquettes.pdf");
    // Without this, a PDF left by an earlier run could satisfy the checks after a print that wrote
    // nothing.
    QFile::remove(chemin);
    TImpressionCDE moteur;
    // The engine owns the PDF printer; the document calls below borrow the raw pointer, so the
    // engine must outlive them.
    moteur.ImprimantePDFPropre = std::make_unique<TWPPDFPrinterOrientable>();
    moteur.ImprimantePDFPropre->FileName = chemin;

    // Each label is shared between the engine's list and the caller, so the settings changed after
    // this call still reach the label that gets printed.
    auto label = [&](int x, int y, int w, const QString& texte) {
        auto l = std::make_shared<TCLabel>();
        l->ImpressionCDE = &moteur;
        l->SetBounds(x, y, w, 60);
        l->Caption = texte;
        l->Font.Name = QStringLiteral("DejaVu Sans");
        l->Font.Size = 10;
        moteur.Composants.Ajoute(l);
        return l;
    };
    // Too wide for its box, right-aligned, no auto-size: the end of the text stays.
    auto droite = label(100, 100, 80, QStringLiteral("DEBUTDUTEXTEQUIDEPASSEFINALE"));
    droite->AutoSize = false;
    droite->Alignment = taRightJustify;
    // Three lines, the middle one empty.
    auto lignes = label(100, 300, 300, QStringLiteral("PREMIERE") + kCRLF + kCRLF + QStringLiteral("TROISIEME"));
    // Word wrap inside 120 units.
    auto coupe = label(100, 500, 120, QStringLiteral("Un texte assez long pour deux lignes"));
    coupe->AutoSize = false;
    coupe->RetourALaLigne = true;
    // Black on black.
    auto invisible = label(100, 700, 300, QStringLiteral("INVISIBLE"));
    invisible->Color = clNoir;

    DebutDocumentDestination(diPDF, poPortrait, QStringLiteral("etiquettes"), moteur.ImprimantePDFPropre.get());
    // Component lists are numbered from 1 to NbComposants() inclusive.
    for (int i = 1; i <= moteur.Composants.NbComposants(); ++i)
        moteur.Composants.LComposant(i)->Imprime(diPDF);
    FinDocumentDestination(diPDF, moteur.ImprimantePDFPropre.get());

    const auto mots = MotsPDF(chemin);
    ASSERT_FALSE(mots.empty());
    // The text is cut at a letter that depends on the font, so it is searched by its ending, not
    // by an exact word.
    const Mot* fin = nullptr;
    for (const Mot& m : mots)
        if (m.texte.endsWith(QStringLiteral("FINALE")))
            fin = &m;
    ASSERT_NE(fin, nullptr);
    // Shorter than the caption and yet its exact ending: the cut removed letters from the left
    // only.
    EXPECT_LT(fin->texte.size(), droite->Caption.size());
    EXPECT_TRUE(droite->Caption.endsWith(fin->texte));

    const Mot* premiere = Trouver(mots, QStringLiteral("PREMIERE"));
    const Mot* troisieme = Trouver(mots, QStringLiteral("TROISIEME"));
    ASSERT_TRUE(premiere && troisieme);
    // Font heights are in pixels at 96 per inch, PDF positions in points: a 16-pixel line is 12
    // points high. The empty middle line takes a full height, so the outer two are 2 * h apart.
    const double h = QFontMetrics(lignes->Font.VersQFont(96)).height() * 72.0 / 96;
    EXPECT_NEAR(troisieme->y - premiere->y, 2 * h, 1.5);

    const Mot* un = Trouver(mots, QStringLiteral("Un"));
    const Mot* lignesMot = Trouver(mots, QStringLiteral("lignes"));
    ASSERT_TRUE(un && lignesMot);
    // Half a line is enough to tell a second line from small differences of position within one
    // line.
    EXPECT_GT(lignesMot->y, un->y + h / 2);

    // pdftotext extracts text whatever its colour, so a null result means the label was not
    // written at all, not merely that it can't be seen.
    EXPECT_EQ(Trouver(mots, QStringLiteral("INVISIBLE")), nullptr);
}

TEST(Etiquette, PoliceAjusteeALaLargeurSurLImprimante)
{
    TImprimante& imp = Imprimante();
    // The shared printer is turned to a PDF file before the document opens, so the printer path
    // runs without a physical device.
    imp.Printer().setOutputFormat(QPrinter::PdfFormat);
    const QString chemin = kwetest::OutputDir() + QStringLiteral("/etiquette_imprimante.pdf");
    imp.Printer().setOutputFileName(chemin);
    DebutDocumentDestination(diImprimante, poPortrait, QStringLiteral("Ajustement"));
    // Read before LibererImprimantes below; the reference imp isn't used after that call.
    const int resolution = imp.Printer().resolution();
    TCLabel l;   // auto-size on
    l.SetBounds(100, 100, 300, 40);
    l.Caption = QStringLiteral("ABCDE");
    l.Font.Name = QStringLiteral("DejaVu Sans");
    // The returned rectangle is in printer dots; multiplied by 72 / resolution it can be compared
    // with the points of the PDF.
    const TRectangle r = l.Imprime(diImprimante);
    FinDocumentDestination(diImprimante);
    LibererImprimantes();

    const auto mots = MotsPDF(chemin);
    const Mot* mot = Trouver(mots, QStringLiteral("ABCDE"));
    ASSERT_NE(mot, nullptr);
    // The 8-point text grew to the width of the box scaled onto the printable area.
    const double boite = (r.Right - r.Left) * 72.0 / resolution;
    // Rules out an empty or tiny rectangle, for which the tolerance of 5 percent below would prove
    // nothing.
    EXPECT_GT(boite, 200);
    EXPECT_NEAR(mot->xMax - mot->x, boite, boite * 0.05);
    EXPECT_NEAR(mot->x, r.Left * 72.0 / resolution, 3);
}

TEST(XLabel, BoiteDuTexteTourne)
{
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter p(&image);
    TCXLabel x;
    x.Caption = QStringLiteral("Angle droit");
    p.setFont(x.Font.VersQFont(96));
    const int cx = p.fontMetrics().horizontalAdvance(x.Caption), cy = p.fontMetrics().height();
    // The box around a turned text is cx * |cos| + cy * |sin| wide. At 45 degrees both factors are
    // the square root of 0.5, so width and height are equal: for cx 80 and cy 20, 70.7 rounds to
    // 71.
    const int diag = int(std::lround(std::sqrt(0.5) * (cx + cy)));
    struct Cas { int angle, w, h; };
    const Cas cas[] = {{0, cx, cy}, {180, cx, cy}, {90, cy, cx}, {-90, cy, cx}, {45, diag, diag}, {-135, diag, diag}};
    for (const Cas& c : cas) {
        x.SetAngle(c.angle);
        EXPECT_EQ(x.DessinerTexte(p, 100, 100), QSize(c.w, c.h)) << c.angle;
    }
    x.Caption.clear();
    EXPECT_TRUE(x.DessinerTexte(p, 0, 0).isEmpty());
}
