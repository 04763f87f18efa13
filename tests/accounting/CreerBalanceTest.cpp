// The rebuild of the whole balance on real files, over a small period builder that sums the entry
// lines of each period asked: the same totals as the movements added one by one, the rows of
// the accounts of the archives and of the history kept, the stale rows deleted, the pending
// de-revisions applied then emptied, the used accounts marked active, and a failure reported
// with the semaphore released.
// Dossier 01 D1: N runs from 01/07/2023 to 30/06/2024.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"

#include "common/U_Semaphore.h"
#include "common/U_TableMemBalArc.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "tests/accounting/BancCompta.h"
#include "tests/accounting/ConstructeurLignes.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace {

using kwecompta::TBancCompta;
using kwecompta::TConstructeurLignes;

QString Valeur(const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

void Executer(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }

QString Date(TDateTime D) { return KWEValSQLJet::Dialecte().LaDate(D); }

// The dossier's accounts besides those of the fixture: a client, a supplier, an expense and a
// revenue account, 455000 only in the history, none of them marked used yet.
class CreerBalanceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FBanc = std::make_unique<TBancCompta>(kwecompta::DescriptionComptaCabinetCycles(),
                                              kwecompta::DescriptionComptaDossierBalance());
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        for (const char* code : {"CDUPONT", "FMARTIN", "601000", "706000", "455000", "121000"})
            Executer(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL, CPT_ACT) VALUES (\"%1\", \"Compte\", FALSE, \"N\")")
                         .arg(QString::fromLatin1(code)));
        Executer(QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"N\""));
        Executer(QStringLiteral("INSERT INTO HISTO_LIGNE_ECRITURE (LE_CODE, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV) "
                                "VALUES (1, \"455000\", 10, 0)"));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE()});
        FConstructeur = std::make_shared<TConstructeurLignes>();
        DefinirConstructeurBalancePeriodes(FConstructeur);
    }
    void TearDown() override
    {
        DefinirConstructeurBalancePeriodes(nullptr);
        FBanc.reset();
    }
    void FixerDateRevision(TDateTime D)
    {
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1").arg(Date(D)));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    }
    // One entry line (under an entry of its own, in the purchases journal), and the same movement
    // added to the balance as the entry builders add it.
    void Ligne(const char* Compte, double Debit, double Credit, TDateTime D)
    {
        int annee, mois, jour;
        DecodeDate(D, annee, mois, jour);
        ++FNbLignes;
        Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) "
                                "VALUES (%1, %2, %3, \"AC\", \"P%1\")")
                     .arg(FNbLignes)
                     .arg(annee)
                     .arg(mois));
        Executer(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DATE, LE_DEB_PIV, "
                                "LE_CRE_PIV) VALUES (%1, %1, %2, \"%3\", %4, %5, %6)")
                     .arg(FNbLignes)
                     .arg(jour)
                     .arg(QString::fromLatin1(Compte), Date(D), KWEValSQL::Monnaie(Currency::FromDouble(Debit)),
                          KWEValSQL::Monnaie(Currency::FromDouble(Credit))));
        DataModuleBDDCompta()->MAJBalance({.CptCode = QString::fromLatin1(Compte),
                                           .Debit = Currency::FromDouble(Debit),
                                           .Credit = Currency::FromDouble(Credit), .DateEcr = D,
                                           .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
    }
    std::unique_ptr<TBancCompta> FBanc;
    std::shared_ptr<TConstructeurLignes> FConstructeur;
    int FNbLignes = 0;
};

// ---- The same totals as movement by movement, by review mode ----

struct TCasRevision {
    const char* Nom;
    TDateTime DateRevision;
    // The review periods the builder is asked for ("" for an empty one).
    const char* Periode2;
    const char* Periode3;
};

void PrintTo(const TCasRevision& c, std::ostream* os) { *os << c.Nom; }

QString TextePeriode(const TPeriode& p)
{
    if (p.Deb == TDateTime(0))
        return QString();
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), p.Deb) + QLatin1Char('-') + FormatDateTime(QStringLiteral("dd/mm/yyyy"), p.Fin);
}

class CreerBalanceParRevision : public CreerBalanceFixture, public ::testing::WithParamInterface<TCasRevision> {};

TEST_P(CreerBalanceParRevision, LaBalanceReconstruiteEgaleLesMouvementsAjoutesUnAUn)
{
    FixerDateRevision(GetParam().DateRevision);
    // The balance emptied, then the entries of N and N+1 on both sides of each cut date.
    Executer(QStringLiteral("DELETE * FROM BALANCE"));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    Ligne("601000", 100, 0, EncodeDate(2023, 7, 1));
    Ligne("CDUPONT", 250.5, 0, EncodeDate(2023, 12, 31));
    Ligne("706000", 0, 250.5, EncodeDate(2024, 1, 1));
    Ligne("601000", 0, 30, EncodeDate(2024, 6, 30));
    Ligne("FMARTIN", 0, 70.25, EncodeDate(2024, 7, 1));
    Ligne("601000", 70.25, 0, EncodeDate(2024, 8, 31));
    Ligne("CDUPONT", 0, 12, EncodeDate(2024, 9, 1));
    Ligne("512000", 12, 100, EncodeDate(2025, 3, 15));
    Ligne("CDUPONT", -250.5, 0, EncodeDate(2023, 12, 31));
    const QStringList comptes{QStringLiteral("601000"), QStringLiteral("CDUPONT"), QStringLiteral("706000"),
                              QStringLiteral("FMARTIN"), QStringLiteral("512000")};
    std::map<QString, QString> attendus;
    for (const QString& c : comptes)
        attendus[c] = kwecompta::TotauxBalance(c);
    // Totals gone wrong and a row no account justifies: the rebuild puts both right.
    Executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = 12345, BAL_CRE_NP1_REV = 1, CPT_CATEG = \"X\""));
    Executer(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, BAL_DEB_N) VALUES (\"999999\", \"G\", 5)"));

    DataModuleBDDCompta()->CreerBalance();

    for (const QString& c : comptes)
        EXPECT_EQ(kwecompta::TotauxBalance(c), attendus[c]) << c.toStdString();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE = \"999999\"")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"CDUPONT\"")), QStringLiteral("C"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"FMARTIN\"")), QStringLiteral("F"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"601000\"")), QStringLiteral("G"));
    // What the builder was asked: N, the 24 months after it, and the review's periods.
    ASSERT_EQ(FConstructeur->Appels, 1);
    const TParametresBalancePeriodes& d = FConstructeur->Demande;
    EXPECT_EQ(TextePeriode(d.Periodes[0]), QStringLiteral("01/07/2023-30/06/2024"));
    EXPECT_EQ(TextePeriode(d.Periodes[1]), QStringLiteral("01/07/2024-01/07/2026"));
    EXPECT_EQ(TextePeriode(d.Periodes[2]), QString::fromLatin1(GetParam().Periode2));
    EXPECT_EQ(TextePeriode(d.Periodes[3]), QString::fromLatin1(GetParam().Periode3));
    EXPECT_EQ(TextePeriode(d.Periodes[4]), QString());
    EXPECT_TRUE(d.IgnorerBalanceArchiveeSurN);
    EXPECT_TRUE(d.ForcerCalculBalance);
    EXPECT_FALSE(d.SimulANouveauNp1);
    EXPECT_EQ(d.MonnaieBal, QLatin1Char('N'));
    EXPECT_FALSE(d.CollectifsG);
    EXPECT_FALSE(d.CollectifsCF);
    EXPECT_TRUE(d.DetailCF);
    EXPECT_EQ(d.Fourchettes[0].Deb, QStringLiteral("C"));
    EXPECT_EQ(d.Fourchettes[2].Fin, QStringLiteral("999999999999"));
    EXPECT_TRUE(DataModuleBDDCompta()->RafraichirTableauAccueil);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

// The period balance that the accounting start-up registers gives the rebuild the same totals as
// the small builder of these tests, on the same entries.
TEST_P(CreerBalanceParRevision, LeCalculDesPeriodesDuModuleDonneLaMemeBalance)
{
    FixerDateRevision(GetParam().DateRevision);
    Executer(QStringLiteral("DELETE * FROM BALANCE"));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    Ligne("601000", 100, 0, EncodeDate(2023, 7, 1));
    Ligne("CDUPONT", 250.5, 0, EncodeDate(2023, 12, 31));
    Ligne("706000", 0, 250.5, EncodeDate(2024, 1, 1));
    Ligne("601000", 0, 30, EncodeDate(2024, 6, 30));
    Ligne("FMARTIN", 0, 70.25, EncodeDate(2024, 7, 1));
    Ligne("601000", 70.25, 0, EncodeDate(2024, 8, 31));
    Ligne("CDUPONT", 0, 12, EncodeDate(2024, 9, 1));
    Ligne("512000", 12, 100, EncodeDate(2025, 3, 15));
    const QStringList comptes{QStringLiteral("601000"), QStringLiteral("CDUPONT"), QStringLiteral("706000"),
                              QStringLiteral("FMARTIN"), QStringLiteral("512000"), QStringLiteral("455000")};
    DataModuleBDDCompta()->CreerBalance();
    ASSERT_EQ(FConstructeur->Appels, 1);
    std::map<QString, QString> attendus;
    for (const QString& c : comptes)
        attendus[c] = kwecompta::TotauxBalance(c);
    // Not a comparison of empty balances.
    ASSERT_NE(attendus[QStringLiteral("601000")], QStringLiteral("0/0 0/0 | 0/0 0/0"));

    Executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = 12345, BAL_CRE_NP1_REV = 1"));
    InitialiserComptabilite();
    ASSERT_NE(ConstructeurBalancePeriodes(), nullptr);
    ASSERT_NE(ConstructeurBalancePeriodes(), std::static_pointer_cast<IConstructeurBalancePeriodes>(FConstructeur));
    DataModuleBDDCompta()->CreerBalance();

    EXPECT_EQ(FConstructeur->Appels, 1);
    for (const QString& c : comptes)
        EXPECT_EQ(kwecompta::TotauxBalance(c), attendus[c]) << c.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Revision, CreerBalanceParRevision,
    ::testing::Values(TCasRevision{"RevisionEnCoursAuMilieuDeN", EncodeDate(2023, 12, 31), "01/07/2023-31/12/2023",
                                   "01/01/2024-01/01/2026"},
                      TCasRevision{"RevisionApresLExercice", EncodeDate(2024, 8, 31), "01/07/2024-31/08/2024",
                                   "01/09/2024-01/09/2026"},
                      TCasRevision{"RevisionAvantN", EncodeDate(2022, 12, 31), "", ""}),
    [](const ::testing::TestParamInfo<TCasRevision>& i) { return std::string(i.param.Nom); });

// ---- Accounts kept, activated, de-revised ----

TEST_F(CreerBalanceFixture, UnCompteSeulementDansLHistoriqueGardeUneLigneNulleEtDevientActif)
{
    Ligne("601000", 100, 0, EncodeDate(2023, 9, 1));
    DataModuleBDDCompta()->CreerBalance();
    EXPECT_EQ(kwecompta::TotauxBalance(QStringLiteral("455000")), QStringLiteral("0/0 0/0 | 0/0 0/0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"455000\"")), QStringLiteral("G"));
    // The archive's account keeps its row too; its totals are those of its entries (none).
    EXPECT_EQ(kwecompta::TotauxBalance(QStringLiteral("512000")), QStringLiteral("0/0 0/0 | 0/0 0/0"));
    auto actif = [](const char* Code) {
        return Valeur(QStringLiteral("SELECT CPT_ACT FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(QString::fromLatin1(Code)));
    };
    EXPECT_EQ(actif("455000"), QStringLiteral("O"));
    EXPECT_EQ(actif("601000"), QStringLiteral("O"));
    EXPECT_EQ(actif("512000"), QStringLiteral("O"));
    // No movement, no archive, no history: left as it was, and no row.
    EXPECT_EQ(actif("471000"), QStringLiteral("N"));
    EXPECT_EQ(kwecompta::TotauxBalance(QStringLiteral("471000")), QStringLiteral("<aucune ligne>"));
    // The rows of the fixture that no account justifies are gone, the others classified by cycle.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE = \"408000\"")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CATEG = \" \"")), QStringLiteral("0"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT CYC_CODE FROM BALANCE WHERE CPT_CODE = \"455000\"")), QStringLiteral("A"));
    // The module's tables show the rebuilt balance.
    TKWETable* comptes = DataModuleBDDCompta()->TableCOMPTE();
    ASSERT_TRUE(comptes->FindKey({Variant(QStringLiteral("455000"))}));
    EXPECT_EQ(comptes->FieldByName(QStringLiteral("CPT_ACT"))->AsString(), QStringLiteral("O"));
    TKWETable* balance = DataModuleBDDCompta()->TableBALANCEBrute();
    ASSERT_TRUE(balance->FindKey({Variant(QStringLiteral("601000"))}));
    EXPECT_EQ(balance->FieldByName(QStringLiteral("BAL_DEB_N"))->AsCurrency(), Currency(100));
}

TEST_F(CreerBalanceFixture, LesRevisionsDefaitesRemettentLesVisasPuisSontVidees)
{
    // 121000 reviewed for N and N+1, 601000 reviewed for N+1 only; de-revised: 121000 for N,
    // 601000 for N+1. A simulation entry is in the dossier.
    Ligne("121000", 0, 10, EncodeDate(2023, 9, 1));
    Ligne("601000", 10, 0, EncodeDate(2023, 9, 1));
    Executer(QStringLiteral("UPDATE BALANCE SET BAL_REV = \"O\", COL_CODE_REV = \"JM\", COL_CODE_SUP = \"SUP1\", "
                            "BAL_REV_NP1 = \"O\", COL_CODE_REV_NP1 = \"JM\", COL_CODE_SUP_NP1 = \"SUP2\" "
                            "WHERE CPT_CODE = \"121000\" OR CPT_CODE = \"601000\""));
    Executer(QStringLiteral("INSERT INTO COMPTE_DEREVISE (CPT_CODE, CD_N, CD_NP1) VALUES (\"121000\", TRUE, FALSE)"));
    Executer(QStringLiteral("INSERT INTO COMPTE_DEREVISE (CPT_CODE, CD_N, CD_NP1) VALUES (\"601000\", FALSE, TRUE)"));
    Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_REF) VALUES (1000, \"SIMU_1\")"));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE_DEREVISE()});

    DataModuleBDDCompta()->CreerBalance();

    auto visas = [](const char* Code) {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT BAL_REV, COL_CODE_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_REV_NP1, "
                                                     "COL_CODE_SUP_NP1 FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                          .arg(QString::fromLatin1(Code)));
        QStringList v;
        for (int i = 0; i < 6; ++i)
            v << q->Fields()[i]->AsString().trimmed();
        return v.join(QLatin1Char('/'));
    };
    EXPECT_EQ(visas("121000"), QStringLiteral("N///O/JM/SUP2"));
    EXPECT_EQ(visas("601000"), QStringLiteral("O/JM/SUP1/N//"));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE_DEREVISE")), QStringLiteral("0"));
    EXPECT_EQ(DataModuleBDDCompta()->TableCOMPTE_DEREVISE()->RecordCount(), 0);
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT PAR_INIT_ECR_SIMU FROM PARAMETRE"));
    EXPECT_TRUE(q->Fields()[0]->AsBoolean());
}

// ---- Failures ----

// Keeps the errors the waiting window hands over instead of showing them.
struct TErreursRecues : TGestionnaireErreurs {
    QStringList* Messages;
    explicit TErreursRecues(QStringList* m) : Messages(m) {}
    void Traiter(const std::exception& E) override { Messages->append(EKWEException::MessageDe(E)); }
};

class CreerBalanceEchec : public CreerBalanceFixture {
protected:
    void SetUp() override
    {
        CreerBalanceFixture::SetUp();
        DefinirGestionnaireErreurs(std::make_unique<TErreursRecues>(&FMessages));
    }
    void TearDown() override
    {
        DefinirGestionnaireErreurs(nullptr);
        CreerBalanceFixture::TearDown();
    }
    QStringList FMessages;
};

TEST_F(CreerBalanceEchec, UneErreurEnCoursDeRouteEstSignaleeEtLeSemaphoreLibere)
{
    // The history table is gone: the rebuild fails while it holds the semaphore.
    Executer(QStringLiteral("DROP TABLE HISTO_LIGNE_ECRITURE"));
    EXPECT_THROW(DataModuleBDDCompta()->CreerBalance(), EAbort);
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].startsWith(QStringLiteral("Erreur lors de la création de la balance !\r\n\r\n(")))
        << FMessages[0].toStdString();
    EXPECT_TRUE(FMessages[0].endsWith(QLatin1Char(')')));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
    // The next movement goes through.
    DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("512000"), .Debit = Currency(1),
                                       .Credit = Currency(), .DateEcr = EncodeDate(2023, 9, 1),
                                       .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
}

TEST_F(CreerBalanceEchec, LeCalculDesPeriodesEnEchecEtLeSemaphoreTenuNeChangentRien)
{
    const QString avant = kwecompta::TotauxBalance(QStringLiteral("512000"));
    FConstructeur->Echec = QStringLiteral("Calcul impossible");
    EXPECT_THROW(DataModuleBDDCompta()->CreerBalance(), EAbort);
    FConstructeur->Echec.clear();
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 0, 1));
    EXPECT_THROW(DataModuleBDDCompta()->CreerBalance(), EAbort);
    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    ASSERT_EQ(FMessages.size(), 2);
    EXPECT_EQ(FMessages[0], QStringLiteral("Erreur lors de la création de la balance !\r\n\r\n(Calcul impossible)"));
    EXPECT_EQ(FMessages[1], QStringLiteral("Erreur lors de la création de la balance !\r\n\r\n(La balance est en cours de "
                                           "mise à jour sur un autre poste !)"));
    EXPECT_EQ(kwecompta::TotauxBalance(QStringLiteral("512000")), avant);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CATEG = \" \"")), QStringLiteral("0"));
}

// ---- A rebuild killed at each of its steps ----

// The rows of BALANCE, one text each, in account order.
QStringList LignesBalance()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT CPT_CODE, CPT_CATEG, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1, "
                                                 "BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, BAL_CRE_NP1_REV FROM BALANCE "
                                                 "ORDER BY CPT_CODE"));
    QStringList lignes;
    for (; !q->Eof(); q->Next()) {
        QStringList l;
        for (int i = 0; i < q->FieldCount(); ++i)
            l << (i < 2 ? q->Fields()[i]->AsString() : KWEValSQL::Monnaie(q->Fields()[i]->AsCurrency()));
        lignes << l.join(QLatin1Char(' '));
    }
    return lignes;
}

// The rebuilding workstation: the first one's dossier file, a rebuild that kills its own process
// at the step named by the environment.
KWE_PROCESSUS_ENFANT(CreerBalanceTuee)
{
    try {
        TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance());
        DataModuleBDDCompta()->OuvrirCommun(false);
        kwecompta::LierPoste(qEnvironmentVariable("KWE_BALANCE_FICHIER"), QString());
        DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
        const QString arret = qEnvironmentVariable("KWE_BALANCE_ARRET");
        DataModuleBDDCompta()->SurEtapeCreerBalance = [arret](const QString& Etape) {
            if (Etape == arret)
                ::raise(SIGKILL);
        };
        DataModuleBDDCompta()->CreerBalance();
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 2;   // the step was never reached
}

struct TPointArret {
    const char* Etape;
    bool Validee;   // the new totals were committed before the kill
};

void PrintTo(const TPointArret& p, std::ostream* os) { *os << p.Etape; }

class CreerBalanceTuee : public CreerBalanceFixture, public ::testing::WithParamInterface<TPointArret> {};

TEST_P(CreerBalanceTuee, LaBalanceResteEntiereEtLaReconstructionSuivanteEgaleLesLignes)
{
    Executer(QStringLiteral("DELETE * FROM BALANCE"));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute()});
    Ligne("601000", 100, 0, EncodeDate(2023, 7, 1));
    Ligne("CDUPONT", 250.5, 0, EncodeDate(2023, 12, 31));
    Ligne("706000", 0, 350.5, EncodeDate(2024, 1, 1));
    Ligne("601000", 0, 30, EncodeDate(2024, 8, 31));
    const QStringList comptes{QStringLiteral("601000"), QStringLiteral("CDUPONT"), QStringLiteral("706000")};
    std::map<QString, QString> attendus;
    for (const QString& c : comptes)
        attendus[c] = kwecompta::TotauxBalance(c);
    // A total gone wrong, which the rebuild is asked to put right.
    Executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = 12345 WHERE CPT_CODE = \"601000\""));
    const QStringList avant = LignesBalance();

    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("CreerBalanceTuee"));
    env.insert(QStringLiteral("KWE_BALANCE_FICHIER"), FBanc->BaseDossier().Fichier());
    env.insert(QStringLiteral("KWE_BALANCE_ARRET"), QString::fromLatin1(GetParam().Etape));
    fils.setProcessEnvironment(env);
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(fils.waitForFinished(120000));
    ASSERT_EQ(fils.exitStatus(), QProcess::CrashExit) << fils.readAll().toStdString();

    if (GetParam().Validee) {
        for (const QString& c : comptes)
            EXPECT_EQ(kwecompta::TotauxBalance(c), attendus[c]) << c.toStdString();
    } else {
        // Nothing of the interrupted rebuild is left: neither zeroed totals nor unconfirmed rows.
        EXPECT_EQ(LignesBalance(), avant);
    }
    // The next balance update is not held back by the dead holder's semaphore (a holder of this
    // workstation whose process is gone is cleared at once, within the update's own wait)...
    QElapsedTimer chrono;
    chrono.start();
    DataModuleBDDCompta()->MAJBalance({.CptCode = QStringLiteral("706000"), .Debit = Currency(),
                                       .Credit = Currency(), .DateEcr = EncodeDate(2024, 1, 1),
                                       .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
    EXPECT_LT(chrono.elapsed(), 2000);
    // ... and the next rebuild (the opening asks for it again) gives the lines.
    DataModuleBDDCompta()->CreerBalance();
    for (const QString& c : comptes)
        EXPECT_EQ(kwecompta::TotauxBalance(c), attendus[c]) << c.toStdString();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Etapes, CreerBalanceTuee,
                         ::testing::Values(TPointArret{"Semaphore", false}, TPointArret{"Transaction", false},
                                           TPointArret{"Calcul", false}, TPointArret{"RemiseAZero", false},
                                           TPointArret{"Totaux", false}, TPointArret{"ComptesActifs", false},
                                           TPointArret{"Validee", true}),
                         [](const ::testing::TestParamInfo<TPointArret>& i) { return std::string(i.param.Etape); });

}   // namespace
