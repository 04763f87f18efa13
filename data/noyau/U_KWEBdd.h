// The database toolbox: how every subsystem reaches its databases, by registered name (Jet-dialect
// SQL with bracketed names) or by database object. It creates connections, queries and
// statements, runs SQL script files, tests tables, columns, indexes, values and clauses, counts
// records, reads single values and drives the record state of datasets.
//
// Values given to it are written into statements as SQL literals (never pasted as they are), and
// table, column and index names are checked against the characters a name may hold (letters,
// digits, "_", "-" and "$") before they reach a statement.
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TDataSet;
class TKWEDataBase;
class TKWEDataSet;
class TKWEQuery;
class TKWETable;
enum TKWEModeChargement : int;

// Raised for a temporary table whose name lacks the "TMP_" prefix.
class EDetruireTableTemp : public Exception {
public:
    explicit EDetruireTableTemp(const QString& Msg) : Exception(Msg) {}
    QString ClassName() const override { return QStringLiteral("EDetruireTableTemp"); }
};

class KWEBdd {
public:
    KWEBdd() = delete;

    // ---- Queries and statements ----
    // The caller owns the query. With Ouvrir, a failed opening is logged with the base and the
    // statement, the query freed and the error raised. An INSERT or UPDATE gets back the wildcards
    // that PreparerChaineSQLJet put in brackets in its double-quoted texts (all of an INSERT, the
    // part of an UPDATE before its single WHERE); its other texts are kept as written.
    static std::unique_ptr<TKWEQuery> CreerRequete(const QString& BDD, const QString& Requete, bool Ouvrir = true,
                                                   bool PCheck = true, bool VolImportant = false,
                                                   bool ForcerSynchrone = false, bool ForcerEnvoiRequete = false);
    static std::unique_ptr<TKWEQuery> CreerRequete(TKWEDataBase* Base, const QString& Requete, bool Ouvrir = true);
    // A new in-memory table (the caller's) loaded from the statement run on the database of that
    // name, the copy of its structure always included, positioned on its first row.
    static std::unique_ptr<TKWEMemTable> CreerTableMemoireRequete(const QString& BDD, const QString& Requete,
                                                                 TKWEMemTableCopyTableOptions Options);
    // The same, then one index per entry of the three lists (name, fields separated by ";",
    // options), made current when IndexActif is not empty. Lists of different lengths are refused
    // (TKWEDALException) before the statement runs.
    static std::unique_ptr<TKWEMemTable> CreerTableMemoireRequete(const QString& BDD, const QString& Requete,
                                                                 TKWEMemTableCopyTableOptions Options,
                                                                 const QStringList& NomsIndex,
                                                                 const QStringList& ChampsIndex,
                                                                 const std::vector<TIndexOptions>& OptionsIndex,
                                                                 const QString& IndexActif);
    // The first word of a statement, upper-cased, after leading blanks and opening parentheses.
    static QString ExtraireOrdre(const QString& Requete);
    static void ExecuterSQL(const QString& BDD, const QString& Requete, bool ForcerSynchrone = false);
    static void Executer(const QString& BDD, const QString& Requete, bool ForcerSynchrone = false);
    // Sent to the engine as it stands (EnvoyerRequete).
    static void ExecuterSQL(TKWEDataBase* Base, const QString& Requete);
    // The new counter (or -1).
    static int ExecuterSQLInsert(const QString& BDD, const QString& Requete, bool RenvoyerAutoInc);
    // Runs each statement of an SQL script file; the message of each failed statement is added
    // to Erreurs and the script goes on.
    static void ExecuterRequeteFichier(TKWEDataBase* Base, const QString& Fichier, QString& Erreurs);
    // The statements of a script text: trimmed lines, blank lines and "--" lines skipped, joined
    // by one blank until a line ends with ";". Text after the last ";" is not a statement.
    static QStringList DecouperScript(const QString& Texte);
    static QString CreerBase(TKWEDataBase* MySQLDataBasePourCreation, TKWEDataBase* MySQLDataBaseDestination,
                             const QString& Base, const QString& FichierSQL);

    // ---- Connections (the caller owns the database) ----
    static std::unique_ptr<TKWEDataBase> CreerConnexion(const QString& DataBase, const QString& Nom, bool Ouvrir,
                                                        const QString& Mdp, const QString& RepFichStruct,
                                                        const QString& FichStruct, const QString& Utilisateur);
    static std::unique_ptr<TKWEDataBase> CreerConnexionMariaDB(const QString& NomConnexion, const QString& HostConnexion,
                                                               const QString& PortConnexion, const QString& UtilConnexion,
                                                               const QString& MdpConnexion, const QString& RepBase,
                                                               const QString& NomFicStruct, bool Connecter);
    static std::unique_ptr<TKWEDataBase> CreerConnexionWebService(const QString& UrlConnexion, const QString& NomConnexion,
                                                                  const QString& RepBase, const QString& NomFicStruct,
                                                                  bool Connecter);
    // The registered Jet database of that name.
    static TKWEDataBase* ObtenirDataBase(const QString& Base);
    static void AssignerDataBase(TKWEDataBase* Base, const std::vector<TKWEDataSet*>& Datasets);
    static void RafraichirDataBase(TKWEDataBase* DataBase);

    // ---- Tables ----
    static bool DetruireTableTemp(const QString& NomBDD, const QString& NomTable);
    static void DetruireTableTemp(TKWEDataBase* Base, const QString& NomTable);

    // ---- Existence tests ----
    static bool ExisteTable(const QString& Base, const QString& Table);
    static bool ExisteTable(TKWEDataBase* Base, const QString& Table);
    static bool ExisteChamp(TKWEDataBase* Base, const QString& Table, const QString& Champ);
    static bool ExisteIndex(TKWEDataBase* Base, const QString& Table, const QString& Index);
    static bool ExisteValeur(TKWEDataBase* Base, const QString& Table, const QString& Champ, const QString& Valeur);
    static bool ExisteValeur(TKWEDataBase* Base, const QString& Table, const QString& Champ, int Valeur);
    static bool ExisteValeur(const QString& Base, const QString& Table, const QString& Champ, const QString& Valeur);
    static bool ExisteValeur(const QString& Base, const QString& Table, const QString& Champ, int Valeur);
    // ClauseWhere is SQL written by the calling code ("WHERE" included), never user input.
    static bool ExisteClause(const QString& Base, const QString& Table, const QString& ClauseWhere);
    static bool ExisteClause(TKWEDataBase* Base, const QString& Table, const QString& ClauseWhere);

    // ---- Counts ----
    static int CompterNbEnregTable(const QString& BDD, const QString& Table);
    static int CompterNbEnregTable(TKWEDataBase* Base, const QString& Table);
    static int CompterNbEnregRequete(const QString& BDD, const QString& Requete);
    static int CompterNbEnregRequete(TKWEDataBase* Base, const QString& Requete);
    static int CompterNbUtilisateurConnecteDossierWeb(TKWEDataBase* Base);
    static bool UtilisateurEstConnecteWeb(TKWEDataBase* Base);

    // ---- Single values: column Champ of the first row whose Cle equals ValeurCle ----
    static QString RecupererValeurChampStr(TKWEDataBase* Base, const QString& Table, const QString& Cle,
                                           const QString& ValeurCle, const QString& Champ);
    static QString RecupererValeurChampStr(TKWEDataBase* Base, const QString& Table, const QString& Cle, int ValeurCle,
                                           const QString& Champ);
    static QString RecupererValeurChampStr(const QString& Base, const QString& Table, const QString& Cle,
                                           const QString& ValeurCle, const QString& Champ);
    static QString RecupererValeurChampStr(const QString& Base, const QString& Table, const QString& Cle, int ValeurCle,
                                           const QString& Champ);
    template <class B, class V>
    static Currency RecupererValeurChampCurr(B Base, const QString& Table, const QString& Cle, V ValeurCle,
                                            const QString& Champ)
    {
        return TexteEnMonnaie(RecupererValeurChampStr(Base, Table, Cle, ValeurCle, Champ));
    }
    template <class B, class V>
    static int RecupererValeurChampInteger(B Base, const QString& Table, const QString& Cle, V ValeurCle,
                                           const QString& Champ)
    {
        return TexteEnEntier(RecupererValeurChampStr(Base, Table, Cle, ValeurCle, Champ));
    }
    template <class V>
    static bool ValeurEstChampBoolean(const QString& Base, const QString& Table, const QString& Cle, V ValeurCle,
                                      const QString& Champ)
    {
        return EstVrai(RecupererValeurChampStr(Base, Table, Cle, ValeurCle, Champ));
    }
    // Needs the Jet engine's table definitions (DAO).
    static int RecupererLongueurChamp(const QString& CheminBase, const QString& Table, const QString& Champ);
    static QString TDateTimeToStr(TDateTime D);

    // ---- Record state ----
    static void AjouterEnreg(TKWEDataSet& Table, int NbEnregTables);
    static void EditerEnreg(TDataSet& DataSet);
    // Up to NbEssais tries, Delai ms apart; failures are swallowed.
    static void EditerEnreg(TDataSet& DataSet, int NbEssais, int Delai);
    static void ValiderEnreg(TKWEDataSet& Table);
    static void SupprimerEnreg(TKWEDataSet& Table);
    static void AllerDernierEnreg(TKWEDataSet& Table);
    static bool EstTableVide(TKWEDataSet& Table);

    // ---- Tables (U_KWEBdd_Tables.cpp; the caller owns a table created here) ----
    static std::unique_ptr<TKWETable> CreerTable(TKWEDataBase* Base, const QString& Table, const QString& Index,
                                                 bool Ouvrir, TKWEModeChargement MChargement, bool VolImportant);
    static std::unique_ptr<TKWETable> CreerTable(const QString& BDD, const QString& Table, const QString& Index,
                                                 bool Ouvrir, TKWEModeChargement MChargement, bool VolImportant);
    // Only the listed columns get persistent fields.
    static std::unique_ptr<TKWETable> CreerTable(const QString& BDD, const QString& Table, const QString& Index,
                                                 const QStringList& Champs, bool Ouvrir, TKWEModeChargement MChargement,
                                                 bool VolImportant);
    // Closes, empties the table (memory and base) unless already empty, and opens it again.
    static void ViderTable(TKWETable& Table);
    // Next until the end of the table (which loads a lazily loaded table completely).
    static void ForcerDernierEnreg(TKWETable& Table);
    // For each table: its cached index table dropped, then refreshed (closed and opened again
    // when the refresh fails or it has no current record), or opened when closed.
    static void RafraichirTables(const std::vector<TKWETable*>& Tables);
    // Locks the in-memory data of each table once it is back in browse state (one caller at a
    // time); DebloquerTables unlocks them.
    static void BloquerTables(const std::vector<TKWETable*>& Tables);
    static void DebloquerTables(const std::vector<TKWETable*>& Tables);

    // ---- Refresh ----
    static void RafraichirDataSets(const std::vector<TDataSet*>& Datasets);
    static void RafraichirRequete(TKWEQuery& Query, const QString& Champ);

    // ---- Checks ----
    // Raises TKWEDALException "Nom SQL incorrect" for an empty name or one holding another character.
    static void VerifierIdentifiant(const QString& Nom);

private:
    static Currency TexteEnMonnaie(const QString& Texte);
    static int TexteEnEntier(const QString& Texte);
    static bool EstVrai(const QString& Texte);
};

// Registers the engines built here (Jet, SQLite, MySQL) and the connection creator of the databases'
// synchronisation blocks; called once at start-up.
void InitialiserKWEBdd();
