// Benchmark of the schema update: one script section loading 100,000 rows of 8 columns from the
// data file (MAJ=) then five SQL= UPDATEs over them, on a Jet stand-in base and, when the test
// MariaDB's address is in the environment (KWE_MARIADB_*), on a server schema; beside each, the
// same statements sent raw in one transaction (sqlite3 prepared statements; the MariaDB client),
// as the lower bound. Prints the figures; never fails on a time.
#include "common/U_UtilsGestion.h"
#include "core/U_KWEDemarrage.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/jet/JetBase.h"
#include "schema/U_MAJBase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <mysql.h>
#include <sqlite3.h>
#include <thread>

namespace {

constexpr int KLignesMAJBench = 100000;
using HorlogeMAJBench = std::chrono::steady_clock;
double SecondesMAJBench(HorlogeMAJBench::time_point Debut)
{
    return std::chrono::duration<double>(HorlogeMAJBench::now() - Debut).count();
}

// Used by the raw SQLite and the MariaDB sides; the Jet base is created in main with its own type
// names, and the columns have to stay the same in both.
const char* const KCreationMAJBench = "CREATE TABLE MVT (CODE INTEGER, LIB VARCHAR(40), CPTE VARCHAR(8), J1 INTEGER, "
                                      "J2 INTEGER, N1 INTEGER, M1 DOUBLE, M2 DOUBLE)";
// They run in this order, in the script and in the raw runs. On the generated rows they reach
// 100,000, 50,000, 14,286, 50,000 and 20,000 rows respectively.
const char* const KUpdatesMAJBench[5] = {
    "UPDATE MVT SET J1 = J1 + 1", "UPDATE MVT SET LIB = 'X' WHERE CODE < 50000", "UPDATE MVT SET M1 = M1 * 2 WHERE J2 = 3",
    "UPDATE MVT SET CPTE = '411000' WHERE CPTE = '401000'", "UPDATE MVT SET N1 = CODE WHERE N1 IS NULL"};

QString ValeursMAJBench(int i, QChar Separateur)
{
    // The seven arg calls fill %1 to %7, lowest number first, which leaves %9 in place as a mark
    // for the separator, replaced last. Row 5 with a comma gives 5,'Libellé
    // 5','401000',5,5,NULL,7.5,1.25.
    return QStringLiteral("%1%9'Libellé %1'%9'%2'%9%3%9%4%9%5%9%6%9%7")
        .arg(i)
        .arg(i % 2 ? QStringLiteral("401000") : QStringLiteral("512000"))
        .arg(i % 31)
        .arg(i % 7)
        .arg(i % 5 ? QString::number(i) : QStringLiteral("NULL"))
        .arg(i * 1.5)
        .arg(i * 0.25)
        .replace(QStringLiteral("%9"), Separateur);
}

void EcrireFichiersMAJBench(const QString& Rep)
{
    // The data file names the table, then lists the columns in the order in which ValeursMAJBench
    // writes them; changing one means changing the other. The rows are written in Latin-1, where
    // the é of the label takes one byte.
    QFile donnees(Rep + QStringLiteral("/donnees.ver"));
    donnees.open(QIODevice::WriteOnly);
    donnees.write("@MVT\r\n-\r\nCODE;LIB;CPTE;J1;J2;N1;M1;M2\r\n");
    for (int i = 0; i < KLignesMAJBench; ++i)
        donnees.write(ValeursMAJBench(i, QLatin1Char(';')).toLatin1() + "\r\n");
    donnees.close();
    QFile script(Rep + QStringLiteral("/DB_D_COMPTA.ver"));
    script.open(QIODevice::WriteOnly);
    // The script announces version 2 and holds one section, #2. The bases are prepared at version
    // 1 and the engine is told so with SetCurrVer(1), which leaves this section to be run.
    script.write("D_COMPTA=2\r\n#2\r\nMAJ=MVT\r\n");
    for (const char* u : KUpdatesMAJBench)
        script.write(QByteArray("SQL=") + u + "\r\n");
}

// The engine off the main thread (the waiting window then runs the script directly).
double MoteurMAJBench(const QString& Rep, const QString& Serveur)
{
    double duree = 0;
    // The lambda works on the locals of this function by reference; the join below keeps them
    // alive for it and makes duree readable once the thread has ended.
    std::thread t([&] {
        TMiseAJourBase moteur;
        moteur.SetBase(QStringLiteral("D_COMPTA"));
        moteur.SetDonnees(Rep + QStringLiteral("/donnees.ver"));
        moteur.SetCurrVer(1);
        moteur.SetRepBase(Rep);
        moteur.SetServeurSQLDossiers(Serveur);
        const auto debut = HorlogeMAJBench::now();
        moteur.Executer();
        duree = SecondesMAJBench(debut);
        // Script lines that failed are printed, so that a short time caused by skipped work can be
        // noticed.
        if (!moteur.LignesEnEchec().isEmpty())
            std::printf("  lignes en erreur : %s\n", qPrintable(moteur.LignesEnEchec().join(QLatin1Char('\n'))));
    });
    t.join();
    return duree;
}

double SQLiteBrutMAJBench(const QString& Fichier)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    sqlite3_exec(db, KCreationMAJBench, nullptr, nullptr, nullptr);
    const auto debut = HorlogeMAJBench::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MVT (CODE,LIB,CPTE,J1,J2,N1,M1,M2) VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < KLignesMAJBench; ++i) {
        sqlite3_bind_int(st, 1, i);
        const QByteArray lib = QStringLiteral("Libellé %1").arg(i).toUtf8();
        sqlite3_bind_text(st, 2, lib.constData(), int(lib.size()), SQLITE_TRANSIENT);
        // The two literals last as long as the program, so SQLITE_STATIC spares a copy; lib above
        // is rebuilt on each turn and needs SQLITE_TRANSIENT.
        sqlite3_bind_text(st, 3, i % 2 ? "401000" : "512000", 6, SQLITE_STATIC);
        sqlite3_bind_int(st, 4, i % 31);
        sqlite3_bind_int(st, 5, i % 7);
        // NULL for multiples of 5, as in the text rows, so that the last UPDATE finds the same
        // 20,000 rows to fill.
        if (i % 5)
            sqlite3_bind_int(st, 6, i);
        else
            sqlite3_bind_null(st, 6);
        sqlite3_bind_double(st, 7, i * 1.5);
        sqlite3_bind_double(st, 8, i * 0.25);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    for (const char* u : KUpdatesMAJBench)
        sqlite3_exec(db, u, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double duree = SecondesMAJBench(debut);
    sqlite3_close(db);
    return duree;
}

struct TServeurMAJBench {
    QString Hote, Utilisateur, MotDePasse;
    int Port = 0;
};

// Returns an open connection that the caller must close, or nullptr once the reason is printed. A
// null Schema connects without a default database, as the administration connection needs for
// creating and dropping schemas.
MYSQL* ConnecterMAJBench(const TServeurMAJBench& S, const char* Schema)
{
    MYSQL* m = mysql_init(nullptr);
    // The character set has to be chosen between mysql_init and the connection; it matches the
    // UTF-8 text sent by the callers.
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, S.Hote.toUtf8().constData(), S.Utilisateur.toUtf8().constData(), S.MotDePasse.toUtf8().constData(),
                            Schema, unsigned(S.Port), nullptr, 0)) {
        std::printf("MariaDB : %s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

double MariaDBBrutMAJBench(MYSQL* M)
{
    mysql_query(M, KCreationMAJBench);
    const auto debut = HorlogeMAJBench::now();
    mysql_query(M, "START TRANSACTION");
    // One statement and one round trip per row, all in a single transaction. The temporary byte
    // array lives until the end of the full expression, so its pointer stays valid during
    // mysql_query.
    for (int i = 0; i < KLignesMAJBench; ++i)
        mysql_query(M, (QStringLiteral("INSERT INTO MVT (CODE,LIB,CPTE,J1,J2,N1,M1,M2) VALUES (") + ValeursMAJBench(i, QLatin1Char(',')) +
                        QLatin1Char(')'))
                           .toUtf8()
                           .constData());
    for (const char* u : KUpdatesMAJBench)
        mysql_query(M, u);
    mysql_query(M, "COMMIT");
    return SecondesMAJBench(debut);
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnregistrerMoteurJet();
    EnregistrerMoteurMySQL();
    QTemporaryDir dossier;
    QDir(dossier.path()).mkpath(QStringLiteral("Base"));
    const QString rep = dossier.path() + QStringLiteral("/Base");
    ParametrageCommun().RepProgramme = dossier.path();
    EcrireFichiersMAJBench(rep);

    TJetBase::Creer(rep + QStringLiteral("/D_COMPTA.MDB"));
    {
        // The block lets go of this handle before the engine opens the same file from its own
        // thread.
        auto b = TJetBase::Ouvrir(rep + QStringLiteral("/D_COMPTA.MDB"));
        b->Executer(QStringLiteral("CREATE TABLE VERSION (VER_NUM INTEGER)"));
        b->Executer(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (1)"));
        b->Executer(QStringLiteral("CREATE TABLE MVT (CODE LONG, LIB TEXT(40), CPTE TEXT(8), J1 LONG, J2 LONG, N1 LONG, M1 DOUBLE, M2 DOUBLE)"));
    }
    const double jet = MoteurMAJBench(rep, QString());
    const double borneJet = SQLiteBrutMAJBench(dossier.path() + QStringLiteral("/brut.db"));
    std::printf("Jet stand-in : mise à jour %.3f s, sqlite3 brut %.3f s, rapport %.2f\n", jet, borneJet, jet / borneJet);

    TServeurMAJBench s{qEnvironmentVariable("KWE_MARIADB_HOST"), qEnvironmentVariable("KWE_MARIADB_USER"),
                       qEnvironmentVariable("KWE_MARIADB_PASSWORD"), qEnvironmentVariableIntValue("KWE_MARIADB_PORT")};
    // A missing server is not a failure: the Jet figures are already printed and the program ends
    // with 0.
    if (s.Hote.isEmpty() || s.Port == 0) {
        std::printf("MariaDB : KWE_MARIADB_HOST/PORT absents, mesure sautée\n");
        return 0;
    }
    // The process number keeps two runs on one server apart. The engine and the raw client each
    // get a schema, so neither finds rows loaded by the other.
    const QString schema = QStringLiteral("majbench_%1").arg(QCoreApplication::applicationPid());
    const QString brut = schema + QStringLiteral("_brut");
    MYSQL* admin = ConnecterMAJBench(s, nullptr);
    if (!admin)
        return 0;
    for (const QString& n : {schema, brut})
        mysql_query(admin, (QStringLiteral("CREATE DATABASE ") + n).toUtf8().constData());
    MYSQL* m = ConnecterMAJBench(s, schema.toUtf8().constData());
    mysql_query(m, KCreationMAJBench);
    mysql_query(m, "CREATE TABLE VERSION_COMPTA (VER_NUM INT)");
    mysql_query(m, "INSERT INTO VERSION_COMPTA VALUES (1)");
    mysql_close(m);
    // The callback points the base at the benchmark's schema whatever names it is passed. It holds
    // s and schema by reference, so both must outlive the engine's run; they last until main
    // returns.
    DefinirLiaisonsBasesMAJ(
        [&](TKWEDataBase* Base, const QString&, const QString&, const QString&) {
            Base->CreerMoteur(tmkMySQL);
            TParametresMoteur p;
            p.Host = s.Hote;
            p.Port = s.Port;
            p.NomBaseDeDonnees = schema;
            p.NomUtilisateur = s.Utilisateur;
            p.MotDePasse = s.MotDePasse;
            Base->Moteur()->Configurer(p);
        },
        {});
    const double mariadb = MoteurMAJBench(rep, s.Hote);
    MYSQL* b = ConnecterMAJBench(s, brut.toUtf8().constData());
    const double borneMariaDB = MariaDBBrutMAJBench(b);
    mysql_close(b);
    std::printf("MariaDB : mise à jour %.3f s, client brut %.3f s, rapport %.2f\n", mariadb, borneMariaDB, mariadb / borneMariaDB);
    // The cleanup uses the administration connection, kept open since the start for this purpose
    // as well.
    for (const QString& n : {schema, brut})
        mysql_query(admin, (QStringLiteral("DROP DATABASE ") + n).toUtf8().constData());
    mysql_close(admin);
    return 0;
}
