// The engine of Jet bases (".MDB" files, SQLite files underneath: platform/jet). Every engine
// on one file shares the file's connection; statements are written in Jet SQL and translated by
// the connection. Insertions read the new counter with the connection's last-insert id, inside a
// transaction block as outside (so that an entry and its lines are one transaction), and a
// transaction block is one database transaction, committed at its end and rolled back when it
// is abandoned.
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "platform/rtl/StringList.h"

#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TJetBase;
class TJetCommande;
class TJetLecture;
class TParams;
struct TJetResultat;

// The connection text of a Jet base: its two placeholders take the file and the password.
extern QString FormatConnexionJet;

class TKWEMoteurJet : public TKWEDAL {
public:
    TKWEMoteurJet();
    ~TKWEMoteurJet() override;

    const QString& Source() const { return FSource; }
    // Closes the connection this engine holds: the next statement opens the new file.
    void SetSource(const QString& Valeur);
    const QString& MotDePasse() const { return FMotDePasse; }
    void SetMotDePasse(const QString& Valeur) { FMotDePasse = Valeur; }
    bool ConserverConnexion = true;
    // Upper-case names of the tables whose structure this engine changed since the last refresh.
    const TStringList& ListeTablesModifie() const { return FListeTablesModifie; }

    void Configurer(const TParametresMoteur& Parametres) override;
    void FixerTimeOutMs(int) override {}
    int Executer(const QString& Requete) override;
    int Executer(const QString& Requete, TStringList& Liste) override;
    void AdapterRequeteAction(QString& Requete) override { AdapterRequeteActionJet(Requete); }
    TDialecteGarde DialecteGarde() const override { return dgSQLite; }
    QString TexteActionGarde(const QString& Requete) override;
    int ExecuterSousGarde(const QString& Texte, const QStringList& Tables, int TimeOutMs) override;
    void AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants) override;
    QString FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure) override;
    void DebutBlocTransactionnel() override;
    void FinBlocTransactionnel() override;
    void AnnulerBlocTransactionnel() override;
    QString NomMoteur() const override { return QStringLiteral("Jet"); }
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
    // Whether the table has an index of that name (as "CREATE INDEX" named it), from the file's own
    // definitions: Jet SQL has no statement that lists indexes.
    bool ExisteIndex(const QString& Table, const QString& Index);
    void RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, const QString& ChampsClePrimaire,
                                  const TStringList& ValeurClesPrimaires) override;
    // RecupererEnregistrements; with Ligne, the rows given one at a time (see
    // TKWEReferenceParLigne) to a reference left open by the batch before.
    void RecupererEnregistrementsParLigne(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                          const QString& ChampsClePrimaire, const TStringList& ValeurClesPrimaires,
                                          const std::function<void()>* Ligne);
    Variant ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, int NoKWEDataSetChamp,
                               int NoDataSetChamp) override;
    int NbEnregFindKey(TKWEDataSet&) override { return 1; }
    bool ClesTextesTellesQuelles() const override { return true; }

    // The Jet column type of a field type and size ("VARCHAR(20)", "LONG"...); raises for the
    // types a Jet table cannot hold.
    static QString TypeChampJet(TFieldType Type, int Taille);
    // Records a table whose structure changed, for the next Rafraichir.
    void MarquerTableModifiee(const QString& Table);
    // Reads the first row of a SELECT of the layer's dialect for a caller that reads nothing
    // else (a setting, a journal's type...), as a query opened on it would hold that row, without
    // the query: the statement is prepared once per text on this engine's connection and keeps a
    // dataset whose fields are made as the query's would be. Every call reads the base again.
    // Lire gets that dataset on the row, or empty when the SELECT gives none. False, with nothing
    // read, for a statement that is not a plain SELECT (parameters, several lines, a column typed
    // from its values), while a trace runs, while the same statement is being read, or when it
    // does not prepare: the caller then opens a query, which raises the usual errors.
    bool LirePremiereLigne(TKWEDataBase& Base, const QString& Requete, const std::function<void(TDataSet& Ligne)>& Lire);
    // The same for a SELECT whose ":NAME" placeholders take the values of Parametres, bound on
    // the kept statement where each reads as the literal a query writes for it: a whole number
    // or a text, on the right of a comparison with a column (NAME = :NAME), in a statement
    // without LIKE. False, with nothing read, for any other placement, type or a null number
    // (the caller then opens a query with the parameters).
    bool LirePremiereLigne(TKWEDataBase& Base, const QString& Requete, const TParams* Parametres,
                           const std::function<void(TDataSet& Ligne)>& Lire);

    // The prepared command of the parameterised statements (null before the first): a statement
    // of the same text as the previous one runs it again with its new values.
    const TJetCommande* CommandeParametree() const { return FCommande.get(); }

protected:
    std::unique_ptr<TLignesLues> LireLignes(const QString& Requete) override;
    bool EnregistrementUniqueParCle() const override { return false; }
    bool LitteralEnValeurLiee(const QString& Litteral, TValeurInseree& Valeur) const override;
    bool DateEnValeurLiee(int Annee, int Mois, int Jour, int Heure, int Minute, int Seconde,
                          TValeurInseree& Valeur) override;
    // From the column's Jet type (read once per table, again after a change of structure).
    TFieldType TypeStockage(const QString& Table, const QString& Colonne) override;

private:
    // Ajouter and Modifier through the prepared statement of the row's writing plan (see
    // TKWEMoteurSQLite).
    bool AjouterPrepare(TKWEDataSet& KWEDataSet, const Variant& ValeurChamps, bool CommeExecuterSQL);
    bool ModifierPrepare(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                         const TStringList& ChampsClePrimaireModifies, const Variant& ValeurChamps);
    // Runs the plan's statement (prepared on first use) with FValeursPlan.
    bool EcrireParPlan(TPlanEcriture& Plan);
    // Runs the command with the values bound straight from their typed form.
    static void ExecuterValeurs(TJetCommande& Commande, const std::vector<TValeurInseree>& Valeurs);
    // A statement with markers: the Jet base's prepared command of its adapted text.
    std::unique_ptr<TInstructionPlan> PreparerLie(const QString& Texte, size_t NbValeurs, bool Adapter) override;
    bool ExecuterInstructionLiee(TInstructionPlan& Instruction, const std::vector<TValeurInseree>& Valeurs, bool Adapter) override;
    // The columns' types change: the plans and the kept readings built on them go too.
    void OublierTypesStockage();
    TJetBase& Base();
    void ExecuterJet(const QString& Requete);
    qint64 LireDernierCompteur();
    // Gives the dataset's counter field the counter of the row just inserted.
    void AffecterCompteur(TKWEDataSet& KWEDataSet);
    // Requete: the statement read, which types its expressions when fields are made.
    // With ParLigne, no row is stored (see TKWEMoteurSQLite::RemplirDepuisRequete).
    void TransfererEnregistrements(const TJetResultat& Resultat, TKWEDataSet& DataSet, bool CreerChampsPersistants,
                                   const QString& Requete = QString(), const std::function<void()>* ParLigne = nullptr);
    // The same from a reading, row by row as it comes.
    void TransfererLecture(TJetLecture& Lecture, TKWEDataSet& DataSet, bool CreerChampsPersistants, const QString& Requete);
    // The dataset's fields of a result's columns (an expression's type from the statement and all its values).
    void CreerChampsResultat(const TJetResultat& Resultat, TKWEDataSet& DataSet, const QString& Requete);
    // The field type of the column an aggregate's argument names, in the statement's FROM clause.
    TFieldType TypeArgument(const QString& Argument, const QString& ClauseFrom);
    void RafraichirStructureTable(const QString& Table);
    void RafraichirStructureIndex(const QString& Table);

    QString FSource;
    QString FMotDePasse;
    bool FConnexionPrivee = false;
    std::shared_ptr<TJetBase> FBase;
    std::unique_ptr<TJetCommande> FCommande;   // holds the connection: dropped with it
    std::vector<TValeurInseree> FValeursPlan;  // the values of the row being written
    TStringList FListeTablesModifie;
    QString FRequete;   // the SELECT being filled
    // Jet types of the columns by upper-case table name, then upper-case column name.
    std::map<QString, std::map<QString, TFieldType>> FTypesStockage;
    // The statements of LirePremiereLigne, the last used first; they hold the connection and go
    // with it.
    struct TLectureRetenue;
    std::vector<std::unique_ptr<TLectureRetenue>> FLectures;
    // Examines and adapts the statement of a new kept reading; false when it is left to a query.
    bool PreparerLectureRetenue(TLectureRetenue& Lecture, bool AvecParametres);
    std::recursive_mutex FVerrouLectures;
};

// Registers the Jet engine's factory (done once at start-up; harmless when repeated).
void EnregistrerMoteurJet();
