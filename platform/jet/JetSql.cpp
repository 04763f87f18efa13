#include "platform/jet/JetSql.h"

#include "platform/db/DB.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql_Interne.h"
#include "platform/rtl/MemoTraduction.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTime>

namespace jetsql {

[[noreturn]] void Refuser(const QString& raison, const QString& requete)
{
    throw EDatabaseError(QStringLiteral("Instruction Jet non gérée (%1) : %2").arg(raison, requete));
}

bool EstMotCle(const TSqlTokens& t, qsizetype i)
{
    static const QSet<QString> motsCles = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("SET"),
        QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("LIKE"),
        QStringLiteral("IS"), QStringLiteral("IN"), QStringLiteral("BETWEEN"), QStringLiteral("AS"),
        QStringLiteral("ON"), QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("BY"),
        QStringLiteral("HAVING"), QStringLiteral("VALUES"), QStringLiteral("WHEN"), QStringLiteral("THEN"),
        QStringLiteral("ELSE"), QStringLiteral("CASE"), QStringLiteral("END"), QStringLiteral("DISTINCT"),
        QStringLiteral("DISTINCTROW"), QStringLiteral("TOP"), QStringLiteral("INTO"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("INSERT"), QStringLiteral("JOIN"), QStringLiteral("INNER"),
        QStringLiteral("OUTER"), QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("MOD"),
        QStringLiteral("EXISTS"), QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("LIMIT"),
        QStringLiteral("WITH"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("XOR"),
    };
    return t[i].Kind == TSqlTokenKind::Word && motsCles.contains(t.TokenText(i).toString().toUpper());
}

bool EstNom(const TSqlTokens& t, qsizetype i)
{
    return i >= 0 && i < t.Count()
        && ((t[i].Kind == TSqlTokenKind::Word && !EstMotCle(t, i)) || t[i].Kind == TSqlTokenKind::QuotedName);
}

// The name of a name token without its brackets or back-quotes.
QString NomSimple(const TSqlTokens& t, qsizetype i)
{
    const QStringView s = t.TokenText(i);
    if (t[i].Kind != TSqlTokenKind::QuotedName)
        return s.toString();
    QString nom = s.mid(1, s.size() - (t[i].Closed ? 2 : 1)).toString();
    if (s.front() == u'`')
        nom.replace(QStringLiteral("``"), QStringLiteral("`"));
    return nom;
}

// A name written between brackets for the next pass. Jet takes no "]" (nor "[" or "`") in a
// name: such a name is refused here, as it would end the brackets and let the rest of the name
// be read as SQL.
QString NomJet(const QString& nom)
{
    if (nom.contains(u']') || nom.contains(u'[') || nom.contains(u'`'))
        throw EDatabaseError(QStringLiteral("Nom incorrect : %1").arg(nom));
    return u'[' + nom + u']';
}

// Last token of the statement before a final ";" (and the blanks around it).
qsizetype FinInstruction(const TSqlTokens& t)
{
    qsizetype fin = t.Previous(t.Count());
    if (t.IsSymbol(fin, u";"))
        fin = t.Previous(fin);
    return fin;
}

qsizetype ChercherMot(const TSqlTokens& t, qsizetype de, qsizetype a, QStringView mot, bool profondeurZero)
{
    int profondeur = 0;
    for (qsizetype k = de; k < a && k < t.Count(); ++k) {
        if (t.IsSymbol(k, u"("))
            ++profondeur;
        else if (t.IsSymbol(k, u")"))
            --profondeur;
        else if ((!profondeurZero || profondeur == 0) && t.IsWord(k, mot))
            return k;
    }
    return -1;
}

} // namespace jetsql

using namespace jetsql;

namespace {

// ---------------------------------------------------------------------------------------------
// DELETE

QString TraduireDelete(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype p0 = t.Next(-1);
    const qsizetype fin = FinInstruction(t);
    const qsizetype from = ChercherMot(t, p0 + 1, t.Count(), u"FROM");
    if (from < 0)
        return s;
    // The target between DELETE and FROM: nothing, "*", or "T.*".
    QString cible;
    for (qsizetype k = t.Next(p0); k < from; k = t.Next(k)) {
        if (EstNom(t, k) && t.IsSymbol(t.Next(k), u"."))
            cible = NomSimple(t, k);
        else if (!t.IsSymbol(k, u"*") && !t.IsSymbol(k, u"."))
            Refuser(QStringLiteral("cible de DELETE"), s);
    }
    const qsizetype debut = t.Next(from);
    const QString reste = t.Slice(debut, fin + 1);
    const bool jointure = t.IsSymbol(debut, u"(") || ChercherMot(t, debut, fin + 1, u"JOIN", false) >= 0;
    if (!jointure)
        return QStringLiteral("DELETE FROM ") + reste;
    // Rows of the target table that the join selects.
    qsizetype premiere = debut;
    while (t.IsSymbol(premiere, u"("))
        premiere = t.Next(premiere);
    QString table = EstNom(t, premiere) ? NomSimple(t, premiere) : QString();
    if (cible.isEmpty())
        cible = table;
    // "T AS A" / "T A": the table behind an alias.
    for (qsizetype k = debut; k <= fin; k = t.Next(k)) {
        if (!EstNom(t, k))
            continue;
        qsizetype a = t.Next(k);
        if (t.IsWord(a, u"AS"))
            a = t.Next(a);
        if (EstNom(t, a) && NomSimple(t, a).compare(cible, Qt::CaseInsensitive) == 0
            && NomSimple(t, k).compare(cible, Qt::CaseInsensitive) != 0) {
            table = NomSimple(t, k);
            break;
        }
        if (NomSimple(t, k).compare(cible, Qt::CaseInsensitive) == 0) {
            table = cible;
            break;
        }
    }
    if (table.isEmpty())
        Refuser(QStringLiteral("table de DELETE"), s);
    return QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT %2.rowid FROM %3)")
        .arg(NomJet(table), NomJet(cible), reste);
}

// ---------------------------------------------------------------------------------------------
// UPDATE

// The assignments of SET with their target names unqualified (T.A = 1 -> A = 1); the tables
// (or aliases) that qualified them go to Qualifiees, each once, without regard to case.
QString AffectationsSansTable(const TSqlTokens& t, qsizetype de, qsizetype a, QStringList& Qualifiees)
{
    TSqlRewriter r(t);
    bool cible = true;
    int profondeur = 0;
    for (qsizetype k = de; k < a; ++k) {
        if (t.IsSymbol(k, u"("))
            ++profondeur;
        else if (t.IsSymbol(k, u")"))
            --profondeur;
        else if (profondeur == 0 && t.IsSymbol(k, u","))
            cible = true;
        else if (profondeur == 0 && t.IsSymbol(k, u"="))
            cible = false;
        else if (cible && EstNom(t, k) && t.IsSymbol(k + 1, u".") && EstNom(t, k + 2)) {
            const QString table = NomSimple(t, k);
            if (!Qualifiees.contains(table, Qt::CaseInsensitive))
                Qualifiees << table;
            r[k].clear();
            r[k + 1].clear();
        }
    }
    QString resultat;
    for (qsizetype k = de; k < a; ++k)
        resultat += r[k];
    return resultat.trimmed();
}

QString TraduireUpdate(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype p0 = t.Next(-1);
    const qsizetype fin = FinInstruction(t);
    const qsizetype set = ChercherMot(t, p0 + 1, t.Count(), u"SET");
    if (set < 0)
        return s;
    const qsizetype where = ChercherMot(t, set + 1, fin + 1, u"WHERE");
    const qsizetype finSet = where < 0 ? fin + 1 : where;
    QStringList qualifiees;
    const QString affectations = AffectationsSansTable(t, t.Next(set), finSet, qualifiees);
    const QString condition = where < 0 ? QString() : t.Slice(t.Next(where), fin + 1);
    if (ChercherMot(t, p0 + 1, set, u"JOIN", false) < 0) {
        QString r = t.Slice(0, set) + QStringLiteral("SET ") + affectations;
        if (where >= 0)
            r += QStringLiteral(" WHERE ") + condition;
        return r;
    }
    // UPDATE (A INNER JOIN B ON c1) INNER JOIN C ON c2 SET B.x = ... WHERE w
    //   -> UPDATE B SET x = ... FROM A, C WHERE (c1) AND (c2) AND (w)
    // The table written is the one the assignments name (by its name or its alias); without a
    // name the first one. Assignments naming two tables are refused: SQLite writes one table.
    struct TTableUpdate {
        QString Texte, Nom, Alias;
    };
    std::vector<TTableUpdate> tables;
    QStringList conditions;
    bool attenteTable = true;
    for (qsizetype k = t.Next(p0); k < set;) {
        if (t.IsSymbol(k, u"(") || t.IsSymbol(k, u")")) {
            k = t.Next(k);
        } else if (t.IsWord(k, u"INNER") || t.IsWord(k, u"JOIN")) {
            attenteTable = true;
            k = t.Next(k);
        } else if (t.IsWord(k, u"LEFT") || t.IsWord(k, u"RIGHT") || t.IsWord(k, u"OUTER")) {
            Refuser(QStringLiteral("jointure externe dans un UPDATE"), s);
        } else if (t.IsWord(k, u"ON")) {
            const qsizetype debut = t.Next(k);
            qsizetype m = debut;
            int profondeur = 0;
            for (; m < set; ++m) {
                if (t.IsSymbol(m, u"("))
                    ++profondeur;
                else if (t.IsSymbol(m, u")") && --profondeur < 0)
                    break;
                else if (profondeur == 0 && (t.IsWord(m, u"INNER") || t.IsWord(m, u"JOIN") || t.IsWord(m, u"LEFT")
                                             || t.IsWord(m, u"RIGHT")))
                    break;
            }
            conditions << u'(' + t.Slice(debut, t.Previous(m) + 1) + u')';
            k = m;
        } else if (attenteTable && EstNom(t, k)) {
            TTableUpdate table{t.TokenText(k).toString(), NomSimple(t, k), QString()};
            qsizetype a = t.Next(k);
            if (t.IsWord(a, u"AS"))
                a = t.Next(a);
            if (EstNom(t, a)) {
                table.Texte += QStringLiteral(" AS ") + t.TokenText(a).toString();
                table.Alias = NomSimple(t, a);
                k = a;
            }
            tables.push_back(table);
            attenteTable = false;
            k = t.Next(k);
        } else {
            Refuser(QStringLiteral("tables d'un UPDATE"), s);
        }
    }
    if (tables.size() < 2)
        Refuser(QStringLiteral("tables d'un UPDATE"), s);
    if (qualifiees.size() > 1)
        Refuser(QStringLiteral("un UPDATE qui modifie plusieurs tables"), s);
    size_t ecrite = 0;
    if (!qualifiees.isEmpty()) {
        const QString& q = qualifiees.constFirst();
        const auto designe = [&q](const TTableUpdate& T) {
            return T.Alias.isEmpty() ? T.Nom.compare(q, Qt::CaseInsensitive) == 0 : T.Alias.compare(q, Qt::CaseInsensitive) == 0;
        };
        ecrite = tables.size();
        for (size_t i = 0; i < tables.size(); ++i)
            if (designe(tables[i])) {
                if (ecrite != tables.size())
                    Refuser(QStringLiteral("table modifiée ambiguë dans un UPDATE"), s);
                ecrite = i;
            }
        if (ecrite == tables.size())
            Refuser(QStringLiteral("table modifiée inconnue dans un UPDATE"), s);
    }
    QStringList autres;
    for (size_t i = 0; i < tables.size(); ++i)
        if (i != ecrite)
            autres << tables[i].Texte;
    if (!condition.isEmpty())
        conditions << u'(' + condition + u')';
    QString r = QStringLiteral("UPDATE %1 SET %2 FROM %3").arg(tables[ecrite].Texte, affectations, autres.join(QStringLiteral(", ")));
    if (!conditions.isEmpty())
        r += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return r;
}

// ---------------------------------------------------------------------------------------------
// TOP n: Jet returns the n first rows in the order asked and every row tied with the n-th on the
// ORDER BY keys (without ORDER BY, n rows). For SQLite:
// - a statement's own SELECT: ... ORDER BY k LIMIT (the count of the rows whose rank on k is at
//   most n), the rank taken on the same rows (FROM ... HAVING, the selected columns under
//   DISTINCT);
// - a SELECT in parentheses, which may refer to the rows of the statement around it (SQLite's
//   LIMIT cannot): ... WHERE (w) AND EXISTS (the keys of its n first rows, equal to this row's
//   keys); one that groups its rows (GROUP BY, HAVING, DISTINCT) keeps LIMIT n, without ties.

const int TailleMaxTraduction = 1 << 20;

// The items of tokens [de, a) cut at their top-level commas: token ranges [debut, fin).
std::vector<std::pair<qsizetype, qsizetype>> Elements(const TSqlTokens& t, qsizetype de, qsizetype a)
{
    std::vector<std::pair<qsizetype, qsizetype>> r;
    int profondeur = 0;
    qsizetype debut = de;
    for (qsizetype k = de; k < a; ++k) {
        if (t.IsSymbol(k, u"("))
            ++profondeur;
        else if (t.IsSymbol(k, u")"))
            --profondeur;
        else if (profondeur == 0 && t.IsSymbol(k, u",")) {
            r.emplace_back(debut, k);
            debut = k + 1;
        }
    }
    r.emplace_back(debut, a);
    return r;
}

// A SELECT TOP n whose tokens are [Select, Fin): where its parts are, and its order keys.
struct TSelectTop {
    qsizetype Select = -1, Top = -1, N = -1, Fin = -1;
    qsizetype From = -1, Where = -1, Order = -1;
    bool Distinct = false, Groupe = false;
    QStringList Cles;    // the expressions of the ORDER BY keys
    QStringList Sens;    // " DESC" or empty, for each key
};

// False when the statement gives no order to break ties on, or one that cannot be repeated.
bool AnalyserTop(const TSqlTokens& t, TSelectTop& a)
{
    const qsizetype fin = a.Fin;
    a.From = ChercherMot(t, a.N + 1, fin, u"FROM");
    for (qsizetype k = ChercherMot(t, a.N + 1, fin, u"ORDER"); k >= 0; k = ChercherMot(t, k + 1, fin, u"ORDER"))
        if (t.IsWord(t.Next(k), u"BY")) {
            a.Order = k;
            break;
        }
    if (a.From < 0 || a.Order < 0 || a.Order < a.From || ChercherMot(t, a.N + 1, fin, u"UNION") >= 0)
        return false;
    for (qsizetype k = a.Select; k < fin; ++k)
        if (t.IsSymbol(k, u"?"))
            return false;   // positional parameters would be taken twice
    for (qsizetype k = t.Next(a.Select); k < a.Top; k = t.Next(k))
        a.Distinct = a.Distinct || t.IsWord(k, u"DISTINCT") || t.IsWord(k, u"DISTINCTROW");
    a.Where = ChercherMot(t, a.From + 1, a.Order, u"WHERE");
    a.Groupe = ChercherMot(t, a.From + 1, a.Order, u"GROUP") >= 0 || ChercherMot(t, a.From + 1, a.Order, u"HAVING") >= 0;
    const auto colonnes = Elements(t, t.Next(a.N), a.From);
    // A selected column's expression, without its alias.
    auto expression = [&](const std::pair<qsizetype, qsizetype>& c) {
        const qsizetype as = ChercherMot(t, c.first, c.second, u"AS");
        return t.Slice(c.first, as >= 0 ? as : c.second).trimmed();
    };
    for (const auto& [debut, finCle] : Elements(t, t.Next(t.Next(a.Order)), t.Previous(fin) + 1)) {
        qsizetype p = t.Next(debut - 1), d = t.Previous(finCle);
        if (p >= finCle)
            return false;
        QString sens;
        if (t.IsWord(d, u"DESC") || t.IsWord(d, u"ASC")) {
            sens = t.IsWord(d, u"DESC") ? QStringLiteral(" DESC") : QString();
            d = t.Previous(d);
        }
        if (d < p)
            return false;
        QString cle = t.Slice(p, d + 1);
        if (p == d && t[p].Kind == TSqlTokenKind::Number) {
            // ORDER BY 2: the second selected column.
            const qsizetype rang = t.TokenText(p).toLongLong() - 1;
            if (rang < 0 || rang >= qsizetype(colonnes.size()))
                return false;
            cle = expression(colonnes[size_t(rang)]);
            if (cle.isEmpty() || cle == u"*" || cle.endsWith(QStringLiteral(".*")))
                return false;
        } else if (p == d && EstNom(t, p)) {
            // ORDER BY an alias of the selected columns: its expression.
            for (const auto& c : colonnes) {
                const qsizetype as = ChercherMot(t, c.first, c.second, u"AS");
                const qsizetype alias = as >= 0 ? t.Next(as) : -1;
                if (alias >= 0 && alias < c.second && EstNom(t, alias)
                    && NomSimple(t, alias).compare(NomSimple(t, p), Qt::CaseInsensitive) == 0) {
                    cle = expression(c);
                    break;
                }
            }
        }
        a.Cles << cle;
        a.Sens << sens;
    }
    return true;
}

// SELECT (k1) AS jet_cle1, ... FROM ... (up to ORDER BY), the selected columns first under DISTINCT.
QString SelectDesCles(const TSqlTokens& t, const TSelectTop& a)
{
    QStringList cles;
    for (qsizetype i = 0; i < a.Cles.size(); ++i)
        cles << u'(' + a.Cles[i] + QStringLiteral(") AS jet_cle") + QString::number(i + 1);
    QString r = QStringLiteral("SELECT ");
    if (a.Distinct)
        r += QStringLiteral("DISTINCT ") + t.Slice(t.Next(a.N), a.From).trimmed() + QStringLiteral(", ");
    return r + cles.join(QStringLiteral(", ")) + u' ' + t.Slice(a.From, a.Order).trimmed();
}

QString OrdreDesCles(const TSelectTop& a)
{
    QStringList o;
    for (qsizetype i = 0; i < a.Cles.size(); ++i)
        o << QStringLiteral("jet_cle") + QString::number(i + 1) + a.Sens[i];
    return o.join(QStringLiteral(", "));
}

// Rewrites the last SELECT TOP n of s; false when s has none.
bool TraduireUnTop(QString& s)
{
    const TSqlTokens t(s);
    for (qsizetype k = t.Count() - 1; k >= 0; --k) {
        if (!t.IsWord(k, u"SELECT"))
            continue;
        qsizetype top = t.Next(k);
        while (t.IsWord(top, u"DISTINCT") || t.IsWord(top, u"DISTINCTROW") || t.IsWord(top, u"ALL"))
            top = t.Next(top);
        const qsizetype n = t.Next(top);
        if (!t.IsWord(top, u"TOP") || n >= t.Count() || t[n].Kind != TSqlTokenKind::Number)
            continue;
        if (t.IsWord(t.Next(n), u"PERCENT"))
            Refuser(QStringLiteral("TOP PERCENT"), s);
        // The end of this SELECT: the ")" around it, or the end of the statement.
        qsizetype fin = t.Count();
        int profondeur = 0;
        for (qsizetype m = k + 1; m < t.Count(); ++m) {
            if (t.IsSymbol(m, u"("))
                ++profondeur;
            else if (t.IsSymbol(m, u")") && profondeur-- == 0) {
                fin = m;
                break;
            }
        }
        const bool sousRequete = fin != t.Count();
        const qsizetype dernier = sousRequete ? t.Previous(fin) : FinInstruction(t);
        if (dernier <= n)
            Refuser(QStringLiteral("TOP"), s);
        TSelectTop a;
        a.Select = k;
        a.Top = top;
        a.N = n;
        a.Fin = dernier + 1;
        const bool ordonne = AnalyserTop(t, a);
        const QString nombre = t.TokenText(n).toString();
        TSqlRewriter r(t);
        for (qsizetype m = top; m < t.Next(n); ++m)
            r[m].clear();
        if (ordonne && !sousRequete) {
            r[dernier] += QStringLiteral(" LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY %1) AS jet_rang FROM (%2)) "
                                         "WHERE jet_rang <= %3)")
                              .arg(OrdreDesCles(a), SelectDesCles(t, a), nombre);
        } else if (ordonne && !a.Groupe && !a.Distinct) {
            QStringList egales;
            for (qsizetype i = 0; i < a.Cles.size(); ++i)
                egales << QStringLiteral("jet_premieres.jet_cle%1 IS (%2)").arg(i + 1).arg(a.Cles[i]);
            const QString existe = QStringLiteral("EXISTS (SELECT 1 FROM (%1 ORDER BY %2 LIMIT %3) AS jet_premieres WHERE %4)")
                                       .arg(SelectDesCles(t, a), OrdreDesCles(a), nombre, egales.join(QStringLiteral(" AND ")));
            const qsizetype avantOrder = t.Previous(a.Order);
            if (a.Where >= 0) {
                r[t.Next(a.Where)].prepend(u'(');
                r[avantOrder] += QStringLiteral(") AND ") + existe;
            } else {
                r[avantOrder] += QStringLiteral(" WHERE ") + existe;
            }
        } else {
            r[dernier] += QStringLiteral(" LIMIT ") + nombre;
        }
        s = r.Result();
        if (s.size() > TailleMaxTraduction)
            Refuser(QStringLiteral("instruction trop longue"), s.left(200));
        return true;
    }
    return false;
}

QString TraduireTop(const QString& s)
{
    QString r = s;
    for (int garde = 0; garde < 1000; ++garde)
        if (!TraduireUnTop(r))
            return r;
    Refuser(QStringLiteral("trop de TOP"), s);
}

// ---------------------------------------------------------------------------------------------
// Operators "&" and "+": the operands are found by precedence and the operator becomes a call.

// Jet's order of the operators: "^", then "*" and "/", then "\\", then MOD, then "+" and "-",
// then "&" (a \\ b / c is a \\ (b / c), a MOD b * c is a MOD (b * c)).
int Niveau(const TSqlTokens& t, qsizetype i)
{
    if (t.IsSymbol(i, u"^"))
        return 8;
    if (t.IsSymbol(i, u"*") || t.IsSymbol(i, u"/"))
        return 7;
    if (t.IsSymbol(i, u"\\"))
        return 6;
    if (t.IsWord(i, u"MOD"))
        return 5;
    if (t.IsSymbol(i, u"+") || t.IsSymbol(i, u"-"))
        return 4;
    if (t.IsSymbol(i, u"&"))
        return 3;
    return 0;
}

bool EstAppel(const TSqlTokens& t, qsizetype i)
{
    if (i < 0 || i >= t.Count() || t[i].Kind != TSqlTokenKind::Word)
        return false;
    if (t.IsWord(i, u"LEFT") || t.IsWord(i, u"RIGHT"))
        return t.IsSymbol(i + 1, u"(");
    return !EstMotCle(t, i) && t.IsSymbol(t.Next(i), u"(");
}

bool EstValeur(const TSqlTokens& t, qsizetype i)
{
    if (i < 0 || i >= t.Count())
        return false;
    switch (t[i].Kind) {
    case TSqlTokenKind::Number:
    case TSqlTokenKind::String:
    case TSqlTokenKind::QuotedName:
    case TSqlTokenKind::DateLiteral:
    case TSqlTokenKind::Parameter: return true;
    case TSqlTokenKind::Word: return !EstMotCle(t, i) || t.IsWord(i, u"NULL");
    default: return false;
    }
}

// First token of the primary that ends at token i, or -1.
qsizetype PrimaireAvant(const TSqlTokens& t, qsizetype i)
{
    qsizetype debut = -1;
    if (t.IsSymbol(i, u")")) {
        debut = t.OpeningParenthesis(i);
        if (debut < 0)
            return -1;
        const qsizetype p = t.Previous(debut);
        if (EstAppel(t, p))
            debut = p;
    } else if (EstValeur(t, i)) {
        debut = i;
    } else {
        return -1;
    }
    while (t.IsSymbol(t.Previous(debut), u".") && EstValeur(t, t.Previous(t.Previous(debut))))
        debut = t.Previous(t.Previous(debut));
    return debut;
}

// Last token of the primary that starts at token i, or -1.
qsizetype PrimaireApres(const TSqlTokens& t, qsizetype i)
{
    qsizetype fin = -1;
    if (t.IsSymbol(i, u"(")) {
        fin = t.ClosingParenthesis(i);
    } else if (EstAppel(t, i)) {
        fin = t.ClosingParenthesis(t.Next(i));
    } else if (EstValeur(t, i)) {
        fin = i;
    }
    if (fin < 0)
        return -1;
    while (t.IsSymbol(t.Next(fin), u".") && EstValeur(t, t.Next(t.Next(fin))))
        fin = t.Next(t.Next(fin));
    return fin;
}

// Whether token k is the operator symbole (a symbol, or a word such as MOD).
bool EstOperateur(const TSqlTokens& t, qsizetype k, QStringView symbole)
{
    return t.IsSymbol(k, symbole) || (t[k].Kind == TSqlTokenKind::Word && t.IsWord(k, symbole));
}

// Every operator symbole whose two operands are found becomes fonction(left, right), from the
// first: the left operand takes the operators of the same or a higher level before it (a - b + c
// is (a - b) + c), the right one only those of a higher level. An operator whose operands are
// not found is left as it stands.
QString RemplacerOperateur(QString s, QStringView symbole, int niveau, const QString& fonction)
{
    qsizetype ignores = 0;
    for (int garde = 0; garde < 100000; ++garde) {
        const TSqlTokens t(s);
        qsizetype vus = 0;
        bool remplace = false;
        for (qsizetype op = 0; op < t.Count() && !remplace; ++op) {
            if (!EstOperateur(t, op, symbole) || vus++ < ignores)
                continue;
            // Left operand: operators of the same or a higher level are part of it.
            qsizetype gauche = -1;
            for (qsizetype i = t.Previous(op);;) {
                const qsizetype p = PrimaireAvant(t, i);
                if (p < 0)
                    break;
                gauche = p;
                const qsizetype o = t.Previous(p);
                if (Niveau(t, o) < niveau)
                    break;
                if (PrimaireAvant(t, t.Previous(o)) < 0) {
                    if (t.IsSymbol(o, u"-"))
                        gauche = o;
                    break;
                }
                i = t.Previous(o);
            }
            // Right operand: only operators of a higher level are part of it.
            qsizetype droite = -1;
            for (qsizetype i = t.Next(op);;) {
                if (t.IsSymbol(i, u"-"))
                    i = t.Next(i);
                const qsizetype p = PrimaireApres(t, i);
                if (p < 0)
                    break;
                droite = p;
                const qsizetype o = t.Next(p);
                if (o >= t.Count() || Niveau(t, o) <= niveau)
                    break;
                i = t.Next(o);
            }
            if (gauche < 0 || droite < 0) {
                ++ignores;
                continue;
            }
            s = t.Slice(0, gauche) + fonction + u'(' + t.Slice(gauche, t.Previous(op) + 1) + QStringLiteral(", ")
                + t.Slice(t.Next(op), droite + 1) + u')' + t.Slice(droite + 1, t.Count());
            remplace = true;
        }
        if (!remplace)
            return s;
    }
    Refuser(QStringLiteral("expression trop longue"), s);
}

// A "-" before an operand (after an operator, "(", "," or a keyword, or first) whose operand is
// not a number written as such becomes jet_oppose(operand), which converts a text as Jet does;
// the last first, so that "- -A" is jet_oppose(jet_oppose(A)).
QString TraduireMoinsUnaire(QString s)
{
    for (int garde = 0; garde < 100000; ++garde) {
        const TSqlTokens t(s);
        bool remplace = false;
        for (qsizetype k = t.Count() - 1; k >= 0 && !remplace; --k) {
            if (!t.IsSymbol(k, u"-") || PrimaireAvant(t, t.Previous(k)) >= 0)
                continue;
            const qsizetype debut = t.Next(k);
            if (debut >= t.Count() || t[debut].Kind == TSqlTokenKind::Number)
                continue;
            const qsizetype fin = PrimaireApres(t, debut);
            if (fin < 0)
                continue;
            s = t.Slice(0, k) + QStringLiteral("jet_oppose(") + t.Slice(debut, fin + 1) + u')' + t.Slice(fin + 1, t.Count());
            remplace = true;
        }
        if (!remplace)
            return s;
    }
    Refuser(QStringLiteral("expression trop longue"), s);
}

// The arithmetic becomes calls of the Jet functions, which compute as Jet does where SQLite
// would not: "^" (which SQLite does not have), "/" (a division of reals, where SQLite divides two
// integers as integers), "*", "\\" and MOD (on operands rounded half to even), "-", "+" and "&"
// (texts converted whole, or joined), and the "-" before an operand; SQLite's own operators would
// read a text by its first digits ('2,5' * 2 giving 4). What the translation cannot carry (an
// operand it does not find, "%" which Jet does not have) refuses the statement, naming the
// operator, rather than computing another value.
QString TraduireArithmetique(QString s)
{
    s = RemplacerOperateur(s, u"^", 8, QStringLiteral("jet_pow"));
    s = RemplacerOperateur(s, u"/", 7, QStringLiteral("jet_div"));
    s = RemplacerOperateur(s, u"*", 7, QStringLiteral("jet_fois"));
    s = RemplacerOperateur(s, u"\\", 6, QStringLiteral("jet_idiv"));
    s = RemplacerOperateur(s, u"MOD", 5, QStringLiteral("jet_mod"));
    s = RemplacerOperateur(s, u"-", 4, QStringLiteral("jet_moins"));
    s = RemplacerOperateur(s, u"+", 4, QStringLiteral("jet_plus"));
    s = RemplacerOperateur(s, u"&", 3, QStringLiteral("jet_cat"));
    s = TraduireMoinsUnaire(s);
    const TSqlTokens t(s);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        bool refuse = false;
        for (const char16_t* o : {u"/", u"\\", u"^", u"%", u"MOD"})
            refuse = refuse || EstOperateur(t, k, o);
        // A "*" or a "-" after an operand is an operator whose right operand was not found ("*"
        // elsewhere is the "all columns" of SELECT * and COUNT(*)).
        if ((t.IsSymbol(k, u"*") || t.IsSymbol(k, u"-")) && PrimaireAvant(t, t.Previous(k)) >= 0)
            refuse = true;
        if (refuse)
            Refuser(QStringLiteral("opérateur \"%1\" sans ses deux opérandes ou inconnu de Jet").arg(t.TokenText(k).toString()), s);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Values assigned to columns (UPDATE ... SET c = v, INSERT ... VALUES (v, ...), INSERT ...
// SELECT v, ...) go through jet_valeur, which writes a float into a text as Jet does ("3", not
// SQLite's "3.0"): every value but a literal that stores as written (a text, a parameter, Null,
// TRUE, FALSE, a date, a whole number without point or exponent).

bool ValeurTelleQuelle(const TSqlTokens& t, qsizetype debut, qsizetype fin)
{
    qsizetype p = t.Next(debut - 1);
    if (t.IsSymbol(p, u"-"))
        p = t.Next(p);
    if (p >= fin || t.Next(p) < fin)
        return false;
    switch (t[p].Kind) {
    case TSqlTokenKind::String:
    case TSqlTokenKind::Parameter:
    case TSqlTokenKind::DateLiteral: return true;
    case TSqlTokenKind::Number: {
        const QStringView n = t.TokenText(p);
        return n.size() < 16 && !n.contains(u'.') && !n.contains(u'e', Qt::CaseInsensitive);
    }
    case TSqlTokenKind::Word: return t.IsWord(p, u"NULL") || t.IsWord(p, u"TRUE") || t.IsWord(p, u"FALSE");
    default: return false;
    }
}

void EnvelopperValeur(const TSqlTokens& t, TSqlRewriter& r, qsizetype debut, qsizetype fin)
{
    const qsizetype p = t.Next(debut - 1);
    const qsizetype d = t.Previous(fin);
    if (p >= fin || d < p || ValeurTelleQuelle(t, debut, fin))
        return;
    r[p].prepend(QStringLiteral("jet_valeur("));
    r[d] += u')';
}

QString EnvelopperAffectations(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype p0 = t.Next(-1);
    TSqlRewriter r(t);
    if (t.IsWord(p0, u"UPDATE")) {
        const qsizetype set = ChercherMot(t, p0 + 1, t.Count(), u"SET");
        if (set < 0)
            return s;
        qsizetype fin = FinInstruction(t) + 1;
        for (const char16_t* mot : {u"WHERE", u"FROM"})
            if (const qsizetype m = ChercherMot(t, set + 1, fin, mot); m >= 0)
                fin = m;
        for (const auto& [debut, finAffectation] : Elements(t, set + 1, fin)) {
            qsizetype egal = debut;
            while (egal < finAffectation && !t.IsSymbol(egal, u"="))
                ++egal;
            if (egal < finAffectation)
                EnvelopperValeur(t, r, egal + 1, finAffectation);
        }
        return r.Result();
    }
    if (!t.IsWord(p0, u"INSERT"))
        return s;
    const qsizetype fin = FinInstruction(t) + 1;
    if (const qsizetype values = ChercherMot(t, p0 + 1, fin, u"VALUES"); values >= 0) {
        for (qsizetype k = t.Next(values); k < fin && t.IsSymbol(k, u"("); k = t.Next(t.Next(k))) {
            const qsizetype fermante = t.ClosingParenthesis(k);
            if (fermante < 0)
                return s;
            for (const auto& [debut, finValeur] : ElementsListe(t, k, fermante))
                EnvelopperValeur(t, r, debut, finValeur);
            k = fermante;
            if (!t.IsSymbol(t.Next(k), u","))
                break;
        }
        return r.Result();
    }
    const qsizetype select = ChercherMot(t, p0 + 1, fin, u"SELECT");
    if (select < 0 || ChercherMot(t, select + 1, fin, u"UNION") >= 0)
        return s;
    qsizetype debut = t.Next(select);
    while (t.IsWord(debut, u"DISTINCT") || t.IsWord(debut, u"ALL"))
        debut = t.Next(debut);
    const qsizetype from = ChercherMot(t, debut, fin, u"FROM");
    for (const auto& [d, f] : Elements(t, debut, from < 0 ? fin : from)) {
        const qsizetype as = ChercherMot(t, d, f, u"AS");
        const qsizetype finValeur = as >= 0 ? as : f;
        const qsizetype dernier = t.Previous(finValeur);
        if (dernier >= d && t.IsSymbol(dernier, u"*"))
            continue;
        EnvelopperValeur(t, r, d, finValeur);
    }
    return r.Result();
}

// ---------------------------------------------------------------------------------------------
// Tokens: names, texts, dates, Booleans, functions, NULL tests.

// The text a literal of Jet (TRUE, FALSE, a #date#) is replaced by, token k: the value between
// parentheses, after a blank unless a blank or a "(" comes before, so that it can never join
// what precedes it ("2 -TRUE" must not become "2 --1", a comment, nor "1.#1/1/2024#" a number).
QString Substitut(const TSqlTokens& t, qsizetype k, const QString& valeur)
{
    const bool colle = k > 0 && t[k - 1].Kind != TSqlTokenKind::Blank && !t.IsSymbol(k - 1, u"(");
    return (colle ? QStringLiteral(" (") : QStringLiteral("(")) + valeur + u')';
}

QString TraduireJetons(const QString& s)
{
    static const QSet<QString> fonctions = {
        QStringLiteral("IIF"),     QStringLiteral("NZ"),         QStringLiteral("LEFT"),       QStringLiteral("RIGHT"),
        QStringLiteral("MID"),     QStringLiteral("LEN"),        QStringLiteral("INSTR"),      QStringLiteral("UCASE"),
        QStringLiteral("LCASE"),   QStringLiteral("TRIM"),       QStringLiteral("LTRIM"),      QStringLiteral("RTRIM"),
        QStringLiteral("FORMAT"),  QStringLiteral("DATESERIAL"), QStringLiteral("TIMESERIAL"), QStringLiteral("DATEVALUE"),
        QStringLiteral("DATEDIFF"), QStringLiteral("YEAR"),      QStringLiteral("MONTH"),      QStringLiteral("DAY"),
        QStringLiteral("HOUR"),    QStringLiteral("MINUTE"),     QStringLiteral("SECOND"),     QStringLiteral("NOW"),
        QStringLiteral("DATE"),    QStringLiteral("SUM"),        QStringLiteral("CSTR"),       QStringLiteral("CLNG"),
        QStringLiteral("CINT"),    QStringLiteral("CDBL"),       QStringLiteral("CCUR"),       QStringLiteral("INT"),
        QStringLiteral("FIX"),     QStringLiteral("ABS"),        QStringLiteral("ROUND"),
    };
    const TSqlTokens t(s);
    TSqlRewriter r(t);
    bool apresWhere = false;
    for (qsizetype k = 0; k < t.Count(); ++k) {
        const QStringView texte = t.TokenText(k);
        switch (t[k].Kind) {
        case TSqlTokenKind::QuotedName: {
            QString nom = NomSimple(t, k);
            r[k] = u'"' + nom.replace(u'"', QStringLiteral("\"\"")) + u'"';
            break;
        }
        case TSqlTokenKind::String:
            if (!t[k].Closed)
                Refuser(QStringLiteral("texte sans fin"), s);
            if (texte.front() == u'"')
                r[k] = TSqlTokens::Quote(TSqlTokens::StringValue(texte), u'\'');
            break;
        case TSqlTokenKind::DateLiteral: {
            double jours = 0;
            if (!TJetSql::LireDateJet(texte.mid(1, texte.size() - 2).toString(), jours))
                Refuser(QStringLiteral("date %1").arg(texte.toString()), s);
            r[k] = Substitut(t, k, QString::number(jours, 'g', 17));
            break;
        }
        case TSqlTokenKind::Number: {
            // A number beyond a Double's range, which SQLite would read as an infinity.
            double x = 0;
            if (LireTexteNombreJet(texte.toString(), x) != TLectureNombreJet::Nombre)
                Refuser(QStringLiteral("nombre %1 hors des limites d'un réel").arg(texte.toString()), s);
            break;
        }
        case TSqlTokenKind::Word: {
            const QString mot = texte.toString().toUpper();
            if (mot == u"TRUE")
                r[k] = Substitut(t, k, QStringLiteral("-1"));
            else if (mot == u"FALSE")
                r[k] = Substitut(t, k, QStringLiteral("0"));
            else if (mot == u"DISTINCTROW")
                r[k] = QStringLiteral("DISTINCT");
            else if (mot == u"WHERE" || mot == u"HAVING")
                apresWhere = true;
            else if (fonctions.contains(mot) && EstAppel(t, k))
                r[k] = QStringLiteral("jet_") + mot.toLower();
            break;
        }
        case TSqlTokenKind::Symbol:
            if (apresWhere && (t.IsSymbol(k, u"=") || t.IsSymbol(k, u"<>")) && t.IsWord(t.Next(k), u"NULL")) {
                const qsizetype v = t.Next(k);
                for (qsizetype m = k; m <= v; ++m)
                    r[m].clear();
                const bool blanc = k > 0 && t[k - 1].Kind == TSqlTokenKind::Blank;
                r[k] = QString(blanc ? "" : " ") + (t.IsSymbol(k, u"=") ? QStringLiteral("IS NULL") : QStringLiteral("IS NOT NULL"));
                k = v;
            }
            break;
        default: break;
        }
    }
    return r.Result();
}

// ---------------------------------------------------------------------------------------------
// Jet compares texts without regard to case whatever the operands: a comparison whose left
// operand is no plain column (a function, a literal, an expression) gets Jet's text order, which
// a plain column of text already has from its declaration (and a numeric column, whose index must
// stay usable, does not need).

bool EstComparaison(const TSqlTokens& t, qsizetype k)
{
    if (t[k].Kind == TSqlTokenKind::Symbol)
        return t.IsSymbol(k, u"=") || t.IsSymbol(k, u"<>") || t.IsSymbol(k, u"!=") || t.IsSymbol(k, u"<")
            || t.IsSymbol(k, u">") || t.IsSymbol(k, u"<=") || t.IsSymbol(k, u">=");
    return t.IsWord(k, u"IN") || t.IsWord(k, u"BETWEEN");
}

// Whether the operand starting at token i is a plain column ("T"."A", A), whose own text order
// the comparison takes when the other side has none.
bool ColonneSeule(const TSqlTokens& t, qsizetype i)
{
    auto nom = [&](qsizetype k) {
        return k < t.Count()
            && ((t[k].Kind == TSqlTokenKind::String && t.TokenText(k).front() == u'"')
                || (t[k].Kind == TSqlTokenKind::Word && !EstMotCle(t, k) && !t.IsWord(k, u"NULL")));
    };
    if (!nom(i))
        return false;
    qsizetype k = t.Next(i);
    while (t.IsSymbol(k, u".") && nom(t.Next(k)))
        k = t.Next(t.Next(k));
    return k >= t.Count() || t.IsSymbol(k, u")") || t.IsSymbol(k, u",") || t.IsSymbol(k, u";")
        || (t[k].Kind == TSqlTokenKind::Word && EstMotCle(t, k));
}

QString ComparerEnOrdreJet(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype p0 = t.Next(-1);
    if (t.IsWord(p0, u"CREATE") || t.IsWord(p0, u"ALTER") || t.IsWord(p0, u"DROP"))
        return s;
    TSqlRewriter r(t);
    bool change = false;
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (!EstComparaison(t, k))
            continue;
        qsizetype g = t.Previous(k);
        if (t.IsWord(g, u"NOT") && t[k].Kind == TSqlTokenKind::Word)
            g = t.Previous(g);
        if (g < 0)
            continue;
        const QStringView texte = t.TokenText(g);
        const bool operande = t.IsSymbol(g, u")") || t.IsWord(g, u"END") || t[g].Kind == TSqlTokenKind::Number
            || t[g].Kind == TSqlTokenKind::Parameter || (t[g].Kind == TSqlTokenKind::String && texte.front() == u'\'');
        if (!operande || (t[k].Kind == TSqlTokenKind::Symbol && ColonneSeule(t, t.Next(k))))
            continue;
        r[g] += QStringLiteral(" COLLATE JET");
        change = true;
    }
    return change ? r.Result() : s;
}

} // namespace

QString TJetSql::NomIndexSQLite(const QString& NomTable, const QString& NomIndex)
{
    return NomTable + u'_' + NomIndex;
}

bool TJetSql::LireDateJet(const QString& Texte, double& Jours)
{
    static const QRegularExpression us(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(AM|PM)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression iso(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(AM|PM)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression heure(
        QStringLiteral("^\\s*()()()(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(AM|PM)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    int a = 1899, m = 12, j = 30;
    QRegularExpressionMatch r = us.match(Texte);
    if (r.hasMatch()) {
        m = r.captured(1).toInt();
        j = r.captured(2).toInt();
        a = r.captured(3).toInt();
        if (r.captured(3).size() <= 2)
            a += a < 30 ? 2000 : 1900;
    } else if ((r = iso.match(Texte)).hasMatch()) {
        a = r.captured(1).toInt();
        m = r.captured(2).toInt();
        j = r.captured(3).toInt();
    } else if (!(r = heure.match(Texte)).hasMatch()) {
        return false;
    }
    const QDate date(a, m, j);
    if (!date.isValid())
        return false;
    int h = r.captured(4).toInt();
    const int n = r.captured(5).toInt(), sec = r.captured(6).toInt();
    const QString ampm = r.captured(7).toUpper();
    if (ampm == u"PM" && h < 12)
        h += 12;
    else if (ampm == u"AM" && h == 12)
        h = 0;
    if (h > 23 || n > 59 || sec > 59)
        return false;
    const double fraction = (h * 3600 + n * 60 + sec) / 86400.0;
    const qint64 jours = QDate(1899, 12, 30).daysTo(date);
    Jours = jours >= 0 ? jours + fraction : jours - fraction;
    return true;
}

// Jet knows no comment: "--" is two minus signs ("2 --1" is 3, "K = 2 --1" compares K with 3),
// which SQLite would read as a comment and run the statement without the rest of its line.
static QString TiretsSepares(const QString& Requete)
{
    if (!Requete.contains(QStringLiteral("--")))
        return Requete;
    QString s = Requete;
    for (;;) {
        const TSqlTokens t(s);
        qsizetype k = 0;
        while (k < t.Count() && !(t[k].Kind == TSqlTokenKind::Comment && t.TokenText(k).startsWith(u"--")))
            ++k;
        if (k == t.Count())
            return s;
        s.insert(t[k].Start + 1, u' ');
    }
}

static QString TraduireVersSQLite(const QString& Requete)
{
    QString s = TiretsSepares(Requete);
    {
        const TSqlTokens t(s);
        const qsizetype p0 = t.Next(-1);
        const qsizetype p1 = t.Next(p0);
        if (t.IsWord(p0, u"DELETE"))
            s = TraduireDelete(s);
        else if (t.IsWord(p0, u"UPDATE"))
            s = TraduireUpdate(s);
        else if (t.IsWord(p0, u"CREATE") && t.IsWord(p1, u"TABLE"))
            s = TraduireCreateTable(s);
        else if (t.IsWord(p0, u"CREATE") && (t.IsWord(p1, u"INDEX") || t.IsWord(p1, u"UNIQUE")))
            s = TraduireCreateIndex(s);
        else if (t.IsWord(p0, u"DROP") && t.IsWord(p1, u"INDEX"))
            s = TraduireDropIndex(s);
        else if (t.IsWord(p0, u"ALTER") && t.IsWord(p1, u"TABLE"))
            s = TraduireAlterTable(s);
    }
    s = TraduireTop(s);
    s = TraduireArithmetique(s);
    s = EnvelopperAffectations(s);
    return ComparerEnOrdreJet(TraduireJetons(s));
}

QString TJetSql::TableDefinie(const QString& Requete)
{
    // Most statements are read or written rows: their first word tells at once.
    const QStringView debut = QStringView(Requete).trimmed();
    if (!debut.startsWith(u"CREATE", Qt::CaseInsensitive) && !debut.startsWith(u"ALTER", Qt::CaseInsensitive)
        && !debut.startsWith(u"DROP", Qt::CaseInsensitive))
        return QString();
    const TSqlTokens t(Requete);
    const qsizetype p0 = t.Next(-1);
    qsizetype p1 = t.Next(p0);
    if ((t.IsWord(p0, u"CREATE") || t.IsWord(p0, u"ALTER")) && t.IsWord(p1, u"TABLE")) {
        const qsizetype nom = t.Next(p1);
        return EstNom(t, nom) ? NomSimple(t, nom) : QString();
    }
    if (t.IsWord(p0, u"CREATE") && t.IsWord(p1, u"UNIQUE"))
        p1 = t.Next(p1);
    if ((t.IsWord(p0, u"CREATE") || t.IsWord(p0, u"DROP")) && t.IsWord(p1, u"INDEX")) {
        const qsizetype on = t.Next(t.Next(p1));
        const qsizetype table = t.Next(on);
        return t.IsWord(on, u"ON") && EstNom(t, table) ? NomSimple(t, table) : QString();
    }
    return QString();
}

QString TJetSql::VersSQLite(const QString& Requete)
{
    // Programs send the same statements again and again: each text is translated once per thread.
    thread_local TMemoTraduction<> memo;
    return memo.Traduire(Requete, &TraduireVersSQLite);
}
