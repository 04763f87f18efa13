// Zip archives and gzip files, checked with the zip, unzip and gzip command lines; extraction
// refuses entries that would leave the destination.
#include "core/U_KWERegistre.h"
#include "core/U_Zip.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <zip.h>
#include <zlib.h>

namespace {

// The outcome of one command line: its exit code and the bytes it wrote to standard output, which
// the tests compare exactly, line endings included.
struct Resultat {
    // Stays -1 unless the program ended normally, so a test that expects 0 fails when the program
    // crashed.
    int Code = -1;
    QByteArray Sortie;
};

// Runs an outside program to its end and returns what it gave. Its checks are EXPECT and not
// ASSERT, because ASSERT returns without a value and so cannot stand in a function that returns
// one.
Resultat Lancer(const QString& programme, const QStringList& args, const QString& dossier = QString())
{
    QProcess p;
    // A working folder matters to programs that store the paths they are given: zip run in the
    // test folder on "src" stores "src/paie.txt", not an absolute path.
    if (!dossier.isEmpty())
        p.setWorkingDirectory(dossier);
    p.start(programme, args);
    EXPECT_TRUE(p.waitForStarted()) << programme.toStdString();
    EXPECT_TRUE(p.waitForFinished());
    // exitCode() means nothing after a crash, hence the test of exitStatus() first.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// An archive written entry by entry with libzip, for names our own writer never makes.
void ArchiveBrute(const QString& chemin, const QList<QPair<QByteArray, QByteArray>>& entrees)
{
    // An ASSERT that fails here leaves only this helper; the calling test goes on and fails at its
    // own checks.
    int erreur = 0;
    zip_t* z = zip_open(QFile::encodeName(chemin).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erreur);
    ASSERT_NE(z, nullptr);
    for (const auto& e : entrees) {
        // The last argument, 0, leaves the bytes with the caller: libzip neither copies nor frees
        // them. They must live until zip_close, which is when they are read and compressed; the
        // entrees parameter outlives that call.
        zip_source_t* s = zip_source_buffer(z, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        // ZIP_FL_ENC_RAW stores the name as it stands, without guessing its encoding. On success
        // the archive takes over the source s, which must not be freed here.
        ASSERT_GE(zip_file_add(z, e.first.constData(), s, ZIP_FL_ENC_RAW), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Gives each test a temporary folder with two source files, and gathers KWEZip's warnings in a
// list. The warning handler and the extraction limits are held by KWEZip and not by the fixture,
// so TearDown must put them back for the next test.
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        // The handler captures this, so it must not stay installed once the fixture is gone;
        // TearDown replaces it with an empty one.
        KWEZip::DefinirSurAvertissement([this](const QString& m) { FAvertissements << m; });
        kwetest::WriteFile(Chemin("src/paie.txt"), "Salaire;1500,00\r\n");
        kwetest::WriteFile(Chemin("src/notes.log"), "journal\r\n");
    }
    void TearDown() override
    {
        KWEZip::DefinirSurAvertissement({});
        // nullopt drops the limits a test has imposed, so that the following test does not inherit
        // them.
        KWEZip::DefinirLimitesExtraction(std::nullopt);
    }
    QString Chemin(const QString& relatif) const { return FDossier.filePath(relatif); }

    QTemporaryDir FDossier;
    // The warnings in the order they came. Tests that check a count after several extractions
    // clear it in between.
    QStringList FAvertissements;
};

// Our encrypted archive is read back by unzip, so that writer and reader do not share the same
// mistake. With the final false the entry is stored as "paie.txt", without its folder.
TEST_F(ZipTest, ArchiveAvecMotDePasseLueParUnzip)
{
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("a.zip"), Chemin("src/paie.txt"), QStringLiteral("s3cret"),
                                        QStringLiteral("Sauvegarde"), QString(), false));
    EXPECT_TRUE(KWEZip::EstFichierZip(Chemin("a.zip")));
    // -p sends the content alone to standard output, which allows a comparison byte for byte.
    const Resultat r = Lancer(QStringLiteral("unzip"), {"-p", "-P", "s3cret", Chemin("a.zip"), "paie.txt"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Sortie, QByteArray("Salaire;1500,00\r\n"));
    EXPECT_NE(Lancer(QStringLiteral("unzip"), {"-p", "-P", "faux", Chemin("a.zip")}).Code, 0);
    EXPECT_TRUE(KWEZip::TesterMotDePasseZip(Chemin("a.zip"), QStringLiteral("s3cret")));
    EXPECT_FALSE(KWEZip::TesterMotDePasseZip(Chemin("a.zip"), QStringLiteral("faux")));
    // A missing archive answers false like a wrong password; no exception is raised.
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
    // -Z1 lists the stored names alone, one a line, so the equality also proves that nothing else
    // is in the archive.
    const Resultat r = Lancer(QStringLiteral("unzip"), {"-Z1", Chemin("b.zip")});
    EXPECT_EQ(r.Sortie, QByteArray("src/paie.txt\n"));
    ASSERT_FALSE(global.isEmpty());
    // The progress callback must end at exactly 100, whatever steps it went through before.
    EXPECT_DOUBLE_EQ(global.last(), 100.0);
    // The name comes back without the folder it is stored under.
    EXPECT_EQ(KWEZip::RetournerNomFichierDansZip(Chemin("b.zip")), QStringLiteral("paie.txt"));

    // A source that does not exist raises an exception instead of returning false, so callers must
    // be ready for both kinds of failure.
    TStringList absent;
    absent.Add(Chemin("src/introuvable.txt"));
    try {
        KWEZip::ArchiverFichiers(Chemin("c.zip"), absent, QString(), QString(), QString(), false);
        FAIL() << "missing file accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compression du fichier impossible !"));
    }
}

// Archiving onto an existing archive replaces it: after the second call only notes.log is listed,
// where adding would have left both names.
TEST_F(ZipTest, ArchiveRecreeAChaqueFois)
{
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("d.zip"), Chemin("src/paie.txt"), QString(), QString(), QString(), false));
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("d.zip"), Chemin("src/notes.log"), QString(), QString(), QString(), false));
    EXPECT_EQ(Lancer(QStringLiteral("unzip"), {"-Z1", Chemin("d.zip")}).Sortie, QByteArray("notes.log\n"));
}

// The reverse direction: an encrypted archive made by zip is read by our extraction, once with its
// folders and once flat.
TEST_F(ZipTest, ExtractionDUneArchiveDeZip)
{
    ASSERT_EQ(Lancer(QStringLiteral("zip"), {"-q", "-r", "-P", "motdepasse", Chemin("e.zip"), "src"}, FDossier.path()).Code, 0);
    ASSERT_TRUE(KWEZip::ExtraireArchive(Chemin("e.zip"), Chemin("sortie/avec"), QStringLiteral("motdepasse"), true));
    EXPECT_EQ(kwetest::ReadFile(Chemin("sortie/avec/src/paie.txt")), QByteArray("Salaire;1500,00\r\n"));
    ASSERT_TRUE(KWEZip::ExtraireArchive(Chemin("e.zip"), Chemin("sortie/plat"), QStringLiteral("motdepasse"), false));
    EXPECT_TRUE(QFile::exists(Chemin("sortie/plat/notes.log")));
    // zip -r also stores an entry for the folder "src/" itself; a flat extraction must not create
    // it.
    EXPECT_FALSE(QFile::exists(Chemin("sortie/plat/src")));
    EXPECT_TRUE(FAvertissements.isEmpty()) << FAvertissements.join('|').toStdString();
}

// A wrong password and no password are two different paths. Both return false, leave no file
// behind and give a single warning.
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

// The names are refused before anything is written. "ok.txt" is placed first on purpose: an
// extraction that checked each entry only when its turn came would already have written it.
TEST_F(ZipTest, EntreesHorsDestinationRefusees)
{
    struct Cas {
        const char* Nom;
        QByteArray Entree;
    };
    // From dest/d, "../x" leads to dest/x, and so does "a/../../x", which goes down one folder and
    // up two. The backslash form leads there too once backslashes count as separators.
    for (const Cas& cas : {Cas{"parent", "../x"}, Cas{"profond", "a/../../x"}, Cas{"absolu", "/tmp/x"},
                           Cas{"lecteur", "C:/x"}, Cas{"antislash", "a\\..\\..\\x"}}) {
        const QString archive = Chemin(QStringLiteral("mal_%1.zip").arg(cas.Nom));
        ArchiveBrute(archive, {{"ok.txt", "ok"}, {cas.Entree, "pirate"}});
        FAvertissements.clear();
        // The destination is two levels deep so that a climb of one level still lands in the
        // temporary folder, where it can be seen and is removed with it.
        EXPECT_FALSE(KWEZip::ExtraireArchive(archive, Chemin("dest/d"), QString(), true)) << cas.Nom;
        EXPECT_EQ(FAvertissements.size(), 1) << cas.Nom;
        EXPECT_FALSE(QFile::exists(Chemin("dest/d/ok.txt"))) << cas.Nom;   // nothing written
        EXPECT_FALSE(QFile::exists(Chemin("dest/x"))) << cas.Nom;
    }
}

// The name "sub/x.txt" is harmless in itself; it is the link standing at dest2/sub that would
// carry the file into "ailleurs". A check of names alone would let it through.
TEST_F(ZipTest, LienDuDossierDestinationNonSuivi)
{
    ASSERT_TRUE(QDir().mkpath(Chemin("dest2")));
    ASSERT_TRUE(QDir().mkpath(Chemin("ailleurs")));
    ASSERT_TRUE(QFile::link(Chemin("ailleurs"), Chemin("dest2/sub")));
    ArchiveBrute(Chemin("lien.zip"), {{"sub/x.txt", "pirate"}});
    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("lien.zip"), Chemin("dest2"), QString(), true));
    EXPECT_FALSE(QFile::exists(Chemin("ailleurs/x.txt")));
}

// A link already standing in the destination where a file is extracted is replaced by the
// file; what it leads to is never written.
struct CasLien {
    const char* Nom;
    // The name stored in the archive. It differs from Lien when the extraction is flat:
    // "sous/paie.txt" then lands on "paie.txt".
    QByteArray Entree;
    const char* Lien;       // relative to the destination
    bool CibleExiste;       // the link leads to an existing file, or nowhere
    bool AvecArborescence;
};
KWE_CAS_NOMME(CasLien, Nom)

class ZipLienTest : public ZipTest, public ::testing::WithParamInterface<CasLien> {};

// Unlike a link among the folders of the path, which makes the extraction fail, a link at the
// file's own place is no error: it gives way to the file, without a warning.
TEST_P(ZipLienTest, LeLienEstRemplacePasSuivi)
{
    const CasLien& c = GetParam();
    const QString dehors = Chemin("dehors/cible.txt");
    ASSERT_TRUE(QDir().mkpath(Chemin("dehors")));
    // When the target is not created the link leads nowhere. An existence test that follows links
    // then reports no file, and a plain write would create the target through the link.
    if (c.CibleExiste)
        kwetest::WriteFile(dehors, "original");
    const QString lien = Chemin(QStringLiteral("dest/") + c.Lien);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lien).path()));
    ASSERT_TRUE(QFile::link(dehors, lien));
    ArchiveBrute(Chemin("lien.zip"), {{c.Entree, "pirate"}});

    EXPECT_TRUE(KWEZip::ExtraireArchive(Chemin("lien.zip"), Chemin("dest"), QString(), c.AvecArborescence));
    EXPECT_TRUE(FAvertissements.isEmpty()) << FAvertissements.join('|').toStdString();
    // Reading through a link would also give "pirate", so the content proves nothing unless the
    // link is first shown to be gone.
    EXPECT_FALSE(QFileInfo(lien).isSymLink());
    EXPECT_EQ(kwetest::ReadFile(lien), QByteArray("pirate"));
    if (c.CibleExiste)
        EXPECT_EQ(kwetest::ReadFile(dehors), QByteArray("original"));
    else
        EXPECT_FALSE(QFileInfo::exists(dehors));
}

// The last case extracts without folders, so the link stands at the root of the destination while
// the entry's name still has its folder.
INSTANTIATE_TEST_SUITE_P(
    Cas, ZipLienTest,
    ::testing::Values(CasLien{"VersUnFichier", "paie.txt", "paie.txt", true, true},
                      CasLien{"VersRien", "paie.txt", "paie.txt", false, true},
                      CasLien{"DansUnDossier", "sous/paie.txt", "sous/paie.txt", true, true},
                      CasLien{"ExtractionAPlat", "sous/paie.txt", "paie.txt", true, false}),
    [](const auto& info) { return std::string(info.param.Nom); });

// A folder of the destination that is a link leading elsewhere has no folder made through it.
TEST_F(ZipTest, AucunDossierCreeAuTraversDUnLien)
{
    ASSERT_TRUE(QDir().mkpath(Chemin("dest3")));
    ASSERT_TRUE(QDir().mkpath(Chemin("ailleurs3")));
    ASSERT_TRUE(QFile::link(Chemin("ailleurs3"), Chemin("dest3/sub")));
    // Two folders are missing below the link, so making the path a/b before checking it would
    // already create something outside, even if the file itself were then refused.
    ArchiveBrute(Chemin("lien3.zip"), {{"sub/a/b/x.txt", "pirate"}});
    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("lien3.zip"), Chemin("dest3"), QString(), true));
    EXPECT_FALSE(QFileInfo::exists(Chemin("ailleurs3/a")));
}

// An archive written by hand with stored entries; each entry names the offset of its local
// record, so that several entries may share one.
QByteArray ArchiveMain(const QByteArray& donnees, const QList<QByteArray>& noms)
{
    // Zip numbers are little-endian: the low byte goes first, and u32 writes its low half first.
    // So 0x04034b50 comes out as the bytes 50 4B 03 04, which begin with "PK".
    auto u16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](QByteArray& b, quint32 v) { u16(b, v & 0xFFFF); u16(b, v >> 16); };
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(donnees.constData()), uInt(donnees.size())));
    QByteArray a;
    // The local record: 30 fixed bytes, then the name and the data. Method 0 means stored, so both
    // sizes are equal. 0x21 is day 1 plus month 1 shifted by five bits, as a zero day or month
    // would be no valid date.
    u32(a, 0x04034b50); u16(a, 20); u16(a, 0); u16(a, 0); u16(a, 0); u16(a, 0x21);
    u32(a, crc); u32(a, quint32(donnees.size())); u32(a, quint32(donnees.size()));
    u16(a, quint32(noms.first().size())); u16(a, 0);
    a += noms.first() + donnees;
    // The directory starts right after the data: for "seul.txt" and "contenu", at 30 + 8 + 7 = 45.
    const quint32 debutRepertoire = quint32(a.size());
    // One directory entry a name, 46 fixed bytes and the name. Checksum and sizes repeat those of
    // the local record, which itself carries only the first name.
    for (const QByteArray& nom : noms) {
        u32(a, 0x02014b50); u16(a, 20); u16(a, 20); u16(a, 0); u16(a, 0); u16(a, 0); u16(a, 0x21);
        u32(a, crc); u32(a, quint32(donnees.size())); u32(a, quint32(donnees.size()));
        u16(a, quint32(nom.size())); u16(a, 0); u16(a, 0); u16(a, 0); u16(a, 0); u32(a, 0);
        u32(a, 0);   // every entry at the one local record
        a += nom;
    }
    // Must be taken before the closing record is appended, as that record states it: 46 + 8 = 54
    // for the single entry "seul.txt".
    const quint32 tailleRepertoire = quint32(a.size()) - debutRepertoire;
    u32(a, 0x06054b50); u16(a, 0); u16(a, 0); u16(a, quint32(noms.size())); u16(a, quint32(noms.size()));
    u32(a, tailleRepertoire); u32(a, debutRepertoire); u16(a, 0);
    return a;
}

// Shows that the handmade layout is accepted when nothing is shared, so that the refusal of
// overlapping entries below cannot come from a malformed archive. noms must hold at least one
// name.
TEST_F(ZipTest, ArchiveFaiteMainLisible)
{
    kwetest::WriteFile(Chemin("main.zip"), ArchiveMain("contenu", {"seul.txt"}));
    ASSERT_TRUE(KWEZip::ExtraireArchive(Chemin("main.zip"), Chemin("sortie_main"), QString(), true));
    EXPECT_EQ(kwetest::ReadFile(Chemin("sortie_main/seul.txt")), QByteArray("contenu"));
}

// Archives that extract to far more than they weigh are refused before anything is written.
struct CasBombe {
    const char* Nom;
    TLimitesExtractionZip Limites;
    // Builds the archive when the test runs, since its path lies in a temporary folder unknown
    // when the cases are declared.
    std::function<void(const QString& archive)> Creer;
    // The part of the warning that tells the cases apart, in UTF-8; it must match the message word
    // for word.
    const char* Raison;
};
KWE_CAS_NOMME(CasBombe, Nom)

class ZipBombeTest : public ZipTest, public ::testing::WithParamInterface<CasBombe> {};

// The exact reason is compared, not just the refusal, so that a case cannot pass because another
// limit stopped it.
TEST_P(ZipBombeTest, RefuseeSansRienEcrire)
{
    KWEZip::DefinirLimitesExtraction(GetParam().Limites);
    const QString archive = Chemin("bombe.zip");
    GetParam().Creer(archive);
    EXPECT_FALSE(KWEZip::ExtraireArchive(archive, Chemin("bombe"), QString(), true));
    // ASSERT and not EXPECT: first() on an empty list would be invalid.
    ASSERT_EQ(FAvertissements.size(), 1);
    EXPECT_EQ(FAvertissements.first(),
              QStringLiteral("L'archive \"%1\" n'est pas extraite : %2 !").arg(archive, QString::fromUtf8(GetParam().Raison)));
    // Holds whether the destination was never created or was created and left empty.
    EXPECT_TRUE(QDir(Chemin("bombe")).isEmpty());
}

// Arguments in order: total bytes to extract, highest compression ratio, number of entries.
TLimitesExtractionZip Limites(qint64 total, qint64 taux, qint64 entrees)
{
    TLimitesExtractionZip l;
    l.TailleTotaleMax = total;
    l.TauxCompressionMax = taux;
    l.NombreEntreesMax = entrees;
    return l;
}

// Each case exceeds the limit it names: 600 + 600 = 1200 bytes against 1000, or four entries
// against 3.
INSTANTIATE_TEST_SUITE_P(
    Cas, ZipBombeTest,
    ::testing::Values(
        // 64 MiB of zeros weigh about 64 KB: a ratio of a thousand, beyond the default limit.
        CasBombe{"TauxParDefaut", TLimitesExtractionZip{},
                 [](const QString& a) { ArchiveBrute(a, {{"zeros.bin", QByteArray(64 << 20, '\0')}}); },
                 "l'entrée \"zeros.bin\" est compressée plus de 200 fois"},
        CasBombe{"TailleTotale", Limites(1000, 200, 100),
                 [](const QString& a) { ArchiveBrute(a, {{"a.txt", QByteArray(600, 'a')}, {"b.txt", QByteArray(600, 'b')}}); },
                 "plus de 1000 octets à extraire"},
        CasBombe{"NombreDEntrees", Limites(1 << 20, 200, 3),
                 [](const QString& a) { ArchiveBrute(a, {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}); },
                 "plus de 3 entrées"},
        // Twenty entries that share one body.
        CasBombe{"EntreesQuiSeChevauchent", TLimitesExtractionZip{},
                 [](const QString& a) {
                     // The entries are stored, so each has a ratio of 1 and the ratio limit sees
                     // nothing. Yet the archive weighs 2192 bytes and would give 20 x 1000 =
                     // 20000: only the shared offset betrays it.
                     QList<QByteArray> noms;
                     for (int i = 0; i < 20; ++i)
                         noms << QByteArray("copie") + QByteArray::number(i) + ".txt";
                     kwetest::WriteFile(a, ArchiveMain(QByteArray(1000, 'x'), noms));
                 },
                 "des entrées partagent leurs données"}),
    [](const auto& info) { return std::string(info.param.Nom); });

// The limits are inclusive: 600 + 600 is exactly the 1200 allowed, and two entries exactly the 2.
TEST_F(ZipTest, DansLesLimitesExtraite)
{
    KWEZip::DefinirLimitesExtraction(Limites(1200, 200, 2));
    ArchiveBrute(Chemin("juste.zip"), {{"a.txt", QByteArray(600, 'a')}, {"b.txt", QByteArray(600, 'b')}});
    EXPECT_TRUE(KWEZip::ExtraireArchive(Chemin("juste.zip"), Chemin("juste"), QString(), true));
    EXPECT_EQ(kwetest::ReadFile(Chemin("juste/b.txt")), QByteArray(600, 'b'));
    EXPECT_TRUE(FAvertissements.isEmpty()) << FAvertissements.join('|').toStdString();
}

// The limits come from the stored parameters when none is imposed: the user's value, else the
// machine's, else the default, decided separately for each limit.
TEST_F(ZipTest, LimitesLuesDansLesParametres)
{
    const QByteArray ancienU = qgetenv("KWE_REGISTRE");
    const QByteArray ancienM = qgetenv("KWE_REGISTRE_MACHINE");
    // Both registries are sent to files of the test folder before the first read, so that the real
    // settings neither influence the test nor are changed by it.
    qputenv("KWE_REGISTRE", Chemin("registre_u").toLocal8Bit());
    qputenv("KWE_REGISTRE_MACHINE", Chemin("registre_m").toLocal8Bit());
    // A destructor does the restoring so that it also happens when an ASSERT returns early or an
    // exception passes.
    struct Restaurer {
        QByteArray U, M;
        ~Restaurer()
        {
            qputenv("KWE_REGISTRE", U);
            qputenv("KWE_REGISTRE_MACHINE", M);
        }
    } restaurer{ancienU, ancienM};

    const TLimitesExtractionZip defaut;
    // Read once while both registries are still empty. The read after the writes must see the new
    // values, so the limits cannot be kept from this first call.
    EXPECT_EQ(KWEZip::LimitesExtraction().TailleTotaleMax, defaut.TailleTotaleMax);
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\Zip");
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("TailleMaxExtraction"), QStringLiteral("5000"));
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("TauxCompressionMax"), QStringLiteral("50"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("TauxCompressionMax"), QStringLiteral("20"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("NombreEntreesMax"), QStringLiteral("beaucoup"));
    const TLimitesExtractionZip l = KWEZip::LimitesExtraction();
    EXPECT_EQ(l.TailleTotaleMax, 5000);                       // the machine's
    EXPECT_EQ(l.TauxCompressionMax, 20);                      // the user's first
    EXPECT_EQ(l.NombreEntreesMax, defaut.NombreEntreesMax);   // not a number: the default

    // The two entries make 6000 bytes, beyond the 5000 just stored: the extraction itself obeys
    // the parameters.
    ArchiveBrute(Chemin("gros.zip"), {{"a.txt", QByteArray(3000, 'a')}, {"b.txt", QByteArray(3000, 'b')}});
    EXPECT_FALSE(KWEZip::ExtraireArchive(Chemin("gros.zip"), Chemin("gros"), QString(), true));
    EXPECT_FALSE(QFileInfo::exists(Chemin("gros/a.txt")));
}

TEST_F(ZipTest, ControlesDeFichier)
{
    // The two letters "PK" at the start are enough for EstFichierZip, so its true does not promise
    // a readable archive.
    kwetest::WriteFile(Chemin("faux.txt"), "PK mais texte");
    EXPECT_TRUE(KWEZip::EstFichierZip(Chemin("faux.txt")));
    EXPECT_FALSE(KWEZip::EstFichierZip(Chemin("src/paie.txt")));
    // Here a missing file is an exception, whereas ExtraireArchive below returns false with a
    // warning.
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

// The gzip file is checked with the gzip program, then zipped in turn to give an archive that
// holds a .gz entry.
TEST_F(ZipTest, GzipEtPresenceGz)
{
    KWEZip::CompresserFichierGZIP(Chemin("src/paie.txt"), Chemin("paie.txt.gz"));
    const Resultat r = Lancer(QStringLiteral("gzip"), {"-dc", Chemin("paie.txt.gz")});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Sortie, QByteArray("Salaire;1500,00\r\n"));

    // The extension is added to the whole file name, not put in place of the last one:
    // "paie.txt.gz" gives "paie.txt.gz.zip".
    KWEZip::CompresserFichier(Chemin("paie.txt.gz"), FDossier.path(), QStringLiteral(".zip"));
    EXPECT_EQ(Lancer(QStringLiteral("unzip"), {"-Z1", Chemin("paie.txt.gz.zip")}).Sortie, QByteArray("paie.txt.gz\n"));
    EXPECT_TRUE(KWEZip::VerifierPresenceGZ(Chemin("paie.txt.gz.zip")));
    ASSERT_TRUE(KWEZip::ArchiverFichier(Chemin("g.zip"), Chemin("src/paie.txt"), QString(), QString(), QString(), false));
    EXPECT_FALSE(KWEZip::VerifierPresenceGZ(Chemin("g.zip")));
    // A missing archive simply answers false, without the exception EstFichierZip raises.
    EXPECT_FALSE(KWEZip::VerifierPresenceGZ(Chemin("absent.zip")));
}

} // namespace
