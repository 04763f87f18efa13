// The report engine: it loads a state (a ".cde" layout, a PDF document, a listing report named
// "*Class"), binds it to a data source (the caller's dataset, or a query it builds from the
// layout's header and the scope), prints it once per call under one process-wide lock and sends
// the pages to one destination. Band printing and pagination are in U_ImpressionCDE_Bandes.cpp;
// documents, PDF and listing states in U_ImpressionCDE_Sorties.cpp.
#pragma once
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/miseenpage/U_CreationComposants_Fichier.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class TDataSet;
class TExcelApplication;
class TEtatIntegrationQR;
class TFeuilleProgression;
class TKWEDataSet;
class TKWEQuery;
class TQRPageListCDE;
class TVisualisateurPDF;

// How amounts of the dynamic fields show their cents.
enum TTypeChampsVivants { tcvOrigine, tcvCts, tcvSansCts };
enum TExecutionMacro { emJamais, emImpression, emInteraction, emToujours };

class TImpressionCDE {
public:
    // MultiThread: an engine working outside the main thread; it refuses listing states and
    // prints PDF files on a PDF printer of its own.
    explicit TImpressionCDE(bool MultiThread = false);
    virtual ~TImpressionCDE();
    TImpressionCDE(const TImpressionCDE&) = delete;
    TImpressionCDE& operator=(const TImpressionCDE&) = delete;

    // ---- The layout (the bands own their components; the other lists refer to them) ----
    TListeComposants Composants;
    TListeBandes Bandes;
    TEnregHeader Header;
    QString NomFichier;     // the state file (see FichierSource)
    QString FichierStyle;   // empty: no style file
    // The engine's own PDF printer; nullptr: the shared ImprimantePDF().
    std::unique_ptr<TWPPDFPrinterOrientable> ImprimantePDFPropre;
    // The PDF printer components print on.
    TWPPDFPrinterOrientable& ImprimantePDFActive() const;

    TListeComposants& ComposantsVivants() { return FComposantsVivants; }
    TListeComposants& ComposantsOle() { return FComposantsOle; }
    // Break bands in pairs: start band at positions 1, 3, 5..., its end band just after.
    TListeBandes& ListeRuptures() { return FListeRuptures; }
    TCBande* BandeComplementaire() const { return FBandeComplementaire.get(); }

    // ---- Settings ----
    int NbPagesAvant = 0;
    TDestinationImpression DestImp = diPDF;
    QString FichierDestination;
    bool MultiThread = false;
    uint8_t TailleEtiq = 1;
    QString FichierMacro;
    QString Macro;
    QString MacroForcerCalculExcel;
    TExecutionMacro ExecutionMacro = emToujours;
    bool UtiliseCDEIndex = false;
    uint8_t Langue = 0;
    QString ContexteTraduction;
    bool GestionAutoPagination = true;
    bool GestionSpool = true;
    // A state that prints rows (a band state, a page-background state of one page per row)
    // given a data source without rows: true prints what the state has without them (the band
    // state's page header and footer), false raises ceRienAImprimer. A page-background state of
    // one page per row has nothing to print without rows either way.
    bool ImprimerSiVide = true;
    QProgressBar* BarreDeProgression = nullptr;   // not owned

    QString FichierSource() const { return NomFichier; }
    void SetFichierSource(const QString& Valeur);
    QString FichierSourceOrigine() const { return FFichierSourceOrigine; }
    // ";"-separated values of the break fields, outer first; rebuilds the engine's own query.
    QString Portee() const { return FPortee; }
    void SetPortee(const QString& Valeur);
    TDataSet* Donnees() const { return FDonnees; }
    // A caller's dataset is neither closed after printing nor freed by the engine.
    void SetDonnees(TDataSet* Valeur);
    TTypeChampsVivants TypeChampsVivants() const { return FTypeChampsVivants; }
    void SetTypeChampsVivants(TTypeChampsVivants Valeur);

    // ---- Events ----
    TComposantEvnt SurEvaluerDynas;                                    // given to every TCDyna
    std::function<double(const QString& Valeur)> SurRefsNonTrouvees;   // given to every formula
    TComposantEvnt SurEvaluerCommentaires;                             // given to every comment zone
    std::function<void(TCBande&)> SurImprimerBande;
    std::function<void(TImpressionCDE&)> SurApresChargement;
    std::function<void(TImpressionCDE&)> SurInitialiserSourceDeDonnees;
    std::function<void(TImpressionCDE&)> SurInteraction;

    // ---- State ----
    int NbPages = 0;
    int NbPagesReel() const { return FNbPagesReel; }
    int NumPageEnCoursImpression() const { return FNumPage; }
    QString FichierExcelEnPdf() const { return FFichierExcelEnPdf; }
    // A page-background state: no band, or band 1 of kind tbFDP.
    bool FDP() const;
    int NbChampsModifiables() const;
    int NbChampsInteractifs() const;
    bool Accessible() const { return NbChampsModifiables() > 0 || NbChampsInteractifs() > 0; }
    // The printable page in screen pixels: 1078 x 748 when the header is landscape.
    int HauteurPageOrg() const { return Header._Orientation == 1 ? 748 : 1078; }
    int LargeurPageOrg() const { return Header._Orientation == 1 ? 1078 : 748; }
    bool EtatVide() const { return FEtatVide; }
    TFormatEtat FormatEtat() const { return FormatEtatFichier(NomFichier); }
    TFormatEtat FormatEtatImpression();
    // The font the comment zones take from the style file; none without one.
    const std::optional<TPolice>& FontZoneCommentaire() const { return FFontZoneCommentaire; }
    // The thumbnail of a diNeant run (null until then).
    const QImage& BitMapEtiquette() const { return FBitMapEtiquette; }
    bool Termine() const { return FTermine; }
    TQRPageListCDE* PageListQR() const;

    // ---- Operations ----
    // Loads FichierSource (and its style file). Raises the reader's errors, ceQRNonMultiThread,
    // ceMauvaisFormat for a start break without end break.
    virtual void Charger();
    bool EtatCharge() const { return Bandes.NbComposants() > 0; }
    void Reinitialiser();
    // Sets up the data source: SurInitialiserSourceDeDonnees, then, without a dataset and with an
    // alias or a table in the header, a query of the engine's own on that logical database.
    void InitialiserSourceDeDonnees();
    // The data source; EMoteurImpression (ceErreurBDD) when there is none.
    TDataSet& VerifierSourceDeDonnees() const;
    // Prints once. Every failure leaves as an EMoteurImpression (others become
    // ceGenerationImpossible); Termine is true and the print lock free afterwards.
    void Imprimer(TFeuilleProgression* ProgressionImprimer = nullptr, const QString& TexteProgression = QString());
    // Charger (a listing state always, another only when nothing is loaded), the data source,
    // then Imprimer.
    virtual void Executer();

    void AffilierComposant(const std::shared_ptr<TCComposant>& Composant);
    // A background stamp of a page-background state goes under the texts of its band.
    void AffilierTampon(const std::shared_ptr<TCTampon>& Tampon, bool ArrierePlan);
    void RetirerComposant(TCComposant* Composant);
    // The header's comment file, comment folder, alias and table (at most 255 characters each).
    void ModifierFichierCommentaire(const QString& Fichier);
    void ModifierCheminCommentaire(const QString& Chemin);
    void ModifierAccesBDD(const QString& Alias, const QString& Table);
    void RafraichirLiensOLE();
    // Runs the state's macro (Macro: name and up to 15 arguments separated by ";") as
    // ExecutionMacro allows, after activating the add-in FichierMacro when one is named. A macro or
    // add-in the application does not run is logged and skipped.
    void ExecuterMacroXLS(TExcelApplication& ExcelApplication, bool Interaction);
    // Runs MacroForcerCalculExcel, when set, without arguments (the same rule for macros not run).
    void ForcerCalculExcel(TExcelApplication& ExcelApplication);

    // The query text of a band state with breaks, from the header and the scope.
    QStringList TexteRequete() const;

private:
    // Band printing (U_ImpressionCDE_Bandes.cpp).
    void ImprimerEtatCDE();
    void ImprimerEtatFondDePage();
    void ImprimerEtatDetail();
    void TraiterRupture(int Niveau);
    QString CleRupture(int Niveau) const;
    void ImprimerDetails();
    void ImprimerBandePaginee(TCBande& Bande);
    void CompleterPage();
    void CumulerCalculs(TCBande& Bande);
    void ImprimerSuiteCommentaires();
    bool ImprimerBande(int Y, TCBande& Bande, bool Fusion, TDataSet* Source);
    TCCommentaire* ZoneCommentaire() const;
    void NouvellePage(bool AvecTampons);
    void ImprimerTampons();
    void ImprimerComposant(TCComposant& Composant);
    void RemettreAZeroCalculs();
    void CreerBitmapEtiquette();
    bool EspacementSupplementaire(const TCBande& Bande) const;
    bool DebutDonnees() const;
    bool FinDonnees() const;
    void Progresser(int Pas);
    void OuvrirDestination(const QString& NomSpool, bool AvecPrevisualisateur);
    void FermerDestination();
    void AbandonnerDestination();

    // Other states (U_ImpressionCDE_Sorties.cpp).
    TFormatEtat ConvertirExcelEnPdf();
    void ImprimerEtatExcel();
    void ImprimerEtatWord();
    void ImprimerEtatPDF(TFeuilleProgression* Progression, const QString& Texte);
    void ImprimerEtatQR();
    void ImprimerEtatCmt();
    void FermerDestinationDocument(TWPPDFPrinterOrientable* PDF);
    TVisualisateurPDF& CreerPrevisualisateurPDF();
    void LibererPrevisualisateurPDF();
    void LancerMacro(TExcelApplication& ExcelApplication, const QString& Nom, const QStringList& Arguments);
    // The document component a converted workbook's pages are placed by: the first one anchored to
    // a style; nullptr without one (or when the workbook is not converted).
    TCComposant* ComposantOleAncre() const;
    // The components anchored to a style, drawn over page Page of a converted workbook.
    void ImprimerComposantsAncres(int Page);

    void ConstruireRequete();
    static QString NomSQL(const QString& Nom);

    TListeComposants FComposantsVivants;
    TListeComposants FComposantsOle;
    TListeBandes FListeRuptures;
    std::shared_ptr<TCBande> FBandeComplementaire;
    int FDetail = 0;   // position in Bandes of the first detail band; 0 when none

    QString FFichierSourceOrigine;
    QString FPortee;
    TDataSet* FDonnees = nullptr;
    // The engine's own dataset: a table object read in key order, or the query of a band state
    // with breaks (FRequetePropre, then the same object).
    std::unique_ptr<TKWEDataSet> FDonneesPropres;
    TKWEQuery* FRequetePropre = nullptr;
    TTypeChampsVivants FTypeChampsVivants = tcvOrigine;

    int FNbPagesReel = 0;
    int FNumPage = 0;
    int FY = 0;
    bool FEtatVide = false;
    bool FTermine = true;
    QString FFichierExcelEnPdf;
    bool FConversionExcelTentee = false;   // a workbook is converted once per engine
    std::optional<TPolice> FFontZoneCommentaire;
    QImage FBitMapEtiquette;
    std::unique_ptr<TEtatIntegrationQR> FIQR;
    std::unique_ptr<TVisualisateurPDF> FPrevisualisateurPDF;
    bool FGestionnairePrevu = false;   // the preview printer calls back into this engine
};

// The name of the engine's own dataset.
inline const QString kNomDonneesPropres = QStringLiteral("TImpressionCDE_Donnees");
