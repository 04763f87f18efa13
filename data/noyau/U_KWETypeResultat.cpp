/*
 * Works out the field type of each result column of a SELECT from its text and from the kinds of
 * values seen. ListeSelection tokenizes the query and cuts the select list at its top-level
 * commas, and Analyser reduces each piece to its text without alias, its function and its single
 * argument. ExpressionsParColonne pairs the pieces with the result's columns by position, or gives
 * nothing when that pairing is uncertain. TypeColonne then decides from one such expression, the
 * type of its argument supplied by the caller, and the values. Nothing is kept between calls.
 */
#include "data/noyau/U_KWETypeResultat.h"
#include "platform/db/SqlTokenizer.h"

namespace KWETypeResultat {

namespace {

// Index of the first significant token, after an opening run of "(".
qsizetype DebutSelect(const TSqlTokens& t)
{
    qsizetype i = t.Next(-1);
    while (i < t.Count() && t.IsSymbol(i, u"("))
        i = t.Next(i);
    return i < t.Count() && t.IsWord(i, u"SELECT") ? i : -1;
}

// Index of the next token at depth 0 from i that is one of the words (or Count()).
qsizetype ProchainMotHorsParentheses(const TSqlTokens& t, qsizetype i, std::initializer_list<QStringView> Mots)
{
    // A parenthesised group is jumped whole, so the words of a subquery are not matched. An
    // unclosed one gives Count(), the same answer as a word not found.
    for (; i < t.Count(); i = t.Next(i)) {
        if (t.IsSymbol(i, u"(")) {
            const qsizetype fin = t.ClosingParenthesis(i);
            if (fin < 0)
                return t.Count();
            i = fin;
            continue;
        }
        for (QStringView m : Mots)
            if (t.IsWord(i, m))
                return i;
    }
    return t.Count();
}

// The comparison is exact: it relies on Analyser having put the function name in upper case.
bool EstFonctionDate(const QString& Nom)
{
    static const char* const Noms[] = {"DATESERIAL", "DATEVALUE", "TIMESERIAL", "TIMEVALUE", "DATEADD", "CDATE",
                                       "CVDATE", "NOW", "DATE", "TIME", "DATETIME"};
    for (const char* n : Noms)
        if (Nom == QLatin1String(n))
            return true;
    return false;
}

// Works on the tokens from Debut up to, not including, Fin. "SUM(Qte) AS Total" gives Texte
// "SUM(Qte)", Fonction "SUM" and Argument "Qte".
TExpression Analyser(const TSqlTokens& t, qsizetype Debut, qsizetype Fin)
{
    TExpression e;
    // Without a trailing alias: "expr AS name" or "expr name" after a closing token.
    qsizetype fin = Fin;
    qsizetype dernier = t.Previous(fin);
    // A lone token is the expression itself, hence the strict comparison. In "T.Qte" the name
    // follows a "." and is kept; in "Qte Total" the last word is cut off.
    if (dernier > Debut && (t[dernier].Kind == TSqlTokenKind::Word || t[dernier].Kind == TSqlTokenKind::QuotedName
                            || t[dernier].Kind == TSqlTokenKind::String)) {
        const qsizetype avant = t.Previous(dernier);
        if (avant >= Debut && t.IsWord(avant, u"AS"))
            fin = avant;
        else if (avant >= Debut && (t.IsSymbol(avant, u")") || t[avant].Kind == TSqlTokenKind::Word
                                    || t[avant].Kind == TSqlTokenKind::QuotedName))
            fin = dernier;
    }
    qsizetype premier = t.Next(Debut - 1);
    const qsizetype finSignificatif = t.Previous(fin) + 1;
    e.Texte = t.Slice(premier, finSignificatif).trimmed();
    // "*" and "T.*" count as a star; "COUNT(*)" does not, since it ends with ")".
    e.Etoile = finSignificatif > premier && t.IsSymbol(t.Previous(finSignificatif), u"*")
               && (t.Previous(t.Previous(finSignificatif)) < premier || t.IsSymbol(t.Previous(t.Previous(finSignificatif)), u"."));
    // A call that is the whole expression: NAME ( ... ) and nothing after.
    if (premier < finSignificatif && t[premier].Kind == TSqlTokenKind::Word) {
        const qsizetype ouvre = t.Next(premier);
        if (ouvre < finSignificatif && t.IsSymbol(ouvre, u"(")) {
            const qsizetype ferme = t.ClosingParenthesis(ouvre);
            // "SUM(a) / SUM(b)" also starts with a call, but its first parenthesis closes before
            // the end, so Fonction stays empty.
            if (ferme >= 0 && t.Next(ferme) >= finSignificatif) {
                e.Fonction = t.TokenText(premier).toString().toUpper();
                // One argument: no comma at depth 0 inside.
                bool une = true;
                for (qsizetype k = t.Next(ouvre); k < ferme && une; k = t.Next(k)) {
                    if (t.IsSymbol(k, u"(")) {
                        k = t.ClosingParenthesis(k);
                        if (k < 0)
                            break;
                    } else if (t.IsSymbol(k, u","))
                        une = false;
                }
                // With several arguments Argument stays empty, which makes TypeParArgument answer
                // false.
                if (une)
                    e.Argument = t.Slice(ouvre + 1, ferme).trimmed();
            }
        }
    }
    return e;
}

}   // namespace

std::vector<TExpression> ListeSelection(const QString& Requete)
{
    std::vector<TExpression> liste;
    const TSqlTokens t(Requete);
    qsizetype i = DebutSelect(t);
    if (i < 0)
        return liste;
    i = t.Next(i);
    // DISTINCT, DISTINCTROW, ALL, TOP n [PERCENT]
    for (bool encore = true; encore && i < t.Count();) {
        encore = false;
        if (t.IsWord(i, u"DISTINCT") || t.IsWord(i, u"DISTINCTROW") || t.IsWord(i, u"ALL")) {
            i = t.Next(i);
            encore = true;
        } else if (t.IsWord(i, u"TOP")) {
            i = t.Next(t.Next(i));
            if (i < t.Count() && t.IsWord(i, u"PERCENT"))
                i = t.Next(i);
            encore = true;
        }
    }
    const qsizetype from = ProchainMotHorsParentheses(t, i, {u"FROM"});
    qsizetype debut = i;
    // The turn where k equals from closes the last expression, which no comma follows. Without a
    // FROM, from is Count() and the list runs to the end of the text.
    for (qsizetype k = i; k <= from && k <= t.Count(); k = k < from ? t.Next(k) : from + 1) {
        if (k < from && t.IsSymbol(k, u"(")) {
            // An unclosed parenthesis leaves no reliable cut, so the expressions already found are
            // dropped too.
            const qsizetype ferme = t.ClosingParenthesis(k);
            if (ferme < 0)
                return {};
            k = ferme;
            continue;
        }
        if (k == from || t.IsSymbol(k, u",")) {
            if (k > debut)
                liste.push_back(Analyser(t, debut, k));
            debut = t.Next(k);
        }
    }
    return liste;
}

std::vector<TExpression> ExpressionsParColonne(const QString& Requete, int NbColonnes)
{
    std::vector<TExpression> liste = ListeSelection(Requete);
    if (int(liste.size()) != NbColonnes)
        return {};
    // A star stands for an unknown number of columns: "T.*, SUM(x)" can match a count of two by
    // chance, yet its first column has no expression of its own.
    for (const TExpression& e : liste)
        if (e.Etoile)
            return {};
    return liste;
}

QString ClauseFrom(const QString& Requete)
{
    const TSqlTokens t(Requete);
    const qsizetype i = DebutSelect(t);
    if (i < 0)
        return QString();
    const qsizetype from = ProchainMotHorsParentheses(t, i, {u"FROM"});
    if (from >= t.Count())
        return QString();
    // Only words outside parentheses end the clause: "FROM (SELECT b FROM T WHERE c) Q WHERE d"
    // gives "FROM (SELECT b FROM T WHERE c) Q".
    const qsizetype fin = ProchainMotHorsParentheses(t, t.Next(from), {u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"UNION"});
    QString clause = t.Slice(from, fin).trimmed();
    while (clause.endsWith(QLatin1Char(';')))
        clause.chop(1);
    return clause.trimmed();
}

bool TypeParArgument(const TExpression& Expression)
{
    const QString& f = Expression.Fonction;
    return !Expression.Argument.isEmpty()
           && (f == QLatin1String("SUM") || f == QLatin1String("MIN") || f == QLatin1String("MAX")
               || f == QLatin1String("FIRST") || f == QLatin1String("LAST"));
}

// The tests go from the surest evidence to the weakest: date function, argument type, then the
// values alone. Expression may be null, which leaves only the values.
TFieldType TypeColonne(const TExpression* Expression, TFieldType TypeArgument, const TValeursVues& Valeurs)
{
    // Also true when no value was seen, so an empty result can still be typed from its argument.
    const bool nombres = !Valeurs.Texte && !Valeurs.Binaire;
    // A date function gives a count of days or, on engines that keep dates as texts, a date text.
    if (Expression && !Valeurs.Binaire && EstFonctionDate(Expression->Fonction))
        return ftDateTime;
    // The extreme of dates is a date, a count of days or a date text as the engine keeps them.
    if (Expression && !Valeurs.Binaire && TypeParArgument(*Expression) && Expression->Fonction != QLatin1String("SUM")
        && (TypeArgument == ftDate || TypeArgument == ftDateTime))
        return ftDateTime;
    if (Expression && nombres) {
        if (TypeParArgument(*Expression)) {
            const bool somme = Expression->Fonction == QLatin1String("SUM");
            switch (TypeArgument) {
            case ftCurrency:
            case ftBCD: return ftCurrency;
            case ftDate:
            case ftDateTime:
                if (!somme)
                    return ftDateTime;
                break;
            case ftFloat: return ftFloat;
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc:
            case ftLargeint:
                // A sum can outgrow its argument's type, so SUM of an ftSmallint gives ftLargeint
                // while MAX keeps ftSmallint. A real value seen overrides this and ends in ftFloat
                // below.
                if (!Valeurs.Reel)
                    return somme ? ftLargeint : TypeArgument == ftAutoInc ? ftInteger : TypeArgument;
                break;
            case ftBoolean:
                if (!somme && !Valeurs.Reel)
                    return ftBoolean;
                break;
            default: break;
            }
        }
    }
    // The order matters for mixed columns: the first kind present wins, so integers mixed with
    // reals give ftFloat and anything mixed with text gives ftWideMemo.
    if (Valeurs.Texte)
        return ftWideMemo;
    if (Valeurs.Binaire)
        return ftBlob;
    if (Valeurs.Reel)
        return ftFloat;
    if (Valeurs.Entier)
        return ftLargeint;
    return ftUnknown;
}

}   // namespace KWETypeResultat
