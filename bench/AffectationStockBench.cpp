// Benchmark of the stock-account assignments: 2,000 purchase accounts loaded in the assignment
// window, all ticked for one stock account and confirmed (2,000 INSERT on one bound statement in
// one transaction), then loaded again, all unticked and confirmed (DELETE by blocks of 150
// accounts). Beside it, the lower bound: the same writes sent raw through sqlite3 on a copy of
// the same Jet stand-in file, in one transaction. Prints the figures; never fails on a time.
// Usage: AffectationStockBench [purchase accounts] [runs]
#include "accounting/fenetres/comptes/F_AffectationCompteStock.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

using Horloge = std::chrono::steady_clock;
// Reads a steady clock, so a change of the system time during a run cannot distort a duration.
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

// Gives eight digits: "60", then i + 10000 padded to six. Achat(0) is "60010000" and Achat(1999)
// is "60011999", so codes stay distinct and of equal length while i + 10000 keeps to six digits,
// and they fit the T13 columns.
QString Achat(int i) { return QStringLiteral("60%1").arg(i + 10000, 6, 10, QLatin1Char('0')); }
const QString KStock = QStringLiteral("370000");

// COMPTE_STOCK is declared but gets no row, so the first confirmation has every assignment to
// insert. The stock account itself is not added to COMPTE.
kwebases::TDescriptionBase DossierBench(int Comptes)
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    d.Tables = {{QStringLiteral("COMPTE"), QString(), QStringLiteral("CPT_CODE"), QStringLiteral("CPT_CODE:T13 CPT_LIB:T50")},
                {QStringLiteral("COMPTE_STOCK"), QString(), QStringLiteral("CPT_CODE;STK_CPT_AFF"),
                 QStringLiteral("CPT_CODE:T13 STK_CPT_AFF:T13")}};
    for (int i = 0; i < Comptes; ++i)
        d.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Achat(i)}, {QStringLiteral("CPT_LIB"), QStringLiteral("Achat")}}});
    return d;
}

// Sets the tick on each row through Edit and Post, as changes to the window's own table; nothing
// reaches the database until Valider.
void Cocher(TFormAffectationCompteStock& Fenetre, bool Valeur)
{
    TKWEMemTable& t = Fenetre.kbmMemTableAffectCompte();
    // With the filter left on, the walk would pass over the rows it hides and they would keep
    // their old tick.
    t.SetFiltered(false);
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t.FieldByName(QStringLiteral("CPT_SELECT"))->SetAsBoolean(Valeur);
        t.Post();
    }
}

// Times both transactions, the inserts and then the deletes, each with its COMMIT. Opening the
// file and registering the collation stay outside the clock.
double EcrituresBrutes(const QString& Fichier, int Comptes)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    // SQLite keeps collations per connection, so "JET" has to be registered here before a
    // statement touches a column or index declared with it. Bytes are compared over the common
    // length, then the shorter text comes first: "60" against "601" gives 2 - 3 = -1.
    sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
        return c != 0 ? c : n1 - n2;
    });
    const QByteArray stock = KStock.toUtf8();
    const auto debut = Horloge::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ajout = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO COMPTE_STOCK (CPT_CODE, STK_CPT_AFF) VALUES (?, ?)", -1, &ajout, nullptr);
    for (int i = 0; i < Comptes; ++i) {
        const QByteArray achat = Achat(i).toUtf8();
        // CPT_CODE holds the stock account and STK_CPT_AFF the purchase account; the DELETE below
        // relies on the same order.
        sqlite3_bind_text(ajout, 1, stock.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ajout, 2, achat.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(ajout) != SQLITE_DONE)
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(ajout);
    }
    sqlite3_finalize(ajout);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // 2,000 accounts make 14 statements: 13 blocks of 150 and a last one of 50.
    for (int debutBloc = 0; debutBloc < Comptes; debutBloc += 150) {
        const int n = std::min(150, Comptes - debutBloc);
        // The first placeholder of the list is already in this text, so the loop adds n - 1 more;
        // n is at least 1 here.
        QByteArray sql = "DELETE FROM COMPTE_STOCK WHERE CPT_CODE = ? AND STK_CPT_AFF IN (?";
        for (int i = 1; i < n; ++i)
            sql += ",?";
        sql += ")";
        sqlite3_stmt* retrait = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &retrait, nullptr);
        sqlite3_bind_text(retrait, 1, stock.constData(), -1, SQLITE_TRANSIENT);
        for (int i = 0; i < n; ++i) {
            const QByteArray achat = Achat(debutBloc + i).toUtf8();
            // Parameter 1 is the stock account, so the purchase accounts take 2 to n + 1.
            sqlite3_bind_text(retrait, i + 2, achat.constData(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(retrait) != SQLITE_DONE)
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(retrait);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = Secondes(debut);
    sqlite3_close(db);
    return s;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Qt reads the platform name when the application object is built, so this must come before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comptes = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 3;
    TKWEEtatDAL::Instance().Demarrer();
    std::printf("Stock assignments: %d purchase accounts assigned to one stock account, then removed\n", comptes);
    for (int p = 0; p < passes; ++p) {
        // A new directory for each run, so that no assignment is carried over from the run before.
        QTemporaryDir dossier;
        kwebases::TBaseConstruite compta(DossierBench(comptes), kwebases::TMoteurBase::Jet, dossier.path());
        const QString copie = dossier.filePath(QStringLiteral("D_COMPTA_BRUT.MDB"));
        // Copied before the window writes anything: the raw side starts from the same empty
        // COMPTE_STOCK.
        QFile::copy(compta.Fichier(), copie);
        double chargement = 0, ecritures = 0;
        {
            compta.Lier(*DataModuleBDDCompta()->DatabaseD_COMPTA());
            TFormAffectationCompteStock fenetre;
            // The order matters: the second pass loads the assignments written by the first and
            // removes them. Both loads add up in one figure, both confirmations in the other, and
            // the ticking between them is left out of both.
            for (const bool valeur : {true, false}) {
                auto debut = Horloge::now();
                fenetre.Charger(KStock);
                chargement += Secondes(debut);
                Cocher(fenetre, valeur);
                debut = Horloge::now();
                fenetre.Valider();
                ecritures += Secondes(debut);
            }
            LibererDataModuleBDDCompta();
        }
        const double brut = EcrituresBrutes(copie, comptes);
        std::printf("  run %d: two loads %.3f s, writes %.3f s, raw sqlite3 writes %.3f s, write ratio %.2f\n", p + 1, chargement,
                    ecritures, brut, brut > 0 ? ecritures / brut : 0.0);
    }
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
