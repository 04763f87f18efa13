// The MySQL engine's reads: datasets filled from results (fields made from the column
// descriptions, each server text converted by the field's type), single records, detail tables,
// and the reference rows of a batch of keys.
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "platform/rtl/SysUtils.h"
#include <QElapsedTimer>

namespace {


// The value of a BIT column (its bytes, most significant first).
int64_t ValeurBit(const QByteArray& Octets)
{
    // An empty value gives 0. The bytes 01 02 give (1 << 8) | 2 = 258.
    int64_t v = 0;
    // The cast to unsigned char matters where char is signed: byte 0x80 would otherwise extend to
    // a negative number and set all the higher bits of the result.
    for (const char c : Octets)
        v = (v << 8) | int64_t(static_cast<unsigned char>(c));
    return v;
}

// True when trailing blanks must be kept, for the whole dataset or for this field alone. A field
// whose dataset is not a TKWEDataSet gives false, so its text is trimmed.
bool SansTrim(const TField& F)
{
    auto* ds = dynamic_cast<TKWEDataSet*>(F.DataSet());
    return ds && (ds->IgnorerTrimRight || ds->IgnorerTrimRightSurChamp(F.FieldName()));
}

// Column i of the current row given to the field, by the field's type.
void Convertir(TKWEDAL& Moteur, TField& F, const TResultatMySQL& R, int i)
{
    // NULL is settled first, so that the conversions below only deal with real values; an empty
    // text would make the number branches throw.
    if (R.EstNull(i)) {
        F.Clear();
        return;
    }
    // A BIT column arrives as raw bytes, not as digits, so it must not reach the text parsing
    // below. A blob field is left out of this branch because it takes the bytes as they are.
    if (R.ColonneBit(i) && F.DataType() != ftBlob) {
        const int64_t v = ValeurBit(R.Octets(i));
        if (F.DataType() == ftBoolean)
            F.SetAsBoolean(v != 0);
        else
            F.SetAsLargeInt(v);
        return;
    }
    const QString texte = R.Texte(i);
    switch (F.DataType()) {
    case ftLargeint: {
        bool ok = false;
        const qlonglong v = texte.trimmed().toLongLong(&ok);
        // An empty text or one with trailing letters fails here too; TransfererEnregistrements
        // catches the error and adds the column's name.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(texte));
        F.SetAsLargeInt(v);
        return;
    }
    case ftFloat: {
        bool ok = false;
        const double v = texte.trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(texte));
        F.SetAsFloat(v);
        return;
    }
    case ftCurrency:
    case ftBCD: F.SetAsCurrency(StrToCurr(texte)); return;
    // A numeric text is true when it is not zero ("2" is true, "0" false); a text that is no whole
    // number is left to the engine's own text assignment.
    case ftBoolean: {
        bool ok = false;
        const qlonglong v = texte.trimmed().toLongLong(&ok);
        if (ok)
            F.SetAsBoolean(v != 0);
        else
            Moteur.AttribuerTexteChamp(F, texte);
        return;
    }
    case ftString:
    case ftWideString:
        // Trailing blanks go only if the field is longer than one character, the value is not
        // exactly one space and no setting keeps them: "AB  " becomes "AB", while " " stays.
        // ObtenirValeurChamp applies the same conditions to reference values; change both
        // together, or equal values would compare as different.
        F.SetAsString(F.Size() > 1 && texte != QLatin1String(" ") && !SansTrim(F) ? TrimRight(texte) : texte);
        return;
    case ftDate:
    case ftDateTime:
    case ftTime: {
        TDateTime d = 0;
        if (!TKWEMoteurMySQL::LireDateHeure(texte, d))
            throw EConvertError(QStringLiteral("'%1' n'est pas une date et heure correcte").arg(texte));
        F.SetAsDateTime(d);
        return;
    }
    case ftBlob: F.SetAsBytes(R.Octets(i)); return;
    case ftMemo:
    // Bytes of a binary column are taken as Latin-1, one character per byte, so that none is lost
    // to a failed decoding.
    case ftWideMemo: F.SetAsString(R.ColonneBinaire(i) ? QString::fromLatin1(R.Octets(i)) : texte); return;
    default: Moteur.AttribuerTexteChamp(F, texte); return;
    }
}


}   // namespace

// The dataset that receives the reference rows, batch after batch. It keeps the adapted SELECT and
// the key names between calls, and is counted in the connection's NbDataSets for as long as it
// lives.
class TRequeteReferenceMySQL : public TKWEDataSet {
public:
    TRequeteReferenceMySQL(std::shared_ptr<TMySQLConnexion> Connexion) : FConnexion(std::move(Connexion))
    {
        // The counter belongs to the connection, which others share, hence the lock here and in
        // the destructor.
        std::lock_guard<std::recursive_mutex> l(FConnexion->Section());
        ++FConnexion->NbDataSets;
    }
    ~TRequeteReferenceMySQL() override
    {
        std::lock_guard<std::recursive_mutex> l(FConnexion->Section());
        --FConnexion->NbDataSets;
    }
    QString NomTable(bool) const override { return Table; }
    // The SELECT without its WHERE, already adapted to the server; LireEnregistrementsReference
    // appends the condition to a copy.
    QString Entete;
    QStringList Cles;
    QString Table;

private:
    // Shared ownership keeps the connection alive until the destructor has lowered its counter.
    std::shared_ptr<TMySQLConnexion> FConnexion;
};

// ---- Filling ----

void TKWEMoteurMySQL::TransfererEnregistrements(TResultatMySQL& Resultat, TKWEDataSet& DataSet)
{
    TCompteursDeLaBase compteurs(DataSet);
    // For each field, the index of its result column, or -1 if it has none. Fields ID, NOM over
    // columns nom, id give {1, 0}.
    std::vector<int> colonnes;
    bool premiere = true;
    while (Resultat.Suivant()) {
        // The names are matched once, on the first row, and the indexes serve all the later rows;
        // the field list must therefore not change during the transfer.
        if (premiere) {
            premiere = false;
            colonnes.assign(size_t(DataSet.FieldCount()), -1);
            for (int f = 0; f < DataSet.FieldCount(); ++f)
                for (int c = 0; c < Resultat.NbColonnes(); ++c)
                    if (Resultat.NomColonne(c).compare(DataSet.Fields()[f]->FieldName(), Qt::CaseInsensitive) == 0) {
                        colonnes[size_t(f)] = c;
                        // If two columns bear the same name, the first one feeds the field.
                        break;
                    }
        }
        DataSet.Append();
        for (size_t f = 0; f < colonnes.size(); ++f) {
            const int c = colonnes[f];
            if (c < 0)
                continue;
            try {
                Convertir(*this, *DataSet.Fields()[int(f)], Resultat, c);
            } catch (const std::exception& e) {
                // The record being appended is abandoned before the error leaves; rows posted
                // earlier stay in the dataset.
                DataSet.Cancel();
                const auto* x = dynamic_cast<const Exception*>(&e);
                throw TKWEDALException(QStringLiteral("Erreur de conversion pour le champ \"%1\"\r\n%2")
                                           .arg(Resultat.NomColonne(c), x ? x->Message() : QString::fromUtf8(e.what())));
            }
        }
        DataSet.Post();
    }
}

void TKWEMoteurMySQL::RemplirDepuisRequete(TKWEDataSet& DataSet, const QString& Requete, bool CreerChampsPersistants)
{
    QElapsedTimer chrono;
    chrono.start();
    // Declared outside the block so that the lock covers the read alone: the rows are converted
    // after it is released.
    std::unique_ptr<TResultatMySQL> r;
    {
        auto verrou = PrendreSection();
        r = Connexion().Lire(Requete);
    }
    if (KWELog::EstActive())
        KWELog::Ecrire(QStringLiteral("TKWEMoteurMySQL.CreerMySQLAlimentation (tps ouverture)"),
                       TKWEDataSet::TexteDuree(chrono.elapsed()));
    RemplirDepuisResultat(DataSet, *r, CreerChampsPersistants);
}

void TKWEMoteurMySQL::RemplirDepuisResultat(TKWEDataSet& DataSet, TResultatMySQL& Resultat, bool CreerChampsPersistants)
{
    TResultatMySQL* r = &Resultat;
    const int n = r->NbColonnes();
    if (n > 1024)
        throw TKWEDALException(QStringLiteral("Trop de champs dans le résultat (%1) !").arg(n));
    // Fields are only created while the dataset is closed; an open one keeps the fields it has and
    // simply receives more rows.
    if (CreerChampsPersistants && !DataSet.Active()) {
        TKWEDataBase* base = DataSet.DataBase() ? DataSet.DataBase() : KWEDataBaseReliee();
        for (int i = 0; i < n; ++i) {
            const QString nom = r->NomColonne(i);
            // A field already defined keeps its type and size. This also gives a repeated column
            // name a single field.
            if (DataSet.FindField(nom))
                continue;
            int taille = 0;
            TFieldType type = r->TypeColonne(i, taille);
            bool requis = r->ColonneRequise(i);
            // The server's integer type does not tell a flag from a number, so the base is asked
            // by column name.
            if (base && (type == ftLargeint || type == ftInteger || type == ftSmallint) && base->ChampBoolean(nom))
                type = ftBoolean;
            if (type == ftWideMemo || type == ftBlob)
                requis = false;
            if (base)
                base->CreerChamp(DataSet, type, nom, nom, taille, true, requis);
            else
                DataSet.AddField(nom, type, taille)->SetRequired(requis);
        }
        DataSet.ChampsPersistantsExiste = false;
    }
    if (!DataSet.Active())
        DataSet.Open();
    TransfererEnregistrements(*r, DataSet);
}

void TKWEMoteurMySQL::AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants)
{
    auto& ds = dynamic_cast<TKWEDataSet&>(DataSet);
    // LireLie leaves its result here just before it asks for the filling. Moving it out means it
    // serves once and is freed even if the filling throws.
    if (FResultatLie) {
        const std::unique_ptr<TResultatMySQL> r = std::move(FResultatLie);
        RemplirDepuisResultat(ds, *r, CreerChampsPersistants);
        return;
    }
    // A copy is adapted and escaped, so FRequeteSelect stays as it was and a second filling does
    // not rewrite it twice.
    QString requete = FRequeteSelect;
    if (!FRequeteSelectAdaptee) {
        AdapterRequete(requete);
        Echapper(requete);
    }
    RemplirDepuisRequete(ds, requete, CreerChampsPersistants);
}

// ---- Single records and detail tables ----

namespace {
// The rows of a read, whole, moved into a dataset by the engine's transfer.
class TLignesMySQL : public TKWEDAL::TLignesLues {
public:
    TLignesMySQL(std::unique_ptr<TResultatMySQL> Resultat, std::function<void(TResultatMySQL&, TKWEDataSet&)> Transfert)
        : FResultat(std::move(Resultat)), FTransfert(std::move(Transfert))
    {
    }
    int NbLignes() override { return int(FResultat->NbLignes()); }
    void Transferer(TKWEDataSet& KWEDataSet) override
    {
        // Unlike RemplirDepuisResultat, no field is created from the result: columns without a
        // matching field are ignored.
        if (!KWEDataSet.Active())
            KWEDataSet.Open();
        FTransfert(*FResultat, KWEDataSet);
    }

private:
    std::unique_ptr<TResultatMySQL> FResultat;
    std::function<void(TResultatMySQL&, TKWEDataSet&)> FTransfert;
};
}   // namespace

std::unique_ptr<TKWEDAL::TLignesLues> TKWEMoteurMySQL::LireLignes(const QString& Requete)
{
    std::unique_ptr<TResultatMySQL> r;
    {
        auto verrou = PrendreSection();
        r = Connexion().Lire(Requete);
    }
    // The lambda holds the engine's address, so the returned rows must be transferred while the
    // engine still exists.
    return std::make_unique<TLignesMySQL>(std::move(r), [this](TResultatMySQL& Resultat, TKWEDataSet& ds) {
        TransfererEnregistrements(Resultat, ds);
    });
}

Variant TKWEMoteurMySQL::ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, int NoKWEDataSetChamp,
                                            int NoDataSetChamp)
{
    TField* source = DataSetReference->Fields()[NoDataSetChamp];
    if (source->IsNull())
        return Variant::Null();
    switch (source->DataType()) {
    // A large integer is handed over as its text, not as a number.
    case ftLargeint: return Variant(source->AsString());
    case ftBoolean: return Variant(source->AsBoolean());
    case ftString:
    case ftWideString: {
        TField* cible = KWEDataSet.Fields()[NoKWEDataSetChamp];
        const QString v = source->AsString();
        if (cible->Size() > 1 && !KWEDataSet.IgnorerTrimRight && !KWEDataSet.IgnorerTrimRightSurChamp(cible->FieldName()))
            return Variant(v == QLatin1String(" ") ? v : TrimRight(v));
        return Variant(v);
    }
    default: return source->AsVariant();
    }
}

// ---- Reference rows of a batch of keys ----

std::unique_ptr<TDataSet> TKWEMoteurMySQL::ObtenirDataSetReference(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire)
{
    auto ref = std::make_unique<TRequeteReferenceMySQL>(MySQLDataBase());
    ref->Table = KWEDataSet.NomTable(false);
    ref->SetDataBase(KWEDataSet.DataBase());
    // "ID; LIGNE" gives the two keys ID and LIGNE, in the order in which the key values must come.
    ref->Cles = ChampsClePrimaire.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& c : ref->Cles)
        c = c.trimmed();
    ref->Entete = ConstruireRequeteSelect(KWEDataSet, QString(), false);
    AdapterRequete(ref->Entete);
    return ref;
}

void TKWEMoteurMySQL::RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                               const QString& /*ChampsClePrimaire*/, const TStringList& ValeurClesPrimaires)
{
    LireEnregistrementsReference(KWEDataSet, DataSetReference, ValeurClesPrimaires, false);
}

void TKWEMoteurMySQL::RecupererEnregistrementsPourEcrire(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                                         const QString& /*ChampsClePrimaire*/,
                                                         const TStringList& ValeurClesPrimaires)
{
    LireEnregistrementsReference(KWEDataSet, DataSetReference, ValeurClesPrimaires, true);
}

void TKWEMoteurMySQL::LireEnregistrementsReference(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                                   const TStringList& ValeurClesPrimaires, bool PourEcrire)
{
    // Only a dataset made by ObtenirDataSetReference carries the SELECT and the keys needed here.
    auto* ref = dynamic_cast<TRequeteReferenceMySQL*>(DataSetReference);
    if (!ref)
        throw TKWEDALException(QStringLiteral("Requête de référence absente !"));
    // The key values become literals escaped by the connection (each escape under its lock).
    TMySQLConnexion& c = Connexion();
    QStringList groupes;
    // There are always NbEnregLecture groups, whatever the number of keys given. The spare ones
    // compare with NULL, which is never true in SQL and so matches no row; keys beyond
    // NbEnregLecture are not read.
    for (int n = 0; n < NbEnregLecture; ++n) {
        const QStringList v = n < ValeurClesPrimaires.Count() ? ValeurClesPrimaires[n].split(KSepCle) : QStringList();
        QStringList termes;
        for (int k = 0; k < ref->Cles.size(); ++k) {
            QString litteral = QStringLiteral("NULL");
            if (n < ValeurClesPrimaires.Count()) {
                // A key part absent from the text comes out as an empty string.
                const QString x = v.value(k);
                TField* f = KWEDataSet.FindField(ref->Cles[k]);
                const TFieldType type = f ? f->DataType() : ftString;
                if (type == ftBoolean)
                    litteral = x.toUpper() == QLatin1String("VRAI") ? QStringLiteral("1") : QStringLiteral("0");
                else if (type == ftDate || type == ftDateTime) {
                    // The key text of a date is its number of days; a display text is still read.
                    bool nombre = false;
                    const double jours = x.toDouble(&nombre);
                    const TDateTime d = nombre ? TDateTime(jours)
                                               : x == QLatin1String("30/12/1899") ? TDateTime(0) : StrToDateTime(x);
                    int a = 0, m = 0, j = 0;
                    DecodeDate(d, a, m, j);
                    // Day 0 stands for the zero date: key "0" decodes to 30/12/1899 and is written
                    // with year, month and day 0, whereas key "2" stays 01/01/1900.
                    if (a == 1899 && m == 12 && j == 30)
                        a = m = j = 0;
                    litteral = FormaterDateHeureSQL(a, m, j, d);
                } else
                    litteral = c.Litteral(x);
            }
            // Both markers are replaced in a single call: with chained calls, a "%2" or "%1"
            // inside a key value could be taken for a marker.
            termes << QStringLiteral("%1=%2").arg(ref->Cles[k], litteral);
        }
        groupes << QLatin1Char('(') + termes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    QString requete = ref->Entete + QStringLiteral(" WHERE ") + groupes.join(QStringLiteral(" OR "));
    // Inside a transaction the rows are read as last committed and stay locked until its end,
    // so that what the writer compares them with is still what it overwrites at its commit.
    if (PourEcrire && c.TransactionOuverte())
        requete += QStringLiteral(" FOR UPDATE");
    // The previous batch is closed first, since filling an open dataset would add the new rows
    // after the old ones.
    if (ref->Active())
        ref->Close();
    // The flag is up only during the filling and is lowered on both ways out, error included.
    ref->EnAlimentation = true;
    try {
        RemplirDepuisRequete(*ref, requete, true);
    } catch (...) {
        ref->EnAlimentation = false;
        throw;
    }
    ref->EnAlimentation = false;
}
