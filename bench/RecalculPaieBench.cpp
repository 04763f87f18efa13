// Benchmark of the payroll recalculation queue: TMajAbattFillon2020 on a 2020 payroll base (Jet
// stand-in) of 50,000 pay slips, which queues each slip in TMP_RECALCUL of the temporary base
// (Jet stand-in ".MDB", then SQLite ".DB") with its 14 directive lines; beside it, the same
// 50,000 rows inserted raw with sqlite3 (one prepared statement, one transaction), as the lower
// bound. Prints the figures; never fails on a time.
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Executer.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/jet/JetBase.h"
#include "schema/U_MAJBase.h"
#include "schema/paie/U_MAJPaieRecalcul.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Shared by the built base and the raw insert, so the ratio compares equal row counts. A tenth of
// it, 5,000, gives the number of employments.
constexpr int KBulletinsRecalculBench = 50000;
using HorlogeRecalculBench = std::chrono::steady_clock;
double SecondesRecalculBench(HorlogeRecalculBench::time_point Debut)
{
    return std::chrono::duration<double>(HorlogeRecalculBench::now() - Debut).count();
}

// Opened without the Text flag, so the \r\n in the structure texts reaches the disk unchanged; the
// destructor closes the file on return.
void EcrireRecalculBench(const QString& Fichier, const QByteArray& Texte)
{
    QFile f(Fichier);
    f.open(QIODevice::WriteOnly);
    f.write(Texte);
}

// The 2020 base: 5,000 employments of 10 establishments, 10 slips each (periods 0 to 12 cycling).
void ConstruireBaseRecalculBench(const QString& Fichier)
{
    TJetBase::Creer(Fichier);
    auto b = TJetBase::Ouvrir(Fichier);
    b->Executer(QStringLiteral("CREATE TABLE ACTIVITE (ACT_CODE LONG NOT NULL, ETA_CODE TEXT(4), CONSTRAINT PrimaryKey PRIMARY KEY (ACT_CODE))"));
    b->Executer(QStringLiteral("CREATE TABLE BULLETIN (BUL_CODE LONG NOT NULL, ACT_CODE LONG, BUL_PERIODE LONG, BUL_DEB DATETIME, "
                               "BUL_FIN DATETIME, BUL_DATE_REGL DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (BUL_CODE))"));
    // One transaction covers all 55,000 inserts (5,000 employments, 50,000 slips), so they are
    // committed once at Valider and not row by row.
    b->Commencer();
    for (int a = 1; a <= KBulletinsRecalculBench / 10; ++a)
        b->Executer(QStringLiteral("INSERT INTO ACTIVITE (ACT_CODE, ETA_CODE) VALUES (%1, 'E%2')").arg(a).arg(a % 10));
    int n = 0;
    // i is the slip code and n the number of rows stored. Each multiple of 13 is skipped, so codes
    // have gaps: the 50,000th slip gets BUL_CODE 54166.
    for (int i = 1; n < KBulletinsRecalculBench; ++i) {
        const int periode = i % 13;
        if (periode == 0)
            continue;   // period 0 slips are not selected: leave them out of the count
        const int mois = periode;
        // The employment, 1 + i % 5000, stays within the codes 1 to 5000 inserted above. Day 28
        // exists in every month, so a period 2 slip runs from 1 to 28 February without spilling
        // into March.
        b->Executer(QStringLiteral("INSERT INTO BULLETIN VALUES (%1, %2, %3, DATESERIAL(2020, %4, 1), DATESERIAL(2020, %4, 28), "
                                   "DATESERIAL(2020, %4, 28))")
                        .arg(i)
                        .arg(1 + i % (KBulletinsRecalculBench / 10))
                        .arg(periode)
                        .arg(mois));
        ++n;
    }
    b->Valider();
}

// Returns the seconds spent from BEGIN to COMMIT, statement preparation included; opening the
// file, creating the table and closing stay outside the clock. Fichier must not already hold
// TMP_RECALCUL, since the table is created here.
double SQLiteBrutRecalculBench(const QString& Fichier, const QByteArray& Texte)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE TMP_RECALCUL (REC_IDX INTEGER PRIMARY KEY AUTOINCREMENT, BUL_CODE INTEGER, BUL_PERIODE INTEGER, "
                 "BUL_DEB REAL, BUL_FIN REAL, BUL_DATE_REGL REAL, ACT_CODE INTEGER, ETA_CODE VARCHAR(4), RUB_RECALCULER TEXT, "
                 "RUB_BORNE INTEGER, MILLESIME INTEGER)",
                 nullptr, nullptr, nullptr);
    const auto debut = HorlogeRecalculBench::now();
    // Without an explicit transaction SQLite would commit after each insert, and the figure would
    // measure commits and no longer a lower bound.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // REC_IDX is left out so that SQLite numbers the rows itself; the last two columns are
    // constants, which leaves eight values to bind per row.
    sqlite3_prepare_v2(db, "INSERT INTO TMP_RECALCUL (BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL, ACT_CODE, ETA_CODE, "
                           "RUB_RECALCULER, RUB_BORNE, MILLESIME) VALUES (?,?,?,?,?,?,?,?,0,2020)",
                       -1, &st, nullptr);
    for (int i = 1; i <= KBulletinsRecalculBench; ++i) {
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, 1 + i % 12);
        sqlite3_bind_double(st, 3, 43831.0 + i % 365);
        // The end is always 27 days after the start, the same span as the 1st to the 28th in the
        // payroll base.
        sqlite3_bind_double(st, 4, 43858.0 + i % 365);
        sqlite3_bind_double(st, 5, 43858.0 + i % 365);
        sqlite3_bind_int(st, 6, 1 + i % 5000);
        sqlite3_bind_text(st, 7, "E1", 2, SQLITE_STATIC);
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so Texte must stay alive
        // and unchanged until the last step. The length is in bytes.
        sqlite3_bind_text(st, 8, Texte.constData(), int(Texte.size()), SQLITE_STATIC);
        sqlite3_step(st);
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(st);
    }
    // Finalized before the close, because sqlite3_close refuses a connection that still has a live
    // statement.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double duree = SecondesRecalculBench(debut);
    sqlite3_close(db);
    return duree;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Must precede the QApplication constructor, which picks the platform plugin; offscreen lets
    // the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitialiserKWEBdd();
    QTemporaryDir dossier;
    const QString racine = dossier.path();
    QDir(racine).mkpath(QStringLiteral("A12345"));
    const QString base = racine + QStringLiteral("/A12345/D_PAIE2020.MDB");
    ConstruireBaseRecalculBench(base);
    // Describes the two tables of ConstruireBaseRecalculBench column for column, so a change to
    // one must be carried to the other. It sits beside the base because lier looks for it in the
    // base's own folder.
    EcrireRecalculBench(racine + QStringLiteral("/A12345/DB_D_PAIE.STRUCT"),
                        "#STRUCTURE VERSION: 1\r\nACTIVITE;ACT_CODE;INTEGER;4;N;O;\r\nACTIVITE;ETA_CODE;VARCHAR;4;O;N;\r\n"
                        "BULLETIN;BUL_CODE;INTEGER;4;N;O;\r\nBULLETIN;ACT_CODE;INTEGER;4;O;N;\r\nBULLETIN;BUL_PERIODE;INTEGER;4;O;N;\r\n"
                        "BULLETIN;BUL_DEB;DATETIME;8;O;N;\r\nBULLETIN;BUL_FIN;DATETIME;8;O;N;\r\nBULLETIN;BUL_DATE_REGL;DATETIME;8;O;N;\r\n"
                        "#INDEX\r\nACTIVITE;PrimaryKey;P;ACT_CODE;A;\r\nBULLETIN;PrimaryKey;P;BUL_CODE;A;\r\n#TABLES\r\nACTIVITE\r\nBULLETIN\r\n");
    // Placed in the root folder, which the loop below sets as the structure folder of DB_TEMP. It
    // declares VERSION alone, not TMP_RECALCUL.
    EcrireRecalculBench(racine + QStringLiteral("/DB_TEMP.STRUCT"),
                        "#STRUCTURE VERSION: 1\r\nVERSION;VER_NUM;INTEGER;4;N;O;\r\n#INDEX\r\nVERSION;PrimaryKey;P;VER_NUM;A;\r\n"
                        "#TABLES\r\nVERSION\r\n");
    // Derives the structure folder from the base's path, and sets folder and name before creating
    // the engine. It always picks Jet, so it serves the payroll base and not the temporary one,
    // which changes engine.
    const auto lier = [&](TKWEDataBase* Base, const QString& Fichier) {
        Base->SetRepertoireStructure(QFileInfo(Fichier).path());
        Base->SetNomFichierStruct(QStringLiteral("DB_D_PAIE.STRUCT"));
        Base->CreerMoteur(tmkJet, Fichier);
    };
    // Both callbacks ignore the names they receive and link whatever file is asked for through
    // lier.
    DefinirLiaisonsBasesMAJ([&](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) { lier(Base, Fichier); },
                            [&](const QString&, const QString&, TKWEDataBase* Base, const QString& Fichier) {
                                lier(Base, Fichier);
                                return true;
                            });
    DeclarerMiseAJourBaseSchema();

    // The selection alone, read through the data layer (part of the step's time).
    {
        // Lives in its own block so that this connection is destroyed before the step works on the
        // same base.
        TKWEDataBase lecture;
        lecture.SetDatabaseName(QStringLiteral("DB_BENCH_D_PAIE"));
        lier(&lecture, base);
        lecture.Open();
        const auto debut = HorlogeRecalculBench::now();
        int n = 0;
        // The query is created after the clock starts, so its execution is timed along with the
        // reading. No slip has period 0, so the condition keeps all 50,000.
        for (auto q = KWEBdd::CreerRequete(&lecture, DebutSelectionRecalcul() + QStringLiteral("(BUL_PERIODE <> 0);")); !q->Eof(); q->Next())
            ++n;
        std::printf("Sélection seule : %d bulletins lus en %.3f s\n", n, SecondesRecalculBench(debut));
    }
    // The raw insert writes the step's own directives, so both sides store the same text per row.
    // It stays empty if no step has that class name.
    QByteArray texte;
    for (const TEtapeRecalculPaie& e : EtapesRecalculPaie())
        if (QLatin1String(e.Classe) == QLatin1String("TMajAbattFillon2020"))
            texte = e.Directives.toUtf8();
    for (const bool sqlite : {false, true}) {
        const QString temp = racine + (sqlite ? QStringLiteral("/TEMP.DB") : QStringLiteral("/TEMP.MDB"));
        if (!sqlite)
            TJetBase::Creer(temp);
        TKWEDataBase* db = DataModuleBDDCommun()->DatabaseTEMP();
        // DatabaseTEMP is the same shared object in both passes, so it is closed before its
        // structure, engine and file are changed.
        db->Close();
        db->SetRepertoireStructure(racine);
        db->SetNomFichierStruct(QStringLiteral("DB_TEMP.STRUCT"));
        db->CreerMoteur(sqlite ? tmkSQLite : tmkJet, temp);
        db->Open();
        auto etape = TExecuter::Creer(QStringLiteral("TMajAbattFillon2020"), base);
        const auto debut = HorlogeRecalculBench::now();
        etape->Executer();
        // Taken before the rows are counted, so the count does not weigh on the step's time.
        const double duree = SecondesRecalculBench(debut);
        const int lignes = KWEBdd::CompterNbEnregTable(QStringLiteral("DB_TEMP"), QStringLiteral("TMP_RECALCUL"));
        // Each pass gets its own raw file, because the table creation needs one where TMP_RECALCUL
        // does not exist yet.
        const double borne = SQLiteBrutRecalculBench(racine + (sqlite ? QStringLiteral("/brut2.db") : QStringLiteral("/brut1.db")), texte);
        std::printf("TMajAbattFillon2020, DB_TEMP %s : %d demandes en %.3f s, sqlite3 brut %.3f s, rapport %.2f\n",
                    sqlite ? "SQLite" : "Jet", lignes, duree, borne, duree / borne);
        db->Close();
    }
    LibererDataModuleBDDCommun();
    return 0;
}
