// Benchmark of the two structure steps of the common base that rebuild the rights tables: the
// widening of the collaborator and profile codes and the widening of the firm codes, each on a
// Jet stand-in C_COMMUN whose DOSSIER_COLLABORATEUR_SECURITE holds 200,000 rows (2,000
// collaborators, 20 profiles, 50 firms), with its named indexes and cascading relations. Beside
// each, the lower bound: the same rebuild of the same tables (new table, copy, indexes) sent raw
// to sqlite3 in one transaction on a plain SQLite file holding the same rows (it neither
// compacts nor orders text the Jet way), and the share of the compaction the steps start with.
// Prints the figures; never fails on a time.
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "platform/jet/DAO.h"
#include "schema/commun/U_MAJCodeCab10.h"
#include "schema/commun/U_MAJSecuCol10.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Used in main's banner alone; the number of rows really inserted comes from the bound 199999 in
// the rights INSERT below (i runs from 0 to 199999), so the two have to change together.
constexpr int KLignesEtapesBench = 200000;
using HorlogeEtapesBench = std::chrono::steady_clock;
// Works on the steady clock, which a change of the system time can't move, so a duration can't
// come out negative or stretched.
double SecondesEtapesBench(HorlogeEtapesBench::time_point Debut)
{
    return std::chrono::duration<double>(HorlogeEtapesBench::now() - Debut).count();
}

// The rows, as SQL shared by both sides: collaborators 0000..1999, profiles P000..P019, firms
// F00..F49, one right per row.
const char* const KRemplissageEtapesBench[] = {
    "INSERT INTO CABINET (CAB_CODE) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49) "
    "SELECT printf('F%02d', i) FROM n",
    "INSERT INTO DOSSIER (CAB_CODE, DOS_CODE) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
    "SELECT printf('F%02d', i % 50), printf('D%05d', i) FROM n",
    "INSERT INTO BANQUE (CAB_CODE, BQ_CODE) SELECT CAB_CODE, 'B1' FROM CABINET",
    "INSERT INTO COLLABORATEUR (CAB_CODE, COL_CODE) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
    "SELECT printf('F%02d', i % 50), printf('%04d', i) FROM n",
    "INSERT INTO SECURITE (SECU_CODE) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19) "
    "SELECT printf('P%03d', i) FROM n",
    "INSERT INTO SECURITE_FONCTION (SECU_CODE, FONC_CODE) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
    "SELECT printf('P%03d', i % 20), printf('F%03d', i / 20) FROM n",
    "INSERT INTO DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, CAB_CODE, DOS_CODE, SECU_CODE) "
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
    "SELECT printf('%04d', i % 2000), printf('F%02d', i % 50), printf('D%05d', i % 5000), printf('P%03d', i % 20) FROM n",
    "INSERT INTO CONTROLESECU (SOMME) VALUES ('x')",
};

// The stand-in base: tables with their keys and named indexes, rows, relations.
void CreerCommunEtapesBench(const QString& Fichier)
{
    // The handle lives until the end of this function, so main measures and copies the file only
    // after it has been released.
    auto db = TDAODBEngine::CreateDatabase(Fichier);
    // Sent through Execute in the Jet dialect, with sized TEXT columns and a named PrimaryKey. An
    // index name belongs to its table here: CAB_CODE is used on DOSSIER, BANQUE and the rights
    // table, which is why the plain SQLite side has to prefix the same indexes. The rights table
    // has no primary key, and it needs to stay so, because the fill gives it duplicate rows.
    for (const char* sql :
         {"CREATE TABLE CABINET (CAB_CODE TEXT(5) NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (CAB_CODE))",
          "CREATE INDEX CODE_CAB ON CABINET (CAB_CODE)",
          "CREATE TABLE DOSSIER (CAB_CODE TEXT(5) NOT NULL, DOS_CODE TEXT(10) NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (CAB_CODE, DOS_CODE))",
          "CREATE INDEX CAB_CODE ON DOSSIER (CAB_CODE)", "CREATE TABLE BANQUE (CAB_CODE TEXT(5), BQ_CODE TEXT(10))",
          "CREATE INDEX CAB_CODE ON BANQUE (CAB_CODE)",
          "CREATE TABLE COLLABORATEUR (CAB_CODE TEXT(5), COL_CODE TEXT(4) NOT NULL, COL_MDP TEXT(41), CONSTRAINT PrimaryKey PRIMARY KEY (COL_CODE))",
          "CREATE INDEX COL_CODE ON COLLABORATEUR (COL_CODE)",
          "CREATE TABLE SECURITE (SECU_CODE TEXT(4) NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (SECU_CODE))",
          "CREATE TABLE SECURITE_FONCTION (SECU_CODE TEXT(4) NOT NULL, FONC_CODE TEXT(4) NOT NULL, CONSTRAINT PrimaryKey PRIMARY KEY (SECU_CODE, FONC_CODE))",
          "CREATE INDEX SECU_CODE ON SECURITE_FONCTION (SECU_CODE)",
          "CREATE TABLE DOSSIER_COLLABORATEUR_SECURITE (COL_CODE TEXT(4), CAB_CODE TEXT(5), DOS_CODE TEXT(10), SECU_CODE TEXT(4))",
          "CREATE INDEX COL_CODE ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE)",
          "CREATE INDEX COL_CAB_DOS ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, CAB_CODE, DOS_CODE)",
          "CREATE INDEX SECU_CODE ON DOSSIER_COLLABORATEUR_SECURITE (SECU_CODE)",
          "CREATE INDEX CAB_CODE ON DOSSIER_COLLABORATEUR_SECURITE (CAB_CODE)", "CREATE TABLE CONTROLESECU (SOMME TEXT(20))"})
        db->Execute(QLatin1String(sql));
    // The fill uses printf and recursive queries of SQLite, so it goes through ExecuterSQLite
    // instead of Execute. One transaction holds all the inserts; without it each statement would
    // commit on its own.
    db->Base().ExecuterSQLite(QStringLiteral("BEGIN"));
    // The order of the array matters: BANQUE is filled by reading CABINET. In the rights, row i =
    // 5021 gives collaborator 1021, firm F21, dossier D00021 and profile P001, and all four exist
    // in their own tables. Since 50 divides both 2000 and 5000, the firm also agrees with that of
    // the collaborator and of the dossier. The combination repeats every 10,000 rows, so each one
    // is present 20 times.
    for (const char* sql : KRemplissageEtapesBench)
        db->Base().ExecuterSQLite(QLatin1String(sql));
    // The rows are committed before the relations are declared, so these are laid over full tables
    // whose child codes all have a parent.
    db->Base().ExecuterSQLite(QStringLiteral("COMMIT"));
    // Table is the parent side and Etrangere the child side; the key column bears the same name in
    // both, hence the single Champ. Both cascade flags are set, so changing or deleting a parent
    // code carries over to its child rows.
    const auto relation = [&](const char* Nom, const char* Table, const char* Etrangere, const char* Champ) {
        TDAORelation r;
        r.Name = QLatin1String(Nom);
        r.Table = QLatin1String(Table);
        r.ForeignTable = QLatin1String(Etrangere);
        r.Attributes = dbRelationUpdateCascade | dbRelationDeleteCascade;
        r.Fields.append({QLatin1String(Champ), QLatin1String(Champ)});
        db->AppendRelation(r);
    };
    // These three relations rest on COL_CODE and SECU_CODE, the columns the first step widens; the
    // rights table is the child in two of them, so it can't be rebuilt without regard to both
    // parents.
    relation("COLLABORATEURDOSSIER_COLLABORATEUR_SECURITE", "COLLABORATEUR", "DOSSIER_COLLABORATEUR_SECURITE", "COL_CODE");
    relation("SECURITEDOSSIER_COLLABORATEUR_SECURITE", "SECURITE", "DOSSIER_COLLABORATEUR_SECURITE", "SECU_CODE");
    relation("SECURITESECURITE_FONCTION", "SECURITE", "SECURITE_FONCTION", "SECU_CODE");
    // The one relation on the firm code, the column of the second step. The rights table also
    // holds CAB_CODE but isn't tied to CABINET.
    relation("CABINETDOSSIER", "CABINET", "DOSSIER", "CAB_CODE");
}

// Reports an error and carries on, so a failed statement neither stops the caller nor closes its
// transaction. A figure is therefore worth reading only when nothing was printed on stderr.
void ExecRaw(sqlite3* Db, const char* Sql)
{
    // Stays null when SQLite has no message to give, hence the "?" below; otherwise SQLite
    // allocates the text and it must go back through sqlite3_free.
    char* erreur = nullptr;
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n  %s\n", erreur ? erreur : "?", Sql);
        sqlite3_free(erreur);
    }
}

// The plain SQLite file: the same tables (no relations), the same rows.
void CreerBrutEtapesBench(const QString& Fichier)
{
    // sqlite3_open creates the file when it doesn't exist yet, and expects its name in UTF-8.
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // Index names are unique across a whole SQLite database, so each one carries a prefix for its
    // table. The last entry of the list is BEGIN: the tables are created one by one outside any
    // transaction, and the fill that follows runs inside the one opened here.
    for (const char* sql :
         {"CREATE TABLE CABINET (CAB_CODE TEXT NOT NULL PRIMARY KEY)", "CREATE INDEX CABINET_CODE_CAB ON CABINET (CAB_CODE)",
          "CREATE TABLE DOSSIER (CAB_CODE TEXT NOT NULL, DOS_CODE TEXT NOT NULL, PRIMARY KEY (CAB_CODE, DOS_CODE))",
          "CREATE INDEX DOSSIER_CAB_CODE ON DOSSIER (CAB_CODE)", "CREATE TABLE BANQUE (CAB_CODE TEXT, BQ_CODE TEXT)",
          "CREATE INDEX BANQUE_CAB_CODE ON BANQUE (CAB_CODE)",
          "CREATE TABLE COLLABORATEUR (CAB_CODE TEXT, COL_CODE TEXT NOT NULL PRIMARY KEY, COL_MDP TEXT)",
          "CREATE INDEX COLLABORATEUR_COL_CODE ON COLLABORATEUR (COL_CODE)", "CREATE TABLE SECURITE (SECU_CODE TEXT NOT NULL PRIMARY KEY)",
          "CREATE TABLE SECURITE_FONCTION (SECU_CODE TEXT NOT NULL, FONC_CODE TEXT NOT NULL, PRIMARY KEY (SECU_CODE, FONC_CODE))",
          "CREATE INDEX SECURITE_FONCTION_SECU_CODE ON SECURITE_FONCTION (SECU_CODE)",
          "CREATE TABLE DOSSIER_COLLABORATEUR_SECURITE (COL_CODE TEXT, CAB_CODE TEXT, DOS_CODE TEXT, SECU_CODE TEXT)",
          "CREATE INDEX DCS_COL_CODE ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE)",
          "CREATE INDEX DCS_COL_CAB_DOS ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, CAB_CODE, DOS_CODE)",
          "CREATE INDEX DCS_SECU_CODE ON DOSSIER_COLLABORATEUR_SECURITE (SECU_CODE)",
          "CREATE INDEX DCS_CAB_CODE ON DOSSIER_COLLABORATEUR_SECURITE (CAB_CODE)", "CREATE TABLE CONTROLESECU (SOMME TEXT)", "BEGIN"})
        ExecRaw(db, sql);
    // The same statements as for the Jet file, which works as long as both schemas keep the same
    // table and column names.
    for (const char* sql : KRemplissageEtapesBench)
        ExecRaw(db, sql);
    // Ends the transaction opened by the last entry of the table list above.
    ExecRaw(db, "COMMIT");
    // Must come before main copies the file, so that the copies start from a finished database
    // with no connection on it.
    sqlite3_close(db);
}

// Runs one of the two statement lists on a copy of the plain file and returns the seconds taken.
// The lists drop and rename tables, so each call needs a fresh copy: a second pass would start
// from tables already rebuilt.
double BrutEtapesBench(const QString& Fichier, const std::vector<const char*>& Reconstruction)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // Started once the file is open, so that opening isn't counted.
    const auto debut = HorlogeEtapesBench::now();
    ExecRaw(db, "BEGIN");
    for (const char* sql : Reconstruction)
        ExecRaw(db, sql);
    ExecRaw(db, "COMMIT");
    // Read after COMMIT, whose write to disk is part of the work, and before the connection is
    // closed.
    const double duree = SecondesEtapesBench(debut);
    sqlite3_close(db);
    return duree;
}

// The collaborator and profile codes: each of the four tables rebuilt with its former column
// kept under "_4" and the new one copied, then its indexes.
const std::vector<const char*> KBrutSecuCol10 = {
    "CREATE TABLE N_COLLABORATEUR (CAB_CODE TEXT, COL_CODE_4 TEXT NOT NULL, COL_MDP TEXT, COL_CODE TEXT)",
    "INSERT INTO N_COLLABORATEUR SELECT CAB_CODE, COL_CODE, COALESCE(COL_MDP, ''), COL_CODE FROM COLLABORATEUR",
    "DROP TABLE COLLABORATEUR", "ALTER TABLE N_COLLABORATEUR RENAME TO COLLABORATEUR",
    "CREATE INDEX COLLABORATEUR_COL_CODE ON COLLABORATEUR (COL_CODE)", "CREATE UNIQUE INDEX COLLABORATEUR_PK ON COLLABORATEUR (COL_CODE)",
    "CREATE TABLE N_SECURITE (SECU_CODE_4 TEXT NOT NULL, SECU_CODE TEXT)", "INSERT INTO N_SECURITE SELECT SECU_CODE, SECU_CODE FROM SECURITE",
    "DROP TABLE SECURITE", "ALTER TABLE N_SECURITE RENAME TO SECURITE", "CREATE UNIQUE INDEX SECURITE_PK ON SECURITE (SECU_CODE)",
    "CREATE TABLE N_SECURITE_FONCTION (SECU_CODE_4 TEXT NOT NULL, FONC_CODE TEXT NOT NULL, SECU_CODE TEXT)",
    "INSERT INTO N_SECURITE_FONCTION SELECT SECU_CODE, FONC_CODE, SECU_CODE FROM SECURITE_FONCTION", "DROP TABLE SECURITE_FONCTION",
    "ALTER TABLE N_SECURITE_FONCTION RENAME TO SECURITE_FONCTION",
    "CREATE UNIQUE INDEX SECURITE_FONCTION_PK ON SECURITE_FONCTION (SECU_CODE, FONC_CODE)",
    "CREATE INDEX SECURITE_FONCTION_SECU_CODE ON SECURITE_FONCTION (SECU_CODE)",
    "CREATE TABLE N_DCS (COL_CODE_4 TEXT, CAB_CODE TEXT, DOS_CODE TEXT, SECU_CODE_4 TEXT, COL_CODE TEXT, SECU_CODE TEXT)",
    "INSERT INTO N_DCS SELECT COL_CODE, CAB_CODE, DOS_CODE, SECU_CODE, COL_CODE, SECU_CODE FROM DOSSIER_COLLABORATEUR_SECURITE",
    "DROP TABLE DOSSIER_COLLABORATEUR_SECURITE", "ALTER TABLE N_DCS RENAME TO DOSSIER_COLLABORATEUR_SECURITE",
    "CREATE INDEX DCS_COL_CODE ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE)",
    "CREATE INDEX DCS_COL_CAB_DOS ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, CAB_CODE, DOS_CODE)",
    "CREATE INDEX DCS_SECU_CODE ON DOSSIER_COLLABORATEUR_SECURITE (SECU_CODE)",
    "CREATE INDEX DCS_CAB_CODE ON DOSSIER_COLLABORATEUR_SECURITE (CAB_CODE)", "DELETE FROM CONTROLESECU",
    "INSERT INTO CONTROLESECU (SOMME) VALUES ('123456789')"};

// The firm codes: CABINET, DOSSIER, BANQUE and the rights rebuilt with CAB_CODE_1 and CAB_CODE.
const std::vector<const char*> KBrutCodeCab10 = {
    "DELETE FROM CONTROLESECU", "INSERT INTO CONTROLESECU (SOMME) VALUES ('123456789')",
    "CREATE TABLE N_CABINET (CAB_CODE_1 TEXT NOT NULL, CAB_CODE TEXT)", "INSERT INTO N_CABINET SELECT CAB_CODE, CAB_CODE FROM CABINET",
    "DROP TABLE CABINET", "ALTER TABLE N_CABINET RENAME TO CABINET", "CREATE UNIQUE INDEX CABINET_PK ON CABINET (CAB_CODE)",
    "CREATE INDEX CABINET_CODE_CAB ON CABINET (CAB_CODE)",
    "CREATE TABLE N_DOSSIER (CAB_CODE_1 TEXT NOT NULL, DOS_CODE TEXT NOT NULL, CAB_CODE TEXT)",
    "INSERT INTO N_DOSSIER SELECT CAB_CODE, DOS_CODE, CAB_CODE FROM DOSSIER", "DROP TABLE DOSSIER",
    "ALTER TABLE N_DOSSIER RENAME TO DOSSIER", "CREATE UNIQUE INDEX DOSSIER_PK ON DOSSIER (CAB_CODE, DOS_CODE)",
    "CREATE INDEX DOSSIER_CAB_CODE ON DOSSIER (CAB_CODE)", "CREATE TABLE N_BANQUE (CAB_CODE_1 TEXT, BQ_CODE TEXT, CAB_CODE TEXT)",
    "INSERT INTO N_BANQUE SELECT CAB_CODE, BQ_CODE, CAB_CODE FROM BANQUE", "DROP TABLE BANQUE", "ALTER TABLE N_BANQUE RENAME TO BANQUE",
    "CREATE INDEX BANQUE_CAB_CODE ON BANQUE (CAB_CODE)",
    "CREATE TABLE N_DCS (COL_CODE TEXT, CAB_CODE_1 TEXT, DOS_CODE TEXT, SECU_CODE TEXT, CAB_CODE TEXT NOT NULL DEFAULT '1')",
    "INSERT INTO N_DCS SELECT COL_CODE, CAB_CODE, DOS_CODE, SECU_CODE, COALESCE(CAB_CODE, '1') FROM DOSSIER_COLLABORATEUR_SECURITE",
    "DROP TABLE DOSSIER_COLLABORATEUR_SECURITE", "ALTER TABLE N_DCS RENAME TO DOSSIER_COLLABORATEUR_SECURITE",
    "CREATE INDEX DCS_COL_CODE ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE)",
    "CREATE INDEX DCS_COL_CAB_DOS ON DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, CAB_CODE, DOS_CODE)",
    "CREATE INDEX DCS_SECU_CODE ON DOSSIER_COLLABORATEUR_SECURITE (SECU_CODE)",
    "CREATE INDEX DCS_CAB_CODE ON DOSSIER_COLLABORATEUR_SECURITE (CAB_CODE)"};

// Runs any step class that offers SetParam, SetDB and Executer. The step changes the file it is
// given, so callers pass a copy of the model.
template <class TEtape> double EtapeEtapesBench(const QString& Fichier)
{
    TEtape etape;
    etape.SetParam(Fichier);
    // The base is opened here, ahead of the clock, so the figure covers Executer alone.
    etape.SetDB(TDAODBEngine::OpenDatabase(Fichier));
    const auto debut = HorlogeEtapesBench::now();
    // A step that throws is reported and the benchmark goes on; the time returned then stops at
    // the failure and says nothing about the complete step.
    try {
        etape.Executer();
    } catch (const Exception& e) {
        std::fprintf(stderr, "échec : %s\n", qPrintable(e.Message()));
    }
    return SecondesEtapesBench(debut);
}

// The compaction both steps start with (their backup-compact wrapper), alone on a copy.
double CompactageEtapesBench(const QString& Fichier)
{
    // The caller gives a fresh copy, because a file that a step has already compacted would leave
    // less to do and make the share look too small.
    const auto debut = HorlogeEtapesBench::now();
    KWEBddJet::CompacterBase(Fichier, QString());
    return SecondesEtapesBench(debut);
}

}   // namespace

// Builds the two model files once, then takes every measure on its own copy of one of them, so no
// measure sees the changes of another. The exit code is 0 even when a step or a statement fails.
int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    // Holds the models, the log and every copy, and deletes them all when main returns. Nothing is
    // removed between runs: with three runs of five copies, the disk must have room for 15 copies
    // beside the two models.
    QTemporaryDir rep;
    KWELog::CreerFichierLog(rep.path(), QStringLiteral("erreurs_bench.rpt"));
    // Done before the first Jet file is created just below.
    EnregistrerMoteurJet();
    const QString modele = rep.filePath(QStringLiteral("modele.MDB"));
    const QString brut = rep.filePath(QStringLiteral("brut.db"));
    CreerCommunEtapesBench(modele);
    CreerBrutEtapesBench(brut);
    std::printf("C_COMMUN stand-in, %d rows of DOSSIER_COLLABORATEUR_SECURITE, %lld bytes\n", KLignesEtapesBench,
                static_cast<long long>(QFile(modele).size()));
    // Puts each copy in a subfolder of its own, so that a Jet copy can keep the file name
    // C_COMMUN.MDB: the model copied as "secu1" becomes secu1/C_COMMUN.MDB.
    const auto copie = [&](const QString& Source, const QString& Nom) {
        QDir(rep.path()).mkpath(Nom);
        // The kind of file is told by comparing the path with that of the plain model, so Source
        // has to be one of the two model paths.
        const QString f = rep.path() + QLatin1Char('/') + Nom + (Source == brut ? QStringLiteral("/brut.db") : QStringLiteral("/C_COMMUN.MDB"));
        // QFile::copy doesn't overwrite an existing file, so Nom must differ at each call; the run
        // number at its end sees to that.
        QFile::copy(Source, f);
        return f;
    };
    // The copies are made while the arguments are evaluated, before the called function starts its
    // clock, so copying isn't in the figures.
    for (int essai = 1; essai <= 3; ++essai) {
        const double secu = EtapeEtapesBench<TMajSecuCol10>(copie(modele, QStringLiteral("secu%1").arg(essai)));
        const double secuBrut = BrutEtapesBench(copie(brut, QStringLiteral("secubrut%1").arg(essai)), KBrutSecuCol10);
        const double cab = EtapeEtapesBench<TMajCodeCab10Commun>(copie(modele, QStringLiteral("cab%1").arg(essai)));
        const double cabBrut = BrutEtapesBench(copie(brut, QStringLiteral("cabbrut%1").arg(essai)), KBrutCodeCab10);
        // One figure serves both steps, as their copies come from the same model.
        const double compactage = CompactageEtapesBench(copie(modele, QStringLiteral("compactage%1").arg(essai)));
        std::printf("run %d  TMajSecuCol10 %7.3f s  raw rebuild %7.3f s  ratio %5.2f | TMajCodeCab10Commun %7.3f s  raw rebuild %7.3f s  ratio %5.2f\n",
                    essai, secu, secuBrut, secu / secuBrut, cab, cabBrut, cab / cabBrut);
        // The compaction is timed on a separate copy, so the subtraction is an estimate. With a
        // step of 6 s, a compaction of 2 s and a raw rebuild of 2 s, the ratio falls from 3.00 to
        // 2.00.
        std::printf("       of which the compaction each step starts with: %7.3f s; without it the ratios are %5.2f and %5.2f\n", compactage,
                    (secu - compactage) / secuBrut, (cab - compactage) / cabBrut);
    }
    return 0;
}
