// Benchmark of the net-account counters: for each of 1,000 gross accounts the counter is loaded
// from AUTRE_COMPTE_HT (4 stored net accounts), counts a use of each and of 2 new ones, and is
// saved (4 UPDATE and 2 INSERT on bound statements in one transactional block). Beside it, the
// lower bound: the same writes sent raw through sqlite3 on a copy of the same Jet stand-in file,
// one transaction per gross account as each save is one. Prints the figures; never fails on a time.
// Usage: CompteurHTBench [gross accounts] [runs]
#include "accounting/routines/U_GestionCompteurHTJet.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <sqlite3.h>

namespace {

using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

// The number is padded to four digits, so i = 7 gives 4010007; from i = 10000 on it takes more
// digits and the codes still differ from one another.
QString Brut(int i) { return QStringLiteral("401%1").arg(i, 4, 10, QLatin1Char('0')); }
// Values 0 to 3 of j are the net accounts that DossierBench stores, 4 and 5 the new ones; the
// counter and the raw writes both name them through this function.
QString Net(int j) { return QStringLiteral("60%1000").arg(j); }

// Both sides start from these rows, and the raw writes rely on their keys and values: four net
// accounts per gross account, with frequency and order both running from 1 to 4.
kwebases::TDescriptionBase DossierBench(int Comptes)
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    d.Tables = {{QStringLiteral("COMPTE"), QString(), QStringLiteral("CPT_CODE"), QStringLiteral("CPT_CODE:T13 CPT_HT_AUTO:B")},
                {QStringLiteral("AUTRE_COMPTE_HT"), QString(), QStringLiteral("CPT_CODE;ACH_CPT_CODE"),
                 QStringLiteral("CPT_CODE:T13 ACH_CPT_CODE:T13 ACH_FREQUENCE:L ACH_ORDRE:L")}};
    for (int i = 0; i < Comptes; ++i) {
        d.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Brut(i)}, {QStringLiteral("CPT_HT_AUTO"), true}}});
        for (int j = 0; j < 4; ++j)
            d.Lignes.push_back({QStringLiteral("AUTRE_COMPTE_HT"),
                                {{QStringLiteral("CPT_CODE"), Brut(i)}, {QStringLiteral("ACH_CPT_CODE"), Net(j)},
                                 {QStringLiteral("ACH_FREQUENCE"), j + 1}, {QStringLiteral("ACH_ORDRE"), j + 1}}});
    }
    return d;
}

// Returns the seconds spent in the transactions alone. The file is changed, and must still hold
// just the rows of DossierBench, as the two inserts per account would otherwise meet keys already
// present.
double EcrituresBrutes(const QString& Fichier, int Comptes)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // The stand-in's text columns name its collation; a plain byte order serves the bound.
    sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        // The common length is compared first, then the lengths decide: "401" sorts before "4010"
        // because 3 - 4 is negative.
        const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
        return c != 0 ? c : n1 - n2;
    });
    // Both statements are compiled once, outside the clock and after the collation is registered,
    // then reused for each account.
    sqlite3_stmt* maj = nullptr;
    sqlite3_stmt* ajout = nullptr;
    if (sqlite3_prepare_v2(db, "UPDATE AUTRE_COMPTE_HT SET ACH_FREQUENCE = ?, ACH_ORDRE = ? WHERE CPT_CODE = ? AND ACH_CPT_CODE = ?", -1,
                       &maj, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
    if (sqlite3_prepare_v2(db, "INSERT INTO AUTRE_COMPTE_HT (CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, ACH_ORDRE) VALUES (?, ?, ?, ?)", -1,
                       &ajout, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
    const auto debut = Horloge::now();
    for (int i = 0; i < Comptes; ++i) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const QByteArray brut = Brut(i).toUtf8();
        for (int j = 0; j < 6; ++j) {
            const QByteArray net = Net(j).toUtf8();
            sqlite3_stmt* s = j < 4 ? maj : ajout;
            if (j < 4) {
                // The stored frequency j + 1 goes up by one use while the order keeps its value:
                // for j = 3, frequency 4 becomes 5 and the order stays 4.
                sqlite3_bind_int(s, 1, j + 2);
                sqlite3_bind_int(s, 2, j + 1);
                sqlite3_bind_text(s, 3, brut.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 4, net.constData(), -1, SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_text(s, 1, brut.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 2, net.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(s, 3, 1);
                sqlite3_bind_int(s, 4, 999999);
            }
            if (sqlite3_step(s) != SQLITE_DONE)
                std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double s = Secondes(debut);
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some.
    sqlite3_finalize(maj);
    sqlite3_finalize(ajout);
    sqlite3_close(db);
    return s;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Has to be set before the QApplication is built, since Qt picks its platform there; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comptes = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 3;
    TKWEEtatDAL::Instance().Demarrer();
    std::printf("Net-account counters: %d gross accounts, 4 stored and 2 new net accounts each\n", comptes);
    for (int p = 0; p < passes; ++p) {
        // Each run gets a new folder and base, because a run adds two net accounts to each gross
        // account and the next one must find only the four stored.
        QTemporaryDir dossier;
        kwebases::TBaseConstruite compta(DossierBench(comptes), kwebases::TMoteurBase::Jet, dossier.path());
        const QString copie = dossier.filePath(QStringLiteral("D_COMPTA_BRUT.MDB"));
        // Copied before the counter writes anything, so that the raw side updates the same four
        // rows and inserts keys that are still free.
        QFile::copy(compta.Fichier(), copie);
        double chargement = 0, enregistrement = 0;
        {
            TDataModuleBDDCompta* m = DataModuleBDDCompta();
            compta.Lier(*m->DatabaseD_COMPTA());
            TGestionCompteurHTJet c;
            for (int i = 0; i < comptes; ++i) {
                auto debut = Horloge::now();
                c.Charger(Brut(i));
                for (int j = 0; j < 6; ++j)
                    c.Incrementer(Net(j));
                // Summed over the accounts: the load and the six counts go here, the save into its
                // own total below.
                chargement += Secondes(debut);
                debut = Horloge::now();
                if (!c.Enregistrer())
                    std::fprintf(stderr, "save failed for %s\n", qPrintable(Brut(i)));
                enregistrement += Secondes(debut);
            }
            LibererDataModuleBDDCompta();
        }
        const double brut = EcrituresBrutes(copie, comptes);
        // The ratio sets only the save against the raw writes; loading stays out of it because the
        // raw side reads nothing.
        std::printf("  run %d: load and count %.3f s, save %.3f s, raw sqlite3 writes (one transaction per "
                    "account) %.3f s, save ratio %.2f\n", p + 1, chargement,
                    enregistrement, brut, brut > 0 ? enregistrement / brut : 0.0);
    }
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
