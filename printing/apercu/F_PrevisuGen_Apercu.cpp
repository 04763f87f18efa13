/*
 * Shows one recorded page as a child widget of a scroll area. The setters change the page number
 * or the zoom, then call Actualiser, which resizes the child from TaillePageEcran and asks for a
 * repaint. The child's paintEvent reads that same state back, so size and drawing agree. Page
 * numbers start at 1, and 0 means there is nothing to show.
 */
#include "printing/apercu/F_PrevisuGen_Apercu.h"

#include "platform/report/PagesEnregistrees.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int kBord = 10;   // grey space around the page
}

// The page itself, inside the scroll area.
class TPagePrevu : public QWidget {
public:
    explicit TPagePrevu(TQRPreview& apercu) : QWidget(&apercu), FApercu(apercu)
    {
        setObjectName(QStringLiteral("PagePrevu"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TPagesEnregistrees* pages = FApercu.FPages;
        if (!pages || FApercu.FPageNumber < 1 || FApercu.FPageNumber > pages->NombrePages())
            return;
        QPainter p(this);
        const QSize taille = FApercu.TaillePageEcran();
        const QRect page(QPoint(kBord, kBord), taille);
        // The shadow sticks out 3 pixels to the right and below, within the 4 spare pixels
        // Actualiser adds to the widget.
        p.fillRect(page.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(page, Qt::white);
        p.setClipRect(page);
        p.translate(page.topLeft());
        const QSizeF pts = pages->TaillePoints();
        // Recorded points are stretched to the whole-pixel size, so the drawing fills the white
        // rectangle despite rounding: 595 points at 100 % give 793 pixels, not 793.33.
        p.scale(taille.width() / pts.width(), taille.height() / pts.height());
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.drawPicture(0, 0, pages->Pages[size_t(FApercu.FPageNumber - 1)]);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (FApercu.SurClic)
            FApercu.SurClic(e->button());
        e->accept();
    }

private:
    TQRPreview& FApercu;
};

TQRPreview::TQRPreview(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("QRPreview"));
    // Must come before Actualiser, which uses widget() without testing it.
    setWidget(new TPagePrevu(*this));
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Actualiser();
}

void TQRPreview::SetPages(const TPagesEnregistrees* Pages)
{
    FPages = Pages;
    FPageNumber = Pages && Pages->NombrePages() > 0 ? 1 : 0;
    Actualiser();
}

void TQRPreview::SetPageNumber(int Numero)
{
    if (!FPages || Numero < 1 || Numero > FPages->NombrePages())
        return;
    FPageNumber = Numero;
    Actualiser();
}

void TQRPreview::SetZoom(int Pourcentage)
{
    // Without this, the next resize would replace the chosen zoom with the fitted one.
    FAjusterLargeur = false;
    FZoom = std::max(1, Pourcentage);
    Actualiser();
}

void TQRPreview::ZoomToWidth()
{
    if (!FPages)
        return;
    const double largeur = FPages->TaillePoints().width() * 96.0 / 72.0;
    // Leaves out both borders and the shadow. For a 600-point page (800 pixels at 100 %) in a
    // 1024-pixel viewport, 1000 pixels remain, hence 125 %. Rounding down keeps the page within
    // that width.
    const int utile = viewport()->width() - 2 * kBord - 4;
    FZoom = std::max(1, int(utile * 100.0 / largeur));
    FAjusterLargeur = true;
    Actualiser();
}

QSize TQRPreview::TaillePageEcran() const
{
    if (!FPages)
        return QSize();
    const QSizeF pts = FPages->TaillePoints();
    const double f = FZoom / 100.0 * 96.0 / 72.0;
    return QSize(int(pts.width() * f), int(pts.height() * f));
}

void TQRPreview::Actualiser()
{
    const QSize page = TaillePageEcran();
    // Without pages the size is invalid, and a small blank widget replaces the page.
    widget()->resize(page.isValid() ? page + QSize(2 * kBord + 4, 2 * kBord + 4) : QSize(10, 10));
    widget()->update();
}

void TQRPreview::Defiler(int PasHorizontaux, int PasVerticaux)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                    + PasHorizontaux * horizontalScrollBar()->singleStep());
    verticalScrollBar()->setValue(verticalScrollBar()->value()
                                  + PasVerticaux * verticalScrollBar()->singleStep());
}

void TQRPreview::AllerEnHaut()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void TQRPreview::AllerEnBas()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TQRPreview::wheelEvent(QWheelEvent* e)
{
    // A usual wheel notch is 120 units, so it moves 120 pixels; a positive delta goes up.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - e->angleDelta().y());
    e->accept();
}

void TQRPreview::resizeEvent(QResizeEvent* e)
{
    // The base class first adjusts its scroll bars to the new size; the fitted zoom is then worked
    // out again.
    QScrollArea::resizeEvent(e);
    if (FAjusterLargeur)
        ZoomToWidth();
}
