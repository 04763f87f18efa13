// Identity, temporary folder and process list stand-ins.
#include "platform/win/Identite.h"
#include "platform/win/Processus.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(IdentiteTest, TemporaryFolderIsTmpdirWhenSetElseAPrivateFolder)
{
    const QByteArray ancien = qgetenv("TMPDIR");
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    qputenv("TMPDIR", dossier.path().toLocal8Bit());
    EXPECT_EQ(Win::RepertoireTemporaireUtilisateur(), dossier.path() + QLatin1Char('/'));

    qunsetenv("TMPDIR");
    const QString prive = Win::RepertoireTemporaireUtilisateur();
    EXPECT_EQ(prive, QStringLiteral("/tmp/kwe-%1/").arg(geteuid()));
    struct stat st {};
    ASSERT_EQ(lstat(prive.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    if (!ancien.isEmpty())
        qputenv("TMPDIR", ancien);
}

TEST(IdentiteTest, NamesAndExecutable)
{
    EXPECT_FALSE(Win::NomUtilisateur().isEmpty());
    EXPECT_FALSE(Win::NomOrdinateur().contains(QLatin1Char('.')));
    EXPECT_EQ(QFileInfo(Win::CheminExecutable()).fileName(), QStringLiteral("test_platform_win"));
    // Not run under a debugger by the test runner.
    EXPECT_FALSE(Win::EstDebogueurAttache());
}

TEST(IdentiteTest, ProcessListHoldsThisProgram)
{
    bool trouve = false;
    for (const Win::TInfoProcessus& p : Win::ListeProcessus())
        if (p.Pid == getpid())
            trouve = p.NomExecutable == QStringLiteral("test_platform_win");
    EXPECT_TRUE(trouve);
}

}  // namespace
