/*
 * Runs a print job from opening to closing on the destination the caller picks: the system
 * printer, an on-screen preview or a PDF file. The destination routines choose a printer object,
 * and drawing goes through the painter that CanvasImpression returns in between. A printer job
 * opens its output, then its painter, and commits the output only when the painter ended well. A
 * PDF is drawn into memory and its painter is created by the first page, so that painter's
 * presence tells whether there is anything to save. The printers are created on demand and shared
 * by the process.
 */
#include "printing/moteur/U_Impression.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/U_KweMultiEcrans.h"
#include "platform/report/SortieFichierImprimante.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryFile>
#include <cmath>

namespace {
std::unique_ptr<TImprimante> GImprimante;
std::unique_ptr<TWPPDFPrinterOrientable> GImprimantePDF;
std::unique_ptr<TSpecialPrinterWrapper> GWrapperImprimante;

// The text may hold one placeholder, which MessageCode fills: %s takes the caller's detail, %x the
// code itself. ceOk and ceRubriqueNonTrouvee have no wording of their own and drop to the generic
// text, so ceRubriqueNonTrouvee shows as code 7.
QString TexteCode(TCodeErreur C)
{
    switch (C) {
    case ceMauvaisFormat: return QStringLiteral("Format de fichier incorrect (%s) !");
    case ceOuvertureImpossible: return QStringLiteral("Ouverture du fichier impossible (%s) !");
    case ceLectureImpossible: return QStringLiteral("Lecture du fichier impossible (%s) !");
    case ceEcritureImpossible: return QStringLiteral("Ecriture du fichier impossible (%s) !");
    case ceFichierEndommage: return QStringLiteral("Fichier endommagé (%s) !");
    case ceGenerationImpossible: return QStringLiteral("Génération de l'état impossible (%s) !");
    case ceErreurCommentaires: return QStringLiteral("Erreur de fichier de commentaires (%s) !");
    case ceErreurFormatCommentaires:
        return QStringLiteral("Erreur le fichier doit comporter une zone de commentaires !");
    case ceRienAImprimer: return QStringLiteral("Erreur: rien à imprimer !");
    case ceNumEtatIncorrect: return QStringLiteral("Numéro d'état incorrect (%s)");
    case ceErreurFormatage: return QStringLiteral("Erreur de formatage (%s) !");
    case ceErreurBDD: return QStringLiteral("La source de donnée n'est pas spécifiée !");
    case ceCompressionImpossible: return QStringLiteral("Compression du fichier impossible (%s)");
    case ceDecompressionImpossible: return QStringLiteral("Décompression du fichier impossible (%s)");
    case ceInteractionImpossible: return QStringLiteral("Interaction impossible (%s) !");
    case ceQRNonMultiThread:
        return QStringLiteral("La génération d'un état QR en multithread est impossible !");
    case ceAutreErreur: return QStringLiteral("Erreur du moteur d'impression (%s) !");
    case ceOk:
    case ceRubriqueNonTrouvee: break;
    }
    return QStringLiteral("Erreur du moteur d'édition CDE. Code n°%x");
}

// Always throws, which is why the default branches that call it need no return after it.
void ErreurDestination(TDestinationImpression Destination)
{
    throw EMoteurImpression(ceAutreErreur,
                            Format(QStringLiteral("La destination d'impression n'est pas correcte (%d) !"),
                                   {int(Destination)}));
}

TWPPDFPrinterOrientable& PDFActive(TWPPDFPrinterOrientable* PDF)
{
    return PDF ? *PDF : ImprimantePDF();
}

// Writer resolution, margin and point conversions all rest on this value, so one painter unit is
// one pixel of 0.75 point. Changing it in one place only would make the page sizes disagree with
// the drawing.
constexpr int kPixelsParPouce = 96;   // the screen resolution page sizes are expressed in
}

// ---------------------------------------------------------------------------------------------
QString EMoteurImpression::MessageCode(TCodeErreur C, const QString& Msg)
{
    const QString texte = TexteCode(C);
    // %x is tested first because it takes the number, not Msg. A text with neither placeholder is
    // returned as is and Msg is dropped, as for ceRienAImprimer.
    if (texte.contains(QLatin1String("%x")))
        return Format(texte, {int(C)});
    if (texte.contains(QLatin1String("%s")))
        return Format(texte, {Msg});
    return texte;
}

EMoteurImpression::EMoteurImpression(TCodeErreur C, const QString& Msg)
    : Exception(MessageCode(C, Msg)), FCodeErreur(C)
{
}

// ---------------------------------------------------------------------------------------------
TImprimante::TImprimante() : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TImprimante::~TImprimante()
{
    // A painter must not outlive the device it draws on, so it is ended while FPrinter still
    // exists.
    if (FCanvas && FCanvas->isActive())
        FCanvas->end();
}

TInfosMargesImp TImprimante::CalculerMarges(const TGeometrieImprimante& g)
{
    // The factor is 6 / 25.4, that is 6 mm in inches: at 600 dpi, 141.73 rounds to 142 pixels.
    const int mx = int(std::lround(g.PX * 0.23622047244094488189));
    const int my = int(std::lround(g.PY * 0.23622047244094488189));
    // The device already withholds its unprintable border, so only the rest of the 6 mm is cut.
    // With mx = 142 and OX = 100, gauche is 42; with OX = 150 it is 0, never negative.
    const int gauche = std::max(0, mx - g.OX);
    const int haut = std::max(0, my - g.OY);
    // The right border is what remains of the paper after the offset and the printable width: W =
    // 4960, HR = 4760 and OX = 100 leave 100, so 42 more pixels are cut and Largeur is 4760 - 42 -
    // 42 = 4676.
    const int coupeDroite = std::max(0, mx - (g.W - g.HR - g.OX));
    const int coupeBas = std::max(0, my - (g.H - g.VR - g.OY));
    TInfosMargesImp m;
    // QRect counts its bottom-right point as inside, so Page.width() and Page.height() are one
    // more than Largeur and Hauteur. Use the latter two for sizes.
    m.Page = QRect(QPoint(gauche, haut), QPoint(g.HR - coupeDroite, g.VR - coupeBas));
    // The record keeps the right and bottom edges as given (Windows rectangles are exclusive).
    m.Largeur = (g.HR - coupeDroite) - gauche;
    m.Hauteur = (g.VR - coupeBas) - haut;
    return m;
}

void TImprimante::BeginDoc(TPrinterOrientation OrientationImprimante, const QString& NomSpool)
{
    if (Printing())
        Abort();
    // Orientation comes before the rectangles are read, because paper and printable area both swap
    // their sides with it.
    FPrinter->setPageOrientation(OrientationImprimante == poLandscape ? QPageLayout::Landscape
                                                                     : QPageLayout::Portrait);
    FPrinter->setFullPage(false);
    // The smallest margins the device accepts: its unprintable border.
    FPrinter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const QRect papier = FPrinter->paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = FPrinter->pageRect(QPrinter::DevicePixel).toRect();
    TGeometrieImprimante g;
    g.W = papier.width();
    g.H = papier.height();
    g.OX = page.left() - papier.left();
    g.OY = page.top() - papier.top();
    g.HR = page.width();
    g.VR = page.height();
    g.PX = FPrinter->resolution();
    g.PY = FPrinter->resolution();
    InfosMargesImp = CalculerMarges(g);
    FPrinter->setDocName(NomSpool);
    DebuterTravail();
}

void TImprimante::DebuterTravail()
{
    // Does not look for an open job itself; BeginDoc aborts one before coming here. The output is
    // prepared before the painter starts, since starting the painter is what makes the printer
    // begin writing.
    FAborted = false;
    FSortie.reset();
    try {
        FSortie = std::make_unique<TSortieFichierImprimante>(*FPrinter);
    } catch (const Exception& e) {
        throw EMoteurImpression(ceEcritureImpossible, e.Message());
    }
    auto canvas = std::make_unique<QPainter>();
    if (!canvas->begin(FPrinter.get()))
        throw EMoteurImpression(ceAutreErreur,
                                QStringLiteral("impression impossible sur \"%1\"").arg(FPrinter->printerName()));
    // Stored only once begin has succeeded, so a failed start never leaves Canvas() returning a
    // painter that cannot draw.
    FCanvas = std::move(canvas);
}

QString TImprimante::Title() const
{
    return FPrinter->docName();
}

void TImprimante::SetTitle(const QString& Titre)
{
    FPrinter->setDocName(Titre);
}

void TImprimante::NewPage()
{
    if (Printing())
        FPrinter->newPage();
}

void TImprimante::EndDoc()
{
    // Ending the painter flushes the last page, so its result decides whether the output may be
    // committed. Without an open job fin is false and nothing is committed.
    const bool fin = FCanvas && FCanvas->end();
    FCanvas.reset();
    // Moved to a local so that the job is fully closed, and the output object released, even when
    // Valider throws.
    const std::unique_ptr<TSortieFichierImprimante> sortie = std::move(FSortie);
    if (fin && sortie)
        sortie->Valider();
}

void TImprimante::Abort()
{
    if (!FCanvas)
        return;
    // The device is told to abort before the painter ends, because ending the painter normally
    // completes the job.
    FPrinter->abort();
    if (FCanvas->isActive())
        FCanvas->end();
    FCanvas.reset();
    FSortie.reset();   // the file of that name stays as it was
    FAborted = true;
}

bool TImprimante::Printing() const
{
    return FCanvas && FCanvas->isActive();
}

// ---------------------------------------------------------------------------------------------
TProtectionPDF ProtectionPDFParDefaut()
{
    // Builds a copy of the current process-wide settings. A PDF printer takes it when constructed,
    // so later changes to the defaults do not reach printers that already exist.
    TProtectionPDF p;
    p.Chiffrer = (OptionsCryptagePDF & wpEncryptFile) != 0;
    p.AutoriserImpression = (OptionsCryptagePDF & wpEnablePrinting) != 0;
    p.AutoriserCopie = (OptionsCryptagePDF & wpEnableCopying) != 0;
    p.AutoriserFormulaires = (OptionsCryptagePDF & wpEnableForms) != 0;
    p.NiveauSecurite = SecuritePDF == wpp128bit ? 128 : 40;
    p.PDFA = ModePDFA == wpdfaOn;
    p.MotDePasseProprietaire = ObtenirMotDePassePDF();
    return p;
}

void OublierProtectionPDF()
{
    InitialiserProtectionPDF();
}

void DefinirProtectionPDF(const TProtectionPDF& Protection)
{
    // Both checks run before the first assignment, so a refused protection leaves the previous
    // settings whole.
    ProtectionPDF::Verifier(Protection);
    if (Protection.NiveauSecurite != 40 && Protection.NiveauSecurite != 128)
        throw EProtectionPDF(QStringLiteral("Niveau de sécurité PDF non pris en charge : %1 bits.")
                                 .arg(Protection.NiveauSecurite));
    // Sets or clears a single bit and keeps the others: clearing bit 1 in 5 (binary 101) gives 4
    // (binary 100).
    const auto option = [](TOptionCryptagePDF o, bool actif) {
        OptionsCryptagePDF = actif ? (OptionsCryptagePDF | o) : (OptionsCryptagePDF & ~unsigned(o));
    };
    option(wpEncryptFile, Protection.Chiffrer);
    option(wpEnablePrinting, Protection.AutoriserImpression);
    option(wpEnableCopying, Protection.AutoriserCopie);
    option(wpEnableForms, Protection.AutoriserFormulaires);
    ModePDFA = Protection.PDFA ? wpdfaOn : wpdfaOff;
    SecuritePDF = Protection.NiveauSecurite == 128 ? wpp128bit : wpp40bit;
    DefinirMotDePassePDF(Protection.MotDePasseProprietaire);
}

QString CheminTemporaireUnique(const QString& Nom)
{
    QString dossier = ObtenirRepertoireTemp();
    if (dossier.isEmpty())
        dossier = QDir::tempPath() + QLatin1Char('/');
    // The random part goes before the last extension only, so "etat.2.pdf" becomes
    // "etat.2-XXXXXX.pdf" and the file is still recognised by its type. Any folder in Nom is
    // dropped.
    const QFileInfo info(Nom);
    const QString suffixe = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QTemporaryFile f(dossier + info.completeBaseName() + QStringLiteral("-XXXXXX") + suffixe);
    // The file must survive f going out of scope, otherwise the name would be free again as soon
    // as it is returned.
    f.setAutoRemove(false);
    if (!f.open())
        throw EMoteurImpression(ceEcritureImpossible, dossier + Nom);
    return f.fileName();
}

// ---------------------------------------------------------------------------------------------
TWPPDFPrinterOrientable::TWPPDFPrinterOrientable()
    : Marge(int(std::lround(kPixelsParPouce * 6 / 25.4))),
      Protection(ProtectionPDFParDefaut()),
      Compresser(!KWEParametre::Existe(QStringLiteral("/COMPRESSPDF-")))
{
}

TWPPDFPrinterOrientable::~TWPPDFPrinterOrientable()
{
    if (FCanvas && FCanvas->isActive())
        FCanvas->end();
}

void TWPPDFPrinterOrientable::BeginDoc()
{
    if (FileName.isEmpty())
        throw EMoteurImpression(ceEcritureImpossible, QString());
    // An unfinished document is dropped here. Painter, writer and buffer are released in that
    // order, each one using the next.
    if (FCanvas)
        FCanvas->end();
    FCanvas.reset();
    FWriter.reset();
    // The file is made beside its name now (so that a name that cannot take it fails before any
    // page), and takes its place once the document is whole.
    FSortie.reset();
    try {
        FSortie = std::make_unique<TFichierSur>(FileName);
    } catch (const Exception& e) {
        throw EMoteurImpression(ceEcritureImpossible, e.Message());
    }
    FBrut.clear();
    FTampon = std::make_unique<QBuffer>(&FBrut);
    FTampon->open(QIODevice::WriteOnly);
    // The writer keeps a plain pointer to the buffer, and the buffer one to FBrut, so both must
    // stay in place until the writer is gone. No page exists yet: the first one comes from
    // Commencer.
    FWriter = std::make_unique<QPdfWriter>(FTampon.get());
    FWriter->setResolution(kPixelsParPouce);
    FWriter->setCreator(QStringLiteral("KWE-GROUPE"));
    FWriter->setTitle(Titre);
    if (Protection.PDFA)
        FWriter->setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    FSignets.clear();
    FNombrePages = 0;
    FPageEnCours = false;
}

void TWPPDFPrinterOrientable::DebutPage()
{
    // Marge is 23 by default (22.68 rounded), so a landscape page is 1078 + 46 = 1124 by 748 + 46
    // = 794 pixels, or 843 by 595.5 points. Orientation is read here, so it must be set before the
    // page starts.
    LargeurPageEnCours = (Orientation == poLandscape ? 1078 : 748) + 2 * Marge;
    HauteurPageEnCours = (Orientation == poLandscape ? 748 : 1078) + 2 * Marge;
    const double pt = 72.0 / kPixelsParPouce;
    Commencer(QSizeF(LargeurPageEnCours * pt, HauteurPageEnCours * pt));
}

void TWPPDFPrinterOrientable::DebutPagePoints(const QSizeF& TaillePoints)
{
    const double px = kPixelsParPouce / 72.0;
    // The pixel size is rounded for callers, while the page itself keeps the exact points: 595 by
    // 842 points is reported as 793 by 1123 pixels.
    LargeurPageEnCours = int(std::lround(TaillePoints.width() * px));
    HauteurPageEnCours = int(std::lround(TaillePoints.height() * px));
    Commencer(TaillePoints);
}

void TWPPDFPrinterOrientable::Commencer(const QSizeF& TaillePoints)
{
    if (!FWriter)
        BeginDoc();
    // Page sizes are given portrait; the layout's orientation turns them.
    const bool paysage = TaillePoints.width() > TaillePoints.height();
    // A page of 843 by 595.5 points is passed as 595.5 by 843 plus Landscape. ExactMatch keeps
    // that size from being replaced by a nearby standard format.
    const QSizeF portrait(std::min(TaillePoints.width(), TaillePoints.height()),
                          std::max(TaillePoints.width(), TaillePoints.height()));
    const QPageLayout mise(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                           paysage ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    // The layout applies to the page opened next, so it is set before begin or newPage. Beginning
    // the painter already opens the first page; calling newPage there too would leave a blank one
    // in front.
    FWriter->setPageLayout(mise);
    if (!FCanvas) {
        auto canvas = std::make_unique<QPainter>();
        if (!canvas->begin(FWriter.get()))
            throw EMoteurImpression(ceEcritureImpossible, FileName);
        FCanvas = std::move(canvas);
    } else {
        FWriter->newPage();
    }
    FPageEnCours = true;
    ++FNombrePages;
}

void TWPPDFPrinterOrientable::EndPage()
{
    FPageEnCours = false;
}

void TWPPDFPrinterOrientable::CreerSignet(const QString& Nom)
{
    // Page indexes start at 0: a bookmark made on the third page stores 2. One made before any
    // page points to the first.
    FSignets.emplace_back(Nom, std::max(0, FNombrePages - 1));
}

void TWPPDFPrinterOrientable::EndDoc()
{
    EndPage();
    // A document without a page is not written: there was nothing to print.
    const bool vide = !FCanvas;
    if (FCanvas)
        FCanvas->end();
    FCanvas.reset();
    // Destroying the painter and then the writer completes the bytes in FBrut, which must be whole
    // before Finaliser works on them.
    FWriter.reset();
    FTampon.reset();
    if (vide) {
        FSortie.reset();   // nothing made, the file of that name as it was
        throw EMoteurImpression(ceRienAImprimer, FileName);
    }
    Finaliser();
}

// ---------------------------------------------------------------------------------------------
TImprimante& Imprimante()
{
    if (!GImprimante)
        GImprimante = std::make_unique<TImprimante>();
    return *GImprimante;
}

TWPPDFPrinterOrientable& ImprimantePDF()
{
    if (!GImprimantePDF) {
        GImprimantePDF = std::make_unique<TWPPDFPrinterOrientable>();
        // Gives the shared printer a usable name at once, as BeginDoc refuses an empty FileName.
        GImprimantePDF->FileName = CheminTemporaireUnique(QStringLiteral("defaut.pdf"));
    }
    return *GImprimantePDF;
}

TSpecialPrinterWrapper& WrapperImprimante()
{
    if (!GWrapperImprimante)
        GWrapperImprimante = std::make_unique<TSpecialPrinterWrapper>();
    return *GWrapperImprimante;
}

void LibererImprimantes()
{
    // References obtained earlier from the accessors become invalid here. The next accessor call
    // creates a new printer with default settings.
    GWrapperImprimante.reset();
    GImprimante.reset();
    GImprimantePDF.reset();
}

void DebutDocumentDestination(TDestinationImpression Destination, TPrinterOrientation Orientation,
                              const QString& NomSpool, TWPPDFPrinterOrientable* PDF)
{
    // NomSpool serves the printer only, and PDF is read for diPDF only. diNeant is not idle: it
    // runs a document on PrinterPrevuEtiquette().
    switch (Destination) {
    case diNeant:
        PrinterPrevuEtiquette().SetOrientation(Orientation);
        PrinterPrevuEtiquette().BeginDoc();
        return;
    case diImprimante:
        Imprimante().BeginDoc(Orientation, NomSpool);
        return;
    case diPrevu:
        PrinterPrevu().SetOrientation(Orientation);
        PrinterPrevu().BeginDoc();
        return;
    case diPDF: {
        TWPPDFPrinterOrientable& imprimante = PDFActive(PDF);
        imprimante.BeginDoc();
        // Set between BeginDoc and DebutPage because DebutPage sizes the page from it. The first
        // page is open on return, so NouvellePageDestination is for the second page onwards.
        imprimante.Orientation = Orientation;
        imprimante.DebutPage();
        return;
    }
    default:
        ErreurDestination(Destination);
    }
}

void NouvellePageDestination(TDestinationImpression Destination, TWPPDFPrinterOrientable* PDF)
{
    switch (Destination) {
    case diNeant: PrinterPrevuEtiquette().NewPage(); return;
    case diImprimante: Imprimante().NewPage(); return;
    case diPrevu: PrinterPrevu().NewPage(); return;
    case diPDF: {
        TWPPDFPrinterOrientable& imprimante = PDFActive(PDF);
        if (imprimante.Printing())
            imprimante.EndPage();
        imprimante.DebutPage();
        return;
    }
    default:
        ErreurDestination(Destination);
    }
}

void FinDocumentDestination(TDestinationImpression Destination, TWPPDFPrinterOrientable* PDF)
{
    switch (Destination) {
    case diNeant: PrinterPrevuEtiquette().EndDoc(); return;
    case diImprimante: Imprimante().EndDoc(); return;
    case diPrevu: PrinterPrevu().EndDoc(); return;
    case diPDF: {
        TWPPDFPrinterOrientable& imprimante = PDFActive(PDF);
        imprimante.EndDoc();
        // Reached only when EndDoc did not throw, so the log never announces a PDF that was not
        // written.
        KWELog::Signaler(Format(QStringLiteral("Génération du PDF terminée : \"%s\""),
                                {imprimante.FileName}));
        return;
    }
    default:
        ErreurDestination(Destination);
    }
}

QPainter* CanvasImpression(TDestinationImpression Destination)
{
    switch (Destination) {
    case diNeant: return PrinterPrevuEtiquette().Canvas();
    case diImprimante: return Imprimante().Canvas();
    case diPrevu:
    case diEMF: return PrinterPrevu().Canvas();
    // Returns the shared printer's painter. A caller that passed its own PDF printer to the other
    // routines must take the painter from that object's Canvas().
    case diPDF: return ImprimantePDF().Canvas();
    default:
        throw EMoteurImpression(ceAutreErreur, QStringLiteral("Canvas non défini pour cette destination !"));
    }
}

QRect DecalerVersFichier(const QRect& Rect)
{
    // Exact inverse of DecalerVersFeuille, with the size kept: a rectangle at (20, 20) on the
    // sheet is at (0, 0) in the file.
    return Rect.translated(-20, -20);
}

QRect DecalerVersFeuille(const QRect& Rect)
{
    return Rect.translated(20, 20);
}
