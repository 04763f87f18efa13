// Drawing shared by the ribbon's controls: the colours of the menu style and the few icons of
// the theme's collection that the ribbon shows.
#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;
class QWidget;

// The colours the "_MENU" variant of the active style gives the ribbon. No style is ever active
// on this platform, and then the desktop palette of the control (or of the application) stands
// for them: button face for panels, button text for the active tab's caption, the mid shade for
// borders, the selection colour for highlights.
struct TCouleursMenu {
    QColor Panneau;
    QColor TexteOnglet;
    QColor Bordure;
    QColor Surbrillance;
};
TCouleursMenu CouleursMenu(const QWidget* Controle);

// Colour with its luminance (HSL lightness) multiplied by Facteur.
QColor AjusterLuminance(const QColor& Couleur, double Facteur);

// The ribbon's font: "Segoe UI Variable Static Text" at Taille points (the desktop's font
// replaces it where it is not installed).
QFont PoliceMenu(int Taille);

// Draws icon Index of the theme's collection in Rect, in Couleur: 137 "Compta\Haut",
// 138 "Compta\Bas", 350 "Compta\Position_manuelle", 9 "Commun\Precedent", 10 "Commun\Suivant".
// The collection's drawings are not part of this platform's theme yet: these are plain vector
// stand-ins of the same meaning. Other indexes draw nothing.
void DessinerIconeMenu(QPainter& Canvas, const QRectF& Rect, int Index, const QColor& Couleur);
