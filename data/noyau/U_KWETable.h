// The table dataset: the in-memory dataset bound to one table of a logical database, which its
// engine fills and writes back. It chooses how much of the table comes into memory (all of it, the
// index columns of every row with the other columns fetched fifty rows at a time when first read,
// or nothing until a key search), defers its first load until used (FastOpen), loads detail rows
// per master record, shares a per-database cache of index columns between tables of one name, and
// writes inserts, edits and deletes through the engine and the integrity rules of its database.
#pragma once
#include "data/noyau/U_KWEDataSet.h"
#include "platform/db/KWEMemTable_Textes.h"
#include "platform/rtl/StringList.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;
class TKWEBatchMove;
enum TKWEBatchMode : int;

enum TKWEModeChargement : int { mcComplet, mcPartiel, mcRecherche };

// One in-memory record kept as the object of a sorted string list.
class TObjectPKbmRecord : public TObject {
public:
    explicit TObjectPKbmRecord(TBookmark Enreg) : FEnregistrement(Enreg) {}
    TBookmark Enregistrement() const { return FEnregistrement; }

private:
    TBookmark FEnregistrement;
};

// A reference dataset (TKWEDAL::ObtenirDataSetReference) whose engine can give the rows of a
// batch of keys one at a time instead of storing them: once the reference has been filled and
// left open, each row is written into its fields (the reference in insertion) while Ligne runs,
// with the conversions of a fill, or given cell by cell (LigneBrute), and none is kept. Engine
// errors are those of
// RecupererEnregistrements. Given one at a time, a batch may hold more keys than the engine's
// statement (NbEnregLecture, up to KLotMaximal): the engine runs its statement again on the
// following keys, inside one read of the base. The value these engines give for a text column
// (ObtenirValeurChamp) is its text, right-trimmed by the dataset's rule.
class TKWEReferenceParLigne {
public:
    static constexpr int KLotMaximal = 800;
    virtual ~TKWEReferenceParLigne() = default;
    virtual void LireParLigne(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire,
                              const TStringList& ValeurClesPrimaires, const std::function<void()>& Ligne) = 0;
    // The keys of a batch as one range [Debut, Fin] of the table's key, when the engine may read
    // the batch as that range instead of by lists of keys: a key of one integer field, at least
    // two keys, every one a number, in strictly increasing or decreasing order, and a range
    // holding at most twice as many values as the batch has keys (a reader walking on through a
    // table whose keys are dense). False otherwise.
    static bool PlageDeCles(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire,
                            const TStringList& ValeurClesPrimaires, qint64& Debut, qint64& Fin);
    // Gives a reference, before its first fill, the data fields of the dataset it completes
    // (their types and sizes, a counter as an integer, a text other than the key without a size):
    // a row read in part takes the values its fields take read in full, whatever type the base
    // declares for a column (a text kept in a column declared a number, a number in a column the
    // structure calls a memo).
    static void ReprendreChamps(TDataSet& Reference, TKWEDataSet& KWEDataSet);
    // Set by the engine while it gives the rows of such a range: rows of keys the batch did not
    // ask for (completed before, added by another connection) come too, and are passed over.
    bool LignesHorsLot = false;
    // Set by an engine that reads such a batch as its range: a reader whose batch is one may
    // then give the range alone (PlageDuLot) instead of the keys' texts.
    bool LitParPlages = false;
    // The batch's range [first, last] given instead of its keys (an empty list) while LireParLigne
    // runs: what PlageDeCles would find on their texts.
    std::optional<std::pair<qint64, qint64>> PlageDuLot;
    // The batch's range as the engine reads it: PlageDuLot when given, else PlageDeCles.
    bool Plage(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire, const TStringList& ValeurClesPrimaires,
               qint64& Debut, qint64& Fin) const;
    // The current row of the engine's statement, for an engine that gives it cell by cell while
    // Ligne runs: the reference's fields then hold the row only once RemplirChamps has run, and a
    // reader may instead take each value straight from the row. Fields are named by their index
    // in the reference. Such an engine's value of a field that is not a text (ObtenirValeurChamp)
    // is the field's Value().
    class TLigneBrute {
    public:
        virtual ~TLigneBrute() = default;
        // When the cell is a text and the field a text or a memo: the UTF-8 of the text the field
        // stores, before its text conversion cuts it to its size; false otherwise.
        virtual bool Utf8(int Champ, const char*& Texte, int& Octets) const = 0;
        // The value the field stores once the row is written into it, when writing it cannot
        // fail (Valeur null: only whether); false when the row must go through RemplirChamps.
        virtual bool Valeur(int Champ, TFieldValue* Valeur) const = 0;
        // Writes the row into the reference's fields, with the engine's conversion errors.
        virtual void RemplirChamps() = 0;
    };
    // Set by such an engine while Ligne runs (null otherwise).
    TLigneBrute* LigneBrute = nullptr;

protected:
    // The engine of the dataset's database (null without one).
    static TKWEDAL* MoteurDe(TKWEDataSet& KWEDataSet);
};

// Whether a field of type Type holds the integer Valeur as it is: the smallint, word and integer
// types hold their own range, every other type any value.
inline bool EntierTenuParType(TFieldType Type, int64_t Valeur)
{
    switch (Type) {
    case ftSmallint: return Valeur >= -32768 && Valeur <= 32767;
    case ftWord: return Valeur >= 0 && Valeur <= 65535;
    case ftInteger:
    case ftAutoInc: return Valeur >= std::numeric_limits<int32_t>::min() && Valeur <= std::numeric_limits<int32_t>::max();
    default: return true;
    }
}

// The same for the reference datasets of an engine of type TMoteur, whose
// RecupererEnregistrementsParLigne reads the rows (the reference being this object).
template <class TMoteur>
class TKWEReferenceParLigneDe : public TKWEReferenceParLigne {
public:
    void LireParLigne(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire, const TStringList& ValeurClesPrimaires,
                      const std::function<void()>& Ligne) override
    {
        auto* moteur = dynamic_cast<TMoteur*>(MoteurDe(KWEDataSet));
        auto* reference = dynamic_cast<TDataSet*>(this);
        if (!moteur || !reference)
            throw TKWEDALException(QStringLiteral("Requête de référence absente !"));
        moteur->RecupererEnregistrementsParLigne(KWEDataSet, reference, ChampsClePrimaire, ValeurClesPrimaires, &Ligne);
    }
};

class TKWETable : public TKWEDataSet {
public:
    TKWETable();
    ~TKWETable() override;

    // ---- Properties ----
    const QString& TableName() const { return FTableName; }
    // Refused on an open table unless unchanged.
    void SetTableName(const QString& Valeur);
    TKWEModeChargement ModeChargement() const { return FModeChargement; }
    // On an open table the mode applies from the next load.
    void SetModeChargement(TKWEModeChargement Valeur);
    QString ModeChargementAsString() const;
    bool SauvEnCache() const { return FSauvEnCache; }
    void SetSauvEnCache(bool Valeur);
    const TStringList& ChampsPersistants() const { return FChampsPersistants; }
    void SetChampsPersistants(const TStringList& Liste) { FChampsPersistants.Assign(Liste); }
    bool AutoTailleChamp = true;
    bool VerifierTailleChamp = true;
    bool DesactiverChargementDetail = false;
    // The counter of the row this table's Post is inserting into a file base (Jet, SQLite: a
    // counter never given twice), from its writing to the end of the Post; empty otherwise.
    const Variant& CompteurInsere() const { return FCompteurInsere; }
    // A detail table whose master field is the master's counter, which its rows take only once
    // the master row exists (the lines of an entry): the detail of a master row that its Post is
    // inserting under a new counter is not read from the base, it has none yet.
    bool DetailParCompteurMaitre = false;
    bool AutoriserModif = false;
    bool TableChargee() const { return FTableChargee; }
    // The object that owns the table (a data window for the anchored temporary tables).
    QObject* Proprietaire() const { return FProprietaire; }
    void SetProprietaire(QObject* Valeur) { FProprietaire = Valeur; }

    void SetMasterSource(TDataSource* Source) override;
    void SetMasterFields(const QString& Champs) override;
    void SetDetailFields(const QString& Champs) override;
    void SetIndexName(const QString& Nom) override;
    void SetFiltered(bool Valeur) override;

    // ---- Opening ----
    // Opens with the first load deferred to the first use (not with a master source or an
    // AfterOpen handler).
    void FastOpen();
    // The first load of a table opened through FastOpen, when it has not run yet.
    void ChargerTable();

    // ---- Search ----
    bool FindKey(const std::vector<Variant>& KeyValues) override;
    // When not found and asked, the table is refreshed and searched once more.
    bool FindKey(const std::vector<Variant>& KeyValues, bool ForcerRafraichissement);
    bool Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
    Variant Lookup(const QString& KeyFields, const Variant& KeyValues, const QString& ResultFields) override;

    // ---- Writing ----
    // An edit that does not fetch the stored version of the row first.
    void EditAsync();
    // Has the engine create the table from this dataset's fields.
    void CreateTable() override;
    // Empties the table in memory and in the database, and drops its cached index table.
    void EmptyTable() override;
    void BatchMove(TKWEDataSet* Source, TKWEBatchMode Mode);
    void InitialiserAjoutEnMasse() {}
    void FinaliserAjoutEnMasse() {}

    int RecordCount() const override;
    QString NomTable(bool AutoriserPlusieursTables) const override;
    QString NomClasse() const override { return QStringLiteral("TKWETable"); }
    bool EstTableEnModeRecherche() const override { return FModeChargement == mcRecherche; }

    // ---- Anchored temporary tables ----
    static void OuvrirTablesAncrees();
    static void ViderTableTMPSurFenetreAncree();
    static const std::vector<TKWETable*>& TablesAncrees();
    // Whether an owner is a data window whose anchoring is set (registered by the forms).
    static void DefinirTestFenetreAncree(std::function<bool(QObject*)> Test);

    // The development checks run when the environment variable KWE_CONTROLES_DEV is "1".
    static bool ControlesDeveloppement();

    // ---- State (names kept from the layer) ----
    bool FastOpenEnCours = false;
    bool AjouterDansCache = false;
    bool RemplissageCache = false;
    bool EnFindKey = false;
    bool EnFindKeyMcRecherche = false;
    bool MiseAJourIndex = false;
    bool RecupDerniereVersionEnreg = true;
    bool LectureSeule = false;
    bool ExisteChampsNonCharge = false;
    QStringList ListeChampsCharges;
    TDataSetState StatePrecedent = dsInactive;
    // The key text of a record: its primary-key values, each followed by "£¤".
    QString ObtenirCleEnreg(TBookmark Enreg);
    // The same into Cle (its room kept).
    void ObtenirCleEnreg(TBookmark Enreg, QString& Cle);
    // Whether the texts of the key texts are right-trimmed: unless the engine reads a table's
    // text keys as the base holds them (TKWEDAL::ClesTextesTellesQuelles).
    bool ClesRognees() const;
    // The range [first, last] of the records' keys when they make a batch the engine reads as a
    // range of the key (TKWEReferenceParLigne::PlageDeCles on their key texts): none otherwise.
    std::optional<std::pair<qint64, qint64>> PlageEntiere(const std::vector<TBookmark>& Enregs);
    // Runs Corps, which appends rows with Append, the fields' setters and Post, as a fill (see
    // TDataSet::BeginFill): every handler and check runs and each row reaches memory and the
    // base at its Post as usual, but the cursor does not follow each row and the data sources
    // hear of them once, when Corps ends.
    void AjouterParLot(const std::function<void()>& Corps);
    // The stored values a new record starts with, by column (FieldNo() - 1): the fields'
    // defaults, and an empty text in a text field that has none, as Append gives them.
    std::vector<TFieldValue> ValeursNouvelEnregistrement();

protected:
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    // A table whose opening failed once its rows were read (a key twice in them, an index the
    // rows refuse) is closed again: it never reports itself open.
    void FermerApresEchecOuverture();
    void DoAfterClose() override;
    void DoBeforeEdit() override;
    void DoAfterEdit() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoOnNewRecord() override;
    TBookmark InternalPost(bool Inserting, std::vector<TFieldValue>& Valeurs) override;
    bool FillRecordAllowed() const override;
    void FillStepsSkipped() override;
    TBookmark InternalFillPost(std::vector<TFieldValue>& Valeurs) override;
    bool FillValuesAllowed(const std::vector<int>& Colonnes) const override;
    size_t InternalFillRows(const std::vector<int>& Colonnes, std::vector<TFieldValue>& Valeurs, size_t Premiere,
                            size_t Lignes, TBookmark& Stocke) override;
    void InternalDelete() override;
    void DoRecordRead(TBookmark Enreg, TGetMode Mode) override;
    const TFieldValue& GetFieldValue(const TField* Field) const override;
    void InternalFirst() override;
    void InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    void MasterChanged() override;
    void CheckLoadFromDataSet(TDataSet& Source) override;
    void AvantRafraichissement() override;
    // An open table's reference rows are read through the new database's engine.
    void ApresChangementBase() override;

private:
    Variant FCompteurInsere;
    void ChargerEnregistrements();
    void ChargerDepuisCache(int Idx);
    void RemplirCache();
    bool CachePossible();
    void ChargerDetail();
    void CompleterEnregistrements(TBookmark Enreg, TGetMode Mode);
    bool CompletionPossible(TBookmark Enreg) const;
    void CalculerMappage();
    void VerifierModeRecherche() const;
    void Tracer(const QString& Operation, const QString& Detail = QString()) const;
    QString NomComposantOuTable() const;
    QString HachageChamp(TField* F) const;
    void EnregistrerHachages();
    // Reads the current row again from the base (ModifieSupprime when it is gone) and gives the
    // columns whose stored value differs, with the base's value; the first one only when asked.
    // PourEcrire: read as a writer about to write the row back (on a server inside a
    // transaction, the row is locked until its end).
    std::vector<std::pair<int, TFieldValue>> ColonnesChangeesDansLaBase(bool PremiereSeulement, bool PourEcrire = false);
    void RafraichirDepuisBase();
    // Whether Post must read the row again before writing it back (see DoBeforePost).
    bool VerifierAvantEcriture() const;
    void VerifierEnregistrementInchange();
    void VerifierChampsRequis();
    void AnnulerAjoutEnvoye();
    // A post's row stored in memory, then written to the base; memory goes back to what the
    // base holds when the base refuses it.
    TBookmark PosterEnMemoireEtEnBase(bool Inserting, std::vector<TFieldValue>& Valeurs);
    void AjouterIndexChampsIndex();
    [[noreturn]] void NonConnectee() const;

    QString FTableName;
    TKWEModeChargement FModeChargement = mcPartiel;
    bool FSauvEnCache = true;
    TStringList FChampsPersistants;
    bool FTableChargee = false;
    QObject* FProprietaire = nullptr;
    std::vector<bool> ChampsCharges;
    std::vector<int> Mappage;
    bool MappageActif = false;
    // How the completion reads the reference rows of a batch, set up with Mappage: each column
    // to complete with its reference column and how its value is taken over.
    struct TColonneCompletee {
        // gcTexte: a text taken over as the engine's value and its conversion give it (right-
        // trimmed when Rogner, cut to the field's size).
        enum TGenre { gcCopie, gcOctets, gcTexte, gcConversion };
        int Champ = 0;      // index in Fields()
        int Colonne = 0;    // FieldNo() - 1
        int Reference = 0;  // index in the reference's fields
        TGenre Genre = gcConversion;
        bool Rogner = false;   // gcTexte: decided for each batch
        int Taille = 0;        // gcTexte: the field's size for a short text, 0 for a memo
        // gcTexte: the blocks the column's texts are decoded into, batch after batch.
        kwememtable::TBlocTextes Textes;
    };
    std::vector<TColonneCompletee> FColonnesCompletees;
    // The primary-key fields, in the order of FChampsClePrimaire (found once per load, and again
    // when the key's text changes).
    std::vector<const TField*> FChampsCle;
    QString FChampsCleDe;
    const std::vector<const TField*>& ChampsCle();
    std::unique_ptr<TDataSet> DataSetReference;
    // The row was fetched at Edit: Post checks that the base still holds it unchanged.
    bool FVerifierAuPost = false;
    // The engine's block in which Edit fetched the row (0: outside any block).
    quint64 FBlocDeLEdition = 0;
    // Inside AjouterParLot: appended rows are stored as a fill's.
    bool FAjoutParLot = false;
    // An auto-increment insert reached the base before memory stored the row: a failure until
    // the row is stored takes it off the base again.
    bool FAjoutEnvoye = false;
    // How the cursor reached the current record, for the completion of its batch.
    TGetMode FModeLecture = gmNext;
    // The walk of the batches given one at a time: the record just past the last batch, in its
    // direction, and its size. A batch that starts there continues the walk and is twice as
    // large (up to TKWEReferenceParLigne::KLotMaximal).
    TBookmark FSuiteDuLot = NoBookmark;
    int FSensDuLot = 0;
    int FTailleDuLot = 0;
    QString FIndexAOuvrir;
    bool FLectureEnFindKey = false;
};
