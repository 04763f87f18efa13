/*
 * Prints a list of text lines as a titled report, on screen, on the printer or to a PDF. The form
 * constructor builds the report once, as header, lines band and footer, and the Definir methods
 * fill in the title and the lines. Imprimer and ExportPDF each build a fresh form, fill it, then
 * hand its report to one of three static services, which prepare it before using its pages. The
 * preview is a function registered at run time and kept in one mutex-guarded slot, so it must be
 * registered before a listing is previewed.
 */
#include "printing/apercu/E_QRTexte.h"

#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include <QPrinter>
#include <mutex>

namespace {

std::mutex gVerrouApercu;
// A function-local static is built on first use, so registering from another file's static
// initialiser finds a live object. Hold gVerrouApercu around each access.
TQRTexte::TApercuRapport& ApercuEnregistre()
{
    static TQRTexte::TApercuRapport f;
    return f;
}

}  // namespace

// ---- The listing's report ----

TFormQRTexte::TFormQRTexte() : FRapport(std::make_shared<TRapport>())
{
    TRapport& r = *FRapport;
    r.Nom = QStringLiteral("QuickRep");
    r.Paysage = false;
    r.MargeHaut = r.MargeBas = r.MargeGauche = r.MargeDroite = 10;
    r.HautDePageSurPremiere = true;
    r.BasDePageSurDerniere = true;
    r.ImprimerSiVide = true;
    // Widths derive from the usable width, so changing the margins or orientation above must stay
    // before this line.
    const double largeur = r.LargeurUtile();

    FEntete = r.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("QRBandEntete"));
    FEntete->Hauteur = 12;
    FEntete->CadreBas = true;   // the header's horizontal line, below the title however tall
    FTitre = FEntete->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelTitre"));
    FTitre->Texte = QStringLiteral("Edition");
    FTitre->Gauche = 0;
    FTitre->Haut = 2;
    FTitre->Largeur = largeur;
    FTitre->Hauteur = 8;
    FTitre->Police.setPointSize(14);
    FTitre->Alignement = TAlignementTexte::Centre;
    FTitre->RetourALaLigne = true;
    FTitre->AutoEtirer = true;

    FLignes = r.AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("QRStringsBand"));
    FLignes->Hauteur = 4;
    auto* ligne = FLignes->Ajouter<TEtiquetteRapport>(QStringLiteral("QRExprLigne"));
    ligne->Gauche = 1;
    ligne->Haut = 0.3;
    // The label starts 1 mm in and is 2 mm narrower than the band, which leaves 1 mm free on each
    // side.
    ligne->Largeur = largeur - 2;
    ligne->Hauteur = 3.5;
    ligne->Police.setPointSize(8);
    ligne->RetourALaLigne = true;
    ligne->AutoEtirer = true;
    // The line is trimmed; the marker line is hidden and the next line starts a page.
    FLignes->AvantImpression = [ligne](TBande& bande, bool& Imprimer) {
        const QString texte = bande.LigneCourante().trimmed();
        // The test runs on the trimmed text, so "  #SDP " also breaks the page, while "#SDP 2"
        // prints as an ordinary line.
        if (texte == QLatin1String(MarqueurSautDePage)) {
            Imprimer = false;
            bande.Rapport().NouvellePage();
            return;
        }
        // The lambda holds the label pointer and not the form, because a preview may run the
        // report after the form is destroyed.
        ligne->Texte = texte;
    };

    FPied = r.AjouterBande(TTypeBandeRapport::BasDePage, QStringLiteral("QRBandPied"));
    FPied->Hauteur = 8;
    FPied->CadreHaut = true;
    auto* date = FPied->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataDate"));
    date->Donnee = TDonneeSystemeRapport::TDonnee::Date;
    date->Gauche = 0;
    date->Haut = 2;
    date->Largeur = 25;
    date->Police.setPointSize(10);
    auto* heure = FPied->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataHeure"));
    heure->Donnee = TDonneeSystemeRapport::TDonnee::Heure;
    heure->Texte = QStringLiteral("- ");
    heure->Gauche = 25;
    heure->Haut = 2;
    heure->Largeur = 25;
    heure->Police.setPointSize(10);
    auto* page = FPied->Ajouter<TDonneeSystemeRapport>(QStringLiteral("QRSysDataPage"));
    page->Donnee = TDonneeSystemeRapport::TDonnee::NumeroPage;
    page->Texte = QStringLiteral("Page - ");
    // The page number ends at the right margin: with a usable width of 190 mm it spans 150 to 190.
    page->Gauche = largeur - 40;
    page->Haut = 2;
    page->Largeur = 40;
    page->Alignement = TAlignementTexte::Droite;
    page->Police.setPointSize(10);
}

TFormQRTexte::~TFormQRTexte() = default;

void TFormQRTexte::DefinirTitre(const QString& Titre)
{
    FTitre->Texte = Titre;
    // The report title is separate from the label: it names the print job and appears in the error
    // messages.
    FRapport->Titre = Titre;
}

void TFormQRTexte::DefinirLignes(const QStringList& Lignes)
{
    FLignes->Lignes = Lignes;
}

// ---- Printing services shared by the listings ----

void TQRTexte::EnregistrerApercu(TApercuRapport Apercu)
{
    std::lock_guard<std::mutex> verrou(gVerrouApercu);
    ApercuEnregistre() = std::move(Apercu);
}

bool TQRTexte::EstApercuEnregistre()
{
    std::lock_guard<std::mutex> verrou(gVerrouApercu);
    return bool(ApercuEnregistre());
}

void TQRTexte::Previsualiser(const std::shared_ptr<TRapport>& Rapport)
{
    TApercuRapport apercu;
    {
        std::lock_guard<std::mutex> verrou(gVerrouApercu);
        // The function is copied under the lock and called after it is released. A preview that
        // called EnregistrerApercu or EstApercuEnregistre while the lock was held would block on
        // this non-recursive mutex.
        apercu = ApercuEnregistre();
    }
    if (!apercu)
        throw EMoteurImpression(ceAutreErreur, QStringLiteral("aucune fenêtre d'aperçu"));
    Rapport->Prepare();
    apercu(Rapport);
}

void TQRTexte::ImprimerDirectement(TRapport& Rapport)
{
    Rapport.Prepare();
    // The page count means something only after Prepare, so this test cannot move above it.
    if (Rapport.Pages().NombrePages() == 0)
        throw EMoteurImpression(ceRienAImprimer, Rapport.Titre);
    QPrinter& imprimante = Imprimante().Printer();
    imprimante.setDocName(Rapport.Titre);
    if (!Rapport.Pages().Jouer(imprimante))
        throw EMoteurImpression(ceAutreErreur, QStringLiteral("impression de \"%1\" impossible").arg(Rapport.Titre));
}

void TQRTexte::EcrirePDF(TRapport& Rapport, const QString& Fichier)
{
    // Through the preview window's PDF writer, like every other document: same producer,
    // protection and compression switch.
    bool ecrit = false;
    // A protection failure and a plain false result both become ceEcritureImpossible, so callers
    // handle one exception type; the first carries the protection message, the second the file
    // name.
    try {
        ecrit = ExporterQuickRepPDF(Rapport, Fichier);
    } catch (const EProtectionPDF& e) {
        throw EMoteurImpression(ceEcritureImpossible, e.Message());
    }
    if (!ecrit)
        throw EMoteurImpression(ceEcritureImpossible, Fichier);
}

// ---- The component ----

TQRTexte::TQRTexte() = default;

void TQRTexte::Imprimer()
{
    auto form = std::make_unique<TFormQRTexte>();
    form->DefinirTitre(Titre);
    form->DefinirLignes(Donnees);
    // The preview receives the shared pointer and may outlive the form, whereas direct printing
    // finishes before the form is destroyed and needs only a reference.
    if (Apercu)
        Previsualiser(form->QuickRep());
    else
        ImprimerDirectement(*form->QuickRep());
}

void TQRTexte::ExportPDF(const QString& Fichier)
{
    TFormQRTexte form;
    form.DefinirTitre(Titre);
    form.DefinirLignes(Donnees);
    EcrirePDF(*form.QuickRep(), Fichier);
}
