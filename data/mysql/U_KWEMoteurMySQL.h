// The engine for schemas on a MySQL or MariaDB server, over the MariaDB client library. It runs
// the Jet-dialect statements of the system after rewriting them, fills datasets from query
// results, writes their edits back, collects the statements of a transaction block and sends
// them as batches (300 statements or 4 MiB per exchange), mirrors its writes onto a second
// database while a synchronisation block is open, and runs parameterised statements prepared on
// a second connection of its own. It creates no tables. The data layer's repeated statements
// (ExecuterLie) go to the server prepared, once per text and connection, their values bound
// (binary protocol), also inside a transaction block, where they keep their place among the
// statements collected.
//
// The server connection object (TMySQLConnexion) may be shared by several engines; it carries
// the one lock under which its connection is used, so that engines of several threads take
// turns on it. Schemas are latin1; every session is set to utf8mb4 when it connects (with the
// other settings the statements depend on, whatever the server's init_connect: ReglagesSession),
// so that texts travel as UTF-8 and the server converts them. Every connection runs READ
// COMMITTED (the rule of the shared rows is in U_TransactionBase.h); a transaction the server
// ends or whose link is lost stops its connection until its owner rolls it back.
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "platform/rtl/StringList.h"
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct st_mysql;
struct st_mysql_res;
struct st_mysql_stmt;
struct st_mysql_bind;
class TKWEDataSet;

// An error reported by the server or the client library (its message, unchanged).
class EMySQL : public Exception {
public:
    explicit EMySQL(const QString& Msg, unsigned Code = 0) : Exception(Msg), FCode(Code) {}
    QString ClassName() const override { return QStringLiteral("EMySQL"); }
    // The server's error number (0 when the client library failed by itself).
    unsigned Code() const { return FCode; }

private:
    unsigned FCode = 0;
};

// A server that could not be reached or stopped answering, once the program's wait for it is over
// (or was not to be made): said in words, the library's text after them. Not to be tried again at
// once: the wait for the server has been made.
class EServeurInjoignable : public EMySQL {
public:
    using EMySQL::EMySQL;
};

// A result read in full from the server: its column descriptions and its rows as texts.
class TResultatMySQL {
public:
    explicit TResultatMySQL(st_mysql_res* Resultat);
    // The rows of a prepared statement just run and stored by the client library: read at once,
    // each value as the client library writes it as text (the server's own text of it), and the
    // statement's result freed, so that the statement may run again.
    explicit TResultatMySQL(st_mysql_stmt* Instruction);
    ~TResultatMySQL();
    TResultatMySQL(const TResultatMySQL&) = delete;
    TResultatMySQL& operator=(const TResultatMySQL&) = delete;

    int NbColonnes() const { return FNbColonnes; }
    int64_t NbLignes() const;
    QString NomColonne(int i) const;
    // The field type and size a dataset field of this column gets (Boolean for TINYINT(1) and
    // BIT(1), a wide memo for a text without size).
    TFieldType TypeColonne(int i, int& Taille) const;
    bool ColonneRequise(int i) const;
    bool ColonneBinaire(int i) const;
    bool ColonneBit(int i) const;
    // Moves to the next row; false at the end.
    bool Suivant();
    bool EstNull(int i) const;
    QByteArray Octets(int i) const;
    QString Texte(int i) const;

private:
    st_mysql_res* FResultat = nullptr;
    char** FLigne = nullptr;
    unsigned long* FLongueurs = nullptr;
    int FNbColonnes = 0;
    // A prepared statement's rows: each value (Null aside), row after row, and the row in hand.
    bool FLiee = false;
    const std::optional<QByteArray>& ValeurLiee(int i) const;
    std::vector<std::optional<QByteArray>> FValeurs;
    int64_t FRangee = -1;
    unsigned FOctetsParCaractere = 4;
};

// The server connection object: the settings of one connection to a server and schema, the
// connection itself (made on demand), and the lock under which it is used.
class TMySQLConnexion {
public:
    TMySQLConnexion();
    ~TMySQLConnexion();
    TMySQLConnexion(const TMySQLConnexion&) = delete;
    TMySQLConnexion& operator=(const TMySQLConnexion&) = delete;

    QString Hote;
    int Port = 3306;
    QString Utilisateur;
    QString MotDePasse;
    // The schema selected at connection; empty for none.
    QString Schema;
    // Several statements per exchange (the batches of a transaction block); false for a
    // connection that runs texts come from outside the firm, on which the server then refuses
    // any text of more than one statement.
    bool PlusieursInstructions = true;
    // The session's sql_mode, set by the connection itself whatever the server's default: the
    // escaping of the literals the rewriting writes ('\'' and '\\' read as escapes, double quotes
    // around texts), zero dates and grouped queries allowed, no strict mode. A connection that
    // runs texts from outside the firm takes KModeSQLStrict.
    QString ModeSQL = QString::fromLatin1(KModeSQL);
    static constexpr const char* KModeSQL = "NO_ENGINE_SUBSTITUTION";
    // The same, strict: a value its column cannot hold, or a text taken as a number that is
    // none, fails the statement instead of being stored changed; and the assignments of an
    // UPDATE all read the row as it was (MariaDB's SIMULTANEOUS_ASSIGNMENT), as Jet and the
    // stand-in read it, where MySQL's own order gives a later one the values set before it; a
    // division by zero fails the statement, as Jet's does, instead of storing Null. (Written in
    // the order the server gives the flags back.)
    static constexpr const char* KModeSQLStrict =
        "STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION,SIMULTANEOUS_ASSIGNMENT";

    // Whether a port was given with the host ("host:port"): the server is then reached over TCP
    // at that port, also when the host is "localhost", which the client library would otherwise
    // reach through its default local socket, whatever server holds it. Without a port, a
    // "localhost" goes through the local socket, any other host over TCP at 3306.
    bool PortDonne = true;

    bool Connecte() const { return FMySQL != nullptr; }
    // Connects when not connected (the session's settings below, several statements per exchange
    // when PlusieursInstructions); the settings are those of the moment. A server that cannot be
    // reached (ServeurInjoignable) or does not answer is waited for (AttendreServeur), then
    // refused in words: "Le serveur de données ... ne répond pas : ...", one error for the whole
    // wait. Never blocks the calling thread inside the client library (see the exchanges below).
    void Connecter();

    // ---- A server out of reach ----
    // Whether Connecter waits for a server that cannot be reached (stopped, restarting) or does
    // not answer (frozen, a network that drops every packet): tried again between short pauses
    // for up to TTransactionBase::AttenteServeurSecondes, through the wait DefinirAttenteServeur
    // registered (the waiting window on the main thread, which the person may give up:
    // EAttenteAbandonnee in words, nothing done), a plain bounded wait without one. False:
    // refused after one try (the installation's checks of a server). For a few seconds after a
    // wait for a server ended without it, the connections to that server are refused at once: the
    // person, just told, is not made to wait again by the next table or try.
    bool AttendreServeur = true;
    // The program's wait: Serveur, the server's address ("host:port"); Essayer, one try, true once
    // done, raising the final refusal at the bound. EtatAttente says, while it runs, what the
    // server does (the window's words). The previous one is returned.
    using TAttenteServeur = std::function<void(const QString& Serveur, const std::function<bool()>& Essayer)>;
    static TAttenteServeur DefinirAttenteServeur(TAttenteServeur Attente);
    // While it lives, the connections the calling thread makes do not wait for a server out of
    // reach: a caller that keeps its own wait (a worker that keeps its lots and tries again
    // later), or one that must know at once. A wait already running on the thread does the same
    // for the connections made inside it, so that waits never add up.
    class TSansAttenteServeur {
    public:
        TSansAttenteServeur();
        ~TSansAttenteServeur();
        TSansAttenteServeur(const TSansAttenteServeur&) = delete;
        TSansAttenteServeur& operator=(const TSansAttenteServeur&) = delete;
    };
    // Whether the connections the calling thread makes wait for their server (no
    // TSansAttenteServeur living on it, no wait running).
    static bool AttenteSurCeFil();

    // ---- Exchanges with the server (U_KWEMoteurMySQL_Echange.cpp) ----
    // Every call of the client library that waits for the server (a connection, a statement, a
    // result, a ping) runs through the library's non-blocking calls, its socket watched here, so
    // that no thread ever sits inside the library for as long as a server hangs. An exchange the
    // server has not answered within KAvantFenetre is waited for behind the program's wait (the
    // waiting window on the main thread, whose events go on from the first moments), and a second
    // link looks at the server (what it does with this session): a server that works on the
    // statement is waited for as long as it works (EtatAttente: Travaille), never cut by a time
    // limit; one that answers nothing (frozen, or a network that drops every packet: NeRepondPas)
    // is waited for up to TTransactionBase::AttenteServeurSecondes since its last answer, then
    // the link is dropped and the statement refused in words ("... ne répond pas ...", a lost
    // link's number, so that a transaction ends whole and a COMMIT's outcome is settled); one
    // that no longer runs the statement (the link lost on the way) drops the link as lost.
    // Given up by the person (EAttenteAbandonnee in words): the link dropped (the session ended
    // on a server that still answers), the open transaction ended with it.
    enum class TEtatServeur { NeRepondPas, Travaille };
    // What the server the calling thread waits for does now (NeRepondPas outside a wait).
    static TEtatServeur EtatAttente();
    // The exchanges, each on a link of this connection (its own, or one being made): the
    // library's result as its blocking call returns it.
    int RequeteLien(st_mysql* M, const QByteArray& Texte);
    st_mysql_res* StockerResultatLien(st_mysql* M);
    int ResultatSuivantLien(st_mysql* M);
    int PreparerLien(st_mysql_stmt* S, const QByteArray& Texte);
    int ExecuterLien(st_mysql_stmt* S);
    int StockerLien(st_mysql_stmt* S);
    // How long an exchange runs before the program's wait shows it.
    static constexpr std::chrono::milliseconds KAvantFenetre{2000};
    // Whether a reading statement outside a transaction whose link is lost under it is read again
    // once the link is made anew (within the wait for the server): false for a connection whose
    // session holds settings of its caller's that a new link would not have.
    bool RelireApresPerte = true;
    // Whether a text is such a read: one reading statement (SELECT or SHOW) that neither reads
    // what belongs to its session (a counter, a variable, a named lock) nor locks or stores rows.
    static bool TexteRelisible(const QString& Texte);

    // ---- The session's settings (U_KWEMoteurMySQL_Session.cpp) ----
    // A setting of the session that changes what a statement means or whether what it writes
    // lasts. Each session of the system sets them all when it connects, whatever the server's
    // defaults, the global values set on it and its init_connect (which the server runs for every
    // account without SUPER before the client's first statement).
    struct TReglageSession {
        QString Variable;   // as @@SESSION.<Variable> reads it
        QString Valeur;     // as the server gives it back; empty: the server's global value
        QString Lecture;    // the expression that reads it back, when not @@SESSION.<Variable>
    };
    // What this connection's sessions take: the character set the system's texts travel in
    // (utf8mb4) for the client, the connection and the results; autocommit on and no chained
    // transaction; READ COMMITTED, read-write; the sql_mode ModeSQL; no limit on the rows a read
    // gives nor on a statement's time; "/" to 4 decimals; no last-inserted row for "IS NULL";
    // unique and foreign keys checked; no refusal of an UPDATE without a key; sorts on 1024 bytes;
    // the server's global time zone and its clock (NOW() the server's time, the same for every
    // session, never a time an init_connect fixed); and no transaction open.
    std::vector<TReglageSession> ReglagesSession() const;
    // The settings read back on the open session: one line per setting that differs from what
    // ReglagesSession (and Autres, which may add settings or replace their values) expects,
    // naming it, with the value read and the one expected. Empty when all hold.
    QStringList EcartsSession(const std::vector<TReglageSession>& Autres = {});
    void Deconnecter();

    // Runs a text of one statement; the server's count of rows it changed. DernierId receives
    // the connection's last generated counter.
    int64_t Executer(const QString& Texte, int64_t* DernierId = nullptr);
    // Runs a text of several statements in one exchange; Executees receives how many of them
    // ran before a failure (all of them when none failed).
    void ExecuterLot(const QString& Texte, int& Executees);
    // Runs a reading statement; the whole result.
    std::unique_ptr<TResultatMySQL> Lire(const QString& Texte);
    // A text quoted as a literal for this connection's character set.
    QString Litteral(const QString& Valeur);

    // The lock of the connection: held for every use of it, re-entrant for its holder.
    std::recursive_mutex& Section() { return FSection; }
    // Datasets that keep statements prepared on this connection (see OuvrirConnexion).
    int NbDataSets = 0;
    st_mysql* Handle();

    // ---- Statements prepared on this connection ----
    // The statement prepared for a text of the server's dialect whose values are "?" markers:
    // prepared at its first use and kept (the last used first, at most KMaxInstructions) until
    // the connection closes or is lost, so that a new connection prepares again. Raises the
    // server's refusal (EMySQL); a lost connection is closed.
    st_mysql_stmt* Instruction(const QByteArray& Texte);
    // Runs the prepared statement of that text with the values bound (Liens: one per marker);
    // the server's count of rows it changed. A failure raises the server's error; a lost
    // connection is closed, its statements with it.
    // DernierId receives the counter value the statement generated (0: none).
    int64_t ExecuterInstruction(const QByteArray& Texte, st_mysql_bind* Liens, size_t NbLiens, int64_t* DernierId = nullptr);
    // Runs the prepared statement of that text, a reading one, with the values bound: its rows,
    // read whole. A failure raises as ExecuterInstruction's does.
    std::unique_ptr<TResultatMySQL> LireInstruction(const QByteArray& Texte, st_mysql_bind* Liens, size_t NbLiens);
    // The statements prepared since this object was made, on all its connections.
    int NbPreparations() const { return FNbPreparations; }
    // The statements kept on the connection now.
    int NbInstructions() const { return int(FInstructions.size()); }
    // Whether an error number of the client library says the connection is gone.
    static bool ConnexionPerdue(unsigned Code);
    // Whether an error number says the server cannot be reached now (no link can be made, the
    // link was lost, the server is stopping or ended the session): a later try may succeed.
    static bool ServeurInjoignable(unsigned Code);
    // The server as a person reads it in a message: "schema sur hote:port".
    QString NomServeur() const;
    static constexpr size_t KMaxInstructions = 64;

    // ---- The data layer's transaction on this connection (TTransactionBase) ----
    // Told by the transaction's owner once its START TRANSACTION has run, and when it ends, before
    // its COMMIT or ROLLBACK is sent.
    void NoterTransaction(bool Ouverte);
    bool TransactionOuverte() const { return FTransactionOuverte; }
    // Why the server ended the open transaction (a deadlock, a lock wait timed out) or lost it with
    // the link; none while it holds. Once set, every statement is refused with
    // ETransactionInterrompue and none is sent until NoterTransaction(false): the rest of the unit
    // of work never runs alone, in autocommit.
    const std::optional<ETransactionInterrompue::TCause>& Interruption() const { return FInterruption; }
    // Whether a server or client error number ends the transaction it occurs in: a deadlock (1213),
    // a lock wait timed out (1205, whose transaction is rolled back at once, locks and all), a lost
    // link.
    static bool InterromptTransaction(unsigned Code);
    // A lock of the server named Nom (GET_LOCK), taken inside the open transaction and held until
    // it ends, committed or rolled back (TTransactionBase gives it back then), or until the link is
    // lost: the takers of one name queue on the server in turn, each for at most AttenteSecondes.
    // A lock this connection holds already is not asked for again. Not granted in time, it ends
    // the transaction as a lock wait timed out does (ETransactionInterrompue); refused outside a
    // transaction of the data layer (EMySQL).
    void PrendreVerrouTransaction(const QString& Nom, int AttenteSecondes);
    // The locks taken by PrendreVerrouTransaction given back (after the transaction's end); a
    // failure is logged.
    void LibererVerrousTransaction() noexcept;
    bool VerrouTransactionTenu(const QString& Nom) const;

private:
    // A try at connecting, made without blocking (U_KWEMoteurMySQL_Echange.cpp): the link and its
    // session's settings within Delai. Avancer goes on for at most its own delay: Connecte once the
    // link is this connection's; Echoue when the server cannot be reached or did not answer in
    // time (Code, Msg: why); any other refusal raises.
    class TEssaiConnexion {
    public:
        TEssaiConnexion(TMySQLConnexion& C, std::chrono::milliseconds Delai);
        ~TEssaiConnexion();
        TEssaiConnexion(const TEssaiConnexion&) = delete;
        TEssaiConnexion& operator=(const TEssaiConnexion&) = delete;
        enum class TEtat { EnCours, Connecte, Echoue };
        TEtat Avancer(std::chrono::milliseconds Delai);
        unsigned Code = 0;
        QString Msg;

    private:
        TMySQLConnexion& FC;
        QByteArray FHote, FUtilisateur, FMotDePasse, FSchema;
        std::chrono::steady_clock::time_point FDebut = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point FFin;
        st_mysql* FM = nullptr;
        st_mysql* FRetour = nullptr;
        int FStatut = 0;
        std::optional<std::chrono::steady_clock::time_point> FFinLib;
    };
    struct TAttenteEchange;
    // Drives an exchange on the link M: Debut starts it (the library's wait status), Suite goes on
    // with the events seen; returns once it has ended (see the exchanges above).
    void Echanger(st_mysql* M, const std::function<int()>& Debut, const std::function<int(int)>& Suite);
    int PingLien(st_mysql* M);
    // "host:port", as the waits name the server.
    QString Adresse() const;
    // The wait the program registered (DefinirAttenteServeur).
    static TAttenteServeur AttenteProgramme();
    // A wait for this server that ended without it: the next connections refused at once for a
    // moment.
    void NoterAttenteVaine();
    // When the last wait for this server ended without it (none noted: none).
    std::optional<std::chrono::steady_clock::time_point> DerniereAttenteVaine() const;
public:
    // How long after a wait for a server ended without it (its bound reached, or given up) the next
    // connections to that server are refused at once, and its exchanges that find it answering
    // nothing are given up: a caller that goes on to its next table, its next try or its other
    // link after the refusal does not make the person wait all over again.
    static constexpr std::chrono::seconds KApresAttenteVaine{10};
private:
    // The link given up: closed without waiting for the server (once the exchange running ends).
    void FermerLienAbandonne();
    // The refusal of a server that stopped answering under a statement (Secondes: since when).
    [[noreturn]] void LeverMuet(const QString& Secondes);
    // A statement once (Executer starts a transaction again after a lost link).
    int64_t ExecuterUneFois(const QString& Texte, int64_t* DernierId);
    // A reading statement once (Lire tries it again after a lost link).
    std::unique_ptr<TResultatMySQL> LireUneFois(const QString& Texte);
    std::unique_ptr<TResultatMySQL> LireInstructionUneFois(const QByteArray& Texte, st_mysql_bind* Liens, size_t NbLiens);
    // Whether a failure of a reading statement outside a transaction is a link lost under it, the
    // statement to be read again on a new link.
    bool RelirePossible(const EMySQL& E, const QString& Texte) const;
    // The try being made's end, for the exchanges of its session's settings.
    std::chrono::steady_clock::time_point FFinEssai{};
    bool FEchangeEnCours = false;
    bool FDeconnecterApres = false;
    bool FConnexionEnCours = false;
    // What the calling thread's wait shows of its server (EtatAttente).
    static TEtatServeur*& EtatCourantFil();
    // The refusal of a server out of reach, in words, the library's text after them (logged).
    [[noreturn]] void LeverInjoignable(unsigned Code, const QString& Msg);
    // Sets the session's settings on the connection just made (one exchange) and reads them back;
    // a setting the server did not keep raises EMySQL naming it (the caller closes the connection).
    void ReglerSession(st_mysql* M);
    [[noreturn]] void Echec();
    [[noreturn]] void EchecInstruction(st_mysql_stmt* S);
    // The prepared statement of that text run with the values bound (under the caller's lock).
    st_mysql_stmt* LancerInstruction(const QByteArray& Texte, st_mysql_bind* Liens, size_t NbLiens);
    // Raises the failure Msg of number Code: ETransactionInterrompue when it ends the open
    // transaction (noted, the server's text logged), else EMySQL; a lost connection is closed.
    [[noreturn]] void Lever(const QString& Msg, unsigned Code);
    // Refuses a statement while the transaction is interrupted.
    void RefuserSiInterrompue() const;
    bool FTransactionOuverte = false;
    std::optional<ETransactionInterrompue::TCause> FInterruption;
    std::vector<QString> FVerrousTransaction;
    void FermerInstructions();
    st_mysql* FMySQL = nullptr;
    // The link's last use (Handle), and how long it may sit idle before it is looked at again.
    std::chrono::steady_clock::time_point FDernierUsage{};
    static constexpr std::chrono::seconds KInactiviteVerifiee{2};
    std::recursive_mutex FSection;
    struct TInstructionPreparee {
        QByteArray Texte;
        st_mysql_stmt* Instruction = nullptr;
    };
    std::vector<TInstructionPreparee> FInstructions;   // the last used first
    int FNbPreparations = 0;
};

class TKWEMoteurMySQL : public TKWEDAL {
public:
    TKWEMoteurMySQL();
    ~TKWEMoteurMySQL() override;

    // ---- Settings (written to the connection object when one exists) ----
    const QString& Host() const { return FHost; }
    void SetHost(const QString& Valeur);
    const QString& MotDePasse() const { return FMotDePasse; }
    void SetMotDePasse(const QString& Valeur);
    const QString& NomBaseDeDonnees() const { return FNomBaseDeDonnees; }
    void SetNomBaseDeDonnees(const QString& Valeur);
    const QString& NomUtilisateur() const { return FNomUtilisateur; }
    void SetNomUtilisateur(const QString& Valeur);
    int Port() const { return FPort; }
    // A negative port is refused; 0 stands for 3306 on the connection object.
    void SetPort(int Valeur);
    void Configurer(const TParametresMoteur& Parametres) override;
    // Shares the connection object of a MySQL reference engine.
    void PartagerConnexion(TKWEDAL& Reference) override;

    // The server connection object, made when missing or when its schema is not this engine's.
    std::shared_ptr<TMySQLConnexion> MySQLDataBase();
    // Uses the connection object of another engine (shared, with its lock).
    void SetMySQLDataBase(std::shared_ptr<TMySQLConnexion> Connexion);
    // True when this engine made its connection object.
    bool Createur() const { return FCreateur; }
    // Statements collected by the open transaction block, in order.
    QStringList ListeTransactions() const;

    // ---- The engine interface ----
    void FixerTimeOutMs(int TimeOutMs) override;
    int Executer(const QString& Requete) override;
    int Executer(const QString& Requete, TStringList& Liste) override;
    void AdapterRequeteAction(QString& Requete) override;
    TDialecteGarde DialecteGarde() const override { return dgMySQL; }
    QString TexteActionGarde(const QString& Requete) override;
    int ExecuterSousGarde(const QString& Texte, const QStringList& Tables, int TimeOutMs) override;
    void AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants) override;
    void AdapterRequete(QString& Requete) override;
    QString FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure) override;
    void DebutBlocTransactionnel() override;
    void FinBlocTransactionnel() override;
    void AnnulerBlocTransactionnel() override;
    // Drops the statements collected and not yet sent (a failed block leaves them first in the
    // list): once the server transaction they belong to is rolled back, none of them is sent.
    void AbandonnerRequetesCollectees();
    QString NomMoteur() const override { return QStringLiteral("MySQL"); }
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
    void RecupererEnregistrementsPourEcrire(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                            const QString& ChampsClePrimaire, const TStringList& ValeurClesPrimaires) override;
    Variant ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, int NoKWEDataSetChamp,
                               int NoDataSetChamp) override;
    int NbEnregFindKey(TKWEDataSet&) override { return 1; }
    void DebutBlocSynchronisation() override;
    // Ends the block; when writes could not be mirrored during it, raises once the block is
    // closed, saying how many.
    void FinBlocSynchronisation() override;

    // ---- Own operations ----
    // As EnvoyerRequete, with only the escaping of literals (none when RequeteDejaAdaptee).
    void EnvoyerRequeteSansAdaptation(const QString& Requete);

    // ---- Rewriting (U_KWEMoteurMySQL_Adaptation.cpp), each one pure ----
    // "DATESERIAL(...) + TIMESERIAL(h,m,s)" (either order) becomes one date-time expression,
    // TIMESTAMP(DATESERIAL(...), 'h:m:s'), before the dialect rules run; for a statement from
    // outside the firm (Journal), the sum the stand-in makes of the date's number of days and
    // the time (Jet2MySQL::SecondesJet).
    static void RemplacerDateHeureSerial(QString& Requete, bool Journal = false);
    // "= TRUE" / "= FALSE" (and without blank) to "= 1" / "= 0", any case.
    static void RemplacerBooleens(QString& Requete);
    // A date-time text of the server ("2024-03-05 10:00:00", "2024-03-05", "10:00:00",
    // "0000-00-00 ...") as a value; false when it is not one.
    static bool LireDateHeure(const QString& Texte, TDateTime& Valeur);
    // For a DELETE of the server's dialect (DELETE FROM t [a] [WHERE ...], DELETE t.* FROM ...
    // [WHERE ...], DELETE FROM t USING ... [WHERE ...]): an UPDATE of the same rows that changes
    // nothing (a column set to itself; Colonne gives one column of a table, of no index, empty
    // for a name that is none), whose strict mode fails on what the DELETE would read otherwise (a text
    // taken as a number that is none, a date out of range), which a server's DELETE only warns
    // of. Empty for any other statement; raises Exception when the tables cannot be read.
    static QString VerificationSuppression(const QString& Texte, const std::function<QString(const QString&)>& Colonne);

protected:
    std::unique_ptr<TLignesLues> LireLignes(const QString& Requete) override;
    void FinaliserRequeteLecture(QString& Requete) override { Echapper(Requete); }
    // TRUE and FALSE are the integers 1 and 0 on the server; the other literals as the base reads them.
    bool LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const override;
    // The date the dialect's DATESERIAL (plus TIMESERIAL) becomes, as the server's text of it
    // ("2024-03-05", "2024-03-05 10:00:00"; the null date "0000-00-00"); false for a year
    // before 1000.
    bool DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde,
                          TValeurInseree& Valeur) override;
    // The repeated statements (ExecuterLie): the text rewritten for the dialect once, its markers
    // become "?"; prepared on the server at its first run on each connection, kept there, run
    // with its values bound. Outside a block it runs at once; inside one it is collected in its
    // place with its values. A write mirrored by a synchronisation block goes as its literal text.
    std::unique_ptr<TInstructionPlan> PreparerLie(const QString& Texte, size_t NbValeurs, bool Adapter) override;
    int64_t DernierIdLie() const override { return FDernierIdLie; }
    // The repeated reads (LireLie): the text rewritten as ExecuterSQL rewrites a reading one, once
    // per text, its markers become "?"; prepared on the server at its first run on each
    // connection, run with its values bound, its rows read whole. Not inside a synchronisation
    // block nor for a text already adapted.
    bool LireLie(TKWEDataSet& DataSet, const QString& Texte, const std::vector<TValeurInseree>& Valeurs,
                 bool CreerChampsPersistants) override;
    bool ExecuterInstructionLiee(TInstructionPlan& Instruction, const std::vector<TValeurInseree>& Valeurs,
                                 bool Adapter) override;
    // From the server's description of the table's columns (read once per table, again after a
    // change of structure; a table the server cannot describe yet is asked again next time).
    TFieldType TypeStockage(const QString& Table, const QString& Colonne) override;
    // One column of the table, as the server describes it, one of no index where it has one;
    // empty when it describes none.
    QString UneColonne(const QString& Table);
    // The columns of the table in their order, as the server describes it (read with
    // TypeStockage's); empty when it describes none.
    QStringList ColonnesStockage(const QString& Table);

private:
    friend class TRequeteReferenceMySQL;
    // The reference rows of the keys; PourEcrire: a locking read when the connection is in a
    // transaction.
    void LireEnregistrementsReference(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                      const TStringList& ValeurClesPrimaires, bool PourEcrire);
    // The connection object, connected, with its lock taken by the caller's guard.
    TMySQLConnexion& Connexion();
    std::unique_lock<std::recursive_mutex> PrendreSection();
    // The connection of the dossier's restricted account, connected, its grants checked; raises
    // when no account is recorded or its grants reach beyond its schemas.
    TMySQLConnexion& ConnexionGarde();
    // Mirror step: the write sent to the synchronisation database's engine; a failure is
    // logged and remembered for FinBlocSynchronisation.
    void EtapeMiroir(const std::function<void(TKWEDAL&)>& Ecriture);
    // A statement collected by the open block: a text, or the server text of a prepared
    // statement with its values.
    struct TRequeteBloc {
        QString Texte;
        bool Liee = false;
        QByteArray TexteServeur;
        std::vector<TValeurInseree> Valeurs;
    };
    // Adds an action statement to the block's list; sends the list at 300 statements.
    void Collecter(TRequeteBloc Requete);
    void Collecter(const QString& Texte);
    // Sends the statements at the front of the list: the literal texts in one batch, or one
    // prepared statement.
    void EnvoyerBloc();
    // Prepares a statement of the server's dialect on the connection (under the caller's lock);
    // false when the server refuses it, the failure of a link raised.
    bool PreparerSurConnexion(const QByteArray& TexteServeur);
    // Runs a prepared statement of the server's dialect with its values bound.
    int64_t ExecuterLiee(const QByteArray& TexteServeur, const std::vector<TValeurInseree>& Valeurs, int64_t* DernierId = nullptr);
    // The counter value of the last statement ExecuterInstructionLiee ran at once (TKWEDAL::DernierIdLie).
    int64_t FDernierIdLie = 0;
    // Runs an action statement at once; DernierId gets the counter it generated.
    int64_t ExecuterAction(const QString& Texte, int64_t* DernierId = nullptr);
    // Refuses (TKWEDALException) a statement of the server's dialect that writes into a currency
    // column an amount beyond the currency's range, written as a number or bound to one of its
    // "?" markers (Valeurs, in order) (U_KWEMoteurMySQL_Montants.cpp).
    void VerifierMontants(const QString& Texte, const std::vector<TValeurInseree>* Valeurs = nullptr);
    static QString MessageHorsMonnaie(const QString& Colonne);
    int64_t LireMaxAutoInc(const QString& Champ, const QString& Table);
    void RemplirDepuisRequete(TKWEDataSet& DataSet, const QString& Requete, bool CreerChampsPersistants);
    void RemplirDepuisResultat(TKWEDataSet& DataSet, TResultatMySQL& Resultat, bool CreerChampsPersistants);
    // The rows of a repeated read, for the fill LireLie starts.
    std::unique_ptr<TResultatMySQL> FResultatLie;
    // The server's text of each repeated read's text (empty for a text that does not prepare),
    // with its number of values.
    std::map<QString, std::pair<QByteArray, size_t>> FLecturesLiees;
    void TransfererEnregistrements(TResultatMySQL& Resultat, TKWEDataSet& DataSet);
    void Echapper(QString& Requete);
    // Where the engine does not escape its literals, their backslashes still doubled.
    void DoublerBarresSansEchappement(QString& Requete) const;
    // ExecuterSQL of a statement built and escaped by the engine (no further rewriting).
    void ExecuterSQLConstruite(TKWEDataSet& KWEDataSet, QString Texte);
    bool TableExiste(const QString& Table);
    void OublierCommande();
    // After a change of structure (CREATE, DROP, ALTER).
    void OublierStructure();
    // The rows of a statement on a connection of its own without a schema.
    int ExecuterSansSchema(const QString& Requete, TStringList* Liste);

    QString FNomUtilisateur;
    QString FMotDePasse;
    QString FNomBaseDeDonnees;
    QString FHost;
    int FPort = 3306;
    // Whether the port was given (SetPort): then reached over TCP (TMySQLConnexion::PortDonne).
    bool FPortDonne = false;
    std::shared_ptr<TMySQLConnexion> FMySQLDataBase;
    bool FCreateur = false;
    std::deque<TRequeteBloc> FListeTransactions;
    mutable std::recursive_mutex FVerrouListe;
    QString FRequeteSelect;                 // the SELECT that AlimenterDataSet opens
    bool FRequeteSelectAdaptee = false;     // ... already rewritten and escaped
    QStringList FErreursSynchronisation;    // mirror writes that failed in the open block
    // The second connection and its prepared statement (parameterised statements).
    std::unique_ptr<TMySQLConnexion> FConnexionCommande;
    // The connection of the dossier's restricted account (ExecuterSousGarde), once one was read;
    // whether that account's grants were read and found limited to their schemas.
    std::unique_ptr<TMySQLConnexion> FConnexionGarde;
    bool FDroitsGardeVus = false;
    struct TCommande {
        st_mysql_stmt* Instruction = nullptr;
        QString Texte;                  // the text given, followed by CR LF
        QStringList Parametres;         // the placeholder names, in order
        std::vector<int> Mappage;       // for each placeholder, the index of its value
        TCommande() = default;
        TCommande(const TCommande&) = delete;
        TCommande& operator=(const TCommande&) = delete;
        ~TCommande();
    };
    std::unique_ptr<TCommande> FCommande;
    // Column types by upper-case table name, then upper-case column name; the columns of each
    // table in their order.
    std::map<QString, std::map<QString, TFieldType>> FTypesStockage;
    std::map<QString, QStringList> FColonnesStockage;
};

// Registers the MySQL engine's factory for its engine kind (done once at start-up).
void EnregistrerMoteurMySQL();
