// The classes behind the SQL builder's interfaces (U_KWEQueryBuilder.h), for the builder's own
// files. Every class descends from TSQL; objects are made only by the factory, which anchors
// each chain so that a handle on any of its objects keeps the chain's root alive.
#pragma once
#include "data/sql/U_KWEQueryBuilder.h"

// One rendering: the engine, the lists it fills, and the dialect read once from the engine.
// During execution, Litteraux receives the inline text literals, each left in the text as a
// token that the finishing steps do not touch (see TSQL::Executer).
struct TContexteSQL {
    // Keeps references to the two caller lists and a plain pointer to the engine, so all three
    // must outlive the context. It is passed by reference through a whole rendering, which lets
    // nested objects add to the same lists in the order in which they are written.
    TContexteSQL(const TKWEDAL* pMoteur, QStringList& pTables, std::vector<TChampValeur>& pChampsValeurs);
    const TKWEDAL* Moteur;
    QStringList& Tables;
    std::vector<TChampValeur>& ChampsValeurs;
    // Null means that no execution is collecting literals. The vector belongs to whoever sets this
    // pointer and must stay alive until the tokens have been replaced.
    std::vector<QString>* Litteraux = nullptr;
    // The dialect flags start false and are independent of each other: BaseMySQL can be true
    // together with WebService, since a web-service engine may have its base on MySQL. Test the
    // flag that governs the syntax at hand instead of treating them as one choice.
    bool Jet = false;         // values bound to a column become parameters
    bool BaseMySQL = false;   // MySQL engine, or web-service engine whose base is on MySQL
    bool WebService = false;
    bool SQLite = false;
};

// Being inline, this constant is one object shared by every source file that includes the header,
// not a copy in each.
inline const QString kCRLF = QStringLiteral("\r\n");

// Common base of the concrete classes. ISQL is a virtual base because a class such as TSQLSelect
// reaches it twice, through TSQL and through its own interface; sharing one ISQL lets the
// overrides here serve both paths. The price is that an ISQL pointer cannot be turned back into a
// TSQL pointer with static_cast; that needs dynamic_cast.
class TSQL : public virtual ISQL {
public:
    // Has to be spelled out, because declaring the copy constructor below removes the implicit
    // default constructor.
    TSQL() = default;
    // Copying is barred because a clause points back to its owner by address and an anchor names
    // one particular root. A copied object would carry links into the chain it was copied from.
    // Declaring these also removes the implicit moves, so an object stays at one address for life.
    TSQL(const TSQL&) = delete;
    TSQL& operator=(const TSQL&) = delete;

    // Both lists belong to the caller and are passed on by reference. On an engine that uses
    // parameters, the text and ChampsValeurs go together: the text alone lacks the values bound to
    // its columns.
    QString GenererSQL(const TKWEDAL* Moteur, QStringList& Tables,
                       std::vector<TChampValeur>& ChampsValeurs) const override;
    void Executer(const QString& pDatabaseName) const override;

    // The renderer behind GenererSQL.
    virtual QString Generer(TContexteSQL& C) const = 0;
    // The text of any builder object (empty for none).
    static QString Rendre(const ISQL* Objet, TContexteSQL& C);
    // Borrows the object for the duration of the call without taking a share in it. An empty
    // handle becomes a null pointer, which the overload above renders as empty text, so callers
    // need no test of their own.
    static QString Rendre(const std::shared_ptr<ISQL>& Objet, TContexteSQL& C) { return Rendre(Objet.get(), C); }

    // Makes Racine the owner of this object's lifetime and of the clauses it owns.
    void Ancrer(const std::shared_ptr<TSQL>& Racine);

    // The way to make a root object: it builds, then anchors. An object built with make_shared
    // alone has no anchor, and its first fluent call that goes through Lien raises
    // ESQLBuilderException.
    template <class T, class... A>
    static std::shared_ptr<T> Creer(A&&... Args)
    {
        // Construction has to be finished before anchoring: no shared_ptr to the object exists
        // while its constructor runs, and a virtual call made there would not reach the override
        // of AncrerClauses in a derived class. Constructors must therefore not call Lien.
        auto p = std::make_shared<T>(std::forward<A>(Args)...);
        // The new object is its own root. The clauses it owns get the same root, not one each, so
        // that a handle on a nested clause holds the whole statement.
        p->Ancrer(p);
        return p;
    }

protected:
    // Does nothing by default, which suits objects without clauses of their own. A class that
    // holds clauses in unique_ptr members has to override it and pass Racine to each of them; a
    // clause left out stays without an anchor and its Lien throws.
    virtual void AncrerClauses(const std::shared_ptr<TSQL>& /*Racine*/) {}
    // A handle on this object (or a part of it) that shares the chain's lifetime.
    template <class I>
    std::shared_ptr<I> Lien(I* Objet) const
    {
        // The lock gives an empty pointer in two cases: the object was not anchored yet, or the
        // last handle on its root is gone. Both end in the exception below, not in a handle on
        // memory that may be freed.
        std::shared_ptr<TSQL> racine = FRacine.lock();
        if (!racine)
            throw ESQLBuilderException(QStringLiteral("Objet du constructeur SQL hors de toute chaîne"));
        // Aliasing constructor: the handle points to Objet but counts on the root. For example,
        // with a SELECT as root, a handle on its FWhere keeps the TSQLSelect alive even after the
        // caller drops the SELECT handle. Objet must be part of the root's tree, as nothing here
        // checks it.
        return std::shared_ptr<I>(racine, Objet);
    }

private:
    // Weak on purpose: a root is anchored to itself, and a shared_ptr here would keep its own
    // count above zero, so the chain would not be freed.
    std::weak_ptr<TSQL> FRacine;
};

// A clause follows its owner (a statement or another clause) and writes it first.
class TSQLClause : public TSQL {
public:
    // Text is built backwards from the clause the caller holds. For SELECT, then WHERE, then ORDER
    // BY, the ORDER BY asks its owner for text, the WHERE asks the SELECT, and the pieces come out
    // in SQL order. An owner's Generer must therefore not render its own clause through that
    // clause's Generer, or the two would call each other without end.
    explicit TSQLClause(const TSQL* pOwner) : Owner(pOwner) {}

protected:
    // The owner's text and a line break, or nothing without owner.
    QString TexteOwner(TContexteSQL& C) const;
    // Not an owning pointer: an owned clause sits in a unique_ptr of the object it points to, so
    // the owner outlives it. It is null for a clause that stands alone, for instance one built to
    // be handed to a statement later.
    const TSQL* Owner;
};

// A table name wrapped as a builder object. The name is fixed at construction, so one table object
// can be shared by several statements without one altering another.
class TSQLTable final : public TSQL, public ISQLTable {
public:
    explicit TSQLTable(const QString& pName) : FName(pName) {}
    QString Name() const override { return FName; }
    // Renders as nothing: the statement that uses the table reads Name() and places it itself.
    // Passing a table to Rendre therefore gives empty text, not the name.
    QString Generer(TContexteSQL&) const override { return QString(); }

private:
    QString FName;
};

// Holds a table for the FROM part and shares its ownership. Like the table, it writes no text of
// its own; the SELECT has to go through Table().
class TSQLFrom final : public TSQL, public ISQLFrom {
public:
    explicit TSQLFrom(std::shared_ptr<ISQLTable> pTable) : FTable(std::move(pTable)) {}
    std::shared_ptr<ISQLTable> Table() const override { return FTable; }
    QString Generer(TContexteSQL&) const override { return QString(); }

private:
    std::shared_ptr<ISQLTable> FTable;
};

// One entry of a union: the kind of union and the query that follows it. The query is kept as a
// plain ISQL, so it may be a SELECT or the last clause of a chain, and sharing its handle keeps
// that whole chain alive until this entry goes.
class TSQLUnion final : public TSQL, public ISQLUnion {
public:
    TSQLUnion(TSQLUnionType pType, std::shared_ptr<ISQL> pSQL) : FUnionType(pType), FUnionSQL(std::move(pSQL)) {}
    TSQLUnionType UnionType() const override { return FUnionType; }
    std::shared_ptr<ISQL> UnionSQL() const override { return FUnionSQL; }
    QString Generer(TContexteSQL& C) const override;

private:
    TSQLUnionType FUnionType;
    std::shared_ptr<ISQL> FUnionSQL;
};

// The union entries of a SELECT or a clause, written after its own text.
class TSQLUnions {
public:
    // Plain helper held by value in its clause or SELECT. It is not a TSQL and has no anchor, so
    // the fluent Union methods of the holder must return the holder's handle themselves.
    void Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> pSQL);
    QString Texte(TContexteSQL& C) const;

private:
    // Kept in a vector because the order of the entries is the order of the union: with UNION and
    // UNION ALL mixed, a different order can give different rows.
    std::vector<std::shared_ptr<ISQLUnion>> FUnions;
};

// A value with the marks that decide how it is written. Each fluent call changes this object and
// returns a handle on it, not on a copy, so a value shared by two conditions changes in both.
// Marks are only switched on: no method here clears one, so a value needed in another form has to
// be a new object.
class TSQLValue final : public TSQL, public ISQLValue {
public:
    // An empty pColumn means the value is not bound to a column. That matters on Jet, where only
    // bound values become parameters.
    TSQLValue(const Variant& pValue, const QString& pColumn);

    std::shared_ptr<ISQLValue> Insensetive() override { FIsInsensetive = true; return Lien<ISQLValue>(this); }
    bool IsInsensetive() const override { return FIsInsensetive; }
    std::shared_ptr<ISQLValue> Column() override { FIsColumn = true; return Lien<ISQLValue>(this); }
    bool IsColumn() const override { return FIsColumn; }
    std::shared_ptr<ISQLValue> Expression() override { FIsExpression = true; return Lien<ISQLValue>(this); }
    bool IsExpression() const override { return FIsExpression; }
    // Upper and Lower write the same field, so the last call wins: after Upper() then Lower(),
    // IsUpper() is false and IsLower() is true.
    std::shared_ptr<ISQLValue> Upper() override { FCase = vcUpper; return Lien<ISQLValue>(this); }
    bool IsUpper() const override { return FCase == vcUpper; }
    std::shared_ptr<ISQLValue> Lower() override { FCase = vcLower; return Lien<ISQLValue>(this); }
    bool IsLower() const override { return FCase == vcLower; }
    std::shared_ptr<ISQLValue> Like(TSQLLikeOperator pOp) override;
    bool IsLike() const override { return FIsLike; }
    // Date, DateTime and Time each have their own flag and do not reset one another. After Date()
    // then Time(), both IsDate() and IsTime() are true, so which form is written depends on the
    // order in which Generer tests them.
    std::shared_ptr<ISQLValue> Date() override { FIsDate = true; return Lien<ISQLValue>(this); }
    bool IsDate() const override { return FIsDate; }
    std::shared_ptr<ISQLValue> DateTime() override { FIsDateTime = true; return Lien<ISQLValue>(this); }
    bool IsDateTime() const override { return FIsDateTime; }
    std::shared_ptr<ISQLValue> Time() override { FIsTime = true; return Lien<ISQLValue>(this); }
    bool IsTime() const override { return FIsTime; }
    // Returns a copy, so changing the result leaves this value as it was.
    TChampValeur Value() const override { return FValue; }
    // Const for callers, yet it may write the mutable FValue to fix a parameter name. Rendering
    // the same value from two threads at once therefore needs a lock on the caller's side.
    QString Generer(TContexteSQL& C) const override;

    // A value made by the builder (bound to a column or not, marked or not).
    static std::shared_ptr<ISQLValue> Nouvelle(const Variant& pValue, const QString& pColumn = QString());
    // Same as Nouvelle but with the expression mark already set, for content that is SQL and not
    // data. The caller answers for the text it passes.
    static std::shared_ptr<ISQLValue> NouvelleExpression(const Variant& pValue, const QString& pColumn = QString());

private:
    // Takes the context because the result depends on the rendering: during an execution the
    // literal goes to C.Litteraux and a token stands in its place, so later passes over the text
    // cannot change what is inside the quotes.
    QString TexteLitteral(const QString& Texte, TContexteSQL& C) const;
    QString TexteDate(TDateTime D, TContexteSQL& C) const;

    // The parameter name chosen by the first rendering on Jet is kept, so that a second
    // rendering gives the same text.
    mutable TChampValeur FValue;
    bool FIsColumn = false;
    bool FIsExpression = false;
    // One field for both cases, which keeps upper and lower exclusive, unlike the separate flags
    // around it.
    TSQLValueCase FCase = vcNone;
    bool FIsInsensetive = false;
    bool FIsLike = false;
    bool FIsDate = false;
    bool FIsDateTime = false;
    bool FIsTime = false;
    // Has a meaning only once FIsLike is set; the starting value alone does not make the value a
    // LIKE pattern.
    TSQLLikeOperator FLikeOp = loEqual;
};

// One comparison of a join condition: left side, operator, right side. The parts can come in
// separate calls because each has its own field. Without a call to Op the comparison is an
// equality, the usual case for a join.
class TSQLJoinTerm final : public TSQL, public ISQLJoinTerm {
public:
    // The Variant forms spare the caller from building a value object; both forms end in the same
    // ISQLValue field, so rendering does not need to know which was used.
    std::shared_ptr<ISQLJoinTerm> Left(const Variant& pTerm) override;
    std::shared_ptr<ISQLJoinTerm> Left(std::shared_ptr<ISQLValue> pTerm) override;
    std::shared_ptr<ISQLJoinTerm> Op(TSQLOperator pOp) override;
    std::shared_ptr<ISQLJoinTerm> Right(const Variant& pTerm) override;
    std::shared_ptr<ISQLJoinTerm> Right(std::shared_ptr<ISQLValue> pTerm) override;
    QString Generer(TContexteSQL& C) const override;

private:
    std::shared_ptr<ISQLValue> FLeft;
    TSQLOperator FOp = opEqual;
    std::shared_ptr<ISQLValue> FRight;
};

// A joined table, the kind of join and its condition terms. The kind is set by the constructor and
// no method declared here changes it, so the choice between inner, left, right or full is made
// when the object is built.
class TSQLJoin final : public TSQL, public ISQLJoin {
public:
    TSQLJoin(std::shared_ptr<ISQLTable> pTable, TSQLJoinType pType, TSQLConnector pDefaut);
    std::shared_ptr<ISQLJoin> Table(std::shared_ptr<ISQLTable> pTable) override;
    std::shared_ptr<ISQLJoin> Condition(std::shared_ptr<ISQLJoinTerm> pTerm) override;
    std::shared_ptr<ISQLJoin> And(std::shared_ptr<ISQLJoinTerm> pTerm) override;
    std::shared_ptr<ISQLJoin> Or(std::shared_ptr<ISQLJoinTerm> pTerm) override;
    QString Generer(TContexteSQL& C) const override;

    using PairJoinTermConnector = std::pair<std::shared_ptr<ISQLJoinTerm>, TSQLConnector>;

private:
    std::shared_ptr<ISQLTable> FTable;
    TSQLJoinType FType;
    // Each term carries its own connector, so AND and OR can be mixed in one join. The order of
    // the terms is significant: without parentheses SQL applies AND before OR.
    std::vector<PairJoinTermConnector> FConditions;
};

// The last clause a chain can reach: it owns no further clause and so keeps the empty
// AncrerClauses of the base.
class TSQLOrderBy final : public TSQLClause, public ISQLOrderBy {
public:
    explicit TSQLOrderBy(const TSQL* pOwner) : TSQLClause(pOwner) {}
    // Gives a reference to the internal list. It is valid while this object lives, and an iterator
    // taken from it may be invalidated by a later call that adds a column.
    const std::vector<TColumnSort>& ColumnSort() const override { return FColumnSort; }
    // Works from an interface handle, so what it can take over is what the interface exposes, here
    // the ColumnSort list. It returns nothing and so ends a fluent expression.
    void CopyOf(std::shared_ptr<ISQLOrderBy> pSource) override;
    std::shared_ptr<ISQLOrderBy> Column(const QString& pColumn, TSQLSort pSortType) override;
    std::shared_ptr<ISQLOrderBy> Columns(const QStringList& pColumns, TSQLSort pSortType) override;
    std::shared_ptr<ISQLOrderBy> Sort(TSQLSort pSortType) override;
    // One overload for each kind of query end, because the caller's handle has the interface type
    // of the last clause it called. They differ only in the parameter type, and each argument can
    // be handed on to Ajouter as an ISQL.
    std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) override;
    QString Generer(TContexteSQL& C) const override;

private:
    std::shared_ptr<ISQLOrderBy> Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x);
    // Kept apart from the sort carried by the entries of FColumnSort; srNone means that no general
    // direction was asked for.
    TSQLSort FSortType = srNone;
    TSQLUnions FUnions;
    std::vector<TColumnSort> FColumnSort;
};

// HAVING with its own ORDER BY. The clause classes are declared from the last in SQL order to the
// first, so that each type held in a unique_ptr is complete before the class that owns it. Keep
// that order when adding a clause.
class TSQLHaving final : public TSQLClause, public ISQLHaving {
public:
    explicit TSQLHaving(const TSQL* pOwner);
    const std::vector<THavingExpression>& HavingExpression() const override { return FHavingExpression; }
    void CopyOf(std::shared_ptr<ISQLHaving> pSource) override;
    std::shared_ptr<ISQLHaving> Expression(std::shared_ptr<ISQLAggregate> pAggregateTerm) override;
    std::shared_ptr<ISQLHaving> Expression(const QString& pTerm) override;
    std::shared_ptr<ISQLHaving> Expressions(const SQLAggregates& pAggregateTerms) override;
    std::shared_ptr<ISQLHaving> Expressions(const QStringList& pTerms) override;
    std::shared_ptr<ISQLOrderBy> OrderBy() override;
    // FOrderBy is a unique_ptr and cannot take over an object held by a shared_ptr, so the given
    // clause does not itself become this chain's ORDER BY. Continue from the returned handle, not
    // from the argument.
    std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) override;
    std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) override;
    QString Generer(TContexteSQL& C) const override;

protected:
    // Hands the root on to FOrderBy. The root can be several levels up, for example the SELECT
    // that owns the WHERE that owns this HAVING.
    void AncrerClauses(const std::shared_ptr<TSQL>& Racine) override;

private:
    std::shared_ptr<ISQLHaving> Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x);
    std::unique_ptr<TSQLOrderBy> FOrderBy;
    TSQLUnions FUnions;
    std::vector<THavingExpression> FHavingExpression;
};

// GROUP BY, from which a chain can go on to HAVING or straight to ORDER BY. The HAVING has an
// ORDER BY of its own, so GroupBy.OrderBy() and GroupBy.Having().OrderBy() are separate objects,
// each writing the text of its own owner first.
class TSQLGroupBy final : public TSQLClause, public ISQLGroupBy {
public:
    explicit TSQLGroupBy(const TSQL* pOwner);
    const std::vector<TColumnGroup>& ColumnGroup() const override { return FColumnGroup; }
    void CopyOf(std::shared_ptr<ISQLGroupBy> pSource) override;
    std::shared_ptr<ISQLGroupBy> Column(const QString& pColumn) override;
    std::shared_ptr<ISQLGroupBy> Columns(const QStringList& pColumns) override;
    std::shared_ptr<ISQLHaving> Having() override;
    std::shared_ptr<ISQLHaving> Having(std::shared_ptr<ISQLHaving> pHaving) override;
    std::shared_ptr<ISQLOrderBy> OrderBy() override;
    std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) override;
    std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) override;
    QString Generer(TContexteSQL& C) const override;

protected:
    // Two clauses need the root here. FHaving must in turn pass it to its own FOrderBy, which is
    // why the call goes through Ancrer and not through a bare copy of the pointer.
    void AncrerClauses(const std::shared_ptr<TSQL>& Racine) override;

private:
    std::shared_ptr<ISQLGroupBy> Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x);
    std::unique_ptr<TSQLOrderBy> FOrderBy;
    std::unique_ptr<TSQLHaving> FHaving;
    TSQLUnions FUnions;
    std::vector<TColumnGroup> FColumnGroup;
};

// Builds a condition in two steps: one call names the column, the next gives the operator and the
// value. In between, the column and its connector wait in FColumn and FConnector, so the order of
// the calls matters. Most comparison methods are thin wrappers that meet in Condition, Liste or
// GroupeLike, where the shared rules belong.
class TSQLWhere final : public TSQLClause, public ISQLWhere {
public:
    explicit TSQLWhere(const TSQL* pOwner);
    void CopyOf(std::shared_ptr<ISQLWhere> pSource) override;
    std::shared_ptr<ISQLWhere> Column(const QString& pColumn) override;
    // The same step as Column: a first condition and one joined by AND start in the same way, so a
    // chain may open with either.
    std::shared_ptr<ISQLWhere> And(const QString& pColumn) override { return Column(pColumn); }
    // Takes a whole WHERE and not a column name, which allows a group of conditions to be combined
    // as one unit. No comparison call needs to follow it.
    std::shared_ptr<ISQLWhere> And(std::shared_ptr<ISQLWhere> pWhere) override;
    std::shared_ptr<ISQLWhere> Or(const QString& pColumn) override;
    std::shared_ptr<ISQLWhere> Or(std::shared_ptr<ISQLWhere> pWhere) override;
    // A raw value is wrapped by Valeur first, a ready value object goes straight in, and both meet
    // in Condition. Equal(5) thus becomes Condition(opEqual, Valeur(5)). The pairs below follow
    // the same pattern with their own operator.
    std::shared_ptr<ISQLWhere> Equal(const Variant& v) override { return Condition(opEqual, Valeur(v)); }
    std::shared_ptr<ISQLWhere> Equal(std::shared_ptr<ISQLValue> v) override { return Condition(opEqual, v); }
    std::shared_ptr<ISQLWhere> Different(const Variant& v) override { return Condition(opDifferent, Valeur(v)); }
    std::shared_ptr<ISQLWhere> Different(std::shared_ptr<ISQLValue> v) override { return Condition(opDifferent, v); }
    std::shared_ptr<ISQLWhere> Greater(const Variant& v) override { return Condition(opGreater, Valeur(v)); }
    std::shared_ptr<ISQLWhere> Greater(std::shared_ptr<ISQLValue> v) override { return Condition(opGreater, v); }
    std::shared_ptr<ISQLWhere> GreaterOrEqual(const Variant& v) override { return Condition(opGreaterOrEqual, Valeur(v)); }
    std::shared_ptr<ISQLWhere> GreaterOrEqual(std::shared_ptr<ISQLValue> v) override { return Condition(opGreaterOrEqual, v); }
    std::shared_ptr<ISQLWhere> Less(const Variant& v) override { return Condition(opLess, Valeur(v)); }
    std::shared_ptr<ISQLWhere> Less(std::shared_ptr<ISQLValue> v) override { return Condition(opLess, v); }
    std::shared_ptr<ISQLWhere> LessOrEqual(const Variant& v) override { return Condition(opLessOrEqual, Valeur(v)); }
    std::shared_ptr<ISQLWhere> LessOrEqual(std::shared_ptr<ISQLValue> v) override { return Condition(opLessOrEqual, v); }
    std::shared_ptr<ISQLWhere> Like(const QString& pValue, TSQLLikeOperator pOp) override;
    // No pattern operator is given here, unlike the text form: the value carries its own, set
    // through its Like method, so that call has to come before the value is handed over.
    std::shared_ptr<ISQLWhere> Like(std::shared_ptr<ISQLValue> pValue) override { return Condition(opLike, pValue); }
    std::shared_ptr<ISQLWhere> Like(const QStringList& pValues, TSQLLikeOperator pOp) override;
    // The flag tells GroupeLike whether the patterns are negated, so that Like and NotLike share a
    // single routine for lists.
    std::shared_ptr<ISQLWhere> Like(const SQLValues& pValues) override { return GroupeLike(pValues, false); }
    std::shared_ptr<ISQLWhere> NotLike(const QString& pValue, TSQLLikeOperator pOp) override;
    std::shared_ptr<ISQLWhere> NotLike(std::shared_ptr<ISQLValue> pValue) override { return Condition(opNotLike, pValue); }
    std::shared_ptr<ISQLWhere> NotLike(const QStringList& pValues, TSQLLikeOperator pOp) override;
    std::shared_ptr<ISQLWhere> NotLike(const SQLValues& pValues) override { return GroupeLike(pValues, true); }
    // A null test has no operand, but it takes the same path as the other operators. The empty
    // value fills the place, so that Condition receives an object and not a null handle.
    std::shared_ptr<ISQLWhere> IsNull() override { return Condition(opIsNull, ValeurVide()); }
    std::shared_ptr<ISQLWhere> IsNotNull() override { return Condition(opNotNull, ValeurVide()); }
    std::shared_ptr<ISQLWhere> InList(const std::vector<Variant>& pValues) override;
    // IN and NOT IN share Liste and differ only in the operator passed.
    std::shared_ptr<ISQLWhere> InList(const SQLValues& pValues) override { return Liste(pValues, opIn); }
    std::shared_ptr<ISQLWhere> NotInList(const std::vector<Variant>& pValues) override;
    std::shared_ptr<ISQLWhere> NotInList(const SQLValues& pValues) override { return Liste(pValues, opNotIn); }
    // Both bounds belong to one condition on the pending column. SQL's BETWEEN includes the two
    // ends, and a start above the end matches no row.
    std::shared_ptr<ISQLWhere> Between(const Variant& pStart, const Variant& pEnd) override;
    std::shared_ptr<ISQLWhere> Between(std::shared_ptr<ISQLValue> pStart, std::shared_ptr<ISQLValue> pEnd) override;
    std::shared_ptr<ISQLWhere> Expression(TSQLOperator pOp, const Variant& v) override { return Condition(pOp, Valeur(v)); }
    std::shared_ptr<ISQLWhere> Expression(TSQLOperator pOp, std::shared_ptr<ISQLValue> v) override { return Condition(pOp, v); }
    // For operators without operand: Expression(opIsNull) makes exactly the same call as IsNull().
    // With a comparison operator, the empty value would become the operand.
    std::shared_ptr<ISQLWhere> Expression(TSQLOperator pOp) override { return Condition(pOp, ValeurVide()); }
    std::shared_ptr<ISQLGroupBy> GroupBy() override;
    std::shared_ptr<ISQLGroupBy> GroupBy(std::shared_ptr<ISQLGroupBy> pGroupBy) override;
    // HAVING directly after WHERE, without GROUP BY. This is the FHaving of the WHERE, a different
    // object from the one owned by its FGroupBy, so expressions added to one do not show in the
    // other.
    std::shared_ptr<ISQLHaving> Having() override;
    std::shared_ptr<ISQLHaving> Having(std::shared_ptr<ISQLHaving> pHaving) override;
    std::shared_ptr<ISQLOrderBy> OrderBy() override;
    std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) override;
    std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) override;
    QString Generer(TContexteSQL& C) const override;

protected:
    // FGroupBy, FHaving and FOrderBy all need the root; the first two pass it further to the
    // clauses they own.
    void AncrerClauses(const std::shared_ptr<TSQL>& Racine) override;

private:
    // Const, like ValeurVide: making the value leaves the pending column and connector alone, so
    // it can run as an argument before Condition uses them.
    std::shared_ptr<ISQLValue> Valeur(const Variant& v) const;
    std::shared_ptr<ISQLValue> ValeurVide() const;
    // A check only, changing nothing; an operator without a column before it has nothing to
    // compare.
    void ExigerColonne() const;
    void Attendre();
    std::shared_ptr<ISQLWhere> Condition(TSQLOperator pOp, std::shared_ptr<ISQLValue> pValue);
    std::shared_ptr<ISQLWhere> Liste(const SQLValues& pValues, TSQLOperator pOp);
    // Takes the list as one group because the alternatives must stay together: mixed loose with
    // other conditions, an OR between patterns would bind more weakly than the ANDs around it.
    std::shared_ptr<ISQLWhere> GroupeLike(const SQLValues& pValues, bool pNot);
    std::shared_ptr<ISQLWhere> Ajouter(TSQLUnionType pType, std::shared_ptr<ISQL> x);

    QString FColumn;
    // Starts as AND, so a chain that does not call Or joins its conditions with AND.
    TSQLConnector FConnector = ctAnd;
    std::unique_ptr<TSQLGroupBy> FGroupBy;
    std::unique_ptr<TSQLHaving> FHaving;
    std::unique_ptr<TSQLOrderBy> FOrderBy;
    TSQLUnions FUnions;
    // Conditions are filed by kind in the lists below. Each list keeps call order within its own
    // kind, but the lists by themselves do not record the order between, say, a BETWEEN and an IN.
    std::vector<TWhereIn> FWhereIn;
    std::vector<TWhereExp> FWhereExp;
    std::vector<TWhereOrAnd> FWhereAnd;
    std::vector<TWhereOrAnd> FWhereOr;
    std::vector<TWhereBetween> FWhereBetween;
};

// INSERT and UPDATE: a table, column names and the parallel values.
class TSQLColonnesValeurs {
public:
    // Shared by TSQLInsert and TSQLUpdate as a member, not as a base, so the fluent methods stay
    // in those classes and return handles of the right interface.
    void SetTable(std::shared_ptr<ISQLTable> pTable);
    // Adds a name and its value together, which keeps the two lists in step: the value at a
    // position belongs to the column at the same position.
    void Ajouter(const QString& pColumn, std::shared_ptr<ISQLValue> pValue);
    void Colonnes(const QStringList& pColumns);
    void Valeurs(const std::vector<Variant>& pValues);
    // Replaces the whole list, including values added earlier with Ajouter, and leaves the columns
    // alone. After two Ajouter calls, passing a list of one value leaves two columns and one
    // value, the mismatch that VerifierNombres reports.
    void Valeurs(const SQLValues& pValues) { FValues = pValues; }
    // "Columns count and Values count must be equal!" when they differ.
    void VerifierNombres() const;
    // The table's name when set and not empty (appended to the table list), else empty.
    QString NomTable(TContexteSQL& C) const;
    // References to the internal lists, meant for reading them side by side while rendering. Index
    // both with the same position only once the counts are known to match.
    const QStringList& Columns() const { return FColumns; }
    const SQLValues& Values() const { return FValues; }

private:
    QStringList FColumns;
    SQLValues FValues;
    // Empty until SetTable is called; NomTable covers that case by returning empty text.
    std::shared_ptr<ISQLTable> FTable;
};

// An INSERT has no clause after it, so there is nothing further to anchor and the statement's own
// handle gives the full text. The fluent calls only feed FListes.
class TSQLInsert final : public TSQL, public ISQLInsert {
public:
    TSQLStatementType StatementType() const override { return stInsert; }
    std::shared_ptr<ISQLInsert> Into(const QString& pTable) override;
    std::shared_ptr<ISQLInsert> Into(std::shared_ptr<ISQLTable> pTable) override;
    std::shared_ptr<ISQLInsert> ColumnValue(const QString& pColumn, const Variant& pValue) override;
    std::shared_ptr<ISQLInsert> ColumnValue(const QString& pColumn, std::shared_ptr<ISQLValue> pValue) override;
    std::shared_ptr<ISQLInsert> Columns(const QStringList& pColumns) override;
    std::shared_ptr<ISQLInsert> Values(const std::vector<Variant>& pValues) override;
    std::shared_ptr<ISQLInsert> Values(const SQLValues& pValues) override;
    QString Generer(TContexteSQL& C) const override;

private:
    TSQLColonnesValeurs FListes;
};

// An UPDATE built from the same column and value lists as an INSERT, plus a WHERE. To render the
// condition, keep the handle returned by the WHERE calls: the clause writes the UPDATE first and
// then itself.
class TSQLUpdate final : public TSQL, public ISQLUpdate {
public:
    // A clause needs its owner's address at construction, which is why the statement has a
    // constructor of its own. The anchor comes afterwards, from Creer.
    TSQLUpdate();
    TSQLStatementType StatementType() const override { return stUpdate; }
    std::shared_ptr<ISQLUpdate> Table(const QString& pName) override;
    std::shared_ptr<ISQLUpdate> Table(std::shared_ptr<ISQLTable> pTable) override;
    std::shared_ptr<ISQLUpdate> ColumnSetValue(const QString& pColumn, const Variant& pValue) override;
    std::shared_ptr<ISQLUpdate> ColumnSetValue(const QString& pColumn, std::shared_ptr<ISQLValue> pValue) override;
    std::shared_ptr<ISQLUpdate> Columns(const QStringList& pColumns) override;
    std::shared_ptr<ISQLUpdate> SetValues(const std::vector<Variant>& pValues) override;
    std::shared_ptr<ISQLUpdate> SetValues(const SQLValues& pValues) override;
    std::shared_ptr<ISQLWhere> Where() override;
    std::shared_ptr<ISQLWhere> Where(const QString& pColumn) override;
    // Accepts a condition built separately. Keep working with the returned handle, which belongs
    // to this statement's chain; the argument belongs to another.
    std::shared_ptr<ISQLWhere> Where(std::shared_ptr<ISQLWhere> pWhere) override;
    QString Generer(TContexteSQL& C) const override;

protected:
    void AncrerClauses(const std::shared_ptr<TSQL>& Racine) override;

private:
    TSQLColonnesValeurs FListes;
    std::unique_ptr<TSQLWhere> FWhere;
};

// A DELETE: one table and a WHERE. It keeps the table directly, as it has no columns or values to
// pair. The conditions are in the WHERE object, so the handle to render is the one the WHERE calls
// return.
class TSQLDelete final : public TSQL, public ISQLDelete {
public:
    TSQLDelete();
    TSQLStatementType StatementType() const override { return stDelete; }
    std::shared_ptr<ISQLDelete> From(const QString& pTable) override;
    std::shared_ptr<ISQLDelete> From(std::shared_ptr<ISQLTable> pTable) override;
    std::shared_ptr<ISQLWhere> Where() override;
    std::shared_ptr<ISQLWhere> Where(const QString& pColumn) override;
    std::shared_ptr<ISQLWhere> Where(std::shared_ptr<ISQLWhere> pWhere) override;
    QString Generer(TContexteSQL& C) const override;

protected:
    // Without this, the Where calls could not return a handle, since FWhere would have no root to
    // share.
    void AncrerClauses(const std::shared_ptr<TSQL>& Racine) override;

private:
    std::shared_ptr<ISQLTable> FTable;
    std::unique_ptr<TSQLWhere> FWhere;
};

// The statement with the most ways on: WHERE, GROUP BY, HAVING and ORDER BY can each follow it
// directly. Its own methods return Soi() so that the calls chain, while a clause method returns
// that clause's handle and moves the chain forward. Columns, joins and unions are kept in lists
// and written in the order of the calls.
class TSQLSelect final : public TSQL, public ISQLSelect {
public:
    TSQLSelect();
    TSQLStatementType StatementType() const override { return stSelect; }
    std::shared_ptr<ISQLSelect> Distinct() override;
    std::shared_ptr<ISQLSelect> AllColumns() override;
    std::shared_ptr<ISQLSelect> Column(const QString& pColumn) override;
    std::shared_ptr<ISQLSelect> Column(std::shared_ptr<ISQLCoalesce> pColumn) override;
    std::shared_ptr<ISQLSelect> Column(std::shared_ptr<ISQLAggregate> pColumn) override;
    std::shared_ptr<ISQLSelect> Column(std::shared_ptr<ISQLCase> pColumn) override;
    std::shared_ptr<ISQLSelect> As(const QString& pAlias) override { return Alias(pAlias); }
    std::shared_ptr<ISQLSelect> Alias(const QString& pAlias) override;
    // The overloads accept a subquery that ends in any of these clauses, so the caller can pass
    // the last handle of a chain without going back to its SELECT.
    std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLSelect> x, const QString& pAlias) override;
    std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLWhere> x, const QString& pAlias) override;
    std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLGroupBy> x, const QString& pAlias) override;
    std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLHaving> x, const QString& pAlias) override;
    std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLOrderBy> x, const QString& pAlias) override;
    std::shared_ptr<ISQLSelect> From(const QString& pTable) override;
    std::shared_ptr<ISQLSelect> From(const QStringList& pTables) override;
    std::shared_ptr<ISQLSelect> From(std::shared_ptr<ISQLFrom> pTerm) override;
    std::shared_ptr<ISQLSelect> From(const std::vector<std::shared_ptr<ISQLFrom>>& pTerms) override;
    std::shared_ptr<ISQLSelect> Join(std::shared_ptr<ISQLJoin> pJoin) override;
    std::shared_ptr<ISQLSelect> Join(const QString& pTable, TSQLConnector pCondition) override;
    // A join object already carries its kind, so LeftJoin, RightJoin and FullJoin with such an
    // object are Join under another name. Passing one built as an inner join to LeftJoin leaves it
    // an inner join; only the forms with a table name choose the kind.
    std::shared_ptr<ISQLSelect> LeftJoin(std::shared_ptr<ISQLJoin> pJoin) override { return Join(pJoin); }
    std::shared_ptr<ISQLSelect> LeftJoin(const QString& pTable, TSQLConnector pCondition) override;
    std::shared_ptr<ISQLSelect> RightJoin(std::shared_ptr<ISQLJoin> pJoin) override { return Join(pJoin); }
    std::shared_ptr<ISQLSelect> RightJoin(const QString& pTable, TSQLConnector pCondition) override;
    std::shared_ptr<ISQLSelect> FullJoin(std::shared_ptr<ISQLJoin> pJoin) override { return Join(pJoin); }
    std::shared_ptr<ISQLSelect> FullJoin(const QString& pTable, TSQLConnector pCondition) override;
    std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) override;
    std::shared_ptr<ISQLWhere> Where() override;
    std::shared_ptr<ISQLWhere> Where(const QString& pColumn) override;
    std::shared_ptr<ISQLWhere> Where(std::shared_ptr<ISQLWhere> pWhere) override;
    // This is the SELECT's own GROUP BY, not the one owned by its WHERE. When the query needs a
    // condition first, continue from the WHERE handle, as in Where().GroupBy(), so that the owner
    // links run through the condition.
    std::shared_ptr<ISQLGroupBy> GroupBy() override;
    std::shared_ptr<ISQLGroupBy> GroupBy(std::shared_ptr<ISQLGroupBy> pGroupBy) override;
    std::shared_ptr<ISQLHaving> Having() override;
    std::shared_ptr<ISQLHaving> Having(std::shared_ptr<ISQLHaving> pHaving) override;
    std::shared_ptr<ISQLOrderBy> OrderBy() override;
    std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) override;
    QString Generer(TContexteSQL& C) const override;

protected:
    // Four clauses are anchored from here, and each takes care of those below it. A clause member
    // added to this class has to be added to this method too.
    void AncrerClauses(const std::shared_ptr<TSQL>& Racine) override;

private:
    // The handle returned by the fluent methods. It shares the root's count, so a temporary chain
    // such as Distinct().From() stays alive as long as the last handle does.
    std::shared_ptr<ISQLSelect> Soi() { return Lien<ISQLSelect>(this); }
    // Common end of the joins given by table name, where the kind has to be passed because no join
    // object exists yet.
    std::shared_ptr<ISQLSelect> AjouterJoin(const QString& pTable, TSQLJoinType pType, TSQLConnector pCondition);
    // Takes the column as an ISQL, so that a subquery, an aggregate or another builder object can
    // be stored in the same way, with its alias.
    std::shared_ptr<ISQLSelect> AjouterColonne(std::shared_ptr<ISQL> pSQL, const QString& pAlias);
    std::shared_ptr<ISQLSelect> AjouterUnion(TSQLUnionType pType, std::shared_ptr<ISQL> x);

    bool FDistinct = false;
    std::vector<TColumnSelect> FColumns;
    std::vector<std::shared_ptr<ISQLJoin>> FJoinedTables;
    // A single entry; joined tables are kept apart in FJoinedTables.
    std::shared_ptr<ISQLFrom> FFrom;
    std::unique_ptr<TSQLGroupBy> FGroupBy;
    std::unique_ptr<TSQLHaving> FHaving;
    std::unique_ptr<TSQLOrderBy> FOrderBy;
    std::unique_ptr<TSQLWhere> FWhere;
    TSQLUnions FUnions;
};

// COALESCE of one term and a fallback value. The term is either text or a builder object (an
// aggregate or a CASE), and the fallback is an ISQLValue, so it follows the same dialect rules as
// values elsewhere.
class TSQLCoalesce final : public TSQL, public ISQLCoalesce {
public:
    std::shared_ptr<ISQLCoalesce> Expression(const QString& pTerm) override;
    std::shared_ptr<ISQLCoalesce> Expression(std::shared_ptr<ISQLAggregate> pAggregateTerm) override;
    std::shared_ptr<ISQLCoalesce> Expression(std::shared_ptr<ISQLCase> pCaseTerm) override;
    std::shared_ptr<ISQLCoalesce> Value(const Variant& pValue) override;
    std::shared_ptr<ISQLCoalesce> Value(std::shared_ptr<ISQLValue> pValue) override;
    std::shared_ptr<ISQLCoalesce> As(const QString& pAlias) override { return Alias(pAlias); }
    std::shared_ptr<ISQLCoalesce> Alias(const QString& pAlias) override;
    QString Generer(TContexteSQL& C) const override;

private:
    // Two places for the term: FTermStr for text, FTerm for an object. A change to one form of
    // Expression has to consider what the other may have left.
    QString FTermStr;
    std::shared_ptr<ISQL> FTerm;
    std::shared_ptr<ISQLValue> FValue;
    QString FAlias;
};

// An aggregate function over a term, with an optional comparison for use in HAVING. The function
// and the term are set independently: Sum() followed by Expression(x) does the same as Sum(x).
// Calls change this object, so reusing it for a second function alters the first use as well.
class TSQLAggregate final : public TSQL, public ISQLAggregate {
public:
    std::shared_ptr<ISQLAggregate> Avg() override { return Fonction(aggAvg); }
    // The handle returned by Fonction can be dropped, since it designates this same object; the
    // one from Expression is what the caller goes on with. The other functions below follow this
    // pattern.
    std::shared_ptr<ISQLAggregate> Avg(const QString& e) override { Fonction(aggAvg); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Avg(std::shared_ptr<ISQLCoalesce> e) override { Fonction(aggAvg); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Avg(std::shared_ptr<ISQLCase> e) override { Fonction(aggAvg); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Count() override { return Fonction(aggCount); }
    std::shared_ptr<ISQLAggregate> Count(const QString& e) override { Fonction(aggCount); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Count(std::shared_ptr<ISQLCoalesce> e) override { Fonction(aggCount); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Count(std::shared_ptr<ISQLCase> e) override { Fonction(aggCount); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Max() override { return Fonction(aggMax); }
    std::shared_ptr<ISQLAggregate> Max(const QString& e) override { Fonction(aggMax); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Max(std::shared_ptr<ISQLCoalesce> e) override { Fonction(aggMax); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Max(std::shared_ptr<ISQLCase> e) override { Fonction(aggMax); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Min() override { return Fonction(aggMin); }
    std::shared_ptr<ISQLAggregate> Min(const QString& e) override { Fonction(aggMin); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Min(std::shared_ptr<ISQLCoalesce> e) override { Fonction(aggMin); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Min(std::shared_ptr<ISQLCase> e) override { Fonction(aggMin); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Sum() override { return Fonction(aggSum); }
    std::shared_ptr<ISQLAggregate> Sum(const QString& e) override { Fonction(aggSum); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Sum(std::shared_ptr<ISQLCoalesce> e) override { Fonction(aggSum); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Sum(std::shared_ptr<ISQLCase> e) override { Fonction(aggSum); return Expression(e); }
    std::shared_ptr<ISQLAggregate> Expression(const QString& pTerm) override;
    std::shared_ptr<ISQLAggregate> Expression(std::shared_ptr<ISQLCoalesce> pCoalesceTerm) override;
    std::shared_ptr<ISQLAggregate> Expression(std::shared_ptr<ISQLCase> pCaseTerm) override;
    std::shared_ptr<ISQLAggregate> Condition(TSQLOperator pOp, const Variant& pValue) override;
    std::shared_ptr<ISQLAggregate> Condition(TSQLOperator pOp, std::shared_ptr<ISQLValue> pValue) override;
    // Without a value, for operators that need no operand, such as a null test.
    std::shared_ptr<ISQLAggregate> Condition(TSQLOperator pOp) override;
    std::shared_ptr<ISQLAggregate> As(const QString& pAlias) override { return Alias(pAlias); }
    std::shared_ptr<ISQLAggregate> Alias(const QString& pAlias) override;
    QString Generer(TContexteSQL& C) const override;

private:
    std::shared_ptr<ISQLAggregate> Fonction(TSQLAggFunction f);
    // Starts as aggAvg, so an aggregate that is given a term but no function is an average.
    TSQLAggFunction FFunction = aggAvg;
    QString FTermStr;
    std::shared_ptr<ISQL> FTerm;
    QString FAlias;
    TSQLOperator FOp = opEqual;
    std::shared_ptr<ISQLValue> FValue;
    // Needed because FOp starts as opEqual, which alone cannot tell a requested equality from no
    // condition at all.
    bool FIsCondition = false;
};

// A CASE built as a sequence: When holds the condition, and Then joins it to a result to form a
// branch. Each Then therefore needs a When before it. Else gives the result when no branch
// applies.
class TSQLCase final : public TSQL, public ISQLCase {
public:
    // One WHEN branch: its condition and its result (a value or an object).
    class TPossibility {
    public:
        // The condition and the object are taken over by move, while the Variant is copied. A
        // branch uses either the value or the object; the methods only read, so a branch does not
        // change once made.
        TPossibility(std::shared_ptr<ISQLValue> pCondition, const Variant& pValue, std::shared_ptr<ISQL> pSQL,
                     bool pIsExpression)
            : FCondition(std::move(pCondition)), FValue(pValue), FSQL(std::move(pSQL)), FIsExpression(pIsExpression)
        {
        }
        const std::shared_ptr<ISQLValue>& Condition() const { return FCondition; }
        const Variant& Value() const { return FValue; }
        const std::shared_ptr<ISQL>& SQL() const { return FSQL; }
        bool IsExpression() const { return FIsExpression; }

    private:
        std::shared_ptr<ISQLValue> FCondition;
        Variant FValue;
        std::shared_ptr<ISQL> FSQL;
        bool FIsExpression;
    };

    std::shared_ptr<ISQLCase> Expression(const QString& pTerm) override;
    std::shared_ptr<ISQLCase> Expression(std::shared_ptr<ISQLValue> pTerm) override;
    std::shared_ptr<ISQLCase> When(const Variant& pCondition) override;
    std::shared_ptr<ISQLCase> When(std::shared_ptr<ISQLValue> pCondition) override;
    std::shared_ptr<ISQLCase> Then(const Variant& pValue) override;
    std::shared_ptr<ISQLCase> Then(std::shared_ptr<ISQL> pValue, bool IsExpression) override;
    // An aggregate is SQL text and not data, so it is passed on as an expression. The conversion
    // to ISQL shares the same object, and the second argument selects the general overload instead
    // of calling this one again.
    std::shared_ptr<ISQLCase> Then(std::shared_ptr<ISQLAggregate> pValue) override { return Then(std::shared_ptr<ISQL>(pValue), true); }
    std::shared_ptr<ISQLCase> Then(std::shared_ptr<ISQLCoalesce> pValue) override { return Then(std::shared_ptr<ISQL>(pValue), true); }
    std::shared_ptr<ISQLCase> Else(const Variant& pDefValue) override;
    std::shared_ptr<ISQLCase> Else(std::shared_ptr<ISQL> pDef, bool IsExpression) override;
    std::shared_ptr<ISQLCase> Else(std::shared_ptr<ISQLAggregate> pDef) override { return Else(std::shared_ptr<ISQL>(pDef), true); }
    std::shared_ptr<ISQLCase> Else(std::shared_ptr<ISQLCoalesce> pDef) override { return Else(std::shared_ptr<ISQL>(pDef), true); }
    // Changes nothing and only returns the handle: it mirrors the SQL keyword for the reader, and
    // the CASE is the same object with or without it.
    std::shared_ptr<ISQLCase> End() override { return Lien<ISQLCase>(this); }
    std::shared_ptr<ISQLCase> As(const QString& pAlias) override { return Alias(pAlias); }
    std::shared_ptr<ISQLCase> Alias(const QString& pAlias) override;
    QString Generer(TContexteSQL& C) const override;

private:
    // Const, so it only checks: the branch itself is made by the Then that calls it.
    void ExigerWhen() const;
    std::shared_ptr<ISQLValue> FExpression;
    Variant FDefValue;
    // Tells an ELSE with a null value from no ELSE: the Variant alone could look the same in both
    // cases.
    bool FDefValueDonnee = false;
    std::shared_ptr<ISQL> FDef;
    // The condition waiting between When and Then.
    std::shared_ptr<ISQLValue> FCondition;
    // The order of the branches is part of the meaning, as SQL takes the first WHEN that matches.
    // With conditions above 10 and above 5, a value of 12 takes the first; reversed, it would take
    // the other.
    std::vector<std::unique_ptr<TPossibility>> FPossibilities;
    QString FAlias;
    // Concerns the ELSE object only; each branch keeps its own flag in its TPossibility.
    bool FIsExpression = false;
};

// Checks a name that a statement writes to (table or column): raises TKWEDALException
// "Nom SQL incorrect" when it is not a plain, qualified or enclosed identifier.
void VerifierIdentifiantSQL(const QString& Nom);
