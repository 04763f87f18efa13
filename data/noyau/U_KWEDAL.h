// The engine interface of the data layer: every logical database (TKWEDataBase) owns one engine,
// and every dataset of the layer is filled and written back through it. An engine runs Jet-dialect
// SQL on its own server after rewriting it (U_KWEAdaptationSQL); the base class builds the
// SELECT, INSERT, UPDATE and DELETE statements of a dataset and renders field values as literals.
//
// Engines are chosen by kind (TTypeMoteurKWE) from a connection path and created through the
// factory each engine registers at start-up (EnregistrerTypeMoteur).
#pragma once
#include "platform/db/DB.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Separator of the values of a composite key in the key texts that datasets and engines exchange.
inline const QString KSepCle = QStringLiteral("£¤");

class TDataSet;
class TField;
class TParam;
class TKWEDataBase;
class TKWEDataSet;
class TStringList;

// The data layer's exception: its message is written to the error log when it is built.
class TKWEDALException : public Exception {
public:
    explicit TKWEDALException(const QString& Msg);
    QString ClassName() const override { return QStringLiteral("TKWEDALException"); }
};

// A transaction that the server ended before its commit (the victim of a deadlock, a wait for a
// lock that timed out) or that was lost with its connection: the server keeps nothing of it, and
// the connection refuses every further statement until the transaction's owner has rolled it back,
// so that nothing of the unit of work runs afterwards on its own, outside it. Its message says so
// in words; the server's own text goes to the error log only. Not a TKWEDALException: nobody
// retries one statement of the transaction after a refresh.
class ETransactionInterrompue : public Exception {
public:
    enum class TCause { Interblocage, AttenteVerrou, LiaisonPerdue };
    explicit ETransactionInterrompue(TCause Cause);
    QString ClassName() const override { return QStringLiteral("ETransactionInterrompue"); }
    TCause Cause() const { return FCause; }
    // The words a person reads for each cause.
    static QString Texte(TCause Cause);

private:
    TCause FCause;
};

// A COMMIT whose reply was lost with the link (the link cut while it ran, or before it was
// sent): the server ended the transaction, committed or rolled back, and nothing here says which.
// The writer finds out from a row the transaction wrote (TTransactionBase::EstEnregistree) before
// anyone is told; raised to a person only by a writer that cannot, its message says so in words
// and names the server, whose own text goes to the error log.
class EValidationIncertaine : public Exception {
public:
    explicit EValidationIncertaine(const QString& Serveur);
    QString ClassName() const override { return QStringLiteral("EValidationIncertaine"); }
    const QString& Serveur() const { return FServeur; }
    static QString Texte(const QString& Serveur);

private:
    QString FServeur;
};

// Time-out classes: 10, 30, 60 and 90 seconds.
enum TTimeOut { tmCourt, tmNormal, tmLong, tmTresLong };
int TimeOutEnMs(TTimeOut Valeur);

// Whether d is the double nearest to a decimal of at most four decimals and fewer than 15
// digits: that decimal is then d's 15-digit text, which reads back as d.
bool ReelDecimalCourtDAL(double d);

// The engine kinds. tmkDefaut stands for the process default (Jet unless changed).
enum TTypeMoteurKWE { tmkDefaut, tmkJet, tmkSQLite, tmkMySQL, tmkWebService };

// A named value of a parameterised statement; Champ is the column the value is bound to (the SQL
// builder names a parameter after its column, then "_0", "_1"... when the column comes again).
struct TChampValeur {
    QString Parametre;
    Variant Valeur;
    QString Champ;
};
// A parameterised action statement, its values and the tables it writes.
struct TKWEQueryInfos {
    QString Chaine;
    std::vector<TChampValeur> ChampsValeurs;
    QStringList Tables;
};

// A value of an INSERT bound to a prepared statement instead of written in its text.
struct TValeurInseree {
    enum TGenre { vlNull, vlEntier, vlReel, vlTexte };
    TGenre Genre = vlNull;
    qint64 Entier = 0;
    double Reel = 0;
    QString Texte;
};
// The INSERT of one row as ConstruireRequeteInsert writes it, split into its columns (the
// fields it writes, in order) and the values to bind to them.
struct TInsertionPreparee {
    QString Table;
    std::vector<TField*> Champs;
    QStringList NomsChamps;
    std::vector<TValeurInseree> Valeurs;
    // Whether a statement prepared for Autre serves this row too.
    bool MemesColonnes(const TInsertionPreparee& Autre) const
    {
        return Champs == Autre.Champs && Table == Autre.Table && NomsChamps == Autre.NomsChamps;
    }
};

// The statement an engine prepared for a writing plan (each engine derives its own kind).
class TInstructionPlan {
public:
    virtual ~TInstructionPlan() = default;
};

// How the rows of a dataset are written to one table without a statement text: the columns
// written (their place in the row's values and the type their value is written by) and, for an
// update, the columns that find the row. Built once per dataset and set of columns, checked on
// every row against the dataset; the engine keeps its prepared statement with it.
struct TPlanEcriture {
    struct TColonne {
        int Index = -1;                 // the field's place in the dataset and in the row's values
        QString Nom;                    // the field's name
        TFieldType TypeEcrit = ftUnknown;
        bool BooleenLie = false;        // a Boolean field whose TRUE and FALSE are plain values
        TValeurInseree Vrai, Faux;      // their bound values
        // The bound value of an empty text, worked out at its first row (it depends on the
        // column's place in the table's structure only, unless the field's default is NULL).
        mutable std::optional<TValeurInseree> TexteVide;
    };
    bool Modification = false;
    QString Table;
    std::vector<TColonne> Colonnes;     // the columns written, then (update) those that find the row
    size_t NbEcrites = 0;
    std::unique_ptr<TInstructionPlan> Instruction;
    // What the plan was built from, compared on each row (the fields are never dereferenced).
    const TKWEDataSet* DataSet = nullptr;
    std::vector<const TField*> Champs;
    QStringList NomsChamps;
    std::vector<int> GenresChamps;      // field kind and data type of each field
    QString ChampAutoInc;
    bool ChampAutoIncForce = false;
    QString ChampsModifies;             // update: the names given, and the key fields
    QString Cles;
};

// What a database hands to the engine it creates, by engine kind (see TKWEDataBase::CreerMoteur).
struct TParametresMoteur {
    QString MotDePasse;
    QString Source;             // Jet and SQLite: the file
    QString Host;               // MySQL
    int Port = 0;               // MySQL, 0 when not given
    QString NomBaseDeDonnees;   // MySQL, SQLite, web service
    QString NomUtilisateur;     // MySQL
    QString Url;                // web service
    QString BaseReference;      // web service
    // Jet: a connection of this base's own rather than the one the process shares per file.
    bool ConnexionPrivee = false;
};

class TKWEDAL : public TObject {
public:
    TKWEDAL();
    ~TKWEDAL() override;
    TKWEDAL(const TKWEDAL&) = delete;
    TKWEDAL& operator=(const TKWEDAL&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& Nom) { FName = Nom; }

    // Records read per fetch (50 in every engine).
    int NbEnregLecture = 50;
    // Whether text values are escaped for MySQL.
    bool GestionCaractereEchappement = true;
    // During a transaction block, auto-increment values need not be fetched back.
    bool ChampAutoAIgnorer = false;
    // Set by engines that mirror their writes.
    bool SynchroEffectuee = false;
    // The statement in hand is already in the engine's dialect: no rewriting.
    bool RequeteDejaAdaptee = false;

    TTimeOut TimeOut() const { return FTimeOut; }
    // Calls FixerTimeOutMs only when the value changes.
    void SetTimeOut(TTimeOut Valeur);

    TKWEDataBase* KWEDataBaseReliee() const { return FKWEDataBaseReliee; }
    void SetKWEDataBaseReliee(TKWEDataBase* Base) { FKWEDataBaseReliee = Base; }
    // Databases that use this engine (the bound one and those of the same name): each is told
    // when the engine is freed.
    void AjouterBaseUtilisatrice(TKWEDataBase* Base);
    void RetirerBaseUtilisatrice(TKWEDataBase* Base);
    TKWEDataBase* KWEDatabaseSynchro() const { return FKWEDatabaseSynchro.get(); }
    // Takes the mirror database of a synchronisation block (null frees the current one).
    void SetKWEDatabaseSynchro(std::unique_ptr<TKWEDataBase> Base);
    bool BlocTransactionnelActif() const { return FBlocTransactionnelActif; }
    // The number of the engine's current block (each block begun gets the next one); 0 outside
    // a block.
    quint64 NumeroBlocTransactionnel() const { return FBlocTransactionnelActif ? FNumeroBloc : 0; }
    bool BlocSynchronisationActif() const { return FBlocSynchronisationActif; }

    // ---- Operations each engine supplies ----
    virtual void FixerTimeOutMs(int TimeOutMs) = 0;
    // Runs one statement and returns the number of rows it affected.
    virtual int Executer(const QString& Requete) = 0;
    // Runs a statement and fills Liste with its result lines.
    virtual int Executer(const QString& Requete, TStringList& Liste) = 0;
    virtual void AdapterRequeteAction(QString& Requete) = 0;
    virtual void AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants) = 0;
    // Rewrites a SELECT into the engine's dialect; the base applies the NULL comparison rule.
    virtual void AdapterRequete(QString& Requete);
    // Literal of a date or date-time; Annee, Mois and Jour are 0 for the null date.
    virtual QString FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure) = 0;
    // Every engine's DebutBlocTransactionnel starts with MarquerDebutBlocTransactionnel.
    virtual void DebutBlocTransactionnel() = 0;
    virtual void FinBlocTransactionnel() = 0;
    // Ends a block whose work failed: what was collected is dropped, nothing is sent. The base
    // only clears the flags; an engine that collects statements drops them first.
    virtual void AnnulerBlocTransactionnel();
    // "Jet", "SQLite", "MySQL" or "WS".
    virtual QString NomMoteur() const = 0;
    virtual void Rafraichir() = 0;
    // Returns at once when already connected.
    virtual void OuvrirConnexion() = 0;
    virtual void FermerConnexion() = 0;
    virtual void CreerTable(bool AjouterIndex, TKWEDataSet* KWEDataSetSource, TKWEDataSet* KWEDataSetDest) = 0;
    virtual void DetruireTable(TKWEDataSet& KWEDataSet) = 0;
    virtual void OuvrirTable(TKWEDataSet& KWEDataSet) = 0;
    virtual void ViderTable(const QString& Table) = 0;
    // Values in a variant array indexed like the dataset's fields.
    virtual void Ajouter(TKWEDataSet& KWEDataSet, Variant& ValeurChamps) = 0;
    // ChampsModifies: comma-separated names; ChampsClePrimaireModifies: "name=old value" lines.
    virtual void Modifier(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                          const TStringList& ChampsClePrimaireModifies, Variant& ModifiesValeurChamps) = 0;
    virtual void Supprimer(TKWEDataSet& KWEDataSet) = 0;
    virtual void EnvoyerRequete(const QString& Requete) = 0;
    virtual void EnvoyerRequeteParametree(TKWEQueryInfos& QueryInfos) = 0;

    // ---- Statements from outside the firm (the web operations journal) ----
    // How the text an engine runs is read by a check: SQLite's reading (a double-quoted text may
    // be a name) for the Jet stand-in and SQLite, MySQL's for MySQL; dgSansGarde for an engine
    // that cannot run such a statement under a guard (it is then never run).
    enum TDialecteGarde { dgSansGarde, dgSQLite, dgMySQL };
    virtual TDialecteGarde DialecteGarde() const { return dgSansGarde; }
    // The text the engine runs for a Jet action statement, in its own dialect: the Jet stand-in's
    // SQLite translation, SQLite's adaptation, MySQL's (before the escaping of the literals'
    // content, which ExecuterSousGarde adds and which keeps every token). Raises on a statement
    // the translation cannot carry.
    virtual QString TexteActionGarde(const QString& Requete);
    // Runs that text at once (never collected in a block) so that the engine itself refuses what
    // a check missed: SQLite engines deny any table outside Tables and stop the statement after
    // TimeOutMs; MySQL runs it with that statement time-out, on a session of the schema's
    // restricted account whose schema is the base's own (none recorded: refused), whose sql_mode
    // the engine set itself (strict, the quoting its escaping expects) and which takes one
    // statement per exchange. The rows changed; raises when refused, stopped or failed.
    virtual int ExecuterSousGarde(const QString& Texte, const QStringList& Tables, int TimeOutMs);
    virtual void ExecuterSQL(TKWEDataSet& KWEDataSet, const QString& Requete, bool CreerChampsPersistants,
                             bool ForcerAdapterRequete, bool ForcerSynchrone, bool ForcerEnvoi) = 0;
    virtual int ExecuterSQLInsert(TKWEDataSet& KWEDataSet, const QString& Requete, bool RenvoyerAutoInc) = 0;
    // A new dataset (the caller's) holding the reference rows of the table by ChampsClePrimaire.
    virtual std::unique_ptr<TDataSet> ObtenirDataSetReference(TKWEDataSet& KWEDataSet,
                                                              const QString& ChampsClePrimaire) = 0;
    virtual bool BaseDeDonneesExiste(const QString& NomBase) = 0;
    virtual void ObtenirListeTables(TStringList& Liste) = 0;
    // The detail rows of the key values (ChampsCle: names separated by ";"), added to the
    // dataset with its read-only state lifted. The base reads them through LireLignes.
    virtual void RenseignerTableDetail(TKWEDataSet& KWEDataSet, const QString& ChampsCle, Variant& ValeursCle);
    virtual void RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                          const QString& ChampsClePrimaire,
                                          const TStringList& ValeurClesPrimaires) = 0;
    // The same rows read by a writer about to write them back: on a server, inside a transaction,
    // the read also locks them until the transaction ends (the rows are the ones last committed,
    // and no other writer changes them before this one's commit).
    virtual void RecupererEnregistrementsPourEcrire(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                                    const QString& ChampsClePrimaire,
                                                    const TStringList& ValeurClesPrimaires)
    {
        RecupererEnregistrements(KWEDataSet, DataSetReference, ChampsClePrimaire, ValeurClesPrimaires);
    }
    // The record of the given key values (the leading fields of ChampsIndex) added to the
    // dataset; false when there is none. The base reads it through LireLignes.
    virtual bool ChargerEnregistrement(TKWEDataSet& KWEDataSet, const QString& ChampsIndex,
                                       const std::vector<Variant>& KeyValues);
    virtual Variant ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                       int NoKWEDataSetChamp, int NoDataSetChamp) = 0;
    virtual int NbEnregFindKey(TKWEDataSet& Table) = 0;
    // Whether a table's text keys are read as the base holds them, trailing blanks kept (the
    // file engines, whose keys '401' and '401 ' are two rows): a table read in part then asks for
    // its rows by those exact keys. Otherwise the keys are trimmed as the other texts, which the
    // engine's comparisons ignore (a server's).
    virtual bool ClesTextesTellesQuelles() const { return false; }
    // Takes the connection settings a database gives it (see TParametresMoteur).
    virtual void Configurer(const TParametresMoteur& /*Parametres*/) {}
    // Works on the server connection of a reference engine (a database made on the same
    // connection as another); only the MySQL engine shares its connection, the others ignore it.
    virtual void PartagerConnexion(TKWEDAL& /*Reference*/) {}
    // Names between back-quotes (MySQL) rather than square brackets; for a table name or a
    // field name. The base answers by NomMoteur; the web-service engine answers for its base.
    virtual bool NomsEntreBackquotes(bool PourTable) const;

    // The rows of a SELECT that an engine reads for RenseignerTableDetail and
    // ChargerEnregistrement: their count, and their transfer into a dataset (opened if need be).
    class TLignesLues {
    public:
        virtual ~TLignesLues() = default;
        virtual int NbLignes() = 0;
        virtual void Transferer(TKWEDataSet& KWEDataSet) = 0;
    };

    // ---- Services of the base ----
    QString RecupererValeurChamp(TField& F, bool GererCaractereEchap);
    // SQL literal of a field value ("null" for nulls, dates through FormaterDateHeureSQL).
    QString ValeurChamp(TField& F, const QString& Valeur, bool GererCaractereEchap);
    // Assigns a text to a field; the word "NULL" (any letter case) clears the field, and a text
    // that does not convert raises.
    void AttribuerValeurChamp(TField& Field, const QString& Valeur);
    // Assigns a text read from a server to a field, as it is: a server's null comes as a real
    // null (the field is cleared by the engine), never as a word. A text that does not convert
    // raises.
    void AttribuerTexteChamp(TField& Field, const QString& Valeur);
    void RemplirChamps(TKWEDataSet& KWEDataSet, const QString& ChampsARemplir);
    void EnvoyerRequeteInsert(TKWEDataSet& KWEDataSet, Variant& ArrayValeurChamps);
    void EnvoyerRequeteUpdate(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                              const TStringList& ChampsClePrimaireModifies, Variant& ArrayValeurChamps);
    void EnvoyerRequeteDelete(TKWEDataSet& KWEDataSet);
    // The name between back-quotes or square brackets (added unconditionally).
    QString NomTableMotReserve(const QString& NomTable) const;
    QString NomChampMotReserve(const QString& NomChamp) const;

    // Engine side of the database's synchronisation blocks (effective on MySQL only).
    virtual void DebutBlocSynchronisation();
    virtual void FinBlocSynchronisation();

    // ---- Statement builders (lower-case first keyword letter) ----
    QString ConstruireRequeteSelect(TKWEDataSet& DS, const QString& Champs, bool Adapter);
    QString ConstruireRequeteDetail(TKWEDataSet& DS, const QString& ChampsCle, const Variant& ValeursCle);
    QString ConstruireRequeteEnregistrements(TKWEDataSet& DS, const QString& ChampsCle, const TStringList& Liste);
    QString ConstruireRequeteInsert(TKWEDataSet& DS, const Variant& Valeurs);
    // The same INSERT as columns and values to bind; false when a value's literal is not a plain
    // one (LitteralEnValeurLiee): the caller then sends the literal statement.
    bool ConstruireInsertionPreparee(TKWEDataSet& DS, const Variant& Valeurs, TInsertionPreparee& Insertion);
    // The INSERT's text with a parameter in place of each value (Parametre gives the marker of
    // the n-th, from 1), adapted to the engine.
    QString RequeteInsertionPreparee(const TInsertionPreparee& Insertion, const std::function<QString(int)>& Parametre);
    QString ConstruireRequeteUpdate(TKWEDataSet& DS, const QString& ChampsModifies, const Variant& Valeurs,
                                    const TStringList& ChampsClePrimaireModifies);
    QString ConstruireRequeteDelete(TKWEDataSet& DS);

    // ---- Writing plans ----
    // The plan of an INSERT of the dataset's row (built, or the one kept for its columns).
    TPlanEcriture& PlanInsertion(TKWEDataSet& DS);
    // The plan of an UPDATE of the ChampsModifies columns of the dataset's row found by its key;
    // null when the key changed (ChampsClePrimaireModifies not empty) or no column is written:
    // the row then goes as its literal statement.
    TPlanEcriture* PlanModification(TKWEDataSet& DS, const QString& ChampsModifies,
                                    const TStringList& ChampsClePrimaireModifies);
    // The values of a row in the plan's order, each bound typed from the row's value; false when
    // one has no plain form (the row then goes as its literal statement) or when a column that
    // finds the row would be compared with null. Valeurs: as given to Ajouter and Modifier. A
    // text holding a NUL character raises EConvertError, as its literal does.
    bool ValeursDuPlan(const TPlanEcriture& Plan, TKWEDataSet& DS, const Variant& Valeurs,
                       std::vector<TValeurInseree>& Sortie);
    // The plan's statement with a parameter in place of each value (Parametre gives the marker
    // of the n-th, from 1), adapted to the engine.
    QString TextePlan(const TPlanEcriture& Plan, const std::function<QString(int)>& Parametre);
    // Drops the plans and their statements (the columns' types or the connection changed).
    void OublierPlans();

    // ---- Statements run many times with other values ----
    // Runs an action statement of the layer's dialect whose values take the place of its markers
    // ":KWE_V1", ":KWE_V2"... (each once, in that order), bound as they are. The engine prepares
    // the text on its first run and keeps it (a few texts, the last used first) until its plans
    // go. Adapter: the text is rewritten for the engine as ExecuterSQL rewrites an action
    // statement; otherwise it is taken as EnvoyerRequete takes it. False when the engine has no
    // such path, or the statement does not prepare or run: the caller then sends the literal
    // statement, which raises the engine's own error.
    bool ExecuterLie(const QString& Texte, const std::vector<TValeurInseree>& Valeurs, bool Adapter = true);
    // Fills a dataset with the rows of a SELECT of the layer's dialect whose values take the place
    // of its markers ":KWE_V1", ":KWE_V2"... (each once, in that order), bound as they are, as
    // ExecuterSQL fills it from the statement's literal text (CreerChampsPersistants alike): the
    // engine rewrites and prepares the text on its first run and keeps it. False when the engine
    // has no such path or the text does not prepare: nothing was read, and the caller opens the
    // literal statement, which raises the engine's own error.
    virtual bool LireLie(TKWEDataSet& /*DataSet*/, const QString& /*Texte*/, const std::vector<TValeurInseree>& /*Valeurs*/,
                         bool /*CreerChampsPersistants*/)
    {
        return false;
    }
    // The bound value that the engine stores for the literal of a parameter in the layer's
    // dialect (numbers, TRUE and FALSE, texts, DATESERIAL for a date, plus TIMESERIAL for a
    // date-time); false when that literal is not a plain value (a time alone, bytes, a date-time
    // before 30/12/1899). A text holding a NUL character raises EConvertError, as its literal does.
    bool ValeurLieeParametre(const TParam& P, TValeurInseree& Valeur);

protected:
    // Runs the SELECT (already adapted); the base raises "n'est pas géré" for an engine without it.
    virtual std::unique_ptr<TLignesLues> LireLignes(const QString& Requete);
    // The last change of a read statement before it is sent (MySQL escapes its literals).
    virtual void FinaliserRequeteLecture(QString& /*Requete*/) {}
    // Whether ChargerEnregistrement refuses a key that gives several records (Jet loads them all).
    virtual bool EnregistrementUniqueParCle() const { return true; }

    // Raises "Bloc transactionnel est déjà actif !" when a block is open, else opens one.
    void MarquerDebutBlocTransactionnel();
    // Engines clear the flag when their block ends.
    void TerminerBlocTransactionnel() { FBlocTransactionnelActif = false; }
    // Fills a dataset with its events, master link, index maintenance and read-only lifted.
    void AlimenterDataSetSansEvenements(TKWEDataSet& DataSet, bool CreerChampsPersistants);
    void AdapterRequeteActionJet(QString& Requete);
    void AdapterRequeteActionSQLite(QString& Requete);
    void AdapterRequeteMySQL(QString& Requete, bool Transformer);
    QString ValeurChampVariant(TField& F, const Variant& Valeur, bool GererCaractereEchap);
    // The field type of what a column of a table holds in the base, ftUnknown when the engine
    // does not know it. A text field whose column holds numbers, Booleans or dates is written
    // by the column's type, so that a row is stored the same way whichever road it takes.
    virtual TFieldType TypeStockage(const QString& /*Table*/, const QString& /*Colonne*/) { return ftUnknown; }
    // The type a field's value is written by (see TypeStockage).
    TFieldType TypeEcriture(TField& F);
    // The values of a parameterised statement as their columns hold them (in the order of
    // QueryInfos.ChampsValeurs): a text given for a column of numbers, amounts, Booleans or dates
    // becomes that value (French forms, or "." as decimal separator); a text that does not read
    // as one, and every other value, pass unchanged. A text holding a NUL character raises
    // EConvertError (KWEValSQL::VerifierSansCaractereNul), as it does on every road.
    std::vector<Variant> ValeursParametresStockees(const TKWEQueryInfos& QueryInfos);
    // The value that the engine's server gives a literal of ValeurChamp: null, a quoted text, a
    // decimal number; false for anything else (functions, dates...). Engines add their own forms.
    virtual bool LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const;
    // The bound value of what FormaterDateHeureSQL writes for a date (Annee, Mois, Jour all 0 for
    // the null date) and a time of day in whole seconds; false when that literal is not a plain
    // value. The base reads the literal back; engines give the value straight.
    virtual bool DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde,
                                  TValeurInseree& Valeur);
    // The engine's side of ExecuterLie: the statement prepared for the marked text (adapted to
    // the engine), null when the engine has none; and its run with the values, false when it
    // did not run. The base has neither.
    virtual std::unique_ptr<TInstructionPlan> PreparerLie(const QString& /*Texte*/, size_t /*NbValeurs*/, bool /*Adapter*/)
    {
        return nullptr;
    }
    virtual bool ExecuterInstructionLiee(TInstructionPlan& /*Instruction*/, const std::vector<TValeurInseree>& /*Valeurs*/,
                                         bool /*Adapter*/)
    {
        return false;
    }

public:
    // The counter value that the last statement ExecuterLie ran at once generated (its first
    // row's, for an INSERT of several rows); 0 when it generated none, or the engine does not say.
    virtual int64_t DernierIdLie() const { return 0; }

protected:
    QString ConstruireClauseWhereUpdate(TKWEDataSet& DS, const Variant& Valeurs,
                                        const TStringList& ChampsClePrimaireModifies);
    QString ConstruireClauseWhereDelete(TKWEDataSet& DS);

private:
    QString FName;
    TTimeOut FTimeOut = tmCourt;
    TKWEDataBase* FKWEDataBaseReliee = nullptr;
    std::vector<TKWEDataBase*> FBasesUtilisatrices;
    std::unique_ptr<TKWEDataBase> FKWEDatabaseSynchro;
    bool FBlocTransactionnelActif = false;
    quint64 FNumeroBloc = 0;
    bool FBlocSynchronisationActif = false;
    // The plans kept, the last used first.
    std::vector<std::unique_ptr<TPlanEcriture>> FPlans;
    // The statements of ExecuterLie by marked text and adaptation, the last used first (null:
    // not preparable).
    struct TInstructionLieeRetenue {
        QString Texte;
        bool Adapter = true;
        std::unique_ptr<TInstructionPlan> Instruction;
    };
    std::vector<TInstructionLieeRetenue> FInstructionsLiees;
    // The plan kept for these columns of the dataset (moved first), null when none.
    TPlanEcriture* PlanRetenu(bool Modification, TKWEDataSet& DS, const QString& Table,
                              const QString& ChampsModifies, const QString& Cles);
    // Keeps a new plan first, dropping the least recently used beyond a few.
    TPlanEcriture& RetenirPlan(std::unique_ptr<TPlanEcriture> Plan, TKWEDataSet& DS);
    TPlanEcriture::TColonne ColonnePlan(TField& F, int Index);
    // The typed bound value of a row's value where its literal is plainly that value.
    bool ValeurTypee(const TPlanEcriture::TColonne& Colonne, const TField& F, const Variant& V, TValeurInseree& Valeur);
};

// ---- Engine choice and creation ----

// The engine kind for a connection path: an existing folder gives SQLite (".DB") or Jet (any
// other extension, or an empty path); a path whose folder does not exist is a server address
// (web service for "HTTP...", MySQL otherwise) only when it reads as one: a text holding a path
// delimiter, or a file extension of a local base, is a mistyped local path and raises.
TTypeMoteurKWE TypeMoteurSelonChemin(const QString& Chemin);
// A database server's address as the settings give it ("hote", "hote:port", an IPv6 address
// between brackets with or without ":port"), trimmed: its host (without the brackets) and its
// port, empty when none is given or it is not a number.
void DecouperAdresseServeur(const QString& Adresse, QString& Hote, QString& Port);

using TFabriqueMoteur = std::function<std::unique_ptr<TKWEDAL>()>;
// Registers (or, with an empty factory, removes) the factory of an engine kind.
void EnregistrerTypeMoteur(TTypeMoteurKWE Type, TFabriqueMoteur Fabrique);
// A new engine of that kind (tmkDefaut: the default kind); raises when none is registered.
std::unique_ptr<TKWEDAL> CreerMoteurDeType(TTypeMoteurKWE Type);
// The default engine kind (Jet at start-up).
TTypeMoteurKWE TypeMoteurParDefaut();
void DefinirTypeMoteurParDefaut(TTypeMoteurKWE Type);
// The kind of an engine object, from its name.
TTypeMoteurKWE TypeDuMoteur(const TKWEDAL& Moteur);
