/*
 * Extends the plain text listing with the open dossier, the open firm and framed lines. The base
 * constructor builds the report first, then this one adds labels to its header and footer and
 * wraps its line handler. Firm and dossier are read through a registered function when the report
 * runs, not when the form is built. Previewing, printing and PDF writing go through the static
 * services of TQRTexte.
 */
#include "printing/apercu/E_QRTexteGestion.h"

#include <QColor>
#include <memory>
#include <mutex>

namespace {

std::mutex gVerrouInfos;
TFormQRTexteGestion::TLireInfosDossier& LireInfos()
{
    static TFormQRTexteGestion::TLireInfosDossier f;
    return f;
}

TInfosDossierEnCours InfosDossier()
{
    TFormQRTexteGestion::TLireInfosDossier lire;
    {
        std::lock_guard<std::mutex> verrou(gVerrouInfos);
        // Copied under the lock and called outside it, so the registered function may itself
        // register another without deadlock.
        lire = LireInfos();
    }
    return lire ? lire() : TInfosDossierEnCours();
}

// The colour of the line frames, 15785674 in the system's blue-green-red notation.
QColor CouleurCadreLignes()
{
    // The low byte is red: 15785674 is 0xF0DECA, which gives red 202, green 222 and blue 240.
    const unsigned v = 15785674u;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

}  // namespace

void TFormQRTexteGestion::EnregistrerInfosDossier(TLireInfosDossier Lire)
{
    std::lock_guard<std::mutex> verrou(gVerrouInfos);
    LireInfos() = std::move(Lire);
}

TFormQRTexteGestion::TFormQRTexteGestion()
{
    TRapport& r = *QuickRep();
    const double largeur = r.LargeurUtile();

    // The dossier under the title, at the left of the header.
    FDossier = FEntete->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelDossier"));
    FDossier->Gauche = 0;
    FDossier->Haut = 0;
    FDossier->Largeur = largeur / 2;
    FDossier->Hauteur = 4.5;
    FDossier->Police.setPointSize(10);
    // The title moves below the dossier label, which ends at 4.5 mm; at 8 mm high it ends at 13,
    // inside the 15 mm header.
    QRLabelTitre()->Haut = 5;
    FEntete->Hauteur = 15;

    FCabinet = FPied->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelCabinet"));
    FCabinet->Gauche = 55;
    FCabinet->Haut = 2;
    // Fits between the time, which ends at 50 mm, and the page number: for a usable width of 190
    // mm it spans 55 to 145 and the page number starts at 150.
    FCabinet->Largeur = largeur - 100;
    FCabinet->Hauteur = 4.5;
    FCabinet->Alignement = TAlignementTexte::Centre;
    FCabinet->Police.setPointSize(10);

    TBande* lignes = QRStringsBand();
    lignes->CadreGauche = lignes->CadreDroit = true;
    lignes->CouleurCadre = CouleurCadreLignes();
    // The bottom frame only under the last line; the rest of the band's set-up is the listing's.
    auto avant = lignes->AvantImpression;
    lignes->AvantImpression = [avant](TBande& bande, bool& Imprimer) {
        bande.CadreBas = bande.IndexLigne() == int(bande.Lignes.size()) - 1;
        // The base handler must still run, as it sets the line text and handles the page-break
        // marker.
        avant(bande, Imprimer);
    };

    TEtiquetteRapport* dossier = FDossier;
    TEtiquetteRapport* cabinet = FCabinet;
    // Captures the labels and not the form, since the report can outlive it.
    r.AvantRapport = [dossier, cabinet]() {
        const TInfosDossierEnCours infos = InfosDossier();
        cabinet->Texte = infos.NomCabinet;
        dossier->Texte = QStringLiteral(" %1 - %2").arg(infos.CodeCabDos, infos.NomDossier);
    };
}

TQRTexteGestion::TQRTexteGestion() = default;

void TQRTexteGestion::Imprimer()
{
    auto form = std::make_unique<TFormQRTexteGestion>();
    form->FctCode = FctCode;
    form->DefinirTitre(Titre);
    form->DefinirLignes(Donnees);
    if (Apercu)
        TQRTexte::Previsualiser(form->QuickRep());
    else
        TQRTexte::ImprimerDirectement(*form->QuickRep());
}

void TQRTexteGestion::ExportPDF(const QString& Fichier)
{
    TFormQRTexteGestion form;
    form.FctCode = FctCode;
    form.DefinirTitre(Titre);
    form.DefinirLignes(Donnees);
    TQRTexte::EcrirePDF(*form.QuickRep(), Fichier);
}
