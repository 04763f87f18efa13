// The table dataset: opening, loading by mode, deferred load, completion of rows read in part,
// index cache, master and detail, filtering, closing, anchored temporary tables and traces.
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEDrapeau.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <algorithm>
#include <charconv>
#include <limits>

namespace {
const QString KDbTemp = QStringLiteral("DB_TEMP");
// A table read in part, or edited with the fetch of its stored row, has at most this many fields.
constexpr int KNbChampsMax = 1024;

std::vector<TKWETable*>& ListeAncrees()
{
    static std::vector<TKWETable*> liste;
    return liste;
}

std::function<bool(QObject*)>& TestFenetreAncree()
{
    static std::function<bool(QObject*)> test;
    return test;
}


// Key text of one value, appended to Cle: text right-trimmed (Rogner; else as the base holds
// it), Boolean as "Vrai" or "Faux", integer in decimal, amount and float as QString::number
// writes them.
void AjouterTexteCle(QString& Cle, const TField* F, const TFieldValue& V, bool Rogner)
{
    if (IsNullValue(V))
        return;
    if (F->DataType() == ftBoolean) {
        Cle += std::get<int64_t>(V) != 0 ? QLatin1String("Vrai") : QLatin1String("Faux");
    } else if (const auto* t = std::get_if<QString>(&V)) {
        // As TrimRight: every character up to the blank.
        qsizetype n = t->size();
        while (Rogner && n > 0 && t->at(n - 1).unicode() <= ' ')
            --n;
        Cle += QStringView(*t).left(n);
    } else if (const auto* i = std::get_if<int64_t>(&V)) {
        if (F->DataType() == ftCurrency) {
            Cle += QString::number(double(*i) / 10000.0);
        } else {
            char chiffres[24];
            const auto fin = std::to_chars(chiffres, chiffres + sizeof(chiffres), *i).ptr;
            Cle += QLatin1String(chiffres, fin - chiffres);
        }
    } else if (const auto* d = std::get_if<double>(&V)) {
        Cle += QString::number(*d, 'g', 15);
    }
}

// The completion's column types whose stored value reads back unchanged through the field's
// value and its conversion: a value of the same column type is then taken over as it is.
// A whole number, of any width.
bool TypeEntier(TFieldType Type)
{
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc: return true;
    default: return false;
    }
}

bool TypeReprisTelQuel(TFieldType Type)
{
    switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime: return true;
    default: return false;
    }
}

bool EstTypeTexte(TFieldType Type)
{
    return Type == ftString || Type == ftWideString || Type == ftMemo || Type == ftWideMemo;
}

// A number, an amount, a date or a Boolean: the engines give such a field's value as its stored
// value made a variant (ObtenirValeurChamp), with no rule of their own.
bool TypeNonTexte(TFieldType Type)
{
    switch (Type) {
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime: return true;
    default: return TypeEntier(Type);
    }
}

// A text of a reference column into the completed field, as the engines of the references read
// one row at a time give it (ObtenirValeurChamp) and the field's conversion then stores it: a
// short text right-trimmed when asked (not a text of a single blank), cut to the field's size.
// False when the stored value is not a text (it then goes through the conversion).
bool TexteRepris(const TFieldValue& Source, bool Rogner, int Taille, TFieldValue& Valeur)
{
    if (IsNullValue(Source)) {
        Valeur = TFieldValue();
        return true;
    }
    const QString* t = std::get_if<QString>(&Source);
    if (!t)
        return false;
    qsizetype n = t->size();
    if (Rogner && !(n == 1 && t->at(0) == QLatin1Char(' ')))
        while (n > 0 && t->at(n - 1).unicode() <= ' ')
            --n;
    if (Taille > 0 && n > Taille)
        n = Taille;
    Valeur = n == t->size() ? *t : t->left(n);
    return true;
}

// The same for a text given as the UTF-8 of the engine's cell, which a reference field of type
// TypeSource and size TailleSource stores by its text conversion: without a cut to that size (the
// UTF-8 is no longer than it), the trailing blanks and control characters, single octets in UTF-8,
// are trimmed before the text is decoded (into the column's blocks). False when the source field
// would cut it.
bool TexteUtf8Repris(const char* Texte, int Octets, TFieldType TypeSource, int TailleSource, bool Rogner, int Taille,
                     kwememtable::TBlocTextes& Textes, TFieldValue& Valeur)
{
    if ((TypeSource == ftString || TypeSource == ftWideString) && TailleSource > 0 && Octets > TailleSource)
        return false;
    int n = Octets;
    if (Rogner && !(n == 1 && Texte[0] == ' '))
        while (n > 0 && static_cast<unsigned char>(Texte[n - 1]) <= ' ')
            --n;
    Valeur = Textes.Decoder(Texte, n, Taille);
    return true;
}

// A stored value of a reference column of the same type (see TypeReprisTelQuel) taken over as
// the conversion of its value would give it: false when it is not held in the form the
// conversion gives back (it then goes through the conversion, with its checks).
bool ValeurTenueTelleQuelle(TFieldType Type, const TFieldValue& Source)
{
    if (IsNullValue(Source))
        return true;
    if (std::holds_alternative<double>(Source))
        return Type == ftFloat || Type == ftDateTime;
    const int64_t* i = std::get_if<int64_t>(&Source);
    if (!i || Type == ftFloat || Type == ftDateTime)
        return false;
    return Type == ftBoolean ? *i == 0 || *i == 1 : EntierTenuParType(Type, *i);
}

// The same, the value copied into Valeur.
bool ValeurRepriseTelleQuelle(TFieldType Type, const TFieldValue& Source, TFieldValue& Valeur)
{
    if (!ValeurTenueTelleQuelle(Type, Source))
        return false;
    Valeur = Source;
    return true;
}
}   // namespace

TKWETable::TKWETable()
{
    ChampsCharges.assign(KNbChampsMax, false);
    Mappage.assign(KNbChampsMax, -1);
}

TKWETable::~TKWETable()
{
    std::erase(ListeAncrees(), this);
    try {
        if (Active())
            Close();
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
    }
}

bool TKWETable::ControlesDeveloppement()
{
    return qEnvironmentVariable("KWE_CONTROLES_DEV") == QLatin1String("1");
}

// ---- Properties ----

QString TKWETable::NomTable(bool) const
{
    return FTableName;
}

void TKWETable::SetTableName(const QString& Valeur)
{
    if (Valeur == FTableName)
        return;
    if (Active())
        throw TKWEDALException(QStringLiteral("Impossible d'effectuer cette opération sur un ensemble de données ouvert !"));
    static const bool controles = ControlesDeveloppement();
    if (controles)
        if (TKWEDataBase* base = DataBase(); base && base->InstanciationInterdite(Valeur))
            throw TKWEDALException(
                QStringLiteral("Instanciation de \"%1\" interdite ! Il faut utiliser celle du DataModule.").arg(Valeur));
    FTableName = Valeur;
}

void TKWETable::SetModeChargement(TKWEModeChargement Valeur)
{
    if (Valeur == FModeChargement)
        return;
    if (Valeur == mcRecherche && MasterSource())
        throw TKWEDALException(QStringLiteral("Mode de chargement non autorisé avec une liaison maître/détail !"));
    if (Active() && ControlesDeveloppement())
        throw TKWEDALException(QStringLiteral(
            "Attention ! Le mode de chargement de la table ne peut être modifié lorsqu'elle est ouverte."));
    FModeChargement = Valeur;
    if (Valeur == mcRecherche)
        FSauvEnCache = false;
}

QString TKWETable::ModeChargementAsString() const
{
    switch (FModeChargement) {
    case mcComplet: return QStringLiteral("Complet");
    case mcPartiel: return QStringLiteral("Partiel");
    case mcRecherche: return QStringLiteral("Recherche");
    }
    return QString();
}

void TKWETable::SetSauvEnCache(bool Valeur)
{
    if (Valeur && FModeChargement == mcRecherche)
        throw TKWEDALException(QStringLiteral("Cache non autorisé avec ce mode de chargement !"));
    if (Valeur && MasterSource())
        throw TKWEDALException(QStringLiteral("Cache non autorisé avec l'utilisation d'un MasterSource !"));
    FSauvEnCache = Valeur;
}

void TKWETable::SetMasterSource(TDataSource* Source)
{
    if (Source && FModeChargement == mcRecherche)
        throw TKWEDALException(QStringLiteral("Mode de chargement non autorisé avec une liaison maître/détail !"));
    if (Source)
        FSauvEnCache = false;
    TKWEDataSet::SetMasterSource(Source);
}

void TKWETable::SetMasterFields(const QString& Champs)
{
    if (!Champs.isEmpty() && FModeChargement == mcRecherche)
        throw TKWEDALException(QStringLiteral("Mode de chargement non autorisé avec une liaison maître/détail !"));
    if (!Champs.isEmpty())
        FSauvEnCache = false;
    TKWEDataSet::SetMasterFields(Champs);
}

void TKWETable::SetDetailFields(const QString& Champs)
{
    if (!Champs.isEmpty() && FModeChargement == mcRecherche)
        throw TKWEDALException(QStringLiteral("Mode de chargement non autorisé avec une liaison maître/détail !"));
    TKWEDataSet::SetDetailFields(Champs);
}

void TKWETable::SetIndexName(const QString& Nom)
{
    if (!Active()) {
        // The index definitions come from the structure description at open.
        FIndexAOuvrir = IndexDefs().IndexOf(Nom) < 0 ? Nom : QString();
        if (!FIndexAOuvrir.isEmpty())
            return;
    }
    if (Active() && !Nom.isEmpty() && IndexDefs().IndexOf(Nom) < 0)
        throw TKWEDALException(QStringLiteral("%1: Index '%2' non trouvé").arg(NomComposantOuTable(), Nom));
    TKWEDataSet::SetIndexName(Nom);
}

// ---- Anchored temporary tables ----

const std::vector<TKWETable*>& TKWETable::TablesAncrees()
{
    return ListeAncrees();
}

void TKWETable::OuvrirTablesAncrees()
{
    const std::vector<TKWETable*> tables = ListeAncrees();
    for (TKWETable* t : tables)
        t->Open();
}

void TKWETable::ViderTableTMPSurFenetreAncree()
{
    ListeAncrees().clear();
}

void TKWETable::DefinirTestFenetreAncree(std::function<bool(QObject*)> Test)
{
    TestFenetreAncree() = std::move(Test);
}

// ---- Traces ----

QString TKWETable::NomComposantOuTable() const
{
    return Name().isEmpty() ? FTableName : Name();
}

void TKWETable::Tracer(const QString& Operation, const QString& Detail) const
{
    if (!KWELog::EstActive())
        return;
    QString methode = QStringLiteral("%1.%2|Chargement=%3|FastOpen=%4")
                          .arg(Name().isEmpty() ? NomClasse() : Name(), Operation, ModeChargementAsString(),
                               FastOpenEnCours ? QStringLiteral("OUI") : QStringLiteral("NON"));
    TKWEDataBase* base = DataBase();
    QString texte = FTableName;
    if (base) {
        methode += QStringLiteral(" - ");
        if (!Detail.isEmpty())
            methode += Detail;
        if (base->Moteur())
            methode += QStringLiteral(" (moteur : %1)").arg(base->Moteur()->NomMoteur());
        if (!base->Name().isEmpty())
            texte = base->Name() + QLatin1Char('|') + FTableName;
    }
    KWELog::Ecrire(methode, texte);
}

// ---- Opening ----

void TKWETable::FastOpen()
{
    TDrapeau fast(FastOpenEnCours, true);
    Open();
}

void TKWETable::DoBeforeOpen()
{
    VerifierFil("Open");
    DebutOperationInterne();
    try {
        TKWEDataBase* base = DataBase();
        if (!base && DatabaseName().isEmpty())
            throw TKWEDALException(QStringLiteral("Connexion manquante !"));
        AjouterDansCache = false;
        if (FTableName.trimmed().isEmpty())
            throw TKWEDALException(QStringLiteral("La propriété \"TableName\" n'a pas été renseignée !"));
        if (!base)
            throw TKWEDALException(QStringLiteral("Base de données \"%1\" inconnue !").arg(DatabaseName()));
        if (!base->Moteur())
            throw TKWEDALException(
                QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(base->DatabaseName()));
        if (KWELog::EstActive()) {
            Tracer(QStringLiteral("OuvrirTable"));
            DemarrerTrace();
        }
        if (DatabaseName().compare(KDbTemp, Qt::CaseInsensitive) == 0 && FProprietaire && TestFenetreAncree()
            && TestFenetreAncree()(FProprietaire)) {
            auto& l = ListeAncrees();
            if (std::find(l.begin(), l.end(), this) == l.end())
                l.push_back(this);
        }
        if (base->DatabaseName().compare(KDbTemp, Qt::CaseInsensitive) == 0)
            FSauvEnCache = false;
        if (base->RafraichirBaseDeDonnees)
            base->Moteur()->Rafraichir();
        int i = 0;
        const QString t = FTableName.toUpper();
        if (base->TablesChargeesEnComplet().Find(FTableName, i) || t == QLatin1String("VERSION")
            || t == QLatin1String("CONTROLESECU") || t == QLatin1String("VERSION_CAISSE")
            || t == QLatin1String("VERSION_SOCIALE"))
            FModeChargement = mcComplet;
        if (MasterSource())
            VerifierSourceMaitre();
        LectureSeule = ReadOnly();
        SetReadOnly(false);
        EnAlimentation = true;
        base->SetConnected(true);
        if (FieldCount() > 0) {
            ChampsPersistantsExiste = true;
            if (VerifierTailleChamp)
                base->AttribuerTailleChamps(*this, AutoTailleChamp);
            if (AjouterIndexInvisible)
                base->AjouterChampsIndexInvisible(*this);
        } else {
            ChampsPersistantsExiste = false;
            if (FChampsPersistants.Count() > 0)
                base->CreerChampsPersistantsTable(*this, FChampsPersistants);
            else
                base->CreerChampsPersistantsTable(*this);
        }
        base->AjouterValeursParDefaut(*this);
        base->AjouterKWEDataSetRelie(this);
        // An index chosen before opening is defined by the structure description after the load.
        if (!IndexName().isEmpty() && IndexDefs().IndexOf(IndexName()) < 0) {
            FIndexAOuvrir = IndexName();
            TKWEDataSet::SetIndexName(QString());
        }
        TKWEDataSet::DoBeforeOpen();
    } catch (...) {
        EnAlimentation = false;
        SetReadOnly(LectureSeule);
        if (!ChampsPersistantsExiste) {
            while (FieldCount() > 0)
                Fields().Remove(Fields()[FieldCount() - 1]);
            ChampsPersistantsExiste = true;
        }
        FinOperationInterne();
        throw;
    }
}

void TKWETable::AjouterIndexChampsIndex()
{
    const QString champs = IndexFieldNames();
    if (champs.isEmpty())
        return;
    for (int i = 0; i < IndexDefs().Count(); ++i)
        if (IndexDefs().Items(i).Fields.compare(champs, Qt::CaseInsensitive) == 0)
            return;
    QString nom = QStringLiteral("INDEX_KWE");
    for (int n = 1; IndexDefs().IndexOf(nom) >= 0; ++n)
        nom = QStringLiteral("INDEX_KWE_%1").arg(n);
    AddIndex(nom, champs, 0);
}

void TKWETable::DoAfterOpen()
{
    if (FTableChargee) {
        TKWEDataSet::DoAfterOpen();
        return;
    }
    try {
        const bool differe = FastOpenEnCours && !AfterOpen && !MasterSource();
        if (!differe) {
            DisableControls();
            try {
                ChargerEnregistrements();
            } catch (...) {
                EnableControls();
                throw;
            }
            EnableControls();
        }
        TKWEDataBase* base = DataBase();
        base->AjouterIndex(*this, FTableName, true);
        AjouterIndexChampsIndex();
        if (!FIndexAOuvrir.isEmpty()) {
            const QString nom = FIndexAOuvrir;
            FIndexAOuvrir.clear();
            SetIndexName(nom);
        }
        {
            auto evenements = DesactiverEvenements();
            if (!RafraichissementEnCours) {
                AfterOpen = std::move(evenements->AfterOpen);
                AfterScroll = std::move(evenements->AfterScroll);
            }
            try {
                TKWEDataSet::DoAfterOpen();
            } catch (...) {
                RestaurerEvenements(std::move(evenements));
                throw;
            }
            RestaurerEvenements(std::move(evenements));
        }
        EnAlimentation = false;
        if (!MiseAJourIndex && MasterSource() && MasterSource()->DataSet() && MasterSource()->DataSet()->Active())
            MasterChanged();
        if (AjouterDansCache)
            RemplirCache();
        if (differe) {
            SetEnableIndexes(false);
            SetDeferredLoad([this] { ChargerTable(); });
        }
        if (KWELog::EstActive())
            TracerOuverture(QStringLiteral("OuvrirTable"));
        if (!differe && FModeChargement != mcRecherche)
            AllerAuPremierSansEvenements();
        if (AutoIncMax() == -1)
            SetAutoIncMax(0);
    } catch (...) {
        EnAlimentation = false;
        FinOperationInterne();
        FermerApresEchecOuverture();
        throw;
    }
    FinOperationInterne();
}

void TKWETable::FermerApresEchecOuverture()
{
    // The failure being raised is the one the caller sees; one of the closing is only logged.
    try {
        Close();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("%1 : fermeture après l'échec de son ouverture : %2")
                             .arg(NomComposantOuTable(), QString::fromUtf8(e.what())));
    }
}

void TKWETable::ChargerTable()
{
    if (!Active() || FTableChargee || EnAlimentation)
        return;
    SetDeferredLoad(nullptr);
    Tracer(QStringLiteral("ChargerTable"));
    QElapsedTimer chrono;
    if (KWELog::EstActive())
        chrono.start();
    EnAlimentation = true;
    DisableControls();
    try {
        ChargerEnregistrements();
    } catch (const std::exception& e) {
        EnAlimentation = false;
        EnableControls();
        throw TKWEDALException(QString::fromUtf8(e.what()));
    }
    EnAlimentation = false;
    SetEnableIndexes(true);
    if (AjouterDansCache)
        RemplirCache();
    {
        // The load's own move to the first row, which the search-mode guard does not refuse
        // whatever first use (a read, a count, a search) ran the deferred load.
        TDrapeau findKey(EnFindKey, false);
        TDrapeau recherche(EnFindKeyMcRecherche, FModeChargement == mcRecherche || EnFindKeyMcRecherche);
        First();
    }
    EnableControls();
    if (KWELog::EstActive())
        KWELog::Ecrire(QStringLiteral("%1.ChargerTable (tps chargement)").arg(Name().isEmpty() ? NomClasse() : Name()),
                       TexteDuree(chrono.elapsed()));
}

int TKWETable::RecordCount() const
{
    RunDeferredLoad();
    return TKWEDataSet::RecordCount();
}

bool TKWETable::CachePossible()
{
    TKWEDataBase* base = DataBase();
    return !Filtered() && !MasterSource() && FSauvEnCache && base && base->AutoriserCache(FTableName);
}

void TKWETable::ChargerEnregistrements()
{
    TKWEDataBase* base = DataBase();
    if (!base && DatabaseName().isEmpty())
        return;
    if (!base || !base->Connected())
        NonConnectee();
    if (FTableChargee)
        throw TKWEDALException(QStringLiteral("Table \"%1\" est déjà chargée !").arg(Name()));
    if (FModeChargement == mcPartiel && ((Filtered() && !Filter().trimmed().isEmpty()) || OnFilterRecord())) {
        Tracer(QStringLiteral("ChargerEnregistrements"), QStringLiteral("Changement du mode de chargement en mcComplet"));
        FModeChargement = mcComplet;
    }
    FChampsClePrimaire = base->ObtenirChampsClePrimaire(FTableName);
    FChampsCle.clear();
    if (FChampsClePrimaire.isEmpty() && FModeChargement == mcPartiel)
        throw TKWEDALException(QStringLiteral("Pas de clé primaire trouvée dans la table: \"%1\" !").arg(FTableName));
    ListeValeursClePrimaire.Clear();
    ListeChampsCharges = base->ObtenirListeChampsIndex(*this);
    std::fill(ChampsCharges.begin(), ChampsCharges.end(), false);
    if (FieldCount() > KNbChampsMax && FModeChargement != mcComplet)
        throw TKWEDALException(QStringLiteral("Trop de champs dans la table \"%1\" !").arg(FTableName));
    if (!FChampsClePrimaire.isEmpty()) {
        DataSetReference = base->Moteur()->ObtenirDataSetReference(*this, FChampsClePrimaire);
        if (!DataSetReference)
            throw TKWEDALException(QStringLiteral("Chargement partiel n'est pas supporté par ce moteur !"));
    }
    MappageActif = false;
    const bool detail = MasterSource() && FModeChargement != mcComplet;
    if (!detail) {
        int idx = 0;
        switch (FModeChargement) {
        case mcComplet:
            base->Moteur()->OuvrirTable(*this);
            if (!base->TableIndexEnCache(FTableName, idx))
                AjouterDansCache = CachePossible();
            break;
        case mcPartiel: {
            // Each row holds only the columns loaded, widened when completed.
            const bool courtes = ShortRows();
            std::vector<int> colonnes = PackedColumns();
            SetShortRows(true);
            {
                std::vector<int> chargees;
                for (const QString& nom : ListeChampsCharges)
                    if (const TField* f = FindField(nom); f && f->FieldKind() == fkData && f->FieldNo() > 0)
                        chargees.push_back(f->FieldNo() - 1);
                SetPackedColumns(std::move(chargees));
            }
            const auto retablir = [&] {
                SetShortRows(courtes);
                SetPackedColumns(std::move(colonnes));
            };
            try {
                if (base->TableIndexEnCache(FTableName, idx))
                    ChargerDepuisCache(idx);
                else {
                    base->Moteur()->RemplirChamps(*this, ListeChampsCharges.join(QLatin1Char(',')));
                    AjouterDansCache = CachePossible();
                }
            } catch (...) {
                retablir();
                throw;
            }
            retablir();
            break;
        }
        case mcRecherche: break;
        }
    }
    if (FModeChargement == mcPartiel) {
        ExisteChampsNonCharge = false;
        for (int i = 0; i < FieldCount() && i < KNbChampsMax; ++i) {
            ChampsCharges[size_t(i)] = ListeChampsCharges.contains(Fields()[i]->FieldName(), Qt::CaseInsensitive);
            if (!ChampsCharges[size_t(i)] && Fields()[i]->FieldKind() == fkData)
                ExisteChampsNonCharge = true;
        }
    }
    SetReadOnly(LectureSeule);
    FTableChargee = true;
}

void TKWETable::ChargerDepuisCache(int Idx)
{
    TKWEMemTable* cache = DataBase()->ObtenirTableIndexEnCache(Idx);
    TDataSource* maitre = MasterSource();
    const bool lectureSeule = ReadOnly();
    std::vector<int> colonnes;   // column of this table for each cache field, -1 when none
    for (int i = 0; i < cache->FieldCount(); ++i) {
        TField* f = FindField(cache->Fields()[i]->FieldName());
        colonnes.push_back(f && f->FieldKind() == fkData ? f->FieldNo() - 1 : -1);
    }
    auto remettre = [&] {
        SetReadOnly(lectureSeule);
        SetEnableIndexes(true);
        if (maitre)
            TKWEDataSet::SetMasterSource(maitre);
    };
    try {
        if (maitre)
            TKWEDataSet::SetMasterSource(nullptr);
        SetEnableIndexes(false);
        SetReadOnly(false);
        BeginBulkLoad();
        try {
            const int n = cache->RecordCount();
            for (int r = 1; r <= n; ++r) {
                const TFieldValue* source = cache->RecordValuesAt(r);
                std::vector<TFieldValue> valeurs(static_cast<size_t>(DataFieldCount()));
                for (size_t c = 0; c < colonnes.size(); ++c)
                    if (colonnes[c] >= 0)
                        valeurs[size_t(colonnes[c])] = source[cache->Fields()[int(c)]->FieldNo() - 1];
                AppendRecord(valeurs);
            }
        } catch (...) {
            EndBulkLoad();
            throw;
        }
        EndBulkLoad();
    } catch (const std::exception& e) {
        remettre();
        throw TKWEDALException(QString::fromUtf8(e.what()));
    }
    remettre();
}

void TKWETable::RemplirCache()
{
    TKWEDataBase* base = DataBase();
    if (!base)
        return;
    TDrapeau remplissage(RemplissageCache, true);
    TDrapeau alimentation(EnAlimentation, true);
    auto evenements = DesactiverEvenements();
    try {
        base->AjouterTableIndexEnCache(*this, ListeChampsCharges, FChampsClePrimaire);
    } catch (...) {
        RestaurerEvenements(std::move(evenements));
        AjouterDansCache = false;
        throw;
    }
    RestaurerEvenements(std::move(evenements));
    AjouterDansCache = false;
}

void TKWETable::AvantRafraichissement()
{
    if (TKWEDataBase* base = DataBase())
        base->SupprimerTableIndexEnCache(FTableName);
}

void TKWETable::ApresChangementBase()
{
    // The reference (and the statement it prepared) belongs to the former database's connection,
    // which may be freed before the table is used again.
    if (!DataSetReference)
        return;
    DataSetReference.reset();
    MappageActif = false;
    TKWEDataBase* base = DataBase();
    if (base && base->Moteur() && !FChampsClePrimaire.isEmpty())
        DataSetReference = base->Moteur()->ObtenirDataSetReference(*this, FChampsClePrimaire);
}

// ---- Closing ----

void TKWETable::DoAfterClose()
{
    TKWEDataSet::DoAfterClose();
    ListeChampsCharges.clear();
    DataSetReference.reset();
    MappageActif = false;
    // The blocks still being carved go with the texts made from them.
    FColonnesCompletees.clear();
    FChampsCle.clear();
    FTableChargee = false;
    FSuiteDuLot = NoBookmark;
}

// ---- Completion of rows read in part ----

QString TKWETable::ObtenirCleEnreg(TBookmark Enreg)
{
    QString cle;
    ObtenirCleEnreg(Enreg, cle);
    return cle;
}

void TKWETable::ObtenirCleEnreg(TBookmark Enreg, QString& Cle)
{
    Cle.resize(0);
    const bool rogner = ClesRognees();
    for (const TField* f : ChampsCle()) {
        AjouterTexteCle(Cle, f, RecordValue(Enreg, f->FieldNo() - 1), rogner);
        Cle += KSepCle;
    }
}

std::optional<std::pair<qint64, qint64>> TKWETable::PlageEntiere(const std::vector<TBookmark>& Enregs)
{
    const size_t n = Enregs.size();
    if (n < 2 || FChampsClePrimaire.contains(QLatin1Char(';')) || ChampsCle().size() != 1)
        return std::nullopt;
    const TField* f = ChampsCle()[0];
    if (!f || !TypeEntier(f->DataType()) || f != FindField(FChampsClePrimaire.trimmed()))
        return std::nullopt;
    const int colonne = f->FieldNo() - 1;
    qint64 premier = 0, precedent = 0;
    int sens = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t* v = std::get_if<int64_t>(&RecordValue(Enregs[i], colonne));
        if (!v)
            return std::nullopt;
        if (i == 0) {
            premier = precedent = *v;
            continue;
        }
        if (*v == precedent)
            return std::nullopt;
        const int s = *v > precedent ? 1 : -1;
        if (sens != 0 && s != sens)
            return std::nullopt;
        sens = s;
        precedent = *v;
    }
    const qint64 debut = std::min(premier, precedent), fin = std::max(premier, precedent);
    // Twice the keys at most (computed without overflow).
    if (quint64(fin) - quint64(debut) >= quint64(2) * quint64(n))
        return std::nullopt;
    return std::pair{debut, fin};
}

bool TKWETable::ClesRognees() const
{
    const TKWEDataBase* base = DataBase();
    return !(base && base->Moteur() && base->Moteur()->ClesTextesTellesQuelles());
}

TKWEDAL* TKWEReferenceParLigne::MoteurDe(TKWEDataSet& KWEDataSet)
{
    return KWEDataSet.DataBase() ? KWEDataSet.DataBase()->Moteur() : nullptr;
}

bool TKWEReferenceParLigne::PlageDeCles(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire,
                                        const TStringList& ValeurClesPrimaires, qint64& Debut, qint64& Fin)
{
    const int n = ValeurClesPrimaires.Count();
    if (n < 2 || ChampsClePrimaire.contains(QLatin1Char(';')))
        return false;
    const TField* f = KWEDataSet.FindField(ChampsClePrimaire.trimmed());
    if (!f)
        return false;
    if (!TypeEntier(f->DataType()))
        return false;
    // Each key text is the number followed by the separator.
    const auto nombre = [&](int i, qint64& v) {
        const QString& t = ValeurClesPrimaires[i];
        if (!t.endsWith(KSepCle) || t.size() == KSepCle.size())
            return false;
        bool ok = false;
        v = QStringView(t).left(t.size() - KSepCle.size()).toLongLong(&ok);
        return ok;
    };
    qint64 premier = 0, precedent = 0;
    if (!nombre(0, premier))
        return false;
    precedent = premier;
    int sens = 0;
    for (int i = 1; i < n; ++i) {
        qint64 v = 0;
        if (!nombre(i, v) || v == precedent)
            return false;
        const int s = v > precedent ? 1 : -1;
        if (sens != 0 && s != sens)
            return false;
        sens = s;
        precedent = v;
    }
    Debut = std::min(premier, precedent);
    Fin = std::max(premier, precedent);
    // Twice the keys at most (computed without overflow).
    return quint64(Fin) - quint64(Debut) < quint64(2) * quint64(n);
}

bool TKWEReferenceParLigne::Plage(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire,
                                  const TStringList& ValeurClesPrimaires, qint64& Debut, qint64& Fin) const
{
    if (PlageDuLot) {
        Debut = PlageDuLot->first;
        Fin = PlageDuLot->second;
        return true;
    }
    return PlageDeCles(KWEDataSet, ChampsClePrimaire, ValeurClesPrimaires, Debut, Fin);
}

void TKWEReferenceParLigne::ReprendreChamps(TDataSet& Reference, TKWEDataSet& KWEDataSet)
{
    const QStringList cles = KWEDataSet.ChampsClePrimaire().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto estCle = [&cles](const QString& Nom) {
        return std::any_of(cles.begin(), cles.end(), [&Nom](const QString& c) { return c.trimmed().compare(Nom, Qt::CaseInsensitive) == 0; });
    };
    for (int i = 0; i < KWEDataSet.FieldCount(); ++i) {
        const TField* f = KWEDataSet.Fields()[i];
        if (f->FieldKind() != fkData || Reference.FindField(f->FieldName()))
            continue;
        // A text other than the key whole, neither trimmed nor cut: the completion trims it, then
        // cuts it to the field's size, as a read in full does (a cut first would show blanks
        // the full read removed).
        const bool texte = (f->DataType() == ftString || f->DataType() == ftWideString) && !estCle(f->FieldName());
        Reference.AddField(f->FieldName(), f->DataType() == ftAutoInc ? ftInteger : f->DataType(), texte ? 0 : f->Size());
    }
}

const std::vector<const TField*>& TKWETable::ChampsCle()
{
    if (FChampsCle.empty() || FChampsCleDe != FChampsClePrimaire) {
        FChampsCle.clear();
        for (const QString& c : NomsChampsCle())
            FChampsCle.push_back(FieldByName(c));
        FChampsCleDe = FChampsClePrimaire;
    }
    return FChampsCle;
}

void TKWETable::CalculerMappage()
{
    for (int i = 0; i < KNbChampsMax; ++i)
        Mappage[size_t(i)] = -1;
    FColonnesCompletees.clear();
    for (int i = 0; i < FieldCount() && i < KNbChampsMax; ++i) {
        TField* f = Fields()[i];
        if (f->FieldKind() != fkData || ChampsCharges[size_t(i)])
            continue;
        if (TField* r = DataSetReference->FindField(f->FieldName())) {
            Mappage[size_t(i)] = r->Index();
            TColonneCompletee c;
            c.Champ = i;
            c.Colonne = f->FieldNo() - 1;
            c.Reference = r->Index();
            if (IsBlobType(f->DataType()) && f->DataType() != ftMemo && f->DataType() != ftWideMemo)
                c.Genre = TColonneCompletee::gcOctets;
            else if (r->DataType() == f->DataType() && TypeReprisTelQuel(f->DataType()))
                c.Genre = TColonneCompletee::gcCopie;
            else if (EstTypeTexte(f->DataType()) && EstTypeTexte(r->DataType())
                     && dynamic_cast<TKWEReferenceParLigne*>(DataSetReference.get())) {
                c.Genre = TColonneCompletee::gcTexte;
                c.Taille = f->DataType() == ftString || f->DataType() == ftWideString ? f->Size() : 0;
            }
            FColonnesCompletees.push_back(std::move(c));
        }
    }
    MappageActif = true;
}

bool TKWETable::CompletionPossible(TBookmark Enreg) const
{
    return FModeChargement == mcPartiel && ExisteChampsNonCharge && !RemplissageCache && !EnAlimentation
           && Enreg != NoBookmark && DataSetReference && RecordTag(Enreg) == 0;
}

void TKWETable::DoRecordRead(TBookmark Enreg, TGetMode Mode)
{
    TKWEDataSet::DoRecordRead(Enreg, Mode);
    if (!CompletionPossible(Enreg))
        return;
    if (PostEnCours) {
        SetRecordTag(Enreg, 1);
        return;
    }
    if (Enreg == CurrentRecord()) {
        // The cursor lands here: the other columns are fetched when one of them is read.
        FModeLecture = Mode;
        FLectureEnFindKey = EnFindKey;
        return;
    }
    TDrapeau findKey(FLectureEnFindKey, EnFindKey);
    CompleterEnregistrements(Enreg, Mode);
}

const TFieldValue& TKWETable::GetFieldValue(const TField* Field) const
{
    RunDeferredLoad();
    // Read for every value shown or copied, and by the calculation of the calculated fields: the
    // field's position (a search) is looked for only on a table read in part.
    if (FModeChargement == mcPartiel && ExisteChampsNonCharge && (State() == dsBrowse || State() == dsCalcFields)
        && Field->FieldKind() == fkData && !PostEnCours)
        if (const int i = Field->Index();
            i >= 0 && i < KNbChampsMax && !ChampsCharges[size_t(i)] && CompletionPossible(CurrentRecord()))
            const_cast<TKWETable*>(this)->CompleterEnregistrements(CurrentRecord(), FModeLecture);
    return TKWEDataSet::GetFieldValue(Field);
}

void TKWETable::CompleterEnregistrements(TBookmark Enreg, TGetMode Mode)
{
    if (!BookmarkValid(Enreg))
        throw TKWEDALException(QStringLiteral("Aucun enregistrement présent !"));
    TKWEDataBase* base = DataBase();
    TKWEDAL* moteur = base->Moteur();
    TDataSet& ref = *DataSetReference;
    // A reference left open by the batch before, whose engine gives the rows one at a time: no
    // row is stored there.
    auto* parLigne = dynamic_cast<TKWEReferenceParLigne*>(&ref);
    const bool directe = parLigne && ref.Active() && MappageActif;
    const int pas = Mode == gmPrior ? -1 : 1;
    int n = FLectureEnFindKey ? moteur->NbEnregFindKey(*this) : moteur->NbEnregLecture;
    // A reader walking on from the last batch (a scroll, a read to the end) asks for many rows.
    if (directe && !FLectureEnFindKey && Enreg == FSuiteDuLot && pas == FSensDuLot && FTailleDuLot >= n)
        n = std::min(FTailleDuLot * 2, std::max(n, TKWEReferenceParLigne::KLotMaximal));
    FSuiteDuLot = NoBookmark;
    FTailleDuLot = n;
    FSensDuLot = pas;
    int pos = ViewPositionOf(Enreg);
    // The records asked for, by key text, in the order asked (each key once). The engines mostly
    // give the rows back in key order, the order asked or its reverse (a batch read backwards), so
    // that each row's record is looked for first beside the last found, then among the others:
    // by comparing texts in a batch of a few dozen, by a search in the keys sorted in a larger one.
    struct TDemande {
        QString Cle;
        TBookmark Enreg;
        bool Completee = false;
    };
    constexpr int KLotSansIndex = 64;
    std::vector<TDemande> liste;
    liste.reserve(size_t(std::max(n, 1)));
    const bool indexee = n > KLotSansIndex;
    std::vector<size_t> ordre;   // indexee: the positions in liste by key text
    QString cle;
    const auto demander = [&](TBookmark b) {
        if (!indexee && std::any_of(liste.begin(), liste.end(), [&cle](const TDemande& e) { return e.Cle == cle; }))
            return;
        liste.push_back(TDemande{cle, b});
    };
    std::vector<TBookmark> enregs;
    if (pos < 0) {
        enregs.push_back(Enreg);
    } else {
        const int total = ViewCount();
        for (int k = 0; k < n && pos >= 0 && pos < total; ++k, pos += pas) {
            const TBookmark b = ViewRecordAt(pos);
            if (RecordTag(b) != 0)
                continue;
            enregs.push_back(b);
        }
        if (pos >= 0 && pos < total)
            FSuiteDuLot = ViewRecordAt(pos);
    }
    // A batch of dense integer keys that the engine reads as a range of the key is given as that
    // range alone: its key texts are made only if a row is not the one expected.
    std::optional<std::pair<qint64, qint64>> plage;
    if (directe && parLigne->LitParPlages)
        plage = PlageEntiere(enregs);
    bool textes = !plage;
    for (const TBookmark b : enregs) {
        if (plage)
            liste.push_back(TDemande{QString(), b});
        else {
            ObtenirCleEnreg(b, cle);
            demander(b);
        }
    }
    // The key texts of the records asked for, when the batch went as its range.
    const auto assurerTextes = [&] {
        if (textes)
            return;
        for (TDemande& d : liste)
            ObtenirCleEnreg(d.Enreg, d.Cle);
        textes = true;
    };
    bool trie = false;
    const auto trier = [&] {
        ordre.resize(liste.size());
        for (size_t i = 0; i < ordre.size(); ++i)
            ordre[i] = i;
        std::stable_sort(ordre.begin(), ordre.end(), [&liste](size_t a, size_t b) { return liste[a].Cle < liste[b].Cle; });
        trie = true;
    };
    // Records of a key of one integer field whose values strictly increase or decrease along the
    // batch (a walk through the key's order) hold each key text once: the sorted list is only
    // made if a row is not the one expected.
    const auto clesEntieresOrdonnees = [&] {
        if (ChampsCle().size() != 1)
            return false;
        if (!TypeEntier(ChampsCle()[0]->DataType()))
            return false;
        const int colonne = ChampsCle()[0]->FieldNo() - 1;
        int sens = 0;
        const int64_t* precedente = nullptr;
        for (const TDemande& d : liste) {
            const int64_t* v = std::get_if<int64_t>(&RecordValue(d.Enreg, colonne));
            if (!v)
                return false;
            if (precedente) {
                if (*v == *precedente || (sens != 0 && (*v > *precedente ? 1 : -1) != sens))
                    return false;
                sens = *v > *precedente ? 1 : -1;
            }
            precedente = v;
        }
        return true;
    };
    if (indexee && !clesEntieresOrdonnees()) {
        // Each key once: the first record of a key text is the one asked for.
        trier();
        bool double_ = false;
        for (size_t i = 1; i < ordre.size(); ++i)
            if (liste[ordre[i]].Cle == liste[ordre[i - 1]].Cle) {
                liste[ordre[i]].Enreg = NoBookmark;
                double_ = true;
            }
        if (double_) {
            liste.erase(std::remove_if(liste.begin(), liste.end(), [](const TDemande& d) { return d.Enreg == NoBookmark; }),
                        liste.end());
            trier();
        }
    }
    TStringList cles;
    if (!plage)
        for (const TDemande& d : liste)
            cles.Add(d.Cle);
    size_t suivante = 0;   // where the next row's record is looked for first (two before: rows in reverse)
    if (!directe) {
        ref.RunFill([&] { moteur->RecupererEnregistrements(*this, &ref, FChampsClePrimaire, cles); });
        if (!MappageActif)
            CalculerMappage();
    }
    std::vector<TField*> champsCleRef;
    for (const QString& c : NomsChampsCle())
        champsCleRef.push_back(ref.FieldByName(c));
    const bool clesRognees = ClesRognees();
    // Key fields of the same types here and in the reference: equal stored values give equal key
    // texts, so that the record expected next is recognised by its values without a text.
    std::vector<int> colonnesCle;
    for (const TField* f : ChampsCle())
        colonnesCle.push_back(f->FieldNo() - 1);
    bool parValeurs = colonnesCle.size() == champsCleRef.size();
    for (size_t k = 0; parValeurs && k < colonnesCle.size(); ++k)
        parValeurs = champsCleRef[k]->DataType() == ChampsCle()[k]->DataType();
    std::vector<TField*> sources;
    for (const TColonneCompletee& c : FColonnesCompletees)
        sources.push_back(ref.Fields()[c.Reference]);
    // The trimming of the texts, by the dataset's rule of the moment (see ObtenirValeurChamp).
    for (size_t k = 0; k < FColonnesCompletees.size(); ++k) {
        TColonneCompletee& c = FColonnesCompletees[k];
        if (c.Genre == TColonneCompletee::gcTexte) {
            const TField* cible = Fields()[c.Champ];
            c.Rogner = (sources[k]->DataType() == ftString || sources[k]->DataType() == ftWideString)
                       && cible->Size() > 1 && !IgnorerTrimRight && !IgnorerTrimRightSurChamp(cible->FieldName());
        }
    }
    std::vector<std::pair<int, TFieldValue>> colonnes;
    colonnes.reserve(FColonnesCompletees.size());
    // A row given cell by cell (LigneBrute) is taken straight from the engine's row when each
    // value it needs is one the reference's field would store without a check; otherwise it is
    // written into the reference's fields and read from there. The key values are then read
    // from the row, and the cells of the other columns only checked.
    std::vector<int> champsCleBruts;
    for (const TField* f : champsCleRef)
        champsCleBruts.push_back(f ? f->Index() : -1);
    std::vector<TFieldValue> clesBrutes(champsCleBruts.size());
    std::vector<int> champsVerifies;
    if (directe) {
        std::vector<bool> lus(size_t(ref.FieldCount()), false);
        for (const TColonneCompletee& c : FColonnesCompletees)
            lus[size_t(c.Reference)] = true;
        for (const int k : champsCleBruts)
            if (k >= 0)
                lus[size_t(k)] = true;
        for (int i = 0; i < ref.FieldCount(); ++i)
            if (!lus[size_t(i)])
                champsVerifies.push_back(i);
    }
    bool brute = false;   // the key values of the current row are in clesBrutes
    const auto valeurCle = [&](size_t k) -> const TFieldValue& { return brute ? clesBrutes[k] : champsCleRef[k]->GetData(); };
    // The reference's current row into the record of its key.
    const auto memesValeurs = [&](size_t i) {
        if (!parValeurs || i >= liste.size() || liste[i].Completee)
            return false;
        for (size_t k = 0; k < colonnesCle.size(); ++k)
            if (!(valeurCle(k) == RecordValue(liste[i].Enreg, colonnesCle[k])))
                return false;
        return true;
    };
    // The value of the row's k-th completed column into v (null before), from the engine's row:
    // false when it is not taken over as it is.
    const auto valeurBrute = [&](TKWEReferenceParLigne::TLigneBrute& l, size_t k, TFieldValue& v) {
        const TColonneCompletee& c = FColonnesCompletees[k];
        bool ok = false;
        if (c.Genre == TColonneCompletee::gcCopie) {
            ok = l.Valeur(c.Reference, &v) && ValeurTenueTelleQuelle(sources[k]->DataType(), v);
        } else if (c.Genre == TColonneCompletee::gcTexte) {
            const char* texte = nullptr;
            int octets = 0;
            ok = l.Utf8(c.Reference, texte, octets)
                 && TexteUtf8Repris(texte, octets, sources[k]->DataType(), sources[k]->Size(), c.Rogner, c.Taille,
                                    FColonnesCompletees[k].Textes, v);
            if (!ok) {
                TFieldValue stockee;
                ok = l.Valeur(c.Reference, &stockee) && TexteRepris(stockee, c.Rogner, c.Taille, v);
            }
        } else if (c.Genre == TColonneCompletee::gcConversion && TypeNonTexte(sources[k]->DataType())) {
            // The engine's value of a field that is not a text: its stored value as a variant.
            // A value the field refuses goes through the reference's fields, which fail first
            // on a value of another column that they refuse.
            TFieldValue stockee;
            if (l.Valeur(c.Reference, &stockee)) {
                try {
                    v = Fields()[c.Champ]->ConvertVariant(IsNullValue(stockee) ? Variant::Null()
                                                                               : sources[k]->StoredValueAsVariant(stockee));
                    ok = true;
                } catch (const std::exception&) {
                }
            }
        }
        return ok;
    };
    // The values of the row's completed columns into colonnes: false when one of them is not
    // taken over as it is.
    const auto valeursBrutes = [&](TKWEReferenceParLigne::TLigneBrute& l) {
        colonnes.clear();
        for (size_t k = 0; k < FColonnesCompletees.size(); ++k) {
            TFieldValue v;
            if (!valeurBrute(l, k, v))
                return false;
            colonnes.emplace_back(FColonnesCompletees[k].Colonne, std::move(v));
        }
        return true;
    };
    // Columns that no index, range, link or filter reads: each value is converted once, straight
    // into its column of the record's row, made complete first. A value not taken over as it
    // is leaves the columns null again, for the row to go through the reference's fields.
    bool enPlace = false;
    if (directe) {
        std::vector<int> ecrites;
        for (const TColonneCompletee& c : FColonnesCompletees)
            ecrites.push_back(c.Colonne);
        enPlace = StoredValuesInPlace(ecrites);
    }
    const auto valeursEnPlace = [&](TKWEReferenceParLigne::TLigneBrute& l, TBookmark Enreg) {
        TFieldValue* ligne = CompletedStoredRow(Enreg);
        if (!ligne)
            return false;
        for (size_t k = 0; k < FColonnesCompletees.size(); ++k)
            if (!valeurBrute(l, k, ligne[FColonnesCompletees[k].Colonne])) {
                for (size_t j = 0; j <= k; ++j)
                    ligne[FColonnesCompletees[j].Colonne] = TFieldValue();
                return false;
            }
        return true;
    };
    const auto completer = [&] {
        // Each record once: a record completed is not looked for again.
        const auto attendue = [&](size_t i) { return i < liste.size() && !liste[i].Completee && liste[i].Cle == cle; };
        // The record expected next, by its values; else by the row's key text.
        const auto chercher = [&]() -> size_t {
            if (memesValeurs(suivante))
                return suivante;
            assurerTextes();
            cle.resize(0);
            for (size_t k = 0; k < champsCleRef.size(); ++k) {
                AjouterTexteCle(cle, champsCleRef[k], valeurCle(k), clesRognees);
                cle += KSepCle;
            }
            if (attendue(suivante))
                return suivante;
            if (suivante >= 2 && attendue(suivante - 2))
                return suivante - 2;
            if (indexee) {
                if (!trie)
                    trier();
                for (auto i = std::lower_bound(ordre.begin(), ordre.end(), cle,
                                               [&liste](size_t a, const QString& c) { return liste[a].Cle < c; });
                     i != ordre.end() && liste[*i].Cle == cle; ++i)
                    if (attendue(*i))
                        return *i;
                return liste.size();
            }
            for (size_t i = 0; i < liste.size(); ++i)
                if (attendue(i))
                    return i;
            return liste.size();
        };
        TKWEReferenceParLigne::TLigneBrute* l = directe ? parLigne->LigneBrute : nullptr;
        brute = false;
        if (l) {
            brute = parValeurs;
            for (size_t k = 0; brute && k < champsCleBruts.size(); ++k)
                brute = l->Valeur(champsCleBruts[k], &clesBrutes[k]);
            for (size_t k = 0; brute && k < champsVerifies.size(); ++k)
                brute = l->Valeur(champsVerifies[k], nullptr);
            if (!brute) {
                l->RemplirChamps();
                l = nullptr;
            }
        }
        const size_t trouvee = chercher();
        if (trouvee == liste.size()) {
            // The row is written as a read whose rows go through the reference would, with its
            // conversion errors.
            if (l && !std::all_of(FColonnesCompletees.begin(), FColonnesCompletees.end(),
                                  [l](const TColonneCompletee& c) { return l->Valeur(c.Reference, nullptr); }))
                l->RemplirChamps();
            // A row of a range read whole that the batch did not ask for.
            if (parLigne && parLigne->LignesHorsLot)
                return;
            if (l)
                l->RemplirChamps();
            throw TKWEDALException(QStringLiteral("Données incorrectes renvoyées par le moteur  !"));
        }
        const TBookmark enreg = liste[trouvee].Enreg;
        if (l && (enPlace ? valeursEnPlace(*l, enreg) : valeursBrutes(*l))) {
            if (!enPlace)
                SetStoredValues(enreg, colonnes);
            SetRecordTag(enreg, 1);
            liste[trouvee].Completee = true;
            suivante = trouvee + 1;
            return;
        }
        if (l)
            l->RemplirChamps();
        colonnes.clear();
        for (size_t k = 0; k < FColonnesCompletees.size(); ++k) {
            const TColonneCompletee& c = FColonnesCompletees[k];
            TField* source = sources[k];
            TFieldValue v;
            switch (c.Genre) {
            case TColonneCompletee::gcOctets:
                if (!source->IsNull())
                    v = source->GetAsBytes();
                break;
            case TColonneCompletee::gcCopie:
                if (ValeurRepriseTelleQuelle(source->DataType(), source->GetData(), v))
                    break;
                [[fallthrough]];
            case TColonneCompletee::gcTexte:
                if (c.Genre == TColonneCompletee::gcTexte && TexteRepris(source->GetData(), c.Rogner, c.Taille, v))
                    break;
                [[fallthrough]];
            case TColonneCompletee::gcConversion:
                v = Fields()[c.Champ]->ConvertVariant(moteur->ObtenirValeurChamp(*this, &ref, c.Champ, c.Reference));
                break;
            }
            colonnes.emplace_back(c.Colonne, std::move(v));
        }
        SetStoredValues(enreg, colonnes);
        SetRecordTag(enreg, 1);
        liste[trouvee].Completee = true;
        suivante = trouvee + 1;
    };
    try {
        if (directe) {
            parLigne->PlageDuLot = plage;
            ref.RunFill([&] { parLigne->LireParLigne(*this, FChampsClePrimaire, cles, completer); });
            parLigne->PlageDuLot.reset();
        } else
            for (ref.First(); !ref.Eof(); ref.Next())
                completer();
    } catch (...) {
        if (parLigne)
            parLigne->PlageDuLot.reset();
        ref.Close();
        throw;
    }
    // A reference that gives its rows one at a time stays open, emptied, for the next batch.
    if (auto* table = dynamic_cast<TKWEMemTable*>(&ref); parLigne && table) {
        if (!directe)
            table->EmptyTable();
    } else
        ref.Close();
}

// ---- Master and detail ----

void TKWETable::MasterChanged()
{
    if (!Active() || MasterFields().isEmpty()) {
        TKWEDataSet::MasterChanged();
        return;
    }
    TDataSet* maitre = MasterSource() ? MasterSource()->DataSet() : nullptr;
    auto* maitreTable = dynamic_cast<TKWETable*>(maitre);
    if (!maitre || maitre->State() == dsInsert || (maitreTable && maitreTable->DesactiverChargementDetail)
        || EnAlimentation || !maitre->Active() || maitre->IsEmpty()) {
        TKWEDataSet::MasterChanged();
        return;
    }
    // The key of the row shown is kept, to come back to it once the detail rows are there.
    const bool montreDesLignes = ViewCount() > 0 && !FChampsClePrimaire.isEmpty();
    std::vector<Variant> cle;
    if (montreDesLignes)
        for (const QString& c : FChampsClePrimaire.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            cle.push_back(FieldByName(c.trimmed())->AsVariant());
    TKWEDataSet::MasterChanged();
    // A master row whose Post is inserting it under a new counter has no detail row to read.
    const QStringList champsMaitre = SplitFieldNames(MasterFields());
    const bool maitreNeuf = DetailParCompteurMaitre && maitreTable && !maitreTable->CompteurInsere().IsClear()
        && champsMaitre.size() == 1
        && SameName(champsMaitre[0], maitreTable->ChampAutoInc())
        && maitre->FieldByName(maitreTable->ChampAutoInc())->AsVariant() == maitreTable->CompteurInsere();
    if (!maitreNeuf)
        ChargerDetail();
    if (!montreDesLignes || !TKWEMemTable::Locate(FChampsClePrimaire, cle.size() == 1 ? cle[0] : Variant(cle), 0))
        First();
    TDrapeau maj(MiseAJourIndex, true);
    UpdateIndexes();
}

void TKWETable::ChargerDetail()
{
    if (!IsEmpty() || FModeChargement == mcComplet || DesactiverChargementDetail)
        return;
    if (MasterFields().isEmpty())
        throw TKWEDALException(
            QStringLiteral("La propriété \"MasterFields\" n'a pas été indiqué pour la table %1 !").arg(NomComposantOuTable()));
    TDataSet* maitre = MasterSource()->DataSet();
    const QStringList champsMaitre = SplitFieldNames(MasterFields());
    QStringList champsDetail = SplitFieldNames(DetailFields());
    if (champsDetail.isEmpty())
        champsDetail = SplitFieldNames(IndexFieldNames());
    std::vector<Variant> valeurs;
    QStringList noms;
    for (int i = 0; i < champsMaitre.size() && i < champsDetail.size(); ++i) {
        valeurs.push_back(maitre->FieldByName(champsMaitre[i])->AsVariant());
        noms << champsDetail[i];
    }
    Variant v(valeurs);
    TDrapeau alimentation(EnAlimentation, true);
    auto evenements = DesactiverEvenements();
    try {
        DataBase()->Moteur()->RenseignerTableDetail(*this, noms.join(QLatin1Char(';')), v);
    } catch (...) {
        RestaurerEvenements(std::move(evenements));
        throw;
    }
    RestaurerEvenements(std::move(evenements));
    // Detail rows arrive with all their columns.
    for (int p = 0; p < ViewCount(); ++p)
        SetRecordTag(ViewRecordAt(p), 1);
}

// ---- Filtering ----

void TKWETable::SetFiltered(bool Valeur)
{
    if (Valeur && !Filtered() && Active() && FModeChargement != mcComplet && !FiltreeAvantOuverture) {
        Tracer(QStringLiteral("SetFiltered"), QStringLiteral("Changement du mode de chargement en mcComplet"));
        FModeChargement = mcComplet;
        Close();
        Open();
    }
    TKWEDataSet::SetFiltered(Valeur);
}

// ---- Copy from another dataset ----

void TKWETable::CheckLoadFromDataSet(TDataSet& Source)
{
    if (!ControlesDeveloppement())
        return;
    auto* t = dynamic_cast<TKWETable*>(&Source);
    if (t && t->ModeChargement() != mcComplet && !t->RemplissageCache)
        throw TKWEDALException(QStringLiteral("Source KWETable \"%1\" du LoadFromDataSet doit être en ModeChargement complet !")
                                   .arg(t->NomComposantOuTable()));
}

void TKWETable::NonConnectee() const
{
    throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
}
