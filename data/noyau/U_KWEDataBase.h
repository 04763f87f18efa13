// A logical database of the system (the common base, a dossier's accounting base...), reached by
// its name through a process-wide registry. It owns its engine, the structure description of its
// tables (read from "DB_<name>.STRUCT"), the list of datasets bound to it, cached copies of small
// tables, and its referential-integrity rule set. Structure lookups are guarded by two locks
// (SCIndex taken before SCStructure) so that they may come from any thread.
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEFilProprietaire.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/StringList.h"
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TKWEDataSet;
class TIntegritesBase;

class TKWEDataBase : public TObject {
public:
    TKWEDataBase();
    ~TKWEDataBase() override;
    TKWEDataBase(const TKWEDataBase&) = delete;
    TKWEDataBase& operator=(const TKWEDataBase&) = delete;

    // The first registered database of that name (ignoring case), or null.
    static TKWEDataBase* ObtenirDataBaseParNom(const QString& Nom);

    const QString& Name() const { return FName; }
    void SetName(const QString& Nom) { FName = Nom; }
    const QString& DatabaseName() const { return FDatabaseName; }
    // Refused on an open database unless unchanged.
    void SetDatabaseName(const QString& Nom);
    QString Password;
    bool RafraichirBaseDeDonnees = false;
    // True while the database streams its settings in (no connection is made).
    bool EnChargement = false;

    // ---- Engine ----
    TKWEDAL* Moteur() const { return FMoteur; }
    // Binds an engine the database does not own (null detaches the current one).
    void SetMoteur(TKWEDAL* Valeur);
    // Creates and binds an engine it owns, configured from a connection.
    void CreerMoteur(TTypeMoteurKWE TypeMoteurKWE, const QString& CheminBase = QString(),
                     const QString& Mdp = QString(), const QString& NomBase = QString(),
                     const QString& BaseReference = QString(), const QString& User = QString());
    void CreerMoteurReference(TTypeMoteurKWE TypeMoteurKWE, TKWEDataBase* KWEDataBaseReference,
                              bool UtiliserMemeConnexion);
    // Whether the engines this database creates take a connection of their own where the engine
    // would share one per file in the process (Jet): a thread that holds a transaction for long
    // then keeps it apart from the other connections' writes. Set before CreerMoteur.
    bool ConnexionPrivee() const { return FConnexionPrivee; }
    void SetConnexionPrivee(bool Valeur) { FConnexionPrivee = Valeur; }
    // Called by an engine that is being freed.
    void MoteurLibere(TKWEDAL* Moteur);
    // The thread the connection belongs to (U_KWEFilProprietaire.h): its opening and closing,
    // its transaction blocks and its cache of small tables are that thread's. Adopter: the
    // calling thread takes a connection its maker handed over before any use.
    std::thread::id FilProprietaire() const { return FFilProprietaire.Fil(); }
    void Adopter() { FFilProprietaire.Adopter(); }

    // ---- Opening ----
    bool Connected() const { return FConnected; }
    void SetConnected(bool Valeur);
    void Open();
    void Close();

    int Executer(const QString& Requete);
    int Executer(const QString& Requete, TStringList& Liste);
    void GetTableNames(TStringList& Liste, bool LireFichierStruct);
    void DebutBlocTransactionnel(bool IgnorerRecupChampAuto);
    void FinBlocTransactionnel();
    // Ends the engine's block after a failure (nothing collected is sent).
    void AnnulerBlocTransactionnel();
    void DebutBlocSynchronisation(const QString& CheminBase, const QString& MdpBase, const QString& CheminStruct,
                                  const QString& FichierStruct);
    void FinBlocSynchronisation();
    // Creates the mirror database of a synchronisation block (KWEBdd.CreerConnexion); set by
    // the toolbox at start-up. Without it a synchronisation block cannot start.
    using TCreateurConnexion = std::function<std::unique_ptr<TKWEDataBase>(
        const QString& CheminBase, const QString& Mdp, const QString& CheminStruct, const QString& FichierStruct,
        const QString& Nom)>;
    static void DefinirCreateurConnexion(TCreateurConnexion Createur);

    // ---- Bound datasets ----
    void AjouterKWEDataSetRelie(TKWEDataSet* KWEDataSet);
    void RetirerKWEDataSet(TKWEDataSet* KWEDataSet);
    void SupprimerKWEDataSetRelie();
    const std::vector<TKWEDataSet*>& ListeKWEDataSetRelie() const { return FListeKWEDataSetRelie; }
    // Datasets that keep a pointer to this database, open or not: each is told when the
    // database is freed, and leaves when it is freed first.
    void ReferencerDataSet(const TKWEDataSet* KWEDataSet);
    void DereferencerDataSet(const TKWEDataSet* KWEDataSet);

    // ---- Table lists ----
    void InterdireInstanciationTable(const QString& Table);
    void RetirerInterdireInstanciationTable(const QString& Table);
    bool InstanciationInterdite(const QString& Table) const;
    TStringList& TablesPasMettreEnCache() { return FTablesPasMettreEnCache; }
    TStringList& TablesChargeesEnComplet() { return FTablesChargeesEnComplet; }
    TStringList& TablesSansFastOpen() { return FTablesSansFastOpen; }
    void SetTablesPasMettreEnCache(const TStringList& L) { FTablesPasMettreEnCache.Assign(L); }
    void SetTablesChargeesEnComplet(const TStringList& L) { FTablesChargeesEnComplet.Assign(L); }
    void SetTablesSansFastOpen(const TStringList& L) { FTablesSansFastOpen.Assign(L); }

    // ---- Cache of small tables ----
    bool AutoriserCache(const QString& Table) const;
    void AjouterTableIndexEnCache(TKWEDataSet& DS, const QStringList& ListeIndex, const QString& ChampsClePrimaire);
    bool TableIndexEnCache(const QString& Table, int& Idx);
    TKWEMemTable* ObtenirTableIndexEnCache(int Idx) const;
    void AjouterEnregTableEnCache(TKWEDataSet& DS);
    void AjouterEnregTableEnCache(TKWEDataSet& DS, const Variant& ArrayValeurChamps);
    void ModifierEnregTableEnCache(TKWEDataSet& DS, const TStringList& ValeurClePrimaire);
    void SupprimerEnregTableEnCache(const QString& Table, const TStringList& ValeurClePrimaire);
    void VerifierEnregCacheExiste(const QString& Table, const TStringList& ValeurClePrimaire);
    void SupprimerTableIndexEnCache(const QString& Tables);
    // Positions a table on the record whose current-index fields equal the values (1 to 4).
    static bool RechercherCle(TKWEMemTable& Table, const QStringList& Valeurs);

    // ---- Integrity ----
    TIntegritesBase* RelationsIntegrites() const { return FRelationsIntegrites.get(); }
    void SetRelationsIntegrites(std::unique_ptr<TIntegritesBase> Regles);
    bool AutoriserGestionRelations() const;
    void SuppressionCascade(TKWEDataSet& Table);
    void ModificationCascade(TKWEDataSet& Table, TStringList& ChampsModifies, TStringList& ChampsClePrimaireModifies,
                             Variant& ValeurChamps);

    // ---- Structure description (U_KWEDataBase_Structure.cpp) ----
    QString NomFichierStruct() const;
    void SetNomFichierStruct(const QString& Nom) { FNomFichierStruct = Nom.trimmed(); }
    const QString& RepertoireStructure() const { return FRepertoireStructure; }
    void SetRepertoireStructure(const QString& Rep);
    QString CheminFichierStruct();
    void ChargerStructure();
    // The lines of a structure file: Windows-1252, or UTF-8 after a UTF-8 byte-order mark.
    static QStringList DecoderFichierStruct(const QByteArray& Octets);
    // Parses the lines into the two tables and the table list; returns the version (-1 when none).
    // A value wider than its field is refused (TKWEDALException naming Fichier and the line).
    static int ChargerFichierStruct(const QStringList& Lignes, TKWEMemTable& TableStruct, TKWEMemTable& TableIndex,
                                    TStringList& ListeTables, const QString& Fichier = QString());
    static void InitialiserTableStruct(TKWEMemTable& Table);
    static void InitialiserTableIndex(TKWEMemTable& Table);
    int NumVersionFichierStruct = -1;
    QString NomTableVersion = QStringLiteral("VERSION");
    const TStringList& ListeTables() const { return FListeTables; }

    static TFieldType ObtenirTypeChamp(const QString& TypeChampStr);
    static QString NomTypeChamp(TFieldType DataType);
    bool StructureTableExiste(const QString& Table);
    bool StructureChampExiste(const QString& Champ, const QString& Table);
    TFieldType ObtenirTypeChamp(const QString& Table, const QString& Champ);
    bool RenseignerInfosChamp(const QString& Table, const QString& Champ, TFieldType& TypeChamp, int& TailleChamp);
    bool ChaineVideAutorisee(const QString& Table, const QString& Champ);
    bool NullInterdit(const QString& Table, const QString& Champ);
    QString ObtenirChampAutoInc(const QString& Table);
    bool ChampBoolean(const QString& NomChamp);
    QString ObtenirIndexClePrimaire(const QString& Table);
    QString ObtenirChampsClePrimaire(const QString& Table);
    bool ChampClePrimaire(const QString& Table, const QString& Champ);
    bool ExisteIndexUnique(const QString& Table);
    QStringList ObtenirListeCleUnique(TKWEDataSet& KWEDataSet);
    QStringList ObtenirListeChampsIndex(TKWEDataSet& KWEDataSet);
    void AjouterStructureTable(const QString& Table, const QString& Champ, int Taille, TFieldType DataType,
                               bool VideAutorise, bool NullInterdit);
    void AjouterStructureIndex(const QString& Table, const QString& NomIndex, const QString& Prop, const QString& Tri,
                               const QString& Champs);
    void SupprimerStructureTable(const QString& Table);
    void SupprimerStructureIndex(const QString& Table);

    // ---- Fields, indexes and defaults from the structure (U_KWEDataBase_Champs.cpp) ----
    TField* CreerChamp(TDataSet& DataSet, TFieldType TypeChamp, const QString& Libelle, const QString& Nom,
                       int Taille, bool ChampVisible, bool Requis);
    void CreerChampsPersistantsTable(TKWEDataSet& KWEDataSet);
    void CreerChampsPersistantsTable(TKWEDataSet& KWEDataSet, const QStringList& Champs);
    void CreerChampsPersistantsTable(TKWEDataSet& KWEDataSet, const TStringList& ListeChamps);
    void AjouterChampsIndexInvisible(TKWEDataSet& KWEDataSet, const QString& Table = QString());
    void AjouterChampsClePrimaireInvisible(TKWEDataSet& KWEDataSet, const QString& Table = QString());
    void AjouterIndex(TKWEDataSet& KWEDataSet, const QString& Table, bool DeclarerPropUnique);
    void AjouterValeursParDefaut(TKWEDataSet& KWEDataSet);
    // AutoTailleChamp: a size that differs from the structure is corrected (true) or refused.
    void AttribuerTailleChamps(TKWEDataSet& KWEDataSet, bool AutoTailleChamp = true);
    void VerifierNomChampsCalcule(TKWEDataSet& KWEDataSet);

    // The two structure locks, taken index first.
    std::recursive_mutex& SCStructure() { return FSCStructure; }
    std::recursive_mutex& SCIndex() { return FSCIndex; }
    // The two description tables, to read; a change goes through the methods above (a change
    // made straight in a table is seen when it changes its number of rows or its order).
    TKWEMemTable* TableStruct() { return FTableStruct.get(); }
    TKWEMemTable* TableIndex() { return FTableIndex.get(); }

private:
    TKWEMemTable& ObtenirTableStruct();
    TKWEMemTable& ObtenirTableIndex();
    QString TableDe(TKWEDataSet& DS, const QString& Table) const;
    QString NomComposant(TKWEDataSet& DS) const;
    // Positions the structure table on (table, column); false when absent. SCStructure held.
    bool TrouverChamp(const QString& Table, const QString& Champ);
    // Runs f on each index row of the table (TABLE as written, upper-cased comparison).
    void PourChaqueIndex(const QString& Table,
                         const std::function<void(const QString& Nom, const QString& Prop, const QString& Tri,
                                                  const QString& Champs)>& f);
    // The rows of the two description tables by table and column, read once from the tables
    // and read again after any change of them (every write and every statement asks its columns'
    // descriptions: a walk of the whole table each time cost more than the write itself).
    // IndexChamps: SCStructure held; IndexIndex: SCIndex held.
    struct TIndexChamps;
    struct TIndexIndex;
    const TIndexChamps& IndexChamps();
    const TIndexIndex& IndexIndex();
    void OublierIndexStructure();
    void LibererCache();
    void RetirerDuRegistre();
    void VerifierFil(const char* Operation) const
    {
        FFilProprietaire.Verifier([this] { return QStringLiteral("La base de données \"%1\"").arg(FDatabaseName); }, Operation);
    }
    TKWEFilProprietaire FFilProprietaire;

    QString FName;
    QString FDatabaseName;
    TKWEDAL* FMoteur = nullptr;
    std::unique_ptr<TKWEDAL> FMoteurPossede;
    bool FConnexionPrivee = false;
    bool FConnected = false;
    std::vector<TKWEDataSet*> FListeKWEDataSetRelie;
    std::vector<const TKWEDataSet*> FReferences;
    QString FRepertoireStructure;
    QString FNomFichierStruct;
    std::unique_ptr<TKWEMemTable> FTableStruct;
    std::unique_ptr<TKWEMemTable> FTableIndex;
    std::unique_ptr<TIndexChamps> FIndexChamps;
    std::unique_ptr<TIndexIndex> FIndexIndex;
    TStringList FListeTableIndexEnCache;   // sorted, owns nothing: FCaches holds the tables
    std::vector<std::unique_ptr<TKWEMemTable>> FCaches;
    TStringList FListeTables;
    TStringList FTablesPasMettreEnCache;
    TStringList FTablesChargeesEnComplet;
    TStringList FTablesSansFastOpen;
    TStringList FListeInstanciationsInterdites;
    std::unique_ptr<TIntegritesBase> FRelationsIntegrites;
    std::recursive_mutex FSCStructure;
    std::recursive_mutex FSCIndex;
};
