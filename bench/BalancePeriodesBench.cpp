// Benchmark of the period balance on a dossier built by the test fixtures (Jet stand-in D_COMPTA):
// five periods summed from the entries (one entry header for ten lines) over a chart of 5,000
// accounts and 100,000 entry lines, written to a work table of the temporary base. Beside it,
// the lower bound measured in the same run on a copy of the same file with raw sqlite3: one
// grouped query per period over the same join, then the rows inserted in one transaction into a
// table of a fresh file. The totals of both sides are compared. Prints the figures; never fails
// on a time.
// Usage: BalancePeriodesBench [accounts] [entry lines]
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEDemarrage.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"
#include "bench/SqliteBrut.h"
#include "tests/accounting/BancCompta.h"

#include <QApplication>
#include <QFile>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <sqlite3.h>

namespace {

using THorloge = std::chrono::steady_clock;
// Elapsed wall-clock seconds since Debut. The steady clock never goes backwards, so a system time
// change during a run cannot distort a figure.
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

// Defaults that main replaces from the command line before Mesurer runs. NbComptes must stay above
// zero, since Mesurer spreads the lines with i % NbComptes.
int NbComptes = 5000, NbLignes = 100000;

// Distinct codes seven apart: 410001 for i = 0, 410008 for i = 1, 444994 for i = 4999. They stay
// six digits long up to i = 84285. The chart and the entry lines both take their codes from here,
// which is what lets the join on COMPTE match.
QString Compte(int i) { return QStringLiteral("%1").arg(410001 + i * 7, 6, 10, QLatin1Char('0')); }
// Offsets run from 0 to 539 days. Because 2024 is a leap year, 0 to 365 cover 1 July 2023 to 30
// June 2024, and 366 to 539 reach 21 December 2024; entry 540 starts again on 1 July 2023.
TDateTime DateEcriture(int e) { return EncodeDate(2023, 7, 1) + double(e % 540); }   // N and the first months of N+1
// From 0.25 to 96.25. Quarters are exact in binary, so adding them as doubles gives the same total
// in whatever order the two sides sum them.
Currency Montant(int i) { return Currency::FromDouble(double(i % 97) + 0.25); }

// The five periods: N, its two halves, its last quarter, and N+1 (read with its simulations).
std::array<TPeriode, 5> Periodes()
{
    // The position is the period number used in the DEB_PERn columns, so both sides must keep this
    // order. Bounds are inclusive and periods overlap: a line of 15 May 2024 counts in periods 0,
    // 2 and 3.
    return {TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2024, 6, 30)), TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2023, 12, 31)),
            TPeriode(EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 30)), TPeriode(EncodeDate(2024, 4, 1), EncodeDate(2024, 6, 30)),
            TPeriode(EncodeDate(2024, 7, 1), EncodeDate(2025, 6, 30))};
}

// Adds only the chart of accounts to the fixture's description; Mesurer writes the entries once
// the base is open.
kwebases::TDescriptionBase DossierBench()
{
    kwebases::TDescriptionBase d = kwecompta::DescriptionComptaDossierBalance();
    for (int i = 0; i < NbComptes; ++i)
        d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Compte(i)},
                                                                       {QStringLiteral("CPT_LIB"), QStringLiteral("Compte")},
                                                                       {QStringLiteral("CPT_COL"), false},
                                                                       {QStringLiteral("CPT_ACT"), QStringLiteral("N")}}));
    return d;
}

using kwebench::TSqlite;

// The raw work: the grouped sums of each period over the same join, then the rows written in one
// transaction; the total debit of period 0 and the number of rows.
double Brut(const QString& Dossier, const QString& Sortie, double& Total, int& NbRangs)
{
    const auto debut = THorloge::now();
    // Ten sums per account: debit of period p at 2p, credit at 2p + 1. A new key starts with
    // zeros, so an account without lines in a period keeps 0 there. The map's ordering also makes
    // the later inserts follow the primary key.
    std::map<QByteArray, std::array<double, 10>> totaux;
    {
        TSqlite s(Dossier);
        // Year and month come from the header and the day from the line, combined into one
        // comparable integer: 1 July 2023 gives 20230701. The joins on JOURNAL and COMPTE return
        // no column but drop lines whose journal or account does not exist.
        sqlite3_stmt* somme = s.Preparer(
            "SELECT L.CPT_CODE, SUM(L.LE_DEB_PIV), SUM(L.LE_CRE_PIV) FROM LIGNE_ECRITURE L JOIN ECRITURE E ON E.ECR_CODE = "
            "L.ECR_CODE JOIN JOURNAL J ON J.JNL_CODE = E.JNL_CODE JOIN COMPTE C ON C.CPT_CODE = L.CPT_CODE WHERE "
            "E.ECR_ANNEE * 10000 + E.ECR_MOIS * 100 + L.LE_JOUR BETWEEN ? AND ? GROUP BY L.CPT_CODE");
        const auto periodes = Periodes();
        for (int p = 0; p < 5; ++p) {
            int a, m, j;
            DecodeDate(periodes[size_t(p)].Deb, a, m, j);
            sqlite3_bind_int(somme, 1, a * 10000 + m * 100 + j);
            DecodeDate(periodes[size_t(p)].Fin, a, m, j);
            sqlite3_bind_int(somme, 2, a * 10000 + m * 100 + j);
            while (sqlite3_step(somme) == SQLITE_ROW) {
                // The key is a copy, because the text pointer sqlite3 returns does not outlive the
                // next step.
                auto& t = totaux[QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(somme, 0)))];
                t[size_t(2 * p)] = sqlite3_column_double(somme, 1);
                t[size_t(2 * p + 1)] = sqlite3_column_double(somme, 2);
            }
            // A statement that has been stepped must be reset before the next period's dates can
            // be bound to it.
            sqlite3_reset(somme);
        }
        sqlite3_finalize(somme);
    }
    TSqlite s(Sortie);
    QString creation = QStringLiteral("CREATE TABLE TMP_BRUT (CPT_CATEG TEXT, CPT_CODE TEXT, CPT_LIB TEXT");
    QString valeurs = QStringLiteral("INSERT INTO TMP_BRUT VALUES ('G', ?, 'Compte'");
    for (int p = 0; p < 5; ++p) {
        // arg replaces every %1, so one call names the three columns of period p. The VALUES list
        // grows by three marks in step with it.
        creation += QStringLiteral(", DEB_PER%1 REAL, CRE_PER%1 REAL, SOLDE_PER%1 REAL").arg(p);
        valeurs += QStringLiteral(", ?, ?, ?");
    }
    s.Executer((creation + QStringLiteral(", PRIMARY KEY (CPT_CATEG, CPT_CODE))")).toUtf8().constData());
    // Without an explicit transaction, sqlite3 would commit every insert separately and the bound
    // would mostly measure commits.
    s.Executer("BEGIN");
    sqlite3_stmt* inserer = s.Preparer((valeurs + QLatin1Char(')')).toUtf8().constData());
    Total = 0;
    for (const auto& [code, t] : totaux) {
        sqlite3_bind_text(inserer, 1, code.constData(), -1, SQLITE_TRANSIENT);
        for (int p = 0; p < 5; ++p) {
            // Parameter 1 is the code, then come three per period: 2, 3, 4 for period 0 and 14,
            // 15, 16 for period 4. The third is debit minus credit.
            sqlite3_bind_double(inserer, 2 + 3 * p, t[size_t(2 * p)]);
            sqlite3_bind_double(inserer, 3 + 3 * p, t[size_t(2 * p + 1)]);
            sqlite3_bind_double(inserer, 4 + 3 * p, t[size_t(2 * p)] - t[size_t(2 * p + 1)]);
        }
        sqlite3_step(inserer);
        sqlite3_reset(inserer);
        Total += t[0];
    }
    sqlite3_finalize(inserer);
    s.Executer("COMMIT");
    // Counts the accounts with at least one line in one of the periods, not the whole chart.
    NbRangs = int(totaux.size());
    return Secondes(debut);
}

void Mesurer()
{
    // banc is declared first and so destroyed last: temp is built under its root directory.
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierBench());
    kwebases::TBaseConstruite temp(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, banc.Racine());
    temp.Lier(*DataModuleBDDCommun()->DatabaseTEMP());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    const auto remplissage = THorloge::now();
    // One transaction around all the inserts; this filling is timed apart and enters neither side
    // of the ratio.
    ExecuterDansBlocTransactionnel(*m->DatabaseD_COMPTA(), [&] {
        TKWERequeteRepetee entete(*m->DatabaseD_COMPTA(),
                                  QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) "
                                                 "VALUES (:ECR_CODE, :ECR_ANNEE, :ECR_MOIS, \"AC\", \"P\")"));
        TKWERequeteRepetee ligne(*m->DatabaseD_COMPTA(),
                                 QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_PIV, "
                                                "LE_CRE_PIV) VALUES (:LE_CODE, :ECR_CODE, :LE_JOUR, :CPT_CODE, :LE_DEB_PIV, "
                                                ":LE_CRE_PIV)"));
        for (int i = 0; i < NbLignes; ++i) {
            const int e = i / 10;
            int a, mo, j;
            DecodeDate(DateEcriture(e), a, mo, j);
            // Every tenth line first writes the header that it and the next nine share. Line i =
            // 25 belongs to e = 2, hence ECR_CODE 3, whose header was written at i = 20.
            if (i % 10 == 0) {
                entete.ParamByName(QStringLiteral("ECR_CODE")).SetAsInteger(e + 1);
                entete.ParamByName(QStringLiteral("ECR_ANNEE")).SetAsInteger(a);
                entete.ParamByName(QStringLiteral("ECR_MOIS")).SetAsInteger(mo);
                entete.Executer();
            }
            ligne.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(i + 1);
            ligne.ParamByName(QStringLiteral("ECR_CODE")).SetAsInteger(e + 1);
            ligne.ParamByName(QStringLiteral("LE_JOUR")).SetAsInteger(j);
            ligne.ParamByName(QStringLiteral("CPT_CODE")).SetAsString(Compte(i % NbComptes));
            // Odd lines carry a debit and even ones a credit, the other side being zero: i = 1
            // debits 1.25 to account 410008.
            ligne.ParamByName(QStringLiteral("LE_DEB_PIV")).SetAsCurrency(i % 2 ? Montant(i) : Currency());
            ligne.ParamByName(QStringLiteral("LE_CRE_PIV")).SetAsCurrency(i % 2 ? Currency() : Montant(i));
            ligne.Executer();
        }
    });
    std::printf("  %d entry lines under %d entries written in %.3f s\n", NbLignes, NbLignes / 10, Secondes(remplissage));
    const QString copie = banc.DossierCompta() + QStringLiteral("/D_COMPTA_BRUT.MDB");
    // Copied after the filling transaction has ended, so that the raw side reads the same entries.
    QFile::copy(banc.BaseDossier().Fichier(), copie);

    TCreationTableBalArc c;
    TFourchettes f;
    FourchettesParDefaut(f);
    c.SetFourchettes(f);
    c.GestionSansAttente = true;
    c.ForcerCalculBalance = true;
    c.IgnorerBalanceArchiveeSurN = true;
    const auto p = Periodes();
    c.SetPeriodes({p[0], p[1], p[2], p[3], p[4]});
    // The computation alone, then with the work table written.
    const auto calcul = THorloge::now();
    c.Executer();
    const double sansTable = Secondes(calcul);
    // Only the table name changes between the two runs, so the second adds the writing of the rows
    // to the same computation.
    c.NomTable = QStringLiteral("TMP_BALANCE_PERIODES");
    const auto debut = THorloge::now();
    c.Executer();
    const double module = Secondes(debut);
    std::printf("  computation alone (no work table): %.3f s\n", sansTable);
    double totalModule = 0;
    int rangsModule = 0;
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                      QStringLiteral("SELECT SUM(DEB_PER0), COUNT(*) FROM TMP_BALANCE_PERIODES"));
        totalModule = q->Fields()[0]->AsFloat();
        rangsModule = q->Fields()[1]->AsInteger();
    }
    double totalBrut = 0;
    int rangsBrut = 0;
    // BRUT.DB must not already hold TMP_BRUT, since Brut creates the table unconditionally.
    const double borne = Brut(copie, banc.Racine() + QStringLiteral("/BRUT.DB"), totalBrut, rangsBrut);
    std::printf("  5 periods, %d accounts, %d lines, into DB_TEMP: module %.3f s, raw sqlite3 %.3f s, ratio %.2f\n",
                NbComptes, NbLignes, module, borne, borne > 0 ? module / borne : 0.0);
    // Debits are compared in whole hundredths. The module may write more rows than the raw side,
    // which lists only accounts with movements; fewer rows are reported as a difference. The word
    // is only printed and leaves the exit code alone.
    std::printf("    debit of period 0 and rows: module %.2f / %d, raw %.2f / %d%s\n", totalModule, rangsModule, totalBrut,
                rangsBrut, (qRound64(totalModule * 100) == qRound64(totalBrut * 100) && rangsModule >= rangsBrut) ? "" : "  DIFFERENT");
    // Closed while temp and banc still exist, before their destruction at the end of the function.
    DataModuleBDDCommun()->DatabaseTEMP()->Close();
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Must precede the QApplication, which picks its platform plugin when constructed; offscreen
    // lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Line buffering shows each figure as soon as its line ends, even when the output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1)
        NbComptes = std::atoi(argv[1]);
    if (argc > 2)
        NbLignes = std::atoi(argv[2]);
    // An exception gives exit code 1 with its message on stderr; slow times still end with 0.
    try {
        std::printf("Period balance\n");
        Mesurer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
