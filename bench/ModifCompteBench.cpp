// Benchmark of the account form's renumbering on a chart of 5,000 accounts with 100,000 entry
// lines (Jet stand-in D_COMPTA) and its MariaDB online copy: for each renumbered account, the
// checks (lines in validated entries, lines in the history) on bound statements, then the online
// copy (the account's update and the renames across the ten tables in one transaction, bound).
// Beside each, in the same run, the lower bound: the same reads sent raw through sqlite3 on a copy
// of the same file, and the same writes sent raw by the client library with their values written
// into the text. Needs the KWE_MARIADB_* variables (./test's server). Prints the figures; never
// fails on a time.
// Usage: ModifCompteBench [accounts] [entry lines] [renumberings]
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

using Horloge = std::chrono::steady_clock;
// Two generated bases share one numbering: account i is Compte(i) before renumbering and
// Nouveau(i) after it, in the seeds, the measured calls and the raw statements alike. Dossier and
// Copie only describe the tables and rows; main has them built, sets aside a copy of the local
// file, binds both bases to the data module and times the program's checks, then its online
// updates. ControlesBruts and CopieBrute follow with the same work in raw calls. The order matters
// for the online rows, which the program's pass leaves under their new numbers and CopieBrute
// first moves back.
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

// Pads i to five digits behind a 4: Compte(7) is "400007".
QString Compte(int i) { return QStringLiteral("4%1").arg(i, 5, 10, QLatin1Char('0')); }
// The leading 9 keeps a new number from ever equalling a Compte: Nouveau(7) is "900007".
QString Nouveau(int i) { return QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0')); }

// The two history tables are described but get no rows, so the history check counts zero for each
// account.
kwebases::TDescriptionBase Dossier(int Comptes, int Lignes, int Renumerotes)
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    d.Tables = {{QStringLiteral("COMPTE"), QString(), QStringLiteral("CPT_CODE"),
                 QStringLiteral("CPT_CODE:T13 CPT_CATEG:T1 CPT_LIB:T50 CPT_LETTRABLE:T1 CPT_HT_AUTO:B CPT_COL:B")},
                {QStringLiteral("ECRITURE"), QString(), QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE:L ECR_DATE_VAL:D")},
                {QStringLiteral("LIGNE_ECRITURE"), QString(), QStringLiteral("LE_CODE"), QStringLiteral("LE_CODE:L ECR_CODE:L CPT_CODE:T13"),
                 {QStringLiteral("CPT_CODE=CPT_CODE")}},
                {QStringLiteral("HISTO_ECRITURE"), QString(), QStringLiteral("HE_CODE"), QStringLiteral("HE_CODE:L")},
                {QStringLiteral("HISTO_LIGNE_ECRITURE"), QString(), QStringLiteral("HLE_CODE"),
                 QStringLiteral("HLE_CODE:L HE_CODE:L CPT_CODE:T13"), {QStringLiteral("CPT_CODE=CPT_CODE")}}};
    for (int i = 0; i < Comptes; ++i)
        d.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Compte(i)}, {QStringLiteral("CPT_CATEG"), QStringLiteral("G")},
                                                       {QStringLiteral("CPT_LIB"), QStringLiteral("Compte \"%1\"").arg(i)},
                                                       {QStringLiteral("CPT_HT_AUTO"), true}, {QStringLiteral("CPT_COL"), false}}});
    // The new numbers exist locally as the saved rows would.
    for (int i = 0; i < Renumerotes; ++i)
        d.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Nouveau(i)}, {QStringLiteral("CPT_CATEG"), QStringLiteral("G")},
                                                       {QStringLiteral("CPT_LIB"), QStringLiteral("Renuméroté \\ %1").arg(i)},
                                                       {QStringLiteral("CPT_HT_AUTO"), true}, {QStringLiteral("CPT_COL"), false}}});
    // Ten lines per entry: 100,000 lines give 10,000 entries. Below ten lines there is still one
    // entry.
    const int ecritures = std::max(1, Lignes / 10);
    // Odd entries get date 0 and even ones 45000, so only the even ones pass the ECR_DATE_VAL <> 0
    // test of the raw check.
    for (int e = 1; e <= ecritures; ++e)
        d.Lignes.push_back({QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), e}, {QStringLiteral("ECR_DATE_VAL"), e % 2 ? 0.0 : 45000.0}}});
    for (int l = 1; l <= Lignes; ++l)
        d.Lignes.push_back({QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), l}, {QStringLiteral("ECR_CODE"), 1 + (l - 1) / 10},
                                                               {QStringLiteral("CPT_CODE"), Compte((l * 7919) % Comptes)}}});
    return d;
}

// Only the old numbers are seeded here, since the new ones must come from the renames being timed.
kwebases::TDescriptionBase Copie(int Comptes)
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB_BENCH");
    d.Tables.push_back({QStringLiteral("COMPTE"), QString(), QStringLiteral("CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13 CPT_CATEG:T1 CPT_LIB:T50 CPT_LETTRABLE:T1 CPT_JNL_CENTR:T1 CPT_ACT:T1 "
                                       "CPT_REGROUP_EC:T3 TVA_CODE:T16 CPT_COMPTE_REF:T13 CPT_ECR_TYPE:T6 CPT_HT_AUTO:L "
                                       "CPT_INTERDIT_SAISIE:L CPT_ANA:T1 CR_CODE:T16 CPT_INTRA_COMM:L")});
    // COMPTE already has its full columns above. The other tables need only the account number,
    // the one column a rename changes, and main inserts their rows.
    for (const QString& t : TablesCompteWeb())
        if (t != QStringLiteral("COMPTE"))
            d.Tables.push_back({t, QString(), QString(), QStringLiteral("CPT_CODE:T13"), {QStringLiteral("CPT_CODE=CPT_CODE")}});
    for (int i = 0; i < Comptes; ++i)
        d.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Compte(i)}, {QStringLiteral("CPT_LIB"), QStringLiteral("x")}}});
    return d;
}

// The two checks' reads sent raw through sqlite3 on the file; the seconds.
double ControlesBruts(const QString& Fichier, int Renumerotes)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // Must be registered before the statements are prepared: SQLite resolves a column's collation
    // at that point and refuses the statement if the name is unknown.
    sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        // Compares the common length without ASCII case, then puts the shorter text first: "40"
        // against "400" ties on two characters and gives -1.
        const int r = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), std::min(n1, n2));
        return r != 0 ? r : n1 - n2;
    });
    sqlite3_stmt* valide = nullptr;
    sqlite3_stmt* histo = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(ECRITURE.ECR_CODE) FROM LIGNE_ECRITURE INNER JOIN ECRITURE ON LIGNE_ECRITURE.ECR_CODE = "
                           "ECRITURE.ECR_CODE WHERE LIGNE_ECRITURE.CPT_CODE = ? AND ECR_DATE_VAL <> 0", -1, &valide, nullptr);
    sqlite3_prepare_v2(db, "SELECT COUNT(HISTO_ECRITURE.HE_CODE) FROM HISTO_LIGNE_ECRITURE INNER JOIN HISTO_ECRITURE ON "
                           "HISTO_LIGNE_ECRITURE.HE_CODE = HISTO_ECRITURE.HE_CODE WHERE HISTO_LIGNE_ECRITURE.CPT_CODE = ?", -1, &histo,
                       nullptr);
    if (!valide || !histo)
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
    // Opening and preparing stay outside the clock; only binding, stepping and resetting are
    // timed.
    const auto debut = Horloge::now();
    for (int i = 0; i < Renumerotes; ++i) {
        const QByteArray c = Compte(i).toUtf8();
        // Both reads run for each account, whereas the program's loop in main skips the history
        // check once the first has refused.
        for (sqlite3_stmt* s : {valide, histo}) {
            sqlite3_bind_text(s, 1, c.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
            // A statement that has been stepped must be reset before its parameter can be bound
            // again for the next account.
            sqlite3_reset(s);
        }
    }
    const double s = Secondes(debut);
    // Statements are finalized first, because sqlite3_close refuses to close a connection that
    // still has some.
    sqlite3_finalize(valide);
    sqlite3_finalize(histo);
    sqlite3_close(db);
    return s;
}

// The copy's writes sent raw with their values in the text (the renumbered accounts back to their
// former numbers first, so that the same rows are touched); the seconds.
double CopieBrute(kwebases::TBaseConstruite& Copie, int Renumerotes)
{
    for (int i = 0; i < Renumerotes; ++i)
        for (const QString& t : TablesCompteWeb())
            Copie.Brut(QStringLiteral("UPDATE %1 SET CPT_CODE = '%2' WHERE CPT_CODE = '%3'").arg(t, Compte(i), Nouveau(i)));
    // The clock starts once the former numbers are back, so restoring them is not counted.
    const auto debut = Horloge::now();
    for (int i = 0; i < Renumerotes; ++i) {
        Copie.Brut(QStringLiteral("START TRANSACTION"));
        // Finds the row by its old number, so it has to precede the renames. The four backslashes
        // in the source are two in the SQL text, which MariaDB reads by default as one, as in the
        // label seeded by Dossier.
        Copie.Brut(QStringLiteral("UPDATE COMPTE SET CPT_CATEG = 'G', CPT_LIB = 'Renuméroté \\\\ %1', CPT_LETTRABLE = '', CPT_JNL_CENTR = '', "
                                  "CPT_ACT = '', CPT_REGROUP_EC = '', TVA_CODE = '', CPT_COMPTE_REF = '', CPT_ECR_TYPE = '', CPT_HT_AUTO = 1, "
                                  "CPT_INTERDIT_SAISIE = 0, CPT_ANA = '', CR_CODE = '', CPT_INTRA_COMM = 0 WHERE (CPT_CODE = '%2')")
                       .arg(i)
                       .arg(Compte(i)));
        for (const QString& t : TablesCompteWeb())
            Copie.Brut(QStringLiteral("UPDATE %1 SET CPT_CODE = '%2' WHERE CPT_CODE = '%3'").arg(t, Nouveau(i), Compte(i)));
        Copie.Brut(QStringLiteral("COMMIT"));
    }
    return Secondes(debut);
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Qt reads the platform when the application object is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comptes = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int lignes = argc > 2 ? std::atoi(argv[2]) : 100000;
    // Keep this no larger than the number of accounts: Compte(i) is seeded in COMPTE only for i
    // below it.
    const int renumerotes = argc > 3 ? std::atoi(argv[3]) : 100;
    const auto serveur = kwetest::ServeurMariaDB();
    if (!serveur) {
        std::fprintf(stderr, "needs the KWE_MARIADB_* variables of a MariaDB server (./test starts one)\n");
        return 2;
    }
    TKWEEtatDAL::Instance().Demarrer();
    std::printf("Account renumbering: %d accounts, %d entry lines, %d renumberings\n", comptes, lignes, renumerotes);
    // Declared before the bases so that it is destroyed after them, when their files are no longer
    // in use.
    QTemporaryDir dossier;
    kwebases::TBaseConstruite compta(Dossier(comptes, lignes, renumerotes), kwebases::TMoteurBase::Jet, dossier.path());
    const QString brut = dossier.filePath(QStringLiteral("D_COMPTA_BRUT.MDB"));
    // Copied before the module is bound to the base, so the raw reads get a file of their own with
    // the same rows.
    QFile::copy(compta.Fichier(), brut);
    kwebases::TBaseConstruite copie(Copie(comptes), kwebases::TMoteurBase::MariaDB, dossier.path(), *serveur);
    // One row per renumbered account, so that each rename has a row to change in every table.
    for (const QString& t : TablesCompteWeb())
        if (t != QStringLiteral("COMPTE"))
            for (int i = 0; i < renumerotes; ++i)
                copie.Brut(QStringLiteral("INSERT INTO %1 (CPT_CODE) VALUES ('%2')").arg(t, Compte(i)));
    double controles = 0, enLigne = 0;
    {
        TDataModuleBDDCompta* m = DataModuleBDDCompta();
        compta.Lier(*m->DatabaseD_COMPTA());
        copie.Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_BENCH"));
        // Opened before the clock starts, so the cost of opening is in neither figure.
        m->TableCOMPTE()->Open();
        auto debut = Horloge::now();
        int refus = 0;
        // Adds 1 for an account that either check refuses. The count is only printed: the next
        // loop copies refused accounts too.
        for (int i = 0; i < renumerotes; ++i)
            refus += CompteAvecEcrituresValidees(Compte(i)) || CompteAvecEcrituresHistorisees(Compte(i));
        controles = Secondes(debut);
        debut = Horloge::now();
        for (int i = 0; i < renumerotes; ++i)
            MettreAJourCompteWeb(*m->TableCOMPTE(), Nouveau(i), Compte(i), true);
        enLigne = Secondes(debut);
        std::printf("  accounts refused by the checks: %d of %d\n", refus, renumerotes);
        m->MySQLDataBaseDB_D_COMPTA()->Close();
        LibererDataModuleBDDCompta();
    }
    const double controlesBruts = ControlesBruts(brut, renumerotes);
    // Has to follow the program's pass: run first, it would leave the rows under their new
    // numbers, with none left under the old ones to rename.
    const double copieBrute = CopieBrute(copie, renumerotes);
    // A ratio of 2.00 means the program took twice the raw time; a raw time of zero prints 0.00
    // instead of dividing.
    std::printf("  checks: %.3f s, raw sqlite3 reads %.3f s, ratio %.2f\n", controles, controlesBruts,
                controlesBruts > 0 ? controles / controlesBruts : 0.0);
    std::printf("  online copy (update and ten renames per account, bound, one transaction): %.3f s, raw client "
                "statements %.3f s, ratio %.2f\n",
                enLigne, copieBrute, copieBrute > 0 ? enLigne / copieBrute : 0.0);
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
