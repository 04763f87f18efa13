// The report engine's destinations: one listing gives the same pages in the preview, in a PDF,
// in EMF files and in page files (which read back); the three-level listing is left as a PDF
// and a PNG of its first page to be looked at; listing reports and PDF states; the thumbnail of a
// run without output.
#include "tests/platform_report/OutilsPdf.h"
#include "tests/printing/EtatsListing.h"
#include "tests/printing/EtatsQR.h"
#include "printing/miseenpage/U_CreationComposants_IntegrationQR.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace etatslisting;

namespace {

// Gives a path in the lasting output folder, creating the folder on the way. Files here outlive
// the test, unlike those in the temporary folder, so callers that check a PDF remove the one of an
// earlier run first; otherwise an old file could satisfy the checks.
QString SortieImpressionCDESorties(const QString& Nom)
{
    QDir().mkpath(kwetest::OutputDir() + QStringLiteral("/impression_cde"));
    return kwetest::OutputDir() + QStringLiteral("/impression_cde/") + Nom;
}

// The three break columns come first, then the five data columns in the order in which
// RemplirEcritures fills them.
const std::vector<QString> kHuitColonnes = {
    QStringLiteral("=F1"), QStringLiteral("=F2"), QStringLiteral("=F3"), QStringLiteral("=DATE"),
    QStringLiteral("=PIECE"), QStringLiteral("=LIBELLE"), QStringLiteral("=DEBIT"), QStringLiteral("=CREDIT")};

// Builds entries whose breaks nest: an account lasts 5 rows, a service 25 and a company 100, so a
// change of company falls on a change of service and of account too. Row 130, for example, gives
// SOC1, SRV5, CPT26, 19/12/2026, P00130, "Ecriture 130", an empty debit and a credit of 130,50.
void RemplirEcritures(TKWEMemTable& Table, int Lignes)
{
    RemplirTable(Table, {QStringLiteral("DATE"), QStringLiteral("PIECE"), QStringLiteral("LIBELLE"), QStringLiteral("DEBIT"),
                         QStringLiteral("CREDIT")},
                 Lignes, [](int l, int c) {
                     switch (c) {
                     case 0: return QStringLiteral("SOC%1").arg(l / 100);
                     case 1: return QStringLiteral("SRV%1").arg(l / 25);
                     case 2: return QStringLiteral("CPT%1").arg(l / 5);
                     // The remainder by 28 keeps the day between 01 and 28, so the date stays
                     // valid for any row number.
                     case 3: return QStringLiteral("%1/12/2026").arg(1 + l % 28, 2, 10, QLatin1Char('0'));
                     case 4: return QStringLiteral("P%1").arg(l, 5, 10, QLatin1Char('0'));
                     case 5: return QStringLiteral("Ecriture %1").arg(l);
                     // Odd rows carry a debit and even rows a credit, the other column staying
                     // empty, so both filled and empty amounts get printed.
                     case 6: return l % 2 ? QStringLiteral("%1,00").arg(l) : QString();
                     default: return l % 2 ? QString() : QStringLiteral("%1,50").arg(l);
                     }
                 });
}

// The three-level listing with its bands turned white. Coloured bands take one unit more in the
// preview and in EMF than in a PDF or in page files, which could move the page breaks; without
// colour the page counts of the destinations can be compared.
TEtatDecrit EtatBlanc()
{
    TEtatDecrit e = EtatTroisNiveaux(kHuitColonnes);
    for (auto& b : e.Bandes)
        b.Couleur = clBlanc;
    e.LargeurColonne = 90;
    return e;
}

class ImpressionCDESorties : public ::testing::Test {
protected:
    QTemporaryDir Dossier;
};

TEST_F(ImpressionCDESorties, MemesPagesDansChaqueDestination)
{
    const QString etat = Dossier.filePath(QStringLiteral("ETAT.cde"));
    EtatBlanc().Ecrire(etat);
    TKWEMemTable t;
    RemplirEcritures(t, 300);

    // Each call makes a new engine on the same layout and the same table, so the destination is
    // what differs between runs. It also checks that the announced page count and the pages really
    // printed agree.
    auto imprimer = [&](TDestinationImpression destination, const QString& cible) {
        TImpressionCDE moteur(destination == diPDF);   // a PDF printer of its own
        moteur.SetFichierSource(etat);
        moteur.SetDonnees(&t);
        moteur.DestImp = destination;
        moteur.FichierDestination = cible;
        moteur.Executer();
        EXPECT_EQ(moteur.NbPages, moteur.NbPagesReel());
        return moteur.NbPagesReel();
    };
    // The preview's count is the reference for the other destinations.
    const int prevu = imprimer(diPrevu, QString());
    EXPECT_EQ(PrinterPrevu().PageCount(), prevu);
    // With more than three pages the listing crosses several page breaks, without which equal
    // counts would prove little.
    ASSERT_GT(prevu, 3);

    const QString pdf = Dossier.filePath(QStringLiteral("listing.pdf"));
    EXPECT_EQ(imprimer(diPDF, pdf), prevu);
    // Counted in the file itself, independently of what the engine reports.
    EXPECT_EQ(outilspdf::NombrePages(pdf), prevu);

    const QString emf = Dossier.filePath(QStringLiteral("listing"));
    EXPECT_EQ(imprimer(diEMF, emf), prevu);
    // Files are numbered from 1, so the last page must exist and the number after it must not.
    EXPECT_TRUE(QFile::exists(emf + QStringLiteral("_pg%1.emf").arg(prevu)));
    EXPECT_FALSE(QFile::exists(emf + QStringLiteral("_pg%1.emf").arg(prevu + 1)));

    const QString pages = Dossier.filePath(QStringLiteral("PAGE"));
    EXPECT_EQ(imprimer(diFichiers, pages), prevu);
    EXPECT_FALSE(QFile::exists(pages + QStringLiteral(".cde%1").arg(prevu + 1)));
    // Every page file reads back as a layout holding its page's rows.
    int lignes = 0;
    for (int i = 1; i <= prevu; ++i) {
        TEnregHeader h;
        TListeBandes bandes;
        TListeComposants composants;
        ChargerFichierCDE(pages + QStringLiteral(".cde") + QString::number(i), h, bandes, composants);
        // The layout's path is expected cut to 64 characters, which matters when the temporary
        // folder has a long name.
        EXPECT_EQ(h._NomEtat, etat.left(64));
        EXPECT_GT(bandes.NbComposants(), 2) << i;
        // One component per row starts with "Ecriture ", the LIBELLE column. The sum over the
        // pages must be 300, so a row lost or printed twice at a page break would show up.
        for (int j = 1; j <= composants.NbComposants(); ++j)
            lignes += composants.LComposant(j)->Caption.startsWith(QLatin1String("Ecriture "));
        bandes.DetruireComposants();
        composants.DetruireComposants();
    }
    EXPECT_EQ(lignes, 300);
}

TEST_F(ImpressionCDESorties, ListingTroisNiveauxEnPDFEtPNG)
{
    // Here the bands keep their colours, since the picture made below is checked for them.
    const QString etat = Dossier.filePath(QStringLiteral("ETAT.cde"));
    EtatTroisNiveaux(kHuitColonnes).Ecrire(etat);
    TKWEMemTable t;
    RemplirEcritures(t, 120);
    const QString pdf = SortieImpressionCDESorties(QStringLiteral("listing_trois_niveaux.pdf"));
    QFile::remove(pdf);
    TImpressionCDE moteur(true);
    moteur.SetFichierSource(etat);
    moteur.SetDonnees(&t);
    moteur.DestImp = diPDF;
    moteur.FichierDestination = pdf;
    moteur.Executer();
    EXPECT_EQ(outilspdf::NombrePages(pdf), moteur.NbPagesReel());

    const QString texte = outilspdf::Texte(pdf);
    // The values come from the first two rows: row 0 gives P00000 and the credit 0,50, row 1 the
    // debit 1,00. The accented words are UTF-8 literals, hence fromUtf8 below.
    for (const char* attendu : {"Listing à trois niveaux", "Société", "SOC0", "Service", "SRV0", "Compte", "CPT0",
                                "P00000", "Ecriture 0", "1,00", "0,50", "Fin compte", "Fin service", "Fin société",
                                "Bas de page"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu;
    // Page 1 opens with the header and the three start bands, in that order.
    const QString page1 = texte.section(QLatin1Char('\f'), 0, 0);
    // indexOf gives -1 for a missing text. Testing the first position against 0 is enough, because
    // the chain of strict comparisons then fails if one of the later texts is missing.
    const int entete = page1.indexOf(QStringLiteral("Listing à trois niveaux"));
    const int societe = page1.indexOf(QStringLiteral("Société"));
    const int service = page1.indexOf(QStringLiteral("Service"));
    const int compte = page1.indexOf(QStringLiteral("Compte"));
    const int detail = page1.indexOf(QStringLiteral("Ecriture 0"));
    EXPECT_TRUE(entete >= 0 && entete < societe && societe < service && service < compte && compte < detail) << page1.toStdString();

    const QString png = SortieImpressionCDESorties(QStringLiteral("listing_trois_niveaux_p1"));
    // With -singlefile the tool adds ".png" to the given name without a page number, which is why
    // the name is passed without its extension. The output folder already exists, made when the
    // path was built.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), pdf, png});
    // Also false when the tool cannot be started, so the test stops here instead of checking a
    // picture that was not made.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage image(png + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    // The header band's colour at the top of the page, the first break band's green below it.
    const int m = moteur.ImprimantePDFActive().Marge;
    // Both points are shifted by the margin of the printer in use, as the page content starts
    // there. At 96 dpi one pixel is 1/96 inch. The mask drops the alpha byte, leaving the RGB
    // value to compare.
    EXPECT_EQ(image.pixelColor(700 + m, 5 + m).rgb() & 0xFFFFFF, 0xD0E0F0u);
    EXPECT_EQ(image.pixelColor(700 + m, 45 + m).rgb() & 0xFFFFFF, 0xE0FFE0u);
}

TEST_F(ImpressionCDESorties, EtatQuickReport)
{
    // The reports must be registered before an engine can find them; they are named by a leading
    // star and a class name in place of a layout path.
    EnregistrerEtatsQR();
    // Without pages: the notice text on the page.
    const QString pdf = SortieImpressionCDESorties(QStringLiteral("etat_qr_vide.pdf"));
    QFile::remove(pdf);
    // This engine is built without a PDF printer of its own, so the file name is given to the
    // shared printer.
    ImprimantePDF().FileName = pdf;
    TImpressionCDE moteur;
    moteur.SetFichierSource(QStringLiteral("*TIQRVide"));
    moteur.DestImp = diPDF;
    moteur.Executer();
    EXPECT_TRUE(moteur.EtatVide());
    // An empty report still counts as one page, the one that carries the notice.
    EXPECT_EQ(moteur.NbPagesReel(), 1);
    EXPECT_TRUE(outilspdf::Texte(pdf).contains(QStringLiteral("(Relevé des comptes : Aucune information à imprimer.)")))
        << outilspdf::Texte(pdf).toStdString();

    // Page files have no canvas for the notice.
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("QR"));
    // The same engine is used again with another destination. FAIL() leaves the test, so the cases
    // further down run after the expected exception has been caught.
    try {
        moteur.Executer();
        FAIL();
    } catch (const EMoteurImpression& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Canvas non défini pour cette destination !"))) << e.Message().toStdString();
    }

    // With pages: each prepared page is one page of the destination.
    TImpressionCDE releve;
    releve.SetFichierSource(QStringLiteral("*TIQRReleve"));
    releve.DestImp = diPrevu;
    releve.Executer();
    EXPECT_FALSE(releve.EtatVide());
    // Fatal, because the lines below go through this pointer.
    ASSERT_NE(releve.PageListQR(), nullptr);
    EXPECT_GT(releve.PageListQR()->PageCount(), 1);
    // The report's own page list, the engine's count and the preview must agree.
    EXPECT_EQ(releve.NbPagesReel(), releve.PageListQR()->PageCount());
    EXPECT_EQ(PrinterPrevu().PageCount(), releve.PageListQR()->PageCount());

    // Never in an engine working in several threads.
    TImpressionCDE multi(true);
    // The same report that has just printed in the preview is refused here, so the error comes
    // from the engine's mode and not from the report.
    multi.SetFichierSource(QStringLiteral("*TIQRReleve"));
    try {
        multi.Executer();
        FAIL();
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceQRNonMultiThread);
    }
}

TEST_F(ImpressionCDESorties, EtatPDFPageParPage)
{
    // A two-page document, the second page landscape.
    const QString source = Dossier.filePath(QStringLiteral("annexe.pdf"));
    {
        // The block matters: at its end the painter is destroyed before the writer, which finishes
        // the document, so the file is complete when the engine opens it.
        QPdfWriter w(source);
        w.setResolution(96);
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&w);
        p.fillRect(QRect(50, 50, 300, 200), QColor(0, 0, 200));
        // The orientation applies from the next page on, so it is changed before newPage() and
        // page 1 stays portrait.
        w.setPageOrientation(QPageLayout::Landscape);
        w.newPage();
        p.fillRect(QRect(50, 50, 300, 200), QColor(200, 0, 0));
    }
    const QString pdf = SortieImpressionCDESorties(QStringLiteral("etat_pdf.pdf"));
    QFile::remove(pdf);
    TImpressionCDE moteur(true);
    moteur.SetFichierSource(source);
    moteur.DestImp = diPDF;
    moteur.FichierDestination = pdf;
    moteur.Executer();
    EXPECT_EQ(moteur.NbPages, 2);
    EXPECT_EQ(moteur.NbPagesReel(), 2);
    const auto d = Poppler::Document::load(pdf);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->numPages(), 2);
    const QSizeF p1 = d->page(0)->pageSizeF(), p2 = d->page(1)->pageSizeF();
    EXPECT_LT(p1.width(), p1.height());
    EXPECT_GT(p2.width(), p2.height()) << "a landscape page stays landscape in PDF output";
    // At 48 dpi the red rectangle of 300 x 200 at 96 dpi becomes about 150 x 100, or 15000 pixels.
    // The limit of 500 leaves ample room for scaling and for softened edges.
    const QImage i2 = d->page(1)->renderToImage(48, 48);
    int rouges = 0;
    // White paper has a high red value too, so the low blue value is what sets the rectangle
    // apart. The blue rectangle of page 1 would fail both conditions, so finding red shows that
    // the second source page was drawn.
    for (int y = 0; y < i2.height(); ++y)
        for (int x = 0; x < i2.width(); ++x)
            rouges += i2.pixelColor(x, y).red() > 150 && i2.pixelColor(x, y).blue() < 80;
    EXPECT_GT(rouges, 500);

    // In the preview and the EMF files the page count is the document's too.
    moteur.DestImp = diEMF;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("annexe"));
    // The document is already loaded by Executer, so a change of destination needs Imprimer alone.
    // The count must start afresh: 2 again, not 4.
    moteur.Imprimer();
    EXPECT_EQ(moteur.NbPagesReel(), 2);
    EXPECT_TRUE(QFile::exists(moteur.FichierDestination + QStringLiteral("_pg2.emf")));
    // Page files draw nothing but count the pages.
    moteur.DestImp = diFichiers;
    moteur.Imprimer();
    EXPECT_EQ(moteur.NbPagesReel(), 2);
}

TEST_F(ImpressionCDESorties, VignetteDUnePassageSansSortie)
{
    const QString etat = Dossier.filePath(QStringLiteral("ETAT.cde"));
    EtatTroisNiveaux(kHuitColonnes).Ecrire(etat);
    TKWEMemTable t;
    RemplirEcritures(t, 10);
    TImpressionCDE moteur;
    moteur.TailleEtiq = 2;
    moteur.SetFichierSource(etat);
    moteur.SetDonnees(&t);
    moteur.DestImp = diNeant;
    moteur.Executer();
    // A reference to the engine's own image, so it is valid as long as the engine lives and
    // follows any change made to it.
    const QImage& v = moteur.BitMapEtiquette();
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v.size(), QSize(210, 296));
    // The thumbnail is a palette image, limited here to 16 colours, so the pixel checks below
    // compare colours looked up in that palette.
    EXPECT_EQ(v.format(), QImage::Format_Indexed8);
    EXPECT_LE(v.colorCount(), 16);
    EXPECT_EQ(v.pixelColor(0, 0), QColor(Qt::black));                 // frame
    EXPECT_EQ(v.pixelColor(209, 100), QColor(0x80, 0x80, 0x80));      // grey edge
    v.save(SortieImpressionCDESorties(QStringLiteral("vignette.png")));
    // The thumbnail is made once per engine.
    const qint64 cle = v.cacheKey();
    // QImage changes its cache key when the image is modified or replaced, so an equal key after a
    // second print shows that the thumbnail was not drawn again.
    moteur.Imprimer();
    EXPECT_EQ(moteur.BitMapEtiquette().cacheKey(), cle);
}

}   // namespace

namespace {
TEST_F(ImpressionCDESorties, UnEchecLaisseLaDestinationPrete)
{
    const QString etat = Dossier.filePath(QStringLiteral("ETAT.cde"));
    EtatBlanc().Ecrire(etat);
    TKWEMemTable mauvaise;   // no break column: the print fails on its first row
    mauvaise.FieldDefs().Add(QStringLiteral("AUTRE"), ftString, 10);
    mauvaise.Open();
    std::vector<TFieldValue> ligne{QStringLiteral("a")};
    mauvaise.AppendRecord(ligne);
    TKWEMemTable bonne;
    RemplirEcritures(bonne, 3);

    // The order counts: both turns use the same file name, and the good PDF print leaves a file
    // there. With the PDF first, the preview's turn would find that file and fail the check that
    // none exists.
    for (const TDestinationImpression destination : {diPrevu, diPDF}) {
        const QString pdf = Dossier.filePath(QStringLiteral("echec.pdf"));
        TImpressionCDE moteur(true);
        moteur.SetFichierSource(etat);
        moteur.DestImp = destination;
        moteur.FichierDestination = pdf;
        moteur.SetDonnees(&mauvaise);
        // The failure comes while printing, after the layout has been loaded, which is why the
        // retry below can call Imprimer directly on the same engine.
        EXPECT_THROW(moteur.Executer(), EMoteurImpression);
        EXPECT_FALSE(QFile::exists(pdf)) << "no unfinished PDF is left";
        // The next print starts from an empty preview and a new file.
        moteur.SetDonnees(&bonne);
        moteur.Imprimer();
        // One page for three rows; anything left over from the failed print would raise this count
        // or the one read from the destination below.
        EXPECT_EQ(moteur.NbPagesReel(), 1);
        if (destination == diPrevu)
            EXPECT_EQ(PrinterPrevu().PageCount(), 1);
        else
            EXPECT_EQ(outilspdf::NombrePages(pdf), 1);
    }
}
}   // namespace

namespace {
TEST_F(ImpressionCDESorties, CommentaireALaSuiteDesDetails)
{
    // The header's comment file prints after the details, going on over as many pages as needed.
    QByteArray rtf = "{\\rtf1\\ansi ";
    // Each turn adds one paragraph, ended by \par, and \'e8 is the RTF escape for "è". 150
    // paragraphs are more than one page can hold.
    for (int i = 1; i <= 150; ++i)
        rtf += "Note de synth\\'e8se ligne " + QByteArray::number(i) + "\\par ";
    rtf += "}";
    kwetest::WriteFile(Dossier.filePath(QStringLiteral("note.rtf")), rtf);
    TEtatDecrit e = EtatBlanc();
    // The header keeps folder and file name apart, and both are written into the layout, so they
    // are set before Ecrire.
    e.Header._CheminCom = Dossier.path();
    e.Header._FichierCom = QStringLiteral("note.rtf");
    const QString etat = Dossier.filePath(QStringLiteral("ETAT.cde"));
    e.Ecrire(etat);
    TKWEMemTable t;
    // Five rows all belong to account CPT0 and need a single set of break bands, so it is the note
    // that takes the print beyond its first page.
    RemplirEcritures(t, 5);
    const QString pdf = SortieImpressionCDESorties(QStringLiteral("commentaire_suite.pdf"));
    QFile::remove(pdf);
    TImpressionCDE moteur(true);
    moteur.SetFichierSource(etat);
    moteur.SetDonnees(&t);
    moteur.DestImp = diPDF;
    moteur.FichierDestination = pdf;
    moteur.Executer();
    EXPECT_GT(moteur.NbPagesReel(), 1);
    EXPECT_EQ(outilspdf::NombrePages(pdf), moteur.NbPagesReel());
    const QString texte = outilspdf::Texte(pdf);
    EXPECT_TRUE(texte.contains(QStringLiteral("Ecriture 4")));
    EXPECT_TRUE(texte.contains(QStringLiteral("Note de synthèse ligne 1\n"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Note de synthèse ligne 150")));
    // The details come first, then the note; every page keeps its header.
    EXPECT_LT(texte.indexOf(QStringLiteral("Ecriture 4")), texte.indexOf(QStringLiteral("Note de synthèse ligne 1\n")));
    // The title is in the header band, so one occurrence per page shows that the pages continuing
    // the note have their header too.
    EXPECT_EQ(texte.count(QStringLiteral("Listing à trois niveaux")), moteur.NbPagesReel());
}
}   // namespace
