// The generic preview window ("Prévisualisation"): shows one report, or a list of reports walked
// as documents 1 to n, page by page with zoom, and sends them where the user asks through the
// output-choice dialog: printer (with a page range), PDF file, e-mail (through the mail routine
// or the caller's handler) and the document store (the caller's handler). It also writes PDF
// files without being shown (ExporterQuickRepPDF). TGestionBoutonPrevGen adds up to five
// buttons of a caller.
#pragma once
#include "forms/U_KweMultiEcrans.h"
#include "forms/U_Test.h"
#include "printing/apercu/F_ChoixImpression.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class QWidget;
class TFormPrevisuGen;
class TQRPreview;
class TRapport;
class TAttente;
class TWPPDFPrinterOrientable;

using TSurGEDClickEvnt = std::function<void(TFormPrevisuGen* Sender, const QString& Fichier,
                                            TChoixUtilImpression ChoixUtilImpression, bool FichierCertifie)>;
using TSurMailClickEvnt = std::function<void(TFormPrevisuGen* Sender, const QString& EMail,
                                             const QString& Fichier)>;
using TSurAvantImprimerEtat = std::function<void(int Numero, TRapport* QuickRep)>;

class TFormPrevisuGen : public TFicheMacro {
    Q_OBJECT
public:
    // "Erreur lors de l'initialisation de l'imprimante (%s) !" when the output dialog fails.
    explicit TFormPrevisuGen(QWidget* parent = nullptr);
    ~TFormPrevisuGen() override;

    bool Boutons(int Index) const;
    // Shows or hides the caller button Index (1 to 5); ERangeError outside.
    void SetBoutons(int Index, bool Visible);
    const TSurGEDClickEvnt& SurGEDClick() const { return FSurGEDClick; }
    // Enables the dialog's document-store choices exactly when a handler is given.
    void SetSurGEDClick(TSurGEDClickEvnt Evenement);
    TSurMailClickEvnt SurMailClick;
    TSurAvantImprimerEtat SurAvantImprimerEtat;
    QString AdresseEMailDest;
    // The documents (not owned); empty in single-report use. Set before the window is shown.
    std::vector<TRapport*> ListeQuickReports;

    int NumeroEtat() const { return FNumeroEtat; }
    void SetNumeroEtat(int Valeur);
    TRapport* QuickRepActif() const { return FQuickRepActif; }
    // The report shown; the caption becomes its title ("Prévisualisation" when empty).
    void SetQuickRepActif(TRapport* Rapport);
    // The same for a report the window keeps alive as long as it shows it.
    void SetQuickRepPartage(std::shared_ptr<TRapport> Rapport);
    TFormChoixImpression* FormChoixImpression() const { return FFormChoixImpression; }
    TQRPreview* QRPreview() const { return FQRPreview; }
    // Pages of the report shown.
    int NombrePages() const { return FNbPages; }
    int NombreDocuments() const;

    // Navigation, as the buttons do.
    void AfficherPage(int Page);
    void Premier();
    void Precedent();
    void Suivant();
    void Dernier();
    // Zoom, as the menu entries do.
    void ZoomAutomatique();
    void ZoomMinimum();
    void ZoomMaximum();
    void ZoomAvant();
    void ZoomArriere();
    // A click on the page: zoom brought into 30..200, then left +10, right -10.
    void ClicApercu(Qt::MouseButton Bouton);

    // The "Imprimer" button: output-choice dialog, then every chosen output, each one whatever
    // befalls another; the error of a single output chosen goes on to the caller as it is, those
    // of several together, naming each output not made with its error and those made. While a
    // report is being prepared: "Impression impossible, l'édition est en cours de chargement !"
    // instead.
    void Imprimer();
    // True while the window prepares a report (the status bar shows the progress, "Imprimer" and
    // "Copier" are disabled).
    bool EstEnChargement() const { return FPreparations > 0; }
    // Where the window was placed when shown (over the monitor of the active window).
    const TFormMultiEcrans& Placement() const { return FPlacement; }
    // Prints the shown report, or every report of the list (only report 0 with a range), on the
    // application's printer; 0 and 0 = all pages. Failures are shown, then raised again.
    void ImprimerEtats(int Premiere, int Derniere);
    // Writes the shown report, or every report of the list, as one PDF file. GestMotDePasse is
    // accepted and ignored. With Certifier the file is then sealed (CertifierFichier, whose
    // EGestionKWEQuenset goes on to the caller, the PDF left as written).
    bool ExportQuickRepFichierPDF(const QString& MotDePasse, const QString& Fichier, bool GestMotDePasse,
                                  bool Certifier, bool GererOuvrirPDF);
    // "Copier dans le presse-papier..." (and a click on "Copier"): the shown report as text
    // (see TTexteExportFilter), through "export.csv" in the temporary folder, each ";" made a
    // TAB, on the clipboard.
    void CopierTexte();
    // "Exporter dans un fichier texte...": the save dialog ("SaveDialogTexte"), then the shown
    // report as text in the chosen file, each ";" made a TAB, and "Export terminé !".
    void ExporterFichierTexte();
    // The PDF writer of the window (protection, compression).
    TWPPDFPrinterOrientable& WPPDFPrinter() { return *FWPPDFPrinter; }
    // The file written by the last e-mail or document-store output.
    const QString& DernierFichierTemporaire() const { return FDernierFichierTemporaire; }

protected:
    void DoShow() override;
    void DoActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Construire();
    QToolButton* Bouton(const QString& nom, const QString& texte, const QString& aide);
    void ActualiserPages();
    // Prepares the report when it has no page yet.
    void PreparerSiNecessaire(TRapport* Rapport);
    // Prepares the report while the status bar shows the progress and the loading text, the
    // event loop running (user input held back) so that the window keeps drawing itself.
    void PreparerEtat(TRapport* Rapport);
    void AfficherChargement(bool EnCours);
    // Keys of the page and document edits; true when consumed.
    bool ToucheEdition(QLineEdit* Edit, QKeyEvent* e);
    void ValiderEdition(QLineEdit* Edit);
    void Fermer();
    void ActualiserLargeurBarreUtil();
    void AjouterPages(TRapport* Rapport);
    // The PDF file output; gives the file written (empty when the person would not replace an
    // existing one).
    QString SortiePDF();
    void SortieMail();
    void SortieGED(TChoixUtilImpression Choix);
    void CopierImagePage();
    // The shown report written to Fichier by the text export filter, read back, each ";" made
    // a TAB: the text.
    QString ExporterTexte(const QString& Fichier);
    // The same through a file of the user's private temporary folder.
    QString ExporterTextePrive();

    TFormChoixImpression* FFormChoixImpression = nullptr;   // Qt child
    TQRPreview* FQRPreview = nullptr;
    QLineEdit* EditPage = nullptr;
    QLineEdit* EditDoc = nullptr;
    QLabel* StaticTextNbPages = nullptr;
    QLabel* StaticTextNbDoc = nullptr;
    QWidget* ToolBarUtil = nullptr;
    QToolButton* ToolButtonImprimer = nullptr;
    QToolButton* ToolButtonCopier = nullptr;
    QToolButton* ToolButtonFermer = nullptr;
    QStatusBar* StatusBarPrevu = nullptr;
    QLabel* PanneauProgression = nullptr;      // panel 0
    QLabel* PanneauEtat = nullptr;             // panel 1
    TAttente* AttentePreparerEtat = nullptr;   // Qt child
    std::unique_ptr<TWPPDFPrinterOrientable> FWPPDFPrinter;

    TSurGEDClickEvnt FSurGEDClick;
    std::array<bool, 5> FBoutons{};
    TRapport* FQuickRepActif = nullptr;
    std::shared_ptr<TRapport> FRapportPartage;
    int FNumeroEtat = -1;
    int FNbPages = 0;
    int FPreparations = 0;                     // preparations in progress
    TFormMultiEcrans FPlacement;
    bool FPlacementAAppliquer = false;
    QString FDernierFichierTemporaire;
};

// Adds a caller's buttons (up to five, with their hints and images) to a preview window.
class TGestionBoutonPrevGen : public QObject {
    Q_OBJECT
public:
    explicit TGestionBoutonPrevGen(QObject* aOwner = nullptr) : QObject(aOwner) {}
    // Index 0 to 4 stand for SurClickBouton1 to SurClickBouton5 (and HintBouton1 to 5).
    std::array<std::function<void(QObject* Sender)>, 5> SurClickBouton;
    std::array<QString, 5> HintBouton;
    // Image of each button, in order.
    QList<QIcon> Images;

    void AffilierPrev(TFormPrevisuGen& FormPrevisu) const;
};

// Opens a preview window of the report without waiting, owned by the modal window that runs, if
// any (see ParentPrevisu); the window frees itself when closed (the text listings' preview).
TFormPrevisuGen* OuvrirPrevisuGen(std::shared_ptr<TRapport> Rapport);
// The window a preview opened for Voulue belongs to: Voulue itself, unless a modal window runs
// that Voulue is not part of (the quick-entry window runs modal, the printout's form is hidden
// beside it); the preview then joins that modal window, so that it opens in front of it and takes
// clicks and keys while the modal loop runs. Voulue may be null (a preview of its own).
QWidget* ParentPrevisu(QWidget* Voulue);

// Writes the report to Fichier as PDF through a preview window that is never shown.
bool ExporterQuickRepPDF(TRapport& QuickRep, const QString& Fichier);
