#include "data/sql/U_KWEAdaptationSQL.h"
#include "data/sql/U_KWEAdaptationSQL_Interne.h"

#include "platform/db/SqlTokenizer.h"
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace adaptationsql {

qsizetype CallParenthesis(const TSqlTokens& t, qsizetype i)
{
    const qsizetype p = t.Next(i);
    return t.IsSymbol(p, u"(") ? p : -1;
}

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

}   // namespace adaptationsql

namespace {

using adaptationsql::CallArguments;
using adaptationsql::CallParenthesis;
using adaptationsql::Clear;
using adaptationsql::IsInteger;
using adaptationsql::ParcourirAppelsInterieursDAbord;

bool IsString(const TSqlTokens& t, qsizetype i)
{
    return i >= 0 && i < t.Count() && t[i].Kind == TSqlTokenKind::String;
}

const char* const MessageLike = "AdapterDeclarationLike: Caractère de fermeture pour la déclaration LIKE non trouvé !";
const char* const MessageTimeSerial = "Utilisation d'opérateurs dans la fonction TimeSerial non géré !";
// The hours a Jet time may carry: up to the year 9999.
constexpr qint64 KHeuresMax = 24LL * 3'000'000;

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
        // Jet carries seconds into minutes, minutes into hours and hours into days.
        bool ok[3] = {};
        const qint64 h = a[0].toLongLong(&ok[0]), m = a[1].toLongLong(&ok[1]), sec = a[2].toLongLong(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2] || std::abs(h) > KHeuresMax || std::abs(m) > 60 * KHeuresMax || std::abs(sec) > 3600 * KHeuresMax)
            throw Exception(QStringLiteral("TimeSerial(%1, %2, %3) hors des dates admises !").arg(a[0], a[1], a[2]));
        Clear(r, k, close);
        r[k] = Jet2MySQL::HeureSerial(h * 3600 + m * 60 + sec);
        k = close;
    }
    Requete = r.Result();
}

// LEN( to LENGTH(, or for a statement from outside the firm (Caracteres) LEN( and LENGTH( to
// CHAR_LENGTH(: Jet and the stand-in count characters, LENGTH the bytes of a text's character
// set (an accented letter of a UTF-8 literal is two).
void RemplacerLen(QString& Requete, bool Caracteres = false)
{
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k)
        if ((t.IsWord(k, u"LEN") || (Caracteres && t.IsWord(k, u"LENGTH"))) && CallParenthesis(t, k) >= 0)
            r[k] = Caracteres ? QStringLiteral("CHAR_LENGTH") : QStringLiteral("LENGTH");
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

// ---- Jet's text operators for MySQL ----
//
// Jet joins texts with "&" (Null counts as an empty text; only Null & Null is Null) and with "+"
// between two texts (Null when either is Null); MySQL reads "&" as a bitwise AND and "+" as a sum
// of numbers. A statement is read one level of parentheses at a time: an item of a level is what
// its commas, comparisons and keywords leave between them; "&", whose precedence is the lowest of
// the operators, cuts an item into its operands, "+" and "-" cut an operand into its terms.

// What an operand is known to give.
enum class TNatureValeur { Inconnue, Texte, TexteNumerique, Nombre, Nul, Date, Booleen };

bool EstTexte(TNatureValeur Nature)
{
    return Nature == TNatureValeur::Texte || Nature == TNatureValeur::TexteNumerique;
}

// Words that stand for no value (clauses, conditions, joins...).
bool EstMotCleExpression(const QString& Mot)
{
    static const QSet<QString> mots{
        QStringLiteral("SELECT"),   QStringLiteral("FROM"),     QStringLiteral("WHERE"),   QStringLiteral("AND"),
        QStringLiteral("OR"),       QStringLiteral("NOT"),      QStringLiteral("XOR"),     QStringLiteral("IS"),
        QStringLiteral("IN"),       QStringLiteral("LIKE"),     QStringLiteral("BETWEEN"), QStringLiteral("AS"),
        QStringLiteral("ON"),       QStringLiteral("JOIN"),     QStringLiteral("INNER"),   QStringLiteral("OUTER"),
        QStringLiteral("LEFT"),     QStringLiteral("RIGHT"),    QStringLiteral("FULL"),    QStringLiteral("CROSS"),
        QStringLiteral("SET"),      QStringLiteral("VALUES"),   QStringLiteral("VALUE"),   QStringLiteral("INTO"),
        QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),   QStringLiteral("INSERT"),  QStringLiteral("ORDER"),
        QStringLiteral("GROUP"),    QStringLiteral("BY"),       QStringLiteral("HAVING"),  QStringLiteral("DISTINCT"),
        QStringLiteral("DISTINCTROW"), QStringLiteral("TOP"),   QStringLiteral("ASC"),     QStringLiteral("DESC"),
        QStringLiteral("UNION"),    QStringLiteral("ALL"),      QStringLiteral("ANY"),     QStringLiteral("SOME"),
        QStringLiteral("CASE"),     QStringLiteral("WHEN"),     QStringLiteral("THEN"),    QStringLiteral("ELSE"),
        QStringLiteral("END"),      QStringLiteral("EXISTS"),   QStringLiteral("LIMIT"),   QStringLiteral("OFFSET"),
        QStringLiteral("ESCAPE"),   QStringLiteral("COLLATE"),  QStringLiteral("REGEXP"),  QStringLiteral("RLIKE"),
        QStringLiteral("DUPLICATE"), QStringLiteral("KEY"),     QStringLiteral("WITH"),    QStringLiteral("INTERVAL"),
        QStringLiteral("USING"),    QStringLiteral("NATURAL"),  QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("DIV"),
        QStringLiteral("MOD"),      QStringLiteral("TABLE"),    QStringLiteral("PERCENT"), QStringLiteral("FOR")};
    return mots.contains(Mot);
}

// The functions whose value is a text, and those whose value is a number or a date (a number
// for Jet; a date apart when Dates); the others are not known.
TNatureValeur NatureFonction(const QString& Mot, bool Dates = false)
{
    static const QSet<QString> dates{
        QStringLiteral("DATESERIAL"), QStringLiteral("TIMESERIAL"), QStringLiteral("DATEVALUE"), QStringLiteral("DATE"),
        QStringLiteral("NOW"),        QStringLiteral("TIMESTAMP"),  QStringLiteral("TIMESTAMPADD"), QStringLiteral("DATE_ADD"),
        QStringLiteral("CURDATE")};
    if (Dates && dates.contains(Mot))
        return TNatureValeur::Date;
    static const QSet<QString> textes{
        QStringLiteral("UCASE"),  QStringLiteral("LCASE"),  QStringLiteral("UPPER"),     QStringLiteral("LOWER"),
        QStringLiteral("TRIM"),   QStringLiteral("LTRIM"),  QStringLiteral("RTRIM"),     QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("MID"),    QStringLiteral("SUBSTR"),    QStringLiteral("SUBSTRING"),
        QStringLiteral("CONCAT"), QStringLiteral("CONCAT_WS"), QStringLiteral("FORMAT"), QStringLiteral("CSTR"),
        QStringLiteral("REPLACE"), QStringLiteral("SPACE"), QStringLiteral("CHR"),       QStringLiteral("STR")};
    static const QSet<QString> nombres{
        QStringLiteral("LEN"),    QStringLiteral("LENGTH"), QStringLiteral("INSTR"),     QStringLiteral("ROUND"),
        QStringLiteral("CHAR_LENGTH"),
        QStringLiteral("ABS"),    QStringLiteral("COUNT"),  QStringLiteral("SUM"),       QStringLiteral("INT"),
        QStringLiteral("FIX"),    QStringLiteral("CLNG"),   QStringLiteral("CINT"),      QStringLiteral("CDBL"),
        QStringLiteral("CCUR"),   QStringLiteral("VAL"),    QStringLiteral("YEAR"),      QStringLiteral("MONTH"),
        QStringLiteral("DAY"),    QStringLiteral("HOUR"),   QStringLiteral("MINUTE"),    QStringLiteral("SECOND"),
        QStringLiteral("DATESERIAL"), QStringLiteral("TIMESERIAL"), QStringLiteral("DATEVALUE"), QStringLiteral("DATEDIFF"),
        QStringLiteral("DATE"),   QStringLiteral("NOW"),    QStringLiteral("TIMESTAMP"), QStringLiteral("MAKETIME"),
        QStringLiteral("CURDATE"),
        QStringLiteral("TIMESTAMPDIFF"), QStringLiteral("TRUNCATE"), QStringLiteral("TO_DAYS"), QStringLiteral("TIME_TO_SEC")};
    if (textes.contains(Mot))
        return TNatureValeur::Texte;
    return nombres.contains(Mot) ? TNatureValeur::Nombre : TNatureValeur::Inconnue;
}

bool EstNombreTexte(const QString& Valeur)
{
    bool ok = false;
    Valeur.trimmed().toDouble(&ok);
    return ok;
}

// One element of a level: a value (a literal, a name, a call, a parenthesised group) or an
// operator, as its first and last tokens.
struct TElementExpression {
    qsizetype Debut = 0, Fin = 0;
    bool Operateur = false;
    TNatureValeur Nature = TNatureValeur::Inconnue;
    bool Litteral = false;   // a text or number literal: never Null
};

class TOperateursTexteMySQL {
public:
    // Journal: the rules of statements from outside the firm (Jet2MySQL::TransformerJournal),
    // Tables what they know of the columns a statement writes.
    TOperateursTexteMySQL(const QString& Requete, const TNaturesColonnes& Natures, bool Journal = false,
                          const TDescriptionTables& Tables = {})
        : FJetons(Requete), FReecriture(FJetons), FLongueurMax(8 * Requete.size() + 4096), FNatures(Natures), FTables(Tables),
          FJournal(Journal)
    {
        if (FJournal)
            FEcritures = adaptationsql::LireEcritures(FJetons, FTables.Colonnes);
        FLongueur = Requete.size();
        std::vector<qsizetype> ouvertes;
        FFermante.assign(size_t(FJetons.Count()), -1);
        for (qsizetype k = 0; k < FJetons.Count(); ++k) {
            if (FJetons.IsSymbol(k, u"("))
                ouvertes.push_back(k);
            else if (FJetons.IsSymbol(k, u")") && !ouvertes.empty()) {
                FFermante[size_t(ouvertes.back())] = k;
                ouvertes.pop_back();
            }
        }
    }

    QString Traduire()
    {
        Niveau(0, FJetons.Count());
        if (FJournal)
            for (const adaptationsql::TAffectation& a : FEcritures.Affectations)
                Affecter(a);
        return FChange ? FReecriture.Result() : FJetons.Text();
    }

private:
    // An item read: its first and last tokens (-1: none) and its nature.
    struct TPlace {
        qsizetype Debut = -1, Fin = -1;
        TNatureValeur Nature = TNatureValeur::Inconnue;
    };

    // Reads the tokens [De, A) of one level; the nature of the level when it is one value (of a
    // sub-query, the nature of the one value it selects). Items, when given, receives the natures
    // of the level's items (of a sub-query's, those it selects).
    TNatureValeur Niveau(qsizetype De, qsizetype A, std::vector<TNatureValeur>* Items = nullptr)
    {
        if (++FProfondeur > KProfondeurMax)
            throw Exception(QStringLiteral("Expression trop imbriquée pour être traduite pour MySQL !"));
        struct TSortie {
            int& P;
            ~TSortie() { --P; }
        } sortie{FProfondeur};
        std::vector<TElementExpression> item;
        int items = 0;
        TNatureValeur nature = TNatureValeur::Inconnue;
        // A comparison (=, <, <>...) between the item before (of nature avant) and the one read.
        bool comparaison = false, ordre = false;
        TNatureValeur avant = TNatureValeur::Inconnue;
        // The tokens of the item before the comparison, and of the last item read.
        qsizetype debutAvant = -1, finAvant = -1, debutDernier = -1, finDernier = -1;
        std::vector<TNatureValeur> naturesItems;
        // A sub-query: the natures of the values its list selects (an alias after AS left out).
        const qsizetype premier = FJetons.Next(De - 1);
        const bool sousRequete = premier < A && FJetons.IsWord(premier, u"SELECT");
        bool listeSelect = false, alias = false;
        std::vector<TNatureValeur> selectionnees;
        // The last item read, kept across NOT (NOT IN, NOT LIKE, NOT BETWEEN); the left operand of
        // IN waiting for its list; the three operands of BETWEEN, read in turn (1: the second one
        // awaited, 2: its AND, 3: the third one).
        TPlace dernier, gaucheIn;
        bool attenteIn = false;
        int etatEntre = 0;
        TPlace entre[3];
        const auto finir = [&] {
            if (!item.empty()) {
                ++items;
                const TNatureValeur n = Item(item);
                const TPlace ici{item.front().Debut, item.back().Fin, n};
                if (FJournal && comparaison)
                    Comparer({debutAvant, finAvant, avant}, ici, ordre);
                if (FJournal) {
                    FNaturesItems[ici.Debut] = {ici.Fin, n};
                    if (listeSelect && !std::exchange(alias, false))
                        selectionnees.push_back(n);
                    if (etatEntre == 1) {
                        entre[1] = ici;
                        etatEntre = 2;
                    } else if (etatEntre == 3) {
                        entre[2] = ici;
                        etatEntre = 0;
                        Entre(entre);
                    }
                }
                naturesItems.push_back(n);
                nature = n;
                debutDernier = item.front().Debut;
                finDernier = item.back().Fin;
                dernier = ici;
            }
            item.clear();
            comparaison = false;
        };
        for (qsizetype k = De; k < A; ++k) {
            if (FJetons.IsSpace(k))
                continue;
            TElementExpression e;
            e.Debut = k;
            e.Fin = k;
            const TSqlToken& j = FJetons[k];
            const QStringView texte = FJetons.TokenText(k);
            const bool listeIn = std::exchange(attenteIn, false);
            if (FJetons.IsSymbol(k, u"(")) {
                const qsizetype f = FFermante[size_t(k)];
                if (f < 0) {
                    finir();
                    continue;
                }
                e.Fin = f;
                std::vector<TNatureValeur> liste;
                e.Nature = Niveau(k + 1, f, &liste);
                if (listeIn)
                    Dans(gaucheIn, liste);
            } else if (j.Kind == TSqlTokenKind::Word) {
                const QString mot = texte.toString().toUpper();
                const qsizetype p = FJetons.Next(k);
                const bool appel = p < A && FJetons.IsSymbol(p, u"(") && FFermante[size_t(p)] >= 0;
                if (mot == u"MOD" || mot == u"DIV") {
                    e.Operateur = true;
                } else if (appel && (mot == u"LEFT" || mot == u"RIGHT" || !EstMotCleExpression(mot))) {
                    e.Fin = FFermante[size_t(p)];
                    if (FJournal) {
                        e.Nature = NatureAppel(mot, Arguments(p + 1, e.Fin));
                    } else {
                        Niveau(p + 1, e.Fin);
                        e.Nature = NatureFonction(mot);
                    }
                } else if (EstMotCleExpression(mot)) {
                    finir();
                    if (FJournal) {
                        if (mot == u"IN") {
                            gaucheIn = dernier;
                            attenteIn = true;
                        } else if (mot == u"LIKE") {
                            // The stand-in matches a number or a date as its own text of it.
                            if (!EstTexte(dernier.Nature) && dernier.Nature != TNatureValeur::Nul)
                                throw Exception(QStringLiteral("LIKE d'une valeur qui n'est pas un texte non traduit pour MySQL !"));
                        } else if (mot == u"BETWEEN") {
                            entre[0] = dernier;
                            etatEntre = 1;
                        } else if (mot == u"AND" && etatEntre == 2) {
                            etatEntre = 3;
                        } else if (mot != u"NOT") {
                            etatEntre = 0;
                        }
                        if ((mot == u"ANY" || mot == u"ALL" || mot == u"SOME") && EstComparaison(FJetons.Previous(k)))
                            throw Exception(QStringLiteral("Comparaison %1 non traduite pour MySQL !").arg(mot));
                        if (mot == u"SELECT" && k == premier && sousRequete)
                            listeSelect = true;
                        else if (mot == u"AS" && listeSelect)
                            alias = true;
                        else if (mot == u"FROM")
                            listeSelect = false;
                    }
                    if (mot != u"NOT")
                        dernier = TPlace();
                    debutDernier = finDernier = -1;
                    continue;
                } else {
                    e.Fin = Qualifie(k, A);
                    e.Nature = mot == u"NULL" ? TNatureValeur::Nul : NatureColonne(e.Fin);
                    LireOuiNon(e);
                }
            } else if (j.Kind == TSqlTokenKind::QuotedName) {
                e.Fin = Qualifie(k, A);
                e.Nature = NatureColonne(e.Fin);
                LireOuiNon(e);
            } else if (j.Kind == TSqlTokenKind::String) {
                e.Nature = EstNombreTexte(TSqlTokens::StringValue(texte)) ? TNatureValeur::TexteNumerique : TNatureValeur::Texte;
                e.Litteral = j.Closed;
            } else if (j.Kind == TSqlTokenKind::Number) {
                e.Nature = TNatureValeur::Nombre;
                e.Litteral = true;
            } else if (j.Kind == TSqlTokenKind::DateLiteral || j.Kind == TSqlTokenKind::Parameter) {
                e.Nature = FJournal && j.Kind == TSqlTokenKind::DateLiteral ? TNatureValeur::Date : TNatureValeur::Inconnue;
            } else if (texte == u"&" || texte == u"+" || texte == u"-" || texte == u"*" || texte == u"/" || texte == u"\\"
                       || texte == u"^" || texte == u"%") {
                e.Operateur = true;
            } else {
                finir();
                // The "=" of an assignment compares nothing.
                comparaison = EstComparaison(k) && !FEcritures.Egaux.contains(k);
                ordre = comparaison && texte != u"=" && texte != u"<>" && texte != u"!=";
                avant = nature;
                debutAvant = debutDernier;
                finAvant = finDernier;
                debutDernier = finDernier = -1;
                continue;
            }
            // Two values in a row: the second starts another item (an alias...).
            if (!e.Operateur && !item.empty() && !item.back().Operateur)
                finir();
            item.push_back(e);
            k = e.Fin;
        }
        finir();
        if (Items)
            *Items = sousRequete ? selectionnees : naturesItems;
        if (sousRequete)
            return selectionnees.size() == 1 ? selectionnees.front() : TNatureValeur::Inconnue;
        return items == 1 ? nature : TNatureValeur::Inconnue;
    }

    bool EstComparaison(qsizetype k) const
    {
        if (k < 0 || k >= FJetons.Count() || FJetons[k].Kind != TSqlTokenKind::Symbol)
            return false;
        const QStringView texte = FJetons.TokenText(k);
        return texte == u"=" || texte == u"<" || texte == u">" || texte == u"<>" || texte == u"<=" || texte == u">=" || texte == u"!=";
    }

    // A Yes/No column read in a statement from outside the firm: -1 or 0 as on the stand-in (the
    // server holds 1 or 0, or Null, which the stand-in's column never holds: No); the name of a
    // column written is left as it is.
    void LireOuiNon(TElementExpression& e)
    {
        if (e.Nature != TNatureValeur::Booleen)
            return;
        e.Nature = TNatureValeur::Nombre;
        if (FJournal && !FEcritures.Cibles.contains(e.Debut))
            Remplacer(e.Debut, e.Fin, QStringLiteral("(-(IFNULL(%1, 0) <> 0))").arg(TexteDe(e.Debut, e.Fin)));
    }

    // A value as the stand-in compares it when the other is a text: in Jet's order.
    void EnOrdreJet(const TPlace& P)
    {
        if (P.Debut < 0 || P.Nature == TNatureValeur::Nul)
            return;
        Remplacer(P.Debut, P.Fin, QStringLiteral("CONCAT(%1, '' COLLATE %2)").arg(TexteDe(P.Debut, P.Fin), QLatin1String(Jet2MySQL::KCollationTextes)));
    }

    [[noreturn]] static void TypesIncompatibles()
    {
        throw Exception(QStringLiteral("Type de données incompatible dans l'expression du critère : un texte comparé à un nombre !"));
    }

    // A comparison of a statement from outside the firm, G (before the operator) with D: dates
    // with dates only (before 30/12/1899 ordered as their numbers of days), texts in Jet's order,
    // never a text with a number (Jet refuses it), nor two values of no known nature.
    void Comparer(const TPlace& G, const TPlace& D, bool Ordre)
    {
        const TNatureValeur a = G.Nature, b = D.Nature;
        if (a == TNatureValeur::Nul || b == TNatureValeur::Nul)
            return;
        // The stand-in compares a date as its number of days, MySQL as a date-time.
        if ((a == TNatureValeur::Date) != (b == TNatureValeur::Date))
            throw Exception(QStringLiteral("Comparaison d'une date à une autre valeur non traduite pour MySQL !"));
        if (a == TNatureValeur::Date) {
            // Before 30/12/1899 the number of days orders a day's times backwards: two dates
            // ordered by "<" or ">" are compared as those numbers.
            if (Ordre && G.Debut >= 0) {
                Remplacer(G.Debut, G.Fin, Jet2MySQL::SecondesJet(TexteDe(G.Debut, G.Fin)));
                Remplacer(D.Debut, D.Fin, Jet2MySQL::SecondesJet(TexteDe(D.Debut, D.Fin)));
            }
            return;
        }
        if ((EstTexte(a) && b == TNatureValeur::Nombre) || (a == TNatureValeur::Nombre && EstTexte(b)))
            TypesIncompatibles();
        if (EstTexte(a) || EstTexte(b)) {
            EnOrdreJet(G);
            EnOrdreJet(D);
            return;
        }
        if (a == TNatureValeur::Inconnue && b == TNatureValeur::Inconnue && G.Debut >= 0)
            throw Exception(QStringLiteral("Comparaison de deux valeurs de nature inconnue non traduite pour MySQL !"));
    }

    // Left IN (list): the list's values of the nature of Left, texts in Jet's order.
    void Dans(const TPlace& Gauche, const std::vector<TNatureValeur>& Liste)
    {
        if (Gauche.Nature == TNatureValeur::Nul)
            return;
        bool texte = false, nombre = false, date = false;
        for (const TNatureValeur n : Liste) {
            texte = texte || EstTexte(n);
            nombre = nombre || n == TNatureValeur::Nombre;
            date = date || n == TNatureValeur::Date;
        }
        if (EstTexte(Gauche.Nature)) {
            if (nombre)
                TypesIncompatibles();
            if (date)
                throw Exception(QStringLiteral("Comparaison d'une date à une autre valeur non traduite pour MySQL !"));
            EnOrdreJet(Gauche);
        } else if (Gauche.Nature == TNatureValeur::Nombre) {
            if (texte)
                TypesIncompatibles();
            if (date)
                throw Exception(QStringLiteral("Comparaison d'une date à une autre valeur non traduite pour MySQL !"));
        } else if (Gauche.Nature == TNatureValeur::Date) {
            if (texte || nombre)
                throw Exception(QStringLiteral("Comparaison d'une date à une autre valeur non traduite pour MySQL !"));
        } else if (texte) {
            throw Exception(QStringLiteral("Comparaison de valeurs de nature inconnue non traduite pour MySQL !"));
        }
    }

    // A BETWEEN B AND C: of one nature, texts in Jet's order, dates as their numbers of days.
    void Entre(const TPlace (&P)[3])
    {
        bool texte = false, nombre = false, date = false, connu = false;
        for (const TPlace& p : P) {
            texte = texte || EstTexte(p.Nature);
            nombre = nombre || p.Nature == TNatureValeur::Nombre;
            date = date || p.Nature == TNatureValeur::Date;
            connu = connu || p.Nature != TNatureValeur::Inconnue;
        }
        if (texte && nombre)
            TypesIncompatibles();
        if (date && (texte || nombre))
            throw Exception(QStringLiteral("Comparaison d'une date à une autre valeur non traduite pour MySQL !"));
        if (!connu && P[0].Debut >= 0)
            throw Exception(QStringLiteral("Comparaison de valeurs de nature inconnue non traduite pour MySQL !"));
        for (const TPlace& p : P) {
            if (p.Debut < 0 || p.Nature == TNatureValeur::Nul)
                continue;
            if (texte)
                EnOrdreJet(p);
            else if (date)
                Remplacer(p.Debut, p.Fin, Jet2MySQL::SecondesJet(TexteDe(p.Debut, p.Fin)));
        }
    }

    // The nature of the column a statement writes (of its table when known).
    TNatureColonne NatureCible(const adaptationsql::TAffectation& a) const
    {
        if (FTables.Nature && !a.Table.isEmpty())
            return FTables.Nature(a.Table, a.Colonne);
        return FNatures ? FNatures(a.Colonne.toUpper()) : TNatureColonne::Inconnue;
    }

    // A value stored into a column as the stand-in stores it there: into a Yes/No, No for 0 and
    // Null and Yes for anything else (Jet's texts read); into a whole number, rounded half to
    // even (a float, which the server rounds so); into a currency, rounded half to even on
    // 1/10000 and within the currency's range (the conversion to a whole number of 64 bits
    // fails beyond). A date only into a date column, and a date column given a date only.
    void Affecter(const adaptationsql::TAffectation& a)
    {
        const auto trouvee = FNaturesItems.find(a.Debut);
        const TNatureValeur valeur =
            trouvee != FNaturesItems.end() && trouvee->second.first == a.Fin ? trouvee->second.second : TNatureValeur::Inconnue;
        const TNatureColonne cible = NatureCible(a);
        if (cible == TNatureColonne::Date) {
            if (valeur != TNatureValeur::Date && valeur != TNatureValeur::Nul)
                throw Exception(QStringLiteral("Valeur qui n'est pas une date écrite dans la colonne de dates \"%1\" non traduite pour MySQL !")
                                    .arg(a.Colonne));
            return;
        }
        if (valeur == TNatureValeur::Date)
            throw Exception(QStringLiteral("Date écrite dans la colonne \"%1\" non traduite pour MySQL !").arg(a.Colonne));
        const QString v = TexteDe(a.Debut, a.Fin);
        switch (cible) {
        case TNatureColonne::Booleen: {
            if (a.Debut == a.Fin && FJetons[a.Debut].Kind == TSqlTokenKind::String) {
                const QString oui = TSqlTokens::StringValue(FJetons.TokenText(a.Debut)).remove(u' ').toUpper();
                if (oui == u"YES" || oui == u"TRUE" || oui == u"ON") {
                    Remplacer(a.Debut, a.Fin, QStringLiteral("1"));
                    return;
                }
                if (oui.isEmpty() || oui == u"NO" || oui == u"FALSE" || oui == u"OFF") {
                    Remplacer(a.Debut, a.Fin, QStringLiteral("0"));
                    return;
                }
            }
            Remplacer(a.Debut, a.Fin, QStringLiteral("IFNULL((%1) <> 0, 0)").arg(v));
            break;
        }
        case TNatureColonne::Entier: Remplacer(a.Debut, a.Fin, QStringLiteral("((%1) * 1e0)").arg(v)); break;
        case TNatureColonne::Monnaie:
            Remplacer(a.Debut, a.Fin, QStringLiteral("((ROUND((%1) * 1e4) DIV 1) * 0.0001)").arg(v));
            break;
        default: break;
        }
    }

    // The nature of the column whose name (its last part) is token k.
    TNatureValeur NatureColonne(qsizetype k) const
    {
        if (!FNatures || (FJetons[k].Kind != TSqlTokenKind::Word && FJetons[k].Kind != TSqlTokenKind::QuotedName))
            return TNatureValeur::Inconnue;
        QString nom = FJetons.TokenText(k).toString();
        if (FJetons[k].Kind == TSqlTokenKind::QuotedName)
            nom = nom.mid(1, nom.size() - (FJetons[k].Closed ? 2 : 1));
        switch (FNatures(nom.toUpper())) {
        case TNatureColonne::Texte: return TNatureValeur::Texte;
        case TNatureColonne::Nombre:
        case TNatureColonne::Entier:
        case TNatureColonne::Monnaie: return TNatureValeur::Nombre;
        case TNatureColonne::Booleen: return FJournal ? TNatureValeur::Booleen : TNatureValeur::Nombre;
        case TNatureColonne::Date: return FJournal ? TNatureValeur::Date : TNatureValeur::Nombre;
        case TNatureColonne::Inconnue: break;
        }
        return TNatureValeur::Inconnue;
    }

    // The arguments of a call whose parentheses are tokens Ouvrante - 1 and Fermante, each read
    // as a level of its own: their natures.
    std::vector<TNatureValeur> Arguments(qsizetype De, qsizetype Fermante)
    {
        std::vector<TNatureValeur> natures;
        qsizetype debut = De;
        int profondeur = 0;
        for (qsizetype k = De; k <= Fermante; ++k) {
            if (k < Fermante && FJetons.IsSymbol(k, u"("))
                ++profondeur;
            else if (k < Fermante && FJetons.IsSymbol(k, u")"))
                --profondeur;
            else if (k == Fermante || (profondeur == 0 && FJetons.IsSymbol(k, u","))) {
                natures.push_back(Niveau(debut, k));
                debut = k + 1;
            }
        }
        return natures;
    }

    // What a call gives at run time on the stand-in: a function's own nature, or for the
    // functions that give one of their arguments as it is (IIF, NZ as MySQL writes them), what
    // those arguments share.
    TNatureValeur NatureAppel(const QString& Mot, const std::vector<TNatureValeur>& Args)
    {
        size_t premier = 0;
        if (Mot == u"IF" && Args.size() == 3)
            premier = 1;
        else if (!(Mot == u"IFNULL" || Mot == u"COALESCE"))
            return NatureFonction(Mot, true);
        TNatureValeur n = TNatureValeur::Nul;
        for (size_t i = premier; i < Args.size(); ++i) {
            TNatureValeur a = Args[i] == TNatureValeur::TexteNumerique ? TNatureValeur::Texte : Args[i];
            if (a == TNatureValeur::Nul)
                continue;
            if (n != TNatureValeur::Nul && n != a)
                return TNatureValeur::Inconnue;
            n = a;
        }
        return n;
    }

    // A name and the ".name" parts after it: its last token.
    qsizetype Qualifie(qsizetype k, qsizetype A) const
    {
        qsizetype fin = k;
        for (;;) {
            const qsizetype point = FJetons.Next(fin);
            const qsizetype nom = FJetons.Next(point);
            if (point >= A || nom >= A || !FJetons.IsSymbol(point, u".")
                || !(FJetons[nom].Kind == TSqlTokenKind::Word || FJetons[nom].Kind == TSqlTokenKind::QuotedName || FJetons.IsSymbol(nom, u"*")))
                return fin;
            fin = nom;
        }
    }

    // The text the rewriter now holds for tokens [De, Fin].
    QString TexteDe(qsizetype De, qsizetype Fin)
    {
        QString s;
        for (qsizetype k = De; k <= Fin; ++k)
            s += FReecriture[k];
        return s.trimmed();
    }

    void Remplacer(qsizetype De, qsizetype Fin, const QString& Texte)
    {
        qsizetype avant = 0;
        for (qsizetype k = De; k <= Fin; ++k) {
            avant += FReecriture[k].size();
            FReecriture[k].clear();
        }
        FReecriture[De] = Texte;
        FLongueur += Texte.size() - avant;
        // Each "&" of a group that is itself an operand of a "&" is written twice (its Null test):
        // a statement nested deep enough would grow without end.
        if (FLongueur > FLongueurMax)
            throw Exception(QStringLiteral("Expression trop longue une fois traduite pour MySQL !"));
        FChange = true;
    }

    // One item: its "&" operands, each one's "+" terms. The nature of the item.
    TNatureValeur Item(const std::vector<TElementExpression>& Item)
    {
        std::vector<std::vector<TElementExpression>> operandes(1);
        for (const TElementExpression& e : Item) {
            if (e.Operateur && FJetons.IsSymbol(e.Debut, u"&"))
                operandes.emplace_back();
            else
                operandes.back().push_back(e);
        }
        std::vector<TNatureValeur> natures;
        for (const auto& o : operandes)
            natures.push_back(Termes(o));
        if (operandes.size() == 1)
            return natures.front();
        for (const auto& o : operandes)
            if (o.empty())
                return TNatureValeur::Inconnue;   // a "&" without operand: left as it is
        // The stand-in writes a date joined to a text as its number of days.
        if (FJournal)
            for (const TNatureValeur n : natures)
                if (n == TNatureValeur::Date)
                    throw Exception(QStringLiteral("Date jointe à un texte par \"&\" non traduite pour MySQL !"));
        QStringList textes;
        bool jamaisNul = false;
        for (const auto& o : operandes) {
            textes << TexteDe(o.front().Debut, o.back().Fin);
            jamaisNul = jamaisNul || (o.size() == 1 && o.front().Litteral);
        }
        const QString liste = textes.join(QStringLiteral(", "));
        QString texte = QStringLiteral("CONCAT_WS('', %1)").arg(liste);
        if (!jamaisNul)
            texte = QStringLiteral("IF(COALESCE(%1) IS NULL, NULL, %2)").arg(liste, texte);
        Remplacer(Item.front().Debut, Item.back().Fin, texte);
        return TNatureValeur::Texte;
    }

    // One operand of "&": its terms of "+" and "-". The nature of the operand.
    TNatureValeur Termes(const std::vector<TElementExpression>& Operande)
    {
        if (Operande.empty())
            return TNatureValeur::Inconnue;
        if (FJournal)
            return TermesJournal(Operande);
        if (Operande.size() == 1)
            return Operande.front().Operateur ? TNatureValeur::Inconnue : Operande.front().Nature;
        // Texts joined by "+": single values around binary "+" only, none a number, one at
        // least a text that is no number, or texts only.
        std::vector<const TElementExpression*> termes;
        bool attenteValeur = true, texte = false, textesSeuls = true;
        for (const TElementExpression& e : Operande) {
            if (attenteValeur) {
                if (e.Operateur)
                    return TNatureValeur::Inconnue;   // a sign, or an operator without its left side
                termes.push_back(&e);
                attenteValeur = false;
            } else {
                if (!e.Operateur || !FJetons.IsSymbol(e.Debut, u"+"))
                    return TNatureValeur::Inconnue;
                attenteValeur = true;
            }
        }
        if (attenteValeur || termes.size() < 2)
            return TNatureValeur::Inconnue;
        for (const TElementExpression* e : termes) {
            if (e->Nature == TNatureValeur::Nombre)
                return TNatureValeur::Inconnue;
            texte = texte || e->Nature == TNatureValeur::Texte;
            textesSeuls = textesSeuls && e->Litteral && e->Nature != TNatureValeur::Nombre;
        }
        if (!texte && !textesSeuls)
            return TNatureValeur::Inconnue;
        QStringList textes;
        for (const TElementExpression* e : termes)
            textes << TexteDe(e->Debut, e->Fin);
        Remplacer(Operande.front().Debut, Operande.back().Fin, QStringLiteral("CONCAT(%1)").arg(textes.join(QStringLiteral(", "))));
        return TNatureValeur::Texte;
    }

    // One operand of "&" in a statement from outside the firm, read as the stand-in computes it:
    // its "+" and "-" from left to right, each on the natures of its two sides (jet_plus joins
    // two texts and adds anything else as numbers; a date is a number of days). A sum whose
    // sides' natures are not known, a date added to a date, a number less a date, and a date
    // under "*" or "/" are refused: MySQL would give another value.
    TNatureValeur TermesJournal(const std::vector<TElementExpression>& Operande)
    {
        struct TTerme {
            QString Texte;
            TNatureValeur Nature;
            QString Secondes;   // a date computed here: its number of days times 86400, as the stand-in counts
        };
        std::vector<TTerme> termes;
        std::vector<QString> operateurs;   // before each term after the first
        bool autres = false;               // "*", "/" and the like
        const auto refuser = [](const QString& Quoi) {
            throw Exception(QStringLiteral("%1 non traduit pour MySQL !").arg(Quoi));
        };
        for (size_t i = 0; i < Operande.size(); ++i) {
            const TElementExpression& e = Operande[i];
            const bool attenteValeur = termes.size() == operateurs.size();
            if (!attenteValeur) {
                if (!e.Operateur)
                    return TNatureValeur::Inconnue;
                const QString op = TexteDe(e.Debut, e.Fin).toUpper();
                if (op != u"+" && op != u"-")
                    autres = true;
                operateurs.push_back(op);
                continue;
            }
            if (!e.Operateur) {
                TNatureValeur n = e.Nature == TNatureValeur::TexteNumerique ? TNatureValeur::Texte : e.Nature;
                termes.push_back({TexteDe(e.Debut, e.Fin), n});
                continue;
            }
            // A sign before a value: a number.
            const QString signe = TexteDe(e.Debut, e.Fin);
            if ((signe != u"-" && signe != u"+") || i + 1 >= Operande.size() || Operande[i + 1].Operateur)
                return TNatureValeur::Inconnue;
            const TElementExpression& v = Operande[++i];
            if (v.Nature == TNatureValeur::Date)
                refuser(QStringLiteral("Signe devant une date"));
            const TNatureValeur n = v.Nature == TNatureValeur::Nul       ? TNatureValeur::Nul
                                    : v.Nature == TNatureValeur::Inconnue ? TNatureValeur::Inconnue
                                                                          : TNatureValeur::Nombre;
            termes.push_back({signe + TexteDe(v.Debut, v.Fin), n});
        }
        if (termes.size() != operateurs.size() + 1)
            return TNatureValeur::Inconnue;
        if (termes.size() == 1)
            return termes.front().Nature;
        if (autres) {
            // Products and quotients: numbers on both engines, but never of a date; a "+" beside
            // them between texts (or values that may be) is read otherwise by each engine.
            bool plus = false, texte = false;
            for (const QString& op : operateurs)
                plus = plus || op == u"+";
            for (const TTerme& t : termes) {
                if (t.Nature == TNatureValeur::Date)
                    refuser(QStringLiteral("Calcul sur une date"));
                texte = texte || t.Nature == TNatureValeur::Texte || t.Nature == TNatureValeur::Inconnue;
            }
            if (plus && texte)
                refuser(QStringLiteral("\"+\" entre des textes et des produits"));
            return TNatureValeur::Nombre;
        }
        TTerme somme = termes.front();
        bool change = false;
        const auto secondes = [](const TTerme& Date) { return Date.Secondes.isEmpty() ? Jet2MySQL::SecondesJet(Date.Texte) : Date.Secondes; };
        for (size_t i = 1; i < termes.size(); ++i) {
            const TTerme& t = termes[i];
            const bool plus = operateurs[i - 1] == u"+";
            const TNatureValeur a = somme.Nature, b = t.Nature;
            if (a == TNatureValeur::Nul || b == TNatureValeur::Nul) {
                // Null on the stand-in, whatever the other side, which MySQL would still read as
                // a number (and refuse when it is a text): both sides read as texts, the Null
                // making the result.
                somme = {QStringLiteral("CONCAT(%1, %2)").arg(somme.Texte, t.Texte), TNatureValeur::Nul};
                change = true;
                continue;
            }
            if (a == TNatureValeur::Inconnue || b == TNatureValeur::Inconnue)
                refuser(QStringLiteral("\"%1\" entre des valeurs de nature inconnue").arg(operateurs[i - 1]));
            if (a == TNatureValeur::Date && b == TNatureValeur::Date) {
                if (plus)
                    refuser(QStringLiteral("Somme de deux dates"));
                // Days between them, with the time as a fraction: a floating number, which a text
                // writes as the stand-in does ("30", "30.5"), not as a decimal ("30.0000").
                somme = {QStringLiteral("((%1 - %2) / 86400e0)").arg(secondes(somme), secondes(t)), TNatureValeur::Nombre};
                change = true;
            } else if (a == TNatureValeur::Date || b == TNatureValeur::Date) {
                if (a != TNatureValeur::Date && !plus) {
                    // A number less a date: the number less the date's days (a time as their
                    // fraction), a number ("10 - #12/29/1899#" is 11).
                    somme = {QStringLiteral("(%1 - %2 / 86400e0)").arg(somme.Texte, secondes(t)), TNatureValeur::Nombre};
                    change = true;
                    continue;
                }
                // Days (a fraction being a time) added to or taken from a date's number of days,
                // the date written back once the sum ends.
                const TTerme& date = a == TNatureValeur::Date ? somme : t;
                const QString& jours = a == TNatureValeur::Date ? t.Texte : somme.Texte;
                const QString total =
                    QStringLiteral("(%1 %2 ROUND((%3) * 86400))").arg(secondes(date), plus ? QStringLiteral("+") : QStringLiteral("-"), jours);
                somme = {Jet2MySQL::DateDeSecondesJet(total), TNatureValeur::Date, total};
                change = true;
            } else if (plus && a == TNatureValeur::Texte && b == TNatureValeur::Texte) {
                somme = {QStringLiteral("CONCAT(%1, %2)").arg(somme.Texte, t.Texte), TNatureValeur::Texte};
                change = true;
            } else {
                // Numbers, or a text and a number: a sum of numbers (a text that is none fails).
                somme = {QStringLiteral("(%1 %2 %3)").arg(somme.Texte, operateurs[i - 1], t.Texte), TNatureValeur::Nombre};
            }
        }
        if (change)
            Remplacer(Operande.front().Debut, Operande.back().Fin, somme.Texte);
        return somme.Nature;
    }

    static constexpr int KProfondeurMax = 256;
    const TSqlTokens FJetons;
    TSqlRewriter FReecriture;
    int FProfondeur = 0;
    std::vector<qsizetype> FFermante;
    qsizetype FLongueur = 0;
    const qsizetype FLongueurMax;
    const TNaturesColonnes& FNatures;
    const TDescriptionTables& FTables;
    const bool FJournal = false;
    adaptationsql::TEcritures FEcritures;
    // The items read (journal): by first token, their last token and nature.
    std::map<qsizetype, std::pair<qsizetype, TNatureValeur>> FNaturesItems;
    bool FChange = false;
};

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
    qsizetype ajoute = 0;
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

void Jet2MySQL::Transformer(QString& Requete, const TNaturesColonnes& Natures)
{
    Transformer(Requete, Natures, false, TDescriptionTables());
}

void Jet2MySQL::TransformerJournal(QString& Requete, const TNaturesColonnes& Natures, const TDescriptionTables& Tables)
{
    Transformer(Requete, Natures, true, Tables);
}

// Jet's "/" divides as reals; the server divides two exact numbers as a decimal of a few places
// (5 / 2 is 2.5000, 1 / 3 is 0.3333), which it then rounds half away from zero into a whole
// number column. Each "/" is made a division of floats (a * 1e0 / b, "*" and "/" reading from the
// left): 1 / 3 is the float Jet computes, and a float goes into a whole number column rounded half
// to even, as Jet rounds. A blank follows it, so that two "/" in a row never become a comment's
// "/*".
static void RemplacerDivisionReelle(QString& Requete)
{
    if (!Requete.contains(u'/'))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    bool change = false;
    for (qsizetype k = 0; k < t.Count(); ++k)
        if (t.IsSymbol(k, u"/")) {
            r[k] = QStringLiteral("* 1e0 / ");
            change = true;
        }
    if (change)
        Requete = r.Result();
}

void Jet2MySQL::Transformer(QString& Requete, const TNaturesColonnes& Natures, bool Journal, const TDescriptionTables& Tables)
{
    const qsizetype longueurMax = 8 * Requete.size() + 4096;
    QString s = Trim(Requete);
    if (s.isEmpty())
        return;
    if (s.endsWith(u';'))
        s.chop(1);
    if (Journal)
        adaptationsql::RefuserHorsPremierPlan(s);
    RemplacerIif(s);
    RetirerEtoileDelete(s);
    RetirerCrochets(s);
    // A statement from outside the firm divides after its operands' natures are read, guarding
    // each divisor (GarderDivisions).
    if (!Journal)
        RemplacerDivisionReelle(s);
    RemplacerConditionLike(s, false);
    RemplacerTopEnLimit(s);
    RemplacerLen(s, Journal);
    RemplacerNz(s);
    RemplacerDateDuJour(s);
    if (Journal) {
        adaptationsql::RemplacerBooleensJet(s);
        adaptationsql::ArrondirLitterauxSerial(s);
        adaptationsql::ArrondirArgumentsEntiers(s, longueurMax);
        s = TOperateursTexteMySQL(s, Natures, true, Tables).Traduire();
    } else {
        RemplacerOperateursTexte(s, Natures);
    }
    RemplacerConditionNull(s);
    RemplacerBooleens(s);
    RemplacerDateSerial(s, Journal);
    RemplacerTimeSerial(s);
    RemplacerDatesJet(s);
    if (Journal) {
        adaptationsql::GarderDivisions(s, longueurMax);
        BornerOperandesLike(s, KLongueurLike, true);
        adaptationsql::EvaluerLesDeuxBranches(s, longueurMax);
        // Each argument of a DATESERIAL nested in another one's year is written twice.
        if (s.size() > longueurMax)
            throw Exception(QStringLiteral("Expression trop longue une fois traduite pour MySQL !"));
    }
    Requete = s;
}

void Jet2MySQL::RemplacerOperateursTexte(QString& Requete, const TNaturesColonnes& Natures)
{
    if (!Requete.contains(u'&') && !Requete.contains(u'+'))
        return;
    Requete = TOperateursTexteMySQL(Requete, Natures).Traduire();
}

void Jet2MySQL::RemplacerNz(QString& Requete)
{
    if (!Requete.contains(QLatin1String("NZ"), Qt::CaseInsensitive))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    ParcourirAppelsInterieursDAbord(t, r, u"NZ", [&](qsizetype k, qsizetype close, const QStringList& a) {
        if (a.size() > 2 || a.front().isEmpty())
            return;
        Clear(r, k, close);
        r[k] = QStringLiteral("IFNULL(%1, %2)").arg(a[0], a.size() == 2 ? a[1] : QStringLiteral("''"));
    });
    Requete = r.Result();
}

void Jet2MySQL::RemplacerDatesJet(QString& Requete)
{
    if (!Requete.contains(u'#'))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t[k].Kind != TSqlTokenKind::DateLiteral)
            continue;
        const QStringView texte = t.TokenText(k);
        double jours = 0;
        if (!t[k].Closed || !TJetSql::LireDateJet(texte.mid(1, texte.size() - 2).toString(), jours))
            throw Exception(QStringLiteral("Date %1 incorrecte !").arg(texte.toString()));
        // Days, and the time apart whatever the sign of the days (Jet's form of a date before the
        // null date).
        qint64 j = qint64(std::trunc(jours));
        qint64 secondes = qRound64(std::fabs(jours - double(j)) * 86400.0);
        if (secondes >= 86400) {
            secondes -= 86400;
            j += jours < 0 ? -1 : 1;
        }
        const QDate d = QDate(1899, 12, 30).addDays(j);
        if (!DateEcrivableJet(d))
            throw Exception(QStringLiteral("Date %1 hors des dates admises (de l'an 100 à 9999) !").arg(texte.toString()));
        const QString heure = QStringLiteral("%1:%2:%3").arg(secondes / 3600).arg(secondes / 60 % 60).arg(secondes % 60);
        if (j == 0)
            r[k] = secondes == 0 ? QStringLiteral("DATE('0000-00-00')") : QStringLiteral("'0000-00-00 %1'").arg(heure);
        else if (secondes == 0)
            r[k] = QStringLiteral("DATE('%1')").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
        else
            r[k] = QStringLiteral("TIMESTAMP('%1 %2')").arg(d.toString(QStringLiteral("yyyy-MM-dd")), heure);
    }
    Requete = r.Result();
}

QString Jet2MySQL::SecondesJet(const QString& Date)
{
    return QStringLiteral("(DATEDIFF(%1, '1899-12-30') * 86400 + IF(DATEDIFF(%1, '1899-12-30') < 0, -1, 1) * TIME_TO_SEC(%1))").arg(Date);
}

QString Jet2MySQL::DateDeSecondesJet(const QString& Secondes)
{
    // Before 30/12/1899 the days are counted towards zero and the time forward from them.
    return QStringLiteral("TIMESTAMPADD(SECOND, IF(%1 >= 0, %1, 172800 * (%1 DIV 86400) - %1), TIMESTAMP('1899-12-30'))").arg(Secondes);
}

QString Jet2MySQL::HeureSerial(qint64 Secondes)
{
    if (Secondes < 0)
        throw Exception(QStringLiteral("TimeSerial d'une heure négative non géré !"));
    const QString heure = QStringLiteral("%1:%2:%3").arg(Secondes / 3600 % 24).arg(Secondes / 60 % 60).arg(Secondes % 60);
    if (Secondes < 86400)
        return QStringLiteral("'0-0-0 %1'").arg(heure);
    const QDate d = QDate(1899, 12, 30).addDays(Secondes / 86400);
    return QStringLiteral("'%1-%2-%3 %4'").arg(d.year()).arg(d.month()).arg(d.day()).arg(heure);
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

void Jet2MySQL::RemplacerDateSerial(QString& Requete, bool Journal)
{
    // DATEVALUE('...') -> DATESERIAL(y,m,d): the date the Jet stand-in reads from the literal.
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
            // One literal, nothing else: any other content stays (the call, which MySQL does
            // not know, then fails).
            const qsizetype texte = t.Next(open);
            if (!IsString(t, texte) || !t[texte].Closed || t.Next(texte) != close)
                continue;
            double jours = 0;
            if (!LireDateTexteJet(TSqlTokens::StringValue(t.TokenText(texte)), jours) || !std::isfinite(jours)
                || std::fabs(jours) > 3.0e6)
                continue;
            const QDate d = QDate(1899, 12, 30).addDays(qint64(std::trunc(jours)));
            // A year of four digits below 100 ("1/1/0099") is read as written: no such date is
            // written into a base.
            if (!DateEcrivableJet(d))
                throw Exception(QStringLiteral("DateValue(%1) hors des dates admises (de l'an 100 à 9999) !").arg(t.TokenText(texte)));
            Clear(r, k, close);
            r[k] = QStringLiteral("DATESERIAL(%1,%2,%3)").arg(d.year()).arg(d.month()).arg(d.day());
            k = close;
        }
        Requete = r.Result();
    }
    // DATESERIAL(y,m,d) -> DATE(...), the innermost calls first.
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    ParcourirAppelsInterieursDAbord(t, r, u"DATESERIAL", [&](qsizetype k, qsizetype close, const QStringList& a) {
        if (a.size() != 3)
            return;
        QString date;
        if (IsInteger(a[0]) && IsInteger(a[1]) && IsInteger(a[2])) {
            // The stand-in's date: two-digit years, months and days carried over.
            const auto valeur = [](const QString& x) { return double(std::clamp(x.toLongLong(), -2000000000LL, 2000000000LL)); };
            QDate d;
            if (!DateSerialJet(valeur(a[0]), valeur(a[1]), valeur(a[2]), d) || !DateEcrivableJet(d))
                throw Exception(QStringLiteral("DateSerial(%1, %2, %3) hors des dates admises (de l'an 100 à 9999) !").arg(a[0], a[1], a[2]));
            if (d == QDate(1899, 12, 30))
                date = QStringLiteral("DATE('0000-00-00')");
            else
                date = QStringLiteral("DATE('%1-%2-%3')").arg(d.year(), 4, 10, QLatin1Char('0')).arg(d.month()).arg(d.day());
        } else if (Journal) {
            // The same computed by the server: each argument rounded half to even (Jet's whole
            // numbers: a float, which the server rounds so); the year of two digits
            // brought to 19xx or 20xx as the stand-in does (MySQL's own rule cuts at 70); the
            // first day of the month reached from 01/01/2000, then the days from it. A date
            // before the year 100 overflows the first step from 01/01/0001 (as one after 9999
            // overflows), which fails the statement in the strict mode: the stand-in refuses it.
            const QString an = QStringLiteral("ROUND((%1) * 1e0)").arg(a[0]);
            const QString annee = QStringLiteral("(%1 + ELT(INTERVAL(%1, 0, 30, 100) + 1, 0, 2000, 1900, 0))").arg(an);
            // The month before: its last day is the day before the first of the month, which may
            // be the year 10000 a server does not hold.
            const QString moisAvant = QStringLiteral("DATE_ADD(DATE('2000-01-01'), INTERVAL 12 * %1 - 24002 + ROUND((%2) * 1e0) MONTH)")
                                          .arg(annee, a[1]);
            date = QStringLiteral("DATE_ADD(DATE_ADD(DATE('0001-01-01'), INTERVAL TO_DAYS(LAST_DAY(%1)) + ROUND((%2) * 1e0) - "
                                  "TO_DAYS('0100-01-01') DAY), INTERVAL TO_DAYS('0100-01-01') - TO_DAYS('0001-01-01') DAY)")
                       .arg(moisAvant, a[2]);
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
    });
    Requete = r.Result();
}

namespace {

// Words that stand for no value where an operand of LIKE ends, or that start no call.
bool EstMotSansValeur(const QString& Mot)
{
    static const QSet<QString> mots{
        QStringLiteral("AND"),    QStringLiteral("OR"),     QStringLiteral("NOT"),     QStringLiteral("XOR"),
        QStringLiteral("IN"),     QStringLiteral("EXISTS"), QStringLiteral("WHERE"),   QStringLiteral("SET"),
        QStringLiteral("ON"),     QStringLiteral("SELECT"), QStringLiteral("VALUES"),  QStringLiteral("VALUE"),
        QStringLiteral("LIKE"),   QStringLiteral("IS"),     QStringLiteral("THEN"),    QStringLiteral("ELSE"),
        QStringLiteral("WHEN"),   QStringLiteral("CASE"),   QStringLiteral("END"),     QStringLiteral("BETWEEN"),
        QStringLiteral("FROM"),   QStringLiteral("JOIN"),   QStringLiteral("AS"),      QStringLiteral("BY"),
        QStringLiteral("HAVING"), QStringLiteral("ESCAPE"), QStringLiteral("COLLATE"), QStringLiteral("BINARY"),
        QStringLiteral("INTERVAL"), QStringLiteral("DIV"),  QStringLiteral("MOD"),     QStringLiteral("ALL"),
        QStringLiteral("ANY"),    QStringLiteral("SOME"),   QStringLiteral("INTO"),    QStringLiteral("UPDATE"),
        QStringLiteral("DISTINCT"), QStringLiteral("REGEXP"), QStringLiteral("RLIKE"), QStringLiteral("SOUNDS")};
    return mots.contains(Mot);
}

// The operators MySQL applies before LIKE.
bool EstOperateurAvantLike(const TSqlTokens& t, qsizetype i)
{
    for (const char16_t* o : {u"+", u"-", u"*", u"/", u"%", u"&", u"|", u"^", u"<<", u">>"})
        if (t.IsSymbol(i, o))
            return true;
    return t.IsWord(i, u"DIV") || t.IsWord(i, u"MOD");
}

// The first token of the value (a literal, a name and its qualifiers, a call, a group) that
// ends at token i, or -1.
qsizetype ValeurAvant(const TSqlTokens& t, qsizetype i)
{
    if (i < 0 || i >= t.Count())
        return -1;
    qsizetype debut = -1;
    switch (t[i].Kind) {
    case TSqlTokenKind::String:
    case TSqlTokenKind::Number: return i;
    case TSqlTokenKind::Word:
        if (EstMotSansValeur(t.TokenText(i).toString().toUpper()))
            return -1;
        debut = i;
        break;
    case TSqlTokenKind::QuotedName: debut = i; break;
    case TSqlTokenKind::Symbol:
        if (!t.IsSymbol(i, u")"))
            return -1;
        debut = t.OpeningParenthesis(i);
        if (debut < 0)
            return -1;
        // A call: its name stands right before its "(".
        if (debut > 0 && t[debut - 1].Kind == TSqlTokenKind::Word && !EstMotSansValeur(t.TokenText(debut - 1).toString().toUpper()))
            return debut - 1;
        return debut;
    default: return -1;
    }
    // A.B.C: the qualifiers before the name.
    while (t.IsSymbol(t.Previous(debut), u".")) {
        const qsizetype q = t.Previous(t.Previous(debut));
        if (q < 0 || (t[q].Kind != TSqlTokenKind::Word && t[q].Kind != TSqlTokenKind::QuotedName))
            break;
        debut = q;
    }
    return debut;
}

// The first token of the operand of LIKE that ends at token i, or -1.
qsizetype OperandeLikeAvant(const TSqlTokens& t, qsizetype i)
{
    for (qsizetype fin = i;;) {
        const qsizetype debut = ValeurAvant(t, fin);
        if (debut < 0)
            return -1;
        const qsizetype avant = t.Previous(debut);
        if (!EstOperateurAvantLike(t, avant))
            return debut;
        // A sign before the value (nothing that ends a value before it) belongs to it.
        const qsizetype valeur = t.Previous(avant);
        if ((t.IsSymbol(avant, u"-") || t.IsSymbol(avant, u"+")) && ValeurAvant(t, valeur) < 0)
            return avant;
        fin = valeur;
    }
}

}   // namespace

bool Jet2MySQL::EstDepassementLike(unsigned Code, const QString& Message)
{
    return Code == 1690 && Message.contains(QStringLiteral("'exp(%1)'").arg(KDepassementLike), Qt::CaseInsensitive);
}

void Jet2MySQL::BornerOperandesLike(QString& Requete, int Longueur)
{
    BornerOperandesLike(Requete, Longueur, false);
}

void Jet2MySQL::BornerOperandesLike(QString& Requete, int Longueur, bool EnRegexp)
{
    if (!Requete.contains(QLatin1String("LIKE"), Qt::CaseInsensitive))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    qsizetype ajoute = 0;
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (!t.IsWord(k, u"LIKE"))
            continue;
        qsizetype fin = t.Previous(k);
        if (t.IsWord(fin, u"NOT"))
            fin = t.Previous(fin);
        const qsizetype debut = OperandeLikeAvant(t, fin);
        if (debut < 0)
            throw Exception(QStringLiteral("Texte comparé par LIKE non lu pour MySQL !"));
        // The operand as rewritten so far (a LIKE inside it already bounded), written a second
        // time: LIKE nested in the operands of LIKE would double the text at each level.
        QString operande;
        for (qsizetype j = debut; j <= fin; ++j)
            operande += r[j];
        ajoute += operande.size();
        if (ajoute > 8 * Requete.size() + 4096)
            throw Exception(QStringLiteral("Expression trop longue une fois traduite pour MySQL !"));
        r[debut].prepend(QStringLiteral("LEFT("));
        const QString longueur = QString::number(Longueur);
        r[fin] += QStringLiteral(", IF(LENGTH(") + operande + QStringLiteral(") > ") + longueur + QStringLiteral(", EXP(")
                  + QString::number(KDepassementLike) + QStringLiteral("), ") + longueur + QStringLiteral("))");
        if (!EnRegexp)
            continue;
        // Jet's pattern, matched by the server's regular expressions on the text in a collation
        // that keeps case and accents: the expression says which characters each place takes.
        const qsizetype motif = t.Next(k);
        if (!IsString(t, motif) || !t[motif].Closed)
            throw Exception(QStringLiteral("LIKE sans motif littéral non traduit pour MySQL !"));
        r[debut].prepend(QStringLiteral("CONCAT("));
        r[fin] += QStringLiteral(", '' COLLATE utf8mb4_bin)");
        r[k] = QStringLiteral("REGEXP");
        const QString rx = LikeEnRegexp(TSqlTokens::StringValue(t.TokenText(motif)));
        ajoute += rx.size();
        if (ajoute > 8 * Requete.size() + 4096)
            throw Exception(QStringLiteral("Expression trop longue une fois traduite pour MySQL !"));
        r[motif] = TSqlTokens::Quote(rx, u'\'');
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
