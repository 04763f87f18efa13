// Stands for the SVG icon collection of the SVGIconImageList component pack: named SVG drawings
// kept by index, drawn at any size in their own colours. On Linux the drawings are rendered with
// Qt SVG; an index may stay empty (nothing is drawn for it), so that icons used by number keep
// their place whatever the size of the set.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QSvgRenderer;

class TSVGIconImageCollection {
public:
    TSVGIconImageCollection();
    ~TSVGIconImageCollection();
    TSVGIconImageCollection(const TSVGIconImageCollection& autre);
    TSVGIconImageCollection& operator=(const TSVGIconImageCollection& autre);

    void Clear();
    // Puts the drawing at Index (appended when Index is -1); false when the text is no SVG.
    bool Add(const QString& Name, const QByteArray& Svg, int Index = -1);
    // Replaces the whole collection by an index file of lines "index;name;file" (";" first:
    // a comment) and the files it names in Dossier; false, the collection left empty, when the
    // index cannot be read or a line or a drawing is wrong.
    bool LoadFromIndex(const QString& FichierIndex, const QString& Dossier);

    // One past the highest index in use.
    int Count() const { return int(FItems.size()); }
    // -1 when no icon has that name (exact comparison).
    int IndexOf(const QString& Name) const { return FIndex.value(Name, -1); }
    QString Name(int Index) const;
    bool HasIcon(int Index) const;
    QByteArray Svg(int Index) const;

    // Draws icon Index over Rect in its own colours; nothing for an empty or unknown index.
    void Draw(QPainter& Canvas, const QRectF& Rect, int Index) const;
    // A W x H picture of icon Index on a transparent background (null for an empty index).
    QImage GetImage(int Index, int W, int H) const;
    // The same in one colour: the drawing's coverage filled with Couleur.
    QImage GetImageMonochrome(int Index, int W, int H, const QColor& Couleur) const;

private:
    struct TItem {
        QString Name;
        QByteArray Svg;
        std::shared_ptr<QSvgRenderer> Renderer;
    };
    std::vector<TItem> FItems;
    QHash<QString, int> FIndex;
};
