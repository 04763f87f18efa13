// Benchmark of the catch-up of a web dossier copy on MariaDB: a copy at version 318 whose local
// base (SQLite) holds 200,000 entry lines with an invoice reference and 100,000 entries with a
// web-entry date, brought to 319; beside it, the same UPDATE statements sent raw through the
// MariaDB client in batches of 1000, the lower bound. Needs the test server's address in the
// environment (KWE_MARIADB_*, as scripts/mariadb-test.sh exports it). Prints the figures; never
// fails on a time.
#include "core/U_KWEDemarrage.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <mysql.h>
#include <sqlite3.h>

namespace {

// Both the copy and the local base are filled with codes from 1 to these counts, so each local row
// has its counterpart in the copy.
constexpr int KLignesDossierWebBench = 200000;
constexpr int KEcrituresDossierWebBench = 100000;
using HorlogeDossierWebBench = std::chrono::steady_clock;
double SecondesDossierWebBench(HorlogeDossierWebBench::time_point Debut)
{
    return std::chrono::duration<double>(HorlogeDossierWebBench::now() - Debut).count();
}

struct TServeurDossierWebBench {
    QString Hote, Utilisateur, MotDePasse, Schema;
    int Port = 0;
};

// CLIENT_MULTI_STATEMENTS lets one mysql_query carry several statements joined by semicolons,
// which the raw batches depend on. A failed connection ends the program, so callers never receive
// a null pointer.
MYSQL* ConnecterDossierWebBench(const TServeurDossierWebBench& S, const char* Schema)
{
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, S.Hote.toUtf8().constData(), S.Utilisateur.toUtf8().constData(),
                            S.MotDePasse.toUtf8().constData(), Schema, unsigned(S.Port), nullptr, CLIENT_MULTI_STATEMENTS)) {
        std::fprintf(stderr, "MariaDB: %s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

void ExecuterDossierWebBench(MYSQL* M, const QString& Sql)
{
    if (mysql_query(M, Sql.toUtf8().constData()) != 0) {
        // A batch can hold a thousand statements, so the message keeps the first 200 characters.
        std::fprintf(stderr, "%s: %s\n", qPrintable(Sql.left(200)), mysql_error(M));
        std::exit(1);
    }
    // One call may bring back a result for each statement of the batch. All must be read before
    // the next query, or the client refuses it as out of sync. mysql_next_result returns 0 while
    // another result follows; statements without rows give a null result, hence the test.
    do {
        if (MYSQL_RES* r = mysql_store_result(M))
            mysql_free_result(r);
    } while (mysql_next_result(M) == 0);
}

QString FactureDossierWebBench(int i) { return QStringLiteral("FA%1-%2").arg(i).arg(i % 97); }

// The copy at 318: the columns the last step and the date copy use, keyed as on a real copy.
void PreparerCopieDossierWebBench(const TServeurDossierWebBench& S)
{
    // Connects without a schema because the schema is dropped and created again here. main calls
    // this before each of the two measurements, so both start from the same copy at version 318.
    MYSQL* m = ConnecterDossierWebBench(S, nullptr);
    ExecuterDossierWebBench(m, QStringLiteral("DROP DATABASE IF EXISTS ") + S.Schema);
    ExecuterDossierWebBench(m, QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(S.Schema));
    ExecuterDossierWebBench(m, QStringLiteral("USE ") + S.Schema);
    ExecuterDossierWebBench(m, QStringLiteral("CREATE TABLE VERSION (VER_NUM INT) ENGINE=MyISAM"));
    ExecuterDossierWebBench(m, QStringLiteral("INSERT INTO VERSION VALUES (318)"));
    // ECR_CODE_MDB gets the same number as ECR_CODE and has its own index, which the raw date
    // updates use to find their row. The dates start as NULL, and the two line tables have no
    // invoice column yet.
    ExecuterDossierWebBench(m, QStringLiteral("CREATE TABLE ECRITURE (ECR_CODE INT PRIMARY KEY, ECR_CODE_MDB INT, "
                                              "ECR_BRIVOLA DATETIME, INDEX (ECR_CODE_MDB)) ENGINE=MyISAM"));
    ExecuterDossierWebBench(m, QStringLiteral("CREATE TABLE LIGNE_ECRITURE (LE_CODE INT PRIMARY KEY, LE_LIB VARCHAR(50)) "
                                              "ENGINE=MyISAM"));
    ExecuterDossierWebBench(m, QStringLiteral("CREATE TABLE HISTO_LIGNE_ECRITURE (HLE_CODE INT PRIMARY KEY, "
                                              "HLE_LIB VARCHAR(50)) ENGINE=MyISAM"));
    QStringList lot;
    // Sends the gathered rows as one INSERT and empties the list. An empty list sends nothing, so
    // the call after each loop is harmless when the count is a multiple of 5000, as 100,000 and
    // 200,000 are.
    const auto vider = [&](const QString& Debut) {
        if (!lot.isEmpty())
            ExecuterDossierWebBench(m, Debut + lot.join(QLatin1Char(',')));
        lot.clear();
    };
    for (int i = 1; i <= KEcrituresDossierWebBench; ++i) {
        lot << QStringLiteral("(%1, %1, NULL)").arg(i);
        if (lot.size() == 5000)
            vider(QStringLiteral("INSERT INTO ECRITURE VALUES "));
    }
    vider(QStringLiteral("INSERT INTO ECRITURE VALUES "));
    for (int i = 1; i <= KLignesDossierWebBench; ++i) {
        lot << QStringLiteral("(%1, 'ligne')").arg(i);
        if (lot.size() == 5000)
            vider(QStringLiteral("INSERT INTO LIGNE_ECRITURE VALUES "));
    }
    vider(QStringLiteral("INSERT INTO LIGNE_ECRITURE VALUES "));
    mysql_close(m);
}

// The local base: SQLite, with its structure file.
void PreparerBaseLocaleDossierWebBench(const QString& Rep)
{
    sqlite3* db = nullptr;
    sqlite3_open((Rep + QStringLiteral("/D_COMPTA.DB")).toUtf8().constData(), &db);
    // The BEGIN at the end of this text opens the transaction that the COMMIT further down closes,
    // so the 300,000 inserts are not committed one by one.
    sqlite3_exec(db,
                 "CREATE TABLE ECRITURE (ECR_CODE INTEGER PRIMARY KEY, ECR_BRIVOLA DATETIME);"
                 "CREATE TABLE LIGNE_ECRITURE (LE_CODE INTEGER PRIMARY KEY, LE_FACTURE VARCHAR(20));"
                 "CREATE TABLE HISTO_LIGNE_ECRITURE (HLE_CODE INTEGER PRIMARY KEY, HLE_FACTURE VARCHAR(20));"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* e = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ECRITURE VALUES (?, ?)", -1, &e, nullptr);
    for (int i = 1; i <= KEcrituresDossierWebBench; ++i) {
        // Month and day are padded to two digits: entry 30 gives 2024-07-03. The day stays between
        // 1 and 28, so the date exists in any month.
        const QByteArray d = QStringLiteral("2024-%1-%2 00:00:00")
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .toUtf8();
        sqlite3_bind_int(e, 1, i);
        sqlite3_bind_text(e, 2, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_step(e);
        sqlite3_reset(e);
    }
    sqlite3_finalize(e);
    sqlite3_prepare_v2(db, "INSERT INTO LIGNE_ECRITURE VALUES (?, ?)", -1, &e, nullptr);
    for (int i = 1; i <= KLignesDossierWebBench; ++i) {
        const QByteArray f = FactureDossierWebBench(i).toUtf8();
        sqlite3_bind_int(e, 1, i);
        sqlite3_bind_text(e, 2, f.constData(), int(f.size()), SQLITE_TRANSIENT);
        sqlite3_step(e);
        sqlite3_reset(e);
    }
    sqlite3_finalize(e);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // This description includes the invoice and date columns from which the copy is to be brought
    // up to date. Both structure files are closed when their QFile objects go out of scope at the
    // end of the function, before main opens the bases.
    QFile s(Rep + QStringLiteral("/DB_D_COMPTA.STRUCT"));
    s.open(QIODevice::WriteOnly);
    s.write("#STRUCTURE VERSION: 1\r\n"
            "ECRITURE;ECR_CODE;INTEGER;4;N;O;\r\nECRITURE;ECR_BRIVOLA;DATETIME;8;O;N;\r\n"
            "LIGNE_ECRITURE;LE_CODE;INTEGER;4;N;O;\r\nLIGNE_ECRITURE;LE_FACTURE;VARCHAR;20;O;N;\r\n"
            "HISTO_LIGNE_ECRITURE;HLE_CODE;INTEGER;4;N;O;\r\nHISTO_LIGNE_ECRITURE;HLE_FACTURE;VARCHAR;20;O;N;\r\n"
            "#INDEX\r\nECRITURE;PrimaryKey;P;ECR_CODE;A;\r\nLIGNE_ECRITURE;PrimaryKey;P;LE_CODE;A;\r\n"
            "HISTO_LIGNE_ECRITURE;PrimaryKey;P;HLE_CODE;A;\r\n"
            "#TABLES\r\nECRITURE\r\nLIGNE_ECRITURE\r\nHISTO_LIGNE_ECRITURE\r\n");
    // The web base has its own description, limited to the version number and the key columns,
    // without the invoice columns that the copy lacks at 318.
    QFile w(Rep + QStringLiteral("/DB_D_BRIVOLA.STRUCT"));
    w.open(QIODevice::WriteOnly);
    w.write("#STRUCTURE VERSION: 1\r\n"
            "VERSION;VER_NUM;INTEGER;4;O;N;\r\nECRITURE;ECR_CODE;INTEGER;4;N;O;\r\n"
            "LIGNE_ECRITURE;LE_CODE;INTEGER;4;N;O;\r\nHISTO_LIGNE_ECRITURE;HLE_CODE;INTEGER;4;N;O;\r\n"
            "#INDEX\r\n#TABLES\r\nVERSION\r\nECRITURE\r\nLIGNE_ECRITURE\r\nHISTO_LIGNE_ECRITURE\r\n");
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    bool ok = false;
    TServeurDossierWebBench s;
    s.Hote = qEnvironmentVariable("KWE_MARIADB_HOST");
    // ok turns false when the port is missing or not a number. Without a server there is nothing
    // to measure here, so the program stops with 1.
    s.Port = qEnvironmentVariableIntValue("KWE_MARIADB_PORT", &ok);
    s.Utilisateur = qEnvironmentVariable("KWE_MARIADB_USER");
    s.MotDePasse = qEnvironmentVariable("KWE_MARIADB_PASSWORD");
    s.Schema = QStringLiteral("dwbench_%1").arg(QCoreApplication::applicationPid());
    if (!ok || s.Hote.isEmpty()) {
        std::fprintf(stderr, "KWE_MARIADB_HOST/PORT are not set: start the test server (scripts/mariadb-test.sh)\n");
        return 1;
    }
    QTemporaryDir rep;
    PreparerBaseLocaleDossierWebBench(rep.path());
    EnregistrerMoteurMySQL();
    EnregistrerMoteurSQLite();

    // The catch-up.
    PreparerCopieDossierWebBench(s);
    double routine = 0;
    {
        // The routine is passed the web base alone, while the local base is opened beforehand and
        // stays open during the call. The block ends both before the copy is dropped and built
        // again for the raw run.
        TKWEDataBase locale;
        locale.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
        locale.SetRepertoireStructure(rep.path());
        locale.SetNomFichierStruct(QStringLiteral("DB_D_COMPTA.STRUCT"));
        locale.CreerMoteur(tmkSQLite, rep.path() + QStringLiteral("/D_COMPTA.DB"));
        locale.Open();
        TKWEDataBase web;
        web.SetDatabaseName(QStringLiteral("DB_D_BRIVOLA_BENCH"));
        web.SetRepertoireStructure(rep.path());
        web.SetNomFichierStruct(QStringLiteral("DB_D_BRIVOLA.STRUCT"));
        web.CreerMoteur(tmkMySQL);
        TParametresMoteur p;
        p.Host = s.Hote;
        p.Port = s.Port;
        p.NomBaseDeDonnees = s.Schema;
        p.NomUtilisateur = s.Utilisateur;
        p.MotDePasse = s.MotDePasse;
        web.Moteur()->Configurer(p);
        web.Open();
        // The clock starts once both bases are open, so connecting is not part of the figure.
        const auto debut = HorlogeDossierWebBench::now();
        MettreANiveauBaseMySQLDossier(&web);
        routine = SecondesDossierWebBench(debut);
    }
    MYSQL* m = ConnecterDossierWebBench(s, s.Schema.toUtf8().constData());
    ExecuterDossierWebBench(m, QStringLiteral("SELECT 1"));
    // Three scalar subqueries give exactly one row. A complete catch-up shows 319, 200000 and
    // 100000; the pointers in l belong to r, so they are printed before it is freed.
    mysql_query(m, "SELECT (SELECT VER_NUM FROM VERSION), (SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_FACTURE <> ''), "
                   "(SELECT COUNT(*) FROM ECRITURE WHERE ECR_BRIVOLA IS NOT NULL)");
    MYSQL_RES* r = mysql_store_result(m);
    MYSQL_ROW l = mysql_fetch_row(r);
    std::printf("catch-up 318 -> 319: %.2f s (version %s, %s invoice references, %s web-entry dates)\n", routine, l[0], l[1], l[2]);
    mysql_free_result(r);
    mysql_close(m);

    // The lower bound: the same statements sent raw in batches of 1000.
    PreparerCopieDossierWebBench(s);
    m = ConnecterDossierWebBench(s, s.Schema.toUtf8().constData());
    const auto debut = HorlogeDossierWebBench::now();
    // Adding the columns is part of the work from 318 to 319, so it is inside the raw time too.
    ExecuterDossierWebBench(m, QStringLiteral("ALTER TABLE LIGNE_ECRITURE ADD LE_FACTURE VARCHAR(20) DEFAULT ''"));
    ExecuterDossierWebBench(m, QStringLiteral("ALTER TABLE HISTO_LIGNE_ECRITURE ADD HLE_FACTURE VARCHAR(20) DEFAULT ''"));
    QStringList lot;
    // Joins the waiting statements into one call to the server, so 1000 updates cost one round
    // trip; an empty list sends nothing. The lines make 200 calls and the dates 100.
    const auto envoyer = [&] {
        if (!lot.isEmpty())
            ExecuterDossierWebBench(m, lot.join(QLatin1Char(';')));
        lot.clear();
    };
    for (int i = 1; i <= KLignesDossierWebBench; ++i) {
        lot << QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_FACTURE = '%1' WHERE (LE_CODE = %2)").arg(FactureDossierWebBench(i)).arg(i);
        if (lot.size() == 1000)
            envoyer();
    }
    for (int i = 1; i <= KEcrituresDossierWebBench; ++i) {
        // The month and day are sent without padding and the server builds the date: entry 30
        // becomes DATE('2024-7-3'), the same day as in the local base.
        lot << QStringLiteral("UPDATE ECRITURE SET ECR_BRIVOLA = DATE(CONCAT('2024','-', '%1','-', '%2')) WHERE (ECR_CODE_MDB = %3)")
                   .arg(1 + i % 12)
                   .arg(1 + i % 28)
                   .arg(i);
        if (lot.size() == 1000)
            envoyer();
    }
    // The version comes last, after the data it vouches for. The list is empty at this point,
    // since 100,000 is a multiple of 1000, so this statement travels alone.
    lot << QStringLiteral("UPDATE VERSION SET VER_NUM = 319");
    envoyer();
    const double brut = SecondesDossierWebBench(debut);
    std::printf("raw client, batches of 1000: %.2f s; ratio %.2f (aim: within 3)\n", brut, routine / brut);
    // The schema bears the process number, so each run has to remove its own; the temporary folder
    // with the local base goes when rep is destroyed.
    ExecuterDossierWebBench(m, QStringLiteral("DROP DATABASE ") + s.Schema);
    mysql_close(m);
    return 0;
}
