// A connection to a MariaDB server that is down: a private server stopped by the test, started
// again within the wait or left down. The connection waits for it (through the program's wait,
// once for the whole wait, never once per try), goes through once it answers, and otherwise ends
// in one error in words naming the server; a link that sat idle while the server restarted is made
// anew before anything is sent. A caller that must know at once is refused at once.
// Then a server that stops answering under a statement (frozen by its process id): waited for
// behind the program's wait, which says it does not answer, until it goes on or until the bound
// (one error in words, the link dropped); a statement the server works on for long is waited for
// as long as it works, never cut; the wait given up drops the link at once. Off the main thread
// the same bound holds, without the program's wait. A link lost under a read is made anew and the
// read made again, never a write. A host that takes the connection and says nothing is waited for
// like a stopped server, the application's events going on meanwhile. A "localhost:port" address
// reaches that port over TCP.
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_TransactionBase.h"
#include "platform/db/DB.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/HoteMuet.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mysql.h>
#include <optional>
#include <thread>

namespace {

// How the connection meets the stopped server.
enum class TDepart {
    Connexion,          // it connects while the server is down
    LiaisonInactive,    // it was connected; its link sat idle while the server stopped
};

struct TCasServeurArrete {
    std::string Nom;
    TDepart Depart;
    int RedemarrageMs;       // when the server starts again (-1: never)
    bool AttendreServeur;    // the connection's own setting
    bool SansAttenteDuFil;   // a TSansAttenteServeur lives on the calling thread
    int BorneSecondes;       // TTransactionBase::AttenteServeurSecondes
    bool Passe;              // the statement goes through
    int AttentesAttendues;   // calls of the program's wait
};
KWE_CAS_NOMME(TCasServeurArrete, Nom)

class ServeurArreteMySQL : public ::testing::TestWithParam<TCasServeurArrete> {};

TEST_P(ServeurArreteMySQL, AttenduPuisPasseOuUneErreurEnMots)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    const TCasServeurArrete& cas = GetParam();
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    const kwetest::TAttenteServeurBornee borne(cas.BorneSecondes);
    // The program's wait as the windows give it: it tries until connected or refused; the server
    // named, each call counted.
    std::atomic<int> attentes{0};
    QString serveurNomme;
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur([&](const QString& Serveur, const std::function<bool()>& Essayer) {
        ++attentes;
        serveurNomme = Serveur;
        while (!Essayer())
            QThread::msleep(20);
    });
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    TMySQLConnexion c;
    c.Hote = prive.Serveur().Hote;
    c.Port = prive.Serveur().Port;
    c.Utilisateur = prive.Serveur().Utilisateur;
    c.MotDePasse = prive.Serveur().MotDePasse;
    c.AttendreServeur = cas.AttendreServeur;
    if (cas.Depart == TDepart::LiaisonInactive)
        ASSERT_EQ(c.Lire(QStringLiteral("SELECT 1"))->NbLignes(), 1);
    prive.Arreter();
    // Idle longer than a link is trusted without a look.
    if (cas.Depart == TDepart::LiaisonInactive)
        QThread::msleep(2500);
    std::atomic<bool> redemarre{false};
    std::thread relance;
    if (cas.RedemarrageMs >= 0)
        relance = std::thread([&] {
            QThread::msleep(ulong(cas.RedemarrageMs));
            QString e;
            redemarre = prive.Redemarrer(e);
        });
    std::optional<TMySQLConnexion::TSansAttenteServeur> sansAttente;
    if (cas.SansAttenteDuFil)
        sansAttente.emplace();
    int erreurs = 0;
    QString message;
    QElapsedTimer duree;
    duree.start();
    try {
        const auto r = c.Lire(QStringLiteral("SELECT 41 + 1"));
        ASSERT_TRUE(r->Suivant());
        EXPECT_EQ(r->Texte(0), QStringLiteral("42"));
    } catch (const EMySQL& e) {
        ++erreurs;
        message = e.Message();
        EXPECT_TRUE(TMySQLConnexion::ServeurInjoignable(e.Code())) << e.Code();
    }
    const qint64 ecoule = duree.elapsed();
    if (relance.joinable())
        relance.join();
    sansAttente.reset();
    if (cas.RedemarrageMs >= 0)
        EXPECT_TRUE(redemarre.load());
    EXPECT_EQ(attentes.load(), cas.AttentesAttendues);
    if (cas.Passe) {
        EXPECT_EQ(erreurs, 0) << message.toStdString();
        EXPECT_TRUE(c.Connecte());
        EXPECT_EQ(serveurNomme, QStringLiteral("%1:%2").arg(c.Hote).arg(c.Port));
        return;
    }
    ASSERT_EQ(erreurs, 1);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Le serveur de données \"%1\" ne répond pas : vérifiez qu'il est en marche "
                                                  "et joignable depuis ce poste, puis recommencez. (")
                                       .arg(c.NomServeur())))
        << message.toStdString();
    EXPECT_FALSE(c.Connecte());
    if (cas.AttentesAttendues > 0) {
        // It waited for the bound (the steady clock's own reading), and not for ever.
        EXPECT_GE(ecoule, qint64(cas.BorneSecondes) * 1000);
        EXPECT_LT(ecoule, 120000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ServeurArrete, ServeurArreteMySQL,
    ::testing::Values(
        // Started again within the wait: the statement goes through, nobody told anything.
        TCasServeurArrete{"ConnexionRedemarreDansLAttente", TDepart::Connexion, 1500, true, false, 60, true, 1},
        TCasServeurArrete{"LiaisonInactiveRedemarreDansLAttente", TDepart::LiaisonInactive, 1500, true, false, 60, true, 1},
        // Down for good: one error in words at the bound, one wait for all the tries.
        TCasServeurArrete{"ConnexionArreteePourDeBon", TDepart::Connexion, -1, true, false, 3, false, 1},
        TCasServeurArrete{"LiaisonInactiveArreteePourDeBon", TDepart::LiaisonInactive, -1, true, false, 3, false, 1},
        // A caller that must know at once: refused at once, the wait never entered, even though the
        // server comes back a moment later.
        TCasServeurArrete{"ConnexionSansAttente", TDepart::Connexion, 1500, false, false, 60, false, 0},
        TCasServeurArrete{"FilSansAttente", TDepart::Connexion, 1500, true, true, 60, false, 0},
        TCasServeurArrete{"BorneNulle", TDepart::Connexion, 1500, true, false, 0, false, 0}));

// A wait already running on the thread (the program's wait lets the application's events run, and
// with them other uses of a connection): the connections made inside it do not wait again, so that
// waits never add up.
TEST(ServeurArreteMySQLImbrique, LaConnexionFaiteDansUneAttenteNAttendPas)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    const kwetest::TAttenteServeurBornee borne(2);
    auto lier = [&](TMySQLConnexion& C) {
        C.Hote = prive.Serveur().Hote;
        C.Port = prive.Serveur().Port;
        C.Utilisateur = prive.Serveur().Utilisateur;
        C.MotDePasse = prive.Serveur().MotDePasse;
    };
    TMySQLConnexion autre;
    lier(autre);
    int attentes = 0, refusDedans = 0;
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur([&](const QString&, const std::function<bool()>& Essayer) {
        ++attentes;
        try {
            autre.Connecter();
        } catch (const EMySQL& e) {
            refusDedans += TMySQLConnexion::ServeurInjoignable(e.Code());
        }
        while (!Essayer())
            QThread::msleep(20);
    });
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    prive.Arreter();
    TMySQLConnexion c;
    lier(c);
    EXPECT_THROW(c.Connecter(), EMySQL);
    EXPECT_EQ(attentes, 1);
    EXPECT_EQ(refusDedans, 1);
    EXPECT_FALSE(autre.Connecte());
}


// ---- A server that stops answering under a statement ----

// Where the statement runs, and whether the server is frozen under it.
enum class TGel { Aucun, PourDeBon, Repris };
enum class TIssue { Passe, SansReponse, Abandonnee };

struct TCasGel {
    std::string Nom;
    const char* Instruction;
    TGel Gel;
    bool AutreFil;             // run by another thread than the main one
    bool Abandon;              // the program's wait given up (the person's Escape) once the server's state is seen
    int BorneSecondes;         // TTransactionBase::AttenteServeurSecondes
    TIssue Issue;
    int AttentesAttendues;     // calls of the program's wait
    TMySQLConnexion::TEtatServeur EtatVu;   // what the wait says of the server
};
KWE_CAS_NOMME(TCasGel, Nom)

class ServeurGeleMySQL : public ::testing::TestWithParam<TCasGel> {};

TEST_P(ServeurGeleMySQL, AttenduTantQuIlTravailleBorneQuandIlNeRepondPas)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    const TCasGel& cas = GetParam();
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    const kwetest::TAttenteServeurBornee borne(cas.BorneSecondes);
    // The program's wait as the windows give it, the person giving up (an Escape) once the server's
    // state has been seen twice.
    std::atomic<int> attentes{0};
    QString serveurNomme;
    std::optional<TMySQLConnexion::TEtatServeur> etatVu;
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur([&](const QString& Serveur, const std::function<bool()>& Essayer) {
        ++attentes;
        serveurNomme = Serveur;
        int vus = 0;
        while (!Essayer()) {
            const TMySQLConnexion::TEtatServeur e = TMySQLConnexion::EtatAttente();
            vus = etatVu == e ? vus + 1 : 1;
            etatVu = e;
            if (cas.Abandon && vus >= 2 && (cas.EtatVu != TMySQLConnexion::TEtatServeur::Travaille || e == cas.EtatVu))
                throw EAttenteAbandonnee(QStringLiteral("abandon"));
            QThread::msleep(20);
        }
    });
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    TMySQLConnexion c;
    c.Hote = prive.Serveur().Hote;
    c.Port = prive.Serveur().Port;
    c.Utilisateur = prive.Serveur().Utilisateur;
    c.MotDePasse = prive.Serveur().MotDePasse;
    c.Connecter();
    const unsigned long session = mysql_thread_id(c.Handle());
    if (cas.Gel != TGel::Aucun)
        prive.Geler();
    std::thread reprise;
    if (cas.Gel == TGel::Repris)
        reprise = std::thread([&] {
            QThread::msleep(3500);
            prive.Reprendre();
        });
    QString valeur, message;
    bool abandonnee = false;
    qint64 ecoule = 0;
    auto executer = [&] {
        QElapsedTimer duree;
        duree.start();
        try {
            const auto r = c.Lire(QString::fromLatin1(cas.Instruction));
            if (r->Suivant())
                valeur = r->Texte(0);
        } catch (const EAttenteAbandonnee&) {
            abandonnee = true;
        } catch (const EMySQL& e) {
            message = e.Message();
            EXPECT_TRUE(TMySQLConnexion::ConnexionPerdue(e.Code())) << e.Code();
        }
        ecoule = duree.elapsed();
    };
    if (cas.AutreFil)
        std::thread(executer).join();
    else
        executer();
    if (reprise.joinable())
        reprise.join();
    prive.Reprendre();
    EXPECT_EQ(attentes.load(), cas.AttentesAttendues);
    if (cas.AttentesAttendues > 0) {
        EXPECT_EQ(serveurNomme, QStringLiteral("%1:%2").arg(c.Hote).arg(c.Port));
        ASSERT_TRUE(etatVu.has_value());
        EXPECT_EQ(*etatVu, cas.EtatVu);
    }
    switch (cas.Issue) {
    case TIssue::Passe:
        EXPECT_EQ(message, QString());
        EXPECT_EQ(valeur, QStringLiteral("42"));
        EXPECT_TRUE(c.Connecte());
        break;
    case TIssue::SansReponse:
        // One error in words at the bound, the link dropped.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Le serveur de données \"%1\" ne répond plus depuis ").arg(c.NomServeur())))
            << message.toStdString();
        EXPECT_FALSE(c.Connecte());
        EXPECT_GE(ecoule, qint64(cas.BorneSecondes) * 1000);
        EXPECT_LT(ecoule, 120000);
        break;
    case TIssue::Abandonnee:
        EXPECT_TRUE(abandonnee) << message.toStdString();
        EXPECT_FALSE(c.Connecte());
        break;
    }
    if (cas.Issue == TIssue::Abandonnee && cas.EtatVu == TMySQLConnexion::TEtatServeur::Travaille) {
        // The statement the server worked on ended with the session.
        TMySQLConnexion autre;
        autre.Hote = c.Hote;
        autre.Port = c.Port;
        autre.Utilisateur = c.Utilisateur;
        autre.MotDePasse = c.MotDePasse;
        QString reste = QStringLiteral("?");
        for (int essai = 0; essai < 100 && !reste.isEmpty(); ++essai) {
            const auto r = autre.Lire(QStringLiteral("SELECT ID FROM INFORMATION_SCHEMA.PROCESSLIST WHERE ID = %1").arg(session));
            reste = r->Suivant() ? r->Texte(0) : QString();
            if (!reste.isEmpty())
                QThread::msleep(100);
        }
        EXPECT_EQ(reste, QString());
    }
    // The connection serves again once the server answers (a moment after it goes on).
    QString apres;
    QElapsedTimer depuis;
    depuis.start();
    while (apres.isEmpty() && depuis.elapsed() < 60000) {
        try {
            const auto r = c.Lire(QStringLiteral("SELECT 6 * 7"));
            if (r->Suivant())
                apres = r->Texte(0);
        } catch (const std::exception&) {
            QThread::msleep(200);
        }
    }
    EXPECT_EQ(apres, QStringLiteral("42"));
}

using TEtat = TMySQLConnexion::TEtatServeur;
INSTANTIATE_TEST_SUITE_P(
    ServeurGele, ServeurGeleMySQL,
    ::testing::Values(
        // Frozen a while under a read: waited for, the read goes through, nobody told anything.
        TCasGel{"GelPuisReprise", "SELECT 41 + 1", TGel::Repris, false, false, 60, TIssue::Passe, 1, TEtat::NeRepondPas},
        // Frozen for good: one error in words at the bound, on the main thread as on another.
        TCasGel{"GelPourDeBon", "SELECT 41 + 1", TGel::PourDeBon, false, false, 4, TIssue::SansReponse, 1, TEtat::NeRepondPas},
        TCasGel{"GelPourDeBonSurUnAutreFil", "SELECT 41 + 1", TGel::PourDeBon, true, false, 4, TIssue::SansReponse, 0,
                TEtat::NeRepondPas},
        // Given up: at once, the link dropped.
        TCasGel{"GelAbandonne", "SELECT 41 + 1", TGel::PourDeBon, false, true, 60, TIssue::Abandonnee, 1, TEtat::NeRepondPas},
        // A statement the server works on for longer than the bound is never cut by it.
        TCasGel{"LongueInstructionPasCoupee", "SELECT SLEEP(5) + 42", TGel::Aucun, false, false, 1, TIssue::Passe, 1,
                TEtat::Travaille},
        TCasGel{"LongueInstructionSurUnAutreFil", "SELECT SLEEP(5) + 42", TGel::Aucun, true, false, 1, TIssue::Passe, 0,
                TEtat::Travaille},
        // Given up while the server works: the session ends on the server, its statement with it.
        TCasGel{"LongueInstructionAbandonnee", "SELECT SLEEP(60) + 42", TGel::Aucun, false, true, 1, TIssue::Abandonnee, 1,
                TEtat::Travaille}),
    kwetest::NomDuCas());

// ---- A link lost under a statement ----

enum class TSousLaCoupure { Lecture, Ecriture, LectureEnTransaction };

struct TCasLiaisonPerdue {
    std::string Nom;
    TSousLaCoupure Sous;
};
KWE_CAS_NOMME(TCasLiaisonPerdue, Nom)

class LiaisonPerdueMySQL : public ::testing::TestWithParam<TCasLiaisonPerdue> {};

// The session killed from another connection while its statement runs (what a server restart does
// to a link): a read outside a transaction is read again on a new link, nobody told anything; a
// write is not made again (it may have run): refused in words; inside a transaction, the
// transaction ends whole.
TEST_P(LiaisonPerdueMySQL, LectureRelueEcritureRefuseeTransactionTerminee)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasLiaisonPerdue& cas = GetParam();
    auto lier = [&](TMySQLConnexion& C) {
        C.Hote = serveur.Hote;
        C.Port = serveur.Port;
        C.Utilisateur = serveur.Utilisateur;
        C.MotDePasse = serveur.MotDePasse;
    };
    TMySQLConnexion c;
    lier(c);
    const unsigned long session = mysql_thread_id(c.Handle());
    if (cas.Sous == TSousLaCoupure::LectureEnTransaction) {
        c.Executer(QStringLiteral("START TRANSACTION"));
        c.NoterTransaction(true);
    }
    // Killed once the server runs its statement.
    std::thread tueur([&] {
        TMySQLConnexion autre;
        lier(autre);
        for (int essai = 0; essai < 600; ++essai) {
            const auto r = autre.Lire(QStringLiteral("SELECT COMMAND FROM INFORMATION_SCHEMA.PROCESSLIST WHERE ID = %1").arg(session));
            if (r->Suivant() && r->Texte(0) != QLatin1String("Sleep"))
                break;
            QThread::msleep(20);
        }
        autre.Executer(QStringLiteral("KILL %1").arg(session));
    });
    QString valeur, message;
    bool interrompue = false;
    try {
        if (cas.Sous == TSousLaCoupure::Ecriture) {
            c.Executer(QStringLiteral("DO SLEEP(3)"));
        } else {
            const auto r = c.Lire(QStringLiteral("SELECT SLEEP(1) + 42"));
            if (r->Suivant())
                valeur = r->Texte(0);
        }
    } catch (const ETransactionInterrompue&) {
        interrompue = true;
    } catch (const EMySQL& e) {
        message = e.Message();
    }
    tueur.join();
    switch (cas.Sous) {
    case TSousLaCoupure::Lecture:
        EXPECT_EQ(message, QString());
        EXPECT_EQ(valeur, QStringLiteral("42"));
        EXPECT_NE(mysql_thread_id(c.Handle()), session);
        break;
    case TSousLaCoupure::Ecriture:
        EXPECT_TRUE(message.startsWith(QStringLiteral("La liaison avec le serveur de données \"%1\" a été perdue").arg(c.NomServeur())))
            << message.toStdString();
        break;
    case TSousLaCoupure::LectureEnTransaction:
        EXPECT_TRUE(interrompue) << message.toStdString();
        EXPECT_EQ(c.Interruption(), std::optional(ETransactionInterrompue::TCause::LiaisonPerdue));
        c.NoterTransaction(false);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(LiaisonPerdue, LiaisonPerdueMySQL,
                         ::testing::Values(TCasLiaisonPerdue{"Lecture", TSousLaCoupure::Lecture},
                                           TCasLiaisonPerdue{"Ecriture", TSousLaCoupure::Ecriture},
                                           TCasLiaisonPerdue{"LectureEnTransaction", TSousLaCoupure::LectureEnTransaction}),
                         kwetest::NomDuCas());

// A host that takes the connection and never answers (a frozen server's state for a new link):
// waited for like a stopped server, one error in words at the bound; the main thread's events go
// on from the first moments, before the program's wait shows anything.
TEST(HoteMuetMySQL, AttenduSansBloquerLesEvenementsPuisUneErreurEnMots)
{
    kwetest::THoteMuet hote;
    ASSERT_GT(hote.Port(), 0);
    const kwetest::TAttenteServeurBornee borne(4);
    int attentes = 0;
    int tours = 0, toursAvantAttente = -1;
    QElapsedTimer entreTours;
    qint64 plusLongBlocage = 0;
    QTimer minuterie;
    minuterie.setInterval(50);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (entreTours.isValid())
            plusLongBlocage = std::max(plusLongBlocage, entreTours.elapsed());
        entreTours.restart();
        ++tours;
    });
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur([&](const QString&, const std::function<bool()>& Essayer) {
        ++attentes;
        toursAvantAttente = tours;
        EXPECT_EQ(TMySQLConnexion::EtatAttente(), TMySQLConnexion::TEtatServeur::NeRepondPas);
        while (!Essayer()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    });
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    TMySQLConnexion c;
    c.Hote = QStringLiteral("127.0.0.1");
    c.Port = hote.Port();
    c.Utilisateur = QStringLiteral("personne");
    c.MotDePasse = QStringLiteral("x");
    minuterie.start();
    entreTours.start();
    QString message;
    try {
        c.Connecter();
    } catch (const EMySQL& e) {
        message = e.Message();
    }
    minuterie.stop();
    std::printf("Plus long blocage des événements : %lld ms\n", static_cast<long long>(plusLongBlocage));
    EXPECT_EQ(attentes, 1);
    EXPECT_GT(toursAvantAttente, 0);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Le serveur de données \"127.0.0.1:%1\" ne répond pas : ").arg(hote.Port())))
        << message.toStdString();
    EXPECT_FALSE(c.Connecte());
}

// "localhost" with a port: that port over TCP, never the client library's default local socket
// (whatever server holds it), through a connection object and through the engine's settings.
TEST(PortDonneMySQL, LocalhostAvecUnPortJointCePortEnTCP)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    TMySQLConnexion c;
    c.Hote = QStringLiteral("localhost");
    c.Port = prive.Serveur().Port;
    c.Utilisateur = prive.Serveur().Utilisateur;
    c.MotDePasse = prive.Serveur().MotDePasse;
    auto port = c.Lire(QStringLiteral("SELECT @@port"));
    ASSERT_TRUE(port->Suivant());
    EXPECT_EQ(port->Texte(0), QString::number(prive.Serveur().Port));
    TKWEMoteurMySQL moteur;
    moteur.SetHost(QStringLiteral("localhost"));
    moteur.SetPort(prive.Serveur().Port);
    moteur.SetNomUtilisateur(prive.Serveur().Utilisateur);
    moteur.SetMotDePasse(prive.Serveur().MotDePasse);
    port = moteur.MySQLDataBase()->Lire(QStringLiteral("SELECT @@port"));
    ASSERT_TRUE(port->Suivant());
    EXPECT_EQ(port->Texte(0), QString::number(prive.Serveur().Port));
}

}   // namespace
