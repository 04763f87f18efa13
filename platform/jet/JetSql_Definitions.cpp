// Table and index definitions of Jet SQL for SQLite: column types with their sizes, Jet's text
// order and counters; indexes named after their table.
#include "platform/jet/JetSql.h"
#include "platform/jet/JetSql_Interne.h"

#include "platform/db/DB.h"

#include <QRegularExpression>
#include <QStringList>

namespace jetsql {

namespace {

// A constraint's name without its brackets or quotes; "PrimaryKey" when it has none.
QString NomContrainte(const QString& Ecrit)
{
    QString n = Ecrit.trimmed();
    if (n.size() >= 2 && ((n.front() == u'[' && n.back() == u']') || (n.front() == u'"' && n.back() == u'"')))
        n = n.mid(1, n.size() - 2);
    return n.isEmpty() ? QStringLiteral("PrimaryKey") : n;
}

// The counter's type when it is the table's primary key: the row id's key, named.
QString CleDuCompteur(const QString& Nom)
{
    return QStringLiteral("INTEGER CONSTRAINT [%1] PRIMARY KEY AUTOINCREMENT").arg(QString(Nom).remove(u']'));
}

// ---------------------------------------------------------------------------------------------
// Table definitions

// A number column holds numbers only, as in Jet: a text its type does not read as a number (the
// column's affinity has made every number text a number) or bytes are refused.
QString NombreSeulement(const QString& Colonne)
{
    return QStringLiteral(" CHECK (typeof(%1) NOT IN ('text', 'blob'))").arg(Colonne);
}

// A number column holds the values its type reads back, as Jet refuses the others (an overflow):
// the integers of its width, an amount of the currency's range. Checked apart from the kind of
// value, so that a refusal says which of the two the value broke (TJetBase names the column).
QString NombreBorne(const QString& Colonne, const char* Min, const char* Max)
{
    return NombreSeulement(Colonne)
           + QStringLiteral(" CHECK (%1 BETWEEN %2 AND %3)").arg(Colonne, QLatin1String(Min), QLatin1String(Max));
}

// A whole-number column holds what rounds, half to even as Jet rounds, into its width: from
// Min - 0.5 (Min even: it rounds to Min) to below Max + 0.5 (Max odd: it rounds to Max + 1), so
// that 255.4 goes into a BYTE as 255 and -0.5 as 0. The base's triggers store the rounded value
// (TJetBase::SynchroniserCleNonNulle).
QString EntierBorne(const QString& Colonne, qint64 Min, qint64 Max)
{
    return NombreSeulement(Colonne)
           + QStringLiteral(" CHECK (%1 >= %2 AND %1 < %3)")
                 .arg(Colonne, QString::number(double(Min) - 0.5, 'f', 1), QString::number(double(Max) + 0.5, 'f', 1));
}

// A Yes/No column takes what Jet takes: a number of a Double's range, or the texts "Yes", "No",
// "True", "False", "On", "Off" (any case, blanks ignored) and a blank text, which the base's
// triggers store as No or Yes; another text (a date, "abc", "0x10", "Inf"), a text the column's
// affinity made an infinity ("1e400") or bytes are refused.
QString OuiNonSeulement(const QString& Colonne)
{
    return QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'real', 'null') AND %1 BETWEEN -1.7976931348623157e308 AND "
                          "1.7976931348623157e308 OR upper(replace(%1, ' ', '')) IN ('', 'YES', 'NO', 'TRUE', 'FALSE', 'ON', "
                          "'OFF') AND typeof(%1) = 'text')")
        .arg(Colonne);
}

// A date column holds a date of Jet's range as days since 30/12/1899: a text (a date written as
// text, which would read back as the null date) or bytes are refused, and so is a number outside
// the years 100 to 9999.
QString DateSeulement(const QString& Colonne)
{
    return QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'real', 'null')) CHECK (%1 > -657435 AND %1 < 2958466)")
        .arg(Colonne);
}

// One column definition of CREATE TABLE or ALTER TABLE ADD, tokens [de, a).
QString TraduireColonne(const TSqlTokens& t, qsizetype de, qsizetype a, const QString& s)
{
    const qsizetype nom = t.Next(de - 1);
    if (nom >= a || (!EstNom(t, nom) && t[nom].Kind != TSqlTokenKind::Word))
        Refuser(QStringLiteral("colonne"), s);
    const QString nomColonne = t.TokenText(nom).toString();
    const qsizetype type = t.Next(nom);
    if (type >= a)
        return t.Slice(nom, a);
    QString taille;
    qsizetype suite = t.Next(type);
    if (t.IsSymbol(suite, u"(")) {
        const qsizetype f = t.ClosingParenthesis(suite);
        if (f < 0 || f >= a)
            Refuser(QStringLiteral("taille de colonne"), s);
        taille = t.Slice(t.Next(suite), f).trimmed();
        suite = f + 1;
    }
    QString reste = suite < a ? t.Slice(suite, a).trimmed() : QString();
    const QString motType = t.TokenText(type).toString().toUpper();
    auto contient = [&](const char* mot) {
        return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(mot)),
                                  QRegularExpression::CaseInsensitiveOption)
            .match(reste)
            .hasMatch();
    };
    QString typeSQLite;
    if (motType == u"TEXT" || motType == u"CHAR" || motType == u"VARCHAR" || motType == u"CHARACTER"
        || motType == u"STRING" || motType == u"NVARCHAR" || motType == u"NCHAR") {
        bool ok = false;
        const int n = taille.isEmpty() ? 255 : taille.toInt(&ok);
        if (!taille.isEmpty() && (!ok || n <= 0))
            Refuser(QStringLiteral("taille de texte"), s);
        typeSQLite = QStringLiteral("TEXT(%1) COLLATE JET CHECK (length(%2) <= %1)").arg(n).arg(nomColonne);
    } else if (motType == u"MEMO" || motType == u"LONGTEXT" || motType == u"LONGCHAR" || motType == u"NOTE"
               || motType == u"NTEXT") {
        typeSQLite = QStringLiteral("LONGTEXT COLLATE JET");
    } else if (motType == u"COUNTER" || motType == u"AUTOINCREMENT" || motType == u"IDENTITY") {
        // The counter is the row id; a PRIMARY KEY written on it is said by naming the row id's
        // own key, so that the table's definition still shows it.
        static const QRegularExpression pk(QStringLiteral("(\\bCONSTRAINT\\s+(\\[[^\\]]*\\]|\"[^\"]*\"|\\S+)\\s+)?\\bPRIMARY\\s+KEY\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto cle = pk.match(reste);
        reste.remove(pk);
        typeSQLite = cle.hasMatch() ? CleDuCompteur(NomContrainte(cle.captured(2)))
                                    : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    } else if (motType == u"YESNO" || motType == u"BIT" || motType == u"LOGICAL" || motType == u"LOGICAL1"
               || motType == u"BOOLEAN") {
        // A Yes/No column never holds Null: a Null written there is stored as No, as Jet stores
        // it, instead of refusing the row.
        typeSQLite = QStringLiteral("YESNO") + OuiNonSeulement(nomColonne);
        if (!contient("NULL"))
            typeSQLite += QStringLiteral(" NOT NULL ON CONFLICT REPLACE");
        if (!contient("DEFAULT"))
            typeSQLite += QStringLiteral(" DEFAULT 0");
    } else if (motType == u"BYTE" || motType == u"TINYINT" || motType == u"INTEGER1") {
        typeSQLite = QStringLiteral("BYTE") + EntierBorne(nomColonne, 0, 255);
    } else if (motType == u"SHORT" || motType == u"SMALLINT" || motType == u"INTEGER2") {
        typeSQLite = QStringLiteral("SHORT") + EntierBorne(nomColonne, -32768, 32767);
    } else if (motType == u"LONG" || motType == u"INT" || motType == u"INTEGER" || motType == u"INTEGER4") {
        typeSQLite = QStringLiteral("LONG") + EntierBorne(nomColonne, -2147483648LL, 2147483647LL);
    } else if (motType == u"CURRENCY" || motType == u"MONEY") {
        // Read back as an amount: a whole number of units, or a float rounded to 1/10000, up
        // to the largest that the currency holds (922337203685477.5807), the last float
        // below it being 922337203685477.5.
        typeSQLite = QStringLiteral("CURRENCY") + NombreBorne(nomColonne, "-922337203685477.5", "922337203685477.5");
    } else if (motType == u"DOUBLE" || motType == u"FLOAT" || motType == u"FLOAT8" || motType == u"NUMBER"
               || motType == u"NUMERIC" || motType == u"REAL" || motType == u"SINGLE" || motType == u"FLOAT4"
               || motType == u"DECIMAL") {
        // Beyond a Double's range Jet raises an overflow: no infinity is stored.
        typeSQLite = QStringLiteral("DOUBLE") + NombreBorne(nomColonne, "-1.7976931348623157e308", "1.7976931348623157e308");
    } else if (motType == u"DATETIME" || motType == u"DATE" || motType == u"TIME" || motType == u"TIMESTAMP") {
        typeSQLite = QStringLiteral("DATETIME") + DateSeulement(nomColonne);
    } else if (motType == u"BINARY" || motType == u"VARBINARY" || motType == u"LONGBINARY" || motType == u"IMAGE"
               || motType == u"OLEOBJECT" || motType == u"GENERAL") {
        typeSQLite = QStringLiteral("LONGBINARY");
    } else if (motType == u"GUID") {
        typeSQLite = QStringLiteral("GUID");
    } else {
        Refuser(QStringLiteral("type de colonne %1").arg(motType), s);
    }
    QString r = nomColonne + u' ' + typeSQLite;
    if (!reste.isEmpty())
        r += u' ' + reste;
    return r;
}

} // namespace

std::vector<std::pair<qsizetype, qsizetype>> ElementsListe(const TSqlTokens& t, qsizetype ouvrante, qsizetype fermante)
{
    std::vector<std::pair<qsizetype, qsizetype>> elements;
    qsizetype debut = ouvrante + 1;
    int profondeur = 0;
    for (qsizetype k = ouvrante + 1; k <= fermante; ++k) {
        if (t.IsSymbol(k, u"(")) {
            ++profondeur;
            continue;
        }
        if (k < fermante && !(profondeur == 0 && t.IsSymbol(k, u","))) {
            if (t.IsSymbol(k, u")"))
                --profondeur;
            continue;
        }
        elements.emplace_back(debut, k);
        debut = k + 1;
    }
    return elements;
}

bool EstContrainteTable(const TSqlTokens& t, qsizetype i)
{
    return t.IsWord(i, u"CONSTRAINT") || t.IsWord(i, u"PRIMARY") || t.IsWord(i, u"UNIQUE")
        || t.IsWord(i, u"FOREIGN") || t.IsWord(i, u"CHECK");
}

QString TraduireCreateTable(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype p0 = t.Next(-1);
    const qsizetype nom = t.Next(t.Next(p0));
    const qsizetype ouvrante = t.Next(nom);
    if (!EstNom(t, nom) || !t.IsSymbol(ouvrante, u"("))
        return s;
    const qsizetype fermante = t.ClosingParenthesis(ouvrante);
    if (fermante < 0)
        Refuser(QStringLiteral("parenthèses"), s);
    QStringList elements;
    QString compteur;
    qsizetype elementCompteur = -1;
    for (const auto& [debut, k] : ElementsListe(t, ouvrante, fermante)) {
        const qsizetype premier = t.Next(debut - 1);
        if (EstContrainteTable(t, premier)) {
            QString element = t.Slice(premier, k).trimmed();
            // A primary key on the counter alone is the counter's own: its name goes to the
            // counter's definition.
            static const QRegularExpression cle(QStringLiteral("PRIMARY\\s+KEY\\s*\\(\\s*\\[?([^\\]\\s)]+)\\]?\\s*\\)$"),
                                                QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression nom(QStringLiteral("^CONSTRAINT\\s+(\\[[^\\]]*\\]|\"[^\"]*\"|\\S+)"),
                                                QRegularExpression::CaseInsensitiveOption);
            const auto m = cle.match(element);
            if (m.hasMatch() && !compteur.isEmpty() && m.captured(1).compare(compteur, Qt::CaseInsensitive) == 0)
                elements[elementCompteur].replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                                                  CleDuCompteur(NomContrainte(nom.match(element).captured(1))));
            else
                elements << element;
        } else {
            const QString colonne = TraduireColonne(t, debut, k, s);
            if (colonne.contains(QStringLiteral("AUTOINCREMENT"))) {
                compteur = NomSimple(t, premier);
                elementCompteur = elements.size();
            }
            elements << colonne;
        }
    }
    return t.Slice(0, ouvrante) + u'(' + elements.join(QStringLiteral(", ")) + u')';
}

QString TraduireAlterTable(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype p0 = t.Next(-1);
    const qsizetype nom = t.Next(t.Next(p0));
    const qsizetype action = t.Next(nom);
    const qsizetype fin = FinInstruction(t);
    if (!EstNom(t, nom))
        Refuser(QStringLiteral("ALTER TABLE"), s);
    const QString table = t.TokenText(nom).toString();
    qsizetype suite = t.Next(action);
    if (t.IsWord(action, u"ADD")) {
        if (t.IsWord(suite, u"CONSTRAINT")) {
            const qsizetype nomContrainte = t.Next(suite);
            const qsizetype genre = t.Next(nomContrainte);
            qsizetype colonnes = t.Next(genre);
            if (t.IsWord(genre, u"PRIMARY"))
                colonnes = t.Next(colonnes);   // KEY
            else if (!t.IsWord(genre, u"UNIQUE"))
                Refuser(QStringLiteral("contrainte"), s);
            if (!t.IsSymbol(colonnes, u"("))
                Refuser(QStringLiteral("contrainte"), s);
            const qsizetype fermante = t.ClosingParenthesis(colonnes);
            if (fermante < 0)
                Refuser(QStringLiteral("contrainte"), s);
            return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 %3")
                .arg(NomJet(TJetSql::NomIndexSQLite(NomSimple(t, nom), NomSimple(t, nomContrainte))), table,
                     t.IsWord(genre, u"PRIMARY") ? t.Slice(colonnes, fermante) + QStringLiteral(" /*PRIMARY*/)")
                                                 : t.Slice(colonnes, fermante + 1));
        }
        if (t.IsWord(suite, u"COLUMN"))
            suite = t.Next(suite);
        const QString colonne = TraduireColonne(t, suite, fin + 1, s);
        if (colonne.contains(QStringLiteral("AUTOINCREMENT")))
            Refuser(QStringLiteral("compteur ajouté à une table"), s);
        return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, colonne);
    }
    if (t.IsWord(action, u"DROP")) {
        if (t.IsWord(suite, u"CONSTRAINT") && EstNom(t, t.Next(suite)))
            return QStringLiteral("DROP INDEX IF EXISTS %1")
                .arg(NomJet(TJetSql::NomIndexSQLite(NomSimple(t, nom), NomSimple(t, t.Next(suite)))));
        if (t.IsWord(suite, u"COLUMN"))
            suite = t.Next(suite);
        return QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, t.Slice(suite, fin + 1));
    }
    Refuser(QStringLiteral("ALTER TABLE"), s);
}

QString TraduireCreateIndex(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype p0 = t.Next(-1);
    qsizetype k = t.Next(p0);
    bool unique = false;
    if (t.IsWord(k, u"UNIQUE")) {
        unique = true;
        k = t.Next(k);
    }
    const qsizetype nom = t.Next(k);   // after INDEX
    const qsizetype on = t.Next(nom);
    const qsizetype table = t.Next(on);
    const qsizetype ouvrante = t.Next(table);
    if (!EstNom(t, nom) || !t.IsWord(on, u"ON") || !EstNom(t, table) || !t.IsSymbol(ouvrante, u"("))
        Refuser(QStringLiteral("CREATE INDEX"), s);
    const qsizetype fermante = t.ClosingParenthesis(ouvrante);
    if (fermante < 0)
        Refuser(QStringLiteral("CREATE INDEX"), s);
    const qsizetype with = t.Next(fermante);
    bool primaire = false;
    if (t.IsWord(with, u"WITH")) {
        for (qsizetype m = t.Next(with); m <= FinInstruction(t); m = t.Next(m))
            if (t.IsWord(m, u"PRIMARY"))
                primaire = true;
    }
    // A primary index is marked inside its column list, where the file keeps it.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 %4")
        .arg(unique || primaire ? QStringLiteral("UNIQUE ") : QString(),
             NomJet(TJetSql::NomIndexSQLite(NomSimple(t, table), NomSimple(t, nom))), t.TokenText(table).toString(),
             primaire ? t.Slice(ouvrante, fermante) + QStringLiteral(" /*PRIMARY*/)") : t.Slice(ouvrante, fermante + 1));
}

QString TraduireDropIndex(const QString& s)
{
    const TSqlTokens t(s);
    const qsizetype nom = t.Next(t.Next(t.Next(-1)));
    const qsizetype on = t.Next(nom);
    const qsizetype table = t.Next(on);
    if (!EstNom(t, nom) || !t.IsWord(on, u"ON") || !EstNom(t, table))
        Refuser(QStringLiteral("DROP INDEX"), s);
    return QStringLiteral("DROP INDEX %1").arg(NomJet(TJetSql::NomIndexSQLite(NomSimple(t, table), NomSimple(t, nom))));
}

} // namespace jetsql
