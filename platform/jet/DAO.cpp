#include "platform/jet/DAO.h"
#include "platform/jet/DAO_Interne.h"

#include "platform/db/SqlTokenizer.h"
#include "platform/jet/JetSql.h"
#include "platform/jet/JetSql_Interne.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace dao {

// Quotes a name for SQL that goes straight to SQLite, doubling the quotes inside it: a"b gives
// "a""b". Statements passed to Executer or Lire take NomJet instead.
QString Nom(const QString& n)
{
    return u'"' + QString(n).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A value as a literal in single quotes, for the queries that compare or store names in
// sqlite_master and MSysRelations.
QString Texte(const QString& s)
{
    return TSqlTokens::Quote(s, u'\'');
}

// Rows of a SQLite statement run as it is (schema queries), every value as text.
std::vector<QStringList> Requete(TJetBase& base, const QString& sql)
{
    // Held to the end, so that sqlite3_errmsg still speaks of this statement and not of another
    // thread's. RenameTableDef and others call here with the lock already taken, so it must be one
    // that the same thread can take again.
    std::lock_guard garde(base.Verrou());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(base.Connexion(), sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("%1 : %2").arg(QString::fromUtf8(sqlite3_errmsg(base.Connexion())), sql));
    std::vector<QStringList> lignes;
    // The loop stops on the last row and on an error alike; sqlite3_finalize below tells the two
    // apart.
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList l;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // A NULL comes back as a null pointer and becomes a null QString, so callers see NULL
            // and empty text alike through isEmpty().
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            l << (t ? QString::fromUtf8(t) : QString());
        }
        lignes.push_back(l);
    }
    // Returns the error of the last step, if there was one: a read that fails halfway raises and
    // its partial rows are dropped.
    const int rc = sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("%1 : %2").arg(QString::fromUtf8(sqlite3_errmsg(base.Connexion())), sql));
    return lignes;
}

} // namespace dao

using namespace dao;

namespace {

// Keeps SQLite's own tables (sqlite_sequence) and the MSys ones (MSysRelations) out of the lists
// and out of TableDef, which reports them as not found.
bool EstSysteme(const QString& table)
{
    return table.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive)
        || table.startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive);
}

// The items of a CREATE TABLE: (column name or empty for a table constraint, text).
std::vector<std::pair<QString, QString>> ElementsTable(const QString& sql)
{
    // Works on tokens rather than on characters, so that a comma or parenthesis inside a quoted
    // name or a default does not split an item. A text without a closed list gives no items.
    const TSqlTokens t(sql);
    std::vector<std::pair<QString, QString>> elements;
    qsizetype ouvrante = 0;
    while (ouvrante < t.Count() && !t.IsSymbol(ouvrante, u"("))
        ++ouvrante;
    const qsizetype fermante = t.ClosingParenthesis(ouvrante);
    if (fermante < 0)
        return elements;
    for (const auto& [debut, k] : jetsql::ElementsListe(t, ouvrante, fermante)) {
        // Starting one before debut lets Next return the token at debut itself.
        const qsizetype premier = t.Next(debut - 1);
        const QString texte = t.Slice(debut, k).trimmed();
        QString colonne;
        // A constraint keeps an empty column name, by which SupprimerCleDeclaree tells it from a
        // column.
        if (!jetsql::EstContrainteTable(t, premier)) {
            const QStringView n = t.TokenText(premier);
            if (n.startsWith(u'['))
                colonne = n.mid(1, n.size() - 2).toString();
            else if (t[premier].Kind == TSqlTokenKind::String || t[premier].Kind == TSqlTokenKind::QuotedName)
                colonne = TSqlTokens::StringValue(n);
            else
                colonne = n.toString();
        }
        elements.emplace_back(colonne, texte);
    }
    return elements;
}

// Recognises the check that DefinitionChampJet and SetFieldProperties write. CHECK ("Code" <> '')
// matches; CHECK ("Code" <> '' AND "N" > 0) does not, since the closing parenthesis must follow
// the empty text.
bool InterditVide(const QString& definition)
{
    static const QRegularExpression verif(QStringLiteral("CHECK\\s*\\([^()]*<>\\s*''\\s*\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return verif.match(definition).hasMatch();
}

// A column's DEFAULT of SQLite written back as a Jet expression.
QString DefautJet(const QString& defaut)
{
    // A column without a default has NULL in table_info, which Requete gives as an empty string.
    if (defaut.isEmpty())
        return QString();
    const TSqlTokens t(defaut);
    // Only a lone text literal changes its quotes, 'abc' becoming "abc"; a number or an expression
    // is returned as SQLite stores it.
    if (t.Count() == 1 && t[0].Kind == TSqlTokenKind::String)
        return TSqlTokens::Quote(TSqlTokens::StringValue(t.TokenText(0)), u'"');
    return defaut;
}

// The column definition without its NOT NULL, DEFAULT and empty-text check.
QString DefinitionSansProprietes(const QString& definition)
{
    // Blanks the unwanted tokens and keeps the others, so that a key or another check on the
    // column survives. "Code" TEXT(10) NOT NULL DEFAULT 'A' CHECK ("Code" <> '') becomes "Code"
    // TEXT(10), to which SetFieldProperties adds the new properties.
    const TSqlTokens t(definition);
    TSqlRewriter r(t);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t.IsWord(k, u"NOT") && t.IsWord(t.Next(k), u"NULL")) {
            // Runs from NOT to NULL, so that whatever tokens lie between them go too.
            for (qsizetype m = k; m <= t.Next(k); ++m)
                r[m].clear();
            // Left on the last token cleared: the loop's own increment moves past it.
            k = t.Next(k);
        } else if (t.IsWord(k, u"DEFAULT")) {
            // The value is an optional sign and one token, or a group in parentheses: for DEFAULT
            // -5, v moves from the sign to 5; for DEFAULT (1 + 2), it ends on the closing
            // parenthesis.
            qsizetype v = t.Next(k);
            if (t.IsSymbol(v, u"-") || t.IsSymbol(v, u"+"))
                v = t.Next(v);
            if (t.IsSymbol(v, u"(")) {
                const qsizetype f = t.ClosingParenthesis(v);
                // A parenthesis that never closes takes the rest of the definition with it.
                v = f < 0 ? t.Count() - 1 : f;
            }
            for (qsizetype m = k; m <= v && m < t.Count(); ++m)
                r[m].clear();
            k = v;
        } else if (t.IsWord(k, u"CHECK") && t.IsSymbol(t.Next(k), u"(")) {
            const qsizetype f = t.ClosingParenthesis(t.Next(k));
            // Any other CHECK is a rule of the table and stays in the definition.
            if (f > 0 && InterditVide(t.Slice(k, f + 1))) {
                for (qsizetype m = k; m <= f; ++m)
                    r[m].clear();
                k = f;
            }
        }
    }
    return r.Result().simplified();
}

// The Jet type name for a field's declaration. Single and double share DOUBLE, so a field made as
// dbSingle is read back as dbDouble. A text of no given size takes 255, and an unknown type raises
// rather than being declared as something else.
QString TypeJet(const TDAOField& c)
{
    switch (c.Type) {
    case dbBoolean: return QStringLiteral("YESNO");
    case dbByte: return QStringLiteral("BYTE");
    case dbInteger: return QStringLiteral("SHORT");
    case dbLong: return (c.Attributes & dbAutoIncrField) ? QStringLiteral("COUNTER") : QStringLiteral("LONG");
    case dbCurrency: return QStringLiteral("CURRENCY");
    case dbSingle:
    case dbDouble: return QStringLiteral("DOUBLE");
    case dbDate: return QStringLiteral("DATETIME");
    case dbText: return QStringLiteral("TEXT(%1)").arg(c.Size > 0 ? c.Size : 255);
    case dbLongBinary: return QStringLiteral("LONGBINARY");
    case dbMemo: return QStringLiteral("MEMO");
    case dbGUID: return QStringLiteral("GUID");
    default: throw EDatabaseError(QStringLiteral("Type de champ %1 non géré").arg(c.Type));
    }
}

// A DEFAULT clause from a Jet expression: a literal as it is, anything else in parentheses.
QString ClauseDefaut(const QString& defaut)
{
    // Translated first: the checks below must see the text that really goes into the definition.
    const QString sqlite = TJetSql::VersSQLite(defaut).trimmed();
    const TSqlTokens t(sqlite);
    // One expression: it may not close the definition's parentheses, start another column or
    // comment the rest of the definition out.
    int profondeur = 0;
    // With the parenthesis counted before the test, "1) , (2" is refused as soon as the depth
    // falls to -1. "0, X LONG" is refused at its comma, at depth 0, while the comma of "f(1, 2)"
    // passes at depth 1.
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t.IsSymbol(k, u"("))
            ++profondeur;
        else if (t.IsSymbol(k, u")"))
            --profondeur;
        if (profondeur < 0 || (profondeur == 0 && (t.IsSymbol(k, u",") || t.IsSymbol(k, u";")))
            || t[k].Kind == TSqlTokenKind::Comment)
            throw EDatabaseError(QStringLiteral("Valeur par défaut incorrecte : %1").arg(defaut));
    }
    // A parenthesis left open would swallow the rest of the CREATE TABLE.
    if (profondeur != 0)
        throw EDatabaseError(QStringLiteral("Valeur par défaut incorrecte : %1").arg(defaut));
    // SQLite takes a literal or a signed number bare after DEFAULT but wants an expression in
    // parentheses: -5 has two tokens and gives DEFAULT -5, while 1+1 gives DEFAULT (1+1).
    const bool simple = t.Count() == 1 || (t.Count() == 2 && (t.IsSymbol(0, u"-") || t.IsSymbol(0, u"+")));
    return QStringLiteral(" DEFAULT ") + (simple ? sqlite : u'(' + sqlite + u')');
}

} // namespace

// The position in Fields, ignoring case as Jet names do, or -1; callers must test it before they
// index the vector.
int TDAOTableDef::IndiceChamp(const QString& Nom) const
{
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(Nom, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Index names are those that DefinitionTable gives, without the table's prefix; -1 when there is
// none.
int TDAOTableDef::IndiceIndex(const QString& Nom) const
{
    for (size_t i = 0; i < Indexes.size(); ++i)
        if (Indexes[i].Name.compare(Nom, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// ---- Recordset ----

QVariant TDAORecordset::Value(const QString& Champ) const
{
    // Tested first, since FPosition is used below to index the rows and is out of range at the
    // end.
    if (Eof())
        throw EDatabaseError(QStringLiteral("Aucun enregistrement en cours."));
    // When two columns of a join bear the same name, the first one is returned.
    for (qsizetype c = 0; c < FResultat.Colonnes.size(); ++c)
        if (FResultat.Colonnes[c].compare(Champ, Qt::CaseInsensitive) == 0)
            return FResultat.Lignes[static_cast<size_t>(FPosition)].at(c);
    throw EDatabaseError(QStringLiteral("Élément non trouvé dans cette collection : %1").arg(Champ));
}

// Lets the engine evaluate the criterion: the source's rows are numbered from 1, filtered, and the
// lowest rank becomes the position. The rank is applied to the rows already held in FResultat,
// which relies on the source giving the same rows in the same order as at the opening.
void TDAORecordset::FindFirst(const QString& Critere)
{
    const TJetResultat r = FBase->Lire(
        QStringLiteral("SELECT KWE_RANG FROM (SELECT *, ROW_NUMBER() OVER () AS KWE_RANG FROM (%1)) WHERE %2 ORDER BY KWE_RANG")
            .arg(FSource, Critere));
    FNoMatch = r.Lignes.empty();
    // Ranks start at 1 and positions at 0, so rank 3 gives position 2. Without a match the current
    // record does not move.
    if (!FNoMatch)
        FPosition = r.Lignes.front().at(0).toLongLong() - 1;
}

// ---- Database ----

void TDAODatabase::Execute(const QString& Requete)
{
    FLignesTouchees = FBase->Executer(Requete);
}

// Opens a table or a query and reads its rows at once; the source text is kept because FindFirst
// queries it again as a subquery.
TDAORecordset TDAODatabase::OpenRecordset(const QString& Source)
{
    TDAORecordset r;
    r.FBase = FBase;
    const QString s = Source.trimmed();
    // A text with a space is taken for a query, one without for a table name: Clients is quoted by
    // NomJet after SELECT * FROM. A name already in brackets, such as [Code postal], may hold a
    // space, hence the test on its first character. An empty source is passed on as it is.
    r.FSource = (s.contains(u' ') || s.isEmpty()) && !s.startsWith(u'[') ? s : QStringLiteral("SELECT * FROM ") + (s.startsWith(u'[') ? s : NomJet(s));
    r.FResultat = FBase->Lire(r.FSource);
    return r;
}

QStringList TDAODatabase::TableNames() const
{
    QStringList noms;
    // Same filter and order as TableDefs, so a position from IndiceTable fits both lists.
    for (const QStringList& l : Requete(*FBase, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")))
        if (!EstSysteme(l[0]))
            noms.append(l[0]);
    return noms;
}

std::vector<TDAOTableDef> TDAODatabase::TableDefs() const
{
    std::vector<TDAOTableDef> tables;
    for (const QStringList& l : Requete(*FBase, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")))
        if (!EstSysteme(l[0]))
            tables.push_back(DefinitionTable(l[0], l[1]));
    return tables;
}

TDAOTableDef TDAODatabase::DefinitionTable(const QString& NomTable, const QString& Sql) const
{
    TDAOTableDef def;
    def.Name = NomTable;
    const auto elements = ElementsTable(Sql);
    // Searched in the whole text; the column itself is settled below by its INTEGER type and its
    // place in the key, SQLite allowing AUTOINCREMENT on an INTEGER PRIMARY KEY only.
    const bool compteur = Sql.contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    // The columns of table_info: 0 cid, 1 name, 2 type, 3 notnull, 4 default, 5 place in the
    // primary key (0 outside it).
    for (const QStringList& c : Requete(*FBase, QStringLiteral("PRAGMA table_info(%1)").arg(Nom(def.Name)))) {
        TDAOField f;
        f.Name = c[1];
        const QString type = c[2].toUpper();
        // TEXT(50) gives a text of size 50. Bare TEXT fails this pattern and takes 255 below.
        static const QRegularExpression texte(QStringLiteral("^TEXT\\((\\d+)\\)"));
        const auto m = texte.match(type);
        f.Size = 0;
        if (m.hasMatch()) {
            f.Type = dbText;
            f.Size = m.captured(1).toInt();
        } else if (type == u"TEXT") {
            f.Type = dbText;
            f.Size = 255;
        } else if (type.startsWith(u"LONGTEXT")) {
            f.Type = dbMemo;
        } else if (type.startsWith(u"YESNO")) {
            f.Type = dbBoolean;
        } else if (type == u"BYTE") {
            f.Type = dbByte;
        } else if (type == u"SHORT") {
            f.Type = dbInteger;
        } else if (type == u"LONG" || type == u"INTEGER") {
            f.Type = dbLong;
            // All three are needed: an INTEGER key without AUTOINCREMENT stays a plain dbLong.
            if (type == u"INTEGER" && c[5] == u"1" && compteur)
                f.Attributes |= dbAutoIncrField;
        } else if (type == u"CURRENCY") {
            f.Type = dbCurrency;
        } else if (type == u"DOUBLE") {
            f.Type = dbDouble;
        } else if (type == u"DATETIME") {
            f.Type = dbDate;
        } else if (type == u"LONGBINARY") {
            f.Type = dbLongBinary;
        } else if (type == u"GUID") {
            f.Type = dbGUID;
        } else {
            // A type that none of the tests knows is shown as text with size 0, which TypeJet
            // would write as TEXT(255).
            f.Type = dbText;
        }
        // SetFieldProperties puts NOT NULL on a yes/no column whatever the caller asks, so it is
        // not reported as the field's own requirement.
        f.Required = c[3] == u"1" && f.Type != dbBoolean;
        // Likewise, the DEFAULT 0 of a yes/no column is the one SetFieldProperties adds when none
        // is given: it is reported as no default.
        f.DefaultValue = f.Type == dbBoolean && c[4] == u"0" ? QString() : DefautJet(c[4]);
        for (const auto& [colonne, definition] : elements)
            if (colonne.compare(f.Name, Qt::CaseInsensitive) == 0)
                f.AllowZeroLength = !InterditVide(definition);
        def.Fields.push_back(f);
    }
    // The name of a key declared as a table constraint, recognised by the parenthesis after KEY. A
    // counter's key has AUTOINCREMENT there instead and is handled at the end.
    static const QRegularExpression contrainte(QStringLiteral("CONSTRAINT\\s+\"?([^\"\\s]+)\"?\\s+PRIMARY\\s+KEY\\s*\\("),
                                               QRegularExpression::CaseInsensitiveOption);
    const auto nomCle = contrainte.match(Sql);
    // The columns of index_list: 0 rank, 1 name, 2 unique, 3 origin (c for CREATE INDEX, u for a
    // UNIQUE constraint, pk for the primary key).
    for (const QStringList& i : Requete(*FBase, QStringLiteral("PRAGMA index_list(%1)").arg(Nom(def.Name)))) {
        TDAOIndex index;
        index.Unique = i[2] == u"1";
        const QString origine = i[3];
        if (origine == u"pk") {
            // The file's own name for this index is an automatic one, so the constraint's name is
            // shown, or PrimaryKey when none is matched.
            index.Name = nomCle.hasMatch() ? nomCle.captured(1) : QStringLiteral("PrimaryKey");
            index.Primary = true;
        } else {
            index.Name = i[1];
            // Index names are unique in the whole SQLite file but only within their table in Jet,
            // hence the prefix: Clients_ParNom on the table Clients is shown as ParNom.
            const QString prefixe = def.Name + u'_';
            if (index.Name.startsWith(prefixe, Qt::CaseInsensitive))
                index.Name = index.Name.mid(prefixe.size());
            const auto sql = Requete(*FBase, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = %1").arg(Texte(i[1])));
            // SQLite keeps the text of CREATE INDEX with its comments, so the mark survives there.
            // The index of a UNIQUE constraint has a NULL text and is never primary.
            index.Primary = !sql.empty() && sql.front().at(0).contains(QStringLiteral("/*PRIMARY*/"));
        }
        // index_xinfo: seqno, cid, name, desc, coll, key (key 0: the row id the file adds).
        for (const QStringList& c : Requete(*FBase, QStringLiteral("PRAGMA index_xinfo(%1)").arg(Nom(i[1])))) {
            if (c[5] != u"1")
                continue;
            index.Fields << c[2];
            // Kept in step with Fields: one entry for each column.
            index.Descending << (c[3] == u"1");
        }
        def.Indexes.push_back(index);
    }
    // A primary key on the counter alone is the row id's own key: no index of the file
    // holds it, the counter's definition names it.
    static const QRegularExpression cleCompteur(
        QStringLiteral("CONSTRAINT\\s+\"((?:[^\"]|\"\")*)\"\\s+PRIMARY\\s+KEY\\s+AUTOINCREMENT"),
        QRegularExpression::CaseInsensitiveOption);
    const auto cle = cleCompteur.match(Sql);
    // Stops the counter from giving the table a second primary index when one was already found.
    const bool avecPrimaire = std::any_of(def.Indexes.begin(), def.Indexes.end(), [](const TDAOIndex& i) { return i.Primary; });
    if (cle.hasMatch() && !avecPrimaire)
        for (const TDAOField& f : def.Fields)
            if (f.Attributes & dbAutoIncrField) {
                TDAOIndex index;
                // The pattern captures the name with its inner quotes still doubled.
                index.Name = cle.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
                index.Primary = index.Unique = true;
                index.Fields << f.Name;
                // Placed first, before the indexes the file really holds. No index in
                // sqlite_master stands behind this entry.
                def.Indexes.insert(def.Indexes.begin(), index);
                break;
            }
    return def;
}

int TDAODatabase::IndiceTable(const QString& NomTable) const
{
    const QStringList noms = TableNames();
    for (qsizetype i = 0; i < noms.size(); ++i)
        if (noms[i].compare(NomTable, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Builds only the definition asked for, and returns it with the name as the file spells it;
// callers use that spelling for exact comparisons in sqlite_master. An unknown table raises.
TDAOTableDef TDAODatabase::TableDef(const QString& NomTable) const
{
    for (const QStringList& l : Requete(*FBase, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")))
        if (!EstSysteme(l[0]) && l[0].compare(NomTable, Qt::CaseInsensitive) == 0)
            return DefinitionTable(l[0], l[1]);
    throw EDatabaseError(QStringLiteral("Élément non trouvé dans cette collection : %1").arg(NomTable));
}

namespace {

// One column of a CREATE TABLE or ADD COLUMN, in Jet SQL. Whether it is required comes apart from
// the field, because AppendField may have to leave NOT NULL out.
QString DefinitionChampJet(const TDAOField& c, bool requis)
{
    QString d = NomJet(c.Name) + u' ' + TypeJet(c);
    if (requis)
        d += QStringLiteral(" NOT NULL");
    if (!c.DefaultValue.isEmpty())
        d += ClauseDefaut(c.DefaultValue);
    // Must keep a form that InterditVide matches, or the field would be read back as accepting
    // empty text.
    if (!c.AllowZeroLength && (c.Type == dbText || c.Type == dbMemo))
        d += QStringLiteral(" CHECK (%1 <> '')").arg(NomJet(c.Name));
    return d;
}

} // namespace

void TDAODatabase::AppendTableDef(const TDAOTableDef& Table)
{
    if (Table.Fields.empty())
        throw EDatabaseError(QStringLiteral("La table %1 n'a aucun champ.").arg(Table.Name));
    QStringList champs;
    for (const TDAOField& c : Table.Fields)
        champs << DefinitionChampJet(c, c.Required);
    FBase->Executer(QStringLiteral("CREATE TABLE %1 (%2)").arg(NomJet(Table.Name), champs.join(QStringLiteral(", "))));
    // Indexes come after the table they name; the primary key is among them, as an index with
    // Primary set.
    for (const TDAOIndex& i : Table.Indexes)
        AppendIndex(Table.Name, i);
}

void TDAODatabase::DeleteTableDef(const QString& NomTable)
{
    // Relations go first, whether the table is on their main or their foreign side, so that none
    // is left naming a dropped table.
    for (const TDAORelation& r : Relations())
        if (r.Table.compare(NomTable, Qt::CaseInsensitive) == 0 || r.ForeignTable.compare(NomTable, Qt::CaseInsensitive) == 0)
            DeleteRelation(r.Name);
    FBase->Executer(QStringLiteral("DROP TABLE %1").arg(NomJet(NomTable)));
}

void TDAODatabase::RenameTableDef(const QString& NomTable, const QString& NouveauNom)
{
    // Read before the change, for the stored spelling of the old name: the index prefix and the
    // relations are matched against it.
    const TDAOTableDef avant = TableDef(NomTable);
    std::lock_guard garde(FBase->Verrou());
    // A savepoint, unlike BEGIN, also works inside a transaction the caller has open. The table,
    // its indexes and the relations change together or not at all.
    FBase->ExecuterSQLite(QStringLiteral("SAVEPOINT KWE_RENOMMER"));
    try {
        // SQLite puts the new table name into the stored index definitions itself but leaves the
        // names of the indexes alone.
        FBase->ExecuterSQLite(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Nom(avant.Name), Nom(NouveauNom)));
        // Indexes carry their table's name.
        for (const QStringList& i : Requete(*FBase, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = %1 AND sql IS NOT NULL")
                                                       .arg(Texte(NouveauNom)))) {
            // From Clients to Tiers, Clients_ParNom becomes Tiers_ParNom. With the old prefix left
            // on, DefinitionTable would no longer strip it and the index would change its name for
            // callers.
            const QString prefixe = avant.Name + u'_';
            if (!i[0].startsWith(prefixe, Qt::CaseInsensitive))
                continue;
            const QString nouveau = NouveauNom + u'_' + i[0].mid(prefixe.size());
            QString sql = i[1];
            const qsizetype p = sql.indexOf(Nom(i[0]));
            // A definition that does not spell the name in this quoted form cannot be edited here:
            // the index is kept under its old name.
            if (p < 0)
                continue;
            sql.replace(p, Nom(i[0]).size(), Nom(nouveau));
            FBase->ExecuterSQLite(QStringLiteral("DROP INDEX %1").arg(Nom(i[0])));
            FBase->ExecuterSQLite(sql);
        }
        // The relations' table may not exist in this base, and an UPDATE on it would then fail the
        // whole renaming.
        if (!Requete(*FBase, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'MSysRelations'")).empty()) {
            FBase->ExecuterSQLite(QStringLiteral("UPDATE MSysRelations SET TABLE_ = %1 WHERE TABLE_ = %2 COLLATE NOCASE")
                                      .arg(Texte(NouveauNom), Texte(avant.Name)));
            FBase->ExecuterSQLite(QStringLiteral("UPDATE MSysRelations SET TABLE_ETRANGERE = %1 WHERE TABLE_ETRANGERE = %2 COLLATE NOCASE")
                                      .arg(Texte(NouveauNom), Texte(avant.Name)));
        }
        FBase->ExecuterSQLite(QStringLiteral("RELEASE KWE_RENOMMER"));
    } catch (...) {
        // ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it closes
        // it.
        FBase->ExecuterSQLite(QStringLiteral("ROLLBACK TO KWE_RENOMMER"));
        FBase->ExecuterSQLite(QStringLiteral("RELEASE KWE_RENOMMER"));
        throw;
    }
    // The triggers that keep its key from Null follow the table; they take its new name.
    FBase->SynchroniserCleNonNulle(NouveauNom);
}

void TDAODatabase::AppendField(const QString& Table, const TDAOField& Champ)
{
    const TDAOTableDef def = TableDef(Table);
    if (def.IndiceChamp(Champ.Name) >= 0)
        throw EDatabaseError(QStringLiteral("Le champ %1 existe déjà dans la table %2.").arg(Champ.Name, Table));
    // SQLite adds a required column only with a default or to an empty table.
    const bool vide = FBase->Lire(QStringLiteral("SELECT COUNT(*) FROM %1").arg(NomJet(def.Name))).Lignes.at(0).at(0).toLongLong() == 0;
    // With rows in the table and no default, the column is added without NOT NULL and reads back
    // as not required. SetFieldProperties can require it once the rows are filled.
    const bool requis = Champ.Required && (vide || !Champ.DefaultValue.isEmpty());
    FBase->Executer(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(NomJet(def.Name), DefinitionChampJet(Champ, requis)));
}

void TDAODatabase::DeleteField(const QString& Table, const QString& Champ)
{
    FBase->Executer(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(NomJet(Table), NomJet(Champ)));
}

void TDAODatabase::RenameField(const QString& Table, const QString& Champ, const QString& NouveauNom)
{
    const TDAOTableDef def = TableDef(Table);
    // Checked before the savepoint opens, so that a wrong name gives the collection's message and
    // not SQLite's.
    if (def.IndiceChamp(Champ) < 0)
        throw EDatabaseError(QStringLiteral("Élément non trouvé dans cette collection : %1").arg(Champ));
    std::lock_guard garde(FBase->Verrou());
    FBase->ExecuterSQLite(QStringLiteral("SAVEPOINT KWE_RENOMMER"));
    try {
        FBase->ExecuterSQLite(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(Nom(def.Name), Nom(Champ), Nom(NouveauNom)));
        // Taken by copy, since the field names are edited before the relation is made again.
        for (TDAORelation r : Relations()) {
            bool change = false;
            // Both sides are tested on their own: in a relation of the table with itself, either
            // or both may name the column.
            for (auto& [champ, etranger] : r.Fields) {
                if (r.Table.compare(def.Name, Qt::CaseInsensitive) == 0 && champ.compare(Champ, Qt::CaseInsensitive) == 0) {
                    champ = NouveauNom;
                    change = true;
                }
                if (r.ForeignTable.compare(def.Name, Qt::CaseInsensitive) == 0 && etranger.compare(Champ, Qt::CaseInsensitive) == 0) {
                    etranger = NouveauNom;
                    change = true;
                }
            }
            if (change) {
                // The name is unchanged, so the old relation must go before the new one is added
                // under it.
                DeleteRelation(r.Name);
                AppendRelation(r);
            }
        }
        FBase->ExecuterSQLite(QStringLiteral("RELEASE KWE_RENOMMER"));
    } catch (...) {
        FBase->ExecuterSQLite(QStringLiteral("ROLLBACK TO KWE_RENOMMER"));
        FBase->ExecuterSQLite(QStringLiteral("RELEASE KWE_RENOMMER"));
        throw;
    }
    // The triggers that keep the table's key and values sound name the column: made again.
    FBase->SynchroniserCleNonNulle(def.Name);
}

// Replaces the stored CREATE TABLE text without touching a row. The new text must therefore keep
// the same columns in the same order, and the caller must have checked that the rows obey any new
// constraint.
void TDAODatabase::EcrireDefinitionTable(const QString& Table, const QString& Sql)
{
    std::lock_guard garde(FBase->Verrou());
    // The version is raised by one below, which makes the connections to the file read the schema
    // again instead of using the definition they hold.
    const int version = Requete(*FBase, QStringLiteral("PRAGMA schema_version")).at(0).at(0).toInt();
    // Takes the write lock at once. SQLite refuses a BEGIN within a transaction, so this must be
    // called outside one.
    FBase->ExecuterSQLite(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Without it SQLite refuses an UPDATE of sqlite_master.
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA writable_schema = ON"));
        FBase->ExecuterSQLite(QStringLiteral("UPDATE sqlite_master SET sql = %1 WHERE type = 'table' AND name = %2").arg(Texte(Sql), Texte(Table)));
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA writable_schema = OFF"));
        FBase->ExecuterSQLite(QStringLiteral("COMMIT"));
    } catch (...) {
        FBase->ExecuterSQLite(QStringLiteral("ROLLBACK"));
        // This is a setting of the connection, which ROLLBACK does not restore: it is switched off
        // apart.
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA writable_schema = OFF"));
        throw;
    }
    // Reads the table through its new definition; quick_check answers with a single row, ok, when
    // it finds nothing.
    const auto controle = Requete(*FBase, QStringLiteral("PRAGMA quick_check(%1)").arg(Nom(Table)));
    if (controle.empty() || controle.front().at(0) != u"ok")
        throw EDatabaseError(QStringLiteral("La définition de la table %1 est incohérente.").arg(Table));
}

// Changes a column's default, NOT NULL and empty-text check, which ALTER TABLE cannot do on an
// existing column. The rows are checked first, then the column's text is rebuilt and the others
// are copied as they stand.
void TDAODatabase::SetFieldProperties(const QString& Table, const QString& Champ, const QString& DefaultValue, bool Required,
                                      bool AllowZeroLength)
{
    const TDAOTableDef def = TableDef(Table);
    const int indice = def.IndiceChamp(Champ);
    if (indice < 0)
        throw EDatabaseError(QStringLiteral("Élément non trouvé dans cette collection : %1").arg(Champ));
    const TDAOField& champ = def.Fields[static_cast<size_t>(indice)];
    const QString nomJet = NomJet(champ.Name);
    // Rewriting the definition tests no row, so existing Nulls must be looked for here, or the
    // table would contradict its own NOT NULL.
    if (Required
        && FBase->Lire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(NomJet(def.Name), nomJet)).Lignes.at(0).at(0).toLongLong() > 0)
        throw EDatabaseError(QStringLiteral("Des enregistrements de la table %1 ont une valeur Null dans le champ %2.").arg(def.Name, champ.Name));
    const bool texte = champ.Type == dbText || champ.Type == dbMemo;
    // The same for empty texts, which matter only for text and memo fields.
    if (!AllowZeroLength && texte
        && FBase->Lire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ''").arg(NomJet(def.Name), nomJet)).Lignes.at(0).at(0).toLongLong() > 0)
        throw EDatabaseError(QStringLiteral("Des enregistrements de la table %1 ont une chaîne vide dans le champ %2.").arg(def.Name, champ.Name));
    const QString sqlTable = Requete(*FBase, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = %1").arg(Texte(def.Name)))
                                 .at(0)
                                 .at(0);
    QStringList elements;
    bool trouve = false;
    for (const auto& [colonne, definition] : ElementsTable(sqlTable)) {
        if (colonne.compare(champ.Name, Qt::CaseInsensitive) != 0) {
            elements << definition;
            continue;
        }
        trouve = true;
        // Stripped, then completed: "Code" TEXT(10) DEFAULT 'A', made required with no default and
        // no empty text, becomes "Code" TEXT(10) NOT NULL CHECK ("Code" <> '').
        QString d = DefinitionSansProprietes(definition);
        // A yes/no column is kept NOT NULL with a default of 0 whatever is asked, which is what
        // DefinitionTable expects when it hides both.
        if (Required || champ.Type == dbBoolean)
            d += QStringLiteral(" NOT NULL");
        if (!DefaultValue.isEmpty())
            d += ClauseDefaut(DefaultValue);
        else if (champ.Type == dbBoolean)
            d += QStringLiteral(" DEFAULT 0");
        // Quoted by Nom and not NomJet: this text goes into sqlite_master without passing through
        // the Jet translation.
        if (!AllowZeroLength && texte)
            d += QStringLiteral(" CHECK (%1 <> '')").arg(Nom(champ.Name));
        elements << d;
    }
    // Reached when the text yields no such column; nothing has been written yet.
    if (!trouve)
        throw EDatabaseError(QStringLiteral("Définition du champ %1 introuvable.").arg(champ.Name));
    const qsizetype ouvrante = sqlTable.indexOf(u'(');
    EcrireDefinitionTable(def.Name, sqlTable.left(ouvrante) + u'(' + elements.join(QStringLiteral(", ")) + u')');
}

void TDAODatabase::AppendIndex(const QString& Table, const TDAOIndex& Index)
{
    if (Index.Fields.isEmpty())
        throw EDatabaseError(QStringLiteral("L'index %1 n'a aucun champ.").arg(Index.Name));
    QStringList champs;
    // value(i) gives false beyond the end of the list, so Descending may be shorter than Fields or
    // empty, as it is for a counter's key.
    for (qsizetype i = 0; i < Index.Fields.size(); ++i)
        champs << NomJet(Index.Fields[i]) + (Index.Descending.value(i) ? QStringLiteral(" DESC") : QString());
    // A primary index is made UNIQUE even if the caller did not set Unique.
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(Index.Unique || Index.Primary ? QStringLiteral("UNIQUE ") : QString(), NomJet(Index.Name), NomJet(Table),
                           champs.join(QStringLiteral(", ")));
    if (Index.Primary)
        sql += QStringLiteral(" WITH PRIMARY");
    FBase->Executer(sql);
}

// The declared key is tried first; a false answer means that nothing was changed and that the
// ordinary DROP INDEX applies.
void TDAODatabase::DeleteIndex(const QString& Table, const QString& Index)
{
    if (!SupprimerCleDeclaree(Table, Index))
        FBase->Executer(QStringLiteral("DROP INDEX %1 ON %2").arg(NomJet(Index), NomJet(Table)));
}

bool TDAODatabase::SupprimerCleDeclaree(const QString& Table, const QString& Index)
{
    // A primary key declared with the table (CREATE TABLE ... CONSTRAINT PrimaryKey PRIMARY KEY)
    // is the file's own index of the table, which DROP INDEX cannot reach: the table's definition
    // loses the key and the file's index becomes an ordinary one (same pages, same entries), which
    // is then dropped. An index of that name made by CREATE INDEX goes the ordinary way.
    const auto existe = [&](const QString& NomIndex) {
        return !Requete(*FBase, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = %1 COLLATE NOCASE").arg(Texte(NomIndex)))
                    .empty();
    };
    if (existe(Table + u'_' + Index))
        return false;   // an ordinary index: the common case, decided without reading the definitions
    const TDAOTableDef def = TableDef(Table);
    const int indice = def.IndiceIndex(Index);
    // Only a primary key can be declared with the table in the way handled here; for any other
    // index DROP INDEX decides.
    if (indice < 0 || !def.Indexes[static_cast<size_t>(indice)].Primary)
        return false;
    const QString nomOrdinaire = def.Name + u'_' + def.Indexes[static_cast<size_t>(indice)].Name;
    // The file's index is about to take this name, so it must be free.
    if (existe(nomOrdinaire))
        return false;
    QString autoIndex;
    for (const QStringList& i : Requete(*FBase, QStringLiteral("PRAGMA index_list(%1)").arg(Nom(def.Name))))
        if (i[3] == u"pk")
            autoIndex = i[1];
    // A key on the counter alone is the row id and has no index in the file, so there is nothing
    // to convert.
    if (autoIndex.isEmpty())
        return false;
    // The key's columns in order, with their direction. They must describe the index exactly,
    // because its pages are kept as they are.
    QStringList colonnes;
    for (const QStringList& c : Requete(*FBase, QStringLiteral("PRAGMA index_xinfo(%1)").arg(Nom(autoIndex))))
        if (c[5] == u"1")
            colonnes << Nom(c[2]) + (c[3] == u"1" ? QStringLiteral(" DESC") : QString());
    const QString sqlTable =
        Requete(*FBase, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = %1").arg(Texte(def.Name))).at(0).at(0);
    // Matches PRIMARY KEY with the CONSTRAINT name before it, if any, whether in brackets, in
    // quotes or bare.
    static const QRegularExpression clePrimaire(QStringLiteral("(\\bCONSTRAINT\\s+(\\[[^\\]]*\\]|\"(?:[^\"]|\"\")*\"|\\S+)\\s+)?\\bPRIMARY\\s+KEY\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    QStringList elements;
    for (const auto& [colonne, definition] : ElementsTable(sqlTable)) {
        // Other table constraints, which do not match, are kept.
        if (colonne.isEmpty() && definition.contains(clePrimaire))
            continue;   // the table constraint
        QString d = definition;
        // Only the key's words go: "Code" LONG PRIMARY KEY NOT NULL keeps its type and its NOT
        // NULL.
        if (!colonne.isEmpty())
            d.remove(clePrimaire);   // a key written on its column
        elements << d.trimmed();
    }
    const qsizetype ouvrante = sqlTable.indexOf(u'(');
    const QString nouvelleTable = sqlTable.left(ouvrante) + u'(' + elements.join(QStringLiteral(", ")) + u')';
    // Written with the mark and the prefixed name of an ordinary primary index, so that it is a
    // valid definition for the row it replaces.
    const QString sqlIndex = QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 /*PRIMARY*/)")
                                 .arg(Nom(nomOrdinaire), Nom(def.Name), colonnes.join(QStringLiteral(", ")));
    std::lock_guard garde(FBase->Verrou());
    const int version = Requete(*FBase, QStringLiteral("PRAGMA schema_version")).at(0).at(0).toInt();
    FBase->ExecuterSQLite(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA writable_schema = ON"));
        FBase->ExecuterSQLite(
            QStringLiteral("UPDATE sqlite_master SET sql = %1 WHERE type = 'table' AND name = %2").arg(Texte(nouvelleTable), Texte(def.Name)));
        // Only the name and the text change: the row still points to the same pages. The text was
        // NULL, as for any index SQLite makes for a constraint.
        FBase->ExecuterSQLite(QStringLiteral("UPDATE sqlite_master SET name = %1, sql = %2 WHERE type = 'index' AND name = %3")
                                  .arg(Texte(nomOrdinaire), Texte(sqlIndex), Texte(autoIndex)));
        // Must follow both updates and precede DROP INDEX: the new version makes this connection
        // read the schema again, and only then is the index an ordinary one that can be dropped.
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA writable_schema = OFF"));
        // In the same transaction, so the key is removed entirely or the old definitions come
        // back.
        FBase->ExecuterSQLite(QStringLiteral("DROP INDEX %1").arg(Nom(nomOrdinaire)));
        FBase->ExecuterSQLite(QStringLiteral("COMMIT"));
    } catch (...) {
        FBase->ExecuterSQLite(QStringLiteral("ROLLBACK"));
        // As in EcrireDefinitionTable, the rollback does not reset this setting.
        FBase->ExecuterSQLite(QStringLiteral("PRAGMA writable_schema = OFF"));
        throw;
    }
    const auto controle = Requete(*FBase, QStringLiteral("PRAGMA quick_check(%1)").arg(Nom(def.Name)));
    if (controle.empty() || controle.front().at(0) != u"ok")
        throw EDatabaseError(QStringLiteral("La définition de la table %1 est incohérente.").arg(def.Name));
    // Without its key, the table's columns take Null again.
    FBase->SynchroniserCleNonNulle(def.Name);
    return true;
}

// ---- Engine ----

QString TDAODBEngine::MotDePasse(const QString& Connect)
{
    // PWD must open the string or follow a semicolon, and its value runs to the next one:
    // ";PWD=abc;X=1" gives abc. Without it the password is a null string.
    static const QRegularExpression pwd(QStringLiteral("(?:^|;)\\s*PWD=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = pwd.match(Connect);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::unique_ptr<TDAODatabase> TDAODBEngine::OpenDatabase(const QString& Chemin, bool Exclusif, bool LectureSeule, const QString& Connect)
{
    return std::make_unique<TDAODatabase>(TJetBase::Ouvrir(Chemin, MotDePasse(Connect), Exclusif, LectureSeule));
}

// Unlike the other calls, takes the password itself and not a connection string; here the
// parameter hides the method of the same name. The new file is closed by nothing here but opened
// again through the ordinary path.
std::unique_ptr<TDAODatabase> TDAODBEngine::CreateDatabase(const QString& Chemin, const QString& MotDePasse)
{
    TJetBase::Creer(Chemin, MotDePasse);
    return std::make_unique<TDAODatabase>(TJetBase::Ouvrir(Chemin, MotDePasse));
}

// The password read from Connect is the only one given, for the source and the destination
// together.
void TDAODBEngine::CompactDatabase(const QString& Source, const QString& Destination, const QString& Connect)
{
    TJetBase::Compacter(Source, Destination, MotDePasse(Connect));
}

void TDAODBEngine::RepairDatabase(const QString& Chemin, const QString& Connect)
{
    TJetBase::Reparer(Chemin, MotDePasse(Connect));
}
