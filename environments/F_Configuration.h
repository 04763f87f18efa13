// The "Gestion des environnements" window: one working environment at a time, chosen in a list,
// with its folders, servers and preferences; which controls may be changed depends on the kind
// of application and on the deployment of the environment in the client service.
#pragma once
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/U_KWEForm.h"

#include <QSet>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QWidget;
class TXPBitBtn;
class TFormConfigurationConfirmation;

// The non-visual entry point of the window, for the programs of the family: Executer creates the
// window, shows tab AffichageOnglet first with the default-parameters panel as
// BoutonsParamDefaut says (the display may hide it again), runs it modally, frees it and sets
// AffichageOnglet back to 0. BoutonAnnuler and AutoriserConnexionSQL are kept, not used.
class TConfiguration {
public:
    TConfiguration() = default;
    bool BoutonsParamDefaut = true;
    int AffichageOnglet = 0;
    bool BoutonAnnuler = false;
    bool AutoriserConnexionSQL = false;
    // The modal result of the window.
    int Executer();
};

// The workstation's user counts as an administrator: the effective user is root, or belongs to
// the group named by the machine's "GroupeAdministrateurs" value of Software\MERIL-TASKA\Global.
bool EstUtilisateurAdministrateur();

class TFormConfiguration : public TKWEForm {
    Q_OBJECT
public:
    explicit TFormConfiguration(QWidget* parent = nullptr);
    ~TFormConfiguration() override;

    // Shows or hides the default-parameters panel.
    void SetBoutonsParamDefaut(bool Valeur);

    TConfigRep ConfigRep;
    bool UserAdmin = false;
    QString RepExeSpec;
    TAppliEnv AppliEnvEnCours = taeProduction;
    bool NouvelleConfig = false;
    bool EstModifEnCours = false;
    bool EstModifNonSauvegardees = false;
    bool EstAffichageCharge = false;
    bool EstAvanceVisible = false;
    bool EstEditRepRacineDonneesModifie = false;
    QString FAncienneValeurRepDonnees;
    QString SrvSQLCommunsEnCours, SrvSQLDossiersEnCours;

    // The environment shown, read from ConfigRep, with the rules applied.
    void AfficherConfig();
    // Edit mode on or off (leaving it renames when the label changed).
    void ActiverSaisie(bool Valeur);
    void PasserEnModification(bool Valeur);
    void SignalerModification(bool Valeur);
    // The fields into ConfigRep.
    void RecupererSaisie();
    // RecupererSaisie, then the environment written.
    void SauvegarderConfig();
    // In a text field, the first "%localAppData%" (case ignored) becomes the user's local data
    // folder (what this system gives %LOCALAPPDATA%), the caret just after that folder.
    void RemplacerCheminLocal(QObject* Sender);
    // The data root from the commons field.
    void CalculerRacineDonnees();
    // The replacement of the old data root in the other folders, after the question.
    void RemplacerRacineDonnees();
    // The ROVERUDA, DOS and force-code settings shown (Ctrl with the advanced-settings key).
    void AfficherParametresAvances();

    // The warning when a mandatory folder (programs unless specific or MSIX, commons,
    // accounting) is empty; true then.
    bool ChampsObligatoiresManquants();
    // The "Tester" buttons: the client service picks and connects the SQL server (MariaDB only),
    // the firm's system account is created there and the field takes host:port; the commons test
    // of the accounting bases also creates "prod_commun" when missing.
    void TesterServeurSQLCompta(bool Dossiers);
    void TesterServeurSQLPaie(bool Dossiers);
    // The checks before anything is written: mandatory fields, folders (the transfer field may be
    // an address and port; a temporary folder on a network file system asks first), the
    // accounting servers (tested when changed), the document-store server and base.
    bool VerifierSaisie();
    // Neither payroll server is a loopback address (warning otherwise).
    bool VerifierServeursPaie();
    // Saves the environment shown, prepares its folders; true.
    bool EnregistrerConfig();
    // "&Valider".
    void BitBtnValiderClick();
    // An empty name, one ending with "*" or one already in the list is refused (warning).
    bool VerifierLibelle(const QString& Nom);
    // The environment takes the name and is saved; false when the name is refused or the save
    // did not happen (the list keeps the old label then).
    bool RenommerEnvironnement(const QString& Nom);
    // "&Ajouter": the new-environment dialog, then a new environment (100 at most).
    void BitBtnAjouterClick();
    // "&Supprimer": the following environments move down by one number.
    void BitBtnSupprimerClick();
    // Fills the empty folders of the environment shown from the default environment.
    void PreparerRepertoires(bool DepuisTestSQL);
    // Deleting environment Numero of Total: the client service's following environments move
    // down by one number with their whole stored record, and its last number goes.
    void DecalerEnvironnementsOxa(int Numero, int Total);
    // The folders of the environment created when the common bases are local files.
    void CreerRepertoires();
    bool EstFermetureForcee = false;
    // The deploy button: after the checks and the typed OUI, the environment is saved as deployed.
    void BitBtnDeployerClick();
    // The undeploy button: after the checks and the typed OUI, the environment is saved, then
    // withdrawn from deployment in the client service (or removed there without its servers).
    void BitBtnDesactiverDeploiementClick();
    // "&Définir comme paramétrage par défaut": every environment into the commons folder's file.
    void BitBtnDefinirParamDefautClick();
    // "Reprendre le &paramétrage par défaut": the environments of that file replace the existing ones.
    void BitBtnReprendreParamDefautClick();

    QComboBox* ComboBoxEnvironnement = nullptr;
    QLabel* LabelNumero = nullptr;
    QLabel* LabelEnvNonDisponible = nullptr;
    TXPBitBtn *BitBtnAjouter = nullptr, *BitBtnModifier = nullptr, *BitBtnSupprimer = nullptr, *BitBtnValider = nullptr,
              *BitBtnFermer = nullptr;
    QWidget* PanelBoutonsHaut = nullptr;
    QWidget* PanelCentre = nullptr;
    QWidget* PanelBas = nullptr;
    QWidget* PanelDeploiement = nullptr;
    QLabel* LabelDeploye = nullptr;
    TXPBitBtn *BitBtnDeployer = nullptr, *BitBtnDesactiverDeploiement = nullptr;
    QLabel* ImageMarqueDeploiement = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget *TabSheetProduction = nullptr, *TabSheetPaie = nullptr, *TabSheetOxaClient = nullptr, *TabSheetDOS = nullptr,
            *TabSheetPreferences = nullptr;
    QWidget* GroupBoxComptabilite = nullptr;
    QToolButton* ImageVoirPlus = nullptr;
    QWidget* PanelAvance = nullptr;
    QLabel* LabelRepProgrammes = nullptr;
    QLineEdit *EditRepProgrammes = nullptr, *EditRepSpecProgrammes = nullptr, *EditRepRacineDonnees = nullptr,
              *EditSrvSQLCommuns = nullptr, *EditSrvSQLDossiers = nullptr, *EditRepCommuns = nullptr, *EditRepCompta = nullptr,
              *EditRepPaie = nullptr, *EditImageFond = nullptr, *EditRepEtats = nullptr, *EditRepImages = nullptr,
              *EditRepTemporaire = nullptr, *EditRepTransfert = nullptr, *EditRepRoveRuda = nullptr,
              *EditSrvCommunsPaie = nullptr, *EditSrvDossiersPaie = nullptr, *EditServeurOxa = nullptr, *EditBaseOxa = nullptr,
              *EditCheminProgrammeGed = nullptr, *EditDOSProgramme = nullptr, *EditDOSCommun = nullptr, *EditDOSCompta = nullptr,
              *EditDOSPaie = nullptr, *EditDOSGestCab = nullptr, *EditDOSTemporaire = nullptr, *EditDOSMorIx = nullptr;
    TXPBitBtn *BitBtnTesterCommuns = nullptr, *BitBtnTesterDossiers = nullptr, *BitBtnTesterCommunsPaie = nullptr,
              *BitBtnTesterDossiersPaie = nullptr;
    QLabel *ImageCadenasCommuns = nullptr, *ImageCadenasDossiers = nullptr;
    QCheckBox *CheckBoxActiverGedorim = nullptr, *CheckBoxForcerCodeCabinet = nullptr, *CheckBoxVerifierMaj = nullptr,
              *CheckBoxActuCompta = nullptr, *CheckBoxActuPaie = nullptr, *CheckBoxSourceMaj = nullptr,
              *CheckBoxRecupParamPerso = nullptr;
    QWidget* PanelParamDefaut = nullptr;
    TXPBitBtn *BitBtnDefinirParamDefaut = nullptr, *BitBtnReprendreParamDefaut = nullptr;
    QWidget* PanelZoom = nullptr;
    QLabel* LabelZoom = nullptr;
    TXPBitBtn *BitBtnZoomer = nullptr, *BitBtnDeZoomer = nullptr, *BitBtnZoom100 = nullptr;
    // Zoom in, out or back to 100 %: the label follows and the window is 560 wide at that zoom.
    void ChangerZoom(int Sens);
    TFormConfigurationConfirmation* FormConfirmation = nullptr;

protected:
    void DoShow() override;
    bool DoCloseQuery() override;
    void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    bool eventFilter(QObject* Objet, QEvent* Evenement) override;

private:
    void ConnecterTestsServeursSQL();
    void TesterServeurSQL(bool Paie, bool Dossiers);
    void SrvSQLChange(bool Paie, bool Dossiers);
    void ServeurOxaQuitte();
    bool VerifierChemin(QLineEdit* Champ, bool Temporaire, bool& TemporaireAccepte);
    void MontrerOngletDe(QWidget* Champ);
    class TFormAjoutEnvironnement* FFormAjout = nullptr;
    class TFormConfirmationCopieRepConfig* FFormCopie = nullptr;
    // The copy failures already shown: the same cause is shown once, then only logged.
    QSet<QString> FEchecsCopieSignales;
    void ComboBoxEnvironnementChange();
    void BitBtnModifierClick();
    void ChoisirRepertoire(TXPBitBtn* Bouton);
    void ChoisirRacineDonnees();
    void SourceMajClick();
    void BasculerAvance();
    void DisposerLignes();
    QWidget* AjouterLigne(QWidget* Parent, const QString& Legende, QLineEdit*& Champ, const QString& Suffixe, bool Bouton);
    QList<QLineEdit*> ChampsSaisie() const;
    // The fields whose text goes into the settings file's line.
    QList<QLineEdit*> ChampsLigneConfiguration() const;
    QWidget *FLigneProgrammes = nullptr, *FLigneSpecProgrammes = nullptr, *FLigneRoveRuda = nullptr, *FLigneEtats = nullptr,
            *FLigneImages = nullptr, *FLigneDOSMorIx = nullptr;
    QWidget* FCorpsProduction = nullptr;
    bool FParametresAvancesVisibles = false;
    bool FBoutonsParamDefaut = true;
};
