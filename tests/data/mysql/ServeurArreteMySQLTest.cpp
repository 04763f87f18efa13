// A connection to a MariaDB server that is down: a private server stopped by the test, started
// again within the wait or left down. The connection waits for it (through the program's wait,
// once for the whole wait, never once per try), goes through once it answers, and otherwise ends
// in one error in words naming the server; a link that sat idle while the server restarted is made
// anew before anything is sent. A caller that must know at once is refused at once.
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_TransactionBase.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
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

}   // namespace
