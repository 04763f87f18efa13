/*
 * Routes the inherited print hook to one handler that copies the list's lines into a temporary
 * listing, and hands out a single shared window.
 */
#include "clientservice/ged/F_IntErreurs.h"

#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMessageDlg.h"
#include "printing/apercu/E_QRTexteGestion.h"

#include <QListWidget>

namespace {
// Null until the first FormIntErreursGed call, where CreerFiche fills it in place.
TFormIntErreurs* FFormIntErreurs = nullptr;
}

TFormIntErreurs::TFormIntErreurs(QWidget* AOwner) : TFormErreurs(AOwner) {}

void TFormIntErreurs::Imprimer() { BitBtnImprimerAvecGEDClick(); }

void TFormIntErreurs::BitBtnImprimerAvecGEDClick()
{
    if (ListBoxErreurs()->count() == 0) {
        KweMessageDlg::Afficher(QStringLiteral("Aucune information à imprimer !"), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    TQRTexteGestion listing;
    listing.Titre = Caption();
    // Takes every row in list order, whether or not it is selected.
    for (int i = 0; i < ListBoxErreurs()->count(); ++i)
        listing.Donnees << ListBoxErreurs()->item(i)->text();
    listing.Imprimer();
}

TFormIntErreurs* FormIntErreursGed()
{
    KWECreerFiches().CreerFiche(FFormIntErreurs);
    return FFormIntErreurs;
}
