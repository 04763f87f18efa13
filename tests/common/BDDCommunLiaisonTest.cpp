// The common data module's binding: the working environment, the common and temporary bases
// (two processes of one user, payroll's Jet copy, the kept slot, the errors that end the
// program), the replica of the commons, the MariaDB check of a MySQL commons server, and the
// closing.
#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// An unreadable or missing file gives an empty array, which no real digest equals, since even an
// empty file hashes to sixteen bytes. Callers can therefore test isEmpty() to learn whether the
// file could be read.
QByteArray Md5CommunLiaison(const QString& Chemin)
{
    QFile f(Chemin);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : QByteArray();
}

// A firm folder with its common base (Jet) and "Base" folder holding the structure files and the
// temporary-base model, a temporary folder, a configuration file given with "/FICHIERCONFIG=",
// private settings hives, accounting running and an exit hook that notes its codes.
class CommunLiaisonFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test works with paths
        // built on an empty root.
        ASSERT_TRUE(FRacine.isValid());
        FCommun = FRacine.path() + QStringLiteral("/Commun");
        FRepBase = FCommun + QStringLiteral("/Base");
        FTemp = FRacine.path() + QStringLiteral("/Temp");
        FProgramme = FRacine.path() + QStringLiteral("/prog");
        // mkpath creates the missing parents too, so making Commun/Base also makes Commun.
        for (const QString& d : {FRepBase, FTemp, FProgramme})
            QDir().mkpath(d);
        // The settings hives and the data folder are moved under the temporary root before the
        // data layer starts. TearDown does not restore these variables; the next SetUp overwrites
        // them with its own root.
        qputenv("KWE_REGISTRE", (FRacine.path() + QStringLiteral("/hkcu")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", (FRacine.path() + QStringLiteral("/hklm")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (FRacine.path() + QStringLiteral("/donnees")).toLocal8Bit());
        TKWEEtatDAL::Instance().Demarrer();
        InitialiserKWEBdd();
        KWEProgramme::DeclarerRepertoireExecutable(FProgramme);
        // The hook notes the code and returns, so the code under test carries on after asking for
        // the end of the program. That lets a test check both the exit code and the state left
        // behind.
        KWEProgramme::DefinirArret([this](int Code) { FCodesArret << Code; });
        ViderParametrageCommun();
        DefinirApplisEnCours(TAppli{aCompta});
        FConfig = FRacine.path() + QStringLiteral("/config.kwe");
        EcrireConfiguration(FCommun);
        // Replacing the whole parameter list, not adding to it, drops what an earlier test in the
        // same process may have set.
        KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/FICHIERCONFIG="), FConfig);
        // Needs FRepBase to exist already, because the structure file is copied into it.
        ConstruireCommun(FCommun);
        // The builder object ends with SetUp, but the TEMP.DB it leaves in Base is the model that
        // the tests copy, replace or remove.
        kwebases::TBaseConstruite modele(kwebases::DescriptionTemp(), kwebases::TMoteurBase::SQLite, FRepBase);
        // The user part goes through the module's own function, so the expected slot names follow
        // whichever account runs the tests.
        FUtilisateur = TDataModuleBDDCommun::PartieUtilisateurTemp(KWESysteme::ObtenirNomUtilisateur());
    }
    void TearDown() override
    {
        // The module owns connected bases, so it goes before the data layer is stopped.
        LibererDataModuleBDDCommun();
        TKWEEtatDAL::Instance().Arreter();
    }

    void EcrireConfiguration(const QString& RepCommun)
    {
        kwetest::WriteFile(FConfig, QStringLiteral("RepCommun=%1\r\nRepTemporaire=%2\r\n").arg(RepCommun, FTemp).toLatin1());
    }
    // Also called for the replica folder. QFile::copy refuses to overwrite, so on that second call
    // the structure file already in Base stays as the first call left it.
    void ConstruireCommun(const QString& Dossier)
    {
        QDir().mkpath(Dossier);
        kwebases::TBaseConstruite commun(kwebases::DescriptionCommun(), kwebases::TMoteurBase::Jet, Dossier);
        QFile::copy(Dossier + QStringLiteral("/DB_C_COMMUN.STRUCT"), FRepBase + QStringLiteral("/DB_C_COMMUN.STRUCT"));
    }
    // The engine's class decides how the source is read. With no engine yet, or one of another
    // kind, both casts give null and the result is an empty string.
    static QString SourceCommunLiaison(TKWEDataBase* Base)
    {
        if (auto* jet = dynamic_cast<TKWEMoteurJet*>(Base->Moteur()))
            return jet->Source();
        if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(Base->Moteur()))
            return sqlite->Source();
        return QString();
    }
    // Gives the expected path of slot i: for a user part MARIE, Creneau(1) is TEMP(MARIE_1).DB in
    // the temporary folder. The arg() calls apply to the literal before FTemp is joined to it, so
    // a percent sign in the folder's path is left alone.
    QString Creneau(int i, const QString& Extension = QStringLiteral("DB")) const
    {
        return FTemp + QStringLiteral("/TEMP(%1_%2).%3").arg(FUtilisateur).arg(i).arg(Extension);
    }

    QTemporaryDir FRacine;
    QString FCommun, FRepBase, FTemp, FProgramme, FConfig, FUtilisateur;
    // Codes in the order the exit hook received them; an empty list means the program was not
    // asked to end.
    QList<int> FCodesArret;
};

// Follows one normal run from InitialiserCommun to FermerCommun: the common base comes from the
// Jet file, the temporary one from the SQLite model, and the lower-case file code is rewritten in
// the parameters themselves.
TEST_F(CommunLiaisonFixture, LesDeuxBasesSontLieesPuisFermeesEtLeDossierPasseEnMajuscules)
{
    KWEParametre::Ajouter(QStringLiteral("/DOSSIER="), QStringLiteral("abc1"));
    TDataModuleBDDCommun* m = DataModuleBDDCommun();

    m->InitialiserCommun();

    EXPECT_TRUE(m->DatabaseC_COMMUN()->Connected());
    EXPECT_NE(dynamic_cast<TKWEMoteurJet*>(m->DatabaseC_COMMUN()->Moteur()), nullptr);
    EXPECT_EQ(SourceCommunLiaison(m->DatabaseC_COMMUN()), FCommun + QStringLiteral("/C_COMMUN.MDB"));
    EXPECT_EQ(m->DatabaseC_COMMUN()->NomTableVersion, QStringLiteral("VERSION"));
    EXPECT_TRUE(m->DatabaseTEMP()->Connected());
    EXPECT_NE(dynamic_cast<TKWEMoteurSQLite*>(m->DatabaseTEMP()->Moteur()), nullptr);
    // The temporary folder starts empty, so the first slot tried, number 0, is free.
    EXPECT_EQ(m->ObtenirFicBaseTemp(), Creneau(0));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/DOSSIER")), QStringLiteral("ABC1"));
    EXPECT_TRUE(FCodesArret.isEmpty());

    m->FermerCommun();

    EXPECT_FALSE(m->DatabaseC_COMMUN()->Connected());
    EXPECT_FALSE(m->DatabaseTEMP()->Connected());
    // Without /NONRAZTEMP, closing deletes the slot's file as well as disconnecting it.
    EXPECT_FALSE(QFileInfo::exists(Creneau(0)));
    // Closing also empties the set of running applications, so a test that initialises a second
    // time has to declare them again.
    EXPECT_TRUE(ApplisEnCours() == TAppli());
}

// With payroll running, the same InitialiserCommun picks the Jet engine for the temporary base,
// and the slot takes the MDB extension.
TEST_F(CommunLiaisonFixture, LaPaieTravailleSurUneCopieJetDuModeleTEMPMDB)
{
    // The SQLite model from SetUp is still in Base, so both models are present and the result
    // depends on the running application, not on which file can be found.
    kwebases::TBaseConstruite modele(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, FRepBase);
    DefinirApplisEnCours(TAppli{aPaie});
    TDataModuleBDDCommun* m = DataModuleBDDCommun();

    m->InitialiserCommun();

    EXPECT_NE(dynamic_cast<TKWEMoteurJet*>(m->DatabaseTEMP()->Moteur()), nullptr);
    EXPECT_EQ(m->ObtenirFicBaseTemp(), Creneau(0, QStringLiteral("MDB")));
    // A digest that is not empty shows that the slot exists and can be read while the base is
    // connected.
    EXPECT_EQ(Md5CommunLiaison(Creneau(0, QStringLiteral("MDB"))).isEmpty(), false);
    EXPECT_TRUE(m->DatabaseTEMP()->Connected());
    m->FermerCommun();
    EXPECT_FALSE(QFileInfo::exists(Creneau(0, QStringLiteral("MDB"))));
}

// Runs the module twice with /NONRAZTEMP and changes the model in between. If the second run
// copied the model again, the slot's digest would become that of the new model.
TEST_F(CommunLiaisonFixture, NonRazTempGardeLeCreneauZeroDUneExecutionALAutre)
{
    KWEParametre::Ajouter(QStringLiteral("/NONRAZTEMP"));
    DataModuleBDDCommun()->InitialiserCommun();
    DataModuleBDDCommun()->FermerCommun();
    ASSERT_TRUE(QFileInfo::exists(Creneau(0))) << "kept at the closing";
    const QByteArray avant = Md5CommunLiaison(Creneau(0));
    // A new model: the kept slot is not copied again.
    QFile::remove(FRepBase + QStringLiteral("/TEMP.DB"));
    // One more VERSION row, numbered 99, is enough to make the new model's bytes differ from the
    // old one's.
    kwebases::TDescriptionBase autre = kwebases::DescriptionTemp();
    autre.Lignes.push_back({QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 99}}});
    kwebases::TBaseConstruite modele(autre, kwebases::TMoteurBase::SQLite, FRepBase);
    // Without this difference the last comparison would prove nothing, since a fresh copy and a
    // kept slot would look the same.
    ASSERT_NE(Md5CommunLiaison(FRepBase + QStringLiteral("/TEMP.DB")), avant);
    // Freeing the module makes the next call build a new one, as a second start of the program
    // would.
    LibererDataModuleBDDCommun();
    // The closing above cleared the running applications; accounting is declared again so that the
    // second run chooses SQLite too.
    DefinirApplisEnCours(TAppli{aCompta});

    DataModuleBDDCommun()->InitialiserCommun();

    EXPECT_EQ(DataModuleBDDCommun()->ObtenirFicBaseTemp(), Creneau(0));
    EXPECT_TRUE(DataModuleBDDCommun()->DatabaseTEMP()->Connected());
    // The base is closed first so that the digest is taken on a file no longer in use by this
    // module.
    DataModuleBDDCommun()->DatabaseTEMP()->Close();
    EXPECT_EQ(Md5CommunLiaison(Creneau(0)), avant);
}

// The second process below: the same user's program binding its temporary base in the same
// folders (KWE_COMMUN_LIAISON_TEMP, KWE_COMMUN_LIAISON_COMMUN); it prints the file it got.
KWE_PROCESSUS_ENFANT(CommunLiaisonSecondProgramme)
{
    TKWEEtatDAL::Instance().Demarrer();
    InitialiserKWEBdd();
    // The folders are set directly because this process reads no configuration file and does not
    // go through InitialiserCommun.
    ParametrageCommun().RepTemporaire = qEnvironmentVariable("KWE_COMMUN_LIAISON_TEMP");
    ParametrageCommun().RepCommun = qEnvironmentVariable("KWE_COMMUN_LIAISON_COMMUN");
    DefinirApplisEnCours(TAppli{aCompta});
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // ConnexionDBTemp is called on its own here, so the engine has to be created by hand
    // beforehand.
    m->DatabaseTEMP()->CreerMoteur(tmkSQLite);
    m->ConnexionDBTemp();
    // The parent looks for the TEMP= mark followed by the slot's path; std::endl flushes the line
    // to the pipe at once.
    std::cout << "TEMP=" << m->ObtenirFicBaseTemp().toStdString() << std::endl;
    // The state is read before FermerCommun, which disconnects the base and would turn every run
    // into a failure. Code 3 tells a failed binding from a success.
    const int resultat = m->DatabaseTEMP()->Connected() ? 0 : 3;
    m->FermerCommun();
    LibererDataModuleBDDCommun();
    TKWEEtatDAL::Instance().Arreter();
    return resultat;
}

// This process holds slot 0 while a child process of the same user binds its own base in the same
// folder. The child has to move on to slot 1, and its closing must remove that file without
// touching the parent's.
TEST_F(CommunLiaisonFixture, DeuxProgrammesDuMemeUtilisateurOntChacunLeurBaseTemporaire)
{
    DataModuleBDDCommun()->InitialiserCommun();
    ASSERT_EQ(DataModuleBDDCommun()->ObtenirFicBaseTemp(), Creneau(0));

    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is this same test executable; the variable names the routine it runs in place of
    // the tests.
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("CommunLiaisonSecondProgramme"));
    env.insert(QStringLiteral("KWE_COMMUN_LIAISON_TEMP"), FTemp);
    env.insert(QStringLiteral("KWE_COMMUN_LIAISON_COMMUN"), FCommun);
    fils.setProcessEnvironment(env);
    fils.start(QCoreApplication::applicationFilePath(), {});
    // Waiting for the end of the child means its closing is done before slot 0 is checked below.
    ASSERT_TRUE(fils.waitForFinished(60000));
    const QString sortie = QString::fromLocal8Bit(fils.readAllStandardOutput());
    EXPECT_EQ(fils.exitCode(), 0) << sortie.toStdString() << fils.readAllStandardError().toStdString();
    EXPECT_TRUE(sortie.contains(QStringLiteral("TEMP=") + Creneau(1))) << sortie.toStdString();
    // The first program's slot was left to it.
    EXPECT_TRUE(QFileInfo::exists(Creneau(0)));
    EXPECT_TRUE(DataModuleBDDCommun()->DatabaseTEMP()->Connected());
}

// The three flags say what is left in place before the connection, and Erreur is the detail
// expected in the message. Removing the Base folder takes the model with it, so a case without the
// folder has no model either.
struct CasErreurTempLiaison {
    const char* Nom;
    bool DossierBase;
    bool Modele;
    bool DossierTemp;
    const char* Erreur;   // %1 the Base folder, %2 the model, %3 the slot
};
KWE_CAS_NOMME(CasErreurTempLiaison, Nom)

class CommunLiaisonErreurTemp : public CommunLiaisonFixture, public ::testing::WithParamInterface<CasErreurTempLiaison> {};

// Each case removes one thing the temporary base needs, then expects a single message naming it,
// exit code 1 and no connection.
TEST_P(CommunLiaisonErreurTemp, LeMessageNommeCeQuiManqueEtLeProgrammeSeTermine)
{
    const CasErreurTempLiaison& c = GetParam();
    if (!c.Modele)
        QFile::remove(FRepBase + QStringLiteral("/TEMP.DB"));
    if (!c.DossierBase)
        QDir(FRepBase).removeRecursively();
    if (!c.DossierTemp)
        QDir(FTemp).removeRecursively();
    // Parametrer is not called in this test, so the folders that the configuration file would give
    // are set by hand.
    ParametrageCommun().RepCommun = FCommun;
    ParametrageCommun().RepTemporaire = FTemp;
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->DatabaseTEMP()->CreerMoteur(tmkSQLite);
    // Has to exist before the connection is tried, since it collects the message boxes shown from
    // then on.
    kwetest::RepondeurBoites boites;

    m->ConnexionDBTemp();

    // replace() is used because the texts do not all hold the three markers. arg() fills the
    // lowest marker left, so in a text with only %2 and %3 the Base folder would land in the
    // model's place.
    const QString erreur = QString::fromUtf8(c.Erreur)
                               .replace(QStringLiteral("%1"), FRepBase)
                               .replace(QStringLiteral("%2"), FRepBase + QStringLiteral("/TEMP.DB"))
                               .replace(QStringLiteral("%3"), Creneau(0));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages.front(), QStringLiteral("Erreur lors de la connexion de l'application à la base de données "
                                                      "temporaire.\r\n\r\n")
                                           + erreur + QStringLiteral("\r\n\r\nL'application va se fermer."));
    // Exactly one request to end: the code after the failure must not ask a second time, even
    // though the hook returned.
    EXPECT_EQ(FCodesArret, QList<int>{1});
    EXPECT_FALSE(m->DatabaseTEMP()->Connected());
}

// In the first case both the folder and the model are missing, and the message names the folder:
// that check comes before the one on the model. In the last, the model is there but the slot's
// folder is gone, so the copy itself fails.
INSTANTIATE_TEST_SUITE_P(
    Cas, CommunLiaisonErreurTemp,
    ::testing::Values(
        CasErreurTempLiaison{"sans_dossier_base_le_dossier_est_nomme", false, false, true,
                             "Répertoire \"Base\" introuvable !\r\n\"%1\""},
        CasErreurTempLiaison{"sans_modele", true, false, true,
                             "Fichier source de base de données temporaire introuvable !\r\n\"%2\""},
        CasErreurTempLiaison{"copie_impossible", true, true, false,
                             "Impossible de copier la base de données dans le répertoire temporaire !\r\nCopie de "
                             "\"%2\" vers \"%3\""}),
    kwetest::NomDuCas());

// The temporary base is copied through the saving routine's copy: a link left at a slot's name
// is removed, never written through (the slot then takes a base of its own), and a full disk
// leaves no partial base (the program ends with its message).
TEST_F(CommunLiaisonFixture, LaBaseTemporaireNEstJamaisEcriteAuTraversDUnLienNiPartielle)
{
    // The path goes up from Temp, so the link's target lies in the root folder, outside the
    // temporary folder.
    const QString victime = FTemp + QStringLiteral("/../victime.DB");
    // QFileInfo::exists follows links and answers false for one whose target is missing, so an
    // existence check alone would take this slot as free and a plain copy could create the target.
    ASSERT_TRUE(QFile::link(victime, Creneau(0)));   // a link to a file that does not exist yet
    ParametrageCommun().RepCommun = FCommun;
    ParametrageCommun().RepTemporaire = FTemp;
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->DatabaseTEMP()->CreerMoteur(tmkSQLite);
    {
        // The inner block ends this responder before the second half sets up its own.
        kwetest::RepondeurBoites boites;
        m->ConnexionDBTemp();
        EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    }
    // The target did not exist before, so finding it now would mean that the copy had followed the
    // link.
    EXPECT_FALSE(QFileInfo::exists(victime)) << "written through the link";
    EXPECT_EQ(m->ObtenirFicBaseTemp(), Creneau(0));
    EXPECT_FALSE(QFileInfo(Creneau(0)).isSymLink());
    EXPECT_TRUE(m->DatabaseTEMP()->Connected());
    m->DatabaseTEMP()->Close();
    // The second half needs a new module, with no engine and no slot kept from the first.
    LibererDataModuleBDDCommun();

    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    ParametrageCommun().RepTemporaire = disque.Chemin();
    disque.Remplir();
    // Clears the codes so that the list checked below belongs to the full-disk half alone.
    FCodesArret.clear();
    m = DataModuleBDDCommun();
    m->DatabaseTEMP()->CreerMoteur(tmkSQLite);
    kwetest::RepondeurBoites boites;
    m->ConnexionDBTemp();
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages.front().contains(QStringLiteral("Impossible de copier la base de données dans le répertoire "
                                                                "temporaire !")));
    EXPECT_EQ(FCodesArret, QList<int>{1});
    EXPECT_FALSE(m->DatabaseTEMP()->Connected());
    // The filling is removed before the folder is listed, so anything still there comes from the
    // failed copy. Hidden entries are listed too, in case a work file was left.
    disque.Vider();
    EXPECT_TRUE(QDir(disque.Chemin()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Blanks inside the name are removed as well as those around it: " Jean Dupont " gives JeanDupont.
// A null name and one made of spaces both end up empty and fall back to LOCAL.
TEST(CommunLiaisonUtilisateur, LaPartieUtilisateurPerdSesBlancsEtVautLOCALQuandIlNEnResteRien)
{
    EXPECT_EQ(TDataModuleBDDCommun::PartieUtilisateurTemp(QStringLiteral("   ")), QStringLiteral("LOCAL"));
    EXPECT_EQ(TDataModuleBDDCommun::PartieUtilisateurTemp(QString()), QStringLiteral("LOCAL"));
    EXPECT_EQ(TDataModuleBDDCommun::PartieUtilisateurTemp(QStringLiteral(" Jean Dupont ")), QStringLiteral("JeanDupont"));
}

// Replica is the expected outcome: whether the program ends up on the replica of the commons or on
// the commons themselves.
struct CasReplicaLiaison {
    const char* Nom;
    const char* Executable;
    const char* Utilisateur;
    bool Replica;
};
KWE_CAS_NOMME(CasReplicaLiaison, Nom)

class CommunLiaisonReplica : public CommunLiaisonFixture, public ::testing::WithParamInterface<CasReplicaLiaison> {};

// Two conditions must hold together: the accounting executable and a user named in the list file.
// MARIE is on the second line, so the list is read past its first entry; the same user with the
// payroll executable stays on the commons.
TEST_P(CommunLiaisonReplica, SeulLeProgrammeDeComptabiliteServeurLesUtilisateursListes)
{
    const CasReplicaLiaison& c = GetParam();
    const QString replica = FCommun + QStringLiteral("/Replicas/RCommun");
    // The replica gets a common base of its own but no Base folder, hence the check at the end
    // that the Base folder stays that of the commons.
    ConstruireCommun(replica);
    kwetest::WriteFile(FCommun + QStringLiteral("/KWEAccesDistants.kwe"), "PIERRE\r\nMARIE\r\n");
    KWEProgramme::DeclarerNomExecutable(QString::fromLatin1(c.Executable));
    KWEParametre::Ajouter(QStringLiteral("/UTIL="), QString::fromLatin1(c.Utilisateur));
    // The family's programs compare structure versions with their version block: none here.
    ParametrageCommun().InfosVersionLues = true;
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    kwetest::RepondeurBoites boites;

    m->InitialiserCommun();

    // Staying on the commons is an ordinary outcome, so the two cases without replica must not
    // show a message either.
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(ParametrageCommun().RepCommun, c.Replica ? replica : FCommun);
    EXPECT_EQ(SourceCommunLiaison(m->DatabaseC_COMMUN()), (c.Replica ? replica : FCommun) + QStringLiteral("/C_COMMUN.MDB"));
    // When the replica is taken, RepCommun no longer leads to the Base folder, so its path is kept
    // in /REPBASE. Otherwise the parameter stays empty, and RepertoireBase() gives the same folder
    // in all three cases.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/REPBASE")), c.Replica ? FRepBase : QString());
    EXPECT_EQ(RepertoireBase(), FRepBase);
}

INSTANTIATE_TEST_SUITE_P(Cas, CommunLiaisonReplica,
                         ::testing::Values(CasReplicaLiaison{"utilisateur_liste", "pymcompta.exe", "MARIE", true},
                                           CasReplicaLiaison{"utilisateur_absent", "pymcompta.exe", "PAUL", false},
                                           CasReplicaLiaison{"autre_programme", "pympaie.exe", "MARIE", false}),
                         kwetest::NomDuCas());

// A maintenance connection that notes its login and answers the server's kind.
class TMaintenanceCommunLiaison : public IConnexionMaintenance {
public:
    // The list belongs to the test and is held by reference, so calls noted here can be read after
    // the connection object is gone.
    TMaintenanceCommunLiaison(bool MariaDB, QStringList& Appels) : FMariaDB(MariaDB), FAppels(Appels) {}
    bool ConnectMaintenance(const QString& Login, const QString& Mdp, const QString& Serveur) override
    {
        FAppels << Login + QLatin1Char('|') + Mdp + QLatin1Char('|') + Serveur;
        // The login succeeds in both halves of the test, so the refusal can come only from the
        // server's kind.
        return true;
    }
    bool IsMariaDb() override { return FMariaDB; }
    QString GetMessageErreurComplet() override { return QString(); }

private:
    bool FMariaDB;
    QStringList& FAppels;
};

// The check opens a maintenance connection with the system account on the commons server and asks
// for its kind. The first pass refuses and asks to end with code 1, the second accepts.
TEST_F(CommunLiaisonFixture, UnServeurDesCommunsQuiNEstPasMariaDBArreteLeProgrammeAvecLeCode1)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("srv-communs:3307");
    m->CompteSysteme = TKWEConnexionSysteme{QStringLiteral("kwesys"), QStringLiteral("s3cret")};
    m->DatabaseC_COMMUN()->CreerMoteur(tmkMySQL);
    QStringList appels;
    bool mariaDB = false;
    // The flag is captured by reference and read each time a connection is made, so changing it
    // later alters the answer of the next one.
    DefinirFabriqueConnexionMaintenance([&] { return std::make_unique<TMaintenanceCommunLiaison>(mariaDB, appels); });
    kwetest::RepondeurBoites boites;

    EXPECT_FALSE(m->VerifierServeurCommunsMariaDB());
    EXPECT_EQ(appels, QStringList{QStringLiteral("kwesys|s3cret|srv-communs:3307")});
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages.front(),
              QStringLiteral("Le système de gestion de base de données du serveur des communs doit être en MariaDB !"));
    EXPECT_EQ(FCodesArret, QList<int>{1});

    mariaDB = true;
    EXPECT_TRUE(m->VerifierServeurCommunsMariaDB());
    // The totals are those of the first pass: the accepted server adds neither a message nor an
    // exit code.
    EXPECT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(FCodesArret, QList<int>{1});
}

// An environment manager with one default environment.
class TEnvironnementsCommunLiaison : public IOperationsEnvironnement {
public:
    int ObtenirNumeroEnvParDefaut(bool) override { return 1; }
    TKWEEnvironnement RecupererEnvironnement(const QString&) override { return TKWEEnvironnement(); }
    bool EnvironnementCommunsSQL() override { return false; }
    // Resets the output to an empty environment and answers false, so a caller finds nothing left
    // over in E.
    bool EstExisteDansOxa(const QString&, TKWEEnvironnement& E) override
    {
        E = TKWEEnvironnement();
        return false;
    }
    void AffecterEnvironnementOXA(const TKWEEnvironnement&, bool) override {}
    // Noting the number is the only effect, which lets a test see which configuration was
    // activated, and how often.
    void ActiverEnvironnement(int NumConfig) override { Actives << NumConfig; }
    QList<int> Actives;
};

// Parametrer is called twice on one module: "abc" is refused and activates nothing, then "2"
// reaches ActiverEnvironnement as the number 2.
TEST_F(CommunLiaisonFixture, UnNumeroDeConfigurationIncorrectEstAfficheEtTermineLeProgramme)
{
    TEnvironnementsCommunLiaison environnements;
    DefinirOperationsEnvironnement(&environnements);
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CONFIG:"), QStringLiteral("abc"));
    kwetest::RepondeurBoites boites;

    DataModuleBDDCommun()->Parametrer();

    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages.front(), QStringLiteral("Le numéro de configuration indiqué est incorrect (\"abc\") !"));
    EXPECT_EQ(FCodesArret, QList<int>{1});
    // The exit hook returned, so this also shows that Parametrer stops by itself after the refusal
    // and does not go on to activate something.
    EXPECT_TRUE(environnements.Actives.isEmpty());

    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CONFIG:"), QStringLiteral("2"));
    DataModuleBDDCommun()->Parametrer();
    EXPECT_EQ(environnements.Actives, QList<int>{2});
    EXPECT_EQ(boites.Messages.size(), 1);
}

// The client service's login window, the only connection the Excel link is given.
class TConnexionLiaisonExcel : public TIConnexionFactice {
public:
    explicit TConnexionLiaisonExcel(QStringList& Appels) : FAppels(Appels) {}
    // Both ways of connecting are noted under their own name, so a test can tell a silent login
    // from the login window. The password is left out of the note.
    bool Connecter(const QString& U, const QString&, const QString& S, const QString& B) override
    {
        FAppels << QStringLiteral("Connecter %1|%2|%3").arg(U, S, B);
        return false;
    }
    bool ConnectAvecIHM(const QString& U, const QString& S, const QString& B, const QString& Titre) override
    {
        FAppels << QStringLiteral("ConnectAvecIHM %1|%2|%3|%4").arg(U, S, B, Titre);
        // Answers as a login that did not succeed, so Parametrer has to go on without a connected
        // user.
        return false;
    }

private:
    QStringList& FAppels;
};

// /UTIL=MARIE is given at the start, yet the window receives an empty user and the parameters end
// as /CONFIG:0 alone, so the initial ones are dropped before the login.
TEST_F(CommunLiaisonFixture, LaLiaisonExcelSansEnvironnementDemarreAvecLaSeuleConfigurationZero)
{
    QStringList appels;
    DefinirFabriqueDialogueOxaClient([&](TClasseDialogueOxaClient, bool) -> std::unique_ptr<TDialogueOxaClient> {
        return std::make_unique<TConnexionLiaisonExcel>(appels);
    });
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/UTIL="), QStringLiteral("MARIE"));
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("kweliaisonexcel.exe"));
    DataModuleBDDCommun()->Parametrer();
    // The factory's lambda refers to the local list, so it is withdrawn before the test ends.
    DefinirFabriqueDialogueOxaClient(nullptr);
    EXPECT_EQ(KWEParametre::ObtenirChaineComplete().trimmed(), QStringLiteral("/CONFIG:0"));
    // No user, server or base: the client service's own login window, once.
    EXPECT_EQ(appels, QStringList{QStringLiteral("ConnectAvecIHM |||Choix collaborateur")});
}

// The same mode is reached by two routes, each tried from a state where it is off: first the
// parameter, then the configuration file.
TEST_F(CommunLiaisonFixture, LAccesEntrepriseSeDeclareParLaConfigurationOuParURLNORVIK)
{
    DataModuleBDDCommun()->Parametrer();
    EXPECT_FALSE(DataModuleBDDCommun()->ModeAccesClient());
    KWEParametre::Ajouter(QStringLiteral("/URLNORVIK"));
    DataModuleBDDCommun()->Parametrer();
    EXPECT_TRUE(DataModuleBDDCommun()->ModeAccesClient());
    // A new module starts with the mode off, so the value found below cannot be a remainder of the
    // first half.
    LibererDataModuleBDDCommun();
    // This also removes /URLNORVIK, leaving the Acces line of the file as the sole reason for the
    // mode.
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/FICHIERCONFIG="), FConfig);
    kwetest::WriteFile(FConfig, QStringLiteral("RepCommun=%1\r\nAcces=Entreprise\r\n").arg(FCommun).toLatin1());
    DataModuleBDDCommun()->Parametrer();
    EXPECT_TRUE(DataModuleBDDCommun()->ModeAccesClient());
}

}   // namespace
