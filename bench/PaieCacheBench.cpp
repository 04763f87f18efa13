// Benchmark of the payroll rubrique cache and what stands on it, on a firm's folders built by the
// test fixtures (Jet stand-in): the cache built from a reference base of 5,000 rubriques and
// 60,000 lines with 500 personal rubriques (files written), then loaded from its files; 100,000
// InfosVariableActivite over 1,000 establishments and activities; a grid file of 20,000 LG lines
// imported. Beside each, raw sqlite3 doing the same reads or writes on the same files, as the
// lower bound. Prints the figures; never fails on a time.
#include "data/noyau/U_KWEBdd.h"
#include "forms/F_Attente.h"
#include "payroll/D_BDDPaie.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/U_ModuleInfosVariables.h"
#include "payroll/U_Paie.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/BasesPaieOuvertes.h"

#include <QApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int KRubriques = 5000, KLignesParRubrique = 12, KPersonnelles = 500, KEtablissements = 1000, KInfos = 100000,
              KLignesGrille = 20000;

using THorloge = std::chrono::steady_clock;
double Ms(THorloge::time_point Debut) { return std::chrono::duration<double, std::milli>(THorloge::now() - Debut).count(); }

// Runs Sql with the rows of Lier (called with the statement and the row number) in one transaction.
void Remplir(const QString& Fichier, const char* Sql, int N, const std::function<void(sqlite3_stmt*, int)>& Lier)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, Sql, -1, &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", Sql, sqlite3_errmsg(db));
    for (int i = 0; i < N; ++i) {
        Lier(st, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Raw reads of every row of the statements, the values kept as texts and numbers.
double LireBrut(const QString& Fichier, const std::vector<const char*>& Requetes, size_t& Valeurs)
{
    const auto debut = THorloge::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(Fichier.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<QByteArray> lues;
    for (const char* sql : Requetes) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                lues.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    Valeurs = lues.size();
    return Ms(debut);
}

}   // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kwepaie::TBancModulePaie banc;
    kwepaie::TBancModulePaie::DeclarerModulePaie();
    InitialiserPaie();

    // The reference and personal rubriques, the dossier's establishments, activities and rows.
    Remplir(banc.FichierPaieReference(), "INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_FORMULE, RUB_TYPE_CHARGE) VALUES (?, ?, ?, '0')",
            KRubriques, [](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, 100 + i);
                const QByteArray lib = QStringLiteral("Rubrique %1").arg(i).toUtf8();
                sqlite3_bind_text(st, 2, lib.constData(), int(lib.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, "F1[100] + F2[101]", -1, SQLITE_STATIC);
            });
    Remplir(banc.FichierPaieReference(), "INSERT INTO LIGNE_RUBRIQUE (RUB_CODE, LR_ORDRE, LR_OPE, LR_R1, LR_R2, LR_R3) VALUES (?, ?, 'ADD', 1, 2, 3)",
            KRubriques * KLignesParRubrique, [](sqlite3_stmt* st, int i) {
                sqlite3_bind_int(st, 1, 100 + i / KLignesParRubrique);
                sqlite3_bind_int(st, 2, i % KLignesParRubrique);
            });
    Remplir(banc.FichierPaieCommun(), "INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_FORMULE) VALUES (?, 'Perso', 'P1')", KPersonnelles,
            [](sqlite3_stmt* st, int i) { sqlite3_bind_int(st, 1, 100 + i * 10); });
    // The dossier's rows go through the fixture (its text keys use the Jet collation).
    std::vector<kwebases::TLigneBase> lignes;
    for (int i = 0; i < KEtablissements; ++i) {
        const QString eta = QString::number(1000 + i);
        lignes.push_back(kwepaie::LigneEtablissementPaie(eta));
        lignes.push_back(kwepaie::LigneActivitePaie(i + 1, eta));
        lignes.push_back(kwepaie::LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), eta}, {QStringLiteral("ACT_CODE"), 0},
                                                                         {QStringLiteral("VAR_CODE"), 200}, {QStringLiteral("VAR_PERIODE"), 5},
                                                                         {QStringLiteral("VAR_TX_SAL"), 2.5}}));
    }
    const QString annee = banc.BaseAnnee(2024, lignes);

    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    DataModuleBDDPaie()->SetMillesime(2024);
    DataModuleBDDPaie()->OuvrirDossier(QStringLiteral("D1"), false, false, false);

    // 1. The cache built (files written), then loaded from its files.
    auto debut = THorloge::now();
    LibererCacheVariablesPaie();
    const bool reconstruit = ModuleInfosVariables().CacheReconstruit();
    const double construction = Ms(debut);
    debut = THorloge::now();
    LibererCacheVariablesPaie();
    const bool relu = !ModuleInfosVariables().CacheReconstruit();
    const double chargement = Ms(debut);
    size_t valeurs = 0;
    const QString copie = QDir(banc.RepCommun()).filePath(QStringLiteral("C_PAIEZX.MDB"));
    double brut = LireBrut(copie, {"SELECT * FROM RUBRIQUE", "SELECT * FROM LIGNE_RUBRIQUE"}, valeurs);
    brut += LireBrut(banc.FichierPaieCommun(), {"SELECT * FROM RUBRIQUE", "SELECT * FROM LIGNE_RUBRIQUE", "SELECT * FROM FAMILLE_RUBRIQUE"},
                     valeurs);
    std::printf("cache built from %d rubriques, %d lines, %d personal (rebuilt: %d): %.0f ms; loaded from its files (%d): %.0f ms; "
                "raw sqlite3 reading the same rows: %.0f ms\n",
                KRubriques, KRubriques * KLignesParRubrique, KPersonnelles, int(reconstruit), construction, int(relu), chargement, brut);

    // 2. InfosVariableActivite over 1,000 activities.
    TModuleInfosVariables& cache = ModuleInfosVariables();
    debut = THorloge::now();
    Currency somme;
    for (int i = 0; i < KInfos; ++i)
        somme += cache.InfosVariableActivite(200, 2024, 5, 1 + i % KEtablissements, false).Montants[1];
    const double infos = Ms(debut);
    debut = THorloge::now();
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(annee.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *act = nullptr, *var = nullptr;
        sqlite3_prepare_v2(db, "SELECT ETA_CODE FROM ACTIVITE WHERE ACT_CODE = ?", -1, &act, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM VARIABLE WHERE ETA_CODE = ? AND ACT_CODE = ? AND VAR_CODE = 200 AND VAR_PERIODE = 5", -1, &var,
                           nullptr);
        double s = 0;
        for (int i = 0; i < KInfos; ++i) {
            sqlite3_bind_int(act, 1, 1 + i % KEtablissements);
            QByteArray eta;
            if (sqlite3_step(act) == SQLITE_ROW)
                eta = reinterpret_cast<const char*>(sqlite3_column_text(act, 0));
            sqlite3_reset(act);
            for (const auto& [e, a] : {std::pair<QByteArray, int>{eta, 0}, std::pair<QByteArray, int>{QByteArray(), 1 + i % KEtablissements}}) {
                sqlite3_bind_text(var, 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(var, 2, a);
                if (sqlite3_step(var) == SQLITE_ROW)
                    s += sqlite3_column_double(var, 12);
                sqlite3_reset(var);
            }
        }
        sqlite3_finalize(act);
        sqlite3_finalize(var);
        sqlite3_close(db);
    }
    const double infosBrut = Ms(debut);
    std::printf("%d InfosVariableActivite over %d establishments: %.0f ms (sum %s); raw sqlite3 reading the activity and the two rows "
                "each time: %.0f ms\n",
                KInfos, KEtablissements, infos, qPrintable(CurrToStr(somme)), infosBrut);

    // 3. A grid file of 20,000 LG lines.
    QByteArray fichier = "G;GB;Grille du banc;5;AGE;COEF;Age;Coef\r\n";
    for (int i = 0; i < KLignesGrille; ++i)
        fichier += "LG;GB;01/01/2024;" + QByteArray::number(i) + ".5;" + QByteArray::number(i % 7) + ";" + QByteArray::number(i) + ".25\r\n";
    const QString grilles = QDir(banc.Racine()).filePath(QStringLiteral("grilles.txt"));
    TFichierSur::EnregistrerOuLever(grilles, fichier);
    QStringList messages;
    debut = THorloge::now();
    ImporterGrilles(grilles, messages, false);
    const double import = Ms(debut);
    debut = THorloge::now();
    const QString brute = QDir(banc.Racine()).filePath(QStringLiteral("brute.sqlite"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(brute.toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE LIGNE_GRILLE (LGR_CODE INTEGER PRIMARY KEY, GRI_CODE TEXT, LGR_DATE REAL, LGR_VAL_E1 TEXT, "
                         "LGR_VAL_E2 TEXT, LGR_VAL_SORTIE REAL); CREATE INDEX LIGNES_DATE ON LIGNE_GRILLE (GRI_CODE, LGR_DATE)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    Remplir(brute, "INSERT INTO LIGNE_GRILLE (GRI_CODE, LGR_DATE, LGR_VAL_E1, LGR_VAL_E2, LGR_VAL_SORTIE) VALUES ('GR', 45292, ?, ?, ?)",
            KLignesGrille, [](sqlite3_stmt* st, int i) {
                const QByteArray e1 = QByteArray::number(i) + ",5", e2 = QByteArray::number(i % 7);
                sqlite3_bind_text(st, 1, e1.constData(), int(e1.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, e2.constData(), int(e2.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(st, 3, i + 0.25);
            });
    const double importBrut = Ms(debut);
    std::printf("ImporterGrilles of %d LG lines: %.0f ms (%s); raw sqlite3 inserting the same rows into a plain table of a new file in one transaction: %.0f ms\n",
                KLignesGrille, import, qPrintable(messages.join(QLatin1Char(' '))), importBrut);
    return 0;
}
