// The states that are not layouts: PDF documents (and workbooks converted to PDF) drawn page by
// page on the destination, listing reports ("*Class") played from their prepared pages, comment
// files (refused), and workbooks and documents that the office program prints itself.
#include "printing/moteur/U_ImpressionCDE.h"

#include "forms/Progression.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "printing/miseenpage/U_CreationComposants_IntegrationQR.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE_PDF.h"
#include "printing/moteur/U_KWEExcel.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <poppler-qt6.h>

// ---- The PDF viewer --------------------------------------------------------------------------
TVisualisateurPDF::TVisualisateurPDF(const QString& Fichier)
{
    // Document::load gives a null pointer for a file it can't open instead of throwing. The null
    // and lock tests come first because the page count below needs an opened document.
    FDocument = Poppler::Document::load(Fichier);
    if (!FDocument || FDocument->isLocked())
        throw EMoteurImpression(ceOuvertureImpossible, Fichier);
    if (FDocument->numPages() < 1)
        throw EMoteurImpression(ceRienAImprimer, Fichier);
    // The hints belong to the document, so setting them once here covers the pages that
    // ImageImpression renders later.
    FDocument->setRenderHint(Poppler::Document::Antialiasing);
    FDocument->setRenderHint(Poppler::Document::TextAntialiasing);
}

// Defined here, where poppler's header is included: the class header merely forward-declares
// Poppler::Document, and unique_ptr needs the complete type to delete it.
TVisualisateurPDF::~TVisualisateurPDF() = default;

int TVisualisateurPDF::PageCount() const
{
    return FDocument->numPages();
}

QPicture TVisualisateurPDF::ImagePage(int Numero) const
{
    QPicture picture;
    // At 96 dpi a page of 595 by 842 points becomes about 793 by 1123 pixels (595 * 96 / 72).
    // Going through ImageImpression means that an angle given to TournerPage shows here too.
    const QImage image = ImageImpression(Numero, 96);
    QPainter p(&picture);
    p.drawImage(0, 0, image);
    // The recording is complete once the painter has ended, so this comes before the picture is
    // returned.
    p.end();
    return picture;
}

QImage TVisualisateurPDF::ImageImpression(int Numero, int Resolution) const
{
    // Numero counts from 1 and poppler's index from 0. A number outside the document gives a null
    // page, reported below with the page number as its text.
    const std::unique_ptr<Poppler::Page> page = FDocument->page(Numero - 1);
    if (!page)
        throw EMoteurImpression(ceLectureImpossible, QString::number(Numero));
    // Uses find and not operator[], because the method is const and a page that was never turned
    // has no entry; it counts as angle 0.
    const auto it = FRotations.find(Numero);
    const int angle = it == FRotations.end() ? 0 : it->second;
    const auto rotation = angle == 90 ? Poppler::Page::Rotate90
                        : angle == 180 ? Poppler::Page::Rotate180
                        : angle == 270 ? Poppler::Page::Rotate270
                                       : Poppler::Page::Rotate0;
    // The four -1 ask for the whole page, with the image size worked out from the resolution. The
    // angle is added to any rotation the file itself gives the page.
    QImage image = page->renderToImage(Resolution, Resolution, -1, -1, -1, -1, rotation);
    if (image.isNull())
        throw EMoteurImpression(ceLectureImpossible, QString::number(Numero));
    return image;
}

QSizeF TVisualisateurPDF::TaillePage(int Numero) const
{
    // Unlike ImageImpression, a page that doesn't exist raises nothing here: the caller gets an
    // empty size. Rotation likewise answers 0.
    const std::unique_ptr<Poppler::Page> page = FDocument->page(Numero - 1);
    return page ? page->pageSizeF() : QSizeF();
}

int TVisualisateurPDF::Rotation(int Numero) const
{
    const std::unique_ptr<Poppler::Page> page = FDocument->page(Numero - 1);
    if (!page)
        return 0;
    switch (page->orientation()) {
    case Poppler::Page::Landscape: return 90;
    case Poppler::Page::UpsideDown: return 180;
    case Poppler::Page::Seascape: return 270;
    case Poppler::Page::Portrait: break;
    }
    return 0;
}

void TVisualisateurPDF::TournerPage(int Numero, int Degres)
{
    // The double modulo keeps the stored angle between 0 and 359 for negative turns too: 0 - 90
    // gives -90, then 270, and 270 + 90 comes back to 0. A first turn starts from the 0 that
    // operator[] inserts. An angle that isn't a multiple of 90 would be drawn unturned by
    // ImageImpression.
    FRotations[Numero] = ((FRotations[Numero] + Degres) % 360 + 360) % 360;
}

// ---- PDF states ------------------------------------------------------------------------------
namespace {
// Where the pages of a converted workbook start on the destination: at the anchored document
// component's place, or at the page's origin without one.
QPoint OrigineDocument(TCComposant* Ole, TDestinationImpression Destination)
{
    if (!Ole)
        return {};
    // The qualified name calls the base class version, even when the component overrides Imprime.
    // What is wanted here is the rectangle on this destination.
    const TRectangle r = Ole->TCComposant::Imprime(Destination);
    return {r.Left, r.Top};
}
}  // namespace

// Closes what a print opened: the printer or the PDF printer (PDF; nullptr for the shared one)
// only when the engine keeps the spool, the preview as a recording or EMF files. Page files are
// closed by FermerDestination.
void TImpressionCDE::FermerDestinationDocument(TWPPDFPrinterOrientable* PDF)
{
    switch (DestImp) {
    // Closed whatever GestionSpool says, just as ImprimerEtatPDF and ImprimerEtatQR open diNeant
    // without testing it.
    case diNeant: FinDocumentDestination(diNeant); break;
    case diImprimante:
    case diPDF:
        if (GestionSpool)
            FinDocumentDestination(DestImp, PDF);
        break;
    case diPrevu:
    case diEMF:
        // The recording must be ended before SauverEtatEMF writes it out to FichierDestination.
        PrinterPrevu().EndDoc();
        if (DestImp == diEMF)
            PrinterPrevu().SauverEtatEMF(FichierDestination);
        break;
    case diFichiers:
    case diFenModif: break;
    }
}

TCComposant* TImpressionCDE::ComposantOleAncre() const
{
    // An empty FFichierExcelEnPdf means the state isn't a converted workbook, so no component
    // places the document and the callers draw from the page's origin.
    if (FFichierExcelEnPdf.isEmpty())
        return nullptr;
    // Components are numbered from 1 to NbComposants inclusive. The first anchored TCOle wins;
    // later ones are ignored.
    for (int i = 1; i <= Composants.NbComposants(); ++i) {
        TCComposant* c = Composants.LComposant(i);
        if (dynamic_cast<TCOle*>(c) && c->AncreStyle != esAucun)
            return c;
    }
    return nullptr;
}

void TImpressionCDE::ImprimerComposantsAncres(int Page)
{
    // Does nothing for an ordinary PDF, nor for EMF files, page files or the measuring destination
    // diNeant.
    if (FFichierExcelEnPdf.isEmpty() || (DestImp != diImprimante && DestImp != diPrevu && DestImp != diPDF))
        return;
    for (int i = 1; i <= Composants.NbComposants(); ++i) {
        TCComposant* c = Composants.LComposant(i);
        // The TCOle marks the place of the document itself, which is already drawn as the page
        // image, so it is left out along with the components that have no anchor.
        if (c->AncreStyle == esAucun || dynamic_cast<TCOle*>(c))
            continue;
        if (auto* systeme = dynamic_cast<TCSysteme*>(c)) {
            // The page numbers must be set before Evaluer, which computes the text to print.
            // PAGE(G) also needs the number of pages printed before this state.
            systeme->NumeroDePageLocal = Page;
            if (systeme->Code() == QLatin1String("PAGE(G)"))
                systeme->NbPagesAvant = NbPagesAvant;
            systeme->Evaluer();
        } else if (auto* dyna = dynamic_cast<TCDyna*>(c)) {
            dyna->Evaluer();
        }
        ImprimerComposant(*c);
    }
}

TVisualisateurPDF& TImpressionCDE::CreerPrevisualisateurPDF()
{
    // The viewer is kept between calls, so a new NomFichier has no effect until
    // LibererPrevisualisateurPDF has been called.
    if (FPrevisualisateurPDF)
        return *FPrevisualisateurPDF;
    // Opens whatever NomFichier holds now, which is why ImprimerEtatPDF puts the converted file
    // there first. If the constructor throws, the member stays null and the next call tries again.
    FPrevisualisateurPDF = std::make_unique<TVisualisateurPDF>(NomFichier);
    // The page size as the file gives it is of the page unturned.
    const QSizeF taille = FPrevisualisateurPDF->TaillePage(1);
    const int rotation = FPrevisualisateurPDF->Rotation(1);
    const bool portrait = (rotation == 90 || rotation == 270) ? taille.height() < taille.width()
                                                              : taille.width() < taille.height();
    // 0 is portrait and 1 landscape. Page 1 alone decides for the whole document, and a square
    // page counts as landscape.
    Header._Orientation = portrait ? 0 : 1;
    return *FPrevisualisateurPDF;
}

void TImpressionCDE::LibererPrevisualisateurPDF()
{
    // The engine owns the viewer and the preview is handed a plain pointer to it, so release it
    // when the preview no longer draws from it.
    FPrevisualisateurPDF.reset();
}

void TImpressionCDE::ImprimerEtatPDF(TFeuilleProgression* Progression, const QString& Texte)
{
    const QString source = NomFichier;
    if (!FFichierExcelEnPdf.isEmpty())
        NomFichier = FFichierExcelEnPdf;
    // Its destructor gives NomFichier the source workbook's name back on each way out, including
    // when the viewer or a page throws. Without it the engine would go on working with the
    // converted PDF as its state file.
    struct TRestauration {
        TImpressionCDE& Moteur;
        ~TRestauration()
        {
            if (!Moteur.FFichierExcelEnPdf.isEmpty())
                Moteur.NomFichier = Moteur.FFichierSourceOrigine;
        }
    } restauration{*this};
    (void)source;

    // Must come before Header._Orientation is read below, since creating the viewer sets that
    // field from the first page.
    TVisualisateurPDF& visualisateur = CreerPrevisualisateurPDF();
    const int n = visualisateur.PageCount();
    FNumPage = n;
    const TPrinterOrientation orientation = Header._Orientation == 1 ? poLandscape : poPortrait;
    const bool sansDessin = DestImp == diFichiers || DestImp == diFenModif;
    switch (DestImp) {
    case diNeant: DebutDocumentDestination(diNeant, orientation, QString()); break;
    case diImprimante:
    case diPDF:
        // Without GestionSpool the job belongs to the caller: it is neither opened here nor closed
        // by FermerDestinationDocument, and this state's pages join the current one.
        if (GestionSpool)
            DebutDocumentDestination(DestImp, orientation, QString(), ImprimantePDFPropre.get());
        break;
    case diPrevu:
        PrinterPrevu().SetOrientation(orientation);
        // The preview receives the viewer itself and asks it for pages, so the drawing loop below
        // is skipped for diPrevu.
        PrinterPrevu().BeginDoc(&visualisateur);
        // Stamps and anchored components depend on the page on view, so they are drawn again at
        // each page change. The handler captures this engine and must not be called once the
        // engine is gone.
        PrinterPrevu().SurChangementDePage = [this](TPrinterPrevu& Prevu) {
            ImprimerTampons();
            ImprimerComposantsAncres(Prevu.PageNumber());
        };
        FGestionnairePrevu = true;
        break;
    case diEMF:
        PrinterPrevu().SetOrientation(orientation);
        PrinterPrevu().BeginDoc();
        break;
    case diFichiers:
    case diFenModif: break;
    }

    if (DestImp != diPrevu && !sansDessin) {
        TCComposant* const ole = ComposantOleAncre();
        // diNeant draws just the first page, on the label preview.
        const int m = DestImp == diNeant ? 1 : n;
        for (int i = 1; i <= m; ++i) {
            if (Progression && DestImp != diNeant)
                Progression->SetTexte(Texte + Format(QStringLiteral(" (Page %s/%s)"), {QString::number(i), QString::number(m)}));
            // The PDF destination breaks its page further down, because the orientation of the new
            // page must be set first.
            if (i > 1 && DestImp != diPDF)
                NouvellePage(true);
            switch (DestImp) {
            case diNeant:
            case diEMF: {
                TPrinterPrevu& prevu = DestImp == diNeant ? PrinterPrevuEtiquette() : PrinterPrevu();
                // 96 dpi is enough for a screen-sized target; the image is then stretched over the
                // full page of the preview.
                const QImage image = visualisateur.ImageImpression(i, 96);
                prevu.Canvas()->drawImage(QRect(0, 0, prevu.LargeurPage(), prevu.HauteurPage()), image);
                break;
            }
            case diImprimante: {
                QImage image = visualisateur.ImageImpression(i);
                const bool paysage = image.width() >= image.height();
                // The sheet keeps one orientation for the whole job, so a page lying the other way
                // is turned to fit. On a portrait sheet, a 1754 by 1240 image is landscape, so it
                // is turned by 90 and rendered again as 1240 by 1754.
                const bool tournee = paysage != (orientation == poLandscape);
                if (tournee) {
                    visualisateur.TournerPage(i, 90);
                    image = visualisateur.ImageImpression(i);
                }
                if (QPainter* c = Imprimante().Canvas()) {
                    // A plain PDF has no anchored component and starts at (0, 0); a converted
                    // workbook starts at the top left corner of its TCOle.
                    const QPoint origine = OrigineDocument(ole, diImprimante);
                    c->drawImage(QRect(origine, QPoint(c->device()->width(), c->device()->height())), image);
                    if (ole)
                        ImprimerComposantsAncres(i);
                }
                // 90 + 270 makes 360, stored as 0, so the viewer, which outlives this print, gets
                // the page back at its earlier angle.
                if (tournee)
                    visualisateur.TournerPage(i, 270);
                break;
            }
            case diPDF: {
                TWPPDFPrinterOrientable& pdf = ImprimantePDFActive();
                const QImage image = visualisateur.ImageImpression(i);
                if (i > 1) {
                    // Set before NouvellePage so that the new page opens with the orientation of
                    // its own image. The first page was already opened with the header's
                    // orientation.
                    pdf.Orientation = image.width() >= image.height() ? poLandscape : poPortrait;
                    NouvellePage(true);
                }
                if (QPainter* c = pdf.Canvas()) {
                    c->setBrush(Qt::white);
                    const QPoint origine = OrigineDocument(ole, diPDF);
                    c->drawImage(QRect(origine, QPoint(pdf.LargeurPageEnCours - origine.x(),
                                                       pdf.HauteurPageEnCours - origine.y())),
                                 image);
                    // Drawn after the image so that the components lie on top of it.
                    if (ole)
                        ImprimerComposantsAncres(i);
                }
                break;
            }
            default: break;
            }
        }
        // Comes before the document is closed below, while the last page can still be drawn on.
        ImprimerTampons();
        if (Progression)
            Progression->SetTexte(Texte);
    }
    // Puts the document's page count back, whatever the page breaks in the loop did to the field.
    FNumPage = n;

    FermerDestinationDocument(ImprimantePDFPropre.get());
}

// ---- Listing reports -------------------------------------------------------------------------
void TImpressionCDE::ImprimerEtatQR()
{
    // A listing report prints on the shared PDF printer, never on an engine's own.
    const TPrinterOrientation orientation = Header._Orientation == 1 ? poLandscape : poPortrait;
    switch (DestImp) {
    case diNeant: DebutDocumentDestination(diNeant, orientation, QString()); break;
    case diImprimante:
    case diPDF:
        if (GestionSpool)
            DebutDocumentDestination(DestImp, orientation, QString());
        break;
    case diPrevu:
    case diEMF:
        PrinterPrevu().SetOrientation(orientation);
        // No viewer is passed here, unlike for a PDF state: the preview records the pages that the
        // loop below draws on its canvas.
        PrinterPrevu().BeginDoc();
        break;
    case diFichiers:
    case diFenModif: break;
    }

    TQRPageListCDE* liste = PageListQR();
    const int pages = liste ? liste->PageCount() : 0;
    // A missing list is treated like an empty one. The destination gets one line saying that there
    // is nothing to print, except diNeant, which gets nothing.
    if (pages == 0) {
        if (DestImp != diNeant) {
            QPainter* c = CanvasImpression(DestImp);
            if (c) {
                TPolice police;
                police.Name = QStringLiteral("Arial");
                police.Size = 12;
                c->save();
                // The font is built for the destination's resolution, so that 12 points come out
                // at the same size on screen and on paper.
                c->setFont(police.VersQFont(TCComposant::ResolutionDestination(DestImp)));
                c->setPen(Qt::black);
                const QString titre = liste ? liste->ReportTitle : QString();
                // The oversized rectangle keeps a long title from being wrapped or cut by the
                // layout.
                c->drawText(QRect(32, 32, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                            QStringLiteral("(") + titre + QStringLiteral(" : Aucune information à imprimer.")
                                + QStringLiteral(")"));
                c->restore();
            }
        }
    } else {
        const TPagesEnregistrees& enregistrees = liste->Pages();
        const QSizeF taille = enregistrees.TaillePoints();
        for (int i = 1; i <= pages; ++i) {
            if (i > 1)
                NouvellePage(true);
            // The canvas and target are fetched again for each page, after NouvellePage, since the
            // page in progress has changed.
            QPainter* c = nullptr;
            QRect cible;
            switch (DestImp) {
            case diNeant:
                c = PrinterPrevuEtiquette().Canvas();
                cible = QRect(0, 0, PrinterPrevuEtiquette().LargeurPage(), PrinterPrevuEtiquette().HauteurPage());
                break;
            case diPrevu:
            case diEMF:
                c = PrinterPrevu().Canvas();
                cible = QRect(0, 0, PrinterPrevu().LargeurPage(), PrinterPrevu().HauteurPage());
                break;
            case diImprimante:
                c = Imprimante().Canvas();
                if (c)
                    cible = QRect(0, 0, c->device()->width(), c->device()->height());
                break;
            case diPDF:
                c = ImprimantePDF().Canvas();
                cible = QRect(0, 0, ImprimantePDF().LargeurPageEnCours, ImprimantePDF().HauteurPageEnCours);
                break;
            case diFichiers:
            case diFenModif: c = CanvasImpression(DestImp); break;   // refused: no canvas
            }
            // An empty recorded size would make the scale below divide by zero.
            if (!c || taille.isEmpty())
                continue;
            // Without save and restore, the shift and scale of one page would add to those of the
            // next on the same canvas.
            c->save();
            c->translate(cible.topLeft());
            // Fits the recorded page to the target, each axis on its own: 595 by 842 points on
            // 1190 by 1684 pixels gives a factor of 2 both ways. Different proportions would
            // stretch the page.
            c->scale(cible.width() / taille.width(), cible.height() / taille.height());
            c->drawPicture(0, 0, enregistrees.Pages[size_t(i - 1)]);
            c->restore();
        }
    }
    ImprimerTampons();

    FermerDestinationDocument(nullptr);
}

// ---- Comment files and office documents ------------------------------------------------------
void TImpressionCDE::ImprimerEtatCmt()
{
    // Raised before the destination is touched, so there is nothing to close.
    throw EMoteurImpression(ceAutreErreur, QStringLiteral("Etat \"cmt\" non imprimable directement !"));
}

// ---- Workbooks and documents -----------------------------------------------------------------
namespace {
// Runs Corps, then Liberer, also when Corps fails; then a failure of Liberer is only logged, so
// that the first failure goes on.
template <typename TCorps, typename TLiberer>
void PuisLiberer(TCorps&& Corps, TLiberer&& Liberer)
{
    try {
        Corps();
    } catch (...) {
        try {
            Liberer();
        } catch (const std::exception& e) {
            // Just exceptions derived from std::exception are held back here; a Liberer that
            // throws another type would replace the first failure.
            KWELog::Signaler(QString::fromUtf8(e.what()));
        }
        throw;
    }
    // Outside the try block on purpose: when Corps has succeeded, a failure of Liberer goes to the
    // caller.
    Liberer();
}
}  // namespace
void TImpressionCDE::LancerMacro(TExcelApplication& ExcelApplication, const QString& Nom, const QStringList& Arguments)
{
    try {
        ExcelApplication.ExecuterMacro(Nom, Arguments);
    } catch (const EMacroNonExecutee& e) {
        // A macro that couldn't be run is logged and the print goes on; other exceptions pass
        // through to the caller.
        KWELog::Signaler(e.Message());
    }
}

void TImpressionCDE::ExecuterMacroXLS(TExcelApplication& ExcelApplication, bool Interaction)
{
    // Both callers in this file pass Interaction as false, so a macro set to emInteraction doesn't
    // run when they print.
    if (Macro.isEmpty() || ExecutionMacro == emJamais || (ExecutionMacro == emInteraction && !Interaction))
        return;
    // The first element is the macro's name and the rest are its arguments. "Calcul;5;A" runs
    // Calcul with 5, A and thirteen null texts; elements after the fifteenth argument are dropped.
    const QStringList elements = Macro.split(QLatin1Char(';'));
    QStringList arguments;   // 15 values; a null text is an omitted argument
    for (int i = 1; i <= 15; ++i) {
        if (i < elements.size())
            arguments << (elements[i] == QLatin1String("\"\"") ? QStringLiteral("") : elements[i]);
        else
            arguments << QString();
    }
    // The companion file must be activated before the macro is launched. If that fails, the macro
    // is still tried.
    if (!FichierMacro.isEmpty()) {
        try {
            KWEExcel::ExcelActiverMacroCompl(ExcelApplication, FichierMacro, QString());
        } catch (const EMacroNonExecutee& e) {
            KWELog::Signaler(e.Message());
        }
    }
    LancerMacro(ExcelApplication, elements[0], arguments);
}

void TImpressionCDE::ForcerCalculExcel(TExcelApplication& ExcelApplication)
{
    if (!MacroForcerCalculExcel.isEmpty())
        LancerMacro(ExcelApplication, MacroForcerCalculExcel, {});
}

// A workbook prints as the PDF of a copy of it made in the temporary folder, after the state's
// macro and the link and recalculation macros have run on the copy (the workbook itself is never
// changed). Without a spreadsheet program the print fails here.
TFormatEtat TImpressionCDE::ConvertirExcelEnPdf()
{
    const QString copie = KWEChemin::GetCheminTemp() + QLatin1Char('/') + QFileInfo(NomFichier).fileName();
    // A workbook already at that path is used as it stands: removing the "old copy" would delete
    // the source itself.
    if (QFileInfo(copie).absoluteFilePath() != QFileInfo(NomFichier).absoluteFilePath()) {
        if (QFileInfo::exists(copie) && !QFile::remove(copie))
            throw EMoteurImpression(ceGenerationImpossible,
                                    QStringLiteral("Impossible de supprimer le fichier \"%1\"").arg(copie));
        // Never through a link, on either side.
        int erreur = 0;
        if (!TFichierSur::Copier(NomFichier, copie, erreur))
            throw EMoteurImpression(ceGenerationImpossible, QStringLiteral("Impossible de copier le fichier \"%1\" : %2")
                                                                .arg(NomFichier, TFichierSur::Cause(erreur)));
    }
    {
        // This block ends the spreadsheet session before the conversion below, which takes the
        // copy by its path and needs it closed.
        std::unique_ptr<TExcelApplication> excel = KWEExcel::FabriqueExcel();
        excel->Connect();
        // A dialog box would block a print that nobody is watching. The release turns alerts on
        // again after closing the workbook, so closing asks nothing either.
        excel->SetDisplayAlerts(false);
        excel->OuvrirClasseur(copie);
        PuisLiberer(
            [&] {
                ExecuterMacroXLS(*excel, false);
                LancerMacro(*excel, QStringLiteral("MajLiaison"), {});
                LancerMacro(*excel, QStringLiteral("RecalculClasseur"), {});
            },
            [&] {
                excel->FermerClasseur(1, true);
                excel->SetDisplayAlerts(true);
                excel->Disconnect();
            });
    }
    // Set before the conversion, so the attempt counts even if the next line throws. A failure
    // earlier in this method leaves it unset.
    FConversionExcelTentee = true;
    FFichierExcelEnPdf = KWEExcel::EnregistrerFichierExcelEnPdf(copie);
    // An empty path means that no PDF was made and the state stays a workbook. With a path, the
    // caller can go on as for a PDF, and the other methods test the same field to know that the
    // pages come from a workbook.
    return FFichierExcelEnPdf.isEmpty() ? feExcel : fePDF;
}

// A workbook the spreadsheet program prints itself on the current printer; the engine's own job
// is ended before and taken up again after.
void TImpressionCDE::ImprimerEtatExcel()
{
    if (DestImp != diImprimante) {
        ImprimerEtatCDE();
        return;
    }
    std::unique_ptr<TExcelApplication> excel = KWEExcel::FabriqueExcel();
    excel->Connect();
    excel->SetCaption(QStringLiteral("Liaison externe"));
    excel->OuvrirClasseur(NomFichier);
    PuisLiberer(
        [&] {
            ExecuterMacroXLS(*excel, false);
            ForcerCalculExcel(*excel);
            // An open job exists here when the engine runs the spool and has already started
            // printing, for instance after earlier states.
            const bool travailOuvert = GestionSpool && Imprimante().Printing();
            if (travailOuvert)
                Imprimante().EndDoc();
            // Sent to the engine's own printer by name, so that the workbook comes out with the
            // other pages, between the ended job and the one that follows.
            excel->ImprimerClasseur(1, 1, Imprimante().Printer().printerName());
            if (travailOuvert) {
                // The title is set before the job starts, so that the spool shows the new job as
                // the continuation.
                Imprimante().SetTitle(QCoreApplication::applicationName()
                                      + QStringLiteral(" (continue après impression état externe)"));
                Imprimante().DebuterTravail();
            }
        },
        [&] {
            excel->FermerClasseur(1, false);
            excel->Disconnect();
        });
}

void TImpressionCDE::ImprimerEtatWord()
{
    if (DestImp != diImprimante) {
        ImprimerEtatCDE();
        return;
    }
    std::unique_ptr<TWordApplication> word = KWEExcel::FabriqueWord();
    PuisLiberer(
        [&] {
            const int document = word->OuvrirDocument(NomFichier);
            // The print call takes no printer name, so the active printer must be chosen before
            // it.
            word->SetActivePrinter(Imprimante().Printer().printerName());
            word->ImprimerDocument(document);
            word->FermerDocument(document);
        },
        [&] {
            // A failure to quit is only logged.
            try {
                // Caught here and not left to PuisLiberer, which would pass it on after a
                // successful print and make a printed document look like a failure.
                word->Quit();
            } catch (const std::exception& e) {
                KWELog::Signaler(QString::fromUtf8(e.what()));
            }
        });
}
