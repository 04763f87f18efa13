// Zip archives and gzip files, checked with the zip, unzip and gzip command lines; extraction
// refuses entries that would leave the destination.
#include "core/U_Zip.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

struct Resultat {
    int Code = -1;
    QByteArray Sortie;
};

Resultat Lancer(const QString& programme, const QStringList& args, const QString& dossier = QString())
{
    QProcess p;
    if (!dossier.isEmpty())
        p.setWorkingDirectory(dossier);
    p.start(programme, args);
    EXPECT_TRUE(p.waitForStarted()) << programme.toStdString();
    EXPECT_TRUE(p.waitForFinished());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// An archive written entry by entry with libzip, for names our own writer never makes.
void ArchiveBrute(const QString& chemin, const QList<QPair<QByteArray, QByteArray>>& entrees)
{
    int erreur = 0;
    zip_t* z = zip_open(QFile::encodeName(chemin).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erreur);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entrees) {
        zip_source_t* s = zip_source_buffer(z, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        ASSERT_GE(zip_file_add(z, e.first.constData(), s, ZIP_FL_ENC_RAW), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        KWEZip::DefinirSurAvertissement([this](const QString& m) { FAvertissements << m; });
        kwetest::WriteFile(Chemin("src/paie.txt"), "Salaire;1500,00\r\n");
        kwetest::WriteFile(Chemin("src/notes.log"), "journal\r\n");
    }
    void TearDown() override { KWEZip::DefinirSurAvertissement({}); }
    QString Chemin(const QString& relatif) const { return FDossier.filePath(relatif); }

    QTemporaryDir FDossier;
    QStringList FAvertissements;
};

TEST_F(ZipTest, ArchiveAvecMotDePasseLueParUnzip)
{
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("a.zip"), Chemin("src/paie.txt"), QStringLiteral("s3cret"),
                                        QStringLiteral("Sauvegarde"), QString(), false));
    EXPECT_TRUE(KWEZip::EstFichierZip(Chemin("a.zip")));
    const Resultat r = Lancer(QStringLiteral("unzip"), {"-p", "-P", "s3cret", Chemin("a.zip"), "paie.txt"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Sortie, QByteArray("Salaire;1500,00\r\n"));
    EXPECT_NE(Lancer(QStringLiteral("unzip"), {"-p", "-P", "faux", Chemin("a.zip")}).Code, 0);
    EXPECT_TRUE(KWEZip::TesterMotDePasseZip(Chemin("a.zip"), QStringLiteral("s3cret")));
    EXPECT_FALSE(KWEZip::TesterMotDePasseZip(Chemin("a.zip"), QStringLiteral("faux")));
    EXPECT_FALSE(KWEZip::TesterMotDePasseZip(Chemin("absent.zip"), QStringLiteral("s3cret")));
}

TEST_F(ZipTest, CheminsStockesEtExclusions)
{
    TStringList fichiers;
    fichiers.Add(Chemin("src/*"));
    TStringList exclus;
    exclus.Add(QStringLiteral("*.log"));
    QList<double> global;
    ASSERT_TRUE(KWEZip::ArchiverFichiers(Chemin("b.zip"), fichiers, QString(), QString(), FDossier.path(), true,
                                         &exclus, [&](double p) { global << p; }));
    const Resultat r = Lancer(QStringLiteral("unzip"), {"-Z1", Chemin("b.zip")});
    EXPECT_EQ(r.Sortie, QByteArray("src/paie.txt\n"));
    ASSERT_FALSE(global.isEmpty());
    EXPECT_DOUBLE_EQ(global.last(), 100.0);
    EXPECT_EQ(KWEZip::RetournerNomFichierDansZip(Chemin("b.zip")), QStringLiteral("paie.txt"));

    TStringList absent;
    absent.Add(Chemin("src/introuvable.txt"));
    try {
        KWEZip::ArchiverFichiers(Chemin("c.zip"), absent, QString(), QString(), QString(), false);
        FAIL() << "missing file accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compression du fichier impossible !"));
    }
}

TEST_F(ZipTest, ArchiveRecreeAChaqueFois)
{
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("d.zip"), Chemin("src/paie.txt"), QString(), QString(), QString(), false));
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("d.zip"), Chemin("src/notes.log"), QString(), QString(), QString(), false));
    EXPECT_EQ(Lancer(QStringLiteral("unzip"), {"-Z1", Chemin("d.zip")}).Sortie, QByteArray("notes.log\n"));
}

TEST_F(ZipTest, ExtractionDUneArchiveDeZip)
{
    ASSERT_EQ(Lancer(QStringLiteral("zip"), {"-q", "-r", "-P", "motdepasse", Chemin("e.zip"), "src"}, FDossier.path()).Code, 0);
    ASSERT_TRUE(KWEZip::ExtraireArchive(Chemin("e.zip"), Chemin("sortie/avec"), QStringLiteral("motdepasse"), true));
    EXPECT_EQ(kwetest::ReadFile(Chemin("sortie/avec/src/paie.txt")), QByteArray("Salaire;1500,00\r\n"));
    ASSERT_TRUE(KWEZip::ExtraireArchive(Chemin("e.zip"), Chemin("sortie/plat"), QStringLiteral("motdepasse"), false));
    EXPECT_TRUE(QFile::exists(Chemin("sortie/plat/notes.log")));
    EXPECT_FALSE(QFile::exists(Chemin("sortie/plat/src")));
    EXPECT_TRUE(FAvertissements.isEmpty()) << FAvertissements.join('|').toStdString();
}

TEST_F(ZipTest, MauvaisMotDePasse)
{
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("f.zip"), Chemin("src/paie.txt"), QStringLiteral("bon"), QString(), QString(), false));
    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("f.zip"), Chemin("x"), QStringLiteral("mauvais"), true));
    EXPECT_EQ(FAvertissements, QStringList{QStringLiteral("Mot de passe de l'archive incorrect !")});
    EXPECT_FALSE(QFile::exists(Chemin("x/paie.txt")));
    // Without a password the extraction is attempted; the encrypted entry cannot be read.
    FAvertissements.clear();
    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("f.zip"), Chemin("y"), QString(), true));
    EXPECT_FALSE(QFile::exists(Chemin("y/paie.txt")));
    EXPECT_EQ(FAvertissements.size(), 1);
}

TEST_F(ZipTest, EntreesHorsDestinationRefusees)
{
    struct Cas {
        const char* Nom;
        QByteArray Entree;
    };
    for (const Cas& cas : {Cas{"parent", "../x"}, Cas{"profond", "a/../../x"}, Cas{"absolu", "/tmp/x"},
                           Cas{"lecteur", "C:/x"}, Cas{"antislash", "a\\..\\..\\x"}}) {
        const QString archive = Chemin(QStringLiteral("mal_%1.zip").arg(cas.Nom));
        ArchiveBrute(archive, {{"ok.txt", "ok"}, {cas.Entree, "pirate"}});
        FAvertissements.clear();
        EXPECT_FALSE(KWEZip::ExtraireArchive(archive, Chemin("dest/d"), QString(), true)) << cas.Nom;
        EXPECT_EQ(FAvertissements.size(), 1) << cas.Nom;
        EXPECT_FALSE(QFile::exists(Chemin("dest/d/ok.txt"))) << cas.Nom;   // nothing written
        EXPECT_FALSE(QFile::exists(Chemin("dest/x"))) << cas.Nom;
    }
}

TEST_F(ZipTest, LienDuDossierDestinationNonSuivi)
{
    ASSERT_TRUE(QDir().mkpath(Chemin("dest2")));
    ASSERT_TRUE(QDir().mkpath(Chemin("ailleurs")));
    ASSERT_TRUE(QFile::link(Chemin("ailleurs"), Chemin("dest2/sub")));
    ArchiveBrute(Chemin("lien.zip"), {{"sub/x.txt", "pirate"}});
    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("lien.zip"), Chemin("dest2"), QString(), true));
    EXPECT_FALSE(QFile::exists(Chemin("ailleurs/x.txt")));
}

TEST_F(ZipTest, ControlesDeFichier)
{
    kwetest::WriteFile(Chemin("faux.txt"), "PK mais texte");
    EXPECT_TRUE(KWEZip::EstFichierZip(Chemin("faux.txt")));
    EXPECT_FALSE(KWEZip::EstFichierZip(Chemin("src/paie.txt")));
    EXPECT_THROW(KWEZip::EstFichierZip(Chemin("absent.zip")), EInOutError);

    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("absent.zip"), Chemin("z"), QString(), true));
    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("src/paie.txt"), Chemin("z"), QString(), true));
    EXPECT_EQ(FAvertissements,
              (QStringList{QStringLiteral("Le fichier de compression \"%1\" n'existe pas !").arg(Chemin("absent.zip")),
                           QStringLiteral("Le fichier \"%1\" n'est pas une archive !").arg(Chemin("src/paie.txt"))}));
    QByteArray memoire;
    EXPECT_FALSE(KWEZip::ExtraireArchiveEnMemoire(Chemin("a.zip"), memoire, QString()));
    EXPECT_EQ(FAvertissements.last(), QStringLiteral("Code non pris en charge !"));
    EXPECT_EQ(KWEZip::AjouterExtensionZip(QStringLiteral("sauve")), QStringLiteral("sauve.zip"));
}

TEST_F(ZipTest, GzipEtPresenceGz)
{
    KWEZip::CompresserFichierGZIP(Chemin("src/paie.txt"), Chemin("paie.txt.gz"));
    const Resultat r = Lancer(QStringLiteral("gzip"), {"-dc", Chemin("paie.txt.gz")});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Sortie, QByteArray("Salaire;1500,00\r\n"));

    KWEZip::CompresserFichier(Chemin("paie.txt.gz"), FDossier.path(), QStringLiteral(".zip"));
    EXPECT_EQ(Lancer(QStringLiteral("unzip"), {"-Z1", Chemin("paie.txt.gz.zip")}).Sortie, QByteArray("paie.txt.gz\n"));
    EXPECT_TRUE(KWEZip::VerifierPresenceGZ(Chemin("paie.txt.gz.zip")));
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("g.zip"), Chemin("src/paie.txt"), QString(), QString(), QString(), false));
    EXPECT_FALSE(KWEZip::VerifierPresenceGZ(Chemin("g.zip")));
    EXPECT_FALSE(KWEZip::VerifierPresenceGZ(Chemin("absent.zip")));
}

} // namespace
