// Benchmark of the balance upkeep on a dossier built by the test fixtures (Jet stand-in D_COMPTA):
// 10,000 MAJBalance calls over 200 accounts (N and N+1 dates, review columns), first on the
// dossier alone, then with the online copy on the private MariaDB server; and the rebuild of the
// whole balance (CreerBalance) over 5,000 accounts and 100,000 entry lines, its period builder
// summing the lines of each period with one grouped query. Beside each, the lower bound measured
// in the same run: raw sqlite3 on a copy of the same file (the semaphore row, the row read and
// its totals written, one statement at a time as the module does; for the rebuild, the grouped
// sums and the rows written in one transaction, without the classification by cycle), and raw
// client statements on the copy's schema. The totals of both sides are compared. Prints the
// figures; never fails on a time.
// Usage: BalanceBench [movements] [accounts] [entry lines]
// The MariaDB part runs when KWE_MARIADB_HOST / KWE_MARIADB_PORT name a server (./test's own, or
// scripts/mariadb-test.sh's kwe_mariadb_start).
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_TableMemBalArc.h"
#include "core/U_KWEDemarrage.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "bench/SqliteBrut.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <QFile>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mysql.h>
#include <sqlite3.h>

namespace {

using THorloge = std::chrono::steady_clock;
// Elapsed seconds on a steady clock, which a change of the system time does not move.
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

// Defaults that the command line can replace. The movements use accounts 0 to 199 whatever
// NbComptes is, so it takes at least 200 for all of them to be in the chart.
int NbMouvements = 10000, NbComptes = 5000, NbLignes = 100000;

// Codes go up by 7 from 410001: account 0 is "410001", account 199 "411394", account 4999
// "444994". They sort in the order of i as long as they keep six digits.
QString Compte(int i) { return QStringLiteral("%1").arg(410001 + i * 7, 6, 10, QLatin1Char('0')); }
// The cycle is 540 days long. Offsets 0 to 365 run from 1 July 2023 to 30 June 2024, a leap-year
// span of 366 days, and offsets 366 to 539 run on to 21 December 2024.
TDateTime DateMouvement(int i) { return EncodeDate(2023, 7, 1) + double(i % 540); }   // N and the first months of N+1
// Amounts go from 0.25 to 96.25; i = 100 gives 3.25. A quarter is exact in binary, so the raw side
// can add doubles and still reach the module's totals to the cent.
Currency Montant(int i) { return Currency::FromDouble(double(i % 97) + 0.25); }

// The dossier base of the fixtures with the accounts of the run in its chart.
kwebases::TDescriptionBase DossierBench()
{
    // The accounts are added to the fixture's own rows, with CPT_ACT at 'N', so that the first use
    // of an account also has an activation to write.
    kwebases::TDescriptionBase d = kwecompta::DescriptionComptaDossierBalance();
    for (int i = 0; i < NbComptes; ++i)
        d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Compte(i)},
                                                                       {QStringLiteral("CPT_LIB"), QStringLiteral("Compte")},
                                                                       {QStringLiteral("CPT_COL"), false},
                                                                       {QStringLiteral("CPT_ACT"), QStringLiteral("N")}}));
    return d;
}

// The period builder of the rebuild: one grouped query per period asked.
class TConstructeurGroupe : public IConstructeurBalancePeriodes {
public:
    // Fills one table with a debit and a credit per account and period. The period's number p is
    // also its column in the table, so a skipped period leaves its column alone and does not shift
    // the next ones.
    std::unique_ptr<TTableMemBalArc> Construire(const TParametresBalancePeriodes& Parametres) override
    {
        auto t = std::make_unique<TTableMemBalArc>();
        for (int p = 0; p < 5; ++p) {
            const TPeriode& periode = Parametres.Periodes[size_t(p)];
            // A start date of zero marks a period that is not asked for.
            if (periode.Deb == TDateTime(0))
                continue;
            // The bounds go into the text as date literals of the Jet dialect, both inclusive, so
            // a line dated on the first or last day of the period counts.
            auto q = KWEBdd::CreerRequete(
                QStringLiteral("DB_D_COMPTA"),
                QStringLiteral("SELECT CPT_CODE, SUM(LE_DEB_PIV) AS DEB, SUM(LE_CRE_PIV) AS CRE FROM LIGNE_ECRITURE WHERE "
                               "LE_DATE >= %1 AND LE_DATE <= %2 GROUP BY CPT_CODE")
                    .arg(KWEValSQLJet::Dialecte().LaDate(periode.Deb), KWEValSQLJet::Dialecte().LaDate(periode.Fin)));
            for (q->First(); !q->Eof(); q->Next()) {
                const int i = t->Ajouter(q->Fields()[0]->AsString());
                t->Ecrire(i, p, q->Fields()[1]->AsCurrency(), cdcDebit);
                t->Ecrire(i, p, q->Fields()[2]->AsCurrency(), cdcCredit);
            }
        }
        return t;
    }
};

// ---- Raw sqlite3 ----

using kwebench::TSqlite;

// What the module does for one movement, one statement at a time: the semaphore row, the row read,
// its totals written (N or N+1, and the review column), the semaphore row deleted.
double MouvementsBruts(const QString& Fichier, TDateTime FinN, TDateTime DateRevision)
{
    // The five statements are prepared once, before the clock starts, and reset after each use;
    // the figure holds their execution only.
    TSqlite s(Fichier);
    sqlite3_stmt* prendre = s.Preparer("INSERT INTO SEMAPHORE (SE_CODE, SE_VAL) VALUES ('MAJBALANCE', 'BENCH')");
    sqlite3_stmt* lire = s.Preparer("SELECT BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1, BAL_DEB_N_REV, BAL_CRE_N_REV, "
                                    "BAL_DEB_NP1_REV, BAL_CRE_NP1_REV FROM BALANCE WHERE CPT_CODE = ?");
    // A new account gets a row of zeros here and its amounts from the UPDATE that follows, so its
    // first movement costs one write more than the later ones.
    sqlite3_stmt* ajouter = s.Preparer("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1, "
                                       "BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, BAL_CRE_NP1_REV) "
                                       "VALUES (?, 'G', 0, 0, 0, 0, 0, 0, 0, 0)");
    sqlite3_stmt* ecrire = s.Preparer("UPDATE BALANCE SET BAL_DEB_N = ?, BAL_CRE_N = ?, BAL_DEB_NP1 = ?, BAL_CRE_NP1 = ?, "
                                      "BAL_DEB_N_REV = ?, BAL_CRE_N_REV = ?, BAL_DEB_NP1_REV = ?, BAL_CRE_NP1_REV = ? "
                                      "WHERE CPT_CODE = ?");
    sqlite3_stmt* rendre = s.Preparer("DELETE FROM SEMAPHORE WHERE SE_CODE = 'MAJBALANCE' AND SE_VAL = 'BENCH'");
    const auto debut = THorloge::now();
    for (int i = 0; i < NbMouvements; ++i) {
        const QByteArray code = Compte(i % 200).toLatin1();
        // No transaction is opened around the movement, so SQLite commits each of these writes by
        // itself. Grouping them would make the lower bound far cheaper than the sequence it is
        // meant to mirror.
        sqlite3_step(prendre);
        sqlite3_reset(prendre);
        sqlite3_bind_text(lire, 1, code.constData(), -1, SQLITE_TRANSIENT);
        // Slots follow the column order of the SELECT: debit then credit for N, N+1, N under
        // review and N+1 under review. For an account without a row they stay at zero, which
        // matches the row just inserted.
        double t[8] = {};
        if (sqlite3_step(lire) == SQLITE_ROW) {
            for (int c = 0; c < 8; ++c)
                t[c] = sqlite3_column_double(lire, c);
        } else {
            sqlite3_bind_text(ajouter, 1, code.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(ajouter);
            sqlite3_reset(ajouter);
        }
        // The columns have been read by now. Resetting before the UPDATE ends the SELECT, which
        // would otherwise keep its read transaction open.
        sqlite3_reset(lire);
        const TDateTime date = DateMouvement(i);
        const double m = Montant(i).ToDouble();
        // Picks the debit slot, 0 for N or 2 for N+1; the review slot, 4 or 6, depends on the
        // other date. Movement 200 is dated 17 January 2024 with 6.25: it is within N, so t[0]
        // grows, but after 31 December 2023, so t[6] grows too. Credits are written back as read.
        const int n = date <= FinN ? 0 : 2;
        t[n] += m;
        t[date <= DateRevision ? 4 : 6] += m;
        for (int c = 0; c < 8; ++c)
            sqlite3_bind_double(ecrire, c + 1, t[c]);
        sqlite3_bind_text(ecrire, 9, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ecrire);
        sqlite3_reset(ecrire);
        sqlite3_step(rendre);
        sqlite3_reset(rendre);
    }
    // Taken before the statements are finalized, so their release is not counted.
    const double s2 = Secondes(debut);
    for (sqlite3_stmt* st : {prendre, lire, ajouter, ecrire, rendre})
        sqlite3_finalize(st);
    return s2;
}

// The rebuild's work: the grouped sums of the four periods, then in one transaction the rows
// zeroed and marked, each account's row written, the stale rows deleted, the accounts activated.
double ReconstructionBrute(const QString& Fichier, const TParametresBalancePeriodes& P)
{
    // Works in two stages: totals are gathered in memory by account, then written in one
    // transaction. The clock covers both, the preparation of the statements included.
    TSqlite s(Fichier);
    const auto debut = THorloge::now();
    // Sorted by account code. An account met for the first time gets eight zeros, so a period in
    // which it has no line needs no special case.
    std::map<QByteArray, std::array<double, 8>> totaux;
    sqlite3_stmt* somme = s.Preparer("SELECT CPT_CODE, SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE "
                                     "WHERE LE_DATE >= ? AND LE_DATE <= ? GROUP BY CPT_CODE");
    // Period p fills slots 2p and 2p + 1: period 0 gives N, 1 gives N+1, 2 and 3 the two review
    // pairs, in the order of the columns written below.
    for (int p = 0; p < 4; ++p) {
        if (P.Periodes[size_t(p)].Deb == TDateTime(0))
            continue;
        // Dates are bound as the day numbers TDateTime holds, to be compared with LE_DATE as
        // numbers.
        sqlite3_bind_double(somme, 1, double(P.Periodes[size_t(p)].Deb));
        sqlite3_bind_double(somme, 2, double(P.Periodes[size_t(p)].Fin));
        while (sqlite3_step(somme) == SQLITE_ROW) {
            // The key is a copy of the text: SQLite's own buffer is valid only until the next
            // step.
            auto& t = totaux[QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(somme, 0)))];
            t[size_t(2 * p)] = sqlite3_column_double(somme, 1);
            t[size_t(2 * p + 1)] = sqlite3_column_double(somme, 2);
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next period depends on this.
        sqlite3_reset(somme);
    }
    sqlite3_finalize(somme);
    s.Executer("BEGIN");
    // The blank category is the mark of a stale row. Whatever still carries it after the writes
    // below is deleted at the end.
    s.Executer("UPDATE BALANCE SET BAL_DEB_N = 0, BAL_CRE_N = 0, BAL_DEB_NP1 = 0, BAL_CRE_NP1 = 0, BAL_DEB_N_REV = 0, "
               "BAL_CRE_N_REV = 0, BAL_DEB_NP1_REV = 0, BAL_CRE_NP1_REV = 0, CPT_CATEG = ' '");
    sqlite3_stmt* ecrire = s.Preparer("UPDATE BALANCE SET CPT_CATEG = 'G', BAL_DEB_N = ?, BAL_CRE_N = ?, BAL_DEB_NP1 = ?, "
                                      "BAL_CRE_NP1 = ?, BAL_DEB_N_REV = ?, BAL_CRE_N_REV = ?, BAL_DEB_NP1_REV = ?, "
                                      "BAL_CRE_NP1_REV = ? WHERE CPT_CODE = ?");
    sqlite3_stmt* ajouter = s.Preparer("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1, "
                                       "BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, BAL_CRE_NP1_REV) "
                                       "VALUES (?, 'G', ?, ?, ?, ?, ?, ?, ?, ?)");
    // The test on CPT_ACT leaves accounts that are already active unwritten.
    sqlite3_stmt* activer = s.Preparer("UPDATE COMPTE SET CPT_ACT = 'O' WHERE CPT_CODE = ? AND CPT_ACT <> 'O'");
    for (const auto& [code, t] : totaux) {
        for (int c = 0; c < 8; ++c)
            sqlite3_bind_double(ecrire, c + 1, t[size_t(c)]);
        sqlite3_bind_text(ecrire, 9, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ecrire);
        sqlite3_reset(ecrire);
        // Zero rows changed means the account had no row in BALANCE, so it is inserted. This must
        // be read before the activation below, whose own UPDATE replaces the count.
        if (sqlite3_changes(s.Db) == 0) {
            sqlite3_bind_text(ajouter, 1, code.constData(), -1, SQLITE_TRANSIENT);
            // The code is parameter 1 here, so the totals start at 2; in the UPDATE they start at
            // 1 and the code comes last, at 9.
            for (int c = 0; c < 8; ++c)
                sqlite3_bind_double(ajouter, c + 2, t[size_t(c)]);
            sqlite3_step(ajouter);
            sqlite3_reset(ajouter);
        }
        sqlite3_bind_text(activer, 1, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(activer);
        sqlite3_reset(activer);
    }
    // The accounts of the archives and of the history keep a row.
    for (const char* t : {"ARCHIVAGE", "HISTO_LIGNE_ECRITURE"}) {
        // Takes the stale mark off the rows of these accounts, whose totals stay at zero. A table
        // name cannot be a bound parameter, hence the text substitution.
        s.Executer(QStringLiteral("UPDATE BALANCE SET CPT_CATEG = 'G' WHERE CPT_CATEG = ' ' AND CPT_CODE IN (SELECT CPT_CODE "
                                  "FROM %1)").arg(QString::fromLatin1(t)).toUtf8().constData());
        // Accounts with no row at all get one with zeros. DISTINCT is needed because an account
        // can have several lines in the source table, and each would otherwise give a row.
        s.Executer(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1, "
                                  "BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, BAL_CRE_NP1_REV) SELECT DISTINCT CPT_CODE, "
                                  "'G', 0, 0, 0, 0, 0, 0, 0, 0 FROM %1 WHERE CPT_CODE NOT IN (SELECT CPT_CODE FROM BALANCE)")
                       .arg(QString::fromLatin1(t)).toUtf8().constData());
    }
    // Must come after the loop above, or the accounts known only to the archives or the history
    // would lose their rows.
    s.Executer("DELETE FROM BALANCE WHERE CPT_CATEG = ' '");
    s.Executer("COMMIT");
    for (sqlite3_stmt* st : {ecrire, ajouter, activer})
        sqlite3_finalize(st);
    return Secondes(debut);
}

// ---- Raw client statements on the copy ----

// What the copy receives for each movement: the row read, then the INSERT or the addition, in a
// transaction.
double MouvementsBrutsMariaDB(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, TDateTime FinN)
{
    // Connecting is not timed. When it fails the reason is printed and 0 returned, so the caller's
    // lower bound then holds the sqlite3 part alone.
    MYSQL* c = mysql_init(nullptr);
    unsigned int delai = 10;
    mysql_options(c, MYSQL_OPT_CONNECT_TIMEOUT, &delai);
    if (!mysql_real_connect(c, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port), nullptr,
                            0)) {
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(c));
        mysql_close(c);
        return 0;
    }
    // Runs one statement and tells whether it returned a row. The result is stored whole and freed
    // before the next statement, as the client library requires; a statement without a result set
    // gives a null result and false. An error is printed and the run goes on.
    auto executer = [&](const QString& Sql) {
        if (mysql_query(c, Sql.toUtf8().constData()) != 0)
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(c));
        if (MYSQL_RES* r = mysql_store_result(c)) {
            const bool ligne = mysql_fetch_row(r) != nullptr;
            mysql_free_result(r);
            return ligne;
        }
        return false;
    };
    const auto debut = THorloge::now();
    for (int i = 0; i < NbMouvements; ++i) {
        const QString code = Compte(i % 200);
        // Completes the column names: BAL_DEB_N with "P1" becomes BAL_DEB_NP1, and with nothing
        // stays the column of N.
        const QString suffixe = DateMouvement(i) > FinN ? QStringLiteral("P1") : QString();
        const QString m = KWEValSQL::Monnaie(Montant(i));
        executer(QStringLiteral("START TRANSACTION"));
        // The right join keeps the BALANCE row even when COMPTE has none for it, so the answer
        // depends on BALANCE alone.
        const bool ligne = executer(QStringLiteral("select compte.cpt_act, balance.cpt_code from compte right join balance on "
                                                   "compte.cpt_code = balance.cpt_code where balance.cpt_code = '%1'")
                                        .arg(code));
        // COALESCE matters because the INSERT below names only one year's pair of columns: the
        // first movement of the other year may find nulls, and null plus an amount would stay
        // null.
        if (ligne)
            executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_N%1 = COALESCE(BAL_DEB_N%1, 0) + %2, BAL_CRE_N%1 = "
                                    "COALESCE(BAL_CRE_N%1, 0) + 0 WHERE CPT_CODE = '%3'")
                         .arg(suffixe, m, code));
        else {
            executer(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, CYC_CODE, BAL_DEB_N%1, BAL_CRE_N%1) VALUES "
                                    "('%2', 'G', 'K', %3, 0)")
                         .arg(suffixe, code, m));
            // The account is activated only when its balance row is created; later movements skip
            // this.
            executer(QStringLiteral("update compte set cpt_act = 'O' where (cpt_code = '%1')").arg(code));
        }
        executer(QStringLiteral("COMMIT"));
    }
    const double s = Secondes(debut);
    mysql_close(c);
    return s;
}

// The copy's BALANCE and COMPTE.
kwebases::TDescriptionBase CopieEnLigne()
{
    // There are no review columns in the copy, which is why the raw client side writes only the N
    // and N+1 pairs.
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {{QStringLiteral("BALANCE"), QString(), QStringLiteral("CPT_CODE"),
                 QStringLiteral("CPT_CODE:T13 CPT_CATEG:T1 CYC_CODE:T1 BAL_DEB_N:C BAL_CRE_N:C BAL_DEB_NP1:C BAL_CRE_NP1:C")},
                {QStringLiteral("COMPTE"), QString(), QStringLiteral("CPT_CODE"), QStringLiteral("CPT_CODE:T13 CPT_ACT:T1")}};
    return d;
}

// Runs Sql, whose %1 is replaced by the table name, and joins the columns of its first row as text
// with two decimals. Even a count of 200 reads "200.00", and the sum of an empty table, a null,
// reads "0.00". The callers compare two such texts.
QString Totaux(const QString& Fichier, const char* Table, const QString& Sql)
{
    TSqlite s(Fichier);
    sqlite3_stmt* st = s.Preparer(Sql.arg(QString::fromLatin1(Table)).toUtf8().constData());
    QString r;
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            r += QStringLiteral("%1 ").arg(sqlite3_column_double(st, c), 0, 'f', 2);
    sqlite3_finalize(st);
    return r.trimmed();
}

// The comparison covers the four debit columns and the number of rows.
const QString KSommes = QStringLiteral("SELECT SUM(BAL_DEB_N), SUM(BAL_DEB_NP1), SUM(BAL_DEB_N_REV), SUM(BAL_DEB_NP1_REV), COUNT(*) "
                                       "FROM %1");

// Each call builds a dossier of its own, so the run with the online copy does not start from the
// balances of the run without it.
void Mouvements(const std::optional<kwetest::TServeurMariaDB>& Serveur)
{
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierBench());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    // BALANCE is emptied so that the first movement of each of the 200 accounts creates its row,
    // on both sides. The open tables are refreshed next, since this statement goes past them.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM BALANCE"));
    KWEBdd::RafraichirTables({m->TableBALANCEBrute(), m->TableBALANCE()});
    std::unique_ptr<kwebases::TBaseConstruite> copie;
    if (Serveur) {
        copie = std::make_unique<kwebases::TBaseConstruite>(CopieEnLigne(), kwebases::TMoteurBase::MariaDB, banc.DossierCompta(),
                                                            *Serveur);
        copie->Lier(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        KWEBdd::RafraichirTables({m->TablePARAMETRE()});
    }
    const QString brut = banc.DossierCompta() + QStringLiteral("/D_COMPTA_BRUT.MDB");
    // The place of this copy matters: after BALANCE is emptied and before the first movement, so
    // that module and raw side start from the same file.
    QFile::copy(banc.BaseDossier().Fichier(), brut);
    // MAJBalance is not given these two dates, but the raw side needs them. They have to agree
    // with those of the fixture's dossier, or the amounts land in other columns and the totals
    // differ.
    const TDateTime finN = EncodeDate(2024, 6, 30), revision = EncodeDate(2023, 12, 31);
    const auto debut = THorloge::now();
    for (int i = 0; i < NbMouvements; ++i)
        m->MAJBalance({.CptCode = Compte(i % 200), .Debit = Montant(i), .Credit = Currency(),
                       .DateEcr = DateMouvement(i), .IgnorerSynchroMySQL = !Serveur, .RazVisasRevCompte = false});
    const double module = Secondes(debut);
    // The lower bound is the sum of two separate runs: the writes to the local file and, with a
    // server, the same movements sent to a second schema.
    double borne = MouvementsBruts(brut, finN, revision);
    if (Serveur) {
        // The raw client side on a schema of its own, filled as the copy was.
        kwebases::TBaseConstruite copieBrute(CopieEnLigne(), kwebases::TMoteurBase::MariaDB, banc.DossierCompta(), *Serveur);
        borne += MouvementsBrutsMariaDB(*Serveur, copieBrute.Schema(), finN);
    }
    std::printf("  MAJBalance x %d%s: module %.3f s (%.0f us each), raw %.3f s, ratio %.2f\n", NbMouvements,
                Serveur ? " with the MariaDB copy" : " on the stand-in", module, module * 1e6 / NbMouvements, borne,
                borne > 0 ? module / borne : 0.0);
    const QString a = Totaux(banc.BaseDossier().Fichier(), "BALANCE", KSommes), b = Totaux(brut, "BALANCE", KSommes);
    std::printf("    totals module [%s] raw [%s]%s\n", qPrintable(a), qPrintable(b), a == b ? "" : "  DIFFERENT");
    if (copie) {
        // The copy's totals are printed for reading beside the line above; no test is made on
        // them.
        auto q = KWEBdd::CreerRequete(m->MySQLDataBaseDB_D_COMPTA(),
                                      QStringLiteral("SELECT SUM(BAL_DEB_N), SUM(BAL_DEB_NP1), COUNT(*) FROM BALANCE"));
        std::printf("    copy totals [%s %s %s]\n", qPrintable(q->Fields()[0]->AsString()), qPrintable(q->Fields()[1]->AsString()),
                    qPrintable(q->Fields()[2]->AsString()));
        copie.reset();
    }
}

// The lines are written first, outside the measured time, then the file is copied, the module
// rebuilds the balance in the original and the raw side does so in the copy.
void Reconstruction()
{
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierBench());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    const auto remplissage = THorloge::now();
    // One transaction for all the lines; a commit for each of 100,000 inserts would make the
    // filling very long.
    ExecuterDansBlocTransactionnel(*m->DatabaseD_COMPTA(), [&] {
        TKWERequeteRepetee ligne(*m->DatabaseD_COMPTA(),
                                 QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, CPT_CODE, LE_DATE, LE_DEB_PIV, LE_CRE_PIV) "
                                                "VALUES (:LE_CODE, :CPT_CODE, :LE_DATE, :LE_DEB_PIV, :LE_CRE_PIV)"));
        for (int i = 0; i < NbLignes; ++i) {
            ligne.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(i + 1);
            // With the default sizes each account receives 20 lines.
            ligne.ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Compte(i % NbComptes));
            ligne.ParamByName(QStringLiteral("LE_DATE")).SetAsDate(DateMouvement(i));
            ligne.ParamByName(QStringLiteral("LE_DEB_PIV")).SetAsCurrency(i % 2 ? Montant(i) : Currency());
            ligne.ParamByName(QStringLiteral("LE_CRE_PIV")).SetAsCurrency(i % 2 ? Currency() : Montant(i));
            ligne.Executer();
        }
    });
    std::printf("  %d entry lines written in %.3f s\n", NbLignes, Secondes(remplissage));
    const QString brut = banc.DossierCompta() + QStringLiteral("/D_COMPTA_BRUT.MDB");
    // Taken once the lines are in and before CreerBalance, so the raw rebuild finds the same lines
    // and the same old balance rows.
    QFile::copy(banc.BaseDossier().Fichier(), brut);
    // CreerBalance gets its period sums from the builder registered here, so it must be in place
    // before the call. It is withdrawn once the measure is taken.
    DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurGroupe>());
    const auto debut = THorloge::now();
    m->CreerBalance();
    const double module = Secondes(debut);
    DefinirConstructeurBalancePeriodes(nullptr);
    TParametresBalancePeriodes p;
    p.Periodes[0] = TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2024, 6, 30));
    p.Periodes[1] = TPeriode(EncodeDate(2024, 7, 1), EncodeDate(2026, 7, 1));
    p.Periodes[2] = TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2023, 12, 31));
    p.Periodes[3] = TPeriode(EncodeDate(2024, 1, 1), EncodeDate(2026, 1, 1));
    const double borne = ReconstructionBrute(brut, p);
    std::printf("  CreerBalance, %d accounts, %d lines: module %.3f s, raw sqlite3 %.3f s, ratio %.2f\n", NbComptes, NbLignes,
                module, borne, borne > 0 ? module / borne : 0.0);
    const QString a = Totaux(banc.BaseDossier().Fichier(), "BALANCE", KSommes), b = Totaux(brut, "BALANCE", KSommes);
    std::printf("    totals module [%s] raw [%s]%s\n", qPrintable(a), qPrintable(b), a == b ? "" : "  DIFFERENT");
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Set before the application object, which reads the platform name when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // each figure as soon as it is known
    QApplication app(argc, argv);
    if (argc > 1)
        NbMouvements = std::atoi(argv[1]);
    if (argc > 2)
        NbComptes = std::atoi(argv[2]);
    if (argc > 3)
        NbLignes = std::atoi(argv[3]);
    // A failed fixture or database call ends the run with status 1; differing totals are only
    // printed and leave the status at 0.
    try {
        std::printf("Balance upkeep\n");
        Mouvements(std::nullopt);
        // The movements are run again from the start with the copy attached, so the two printed
        // lines show what the copy adds.
        if (const auto serveur = kwetest::ServeurMariaDB())
            Mouvements(serveur);
        else
            std::printf("  (no MariaDB server: KWE_MARIADB_HOST/PORT not set, the online copy is left out)\n");
        Reconstruction();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
