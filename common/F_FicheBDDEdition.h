// The base form of the printed listings: it fills the page header with the firm and dossier names,
// shrinks amounts that do not fit their column (from their size down to 6, then without blanks,
// each band printing again with its own sizes), prints the edition date and time only when the
// dossier asks for it, names the generated document with the document mask of its function code,
// and files or mails the generated document from the preview.
//
// A descendant builds its report, sets its bands' own handlers, then hands it to DeclarerEdition,
// which declares it as the window's report and wires it.
#pragma once
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "forms/U_FicheBDD.h"

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QRadioButton;
class TEtiquetteRapport;
class TRapport;

struct TComposantMilliard {
    qreal TaillePoliceOrigine = 0;
    TEtiquetteRapport* Composant = nullptr;
    // The label's source and text before its blanks were removed (only when they were).
    bool TexteRemplace = false;
    int SourceOrigine = 0;
    QString TexteOrigine;
};
using TTabComposantMilliard = std::vector<TComposantMilliard>;

class TFicheBDDEdition : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFicheBDDEdition(QWidget* parent = nullptr);
    ~TFicheBDDEdition() override;

    TMasqueDocument& MasqueDocument() { return FMasqueDocument; }
    const QString& FctCode() const { return FFctCode; }
    void SetFctCode(const QString& Valeur) { FFctCode = Valeur; }
    bool EnteteAuto() const { return FEnteteAuto; }
    void SetEnteteAuto(bool Valeur) { FEnteteAuto = Valeur; }
    bool GestionMilliard() const { return FGestionMilliard; }
    void SetGestionMilliard(bool Valeur) { FGestionMilliard = Valeur; }
    const TTabComposantMilliard& TabComposantsMilliard() const { return FTabComposantsMilliard; }
    int IdentifiantGedEdition() const { return FIdentifiantGedEdition; }

    // Declares the report as the window's and wires it: every band sizes its amount labels after
    // its own before-print handler and gives them their sizes back after its after-print handler;
    // the date and time fields ("QRSysDataDate...", "QRSysDataHeure...") print only when the
    // edition date shows; the header is filled when EnteteAuto.
    void DeclarerEdition(std::shared_ptr<TRapport> Rapport);

    // Fills and lays out the page header: firm name in the left frame, dossier name in the middle
    // one, the frames as tall as the tallest wrapped name. The frames, then the names, the page
    // label and the page's system data are brought to the front of their band, so that the texts
    // are drawn over the frames.
    void RemplirEntete();
    // The width (mm) of the text on one line in the font (Largeur 0), or the height of the text
    // wrapped to Largeur mm.
    static double DimensionTexte(const QString& Texte, const QFont& Police, double Largeur);
    // The label's text and its margin are wider than the label.
    bool EstLibelleTropLarge(const TEtiquetteRapport& Libelle) const;
    void AjusterMontantLarge(TEtiquetteRapport& Libelle);
    void RestaurerPolices();
    void ConfigurerDatesEdition();
    void FiltrerDateEdition(QString& Texte) const;
    // Names the documents by the mask, gives the print-choice window its settings and the preview
    // the dossier's address; for a firm working with the client service, a dossier whose client
    // record has no identifier there loses the filing handler (a failing exchange raises EGestion).
    void PreparerPrevisualisation(TFormPrevisuGen* FormPrevisuGen);
    void ClasserEditionGed(TFormPrevisuGen* Sender, const QString& Fichier, TChoixUtilImpression ChoixUtilImpression,
                           bool FichierCertifie);
    void EnvoyerEditionMail(TFormPrevisuGen* Sender, const QString& EMail, const QString& Fichier);
    // The document-store controls of the print-choice window for a function code (any control
    // may be null).
    static void ConfigurerControlesGed(const QString& CodeFonction, QCheckBox* CheckBoxGed, QRadioButton* RadioButtonGedAuto,
                                       QRadioButton* RadioButtonGedManuel, QWidget* GroupBoxCertifier, QWidget* Image);

    // The rights check of the connected collaborator on the open dossier for a function code,
    // which the rights layer declares; without it no function is granted.
    static void DefinirAccesFonction(std::function<bool(const QString& CodeFonction)> Acces);

private:
    void RetirerClassementSansFicheOxa(TFormPrevisuGen& Previsu);
    TMasqueDocument FMasqueDocument;
    QString FFctCode;
    bool FEnteteAuto = true;
    bool FGestionMilliard = false;
    TTabComposantMilliard FTabComposantsMilliard;
    int FIdentifiantGedEdition = 0;
};
