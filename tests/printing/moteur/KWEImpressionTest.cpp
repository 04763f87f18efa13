// Printer choices handed from printer to printer, from the application's printer to a report's
// printer and from report to report; failures shown in a logged box.
#include "printing/moteur/U_KWEImpression.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exercises KWEImpression::TransfererParamImpression with its kinds of source and destination:
// QPrinter to QPrinter, QPrinter to report, and report to report. Each test fills a source,
// transfers it into a fresh destination and reads back the printer object and the PrinterSettings
// record. Transfers into a report depend on Imprimantes(), so those tests carry two sets of
// expectations and check one of them on a given machine. The fixture gives each test its own
// temporary folder, which holds the output file names and serves as TMPDIR.
class KWEImpressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // unusable folder.
        ASSERT_TRUE(FDossier.isValid());
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
    }
    QString Chemin(const QString& nom) const { return FDossier.filePath(nom); }
    // Declared before FDossier and therefore destroyed after it: the folder is removed first.
    // SetUp changes TMPDIR when both members already exist.
    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FDossier;
};

struct CasImprimante {
    const char* nom;
    QPageSize::PageSizeId papier;
    QPageLayout::Orientation orientation;
    QMarginsF marges;   // mm
    int copies;
    QPrinter::DuplexMode rectoVerso;
    QPrinter::ColorMode couleur;
};

TEST_F(KWEImpressionTest, DImprimanteAImprimante)
{
    // The two cases differ in every field, so a destination stuck on one fixed paper, orientation,
    // copy count or colour mode fails at least one of them.
    for (const CasImprimante& c :
         {CasImprimante{"A4 paysage, 3 copies, recto verso", QPageSize::A4, QPageLayout::Landscape, {6, 6, 6, 6}, 3,
                        QPrinter::DuplexLongSide, QPrinter::GrayScale},
          CasImprimante{"A5 portrait, 1 copie, couleur", QPageSize::A5, QPageLayout::Portrait, {10, 12, 8, 15}, 1,
                        QPrinter::DuplexNone, QPrinter::Color}}) {
        QPrinter source;
        source.setOutputFormat(QPrinter::PdfFormat);
        source.setOutputFileName(Chemin(QStringLiteral("%1.pdf").arg(QString::fromUtf8(c.nom))));
        source.setPageLayout(QPageLayout(QPageSize(c.papier), c.orientation, c.marges, QPageLayout::Millimeter));
        source.setCopyCount(c.copies);
        source.setDuplex(c.rectoVerso);
        source.setColorMode(c.couleur);
        QPrinter destination;
        KWEImpression::TransfererParamImpression(source, destination);
        EXPECT_EQ(destination.outputFormat(), QPrinter::PdfFormat) << c.nom;
        EXPECT_EQ(destination.outputFileName(), source.outputFileName()) << c.nom;
        EXPECT_EQ(destination.pageLayout().pageSize().id(), c.papier) << c.nom;
        EXPECT_EQ(destination.pageLayout().orientation(), c.orientation) << c.nom;
        // Read back in millimetres, the unit used to set them. The second case has four different
        // sides (10, 12, 8, 15), so swapped sides would show, which the uniform 6 mm of the first
        // case cannot reveal.
        EXPECT_EQ(destination.pageLayout().margins(QPageLayout::Millimeter), c.marges) << c.nom;
        EXPECT_EQ(destination.copyCount(), c.copies) << c.nom;
        EXPECT_EQ(destination.duplex(), source.duplex()) << c.nom;   // a PDF printer prints one side
        EXPECT_EQ(destination.colorMode(), c.couleur) << c.nom;
    }
}

// The transfers into reports act only when a printer is installed on the machine.
TEST_F(KWEImpressionTest, DeLImprimanteALEtat)
{
    QPrinter source;
    source.setOutputFormat(QPrinter::PdfFormat);
    source.setOutputFileName(Chemin(QStringLiteral("etat.pdf")));
    source.setCopyCount(2);
    TImpressionRapport etat;
    KWEImpression::TransfererParamImpression(source, etat);
    // Without an installed printer the transfer leaves the report as constructed: no QPrinter, 1
    // copy, index -1, even though the source asks for 2 copies.
    if (KWEImpression::Imprimantes().isEmpty()) {
        EXPECT_EQ(etat.QRPrinter(), nullptr);
        EXPECT_EQ(etat.PrinterSettings.Copies, 1);
        EXPECT_EQ(etat.PrinterSettings.PrinterIndex, -1);
    } else {
        ASSERT_NE(etat.QRPrinter(), nullptr);
        EXPECT_EQ(etat.QRPrinter()->outputFileName(), source.outputFileName());
        EXPECT_EQ(etat.QRPrinter()->copyCount(), 2);
        EXPECT_EQ(etat.PrinterSettings.Copies, 2);
        EXPECT_EQ(etat.PrinterSettings.PrinterIndex, -1);   // a file, not an installed printer
    }
}

struct CasEtat {
    const char* nom;
    QPageSize::PageSizeId papier;
    // True when the transfer must also carry PaperWidth and PaperLength, which happens for the
    // Custom size.
    bool dimensionsCopiees;
};

TEST_F(KWEImpressionTest, DEtatAEtat)
{
    const bool imprimantes = !KWEImpression::Imprimantes().isEmpty();
    for (const CasEtat& c : {CasEtat{"format personnalisé : largeur et longueur", QPageSize::Custom, true},
                             CasEtat{"A4 : le format seul", QPageSize::A4, false}}) {
        TImpressionRapport source;
        // Filled by position: after the index and the paper come width 150, length 220, the
        // orientation, 4 copies, the bin, then pages 2 to 5.
        source.PrinterSettings = {0, c.papier, 150, 220, QPageLayout::Landscape, 4, QPrinter::Manual, 2, 5};
        // Must come before QRPrinter() is used on the next line: a report that has not been
        // prepared returns null there. The last test leaves this step out on purpose.
        source.PreparerQRPrinter().setOutputFormat(QPrinter::PdfFormat);
        source.QRPrinter()->setOutputFileName(Chemin(QStringLiteral("source.pdf")));
        TImpressionRapport destination;
        // Marker values: after an A4 transfer they must still be 10 and 20, although the source
        // holds 150 and 220, while a Custom transfer must replace them.
        destination.PrinterSettings.PaperWidth = 10;
        destination.PrinterSettings.PaperLength = 20;
        KWEImpression::TransfererParamImpression(source, destination);
        const TParametresImpression& d = destination.PrinterSettings;
        if (!imprimantes) {
            EXPECT_EQ(destination.QRPrinter(), nullptr) << c.nom;
            EXPECT_EQ(d.PaperSize, QPageSize::A4) << c.nom;
            EXPECT_EQ(d.Copies, 1) << c.nom;
            // The remaining checks need a transferred printer, and the last one dereferences it.
            continue;
        }
        EXPECT_EQ(d.PaperSize, c.papier) << c.nom;
        EXPECT_EQ(d.PaperWidth, c.dimensionsCopiees ? 150 : 10) << c.nom;
        EXPECT_EQ(d.PaperLength, c.dimensionsCopiees ? 220 : 20) << c.nom;
        EXPECT_EQ(d.Orientation, QPageLayout::Landscape) << c.nom;
        EXPECT_EQ(d.Copies, 4) << c.nom;
        EXPECT_EQ(d.OutputBin, QPrinter::Manual) << c.nom;
        EXPECT_EQ(d.FirstPage, 2) << c.nom;
        EXPECT_EQ(d.LastPage, 5) << c.nom;
        ASSERT_NE(destination.QRPrinter(), nullptr) << c.nom;
        EXPECT_EQ(destination.QRPrinter()->outputFileName(), Chemin(QStringLiteral("source.pdf"))) << c.nom;
    }
}

TEST_F(KWEImpressionTest, EtatSourceNonPrepareSignaleSansInterrompre)
{
    // Created before the transfer, because the boxes shown are read from its Messages and Icones
    // afterwards.
    kwetest::RepondeurBoites repondeur;
    TImpressionRapport source;
    source.PrinterSettings.Copies = 3;
    TImpressionRapport destination;
    EXPECT_NO_THROW(KWEImpression::TransfererParamImpression(source, destination));
    // Holds with and without a printer: the failed read happens before anything is written, so the
    // 3 copies of the source do not reach the destination.
    EXPECT_EQ(destination.PrinterSettings.Copies, 1);
    if (KWEImpression::Imprimantes().isEmpty()) {
        EXPECT_TRUE(repondeur.Messages.isEmpty());   // no printer: nothing is read, nothing fails
    } else {
        // Comparing whole lists also proves that exactly one box appeared. Its text wraps the
        // inner error, which is why QRReprendreParametres is named twice.
        EXPECT_EQ(repondeur.Messages,
                  QStringList{QStringLiteral("Erreur lors de la lecture des informations de l'imprimante ! "
                                             "(QRReprendreParametres : \"QRReprendreParametres : édition source "
                                             "non préparée !\")")});
        EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Critical});
    }
}

}   // namespace
