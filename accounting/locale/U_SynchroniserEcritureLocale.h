// The synchroniser of the memory entry builder: it takes one entry's rows and pending items (or
// all of them) away from the builder, writes them into the dossier base through a connection of
// its own, in the caller's thread behind the waiting window or in a thread of its own, and gives
// the real codes back. Created, started and freed on the main thread. The run works on statements
// and tables of its own: what it needs of the data module is read on the main thread before it
// starts, and the module's tables are read again on the main thread after it.
#pragma once
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_RemiseSynchroEcritureLocale.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class TAttente;
class TKWEDataBase;
class TKWEMemTable;
class TKWEQuery;
class TKWERequeteRepetee;
class TKWETable;
class TTransactionBase;

class TSynchroniserEcritureLocale : public ISynchroniserEcritureLocale {
public:
    // Takes the builder's rows of Remise.EcrCode (all with 0) and its pending items.
    explicit TSynchroniserEcritureLocale(const TRemiseSynchroEcritureLocale& Remise);
    ~TSynchroniserEcritureLocale() override;
    TSynchroniserEcritureLocale(const TSynchroniserEcritureLocale&) = delete;
    TSynchroniserEcritureLocale& operator=(const TSynchroniserEcritureLocale&) = delete;

    // ---- What the builder calls ----
    void Executer() override;
    TAvancementSynchro ObtenirAvancementSynchro() override;
    // The real code of a temporary entry code once written; 0 and unknown codes come back as given.
    int ObtenirEcrCodeDistant(int Code) override;
    int ObtenirLeCodeDistant(int LeCode) override;
    void AttendreFin() override;
    void GenerateurLibere() override { FGenerateurLibere = true; }

    // The markers of temporary codes in the prepared statements of the online copy.
    static QString MotifCodeEcritureTemp() { return QStringLiteral(";°£;(.*?);°£;"); }
    static QString MotifCodeLigneTemp() { return QStringLiteral(";µ%;(.*?);µ%;"); }

    // The factory the accounting start-up registers with the builder.
    static std::unique_ptr<ISynchroniserEcritureLocale> Creer(const TRemiseSynchroEcritureLocale& Remise);

    // ---- Read by the tests and the steps ----
    int EcrCode() const { return FEcrCode; }
    bool Asynchrone() const { return FAsynchrone; }
    // The run's token, written in the thread-id columns of its rows (0 before the run).
    uint32_t ThreadIdEnCours() const { return FThreadIdEnCours; }
    // The name of the run's dossier connection (empty outside the run, kept afterwards).
    const QString& NomBaseSynchro() const { return FNomBaseSynchro; }
    TKWEMemTable* KbmMemTableEcriture() const { return FKbmMemTableEcriture.get(); }
    TKWEMemTable* KbmMemTableLigneEcriture() const { return FKbmMemTableLigneEcriture.get(); }
    TKWEMemTable* KbmMemTableHistoEcriture() const { return FKbmMemTableHistoEcriture.get(); }
    TKWEMemTable* KbmMemTableHistoLigneEcriture() const { return FKbmMemTableHistoLigneEcriture.get(); }
    TKWEMemTable* KbmMemTableSectionDerev() const { return FKbmMemTableSectionDerev.get(); }
    const std::vector<TEcheance>& ListeEcheances() const { return FListeEcheances; }
    const std::vector<TAnalytique>& ListeAnalytique() const { return FListeAnalytique; }
    const std::vector<TAnalytique>& ListeHistoAnalytique() const { return FListeHistoAnalytique; }
    const std::vector<TRepartitionTVA>& ListeRepartTVA() const { return FListeRepartTVA; }
    const std::vector<TInfoBalance>& ListeBalance() const { return FListeBalance; }
    const std::vector<int>& ListeChargePeriodique() const { return FListeChargePeriodique; }
    const std::vector<int>& ListeVMP() const { return FListeVMP; }
    const std::vector<TLigneLettrage>& ListeLettrage() const { return FListeLettrage; }
    const std::vector<TEcritureSelvo>& ListeEcritureSelvo() const { return FListeEcritureSelvo; }
    const std::vector<TLigneEcritureSelvo>& ListeLigneEcritureSelvo() const { return FListeLigneEcritureSelvo; }
    const std::map<QString, TRequeteSelvo>& DictionnaireCompteSelvo() const { return FDictionnaireCompteSelvo; }
    const std::map<int, int>& DictionnaireEcrCode() const { return FDictionnaireEcrCode; }
    const std::map<int, int>& DictionnaireLeCode() const { return FDictionnaireLeCode; }
    const std::map<int, int>& DictionnaireEchCode() const { return FDictionnaireEchCode; }

protected:
    // ---- Read-back of the real codes ----
    // Opens the read-back query again and gives the number of rows it shows now (an engine that
    // sends its writes late shows fewer).
    virtual int CompterEnregistrementsVisibles(TKWEQuery& Requete);
    // The bound of the wait: NbEssaisRelecture tries, DelaiRelectureMs apart.
    int NbEssaisRelecture = 60;
    int DelaiRelectureMs = 250;
    // Waits until the query shows NbAttendus rows; EGestion naming Table once the tries are spent.
    bool AttendreEnregistrements(TKWEQuery& Requete, int NbAttendus, const QString& Table);
    // Reads back the codes given to the temporary codes of Liste into Dictionnaire.
    void RecupererCodesDistants(const std::set<int>& Liste, const QString& Requete, const QString& ChampCode,
                                const QString& ChampCodeTemp, const QString& Table, std::map<int, int>& Dictionnaire);

    // ---- The run's connection ----
    // A new logical base "DB_D_THREADSYNCHRO" + ten letters or digits, bound by LierBaseSynchro.
    std::unique_ptr<TKWEDataBase> CreerBaseSynchro();
    // Binds the run's base to the open dossier's D_COMPTA (no update, password or codes).
    virtual void LierBaseSynchro(TKWEDataBase& Base);
    // The review-base step's connection: "DB_D_THREADSYNCHRO_REV" + ten letters or digits, bound
    // by LierBaseSynchroRevision to the dossier's D_REVISION.
    std::unique_ptr<TKWEDataBase> CreerBaseSynchroRevision();
    virtual void LierBaseSynchroRevision(TKWEDataBase& Base);
    // The run's connection to the online copy (with SynchroniserSelvo): "DB_D_THREADSYNCHRO_SELVO"
    // + ten letters or digits, bound by LierBaseSynchroSelvo and opened.
    std::unique_ptr<TKWEDataBase> CreerBaseSynchroSelvo();
    virtual void LierBaseSynchroSelvo(TKWEDataBase& Base);

    // ---- Steps, in their order ----
    void SynchroniserEcritures();
    void SynchroniserHistoEcritures();
    void SynchroniserLignesEcritures();
    void SynchroniserHistoLignesEcritures();
    void SynchroniserEcheances();
    void SynchroniserBalances();
    // What the balance step needs of the data module, read on the main thread before the run.
    using TContexteBalance = TContexteMouvementBalance;
    void PreparerBalances();
    // The run's movements added to the stored totals by a few statements on the run's connection,
    // under the balance semaphore.
    void AppliquerMouvementsBalance(const std::vector<TMouvementBalance>& Mouvements);
    // The online copy's BALANCE rows of the accounts whose online share the run moved, copied
    // from the dossier's committed rows in the run's online transaction (absolute totals: a copy
    // sent again changes nothing).
    void CopierBalancesEnLigne();
    void SynchroniserAnalytique();
    void SynchroniserHistoAnalytique();
    void SynchroniserSectionsAnaRevisees();
    void SynchroniserRepartitionsTVA();
    void MettreAJourORI();
    // The lettering requests applied to the dossier; their statements for the online copy are
    // kept (FLettrageEnLigne) and sent once the online lines and accounts are written.
    void SynchroniserLettrage();
    void EnvoyerLettrageEnLigne();
    // The online copy: accounts, entries, lines, due dates, between two resets of the run's
    // marks on the copy's entries (the second one also after a failure).
    void ExecuterEtapesSelvo();
    void ReinitialiserCodesTemporairesSelvo();
    void SynchroniserComptesSelvo();
    void SynchroniserEcrituresSelvo();
    void SynchroniserLignesEcrituresSelvo();
    // The online twins of the analytic step's writes, once the online lines exist.
    void SynchroniserAnalytiqueSelvo();
    void SynchroniserEcheancesSelvo();
    // The copy's line of each dossier line code of Codes that has one (the first, should the copy
    // hold two), read a list of codes at a time on the run's online connection.
    std::map<int, int> LignesEnLigne(const std::vector<int>& Codes);
    // The rows of Table (line column ChampLigne) of the real lines of the local line codes Lignes
    // (those the run gave a code, each once) deleted on the run's connection, a list at a time.
    void ViderLignesDuRun(const std::vector<int>& Lignes, const QString& Table, const QString& ChampLigne);
    // Codes handed to Travail a list at a time (at most 200), as integers for an IN.
    static void ParListesCodes(const std::vector<int>& Codes, const std::function<void(const QString&)>& Travail);

    // The run's entries, and those of every line of the groups it lettered (stored lines of a
    // partial group it extended included), noted as owed to the online copy in the run's
    // transaction (U_EcrituresDuesEnLigne.h), with the accounts whose online balance it moved;
    // cleared once the copy has committed the run.
    void NoterEcrituresDues();
    // Called once the dossier has committed, just before the online copy's commit.
    virtual void AvantValidationEnLigne() {}

    // ---- Progress ----
    void DebuterTraitement(int Max, const QString& Libelle);
    void IncrementerAvancement();
    void FixerEtat(TTypeEtatSynchro Etat);

    // The run's dossier connection (valid during the run).
    TKWEDataBase* DataBaseSynchro() const { return FDataBaseSynchro.get(); }
    TKWEDataBase* DataBaseSelvo() const { return FDataBaseSelvo.get(); }

private:
    // The run, tried again whole (KEssaisRunInterrompu times in all) when the server ended its
    // dossier transaction before the commit.
    void ExecuterSynchronisation();
    static constexpr int KEssaisRunInterrompu = 4;
    // One try: connection, one transaction over the steps, markers cleared, refresh.
    void ExecuterRun();
    void ExecuterEtapes();
    void NettoyerMarqueursSynchro();
    // After a COMMIT of the run whose reply was lost: whether the dossier holds the run, from an
    // entry it inserted looked up by its real code (none when the server stayed out of reach or
    // the run inserted no entry).
    std::optional<bool> RunEnregistre();
    // Commits the run's server transaction, a COMMIT whose reply was lost settled: returns when the
    // dossier holds the run; ETransactionInterrompue when it does not (the run goes again whole);
    // a refusal in words, the entries kept from the builder, when that could not be found out.
    void ValiderSurServeur(TTransactionBase& Transaction);
    // The writes of a step, in a block of their own when the run has no transaction.
    void DebuterBlocEtape();
    void ExecuterSurBaseSynchro(const QString& Sql);
    void FinirBlocEtape(bool Echec);
    // On the main thread after a committed run: the module's tables that show what it wrote read
    // again through the module's own connection.
    void RafraichirTablesModule();
    // The writes of an online step in one block of the online connection, dropped on failure.
    void EnBlocSelvo(const std::function<void()>& Travail);
    // On the main thread once the run has ended: after a failure, the rows and items go back
    // to the builder; then the state is finished. Does nothing the second time.
    void TerminerSurThreadPrincipal();
    void RendreAuGenerateur();
    // Erreur: the run's failure in words; AttenteAbandonnee: a wait of the run given up (its
    // message is shown as it is, the thread's number going to the log only).
    void SurFinThreadSynchro(const QString& Erreur, bool AttenteAbandonnee = false);
    // The failure of a run in its thread, kept on the run by the thread before it ends, and shown
    // once: by the end handler, or by whoever ends the run first (a new synchroniser for the same
    // entry, the builder freed), so that it reaches the person even when the handler finds no
    // synchroniser left. With the builder freed, the box also says that the entries given back
    // are not stored.
    void MontrerErreurRun();
public:
    // Whether the run's thread has ended (for the tests: a run ended before the main thread
    // handles its end).
    bool ThreadFini() const { return FThreadFini.load(); }
private:
    QString FErreurRun;
    bool FAbandonRun = false;
    bool FErreurRunMontree = false;
    bool FGenerateurLibere = false;

    // The entry and history-entry steps share this body (Histo: the HE_ columns).
    void EcrireEntetes(TKWEMemTable* Copie, bool Histo);
    void EcrireLignes(TKWEMemTable* Copie, bool Histo);
    // The analytic and history-analytic steps share this body.
    void EcrireAnalytique(const std::vector<TAnalytique>& Liste, bool Histo);

    static void CopierTableLocale(TKWEMemTable* Source, std::unique_ptr<TKWEMemTable>& Copie, int Code);
    static void FiltrerTableLocale(TKWEMemTable& Table, int Code, bool Actif);
    template <class T, class Appartient>
    void TransfererListeEcriture(std::vector<T>* Source, std::vector<T>& Destination, Appartient Test);

    TRemiseSynchroEcritureLocale FRemise;   // the builder's tables and lists, for the give-back
    int FEcrCode = 0;
    bool FAsynchrone = false;
    bool FSynchroniserSelvo = false;
    bool FAfficherAttente = true;
    bool FAvecORI = false;   // the firm has the review application (aORI)
    std::atomic<uint32_t> FThreadIdEnCours{0};
    QString FNomBaseSynchro;

    mutable std::mutex FSectionCritiqueAvancement;
    QString FTraitementEnCours;
    int FAvancementEnCours = 0;
    int FMaxEnCours = 0;
    TTypeEtatSynchro FEtatEnCours = ttesTermine;

    std::unique_ptr<TAttente> FAttenteSynchro;
    std::thread FThreadSynchro;
    // Set by the run's thread as its last act: joining it then waits for nothing.
    std::atomic<bool> FThreadFini{false};
    // Joins the run's thread, on the main thread behind the waiting window (AttendreFinRun).
    void JoindreThread();
    // Shared with the end-of-thread call queued to the main thread, which may come after the
    // synchroniser is gone.
    struct TLienFin {
        std::mutex Verrou;
        TSynchroniserEcritureLocale* Synchro = nullptr;
    };
    std::shared_ptr<TLienFin> FLienFin;
    std::atomic<bool> FEchec{false};
    // A run whose COMMIT reply was lost and whose outcome could not be found: its entries are not
    // given back (the dossier may hold them), the failure is said in words.
    std::atomic<bool> FIssueInconnue{false};
    bool FTermine = false;

    std::unique_ptr<TKWEDataBase> FDataBaseSynchro, FDataBaseSelvo;
    // A run in its thread: its dossier base (file engines) and its online copy bound on the main
    // thread before it starts (the binding reads the common settings, the dossier open and the
    // access mode, and may ask the user), adopted by the run; what the binding raised, raised
    // again by the run. The copy is kept for a run tried again.
    // The review base too, when the run may need it. Each is kept for a run tried again.
    std::unique_ptr<TKWEDataBase> FBaseSynchroPreparee, FBaseSelvoPreparee, FBaseRevisionPreparee;
    std::exception_ptr FErreurLiaison;
    void LierBasesAvantLeThread();
    // What binding the run's connections needs of objects the main thread writes, read there when
    // the synchroniser is made (a plain value: the run's thread reads neither the common
    // settings, the dossier open nor the common module): the dossier's folder, whether its bases
    // are bound through the remote data service, the client-access mode, and whether the
    // workstation's identifier ("/UUID=") was given.
    struct TLiaisonRun {
        QString RepertoireDossier;
        bool ServiceDonnees = false;
        bool ModeAccesClient = false;
        bool AvecIdentifiant = false;
    };
    TLiaisonRun FLiaison;
    static TLiaisonRun LireLiaisonRun(bool DossierServeur);
    // EGestion, in words, when the run's connections could only be bound by asking the user (a
    // dossier behind the data service in client-access mode, the identifier not given): the run
    // fails, its entries go back to the builder, and no window opens.
    void VerifierLiaison() const;
    // The review base's connection while the run holds its block: committed after the dossier's
    // commit, dropped when the run fails.
    std::unique_ptr<TKWEDataBase> FDataBaseRevision;
    void TerminerRevision(bool Valider);
    std::set<int> FEcrituresDues;   // the dossier codes of the run's entries, noted as owed
    // The accounts whose online balance the run moved, noted as owed with the entries.
    std::set<QString> FComptesBalanceEnLigne;
    // What the analytic step wrote, by real dossier line code, for the online copy: the line's
    // rows cleared (Effacer) or one item inserted.
    struct TAnalytiqueSelvo {
        int LeCode = 0;
        bool Effacer = false;
        TAnalytique Item;
    };
    std::vector<TAnalytiqueSelvo> FAnalytiqueSelvo;
    // How the run's writes are one transaction: the file engines' block (sent as they come), a
    // server transaction (MySQL, whose block would only send at its end), or none (one block per
    // step).
    enum TTransactionRun { ttrBloc, ttrServeur, ttrEtapes } FTransactionRun = ttrBloc;
    // The dossier's server settings when the module's dossier base is on a MySQL server.
    std::optional<TThreadBalanceCpt::TCopieEnLigne> FDossierServeur;
    std::set<int> FListeEcrCodeTemp, FListeLeCodeTemp, FListeEchCodeTemp;

    std::unique_ptr<TKWEMemTable> FKbmMemTableEcriture, FKbmMemTableLigneEcriture, FKbmMemTableHistoEcriture,
        FKbmMemTableHistoLigneEcriture, FKbmMemTableSectionDerev;
    std::vector<TEcheance> FListeEcheances;
    std::vector<TAnalytique> FListeAnalytique, FListeHistoAnalytique;
    std::vector<TRepartitionTVA> FListeRepartTVA;
    std::vector<TInfoBalance> FListeBalance;
    std::vector<int> FListeChargePeriodique, FListeVMP;
    std::vector<TLigneLettrage> FListeLettrage;
    QStringList FLettrageEnLigne;
    std::vector<TEcritureSelvo> FListeEcritureSelvo;
    std::vector<TLigneEcritureSelvo> FListeLigneEcritureSelvo;
    std::map<int, int> FDictionnaireEcrCode, FDictionnaireLeCode, FDictionnaireEchCode, FDictionnaireEcrCodeSelvo;
    std::map<QString, TRequeteSelvo> FDictionnaireCompteSelvo;
    TContexteBalance FContexteBalance;
    // A movement of a result account was applied: the module's result is to be computed again.
    std::atomic<bool> FResultatChange{false};
};

// Registers the synchroniser's factory with the builder (InitialiserComptabilite), and removes it.
void InitialiserSynchroniserEcritureLocale();
void TerminerSynchroniserEcritureLocale();
