/*
 * Supplies the ribbon's painters with what they share: a colour set read from a palette, a
 * lightness scaler, a font and vector icons. The functions keep no state between calls, so a
 * palette change is picked up at the next call. The icon routine takes its colour from the caller
 * and gives the painter back as it received it.
 */
#include "forms/U_KWEMenuRuban_Dessin.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>
#include <algorithm>

TCouleursMenu CouleursMenu(const QWidget* Controle)
{
    // The Active group is read whatever the control's state, so a disabled control or an inactive
    // window keeps the same menu colours.
    const QPalette p = Controle ? Controle->palette() : QGuiApplication::palette();
    return {p.color(QPalette::Active, QPalette::Button), p.color(QPalette::Active, QPalette::ButtonText),
            p.color(QPalette::Active, QPalette::Mid), p.color(QPalette::Active, QPalette::Highlight)};
}

QColor AjusterLuminance(const QColor& Couleur, double Facteur)
{
    const QColor hsl = Couleur.toHsl();
    // Hue, saturation and alpha pass through unchanged; the clamp keeps the lightness valid, so
    // 0.6 with a factor of 2 gives 1.0, white.
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(),
                            std::clamp(hsl.lightnessF() * Facteur, 0.0, 1.0), hsl.alphaF())
        .toRgb();
}

QFont PoliceMenu(int Taille)
{
    QFont f(QStringLiteral("Segoe UI Variable Static Text"));
    f.setPointSize(Taille);
    return f;
}

void DessinerIconeMenu(QPainter& Canvas, const QRectF& Rect, int Index, const QColor& Couleur)
{
    const qreal cote = std::min(Rect.width(), Rect.height());
    if (cote <= 0)
        return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    // A tenth of the side, but at least 1.2: a 20-pixel icon gets a 2-pixel stroke, one of 12 or
    // less gets 1.2.
    QPen stylo(Couleur, std::max(1.2, cote / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    Canvas.setPen(stylo);
    Canvas.setBrush(Qt::NoBrush);
    const QPointF c = Rect.center();
    const qreal d = cote * 0.3;   // half-size of a chevron
    QPainterPath chemin;
    switch (Index) {
    case 137:   // up
        chemin.moveTo(c.x() - d, c.y() + d / 2);
        chemin.lineTo(c.x(), c.y() - d / 2);
        chemin.lineTo(c.x() + d, c.y() + d / 2);
        break;
    case 138:   // down
        chemin.moveTo(c.x() - d, c.y() - d / 2);
        chemin.lineTo(c.x(), c.y() + d / 2);
        chemin.lineTo(c.x() + d, c.y() - d / 2);
        break;
    case 9:     // previous
        chemin.moveTo(c.x() + d / 2, c.y() - d);
        chemin.lineTo(c.x() - d / 2, c.y());
        chemin.lineTo(c.x() + d / 2, c.y() + d);
        break;
    case 10:    // next
        chemin.moveTo(c.x() - d / 2, c.y() - d);
        chemin.lineTo(c.x() + d / 2, c.y());
        chemin.lineTo(c.x() - d / 2, c.y() + d);
        break;
    case 350: { // a pin: round head, needle below
        const qreal r = cote * 0.2;
        Canvas.setBrush(Couleur);
        Canvas.drawEllipse(QPointF(c.x(), c.y() - cote * 0.15), r, r);
        chemin.moveTo(c.x(), c.y() - cote * 0.15 + r);
        chemin.lineTo(c.x(), c.y() + cote * 0.4);
        break;
    }
    default:
        break;
    }
    Canvas.drawPath(chemin);
    Canvas.restore();
}
