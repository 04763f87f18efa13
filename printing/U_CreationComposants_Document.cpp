// The document component: a PDF file is shown from its first page (rendered by poppler); a
// picture file as itself. Spreadsheets and word-processing documents need the office programs
// that this system does not drive: they leave their name followed by "?" and a line in the log.
#include "printing/U_CreationComposants.h"

#include "core/U_KWELog.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <poppler-qt6.h>

namespace {
QString CheminLocal(const QString& Chemin)
{
    if (QFileInfo::exists(Chemin))
        return Chemin;
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}

QImage PremierePagePDF(const QString& Fichier)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(Fichier);
    if (!document || document->isLocked())
        throw EMoteurImpression(ceOuvertureImpossible, Fichier);
    if (document->numPages() < 1)
        throw EMoteurImpression(ceRienAImprimer, Fichier);
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        throw EMoteurImpression(ceLectureImpossible, Fichier);
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    QImage image = page->renderToImage(96, 96);
    if (image.isNull())
        throw EMoteurImpression(ceLectureImpossible, Fichier);
    return image;
}
}

TCOle::TCOle()
{
    SetBounds(0, 0, 50, 50);
    Font.Size = 10;
    Caption = QStringLiteral("(OLE)");
}

void TCOle::ChargerOle(const QString& Fichier)
{
    if (Fichier == FNomFichier)
        return;
    FNomFichier = Fichier;
    Caption.clear();
    Picture = QImage();
    if (Fichier.isEmpty())
        return;
    try {
        const QString chemin = CheminLocal(Fichier);
        const QString ext = QFileInfo(chemin).suffix().toUpper();
        if (ext == QLatin1String("PDF"))
            Picture = PremierePagePDF(chemin);
        else if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX") || ext == QLatin1String("XLSM") ||
                 ext == QLatin1String("DOC") || ext == QLatin1String("DOCX"))
            throw EMoteurImpression(ceInteractionImpossible,
                                    QStringLiteral("%1 : document bureautique non affichable sur ce système").arg(Fichier));
        else {
            QImageReader lecteur(chemin);
            Picture = lecteur.read();
            if (Picture.isNull())
                throw EMoteurImpression(ceOuvertureImpossible, Fichier);
        }
        if (AutoSizeOle)
            SetBounds(Left, Top, Picture.width(), Picture.height());
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
        Picture = QImage();
        Caption = FNomFichier + QLatin1Char('?');
    }
}

void TCOle::Rafraichir()
{
    const QString nom = FNomFichier;
    FNomFichier.clear();
    ChargerOle(nom);
}

void TCOle::Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination)
{
    const QRect cible = VersQRect(R);
    if (!Picture.isNull() && Caption.isEmpty()) {
        Canvas.save();
        Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        Canvas.drawImage(cible, Picture);
        Canvas.restore();
    } else if (Destination != diNeant) {
        DessinerLegendeEncadree(Canvas, R, Destination);
    }
}

TRectangle TCOle::Imprime(TDestinationImpression DestImp)
{
    const TRectangle r = TCComposant::Imprime(DestImp);
    if (QPainter* c = CanvasDestination(DestImp))
        Dessiner(*c, r, DestImp);
    return r;
}

void TCOle::Paint(QPainter& Canvas)
{
    Dessiner(Canvas, {0, 0, Width, Height}, diFenModif);
    DessinerAncre(Canvas);
}
