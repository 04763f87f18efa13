// The report engine's side that the components and the layout loader rely on: the layout it
// prints (its component and band lists, header, state and style file names) and the PDF printer
// of its own that an engine working in several threads keeps (otherwise the shared one is used).
#pragma once
#include "printing/U_CreationComposants.h"
#include "printing/U_CreationComposants_Fichier.h"

#include <QString>
#include <memory>

class TImpressionCDE {
public:
    TImpressionCDE() = default;
    virtual ~TImpressionCDE();
    TImpressionCDE(const TImpressionCDE&) = delete;
    TImpressionCDE& operator=(const TImpressionCDE&) = delete;

    // The components and bands of the layout, freed with the engine.
    TListeComposants Composants;
    TListeBandes Bandes;
    TEnregHeader Header;
    QString NomFichier;     // the state file
    QString FichierStyle;   // empty: no style file
    // The engine's own PDF printer; nullptr: the shared ImprimantePDF().
    std::unique_ptr<TWPPDFPrinterOrientable> ImprimantePDFPropre;
    // The font of the comment zones set from the style file; nullptr: none.
    std::unique_ptr<TPolice> FontZoneCommentaire;
    // The PDF printer components print on.
    TWPPDFPrinterOrientable& ImprimantePDFActive() const;
};
