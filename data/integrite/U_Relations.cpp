// Cascades of the integrity tree: deletions depth first, key changes carried one level down.
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"

namespace {
const QString KSep = QStringLiteral("£¤");

// Empty parts are dropped, so a trailing ";" adds no column.
QStringList Colonnes(const QString& Liste)
{
    return Liste.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
}   // namespace

TTableIntegrite::TTableIntegrite(const QString& NomBaseDeDonnees, const QString& NomTableTR, const QString& IndexTR,
                                 const QString& ChampRenommeDetailTR, std::vector<TFieldType> TypeChampsTR,
                                 std::vector<TTableIntegrite*> TablesTR)
    : NomBase(NomBaseDeDonnees), NomTable(NomTableTR), IndexTable(IndexTR), ChampRenommeDetail(ChampRenommeDetailTR),
      TypeChamps(std::move(TypeChampsTR)), ListeTablesReliees(std::move(TablesTR))
{
}

// The database is looked up by name at each call rather than kept as a pointer; an unknown name
// raises instead of returning null.
TKWEDataBase& TTableIntegrite::Base() const
{
    TKWEDataBase* b = TKWEDataBase::ObtenirDataBaseParNom(NomBase);
    if (!b)
        throw TKWEDALException(QStringLiteral("Base de données \"%1\" inconnue !").arg(NomBase));
    return *b;
}

// The columns that select this node's rows: its own key for the row deleted or re-keyed through
// it; under a parent, the columns holding the parent's key.
QStringList TTableIntegrite::ColonnesSous(TTableIntegrite* Parent) const
{
    if (!Parent)
        return Colonnes(IndexTable);
    if (!ChampRenommeDetail.isEmpty())
        return Colonnes(ChampRenommeDetail);
    return Colonnes(Parent->IndexTable);
}

// The types follow the same choice as ColonnesSous, so index i names a column and its type in both
// lists. Under a parent they are the parent's key types, even when the columns holding that key
// have another name here.
std::vector<TFieldType> TTableIntegrite::TypesSous(TTableIntegrite* Parent) const
{
    return Parent ? Parent->TypeChamps : TypeChamps;
}

// Each group becomes one parenthesised block and the blocks are joined by OR. With columns A and
// B, the groups 1£¤2 and 3£¤4 select the rows where A is 1 and B is 2, or A is 3 and B is 4. A
// column without a known type is treated as a string, and a missing value as an empty one.
QString TTableIntegrite::ConstruireClauseWhere(const QStringList& Groupes, TTableIntegrite* Parent) const
{
    const QStringList colonnes = ColonnesSous(Parent);
    const std::vector<TFieldType> types = TypesSous(Parent);
    QStringList blocs;
    for (const QString& groupe : Groupes) {
        const QStringList valeurs = groupe.split(KSep);
        QStringList termes;
        for (int i = 0; i < colonnes.size(); ++i) {
            const TFieldType type = size_t(i) < types.size() ? types[size_t(i)] : ftString;
            termes << colonnes[i] + QLatin1Char('=') + KWEValSQL::ValeurChamp(type, valeurs.value(i));
        }
        blocs << QLatin1Char('(') + termes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return blocs.join(QStringLiteral(" OR "));
}

void TTableIntegrite::Supprimer(const QStringList& ValeursASupp, TTableIntegrite* TableIntegriteParent)
{
    // An empty list would leave nothing after WHERE, so it ends here before any statement is
    // built.
    if (ValeursASupp.isEmpty())
        return;
    const QString where = ConstruireClauseWhere(ValeursASupp, TableIntegriteParent);
    TKWEDataBase& base = Base();
    // Under a parent, the values received are the parent's key, while the dependants need the keys
    // of this table's own rows. These are read first, which must happen before the rows are
    // deleted. A node without dependants skips the query.
    if (TableIntegriteParent && !ListeTablesReliees.empty()) {
        TKWEQuery q;
        q.SetDataBase(&base);
        q.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                     .arg(Colonnes(IndexTable).join(QLatin1Char(',')), NomTable, where));
        q.Open();
        QStringList page;
        auto envoyer = [&] {
            if (page.isEmpty())
                return;
            // Passing this as parent makes each dependant match the page against its columns
            // holding this table's key.
            for (TTableIntegrite* d : ListeTablesReliees)
                d->Supprimer(page, this);
            page.clear();
        };
        q.First();
        while (!q.Eof()) {
            QStringList valeurs;
            // A null is kept as an empty value so that the following ones stay aligned with their
            // key columns.
            for (int i = 0; i < q.FieldCount(); ++i)
                valeurs << (q.Fields()[i]->IsNull() ? QString() : q.Fields()[i]->AsString());
            page << valeurs.join(KSep);
            // Paging bounds the number of OR blocks in each dependant's statement: 450 rows go
            // down as pages of 200, 200 and 50.
            if (page.size() == KTaillePage)
                envoyer();
            q.Next();
        }
        // The last page is usually incomplete and is sent here; envoyer does nothing if it is
        // empty.
        envoyer();
    } else if (!TableIntegriteParent)
        for (TTableIntegrite* d : ListeTablesReliees)
            d->Supprimer(ValeursASupp, this);
    // This table's rows go last, once the dependants' are gone, using the condition built at the
    // start.
    TKWEQuery suppression;
    suppression.SetDataBase(&base);
    suppression.SetSQL(QStringLiteral("DELETE * FROM %1 WHERE %2").arg(NomTable, where));
    suppression.ExecSQL();
}

void TTableIntegrite::Modifier(const QString& ValeurOrigine, const QString& NouvelleValeur,
                               TTableIntegrite* TableIntegriteParent)
{
    if (ValeurOrigine == NouvelleValeur)
        return;
    // Equal separator counts mean equal numbers of values, so old and new pair up by position.
    // Changing a two-part key into a single value raises here, before any row is touched.
    if (ValeurOrigine.count(KSep) != NouvelleValeur.count(KSep))
        throw Exception(QStringLiteral("Modification impossible : le nombre de données diffèrent"));
    const QStringList anciennes = ValeurOrigine.split(KSep), nouvelles = NouvelleValeur.split(KSep);
    // The key columns that hold the values (a dependent holds its parent's key in its first
    // columns), each with its own type.
    const QStringList colonnes = ColonnesSous(TableIntegriteParent).mid(0, anciennes.size());
    // The column list was cut from its start, so the types still match by index.
    const std::vector<TFieldType> types = TypesSous(TableIntegriteParent);
    QStringList set, where;
    // The same columns serve both lists: the new values go to SET and the old ones to WHERE.
    // Changing A£¤1 into B£¤1 on columns X and Y sets X to B and Y to 1 where X is A and Y is 1.
    for (int i = 0; i < colonnes.size(); ++i) {
        const TFieldType type = size_t(i) < types.size() ? types[size_t(i)] : ftString;
        set << colonnes[i] + QLatin1Char('=') + KWEValSQL::ValeurChamp(type, nouvelles.value(i));
        where << colonnes[i] + QLatin1Char('=') + KWEValSQL::ValeurChamp(type, anciennes.value(i));
    }
    TKWEQuery q;
    q.SetDataBase(&Base());
    q.SetSQL(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                 .arg(NomTable, set.join(QStringLiteral(", ")), QLatin1Char('(') + where.join(QStringLiteral(" AND ")) + QLatin1Char(')')));
    q.ExecSQL();
    // This table is updated before its dependants, the reverse of the order used by Supprimer.
    if (!TableIntegriteParent)
        for (TTableIntegrite* d : ListeTablesReliees)
            d->Modifier(ValeurOrigine, NouvelleValeur, this);
}

TIntegritesBase::TIntegritesBase(TKWEDataBase& KWEDataBase) : FDataBase(KWEDataBase)
{
    // AjouterRelation reads primary keys and column types from the database, so the rules can only
    // be built on an open connection. The reference is kept, so the database must outlive this
    // object.
    if (!KWEDataBase.Connected())
        throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
}

TIntegritesBase::~TIntegritesBase() = default;

TTableIntegrite* TIntegritesBase::Noeud(const QString& Cle) const
{
    // Keys are stored in upper case, which makes the lookup ignore case.
    auto it = FListeTablesIntegrite.find(Cle.toUpper());
    return it == FListeTablesIntegrite.end() ? nullptr : it->second.get();
}

TTableIntegrite* TIntegritesBase::AjouterRelation(const QString& Cle, const std::vector<TTableIntegrite*>& Tables,
                                                        const QString& ChampRenommeDetail)
{
    // A key already registered returns its node unchanged: the dependants and renamed columns
    // given in this call are not applied to it.
    if (TTableIntegrite* existant = Noeud(Cle))
        return existant;
    // A suffix lets one table have several nodes with different dependants: CLIENT and CLIENT__2
    // both read the key of table CLIENT.
    const QString table = Cle.section(QStringLiteral("__"), 0, 0);
    const QString cles = FDataBase.ObtenirChampsClePrimaire(table);
    std::vector<TFieldType> types;
    for (const QString& c : Colonnes(cles))
        types.push_back(FDataBase.ObtenirTypeChamp(table, c));
    // A table without a primary key still gets one type, so TypeChamps is never empty for nodes
    // built here.
    if (types.empty())
        types.push_back(ftUnknown);
    auto noeud = std::make_unique<TTableIntegrite>(FDataBase.DatabaseName(), table, cles, ChampRenommeDetail,
                                                   std::move(types), Tables);
    // The pointer is taken before ownership moves to the map; it stays valid as long as the map
    // keeps the node, which lets other nodes list it as a dependant.
    TTableIntegrite* brut = noeud.get();
    FListeTablesIntegrite.emplace(Cle.toUpper(), std::move(noeud));
    return brut;
}

void ExecuterDansBlocTransactionnel(TKWEDataBase& Base, const std::function<void()>& Travail)
{
    if (!Base.Moteur())
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(Base.DatabaseName()));
    // Ownership is decided before the work starts, since the engine's state afterwards would no
    // longer tell who opened the block.
    const bool proprietaire = !Base.Moteur()->BlocTransactionnelActif();
    if (proprietaire)
        Base.DebutBlocTransactionnel(false);
    try {
        Travail();
    } catch (...) {
        if (proprietaire)
            Base.AnnulerBlocTransactionnel();
        // The exception goes on to the caller even in a nested call, so the owner of the outer
        // block sees the failure and can drop the whole.
        throw;
    }
    if (proprietaire)
        Base.FinBlocTransactionnel();
}
