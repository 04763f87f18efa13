// Benchmark of the statement engine: 300 grouping codes, each an account range, over a
// five-period balance of 5,000 accounts given to the engine, computed in the five columns and
// written to the result table of the temporary base (run with windows, offscreen). Beside it,
// the lower bound measured in the same run with raw sqlite3: the same balance in a table, one
// summing query per code and period over the same range, then the 300 rows inserted in one
// transaction into a fresh file. The totals of both sides are compared. Prints the figures;
// never fails on a time.
// Usage: GenerationESBench [accounts] [codes]
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"
#include "accounting/etats/U_GenPlaq_GenerationES.h"
#include "bench/SqliteBrut.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

// Sizes shared by the engine's side and the raw side. main may replace them, but only before
// Mesurer runs, as the codes, the ranges and the expected row count all derive from them.
int NbComptes = 5000, NbCodes = 300;

// Codes rise by 157 from 100001, so i = 500 gives 178501. They keep six digits up to i = 5732;
// beyond that a seventh digit appears and their order as text no longer follows i.
QString Compte(int i) { return QStringLiteral("%1").arg(100001 + i * 157, 6, 10, QLatin1Char('0')); }
// Debit and credit of account i in period p, in cents.
int64_t Debit(int i, int p) { return (i * 37 + p * 11) % 9973 * 25; }
// Both amounts are multiples of 25 cents: account 1 in period 0 has a debit of 925 and a credit of
// 1325. Quarters are exact in binary, so the REAL sums of the raw side bring no rounding into the
// comparison of totals.
int64_t Credit(int i, int p) { return (i * 53 + p * 7) % 7919 * 25; }
// The range of code k: a window of accounts, the windows overlapping.
QString Borne(int k, bool Fin) { return Compte((k * NbComptes / NbCodes + (Fin ? NbComptes / 20 : 0)) % NbComptes); }

// Takes the common test description and adds one more table, with value columns EC_V0 to EC_V10;
// no rows are added to it here.
kwebases::TDescriptionBase DossierBench()
{
    kwebases::TDescriptionBase d = kwecompta::DescriptionComptaDossierBalance();
    QString colonnes = QStringLiteral("EC_CODE:T32 EC_MOIS:L EC_LIB:T255");
    for (int j = 0; j <= 10; ++j)
        colonnes += QStringLiteral(" EC_V%1:C").arg(j);
    d.Tables.push_back({QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("the extra-accounting values"),
                        QStringLiteral("EC_CODE;EC_MOIS"), colonnes});
    return d;
}

// The raw work: the balance table filled, then per code and period the sum over the range, then
// the rows in one transaction; the total of column N.
double Brut(const QString& Fichier, const QString& Sortie, double& Total)
{
    {
        // The balance is filled before the clock starts, just as the engine receives its own
        // before it is timed.
        kwebench::TSqlite s(Fichier);
        s.Executer("CREATE TABLE BAL (CPT_CODE TEXT PRIMARY KEY, D0 REAL, C0 REAL, D1 REAL, C1 REAL, D2 REAL, C2 REAL, D3 REAL, C3 REAL, "
                   "D4 REAL, C4 REAL)");
        // One transaction holds all the inserts; without it each row would be committed by itself.
        s.Executer("BEGIN");
        sqlite3_stmt* ins = s.Preparer("INSERT INTO BAL VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < NbComptes; ++i) {
            const QByteArray c = Compte(i).toLatin1();
            sqlite3_bind_text(ins, 1, c.constData(), -1, SQLITE_TRANSIENT);
            for (int p = 0; p < 5; ++p) {
                // Parameter 1 is the account, then debit and credit alternate: period 0 takes 2
                // and 3, period 4 takes 10 and 11. Cents become units here.
                sqlite3_bind_double(ins, 2 + 2 * p, double(Debit(i, p)) / 100);
                sqlite3_bind_double(ins, 3 + 2 * p, double(Credit(i, p)) / 100);
            }
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        s.Executer("COMMIT");
    }
    const auto debut = THorloge::now();
    // Starts at zero, with one row per code and one column per period.
    std::vector<std::array<double, 5>> valeurs(static_cast<size_t>(NbCodes));
    {
        kwebench::TSqlite s(Fichier);
        std::array<sqlite3_stmt*, 5> somme{};
        // A column name cannot be a bound parameter, so each period has its own statement, reused
        // for all the codes.
        for (int p = 0; p < 5; ++p)
            somme[size_t(p)] = s.Preparer(
                QStringLiteral("SELECT SUM(D%1 - C%1) FROM BAL WHERE CPT_CODE >= ? AND CPT_CODE <= ?").arg(p).toLatin1().constData());
        for (int k = 0; k < NbCodes; ++k) {
            // With the default sizes, code 30 covers accounts 500 to 750, that is 178501 to
            // 217751. From code 285 on the end wraps round to the first accounts and falls below
            // the start; the query then matches no row, and its NULL sum is read as 0.
            const QByteArray de = Borne(k, false).toLatin1(), a = Borne(k, true).toLatin1();
            for (int p = 0; p < 5; ++p) {
                sqlite3_stmt* st = somme[size_t(p)];
                sqlite3_bind_text(st, 1, de.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, a.constData(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW)
                    valeurs[size_t(k)][size_t(p)] = sqlite3_column_double(st, 0);
                sqlite3_reset(st);
            }
        }
        for (sqlite3_stmt* st : somme)
            sqlite3_finalize(st);
    }
    kwebench::TSqlite s(Sortie);
    s.Executer("CREATE TABLE TMP_BRUT (REG_CODE TEXT PRIMARY KEY, FORMULE TEXT, TEXTE TEXT, EXTRA_COMPTABLE TEXT, N REAL, N1 REAL, "
               "N2 REAL, N3 REAL, N4 REAL, B2 REAL, B1 REAL, B REAL, BM1 REAL, BM2 REAL)");
    s.Executer("BEGIN");
    // Eight parameters: the code, the formula, the code again, then the five periods from number 4
    // on. The other columns get constants.
    sqlite3_stmt* ins = s.Preparer("INSERT INTO TMP_BRUT VALUES (?, ?, '', ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0)");
    Total = 0;
    for (int k = 0; k < NbCodes; ++k) {
        const QByteArray code = QStringLiteral("C%1").arg(k, 3, 10, QLatin1Char('0')).toLatin1();
        // Only stored as text, to write a row of similar content; the values come from the sums
        // above.
        const QByteArray formule = (QStringLiteral("[N;") + Borne(k, false) + QLatin1Char(':') + Borne(k, true) + QLatin1Char(']')).toLatin1();
        sqlite3_bind_text(ins, 1, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, formule.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, code.constData(), -1, SQLITE_TRANSIENT);
        for (int p = 0; p < 5; ++p)
            sqlite3_bind_double(ins, 4 + p, valeurs[size_t(k)][size_t(p)]);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        Total += valeurs[size_t(k)][0];
    }
    sqlite3_finalize(ins);
    s.Executer("COMMIT");
    // The time includes opening both files, creating the result table and the final commit, but
    // not the filling of the balance.
    return Secondes(debut);
}

// Prepares the bases, gives the engine its balance and codes, times it, then runs Brut on the same
// figures and compares the totals.
void Mesurer()
{
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierBench());
    kwebases::TBaseConstruite temp(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, banc.Racine());
    temp.Lier(*DataModuleBDDCommun()->DatabaseTEMP());
    DataModuleBDDCompta()->OuvrirCommun(false);
    banc.OuvrirDossierCompta();

    TGenerationES g;
    g.CalculBalance = false;
    std::array<TPeriode, 5> p;
    // Period 0 is the latest, from 1 July 2023 to 30 June 2024, and each next one lies a year
    // earlier. The same index selects the amounts in Debit and Credit, and column N of the raw
    // side is period 0.
    for (int k = 0; k < 5; ++k)
        p[size_t(k)] = TPeriode(EncodeDate(2023 - k, 7, 1), EncodeDate(2024 - k, 6, 30));
    g.SetPeriodes({p[0], p[1], p[2], p[3], p[4]});
    TTableMemBalArc& b = g.CreationTableBalArc()->TableMemBalArc();
    for (int i = 0; i < NbComptes; ++i) {
        const int idx = b.Ajouter(Compte(i));
        for (int k = 0; k < 5; ++k) {
            // Cents times 100 give raw units of a ten-thousandth: a debit of 925 cents is written
            // as 92500, or 9.25.
            b.Ecrire(idx, k, Currency::FromRaw(Debit(i, k) * 100), cdcDebit);
            b.Ecrire(idx, k, Currency::FromRaw(Credit(i, k) * 100), cdcCredit);
        }
    }
    // Supplies the formula from the code itself: "C030" gives k = 30, and Borne then yields the
    // same range the raw query sums. It has to be set before Executer, and reads the code format
    // built in the loop below.
    g.SurDemandeFormule = [](const QString& Code, QString& Formule, QString& Stat) {
        const int k = Code.mid(1).toInt();
        Formule = QStringLiteral("F[") + Borne(k, false) + QLatin1Char(':') + Borne(k, true) + QLatin1Char(']');
        Stat.clear();
        return true;
    };
    for (int k = 0; k < NbCodes; ++k)
        g.ListeRegroup().Add(QStringLiteral("C%1").arg(k, 3, 10, QLatin1Char('0')));
    g.NomTable = QStringLiteral("TMP_ETAT_BENCH");
    // Only Executer is timed; the bases, the balance and the list of codes are ready by now, and
    // the result is read back after the clock has stopped.
    const auto debut = THorloge::now();
    g.Executer();
    const double moteur = Secondes(debut);
    double totalMoteur = 0;
    int rangs = 0;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT SUM(N), COUNT(*) FROM TMP_ETAT_BENCH"));
        totalMoteur = q->Fields()[0]->AsFloat();
        rangs = q->Fields()[1]->AsInteger();
    }
    double totalBrut = 0;
    const double borne = Brut(banc.Racine() + QStringLiteral("/BAL_BRUT.DB"), banc.Racine() + QStringLiteral("/ETAT_BRUT.DB"), totalBrut);
    std::printf("  %d codes over %d accounts x 5 periods into DB_TEMP: engine %.3f s, raw sqlite3 %.3f s, ratio %.2f\n", NbCodes,
                NbComptes, moteur, borne, borne > 0 ? moteur / borne : 0.0);
    // Totals are compared rounded to the cent, and the engine must have written one row per code.
    // A mismatch is only printed and leaves the exit code unchanged.
    std::printf("    total of N and rows: engine %.2f / %d, raw %.2f / %d%s%s\n", totalMoteur, rangs, totalBrut, NbCodes,
                qRound64(totalMoteur * 100) == qRound64(totalBrut * 100) && rangs == NbCodes ? "" : "  DIFFERENT",
                g.ListeErreurs().Count() ? "  (errors)" : "");
    // Closed here while the temporary base and its folder still exist; both go away when the
    // function returns.
    DataModuleBDDCommun()->DatabaseTEMP()->Close();
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Line buffering lets each finished line appear at once, even when the output goes to a pipe
    // or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1)
        NbComptes = std::max(100, std::atoi(argv[1]));
    // The floor of 10 also keeps the division by NbCodes in Borne away from zero, for instance
    // when the argument is not a number.
    if (argc > 2)
        NbCodes = std::max(10, std::atoi(argv[2]));
    // An exception while measuring ends the program with 1, after its message.
    try {
        std::printf("Statement engine\n");
        Mesurer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
