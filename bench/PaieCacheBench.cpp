// Benchmark of the payroll rubrique cache and what stands on it, on a firm's folders built by the
// test fixtures (Jet stand-in): the cache built from a reference base of 5,000 rubriques and
// 60,000 lines with 500 personal rubriques (files written), then loaded from its files; 100,000
// InfosVariableActivite over 1,000 establishments and activities; a grid file of 20,000 LG lines
// imported, then the same file into C_PAIE in the commons' schema on the MariaDB server that
// bench/run starts. Beside each, raw sqlite3 doing the same reads or writes on the same files (the
// grid written into a copy of the firm's base), or raw client statements into a schema built
// alike, as the lower bound. Prints the figures; never fails on a time.
#include "core/U_KWEDemarrage.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/routines/U_ModuleInfosVariables.h"
#include "payroll/routines/U_Paie.h"
#include "platform/db/Field.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/CommunsPaieServeur.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mysql.h>
#include <sqlite3.h>
#include <vector>

namespace {

// The sizes measured; a first argument N divides them by N (a quick run), the lines of a rubrique
// excepted.
int KRubriques = 5000, KPersonnelles = 500, KEtablissements = 1000, KInfos = 100000, KLignesGrille = 20000;
constexpr int KLignesParRubrique = 12;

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

// The stand-in's text order on a raw connection: equal bytes at once, else without case.
void EnregistrerOrdreJet(sqlite3* Db)
{
    sqlite3_create_collation(Db, "JET", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        if (n1 == n2 && std::memcmp(a, b, size_t(n1)) == 0)
            return 0;
        const int r = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), std::min(n1, n2));
        return r != 0 ? r : n1 - n2;
    });
}

// A raw connection to a file of the stand-in, its text collation registered as the stand-in's
// (equal bytes at once, else without case); statements finalized with it.
struct TLecturesBrutes {
    sqlite3* Db = nullptr;
    std::vector<sqlite3_stmt*> Instructions;
    explicit TLecturesBrutes(const QString& Fichier)
    {
        sqlite3_open_v2(Fichier.toUtf8().constData(), &Db, SQLITE_OPEN_READONLY, nullptr);
        EnregistrerOrdreJet(Db);
    }
    ~TLecturesBrutes()
    {
        for (sqlite3_stmt* st : Instructions)
            sqlite3_finalize(st);
        sqlite3_close(Db);
    }
    sqlite3_stmt* Preparer(const char* Sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db, Sql, -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", Sql, sqlite3_errmsg(Db));
        Instructions.push_back(st);
        return st;
    }
};

// The first row of the bound statement, every value read by its type (texts as QString);
// column Colonne as text (null without a row). The statement is reset.
QString LireLigneBrute(sqlite3_stmt* St, size_t& Lus, int Colonne)
{
    QString voulue;
    if (sqlite3_step(St) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(St); ++c) {
            QString v;
            switch (sqlite3_column_type(St, c)) {
            case SQLITE_INTEGER: v = QString::number(sqlite3_column_int64(St, c)); break;
            case SQLITE_FLOAT: v = QString::number(sqlite3_column_double(St, c)); break;
            case SQLITE_NULL: v = QStringLiteral(""); break;
            default:
                v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(St, c)), sqlite3_column_bytes(St, c));
                break;
            }
            ++Lus;
            if (c == Colonne)
                voulue = v;
        }
    sqlite3_reset(St);
    return voulue;
}

// The grid of the bench written raw into Schema on the server, in one transaction: the grid looked
// for, its header, its lines by one prepared statement with their values bound. The milliseconds;
// the lines the schema then holds in Lignes.
double ImporterGrilleBrute(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, int& Lignes)
{
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port), nullptr, 0)) {
        std::fprintf(stderr, "mysql: %s\n", mysql_error(m));
        mysql_close(m);
        return 0;
    }
    const auto requete = [m](const char* Sql) {
        if (mysql_query(m, Sql) != 0)
            std::fprintf(stderr, "mysql: %s\n", mysql_error(m));
        if (MYSQL_RES* r = mysql_store_result(m))
            mysql_free_result(r);
    };
    const auto debut = THorloge::now();
    requete("START TRANSACTION");
    requete("SELECT GRI_CODE FROM GRILLE WHERE (GRI_CODE = 'GB')");
    requete("INSERT INTO GRILLE (GRI_CODE, GRI_LIB, GRI_REF_VAL_E1, GRI_REF_VAL_E2, GRI_LIB_VAL_E1, GRI_LIB_VAL_E2) "
            "VALUES ('GB', 'Grille du banc', 'AGE', 'COEF', 'Age', 'Coef')");
    MYSQL_STMT* st = mysql_stmt_init(m);
    const char* sql = "INSERT INTO LIGNE_GRILLE (GRI_CODE, LGR_DATE, LGR_VAL_E1, LGR_VAL_E2, LGR_VAL_SORTIE) VALUES ('GB', '2024-01-01', ?, ?, ?)";
    if (mysql_stmt_prepare(st, sql, static_cast<unsigned long>(std::strlen(sql))) != 0)
        std::fprintf(stderr, "mysql: %s\n", mysql_stmt_error(st));
    for (int i = 0; i < KLignesGrille; ++i) {
        QByteArray e1 = QByteArray::number(i) + ",5", e2 = QByteArray::number(i % 7);
        double sortie = i + 0.25;
        unsigned long l1 = static_cast<unsigned long>(e1.size()), l2 = static_cast<unsigned long>(e2.size());
        MYSQL_BIND liens[3] = {};
        liens[0].buffer_type = MYSQL_TYPE_STRING;
        liens[0].buffer = e1.data();
        liens[0].buffer_length = l1;
        liens[0].length = &l1;
        liens[1].buffer_type = MYSQL_TYPE_STRING;
        liens[1].buffer = e2.data();
        liens[1].buffer_length = l2;
        liens[1].length = &l2;
        liens[2].buffer_type = MYSQL_TYPE_DOUBLE;
        liens[2].buffer = &sortie;
        if ((mysql_stmt_bind_param(st, liens) != 0 || mysql_stmt_execute(st) != 0) && i == 0)
            std::fprintf(stderr, "mysql: %s\n", mysql_stmt_error(st));
    }
    mysql_stmt_close(st);
    requete("COMMIT");
    const double ms = Ms(debut);
    if (mysql_query(m, "SELECT COUNT(*) FROM LIGNE_GRILLE") == 0)
        if (MYSQL_RES* r = mysql_store_result(m)) {
            if (MYSQL_ROW l = mysql_fetch_row(r))
                Lignes = std::atoi(l[0]);
            mysql_free_result(r);
        }
    mysql_close(m);
    return ms;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1) {
        const int diviseur = std::max(1, std::atoi(argv[1]));
        for (int* taille : {&KRubriques, &KPersonnelles, &KEtablissements, &KInfos, &KLignesGrille})
            *taille = std::max(1, *taille / diviseur);
    }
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
    // The bound reads what each lookup reads, on the files the module's bases have open: the
    // activity (dossier base), the establishment's fund then every establishment's, the general
    // label (firm's base), the establishment's row, its label then every establishment's, the
    // activity's row (year base); 8 prepared statements, every column of each row read by its
    // type, the texts compared as the stand-in compares them (its collation, without case).
    const auto fichierDe = [](TKWEDataBase* Base) { return dynamic_cast<TKWEMoteurJet&>(*Base->Moteur()).Source(); };
    const QString dossier = fichierDe(DataModuleBDDPaie()->DatabaseD_PAIE()), anneeOuverte = fichierDe(BaseMillesime(2024, true)),
                  cabinet = fichierDe(DataModuleBDDPaie()->DatabaseC_PAIE());
    debut = THorloge::now();
    double s = 0;
    size_t lus = 0;
    {
        TLecturesBrutes d(dossier), a(anneeOuverte), c(cabinet);
        sqlite3_stmt* act = d.Preparer("SELECT ETA_CODE, PC_CODE FROM ACTIVITE WHERE (ACT_CODE = ?)");
        sqlite3_stmt* caisse = a.Preparer("SELECT TB_CODE FROM LIGNE_CAISSE WHERE (ETA_CODE = ?) AND (RUB_CODE = ?)");
        sqlite3_stmt* libGen = c.Preparer("SELECT LIB_LIB FROM LIBELLE WHERE (LIB_TYPE = 'B') AND (LIB_CODE = ?)");
        sqlite3_stmt* var = a.Preparer("SELECT * FROM VARIABLE WHERE (ETA_CODE = ?) AND (ACT_CODE = ?) AND (VAR_CODE = ?) AND (VAR_PERIODE = ?)");
        sqlite3_stmt* lib = a.Preparer("SELECT LIB_LIB FROM LIBELLE WHERE (ETA_CODE = ?) AND (LIB_TYPE = 'B') AND (LIB_CODE = ?)");
        const QByteArray vide;
        for (int i = 0; i < KInfos; ++i) {
            const int activite = 1 + i % KEtablissements;
            sqlite3_bind_int(act, 1, activite);
            const QByteArray eta = LireLigneBrute(act, lus, 0).toUtf8();
            for (const QByteArray* e : {&eta, &vide}) {
                sqlite3_bind_text(caisse, 1, e->constData(), int(e->size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(caisse, 2, 200);
                if (!LireLigneBrute(caisse, lus, 0).isNull())
                    break;
            }
            sqlite3_bind_int(libGen, 1, 200);
            LireLigneBrute(libGen, lus, 0);
            for (const auto& [e, ac] : {std::pair<const QByteArray*, int>{&eta, 0}, std::pair<const QByteArray*, int>{&vide, activite}}) {
                sqlite3_bind_text(var, 1, e->constData(), int(e->size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(var, 2, ac);
                sqlite3_bind_int(var, 3, 200);
                sqlite3_bind_int(var, 4, 5);
                s += LireLigneBrute(var, lus, 12).toDouble();
                if (ac == 0)
                    for (const QByteArray* el : {&eta, &vide}) {
                        sqlite3_bind_text(lib, 1, el->constData(), int(el->size()), SQLITE_TRANSIENT);
                        sqlite3_bind_int(lib, 2, 200);
                        if (!LireLigneBrute(lib, lus, 0).isNull())
                            break;
                    }
            }
        }
    }
    const double infosBrut = Ms(debut);
    std::printf("%d InfosVariableActivite over %d establishments: %.0f ms (sum %s); raw sqlite3 running the same 8 reads each time "
                "(sum %.0f, %zu values read): %.0f ms; ratio %.2f\n",
                KInfos, KEtablissements, infos, qPrintable(CurrToStr(somme)), s, lus, infosBrut, infos / infosBrut);

    // 3. A grid file of 20,000 LG lines.
    QByteArray fichier = "G;GB;Grille du banc;5;AGE;COEF;Age;Coef\r\n";
    for (int i = 0; i < KLignesGrille; ++i)
        fichier += "LG;GB;01/01/2024;" + QByteArray::number(i) + ".5;" + QByteArray::number(i % 7) + ";" + QByteArray::number(i) + ".25\r\n";
    const QString grilles = QDir(banc.Racine()).filePath(QStringLiteral("grilles.txt"));
    TFichierSur::EnregistrerOuLever(grilles, fichier);
    // The bound writes into a copy of the firm's base as it stands before the import (its
    // tables, indexes and text order): the grid looked for, its header and its lines inserted in
    // one transaction, as the import writes them.
    const QString brute = QDir(banc.Racine()).filePath(QStringLiteral("C_PAIE_BRUTE.MDB"));
    QFile::copy(banc.FichierPaieCommun(), brute);
    QStringList messages;
    const quint64 validationsAvant = TJetBase::NbValidations();
    debut = THorloge::now();
    ImporterGrilles(grilles, messages, false);
    const double import = Ms(debut);
    const quint64 validations = TJetBase::NbValidations() - validationsAvant;
    double importBrut = 0;
    {
        sqlite3* db = nullptr;
        sqlite3_open(brute.toUtf8().constData(), &db);
        EnregistrerOrdreJet(db);
        debut = THorloge::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* existe = nullptr;
        sqlite3_prepare_v2(db, "SELECT GRI_CODE FROM GRILLE WHERE (GRI_CODE = 'GB')", -1, &existe, nullptr);
        sqlite3_step(existe);
        sqlite3_finalize(existe);
        char* erreur = nullptr;
        if (sqlite3_exec(db, "INSERT INTO GRILLE (GRI_CODE, GRI_LIB, GRI_REF_VAL_E1, GRI_REF_VAL_E2, GRI_LIB_VAL_E1, GRI_LIB_VAL_E2) "
                             "VALUES ('GB', 'Grille du banc', 'AGE', 'COEF', 'Age', 'Coef')",
                         nullptr, nullptr, &erreur) != SQLITE_OK)
            std::fprintf(stderr, "sqlite3: %s\n", erreur);
        sqlite3_free(erreur);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO LIGNE_GRILLE (GRI_CODE, LGR_DATE, LGR_VAL_E1, LGR_VAL_E2, LGR_VAL_SORTIE) VALUES ('GB', 45292, ?, ?, ?)",
                               -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
        for (int i = 0; i < KLignesGrille; ++i) {
            const QByteArray e1 = QByteArray::number(i) + ",5", e2 = QByteArray::number(i % 7);
            sqlite3_bind_text(st, 1, e1.constData(), int(e1.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, e2.constData(), int(e2.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, i + 0.25);
            if (sqlite3_step(st) != SQLITE_DONE && i == 0)
                std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        importBrut = Ms(debut);
        sqlite3_close(db);
    }
    std::printf("ImporterGrilles of %d LG lines: %.0f ms (%s; durable commits: %llu); raw sqlite3 writing the same grid into a copy of "
                "the firm's base in one transaction: %.0f ms; ratio %.2f\n",
                KLignesGrille, import, qPrintable(messages.join(QLatin1Char(' '))), static_cast<unsigned long long>(validations), importBrut,
                import / importBrut);

    // 4. The same file into the firm's C_PAIE in the commons' schema on the MariaDB server (one
    // transaction of the server), beside raw client statements into a schema built alike: the
    // grid looked for, its header, then its lines by one prepared statement, in one transaction.
    const auto serveur = kwetest::ServeurMariaDB();
    if (!serveur) {
        std::printf("ImporterGrilles on MariaDB: no server (bench/run starts one)\n");
        return 0;
    }
    DataModuleBDDPaie()->FermerCommun();
    kwebases::TBaseConstruite communs(kwepaie::SchemaCommunsAvecPaie(), kwebases::TMoteurBase::MariaDB, banc.RepBase(), *serveur);
    kwepaie::LierCommunsServeur(*serveur, communs.Description(), banc.RepBase());
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    messages.clear();
    debut = THorloge::now();
    ImporterGrilles(grilles, messages, false);
    const double importServeur = Ms(debut);
    kwebases::TDescriptionBase alike = kwepaie::SchemaCommunsAvecPaie();
    alike.Schema.clear();
    alike.Nom = QStringLiteral("C_PAIE_BRUTE");
    kwebases::TBaseConstruite brutServeur(alike, kwebases::TMoteurBase::MariaDB, banc.Racine(), *serveur);
    auto compte = KWEBdd::CreerRequete(DataModuleBDDPaie()->DatabaseC_PAIE(), QStringLiteral("SELECT COUNT(*) AS N FROM LIGNE_GRILLE"));
    const int lignesServeur = compte->Fields()[0]->AsInteger();
    int lignesBrutes = 0;
    const double importServeurBrut = ImporterGrilleBrute(*serveur, brutServeur.Schema(), lignesBrutes);
    std::printf("ImporterGrilles of %d LG lines into C_PAIE on MariaDB: %.0f ms (%s; %d lines there); raw client statements into a "
                "schema built alike in one transaction: %.0f ms (%d lines there); ratio %.2f\n",
                KLignesGrille, importServeur, qPrintable(messages.join(QLatin1Char(' '))), lignesServeur, importServeurBrut, lignesBrutes,
                importServeur / importServeurBrut);
    return 0;
}
