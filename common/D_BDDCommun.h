// The firm-wide data module of every program of the family: the common base DB_C_COMMUN (firms,
// dossiers, collaborators, rights, functions, exchange rates, reference plans), the per-user
// temporary base DB_TEMP and the client service's own database, the datasets declared on them,
// and the open firm and dossier records with the reference roots of the dossier's plan.
//
// One module per process, reached through DataModuleBDDCommun(), which creates it on first call;
// creating it opens nothing. Lifetime: LibererDataModuleBDDCommun() frees it; otherwise an exit
// handler registered when it is created frees it at process end, before the data layer's own
// process-wide state (its registry of databases and engines) is destroyed, so the module always
// ends first and the data layer's runtime after it. Main thread only.
#pragma once
#include "common/U_DialogueOxaClientType.h"
#include "common/U_ListeAppli.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <functional>
#include <memory>

// The open firm (25 fields, CABINET row). A zeroed record: empty texts, NUL characters, false.
struct TEnregCabinet {
    QChar CAB_TYPE;
    QChar CAB_OXA_CLIENT;
    bool CAB_WS_ENVOI = false;
    bool CAB_VISEUR_CONV = false;
    QString CAB_RS, CAB_NUM_VOIE, CAB_NAT_VOIE, CAB_HAMEAU, CAB_CPLT, CAB_POSTAL, CAB_BUREAU, CAB_TEL, CAB_FAX,
        CAB_EXPERT, CAB_SIREN, CAB_NIC, CAB_FRP, CAB_NUM_EMET, CAB_ENVOIMAIL_EMET, CAB_ENVOIMAIL_EMET_PAIE, CAB_PAYS,
        CAB_ADR_EMAIL, CAB_CODE, CAB_DISTRI_ETRANGER, CAB_WS_CPT_UTIL_PAIE;
};

// The open dossier (38 fields, DOSSIER row of the open firm). A dossier is open when DOS_CODE is
// not empty.
struct TEnregDossier {
    QString DOS_CODE, DOS_RS, DOS_SIREN, DOS_REG_FISC, DOS_REG, PR_CODE, DOS_TITRE, DOS_PRENOM, ADR_CODE, CAB_CODE,
        TIER_REGL, DOS_PAYS, DOS_IMPLANTATION, DOS_ASSOCIE, DOS_ADR_EMAIL, DOS_ADR_EMAIL_PAIE, DOS_GRP_MERE, DOS_TEL,
        DOS_TEL2, DOS_TYPE_AU, DOS_REG_AU;
    TDateTime DOS_DEB_EX0 = 0;
    TDateTime DOS_FIN_EX0 = 0;
    QChar DOS_MON_EX0;
    QChar DOS_IMP;
    QChar DOS_GRP_TYPE;
    bool DOS_PUBLI_WEB = false, DOS_PUBLI_WEB_PAIE = false, DOS_MORALE = false, DOS_ETRANGER = false,
         DOS_TENUE = false, DOS_IMPOSITION_FR = false, DOS_GRP_NON_INTEGRE_FISC = false, DOS_ETA_PRINCIPAL = false;
    int DOS_BLOQUE_PAIE = 0, DOS_BLOQUE = 0, BQE_CODE = 0, DOS_JOUR_ECHEANCE_TVA = 0;
};

class QObject;
class QWidget;
class TAttente;

class TDataModuleBDDCommun {
public:
    TDataModuleBDDCommun();
    ~TDataModuleBDDCommun();
    TDataModuleBDDCommun(const TDataModuleBDDCommun&) = delete;
    TDataModuleBDDCommun& operator=(const TDataModuleBDDCommun&) = delete;

    // ---- Bases ----
    TKWEDataBase* DatabaseC_COMMUN() const { return FDatabaseC_COMMUN.get(); }
    TKWEDataBase* DatabaseTEMP() const { return FDatabaseTEMP.get(); }
    TKWEDataBase* MySQLDataBaseDB_OXA_CLIENT() const { return FMySQLDataBaseDB_OXA_CLIENT.get(); }

    // ---- Datasets on DB_C_COMMUN ----
    TKWETable* TablePLAN_CLASSEMENT() const { return FTablePLAN_CLASSEMENT.get(); }
    TKWETable* TableDOSSIER() const { return FTableDOSSIER.get(); }
    TKWETable* TableDOSSIER_COLLABORATEUR_SECURITE() const { return FTableDOSSIER_COLLABORATEUR_SECURITE.get(); }
    TKWETable* TableDOSSIER_SECU_EVOLUTION() const { return FTableDOSSIER_SECU_EVOLUTION.get(); }
    TKWETable* TableCABINET() const { return FTableCABINET.get(); }
    TKWETable* TableIDENTITE() const { return FTableIDENTITE.get(); }
    TKWETable* TableCOLLABORATEUR() const { return FTableCOLLABORATEUR.get(); }
    TKWETable* TablePARITES_JOUR() const { return FTablePARITES_JOUR.get(); }
    TKWETable* TableINST_FONCTION() const { return FTableINST_FONCTION.get(); }
    TKWETable* TableFONCTION() const { return FTableFONCTION.get(); }
    TKWETable* TableSECURITE_FONCTION() const { return FTableSECURITE_FONCTION.get(); }
    TKWETable* TablePLAN_REFERENCE() const { return FTablePLAN_REFERENCE.get(); }
    TKWETable* TableMENU_COMPLEMENTAIRE() const { return FTableMENU_COMPLEMENTAIRE.get(); }

    // ---- In-memory tables: rights, and the reference roots of the open dossier's plan ----
    TKWEMemTable* kbmMemTableFONCTION() const { return FkbmMemTableFONCTION.get(); }
    TKWEMemTable* kbmMemTableSECURITE_FONCTION() const { return FkbmMemTableSECURITE_FONCTION.get(); }
    TKWEMemTable* kbmMemTableDOSSIER_COLLABORATEUR_SECURITE() const
    {
        return FkbmMemTableDOSSIER_COLLABORATEUR_SECURITE.get();
    }
    TKWEMemTable* KbmMemTableDOSSIER_SECU_EVOLUTION() const { return FKbmMemTableDOSSIER_SECU_EVOLUTION.get(); }
    TKWEMemTable* kbmMemTableRACINE_REFERENCE() const { return FkbmMemTableRACINE_REFERENCE.get(); }
    TKWEMemTable* kbmMemTableRACINE_REFERENCE_NPC() const { return FkbmMemTableRACINE_REFERENCE_NPC.get(); }

    // ---- Open firm and dossier ----
    const TEnregCabinet& EnregCabinet() const { return FEnregCabinet; }
    TEnregCabinet& EnregCabinet() { return FEnregCabinet; }
    const TEnregDossier& EnregDossier() const { return FEnregDossier; }
    TEnregDossier& EnregDossier() { return FEnregDossier; }
    // Fills EnregCabinet from CABINET; EGestion "Code cabinet "X" introuvable !" when absent.
    void InitialiserCabinet(const QString& CabCode);
    // Fills EnregDossier from DOSSIER for the open firm and reloads the reference roots; refreshes
    // the main window's caption when MajTitre. EGestion "Dossier "<firm><dossier>" non trouvé !"
    // when absent (DOS_CODE and CAB_CODE stay set).
    void InitialiserDossier(const QString& DosCode, bool MajTitre);
    // Forgets the open dossier: code, fiscal-year bounds, currency, tax regime and plan are reset,
    // the other fields keep the last dossier's values; the reference roots end empty.
    void ReinitialiserDossier();
    // Reloads both reference-root tables for the open dossier's plan (empty without a dossier).
    void ChargerKbmMemTableRACINE_REFERENCE();

    // ---- Binding of the common and temporary bases (D_BDDCommun_Liaison.cpp) ----
    // Chooses the working environment (auto-configuration file, "/CONFIG:" number or default
    // environment; with none configured, the configuration window first) and loads the common
    // settings; sets client-company access when the configuration or "/URLNORVIK" asks for it.
    // False when the program was told to end (a bad "/CONFIG:", an environment that does not
    // exist...): the message was shown and the end asked with exit code 1.
    bool Parametrer();
    // Applies the launch block, Parametrer, then binds DB_C_COMMUN (updated) and DB_TEMP; brings
    // a local synchronisation copy of MySQL commons up to date; checks that a MySQL commons
    // server is MariaDB. The temporary base and the MariaDB check end the application.
    void InitialiserCommun();
    // Binds DB_TEMP to a fresh per-user copy of the model (slots 0 to 9; a slot another process
    // holds is skipped), or to BaseTemp when set; "/NONRAZTEMP" keeps slot 0.
    void ConnexionDBTemp();
    // Closes what InitialiserCommun and the opening opened: the client service's base, this
    // program's UTILISATEUR row, the bases; deletes the temporary file unless "/NONRAZTEMP".
    void FermerCommun();
    // The MariaDB check of MySQL commons: false after the message and the end of the program.
    bool VerifierServeurCommunsMariaDB();
    // The user part of a temporary base's name: the user name without blanks, else "LOCAL".
    static QString PartieUtilisateurTemp(const QString& NomUtilisateur);

    // ---- Temporary base ----
    // Refreshes DB_TEMP's engine, then reopens the anchored tables.
    void RafraichirDBTemp();
    // The file behind DB_TEMP (its engine's source); empty when it has no file engine.
    QString RecupererSourceDBTemp() const;
    // That file when DB_TEMP has an engine, else empty.
    QString ObtenirFicBaseTemp() const;

    // ---- Dossier security (D_BDDCommun_Securite.cpp) ----
    // Binds a dossier base to the open firm and the dossier: PAR_CABDOS of the parameter table
    // (positioned on its row) receives firm + dossier code, scrambled, when it is still empty.
    void LierBaseAuDossier(TKWETable& TablePARAMETRE, const QString& DosCode);
    // True for an unbound base or one bound to the open firm and this dossier; otherwise false
    // after a warning (the caller closes the dossier).
    bool VerifierLiaisonBaseDossier(TKWETable& TablePARAMETRE, const QString& DosCode);
    // The base's PAR_MDP equals the dossier's DOS_MDP (open firm); otherwise false after a
    // warning. A check that cannot be made (unknown dossier, missing column...) answers false.
    bool VerifierMDPDossierBDD(TKWETable& TablePARAMETRE, const QString& DosCode);
    // Finds the dossier a client company's portal address code designates (DosCode and CabCode
    // are set), narrowing with the portal's production codes; sets client-access mode. Not 0
    // once access is granted; EGestion otherwise. Every code is bound, never pasted in SQL.
    int VerifierAccesClient(const QString& AdrCode, QString& DosCode, QString& CabCode);
    // A client company's run, not a collaborator's.
    bool AccesClientDalvis() const;
    // Reloads the four in-memory rights tables from the common base, each with its unique index
    // as the active order.
    void ChargerSecuritesEnMemoire();
    // Writes the dossier password NouveauMDP (as stored, scrambled) into PAR_MDP of a dossier Jet
    // file, opened with the dossier-file password when AncienMDP is not empty: inserted into a
    // parameter table without row, else replacing AncienMDP (a row holding another value is left
    // alone). A missing PAR_MDP column is added, then written without comparing. Never raises:
    // true when the password was written.
    // Classification plans (PLAN_CLASSEMENT, one row per function code): a row for FoncCode when
    // missing; the document-store path, node and automatic filing of an existing row (EGestion
    // "Code de plan de classement "X" introuvable !" otherwise).
    void AjouterPlanClassement(const QString& FoncCode);
    void ModifierPlanClassement(const QString& FoncCode, const QString& ArbogedCh, int ArbogedID, bool PcModeAuto);
    // The system account: the one kept once known, else the one of the switches "/UTIL_SQL=" and
    // "/MDPC_SQL=", else the client service's (asked with CleCompteSysteme). EGestion when the
    // service cannot be reached or refuses. Neither the account nor the key is logged.
    TKWEConnexionSysteme GetCompteSysteme();
    // Connects the collaborator through the client service (its login window when a credential is
    // missing or refused, proposing the last collaborator code of the settings), then takes from
    // it the server and base, the switches "/UTIL=", "/PASSCRYPTE=", "/SERVER=", "/BASE=" and the
    // system account (the switches' when "/UTIL_SQL=" and "/MDPC_SQL=" are given). True without a
    // client service; false when not connected.
    bool ConnecterCollaborateurViaOXA(const QString& Utilisateur, const QString& MotDePasse, const QString& Serveur,
                                      const QString& Base);
    bool TransfererMDPDossierDansBDD(const QString& FichierMDB, const QString& AncienMDP, const QString& NouveauMDP);
    // The same for the dossier's MariaDB schema "compta_<code>" on the dossiers server, opened with
    // the system account: the column is added when missing, then the password written. Raises.
    void TransfererMDPDossierDansBaseMariaDB(const QString& CodeDossier, const QString& NouveauMDP);

    // ---- Opening of the firm's common data (D_BDDCommun_Ouverture.cpp) ----
    // Opens firm CabCode for collaborator ColCode with the running applications Appli: binds the
    // common bases when needed, opens the common tables one by one, loads the firm and the rights,
    // registers the user, tells the client service the program's version, decides the client
    // bookkeeping link, filters the complementary menu and applies the firm's PDF protection.
    // The body runs in AttenteOuverture when given, directly in silent mode, else in the module's
    // own waiting window ("Patientez...", "Ouverture des communs..."). EGestion "Code cabinet "X"
    // introuvable !" for an unknown firm.
    void OuvrirCommunGeneral(const QString& CabCode, const QString& ColCode, TAppli Appli, TAttente* AttenteOuverture);
    // The handler of the module's waiting window: the opening body with that component.
    void AttenteOuvrirCommunSurTraitement(QObject* Sender);
    // Whether the client service's SQL server answers (ServeurOxaAccessible); never raises.
    void TesterServeurOxaAccessible();
    // Tells the client service the version of the accounting or payroll program that runs.
    void DeclarerVersionProduit();
    // The client service's MySQL base (OxaClientSqlBase on OxaClientSQLServeur, "host[:port]"),
    // connected with the system account when not connected yet. EGestion when the server is not
    // configured or the connection fails.
    TKWEDataBase* _MySQLDataBaseDB_OXA_CLIENT();
    // Closes that base.
    void FermerCommunMySQL();
    // The error of a failed connection to a client-service MySQL base with the system account
    // Compte: the server's text Message, with the account's login and password masked.
    [[noreturn]] static void LeverErreurConnexionOxaClient(QString Message, const TKWEConnexionSysteme& Compte);
    // COLLABORATEUR holds the collaborator "ADMIN".
    bool AdminExiste() const;
    // The firm's PDF protection (CAB_PROTEGER_PDF, CAB_MDP_PDF) applied to the PDF output's settings.
    static void AppliquerProtectionPDFCabinet(const QString& Proteger, const QString& MotDePasse);

    // ---- State ----
    QString Collaborateur;
    QString BaseTemp;
    bool AccesCollabDalvis = false;
    QString CodeDosProdDeOxaClient, CodeCabProdDeOxaClient;
    bool VerifierTulActif = false;
    bool ModeMasque = false;
    int WebUserId = -1;
    bool ModeSilencieux = false;
    bool GenerationEcritureLocale = false;
    bool MereAssujetti = false;
    // The system account the client service gives, kept once known (GetCompteSysteme): the
    // bindings to MySQL servers log in with it.
    TKWEConnexionSysteme CompteSysteme;

    int NbCollaborateurs() const { return FNbCollaborateurs; }
    int NbRacineReference() const { return FNbRacineReference; }
    int NbRacineReferenceNPC() const { return FNbRacineReferenceNPC; }
    bool ModeAccesClient() const { return FModeAccesClient; }
    const QString& CodeDossierAccesClient() const { return FCodeDossierAccesClient; }
    const QString& MDPAccesClient() const { return FMDPAccesClient; }
    bool CommunValide() const { return FCommunValide; }
    bool ServeurOxaAccessible() const { return FServeurOxaAccessible; }
    bool ConnexionCollaborateurViaOxa() const { return FConnexionCollaborateurViaOxa; }
    bool ConnexionFenetreOxaAuto() const { return FConnexionFenetreOxaAuto; }

    // Written by the opening of the firm's common data and the client-access connection.
    void DefinirServeurOxaAccessible(bool Valeur) { FServeurOxaAccessible = Valeur; }
    void DefinirModeAccesClient(bool Valeur, const QString& CodeDossier)
    {
        FModeAccesClient = Valeur;
        FCodeDossierAccesClient = CodeDossier;
    }

private:
    void ExecuterOuvertureCommun(TAttente* Attente);
    void OuvrirTableCommun(TKWETable& Table, TAttente* Attente);

    void Loaded();
    void DataModuleBDDCommunCreate();
    std::unique_ptr<TKWETable> CreerTable(const QString& Table, const QString& Index);
    void ChargerRacines(const QString& Table, TKWEMemTable& Memoire, int& Nb);

    std::unique_ptr<TKWEDataBase> FDatabaseC_COMMUN, FDatabaseTEMP, FMySQLDataBaseDB_OXA_CLIENT;
    std::unique_ptr<TKWETable> FTablePLAN_CLASSEMENT, FTableDOSSIER, FTableDOSSIER_COLLABORATEUR_SECURITE,
        FTableDOSSIER_SECU_EVOLUTION, FTableCABINET, FTableIDENTITE, FTableCOLLABORATEUR, FTablePARITES_JOUR,
        FTableINST_FONCTION, FTableFONCTION, FTableSECURITE_FONCTION, FTablePLAN_REFERENCE, FTableMENU_COMPLEMENTAIRE;
    std::unique_ptr<TKWEMemTable> FkbmMemTableFONCTION, FkbmMemTableSECURITE_FONCTION,
        FkbmMemTableDOSSIER_COLLABORATEUR_SECURITE, FKbmMemTableDOSSIER_SECU_EVOLUTION, FkbmMemTableRACINE_REFERENCE,
        FkbmMemTableRACINE_REFERENCE_NPC;

    TEnregCabinet FEnregCabinet;
    TEnregDossier FEnregDossier;
    int FNbCollaborateurs = 0;
    int FNbRacineReference = 0;
    int FNbRacineReferenceNPC = 0;
    bool FModeAccesClient = false;
    QString FCodeDossierAccesClient;
    QString FMDPAccesClient;
    bool FCommunValide = false;
    bool FServeurOxaAccessible = false;
    bool FConnexionCollaborateurViaOxa = false;
    bool FConnexionFenetreOxaAuto = true;
};

// The usage watcher: while installed, every change of the active window updates this program's row
// of UTILISATEUR in the common base (caption and component name of the window, or the flag of a
// waiting window). Installed by the opening of the firm's common data for the rest of the process.
void InstallerSurveillanceFicheActive();
void RetirerSurveillanceFicheActive();
bool SurveillanceFicheActiveInstallee();
// One update of the row for window Fiche (the active window when called by the watcher).
void EnregistrerFicheActive(QWidget* Fiche);

// How the report-layout engine is given its default logical base: the printing side registers it
// at start-up (an empty function removes it); the opening of the firm's common data gives
// "DB_C_COMMUN" through it. Without one registered, nothing is given.
using TSurBaseParDefautEtats = std::function<void(const QString& NomBase)>;
void DefinirSurBaseParDefautEtats(TSurBaseParDefautEtats Action);
bool SurBaseParDefautEtatsDefini();

// The module, created (opening nothing) on first call.
TDataModuleBDDCommun* DataModuleBDDCommun();
// Frees the module when it exists (the next DataModuleBDDCommun creates a new one).
void LibererDataModuleBDDCommun();
// Whether the module exists, without creating it.
bool DataModuleBDDCommunExiste();

// The password of the dossier Jet files (D_COMPTA.MDB, D_PAIE*): the setting
// "MotDePasseBaseDossier" of Software\MERIL-TASKA\Global (the user's, else the machine's), else
// the value the suite has always used. Never written to the log.
QString MotDePasseBaseDossier();
// The authentication key the client service asks for the system account: the setting
// "CleCompteSysteme" of Software\MERIL-TASKA\Global (the user's, else the machine's), else the
// value the suite has always used. Never written to the log.
QString CleCompteSysteme();
