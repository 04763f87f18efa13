// KWEChemin: relative paths, the accessibility probe, host names in paths, the network name of
// a path from the mount table, the temporary folder and Windows separators.
#include "core/U_KWEChemin.h"
#include "core/U_KWEChemin_Montage.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

TEST(KWEChemin, CheminEstRelatif)
{
    // A single leading backslash followed by a name counts as relative, but a backslash alone does
    // not, and two of them start a network path.
    const struct {
        const char* Chemin;
        bool Attendu;
    } cas[] = {
        {"\\KWE\\Data", true},          // one leading backslash: root-relative
        {".\\Data", true},
        {"../Data", true},
        {"C:\\KWE", false},
        {"\\\\serveur\\partage", false},
        {"\\", false},
        {"Data\\x", false},             // a bare name is not counted as relative
        {"/srv/kwe", false},            // absolute here
        {"", false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWEChemin::CheminEstRelatif(QString::fromUtf8(c.Chemin)), c.Attendu) << c.Chemin;
}

TEST(KWEChemin, ConvertirEnCheminLocalGardeLaCasse)
{
    // Only the separators change. Lower-casing the name would point to another file on a
    // case-sensitive file system.
    EXPECT_EQ(KWEChemin::ConvertirEnCheminLocal(QStringLiteral("\\KWE\\Data\\C_COMMUN.MDB")),
              QStringLiteral("/KWE/Data/C_COMMUN.MDB"));
    EXPECT_EQ(KWEChemin::ConvertirEnCheminLocal(QStringLiteral("/srv/Mixte\\Casse")),
              QStringLiteral("/srv/Mixte/Casse"));
}

// googletest builds a new fixture for each test, so each one starts with its own empty folder,
// deleted together with its QTemporaryDir.
class CheminEstAccessibleTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(FDossier.isValid()); }
    QString Chemin(const QString& nom) const { return FDossier.path() + QLatin1Char('/') + nom; }
    QTemporaryDir FDossier;
};

TEST_F(CheminEstAccessibleTest, DossierSondeParUnFichierCreeEtSupprime)
{
    EXPECT_TRUE(KWEChemin::CheminEstAccessible(FDossier.path() + QLatin1Char('/'), true));
    // Blanks around the path are ignored and a final backslash marks a folder just as a slash
    // does.
    EXPECT_TRUE(KWEChemin::CheminEstAccessible(QStringLiteral("  ") + FDossier.path() + QStringLiteral("\\  "), false));
    // The probe file must be gone after both calls; the next line checks that nothing else was
    // left behind either.
    EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("_KWE_TEST_.tmp"))));
    EXPECT_TRUE(QDir(FDossier.path()).isEmpty());

    EXPECT_FALSE(KWEChemin::CheminEstAccessible(Chemin(QStringLiteral("absent/")), true));
    // A probe left by someone else makes the test fail.
    kwetest::WriteFile(Chemin(QStringLiteral("_KWE_TEST_.tmp")), "x");
    EXPECT_FALSE(KWEChemin::CheminEstAccessible(FDossier.path() + QLatin1Char('/'), true));
}

TEST_F(CheminEstAccessibleTest, FichierExistantOuvertSansPartage)
{
    const QString fichier = Chemin(QStringLiteral("donnees.mdb"));
    kwetest::WriteFile(fichier, "x");
    EXPECT_TRUE(KWEChemin::CheminEstAccessible(fichier, true));
    // Forbidden characters of the name are dropped before the test.
    EXPECT_TRUE(KWEChemin::CheminEstAccessible(Chemin(QStringLiteral("donnees*.mdb")), false));

    // Another holder of the file's lock makes it inaccessible.
    const int fd = ::open(QFile::encodeName(fichier).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so a second open of the same file conflicts
    // even within one process. That is how this test can act as the other holder.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(KWEChemin::CheminEstAccessible(fichier, false));
    ::close(fd);
    // Closing the only descriptor released the lock, so the same file is accessible again.
    EXPECT_TRUE(KWEChemin::CheminEstAccessible(fichier, false));
}

TEST(KWEChemin, ConvertirCheminIPVersHote)
{
    EXPECT_EQ(KWEChemin::ConvertirCheminIPVersHote(QStringLiteral("\\\\serveur\\partage\\a.mdb")),
              QStringLiteral("\\\\serveur\\partage\\a.mdb"));
    // 256 is outside the range of an address byte, so this folder name is left alone.
    EXPECT_EQ(KWEChemin::ConvertirCheminIPVersHote(QStringLiteral("/srv/256.1.1.1/x")),
              QStringLiteral("/srv/256.1.1.1/x"));
    // 127.0.0.1 is named "localhost" by the hosts file; another address of the path is kept.
    EXPECT_EQ(KWEChemin::ConvertirCheminIPVersHote(QStringLiteral("\\\\127.0.0.1\\partage\\10.1.2.3\\127.0.0.1.txt")),
              QStringLiteral("\\\\localhost\\partage\\10.1.2.3\\localhost.txt"));
}

TEST(KWEChemin, ConvertirEnUNCDUnCheminLocal)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // With false the failed conversion raises; with true, at the end of the test, the path comes
    // back unchanged.
    try {
        KWEChemin::ConvertirEnUNC(dossier.path(), false);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Echec de conversion de \"%1\" en UNC").arg(dossier.path()));
        // Only the presence of a system error code is required, not a given value.
        EXPECT_NE(e.ErrorCode(), 0);
    }
    EXPECT_EQ(KWEChemin::ConvertirEnUNC(dossier.path(), true), dossier.path());
}

TEST(KWEChemin, NomReseauSelonLaTableDesMontages)
{
    // The text follows the Linux mountinfo layout: the fourth field is the root inside the source,
    // the fifth the mount point, and the type and source come after the dash. For
    // /mnt/compta/paie/janvier the source //srv-paie/Donnees, the root /Paie and the rest /janvier
    // are joined. A blank is written \040 in this format, and the nfs form nas:/export/kwe becomes
    // //nas/export/kwe.
    const QString table = QStringLiteral(
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "40 22 0:50 / /mnt/compta rw,relatime - cifs //srv-fichiers/Compta rw,vers=3.0\n"
        "41 40 0:51 /Paie /mnt/compta/paie rw - cifs //srv-paie/Donnees rw\n"
        "42 22 0:52 / /mnt/mes\\040dossiers rw - nfs4 nas:/export/kwe rw\n"
        "43 22 0:53 / /tmp rw - tmpfs tmpfs rw\n");
    const struct {
        const char* Chemin;
        const char* Attendu;
    } cas[] = {
        {"/mnt/compta/2024/C_COMPTA.MDB", "//srv-fichiers/Compta/2024/C_COMPTA.MDB"},
        {"/mnt/compta", "//srv-fichiers/Compta"},
        {"/mnt/compta/paie/janvier", "//srv-paie/Donnees/Paie/janvier"},   // longest mount point
        {"/mnt/mes dossiers/D_PAIE.MDB", "//nas/export/kwe/D_PAIE.MDB"},
        {"/mnt/comptabilite/x", ""},   // not under /mnt/compta
        {"/tmp/x", ""},
        {"/home/x", ""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWEMontage::NomReseau(QString::fromUtf8(c.Chemin), table), QString::fromUtf8(c.Attendu))
            << c.Chemin;
}

TEST(KWEChemin, GetCheminTempSansSeparateurFinal)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QByteArray ancien = qgetenv("TMPDIR");
    // qgetenv returns the same empty value for a variable that is unset and one that is set to
    // nothing, so this flag decides between restoring and removing it.
    const bool avait = qEnvironmentVariableIsSet("TMPDIR");
    // The final slash is added on purpose, to prove that the function strips it.
    qputenv("TMPDIR", QFile::encodeName(dossier.path() + QLatin1Char('/')));
    const QString temp = KWEChemin::GetCheminTemp();
    if (avait)
        qputenv("TMPDIR", ancien);
    else
        qunsetenv("TMPDIR");
    // Checked after the environment is restored, so a failure here cannot leave TMPDIR changed for
    // later tests.
    EXPECT_EQ(temp, dossier.path());
}

}  // namespace
