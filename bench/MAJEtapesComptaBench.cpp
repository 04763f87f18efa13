// Benchmark of two accounting dossier update steps on a Jet stand-in D_COMPTA: the account notes
// migration (50,000 accounts with current and next-year notes, calculations and typed memos, and
// an archive of 9 years per account) and the free-field account flags over 1,000,000 entry lines.
// Beside each, the lower bound: raw sqlite3 statements writing the same rows (or flags) in one
// transaction on a copy of the same file. Prints the figures; never fails on a time.
// Usage: MAJEtapesComptaBench [accounts] [entry lines] [runs]
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEDataBase.h"
#include "platform/jet/DAO.h"
#include "schema/U_MAJBase.h"
#include "schema/compta/U_MAJDonneesCorrigeesCompta.h"
#include "schema/compta/U_MAJNotesComptes.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sqlite3.h>

namespace {

using HorlogeComptaBench = std::chrono::steady_clock;
// Gives fractions of a second as a double; the steady clock makes the result independent of
// changes to the system time.
double SecondesComptaBench(HorlogeComptaBench::time_point Debut)
{
    return std::chrono::duration<double>(HorlogeComptaBench::now() - Debut).count();
}

// Prints the error and returns, so the other statements of the transaction still run and are
// committed. The statement is cut to 200 characters in the message, as the inserts carry whole
// note texts.
void ExecBrutComptaBench(sqlite3* Db, const QString& Sql)
{
    char* erreur = nullptr;
    if (sqlite3_exec(Db, Sql.toUtf8().constData(), nullptr, nullptr, &erreur) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n  %s\n", erreur ? erreur : "?", qPrintable(Sql.left(200)));
        sqlite3_free(erreur);
    }
}

// The stand-in D_COMPTA: the tables the two steps read and write, then the rows.
void CreerDossierComptaBench(const QString& Fichier, int Comptes, int Lignes)
{
    auto db = TDAODBEngine::CreateDatabase(Fichier);
    // Nine groups of four columns after CPT_CODE, 37 in all. The INSERT into this table names no
    // columns, so the order here must match that of archiveValeurs below.
    QString archive = QStringLiteral("CREATE TABLE ARCHIVAGE_NOTES (CPT_CODE TEXT(20)");
    for (int i = 1; i <= 9; ++i)
        archive += QStringLiteral(", AN_C%1 MEMO, AN_N%1 MEMO, AN_COL_NOTA_N%1 TEXT(10), AN_DATE_NOTA_N%1 DATETIME").arg(i);
    // NOTES_COMPTE, NOTES_CAL_COMPTE and HISTO_LIGNE_ECRITURE are left empty by the fill.
    // LIGNE_ECRITURE has no index, so finding the lines with a free field means reading the whole
    // table.
    for (const QString& sql :
         {QStringLiteral("CREATE TABLE COMPTE (CPT_CODE TEXT(20) NOT NULL, CPT_NOTA MEMO, CPT_NOTA_NP1 MEMO, CPT_CALCUL MEMO, CPT_CALCUL_NP1 MEMO, "
                         "CPT_POSTE_NOTE MEMO, CPT_COL_NOTA TEXT(10), CPT_COL_NOTA_NP1 TEXT(10), CPT_DATE_NOTA DATETIME, CPT_DATE_NOTA_NP1 DATETIME, "
                         "CPT_PT_SUSPENS BIT, CPT_PT_REGLE BIT, CPT_PT_SUSPENS_NP1 BIT, CPT_PT_REGLE_NP1 BIT, CPT_PERM BIT, CPT_PERM_NP1 BIT, "
                         "CPT_NOTE_CLIENT_FINAL MEMO, CPT_NOTE_TIERS MEMO, CPT_CH_LIBRE1 BIT, CPT_CH_LIBRE2 BIT, CONSTRAINT PrimaryKey PRIMARY KEY (CPT_CODE))"),
          archive + QLatin1Char(')'),
          QStringLiteral("CREATE TABLE NOTES_COMPTE (CPT_CODE TEXT(20), NC_TYP LONG, NC_PER BIT, NC_SUS BIT, NC_REG BIT, NC_EXE LONG, NC_NOTE MEMO, "
                         "NC_COL TEXT(10), NC_DATE DATETIME)"),
          QStringLiteral("CREATE TABLE NOTES_CAL_COMPTE (CPT_CODE TEXT(20), NCC_ORI TEXT(10), NCC_DATE_REV DATETIME, NCC_PER BIT, NCC_SUS BIT, NCC_REG BIT, "
                         "NCC_EXE LONG, NCC_TXT TEXT(255), NCC_FORMULE TEXT(255), NCC_COL TEXT(10), NCC_DATE DATETIME, NCC_JS BIT)"),
          QStringLiteral("CREATE TABLE PARAMETRE_SAISIE (PS_CHAMP_LIBRE1_GESTION BIT)"),
          QStringLiteral("CREATE TABLE LIGNE_ECRITURE (LE_CODE LONG, CPT_CODE TEXT(20), LE_CHAMP_LIBRE1 TEXT(50), LE_CHAMP_LIBRE2 TEXT(50))"),
          QStringLiteral("CREATE TABLE HISTO_LIGNE_ECRITURE (HLE_CODE LONG, CPT_CODE TEXT(20), HLE_CHAMP_LIBRE1 TEXT(50), HLE_CHAMP_LIBRE2 TEXT(50))")})
        db->Execute(sql);
    QString archiveValeurs;
    // Each year gives a calculation of four fields separated by tabs, a note, an author and a day
    // number. For year 1 the calculation of account 5 reads 1, "Calcul 1 5", "=5*1" and 0, and the
    // day is 43830 - 365 = 43465; for year 9 it is 40545.
    for (int i = 1; i <= 9; ++i)
        archiveValeurs += QStringLiteral(", '1' || char(9) || 'Calcul %1 ' || i || char(9) || '=' || i || '*%1' || char(9) || '0', 'Note de l''exercice N-%1 du compte ' || i, 'C%1', %2")
                              .arg(i)
                              .arg(43830 - 365 * i);
    // The bound is included and counting starts at 0, so callers pass the count less one: 49999
    // gives 50,000 rows. The first row is produced without a test, so a count of 0 still gives one
    // row.
    const QString suite = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    db->Base().ExecuterSQLite(QStringLiteral("BEGIN"));
    // The note holds double quotes and CPT_CALCUL two calculations in a row, so the migration
    // meets both cases. The suspense flag alternates with i % 2, and both free-field flags start
    // at 0, which leaves them for the second step to set.
    db->Base().ExecuterSQLite(
        QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_NOTA, CPT_NOTA_NP1, CPT_CALCUL, CPT_CALCUL_NP1, CPT_POSTE_NOTE, CPT_COL_NOTA, CPT_COL_NOTA_NP1, "
                       "CPT_DATE_NOTA, CPT_DATE_NOTA_NP1, CPT_PT_SUSPENS, CPT_PT_REGLE, CPT_PT_SUSPENS_NP1, CPT_PT_REGLE_NP1, CPT_PERM, CPT_PERM_NP1, "
                       "CPT_NOTE_CLIENT_FINAL, CPT_NOTE_TIERS, CPT_CH_LIBRE1, CPT_CH_LIBRE2) ") +
        suite.arg(Comptes - 1) +
        QStringLiteral("SELECT printf('%08d', i), 'Note \"courante\" du compte ' || i, 'Note N+1 ' || i, '1' || char(9) || 'Solde ' || i || char(9) || '=A1+B' || i || "
                       "char(9) || '0' || char(9) || '2' || char(9) || 'Ecart' || char(9) || '=C1' || char(9) || '0', '1' || char(9) || 'Prévision' || char(9) || '=12' "
                       "|| char(9) || '0', 'Poste ' || i, 'JD', 'ML', 43830, 44196, i % 2, 0, 0, 1, 1, 0, 'Client final ' || i, 'Tiers ' || i, 0, 0 FROM n"));
    // The select list comes first and reads i, so the recursive query goes into a subquery behind
    // it.
    db->Base().ExecuterSQLite(QStringLiteral("INSERT INTO ARCHIVAGE_NOTES SELECT printf('%08d', i)") + archiveValeurs +
                              QStringLiteral(" FROM (") + suite.arg(Comptes - 1) + QStringLiteral("SELECT i FROM n)"));
    db->Base().ExecuterSQLite(QStringLiteral("INSERT INTO PARAMETRE_SAISIE VALUES (1)"));
    db->Base().ExecuterSQLite(QStringLiteral("INSERT INTO LIGNE_ECRITURE ") + suite.arg(Lignes - 1) +
                              QStringLiteral("SELECT i, printf('%08d', i % ") + QString::number(Comptes) +
                              QStringLiteral("), CASE WHEN i % 3 = 0 THEN 'Chantier ' || (i % 97) ELSE '' END, CASE WHEN i % 7 = 0 THEN 'Lot' ELSE '' END FROM n"));
    db->Base().ExecuterSQLite(QStringLiteral("COMMIT"));
}

// Takes the step by its base class, so both steps share this function. Only the path is handed
// over; no base is opened here.
double EtapeComptaBench(TExecuter& Etape, const QString& Fichier)
{
    Etape.SetParam(Fichier);
    const auto debut = HorlogeComptaBench::now();
    // After an exception the time returned covers only the part done before the failure; the
    // message on stderr is the sign of it.
    try {
        Etape.Executer();
    } catch (const Exception& e) {
        std::fprintf(stderr, "échec : %s\n", qPrintable(e.Message()));
    }
    return SecondesComptaBench(debut);
}

// The stand-in's files name its text collation JET; the raw side gives it a plain case-blind
// comparison of the bytes (a lower bound of the stand-in's own).
int ComparerJetBrutComptaBench(void*, int L1, const void* A, int L2, const void* B)
{
    // Compares over the common length first; the lengths decide only when that part is equal.
    const int n = std::min(L1, L2);
    for (int i = 0; i < n; ++i) {
        // The bytes go through unsigned char because tolower is undefined for negative values,
        // which a plain char can give for the bytes of accented letters in UTF-8.
        const int a = std::tolower(static_cast<const unsigned char*>(A)[i]), b = std::tolower(static_cast<const unsigned char*>(B)[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // "ab" against "ABC" is equal over two bytes, so the shorter one sorts first and the result is
    // -1.
    return L1 == L2 ? 0 : (L1 < L2 ? -1 : 1);
}

// The caller owns the connection and has to close it.
sqlite3* OuvrirBrutComptaBench(const QString& Fichier)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // A collation belongs to one connection, so it is declared at each opening; without it SQLite
    // refuses statements that need to compare or index columns declared with JET.
    sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr, ComparerJetBrutComptaBench);
    return db;
}

// The same rows as the notes migration, each sent as its own INSERT in one transaction.
double NotesBrutComptaBench(const QString& Fichier, const QStringList& Instructions)
{
    sqlite3* db = OuvrirBrutComptaBench(Fichier);
    // The conversion of each statement in the loop falls inside the timing, along with the
    // inserts.
    const auto debut = HorlogeComptaBench::now();
    ExecBrutComptaBench(db, QStringLiteral("BEGIN"));
    // Static, so the expression is built once for all the runs.
    static const QRegularExpression dateSerial(QStringLiteral("DATESERIAL\\((\\d+), (\\d+), (\\d+)\\)"));
    for (const QString& instruction : Instructions) {
        // Dates as their day numbers, Booleans as integers: the values the stand-in stores.
        QString i;
        // End of the part of the statement already copied. Each match adds the text since that
        // point, then the day number: DATESERIAL(2019, 12, 31) becomes 43830, counted from 30
        // December 1899.
        qsizetype fin = 0;
        for (auto it = dateSerial.globalMatch(instruction); it.hasNext();) {
            const auto m = it.next();
            i += instruction.mid(fin, m.capturedStart() - fin);
            i += QString::number(QDate(1899, 12, 30).daysTo(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())));
            fin = m.capturedEnd();
        }
        // Adds what follows the last date; a statement without a date is copied whole here, as fin
        // is still 0.
        i += instruction.mid(fin);
        i.replace(QStringLiteral(", TRUE"), QStringLiteral(", 1")).replace(QStringLiteral(", FALSE"), QStringLiteral(", 0"));
        ExecBrutComptaBench(db, i);
    }
    ExecBrutComptaBench(db, QStringLiteral("COMMIT"));
    const double duree = SecondesComptaBench(debut);
    sqlite3_close(db);
    return duree;
}

// The free-field flags: the same two distinct reads and the batched updates.
double ChampLibreBrutComptaBench(const QString& Fichier)
{
    sqlite3* db = OuvrirBrutComptaBench(Fichier);
    const auto debut = HorlogeComptaBench::now();
    ExecBrutComptaBench(db, QStringLiteral("BEGIN"));
    // The first flag is set by either field, the second by the second field alone, so an account
    // with only LE_CHAMP_LIBRE2 filled gets both. The test against '' also leaves out NULL, and
    // accounts without such a line keep their 0.
    ExecBrutComptaBench(db, QStringLiteral("UPDATE COMPTE SET CPT_CH_LIBRE1 = 1 WHERE CPT_CODE IN (SELECT DISTINCT CPT_CODE FROM LIGNE_ECRITURE WHERE "
                                           "LE_CHAMP_LIBRE1 <> '' OR LE_CHAMP_LIBRE2 <> '')"));
    ExecBrutComptaBench(db, QStringLiteral("UPDATE COMPTE SET CPT_CH_LIBRE2 = 1 WHERE CPT_CODE IN (SELECT DISTINCT CPT_CODE FROM LIGNE_ECRITURE WHERE "
                                           "LE_CHAMP_LIBRE2 <> '')"));
    ExecBrutComptaBench(db, QStringLiteral("COMMIT"));
    // Taken after COMMIT, so the writing of the changed pages counts.
    const double duree = SecondesComptaBench(debut);
    sqlite3_close(db);
    return duree;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    // The arguments are read by position: giving the number of runs means giving the two sizes
    // before it. Text that isn't a number counts as 0.
    const int comptes = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int lignes = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int essais = argc > 3 ? std::atoi(argv[3]) : 3;
    QTemporaryDir rep;
    KWELog::CreerFichierLog(rep.path(), QStringLiteral("erreurs_bench.rpt"));
    EnregistrerMoteurJet();
    // Both bindings attach the base they receive to the Jet engine on the given file and ignore
    // their other arguments; the second also reports success. They are set before any step runs.
    DefinirLiaisonsBasesMAJ([](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) { Base->CreerMoteur(tmkJet, Fichier); },
                            [](const QString&, const QString&, TKWEDataBase* Base, const QString& Fichier) {
                                Base->CreerMoteur(tmkJet, Fichier);
                                return true;
                            });
    const QString modele = rep.filePath(QStringLiteral("modele.MDB"));
    CreerDossierComptaBench(modele, comptes, lignes);
    std::printf("D_COMPTA stand-in: %d accounts with notes and 9 archive years, %d entry lines, %lld bytes\n", comptes, lignes,
                static_cast<long long>(QFile(modele).size()));
    // One subfolder per copy keeps the file name D_COMPTA.MDB. Nom must be new each time, as
    // QFile::copy doesn't replace an existing file.
    const auto copie = [&](const QString& Nom) {
        QDir(rep.path()).mkpath(Nom);
        const QString f = rep.path() + QLatin1Char('/') + Nom + QStringLiteral("/D_COMPTA.MDB");
        QFile::copy(modele, f);
        return f;
    };
    // The statements the migration writes, for the raw side.
    QStringList instructions;
    {
        // The block ends the life of this base before the loop starts copying the model.
        TKWEDataBase base;
        base.CreerMoteur(tmkJet, modele);
        base.Open();
        // Computed once and outside any timing, so the raw side pays nothing for reading the
        // notes. The list fits every copy, since all of them hold the rows of the model.
        instructions = InstructionsNotesComptes(base);
    }
    std::printf("notes migration: %lld rows to write\n", static_cast<long long>(instructions.size()));
    // Each run uses new step objects and four new copies, because both the steps and the raw
    // statements modify their file.
    for (int essai = 1; essai <= essais; ++essai) {
        TMajNotesComptes notes;
        const double tNotes = EtapeComptaBench(notes, copie(QStringLiteral("notes%1").arg(essai)));
        const double tNotesBrut = NotesBrutComptaBench(copie(QStringLiteral("notesbrut%1").arg(essai)), instructions);
        TMajCptChampLibre champs;
        const double tChamps = EtapeComptaBench(champs, copie(QStringLiteral("champs%1").arg(essai)));
        const double tChampsBrut = ChampLibreBrutComptaBench(copie(QStringLiteral("champsbrut%1").arg(essai)));
        // A ratio of 2.00 means the step took twice as long as the raw statements.
        std::printf("run %d  TMajNotesComptes %7.3f s  raw %7.3f s  ratio %5.2f | TMajCptChampLibre %7.3f s  raw %7.3f s  ratio %5.2f\n", essai, tNotes,
                    tNotesBrut, tNotes / tNotesBrut, tChamps, tChampsBrut, tChamps / tChampsBrut);
    }
    return 0;
}
