// Benchmark of the Jet engine: 100,000 rows of 10 columns inserted through the logical database
// in one transaction block (a live query, Append / Post), read back through a dataset, and a
// grouped SUM, and three columns of every row of a keyed copy changed (Edit / Post, in one block);
// beside it the same work through the sqlite3 C library with prepared statements in one
// transaction, as the lower bound. Prints the figures; never fails on a time.
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/jet/JetBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int KRows = 100000;

using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point debut)
{
    return std::chrono::duration<double>(Horloge::now() - debut).count();
}

// This table has no key, so the inserts are timed without index upkeep; the update phase builds
// its own keyed copy, MVTU, with the same columns in the same order.
const char* const KCreation = "CREATE TABLE MVT (MVT_CODE TEXT(10), MVT_LIB TEXT(40), MVT_CPTE TEXT(8), MVT_J1 LONG, "
                              "MVT_J2 LONG, MVT_N1 LONG, MVT_N2 LONG, MVT_M1 DOUBLE, MVT_M2 DOUBLE, MVT_M3 DOUBLE)";

// Durations are in seconds; the two counts are printed beside them to show that both sides went
// through the same amount of data.
struct TTemps {
    double Insertion = 0, Lecture = 0, Somme = 0, Modification = 0;
    int Lignes = 0, Groupes = 0;
};

// Runs four phases on a new base file. The first three queries live in inner blocks that end
// before the clock is read, so their figures include closing the query; the update figure is read
// inside its block and leaves that out.
TTemps ParLaBaseLogique(const QString& dossier)
{
    const QString fichier = QDir(dossier).filePath(QStringLiteral("D_BENCH.MDB"));
    TJetBase::Creer(fichier);
    TJetBase::Ouvrir(fichier)->Executer(QString::fromLatin1(KCreation));
    // The file is named after the database name set below and lies in the folder given to
    // SetRepertoireStructure. It must be closed before base.Open(), because f lives until the
    // function ends and its text could still be in the buffer.
    QFile f(QDir(dossier).filePath(QStringLiteral("DB_BENCH.STRUCT")));
    f.open(QIODevice::WriteOnly);
    f.write("#STRUCTURE VERSION: 1\r\n#INDEX\r\n#TABLES\r\n");
    f.close();
    TKWEDataBase base;
    base.SetDatabaseName(QStringLiteral("DB_BENCH"));
    base.SetRepertoireStructure(dossier);
    base.CreerMoteur(tmkJet, fichier);
    base.Open();
    TTemps t;
    auto debut = Horloge::now();
    {
        TKWEQuery q;
        q.SetDataBase(&base);
        q.SetSQL(QStringLiteral("SELECT * FROM MVT"));
        q.SetRequestLive(true);
        q.Open();
        base.DebutBlocTransactionnel(true);
        // The field pointers are fetched once and reused for each row, so the loop pays for no
        // lookup. They follow the CREATE TABLE order: champs[2] is MVT_CPTE, champs[7] is MVT_M1.
        TField* champs[10];
        for (int c = 0; c < 10; ++c)
            champs[c] = q.Fields()[c];
        for (int i = 0; i < KRows; ++i) {
            q.Append();
            champs[0]->SetAsString(QStringLiteral("C%1").arg(i));
            champs[1]->SetAsString(QStringLiteral("Mouvement %1").arg(i));
            // i % 50 gives 50 distinct accounts, 4110 to 41149 (row 57 gets 4117), hence 50 groups
            // in the grouped sum on both sides.
            champs[2]->SetAsString(QStringLiteral("411%1").arg(i % 50));
            champs[3]->SetAsInteger(i % 28);
            champs[4]->SetAsInteger(i % 12);
            champs[5]->SetAsInteger(i);
            champs[6]->SetAsInteger(i * 3);
            champs[7]->SetAsFloat(i * 0.25);
            champs[8]->SetAsFloat(i * 0.5);
            champs[9]->SetAsFloat(1.0);
            q.Post();
        }
        base.FinBlocTransactionnel();
    }
    t.Insertion = Secondes(debut);
    debut = Horloge::now();
    {
        TKWEQuery q;
        q.SetDataBase(&base);
        q.SetSQL(QStringLiteral("SELECT * FROM MVT"));
        q.Open();
        t.Lignes = q.RecordCount();
    }
    t.Lecture = Secondes(debut);
    debut = Horloge::now();
    {
        TKWEQuery q;
        q.SetDataBase(&base);
        q.SetSQL(QStringLiteral("SELECT MVT_CPTE, SUM(MVT_M1) AS TOTAL FROM MVT GROUP BY MVT_CPTE"));
        q.Open();
        t.Groupes = q.RecordCount();
    }
    t.Somme = Secondes(debut);
    TJetBase::Ouvrir(fichier)->Executer(QStringLiteral(
        "CREATE TABLE MVTU (MVT_CODE TEXT(10), MVT_LIB TEXT(40), MVT_CPTE TEXT(8), MVT_J1 LONG, MVT_J2 LONG, MVT_N1 LONG, "
        "MVT_N2 LONG, MVT_M1 DOUBLE, MVT_M2 DOUBLE, MVT_M3 DOUBLE, CONSTRAINT PrimaryKey PRIMARY KEY (MVT_N1))"));
    // There is no column list, so MVTU must keep the column order of MVT. This copy runs before
    // the clock is restarted and counts in no figure.
    base.Executer(QStringLiteral("INSERT INTO MVTU SELECT * FROM MVT"));
    {
        TKWEQuery q;
        q.SetDataBase(&base);
        q.SetSQL(QStringLiteral("SELECT * FROM MVTU"));
        q.SetRequestLive(true);
        // MVT_N1 received the row number at insertion, so its values are unique, as the primary
        // key of MVTU requires.
        q.SetChampsClePrimaire(QStringLiteral("MVT_N1"));
        q.Open();
        TField* lib = q.FieldByName(QStringLiteral("MVT_LIB"));
        TField* m2 = q.FieldByName(QStringLiteral("MVT_M2"));
        TField* j2 = q.FieldByName(QStringLiteral("MVT_J2"));
        debut = Horloge::now();
        base.DebutBlocTransactionnel(true);
        int i = 0;
        // i is the rank in which the dataset returns the rows, and the new values follow it rather
        // than the key: the fifth row visited gets "Modifié 4", 3.0 and 4.
        for (q.First(); !q.Eof(); q.Next(), ++i) {
            q.Edit();
            lib->SetAsString(QStringLiteral("Modifié %1").arg(i));
            m2->SetAsFloat(i * 0.75);
            j2->SetAsInteger(i % 7);
            q.Post();
        }
        base.FinBlocTransactionnel();
        t.Modification = Secondes(debut);
        if (i != KRows)
            std::printf("!! %d rows changed\n", i);
    }
    return t;
}

TTemps EnSQLiteBrut(const QString& dossier)
{
    const QByteArray fichier = QFile::encodeName(QDir(dossier).filePath(QStringLiteral("brut.db")));
    sqlite3* db = nullptr;
    sqlite3_open(fichier.constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE MVT (MVT_CODE TEXT, MVT_LIB TEXT, MVT_CPTE TEXT, MVT_J1 INTEGER, MVT_J2 INTEGER, "
                 "MVT_N1 INTEGER, MVT_N2 INTEGER, MVT_M1 REAL, MVT_M2 REAL, MVT_M3 REAL)",
                 nullptr, nullptr, nullptr);
    TTemps t;
    auto debut = Horloge::now();
    // Without an explicit transaction SQLite commits each INSERT by itself, and the bound would
    // mostly measure 100,000 commits.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MVT VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < KRows; ++i) {
        const QByteArray c = QStringLiteral("C%1").arg(i).toUtf8(), l = QStringLiteral("Mouvement %1").arg(i).toUtf8(),
                         p = QStringLiteral("411%1").arg(i % 50).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the three arrays die at the end of
        // each turn. Placeholders count from 1, while the result columns read further down count
        // from 0.
        sqlite3_bind_text(st, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, l.constData(), int(l.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, i % 28);
        sqlite3_bind_int(st, 5, i % 12);
        sqlite3_bind_int(st, 6, i);
        sqlite3_bind_int(st, 7, i * 3);
        sqlite3_bind_double(st, 8, i * 0.25);
        sqlite3_bind_double(st, 9, i * 0.5);
        sqlite3_bind_double(st, 10, 1.0);
        sqlite3_step(st);
        // A stepped statement must be reset before new values can be bound to it; the bindings of
        // the next turn would otherwise be refused.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    t.Insertion = Secondes(debut);
    debut = Horloge::now();
    sqlite3_prepare_v2(db, "SELECT * FROM MVT", -1, &st, nullptr);
    // Reading a number and a text length from each row makes SQLite fetch real values, and
    // printing the sum keeps that work in use. With 100,000 rows it is 1,249,987,500 for MVT_M1
    // plus 1,488,890 bytes of MVT_LIB, so 1251476390.
    double controle = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++t.Lignes;
        controle += sqlite3_column_double(st, 7) + double(sqlite3_column_bytes(st, 1));
    }
    sqlite3_finalize(st);
    t.Lecture = Secondes(debut);
    debut = Horloge::now();
    sqlite3_prepare_v2(db, "SELECT MVT_CPTE, SUM(MVT_M1) FROM MVT GROUP BY MVT_CPTE", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        ++t.Groupes;
    sqlite3_finalize(st);
    t.Somme = Secondes(debut);
    // INTEGER PRIMARY KEY makes MVT_N1 the rowid of the table, so each UPDATE below finds its row
    // directly. Building the copy is not timed.
    sqlite3_exec(db,
                 "CREATE TABLE MVTU (MVT_CODE TEXT, MVT_LIB TEXT, MVT_CPTE TEXT, MVT_J1 INTEGER, MVT_J2 INTEGER, "
                 "MVT_N1 INTEGER PRIMARY KEY, MVT_N2 INTEGER, MVT_M1 REAL, MVT_M2 REAL, MVT_M3 REAL); "
                 "INSERT INTO MVTU SELECT * FROM MVT",
                 nullptr, nullptr, nullptr);
    debut = Horloge::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "UPDATE MVTU SET MVT_LIB = ?, MVT_M2 = ?, MVT_J2 = ? WHERE MVT_N1 = ?", -1, &st, nullptr);
    for (int i = 0; i < KRows; ++i) {
        const QByteArray l = QStringLiteral("Modifié %1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, l.constData(), int(l.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 2, i * 0.75);
        sqlite3_bind_int(st, 3, i % 7);
        sqlite3_bind_int(st, 4, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    t.Modification = Secondes(debut);
    sqlite3_close(db);
    std::printf("(control %.0f)\n", controle);
    return t;
}

}   // namespace

int main(int argc, char** argv)
{
    // The heap as a program of the family sets it at start.
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    // The engine has to be registered before ParLaBaseLogique asks for it with
    // CreerMoteur(tmkJet).
    EnregistrerMoteurJet();
    QTemporaryDir dossier;
    const TTemps brut = EnSQLiteBrut(dossier.path());
    const TTemps jet = ParLaBaseLogique(dossier.path());
    std::printf("%-28s %10s %10s %10s %10s\n", "", "insert", "read", "group sum", "update");
    std::printf("%-28s %9.3fs %9.3fs %9.3fs %9.3fs  (%d rows, %d groups)\n", "sqlite3, prepared", brut.Insertion,
                brut.Lecture, brut.Somme, brut.Modification, brut.Lignes, brut.Groupes);
    std::printf("%-28s %9.3fs %9.3fs %9.3fs %9.3fs  (%d rows, %d groups)\n", "Jet engine, logical base", jet.Insertion,
                jet.Lecture, jet.Somme, jet.Modification, jet.Lignes, jet.Groupes);
    // Logical base over raw: 0.4 s against 0.1 s prints 4.0x, so a higher figure means a greater
    // cost above the bound.
    std::printf("%-28s %9.1fx %9.1fx %9.1fx %9.1fx\n", "ratio", jet.Insertion / brut.Insertion, jet.Lecture / brut.Lecture,
                jet.Somme / brut.Somme, jet.Modification / brut.Modification);
    return 0;
}
