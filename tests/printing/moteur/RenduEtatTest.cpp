// One layout holding every kind of component, loaded from a hand-built file and printed to the
// preview (saved as a PNG) and to a PDF, both left in the test's output folder to be looked at.
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/fixtures/FabriqueCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using namespace fabriquecde;

namespace {
// Builds a layout file byte by byte, loads it with ChargerEtatCDE and checks what gets drawn by
// counting pixels of expected colours. The first test prints the layout to the preview and to a
// PDF, which pdftotext and pdftoppm then turn back into text and pixels. The second paints the
// same layout component by component in design mode. Fichier17 writes the logo and the document
// that the layout refers to before it assembles the records. All output goes to one "rendu"
// folder, whose path comes from here.
QString SortieRenduEtat(const QString& Nom)
{
    return kwetest::OutputDir() + QStringLiteral("/rendu/") + Nom;
}

QString CreerLogo()
{
    // Creates the output folder for everything that follows. CreerDocument does not create it, so
    // this function has to run first, as it does in Fichier17.
    QDir().mkpath(SortieRenduEtat(QString()));
    QImage logo(40, 40, QImage::Format_RGB888);
    logo.fill(Qt::white);
    QPainter p(&logo);
    // The blue bar covers 30 x 10 = 300 pixels at natural size, already above the 200 that the
    // tests look for.
    p.fillRect(QRect(5, 5, 30, 10), QColor(0, 0, 200));
    p.fillRect(QRect(5, 25, 30, 10), QColor(200, 0, 0));
    // Ended by hand because the painter would otherwise stay active until the function returns,
    // after the save.
    p.end();
    logo.save(SortieRenduEtat(QStringLiteral("logo.bmp")), "BMP");
    return SortieRenduEtat(QStringLiteral("logo.bmp"));
}

QString CreerDocument()
{
    const QString chemin = SortieRenduEtat(QStringLiteral("annexe.pdf"));
    QPdfWriter pdf(chemin);
    // Set before the painter starts, so that the coordinates below are counted at 96 dots per
    // inch.
    pdf.setResolution(96);
    QPainter p(&pdf);
    p.fillRect(QRect(60, 60, 670, 400), QColor(0, 150, 0));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(60);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(60, 60, 670, 400), Qt::AlignCenter, QStringLiteral("ANNEXE"));
    // On return the painter is destroyed before the writer, which completes the file before anyone
    // opens it.
    return chemin;
}

// A dynamic-field record of the given size showing a value.
// A field storing its value; shown formatted by its type (texts as they stand by default).
QByteArray Dynamique(const QByteArray& base, int x, int y, int w, const QByteArray& valeur, const QByteArray& code,
                     uint8_t typeChamp = tcAlphaNum)
{
    // The base record is copied first and then patched at fixed offsets; in the other order the
    // copy would erase the patches. The rectangle is given by its corners, so a field at y = 440
    // ends at 460.
    Enreg e(base.size());
    e.zone(0, base).rect(0, x, y, x + w, y + 20).str(16, 255, valeur).str(322, 128, code).u8(451, typeChamp);
    e.police(278, 0, "DejaVu Sans", 10, 0x000000).u8(273, 0).u8(320, 1);
    return e.b;
}

QByteArray Fichier17()
{
    // The paths are stored as Latin-1 bytes. An output folder with characters outside that set
    // would not be found again.
    const QByteArray logo = CreerLogo().toLatin1();
    const QByteArray document = CreerDocument().toLatin1();
    Enreg titre(322);
    // \xE9 is the single-byte é of the ANSI code page; the PDF check expects the same title as
    // UTF-8 text.
    titre.zone(0, EnregLabel()).rect(0, 20, 20, 260, 50).str(16, 255, "Soci\xE9t\xE9 Exemple").u8(273, 0);
    Enreg court(131);
    court.zone(0, EnregLabelCourt()).rect(0, 300, 24, 420, 44).u8(82, 1);
    Enreg tourne(325);
    tourne.zone(0, EnregXLabel()).rect(0, 690, 10, 730, 120).u8(272, 0).i32(274, 0xE0FFFF);
    Enreg ellipse(31);
    ellipse.zone(0, EnregShape(cstEllipse)).rect(0, 20, 150, 170, 230);
    Enreg arrondi(31);
    arrondi.zone(0, EnregShape(cstRoundRect)).rect(0, 20, 250, 170, 300).u8(16, 6).i32(21, 0x00A000);
    Enreg points(31);
    points.zone(0, EnregShape(cstPoints)).rect(0, 20, 320, 270, 325).i32(17, 3);
    Enreg image(274);
    image.zone(0, EnregImage(logo)).rect(0, 200, 150, 280, 230);
    Enreg ole(275);
    ole.zone(0, EnregOle(document)).rect(0, 300, 150, 500, 410);
    Enreg graphique(4382);
    graphique.zone(0, EnregChart()).rect(0, 520, 150, 720, 300);
    Enreg bouton(338);
    bouton.zone(0, EnregBouton()).rect(0, 520, 320, 595, 345);
    Enreg commentaire(586);
    commentaire.zone(0, EnregCommentaire()).rect(0, 20, 660, 320, 760).i32(21, 0xF0F0F0);
    Enreg ligne(31);
    ligne.zone(0, EnregShape(cstHBLigne)).rect(0, 20, 780, 720, 785).i32(17, 2);
    // Twenty records: two bands and a break, which load into Bandes, then 17 components. Colours
    // have blue in the high byte: the header's 0xFFF0E0 is looked for on the page as red E0, green
    // F0, blue FF.
    return Fichier(13, Header(),
                   {{teBande, EnregBande(0, 128, 0xFFF0E0, tbHautDePage, "Entete")},
                    {teBande, EnregBande(128, 700, 0xFFFFFF, tbDetail, "Corps")},
                    {teRupture, Enreg(221).zone(0, EnregRupture()).i32(16, 0xE0FFE0).b},
                    {teLabel, titre.b},
                    {teLabelCourt, court.b},
                    {teXLabel, tourne.b},
                    {teShape, ellipse.b},
                    {teShape, arrondi.b},
                    {teShape, points.b},
                    {teImage, image.b},
                    {teOle, ole.b},
                    {teChart, graphique.b},
                    {teBouton, bouton.b},
                    {teRubrique, Dynamique(EnregRubrique(), 20, 440, 250, "1234,56", "MONTANT", tcMonnetaire)},
                    {teCalcul, Dynamique(EnregCalcul("A+B"), 20, 470, 250, "Total 42", "TOTAL")},
                    {teSysteme, Dynamique(EnregDyna(), 20, 500, 250, "12/12/2026", "DATE")},
                    {teDyna, Dynamique(EnregDyna(), 20, 530, 250, "Valeur du moteur", "MOTEUR")},
                    {teCalculDyna, Dynamique(EnregCalculDyna(), 20, 560, 250, "Formule lue", "FORM")},
                    {teCommentaire, commentaire.b},
                    {teLigneDer, ligne.b}});
}

void ImprimerTout(TImpressionCDE& Moteur, TDestinationImpression Destination)
{
    // Both lists count from 1. The bands go first because their background would otherwise cover
    // the components lying on them.
    for (int i = 1; i <= Moteur.Bandes.NbComposants(); ++i)
        Moteur.Bandes.LComposant(i)->Imprime(Destination);
    for (int i = 1; i <= Moteur.Composants.NbComposants(); ++i)
        Moteur.Composants.LComposant(i)->Imprime(Destination);
}

int CompterRenduEtat(const QImage& image, const QRect& zone, const std::function<bool(QColor)>& test)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, so <= visits
    // exactly width x height pixels.
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}
}

TEST(RenduEtat, ToutesLesSortesEnPNGEtEnPDF)
{
    // Clears the results of an earlier run, so that no old image can satisfy the checks. Fichier17
    // creates the folder again while the argument of WriteFile is evaluated.
    QDir(SortieRenduEtat(QString())).removeRecursively();
    const QString fichier = SortieRenduEtat(QStringLiteral("etat_complet.cde"));
    kwetest::WriteFile(fichier, Fichier17());

    TImpressionCDE moteur;
    // Set before loading: ChargerEtatCDE receives no path other than the one in the engine.
    moteur.NomFichier = fichier;
    ChargerEtatCDE(moteur);
    ASSERT_EQ(moteur.Bandes.NbComposants(), 3);
    ASSERT_EQ(moteur.Composants.NbComposants(), 17);
    QSet<int> sortes;
    for (int i = 1; i <= moteur.Bandes.NbComposants(); ++i)
        sortes.insert(moteur.Bandes.LComposant(i)->GetTypeEnreg());
    for (int i = 1; i <= moteur.Composants.NbComposants(); ++i)
        sortes.insert(moteur.Composants.LComposant(i)->GetTypeEnreg());
    // The 17 components share 15 record types, since three of them are shapes; the band and the
    // break bring the total to 17.
    EXPECT_EQ(sortes.size(), 17);

    // The preview recorder, saved as a picture of the page.
    DebutDocumentDestination(diPrevu, poPortrait, QStringLiteral("etat_complet"));
    ImprimerTout(moteur, diPrevu);
    FinDocumentDestination(diPrevu);
    QImage page(748, 1078, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the white background must be painted before any
    // pixel is counted.
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the page is saved.
        QPainter p(&page);
        p.drawPicture(0, 0, *PrinterPrevu().Page());
    }
    ASSERT_TRUE(page.save(SortieRenduEtat(QStringLiteral("etat_complet.png"))));
    // The checks run on the file read back from disk, not on the image in memory.
    const QImage relu(SortieRenduEtat(QStringLiteral("etat_complet.png")));
    ASSERT_EQ(relu.size(), QSize(748, 1078));

    auto sombre = [](QColor c) { return c.lightness() < 100; };
    // Captures the colour by value, as the parameter is gone when the returned test runs. Each
    // channel must differ by less than 30, which just keeps white out of the pale bands: 255 -
    // 0xE0 = 31.
    auto proche = [](QColor a) { return [a](QColor c) {
        return std::abs(c.red() - a.red()) < 30 && std::abs(c.green() - a.green()) < 30 && std::abs(c.blue() - a.blue()) < 30;
    }; };
    EXPECT_GT(CompterRenduEtat(relu, QRect(700, 50, 40, 60), proche(QColor(0xE0, 0xF0, 0xFF))), 1000);   // header band
    EXPECT_GT(CompterRenduEtat(relu, QRect(20, 20, 240, 30), proche(QColor(0xFF, 0, 0))), 50);         // red title
    EXPECT_GT(CompterRenduEtat(relu, QRect(70, 170, 50, 40), proche(QColor(0xC0, 0xC0, 0xC0))), 1000);  // ellipse
    EXPECT_GT(CompterRenduEtat(relu, QRect(200, 150, 80, 80), proche(QColor(0, 0, 200))), 200);        // picture
    EXPECT_GT(CompterRenduEtat(relu, QRect(300, 150, 200, 260), proche(QColor(0, 150, 0))), 5000);     // document
    EXPECT_GT(CompterRenduEtat(relu, QRect(690, 10, 40, 110), sombre), 50);                            // rotated text
    // One zone spans the five field rows: they start at 440, 470, 500, 530 and 560 and are 20
    // high, hence 440 to 580.
    EXPECT_GT(CompterRenduEtat(relu, QRect(20, 440, 250, 140), sombre), 300);                          // field values
    EXPECT_GT(CompterRenduEtat(relu, QRect(20, 782, 700, 3), proche(QColor(0, 0, 0xFF))), 500);         // closing line
    // This zone starts at 840, below the closing line that ends at 785, so the pale green can only
    // come from the break.
    EXPECT_GT(CompterRenduEtat(relu, QRect(20, 840, 700, 80), proche(QColor(0xE0, 0xFF, 0xE0))), 10000); // break band

    // The PDF, through the engine's own PDF printer.
    moteur.ImprimantePDFPropre = std::make_unique<TWPPDFPrinterOrientable>();
    moteur.ImprimantePDFPropre->FileName = SortieRenduEtat(QStringLiteral("etat_complet.pdf"));
    // The engine keeps ownership of the printer; the same raw pointer goes to the start and to the
    // end of the job.
    DebutDocumentDestination(diPDF, poPortrait, QStringLiteral("etat_complet"), moteur.ImprimantePDFPropre.get());
    ImprimerTout(moteur, diPDF);
    // The document must be ended before the external tools read the file.
    FinDocumentDestination(diPDF, moteur.ImprimantePDFPropre.get());

    QProcess texte;
    texte.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), SortieRenduEtat(QStringLiteral("etat_complet.pdf")), QStringLiteral("-")});
    // Also fails when pdftotext is not installed, because a process that never started does not
    // finish.
    ASSERT_TRUE(texte.waitForFinished(kwetest::KDelaiGenereuxMs));
    const QString contenu = QString::fromUtf8(texte.readAllStandardOutput());
    // The amount is stored as "1234,56" and expected with its thousands separated, as its monetary
    // type asks. The other values appear as stored.
    for (const char* attendu : {"Société Exemple", "Court", "1 234,56", "Total 42", "12/12/2026", "Valeur du moteur", "Formule lue"})
        EXPECT_TRUE(contenu.contains(QString::fromUtf8(attendu))) << attendu << "\n" << contenu.toStdString();

    // The PDF page drawn back to pixels: the document and the picture are there too.
    QProcess image;
    // At 96 dots per inch the image keeps the scale of the layout. With -singlefile the output
    // name gets ".png" but no page number.
    image.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                             QStringLiteral("-singlefile"), SortieRenduEtat(QStringLiteral("etat_complet.pdf")),
                                             SortieRenduEtat(QStringLiteral("etat_complet_pdf"))});
    ASSERT_TRUE(image.waitForFinished(kwetest::KDelaiGenereuxMs));
    const QImage pdf(SortieRenduEtat(QStringLiteral("etat_complet_pdf.png")));
    ASSERT_FALSE(pdf.isNull());
    // The printer shifts the layout by its margin, so the preview's zones are moved by the same
    // amount in both directions.
    const int m = moteur.ImprimantePDFPropre->Marge;
    EXPECT_GT(CompterRenduEtat(pdf, QRect(300 + m, 150 + m, 200, 260), proche(QColor(0, 150, 0))), 5000);
    EXPECT_GT(CompterRenduEtat(pdf, QRect(200 + m, 150 + m, 80, 80), proche(QColor(0, 0, 200))), 200);
}

TEST(RenduEtat, FeuilleEnConception)
{
    // The same layout as the designer shows it: bands with their kind and name, a ruler grid on
    // the detail band, anchor tags in green.
    const QString fichier = SortieRenduEtat(QStringLiteral("etat_conception.cde"));
    // Fichier17 makes its own folder, logo and document, so this test does not depend on the other
    // having run.
    kwetest::WriteFile(fichier, Fichier17());
    TImpressionCDE moteur;
    moteur.NomFichier = fichier;
    ChargerEtatCDE(moteur);
    // Larger than the page by 40 pixels each way, leaving room around it for the offset that
    // DecalerVersFeuille applies.
    QImage feuille(748 + 40, 1078 + 40, QImage::Format_RGB32);
    feuille.fill(QColor(0x80, 0x80, 0x80));
    {
        QPainter p(&feuille);
        auto peindre = [&](TCComposant& c) {
            c.SetModeConception(true);
            // Saved and restored around each component, otherwise translations and clips would add
            // up from one to the next.
            p.save();
            const QRect r = DecalerVersFeuille(QRect(c.Left, c.Top, c.Width, c.Height));
            p.translate(r.topLeft());
            // Set after the translation, hence in the component's own coordinates: Paint draws
            // from (0, 0) and whatever exceeds its size is cut off.
            p.setClipRect(QRect(0, 0, c.Width, c.Height));
            c.Paint(p);
            p.restore();
        };
        // Counted from 1, this is the detail band "Corps", the second record of the file.
        moteur.Bandes.Bande(2)->Grille = true;
        for (int i = 1; i <= moteur.Bandes.NbComposants(); ++i)
            peindre(*moteur.Bandes.LComposant(i));
        for (int i = 1; i <= moteur.Composants.NbComposants(); ++i)
            peindre(*moteur.Composants.LComposant(i));
    }
    ASSERT_TRUE(feuille.save(SortieRenduEtat(QStringLiteral("etat_conception.png"))));
    // The title's "(t)" tag at its top-right corner, the button face in design mode.
    const QRect titre = DecalerVersFeuille(QRect(20, 20, 240, 30));
    // A few pixels are enough, as the tag is tiny. The test wants green above 100 with red and
    // blue below 80, which neither the red title nor the grey sheet can meet.
    EXPECT_GT(CompterRenduEtat(feuille, QRect(titre.right() - 20, titre.top(), 20, 12),
                      [](QColor c) { return c.green() > 100 && c.red() < 80 && c.blue() < 80; }), 3);
    const QRect bouton = DecalerVersFeuille(QRect(520, 320, 75, 25));
    // The face is a flat colour, so it is compared exactly; 500 of the 75 x 25 = 1875 pixels leave
    // room for the caption and the border.
    EXPECT_GT(CompterRenduEtat(feuille, bouton, [](QColor c) { return c == QColor(0xF0, 0xF0, 0xF0); }), 500);
}
