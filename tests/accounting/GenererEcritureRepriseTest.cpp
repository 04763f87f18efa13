// The direct entry builder on a dossier on the MariaDB server when the server ends the entry's
// transaction: here a lock wait timed out, another connection holding the balance semaphore's
// lock longer than a taker waits (shortened to one second). The builder writes the entry again
// whole, under the codes it had, and runs the interrupted step again, without a word to the
// caller; held throughout its tries, the caller gets the interruption in words, nothing of the
// entry is stored, and the next entry goes through. The other connection lets go on the builder's
// own signs, whatever the machine's speed: once the builder has noted in its log that it writes
// the entry again, or once the caller has its answer.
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
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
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

class RepriseEcriture : public ::testing::TestWithParam<TCasReprise> {
protected:
    void SetUp() override
    {
        FAttente = std::exchange(TSemaphore::AttenteVerrouServeurSecondes, 1);
    }
    void TearDown() override { TSemaphore::AttenteVerrouServeurSecondes = FAttente; }
    void Ouvrir(const kwetest::TServeurMariaDB& Serveur)
    {
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr(), kwebases::TMoteurBase::MariaDB,
                      Serveur);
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

}  // namespace
