/*
 * Adds a page-bottom band to the report it is given: a firm label whose text is set at printing,
 * then three system-data fields that differ only by name, kind, prefix and position.
 */
#include "accounting/fenetres/comptes/U_PiedEditionCompta.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "platform/report/Rapport.h"

void AjouterPiedEditionCompta(TRapport& Rapport)
{
    TBande* pied = Rapport.AjouterBande(TTypeBandeRapport::BasDePage, QStringLiteral("QRBandPied"));
    pied->Hauteur = 6;
    auto* cabinet = pied->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelCabinet"));
    cabinet->Gauche = 0;
    cabinet->Largeur = 90;
    cabinet->Hauteur = 5;
    cabinet->Haut = 1;
    cabinet->Police.setPointSize(7);
    // The label is looked up by name in the band's own report, so the handler captures no pointer
    // and the firm's name is the one current when the band prints.
    pied->AvantImpression = [](TBande& Bande, bool&) {
        Bande.Rapport().Trouver<TEtiquetteRapport>(QStringLiteral("QRLabelCabinet"))->Texte = NomCabinetEnCours();
    };
    struct TSys {
        const char* Nom;
        TDonneeSystemeRapport::TDonnee Donnee;
        const char* Prefixe;
        double X;
    };
    // The firm label ends at 90 (0 + 90), so the first field can start at 100.
    for (const TSys& s : {TSys{"QRSysDataDate", TDonneeSystemeRapport::TDonnee::Date, "", 100},
                          TSys{"QRSysDataHeure", TDonneeSystemeRapport::TDonnee::Heure, "- ", 125},
                          TSys{"QRSysDataPage", TDonneeSystemeRapport::TDonnee::NumeroPage, "Page - ", 160}}) {
        auto* d = pied->Ajouter<TDonneeSystemeRapport>(QString::fromLatin1(s.Nom));
        d->Donnee = s.Donnee;
        d->Texte = QString::fromLatin1(s.Prefixe);
        d->Gauche = s.X;
        d->Largeur = 30;
        d->Haut = 1;
        d->Police.setPointSize(7);
    }
}
