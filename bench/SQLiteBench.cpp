// Benchmark of the SQLite engine: insert 100,000 rows of 10 columns through the logical database
// (a live query dataset, Append / Post, in one transaction block), read them back through a
// dataset, run a grouped SUM, and change three columns of every row of a keyed copy of the table
// (Edit / Post, in one transaction block); then the same work on the raw sqlite3 library with
// prepared statements in one transaction as the lower bound. Prints the figures; never fails on
// a time.
#include "data/noyau/U_KWEBdd.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/rtl/DateTime.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <ctime>

namespace {

// Both runs loop over this count and check against it. The largest value derived from it, i * 3 =
// 299,997, fits an int.
constexpr int KRows = 100000;
const char* const KCreer = "CREATE TABLE T (ID LONG, CODE TEXT(10), NOM TEXT(30), G LONG, M DOUBLE, N2 LONG, D DATE, "
                           "T2 TEXT(20), F2 DOUBLE, B BIT)";

// Process CPU time: the figures stay comparable on a machine busy with other work.
struct Horloge {
    using time_point = double;
    // Milliseconds as a double, meaningful only as a difference between two calls. The clock adds
    // up the CPU time of all threads of the process and leaves out time spent waiting for the
    // disk.
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    }
};
double Ms(double debut)
{
    return Horloge::now() - debut;
}

// CPU milliseconds per phase. Creating the tables and copying T into U belong to no phase, so
// Total() leaves them out too.
struct TFigures {
    double Insertion = 0, Lecture = 0, Somme = 0, Modification = 0;
    double Total() const { return Insertion + Lecture + Somme + Modification; }
};

// Same columns in the same order as T, because INSERT INTO U SELECT * FROM T matches them by
// position. A column added to one table must be added to the other.
const char* const KCreerCle = "CREATE TABLE U (ID LONG, CODE TEXT(10), NOM TEXT(30), G LONG, M DOUBLE, N2 LONG, D DATE, "
                              "T2 TEXT(20), F2 DOUBLE, B BIT, CONSTRAINT PrimaryKey PRIMARY KEY (ID))";

TFigures MoteurKWE(const QString& Dossier)
{
    TFigures f;
    auto base = KWEBdd::CreerConnexion(Dossier + QStringLiteral("/KWE.DB"), QStringLiteral("DB_BENCH"), true, QString(),
                                       Dossier, QStringLiteral("DB_BENCH.STRUCT"), QString());
    {
        auto q = KWEBdd::CreerRequete(base.get(), QString::fromLatin1(KCreer), false);
        q->ExecSQL();
    }
    // The clock starts before the dataset is created, so opening it on the still empty table
    // counts as insertion.
    auto t0 = Horloge::now();
    {
        auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT * FROM T"), false);
        q->SetRequestLive(true);
        q->Open();
        // The fields are fetched once by position, which spares a look-up per row but ties indexes
        // 0 to 9 to the column order of KCreer.
        TField* c[10];
        for (int i = 0; i < 10; ++i)
            c[i] = q->Fields()[i];
        base->DebutBlocTransactionnel(true);
        const TDateTime jour = EncodeDate(2024, 1, 1);
        for (int i = 0; i < KRows; ++i) {
            q->Append();
            c[0]->SetAsInteger(i);
            c[1]->SetAsString(QStringLiteral("C%1").arg(i));
            c[2]->SetAsString(QStringLiteral("Nom %1").arg(i % 997));
            // 100 groups of 1,000 rows each, the count the grouped query is checked against.
            c[3]->SetAsInteger(i % 100);
            // Quarters from 0 to 249.75, exact in binary, so sums carry no rounding. Group 0 gets
            // 0, 25, ... 225 in each 1,000 rows, that is 1,125, and 112,500 over the whole table.
            c[4]->SetAsFloat((i % 1000) / 4.0);
            c[5]->SetAsInteger(i * 3);
            c[6]->SetAsDateTime(jour + i % 365);
            c[7]->SetAsString(QStringLiteral("texte"));
            c[8]->SetAsFloat(i / 8.0);
            c[9]->SetAsBoolean(i % 2 == 0);
            q->Post();
        }
        // Closed before the figure is taken, so ending the block is paid for in the insertion
        // time, like COMMIT in Brut.
        base->FinBlocTransactionnel();
    }
    f.Insertion = Ms(t0);
    t0 = Horloge::now();
    {
        auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT * FROM T"));
        // A wrong count only prints a line; the run goes on and the figure is still reported.
        if (q->RecordCount() != KRows)
            std::printf("!! %d rows read\n", q->RecordCount());
    }
    f.Lecture = Ms(t0);
    t0 = Horloge::now();
    {
        auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT G, SUM(M) AS S FROM T GROUP BY G"));
        if (q->RecordCount() != 100)
            std::printf("!! %d groups\n", q->RecordCount());
    }
    f.Somme = Ms(t0);
    {
        // Untimed preparation: t0 is set again only once the dataset on U is open.
        auto q = KWEBdd::CreerRequete(base.get(), QString::fromLatin1(KCreerCle), false);
        q->ExecSQL();
        auto copie = KWEBdd::CreerRequete(base.get(), QStringLiteral("INSERT INTO U SELECT * FROM T"), false);
        copie->ExecSQL();
    }
    {
        auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT * FROM U"), false);
        q->SetRequestLive(true);
        q->SetChampsClePrimaire(QStringLiteral("ID"));
        q->Open();
        TField* m = q->FieldByName(QStringLiteral("M"));
        TField* d = q->FieldByName(QStringLiteral("D"));
        TField* t2 = q->FieldByName(QStringLiteral("T2"));
        const TDateTime jour = EncodeDate(2024, 6, 1);
        // Started after Open and the field look-ups, so this figure covers the walk through the
        // rows, the edits and the end of the block, but not the opening.
        t0 = Horloge::now();
        base->DebutBlocTransactionnel(true);
        int i = 0;
        // i advances with the dataset: it supplies the new values and ends as the number of rows
        // changed.
        for (q->First(); !q->Eof(); q->Next(), ++i) {
            q->Edit();
            m->SetAsFloat(i / 2.0);
            d->SetAsDateTime(jour + i % 30);
            t2->SetAsString(QStringLiteral("modifié"));
            q->Post();
        }
        base->FinBlocTransactionnel();
        f.Modification = Ms(t0);
        if (i != KRows)
            std::printf("!! %d rows changed\n", i);
    }
    return f;
}

TFigures Brut(const QString& Dossier)
{
    TFigures f;
    sqlite3* b = nullptr;
    // The temporary UTF-8 path lives until the end of the full expression, long enough for the
    // call. FULLMUTEX makes SQLite serialize calls on this connection.
    sqlite3_open_v2((Dossier + QStringLiteral("/BRUT.DB")).toUtf8().constData(), &b,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_exec(b, "CREATE TABLE T (ID INTEGER, CODE VARCHAR(10), NOM VARCHAR(30), G INTEGER, M DOUBLE, N2 INTEGER, "
                    "D DATETIME, T2 VARCHAR(20), F2 DOUBLE, B BIT)",
                 nullptr, nullptr, nullptr);
    auto t0 = Horloge::now();
    // Without an explicit transaction each INSERT would commit on its own, and the loop would
    // mostly measure commits.
    sqlite3_exec(b, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(b, "INSERT INTO T VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)", -1, &s, nullptr);
    for (int i = 0; i < KRows; ++i) {
        const QByteArray code = QStringLiteral("C%1").arg(i).toUtf8();
        const QByteArray nom = QStringLiteral("Nom %1").arg(i % 997).toUtf8();
        sqlite3_bind_int(s, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the bytes: code and nom die at the end of each pass,
        // while the binding stays until the next one.
        sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, i % 100);
        sqlite3_bind_double(s, 5, (i % 1000) / 4.0);
        sqlite3_bind_int(s, 6, i * 3);
        // A literal outlives the statement, so SQLITE_STATIC avoids the copy. The text is
        // constant, so the lower bound includes no date formatting.
        sqlite3_bind_text(s, 7, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 8, "texte", -1, SQLITE_STATIC);
        sqlite3_bind_double(s, 9, i / 8.0);
        sqlite3_bind_int(s, 10, i % 2 == 0);
        sqlite3_step(s);
        // Needed before the next pass: binding to a statement that has been stepped and not reset
        // fails with SQLITE_MISUSE.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    f.Insertion = Ms(t0);
    t0 = Horloge::now();
    sqlite3_prepare_v2(b, "SELECT * FROM T", -1, &s, nullptr);
    int64_t controle = 0;
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Asking for the byte length makes SQLite fetch every column and convert numbers to text,
        // so the loop does more than step over rows.
        for (int i = 0; i < 10; ++i)
            controle += sqlite3_column_bytes(s, i);
        ++n;
    }
    sqlite3_finalize(s);
    f.Lecture = Ms(t0);
    t0 = Horloge::now();
    sqlite3_prepare_v2(b, "SELECT G, SUM(M) FROM T GROUP BY G", -1, &s, nullptr);
    double somme = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        somme += sqlite3_column_double(s, 1);
    sqlite3_finalize(s);
    f.Somme = Ms(t0);
    // One call runs both statements, untimed. INTEGER PRIMARY KEY makes ID the rowid, so each
    // UPDATE finds its row without a separate index.
    sqlite3_exec(b, "CREATE TABLE U (ID INTEGER PRIMARY KEY, CODE VARCHAR(10), NOM VARCHAR(30), G INTEGER, M DOUBLE, "
                    "N2 INTEGER, D DATETIME, T2 VARCHAR(20), F2 DOUBLE, B BIT); INSERT INTO U SELECT * FROM T",
                 nullptr, nullptr, nullptr);
    t0 = Horloge::now();
    sqlite3_exec(b, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(b, "UPDATE U SET M = ?1, D = ?2, T2 = ?3 WHERE ID = ?4", -1, &s, nullptr);
    for (int i = 0; i < KRows; ++i) {
        sqlite3_bind_double(s, 1, i / 2.0);
        sqlite3_bind_text(s, 2, "2024-06-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "modifié", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 4, i);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    f.Modification = Ms(t0);
    // Every statement is finalized by now; sqlite3_close would otherwise return SQLITE_BUSY and
    // leave the connection open.
    sqlite3_close(b);
    // The return codes above are not read: the row count, the byte total and the sum show whether
    // the insert, the read and the grouping produced data.
    if (n != KRows || controle == 0 || somme == 0)
        std::printf("!! raw run incomplete\n");
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    // The heap as a program of the family sets it at start.
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    InitialiserKWEBdd();
    // Holds both database files, BRUT.DB and KWE.DB, and is deleted with its contents when main
    // returns.
    QTemporaryDir dossier;
    const TFigures brut = Brut(dossier.path());
    const TFigures kwe = MoteurKWE(dossier.path());
    std::printf("%d rows of 10 columns, CPU ms   insert     read    grouped SUM   update    total\n", KRows);
    std::printf("raw sqlite3, prepared      %10.1f %8.1f %12.1f %9.1f %10.1f\n", brut.Insertion, brut.Lecture, brut.Somme,
                brut.Modification, brut.Total());
    std::printf("logical database (SQLite)  %10.1f %8.1f %12.1f %9.1f %10.1f\n", kwe.Insertion, kwe.Lecture, kwe.Somme,
                kwe.Modification, kwe.Total());
    // 2.0 means twice the CPU time of raw sqlite3. The last column divides the totals, so it is
    // weighted by the longest phases and is not the mean of the four ratios.
    std::printf("ratio                      %10.1f %8.1f %12.1f %9.1f %10.1f\n", kwe.Insertion / brut.Insertion,
                kwe.Lecture / brut.Lecture, kwe.Somme / brut.Somme, kwe.Modification / brut.Modification,
                kwe.Total() / brut.Total());
    return 0;
}
