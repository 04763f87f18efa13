// The SQLite engine's own rewriting of Jet-dialect statements: column types of table
// definitions, date functions, MID, "&" concatenation, DELETE *, DROP INDEX ... ON and Booleans;
// then the date-time literal and the column type of a field. Function names are looked for
// outside quoted literals only, so that a text value is never changed.
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "core/U_KWEType.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/Exception.h"
#include <QRegularExpression>
#include <functional>

#if __has_include("data/sql/U_KWEAdaptationSQL.h")
#include "data/sql/U_KWEAdaptationSQL.h"
#define KWE_AVEC_ADAPTATION_SQL 1
#endif

namespace {

bool CaractereDeMot(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Position (0-based) of the next Nom outside quoted literals, ignoring case, from Depuis; a
// name preceded by a word character is no match. -1 when none.
int ChercherHorsLitteraux(const QString& Texte, const QString& Nom, int Depuis)
{
    if (!Texte.contains(Nom, Qt::CaseInsensitive))
        return -1;
    const QStringView vue(Texte);
    QChar guillemet;
    for (int i = 0; i < Texte.size(); ++i) {
        const QChar c = Texte[i];
        if (!guillemet.isNull()) {
            if (c == guillemet)
                guillemet = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            guillemet = c;
            continue;
        }
        if (i >= Depuis && vue.mid(i, Nom.size()).compare(Nom, Qt::CaseInsensitive) == 0
            && (i == 0 || !CaractereDeMot(Texte[i - 1])))
            return i;
    }
    return -1;
}

bool EstEntierMoteurSQLiteAdaptation(const QString& Texte, int& Valeur)
{
    bool ok = false;
    Valeur = Texte.trimmed().toInt(&ok);
    return ok;
}

// An integer, or a column's name (qualified or not): what DATESERIAL takes besides operators.
bool EstArgumentDateMoteurSQLiteAdaptation(const QString& Texte)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(-?\\d+|[A-Za-z_]\\w*(\\.[A-Za-z_]\\w*)?)\\s*$"));
    return re.match(Texte).hasMatch();
}

QString DeuxChiffresMoteurSQLiteAdaptation(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Replaces every call Nom(...) (up to the first ")") by what Remplacer gives for its arguments;
// Remplacer returns a null text to leave a call as it stands.
void RemplacerAppels(QString& Requete, const QString& Nom, const std::function<QString(const QString&)>& Remplacer)
{
    int depuis = 0;
    for (;;) {
        const int p = ChercherHorsLitteraux(Requete, Nom, depuis);
        if (p < 0)
            return;
        const int fin = Requete.indexOf(QLatin1Char(')'), p + Nom.size());
        if (fin < 0)
            return;
        const QString arguments = Requete.mid(p + Nom.size(), fin - p - Nom.size());
        const QString nouveau = Remplacer(arguments);
        if (nouveau.isNull()) {
            depuis = fin + 1;
            continue;
        }
        Requete.replace(p, fin + 1 - p, nouveau);
        depuis = p + int(nouveau.size());
    }
}

}   // namespace

void TKWEMoteurSQLite::RemplacerTypeColonne(QString& Requete, const QString& Ancien, const QString& Nouveau)
{
    // After a line end: the type starts the line (a word that only begins with it is left).
    int p = 0;
    const QString fin = QStringLiteral("\r\n");
    while ((p = Requete.indexOf(fin + Ancien, p, Qt::CaseInsensitive)) >= 0) {
        const int apres = p + int(fin.size() + Ancien.size());
        if (apres < Requete.size() && CaractereDeMot(Requete[apres])) {
            p = apres;
            continue;
        }
        Requete.replace(p, fin.size() + Ancien.size(), fin + QLatin1Char(' ') + Nouveau);
        p += int(fin.size()) + 1 + int(Nouveau.size());
    }
    for (const QChar suivant : {QChar(u' '), QChar(u';'), QChar(u',')})
        Requete = KWEChaine::RemplacerHorsChaines(Requete, QLatin1Char(' ') + Ancien + suivant,
                                                  QLatin1Char(' ') + Nouveau + suivant);
    Requete.replace(QLatin1Char(' ') + Ancien + QLatin1Char(')'), QLatin1Char(' ') + Nouveau + QLatin1Char(')'));
}

void TKWEMoteurSQLite::AdapterDefinitionTable(QString& Requete)
{
    const QString ordre = Requete.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (ordre != QLatin1String("CREATE") && ordre != QLatin1String("ALTER"))
        return;
    Requete += QLatin1Char(';');
    // A Jet counter that is its table's key becomes SQLite's own counter: the structure then names
    // it a counter and each new row gets the next value, as on Jet.
    static const QRegularExpression compteurCle(QStringLiteral("(\\bCOUNTER\\b[^,()]*\\bPRIMARY\\s+KEY\\b)(?!\\s+AUTOINCREMENT)"),
                                                QRegularExpression::CaseInsensitiveOption);
    Requete.replace(compteurCle, QStringLiteral("\\1 AUTOINCREMENT"));
    RemplacerTypeColonne(Requete, QStringLiteral("COUNTER"), QStringLiteral("INTEGER"));
    RemplacerTypeColonne(Requete, QStringLiteral("AUTOINC"), QStringLiteral("INTEGER"));
    RemplacerTypeColonne(Requete, QStringLiteral("BYTE"), QStringLiteral("INTEGER"));
    RemplacerTypeColonne(Requete, QStringLiteral("LONG"), QStringLiteral("INTEGER"));
    RemplacerTypeColonne(Requete, QStringLiteral("DATE"), QStringLiteral("DATETIME"));
    Requete.replace(QStringLiteral("\r\nTEXT"), QStringLiteral("\r\n TEXT"), Qt::CaseInsensitive);
    Requete = KWEChaine::RemplacerHorsChaines(Requete, QStringLiteral(" TEXT "), QStringLiteral(" VARCHAR "));
    Requete.replace(QStringLiteral(" TEXT("), QStringLiteral(" VARCHAR("));
    RemplacerTypeColonne(Requete, QStringLiteral("LONGTEXT"), QStringLiteral("TEXT"));
    RemplacerTypeColonne(Requete, QStringLiteral("MEMO"), QStringLiteral("TEXT"));
    Requete.chop(1);
}

void TKWEMoteurSQLite::RemplacerFonctionsDates(QString& Requete)
{
    RemplacerAppels(Requete, QStringLiteral("DATEVALUE("), [](const QString& a) -> QString {
        const QChar g = a.contains(QLatin1Char('"')) ? QChar(u'"') : QChar(u'\'');
        const int d = a.indexOf(g);
        const int f = d < 0 ? -1 : a.indexOf(g, d + 1);
        if (f < 0)
            return QString();
        const QStringList p = a.mid(d + 1, f - d - 1).trimmed().split(QLatin1Char('/'));
        if (p.size() != 3)
            return QString();
        return QStringLiteral("DATESERIAL(%1,%2,%3)").arg(p[2], p[1], p[0]);
    });
    RemplacerAppels(Requete, QStringLiteral("DATESERIAL("), [](const QString& a) -> QString {
        const QStringList p = a.split(QLatin1Char(','));
        int an = 0, mois = 0, jour = 0;
        if (p.size() == 3 && EstArgumentDateMoteurSQLiteAdaptation(p[0]) && EstArgumentDateMoteurSQLiteAdaptation(p[1])
            && EstArgumentDateMoteurSQLiteAdaptation(p[2])
            && !(EstEntierMoteurSQLiteAdaptation(p[0], an) && EstEntierMoteurSQLiteAdaptation(p[1], mois)
                 && EstEntierMoteurSQLiteAdaptation(p[2], jour)))
            // Columns among the numbers: the date's text built from them, as the literals write it.
            return QStringLiteral("DATETIME(PRINTF('%04d-%02d-%02d 00:00:00', ") + p[0].trimmed() + QStringLiteral(", ")
                   + p[1].trimmed() + QStringLiteral(", ") + p[2].trimmed() + QStringLiteral("))");
        if (p.size() != 3 || !EstEntierMoteurSQLiteAdaptation(p[0], an) || !EstEntierMoteurSQLiteAdaptation(p[1], mois) || !EstEntierMoteurSQLiteAdaptation(p[2], jour))
            throw Exception(QStringLiteral("Utilisation d'opérateurs dans la fonction DateSerial non géré !"));
        return QStringLiteral("DATETIME('%1-%2-%3 00:00:00')")
            .arg(an, 4, 10, QLatin1Char('0'))
            .arg(DeuxChiffresMoteurSQLiteAdaptation(mois), DeuxChiffresMoteurSQLiteAdaptation(jour));
    });
    RemplacerAppels(Requete, QStringLiteral("TIMESERIAL("), [](const QString& a) -> QString {
        const QStringList p = a.split(QLatin1Char(','));
        int h = 0, m = 0, s = 0;
        if (p.size() != 3 || !EstEntierMoteurSQLiteAdaptation(p[0], h) || !EstEntierMoteurSQLiteAdaptation(p[1], m) || !EstEntierMoteurSQLiteAdaptation(p[2], s))
            throw Exception(QStringLiteral("Utilisation d'opérateurs dans la fonction TimeSerial non géré !"));
        return QStringLiteral("DATETIME('%1:%2:%3')").arg(DeuxChiffresMoteurSQLiteAdaptation(h), DeuxChiffresMoteurSQLiteAdaptation(m), DeuxChiffresMoteurSQLiteAdaptation(s));
    });
    // The Jet date-time sum DATESERIAL(...) + TIMESERIAL(...), in either order, is one date-time:
    // SQLite would add the two texts as numbers.
    if (Requete.contains(QLatin1String("DATETIME('"), Qt::CaseInsensitive)) {
        static const QRegularExpression dateHeure(
            QStringLiteral("DATETIME\\('(\\d{4,}-\\d{2}-\\d{2}) 00:00:00'\\)\\s*\\+\\s*DATETIME\\('(\\d{2,}:\\d{2}:\\d{2})'\\)"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression heureDate(
            QStringLiteral("DATETIME\\('(\\d{2,}:\\d{2}:\\d{2})'\\)\\s*\\+\\s*DATETIME\\('(\\d{4,}-\\d{2}-\\d{2}) 00:00:00'\\)"),
            QRegularExpression::CaseInsensitiveOption);
        Requete.replace(dateHeure, QStringLiteral("DATETIME('\\1 \\2')"));
        Requete.replace(heureDate, QStringLiteral("DATETIME('\\2 \\1')"));
    }
}

void TKWEMoteurSQLite::RemplacerMid(QString& Requete)
{
    RemplacerAppels(Requete, QStringLiteral("MID("), [](const QString& a) -> QString {
        QStringList p = a.split(QLatin1Char(','));
        for (QString& x : p)
            x = x.trimmed();
        if (p.size() != 3 || p[0].isEmpty() || p[1].isEmpty() || p[2].isEmpty())
            throw Exception(QStringLiteral("Utilisation de la fonction MID sans paramètre non géré !"));
        return QStringLiteral("SUBSTR(%1,%2,%3)").arg(p[0], p[1], p[2]);
    });
}

void TKWEMoteurSQLite::RemplacerConcatenation(QString& Requete)
{
#ifdef KWE_AVEC_ADAPTATION_SQL
    Jet2SQLite::RemplacerConcat(Requete);
#endif
    // Each "&" of the statement itself becomes "||"; one inside a quoted text or name (where a
    // backslash is an ordinary character, as in Jet) stays.
    if (!Requete.contains(QLatin1Char('&')))
        return;
    const TSqlTokens t(Requete);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k)
        if (t.IsSymbol(k, u"&"))
            r[k] = QStringLiteral("||");
    Requete = r.Result();
}

void TKWEMoteurSQLite::RetirerEtoileDelete(QString& Requete)
{
    static const QRegularExpression re(QStringLiteral("^(\\s*DELETE)\\s+\\*\\s+(FROM\\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    Requete.replace(re, QStringLiteral("\\1 \\2"));
}

void TKWEMoteurSQLite::RemplacerDropIndex(QString& Requete)
{
    if (!Requete.trimmed().startsWith(QLatin1String("DROP INDEX")))
        return;
    const int on = Requete.indexOf(QLatin1String(" ON "));
    if (on >= 0)
        Requete.truncate(on);
}

namespace {
// Replaces, ignoring case and outside quoted literals, every occurrence of each of Anciens
// (tried in their order at each place) by Nouveau, in one scan.
void RemplacerHorsLitteraux(QString& Texte, std::initializer_list<const char*> Anciens, const QString& Nouveau)
{
    QString r;
    r.reserve(Texte.size());
    const QStringView vue(Texte);
    QChar guillemet;
    for (int i = 0; i < Texte.size();) {
        const QChar c = Texte[i];
        if (!guillemet.isNull()) {
            if (c == guillemet)
                guillemet = QChar();
            r += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            guillemet = c;
            r += c;
            ++i;
            continue;
        }
        bool remplace = false;
        for (const char* a : Anciens) {
            const QLatin1String ancien(a);
            if (vue.mid(i, ancien.size()).compare(ancien, Qt::CaseInsensitive) == 0) {
                r += Nouveau;
                i += int(ancien.size());
                remplace = true;
                break;
            }
        }
        if (!remplace) {
            r += c;
            ++i;
        }
    }
    Texte = r;
}
}   // namespace

void TKWEMoteurSQLite::RemplacerBooleens(QString& Requete)
{
    if (!Requete.contains(QLatin1String("TRUE"), Qt::CaseInsensitive)
        && !Requete.contains(QLatin1String("FALSE"), Qt::CaseInsensitive))
        return;
    RemplacerHorsLitteraux(Requete, {"= TRUE", "=TRUE"}, QStringLiteral("= 1"));
    RemplacerHorsLitteraux(Requete, {"= FALSE", "=FALSE"}, QStringLiteral("= 0"));
    RemplacerHorsLitteraux(Requete, {", TRUE", ",TRUE"}, QStringLiteral(", 1"));
    RemplacerHorsLitteraux(Requete, {", FALSE", ",FALSE"}, QStringLiteral(", 0"));
    RemplacerHorsLitteraux(Requete, {"TRUE,", "TRUE ,"}, QStringLiteral("1 ,"));
    RemplacerHorsLitteraux(Requete, {"FALSE,", "FALSE ,"}, QStringLiteral("0 ,"));
}

void TKWEMoteurSQLite::AppliquerReecritures(QString& Requete)
{
    AdapterDefinitionTable(Requete);
    RemplacerFonctionsDates(Requete);
    RemplacerMid(Requete);
    RemplacerConcatenation(Requete);
    RetirerEtoileDelete(Requete);
    RemplacerDropIndex(Requete);
    RemplacerBooleens(Requete);
}

void TKWEMoteurSQLite::AdapterRequeteAction(QString& Requete)
{
    AdapterRequeteActionSQLite(Requete);
    AppliquerReecritures(Requete);
}

void TKWEMoteurSQLite::AdapterRequete(QString& Requete)
{
    TKWEDAL::AdapterRequete(Requete);
    AppliquerReecritures(Requete);
#ifdef KWE_AVEC_ADAPTATION_SQL
    Jet2SQLite::RemplacerTopEnLimit(Requete);
#endif
}

QString TKWEMoteurSQLite::FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(DateHeure, h, n, s, ms);
    const QString heure = QStringLiteral("%1:%2:%3").arg(DeuxChiffresMoteurSQLiteAdaptation(h), DeuxChiffresMoteurSQLiteAdaptation(n), DeuxChiffresMoteurSQLiteAdaptation(s));
    const bool sansDate = Annee == 0 && Mois == 0 && Jour == 0;
    const bool minuit = h == 0 && n == 0 && s == 0;
    if (sansDate)
        return minuit ? QStringLiteral("0") : QStringLiteral("DATETIME('%1')").arg(heure);
    return QStringLiteral("DATETIME('%1-%2-%3 %4')")
        .arg(Annee, 4, 10, QLatin1Char('0'))
        .arg(DeuxChiffresMoteurSQLiteAdaptation(Mois), DeuxChiffresMoteurSQLiteAdaptation(Jour), minuit ? QStringLiteral("00:00:00") : heure);
}

QString TKWEMoteurSQLite::TypeChampSQLite(TFieldType Type, int Taille)
{
    switch (Type) {
    case ftString:
    case ftWideString: return QStringLiteral("VARCHAR(%1)").arg(Taille);
    case ftSmallint: return QStringLiteral("SMALLINT");
    case ftInteger:
    case ftAutoInc:
    case ftLargeint: return QStringLiteral("INTEGER");
    case ftWord: return QStringLiteral("BYTES");
    case ftBoolean: return QStringLiteral("BIT");
    case ftFloat: return QStringLiteral("FLOAT");
    case ftBCD:
    case ftMemo:
    case ftWideMemo: return QStringLiteral("TEXT");
    case ftDate:
    case ftDateTime: return QStringLiteral("DATETIME");
    default: break;
    }
    throw TKWEDALException(QStringLiteral("%1 n'est pas un DataType connue !").arg(QStringLiteral("ft") + FieldTypeName(Type)));
}
