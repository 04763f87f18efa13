// The engine for SQLite database files, over the sqlite3 C library opened in serialized mode.
// It runs the Jet-dialect statements of the system after rewriting them (column types, date
// functions, MID, concatenation, DELETE *, DROP INDEX, Booleans), fills datasets from query
// results, writes their edits back, creates and drops tables, rebuilds a table to give it a
// primary key, and keeps the database's structure description in step with the tables it
// changed. A transaction block is a real SQLite transaction, committed at the end of the block
// and rolled back when the block is cancelled. New counters are read with the connection's own
// last-insert id. While its connection is open the engine holds the file the way the Jet
// stand-in holds its bases (a shared lock on "<file>.ldb").
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "platform/win/VerrouFichier.h"
#include "platform/rtl/StringList.h"
#include <QString>
#include <functional>
#include <map>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;
class TKWEDataSet;

// An error reported by the SQLite library (its message, unchanged).
class ESQLite : public Exception {
public:
    explicit ESQLite(const QString& Msg) : Exception(Msg) {}
    QString ClassName() const override { return QStringLiteral("ESQLite"); }
};

// The folder holding the SQLite client library; informative on Linux, where the library is
// linked in (kept for the start-up code that sets it).
extern QString RepertoireBibliothequeSQLite;

class TKWEMoteurSQLite : public TKWEDAL {
public:
    TKWEMoteurSQLite();
    ~TKWEMoteurSQLite() override;

    // ---- Settings ----
    bool ConserverConnexion = true;
    const QString& Source() const { return FSource; }
    // Stores the path; an open connection is closed (the next use opens the new file).
    void SetSource(const QString& Chemin);
    QString MotDePasse;
    QString NomBaseDeDonnees;
    void Configurer(const TParametresMoteur& Parametres) override;
    bool Connecte() const { return FBase != nullptr; }
    // Names of tables whose structure changed and whose description waits for Rafraichir.
    const TStringList& ListeTablesModifie() const { return FListeTablesModifie; }

    // ---- The engine interface ----
    void FixerTimeOutMs(int TimeOutMs) override;
    int Executer(const QString& Requete) override;
    int Executer(const QString& Requete, TStringList& Liste) override;
    void AdapterRequeteAction(QString& Requete) override;
    TDialecteGarde DialecteGarde() const override { return dgSQLite; }
    QString TexteActionGarde(const QString& Requete) override;
    int ExecuterSousGarde(const QString& Texte, const QStringList& Tables, int TimeOutMs) override;
    void AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants) override;
    void AdapterRequete(QString& Requete) override;
    QString FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure) override;
    void DebutBlocTransactionnel() override;
    void FinBlocTransactionnel() override;
    void AnnulerBlocTransactionnel() override;
    QString NomMoteur() const override { return QStringLiteral("SQLite"); }
    void Rafraichir() override;
    void OuvrirConnexion() override;
    void FermerConnexion() override;
    void CreerTable(bool AjouterIndex, TKWEDataSet* KWEDataSetSource, TKWEDataSet* KWEDataSetDest) override;
    void DetruireTable(TKWEDataSet& KWEDataSet) override;
    void OuvrirTable(TKWEDataSet& KWEDataSet) override;
    void ViderTable(const QString& Table) override;
    void Ajouter(TKWEDataSet& KWEDataSet, Variant& ValeurChamps) override;
    void Modifier(TKWEDataSet& KWEDataSet, const QString& ChampsModifies, const TStringList& ChampsClePrimaireModifies,
                  Variant& ModifiesValeurChamps) override;
    void Supprimer(TKWEDataSet& KWEDataSet) override;
    void EnvoyerRequete(const QString& Requete) override;
    void EnvoyerRequeteParametree(TKWEQueryInfos& QueryInfos) override;
    void ExecuterSQL(TKWEDataSet& KWEDataSet, const QString& Requete, bool CreerChampsPersistants,
                     bool ForcerAdapterRequete, bool ForcerSynchrone, bool ForcerEnvoi) override;
    int ExecuterSQLInsert(TKWEDataSet& KWEDataSet, const QString& Requete, bool RenvoyerAutoInc) override;
    std::unique_ptr<TDataSet> ObtenirDataSetReference(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire) override;
    bool BaseDeDonneesExiste(const QString& NomBase) override;
    void ObtenirListeTables(TStringList& Liste) override;
    void RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, const QString& ChampsClePrimaire,
                                  const TStringList& ValeurClesPrimaires) override;
    Variant ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, int NoKWEDataSetChamp,
                               int NoDataSetChamp) override;
    int NbEnregFindKey(TKWEDataSet&) override { return 1; }
    bool ClesTextesTellesQuelles() const override { return true; }

    // ---- Structure description ----
    void MarquerTableModifiee(const QString& Table);
    void RafraichirStructureTable(const QString& Table);
    void RafraichirStructureIndex(const QString& Table);

    // ---- Statement rewriting (U_KWEMoteurSQLite_Adaptation.cpp), each one pure ----
    static void AdapterDefinitionTable(QString& Requete);
    static void RemplacerTypeColonne(QString& Requete, const QString& Ancien, const QString& Nouveau);
    static void RemplacerFonctionsDates(QString& Requete);
    static void RemplacerMid(QString& Requete);
    static void RemplacerConcatenation(QString& Requete);
    static void RetirerEtoileDelete(QString& Requete);
    static void RemplacerDropIndex(QString& Requete);
    static void RemplacerBooleens(QString& Requete);
    // The seven rewrites above, in their order.
    static void AppliquerReecritures(QString& Requete);
    static QString TypeChampSQLite(TFieldType Type, int Taille);

    // The connection (opened on first need); for the toolbox and the tests.
    sqlite3* Connexion();

    // Fills a dataset with the rows of a SELECT (Parametres bound to ?1, ?2...). With Garder, the
    // prepared statement is kept for the next fill of the same text (the batches of reference
    // rows), until the connection closes.
    // With ParLigne, no row is stored: the dataset (open) is put in insertion once, each row is
    // written into its fields in turn and ParLigne runs on it; the insertion is then cancelled.
    void RemplirDepuisRequete(TKWEDataSet& DataSet, const QString& Requete, bool CreerChampsPersistants,
                              const std::vector<Variant>* Parametres = nullptr, bool Garder = false,
                              const std::function<void()>* ParLigne = nullptr);
    // RecupererEnregistrements; with Ligne, the rows given one at a time (see
    // TKWEReferenceParLigne) to a reference left open by the batch before.
    void RecupererEnregistrementsParLigne(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                          const QString& ChampsClePrimaire, const TStringList& ValeurClesPrimaires,
                                          const std::function<void()>* Ligne);
    // The rows of a SELECT, counted up to Max (all when Max <= 0).
    int CompterLignes(const QString& Requete, int Max);

protected:
    std::unique_ptr<TLignesLues> LireLignes(const QString& Requete) override;
    bool LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const override;
    bool DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde,
                          TValeurInseree& Valeur) override;
    // From the column's declared type (read once per table, again after a change of structure).
    TFieldType TypeStockage(const QString& Table, const QString& Colonne) override;

private:
    friend class TRequeteSQLite;
    // Ajouter and Modifier through the prepared statement of the row's writing plan; false
    // when the row must go as a literal statement (a value that is not a plain literal, a failed
    // step: the literal statement then raises the server's own error).
    bool AjouterPrepare(TKWEDataSet& KWEDataSet, const Variant& ValeurChamps);
    bool ModifierPrepare(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                         const TStringList& ChampsClePrimaireModifies, const Variant& ValeurChamps);
    // Binds FValeursPlan to the plan's statement (prepared on first use) and runs it.
    bool EcrireParPlan(TPlanEcriture& Plan);
    // Binds the values to a prepared statement (parameters 1, 2...), runs it and resets it.
    bool LierEtExecuter(sqlite3_stmt* S, const std::vector<TValeurInseree>& Valeurs);
    // A statement with markers: its adapted text prepared on the connection.
    std::unique_ptr<TInstructionPlan> PreparerLie(const QString& Texte, size_t NbValeurs, bool Adapter) override;
    bool ExecuterInstructionLiee(TInstructionPlan& Instruction, const std::vector<TValeurInseree>& Valeurs, bool Adapter) override;
    // The columns' types change: the plans built on them go too.
    void OublierTypesStockage()
    {
        FTypesStockage.clear();
        OublierPlans();
    }
    void LibererLectureGardee();
    // Runs a text of one or more statements; returns the rows changed by the last one.
    int Executer1(const QString& Texte);
    void ExecuterIndex(TKWEDataSet& KWEDataSet, const QString& Requete);
    void CreerClePrimaire(const QString& Entete, const QString& NomIndex, const QString& Table, const QString& Suite);
    // The first column of the first row (empty when none); Parametre is bound to ?1 when given.
    QString Premiere(const QString& Requete, const QString& Parametre = QString());
    bool TableExiste(const QString& Table);
    void NommerIndexSupprime(const QString& Requete, QString& Adaptee);
    // The field type of the column an aggregate's argument names, in the statement's FROM clause.
    TFieldType TypeArgument(const QString& Argument, const QString& ClauseFrom);

    sqlite3* FBase = nullptr;
    QString FSource;
    // A shared lock on the file's ".ldb" while the connection is open: another process sees the
    // file as held (the lock protocol of the Jet stand-in) and does not delete or replace it.
    TVerrouFichier FVerrouFichier;
    bool FTransactionOuverte = false;
    QString FRequeteSelect;   // the SELECT that AlimenterDataSet opens
    TStringList FListeTablesModifie;
    std::recursive_mutex FSCTransactionSQLiteEnCours;
    std::vector<TValeurInseree> FValeursPlan;   // the values of the row being written
    QByteArray FTamponTexte;                    // the UTF-8 of the row's texts while they are bound
    sqlite3_stmt* FLectureGardee = nullptr;   // the statement RemplirDepuisRequete keeps (Garder)
    QString FTexteLectureGardee;
    // Declared types of the columns by upper-case table name, then upper-case column name.
    std::map<QString, std::map<QString, TFieldType>> FTypesStockage;
};

// Registers the SQLite engine's factory for its engine kind (done once at start-up).
void EnregistrerMoteurSQLite();
