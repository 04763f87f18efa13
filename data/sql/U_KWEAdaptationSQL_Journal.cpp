// The steps of the rewriting of a statement from outside the firm for MySQL that keep Jet's
// meaning where MySQL's differs: Booleans, quotients, whole number arguments, the values an
// UPDATE or INSERT writes, LIKE patterns, and the words of the failures the rewriting provokes.
#include "data/sql/U_KWEAdaptationSQL.h"
#include "data/sql/U_KWEAdaptationSQL_Interne.h"

#include "platform/rtl/Exception.h"

#include <QChar>
#include <QHash>
#include <QVector>
#include <QRegularExpression>
#include <array>
#include <cmath>

namespace adaptationsql {

namespace {

bool EstNom(const TSqlTokens& t, qsizetype i)
{
    return i >= 0 && i < t.Count() && (t[i].Kind == TSqlTokenKind::Word || t[i].Kind == TSqlTokenKind::QuotedName);
}

// A name as written, without its quotes (back-quotes, brackets or double quotes).
QString NomSansGuillemets(const TSqlTokens& t, qsizetype i)
{
    QString n = t.TokenText(i).toString();
    if (t[i].Kind == TSqlTokenKind::QuotedName)
        n = n.mid(1, n.size() - (t[i].Closed ? 2 : 1));
    return n;
}

// Words that follow a table where no alias stands.
bool EstMotApresTable(const TSqlTokens& t, qsizetype i)
{
    for (const char16_t* m : {u"ON", u"INNER", u"LEFT", u"RIGHT", u"OUTER", u"CROSS", u"JOIN", u"STRAIGHT_JOIN", u"NATURAL",
                              u"SET", u"WHERE", u"USING", u"VALUES", u"VALUE", u"SELECT", u"FROM", u"GROUP", u"ORDER", u"HAVING",
                              u"LIMIT", u"UNION", u"FULL"})
        if (t.IsWord(i, m))
            return true;
    return false;
}

// The last token of the name (qualified or not) that starts at token i.
qsizetype FinNom(const TSqlTokens& t, qsizetype i)
{
    qsizetype fin = i;
    while (t.IsSymbol(t.Next(fin), u".") && EstNom(t, t.Next(t.Next(fin))))
        fin = t.Next(t.Next(fin));
    return fin;
}

// The significant tokens [De, A) split at the commas of their own depth: each piece's first and
// last significant tokens (-1, -1 for an empty piece).
std::vector<std::pair<qsizetype, qsizetype>> Morceaux(const TSqlTokens& t, qsizetype De, qsizetype A)
{
    std::vector<std::pair<qsizetype, qsizetype>> morceaux;
    qsizetype debut = -1, fin = -1;
    for (qsizetype k = t.Next(De - 1); k < A; k = t.Next(k)) {
        if (t.IsSymbol(k, u",")) {
            morceaux.emplace_back(debut, fin);
            debut = fin = -1;
            continue;
        }
        if (debut < 0)
            debut = k;
        if (t.IsSymbol(k, u"(")) {
            const qsizetype f = t.ClosingParenthesis(k);
            k = f < 0 || f >= A ? A - 1 : f;
        }
        fin = k;
    }
    morceaux.emplace_back(debut, fin);
    return morceaux;
}

// The first token at the depth of De, from De to A, that is the word Mot; A when none.
qsizetype MotAuNiveau(const TSqlTokens& t, qsizetype De, qsizetype A, QStringView Mot)
{
    for (qsizetype k = t.Next(De - 1); k < A; k = t.Next(k)) {
        if (t.IsWord(k, Mot))
            return k;
        if (t.IsSymbol(k, u"(")) {
            const qsizetype f = t.ClosingParenthesis(k);
            if (f < 0)
                return A;
            k = f;
        }
    }
    return A;
}

void Refuser(const QString& Quoi)
{
    throw Exception(QStringLiteral("%1 non traduit pour MySQL !").arg(Quoi));
}

}   // namespace

bool ArrondiPairDeLitteral(const QString& Litteral, qint64& Entier)
{
    static const QRegularExpression nombre(QStringLiteral("^([+-]?)\\s*((?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)$"));
    const auto m = nombre.match(Litteral.trimmed());
    if (!m.hasMatch())
        return false;
    bool ok = false;
    double x = m.captured(2).toDouble(&ok);
    if (!ok || !std::isfinite(x) || std::fabs(x) > 9.0e15)
        return false;
    if (m.captured(1) == u"-")
        x = -x;
    Entier = qint64(std::nearbyint(x));
    return true;
}

void RefuserHorsPremierPlan(const QString& Requete)
{
    for (const QChar c : Requete)
        if (c.isSurrogate())
            Refuser(QStringLiteral("Caractère hors du premier plan d'Unicode"));
}

void RemplacerBooleensJet(QString& Requete)
{
    if (!Requete.contains(QLatin1String("TRUE"), Qt::CaseInsensitive) && !Requete.contains(QLatin1String("FALSE"), Qt::CaseInsensitive))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        const bool vrai = t.IsWord(k, u"TRUE");
        if (!vrai && !t.IsWord(k, u"FALSE"))
            continue;
        qsizetype avant = t.Previous(k);
        if (t.IsWord(avant, u"NOT"))
            avant = t.Previous(avant);
        if (t.IsWord(avant, u"IS"))
            continue;
        // In parentheses: a sign or a "-" written before it never joins it ("2 -TRUE" is 3).
        r[k] = vrai ? QStringLiteral("(-1)") : QStringLiteral("0");
    }
    Requete = r.Result();
}

void GarderDivisions(QString& Requete, qsizetype LongueurMax)
{
    if (!Requete.contains(u'/'))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    qsizetype longueur = Requete.size();
    // From the last: a divisor holding a quotient takes that quotient as rewritten.
    for (qsizetype k = t.Count() - 1; k >= 0; --k) {
        if (!t.IsSymbol(k, u"/"))
            continue;
        const qsizetype debut = t.Next(k);
        qsizetype p = debut;
        while (t.IsSymbol(p, u"-") || t.IsSymbol(p, u"+"))
            p = t.Next(p);
        if (p >= t.Count())
            Refuser(QStringLiteral("Division sans diviseur"));
        qsizetype fin = -1;
        bool nombre = false;
        switch (t[p].Kind) {
        case TSqlTokenKind::Number: fin = p, nombre = true; break;
        case TSqlTokenKind::String: fin = p; break;
        case TSqlTokenKind::QuotedName: fin = FinNom(t, p); break;
        case TSqlTokenKind::Word:
            if (t.IsSymbol(t.Next(p), u"(")) {
                fin = t.ClosingParenthesis(t.Next(p));
            } else {
                for (const char16_t* m : {u"NOT", u"CASE", u"INTERVAL", u"BINARY", u"EXISTS", u"SELECT"})
                    if (t.IsWord(p, m))
                        Refuser(QStringLiteral("Diviseur \"%1\"").arg(t.TokenText(p)));
                fin = FinNom(t, p);
            }
            break;
        case TSqlTokenKind::Symbol:
            if (t.IsSymbol(p, u"("))
                fin = t.ClosingParenthesis(p);
            break;
        default: break;
        }
        if (fin < 0)
            Refuser(QStringLiteral("Diviseur de \"/\""));
        r[k] = QStringLiteral("* 1e0 / ");
        if (nombre) {
            // A number written: 0 is refused as Jet refuses it, another needs no check.
            bool ok = false;
            if (t.TokenText(p).toString().toDouble(&ok) == 0 && ok)
                throw Exception(QStringLiteral("Division par zéro dans l'opération \"/\""));
            continue;
        }
        if (t.IsWord(p, u"NULL") && fin == p)
            continue;
        QString diviseur;
        for (qsizetype j = debut; j <= fin; ++j)
            diviseur += r[j];
        diviseur = diviseur.trimmed();
        Clear(r, debut, fin);
        r[debut] = QStringLiteral("IF((%1) = 0, EXP(%2), (%1))").arg(diviseur).arg(Jet2MySQL::KDivisionParZero);
        longueur += diviseur.size() + 32;
        if (longueur > LongueurMax)
            throw Exception(QStringLiteral("Expression trop longue une fois traduite pour MySQL !"));
    }
    Requete = r.Result();
}

namespace {

// A whole number argument: an integer literal as it is, a number literal rounded half to even
// (Valeur gets either), any other value rounded by the server, a Null failing the statement.
QString ArgumentEntier(const QString& Argument, bool& Litteral, qint64& Valeur)
{
    bool ok = false;
    Litteral = false;
    if (IsInteger(Argument)) {
        Valeur = Argument.toLongLong(&ok);
        if (ok) {
            Litteral = true;
            return Argument;
        }
    }
    if (ArrondiPairDeLitteral(Argument, Valeur)) {
        Litteral = true;
        return QString::number(Valeur);
    }
    return QStringLiteral("ROUND(IFNULL((%1), EXP(%2)) * 1e0)").arg(Argument).arg(Jet2MySQL::KUtilisationNul);
}

// The text the rewriter holds for tokens [De, A], and the call's replacement there; the text's
// length kept, refused beyond LongueurMax (a MID's computed start is written twice).
void RemplacerAppel(TSqlRewriter& r, qsizetype De, qsizetype A, const QString& Texte, qsizetype& Longueur, qsizetype LongueurMax)
{
    for (qsizetype j = De; j <= A; ++j)
        Longueur -= r[j].size();
    Clear(r, De, A);
    r[De] = Texte;
    Longueur += Texte.size();
    if (Longueur > LongueurMax)
        throw Exception(QStringLiteral("Expression trop longue une fois traduite pour MySQL !"));
}

void ArrondirAppels(QString& Requete, QStringView Nom, int Premier, int Dernier, bool Debut, qsizetype LongueurMax)
{
    if (!Requete.contains(Nom, Qt::CaseInsensitive))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    qsizetype longueur = Requete.size();
    ParcourirAppelsInterieursDAbord(t, r, Nom, [&](qsizetype k, qsizetype close, QStringList a) {
        if (a.size() <= Premier)
            return;
        for (int i = Premier; i < a.size() && i <= Dernier; ++i) {
            bool litteral = false;
            qint64 valeur = 0;
            const QString entier = ArgumentEntier(a[i], litteral, valeur);
            if (Debut && i == Premier) {
                // MID's start: from the first character on (Jet refuses the others).
                if (litteral && valeur < 1)
                    throw Exception(QStringLiteral("Argument incorrect pour Mid"));
                a[i] = litteral ? entier
                                : QStringLiteral("IF(%1 < 1, EXP(%2), ROUND((%3) * 1e0))").arg(entier).arg(Jet2MySQL::KDebutMidIncorrect).arg(a[i]);
            } else {
                a[i] = entier;
            }
        }
        RemplacerAppel(r, k, close, t.TokenText(k).toString() + u'(' + a.join(QStringLiteral(", ")) + u')', longueur, LongueurMax);
    });
    Requete = r.Result();
}

}   // namespace

void ArrondirArgumentsEntiers(QString& Requete, qsizetype LongueurMax)
{
    // ROUND of a float, which the server rounds half to even (an exact number it rounds half away
    // from zero); its number of decimals a whole number of 0 or more, written. First: the calls
    // the whole numbers below are rounded by are the translation's own.
    if (Requete.contains(QLatin1String("ROUND"), Qt::CaseInsensitive)) {
        const TSqlTokens t(Requete);
        TSqlRewriter r(t);
        qsizetype longueur = Requete.size();
        ParcourirAppelsInterieursDAbord(t, r, u"ROUND", [&](qsizetype k, qsizetype close, QStringList a) {
            if (a.isEmpty() || a.size() > 2 || a.front().isEmpty())
                return;
            a[0] = QStringLiteral("(%1) * 1e0").arg(a[0]);
            if (a.size() == 2) {
                bool litteral = false;
                qint64 valeur = 0;
                const QString entier = ArgumentEntier(a[1], litteral, valeur);
                if (!litteral)
                    Refuser(QStringLiteral("Nombre de décimales calculé de ROUND"));
                if (valeur < 0)
                    throw Exception(QStringLiteral("Argument incorrect pour Round"));
                a[1] = entier;
            }
            RemplacerAppel(r, k, close, t.TokenText(k).toString() + u'(' + a.join(QStringLiteral(", ")) + u')', longueur, LongueurMax);
        });
        Requete = r.Result();
    }
    ArrondirAppels(Requete, u"LEFT", 1, 1, false, LongueurMax);
    ArrondirAppels(Requete, u"RIGHT", 1, 1, false, LongueurMax);
    for (const char16_t* mid : {u"MID", u"SUBSTRING", u"SUBSTR"})
        ArrondirAppels(Requete, mid, 1, 2, true, LongueurMax);
}

void ArrondirLitterauxSerial(QString& Requete)
{
    for (const char16_t* nom : {u"DATESERIAL", u"TIMESERIAL"}) {
        if (!Requete.contains(nom, Qt::CaseInsensitive))
            continue;
        const TSqlTokens t(Requete);
        TSqlRewriter r(t);
        bool change = false;
        ParcourirAppelsInterieursDAbord(t, r, nom, [&](qsizetype k, qsizetype close, QStringList a) {
            bool arrondi = false;
            for (QString& x : a) {
                qint64 v = 0;
                if (!IsInteger(x) && ArrondiPairDeLitteral(x, v)) {
                    x = QString::number(v);
                    arrondi = true;
                }
            }
            if (!arrondi)
                return;
            const QString n = t.TokenText(k).toString();
            Clear(r, k, close);
            r[k] = n + u'(' + a.join(QStringLiteral(", ")) + u')';
            change = true;
        });
        if (change)
            Requete = r.Result();
    }
}

void RefuserIf(const QString& Requete)
{
    const TSqlTokens t(Requete);
    for (qsizetype k = 0; k < t.Count(); ++k)
        if (t.IsWord(k, u"IF") && CallParenthesis(t, k) >= 0)
            throw Exception(QStringLiteral("Fonction IF inconnue de Jet : instruction non traduite pour MySQL !"));
}

void EvaluerLesDeuxBranches(QString& Requete, qsizetype LongueurMax)
{
    if (!Requete.contains(QLatin1String("if(")) && !Requete.contains(QLatin1String("if (")))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    qsizetype longueur = Requete.size();
    ParcourirAppelsInterieursDAbord(t, r, u"if", [&](qsizetype k, qsizetype close, const QStringList& a) {
        // Only IIF's own: the translation's own IF (in capitals) keeps the value it does not
        // choose uncomputed (the failure of a divisor 0).
        if (t.TokenText(k) != u"if" || a.size() != 3)
            return;
        // Both values computed first (their text's length, never Null, is at least 0), then the
        // condition read as the server reads IIF's.
        RemplacerAppel(r, k, close,
                       QStringLiteral("if(IFNULL(CHAR_LENGTH(CONCAT_WS('', %2, %3)), 0) >= 0 AND (%1), %2, %3)").arg(a[0], a[1], a[2]),
                       longueur, LongueurMax);
    });
    Requete = r.Result();
}

TEcritures LireEcritures(const TSqlTokens& t, const std::function<QStringList(const QString& Table)>& Colonnes)
{
    TEcritures e;
    const qsizetype premier = t.Next(-1);
    if (t.IsWord(premier, u"UPDATE")) {
        const qsizetype set = MotAuNiveau(t, premier, t.Count(), u"SET");
        if (set >= t.Count())
            return e;
        // The tables and their aliases, before SET.
        QHash<QString, QString> tables;
        for (qsizetype k = t.Next(premier); k < set; k = t.Next(k)) {
            const qsizetype avant = t.Previous(k);
            if (!EstNom(t, k) || !(avant == premier || t.IsWord(avant, u"JOIN") || t.IsSymbol(avant, u",") || t.IsSymbol(avant, u"(")))
                continue;
            const QString table = NomSansGuillemets(t, k);
            tables.insert(table.toUpper(), table);
            qsizetype alias = t.Next(k);
            if (t.IsWord(alias, u"AS"))
                alias = t.Next(alias);
            if (alias < set && EstNom(t, alias) && !EstMotApresTable(t, alias))
                tables.insert(NomSansGuillemets(t, alias).toUpper(), table);
        }
        const qsizetype fin = MotAuNiveau(t, set, t.Count(), u"WHERE");
        for (const auto& [debut, dernier] : Morceaux(t, t.Next(set), fin)) {
            if (debut < 0)
                continue;
            qsizetype egal = debut;
            while (egal <= dernier && !t.IsSymbol(egal, u"="))
                egal = t.Next(egal);
            if (egal > dernier || !EstNom(t, debut))
                continue;
            TAffectation a;
            const qsizetype nom = t.Previous(egal);
            a.Colonne = NomSansGuillemets(t, nom);
            if (nom != debut)
                a.Table = tables.value(NomSansGuillemets(t, debut).toUpper());
            else if (tables.size() == 1)
                a.Table = tables.cbegin().value();
            for (qsizetype j = debut; j < egal; j = t.Next(j))
                e.Cibles.insert(j);
            e.Egaux.insert(egal);
            a.Debut = t.Next(egal);
            a.Fin = dernier;
            if (a.Debut <= a.Fin)
                e.Affectations.push_back(a);
        }
        return e;
    }
    if (!t.IsWord(premier, u"INSERT"))
        return e;
    qsizetype k = t.Next(premier);
    if (t.IsWord(k, u"INTO"))
        k = t.Next(k);
    if (!EstNom(t, k))
        return e;
    const QString table = NomSansGuillemets(t, k);
    QStringList colonnes;
    qsizetype suite = t.Next(k);
    if (t.IsSymbol(suite, u"(") && !t.IsWord(t.Next(suite), u"SELECT")) {
        const qsizetype f = t.ClosingParenthesis(suite);
        if (f < 0)
            return e;
        for (const auto& [debut, dernier] : Morceaux(t, t.Next(suite), f)) {
            if (debut < 0)
                continue;
            colonnes << NomSansGuillemets(t, dernier);
            for (qsizetype j = debut; j <= dernier; j = t.Next(j))
                e.Cibles.insert(j);
        }
        suite = t.Next(f);
    } else if (Colonnes) {
        colonnes = Colonnes(table);
    }
    const auto ajouter = [&](int Rang, qsizetype Debut, qsizetype Fin) {
        if (Rang < colonnes.size() && Debut >= 0)
            e.Affectations.push_back({table, colonnes[Rang], Debut, Fin});
    };
    if (t.IsWord(suite, u"VALUES") || t.IsWord(suite, u"VALUE")) {
        for (qsizetype g = t.Next(suite); t.IsSymbol(g, u"(");) {
            const qsizetype f = t.ClosingParenthesis(g);
            if (f < 0)
                return e;
            int rang = 0;
            for (const auto& [debut, dernier] : Morceaux(t, t.Next(g), f))
                ajouter(rang++, debut, dernier);
            g = t.IsSymbol(t.Next(f), u",") ? t.Next(t.Next(f)) : t.Count();
        }
        return e;
    }
    // INSERT ... SELECT: the list of each SELECT at the statement's depth (UNION), or of the one
    // in parentheses.
    qsizetype de = suite, a = t.Count();
    if (t.IsSymbol(suite, u"(")) {
        a = t.ClosingParenthesis(suite);
        if (a < 0)
            return e;
        de = t.Next(suite);
    }
    for (qsizetype s = de; s < a;) {
        s = MotAuNiveau(t, s, a, u"SELECT");
        if (s >= a)
            break;
        qsizetype liste = t.Next(s);
        while (t.IsWord(liste, u"DISTINCT") || t.IsWord(liste, u"DISTINCTROW") || t.IsWord(liste, u"ALL"))
            liste = t.Next(liste);
        const qsizetype from = std::min(MotAuNiveau(t, liste, a, u"FROM"), MotAuNiveau(t, liste, a, u"UNION"));
        int rang = 0;
        for (auto [debut, dernier] : Morceaux(t, liste, from)) {
            if (debut < 0) {
                ++rang;
                continue;
            }
            if (t.IsSymbol(dernier, u"*"))
                Refuser(QStringLiteral("INSERT ... SELECT *"));
            // An alias: after AS, or a name right after a value.
            const qsizetype as = MotAuNiveau(t, debut, dernier + 1, u"AS");
            if (as <= dernier) {
                dernier = t.Previous(as);
            } else if (dernier != debut && EstNom(t, dernier)) {
                const qsizetype avant = t.Previous(dernier);
                bool valeur = t[avant].Kind == TSqlTokenKind::Word || t[avant].Kind == TSqlTokenKind::QuotedName
                              || t[avant].Kind == TSqlTokenKind::Number || t[avant].Kind == TSqlTokenKind::String
                              || t.IsSymbol(avant, u")");
                for (const char16_t* m : {u"AND", u"OR", u"NOT", u"XOR", u"IS", u"LIKE", u"IN", u"BETWEEN", u"DIV", u"MOD",
                                          u"CASE", u"WHEN", u"THEN", u"ELSE", u"REGEXP"})
                    valeur = valeur && !t.IsWord(avant, m);
                if (valeur && !t.IsSymbol(avant, u"."))
                    dernier = avant;
            }
            ajouter(rang++, debut, dernier);
        }
        s = from;
    }
    return e;
}

}   // namespace adaptationsql

void Jet2MySQL::RemplacerDateDuJour(QString& Requete)
{
    if (!Requete.contains(QLatin1String("DATE"), Qt::CaseInsensitive))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    bool change = false;
    for (qsizetype k = 0; k < t.Count(); ++k) {
        const qsizetype open = t.IsWord(k, u"DATE") ? adaptationsql::CallParenthesis(t, k) : -1;
        if (open < 0 || !t.IsSymbol(t.Next(open), u")"))
            continue;
        r[k] = QStringLiteral("CURDATE");
        change = true;
    }
    if (change)
        Requete = r.Result();
}

void Jet2MySQL::ArrondirArgumentsSerial(QString& Requete)
{
    adaptationsql::ArrondirLitterauxSerial(Requete);
}

// ---- LIKE ----

namespace {

// Case folding as the stand-in does it (one UTF-16 unit at a time), and the characters of the
// first plane that fold to each value.
struct TPlis {
    std::array<char16_t, 0x10000> Pli{};
    QHash<char16_t, QVector<char16_t>> Membres;
    std::array<bool, 0x10000> Chiffre{};
    TPlis()
    {
        for (uint c = 0; c < 0x10000; ++c) {
            const QChar q{char16_t(c)};
            Pli[c] = q.isSurrogate() ? char16_t(c) : q.toCaseFolded().unicode();
            Chiffre[c] = !q.isSurrogate() && q.isDigit();
            if (!q.isSurrogate())
                Membres[Pli[c]].push_back(char16_t(c));
        }
    }
};

const TPlis& Plis()
{
    static const TPlis p;
    return p;
}

QString Echappe(uint c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return QString(QChar(char16_t(c)));
    return QStringLiteral("\\x{%1}").arg(c, 0, 16);
}

// One character of the text among a set of characters of the first plane (the surrogates,
// which no text of the server holds, left out).
QString Classe(const std::array<bool, 0x10000>& Dans, bool Negation)
{
    QString classe;
    int nb = 0;
    uint dernier = 0;
    for (uint c = 0; c < 0x10000; ++c) {
        if (!Dans[c] || QChar::isSurrogate(c))
            continue;
        uint fin = c;
        while (fin + 1 < 0x10000 && Dans[fin + 1] && !QChar::isSurrogate(fin + 1))
            ++fin;
        classe += Echappe(c);
        if (fin > c)
            classe += (fin > c + 1 ? QStringLiteral("-") : QString()) + Echappe(fin);
        nb += int(fin - c + 1);
        dernier = c;
        c = fin;
    }
    if (nb == 0)
        return Negation ? QStringLiteral(".") : QStringLiteral("(?!)");
    if (nb == 1 && !Negation)
        return Echappe(dernier);
    return (Negation ? QStringLiteral("[^") : QStringLiteral("[")) + classe + u']';
}

}   // namespace

QString Jet2MySQL::LikeEnRegexp(const QString& Motif)
{
    const TPlis& p = Plis();
    qsizetype debut = 0, fin = Motif.size();
    while (debut < fin && (Motif[debut] == u'*' || Motif[debut] == u'%'))
        ++debut;
    const bool etoileDebut = debut > 0;
    while (fin > debut && (Motif[fin - 1] == u'*' || Motif[fin - 1] == u'%'))
        --fin;
    const bool etoileFin = fin < Motif.size();
    QString rx = QStringLiteral("(?s)");
    if (!etoileDebut)
        rx += QStringLiteral("\\A");
    for (qsizetype i = debut; i < fin; ++i) {
        const char16_t m = Motif[i].unicode();
        if (m == u'*' || m == u'%')
            throw Exception(QStringLiteral("Motif LIKE \"%1\" non traduit pour MySQL : \"*\" ou \"%\" au début ou à la fin seulement !").arg(Motif));
        if (m == u'?' || m == u'_') {
            rx += u'.';
            continue;
        }
        std::array<bool, 0x10000> dans{};
        if (m == u'#') {
            rx += Classe(p.Chiffre, false);
            continue;
        }
        const qsizetype ferme = m == u'[' ? Motif.indexOf(u']', i + 1) : -1;
        if (m == u'[' && ferme < 0) {
            // A "[" that closes no class: itself.
            rx += Echappe('[');
            continue;
        }
        if (m != u'[') {
            for (const char16_t c : p.Membres.value(p.Pli[m]))
                dans[c] = true;
            rx += Classe(dans, false);
            continue;
        }
        // A class: its characters and ranges compared to the text's character, all case-folded;
        // "!" first: any character but those.
        QString classe = Motif.mid(i + 1, ferme - i - 1);
        const bool negation = classe.startsWith(u'!');
        if (negation)
            classe.remove(0, 1);
        i = ferme;
        if (classe.isEmpty()) {
            rx += u'.';
            continue;
        }
        std::vector<std::pair<char16_t, char16_t>> plages;
        for (qsizetype k = 0; k < classe.size(); ++k) {
            if (k + 2 < classe.size() && classe[k + 1] == u'-') {
                plages.emplace_back(p.Pli[classe[k].unicode()], p.Pli[classe[k + 2].unicode()]);
                k += 2;
            } else {
                const char16_t c = p.Pli[classe[k].unicode()];
                plages.emplace_back(c, c);
            }
        }
        for (uint c = 0; c < 0x10000; ++c)
            for (const auto& [bas, haut] : plages)
                if (p.Pli[c] >= bas && p.Pli[c] <= haut) {
                    dans[c] = true;
                    break;
                }
        rx += Classe(dans, negation);
    }
    if (!etoileFin)
        rx += QStringLiteral("\\z");
    return rx;
}

// ---- Words ----

QString Jet2MySQL::MessageErreurJournal(unsigned Code, const QString& Message)
{
    const auto exp = [&](int Argument) { return Message.contains(QStringLiteral("'exp(%1)'").arg(Argument), Qt::CaseInsensitive); };
    if (Code == 1690 && exp(KDivisionParZero))
        return QStringLiteral("Division par zéro dans l'opération \"/\"");
    if (Code == 1690 && exp(KDebutMidIncorrect))
        return QStringLiteral("Argument incorrect pour Mid");
    if (Code == 1690 && exp(KUtilisationNul))
        return QStringLiteral("Utilisation incorrecte de Null");
    // The conversion of an amount in 1/10000 to a whole number of 64 bits: beyond the currency.
    if (Code == 1916)
        return QStringLiteral("Un champ monétaire ne peut pas recevoir cette valeur : elle sort des limites de son type (de "
                              "-922337203685477,5808 à 922337203685477,5807).");
    // Jet refuses an UPDATE that sets a column twice, as the server does in the mode where an
    // UPDATE reads the row as it was.
    if (Code == 4140) {
        static const QRegularExpression colonne(QStringLiteral("column `[^`]*`\\.`([^`]*)`"));
        const auto m = colonne.match(Message);
        return QStringLiteral("Destination de sortie '%1' en double.").arg(m.hasMatch() ? m.captured(1) : QString());
    }
    if (Code == 1264) {
        static const QRegularExpression colonne(QStringLiteral("column '([^']*)'"));
        const auto m = colonne.match(Message);
        if (m.hasMatch())
            return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur : elle sort des limites de son type.").arg(m.captured(1));
    }
    return QString();
}
