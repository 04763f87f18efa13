// One balance movement and its rules: where a movement's amounts go and which review visas it
// resets (a table of cases read from the review rules), and the two ways a movement reaches the
// base giving the same rows: one by one through the module's tables (MAJBalance), or all the
// movements of a run at once by statements on a connection, summed per account
// (AjouterMouvementsBalance, the synchroniser's and the worker's way).
// Dossier 01 D1: N runs from 01/07/2023 to 30/06/2024; the review is in progress up to 31/12/2023.
#include "accounting/donnees/D_BDDCompta.h"

#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <sstream>
#include <gtest/gtest.h>

namespace {

using kwecompta::TBancCompta;

// ---- The rules of one movement ----

const TDateTime KDebutN = EncodeDate(2023, 7, 1), KFinN = EncodeDate(2024, 6, 30);

struct TCasEffet {
    const char* Nom;
    const char* Compte;
    double Debit;
    TDateTime Date, Revision;
    bool RazVisas, IgnorerNp1;
    // Expected: "<totals suffix>|<review suffix>" ("-": the review totals do not follow), the visas
    // reset ("N", "NP1", "12" in that order), then "S" when the simulation marker is checked and
    // "R" when a result account moved.
    const char* Colonnes;
    const char* Effets;
};
KWE_CAS_NOMME(TCasEffet, Nom)

const TCasEffet KCasEffet[] = {
    // Review in progress (31/12/2023, within N).
    {"NAvantLaRevisionEnCours", "512000", 10, EncodeDate(2023, 9, 1), EncodeDate(2023, 12, 31), true, false, "|_REV", "N"},
    {"NApresLaRevisionEnCours", "512000", 10, EncodeDate(2024, 3, 1), EncodeDate(2023, 12, 31), true, false, "|P1_REV", ""},
    {"LeDernierJourDeN", "512000", 10, KFinN, EncodeDate(2023, 12, 31), true, false, "|P1_REV", ""},
    {"NPlusUn", "401100", 10, EncodeDate(2024, 7, 1), EncodeDate(2023, 12, 31), true, false, "P1|P1_REV", ""},
    {"DateNulleCommeNPlusUn", "401100", 10, TDateTime(0), EncodeDate(2023, 12, 31), true, false, "P1|P1_REV", "N"},
    {"CompteDeResultat", "706000", -4, EncodeDate(2023, 9, 1), EncodeDate(2023, 12, 31), true, false, "|_REV", "N R"},
    {"SansRazVisas", "512000", 10, EncodeDate(2023, 9, 1), EncodeDate(2023, 12, 31), false, false, "|_REV", ""},
    // A review date before N: no review totals, the N visas fall up to the end of N.
    {"RevisionAvantN", "512000", 10, EncodeDate(2024, 3, 1), EncodeDate(2023, 1, 31), true, false, "|-", "N"},
    // Review after N (31/08/2024).
    {"ApresExerciceMouvementDeNBilan", "121000", 10, EncodeDate(2024, 3, 1), EncodeDate(2024, 8, 31), true, false, "|-",
     "N NP1 S"},
    {"ApresExerciceMouvementDeNCharge", "601000", 10, EncodeDate(2024, 3, 1), EncodeDate(2024, 8, 31), true, false, "|-",
     "N 12 S R"},
    {"ApresExerciceChargeSansNP1", "601000", 10, EncodeDate(2024, 3, 1), EncodeDate(2024, 8, 31), true, true, "|-", "N S R"},
    {"ApresExerciceNPlusUnAvantLaRevision", "401100", 10, EncodeDate(2024, 7, 20), EncodeDate(2024, 8, 31), true, false,
     "P1|_REV", "NP1"},
    {"ApresExerciceNPlusUnApresLaRevision", "401100", 10, EncodeDate(2024, 9, 2), EncodeDate(2024, 8, 31), true, false,
     "P1|P1_REV", ""},
};

class EffetMouvement : public ::testing::TestWithParam<TCasEffet> {};

TEST_P(EffetMouvement, ColonnesEtVisasDuMouvement)
{
    const TCasEffet& c = GetParam();
    const TEffetMouvementBalance e = EffetMouvementBalance(
        {.CptCode = QString::fromLatin1(c.Compte), .Debit = Currency::FromDouble(c.Debit), .DateEcr = c.Date,
         .IgnorerRazVisasNp1 = c.IgnorerNp1, .RazVisasRevCompte = c.RazVisas},
        KDebutN, KFinN, c.Revision);
    EXPECT_TRUE(e.Montant);
    EXPECT_EQ(e.SuffixeTotaux + QLatin1Char('|') + (e.SuffixeRevision.isEmpty() ? QStringLiteral("-") : e.SuffixeRevision),
              QString::fromLatin1(c.Colonnes));
    QStringList effets;
    for (const auto& [actif, nom] : {std::pair{e.RazVisasN, "N"}, std::pair{e.RazVisasNP1, "NP1"},
                                     std::pair{e.RazVisasComptes12, "12"}, std::pair{e.VerifierSimulation, "S"},
                                     std::pair{e.ResultatChange, "R"}})
        if (actif)
            effets << QString::fromLatin1(nom);
    EXPECT_EQ(effets.join(QLatin1Char(' ')), QString::fromLatin1(c.Effets));
}

INSTANTIATE_TEST_SUITE_P(Cas, EffetMouvement, ::testing::ValuesIn(KCasEffet), kwetest::NomDuCas());

TEST(EffetMouvementNul, UnMouvementNulNeToucheNiTotauxNiVisas)
{
    const TEffetMouvementBalance e = EffetMouvementBalance({.CptCode = QStringLiteral("601000"), .DateEcr = EncodeDate(2024, 3, 1)},
                                                           KDebutN, KFinN, EncodeDate(2024, 8, 31));
    EXPECT_FALSE(e.Montant);
    EXPECT_FALSE(e.RazVisasN || e.RazVisasNP1 || e.RazVisasComptes12 || e.VerifierSimulation || e.ResultatChange);
    EXPECT_TRUE(e.SuffixeRevision.isEmpty());
}

// ---- The module's tables and the statements give the same rows ----

struct TCasChemins {
    const char* Nom;
    TDateTime Revision;
    std::vector<TMouvementBalance> Mouvements;
};
KWE_CAS_NOMME(TCasChemins, Nom)

TMouvementBalance M(const char* Compte, double Debit, double Credit, TDateTime Date, bool Activer = false, bool RazVisas = true,
                    bool IgnorerNp1 = false)
{
    return {.CptCode = QString::fromLatin1(Compte), .Debit = Currency::FromDouble(Debit), .Credit = Currency::FromDouble(Credit),
            .DateEcr = Date, .IgnorerSynchroMySQL = true, .IgnorerRazVisasNp1 = IgnorerNp1, .ActiverCompte = Activer,
            .RazVisasRevCompte = RazVisas};
}

const TCasChemins KCasChemins[] = {
    {"AnneesEtRevisionRepetees", EncodeDate(2023, 12, 31),
     {M("512100", 100, 0, EncodeDate(2024, 6, 30)), M("512100", 0, 40.25, EncodeDate(2024, 7, 1)),
      M("512100", 7, 3, EncodeDate(2023, 12, 31)), M("512000", 5, 0, EncodeDate(2023, 9, 1), true),
      M("512100", -107, -3, EncodeDate(2023, 12, 31)), M("512000", 0, 0, EncodeDate(2023, 9, 1), true)}},
    // 401100's N visa holds for its first movement (after the review date) and falls with the second;
    // 401500 and F00012 have no row yet: the row made has no "N" visas, which their movements reset.
    {"VisasNEtNouveauxComptes", EncodeDate(2023, 12, 31),
     {M("401100", 0, 20, EncodeDate(2024, 1, 15)), M("401500", 0, 0, EncodeDate(2023, 9, 1)),
      M("401100", 50, 0, EncodeDate(2023, 12, 10)), M("401500", 12, 0, EncodeDate(2023, 9, 1)),
      M("F00012", 10, 0, EncodeDate(2023, 9, 1)), M("F00012", 0, 1, EncodeDate(2024, 8, 1)),
      M("401100", 1, 0, EncodeDate(2023, 12, 11))}},
    // Review after N: the first movement of 601000 resets the accounts 12's N+1 visas; 121000's own
    // movement then finds them reset; 401100 loses its N+1 visa; 706000 keeps them.
    {"RevisionApresExercice", EncodeDate(2024, 8, 31),
     {M("601000", 30, 0, EncodeDate(2024, 6, 1)), M("121000", 0, 5, EncodeDate(2024, 7, 10)),
      M("401100", 8, 0, EncodeDate(2024, 7, 20)), M("401100", 0, 2, EncodeDate(2024, 9, 2)),
      M("706000", 0, 9, EncodeDate(2024, 3, 1), false, true, true), M("601000", -30, 0, EncodeDate(2024, 6, 1))}},
    {"SansRazVisas", EncodeDate(2023, 12, 31),
     {M("401100", 50, 0, EncodeDate(2023, 12, 10), false, false), M("121000", 0, 5, EncodeDate(2023, 10, 1), false, false)}},
};

// Each case on each engine of the dossier base.
class MouvementsDeuxChemins : public ::testing::TestWithParam<std::tuple<TCasChemins, kwebases::TMoteurBase>> {
protected:
    const TCasChemins& Cas() const { return std::get<0>(GetParam()); }
    void Ouvrir()
    {
        const kwebases::TMoteurBase moteur = std::get<1>(GetParam());
        const auto serveur = kwetest::ServeurMariaDB();
        FBanc.reset();
        FBanc = std::make_unique<TBancCompta>(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance(),
                                              moteur, moteur == kwebases::TMoteurBase::MariaDB ? serveur : std::nullopt);
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        Executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_NP1 = 0, BAL_CRE_NP1 = 0, BAL_DEB_N_REV = 0, BAL_CRE_N_REV = 0, "
                                "BAL_DEB_NP1_REV = 0, BAL_CRE_NP1_REV = 0"));
        Executer(QStringLiteral("UPDATE BALANCE SET CYC_CODE = \"A\" WHERE CPT_CODE = \"401100\""));
        Executer(QStringLiteral("UPDATE BALANCE SET BAL_REV = \"O\", COL_CODE_SUP = \"SUP3\" WHERE CPT_CODE = \"601000\""));
        Executer(QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"O\", COL_CODE_SUP_NP1 = \"SUP2\" "
                                "WHERE CPT_CODE = \"121000\" OR CPT_CODE = \"401100\""));
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1").arg(KWEValSQLJet::Dialecte().LaDate(Cas().Revision)));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableBALANCEBrute(), DataModuleBDDCompta()->TablePARAMETRE()});
    }
    void TearDown() override { FBanc.reset(); }
    static void Executer(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }
    static QStringList Rangees(const QString& Sql)
    {
        QStringList r;
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList v;
            for (int i = 0; i < q->Fields().Count(); ++i) {
                TField* f = q->Fields()[i];
                v << (f->DataType() == ftCurrency || f->DataType() == ftFloat ? KWEValSQL::Monnaie(f->AsCurrency())
                                                                               : f->AsString().trimmed());
            }
            r << v.join(QLatin1Char(' '));
        }
        return r;
    }
    // Every row the movements can change: balance rows, cycles' validations, accounts' activity.
    static QStringList Etat()
    {
        return Rangees(QStringLiteral("SELECT CPT_CODE, CPT_CATEG, CYC_CODE, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1, "
                                      "BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, BAL_CRE_NP1_REV, BAL_REV, COL_CODE_REV, "
                                      "COL_CODE_SUP, BAL_REV_NP1, COL_CODE_REV_NP1, COL_CODE_SUP_NP1 FROM BALANCE ORDER BY CPT_CODE"))
               + Rangees(QStringLiteral("SELECT CYC_CODE, CYC_CODE_VAL, CYC_CODE_SURV, CYC_CODE_VAL_NP1, CYC_CODE_SURV_NP1 FROM "
                                        "CYCLE_VAL_SURV ORDER BY CYC_CODE"))
               + Rangees(QStringLiteral("SELECT CPT_CODE, CPT_ACT FROM COMPTE ORDER BY CPT_CODE"));
    }
    std::unique_ptr<TBancCompta> FBanc;
};

TEST_P(MouvementsDeuxChemins, LesInstructionsDonnentLesRangeesDesTables)
{
    if (std::get<1>(GetParam()) == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        (void)serveur;
    }
    const TCasChemins& c = Cas();
    Ouvrir();
    const QStringList avant = Etat();
    for (const TMouvementBalance& m : c.Mouvements)
        DataModuleBDDCompta()->MAJBalance(m);
    const QStringList parLesTables = Etat();
    ASSERT_NE(parLesTables, avant);

    Ouvrir();
    ASSERT_EQ(Etat(), avant);
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TContexteMouvementBalance contexte = dm->ContexteMouvementBalance();
    for (const TMouvementBalance& m : c.Mouvements)
        contexte.Cycles[m.CptCode] = dm->TrouverCycle(m.CptCode);
    TKWEDataBase& base = *dm->DatabaseD_COMPTA();
    TRequetesBalance requetes;
    bool resultat = false;
    ExecuterDansBlocTransactionnel(base, [&] {
        resultat = TDataModuleBDDCompta::AjouterMouvementsBalance(base, contexte, c.Mouvements, requetes);
    });
    requetes.clear();
    EXPECT_EQ(Etat(), parLesTables);
    bool attendu = false;
    for (const TMouvementBalance& m : c.Mouvements)
        attendu = attendu || EffetMouvementBalance(m, contexte.DebutN, contexte.FinN, contexte.DateRevision).ResultatChange;
    EXPECT_EQ(resultat, attendu);
}

INSTANTIATE_TEST_SUITE_P(Cas, MouvementsDeuxChemins,
                         ::testing::Combine(::testing::ValuesIn(KCasChemins),
                                            ::testing::Values(kwebases::TMoteurBase::Jet, kwebases::TMoteurBase::SQLite,
                                                              kwebases::TMoteurBase::MariaDB)),
                         [](const auto& i) {
                             std::ostringstream moteur;
                             PrintTo(std::get<1>(i.param), &moteur);
                             return std::string(std::get<0>(i.param).Nom) + "_" + moteur.str();
                         });

TEST(MouvementsParInstructions, UnCompteInconnuAActiverEstRefuseParSonNom)
{
    TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance());
    DataModuleBDDCompta()->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const TContexteMouvementBalance contexte = dm->ContexteMouvementBalance();
    TRequetesBalance requetes;
    try {
        TDataModuleBDDCompta::AjouterMouvementsBalance(*dm->DatabaseD_COMPTA(), contexte,
                                                       {M("512000", 1, 0, EncodeDate(2023, 9, 1), true),
                                                        M("999", 1, 0, EncodeDate(2023, 9, 1), true)},
                                                       requetes);
        ADD_FAILURE() << "no exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compte \"999\" non trouvé !"));
    }
}

// ---- Two workstations applying runs of movements on one dossier file ----

// The runs each workstation applies; the second one stops at run KRunArret when told to.
constexpr int KRunsParPoste = 30, KRunArret = 7;

// A run's movements, of Poste per run number: 512000 in N and N+1, 401500 (no row at first) in N+1.
std::vector<TMouvementBalance> MouvementsDuRun(int Run, int Poste)
{
    return {M("512000", Run * Poste, 0, EncodeDate(2023, 9, 1)), M("401500", 0, Run * Poste, EncodeDate(2024, 7, 2)),
            M("512000", 0, 1, EncodeDate(2024, 7, 2))};
}

// One run as the synchroniser's balance step applies it: the semaphore through the connection,
// the statements in the connection's transaction, the commit. A semaphore another workstation
// holds through all its attempts is asked again (the refusal wrote nothing). Arret names the
// point at which the process dies: "Semaphore", "Instructions" (before the commit), "Validee";
// SurRefus runs after each refusal.
void AppliquerRun(int Run, int Poste, const QString& Arret = QString(), const std::function<void()>& SurRefus = {})
{
    auto mourir = [&](const char* Point) {
        if (Arret == QLatin1String(Point))
            ::raise(SIGKILL);
    };
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWEDataBase& base = *dm->DatabaseD_COMPTA();
    TContexteMouvementBalance contexte = dm->ContexteMouvementBalance();
    const std::vector<TMouvementBalance> mouvements = MouvementsDuRun(Run, Poste);
    for (const TMouvementBalance& m : mouvements)
        contexte.Cycles[m.CptCode] = dm->TrouverCycle(m.CptCode);
    for (int essai = 1;; ++essai) {
        try {
            TDataModuleBDDCompta::ExigerSemaphoreBalance(QStringLiteral("Mise à jour de la balance"), contexte.Collaborateur,
                                                         base.DatabaseName());
            break;
        } catch (const EGestion&) {
            if (essai == 100)
                throw;
            if (SurRefus)
                SurRefus();
        }
    }
    mourir("Semaphore");
    TRequetesBalance requetes;
    ExecuterDansBlocTransactionnel(base, [&] {
        TDataModuleBDDCompta::AjouterMouvementsBalance(base, contexte, mouvements, requetes);
        mourir("Instructions");
    });
    requetes.clear();
    mourir("Validee");
    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), contexte.Collaborateur, base.DatabaseName());
}

// The second workstation: its own commons, the first one's dossier file; runs of 1000 per run
// number, stopped where the environment says.
KWE_PROCESSUS_ENFANT(MouvementsBalanceSecondPoste)
{
    try {
        TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance());
        DataModuleBDDCompta()->OuvrirCommun(false);
        kwecompta::LierPoste(qEnvironmentVariable("KWE_BALANCE_FICHIER"), QString());
        const QString arret = qEnvironmentVariable("KWE_BALANCE_ARRET");
        for (int r = 1; r <= KRunsParPoste; ++r)
            AppliquerRun(r, 1000, r == KRunArret ? arret : QString());
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 0;
}

struct TCasDeuxPostes {
    const char* Nom;
    const char* Arret;    // where the second workstation dies, at its run KRunArret (empty: never)
    int RunsDuSecond;     // its runs the dossier keeps
};
KWE_CAS_NOMME(TCasDeuxPostes, Nom)

const TCasDeuxPostes KCasDeuxPostes[] = {
    {"SansArret", "", KRunsParPoste},
    {"TueApresLeSemaphore", "Semaphore", KRunArret - 1},
    {"TueAvantLaValidation", "Instructions", KRunArret - 1},
    {"TueApresLaValidation", "Validee", KRunArret},
};

class MouvementsDeuxPostes : public ::testing::TestWithParam<TCasDeuxPostes> {};

TEST_P(MouvementsDeuxPostes, LesTotauxSontLesRunsValidesDesDeuxPostes)
{
    const TCasDeuxPostes& c = GetParam();
    TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance());
    DataModuleBDDCompta()->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE BALANCE SET BAL_DEB_NP1 = 0, BAL_CRE_NP1 = 0, "
                                                                      "BAL_DEB_N_REV = 0, BAL_CRE_N_REV = 0, "
                                                                      "BAL_DEB_NP1_REV = 0, BAL_CRE_NP1_REV = 0"));
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("MouvementsBalanceSecondPoste"));
    env.insert(QStringLiteral("KWE_BALANCE_FICHIER"), banc.BaseDossier().Fichier());
    env.insert(QStringLiteral("KWE_BALANCE_ARRET"), QString::fromLatin1(c.Arret));
    fils.setProcessEnvironment(env);
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(fils.waitForStarted(10000));
    // The first workstation starts once the second has committed its first run, so that their
    // runs cross.
    QElapsedTimer attente;
    attente.start();
    while (kwecompta::TotauxBalance(QStringLiteral("512000")).section(QLatin1Char('/'), 0, 0).toDouble() < 10000
           && attente.elapsed() < 60000 && fils.state() != QProcess::NotRunning)
        QThread::msleep(5);
    // A dead second workstation is reaped while its semaphore is waited for: its holder is then gone.
    for (int r = 1; r <= KRunsParPoste; ++r)
        AppliquerRun(r, 1, QString(), [&] { fils.waitForFinished(0); });
    const bool fini = fils.state() == QProcess::NotRunning || fils.waitForFinished(300000);
    if (!fini)
        fils.kill();
    ASSERT_TRUE(fini);
    if (QString::fromLatin1(c.Arret).isEmpty())
        EXPECT_EQ(fils.exitCode(), 0) << fils.readAll().toStdString();
    else
        EXPECT_EQ(fils.exitStatus(), QProcess::CrashExit) << fils.readAll().toStdString();
    // A run after the second workstation's end: a dead holder's semaphore does not hold it back.
    AppliquerRun(0, 1);
    const qint64 premier = qint64(KRunsParPoste) * (KRunsParPoste + 1) / 2;
    const qint64 second = 1000 * qint64(c.RunsDuSecond) * (c.RunsDuSecond + 1) / 2;
    const int runs = KRunsParPoste + 1 + c.RunsDuSecond;
    EXPECT_EQ(kwecompta::TotauxBalance(QStringLiteral("512000")),
              QStringLiteral("%1/0 0/%2 | %3/0 0/%2").arg(9000 + premier + second).arg(runs).arg(premier + second));
    EXPECT_EQ(kwecompta::TotauxBalance(QStringLiteral("401500")),
              QStringLiteral("0/0 0/%1 | 0/0 0/%1").arg(premier + second));
}

INSTANTIATE_TEST_SUITE_P(Points, MouvementsDeuxPostes, ::testing::ValuesIn(KCasDeuxPostes), kwetest::NomDuCas());

}  // namespace
