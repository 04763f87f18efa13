// The statements of the SQL builder: INSERT, UPDATE, DELETE and SELECT with its FROM, joins and
// join terms.
#include "data/sql/U_KWEQueryBuilder_Interne.h"

namespace {

// Tests for an empty name first so that a forgotten column raises its own message. A non-empty
// name then goes to VerifierIdentifiantSQL, because column names are written into the statement as
// plain text, not as quoted values.
void ExigerColonne(const QString& pColumn)
{
    if (pColumn.isEmpty())
        throw Exception(QStringLiteral("The column can not be empty!"));
    VerifierIdentifiantSQL(pColumn);
}

// Checks the name before the table object is built from it. The INSERT, UPDATE and DELETE
// overloads that take a table name as text go through here.
std::shared_ptr<ISQLTable> TableVerifiee(const QString& pName)
{
    VerifierIdentifiantSQL(pName);
    return KWEQueryBuilder::Table(pName);
}

}   // namespace

// ---- Columns and values of INSERT and UPDATE ----

void TSQLColonnesValeurs::SetTable(std::shared_ptr<ISQLTable> pTable)
{
    // A null or unnamed table is accepted at this point: the statement then generates an empty
    // text instead of failing here. The check has to come before the move, which leaves pTable
    // null.
    if (pTable && !pTable->Name().isEmpty())
        VerifierIdentifiantSQL(pTable->Name());
    FTable = std::move(pTable);
}

// Adds one entry to each list, so a column and its value share the same index. The name is checked
// before either list changes, so a refused column leaves both lists at their former lengths.
void TSQLColonnesValeurs::Ajouter(const QString& pColumn, std::shared_ptr<ISQLValue> pValue)
{
    ExigerColonne(pColumn);
    FColumns << pColumn;
    FValues.push_back(std::move(pValue));
}

// Replaces the columns but leaves the values alone, so the two counts may differ until values are
// given. VerifierNombres compares them when the statement is generated.
void TSQLColonnesValeurs::Colonnes(const QStringList& pColumns)
{
    FColumns.clear();
    for (const QString& c : pColumns) {
        ExigerColonne(c);
        FColumns << c;
    }
}

// The columns must be set first, since each value is built with the column name at its index. With
// three columns, four values throw here, while two are accepted here and make VerifierNombres
// throw at generation.
void TSQLColonnesValeurs::Valeurs(const std::vector<Variant>& pValues)
{
    if (pValues.size() > size_t(FColumns.size()))
        throw EListError(QStringLiteral("Index de liste hors limites (%1)").arg(FColumns.size()));
    // The new list is built apart and moved in at the end, so an exception while a value is being
    // made leaves FValues as it was.
    SQLValues v;
    for (size_t i = 0; i < pValues.size(); ++i)
        v.push_back(TSQLValue::Nouvelle(pValues[i], FColumns.at(qsizetype(i))));
    FValues = std::move(v);
}

// Both Generer methods that use these lists call this first. UPDATE depends on it, because it
// reads the values with the index of its column loop.
void TSQLColonnesValeurs::VerifierNombres() const
{
    if (size_t(FColumns.size()) != FValues.size())
        throw ESQLBuilderException(QStringLiteral("Columns count and Values count must be equal!"));
}

// Besides returning the name, this records it in C.Tables. An absent or unnamed table adds no
// entry and gives an empty text, which the callers take as "no statement".
QString TSQLColonnesValeurs::NomTable(TContexteSQL& C) const
{
    if (!FTable || FTable->Name().isEmpty())
        return QString();
    C.Tables << FTable->Name();
    return FTable->Name();
}

// ---- INSERT ----

std::shared_ptr<ISQLInsert> TSQLInsert::Into(const QString& pTable)
{
    FListes.SetTable(TableVerifiee(pTable));
    return Lien<ISQLInsert>(this);
}

// The object form needs no check of its own: SetTable verifies the name if there is one.
std::shared_ptr<ISQLInsert> TSQLInsert::Into(std::shared_ptr<ISQLTable> pTable)
{
    FListes.SetTable(std::move(pTable));
    return Lien<ISQLInsert>(this);
}

std::shared_ptr<ISQLInsert> TSQLInsert::ColumnValue(const QString& pColumn, const Variant& pValue)
{
    // Ajouter checks the name too, but the value is built with the column name before Ajouter
    // runs, so a bad name has to be stopped here.
    ExigerColonne(pColumn);
    return ColumnValue(pColumn, TSQLValue::Nouvelle(pValue, pColumn));
}

std::shared_ptr<ISQLInsert> TSQLInsert::ColumnValue(const QString& pColumn, std::shared_ptr<ISQLValue> pValue)
{
    FListes.Ajouter(pColumn, std::move(pValue));
    return Lien<ISQLInsert>(this);
}

std::shared_ptr<ISQLInsert> TSQLInsert::Columns(const QStringList& pColumns)
{
    FListes.Colonnes(pColumns);
    return Lien<ISQLInsert>(this);
}

// Replaces all values given so far, whereas ColumnValue appends one pair. Call Columns before this
// overload, which matches values to columns by position.
std::shared_ptr<ISQLInsert> TSQLInsert::Values(const std::vector<Variant>& pValues)
{
    FListes.Valeurs(pValues);
    return Lien<ISQLInsert>(this);
}

std::shared_ptr<ISQLInsert> TSQLInsert::Values(const SQLValues& pValues)
{
    FListes.Valeurs(pValues);
    return Lien<ISQLInsert>(this);
}

// The count check precedes the table test, so unequal lists throw even when no table was set. For
// table T, columns A and B and values rendered as 1 and 2, the lines are "Insert Into T", " (A,",
// "  B)", " Values", " (1,", "  2)".
QString TSQLInsert::Generer(TContexteSQL& C) const
{
    FListes.VerifierNombres();
    // Asked for before the values are rendered, so the target table enters C.Tables ahead of
    // whatever rendering a value may add.
    const QString table = FListes.NomTable(C);
    if (table.isEmpty())
        return QString();
    QString r = QStringLiteral("Insert Into ") + table + kCRLF + QStringLiteral(" (");
    const QStringList& colonnes = FListes.Columns();
    for (qsizetype i = 0; i < colonnes.size(); ++i)
        r += (i == 0 ? QString() : QLatin1Char(',') + kCRLF + QStringLiteral("  ")) + colonnes.at(i);
    r += QLatin1Char(')') + kCRLF + QStringLiteral(" Values") + kCRLF + QStringLiteral(" (");
    const SQLValues& valeurs = FListes.Values();
    for (size_t i = 0; i < valeurs.size(); ++i)
        r += (i == 0 ? QString() : QLatin1Char(',') + kCRLF + QStringLiteral("  ")) + Rendre(valeurs[i], C);
    return r + QLatin1Char(')');
}

// ---- UPDATE ----

TSQLUpdate::TSQLUpdate() : FWhere(std::make_unique<TSQLWhere>(this)) {}

// The where clause is held by a unique_ptr and so has no shared owner of its own; the root pointer
// of the statement is passed on to it here.
void TSQLUpdate::AncrerClauses(const std::shared_ptr<TSQL>& Racine)
{
    FWhere->Ancrer(Racine);
}

std::shared_ptr<ISQLUpdate> TSQLUpdate::Table(const QString& pName)
{
    FListes.SetTable(TableVerifiee(pName));
    return Lien<ISQLUpdate>(this);
}

std::shared_ptr<ISQLUpdate> TSQLUpdate::Table(std::shared_ptr<ISQLTable> pTable)
{
    FListes.SetTable(std::move(pTable));
    return Lien<ISQLUpdate>(this);
}

std::shared_ptr<ISQLUpdate> TSQLUpdate::ColumnSetValue(const QString& pColumn, const Variant& pValue)
{
    // As in TSQLInsert::ColumnValue, the name is checked before a value is built with it.
    ExigerColonne(pColumn);
    return ColumnSetValue(pColumn, TSQLValue::Nouvelle(pValue, pColumn));
}

std::shared_ptr<ISQLUpdate> TSQLUpdate::ColumnSetValue(const QString& pColumn, std::shared_ptr<ISQLValue> pValue)
{
    FListes.Ajouter(pColumn, std::move(pValue));
    return Lien<ISQLUpdate>(this);
}

std::shared_ptr<ISQLUpdate> TSQLUpdate::Columns(const QStringList& pColumns)
{
    FListes.Colonnes(pColumns);
    return Lien<ISQLUpdate>(this);
}

// Columns has to be called before this one, for the same positional matching as in
// TSQLInsert::Values.
std::shared_ptr<ISQLUpdate> TSQLUpdate::SetValues(const std::vector<Variant>& pValues)
{
    FListes.Valeurs(pValues);
    return Lien<ISQLUpdate>(this);
}

std::shared_ptr<ISQLUpdate> TSQLUpdate::SetValues(const SQLValues& pValues)
{
    FListes.Valeurs(pValues);
    return Lien<ISQLUpdate>(this);
}

// From here the call chain continues on the clause, not on the update. The clause still belongs to
// this statement.
std::shared_ptr<ISQLWhere> TSQLUpdate::Where()
{
    return Lien<ISQLWhere>(FWhere.get());
}

std::shared_ptr<ISQLWhere> TSQLUpdate::Where(const QString& pColumn)
{
    return FWhere->Column(pColumn);
}

// The given clause is taken in by CopyOf while FWhere stays the same object, so a pointer obtained
// from an earlier Where() still refers to the clause of this statement.
std::shared_ptr<ISQLWhere> TSQLUpdate::Where(std::shared_ptr<ISQLWhere> pWhere)
{
    FWhere->CopyOf(std::move(pWhere));
    return Where();
}

// Writes the statement up to its assignments; FWhere is not rendered here. For table T with A set
// to 1 and B to 2, the lines are "Update T Set", " A = 1,", " B = 2".
QString TSQLUpdate::Generer(TContexteSQL& C) const
{
    FListes.VerifierNombres();
    const QString table = FListes.NomTable(C);
    if (table.isEmpty())
        return QString();
    QString r = QStringLiteral("Update ") + table + QStringLiteral(" Set");
    const QStringList& colonnes = FListes.Columns();
    const SQLValues& valeurs = FListes.Values();
    // The column index also reads valeurs, which is within range because VerifierNombres has found
    // the counts equal.
    for (qsizetype i = 0; i < colonnes.size(); ++i)
        r += (i == 0 ? kCRLF : QLatin1Char(',') + kCRLF) + QLatin1Char(' ') + colonnes.at(i) + QStringLiteral(" = ")
            + Rendre(valeurs[size_t(i)], C);
    return r;
}

// ---- DELETE ----

TSQLDelete::TSQLDelete() : FWhere(std::make_unique<TSQLWhere>(this)) {}

void TSQLDelete::AncrerClauses(const std::shared_ptr<TSQL>& Racine)
{
    FWhere->Ancrer(Racine);
}

std::shared_ptr<ISQLDelete> TSQLDelete::From(const QString& pTable)
{
    FTable = TableVerifiee(pTable);
    return Lien<ISQLDelete>(this);
}

// DELETE has no column lists and holds its table directly, so the name check of
// TSQLColonnesValeurs::SetTable is repeated here, again before the move.
std::shared_ptr<ISQLDelete> TSQLDelete::From(std::shared_ptr<ISQLTable> pTable)
{
    if (pTable && !pTable->Name().isEmpty())
        VerifierIdentifiantSQL(pTable->Name());
    FTable = std::move(pTable);
    return Lien<ISQLDelete>(this);
}

std::shared_ptr<ISQLWhere> TSQLDelete::Where()
{
    return Lien<ISQLWhere>(FWhere.get());
}

std::shared_ptr<ISQLWhere> TSQLDelete::Where(const QString& pColumn)
{
    return FWhere->Column(pColumn);
}

std::shared_ptr<ISQLWhere> TSQLDelete::Where(std::shared_ptr<ISQLWhere> pWhere)
{
    FWhere->CopyOf(std::move(pWhere));
    return Where();
}

// Gives just the "Delete From" part and records the table in C.Tables; FWhere is not rendered
// here. Without a named table the text is empty and nothing is recorded.
QString TSQLDelete::Generer(TContexteSQL& C) const
{
    if (!FTable || FTable->Name().isEmpty())
        return QString();
    C.Tables << FTable->Name();
    return QStringLiteral("Delete From ") + FTable->Name();
}

// ---- Join terms and joins ----

std::shared_ptr<ISQLJoinTerm> TSQLJoinTerm::Left(const Variant& pTerm)
{
    // A term given as a Variant passes through Column() before it is stored, whereas the overload
    // taking an ISQLValue keeps the value as the caller prepared it. Right works the same way.
    return Left(TSQLValue::Nouvelle(pTerm)->Column());
}

std::shared_ptr<ISQLJoinTerm> TSQLJoinTerm::Left(std::shared_ptr<ISQLValue> pTerm)
{
    FLeft = std::move(pTerm);
    return Lien<ISQLJoinTerm>(this);
}

std::shared_ptr<ISQLJoinTerm> TSQLJoinTerm::Op(TSQLOperator pOp)
{
    FOp = pOp;
    return Lien<ISQLJoinTerm>(this);
}

std::shared_ptr<ISQLJoinTerm> TSQLJoinTerm::Right(const Variant& pTerm)
{
    return Right(TSQLValue::Nouvelle(pTerm)->Column());
}

std::shared_ptr<ISQLJoinTerm> TSQLJoinTerm::Right(std::shared_ptr<ISQLValue> pTerm)
{
    FRight = std::move(pTerm);
    return Lien<ISQLJoinTerm>(this);
}

// A term with one side missing gives an empty text. Otherwise both sides are put in parentheses,
// so that terms joined by And and Or stay separate units; spaces around the operator have to come
// from SQLOperators, as none are added here.
QString TSQLJoinTerm::Generer(TContexteSQL& C) const
{
    if (!FLeft || !FRight)
        return QString();
    // The left side is rendered in a statement of its own because C++ does not fix the order in
    // which the operands of + are evaluated. Rendering changes C, so the left side must be
    // finished before the right one starts.
    const QString gauche = Rendre(FLeft, C);
    return QLatin1Char('(') + gauche + QString::fromLatin1(SQLOperators[FOp]) + Rendre(FRight, C) + QLatin1Char(')');
}

TSQLJoin::TSQLJoin(std::shared_ptr<ISQLTable> pTable, TSQLJoinType pType, TSQLConnector pDefaut)
    : FTable(std::move(pTable)), FType(pType)
{
    FConditions.emplace_back(nullptr, pDefaut);
}

std::shared_ptr<ISQLJoin> TSQLJoin::Table(std::shared_ptr<ISQLTable> pTable)
{
    FTable = std::move(pTable);
    return Lien<ISQLJoin>(this);
}

// Once the list holds an entry, this does the same as And. The connector does no harm on the first
// real term, since Generer drops it there.
std::shared_ptr<ISQLJoin> TSQLJoin::Condition(std::shared_ptr<ISQLJoinTerm> pTerm)
{
    if (FConditions.empty()) {
        FConditions.emplace_back(std::move(pTerm), ctNone);
        return Lien<ISQLJoin>(this);
    }
    return And(std::move(pTerm));
}

std::shared_ptr<ISQLJoin> TSQLJoin::And(std::shared_ptr<ISQLJoinTerm> pTerm)
{
    FConditions.emplace_back(std::move(pTerm), ctAnd);
    return Lien<ISQLJoin>(this);
}

std::shared_ptr<ISQLJoin> TSQLJoin::Or(std::shared_ptr<ISQLJoinTerm> pTerm)
{
    FConditions.emplace_back(std::move(pTerm), ctOr);
    return Lien<ISQLJoin>(this);
}

// Gives an empty text without a named table or without any term. A left join on T with terms t1
// and t2, the second added by Or, gives " Left Join T On t1", then a new line with the connector
// text of ctOr followed by t2.
QString TSQLJoin::Generer(TContexteSQL& C) const
{
    if (!FTable)
        return QString();
    // Recorded before the conditions are looked at, so a join that ends up writing nothing still
    // lists its table.
    C.Tables << FTable->Name();
    if (FTable->Name().isEmpty())
        return QString();
    // The first pair, made with the join, holds no term: the conditions start with the first
    // term given, written without its connector.
    QStringList conditions;
    for (const auto& [terme, connecteur] : FConditions) {
        if (!terme)
            continue;
        const QString t = Rendre(terme, C);
        // The test is on the text gathered so far, not on the position in FConditions: entries
        // without a term are skipped, so the first one written is often not the first in the list.
        conditions << (conditions.isEmpty() ? t : KWEQueryBuilder::ConnectorText(connecteur) + t);
    }
    if (conditions.isEmpty())
        return QString();
    QString motCle;
    // Each keyword brings its own spaces on both sides. jtNone leaves motCle empty, and the text
    // then begins with the table name.
    switch (FType) {
    case jtInner: motCle = QStringLiteral(" Join "); break;
    case jtLeft: motCle = QStringLiteral(" Left Join "); break;
    case jtRight: motCle = QStringLiteral(" Right Join "); break;
    case jtFull: motCle = QStringLiteral(" Full Join "); break;
    case jtNone: break;
    }
    return motCle + FTable->Name() + QStringLiteral(" On ") + conditions.join(kCRLF);
}

// ---- SELECT ----

TSQLSelect::TSQLSelect()
    : FGroupBy(std::make_unique<TSQLGroupBy>(this)),
      FHaving(std::make_unique<TSQLHaving>(this)),
      FOrderBy(std::make_unique<TSQLOrderBy>(this)),
      FWhere(std::make_unique<TSQLWhere>(this))
{
}

// Each of the four clauses belongs to this select and needs the root pointer. A clause added to
// the class must be anchored here as well.
void TSQLSelect::AncrerClauses(const std::shared_ptr<TSQL>& Racine)
{
    FGroupBy->Ancrer(Racine);
    FHaving->Ancrer(Racine);
    FOrderBy->Ancrer(Racine);
    FWhere->Ancrer(Racine);
}

std::shared_ptr<ISQLSelect> TSQLSelect::Distinct()
{
    FDistinct = true;
    return Soi();
}

// Drops every column chosen before, sub-selects included. Columns added afterwards are kept and
// follow the "*".
std::shared_ptr<ISQLSelect> TSQLSelect::AllColumns()
{
    FColumns.clear();
    return Column(QStringLiteral("*"));
}

// The text reaches the statement as given, which is what lets AllColumns pass "*" through here.
std::shared_ptr<ISQLSelect> TSQLSelect::Column(const QString& pColumn)
{
    FColumns.push_back(TColumnSelect{pColumn, nullptr, QString()});
    return Soi();
}

// A column is either a text or an SQL object, and Generer uses the object when there is one. The
// object is shared and rendered at generation, so changes made to it after this call still show in
// the statement.
std::shared_ptr<ISQLSelect> TSQLSelect::AjouterColonne(std::shared_ptr<ISQL> pSQL, const QString& pAlias)
{
    FColumns.push_back(TColumnSelect{QString(), std::move(pSQL), pAlias});
    return Soi();
}

std::shared_ptr<ISQLSelect> TSQLSelect::Column(std::shared_ptr<ISQLCoalesce> c) { return AjouterColonne(c, QString()); }
std::shared_ptr<ISQLSelect> TSQLSelect::Column(std::shared_ptr<ISQLAggregate> c) { return AjouterColonne(c, QString()); }
std::shared_ptr<ISQLSelect> TSQLSelect::Column(std::shared_ptr<ISQLCase> c) { return AjouterColonne(c, QString()); }

// Applies to the column added last, so it must follow that column directly; with no column it
// throws. The first non-empty alias wins: after SubSelect(x, "a"), a call to Alias("b") changes
// nothing.
std::shared_ptr<ISQLSelect> TSQLSelect::Alias(const QString& pAlias)
{
    if (FColumns.empty())
        throw EListError(QStringLiteral("Argument hors limites"));
    if (!pAlias.isEmpty() && FColumns.back().Alias.isEmpty())
        FColumns.back().Alias = pAlias;
    return Soi();
}

// These overloads differ in the interface they accept, so a sub-query can be passed from whichever
// clause its call chain ended on. An empty alias can still be filled in by Alias.
std::shared_ptr<ISQLSelect> TSQLSelect::SubSelect(std::shared_ptr<ISQLSelect> x, const QString& a) { return AjouterColonne(x, a); }
std::shared_ptr<ISQLSelect> TSQLSelect::SubSelect(std::shared_ptr<ISQLWhere> x, const QString& a) { return AjouterColonne(x, a); }
std::shared_ptr<ISQLSelect> TSQLSelect::SubSelect(std::shared_ptr<ISQLGroupBy> x, const QString& a) { return AjouterColonne(x, a); }
std::shared_ptr<ISQLSelect> TSQLSelect::SubSelect(std::shared_ptr<ISQLHaving> x, const QString& a) { return AjouterColonne(x, a); }
std::shared_ptr<ISQLSelect> TSQLSelect::SubSelect(std::shared_ptr<ISQLOrderBy> x, const QString& a) { return AjouterColonne(x, a); }

// The other From overloads all end here, and each call replaces the previous source instead of
// adding to it.
std::shared_ptr<ISQLSelect> TSQLSelect::From(const QString& pTable)
{
    FFrom = KWEQueryBuilder::From(KWEQueryBuilder::Table(pTable));
    return Soi();
}

// Wraps each name, then leaves the joining to the overload that takes a vector.
std::shared_ptr<ISQLSelect> TSQLSelect::From(const QStringList& pTables)
{
    std::vector<std::shared_ptr<ISQLFrom>> termes;
    for (const QString& t : pTables)
        termes.push_back(KWEQueryBuilder::From(KWEQueryBuilder::Table(t)));
    return From(termes);
}

// Keeps the table name and builds a new From around it. A null term or one without a table gives
// an empty name, for which Generer returns no statement.
std::shared_ptr<ISQLSelect> TSQLSelect::From(std::shared_ptr<ISQLFrom> pTerm)
{
    const QString nom = pTerm && pTerm->Table() ? pTerm->Table()->Name() : QString();
    return From(nom);
}

// Several sources become one table whose name is the joined text: A and B give "A, B". Generer
// therefore writes " From A, B" and adds that text to C.Tables as a single entry.
std::shared_ptr<ISQLSelect> TSQLSelect::From(const std::vector<std::shared_ptr<ISQLFrom>>& pTerms)
{
    QStringList noms;
    for (const auto& t : pTerms)
        noms << (t && t->Table() ? t->Table()->Name() : QString());
    return From(noms.join(QStringLiteral(", ")));
}

// Joins are written in the order of these calls, which matters when a condition refers to a table
// joined earlier.
std::shared_ptr<ISQLSelect> TSQLSelect::Join(std::shared_ptr<ISQLJoin> pJoin)
{
    FJoinedTables.push_back(std::move(pJoin));
    return Soi();
}

// Shared by the four shortcuts below, which differ in the join type alone; that type selects the
// keyword in TSQLJoin::Generer. The result is the select, so the chain goes on with the statement
// and not with the new join.
std::shared_ptr<ISQLSelect> TSQLSelect::AjouterJoin(const QString& pTable, TSQLJoinType pType, TSQLConnector pCondition)
{
    FJoinedTables.push_back(TSQL::Creer<TSQLJoin>(KWEQueryBuilder::Table(pTable), pType, pCondition));
    return Soi();
}

std::shared_ptr<ISQLSelect> TSQLSelect::Join(const QString& t, TSQLConnector c) { return AjouterJoin(t, jtInner, c); }
std::shared_ptr<ISQLSelect> TSQLSelect::LeftJoin(const QString& t, TSQLConnector c) { return AjouterJoin(t, jtLeft, c); }
std::shared_ptr<ISQLSelect> TSQLSelect::RightJoin(const QString& t, TSQLConnector c) { return AjouterJoin(t, jtRight, c); }
std::shared_ptr<ISQLSelect> TSQLSelect::FullJoin(const QString& t, TSQLConnector c) { return AjouterJoin(t, jtFull, c); }

// Unions pile up in call order and their text closes what Generer writes. As with columns, the
// interface type of x serves just to choose the overload.
std::shared_ptr<ISQLSelect> TSQLSelect::AjouterUnion(TSQLUnionType pType, std::shared_ptr<ISQL> x)
{
    FUnions.Ajouter(pType, std::move(x));
    return Soi();
}

std::shared_ptr<ISQLSelect> TSQLSelect::Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType t) { return AjouterUnion(t, x); }
std::shared_ptr<ISQLSelect> TSQLSelect::Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType t) { return AjouterUnion(t, x); }
std::shared_ptr<ISQLSelect> TSQLSelect::Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType t) { return AjouterUnion(t, x); }
std::shared_ptr<ISQLSelect> TSQLSelect::Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType t) { return AjouterUnion(t, x); }
std::shared_ptr<ISQLSelect> TSQLSelect::Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType t) { return AjouterUnion(t, x); }

std::shared_ptr<ISQLWhere> TSQLSelect::Where()
{
    return Lien<ISQLWhere>(FWhere.get());
}

std::shared_ptr<ISQLWhere> TSQLSelect::Where(const QString& pColumn)
{
    return FWhere->Column(pColumn);
}

// Fills the existing clause, as TSQLUpdate::Where does. The GroupBy, Having and OrderBy overloads
// that take a clause follow the same pattern.
std::shared_ptr<ISQLWhere> TSQLSelect::Where(std::shared_ptr<ISQLWhere> pWhere)
{
    FWhere->CopyOf(std::move(pWhere));
    return Where();
}

// Like Where(), this moves the call chain onto a clause owned by the select.
std::shared_ptr<ISQLGroupBy> TSQLSelect::GroupBy()
{
    return Lien<ISQLGroupBy>(FGroupBy.get());
}

std::shared_ptr<ISQLGroupBy> TSQLSelect::GroupBy(std::shared_ptr<ISQLGroupBy> pGroupBy)
{
    FGroupBy->CopyOf(std::move(pGroupBy));
    return GroupBy();
}

std::shared_ptr<ISQLHaving> TSQLSelect::Having()
{
    return Lien<ISQLHaving>(FHaving.get());
}

std::shared_ptr<ISQLHaving> TSQLSelect::Having(std::shared_ptr<ISQLHaving> pHaving)
{
    FHaving->CopyOf(std::move(pHaving));
    return Having();
}

std::shared_ptr<ISQLOrderBy> TSQLSelect::OrderBy()
{
    return Lien<ISQLOrderBy>(FOrderBy.get());
}

std::shared_ptr<ISQLOrderBy> TSQLSelect::OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy)
{
    FOrderBy->CopyOf(std::move(pOrderBy));
    return OrderBy();
}

// Needs a table name and at least one column, otherwise the text is empty. Distinct with columns A
// and B, the latter with alias X, from T gives the lines "Select Distinct ", " A , B X", " From
// T". The where, group by, having and order by clauses are not rendered here.
QString TSQLSelect::Generer(TContexteSQL& C) const
{
    const QString table = FFrom && FFrom->Table() ? FFrom->Table()->Name() : QString();
    if (FColumns.empty() || table.isEmpty())
        return QString();
    QString r = QStringLiteral("Select ");
    if (FDistinct)
        r += QStringLiteral("Distinct ");
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const TColumnSelect& c = FColumns[i];
        // The first column starts a new line; the following ones stay on it, separated by commas.
        r += i == 0 ? kCRLF : QStringLiteral(",");
        // The space before the alias is written even when there is no alias, hence the blank
        // before the comma in "A , B".
        r += QLatin1Char(' ') + (c.SQL ? Rendre(c.SQL, C) : c.Column) + QLatin1Char(' ') + c.Alias;
    }
    r += kCRLF + QStringLiteral(" From ") + table;
    // Added after the columns are rendered and before the joins, so C.Tables holds tables recorded
    // by sub-selects first, then this one, then the joined ones.
    C.Tables << table;
    for (const auto& j : FJoinedTables)
        r += kCRLF + Rendre(j, C);
    return r + FUnions.Texte(C);
}
