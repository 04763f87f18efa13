// An icon made from a picture stretched to the given size (the button-face colour when the
// picture is empty), every pixel opaque.
#pragma once
#include <QIcon>
#include <QImage>

class KWEConvertir {
public:
    KWEConvertir() = delete;
    static QIcon ConvertirBitmapEnIcone(const QImage& image, int largeur, int hauteur);
};
