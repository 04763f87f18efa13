// Start-up sequence, application mode, version information and folder helpers.
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

QStringList Messages;
int ThemesCharges = 0;
int MacrosChargees = 0;

class DemarrageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FAncienTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", FDossier.filePath(QStringLiteral("tmp")).toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("u")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("m")).toLocal8Bit());
        Messages.clear();
        ThemesCharges = MacrosChargees = 0;
        CrochetsDemarrage().AfficherAvertissement = [](const QString& m) { Messages << m; };
        CrochetsDemarrage().ChargerTheme = [] { ++ThemesCharges; };
        CrochetsDemarrage().ChargerMacros = [] { ++MacrosChargees; };
        KWEParametre::Initialiser({});
    }
    void TearDown() override
    {
        CrochetsDemarrage() = TCrochetsDemarrage();
        KWELog::Desactiver();
        KWEParametre::Initialiser({});
        if (FAncienTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FAncienTmp);
    }
    QTemporaryDir FDossier;
    QByteArray FAncienTmp;
};

TEST_F(DemarrageTest, TraceModeFollowsTheSwitchOrTheRegistryValueExactly1)
{
    struct Cas {
        const char* Nom;
        QStringList Arguments;
        QString ValeurRegistre;   // null: no value
        bool Trace;
    };
    const std::vector<Cas> cas = {
        {"rien", {}, QString(), false},
        {"registre 1", {}, QStringLiteral("1"), true},
        {"registre true", {}, QStringLiteral("true"), false},
        {"registre blanc 1", {}, QStringLiteral(" 1"), false},
        {"switch /TRACER", {QStringLiteral("/TRACER")}, QString(), true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Messages.clear();
        QFile::remove(Win::FichierRuche(HKEY_CURRENT_USER));
        if (!c.ValeurRegistre.isNull())
            KWERegistre::Ecrire(HKEY_CURRENT_USER, ObtenirCleRegistreGlobal(), QStringLiteral("Tracer"),
                                c.ValeurRegistre);
        KWEParametre::Initialiser(c.Arguments);
        InitialiserApplication();
        EXPECT_EQ(KWELog::EstActive(), c.Trace);
        EXPECT_EQ(Messages, c.Trace ? QStringList{QStringLiteral(
                                          "Mode trace : l'application peut subir quelques ralentissements !")}
                                    : QStringList{});
    }
}

// A damaged settings file met at start-up is told with its name, in a box (which the program's
// box logs) or, without one, in the error log; its setting aside at the first change is told too.
TEST_F(DemarrageTest, ADamagedSettingsFileIsToldWithItsNameThenKeptAside)
{
    const QString fichier = Win::FichierRuche(HKEY_CURRENT_USER);
    QDir().mkpath(QFileInfo(fichier).path());
    kwetest::WriteFile(fichier, "{ \"format\": \"registre-kwe-1\", \"rac");
    InitialiserApplication();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("Le fichier des réglages \"%1\" est endommagé (").arg(fichier)))
        << Messages[0].toStdString();
    KWERegistre::Ecrire(HKEY_CURRENT_USER, ObtenirCleRegistreGlobal(), QStringLiteral("Tracer"), QStringLiteral("0"));
    ASSERT_EQ(Messages.size(), 2);
    EXPECT_TRUE(Messages[1].contains(QStringLiteral("il a été mis de côté sous \"%1.endommage-").arg(fichier)))
        << Messages[1].toStdString();

    // Without a box: the error log.
    CrochetsDemarrage().AfficherAvertissement = nullptr;
    QFile::remove(fichier);
    kwetest::WriteFile(fichier, "");
    InitialiserApplication();
    EXPECT_TRUE(AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()))
                    .contains(QStringLiteral("Le fichier des réglages \"%1\" est endommagé (fichier vide)").arg(fichier)));
    Win::DefinirSurRucheEndommagee(nullptr);
}

TEST_F(DemarrageTest, ThemeSwitchAndForcedColour)
{
    KWEParametre::Initialiser({QStringLiteral("/THEME-"), QStringLiteral("/COULEUR=255")});
    InitialiserApplication();
    EXPECT_EQ(ThemesCharges, 0);
    EXPECT_EQ(MacrosChargees, 1);
    EXPECT_EQ(CouleurFondFiches, 255u);
    EXPECT_TRUE(KWELog::EstFichierErreurActif());

    KWEParametre::Initialiser({});
    InitialiserApplication();
    EXPECT_EQ(ThemesCharges, 1);
    EXPECT_EQ(CouleurFondFiches, 0u);
}

// "/COULEUR" goes through the string helpers' integer conversion: an empty value is 0 (no forced
// colour) and the start-up goes on; a text that is not an integer stops it.
TEST_F(DemarrageTest, ForcedColourValueIsConvertedLikeAnyIntegerText)
{
    struct Cas {
        const char* Nom;
        QStringList Arguments;
        bool Erreur;
        uint32_t Couleur;
    };
    const std::vector<Cas> cas = {
        {"switch without value", {QStringLiteral("/COULEUR")}, false, 0u},
        {"empty value", {QStringLiteral("/COULEUR=")}, false, 0u},
        {"empty value then another switch", {QStringLiteral("/COULEUR="), QStringLiteral("/TRACER")}, false, 0u},
        {"hexadecimal", {QStringLiteral("/COULEUR=$FF")}, false, 255u},
        {"decimal", {QStringLiteral("/COULEUR=65280")}, false, 65280u},
        {"letters", {QStringLiteral("/COULEUR=rouge")}, true, 0u},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        CouleurFondFiches = 12345;
        MacrosChargees = 0;
        KWEParametre::Initialiser(c.Arguments);
        if (c.Erreur) {
            EXPECT_THROW(InitialiserApplication(), EConvertError);
            continue;
        }
        EXPECT_NO_THROW(InitialiserApplication());
        EXPECT_EQ(CouleurFondFiches, c.Couleur);
        EXPECT_EQ(MacrosChargees, 1);
    }
}

// The start-up clears the optional error handler (and frees it), so that errors go to the message
// box until the program registers its own.
TEST_F(DemarrageTest, StartUpClearsTheErrorHandler)
{
    struct Gestionnaire : TGestionnaireErreurs {
        bool* Libere;
        explicit Gestionnaire(bool* l) : Libere(l) {}
        ~Gestionnaire() override { *Libere = true; }
        void Traiter(const std::exception&) override {}
    };
    bool libere = false;
    DefinirGestionnaireErreurs(std::make_unique<Gestionnaire>(&libere));
    ASSERT_NE(GestionnaireErreurs(), nullptr);
    InitialiserApplication();
    EXPECT_EQ(GestionnaireErreurs(), nullptr);
    EXPECT_TRUE(libere);
}

TEST_F(DemarrageTest, ApplicationModeCanBeDeclaredOnce)
{
    InitialiserApplication();
    EXPECT_EQ(ModeApplicatif, maAucun);
    DefinirModeApplicatif(maApplicationWin32);
    EXPECT_EQ(ModeApplicatif, maApplicationWin32);
    try {
        DefinirModeApplicatif(maApplicationWin32);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible de définir plusieurs modes applicatifs simultanément "
                                              "(Application win32/Serveur Web/Client Web) !"));
    }
    InitialiserApplication();
    EXPECT_EQ(ModeApplicatif, maAucun);
}

TEST_F(DemarrageTest, ProductionFolderFromTheMachineHive)
{
    const QString rep = FDossier.filePath(QStringLiteral("Production"));
    ASSERT_TRUE(QDir().mkpath(rep));
    struct Cas {
        QString Valeur;
        QString Attendu;
    };
    const std::vector<Cas> cas = {
        {QLatin1Char('"') + rep + QLatin1Char('"'), rep},
        {QStringLiteral(".\\Production"), QString()},
        {rep + QStringLiteral("/absent"), QString()},
    };
    EXPECT_EQ(RepertoireExeProduction(), QString());   // no key
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Valeur.toStdString());
        KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\Production"),
                            QStringLiteral("RepExe"), c.Valeur);
        EXPECT_EQ(RepertoireExeProduction(), c.Attendu);
    }
}

TEST(DemarrageDossiers, ParentFolderAndEnvironmentExpansion)
{
    EXPECT_EQ(ExtraireRepertoireParent(QStringLiteral("C:\\A\\B\\")), QStringLiteral("C:\\A"));
    EXPECT_EQ(ExtraireRepertoireParent(QStringLiteral("C:\\A\\B")), QStringLiteral("C:\\A"));
    EXPECT_EQ(ExtraireRepertoireParent(QStringLiteral("fichier.txt")), QString());
    EXPECT_EQ(ExtraireRepertoireParent(QStringLiteral("/home/a/b")), QStringLiteral("/home/a"));
    EXPECT_EQ(ExtraireRepertoireParent(QStringLiteral("\\A")), QString());

    qputenv("KWE_ESSAI", "valeur");
    qputenv("XDG_CONFIG_HOME", "/config");
    EXPECT_EQ(DevelopperVariablesEnvironnement(QStringLiteral("  %KWE_ESSAI%\\x %inconnue% %kwe_essai% ")),
              QStringLiteral("valeur\\x %inconnue% valeur"));
    EXPECT_EQ(DevelopperVariablesEnvironnement(QStringLiteral("100%")), QStringLiteral("100%"));
    EXPECT_EQ(RepertoireAppData(), QStringLiteral("/config"));
    const QString long_(1100, QLatin1Char('x'));
    EXPECT_EQ(DevelopperVariablesEnvironnement(long_ + QStringLiteral(" %KWE_ESSAI%")),
              long_ + QStringLiteral(" %KWE_ESSAI%"));
    EXPECT_EQ(ObtenirCleRegistreGlobal(), QStringLiteral("Software\\MERIL-TASKA\\Global"));
    EXPECT_TRUE(RepertoireExiste(QStringLiteral("/tmp"), false));
    EXPECT_FALSE(RepertoireExiste(QStringLiteral(".\\tmp"), false));
}

TEST(DemarrageVersion, TheProgramCarriesItsVersionBlock)
{
    TStringList infos;
    LireInfosVersion(QString(), infos);
    ASSERT_EQ(infos.Count(), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(infos[i].startsWith(NomsInfosVersion()[i] + QLatin1Char('='))) << infos[i].toStdString();
    EXPECT_TRUE(infos[8].startsWith(QStringLiteral("DB_C_COMMUN=")));

    // The same block is found in the executable file.
    TStringList depuisFichier;
    LireInfosVersion(QCoreApplication::applicationFilePath(), depuisFichier);
    EXPECT_EQ(depuisFichier.ToQStringList(), infos.ToQStringList());

    int maj = -1, min = -1, rel = -1, build = -1;
    TDateTime date = 0;
    LireVersionFichier(maj, min, rel, build, date, QString());
    EXPECT_EQ(infos.Values(QStringLiteral("FileVersion")),
              QStringLiteral("%1.%2.%3.%4").arg(maj).arg(min).arg(rel).arg(build));
    EXPECT_GT(date, 0.0);

    // A file without block: zeros and no line.
    ObtenirVersionFichier(QStringLiteral("/bin/sh"), maj, min, rel, build);
    EXPECT_EQ(maj + min + rel + build, 0);
    TStringList aucun;
    LireInfosVersion(QStringLiteral("/bin/sh"), aucun);
    EXPECT_EQ(aucun.Count(), 0);
}

// Run as a second process with "/TRACER": the whole start-up, one trace line, then the log is
// deleted and written again.
KWE_PROCESSUS_ENFANT(DemarrageTrace)
{
    CrochetsDemarrage().AfficherAvertissement = [](const QString& m) {
        std::printf("AVERTISSEMENT:%s\n", m.toUtf8().constData());
    };
    InitialiserUniteDemarrage();
    KWELog::Ecrire(QStringLiteral("Essai.Ecrire"), QStringLiteral("valeur"));
    QFile::copy(KWELog::ObtenirNomFichierErreurEnCours(),
                KWELog::ObtenirNomFichierErreurEnCours() + QStringLiteral(".copie"));
    QFile::remove(KWELog::ObtenirNomFichierErreurEnCours());
    KWELog::Ecrire(QStringLiteral("Essai.Apres"));
    return 0;
}

TEST_F(DemarrageTest, ProgramRunWithTracerWritesItsLog)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("DemarrageTrace"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("/TRACER")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString sortie = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << sortie.toStdString();
    EXPECT_TRUE(sortie.contains(
        QStringLiteral("AVERTISSEMENT:Mode trace : l'application peut subir quelques ralentissements !")));

    const QString log = FDossier.filePath(QStringLiteral("tmp/erreurs_test_core.rpt"));
    const QString h = QStringLiteral(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3} )");
    const QStringList avant =
        AnsiToString(kwetest::ReadFile(log + QStringLiteral(".copie"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList formes = {
        QStringLiteral(R"(Rapport d'erreurs \(.+/.+\)$)"),
        QStringLiteral(R"(Version du logiciel : \d+\.\d\d\.\d\d\.\d+$)"),
        QStringLiteral(R"(Nom du répetoire : /.*/test_core$)"),
        QStringLiteral(R"(Date de l'exécutable : \d\d/\d\d/\d{4})"),
        QStringLiteral(R"(Compilé avec les directives suivantes : DAL$)"),
        QStringLiteral(R"(TRACE\|\(\d+\)\|Essai\.Ecrire -> valeur$)"),
    };
    ASSERT_EQ(avant.size(), formes.size());
    for (int i = 0; i < formes.size(); ++i)
        EXPECT_TRUE(QRegularExpression(h + formes[i]).match(avant[i]).hasMatch()) << avant[i].toStdString();

    const QStringList lignes = AnsiToString(kwetest::ReadFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_TRUE(QRegularExpression(h + QStringLiteral(R"(\*\*\* Droits insuffisants)")).match(lignes[0]).hasMatch());
    EXPECT_TRUE(QRegularExpression(h + QStringLiteral(R"(TRACE\|\(\d+\)\|Essai\.Apres$)")).match(lignes[1]).hasMatch())
        << lignes[1].toStdString();
}

}  // namespace
