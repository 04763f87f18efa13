// The dossier and its online copy at the edges of a unit of work, on a dossier of the Jet stand-in
// and on a dossier of the private MariaDB: a reversal whose process is killed at each step of its
// commit, a synchronisation run whose copy refuses its k-th row write (k over the whole run), a
// balance rebuild of a published dossier killed at each of its steps, and the send of a backlog of
// owed entries killed at an entry's copy commit or its clearing. In every case the balance equals
// the lines account by account, every entry is whole or absent, and the copy equals the dossier
// row by row once what it is owed is sent. scripts/postes-arretes-copie.sh repeats them. Then the
// send of owed entries racing another workstation's write of them, and, on a dossier the
// installation made, racing another workstation's deletions (scripts/envoi-dues-concurrent.sh
// repeats those), with its locking reads kept to the rows of the entry it sends.
#include "BancGenererEcriture.h"
#include "ConstructeurLignes.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_Semaphore.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/jet/DAO.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

// A namespace of its own: the test files are compiled sixteen to a unit.
namespace postes_arretes_copie {

using namespace kwecompta;
using kwebases::TMoteurBase;

const char* NomMoteur(TMoteurBase M) { return M == TMoteurBase::MariaDB ? "MariaDB" : "Jet"; }

// The rows of a statement, columns joined by blanks; the columns listed in Montants read as
// amounts, whatever the engine stores them as.
QStringList Rangees(TKWEDataBase* Base, const QString& Sql, std::initializer_list<int> Montants = {})
{
    auto q = KWEBdd::CreerRequete(Base, Sql);
    QStringList r;
    for (; !q->Eof(); q->Next()) {
        QStringList l;
        for (int i = 0; i < q->FieldCount(); ++i)
            l << (std::find(Montants.begin(), Montants.end(), i) != Montants.end()
                      ? KWEValSQL::Monnaie(q->Fields()[i]->IsNull() ? Currency() : q->Fields()[i]->AsCurrency())
                      : q->Fields()[i]->AsString().trimmed());
        r << l.join(QLatin1Char(' '));
    }
    return r;
}

// The checks of every round, on the dossier the base reads.
// Every entry whole or absent: no header without two lines, no line without its header, every
// entry balanced.
void ExpectEcrituresEntieres(TKWEDataBase* Dossier)
{
    EXPECT_EQ(Rangees(Dossier, QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE L LEFT JOIN ECRITURE E ON E.ECR_CODE = "
                                              "L.ECR_CODE WHERE E.ECR_CODE IS NULL")),
              QStringList{QStringLiteral("0")})
        << "lines without their entry";
    const QStringList entetes = Rangees(Dossier, QStringLiteral("SELECT ECR_CODE FROM ECRITURE ORDER BY ECR_CODE"));
    for (const QString& e : entetes) {
        const QStringList l = Rangees(Dossier,
                                      QStringLiteral("SELECT COUNT(*), SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE "
                                                     "WHERE ECR_CODE = %1")
                                          .arg(e),
                                      {1, 2});
        ASSERT_EQ(l.size(), 1);
        const QStringList c = l[0].split(QLatin1Char(' '));
        EXPECT_GE(c[0].toInt(), 2) << "entry " << e.toStdString() << " without its lines";
        EXPECT_EQ(c[1], c[2]) << "entry " << e.toStdString() << " unbalanced";
    }
}

// The N totals of each account of the lines equal the sums of its lines (every line dated in N).
void ExpectBalanceEgaleAuxLignes(TKWEDataBase* Dossier)
{
    EXPECT_EQ(Rangees(Dossier,
                      QStringLiteral("SELECT B.CPT_CODE, B.BAL_DEB_N, B.BAL_CRE_N FROM BALANCE B WHERE B.CPT_CODE IN (SELECT "
                                     "CPT_CODE FROM LIGNE_ECRITURE) ORDER BY B.CPT_CODE"),
                      {1, 2}),
              Rangees(Dossier,
                      QStringLiteral("SELECT CPT_CODE, SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE GROUP BY "
                                     "CPT_CODE ORDER BY CPT_CODE"),
                      {1, 2}));
}

// The copy as the dossier, row by row: entries, lines (with their letters) and the balance of
// the accounts of the lines.
void ExpectCopieEgaleAuDossier(TKWEDataBase* Dossier, TKWEDataBase* Copie)
{
    EXPECT_EQ(Rangees(Copie, QStringLiteral("SELECT ecr_code_mdb, ecr_ref, jnl_code FROM ecriture ORDER BY ecr_code_mdb")),
              Rangees(Dossier, QStringLiteral("SELECT ECR_CODE, ECR_REF, JNL_CODE FROM ECRITURE ORDER BY ECR_CODE")));
    EXPECT_EQ(Rangees(Copie,
                      QStringLiteral("SELECT l.le_code_mdb, e.ecr_code_mdb, l.cpt_code, l.le_let, l.le_deb_piv, l.le_cre_piv "
                                     "FROM ligne_ecriture l LEFT JOIN ecriture e ON e.ecr_code = l.ecr_code ORDER BY "
                                     "l.le_code_mdb"),
                      {4, 5}),
              Rangees(Dossier,
                      QStringLiteral("SELECT LE_CODE, ECR_CODE, CPT_CODE, LE_LET, LE_DEB_PIV, LE_CRE_PIV FROM LIGNE_ECRITURE "
                                     "ORDER BY LE_CODE"),
                      {4, 5}));
    // The balance of the accounts of the lines (the dossier's other rows are the fixture's own).
    QStringList comptes;
    for (const QString& c : Rangees(Dossier, QStringLiteral("SELECT DISTINCT CPT_CODE FROM LIGNE_ECRITURE ORDER BY CPT_CODE")))
        comptes << QStringLiteral("'%1'").arg(c);
    if (comptes.isEmpty())
        return;
    EXPECT_EQ(Rangees(Copie,
                      QStringLiteral("SELECT cpt_code, bal_deb_n, bal_cre_n, bal_deb_np1, bal_cre_np1 FROM balance WHERE "
                                     "cpt_code IN (%1) ORDER BY cpt_code")
                          .arg(comptes.join(QLatin1Char(','))),
                      {1, 2, 3, 4}),
              Rangees(Dossier,
                      QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1 FROM BALANCE WHERE "
                                     "CPT_CODE IN (SELECT CPT_CODE FROM LIGNE_ECRITURE) ORDER BY CPT_CODE"),
                      {1, 2, 3, 4}));
}

// ---- The workstation of a child process ----

// The module's dossier base (and its copy, when KWE_POSTE_COPIE names its schema) bound to the
// first process's: its Jet file, or its schema on the private MariaDB; the year of the fixtures.
void LierPosteEnfant()
{
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->OuvrirCommun(false);
    const QString dossier = qEnvironmentVariable("KWE_POSTE_DOSSIER");
    const QString schema = qEnvironmentVariable("KWE_POSTE_SCHEMA");
    const QString copie = qEnvironmentVariable("KWE_POSTE_COPIE");
    const auto serveur = kwetest::ServeurMariaDB();
    if ((!schema.isEmpty() || !copie.isEmpty()) && !serveur)
        throw std::runtime_error("no MariaDB server");
    kwebases::TBaseConstruite::LierBase(*m->DatabaseD_COMPTA(), QStringLiteral("DB_D_COMPTA"), dossier,
                                        QStringLiteral("DB_D_COMPTA.STRUCT"),
                                        schema.isEmpty() ? TMoteurBase::Jet : TMoteurBase::MariaDB,
                                        qEnvironmentVariable("KWE_POSTE_FICHIER"), schema, serveur);
    m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
    for (TKWETable* t : {m->TablePARAMETRE(), m->TableCOMPTE(), m->TableBALANCE(), m->TableBALANCEBrute(),
                         m->TableCOMPTE_DEREVISE(), m->TableCYCLE_VAL_SURV(), m->TableCOLLECTIF(), m->TableJOURNAL()})
        if (!t->Active())
            t->Open();
    if (copie.isEmpty())
        return;
    // The copy's structure file beside the dossier's: the fixture's, or the installation's
    // (KWE_POSTE_STRUCTURE_COPIE) for a copy the installation made.
    const QString structureCopie = qEnvironmentVariable("KWE_POSTE_STRUCTURE_COPIE", DescriptionCopieGenEcr().FichierStructure());
    kwebases::TBaseConstruite::LierBase(*m->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"), dossier, structureCopie,
                                        TMoteurBase::MariaDB, QString(), copie, serveur);
    if (!DossierPublieWeb(false))
        throw std::runtime_error("the dossier is not published on this workstation");
}

// Runs the child body Corps in a process of its own on the first process's dossier; its end.
struct TFinEnfant {
    bool Fini = false;
    QProcess::ExitStatus Statut = QProcess::NormalExit;
    int Code = 0;
    std::string Sortie;
};
TFinEnfant LancerEnfant(const char* Corps, const TBancCompta& Banc, const QString& Arret, const QString& Copie = QString())
{
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QString::fromLatin1(Corps));
    env.insert(QStringLiteral("KWE_POSTE_DOSSIER"), Banc.DossierCompta());
    env.insert(QStringLiteral("KWE_POSTE_FICHIER"), Banc.BaseDossier().Fichier());
    env.insert(QStringLiteral("KWE_POSTE_SCHEMA"), Banc.BaseDossier().Schema());
    env.insert(QStringLiteral("KWE_POSTE_COPIE"), Copie);
    env.insert(QStringLiteral("KWE_POSTE_ARRET"), Arret);
    fils.setProcessEnvironment(env);
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    TFinEnfant f;
    f.Fini = fils.waitForFinished(180000);
    if (!f.Fini) {
        fils.kill();
        fils.waitForFinished(10000);
    }
    f.Statut = fils.exitStatus();
    f.Code = fils.exitCode();
    f.Sortie = fils.readAll().toStdString();
    return f;
}

// The fixtures' dossier opened on the year 01/03/2022 - 28/02/2023 on the given engine.
class PosteArrete : public ::testing::Test {
protected:
    void Ouvrir(const TDescriptionBase& Dossier, TMoteurBase Moteur, std::optional<kwetest::TServeurMariaDB> Serveur)
    {
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), Dossier, Moteur, std::move(Serveur));
        OuvrirDossierGenEcr(*FBanc);
        TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = DATESERIAL(2023, 1, 31)"));
        for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE()}) {
            t->Close();
            t->Open();
        }
    }
    TKWEDataBase* Dossier() { return DataModuleBDDCompta()->DatabaseD_COMPTA(); }
    // A stored entry of June 2022 on OD: 607000 debit Montant, 401100 credit, on the 10th; its code.
    int Creer(const QString& Reference, int Montant)
    {
        TGenererEcriture g;
        g.SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        EXPECT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, Reference, QString(),
                                 TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const auto& [compte, debit] : {std::pair{"607000", true}, std::pair{"401100", false}})
            EXPECT_EQ(g._AjouterLigne(10, QStringLiteral("P1"), QString(), QStringLiteral("Saisie"),
                                      debit ? Currency(Montant) : Currency(), debit ? Currency() : Currency(Montant),
                                      QString::fromLatin1(compte), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                      QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        EXPECT_EQ(g.Valider(false), eeOk);
        return g.Ecriture().ECR_CODE;
    }
    // The dossier published, its online copy built from Copie in Racine on the run's server.
    void Publier(const TDescriptionBase& Copie, const QString& Racine, const kwetest::TServeurMariaDB& Serveur)
    {
        FCopie.emplace(Copie, TMoteurBase::MariaDB, Racine, Serveur);
        FCopie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
        p->Close();
        p->Open();
        ASSERT_TRUE(DossierPublieWeb(false));
    }
    ~PosteArrete() override
    {
        if (FCopie)
            DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
    }
    std::optional<TBancCompta> FBanc;
    std::optional<kwebases::TBaseConstruite> FCopie;
    kwetest::RepondeurBoites Boites;
};

// ---- A reversal killed at each step of its commit ----

// Reverses entry KWE_POSTE_ECRITURE and kills its process (SIGKILL) at the step KWE_POSTE_ARRET.
KWE_PROCESSUS_ENFANT(ExtourneTuee)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
        LierPosteEnfant();
        const QString arret = qEnvironmentVariable("KWE_POSTE_ARRET");
        TThreadBalanceCpt::SurEtape = [arret](const QString& Etape) {
            if (Etape == arret)
                ::raise(SIGKILL);
        };
        const TErreurEcriture r = TGenererEcriture::ExtournerEcriture(qEnvironmentVariableIntValue("KWE_POSTE_ECRITURE"), 0);
        fprintf(stderr, "extourne : %d\n", int(r));
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 2;   // the step was never reached
}

struct TCasExtourneTuee {
    const char* Nom;
    TMoteurBase Moteur;
    const char* Etape;
    bool Validee;   // killed after the commit: the reversal and the renaming are both there
};
KWE_CAS_NOMME(TCasExtourneTuee, Nom)

class ExtourneTuee : public PosteArrete, public ::testing::WithParamInterface<TCasExtourneTuee> {};

TEST_P(ExtourneTuee, ExtourneEtRenommageEnsembleOuAucun)
{
    const TCasExtourneTuee& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveurDossier;
    if (c.Moteur == TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(serveur);
        serveurDossier = serveur;
    }
    Ouvrir(DescriptionDossierGenEcr(), c.Moteur, serveurDossier);
    const int code = Creer(QStringLiteral("R1"), 30);
    ASSERT_GT(code, 0);

    qputenv("KWE_POSTE_ECRITURE", QByteArray::number(code));
    const TFinEnfant f = LancerEnfant("ExtourneTuee", *FBanc, QString::fromLatin1(c.Etape));
    qunsetenv("KWE_POSTE_ECRITURE");
    ASSERT_TRUE(f.Fini);
    ASSERT_EQ(f.Statut, QProcess::CrashExit) << f.Sortie;

    const QStringList references = Rangees(Dossier(), QStringLiteral("SELECT ECR_REF FROM ECRITURE ORDER BY ECR_CODE"));
    if (c.Validee)
        EXPECT_EQ(references, (QStringList{QStringLiteral("EXT-R1"), QStringLiteral("EXT-R1")}));
    else
        EXPECT_EQ(references, QStringList{QStringLiteral("R1")});
    ExpectEcrituresEntieres(Dossier());
    ExpectBalanceEgaleAuxLignes(Dossier());
    // A reversal asked again reverses an entry not reversed yet, once.
    if (!c.Validee) {
        EXPECT_EQ(TGenererEcriture::ExtournerEcriture(code, 0), eeOk);
        EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT ECR_REF FROM ECRITURE ORDER BY ECR_CODE")),
                  (QStringList{QStringLiteral("EXT-R1"), QStringLiteral("EXT-R1")}));
        ExpectEcrituresEntieres(Dossier());
        ExpectBalanceEgaleAuxLignes(Dossier());
    }
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT SUM(LE_DEB_PIV) - SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE WHERE "
                                                "CPT_CODE = \"607000\""),
                      {0}),
              QStringList{KWEValSQL::Monnaie(Currency())});
}

INSTANTIATE_TEST_SUITE_P(Arrets, ExtourneTuee,
                         ::testing::Values(TCasExtourneTuee{"Jet_AvantValidation", TMoteurBase::Jet, "Ecriture", false},
                                           TCasExtourneTuee{"Jet_ApresValidation", TMoteurBase::Jet, "EcritureValidee", true},
                                           TCasExtourneTuee{"MariaDB_AvantValidation", TMoteurBase::MariaDB, "Ecriture", false},
                                           TCasExtourneTuee{"MariaDB_ApresValidation", TMoteurBase::MariaDB, "EcritureValidee",
                                                            true}),
                         kwetest::NomDuCas());

// ---- A rebuild of a published dossier killed at each of its steps ----

// The opening's rebuild of the balance (the dossier marked for it), killed at the step
// KWE_POSTE_ARRET, or run to its end when no step is named.
KWE_PROCESSUS_ENFANT(ReconstructionPublieeTuee)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrEtReconstruction());
        LierPosteEnfant();
        DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
        kwetest::RepondeurBoites boites;
        const QString arret = qEnvironmentVariable("KWE_POSTE_ARRET");
        DataModuleBDDCompta()->SurEtapeCreerBalance = [arret](const QString& Etape) {
            if (Etape == arret)
                ::raise(SIGKILL);
        };
        DataModuleBDDCompta()->ReconstruireBalanceDemandee();
        DataModuleBDDCompta()->AttendreTravauxDossier();
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return qEnvironmentVariable("KWE_POSTE_ARRET").isEmpty() ? 0 : 2;
}

struct TCasReconstructionPubliee {
    const char* Nom;
    TMoteurBase Moteur;
    const char* Etape;   // empty: the rebuild runs to its end
};
KWE_CAS_NOMME(TCasReconstructionPubliee, Nom)

class ReconstructionPubliee : public PosteArrete, public ::testing::WithParamInterface<TCasReconstructionPubliee> {
protected:
};

// A process killed with balance movements queued leaves both balances short of its entries' and
// the dossier marked for a rebuild; the next opening rebuilds the dossier's balance. The rebuild
// owes the copy every account it rebuilt: once owed work is sent (the next opening's first step,
// or at once by the rebuild when the copy is connected), the copy's balance is the dossier's.
TEST_P(ReconstructionPubliee, LaCopieRecoitLaBalanceReconstruite)
{
    const TCasReconstructionPubliee& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    Ouvrir(DescriptionDossierGenEcrEtReconstruction(), c.Moteur,
           c.Moteur == TMoteurBase::MariaDB ? std::optional<kwetest::TServeurMariaDB>(serveur) : std::nullopt);
    ASSERT_NO_FATAL_FAILURE(Publier(DescriptionCopieGenEcr(), FBanc->DossierCompta(), serveur));
    TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
    Creer(QStringLiteral("R1"), 30);
    Creer(QStringLiteral("R2"), 45);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    ExpectCopieEgaleAuDossier(Dossier(), copie);
    // The third entry's movements lost with the process that queued them: both balances short.
    Creer(QStringLiteral("R3"), 12);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    TBancCompta::Executer(FBanc->BaseDossier(),
                          QStringList{QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N - 12 WHERE CPT_CODE = \"607000\""),
                                      QStringLiteral("UPDATE BALANCE SET BAL_CRE_N = BAL_CRE_N - 12 WHERE CPT_CODE = \"401100\""),
                                      QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\"")});
    FCopie->Brut(QStringLiteral("UPDATE balance SET bal_deb_n = bal_deb_n - 12 WHERE cpt_code = '607000'"));
    FCopie->Brut(QStringLiteral("UPDATE balance SET bal_cre_n = bal_cre_n - 12 WHERE cpt_code = '401100'"));

    const TFinEnfant f = LancerEnfant("ReconstructionPublieeTuee", *FBanc, QString::fromLatin1(c.Etape), FCopie->Schema());
    ASSERT_TRUE(f.Fini);
    if (*c.Etape)
        ASSERT_EQ(f.Statut, QProcess::CrashExit) << f.Sortie;
    else
        ASSERT_EQ(f.Code, 0) << f.Sortie;

    // The next opening: what the copy is owed sent first, then the rebuild if still asked for.
    p->Close();
    p->Open();
    EnvoyerEcrituresDuesEnLigne();
    DefinirConstructeurBalancePeriodes(std::make_shared<TConstructeurLignes>());
    DataModuleBDDCompta()->ReconstruireBalanceDemandee();
    DefinirConstructeurBalancePeriodes(nullptr);
    EnvoyerEcrituresDuesEnLigne();
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();

    ExpectEcrituresEntieres(Dossier());
    ExpectBalanceEgaleAuxLignes(Dossier());
    ExpectCopieEgaleAuDossier(Dossier(), copie);
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(
    Arrets, ReconstructionPubliee,
    ::testing::Values(TCasReconstructionPubliee{"Jet_Totaux", TMoteurBase::Jet, "Totaux"},
                      TCasReconstructionPubliee{"Jet_BalancesDues", TMoteurBase::Jet, "BalancesDues"},
                      TCasReconstructionPubliee{"Jet_Validee", TMoteurBase::Jet, "Validee"},
                      TCasReconstructionPubliee{"Jet_SansArret", TMoteurBase::Jet, ""},
                      TCasReconstructionPubliee{"MariaDB_Totaux", TMoteurBase::MariaDB, "Totaux"},
                      TCasReconstructionPubliee{"MariaDB_BalancesDues", TMoteurBase::MariaDB, "BalancesDues"},
                      TCasReconstructionPubliee{"MariaDB_Validee", TMoteurBase::MariaDB, "Validee"},
                      TCasReconstructionPubliee{"MariaDB_SansArret", TMoteurBase::MariaDB, ""}),
    kwetest::NomDuCas());

// ---- A run whose copy refuses its k-th row write ----

// The run's bases bound to the test's dossier and copy.
class TSynchroRefusee : public TSynchroniserEcritureLocale {
public:
    TSynchroRefusee(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base,
                    const kwebases::TBaseConstruite& Copie)
        : TSynchroniserEcritureLocale(R), FBase(Base), FCopie(Copie)
    {
        NbEssaisRelecture = 4;
        DelaiRelectureMs = 20;
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }
    void LierBaseSynchroSelvo(TKWEDataBase& Base) override { FCopie.Lier(Base, Base.DatabaseName()); }

private:
    const kwebases::TBaseConstruite& FBase;
    const kwebases::TBaseConstruite& FCopie;
};

// The tables of the copy a run writes.
const char* const KTablesCopie[] = {"ecriture", "ligne_ecriture", "echeance", "compte", "balance", "analytique"};

// The row writes a run of the first entry makes on the copy (see CasRefusCopie).
constexpr int KEcrituresDuRun = 11;

struct TCasRefusCopie {
    std::string Nom;
    TMoteurBase Moteur;
    int K;   // the row write the copy refuses, counted over the run
};
KWE_CAS_NOMME(TCasRefusCopie, Nom)

class RefusDeLaCopie : public PosteArrete, public ::testing::WithParamInterface<TCasRefusCopie> {
protected:
    ~RefusDeLaCopie() override
    {
        G.reset();
        if (FAncienne)
            DefinirFabriqueSynchroniserEcritureLocale(*FAncienne);
    }
    void CreerGenerateur()
    {
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
    }
    // An entry of three lines (F0001 debit Montant, 607000 two credits) run at once; its code.
    int Saisir(const QString& Reference, int Montant)
    {
        EXPECT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, Reference, QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        const int part = Montant / 3;
        for (const auto& [cpt, deb, cre] : {std::tuple{"F0001", Montant, 0}, std::tuple{"607000", 0, part},
                                            std::tuple{"607000", 0, Montant - part}})
            EXPECT_EQ(G->_AjouterLigne(20, QString(), QString(), QStringLiteral("Achat"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        EXPECT_EQ(G->Valider(false), eeOk);
        return G->Ecriture().ECR_CODE;
    }
    // A run of the entry, in this thread; false when it failed (its message logged).
    bool Synchroniser(int EcrCode)
    {
        try {
            G->Synchroniser(false, EcrCode);
            return true;
        } catch (const std::exception& e) {
            Echecs << QString::fromUtf8(e.what());
            return false;
        }
    }
    std::optional<TFabriqueSynchroniserEcritureLocale> FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    QStringList Echecs;
};

// The dossier of the synchroniser's entries with the accounts' last lettering code and reminder
// level the copy's accounts carry.
TDescriptionBase DossierRefus()
{
    TDescriptionBase d = DescriptionDossierGenEcr();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_NIV_REL:L"));
    return d;
}

// The copy refuses one row write of a run (a deadlock, a lock time-out, a full disk or a
// constraint in real use), counted by triggers over every table the run writes. A refusal before
// the dossier's commit fails the run whole: nothing of it stays on the copy, not even the
// statements the refused block had not sent, and its entry goes back to the builder; a refusal
// after it leaves the entry written once and owed to the copy. The same entry run again and a
// following entry then leave the dossier and the copy equal, row by row.
TEST_P(RefusDeLaCopie, RunEntierOuAbsentPuisCopieEgaleAuDossier)
{
    const TCasRefusCopie& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    Ouvrir(DossierRefus(), c.Moteur,
           c.Moteur == TMoteurBase::MariaDB ? std::optional<kwetest::TServeurMariaDB>(serveur) : std::nullopt);
    ASSERT_NO_FATAL_FAILURE(Publier(DescriptionCopieEnLigneSynchro(), FBanc->Racine(), serveur));
    FAncienne = DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
        return std::make_unique<TSynchroRefusee>(R, FBanc->BaseDossier(), *FCopie);
    });
    // The counter of the copy's row writes, outside any transaction (MyISAM): a refused write
    // counts, and the one after it is accepted.
    FCopie->Brut(QStringLiteral("CREATE TABLE refus_copie (n INT NOT NULL, k INT NOT NULL) ENGINE=MyISAM"));
    FCopie->Brut(QStringLiteral("INSERT INTO refus_copie VALUES (0, %1)").arg(c.K));
    for (const char* table : KTablesCopie)
        for (const char* evenement : {"INSERT", "UPDATE", "DELETE"})
            FCopie->Brut(QStringLiteral("CREATE TRIGGER refus_%1_%2 BEFORE %2 ON %1 FOR EACH ROW BEGIN "
                                        "UPDATE refus_copie SET n = n + 1; "
                                        "IF (SELECT n = k FROM refus_copie) THEN SIGNAL SQLSTATE '45000' SET "
                                        "MESSAGE_TEXT = 'refus de la copie'; END IF; END")
                             .arg(QLatin1String(table), QLatin1String(evenement)));

    CreerGenerateur();
    const int premiere = Saisir(QStringLiteral("PREMIERE"), 30);
    const bool reussi = Synchroniser(premiere);
    const int ecritures = Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM ECRITURE")).value(0).toInt();
    EXPECT_EQ(ecritures, reussi ? 1 : 0) << Echecs.join(QLatin1Char('|')).toStdString();
    ExpectEcrituresEntieres(Dossier());
    ExpectBalanceEgaleAuxLignes(Dossier());
    // The run reached the refused write (a failed step still clears its marks in the copy's
    // transaction before its rollback), or made all of its writes.
    const int ecrituresCopie = Rangees(FCopie->Ouvrir(QStringLiteral("DB_LECTURE_REFUS")).get(),
                                       QStringLiteral("SELECT n FROM refus_copie"))
                                   .value(0)
                                   .toInt();
    EXPECT_GE(ecrituresCopie, std::min(c.K, KEcrituresDuRun));
    if (c.K > KEcrituresDuRun)
        EXPECT_EQ(ecrituresCopie, KEcrituresDuRun);

    // The copy accepts from now on. The same entry run again (written only if the first run gave
    // it back), then a following entry, whose run sends first what the copy is owed.
    FCopie->Brut(QStringLiteral("UPDATE refus_copie SET k = -1"));
    Synchroniser(premiere);
    CreerGenerateur();
    Synchroniser(Saisir(QStringLiteral("SUIVANTE"), 45));
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT ECR_REF FROM ECRITURE ORDER BY ECR_CODE")),
              (QStringList{QStringLiteral("PREMIERE"), QStringLiteral("SUIVANTE")}))
        << Echecs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringList{QStringLiteral("6")});
    ExpectEcrituresEntieres(Dossier());
    ExpectBalanceEgaleAuxLignes(Dossier());
    ExpectCopieEgaleAuDossier(Dossier(), DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA());
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB_BALANCE")),
              QStringList{QStringLiteral("0")});
}

// k over the whole run: each of its KEcrituresDuRun row writes on the copy (accounts, entry, lines,
// marks cleared, balance), and one the run never reaches
// (a run the copy accepts whole); on both engines of the dossier.
std::vector<TCasRefusCopie> CasRefusCopie()
{
    std::vector<TCasRefusCopie> cas;
    for (TMoteurBase m : {TMoteurBase::Jet, TMoteurBase::MariaDB})
        for (int k = 1; k <= KEcrituresDuRun + 1; ++k)
            cas.push_back({std::string(NomMoteur(m)) + "_Ecriture" + (k < 10 ? "0" : "") + std::to_string(k), m, k});
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Refus, RefusDeLaCopie, ::testing::ValuesIn(CasRefusCopie()), kwetest::NomDuCas());

// ---- A backlog of owed entries sent once the copy is back, killed half-way ----

// The backlog of the fixture: KEcrituresArriere entries written while the copy could not be
// reached, each noted owed with the balances of its two accounts.
constexpr int KEcrituresArriere = 6;

// Sends what the copy is owed and kills its process (SIGKILL) at the step KWE_POSTE_ARRET
// ("Envoyee": the copy committed the entry, still owed; "Soldee": cleared) of the
// KWE_POSTE_RANG-th owed entry.
KWE_PROCESSUS_ENFANT(ArriereTue)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
        LierPosteEnfant();
        const QString arret = qEnvironmentVariable("KWE_POSTE_ARRET");
        const int rang = qEnvironmentVariableIntValue("KWE_POSTE_RANG");
        int vues = 0;
        SurEtapeEcrituresDues = [&](const QString& Etape, int) {
            if (Etape == QLatin1String("Envoyee"))
                ++vues;
            if (Etape == arret && vues == rang)
                ::raise(SIGKILL);
        };
        const bool envoye = EnvoyerEcrituresDuesEnLigne();
        fprintf(stderr, "envoi : %d\n", int(envoye));
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 2;   // the step was never reached
}

struct TCasArriere {
    const char* Nom;
    TMoteurBase Moteur;
    const char* Etape;   // empty: sent in this process, to its end
    int Rang;            // the owed entry at whose step the process is killed
};
KWE_CAS_NOMME(TCasArriere, Nom)

class ArriereDuesTue : public PosteArrete, public ::testing::WithParamInterface<TCasArriere> {};

// The entries written while the copy was away are owed; once it is back they are sent, each in
// its own transaction of the copy and cleared right after. A process killed between the two
// leaves that entry on the copy and still owed, the later ones owed and absent from the copy;
// killed after a clearing, the entries up to it are sent and cleared. Sent again, every entry is
// on the copy once, row by row as the dossier holds it, and nothing is owed any more.
TEST_P(ArriereDuesTue, LeResteDuPuisCopieEgaleAuDossierSansDoublon)
{
    const TCasArriere& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    Ouvrir(DescriptionDossierGenEcr(), c.Moteur,
           c.Moteur == TMoteurBase::MariaDB ? std::optional<kwetest::TServeurMariaDB>(serveur) : std::nullopt);
    std::set<int> codes;
    for (int i = 1; i <= KEcrituresArriere; ++i)
        codes.insert(Creer(QStringLiteral("A%1").arg(i), 10 * i));
    DataModuleBDDCompta()->AttendreTravauxDossier();
    ASSERT_EQ(int(codes.size()), KEcrituresArriere);
    // The copy comes back: the dossier is published to it, its backlog owed.
    ASSERT_NO_FATAL_FAILURE(Publier(DescriptionCopieGenEcr(), FBanc->DossierCompta(), serveur));
    PreparerEcrituresDuesEnLigne(*Dossier());
    // Made on first use with its index: each entry sent is cleared without reading the table.
    if (c.Moteur == TMoteurBase::Jet) {
        const TDAOTableDef t = TDAODBEngine::OpenDatabase(FBanc->BaseDossier().Fichier())->TableDef(QStringLiteral("SYNCHRONISATION_WEB"));
        ASSERT_EQ(t.Indexes.size(), 1u);
        EXPECT_EQ(t.Indexes[0].Fields, QStringList{QStringLiteral("SW_ECR_CODE")});
    } else {
        EXPECT_TRUE(KWEBdd::ExisteIndex(Dossier(), QStringLiteral("SYNCHRONISATION_WEB"), QStringLiteral("SW_ECR_CODE")));
    }
    NoterEcrituresDuesEnLigne(*Dossier(), codes);
    NoterBalancesDuesEnLigne(*Dossier(), {QStringLiteral("401100"), QStringLiteral("607000")});
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    EXPECT_EQ(Rangees(copie, QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringList{QStringLiteral("0")});

    const std::vector<int> ordre(codes.begin(), codes.end());
    if (*c.Etape) {
        qputenv("KWE_POSTE_RANG", QByteArray::number(c.Rang));
        const TFinEnfant f = LancerEnfant("ArriereTue", *FBanc, QString::fromLatin1(c.Etape), FCopie->Schema());
        qunsetenv("KWE_POSTE_RANG");
        ASSERT_TRUE(f.Fini);
        ASSERT_EQ(f.Statut, QProcess::CrashExit) << f.Sortie;
        // Owed: from the killed entry on when its clearing was lost, after it otherwise.
        const int premierDu = std::string_view(c.Etape) == "Envoyee" ? c.Rang : c.Rang + 1;
        QStringList dues, envoyees;
        for (int i = 1; i <= KEcrituresArriere; ++i) {
            if (i >= premierDu)
                dues << QString::number(ordre[size_t(i - 1)]);
            if (i <= c.Rang)
                envoyees << QString::number(ordre[size_t(i - 1)]);
        }
        EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE")), dues);
        EXPECT_EQ(Rangees(copie, QStringLiteral("SELECT ecr_code_mdb FROM ecriture ORDER BY ecr_code_mdb")), envoyees);
        EXPECT_EQ(Rangees(copie, QStringLiteral("SELECT COUNT(*) FROM ligne_ecriture")),
                  QStringList{QString::number(2 * c.Rang)});
    }
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ExpectEcrituresEntieres(Dossier());
    ExpectBalanceEgaleAuxLignes(Dossier());
    ExpectCopieEgaleAuDossier(Dossier(), copie);
    EXPECT_EQ(Rangees(copie, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT ecr_code_mdb) FROM ecriture")),
              QStringList{QStringLiteral("%1 %1").arg(KEcrituresArriere)});
    EXPECT_EQ(Rangees(copie, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT le_code_mdb) FROM ligne_ecriture")),
              QStringList{QStringLiteral("%1 %1").arg(2 * KEcrituresArriere)});
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB_BALANCE")),
              QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(
    Arrets, ArriereDuesTue,
    ::testing::Values(TCasArriere{"Jet_SansArret", TMoteurBase::Jet, "", 0},
                      TCasArriere{"Jet_TroisiemeEnvoyee", TMoteurBase::Jet, "Envoyee", 3},
                      TCasArriere{"Jet_TroisiemeSoldee", TMoteurBase::Jet, "Soldee", 3},
                      TCasArriere{"Jet_PremiereEnvoyee", TMoteurBase::Jet, "Envoyee", 1},
                      TCasArriere{"MariaDB_SansArret", TMoteurBase::MariaDB, "", 0},
                      TCasArriere{"MariaDB_TroisiemeEnvoyee", TMoteurBase::MariaDB, "Envoyee", 3},
                      TCasArriere{"MariaDB_TroisiemeSoldee", TMoteurBase::MariaDB, "Soldee", 3},
                      TCasArriere{"MariaDB_DerniereEnvoyee", TMoteurBase::MariaDB, "Envoyee", KEcrituresArriere}),
    kwetest::NomDuCas());

// ---- Owed balances while a worker has movements to apply ----

class BalancesDuesMouvementsEnAttente : public PosteArrete, public ::testing::WithParamInterface<TMoteurBase> {};

// A process has committed an entry whose movements its balance worker has not applied yet (its
// row of owed movements in the semaphores): the dossier's totals are not its last ones, and the
// send leaves the copy's balance as it was and the balances owed. Once the movements are in, the
// next send gives the copy the dossier's totals and clears them.
TEST_P(BalancesDuesMouvementsEnAttente, LesBalancesRestentDuesPuisPartent)
{
    KWE_EXIGER_MARIADB(serveur);
    Ouvrir(DescriptionDossierGenEcr(), GetParam(),
           GetParam() == TMoteurBase::MariaDB ? std::optional<kwetest::TServeurMariaDB>(serveur) : std::nullopt);
    const int code = Creer(QStringLiteral("R1"), 30);
    ASSERT_GT(code, 0);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    ASSERT_NO_FATAL_FAILURE(Publier(DescriptionCopieGenEcr(), FBanc->DossierCompta(), serveur));
    NoterEcrituresDuesEnLigne(*Dossier(), {code});
    NoterBalancesDuesEnLigne(*Dossier(), {QStringLiteral("401100"), QStringLiteral("607000")});
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    const QString balanceCopie = QStringLiteral("SELECT cpt_code, bal_deb_n, bal_cre_n FROM balance WHERE cpt_code IN ('401100', "
                                                "'607000') ORDER BY cpt_code");
    const QStringList avant = Rangees(copie, balanceCopie, {1, 2});
    const QString dues = QStringLiteral("SELECT SWB_CPT_CODE FROM SYNCHRONISATION_WEB_BALANCE ORDER BY SWB_CPT_CODE");
    const QStringList balancesDues = Rangees(Dossier(), dues);
    ASSERT_EQ(balancesDues, (QStringList{QStringLiteral("401100"), QStringLiteral("607000")}));

    const QString ligne = TSemaphore::PrefixeMouvementsDus + QStringLiteral("1@00000001:4242");
    TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(\"%1\", \"%2\")")
                                                    .arg(ligne)
                                                    .arg(QDateTime::currentSecsSinceEpoch()));
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    // The entry went; its balances did not.
    EXPECT_EQ(Rangees(copie, QStringLiteral("SELECT ecr_code_mdb FROM ecriture")), QStringList{QString::number(code)});
    EXPECT_EQ(Rangees(copie, balanceCopie, {1, 2}), avant);
    EXPECT_EQ(Rangees(Dossier(), dues), balancesDues);

    TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("DELETE FROM SEMAPHORE WHERE SE_CODE = \"%1\"").arg(ligne));
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    ExpectCopieEgaleAuDossier(Dossier(), copie);
    EXPECT_EQ(Rangees(Dossier(), dues), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Moteurs, BalancesDuesMouvementsEnAttente, ::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB),
                         [](const ::testing::TestParamInfo<TMoteurBase>& i) {
                             return std::string(i.param == TMoteurBase::Jet ? "Jet" : "MariaDB");
                         });

// ---- The send of an owed entry racing another workstation's write of it ----

void CreerFichierPoste(const QString& Chemin)
{
    QFile f(Chemin);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create " + Chemin.toStdString());
}

// Sends what the copy is owed; once it has read the owed entry KWE_POSTE_ECRITURE from the
// dossier, says so (the file KWE_POSTE_ARRET + ".lue") and waits for the file KWE_POSTE_ARRET
// + ".reprise" before it writes the copy.
KWE_PROCESSUS_ENFANT(EnvoiEnPause)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
        LierPosteEnfant();
        const QString arret = qEnvironmentVariable("KWE_POSTE_ARRET");
        const int code = qEnvironmentVariableIntValue("KWE_POSTE_ECRITURE");
        SurEtapeEcrituresDues = [&](const QString& Etape, int EcrCode) {
            if (Etape != QLatin1String("Lue") || EcrCode != code)
                return;
            CreerFichierPoste(arret + QStringLiteral(".lue"));
            if (!kwetest::AttendreFichier(arret + QStringLiteral(".reprise"), 120000))
                throw std::runtime_error("no go to write the copy");
        };
        const bool envoye = EnvoyerEcrituresDuesEnLigne();
        fprintf(stderr, "envoi : %d\n", int(envoye));
        return envoye ? 0 : 3;
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
}

// Another workstation's write of the entry KWE_POSTE_ECRITURE (KWE_POSTE_ACTION): its line
// KWE_POSTE_LIGNE lettered on 401100, the entry reversed, or its first line's label changed.
KWE_PROCESSUS_ENFANT(EcrivainDeLEcritureDue)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
        LierPosteEnfant();
        kwetest::RepondeurBoites boites;
        const QString action = qEnvironmentVariable("KWE_POSTE_ACTION");
        const int code = qEnvironmentVariableIntValue("KWE_POSTE_ECRITURE");
        if (action == QLatin1String("Lettrage")) {
            TLettrage l(QStringLiteral("401100"), Currency(), -1, 0);
            TDictionnaireLeCodeDate groupe{{qEnvironmentVariableIntValue("KWE_POSTE_LIGNE"), EncodeDate(2022, 6, 30)}};
            l.LettrerLignes(groupe, Currency());
        } else if (action == QLatin1String("Extourne")) {
            if (TGenererEcriture::ExtournerEcriture(code, 0) != eeOk)
                throw std::runtime_error("reversal refused");
        } else {
            TGenererEcriture g;
            g.ChargerEcriture(code, false);
            if (g.ModifierLibelleLigne(0, QStringLiteral("Libellé changé")) != eeOk)
                throw std::runtime_error("line change refused");
        }
        // The balance worker's movements in, on both sides, before the process ends.
        DataModuleBDDCompta()->AttendreTravauxDossier();
        if (!boites.Messages.isEmpty())
            throw std::runtime_error(boites.Messages.join(QLatin1Char('|')).toStdString());
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
}

struct TCasEnvoiConcurrent {
    const char* Nom;
    TMoteurBase Moteur;
    const char* Action;   // what the other workstation does to the owed entry
};
KWE_CAS_NOMME(TCasEnvoiConcurrent, Nom)

class EnvoiConcurrent : public PosteArrete, public ::testing::WithParamInterface<TCasEnvoiConcurrent> {};

// The send of an entry owed to the copy has read the entry's rows when another workstation
// letters one of its lines, reverses it or changes one of its lines, on both sides. The writer
// waits for the send (or, given a few seconds, finishes first, when nothing holds it back). Both
// end well; afterwards the copy holds what the dossier holds, row by row, or the entry is still
// owed; once what is owed is sent, the copy holds what the dossier holds.
TEST_P(EnvoiConcurrent, LaCopieFinitCommeLeDossierOuLEcritureResteDue)
{
    const TCasEnvoiConcurrent& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    Ouvrir(DescriptionDossierGenEcrSuppression(), c.Moteur,
           c.Moteur == TMoteurBase::MariaDB ? std::optional<kwetest::TServeurMariaDB>(serveur) : std::nullopt);
    TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("UPDATE COMPTE SET CPT_LETTRABLE = \"O\", CPT_DER_LET = \"A\" "
                                                               "WHERE CPT_CODE = \"401100\""));
    const int code = Creer(QStringLiteral("R1"), 30);
    ASSERT_GT(code, 0);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    const QStringList lignes = Rangees(Dossier(), QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1 AND "
                                                                 "CPT_CODE = \"401100\"").arg(code));
    ASSERT_EQ(lignes.size(), 1);
    // The entry written while the copy was away, owed to it with its accounts' balances.
    ASSERT_NO_FATAL_FAILURE(Publier(DescriptionCopieGenEcr(), FBanc->DossierCompta(), serveur));
    NoterEcrituresDuesEnLigne(*Dossier(), {code});
    NoterBalancesDuesEnLigne(*Dossier(), {QStringLiteral("401100"), QStringLiteral("607000")});

    const QString arret = QDir(FBanc->Racine()).filePath(QStringLiteral("envoi"));
    const auto lancer = [&](QProcess& P, const char* Corps) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_TEST_ENFANT"), QString::fromLatin1(Corps));
        env.insert(QStringLiteral("KWE_POSTE_DOSSIER"), FBanc->DossierCompta());
        env.insert(QStringLiteral("KWE_POSTE_FICHIER"), FBanc->BaseDossier().Fichier());
        env.insert(QStringLiteral("KWE_POSTE_SCHEMA"), FBanc->BaseDossier().Schema());
        env.insert(QStringLiteral("KWE_POSTE_COPIE"), FCopie->Schema());
        env.insert(QStringLiteral("KWE_POSTE_ARRET"), arret);
        env.insert(QStringLiteral("KWE_POSTE_ECRITURE"), QString::number(code));
        env.insert(QStringLiteral("KWE_POSTE_LIGNE"), lignes[0]);
        env.insert(QStringLiteral("KWE_POSTE_ACTION"), QString::fromLatin1(c.Action));
        P.setProcessEnvironment(env);
        P.setProcessChannelMode(QProcess::MergedChannels);
        P.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(P.waitForStarted(30000));
    };
    const auto finir = [](QProcess& P) {
        const bool fini = P.waitForFinished(300000);
        if (!fini) {
            P.kill();
            P.waitForFinished(10000);
        }
        EXPECT_TRUE(fini);
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
        const std::string sortie = P.readAll().toStdString();
        EXPECT_EQ(P.exitCode(), 0) << sortie;
    };
    QProcess envoi, ecrivain;
    ASSERT_NO_FATAL_FAILURE(lancer(envoi, "EnvoiEnPause"));
    const bool lue = kwetest::AttendreFichier(arret + QStringLiteral(".lue"), 180000);
    if (!lue) {
        envoi.kill();
        envoi.waitForFinished(10000);
    }
    ASSERT_TRUE(lue) << envoi.readAll().toStdString();
    ASSERT_NO_FATAL_FAILURE(lancer(ecrivain, "EcrivainDeLEcritureDue"));
    // The writer finishes now when nothing holds it back; the send goes on after a few seconds.
    ecrivain.waitForFinished(3000);
    CreerFichierPoste(arret + QStringLiteral(".reprise"));
    finir(envoi);
    finir(ecrivain);

    // The writer's change is in the dossier.
    const QString action = QString::fromLatin1(c.Action);
    if (action == QLatin1String("Lettrage"))
        EXPECT_NE(Rangees(Dossier(), QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = %1").arg(lignes[0])),
                  QStringList{QString()});
    else if (action == QLatin1String("Extourne"))
        EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT ECR_REF FROM ECRITURE ORDER BY ECR_CODE")),
                  (QStringList{QStringLiteral("EXT-R1"), QStringLiteral("EXT-R1")}));
    else
        EXPECT_EQ(Rangees(Dossier(), QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_LIB = \"Libellé changé\"")),
                  QStringList{QStringLiteral("1")});
    TKWEDataBase* enLigne = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    const auto libelles = [&] {
        EXPECT_EQ(Rangees(enLigne, QStringLiteral("SELECT le_code_mdb, le_lib FROM ligne_ecriture ORDER BY le_code_mdb")),
                  Rangees(Dossier(), QStringLiteral("SELECT LE_CODE, LE_LIB FROM LIGNE_ECRITURE ORDER BY LE_CODE")));
    };
    ExpectEcrituresEntieres(Dossier());
    ExpectBalanceEgaleAuxLignes(Dossier());
    // The entry, or its accounts' balances (whose totals the send leaves owed while a worker has
    // movements to apply), still owed.
    const bool due = !Rangees(Dossier(), QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = %1").arg(code))
                          .isEmpty()
                     || !Rangees(Dossier(), QStringLiteral("SELECT SWB_CPT_CODE FROM SYNCHRONISATION_WEB_BALANCE")).isEmpty();
    // Said for scripts/envoi-dues-concurrent.sh, which counts the rounds ending so.
    if (due)
        std::printf("the entry or its balances still owed after the race\n");
    if (!due) {
        SCOPED_TRACE("the entry no longer owed");
        ExpectCopieEgaleAuDossier(Dossier(), enLigne);
        libelles();
    }
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    ExpectCopieEgaleAuDossier(Dossier(), enLigne);
    libelles();
}

INSTANTIATE_TEST_SUITE_P(
    Concurrence, EnvoiConcurrent,
    ::testing::Values(TCasEnvoiConcurrent{"Jet_Lettrage", TMoteurBase::Jet, "Lettrage"},
                      TCasEnvoiConcurrent{"Jet_Extourne", TMoteurBase::Jet, "Extourne"},
                      TCasEnvoiConcurrent{"Jet_Ligne", TMoteurBase::Jet, "Ligne"},
                      TCasEnvoiConcurrent{"MariaDB_Lettrage", TMoteurBase::MariaDB, "Lettrage"},
                      TCasEnvoiConcurrent{"MariaDB_Extourne", TMoteurBase::MariaDB, "Extourne"},
                      TCasEnvoiConcurrent{"MariaDB_Ligne", TMoteurBase::MariaDB, "Ligne"}),
    kwetest::NomDuCas());

// ---- The send raced by deletions on a dossier the installation made ----

// The lines of the logs of the files of Rep that tell of a transaction the server ended (a
// deadlock, a lock wait that timed out).
QStringList TransactionsInterrompues(const QString& Rep)
{
    QStringList r;
    for (const QFileInfo& f : QDir(Rep).entryInfoList({QStringLiteral("*.rpt")}, QDir::Files)) {
        QFile journal(f.absoluteFilePath());
        if (!journal.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& ligne : journal.readAll().split('\n'))
            if (ligne.contains("Transaction interrompue"))
                r << f.fileName() + QStringLiteral(": ") + QString::fromLatin1(ligne).trimmed();
    }
    return r;
}

// A workstation of the race: its log in KWE_POSTE_JOURNAL (named after KWE_POSTE_NOM); waits for
// the file KWE_POSTE_DEPART, then sends what the copy is owed (exit 3 when something stays owed),
// or deletes the entries KWE_POSTE_CODES ("12,10,8"), in that order, each in its transaction.
KWE_PROCESSUS_ENFANT(PosteCourseEnvoiSuppressions)
{
    try {
        TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
        KWELog::CreerFichierLog(qEnvironmentVariable("KWE_POSTE_JOURNAL"), qEnvironmentVariable("KWE_POSTE_NOM") + QStringLiteral(".rpt"));
        LierPosteEnfant();
        kwetest::RepondeurBoites boites;
        if (!kwetest::AttendreFichier(qEnvironmentVariable("KWE_POSTE_DEPART"), 120000))
            throw std::runtime_error("no go");
        int code = 0;
        if (qEnvironmentVariableIsSet("KWE_POSTE_CODES")) {
            for (const QString& c : qEnvironmentVariable("KWE_POSTE_CODES").split(QLatin1Char(','))) {
                const TErreurEcriture r = TGenererEcriture::SupprimerOuExtournerEcriture(c.toInt(), false, false, nullptr, true, false,
                                                                                         false, false);
                if (r != eeOk)
                    throw std::runtime_error("deletion of " + c.toStdString() + " refused: " + std::to_string(int(r)));
            }
        } else if (!EnvoyerEcrituresDuesEnLigne()) {
            code = 3;
        }
        // The balance worker's movements in before the process ends.
        DataModuleBDDCompta()->AttendreTravauxDossier();
        if (!boites.Messages.isEmpty())
            throw std::runtime_error(boites.Messages.join(QLatin1Char('|')).toStdString());
        return code;
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
}

// The installation's dossier on the run's server: its accounting schema and its online copy as
// the installation command made them, from the delivered descriptions, holding the rows of the
// direct builder's dossier; the year 01/03/2022 - 28/02/2023. The module's dossier base and copy
// bound to them as a workstation binds them; the same for the workstations of other processes
// (KWE_POSTE_*).
class EnvoiDossierInstalle : public PosteArrete {
protected:
    void OuvrirInstalle(const kwetest::TServeurMariaDB& Serveur)
    {
        ASSERT_TRUE(FRacine.isValid());
        const QString code = QStringLiteral("E%1").arg(QCoreApplication::applicationPid());
        kweinstallation::TDescriptionsInstallation d = kweinstallation::DescriptionsInstallation();
        d.Serveur = kweinstallation::ServeurInstallation(Serveur, code);
        FInstallation.emplace(FRacine.filePath(QStringLiteral("installation")), d);
        FInstallation->RemplirDossierServeur(DescriptionDossierGenEcrSuppression());
        FSchema = QStringLiteral("compta_") + code.toLower();
        FSchemaCopie = QStringLiteral("d_") + code.toLower();
        // The workstation's commons (the bench's own) and the installation's dossier.
        FBanc.emplace(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr());
        qputenv("KWE_POSTE_DOSSIER", FInstallation->RepBase().toUtf8());
        qputenv("KWE_POSTE_SCHEMA", FSchema.toUtf8());
        qputenv("KWE_POSTE_STRUCTURE_COPIE", QByteArrayLiteral("DB_D_BRIVOLA.STRUCT"));
        qputenv("KWE_POSTE_COPIE", QByteArray());
        LierPosteEnfant();
        KWEBdd::ExecuterSQL(Dossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), "
                                                      "PAR_RECALCULER_BALANCE = \"N\", PAR_REV_DATE = DATESERIAL(2023, 1, 31)"));
        for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableCOMPTE(),
                             DataModuleBDDCompta()->TableJOURNAL()}) {
            t->Close();
            t->Open();
        }
    }
    // The dossier published to its copy, from now on.
    void PublierInstalle()
    {
        KWEBdd::ExecuterSQL(Dossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        DataModuleBDDCompta()->TablePARAMETRE()->Close();
        qputenv("KWE_POSTE_COPIE", FSchemaCopie.toUtf8());
        LierPosteEnfant();
        ASSERT_TRUE(DossierPublieWeb(false));
    }
    ~EnvoiDossierInstalle() override
    {
        if (!FInstallation)
            return;
        for (TKWEDataBase* b : {DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Dossier()})
            if (b->Connected())
                b->Close();
    }
    QTemporaryDir FRacine;
    std::optional<kweinstallation::TInstallation> FInstallation;
    QString FSchema, FSchemaCopie;
};

struct TCasEnvoiSuppressions {
    const char* Nom;
    int Ecritures;           // entries owed; every other one deleted during the send, the last first
    int LignesRemplissage;   // lines of an entry owed to no one
};
KWE_CAS_NOMME(TCasEnvoiSuppressions, Nom)

class EnvoiSuppressions : public EnvoiDossierInstalle, public ::testing::WithParamInterface<TCasEnvoiSuppressions> {};

// A backlog of entries owed to the copy is sent by one workstation while another deletes half of
// them, from the other end, both starting together, on the dossier the installation made: no
// transaction of either is ended by the server (no deadlock, no lock wait timed out), both end
// well, the deleted entries are gone, the others whole; once what is owed is sent, the copy holds
// what the dossier holds. scripts/envoi-dues-concurrent.sh repeats it.
TEST_P(EnvoiSuppressions, NiInterblocageNiAttenteExpiree)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    const TCasEnvoiSuppressions& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OuvrirInstalle(serveur));
    std::vector<int> codes;
    for (int i = 0; i < c.Ecritures; ++i)
        codes.push_back(Creer(QStringLiteral("R%1").arg(i), 10 + i));
    DataModuleBDDCompta()->AttendreTravauxDossier();
    // A dossier of some size: an entry of many lines without amounts, owed to no one, that a read
    // of every line would go through.
    const int remplissage = codes.back() + 1000;
    {
        TMySQLConnexion brut;
        brut.Hote = serveur.Hote;
        brut.Port = serveur.Port;
        brut.Utilisateur = serveur.Utilisateur;
        brut.MotDePasse = serveur.MotDePasse;
        brut.Schema = FSchema;
        brut.Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES (%1, 2022, 6, "
                                     "'OD', 'REMPLISSAGE')")
                          .arg(remplissage));
        brut.Executer(QStringLiteral("INSERT INTO LIGNE_ECRITURE (ECR_CODE, CPT_CODE, LE_JOUR, LE_LIB, LE_ORDRE, LE_DEB_PIV, "
                                     "LE_CRE_PIV) SELECT %1, '607000', 10, 'Remplissage', seq, 0, 0 FROM seq_1_to_%2")
                          .arg(remplissage)
                          .arg(c.LignesRemplissage));
    }
    ASSERT_NO_FATAL_FAILURE(PublierInstalle());
    NoterEcrituresDuesEnLigne(*Dossier(), std::set<int>(codes.begin(), codes.end()));
    NoterBalancesDuesEnLigne(*Dossier(), {QStringLiteral("401100"), QStringLiteral("607000")});
    QStringList supprimees;
    for (std::size_t i = codes.size(); i-- > 0;)
        if (i % 2 == 1)
            supprimees << QString::number(codes[i]);

    const QString journaux = FRacine.filePath(QStringLiteral("journaux"));
    QDir().mkpath(journaux);
    const QString depart = FRacine.filePath(QStringLiteral("depart"));
    const auto lancer = [&](QProcess& P, const QString& Nom, const QString& Codes) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("PosteCourseEnvoiSuppressions"));
        env.insert(QStringLiteral("KWE_POSTE_JOURNAL"), journaux);
        env.insert(QStringLiteral("KWE_POSTE_NOM"), Nom);
        env.insert(QStringLiteral("KWE_POSTE_DEPART"), depart);
        if (!Codes.isEmpty())
            env.insert(QStringLiteral("KWE_POSTE_CODES"), Codes);
        P.setProcessEnvironment(env);
        P.setProcessChannelMode(QProcess::MergedChannels);
        P.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(P.waitForStarted(30000));
    };
    QProcess envoi, suppressions;
    ASSERT_NO_FATAL_FAILURE(lancer(envoi, QStringLiteral("envoi"), QString()));
    ASSERT_NO_FATAL_FAILURE(lancer(suppressions, QStringLiteral("suppressions"), supprimees.join(QLatin1Char(','))));
    CreerFichierPoste(depart);
    for (QProcess* p : {&envoi, &suppressions}) {
        const bool fini = p->waitForFinished(300000);
        if (!fini) {
            p->kill();
            p->waitForFinished(10000);
        }
        EXPECT_TRUE(fini);
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString() << TransactionsInterrompues(journaux).join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(TransactionsInterrompues(journaux), QStringList());

    // The deleted entries gone, the others whole, the balance as the lines.
    const QStringList restantes =
        Rangees(Dossier(), QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_CODE <> %1 ORDER BY ECR_CODE").arg(remplissage));
    QStringList attendues;
    for (const int e : codes)
        if (!supprimees.contains(QString::number(e)))
            attendues << QString::number(e);
    EXPECT_EQ(restantes, attendues);
    ExpectEcrituresEntieres(Dossier());
    ExpectBalanceEgaleAuxLignes(Dossier());
    // Once what is owed is sent, the copy holds what the dossier holds of the entries it was owed.
    EXPECT_TRUE(EnvoyerEcrituresDuesEnLigne());
    EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    EXPECT_EQ(Rangees(copie, QStringLiteral("SELECT ecr_code_mdb FROM ecriture ORDER BY ecr_code_mdb")), attendues);
    EXPECT_EQ(Rangees(copie,
                      QStringLiteral("SELECT l.le_code_mdb, e.ecr_code_mdb, l.cpt_code, l.le_deb_piv, l.le_cre_piv FROM ligne_ecriture l "
                                     "LEFT JOIN ecriture e ON e.ecr_code = l.ecr_code ORDER BY l.le_code_mdb"),
                      {3, 4}),
              Rangees(Dossier(),
                      QStringLiteral("SELECT LE_CODE, ECR_CODE, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV FROM LIGNE_ECRITURE WHERE ECR_CODE <> %1 "
                                     "ORDER BY LE_CODE")
                          .arg(remplissage),
                      {3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Concurrence, EnvoiSuppressions,
                         ::testing::Values(TCasEnvoiSuppressions{"MariaDB_DossierInstalle", 40, 5000}), kwetest::NomDuCas());

// The send's locking reads of an owed entry, on the dossier the installation made, lock that
// entry's rows only: another workstation's transaction holding the rows of another entry (its
// header, its lines, their due dates and analytic rows) does not hold the send back. A send that
// waited would be seen waiting by the server (its lock wait), and the holder then let go.
TEST_F(EnvoiDossierInstalle, LesLecturesVerrouilleesDUneEcritureNAttendentPasUneAutre)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    ASSERT_NO_FATAL_FAILURE(OuvrirInstalle(serveur));
    const int envoyee = Creer(QStringLiteral("ENVOYEE"), 30);
    const int tenue = Creer(QStringLiteral("TENUE"), 40);
    DataModuleBDDCompta()->AttendreTravauxDossier();
    // A due date and an analytic row for every line of both entries.
    for (const QString& l : Rangees(Dossier(), QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE"))) {
        KWEBdd::ExecuterSQL(Dossier(), QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT) VALUES (%1, "
                                                      "DATESERIAL(2022, 7, 10), 5)")
                                           .arg(l));
        KWEBdd::ExecuterSQL(Dossier(), QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, SEC_CODE, ANA_MONTANT) VALUES (%1, \"S1\", 5)")
                                           .arg(l));
    }
    ASSERT_NO_FATAL_FAILURE(PublierInstalle());
    NoterEcrituresDuesEnLigne(*Dossier(), {envoyee});

    // Another workstation's transaction that has written the other entry's rows.
    const auto lier = [&](TMySQLConnexion& C) {
        C.Hote = serveur.Hote;
        C.Port = serveur.Port;
        C.Utilisateur = serveur.Utilisateur;
        C.MotDePasse = serveur.MotDePasse;
        C.Schema = FSchema;
    };
    TMySQLConnexion tenant;
    lier(tenant);
    tenant.Executer(QStringLiteral("START TRANSACTION"));
    const QString lignes = QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1").arg(tenue);
    for (const QString& sql : {QStringLiteral("UPDATE ECRITURE SET ECR_REF = 'TENUE2' WHERE ECR_CODE = %1").arg(tenue),
                               QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LIB = 'tenue' WHERE ECR_CODE = %1").arg(tenue),
                               QStringLiteral("UPDATE ECHEANCE SET ECH_MONTANT = 6 WHERE LE_CODE IN (%1)").arg(lignes),
                               QStringLiteral("UPDATE ANALYTIQUE SET ANA_MONTANT = 6 WHERE LE_CODE IN (%1)").arg(lignes)})
        ASSERT_EQ(tenant.Executer(sql), 1 + (sql.contains(QStringLiteral("ECRITURE SET ECR_REF")) ? 0 : 1)) << sql.toStdString();
    // Watches the server for a lock wait of the dossier's schema; lets the holder go when one is seen.
    std::atomic<bool> fini{false}, attendu{false};
    std::thread guetteur([&] {
        TMySQLConnexion guet;
        lier(guet);
        while (!fini) {
            const auto r = guet.Lire(QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX t JOIN "
                                                    "information_schema.PROCESSLIST p ON p.ID = t.trx_mysql_thread_id WHERE "
                                                    "t.trx_state = 'LOCK WAIT' AND p.DB = '%1'")
                                         .arg(FSchema));
            if (r->Suivant() && r->Texte(0).toInt() > 0) {
                attendu = true;
                tenant.Executer(QStringLiteral("ROLLBACK"));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool envoye = EnvoyerEcrituresDuesEnLigne();
    fini = true;
    guetteur.join();
    if (!attendu)
        tenant.Executer(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(attendu) << "the send waited for the other entry's rows";
    EXPECT_TRUE(envoye);
    EXPECT_EQ(Rangees(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("SELECT ecr_ref FROM ecriture")),
              QStringList{QStringLiteral("ENVOYEE")});
    EXPECT_EQ(Rangees(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("SELECT COUNT(*) FROM echeance")),
              QStringList{QStringLiteral("2")});
}

}   // namespace postes_arretes_copie
