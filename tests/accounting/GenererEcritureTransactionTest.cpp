// The direct entry builder on a dossier on the Jet stand-in: an entry (header, lines and their
// balance movements applied with them) is one transaction of the dossier base, committed durably
// once; an entry left open, never validated, is rolled back when the next one begins, and when the
// builder goes with it.
// With the balance worker as well: the movements of committed entries only go to the balance, in
// the worker's lots between entries (transactions of their own) or carried by the next entry's
// transaction. The commits are those the file engine counts.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "core/U_EGestion.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using namespace kwecompta;

struct TCasBalance {
    std::string Nom;
    bool Travailleur = false;   // balance movements through the builder's worker
};
KWE_CAS_NOMME(TCasBalance, Nom)

class TransactionEcriture : public ::testing::Test {
protected:
    explicit TransactionEcriture(bool Travailleur = false) : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr())
    {
        OuvrirDossierGenEcr(FBanc);
        G = std::make_unique<TGenererEcriture>();
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        G->SetBalanceThreadSecondaire(Travailleur);
    }
    QString Valeur(const QString& Sql) { return TBancCompta::Valeur(FBanc.BaseDossier(), Sql); }
    TErreurEcriture Init() { return G->_InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), 0); }
    // Ten lines: five debits of 607000 and five credits of 401100, 1 to 5 each.
    void DixLignes()
    {
        for (int i = 0; i < 10; ++i) {
            const bool debit = i % 2 == 0;
            const Currency m(i / 2 + 1);
            ASSERT_EQ(G->_AjouterLigne(uint8_t(1 + i), QStringLiteral("P1"), QString(), QStringLiteral("Ligne"),
                                       debit ? m : Currency(), debit ? Currency() : m,
                                       QString::fromLatin1(debit ? "607000" : "401100"), QString(), 1, 0,
                                       QLatin1Char('R'), Currency(), QString(), QString(), QString(), false,
                                       Currency(), QString(), QString()),
                      eeOk);
        }
    }
    // The year's debit and credit of the account's balance row.
    QString Balance(const char* Compte)
    {
        return TotauxBalance(QString::fromLatin1(Compte)).section(QLatin1Char(' '), 0, 0);
    }
    // Waits for the worker's movements, when the builder has one.
    void AttendreTravailleur()
    {
        if (G->ThreadBalanceCpt())
            G->ThreadBalanceCpt()->AttendreFin();
    }
    TBancCompta FBanc;
    std::unique_ptr<TGenererEcriture> G;
};

TEST_F(TransactionEcriture, UneValidationDurableParEcriture)
{
    for (int e = 0; e < 3; ++e) {
        const quint64 avant = TJetBase::NbValidations();
        ASSERT_EQ(Init(), eeOk);
        DixLignes();
        ASSERT_EQ(G->Valider(false), eeOk);
        EXPECT_EQ(TJetBase::NbValidations() - avant, 1u) << "entry " << e;
    }
    // Every line and movement is there once the entry is validated (the worker's included).
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("30"));
    EXPECT_EQ(Balance("607000"), QStringLiteral("45/0"));
    EXPECT_EQ(Balance("401100"), QStringLiteral("0/45"));
}

TEST_F(TransactionEcriture, EcritureLaisseeOuverteAnnuleeALaSuivanteEtALaFin)
{
    const quint64 avant = TJetBase::NbValidations();
    // One line, not balanced, never validated.
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(G->_AjouterLigne(1, QStringLiteral("P1"), QString(), QStringLiteral("Seule"), Currency(7), Currency(),
                               QStringLiteral("607000"), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(), QString(),
                               QString(), false, Currency(), QString(), QString()),
              eeOk);
    // The next entry begins: the first is rolled back, never stored without its controls.
    ASSERT_EQ(Init(), eeOk);
    EXPECT_EQ(TJetBase::NbValidations(), avant);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_LIB = \"Seule\"")), QStringLiteral("0"));
    DixLignes();
    ASSERT_EQ(G->Valider(false), eeOk);
    EXPECT_EQ(TJetBase::NbValidations() - avant, 1u);
    // The builder goes with a third entry not validated: nothing of it stays, its movements
    // neither.
    ASSERT_EQ(Init(), eeOk);
    DixLignes();
    G.reset();
    EXPECT_EQ(TJetBase::NbValidations() - avant, 1u);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("1"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("10"));
    EXPECT_EQ(Balance("607000"), QStringLiteral("15/0"));
}

class TransactionEcritureBalance : public TransactionEcriture, public ::testing::WithParamInterface<TCasBalance> {
protected:
    TransactionEcritureBalance() : TransactionEcriture(GetParam().Travailleur) {}
};

// A long entry: every movement is in the balance once the entry is validated, applied with its
// line (a row the entry's transaction created and moved is read again at its next movement), or by
// the worker once the entry is committed and never in the builder's transaction.
TEST_P(TransactionEcritureBalance, MilleLignesTousLesMouvements)
{
    const QString avant = Balance("607000");
    ASSERT_EQ(Init(), eeOk);
    for (int k = 0; k < 100; ++k)
        DixLignes();
    AttendreTravailleur();
    EXPECT_EQ(Balance("607000"), GetParam().Travailleur ? avant : QStringLiteral("1500/0"));
    ASSERT_EQ(G->Valider(false), eeOk);
    AttendreTravailleur();
    EXPECT_EQ(Balance("607000"), QStringLiteral("1500/0"));
    EXPECT_EQ(Balance("401100"), QStringLiteral("0/1500"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("1000"));
    // Nothing left owed: no rebuild asked for.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

// Each entry commits once, whether the movements go with their lines or to the worker (whose
// lots, a few entries each, commit apart and after): counted from before the entry to just after
// its commit, when no lot can have run.
TEST_P(TransactionEcritureBalance, UneValidationDurableParEcritureEtLesLotsApres)
{
    quint64 avant = 0, validee = 0;
    QString dues;
    TThreadBalanceCpt::SurEtape = [&](const QString& Etape) {
        if (Etape == QLatin1String("EcritureValidee")) {
            validee = TJetBase::NbValidations();
            dues = Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE LIKE \"MVTDUS*\""));
        }
    };
    const quint64 debut = TJetBase::NbValidations();
    constexpr int NbEcritures = 5;
    for (int e = 0; e < NbEcritures; ++e) {
        AttendreTravailleur();
        avant = TJetBase::NbValidations();
        ASSERT_EQ(Init(), eeOk);
        DixLignes();
        ASSERT_EQ(G->Valider(false), eeOk);
        EXPECT_EQ(validee - avant, 1u) << "entry " << e;
        // The committed entry's movements are owed under this process's row until the lot.
        EXPECT_EQ(dues, GetParam().Travailleur ? QStringLiteral("1") : QStringLiteral("0")) << "entry " << e;
    }
    AttendreTravailleur();
    TThreadBalanceCpt::SurEtape = nullptr;
    // The worker's lots: one commit each, at most one per entry here (each entry waited for).
    const quint64 total = TJetBase::NbValidations() - debut;
    EXPECT_GE(total, quint64(NbEcritures));
    EXPECT_LE(total, quint64(GetParam().Travailleur ? 2 * NbEcritures : NbEcritures));
    EXPECT_EQ(Balance("607000"), QStringLiteral("75/0"));
    EXPECT_EQ(Balance("401100"), QStringLiteral("0/75"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

// An entry cancelled half-way leaves the balance as before; one whose commit fails hands the
// worker nothing: the balance stays equal to the lines the dossier holds.
TEST_P(TransactionEcritureBalance, AnnuleeOuRenonceeLaBalanceEgaleLesLignes)
{
    ASSERT_EQ(Init(), eeOk);
    DixLignes();
    ASSERT_EQ(G->Valider(false), eeOk);
    // Cancelled after five lines.
    ASSERT_EQ(Init(), eeOk);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(G->_AjouterLigne(uint8_t(1 + i), QStringLiteral("P2"), QString(), QStringLiteral("Ligne"), Currency(7),
                                   Currency(), QStringLiteral("607000"), QString(), 1, 0, QLatin1Char('R'), Currency(),
                                   QString(), QString(), QString(), false, Currency(), QString(), QString()),
                  eeOk);
    G->Annuler();
    AttendreTravailleur();
    EXPECT_EQ(Balance("607000"), QStringLiteral("15/0"));
    // A failure just before the commit: the entry is rolled back.
    TThreadBalanceCpt::SurEtape = [](const QString& Etape) {
        if (Etape == QLatin1String("Ecriture"))
            throw EGestion(QStringLiteral("validation refusée"));
    };
    ASSERT_EQ(Init(), eeOk);
    DixLignes();
    EXPECT_THROW(G->Valider(false), EGestion);
    TThreadBalanceCpt::SurEtape = nullptr;
    AttendreTravailleur();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("10"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("1"));
    EXPECT_EQ(Balance("607000"), QStringLiteral("15/0"));
    EXPECT_EQ(Balance("401100"), QStringLiteral("0/15"));
    // The next entry goes in with its movements.
    ASSERT_EQ(Init(), eeOk);
    DixLignes();
    ASSERT_EQ(G->Valider(false), eeOk);
    AttendreTravailleur();
    EXPECT_EQ(Balance("607000"), QStringLiteral("30/0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
}

INSTANTIATE_TEST_SUITE_P(Balance, TransactionEcritureBalance,
                         ::testing::Values(TCasBalance{"Immediate", false}, TCasBalance{"Travailleur", true}),
                         kwetest::NomDuCas());

// ---- The worker's lots carried by the entries on a file ----

class TransactionEcritureTravailleur : public TransactionEcriture {
protected:
    TransactionEcritureTravailleur() : TransactionEcriture(true) {}
    // The year's debit of 607000 as each entry's commit left it (read before the entry hands its
    // movements over), and the worker's own lots.
    void SuivreEcritures()
    {
        TThreadBalanceCpt::SurEtape = [this](const QString& Etape) {
            if (Etape == QLatin1String("Lot")) {
                ++Lots;
            } else if (Etape == QLatin1String("EcritureValidee")) {
                // What the reading may count as a commit is not the builder's.
                const quint64 avant = TJetBase::NbValidations();
                Vues.push_back(Balance("607000"));
                Lectures += TJetBase::NbValidations() - avant;
            }
        };
    }
    ~TransactionEcritureTravailleur() override { TThreadBalanceCpt::SurEtape = nullptr; }
    std::vector<QString> Vues;
    std::atomic<int> Lots{0};
    quint64 Lectures = 0;
};

// Entries posted one after the other: each entry's commit carries the movements of the entry
// before it, so that the committed balance is never more than the entry being committed behind,
// and the file takes no other commit than the entries' and the worker's last lot.
TEST_F(TransactionEcritureTravailleur, ChaqueEcritureEmporteLesMouvementsDeLaPrecedente)
{
    SuivreEcritures();
    const quint64 debut = TJetBase::NbValidations();
    constexpr int NbEcritures = 6;
    for (int e = 0; e < NbEcritures; ++e) {
        ASSERT_EQ(Init(), eeOk);
        DixLignes();
        ASSERT_EQ(G->Valider(false), eeOk);
    }
    AttendreTravailleur();
    const quint64 validations = TJetBase::NbValidations() - debut - Lectures;
    TThreadBalanceCpt::SurEtape = nullptr;
    ASSERT_EQ(Vues.size(), size_t(NbEcritures));
    for (int e = 1; e < NbEcritures; ++e)
        EXPECT_EQ(Vues[size_t(e)], QStringLiteral("%1/0").arg(15 * e)) << "entry " << e;
    EXPECT_EQ(validations, quint64(NbEcritures + Lots.load()));
    EXPECT_GE(Lots.load(), 1);
    EXPECT_EQ(Balance("607000"), QStringLiteral("%1/0").arg(15 * NbEcritures));
    EXPECT_EQ(Balance("401100"), QStringLiteral("0/%1").arg(15 * NbEcritures));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

// An entry that took the movements owed and is then rolled back gives them back: they are
// applied once, by the next entry's commit or by the worker, never lost nor counted twice.
TEST_F(TransactionEcritureTravailleur, EcritureAnnuleeRendLesMouvementsDus)
{
    ASSERT_EQ(Init(), eeOk);
    DixLignes();
    ASSERT_EQ(G->Valider(false), eeOk);
    // The second entry fails just before its commit, the first one's movements in its transaction.
    TThreadBalanceCpt::SurEtape = [](const QString& Etape) {
        if (Etape == QLatin1String("Ecriture"))
            throw EGestion(QStringLiteral("validation refusée"));
    };
    ASSERT_EQ(Init(), eeOk);
    DixLignes();
    EXPECT_THROW(G->Valider(false), EGestion);
    SuivreEcritures();
    ASSERT_EQ(Init(), eeOk);
    DixLignes();
    ASSERT_EQ(G->Valider(false), eeOk);
    AttendreTravailleur();
    TThreadBalanceCpt::SurEtape = nullptr;
    // The third entry's commit holds the first one's movements, whoever applied them.
    ASSERT_EQ(Vues.size(), 1u);
    EXPECT_EQ(Vues[0], QStringLiteral("15/0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("20"));
    EXPECT_EQ(Balance("607000"), QStringLiteral("30/0"));
    EXPECT_EQ(Balance("401100"), QStringLiteral("0/30"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_RECALCULER_BALANCE FROM PARAMETRE")), QStringLiteral("N"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

// ---- The simulation entries looked for once per entry ----

// The review after the year (a movement of the year then asks whether the dossier holds
// simulation entries, for PAR_INIT_ECR_SIMU). Inside an entry's transaction the answer "none" is
// read once; a header the entry writes with a simulation reference, or an entry another
// connection committed before the next entry, is still seen.
struct TCasSimulation {
    std::string Nom;
    QString RefCreation;       // the entry's reference when it begins
    QString RefModification;   // given after its first line (empty: not changed)
    bool AutreConnexion;       // a simulation entry committed by another connection after a first entry
    bool Attendu;              // PAR_INIT_ECR_SIMU once the entry is validated
};
KWE_CAS_NOMME(TCasSimulation, Nom)

class SimulationEcriture : public TransactionEcriture, public ::testing::WithParamInterface<TCasSimulation> {
protected:
    SimulationEcriture()
    {
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = DATESERIAL(2023, 4, 30), "
                                                                  "PAR_INIT_ECR_SIMU = FALSE"));
        DataModuleBDDCompta()->TablePARAMETRE()->Close();
        DataModuleBDDCompta()->TablePARAMETRE()->Open();
    }
    void Ligne(const char* Compte, Currency Debit, Currency Credit)
    {
        ASSERT_EQ(G->_AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Ligne"), Debit, Credit,
                                   QString::fromLatin1(Compte), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                   QString(), QString(), false, Currency(), QString(), QString()),
                  eeOk);
    }
    TErreurEcriture Debuter(const QString& Ref)
    {
        return G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, Ref, QString(), TEcrStatut::tesDefaut,
                               0, 0);
    }
};

TEST_P(SimulationEcriture, LeMarqueurSuitLesEcrituresDeSimulation)
{
    const TCasSimulation& c = GetParam();
    if (c.AutreConnexion) {
        ASSERT_EQ(Debuter(QString()), eeOk);
        Ligne("607000", Currency(10), Currency());
        Ligne("401100", Currency(), Currency(10));
        ASSERT_EQ(G->Valider(false), eeOk);
        ExecuterSurFichier(FBanc.BaseDossier().Fichier(),
                           "INSERT INTO ECRITURE (ECR_ANNEE, ECR_MOIS, ECR_MON, JNL_CODE, ECR_REF) VALUES (2022, 7, 'E', "
                           "'OD', 'SIMU_REP')");
    }
    ASSERT_EQ(Debuter(c.RefCreation), eeOk);
    Ligne("607000", Currency(100), Currency());
    if (!c.RefModification.isEmpty())
        ASSERT_EQ(G->ModifierEcriture(2022, 6, QStringLiteral("OD"), false, c.RefModification, QString(), 0), eeOk);
    Ligne("401100", Currency(), Currency(100));
    ASSERT_EQ(G->Valider(false), eeOk);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT PAR_INIT_ECR_SIMU FROM PARAMETRE")), c.Attendu ? QStringLiteral("Vrai") : QStringLiteral("Faux"));
    EXPECT_EQ(Balance("607000"), c.AutreConnexion ? QStringLiteral("110/0") : QStringLiteral("100/0"));
}

INSTANTIATE_TEST_SUITE_P(
    Simulation, SimulationEcriture,
    ::testing::Values(TCasSimulation{"SansSimulation", QString(), QString(), false, false},
                      TCasSimulation{"ReferenceALaCreation", QStringLiteral("SIMU_REP"), QString(), false, true},
                      TCasSimulation{"ReferenceEnMinusculesALaCreation", QStringLiteral("simu_ext"), QString(), false, true},
                      TCasSimulation{"ReferenceDonneeApresLaPremiereLigne", QStringLiteral("REF1"), QStringLiteral("SIMU_EXT"),
                                     false, true},
                      TCasSimulation{"EcritureDUneAutreConnexionAvantLEcriture", QString(), QString(), true, true}),
    kwetest::NomDuCas());

}  // namespace
