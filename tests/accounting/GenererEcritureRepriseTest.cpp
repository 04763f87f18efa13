// The direct entry builder on a dossier on the MariaDB server when the server ends the entry's
// transaction: here a lock wait timed out, another connection holding the balance semaphore's
// lock longer than a taker waits (shortened to one second). The builder writes the entry again
// whole, under the codes it had, and runs the interrupted step again, without a word to the
// caller; held throughout its tries, the caller gets the interruption in words, nothing of the
// entry is stored, and the next entry goes through. The other connection lets go on the builder's
// own signs, whatever the machine's speed: once the builder has noted in its log that it writes
// the entry again, or once the caller has its answer.
// Then a COMMIT whose reply is lost: the session killed from a second connection just before the
// COMMIT (nothing committed), or the COMMIT run and the link cut before its reply reaches the
// builder (committed). The builder looks up the entry's header once the server answers again and
// reports it validated, written again whole or not; with the server out of reach the caller is
// told in words and the cancel that follows takes nothing of the entry back. A stored entry
// cancelled goes whole, its movements with it.
// Then the balance worker's lot through the same faults, and its session killed between two lots:
// its movements applied once, no rebuild asked for.
// Last, under a real X server, the dossier's server stopped, or frozen, before an entry: the
// waiting window naming the server, then the entry given up with Escape or stored once the server
// is back.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "common/U_Semaphore.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_TransactionBase.h"
#include "core/U_EGestion.h"
#include "forms/F_Attente.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/accounting/AutrePosteX.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/HoteMuet.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <mysql.h>
#include <optional>
#include <sys/socket.h>
#include <thread>

namespace {

using namespace kwecompta;

// Where the entry meets the held lock: at its validation, where its movements are applied (or,
// with the worker, where it notes them owed); or, with the worker, at its first line, whose
// account is activated in the semaphore's turn.
enum class TPoint { Validation, LigneCompteInactif };

struct TCasReprise {
    std::string Nom;
    TPoint Point;
    bool Travailleur;  // balance movements through the builder's worker
    bool Enregistree;  // the lock let go after the builder's first try: the entry stored without a word
                       // to the caller; else held until the caller has its answer
};
KWE_CAS_NOMME(TCasReprise, Nom)

// Another workstation's connection holding the semaphore's lock of the schema until the test lets
// it go (Relacher, or its end), or, given a log, until that log says the builder writes its entry
// again. Ten minutes at most: a builder that never gives up then meets a free lock and fails the
// case, instead of holding the run.
class TTenantVerrou {
public:
    TTenantVerrou(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, const QString& JournalGuette = QString())
    {
        std::atomic<bool> pris{false};
        FFil = std::thread([&, Serveur, Schema, JournalGuette] {
            TMySQLConnexion c;
            c.Hote = Serveur.Hote;
            c.Port = Serveur.Port;
            c.Utilisateur = Serveur.Utilisateur;
            c.MotDePasse = Serveur.MotDePasse;
            c.Schema = Schema;
            const QString nom = c.Litteral(TSemaphore::NomVerrouServeur(Schema, QStringLiteral("MAJBALANCE")));
            const auto r = c.Lire(QStringLiteral("SELECT GET_LOCK(%1, 5)").arg(nom));
            FPris = r->Suivant() && r->Texte(0) == QLatin1String("1");
            pris = true;
            const auto relacher = [&] {
                if (FRelacher)
                    return true;
                QFile f(JournalGuette);
                return !JournalGuette.isEmpty() && f.open(QIODevice::ReadOnly)
                       && QString::fromLocal8Bit(f.readAll()).contains(QStringLiteral("de nouveau en entier"));
            };
            QElapsedTimer tenu;
            tenu.start();
            while (!relacher() && tenu.elapsed() < 600000)
                QThread::msleep(10);
            c.Executer(QStringLiteral("DO RELEASE_LOCK(%1)").arg(nom));
        });
        while (!pris)
            QThread::msleep(1);
    }
    ~TTenantVerrou()
    {
        FRelacher = true;
        FFil.join();
    }
    bool Pris() const { return FPris; }
    TTenantVerrou(const TTenantVerrou&) = delete;
    TTenantVerrou& operator=(const TTenantVerrou&) = delete;

private:
    std::atomic<bool> FRelacher{false};
    std::thread FFil;
    bool FPris = false;
};

// The dossier on the server, its builders and what the checks read; TCas: the row of the table.
template <class TCas> class TBancReprise : public ::testing::TestWithParam<TCas> {
protected:
    void SetUp() override
    {
        FAttente = std::exchange(TSemaphore::AttenteVerrouServeurSecondes, 1);
    }
    void TearDown() override { TSemaphore::AttenteVerrouServeurSecondes = FAttente; }
    void Ouvrir(const kwetest::TServeurMariaDB& Serveur, const TDescriptionBase& Dossier = DescriptionDossierGenEcr())
    {
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), Dossier, kwebases::TMoteurBase::MariaDB, Serveur);
        OuvrirDossierGenEcr(*FBanc);
        // The accounts in use already: the entry meets the lock only where the case says.
        TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"O\""));
        DataModuleBDDCompta()->TableCOMPTE()->Close();
        DataModuleBDDCompta()->TableCOMPTE()->Open();
        ASSERT_TRUE(FLog.isValid());
        ASSERT_TRUE(KWELog::CreerFichierLog(FLog.path(), QStringLiteral("reprise.rpt")));
    }
    std::unique_ptr<TGenererEcriture> Nouveau(bool Travailleur)
    {
        auto g = std::make_unique<TGenererEcriture>();
        g->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        g->SetBalanceThreadSecondaire(Travailleur);
        return g;
    }
    static TErreurEcriture Ligne(TGenererEcriture& G, const char* Compte, int Debit, int Credit)
    {
        return G._AjouterLigne(12, QStringLiteral("P1"), QString(), QStringLiteral("Reprise"), Currency(Debit),
                               Currency(Credit), QString::fromLatin1(Compte), QString(), 1, 0, QLatin1Char('R'), Currency(),
                               QString(), QString(), QString(), false, Currency(), QString(), QString());
    }
    QString Valeur(const QString& Sql) { return TBancCompta::Valeur(FBanc->BaseDossier(), Sql).trimmed(); }
    // An entry of Paires pairs of lines of Montant, validated.
    static void Ecrire(TGenererEcriture& G, int Montant, int Paires = 1)
    {
        ASSERT_EQ(G._InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), 0), eeOk);
        for (int i = 0; i < Paires; ++i) {
            ASSERT_EQ(Ligne(G, "607000", Montant, 0), eeOk);
            ASSERT_EQ(Ligne(G, "401100", 0, Montant), eeOk);
        }
        ASSERT_EQ(G.Valider(false), eeOk);
    }
    // A connection of another workstation to the server (to the schema given).
    static void Lier(TMySQLConnexion& C, const kwetest::TServeurMariaDB& Serveur, const QString& Schema = {})
    {
        C.Hote = Serveur.Hote;
        C.Port = Serveur.Port;
        C.Utilisateur = Serveur.Utilisateur;
        C.MotDePasse = Serveur.MotDePasse;
        C.Schema = Schema;
    }
    // The server's session Session killed from another connection.
    static void TuerSession(const kwetest::TServeurMariaDB& Serveur, unsigned long Session)
    {
        TMySQLConnexion autre;
        Lier(autre, Serveur);
        autre.Executer(QStringLiteral("KILL %1").arg(Session));
    }
    // Per account: its N totals and the sums of its lines, "compte debit/credit debit/credit".
    static QStringList BalanceEtLignes()
    {
        auto montant = [](const QString& Sql) {
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
            return q->Eof() ? QStringLiteral("<aucune ligne>") : KWEValSQL::Monnaie(q->Fields()[0]->AsCurrency());
        };
        QStringList r;
        for (const QString c : {QStringLiteral("607000"), QStringLiteral("401100")})
            r << QStringLiteral("%1 %2/%3 %4/%5")
                     .arg(c, montant(QStringLiteral("SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(c)),
                          montant(QStringLiteral("SELECT BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(c)),
                          montant(QStringLiteral("SELECT SUM(LE_DEB_PIV) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"%1\"").arg(c)),
                          montant(QStringLiteral("SELECT SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE WHERE CPT_CODE = \"%1\"").arg(c)));
        return r;
    }
    QString Journal()
    {
        QFile f(KWELog::ObtenirNomFichierErreurEnCours());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    int FAttente = 10;
    QTemporaryDir FLog;
    std::optional<TBancCompta> FBanc;
};
using RepriseEcriture = TBancReprise<TCasReprise>;

TEST_P(RepriseEcriture, EcritureEcriteDeNouveauEnEntierOuRefuseeEnMots)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasReprise& c = GetParam();
    Ouvrir(serveur);
    if (c.Point == TPoint::LigneCompteInactif) {
        TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"N\" WHERE CPT_CODE = \"607000\""));
        DataModuleBDDCompta()->TableCOMPTE()->Close();
        DataModuleBDDCompta()->TableCOMPTE()->Open();
    }
    auto g = Nouveau(c.Travailleur);
    const QString schema = FBanc->BaseDossier().Schema();
    ASSERT_EQ(g->_InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), 0), eeOk);
    const int ecriture = g->Ecriture().ECR_CODE;
    std::optional<TTenantVerrou> tenant;
    if (c.Point == TPoint::LigneCompteInactif) {
        tenant.emplace(serveur, schema, c.Enregistree ? KWELog::ObtenirNomFichierErreurEnCours() : QString());
        ASSERT_TRUE(tenant->Pris());
    }
    QString refus;
    try {
        ASSERT_EQ(Ligne(*g, "607000", 120, 0), eeOk);
        ASSERT_EQ(Ligne(*g, "401100", 0, 120), eeOk);
        // A due date on the supplier line, written again with it.
        g->_AjouterEcheance(1, EncodeDate(2022, 7, 31), Currency(120));
        const int premiere = g->Lignes(0).LE_CODE, seconde = g->Lignes(1).LE_CODE;
        if (c.Point == TPoint::Validation) {
            tenant.emplace(serveur, schema, c.Enregistree ? KWELog::ObtenirNomFichierErreurEnCours() : QString());
            ASSERT_TRUE(tenant->Pris());
        }
        ASSERT_EQ(g->Valider(false), eeOk);
        // The codes the caller was given are those stored.
        EXPECT_EQ(g->Ecriture().ECR_CODE, ecriture);
        EXPECT_EQ(g->Lignes(0).LE_CODE, premiere);
        EXPECT_EQ(g->Lignes(1).LE_CODE, seconde);
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND LE_CODE IN (%2, %3)")
                             .arg(ecriture)
                             .arg(premiere)
                             .arg(seconde)),
                  QStringLiteral("2"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECHEANCE WHERE LE_CODE = %1").arg(seconde)), QStringLiteral("1"));
    } catch (const ETransactionInterrompue& e) {
        refus = e.Message();
        g->Annuler();
    }
    tenant.reset();
    if (g->ThreadBalanceCpt())
        g->ThreadBalanceCpt()->AttendreFin();
    if (c.Enregistree) {
        EXPECT_EQ(refus, QString());
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("1"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("2"));
        EXPECT_TRUE(Journal().contains(QStringLiteral("de nouveau en entier"))) << Journal().toStdString();
    } else {
        // Our words, and nothing of the entry.
        EXPECT_EQ(refus, ETransactionInterrompue::Texte(ETransactionInterrompue::TCause::AttenteVerrou)) << Journal().toStdString();
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("0"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("0"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECHEANCE")), QStringLiteral("0"));
        // The lock free again, the next entry goes through.
        ASSERT_EQ(g->_InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), 0), eeOk);
        ASSERT_EQ(Ligne(*g, "607000", 7, 0), eeOk);
        ASSERT_EQ(Ligne(*g, "401100", 0, 7), eeOk);
        ASSERT_EQ(g->Valider(false), eeOk);
        if (g->ThreadBalanceCpt())
            g->ThreadBalanceCpt()->AttendreFin();
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("1"));
    }
    const QString m = KWEValSQL::Monnaie(Currency(c.Enregistree ? 120 : 7)), zero = KWEValSQL::Monnaie(Currency());
    EXPECT_EQ(BalanceEtLignes(), (QStringList{QStringLiteral("607000 %1/%2 %1/%2").arg(m, zero),
                                              QStringLiteral("401100 %2/%1 %2/%1").arg(m, zero)}));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

// One second of wait per try, four tries a moment apart: let go once the first try has failed,
// the entry goes through at a later one; held until the caller has its answer, it is refused.
INSTANTIATE_TEST_SUITE_P(
    Reprise, RepriseEcriture,
    ::testing::Values(TCasReprise{"ValidationVerrouRendu", TPoint::Validation, false, true},
                      TCasReprise{"ValidationVerrouGarde", TPoint::Validation, false, false},
                      TCasReprise{"ValidationTravailleurVerrouRendu", TPoint::Validation, true, true},
                      TCasReprise{"ValidationTravailleurVerrouGarde", TPoint::Validation, true, false},
                      TCasReprise{"LigneCompteInactifTravailleurVerrouRendu", TPoint::LigneCompteInactif, true, true},
                      TCasReprise{"LigneCompteInactifTravailleurVerrouGarde", TPoint::LigneCompteInactif, true, false}),
    kwetest::NomDuCas());

// ---- A COMMIT whose reply is lost ----

enum class TCoupure {
    SessionTueeAvantCommit,   // KILL from a second connection just before: nothing committed
    CommitPuisLiaisonCoupee,  // the COMMIT runs, then the link is cut before its reply
};

struct TCasCommitPerdu {
    std::string Nom;
    TCoupure Coupure;
    bool Travailleur;
    bool Injoignable;  // the server out of reach afterwards, for longer than the builder waits
};
KWE_CAS_NOMME(TCasCommitPerdu, Nom)

using CommitPerdu = TBancReprise<TCasCommitPerdu>;

TEST_P(CommitPerdu, IssueEtablieAvantQueRienNeSoitDit)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasCommitPerdu& c = GetParam();
    Ouvrir(serveur);
    // The short bound until the builder's outcome is known; the program's own afterwards.
    std::optional<kwetest::TAttenteServeurBornee> attenteServeur(std::in_place, 1);
    auto g = Nouveau(c.Travailleur);
    ASSERT_EQ(g->_InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), 0), eeOk);
    const int ecriture = g->Ecriture().ECR_CODE;
    ASSERT_EQ(Ligne(*g, "607000", 120, 0), eeOk);
    ASSERT_EQ(Ligne(*g, "401100", 0, 120), eeOk);
    const int premiere = g->Lignes(0).LE_CODE, seconde = g->Lignes(1).LE_CODE;
    // The first COMMIT of the builder's connection only.
    TMySQLConnexion* coupee = nullptr;
    int portCoupee = 0;
    const auto sansCrochet = qScopeGuard([] { TTransactionBase::AvantCommitServeur = nullptr; });
    TTransactionBase::AvantCommitServeur = [&](TMySQLConnexion& Connexion) {
        if (coupee)
            return;
        coupee = &Connexion;
        portCoupee = Connexion.Port;
        MYSQL* m = Connexion.Handle();
        if (c.Coupure == TCoupure::SessionTueeAvantCommit) {
            TuerSession(serveur, mysql_thread_id(m));
        } else {
            // Committed on the server; the link then cut both ways, so that nothing of the
            // builder's COMMIT comes back.
            ASSERT_EQ(mysql_real_query(m, "COMMIT", 6), 0) << mysql_error(m);
            ::shutdown(mysql_get_socket(m), SHUT_RDWR);
        }
        // A port nobody listens on: the link cannot be made again.
        if (c.Injoignable)
            Connexion.Port = 1;
    };
    QString refus;
    TErreurEcriture r = eeOk;
    try {
        r = g->Valider(false);
    } catch (const EGestion& e) {
        refus = e.Message();
    }
    TTransactionBase::AvantCommitServeur = nullptr;
    attenteServeur.reset();
    ASSERT_NE(coupee, nullptr);
    coupee->Port = portCoupee;
    // The caller's cancel after whatever happened.
    if (!refus.isEmpty())
        g->Annuler();
    if (g->ThreadBalanceCpt())
        g->ThreadBalanceCpt()->AttendreFin();
    const bool enregistree = c.Coupure == TCoupure::CommitPuisLiaisonCoupee || !c.Injoignable;
    if (c.Injoignable) {
        // Our words, naming the server; not the client library's.
        EXPECT_TRUE(refus.contains(QStringLiteral("n'a pas pu être joint")) && refus.contains(FBanc->BaseDossier().Schema()))
            << refus.toStdString();
        EXPECT_FALSE(refus.contains(QStringLiteral("Lost connection"))) << refus.toStdString();
    } else {
        EXPECT_EQ(refus, QString());
        EXPECT_EQ(r, eeOk);
        EXPECT_EQ(g->Ecriture().ECR_CODE, ecriture);
        EXPECT_TRUE(Journal().contains(c.Coupure == TCoupure::SessionTueeAvantCommit
                                           ? QStringLiteral("de nouveau en entier")
                                           : QStringLiteral("sa validation ayant")))
            << Journal().toStdString();
    }
    // Stored once and whole, under the codes the builder gave, or not at all.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), enregistree ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND LE_CODE IN (%2, %3)")
                         .arg(ecriture)
                         .arg(premiere)
                         .arg(seconde)),
              enregistree ? QStringLiteral("2") : QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), enregistree ? QStringLiteral("2") : QStringLiteral("0"));
    const QString m = KWEValSQL::Monnaie(Currency(enregistree ? 120 : 0)), zero = KWEValSQL::Monnaie(Currency());
    if (enregistree)
        EXPECT_EQ(BalanceEtLignes(), (QStringList{QStringLiteral("607000 %1/%2 %1/%2").arg(m, zero),
                                                  QStringLiteral("401100 %2/%1 %2/%1").arg(m, zero)}));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    // A stored entry taken back later goes whole, in one transaction, its movements with it.
    if (enregistree && refus.isEmpty()) {
        g->Annuler();
        if (g->ThreadBalanceCpt())
            g->ThreadBalanceCpt()->AttendreFin();
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("0"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("0"));
        EXPECT_EQ(BalanceEtLignes(), (QStringList{QStringLiteral("607000 %1/%1 %1/%1").arg(zero),
                                                  QStringLiteral("401100 %1/%1 %1/%1").arg(zero)}));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
        EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reprise, CommitPerdu,
    ::testing::Values(TCasCommitPerdu{"SessionTueeAvantCommit", TCoupure::SessionTueeAvantCommit, false, false},
                      TCasCommitPerdu{"SessionTueeAvantCommitTravailleur", TCoupure::SessionTueeAvantCommit, true, false},
                      TCasCommitPerdu{"CommitPuisLiaisonCoupee", TCoupure::CommitPuisLiaisonCoupee, false, false},
                      TCasCommitPerdu{"CommitPuisLiaisonCoupeeTravailleur", TCoupure::CommitPuisLiaisonCoupee, true, false},
                      TCasCommitPerdu{"CommitPuisServeurInjoignable", TCoupure::CommitPuisLiaisonCoupee, false, true},
                      TCasCommitPerdu{"SessionTueeAvantCommitServeurInjoignable", TCoupure::SessionTueeAvantCommit, true, true}),
    kwetest::NomDuCas());

// ---- The balance worker's lot through the same faults ----

enum class TCoupureLot {
    CommitPuisLiaisonCoupee,  // the lot committed, its reply lost: applied once, not again
    SessionTueeAvantCommit,   // the lot not committed: kept and applied at its next try
    LiaisonCoupeeEntreLots,   // the worker's session killed after a lot: the next one goes through
};

struct TCasLot {
    std::string Nom;
    TCoupureLot Coupure;
    // Pairs of lines of the first entry: past a lot's size its movements go in two lots, the
    // first leaving the row of owed movements to the second (its COMMIT settled by its mark).
    int Paires = 1;
};
KWE_CAS_NOMME(TCasLot, Nom)

using LotPerdu = TBancReprise<TCasLot>;

TEST_P(LotPerdu, MouvementsAppliquesUneFoisSansReconstruction)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasLot& c = GetParam();
    Ouvrir(serveur);
    auto g = Nouveau(true);
    // The worker's first COMMIT: its session noted, and cut as the case says.
    const std::thread::id principal = std::this_thread::get_id();
    std::atomic<unsigned long> sessionTravailleur{0};
    const auto sansCrochet = qScopeGuard([] { TTransactionBase::AvantCommitServeur = nullptr; });
    TTransactionBase::AvantCommitServeur = [&](TMySQLConnexion& Connexion) {
        if (std::this_thread::get_id() == principal || sessionTravailleur != 0)
            return;
        MYSQL* m = Connexion.Handle();
        sessionTravailleur = mysql_thread_id(m);
        if (c.Coupure == TCoupureLot::SessionTueeAvantCommit) {
            TuerSession(serveur, mysql_thread_id(m));
        } else if (c.Coupure == TCoupureLot::CommitPuisLiaisonCoupee) {
            if (mysql_real_query(m, "COMMIT", 6) == 0)
                ::shutdown(mysql_get_socket(m), SHUT_RDWR);
        }
    };
    Ecrire(*g, 120, c.Paires);
    g->ThreadBalanceCpt()->AttendreFin();
    int total = 120 * c.Paires;
    if (c.Coupure == TCoupureLot::LiaisonCoupeeEntreLots) {
        ASSERT_NE(sessionTravailleur.load(), 0u);
        TuerSession(serveur, sessionTravailleur.load());
        Ecrire(*g, 7);
        g->ThreadBalanceCpt()->AttendreFin();
        total += 7;
    }
    TTransactionBase::AvantCommitServeur = nullptr;
    EXPECT_NE(sessionTravailleur.load(), 0u);
    const QString m = KWEValSQL::Monnaie(Currency(total)), zero = KWEValSQL::Monnaie(Currency());
    EXPECT_EQ(BalanceEtLignes(), (QStringList{QStringLiteral("607000 %1/%2 %1/%2").arg(m, zero),
                                              QStringLiteral("401100 %2/%1 %2/%1").arg(m, zero)}))
        << Journal().toStdString();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N")) << Journal().toStdString();
    // The lot found stored: a full lot under the row it leaves, or the last one with the row.
    if (c.Coupure == TCoupureLot::CommitPuisLiaisonCoupee)
        EXPECT_TRUE(Journal().contains(QStringLiteral("lot de %1 mouvements enregistr").arg(c.Paires > 1 ? 256 : 2)))
            << Journal().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Reprise, LotPerdu,
                         ::testing::Values(TCasLot{"CommitPuisLiaisonCoupee", TCoupureLot::CommitPuisLiaisonCoupee},
                                           TCasLot{"SessionTueeAvantCommit", TCoupureLot::SessionTueeAvantCommit},
                                           TCasLot{"LiaisonCoupeeEntreLots", TCoupureLot::LiaisonCoupeeEntreLots},
                                           TCasLot{"LotPleinCommitPuisLiaisonCoupee", TCoupureLot::CommitPuisLiaisonCoupee, 130},
                                           TCasLot{"LotPleinSessionTueeAvantCommit", TCoupureLot::SessionTueeAvantCommit, 130}),
                         kwetest::NomDuCas());

// ---- The deletion of a stored entry takes its header, then its lines ----

class OrdreSuppression : public TBancReprise<int> {};

// Another workstation's owed send holds the entry's header (read for update) and then reads its
// lines for update, while this one deletes the entry (a cancel of the stored entry, or its
// deletion): both go through, one after the other, and no deadlock ends either.
TEST_P(OrdreSuppression, EnteteAvantLignesSansInterblocage)
{
    KWE_EXIGER_MARIADB(serveur);
    Ouvrir(serveur, DescriptionDossierGenEcrSuppression());
    auto g = Nouveau(false);
    Ecrire(*g, 50);
    const int ecriture = g->Ecriture().ECR_CODE;
    std::atomic<bool> entetePris{false};
    QString echecEnvoi;
    std::thread envoi([&] {
        try {
            TMySQLConnexion c;
            Lier(c, serveur, FBanc->BaseDossier().Schema());
            c.Executer(QStringLiteral("START TRANSACTION"));
            c.Lire(QStringLiteral("SELECT * FROM ECRITURE WHERE ECR_CODE = %1 FOR UPDATE").arg(ecriture));
            entetePris = true;
            // The deleter has begun meanwhile.
            QThread::msleep(600);
            c.Lire(QStringLiteral("SELECT * FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 FOR UPDATE").arg(ecriture));
            c.Executer(QStringLiteral("COMMIT"));
        } catch (const std::exception& e) {
            echecEnvoi = QString::fromUtf8(e.what());
        }
    });
    while (!entetePris && echecEnvoi.isEmpty())
        QThread::msleep(1);
    TErreurEcriture r = eeOk;
    if (GetParam() == 0)
        g->Annuler();
    else
        r = TGenererEcriture::SupprimerOuExtournerEcriture(ecriture, true, false, nullptr, true, false, false, false);
    envoi.join();
    EXPECT_EQ(echecEnvoi, QString());
    EXPECT_EQ(r, eeOk) << Journal().toStdString();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("0"));
    const QString zero = KWEValSQL::Monnaie(Currency());
    EXPECT_EQ(BalanceEtLignes(), (QStringList{QStringLiteral("607000 %1/%1 %1/%1").arg(zero),
                                              QStringLiteral("401100 %1/%1 %1/%1").arg(zero)}));
}

// 0: the builder's cancel of its stored entry; 1: the deletion of the entry by its code.
INSTANTIATE_TEST_SUITE_P(Reprise, OrdreSuppression, ::testing::Values(0, 1));

// ---- The server stopped and started again under the worker ----

// A private server killed (SIGKILL) while the worker's lot is inside its transaction, started
// again a moment later: the lot, whose COMMIT could not be answered, is looked for once the server
// answers, then applied whole; the next entry's lot goes through. The balance equals the lines
// with nothing left to rebuild.
class ServeurRedemarre : public TBancReprise<int> {};

TEST_P(ServeurRedemarre, LeLotDuTravailleurEstAppliqueUneFoisApresLeRedemarrage)
{
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    Ouvrir(prive.Serveur());
    auto g = Nouveau(true);
    // The worker's first lot held inside its transaction until the server is killed.
    std::atomic<int> etat{0};  // 1: the lot waits; 2: the server killed, the lot goes on
    const auto sansCrochet = qScopeGuard([&etat] {
        etat = 2;
        TThreadBalanceCpt::SurEtape = nullptr;
    });
    TThreadBalanceCpt::SurEtape = [&](const QString& Nom) {
        int attendu = 0;
        if (Nom != QLatin1String("Lot") || !etat.compare_exchange_strong(attendu, 1))
            return;
        while (etat != 2)
            QThread::msleep(5);
    };
    Ecrire(*g, 120);
    QElapsedTimer attente;
    attente.start();
    while (etat != 1 && attente.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_EQ(etat.load(), 1);
    prive.Tuer();
    etat = 2;
    QThread::msleep(300);
    ASSERT_TRUE(prive.Redemarrer(erreur)) << erreur.toStdString();
    g->ThreadBalanceCpt()->AttendreFin();
    TThreadBalanceCpt::SurEtape = nullptr;
    // The module's link, cut with the server, is made again at its first use.
    try {
        KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) FROM PARAMETRE"));
    } catch (const std::exception&) {
    }
    Ecrire(*g, 7);
    g->ThreadBalanceCpt()->AttendreFin();
    const QString m = KWEValSQL::Monnaie(Currency(127)), zero = KWEValSQL::Monnaie(Currency());
    EXPECT_EQ(BalanceEtLignes(), (QStringList{QStringLiteral("607000 %1/%2 %1/%2").arg(m, zero),
                                                   QStringLiteral("401100 %2/%1 %2/%1").arg(m, zero)}))
        << Journal().toStdString();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"))
        << Journal().toStdString();
    // The lot was kept and tried again, never given up.
    EXPECT_TRUE(Journal().contains(QStringLiteral("mouvements gard"))) << Journal().toStdString();
    EXPECT_FALSE(Journal().contains(QStringLiteral("non appliqu"))) << Journal().toStdString();
    g.reset();
}

INSTANTIATE_TEST_SUITE_P(Reprise, ServeurRedemarre, ::testing::Values(0));

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, Xvfb and openbox), the windows
// driven by xdotool: the dossier's private server stopped (or frozen by its process id: a server
// that hangs, which takes connections and answers nothing) while the workstation sat idle, then an
// entry. The workstation waits behind the waiting window, whose message names the server, and no
// box opens meanwhile, whatever the number of tries. Escape gives the wait up: one error in words,
// nothing of the entry stored. The server started again (or let go on) while the window shows: the
// window goes by itself and the entry is stored, nobody told anything. A screenshot of the waiting
// window goes to the test's output folder; how long the window took to show and the give-up to
// end are printed (scripts/stress-serveur-gele.sh gathers them).
struct TCasServeurArreteX {
    std::string Nom;
    bool Abandon;   // Escape while the window shows; else the server started again
    bool Gel = false;   // frozen instead of stopped
};
KWE_CAS_NOMME(TCasServeurArreteX, Nom)

class ServeurArreteX : public TBancReprise<TCasServeurArreteX> {};

TEST_P(ServeurArreteX, FenetreDAttenteNommantLeServeurPuisAbandonOuRetour)
{
    if (!kwetest::ServeurXDisponible())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    const TCasServeurArreteX& cas = GetParam();
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    Ouvrir(prive.Serveur());
    // The program's wait, as its start-up wires it; a bound far beyond the case: only Escape or
    // the server's return ends the wait.
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur(&AttendreServeurDerriereFenetre);
    const kwetest::TAttenteServeurBornee attenteServeur(600);
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    auto g = Nouveau(false);
    Ecrire(*g, 5);
    // The server as the messages name it: by its address.
    const QString nomServeur = QStringLiteral("\"%1:%2\"").arg(prive.Serveur().Hote).arg(prive.Serveur().Port);
    if (cas.Gel)
        prive.Geler();
    else
        prive.Arreter();
    // Idle longer than a link is trusted without a look.
    QThread::msleep(2500);
    kwetest::RepondeurBoites boites;
    QString texte;
    bool texteEntier = false;
    int capture = -1;
    std::thread relance;
    std::atomic<bool> redemarre{false};
    QElapsedTimer depuisSaisie, depuisEchap;
    qint64 fenetreApres = -1;
    kwetest::TScenarioX scenario(
        QStringLiteral("serveur-arrete-%1").arg(QString::fromStdString(cas.Nom)),
        {{QStringLiteral("the waiting window"),
          [] {
              auto* f = kwetest::ModaleActive<TFormAttente>();
              return f && f->TraitementEnCours() && f->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*f);
          },
          [&] {
              if (auto* f = kwetest::ModaleActive<TFormAttente>()) {
                  texte = f->LabelAttente->text();
                  texteEntier = kwecomptax::TexteEntierDans(*f->LabelAttente);
              }
              fenetreApres = depuisSaisie.elapsed();
              capture = kwetest::CaptureEcran(QStringLiteral("serveur-arrete-%1.png").arg(QString::fromStdString(cas.Nom)));
              if (cas.Abandon) {
                  depuisEchap.start();
                  EXPECT_EQ(kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
                  return;
              }
              if (cas.Gel) {
                  prive.Reprendre();
                  redemarre = true;
                  return;
              }
              relance = std::thread([&] {
                  QString e;
                  redemarre = prive.Redemarrer(e);
              });
          }}});
    int erreurs = 0;
    QString message;
    TErreurEcriture r = eeOk;
    qint64 abandonEn = -1;
    depuisSaisie.start();
    try {
        r = g->_InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), 0);
        if (r == eeOk)
            r = Ligne(*g, "607000", 9, 0);
        if (r == eeOk)
            r = Ligne(*g, "401100", 0, 9);
        if (r == eeOk)
            r = g->Valider(false);
    } catch (const std::exception& e) {
        if (depuisEchap.isValid())
            abandonEn = depuisEchap.elapsed();
        ++erreurs;
        message = QString::fromUtf8(e.what());
    }
    if (relance.joinable())
        relance.join();
    std::printf("Fenêtre d'attente après %lld ms ; abandon fini %lld ms après Échap\n", static_cast<long long>(fenetreApres),
                static_cast<long long>(abandonEn));
    std::fflush(stdout);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(capture, 0);
    // The window named the server, with the way out.
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Le serveur de données \"%1:%2\" ne répond pas : attente de son retour...")
                                     .arg(prive.Serveur().Hote)
                                     .arg(prive.Serveur().Port)))
        << texte.toStdString();
    EXPECT_TRUE(texteEntier) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Échap pour abandonner."))) << texte.toStdString();
    // No box while it waited, whatever the number of tries.
    EXPECT_EQ(boites.Messages, QStringList());
    if (cas.Abandon) {
        EXPECT_EQ(erreurs, 1);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Vous avez abandonné l'attente du serveur de données \"")) && message.contains(nomServeur))
            << message.toStdString();
        if (cas.Gel)
            prive.Reprendre();
        else
            ASSERT_TRUE(prive.Redemarrer(erreur)) << erreur.toStdString();
        // The server answers again (a frozen one a moment after it goes on).
        QElapsedTimer retour;
        retour.start();
        for (bool repond = false; !repond && retour.elapsed() < 60000;) {
            try {
                KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) FROM PARAMETRE"));
                repond = true;
            } catch (const std::exception&) {
                QThread::msleep(200);
            }
        }
        g->Annuler();
    } else {
        EXPECT_TRUE(redemarre.load());
        EXPECT_EQ(erreurs, 0) << message.toStdString();
        EXPECT_EQ(r, eeOk);
    }
    // The first entry, and the second only when the server came back.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), cas.Abandon ? QStringLiteral("1") : QStringLiteral("2"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), cas.Abandon ? QStringLiteral("2") : QStringLiteral("4"));
    g.reset();
}

INSTANTIATE_TEST_SUITE_P(Reprise, ServeurArreteX,
                         ::testing::Values(TCasServeurArreteX{"AbandonParEchap", true},
                                           TCasServeurArreteX{"RetourDuServeur", false},
                                           TCasServeurArreteX{"GelAbandonParEchap", true, true},
                                           TCasServeurArreteX{"GelRetour", false, true}));


// Under the real X server: a host that takes the connection and never answers (a frozen server's
// state for a new link). The main thread's events never stop for long (a timer on the event loop
// measures the longest gap, printed, and the screenshot shows the window drawn); the waiting window
// names the host and says it does not answer, no box meanwhile; Escape gives the wait up at once.
// (The bound's end is the connection's tests', without windows.)
TEST(HoteMuetX, FenetreDAttenteSansBlocageDesEvenements)
{
    if (!kwetest::ServeurXDisponible())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    kwetest::THoteMuet hote;
    ASSERT_GT(hote.Port(), 0);
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur(&AttendreServeurDerriereFenetre);
    const kwetest::TAttenteServeurBornee attenteServeur(600);
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    QElapsedTimer entreTours;
    qint64 plusLongBlocage = 0;
    QTimer minuterie;
    minuterie.setInterval(50);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (entreTours.isValid())
            plusLongBlocage = std::max(plusLongBlocage, entreTours.elapsed());
        entreTours.restart();
    });
    kwetest::RepondeurBoites boites;
    QString texte;
    int capture = -1;
    kwetest::TScenarioX scenario(
        QStringLiteral("hote-muet"),
        {{QStringLiteral("the waiting window"),
          [&] {
              auto* f = kwetest::ModaleActive<TFormAttente>();
              if (!f || !f->TraitementEnCours() || !f->isActiveWindow())
                  return false;
              // The program's span until here counts; the test's xdotool that follows does not.
              if (entreTours.isValid())
                  plusLongBlocage = std::max(plusLongBlocage, entreTours.elapsed());
              const bool focus = kwetest::TScenarioX::FocusClavierSur(*f);
              entreTours.restart();
              return focus;
          },
          [&] {
              if (auto* f = kwetest::ModaleActive<TFormAttente>())
                  texte = f->LabelAttente->text();
              capture = kwetest::CaptureEcran(QStringLiteral("hote-muet.png"));
              EXPECT_EQ(kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
              // The test's own tools (the screenshot, xdotool) hold the thread: not the program's.
              entreTours.restart();
          }}});
    TMySQLConnexion c;
    c.Hote = QStringLiteral("127.0.0.1");
    c.Port = hote.Port();
    c.Utilisateur = QStringLiteral("personne");
    c.MotDePasse = QStringLiteral("x");
    minuterie.start();
    entreTours.start();
    QString message;
    bool abandonne = false;
    try {
        c.Connecter();
    } catch (const EAttenteAbandonnee& e) {
        abandonne = true;
        message = e.Message();
    } catch (const EMySQL& e) {
        message = e.Message();
    }
    minuterie.stop();
    std::printf("Plus long blocage des événements : %lld ms\n", static_cast<long long>(plusLongBlocage));
    std::fflush(stdout);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(capture, 0);
    const QString nom = QStringLiteral("\"127.0.0.1:%1\"").arg(hote.Port());
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Le serveur de données %1 ne répond pas : attente de son retour...").arg(nom)))
        << texte.toStdString();
    // The events went on (the library's own 10-s tries blocked them whole); the figure is the
    // repeated script's to judge.
    EXPECT_LT(plusLongBlocage, 5000);
    EXPECT_EQ(boites.Messages, QStringList());
    EXPECT_TRUE(abandonne) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Vous avez abandonné l'attente du serveur de données %1").arg(nom)))
        << message.toStdString();
    EXPECT_FALSE(c.Connecte());
}



}  // namespace
