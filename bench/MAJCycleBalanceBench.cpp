// Benchmark of the re-classification of a dossier's balance by review cycle: MAJCycleBalance of
// the accounting data module over a Jet stand-in D_COMPTA of 20,000 balance rows, with 2,000
// cycle roots in C_COMPTA (one root per account prefix of 4 to 6 characters, spread over the 17
// standard cycles). Beside it, the lower bound: the same UPDATE statements (the same groups of at
// most 30 roots, longest first) sent raw through sqlite3 on a copy of the same file, in one
// transaction. Prints the figures; never fails on a time.
// Usage: MAJCycleBalanceBench [balance rows] [roots] [runs]
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sqlite3.h>

namespace {

using HorlogeCycles = std::chrono::steady_clock;
double SecondesCycles(HorlogeCycles::time_point Debut)
{
    return std::chrono::duration<double>(HorlogeCycles::now() - Debut).count();
}

const QString KCycles = QStringLiteral("123ABCDEFGHIJKLMN");

QString CompteBench(int i) { return QStringLiteral("%1").arg(100000 + (i * 37) % 800000, 6, 10, QLatin1Char('0')); }

// The roots: prefixes of 4 to 6 characters of the accounts, each given a cycle.
std::vector<std::pair<QString, QString>> RacinesBench(int Comptes, int Racines)
{
    std::map<QString, QString> r;
    for (int i = 0; int(r.size()) < Racines && i < Comptes * 3; ++i) {
        const QString racine = CompteBench(i % Comptes).left(4 + i % 3);
        r.emplace(racine, QString(KCycles.at(i % KCycles.size())));
    }
    return {r.begin(), r.end()};
}

kwebases::TDescriptionBase DossierBench(int Comptes)
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    d.Tables = kwebases::TablesLivrees(d.Nom, {QStringLiteral("BALANCE"), QStringLiteral("PARAMETRE")});
    for (int i = 0; i < Comptes; ++i)
        d.Lignes.push_back({QStringLiteral("BALANCE"), {{QStringLiteral("CPT_CODE"), CompteBench(i)}, {QStringLiteral("BAL_DEB_N"), 1.5}}});
    d.Lignes.push_back({QStringLiteral("PARAMETRE"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                     {QStringLiteral("PAR_VER_CYCLE"), 1}}});
    return d;
}

kwebases::TDescriptionBase CabinetBench(const std::vector<std::pair<QString, QString>>& Racines)
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("C_COMPTA");
    d.Tables = kwebases::TablesLivrees(d.Nom, {QStringLiteral("RACINE_CYCLE"), QStringLiteral("CYCLE"), QStringLiteral("CYCLE_ORI"),
                                               QStringLiteral("PARAMETRAGE")});
    for (const auto& [racine, cycle] : Racines)
        d.Lignes.push_back({QStringLiteral("RACINE_CYCLE"), {{QStringLiteral("RC_RACINE"), racine}, {QStringLiteral("CYC_CODE"), cycle}}});
    for (const QChar c : KCycles)
        d.Lignes.push_back({QStringLiteral("CYCLE"), {{QStringLiteral("CYC_CODE"), QString(c)}, {QStringLiteral("CYC_AUTRES"), c == QLatin1Char('K')}}});
    d.Lignes.push_back({QStringLiteral("PARAMETRAGE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_VER_CYCLE"), 2}}});
    return d;
}

// The statements of the classification in the engine's SQLite form, as the module groups them.
QStringList RequetesBrutes(std::vector<std::pair<QString, QString>> Racines)
{
    std::sort(Racines.begin(), Racines.end(), [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size())
            return a.first.size() > b.first.size();
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    QStringList r{QStringLiteral("UPDATE BALANCE SET CYC_CODE = NULL")};
    QString cycle, requete;
    int n = 0;
    for (const auto& [racine, c] : Racines) {
        if (n > 0 && (c != cycle || n >= 30)) {
            r << requete + QLatin1Char(')');
            n = 0;
        }
        if (n == 0) {
            cycle = c;
            requete = QStringLiteral("UPDATE BALANCE SET CYC_CODE = '%1' WHERE (CYC_CODE IS NULL) AND (").arg(c);
        } else
            requete += QStringLiteral(" OR ");
        requete += QStringLiteral("(CPT_CODE LIKE '%1%')").arg(racine);
        ++n;
    }
    if (n > 0)
        r << requete + QLatin1Char(')');
    r << QStringLiteral("UPDATE BALANCE SET CYC_CODE = 'K' WHERE CYC_CODE IS NULL");
    return r;
}

double Brut(const QString& Fichier, const QStringList& Requetes)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    const auto debut = HorlogeCycles::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString& sql : Requetes) {
        char* erreur = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erreur) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s\n", erreur ? erreur : "?");
            sqlite3_free(erreur);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = SecondesCycles(debut);
    sqlite3_close(db);
    return s;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comptes = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int nbRacines = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int passes = argc > 3 ? std::atoi(argv[3]) : 3;
    TKWEEtatDAL::Instance().Demarrer();
    const auto racines = RacinesBench(comptes, nbRacines);
    std::printf("MAJCycleBalance: %d balance rows, %d roots\n", comptes, int(racines.size()));
    for (int p = 0; p < passes; ++p) {
        QTemporaryDir dossier;
        kwebases::TBaseConstruite compta(DossierBench(comptes), kwebases::TMoteurBase::Jet, dossier.path());
        kwebases::TBaseConstruite cabinet(CabinetBench(racines), kwebases::TMoteurBase::Jet, dossier.path());
        const QString copie = dossier.filePath(QStringLiteral("D_COMPTA_BRUT.MDB"));
        QFile::copy(compta.Fichier(), copie);
        double module = 0;
        {
            TDataModuleBDDCompta* m = DataModuleBDDCompta();
            compta.Lier(*m->DatabaseD_COMPTA());
            // The settings table of a file base, as the dossier's opening names it.
            m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
            cabinet.Lier(*m->DatabaseC_COMPTA());
            m->AffectationORICycles();
            const auto debut = HorlogeCycles::now();
            m->MAJCycleBalance();
            module = SecondesCycles(debut);
            LibererDataModuleBDDCompta();
        }
        const double brut = Brut(copie, RequetesBrutes(racines));
        std::printf("  run %d: module %.3f s, raw sqlite3 %.3f s, ratio %.2f\n", p + 1, module, brut, brut > 0 ? module / brut : 0.0);
    }
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
