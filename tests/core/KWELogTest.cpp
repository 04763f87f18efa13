// The error and trace log: line formats, trace cache, tail of the trace, re-creation, failures.
#include "core/U_KWELog.h"
#include "core/U_KWESysteme.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Exercises the log through its static calls and then reads the resulting file back from disk. The
// fixture gives each of its tests a fresh folder with a log in it and tracing off; a test then
// writes error lines or trace lines and compares what reached the file, the trace cache or the
// tail list. The log is shared by the whole process, so the state left by one test must be reset
// before the next. The last two tests work outside the fixture and redirect the standard error
// output, where the log reports a line it could not write.
const QRegularExpression Horodatage(QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3} )"));

// Tests start with tracing off and a log that holds just its header, which is why line counts
// below are one more than the lines written.
class KWELogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is checked first: the log file created two lines down lives in it.
        ASSERT_TRUE(FDossier.isValid());
        KWELog::Desactiver();
        ASSERT_TRUE(KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("test.rpt")));
    }
    void TearDown() override { KWELog::Desactiver(); }

    // The lines of the log file without their time stamps (each checked).
    QStringList Lignes() const
    {
        // Reads the file the log names as current, so it works after a re-creation but not once
        // the log is inactive and that name is empty.
        const QByteArray octets = kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours());
        EXPECT_TRUE(octets.endsWith("\r\n"));
        // The closing line break would give an empty last part, hence the skipping; a blank line
        // in the file would therefore not be counted.
        QStringList lignes = AnsiToString(octets).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString& l : lignes) {
            EXPECT_TRUE(Horodatage.match(l).hasMatch()) << l.toStdString();
            // The stamp differs at each run; without its 24 characters the rest can be compared
            // exactly.
            l.remove(Horodatage);
        }
        return lignes;
    }
    QTemporaryDir FDossier;
};

TEST_F(KWELogTest, FileStartsWithTheHeaderAndJoinsLineBreaks)
{
    EXPECT_EQ(KWELog::ObtenirNomFichierErreurEnCours(), FDossier.filePath(QStringLiteral("test.rpt")));
    KWELog::Signaler(QStringLiteral("a\r\nb é"));
    const QStringList lignes = Lignes();
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0], QStringLiteral("Rapport d'erreurs (%1/%2)")
                             .arg(KWESysteme::ObtenirNomOrdinateur(), KWESysteme::ObtenirNomUtilisateur()));
    // In an error line the line break becomes one space, while a trace line shows it as <CRLF>.
    EXPECT_EQ(lignes[1], QStringLiteral("a b é"));
}

TEST_F(KWELogTest, TraceLineTextIsCutAndShowsLineBreaks)
{
    KWELog::Activer();
    KWELog::Ecrire(QStringLiteral("m"), QStringLiteral("a\r\nb"));
    KWELog::Ecrire(QStringLiteral("m"), QString(300, QLatin1Char('x')));
    KWELog::Ecrire(QStringLiteral("seul"));
    const QStringList lignes = Lignes();
    ASSERT_EQ(lignes.size(), 4);
    // The number in parentheses varies, so it is only matched as digits and the text after it is
    // captured.
    const QRegularExpression trace(QStringLiteral(R"(^TRACE\|\(\d+\)\|(.*)$)"));
    // The limit of 256 applies to the text alone: 300 characters give 256 and the mark [...], with
    // the prefix "m -> " not counted.
    const QStringList attendus = {QStringLiteral("m -> a<CRLF>b"),
                                  QStringLiteral("m -> ") + QString(256, QLatin1Char('x')) + QStringLiteral("[...]"),
                                  QStringLiteral("seul")};
    for (int i = 0; i < 3; ++i) {
        const auto m = trace.match(lignes[i + 1]);
        ASSERT_TRUE(m.hasMatch()) << lignes[i + 1].toStdString();
        EXPECT_EQ(m.captured(1), attendus[i]);
    }
}

TEST_F(KWELogTest, WithTracingOffTheCacheKeepsTheLast30Lines)
{
    for (int i = 1; i <= 35; ++i)
        KWELog::Ecrire(QStringLiteral("M"), QString::number(i));
    TStringList cache;
    KWELog::AjouterErreursEnCache(cache);
    ASSERT_EQ(cache.Count(), 30);
    EXPECT_EQ(cache[0], QStringLiteral("TRACE|M -> 6"));
    EXPECT_EQ(cache[29], QStringLiteral("TRACE|M -> 35"));
    // Nothing reached the file but its header.
    EXPECT_EQ(Lignes().size(), 1);

    TStringList fin;
    KWELog::RetournerFinTracer(fin, 10);
    // The tail holds one line less than asked for: 10 gives 9 here, and 3 gives 2 when it is read
    // from the file.
    ASSERT_EQ(fin.Count(), 9);
    EXPECT_EQ(fin[8], QStringLiteral("TRACE|M -> 35"));
}

TEST_F(KWELogTest, TracingWithoutAFileWritesNothingAndKeepsTheCachedLines)
{
    KWELog::Ecrire(QStringLiteral("A"), QStringLiteral("x\r\ny"));
    KWELog::Ecrire(QStringLiteral("B"));
    const QString fichier = KWELog::ObtenirNomFichierErreurEnCours();
    // An empty folder makes the creation fail and leaves the log with no file, so the old name has
    // to be read before this call.
    ASSERT_FALSE(KWELog::CreerFichierLog(QString()));
    KWELog::Activer();
    KWELog::Ecrire(QStringLiteral("C"), QStringLiteral("perdue"));
    KWELog::Desactiver();
    // The call made while tracing went nowhere: neither to the old file nor to the cache.
    TStringList cache;
    KWELog::AjouterErreursEnCache(cache);
    const int n = cache.Count();
    // The cache may already hold lines from before this test, so only the last two are looked at.
    ASSERT_GE(n, 2);
    EXPECT_EQ(cache[n - 2], QStringLiteral("TRACE|A -> x<CRLF>y"));
    EXPECT_EQ(cache[n - 1], QStringLiteral("TRACE|B"));
    // One line break means the header alone: the old file received neither the cached lines nor
    // the lost one.
    EXPECT_EQ(AnsiToString(kwetest::ReadFile(fichier)).count(QStringLiteral("\r\n")), 1);
    // With a file again, tracing writes.
    ASSERT_TRUE(KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("test.rpt")));
    KWELog::Activer();
    KWELog::Ecrire(QStringLiteral("D"));
    const QStringList lignes = Lignes();
    // The header and D. The same file name is used again, so the count also shows that the earlier
    // header was replaced and not added to.
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral("|D"))) << lignes[1].toStdString();
}

TEST_F(KWELogTest, TailOfTheTraceComesFromTheFileWhenTracing)
{
    KWELog::Activer();
    for (int i = 1; i <= 3; ++i)
        KWELog::Ecrire(QStringLiteral("M"), QString::number(i));
    TStringList fin;
    KWELog::RetournerFinTracer(fin, 10);
    EXPECT_EQ(fin.Count(), 4);   // the header and the three lines: fewer than 9
    KWELog::RetournerFinTracer(fin, 3);
    // The list went from 4 lines to 2, so each call replaces its content instead of appending.
    ASSERT_EQ(fin.Count(), 2);
    EXPECT_TRUE(fin[0].endsWith(QStringLiteral("|M -> 2")));
    EXPECT_TRUE(fin[1].endsWith(QStringLiteral("|M -> 3")));
}

TEST_F(KWELogTest, DeletedFileIsRecreatedWithTheWarningLine)
{
    ASSERT_TRUE(QFile::remove(KWELog::ObtenirNomFichierErreurEnCours()));
    KWELog::Signaler(QStringLiteral("après"));
    const QStringList lignes = Lignes();
    // The warning takes the place of the usual header, so the new file has two lines and not
    // three.
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0], QStringLiteral("*** Droits insuffisants sur le répertoire (droit de listage) ou "
                                        "fichier de log recréé suite à effacement !"));
    EXPECT_EQ(lignes[1], QStringLiteral("après"));
}

TEST_F(KWELogTest, UnwritableFolderLeavesTheLogInactive)
{
    EXPECT_FALSE(KWELog::CreerFichierLog(FDossier.filePath(QStringLiteral("absent/sous")), QString()));
    EXPECT_FALSE(KWELog::EstFichierErreurActif());
    EXPECT_TRUE(KWELog::ObtenirNomFichierErreurEnCours().isEmpty());
    EXPECT_NO_THROW(KWELog::Signaler(QStringLiteral("perdu")));
    // A missing folder is not created on the way, not even its first level.
    EXPECT_FALSE(QFile::exists(FDossier.filePath(QStringLiteral("absent"))));
}

TEST_F(KWELogTest, DefaultNameIsMadeFromTheExecutable)
{
    ASSERT_TRUE(KWELog::CreerFichierLog(FDossier.path() + QLatin1Char('/')));
    // The folder is passed with its own slash and another is added before the name, hence the two;
    // the system treats them as one, as the next check shows. The name depends on the test program
    // being called test_core.
    EXPECT_EQ(KWELog::ObtenirNomFichierErreurEnCours(),
              FDossier.path() + QStringLiteral("//erreurs_test_core.rpt"));
    EXPECT_TRUE(QFile::exists(FDossier.filePath(QStringLiteral("erreurs_test_core.rpt"))));
}

TEST_F(KWELogTest, ApplicationInformationLines)
{
    KWELog::EcrireInfoAppli();
    const QStringList lignes = Lignes();
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Version du logiciel : \d+\.\d\d\.\d\d\.\d+$)"))
                    .match(lignes[1]).hasMatch()) << lignes[1].toStdString();
    EXPECT_TRUE(lignes[2].startsWith(QStringLiteral("Nom du répetoire : /")));
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral("/test_core")));
    // The pattern has no end anchor: whatever follows the date is left free.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Date de l'exécutable : \d\d/\d\d/\d{4})"))
                    .match(lignes[3]).hasMatch()) << lignes[3].toStdString();
}

TEST_F(KWELogTest, ThreadsNeverInterleaveWithinALine)
{
    KWELog::Activer();
    std::vector<std::thread> fils;
    for (int t = 0; t < 4; ++t)
        fils.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                KWELog::Ecrire(QStringLiteral("T%1").arg(t), QString(40, QChar(u'a' + t)));
        });
    // All the threads must be finished before the file is read, or the count would vary.
    for (auto& f : fils)
        f.join();
    const QStringList lignes = Lignes();
    // 4 threads of 50 lines make 200, plus the header; a lost or split line would change the
    // total.
    ASSERT_EQ(lignes.size(), 201);
    // One captured letter followed by 39 repeats of it makes the 40 written, so a letter from
    // another thread inside the text breaks the match.
    const QRegularExpression forme(QStringLiteral(R"(^TRACE\|\(\d+\)\|T(\d) -> ([a-d])\2{39}$)"));
    for (int i = 1; i < lignes.size(); ++i)
        EXPECT_TRUE(forme.match(lignes[i]).hasMatch()) << lignes[i].toStdString();
}

// What is written on the standard error output while it lives.
class SortieErreurCapturee {
public:
    SortieErreurCapturee()
    {
        // Pending output must leave before the switch, or it would end up in the captured text.
        std::fflush(stderr);
        // Keeps a copy of the real error output, the only way back to it once descriptor 2 is
        // replaced.
        FAncienne = ::dup(2);
        const int f = ::open(QFile::encodeName(FDossier.filePath(QStringLiteral("stderr.txt"))).constData(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(f, 2);
        ::close(f);
    }
    ~SortieErreurCapturee() { Rendre(); }
    // Ends the capture before reading, so the text stops at the first call and later errors go to
    // the real output again.
    QString Texte()
    {
        Rendre();
        return QString::fromLocal8Bit(kwetest::ReadFile(FDossier.filePath(QStringLiteral("stderr.txt"))));
    }

private:
    // Can be called twice, by Texte and then by the destructor: the first call sets FAncienne to
    // -1 and the next returns at once.
    void Rendre()
    {
        if (FAncienne < 0)
            return;
        std::fflush(stderr);
        ::dup2(FAncienne, 2);
        ::close(FAncienne);
        FAncienne = -1;
    }
    // Destroyed after the destructor's body has run, so the output is restored before the folder
    // goes.
    QTemporaryDir FDossier;
    int FAncienne = -1;
};

TEST(KWELogDisquePleinTest, UneLigneQuiNeTientPasNeLaisseRienDElleEtDitPourquoi)
{
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    ASSERT_TRUE(KWELog::CreerFichierLog(disque.Chemin(), QStringLiteral("test.rpt")));
    KWELog::Signaler(QStringLiteral("avant le disque plein"));
    const QString fichier = KWELog::ObtenirNomFichierErreurEnCours();
    const QByteArray avant = kwetest::ReadFile(fichier);
    disque.Remplir();
    // Built after the disk is filled, so it catches only what the failing write reports.
    SortieErreurCapturee sortie;
    // Longer than what is left of the file's last block: a part of it would fit.
    EXPECT_NO_THROW(KWELog::Signaler(QStringLiteral("ligne longue ") + QString(9000, QLatin1Char('x'))));
    const QString message = sortie.Texte();
    // The file is the same byte for byte: a line that does not fit leaves no partial text behind.
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
    // A short one still fits in that block, whole.
    KWELog::Signaler(QStringLiteral("courte"));
    const QByteArray apres = kwetest::ReadFile(fichier);
    EXPECT_TRUE(apres.startsWith(avant));
    EXPECT_TRUE(apres.endsWith(" courte\r\n"));
    // Exactly one more line than before, so nothing of the long one came back with the short one.
    EXPECT_EQ(apres.count("\r\n"), avant.count("\r\n") + 1);
    EXPECT_TRUE(message.contains(QStringLiteral("Le disque est plein."))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Unknown error"))) << message.toStdString();
    // A new log on the full disk: the old one stays as it was, the log is inactive.
    EXPECT_FALSE(KWELog::CreerFichierLog(disque.Chemin(), QStringLiteral("test.rpt")));
    // The failed creation must not empty the existing file, even though it has the same name.
    EXPECT_EQ(kwetest::ReadFile(fichier), apres);
    disque.Vider();
    ASSERT_TRUE(KWELog::CreerFichierLog(disque.Chemin(), QStringLiteral("test.rpt")));
    KWELog::Signaler(QStringLiteral("après"));
    EXPECT_TRUE(AnsiToString(kwetest::ReadFile(fichier)).endsWith(QStringLiteral("après\r\n")));
}

TEST(KWELogLienTest, UnLienAuNomDuFichierNEstJamaisSuivi)
{
    QTemporaryDir dossier;
    const QString victime = dossier.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    const QString fichier = dossier.filePath(QStringLiteral("test.rpt"));
    // At the creation: the log stays inactive.
    ASSERT_TRUE(QFile::link(victime, fichier));
    EXPECT_FALSE(KWELog::CreerFichierLog(dossier.path(), QStringLiteral("test.rpt")));
    // The target keeps its content, so the refusal comes before anything is truncated or written
    // through the link.
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    // In place of the file while the log is active: the line is lost, and said so.
    ASSERT_TRUE(QFile::remove(fichier));
    ASSERT_TRUE(KWELog::CreerFichierLog(dossier.path(), QStringLiteral("test.rpt")));
    // A real log file was active until here; swapping it for a link shows that the check is made
    // at each write and not only at the creation.
    ASSERT_TRUE(QFile::remove(fichier));
    ASSERT_TRUE(QFile::link(victime, fichier));
    SortieErreurCapturee sortie;
    EXPECT_NO_THROW(KWELog::Signaler(QStringLiteral("détournée")));
    const QString message = sortie.Texte();
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    // ELOOP is what the system returns when a file is opened without following links and the name
    // is a symbolic link; its text must appear in the report.
    EXPECT_TRUE(message.contains(TFichierSur::Cause(ELOOP))) << message.toStdString();
}

}  // namespace
