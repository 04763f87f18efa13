// The table dataset: search by key when the row may not be in memory yet, and the write-back of
// inserts, edits and deletes through the engine, the integrity rules and the index cache.
//
// The stored row is fetched at each Edit (unless in a transaction block or through EditAsync) and
// compared field by field; it is fetched again at Post and the post refused when another
// connection changed or deleted it meanwhile. The engine write of a post happens while the row is
// stored in memory: when it fails the row in memory is put back as it was and the table stays in
// edit or insert state with the values typed, so nothing is lost and memory matches the base.
// An insert whose counter the base gives goes to the base first; when memory (or the cache) then
// refuses the row, the row is deleted from the base again, inside the caller's transaction block
// when there is one, so that a refused post never leaves it written.
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEDrapeau.h"
#include "core/U_KWEHachage.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBatchMove.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool EstMemo(const TField* F)
{
    return F->DataType() == ftMemo || F->DataType() == ftWideMemo;
}

// The same value, a memo's null counting as an empty text.
bool ValeursEgales(const TField* F, const TFieldValue& A, const TFieldValue& B)
{
    if (EstMemo(F)) {
        const QString a = IsNullValue(A) ? QString() : std::get<QString>(A);
        const QString b = IsNullValue(B) ? QString() : std::get<QString>(B);
        return a == b;
    }
    return A == B;
}

[[noreturn]] void ModifieSupprime(const QString& Table)
{
    throw TKWEDALException(QStringLiteral("Enregistrement/Clé de la table \"%1\" a été modifié/supprimé !").arg(Table));
}
}   // namespace

// ---- Search-mode guard ----

void TKWETable::VerifierModeRecherche() const
{
    if (FModeChargement != mcRecherche || EnAlimentation || EnFindKeyMcRecherche || RafraichissementEnCours
        || State() != dsBrowse || AutoriserModif)
        return;
    throw TKWEDALException(QStringLiteral("Opération non autorisée avec le mode de chargement \"Recherche\" !"));
}

void TKWETable::InternalFirst()
{
    VerifierModeRecherche();
    TKWEDataSet::InternalFirst();
}

void TKWETable::InternalLast()
{
    VerifierModeRecherche();
    TKWEDataSet::InternalLast();
}

bool TKWETable::InternalNext()
{
    VerifierModeRecherche();
    return TKWEDataSet::InternalNext();
}

bool TKWETable::InternalPrior()
{
    VerifierModeRecherche();
    return TKWEDataSet::InternalPrior();
}

// ---- Search ----

bool TKWETable::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options)
{
    VerifierModeRecherche();
    RunDeferredLoad();
    const bool trouve = TKWEDataSet::Locate(KeyFields, KeyValues, Options);
    if (trouve || FModeChargement != mcPartiel || !FTableChargee)
        return trouve;
    for (const QString& c : SplitFieldNames(KeyFields))
        if (!ListeChampsCharges.contains(c.trimmed(), Qt::CaseInsensitive)) {
            QString message = QStringLiteral("Recherche effectuée sur un champ qui n'est pas un index !");
            if (ControlesDeveloppement())
                message += QStringLiteral("\r\nCommentaire dev. : vous devez charger la table en complet.");
            throw TKWEDALException(message);
        }
    return false;
}

Variant TKWETable::Lookup(const QString& KeyFields, const Variant& KeyValues, const QString& ResultFields)
{
    VerifierModeRecherche();
    RunDeferredLoad();
    return TKWEDataSet::Lookup(KeyFields, KeyValues, ResultFields);
}

bool TKWETable::FindKey(const std::vector<Variant>& KeyValues)
{
    VerifierFil("FindKey");
    if (!Active())
        throw TKWEDALException(QStringLiteral("Impossible d'effectuer une recherche sur un ensemble de données fermé !"));
    // The search-mode flag goes up before anything reads the table: a table opened with its load
    // deferred loads on this first use and moves to its first row, which the guard would refuse.
    TDrapeau recherche(EnFindKeyMcRecherche, FModeChargement == mcRecherche || EnFindKeyMcRecherche);
    RunDeferredLoad();
    bool trouve = false;
    {
        TDrapeau findKey(EnFindKey, true);
        TKWEDataBase* base = DataBase();
        if (IndexName().isEmpty() && IndexFieldNames().isEmpty() && base)
            if (const QString pk = base->ObtenirIndexClePrimaire(FTableName); !pk.isEmpty() && IndexDefs().IndexOf(pk) >= 0)
                SetIndexName(pk);
        const QStringList champs = SplitFieldNames(IndexFieldNames());
        if (champs.isEmpty())
            throw TKWEDALException(QStringLiteral("Aucun index de définit pour la table \"%1\"").arg(FTableName));
        const int n = int(KeyValues.size());
        if (n > champs.size())
            throw TKWEDALException(QStringLiteral("La recherche d'enregistrement contient trop de champs !"));
        if (n == champs.size()) {
            const int i = IndexName().isEmpty() ? -1 : IndexDefs().IndexOf(IndexName());
            const bool uniqueSensible = i >= 0 && (IndexDefs().Items(i).Options & ixUnique)
                                        && !(IndexDefs().Items(i).Options & ixCaseInsensitive);
            bool surPlace = uniqueSensible && !IsEmpty();
            for (int k = 0; surPlace && k < n; ++k)
                surPlace = FieldByName(champs[k])->AsString() == VarToStr(KeyValues[size_t(k)]);
            if (surPlace) {
                DisableControls();
                try {
                    DoAfterScroll();
                } catch (...) {
                    EnableControls();
                    throw;
                }
                EnableControls();
                trouve = !IsEmpty();
            } else
                trouve = TKWEDataSet::FindKey(KeyValues);
        } else {
            std::vector<Variant> textes;
            for (const Variant& v : KeyValues)
                textes.push_back(Variant(VarToStr(v)));
            trouve = Locate(champs.mid(0, n).join(QLatin1Char(';')), n == 1 ? textes[0] : Variant(textes), 0);
        }
    }
    if (!trouve && FModeChargement == mcRecherche) {
        TKWEDataBase* base = DataBase();
        bool charge = false;
        {
            TDrapeau alimentation(EnAlimentation, true);
            auto evenements = DesactiverEvenements();
            try {
                charge = base->Moteur()->ChargerEnregistrement(*this, IndexFieldNames(), KeyValues);
            } catch (...) {
                RestaurerEvenements(std::move(evenements));
                throw;
            }
            RestaurerEvenements(std::move(evenements));
        }
        if (charge)
            trouve = TKWEDataSet::FindKey(KeyValues);
    }
    return trouve;
}

bool TKWETable::FindKey(const std::vector<Variant>& KeyValues, bool ForcerRafraichissement)
{
    if (FindKey(KeyValues))
        return true;
    if (!ForcerRafraichissement)
        return false;
    KWEBdd::RafraichirTables({this});
    return FindKey(KeyValues);
}

// ---- New row ----

void TKWETable::DoOnNewRecord()
{
    if (EnAlimentation) {
        TKWEDataSet::DoOnNewRecord();
        return;
    }
    struct TSauve {
        TField* Champ;
        TFieldNotifyEvent OnChange, OnValidate;
        TFieldSetTextEvent OnSetText;
    };
    std::vector<TSauve> sauves;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()[i];
        if (!f->OnChange && !f->OnValidate && !f->OnSetText)
            continue;
        sauves.push_back({f, std::move(f->OnChange), std::move(f->OnValidate), std::move(f->OnSetText)});
        f->OnChange = nullptr;
        f->OnValidate = nullptr;
        f->OnSetText = nullptr;
    }
    auto remettre = [&] {
        for (TSauve& s : sauves) {
            if (!s.Champ->OnChange)
                s.Champ->OnChange = std::move(s.OnChange);
            if (!s.Champ->OnValidate)
                s.Champ->OnValidate = std::move(s.OnValidate);
            if (!s.Champ->OnSetText)
                s.Champ->OnSetText = std::move(s.OnSetText);
        }
    };
    try {
        TKWEDataSet::DoOnNewRecord();
    } catch (...) {
        remettre();
        throw;
    }
    remettre();
    if (TDataSource* source = MasterSource(); source && source->DataSet() && source->DataSet()->Active())
        for (const QString& nom : SplitFieldNames(MasterFields()))
            if (TField* f = FindField(nom))
                if (TField* m = source->DataSet()->FindField(nom))
                    f->SetAsVariant(m->AsVariant());
}

// ---- Edit ----

QString TKWETable::HachageChamp(TField* F) const
{
    if (F->IsNull())
        return KWEHachage::MD5(QString());
    if (EstMemo(F))
        return KWEHachage::MD5(F->AsString());
    return KWEHachage::MD5(QString::fromLatin1(F->GetAsBytes()));
}

void TKWETable::EnregistrerHachages()
{
    ListeValeursChampsMemo.Clear();
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()[i];
        if (f->FieldKind() == fkData && IsBlobType(f->DataType()))
            ListeValeursChampsMemo.Add(f->FieldName() + QLatin1Char('=') + HachageChamp(f));
    }
}

std::vector<std::pair<int, TFieldValue>> TKWETable::ColonnesChangeesDansLaBase(bool PremiereSeulement, bool PourEcrire)
{
    TKWEDataBase* base = DataBase();
    TKWEDAL* moteur = base->Moteur();
    const TBookmark courant = CurrentRecord();
    TStringList cles;
    cles.Add(ObtenirCleEnreg(courant));
    if (PourEcrire)
        moteur->RecupererEnregistrementsPourEcrire(*this, DataSetReference.get(), FChampsClePrimaire, cles);
    else
        moteur->RecupererEnregistrements(*this, DataSetReference.get(), FChampsClePrimaire, cles);
    TDataSet& ref = *DataSetReference;
    if (ref.IsEmpty()) {
        ref.Close();
        ModifieSupprime(FTableName);
    }
    if (!MappageActif)
        CalculerMappage();
    const TFieldValue* stocke = RecordValues(courant);
    std::vector<std::pair<int, TFieldValue>> colonnes;
    for (int i = 0; i < FieldCount() && i < int(Mappage.size()); ++i) {
        const int m = Mappage[size_t(i)];
        if (m < 0)
            continue;
        TField* f = Fields()[i];
        TField* source = ref.Fields()[m];
        TFieldValue v;
        if (IsBlobType(f->DataType()) && !EstMemo(f)) {
            if (!source->IsNull())
                v = source->GetAsBytes();
        } else
            v = f->ConvertVariant(moteur->ObtenirValeurChamp(*this, &ref, i, m));
        if (!ValeursEgales(f, stocke[f->FieldNo() - 1], v)) {
            colonnes.emplace_back(f->FieldNo() - 1, std::move(v));
            if (PremiereSeulement)
                break;
        }
    }
    ref.Close();
    return colonnes;
}

void TKWETable::RafraichirDepuisBase()
{
    auto colonnes = ColonnesChangeesDansLaBase(false);
    if (!colonnes.empty())
        SetStoredValues(CurrentRecord(), colonnes);
}

void TKWETable::EditAsync()
{
    RecupDerniereVersionEnreg = false;
    try {
        Edit();
    } catch (...) {
        RecupDerniereVersionEnreg = true;
        throw;
    }
    RecupDerniereVersionEnreg = true;
}

void TKWETable::DoBeforeEdit()
{
    if (EnAlimentation) {
        TKWEDataSet::DoBeforeEdit();
        return;
    }
    DebutOperationInterne();
    FVerifierAuPost = false;
    try {
        TKWEDataSet::DoBeforeEdit();
        const TStringList cle = ObtenirValeursClePrimaire();
        TDrapeau alimentation(EnAlimentation, true);
        TKWEDataBase* base = DataBase();
        if (base && base->Moteur()) {
            int idx = 0;
            if (base->TableIndexEnCache(FTableName, idx))
                base->VerifierEnregCacheExiste(FTableName, cle);
            // A file engine's block is a transaction of the connection, which reads its own
            // writes: the row is read again there as outside a block. Other engines' blocks
            // collect statements, so the row stays as the table holds it.
            const QString moteur = base->Moteur()->NomMoteur();
            const bool relire = !base->Moteur()->BlocTransactionnelActif() || moteur == QLatin1String("Jet")
                                || moteur == QLatin1String("SQLite");
            if (relire && RecupDerniereVersionEnreg && DataSetReference) {
                RafraichirDepuisBase();
                SetRecordTag(CurrentRecord(), 1);
                FVerifierAuPost = true;
                FBlocDeLEdition = base->Moteur()->NumeroBlocTransactionnel();
            } else if (CompletionPossible(CurrentRecord())) {
                TDrapeau alim(EnAlimentation, false);
                CompleterEnregistrements(CurrentRecord(), gmCurrent);
            }
        }
        EnregistrerHachages();
    } catch (...) {
        FinOperationInterne();
        throw;
    }
}

void TKWETable::DoAfterEdit()
{
    FinOperationInterne();
    TKWEDataSet::DoAfterEdit();
}

// ---- Post ----

bool TKWETable::VerifierAvantEcriture() const
{
    if (!FVerifierAuPost)
        return false;
    const TKWEDAL* moteur = DataBase()->Moteur();
    if (!moteur->BlocTransactionnelActif())
        return true;
    // Read at Edit inside this very block: on a file engine the block held the file's write lock
    // since before that read, so no one else has changed the row; what differs is the block's own
    // writing, which the row must not be refused for.
    if (FBlocDeLEdition == moteur->NumeroBlocTransactionnel())
        return false;
    // Read before the block: another workstation may have changed the row since. A file
    // engine's block is a transaction of the connection that reads its own writes (the write
    // lock taken first on the Jet files); on a server the row is read as last committed, locked
    // until the end of the transaction the block runs in.
    const QString nom = moteur->NomMoteur();
    return nom == QLatin1String("Jet") || nom == QLatin1String("SQLite") || nom == QLatin1String("MySQL");
}

void TKWETable::VerifierEnregistrementInchange()
{
    // The row read at Edit (the stored values of the record, which the edit has not touched yet)
    // must still be the one in the base.
    if (!ColonnesChangeesDansLaBase(true, true).empty())
        ModifieSupprime(FTableName);
}

void TKWETable::DoBeforePost()
{
    TKWEDataSet::DoBeforePost();
    if (EnAlimentation)
        return;
    if (OperationInterneEnCours)
        throw TKWEDALException(QStringLiteral("Opération interne en cours !"));
    TKWEDataBase* base = DataBase();
    if (base) {
        if (!base->Connected())
            NonConnectee();
        if (!AutoReposition())
            throw TKWEDALException(
                QStringLiteral("Impossible d'exécuter cette action, la propriété AutoReposition a été modifié !"));
    }
    PostEnCours = true;
    StatePrecedent = State();
    FAjoutEnvoye = false;
    try {
        if (base && StatePrecedent == dsEdit && VerifierAvantEcriture())
            VerifierEnregistrementInchange();
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields()[i];
            if (f->FieldKind() != fkData || !IsBlobType(f->DataType()))
                continue;
            int k = 0;
            if (ListeValeursChampsMemo.Values(f->FieldName()) != HachageChamp(f)
                && !ListeChampsModifies.Find(f->FieldName(), k))
                ListeChampsModifies.Add(f->FieldName());
        }
        if (!NouvellesValeurChamps.IsArray() || int(NouvellesValeurChamps.Items().size()) < FieldCount())
            PreparerNouvellesValeurs(true);
        std::vector<Variant> valeurs(size_t(FieldCount() + 1), Variant::Null());
        for (int i = 0; i < FieldCount(); ++i)
            valeurs[size_t(i)] = Fields()[i]->AsVariant();   // Null for a null value
        NouvellesValeurChamps = Variant(std::move(valeurs));
        if (base && StatePrecedent == dsInsert && !FChampAutoInc.isEmpty() && !ChampAutoIncForce) {
            VerifierChampsRequis();
            base->Moteur()->Ajouter(*this, NouvellesValeurChamps);
            FAjoutEnvoye = true;
            // The engine wrote the new counter into the field: that is no typed value.
            ChampAutoIncForce = false;
            if (TField* f = FindField(FChampAutoInc)) {
                std::vector<Variant> avecCompteur = NouvellesValeurChamps.Items();
                avecCompteur[size_t(f->Index())] = f->AsVariant();
                NouvellesValeurChamps = Variant(std::move(avecCompteur));
            }
            base->AjouterEnregTableEnCache(*this, NouvellesValeurChamps);
            const QString moteur = base->Moteur()->NomMoteur();
            if (moteur == QLatin1String("Jet") || moteur == QLatin1String("SQLite"))
                if (TField* f = FindField(FChampAutoInc); f && !f->IsNull())
                    FCompteurInsere = f->AsVariant();
        } else if (MasterSource())
            DesactiverChargementDetail = true;
    } catch (...) {
        AnnulerAjoutEnvoye();
        PostEnCours = false;
        DesactiverChargementDetail = false;
        FCompteurInsere = Variant();
        throw;
    }
}

void TKWETable::VerifierChampsRequis()
{
    // Post checks the required fields after this step; an insert sent now must not be refused
    // there. The counter the base is about to give is not checked.
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields()[i];
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() && f->DataType() != ftAutoInc
            && f->FieldName().compare(FChampAutoInc, Qt::CaseInsensitive) != 0 && f->IsNull())
            DatabaseError(QStringLiteral("Le champ '%1' doit avoir une valeur").arg(f->DisplayLabel()));
    }
}

void TKWETable::AnnulerAjoutEnvoye()
{
    if (!FAjoutEnvoye)
        return;
    FAjoutEnvoye = false;
    TKWEDataBase* base = DataBase();
    // The cached copy may already hold the row: it goes, and is made again on the next open.
    base->SupprimerTableIndexEnCache(FTableName);
    const TField* compteur = FindField(FChampAutoInc);
    if (!compteur || compteur->IsNull()) {
        // Inside a block that ignores counters the row cannot be told from others.
        KWELog::Signaler(
            QStringLiteral("L'enregistrement ajouté à la table \"%1\" n'a pas pu être retiré de la base : compteur inconnu")
                .arg(FTableName));
        return;
    }
    try {
        // The fields still show the row as sent, its new counter included.
        base->Moteur()->Supprimer(*this);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("L'enregistrement ajouté à la table \"%1\" n'a pas pu être retiré de la base : %2")
                             .arg(FTableName, QString::fromUtf8(e.what())));
    }
}

TBookmark TKWETable::InternalPost(bool Inserting, std::vector<TFieldValue>& Valeurs)
{
    if (EnAlimentation || !PostEnCours || !DataBase())
        return TKWEDataSet::InternalPost(Inserting, Valeurs);
    return PosterEnMemoireEtEnBase(Inserting, Valeurs);
}

void TKWETable::AjouterParLot(const std::function<void()>& Corps)
{
    TDrapeau parLot(FAjoutParLot, true);
    RunFill(Corps);
}

std::vector<TFieldValue> TKWETable::ValeursNouvelEnregistrement()
{
    std::vector<TFieldValue> valeurs;
    InternalInitRecord(valeurs);
    // As TKWEDataSet::DoOnNewRecord sets them.
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields()[i];
        TFieldValue& v = valeurs[size_t(f->FieldNo() - 1)];
        if (f->FieldKind() == fkData && (f->DataType() == ftString || f->DataType() == ftWideString)
            && f->DefaultExpression().isEmpty() && IsNullValue(v))
            v = QString(QLatin1String(""));
    }
    return valeurs;
}

bool TKWETable::FillRecordAllowed() const
{
    return FAjoutParLot ? TKWEMemTable::FillRecordAllowed() : TKWEDataSet::FillRecordAllowed();
}

void TKWETable::FillStepsSkipped()
{
    TKWEDataSet::FillStepsSkipped();
    if (!FCompteurInsere.IsClear())
        FCompteurInsere = Variant();
}

bool TKWETable::FillValuesAllowed(const std::vector<int>& Colonnes) const
{
    // A row of AjouterParLot is posted to the base: through Append and Post.
    return (EnAlimentation || !FAjoutParLot) && TKWEDataSet::FillValuesAllowed(Colonnes);
}

size_t TKWETable::InternalFillRows(const std::vector<int>& Colonnes, std::vector<TFieldValue>& Valeurs, size_t Premiere,
                                   size_t Lignes, TBookmark& Stocke)
{
    const size_t stockees = TKWEDataSet::InternalFillRows(Colonnes, Valeurs, Premiere, Lignes, Stocke);
    if (stockees > 0 && !FCompteurInsere.IsClear())
        FCompteurInsere = Variant();
    return stockees;
}

TBookmark TKWETable::InternalFillPost(std::vector<TFieldValue>& Valeurs)
{
    // A fill from the base goes through the bulk load; a row of AjouterParLot is posted.
    if (EnAlimentation || !FAjoutParLot)
        return TKWEDataSet::InternalFillPost(Valeurs);
    return InternalPost(true, Valeurs);
}

TBookmark TKWETable::PosterEnMemoireEtEnBase(bool Inserting, std::vector<TFieldValue>& Valeurs)
{
    TKWEDataBase* base = DataBase();
    const bool modification = StatePrecedent == dsEdit && ListeChampsModifies.Count() > 0;
    const bool insertion = StatePrecedent == dsInsert && (FChampAutoInc.isEmpty() || ChampAutoIncForce);
    std::vector<TFieldValue> avant;
    if (!Inserting) {
        const TFieldValue* stocke = RecordValues(CurrentRecord());
        avant.assign(stocke, stocke + DataFieldCount());
    }
    // The buffer stays whole: the fields show it while the engine writes.
    std::vector<TFieldValue> aStocker = Valeurs;
    TBookmark b = NoBookmark;
    try {
        b = TKWEDataSet::InternalPost(Inserting, aStocker);
    } catch (...) {
        // Memory refused the row (a unique index): the base must not keep it either.
        AnnulerAjoutEnvoye();
        PostEnCours = false;
        DesactiverChargementDetail = false;
        FCompteurInsere = Variant();
        throw;
    }
    FAjoutEnvoye = false;
    try {
        if (!base->Connected())
            NonConnectee();
        if (modification) {
            TStringList champs(ListeChampsModifies);
            TStringList cles(ListeChampsClePrimaireModifies);
            base->ModificationCascade(*this, champs, cles, NouvellesValeurChamps);
        } else if (insertion)
            base->Moteur()->Ajouter(*this, NouvellesValeurChamps);
    } catch (...) {
        // The base refused the row: memory goes back to what the base holds.
        if (Inserting)
            RemoveStoredRecord(b);
        else {
            std::vector<std::pair<int, TFieldValue>> colonnes;
            for (size_t i = 0; i < avant.size(); ++i)
                colonnes.emplace_back(int(i), avant[i]);
            SetStoredValues(b, colonnes);
        }
        PostEnCours = false;
        DesactiverChargementDetail = false;
        FCompteurInsere = Variant();
        throw;
    }
    return b;
}

void TKWETable::DoAfterPost()
{
    FCompteurInsere = Variant();
    if (EnAlimentation) {
        TKWEDataSet::DoAfterPost();
        return;
    }
    TKWEDataBase* base = DataBase();
    const bool modification = StatePrecedent == dsEdit && ListeChampsModifies.Count() > 0;
    const bool insertion = StatePrecedent == dsInsert && (FChampAutoInc.isEmpty() || ChampAutoIncForce);
    if (MasterSource())
        DesactiverChargementDetail = false;
    ListeChampsClePrimaireModifies.Clear();
    ChampAutoIncForce = false;
    PostEnCours = false;
    FVerifierAuPost = false;
    ListeValeursChampsMemo.Clear();
    if (MasterSource() && (modification || insertion))
        MasterChanged();
    {
        // Handlers other than those the end of a post keeps are set aside, when there are any.
        std::unique_ptr<TEvenementsKWEDataSet> evenements;
        if (EvenementsHorsFinDePost()) {
            evenements = DesactiverEvenements();
            AfterPost = std::move(evenements->AfterPost);
            OnCalcFields = std::move(evenements->OnCalcFields);
            AfterInsert = std::move(evenements->AfterInsert);
            AfterScroll = std::move(evenements->AfterScroll);
            SetOnFilterRecord(evenements->OnFilterRecord);
        }
        TDrapeau detail(DesactiverChargementDetail, true);
        try {
            TKWEDataSet::DoAfterPost();
        } catch (...) {
            RestaurerEvenements(std::move(evenements));
            ListeChampsModifies.Clear();
            throw;
        }
        RestaurerEvenements(std::move(evenements));
    }
    if (base) {
        int idx = 0;
        if (base->TableIndexEnCache(FTableName, idx)) {
            if (modification)
                base->ModifierEnregTableEnCache(*this, AnciennesValeurClePrimaire);
            else if (insertion)
                base->AjouterEnregTableEnCache(*this, NouvellesValeurChamps);
        }
    }
    ListeChampsModifies.Clear();
}

// ---- Delete ----

void TKWETable::InternalDelete()
{
    VerifierFil("Delete");
    if (EnAlimentation) {
        TKWEDataSet::InternalDelete();
        return;
    }
    if (OperationInterneEnCours)
        throw TKWEDALException(QStringLiteral("Opération interne en cours !"));
    if (TKWEDataBase* base = DataBase()) {
        if (!base->Connected())
            NonConnectee();
        const TStringList cle = ObtenirValeursClePrimaire();
        base->SuppressionCascade(*this);
        int idx = 0;
        if (base->TableIndexEnCache(FTableName, idx))
            base->SupprimerEnregTableEnCache(FTableName, cle);
    }
    TKWEDataSet::InternalDelete();
}

// ---- Whole table ----

void TKWETable::CreateTable()
{
    TKWEDataBase* base = DataBase();
    if (!base || !base->Moteur())
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(DatabaseName()));
    CreerTable(this);
    base->Moteur()->Rafraichir();
}

void TKWETable::EmptyTable()
{
    TKWEDataBase* base = DataBase();
    if (base && base->Moteur())
        base->Moteur()->ViderTable(FTableName);
    TKWEDataSet::EmptyTable();
    if (base)
        base->SupprimerTableIndexEnCache(FTableName);
}

void TKWETable::BatchMove(TKWEDataSet* Source, TKWEBatchMode Mode)
{
    Tracer(QStringLiteral("BatchMove"));
    TKWEBatchMove batch;
    batch.SetDestination(this);
    batch.SetSource(Source);
    batch.Mode = Mode;
    batch.Execute();
}
