// The clauses of the SQL builder: WHERE with its five kinds of conditions, and the trailing
// GROUP BY, HAVING and ORDER BY.
#include "data/sql/U_KWEQueryBuilder_Interne.h"

// ---- ORDER BY ----

void TSQLOrderBy::CopyOf(std::shared_ptr<ISQLOrderBy> pSource)
{
    // The list is built in a local before it replaces FColumnSort, so copying a clause onto itself
    // works, and a null source just empties the list. FSortType and FUnions keep their current
    // content.
    std::vector<TColumnSort> copie = pSource ? pSource->ColumnSort() : std::vector<TColumnSort>();
    FColumnSort = std::move(copie);
}

// Appends, so repeated calls build up the sort list in call order. The stored ctComma is used from
// the second column on.
std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Column(const QString& pColumn, TSQLSort pSortType)
{
    FColumnSort.push_back(TColumnSort{pColumn, pSortType, ctComma});
    return Lien<ISQLOrderBy>(this);
}

std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Columns(const QStringList& pColumns, TSQLSort pSortType)
{
    // Unlike Column, this call replaces the columns gathered so far. Each one is stored with
    // srNone, because the direction goes to the clause-wide FSortType instead.
    FColumnSort.clear();
    for (const QString& c : pColumns)
        FColumnSort.push_back(TColumnSort{c, srNone, ctComma});
    // With srNone an FSortType set earlier by Sort stays in force.
    if (pSortType != srNone)
        Sort(pSortType);
    return Lien<ISQLOrderBy>(this);
}

std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Sort(TSQLSort pSortType)
{
    // FSortType is read only when Generer runs, so Sort may be called before or after the columns
    // are added.
    FSortType = pSortType;
    return Lien<ISQLOrderBy>(this);
}

// Common end of the five Union overloads, which differ only in the interface they accept. FUnions
// holds the added queries, and Generer writes them after the columns.
std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x)
{
    FUnions.Ajouter(pType, std::move(x));
    return Lien<ISQLOrderBy>(this);
}

std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLOrderBy> TSQLOrderBy::Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType t) { return Ajouter(t, x); }

// Text from TexteOwner comes first, then the columns, then the unions. With columns A and B the
// middle part is " Order By A", the connector text and " B", each name followed by its sort text.
// With no column, the keyword is left out as well.
QString TSQLOrderBy::Generer(TContexteSQL& C) const
{
    QString r = TexteOwner(C);
    for (size_t i = 0; i < FColumnSort.size(); ++i) {
        const TColumnSort& c = FColumnSort[i];
        r += i == 0 ? QStringLiteral(" Order By") : KWEQueryBuilder::ConnectorText(c.Connector);
        // SortText receives both the column's own direction and the clause-wide one, so columns
        // stored with srNone by Columns can still follow Sort.
        r += QLatin1Char(' ') + c.Column + KWEQueryBuilder::SortText(c.Sort, FSortType);
    }
    return r + FUnions.Texte(C);
}

// ---- HAVING ----

TSQLHaving::TSQLHaving(const TSQL* pOwner) : TSQLClause(pOwner), FOrderBy(std::make_unique<TSQLOrderBy>(this)) {}

// Passes the root on to the nested ORDER BY, which the constructor has already created. A new
// nested clause must be added here too, or it would miss the root.
void TSQLHaving::AncrerClauses(const std::shared_ptr<TSQL>& Racine)
{
    FOrderBy->Ancrer(Racine);
}

void TSQLHaving::CopyOf(std::shared_ptr<ISQLHaving> pSource)
{
    // A null source gives an empty list. The expressions are the only thing taken over: the nested
    // FOrderBy and the unions of the source are not.
    std::vector<THavingExpression> copie = pSource ? pSource->HavingExpression() : std::vector<THavingExpression>();
    FHavingExpression = std::move(copie);
}

// Stores the aggregate with an empty term. Generer looks at the aggregate pointer first and uses
// the text only when that pointer is null.
std::shared_ptr<ISQLHaving> TSQLHaving::Expression(std::shared_ptr<ISQLAggregate> pAggregateTerm)
{
    FHavingExpression.push_back(THavingExpression{std::move(pAggregateTerm), QString(), ctAnd});
    return Lien<ISQLHaving>(this);
}

// The text goes between parentheses unchanged, so it has to be a whole condition, such as Sum(Qty)
// > 5.
std::shared_ptr<ISQLHaving> TSQLHaving::Expression(const QString& pTerm)
{
    FHavingExpression.push_back(THavingExpression{nullptr, pTerm, ctAnd});
    return Lien<ISQLHaving>(this);
}

std::shared_ptr<ISQLHaving> TSQLHaving::Expressions(const SQLAggregates& pAggregateTerms)
{
    // Expression appends, so the old list has to be emptied first for this call to replace it.
    FHavingExpression.clear();
    for (const auto& a : pAggregateTerms)
        Expression(a);
    return Lien<ISQLHaving>(this);
}

std::shared_ptr<ISQLHaving> TSQLHaving::Expressions(const QStringList& pTerms)
{
    // Same replacing behaviour as the aggregate version: an empty list removes all the
    // expressions.
    FHavingExpression.clear();
    for (const QString& t : pTerms)
        Expression(t);
    return Lien<ISQLHaving>(this);
}

std::shared_ptr<ISQLOrderBy> TSQLHaving::OrderBy()
{
    return Lien<ISQLOrderBy>(FOrderBy.get());
}

// The argument serves only as a source: its columns are copied into the clause owned here, and the
// returned link points to that owned clause. Later calls in the chain therefore do not change the
// object passed in.
std::shared_ptr<ISQLOrderBy> TSQLHaving::OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy)
{
    FOrderBy->CopyOf(std::move(pOrderBy));
    return OrderBy();
}

std::shared_ptr<ISQLHaving> TSQLHaving::Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x)
{
    FUnions.Ajouter(pType, std::move(x));
    return Lien<ISQLHaving>(this);
}

std::shared_ptr<ISQLHaving> TSQLHaving::Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLHaving> TSQLHaving::Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLHaving> TSQLHaving::Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLHaving> TSQLHaving::Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLHaving> TSQLHaving::Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType t) { return Ajouter(t, x); }

// Each expression gets its own parentheses, so an Or inside a raw term cannot mix with the
// connector around it. Two terms X > 1 and Y > 2 give " Having (X > 1)", the connector text and
// "(Y > 2)".
QString TSQLHaving::Generer(TContexteSQL& C) const
{
    QString r = TexteOwner(C);
    for (size_t i = 0; i < FHavingExpression.size(); ++i) {
        const THavingExpression& h = FHavingExpression[i];
        // The connector of the first expression is not used, as the keyword takes its place. No
        // spaces are added around the connector, so ConnectorText must supply them.
        r += i == 0 ? QStringLiteral(" Having ") : KWEQueryBuilder::ConnectorText(h.Connector);
        r += QLatin1Char('(') + (h.Aggregate ? Rendre(h.Aggregate, C) : h.Term) + QLatin1Char(')');
    }
    return r + FUnions.Texte(C);
}

// ---- GROUP BY ----

TSQLGroupBy::TSQLGroupBy(const TSQL* pOwner)
    : TSQLClause(pOwner), FOrderBy(std::make_unique<TSQLOrderBy>(this)), FHaving(std::make_unique<TSQLHaving>(this))
{
}

// Both nested clauses need the root, since a chain can continue on either of them.
void TSQLGroupBy::AncrerClauses(const std::shared_ptr<TSQL>& Racine)
{
    FOrderBy->Ancrer(Racine);
    FHaving->Ancrer(Racine);
}

void TSQLGroupBy::CopyOf(std::shared_ptr<ISQLGroupBy> pSource)
{
    // Takes over the grouped columns only; a null source leaves none.
    std::vector<TColumnGroup> copie = pSource ? pSource->ColumnGroup() : std::vector<TColumnGroup>();
    FColumnGroup = std::move(copie);
}

std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Column(const QString& pColumn)
{
    FColumnGroup.push_back(TColumnGroup{pColumn, ctComma});
    return Lien<ISQLGroupBy>(this);
}

std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Columns(const QStringList& pColumns)
{
    // Column appends, so the list is cleared first and the names given here become the whole
    // grouping.
    FColumnGroup.clear();
    for (const QString& c : pColumns)
        Column(c);
    return Lien<ISQLGroupBy>(this);
}

// From here the chain works on the nested HAVING, whose owner is this clause, and no longer on the
// GROUP BY itself.
std::shared_ptr<ISQLHaving> TSQLGroupBy::Having()
{
    return Lien<ISQLHaving>(FHaving.get());
}

// Replaces the expressions of the owned HAVING with those of the argument and continues on the
// owned one. A null argument clears them.
std::shared_ptr<ISQLHaving> TSQLGroupBy::Having(std::shared_ptr<ISQLHaving> pHaving)
{
    FHaving->CopyOf(std::move(pHaving));
    return Having();
}

std::shared_ptr<ISQLOrderBy> TSQLGroupBy::OrderBy()
{
    return Lien<ISQLOrderBy>(FOrderBy.get());
}

std::shared_ptr<ISQLOrderBy> TSQLGroupBy::OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy)
{
    FOrderBy->CopyOf(std::move(pOrderBy));
    return OrderBy();
}

std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x)
{
    FUnions.Ajouter(pType, std::move(x));
    return Lien<ISQLGroupBy>(this);
}

std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLGroupBy> TSQLGroupBy::Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType t) { return Ajouter(t, x); }

// Columns A and B give " Group By A", the connector text and " B". Without columns only the owner
// text and the unions remain.
QString TSQLGroupBy::Generer(TContexteSQL& C) const
{
    QString r = TexteOwner(C);
    for (size_t i = 0; i < FColumnGroup.size(); ++i) {
        const TColumnGroup& g = FColumnGroup[i];
        r += i == 0 ? QStringLiteral(" Group By") : KWEQueryBuilder::ConnectorText(g.Connector);
        r += QLatin1Char(' ') + g.Column;
    }
    return r + FUnions.Texte(C);
}

// ---- WHERE ----

TSQLWhere::TSQLWhere(const TSQL* pOwner)
    : TSQLClause(pOwner),
      FGroupBy(std::make_unique<TSQLGroupBy>(this)),
      FHaving(std::make_unique<TSQLHaving>(this)),
      FOrderBy(std::make_unique<TSQLOrderBy>(this))
{
}

// These HAVING and ORDER BY clauses are separate objects from the ones inside FGroupBy. Calling
// Having() here and GroupBy().Having() therefore fills two different lists.
void TSQLWhere::AncrerClauses(const std::shared_ptr<TSQL>& Racine)
{
    FGroupBy->Ancrer(Racine);
    FHaving->Ancrer(Racine);
    FOrderBy->Ancrer(Racine);
}

// The source's conditions are not copied one by one. All five lists are emptied and the source is
// added as a single nested group, held by pointer and rendered when Generer runs, so a change made
// to it before then still shows in the text.
void TSQLWhere::CopyOf(std::shared_ptr<ISQLWhere> pSource)
{
    FWhereIn.clear();
    FWhereExp.clear();
    FWhereAnd.clear();
    FWhereOr.clear();
    FWhereBetween.clear();
    And(std::move(pSource));
}

// Starts a condition: the column and its connector wait in FColumn and FConnector until a method
// such as Condition, Liste or Between stores them. Calling Column again before that simply
// replaces the waiting name.
std::shared_ptr<ISQLWhere> TSQLWhere::Column(const QString& pColumn)
{
    // An empty name is accepted here and refused later by ExigerColonne. The check runs before the
    // assignments, so if it throws, the waiting column and connector are unchanged.
    if (!pColumn.isEmpty())
        VerifierIdentifiantSQL(pColumn);
    FColumn = pColumn;
    FConnector = ctAnd;
    return Lien<ISQLWhere>(this);
}

// Adds a whole WHERE as a parenthesised group. No column is needed, and one that was still waiting
// is dropped by Attendre.
std::shared_ptr<ISQLWhere> TSQLWhere::And(std::shared_ptr<ISQLWhere> pWhere)
{
    FWhereAnd.push_back(TWhereOrAnd{std::move(pWhere), ctAnd});
    Attendre();
    return Lien<ISQLWhere>(this);
}

// Works like Column, except that the condition to come is stored with ctOr.
std::shared_ptr<ISQLWhere> TSQLWhere::Or(const QString& pColumn)
{
    if (!pColumn.isEmpty())
        VerifierIdentifiantSQL(pColumn);
    FColumn = pColumn;
    FConnector = ctOr;
    return Lien<ISQLWhere>(this);
}

// Groups joined with Or have their own list, which Generer writes after all the And groups.
std::shared_ptr<ISQLWhere> TSQLWhere::Or(std::shared_ptr<ISQLWhere> pWhere)
{
    FWhereOr.push_back(TWhereOrAnd{std::move(pWhere), ctOr});
    Attendre();
    return Lien<ISQLWhere>(this);
}

// Called after a condition or a group has been stored. It forces the next condition to name its
// column again and makes And the default connector once more.
void TSQLWhere::Attendre()
{
    FColumn.clear();
    FConnector = ctAnd;
}

// The value is created with the waiting column name, so this has to run before Attendre clears
// FColumn.
std::shared_ptr<ISQLValue> TSQLWhere::Valeur(const Variant& v) const
{
    return TSQLValue::Nouvelle(v, FColumn);
}

std::shared_ptr<ISQLValue> TSQLWhere::ValeurVide() const
{
    return TSQLValue::NouvelleExpression(QString(), FColumn);
}

// The storing methods call this before they add anything, so a missing column throws without
// leaving a half-made entry behind.
void TSQLWhere::ExigerColonne() const
{
    if (FColumn.isEmpty())
        throw ESQLBuilderException(QStringLiteral("Column can not be empty!"));
}

// The column and connector are copied into the entry before Attendre resets them; the other order
// would store an empty name and lose an Or.
std::shared_ptr<ISQLWhere> TSQLWhere::Condition(TSQLOperator pOp, std::shared_ptr<ISQLValue> pValue)
{
    ExigerColonne();
    FWhereExp.push_back(TWhereExp{FColumn, pOp, std::move(pValue), FConnector});
    Attendre();
    return Lien<ISQLWhere>(this);
}

// The wildcard mode pOp is set on the value itself, then the overload taking a value does the
// rest.
std::shared_ptr<ISQLWhere> TSQLWhere::Like(const QString& pValue, TSQLLikeOperator pOp)
{
    return Like(Valeur(pValue)->Like(pOp));
}

std::shared_ptr<ISQLWhere> TSQLWhere::NotLike(const QString& pValue, TSQLLikeOperator pOp)
{
    // The value is prepared exactly as for Like; the negation comes only from the NotLike overload
    // that receives it.
    return NotLike(Valeur(pValue)->Like(pOp));
}

std::shared_ptr<ISQLWhere> TSQLWhere::Like(const QStringList& pValues, TSQLLikeOperator pOp)
{
    // Every value is created while the column is still waiting, and the whole list is then handed
    // over in one call.
    SQLValues v;
    for (const QString& t : pValues)
        v.push_back(Valeur(t)->Like(pOp));
    return Like(v);
}

std::shared_ptr<ISQLWhere> TSQLWhere::NotLike(const QStringList& pValues, TSQLLikeOperator pOp)
{
    SQLValues v;
    for (const QString& t : pValues)
        v.push_back(Valeur(t)->Like(pOp));
    return NotLike(v);
}

// Turns a list into a separate WHERE on the same column, added here as one group. For Like with
// values a and b, the group holds two conditions on that column joined by Or, inside a shared pair
// of parentheses.
std::shared_ptr<ISQLWhere> TSQLWhere::GroupeLike(const SQLValues& pValues, bool pNot)
{
    // An empty list would produce a group without conditions, so it is refused before anything is
    // built.
    if (pValues.empty())
        throw ERangeError(QStringLiteral("Liste de valeurs vide"));
    ExigerColonne();
    auto groupe = KWEQueryBuilder::Where(FColumn);
    for (size_t i = 0; i < pValues.size(); ++i) {
        // Each stored condition clears the group's waiting column, so it must be named again from
        // the second value on. FColumn of this object is untouched until the final And.
        if (i > 0)
            groupe->Or(FColumn);
        if (pNot)
            groupe->NotLike(pValues[i]);
        else
            groupe->Like(pValues[i]);
    }
    return And(groupe);
}

std::shared_ptr<ISQLWhere> TSQLWhere::InList(const std::vector<Variant>& pValues)
{
    // Each element becomes its own value tied to the column, so the list is rendered element by
    // element and not as one text.
    SQLValues v;
    for (const Variant& x : pValues)
        v.push_back(Valeur(x));
    return Liste(v, opIn);
}

std::shared_ptr<ISQLWhere> TSQLWhere::NotInList(const std::vector<Variant>& pValues)
{
    SQLValues v;
    for (const Variant& x : pValues)
        v.push_back(Valeur(x));
    return Liste(v, opNotIn);
}

// Shared by InList and NotInList, which differ only in the operator. The values are kept as
// pointers and rendered later by Generer.
std::shared_ptr<ISQLWhere> TSQLWhere::Liste(const SQLValues& pValues, TSQLOperator pOp)
{
    ExigerColonne();
    FWhereIn.push_back(TWhereIn{FColumn, pValues, pOp, FConnector});
    Attendre();
    return Lien<ISQLWhere>(this);
}

std::shared_ptr<ISQLWhere> TSQLWhere::Between(const Variant& pStart, const Variant& pEnd)
{
    // Both values are created from FColumn before the other overload runs and clears it.
    return Between(Valeur(pStart), Valeur(pEnd));
}

// Start and end are stored in the order given; they are not compared or swapped.
std::shared_ptr<ISQLWhere> TSQLWhere::Between(std::shared_ptr<ISQLValue> pStart, std::shared_ptr<ISQLValue> pEnd)
{
    ExigerColonne();
    FWhereBetween.push_back(TWhereBetween{FColumn, std::move(pStart), std::move(pEnd), FConnector});
    Attendre();
    return Lien<ISQLWhere>(this);
}

std::shared_ptr<ISQLGroupBy> TSQLWhere::GroupBy()
{
    return Lien<ISQLGroupBy>(FGroupBy.get());
}

// Copies the columns into the owned GROUP BY, then continues the chain there. The argument itself
// is not kept.
std::shared_ptr<ISQLGroupBy> TSQLWhere::GroupBy(std::shared_ptr<ISQLGroupBy> pGroupBy)
{
    FGroupBy->CopyOf(std::move(pGroupBy));
    return GroupBy();
}

std::shared_ptr<ISQLHaving> TSQLWhere::Having()
{
    return Lien<ISQLHaving>(FHaving.get());
}

std::shared_ptr<ISQLHaving> TSQLWhere::Having(std::shared_ptr<ISQLHaving> pHaving)
{
    FHaving->CopyOf(std::move(pHaving));
    return Having();
}

std::shared_ptr<ISQLOrderBy> TSQLWhere::OrderBy()
{
    return Lien<ISQLOrderBy>(FOrderBy.get());
}

std::shared_ptr<ISQLOrderBy> TSQLWhere::OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy)
{
    FOrderBy->CopyOf(std::move(pOrderBy));
    return OrderBy();
}

// Unions are kept apart from the conditions, so adding one does not disturb a column still waiting
// for its condition.
std::shared_ptr<ISQLWhere> TSQLWhere::Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x)
{
    FUnions.Ajouter(pType, std::move(x));
    return Lien<ISQLWhere>(this);
}

std::shared_ptr<ISQLWhere> TSQLWhere::Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLWhere> TSQLWhere::Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLWhere> TSQLWhere::Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLWhere> TSQLWhere::Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType t) { return Ajouter(t, x); }
std::shared_ptr<ISQLWhere> TSQLWhere::Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType t) { return Ajouter(t, x); }

// Conditions come out by kind, not in call order: lists, single conditions, And groups, Or groups,
// then Between. For example, a Condition on A followed by an InList on B gives the test on B
// first, then And, then the test on A.
QString TSQLWhere::Generer(TContexteSQL& C) const
{
    QString r = TexteOwner(C) + QStringLiteral(" Where ");
    QString b;
    // Puts the connector only between two conditions. The connector of whichever condition is
    // written first is therefore not used.
    auto ajouter = [&b](TSQLConnector ct, const QString& texte) {
        if (!b.isEmpty())
            b += KWEQueryBuilder::ConnectorText(ct);
        b += texte;
    };
    // Values are written pass by pass: on Jet the parameters follow this order.
    for (const TWhereIn& w : FWhereIn) {
        QStringList valeurs;
        // One case-insensitive value is enough to wrap the column in Lower for the whole list,
        // because the list shares a single left-hand side.
        bool insensible = false;
        for (const auto& v : w.Values) {
            valeurs << Rendre(v, C);
            insensible = insensible || (v && v->IsInsensetive());
        }
        const QString liste = QLatin1Char('(') + valeurs.join(QStringLiteral(", ")) + QLatin1Char(')');
        // SQLOperators is indexed by the operator's value, so the table and the enum must stay in
        // the same order.
        const QString op = QString::fromLatin1(SQLOperators[w.Op]);
        ajouter(w.Connector, insensible ? QStringLiteral("(Lower(") + w.Column + QLatin1Char(')') + op + liste + QLatin1Char(')')
                                        : QLatin1Char('(') + w.Column + op + liste + QLatin1Char(')'));
    }
    for (const TWhereExp& w : FWhereExp) {
        const QString op = QString::fromLatin1(SQLOperators[w.Op]);
        // Rendered once into a local and reused below; a second Rendre call would process the same
        // value again in C.
        const QString valeur = Rendre(w.Value, C);
        const bool insensible = w.Value && w.Value->IsInsensetive();
        ajouter(w.Connector, insensible ? QStringLiteral("(Lower(") + w.Column + QStringLiteral(") ") + op + valeur + QLatin1Char(')')
                                        : QLatin1Char('(') + w.Column + op + valeur + QLatin1Char(')'));
    }
    for (const auto* groupes : {&FWhereAnd, &FWhereOr})
        for (const TWhereOrAnd& g : *groupes) {
            QString t = Rendre(g.SQLWhere, C);
            // The nested WHERE writes its own keyword in Generer, which may not appear inside
            // parentheses. A group text " Where (A = 1)" thus becomes "((A = 1))".
            t.remove(QStringLiteral(" Where "), Qt::CaseInsensitive);
            ajouter(g.Connector, QLatin1Char('(') + t + QLatin1Char(')'));
        }
    for (const TWhereBetween& w : FWhereBetween) {
        // Start and end are rendered in separate statements because C++ does not fix the order of
        // calls inside one concatenation. Merging them could swap the two parameters.
        const QString debut = Rendre(w.Debut, C);
        const QString fin = Rendre(w.Fin, C);
        ajouter(w.Connector, QLatin1Char('(') + w.Column + QStringLiteral(" Between ") + debut + QStringLiteral(" And ")
                                 + fin + QLatin1Char(')'));
    }
    // The unions must follow the complete condition text, so they are added after b.
    return r + b + FUnions.Texte(C);
}
