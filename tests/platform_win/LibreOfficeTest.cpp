// The conversion of a document to PDF by the office program: the PDF it made replaces the target
// only once whole; on a full disk the old target stays byte for byte and the failure is raised,
// and a link at the target's name is never written through. The office program is a small script
// of the test's own that writes a PDF into the folder it is given.
#include "platform/rtl/Exception.h"
#include "platform/win/LibreOffice.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LibreOfficeConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FOutils.isValid());
        // Takes "--outdir <folder>" and the document (last): writes <folder>/<name>.pdf.
        FProgramme = FOutils.filePath(QStringLiteral("soffice"));
        kwetest::WriteFile(FProgramme, "#!/bin/sh\n"
                                       "sortie=\"\"\n"
                                       "while [ $# -gt 1 ]; do\n"
                                       "  if [ \"$1\" = --outdir ]; then sortie=\"$2\"; fi\n"
                                       "  shift\n"
                                       "done\n"
                                       "nom=$(basename \"$1\"); nom=${nom%.*}\n"
                                       "printf '%%PDF-1.4\\n%% bilan converti\\n' > \"$sortie/$nom.pdf\"\n");
        ASSERT_TRUE(QFile::setPermissions(FProgramme, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        FSource = FOutils.filePath(QStringLiteral("bilan.xlsx"));
        kwetest::WriteFile(FSource, "classeur");
    }
    QTemporaryDir FOutils;
    QString FProgramme, FSource;
};

TEST_F(LibreOfficeConversion, UnDisquePleinLaisseLAncienPdfOctetPourOctet)
{
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString cible = disque.Fichier(QStringLiteral("bilan.pdf"));
    kwetest::WriteFile(cible, "%PDF-1.4 ancien bilan");
    disque.Remplir();
    try {
        Win::LibreOfficeConvertirEnPdf(FProgramme, FSource, cible);
        ADD_FAILURE() << "aucune erreur";
    } catch (const EOleSysError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.what();
    }
    EXPECT_EQ(kwetest::ReadFile(cible), QByteArray("%PDF-1.4 ancien bilan"));
    disque.Vider();
    Win::LibreOfficeConvertirEnPdf(FProgramme, FSource, cible);
    EXPECT_EQ(kwetest::ReadFile(cible), QByteArray("%PDF-1.4\n% bilan converti\n"));
}

TEST_F(LibreOfficeConversion, UnLienAuNomDeLaCibleNEstJamaisSuivi)
{
    QTemporaryDir d;
    const QString victime = d.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    const QString cible = d.filePath(QStringLiteral("bilan.pdf"));
    ASSERT_TRUE(QFile::link(victime, cible));
    EXPECT_THROW(Win::LibreOfficeConvertirEnPdf(FProgramme, FSource, cible), EOleSysError);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
}

}  // namespace
