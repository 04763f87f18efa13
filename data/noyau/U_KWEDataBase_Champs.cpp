// Fields, hidden key and index fields, index definitions, defaults and sizes of a dataset, built
// from the structure description of its database.
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataBase_Index.h"
#include "data/noyau/U_KWEDataSet.h"
#include <QHash>

namespace {
// Builds the field objects of a dataset from the description rows of its table, then completes the
// dataset with hidden index and key fields, index definitions, default expressions and text sizes.
// Column types and sizes come from the structure rows, index names and columns from
// PourChaqueIndex, and new fields go through CreerChamp. AjouterIndex declares an index only when
// its columns already have fields, so visible and hidden fields must be created before it. Where
// both locks are needed here, the index lock is taken first.
struct TLigne {
    QString Champ, Type, Defaut;
    int Taille = 0;
};
}   // namespace

// An explicit Table is returned as written, and only the dataset's own name is upper-cased; the
// lookups fold case themselves, so both forms find the same rows.
QString TKWEDataBase::TableDe(TKWEDataSet& DS, const QString& Table) const
{
    return Table.isEmpty() ? DS.NomTable(false).toUpper() : Table;
}

QString TKWEDataBase::NomComposant(TKWEDataSet& DS) const
{
    return DS.Name().isEmpty() ? DS.NomTable(false) : DS.Name();
}

// Ownership of the new field passes to the dataset's field list; the returned pointer is only a
// view of it and must not be deleted by the caller.
TField* TKWEDataBase::CreerChamp(TDataSet& DataSet, TFieldType TypeChamp, const QString& Libelle, const QString& Nom,
                                 int Taille, bool ChampVisible, bool Requis)
{
    // Without an engine the generic field classes are used.
    const bool sqlite = FMoteur && FMoteur->NomMoteur() == QLatin1String("SQLite");
    std::unique_ptr<TField> f;
    switch (TypeChamp) {
    case ftString:
    case ftWideString:
        // The declared size chooses the class: 255 still gives a TStringField, 256 gives a memo
        // field.
        if (Taille < 256)
            f = std::make_unique<TStringField>(Taille);
        else if (sqlite)
            f = std::make_unique<TWideMemoFieldSQLite>();
        else
            f = std::make_unique<TWideMemoField>();
        break;
    case ftSmallint: f = std::make_unique<TSmallintField>(); break;
    case ftInteger:
        if (sqlite)
            f = std::make_unique<TIntegerFieldSQLite>();
        else
            f = std::make_unique<TIntegerField>();
        break;
    case ftWord: f = std::make_unique<TWordField>(); break;
    case ftBoolean: f = std::make_unique<TBooleanField>(); break;
    case ftFloat:
    case ftBCD: f = std::make_unique<TFloatField>(); break;
    case ftCurrency: f = std::make_unique<TCurrencyField>(); break;
    case ftDate:
    case ftDateTime: f = std::make_unique<TDateTimeField>(); break;
    case ftAutoInc: f = std::make_unique<TAutoIncField>(); break;
    case ftBlob: f = std::make_unique<TBlobField>(); break;
    case ftLargeint: f = std::make_unique<TLargeintField>(); break;
    case ftWideMemo:
        if (sqlite)
            f = std::make_unique<TWideMemoFieldSQLite>();
        else
            f = std::make_unique<TWideMemoField>();
        break;
    default: throw TKWEDALException(QStringLiteral("Type de donnée non géré !"));
    }
    f->SetRequired(Requis);
    f->SetDisplayLabel(Libelle);
    f->SetFieldName(Nom);
    // A text of 300 characters is held by a memo field but still receives its declared size of
    // 300; numeric, date and blob fields receive none.
    if (TypeChamp == ftString || TypeChamp == ftWideString || TypeChamp == ftMemo || TypeChamp == ftWideMemo)
        f->SetSize(Taille);
    TField* ajoute = DataSet.Fields().Add(std::move(f));
    ajoute->SetVisible(ChampVisible);
    return ajoute;
}

// Creates one visible, optional field per structure row, in the order of the description, and
// throws when the table has no row.
void TKWEDataBase::CreerChampsPersistantsTable(TKWEDataSet& KWEDataSet)
{
    const QString table = KWEDataSet.NomTable(false);
    std::vector<TLigne> lignes;
    {
        // The rows are copied under the lock because the index they come from can be dropped and
        // rebuilt once the lock is released; the fields are then created from the copy.
        std::lock_guard<std::recursive_mutex> l(FSCStructure);
        const TIndexChamps& x = IndexChamps();
        const auto t = x.Tables.constFind(table.toUpper());
        if (t != x.Tables.constEnd())
            for (const TLigneStructure& r : t->Lignes)
                lignes.push_back({r.Champ, r.Type, QString(), r.Taille.toInt()});
    }
    if (lignes.empty())
        throw TKWEDALException(QStringLiteral("Table \"%1\" inexistante dans la base de données !").arg(table));
    for (const TLigne& l : lignes)
        CreerChamp(KWEDataSet, ObtenirTypeChamp(l.Type), l.Champ, l.Champ, l.Taille, true, false);
}

// Creates the named columns in the order of the list. A name absent from the structure throws,
// unlike in the TStringList overload, which passes over it.
void TKWEDataBase::CreerChampsPersistantsTable(TKWEDataSet& KWEDataSet, const QStringList& Champs)
{
    const QString table = KWEDataSet.NomTable(false).toUpper();
    for (const QString& nom : Champs) {
        TFieldType type = ftUnknown;
        int taille = 0;
        if (!RenseignerInfosChamp(table, nom.toUpper(), type, taille))
            throw TKWEDALException(QStringLiteral("%1: Champ '%2' non trouvé.").arg(NomComposant(KWEDataSet), nom));
        CreerChamp(KWEDataSet, type, nom.toUpper(), nom.toUpper(), taille, true, false);
    }
}

void TKWEDataBase::CreerChampsPersistantsTable(TKWEDataSet& KWEDataSet, const TStringList& ListeChamps)
{
    const QString table = KWEDataSet.NomTable(false).toUpper();
    // Semicolons count as commas, so the text "code;nom" gives the two columns CODE and NOM.
    const QString texte = ListeChamps.CommaText().toUpper().replace(QLatin1Char(';'), QLatin1Char(','));
    for (const QString& brut : texte.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString nom = brut.trimmed();
        TFieldType type = ftUnknown;
        int taille = 0;
        if (RenseignerInfosChamp(table, nom, type, taille))
            CreerChamp(KWEDataSet, type, nom, nom, taille, true, false);
    }
}

void TKWEDataBase::AjouterChampsIndexInvisible(TKWEDataSet& KWEDataSet, const QString& Table)
{
    const QString table = TableDe(KWEDataSet, Table);
    // Held from here on so that the index lock comes before the structure lock, which
    // RenseignerInfosChamp takes below.
    std::lock_guard<std::recursive_mutex> li(FSCIndex);
    QStringList colonnes;
    PourChaqueIndex(table, [&](const QString&, const QString&, const QString&, const QString& champs) {
        for (const QString& c : champs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!colonnes.contains(c, Qt::CaseInsensitive))
                colonnes << c;
    });
    for (const QString& c : colonnes) {
        // A field the dataset already has keeps its visibility; a second one of the same name is
        // not added.
        if (KWEDataSet.FindField(c))
            continue;
        TFieldType type = ftUnknown;
        int taille = 0;
        if (RenseignerInfosChamp(table, c, type, taille))
            CreerChamp(KWEDataSet, type, c, c, taille, false, false);
    }
}

// Adds the columns of the first index marked "P" as invisible fields. The key is mandatory here: a
// table without one throws, and so does a key column missing from the structure, where
// AjouterChampsIndexInvisible just skips the column.
void TKWEDataBase::AjouterChampsClePrimaireInvisible(TKWEDataSet& KWEDataSet, const QString& Table)
{
    const QString table = TableDe(KWEDataSet, Table);
    std::lock_guard<std::recursive_mutex> li(FSCIndex);
    QString cles;
    bool trouve = false;
    PourChaqueIndex(table, [&](const QString&, const QString& p, const QString&, const QString& champs) {
        if (!trouve && p == QLatin1String("P")) {
            cles = champs;
            trouve = true;
        }
    });
    if (!trouve)
        throw TKWEDALException(QStringLiteral("Pas de clé primaire trouvée dans la table: \"%1\" !").arg(table));
    for (const QString& c : cles.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (KWEDataSet.FindField(c))
            continue;
        TFieldType type = ftUnknown;
        int taille = 0;
        if (!RenseignerInfosChamp(table, c, type, taille))
            throw TKWEDALException(
                QStringLiteral("Le champ \"%1\" de la table \"%2\" n'existe pas dans la structure !").arg(c, table));
        CreerChamp(KWEDataSet, type, c, c, taille, false, false);
    }
}

// Declares the described indexes on the dataset one row at a time. A return inside the callback
// skips that index only, and the walk goes on with the next.
void TKWEDataBase::AjouterIndex(TKWEDataSet& KWEDataSet, const QString& Table, bool DeclarerPropUnique)
{
    const QString table = TableDe(KWEDataSet, Table);
    PourChaqueIndex(table, [&](const QString& nom, const QString& prop, const QString& tri, const QString& champs) {
        TIndexDefs& defs = KWEDataSet.IndexDefs();
        int i = defs.IndexOf(nom);
        // The same name over other columns is a stale definition: it is deleted and the name is
        // searched again, so that the code below adds it anew. A definition with the same columns
        // is kept as it is, whatever its options.
        if (i >= 0 && defs.Items(i).Fields.compare(champs, Qt::CaseInsensitive) != 0) {
            KWEDataSet.DeleteIndex(nom);
            i = defs.IndexOf(nom);
        }
        if (i >= 0)
            return;
        const QStringList colonnes = champs.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // One column without a field is enough to leave the whole index undeclared.
        for (const QString& c : colonnes)
            if (!KWEDataSet.FindField(c))
                return;
        // Empty parts are kept here because letters and columns are paired by position. CHAMPS
        // "CODE;NOM" with TRI "A;D;" gives "A", "D" and an empty end, so NOM alone is descending;
        // a missing letter reads as empty, hence ascending.
        const QStringList tris = tri.split(QLatin1Char(';'));
        QStringList descendants;
        for (int k = 0; k < colonnes.size(); ++k)
            if (tris.value(k) == QLatin1String("D") && KWEDataSet.FieldByName(colonnes[k])->DataType() != ftBoolean)
                descendants << colonnes[k];
        TIndexOptions options = 0;
        if (!descendants.isEmpty())
            options |= ixDescending;
        if (prop == QLatin1String("P"))
            options |= ixPrimary;
        // Uniqueness is declared only on request; a primary index otherwise carries ixPrimary
        // without ixUnique.
        if (DeclarerPropUnique && (prop == QLatin1String("P") || prop == QLatin1String("U")))
            options |= ixUnique;
        TIndexDef& d = defs.Add(nom, champs, options);
        // Set before UpdateIndexes, so that the definition is complete when an open dataset takes
        // it into account.
        d.DescFields = descendants.join(QLatin1Char(';'));
        if (KWEDataSet.Active())
            KWEDataSet.UpdateIndexes();
    });
}

void TKWEDataBase::AjouterValeursParDefaut(TKWEDataSet& KWEDataSet)
{
    const QString table = KWEDataSet.NomTable(false).toUpper();
    // Held for the whole loop, since t points into the index that a reload would destroy.
    std::lock_guard<std::recursive_mutex> l(FSCStructure);
    const TIndexChamps& x = IndexChamps();
    // The table's own rows of the description: the first row of a name is the one.
    const auto t = x.Tables.constFind(table);
    if (t == x.Tables.constEnd() || t->Lignes.empty())
        return;
    for (int i = 0; i < KWEDataSet.FieldCount(); ++i) {
        TField* f = KWEDataSet.Fields()[i];
        const auto ligne = t->ParChamp.constFind(f->FieldName().toUpper());
        // Fields unknown to the structure, such as calculated ones, keep the default they have.
        if (ligne == t->ParChamp.constEnd())
            continue;
        const QString defaut = t->Lignes[size_t(*ligne)].Defaut;
        // A boolean gets True for "VRAI" in any case and False for everything else, an empty
        // default included; it therefore never gets NULL.
        if (f->DataType() == ftBoolean)
            f->SetDefaultExpression(defaut.toUpper() == QLatin1String("VRAI") ? QStringLiteral("True")
                                                                               : QStringLiteral("False"));
        else if (defaut.isEmpty() || defaut.toUpper() == QLatin1String("NULL"))
            f->SetDefaultExpression(QStringLiteral("NULL"));
        else if (defaut == QLatin1String("\"\""))
            f->SetDefaultExpression(QString());
        else
            f->SetDefaultExpression(defaut);
    }
}

// Compares the size of the text data fields with the structure. With AutoTailleChamp a differing
// size is corrected, without it the first difference throws; a data field absent from the
// structure throws in both cases.
void TKWEDataBase::AttribuerTailleChamps(TKWEDataSet& KWEDataSet, bool AutoTailleChamp)
{
    const QString table = KWEDataSet.NomTable(false).toUpper();
    for (int i = 0; i < KWEDataSet.FieldCount(); ++i) {
        TField* f = KWEDataSet.Fields()[i];
        if (f->FieldKind() != fkData)
            continue;
        TFieldType type = ftUnknown;
        int taille = 0;
        const bool trouve = RenseignerInfosChamp(table, f->FieldName(), type, taille);
        if (trouve && !IsTextType(f->DataType()))
            continue;   // only texts have a size
        if (!trouve)
            throw TKWEDALException(
                QStringLiteral("%1: Champ '%2' non trouvé.").arg(NomComposant(KWEDataSet), f->FieldName()));
        if (f->Size() == taille)
            continue;
        if (!AutoTailleChamp)
            throw TKWEDALException(QStringLiteral("Champ persistant \"%1\" a une taille incorrecte !").arg(f->FieldName()));
        f->SetSize(taille);
    }
}

// Refuses a calculated field that bears the name of a real column, in any case of letters.
void TKWEDataBase::VerifierNomChampsCalcule(TKWEDataSet& KWEDataSet)
{
    const QString table = KWEDataSet.NomTable(false).toUpper();
    for (int i = 0; i < KWEDataSet.FieldCount(); ++i) {
        TField* f = KWEDataSet.Fields()[i];
        if (f->FieldKind() == fkCalculated && StructureChampExiste(f->FieldName(), table))
            throw TKWEDALException(
                QStringLiteral("Champ calculé \"%1\" a le même nom que un champ de la table \"%2\" !").arg(f->FieldName(), table));
    }
}
