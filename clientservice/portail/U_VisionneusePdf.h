// The PDF viewer of the basket window: IPdfViewer is the numbered-command interface the window
// drives (pages, zoom, scrolling, printing); TVisionneusePdf implements it over poppler-qt6,
// showing the current page (or two pages side by side) in a scroll area. Only the part of the
// pages that is painted is rendered: a page at 500 % is a hundred megabytes of pixels, of which
// the window shows a few.
#pragma once
#include <QScrollArea>
#include <QString>
#include <memory>

namespace Poppler {
class Document;
}

namespace carvel {

class TPagesPdf;

class IPdfViewer {
public:
    virtual ~IPdfViewer() = default;
    virtual QString NomFichier() const = 0;
    // Opens a file (empty: closes); a file that cannot be read shows nothing (0 page).
    virtual void DefinirNomFichier(const QString& Fichier) = 0;
    virtual int NombrePages() const = 0;
    // Current page, from 1; 0 without a document.
    virtual int PageEnCours() const = 0;
    // 20, 21, 23, 24 first, previous, next, last page; 22 go to page Parametre (from 0); 27, 28
    // vertical and horizontal scroll positions; 32 print; 41 actual size; 42 zoom in; 43 set the
    // zoom; 44 zoom out; 45 fit width; 46 fit page; 47 two pages; 49 the zoom; 203, 204 the
    // horizontal and vertical end positions; 210, 211 the vertical and horizontal positions.
    virtual int Commande(int Numero, int Parametre = 0) = 0;
};

class TVisionneusePdf : public QScrollArea, public IPdfViewer {
    Q_OBJECT
public:
    explicit TVisionneusePdf(QWidget* Parent = nullptr);
    ~TVisionneusePdf() override;

    QString NomFichier() const override { return FFichier; }
    void DefinirNomFichier(const QString& Fichier) override;
    int NombrePages() const override;
    int PageEnCours() const override { return NombrePages() > 0 ? FPage + 1 : 0; }
    int Commande(int Numero, int Parametre = 0) override;

signals:
    void PageChangee();
    // The zoom changed by itself (a fitted zoom after a resize).
    void ZoomAjuste();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void AllerPage(int Page);
    void Rendre();
    void Imprimer();

    QString FFichier;
    std::unique_ptr<Poppler::Document> FDocument;
    TPagesPdf* FImage = nullptr;
    int FPage = 0;
    int FZoom = 100;
    enum class TAjustement { Aucun, Largeur, Page } FAjustement = TAjustement::Aucun;
    bool FDeuxPages = false;
};

}   // namespace carvel
