// Benchmark of the direct entry builder: 10,000 entries of 10 lines each stored one by one in the
// dossier base (Jet stand-in over an SQLite file made by the test fixtures), each line with its
// controls and its balance movement applied by the builder's worker. Beside it, the lower bound
// measured in the same run: the same headers and lines inserted raw through sqlite3 with
// prepared statements, plus the same BALANCE updates, in one transaction.
// Prints the figures; never fails on a time.
// Usage: GenererEcritureBench [entries] [lines per entry]
#include "SqliteBrut.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting/BancGenererEcriture.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

int NbEcritures = 10000, NbLignesParEcriture = 10;

const char* const KComptes[] = {"607000", "622000", "445660", "706000", "401100"};

Currency Montant(int I, int J) { return Currency::FromDouble(double((I + J / 2) % 500) + 0.25); }

double Generateur()
{
    TGenererEcriture g;
    int refus = 0;
    g.SetMethodeErreurEcriture([&refus](TErreurEcriture&) { ++refus; });
    g.SetBalanceThreadSecondaire(true);
    const auto debut = THorloge::now();
    for (int i = 0; i < NbEcritures; ++i) {
        if (g.InitEcriture(2022, uint8_t(3 + i % 10), QLatin1Char('E'), QStringLiteral("OD"), false, QString(),
                           QString(), TEcrStatut::tesDefaut, 0, 0)
            != eeOk)
            throw std::runtime_error("InitEcriture refused");
        for (int j = 0; j < NbLignesParEcriture; ++j) {
            const bool debit = j % 2 == 0;
            if (g._AjouterLigne(uint8_t(1 + (i + j) % 28), QStringLiteral("P%1").arg(i), QString(),
                                QStringLiteral("Ligne %1").arg(j), debit ? Montant(i, j) : Currency(),
                                debit ? Currency() : Montant(i, j), QString::fromLatin1(KComptes[j % 5]), QString(), 1,
                                0, QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                QString(), QString())
                != eeOk)
                throw std::runtime_error("line refused");
        }
        if (g.Valider(false) != eeOk)
            throw std::runtime_error("entry refused");
    }
    if (g.ThreadBalanceCpt())
        g.ThreadBalanceCpt()->AttendreFin();
    const double s = Secondes(debut);
    std::printf("  generator: %d entries of %d lines: %.3f s (%d refusals)\n", NbEcritures, NbLignesParEcriture, s,
                refus);
    return s;
}

double Brut(const QString& Fichier)
{
    kwebench::TSqlite s(Fichier);
    const auto debut = THorloge::now();
    s.Executer("BEGIN");
    sqlite3_stmt* ecr = s.Preparer("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_EXT) VALUES "
                                   "(?, ?, 'E', 'OD', 0)");
    sqlite3_stmt* lgn = s.Preparer("INSERT INTO LIGNE_ECRITURE (ECR_CODE, LE_JOUR, LE_PIECE, LE_LIB, CPT_CODE, "
                                   "LE_DEB_ORG, LE_CRE_ORG, LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE, LE_TAUX) VALUES (?, ?, ?, "
                                   "?, ?, ?, ?, ?, ?, ?, 1)");
    sqlite3_stmt* bal = s.Preparer("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N + ?, BAL_CRE_N = BAL_CRE_N + ? WHERE "
                                   "CPT_CODE = ?");
    for (int i = 0; i < NbEcritures; ++i) {
        sqlite3_bind_int(ecr, 1, 2022);
        sqlite3_bind_int(ecr, 2, 3 + i % 10);
        sqlite3_step(ecr);
        sqlite3_reset(ecr);
        const sqlite3_int64 code = sqlite3_last_insert_rowid(s.Db);
        for (int j = 0; j < NbLignesParEcriture; ++j) {
            const bool debit = j % 2 == 0;
            const double m = Montant(i, j).ToDouble();
            const QByteArray piece = QStringLiteral("P%1").arg(i).toUtf8(), lib = QStringLiteral("Ligne %1").arg(j).toUtf8();
            sqlite3_bind_int64(lgn, 1, code);
            sqlite3_bind_int(lgn, 2, 1 + (i + j) % 28);
            sqlite3_bind_text(lgn, 3, piece.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(lgn, 4, lib.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(lgn, 5, KComptes[j % 5], -1, SQLITE_STATIC);
            sqlite3_bind_double(lgn, 6, debit ? m : 0);
            sqlite3_bind_double(lgn, 7, debit ? 0 : m);
            sqlite3_bind_double(lgn, 8, debit ? m : 0);
            sqlite3_bind_double(lgn, 9, debit ? 0 : m);
            sqlite3_bind_int(lgn, 10, j);
            sqlite3_step(lgn);
            sqlite3_reset(lgn);
            sqlite3_bind_double(bal, 1, debit ? m : 0);
            sqlite3_bind_double(bal, 2, debit ? 0 : m);
            sqlite3_bind_text(bal, 3, KComptes[j % 5], -1, SQLITE_STATIC);
            sqlite3_step(bal);
            sqlite3_reset(bal);
        }
    }
    for (sqlite3_stmt* st : {ecr, lgn, bal})
        sqlite3_finalize(st);
    s.Executer("COMMIT");
    const double r = Secondes(debut);
    std::printf("  lower bound, the same rows and balance updates raw through sqlite3 in one transaction: %.3f s\n", r);
    return r;
}

void Mesurer()
{
    using namespace kwecompta;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
    banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
    DataModuleBDDCompta()->OuvrirCommun(false);
    // Opened again after the parameter row's change, as the builder's tests do.
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
        t->Close();
        t->Open();
    }
    const double g = Generateur();
    DataModuleBDDCompta()->DatabaseD_COMPTA()->Close();
    const double b = Brut(banc.BaseDossier().Fichier());
    std::printf("  ratio: %.1f (aim: 3 or less)\n", b > 0 ? g / b : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1)
        NbEcritures = std::atoi(argv[1]);
    if (argc > 2)
        NbLignesParEcriture = std::max(2, std::atoi(argv[2]) / 2 * 2);
    try {
        std::printf("Direct entry builder (dossier on SQLite, balance through the worker)\n");
        Mesurer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
