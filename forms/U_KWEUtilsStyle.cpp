/*
 * Converts stored colour numbers to QColor and back, and does the arithmetic on shades. A number
 * is cut to 32 bits, then read as no colour, as a system colour taken from the application palette
 * or the classic table, or as plain blue-green-red. Lightening, darkening and the alternate row
 * colour all go through DecalerCouleur, and the red, blue and green tests compare against colours
 * built by CouleurVCL. Nothing is cached, so a changed palette shows at the next call.
 */
#include "forms/U_KWEUtilsStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace {

QColor Bgr(uint32_t v)
{
    // With red in the low byte, 0xFF5B5B gives red 0x5B, green 0x5B and blue 0xFF, that is
    // #5B5BFF.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QPalette PaletteApplication()
{
    // Without a GUI application the cast yields null, and a default-built palette is used instead.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                          : QPalette();
}

// System colours: the ones the desktop palette knows come from it, the others keep the
// classic desktop values.
QColor CouleurSysteme(uint32_t index)
{
    const QPalette p = PaletteApplication();
    switch (index) {
    case 5: return p.color(QPalette::Active, QPalette::Base);              // window
    case 8: return p.color(QPalette::Active, QPalette::Text);              // window text
    case 13: return p.color(QPalette::Active, QPalette::Highlight);        // highlight
    case 14: return p.color(QPalette::Active, QPalette::HighlightedText);  // highlight text
    case 15: return p.color(QPalette::Active, QPalette::Button);           // button face
    case 17: return p.color(QPalette::Disabled, QPalette::Text);           // grey text
    case 18: return p.color(QPalette::Active, QPalette::ButtonText);       // button text
    default: break;
    }
    static const uint32_t classiques[] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};
    // The table covers indexes 0 to 30 in the same byte order as stored numbers, hence Bgr: index
    // 3 holds 0xDBCDBF, so red 0xBF, green 0xCD, blue 0xDB. Larger indexes end as black.
    if (index < std::size(classiques))
        return Bgr(classiques[index]);
    return QColor(Qt::black);
}

int Borner(int v)
{
    return std::clamp(v, 0, 255);
}

}

QColor CouleurVCL(qint64 valeur)
{
    const uint32_t v = uint32_t(quint64(valeur) & 0xFFFFFFFFu);
    // Tested before the rest because neither marker has 0xFF as its high byte: they would
    // otherwise come out as plain white and plain black.
    if (v == clDefaut || v == 0x20000000u)
        return QColor();
    if ((v >> 24) == 0xFF)
        return CouleurSysteme(v & 0xFF);
    return Bgr(v & 0xFFFFFF);
}

uint32_t CouleurEnVCL(const QColor& couleur)
{
    if (!couleur.isValid())
        return clDefaut;
    return uint32_t(couleur.red()) | (uint32_t(couleur.green()) << 8) | (uint32_t(couleur.blue()) << 16);
}

QColor KWEUtilsStyle::DecalerCouleur(const QColor& Couleur, int16_t Delta, int16_t NbFois)
{
    QColor c = Couleur.isValid() ? Couleur.toRgb() : QColor(Qt::black);
    const int fois = NbFois <= 1 ? 1 : NbFois;
    // Clamping happens at every step and per channel, so (250, 100, 0) with Delta 10 taken twice
    // gives (255, 120, 20). An invalid colour starts from black.
    for (int i = 0; i < fois; ++i)
        c.setRgb(Borner(c.red() + Delta), Borner(c.green() + Delta), Borner(c.blue() + Delta),
                 c.alpha());
    return c;
}

QColor KWEUtilsStyle::EclaircirCouleur(const QColor& Couleur, int16_t Delta)
{
    return DecalerCouleur(Couleur, Delta);
}

QColor KWEUtilsStyle::AssombrirCouleur(const QColor& Couleur, int16_t Delta)
{
    return DecalerCouleur(Couleur, int16_t(-Delta));
}

QColor KWEUtilsStyle::DeterminerCouleurAlternative(const QColor& Couleur, int16_t NivProf)
{
    // The direction is chosen once, from the starting colour, and kept for all steps: a grey of
    // 130 with NivProf 3 goes down to 100, although it stops being light on the way.
    const int16_t pas = EstCouleurClaire(Couleur) ? int16_t(-10) : int16_t(10);
    return DecalerCouleur(Couleur, pas, NivProf);
}

// One low channel is enough to make a colour dark: yellow (255, 255, 0) fails on blue. An invalid
// colour reads as zeros and counts as dark.
bool KWEUtilsStyle::EstCouleurClaire(const QColor& Couleur)
{
    const QColor c = Couleur.toRgb();
    return c.red() >= 128 && c.green() >= 128 && c.blue() >= 128;
}

QColor KWEUtilsStyle::ObtenirNegatifCouleur(const QColor& Couleur)
{
    const QColor c = Couleur.toRgb();
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

QColor KWEUtilsStyle::ObtenirCouleurBleuClair()
{
    return CouleurVCL(0xFF5B5B);
}

QColor KWEUtilsStyle::ObtenirCouleurRougeClair()
{
    return CouleurVCL(0x4646FF);
}

QColor KWEUtilsStyle::ObtenirCouleurVertClair()
{
    return EclaircirCouleur(CouleurVCL(clGreen), 120);
}

namespace {
// rgb() leaves alpha out, so a translucent red still equals red, while an invalid colour matches
// nothing.
bool EgaleUtilsStyle(const QColor& a, const QColor& b)
{
    return a.isValid() && a.rgb() == b.rgb();
}
}

bool KWEUtilsStyle::EstCouleurBleu(const QColor& Couleur)
{
    return EgaleUtilsStyle(Couleur, CouleurVCL(clBlue)) || EgaleUtilsStyle(Couleur, ObtenirCouleurBleuClair()) ||
           EgaleUtilsStyle(Couleur, CouleurVCL(clNavy));
}

bool KWEUtilsStyle::EstCouleurRouge(const QColor& Couleur)
{
    return EgaleUtilsStyle(Couleur, CouleurVCL(clRed)) || EgaleUtilsStyle(Couleur, ObtenirCouleurRougeClair()) ||
           EgaleUtilsStyle(Couleur, CouleurVCL(clMaroon));
}

bool KWEUtilsStyle::EstCouleurVert(const QColor& Couleur)
{
    return EgaleUtilsStyle(Couleur, CouleurVCL(clGreen)) || EgaleUtilsStyle(Couleur, ObtenirCouleurVertClair());
}

QColor KWEUtilsStyle::ExtraireCouleurDeTheme(QStyle::PrimitiveElement Detail, QStyle::State Etat)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    // This white is what comes back when the element paints nothing at pixel (1, 1), and what a
    // translucent element blends with.
    image.fill(Qt::white);
    QStyle* style = QApplication::style();
    if (!style)
        return image.pixelColor(1, 1);
    // A view item's option serves every element: styles read the fields their element needs.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 10, 10);
    option.state = Etat;
    option.palette = QApplication::palette();
    // Lets a style highlight the whole rectangle of a selected item; limited to the text area, the
    // highlight could miss the pixel read below.
    option.showDecorationSelected = true;
    QPainter p(&image);
    style->drawPrimitive(Detail, &option, &p, nullptr);
    p.end();
    return image.pixelColor(1, 1);
}
