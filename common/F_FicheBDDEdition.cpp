/*
 * Gives a form its printing behaviour: it prepares a report before it prints and connects the
 * preview to document filing and e-mail. DeclarerEdition is the entry point and registers the
 * report first, because the later steps find it through QuickRep(). It then wraps the bands' print
 * handlers, so that amounts too wide for their label shrink before a band prints and get their
 * look back after it, lays out the page header and ties the date fields to a display setting. The
 * constructor installs the preview handlers, which run later when the user previews, files or
 * mails. The function access test is shared by all forms of the process.
 */
#include "common/F_FicheBDDEdition.h"

#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWEType.h"
#include "platform/report/Rapport.h"
#include "platform/report/Rapport_MiseEnPage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "printing/apercu/F_ChoixImpression.h"
#include "printing/apercu/F_PrevisuGen.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

// Screen pixels of the form's design (96 per inch) in millimetres.
constexpr double MmParPixelFicheBDDEdition = 25.4 / 96.0;
// Layout figures below are given in design pixels and converted here: 96 pixels are 25.4 mm, so 5
// pixels are about 1.32 mm and 33 about 8.73 mm.
double PixelsFicheBDDEdition(double Pixels) { return Pixels * MmParPixelFicheBDDEdition; }

// Holds the one access test of the process, created on first use. It is empty until
// DefinirAccesFonction sets it, and ConfigurerControlesGed treats empty as a refusal.
std::function<bool(const QString&)>& AccesFonctionFicheBDDEdition()
{
    static std::function<bool(const QString&)> acces;
    return acces;
}

// A prefix is enough, so numbered copies of a component such as "QRLabelNomCabinet2" match too.
bool NomCommenceParFicheBDDEdition(const TElementRapport& e, const char* Prefixe)
{
    return e.Nom.startsWith(QLatin1String(Prefixe), Qt::CaseInsensitive);
}

// The header's components, found on the page header bands.
struct TEnteteFicheBDDEdition {
    // These pointers own nothing: the elements belong to the report's bands. One that was not
    // found stays null, and RemplirEntete skips the steps that need it.
    TEtiquetteRapport *Cabinet = nullptr, *Dossier = nullptr, *Page = nullptr;
    TFormeRapport *CadreGauche = nullptr, *CadreMilieu = nullptr, *CadreDroit = nullptr;
    TDonneeSystemeRapport* DonneeSysteme = nullptr;   // page number or date
};

// Labels are recognised by name or text, frames by position. When several elements fit the same
// role, the last one met is kept.
TEnteteFicheBDDEdition TrouverEnteteFicheBDDEdition(const TRapport& Rapport)
{
    TEnteteFicheBDDEdition t;
    for (const auto& b : Rapport.Bandes()) {
        if (b->Type() != TTypeBandeRapport::HautDePage)
            continue;
        for (const auto& e : b->Elements()) {
            if (auto* l = dynamic_cast<TEtiquetteRapport*>(e.get())) {
                if (NomCommenceParFicheBDDEdition(*l, "QRLabelNomCabinet"))
                    t.Cabinet = l;
                else if (NomCommenceParFicheBDDEdition(*l, "QRLabelNomDossier"))
                    t.Dossier = l;
                else if (KWEChaine::RetirerEspaces(l->Texte).toUpper().trimmed() == QLatin1String("PAGE:"))
                    t.Page = l;
            } else if (auto* d = dynamic_cast<TDonneeSystemeRapport*>(e.get())) {
                t.DonneeSysteme = d;
            } else if (auto* f = dynamic_cast<TFormeRapport*>(e.get()); f && f->Haut <= PixelsFicheBDDEdition(5)) {
                // The left edge decides the role: up to 5 pixels is the left frame, below 600
                // (158.75 mm) the middle one, beyond that the right one.
                if (f->Gauche <= PixelsFicheBDDEdition(5))
                    t.CadreGauche = f;
                else if (f->Gauche < PixelsFicheBDDEdition(600))
                    t.CadreMilieu = f;
                else
                    t.CadreDroit = f;
            }
        }
    }
    return t;
}

// Draws a header component last among its band's elements, over the frames it lies on.
void AuPremierPlanEnteteFicheBDDEdition(TElementRapport* Element)
{
    // A null element or one without a band is ignored, so callers may pass a component that was
    // not found.
    if (Element && Element->Bande())
        Element->Bande()->AuPremierPlan(Element);
}

// A name label in its frame: wrapped, the frame growing to the wrapped height when needed.
void PlacerNomEnteteFicheBDDEdition(TEtiquetteRapport& Libelle, TFormeRapport& Cadre, const QString& Nom)
{
    Libelle.RetourALaLigne = true;
    Libelle.AutoEtirer = true;
    Libelle.Texte = Nom;
    // The label must print the text just given, whatever source it had in the design.
    Libelle.Source = TEtiquetteRapport::TSource::Texte;
    // Measured at the width the label receives further down, so that the line count matches what
    // will be printed.
    const double hauteur = TFicheBDDEdition::DimensionTexte(Nom, Libelle.Police, Cadre.Largeur - PixelsFicheBDDEdition(5));
    // The frame grows when the name does not fit on one line and its wrapped lines exceed the
    // frame. In a frame of 8.73 mm, two lines of 4 mm (8 mm) change nothing; three lines make it
    // 12 mm high and move the label up to 1 pixel from the top.
    if (Cadre.Largeur < TFicheBDDEdition::DimensionTexte(Nom, Libelle.Police, 0) && Cadre.Hauteur < hauteur) {
        Libelle.Haut = PixelsFicheBDDEdition(1);
        Cadre.Hauteur = hauteur;
    }
    Libelle.Gauche = Cadre.Gauche + PixelsFicheBDDEdition(5);
    Libelle.Largeur = Cadre.Largeur - PixelsFicheBDDEdition(5);
    // Comes after the callers have raised the frame, otherwise the frame would cover the name.
    AuPremierPlanEnteteFicheBDDEdition(&Libelle);
}

}   // namespace

TFicheBDDEdition::TFicheBDDEdition(QWidget* parent) : TFicheBDD(parent)
{
    SurPrevisualiser = [this](TFormPrevisuGen* f) { PreparerPrevisualisation(f); };
    // Without a filing program no handler is set, and PreparerPrevisualisation tests for that
    // handler before it sets up the filing controls.
    if (ObtenirProgrammeGed() != 0)
        SurGEDClick = [this](TFormPrevisuGen* s, const QString& f, TChoixUtilImpression c, bool cert) {
            ClasserEditionGed(s, f, c, cert);
        };
    SurMailClick = [this](TFormPrevisuGen* s, const QString& m, const QString& f) { EnvoyerEditionMail(s, m, f); };
}

TFicheBDDEdition::~TFicheBDDEdition() = default;

void TFicheBDDEdition::DefinirAccesFonction(std::function<bool(const QString&)> Acces)
{
    // Replaces the test for all forms at once; passing an empty function amounts to refusing
    // access.
    AccesFonctionFicheBDDEdition() = std::move(Acces);
}

void TFicheBDDEdition::DeclarerEdition(std::shared_ptr<TRapport> Rapport)
{
    // Must come first: RemplirEntete and ConfigurerDatesEdition work on QuickRep() and do nothing
    // without a report. The report is used right after, so it must not be null.
    DeclarerQuickRep(Rapport);
    for (const auto& b : Rapport->Bandes()) {
        TBande* bande = b.get();
        // The handler already on the band is captured and runs first, since it may fill the labels
        // or cancel the band; amounts are measured after it, on their final text. Declaring the
        // same report again would wrap the wrapper. The closures hold this form, which must
        // outlive the printing.
        bande->AvantImpression = [this, bande, avant = bande->AvantImpression](TBande& Bande, bool& Imprimer) {
            if (avant)
                avant(Bande, Imprimer);
            if (!Imprimer)
                return;
            for (const auto& e : bande->Elements())
                if (auto* l = dynamic_cast<TEtiquetteRapport*>(e.get()))
                    AjusterMontantLarge(*l);
        };
        // Restores whether or not the band was printed, so the next record starts from the
        // designed font and text.
        bande->ApresImpression = [this, apres = bande->ApresImpression](TBande& Bande, bool Imprimee) {
            if (apres)
                apres(Bande, Imprimee);
            RestaurerPolices();
        };
    }
    if (FEnteteAuto)
        RemplirEntete();
    // Its wrapper is added last and so runs first at print time: the dates are shown or hidden
    // before the band's earlier handlers, which may still change that.
    ConfigurerDatesEdition();
    // A newly declared report has not been filed yet; ClasserEditionGed sets the identifier.
    FIdentifiantGedEdition = 0;
}

// Two measures in one, both in millimetres: with a width of zero or less, the length of the text
// on one line; with a positive width, the height of the text wrapped to it. Three lines of 4.5 mm
// give 13.5.
double TFicheBDDEdition::DimensionTexte(const QString& Texte, const QFont& Police, double Largeur)
{
    const MesureRapport::TMetriquesPolice& m = MesureRapport::Metriques(Police);
    if (Largeur <= 0)
        return m.Largeur(Texte) / MesureRapport::DpParMm;
    return MesureRapport::Couper(Texte, Police, Largeur, true).size() * m.LigneMm;
}

bool TFicheBDDEdition::EstLibelleTropLarge(const TEtiquetteRapport& Libelle) const
{
    // Two pixels, about 0.53 mm, are added as a margin, so a text that just touches the label's
    // edge already counts as too wide. QuickRep() is used unchecked here; AjusterMontantLarge
    // tests it first.
    return DimensionTexte(Libelle.TexteAImprimer(*QuickRep()), Libelle.Police, 0) + PixelsFicheBDDEdition(2) > Libelle.Largeur;
}

// Makes a wide amount fit in two stages, a smaller font and then no blanks, and notes what it
// changed for RestaurerPolices. Texts that are not numbers are left as they are, as are amounts
// that fit.
void TFicheBDDEdition::AjusterMontantLarge(TEtiquetteRapport& Libelle)
{
    if (!FGestionMilliard || !QuickRep())
        return;
    const QString texte = Libelle.TexteAImprimer(*QuickRep());
    if (!KWEChaine::EstUnEntierFlottant(texte) || !EstLibelleTropLarge(Libelle))
        return;
    TComposantMilliard c;
    // The size is noted before the loop alters it.
    c.TaillePoliceOrigine = Libelle.Police.pointSizeF();
    c.Composant = &Libelle;
    // One point at a time while the size is above 6: 9 goes to 8, 7, 6 and stops, 8.5 may end at
    // 5.5.
    while (EstLibelleTropLarge(Libelle) && Libelle.Police.pointSizeF() > 6)
        Libelle.Police.setPointSizeF(Libelle.Police.pointSizeF() - 1);
    // Last resort: the blanks between groups of digits go, "1 234 567,00" becoming "1234567,00".
    // The label's source is switched to plain text so that this string is printed, hence source
    // and text are both saved.
    if (EstLibelleTropLarge(Libelle)) {
        c.TexteRemplace = true;
        c.SourceOrigine = int(Libelle.Source);
        c.TexteOrigine = Libelle.Texte;
        Libelle.Source = TEtiquetteRapport::TSource::Texte;
        Libelle.Texte = KWEChaine::RetirerEspaces(texte);
    }
    FTabComposantsMilliard.push_back(c);
}

// Undoes AjusterMontantLarge for the labels it recorded. Emptying the list matters: an entry left
// over would put an old text back on a label after a later band.
void TFicheBDDEdition::RestaurerPolices()
{
    if (!FGestionMilliard)
        return;
    for (const TComposantMilliard& c : FTabComposantsMilliard) {
        c.Composant->Police.setPointSizeF(c.TaillePoliceOrigine);
        if (c.TexteRemplace) {
            c.Composant->Source = TEtiquetteRapport::TSource(c.SourceOrigine);
            c.Composant->Texte = c.TexteOrigine;
        }
    }
    FTabComposantsMilliard.clear();
}

void TFicheBDDEdition::RemplirEntete()
{
    TRapport* rapport = QuickRep();
    if (!rapport)
        return;
    // Found again at each call, so the layout works on the report currently declared.
    TEnteteFicheBDDEdition t = TrouverEnteteFicheBDDEdition(*rapport);
    if (t.Cabinet && t.CadreGauche) {
        // The order sets the drawing: the frame comes forward first, then
        // PlacerNomEnteteFicheBDDEdition puts the name over it.
        AuPremierPlanEnteteFicheBDDEdition(t.CadreGauche);
        t.CadreGauche->Haut = 0;
        t.CadreGauche->Hauteur = PixelsFicheBDDEdition(33);
        // At least 300 pixels (79.4 mm) wide; a wider design keeps its width.
        t.CadreGauche->Largeur = std::max(t.CadreGauche->Largeur, PixelsFicheBDDEdition(300));
        PlacerNomEnteteFicheBDDEdition(*t.Cabinet, *t.CadreGauche, NomCabinetEnCours());
    }
    if (t.CadreDroit) {
        t.CadreDroit->Haut = 0;
        t.CadreDroit->Hauteur = PixelsFicheBDDEdition(33);
        // The left frame may just have grown for a long name; the right one follows so that their
        // lower edges line up.
        if (t.CadreGauche)
            t.CadreDroit->Hauteur = std::max(t.CadreDroit->Hauteur, t.CadreGauche->Hauteur);
        AuPremierPlanEnteteFicheBDDEdition(t.CadreDroit);
    }
    // The page label and the system data are raised after the right frame, which would otherwise
    // hide them.
    if (t.Page) {
        t.Page->AutoEtirer = true;
        AuPremierPlanEnteteFicheBDDEdition(t.Page);
    }
    AuPremierPlanEnteteFicheBDDEdition(t.DonneeSysteme);
    if (t.CadreMilieu) {
        t.CadreMilieu->Haut = 0;
        t.CadreMilieu->Hauteur = PixelsFicheBDDEdition(33);
        // A middle frame starting before 300 pixels would run into the widened left frame, so it
        // moves to 305. Its width then stops 5 pixels short of the right frame: with that one at
        // 620, 620 - 305 - 5 leaves 310.
        if (t.CadreMilieu->Gauche < PixelsFicheBDDEdition(300)) {
            t.CadreMilieu->Gauche = PixelsFicheBDDEdition(305);
            if (t.CadreDroit)
                t.CadreMilieu->Largeur = t.CadreDroit->Gauche - t.CadreMilieu->Gauche - PixelsFicheBDDEdition(5);
        }
        if (t.Dossier) {
            AuPremierPlanEnteteFicheBDDEdition(t.CadreMilieu);
            PlacerNomEnteteFicheBDDEdition(*t.Dossier, *t.CadreMilieu, NomDossierEnCours());
            // The name may have raised the middle frame, so heights are compared once more: the
            // middle takes at least the left one's height, the right at least the middle's.
            if (t.CadreGauche)
                t.CadreMilieu->Hauteur = std::max(t.CadreMilieu->Hauteur, t.CadreGauche->Hauteur);
            if (t.CadreDroit)
                t.CadreDroit->Hauteur = std::max(t.CadreDroit->Hauteur, t.CadreMilieu->Hauteur);
        }
    }
}

void TFicheBDDEdition::ConfigurerDatesEdition()
{
    TRapport* rapport = QuickRep();
    if (!rapport)
        return;
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    for (const auto& b : rapport->Bandes()) {
        std::vector<TDonneeSystemeRapport*> dates;
        for (const auto& e : b->Elements()) {
            if (auto* d = dynamic_cast<TDonneeSystemeRapport*>(e.get());
                d && (NomCommenceParFicheBDDEdition(*d, "QRSysDataDate") || NomCommenceParFicheBDDEdition(*d, "QRSysDataHeure")))
                dates.push_back(d);
            else if (auto* l = dynamic_cast<TEtiquetteRapport*>(e.get()); l && NomCommenceParFicheBDDEdition(*l, "QRLabelNomCabinet"))
                l->Visible = !m->ModeAccesClient() || m->AccesCollabDalvis;
        }
        if (dates.empty())
            continue;
        // The report's system data has no print handler of its own: the band decides, before it
        // prints, whether its date and time fields show.
        b->AvantImpression = [this, dates, avant = b->AvantImpression](TBande& Bande, bool& Imprimer) {
            // Any non-empty text would do: FiltrerDateEdition empties it when dates are not
            // wanted, and the result decides. As this runs at print time, a setting changed after
            // the declaration still counts.
            QString texte = QStringLiteral("x");
            FiltrerDateEdition(texte);
            for (TDonneeSystemeRapport* d : dates)
                d->Visible = !texte.isEmpty();
            if (avant)
                avant(Bande, Imprimer);
        };
    }
}

// An emptied text means "do not show"; the band handler set in ConfigurerDatesEdition reads it
// that way.
void TFicheBDDEdition::FiltrerDateEdition(QString& Texte) const
{
    if (!AfficherDateEdition())
        Texte.clear();
}

void TFicheBDDEdition::PreparerPrevisualisation(TFormPrevisuGen* Previsu)
{
    if (!Previsu)
        return;
    if (TFormChoixImpression* choix = Previsu->FormChoixImpression()) {
        const TAppli applis = ApplisEnCours();
        // When both applications are active, the accounting path wins; with neither, the path is
        // empty.
        choix->SetCheminEtats(applis.Contient(aCompta) ? QStringLiteral("Software\\MERIL-TASKA\\PymCompta\\ChoixImpression")
                              : applis.Contient(aPaie) ? QStringLiteral("Software\\MERIL-TASKA\\PymPaie\\ChoixImpression")
                                                        : QString());
    }
    if (EstDossierOuvert()) {
        // Must precede the test on SurGEDClick below, because it may remove that handler and with
        // it the reason to set up the filing controls.
        if (EstCabinetOxaClient(QString()))
            RetirerClassementSansFicheOxa(*Previsu);
        const QString email = EmailDossierEnCours();
        if (TFormChoixImpression* choix = Previsu->FormChoixImpression();
            choix && (Previsu->SurGEDClick() || DataModuleBDDCommun()->ModeAccesClient())) {
            // The controls are looked up by object name. One that is missing gives null, which
            // ConfigurerControlesGed accepts.
            ConfigurerControlesGed(FFctCode, choix->findChild<QCheckBox*>(QStringLiteral("CheckBoxGED")),
                                   choix->findChild<QRadioButton*>(QStringLiteral("RadioButtonGEDAuto")),
                                   choix->findChild<QRadioButton*>(QStringLiteral("RadioButtonGEDManuel")),
                                   choix->findChild<QCheckBox*>(QStringLiteral("CheckBoxCertifier")), nullptr);
            choix->SetEmailDossier(email);
        }
        Previsu->AdresseEMailDest = email;
    } else {
        // Filing needs an open dossier, so the handler is taken away without one.
        Previsu->SetSurGEDClick(nullptr);
    }
    if (Previsu->ListeQuickReports.empty()) {
        // For a single report, the preview's active one comes before the form's own; there may be
        // neither.
        if (TRapport* r = Previsu->QuickRepActif() ? Previsu->QuickRepActif() : QuickRep())
            r->Titre = FMasqueDocument.NomDocument(FFctCode, r->Titre);
    } else {
        // The name is worked out once from the first report's title and given to the whole list,
        // so that the set carries one document name.
        const QString nom = FMasqueDocument.NomDocument(FFctCode, Previsu->ListeQuickReports.front()->Titre);
        for (TRapport* r : Previsu->ListeQuickReports)
            r->Titre = nom;
    }
}

void TFicheBDDEdition::RetirerClassementSansFicheOxa(TFormPrevisuGen& Previsu)
{
    try {
        auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
        // Without a usable connection, or when the base is not a BaseOxaClientNomade, nothing can
        // be concluded and filing stays available.
        if (!connexion || !connexion->MySqlAccessible() || !connexion->Connecter() || !connexion->BaseOxaClientNomade())
            return;
        const TypeIDossier fiche = connexion->GetDossier(AdrCodeEnCours());
        // The server answered but knows no record for this address code: filing is withdrawn from
        // the preview.
        if (fiche.AdrId.isEmpty())
            Previsu.SetSurGEDClick(nullptr);
    } catch (const std::exception& e) {
        // Failures in the exchange are turned into an EGestion that says where they arose, so the
        // preparation of the preview stops with a readable message.
        throw EGestion(QStringLiteral("Erreur lors de la communication avec OxaClient ! ") + QString::fromUtf8(e.what()));
    }
}

void TFicheBDDEdition::ClasserEditionGed(TFormPrevisuGen* Sender, const QString& Fichier, TChoixUtilImpression ChoixUtilImpression,
                                         bool FichierCertifie)
{
    QString titre;
    // The title comes from the first report of the preview's list, else from the form's report,
    // and if that is empty from the function's label.
    if (Sender && !Sender->ListeQuickReports.empty())
        titre = Sender->ListeQuickReports.front()->Titre;
    else if (QuickRep())
        titre = QuickRep()->Titre;
    if (titre.isEmpty())
        titre = LibelleFonctionCommun(FFctCode);
    TMagasinDocuments* magasin = MagasinDocuments();
    if (!magasin)
        throw EGestionErreur(QStringLiteral("Aucune GED n'est disponible pour classer le document !"));
    // One line per document, fields split by semicolons and certification last:
    // "bilan.pdf;Bilan;1" for a certified file.
    const QString ligne = Fichier + QLatin1Char(';') + titre + QLatin1Char(';') + (FichierCertifie ? u'1' : u'0');
    // The user's choice (automatic or manual filing, another dossier) goes to the store as the bits
    // of the choices.
    int options = 0;
    // Each choice sets the bit of its own rank: choices of rank 1 and 3 give 2 + 8 = 10. The loop
    // runs between two named values, so a choice added outside them would not be passed on.
    for (int c = cuiAucun; c <= cuiGEDAutreDossier; ++c)
        if (ChoixUtilImpression.Contient(TChoixEnumImpression(c)))
            options |= 1 << c;
    FIdentifiantGedEdition = magasin->ArchiverDocumentsGed(FFctCode, {ligne}, options, FMasqueDocument.DateGed(FFctCode));
}

void TFicheBDDEdition::EnvoyerEditionMail(TFormPrevisuGen*, const QString& EMail, const QString& Fichier)
{
    // The clock is read once, so the date and the time in the message belong to the same moment,
    // even around midnight.
    const TDateTime maintenant = Now();
    EnvoyerMail(EMail, QStringLiteral("Transfert d'une édition par e-mail"),
                QStringLiteral("Edition générée le %1 à %2.").arg(DateToStr(maintenant), FormatDateTime(FormatSettings().ShortTimeFormat, maintenant)),
                Fichier);
}

// Sets the filing controls in order of priority: access to the function first, then the filing
// program, then the client access mode. Each control may be null.
void TFicheBDDEdition::ConfigurerControlesGed(const QString& CodeFonction, QCheckBox* CheckBoxGed,
                                              QRadioButton* RadioButtonGedAuto, QRadioButton* RadioButtonGedManuel,
                                              QWidget* GroupBoxCertifier, QWidget*)
{
    const auto& acces = AccesFonctionFicheBDDEdition();
    // No test installed counts as no access. The three filing controls are greyed and the
    // certification control is left as it was.
    if (!acces || !acces(QStringLiteral("TGED"))) {
        for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxGed, RadioButtonGedAuto, RadioButtonGedManuel})
            if (w)
                w->setEnabled(false);
        return;
    }
    // The rules below apply to filing program 2; with another one the controls keep their state.
    if (ObtenirProgrammeGed() != 2)
        return;
    const bool accesClient = DataModuleBDDCommun()->ModeAccesClient();
    if (RadioButtonGedAuto)
        RadioButtonGedAuto->setEnabled(!accesClient);
    // A client neither sees nor uses manual filing, while the automatic choice above stays visible
    // but greyed.
    if (RadioButtonGedManuel) {
        RadioButtonGedManuel->setVisible(!accesClient);
        RadioButtonGedManuel->setEnabled(!accesClient);
    }
    // The box is greyed for a client and never enabled here, so a state set elsewhere is kept for
    // other users.
    if (CheckBoxGed && accesClient)
        CheckBoxGed->setEnabled(false);
    if (GroupBoxCertifier)
        GroupBoxCertifier->setVisible(!accesClient);
    if (CheckBoxGed) {
        QString chemin;
        int id = 0;
        bool automatique = false;
        TMagasinDocuments* magasin = MagasinDocuments();
        if (magasin)
            magasin->LirePlanClassement(CodeFonction, chemin, id, automatique);
        // Without a store the path stays empty, so the first text is chosen and the null store is
        // not used.
        CheckBoxGed->setToolTip(chemin.isEmpty() || !magasin ? QStringLiteral("Pas de plan de classement défini")
                                                             : magasin->FormaterCheminPlanClassement(chemin));
    }
}
