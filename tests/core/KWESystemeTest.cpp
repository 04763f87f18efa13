// System questions, version formats, MD5 and program launching.
#include "core/U_KWEExecuter.h"
#include "core/U_KWEHachage.h"
#include "core/U_KWEException.h"
#include "core/U_KWESysteme.h"
#include "core/U_KWEVersionFichier.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the short format leaves the minor number as it is, "12.3". The others pad the minor and
// sub-version numbers to two digits, "12.03.04", and never the build number.
TEST(KWEVersionFichierTest, FormatsOf12_3_4_567)
{
    const TKWEEnregVersionFichier v{12, 3, 4, 567};
    const std::vector<std::pair<TKWEFormatVersionFichier, QString>> cas = {
        {kwefvfMajMin, QStringLiteral("12.3")},
        {kwefvfMajMinSsVer, QStringLiteral("12.03.04")},
        {kwefvfMajMinSsVerConstr, QStringLiteral("12.03.04.567")},
        {kwefvfMajMinEtConstr, QStringLiteral("12.03 Construction 567")},
        {kwefvfMajMinSsVerEtConstr, QStringLiteral("12.03.04 Construction 567")},
    };
    for (const auto& [format, texte] : cas)
        EXPECT_EQ(KWEVersionFichier::FormaterEnreg(v, format), texte);
    try {
        // The value 9 is none of the five formats above, so the formatter must throw and not
        // return an empty or partial text.
        KWEVersionFichier::FormaterEnreg(v, static_cast<TKWEFormatVersionFichier>(9));
        FAIL() << "no exception";
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Fonction(), QStringLiteral("KWEVersionFichierFormaterEnreg()"));
        EXPECT_EQ(e.Details(), QStringLiteral("Le formatage demandé est invalide"));
    }
    // A file without version information gives a fixed placeholder text and no exception, so
    // callers have to compare with that text to notice it.
    EXPECT_EQ(KWEVersionFichier::ObtenirChaineDepuisFichier(QStringLiteral("/bin/sh"), kwefvfMajMin),
              QStringLiteral("<Pas de version>"));
    TKWEEnregVersionFichier propre;
    EXPECT_TRUE(KWEVersionFichier::Obtenir(propre));
    EXPECT_NE(KWEVersionFichier::ObtenirChaine(kwefvfMajMin), QStringLiteral("<Pas de version>"));
}

// The inputs are plain ASCII, so Latin-1 and UTF-8 give the same digests. Hashing the UTF-16 units
// of the QString would fail on "abc".
TEST(KWEHachageTest, Md5OfTheRfcExamples)
{
    EXPECT_EQ(KWEHachage::MD5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(KWEHachage::MD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(KWEHachage::MD5(QStringLiteral("message digest")),
              QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0"));
}

TEST(KWESystemeTest, NamesAndProcesses)
{
    const QString ordinateur = KWESysteme::ObtenirNomOrdinateur();
    EXPECT_FALSE(ordinateur.isEmpty());
    // Fifteen characters is the limit of a Windows NetBIOS computer name, so a longer host name
    // has to come back shortened.
    EXPECT_LE(ordinateur.size(), 15);
    // This ties the test to the name of its own program: renaming the test_core target breaks this
    // check and the process checks below.
    EXPECT_EQ(KWESysteme::ObtenirNomExecutable(), QStringLiteral("test_core"));
    EXPECT_TRUE(KWESysteme::EstProcessusActif(QStringLiteral("TEST_CORE")));
    // The case of a process name is ignored but the whole name must match; a prefix is not enough.
    EXPECT_FALSE(KWESysteme::EstProcessusActif(QStringLiteral("test_cor")));
    TStringList liste;
    liste.Add(QStringLiteral("ancien"));
    KWESysteme::ObtenirListeProcessus(liste);
    // The list is replaced, not extended: the entry added beforehand must be gone.
    EXPECT_EQ(liste.IndexOf(QStringLiteral("ancien")), -1);
    EXPECT_GE(liste.IndexOf(QStringLiteral("test_core")), 0);
    EXPECT_FALSE(KWESysteme::EstIDEEnExecution(false));
}

TEST(KWEExecuterTest, ExistenceCheckTakesOnlyTheQuotedPart)
{
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    // The space in the name is deliberate. Cutting at the first space would give a path ending in
    // "mon", so only a parser that honours the quotes finds the script.
    const QString script = d.filePath(QStringLiteral("mon prog.sh"));
    // The script exits with its first argument, which lets the test choose the exit code that
    // ExecDOS has to return.
    kwetest::WriteFile(script, "#!/bin/sh\nexit $1\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    EXPECT_EQ(KWEExecuter::ExtraireProgramme(QLatin1Char('"') + script + QStringLiteral("\" 3 x")), script);
    EXPECT_EQ(KWEExecuter::ExtraireProgramme(QStringLiteral("/bin/sh -c x")), QStringLiteral("/bin/sh"));
    // Exit codes come back as they are: a failure is not a success.
    EXPECT_EQ(KWEExecuter::ExecDOS(QLatin1Char('"') + script + QStringLiteral("\" 3"), true, 0), 3);
    EXPECT_EQ(KWEExecuter::ExecDOS(QLatin1Char('"') + script + QStringLiteral("\" 0"), true, 0), 0);
    try {
        KWEExecuter::ExecDOS(QStringLiteral("/absent/prog arg"), true, 0);
        FAIL() << "no exception";
    } catch (const EKWEExecuter& e) {
        // The message names the program alone, without "arg", which shows that the command line
        // was cut before the file was looked for.
        EXPECT_EQ(e.Message(), QStringLiteral("Programme \"/absent/prog\" non trouvé !"));
    }
    // With the existence check turned off, a program that cannot be started gives -1 and no
    // exception.
    EXPECT_EQ(KWEExecuter::ExecDOS(QStringLiteral("/absent/prog"), false, 0), -1);
}

TEST(KWEExecuterTest, ShellExecutionReportsFailureAndMissingPrograms)
{
    // Static so that the lambda below can use it without a capture. It outlives the test, so it is
    // cleared first in case the test is repeated in the same process.
    static QStringList messages;
    messages.clear();
    KWEExecuter::AfficherMessage = [](TKWETypeMessageExecuter, const QString& m) { messages << m; };
    EXPECT_FALSE(KWEExecuter::ExecShellAttendre(QStringLiteral("/bin/false"), QString(), false, true, 0));
    EXPECT_TRUE(KWEExecuter::ExecShellAttendre(QStringLiteral("/bin/true"), QStringLiteral("a b"), false, true, 0));
    // One message per call, in call order: the failure of /bin/false, then the success of
    // /bin/true. The result of each call follows the program's exit code.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Erreur à l'exécution de la commande !"),
                                     QStringLiteral("La commande été exécutée avec succès !")}));
    messages.clear();
    KWEExecuter::LancePrg(QStringLiteral("/absent/prog"), QStringLiteral("-x"), true);
    // Here the message holds the arguments too, unlike the one from ExecDOS, which names only the
    // program.
    EXPECT_EQ(messages, QStringList{QStringLiteral("/absent/prog -x introuvable !")});
    // The handler is shared by the whole process, so it is reset to keep later tests from adding
    // to this list. The checks above are non-fatal, so a failed one does not skip this line.
    KWEExecuter::AfficherMessage = nullptr;
}

}  // namespace
