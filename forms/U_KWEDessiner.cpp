/*
 * Paints the contents of grid cells and rounds the corners of an edit. The caller chooses the cell
 * background by setting the painter's brush beforehand: that brush fills the cell, is blended
 * under single-colour icons and, when it has the highlight colour, marks the cell as selected.
 * Date and Taux build a string and a colour, then hand over to Texte; Monnaie paints by itself.
 * Both painting routines hold a guard object that resets the pen when they end. The icon overloads
 * narrow down to the one taking a colour, where an invalid colour means the icon's own colours.
 */
#include "forms/U_KWEDessiner.h"

#include "forms/D_Theme.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KWEUtilsTheme.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QFontMetrics>
#include <cmath>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStringList>

namespace {

// Puts the normal grid text colour back on the painter when a routine ends.
class RestaurerCouleur {
public:
    explicit RestaurerCouleur(QPainter& p) : FPainter(p) {}
    // Sets the theme's normal colour rather than the pen found on entry, so a pen chosen by the
    // caller does not survive Monnaie or Texte.
    ~RestaurerCouleur() { FPainter.setPen(KWEUtilsTheme::ObtenirCouleurTexteGrille(atcNormal)); }
    RestaurerCouleur(const RestaurerCouleur&) = delete;
    RestaurerCouleur& operator=(const RestaurerCouleur&) = delete;

private:
    QPainter& FPainter;
};

// Selection is read from the brush alone, so callers need no extra flag. rgb() leaves the alpha
// out of the comparison.
bool EstSurligne(const QPainter& p)
{
    return p.brush().style() != Qt::NoBrush && p.brush().color().rgb() == CouleurVCL(clHighlight).rgb();
}

// The right edge as the cell rectangles of the grids mean it: one past the last pixel.
int Droite(const QRect& r)
{
    // QRect::right() is x + width - 1: for x = 10 and width = 50 this gives 60, not 59.
    return r.x() + r.width();
}

}

void KWEDessiner::Image(QPainter& Canvas, const QRect& Rect, int Index, const QColor& CouleurImage)
{
    const TSVGIconImageCollection& collection = DataModuleTheme()->SVGIconImageCollection();
    if (!CouleurImage.isValid()) {
        collection.Draw(Canvas, QRectF(Rect), Index);
        return;
    }
    // Without this test a missing icon would still paint a plain square over the cell, and an
    // empty Rect would give a null image that cannot be painted on.
    if (!collection.HasIcon(Index) || Rect.width() <= 0 || Rect.height() <= 0)
        return;
    // The icon's soft edges are mixed with this colour, white when there is no brush. The alpha is
    // forced because the image format has no transparency.
    QColor fond = Canvas.brush().style() != Qt::NoBrush ? Canvas.brush().color() : QColor(Qt::white);
    fond.setAlpha(255);
    QImage image(Rect.size(), QImage::Format_RGB32);
    image.fill(fond);
    {
        // The block ends this painter before the image is itself drawn on Canvas.
        QPainter p(&image);
        p.drawImage(0, 0, collection.GetImageMonochrome(Index, Rect.width(), Rect.height(), CouleurImage));
    }
    Canvas.drawImage(Rect.topLeft(), image);
}

void KWEDessiner::Image(QPainter& Canvas, const QRect& Rect, int Index, bool LigneSelectionnee)
{
    Image(Canvas, Rect, Index, LigneSelectionnee ? QColor(Qt::white) : QColor());
}

void KWEDessiner::Image(QPainter& Canvas, const QRect& Rect, int Index, const QStringList& ImageList,
                        bool LigneSelectionnee)
{
    if (Index < 0 || Index >= ImageList.size())
        return;
    // The list gives a name and the collection gives its position; a name it does not know yields
    // a negative position and draws nothing.
    const int icone = DataModuleTheme()->SVGIconImageCollection().IndexOf(ImageList.at(Index));
    if (icone >= 0)
        Image(Canvas, Rect, icone, LigneSelectionnee);
}

void KWEDessiner::Monnaie(QPainter& Canvas, const QRect& Rect, const QString& S, bool AffZeros,
                          TKWETypeChamp Fmt, int Decalage)
{
    // Leaves before the guard exists: neither the background nor the pen is touched.
    if (S.isEmpty())
        return;
    RestaurerCouleur restaurer(Canvas);
    // The fill comes before the conversion and the zero test, so a hidden zero still gets its
    // background.
    Canvas.fillRect(Rect, Canvas.brush());
    const double nombre = StrToFloat(S);
    if (nombre == 0 && !AffZeros)
        return;
    QColor couleur;
    if (EstSurligne(Canvas))
        couleur = KWEUtilsTheme::ObtenirCouleurTexteGrille(atcSelection);
    else
        couleur = nombre >= 0 ? KWEUtilsTheme::ObtenirCouleurMontantPositif()
                              : KWEUtilsTheme::ObtenirCouleurMontantNegatif();
    Canvas.setPen(couleur);
    const QString texte = KWEFormater::Chaine(S, Fmt);
    // With Rect at (10, 20), 100 wide and 18 high, and Decalage 2, the zone starts at (10, 22) and
    // is 98 wide and 16 high, so the text ends 2 pixels before the right edge.
    const QRect zone(Rect.x(), Rect.y() + Decalage, Droite(Rect) - Decalage - Rect.x(),
                     qMax(0, Rect.height() - Decalage));
    Canvas.drawText(zone, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, texte);
}

void KWEDessiner::Texte(QPainter& Canvas, const QRect& Rect, const QString& Texte, bool Gras,
                        TAlignment Alignement, const QColor& CouleurTexte, bool ForcerCouleur)
{
    RestaurerCouleur restaurer(Canvas);
    Canvas.fillRect(Rect, Canvas.brush());
    QFont police = Canvas.font();
    police.setBold(Gras);
    police.setItalic(false);
    police.setUnderline(false);
    police.setStrikeOut(false);
    // The save() below comes later, so this font stays on the painter after the call.
    Canvas.setFont(police);
    QColor couleur;
    if (!EstSurligne(Canvas) || ForcerCouleur)
        couleur = KWEUtilsTheme::ObtenirCouleurTexteAuto(
            Canvas.brush().color(), KWEUtilsTheme::ObtenirCouleurTexteGrille(atcNormal, CouleurTexte));
    else
        couleur = KWEUtilsTheme::ObtenirCouleurTexteGrille(atcSelection);
    Canvas.setPen(couleur);

    const int haut = Rect.y() + 2;
    const int hauteur = qMax(0, Rect.height() - 2);
    // Measured for the painter's own device, so that the width matches what is drawn at its
    // resolution.
    const int largeurTexte = QFontMetrics(police, Canvas.device()).horizontalAdvance(Texte);
    int decalage = 0;
    // A cell of 100 and a text of 60 give 20. A text of 130 gives -15, and the last branch then
    // draws it from the left so that its beginning stays visible.
    if (Alignement == taCenter)
        decalage = (Rect.width() - largeurTexte) / 2;
    Canvas.save();
    // Cuts long texts at the cell edge while keeping a clip already set by the caller; restore()
    // brings that one back.
    Canvas.setClipRect(Rect, Qt::IntersectClip);
    if (Alignement == taRightJustify) {
        Canvas.drawText(QRect(Rect.x(), haut, Droite(Rect) - 2 - Rect.x(), hauteur),
                        Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, Texte);
    } else if (Alignement == taCenter && decalage >= 0) {
        Canvas.drawText(QRect(Rect.x() + decalage, haut, largeurTexte + 1, hauteur),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Texte);
    } else {
        Canvas.drawText(QRect(Rect.x() + 2, haut, qMax(0, Rect.width() - 2), hauteur),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Texte);
    }
    Canvas.restore();
}

void KWEDessiner::Date(QPainter& Canvas, const QRect& Rect, TDateTime LaDate, bool Gras)
{
    Texte(Canvas, Rect, KWEFormater::Date(LaDate), Gras, taLeftJustify, QColor(Qt::black), false);
}

QString KWEDessiner::TexteTaux(double Taux, int NbDecimal)
{
    const QChar separateur = FormatSettings().DecimalSeparator;
    QString entier = QStringLiteral("0");
    QString decimales = QStringLiteral("0");
    // With a decimal point, 5.5 and NbDecimal 2 split into "5" and "5", padded to "5.50"; 20 has
    // no separator and becomes "20.00". An infinite or NaN rate keeps the zeros set above.
    if (std::isfinite(Taux)) {
        const QString texte = FloatToStr(Taux);
        const int p = texte.indexOf(separateur);
        entier = p < 0 ? texte : texte.left(p);
        decimales = p < 0 ? QString() : texte.mid(p + 1);
    }
    while (decimales.size() < NbDecimal)
        decimales += QLatin1Char('0');
    return entier + separateur + decimales;
}

void KWEDessiner::Taux(QPainter& Canvas, const QRect& Rect, double Taux, bool Gras,
                       TAlignment Alignement, int NbDecimal)
{
    const QColor couleur = CouleurVCL(Taux >= 0 ? clBlue : clRed);
    Texte(Canvas, Rect, TexteTaux(Taux, NbDecimal), Gras, Alignement, couleur, false);
}

void KWEDessiner::ArrondirAngleControl(QLineEdit* Control, int TailleArrondi)
{
    if (!Control)
        return;
    QPainterPath chemin;
    // The path takes radii, hence the halves: a TailleArrondi of 10 rounds with a radius of 5.
    chemin.addRoundedRect(QRectF(Control->rect()), TailleArrondi / 2.0, TailleArrondi / 2.0);
    // The mask is computed from the present size and does not follow a later resize, so the edit
    // must already have its final size.
    Control->setMask(QRegion(chemin.toFillPolygon().toPolygon()));
    const QMargins m = Control->textMargins();
    // Added to the margins already there: a second call would shrink the text area by 4 more.
    Control->setTextMargins(m.left() + 4, m.top() + 4, m.right() + 4, m.bottom() + 4);
    Control->update();
}
