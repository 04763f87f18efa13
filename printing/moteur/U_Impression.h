// What every print path shares: the print-engine exception and its coded messages, the
// destinations and the routines that open, break and close a document on one, the application's
// printer Imprimante (a QPrinter with 6 mm margins), the shared PDF printer ImprimantePDF (a
// QPdfWriter with page orientation, margins, bookmarks and the framework's PDF protection applied
// afterwards with libqpdf) and the printer wrapper through which rich-text printing reaches
// Imprimante. The "canvas" of a destination is the QPainter open on it.
#pragma once
#include "core/U_UtilsDivers.h"   // ObtenirMotDePassePDF
#include "platform/report/ProtectionPDF.h"
#include "platform/rtl/Exception.h"
#include "printing/apercu/U_Prevu.h"

#include <QPageLayout>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QBuffer;
class QPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;
class TFichierSur;
class TSortieFichierImprimante;

enum TCodeErreur {
    ceOk, ceMauvaisFormat, ceOuvertureImpossible, ceLectureImpossible, ceEcritureImpossible,
    ceFichierEndommage, ceGenerationImpossible, ceRubriqueNonTrouvee, ceErreurCommentaires,
    ceErreurFormatCommentaires, ceRienAImprimer, ceNumEtatIncorrect, ceErreurFormatage,
    ceErreurBDD, ceCompressionImpossible, ceDecompressionImpossible, ceInteractionImpossible,
    ceQRNonMultiThread, ceAutreErreur
};

// A print failure: the message of its code, with Msg where the message has a place for it.
class EMoteurImpression : public Exception {
public:
    EMoteurImpression(TCodeErreur C, const QString& Msg);
    QString ClassName() const override { return QStringLiteral("EMoteurImpression"); }
    TCodeErreur CodeErreur() const { return FCodeErreur; }
    static QString MessageCode(TCodeErreur C, const QString& Msg);

private:
    TCodeErreur FCodeErreur;
};

enum TDestinationImpression { diNeant, diImprimante, diFichiers, diFenModif, diPrevu, diEMF, diPDF };

// Printable area of the open job, in device pixels, origin at the device's printable origin.
struct TInfosMargesImp {
    QRect Page;
    int Largeur = 0;
    int Hauteur = 0;
};

// The device figures the margins are computed from (all in device pixels, resolutions in dpi).
struct TGeometrieImprimante {
    int W = 0, H = 0;        // paper
    int OX = 0, OY = 0;      // offset of the printable area
    int HR = 0, VR = 0;      // printable size
    int PX = 0, PY = 0;      // resolution
};

class TImprimante {
public:
    TImprimante();
    ~TImprimante();
    TImprimante(const TImprimante&) = delete;
    TImprimante& operator=(const TImprimante&) = delete;

    // The device itself (choice of printer, copies, output file for a PDF printer...).
    QPrinter& Printer() { return *FPrinter; }
    // Aborts an open job, sets the orientation, computes InfosMargesImp (6 mm from the paper
    // edge, never inside the device's unprintable border), names the job and opens it.
    // EMoteurImpression (ceAutreErreur) when the device cannot be opened.
    void BeginDoc(TPrinterOrientation OrientationImprimante, const QString& NomSpool);
    // Opens a job with the device's current settings and title, without the margin step (what
    // the printer wrapper does); the same error.
    void DebuterTravail();
    void NewPage();
    // Ends the job. A printer printing into a file writes it beside its name and puts it in place
    // here: EWriteError (the file of that name as it was) when it is not whole.
    void EndDoc();
    void Abort();
    bool Printing() const;
    // True once the last job was aborted (until the next one opens).
    bool Aborted() const { return FAborted; }
    // The job's title (the spool name).
    QString Title() const;
    void SetTitle(const QString& Titre);
    // Painter of the open job (origin at the printable area), nullptr when none.
    QPainter* Canvas() const { return FCanvas.get(); }

    TInfosMargesImp InfosMargesImp;
    static TInfosMargesImp CalculerMarges(const TGeometrieImprimante& g);

private:
    std::unique_ptr<QPrinter> FPrinter;
    // Printing into a file: written beside its name, put in place by EndDoc.
    std::unique_ptr<TSortieFichierImprimante> FSortie;
    std::unique_ptr<QPainter> FCanvas;
    bool FAborted = false;
};

// The printer a rich-text print is sent to: the device, how it is reached and its settings.
struct TPeripheriqueImprimante {
    QString Peripherique;         // printer name
    bool PilotePDF = false;       // Qt's PDF writer instead of the printer's own driver
    QString Port;                 // output file; empty: the device itself
    QPageLayout ModePeripherique; // paper, orientation, margins
};

// Rich-text printing goes through this wrapper to the application's printer Imprimante. It joins
// a job already open there (the text is printed inside a report), else opens a job of its own,
// which only it ends. The number of copies cannot change while a job is open.
class TSpecialPrinterWrapper {
public:
    // True when this wrapper opened the job itself (BeginDoc found no job open).
    bool ImpressionSeparee = false;

    void SetTitle(const QString& Titre);
    QString GetTitle() const;
    // The painter of the open job, nullptr when none.
    QPainter* GetCanvas() const;
    // The device the painter draws on (the device context of the job).
    QPaintDevice* GetHandle() const;
    int GetCopies() const;
    // Ignored while a job is open.
    void SetCopies(int Copies);
    QString GetPrinterName() const;
    void SetPrinterName(const QString& Nom);
    TPeripheriqueImprimante GetPrinter() const;
    void SetPrinter(const TPeripheriqueImprimante& Peripherique);
    bool Printing() const;
    // The printable area in device pixels.
    int PageWidth() const;
    int PageHeight() const;
    bool Aborted() const;
    void NewPage();
    // Joins the open job (ImpressionSeparee false), or opens one (true) with the printer's
    // current settings and title.
    // Starts a document; EMoteurImpression (ceEcritureImpossible) when no file can be made at
    // FileName (a folder missing, a link at the name, ...).
    void BeginDoc();
    // Ends the job only when this wrapper opened it.
    void EndDoc();
};

// The framework's PDF protection defaults as the PDF writer takes them. They are kept in one
// place: the encryption options, PDF/A mode and security level of forms/U_KweMultiEcrans.h
// (OptionsCryptagePDF, ModePDFA, SecuritePDF, set at start-up by InitialiserProtectionPDF) and
// the owner password of core/U_UtilsDivers.h (ObtenirMotDePassePDF: the setting
// "MotDePasseProprietairePDF", "ZXLM" by default). 40-bit and 128-bit levels are both written
// with AES-128 (see platform/report/ProtectionPDF.h).
TProtectionPDF ProtectionPDFParDefaut();
// Replaces those defaults (a firm's own protection; the options the protection does not carry,
// such as changes allowed, stay as they are). EProtectionPDF, with nothing changed, when PDF/A
// and encryption are both asked or when the level is neither 40 nor 128 bits.
void DefinirProtectionPDF(const TProtectionPDF& Protection);
// Back to the start-up defaults (InitialiserProtectionPDF).
void OublierProtectionPDF();

// A new, unique path in the user's private temporary folder built on Nom ("defaut.pdf" gives
// "defaut-XXXXXX.pdf"); the file is created empty so that the name stays reserved.
QString CheminTemporaireUnique(const QString& Nom);

// The PDF printer with page orientation: pages of 748 x 1078 screen pixels plus a 6 mm margin
// around, at 96 dpi; bookmarks; the framework's protection applied when the document ends.
// The file named is only replaced once the document is whole: the pages are written in memory,
// finished there, then saved through TFichierSur (a failed export never truncates nor replaces
// it, and a link at its name is never written through).
class TWPPDFPrinterOrientable {
public:
    TWPPDFPrinterOrientable();
    ~TWPPDFPrinterOrientable();
    TWPPDFPrinterOrientable(const TWPPDFPrinterOrientable&) = delete;
    TWPPDFPrinterOrientable& operator=(const TWPPDFPrinterOrientable&) = delete;

    QString FileName;
    QString Titre;
    TPrinterOrientation Orientation = poPortrait;
    int LargeurPageEnCours = 0;
    int HauteurPageEnCours = 0;
    int Marge = 0;                     // 6 mm in screen pixels
    QString MotDePasseUtilisateur;     // empty: anyone may open the file
    TProtectionPDF Protection;         // ProtectionPDFParDefaut() at creation
    bool Compresser = true;            // false with "/COMPRESSPDF-"

    // Starts a document; EMoteurImpression (ceEcritureImpossible) when no file can be made at
    // FileName (a folder missing, a link at the name, ...).
    void BeginDoc();
    // Starts a page of the size of the current orientation.
    void DebutPage();
    // Starts a page of that size in points (orientation given by the longer side); the painter
    // still works in screen pixels.
    void DebutPagePoints(const QSizeF& TaillePoints);
    void EndPage();
    // Ends the file, adds the bookmarks and applies the protection. EMoteurImpression
    // (ceRienAImprimer) when no page was started: no file is written; (ceEcritureImpossible, with
    // the cause) when it cannot be written whole: the file of that name stays as it was.
    void EndDoc();
    bool Printing() const { return FCanvas != nullptr; }
    bool PageEnCours() const { return FPageEnCours; }
    QPainter* Canvas() const { return FCanvas.get(); }
    // A bookmark named Nom on the current page, listed in the reader's outline pane.
    void CreerSignet(const QString& Nom);
    int NombrePages() const { return FNombrePages; }

private:
    void Commencer(const QSizeF& TaillePoints);
    void Finaliser();

    QByteArray FBrut;                       // what Qt writes, finished by Finaliser
    std::unique_ptr<QBuffer> FTampon;
    std::unique_ptr<TFichierSur> FSortie;   // the file to replace
    std::unique_ptr<QPdfWriter> FWriter;
    std::unique_ptr<QPainter> FCanvas;
    std::vector<std::pair<QString, int>> FSignets;   // name, page index from 0
    int FNombrePages = 0;
    bool FPageEnCours = false;
};

// The shared printers, created on first use; the PDF printer writes to a unique "defaut.pdf" in
// the user's temporary folder until a caller names its file. Freed by LibererImprimantes.
TImprimante& Imprimante();
TWPPDFPrinterOrientable& ImprimantePDF();
TSpecialPrinterWrapper& WrapperImprimante();
void LibererImprimantes();

// PDF may be nullptr (the shared ImprimantePDF). Accept diNeant, diImprimante, diPrevu and diPDF;
// any other destination raises EMoteurImpression (ceAutreErreur).
void DebutDocumentDestination(TDestinationImpression Destination, TPrinterOrientation Orientation,
                              const QString& NomSpool, TWPPDFPrinterOrientable* PDF = nullptr);
void NouvellePageDestination(TDestinationImpression Destination, TWPPDFPrinterOrientable* PDF = nullptr);
void FinDocumentDestination(TDestinationImpression Destination, TWPPDFPrinterOrientable* PDF = nullptr);
// The painter of the destination's open page; EMoteurImpression for a destination without one.
QPainter* CanvasImpression(TDestinationImpression Destination);

// The report sheet shows the page 20 pixels from its window's corner.
QRect DecalerVersFichier(const QRect& Rect);
QRect DecalerVersFeuille(const QRect& Rect);
