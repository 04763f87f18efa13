// Stands for the band-report component's prepared pages: every page of a report is recorded once
// as a QPicture, in millimetres-based page geometry, so that the preview, the printer and the PDF
// file show exactly the same pages.
#pragma once
#include <QPageLayout>
#include <QPicture>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPainter;
class TSortieFichierImprimante;
struct TProtectionPDF;

// One text drawn on a recorded page, for the text export: X and Y in points from the paper's
// top-left corner (Y: top of the text line).
struct TTexteEnregistre {
    QString Texte;
    double X = 0;
    double Y = 0;
};

class TPagesEnregistrees {
public:
    // A4 portrait by default; pictures are recorded in device-independent points (1/72 inch)
    // over the full page (origin = top-left corner of the paper).
    QPageLayout Mise = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    QString Titre;
    std::vector<QPicture> Pages;
    // Texts of each page in drawing order (same size as Pages when recorded by a report).
    std::vector<std::vector<TTexteEnregistre>> Textes;

    int NombrePages() const { return int(Pages.size()); }
    // Size of a page in points (1/72 inch), orientation applied.
    QSizeF TaillePoints() const;
    // Plays pages [premiere, derniere] (1-based, inclusive; 0 = up to the end) on a paged device
    // (printer or PDF writer), one device page each, scaled from points to the device's resolution.
    // False when the device cannot be painted on.
    bool Jouer(QPagedPaintDevice& device, int premiere = 1, int derniere = 0) const;
    // Writes the pages to a PDF file (QPdfWriter); false when the pages cannot be played. The PDF
    // is made in memory and saved through TFichierSur: the file of that name is replaced only
    // once the new one is whole (EWriteError with the cause otherwise, the old file as it was;
    // EFCreateError for a link at the name or a folder that cannot take it).
    bool EnregistrerPDF(const QString& fichier, int premiere = 1, int derniere = 0) const;
    // The same with protection (PDF/A, then encryption through ProtectionPDF::Proteger, which
    // raises EProtectionPDF on failure).
    bool EnregistrerPDF(const QString& fichier, const TProtectionPDF& protection, int premiere = 1,
                        int derniere = 0) const;

private:
    bool EcrirePDF(QIODevice& sortie, bool pdfa, int premiere, int derniere) const;
};

// One print job on a paged device (printer or PDF writer) into which several documents are
// played one after the other, each page at its own layout: a list of reports printed to a PDF
// file gives one file holding them all.
class TTravailImpression {
public:
    explicit TTravailImpression(QPagedPaintDevice& device);
    // Ends the job when it is still open.
    ~TTravailImpression();
    TTravailImpression(const TTravailImpression&) = delete;
    TTravailImpression& operator=(const TTravailImpression&) = delete;

    // Plays pages [premiere, derniere] (1-based, inclusive; 0 = up to the end) of a document; the
    // job opens with the first page. False when the device cannot be painted on.
    bool Ajouter(const TPagesEnregistrees& pages, int premiere = 1, int derniere = 0);
    // Ends the job; false when the device reports a failure. A printer printing into a file
    // writes it beside its name, put in place here (TSortieFichierImprimante: EWriteError when it
    // is not whole, EFCreateError from the first Ajouter when it cannot be made).
    bool Terminer();
    int NombrePages() const { return FNombrePages; }

private:
    QPagedPaintDevice& FDevice;
    std::unique_ptr<TSortieFichierImprimante> FSortie;   // a printer printing into a file
    std::unique_ptr<QPainter> FPeintre;
    int FNombrePages = 0;
};
