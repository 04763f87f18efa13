// Benchmark of the direct entry builder: entries of 10 lines each stored one by one in the dossier
// base (Jet stand-in over an SQLite file made by the test fixtures), each line with its controls
// and its balance movement, applied by the builder's worker (the entry one transaction, which
// carries the movements the entry before it owes; the worker's own lot, committed apart, once the
// entries pause) and then with the line (the entry one transaction). Beside it, the lower bound measured
// in the same run: the same headers and lines inserted raw through sqlite3 with prepared
// statements, plus the same BALANCE updates, one transaction (one durable commit) per entry as a
// posted entry is a unit of work. The builder's durable commits per entry are counted by the
// file engine and printed.
// With KWE_MARIADB_HOST/PORT set, the same again on a published dossier whose online copy lives
// on that MariaDB server: the builder mirrors each header, line and balance movement there; the
// lower bound adds the same online rows and balance updates sent raw through the MariaDB client
// library (each statement prepared once and run with its values bound, as the builder's online
// statements go), one transaction of the copy per entry. The server's counters (statements,
// prepared runs, commits) are printed per entry for both.
// The process starts as the programs do (its heap set up first). The two ways of applying the
// balance are measured in turn, round after round, the way measured first changing each round, each
// on a new dossier beside its own bound: it prints each round's figures, then the medians of each
// way's ratio to its bound and of the worker's time to the lines' in the same round.
// Prints the figures (elapsed time, and the process CPU time of every thread, the worker's
// included); never fails on a time.
// Usage: GenererEcritureBench [entries (default 50)] [lines per entry (default 10)]
// [lignes|travailleur|les-deux (default)] [rounds (default 2)]
// (lignes or travailleur measures one way of applying the balance only, for a profile)
#include "MariaDBBrut.h"
#include "SqliteBrut.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/jet/JetBase.h"
#include "tests/accounting/BancGenererEcriture.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mysql.h>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

// The process CPU time so far (every thread), in seconds.
double Processeur()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// 50 entries by default, so that the sanitized build runs both cases in well under a minute; the
// full measure is "GenererEcritureBench 10000".
int NbEcritures = 50, NbLignesParEcriture = 10;

const char* const KComptes[] = {"607000", "622000", "445660", "706000", "401100"};

Currency Montant(int I, int J) { return Currency::FromDouble(double((I + J / 2) % 500) + 0.25); }

// Travailleur: the balance movements through the builder's worker (its lots' commits counted with
// the entries'); else applied with their lines. The entry is one transaction either way.
double Generateur(bool Travailleur, double* ProcesseurUtilise = nullptr)
{
    TGenererEcriture g;
    int refus = 0;
    g.SetMethodeErreurEcriture([&refus](TErreurEcriture&) { ++refus; });
    g.SetBalanceThreadSecondaire(Travailleur);
    const quint64 validations = TJetBase::NbValidations();
    const auto debut = THorloge::now();
    const double processeur = Processeur();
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
    std::printf("  generator, balance %s: %d entries of %d lines: %.3f s (%d refusals), CPU %.3f s, %.1f durable "
                "commits per entry\n",
                Travailleur ? "through the worker" : "with the lines", NbEcritures, NbLignesParEcriture, s, refus,
                Processeur() - processeur, double(TJetBase::NbValidations() - validations) / std::max(1, NbEcritures));
    if (ProcesseurUtilise)
        *ProcesseurUtilise = Processeur() - processeur;
    return s;
}

// A raw connection of the MariaDB client library to the online copy's schema.
struct TMySQLBrut {
    MYSQL* Db = nullptr;
    TMySQLBrut(const kwetest::TServeurMariaDB& Serveur, const QString& Schema)
    {
        Db = mysql_init(nullptr);
        if (!mysql_real_connect(Db, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(),
                                unsigned(Serveur.Port), nullptr, 0))
            throw std::runtime_error(mysql_error(Db));
    }
    ~TMySQLBrut() { mysql_close(Db); }
    TMySQLBrut(const TMySQLBrut&) = delete;
    TMySQLBrut& operator=(const TMySQLBrut&) = delete;
    void Executer(const QString& Sql)
    {
        if (mysql_query(Db, Sql.toUtf8().constData()) != 0)
            throw std::runtime_error(mysql_error(Db));
        if (MYSQL_RES* r = mysql_store_result(Db))
            mysql_free_result(r);
    }
};

// The server's counters of what its clients sent (statements, prepared runs, commits), read
// before and after a measure: what the online copy receives per entry.
struct TCompteursServeur {
    std::vector<std::pair<QString, double>> Valeurs;
    static TCompteursServeur Lire(TMySQLBrut& Db)
    {
        TCompteursServeur c;
        if (mysql_query(Db.Db, "SHOW GLOBAL STATUS WHERE Variable_name IN ('Com_select', 'Com_insert', 'Com_update', "
                               "'Com_stmt_execute', 'Com_stmt_prepare', 'Com_begin', 'Com_commit', 'Com_rollback', "
                               "'Handler_commit', 'Questions')")
            != 0)
            throw std::runtime_error(mysql_error(Db.Db));
        MYSQL_RES* r = mysql_store_result(Db.Db);
        while (MYSQL_ROW l = mysql_fetch_row(r))
            c.Valeurs.emplace_back(QString::fromLatin1(l[0]), std::atof(l[1]));
        mysql_free_result(r);
        return c;
    }
    // Per entry since Avant (the reading's own statement taken off Questions and Com_select).
    void Imprimer(const char* Qui, const TCompteursServeur& Avant) const
    {
        QStringList l;
        for (size_t i = 0; i < Valeurs.size() && i < Avant.Valeurs.size(); ++i) {
            double d = Valeurs[i].second - Avant.Valeurs[i].second;
            if (Valeurs[i].first == QLatin1String("Questions"))
                d -= 1;
            l << QStringLiteral("%1 %2").arg(Valeurs[i].first).arg(d / std::max(1, NbEcritures), 0, 'f', 1);
        }
        std::printf("  online copy, %s, per entry: %s\n", Qui, qPrintable(l.join(QStringLiteral(", "))));
    }
};

// The rows raw through sqlite3 and, with EnLigne, the same header, lines and balance movements
// sent raw to the online copy, each side in one transaction per entry.
double Brut(const QString& Fichier, TMySQLBrut* EnLigne = nullptr)
{
    kwebench::TSqlite s(Fichier);
    const auto debut = THorloge::now();
    const double processeur = Processeur();
    sqlite3_stmt* ecr = s.Preparer("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_EXT) VALUES "
                                   "(?, ?, 'E', 'OD', 0)");
    sqlite3_stmt* lgn = s.Preparer("INSERT INTO LIGNE_ECRITURE (ECR_CODE, LE_JOUR, LE_PIECE, LE_LIB, CPT_CODE, "
                                   "LE_DEB_ORG, LE_CRE_ORG, LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE, LE_TAUX) VALUES (?, ?, ?, "
                                   "?, ?, ?, ?, ?, ?, ?, 1)");
    sqlite3_stmt* bal = s.Preparer("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N + ?, BAL_CRE_N = BAL_CRE_N + ? WHERE "
                                   "CPT_CODE = ?");
    // On the copy, each repeated statement prepared once and run with its values bound, as the
    // builder's online statements go to MySQL.
    using V = kwebench::TValeurBrute;
    std::optional<kwebench::TInstructionBrute> ecrEnLigne, lgnEnLigne, balEnLigne;
    if (EnLigne) {
        ecrEnLigne.emplace(EnLigne->Db, QStringLiteral("INSERT INTO ecriture (ecr_annee, ecr_mois, ecr_mon, ecr_ext, ecr_ref, jnl_code, "
                                                       "ecr_ged, ecr_code_mdb) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        lgnEnLigne.emplace(EnLigne->Db, QStringLiteral("INSERT INTO ligne_ecriture (ecr_code, le_jour, le_piece, le_lib, cpt_code, "
                                                       "le_deb_org, le_cre_org, le_deb_piv, le_cre_piv, le_ordre, le_code_mdb) "
                                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        balEnLigne.emplace(EnLigne->Db, QStringLiteral("UPDATE balance SET bal_deb_n = COALESCE(bal_deb_n, 0) + ?, bal_cre_n = "
                                                       "COALESCE(bal_cre_n, 0) + ? WHERE cpt_code = ?"));
    }
    for (int i = 0; i < NbEcritures; ++i) {
        s.Executer("BEGIN");
        if (EnLigne)
            EnLigne->Executer(QStringLiteral("START TRANSACTION"));
        sqlite3_bind_int(ecr, 1, 2022);
        sqlite3_bind_int(ecr, 2, 3 + i % 10);
        sqlite3_step(ecr);
        sqlite3_reset(ecr);
        const sqlite3_int64 code = sqlite3_last_insert_rowid(s.Db);
        qulonglong codeEnLigne = 0;
        if (EnLigne) {
            ecrEnLigne->Executer({V::Ent(2022), V::Ent(3 + i % 10), V::Txt(QStringLiteral("E")), V::Ent(0), V::Txt(QString()),
                                  V::Txt(QStringLiteral("OD")), V::Txt(QString()), V::Ent(code)});
            codeEnLigne = qulonglong(ecrEnLigne->DernierId());
        }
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
            if (EnLigne) {
                const V deb = V::Dec(debit ? m : 0), cre = V::Dec(debit ? 0 : m);
                const V compte = V::Txt(QString::fromLatin1(KComptes[j % 5]));
                lgnEnLigne->Executer({V::Ent((long long)codeEnLigne), V::Ent(1 + (i + j) % 28), V::Txt(QString::fromUtf8(piece)),
                                      V::Txt(QString::fromUtf8(lib)), compte, deb, cre, deb, cre, V::Ent(j),
                                      V::Ent(sqlite3_last_insert_rowid(s.Db))});
                balEnLigne->Executer({deb, cre, compte});
            }
        }
        s.Executer("COMMIT");
        if (EnLigne)
            EnLigne->Executer(QStringLiteral("COMMIT"));
    }
    for (sqlite3_stmt* st : {ecr, lgn, bal})
        sqlite3_finalize(st);
    const double r = Secondes(debut);
    std::printf("  lower bound's CPU %.3f s\n", Processeur() - processeur);
    std::printf(EnLigne ? "  lower bound, the same rows and balance updates raw through sqlite3 and the same online rows "
                          "and balance updates raw through the MariaDB client (statements prepared once, values bound), one "
                          "transaction of each per entry: %.3f s\n"
                        : "  lower bound, the same rows and balance updates raw through sqlite3, one transaction per "
                          "entry: %.3f s\n",
                r);
    return r;
}

// The builder's time, its process CPU time and its bound's time, in seconds.
struct TTemps {
    double Generateur = 0, Processeur = 0, Borne = 0;
};

TTemps Mesurer(const kwetest::TServeurMariaDB* Serveur, bool Travailleur)
{
    using namespace kwecompta;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
    banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
    // The online copy, with a balance row for each account the entries move.
    std::optional<kwebases::TBaseConstruite> copie;
    if (Serveur) {
        copie.emplace(DescriptionCopieGenEcr(), kwebases::TMoteurBase::MariaDB, banc.Racine(), *Serveur);
        copie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        for (const char* c : KComptes)
            copie->Brut(QStringLiteral("INSERT INTO balance (cpt_code, cpt_categ, cyc_code) VALUES ('%1', 'G', 'K')")
                            .arg(QString::fromLatin1(c)));
        for (const char* c : {"622000", "445660", "706000"})
            copie->Brut(QStringLiteral("INSERT INTO compte (cpt_code, cpt_lib, cpt_act) VALUES ('%1', '%1', 'O')")
                            .arg(QString::fromLatin1(c)));
        TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    }
    DataModuleBDDCompta()->OuvrirCommun(false);
    // Opened again after the parameter row's change, as the builder's tests do.
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
        t->Close();
        t->Open();
    }
    if (Serveur != nullptr && !DossierPublieWeb(false))
        throw std::runtime_error("the dossier is not published");
    std::optional<TMySQLBrut> compteurs;
    std::optional<TCompteursServeur> avant;
    if (Serveur) {
        compteurs.emplace(*Serveur, copie->Schema());
        avant = TCompteursServeur::Lire(*compteurs);
    }
    double cpu = 0;
    const double g = Generateur(Travailleur, &cpu);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    if (Serveur)
        TCompteursServeur::Lire(*compteurs).Imprimer("builder", *avant);
    if (Serveur) {
        // Every line reached the copy (a builder that skipped it would measure nothing).
        auto n = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                      QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture"));
        const int lignes = n->Fields()[0]->AsInteger();
        // Each entry's lines under its own online header (the lines of an entry share its piece).
        auto entieres = KWEBdd::CreerRequete(
            DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
            QStringLiteral("SELECT COUNT(*) FROM (SELECT ecr_code FROM ligne_ecriture GROUP BY ecr_code HAVING "
                           "COUNT(DISTINCT le_piece) = 1 AND COUNT(*) = %1) t")
                .arg(NbLignesParEcriture));
        const int ecritures = entieres->Fields()[0]->AsInteger();
        if (lignes != NbEcritures * NbLignesParEcriture || ecritures != NbEcritures) {
            std::fprintf(stderr, "  online copy: %d lines of %d, %d entries of %d whole under their own header\n", lignes,
                         NbEcritures * NbLignesParEcriture, ecritures, NbEcritures);
            throw std::runtime_error("the online copy does not hold every line");
        }
    }
    DataModuleBDDCompta()->DatabaseD_COMPTA()->Close();
    double b = 0;
    if (Serveur) {
        DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
        TMySQLBrut enLigne(*Serveur, copie->Schema());
        avant = TCompteursServeur::Lire(*compteurs);
        b = Brut(banc.BaseDossier().Fichier(), &enLigne);
        TCompteursServeur::Lire(*compteurs).Imprimer("bound", *avant);
    } else {
        b = Brut(banc.BaseDossier().Fichier());
    }
    std::printf("  builder %.3f s, bound %.3f s, ratio: %.2f (aim: 2.5 or less)\n", g, b, b > 0 ? g / b : 0.0);
    return TTemps{g, cpu, b};
}

double Mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The ways of applying the balance (Modes: true for the worker), each round in turn, the first of
// a round alternating; then the medians.
void Comparer(const kwetest::TServeurMariaDB* Serveur, const std::vector<bool>& Modes, int Tours)
{
    std::vector<double> rapports[2], travailleurSurLignes, processeurTravailleurSurLignes;
    for (int tour = 0; tour < Tours; ++tour) {
        std::vector<bool> ordre = Modes;
        if (tour % 2 == 1)
            std::reverse(ordre.begin(), ordre.end());
        double temps[2] = {0, 0}, processeur[2] = {0, 0};
        for (const bool travailleur : ordre) {
            std::printf(" round %d, balance %s\n", tour + 1, travailleur ? "through the worker" : "with the lines");
            const TTemps t = Mesurer(Serveur, travailleur);
            temps[travailleur] = t.Generateur;
            processeur[travailleur] = t.Processeur;
            if (t.Borne > 0)
                rapports[travailleur].push_back(t.Generateur / t.Borne);
        }
        if (temps[0] > 0 && temps[1] > 0)
            travailleurSurLignes.push_back(temps[1] / temps[0]);
        if (processeur[0] > 0 && processeur[1] > 0)
            processeurTravailleurSurLignes.push_back(processeur[1] / processeur[0]);
    }
    for (const bool travailleur : {true, false})
        if (!rapports[travailleur].empty())
            std::printf(" balance %s: median ratio to the bound %.2f over %zu rounds (aim: 2.5 or less: %s)\n",
                        travailleur ? "through the worker" : "with the lines", Mediane(rapports[travailleur]),
                        rapports[travailleur].size(), Mediane(rapports[travailleur]) <= 2.5 ? "yes" : "no");
    if (!travailleurSurLignes.empty())
        std::printf(" worker's time / lines' time in the same round: median %.2f over %zu rounds (aim: 1 or less: %s)\n",
                    Mediane(travailleurSurLignes), travailleurSurLignes.size(),
                    Mediane(travailleurSurLignes) <= 1 ? "yes" : "no");
    if (!processeurTravailleurSurLignes.empty())
        std::printf(" worker's CPU time / lines' CPU time in the same round: median %.2f\n",
                    Mediane(processeurTravailleurSurLignes));
}

}  // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1)
        NbEcritures = std::atoi(argv[1]);
    if (argc > 2)
        NbLignesParEcriture = std::max(2, std::atoi(argv[2]) / 2 * 2);
    try {
        std::vector<bool> modes{true, false};
        if (argc > 3 && std::strcmp(argv[3], "les-deux") != 0)
            modes = {std::strcmp(argv[3], "travailleur") == 0};
        const int tours = argc > 4 ? std::max(1, std::atoi(argv[4])) : 2;
        std::printf("Direct entry builder (dossier on SQLite)\n");
        Comparer(nullptr, modes, tours);
        if (const auto serveur = kwetest::ServeurMariaDB()) {
            std::printf("Direct entry builder on a published dossier (dossier on SQLite, online copy on MariaDB)\n");
            Comparer(&*serveur, modes, tours);
        } else {
            std::printf("Published dossier with its online copy on MariaDB: skipped (KWE_MARIADB_HOST/PORT not set)\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
