#include "data/sql/U_KWEAdaptationSQL.h"

#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool IsString(const TSqlTokens& t, qsizetype i)
{
    return i >= 0 && i < t.Count() && t[i].Kind == TSqlTokenKind::String;
}

// The "(" that opens the call of the function word at token i, or -1.
qsizetype CallParenthesis(const TSqlTokens& t, qsizetype i)
{
    const qsizetype p = t.Next(i);
    return t.IsSymbol(p, u"(") ? p : -1;
}

// The arguments of the call whose parentheses are the tokens open and close, as the texts that
// the rewriter holds for them, split at the commas of the call itself, trimmed.
QStringList CallArguments(const TSqlTokens& t, TSqlRewriter& r, qsizetype open, qsizetype close)
{
    QStringList args;
    QString current;
    int depth = 0;
    for (qsizetype k = open + 1; k < close; ++k) {
        if (t.IsSymbol(k, u"("))
            ++depth;
        else if (t.IsSymbol(k, u")"))
            --depth;
        else if (depth == 0 && t.IsSymbol(k, u",")) {
            args << Trim(current);
            current.clear();
            continue;
        }
        current += r[k];
    }
    args << Trim(current);
    return args;
}

void Clear(TSqlRewriter& r, qsizetype from, qsizetype to)
{
    for (qsizetype k = from; k <= to; ++k)
        r[k].clear();
}

bool IsInteger(const QString& s)
{
    static const QRegularExpression entier(QStringLiteral("^[+-]?[0-9]+$"));
    return entier.match(s).hasMatch();
}

const char* const MessageLike = "AdapterDeclarationLike: Caractère de fermeture pour la déclaration LIKE non trouvé !";
const char* const MessageTimeSerial = "Utilisation d'opérateurs dans la fonction TimeSerial non géré !";

// A LIKE pattern literal in the target's wildcards.
QString AdapterDeclarationLike(const TSqlTokens& t, qsizetype i, bool MoteurSQLite)
{
    if (!t[i].Closed)
        throw Exception(QString::fromUtf8(MessageLike));
    const QStringView texte = t.TokenText(i);
    QString inner = texte.mid(1, texte.size() - 2).toString();
    inner.replace(u'*', u'%').replace(u'?', u'_');
    if (MoteurSQLite)
        inner.remove(u'[').remove(u']');
    return texte.front() + inner + texte.back();
}

void RemplacerTimeSerial(QString& Requete)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (!t.IsWord(k, u"TIMESERIAL"))
            continue;
        const qsizetype open = CallParenthesis(t, k);
        if (open < 0)
            continue;
        const qsizetype close = t.ClosingParenthesis(open);
        const QStringList a = close < 0 ? QStringList() : CallArguments(t, r, open, close);
        if (a.size() != 3 || !IsInteger(a[0]) || !IsInteger(a[1]) || !IsInteger(a[2]))
            throw Exception(QString::fromUtf8(MessageTimeSerial));
        Clear(r, k, close);
        r[k] = QStringLiteral("'0-0-0 %1:%2:%3'").arg(a[0], a[1], a[2]);
        k = close;
    }
    Requete = r.Result();
}

void RemplacerLen(QString& Requete)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k)
        if (t.IsWord(k, u"LEN") && CallParenthesis(t, k) >= 0)
            r[k] = QStringLiteral("LENGTH");
    Requete = r.Result();
}

void RemplacerIif(QString& Requete)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k)
        if (t.IsWord(k, u"IIF") && CallParenthesis(t, k) >= 0)
            r[k] = QStringLiteral("if");
    Requete = r.Result();
}

// "= FALSE" / "=FALSE" become "= 0", "= TRUE" / "=TRUE" become "= 1".
void RemplacerBooleens(QString& Requete)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (!t.IsSymbol(k, u"="))
            continue;
        const qsizetype v = t.Next(k);
        const bool faux = t.IsWord(v, u"FALSE");
        if (!faux && !t.IsWord(v, u"TRUE"))
            continue;
        Clear(r, k, v);
        r[k] = faux ? QStringLiteral("= 0") : QStringLiteral("= 1");
        k = v;
    }
    Requete = r.Result();
}

} // namespace

void KWEAdaptationSQL::RemplacerTopEnLimit(QString& Requete)
{
    const TSqlTokens t(Requete);
    const qsizetype premier = t.Next(-1);
    if (premier >= t.Count() || (t.IsWord(premier, u"INSERT") && t.IsWord(t.Next(premier), u"INTO")))
        return;
    qsizetype top = -1;
    int depth = 0;
    for (qsizetype k = premier + 1; k < t.Count(); ++k) {
        if (t.IsSymbol(k, u"("))
            ++depth;
        else if (t.IsSymbol(k, u")"))
            --depth;
        else if (depth == 0 && t.IsWord(k, u"FROM"))
            break;
        else if (depth == 0 && t.IsWord(k, u"TOP")) {
            top = k;
            break;
        }
    }
    if (top < 0)
        return;
    const qsizetype nombre = t.Next(top);
    if (nombre >= t.Count()
        || (t[nombre].Kind != TSqlTokenKind::Number && t[nombre].Kind != TSqlTokenKind::Parameter))
        return;
    // The statement ends at its last token that is neither a blank, a comment nor a ";".
    qsizetype dernier = t.Previous(t.Count());
    if (t.IsSymbol(dernier, u";"))
        dernier = t.Previous(dernier);
    const qsizetype suite = t.Next(nombre);
    QString entre = Trim(t.Slice(t.Next(premier), top));
    QString resultat = t.Slice(0, premier + 1) + u' ';
    if (!entre.isEmpty())
        resultat += entre + u' ';
    if (suite <= dernier)
        resultat += t.Slice(suite, dernier + 1);
    resultat += QStringLiteral(" LIMIT ") + t.TokenText(nombre).toString() + t.Slice(std::max(dernier, nombre) + 1, t.Count());
    Requete = resultat;
}

void KWEAdaptationSQL::RemplacerConcat(QString& Requete)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    // For each open parenthesis: whether it is the one of a CONCAT call.
    std::vector<bool> pile;
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t.IsSymbol(k, u"(")) {
            const bool concat = k > 0 && t.IsWord(k - 1, u"CONCAT");
            if (concat)
                r[k - 1].clear();
            pile.push_back(concat);
        } else if (t.IsSymbol(k, u")")) {
            if (!pile.empty())
                pile.pop_back();
        } else if (t.IsSymbol(k, u",") && !pile.empty() && pile.back()) {
            r[k] = QStringLiteral("&");
        }
    }
    Requete = r.Result();
}

void KWEAdaptationSQL::RemplacerConditionNull(QString& Requete)
{
    // Blanks: trimmed, then every blank that follows a blank deleted, outside literals and names.
    QString normal;
    {
        const TSqlTokens t(Trim(Requete));
        TSqlRewriter r(t);
        for (qsizetype k = 0; k < t.Count(); ++k) {
            if (t[k].Kind != TSqlTokenKind::Blank)
                continue;
            QString& b = r[k];
            for (qsizetype c = b.size() - 1; c > 0; --c)
                if (b[c] == u' ' && b[c - 1] == u' ')
                    b.remove(c, 1);
        }
        normal = r.Result();
    }
    const TSqlTokens t(normal);
    qsizetype where = 0;
    while (where < t.Count() && !t.IsWord(where, u"WHERE"))
        ++where;
    if (where == t.Count()) {
        Requete = normal;
        return;
    }
    TSqlRewriter r(t);
    for (qsizetype k = where + 1; k < t.Count(); ++k) {
        const bool different = t.IsSymbol(k, u"<>");
        if (!different && !t.IsSymbol(k, u"="))
            continue;
        const qsizetype v = t.Next(k);
        if (!t.IsWord(v, u"NULL"))
            continue;
        Clear(r, k, v);
        r[k] = different ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL");
        k = v;
    }
    // The blanks before the WHERE become one, unless they end a line comment.
    QString avant = t.Slice(0, where);
    const qsizetype precedent = where > 0 && t[where - 1].Kind == TSqlTokenKind::Blank ? where - 2 : where - 1;
    const bool apresCommentaire = precedent >= 0 && t[precedent].Kind == TSqlTokenKind::Comment;
    if (!apresCommentaire) {
        avant = TrimRight(avant);
        if (!avant.isEmpty())
            avant += u' ';
    }
    QString apres;
    for (qsizetype k = where; k < t.Count(); ++k)
        apres += r[k];
    Requete = avant + apres;
}

void KWEAdaptationSQL::RemplacerConditionLike(QString& Requete, bool MoteurSQLite)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (!t.IsWord(k, u"LIKE"))
            continue;
        qsizetype p = t.Next(k);
        if (t.IsWord(p, u"CONCAT"))
            p = t.Next(p);
        if (IsString(t, p)) {
            r[p] = AdapterDeclarationLike(t, p, MoteurSQLite);
            k = p;
        } else if (t.IsSymbol(p, u"(")) {
            qsizetype fin = t.ClosingParenthesis(p);
            if (fin < 0)
                fin = t.Count();
            for (qsizetype q = p + 1; q < fin; ++q)
                if (IsString(t, q))
                    r[q] = AdapterDeclarationLike(t, q, MoteurSQLite);
            k = fin;
        }
    }
    Requete = r.Result();
}

void Jet2MySQL::Transformer(QString& Requete)
{
    QString s = Trim(Requete);
    if (s.isEmpty())
        return;
    if (s.endsWith(u';'))
        s.chop(1);
    RemplacerIif(s);
    RetirerEtoileDelete(s);
    RetirerCrochets(s);
    RemplacerConditionLike(s, false);
    RemplacerTopEnLimit(s);
    RemplacerLen(s);
    RemplacerConditionNull(s);
    RemplacerBooleens(s);
    RemplacerDateSerial(s);
    RemplacerTimeSerial(s);
    Requete = s;
}

void Jet2MySQL::GererCaractereEchappement(QString& Requete)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t[k].Kind != TSqlTokenKind::String || !t[k].Closed)
            continue;
        const QString valeur = TSqlTokens::StringValue(t.TokenText(k));
        QString e;
        e.reserve(valeur.size() + 8);
        for (const QChar c : valeur) {
            switch (c.unicode()) {
            case u'\'': e += QStringLiteral("\\'"); break;
            case u'"': e += QStringLiteral("\\\""); break;
            case u'\\': e += QStringLiteral("\\\\"); break;
            case u'\t': e += QStringLiteral("\\t"); break;
            case u'\n': e += QStringLiteral("\\n"); break;
            case u'\r': e += QStringLiteral("\\r"); break;
            case 0: e += QStringLiteral("\\0"); break;
            default: e += c;
            }
        }
        const QChar q = t.TokenText(k).front();
        r[k] = q + e + q;
    }
    Requete = r.Result();
}

void Jet2MySQL::DoublerBarresObliques(QString& Requete)
{
    if (!Requete.contains(QLatin1Char('\\')))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t[k].Kind == TSqlTokenKind::String && t[k].Closed)
            r[k].replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    }
    Requete = r.Result();
}

void Jet2MySQL::RetirerEtoileDelete(QString& Requete)
{
    const TSqlTokens t(Requete);
    const qsizetype premier = t.Next(-1);
    if (!t.IsWord(premier, u"DELETE"))
        return;
    qsizetype from = premier + 1;
    while (from < t.Count() && !t.IsWord(from, u"FROM"))
        ++from;
    if (from == t.Count())
        return;
    TSqlRewriter r(t);
    bool etoile = false;
    for (qsizetype k = premier + 1; k < from; ++k) {
        if (!t.IsSymbol(k, u"*"))
            continue;
        if (t.IsSymbol(k - 1, u"."))
            return;   // DELETE T.* FROM ...: kept
        etoile = true;
        r[k].clear();
    }
    if (etoile)
        Requete = r.Result();
}

void Jet2MySQL::RemplacerDateSerial(QString& Requete)
{
    // DATEVALUE('dd/mm/yyyy') -> DATESERIAL(yyyy,mm,dd)
    {
        const TSqlTokens t(Requete);
        TSqlRewriter r(t);
        for (qsizetype k = 0; k < t.Count(); ++k) {
            if (!t.IsWord(k, u"DATEVALUE"))
                continue;
            const qsizetype open = CallParenthesis(t, k);
            const qsizetype close = open < 0 ? -1 : t.ClosingParenthesis(open);
            if (close < 0)
                continue;
            qsizetype texte = -1;
            for (qsizetype q = open + 1; q < close; ++q) {
                if (!IsString(t, q))
                    continue;
                if (t.TokenText(q).front() == u'"') {
                    texte = q;
                    break;
                }
                if (texte < 0)
                    texte = q;
            }
            if (texte < 0)
                continue;
            const QStringList jma = TSqlTokens::StringValue(t.TokenText(texte)).split(u'/');
            if (jma.size() != 3)
                continue;
            Clear(r, k, close);
            r[k] = QStringLiteral("DATESERIAL(%1,%2,%3)").arg(jma[2], jma[1], jma[0]);
            k = close;
        }
        Requete = r.Result();
    }
    // DATESERIAL(y,m,d) -> DATE(...), the innermost calls first.
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = t.Count() - 1; k >= 0; --k) {
        if (!t.IsWord(k, u"DATESERIAL"))
            continue;
        const qsizetype open = CallParenthesis(t, k);
        const qsizetype close = open < 0 ? -1 : t.ClosingParenthesis(open);
        if (close < 0)
            continue;
        const QStringList a = CallArguments(t, r, open, close);
        if (a.size() != 3)
            continue;
        QString date;
        if (IsInteger(a[0]) && IsInteger(a[1]) && IsInteger(a[2])) {
            if (a[0].toInt() == 1899 && a[1].toInt() == 12 && a[2].toInt() == 30)
                date = QStringLiteral("DATE('0000-00-00')");
            else
                date = QStringLiteral("DATE('%1-%2-%3')").arg(a[0], a[1], a[2]);
        } else {
            date = QStringLiteral("DATE(CONCAT(%1, '-', %2, '-', %3))").arg(a[0], a[1], a[2]);
        }
        Clear(r, k, close);
        r[k] = date;
        // MAX(DATESERIAL(...)) -> DATE(MAX(DATE(...)))
        const qsizetype avant = t.Previous(k);
        const qsizetype max = t.Previous(avant);
        if (t.IsSymbol(avant, u"(") && t.IsWord(max, u"MAX")) {
            r[max] = QStringLiteral("DATE(") + r[max];
            r[close] = QStringLiteral(")");
        }
    }
    Requete = r.Result();
}

void Jet2MySQL::RetirerCrochets(QString& Requete)
{
    if (!Requete.contains(u'['))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        const QStringView texte = t.TokenText(k);
        if (t[k].Kind == TSqlTokenKind::QuotedName && texte.front() == u'[')
            r[k] = u'`' + texte.mid(1, texte.size() - (t[k].Closed ? 2 : 1)).toString().replace(u'`', QStringLiteral("``")) + u'`';
        else if (t.IsSymbol(k, u"]"))
            r[k].clear();
    }
    Requete = r.Result();
}
