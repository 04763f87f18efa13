// The account form: TModifCompte, the launcher that callers hold, shows TFormModifCompte on the
// caller's COMPTE table positioned on the row to create (insert state) or modify, and answers
// whether the account was saved. The form checks the account in a fixed order, saves it with its
// follow-up writes and repeats the change on the dossier's online copy (F_ModifCompte_Web.cpp);
// its VAT tab decides through ColonneTVAMasquee which VAT settings apply to an account
// (F_ModifCompte_TVA.cpp). Main thread only.
#pragma once
#include "forms/U_FicheBDD.h"

class TGestionClavier;

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class TDBMemo;
class QToolButton;
class TDataSet;
class TDataSource;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBNavigator;
class TDBEditMonnaie;
class TEditCompte;
class TFrameParamCompteImmo;
class TFormChoixEnreg;
class TForm;
class TKWEMemTable;
class TKWEQuery;
class TKWETable;

// The tab the form opens on.
enum class TTypePageControlActive : uint8_t { Compte, TVA, AnaBud, RelanceClient, Quantite, Poste, ChampLibre, Immo };

// ---- Unit routines ----
// True when the VAT column does not apply to the account (see F_ModifCompte_TVA.cpp): 0 and 1
// always hidden; 2 the net account; 4 the VAT code; 5 and 6 reverse charge; 7 and 8 the CA3 and
// CA12 references. Any other column raises EGestion "Colonne non gérée !". A root list given as
// "#" is read from the two PARAM_TVA datasets; an empty code is the table's CPT_CODE.
bool ColonneTVAMasquee(TDataSet* TableCompte, int Colonne, QString RacinesTTC, QString RacinesInv6,
                       QString RacinesAchatsFranchise, QString CodeCompte, TDataSet* ParamTVADossier,
                       TDataSet* ParamTVACommun);
// The defaults of a new account (LettrableParDefaut, the VAT regime) are account rules:
// accounting/donnees/U_ReglesCompte.h.
// Whether a collective (its first word) suits the account: empty, "41" for a client, "40" for a
// supplier, otherwise a root of the number.
bool CollectifCompatible(const QString& CodeCompte, const QString& Collectif);
// The label of the account's longest reference root of six characters down to two (the roots of
// the new chart of accounts when it applies to the dossier); empty when none is found.
void LibelleRacineReference(const QString& CodeCompte, QString& Libelle);
// Whether a root of the dossier's reference plan categories (CATEGORIE.CAT_RACINES) begins the
// account number.
bool CompteDansCategoriesPlanReference(const QString& CodeCompte);
// Whether free field 1 or 2 applies to the account by its kinds ("C" 6, "P" 7, "B" 1 to 5).
bool ChampLibreApplicable(int Numero, const QString& CodeCompte);
// The same in a given set of kinds.
bool ChampLibreApplicableTypes(const QString& Types, const QString& CodeCompte);
// The same in a given table of roots (RR_RAC, RR_LIB).
QString LibelleRacineDans(TDataSet& Racines, const QString& CodeCompte);
// The box codes of the monthly (CA3) and yearly (CA12) VAT returns, in table order.
const QStringList& CodesCA3();
const QStringList& CodesCA12();

// ---- Online copy of the accounts (statements with their values bound) ----
// The ten tables of the online copy that name an account, in renaming order.
const QStringList& TablesCompteWeb();
// Inserts the account CptCode of the table into the online copy. EGestion when the table does not
// hold it; a failure of the copy is a warning ("Erreur lors de l'ajout du compte web !").
void AjouterCompteWeb(TKWETable& TableCompte, const QString& CptCode);
// The online copy of a modified account: when Change or renumbered, the update of the row that was
// NumeroOrigine and the renaming across the ten tables, in one transaction of the copy. EGestion
// when the table does not hold Numero; a failure of the copy is a warning ("Erreur lors de la mise
// à jour du compte web !") and leaves the copy as it was. The copy's row is locked before the
// account is read again from the dossier. True when the copy holds the dossier's row: the marks
// of the account's saves read with it (NoterCompteWebDu) are then taken away.
bool MettreAJourCompteWeb(TKWETable& TableCompte, const QString& Numero, const QString& NumeroOrigine, bool Change);
// The dossier's table of the marks of the accounts the online copy may still owe (COMPTE_WEB_DU),
// made when missing (a dossier older than its description): before the save's block (a table made
// inside a server transaction would end it).
void PreparerComptesWebDus();
// A mark of a save of the account, written inside the save's block with the account's row; its
// token. On a server every save writes one: a save whose COMMIT reply is lost is found by it.
QString NoterCompteWebDu(const QString& Code);
// The mark of one save taken away (the copy owed nothing by it).
void OublierCompteWebDu(const QString& Jeton);
// After a save's COMMIT reply was lost: whether its mark, so the save, is stored; none when the
// server could not be reached in the program's server wait.
std::optional<bool> CompteWebDuEnregistre(const QString& Jeton);
// The accounts still marked sent again to the online copy from the dossier's rows; true when none
// remains owed (a failure is logged).
bool EnvoyerComptesWebDus();
// The ten renames (raises on the first failure; the caller holds the transaction).
void RenommerCompteWeb(const QString& Ancien, const QString& Nouveau);
// The renumberings the online copy refused (kept in the dossier's table RENUMEROTATION_WEB) sent
// again, oldest first, each in one transaction of the copy; true when none remains owed (a
// failure is logged). A refused renumbering of MettreAJourCompteWeb is noted there.
bool EnvoyerRenumerotationsWebDues();
// Replaces the account's alternative net accounts in the online copy by the local ones (nothing
// when the account has none locally). Raises on failure.
void CopierAutresComptesHTWeb(const QString& CptCode);
// The online-copy step of a save: creation (warning when the copy already holds the number) or
// modification, then the alternative net accounts when CPT_HT_AUTO is false.
void SynchroniserCompteWeb(bool Creation, const QString& Numero, const QString& NumeroOrigine, bool Change);

// Deletes the analytic rows of the account's entry lines: in one transaction of the dossier base,
// then, when the online copy is connected, in one transaction of the copy (a failure there is a
// warning and the local deletion stands). Raises on a failure of the dossier base.
void SupprimerAnalytiqueCompte(const QString& Numero);
// Its two halves: the dossier's (inside a block of the caller's when one is active), then the
// online copy's.
void SupprimerAnalytiqueCompteDossier(const QString& Numero);
void SupprimerAnalytiqueCompteWeb(const QString& Numero);

// What the tabs filled later (quantities, free fields, post) hand to the save, and what the save
// then writes for them.
struct TSuiviCompte {
    bool ModificationUnite = false;       // the unit selection was changed
    bool QuantiteOui = false;             // the quantity choice is "Oui"
    QStringList Unites1, Unites2;         // units ticked for quantity 1 and 2
    bool SupprimerChampsLibres = false;   // clear the free-field values of the entry lines
    bool ChampLibre1 = true, ChampLibre2 = true;   // the boxes "Champ libre 1" and "2"
};

// The form itself (component name "FormModifCompte"), created and freed by TModifCompte::Executer.
class TFormModifCompte : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormModifCompte(QWidget* parent = nullptr);
    ~TFormModifCompte() override;

    void SetTable(TKWETable* Table);
    TKWETable* Table() const { return FTableCOMPTE; }
    void SetModifNum(bool Valeur);
    void SetAutoriserCreationSansFct(bool Valeur) { FAutoriserCreationSansFct = Valeur; }
    void SetFormChoixMasque(TFormChoixEnreg* Fenetre) { FFormChoixMasque = Fenetre; }
    void SetTypePageControlActive(TTypePageControlActive Valeur) { FTypePageControlActive = Valeur; }

    // Modal result: 1 saved, 0 stay, 2 failure (closed as cancelled).
    int Valider();
    // The moments of a save where the tests put another workstation on the dossier or stop the
    // program: inside the save's block, between the row's two writes, and before its commit;
    // once the block is committed; inside the online copy's transaction, its statements sent.
    enum class TEtapeEnregistrement { EntreLesEcritures, AvantValidation, Valide, DansLaCopieEnLigne };
    static inline std::function<void(TEtapeEnregistrement)> CrochetEnregistrement;
    // The checks and the save, without a window (macro playback): each box is the logged one,
    // answered by the script. Same answers as Valider.
    int ValiderSansFenetre();
    bool Creation() const;
    QString NumeroSaisi() const;
    TSuiviCompte& Suivi() { return FSuivi; }
    const QString& LstRacinesTTC() const { return FLstRacinesTTC; }
    // Makes the tab of that value current (when shown).
    void ActiverOnglet(TTypePageControlActive Onglet);
    void AfficherCompte(bool Premier);
    // A column of the account's row as a text or a Yes/No (empty or No where the table lacks it).
    static QString TexteChamp(TKWETable& Table, const char* Champ);
    static bool BooleenChamp(TKWETable& Table, const char* Champ);
    void AutoriserBtnOk();
    void AfficherOngletTVA();
    void AfficherNbComptesHT();
    void AfficherOngletCompte();
    // The box "Ne pas conserver le détail RAN": lettrable accounts other than 6, 7, C and F.
    void AfficherPasDetailRAN();
    void AfficherRadicalSubstitution();
    // The payment plan group (clients, suppliers, 401 and 411 in a dossier with due dates); when
    // hidden and Effacer, the plan of the row is cleared.
    void AfficherPlanEcheancier(bool Effacer);
    QString LibellePlanEcheancier(const QString& Code);
    // Leaving the number edit.
    void SortieNumero();
    bool CompteStockEnCours = false;
    void AfficherOngletQuantite();
    void ChargerUnites();
    void AfficherOngletPoste();
    void OuvrirNotePoste();
    void AfficherOngletChampsLibres();
    // Ticks a unit row of a grid as a click would (with the checks of both grids).
    void CocherUnite(QTableWidget* Grille, int Ligne);
    void AfficherOngletAnalytique();
    // Whether the budget group is shown (right "CBGT", a dossier with budgets, classes 6 and 7).
    bool AfficherBudget();
    void AfficherOngletRelance();
    void AfficherOngletImmo();

    // Controls (names are the component names).
    QTabWidget* PageControlModifCpt = nullptr;
    QWidget* TabSheetCompte = nullptr;
    QWidget* TabSheetTVA = nullptr;
    QWidget* TabSheetBudAna = nullptr;
    QWidget* TabSheetRelanceClient = nullptr;
    QWidget* TabSheetQuantite = nullptr;
    QWidget* TabSheetPoste = nullptr;
    QWidget* TabSheetChampsLibres = nullptr;
    QWidget* TabSheetImmobilisation = nullptr;
    TEditCompte* EditCompte = nullptr;
    TDBEdit* DBEditCPT_LIB = nullptr;
    TDBEdit* DBEditCPT_ASSIMILE = nullptr;
    TDBEdit* DBEditCPT_REGROUP_EC = nullptr;
    TDBEdit* DBEditCPT_CPT_COL = nullptr;
    QGroupBox* GroupBoxLangues = nullptr;
    TDBEdit* DBEditCPT_LIB1 = nullptr;
    TDBEdit* DBEditCPT_LIB2 = nullptr;
    QGroupBox* GroupBoxCompteRef = nullptr;
    TEditCompte* EditCompteCompteRef = nullptr;
    QToolButton* BtnChoixCompteRef = nullptr;
    QToolButton* BtnMultiHT = nullptr;
    QGroupBox* GroupBoxTVA = nullptr;
    QLineEdit* EditTVA_CODE = nullptr;
    QToolButton* BtnChoixTVA = nullptr;
    QGroupBox* GroupBoxReferences = nullptr;
    QLabel* LabelCA3 = nullptr;
    TDBComboBox* DBComboBoxCA3 = nullptr;
    QLabel* LabelCA12 = nullptr;
    TDBComboBox* DBComboBoxCA12 = nullptr;
    QGroupBox* GroupBoxTypeTVA = nullptr;
    TDBComboBox* DBComboBoxTYPE_TVA = nullptr;
    QCheckBox* CheckBoxIntraComm = nullptr;
    QGroupBox* GroupBoxMasque = nullptr;
    QLineEdit* EditMasque = nullptr;
    QToolButton* BtnChoixMasque = nullptr;
    QPushButton* BtnAucunMasque = nullptr;
    TDBNavigator* DBNavigatorCompte = nullptr;
    // F7 / F8 (with Shift: first / last) move through the accounts in modification, each move
    // going through the same check and save as the navigator's.
    TGestionClavier* GestionClavier = nullptr;
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;
    // Tab Compte.
    QLabel* LabelRadical = nullptr;
    QToolButton* BtnChoixRegroupement = nullptr;
    QPushButton* BtnGestionRegroupement = nullptr;
    QLabel* LabelRegroupement = nullptr;
    QGroupBox* DBRadioGroupJNL_CENTR = nullptr;
    QGroupBox* DBRadioGroupLETTRABLE = nullptr;
    QGroupBox* GroupBoxDevise = nullptr;
    QLineEdit* EditCPT_MON = nullptr;
    QToolButton* BtnChoixDevise = nullptr;
    QPushButton* BtnAucuneDevise = nullptr;
    TDBCheckBox* DBCheckBoxInterdirSaisie = nullptr;
    TDBCheckBox* DBCheckBoxDAS2 = nullptr;
    QLabel* LabelAideDAS2 = nullptr;
    QCheckBox* CheckBoxPasDetailRAN = nullptr;
    QPushButton* ButtonAffectStock = nullptr;
    QToolButton* BtnChoixCollectif = nullptr;
    QPushButton* BtnAucunCollectif = nullptr;
    QGroupBox* GroupBoxPlanEch = nullptr;
    QLineEdit* EditPEC_CODE = nullptr;
    QToolButton* BtnChoixPlanEch = nullptr;
    QLabel* LabelPlanEch = nullptr;
    QPushButton* BtnAucunPlanEch = nullptr;
    // Tab Quantité.
    QRadioButton* RadioQuantiteOui = nullptr;
    QRadioButton* RadioQuantiteNon = nullptr;
    QPushButton* BtnGestionUnites = nullptr;
    QLabel* LabelUnites = nullptr;
    QTableWidget* GridUnites1 = nullptr;
    QTableWidget* GridUnites2 = nullptr;
    QLabel* LabelAucuneUnite = nullptr;
    // Tab Poste.
    TDBEdit* DBEditCPT_POSTE_LIB = nullptr;
    TDBMemo* DBMemoNC_NOTE = nullptr;
    // Tab Champs libres.
    QRadioButton* RadioCompteConcerneOui = nullptr;
    QRadioButton* RadioCompteConcerneNon = nullptr;
    QCheckBox* CheckBoxChampLibre1 = nullptr;
    QCheckBox* CheckBoxChampLibre2 = nullptr;
    QLabel* LabelNatureChampLibre1 = nullptr;
    QLabel* LabelNatureChampLibre2 = nullptr;
    TKWETable* TableNotePoste() const { return TableNOTES_COMPTE.get(); }
    // Tab Analytique/Budgétaire.
    QGroupBox* GroupBoxAnalytique = nullptr;
    QCheckBox* CheckBoxGestionAnalytique = nullptr;
    QLineEdit* EditCR_CODE = nullptr;
    QToolButton* BtnChoixCle = nullptr;
    QPushButton* BtnAucuneCle = nullptr;
    QGroupBox* GroupBoxBudget = nullptr;
    QLineEdit* EditBS_CODE = nullptr;
    QToolButton* BtnChoixBudget = nullptr;
    QPushButton* BtnAucunBudget = nullptr;
    // Tab Relance client.
    QComboBox* ComboBoxNiveauRelance = nullptr;
    TDBEditMonnaie* DBEditSeuilRelance = nullptr;
    // Tab Immobilisation.
    TFrameParamCompteImmo* FrameParamCompteImmo = nullptr;

protected:
    void DoShow() override;
    void DoClose(TCloseAction& action) override;
    void DoKeyPress(QChar& key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab walk ChaineTabulation, round from "A&nnuler" to the first field.
    bool focusNextPrevChild(bool next) override;

private:
    int ControlerRadicalAssimile(bool Interactif);
    void Enregistrer(int& Resultat);
    // What follows the row in the dossier, inside the save's block.
    void SuiteEnregistrementDossier(bool Creation);
    // What follows once the block is committed (the tables read again, the online copy); raises
    // with what could not be done.
    void SuiteEnregistrementApresValidation(bool Creation, bool NumeroChange, bool Change);
    void AffecterSiDifferent(const QString& Champ, const QString& Valeur);
    void ModeEdition();
    bool Montrer(QWidget* Onglet, bool Visible);
    void Refuser(const QString& Message, QWidget* Onglet, QWidget* Focus);
    void FiltrerComptesHT();
    void ChargerNbComptesHT();
    bool CptHtAutoEnregistre();
    bool TVASurEncaissementsParDefaut();
    // The defaults of a new account by the number in the edit: its lettering, and VAT on
    // receipts when the rule gives it (the regime is left as it is otherwise).
    void AppliquerDefautsNouveauCompte();
    void SortieCompteRef();
    void SortieTVA();
    void ChoisirCompteRef();
    void ChoisirTVA();
    void ChoisirMasque();
    void MultiHT();
    void ApresDeplacement();
    void PreparerAffichage();
    bool OngletVisible(QWidget* Onglet) const;
    // The Tab stops: the fields of the page shown, top to bottom and left to right (the Compte
    // page's left column before its right one; a group box's fields where the box stands; one
    // stop per radio group, its ticked button), then "&OK" and "A&nnuler"; only what is shown and
    // enabled.
    QList<QWidget*> ChaineTabulation() const;
    void ConstruireOngletCompte();
    void ChoisirCollectif();
    void ChoisirPlanEcheancier();
    void ChoisirDevise();
    void ChoisirRegroupement();
    void GererRegroupements();
    void AfficherLibelleRegroupement();
    void SortieRadical();
    void CliquerInterdirSaisieDAS2();
    void AfficherAffectationStock();
    bool FiltreOngletCompte(QObject* watched, QEvent* event);
    void ConstruireOngletsQuantitePosteChampsLibres();
    void ChangerQuantite();
    void GererUnites();
    void RemplirSuiviUnites();
    void CliquerCompteConcerne();
    void CliquerChampLibre(QCheckBox* Boite);
    void ValiderNotePoste();
    void ConstruireOngletsAnalytiqueRelance();
    void ActiverCleRepartition();
    void CliquerGestionAnalytique();
    void ChoisirCode(const QString& Table, const QString& Colonne, QLineEdit* Edit, const QString& Titre);
    void AfficherNiveauRelance();
    void SortieNiveauRelance();
    void ConstruireOngletImmo();

    TKWETable* FTableCOMPTE = nullptr;
    std::unique_ptr<TDataSource> FDataSourceCOMPTE;
    bool FModifNum = true;
    bool FAutoriserCreationSansFct = false;
    TFormChoixEnreg* FFormChoixMasque = nullptr;
    TTypePageControlActive FTypePageControlActive = TTypePageControlActive::Compte;
    bool FaireMajCptHtAuto = false;
    bool CptHtAuto = true;
    bool NbCptHTACharger = true;
    bool AutoriserCompte = true;
    bool GestionECR_TYPE = false;
    bool AnalytiqueActive = false;
    bool FCreationAffichee = false;
    bool FSansFenetre = false;
    // What a save whose server stopped answering could not give back to the row (the row is read
    // again from the server for that): given back at the next save, before anything is written.
    std::function<void()> FRetablirSaisie;
    QString FLstRacinesTTC, FLstRacinesInv6, FLstRacinesAchatsFranchise;
    QString CompteOrigine, CodeCptEntre, RadicalOrigine;
    struct TEnregDetailOrigineCompte {
        QString CptCodeNum, CptCateg, CptLib, CptLettrable, CptJnlCentr, CptAct, CptRegroupEC, CptTvaCode,
            CptCompteRef, CptEcrType, CptPosteLib, CptPosteNote, CptAna, CrCode, CptTypeTVA;
        bool CptInterditSaisie = false, CptIntraComm = false, CptChampLibre1 = false, CptChampLibre2 = false;
    } EnregDetailOrigineCompte;
    TSuiviCompte FSuivi;
    // A save whose COMMIT reply was lost and whose outcome the server could not tell: its mark,
    // what its follow-up needs, and how its row goes back to what was typed. The next save
    // settles it first (stored: followed up; not stored: the row given back and written whole).
    struct TEnregistrementIncertain {
        QString Jeton, Serveur;
        bool Creation = false, Renumerote = false, Change = false, MarqueDue = false;
        std::function<void()> RetablirSaisie;
    };
    std::optional<TEnregistrementIncertain> FEnregistrementIncertain;
    std::unique_ptr<TKWETable> TableCOMPTE_HT;
    std::unique_ptr<TKWEMemTable> KbmMemTableNbCptHT;
    bool FGenAutoImmo = false;
    bool GestionBudget = false;
    bool PlanEchACharger = true;
    bool ListeUniteACharger = true;
    bool FNiveauRelanceQuitte = true;
    bool FRemiseControles = false;   // Valider hands the controls' values over
    bool UniteCharge = false;
    std::vector<std::pair<QString, QString>> KbmMemTableListeUnite;   // UN_CODE, UN_LIB in code order
    std::unique_ptr<TKWETable> TableNOTES_COMPTE;
    std::unique_ptr<TDataSource> FDataSourceNote;
    QHash<QString, QString> KbmMemTablePlanEch;   // PEC_CODE -> PEC_LIB
};

// The launcher: given the caller's COMPTE table positioned on the row to edit, Executer shows the
// form on a tab and answers whether the account was saved (its number then in CptCode).
class TModifCompte : public QObject {
    Q_OBJECT
public:
    explicit TModifCompte(QObject* AOwner = nullptr);
    ~TModifCompte() override;

    TKWETable* TableCompte() const { return FTableCompte; }
    void SetTableCompte(TKWETable* Valeur) { FTableCompte = Valeur; }
    bool ModifNum() const { return FModifNum; }
    void SetModifNum(bool Valeur) { FModifNum = Valeur; }
    void SetAutoriserCreationSansFct(bool Valeur) { FAutoriserCreationSansFct = Valeur; }
    const QString& CptCode() const { return FCptCode; }
    TFormChoixEnreg* FicheModifMasques() const { return FFormChoixMasque; }
    // Kept only when the user has the right "CETY" in the dossier.
    void SetFicheModifMasques(TFormChoixEnreg* Fenetre);
    QWidget* CentrerSurForm() const { return FCentrerSurForm; }
    void SetCentrerSurForm(QWidget* Fenetre) { FCentrerSurForm = Fenetre; }

    bool Executer(TTypePageControlActive TypePageControlActive = TTypePageControlActive::Compte);

private:
    TKWETable* FTableCompte = nullptr;
    bool FModifNum = true;
    bool Avance = false;
    bool FAutoriserCreationSansFct = false;
    QString FCptCode;
    TFormChoixEnreg* FFormChoixMasque = nullptr;
    QPointer<QWidget> FCentrerSurForm;
};

// Registers TModifCompte as the account window of the account-number edits and of the entry
// builders, and AjouterCompteWeb as the builders' insertion of an account into the online copy
// (the hooks of accounting/donnees/U_RaccordsCompta.h; called by the accounting start-up);
// TerminerModifCompte removes them.
void InitialiserModifCompte();
void TerminerModifCompte();
