// Text listings: a list of text lines printed as a paged report under a title (the error lists,
// the window-help text, the macro report print through it). TFormQRTexte holds the report set-up;
// TQRTexte is the component callers fill and print. A line "#SDP" is never printed and makes the
// next line start a new page.
#pragma once
#include "platform/report/Rapport.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The page-break marker line of the listings.
inline constexpr const char* MarqueurSautDePage = "#SDP";

// The report of a text listing: A4 portrait, 10 mm margins, page header (title, line), strings
// band (one line each, 8 points, word-wrapped), page footer (date, time, page number, line).
// The report is shared so that a preview may keep it after the listing is gone.
class TFormQRTexte {
public:
    TFormQRTexte();
    virtual ~TFormQRTexte();
    TFormQRTexte(const TFormQRTexte&) = delete;
    TFormQRTexte& operator=(const TFormQRTexte&) = delete;

    const std::shared_ptr<TRapport>& QuickRep() const { return FRapport; }
    TEtiquetteRapport* QRLabelTitre() const { return FTitre; }
    TBande* QRStringsBand() const { return FLignes; }
    // Sets the title label and the report title.
    void DefinirTitre(const QString& Titre);
    void DefinirLignes(const QStringList& Lignes);

protected:
    TBande* FEntete = nullptr;
    TBande* FPied = nullptr;

private:
    std::shared_ptr<TRapport> FRapport;
    TEtiquetteRapport* FTitre = nullptr;
    TBande* FLignes = nullptr;
};

class TQRTexte {
public:
    TQRTexte();

    QString Titre;
    // Two framed header texts that callers may set; the listing does not print them.
    QString Encadre1;
    QString Encadre2;
    QStringList Donnees;
    bool Apercu = true;

    // Previews the listing (through the registered preview) when Apercu, else prints it on the
    // application's printer. EMoteurImpression when it cannot be printed.
    void Imprimer();
    // Writes the listing to Fichier as a PDF with the framework's PDF protection.
    void ExportPDF(const QString& Fichier);

    // The preview window shows a prepared report; it keeps the report as long as it needs it.
    using TApercuRapport = std::function<void(std::shared_ptr<TRapport> Rapport)>;
    static void EnregistrerApercu(TApercuRapport Apercu);
    static bool EstApercuEnregistre();
    // Prepares and shows the report through the registered preview; EMoteurImpression
    // (ceAutreErreur) when no preview is registered.
    static void Previsualiser(const std::shared_ptr<TRapport>& Rapport);
    // Prepares the report and prints its pages on the application's printer. EMoteurImpression
    // (ceRienAImprimer) when the report has no page (empty and not printed when empty).
    static void ImprimerDirectement(TRapport& Rapport);
    // Prepares the report and writes it to Fichier through the preview window's PDF writer
    // (ExporterQuickRepPDF), with the framework's PDF protection; ceRienAImprimer as above.
    static void EcrirePDF(TRapport& Rapport, const QString& Fichier);
};
