// The preview control of the generic preview window: one recorded page at a time, drawn at a
// zoom in percent of its real size on a 96 dpi screen, in a scroll area. Clicks are handed to
// the window (which zooms), the wheel scrolls vertically.
#pragma once
#include <QScrollArea>
#include <functional>

class TPagesEnregistrees;

class TQRPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit TQRPreview(QWidget* parent = nullptr);

    // The pages shown (not owned); nullptr shows nothing.
    void SetPages(const TPagesEnregistrees* Pages);
    const TPagesEnregistrees* Pages() const { return FPages; }
    int PageNumber() const { return FPageNumber; }
    // Shows page Numero (from 1) when it exists.
    void SetPageNumber(int Numero);
    int Zoom() const { return FZoom; }
    void SetZoom(int Pourcentage);
    // The zoom at which the page's width fills the visible width.
    void ZoomToWidth();
    // Scrolls by a number of scroll-bar steps (negative: up / left).
    void Defiler(int PasHorizontaux, int PasVerticaux);
    void AllerEnHaut();
    void AllerEnBas();

    // A mouse button pressed on the page.
    std::function<void(Qt::MouseButton Bouton)> SurClic;

    // Size in pixels of a page at the current zoom.
    QSize TaillePageEcran() const;

protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TPagePrevu;
    void Actualiser();

    const TPagesEnregistrees* FPages = nullptr;
    int FPageNumber = 0;
    int FZoom = 100;
    bool FAjusterLargeur = false;
};
