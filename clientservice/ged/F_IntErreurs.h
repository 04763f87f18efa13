// The error list of the document operations and imports: the framework's error list whose print
// button prints its lines as a managed listing (firm and dossier in the page frame, the listing's
// output choices), titled by the window's caption.
#pragma once
#include "forms/F_Erreurs.h"

class TFormIntErreurs : public TFormErreurs {
    Q_OBJECT
public:
    explicit TFormIntErreurs(QWidget* AOwner = nullptr);

    // "&Imprimer...": without lines the warning "Aucune information à imprimer !"; else the
    // listing of the lines under the caption.
    void BitBtnImprimerAvecGEDClick();

protected:
    void Imprimer() override;
};

// The window the document driver keeps for the run, created on first use through the windows
// registry (freed with the other remembered windows).
TFormIntErreurs* FormIntErreursGed();
