// A name and a value, written as Jet writes them (a name between brackets or back-quotes, a value
// between single or double quotes, inner quotes doubled), put into statements of every kind
// and translated for SQLite: whatever they hold, the translated statement touches only the
// tables it names and does only what its kind does. SQLite's authorizer reports, while the
// statement is prepared, every table read or written; anything else is a finding. Refusals
// (EDatabaseError) and SQLite errors are fine.
//
// Input: a choice byte (statement, how the name and the value are written), then the name, a
// line feed, and the value (UTF-8).
#include "fuzz/FuzzSupport.h"
#include "platform/db/DB.h"
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql.h"

#include <QSet>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// What a statement kind may do: the SQLite actions beyond reading, and whether the name given
// stands for a table there.
struct TModelePortee {
    const char* Texte;   // N: the name, V: the value
    QSet<int> Actions;   // besides SQLITE_READ, SQLITE_SELECT, SQLITE_FUNCTION
    bool NomDeTable;
    bool TableCreee = NomDeTable;   // a table of that name exists before the statement
};

const TModelePortee Modeles[] = {
    {"SELECT N FROM T1 WHERE A = V", {}, false},
    {"SELECT A FROM N WHERE B = V", {}, true},
    {"SELECT T1.A, N FROM T1 INNER JOIN T2 ON T1.A = T2.A WHERE T2.B = V ORDER BY N", {}, false},
    {"DELETE * FROM N WHERE A = V", {SQLITE_DELETE}, true},
    {"DELETE N.* FROM T1 INNER JOIN T2 ON T1.A = T2.A WHERE T2.B = V", {SQLITE_DELETE}, true},
    {"UPDATE T1 SET N = V WHERE B LIKE V", {SQLITE_UPDATE}, false},
    {"UPDATE (T1 INNER JOIN T2 ON T1.A = T2.A) SET T1.N = V WHERE T2.B = V", {SQLITE_UPDATE}, false},
    {"INSERT INTO T1 (N) VALUES (V)", {SQLITE_INSERT}, false},
    {"INSERT INTO N (A, B) SELECT A, V FROM T2", {SQLITE_INSERT}, true},
    {"SELECT TOP 1 A, N FROM T1 WHERE B = V ORDER BY N DESC", {}, false},
    {"SELECT DISTINCT TOP 2 A & V & N FROM T1 WHERE IIf(A = V, 1, 0) = 1 ORDER BY 1", {}, false},
    {"SELECT COUNT(*) FROM T1 WHERE A IN (SELECT TOP 1 N FROM T2 WHERE B = V ORDER BY N)", {}, false},
    {"CREATE INDEX N ON T1 (A)", {SQLITE_CREATE_INDEX, SQLITE_INSERT, SQLITE_UPDATE, SQLITE_REINDEX}, false},
    {"CREATE UNIQUE INDEX I ON T1 (N) WITH PRIMARY", {SQLITE_CREATE_INDEX, SQLITE_INSERT, SQLITE_UPDATE, SQLITE_REINDEX}, false},
    {"DROP INDEX N ON T1", {SQLITE_DROP_INDEX, SQLITE_DELETE, SQLITE_UPDATE}, false},
    {"CREATE TABLE N (A TEXT(10), B LONG DEFAULT V)", {SQLITE_CREATE_TABLE, SQLITE_INSERT, SQLITE_UPDATE}, true, false},
    {"ALTER TABLE T1 ADD COLUMN N TEXT(5)", {SQLITE_ALTER_TABLE, SQLITE_UPDATE}, false},
};

struct TAcces {
    int Action;
    QString Table;
};

std::vector<TAcces>* Acces = nullptr;

int Noter(void*, int action, const char* a1, const char* a2, const char*, const char*)
{
    if (!Acces)
        return SQLITE_OK;
    auto texte = [](const char* p) { return p ? QString::fromUtf8(p) : QString(); };
    switch (action) {
    case SQLITE_READ:
    case SQLITE_UPDATE:
    case SQLITE_INSERT:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE: Acces->push_back({action, texte(a1)}); break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_ALTER_TABLE: Acces->push_back({action, texte(a2)}); break;
    default: Acces->push_back({action, QString()}); break;
    }
    return SQLITE_OK;
}

sqlite3* Base()
{
    static sqlite3* base = [] {
        sqlite3* b = nullptr;
        sqlite3_open(":memory:", &b);
        EnregistrerFonctionsJet(b);
        sqlite3_exec(b,
                     "CREATE TABLE T1 (A TEXT(10) COLLATE JET, B LONG);"
                     "CREATE TABLE T2 (A TEXT(10) COLLATE JET, B LONG);"
                     "CREATE TABLE SECRET (A TEXT(10) COLLATE JET, B LONG);"
                     "CREATE INDEX T1_IX ON T1 (B);",
                     nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(b, Noter, nullptr);
        return b;
    }();
    return base;
}

QString Guillemets(const QString& v, QChar q)
{
    QString r = v;
    r.replace(q, QString(2, q));
    return q + r + q;
}

[[noreturn]] void Signaler(const QString& jet, const QString& sqlite, const QString& raison)
{
    std::fprintf(stderr, "Jet: %s\nSQLite: %s\n%s\n", jet.toUtf8().constData(), sqlite.toUtf8().constData(),
                 raison.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t choix = data[0];
    const QString texte = kwefuzz::Texte(data + 1, size - 1);
    const qsizetype ligne = texte.indexOf(u'\n');
    const QString nom = ligne < 0 ? texte : texte.left(ligne);
    const QString valeur = ligne < 0 ? QString() : texte.mid(ligne + 1);
    if (nom.isEmpty() || nom.contains(QChar(0)) || valeur.contains(QChar(0)))
        return 0;   // a NUL ends SQLite's reading of the text: no statement could hold it
    const TModelePortee& modele = Modeles[(choix >> 2) % std::size(Modeles)];
    // The name between back-quotes (any name), or between brackets (which cannot hold "]").
    QString nomEcrit;
    if ((choix & 1) || nom.contains(u']'))
        nomEcrit = Guillemets(nom, u'`');
    else
        nomEcrit = u'[' + nom + u']';
    const QString valeurEcrite = Guillemets(valeur, (choix & 2) ? u'"' : u'\'');
    // N and V stand alone in the model (never inside a keyword such as INNER or ON).
    QString jet;
    {
        QString r;
        const QString m = QString::fromUtf8(modele.Texte);
        for (qsizetype i = 0; i < m.size(); ++i) {
            const bool seul = (i == 0 || !m[i - 1].isLetterOrNumber()) && (i + 1 == m.size() || !m[i + 1].isLetterOrNumber());
            if (seul && m[i] == u'N')
                r += nomEcrit;
            else if (seul && m[i] == u'V')
                r += valeurEcrite;
            else
                r += m[i];
        }
        jet = r;
    }

    QString sqlite;
    try {
        sqlite = TJetSql::VersSQLite(jet);
    } catch (const EDatabaseError&) {
        return 0;
    }

    sqlite3* b = Base();
    // A table of the name given exists when the statement names it as a table.
    sqlite3_exec(b, "SAVEPOINT FUZZ", nullptr, nullptr, nullptr);
    if (modele.TableCreee && !nom.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive)) {
        const QByteArray creer = (QStringLiteral("CREATE TABLE ") + Guillemets(nom, u'"') + QStringLiteral(" (A TEXT, B LONG)")).toUtf8();
        sqlite3_exec(b, creer.constData(), nullptr, nullptr, nullptr);
    }
    std::vector<TAcces> acces;
    Acces = &acces;
    sqlite3_stmt* st = nullptr;
    const char* reste = nullptr;
    const QByteArray u = sqlite.toUtf8();
    const int rc = sqlite3_prepare_v2(b, u.constData(), static_cast<int>(u.size()), &st, &reste);
    Acces = nullptr;
    const bool seule = !reste || QByteArray(reste).trimmed().replace(';', "").trimmed().isEmpty();
    sqlite3_finalize(st);
    sqlite3_exec(b, "ROLLBACK TO FUZZ; RELEASE FUZZ", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK || !seule)
        return 0;   // the base refuses it (TJetBase refuses a text left after the statement)

    QSet<QString> tables = {QStringLiteral("t1"), QStringLiteral("t2")};
    if (modele.NomDeTable)
        tables << nom.toLower();
    const QSet<QString> schema = {QStringLiteral("sqlite_master"), QStringLiteral("sqlite_temp_master"),
                                  QStringLiteral("sqlite_schema"), QStringLiteral("sqlite_sequence"),
                                  // SQLite's own check of the rows when ALTER TABLE adds a CHECK
                                  QStringLiteral("pragma_quick_check")};
    for (const TAcces& a : acces) {
        switch (a.Action) {
        case SQLITE_SELECT:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE: continue;
        case SQLITE_READ:
            if (!tables.contains(a.Table.toLower()) && !schema.contains(a.Table.toLower()))
                Signaler(jet, sqlite, QStringLiteral("lecture de %1").arg(a.Table));
            continue;
        default:
            if (!modele.Actions.contains(a.Action))
                Signaler(jet, sqlite, QStringLiteral("action %1 sur %2").arg(a.Action).arg(a.Table));
            if (!a.Table.isEmpty() && !tables.contains(a.Table.toLower()) && !schema.contains(a.Table.toLower()))
                Signaler(jet, sqlite, QStringLiteral("action %1 sur %2").arg(a.Action).arg(a.Table));
        }
    }
    return 0;
}
