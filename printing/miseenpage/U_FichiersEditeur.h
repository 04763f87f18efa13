// Layout loading and page files. TChargerCDE turns a state file (a ".cde" layout, possibly
// zipped, or a PDF document shown as a one-page layout) into bands and components, and merges a
// style file: its page-background components come first, its anchored components lend their
// look to the layout's components of the same anchor. TIVFImprimante writes printed pages as
// numbered layout files (ETAT.cde1, ETAT.cde2, ...).
#pragma once
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/miseenpage/U_CreationComposants_Fichier.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QBuffer;
class TFichierSur;

class TChargerCDE {
public:
    TChargerCDE() = default;
    TChargerCDE(const QString& Fichier, TListeBandes& Bandes, TListeComposants& Composants,
                const QString& FichierStyle = QString());

    QString FFichier;
    TImpressionCDE* FImpressionCDE = nullptr;   // not owned
    TEnregHeader FHeader;
    TListeBandes* FBandes = nullptr;             // not owned
    TListeComposants* FComposants = nullptr;     // not owned
    QString FFichierStyle;

    // Binds the engine: its lists, its state file and its style file.
    void SetImpressionCDE(TImpressionCDE* Value);
    // Raises EMoteurImpression: ceOuvertureImpossible (missing or unreadable file),
    // ceDecompressionImpossible (zip), ceMauvaisFormat (not a layout), ceFichierEndommage (a
    // component that cannot be read; those read before it stay in the lists). A spreadsheet,
    // word-processing or PDF state becomes a one-page layout showing the document.
    void Charger();

private:
    // Reads one layout file; true when none of its components carries a style anchor.
    bool ChargerFichier(const QString& Fichier, TListeComposants* ListeStyle, const QString& Document);
    bool LireFichier(const QString& Fichier, const QString& Nom, TListeComposants* ListeStyle,
                     const QString& Document);
    void ChargerDocument();
    void AppliquerStyle(TListeComposants& ListeStyle);
};

// Loads a layout into the two lists (without engine) and returns its header.
void ChargerFichierCDE(const QString& Fichier, TEnregHeader& Header, TListeBandes& Bandes,
                       TListeComposants& Composants, const QString& FichierStyle = QString());
// Loads the engine's state file into its lists and header.
void ChargerEtatCDE(TImpressionCDE& Engine);
// The font of the first label anchored to comment zones in the style file; none when absent.
std::optional<TPolice> PoliceZoneCommentaire(const QString& FichierStyle);

// The name of the common logical database, set when the common data module opens.
QString& NomBDDCommune();

// Writes printed pages as layout files: NomFichier + ".cde" + page number. Each page is made in
// memory and saved through TFichierSur when it closes (EInOutError with the cause when it cannot
// be: the file of that name then as it was; a link at the name is refused when the page opens).
class TIVFImprimante {
public:
    TIVFImprimante();
    ~TIVFImprimante();
    int32_t NbPages = -1;
    QString NomFichier;
    TEnregHeader Header;

    void DebutDocument(const QString& Nom, const TEnregHeader& H);
    void NouvellePage();
    // EInOutError when no page is open.
    void Imprimer(const TCComposant& Composant);
    void FinDocument();

private:
    void OuvrirPage();
    void FermerPage();
    std::unique_ptr<TFichierSur> FB;   // the page's file
    QByteArray FPage;                  // its content so far
    std::unique_ptr<QBuffer> FTampon;
};

TIVFImprimante& IVFImprimante();
