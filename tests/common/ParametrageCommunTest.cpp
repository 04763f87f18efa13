/*
 * Exercises the loading of the common settings and the base-version checks that use them. The
 * settings, the parameter string and the running applications are shared by the whole process, so
 * the main fixture resets them before each test and points folders and registry hives into a
 * private folder. A test writes a configuration file or fills the environment double, adds
 * switches, calls ChargerParametrageCommun and reads ParametrageCommun back. A refused start shows
 * as a noted exit code and a recorded message box. A second fixture opens a base over a recording
 * engine to check the version query and the warning about outdated structures.
 */
#include "common/U_EnvironnementContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// An environment manager that knows one environment and notes what it is asked.
class TEnvironnementsDoubleParametrage : public IOperationsEnvironnement {
public:
    // An empty Numero means that no environment is known. Tests that leave it so load their
    // settings from the configuration file alone.
    TKWEEnvironnement Environnement;
    bool ExisteDansOxa = false;
    // What EstExisteDansOxa hands back as the client service's copy; a test fills it before
    // loading.
    TKWEEnvironnement CopieOxa;
    int AppelsEstExisteDansOxa = 0;
    // The environment and the flag of each AffecterEnvironnementOXA call, in call order, so that a
    // test can check both the number of calls and what they carried.
    QList<std::pair<TKWEEnvironnement, bool>> Affectations;

    // -1 tells the caller that there is no default environment.
    int ObtenirNumeroEnvParDefaut(bool) override { return Environnement.Numero.isEmpty() ? -1 : Environnement.Numero.toInt(); }
    TKWEEnvironnement RecupererEnvironnement(const QString& Numero) override
    {
        // Any other number gets an environment with empty fields, so the caller has to judge by
        // the content and not by a failure.
        return Numero == Environnement.Numero ? Environnement : TKWEEnvironnement();
    }
    bool EnvironnementCommunsSQL() override { return !Environnement.SrvSQLCommuns.isEmpty(); }
    bool EstExisteDansOxa(const QString&, TKWEEnvironnement& Oxa) override
    {
        ++AppelsEstExisteDansOxa;
        // Filled even when the answer is false; the return value alone says whether the copy
        // exists.
        Oxa = CopieOxa;
        return ExisteDansOxa;
    }
    void AffecterEnvironnementOXA(const TKWEEnvironnement& Env, bool AvecJson) override
    {
        Affectations.append({Env, AvecJson});
    }
    void ActiverEnvironnement(int) override {}
};

// A program folder inside a private folder, private settings hives, an empty parameter string,
// no running application and an exit hook that notes its code.
class ParametrageCommunFixture : public ::testing::Test {
protected:
    // The order matters: the private folder must exist before paths are built on it, and the
    // parameters, applications and settings left by an earlier test must be gone before this one
    // adds its own.
    void SetUp() override
    {
        ASSERT_TRUE(Dossier.isValid());
        Programme = Dossier.path() + QStringLiteral("/prog");
        QDir().mkpath(Programme);
        // Both hives are redirected into the private folder, so a registry value written by one
        // test is not found by the next, whose folder is another one.
        qputenv("KWE_REGISTRE", (Dossier.path() + QStringLiteral("/hkcu")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", (Dossier.path() + QStringLiteral("/hklm")).toLocal8Bit());
        KWEProgramme::DeclarerRepertoireExecutable(Programme);
        // Noting the code instead of ending the process lets a test carry on after a refused start
        // and check what the settings hold.
        KWEProgramme::DefinirArret([this](int Code) { CodesArret << Code; });
        KWEParametre::ToutSupprimer();
        DefinirApplisEnCours(TAppli());
        ViderParametrageCommun();
        DefinirOperationsEnvironnement(&Environnements);
    }
    // The double is a member of the fixture and dies with it, so its address must be withdrawn
    // here, before the members are destroyed.
    void TearDown() override
    {
        DefinirOperationsEnvironnement(nullptr);
        KWEProgramme::DeclarerRepertoireExecutable(QString());
    }

    // The last line gets its CR LF too. Without it the loader would refuse the file as truncated.
    void EcrireFichier(const QString& Chemin, const QStringList& Lignes)
    {
        kwetest::WriteFile(Chemin, (Lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }

    QTemporaryDir Dossier;
    QString Programme;
    QList<int> CodesArret;
    TEnvironnementsDoubleParametrage Environnements;
};

}   // namespace

TEST_F(ParametrageCommunFixture, AutoconfigDechiffreSesLignesEtResoutLesCheminsRelatifs)
{
    const QString chiffree = CryptageAES::Encrypter(QStringLiteral("QRT_MIWL_BVXNZE"), QStringLiteral("RepCommun=/srv/commun"));
    // One encrypted line among plain ones: the file need not be encrypted as a whole. It is found
    // without any switch, by its name in the program folder.
    EcrireFichier(Programme + QStringLiteral("/autoconfig.kwe"),
                  {chiffree, QStringLiteral("RepCompta=.\\Compta"), QStringLiteral("RepPaie=..\\Paie"),
                   QStringLiteral("RepEtat= ./Etats/Modeles ")});
    ChargerParametrageCommun();
    const TParametrageCommun& p = ParametrageCommun();
    // Relative paths start from the program folder and their backslashes become slashes.
    // ".\Compta" gives prog/Compta, "..\Paie" climbs to the parent of prog, and the blanks around
    // "./Etats/Modeles" are dropped.
    EXPECT_EQ(p.RepCommun, QStringLiteral("/srv/commun"));
    EXPECT_EQ(p.RepCompta, Programme + QStringLiteral("/Compta"));
    EXPECT_EQ(p.RepPaie, Dossier.path() + QStringLiteral("/Paie"));
    EXPECT_EQ(p.RepEtat, Programme + QStringLiteral("/Etats/Modeles"));
    // The file says nothing of this folder, yet it must be filled after a load.
    EXPECT_FALSE(p.RepTemporaire.isEmpty());
    // The path of the file that was found is put back in the parameter string, as if it had been
    // given there.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/FICHIERCONFIG")), Programme + QStringLiteral("/autoconfig.kwe"));
    EXPECT_TRUE(CodesArret.isEmpty());
}

TEST_F(ParametrageCommunFixture, UnAutreNomDeFichierNEstPasDechiffre)
{
    const QString chiffree = CryptageAES::Encrypter(QStringLiteral("QRT_MIWL_BVXNZE"), QStringLiteral("RepCommun=/srv/commun"));
    const QString fichier = Dossier.path() + QStringLiteral("/autre.kwe");
    EcrireFichier(fichier, {chiffree, QStringLiteral("RepCompta=.\\Compta")});
    // The switch takes the place of the search in the program folder. The parameter string was
    // emptied by SetUp, so this is the only file named.
    KWEParametre::Ajouter(QStringLiteral("/FICHIERCONFIG="), fichier);
    ChargerParametrageCommun();
    // The encrypted line is not recognised as a setting and changes nothing, while the plain line
    // after it still applies.
    EXPECT_EQ(ParametrageCommun().RepCommun, QString());
    EXPECT_EQ(ParametrageCommun().RepCompta, Programme + QStringLiteral("/Compta"));
}

struct CasFichierConfigurationRefuse {
    // Also chooses, in the test body, what is created under the file's name; a new case needs a
    // branch there, otherwise no file exists at all.
    const char* Nom;
    const char* Cause;   // the end of the message, after the file's name
};
KWE_CAS_NOMME(CasFichierConfigurationRefuse, Nom)

class FichierConfigurationRefuse : public ParametrageCommunFixture,
                                   public ::testing::WithParamInterface<CasFichierConfigurationRefuse> {};

// What "/FICHIERCONFIG=" names is read within a bound, as text, whole: anything else stops the
// start with a box naming the file and why, before a folder is taken from it.
TEST_P(FichierConfigurationRefuse, ArreteLeDemarrageEnNommantLeFichier)
{
    const QByteArray nom(GetParam().Nom);
    const QString fichier = Dossier.path() + QStringLiteral("/installation.kwe");
    // Two valid lines come before the fault in the damaged files. A loader that applied lines as
    // it read them would leave RepCommun filled and fail the last check.
    const QByteArray lignes = "RepCommun=/srv/cabinet/Commun\r\nRepCompta=/srv/cabinet/Compta\r\n";
    // Opening a fifo for reading normally waits for a writer, and /dev/zero never ends, so both
    // must be recognised by their kind and not by reading them. The binary case gives its length,
    // 8, because the bytes begin with a zero that would otherwise end the string. The large case
    // adds 1 << 20 = 1048576 filler bytes to the two lines, which takes it just past the bound.
    if (nom == "fifo")
        ASSERT_EQ(::mkfifo(QFile::encodeName(fichier).constData(), 0600), 0);
    else if (nom == "lien_vers_un_peripherique")
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), fichier));
    else if (nom == "dossier")
        ASSERT_TRUE(QDir().mkpath(fichier));
    else if (nom == "binaire")
        kwetest::WriteFile(fichier, lignes + QByteArray("\x00\x01\x02PK\x03\x04", 8) + "\r\n");
    else if (nom == "tronque")
        kwetest::WriteFile(fichier, lignes + "RepPaie=/srv/cab");
    else if (nom == "vide")
        kwetest::WriteFile(fichier, QByteArray());
    else if (nom == "trop_grand")
        kwetest::WriteFile(fichier, lignes + QByteArray(1 << 20, 'x') + "\r\n");
    KWEParametre::Ajouter(QStringLiteral("/FICHIERCONFIG="), fichier);
    // Must exist before the load: it answers the box that the refusal opens and keeps its text.
    kwetest::RepondeurBoites repondeur;
    EXPECT_FALSE(ChargerParametrageCommun());
    // Exactly one stop, with code 1, and exactly one box below: a refusal must not be reported
    // twice.
    EXPECT_EQ(CodesArret, QList<int>{1});
    ASSERT_EQ(repondeur.Messages.size(), 1);
    // Only the start is compared, because the message may go on after the cause.
    EXPECT_TRUE(repondeur.Messages[0].startsWith(QStringLiteral("Le fichier de configuration \"%1\" ne peut pas être lu : %2.")
                                                     .arg(fichier, QString::fromUtf8(GetParam().Cause))))
        << repondeur.Messages[0].toStdString();
    EXPECT_TRUE(ParametrageCommun().RepCommun.isEmpty());
}

// The first three are refused for their kind, whatever they would yield when read; the others are
// ordinary files refused for their content or size.
INSTANTIATE_TEST_SUITE_P(
    Fichiers, FichierConfigurationRefuse,
    ::testing::Values(CasFichierConfigurationRefuse{"fifo", "ce n'est pas un fichier ordinaire"},
                      CasFichierConfigurationRefuse{"lien_vers_un_peripherique", "ce n'est pas un fichier ordinaire"},
                      CasFichierConfigurationRefuse{"dossier", "ce n'est pas un fichier ordinaire"},
                      CasFichierConfigurationRefuse{"binaire", "il contient des octets qui ne sont pas du texte"},
                      CasFichierConfigurationRefuse{"tronque", "il est tronqué (sa dernière ligne n'a pas de fin de ligne)"},
                      CasFichierConfigurationRefuse{"vide", "il est vide"},
                      CasFichierConfigurationRefuse{"trop_grand", "il dépasse 1048576 octets"}),
    kwetest::NomDuCas());

// The built-in phrase holds while neither hive has a value. A machine value replaces it, and a
// user value then wins over the machine's, which is still present.
TEST_F(ParametrageCommunFixture, LaPhraseDeChiffrementEstUnReglageUtilisateurPuisMachine)
{
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global");
    EXPECT_EQ(CleAutoConfiguration(), QStringLiteral("QRT_MIWL_BVXNZE"));
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("CleAutoConfiguration"), QStringLiteral("phrase machine"));
    EXPECT_EQ(CleAutoConfiguration(), QStringLiteral("phrase machine"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("CleAutoConfiguration"), QStringLiteral("phrase utilisateur"));
    EXPECT_EQ(CleAutoConfiguration(), QStringLiteral("phrase utilisateur"));

    // One line under the phrase now in force and one under the built-in phrase. The second comes
    // back unchanged: once a setting replaces the built-in phrase, the latter is not tried as a
    // second chance.
    const QString chiffree = CryptageAES::Encrypter(QStringLiteral("phrase utilisateur"), QStringLiteral("RepPaie=/srv/paie"));
    const QString ancienne = CryptageAES::Encrypter(QStringLiteral("QRT_MIWL_BVXNZE"), QStringLiteral("RepCompta=/srv/compta"));
    const QStringList lues = LireLignesConfiguration({chiffree, ancienne}, true);
    EXPECT_EQ(lues.value(0), QStringLiteral("RepPaie=/srv/paie"));
    EXPECT_EQ(lues.value(1), ancienne);
}

TEST_F(ParametrageCommunFixture, UneLigneIndechiffrableResteTelleQueLueEtLeJournalNeDitQueSonNumero)
{
    // The log is created in the private folder and activated before the lines are read, since the
    // failure is reported while they are decrypted.
    KWELog::CreerFichierLog(Dossier.path(), QStringLiteral("erreurs_parametrage.rpt"));
    KWELog::Activer();
    const QString secret = QStringLiteral("MotDePasse=TresSecret42");
    const QString chiffree = CryptageAES::Encrypter(QStringLiteral("QRT_MIWL_BVXNZE"), secret);
    // Base64 of 16 bytes that no key decrypts into a padded text.
    const QString illisible = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    // The three kinds of line together: decrypted, impossible to decrypt, and plain. A failure on
    // one must neither shift the others nor stop the reading.
    const QStringList lues = LireLignesConfiguration({chiffree, illisible, QStringLiteral("RepPaie=x")}, true);
    KWELog::Desactiver();
    EXPECT_EQ(lues, (QStringList{secret, illisible, QStringLiteral("RepPaie=x")}));
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_TRUE(journal.contains(QStringLiteral("Ligne 2 du fichier de configuration non d"))) << journal.toStdString();
    // Neither the decrypted text, nor the encrypted line, nor the phrase may reach the log.
    EXPECT_FALSE(journal.contains(QStringLiteral("TresSecret42")));
    EXPECT_FALSE(journal.contains(illisible));
    EXPECT_FALSE(journal.contains(QStringLiteral("QRT_MIWL_BVXNZE")));
}

namespace {

// The data-server address of an auto-configuration file and the switches of the command line.
struct CasAdresseServeurDonnees {
    const char* Nom;
    const char* Adresse;
    // Added to the parameter string one by one, before the switch that names the file.
    QStringList Arguments;
    const char* AdresseAttendue;
    const char* ParametreAjoute;   // a switch the parameter string must then hold, or ""
};
KWE_CAS_NOMME(CasAdresseServeurDonnees, Nom)

class AdresseServeurDonneesTest : public ParametrageCommunFixture,
                                  public ::testing::WithParamInterface<CasAdresseServeurDonnees> {};

// What the address already holds wins over the command line: with ?cnx=z, the switch /CNX=x is
// ignored and z stays. What it lacks is added, after "?" for the first item and "&" for the next.
// In the other direction, a value found only in the address becomes a switch: ?cnx=z gives /CNX=z
// and ?TRACER=2 gives /TRACER2. A bare host with no switch is left as it is.
const CasAdresseServeurDonnees KCasAdresseServeurDonnees[] = {
    {"sans_requete_cnx_et_uuid", "https://srv/api", {"/CNX=x", "/UUID=y"}, "https://srv/api?cnx=x&UUID=y", ""},
    {"cnx_deja_dans_l_adresse", "https://srv/api?cnx=z", {"/CNX=x", "/UUID=y"}, "https://srv/api?cnx=z&UUID=y", ""},
    {"cnx_de_l_adresse_vers_le_parametre", "https://srv/api?cnx=z", {}, "https://srv/api?cnx=z", "/CNX=z"},
    {"uuid_de_l_adresse_vers_le_parametre", "https://srv/api?UUID=u", {}, "https://srv/api?UUID=u", "/UUID=u"},
    {"tracer_sans_parametre_d_adresse", "https://srv/api", {"/TRACER"}, "https://srv/api?LOG=1", ""},
    {"tracer_de_l_adresse_vers_le_parametre", "https://srv/api?TRACER=2", {}, "https://srv/api?TRACER=2", "/TRACER2"},
    {"adresse_avec_autre_requete", "https://srv/api?a=1", {"/CNX=x"}, "https://srv/api?a=1&cnx=x", ""},
    {"hote_sans_switch", "srv:3306", {}, "srv:3306", ""},
};

}   // namespace

TEST_P(AdresseServeurDonneesTest, EstRapprocheeDeLaLigneDeCommande)
{
    const CasAdresseServeurDonnees& c = GetParam();
    KWEParametre::ToutSupprimer();
    for (const QString& a : c.Arguments)
        KWEParametre::Ajouter(a);
    const QString fichier = Dossier.path() + QStringLiteral("/serveur.kwe");
    EcrireFichier(fichier, {QStringLiteral("AdrSrvDonnees=") + QString::fromLatin1(c.Adresse)});
    KWEParametre::Ajouter(QStringLiteral("/FICHIERCONFIG="), fichier);
    ChargerParametrageCommun();
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees, QString::fromLatin1(c.AdresseAttendue));
    // The file gives only AdrSrvDonnees; the address for the dossiers takes the same completed
    // value.
    EXPECT_EQ(ParametrageCommun().AdrSrvDossiers, QString::fromLatin1(c.AdresseAttendue));
    // An empty string means that the case expects nothing new in the parameter string.
    if (*c.ParametreAjoute) {
        EXPECT_TRUE(KWEParametre::Existe(QString::fromLatin1(c.ParametreAjoute)))
            << KWEParametre::ObtenirChaineComplete().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, AdresseServeurDonneesTest, ::testing::ValuesIn(KCasAdresseServeurDonnees), kwetest::NomDuCas());

TEST_F(ParametrageCommunFixture, LaPaieSeuleNeLitPasEnvironnementSQLEtNAPasDeServeur)
{
    const QString commun = Dossier.path() + QStringLiteral("/commun");
    // Its addresses differ from those of the environment below, so a check can tell which of the
    // two sources was used.
    EcrireFichier(commun + QStringLiteral("/EnvironnementSQL.kwe"),
                  {QStringLiteral("WinAdrSrvDonnees=sql1:3306"), QStringLiteral("WinAdrSrvDossiers=sql2:3306")});
    Environnements.Environnement.Numero = QStringLiteral("3");
    Environnements.Environnement.Libelle = QStringLiteral("Production");
    Environnements.Environnement.WinCommun = commun;
    Environnements.Environnement.SrvSQLCommuns = QStringLiteral("srv-communs");
    Environnements.Environnement.SrvSQLDossiers = QStringLiteral("srv-dossiers");
    // The service would say yes if asked, so the count of 0 further down can only come from
    // payroll running alone.
    Environnements.ExisteDansOxa = true;

    DefinirApplisEnCours(TAppli{aPaie});
    ChargerParametrageCommun();
    EXPECT_EQ(Environnements.AppelsEstExisteDansOxa, 0);
    EXPECT_TRUE(Environnements.Affectations.isEmpty());
    // Empty although both the environment and the file name servers. Payroll alone still takes the
    // folders and the label of the environment.
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees, QString());
    EXPECT_EQ(ParametrageCommun().AdrSrvDossiers, QString());
    EXPECT_EQ(ParametrageCommun().RepCommun, commun);
    EXPECT_EQ(ParametrageCommun().LibelleEnvironnement, QStringLiteral("Production"));

    // Accounting reads the file and completes the client service's copy with its addresses.
    ViderParametrageCommun();
    DefinirApplisEnCours(TAppli{aCompta});
    Environnements.CopieOxa.SrvSQLCommuns = QStringLiteral("srv-communs");
    Environnements.CopieOxa.JsonConfig = QStringLiteral("{}");
    ChargerParametrageCommun();
    EXPECT_EQ(Environnements.AppelsEstExisteDansOxa, 1);
    ASSERT_EQ(Environnements.Affectations.size(), 1);
    // The copy held "srv-communs" and no server for the dossiers; the file replaces the first and
    // supplies the second.
    EXPECT_EQ(Environnements.Affectations[0].first.SrvSQLCommuns, QStringLiteral("sql1:3306"));
    EXPECT_EQ(Environnements.Affectations[0].first.SrvSQLDossiers, QStringLiteral("sql2:3306"));
    EXPECT_TRUE(Environnements.Affectations[0].second);
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees, QStringLiteral("sql1:3306"));
    EXPECT_EQ(ParametrageCommun().AdrSrvDossiers, QStringLiteral("sql2:3306"));
}

TEST_F(ParametrageCommunFixture, LesReglagesDejaRemplisNeSontPasRemplaces)
{
    Environnements.Environnement.Numero = QStringLiteral("1");
    Environnements.Environnement.WinCommun = QStringLiteral("/env/commun");
    Environnements.Environnement.WinCompta = QStringLiteral("/env/compta");
    Environnements.Environnement.WinImages = QStringLiteral("/env/images");
    // Filled before the environment is applied, to see which values survive. RepCompta is left
    // empty on purpose and must be supplied by the environment.
    ParametrageCommun().RepCommun = QStringLiteral("/deja/commun");
    ParametrageCommun().RepImages = QStringLiteral("/deja/images");
    KWEParametre::Ajouter(QStringLiteral("/CONFIG:1"));
    // Called directly, without ChargerParametrageCommun, so no file takes part in the result.
    AppliquerEnvironnement(Environnements.RecupererEnvironnement(QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(ParametrageCommun().RepCommun, QStringLiteral("/deja/commun"));
    EXPECT_EQ(ParametrageCommun().RepCompta, QStringLiteral("/env/compta"));
    // The images folder is the exception: here the environment's value replaces the one already
    // present.
    EXPECT_EQ(ParametrageCommun().RepImages, QStringLiteral("/env/images"));
}

TEST_F(ParametrageCommunFixture, LeRepertoireBaseSuitLeParametrePuisLeProgrammePuisLeCommun)
{
    // The checks climb from the weakest source to the strongest without undoing the earlier ones,
    // so each new answer shows that the source just added takes precedence.
    ParametrageCommun().RepProgramme = Programme;
    ParametrageCommun().RepCommun = QStringLiteral("C:\\Commun");
    // Neither the switch nor a Base folder in the program folder exists yet, so the common folder
    // is used. "/Base" is appended as it is, and the backslash of the path stays.
    EXPECT_EQ(RepertoireBase(), QStringLiteral("C:\\Commun/Base"));
    // A final slash is not doubled, and the folder need not exist.
    ParametrageCommun().RepCommun = Dossier.path() + QStringLiteral("/absent/");
    EXPECT_EQ(RepertoireBase(), Dossier.path() + QStringLiteral("/absent/Base"));
    // For the program folder, existence decides: creating Base there is enough to change the
    // answer.
    QDir().mkpath(Programme + QStringLiteral("/Base"));
    EXPECT_EQ(RepertoireBase(), Programme + QStringLiteral("/Base"));
    // The switch wins over a folder that does exist, and its own path is not checked for
    // existence.
    KWEParametre::Ajouter(QStringLiteral("/REPBASE="), QStringLiteral("/ailleurs/Base"));
    EXPECT_EQ(RepertoireBase(), QStringLiteral("/ailleurs/Base"));
}

TEST_F(ParametrageCommunFixture, UnEnvironnementMSIXIncompletArreteLeProgrammeAvecLeCode1)
{
    // Marks the machine as an MSIX installation. The environment below has a number and nothing
    // else, which makes its configuration incomplete.
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane"), QStringLiteral("MSIX"), QStringLiteral("OUI"));
    Environnements.Environnement.Numero = QStringLiteral("2");
    kwetest::RepondeurBoites repondeur;
    ChargerParametrageCommun();
    EXPECT_EQ(CodesArret, QList<int>{1});
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages[0].startsWith(
        QStringLiteral("Le lancement du programme est impossible car la configuration est incomplète !")))
        << repondeur.Messages[0].toStdString();

    // Complete, it goes on; an empty images folder then lies beside the accounting folder.
    CodesArret.clear();
    // Starts again from empty settings, so that the second load owes nothing to the refused one.
    ViderParametrageCommun();
    // JsonConfig and WinCompta are filled together, so this test does not tell which of them makes
    // the environment complete.
    Environnements.Environnement.JsonConfig = QStringLiteral("{}");
    Environnements.Environnement.WinCompta = QStringLiteral("/srv/donnees/Compta");
    ChargerParametrageCommun();
    EXPECT_TRUE(CodesArret.isEmpty());
    // Derived from /srv/donnees/Compta by replacing its last folder with Etats/Bmp.
    EXPECT_EQ(ParametrageCommun().RepImages, QStringLiteral("/srv/donnees/Etats/Bmp"));
}

TEST_F(ParametrageCommunFixture, LeVerificateurDeMiseAJourEstLanceAvecSesArgumentsSansAttendre)
{
    const QString trace = Dossier.path() + QStringLiteral("/arguments.txt");
    const QString script = Programme + QStringLiteral("/pymmajweb.exe");
    // A shell script takes the place of the checker and writes one argument per line. It fills a
    // .tmp file and then renames it, so the awaited name never shows a half-written trace.
    // QString::arg replaces every %1 with the same path.
    kwetest::WriteFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp'; mv '%1.tmp' '%1'\n").arg(trace).toUtf8());
    // The script must have the execute right, or it cannot be started.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Environnements.Environnement.Numero = QStringLiteral("1");
    Environnements.Environnement.WinProgramme = Programme;
    Environnements.Environnement.VerifierMiseAJour = true;

    // The program is loaded twice: first as PymCompta.exe with /SAISIEPANIERE, then as pympaie.exe
    // with no switch.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PymCompta.exe"));
    KWEParametre::Ajouter(QStringLiteral("/SAISIEPANIERE"));
    ChargerParametrageCommun();
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pympaie.exe"));
    KWEParametre::ToutSupprimer();
    ChargerParametrageCommun();
    // The checker runs on its own; it renames its whole trace into place.
    ASSERT_TRUE(kwetest::AttendreFichier(trace));
    const QString lignes = QString::fromUtf8(kwetest::ReadFile(trace));
    // The trace must hold a single line, hence a single argument, with the path of the executable
    // declared last, that of the second load. Exact equality also shows that no other switch was
    // passed on.
    EXPECT_EQ(lignes, QStringLiteral("/PROG=") + KWEProgramme::CheminExecutable() + QLatin1Char('\n'));
}

namespace {

// A logical base over a recording engine, registered under the name a test gives.
class VersionBDDFixture : public ::testing::Test {
protected:
    // The structure file bears the name of the logical base and must be written before Open. The
    // version in its header, 3, is what the structure check compares later.
    void Ouvrir(const QString& Nom)
    {
        Moteur = std::make_unique<daltest::TMoteurEnregistreur>();
        kwetest::WriteFile(Dossier.path() + QLatin1Char('/') + Nom + QStringLiteral(".STRUCT"),
                           "#STRUCTURE VERSION: 3\r\nVERSION;VER_NUM;INTEGER;4;N;O;\r\n#INDEX\r\n#TABLES\r\nVERSION\r\n");
        Base = std::make_unique<TKWEDataBase>();
        Base->SetName(QStringLiteral("BaseVersionBDD"));
        Base->SetDatabaseName(Nom);
        Base->SetRepertoireStructure(Dossier.path());
        // The base receives a plain pointer while the fixture keeps the ownership, so the engine
        // must live as long as the base is open.
        Base->SetMoteur(Moteur.get());
        Base->Open();
        // Forgets what opening the base logged, so that Requetes() afterwards shows only what the
        // tested call sent.
        Moteur->Journal.clear();
    }
    void Repondre(const QString& V)
    {
        // The same answer for any query: one row with one integer column V. The value is captured
        // by copy because the function outlives this call.
        Moteur->Repondre = [V](const QString&) {
            daltest::TResultat r;
            r.Colonnes = {{QStringLiteral("V"), ftInteger}};
            r.Lignes = {{V}};
            return r;
        };
    }
    // The base goes first, while the engine it points to is still alive.
    void TearDown() override { Base.reset(); }

    QTemporaryDir Dossier;
    std::unique_ptr<daltest::TMoteurEnregistreur> Moteur;
    std::unique_ptr<TKWEDataBase> Base;
};

}   // namespace

TEST_F(VersionBDDFixture, LaBaseTemporaireVautZeroSansRequeteNiMessage)
{
    Ouvrir(QStringLiteral("DB_TEMP"));
    kwetest::RepondeurBoites repondeur;
    // No answer was prepared: the name DB_TEMP alone gives 0, before any query.
    EXPECT_EQ(VersionBDD(QStringLiteral("DB_TEMP")), 0);
    EXPECT_TRUE(Moteur->Requetes().isEmpty());
    EXPECT_TRUE(repondeur.Messages.isEmpty());
}

TEST_F(VersionBDDFixture, UneTableVideAfficheLErreurEtRendZero)
{
    Ouvrir(QStringLiteral("DB_X"));
    // MAX over an empty table returns one row whose value is null, which the null string
    // reproduces. The answer is not an empty result.
    Repondre(QString());
    kwetest::RepondeurBoites repondeur;
    EXPECT_EQ(VersionBDD(QStringLiteral("DB_X")), 0);
    EXPECT_EQ(Moteur->Requetes().value(0), QStringLiteral("SELECT MAX(VER_NUM) AS V FROM VERSION"));
    EXPECT_EQ(repondeur.Messages,
              QStringList{QStringLiteral("Numéro de version de base de données erroné. Impossible de mettre à jour (DB_X)")});
}

TEST_F(VersionBDDFixture, LaVersionStockeeEstRendueSansMessage)
{
    Ouvrir(QStringLiteral("DB_X"));
    Repondre(QStringLiteral("412"));
    kwetest::RepondeurBoites repondeur;
    // The second argument names the table to query; without it the table is VERSION, as in the
    // test above.
    EXPECT_EQ(VersionBDD(QStringLiteral("DB_X"), QStringLiteral("VERSION_PAIE")), 412);
    EXPECT_EQ(Moteur->Requetes().value(0), QStringLiteral("SELECT MAX(VER_NUM) AS V FROM VERSION_PAIE"));
    EXPECT_TRUE(repondeur.Messages.isEmpty());
    // The table name goes into the text of the query, so a value that is not a plain name raises
    // EGestion.
    EXPECT_THROW(VersionBDD(QStringLiteral("DB_X"), QStringLiteral("VERSION; DROP TABLE X")), EGestion);
}

TEST_F(VersionBDDFixture, LaStructurePerimeeAvertitUneSeuleFois)
{
    Ouvrir(QStringLiteral("DB_D_COMPTA"));
    // This fixture does not reset the common settings itself, and the check below keeps its memory
    // in them.
    ViderParametrageCommun();
    // The expected version for this base is 5, against 3 in the structure file, so the structure
    // is outdated. The blank after the 5 must not prevent the reading.
    ParametrageCommun().InfosVersion = {QStringLiteral("FileVersion=1.0"), QStringLiteral("DB_D_COMPTA=5 ")};
    // Declares the lines above as already read, so the check uses them as they stand.
    ParametrageCommun().InfosVersionLues = true;
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("autre.exe"));
    kwetest::RepondeurBoites repondeur;
    // Under another program name the check does nothing at all: no box, and the base is not even
    // noted as compared, so it can still be compared later.
    VerifierVersionStructure(Base.get());
    EXPECT_TRUE(repondeur.Messages.isEmpty());
    EXPECT_TRUE(ParametrageCommun().BasesComparees.isEmpty());

    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMCOMPTA.EXE"));
    // Called twice on purpose. The program name is accepted in capitals, the first call warns and
    // notes the base, and the second finds it noted and stays silent.
    VerifierVersionStructure(Base.get());
    VerifierVersionStructure(Base.get());
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages[0].startsWith(QStringLiteral("Attention ! Les structures de bases de données")));
    EXPECT_TRUE(ParametrageCommun().AvertissementStructureAffiche);
    EXPECT_EQ(ParametrageCommun().BasesComparees, QStringList{QStringLiteral("DB_D_COMPTA")});
}

TEST_F(ParametrageCommunFixture, LEnvironnementEstTraceEtSesDossiersLocauxCrees)
{
    KWELog::CreerFichierLog(Dossier.path(), QStringLiteral("erreurs_environnement.rpt"));
    KWELog::Activer();
    Environnements.Environnement.Numero = QStringLiteral("4");
    Environnements.Environnement.WinCommun = Dossier.path() + QStringLiteral("/commun");
    Environnements.Environnement.WinCompta = Dossier.path() + QStringLiteral("/compta/dossiers");
    // Appears in the log under another label, OxaClientSQLServeur.
    Environnements.Environnement.GedorimServeur = QStringLiteral("ged:3306");
    KWEParametre::Ajouter(QStringLiteral("/CONFIG:4"));
    ChargerParametrageCommun();
    // Logging stops before the file is read back.
    KWELog::Desactiver();
    const QString journal = QString::fromUtf8(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_TRUE(journal.contains(QStringLiteral("RepCompta : ") + Dossier.path() + QStringLiteral("/compta/dossiers")));
    EXPECT_TRUE(journal.contains(QStringLiteral("OxaClientSQLServeur : ged:3306")));
    // Neither compta nor the folder inside it existed, so the whole path is created.
    EXPECT_TRUE(QFileInfo(Dossier.path() + QStringLiteral("/compta/dossiers")).isDir());
    EXPECT_TRUE(QFileInfo(Dossier.path() + QStringLiteral("/commun")).isDir());

    // With the common bases on a server, no folder is created; the switch /CNX= reaches the address.
    ViderParametrageCommun();
    // A folder not yet created by the first load, so its absence afterwards proves that none is
    // created once a server is named.
    Environnements.Environnement.WinPaie = Dossier.path() + QStringLiteral("/paie");
    Environnements.Environnement.SrvSQLCommuns = QStringLiteral("https://srv/api");
    KWEParametre::Ajouter(QStringLiteral("/CNX=abc"));
    ChargerParametrageCommun();
    EXPECT_FALSE(QFileInfo(Dossier.path() + QStringLiteral("/paie")).exists());
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees, QStringLiteral("https://srv/api?cnx=abc"));
    // No server was given for the dossiers; they take the address of the common bases, with the
    // same cnx.
    EXPECT_EQ(ParametrageCommun().AdrSrvDossiers, QStringLiteral("https://srv/api?cnx=abc"));
}

TEST_F(ParametrageCommunFixture, LaConfigurationDuRegistreExisteQuandSonLibelleEstRempli)
{
    // The hives of this test are new, so no label can be found yet.
    EXPECT_FALSE(ExisteConfigurationRegistre());
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires"),
                        QStringLiteral("Libelle"), QStringLiteral("Cabinet"));
    EXPECT_TRUE(ExisteConfigurationRegistre());
    // An empty path is refused whatever the server. For other paths the server address decides:
    // empty or blank means that the bases are local and the folder is to be created, while "srv"
    // means that it is not.
    EXPECT_FALSE(RepertoireACreer(QString()));
    EXPECT_TRUE(RepertoireACreer(QStringLiteral("/x")));
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("  ");
    EXPECT_TRUE(RepertoireACreer(QStringLiteral("/x")));
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("srv");
    EXPECT_FALSE(RepertoireACreer(QStringLiteral("/x")));
}

// The hives hold no phrase of their own here, so the built-in one applies. The result must be
// exact, with the padding removed and the UTF-16 text decoded.
TEST_F(ParametrageCommunFixture, UneLigneChiffreeParUnAutreOutilSeLitAussi)
{
    // AES-128-CBC of the UTF-16LE text under the key derived from the built-in pass phrase, made
    // with openssl's command line.
    const QStringList lues =
        LireLignesConfiguration({QStringLiteral("v0/SMAe65LMMjAW0MUnlTDxdYTUSwfinNpR2V3TlRgaOCC2Tc/92eSX3KqfnZo7E")}, true);
    EXPECT_EQ(lues, QStringList{QStringLiteral("RepCommun=/srv/commun")});
}
