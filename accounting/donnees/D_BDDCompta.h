// The accounting data module: the bases of the open accounting dossier (DB_D_COMPTA) and of the
// firm's common accounting settings (DB_C_COMPTA), their online copies on the firm's server, the
// 25 table objects every accounting routine reads and writes, the review cycles and the
// dossier-level state. One module per process, reached through DataModuleBDDCompta(), which
// creates it on first call (opening nothing); LibererDataModuleBDDCompta() frees it, else an exit
// handler does before the data layer's own state goes. Six table objects are replaced when a
// dossier opens: callers read the property again after each opening. Main thread only.
#pragma once
#include "common/U_ProgrammeRevision.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class TAttente;
class TKWERequeteRepetee;
class TSynchroDocuments;
class TTableMemBalArc;

struct TMoisAnneeJour {
    uint16_t Mois = 0;
    uint16_t Annee = 0;
    uint16_t Jour = 0;
};
// Indexed 1 to 9 through LNMoins / LNMoinsRev (element 0 unused).
using TNMoins = std::array<TMoisAnneeJour, 10>;

// The totals of one previous year of an account, from the archived period balances.
struct TAnneeAnterieure {
    Currency BAL_DEB, BAL_CRE, BAL_SOLDE, BAL_DEB_REV, BAL_CRE_REV, BAL_SOLDE_REV;
};
// Indexed 1 to 4 (year N-i); element 0 unused.
using TAnteriorite = std::array<TAnneeAnterieure, 5>;

// The previous years' totals of the accounts shown, loaded from ARCHIVAGE on first use of each
// account and kept until emptied (when the dossier's parameters are read again): a sorted list of
// account codes owning their records. Movements of year N never change it.
class TBalanceAnterieure : public TStringList {
public:
    TBalanceAnterieure();
    ~TBalanceAnterieure() override;
    void ToutSupprimer();
    // A copy of the account's record, loaded by Charger on first use.
    TAnteriorite AnterioriteCompte(const QString& CptCode);
    // Builds the account's record from the archive (years without archive row stay zero, amounts
    // of a year kept in francs converted into the current year's currency) and adds it; its index.
    int Charger(const QString& CptCode);
};

// What a balance movement added by statements needs of the data module, read beforehand on the
// thread that owns the module's tables.
struct TContexteMouvementBalance {
    QString Collaborateur;
    TDateTime DebutN = 0, FinN = 0, DateRevision = 0;
    QString CycleCompte12;
    bool Publie = false;
    std::map<QString, QString> Cycles;   // the cycle of each account moved
};
// One balance movement of one account, as every path of the balance upkeep takes it (the
// module's tables, the statements of the worker and of a synchronisation run). The amounts are
// signed by the caller: a movement is removed by passing it negated.
struct TMouvementBalance {
    QString CptCode;
    Currency Debit, Credit;
    TDateTime DateEcr = 0;
    bool IgnorerSynchroMySQL = false;   // the online copy left alone (the caller mirrors it itself, or later)
    bool IgnorerRazVisasNp1 = false;    // the N+1 review visas kept
    bool ActiverCompte = false;         // the account marked used first
    bool RazVisasRevCompte = true;      // the review visas the movement invalidates reset
    bool SemaphoreBalanceTenu = false;  // the caller holds the balance semaphore on DB_D_COMPTA
};
// The online copy refused a movement that the dossier's BALANCE row holds already: the line and
// its movement stay in the dossier, and the copy is owed the account's balance.
class EBalanceEnLigneRefusee : public EGestion {
public:
    explicit EBalanceEnLigneRefusee(const QString& Msg) : EGestion(Msg) {}
    QString ClassName() const override { return QStringLiteral("EBalanceEnLigneRefusee"); }
};
// What a movement does to its account's row by the review rules, given the start and end of N
// and the review date: the totals its amounts go to, the visas it resets when the row carries
// one, whether the simulation marker is to be checked. Nothing applies to a movement of zero.
struct TEffetMouvementBalance {
    bool Montant = false;              // a debit or a credit other than zero
    bool ResultatChange = false;       // a result account (6, 7, 8) moved
    QString SuffixeTotaux;             // of BAL_DEB_N / BAL_CRE_N: "" (N) or "P1"
    QString SuffixeRevision;           // "_REV", "P1_REV", or empty: the review totals do not follow
    bool VerifierSimulation = false;   // PAR_INIT_ECR_SIMU to set when the dossier holds simulation entries
    bool RazVisasN = false, RazVisasNP1 = false, RazVisasComptes12 = false;
};
TEffetMouvementBalance EffetMouvementBalance(const TMouvementBalance& Mouvement, TDateTime DebutN, TDateTime FinN,
                                             TDateTime DateRevision);
// The statements of the balance upkeep prepared on one connection, by text.
using TRequetesBalance = std::map<QString, std::unique_ptr<TKWERequeteRepetee>>;
// One account's movements for the online copy's BALANCE, summed by year (N and N+1), with the
// cycle and category of a row the copy lacks.
struct TLigneBalanceEnLigne {
    QString CptCode, CycCode;
    QChar CptCateg;
    Currency DebitN, CreditN, DebitNP1, CreditNP1;
    bool N = false, NP1 = false;   // the years a movement went to
    bool Mouvemente = false;       // a movement other than zero
};

// Glossary: in accounting names Brivola, Selvo, EnLigne, MySQL and Web all name the online copy on the firm's server.
class TDataModuleBDDCompta {
public:
    TDataModuleBDDCompta();
    ~TDataModuleBDDCompta();
    TDataModuleBDDCompta(const TDataModuleBDDCompta&) = delete;
    TDataModuleBDDCompta& operator=(const TDataModuleBDDCompta&) = delete;

    // ---- Bases ----
    TKWEDataBase* DatabaseD_COMPTA() const { return FDatabaseD_COMPTA.get(); }
    TKWEDataBase* DatabaseC_COMPTA() const { return FDatabaseC_COMPTA.get(); }
    // The online copy of the dossier base: named, bound and connected by the routine that
    // prepares the dossier's online copy.
    TKWEDataBase* MySQLDataBaseDB_D_COMPTA() const { return FMySQLDataBaseDB_D_COMPTA.get(); }
    // The online copy of the common base as it stands (not connected by this read).
    TKWEDataBase* MySQLDatabaseDB_C_COMPTA() const { return FMySQLDatabaseDB_C_COMPTA.get(); }
    // The online copy of the common base, connected first when it is not: schema "C_COMPTA" on
    // the host (and port) of the document-store server setting, with the system account; left
    // disconnected when the server has no such schema. A failure raises EGestion "Erreur lors de
    // la connexion à la base de données de OxaClient !..." with the cause, the account masked.
    TKWEDataBase* _MySQLDatabaseDB_C_COMPTA();
    // The open dossier's portal option keys ("_OPTION_TESSAN", "_OPTION_BRIVOLA"...), sorted: those
    // of the client service's record of the dossier, read when the dossier opens and forgotten when
    // it closes; none while no dossier is open, for a firm that does not work with the client
    // service and when the service gives no record.
    const QStringList& ListOptionNorvik() const { return FListOptionNorvik; }
    // Reads them again from the client service for the open dossier (its address code); a service
    // that cannot be reached leaves none, the cause in the log. Never raises.
    void ChargerOptionsNorvik();
    // The dossier is kept by the enterprise itself (enterprise accounting), not by the firm.
    bool FComptaEntreprise = false;

    // ---- Table objects (read again after each dossier opening) ----
    TKWETable* TableCOMPTE() const { return FTableCOMPTE.get(); }
    TKWETable* TableCOLLECTIF() const { return FTableCOLLECTIF.get(); }
    TKWETable* TableBALANCE() const { return FTableBALANCE.get(); }
    TKWETable* TableBALANCEBrute() const { return FTableBALANCEBrute.get(); }
    TKWETable* TableARCHIVAGE() const { return FTableARCHIVAGE.get(); }
    TKWETable* TablePARAMETRE() const { return FTablePARAMETRE.get(); }
    TKWETable* TablePARAMETRE_SAISIE() const { return FTablePARAMETRE_SAISIE.get(); }
    TKWETable* TableTVA() const { return FTableTVA.get(); }
    TKWETable* TableJOURNAL() const { return FTableJOURNAL.get(); }
    TKWETable* TableEXTRA_COMPTABLE() const { return FTableEXTRA_COMPTABLE.get(); }
    TKWETable* TablePARAMETRAGE() const { return FTablePARAMETRAGE.get(); }
    TKWETable* TableCABINET_PARAMETRE() const { return FTableCABINET_PARAMETRE.get(); }
    TKWETable* TableLETTRE() const { return FTableLETTRE.get(); }
    TKWETable* TableECRITURE() const { return FTableECRITURE.get(); }
    TKWETable* TableLIGNE_ECRITURE() const { return FTableLIGNE_ECRITURE.get(); }
    TKWETable* TableCYCLE() const { return FTableCYCLE.get(); }
    TKWETable* TableRACINE_CYCLE() const { return FTableRACINE_CYCLE.get(); }
    TKWETable* TableCYCLE_VAL_SURV() const { return FTableCYCLE_VAL_SURV.get(); }
    TKWETable* TableSECTION_ANA() const { return FTableSECTION_ANA.get(); }
    TKWETable* TableSECTION_ANA_REV() const { return FTableSECTION_ANA_REV.get(); }
    TKWETable* TableARCHIVAGE_NOTES() const { return FTableARCHIVAGE_NOTES.get(); }
    TKWETable* TableNOTES_CYCLE() const { return FTableNOTES_CYCLE.get(); }
    TKWETable* TableCOMPTE_DEREVISE() const { return FTableCOMPTE_DEREVISE.get(); }
    TKWETable* TableNOTES_TIERS() const { return FTableNOTES_TIERS.get(); }
    TKWETable* TablePARAM_COMPTE_IMMO() const { return FTablePARAM_COMPTE_IMMO.get(); }

    TDataSource* DataSourceECRITURE() const { return FDataSourceECRITURE.get(); }
    TDataSource* DataSourceCYCLE() const { return FDataSourceCYCLE.get(); }
    TDataSource* DataSourceRACINE_CYCLE() const { return FDataSourceRACINE_CYCLE.get(); }
    TKWEMemTable* kbmMemTableFonctionAccesClient() const { return FkbmMemTableFonctionAccesClient.get(); }
    TKWEMemTable* kbmMemTableCATEGORIE_NOTE() const { return FkbmMemTableCATEGORIE_NOTE.get(); }

    // ---- Waiting components ----
    TAttente* AttenteOuvrirDossier() const { return FAttenteOuvrirDossier.get(); }
    TAttente* AttenteOuvrirCommun() const { return FAttenteOuvrirCommun.get(); }
    TAttente* AttenteCreerBalance() const { return FAttenteCreerBalance.get(); }
    TAttente* AttenteMAJCycle() const { return FAttenteMAJCycle.get(); }
    TAttente* AttenteRecadrerCompteActDesact() const { return FAttenteRecadrerCompteActDesact.get(); }

    // ---- Common accounting base ----
    // Binds DB_C_COMPTA (engine of the commons server's kind sharing DB_C_COMMUN's connection,
    // file "C_COMPTA.MDB" of the commons folder, schema update), attaches its integrity rules,
    // opens the cycles (and assigns them to the review works), their roots and PARAMETRAGE, then
    // CABINET_PARAMETRE, creating the open firm's row when missing and filtering it on that firm.
    // With GestionAttente the work runs in the waiting window "Ouverture des communs (Dravel)...",
    // whose failure ends in a silent abort after its message; without, failures propagate.
    void OuvrirCommun(bool GestionAttente);
    void AttenteOuvrirCommunSurTraitement(QObject* Sender);
    // Closes DB_C_COMPTA, then the online copy of the common base.
    void FermerCommun();

    // ---- The open dossier (D_BDDCompta_Dossier.cpp) ----
    // Opens dossier DosCode of the open firm: the dossier base on the engine of its kind (its
    // migration report moved into the dossier folder), its tables, its parameter row, the user's
    // connection, the link and password checks, the bank's payment mode, the balance rebuilt when
    // asked, the online copy and the web data of a published dossier, partial lettering cleared
    // when the dossier does not allow it, the document folder of a dossier on the web-service
    // engine. Reports every failure itself (message boxes) and answers false; true when the
    // dossier is open and usable. Only exceptions outside the Exception family pass through.
    bool OuvrirDossier(const QString& DosCode, bool Script, bool OuvrirDossierBrivola, bool LeverErreurSiPasOuvert,
                       bool VerifierReparerCompacterSiBesoin);
    // The table step of the opening, run in the waiting window "Ouverture du dossier...".
    void AttenteOuvrirDossierSurTraitement(QObject* Sender);
    // Opens (or refreshes) the parameter tables, keeps one parameter row (an empty table gets one
    // reviewed at the fiscal year's end), and recomputes NMoins, NMoinsRev, NbAnneesAnterieures.
    void MAJParametres();
    // Prepares the dossier's online copy (connected when ConnecterBase); false after the warning
    // when the common base has no collaborator "ADMIN".
    bool OuvrirDossierMySQL(bool ConnecterBase);
    // Closes the open dossier: progress board fed (GererAvancement), document folder sent back,
    // observation memo copied to the source of a replica, user disconnected, bases closed.
    // Nothing when no dossier base is connected.
    void FermerDossier(bool GererAvancement);
    // Closes the online copy of the dossier when it is connected.
    void FermerDossierMySQL();
    // Work of a thread of its own on the open dossier (the review visas after an entry): the
    // closing of the dossier, and the module's end, wait for it.
    // Travail runs in a new thread, on connections of its own; it must not throw. Apres (when
    // given) runs once on the main thread after Travail has ended, with the module: the write-back
    // of what Travail changed, from a call queued to the main thread, or from AttendreTravauxDossier
    // when that comes first; what it raises is logged.
    using TApresTravailDossier = std::function<void(TDataModuleBDDCompta&)>;
    void AjouterTravailDossier(std::function<void()> Travail, TApresTravailDossier Apres = {});
    // Joins the threads, then (main thread, ExecuterApres) runs the write-backs still due; without
    // ExecuterApres (the module's end) they are dropped.
    void AttendreTravauxDossier(bool ExecuterApres = true);
    // The dossier's DOS_OBS as the opening read it.
    const QString& DosObs() const { return FDosObs; }
    // The document synchroniser of a dossier on the web-service engine; null otherwise.
    TSynchroDocuments* SynchroDocuments() const { return FSynchroDocuments.get(); }

    // ---- Dossier services (D_BDDCompta_Services.cpp) ----
    // The classification node of a journal (EGestion "Journal "X" introuvable !"), of a journal
    // nature (1 purchases, 2 sales: the firm's node; any other -1 without reading), of a
    // journal's nature.
    int ArbogedIdJournal(const QString& JnlCode);
    int ArbogedIDNature(int NatureJnl);
    int ArbogedIDNature(const QString& JnlCode);
    // Switches the journal table's calculated texts JNL_DATE ("mm/yyyy" of the last entry) and
    // DATE_BLOCAGE (the blocking date) on or off.
    void CalculerDateJnl(bool Activer);
    // ModeReglBqDossier: the payment-mode letter of the dossier's bank, 'R' without one.
    void ChargerModeReglBqDossier();
    // The functions allowed to the web user, read from the online copy: the user's rights of type
    // 1, else every function.
    void ChargerFonctionsAccesClient();
    // The firm's note categories with the two built-in ones "NC" and "NCC".
    void ChargerCategorieNotes();
    void AjouterNoteACopier(const QString& Note);
    // Sets CPT_ACT of every non-collective account: "O" when it has entry lines, archived balances
    // or history lines, else "N" (in the waiting window "Vérification de l'activation des
    // comptes...").
    void RecadrerCompteActiveDesactive();
    void AttenteRecadrerCompteActDesactSurTraitement(QObject* Sender);
    // Some account of the dossier is active.
    bool DossierAvecCompteActif();
    // Integrates the data entered on the web (the registered integration); false without one.
    bool IntegrerDonneesBrivola(bool PForcerIntegration);

    // ---- Previous years ----
    // Element Index (1 to 9) of NMoins / NMoinsRev; another index raises ERangeError.
    TMoisAnneeJour LNMoins(int Index) const;
    TMoisAnneeJour LNMoinsRev(int Index) const;
    TNMoins& NMoins() { return FNMoins; }
    TNMoins& NMoinsRev() { return FNMoinsRev; }
    // What reading the dossier's parameters does first: no previous year, NMoins and NMoinsRev
    // cleared, and the previous-year balance cache emptied (its totals belong to the years read
    // before).
    void ViderAnneesAnterieures();

    // ---- Review cycles and de-revision (D_BDDCompta_Cycles.cpp) ----
    // The account's review cycle: the cycle of the longest root (walking back from the nearest
    // root at or after the code) that begins it, else CycleAutres. The roots table's index and
    // master link are restored whatever happens.
    QString TrouverCycle(const QString& CptCode);
    // Re-classifies every BALANCE row by cycle in one transactional block (the classification
    // runs in the waiting window "Mise à jour des cycles..."), then copies the firm's
    // PAR_VER_CYCLE into the dossier's when they differ.
    void MAJCycleBalance();
    void AttenteMAJCycleSurTraitement(QObject* Sender);
    // Empties the validation and supervision of a cycle for N (or N+1); nothing without its row
    // or when both are already empty.
    void DevaliderDesurvaliderCycle(const QString& Cycle, bool EstNp1);
    // Records in COMPTE_DEREVISE the de-revisions a movement causes (see the review rules); of the
    // movement's switches only IgnorerRazVisasNp1 is read.
    void GererDerevision(const TMouvementBalance& Mouvement);
    // The same for Mouvements, in their order, by statements on Base, a connection of the calling
    // thread, with the dossier's dates read beforehand (Contexte): no table of the module is used.
    static void GererDerevisions(TKWEDataBase& Base, const TContexteMouvementBalance& Contexte,
                                 const std::vector<TMouvementBalance>& Mouvements);
    // The cycle of the accounts 12 (first character of the first root "12*"), read once per
    // process; CycleAutres while no root begins with "12".
    QString RecupererCycleCompte12();
    // Fills the working programme's cycles from the firm's cycles and CYCLE_ORI; sets CycleAutres.
    void AffectationORICycles();
    // The working copy of the review work programme.
    const TTableORI& TravauxORI() const { return FTravauxORI; }

    // ---- Balance upkeep (D_BDDCompta_Balance.cpp) ----
    // Adds one movement of one account to its BALANCE row (a movement is removed by passing it
    // negated), under the dossier semaphore "MAJBALANCE" (20 attempts 100 ms apart; the row is
    // read again from the base once it is held, so that two workstations add to the same totals).
    // ActiverCompte marks the account used first ("Compte \"%s\" non trouvé !" when it is not in
    // COMPTE); RazVisasRevCompte resets the review visas the movement invalidates, keeping the N+1
    // ones with IgnorerRazVisasNp1; the online copy follows unless IgnorerSynchroMySQL. The
    // semaphore not obtained raises EGestion naming the account, nothing written. A refusal of the
    // online copy, once the dossier's row holds the movement, raises EBalanceEnLigneRefusee.
    void MAJBalance(const TMouvementBalance& Mouvement);
    // The account marked used (CPT_ACT "O") in the module's COMPTE, as MAJBalance's ActiverCompte
    // does it: a row another workstation changed since it was read is read again; one it marked
    // already is left alone. "Compte \"%s\" non trouvé !" when it is not in COMPTE.
    void MarquerCompteUtilise(const QString& CptCode);
    // Adds one movement to the online copy's BALANCE: an INSERT with the N or N+1 pair for a new
    // row, else one statement adding the movement to that pair; the account marked active.
    // Review columns are never sent.
    void MAJBalanceMySQL(const QString& CptCode, const QString& CycCode, QChar CptCateg, Currency Debit,
                         Currency Credit, TDateTime DateEcr);
    // The same for the movements of several accounts, in one block of the online copy: one row
    // read per account, then for each an INSERT (a new row) or one statement adding its sums.
    void MAJBalancesMySQL(const std::vector<TLigneBalanceEnLigne>& Lignes);
    // While Lignes is given, the online movements of MAJBalanceMySQL are kept there rather than
    // sent: an entry with its own transaction of the copy sends them at its end, one line per
    // account (nullptr: sent at once again).
    void RetenirBalancesEnLigne(std::vector<TLigneBalanceEnLigne>* Lignes) { FBalancesEnLigneRetenues = Lignes; }
    // Rebuilds the whole BALANCE table from the entries in the waiting window "Patientez...": the
    // period balances of N, N+1 and the review (period-balance builder), written under the
    // semaphore in one transactional block with the pending de-revisions applied; the accounts
    // of ARCHIVAGE and HISTO_LIGNE_ECRITURE kept with a row, the rows not confirmed deleted, the
    // used accounts marked active, the rows classified by cycle. A failure raises EGestion
    // "Erreur lors de la création de la balance !..." with its cause (shown by the window, which
    // then unwinds with EAbort), the semaphore released first.
    void CreerBalance();
    // Takes the balance semaphore "MAJBALANCE" for the collaborator through the connection Base
    // (empty: DB_D_COMPTA), or raises EGestion "<Objet> impossible : la balance est en cours de
    // mise à jour sur un autre poste !" (held by another) or "<Objet> impossible : le sémaphore de
    // la balance ne peut pas être pris (<cause>) !" (any other refusal).
    static void ExigerSemaphoreBalance(const QString& Objet, const QString& Collaborateur, const QString& Base = QString());
    // Whether the dossier holds simulation entries (a reference "SIMU_*"), as a movement asks it
    // for PAR_INIT_ECR_SIMU. While RetenirSimulation(true) holds, "none" is read once and kept:
    // for a caller that holds the dossier file's write transaction, where no other workstation
    // can write an entry before the commit; it ends the retention before its commit, and says
    // OublierSimulation when it writes such an entry itself.
    bool EcrituresSimulation();
    void RetenirSimulation(bool Retenir)
    {
        FSimulationRetenue = Retenir;
        FSansSimulation = false;
    }
    void OublierSimulation() { FSansSimulation = false; }
    // Asks the next opening for a rebuild (PAR_RECALCULER_BALANCE "O"): a movement could not be
    // applied. A failure is logged.
    void MarquerBalanceARecalculer();
    // The same through the connection Base (on its current transaction, if any).
    static void MarquerBalanceARecalculer(TKWEDataBase& Base);
    // The rows "MVTDUS<n>@poste:pid" (TSemaphore::PrefixeMouvementsDus) of the processes that owe
    // the balance the movements of entries they committed (their balance workers'), code and time,
    // as Base's current transaction reads them.
    static std::vector<std::pair<QString, QString>> LignesMouvementsDus(TKWEDataBase& Base);
    // Whether such a row is a dead process's (TSemaphore::PorteurDisparu): its movements are
    // missing from the balance.
    static bool MouvementsDusPerdus(TKWEDataBase& Base);
    // Every such row deleted, on Base's current transaction: a rebuild counts the lines of every
    // movement owed by then, which their processes then drop.
    static void SupprimerLignesMouvementsDus(TKWEDataBase& Base);
    // The opening's rebuild: when the dossier asks for one (PAR_RECALCULER_BALANCE "O") or a dead
    // process's owed movements are missing, CreerBalance (which deletes the owed rows), then "O"
    // back to "N". A live process's row is left to it.
    void ReconstruireBalanceDemandee();
    // The context below for a movement of the current dossier (its cycles left to the caller).
    TContexteMouvementBalance ContexteMouvementBalance();
    // The review visas of N (or N+1) of Comptes reset (BAL_REV "N", reviewer and supervisor
    // emptied), those of N+1 of every account 12, the validation and supervision of a cycle for N
    // (or N+1) emptied: statements on Base, a connection of the calling thread (the cycle's
    // prepared once per text in Requetes).
    static void RazVisasComptes(TKWEDataBase& Base, const QStringList& Comptes, bool EstNp1);
    static void RazVisasComptes12(TKWEDataBase& Base);
    static void DevaliderDesurvaliderCycle(TKWEDataBase& Base, const QString& Cycle, bool EstNp1, TRequetesBalance& Requetes);
    // MAJBalance's rules applied to Mouvements, in their order, by statements on Base, a
    // connection of the calling thread (the semaphore held by the caller, the context read
    // beforehand): each account's movements summed per pair of totals and added to what the base
    // holds by one statement; the accounts, rows and visas read and written by a few statements
    // over all the accounts; the online copy by MAJBalancesMySQL, or, given ComptesEnLigne, not
    // at all: the accounts whose online share moved are added there, for the caller to copy their
    // rows once its transaction is committed (CopierBalancesEnLigne). Statements repeated per
    // account prepared once in Requetes. True when a movement reaches a result account (6, 7, 8).
    static bool AjouterMouvementsBalance(TKWEDataBase& Base, const TContexteMouvementBalance& Contexte,
                                         const std::vector<TMouvementBalance>& Mouvements, TRequetesBalance& Requetes,
                                         std::set<QString>* ComptesEnLigne = nullptr);
    // The online copy's BALANCE rows of Comptes made equal to the dossier's committed ones (N and
    // N+1 totals, read from Dossier once the copy's rows are locked), a missing row inserted with
    // its category and cycle (the row's, else Cycles'), the accounts marked active online. The
    // values are absolute: a copy sent twice changes nothing. On EnLigne's current transaction.
    static void CopierBalancesEnLigne(TKWEDataBase& Dossier, TKWEDataBase& EnLigne, const std::set<QString>& Comptes,
                                      const std::map<QString, QString>& Cycles = {});
    void AttenteCreerBalanceSurTraitement(QObject* Sender);
    // Told the name of each step of a rebuild as it is reached ("Semaphore", "Transaction",
    // "Calcul", "RemiseAZero", "Totaux", "ComptesActifs", "Validee"): the tests stop a process
    // there.
    std::function<void(const QString&)> SurEtapeCreerBalance;
    // Refreshes TableBALANCE.
    void ActualiserBalance();
    // The calculated fields of TableBALANCE's current row: the balances (debit - credit) of N,
    // N+1 and their review twins, and the totals of the four previous years from the
    // previous-year cache.
    void TableBALANCECalcFields(TDataSet& DataSet);
    // The previous-year cache of the balance shown.
    TBalanceAnterieure* BalanceAnterieure() const { return FBalanceAnterieure.get(); }

    // ---- State ----
    int NbAnneesAnterieures = 0;
    int NbCompteSansCol() const { return FNbCompteSansCol; }
    const QString& CycleAutres() const { return FCycleAutres; }
    const QString& CycleCompte12() const { return FCycleCompte12; }
    bool OuvertureEIC = false;
    bool RazParCabDos = false;
    bool NePasUtiliserBalanceArchiveeN = false;
    bool DemanderArchivage = true;
    Currency DernierResultat;
    bool ResultatRevision = false;
    bool ResultatAJour = false;
    bool ModeMasque = false;
    bool DossierValide() const { return FDossierValide; }
    bool RafraichirTableauAccueil = false;
    TStringList* ListeNoteCopier() const { return FListeNoteCopier.get(); }
    QChar ModeReglBqDossier;
    // The dossier is published to the web entry product; writing it also writes the online copy
    // when that is connected.
    bool ParBrivola() const { return FParBrivola; }
    void SetParBrivola(bool Valeur);
    // The dossier uses the acquisition product (its entries come in from the web too): its portal
    // options hold KOptionVandry.
    bool Vandry() const;
    static const QString KOptionVandry;
    QString CodeSocieteOxa;

private:
    std::vector<TLigneBalanceEnLigne>* FBalancesEnLigneRetenues = nullptr;
    bool FSimulationRetenue = false, FSansSimulation = false;
    void Loaded();
    void DataModuleBDDComptaCreate();
    std::unique_ptr<TKWETable> CreerTable(TKWEDataBase* Base, const QString& Table, const QString& Index);
    void CreerChampsJOURNAL();
    void CreerChampsBALANCE();
    void ExecuterOuvertureCommun();
    void ConnecterCommunEnLigne();
    void OuvrirTableDossier(TKWETable& Table, const QString& Texte = QString());
    void RemplacerTable(std::unique_ptr<TKWETable>& Table, const QString& Nom, const QString& Index);
    bool OuvrirDossierGarde(const QString& DosCode, bool Script, bool OuvrirDossierBrivola, bool LeverErreurSiPasOuvert,
                            bool VerifierReparerCompacterSiBesoin);
    void DeplacerRapportMigration(const QString& DosCode);
    void TraiterCopieEnLigne(bool OuvrirDossierBrivola, bool& Ok, bool& Arret);
    void SupprimerLettragesPartielsInterdits(TKWEDataBase& Base);
    void CalculerChampsJOURNAL(TDataSet& DataSet);
    // The caption's currency mention and the themed title (D_BDDCompta_Services.cpp, apart from
    // the user connections, whose header names a type the theme's also names).
    void AppliquerTitreDossier();
    void ExecuterCreationBalance(TAttente* Attente, std::unique_ptr<TTableMemBalArc>& Periodes);

    std::mutex FVerrouTravauxDossier;
    // A work's end: Fini set by its thread; Apres read and run on the main thread only.
    struct TFinTravailDossier {
        std::atomic<bool> Fini{false};
        TApresTravailDossier Apres;
        static void ExecuterApres(TFinTravailDossier& Fin);
    };
    struct TTravailDossier {
        std::thread Thread;
        std::shared_ptr<TFinTravailDossier> Fin;
    };
    std::vector<TTravailDossier> FTravauxDossier;
    std::unique_ptr<TKWEDataBase> FDatabaseD_COMPTA, FDatabaseC_COMPTA, FMySQLDataBaseDB_D_COMPTA,
        FMySQLDatabaseDB_C_COMPTA;
    std::unique_ptr<TKWETable> FTableCOMPTE, FTableCOLLECTIF, FTableBALANCE, FTableBALANCEBrute, FTableARCHIVAGE,
        FTablePARAMETRE, FTablePARAMETRE_SAISIE, FTableTVA, FTableJOURNAL, FTableEXTRA_COMPTABLE, FTablePARAMETRAGE,
        FTableCABINET_PARAMETRE, FTableLETTRE, FTableECRITURE, FTableLIGNE_ECRITURE, FTableCYCLE, FTableRACINE_CYCLE,
        FTableCYCLE_VAL_SURV, FTableSECTION_ANA, FTableSECTION_ANA_REV, FTableARCHIVAGE_NOTES, FTableNOTES_CYCLE,
        FTableCOMPTE_DEREVISE, FTableNOTES_TIERS, FTablePARAM_COMPTE_IMMO;
    std::unique_ptr<TDataSource> FDataSourceECRITURE, FDataSourceCYCLE, FDataSourceRACINE_CYCLE;
    std::unique_ptr<TKWEMemTable> FkbmMemTableFonctionAccesClient, FkbmMemTableCATEGORIE_NOTE;
    std::unique_ptr<TAttente> FAttenteOuvrirDossier, FAttenteOuvrirCommun, FAttenteCreerBalance, FAttenteMAJCycle,
        FAttenteRecadrerCompteActDesact;
    std::unique_ptr<TStringList> FListeNoteCopier;
    std::unique_ptr<TBalanceAnterieure> FBalanceAnterieure = std::make_unique<TBalanceAnterieure>();

    TNMoins FNMoins{}, FNMoinsRev{};
    int FNbCompteSansCol = 0;
    QString FCycleAutres, FCycleCompte12;
    bool FCycleCompte12Lu = false;
    bool FDossierValide = false;
    bool FParBrivola = false;
    QStringList FListOptionNorvik;
    QString FDosObs;
    std::unique_ptr<TSynchroDocuments> FSynchroDocuments;
    TTableORI FTravauxORI{};
};

// The module, created (opening nothing) on first call; never null.
TDataModuleBDDCompta* DataModuleBDDCompta();
// Frees the module when it exists (the next DataModuleBDDCompta creates a new one).
void LibererDataModuleBDDCompta();
bool DataModuleBDDComptaExiste();

// Whether a change to the open dossier must also be written to its online copy now: never while
// the copy is not connected; with Forcer always; else when the dossier publishes in real time
// (PAR_MODE_PUBLICATION_SELVO 0).
bool DossierPublieWeb(bool Forcer);
// Whether the new chart of accounts applies to the open dossier: only for the reference chart
// "BIC", when PAR_UTIL_NPC is set or fiscal year N starts on or after 1 January 2025.
bool NouveauPlanComptableApplicable();
