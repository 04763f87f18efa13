// Printers, destinations and print errors: coded messages, margins from the device figures, the
// PDF printer's pages, bookmarks and protection, unique temporary names.
#include "core/U_KWERegistre.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/LecturePDF.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include <vector>


namespace {

// Runs a command-line tool and returns its standard output. The arguments go as a list with no
// shell between, so paths with spaces hold. A tool that cannot start gives an empty string, which
// the callers see as a failed comparison.
QString Sortie(const QString& programme, const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Page    1 size: 595.5 x 843 pts" lines of pdfinfo, for every page.
QStringList TaillesPages(const QString& fichier)
{
    // The page range makes pdfinfo write one size line per page instead of a single one for the
    // document. Pages after the 99th are not listed.
    const QString info = Sortie(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("99"), fichier});
    QStringList tailles;
    // The "Pages:" line also starts with "Page", so "size:" is required too. The sample line above
    // yields "595.5 x 843".
    for (const QString& ligne : info.split(QLatin1Char('\n')))
        if (ligne.startsWith(QLatin1String("Page")) && ligne.contains(QLatin1String("size:")))
            tailles << ligne.section(QStringLiteral("size:"), 1).section(QStringLiteral("pts"), 0, 0).trimmed();
    return tailles;
}

class Impression : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written outside
        // a valid folder.
        ASSERT_TRUE(FDossier.isValid());
        // Both variables point into the test's folder: temporary files land there, and settings
        // written by a test stay out of the user's own.
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
    }
    QString Chemin(const QString& nom) const { return FDossier.filePath(nom); }
    // Members are built before SetUp runs and destroyed in reverse order, so this one exists
    // before the variables change and outlives the folder.
    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FDossier;
};

struct CasMessage {
    const char* nom;
    TCodeErreur code;
    const char* detail;
    const char* attendu;
};

TEST_F(Impression, MessagesDesCodesErreur)
{
    // Three kinds of message: a code without a text of its own gets the generic one with its
    // number, some texts take the detail in parentheses, and others are fixed and drop it.
    const CasMessage cas[] = {
        {"code générique en hexadécimal", ceRubriqueNonTrouvee, "X", "Erreur du moteur d'édition CDE. Code n°7"},
        {"ceOk aussi générique", ceOk, "X", "Erreur du moteur d'édition CDE. Code n°0"},
        {"détail entre parenthèses", ceAutreErreur, "X", "Erreur du moteur d'impression (X) !"},
        {"détail ignoré", ceRienAImprimer, "X", "Erreur: rien à imprimer !"},
        {"sans point d'exclamation", ceNumEtatIncorrect, "12", "Numéro d'état incorrect (12)"},
        {"accents", ceFichierEndommage, "a.cde", "Fichier endommagé (a.cde) !"},
        {"multithread", ceQRNonMultiThread, "X", "La génération d'un état QR en multithread est impossible !"},
    };
    for (const auto& c : cas) {
        const EMoteurImpression e(c.code, QString::fromUtf8(c.detail));
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.attendu)) << c.nom;
        EXPECT_EQ(e.CodeErreur(), c.code) << c.nom;
    }
}

struct CasMarges {
    const char* nom;
    // Paper size, border, printable size, then resolution, each as a horizontal and vertical pair:
    // 4960 - 2 x 50 = 4860.
    TGeometrieImprimante g;
    // Built from two corner points, which QRect both includes. The expected width is right minus
    // left, 4768 - 92 = 4676, one less than QRect::width() would give; that is why the test
    // compares edges.
    QRect page;
    int largeur, hauteur;
};

TEST_F(Impression, MargesDeSixMillimetresOuLaBordureDuPeripherique)
{
    // 600 dpi: 6 mm = 142 pixels. A4 = 4960 x 7016.
    const CasMarges cas[] = {
        {"bordure de 50 px : marge 6 mm comptée depuis le bord du papier",
         {4960, 7016, 50, 50, 4860, 6916, 600, 600}, QRect(QPoint(92, 92), QPoint(4860 - 92, 6916 - 92)),
         4860 - 184, 6916 - 184},
        {"bordure de 200 px (plus de 6 mm) : aucune marge en plus",
         {4960, 7016, 200, 200, 4560, 6616, 600, 600}, QRect(QPoint(0, 0), QPoint(4560, 6616)), 4560, 6616},
        {"papier entier imprimable", {4960, 7016, 0, 0, 4960, 7016, 600, 600},
         QRect(QPoint(142, 142), QPoint(4960 - 142, 7016 - 142)), 4960 - 284, 7016 - 284},
    };
    for (const auto& c : cas) {
        // Page is measured from the printable area's corner, not the paper's. 600 x 6 / 25.4
        // rounds to 142, and a 50-pixel border already covers part of it, leaving 142 - 50 = 92. A
        // 200-pixel border exceeds 142, so the margin stops at 0 and does not go negative.
        const TInfosMargesImp m = TImprimante::CalculerMarges(c.g);
        EXPECT_EQ(m.Page.topLeft(), c.page.topLeft()) << c.nom;
        EXPECT_EQ(m.Page.right(), c.page.right()) << c.nom;
        EXPECT_EQ(m.Page.bottom(), c.page.bottom()) << c.nom;
        EXPECT_EQ(m.Largeur, c.largeur) << c.nom;
        EXPECT_EQ(m.Hauteur, c.hauteur) << c.nom;
    }
}

TEST_F(Impression, DestinationsRefuseesAvecLeurMessage)
{
    // These three destinations cannot open a document through this function, and each must be
    // refused with its own number in the text.
    for (TDestinationImpression d : {diFichiers, diFenModif, diEMF}) {
        try {
            DebutDocumentDestination(d, poPortrait, QStringLiteral("x"));
            ADD_FAILURE() << "destination " << int(d) << " acceptée";
        } catch (const EMoteurImpression& e) {
            // The inner sentence is the detail of the general engine message, which is why the
            // exclamation mark appears twice.
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Erreur du moteur d'impression (La destination d'impression n'est pas correcte (%1) !) !")
                          .arg(int(d)));
        }
    }
    EXPECT_THROW(CanvasImpression(diFichiers), EMoteurImpression);
    // The two shifts are opposites, 20 units back and 20 units forward on both axes, and leave the
    // size alone.
    EXPECT_EQ(DecalerVersFichier(QRect(30, 40, 5, 6)), QRect(10, 20, 5, 6));
    EXPECT_EQ(DecalerVersFeuille(QRect(30, 40, 5, 6)), QRect(50, 60, 5, 6));
}

TEST_F(Impression, PdfPortraitPuisPaysageAvecSignetsEtProtection)
{
    TWPPDFPrinterOrientable pdf;
    // 96 x 6 / 25.4 = 22.7, rounded to 23. Each page dimension grows by twice this, hence the 46
    // below.
    EXPECT_EQ(pdf.Marge, 23);   // 6 mm at 96 pixels per inch
    pdf.FileName = Chemin(QStringLiteral("destination.pdf"));
    DebutDocumentDestination(diPDF, poPortrait, QStringLiteral("essai"), &pdf);
    EXPECT_EQ(pdf.LargeurPageEnCours, 748 + 46);
    CanvasImpression(diImprimante);   // no job open: no painter, no failure
    pdf.Canvas()->drawText(100, 100, QStringLiteral("Première page"));
    pdf.CreerSignet(QStringLiteral("Début"));
    // Set before the new page is opened, because it applies from that page on; the first page
    // keeps its portrait size, as the sizes read back confirm.
    pdf.Orientation = poLandscape;
    NouvellePageDestination(diPDF, &pdf);
    EXPECT_EQ(pdf.LargeurPageEnCours, 1078 + 46);
    EXPECT_EQ(pdf.HauteurPageEnCours, 748 + 46);
    pdf.Canvas()->drawText(100, 100, QStringLiteral("Seconde page, paysage"));
    pdf.CreerSignet(QStringLiteral("Annexe"));
    // The file is complete only once the document has ended, so every reading of it comes after
    // this call.
    FinDocumentDestination(diPDF, &pdf);

    // 748 + 2 x 23 by 1078 + 2 x 23 pixels at 96 dpi, in points (to the whole point).
    const QStringList tailles = TaillesPages(pdf.FileName);
    // Fatal, because the loop below indexes both entries.
    ASSERT_EQ(tailles.size(), 2);
    // A point is 1/72 inch, so a pixel at 96 dpi is 0.75 point: 794 x 0.75 = 595.5 and 1124 x 0.75
    // = 843. The 0.6 tolerance covers rounding to a whole point.
    const double l = (748 + 2 * pdf.Marge) * 0.75, h = (1078 + 2 * pdf.Marge) * 0.75;
    const double attendu[2][2] = {{l, h}, {h, l}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(tailles[i].section(QLatin1Char('x'), 0, 0).toDouble(), attendu[i][0], 0.6) << tailles[i].toStdString();
        EXPECT_NEAR(tailles[i].section(QLatin1Char('x'), 1, 1).toDouble(), attendu[i][1], 0.6) << tailles[i].toStdString();
    }
    // The dash sends the text to standard output. No password is passed: without a user password
    // the file opens for reading even though it is encrypted.
    const QString texte = Sortie(QStringLiteral("pdftotext"), {pdf.FileName, QStringLiteral("-")});
    EXPECT_TRUE(texte.contains(QStringLiteral("Première page"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Seconde page, paysage")));

    const kwetest::TLecturePDF lu = kwetest::LirePDF(pdf.FileName);
    ASSERT_TRUE(lu.Ouvert) << lu.Erreur;
    ASSERT_TRUE(lu.Chiffre);
    EXPECT_EQ(lu.Flux, kwetest::TChiffrementPDF::AES);   // never RC4
    // Revision 4 of the standard PDF security handler is the one that brings AES with a 128-bit
    // key.
    EXPECT_EQ(lu.R, 4);
    EXPECT_FALSE(lu.MotDePasseProprietaire);
    ASSERT_EQ(lu.Signets.size(), 2u);
    EXPECT_EQ(lu.Signets[0], std::string("Début"));
    EXPECT_EQ(lu.Signets[1], std::string("Annexe"));
    // Page indexes count from 0, so 1 is the landscape page that was current when the second
    // bookmark was made.
    EXPECT_EQ(lu.PagesSignets[1], 1);
    // This page mode asks the viewer to show the bookmark panel on opening.
    EXPECT_EQ(lu.ModePage, std::string("/UseOutlines"));
    // Checking count first turns an absent key into a failed comparison instead of an exception
    // from at().
    EXPECT_EQ(lu.Info.count("/Producer") ? lu.Info.at("/Producer") : std::string(), std::string("KWE-GROUPE"));

    // The owner password of the framework opens the file with every right.
    EXPECT_TRUE(kwetest::LirePDF(pdf.FileName, "ZXLM").MotDePasseProprietaire);
}

TEST_F(Impression, MotDePasseUtilisateurExigeALOuverture)
{
    TWPPDFPrinterOrientable pdf;
    pdf.FileName = Chemin(QStringLiteral("protege.pdf"));
    // The surrounding spaces are deliberate: the file opens below with the bare word, so the
    // printer trims the password.
    pdf.MotDePasseUtilisateur = QStringLiteral(" secret ");
    pdf.BeginDoc();
    pdf.DebutPage();
    pdf.Canvas()->drawText(50, 50, QStringLiteral("confidentiel"));
    pdf.EndDoc();
    EXPECT_FALSE(kwetest::LirePDF(pdf.FileName).Ouvert);
    const kwetest::TLecturePDF avec = kwetest::LirePDF(pdf.FileName, "secret");
    ASSERT_TRUE(avec.Ouvert) << avec.Erreur;
    EXPECT_TRUE(avec.MotDePasseUtilisateur);
}

TEST_F(Impression, MotDePasseProprietaireVenantDuReglage)
{
    // The protection set by DefinirProtectionPDF is shared by the whole process, so any left by
    // another test is dropped before the defaults are checked.
    OublierProtectionPDF();
    EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("ZXLM"));   // the setting's default
    TProtectionPDF p = ProtectionPDFParDefaut();
    EXPECT_TRUE(p.Chiffrer);
    EXPECT_TRUE(p.AutoriserImpression && p.AutoriserCopie && p.AutoriserFormulaires);
    EXPECT_EQ(p.NiveauSecurite, 40);   // the start-up level; written with AES-128 all the same
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\PDF"),
                        QStringLiteral("MotDePasseProprietairePDF"), QStringLiteral("Reglage"));
    // The new setting is seen at the next call, with no reset in between.
    EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("Reglage"));
    // A firm's own password replaces it until forgotten.
    p.MotDePasseProprietaire = QStringLiteral("Cabinet");
    DefinirProtectionPDF(p);
    EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("Cabinet"));
    // Refused protections change nothing.
    for (const auto& [nom, refus] : std::vector<std::pair<const char*, std::function<void(TProtectionPDF&)>>>{
             {"PDF/A chiffré", [](TProtectionPDF& r) { r.PDFA = true; }},
             {"niveau 256 bits", [](TProtectionPDF& r) { r.NiveauSecurite = 256; }}}) {
        TProtectionPDF r = p;
        // A different password in the refused copy would reveal a protection that was partly
        // applied before the exception.
        r.MotDePasseProprietaire = QStringLiteral("Autre");
        refus(r);
        EXPECT_THROW(DefinirProtectionPDF(r), EProtectionPDF) << nom;
        EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("Cabinet")) << nom;
        EXPECT_FALSE(ProtectionPDFParDefaut().PDFA) << nom;
        EXPECT_EQ(ProtectionPDFParDefaut().NiveauSecurite, 40) << nom;
    }
    OublierProtectionPDF();
    // Forgetting removes the firm's password but leaves the stored setting, so the value falls
    // back to that and not to the built-in default.
    EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("Reglage"));
    // The PDF printer takes the owner password of the setting.
    TWPPDFPrinterOrientable pdf;
    pdf.FileName = Chemin(QStringLiteral("reglage.pdf"));
    // There is no BeginDoc here: starting a page is enough to open the document.
    pdf.DebutPage();
    pdf.EndDoc();
    const kwetest::TLecturePDF lu = kwetest::LirePDF(pdf.FileName, "Reglage");
    ASSERT_TRUE(lu.Ouvert) << lu.Erreur;
    EXPECT_TRUE(lu.MotDePasseProprietaire);
    // The 40-bit level of the start-up is never written with RC4.
    ASSERT_TRUE(lu.Chiffre);
    EXPECT_EQ(lu.Flux, kwetest::TChiffrementPDF::AES);
    // PDF encryption names its method separately for streams and for strings, so both are checked.
    EXPECT_EQ(lu.Chaines, kwetest::TChiffrementPDF::AES);
}

TEST_F(Impression, NomsTemporairesUniquesDansLeDossierPrive)
{
    const QString a = CheminTemporaireUnique(QStringLiteral("defaut.pdf"));
    const QString b = CheminTemporaireUnique(QStringLiteral("defaut.pdf"));
    EXPECT_NE(a, b);
    for (const QString& c : {a, b}) {
        // CheminTemporaireUnique follows TMPDIR, which SetUp pointed at this folder. Both sides
        // are made absolute before they are compared.
        EXPECT_EQ(QFileInfo(c).absolutePath(), QFileInfo(FDossier.path()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(c).fileName().startsWith(QLatin1String("defaut-")));
        EXPECT_TRUE(c.endsWith(QLatin1String(".pdf")));
        // The file is created along with the name, which reserves it until the caller writes the
        // real content.
        EXPECT_TRUE(QFileInfo::exists(c));
    }
}

TEST_F(Impression, ImprimantePdfDeLApplication)
{
    TImprimante& imprimante = Imprimante();
    // Output goes to a PDF file, so no printer is needed. Format and file name come before the job
    // starts, since QPrinter does not accept such changes while it is active.
    imprimante.Printer().setOutputFormat(QPrinter::PdfFormat);
    imprimante.Printer().setOutputFileName(Chemin(QStringLiteral("imprimante.pdf")));
    DebutDocumentDestination(diImprimante, poLandscape, QStringLiteral("Travail"));
    ASSERT_TRUE(imprimante.Printing());
    // The margins are worked out for the orientation passed to DebutDocumentDestination, so the
    // width must now exceed the height.
    EXPECT_GT(imprimante.InfosMargesImp.Largeur, imprimante.InfosMargesImp.Hauteur);   // landscape
    // A PDF device has no unprintable border: the margins are the 6 mm themselves.
    EXPECT_EQ(imprimante.InfosMargesImp.Page.left(), int(std::lround(imprimante.Printer().resolution() * 6 / 25.4)));
    CanvasImpression(diImprimante)->drawText(imprimante.InfosMargesImp.Page.topLeft() + QPoint(0, 200),
                                             QStringLiteral("Page 1"));
    NouvellePageDestination(diImprimante);
    CanvasImpression(diImprimante)->drawText(imprimante.InfosMargesImp.Page.topLeft() + QPoint(0, 200),
                                             QStringLiteral("Page 2"));
    FinDocumentDestination(diImprimante);
    EXPECT_FALSE(imprimante.Printing());
    EXPECT_EQ(TaillesPages(Chemin(QStringLiteral("imprimante.pdf"))).size(), 2);
    // The application's printer is shared, so it is released here and its PDF output settings do
    // not reach a later test. The reference taken above must not be used after this.
    LibererImprimantes();
}

}  // namespace
