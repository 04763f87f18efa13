// Every file the zip helpers write (an archive, a gzip file, an extracted entry) replaces the file
// of its name only once whole: on a full disk the old file stays byte for byte and the failure is
// told; a link at the name, or a folder that is a link, is never written through.
#include "core/U_Zip.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

// Bytes that do not compress: the archive is as large as its content.
QByteArray OctetsAuHasard(qsizetype Taille)
{
    QRandomGenerator hasard(63);
    QByteArray b(Taille, '\0');
    for (char& c : b)
        c = char(hasard.bounded(256));
    return b;
}

// An archive holding one entry "paie.txt".
void ArchiveDUneEntree(const QString& Chemin, const QByteArray& Contenu)
{
    int erreur = 0;
    zip_t* z = zip_open(QFile::encodeName(Chemin).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erreur);
    ASSERT_NE(z, nullptr);
    zip_source_t* s = zip_source_buffer(z, Contenu.constData(), zip_uint64_t(Contenu.size()), 0);
    ASSERT_GE(zip_file_add(z, "paie.txt", s, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// Where a writer takes its input (outside the folder written to) and what it writes.
struct TEntreeZip {
    QString Source;    // a large file that does not compress
    QString Archive;   // an archive holding it as "paie.txt"
};

struct CasEcrivainZip {
    const char* Nom;
    const char* Cible;   // the file name the writer writes in the folder
    // Writes into the folder; false (or an exception) when it says it failed.
    std::function<bool(const TEntreeZip&, const QString& Dossier)> Ecrire;
};
KWE_CAS_NOMME(CasEcrivainZip, Nom)

bool Reussit(const std::function<void()>& Ecrire)
{
    try {
        Ecrire();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::vector<CasEcrivainZip> CasEcrivainsZip()
{
    return {
        {"archive", "archive.zip",
         [](const TEntreeZip& e, const QString& d) {
             return Reussit([&] { KWEZip::ArchiverFichier(QDir(d).filePath(QStringLiteral("archive.zip")), e.Source, QString(), QString(), QString(), false); });
         }},
        {"archive_compressee_a_cote_de_sa_source", "paie.dat.zip",
         [](const TEntreeZip&, const QString& d) {
             // Its source beside it (put there by the test before the disk is filled).
             const QString source = QDir(d).filePath(QStringLiteral("paie.dat"));
             return Reussit([&] { KWEZip::CompresserFichier(source, d, KWEZip::GetZipExtension()); });
         }},
        {"gzip", "paie.gz",
         [](const TEntreeZip& e, const QString& d) {
             return Reussit([&] { KWEZip::CompresserFichierGZIP(e.Source, QDir(d).filePath(QStringLiteral("paie.gz"))); });
         }},
        {"entree_extraite", "paie.txt",
         [](const TEntreeZip& e, const QString& d) { return KWEZip::ExtraireArchive(e.Archive, d, QString(), false); }},
    };
}

class EcrivainZipTest : public testing::TestWithParam<CasEcrivainZip> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FEntrees.isValid());
        KWEZip::DefinirSurAvertissement([](const QString&) {});
        Entree = Preparer(QStringLiteral("grande"), OctetsAuHasard(300 * 1024));
        EntreePetite = Preparer(QStringLiteral("petite"), "Salarie;1500,00\r\n");
    }
    void TearDown() override { KWEZip::DefinirSurAvertissement({}); }
    TEntreeZip Preparer(const QString& Nom, const QByteArray& Contenu)
    {
        TEntreeZip e;
        EXPECT_TRUE(QDir(FEntrees.path()).mkpath(Nom));
        e.Source = FEntrees.filePath(Nom + QStringLiteral("/paie.dat"));
        kwetest::WriteFile(e.Source, Contenu);
        e.Archive = FEntrees.filePath(Nom + QStringLiteral("/entree.zip"));
        ArchiveDUneEntree(e.Archive, Contenu);
        return e;
    }
    TEntreeZip Entree;          // 300 KiB that do not compress
    TEntreeZip EntreePetite;    // a few bytes

private:
    QTemporaryDir FEntrees;
};

TEST_P(EcrivainZipTest, UnDisquePleinLaisseLAncienFichierOctetPourOctet)
{
    // A few bytes on a disk filled to the last byte; 300 KiB with some room left, so that the
    // writer starts and runs out on the way.
    for (const bool petit : {true, false}) {
        SCOPED_TRACE(petit ? "petit" : "grand");
        const TEntreeZip& entree = petit ? EntreePetite : Entree;
        kwetest::TDisquePlein disque(1024 * 1024);
        KWE_SANS_DISQUE_PLEIN(disque);
        const QString cible = disque.Fichier(QString::fromUtf8(GetParam().Cible));
        const QByteArray ancien = "ancien contenu, à garder";
        kwetest::WriteFile(cible, ancien);
        int erreur = 0;
        ASSERT_TRUE(TFichierSur::Copier(entree.Source, disque.Fichier(QStringLiteral("paie.dat")), erreur));
        disque.Remplir(petit ? 0 : 16 * 1024);
        EXPECT_FALSE(GetParam().Ecrire(entree, disque.Chemin()));
        EXPECT_EQ(kwetest::ReadFile(cible), ancien);
        const QStringList reste = QDir(disque.Chemin()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(reste.filter(QStringLiteral(".tmp")), QStringList()) << reste.join(' ').toStdString();
        // With room again it writes.
        disque.Vider();
        EXPECT_TRUE(GetParam().Ecrire(entree, disque.Chemin()));
        EXPECT_NE(kwetest::ReadFile(cible), ancien);
    }
}

TEST_P(EcrivainZipTest, UnLienAuNomOuEnGuiseDeDossierNEstJamaisSuivi)
{
    QTemporaryDir d;
    const QString ailleurs = d.filePath(QStringLiteral("ailleurs"));
    const QString partage = d.filePath(QStringLiteral("partage"));
    ASSERT_TRUE(QDir().mkpath(ailleurs));
    ASSERT_TRUE(QDir().mkpath(partage));
    int erreur = 0;
    ASSERT_TRUE(TFichierSur::Copier(Entree.Source, QDir(partage).filePath(QStringLiteral("paie.dat")), erreur));
    const QString victime = QDir(ailleurs).filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    // A link at the name: refused, or replaced by the new file.
    const QString nom = QDir(partage).filePath(QString::fromUtf8(GetParam().Cible));
    ASSERT_TRUE(QFile::link(victime, nom));
    const bool ecrit = GetParam().Ecrire(Entree, partage);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    EXPECT_EQ(QDir(ailleurs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("victime.txt")});
    if (ecrit)
        EXPECT_FALSE(QFileInfo(nom).isSymLink());
    // The folder given is a link: nothing is made where it leads (the extraction has its own
    // checks of its destination's folders).
    if (QString::fromUtf8(GetParam().Nom) == QLatin1String("entree_extraite"))
        return;
    const QString dossierLien = d.filePath(QStringLiteral("lien"));
    ASSERT_TRUE(QFile::link(ailleurs, dossierLien));
    ASSERT_TRUE(TFichierSur::Copier(Entree.Source, QDir(ailleurs).filePath(QStringLiteral("paie.dat")), erreur));
    const QStringList avant = QDir(ailleurs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_FALSE(GetParam().Ecrire(Entree, dossierLien));
    EXPECT_EQ(QDir(ailleurs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), avant);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
}

INSTANTIATE_TEST_SUITE_P(Ecrivains, EcrivainZipTest, testing::ValuesIn(CasEcrivainsZip()), kwetest::NomDuCas());

}   // namespace
