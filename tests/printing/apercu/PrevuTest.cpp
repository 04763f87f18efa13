// The preview printer: recording pages, page numbers, saving, the page-change handler, viewer mode.
#include "printing/apercu/U_Prevu.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Draws "Page n" with a mark whose width tells the page apart.
void Enregistrer(TPrinterPrevu& p, int pages)
{
    p.BeginDoc();
    for (int i = 1; i <= pages; ++i) {
        // BeginDoc has already opened page 1, so NewPage is called from the second page on; 3
        // pages take two calls.
        if (i > 1)
            p.NewPage();
        // The mark grows by 100 per page: page 3 gives 300. LargeurMarque scans 748 pixels, so
        // pages stay distinguishable up to the seventh.
        p.Canvas()->fillRect(QRect(0, 0, 100 * i, 50), Qt::black);
        p.Canvas()->drawText(20, 100, QStringLiteral("Page %1").arg(i));
    }
    p.EndDoc();
}

// Width of the black mark at the top-left of a picture.
int LargeurMarque(const QPicture& image)
{
    QImage img(748, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawPicture(0, 0, image);
    p.end();
    int x = 0;
    // Row 10 crosses the 50-high mark, well above the text drawn at y = 100. The scan stops at the
    // first light pixel, giving 0 when there is no mark, or at the image edge, giving 748 at most.
    while (x < img.width() && qGray(img.pixel(x, 10)) < 128)
        ++x;
    return x;
}

TEST(Prevu, DimensionsSelonOrientation)
{
    TPrinterPrevu p;
    EXPECT_EQ(p.LeftWaste(), 19);
    EXPECT_EQ(p.LargeurPage(), 748);
    // The total adds the waste on both sides: 2 x 19 = 38.
    EXPECT_EQ(p.TotalHauteurPage(), 1078 + 38);
    p.SetOrientation(poLandscape);
    EXPECT_EQ(p.LargeurPage(), 1078);
    EXPECT_EQ(p.HauteurPage(), 748);
    EXPECT_EQ(p.TotalLargeurPage(), 1078 + 38);
}

TEST(Prevu, EnregistrementEtNumerosDePage)
{
    TPrinterPrevu p;
    p.NewPage();   // on a ready printer: nothing
    EXPECT_EQ(p.Status(), mpReady);
    EXPECT_EQ(p.PageCount(), 0);
    Enregistrer(p, 3);
    EXPECT_EQ(p.Status(), mpFinished);
    EXPECT_EQ(p.PageCount(), 3);
    EXPECT_EQ(p.PageNumber(), 1);
    EXPECT_EQ(LargeurMarque(*p.Page()), 100);
    p.SetPageNumber(3);
    EXPECT_EQ(LargeurMarque(*p.Page()), 300);
    p.SetPageNumber(4);   // out of range: ignored
    EXPECT_EQ(p.PageNumber(), 3);
    p.NewPage();          // finished: ignored
    EXPECT_EQ(p.PageCount(), 3);
    // A new document starts from a clean printer.
    Enregistrer(p, 1);
    // The three pages recorded earlier are gone; appending would have given 4.
    EXPECT_EQ(p.PageCount(), 1);
}

TEST(Prevu, SauverEtatProduitUnFichierParPageEtRevientALaPage)
{
    QTemporaryDir dossier;
    TPrinterPrevu p;
    Enregistrer(p, 3);
    p.SetPageNumber(2);
    const QString base = dossier.filePath(QStringLiteral("X"));
    p.SauverEtatEMF(base);
    for (int i = 1; i <= 3; ++i) {
        QPicture relue;
        ASSERT_TRUE(relue.load(base + QStringLiteral("_pg%1.emf").arg(i))) << i;
        // The width ties each file to its page, so files written in the wrong order would fail
        // here.
        EXPECT_EQ(LargeurMarque(relue), 100 * i);
    }
    EXPECT_EQ(p.PageNumber(), 2);
    // Checked besides the page number, because the picture must also be that of page 2 again.
    EXPECT_EQ(LargeurMarque(*p.Page()), 200);
}

TEST(Prevu, LeGestionnaireDeChangementDessineSurLaPage)
{
    TPrinterPrevu p;
    Enregistrer(p, 2);
    int appels = 0;
    p.SurChangementDePage = [&](TPrinterPrevu& s) {
        ++appels;
        s.Canvas()->fillRect(QRect(0, 0, 700, 50), Qt::black);
    };
    p.SetPageNumber(2);
    EXPECT_EQ(appels, 1);
    // Page 2 was recorded with a mark of 200, so 700 can only come from the handler's drawing.
    EXPECT_EQ(LargeurMarque(*p.Page()), 700);
    p.SetPageNumber(9);   // out of range: the handler still runs
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(p.Canvas(), nullptr);
    p.SurChangementDePage = [](TPrinterPrevu&) { throw std::runtime_error("échec"); };
    EXPECT_THROW(p.SetPageNumber(1), std::runtime_error);
    EXPECT_EQ(p.Canvas(), nullptr);   // the recording canvas is closed anyway
}

class VisualisateurEssai : public TWPViewPDF {
public:
    int PageCount() const override { return 2; }
    QPicture ImagePage(int Numero) const override
    {
        QPicture image;
        QPainter p(&image);
        p.drawRect(0, 0, 10, 10);
        p.end();
        // Page 2 is landscape.
        image.setBoundingRect(Numero == 2 ? QRect(0, 0, 1078, 748) : QRect(0, 0, 748, 1078));
        return image;
    }
};

TEST(Prevu, ModeVisualisateurPrendLOrientationDeLaPage)
{
    // Declared before the printer, which receives its address, so that it is destroyed after it.
    VisualisateurEssai vue;
    TPrinterPrevu p;
    p.BeginDoc(&vue);
    EXPECT_EQ(p.PageCount(), 2);
    p.EndDoc();
    EXPECT_EQ(p.Orientation(), poPortrait);
    p.SetPageNumber(2);
    EXPECT_EQ(p.Orientation(), poLandscape);
    EXPECT_EQ(p.Page()->boundingRect().width(), 1078);
    // The viewer supplies the pictures itself: PageCount gives 2, yet nothing was recorded.
    EXPECT_EQ(p.PagesEnregistrees().NombrePages(), 0);
}

TEST(Prevu, PagesEnregistreesPourLApercuEtLImpression)
{
    TPrinterPrevu p;
    Enregistrer(p, 3);
    const TPagesEnregistrees pages = p.PagesEnregistrees();
    ASSERT_EQ(pages.NombrePages(), 3);
    // A4 is 210 mm wide: 210 / 25.4 x 72 = 595.3 points.
    EXPECT_NEAR(pages.TaillePoints().width(), 595.3, 0.5);   // A4
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("prevu.pdf"));
    ASSERT_TRUE(pages.EnregistrerPDF(fichier));
    const QByteArray pdf = kwetest::ReadFile(fichier);
    // The shorter text also matches inside "/Type /Pages", the page tree's nodes, so these are
    // subtracted: with one node, 4 - 1 = 3.
    EXPECT_EQ(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), 3);
}

}  // namespace
