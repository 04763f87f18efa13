// Registry store: typed values, names without case, key tree, atomic file, two processes.
#include "platform/win/Registre.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

class RegistreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("utilisateur")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("machine")).toLocal8Bit());
    }
    QTemporaryDir FDossier;
};

TEST_F(RegistreTest, TypedValuesComeBackWithTheirTypeAndNamesIgnoreCase)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\MERIL-TASKA\\Global"), true));
        reg.WriteString(QStringLiteral("Tracer"), QStringLiteral("a\\b \"c\" é"));
        reg.WriteInteger(QStringLiteral("ZoomAppli"), -120);
        reg.WriteBinaryData(QStringLiteral("Bloc"), QByteArray("\x00\x01\xff", 3));
        reg.WriteBool(QStringLiteral("Actif"), true);
        // Rewriting under another case keeps the first spelling.
        reg.WriteString(QStringLiteral("TRACER"), QStringLiteral("1"));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("software\\meril-taska\\GLOBAL")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("tracer")), QStringLiteral("1"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("zoomappli")), -120);
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("BLOC")), QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Actif")));
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Actif")), rdInteger);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Absent")), rdUnknown);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Absent")), QString());
    TStringList noms;
    reg.GetValueNames(noms);
    EXPECT_EQ(noms.ToQStringList(),
              (QStringList{QStringLiteral("Tracer"), QStringLiteral("ZoomAppli"), QStringLiteral("Bloc"),
                           QStringLiteral("Actif")}));
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Tracer")), ERegistryException);
    EXPECT_THROW(reg.ReadString(QStringLiteral("ZoomAppli")), ERegistryException);
    // Opened read-only: writing is refused.
    EXPECT_THROW(reg.WriteString(QStringLiteral("X"), QStringLiteral("y")), ERegistryException);
}

TEST_F(RegistreTest, ReadOnlyOpenOfAMissingKeyCreatesNothing)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("Software\\Absent")));
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Absent"), false));
    EXPECT_FALSE(QFile::exists(Win::FichierRuche(HKEY_CURRENT_USER)));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software\\Absent")));
}

TEST_F(RegistreTest, SubKeysAreListedAndDeletedWithEverythingBelow)
{
    TRegistry reg;
    ASSERT_TRUE(reg.CreateKey(QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres\\F1")));
    ASSERT_TRUE(reg.CreateKey(QStringLiteral("\\Software\\MERIL-TASKA\\Theme\\")));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\MERIL-TASKA"), false));
    TStringList cles;
    reg.GetKeyNames(cles);
    EXPECT_EQ(cles.ToQStringList(), (QStringList{QStringLiteral("Global"), QStringLiteral("Theme")}));
    // A relative path goes from the open key.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Global"), false));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\MERIL-TASKA\\Global"));
    EXPECT_TRUE(reg.HasSubKeys());
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("software\\meril-taska\\global")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres\\F1")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("Software\\MERIL-TASKA\\Theme")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("Software\\MERIL-TASKA\\Global")));
}

TEST_F(RegistreTest, HivesAreSeparateFiles)
{
    TRegistry machine(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(QStringLiteral("SOFTWARE\\Tolvane"), true));
    machine.WriteString(QStringLiteral("MSIX"), QStringLiteral("OUI"));
    TRegistry utilisateur(HKEY_CURRENT_USER);
    EXPECT_FALSE(utilisateur.KeyExists(QStringLiteral("SOFTWARE\\Tolvane")));
    EXPECT_TRUE(QFile::exists(FDossier.filePath(QStringLiteral("machine/registre-machine.json"))));
    EXPECT_FALSE(QFile::exists(Win::FichierRuche(HKEY_CURRENT_USER)));
}

// What a damaged hive was told as: file, cause, copy kept.
struct SignalementRuche {
    QString Fichier, Cause, Copie;
};
std::vector<SignalementRuche>& SignalementsRuche()
{
    static std::vector<SignalementRuche> s;
    return s;
}

struct CasRucheEndommagee {
    const char* Nom;
    QByteArray Contenu;
    const char* Cause;   // what the cause told begins with
};
KWE_CAS_NOMME(CasRucheEndommagee, Nom)

class RucheEndommagee : public RegistreTest, public ::testing::WithParamInterface<CasRucheEndommagee> {
protected:
    void SetUp() override
    {
        RegistreTest::SetUp();
        SignalementsRuche().clear();
        Win::DefinirSurRucheEndommagee([](const QString& Fichier, const QString& Cause, const QString& Copie) {
            SignalementsRuche().push_back({Fichier, Cause, Copie});
        });
    }
    void TearDown() override { Win::DefinirSurRucheEndommagee(nullptr); }
};

// A damaged hive reads as an empty one, told once with its file and what is wrong; the first
// change keeps it aside, byte for byte, tells where, and then writes a new hive.
TEST_P(RucheEndommagee, EstSignaleePuisMiseDeCoteAvantDEtreRemplacee)
{
    const CasRucheEndommagee& c = GetParam();
    QDir().mkpath(FDossier.filePath(QStringLiteral("utilisateur")));
    const QString fichier = Win::FichierRuche(HKEY_CURRENT_USER);
    kwetest::WriteFile(fichier, c.Contenu);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software")));
    EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("Software")));
    ASSERT_EQ(SignalementsRuche().size(), 1u);
    EXPECT_EQ(SignalementsRuche()[0].Fichier, fichier);
    EXPECT_TRUE(SignalementsRuche()[0].Cause.startsWith(QString::fromUtf8(c.Cause))) << SignalementsRuche()[0].Cause.toStdString();
    EXPECT_TRUE(SignalementsRuche()[0].Copie.isEmpty());
    EXPECT_EQ(kwetest::ReadFile(fichier), c.Contenu);

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\MERIL-TASKA"), true));
    reg.WriteString(QStringLiteral("Tracer"), QStringLiteral("1"));
    ASSERT_EQ(SignalementsRuche().size(), 2u);
    const QString copie = SignalementsRuche()[1].Copie;
    EXPECT_TRUE(copie.startsWith(fichier + QStringLiteral(".endommage-"))) << copie.toStdString();
    EXPECT_EQ(kwetest::ReadFile(copie), c.Contenu);
    TRegistry lecture;
    ASSERT_TRUE(lecture.OpenKeyReadOnly(QStringLiteral("Software\\MERIL-TASKA")));
    EXPECT_EQ(lecture.ReadString(QStringLiteral("Tracer")), QStringLiteral("1"));
    EXPECT_EQ(SignalementsRuche().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Contenus, RucheEndommagee,
    ::testing::Values(CasRucheEndommagee{"vide", QByteArray(), "fichier vide"},
                      CasRucheEndommagee{"json_coupe", QByteArray("{ \"format\": \"registre-kwe-1\", \"racine\": {"), ""},
                      CasRucheEndommagee{"autre_format", QByteArray("{\"format\": \"autre\"}"), "format inconnu"},
                      CasRucheEndommagee{"type_inconnu", QByteArray("{\"format\": \"registre-kwe-1\", \"racine\": {\"valeurs\": "
                                                                    "[{\"nom\": \"a\", \"type\": \"autre\"}]}}"),
                                         "valeur d'un type inconnu"}),
    kwetest::NomDuCas());

// Run as a second process by the tests below: writes the values it is told to, then ends.
KWE_PROCESSUS_ENFANT(RegistreEcrivain)
{
    const QByteArray prefixe = qgetenv("KWE_TEST_REGISTRE_ECRIVAIN");
    const int nombre = qEnvironmentVariableIntValue("KWE_TEST_REGISTRE_NOMBRE");
    for (int i = 0; i < nombre; ++i) {
        TRegistry reg;
        if (!reg.OpenKey(QStringLiteral("Software\\MERIL-TASKA\\Partage"), true))
            return 1;
        reg.WriteInteger(QString::fromLatin1(prefixe) + QString::number(i), i);
    }
    return 0;
}

QProcess* LancerEcrivain(QObject* parent, const QString& prefixe, int nombre, const QString& dossier)
{
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_REGISTRE_ECRIVAIN"), prefixe);
    env.insert(QStringLiteral("KWE_TEST_REGISTRE_NOMBRE"), QString::number(nombre));
    env.insert(QStringLiteral("KWE_REGISTRE"), dossier);
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("RegistreEcrivain"));
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), QStringList());
    return p;
}

TEST_F(RegistreTest, AValueWrittenByAnotherProcessIsReadHere)
{
    QObject parent;
    const QString dossier = FDossier.filePath(QStringLiteral("utilisateur"));
    QProcess* p = LancerEcrivain(&parent, QStringLiteral("Valeur"), 1, dossier);
    ASSERT_TRUE(p->waitForFinished(60000));
    ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software\\MERIL-TASKA\\Partage")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Valeur0")), 0);
}

TEST_F(RegistreTest, TwoProcessesWritingAtOnceLoseNoValue)
{
    QObject parent;
    const QString dossier = FDossier.filePath(QStringLiteral("utilisateur"));
    constexpr int nombre = 40;
    QProcess* a = LancerEcrivain(&parent, QStringLiteral("A"), nombre, dossier);
    QProcess* b = LancerEcrivain(&parent, QStringLiteral("B"), nombre, dossier);
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));
    ASSERT_EQ(a->exitCode(), 0);
    ASSERT_EQ(b->exitCode(), 0);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Software\\MERIL-TASKA\\Partage")));
    TStringList noms;
    reg.GetValueNames(noms);
    EXPECT_EQ(noms.Count(), 2 * nombre);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("A39")), 39);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("b39")), 39);
    // No temporary file is left beside the hive.
    EXPECT_EQ(QDir(dossier).entryList(QDir::Files).size(), 2);   // hive and its lock file
}

}  // namespace

namespace {

// A hive changed outside this process, in place (same file, as an editor saving over it would) or
// removed, is read anew: what was read before never hides it.
TEST_F(RegistreTest, AHiveChangedOrRemovedOutsideIsReadAnew)
{
    const auto lire = [] {
        TRegistry reg;
        return reg.OpenKeyReadOnly(QStringLiteral("Software\\K")) ? reg.ReadString(QStringLiteral("V")) : QStringLiteral("<absente>");
    };
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\K"), true));
        reg.WriteString(QStringLiteral("V"), QStringLiteral("un"));
    }
    EXPECT_EQ(lire(), QStringLiteral("un"));
    const QString fichier = Win::FichierRuche(HKEY_CURRENT_USER);
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray texte = f.readAll();
    f.close();
    ASSERT_TRUE(texte.contains("\"un\""));
    // Same size, same file: only the content changes, and the modification time keeps the stamp
    // it had (a coarse file-system clock gives a change made within the same tick the same stamp).
    struct stat avant {};
    ASSERT_EQ(::stat(QFile::encodeName(fichier).constData(), &avant), 0);
    texte.replace("\"un\"", "\"ux\"");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(texte), texte.size());
    f.close();
    const timespec stamps[2] = {avant.st_atim, avant.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fichier).constData(), stamps, 0), 0);
    EXPECT_EQ(lire(), QStringLiteral("ux"));
    // Read again while unchanged: the same value (from the bytes compared, the stamp being recent).
    EXPECT_EQ(lire(), QStringLiteral("ux"));
    // A change made by this process is read back at once.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\K"), false));
        reg.WriteString(QStringLiteral("V"), QStringLiteral("deux"));
    }
    EXPECT_EQ(lire(), QStringLiteral("deux"));
    ASSERT_TRUE(QFile::remove(fichier));
    EXPECT_EQ(lire(), QStringLiteral("<absente>"));
}

}  // namespace
