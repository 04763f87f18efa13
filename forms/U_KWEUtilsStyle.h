// Colour arithmetic shared by the themed drawing: lighter, darker, alternate row colour,
// negative, light/dark tests and the fixed "light" blue, red and green; plus CouleurVCL, which
// turns the framework's stored colour numbers (blue-green-red, system colours) into QColor.
#pragma once
#include <QColor>
#include <QStyle>
#include <cstdint>

// Colour numbers as the framework stores them: red in the low byte, then green, then blue; a
// high byte of $FF marks a system colour whose index is the low byte.
inline constexpr uint32_t clBlack = 0x000000;
inline constexpr uint32_t clWhite = 0xFFFFFF;
inline constexpr uint32_t clRed = 0x0000FF;
inline constexpr uint32_t clBlue = 0xFF0000;
inline constexpr uint32_t clGreen = 0x008000;
inline constexpr uint32_t clNavy = 0x800000;
inline constexpr uint32_t clMaroon = 0x000080;
inline constexpr uint32_t clSilver = 0xC0C0C0;
inline constexpr uint32_t clInactiveCaption = 0xFF000003;
inline constexpr uint32_t clWindow = 0xFF000005;
inline constexpr uint32_t clWindowFrame = 0xFF000006;
inline constexpr uint32_t clWindowText = 0xFF000008;
inline constexpr uint32_t clHighlight = 0xFF00000D;
inline constexpr uint32_t clHighlightText = 0xFF00000E;
inline constexpr uint32_t clBtnFace = 0xFF00000F;
inline constexpr uint32_t clGrayText = 0xFF000011;
// "No colour given": callers pass it where the routine should use its own choice.
inline constexpr uint32_t clDefaut = 0x1FFFFFFF;

// The QColor of a stored colour number. System colours resolve through the application palette
// (highlight, window, window text, button face, grey text) or, for the others, the usual desktop
// values; clDefaut (and $20000000) give an invalid QColor, which the routines below read as
// "default colour". Values wider than 32 bits are cut to their low 32 bits, so that both
// 0xFF00000D and its signed form -16777203 are understood.
QColor CouleurVCL(qint64 valeur);
// The colour number of a plain colour (alpha ignored); clDefaut for an invalid QColor.
uint32_t CouleurEnVCL(const QColor& couleur);

class KWEUtilsStyle {
public:
    KWEUtilsStyle() = delete;

    // Adds Delta to each of red, green and blue, clamped to 0..255, NbFois times (once when
    // NbFois <= 1); alpha is kept.
    static QColor DecalerCouleur(const QColor& Couleur, int16_t Delta, int16_t NbFois = 1);
    static QColor EclaircirCouleur(const QColor& Couleur, int16_t Delta);
    static QColor AssombrirCouleur(const QColor& Couleur, int16_t Delta);
    // Alternate row colour: 10 darker per step for a light colour, 10 lighter per step for a
    // dark one, NivProf steps (at least one).
    static QColor DeterminerCouleurAlternative(const QColor& Couleur, int16_t NivProf = 1);
    // True when red, green and blue are each at least 128.
    static bool EstCouleurClaire(const QColor& Couleur);
    // Each of red, green and blue complemented (255 - value).
    static QColor ObtenirNegatifCouleur(const QColor& Couleur);

    static QColor ObtenirCouleurBleuClair();    // #5B5BFF
    static QColor ObtenirCouleurRougeClair();   // #FF4646
    static QColor ObtenirCouleurVertClair();    // green lightened by 120: #78F878

    // The colour of a style element: the element painted by the application's style into a
    // 10 x 10 picture (white beforehand), in the state given, and the colour of pixel (1, 1).
    static QColor ExtraireCouleurDeTheme(QStyle::PrimitiveElement Detail,
                                         QStyle::State Etat = QStyle::State_Enabled);

    // Exact comparisons: blue, light blue or navy; red, light red or maroon; green or light green.
    static bool EstCouleurBleu(const QColor& Couleur);
    static bool EstCouleurRouge(const QColor& Couleur);
    static bool EstCouleurVert(const QColor& Couleur);
};
