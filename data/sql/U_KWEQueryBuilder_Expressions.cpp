// The expressions of the SQL builder: COALESCE, aggregates (with their HAVING condition) and
// CASE with its WHEN branches.
#include "data/sql/U_KWEQueryBuilder_Interne.h"

// ---- COALESCE ----

std::shared_ptr<ISQLCoalesce> TSQLCoalesce::Expression(const QString& pTerm)
{
    // The text is only used while FTerm is null: an aggregate or CASE term takes priority over it,
    // whichever was set first.
    FTermStr = pTerm;
    return Lien<ISQLCoalesce>(this);
}

std::shared_ptr<ISQLCoalesce> TSQLCoalesce::Expression(std::shared_ptr<ISQLAggregate> pAggregateTerm)
{
    // Aggregate and CASE terms share this one slot, so the last one given replaces the other.
    FTerm = std::move(pAggregateTerm);
    return Lien<ISQLCoalesce>(this);
}

std::shared_ptr<ISQLCoalesce> TSQLCoalesce::Expression(std::shared_ptr<ISQLCase> pCaseTerm)
{
    FTerm = std::move(pCaseTerm);
    return Lien<ISQLCoalesce>(this);
}

std::shared_ptr<ISQLCoalesce> TSQLCoalesce::Value(const Variant& pValue)
{
    return Value(TSQLValue::Nouvelle(pValue));
}

std::shared_ptr<ISQLCoalesce> TSQLCoalesce::Value(std::shared_ptr<ISQLValue> pValue)
{
    // Holds the single fallback value; another call replaces it, so fallbacks do not add up.
    FValue = std::move(pValue);
    return Lien<ISQLCoalesce>(this);
}

std::shared_ptr<ISQLCoalesce> TSQLCoalesce::Alias(const QString& pAlias)
{
    FAlias = pAlias;
    return Lien<ISQLCoalesce>(this);
}

// With the text Total and the alias T the result is "Coalesce(Total,", the rendered value and ")
// As T". The term is rendered in a statement of its own before the value, which keeps their order
// in C.
QString TSQLCoalesce::Generer(TContexteSQL& C) const
{
    QString r = QStringLiteral("Coalesce(") + (FTerm ? Rendre(FTerm, C) : FTermStr) + QLatin1Char(',');
    r += Rendre(FValue, C) + QLatin1Char(')');
    if (!FAlias.isEmpty())
        r += QStringLiteral(" As ") + FAlias;
    return r;
}

// ---- Aggregates ----

std::shared_ptr<ISQLAggregate> TSQLAggregate::Fonction(TSQLAggFunction f)
{
    FFunction = f;
    return Lien<ISQLAggregate>(this);
}

std::shared_ptr<ISQLAggregate> TSQLAggregate::Expression(const QString& pTerm)
{
    // As in COALESCE, this text is the fallback for when no coalesce or CASE term has been set.
    FTermStr = pTerm;
    return Lien<ISQLAggregate>(this);
}

std::shared_ptr<ISQLAggregate> TSQLAggregate::Expression(std::shared_ptr<ISQLCoalesce> pCoalesceTerm)
{
    FTerm = std::move(pCoalesceTerm);
    return Lien<ISQLAggregate>(this);
}

std::shared_ptr<ISQLAggregate> TSQLAggregate::Expression(std::shared_ptr<ISQLCase> pCaseTerm)
{
    FTerm = std::move(pCaseTerm);
    return Lien<ISQLAggregate>(this);
}

std::shared_ptr<ISQLAggregate> TSQLAggregate::Condition(TSQLOperator pOp, const Variant& pValue)
{
    return Condition(pOp, TSQLValue::Nouvelle(pValue));
}

// FIsCondition records that a comparison was asked for, since FOp alone cannot tell a chosen
// operator from an unset one. Generer then adds the comparison after the closing parenthesis.
std::shared_ptr<ISQLAggregate> TSQLAggregate::Condition(TSQLOperator pOp, std::shared_ptr<ISQLValue> pValue)
{
    FOp = pOp;
    FValue = std::move(pValue);
    FIsCondition = true;
    return Lien<ISQLAggregate>(this);
}

std::shared_ptr<ISQLAggregate> TSQLAggregate::Condition(TSQLOperator pOp)
{
    FOp = pOp;
    // This form is for operators without an operand, so the value of an earlier Condition call
    // must not remain.
    FValue.reset();
    FIsCondition = true;
    return Lien<ISQLAggregate>(this);
}

std::shared_ptr<ISQLAggregate> TSQLAggregate::Alias(const QString& pAlias)
{
    FAlias = pAlias;
    return Lien<ISQLAggregate>(this);
}

QString TSQLAggregate::Generer(TContexteSQL& C) const
{
    // Indexed directly by FFunction, so the names must follow the order of TSQLAggFunction. A
    // function added to the enum needs its name at the same position.
    static const char* const noms[] = {"Avg", "Count", "Max", "Min", "Sum"};
    QString r = QString::fromLatin1(noms[FFunction]) + QLatin1Char('(') + (FTerm ? Rendre(FTerm, C) : FTermStr)
        + QLatin1Char(')');
    if (FIsCondition) {
        QString valeur = Rendre(FValue, C);
        // The separating space is added only when there is a value, so an operator without an
        // operand leaves no trailing space.
        if (!valeur.isEmpty())
            valeur.prepend(QLatin1Char(' '));
        r += QLatin1Char(' ') + QString::fromLatin1(SQLOperators[FOp]) + valeur;
    }
    if (!FAlias.isEmpty())
        r += QStringLiteral(" As ") + FAlias;
    return r;
}

// ---- CASE ----

std::shared_ptr<ISQLCase> TSQLCase::Expression(const QString& pTerm)
{
    // The text is wrapped as an expression value, so that both overloads store the same kind of
    // object.
    return Expression(TSQLValue::NouvelleExpression(pTerm));
}

std::shared_ptr<ISQLCase> TSQLCase::Expression(std::shared_ptr<ISQLValue> pTerm)
{
    FExpression = std::move(pTerm);
    return Lien<ISQLCase>(this);
}

std::shared_ptr<ISQLCase> TSQLCase::When(const Variant& pCondition)
{
    return When(TSQLValue::Nouvelle(pCondition));
}

// Only remembers the condition; the branch is created by the next Then. A second When before that
// replaces the first.
std::shared_ptr<ISQLCase> TSQLCase::When(std::shared_ptr<ISQLValue> pCondition)
{
    FCondition = std::move(pCondition);
    return Lien<ISQLCase>(this);
}

// Guards both Then overloads, so a branch cannot be stored without its condition.
void TSQLCase::ExigerWhen() const
{
    if (!FCondition)
        throw ESQLBuilderException(QStringLiteral("You must call the When first!"));
}

std::shared_ptr<ISQLCase> TSQLCase::Then(const Variant& pValue)
{
    ExigerWhen();
    FPossibilities.push_back(std::make_unique<TPossibility>(FCondition, pValue, nullptr, false));
    // Clearing the condition makes each Then need its own When, so two results cannot share one
    // condition by accident.
    FCondition.reset();
    return Lien<ISQLCase>(this);
}

// Same sequence for a result that is itself an SQL object. The plain value is left empty, and
// Generer chooses the object whenever there is one.
std::shared_ptr<ISQLCase> TSQLCase::Then(std::shared_ptr<ISQL> pValue, bool IsExpression)
{
    ExigerWhen();
    FPossibilities.push_back(std::make_unique<TPossibility>(FCondition, Variant(), std::move(pValue), IsExpression));
    FCondition.reset();
    return Lien<ISQLCase>(this);
}

std::shared_ptr<ISQLCase> TSQLCase::Else(const Variant& pDefValue)
{
    FDefValue = pDefValue;
    // The flag separates "no default given" from a default that is itself null, which still has to
    // produce an Else line.
    FDefValueDonnee = true;
    return Lien<ISQLCase>(this);
}

std::shared_ptr<ISQLCase> TSQLCase::Else(std::shared_ptr<ISQL> pDef, bool IsExpression)
{
    // A default given as an SQL object takes priority in Generer over a plain one, regardless of
    // call order.
    FDef = std::move(pDef);
    FIsExpression = IsExpression;
    return Lien<ISQLCase>(this);
}

std::shared_ptr<ISQLCase> TSQLCase::Alias(const QString& pAlias)
{
    FAlias = pAlias;
    return Lien<ISQLCase>(this);
}

namespace {

// A result or a default: written as raw SQL (a text unquoted, a number as its text, Null).
QString TexteResultat(const Variant& Valeur, TContexteSQL& C)
{
    return TSQL::Rendre(TSQLValue::NouvelleExpression(Valeur), C);
}

}   // namespace

// Writes one line per branch in the order of the Then calls, which matters because SQL takes the
// first branch that matches. Each condition is rendered before its result.
QString TSQLCase::Generer(TContexteSQL& C) const
{
    QString r = QStringLiteral("Case ") + Rendre(FExpression, C) + kCRLF;
    for (const auto& p : FPossibilities) {
        const QString condition = Rendre(p->Condition(), C);
        // An SQL object is first rendered to text, then passed on as a raw expression, so it ends
        // up in the statement as code and not as a quoted string.
        const QString resultat = TexteResultat(p->SQL() ? Variant(Rendre(p->SQL(), C)) : p->Value(), C);
        r += QStringLiteral("  When ") + condition + QStringLiteral(" Then ") + resultat + kCRLF;
    }
    // With neither kind of default the Else line is left out, and SQL then yields Null when no
    // branch matches.
    if (FDef)
        r += QStringLiteral("  Else ") + TexteResultat(Variant(Rendre(FDef, C)), C) + kCRLF;
    else if (FDefValueDonnee)
        r += QStringLiteral("  Else ") + TexteResultat(FDefValue, C) + kCRLF;
    r += QStringLiteral(" End");
    if (!FAlias.isEmpty())
        r += QStringLiteral(" As ") + FAlias;
    return r;
}
