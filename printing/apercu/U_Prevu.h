// The preview printer: a virtual printer on which printing code draws page after page as on a
// real one. Each page is recorded once as a QPicture (the platform's page recording; the Windows
// version kept enhanced metafiles), so that the preview window shows it, the printer and the PDF
// writer play it, and it can be saved or copied. In viewer mode the pages come from a PDF viewer
// instead, one picture taken each time a page is shown.
#pragma once
#include "platform/report/PagesEnregistrees.h"

#include <QObject>
#include <QPicture>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPainter;

enum TPrinterOrientation { poPortrait, poLandscape };
enum TPrinterPrevuStatus { mpReady, mpBusy, mpFinished };

// What the preview printer asks of a PDF viewer in viewer mode (the PDF state output provides it).
class TWPViewPDF {
public:
    virtual ~TWPViewPDF() = default;
    virtual int PageCount() const = 0;
    // Screen picture of page Numero (from 1), in screen pixels.
    virtual QPicture ImagePage(int Numero) const = 0;
};

class TPrinterPrevu : public QObject {
    Q_OBJECT
public:
    explicit TPrinterPrevu(QObject* Owner = nullptr);
    ~TPrinterPrevu() override;

    // Painter recording the current page; nullptr outside a recording.
    QPainter* Canvas() const { return FCanvas.get(); }
    int LeftWaste() const { return FWaste; }
    int TopWaste() const { return FWaste; }
    int TotalLargeurPage() const { return FLargeurPage + 2 * FWaste; }
    int TotalHauteurPage() const { return FHauteurPage + 2 * FWaste; }
    // Printable page in screen pixels: 748 x 1078 in portrait, 1078 x 748 in landscape.
    int LargeurPage() const { return FLargeurPage; }
    int HauteurPage() const { return FHauteurPage; }
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation Valeur);
    int PageCount() const { return FPageCount; }
    int PageNumber() const { return FPageNumber; }
    // Shows page Valeur when finished and in range; the page-change handler runs in every case.
    void SetPageNumber(int Valeur);
    int Resolution() const { return 96; }
    // Picture of the page shown (nullptr when none).
    const QPicture* Page() const { return FPage; }
    TPrinterPrevuStatus Status() const { return FStatus; }
    bool Canceled() const { return FCanceled; }

    // Shows the preview window (set by whoever owns one).
    std::function<void()> OnPreview;
    // After each page change; what it draws on Canvas() is added to the page shown.
    std::function<void(TPrinterPrevu& Sender)> SurChangementDePage;

    void BeginDoc(TWPViewPDF* VisualisateurPDF = nullptr);
    void NewPage();
    void EndDoc();
    void CleanUp();
    // The page shown, in the platform's picture format.
    void SauverPageEMF(const QString& NomFichier);
    // Every page as NomFichier + "_pg" + n + ".emf"; the page shown before is shown again.
    void SauverEtatEMF(const QString& NomFichier);
    // The page shown, rendered at screen resolution, on the clipboard.
    void CopierPageDansClipBoard();
    void Preview();
    void Cancel() { FCanceled = true; }

    // The recorded pages as A4 pages in points (printable area centred on the paper), for the
    // preview window, the printer and the PDF writer. Empty unless finished in recording mode.
    TPagesEnregistrees PagesEnregistrees() const;

private:
    void CreerCanvasPage(QPicture& Image);
    void NouvelleMetafile();
    void FermerPage();
    // Renders a picture of the printable page into an image at screen resolution.
    QImage RendrePage(const QPicture& Image) const;

    std::unique_ptr<QPainter> FCanvas;
    std::unique_ptr<QPicture> FMetaFile;
    std::vector<std::unique_ptr<QPicture>> MetaList;
    TWPViewPDF* WPView = nullptr;
    const QPicture* FPage = nullptr;
    TPrinterOrientation FOrientation = poPortrait;
    int FLargeurPage = 748;
    int FHauteurPage = 1078;
    int FWaste = 19;
    int FPageCount = 0;
    int FPageNumber = 0;
    TPrinterPrevuStatus FStatus = mpReady;
    bool FCanceled = false;
};

// The two shared preview printers: destinations diPrevu / diEMF, and diNeant (thumbnails).
// Created on first use (a widgets application must exist), freed by LibererPrintersPrevu.
TPrinterPrevu& PrinterPrevu();
TPrinterPrevu& PrinterPrevuEtiquette();
void LibererPrintersPrevu();
