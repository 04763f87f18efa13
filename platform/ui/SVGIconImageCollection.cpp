/*
 * Keeps SVG drawings in a vector of slots, each with its source text and a parsed renderer, beside
 * a hash that leads from a name to its slot. Add is the one way in: it parses first and stores
 * only a valid drawing, and LoadFromIndex feeds it from an index file. Draw renders a slot,
 * GetImage calls it on a transparent picture, and GetImageMonochrome recolours the result. A slot
 * without a renderer is an empty place.
 */
#include "platform/ui/SVGIconImageCollection.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

TSVGIconImageCollection::TSVGIconImageCollection() = default;
TSVGIconImageCollection::~TSVGIconImageCollection() = default;
// The renderers are shared: a drawing is never changed in place, only replaced.
TSVGIconImageCollection::TSVGIconImageCollection(const TSVGIconImageCollection& autre) = default;
TSVGIconImageCollection& TSVGIconImageCollection::operator=(const TSVGIconImageCollection& autre) = default;

void TSVGIconImageCollection::Clear()
{
    FItems.clear();
    FIndex.clear();
}

bool TSVGIconImageCollection::Add(const QString& Name, const QByteArray& Svg, int Index)
{
    auto renderer = std::make_shared<QSvgRenderer>(Svg);
    if (!renderer->isValid())
        return false;
    if (Index < 0)
        Index = Count();
    // An index past the end grows the vector: with 2 slots and Index 5 the size becomes 6, and
    // slots 2 to 4 have no renderer, so HasIcon is false for them.
    if (Index >= Count())
        FItems.resize(size_t(Index) + 1);
    TItem& item = FItems[size_t(Index)];
    // The replaced drawing gives up its name only if the hash leads here; a name found at another
    // slot must keep its entry.
    if (!item.Name.isEmpty() && FIndex.value(item.Name, -1) == Index)
        FIndex.remove(item.Name);
    item = TItem{Name, Svg, std::move(renderer)};
    if (!FIndex.contains(Name))   // a name that occurs twice is found at its first place
        FIndex.insert(Name, Index);
    return true;
}

bool TSVGIconImageCollection::LoadFromIndex(const QString& FichierIndex, const QString& Dossier)
{
    Clear();
    QFile index(FichierIndex);
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lignes = QString::fromUtf8(index.readAll()).split(QLatin1Char('\n'));
    for (const QString& brute : lignes) {
        const QString ligne = brute.trimmed();
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        const QStringList parties = ligne.split(QLatin1Char(';'));
        bool ok = false;
        const int numero = parties.value(0).toInt(&ok);
        // value(2) gives an empty string on a short line, so the path can be built before the
        // number of fields is tested.
        QFile dessin(Dossier + QLatin1Char('/') + parties.value(2));
        if (parties.size() != 3 || !ok || numero < 0 || parties[1].isEmpty() || !dessin.open(QIODevice::ReadOnly)
            || !Add(parties[1], dessin.readAll(), numero)) {
            Clear();
            return false;
        }
    }
    return true;
}

QString TSVGIconImageCollection::Name(int Index) const
{
    return Index >= 0 && Index < Count() ? FItems[size_t(Index)].Name : QString();
}

bool TSVGIconImageCollection::HasIcon(int Index) const
{
    return Index >= 0 && Index < Count() && FItems[size_t(Index)].Renderer;
}

QByteArray TSVGIconImageCollection::Svg(int Index) const
{
    return HasIcon(Index) ? FItems[size_t(Index)].Svg : QByteArray();
}

void TSVGIconImageCollection::Draw(QPainter& Canvas, const QRectF& Rect, int Index) const
{
    if (!HasIcon(Index))
        return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    FItems[size_t(Index)].Renderer->render(&Canvas, Rect);
    Canvas.restore();
}

QImage TSVGIconImageCollection::GetImage(int Index, int W, int H) const
{
    if (!HasIcon(Index) || W <= 0 || H <= 0)
        return QImage();
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Draw(p, QRectF(0, 0, W, H), Index);
    return image;
}

QImage TSVGIconImageCollection::GetImageMonochrome(int Index, int W, int H, const QColor& Couleur) const
{
    QImage image = GetImage(Index, W, H);
    if (image.isNull())
        return image;
    QPainter p(&image);
    // SourceIn keeps the alpha already in the picture and takes the colour from the fill, so
    // half-covered edge pixels stay half transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), Couleur);
    return image;
}
