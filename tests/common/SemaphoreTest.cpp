// The named semaphores of a dossier on each engine: the unique key refuses a second holder, a
// held name is waited for and logged once per attempt (but not inside the caller's transaction on
// a dossier file, whose write lock the holder would need to release it), a release needs the
// holder's value, names and values holding quotes are stored as typed, and clearing by
// collaborator needs one. Two processes contend for one name on the private MariaDB server.
#include "common/D_BDDCommun.h"
#include "common/U_Semaphore.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <thread>
#include <gtest/gtest.h>

namespace {

struct CasMoteurSemaphore {
    kwebases::TMoteurBase Moteur;
    std::string Nom;
};
KWE_CAS_NOMME(CasMoteurSemaphore, Nom)

class SemaphoreMoteurs : public ::testing::TestWithParam<CasMoteurSemaphore> {
protected:
    void SetUp() override
    {
        if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
            KWE_EXIGER_MARIADB(s);
            FServeur = s;
        }
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(GetParam().Moteur, FServeur);
        KWELog::CreerFichierLog(FJournal.path(), QStringLiteral("erreurs_semaphore.rpt"));
    }
    void TearDown() override { FBases.reset(); }

    static QString JournalSemaphore()
    {
        // The log is written in the ANSI code page.
        return QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    // The semaphores held (a holder's own row, "name@workstation:process", is not one).
    static int NombreLignesSemaphore()
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT SE_CODE FROM SEMAPHORE"));
        int n = 0;
        for (; !q->Eof(); q->Next())
            n += q->Fields()[0]->AsString().contains(QLatin1Char('@')) ? 0 : 1;
        return n;
    }

    QTemporaryDir FJournal;
    std::optional<kwetest::TServeurMariaDB> FServeur;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
};

TEST_P(SemaphoreMoteurs, UnSemaphoreLibreSePrendAuPremierEssaiSansRienJournaliser)
{
    EXPECT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), 100, 20));
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")), QStringLiteral("ADM"));
    EXPECT_FALSE(JournalSemaphore().contains(QStringLiteral("semaphore")));
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("INCONNU")), QString());
}

TEST_P(SemaphoreMoteurs, UnSemaphoreTenuEstAttenduPuisRefuseAvecUneLigneParEssai)
{
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 100, 20));
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_FALSE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), 20, 5));
    EXPECT_GE(chrono.elapsed(), 100);
    EXPECT_EQ(JournalSemaphore().count(QStringLiteral("le semaphore \"MAJBALANCE\" existe déjà !")), 5);
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")), QStringLiteral("AUTRE"));
    // No attempt at all, and a negative delay refused at the first wait.
    EXPECT_FALSE(Semaphore()->ActiverSemaphore(QStringLiteral("LIBRE"), QStringLiteral("ADM"), 100, 0));
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("LIBRE")), QString());
    EXPECT_THROW(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), -1, 3), ERangeError);
}

// Inside a transaction of the caller on a dossier file, the caller holds the file's write lock and
// the holder could not release its row before that transaction ends: the take gives up at the
// first attempt instead of holding the file through every wait. A server's row locks let the
// holder release meanwhile, so there the attempts are all made.
TEST_P(SemaphoreMoteurs, UnSemaphoreTenuDansUneTransactionSurLeFichierEstRefuseSansAttendre)
{
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"), 100, 20));
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_COMPTA"));
    ASSERT_TRUE(base);
    const bool fichier = GetParam().Moteur != kwebases::TMoteurBase::MariaDB;
    {
        TTransactionBase transaction(*base);
        // On a file, a wait between attempts long enough that giving up at once is told from it
        // however slow the machine.
        const int attenteEntreEssais = fichier ? 5000 : 300;
        QElapsedTimer chrono;
        chrono.start();
        const TPriseSemaphore prise =
            Semaphore()->PrendreSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), attenteEntreEssais, 5);
        const qint64 duree = chrono.elapsed();
        EXPECT_FALSE(prise.Pris);
        EXPECT_EQ(prise.Erreur, QString());
        if (fichier)
            EXPECT_LT(duree, attenteEntreEssais);
        else
            EXPECT_GE(duree, 1500);
        EXPECT_EQ(JournalSemaphore().count(QStringLiteral("le semaphore \"MAJBALANCE\" existe déjà !")), fichier ? 1 : 5);
    }
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")), QStringLiteral("AUTRE"));
    // Outside a transaction, a file's holder is waited for as before.
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_FALSE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), 20, 3));
    EXPECT_GE(chrono.elapsed(), 60);
}

TEST_P(SemaphoreMoteurs, LaLiberationExigeLaValeurDuDetenteurEtLaModificationLaChange)
{
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), 10, 1));
    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")), QStringLiteral("ADM"));
    Semaphore()->ModifierSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")), QStringLiteral("AUTRE"));
    Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    EXPECT_EQ(NombreLignesSemaphore(), 0);
}

TEST_P(SemaphoreMoteurs, UnNomEtUneValeurAvecGuillemetsSontStockesTelsQueSaisis)
{
    const QString nom = QStringLiteral("L'EXO \"2\" ' OR 1=1");
    const QString valeur = QStringLiteral("d'A\\\"");
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(nom, valeur, 10, 1));
    EXPECT_EQ(Semaphore()->ValeurSemaphore(nom), valeur);
    EXPECT_EQ(NombreLignesSemaphore(), 1);
    Semaphore()->DesactiverSemaphore(nom, valeur);
    EXPECT_EQ(NombreLignesSemaphore(), 0);
}

TEST_P(SemaphoreMoteurs, LeNettoyageParCollaborateurExigeUnCollaborateurConnecte)
{
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("A"), QStringLiteral("ADM"), 10, 1));
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("B"), QStringLiteral("ADM"), 10, 1));
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("C"), QStringLiteral("AUTRE"), 10, 1));
    KWELog::Activer();
    Semaphore()->SupprimerSemaphoreCollaborateur();
    KWELog::Desactiver();
    EXPECT_FALSE(JournalSemaphore().contains(QStringLiteral("WHERE SE_VAL"))) << JournalSemaphore().toStdString();
    EXPECT_EQ(NombreLignesSemaphore(), 3);
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("ADM");
    Semaphore()->SupprimerSemaphoreCollaborateur();
    EXPECT_EQ(NombreLignesSemaphore(), 1);
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("C")), QStringLiteral("AUTRE"));
}

// ---- The holder of a semaphore, alive or gone ----

// A holder row as another process writes it: its workstation (this one's, or another), its
// process (a live one, or one that has ended) and the age of its last renewal.
struct CasPorteur {
    std::string Nom;
    bool MemePoste;
    bool ProcessusVivant;
    int AgeSecondes;   // -1: no holder row at all
    bool Libere;       // the semaphore is cleared and taken
};
KWE_CAS_NOMME(CasPorteur, Nom)

class SemaphorePorteur : public ::testing::TestWithParam<CasPorteur> {
protected:
    void SetUp() override
    {
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(kwebases::TMoteurBase::Jet, std::nullopt);
        KWELog::CreerFichierLog(FJournal.path(), QStringLiteral("erreurs_semaphore.rpt"));
    }
    void TearDown() override
    {
        if (FVivant.state() != QProcess::NotRunning) {
            FVivant.kill();
            FVivant.waitForFinished(5000);
        }
        FBases.reset();
    }
    static void Inserer(const QString& Code, const QString& Valeur)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(:C, :V)"), false);
        q->ParamByName(QStringLiteral("C")).SetAsString(Code);
        q->ParamByName(QStringLiteral("V")).SetAsString(Valeur);
        q->ExecSQL();
    }
    QTemporaryDir FJournal;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
    QProcess FVivant;
};

TEST_P(SemaphorePorteur, UnPorteurDisparuEstLibereParLePosteSuivantUnPorteurVivantGardeLaMain)
{
    const CasPorteur& c = GetParam();
    // This workstation's name in the holder rows, read from this process's own.
    const QString nomPorteur = TSemaphore::NomPorteur(QStringLiteral("MAJBALANCE"));
    const QString poste = nomPorteur.section(QLatin1Char('@'), 1).section(QLatin1Char(':'), 0, 0);
    ASSERT_EQ(poste.size(), 8);
    qint64 pid = 0;
    if (c.ProcessusVivant) {
        FVivant.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(FVivant.waitForStarted(kwetest::KDelaiGenereuxMs));
        pid = FVivant.processId();
    } else {
        QProcess fini;
        fini.start(QStringLiteral("true"), {});
        ASSERT_TRUE(fini.waitForStarted(kwetest::KDelaiGenereuxMs));
        pid = fini.processId();
        ASSERT_TRUE(fini.waitForFinished(kwetest::KDelaiGenereuxMs));
    }
    Inserer(QStringLiteral("MAJBALANCE"), QStringLiteral("AUTRE"));
    if (c.AgeSecondes >= 0)
        Inserer(QStringLiteral("MAJBALANCE@%1:%2").arg(c.MemePoste ? poste : QStringLiteral("0badf00d")).arg(pid),
                QString::number(QDateTime::currentSecsSinceEpoch() - c.AgeSecondes));

    const TPriseSemaphore prise = Semaphore()->PrendreSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), 10, 3);
    EXPECT_EQ(prise.Pris, c.Libere);
    EXPECT_TRUE(prise.Erreur.isEmpty()) << prise.Erreur.toStdString();
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_EQ(journal.contains(QStringLiteral("le semaphore \"MAJBALANCE\" tenu par \"AUTRE\"")), c.Libere)
        << journal.toStdString();
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")), c.Libere ? QStringLiteral("ADM") : QStringLiteral("AUTRE"));
    if (c.Libere) {
        // Released, nothing is left: neither the dead holder's rows nor this process's.
        Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"));
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) AS N FROM SEMAPHORE"));
        EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Porteurs, SemaphorePorteur,
    ::testing::Values(CasPorteur{"CePosteProcessusTermine", true, false, 0, true},
                      CasPorteur{"CePosteProcessusVivant", true, true, 3600, false},
                      CasPorteur{"AutrePosteRenouveleALInstant", false, false, 5, false},
                      CasPorteur{"AutrePosteSansNouvellesDepuisTroisMinutes", false, true, 180, true},
                      CasPorteur{"SansLigneDePorteur", true, false, -1, false}),
    [](const ::testing::TestParamInfo<CasPorteur>& i) { return i.param.Nom; });

// A row that cannot be inserted for another cause than a holder is reported with that cause.
TEST_P(SemaphoreMoteurs, UnRefusQuiNeVientPasDUnPorteurDonneSaCause)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DROP TABLE SEMAPHORE"));
    const TPriseSemaphore prise = Semaphore()->PrendreSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), 10, 2);
    EXPECT_FALSE(prise.Pris);
    EXPECT_TRUE(prise.Erreur.contains(QStringLiteral("SEMAPHORE"), Qt::CaseInsensitive)) << prise.Erreur.toStdString();
    EXPECT_EQ(JournalSemaphore().count(QStringLiteral("le semaphore \"MAJBALANCE\" ne peut pas être pris : ")), 2)
        << JournalSemaphore().toStdString();
    EXPECT_FALSE(JournalSemaphore().contains(QStringLiteral("existe déjà")));
}

// The second process of the test below: it opens the first one's dossier base on the server and
// asks for the semaphore the first one holds. Exits 0 when it was refused and left as it was.
KWE_PROCESSUS_ENFANT(SemaphoreSecondProcessus)
{
    const auto serveur = kwetest::ServeurMariaDB();
    if (!serveur)
        return 2;
    int resultat = 0;
    TKWEEtatDAL::Instance().Demarrer();
    InitialiserKWEBdd();
    {
        TKWEDataBase base;
        base.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
        base.SetRepertoireStructure(qEnvironmentVariable("KWE_SEMAPHORE_STRUCTURE"));
        base.SetNomFichierStruct(QStringLiteral("DB_D_COMPTA.STRUCT"));
        base.CreerMoteur(tmkMySQL);
        TParametresMoteur p;
        p.Host = serveur->Hote;
        p.Port = serveur->Port;
        p.NomBaseDeDonnees = qEnvironmentVariable("KWE_SEMAPHORE_SCHEMA");
        p.NomUtilisateur = serveur->Utilisateur;
        p.MotDePasse = serveur->MotDePasse;
        base.Moteur()->Configurer(p);
        base.Open();
        KWELog::CreerFichierLog(qEnvironmentVariable("KWE_SEMAPHORE_JOURNAL"), QStringLiteral("erreurs_second.rpt"));
        if (Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("SECOND"), 100, 20))
            resultat = 3;
        else if (Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")) != QStringLiteral("PREMIER"))
            resultat = 4;
    }
    TKWEEtatDAL::Instance().Arreter();
    return resultat;
}

// Two processes on the private MariaDB server: this one holds "MAJBALANCE", a second run of this
// test binary (SemaphoreSecondProcessus above, told the schema by the environment) waits for it
// about two seconds and gives up.
TEST(SemaphoreDeuxProcessus, LeSecondProcessusAttendPuisRenonce)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::MariaDB, serveur);
    ASSERT_TRUE(Semaphore()->ActiverSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("PREMIER"), 100, 20));
    QTemporaryDir journal;
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_SEMAPHORE_SCHEMA"), bases.ComptaDossierConstruite().Schema());
    env.insert(QStringLiteral("KWE_SEMAPHORE_STRUCTURE"), bases.Dossier());
    env.insert(QStringLiteral("KWE_SEMAPHORE_JOURNAL"), journal.path());
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("SemaphoreSecondProcessus"));
    fils.setProcessEnvironment(env);
    QElapsedTimer chrono;
    chrono.start();
    fils.setProcessChannelMode(QProcess::MergedChannels);
    fils.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(fils.waitForFinished(60000));
    const qint64 duree = chrono.elapsed();
    // 0: refused, and the first process's value left as it was.
    EXPECT_EQ(fils.exitCode(), 0) << fils.readAll().toStdString();
    EXPECT_GE(duree, 2000);
    const QString lignes =
        QString::fromLatin1(kwetest::ReadFile(journal.path() + QStringLiteral("/erreurs_second.rpt")));
    EXPECT_EQ(lignes.count(QStringLiteral("le semaphore \"MAJBALANCE\" existe déjà !")), 20) << lignes.toStdString();
    EXPECT_EQ(Semaphore()->ValeurSemaphore(QStringLiteral("MAJBALANCE")), QStringLiteral("PREMIER"));
}

// Taken inside a transaction that the server picks as a deadlock's victim (another workstation
// holds the semaphore's row uncommitted and waits for a row this transaction holds): the take
// raises that the transaction is over, never reads the failure as a holder and waits, and nothing
// of the transaction runs afterwards.
TEST(SemaphoreServeur, UnInterblocageDansLaPriseTermineLaTransactionSansLaLireCommeUnPorteur)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::MariaDB, serveur);
    QTemporaryDir journal;
    KWELog::CreerFichierLog(journal.path(), QStringLiteral("erreurs_semaphore.rpt"));
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_COMPTA"));
    ASSERT_TRUE(base);
    TMySQLConnexion autre;
    autre.Hote = serveur.Hote;
    autre.Port = serveur.Port;
    autre.Utilisateur = serveur.Utilisateur;
    autre.MotDePasse = serveur.MotDePasse;
    autre.Schema = bases.ComptaDossierConstruite().Schema();
    autre.Executer(QStringLiteral("INSERT INTO SEMAPHORE (SE_CODE, SE_VAL) VALUES ('VERROU', 'x')"));
    {
        TTransactionBase transaction(*base);
        KWEBdd::ExecuterSQL(base, QStringLiteral("UPDATE SEMAPHORE SET SE_VAL = \"a\" WHERE SE_CODE = \"VERROU\""));
        // The other workstation: the semaphore taken in its transaction, more rows written than
        // this one, then the row this one holds asked for.
        autre.Executer(QStringLiteral("START TRANSACTION"));
        autre.Executer(QStringLiteral("INSERT INTO SEMAPHORE (SE_CODE, SE_VAL) VALUES ('MAJBALANCE', 'AUTRE')"));
        for (int i = 0; i < 20; ++i)
            autre.Executer(QStringLiteral("INSERT INTO SEMAPHORE (SE_CODE, SE_VAL) VALUES ('LIGNE%1', 'x')").arg(i));
        std::thread attente([&autre] {
            try {
                autre.Executer(QStringLiteral("UPDATE SEMAPHORE SET SE_VAL = 'b' WHERE SE_CODE = 'VERROU'"));
            } catch (const std::exception&) {
            }
        });
        QThread::msleep(300);
        // A wait between attempts long enough that giving up at once is told from it however
        // slow the machine (the deadlock comes whichever of the two asks first).
        constexpr int attenteEntreEssais = 5000;
        QElapsedTimer chrono;
        chrono.start();
        EXPECT_THROW(Semaphore()->PrendreSemaphore(QStringLiteral("MAJBALANCE"), QStringLiteral("ADM"), attenteEntreEssais, 5),
                     ETransactionInterrompue);
        EXPECT_LT(chrono.elapsed(), attenteEntreEssais) << "no wait for a holder";
        attente.join();
        autre.Executer(QStringLiteral("ROLLBACK"));
        EXPECT_THROW(KWEBdd::ExecuterSQL(base, QStringLiteral("INSERT INTO SEMAPHORE (SE_CODE, SE_VAL) VALUES (\"APRES\", \"x\")")),
                     ETransactionInterrompue);
        EXPECT_THROW(transaction.Valider(), ETransactionInterrompue);
    }
    auto lire = autre.Lire(QStringLiteral("SELECT SE_CODE, SE_VAL FROM SEMAPHORE ORDER BY SE_CODE"));
    QStringList lignes;
    while (lire->Suivant())
        lignes << lire->Texte(0) + QLatin1Char('=') + lire->Texte(1);
    EXPECT_EQ(lignes, QStringList{QStringLiteral("VERROU=x")});
    const QString log = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_FALSE(log.contains(QStringLiteral("existe déjà"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Moteurs, SemaphoreMoteurs,
                         ::testing::Values(CasMoteurSemaphore{kwebases::TMoteurBase::Jet, "Jet"},
                                           CasMoteurSemaphore{kwebases::TMoteurBase::SQLite, "SQLite"},
                                           CasMoteurSemaphore{kwebases::TMoteurBase::MariaDB, "MariaDB"}),
                         [](const ::testing::TestParamInfo<CasMoteurSemaphore>& i) { return i.param.Nom; });

}   // namespace
