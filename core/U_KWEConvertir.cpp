// Picture to icon (see U_KWEConvertir.h).
#include "core/U_KWEConvertir.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

QIcon KWEConvertir::ConvertirBitmapEnIcone(const QImage& image, int largeur, int hauteur)
{
    // Sizes of zero or less become 1, because a QImage without pixels is null and cannot be
    // painted on.
    QImage couleur(std::max(1, largeur), std::max(1, hauteur), QImage::Format_RGB32);
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        QPainter p(&couleur);
        // Fills the whole target, so proportions change when the two shapes differ.
        p.drawImage(couleur.rect(), image);
    } else {
        couleur.fill(QGuiApplication::palette().color(QPalette::Button));
    }
    return QIcon(QPixmap::fromImage(couleur));
}
