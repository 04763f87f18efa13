/*
 * Records printed pages as pictures and replays them for display, saving, copying and printing.
 * BeginDoc opens a document, NewPage closes one page and opens the next, and EndDoc closes the
 * last and shows page 1; the status gates these calls, so one made out of turn leaves the
 * recording as it was. Finished pages sit in MetaList, while FPage borrows a pointer to the one
 * shown, or to FMetaFile when a PDF viewer supplies the pages. CleanUp drops everything and makes
 * the printer ready again.
 */
#include "printing/apercu/U_Prevu.h"

#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Exception.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace {
// 5 mm at the given resolution, to the nearest integer.
int Gaspillage(int resolution)
{
    // At 96 dots per inch: 96 x 0.19685 = 18.9, so 19 pixels.
    return int(std::lround(resolution * 0.19685039370078740158));
}

std::unique_ptr<TPrinterPrevu> GPrinterPrevu;
std::unique_ptr<TPrinterPrevu> GPrinterPrevuEtiquette;
}

TPrinterPrevu::TPrinterPrevu(QObject* Owner) : QObject(Owner)
{
    SetOrientation(poPortrait);
}

TPrinterPrevu::~TPrinterPrevu()
{
    if (FStatus == mpFinished)
        CleanUp();
}

void TPrinterPrevu::SetOrientation(TPrinterOrientation Valeur)
{
    FOrientation = Valeur;
    FLargeurPage = Valeur == poLandscape ? 1078 : 748;
    FHauteurPage = Valeur == poLandscape ? 748 : 1078;
    FWaste = Gaspillage(Resolution());
}

void TPrinterPrevu::CreerCanvasPage(QPicture& Image)
{
    FCanvas = std::make_unique<QPainter>();
    FCanvas->begin(&Image);
    FCanvas->setRenderHint(QPainter::Antialiasing);
}

void TPrinterPrevu::NouvelleMetafile()
{
    FMetaFile = std::make_unique<QPicture>();
    // The bounding rectangle is the printable page, whatever is drawn on it.
    FMetaFile->setBoundingRect(QRect(0, 0, FLargeurPage, FHauteurPage));
    CreerCanvasPage(*FMetaFile);
}

void TPrinterPrevu::FermerPage()
{
    // The painter must end before its picture is moved, as the recording is complete only then.
    if (FCanvas)
        FCanvas->end();
    FCanvas.reset();
    if (FMetaFile) {
        // The size in force at closing wins, so an orientation changed while the page was open
        // applies to it.
        FMetaFile->setBoundingRect(QRect(0, 0, FLargeurPage, FHauteurPage));
        MetaList.push_back(std::move(FMetaFile));
    }
}

void TPrinterPrevu::BeginDoc(TWPViewPDF* VisualisateurPDF)
{
    // Cleared on every call: a handler must be set after BeginDoc, and before EndDoc if it is to
    // see page 1.
    SurChangementDePage = nullptr;
    if (FStatus == mpFinished)
        CleanUp();
    if (FStatus != mpReady)
        return;
    if (VisualisateurPDF) {
        WPView = VisualisateurPDF;
        FPageCount = VisualisateurPDF->PageCount();
    } else {
        WPView = nullptr;
        MetaList.clear();
        NouvelleMetafile();
        FPageCount = 1;
    }
    FCanceled = false;
    FStatus = mpBusy;
    FPageNumber = 1;
}

void TPrinterPrevu::NewPage()
{
    if (FStatus != mpBusy)
        return;
    if (!WPView) {
        FermerPage();
        NouvelleMetafile();
    }
    ++FPageCount;
}

void TPrinterPrevu::EndDoc()
{
    if (FStatus != mpBusy)
        return;
    if (!WPView)
        FermerPage();
    // The status must change first, since SetPageNumber selects a page only when finished.
    FStatus = mpFinished;
    FPageNumber = 0;
    SetPageNumber(1);
}

void TPrinterPrevu::SetPageNumber(int Valeur)
{
    if (FStatus == mpFinished && Valeur >= 1 && Valeur <= FPageCount) {
        FPageNumber = Valeur;
        if (WPView) {
            // The viewer's picture of the page becomes the current picture; its shape decides
            // the orientation.
            FMetaFile = std::make_unique<QPicture>(WPView->ImagePage(Valeur));
            FPage = FMetaFile.get();
            const QRect r = FPage->boundingRect();
            SetOrientation(r.width() >= r.height() ? poLandscape : poPortrait);
        } else {
            FPage = MetaList[size_t(Valeur - 1)].get();
        }
    }
    // FPage stays null while a document is being recorded, so such a call stops here and leaves
    // the open canvas alone.
    if (!SurChangementDePage || !FPage)
        return;
    // The handler draws over the page shown: record the old picture, then what it adds.
    auto nouvelle = std::make_unique<QPicture>();
    nouvelle->setBoundingRect(FPage->boundingRect());
    CreerCanvasPage(*nouvelle);
    FCanvas->drawPicture(0, 0, *FPage);
    auto fermer = [this] {
        FCanvas->end();
        FCanvas.reset();
    };
    try {
        SurChangementDePage(*this);
    } catch (...) {
        // The painter must let go of the new picture before unwinding frees it; the page shown
        // keeps its old picture.
        fermer();
        throw;
    }
    fermer();
    if (WPView) {
        FMetaFile = std::move(nouvelle);
        FPage = FMetaFile.get();
    } else {
        // The handler's additions become part of the stored page, so PagesEnregistrees returns
        // them too. The move frees the old picture, hence the new FPage below.
        MetaList[size_t(FPageNumber - 1)] = std::move(nouvelle);
        FPage = MetaList[size_t(FPageNumber - 1)].get();
    }
}

void TPrinterPrevu::CleanUp()
{
    if (FStatus != mpFinished)
        return;
    MetaList.clear();
    // It pointed into the pictures being freed here.
    FPage = nullptr;
    FMetaFile.reset();
    WPView = nullptr;
    FStatus = mpReady;
}

void TPrinterPrevu::SauverPageEMF(const QString& NomFichier)
{
    if (!FPage || !const_cast<QPicture*>(FPage)->save(NomFichier))
        throw EFCreateError(QStringLiteral("Impossible de créer le fichier \"%1\"").arg(NomFichier));
}

void TPrinterPrevu::SauverEtatEMF(const QString& NomFichier)
{
    const int precedente = FPageNumber;
    for (int i = 1; i <= FPageCount; ++i) {
        // Going through SetPageNumber fetches viewer pages and includes what the handler draws.
        // "etat" gives "etat_pg1.emf", "etat_pg2.emf" and so on.
        SetPageNumber(i);
        SauverPageEMF(NomFichier + QStringLiteral("_pg") + QString::number(i) + QStringLiteral(".emf"));
    }
    SetPageNumber(precedente);
}

QImage TPrinterPrevu::RendrePage(const QPicture& Image) const
{
    const QRect r = Image.boundingRect();
    // At least 1 x 1, because a painter cannot open on an empty image.
    QImage img(r.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawPicture(-r.topLeft(), Image);
    p.end();
    return img;
}

void TPrinterPrevu::CopierPageDansClipBoard()
{
    if (FPage)
        QGuiApplication::clipboard()->setImage(RendrePage(*FPage));
}

void TPrinterPrevu::Preview()
{
    if (OnPreview) {
        OnPreview();
        return;
    }
    AfficherMessageDlg(QStringLiteral("Aucun écran de prévisualisation n'a été défini !"), mtError,
                       TMsgDlgButtons{mbOK});
}

TPagesEnregistrees TPrinterPrevu::PagesEnregistrees() const
{
    TPagesEnregistrees pages;
    if (FStatus != mpFinished || WPView)
        return pages;
    pages.Mise.setOrientation(FOrientation == poLandscape ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
    const QSizeF papier = pages.TaillePoints();
    // 72 / 96 = 0.75 point per pixel: a portrait page 748 pixels wide takes 561 points, leaving
    // about 17 on each side of A4.
    const double echelle = 72.0 / Resolution();
    // The printable area is centred on the paper.
    const QPointF origine((papier.width() - FLargeurPage * echelle) / 2,
                          (papier.height() - FHauteurPage * echelle) / 2);
    for (const auto& image : MetaList) {
        QPicture page;
        QPainter p(&page);
        // Translating before scaling keeps the origin in points; the other order would shrink the
        // margins by the scale.
        p.translate(origine);
        p.scale(echelle, echelle);
        p.drawPicture(0, 0, *image);
        p.end();
        page.setBoundingRect(QRect(QPoint(0, 0), papier.toSize()));
        pages.Pages.push_back(page);
    }
    return pages;
}

TPrinterPrevu& PrinterPrevu()
{
    if (!GPrinterPrevu)
        GPrinterPrevu = std::make_unique<TPrinterPrevu>();
    return *GPrinterPrevu;
}

TPrinterPrevu& PrinterPrevuEtiquette()
{
    if (!GPrinterPrevuEtiquette)
        GPrinterPrevuEtiquette = std::make_unique<TPrinterPrevu>();
    return *GPrinterPrevuEtiquette;
}

void LibererPrintersPrevu()
{
    // References handed out earlier die here; a later PrinterPrevu call builds a new printer.
    GPrinterPrevu.reset();
    GPrinterPrevuEtiquette.reset();
}
