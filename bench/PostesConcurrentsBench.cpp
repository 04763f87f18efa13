// Benchmark of workstations posting at the same time on one dossier whose base is a schema of the
// MariaDB server: one to four real processes each post the same number of entries (40 by
// default) of three lines on one account pair (607000 and 445660 debited, 401100 credited)
// through the direct builder, the balance movements applied with the lines, then through the
// builder's balance worker (its lots applied before the workstation's time stops). For each, on a
// dossier of its own, several rounds: the entries per second of the workstations together (all
// entries over the time from the common start to the last one's end) beside one workstation's
// (the same mode alone), the entries refused to the workstations, the server's deadlocks and row
// lock waits meanwhile (its counters), and at the end whether the balance equals the lines.
// Beside them, the lower bound measured in the same run: the same processes sending the same work
// raw through the MariaDB client, each entry one transaction (the balance semaphore's lock, its
// row read, inserted and deleted, the header, the three lines, the three balance updates, the
// commit), one to four at a time.
// Real workstations bring their own processors: each workstation process runs on a core of its
// own (taskset), the server's threads on cores of their own, none of them shared with another:
// KWE_BANC_COEURS_SERVEUR (default "0,1") and KWE_BANC_COEURS_POSTES (default "2,3,4,5", one core
// per workstation, in order) name them; KWE_BANC_COEURS_POSTES=non, or a core the process may not
// use, runs everything unpinned. The server's threads get their former cores back at the end.
// Prints the figures (medians and ranges of the rounds) and the process CPU time the
// workstations used per entry; nothing fails on a time.
// Usage: PostesConcurrentsBench [entries per workstation (default 40)] [rounds (default 5)]
#include "MariaDBBrut.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "common/D_BDDCommun.h"
#include "common/U_Semaphore.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancGenererEcriture.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mysql.h>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace kwecompta;

const char* const KComptes[] = {"607000", "445660", "401100"};

qint64 Maintenant() { return QDateTime::currentMSecsSinceEpoch(); }

// Waits for the start file (two minutes at most).
void AttendreDepart(const QString& Depart)
{
    const qint64 fin = Maintenant() + 120000;
    while (!QFile::exists(Depart))
        if (Maintenant() > fin)
            throw std::runtime_error("no start");
        else
            QThread::msleep(1);
}

// ---- The workstations (child processes) ----

// A workstation of its own on the dossier: its commons, the dossier bound to the schema.
void OuvrirPoste(const kwetest::TServeurMariaDB& Serveur)
{
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    DataModuleBDDCompta()->OuvrirCommun(false);
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    kwebases::TBaseConstruite::LierBase(*m->DatabaseD_COMPTA(), QStringLiteral("DB_D_COMPTA"),
                                        qEnvironmentVariable("KWE_BANC_DOSSIER"), QStringLiteral("DB_D_COMPTA.STRUCT"),
                                        kwebases::TMoteurBase::MariaDB, QString(), qEnvironmentVariable("KWE_BANC_SCHEMA"),
                                        Serveur);
    m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
    for (TKWETable* t : {m->TablePARAMETRE(), m->TableCOMPTE(), m->TableBALANCE(), m->TableBALANCEBrute(),
                         m->TableCOMPTE_DEREVISE(), m->TableCYCLE_VAL_SURV(), m->TableCOLLECTIF(), m->TableJOURNAL()})
        if (!t->Active())
            t->Open();
}

// One entry of June 2022 on OD: 607000 debited Montant, 445660 a fifth of it, 401100 credited the
// whole; false when a step was refused.
bool Saisir(TGenererEcriture& G, int Montant)
{
    if (G.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(), TEcrStatut::tesDefaut,
                       0, 0)
        != eeOk)
        return false;
    const Currency m(Montant), tva(Montant / 5);
    const std::tuple<const char*, Currency, Currency> lignes[] = {
        {KComptes[0], m, Currency()}, {KComptes[1], tva, Currency()}, {KComptes[2], Currency(), m + tva}};
    for (const auto& [compte, debit, credit] : lignes)
        if (G._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Saisie"), debit, credit,
                            QString::fromLatin1(compte), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                            QString(), QString(), false, Currency(), QString(), QString())
            != eeOk)
            return false;
    return G.Valider(false) == eeOk;
}

// Posts KWE_BANC_ECRITURES entries through the direct builder (its worker with
// KWE_BANC_TRAVAILLEUR=1) once the start file is there; prints "fin <ms since 1970> refus <n>".
// An entry refused is posted again (each refusal counted).
// The process CPU time used so far, in milliseconds (every thread, the worker's too).
double TempsProcesseurMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

int Poste(const kwetest::TServeurMariaDB& Serveur)
{
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
    OuvrirPoste(Serveur);
    const int ecritures = qEnvironmentVariableIntValue("KWE_BANC_ECRITURES");
    const int premier = qEnvironmentVariableIntValue("KWE_BANC_PREMIER");
    auto g = std::make_unique<TGenererEcriture>();
    g->SetMethodeErreurEcriture([](TErreurEcriture& e) {
        if (e == eeSupN)
            e = eeOk;
    });
    g->SetBalanceThreadSecondaire(qEnvironmentVariableIntValue("KWE_BANC_TRAVAILLEUR") == 1);
    std::printf("pret\n");
    std::fflush(stdout);
    AttendreDepart(qEnvironmentVariable("KWE_BANC_DEPART"));
    const double processeur = TempsProcesseurMs();
    int refus = 0;
    for (int i = 0; i < ecritures; ++i) {
        for (int essai = 1;; ++essai) {
            bool ok = false;
            try {
                ok = Saisir(*g, premier + i);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "refus : %s\n", e.what());
            }
            if (ok)
                break;
            ++refus;
            if (essai == 20)
                return 3;
            try {
                g->Annuler();
            } catch (const std::exception&) {
                g.reset();
                g = std::make_unique<TGenererEcriture>();
                g->SetBalanceThreadSecondaire(qEnvironmentVariableIntValue("KWE_BANC_TRAVAILLEUR") == 1);
            }
        }
    }
    if (g->ThreadBalanceCpt())
        g->ThreadBalanceCpt()->AttendreFin();
    std::printf("fin %lld refus %d cpu %.1f\n", static_cast<long long>(Maintenant()), refus, TempsProcesseurMs() - processeur);
    std::fflush(stdout);
    g.reset();
    return 0;
}

// The same work sent raw: per entry one transaction with the semaphore's lock and row, the header,
// three lines and three balance updates, each statement prepared once.
int PosteBrut(const kwetest::TServeurMariaDB& Serveur)
{
    const QString schema = qEnvironmentVariable("KWE_BANC_SCHEMA");
    MYSQL* db = mysql_init(nullptr);
    if (!mysql_real_connect(db, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), schema.toUtf8().constData(), unsigned(Serveur.Port),
                            nullptr, 0))
        throw std::runtime_error(mysql_error(db));
    auto executer = [&](const QString& Sql) {
        if (mysql_query(db, Sql.toUtf8().constData()) != 0)
            throw std::runtime_error(mysql_error(db));
        if (MYSQL_RES* r = mysql_store_result(db))
            mysql_free_result(r);
    };
    executer(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    using V = kwebench::TValeurBrute;
    const QString verrou = QStringLiteral("'%1'").arg(TSemaphore::NomVerrouServeur(schema, QStringLiteral("MAJBALANCE")));
    kwebench::TInstructionBrute lireSemaphore(db, QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE = ?"));
    kwebench::TInstructionBrute prendre(db, QStringLiteral("INSERT INTO SEMAPHORE (SE_CODE, SE_VAL) VALUES (?, ?)"));
    kwebench::TInstructionBrute rendre(db, QStringLiteral("DELETE FROM SEMAPHORE WHERE SE_CODE = ?"));
    kwebench::TInstructionBrute ecr(db, QStringLiteral("INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_EXT) "
                                                       "VALUES (2022, 6, 'E', 'OD', 0)"));
    kwebench::TInstructionBrute lgn(db, QStringLiteral("INSERT INTO LIGNE_ECRITURE (ECR_CODE, LE_JOUR, LE_PIECE, LE_LIB, CPT_CODE, "
                                                       "LE_DEB_ORG, LE_CRE_ORG, LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE, LE_TAUX) "
                                                       "VALUES (?, 10, 'P1', 'Saisie', ?, ?, ?, ?, ?, ?, 1)"));
    kwebench::TInstructionBrute bal(db, QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N + ?, BAL_CRE_N = BAL_CRE_N + ? "
                                                       "WHERE CPT_CODE = ?"));
    const int ecritures = qEnvironmentVariableIntValue("KWE_BANC_ECRITURES");
    const int premier = qEnvironmentVariableIntValue("KWE_BANC_PREMIER");
    std::printf("pret\n");
    std::fflush(stdout);
    AttendreDepart(qEnvironmentVariable("KWE_BANC_DEPART"));
    const double processeur = TempsProcesseurMs();
    for (int i = 0; i < ecritures; ++i) {
        const double m = premier + i, tva = double((premier + i) / 5);
        executer(QStringLiteral("START TRANSACTION"));
        executer(QStringLiteral("DO GET_LOCK(%1, 10)").arg(verrou));
        if (lireSemaphore.LireEntiers({V::Txt(QStringLiteral("MAJBALANCE"))}).at(0).at(0) != 0)
            throw std::runtime_error("the balance semaphore is held");
        prendre.Executer({V::Txt(QStringLiteral("MAJBALANCE")), V::Txt(QStringLiteral("BRUT"))});
        ecr.Executer({});
        const long long code = ecr.DernierId();
        const std::tuple<const char*, double, double> lignes[] = {{KComptes[0], m, 0}, {KComptes[1], tva, 0}, {KComptes[2], 0, m + tva}};
        int ordre = 0;
        for (const auto& [compte, debit, credit] : lignes) {
            lgn.Executer({V::Ent(code), V::Txt(QString::fromLatin1(compte)), V::Dec(debit), V::Dec(credit), V::Dec(debit),
                          V::Dec(credit), V::Ent(ordre++)});
            bal.Executer({V::Dec(debit), V::Dec(credit), V::Txt(QString::fromLatin1(compte))});
        }
        rendre.Executer({V::Txt(QStringLiteral("MAJBALANCE"))});
        executer(QStringLiteral("COMMIT"));
        executer(QStringLiteral("DO RELEASE_LOCK(%1)").arg(verrou));
    }
    std::printf("fin %lld refus 0 cpu %.1f\n", static_cast<long long>(Maintenant()), TempsProcesseurMs() - processeur);
    std::fflush(stdout);
    mysql_close(db);
    return 0;
}

// ---- The measure (parent process) ----

// The server's counters read before and after a round.
struct TCompteurs {
    double Interblocages = 0, AttentesVerrou = 0;
    static TCompteurs Lire(const kwetest::TServeurMariaDB& Serveur)
    {
        MYSQL* db = mysql_init(nullptr);
        if (!mysql_real_connect(db, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr, 0))
            throw std::runtime_error(mysql_error(db));
        TCompteurs c;
        if (mysql_query(db, "SHOW GLOBAL STATUS WHERE Variable_name IN ('Innodb_deadlocks', 'Innodb_row_lock_waits')") == 0) {
            MYSQL_RES* r = mysql_store_result(db);
            while (MYSQL_ROW l = mysql_fetch_row(r))
                (std::strcmp(l[0], "Innodb_deadlocks") == 0 ? c.Interblocages : c.AttentesVerrou) = std::atof(l[1]);
            mysql_free_result(r);
        }
        mysql_close(db);
        return c;
    }
};

// The cores of the run: the server's and one per workstation (empty: unpinned).
struct TCoeurs {
    QString Serveur;
    QStringList Postes;
    static TCoeurs Lire()
    {
        TCoeurs c;
        const QString postes = qEnvironmentVariable("KWE_BANC_COEURS_POSTES", QStringLiteral("2,3,4,5"));
        if (postes == QLatin1String("non"))
            return c;
        c.Serveur = qEnvironmentVariable("KWE_BANC_COEURS_SERVEUR", QStringLiteral("0,1"));
        c.Postes = postes.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Only cores this process may use (a machine of two cores has no core 5).
        cpu_set_t permis;
        CPU_ZERO(&permis);
        if (sched_getaffinity(0, sizeof permis, &permis) != 0)
            return TCoeurs{};
        for (const QString& coeur : c.Serveur.split(QLatin1Char(','), Qt::SkipEmptyParts) + c.Postes) {
            bool ok = false;
            const int n = coeur.trimmed().toInt(&ok);
            if (!ok || n < 0 || n >= CPU_SETSIZE || !CPU_ISSET(n, &permis)) {
                std::printf("core %s not available: nothing pinned\n", qPrintable(coeur));
                return TCoeurs{};
            }
        }
        return c;
    }
    bool Epingles() const { return !Postes.isEmpty(); }
};

// Runs taskset with Arguments (ten seconds at most); false when it failed.
bool Taskset(const QStringList& Arguments)
{
    QProcess p;
    p.start(QStringLiteral("taskset"), Arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Every thread of the server process (its pid file, as the server names it) onto Coeurs; gives
// back the process id and the cores it had.
std::pair<qint64, QString> EpinglerServeur(const kwetest::TServeurMariaDB& Serveur, const QString& Coeurs)
{
    MYSQL* db = mysql_init(nullptr);
    if (!mysql_real_connect(db, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr, 0))
        throw std::runtime_error(mysql_error(db));
    QString fichier;
    if (mysql_query(db, "SELECT @@pid_file") == 0) {
        MYSQL_RES* r = mysql_store_result(db);
        if (MYSQL_ROW l = mysql_fetch_row(r); l && l[0])
            fichier = QString::fromUtf8(l[0]);
        mysql_free_result(r);
    }
    mysql_close(db);
    QFile f(fichier);
    const qint64 pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    cpu_set_t avant;
    CPU_ZERO(&avant);
    if (pid <= 0 || sched_getaffinity(pid_t(pid), sizeof avant, &avant) != 0)
        throw std::runtime_error("the server's process was not found");
    QStringList anciens;
    for (int n = 0; n < CPU_SETSIZE; ++n)
        if (CPU_ISSET(n, &avant))
            anciens << QString::number(n);
    if (!Taskset({QStringLiteral("-a"), QStringLiteral("-c"), QStringLiteral("-p"), Coeurs, QString::number(pid)}))
        throw std::runtime_error("the server's threads could not be pinned to cores " + Coeurs.toStdString());
    return {pid, anciens.join(QLatin1Char(','))};
}

struct TTour {
    double EcrituresParSeconde = 0;
    double ProcesseurParEcriture = 0;   // the workstations' CPU ms per entry
    int Refus = 0;
    double Interblocages = 0, AttentesVerrou = 0;
    bool BalanceEgale = true;
};

// Per account, BALANCE equal to the sums of the lines.
bool BalanceEgaleAuxLignes()
{
    for (const char* c : KComptes) {
        auto b = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(QLatin1String(c)));
        auto l = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"%1\"")
                                          .arg(QLatin1String(c)));
        if (b->Eof() || b->Fields()[0]->AsCurrency() != l->Fields()[0]->AsCurrency()
            || b->Fields()[1]->AsCurrency() != l->Fields()[1]->AsCurrency())
            return false;
    }
    return true;
}

// One round: Postes processes of Role on a dossier of their own.
TTour Tour(const kwetest::TServeurMariaDB& Serveur, const TCoeurs& Coeurs, const char* Role, int Postes, bool Travailleur,
           int Ecritures)
{
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr(), kwebases::TMoteurBase::MariaDB,
                     Serveur);
    banc.OuvrirDossierCompta();
    // The accounts in use and their balance rows there, as in a dossier that has lived.
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"O\""));
    for (const char* c : KComptes)
        if (TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                                        .arg(QLatin1String(c)))
                .trimmed()
            == QLatin1String("0"))
            TBancCompta::Executer(banc.BaseDossier(),
                                  QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, CYC_CODE, BAL_DEB_N, BAL_CRE_N, "
                                                 "BAL_DEB_NP1, BAL_CRE_NP1, BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, "
                                                 "BAL_CRE_NP1_REV) VALUES (\"%1\", \"G\", \"\", 0, 0, 0, 0, 0, 0, 0, 0)")
                                      .arg(QLatin1String(c)));
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = 0, BAL_CRE_N = 0"));
    PreparerExerciceGenEcr(banc, EncodeDate(2022, 3, 1), EncodeDate(2023, 2, 28));
    const QString depart = QDir(banc.Racine()).filePath(QStringLiteral("depart"));
    std::vector<std::unique_ptr<QProcess>> postes;
    for (int i = 0; i < Postes; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_BANC_ROLE"), QString::fromLatin1(Role));
        env.insert(QStringLiteral("KWE_BANC_DEPART"), depart);
        env.insert(QStringLiteral("KWE_BANC_DOSSIER"), banc.DossierCompta());
        env.insert(QStringLiteral("KWE_BANC_SCHEMA"), banc.BaseDossier().Schema());
        env.insert(QStringLiteral("KWE_BANC_ECRITURES"), QString::number(Ecritures));
        env.insert(QStringLiteral("KWE_BANC_PREMIER"), QString::number(1000 * (i + 1)));
        env.insert(QStringLiteral("KWE_BANC_TRAVAILLEUR"), Travailleur ? QStringLiteral("1") : QStringLiteral("0"));
        p->setProcessEnvironment(env);
        if (Coeurs.Epingles())
            p->start(QStringLiteral("taskset"), {QStringLiteral("-c"), Coeurs.Postes[i % Coeurs.Postes.size()],
                                                 QCoreApplication::applicationFilePath()});
        else
            p->start(QCoreApplication::applicationFilePath(), {});
        postes.push_back(std::move(p));
    }
    // All ready, then all go at once.
    for (auto& p : postes) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(1000);
        if (p->readLine().trimmed() != "pret")
            throw std::runtime_error("a workstation did not start: " + p->readAllStandardError().toStdString());
    }
    const TCompteurs avant = TCompteurs::Lire(Serveur);
    const qint64 debut = Maintenant();
    QFile(depart).open(QIODevice::WriteOnly);
    TTour t;
    qint64 fin = debut;
    for (auto& p : postes) {
        if (!p->waitForFinished(600000))
            p->kill();
        const QList<QByteArray> mots = p->readAllStandardOutput().trimmed().split(' ');
        if (p->exitCode() != 0 || mots.size() < 6 || mots[0] != "fin")
            throw std::runtime_error("a workstation failed: " + p->readAllStandardError().toStdString());
        fin = std::max(fin, mots[1].toLongLong());
        t.Refus += mots[3].toInt();
        t.ProcesseurParEcriture += mots[5].toDouble() / (double(Postes) * Ecritures);
    }
    const TCompteurs apres = TCompteurs::Lire(Serveur);
    t.EcrituresParSeconde = double(Postes * Ecritures) / (double(std::max<qint64>(1, fin - debut)) / 1000.0);
    t.Interblocages = apres.Interblocages - avant.Interblocages;
    t.AttentesVerrou = apres.AttentesVerrou - avant.AttentesVerrou;
    t.BalanceEgale = BalanceEgaleAuxLignes();
    return t;
}

double Mediane(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
}

// The rounds of one configuration: median and range of the entries per second; the refusals,
// deadlocks and lock waits summed.
struct TMesure {
    std::vector<double> Debits;
    std::vector<double> Processeur;   // the workstations' CPU ms per entry, by round
    int Refus = 0;
    double Interblocages = 0, AttentesVerrou = 0;
    bool BalanceEgale = true;
    double Mediane() const { return ::Mediane(Debits); }
};

TMesure Mesurer(const kwetest::TServeurMariaDB& Serveur, const TCoeurs& Coeurs, const char* Role, int Postes, bool Travailleur,
                int Ecritures, int Tours)
{
    TMesure m;
    for (int i = 0; i < Tours; ++i) {
        const TTour t = Tour(Serveur, Coeurs, Role, Postes, Travailleur, Ecritures);
        m.Debits.push_back(t.EcrituresParSeconde);
        m.Processeur.push_back(t.ProcesseurParEcriture);
        m.Refus += t.Refus;
        m.Interblocages += t.Interblocages;
        m.AttentesVerrou += t.AttentesVerrou;
        m.BalanceEgale = m.BalanceEgale && t.BalanceEgale;
    }
    return m;
}

void Imprimer(const char* Quoi, int Postes, const TMesure& M, const TMesure& Seul, const TMesure* Borne)
{
    const auto [mini, maxi] = std::minmax_element(M.Debits.begin(), M.Debits.end());
    std::printf("  %-34s %d workstation%s: %7.1f entries/s (%.1f-%.1f), %.2f x one alone (%.1f)", Quoi, Postes,
                Postes > 1 ? "s" : " ", M.Mediane(), *mini, *maxi, Seul.Mediane() > 0 ? M.Mediane() / Seul.Mediane() : 0.0,
                Seul.Mediane());
    if (Borne)
        std::printf(", bound %.1f entries/s (%.2f of it)", Borne->Mediane(), Borne->Mediane() > 0 ? M.Mediane() / Borne->Mediane() : 0.0);
    std::printf(", CPU %.2f ms/entry", ::Mediane(M.Processeur));
    std::printf(", %d refused, server deadlocks %.0f, row lock waits %.0f, balance %s\n", M.Refus, M.Interblocages,
                M.AttentesVerrou, M.BalanceEgale ? "= lines" : "DIFFERS FROM THE LINES");
}

}  // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const auto serveur = kwetest::ServeurMariaDB();
    const QByteArray role = qgetenv("KWE_BANC_ROLE");
    try {
        if (!role.isEmpty()) {
            if (!serveur)
                return 2;
            return role == "brut" ? PosteBrut(*serveur) : Poste(*serveur);
        }
        if (!serveur) {
            std::printf("PostesConcurrentsBench: no MariaDB server (KWE_MARIADB_HOST/PORT), nothing measured\n");
            return 0;
        }
        const int ecritures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
        const int tours = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
        double charge[3] = {0, 0, 0};
        if (QFile f(QStringLiteral("/proc/loadavg")); f.open(QIODevice::ReadOnly))
            std::sscanf(f.readAll().constData(), "%lf %lf %lf", &charge[0], &charge[1], &charge[2]);
        constexpr int KPostesMax = 4;
        const TCoeurs coeurs = TCoeurs::Lire();
        // The server's former cores given back whatever happens.
        struct TRendre {
            std::pair<qint64, QString> Serveur{0, QString()};
            ~TRendre()
            {
                if (Serveur.first > 0)
                    Taskset({QStringLiteral("-a"), QStringLiteral("-c"), QStringLiteral("-p"), Serveur.second,
                             QString::number(Serveur.first)});
            }
        } rendre;
        if (coeurs.Epingles())
            rendre.Serveur = EpinglerServeur(*serveur, coeurs.Serveur);
        std::printf("Workstations posting at once on one dossier on MariaDB: %d entries of 3 lines each, %d rounds "
                    "(median, range); %s; load average %.2f %.2f %.2f\n",
                    ecritures, tours,
                    coeurs.Epingles() ? qPrintable(QStringLiteral("server on cores %1, workstations on cores %2")
                                                       .arg(coeurs.Serveur, coeurs.Postes.join(QLatin1Char(' '))))
                                      : "no core pinned",
                    charge[0], charge[1], charge[2]);
        TMesure bornes[KPostesMax];
        for (int n = 1; n <= KPostesMax; ++n) {
            bornes[n - 1] = Mesurer(*serveur, coeurs, "brut", n, false, ecritures, tours);
            Imprimer("bound (raw client statements)", n, bornes[n - 1], bornes[0], nullptr);
        }
        for (const bool travailleur : {false, true}) {
            const char* quoi = travailleur ? "builder, balance through the worker" : "builder, balance with the lines";
            const TMesure seul = Mesurer(*serveur, coeurs, "poste", 1, travailleur, ecritures, tours);
            Imprimer(quoi, 1, seul, seul, &bornes[0]);
            for (int n = 2; n <= KPostesMax; ++n)
                Imprimer(quoi, n, Mesurer(*serveur, coeurs, "poste", n, travailleur, ecritures, tours), seul, &bornes[n - 1]);
        }
        if (QFile f(QStringLiteral("/proc/loadavg")); f.open(QIODevice::ReadOnly))
            std::sscanf(f.readAll().constData(), "%lf %lf %lf", &charge[0], &charge[1], &charge[2]);
        std::printf("  load average at the end %.2f %.2f %.2f\n", charge[0], charge[1], charge[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PostesConcurrentsBench: %s\n", e.what());
        return 1;
    }
    return 0;
}
