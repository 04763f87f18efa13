// The PDF viewer of the report engine: a PDF state's pages, drawn by poppler, as the preview
// printer shows them (a picture of the page in screen pixels) and as a printer prints them (an
// image at print resolution, turned when asked).
#pragma once
#include "printing/apercu/U_Prevu.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <map>
#include <memory>

namespace Poppler {
class Document;
}

class TVisualisateurPDF : public TWPViewPDF {
public:
    // EMoteurImpression: ceOuvertureImpossible (missing, damaged or protected file),
    // ceRienAImprimer (no page).
    explicit TVisualisateurPDF(const QString& Fichier);
    ~TVisualisateurPDF() override;

    int PageCount() const override;
    // The page in screen pixels (96 dpi), its own size.
    QPicture ImagePage(int Numero) const override;
    // The page at print resolution, turned by the angle given to TournerPage.
    QImage ImageImpression(int Numero, int Resolution = 150) const;
    // Size in points and rotation (0, 90, 180, 270) of a page as the file gives them.
    QSizeF TaillePage(int Numero) const;
    int Rotation(int Numero) const;
    // Turns a page by a quarter turn multiple (adds to the angle already given).
    void TournerPage(int Numero, int Degres);

private:
    std::unique_ptr<Poppler::Document> FDocument;
    std::map<int, int> FRotations;
};
