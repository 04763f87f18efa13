// Maintenance of Jet base files on real files: compaction beside an intact source, a base held
// by another process, a file nothing can repair, and the version table after a compaction.
#include "data/jet/U_KWEBddJet.h"
#include "core/U_KWELog.h"
#include "platform/rtl/CodePage.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "platform/jet/JetBase.h"
#include "platform/win/VerrouFichier.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Leaves a file with something to compact: ECRITURE once held 300 wide rows and keeps 10, and
// VERSION has five rows. The tests then look at the base file and at the copies left beside it
// with the extensions AOK and AER.
class Compactage : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnregistrerMoteurJet();
        Fichier = Chemin(QStringLiteral("D_COMPTA.MDB"));
        KWEBddJet::CreerFichierBase(Fichier);
        auto b = TJetBase::Ouvrir(Fichier);
        b->Executer(QStringLiteral("CREATE TABLE ECRITURE (ECR_ID COUNTER, ECR_LIB TEXT(200))"));
        b->Executer(QStringLiteral("CREATE TABLE VERSION (VER_NUM LONG)"));
        // One transaction for the 305 inserts avoids a commit for each row.
        b->Commencer();
        for (int i = 0; i < 300; ++i)
            b->Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_LIB) VALUES ('%1')").arg(QString(150, QLatin1Char('x'))));
        // The largest number, 7, is neither first nor last, so a reduction that kept the first or
        // last row would be noticed.
        for (int v : {3, 7, 5, 1, 6})
            b->Executer(QStringLiteral("INSERT INTO VERSION VALUES (%1)").arg(v));
        b->Valider();
        // The counter runs from 1 to 300, so rows 1 to 10 stay and the space of 290 others can be
        // recovered.
        b->Executer(QStringLiteral("DELETE * FROM ECRITURE WHERE ECR_ID > 10"));
    }
    QString Chemin(const QString& nom) const { return QDir(Dossier.path()).filePath(nom); }
    // A file that cannot be opened reads as an empty array.
    static QByteArray Lire(const QString& f)
    {
        QFile fi(f);
        return fi.open(QIODevice::ReadOnly) ? fi.readAll() : QByteArray();
    }
    // Opens the file through its own call and returns the first cell as an integer. The at() calls
    // assert in debug builds when the query gives no row.
    static int Compter(const QString& fichier, const QString& sql)
    {
        return TJetBase::Ouvrir(fichier)->Lire(sql).Lignes.at(0).at(0).toInt();
    }

    QTemporaryDir Dossier;
    QString Fichier;
};

TEST_F(Compactage, CopieAOKEtSourceIntacte)
{
    // The size is kept as a number, and a new QFileInfo is built afterwards, because a QFileInfo
    // object may cache what it has read.
    const qint64 avant = QFileInfo(Fichier).size();
    KWEBddJet::CompacterBase(Fichier, QString());
    EXPECT_LT(QFileInfo(Fichier).size(), avant);
    EXPECT_TRUE(QFile::exists(Chemin(QStringLiteral("D_COMPTA.AOK"))));
    EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("D_COMPTA.ldb"))));
    // The kept copy and the base must be identical byte for byte, so AOK holds the compacted
    // content too; both count 10 rows.
    EXPECT_EQ(Lire(Fichier), Lire(Chemin(QStringLiteral("D_COMPTA.AOK"))));
    EXPECT_EQ(Compter(Fichier, QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), 10);
    EXPECT_EQ(Compter(Chemin(QStringLiteral("D_COMPTA.AOK")), QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), 10);
}

TEST_F(Compactage, BaseTenueParUnAutreProcessus)
{
    // The pipe lets the child say when it holds the lock.
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    // The lock file's name is worked out before the fork, so the child has little more to do than
    // make system calls.
    const QByteArray ldb = QFile::encodeName(TVerrouFichier::FichierVerrou(Fichier));
    const pid_t fils = ::fork();
    ASSERT_GE(fils, 0);
    if (fils == 0) {
        // The other process: it has the base open (a shared lock on its lock file) and waits.
        const int fd = ::open(ldb.constData(), O_RDWR | O_CREAT, 0644);
        ::flock(fd, LOCK_SH);
        // One byte, sent after the lock is taken, releases the parent. The child then sleeps with
        // the lock held until it is killed.
        const char c = 'o';
        (void)!::write(tube[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has written. Without this wait the compaction could start before the
    // base is held.
    ASSERT_EQ(::read(tube[0], &c, 1), 1);
    const QByteArray avant = Lire(Fichier);
    try {
        KWEBddJet::CompacterBase(Fichier, QString());
        // ADD_FAILURE lets the test go on, where FAIL would return at once and leave the child
        // running and the pipe open.
        ADD_FAILURE() << "compaction of a held base";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur : compactage impossible : la base %1 est verrouillée !").arg(Fichier));
    }
    ::kill(fils, SIGKILL);
    ::waitpid(fils, nullptr, 0);
    ::close(tube[0]);
    ::close(tube[1]);
    // A refused compaction leaves the base byte for byte as it was and makes no AOK copy.
    EXPECT_EQ(Lire(Fichier), avant);
    EXPECT_TRUE(QFile::exists(QFile::decodeName(ldb)));   // never deleted under its holder
    EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("D_COMPTA.AOK"))));
}

TEST_F(Compactage, FichierIrreparableGardeEnAER)
{
    const QString abime = Chemin(QStringLiteral("D_ABIME.MDB"));
    // 4096 bytes of 'z' have no database header, so neither compaction nor repair can succeed.
    const QByteArray contenu(4096, 'z');
    kwetest::WriteFile(abime, contenu);
    EXPECT_THROW(KWEBddJet::CompacterBase(abime, QString()), std::exception);
    EXPECT_EQ(Lire(abime), contenu);
    // A failure keeps its copy as AER, and AOK is absent. The damaged file itself stays unchanged.
    EXPECT_TRUE(QFile::exists(Chemin(QStringLiteral("D_ABIME.AER"))));
    EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("D_ABIME.AOK"))));
    // A second run with the kept copy present drops its new working copy.
    EXPECT_THROW(KWEBddJet::CompacterBase(abime, QString()), std::exception);
    EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("D_ABIME.AOK"))));
    EXPECT_EQ(Lire(abime), contenu);
}

TEST_F(Compactage, ParLaBaseLogiqueLaTableVersionEstReduite)
{
    // The structure file describes VERSION, so the logical base knows the table that the
    // compaction is to reduce.
    kwetest::WriteFile(Chemin(QStringLiteral("DB_D_COMPTA.STRUCT")),
                       "#STRUCTURE VERSION: 1\r\nVERSION;VER_NUM;INTEGER;4;N;N;\r\n#INDEX\r\n#TABLES\r\nVERSION\r\n");
    auto base = KWEBddJet::CreerConnexion(Fichier, QString(), Dossier.path(), QString(), true);
    ASSERT_TRUE(base->Connected());
    // This overload takes the open logical base, which must be connected again when the call
    // returns.
    KWEBddJet::CompacterBase(*base, QString());
    EXPECT_TRUE(base->Connected());
    // Of the rows 3, 7, 5, 1 and 6 one remains, and it carries the largest number.
    EXPECT_EQ(Compter(Fichier, QStringLiteral("SELECT COUNT(*) FROM VERSION")), 1);
    EXPECT_EQ(Compter(Fichier, QStringLiteral("SELECT VER_NUM FROM VERSION")), 7);
    EXPECT_TRUE(QFile::exists(Chemin(QStringLiteral("D_COMPTA.AOK"))));
}

TEST_F(Compactage, BaseProtegeeParMotDePasse)
{
    const QString protegee = Chemin(QStringLiteral("D_PAIE.MDB"));
    KWEBddJet::CreerFichierBase(protegee, QStringLiteral("s3cret"));
    TJetBase::Ouvrir(protegee, QStringLiteral("s3cret"))->Executer(QStringLiteral("CREATE TABLE T (A LONG)"));
    // The password is needed to read the source and must still protect the result: opening without
    // it throws, and opening with it works.
    KWEBddJet::CompacterBase(protegee, QStringLiteral("s3cret"));
    EXPECT_THROW(TJetBase::Ouvrir(protegee), EDatabaseError);   // still protected
    EXPECT_NO_THROW(TJetBase::Ouvrir(protegee, QStringLiteral("s3cret")));
    EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("D_PAIE.AER"))));
}

// ---- Private work folder and permission bits ----

// The user's temporary folder points at a folder of the test, under the usual umask, so that
// what a compaction leaves there and the modes it gives are seen.
class CompactagePrive : public Compactage {
protected:
    // The environment and umask are set before the parent fixture creates the base, so the file
    // gets its mode under umask 022.
    void SetUp() override
    {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; TearDown relies on that difference to restore the exact state.
        FTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", Temporaire.path().toLocal8Bit());
        FUmask = ::umask(022);
        Compactage::SetUp();
    }
    // The umask and TMPDIR belong to the whole process, so leaving them changed would affect the
    // tests run afterwards in it.
    void TearDown() override
    {
        ::umask(FUmask);
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
    }
    // Returns the permission bits without the file type, or -1 when the file cannot be examined,
    // which matches no expected mode.
    static int Mode(const QString& f)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(f).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    // Hidden and system entries are listed as well, so a work folder whose name starts with a dot
    // would also be seen.
    QStringList ResteDansTemporaire() const
    {
        return QDir(Temporaire.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir Temporaire;
    QByteArray FTmpdir;
    mode_t FUmask = 022;
};

TEST_F(CompactagePrive, CopiesAuModeDeLaBaseEtDossierDeTravailSupprime)
{
    // 0600 differs from the 0644 that umask 022 normally gives a new file, so finding it again
    // shows that the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(Fichier).constData(), 0600), 0);
    KWEBddJet::CompacterBase(Fichier, QString());
    EXPECT_EQ(Mode(Fichier), 0600);
    EXPECT_EQ(Mode(Chemin(QStringLiteral("D_COMPTA.AOK"))), 0600);
    EXPECT_EQ(ResteDansTemporaire(), QStringList());
    EXPECT_EQ(Compter(Fichier, QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), 10);
}

TEST_F(CompactagePrive, EchecGardeLeModeEtSupprimeLeDossierDeTravail)
{
    const QString abime = Chemin(QStringLiteral("D_ABIME.MDB"));
    kwetest::WriteFile(abime, QByteArray(4096, 'z'));
    // The failure path uses 0640, again different from the default 0644, and the AER copy must
    // have it.
    ASSERT_EQ(::chmod(QFile::encodeName(abime).constData(), 0640), 0);
    EXPECT_THROW(KWEBddJet::CompacterBase(abime, QString()), std::exception);
    EXPECT_EQ(Mode(Chemin(QStringLiteral("D_ABIME.AER"))), 0640);
    EXPECT_EQ(ResteDansTemporaire(), QStringList());
}

// ---- Under the waiting window ----

class CompactageAvecAttente : public Compactage {
protected:
    // Sends the error log to a file of the test, and replaces the waiting window with a function
    // that notes its text and runs the work at once.
    void SetUp() override
    {
        Compactage::SetUp();
        // The current log is remembered so that TearDown can open it again.
        FLogPrecedent = KWELog::ObtenirNomFichierErreurEnCours();
        ASSERT_TRUE(KWELog::CreerFichierLog(Journal.path(), QStringLiteral("erreurs_compactage.rpt"), true));
        KWEBddJet::ExecuterSousAttente = [this](const QString& Texte, const std::function<void()>& Traitement) {
            Fenetres << Texte;
            Traitement();
        };
    }
    void TearDown() override
    {
        // The hook is static and its lambda captures this test object, so it must be cleared
        // before the object is destroyed.
        KWEBddJet::ExecuterSousAttente = nullptr;
        // An empty name means that no log was open before the test, so there is none to restore.
        if (!FLogPrecedent.isEmpty()) {
            const QFileInfo log(FLogPrecedent);
            KWELog::CreerFichierLog(log.absolutePath(), log.fileName(), true);
        }
    }
    QString LireJournal() const
    {
        // The log is read as bytes and converted from the ANSI code page, which keeps the accents
        // of the searched messages.
        return AnsiToString(Lire(QDir(Journal.path()).filePath(QStringLiteral("erreurs_compactage.rpt"))));
    }

    QTemporaryDir Journal;
    QString FLogPrecedent;
    QStringList Fenetres;
};

TEST_F(CompactageAvecAttente, ReussiteSousLaFenetre)
{
    kwetest::WriteFile(Chemin(QStringLiteral("DB_D_COMPTA.STRUCT")),
                       "#STRUCTURE VERSION: 1\r\nVERSION;VER_NUM;INTEGER;4;N;N;\r\n#INDEX\r\n#TABLES\r\nVERSION\r\n");
    auto base = KWEBddJet::CreerConnexion(Fichier, QString(), Dossier.path(), QString(), true);
    EXPECT_TRUE(KWEBddJet::CompacterBaseAvecAttente(*base, QString()));
    // One window for the whole operation, showing the file's name without its folder.
    EXPECT_EQ(Fenetres, QStringList{QStringLiteral("Compactage de la base \"D_COMPTA.MDB\"...")});
    EXPECT_TRUE(base->Connected());
    EXPECT_EQ(Compter(Fichier, QStringLiteral("SELECT COUNT(*) FROM VERSION")), 1);
}

TEST_F(CompactageAvecAttente, EchecFauxEtJournal)
{
    const QString abime = Chemin(QStringLiteral("D_ABIME.MDB"));
    kwetest::WriteFile(abime, QByteArray(4096, 'z'));
    auto base = KWEBddJet::CreerConnexion(abime, QString(), Dossier.path(), QString(), false);
    // The error is reported by the false result and the log; it does not leave the call as an
    // exception.
    EXPECT_FALSE(KWEBddJet::CompacterBaseAvecAttente(*base, QString()));
    EXPECT_EQ(Fenetres, QStringList{QStringLiteral("Compactage de la base \"D_ABIME.MDB\"...")});
    const QString journal = LireJournal();
    EXPECT_TRUE(journal.contains(QStringLiteral("Echec de réparation puis compactage de la base")));
    // The error of the failed repair follows the compaction's own lines.
    const QStringList lignes = journal.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
    ASSERT_FALSE(lignes.isEmpty());
    // The repair's own error must come after the general failure line, so that line may not be the
    // last one of the log.
    EXPECT_FALSE(lignes.last().contains(QStringLiteral("Echec de réparation"))) << journal.toStdString();
}

TEST_F(CompactageAvecAttente, FenetreEnEchecFaux)
{
    // Overrides the hook of SetUp with one that throws before running the work. The call must
    // still answer false and put the window's message in the log.
    KWEBddJet::ExecuterSousAttente = [](const QString&, const std::function<void()>&) {
        throw EDatabaseError(QStringLiteral("fenêtre d'attente indisponible"));
    };
    auto base = KWEBddJet::CreerConnexion(Fichier, QString(), Dossier.path(), QString(), false);
    EXPECT_FALSE(KWEBddJet::CompacterBaseAvecAttente(*base, QString()));
    EXPECT_TRUE(LireJournal().contains(QStringLiteral("fenêtre d'attente indisponible")));
}

}   // namespace
