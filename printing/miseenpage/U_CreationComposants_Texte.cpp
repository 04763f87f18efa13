// Fixed texts: labels with word wrap, cutting and font fitting; rotated labels; dynamic fields'
// stored caption.
#include "printing/miseenpage/U_CreationComposants.h"

#include "core/U_KWEFormater.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {
const QString kCRLF = QStringLiteral("\r\n");
const QChar kParagraphe(0x00A7);   // "§"

// Font heights are negative here, as in -20 for 20 pixels: going towards -1 shrinks the font,
// going towards -4000 enlarges it.
constexpr int kPlusPetiteHauteur = -1;      // 1 pixel: the font cannot get smaller
constexpr int kPlusGrandeHauteur = -4000;   // the font cannot grow beyond

int Largeur(const QFontMetrics& fm, const QString& s)
{
    return fm.horizontalAdvance(s);
}

void SortieTexte(QPainter& c, int x, int y, const QString& s)
{
    // Qt places text by its baseline while the callers give the top of the line, so the ascent is
    // added.
    c.drawText(x, y + c.fontMetrics().ascent(), s);
}
}

// ---------------------------------------------------------------------------------------------
TCLabel::TCLabel()
{
    Caption = QStringLiteral("#VIDE");
    Transparent = true;
    AutoSize = true;
    Color = clBlanc;
    Alignment = taLeftJustify;
    Font = TPolice();
}

bool TCLabel::Invisible() const
{
    // A text in its own background colour counts as hidden, even when the label is transparent and
    // draws no background.
    return Font.Color == Color;
}

// Breaks lines by an estimated character count, not by measuring each word. A paragraph of 40
// characters and 200 pixels averages 5 per character, so a width of 100 gives n = 20, and the
// break goes after the last blank met once 19 characters have been counted. Paragraphs are handled
// apart, and a "§" in the text separates them just as a CR LF does.
QString TCLabel::CouperMots(const QString& Texte, int W, const QFontMetrics& Mesure)
{
    QString t = Texte;
    t.replace(kCRLF, QString(kParagraphe));
    QStringList paragraphes = t.split(kParagraphe);
    for (QString& p : paragraphes) {
        if (p.isEmpty())
            continue;
        const double moyenne = double(Largeur(Mesure, p)) / p.size();
        if (moyenne <= 0)
            continue;
        const int64_t n = KWEFormater::Arrondi(W / moyenne);
        if (n < 2)
            continue;
        int rang = 0;
        int blanc = -1;
        for (int i = 0; i < p.size() - 1; ++i) {
            ++rang;
            if (p[i] == QLatin1Char(' '))
                blanc = i;
            if (rang == n - 1 && blanc >= 0) {
                p.insert(blanc + 1, kCRLF);
                // With the blank at 15, the CR LF takes 16 and 17; i is left on 17 and the loop
                // resumes at 18, the first character of the new line.
                i = blanc + 2;   // the CR LF; the walk goes on after it
                rang = 0;
                blanc = -1;
            }
        }
    }
    return paragraphes.join(kCRLF);
}

// Takes and returns a negative height. The widest line decides, with a tolerance of 2 pixels over
// W.
int TCLabel::AjusterHauteurPolice(const QString& Texte, int W, const QFont& Police, int Hauteur)
{
    QFont f = Police;
    auto largeur = [&](int h) {
        f.setPixelSize(-h);
        const QFontMetrics fm(f);
        int max = 0;
        for (const QString& ligne : Texte.split(kCRLF))
            max = std::max(max, fm.horizontalAdvance(ligne));
        return max;
    };
    // The walk one height at a time, done by halving: widths grow with the font, so the first
    // height where the walk would stop is found in a few measures even on a 1200-dpi printer.
    const int depart = std::clamp(Hauteur, kPlusGrandeHauteur, kPlusPetiteHauteur);
    int h;
    if (largeur(depart) > W + 2) {
        // Smaller and smaller until it fits: the largest height in [depart, -1] that fits.
        int ajuste = depart, bas = kPlusPetiteHauteur;   // ajuste does not fit; bas may
        if (largeur(bas) > W + 2)
            return bas;
        // ajuste stays too wide and bas stays fitting until they are neighbours. From -20, with
        // -15 the first to fit, the tries are -11, -16, -14 and -15, and bas ends on -15.
        while (bas - ajuste > 1) {
            const int m = ajuste + (bas - ajuste) / 2;
            (largeur(m) > W + 2 ? ajuste : bas) = m;
        }
        h = bas;
    } else {
        // Larger while narrower than W + 2, then one step back.
        if (largeur(depart) >= W + 2)
            return std::min(depart + 1, kPlusPetiteHauteur);
        int etroit = depart, large = kPlusGrandeHauteur;   // etroit is narrower; large may not be
        if (largeur(large) < W + 2)
            return large + 1;
        while (etroit - large > 1) {
            const int m = large + (etroit - large) / 2;
            (largeur(m) < W + 2 ? etroit : large) = m;
        }
        // The bounds are now neighbours, so this is etroit, the largest height still narrower than
        // W + 2.
        h = large + 1;
    }
    return h;
}

TRectangle TCLabel::Imprime(TDestinationImpression DestImp)
{
    const TRectangle R = TCComposant::Imprime(DestImp);
    if (Invisible())
        return R;
    QPainter* c = CanvasDestination(DestImp);
    if (!c)
        return R;
    c->save();
    if (DestImp == diNeant) {
        // Without a real destination, a line through the middle, 16 units in from each side,
        // stands for the text.
        if (FDessinerTexte) {
            c->setPen(QPen(Qt::black, 1));
            const int milieu = R.Top + (R.Bottom - R.Top) / 2;
            c->drawLine(R.Left + 16, milieu, R.Right - 16, milieu);
        }
        c->restore();
        return R;
    }
    QFont police = Font.VersQFont(ResolutionDestination(DestImp));
    c->setFont(police);
    c->setPen(CouleurVersQColor(Font.Color));
    c->setBrush(CouleurVersQColor(Color));
    if (FDessinerTexte) {
        QString T = Caption;
        const int W = R.Right - R.Left;
        // Words are cut for a label of fixed size; one that sizes itself keeps its own line
        // breaks.
        if (!AutoSize && RetourALaLigne && !T.isEmpty())
            T = CouperMots(T, W, c->fontMetrics());
        if (DestImp == diImprimante && AutoSize && Caption.size() > 3) {
            // Pixel sizes are positive in Qt and heights negative in the search, so the sign is
            // turned both ways.
            police.setPixelSize(-AjusterHauteurPolice(T, W, police, -police.pixelSize()));
            c->setFont(police);
        }
        const QFontMetrics fm = c->fontMetrics();
        const int h = fm.height();
        // Starts one line too high because the loop moves down before it draws.
        int y = R.Top - h;
        bool premiere = true;
        for (;;) {
            y += h;
            const int fin = int(T.indexOf(kCRLF));
            QString ligne = fin >= 0 ? T.left(fin) : T;
            if (ligne.isEmpty())
                ligne = QStringLiteral(" ");
            int n = -1;
            const int lw = Largeur(fm, ligne);
            if (!AutoSize && lw > W) {
                // Estimates how many characters fit, less one as a margin: 50 characters over 200
                // pixels in a width of 100 give 25 - 1 = 24. At least one is kept.
                n = int(KWEFormater::Arrondi(W / (double(lw) / ligne.size()))) - 1;
                n = std::max(n, 1);
            }
            // The background covers the whole rectangle, so it is filled on the first line alone;
            // later it would erase the lines already drawn.
            if (!Transparent && premiere)
                c->fillRect(VersQRect(R), CouleurVersQColor(Color));
            premiere = false;
            switch (Alignment) {
            case taLeftJustify:
                SortieTexte(*c, R.Left, y, n >= 0 ? ligne.left(n) : ligne);
                break;
            case taRightJustify: {
                // A right-aligned line that is too long loses its beginning, the other alignments
                // lose their end.
                const QString s = n >= 0 ? ligne.right(n) : ligne;
                SortieTexte(*c, R.Right - Largeur(fm, s), y, s);
                break;
            }
            case taCenter: {
                const QString s = n >= 0 ? ligne.left(n) : ligne;
                SortieTexte(*c, R.Left + (R.Right - R.Left) / 2 - Largeur(fm, s) / 2, y, s);
                break;
            }
            }
            if (fin < 0)
                break;
            // Removes the line just drawn together with the two characters of its CR LF.
            T.remove(0, fin + 2);
        }
    }
    c->restore();
    return R;
}

void TCLabel::Paint(QPainter& Canvas)
{
    Canvas.save();
    Canvas.setFont(Font.VersQFont(96));
    if (Invisible()) {
        // In design mode a hidden text is shown in red so that it can still be found and selected.
        if (ModeConception()) {
            Canvas.setPen(QColor(0xFF, 0, 0));
            SortieTexte(Canvas, 0, 0, Caption);
        }
    } else {
        if (!Transparent)
            Canvas.fillRect(QRect(0, 0, Width, Height), CouleurVersQColor(Color));
        Canvas.setPen(CouleurVersQColor(Font.Color));
        const Qt::Alignment a = Alignment == taRightJustify ? Qt::AlignRight
                              : Alignment == taCenter       ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
        QString texte = Caption;
        texte.replace(kCRLF, QStringLiteral("\n"));
        Canvas.drawText(QRect(0, 0, Width, Height), int(a | Qt::AlignTop) | (RetourALaLigne ? Qt::TextWordWrap : 0),
                        texte);
    }
    Canvas.restore();
    DessinerAncre(Canvas);
}

// ---------------------------------------------------------------------------------------------
TCXLabel::TCXLabel()
{
    Transparent = true;
    Font.Name = QStringLiteral("Times New Roman");
    Caption = QStringLiteral("#VIDE");
    // Makes TCLabel::Imprime leave the text out; the rotated text is drawn here by DessinerTexte.
    FDessinerTexte = false;
}

// Brings any angle into -179 to 180: 270 becomes -90, and -180 becomes 180. DessinerTexte chooses
// its quadrant on that range.
int32_t TCXLabel::NormaliserAngle(int32_t Valeur)
{
    int32_t a = Valeur % 360;
    if (a > 180)
        a -= 360;
    if (a < -179)
        a += 360;
    return a;
}

void TCXLabel::SetAngle(int32_t Valeur)
{
    FAngle = NormaliserAngle(Valeur);
}

// Draws the caption so that its rotated box has its top left corner at X, Y, and returns the size
// of that box. At 90 degrees, a text 60 wide and 12 high gives a box of 12 by 60 and starts at the
// bottom, at (0, 60), reading upwards. An empty caption returns an empty size.
QSize TCXLabel::DessinerTexte(QPainter& Canvas, int X, int Y) const
{
    if (Caption.isEmpty())
        return {};
    const QFontMetrics fm = Canvas.fontMetrics();
    const int cx = fm.horizontalAdvance(Caption), cy = fm.height();
    const double t = FAngle * std::numbers::pi / 180;
    const double s = std::sin(t), co = std::cos(t);
    // The relief is a grey copy shifted by one pixel, so the box grows by one each way.
    const int relief = Relief ? 1 : 0;
    const int w = int(std::lround(std::abs(s) * cy + std::abs(co) * cx)) + relief;
    const int h = int(std::lround(std::abs(s) * cx + std::abs(co) * cy)) + relief;
    double px = 0, py = 0;
    if (FAngle >= 0 && FAngle <= 90)
        py = s * cx;
    else if (FAngle >= -90 && FAngle < 0)
        px = s * cy;
    else if (FAngle > 90)
        px = co * cx, py = h;
    else
        px = w, py = co * cy;
    // Sines and cosines are negative in some quadrants, while the starting point is a distance
    // inside the box.
    const int sx = std::abs(int(std::lround(px))), sy = std::abs(int(std::lround(py)));

    Canvas.save();
    if (!Transparent)
        Canvas.fillRect(QRect(X, Y, w, h), CouleurVersQColor(Color));
    auto dessiner = [&](int dx, int dy, const QColor& couleur) {
        Canvas.save();
        // Moved first and rotated next, so the text turns about its own starting point. Qt turns
        // clockwise for positive angles, hence the minus sign.
        Canvas.translate(X + sx + dx, Y + sy + dy);
        Canvas.rotate(-FAngle);
        Canvas.setPen(couleur);
        Canvas.drawText(0, fm.ascent(), Caption);
        Canvas.restore();
    };
    if (Relief)
        dessiner(1, 1, CouleurVersQColor(0x808080));
    dessiner(0, 0, CouleurVersQColor(Font.Color));
    Canvas.restore();
    return {w, h};
}

TRectangle TCXLabel::Imprime(TDestinationImpression DestImp)
{
    const TRectangle R = TCLabel::Imprime(DestImp);
    if (DestImp == diNeant || Invisible())
        return R;
    if (QPainter* c = CanvasDestination(DestImp)) {
        c->save();
        // The base class restored the painter before returning, so the font has to be set again.
        c->setFont(Font.VersQFont(ResolutionDestination(DestImp)));
        DessinerTexte(*c, R.Left, R.Top);
        c->restore();
    }
    return R;
}

void TCXLabel::Paint(QPainter& Canvas)
{
    if (!Invisible()) {
        Canvas.save();
        Canvas.setFont(Font.VersQFont(96));
        const QSize taille = DessinerTexte(Canvas, 0, 0);
        Canvas.restore();
        // The component takes the size of the rotated text as it is painted, so its bounds follow
        // the caption, font and angle. An empty caption leaves them alone.
        if (!taille.isEmpty())
            SetBounds(Left, Top, taille.width(), taille.height());
    }
    DessinerAncre(Canvas);
}

// ---------------------------------------------------------------------------------------------
TCChampDynamique::TCChampDynamique() = default;

void TCChampDynamique::SetCode(const QString& Valeur)
{
    // Longer codes are cut to 128 characters. Until a value is given, the caption shows the code
    // in brackets, such as "[TOTAL]".
    FCode = Valeur.left(128);
    Caption = QLatin1Char('[') + FCode + QLatin1Char(']');
}

void TCChampDynamique::SetEnChaine(const QString& Valeur)
{
    // The raw value is kept beside the formatted caption, so saving or calculating does not depend
    // on the display format.
    FValeur = Valeur;
    Caption = EnChaineFormatee();
}

QString TCChampDynamique::CaptionEnreg() const
{
    // A caption starting with a bracket is still the placeholder and is saved as it stands;
    // otherwise the raw value is saved, not its formatted form.
    return Caption.startsWith(QLatin1Char('[')) ? Caption : FValeur;
}

void TCChampDynamique::CaptionLue(const QString& Texte)
{
    // The reverse of CaptionEnreg: a placeholder goes back into the caption without touching the
    // value, and a raw value is formatted again.
    if (Texte.startsWith(QLatin1Char('[')))
        Caption = Texte;
    else
        SetEnChaine(Texte);
}
