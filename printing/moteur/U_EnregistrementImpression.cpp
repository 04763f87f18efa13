/*
 * Gives ServicesImpression the function that prints a text listing: each call fills a fresh
 * TQRTexte from its arguments and prints it, so no setting carries over between listings.
 */
#include "printing/moteur/U_EnregistrementImpression.h"

#include "forms/U_ServicesImpression.h"
#include "printing/apercu/E_QRTexte.h"

void EnregistrerServicesImpression()
{
    ServicesImpression::EnregistrerImprimerTexte(
        [](const QString& Titre, const QString& Encadre1, const QString& Encadre2,
           const QStringList& Lignes, bool Apercu) {
            TQRTexte texte;
            texte.Titre = Titre;
            texte.Encadre1 = Encadre1;
            texte.Encadre2 = Encadre2;
            texte.Donnees = Lignes;
            texte.Apercu = Apercu;
            texte.Imprimer();
        });
}
