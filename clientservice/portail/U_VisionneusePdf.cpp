/*
 * Shows a PDF in a scroll area and prints it, with poppler loading the document and rendering its
 * pages. A change of file, page, zoom or fit ends in Rendre, which settles the zoom and hands one
 * or two page objects to TPagesPdf; that widget keeps them and renders the exposed part at each
 * paint. Page objects have to be released before the document they came from, so the widget is
 * emptied before the document is replaced or destroyed. Printing takes its own pages from the
 * document and leaves the display alone.
 */
#include "clientservice/portail/U_VisionneusePdf.h"

#include <poppler-qt6.h>

#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace carvel {

// The page (or the two pages, 8 pixels apart on gray) at a resolution: sized as the whole
// rendering, it renders on each paint only the rectangle painted.
class TPagesPdf : public QWidget {
public:
    explicit TPagesPdf(QWidget* Parent) : QWidget(Parent) { setBackgroundRole(QPalette::Dark); }

    // Shows the pages given (none: empty) at Dpi.
    void Definir(std::vector<std::unique_ptr<Poppler::Page>> Pages, double Dpi)
    {
        FPages = std::move(Pages);
        FDpi = Dpi;
        FTailles.clear();
        QSize total(0, 0);
        for (const auto& p : FPages) {
            // As poppler sizes a whole rendering: points at Dpi, rounded to the nearest pixel.
            const QSizeF pts = p->pageSizeF();
            const QSize t(int(pts.width() * Dpi / 72.0 + 0.5), int(pts.height() * Dpi / 72.0 + 0.5));
            FTailles.push_back(t);
            // Two pages of 793 by 1123 pixels give 793 + 8 + 793 = 1594 by 1123; a page shown
            // alone gets no gap.
            total = QSize(total.width() + (total.width() > 0 ? 8 : 0) + t.width(), std::max(total.height(), t.height()));
        }
        resize(total);
        // Resizing to the same size repaints nothing, as between two pages of one format, so the
        // repaint is asked for explicitly.
        update();
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QPainter p(this);
        if (FPages.size() > 1)
            p.fillRect(Event->rect(), Qt::gray);
        int gauche = 0;
        for (size_t i = 0; i < FPages.size(); ++i) {
            const QRect page(QPoint(gauche, 0), FTailles[i]);
            const QRect zone = page.intersected(Event->rect());
            if (!zone.isEmpty()) {
                // Poppler wants the rectangle relative to the page: x = 900 in the widget is x =
                // 99 in a second page that starts at 801.
                const QRect dans = zone.translated(-page.topLeft());
                p.drawImage(zone.topLeft(), FPages[i]->renderToImage(FDpi, FDpi, dans.x(), dans.y(), dans.width(), dans.height()));
            }
            gauche += FTailles[i].width() + 8;
        }
    }

private:
    std::vector<std::unique_ptr<Poppler::Page>> FPages;
    std::vector<QSize> FTailles;
    double FDpi = 96.0;
};

TVisionneusePdf::TVisionneusePdf(QWidget* Parent) : QScrollArea(Parent)
{
    FImage = new TPagesPdf(this);
    setWidget(FImage);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The pages shown belong to the document: they go first.
TVisionneusePdf::~TVisionneusePdf()
{
    // FDocument is destroyed as a member, before the base class deletes its child widget FImage;
    // without this call the page objects would outlive their document.
    FImage->Definir({}, 96.0);
}

void TVisionneusePdf::DefinirNomFichier(const QString& Fichier)
{
    FFichier = Fichier;
    FImage->Definir({}, 96.0);
    FDocument.reset();
    FPage = 0;
    if (!Fichier.isEmpty()) {
        FDocument = Poppler::Document::load(Fichier);
        // A document still locked by a password is treated like an unreadable one: no page, though
        // FFichier keeps the name.
        if (FDocument && FDocument->isLocked())
            FDocument.reset();
        if (FDocument) {
            FDocument->setRenderHint(Poppler::Document::Antialiasing);
            FDocument->setRenderHint(Poppler::Document::TextAntialiasing);
        }
    }
    Rendre();
    emit PageChangee();
}

int TVisionneusePdf::NombrePages() const
{
    return FDocument ? FDocument->numPages() : 0;
}

// Page counts from 0 and is clamped, so going back from the first page or past the last changes
// nothing and emits nothing.
void TVisionneusePdf::AllerPage(int Page)
{
    if (NombrePages() == 0)
        return;
    const int page = std::clamp(Page, 0, NombrePages() - 1);
    if (page == FPage)
        return;
    FPage = page;
    Rendre();
    emit PageChangee();
}

void TVisionneusePdf::resizeEvent(QResizeEvent* Event)
{
    QScrollArea::resizeEvent(Event);
    if (FAjustement != TAjustement::Aucun) {
        Rendre();
        emit ZoomAjuste();
    }
}

void TVisionneusePdf::Rendre()
{
    if (!FDocument || NombrePages() == 0) {
        FImage->Definir({}, 96.0);
        return;
    }
    std::unique_ptr<Poppler::Page> page(FDocument->page(FPage));
    if (!page) {
        FImage->Definir({}, 96.0);
        return;
    }
    const QSizeF taille = page->pageSizeF();   // points
    // The last page has no neighbour and is shown alone even in two-page mode.
    const int pages = FDeuxPages && FPage + 1 < NombrePages() ? 2 : 1;
    // Example: a page 600 points wide is 800 pixels at 96 dpi, so a viewport of 804 gives 100 %.
    // The result replaces FZoom, so a later zoom in or out starts from the fitted value; the floor
    // of 1 covers a viewport too small to give a positive result.
    if (FAjustement == TAjustement::Largeur && taille.width() > 0)
        FZoom = std::max(1, int(100.0 * (viewport()->width() - 4) / (taille.width() * pages * 96.0 / 72.0)));
    else if (FAjustement == TAjustement::Page && taille.width() > 0 && taille.height() > 0)
        FZoom = std::max(1, int(100.0 * std::min((viewport()->width() - 4) / (taille.width() * pages * 96.0 / 72.0),
                                                 (viewport()->height() - 4) / (taille.height() * 96.0 / 72.0))));
    std::vector<std::unique_ptr<Poppler::Page>> montrees;
    montrees.push_back(std::move(page));
    if (pages == 2)
        if (std::unique_ptr<Poppler::Page> suivante(FDocument->page(FPage + 1)); suivante)
            montrees.push_back(std::move(suivante));
    FImage->Definir(std::move(montrees), 96.0 * FZoom / 100.0);
}

void TVisionneusePdf::Imprimer()
{
    if (!FDocument)
        return;
    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setDocName(FFichier);
    QPrintDialog dialogue(&imprimante, this);
    dialogue.setMinMax(1, NombrePages());
    if (dialogue.exec() != QDialog::Accepted)
        return;
    QPainter p(&imprimante);
    // The dialog counts pages from 1 and gives 0 when no range was chosen: 3 to 5 prints indexes 2
    // to 4, while 0 and 0 print the whole document.
    const int debut = imprimante.fromPage() > 0 ? imprimante.fromPage() - 1 : 0;
    const int fin = imprimante.toPage() > 0 ? imprimante.toPage() - 1 : NombrePages() - 1;
    for (int i = debut; i <= fin; ++i) {
        std::unique_ptr<Poppler::Page> page(FDocument->page(i));
        if (!page)
            continue;
        // A page drawn at the printer's full resolution (1,200 dpi for a PDF) would take over half a
        // gigabyte; text and scans print sharp at 300 dpi.
        const int dpi = std::min(imprimante.resolution(), 300);
        const QImage image = page->renderToImage(dpi, dpi);
        const QRect cible = p.viewport();
        const QSize taille = image.size().scaled(cible.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(cible.topLeft(), taille), image);
        if (i < fin)
            imprimante.newPage();
    }
}

int TVisionneusePdf::Commande(int Numero, int Parametre)
{
    switch (Numero) {
    case 20: AllerPage(0); break;
    case 21: AllerPage(FPage - 1); break;
    case 22: AllerPage(Parametre); break;
    case 23: AllerPage(FPage + 1); break;
    case 24: AllerPage(NombrePages() - 1); break;
    case 27: verticalScrollBar()->setValue(Parametre); break;
    case 28: horizontalScrollBar()->setValue(Parametre); break;
    case 32: Imprimer(); break;
    case 41: FAjustement = TAjustement::Aucun; FZoom = 100; Rendre(); break;
    // Adding at least 1 keeps small zooms moving: 1 * 1.25 truncates back to 1, while 100 goes to
    // 125, then 156.
    case 42: FAjustement = TAjustement::Aucun; FZoom = std::max(FZoom + 1, int(FZoom * 1.25)); Rendre(); break;
    case 43: FAjustement = TAjustement::Aucun; FZoom = std::clamp(Parametre, 1, 6400); Rendre(); break;
    case 44: FAjustement = TAjustement::Aucun; FZoom = std::max(1, int(FZoom / 1.25)); Rendre(); break;
    case 45: FAjustement = TAjustement::Largeur; Rendre(); break;
    case 46: FAjustement = TAjustement::Page; Rendre(); break;
    case 47: FDeuxPages = !FDeuxPages; Rendre(); break;
    case 49: return FZoom;
    case 203: return horizontalScrollBar()->maximum();
    case 204: return verticalScrollBar()->maximum();
    case 210: return verticalScrollBar()->value();
    case 211: return horizontalScrollBar()->value();
    default: break;
    }
    return 0;
}

}   // namespace carvel
