// The lock files of the update between processes: a running update stops a second program, a
// leftover lock does not, two programs started together never both run the script, and a base
// open elsewhere postpones the update.
#include "common/U_Programme.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_Executer.h"
#include "core/U_KWESysteme.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/BancMAJBase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The stem of this name also gives the lock files D_COMPTA.MAJ and D_COMPTA.UTL and the script
// DB_D_COMPTA.ver, so the literals in the tests below have to change with it.
const QString KComptaMAJVerrou = QStringLiteral("D_COMPTA.MDB");

// Exit codes of the second process.
constexpr int KEnfantMAJAExecute = 0;
// Differs from 0 and 1, which a process may also return for unrelated reasons, so a test that
// expects it cannot pass by chance.
constexpr int KEnfantMAJArrete = 10;
// Covers an exception, an unexpected message box and a stop request with a code other than 0.
constexpr int KEnfantMAJErreur = 1;

// Falls back on the computer name when no collaborator is logged in. The second process works out
// this name for itself, so both processes must resolve to the same user for the messages to match.
QString UtilisateurAttenduMAJVerrou()
{
    const QString collaborateur = CodeCollaborateurEnCours();
    return collaborateur.isEmpty() ? KWESysteme::ObtenirNomOrdinateur() : collaborateur;
}

// Compared for equality with the box shown, so each character counts, quotes and final full stop
// included.
QString MessageMajEnCoursMAJVerrou()
{
    return QStringLiteral("Une procédure de mise à jour des bases de données est effectuée par l'utilisateur \"") +
           UtilisateurAttenduMAJVerrou() +
           QStringLiteral("\". Veuillez patienter quelques minutes avant de retourner dans le programme.");
}

// Starts this same test executable again, with KWE_TEST_ENFANT naming the body to run in place of
// the tests. It returns without waiting: the caller owns the process and must wait for its end
// before reading the exit code or the output.
std::unique_ptr<QProcess> LancerEnfantMAJVerrou(const QString& Corps, const QString& Programme)
{
    auto fils = std::make_unique<QProcess>();
    // Built on the current environment, so the child keeps the variables it needs to start, such
    // as library paths.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), Corps);
    env.insert(QStringLiteral("KWE_MAJ_PROGRAMME"), Programme);
    fils->setProcessEnvironment(env);
    // Merges stderr into the output, so that the reasons printed by the child appear in the
    // failure messages of the parent.
    fils->setProcessChannelMode(QProcess::MergedChannels);
    fils->start(QCoreApplication::applicationFilePath(), {});
    return fils;
}

// A step that pauses, so that a run lasts while another process starts.
class TEtapePauseMAJVerrou : public TExecuter {
public:
    void Executer() override { QThread::msleep(700); }
};

// The second process: the update of D_COMPTA from version 1 in the program folder it is given.
// Exits KEnfantMAJArrete when it was told that an update runs and asked to end, KEnfantMAJAExecute
// when it ran (or found the base up to date).
KWE_PROCESSUS_ENFANT(MAJBaseSecondProgramme)
{
    const QString programme = qEnvironmentVariable("KWE_MAJ_PROGRAMME");
    ParametrageCommun().RepProgramme = programme;
    EnregistrerMoteurJet();
    // Registration belongs to a process: what the parent registered does not exist here, and the
    // script names this step by its text.
    TExecuter::RegisterClass<TEtapePauseMAJVerrou>(QStringLiteral("TEtapePauseMAJVerrou"));
    // -1 stands for "no stop requested", since the expected stop code is itself 0.
    int arret = -1;
    // The stop request is only recorded, so the process lives on after Executer and can choose its
    // own exit code.
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });
    TMiseAJourBase moteur;
    moteur.SetBase(QStringLiteral("D_COMPTA"));
    moteur.SetDonnees(programme + QStringLiteral("/Base/donnees.ver"));
    moteur.SetCurrVer(1);
    moteur.SetRepBase(programme + QStringLiteral("/Base"));
    kwetest::RepondeurBoites repondeur;
    try {
        moteur.Executer();
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
        return KEnfantMAJErreur;
    }
    // Without a stop request the run counts as done only if no box was shown; a box here means
    // that something else went wrong.
    if (arret < 0)
        return repondeur.Messages.isEmpty() ? KEnfantMAJAExecute : KEnfantMAJErreur;
    // Exactly one box with the full text is accepted, so a repeated message is an error too.
    if (repondeur.Messages != QStringList{MessageMajEnCoursMAJVerrou()}) {
        fprintf(stderr, "boîtes : %s\n", qPrintable(repondeur.Messages.join(QLatin1Char('\n'))));
        return KEnfantMAJErreur;
    }
    return arret == 0 ? KEnfantMAJArrete : KEnfantMAJErreur;
}

// A step run by the first process in the middle of its update: starts the second one and waits.
class TEtapeSecondProgrammeMAJVerrou : public TExecuter {
public:
    // Static because the engine creates the step from its registered name: the test has no
    // instance through which to pass the folder or read the result.
    static inline QString Programme;
    // Stays at -1 if the step never ran, which no expected exit code equals.
    static inline int Code = -1;
    static inline QByteArray Sortie;
    void Executer() override
    {
        auto fils = LancerEnfantMAJVerrou(QStringLiteral("MAJBaseSecondProgramme"), Programme);
        // Waiting inside the step keeps the first update in progress, and its lock held, for the
        // whole life of the second program.
        fils->waitForFinished(60000);
        Code = fils->exitCode();
        Sortie = fils->readAll();
    }
};

TEST(MAJBaseVerrou, ASecondProgramMeetingARunningUpdateIsToldWhoRunsItAndEnds)
{
    kwemaj::TBancMAJBase banc;
    banc.CreerBase(KComptaMAJVerrou, 1, {QStringLiteral("CREATE TABLE T (N INTEGER)")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    // The step comes before the INSERT, so the row in T also proves that the first update carried
    // on after the second program ended.
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("D_COMPTA=2\n#2\nEXE=TEtapeSecondProgrammeMAJVerrou\nSQL=INSERT INTO T (N) VALUES (2)\n"));
    // The child adds "/Base" to the folder it receives, hence the parent of the bench folder.
    TEtapeSecondProgrammeMAJVerrou::Programme = QFileInfo(banc.Rep()).path();
    // Statics outlive a test, so the result is reset to keep a repeated run from reading an old
    // code.
    TEtapeSecondProgrammeMAJVerrou::Code = -1;
    TExecuter::RegisterClass<TEtapeSecondProgrammeMAJVerrou>(QStringLiteral("TEtapeSecondProgrammeMAJVerrou"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    TExecuter::UnRegisterClass(QStringLiteral("TEtapeSecondProgrammeMAJVerrou"));
    EXPECT_EQ(TEtapeSecondProgrammeMAJVerrou::Code, KEnfantMAJArrete) << TEtapeSecondProgrammeMAJVerrou::Sortie.toStdString();
    EXPECT_EQ(banc.Lire(KComptaMAJVerrou, QStringLiteral("SELECT N FROM T")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(banc.Lire(KComptaMAJVerrou, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

TEST(MAJBaseVerrou, TwoProgramsStartedTogetherNeverBothRunTheScript)
{
    kwemaj::TBancMAJBase banc;
    banc.CreerBase(KComptaMAJVerrou, 1, {QStringLiteral("CREATE TABLE T (N INTEGER)")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    // The INSERT comes before the pause, so a second program let through would add its own row
    // while the first still sleeps.
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("D_COMPTA=2\n#2\nSQL=INSERT INTO T (N) VALUES (2)\nEXE=TEtapePauseMAJVerrou\n"));
    const QString programme = QFileInfo(banc.Rep()).path();
    auto a = LancerEnfantMAJVerrou(QStringLiteral("MAJBaseSecondProgramme"), programme);
    auto b = LancerEnfantMAJVerrou(QStringLiteral("MAJBaseSecondProgramme"), programme);
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    // Both outcomes are valid for the slower program: 10 if it meets the running update, 0 if it
    // starts once the base is at version 2. Only the error code is excluded, and the row count
    // below tells whether the script ran once.
    const QList<int> codes = {a->exitCode(), b->exitCode()};
    EXPECT_FALSE(codes.contains(KEnfantMAJErreur)) << a->readAll().toStdString() << b->readAll().toStdString();
    EXPECT_EQ(banc.Lire(KComptaMAJVerrou, QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(banc.Lire(KComptaMAJVerrou, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

TEST(MAJBaseVerrou, ALeftoverLockOfACrashedRunDoesNotBlock)
{
    kwemaj::TBancMAJBase banc;
    banc.CreerBase(KComptaMAJVerrou, 1, {QStringLiteral("CREATE TABLE T (N INTEGER)")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=2\n#2\nSQL=INSERT INTO T (N) VALUES (2)\n"));
    // The file exists but nobody holds it: the hold, not the presence of the file, marks a running
    // update.
    banc.Ecrire(QStringLiteral("D_COMPTA.MAJ"), QString());
    banc.Ecrire(QStringLiteral("D_COMPTA.UTL"), QStringLiteral("PARTI\n"));
    int arret = -1;
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });
    // True means that the program may go on; the check also removes the abandoned .MAJ file.
    EXPECT_TRUE(ControlerMajEnCours(banc.Chemin(KComptaMAJVerrou)));
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.MAJ"))));
    // Written again because the check above has just deleted it, and the update itself must also
    // cope with a leftover.
    banc.Ecrire(QStringLiteral("D_COMPTA.MAJ"), QString());
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    EXPECT_EQ(arret, -1);
    EXPECT_TRUE(banc.Boites.isEmpty());
    EXPECT_EQ(banc.Lire(KComptaMAJVerrou, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.MAJ"))));
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.UTL"))));
}

TEST(MAJBaseVerrou, AHeldLockIsNeverDeletedToTestIt)
{
    kwemaj::TBancMAJBase banc;
    banc.CreerBase(KComptaMAJVerrou, 1);
    // The .UTL file carries the name quoted in the message, here with a Windows line ending that
    // must not show up in the text.
    banc.Ecrire(QStringLiteral("D_COMPTA.UTL"), QStringLiteral("%1\r\n").arg(UtilisateurAttenduMAJVerrou()));
    TVerrouFichier autre;
    // The lock stays held to the end of the test, through the last check that its file still
    // exists.
    ASSERT_TRUE(autre.Prendre(banc.Chemin(QStringLiteral("D_COMPTA.MAJ")), true));
    int arret = -1;
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });
    kwetest::RepondeurBoites repondeur;
    EXPECT_FALSE(ControlerMajEnCours(banc.Chemin(KComptaMAJVerrou)));
    EXPECT_EQ(repondeur.Messages, QStringList{MessageMajEnCoursMAJVerrou()});
    EXPECT_EQ(arret, 0);
    // On Unix an open file can be deleted, so a check that tried to delete it would succeed and
    // take the lock away from its holder.
    EXPECT_TRUE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.MAJ"))));
}

// A base another program has open (its ".ldb" held): the update waits for a later open.
struct CasLdbMAJVerrou {
    const char* Nom;
    const char* Base;
    // Its %1 receives the path of the ".ldb" file, in lower case.
    const char* Journal;   // a log line, else empty
    bool Fenetre;          // the connection-details window is shown
};
KWE_CAS_NOMME(CasLdbMAJVerrou, Nom)

class MAJBaseVerrouLdb : public ::testing::TestWithParam<CasLdbMAJVerrou> {};

TEST_P(MAJBaseVerrouLdb, KeepsTheVersion)
{
    const CasLdbMAJVerrou& cas = GetParam();
    const QString base = QString::fromUtf8(cas.Base);
    kwemaj::TBancMAJBase banc;
    banc.CreerBase(base + QStringLiteral(".MDB"), 1, {QStringLiteral("CREATE TABLE T (N INTEGER)")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_") + base + QStringLiteral(".ver"), base + QStringLiteral("=2\n#2\nSQL=INSERT INTO T (N) VALUES (2)\n"));
    QStringList fenetres;
    // Records the base name instead of showing the window, so the test can run unattended.
    DefinirAfficherConnexionsMAJ([&fenetres](const QString& Nom) { fenetres << Nom; });
    {
        // The block ends the life of both the lock and the engine before the base is opened again
        // for the checks.
        TVerrouFichier autre;
        ASSERT_TRUE(autre.Prendre(banc.Chemin(base + QStringLiteral(".ldb")), false));
        TMiseAJourBase moteur;
        banc.Executer(moteur, base, 1);
    }
    EXPECT_EQ(banc.Lire(base + QStringLiteral(".MDB"), QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(banc.Lire(base + QStringLiteral(".MDB"), QStringLiteral("SELECT N FROM T")).isEmpty());
    EXPECT_EQ(fenetres, cas.Fenetre ? QStringList{base} : QStringList());
    // An empty text means that the case makes no claim about the log.
    if (*cas.Journal)
        EXPECT_TRUE(banc.JournalContient(QString::fromUtf8(cas.Journal).arg(banc.Chemin(base.toLower() + QStringLiteral(".ldb")).toLower())))
            << banc.Journal().join(QLatin1Char('\n')).toStdString();
    // A postponed update must not leave its own lock behind.
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(base + QStringLiteral(".MAJ"))));
}

// The three cases run the same steps and differ only in the base name: D_COMPTA writes a log line,
// C_COMMUN shows the window, E_AUTRE does neither, and in all three the version stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Bases, MAJBaseVerrouLdb,
    ::testing::Values(CasLdbMAJVerrou{"dossier_journal", "D_COMPTA", "Mise à jour de la base (d_compta) impossible, présence du fichier (%1)...", false},
                      CasLdbMAJVerrou{"commune_fenetre", "C_COMMUN", "", true},
                      CasLdbMAJVerrou{"autre_rien", "E_AUTRE", "", false}),
    kwetest::NomDuCas());

}   // namespace
