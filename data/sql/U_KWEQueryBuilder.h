// The fluent SQL builder: KWEQueryBuilder hands out statements, clauses and expressions as
// interfaces on which calls are chained; the last object of a chain renders the whole statement
// for an engine (GenererSQL) or runs it on a logical database by name (Executer).
//
// Lifetime: every handle is a std::shared_ptr. A statement owns the clauses that may follow it
// (a SELECT its WHERE, GROUP BY, HAVING and ORDER BY, an UPDATE or DELETE its WHERE...), and a
// handle on any object of a chain keeps the whole chain alive, so a caller may keep only the last
// clause returned. Values, tables, terms, sub-statements and WHERE groups given to an object are
// held by counted reference, never copied.
//
// Rendering is engine-aware: on the Jet engine a value bound to a column becomes a ":" named
// parameter whose value travels in ChampsValeurs; on the other engines values are written inline
// as literals of the engine's dialect. Keywords keep the builder's mixed case ("Select ",
// " Where ", " And "...) and the parts of a statement are separated by CR LF, which Executer
// removes. Identifiers that name what a statement writes (the table of an INSERT, UPDATE or
// DELETE, the columns of an INSERT or UPDATE, the columns of a WHERE) are checked when given:
// letters, digits, "_", "$", "-", optionally qualified by "." or enclosed in [] or ``.
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"
#include <QString>
#include <QStringList>
#include <concepts>
#include <memory>
#include <vector>

// Only the four interfaces derived from ISQLStatement answer with one of these, through
// StatementType(). Like the other enumerations here it is unscoped, so its enumerators share the
// surrounding scope; the two-letter prefix keeps stNone, ctNone, jtNone, utUnion and the rest from
// clashing, and a new enumerator must keep it.
enum TSQLStatementType { stNone, stSelect, stInsert, stUpdate, stDelete };
enum TSQLConnector { ctAnd, ctOr, ctComma, ctNone };
enum TSQLJoinType { jtNone, jtInner, jtLeft, jtRight, jtFull };
// In SQL, Union drops duplicate rows and Union All keeps them: rows 1, 2 joined to rows 2, 3 give
// 1, 2, 3 with utUnion and 1, 2, 2, 3 with utUnionAll. The choice changes the result and not just
// the speed.
enum TSQLUnionType { utUnion, utUnionAll };
enum TSQLSort { srNone, srAsc, srDesc };
// Reaches a condition by two roads: as the second argument of the text overloads of
// ISQLWhere::Like and NotLike, or set beforehand on the value with ISQLValue::Like, for the
// overloads that take only value handles.
enum TSQLLikeOperator { loEqual, loStarting, loEnding, loContaining };
// Twelve enumerators, numbered 0 (opEqual) to 11 (opNotIn), the same count as the bound of
// SQLOperators. A thirteenth operator needs its text in that array and a larger bound.
enum TSQLOperator {
    opEqual, opDifferent, opGreater, opLess, opGreaterOrEqual, opLessOrEqual,
    opLike, opNotLike, opIsNull, opNotNull, opIn, opNotIn
};
// The same five functions also exist as methods of ISQLAggregate, each in four overloads. The
// enumeration serves KWEQueryBuilder::Aggregate, where the function is picked by a variable, so an
// added function has to be declared in both places.
enum TSQLAggFunction { aggAvg, aggCount, aggMax, aggMin, aggSum };
// One field of this type holds a single choice, so upper and lower case cannot both be asked for
// at once.
enum TSQLValueCase { vcNone, vcUpper, vcLower };

// The text of each operator, with its own blanks (" = ", " Like ", " Is Null "...).
extern const char* const SQLOperators[12];

// Misuse of the builder (a condition without column, a THEN without WHEN, counts that differ).
KWE_DECLARE_EXCEPTION(ESQLBuilderException, Exception)

class ISQL;
// The interfaces refer to one another in circles: a WHERE returns an ISQLOrderBy, whose Union
// takes an ISQLWhere. Declaring the names first is enough, because a std::shared_ptr may be
// declared on a type that is not yet complete.
class ISQLStatement;
class ISQLSelect;
class ISQLInsert;
class ISQLUpdate;
class ISQLDelete;
class ISQLTable;
class ISQLFrom;
class ISQLValue;
class ISQLJoinTerm;
class ISQLJoin;
class ISQLUnion;
class ISQLCase;
class ISQLOrderBy;
class ISQLHaving;
class ISQLGroupBy;
class ISQLWhere;
class ISQLAggregate;
class ISQLCoalesce;

using SQLValues = std::vector<std::shared_ptr<ISQLValue>>;
using SQLAggregates = std::vector<std::shared_ptr<ISQLAggregate>>;

// ---- Entries of the clause lists ----
struct TColumnSort {
    QString Column;
    // The column's own direction, which SortText weighs against the direction set for the whole
    // clause. srNone adds no keyword and leaves the order to the engine's default.
    TSQLSort Sort = srNone;
    // Sort and group entries default to a comma, while the condition entries below default to
    // ctAnd: the first are lists, the second form one logical expression.
    TSQLConnector Connector = ctComma;
};
struct TColumnGroup {
    QString Column;
    TSQLConnector Connector = ctComma;
};
struct TColumnSelect {
    QString Column;
    // Typed as the root interface so that a coalesce, an aggregate, a case or a whole sub-select
    // fits the same field. It is null unless set, as for an entry that is only a column text, so
    // test it before use.
    std::shared_ptr<ISQL> SQL;
    // Empty unless an alias is given. As() fails on an empty select list because an alias needs an
    // entry to be attached to.
    QString Alias;
};
struct TWhereIn {
    QString Column;
    // Handles and not copies: the same ISQLValue may stand in several lists, and a change made to
    // it later is seen through each of them.
    SQLValues Values;
    // opIn by default; having the operator in the entry lets opNotIn use the same structure.
    TSQLOperator Op = opIn;
    TSQLConnector Connector = ctAnd;
};
struct TWhereExp {
    QString Column;
    TSQLOperator Op = opEqual;
    // Null by default. It stays without meaning for opIsNull and opNotNull, which have no right
    // operand, so check Op or the handle before reading the value.
    std::shared_ptr<ISQLValue> Value;
    TSQLConnector Connector = ctAnd;
};
struct TWhereOrAnd {
    // A nested group of conditions taken as one operand of the outer WHERE. The group is shared,
    // so conditions added to it after it was attached still appear when the outer statement is
    // rendered.
    std::shared_ptr<ISQLWhere> SQLWhere;
    TSQLConnector Connector = ctAnd;
};
struct TWhereBetween {
    QString Column;
    // The lower bound, with Fin as the upper one. SQL's Between includes both: bounds 10 and 20
    // accept 10 and 20 themselves. Their order matters, as standard SQL finds no row for a range
    // from 20 to 10.
    std::shared_ptr<ISQLValue> Debut;
    std::shared_ptr<ISQLValue> Fin;
    TSQLConnector Connector = ctAnd;
};
struct THavingExpression {
    // Null by default. An entry comes either from an aggregate object or from plain text, matching
    // the two Expression overloads of ISQLHaving, so the handle tells which of Aggregate and Term
    // to use.
    std::shared_ptr<ISQLAggregate> Aggregate;
    QString Term;
    TSQLConnector Connector = ctAnd;
};

// ---- Interfaces ----
// An overload for int stands beside each variant one so that a literal 0 is a value, not a null
// handle; it is a template so that a double or a Boolean keeps its own variant type.
template <class T>
concept CEntierSQL = std::same_as<T, int>;

// The other interfaces inherit this one virtually, so a class implementing several of them has a
// single ISQL part and converts to it without ambiguity. The price is that static_cast cannot go
// from ISQL down to a derived interface; that takes dynamic_cast or std::dynamic_pointer_cast.
class ISQL {
public:
    // Lets an object be destroyed correctly through a pointer to whichever interface its holder
    // knows.
    virtual ~ISQL() = default;
    // The text for the engine (null: the Jet-like literals of the other engines). Tables receives
    // every table name the statement names, in rendering order; ChampsValeurs one entry per Jet
    // parameter, in text order.
    virtual QString GenererSQL(const TKWEDAL* Moteur, QStringList& Tables,
                               std::vector<TChampValeur>& ChampsValeurs) const = 0;
    // Renders and runs the object on the logical database of that name (letter case ignored).
    virtual void Executer(const QString& pDatabaseName) const = 0;
};

// Derived only by the select, insert, update and delete interfaces. A clause handle can render and
// run its statement through ISQL but cannot be asked for its StatementType().
class ISQLStatement : public virtual ISQL {
public:
    virtual TSQLStatementType StatementType() const = 0;
};

class ISQLTable : public virtual ISQL {
public:
    virtual QString Name() const = 0;
};

// Stands between a table and a SELECT: KWEQueryBuilder::From wraps an ISQLTable, and
// ISQLSelect::From accepts the result, alone or in a vector.
class ISQLFrom : public virtual ISQL {
public:
    virtual std::shared_ptr<ISQLTable> Table() const = 0;
};

// A piece of data together with marks that say how it is to be written. Each marking method
// returns an ISQLValue handle, so marks can be chained before the value is handed to a clause, and
// each has an Is... method by which the renderer can read it back.
class ISQLValue : public virtual ISQL {
public:
    virtual std::shared_ptr<ISQLValue> Insensetive() = 0;
    virtual bool IsInsensetive() const = 0;
    virtual std::shared_ptr<ISQLValue> Column() = 0;
    virtual bool IsColumn() const = 0;
    virtual std::shared_ptr<ISQLValue> Expression() = 0;
    virtual bool IsExpression() const = 0;
    virtual std::shared_ptr<ISQLValue> Upper() = 0;
    virtual bool IsUpper() const = 0;
    virtual std::shared_ptr<ISQLValue> Lower() = 0;
    virtual bool IsLower() const = 0;
    // Puts the operator on the value itself, because the ISQLWhere::Like and NotLike overloads
    // that take value handles have no operator parameter. IsLike() answers only yes or no; this
    // interface gives no way to read back which operator was set.
    virtual std::shared_ptr<ISQLValue> Like(TSQLLikeOperator pOp) = 0;
    virtual bool IsLike() const = 0;
    virtual std::shared_ptr<ISQLValue> Date() = 0;
    virtual bool IsDate() const = 0;
    virtual std::shared_ptr<ISQLValue> DateTime() = 0;
    virtual bool IsDateTime() const = 0;
    virtual std::shared_ptr<ISQLValue> Time() = 0;
    virtual bool IsTime() const = 0;
    // Uses the type of the ChampsValeurs entries, so a value can join that list as a named
    // parameter. The result is returned by value: changing it does not change this object.
    virtual TChampValeur Value() const = 0;
};

// One comparison of a join, assembled in three calls: left operand, operator, right operand. Each
// call returns the term interface, so the finished term can be passed straight to
// ISQLJoin::Condition, And or Or.
class ISQLJoinTerm : public virtual ISQL {
public:
    virtual std::shared_ptr<ISQLJoinTerm> Left(const Variant& pTerm) = 0;
    // Left(0) makes T exactly int, which beats any conversion, and the call goes on with
    // Variant(0) to the variant overload. It cannot come back here, since a Variant does not
    // satisfy CEntierSQL. The same pattern is repeated below wherever a variant overload and a
    // handle overload share a name.
    template <CEntierSQL T> std::shared_ptr<ISQLJoinTerm> Left(T pTerm) { return Left(Variant(pTerm)); }
    virtual std::shared_ptr<ISQLJoinTerm> Left(std::shared_ptr<ISQLValue> pTerm) = 0;
    virtual std::shared_ptr<ISQLJoinTerm> Op(TSQLOperator pOp) = 0;
    virtual std::shared_ptr<ISQLJoinTerm> Right(const Variant& pTerm) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLJoinTerm> Right(T pTerm) { return Right(Variant(pTerm)); }
    virtual std::shared_ptr<ISQLJoinTerm> Right(std::shared_ptr<ISQLValue> pTerm) = 0;
};

// The table to join and the terms of its condition. Condition takes the first term and And or Or
// the following ones, so the connector is chosen by the method called and not by the term.
class ISQLJoin : public virtual ISQL {
public:
    virtual std::shared_ptr<ISQLJoin> Table(std::shared_ptr<ISQLTable> pTable) = 0;
    virtual std::shared_ptr<ISQLJoin> Condition(std::shared_ptr<ISQLJoinTerm> pTerm) = 0;
    virtual std::shared_ptr<ISQLJoin> And(std::shared_ptr<ISQLJoinTerm> pTerm) = 0;
    virtual std::shared_ptr<ISQLJoin> Or(std::shared_ptr<ISQLJoinTerm> pTerm) = 0;
};

// The second operand of a union. UnionSQL() returns the root interface because that operand may be
// a select or any of the four clauses that can end one.
class ISQLUnion : public virtual ISQL {
public:
    virtual TSQLUnionType UnionType() const = 0;
    virtual std::shared_ptr<ISQL> UnionSQL() const = 0;
};

// The last clause of a SELECT: apart from Union, nothing here leads on to another clause. The
// return types of the clause interfaces enforce SQL's order, from WHERE to GROUP BY, HAVING and
// ORDER BY, at compile time.
class ISQLOrderBy : public virtual ISQL {
public:
    // A reference into the clause, not a copy. Keep a handle on the clause while reading it, and
    // do not add columns during a loop over the list, as a growing vector may move its elements.
    virtual const std::vector<TColumnSort>& ColumnSort() const = 0;
    virtual void CopyOf(std::shared_ptr<ISQLOrderBy> pSource) = 0;
    virtual std::shared_ptr<ISQLOrderBy> Column(const QString& pColumn, TSQLSort pSortType) = 0;
    // One direction for the whole list. Columns that need different directions take one Column()
    // call each.
    virtual std::shared_ptr<ISQLOrderBy> Columns(const QStringList& pColumns, TSQLSort pSortType) = 0;
    // Direction of the clause as a whole, which wins over the columns' own. With Nom in srAsc and
    // Age in srDesc, Sort(srDesc) makes both descending, while srNone lets each column keep its
    // direction.
    virtual std::shared_ptr<ISQLOrderBy> Sort(TSQLSort pSortType) = 0;
    // Five overloads, because the chain to be joined may have ended on any of five interfaces and
    // the caller holds only that last handle. The return type stays that of the current clause, so
    // the chain goes on from where it was. The same set is repeated in the other clauses and in
    // ISQLSelect.
    virtual std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLOrderBy> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) = 0;
};

class ISQLHaving : public virtual ISQL {
public:
    // The same reference rule as for ColumnSort(): valid while the clause lives and its list is
    // not changed.
    virtual const std::vector<THavingExpression>& HavingExpression() const = 0;
    virtual void CopyOf(std::shared_ptr<ISQLHaving> pSource) = 0;
    // The aggregate must bring its own comparison, set with ISQLAggregate::Condition, because
    // there is no operator or value parameter here.
    virtual std::shared_ptr<ISQLHaving> Expression(std::shared_ptr<ISQLAggregate> pAggregateTerm) = 0;
    // The term is SQL text, comparison included. Data belongs in an aggregate's Condition, where
    // it is passed as a value.
    virtual std::shared_ptr<ISQLHaving> Expression(const QString& pTerm) = 0;
    virtual std::shared_ptr<ISQLHaving> Expressions(const SQLAggregates& pAggregateTerms) = 0;
    virtual std::shared_ptr<ISQLHaving> Expressions(const QStringList& pTerms) = 0;
    // Without argument, gives the clause to be filled by chained calls; the overload below takes
    // one built apart with KWEQueryBuilder::OrderBy. The other clause methods come in the same two
    // forms.
    virtual std::shared_ptr<ISQLOrderBy> OrderBy() = 0;
    virtual std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) = 0;
    virtual std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLHaving> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) = 0;
};

// From here a chain can go on to HAVING or ORDER BY but not back to WHERE, so conditions on rows
// have to be given before grouping starts.
class ISQLGroupBy : public virtual ISQL {
public:
    virtual const std::vector<TColumnGroup>& ColumnGroup() const = 0;
    virtual void CopyOf(std::shared_ptr<ISQLGroupBy> pSource) = 0;
    virtual std::shared_ptr<ISQLGroupBy> Column(const QString& pColumn) = 0;
    virtual std::shared_ptr<ISQLGroupBy> Columns(const QStringList& pColumns) = 0;
    virtual std::shared_ptr<ISQLHaving> Having() = 0;
    virtual std::shared_ptr<ISQLHaving> Having(std::shared_ptr<ISQLHaving> pHaving) = 0;
    virtual std::shared_ptr<ISQLOrderBy> OrderBy() = 0;
    virtual std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) = 0;
    virtual std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLGroupBy> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) = 0;
};

// Conditions are built in two steps: Column, And or Or names a column, then a comparison applies
// to it. Where("Age")->Equal(18)->And("Nom")->IsNull() makes two conditions, Age with opEqual and
// 18, then Nom with opIsNull and no value. On Jet the 18 leaves the text for ChampsValeurs;
// elsewhere it is written inline. A comparison without a column is a misuse reported by
// ESQLBuilderException.
class ISQLWhere : public virtual ISQL {
public:
    // Nothing in this interface lists the conditions, so a caller cannot read them back from
    // pSource one by one; the copy is the implementation's work.
    virtual void CopyOf(std::shared_ptr<ISQLWhere> pSource) = 0;
    virtual std::shared_ptr<ISQLWhere> Column(const QString& pColumn) = 0;
    // Chooses both the connector and the column of the next condition; the comparison call that
    // follows completes it.
    virtual std::shared_ptr<ISQLWhere> And(const QString& pColumn) = 0;
    // Takes string literals directly and decodes them as UTF-8, so accented column names need a
    // source file in that encoding. It is not virtual: implementations override only the QString
    // form. And(nullptr) also lands here, as a pointer conversion beats building a handle, and so
    // means a null column name and not a null group.
    std::shared_ptr<ISQLWhere> And(const char* pColumn) { return And(QString::fromUtf8(pColumn)); }
    // Needed when an Or has to count as one operand. SQL binds And tighter than Or, so a flat A
    // And B Or C is read as (A And B) Or C; for A And (B Or C), build B Or C as a separate WHERE
    // and pass it here.
    virtual std::shared_ptr<ISQLWhere> And(std::shared_ptr<ISQLWhere> pWhere) = 0;
    virtual std::shared_ptr<ISQLWhere> Or(const QString& pColumn) = 0;
    std::shared_ptr<ISQLWhere> Or(const char* pColumn) { return Or(QString::fromUtf8(pColumn)); }
    virtual std::shared_ptr<ISQLWhere> Or(std::shared_ptr<ISQLWhere> pWhere) = 0;
    virtual std::shared_ptr<ISQLWhere> Equal(const Variant& pValue) = 0;
    // Keeps Equal(0) a comparison with zero. The literal 0 is also a null pointer constant and
    // could otherwise convert to an empty ISQLValue handle. Only int is caught: a bool or a double
    // goes to the variant overload with its type intact.
    template <CEntierSQL T> std::shared_ptr<ISQLWhere> Equal(T pValue) { return Equal(Variant(pValue)); }
    virtual std::shared_ptr<ISQLWhere> Equal(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLWhere> Different(const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLWhere> Different(T pValue) { return Different(Variant(pValue)); }
    virtual std::shared_ptr<ISQLWhere> Different(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLWhere> Greater(const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLWhere> Greater(T pValue) { return Greater(Variant(pValue)); }
    virtual std::shared_ptr<ISQLWhere> Greater(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLWhere> GreaterOrEqual(const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLWhere> GreaterOrEqual(T pValue) { return GreaterOrEqual(Variant(pValue)); }
    virtual std::shared_ptr<ISQLWhere> GreaterOrEqual(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLWhere> Less(const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLWhere> Less(T pValue) { return Less(Variant(pValue)); }
    virtual std::shared_ptr<ISQLWhere> Less(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLWhere> LessOrEqual(const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLWhere> LessOrEqual(T pValue) { return LessOrEqual(Variant(pValue)); }
    virtual std::shared_ptr<ISQLWhere> LessOrEqual(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLWhere> Like(const QString& pValue, TSQLLikeOperator pOp) = 0;
    // Has no operator argument: set it on the value with ISQLValue::Like before the call.
    virtual std::shared_ptr<ISQLWhere> Like(std::shared_ptr<ISQLValue> pValue) = 0;
    // One operator serves the whole list. For patterns of different kinds, use the SQLValues
    // overload, where each value carries its own operator.
    virtual std::shared_ptr<ISQLWhere> Like(const QStringList& pValues, TSQLLikeOperator pOp) = 0;
    virtual std::shared_ptr<ISQLWhere> Like(const SQLValues& pValues) = 0;
    virtual std::shared_ptr<ISQLWhere> NotLike(const QString& pValue, TSQLLikeOperator pOp) = 0;
    virtual std::shared_ptr<ISQLWhere> NotLike(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLWhere> NotLike(const QStringList& pValues, TSQLLikeOperator pOp) = 0;
    virtual std::shared_ptr<ISQLWhere> NotLike(const SQLValues& pValues) = 0;
    // A separate method because SQL's "= Null" is never true, not even for a null column; Equal
    // with a null value would not express the same test.
    virtual std::shared_ptr<ISQLWhere> IsNull() = 0;
    virtual std::shared_ptr<ISQLWhere> IsNotNull() = 0;
    virtual std::shared_ptr<ISQLWhere> InList(const std::vector<Variant>& pValues) = 0;
    virtual std::shared_ptr<ISQLWhere> InList(const SQLValues& pValues) = 0;
    // Mind nulls in the list: in SQL, x Not In (1, Null) is false for x = 1 and unknown for x = 2,
    // so no row passes.
    virtual std::shared_ptr<ISQLWhere> NotInList(const std::vector<Variant>& pValues) = 0;
    virtual std::shared_ptr<ISQLWhere> NotInList(const SQLValues& pValues) = 0;
    // Both bounds belong to the range, and they go in order, start first. Here both are plain
    // data; the next overload takes marked values, for example dates.
    virtual std::shared_ptr<ISQLWhere> Between(const Variant& pStart, const Variant& pEnd) = 0;
    virtual std::shared_ptr<ISQLWhere> Between(std::shared_ptr<ISQLValue> pStart, std::shared_ptr<ISQLValue> pEnd) = 0;
    // The general form behind the named comparisons, for an operator known only at run time.
    virtual std::shared_ptr<ISQLWhere> Expression(TSQLOperator pOp, const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLWhere> Expression(TSQLOperator pOp, T pValue) { return Expression(pOp, Variant(pValue)); }
    virtual std::shared_ptr<ISQLWhere> Expression(TSQLOperator pOp, std::shared_ptr<ISQLValue> pValue) = 0;
    // For the operators that stand alone, opIsNull and opNotNull; the others need one of the
    // overloads with a value.
    virtual std::shared_ptr<ISQLWhere> Expression(TSQLOperator pOp) = 0;
    // Meant for the WHERE of a SELECT. ISQLUpdate and ISQLDelete return the same ISQLWhere type,
    // so the compiler does not tell them apart, yet SQL has no GROUP BY, HAVING or ORDER BY of
    // this kind for them.
    virtual std::shared_ptr<ISQLGroupBy> GroupBy() = 0;
    virtual std::shared_ptr<ISQLGroupBy> GroupBy(std::shared_ptr<ISQLGroupBy> pGroupBy) = 0;
    virtual std::shared_ptr<ISQLHaving> Having() = 0;
    virtual std::shared_ptr<ISQLHaving> Having(std::shared_ptr<ISQLHaving> pHaving) = 0;
    virtual std::shared_ptr<ISQLOrderBy> OrderBy() = 0;
    virtual std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) = 0;
    virtual std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLWhere> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) = 0;
};

// An expression with a fallback for null. The term may be text, an aggregate or a case, and Value
// gives the replacement: the sum over no rows is Null in SQL, and a coalesce with 0 turns it into
// 0.
class ISQLCoalesce : public virtual ISQL {
public:
    virtual std::shared_ptr<ISQLCoalesce> Expression(const QString& pTerm) = 0;
    virtual std::shared_ptr<ISQLCoalesce> Expression(std::shared_ptr<ISQLAggregate> pAggregateTerm) = 0;
    virtual std::shared_ptr<ISQLCoalesce> Expression(std::shared_ptr<ISQLCase> pCaseTerm) = 0;
    virtual std::shared_ptr<ISQLCoalesce> Value(const Variant& pValue) = 0;
    // Matters most here, since 0 is the usual fallback: it must arrive as the number and not as an
    // empty handle.
    template <CEntierSQL T> std::shared_ptr<ISQLCoalesce> Value(T pValue) { return Value(Variant(pValue)); }
    virtual std::shared_ptr<ISQLCoalesce> Value(std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLCoalesce> As(const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLCoalesce> Alias(const QString& pAlias) = 0;
};

// One aggregate function over one expression, usable as a select column, a HAVING term, or inside
// a coalesce or a case. The function can be given with its expression, as Sum(x), or alone, as
// Sum(), with the operand supplied by Expression().
class ISQLAggregate : public virtual ISQL {
public:
    virtual std::shared_ptr<ISQLAggregate> Avg() = 0;
    virtual std::shared_ptr<ISQLAggregate> Avg(const QString& pExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Avg(std::shared_ptr<ISQLCoalesce> pCoalesceExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Avg(std::shared_ptr<ISQLCase> pCaseTerm) = 0;
    // In SQL, Count over an expression skips rows where it is null, while a count of * takes every
    // row, so the operand chosen changes the result.
    virtual std::shared_ptr<ISQLAggregate> Count() = 0;
    virtual std::shared_ptr<ISQLAggregate> Count(const QString& pExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Count(std::shared_ptr<ISQLCoalesce> pCoalesceExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Count(std::shared_ptr<ISQLCase> pCaseTerm) = 0;
    virtual std::shared_ptr<ISQLAggregate> Max() = 0;
    virtual std::shared_ptr<ISQLAggregate> Max(const QString& pExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Max(std::shared_ptr<ISQLCoalesce> pCoalesceExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Max(std::shared_ptr<ISQLCase> pCaseTerm) = 0;
    virtual std::shared_ptr<ISQLAggregate> Min() = 0;
    virtual std::shared_ptr<ISQLAggregate> Min(const QString& pExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Min(std::shared_ptr<ISQLCoalesce> pCoalesceExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Min(std::shared_ptr<ISQLCase> pCaseTerm) = 0;
    virtual std::shared_ptr<ISQLAggregate> Sum() = 0;
    virtual std::shared_ptr<ISQLAggregate> Sum(const QString& pExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Sum(std::shared_ptr<ISQLCoalesce> pCoalesceExpression) = 0;
    virtual std::shared_ptr<ISQLAggregate> Sum(std::shared_ptr<ISQLCase> pCaseTerm) = 0;
    virtual std::shared_ptr<ISQLAggregate> Expression(const QString& pTerm) = 0;
    virtual std::shared_ptr<ISQLAggregate> Expression(std::shared_ptr<ISQLCoalesce> pCoalesceTerm) = 0;
    virtual std::shared_ptr<ISQLAggregate> Expression(std::shared_ptr<ISQLCase> pCaseTerm) = 0;
    // Adds a comparison to the aggregate, which is what turns it into a complete HAVING term: a
    // Sum with opGreater and 100 keeps the groups whose sum exceeds 100. An aggregate used as a
    // select column normally has none.
    virtual std::shared_ptr<ISQLAggregate> Condition(TSQLOperator pOp, const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLAggregate> Condition(TSQLOperator pOp, T pValue) { return Condition(pOp, Variant(pValue)); }
    virtual std::shared_ptr<ISQLAggregate> Condition(TSQLOperator pOp, std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLAggregate> Condition(TSQLOperator pOp) = 0;
    virtual std::shared_ptr<ISQLAggregate> As(const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLAggregate> Alias(const QString& pAlias) = 0;
};

// Builds a SQL CASE from pairs: When opens one and Then completes it, so the two must alternate,
// with Else after the pairs. When(1), Then(10), When(2), Then(20), Else(0) gives 10 for 1, 20 for
// 2 and 0 for anything else.
class ISQLCase : public virtual ISQL {
public:
    // Gives the operand that the WHEN values are compared with. SQL also has a form without
    // operand, in which each WHEN is a condition by itself.
    virtual std::shared_ptr<ISQLCase> Expression(const QString& pTerm) = 0;
    virtual std::shared_ptr<ISQLCase> Expression(std::shared_ptr<ISQLValue> pTerm) = 0;
    virtual std::shared_ptr<ISQLCase> When(const Variant& pCondition) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLCase> When(T pCondition) { return When(Variant(pCondition)); }
    virtual std::shared_ptr<ISQLCase> When(std::shared_ptr<ISQLValue> pCondition) = 0;
    // ESQLBuilderException "You must call the When first!" without a pending WHEN.
    virtual std::shared_ptr<ISQLCase> Then(const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLCase> Then(T pValue) { return Then(Variant(pValue)); }
    // The handle is of the root type, which does not say how the object is to be written, hence
    // the flag. Aggregates and coalesces have their own one-argument overloads and need no flag.
    virtual std::shared_ptr<ISQLCase> Then(std::shared_ptr<ISQL> pValue, bool IsExpression) = 0;
    virtual std::shared_ptr<ISQLCase> Then(std::shared_ptr<ISQLAggregate> pValue) = 0;
    virtual std::shared_ptr<ISQLCase> Then(std::shared_ptr<ISQLCoalesce> pValue) = 0;
    // Without an ELSE, SQL returns Null for a row that no WHEN matches.
    virtual std::shared_ptr<ISQLCase> Else(const Variant& pDefValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLCase> Else(T pDefValue) { return Else(Variant(pDefValue)); }
    virtual std::shared_ptr<ISQLCase> Else(std::shared_ptr<ISQL> pDef, bool IsExpression) = 0;
    virtual std::shared_ptr<ISQLCase> Else(std::shared_ptr<ISQLAggregate> pDefValue) = 0;
    virtual std::shared_ptr<ISQLCase> Else(std::shared_ptr<ISQLCoalesce> pDefValue) = 0;
    virtual std::shared_ptr<ISQLCase> End() = 0;
    virtual std::shared_ptr<ISQLCase> As(const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLCase> Alias(const QString& pAlias) = 0;
};

// Columns and data can be given as pairs with ColumnValue, or as two lists with Columns and
// Values. The lists are matched by position, so their order matters as much as their length.
class ISQLInsert : public virtual ISQLStatement {
public:
    virtual std::shared_ptr<ISQLInsert> Into(const QString& pTable) = 0;
    virtual std::shared_ptr<ISQLInsert> Into(std::shared_ptr<ISQLTable> pTable) = 0;
    virtual std::shared_ptr<ISQLInsert> ColumnValue(const QString& pColumn, const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLInsert> ColumnValue(const QString& pColumn, T pValue) { return ColumnValue(pColumn, Variant(pValue)); }
    virtual std::shared_ptr<ISQLInsert> ColumnValue(const QString& pColumn, std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLInsert> Columns(const QStringList& pColumns) = 0;
    // Must hold as many values as there are columns: three columns and two values is the kind of
    // mismatch that ESQLBuilderException reports.
    virtual std::shared_ptr<ISQLInsert> Values(const std::vector<Variant>& pValues) = 0;
    virtual std::shared_ptr<ISQLInsert> Values(const SQLValues& pValues) = 0;
};

// Follows the same two ways as the insert, pairs or parallel lists, then leads on to a WHERE. The
// handle returned by Where still renders and runs the whole update, so it may be the only one
// kept.
class ISQLUpdate : public virtual ISQLStatement {
public:
    virtual std::shared_ptr<ISQLUpdate> Table(const QString& pName) = 0;
    virtual std::shared_ptr<ISQLUpdate> Table(std::shared_ptr<ISQLTable> pTable) = 0;
    virtual std::shared_ptr<ISQLUpdate> ColumnSetValue(const QString& pColumn, const Variant& pValue) = 0;
    template <CEntierSQL T> std::shared_ptr<ISQLUpdate> ColumnSetValue(const QString& pColumn, T pValue) { return ColumnSetValue(pColumn, Variant(pValue)); }
    virtual std::shared_ptr<ISQLUpdate> ColumnSetValue(const QString& pColumn, std::shared_ptr<ISQLValue> pValue) = 0;
    virtual std::shared_ptr<ISQLUpdate> Columns(const QStringList& pColumns) = 0;
    // Values go to the names of Columns by position, with equal counts; swapping two names without
    // their values writes each value to the wrong column.
    virtual std::shared_ptr<ISQLUpdate> SetValues(const std::vector<Variant>& pValues) = 0;
    virtual std::shared_ptr<ISQLUpdate> SetValues(const SQLValues& pValues) = 0;
    // In SQL an update without WHERE changes every row of the table, so leave this out only when
    // that is intended.
    virtual std::shared_ptr<ISQLWhere> Where() = 0;
    virtual std::shared_ptr<ISQLWhere> Where(const QString& pColumn) = 0;
    std::shared_ptr<ISQLWhere> Where(const char* pColumn) { return Where(QString::fromUtf8(pColumn)); }
    virtual std::shared_ptr<ISQLWhere> Where(std::shared_ptr<ISQLWhere> pWhere) = 0;
};

class ISQLDelete : public virtual ISQLStatement {
public:
    virtual std::shared_ptr<ISQLDelete> From(const QString& pTable) = 0;
    virtual std::shared_ptr<ISQLDelete> From(std::shared_ptr<ISQLTable> pTable) = 0;
    // As for the update, a delete without a condition empties the table.
    virtual std::shared_ptr<ISQLWhere> Where() = 0;
    virtual std::shared_ptr<ISQLWhere> Where(const QString& pColumn) = 0;
    std::shared_ptr<ISQLWhere> Where(const char* pColumn) { return Where(QString::fromUtf8(pColumn)); }
    virtual std::shared_ptr<ISQLWhere> Where(std::shared_ptr<ISQLWhere> pWhere) = 0;
};

// Collects the select list, the sources and the joins, then passes the chain to its clauses. The
// clause methods return other interfaces, so columns, tables and joins are easiest to add before
// leaving the select; later additions need a kept ISQLSelect handle.
class ISQLSelect : public virtual ISQLStatement {
public:
    virtual std::shared_ptr<ISQLSelect> Distinct() = 0;
    virtual std::shared_ptr<ISQLSelect> AllColumns() = 0;
    virtual std::shared_ptr<ISQLSelect> Column(const QString& pColumn) = 0;
    virtual std::shared_ptr<ISQLSelect> Column(std::shared_ptr<ISQLCoalesce> pColumn) = 0;
    virtual std::shared_ptr<ISQLSelect> Column(std::shared_ptr<ISQLAggregate> pColumn) = 0;
    virtual std::shared_ptr<ISQLSelect> Column(std::shared_ptr<ISQLCase> pColumn) = 0;
    // EListError on an empty select list.
    virtual std::shared_ptr<ISQLSelect> As(const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLSelect> Alias(const QString& pAlias) = 0;
    // Puts a whole select in the list as one column. The inner chain may have ended on any clause,
    // hence the five overloads, and the alias is a required argument because such a column has no
    // name of its own.
    virtual std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLSelect> x, const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLWhere> x, const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLGroupBy> x, const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLHaving> x, const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLSelect> SubSelect(std::shared_ptr<ISQLOrderBy> x, const QString& pAlias) = 0;
    virtual std::shared_ptr<ISQLSelect> From(const QString& pTable) = 0;
    // Several tables listed without a condition between them give every combination in SQL: 10
    // rows and 20 rows make 200. Link them in the WHERE or use a join.
    virtual std::shared_ptr<ISQLSelect> From(const QStringList& pTables) = 0;
    virtual std::shared_ptr<ISQLSelect> From(std::shared_ptr<ISQLFrom> pTerm) = 0;
    virtual std::shared_ptr<ISQLSelect> From(const std::vector<std::shared_ptr<ISQLFrom>>& pTerms) = 0;
    virtual std::shared_ptr<ISQLSelect> Join(std::shared_ptr<ISQLJoin> pJoin) = 0;
    // Despite its name, pCondition is a connector and not a join condition. Terms comparing
    // columns need the overload taking an ISQLJoin.
    virtual std::shared_ptr<ISQLSelect> Join(const QString& pTable, TSQLConnector pCondition) = 0;
    virtual std::shared_ptr<ISQLSelect> LeftJoin(std::shared_ptr<ISQLJoin> pJoin) = 0;
    virtual std::shared_ptr<ISQLSelect> LeftJoin(const QString& pTable, TSQLConnector pCondition) = 0;
    virtual std::shared_ptr<ISQLSelect> RightJoin(std::shared_ptr<ISQLJoin> pJoin) = 0;
    virtual std::shared_ptr<ISQLSelect> RightJoin(const QString& pTable, TSQLConnector pCondition) = 0;
    virtual std::shared_ptr<ISQLSelect> FullJoin(std::shared_ptr<ISQLJoin> pJoin) = 0;
    virtual std::shared_ptr<ISQLSelect> FullJoin(const QString& pTable, TSQLConnector pCondition) = 0;
    virtual std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLSelect> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLWhere> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLGroupBy> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLHaving> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLSelect> Union(std::shared_ptr<ISQLOrderBy> x, TSQLUnionType pType) = 0;
    virtual std::shared_ptr<ISQLWhere> Where() = 0;
    virtual std::shared_ptr<ISQLWhere> Where(const QString& pColumn) = 0;
    std::shared_ptr<ISQLWhere> Where(const char* pColumn) { return Where(QString::fromUtf8(pColumn)); }
    virtual std::shared_ptr<ISQLWhere> Where(std::shared_ptr<ISQLWhere> pWhere) = 0;
    virtual std::shared_ptr<ISQLGroupBy> GroupBy() = 0;
    virtual std::shared_ptr<ISQLGroupBy> GroupBy(std::shared_ptr<ISQLGroupBy> pGroupBy) = 0;
    // Reachable without GROUP BY; SQL then treats the whole result as a single group.
    virtual std::shared_ptr<ISQLHaving> Having() = 0;
    virtual std::shared_ptr<ISQLHaving> Having(std::shared_ptr<ISQLHaving> pHaving) = 0;
    virtual std::shared_ptr<ISQLOrderBy> OrderBy() = 0;
    virtual std::shared_ptr<ISQLOrderBy> OrderBy(std::shared_ptr<ISQLOrderBy> pOrderBy) = 0;
};

// ---- The factory ----
class KWEQueryBuilder {
public:
    // The class is only a holder of static functions and is never instantiated.
    KWEQueryBuilder() = delete;

    static std::shared_ptr<ISQLSelect> Select();
    static std::shared_ptr<ISQLInsert> Insert();
    static std::shared_ptr<ISQLUpdate> Update();
    static std::shared_ptr<ISQLDelete> Delete();
    // A WHERE built outside any statement, to serve as a group for And or Or, or to be handed to
    // the Where overload of a select, update or delete.
    static std::shared_ptr<ISQLWhere> Where();
    static std::shared_ptr<ISQLWhere> Where(const QString& pColumn);
    static std::shared_ptr<ISQLGroupBy> GroupBy();
    static std::shared_ptr<ISQLGroupBy> GroupBy(const QString& pColumn);
    static std::shared_ptr<ISQLGroupBy> GroupBy(const QStringList& pColumns);
    static std::shared_ptr<ISQLHaving> Having();
    static std::shared_ptr<ISQLHaving> Having(const QString& pExpression);
    static std::shared_ptr<ISQLHaving> Having(const QStringList& pExpressions);
    static std::shared_ptr<ISQLHaving> Having(std::shared_ptr<ISQLAggregate> pExpression);
    static std::shared_ptr<ISQLHaving> Having(const SQLAggregates& pExpressions);
    static std::shared_ptr<ISQLOrderBy> OrderBy();
    static std::shared_ptr<ISQLOrderBy> OrderBy(const QString& pColumn, TSQLSort pSortType);
    static std::shared_ptr<ISQLOrderBy> OrderBy(const QStringList& pColumns, TSQLSort pSortType);
    static std::shared_ptr<ISQLCoalesce> Coalesce();
    // The shortcuts take the term and its fallback together, for the three kinds of term that
    // ISQLCoalesce::Expression accepts. Each kind has a variant, an int and a handle version for
    // the fallback.
    static std::shared_ptr<ISQLCoalesce> Coalesce(const QString& pExpression, const Variant& pValue);
    template <CEntierSQL T>
    static std::shared_ptr<ISQLCoalesce> Coalesce(const QString& pExpression, T pValue)
    {
        // The argument is now a Variant, so overload resolution picks the variant version and the
        // call does not return to this template.
        return Coalesce(pExpression, Variant(pValue));
    }
    static std::shared_ptr<ISQLCoalesce> Coalesce(const QString& pExpression, std::shared_ptr<ISQLValue> pValue);
    static std::shared_ptr<ISQLCoalesce> Coalesce(std::shared_ptr<ISQLAggregate> pExpression, const Variant& pValue);
    template <CEntierSQL T>
    static std::shared_ptr<ISQLCoalesce> Coalesce(std::shared_ptr<ISQLAggregate> pExpression, T pValue)
    {
        return Coalesce(pExpression, Variant(pValue));
    }
    static std::shared_ptr<ISQLCoalesce> Coalesce(std::shared_ptr<ISQLAggregate> pExpression,
                                                  std::shared_ptr<ISQLValue> pValue);
    static std::shared_ptr<ISQLCoalesce> Coalesce(std::shared_ptr<ISQLCase> pExpression, const Variant& pValue);
    template <CEntierSQL T>
    static std::shared_ptr<ISQLCoalesce> Coalesce(std::shared_ptr<ISQLCase> pExpression, T pValue)
    {
        return Coalesce(pExpression, Variant(pValue));
    }
    static std::shared_ptr<ISQLCoalesce> Coalesce(std::shared_ptr<ISQLCase> pExpression, std::shared_ptr<ISQLValue> pValue);
    static std::shared_ptr<ISQLAggregate> Aggregate();
    // For a function chosen at run time; with a fixed one, Aggregate() followed by Sum, Max and so
    // on says the same.
    static std::shared_ptr<ISQLAggregate> Aggregate(TSQLAggFunction pFunction, const QString& pExpression);
    static std::shared_ptr<ISQLAggregate> Aggregate(TSQLAggFunction pFunction, std::shared_ptr<ISQLCoalesce> pExpression);
    static std::shared_ptr<ISQLCase> Case();
    static std::shared_ptr<ISQLCase> Case(const QString& pExpression);
    static std::shared_ptr<ISQLCase> Case(std::shared_ptr<ISQLValue> pExpression);
    // The four join families differ by the function called, so the kind of join is settled at
    // creation; ISQLJoin has no method to change it afterwards.
    static std::shared_ptr<ISQLJoin> Join();
    static std::shared_ptr<ISQLJoin> Join(const QString& pTable);
    static std::shared_ptr<ISQLJoin> Join(std::shared_ptr<ISQLTable> pTable);
    static std::shared_ptr<ISQLJoin> LeftJoin();
    static std::shared_ptr<ISQLJoin> LeftJoin(const QString& pTable);
    static std::shared_ptr<ISQLJoin> LeftJoin(std::shared_ptr<ISQLTable> pTable);
    static std::shared_ptr<ISQLJoin> RightJoin();
    static std::shared_ptr<ISQLJoin> RightJoin(const QString& pTable);
    static std::shared_ptr<ISQLJoin> RightJoin(std::shared_ptr<ISQLTable> pTable);
    static std::shared_ptr<ISQLJoin> FullJoin();
    static std::shared_ptr<ISQLJoin> FullJoin(const QString& pTable);
    static std::shared_ptr<ISQLJoin> FullJoin(std::shared_ptr<ISQLTable> pTable);
    static std::shared_ptr<ISQLJoinTerm> JoinTerm();
    // Needs no int version: with no handle overload beside it, a literal 0 has only the Variant to
    // convert to.
    static std::shared_ptr<ISQLValue> Value(const Variant& pValue);
    static std::shared_ptr<ISQLTable> Table(const QString& pName);
    static std::shared_ptr<ISQLFrom> From(std::shared_ptr<ISQLTable> pTable);

    // The connector and sort texts (" And ", " Or ", " , ", " "; " ", " Asc ", " Desc "). A clause
    // sort other than srNone replaces the column's.
    static QString ConnectorText(TSQLConnector pConnector);
    // For example, SortText(srAsc, srNone) gives " Asc ", SortText(srAsc, srDesc) gives " Desc "
    // and SortText(srNone, srNone) a single blank.
    static QString SortText(TSQLSort pColumnSort, TSQLSort pClauseSort);
    // A parameter name not yet in the list (ignoring letter case): the name, else the name with
    // "_0", or its numeric suffix raised by one, tried again.
    static QString NomParametreUnique(const std::vector<TChampValeur>& Liste, const QString& Nom);
};
