// TFicheBDD: the base class of every window that shows or edits data. On top of the macro form it
// keeps the window's datasets in lists, opens its tables when shown, posts pending edits and
// closes its queries and memory tables when hidden, saves and restores its placement (and the
// sizes of its resizable panels) under a registry root chosen by the descendant, and offers the
// record operations (keyed add, delete with confirmation, post, cancel, edit), F1 help, Ctrl+C on
// a grid, the '.' key typed as ',', the mouse wheel over a grid, the caption suffix, the
// contextual help of the controls whose Tag is −3, and the preview of the window's report with
// its document-store, mail and preview events and the translation of the report's labels.
//
// On Linux datasets are not components of the window: a descendant declares its tables, queries,
// memory tables and data sources with Declarer... (in its constructor), with the Tag each would
// carry. Widgets (grids, panels, page controls, data navigators, memos) are found among the
// window's children once, when the window is first shown, after the descendant's constructor has
// built them. The report is not a widget either: the descendant declares it with DeclarerQuickRep.
#pragma once
#include "forms/U_Test.h"

#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QTabWidget>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QLineEdit;
class TChoixUtilImpression;
class TEtiquetteRapport;
class TFormPrevisuGen;
class TRapport;
class TDataSet;
class TDataSource;
class TField;
class TKWEMemTable;
class TDBGrid;
class TKWEChatbot;

// Character case of an edit (the VCL's TEditCharCase).
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// The key edit of a data window, as the keyed add uses it: the control, the field it shows, its
// character case and its own key filter (the data-aware edit's DataField, CharCase, OnKeyPress).
struct TEditCle {
    QLineEdit* Edit = nullptr;
    TField* Champ = nullptr;
    TEditCharCase CharCase = ecNormal;
    std::function<void(QChar& key)> OnKeyPress;
};

// A dataset of the window with the Tag its component carries (−1: table opened on demand; −2:
// memory table or query left open when hidden, table kept on its database; −3: query kept on its
// database).
// Posted to the host window when a docked data window hides (the VCL's WM_USER + 100 with the
// window's address).
class TEvenementFenetreAncreeCachee : public QEvent {
public:
    static constexpr QEvent::Type Type = QEvent::Type(QEvent::User + 100);
    explicit TEvenementFenetreAncreeCachee(QWidget* fenetre) : QEvent(Type), Fenetre(fenetre) {}
    QPointer<QWidget> Fenetre;
};

// The events of the report preview. The preview window's unit declares the first two in the same
// terms (a difference would not compile where both are seen).
using TSurGEDClickEvnt = std::function<void(TFormPrevisuGen* Sender, const QString& Fichier,
                                            TChoixUtilImpression ChoixUtilImpression, bool FichierCertifie)>;
using TSurMailClickEvnt = std::function<void(TFormPrevisuGen* Sender, const QString& EMail,
                                             const QString& Fichier)>;
using TSurPrevisualiserEvnt = std::function<void(TFormPrevisuGen* FormPrevisuGen)>;

template <class T> struct TComposantDonnees {
    T* DataSet = nullptr;
    int Tag = 0;
};

class TFicheBDD : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFicheBDD(QWidget* parent = nullptr);
    ~TFicheBDD() override;

    // ---- Datasets of the window (declared by the descendant; not owned) ----
    // A data-layer table (TKWETable): opened at show, posted at hide, closed at destruction.
    void DeclarerTable(TKWEMemTable& Table, int Tag = 0);
    // A data-layer query: closed at hide and destruction unless its Tag is −2.
    void DeclarerRequete(TDataSet& Requete, int Tag = 0);
    // A memory table: closed at hide unless its Tag is −2.
    void DeclarerKbmMemTable(TKWEMemTable& Table, int Tag = 0);
    void DeclarerDataSource(TDataSource& Source);
    const std::vector<TComposantDonnees<TKWEMemTable>>& Tables() const { return FTables; }
    const std::vector<TComposantDonnees<TDataSet>>& Requetes() const { return FRequetes; }
    const std::vector<TComposantDonnees<TKWEMemTable>>& KbmMemTables() const { return FKbmMemTables; }
    const std::vector<TDataSource*>& DataSources() const { return FDataSources; }
    // Panels (QFrame) whose Tag is −2, in child order, and the first tab widget (page control).
    const std::vector<QPointer<QFrame>>& PanelsRedim() const { return FPanelsRedim; }
    QTabWidget* PageControl() const { return FPageControl; }
    // The chatbot launcher, created when the hosting application offers the chatbot to its
    // data windows (TKWEChatbot::EstOffertAuxFenetres); null otherwise.
    TKWEChatbot* KWEChatbot() const;

    // ---- Tables ----
    // Refreshes an open table; opens a closed one (plain open when a data source of the window
    // shows it, else the data layer's fast open). Logs "%s.OuvrirTable".
    void OuvrirTable(TKWEMemTable& Table);
    // Opens every table in order, skipping Tag −1 unless ToutOuvrir.
    void OuvrirTables(bool ToutOuvrir = false);
    void FermerTables();
    void FermerKbmMemTables();
    void FermerRequetes();
    // Every table whose Tag is not −2 moves to the logical database NomDB (tables closed first).
    void ChangerDataBase(const QString& NomDB);
    void ChangerDataBaseTable(const QString& NomDB) { ChangerDataBase(NomDB); }
    // Every query whose Tag is not −3 moves to NomDB (queries closed first).
    void ChangerDataBaseRequete(const QString& NomDB);
    void ChangerDataBaseTblReq(const QString& NomDB);

    // ---- Placement ----
    // Restores the state, position, size and panel sizes saved under RacineBaseRegistre\Name;
    // with TesterHorsEcran a position off the virtual desktop is ignored and the window centred.
    void ChargerCoordonnees(bool TesterHorsEcran);
    // Saves "Top", "Left", "Width", "Height" (the inside of the window, not when maximised),
    // "WindowState" (a minimised window as the state it returns to), and the panels.
    void SauvegarderCoordonnees();

    // ---- Records ----
    // Posts a pending edit or insert.
    void Valider(TDataSet& Table);
    // Posts every table that is in edit or insert state.
    void ToutValider();
    // Cancels a pending edit or insert.
    void Annuler(TDataSet& Table);
    // Puts the table in edit state unless it is editing or inserting.
    void ModeEdition(TDataSet& Table);
    // Keyed add: asks a new code in the add dialog, refuses an existing one ("Code déjà
    // existant !", the table then stands on it), else starts a new record holding the code.
    bool Ajouter(TKWEMemTable* Table, const TEditCle* DBEdit, const QString& LibCle, bool Diese,
                 const QString& ValDefaut, bool UtiliserFiltre);
    bool Ajouter(TKWEMemTable* Table, const TEditCle* DBEdit, bool UtiliserFiltre);
    // Asks Msg ("Etes-vous sûr ?" when empty) and deletes the record or cancels the insertion.
    bool Supprimer(TDataSet& Table, const QString& Msg = QString());
    // Supprimer, then closes the window when the table is empty.
    bool SupprimerEtFermer(TDataSet& Table, const QString& Msg = QString());
    // On an empty table: Ajouter, and a close request when it returns false.
    bool AjouterPremierEnreg(TKWEMemTable* Table, const TEditCle* DBEdit, bool Diese);
    // The keyed add's counting statement: "SELECT COUNT(*) AS NB FROM <table> WHERE (<field> =
    // <code>) <clause>", the code rendered as a SQL literal of the field's type and the two names
    // checked (letters, digits, "_"); a name or a code that cannot be rendered raises.
    static QString RequeteComptage(const QString& NomTable, const TField& Champ, const QString& Code,
                                   const QString& Clause);

    // ---- Caption, display ----
    // Caption up to the first " - ", followed by " - " + S when S is not empty.
    void MAJTitre(const QString& S);
    // Shows the window modeless as an independent top-level window with its own taskbar button and
    // the icon IconMF, usable while another window is modal.
    void _Show();
    // The icon of the independent windows (the program's "MF" icon).
    const QIcon& IconMF() const { return FIconMF; }

    // ---- Development-time checks ----
    // The size checks of a window being designed, run once when it is first shown (its
    // descendant's constructor has built it then): only without a report, with TestTaille on,
    // and when the program runs under a debugger or the environment variable
    // KWE_CONTROLE_TAILLE_FENETRES is "1". A sizeable window with a minimise button that is not
    // the main window is reported ("... est en BorderStyle = bsSizeable et inclue biMinimize dans
    // le BorderIcons !"); a window of fixed size larger than 1024 x 748 pixels at 96 dots per inch
    // (scaled to the screen's) is reported too ("Fenêtre "%s" ne respecte pas la taille maximum
    // autorisée !"). Both are warnings of the logged message box.
    void AfterConstruction();
    static bool EstControleTailleActif();
    // The application's main window, which the first check leaves alone (none by default).
    static void DefinirFenetrePrincipale(QWidget* Fenetre);
    static QWidget* FenetrePrincipale();
    bool MultiFenetrage() const { return FMultiFenetrage; }

    // ---- Properties ----
    const QString& RacineBaseRegistre() const { return FRacineBaseRegistre; }
    // Empty: no placement handling.
    void SetRacineBaseRegistre(const QString& valeur) { FRacineBaseRegistre = valeur; }
    bool GererTouchePoint() const { return FGererTouchePoint; }
    // True also turns the key preview on.
    void SetGererTouchePoint(bool valeur);
    bool TestTaille() const { return FTestTaille; }
    void SetTestTaille(bool valeur) { FTestTaille = valeur; }
    bool CopierCollerEnCours() const { return FCopierCollerEnCours; }
    bool AutoriserCopierDBGrid() const { return FAutoriserCopierDBGrid; }
    void SetAutoriserCopierDBGrid(bool valeur) { FAutoriserCopierDBGrid = valeur; }
    bool FenetreAncree() const { return FFenetreAncree; }
    void SetFenetreAncree(bool valeur) { FFenetreAncree = valeur; }
    QWidget* CentrerSurFenetre() const { return FCentrerSurFenetre; }
    void SetCentrerSurFenetre(QWidget* fenetre) { FCentrerSurFenetre = fenetre; }
    const QString& AidePDF() const { return FAidePDF; }
    void SetAidePDF(const QString& valeur) { FAidePDF = valeur; }
    // The window state designed in the form; the descendant sets it in its constructor
    // (Qt::WindowMaximized for a window designed maximised).
    Qt::WindowStates WindowStateOrigine() const { return FWindowStateOrigine; }
    void SetWindowStateOrigine(Qt::WindowStates etat) { FWindowStateOrigine = etat; }

    // The registry key of the placement: RacineBaseRegistre + "\" + objectName.
    QString CleRegistrePlacement() const;

    // ---- Report and preview ----
    // The window's report (the last one declared wins); shared with the preview windows, which
    // keep it alive while they show it.
    void DeclarerQuickRep(std::shared_ptr<TRapport> Rapport);
    TRapport* QuickRep() const { return FQuickRep.get(); }
    const std::shared_ptr<TRapport>& QuickRepPartage() const { return FQuickRep; }
    // The preview-button manager (a TGestionBoutonPrevGen child of the window, the last one
    // found), null when none.
    QObject* GestionBoutonPrev() const { return FGestionBoutonPrev; }
    // Opens the preview of the report, modeless: a preview window (a TFormPrevisuGen) without
    // macro handling, with the window's SurGEDClick, SurMailClick and close query, the report
    // shown, the buttons of GestionBoutonPrev, after SurPrevisualiser has seen it. The preview is
    // a window of its own that frees itself when closed and is closed with this window. Null
    // without a report; raises Exception when the printing layer has registered no preview.
    TFicheMacro* PrevisualiserQuickRep();
    // Handed to the preview: file a generated PDF in the document store, send it by mail; called
    // with the preview window before it is shown.
    TSurGEDClickEvnt SurGEDClick;
    TSurMailClickEvnt SurMailClick;
    TSurPrevisualiserEvnt SurPrevisualiser;
    // Translation context of the report's labels.
    const QString& ContexteTraductionQR() const { return FContexteTraductionQR; }
    void SetContexteTraductionQR(const QString& valeur) { FContexteTraductionQR = valeur; }
    // Language of the report's labels (0: French). A change translates every fixed-text label of
    // the declared report from its French text, which the window keeps the first time.
    uint8_t Langue() const { return FLangue; }
    void SetLangue(uint8_t valeur);

protected:
    void DoShow() override;
    void DoHide() override;
    void DoKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void DoKeyPress(QChar& key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    // Finds the grids, panels, page control, preview-button manager and the controls with
    // contextual help among the children and hooks them. Runs once, at the first show (or the
    // first preview); a descendant that builds its widgets later may call it again.
    void TrierComposants();

private:
    // Tag −3: the right click shows the control's contextual help.
    void AccrocherAideContextuelle(QWidget* Controle);
    bool AideContextuelleControle(QObject* Recepteur);
    void PlacerSurFenetre(QWidget* C);
    void CentrerSurEcran();
    TDBGrid* GrilleActive() const;
    bool EstMontreeParDataSource(const TDataSet& Table) const;
    void ValiderMaitre(TDBGrid* Grille);

    QString FRacineBaseRegistre;
    QString FAidePDF;
    bool FGererTouchePoint = false;
    bool FTestTaille = true;
    bool FCopierCollerEnCours = false;
    bool FAutoriserCopierDBGrid = true;
    bool FMultiFenetrage = false;
    bool FFenetreAncree = false;
    bool FComposantsTries = false;
    bool FInjectionVirgule = false;
    QPointer<QWidget> FCentrerSurFenetre;
    Qt::WindowStates FWindowStateOrigine = Qt::WindowNoState;
    QIcon FIconMF;
    bool FTailleControlee = false;

    std::vector<TComposantDonnees<TKWEMemTable>> FTables;
    std::vector<TComposantDonnees<TDataSet>> FRequetes;
    std::vector<TComposantDonnees<TKWEMemTable>> FKbmMemTables;
    std::vector<TDataSource*> FDataSources;
    std::vector<QPointer<QFrame>> FPanelsRedim;
    std::vector<QPointer<TDBGrid>> FGrilles;
    QPointer<QTabWidget> FPageControl;
    QPointer<TKWEChatbot> FKWEChatbot;

    // Contextual help: the parts that receive the right click (the control, its viewport or its
    // line edit) and the control whose help they show; the grids whose help the window shows.
    struct TPartieAide {
        QPointer<QObject> Partie;
        QPointer<QWidget> Controle;
    };
    std::vector<TPartieAide> FPartiesAide;
    std::vector<QPointer<TDBGrid>> FGrillesAide;

    std::shared_ptr<TRapport> FQuickRep;
    QPointer<QObject> FGestionBoutonPrev;
    QString FContexteTraductionQR;
    uint8_t FLangue = 0;
    // The French text of each translated label (the label's Hint in the original).
    std::unordered_map<const TEtiquetteRapport*, QString> FTextesFrancais;
};
