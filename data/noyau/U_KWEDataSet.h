// The base of every dataset of the data layer: an in-memory table that its database's engine
// fills and writes back. It keeps the fields modified by the current edit and the old values of
// the key fields (which an UPDATE needs), the auto-increment column, a refresh that finds the same
// record again, the saving and restoring of event handlers around internal work, and open-time
// traces. The table dataset and the query dataset (TKWEQuery) derive from it.
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEFilProprietaire.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/StringList.h"
#include <QElapsedTimer>
#include <map>
#include <memory>

class TKWEDataBase;

// The handlers of one field, saved while a dataset's events are suspended.
struct TEvenementsTField {
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent OnValidate;
};

// The handlers of a dataset and of its fields, saved by DesactiverEvenements.
struct TEvenementsKWEDataSet {
    TDataSetNotifyEvent BeforeCancel, BeforeClose, BeforeDelete, BeforeEdit, BeforeInsert, BeforeOpen, BeforePost,
        BeforeRefresh, BeforeScroll, AfterCancel, AfterClose, AfterDelete, AfterEdit, AfterInsert, AfterOpen,
        AfterPost, AfterRefresh, AfterScroll, OnCalcFields;
    TDataSetErrorEvent OnDeleteError, OnEditError;
    TFilterRecordEvent OnFilterRecord;
    TDataSetNotifyEvent OnNewRecord;
    TDataSetErrorEvent OnPostError;
    bool EvenementsDesactives = false;
    // Field name (upper case) -> its handlers.
    std::map<QString, TEvenementsTField> EvenementsChamps;
};

class TKWEDataSet : public TKWEMemTable {
public:
    TKWEDataSet();
    ~TKWEDataSet() override;

    // The name of the dataset's table (for a query, its main table).
    virtual QString NomTable(bool AutoriserPlusieursTables) const = 0;

    // ---- Binding ----
    // The bound database, or the registered one named DatabaseName (looked up once and kept).
    TKWEDataBase* DataBase() const;
    void SetDataBase(TKWEDataBase* Base);
    // The stored name, else the bound database's.
    QString DatabaseName() const;
    // Stores the name and binds the registered database of that name (none when absent).
    void SetDatabaseName(const QString& Nom);
    // Called by a database that is being freed.
    void DataBaseLiberee(TKWEDataBase* Base) const;
    // The thread the dataset belongs to (U_KWEFilProprietaire.h); Adopter: the calling thread
    // takes a dataset its maker handed over before any use.
    std::thread::id FilProprietaire() const { return FFilProprietaire.Fil(); }
    void Adopter() { FFilProprietaire.Adopter(); }

    // Has the engine create this dataset's table modelled on the source.
    void CreerTable(TKWEDataSet* KWEDataSetSource);
    // Whether the texts of the field keep their trailing blanks: named in the list below, or a
    // key field kept as the base holds it (EstCleTexteTelleQuelle).
    bool IgnorerTrimRightSurChamp(const QString& NomChamp) const;
    bool EstCleTexteTelleQuelle(const QString& NomChamp) const;
    TStringList& ListeChampsIgnorerTrimRight() { return FListeChampsIgnorerTrimRight; }

    const QString& ChampsClePrimaire() const { return FChampsClePrimaire; }
    void SetChampsClePrimaire(const QString& v) { FChampsClePrimaire = v; }
    const QString& ChampAutoInc() const { return FChampAutoInc; }
    void SetChampAutoInc(const QString& v) { FChampAutoInc = v; }

    // Counts the visible records; a filtered dataset counts them by walking them.
    int RecordCount() const override;
    void SetFiltered(bool Valeur) override;
    void SetFilterText(const QString& Texte) override;
    void SetFieldData(TField* Field, TFieldValue&& Valeur) override;

    // ---- State (names kept from the layer) ----
    bool IgnorerTrimRight = false;
    bool ChampAutoIncForce = false;
    bool VolumeImportant = false;
    bool OperationInterneEnCours = false;
    bool AjouterDansChampsModifies = false;
    bool ForcerOrdreSynchrone = false;
    TTimeOut SauvTimeOut = tmCourt;
    Variant Arr;
    QString ChampsLocate;
    TStringList ListeValeursChampsMemo;
    TStringList ListeValeursClePrimaire;
    Variant NouvellesValeurChamps;
    TStringList AnciennesValeurClePrimaire;
    bool EnAlimentation = false;
    bool PostEnCours = false;
    int PosChampAutoInc = -1;
    bool ChampsPersistantsExiste = true;
    bool AjouterIndexInvisible = true;
    bool RafraichissementEnCours = false;
    bool FiltreeAvantOuverture = false;
    TStringList ListeChampsModifies;             // sorted
    // ListeChampsModifies as its comma text, written again only when the names change.
    const QString& TexteChampsModifies();
    TStringList ListeChampsClePrimaireModifies;  // "name=old value"

    // ---- Services used by descendants and engines ----
    void DebutOperationInterne() { OperationInterneEnCours = true; }
    void FinOperationInterne() { OperationInterneEnCours = false; }
    // Saves and clears every dataset and field handler; RestaurerEvenements puts back those
    // still empty.
    std::unique_ptr<TEvenementsKWEDataSet> DesactiverEvenements();
    void RestaurerEvenements(std::unique_ptr<TEvenementsKWEDataSet> Sauves);
    // Whether DesactiverEvenements would take any handler other than AfterPost, AfterInsert,
    // AfterScroll and OnCalcFields (those the end of a post keeps): when none, the end of a post
    // runs as it is, without every handler taken and put back on each row.
    bool EvenementsHorsFinDePost() const;
    // The first row with the scroll and state events quiet, but with its calculated fields, the
    // filter and the field handlers: a grid shows that row at once, before any move.
    void AllerAuPremierSansEvenements();
    void PreparerNouvellesValeurs(bool Forcer);
    void MemoriserAncienneCle(bool Forcer);
    TStringList& ObtenirValeursClePrimaire();
    void VerifierSourceMaitre();
    void DemarrerTrace();
    void TracerOuverture(const QString& Methode);
    // The elapsed-time text of a trace: "%.2d s %.3d ms" (whole minutes are not shown).
    static QString TexteDuree(int64_t Millisecondes);

    // The class name written in traces.
    virtual QString NomClasse() const { return QStringLiteral("TKWEDataSet"); }
    // A refreshed table in search mode finds its record by key; the base uses Locate.
    virtual bool EstTableEnModeRecherche() const { return false; }
    // True for a query dataset (the refresh locates on every data field).
    virtual bool EstRequete() const { return false; }
    // A live query writes its edits back.
    virtual bool EstRequeteLive() const { return false; }

protected:
    void DoBeforeOpen() override;
    void DoBeforeClose() override;
    void DoAfterClose() override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    void DoAfterCancel() override;
    void DoOnNewRecord() override;
    void DoBeforePost() override;
    void DoBeforeRefresh() override;
    void DoAfterRefresh() override;
    // The rows of a fill from a base (EnAlimentation) go through the in-memory table's bulk load.
    bool FillRecordAllowed() const override { return EnAlimentation && TKWEMemTable::FillRecordAllowed(); }
    // A value of a loaded row needs none of SetFieldData's bookkeeping of changed fields.
    bool FillRowQuiet() const override { return EnAlimentation && TKWEMemTable::FillRowQuiet(); }
    // While loading, the steps of a row do nothing beyond their handlers but check the thread,
    // clear the forced counter and follow the loaded counter values (FillStepsSkipped). A
    // descendant that overrides a step answers for it here.
    bool FillStepsIdle() const override { return EnAlimentation; }
    void FillStepsSkipped() override;
    // The same for loaded rows given by their columns' values (TDataSet::FillAppendRows): the
    // thread checked first, the loaded counter values followed from the values once stored.
    bool FillValuesAllowed(const std::vector<int>& Colonnes) const override;
    size_t InternalFillRows(const std::vector<int>& Colonnes, std::vector<TFieldValue>& Valeurs, size_t Premiere,
                            size_t Lignes, TBookmark& Stocke) override;
    // A table drops its cached copy before a refresh.
    virtual void AvantRafraichissement() {}
    // Called once the dataset is bound to another database (SetDataBase, SetDatabaseName): what
    // it prepared on the former one (statements, reference rows) is made again on the new one.
    virtual void ApresChangementBase() {}

    QString FChampsClePrimaire;
    QString FChampAutoInc;
    QElapsedTimer TempsTrace;
    // The key field names of FChampsClePrimaire, split once for each text it takes.
    const QStringList& NomsChampsCle();
    // Raises when the calling thread is not the dataset's (the tests' build).
    void VerifierFil(const char* Operation) const
    {
        FFilProprietaire.Verifier([this] { return QStringLiteral("Le jeu de données \"%1\" (%2)").arg(Name(), NomTable(true)); },
                                  Operation);
    }

private:
    void SuivreCompteurCharge();
    // The data field of the counter (FChampAutoInc), null when none.
    TField* ChampCompteurCharge();
    std::vector<int64_t> FCompteursCharges;   // InternalFillRows: the counter's value of each row
    void ReplacerMemosParWideMemos();
    void Lier(TKWEDataBase* Base) const;
    QString FClesDecoupees;
    QStringList FNomsChampsCle;
    QStringList FNomsTexteChampsModifies;
    QString FTexteChampsModifies;
    void SuspendreRafraichissement(const std::function<void()>& Action);
    TKWEFilProprietaire FFilProprietaire;
    mutable TKWEDataBase* FDataBase = nullptr;
    QString FDatabaseName;
    TStringList FListeChampsIgnorerTrimRight;
};

// For the time of a transfer of rows read from a base: the dataset's counters stay as the base
// gave them (the missing side of an outer join keeps an empty counter, never a made-up number).
class TCompteursDeLaBase {
public:
    explicit TCompteursDeLaBase(TKWEMemTable& Table) : FTable(Table), FAvant(Table.IgnoreAutoIncPopulation())
    {
        Table.SetIgnoreAutoIncPopulation(true);
    }
    ~TCompteursDeLaBase() { FTable.SetIgnoreAutoIncPopulation(FAvant); }
    TCompteursDeLaBase(const TCompteursDeLaBase&) = delete;
    TCompteursDeLaBase& operator=(const TCompteursDeLaBase&) = delete;

private:
    TKWEMemTable& FTable;
    bool FAvant;
};

// The rows of a fill from a base given to the dataset by their values, by lots
// (TDataSet::FillAppendRows), when its records are only stored, packed (a table read in part): the
// engine converts each value of a row as its field's writing would store it, or leaves the row
// to its fields after storing the lot (Stocker). A row that a lot does not store goes through
// Append, its fields (SetData with the values) and Post, which store it or raise as they would.
class TLotLignesChargees {
public:
    // Champs: the field each column of the result writes (null: none). LectureSeuleEcrite: the
    // engine writes read-only fields too.
    TLotLignesChargees(TKWEDataSet& DS, const std::vector<TField*>& Champs, bool LectureSeuleEcrite);
    TLotLignesChargees(const TLotLignesChargees&) = delete;
    TLotLignesChargees& operator=(const TLotLignesChargees&) = delete;
    // Whether rows go by lots (else each through the fields, as the engine writes them).
    bool Actif() const { return FActif; }
    // The fields given by value, in the order of the result.
    const std::vector<TField*>& Champs() const { return FChamps; }
    // The next row's values, one per field of Champs, to be written by the engine.
    TFieldValue* Ligne() { return FValeurs.data() + FLignes * FChamps.size(); }
    // The row written is kept; the lot is stored once full.
    void Garder();
    // Stores the rows kept: before a row the engine writes through the fields, and at the end.
    void Stocker();

private:
    static constexpr size_t KLignesLot = 256;
    TKWEDataSet& FDS;
    std::vector<TField*> FChamps;
    std::vector<int> FColonnes;   // by field given: its column
    std::vector<TFieldValue> FValeurs;
    size_t FLignes = 0;
    bool FLectureSeule;
    bool FActif = false;
    int FRefus = 0;   // stores in a row that took no row
};

// Fields used with the SQLite engine, whose values come back as text.
class TWideMemoFieldSQLite : public TWideMemoField {
public:
    int GetAsInteger() const override;
    Currency GetAsCurrency() const override;
    double GetAsFloat() const override;
    TDateTime GetAsDateTime() const override;
};

class TIntegerFieldSQLite : public TIntegerField {
public:
    TDateTime GetAsDateTime() const override;
};
