// The gzip form of a file replaces its destination only once it is whole: the source itself may
// be the destination, and a failure leaves the old destination as it was.
#include "core/U_Zip.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Decompresser(const QString& fichier)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), fichier});
    EXPECT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

class ZipGzip : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDossier.isValid()); }
    QString Chemin(const QString& relatif) const { return FDossier.filePath(relatif); }
    QStringList Fichiers() const { return QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir FDossier;
};

TEST_F(ZipGzip, TheSourceItselfAsDestinationKeepsItsContent)
{
    // Larger than one read buffer, so that an in-place write would overwrite what is still to read.
    QByteArray contenu;
    for (int i = 0; i < 20000; ++i)
        contenu += "Salarie " + QByteArray::number(i) + ";1500,00\r\n";
    kwetest::WriteFile(Chemin("paie.txt"), contenu);

    KWEZip::CompresserFichierGZIP(Chemin("paie.txt"), Chemin("paie.txt"));

    EXPECT_EQ(Decompresser(Chemin("paie.txt")), contenu);
    EXPECT_EQ(Fichiers(), QStringList{QStringLiteral("paie.txt")});   // nothing left beside it
}

TEST_F(ZipGzip, AReadErrorLeavesTheOldDestinationUntouched)
{
    kwetest::WriteFile(Chemin("ancien.gz"), "ancien contenu");
    // Opening succeeds, every read fails: the failure comes after the destination was opened.
    EXPECT_THROW(KWEZip::CompresserFichierGZIP(QStringLiteral("/proc/self/mem"), Chemin("ancien.gz")),
                 EInOutError);
    EXPECT_EQ(kwetest::ReadFile(Chemin("ancien.gz")), QByteArray("ancien contenu"));
    EXPECT_EQ(Fichiers(), QStringList{QStringLiteral("ancien.gz")});
}

}  // namespace
