#include "accounting/web/U_ControleSynchroEnreg.h"

#include "platform/db/SqlTokenizer.h"
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql.h"

#include <QList>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The significant tokens of a statement (blanks left out), with the reading's rules.
class TAnalyseSynchro {
public:
    TAnalyseSynchro(const QString& Texte, TLectureSynchro Lecture) : FJetons(Texte), FLecture(Lecture) {}

    bool Analyser(QString& Motif);
    const QStringList& Tables() const { return FTables; }

private:
    qsizetype Nb() const { return qsizetype(FSignif.size()); }
    QStringView Texte(qsizetype i) const { return FJetons.TokenText(FSignif[size_t(i)]); }
    TSqlTokenKind Genre(qsizetype i) const { return FJetons[FSignif[size_t(i)]].Kind; }
    bool EstMot(qsizetype i, QStringView Mot) const
    {
        return i >= 0 && i < Nb() && Genre(i) == TSqlTokenKind::Word && Texte(i).compare(Mot, Qt::CaseInsensitive) == 0;
    }
    bool EstSigne(qsizetype i, QStringView Signe) const
    {
        return i >= 0 && i < Nb() && Genre(i) == TSqlTokenKind::Symbol && Texte(i) == Signe;
    }
    QString Mot(qsizetype i) const { return i >= 0 && i < Nb() && Genre(i) == TSqlTokenKind::Word ? Texte(i).toString().toUpper() : QString(); }
    // A name: a word, a bracketed or back-quoted name, or (where a table stands) a quoted text,
    // which some engines read as a name.
    bool EstNom(qsizetype i) const
    {
        if (i < 0 || i >= Nb())
            return false;
        const TSqlTokenKind g = Genre(i);
        return g == TSqlTokenKind::Word || g == TSqlTokenKind::QuotedName || g == TSqlTokenKind::String;
    }
    QString Nom(qsizetype i) const;
    // The matching ")" of the "(" at i; -1 when the text ends first.
    qsizetype Fermante(qsizetype i) const;

    bool Jetons(QString& Motif);
    bool Forme(QString& Motif);
    // A list of table references from i (FROM, USING, UPDATE, JOIN, INTO...): every reference,
    // after the commas of the list at its own depth and inside parentheses, is a table of the
    // list. Returns false with Motif on a name the check cannot place.
    bool Liste(qsizetype i, QString& Motif);
    // One reference at i; Suite receives the index after it (and its alias).
    bool Reference(qsizetype i, qsizetype& Suite, QString& Motif);
    bool Fonctions(QString& Motif);
    // What a statement may cost before any engine reads it: its elements, operators, function
    // calls and the depth of its parentheses (the text as written only).
    bool Mesure(QString& Motif) const;
    // The names that reach another schema: a "." before a word or number that starts with a
    // digit, a sequence's value.
    bool Portee(QString& Motif) const;
    // LIKE only with a short literal pattern whose "*" or "%" stand at its ends, a few times in
    // a statement; no other matching of texts.
    bool Motifs(QString& Motif) const;
    // As written: no literal date (#...#, DATEVALUE or DATESERIAL of literals) before the year
    // 100 or after 9999, which no other road writes into a base.
    bool DatesLitterales(QString& Motif) const;
    // As written: no name in the lists of VALUES but inside a sub-query (Jet reads such a name as
    // a parameter and the stand-in refuses it, where MySQL takes the new row's value).
    bool NomsDansValues(QString& Motif) const;
    // As written: no "= NULL" or "<> NULL" after the WHERE followed by an operator, which Jet's
    // rewriting of a comparison to Null (IS NULL) reads otherwise on each engine.
    bool NullCalcule(QString& Motif) const;

    TSqlTokens FJetons;
    TLectureSynchro FLecture;
    std::vector<qsizetype> FSignif;
    QSet<qsizetype> FPlacesTables;   // significant indexes read as table names
    QStringList FTables;
    int FProfondeur = 0;             // lists of tables inside one another
};

// What a statement of the journal never needs: more text, or deeper parentheses of tables.
constexpr qsizetype KLongueurMax = 65536;
constexpr int KProfondeurMax = 32;
// Nor, as written, more elements, operators, function calls or depth of parentheses: no engine
// reads or translates more before the statement is refused.
constexpr qsizetype KElementsMax = 2000;
constexpr int KOperateursMax = 64;
constexpr int KAppelsMax = 64;
constexpr int KParenthesesMax = 16;
// The longest LIKE pattern: matching costs the text's length times the pattern's.
constexpr qsizetype KMotifLikeMax = 64;
// The most LIKE of a statement: a server matches every one of a row's texts before it checks
// the statement's time again, each over up to Jet2MySQL::KLongueurLike characters.
constexpr int KLikesMax = 8;

// Words after which a list of tables comes.
bool EstMotAvantTable(const QString& Mot)
{
    static const QSet<QString> mots{QStringLiteral("FROM"), QStringLiteral("JOIN"),  QStringLiteral("STRAIGHT_JOIN"),
                                    QStringLiteral("INTO"), QStringLiteral("UPDATE"), QStringLiteral("TABLE"),
                                    QStringLiteral("USING")};
    return mots.contains(Mot);
}

// Words that end a list of tables at its depth, and that are never an alias.
bool EstMotClause(const QString& Mot)
{
    static const QSet<QString> mots{
        QStringLiteral("WHERE"),  QStringLiteral("SET"),     QStringLiteral("INNER"),   QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("OUTER"),   QStringLiteral("CROSS"),   QStringLiteral("FULL"),
        QStringLiteral("JOIN"),   QStringLiteral("ON"),      QStringLiteral("ORDER"),   QStringLiteral("GROUP"),
        QStringLiteral("HAVING"), QStringLiteral("LIMIT"),   QStringLiteral("UNION"),   QStringLiteral("VALUES"),
        QStringLiteral("VALUE"),  QStringLiteral("SELECT"),  QStringLiteral("USING"),   QStringLiteral("FROM"),
        QStringLiteral("INTO"),   QStringLiteral("NATURAL"), QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("WINDOW"), QStringLiteral("RETURNING"), QStringLiteral("FOR"),
        QStringLiteral("LOCK"),   QStringLiteral("PROCEDURE"), QStringLiteral("AS")};
    return mots.contains(Mot);
}

// Words that end the list of tables at its depth (the joins keep it going).
bool EstFinDeListe(const QString& Mot)
{
    static const QSet<QString> mots{QStringLiteral("WHERE"),  QStringLiteral("SET"),    QStringLiteral("ORDER"),
                                    QStringLiteral("GROUP"),  QStringLiteral("HAVING"), QStringLiteral("LIMIT"),
                                    QStringLiteral("UNION"),  QStringLiteral("VALUES"), QStringLiteral("VALUE"),
                                    QStringLiteral("SELECT"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                                    QStringLiteral("WINDOW"), QStringLiteral("RETURNING")};
    return mots.contains(Mot);
}

// Words a "(" may follow without being a function call.
bool EstMotAvantParenthese(const QString& Mot)
{
    static const QSet<QString> mots{
        QStringLiteral("IN"),    QStringLiteral("VALUES"), QStringLiteral("VALUE"), QStringLiteral("EXISTS"),
        QStringLiteral("AND"),   QStringLiteral("OR"),     QStringLiteral("NOT"),   QStringLiteral("XOR"),
        QStringLiteral("ON"),    QStringLiteral("WHERE"),  QStringLiteral("SET"),   QStringLiteral("SELECT"),
        QStringLiteral("FROM"),  QStringLiteral("JOIN"),   QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("INTO"),
        QStringLiteral("UPDATE"), QStringLiteral("USING"), QStringLiteral("AS"),    QStringLiteral("THEN"),
        QStringLiteral("ELSE"),  QStringLiteral("WHEN"),   QStringLiteral("CASE"),  QStringLiteral("BETWEEN"),
        QStringLiteral("LIKE"),  QStringLiteral("IS"),     QStringLiteral("ALL"),   QStringLiteral("ANY"),
        QStringLiteral("SOME"),  QStringLiteral("DISTINCT"), QStringLiteral("DIV"), QStringLiteral("MOD"),
        QStringLiteral("HAVING"), QStringLiteral("BY"),    QStringLiteral("ESCAPE"), QStringLiteral("TABLE")};
    return mots.contains(Mot);
}

// The scalar functions journal statements use, as written and as the engines' translations
// write them (IIF to IF, LEN to LENGTH, DATESERIAL to DATE...).
bool EstFonctionPermise(const QString& Mot)
{
    static const QSet<QString> mots{
        QStringLiteral("UCASE"),  QStringLiteral("LCASE"),   QStringLiteral("UPPER"),     QStringLiteral("LOWER"),
        QStringLiteral("TRIM"),   QStringLiteral("LTRIM"),   QStringLiteral("RTRIM"),     QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("MID"),     QStringLiteral("SUBSTR"),    QStringLiteral("SUBSTRING"),
        QStringLiteral("LEN"),    QStringLiteral("LENGTH"),  QStringLiteral("ROUND"),     QStringLiteral("ABS"),
        QStringLiteral("IIF"),    QStringLiteral("IF"),      QStringLiteral("NZ"),        QStringLiteral("IFNULL"),
        QStringLiteral("COALESCE"), QStringLiteral("DATE"),  QStringLiteral("DATESERIAL"), QStringLiteral("TIMESERIAL"),
        QStringLiteral("DATEVALUE"), QStringLiteral("TIMESTAMP"), QStringLiteral("MAKETIME"), QStringLiteral("CONCAT"),
        QStringLiteral("CONCAT_WS"), QStringLiteral("NOW")};
    return mots.contains(Mot);
}

// The functions the translation for MySQL writes besides those above (date arithmetic as the
// stand-in computes it, the failure of a LIKE over too long a text or of a division by zero,
// Jet's Date()): never taken as written nor in the stand-in's text.
bool EstFonctionMySQLTraduite(const QString& Mot)
{
    static const QSet<QString> mots{QStringLiteral("TIMESTAMPADD"), QStringLiteral("TIMESTAMPDIFF"), QStringLiteral("TRUNCATE"),
                                    QStringLiteral("DATE_ADD"),     QStringLiteral("TO_DAYS"),       QStringLiteral("ELT"),
                                    QStringLiteral("INTERVAL"),     QStringLiteral("LAST_DAY"),      QStringLiteral("DATEDIFF"),
                                    QStringLiteral("TIME_TO_SEC"),  QStringLiteral("EXP"),           QStringLiteral("CURDATE"),
                                    QStringLiteral("CHAR_LENGTH")};
    return mots.contains(Mot);
}

// The functions above that only Jet knows, which the translation for MySQL replaces.
bool EstFonctionJetSeule(const QString& Mot)
{
    static const QSet<QString> mots{QStringLiteral("IIF"),        QStringLiteral("LEN"),        QStringLiteral("NZ"),
                                    QStringLiteral("DATESERIAL"), QStringLiteral("TIMESERIAL"), QStringLiteral("DATEVALUE")};
    return mots.contains(Mot);
}

// Words that name what the server knows of itself or reaches beyond the dossier.
bool EstMotInterdit(const QString& Mot)
{
    static const QSet<QString> mots{
        QStringLiteral("WITH"),         QStringLiteral("RECURSIVE"),    QStringLiteral("OUTFILE"),
        QStringLiteral("DUMPFILE"),     QStringLiteral("INFILE"),       QStringLiteral("LOAD_FILE"),
        QStringLiteral("CURRENT_USER"), QStringLiteral("SESSION_USER"), QStringLiteral("SYSTEM_USER"),
        QStringLiteral("CURRENT_ROLE"), QStringLiteral("PROCEDURE"),    QStringLiteral("HANDLER"),
        // Sequences are objects of a schema that a value moves.
        QStringLiteral("NEXTVAL"),      QStringLiteral("LASTVAL"),      QStringLiteral("SETVAL"),
        // Matchings of texts whose cost no bound reaches (REGEXP: as the translation for MySQL
        // writes a LIKE only, Motifs).
        QStringLiteral("RLIKE"),        QStringLiteral("GLOB"),
        QStringLiteral("MATCH"),        QStringLiteral("SOUNDS")};
    return mots.contains(Mot);
}

// A plain name: letters, digits, "_" and blanks, not blank only.
bool EstNomSimple(QStringView Nom)
{
    if (Nom.trimmed().isEmpty())
        return false;
    for (const QChar c : Nom)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u' '))
            return false;
    return true;
}

// Signs a statement of the journal may hold outside its literals.
bool EstSignePermis(QStringView Signe)
{
    static const QSet<QString> signes{QStringLiteral("("), QStringLiteral(")"),  QStringLiteral(","),  QStringLiteral("."),
                                      QStringLiteral("="), QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<>"),
                                      QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("!="), QStringLiteral("+"),
                                      QStringLiteral("-"), QStringLiteral("*"),  QStringLiteral("/"),  QStringLiteral("%"),
                                      QStringLiteral("&"), QStringLiteral(";")};
    return signes.contains(Signe.toString());
}

QString TAnalyseSynchro::Nom(qsizetype i) const
{
    const QStringView t = Texte(i);
    switch (Genre(i)) {
    case TSqlTokenKind::Word: return t.toString().toUpper();
    case TSqlTokenKind::String: return TSqlTokens::StringValue(t).toUpper();
    case TSqlTokenKind::QuotedName: return t.mid(1, t.size() - 2).toString().toUpper();
    default: return QString();
    }
}

qsizetype TAnalyseSynchro::Fermante(qsizetype i) const
{
    const qsizetype fin = FJetons.ClosingParenthesis(FSignif[size_t(i)]);
    const auto k = std::lower_bound(FSignif.begin(), FSignif.end(), fin);
    return fin < 0 || k == FSignif.end() || *k != fin ? -1 : qsizetype(k - FSignif.begin());
}

bool TAnalyseSynchro::Jetons(QString& Motif)
{
    if (FJetons.Text().size() > KLongueurMax) {
        Motif = QStringLiteral("instruction trop longue");
        return false;
    }
    for (qsizetype k = 0; k < FJetons.Count(); ++k) {
        const TSqlToken& j = FJetons[k];
        const QStringView t = FJetons.TokenText(k);
        switch (j.Kind) {
        case TSqlTokenKind::Blank:
            // Only the blanks every engine reads as blanks.
            for (const QChar c : t)
                if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') {
                    Motif = QStringLiteral("caractère de contrôle dans l'instruction");
                    return false;
                }
            continue;
        case TSqlTokenKind::Comment:
            Motif = QStringLiteral("commentaire dans l'instruction");
            return false;
        case TSqlTokenKind::Parameter:
            Motif = QStringLiteral("paramètre dans l'instruction");
            return false;
        case TSqlTokenKind::DateLiteral:
            // MySQL reads "#" as the start of a comment.
            if (FLecture == TLectureSynchro::MySQL) {
                Motif = QStringLiteral("date entre dièses non admise");
                return false;
            }
            break;
        case TSqlTokenKind::QuotedName:
            if (j.Closed && !EstNomSimple(t.mid(1, t.size() - 2))) {
                Motif = QStringLiteral("nom %1 non admis : lettres, chiffres, _ et blancs seulement").arg(t.toString());
                return false;
            }
            break;
        case TSqlTokenKind::String:
            for (const QChar c : t)
                if (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') {
                    Motif = QStringLiteral("caractère de contrôle dans l'instruction");
                    return false;
                }
            break;
        case TSqlTokenKind::Symbol:
            if (!EstSignePermis(t)) {
                const QChar c = t.front();
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    Motif = QStringLiteral("caractère de contrôle dans l'instruction");
                else if (c == u'@')
                    Motif = QStringLiteral("variable du serveur non admise");
                else if (c == u'#')
                    Motif = QStringLiteral("commentaire dans l'instruction");
                else
                    Motif = QStringLiteral("caractère \"%1\" non admis").arg(t.toString());
                return false;
            }
            break;
        case TSqlTokenKind::Word:
        case TSqlTokenKind::Number:
            break;
        }
        if (!j.Closed) {
            Motif = QStringLiteral("guillemet non fermé");
            return false;
        }
        FSignif.push_back(k);
    }
    // One statement: a ";" only at the end.
    for (qsizetype i = 0; i < Nb(); ++i)
        if (EstSigne(i, u";")) {
            for (qsizetype k = i + 1; k < Nb(); ++k)
                if (!EstSigne(k, u";")) {
                    Motif = QStringLiteral("plusieurs instructions");
                    return false;
                }
            FSignif.resize(size_t(i));
            break;
        }
    if (FSignif.empty()) {
        Motif = QStringLiteral("instruction vide");
        return false;
    }
    // Two texts side by side, whatever blanks part them, are one text for MySQL ('%' 'a%b' is one
    // LIKE pattern, as long as the statement allows): Jet has no such form.
    for (qsizetype i = 1; i < Nb(); ++i)
        if (Genre(i) == TSqlTokenKind::String && Genre(i - 1) == TSqlTokenKind::String) {
            Motif = QStringLiteral("textes accolés non admis");
            return false;
        }
    return true;
}

bool TAnalyseSynchro::Forme(QString& Motif)
{
    // UPDATE t ..., INSERT INTO t, DELETE FROM t, DELETE * FROM t, DELETE t.* FROM t.
    bool ok = false;
    if (EstMot(0, u"UPDATE") || (EstMot(0, u"INSERT") && EstMot(1, u"INTO")) || (EstMot(0, u"DELETE") && EstMot(1, u"FROM")))
        ok = true;
    else if (EstMot(0, u"DELETE") && EstSigne(1, u"*") && EstMot(2, u"FROM"))
        ok = true;
    else if (EstMot(0, u"DELETE") && EstNom(1) && Genre(1) != TSqlTokenKind::String && EstSigne(2, u".") && EstSigne(3, u"*")
             && EstMot(4, u"FROM") && EstNom(5) && Nom(1) == Nom(5))
        ok = true;
    if (!ok)
        Motif = QStringLiteral("seules UPDATE, INSERT INTO et DELETE FROM sont admises");
    return ok;
}

bool TAnalyseSynchro::Reference(qsizetype i, qsizetype& Suite, QString& Motif)
{
    if (EstSigne(i, u"(")) {
        if (FProfondeur >= KProfondeurMax) {
            Motif = QStringLiteral("parenthèses trop imbriquées");
            return false;
        }
        const qsizetype fin = Fermante(i);
        if (fin < 0) {
            Motif = QStringLiteral("parenthèse non fermée");
            return false;
        }
        // A sub-query where a table stands (a derived table) would let a statement build a
        // text from the values of another row of its own, as often as it nests them. Otherwise
        // a table or a list of tables in parentheses, read as a list of its own.
        if (EstMot(i + 1, u"SELECT")) {
            Motif = QStringLiteral("table dérivée (sous-requête à la place d'une table) non admise");
            return false;
        }
        ++FProfondeur;
        const bool lue = Liste(i + 1, Motif);
        --FProfondeur;
        if (!lue)
            return false;
        Suite = fin + 1;
    } else {
        if (!EstNom(i) || (Genre(i) == TSqlTokenKind::Word && EstMotClause(Mot(i)))) {
            Motif = QStringLiteral("nom de table attendu");
            return false;
        }
        if (EstSigne(i + 1, u".")) {
            Motif = QStringLiteral("nom de table qualifié");
            return false;
        }
        const QString table = Nom(i);
        if (!EstTableDossierSynchro(table)) {
            Motif = QStringLiteral("table \"%1\" non autorisée").arg(table);
            return false;
        }
        if (!FTables.contains(table))
            FTables << table;
        FPlacesTables.insert(i);
        Suite = i + 1;
    }
    // The alias.
    if (EstMot(Suite, u"AS"))
        ++Suite;
    if (Suite < Nb() && Genre(Suite) != TSqlTokenKind::Symbol && EstNom(Suite)
        && !(Genre(Suite) == TSqlTokenKind::Word && (EstMotClause(Mot(Suite)) || EstMotAvantTable(Mot(Suite)))))
        ++Suite;
    return true;
}

bool TAnalyseSynchro::Liste(qsizetype i, QString& Motif)
{
    qsizetype k = 0;
    if (!Reference(i, k, Motif))
        return false;
    // The rest of the list at this depth: each comma starts a table; the list ends at a clause
    // of the statement, at the ")" that closes its depth, or at the end.
    int profondeur = 0;
    while (k < Nb()) {
        if (EstSigne(k, u"(")) {
            ++profondeur;
        } else if (EstSigne(k, u")")) {
            if (--profondeur < 0)
                return true;
        } else if (profondeur == 0) {
            if (EstSigne(k, u",")) {
                qsizetype s = 0;
                if (!Reference(k + 1, s, Motif))
                    return false;
                k = s;
                continue;
            }
            if (Genre(k) == TSqlTokenKind::Word && EstFinDeListe(Mot(k)))
                return true;
        }
        ++k;
    }
    return true;
}

bool TAnalyseSynchro::Fonctions(QString& Motif)
{
    for (qsizetype i = 0; i + 1 < Nb(); ++i) {
        if (!EstSigne(i + 1, u"(") || FPlacesTables.contains(i))
            continue;
        if (Genre(i) == TSqlTokenKind::Word) {
            const QString m = Mot(i);
            // S.F(...): a function of another schema, whatever its name.
            if (EstSigne(i - 1, u".")) {
                Motif = QStringLiteral("fonction qualifiée \"%1\" non admise").arg(m);
                return false;
            }
            // Jet's own functions MySQL does not know: the translation left them (a DATEVALUE of
            // no literal it reads), and the server would refuse the row at every integration.
            if (FLecture == TLectureSynchro::MySQL && EstFonctionJetSeule(m)) {
                Motif = QStringLiteral("fonction %1 non traduite pour MySQL").arg(m);
                return false;
            }
            // The Jet stand-in runs Jet's functions, and its "&", "+", "-", "*" and "/" and the
            // value a column is given, under names of its own.
            static const QSet<QString> operateursJet{QStringLiteral("JET_CAT"),    QStringLiteral("JET_PLUS"),
                                                     QStringLiteral("JET_MOINS"),  QStringLiteral("JET_OPPOSE"),
                                                     QStringLiteral("JET_FOIS"),   QStringLiteral("JET_DIV"),
                                                     QStringLiteral("JET_VALEUR")};
            const bool jet = FLecture == TLectureSynchro::SQLite && m.startsWith(QLatin1String("JET_"));
            if (EstMotAvantParenthese(m) || EstFonctionPermise(jet ? m.mid(4) : m) || (jet && operateursJet.contains(m))
                || (FLecture == TLectureSynchro::MySQL && EstFonctionMySQLTraduite(m)))
                continue;
            Motif = QStringLiteral("fonction \"%1\" non autorisée").arg(m);
            return false;
        }
        if (Genre(i) == TSqlTokenKind::QuotedName || Genre(i) == TSqlTokenKind::String) {
            Motif = QStringLiteral("fonction %1 non autorisée").arg(Texte(i).toString());
            return false;
        }
    }
    return true;
}

// Whether token i ends a value (a binary operator may follow it).
bool FinDeValeur(TSqlTokenKind Genre, QStringView Texte)
{
    switch (Genre) {
    case TSqlTokenKind::Number:
    case TSqlTokenKind::String:
    case TSqlTokenKind::QuotedName:
    case TSqlTokenKind::DateLiteral:
    case TSqlTokenKind::Word: return true;
    case TSqlTokenKind::Symbol: return Texte == u")";
    default: return false;
    }
}

bool TAnalyseSynchro::Mesure(QString& Motif) const
{
    int operateurs = 0, appels = 0, profondeur = 0;
    for (qsizetype i = 0; i < Nb(); ++i) {
        if (EstSigne(i, u"(")) {
            if (++profondeur > KParenthesesMax) {
                Motif = QStringLiteral("parenthèses trop imbriquées");
                return false;
            }
            if (i > 0 && Genre(i - 1) == TSqlTokenKind::Word && !EstMotAvantParenthese(Mot(i - 1)))
                ++appels;
        } else if (EstSigne(i, u")")) {
            --profondeur;
        } else if (EstSigne(i, u"&") || EstSigne(i, u"+") || EstSigne(i, u"||") || EstSigne(i, u"*") || EstSigne(i, u"/")
                   || EstSigne(i, u"%") || EstMot(i, u"MOD") || EstMot(i, u"DIV") || EstMot(i, u"LIKE")
                   || (EstSigne(i, u"-") && i > 0 && FinDeValeur(Genre(i - 1), Texte(i - 1)))) {
            ++operateurs;
        }
    }
    if (Nb() > KElementsMax) {
        Motif = QStringLiteral("instruction trop complexe : plus de %1 éléments").arg(KElementsMax);
        return false;
    }
    if (operateurs > KOperateursMax) {
        Motif = QStringLiteral("instruction trop complexe : plus de %1 opérateurs").arg(KOperateursMax);
        return false;
    }
    if (appels > KAppelsMax) {
        Motif = QStringLiteral("instruction trop complexe : plus de %1 appels de fonctions").arg(KAppelsMax);
        return false;
    }
    return true;
}

bool TAnalyseSynchro::Portee(QString& Motif) const
{
    for (qsizetype i = 0; i < Nb(); ++i) {
        const QStringView t = Texte(i);
        const TSqlTokenKind g = Genre(i);
        // "T.5x" is read here as a name and a number, by a server as the table 5x of the schema T.
        if (g == TSqlTokenKind::Word && t.startsWith(u'.')) {
            Motif = QStringLiteral("nom \"%1\" qualifié par un point non admis").arg(t.toString());
            return false;
        }
        if (g == TSqlTokenKind::Number && t.startsWith(u'.') && i > 0 && FSignif[size_t(i)] == FSignif[size_t(i - 1)] + 1
            && Genre(i - 1) != TSqlTokenKind::Symbol && FinDeValeur(Genre(i - 1), Texte(i - 1))) {
            Motif = QStringLiteral("nombre \"%1\" accolé à un nom non admis").arg(t.toString());
            return false;
        }
        if (g == TSqlTokenKind::Number && t.startsWith(u'.') && EstSigne(i - 1, u")")) {
            Motif = QStringLiteral("nombre \"%1\" accolé à une parenthèse non admis").arg(t.toString());
            return false;
        }
        if (EstSigne(i, u".") && i + 1 < Nb()
            && (Genre(i + 1) == TSqlTokenKind::Number || (Genre(i + 1) == TSqlTokenKind::Word && Texte(i + 1).front().isDigit()))) {
            Motif = QStringLiteral("nom \"%1\" commençant par un chiffre après un point non admis").arg(Texte(i + 1).toString());
            return false;
        }
        // NEXT VALUE FOR s, PREVIOUS VALUE FOR s: a sequence's value, moved or read.
        if ((EstMot(i, u"NEXT") || EstMot(i, u"PREVIOUS")) && EstMot(i + 1, u"VALUE")) {
            Motif = QStringLiteral("valeur de séquence non admise");
            return false;
        }
    }
    return true;
}

bool TAnalyseSynchro::Motifs(QString& Motif) const
{
    int likes = 0;
    for (qsizetype i = 0; i < Nb(); ++i) {
        // MySQL's text: the translation writes each LIKE as a REGEXP of a literal expression.
        if (FLecture == TLectureSynchro::MySQL && EstMot(i, u"REGEXP")) {
            if (++likes > KLikesMax) {
                Motif = QStringLiteral("instruction trop complexe : plus de %1 LIKE").arg(KLikesMax);
                return false;
            }
            const qsizetype s = i + 2;
            if (i + 1 >= Nb() || Genre(i + 1) != TSqlTokenKind::String || EstSigne(s, u"&") || EstSigne(s, u"+") || EstSigne(s, u"-")
                || EstSigne(s, u"*") || EstSigne(s, u"/") || EstSigne(s, u"%") || EstSigne(s, u"||") || EstSigne(s, u"^")
                || EstMot(s, u"MOD") || EstMot(s, u"DIV") || EstMot(s, u"COLLATE")) {
                Motif = QStringLiteral("REGEXP sans expression littérale non admis");
                return false;
            }
            continue;
        }
        if (!EstMot(i, u"LIKE"))
            continue;
        if (++likes > KLikesMax) {
            Motif = QStringLiteral("instruction trop complexe : plus de %1 LIKE").arg(KLikesMax);
            return false;
        }
        // The literal must be the whole pattern: an operator after it would take it in.
        const qsizetype s = i + 2;
        if (i + 1 >= Nb() || Genre(i + 1) != TSqlTokenKind::String
            || EstSigne(s, u"&") || EstSigne(s, u"+") || EstSigne(s, u"-") || EstSigne(s, u"*") || EstSigne(s, u"/")
            || EstSigne(s, u"%") || EstSigne(s, u"||") || EstSigne(s, u"^") || EstMot(s, u"MOD") || EstMot(s, u"DIV")
            || EstMot(s, u"COLLATE")) {
            Motif = QStringLiteral("LIKE sans motif littéral non admis");
            return false;
        }
        const QString motif = TSqlTokens::StringValue(Texte(i + 1));
        if (motif.size() > KMotifLikeMax) {
            Motif = QStringLiteral("motif LIKE de plus de %1 caractères non admis").arg(KMotifLikeMax);
            return false;
        }
        // "*" or "%" inside the pattern makes a server try every way to cut the text.
        for (qsizetype k = 1; k + 1 < motif.size(); ++k)
            if (motif[k] == u'*' || motif[k] == u'%') {
                Motif = QStringLiteral("motif LIKE \"%1\" non admis : \"*\" ou \"%\" au début ou à la fin seulement").arg(motif);
                return false;
            }
        if (EstMot(i + 2, u"ESCAPE")) {
            Motif = QStringLiteral("LIKE ... ESCAPE non admis");
            return false;
        }
    }
    return true;
}

bool TAnalyseSynchro::DatesLitterales(QString& Motif) const
{
    const auto refuser = [&](const QString& Date) {
        Motif = QStringLiteral("date %1 non admise : les dates vont de l'an 100 à 9999").arg(Date);
        return false;
    };
    for (qsizetype i = 0; i < Nb(); ++i) {
        double jours = 0;
        if (Genre(i) == TSqlTokenKind::DateLiteral) {
            const QStringView t = Texte(i);
            if (TJetSql::LireDateJet(t.mid(1, t.size() - 2).toString(), jours) && std::isfinite(jours) && std::fabs(jours) < 1e7
                && !DateEcrivableJet(QDate(1899, 12, 30).addDays(qint64(std::trunc(jours)))))
                return refuser(t.toString());
        } else if (EstMot(i, u"DATEVALUE") && EstSigne(i + 1, u"(") && i + 2 < Nb() && Genre(i + 2) == TSqlTokenKind::String
                   && EstSigne(i + 3, u")")) {
            if (LireDateTexteJet(TSqlTokens::StringValue(Texte(i + 2)), jours) && std::isfinite(jours) && std::fabs(jours) < 1e7
                && !DateEcrivableJet(QDate(1899, 12, 30).addDays(qint64(std::trunc(jours)))))
                return refuser(QStringLiteral("DATEVALUE(%1)").arg(Texte(i + 2).toString()));
        } else if (EstMot(i, u"DATESERIAL") && EstSigne(i + 1, u"(")) {
            // Three whole numbers, each with its sign.
            double v[3] = {};
            qsizetype k = i + 2;
            bool litteraux = true;
            for (int n = 0; n < 3 && litteraux; ++n) {
                double signe = 1;
                if (EstSigne(k, u"-") || EstSigne(k, u"+")) {
                    signe = EstSigne(k, u"-") ? -1 : 1;
                    ++k;
                }
                bool ok = false;
                v[n] = k < Nb() && Genre(k) == TSqlTokenKind::Number ? signe * Texte(k).toString().toDouble(&ok) : 0;
                litteraux = ok && EstSigne(k + 1, n < 2 ? u"," : u")");
                k += 2;
            }
            QDate d;
            if (litteraux && (!DateSerialJet(v[0], v[1], v[2], d) || !DateEcrivableJet(d))) {
                Motif = QStringLiteral("date DATESERIAL(%1, %2, %3) non admise : les dates vont de l'an 100 à 9999")
                            .arg(v[0])
                            .arg(v[1])
                            .arg(v[2]);
                return false;
            }
        }
    }
    return true;
}

bool TAnalyseSynchro::NullCalcule(QString& Motif) const
{
    // The rewriting reads comparisons after the first WHERE (before it, "=" sets a value).
    qsizetype where = 0;
    while (where < Nb() && !EstMot(where, u"WHERE"))
        ++where;
    for (qsizetype i = where; i + 2 < Nb(); ++i)
        if ((EstSigne(i, u"=") || EstSigne(i, u"<>")) && EstMot(i + 1, u"NULL")
            && (EstSigne(i + 2, u"+") || EstSigne(i + 2, u"-") || EstSigne(i + 2, u"*") || EstSigne(i + 2, u"/")
                || EstSigne(i + 2, u"&") || EstSigne(i + 2, u"%") || EstMot(i + 2, u"MOD"))) {
            Motif = QStringLiteral("comparaison à NULL suivi d'un opérateur non admise");
            return false;
        }
    return true;
}

bool TAnalyseSynchro::NomsDansValues(QString& Motif) const
{
    static const QSet<QString> motsValeurs{QStringLiteral("NULL"), QStringLiteral("TRUE"),  QStringLiteral("FALSE"),
                                           QStringLiteral("AND"),  QStringLiteral("OR"),    QStringLiteral("NOT"),
                                           QStringLiteral("XOR"),  QStringLiteral("IS"),    QStringLiteral("LIKE"),
                                           QStringLiteral("IN"),   QStringLiteral("BETWEEN"), QStringLiteral("MOD"),
                                           QStringLiteral("DIV")};
    for (qsizetype i = 0; i < Nb(); ++i) {
        if (!EstMot(i, u"VALUES") && !EstMot(i, u"VALUE"))
            continue;
        // MySQL's function VALUES(column) of ON DUPLICATE KEY UPDATE is no list of values.
        if (EstSigne(i - 1, u"=") || EstSigne(i - 1, u",") || EstSigne(i - 1, u"(") || EstSigne(i - 1, u"+"))
            continue;
        // The lists after it, "(...), (...)".
        for (qsizetype k = i + 1; EstSigne(k, u"(");) {
            const qsizetype fin = Fermante(k);
            if (fin < 0)
                return true;   // an open parenthesis is refused elsewhere
            for (qsizetype m = k + 1; m < fin; ++m) {
                if (EstSigne(m, u"(") && EstMot(m + 1, u"SELECT")) {
                    const qsizetype f = Fermante(m);
                    m = f < 0 ? fin : f;
                    continue;
                }
                if (Genre(m) == TSqlTokenKind::QuotedName
                    || (Genre(m) == TSqlTokenKind::Word && !EstSigne(m + 1, u"(") && !motsValeurs.contains(Mot(m)))) {
                    Motif = QStringLiteral("nom %1 dans une liste de VALUES non admis").arg(Texte(m).toString());
                    return false;
                }
            }
            k = EstSigne(fin + 1, u",") ? fin + 2 : Nb();
        }
    }
    return true;
}

bool TAnalyseSynchro::Analyser(QString& Motif)
{
    if (!Jetons(Motif) || !Forme(Motif))
        return false;
    if (FLecture == TLectureSynchro::Jet
        && (!Mesure(Motif) || !DatesLitterales(Motif) || !NomsDansValues(Motif) || !NullCalcule(Motif)))
        return false;
    if (!Portee(Motif) || !Motifs(Motif))
        return false;
    for (qsizetype i = 0; i < Nb(); ++i) {
        const TSqlTokenKind g = Genre(i);
        // "%" is no operator of Jet (SQLite and MySQL would take it as a remainder); MOD rounds
        // its operands half to even on Jet, where a server takes their fractions: both refused,
        // naming the operator, rather than computed otherwise on one engine. ("\" is no sign the
        // journal admits.)
        if (FLecture == TLectureSynchro::Jet && (EstSigne(i, u"%") || EstMot(i, u"MOD"))) {
            Motif = QStringLiteral("opérateur \"%1\" non admis : les deux moteurs ne le calculent pas comme Jet")
                        .arg(EstSigne(i, u"%") ? QStringLiteral("%") : QStringLiteral("MOD"));
            return false;
        }
        // INTERVAL is written by the translation for MySQL only: Jet knows no such word.
        if (g == TSqlTokenKind::Word
            && (EstMotInterdit(Mot(i)) || (FLecture != TLectureSynchro::MySQL && (Mot(i) == u"INTERVAL" || Mot(i) == u"REGEXP")))) {
            Motif = QStringLiteral("mot \"%1\" non autorisé").arg(Mot(i));
            return false;
        }
        // A name of three parts reaches another base.
        if (EstNom(i) && EstSigne(i + 1, u".") && EstNom(i + 2) && EstSigne(i + 3, u".")) {
            Motif = QStringLiteral("nom \"%1\" qualifié par une base").arg(Nom(i + 2));
            return false;
        }
        if (g != TSqlTokenKind::Word || !EstMotAvantTable(Mot(i)))
            continue;
        // "ON DUPLICATE KEY UPDATE col = ..." names columns.
        if (EstMot(i, u"UPDATE") && EstMot(i - 1, u"KEY"))
            continue;
        if (!Liste(i + 1, Motif))
            return false;
    }
    return Fonctions(Motif);
}

} // namespace

const QStringList& TablesDossierSynchro()
{
    static const QStringList tables = [] {
        QStringList l{
            QStringLiteral("ANALYTIQUE"),         QStringLiteral("ARCHIVAGE"),
            QStringLiteral("AUTRE_COMPTE_HT"),    QStringLiteral("BALANCE"),
            QStringLiteral("CLE_REPARTITION"),    QStringLiteral("COMPTE"),
            QStringLiteral("COMPTE_DEREVISE"),    QStringLiteral("COMPTE_STOCK"),
            QStringLiteral("CYCLE_VAL_SURV"),     QStringLiteral("ECHEANCE"),
            QStringLiteral("ECRITURE"),           QStringLiteral("HISTO_LIGNE_ECRITURE"),
            QStringLiteral("JOURNAL"),            QStringLiteral("KWE_BANQUE"),
            QStringLiteral("KWE_BANQUE_INFO"),    QStringLiteral("KWE_BANQUE_LIGNE"),
            QStringLiteral("KWE_BANQUE_RELEVE"),  QStringLiteral("LETTRE"),
            QStringLiteral("LIGNE_ECRITURE"),     QStringLiteral("LIGNE_REPARTITION"),
            QStringLiteral("LIGNE_TVA_DECAISSEMENT"), QStringLiteral("LIGNE_TVA_ENCAISSEMENT"),
            QStringLiteral("NOTES_TIERS"),        QStringLiteral("PARAMETRE"),
            QStringLiteral("REGROUPEMENT"),       QStringLiteral("RELEVE_BQ"),
            QStringLiteral("SECTION_ANA"),        QStringLiteral("SECTION_ANA_REV"),
            QStringLiteral("TACHE"),              QStringLiteral("TIERS"),
            QStringLiteral("UNITE"),              QStringLiteral("UNITE_COMPTE"),
        };
        l.sort();
        return l;
    }();
    return tables;
}

bool EstTableDossierSynchro(const QString& Table)
{
    const QString t = Table.toUpper();
    const QStringList& l = TablesDossierSynchro();
    return std::binary_search(l.begin(), l.end(), t);
}

bool ControlerInstructionSynchro(const QString& Base, const QString& Requete, QString& Motif)
{
    Motif.clear();
    if (Base.trimmed().compare(QLatin1String("DB_D_COMPTA"), Qt::CaseInsensitive) != 0) {
        Motif = QStringLiteral("base \"%1\" non autorisée").arg(Base);
        return false;
    }
    return ControlerTexteMoteurSynchro(Requete, TLectureSynchro::Jet, Motif);
}

bool ControlerTexteMoteurSynchro(const QString& Texte, TLectureSynchro Lecture, QString& Motif, QStringList* Tables)
{
    Motif.clear();
    TAnalyseSynchro a(Texte, Lecture);
    const bool ok = a.Analyser(Motif);
    if (Tables)
        *Tables = a.Tables();
    return ok;
}

bool LireCommentaireCPLC(const QString& Commentaire, QChar& Genre, QString& Compte)
{
    Genre = QChar();
    Compte.clear();
    if (Commentaire.isEmpty())
        return false;
    Genre = Commentaire.at(0);
    const qsizetype separateur = Commentaire.indexOf(QChar(0x00A7));
    Compte = separateur >= 0 ? Commentaire.mid(separateur + 1) : Commentaire.mid(1);
    return true;
}

int NumeroEcritureCCOR(const QString& Commentaire)
{
    bool ok = false;
    const int n = Commentaire.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QString RequeteSuppressionSynchro(const QList<int>& Codes)
{
    if (Codes.isEmpty())
        return QString();
    QStringList l;
    for (int c : Codes)
        l << QString::number(c);
    return QStringLiteral("DELETE FROM SYNCHRO_ENREG WHERE SE_CODE IN (%1)").arg(l.join(QStringLiteral(", ")));
}
