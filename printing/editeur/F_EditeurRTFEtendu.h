// The framework's rich-text editor ("Éditeur de texte formaté"): a stand-alone RTF file, a text
// the caller gives and takes back, or a read-only document. The usage mode decides which
// commands exist; callers add tools to its "Outils" menu; bracketed comment codes are replaced by
// the caller's text on printed and previewed copies only; files are RTF through the framework's
// codec. The word processor is a TWPRichText (QTextEdit).
#pragma once
#include "forms/U_FicheBDD.h"

#include <QAction>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QComboBox;
class TAttente;
class TEvaluateur;
class TKWEMemTable;
class TKWETable;
class QLabel;
class QMenu;
class QMenuBar;
class QPageLayout;
class QPrinter;
class QStatusBar;
class QTextDocument;
class QToolBar;
class TDataSet;
class TFormEditeurRTFEtendu;
class TWPRichText;

enum TModeUtilisation { tmuVisuSeul, tmuSansFichier, tmuUnFichier, tmuPlusieurFichier };

// A command of the tools menu: Libelle is its caption, Executer acts on the editor.
class TOutilsEditeurRTF {
public:
    TOutilsEditeurRTF() = default;
    virtual ~TOutilsEditeurRTF();
    bool Persistant = false;
    QString Libelle;
    // The base has no work: it raises EAbstractError.
    virtual void Executer(TFormEditeurRTFEtendu* Sender);
};

// An entry of the tools menu; it owns its tool.
class TMenuItemEditeurRTF : public QAction {
    Q_OBJECT
public:
    TMenuItemEditeurRTF(std::unique_ptr<TOutilsEditeurRTF> Outil, QObject* parent);
    ~TMenuItemEditeurRTF() override;
    TOutilsEditeurRTF* Outil() const { return FOutil.get(); }

private:
    std::unique_ptr<TOutilsEditeurRTF> FOutil;
};

// Replaces a bracketed code (without its brackets) before print and preview.
using TCodeCommentaireRTFEvnt = std::function<QString(TWPRichText* RichText, int Position, const QString& Code)>;

class TFormEditeurRTFEtendu : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormEditeurRTFEtendu(QWidget* parent = nullptr);
    ~TFormEditeurRTFEtendu() override;

    static constexpr const char* CaptionEditeur = "Editeur de texte formaté ";
    static constexpr const char* CleRegistre = "Software\\MERIL-TASKA\\PYMTexte";
    static constexpr int ZoomMax = 1000;

    TCodeCommentaireRTFEvnt SurCodeCommentaire;
    // False when the user closed the window with a text over the size limit.
    bool TexteRTFCorrecte() const { return FTexteRTFCorrecte; }
    QString TexteRTF() const;
    void SetTexteRTF(const QString& Valeur);
    // Set at close: the document differs from the text taken at show (or at the last load or save).
    bool DocModifie() const { return FDocModifie; }
    const QString& Document() const { return FDocument; }
    // Stores the name and opens that file.
    void SetDocument(const QString& Valeur);
    TModeUtilisation ModeUtilisation() const { return FModeUtilisation; }
    void SetModeUtilisation(TModeUtilisation Valeur) { FModeUtilisation = Valeur; }
    // Called when the window closes with a valid text.
    std::function<void(QObject* Sender)> SurFermetureFenetre;
    bool EstVide() const;
    bool SupprimerMenuOutils = true;
    // ---- Cycle and synthesis notes of an accounting dossier ----
    // Year codes: 0 = year N, 10 = year N+1, 1 to 9 = year N-1 to N-9.
    static constexpr int ExerciceN = 0;
    static constexpr int ExerciceNP1 = 10;
    // The synthesis notes shown above the document and printed before it.
    bool AfficherNoteAuto() const { return FAfficherNoteAuto; }
    void SetAfficherNoteAuto(bool Valeur);
    // Cycle-note mode: the document is the note of cycle CycleEnCours for the year shown,
    // chosen in ComboBoxExercices (item 0: N, item 1: N+1, item k: N-(k-1)) that the caller fills.
    bool AfficherNoteCycle = false;
    QString CycleEnCours;
    int ExerciceAfficher = ExerciceN;
    // The dossier's NOTES_CYCLE, CYCLE and CYCLE_VAL_SURV tables, given by the caller (not owned;
    // opened when closed).
    TKWETable* TableNOTECYCLE = nullptr;
    TKWETable* TableCYCLE = nullptr;
    TKWETable* TableCYCLE_VAL_SURV = nullptr;
    // The user holds the supervision right: a saved note withdraws only the supervision mark.
    bool FonctionRSUPAutoriser = false;
    // The recipient whose notes the synthesis gathers, and whether calculation notes are taken.
    QString CodeDestinataire;
    bool ParamNoteCalcul = false;
    // The waiting window of the synthesis, its formula evaluator and its working table (index
    // "Ordre": CYC_CODE, CPT_CODE, POSITION, then DATE descending).
    TAttente* AttenteNoteAuto = nullptr;
    std::unique_ptr<TEvaluateur> EvalNoteCalcul;
    std::unique_ptr<TKWEMemTable> kbmMemTableNoteAuto;
    // Saves the note of the year shown (N or N+1 only) into NOTES_CYCLE and withdraws the cycle's
    // validation and supervision marks of that year.
    void EnregistrerNoteCycle();
    // Fills the synthesis panel for the year shown, inside the waiting window.
    void ConstruireNoteAuto();

    // The tools menu: the editor owns every added tool; a tool already in the menu is not added
    // again. SupprimerOutil(nullptr) removes them all.
    void AjouterOutil(TOutilsEditeurRTF* Outil);
    void SupprimerOutil(TOutilsEditeurRTF* Outil);
    // Loads the file (the open dialog when the name is empty), after the save prompt in the
    // several-files mode. False when nothing was loaded.
    bool OuvrirFichier(const QString& NomFic);
    // Saves to the file name (the save-as dialog without one); a failed write keeps the previous
    // file and says so. True when saved.
    bool Enregistrer();
    bool EnregistrerSous(const QString& NomFic = QString());
    // Four recent file names read at show ("FichierRecent", "Fichier1" to "Fichier4").
    const std::array<QString, 4>& FichiersRecents() const { return FFichiersRecents; }
    // The printer the document prints on: the program's printer (its choice of device and its
    // copies); printing goes through the rich-text printer wrapper, joining a job open there.
    QPrinter* Imprimante() const;
    // The document's page (A4 portrait, 1420-twip margins until the page setup changes it).
    QPageLayout MiseEnPageDocument() const;
    // The zoom text of the status bar's first panel.
    QString TexteZoom() const;

    // Components reached by name.
    TWPRichText* WPRichText = nullptr;
    TWPRichText* WPRichTextAuto = nullptr;
    TWPRichText* WPRichTextTotal = nullptr;
    QFrame* PanelNoteAuto = nullptr;
    QFrame* PanelExercice = nullptr;
    QLabel* LabelAttention = nullptr;
    QComboBox* ComboBoxExercices = nullptr;
    QStatusBar* StatusBar = nullptr;
    QToolBar* WPToolbar1 = nullptr;
    QToolBar* WPToolbar2 = nullptr;
    QMenuBar* MainMenuRTFEtendue = nullptr;
    QMenu* MenuItemOutil = nullptr;
    QMenu* PopupMenu = nullptr;
    QComboBox* ComboZoom = nullptr;

    // Tool-bar configuration: two-character codes, "|" for a separator; unknown codes are left out.
    void ConfigurerBarreOutils(QToolBar* Barre, const QString& Codes);
    // The action of a main-menu or pop-up entry, by its object name (nullptr when none).
    QAction* Action(const QString& Nom) const;

protected:
    void DoShow() override;
    bool DoCloseQuery() override;
    void DoClose(TCloseAction& action) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Construction.
    void CreerComposants();
    void CreerMenus();
    void CreerMenuPopup();
    QAction* NouvelleAction(QMenu* Menu, const char* Nom, const QString& Texte,
                            std::function<void()> Commande = {});
    void PreparerDocument(TWPRichText* RichText);

    // Modes and menus.
    void AppliquerMode();
    void MajEtatMenus();
    // A read-only document takes no change from a menu, the pop-up menu or a tool bar: every
    // entry that would change it is disabled (printing, copying, selecting, zoom stay).
    void MajLectureSeule();
    void MajZoom();
    void SurZoomEditeur(TWPRichText* RichText);

    // Files.
    bool ChargerFichier(const QString& NomFic);
    bool EcrireFichier(const QString& NomFic);
    void MajCaption();
    // The save prompt; false when a save it started failed.
    bool InviteEnregistrement();
    void NouveauDocument();

    // Print and preview.
    struct TEtatImpression {
        QString Rtf;
        int Position = 0;
        bool SignetsVisibles = false;
    };
    TEtatImpression PreparerImpression();
    void RestaurerImpression(const TEtatImpression& Etat);
    void RemplacerCodesCommentaire(TWPRichText* RichText);
    QTextDocument* ComposerDocumentTotal();
    void Imprimer();
    void Apercu();
    void MiseEnPage();

    // Formats.
    void ChoisirPolice();
    void BasculerPuces();
    void InsererCaractereSpecial();

    // Tables.
    void InsererTableau();
    void InsererColonne();
    void InsererLigne();
    void SupprimerTableau();
    void SupprimerColonne();
    void SupprimerLigne();
    void SelectionnerTableau();
    void SelectionnerColonne();
    void SelectionnerLigne();
    void FractionnerTableau();
    void FusionnerCellules();
    void DiviserCellule();
    void LargeurColonne();
    void HauteurLignes();

    // Bookmarks.
    void GestionSignets();
    void CreerSignet();
    void BasculerAffichageSignets();

    void SurClicOutil(TMenuItemEditeurRTF* Item);

    // Notes (F_EditeurRTFEtendu_Notes.cpp).
    void CreerComposantsNotes();
    void PreparerNotesAffichage();
    void SurChangementExercice(int Index);
    void RemplirNoteAuto();
    // Account notes (false) or calculation notes (true) of the recipient into the working table.
    void CollecterNotes(bool NotesCalcul, TKWETable& Alimentation);
    void PapierGris(TWPRichText* RichText, bool Gris);

    bool FTexteRTFCorrecte = true;
    bool FDocModifie = false;
    QString FDocument;
    QString FTexteOrigine;
    TModeUtilisation FModeUtilisation = tmuUnFichier;
    bool FAfficherNoteAuto = false;
    int FUniteGlobale = 2;   // centimetres
    std::array<QString, 4> FFichiersRecents;
    // Holds the document's page for the page-setup dialog; nothing prints on it.
    std::unique_ptr<QPrinter> FMiseEnPage;
    QLabel* FPanneauZoom = nullptr;
    QList<QMenu*> FMenus;
    QList<QAction*> FActionsTable;
    QList<QAction*> FActionsTablePopup;
};

// Loads the note of cycle CodeCycle for the year Exercice from Table (NOTES_CYCLE, opened when
// closed) into RichText. For years N and N+1 the record is left in edit mode, or, when the cycle
// has no record, a new one holding only CYC_CODE is left unposted.
void ChargerNoteCycle(int Exercice, const QString& CodeCycle, TWPRichText* RichText, TKWETable* Table);

// Column widths, in 255ths of the text width, of a query table of NbColonnes columns.
QList<int> LargeursColonnesRequete(int NbColonnes);
// Writes the query's visible fields as a table at the rich text's cursor: a bold centred header
// of display labels, then one row per record (numbers and amounts formatted and right-aligned).
void InsererTableauRequete(TWPRichText* RichText, TDataSet& Requete, bool SautDeLigne);
