// Workbook and document states: a workbook converted once, on a copy, into the PDF that prints
// page by page (with the style's anchored components over each page), a workbook or document
// printed by the office program itself on the printer, the state's macros, and what a machine
// without an office program does. The office applications are the tests' own (their calls are
// recorded); where LibreOffice is installed, real workbooks and documents go through it too.
#include "tests/printing/FauxBureautique.h"
#include "core/U_KWELog.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "printing/moteur/U_Impression.h"
#include "printing/apercu/U_Prevu.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <xlsxwriter.h>
#include <zip.h>

using namespace fauxbureautique;

namespace {

// Extracts the text of one page, counted from 1, by running pdftotext with the same first and last
// page and reading its standard output. The result is empty when the tool cannot be started, so a
// check for a text then fails instead of passing.
QString TextePage(const QString& Pdf, int Page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(Page),
                                          QStringLiteral("-l"), QString::number(Page), Pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Counts the pages of a PDF. A file that cannot be opened gives -1, which no real count equals, so
// comparisons fail without a separate check.
int PagesPDF(const QString& Fichier)
{
    const auto d = Poppler::Document::load(Fichier);
    return d ? d->numPages() : -1;
}

// The top-left corner of the blue area of a page rendered at Ppp dots per inch; (-1, -1) when none.
QPoint CoinBleu(const QString& Pdf, int Page, int Ppp)
{
    const auto d = Poppler::Document::load(Pdf);
    // Pages are counted from 1 here as in TextePage, while Poppler counts from 0, hence the Page -
    // 1 below.
    if (!d || Page > d->numPages())
        return {-1, -1};
    const QImage image = d->page(Page - 1)->renderToImage(Ppp, Ppp);
    // Both values start just past the image, so the first blue pixel lowers them. The smallest x
    // and the smallest y are searched separately, which gives the corner of the box around the
    // blue pixels.
    int gauche = image.width(), haut = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The margins allow for smoothing and rounding in the rendering. The blue the tests
            // draw, (0, 0, 220), passes easily: 220 is above 150, and the two zeros are below 80.
            if (c.blue() > 150 && c.red() < 80 && c.green() < 80) {
                gauche = std::min(gauche, x);
                haut = std::min(haut, y);
            }
        }
    // A left edge still equal to the image width means that no pixel matched.
    const QPoint coin = gauche < image.width() ? QPoint(gauche, haut) : QPoint(-1, -1);
    return coin;
}

// Gives each test its own folder, temporary folder, log and journal of calls to the office
// applications. Process-wide settings (environment, log file, shared printer) are saved or reset
// around each test, since the engine reads them globally.
class ImpressionCDEBureautique : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dossier.isValid());
        FTmpdir = qgetenv("TMPDIR");
        FPath = qgetenv("PATH");
        // The temporary folder lies inside the test's own folder at a known path, so tests can
        // name in advance the copy and the PDF the engine makes there.
        QDir().mkpath(Temp());
        qputenv("TMPDIR", QFile::encodeName(Temp()));
        // The current log name is read before the test's own log takes its place; TearDown needs
        // it to go back.
        FLogPrecedent = KWELog::ObtenirNomFichierErreurEnCours();
        ASSERT_TRUE(KWELog::CreerFichierLog(Dossier.path(), QStringLiteral("erreurs.rpt")));
    }
    void TearDown() override
    {
        if (!FLogPrecedent.isEmpty()) {
            const QFileInfo log(FLogPrecedent);
            KWELog::CreerFichierLog(log.absolutePath(), log.fileName(), true);
        } else {
            KWELog::CreerFichierLog(QString());   // no log before: none after, never one in a removed folder
        }
        // A test that stops halfway can leave a job open on the shared printer. It is aborted
        // before the file name is cleared, so the next test starts with no job.
        if (Imprimante().Printing())
            Imprimante().Abort();
        Imprimante().Printer().setOutputFileName(QString());
        // PATH is always put back, because SansSuiteBureautique replaces it and later tests need
        // it to start external tools.
        qputenv("PATH", FPath);
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
    }
    QString Temp() const { return Dossier.filePath(QStringLiteral("tmp")); }
    // The log is written in the Windows code page.
    QString Log() const
    {
        QStringDecoder ansi("windows-1252");
        return ansi(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    // The factory hands out applications writing to the journal; the last one stays reachable.
    void FauxTableur(const std::function<void(FauxExcel&)>& Reglage = {})
    {
        // The setting is captured by value, since the factory is called long after this method has
        // returned. It is applied to every application the factory makes, so when the engine opens
        // two in a row both behave the same way.
        KWEExcel::FabriqueExcel = [this, Reglage] {
            auto e = std::make_unique<FauxExcel>(J);
            if (Reglage)
                Reglage(*e);
            // Converted here to a pointer to the base type, which is what the factory hands out.
            return std::unique_ptr<TExcelApplication>(std::move(e));
        };
    }
    // Hides the office programs by pointing PATH at an empty folder. It hides pdftotext as well,
    // so TextePage is of no use afterwards, whereas PagesPDF still works because it goes through
    // the Poppler library.
    void SansSuiteBureautique()
    {
        const QString vide = Dossier.filePath(QStringLiteral("vide"));
        QDir().mkpath(vide);
        qputenv("PATH", QFile::encodeName(vide));
    }

    QTemporaryDir Dossier;
    GardeFabriques Garde;
    Journal J;

private:
    QByteArray FTmpdir, FPath;
    QString FLogPrecedent;
};

TEST_F(ImpressionCDEBureautique, ClasseurConvertiUneFoisSurSaCopie)
{
    const QString classeur = Dossier.filePath(QStringLiteral("bilan.xlsx"));
    // The content is not a real workbook: the fake application does the work, and these bytes
    // serve only to show at the end that the original was not modified.
    kwetest::WriteFile(classeur, "classeur");
    FauxTableur();
    TImpressionCDE moteur;
    moteur.SetFichierSource(classeur);
    moteur.Macro = QStringLiteral("Preparer");
    // The format is asked twice in a row; the journal below must still show a single conversion,
    // so the second answer comes from the first one's result.
    EXPECT_EQ(moteur.FormatEtatImpression(), fePDF);
    EXPECT_EQ(moteur.FormatEtatImpression(), fePDF);
    // The copy keeps the workbook's file name and changes only its folder.
    const QString copie = QDir(Temp()).filePath(QStringLiteral("bilan.xlsx"));
    // The state's macro, then the link and recalculation macros run on the copy, which is saved;
    // a second application writes the saved copy as PDF. Asked twice, converted once.
    EXPECT_EQ(J.Texte(), QStringList({QStringLiteral("Connect"), QStringLiteral("DisplayAlerts=0"),
                                      QStringLiteral("Open ") + copie,
                                      QStringLiteral("Run Preparer ") + QStringList(15, QStringLiteral("<omis>")).join(QLatin1Char(',')),
                                      QStringLiteral("Run MajLiaison"), QStringLiteral("Run RecalculClasseur"),
                                      QStringLiteral("Close 1 saving"), QStringLiteral("DisplayAlerts=1"),
                                      QStringLiteral("Disconnect"), QStringLiteral("DisplayAlerts=0"),
                                      QStringLiteral("Open ") + copie, QStringLiteral("Export 1"), QStringLiteral("Quit")})
                             .join(QLatin1Char('\n')));
    EXPECT_EQ(moteur.FichierExcelEnPdf(), QDir(Temp()).filePath(QStringLiteral("bilan.pdf")));
    EXPECT_EQ(PagesPDF(moteur.FichierExcelEnPdf()), 2);

    // Printing now uses the PDF already made. The destination is a base name, and each page adds
    // its own suffix, as in bilan_pg2.emf for page 2.
    moteur.DestImp = diEMF;
    moteur.FichierDestination = Dossier.filePath(QStringLiteral("bilan"));
    moteur.Imprimer();
    EXPECT_EQ(moteur.NbPagesReel(), 2);
    EXPECT_TRUE(QFile::exists(moteur.FichierDestination + QStringLiteral("_pg2.emf")));
    EXPECT_EQ(moteur.FichierSource(), classeur) << "the engine's source is the workbook again";
    EXPECT_EQ(kwetest::ReadFile(classeur), QByteArray("classeur")) << "the workbook itself is untouched";
    // Counted again after printing, to show that Imprimer did not start a second export.
    EXPECT_EQ(J.Lignes.count(QStringLiteral("Export 1")), 1);

    // A macro the program does not run is logged; the workbook prints with its saved values.
    J.Lignes.clear();
    FauxTableur([](FauxExcel& e) { e.MacrosRefusees = true; });
    // A new engine is needed, because the first one has already converted this workbook and would
    // not ask for another application.
    TImpressionCDE refus;
    refus.SetFichierSource(classeur);
    EXPECT_EQ(refus.FormatEtatImpression(), fePDF);
    EXPECT_TRUE(Log().contains(QStringLiteral("La macro \"MajLiaison\" n'est pas exécutée"))) << Log().toStdString();
}

// Without LibreOffice: a workbook fails cleanly on every destination, a document on the printer;
// a document in a PDF shows its name followed by "?".
TEST_F(ImpressionCDEBureautique, SansSuiteBureautique)
{
    // Called before the first engine is created, so every case below looks for the programs in the
    // empty folder.
    SansSuiteBureautique();
    struct Cas {
        const char* nom;
        const char* fichier;
        TDestinationImpression destination;
        TCodeErreur code;
        const char* texte;
    };
    // The first three cases name the application that could not be created. The last one fails for
    // another reason: its extension is not one the engine prints directly, hence the different
    // code.
    for (const Cas& c : {Cas{"classeur en PDF", "bilan.xlsx", diPDF, ceGenerationImpossible, "Excel.Application"},
                         Cas{"classeur imprimé", "bilan.xlsx", diImprimante, ceGenerationImpossible, "Excel.Application"},
                         Cas{"document imprimé", "lettre.docx", diImprimante, ceGenerationImpossible, "Word.Application"},
                         Cas{"commentaire", "note.cmt", diImprimante, ceAutreErreur,
                             "Etat \"cmt\" non imprimable directement !"}}) {
        const QString f = Dossier.filePath(QString::fromUtf8(c.fichier));
        kwetest::WriteFile(f, "x");
        TImpressionCDE moteur(true);
        moteur.SetFichierSource(f);
        moteur.DestImp = c.destination;
        moteur.FichierDestination = Dossier.filePath(QStringLiteral("sortie.pdf"));
        try {
            // Executer must throw in each case; returning normally is the failure.
            moteur.Executer();
            ADD_FAILURE() << c.nom;
        } catch (const EMoteurImpression& e) {
            EXPECT_EQ(e.CodeErreur(), c.code) << c.nom;
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.texte))) << c.nom << " " << e.Message().toStdString();
        }
        // The engine must count as finished even after an error, so that a caller waiting for its
        // end is not left waiting.
        EXPECT_TRUE(moteur.Termine()) << c.nom;
        EXPECT_FALSE(QFile::exists(moteur.FichierDestination)) << c.nom;
    }

    // The loop's third case has already written this document. The same file that fails on the
    // printer now goes to a PDF, where the missing program does not stop the output.
    const QString lettre = Dossier.filePath(QStringLiteral("lettre.docx"));
    const QString pdf = Dossier.filePath(QStringLiteral("lettre.pdf"));
    TImpressionCDE moteur(true);
    moteur.SetFichierSource(lettre);
    moteur.DestImp = diPDF;
    moteur.FichierDestination = pdf;
    moteur.Executer();
    ASSERT_EQ(moteur.Composants.NbComposants(), 1);
    // Lists count components from 1. The single component carries the path followed by a question
    // mark in place of the document's picture.
    EXPECT_EQ(moteur.Composants.LComposant(1)->Caption, lettre + QLatin1Char('?'));
    EXPECT_EQ(PagesPDF(pdf), 1);
    EXPECT_TRUE(Log().contains(QStringLiteral("\"%1\" ne peut pas être affiché").arg(lettre))) << Log().toStdString();
}

// First checks when the state's macro runs, then how its text is split into a name and arguments,
// and last the separate macro that forces a recalculation.
TEST_F(ImpressionCDEBureautique, MacroDeLEtat)
{
    struct Cas {
        const char* nom;
        TExecutionMacro execution;
        bool interaction;
        bool lancee;
    };
    // The expected result depends on the mode and on the interaction flag together: emInteraction
    // follows the flag, emJamais stays silent even with it, and emImpression and emToujours run
    // without it.
    for (const Cas& c : {Cas{"jamais", emJamais, true, false}, Cas{"impression sans interaction", emImpression, false, true},
                         Cas{"interaction demandée", emInteraction, true, true},
                         Cas{"interaction absente", emInteraction, false, false},
                         Cas{"toujours", emToujours, false, true}}) {
        J.Lignes.clear();
        FauxExcel excel(J);
        TImpressionCDE moteur;
        moteur.Macro = QStringLiteral("Calcul");
        moteur.ExecutionMacro = c.execution;
        moteur.ExecuterMacroXLS(excel, c.interaction);
        // No add-in is named here, so a macro that runs leaves exactly one line in the journal.
        EXPECT_EQ(J.Lignes.size(), c.lancee ? 1 : 0) << c.nom;
    }

    // Elements: an empty one and one written as two double quotes pass an empty text; those not
    // given are omitted. The add-in is activated first; one the program does not load is logged.
    const QString omis12 = QStringList(12, QStringLiteral("<omis>")).join(QLatin1Char(','));
    // Traced on "Calcul;;x": Calcul is the macro, the empty element becomes [], x becomes [x], and
    // the third place is omitted. With the twelve of omis12 that makes fifteen arguments. The
    // second text fills three places and leaves the same twelve.
    for (const auto& [macro, attendu] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("Calcul;;x"), QStringLiteral("Run Calcul [],[x],<omis>,") + omis12},
                                                  {QStringLiteral("Calcul;\"\";y;z"), QStringLiteral("Run Calcul [],[y],[z],") + omis12}}) {
        J.Lignes.clear();
        FauxExcel excel(J);
        TImpressionCDE moteur;
        moteur.Macro = macro;
        moteur.FichierMacro = QStringLiteral("/modeles/KWE.xla");
        moteur.ExecuterMacroXLS(excel, false);
        // Only the add-in and macro calls are kept, in their order, so other calls made while
        // loading the add-in do not disturb the comparison.
        const QStringList appels = J.Lignes.filter(QRegularExpression(QStringLiteral("^(AddIns|Run)")));
        // Stops the test when the count is wrong, because the next lines index both entries.
        ASSERT_EQ(appels.size(), 2) << J.Texte().toStdString();
        EXPECT_EQ(appels[0], QStringLiteral("AddIns.Add /modeles/KWE.xla"));
        EXPECT_EQ(appels[1], attendu);
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("complément non chargé : /modeles/KWE.xla")));

    // Sixteen elements and more: the arguments stop at fifteen.
    J.Lignes.clear();
    FauxExcel excel(J);
    TImpressionCDE moteur;
    QStringList elements{QStringLiteral("M")};
    // Builds "M;1;2;...;17", a macro name and seventeen elements; the last two must be dropped, so
    // the call ends with [14],[15].
    for (int i = 1; i <= 17; ++i)
        elements << QString::number(i);
    moteur.Macro = elements.join(QLatin1Char(';'));
    moteur.ExecuterMacroXLS(excel, false);
    ASSERT_EQ(J.Lignes.size(), 1);
    EXPECT_TRUE(J.Lignes[0].endsWith(QStringLiteral("[14],[15]"))) << J.Lignes[0].toStdString();

    // The forced recalculation runs its macro without arguments, only when one is named.
    J.Lignes.clear();
    // The engine still has its ordinary macro M, yet nothing runs: the forced recalculation looks
    // only at its own macro name, which is empty at this point.
    moteur.ForcerCalculExcel(excel);
    EXPECT_TRUE(J.Lignes.isEmpty());
    moteur.MacroForcerCalculExcel = QStringLiteral("Recalculer");
    moteur.ForcerCalculExcel(excel);
    EXPECT_EQ(J.Texte(), QStringLiteral("Run Recalculer"));
}

// A workbook that could not be converted is printed by the spreadsheet program on the current
// printer; the engine's open job is ended before and taken up again after.
TEST_F(ImpressionCDEBureautique, ClasseurImprimeParLeTableur)
{
    const QString classeur = Dossier.filePath(QStringLiteral("bilan.xlsx"));
    kwetest::WriteFile(classeur, "classeur");
    // The export fails while everything else works, which is how the engine comes to print through
    // the spreadsheet program instead of a PDF.
    FauxTableur([](FauxExcel& e) { e.ExportEchoue = true; });
    // The shared printer writes into the test's folder, so no job reaches a real device.
    Imprimante().Printer().setOutputFileName(Dossier.filePath(QStringLiteral("imprimante.pdf")));
    const QString nomImprimante = Imprimante().Printer().printerName();

    TImpressionCDE moteur;
    moteur.SetFichierSource(classeur);
    moteur.DestImp = diImprimante;
    moteur.Macro = QStringLiteral("Preparer;1");
    moteur.MacroForcerCalculExcel = QStringLiteral("Forcer");
    // Asking for the format makes the engine try the conversion. Its failure is logged and the
    // answer becomes feExcel, without an exception.
    ASSERT_EQ(moteur.FormatEtatImpression(), feExcel);
    EXPECT_TRUE(Log().contains(QStringLiteral("Export refusé")));

    // A job is opened first, as when this state follows others in the same print run. The journal
    // is then cleared so that it holds the calls of the print alone and not those of the failed
    // conversion.
    Imprimante().BeginDoc(poPortrait, QStringLiteral("Relevés"));
    J.Lignes.clear();
    moteur.Imprimer();
    // The macro text has one element, so [1] is followed by fourteen omitted arguments, fifteen in
    // all.
    const QString omis14 = QStringList(14, QStringLiteral("<omis>")).join(QLatin1Char(','));
    // Here the workbook itself is opened, not a copy, and closed without saving, so the changes
    // made by the macros do not reach the file. Both macros run before the print, so that the
    // values they compute are printed.
    EXPECT_EQ(J.Texte(), QStringList({QStringLiteral("Connect"), QStringLiteral("Caption=Liaison externe"),
                                      QStringLiteral("Open ") + classeur, QStringLiteral("Run Preparer [1],") + omis14,
                                      QStringLiteral("Run Forcer"),
                                      QStringLiteral("PrintOut 1 copies=1 printer=") + nomImprimante,
                                      QStringLiteral("Close 1 without saving"), QStringLiteral("Disconnect")})
                             .join(QLatin1Char('\n')));
    EXPECT_TRUE(Imprimante().Printing()) << "the engine's job goes on";
    EXPECT_TRUE(Imprimante().Title().endsWith(QStringLiteral(" (continue après impression état externe)")))
        << Imprimante().Title().toStdString();
    // Ends the job the engine took up again, so the next print starts with none open.
    Imprimante().EndDoc();

    // No job open before: none is left open after.
    moteur.Imprimer();
    EXPECT_FALSE(Imprimante().Printing());

    // A failing print closes the workbook without saving and fails cleanly.
    J.Lignes.clear();
    TImpressionCDE echec;
    // The engine is created before the new factory is installed; that is enough, since
    // applications are asked for only once printing starts.
    echec.SetFichierSource(classeur);
    echec.DestImp = diImprimante;
    FauxTableur([](FauxExcel& e) {
        // Both failures are needed: the export must fail for the engine to turn to the spreadsheet
        // program, and then the print must fail there.
        e.ExportEchoue = true;
        e.ImpressionEchoue = true;
    });
    try {
        echec.Imprimer();
        ADD_FAILURE() << "no failure";
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceGenerationImpossible);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Impression refusée")));
    }
    // The last two calls are compared, which shows that the clean-up also runs after the error, in
    // the same order as after a successful print.
    EXPECT_EQ(J.Lignes.mid(J.Lignes.size() - 2),
              QStringList({QStringLiteral("Close 1 without saving"), QStringLiteral("Disconnect")}));
}

// Prints a document through the word processor twice with the same engine, first with success and
// then with a failing print.
TEST_F(ImpressionCDEBureautique, DocumentImprimeParLeTraitementDeTexte)
{
    const QString lettre = Dossier.filePath(QStringLiteral("lettre.docx"));
    kwetest::WriteFile(lettre, "document");
    Imprimante().Printer().setOutputFileName(Dossier.filePath(QStringLiteral("imprimante.pdf")));
    bool echoue = false;
    // The lambda refers to the journal and to the local flag, so changing the flag later affects
    // the next application made. For the same reason the factory must not be called after the test
    // has returned.
    KWEExcel::FabriqueWord = [&] {
        auto w = std::make_unique<FauxWord>(J);
        w->ImpressionEchoue = echoue;
        return std::unique_ptr<TWordApplication>(std::move(w));
    };
    TImpressionCDE moteur;
    moteur.SetFichierSource(lettre);
    moteur.DestImp = diImprimante;
    moteur.Imprimer();
    // The printer is chosen before the print and the document is closed before the application
    // quits.
    EXPECT_EQ(J.Texte(), QStringList({QStringLiteral("Documents.Open ") + lettre,
                                      QStringLiteral("ActivePrinter=") + Imprimante().Printer().printerName(),
                                      QStringLiteral("PrintOut 1"), QStringLiteral("Close 1"), QStringLiteral("Quit")})
                             .join(QLatin1Char('\n')));
    EXPECT_FALSE(Imprimante().Printing()) << "the printer's job is left untouched";

    J.Lignes.clear();
    echoue = true;
    // The same engine is used again; an earlier successful print must not keep it from asking for
    // a new application, which this time fails.
    EXPECT_THROW(moteur.Imprimer(), EMoteurImpression);
    EXPECT_EQ(J.Lignes.last(), QStringLiteral("Quit")) << "the application is released on failure";
}

// Writes a style file: a page band, the document component placed at (100, 150), a title and the
// page number, all anchored to the page background.
void EcrireStyle(const QString& Fichier)
{
    QFile f(Fichier);
    // In a helper this check leaves only the helper, not the calling test, which goes on without a
    // complete style file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    TFichierCDE fichier(f);
    // The header comes first, then the page band, then the components, written one after the other
    // into the same file.
    EcrireHeaderCDE(fichier, TEnregHeader());
    TCBande page;
    page.SetTypeBande(tbFDP);
    page.SetBounds(0, 0, 748, 1078);
    page.Ecrire(fichier);
    TCOle ole;
    ole.AncreStyle = esFDP;
    // This rectangle is where the workbook's pages are placed. The test below derives its expected
    // corner from the same 100 and 150, so they must be changed together.
    ole.SetBounds(100, 150, 500, 700);
    ole.Ecrire(fichier);
    TCLabel titre;
    titre.AncreStyle = esFDP;
    titre.Caption = QStringLiteral("Cabinet Exemple");
    titre.Font.Name = QStringLiteral("DejaVu Sans");
    titre.Font.Size = 12;
    titre.Transparent = true;
    // The preview check counts dark pixels in exactly this rectangle, and does the same with the
    // page number's rectangle further down.
    titre.SetBounds(20, 20, 300, 24);
    titre.Ecrire(fichier);
    TCSysteme numero;
    numero.AncreStyle = esFDP;
    numero.SetCode(QStringLiteral("PAGE(L)"));
    numero.TypeChamp = numero.TypeChampOrg = tcAlphaNum;
    numero.Font.Name = QStringLiteral("DejaVu Sans");
    numero.Font.Size = 10;
    numero.Transparent = true;
    // Low on the page, within the band's height of 1078: the rectangle ends at 1040 + 16 = 1056.
    numero.SetBounds(650, 1040, 60, 16);
    numero.Ecrire(fichier);
}

// The pages of a converted workbook start at the anchored document component's place, with the
// style's other anchored components drawn over each page, the page number evaluated per page.
TEST_F(ImpressionCDEBureautique, ComposantsAncresSurLesPagesDuClasseur)
{
    const QString classeur = Dossier.filePath(QStringLiteral("bilan.xlsx"));
    kwetest::WriteFile(classeur, "classeur");
    const QString style = Dossier.filePath(QStringLiteral("STYLE.cde"));
    EcrireStyle(style);
    // Replaces the pages the fake exports with two whose corner is easy to find: a blue rectangle
    // drawn from the page's origin, with a text below it.
    FauxTableur([](FauxExcel& e) {
        e.Pages = [](QPainter& p, QPdfWriter& w) {
            for (int i = 1; i <= 2; ++i) {
                // The PDF writer already starts on a page, so a new one is begun only from the
                // second on; calling it for the first as well would give three pages.
                if (i > 1)
                    w.newPage();
                p.fillRect(QRect(0, 0, 200, 100), QColor(0, 0, 220));
                p.drawText(QPointF(10, 300), QStringLiteral("Bilan page %1").arg(i));
            }
        };
    });
    // Written to the tests' output folder and not to the temporary one, so the result can still be
    // looked at after the run.
    const QString pdf = kwetest::OutputDir() + QStringLiteral("/impression_cde/classeur_style.pdf");
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    // A PDF left by an earlier run would otherwise satisfy the checks even if nothing were written
    // this time.
    QFile::remove(pdf);
    TImpressionCDE moteur(true);
    moteur.SetFichierSource(classeur);
    moteur.FichierStyle = style;
    moteur.DestImp = diPDF;
    moteur.FichierDestination = pdf;
    moteur.Executer();
    ASSERT_EQ(PagesPDF(pdf), 2);
    for (int page = 1; page <= 2; ++page) {
        const QString texte = TextePage(pdf, page);
        EXPECT_TRUE(texte.contains(QStringLiteral("Cabinet Exemple"))) << page << texte.toStdString();
        // The page number must stand alone on a line. Searching the whole text for the digit would
        // also accept a "1" that belongs to some other text.
        QStringList lignes;
        for (const QString& l : texte.split(QLatin1Char('\n')))
            lignes << l.trimmed();
        EXPECT_TRUE(lignes.contains(QString::number(page))) << page << texte.toStdString();
    }
    // The workbook's page starts at the component's place (plus the PDF margin), not at the corner.
    const TWPPDFPrinterOrientable& imprimante = moteur.ImprimantePDFActive();
    // The width is a divisor below, so a zero must stop the test here.
    ASSERT_GT(imprimante.LargeurPageEnCours, 0);
    const auto d = Poppler::Document::load(pdf);
    // At 72 dots per inch one pixel is one point. The ratio turns the engine's units into pixels:
    // with a rendered width of 600 and a page width of 800, the scale would be 0.75 and the
    // component's x of 100 would fall at 75, before the margin is added.
    const int largeur = d->page(0)->renderToImage(72, 72).width();
    const double echelle = double(largeur) / imprimante.LargeurPageEnCours;
    for (int page = 1; page <= 2; ++page) {
        const QPoint coin = CoinBleu(pdf, page, 72);
        // Three pixels of tolerance cover the rounding of the scale and the smoothed edges of the
        // rectangle.
        EXPECT_NEAR(coin.x(), (100 + imprimante.Marge) * echelle, 3) << page;
        EXPECT_NEAR(coin.y(), (150 + imprimante.Marge) * echelle, 3) << page;
    }

    // In the preview, the page-change handler draws them into the page shown.
    TImpressionCDE prevu;
    prevu.SetFichierSource(classeur);
    prevu.FichierStyle = style;
    prevu.DestImp = diPrevu;
    prevu.Executer();
    ASSERT_EQ(PrinterPrevu().PageCount(), 2);
    // The second page is chosen because it is reached by a page change, the moment when the
    // components are drawn.
    PrinterPrevu().SetPageNumber(2);
    ASSERT_NE(PrinterPrevu().Page(), nullptr);
    // The image has the preview page's own size, so the style's coordinates can be used on it
    // unchanged.
    QImage page(PrinterPrevu().LargeurPage(), PrinterPrevu().HauteurPage(), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter peintre(&page);
        peintre.drawPicture(0, 0, *PrinterPrevu().Page());
    }
    // Counts dark pixels, meaning drawn text. The workbook's blue, (0, 0, 220), has a lightness of
    // 110 and is left out; the limit on blue also drops darker shades such as (0, 0, 110), whose
    // lightness of 55 would pass the first condition.
    auto noirs = [&](const QRect& zone) {
        int n = 0;
        for (int y = zone.top(); y <= zone.bottom(); ++y)
            for (int x = zone.left(); x <= zone.right(); ++x)
                n += page.pixelColor(x, y).lightness() < 60 && page.pixelColor(x, y).blue() < 100;
        return n;
    };
    // The minimum counts are low on purpose: they show that something was drawn in the place
    // without depending on the exact shapes of the letters.
    EXPECT_GT(noirs(QRect(20, 20, 300, 24)), 30) << "the title";
    EXPECT_GT(noirs(QRect(650, 1040, 60, 16)), 5) << "the page number";
    // The preview printer is shared, so its pages are released before the next engine runs.
    PrinterPrevu().CleanUp();

    // Without the style, the page fills the destination from its corner and nothing is added.
    const QString simple = Dossier.filePath(QStringLiteral("simple.pdf"));
    TImpressionCDE sansStyle(true);
    sansStyle.SetFichierSource(classeur);
    sansStyle.DestImp = diPDF;
    sansStyle.FichierDestination = simple;
    sansStyle.Executer();
    EXPECT_LE(CoinBleu(simple, 1, 72).x(), 1);
    EXPECT_FALSE(TextePage(simple, 1).contains(QStringLiteral("Cabinet")));
}

// ---- With LibreOffice ------------------------------------------------------------------------

// A minimal word-processing document of one paragraph.
void EcrireDocx(const QString& Chemin, const QByteArray& Texte)
{
    // Packs the parts by hand: the content types, the relationship that leads to the main part,
    // and that part. The text is inserted into the XML as it stands, so it must contain no
    // character such as & or < that would need escaping.
    int erreur = 0;
    // An existing file of that name is emptied first, so the archive contains nothing but the
    // entries added here.
    zip_t* z = zip_open(QFile::encodeName(Chemin).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erreur);
    ASSERT_NE(z, nullptr);
    // The size 72 in the last part is counted in half-points, so the text is set in 36 points,
    // large enough to leave many dark pixels once rendered.
    const std::vector<std::pair<const char*, QByteArray>> entrees = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body><w:p><w:r><w:rPr><w:sz w:val=\"72\"/></w:rPr><w:t>" + Texte + "</w:t></w:r></w:p></w:body></w:document>"}};
    // libzip reads the buffers only when the archive is closed, so the bytes must stay alive until
    // then. The final 0 given with each source leaves their ownership here.
    std::vector<QByteArray> contenus;
    contenus.reserve(entrees.size());
    for (const auto& [nom, contenu] : entrees) {
        contenus.push_back(contenu);
        zip_source_t* s = zip_source_buffer(z, contenus.back().constData(), zip_uint64_t(contenus.back().size()), 0);
        ASSERT_GE(zip_file_add(z, nom, s, ZIP_FL_OVERWRITE), 0);
    }
    // The file is written at this point, so an error in any entry's data shows up only now.
    ASSERT_EQ(zip_close(z), 0);
}

// The same fixture with the real office applications in place of the fakes, for tests that need an
// installed program.
class AvecLibreOffice : public ImpressionCDEBureautique {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the real programs already work with the test's own
        // temporary folder and log.
        ImpressionCDEBureautique::SetUp();
        KWEExcel::FabriqueExcel = [] { return Win::CreerExcelApplication(); };
        KWEExcel::FabriqueWord = [] { return Win::CreerWordApplication(); };
    }
};

// Sends a real workbook through the conversion and prints it to a PDF. TestBody is written out
// because the test is registered by hand further down, and only where a spreadsheet program is
// found.
class ClasseurReel : public AvecLibreOffice {
public:
    void TestBody() override
    {
        // The space and the accent in the name are part of the test: the path has to survive the
        // copy, the conversion and the way back.
        const QString xlsx = Dossier.filePath(QStringLiteral("Résultat 2026.xlsx"));
        lxw_workbook* wb = workbook_new(QFile::encodeName(xlsx).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        // The column is widened because the neighbouring cell is filled, and a text longer than
        // its column would be cut off in the output.
        worksheet_set_column(ws, 0, 0, 30, nullptr);
        worksheet_write_string(ws, 0, 0, "Chiffre d'affaires", nullptr);
        worksheet_write_number(ws, 0, 1, 125000, nullptr);
        // libxlsxwriter writes the file and frees the workbook here, so neither wb nor ws may be
        // used afterwards.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
        const QString pdf = Dossier.filePath(QStringLiteral("resultat.pdf"));
        TImpressionCDE moteur(true);
        moteur.SetFichierSource(xlsx);
        moteur.DestImp = diPDF;
        moteur.FichierDestination = pdf;
        moteur.Executer();
        EXPECT_EQ(moteur.NbPagesReel(), 1);
        // The pages are pictures of the workbook's PDF: read back through the converted file.
        const QString texte = TextePage(moteur.FichierExcelEnPdf(), 1);
        EXPECT_TRUE(texte.contains(QLatin1String("Chiffre d'affaires"))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(QLatin1String("125000"))) << texte.toStdString();
        EXPECT_EQ(PagesPDF(pdf), 1);
        // The workbook was made without macros, so the link macro cannot run; that is logged and
        // the print still succeeds.
        EXPECT_TRUE(Log().contains(QStringLiteral("La macro \"MajLiaison\" n'est pas exécutée")));
    }
};

// Loads a real document as a state and examines the picture of its page.
class DocumentReel : public AvecLibreOffice {
public:
    void TestBody() override
    {
        const QString docx = Dossier.filePath(QStringLiteral("lettre.docx"));
        EcrireDocx(docx, "Lettre de mission");
        TListeBandes bandes;
        TListeComposants composants;
        TEnregHeader header;
        // The loader accepts the document directly and gives a single component that holds its
        // picture, where a layout file would give its own bands and components.
        ChargerFichierCDE(docx, header, bandes, composants, QString());
        ASSERT_EQ(composants.NbComposants(), 1);
        auto* ole = dynamic_cast<TCOle*>(composants.LComposant(1));
        ASSERT_NE(ole, nullptr);
        // An empty caption is the sign of success: when the document cannot be shown, the caption
        // holds its path and a question mark. The log is added to the message to tell why.
        EXPECT_TRUE(ole->Caption.isEmpty()) << ole->Caption.toStdString() << Log().toStdString();
        ASSERT_FALSE(ole->Picture.isNull());
        // Adds one for each dark pixel. A blank page would give a picture too, so its mere
        // presence would prove nothing about the text.
        int sombres = 0;
        for (int y = 0; y < ole->Picture.height(); ++y)
            for (int x = 0; x < ole->Picture.width(); ++x)
                sombres += ole->Picture.pixelColor(x, y).lightness() < 100;
        EXPECT_GT(sombres, 500) << "the first page shows the text";
        // The component pointer refers to an element of this list, so the components are destroyed
        // only after the last check on it.
        bandes.DetruireComposants();
        composants.DetruireComposants();
    }
};

// Runs while the program's static variables are set up, before the tests start, which is when
// Google Test accepts registrations. Each factory is declared to return the base fixture, because
// tests under one suite name must share one fixture class.
[[maybe_unused]] const bool AvecLibreOfficeEnregistre = [] {
    if (!Win::ProgrammeTableur().isEmpty()) {
        ::testing::RegisterTest("ImpressionCDEBureautique", "ClasseurReelImprimeEnPDF", nullptr, nullptr, __FILE__,
                                __LINE__, []() -> ImpressionCDEBureautique* { return new ClasseurReel; });
        ::testing::RegisterTest("ImpressionCDEBureautique", "DocumentReelSurUnePage", nullptr, nullptr, __FILE__,
                                __LINE__, []() -> ImpressionCDEBureautique* { return new DocumentReel; });
    }
    // The value has no use of its own; a variable needs an initial value, and computing it is what
    // runs the registration.
    return true;
}();

}  // namespace
