// Drawing of grid cells with the theme's colours (amount, text, date, rate) and the rounded
// corners of an edit. Every text routine leaves the painter's pen in the normal grid text colour
// when it ends, even on error.
#pragma once
#include "core/U_KWEFormater.h"
#include "platform/db/DB.h"
#include "platform/rtl/DateTime.h"

#include <QColor>
#include <QRect>
#include <QString>

class QLineEdit;
class QPainter;
#include <QStringList>

class KWEDessiner {
public:
    KWEDessiner() = delete;

    // Icon Index of the theme module's collection over Rect: in its own colours when CouleurImage
    // is invalid (the default colour), else as a picture of Rect's size in that single colour,
    // anti-aliased against the painter's brush colour, fully opaque, at Rect's top-left corner.
    static void Image(QPainter& Canvas, const QRect& Rect, int Index, const QColor& CouleurImage = QColor());
    // White on a selected row, else the icon's own colours.
    static void Image(QPainter& Canvas, const QRect& Rect, int Index, bool LigneSelectionnee);
    // Index is an entry of a virtual image list, ImageList, which names the collection's icons.
    static void Image(QPainter& Canvas, const QRect& Rect, int Index, const QStringList& ImageList,
                      bool LigneSelectionnee);

    // Amount cell: nothing for an empty S; otherwise fills Rect with the painter's brush and,
    // unless the number is 0 and AffZeros is off, writes KWEFormater::Chaine(S, Fmt) right-aligned
    // Decalage pixels from the right and top edges, blue or red by sign (the selection text
    // colour on a highlighted cell). A text that is not a number raises EConvertError.
    static void Monnaie(QPainter& Canvas, const QRect& Rect, const QString& S, bool AffZeros,
                        TKWETypeChamp Fmt, int Decalage);
    // Text cell: fills Rect, then writes Texte 2 pixels inside Rect (left, right or centred), bold
    // when Gras, in a colour readable on the brush (the selection text colour on a highlighted
    // cell unless ForcerCouleur).
    static void Texte(QPainter& Canvas, const QRect& Rect, const QString& Texte, bool Gras,
                      TAlignment Alignement, const QColor& CouleurTexte = QColor(),
                      bool ForcerCouleur = false);
    // Texte with KWEFormater::Date(LaDate), left-aligned, in black.
    static void Date(QPainter& Canvas, const QRect& Rect, TDateTime LaDate, bool Gras);
    // Rate cell: the shortest decimal form of Taux with its decimals completed by zeros up to
    // NbDecimal (never cut), blue when Taux >= 0, else red.
    static void Taux(QPainter& Canvas, const QRect& Rect, double Taux, bool Gras,
                     TAlignment Alignement, int NbDecimal);
    // Rounded corners (ellipse TailleArrondi x TailleArrondi) for an edit, whose text area is
    // shrunk by 4 pixels on every side.
    static void ArrondirAngleControl(QLineEdit* Control, int TailleArrondi);

    // The text Taux writes (exposed for the rate columns that size themselves on it).
    static QString TexteTaux(double Taux, int NbDecimal);
};
