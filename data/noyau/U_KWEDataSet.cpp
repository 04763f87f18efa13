// The dataset base: binding, bookkeeping of modified fields and old keys, refresh, events.
#include "data/noyau/U_KWEDataSet.h"
#include "data/noyau/U_KWEDrapeau.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include <QLocale>
#include <algorithm>

// Ties an in-memory dataset to its database object and records what an edit changes, so that a
// record can still be found by the key it had before. EnAlimentation is the state most methods
// share: while it is set, rows are being loaded, so edit tracking stops and the auto-increment
// maximum follows the loaded values. A refresh runs in two halves: DoBeforeRefresh saves the
// position, closes and reopens, and DoAfterRefresh returns to the record and undoes the suspended
// state. Handlers are lifted out as a bundle and put back later by field name, because reopening
// may rebuild the fields. TLotLignesChargees loads rows in lots and falls back to Append and Post
// for a row the store does not take.
const QStringList& TKWEDataSet::NomsChampsCle()
{
    // The split list is cached with the text it came from, so it is rebuilt only when the key
    // definition changes. For example "Code; Num" gives "Code" and "Num", the blanks around each
    // name being dropped.
    if (FClesDecoupees != FChampsClePrimaire) {
        FNomsChampsCle.clear();
        for (const QString& c : FChampsClePrimaire.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            FNomsChampsCle << c.trimmed();
        FClesDecoupees = FChampsClePrimaire;
    }
    return FNomsChampsCle;
}

TKWEDataSet::TKWEDataSet()
{
    // Both lists are searched with Find, which relies on sorted content. As a result
    // TexteChampsModifies gives the names in sorted order, not in the order they were edited.
    ListeChampsModifies.SetSorted(true);
    FListeChampsIgnorerTrimRight.SetSorted(true);
    SetAutoReposition(true);
}

TKWEDataSet::~TKWEDataSet()
{
    // The base keeps a reference to this dataset, so it must be withdrawn before the object goes
    // away.
    if (FDataBase)
        FDataBase->DereferencerDataSet(this);
}

// Keeps both sides of the link in step: the old base forgets this dataset before the new one
// registers it. It is const because DataBase(), a getter, binds on first use. A null Base simply
// unbinds.
void TKWEDataSet::Lier(TKWEDataBase* Base) const
{
    if (Base == FDataBase)
        return;
    if (FDataBase)
        FDataBase->DereferencerDataSet(this);
    FDataBase = Base;
    if (FDataBase)
        FDataBase->ReferencerDataSet(this);
}

// ---- Binding ----

TKWEDataBase* TKWEDataSet::DataBase() const
{
    // Late binding: a dataset that has a name but no base yet looks it up at each call until one
    // is found, then keeps the pointer.
    if (!FDataBase && !FDatabaseName.isEmpty())
        Lier(TKWEDataBase::ObtenirDataBaseParNom(FDatabaseName));
    return FDataBase;
}

void TKWEDataSet::SetDataBase(TKWEDataBase* Base)
{
    if (Base == FDataBase)
        return;
    VerifierFil("SetDataBase");
    Lier(Base);
    ApresChangementBase();
}

QString TKWEDataSet::DatabaseName() const
{
    if (!FDatabaseName.isEmpty())
        return FDatabaseName;
    return FDataBase ? FDataBase->DatabaseName() : QString();
}

void TKWEDataSet::SetDatabaseName(const QString& Nom)
{
    VerifierFil("SetDatabaseName");
    FDatabaseName = Nom;
    // An empty name clears the stored name but leaves the current base bound.
    if (Nom.isEmpty())
        return;
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(Nom);
    // ApresChangementBase runs only when the base really changes, not when the name resolves to
    // the one already bound.
    if (base == FDataBase)
        return;
    Lier(base);
    ApresChangementBase();
}

// Drops the pointer without calling DereferencerDataSet, unlike Lier. The test on Base leaves the
// link alone if the dataset has since moved to another base. If FDatabaseName is set, the next
// DataBase() call looks the base up again.
void TKWEDataSet::DataBaseLiberee(TKWEDataBase* Base) const
{
    if (FDataBase == Base)
        FDataBase = nullptr;
}

void TKWEDataSet::CreerTable(TKWEDataSet* KWEDataSetSource)
{
    TKWEDataBase* base = DataBase();
    // The engine does the creation, so a missing base and a base without an engine are both
    // refused with the same error.
    if (!base || !base->Moteur())
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(DatabaseName()));
    base->Moteur()->CreerTable(false, KWEDataSetSource, this);
}

bool TKWEDataSet::IgnorerTrimRightSurChamp(const QString& NomChamp) const
{
    int i = 0;
    // Names listed explicitly are tested first; the key test, which has to reach the engine, runs
    // only when that search fails.
    return FListeChampsIgnorerTrimRight.Find(NomChamp, i) || EstCleTexteTelleQuelle(NomChamp);
}

bool TKWEDataSet::EstCleTexteTelleQuelle(const QString& NomChamp) const
{
    // A key field of a table on an engine that keeps text keys as the base holds them: its
    // trailing blanks are part of the key ('a   ' and 'a' are two records), never trimmed, so
    // that the record is found again, edited and deleted by its own key.
    if (FChampsClePrimaire.isEmpty() || !dynamic_cast<const TKWETable*>(this))
        return false;
    bool trouve = false;
    for (const QStringView c : QStringView(FChampsClePrimaire).tokenize(u';'))
        if (c.trimmed().compare(NomChamp, Qt::CaseInsensitive) == 0) {
            trouve = true;
            break;
        }
    if (!trouve)
        return false;
    const TKWEDataBase* base = DataBase();
    return base && base->Moteur() && base->Moteur()->ClesTextesTellesQuelles();
}

// ---- Modified fields ----

void TKWEDataSet::SetFieldData(TField* Field, TFieldValue&& Valeur)
{
    // Tracking covers stored fields written outside loading; calculated or lookup fields and
    // loaded rows go straight to the store.
    if (!EnAlimentation && Field->FieldKind() == fkData) {
        int i = 0;
        // The test on the name lets only the first write of an edit through, and it runs before
        // the new value is stored. A key field Code changed from A to B and then to C is therefore
        // kept as "Code=A", the value the record still has in the base.
        if (State() == dsEdit && !ListeChampsModifies.Find(Field->FieldName(), i)) {
            ListeChampsModifies.Add(Field->FieldName());
            const QStringList& cles = NomsChampsCle();
            if (std::any_of(cles.begin(), cles.end(), [&](const QString& c) { return SameName(c, Field->FieldName()); }))
                ListeChampsClePrimaireModifies.Add(Field->FieldName() + QLatin1Char('=')
                                                   + (Field->IsNull() ? QString() : Field->AsString()));
        } else if (State() == dsInsert && !FChampAutoInc.isEmpty() && SameName(Field->FieldName(), FChampAutoInc)) {
            // On SQLite, writing the counter field during an insert marks its value as forced. On
            // other engines the flag is left as it is.
            TKWEDataBase* base = DataBase();
            if (base && base->Moteur() && base->Moteur()->NomMoteur() == QLatin1String("SQLite"))
                ChampAutoIncForce = true;
        }
    }
    // The read-only flag is lifted just for the store and put back on both the normal and the
    // error path, so a failed write does not leave the field writable.
    const bool lectureSeule = Field->ReadOnly();
    Field->SetReadOnly(false);
    try {
        TKWEMemTable::SetFieldData(Field, std::move(Valeur));
    } catch (...) {
        Field->SetReadOnly(lectureSeule);
        throw;
    }
    Field->SetReadOnly(lectureSeule);
}

const QString& TKWEDataSet::TexteChampsModifies()
{
    // The comma text is rebuilt only when the names differ from those it was built from, by count
    // or at some position. The returned reference points to the member, so its content can change
    // at a later call.
    bool memes = FNomsTexteChampsModifies.size() == ListeChampsModifies.Count();
    for (int i = 0; memes && i < ListeChampsModifies.Count(); ++i)
        memes = FNomsTexteChampsModifies[i] == ListeChampsModifies[i];
    if (!memes) {
        FNomsTexteChampsModifies.clear();
        for (int i = 0; i < ListeChampsModifies.Count(); ++i)
            FNomsTexteChampsModifies << ListeChampsModifies[i];
        FTexteChampsModifies = ListeChampsModifies.CommaText();
    }
    return FTexteChampsModifies;
}

// The edit's bookkeeping is emptied before the base class step, so whatever that step runs already
// sees no modified field.
void TKWEDataSet::DoAfterCancel()
{
    ListeChampsModifies.Clear();
    ListeChampsClePrimaireModifies.Clear();
    ChampAutoIncForce = false;
    TKWEMemTable::DoAfterCancel();
}

void TKWEDataSet::DoBeforeEdit()
{
    VerifierFil("Edit");
    // The old key has to be read here, before the edit can change the key fields. Both calls pass
    // false, so they do nothing while rows are being loaded.
    PreparerNouvellesValeurs(false);
    MemoriserAncienneCle(false);
    TKWEMemTable::DoBeforeEdit();
}

void TKWEDataSet::DoBeforeInsert()
{
    VerifierFil("Insert");
    PreparerNouvellesValeurs(false);
    TKWEMemTable::DoBeforeInsert();
}

void TKWEDataSet::PreparerNouvellesValeurs(bool Forcer)
{
    // Starts again with one Null per field plus one more entry. Without Forcer this is skipped
    // during loading and during a post, so values gathered by a post in progress are not wiped.
    if (Forcer || (!EnAlimentation && !PostEnCours))
        NouvellesValeurChamps = Variant(std::vector<Variant>(size_t(FieldCount() + 1), Variant::Null()));
}

void TKWEDataSet::MemoriserAncienneCle(bool Forcer)
{
    if (EnAlimentation && !Forcer)
        return;
    AnciennesValeurClePrimaire.Clear();
    // A null key value is kept as empty text, and a key name that matches no field adds no entry.
    for (const QString& c : NomsChampsCle())
        if (TField* f = FindField(c))
            AnciennesValeurClePrimaire.Add(f->IsNull() ? QString() : f->AsString());
}

TStringList& TKWEDataSet::ObtenirValeursClePrimaire()
{
    // During loading the list is returned as it stands, without reading the fields. Otherwise its
    // entries are overwritten in place, in key order, with empty text for a null or missing field.
    if (EnAlimentation)
        return ListeValeursClePrimaire;
    int n = 0;
    for (const QString& c : NomsChampsCle()) {
        TField* f = FindField(c);
        const QString texte = f && !f->IsNull() ? f->AsString() : QString();
        if (n < ListeValeursClePrimaire.Count())
            ListeValeursClePrimaire.Put(n, texte);
        else
            ListeValeursClePrimaire.Add(texte);
        ++n;
    }
    return ListeValeursClePrimaire;
}

void TKWEDataSet::DoOnNewRecord()
{
    // Text fields of a new record start as an empty string instead of null, unless they have a
    // default expression or already hold a value.
    if (!EnAlimentation)
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields()[i];
            if (f->FieldKind() == fkData && (f->DataType() == ftString || f->DataType() == ftWideString)
                && f->DefaultExpression().isEmpty() && f->IsNull())
                f->SetAsString(QString(""));
        }
    TKWEMemTable::DoOnNewRecord();
    // Must stay last: SetFieldData can raise this flag when the counter field is written during an
    // insert, and a value set while the record is being initialised must not count as forced.
    ChampAutoIncForce = false;
}

// Does for a row stored without the usual post steps what the loading path needs: the forced mark
// is cleared and the counter maximum is brought up to date.
void TKWEDataSet::FillStepsSkipped()
{
    VerifierFil("Post");
    ChampAutoIncForce = false;
    SuivreCompteurCharge();
}

void TKWEDataSet::DoBeforePost()
{
    VerifierFil("Post");
    // A normal post takes the base class step. A loaded row skips it and only updates the counter
    // maximum.
    if (!EnAlimentation) {
        TKWEMemTable::DoBeforePost();
        return;
    }
    SuivreCompteurCharge();
}

// Returns the counter field, or null when there is none. Its index is looked up by name once and
// then reused for each row; DoAfterClose resets it to -1 because the field list may be rebuilt.
TField* TKWEDataSet::ChampCompteurCharge()
{
    if (FChampAutoInc.isEmpty())
        return nullptr;
    if (PosChampAutoInc < 0)
        if (TField* f = FindField(FChampAutoInc))
            PosChampAutoInc = f->Index();
    return PosChampAutoInc >= 0 ? Fields()[PosChampAutoInc] : nullptr;
}

// Tells whether rows may be stored in lots without losing track of the counter. With no counter
// field the answer is yes; with one that is not a stored field it is no.
bool TKWEDataSet::FillValuesAllowed(const std::vector<int>& Colonnes) const
{
    VerifierFil("Post");
    // The counter followed from the values: an integer column among them, or one the new
    // records leave null.
    auto* moi = const_cast<TKWEDataSet*>(this);
    const TField* f = moi->ChampCompteurCharge();
    if (!f)
        return true;
    if (f->FieldKind() != fkData || f->FieldNo() <= 0)
        return false;
    // Colonnes is zero-based while FieldNo starts at 1, hence the - 1. A counter among the loaded
    // columns must be of an integer type, since InternalFillRows reads its values as int64_t.
    if (std::find(Colonnes.begin(), Colonnes.end(), f->FieldNo() - 1) != Colonnes.end())
        switch (f->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint: return true;
        default: return false;
        }
    // (Before the fill's first record, its new-record values are not known yet: asked again with them.)
    const std::vector<TFieldValue>& nouvelles = FillFreshValues();
    return nouvelles.empty()
        || (size_t(f->FieldNo() - 1) < nouvelles.size() && IsNullValue(nouvelles[size_t(f->FieldNo() - 1)]));
}

// Stores a lot of rows and then raises the counter maximum from those the base class accepted. The
// counter values are copied into FCompteursCharges first, because Valeurs may have been emptied by
// the store.
size_t TKWEDataSet::InternalFillRows(const std::vector<int>& Colonnes, std::vector<TFieldValue>& Valeurs, size_t Premiere,
                                     size_t Lignes, TBookmark& Stocke)
{
    // The loaded counter values, read before the store takes them.
    const TField* f = ChampCompteurCharge();
    const auto colonne = f ? std::find(Colonnes.begin(), Colonnes.end(), f->FieldNo() - 1) : Colonnes.end();
    std::vector<int64_t>& compteurs = FCompteursCharges;
    compteurs.clear();
    if (colonne != Colonnes.end())
        for (size_t l = 0; l < Lignes; ++l) {
            // Valeurs is laid out row by row. With 3 columns, Premiere 2, l 1 and the counter in
            // position 1, the index is (2 + 1) * 3 + 1 = 10.
            const int64_t* x = std::get_if<int64_t>(&Valeurs[(Premiere + l) * Colonnes.size() + size_t(colonne - Colonnes.begin())]);
            // A value that is not an int64_t, such as a null, becomes the smallest integer, which
            // can never exceed the maximum and so is ignored below.
            compteurs.push_back(x ? *x : std::numeric_limits<int64_t>::min());
        }
    const size_t stockees = TKWEMemTable::InternalFillRows(Colonnes, Valeurs, Premiere, Lignes, Stocke);
    if (stockees == 0)
        return 0;
    // What FillStepsSkipped does for each of them.
    ChampAutoIncForce = false;
    // Bounded by the rows really stored: the rest will be offered again or go through the fields.
    // Without a loaded counter column compteurs is empty and the loop does nothing.
    for (size_t l = 0; l < stockees && l < compteurs.size(); ++l)
        if (compteurs[l] > AutoIncMax())
            SetAutoIncMax(compteurs[l]);
    return stockees;
}

void TKWEDataSet::SuivreCompteurCharge()
{
    // While loading no event runs; the counter follows the loaded values.
    if (FChampAutoInc.isEmpty())
        return;
    if (PosChampAutoInc < 0)
        if (TField* f = FindField(FChampAutoInc))
            PosChampAutoInc = f->Index();
    if (PosChampAutoInc >= 0) {
        TField* f = Fields()[PosChampAutoInc];
        // The maximum only goes up. From 10, a loaded 7 leaves it at 10 and a loaded 12 moves it
        // to 12.
        if (!f->IsNull() && f->AsLargeInt() > AutoIncMax())
            SetAutoIncMax(f->AsLargeInt());
    }
}

// ---- Opening and closing ----

void TKWEDataSet::ReplacerMemosParWideMemos()
{
    // Each ftMemo field is replaced by a wide memo field that takes over its name, position and
    // the properties copied below.
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()[i];
        if (f->DataType() != ftMemo)
            continue;
        auto w = std::make_unique<TWideMemoField>();
        w->SetAlignment(f->Alignment());
        w->SetDisplayLabel(f->DisplayLabel());
        w->SetDisplayWidth(f->DisplayWidth());
        w->SetFieldKind(f->FieldKind());
        w->SetKeyFields(f->KeyFields());
        w->SetLookupDataSet(f->LookupDataSet());
        w->SetLookupKeyFields(f->LookupKeyFields());
        w->SetLookupResultField(f->LookupResultField());
        w->SetReadOnly(f->ReadOnly());
        w->SetRequired(f->Required());
        w->SetSize(f->Size());
        w->SetTag(f->Tag());
        w->SetVisible(f->Visible());
        // The name is copied before Remove, after which f must not be used, and given to the new
        // field only once the old one has left the list, so the two never share it there.
        const QString nom = f->FieldName();
        Fields().Remove(f);
        w->SetFieldName(nom);
        TField* nouveau = Fields().Add(std::move(w));
        // Putting the new field back at index i keeps the column order and lets the loop carry on
        // without skipping a field.
        Fields().Move(nouveau, i);
    }
}

void TKWEDataSet::DoBeforeOpen()
{
    VerifierFil("Open");
    ReplacerMemosParWideMemos();
    // The reopening inside a refresh is not an opening for the outside, so the base class step is
    // left out.
    if (!RafraichissementEnCours)
        TKWEMemTable::DoBeforeOpen();
    // A query that is not live stops here; only the others ask the base for the auto-increment
    // field of their table.
    if (EstRequete() && !EstRequeteLive())
        return;
    TKWEDataBase* base = DataBase();
    if (base && base->Connected())
        FChampAutoInc = base->ObtenirChampAutoInc(NomTable(false));
}

void TKWEDataSet::DoBeforeClose()
{
    // Paired with the FinOperationInterne of DoAfterClose. During a refresh this pair runs inside
    // the one opened by DoBeforeRefresh.
    DebutOperationInterne();
    TKWEMemTable::DoBeforeClose();
    if (TKWEDataBase* base = DataBase())
        base->RetirerKWEDataSet(this);
}

void TKWEDataSet::DoAfterClose()
{
    if (!ChampsPersistantsExiste) {
        // Fields that are not persistent are removed, from the last to the first, so the next
        // opening does not find them still in the list.
        while (FieldCount() > 0)
            Fields().Remove(Fields()[FieldCount() - 1]);
        IndexDefs().Clear();
        ChampsPersistantsExiste = true;
    }
    PosChampAutoInc = -1;
    FinOperationInterne();
    TKWEMemTable::DoAfterClose();
}

// ---- Refresh ----

void TKWEDataSet::DoBeforeRefresh()
{
    VerifierFil("Refresh");
    if (!Active())
        throw TKWEDALException(
            QStringLiteral("%1: Impossible d'effectuer cette opération sur un ensemble de données fermé !").arg(Name()));
    TKWEMemTable::DoBeforeRefresh();
    if (EnAlimentation)
        return;
    RafraichissementEnCours = true;
    // Settles a pending edit first, so that the values read below belong to a settled record.
    CheckBrowseMode();
    DebutOperationInterne();
    QStringList locate;
    // A query has no key to rely on, so the record is searched by its stored fields, blobs
    // excepted. A table uses its primary key.
    if (EstRequete()) {
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields()[i];
            if (f->FieldKind() == fkData && !IsBlobType(f->DataType()))
                locate << f->FieldName();
        }
        ChampsLocate = locate.join(QLatin1Char(';'));
    } else
        ChampsLocate = FChampsClePrimaire;
    if (ChampsLocate.isEmpty()) {
        RafraichissementEnCours = false;
        FinOperationInterne();
        throw TKWEDALException(
            QStringLiteral("Rafraichissement impossible! Aucun champ identifié pour la recherche d'enregistrement !"));
    }
    std::vector<Variant> valeurs;
    for (const QString& c : SplitFieldNames(ChampsLocate))
        valeurs.push_back(FieldByName(c)->AsVariant());
    // One search field gives a plain value and several give an array, in the order of
    // ChampsLocate: "Code" alone may give 12, "Code;Num" an array of two.
    Arr = valeurs.size() == 1 ? valeurs[0] : Variant(valeurs);
    DisableControls();
    try {
        AvantRafraichissement();
        // Close and Open would otherwise fire the user's handlers. They are put back on failure
        // too, before the exception goes on to the outer catch, which undoes the rest.
        auto evenements = DesactiverEvenements();
        try {
            Close();
            Open();
        } catch (...) {
            RestaurerEvenements(std::move(evenements));
            throw;
        }
        RestaurerEvenements(std::move(evenements));
    } catch (...) {
        EnableControls();
        RafraichissementEnCours = false;
        FinOperationInterne();
        throw;
    }
}

void TKWEDataSet::DoAfterRefresh()
{
    if (RafraichissementEnCours && !EnAlimentation) {
        // RestaurerEvenements has already put the scroll handlers back, so they are lifted again
        // here to keep the return to the record silent.
        TDataSetNotifyEvent avant = std::move(BeforeScroll), apres = std::move(AfterScroll);
        BeforeScroll = nullptr;
        AfterScroll = nullptr;
        try {
            // A table in search mode is positioned with its key values as text; the others use
            // Locate with the saved values. A single value in Arr is wrapped in a list so both
            // shapes follow the same loop.
            if (EstTableEnModeRecherche()) {
                QStringList valeurs;
                for (const Variant& v : Arr.IsArray() ? Arr.Items() : std::vector<Variant>{Arr})
                    valeurs << VarToStr(v);
                TKWEDataBase::RechercherCle(*this, valeurs);
            } else
                Locate(ChampsLocate, Arr, 0);
        } catch (...) {
            // A handler assigned in the meantime is kept: the saved one returns only to an empty
            // slot.
            if (!BeforeScroll)
                BeforeScroll = std::move(avant);
            if (!AfterScroll)
                AfterScroll = std::move(apres);
            EnableControls();
            Arr = Variant();
            FinOperationInterne();
            RafraichissementEnCours = false;
            throw;
        }
        if (!BeforeScroll)
            BeforeScroll = std::move(avant);
        if (!AfterScroll)
            AfterScroll = std::move(apres);
        EnableControls();
        Arr = Variant();
        FinOperationInterne();
        RafraichissementEnCours = false;
    }
    TKWEMemTable::DoAfterRefresh();
}

// ---- Count and filter ----

int TKWEDataSet::RecordCount() const
{
    if (!Active())
        throw TKWEDALException(
            QStringLiteral("%1: Impossible d'effectuer cette opération sur un ensemble de données fermé !").arg(Name()));
    // The visible set already honours the filter: its size is the count of the records that
    // pass it, without moving the cursor.
    return TKWEMemTable::RecordCount();
}

// Runs Action as if rows were being loaded, with the refresh handlers removed and the dataset
// writable, then restores that state even when Action throws. A refresh triggered by Action thus
// stops early in DoBeforeRefresh.
void TKWEDataSet::SuspendreRafraichissement(const std::function<void()>& Action)
{
    TDataSetNotifyEvent avant = std::move(BeforeRefresh), apres = std::move(AfterRefresh);
    BeforeRefresh = nullptr;
    AfterRefresh = nullptr;
    const bool lectureSeule = ReadOnly();
    auto remettre = [&] {
        SetReadOnly(lectureSeule);
        // A refresh handler that Action itself installed wins over the saved one.
        if (!BeforeRefresh)
            BeforeRefresh = std::move(avant);
        if (!AfterRefresh)
            AfterRefresh = std::move(apres);
    };
    try {
        TDrapeau alimentation(EnAlimentation, true);
        SetReadOnly(false);
        Action();
    } catch (...) {
        remettre();
        throw;
    }
    remettre();
}

void TKWEDataSet::SetFiltered(bool Valeur)
{
    if (!Active() || Valeur == Filtered()) {
        TKWEMemTable::SetFiltered(Valeur);
        return;
    }
    // A pending edit or insert is settled before the filter changes the visible records: posted if
    // something was modified, cancelled if not.
    if (State() == dsEdit || State() == dsInsert) {
        if (Modified())
            Post();
        else
            Cancel();
    } else if (State() == dsSetKey)
        Post();
    SuspendreRafraichissement([&] { TKWEMemTable::SetFiltered(Valeur); });
}

void TKWEDataSet::SetFilterText(const QString& Texte)
{
    if (!Active()) {
        TKWEMemTable::SetFilterText(Texte);
        return;
    }
    SuspendreRafraichissement([&] { TKWEMemTable::SetFilterText(Texte); });
}

// ---- Events ----

std::unique_ptr<TEvenementsKWEDataSet> TKWEDataSet::DesactiverEvenements()
{
    auto e = std::make_unique<TEvenementsKWEDataSet>();
// The slot is set to null after the move because a moved-from handler is not sure to be empty, and
// RestaurerEvenements refills only empty slots.
#define KWE_SAUVER(h) e->h = std::move(h), h = nullptr
    KWE_SAUVER(BeforeCancel); KWE_SAUVER(BeforeClose); KWE_SAUVER(BeforeDelete); KWE_SAUVER(BeforeEdit);
    KWE_SAUVER(BeforeInsert); KWE_SAUVER(BeforeOpen); KWE_SAUVER(BeforePost); KWE_SAUVER(BeforeRefresh);
    KWE_SAUVER(BeforeScroll); KWE_SAUVER(AfterCancel); KWE_SAUVER(AfterClose); KWE_SAUVER(AfterDelete);
    KWE_SAUVER(AfterEdit); KWE_SAUVER(AfterInsert); KWE_SAUVER(AfterOpen); KWE_SAUVER(AfterPost);
    KWE_SAUVER(AfterRefresh); KWE_SAUVER(AfterScroll); KWE_SAUVER(OnCalcFields); KWE_SAUVER(OnDeleteError);
    KWE_SAUVER(OnEditError); KWE_SAUVER(OnNewRecord); KWE_SAUVER(OnPostError);
#undef KWE_SAUVER
    e->OnFilterRecord = OnFilterRecord();
    if (e->OnFilterRecord)
        SetOnFilterRecord(nullptr);
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()[i];
        if (!f->OnChange && !f->OnValidate && !f->OnGetText && !f->OnSetText)
            continue;
        // Field handlers are kept under the upper-case name, not by pointer, since the field
        // objects may be replaced before they are restored.
        TEvenementsTField& ef = e->EvenementsChamps[f->FieldName().toUpper()];
        ef.OnChange = std::move(f->OnChange);
        ef.OnGetText = std::move(f->OnGetText);
        ef.OnSetText = std::move(f->OnSetText);
        ef.OnValidate = std::move(f->OnValidate);
        f->OnChange = nullptr;
        f->OnGetText = nullptr;
        f->OnSetText = nullptr;
        f->OnValidate = nullptr;
    }
    e->EvenementsDesactives = true;
    return e;
}

// Tells whether a handler is set other than AfterInsert, AfterPost, AfterScroll and OnCalcFields,
// which are deliberately absent from the test. Field handlers and the record filter count as well.
bool TKWEDataSet::EvenementsHorsFinDePost() const
{
    if (BeforeCancel || BeforeClose || BeforeDelete || BeforeEdit || BeforeInsert || BeforeOpen || BeforePost
        || BeforeRefresh || BeforeScroll || AfterCancel || AfterClose || AfterDelete || AfterEdit || AfterOpen
        || AfterRefresh || OnDeleteError || OnEditError || OnNewRecord || OnPostError || OnFilterRecord())
        return true;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields()[i];
        if (f->OnChange || f->OnValidate || f->OnGetText || f->OnSetText)
            return true;
    }
    return false;
}

void TKWEDataSet::RestaurerEvenements(std::unique_ptr<TEvenementsKWEDataSet> e)
{
    // A null bundle, or one that was never filled, changes nothing.
    if (!e || !e->EvenementsDesactives)
        return;
#define KWE_REMETTRE(h) \
    if (!h)             \
    h = std::move(e->h)
    KWE_REMETTRE(BeforeCancel); KWE_REMETTRE(BeforeClose); KWE_REMETTRE(BeforeDelete); KWE_REMETTRE(BeforeEdit);
    KWE_REMETTRE(BeforeInsert); KWE_REMETTRE(BeforeOpen); KWE_REMETTRE(BeforePost); KWE_REMETTRE(BeforeRefresh);
    KWE_REMETTRE(BeforeScroll); KWE_REMETTRE(AfterCancel); KWE_REMETTRE(AfterClose); KWE_REMETTRE(AfterDelete);
    KWE_REMETTRE(AfterEdit); KWE_REMETTRE(AfterInsert); KWE_REMETTRE(AfterOpen); KWE_REMETTRE(AfterPost);
    KWE_REMETTRE(AfterRefresh); KWE_REMETTRE(AfterScroll); KWE_REMETTRE(OnCalcFields); KWE_REMETTRE(OnDeleteError);
    KWE_REMETTRE(OnEditError); KWE_REMETTRE(OnNewRecord); KWE_REMETTRE(OnPostError);
#undef KWE_REMETTRE
    if (!OnFilterRecord() && e->OnFilterRecord)
        SetOnFilterRecord(e->OnFilterRecord);
    for (auto& [nom, ef] : e->EvenementsChamps) {
        // A field that no longer exists after the reopening loses its saved handlers.
        TField* f = FindField(nom);
        if (!f)
            continue;
        if (!f->OnChange)
            f->OnChange = std::move(ef.OnChange);
        if (!f->OnGetText)
            f->OnGetText = std::move(ef.OnGetText);
        if (!f->OnSetText)
            f->OnSetText = std::move(ef.OnSetText);
        if (!f->OnValidate)
            f->OnValidate = std::move(ef.OnValidate);
    }
}

// Makes sure the master dataset is open before the detail depends on it. No master source is fine,
// but a source without a dataset raises an error.
void TKWEDataSet::VerifierSourceMaitre()
{
    TDataSource* source = MasterSource();
    if (!source)
        return;
    if (!source->DataSet())
        throw TKWEDALException(QStringLiteral("Il faut renseigner le dataset pour \"%1\" !").arg(Name()));
    if (!source->DataSet()->Active())
        source->DataSet()->Open();
}

// ---- Traces ----

void TKWEDataSet::DemarrerTrace()
{
    TempsTrace.start();
}

// Pads both parts with zeros: 7045 ms gives 7 and 45, shown as "07 s 045 ms".
QString TKWEDataSet::TexteDuree(int64_t Millisecondes)
{
    const int64_t secondes = (Millisecondes / 1000) % 60;
    const int64_t ms = Millisecondes % 1000;
    return QStringLiteral("%1 s %2 ms").arg(secondes, 2, 10, QLatin1Char('0')).arg(ms, 3, 10, QLatin1Char('0'));
}

void TKWEDataSet::TracerOuverture(const QString& Methode)
{
    // Without a prior DemarrerTrace the timer is not valid and the duration is written as zero.
    const int64_t ecoule = TempsTrace.isValid() ? TempsTrace.elapsed() : 0;
    QString methode = NomClasse();
    if (!Methode.isEmpty())
        methode += QLatin1Char('.') + Methode;
    KWELog::Ecrire(methode + QStringLiteral(" (tps ouverture et mise en memoire)"), TexteDuree(ecoule));
}

// ---- SQLite fields ----

int TWideMemoFieldSQLite::GetAsInteger() const
{
    // Empty text reads as 0 here and in the currency and float getters, instead of going through a
    // conversion.
    return AsString().isEmpty() ? 0 : TWideMemoField::GetAsInteger();
}

Currency TWideMemoFieldSQLite::GetAsCurrency() const
{
    return AsString().isEmpty() ? Currency() : TWideMemoField::GetAsCurrency();
}

double TWideMemoFieldSQLite::GetAsFloat() const
{
    const QString texte = AsString();
    if (texte.isEmpty())
        return 0.0;
    bool ok = false;
    // The C locale makes the decimal point the separator whatever the user's settings, so "1.5"
    // reads as 1.5 on a French system too.
    const double v = QLocale::c().toDouble(texte.trimmed(), &ok);
    if (!ok)
        throw Exception(QStringLiteral("Erreur lors de la conversion de la valeur FLOAT : %1").arg(texte));
    return v;
}

TDateTime TWideMemoFieldSQLite::GetAsDateTime() const
{
    const QString texte = AsString();
    // The date is the part before the first space, cut at the hyphens: "2024-03-15 10:20:30" gives
    // 2024, 3 and 15.
    const QStringList date = texte.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('-'));
    return EncodeDate(date.value(0).toInt(), date.value(1).toInt(), date.value(2).toInt());
}

TDateTime TIntegerFieldSQLite::GetAsDateTime() const
{
    // The text "0" stands for the zero date; other content raises an error rather than being taken
    // as a day number.
    if (AsString() == QLatin1String("0"))
        return TDateTime(0.0);
    throw TKWEDALException(QStringLiteral("Impossible de lire un champ Integer au format Date"));
}

// Moves to the first record with the dataset handlers silenced, but keeps the calculation, filter
// and field handlers working, since they shape which records are seen and what they show.
void TKWEDataSet::AllerAuPremierSansEvenements()
{
    auto evenements = DesactiverEvenements();
    OnCalcFields = std::move(evenements->OnCalcFields);
    SetOnFilterRecord(evenements->OnFilterRecord);
    for (auto& [nom, ef] : evenements->EvenementsChamps)
        if (TField* f = FindField(nom)) {
            f->OnChange = std::move(ef.OnChange);
            f->OnGetText = std::move(ef.OnGetText);
            f->OnSetText = std::move(ef.OnSetText);
            f->OnValidate = std::move(ef.OnValidate);
        }
    // These handlers were already moved back, so the entries are dropped to keep
    // RestaurerEvenements from handling them again.
    evenements->EvenementsChamps.clear();
    try {
        First();
    } catch (...) {
        RestaurerEvenements(std::move(evenements));
        throw;
    }
    RestaurerEvenements(std::move(evenements));
}

// ---- Rows loaded by lots ----

TLotLignesChargees::TLotLignesChargees(TKWEDataSet& DS, const std::vector<TField*>& Champs, bool LectureSeuleEcrite)
    : FDS(DS), FLectureSeule(LectureSeuleEcrite)
{
    // Only a table read in part stores its records packed on the columns loaded.
    if (!DS.Filling() || DS.PackedColumns().empty())
        return;
    // Null entries are skipped, so FChamps and FColonnes may be shorter than Champs, but the two
    // stay parallel: position k means the same column in both and in FValeurs.
    for (TField* f : Champs) {
        if (!f)
            continue;
        // A field written twice by a row is left to the fields.
        if (f->FieldKind() != fkData || f->FieldNo() <= 0
            || std::find(FColonnes.begin(), FColonnes.end(), f->FieldNo() - 1) != FColonnes.end())
            return;
        FChamps.push_back(f);
        FColonnes.push_back(f->FieldNo() - 1);
    }
    if (FChamps.empty() || !DS.FillRowsPossible(FColonnes, FLectureSeule))
        return;
    FValeurs.resize(KLignesLot * FChamps.size());
    FActif = true;
}

// Counts the row just placed in FValeurs and stores the lot when it is full. A last, partly filled
// lot stays there until Stocker is called.
void TLotLignesChargees::Garder()
{
    if (++FLignes == KLignesLot)
        Stocker();
}

// Stores the waiting rows in order, mixing lots and single rows. With 5 rows, if the first call
// stores none, row 0 goes through the fields and the next call is offered the 4 others.
void TLotLignesChargees::Stocker()
{
    const size_t n = FChamps.size();
    size_t premiere = 0;
    const size_t lignes = FLignes;
    // Reset before storing, so an exception does not leave these rows counted as waiting.
    FLignes = 0;
    while (premiere < lignes) {
        const size_t stockees = FDS.FillAppendRows(FColonnes, FValeurs, premiere, lignes - premiere, FLectureSeule);
        premiere += stockees;
        // A dataset that stores no row twice in a row gets the next rows through the fields.
        FRefus = stockees > 0 ? 0 : FRefus + 1;
        // Two refusals in a row end the use of lots for later rows; those already waiting are
        // still handled by this loop.
        if (FRefus >= 2)
            FActif = false;
        if (premiere == lignes)
            break;
        // The row the lot did not store (the fill's first one, or one it refuses) goes through
        // the fields, as the engine would write it.
        FDS.Append();
        for (size_t k = 0; k < n; ++k) {
            TField* f = FChamps[k];
            try {
                const bool lectureSeule = f->ReadOnly();
                // Lifted only when the caller asked for read-only fields to be written; the
                // previous state comes back after the value is set.
                if (FLectureSeule)
                    f->SetReadOnly(false);
                f->SetData(std::move(FValeurs[premiere * n + k]));
                f->SetReadOnly(lectureSeule);
            } catch (const std::exception& e) {
                // The half-filled record is cancelled before the error goes out with the name of
                // the field, so no incomplete row is left in insert state.
                FDS.Cancel();
                throw TKWEDALException(QStringLiteral("Erreur de conversion pour le champ \"%1\"\r\n%2")
                                           .arg(f->FieldName(), QString::fromUtf8(e.what())));
            }
        }
        FDS.Post();
        ++premiere;
    }
}
