// Review visas of the memory entry builder's accounts on a real dossier base: the reset once an
// entry changed the accounts, and the check that none of the entry's accounts is supervised.
// Year N from 01/03/2022 to 28/02/2023; the balance rows of the fixture (120000 supervised in N
// by SUP1, 121000 and 401100 reviewed in N) plus 607000 and 408000 below.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

class VisasLocaux : public ::testing::Test {
protected:
    VisasLocaux() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        for (const char* sql :
             {"UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), PAR_SAISIE_SUPERV = \"N\"",
              "INSERT INTO BALANCE (CPT_CODE, CYC_CODE, BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1) VALUES "
              "(\"607000\", \"B\", \"O\", \"\", \"O\", \"SUP2\")",
              "INSERT INTO BALANCE (CPT_CODE, CYC_CODE, BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1) VALUES "
              "(\"408000X\", \"A\", \"N\", \"\", \"N\", \"\")",
              "UPDATE BALANCE SET BAL_REV_NP1 = \"O\", COL_CODE_SUP_NP1 = \"SUP2\", CYC_CODE = \"A\" WHERE CPT_CODE = "
              "\"121000\" OR CPT_CODE = \"401100\"",
              "UPDATE CYCLE_VAL_SURV SET CYC_CODE_VAL_NP1 = \"JM\", CYC_CODE_SURV_NP1 = \"SUP2\"",
              "UPDATE CYCLE_VAL_SURV SET CYC_CODE_VAL = \"JM\", CYC_CODE_SURV = \"SUP1\"",
              "INSERT INTO CYCLE_VAL_SURV (CYC_CODE, CYC_CODE_VAL, CYC_CODE_SURV, CYC_CODE_VAL_NP1, CYC_CODE_SURV_NP1) "
              "VALUES (\"L\", \"JM\", \"SUP1\", \"JM\", \"SUP2\")"})
            TBancCompta::Executer(FBanc.BaseDossier(), QString::fromUtf8(sql));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        // Rows the dossier's opening may have read before the statements above.
        for (TKWETable* t : {DataModuleBDDCompta()->TableCYCLE_VAL_SURV(), DataModuleBDDCompta()->TableBALANCEBrute()})
            if (t->Active())
                t->Refresh();
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
    }
    void Sql(const QString& Texte)
    {
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Texte);
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableBALANCEBrute()});
    }
    void FixerDateRevision(TDateTime Date)
    {
        Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1").arg(KWEValSQLJet::Dialecte().LaDate(Date)));
    }
    QString Valeur(const QString& Texte)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Texte);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString().trimmed();
    }
    // "BAL_REV COL_CODE_SUP / BAL_REV_NP1 COL_CODE_SUP_NP1" of the account's row.
    QString Visas(const char* Compte)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1 FROM "
                                                     "BALANCE WHERE CPT_CODE = \"%1\"")
                                          .arg(QString::fromLatin1(Compte)));
        return QStringLiteral("%1 %2 / %3 %4")
            .arg(q->Fields()[0]->AsString(), q->Fields()[1]->AsString().trimmed(), q->Fields()[2]->AsString(),
                 q->Fields()[3]->AsString().trimmed());
    }
    // "CYC_CODE_VAL CYC_CODE_SURV / CYC_CODE_VAL_NP1 CYC_CODE_SURV_NP1" of the cycle.
    QString Cycle(const char* Code)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT CYC_CODE_VAL, CYC_CODE_SURV, CYC_CODE_VAL_NP1, "
                                                     "CYC_CODE_SURV_NP1 FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"%1\"")
                                          .arg(QString::fromLatin1(Code)));
        return QStringLiteral("%1 %2 / %3 %4")
            .arg(q->Fields()[0]->AsString().trimmed(), q->Fields()[1]->AsString().trimmed(),
                 q->Fields()[2]->AsString().trimmed(), q->Fields()[3]->AsString().trimmed());
    }
    static TLigneEcriture L(const char* Compte, int Jour)
    {
        TLigneEcriture l;
        l.CPT_CODE = QString::fromLatin1(Compte);
        l.LE_JOUR = uint8_t(Jour);
        return l;
    }
    // An entry of the IN mode (no memory rows) on the accounts given, in year/month.
    void Entree(int Annee, int Mois, const std::vector<const char*>& Comptes)
    {
        G->SetFichierIN(FBanc.Racine() + QStringLiteral("/ECR.IN"));
        G->SetControles(false);
        ASSERT_EQ(G->InitEcriture(Annee, uint8_t(Mois), QLatin1Char('E'), QStringLiteral("OD"), false, QString(),
                                  QString(), TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const char* c : Comptes)
            ASSERT_EQ(G->_AjouterLigne(5, QString(), QString(), QString(), Currency(1), Currency(),
                                       QString::fromLatin1(c), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
    }
    TBancCompta FBanc;
    std::unique_ptr<TGenererEcritureLocale> G;
};

// ---- Visa reset ----

TEST_F(VisasLocaux, CompteSansVisaNiLigneNiCycleTouche)
{
    FixerDateRevision(EncodeDate(2023, 5, 31));
    G->RazVisasRevComptes(2022, 6, {L("408000X", 5)});
    EXPECT_EQ(Visas("408000X"), QStringLiteral("N  / N "));
    EXPECT_EQ(Cycle("A"), QStringLiteral("JM SUP1 / JM SUP2"));
}

TEST_F(VisasLocaux, RevisionApresNUneChargeDeNFaitTomberLesVisasNPlusUnDesComptes12)
{
    FixerDateRevision(EncodeDate(2023, 5, 31));
    G->RazVisasRevComptes(2022, 6, {L("607000", 5)});
    // Its own N visa and its cycle's N validation go; its N+1 visas stay.
    EXPECT_EQ(Visas("607000"), QStringLiteral("N  / O SUP2"));
    EXPECT_EQ(Cycle("B"), QStringLiteral("  / JM SUP2"));
    // Every account 12 loses its N+1 visas, the cycle of the accounts 12 its N+1 validation.
    EXPECT_EQ(Visas("121000"), QStringLiteral("O  / N "));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE LIKE \"12*\" AND BAL_REV_NP1 = \"O\"")),
              QStringLiteral("0"));
    const QByteArray cycle12 = DataModuleBDDCompta()->RecupererCycleCompte12().toLatin1();
    EXPECT_EQ(Cycle(cycle12.constData()), QStringLiteral("JM SUP1 /  "));
    // Account 401100 is no account 12.
    EXPECT_EQ(Visas("401100"), QStringLiteral("O  / O SUP2"));
}

TEST_F(VisasLocaux, RevisionApresNUnCompteDeBilanDeNPerdSesVisasNPlusUn)
{
    FixerDateRevision(EncodeDate(2023, 5, 31));
    G->RazVisasRevComptes(2022, 6, {L("401100", 5)});
    EXPECT_EQ(Visas("401100"), QStringLiteral("N  / N "));
    EXPECT_EQ(Cycle("A"), QStringLiteral("  /  "));
    EXPECT_EQ(Visas("121000"), QStringLiteral("O  / O SUP2"));
}

TEST_F(VisasLocaux, LigneApresLaCoupureSansRevisionApresNLaisseLesVisas)
{
    // Review in progress up to 30/09/2022: a line of October stays reviewed.
    FixerDateRevision(EncodeDate(2022, 9, 30));
    G->RazVisasRevComptes(2022, 10, {L("401100", 5)});
    EXPECT_EQ(Visas("401100"), QStringLiteral("O  / O SUP2"));
    EXPECT_EQ(Cycle("A"), QStringLiteral("JM SUP1 / JM SUP2"));
}

TEST_F(VisasLocaux, CompteSansLigneDeBalanceLeveApresLesLignesPrecedentesQueLeModuleMontre)
{
    FixerDateRevision(EncodeDate(2023, 5, 31));
    try {
        G->RazVisasRevComptes(2022, 6, {L("401100", 5), L("999999", 5), L("121000", 5)});
        FAIL() << "compte inconnu accepté";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compte \"999999\" non trouvé !"));
    }
    EXPECT_EQ(Visas("401100"), QStringLiteral("N  / N "));
    EXPECT_EQ(Visas("121000"), QStringLiteral("O  / O SUP2"));
    // The module's balance table shows what was written before the failure.
    TKWETable* balance = DataModuleBDDCompta()->TableBALANCEBrute();
    ASSERT_TRUE(balance->FindKey({Variant(QStringLiteral("401100"))}));
    EXPECT_EQ(balance->FieldByName(QStringLiteral("BAL_REV_NP1"))->AsString(), QStringLiteral("N"));
    EXPECT_TRUE(balance->FieldByName(QStringLiteral("COL_CODE_SUP_NP1"))->AsString().trimmed().isEmpty());
}

// ---- Supervision check ----

TEST_F(VisasLocaux, SaisieSuperviseeLaisseToutPasserSansLireLaBalance)
{
    Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_SUPERV = \"O\""));
    FixerDateRevision(EncodeDate(2023, 5, 31));
    Entree(2022, 6, {"120000"});
    DataModuleBDDCompta()->TableBALANCEBrute()->Close();
    kwetest::RepondeurBoites r;
    EXPECT_FALSE(G->ControlerCompteSupervise(0, true));
    EXPECT_FALSE(DataModuleBDDCompta()->TableBALANCEBrute()->Active());
    EXPECT_TRUE(r.Messages.isEmpty());
}

struct TCasSupervision {
    const char* Nom;
    int Annee, Mois;
    const char* Compte;
    bool Attendu;
};
KWE_CAS_NOMME(TCasSupervision, Nom)

class Supervision : public VisasLocaux, public ::testing::WithParamInterface<TCasSupervision> {};

TEST_P(Supervision, SelonLAnneeEtLeSuperviseur)
{
    const TCasSupervision& c = GetParam();
    FixerDateRevision(EncodeDate(2023, 5, 31));
    Entree(c.Annee, c.Mois, {"408000X", c.Compte});
    {
        kwetest::RepondeurBoites r;
        EXPECT_EQ(G->ControlerCompteSupervise(0, true), c.Attendu);
        EXPECT_EQ(r.Messages, c.Attendu ? QStringList{QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette "
                                                                     "écriture car un compte a été supervisé !")}
                                        : QStringList{});
    }
    kwetest::RepondeurBoites r;
    EXPECT_EQ(G->ControlerCompteSupervise(0, false), c.Attendu);
    EXPECT_TRUE(r.Messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Supervision,
    ::testing::Values(TCasSupervision{"superviseur_n_entree_n", 2022, 6, "120000", true},
                      TCasSupervision{"superviseur_np1_entree_n", 2022, 6, "401100", true},
                      TCasSupervision{"superviseur_n_seul_entree_np1", 2023, 4, "120000", false},
                      TCasSupervision{"superviseur_np1_entree_np1", 2023, 4, "401100", true},
                      TCasSupervision{"mois_fini_apres_la_revision", 2023, 6, "401100", false},
                      TCasSupervision{"compte_sans_ligne_de_balance", 2022, 6, "999999", false}),
    kwetest::NomDuCas());

// The same fixture in a suite of its own: the cases that need a real X server run apart, on the
// run's X display ("...X" suites).
class VisasLocauxX : public VisasLocaux {};

// Under a real X server with a window manager (xcb): the warning is answered with Return through
// the X server, a screenshot of it taken into the test's output folder.
TEST_F(VisasLocauxX, AvertissementDeSupervisionAuClavierX)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    FixerDateRevision(EncodeDate(2023, 5, 31));
    Entree(2022, 6, {"120000"});
    kwecomptax::TBoiteVue vue;
    kwecomptax::RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/locale-compte-supervise.png"),
                                  QStringLiteral("Return"));
    EXPECT_TRUE(G->ControlerCompteSupervise(0, true));
    EXPECT_EQ(vue.Texte, QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car un compte a été "
                                        "supervisé !"));
    EXPECT_EQ(vue.CodeCapture, 0);
}

}  // namespace

// ---- Visa reset in a thread of its own ----

namespace {

class VisasLocauxThread : public VisasLocaux {
protected:
    VisasLocauxThread()
    {
        FAncienneLiaison = TGenererEcritureLocale::DefinirLiaisonBaseVisas(
            [this](TKWEDataBase& Base) { FBanc.BaseDossier().Lier(Base, Base.DatabaseName()); });
    }
    ~VisasLocauxThread() override
    {
        DataModuleBDDCompta()->AttendreTravauxDossier();
        TGenererEcritureLocale::DefinirLiaisonBaseVisas(FAncienneLiaison);
    }
    TGenererEcritureLocale::TLiaisonBaseVisas FAncienneLiaison;
};

}  // namespace

TEST_F(VisasLocauxThread, ThreadSurSesCopiesApresLaFinDuGenerateurAttenduALaFermeture)
{
    FixerDateRevision(EncodeDate(2023, 5, 31));
    Entree(2022, 6, {"401100"});
    G->MajVisasRevCompte();
    // The builder goes away while the thread may still run: the thread has its copies.
    G.reset();
    DataModuleBDDCompta()->AttendreTravauxDossier();
    EXPECT_EQ(Visas("401100"), QStringLiteral("N  / N "));
    EXPECT_EQ(Cycle("A"), QStringLiteral("  /  "));
    // The module's tables are back on their own connection.
    EXPECT_EQ(DataModuleBDDCompta()->TableBALANCEBrute()->DataBase(), DataModuleBDDCompta()->DatabaseD_COMPTA());
    EXPECT_EQ(DataModuleBDDCompta()->TableCYCLE_VAL_SURV()->DataBase(), DataModuleBDDCompta()->DatabaseD_COMPTA());
}

TEST_F(VisasLocauxThread, EchecDuThreadSignaleDansLeJournal)
{
    KWELog::CreerFichierLog(FBanc.Racine(), QStringLiteral("erreurs_visas.rpt"));
    FixerDateRevision(EncodeDate(2023, 5, 31));
    // An account the balance does not hold: the reset stops on it.
    Entree(2022, 6, {"401100", "999999"});
    G->MajVisasRevCompte();
    DataModuleBDDCompta()->AttendreTravauxDossier();
    const QString journal =
        QString::fromLatin1(kwetest::ReadFile(FBanc.Racine() + QStringLiteral("/erreurs_visas.rpt")));
    EXPECT_TRUE(journal.contains(QStringLiteral("MajVisasRevCompte")) && journal.contains(QStringLiteral("999999")))
        << journal.toStdString();
    // The tables are given back after the failure too.
    EXPECT_EQ(DataModuleBDDCompta()->TableBALANCEBrute()->DataBase(), DataModuleBDDCompta()->DatabaseD_COMPTA());
}

// ---- The thread of the visas while the main thread moves the balance ----

// The entry's accounts (a line of June 2022 each, the review going to 31/05/2023), and the visas
// and cycle validations the thread leaves, while the main thread adds twenty movements to the
// same rows: "BAL_REV COL_CODE_SUP / BAL_REV_NP1 COL_CODE_SUP_NP1".
struct TCasVisasPendantLaBalance {
    const char* Nom;
    std::vector<const char*> Comptes;
    const char *Visas401, *Visas607, *Visas121, *CycleA;
};
KWE_CAS_NOMME(TCasVisasPendantLaBalance, Nom)

class VisasPendantLaBalance : public VisasLocauxThread, public ::testing::WithParamInterface<TCasVisasPendantLaBalance> {
protected:
    QString Debit(const char* Compte)
    {
        return Valeur(QStringLiteral("SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(QLatin1String(Compte)));
    }
};

TEST_P(VisasPendantLaBalance, LeThreadEcritSurSaConnexionEtLeModuleLeMontreEnsuite)
{
    const TCasVisasPendantLaBalance& c = GetParam();
    KWELog::CreerFichierLog(FBanc.Racine(), QStringLiteral("erreurs_visas.rpt"));
    FixerDateRevision(EncodeDate(2023, 5, 31));
    Entree(2022, 6, c.Comptes);
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    for (const char* compte : {"401100", "607000"})
        dm->MAJBalance({.CptCode = QString::fromLatin1(compte), .DateEcr = EncodeDate(2022, 6, 1),
                        .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
    const double avant401 = Debit("401100").toDouble(), avant607 = Debit("607000").toDouble();
    // The thread starts its reset once the main thread is moving the balance.
    std::promise<void> mouvements;
    std::shared_future<void> partez = mouvements.get_future().share();
    TGenererEcritureLocale::DefinirLiaisonBaseVisas([this, partez](TKWEDataBase& Base) {
        partez.wait_for(std::chrono::seconds(30));
        FBanc.BaseDossier().Lier(Base, Base.DatabaseName());
    });
    G->MajVisasRevCompte();
    for (int i = 1; i <= 20; ++i) {
        if (i == 2)
            mouvements.set_value();
        dm->MAJBalance({.CptCode = QString::fromLatin1(i % 2 ? "401100" : "607000"), .Debit = Currency(i),
                        .DateEcr = EncodeDate(2022, 6, 15), .IgnorerSynchroMySQL = true, .RazVisasRevCompte = false});
    }
    dm->AttendreTravauxDossier();
    const QString journal = QString::fromLatin1(kwetest::ReadFile(FBanc.Racine() + QStringLiteral("/erreurs_visas.rpt")));
    EXPECT_FALSE(journal.contains(QStringLiteral("MajVisasRevCompte"))) << journal.toStdString();
    // Every movement of the main thread, on the rows the thread reset.
    EXPECT_DOUBLE_EQ(Debit("401100").toDouble(), avant401 + 100);
    EXPECT_DOUBLE_EQ(Debit("607000").toDouble(), avant607 + 110);
    EXPECT_EQ(Visas("401100"), QString::fromLatin1(c.Visas401));
    EXPECT_EQ(Visas("607000"), QString::fromLatin1(c.Visas607));
    EXPECT_EQ(Visas("121000"), QString::fromLatin1(c.Visas121));
    EXPECT_EQ(Cycle("A"), QString::fromLatin1(c.CycleA));
    // The module's tables show it, read again on the main thread through their own connection.
    TKWETable* balance = dm->TableBALANCEBrute();
    EXPECT_EQ(balance->DataBase(), dm->DatabaseD_COMPTA());
    ASSERT_TRUE(balance->FindKey({Variant(QStringLiteral("401100"))}));
    auto f = [&](const char* Champ) { return balance->FieldByName(QString::fromLatin1(Champ))->AsString().trimmed(); };
    EXPECT_EQ(QStringLiteral("%1 %2 / %3 %4").arg(f("BAL_REV"), f("COL_CODE_SUP"), f("BAL_REV_NP1"), f("COL_CODE_SUP_NP1")),
              QString::fromLatin1(c.Visas401));
    TKWETable* cycles = dm->TableCYCLE_VAL_SURV();
    ASSERT_TRUE(cycles->FindKey({Variant(QStringLiteral("A"))}));
    EXPECT_EQ(cycles->FieldByName(QStringLiteral("CYC_CODE_SURV_NP1"))->AsString().trimmed(),
              QString::fromLatin1(c.CycleA).section(QLatin1Char(' '), -1));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, VisasPendantLaBalance,
    ::testing::Values(
        // A balance-sheet line of N: its own visas of N and N+1 go, and its cycle's validations.
        TCasVisasPendantLaBalance{"LigneDeBilan", {"401100"}, "N  / N ", "O  / O SUP2", "O  / O SUP2", "  /  "},
        // With a charge of N the accounts 12 lose their N+1 visas too.
        TCasVisasPendantLaBalance{"LigneDeBilanEtCharge", {"401100", "607000"}, "N  / N ", "N  / O SUP2", "O  / N ", "  /  "}),
    kwetest::NomDuCas());
