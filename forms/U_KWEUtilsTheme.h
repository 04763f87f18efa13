// Theme-aware colours for grids, amounts, backgrounds and text over any background, and the
// adaptation of ordinary components to the theme. Without an active theme (always the case on
// this platform, see D_Theme.h) every routine gives the classic colour: blue and red amounts,
// black grid text, white selected text, the caller's defaults.
#pragma once
#include <QColor>
#include <QRect>

class QObject;
class QPainter;

enum TKWETypeTheme { attDefaut, attClair, attSombre };
enum TKWETypeCellule { atcNormal, atcAlternatif, atcFixe, atcSelection };
enum TKWEFondComposant { afcPanel, afcEdit };

class KWEUtilsTheme {
public:
    KWEUtilsTheme() = delete;

    // Light blue under an active dark theme, else blue.
    static QColor ObtenirCouleurMontantPositif();
    // Light red under an active dark theme, else red.
    static QColor ObtenirCouleurMontantNegatif();
    // Text colour of a grid cell: black for normal and fixed cells, white for the selected one;
    // a valid CouleurDefaut replaces the result. atcAlternatif needs a CouleurDefaut (black
    // otherwise).
    static QColor ObtenirCouleurTexteGrille(TKWETypeCellule TypeCellule, const QColor& CouleurDefaut = QColor());
    // Background of a grid cell: CouleurDefaut without an active theme.
    static QColor ObtenirCouleurFondCellule(TKWETypeCellule TypeCellule, const QColor& CouleurDefaut,
                                            TKWETypeTheme Theme = attDefaut);
    // A text colour readable on CouleurDuFond: CouleurDuTexte without an active theme.
    static QColor ObtenirCouleurTexteAuto(const QColor& CouleurDuFond, const QColor& CouleurDuTexte);
    // Background of a panel or an edit: Couleur without an active theme or for a named colour.
    static QColor ObtenirCouleurFond(const QColor& Couleur, TKWEFondComposant ComposantFond);
    // Adapts one component: labels coloured red or blue take the amount colours, amount edits
    // and labels their background and sign colour; other components are left as they are.
    static void AdapterComposantsAuTheme(QObject* Composant);
    // Prepares a column grid (a Qt item view here; nothing for any other object): the text of
    // every column in the normal grid text colour, the primary band colour the style's cell
    // colour (the view's base colour), the secondary band colour its alternate row colour
    // (DeterminerCouleurAlternative); under a dark theme the grouping header colour would be the
    // negative of the primary band, and no view here has grouping headers.
    static void InitialiserGrille(QObject* Grille);
    // Couleur darkened by 35 under a dark theme, else by 60.
    static QColor ObtenirCouleurPourAcrylic(const QColor& Couleur);
    // Fills a rectangle of Rectangle's size at (0, 0) with ObtenirCouleurPourAcrylic(Couleur).
    static void DessinerElementAcrylic(QPainter& Canvas, const QColor& Couleur, const QRect& Rectangle);
};
