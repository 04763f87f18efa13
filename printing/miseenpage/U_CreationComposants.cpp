/*
 * Implements the parts of a printed page layout (bands, shapes, images, buttons) and the lists
 * that hold them. Bounds are kept in layout units: Imprime converts them to the destination's
 * coordinates and draws there, while Paint draws a component at its own origin on screen.
 * CreerComposant turns a record type into an object. The lists count from 1, share ownership of
 * their components and index the dynamic fields by code. The band list also stacks its bands and
 * links each component to the band holding its top left corner, a link that must be cleared before
 * the band goes.
 */
#include "printing/miseenpage/U_CreationComposants.h"

#include "core/U_KWELog.h"
#include "platform/db/DB.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Variant.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "printing/miseenpage/U_UtilsEditeur.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <limits>

namespace {
// MulDiv of the platform: a × b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1 instead of a division error.
    if (c == 0)
        return -1;
    // The product is formed in long double so that it cannot overflow an int, and the result is
    // clamped to the int range. MulDiv(10, 96, 72) is 13.33 and gives 13; MulDiv(-5, 1, 2) is -2.5
    // and gives -3.
    const long double q = static_cast<long double>(a) * b / c;
    return int(std::clamp<long double>(std::llround(q), std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()));
}

int Borne(int64_t v)
{
    constexpr int64_t limite = int64_t(1) << 29;   // sums of two values stay within an int
    return int(std::clamp<int64_t>(v, -limite, limite));
}

// The two diagonal cases look crossed because the two naming schemes call the same slant by
// opposite names. A value outside the list gives no fill.
Qt::BrushStyle StyleQt(TStylePinceau s)
{
    switch (s) {
    case bsSolid: return Qt::SolidPattern;
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::BDiagPattern;   // "/" lines
    case bsBDiagonal: return Qt::FDiagPattern;   // "\" lines
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::NoBrush;
}

// A Windows rectangle (Right and Bottom excluded) as Qt's.
QRect Rect(int L, int T, int R, int B)
{
    // Qt wants a width and a height: Left 10 and Right 30 give 20 pixels, 10 to 29.
    return QRect(L, T, R - L, B - T);
}

// Accepts both separators: "C:\img\a.bmp" gives "a.bmp". With neither present the index is -1 and
// the whole text is returned.
QString NomSeul(const QString& Chemin)
{
    const int i = std::max(Chemin.lastIndexOf(QLatin1Char('/')), Chemin.lastIndexOf(QLatin1Char('\\')));
    return Chemin.mid(i + 1);
}

// A path read from a layout may use Windows separators.
QString CheminLocal(const QString& Chemin)
{
    // The path is tried as written first, because a backslash may be part of a file name on some
    // systems. The converted path is not tested here, so the caller has to check that it exists.
    if (QFileInfo::exists(Chemin))
        return Chemin;
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}
}

// ---------------------------------------------------------------------------------------------
QColor CouleurVersQColor(TColor Couleur)
{
    // A negative value is a system colour whose index is in the low byte: 0x8000000F gives index
    // 15, the button face. Indexes not listed become light grey.
    if (Couleur < 0) {
        switch (Couleur & 0xFF) {
        case 5: return QColor(0xFF, 0xFF, 0xFF);    // window
        case 8:                                     // window text
        case 18: return QColor(0, 0, 0);            // button text
        case 13: return QColor(0x00, 0x78, 0xD7);   // highlight
        case 15: return QColor(0xF0, 0xF0, 0xF0);   // button face
        case 16: return QColor(0xA0, 0xA0, 0xA0);   // button shadow
        case 17: return QColor(0x6D, 0x6D, 0x6D);   // grey text
        default: return QColor(0xC0, 0xC0, 0xC0);
        }
    }
    // Red is in the low byte and blue in the third: 0x008000 is green and 0x0000FF is red.
    return QColor(Couleur & 0xFF, (Couleur >> 8) & 0xFF, (Couleur >> 16) & 0xFF);
}

QRect VersQRect(const TRectangle& R)
{
    return Rect(R.Left, R.Top, R.Right, R.Bottom);
}

// The later tests are upper bounds only, so they depend on the enum keeping the groups in the
// order titles, texts, numbers, forms. The value two after esTitre1 gives "(t3)".
QString TagEltStyle(TEltStyle Style)
{
    if (Style == esAucun || Style > kDernierEltStyle)
        return {};
    if (Style == esFDP)
        return QStringLiteral("(fdp)");
    if (Style == esTitre)
        return QStringLiteral("(t)");
    if (Style == esCommentaire)
        return QStringLiteral("(comm)");
    if (Style <= esTitre5)
        return QStringLiteral("(t%1)").arg(Style - esTitre1 + 1);
    if (Style <= esTexte5)
        return QStringLiteral("(tx%1)").arg(Style - esTexte1 + 1);
    if (Style <= esNombre5)
        return QStringLiteral("(n%1)").arg(Style - esNombre1 + 1);
    return QStringLiteral("(f%1)").arg(Style - esForme1 + 1);
}

TFormatEtat FormatEtatFichier(const QString& Fichier)
{
    const int point = Fichier.lastIndexOf(QLatin1Char('.'));
    const int sep = std::max(Fichier.lastIndexOf(QLatin1Char('/')), Fichier.lastIndexOf(QLatin1Char('\\')));
    // A dot counts as the start of an extension only after the last separator, so "dir.pdf/etat"
    // has none.
    const QString ext = point > sep ? Fichier.mid(point).toUpper() : QString();
    // Compares four characters, so any extension that begins with .CDE is accepted.
    if (ext.left(4) == QLatin1String(".CDE"))
        return feCDE;
    if (ext == QLatin1String(".XLS") || ext == QLatin1String(".XLSX") || ext == QLatin1String(".XLSM"))
        return feExcel;
    if (ext == QLatin1String(".DOC") || ext == QLatin1String(".DOCX"))
        return feWord;
    if (ext == QLatin1String(".PDF"))
        return fePDF;
    if (ext == QLatin1String(".CMT"))
        return feCmt;
    // Tested after the extensions: a name such as "*x.pdf" is still a PDF.
    if (Fichier.startsWith(QLatin1Char('*')))
        return feQuickRep;
    return feInconnu;
}

// The height is negative, the Windows convention for a character height without the internal
// leading. A size of 10 at 96 pixels per inch gives -13.
int TPolice::Hauteur(int PixelsParPouce) const
{
    return -Borne(MulDiv(Size, PixelsParPouce, 72));
}

QFont TPolice::VersQFont(int PixelsParPouce) const
{
    QFont f(Name);
    // Turns the negative height back into pixels. Qt refuses a pixel size of zero or less, hence
    // the floor of 1.
    f.setPixelSize(std::clamp(-Hauteur(PixelsParPouce), 1, 4000));
    f.setBold(Style & fsGras);
    f.setItalic(Style & fsItalique);
    f.setUnderline(Style & fsSouligne);
    f.setStrikeOut(Style & fsBarre);
    return f;
}

TEnregPolice FontVersEnreg(const TPolice& Font)
{
    return {Font.Style, Font.Name, Font.Size, Font.Color};
}

void EnregVersFont(const TEnregPolice& Enreg, TPolice& Font)
{
    Font.Style = Enreg.Style;
    Font.Name = Enreg.Name;
    Font.Size = Enreg.Size;
    Font.Color = Enreg.Color;
}

// Splits at the first semicolon: "NOM;CODE" gives "CODE" when Cle is true and "NOM" otherwise.
// Without a semicolon the text is the field and the key is empty. Characters after the 128th are
// ignored.
QString ExtraireChampCle(const QString& Texte, bool Cle)
{
    const QString t = Texte.left(128);
    const int i = t.indexOf(QLatin1Char(';'));
    if (i < 0)
        return Cle ? QString() : t;
    return Cle ? t.mid(i + 1) : t.left(i);
}

// Joins what ExtraireChampCle splits. An empty key adds no semicolon, and the result is cut at 255
// characters.
QString ComposerChampCle(const QString& Champ, const QString& Cle)
{
    if (Cle.isEmpty())
        return Champ.left(255);
    return (Champ + QLatin1Char(';') + Cle).left(255);
}

// The search by key exists for the memory table alone; another kind of data set raises
// EDatabaseError.
bool TrouverCle(TDataSet& DataSet, const QString& Valeur)
{
    if (auto* table = dynamic_cast<TKWEMemTable*>(&DataSet))
        return table->FindKey({Variant(Valeur)});
    throw EDatabaseError(QStringLiteral("Objet d'accès aux données non reconnu"));
}

// ---------------------------------------------------------------------------------------------
TCComposant::TCComposant() = default;
TCComposant::~TCComposant() = default;

// Takes 64-bit values so that a caller's sum is clamped before it is narrowed to an int.
void TCComposant::SetBounds(int64_t L, int64_t T, int64_t W, int64_t H)
{
    Left = Borne(L);
    Top = Borne(T);
    Width = Borne(W);
    Height = Borne(H);
}

// The printer answers with its vertical resolution; the other destinations are treated as 96 dots
// per inch.
int TCComposant::ResolutionDestination(TDestinationImpression DestImp)
{
    if (DestImp == diImprimante)
        return Imprimante().Printer().logicalDpiY();
    return 96;
}

// A PDF printer owned by the current print job comes before the general canvas. The callers test
// the result for null before drawing.
QPainter* TCComposant::CanvasDestination(TDestinationImpression DestImp) const
{
    if (DestImp == diPDF && ImpressionCDE && ImpressionCDE->ImprimantePDFPropre)
        return ImpressionCDE->ImprimantePDFPropre->Canvas();
    return CanvasImpression(DestImp);
}

// Converts the bounds without drawing; the derived classes call it first and draw in the rectangle
// it returns. Right and Bottom lose one unit, which makes them the last unit covered. Destinations
// other than the printer and PDF keep layout units.
TRectangle TCComposant::Imprime(TDestinationImpression DestImp)
{
    TRectangle r = BoundsRect();
    r.Right -= 1;
    r.Bottom -= 1;
    if (DestImp == diImprimante) {
        const TInfosMargesImp& m = Imprimante().InfosMargesImp;
        const bool paysage = Imprimante().Printer().pageLayout().orientation() == QPageLayout::Landscape;
        // The layout page is 748 x 1078 units, swapped in landscape, and is stretched over the
        // printable area. With a portrait area 4488 pixels wide, a Left of 100 becomes 100 * 4488
        // / 748 = 600, plus the area's left edge.
        const int dx = paysage ? 1078 : 748, dy = paysage ? 748 : 1078;
        r.Left = MulDiv(r.Left, m.Largeur, dx) + m.Page.left();
        r.Right = MulDiv(r.Right, m.Largeur, dx) + m.Page.left();
        r.Top = MulDiv(r.Top, m.Hauteur, dy) + m.Page.top();
        r.Bottom = MulDiv(r.Bottom, m.Hauteur, dy) + m.Page.top();
    } else if (DestImp == diPDF) {
        if (!ImpressionCDE)
            throw EMoteurImpression(ceAutreErreur, QStringLiteral("\"ImpressionCDE\" non assigné !"));
        // PDF keeps the scale of the layout and is just shifted by the margin.
        const int marge = ImpressionCDE->ImprimantePDFActive().Marge;
        r = {r.Left + marge, r.Top + marge, r.Right + marge, r.Bottom + marge};
    }
    return r;
}

void TCComposant::Paint(QPainter& Canvas)
{
    DessinerAncre(Canvas);
}

void TCComposant::DessinerAncre(QPainter& Canvas) const
{
    // The anchor tag is a design aid, so nothing is drawn outside design mode or for a component
    // without an anchor.
    if (!FModeConception || AncreStyle == esAucun)
        return;
    Canvas.save();
    TPolice p;
    p.Name = QStringLiteral("Verdana");
    p.Size = 6;
    Canvas.setFont(p.VersQFont(96));
    Canvas.setPen(CouleurVersQColor(0x008000));
    const QString tag = TagEltStyle(AncreStyle);
    const QFontMetrics fm = Canvas.fontMetrics();
    // Right-aligned, 2 pixels from the edge. drawText takes the baseline, so the ascent is added
    // to get a 2 pixel gap at the top.
    Canvas.drawText(Width - 2 - fm.horizontalAdvance(tag), 2 + fm.ascent(), tag);
    Canvas.restore();
}

// ---------------------------------------------------------------------------------------------
TCShape::TCShape()
{
    Color = clBlanc;
    SetBounds(0, 0, 80, 80);
}

// Straight lines and dots get a thickness of 5 across their direction. Changing back to another
// shape does not restore the former size.
void TCShape::SetShape(TCShapeType Valeur)
{
    FShape = Valeur;
    if (Valeur == cstVGLigne || Valeur == cstVDLigne)
        Width = 5;
    else if (Valeur == cstHHLigne || Valeur == cstHBLigne || Valeur == cstPoints)
        Height = 5;
}

TRectangle TCShape::Imprime(TDestinationImpression DestImp)
{
    const TRectangle r = TCComposant::Imprime(DestImp);
    if (QPainter* c = CanvasDestination(DestImp))
        Dessiner(*c, r, DestImp);
    return r;
}

void TCShape::Paint(QPainter& Canvas)
{
    Dessiner(Canvas, {0, 0, Width, Height}, diFenModif);
    // A shape 5 units thick or less has no room for the anchor tag.
    if (Width > 5 && Height > 5)
        DessinerAncre(Canvas);
}

// Draws the shape inside R, which is already in the destination's coordinates. Line widths are
// scaled here because Imprime converts positions only.
void TCShape::Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination)
{
    double k = 1;
    int largeur = std::clamp(FContour, 0, 1000);   // a damaged file may ask for any width
    QColor couleurStylo = CouleurVersQColor(CouleurContour);
    // This destination gets a thinner, lighter outline: the width is halved and black becomes
    // grey. A width of 1 becomes 0, which Qt still draws as a one pixel line.
    if (Destination == diNeant && largeur > 0) {
        largeur /= 2;
        if (CouleurContour == clNoir)
            couleurStylo = CouleurVersQColor(0x808080);
    }
    if (Destination == diImprimante) {
        const TInfosMargesImp& m = Imprimante().InfosMargesImp;
        const bool paysage = Imprimante().Printer().pageLayout().orientation() == QPageLayout::Landscape;
        // Printer pixels per layout unit, taken from the height: 6468 pixels for 1078 units give
        // 6. A width of 4 then becomes 4 * 6 / 2 = 12, while a width of 1 stays at 1 pixel, or 2
        // from 301 dots per inch upwards.
        k = double(m.Hauteur) / (paysage ? 748 : 1078);
        if (largeur > 0 && largeur < 2) {
            if (Imprimante().Printer().logicalDpiX() >= 301)
                largeur = 2;
        } else if (largeur >= 2)
            largeur = int(std::lround(largeur * k / 2));
    }
    Canvas.save();
    QPen stylo(couleurStylo);
    stylo.setWidth(std::max(largeur, 0));
    stylo.setJoinStyle(Qt::MiterJoin);
    // Tests the requested width, not the computed one: a width halved to 0 must still show as a
    // thin line.
    if (FContour == 0)
        stylo.setStyle(Qt::NoPen);
    Canvas.setPen(stylo);
    QBrush pinceau(CouleurVersQColor(Color), StyleQt(StylePinceau));
    Canvas.setBrush(pinceau);

    const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
    // The outline stays inside the rectangle (the inside-frame pen).
    const double d = stylo.style() == Qt::NoPen ? 0 : std::max(largeur, 1) / 2.0;
    // Qt centres the pen on the path, so the frame shrinks by half the pen on each side: a pen of
    // 4 in a 0 to 80 rectangle draws along 2 to 78. The lower bound of 0 keeps a very small shape
    // from getting a negative size.
    const QRectF cadre = QRectF(L + d, T + d, std::max(0.0, Rt - L - 2 * d), std::max(0.0, B - T - 2 * d));
    const int mx = L + (Rt - L) / 2, my = T + (B - T) / 2;
    // Paint passes the full width and height, whose last pixel is one less. The rectangles from
    // Imprime have already lost that unit, so the correction applies to the edit window alone.
    const int fin = Destination == diFenModif ? 1 : 0;
    switch (FShape) {
    case cstRectangle: Canvas.drawRect(cadre); break;
    case cstRoundRect: {
        // The corner is 16 units across, scaled, then halved into a radius: 8 when k is 1.
        const double r = std::lround(16 * k) / 2.0;
        Canvas.drawRoundedRect(cadre, r, r);
        break;
    }
    case cstEllipse: Canvas.drawEllipse(cadre); break;
    case cstVGLigne: Canvas.drawLine(L, T, L, B); break;
    case cstVDLigne: Canvas.drawLine(Rt - fin, T, Rt - fin, B); break;
    case cstHHLigne: Canvas.drawLine(L, T, Rt, T); break;
    case cstHBLigne: Canvas.drawLine(L, B - fin, Rt, B - fin); break;
    case cstGDLigne: Canvas.drawLine(L, T, Rt, B); break;
    case cstDGLigne: Canvas.drawLine(Rt, T, L, B); break;
    // The arcs are quarters of the ellipse filling the whole frame. Qt measures from three
    // o'clock, counter-clockwise, in sixteenths of a degree, so 90 to 180 degrees is the top left
    // quarter.
    case cstHGArc: Canvas.drawArc(cadre, 90 * 16, 90 * 16); break;
    case cstHDArc: Canvas.drawArc(cadre, 0, 90 * 16); break;
    case cstBDArc: Canvas.drawArc(cadre, 270 * 16, 90 * 16); break;
    case cstBGArc: Canvas.drawArc(cadre, 180 * 16, 90 * 16); break;
    case cstPoints: {
        // Square dots of side w along the bottom edge, one every 4 * w: with w = 2 they start at
        // 0, 8, 16 and so on. A dot that would reach the right edge is left out. The minimum of 1
        // also keeps the loop advancing.
        const int w = std::clamp(int(std::lround(std::max(largeur, 0) * k)), 1, 10000);
        for (int x = L; x + w < Rt; x += 4 * w)
            Canvas.fillRect(Rect(x, B - w, x + w, B), couleurStylo);
        break;
    }
    }
    (void)mx;
    (void)my;
    Canvas.restore();
}

TCHBLigne::TCHBLigne()
{
    SetShape(cstHBLigne);
}

// ---------------------------------------------------------------------------------------------
TCBande::TCBande() : FComposantsEnfants(std::make_unique<TListeComposants>())
{
    StylePinceau = bsSolid;
    Color = clBlanc;
    Font.Name = QStringLiteral("Arial");
    // Height passes through unchanged; SetTypeBande then gives it the value for the page
    // background.
    SetBounds(20, 20, 748, Height);
    SetTypeBande(tbFDP);
}

// Children can outlive the band because other lists share them, so their link back to it is
// cleared. A child already moved to another band keeps its new link.
TCBande::~TCBande()
{
    for (int i = 1; i <= FComposantsEnfants->NbComposants(); ++i)
        if (FComposantsEnfants->LComposant(i)->GetBandeMere() == this)
            FComposantsEnfants->LComposant(i)->SetBandeMere(nullptr);
}

// Resets the height to the default of the type, so a stored height has to be applied after this
// call. Complementary and child bands keep the height they have.
void TCBande::SetTypeBande(TTypeBande Valeur)
{
    FTypeBande = Valeur;
    switch (Valeur) {
    case tbFDP: Height = 1078; break;
    case tbDetail: Height = 64; break;
    case tbDebutRupture:
    case tbFinRupture: Height = 96; break;
    case tbHautDePage:
    case tbBasDePage: Height = 128; break;
    case tbComplementaire:
    case tbEnfant: break;
    }
}

// Ignored for the page background and throughout the entry window.
void TCBande::SetActive(bool Valeur)
{
    if (!DansFenetreSaisie && Valeur != FActive && FTypeBande != tbFDP)
        FActive = Valeur;
}

TRectangle TCBande::Imprime(TDestinationImpression DestImp)
{
    // A white band has nothing to paint, so it returns without drawing.
    if (Color == clBlanc) {
        const TRectangle r = BoundsRect();
        return {r.Left, r.Top, r.Right - 1, r.Bottom - 1};
    }
    const int32_t contour = Contour();
    // The outline is switched off during the drawing, so that a coloured band prints as a plain
    // background.
    SetContour(0);
    const TRectangle r = TCShape::Imprime(DestImp);
    SetContour(1);
    (void)contour;
    return r;
}

QString TCBande::TexteTypeBande() const
{
    switch (FTypeBande) {
    case tbHautDePage: return QStringLiteral("Haut de page");
    case tbDetail: return QStringLiteral("Détail");
    case tbBasDePage: return QStringLiteral("Bas de page");
    case tbDebutRupture: return QStringLiteral("Début de rupture %1").arg(QString());
    case tbFinRupture: return QStringLiteral("Fin de rupture");
    case tbEnfant: return QStringLiteral("Bande enfant");
    case tbFDP:
    case tbComplementaire: break;
    }
    return {};
}

void TCBande::Paint(QPainter& Canvas)
{
    Canvas.save();
    const QColor fond = CouleurVersQColor(Color);
    Canvas.fillRect(QRect(0, 0, Width, Height), fond);
    // On a band that is itself light grey, the grid and frame use a darker grey to stay visible.
    const QColor gris = CouleurVersQColor(Color == 0xC0C0C0 ? 0x808080 : 0xC0C0C0);
    if (!DansFenetreSaisie) {
        Canvas.setPen(FActive ? QColor(0xFF, 0, 0) : gris);
        Canvas.setBrush(Qt::NoBrush);
        // Qt draws the outline one pixel beyond the given width and height, hence the - 1.
        Canvas.drawRect(QRect(0, 0, Width - 1, Height - 1));
    }
    if (Grille) {
        TPolice p;
        p.Name = QStringLiteral("Arial");
        p.Size = 6;
        Canvas.setFont(p.VersQFont(96));
        Canvas.setPen(gris);
        const int ppp = PixelsParPouceEcran();
        for (int n = 1;; ++n) {
            // Grid position of centimetre n: at 96 pixels per inch, 1 gives 37.8, so 38, and 2
            // gives 76. Rounding from n each time keeps errors from adding up.
            const int pos = int(std::lround(ppp * n / 2.54));
            // The loop has no other end: it stops once the position is past both the width and the
            // height.
            if (pos > Width && pos > Height)
                break;
            const QString num = QString::number(n);
            if (pos <= Width) {
                Canvas.drawLine(pos, 0, pos, Height);
                Canvas.drawText(pos + 1, Canvas.fontMetrics().ascent(), num);
                Canvas.drawText(pos + 1, Height - 2, num);
            }
            if (pos <= Height) {
                Canvas.drawLine(0, pos, Width, pos);
                Canvas.drawText(1, pos - 1, num);
                Canvas.drawText(Width - 2 - Canvas.fontMetrics().horizontalAdvance(num), pos - 1, num);
            }
        }
    }
    if (!DansFenetreSaisie && FTypeBande != tbFDP) {
        TPolice p;
        p.Name = QStringLiteral("Arial");
        p.Size = 8;
        p.Style = fsItalique;
        Canvas.setFont(p.VersQFont(96));
        // The type and name are written only where the band is tall enough to hold the text.
        if (Height > Canvas.fontMetrics().height() + 4) {
            Canvas.setPen(gris);
            Canvas.drawText(2, Height - 16 + Canvas.fontMetrics().ascent(),
                            QStringLiteral("%1 (%2)").arg(TexteTypeBande(), Nom));
        }
    }
    Canvas.restore();
    DessinerAncre(Canvas);
}

TCRupture::TCRupture()
{
    // Replaces the height of 1078 left by the base constructor with 96.
    SetTypeBande(tbDebutRupture);
}

QString TCRupture::TexteTypeBande() const
{
    // The type can be changed after construction, so the field name is added for the start of a
    // group and other types use the base text.
    if (TypeBande() == tbDebutRupture)
        return QStringLiteral("Début de rupture %1").arg(Champ);
    return TCBande::TexteTypeBande();
}

// ---------------------------------------------------------------------------------------------
TCImage::TCImage()
{
    Font.Size = 10;
    // Shown in the frame in place of a picture until one is loaded.
    Caption = QStringLiteral("#AUCUNE");
}

// Leaves either a picture with an empty caption or no picture and a caption, the two cases
// Dessiner tells apart. A missing or unreadable file is logged and shown as its name followed by
// "?", without an exception for the caller.
void TCImage::ChargerFichier(const QString& Nom, bool Redimensionner)
{
    const QString& repertoire = RepertoireImages();
    const QString sep = repertoire.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
    // A configured image folder replaces the path stored in the layout: with "/images", the name
    // "C:\x\a.bmp" becomes "/images/a.bmp".
    NomFichier = repertoire.isEmpty() ? Nom : repertoire + sep + NomSeul(Nom);
    Image = nullptr;
    if (NomFichier.isEmpty())
        return;
    try {
        const QString chemin = CheminLocal(NomFichier);
        if (!QFileInfo::exists(chemin)) {
            KWELog::Signaler(QStringLiteral("Fichier \"%1\" non trouvé !").arg(NomFichier));
            Caption = NomSeul(Nom) + QLatin1Char('?');
            return;
        }
        Image = ListeImages().LImages(chemin);
        // Takes the picture's size in pixels as layout units and keeps the position.
        if (Redimensionner)
            SetBounds(Left, Top, Image->Bitmap.width(), Image->Bitmap.height());
        Caption.clear();
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
        Image = nullptr;
        Caption = NomSeul(Nom) + QLatin1Char('?');
    }
}

void TCImage::Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination)
{
    if (!Visible)
        return;
    if (Image) {
        const QRect cible = Rect(R.Left, R.Top, R.Right, R.Bottom);
        // Previews draw the bitmap directly. A transparent picture going to the printer is drawn
        // by planes, and the remaining cases go through the DIB routine.
        if (Destination == diNeant || Destination == diPrevu)
            Canvas.drawImage(cible, Image->Bitmap);
        else if (Destination == diImprimante && Transparence)
            DessinerBitmapParPlages(Canvas, *Image, cible);
        else
            DessinerBitmapDIB(Canvas, Image->Bitmap, cible, Transparence);
    } else if (!Caption.isEmpty() && Destination != diNeant) {
        // The framed caption stands in for an absent picture, except for diNeant, where the place
        // stays blank.
        DessinerLegendeEncadree(Canvas, R, Destination);
    }
}

void TCComposant::DessinerLegendeEncadree(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination) const
{
    Canvas.save();
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(VersQRect(R).adjusted(0, 0, -1, -1));
    TPolice p = Font;
    // The size is fixed at 10 on a copy, so the component's own font is not changed.
    p.Size = 10;
    Canvas.setFont(p.VersQFont(ResolutionDestination(Destination)));
    Canvas.drawText(R.Left + 2, R.Top + 2 + Canvas.fontMetrics().ascent(), Caption);
    Canvas.restore();
}

TRectangle TCImage::Imprime(TDestinationImpression DestImp)
{
    const TRectangle r = TCComposant::Imprime(DestImp);
    if (QPainter* c = CanvasDestination(DestImp))
        Dessiner(*c, r, DestImp);
    return r;
}

void TCImage::Paint(QPainter& Canvas)
{
    // Drawn as a preview, so that the caption shows on screen when there is no picture.
    Dessiner(Canvas, {0, 0, Width, Height}, diPrevu);
    DessinerAncre(Canvas);
}

// ---------------------------------------------------------------------------------------------
TCBouton::TCBouton()
{
    SetBounds(0, 0, 75, 25);
}

// Draws in design mode only. The light top and left edges and the dark bottom and right ones give
// the raised look.
void TCBouton::Paint(QPainter& Canvas)
{
    if (!ModeConception())
        return;
    Canvas.save();
    const int w = Width, h = Height;
    Canvas.fillRect(QRect(0, 0, w, h), CouleurVersQColor(int32_t(0x8000000F)));
    Canvas.setPen(CouleurVersQColor(0x808080));
    Canvas.drawLine(w - 1, 0, w - 1, h - 1);
    Canvas.drawLine(0, h - 1, w - 1, h - 1);
    Canvas.setPen(Qt::white);
    Canvas.drawLine(0, 0, w - 2, 0);
    Canvas.drawLine(0, 0, 0, h - 2);
    Canvas.setPen(CouleurVersQColor(0xC0C0C0));
    Canvas.drawLine(w - 2, 1, w - 2, h - 2);
    Canvas.drawLine(1, h - 2, w - 2, h - 2);
    Canvas.setPen(Qt::black);
    Canvas.setFont(Font.VersQFont(96));
    Canvas.drawText(QRect(3, 3, w - 6, h - 6), Qt::AlignCenter, Libelle);
    Canvas.restore();
    DessinerAncre(Canvas);
}

// ---------------------------------------------------------------------------------------------
std::shared_ptr<TCComposant> CreerComposant(int TypeEnreg)
{
    // An unknown record type gives a null pointer, which the caller must test before use.
    switch (TypeEnreg) {
    case teLabel: return std::make_shared<TCLabel>();
    case teShape: return std::make_shared<TCShape>();
    case teImage: return std::make_shared<TCImage>();
    case teXLabel: return std::make_shared<TCXLabel>();
    case teBande: return std::make_shared<TCBande>();
    case teRubrique: return std::make_shared<TCRubrique>();
    case teRupture: return std::make_shared<TCRupture>();
    case teCalcul: return std::make_shared<TCCalcul>();
    case teChart: return std::make_shared<TCChart>();
    case teSysteme: return std::make_shared<TCSysteme>();
    case teLabelCourt: return std::make_shared<TCLabelCourt>();
    case teCalculDyna: return std::make_shared<TCCalculDyna>();
    case teDyna: return std::make_shared<TCDyna>();
    case teCommentaire: return std::make_shared<TCCommentaire>();
    case teLigneDer: return std::make_shared<TCLigneDer>();
    case teBouton: return std::make_shared<TCBouton>();
    case teOle: return std::make_shared<TCOle>();
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
TCComposant* TListeComposants::LComposant(int i) const
{
    return Partage(i).get();
}

std::shared_ptr<TCComposant> TListeComposants::Partage(int i) const
{
    // Positions run from 1 to NbComposants(), so 0 is refused like any position past the end.
    if (i < 1 || i > NbComposants())
        throw EListError(QStringLiteral("Index de liste hors limites (%1)").arg(i));
    return FListe[size_t(i - 1)];
}

void TListeComposants::DetruireComposants()
{
    // The index holds plain pointers to the components, so it is emptied before they can be
    // destroyed.
    FIndexChamp.clear();
    FListe.clear();
}

// Compares addresses, not contents. The result counts from 1, and -1 means the component is not in
// the list.
int TListeComposants::RechercherComposant(const TCComposant* Composant) const
{
    for (size_t i = 0; i < FListe.size(); ++i)
        if (FListe[i].get() == Composant)
            return int(i) + 1;
    return -1;
}

// Called before the component enters the list. Fields with an empty code are left out, and Champ
// finds them later once they have one.
void TListeComposants::Indexer(TCComposant* Composant)
{
    if (auto* champ = dynamic_cast<TCChampDynamique*>(Composant))
        if (!champ->Code().isEmpty())
            FIndexChamp.emplace(champ->Code(), champ);   // a code already there keeps its field
}

void TListeComposants::Ajoute(std::shared_ptr<TCComposant> Composant)
{
    Indexer(Composant.get());
    FListe.push_back(std::move(Composant));
}

void TListeComposants::Insere(int Numero, std::shared_ptr<TCComposant> Composant)
{
    // One past the last position is allowed and appends. The test comes before the indexing, so a
    // refused insertion leaves the index unchanged.
    if (Numero < 1 || Numero > NbComposants() + 1)
        throw EListError(QStringLiteral("Index de liste hors limites (%1)").arg(Numero));
    Indexer(Composant.get());
    FListe.insert(FListe.begin() + (Numero - 1), std::move(Composant));
}

std::shared_ptr<TCComposant> TListeComposants::Supprime(int Numero)
{
    // This copy keeps the component alive after the erase, so its code can still be read and the
    // caller can take it over.
    std::shared_ptr<TCComposant> c = Partage(Numero);
    FListe.erase(FListe.begin() + (Numero - 1));
    if (auto* champ = dynamic_cast<TCChampDynamique*>(c.get()))
        FIndexChamp.erase(champ->Code());
    return c;
}

void TListeComposants::Echange(int Numero1, int Numero2)
{
    // These two calls serve for their range check alone: a bad position raises EListError before
    // anything is swapped.
    Partage(Numero1);
    Partage(Numero2);
    std::swap(FListe[size_t(Numero1 - 1)], FListe[size_t(Numero2 - 1)]);
}

void TListeComposants::ToutEffacer()
{
    FIndexChamp.clear();
    FListe.clear();
}

// Looks in the index first, then scans the list for a field whose code was set after it was added.
// The first match is put in the index, so the next search finds it directly.
TCChampDynamique* TListeComposants::Champ(const QString& Code)
{
    const auto it = FIndexChamp.find(Code);
    if (it != FIndexChamp.end())
        return it->second;
    for (const auto& c : FListe)
        if (auto* champ = dynamic_cast<TCChampDynamique*>(c.get()); champ && champ->Code() == Code) {
            FIndexChamp.emplace(Code, champ);
            return champ;
        }
    return nullptr;
}

void TListeComposants::InvaliderChampsdeCalcul()
{
    for (const auto& c : FListe)
        if (auto* calcul = dynamic_cast<TCCalcul*>(c.get()))
            calcul->InvaliderResultat();
}

// Lists indexed codes only: a code given to a field after it was added is absent until Champ has
// looked it up.
QStringList TListeComposants::CodesIndexes() const
{
    QStringList codes;
    for (const auto& [code, champ] : FIndexChamp)
        codes.append(code);
    return codes;
}

// ---------------------------------------------------------------------------------------------
TCBande* TListeBandes::Bande(int i) const
{
    // The cast relies on Ajoute and Insere refusing anything that is not a band.
    return static_cast<TCBande*>(LComposant(i));
}

void TListeBandes::Ajoute(std::shared_ptr<TCComposant> Bande, bool Recalculer)
{
    // A null pointer fails the same test and is refused too.
    if (!dynamic_cast<TCBande*>(Bande.get()))
        throw EListError(QStringLiteral("Seules des bandes vont dans la liste des bandes"));
    TListeComposants::Ajoute(std::move(Bande));
    if (Recalculer)
        RecalculerHauteurBandes();
}

std::shared_ptr<TCComposant> TListeBandes::Supprime(int Numero, bool Recalculer)
{
    // Without the recalculation, the bands below keep their place and leave a gap where this one
    // was.
    std::shared_ptr<TCComposant> b = TListeComposants::Supprime(Numero);
    if (Recalculer)
        RecalculerHauteurBandes();
    return b;
}

void TListeBandes::Insere(int Numero, std::shared_ptr<TCComposant> Bande, bool Recalculer)
{
    if (!dynamic_cast<TCBande*>(Bande.get()))
        throw EListError(QStringLiteral("Seules des bandes vont dans la liste des bandes"));
    TListeComposants::Insere(Numero, std::move(Bande));
    if (Recalculer)
        RecalculerHauteurBandes();
}

// The children may live on in another list, so their links are cleared while the bands still
// exist.
void TListeBandes::DetruireComposants()
{
    for (int i = 1; i <= NbComposants(); ++i) {
        TListeComposants& enfants = Bande(i)->ComposantsEnfants();
        for (int j = 1; j <= enfants.NbComposants(); ++j)
            enfants.LComposant(j)->SetBandeMere(nullptr);
        enfants.DetruireComposants();
    }
    TListeComposants::DetruireComposants();
}

// Tests the top left corner only, and the first matching band wins. Right and bottom edges are
// excluded, so stacked bands do not overlap: one at Top 20 with Height 64 holds 20 to 83, and 84
// belongs to the next.
TCBande* TListeBandes::TrouverBandeMere(const TCComposant& Composant) const
{
    for (int i = 1; i <= NbComposants(); ++i) {
        TCBande* b = Bande(i);
        if (Composant.Left >= b->Left && Composant.Left < b->Left + b->Width && Composant.Top >= b->Top &&
            Composant.Top < b->Top + b->Height)
            return b;
    }
    return nullptr;
}

// Rebuilds the links from the current positions, so it has to run again after components or bands
// move. The old child lists are emptied first, or components would appear twice.
void TListeBandes::TrouverComposantsEnfants(TListeComposants& Liste)
{
    for (int i = 1; i <= NbComposants(); ++i)
        Bande(i)->ComposantsEnfants().ToutEffacer();
    for (int i = 1; i <= Liste.NbComposants(); ++i) {
        std::shared_ptr<TCComposant> c = Liste.Partage(i);
        TCBande* b = TrouverBandeMere(*c);
        // An anchored component lying outside the bands goes to the first one; without an anchor
        // it gets no band.
        if (!b && c->AncreStyle != esAucun && NbComposants() > 0)
            b = Bande(1);
        c->SetBandeMere(b);
        if (b)
            b->ComposantsEnfants().Ajoute(c);
    }
}

// The first band sets the position, left edge and width for the rest. Going downwards matters, as
// each top uses the one just corrected: a band at 20 with height 128 puts the next at 148.
void TListeBandes::RecalculerHauteurBandes()
{
    for (int i = 2; i <= NbComposants(); ++i) {
        const TCBande* p = Bande(i - 1);
        TCBande* b = Bande(i);
        b->SetBounds(p->Left, p->Top + p->Height, p->Width, b->Height);
    }
}

// Returns the first band of this type from Deb on, or -1. A start below 1 counts as 1, and passing
// the last result plus one continues the search.
int TListeBandes::RechercherBande(TTypeBande Typologie, int Deb) const
{
    for (int i = std::max(Deb, 1); i <= NbComposants(); ++i)
        if (Bande(i)->TypeBande() == Typologie)
            return i;
    return -1;
}

// The comparison is case-sensitive, and the first of several bands with the same name is returned.
TCBande* TListeBandes::TrouverBande(const QString& Nom) const
{
    for (int i = 1; i <= NbComposants(); ++i)
        if (Bande(i)->Nom == Nom)
            return Bande(i);
    return nullptr;
}

// An empty list answers 20, the position a new band takes by default; DebutY does the same.
int TListeBandes::DebutX() const
{
    return NbComposants() > 0 ? Bande(1)->Left : 20;
}

int TListeBandes::DebutY() const
{
    return NbComposants() > 0 ? Bande(1)->Top : 20;
}
