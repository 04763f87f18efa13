// The installation command run as a firm's administrator runs it, in cases met with the README
// alone: a damaged shared file of accounts on the machine, installation.kwe saved again by an
// editor in UTF-8, with or without a byte-order mark, and a server named "localhost:port" while
// another server holds the machine's default local socket.
#include "accounting/U_Comptabilite.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "environments/U_EnvironnementKWE.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "platform/rtl/CodePage.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

#ifdef KWE_INSTALLER_CABINET
// The command in a process of its own, its password on the environment, with Environnement added;
// gives its status, Sortie its output.
int Commande(const QStringList& Arguments, const std::map<QString, QString>& Environnement, QString& Sortie)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [nom, valeur] : Environnement)
        env.insert(nom, valeur);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KWE_INSTALLER_CABINET), Arguments);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(180000));
    Sortie = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The machine's shared file of accounts holds what no run of the command wrote (a file cut short
// by hand): a run with a server refuses before it makes anything, says so, and leaves the folder,
// the server and that file as they were.
TEST(CommandeInstallation, UnFichierDeComptesPartageEndommageEstRefuseAvantToutChangement)
{
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString machine = dossier.filePath(QStringLiteral("hklm"));
    ASSERT_TRUE(QDir().mkpath(machine));
    const QString partage = QDir(machine).filePath(QStringLiteral("ComptesRestreintsMySQL.json"));
    const QByteArray endommage("{\"format\": \"comptes-restreints-mysql-1\", \"comptes\": {\"compta_a");
    kwetest::WriteFile(partage, endommage);
    const QString code = QStringLiteral("ce%1").arg(QCoreApplication::applicationPid());
    const QString racine = dossier.filePath(QStringLiteral("cabinet"));
    QString sortie;
    const int statut =
        Commande({racine, QStringLiteral("--mariadb"), QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port), QStringLiteral("--admin"),
                  serveur.Utilisateur, QStringLiteral("--dossier"), code, QStringLiteral("--compte"), QStringLiteral("kwe_d") + code},
                 {{QStringLiteral("KWE_MARIADB_ADMIN_MOT_DE_PASSE"), serveur.MotDePasse},
                  {QStringLiteral("KWE_REGISTRE"), dossier.filePath(QStringLiteral("hkcu"))},
                  {QStringLiteral("KWE_REGISTRE_MACHINE"), machine},
                  {QStringLiteral("TMPDIR"), dossier.path()}},
                 sortie);
    EXPECT_EQ(statut, 1) << sortie.toStdString();
    for (const QString& attendu : {QStringLiteral("\"%1\" n'est pas un fichier de comptes lisible").arg(partage),
                                   QStringLiteral("rien n'a été modifié"),
                                   QStringLiteral("Journal de la commande : %1").arg(dossier.filePath(QStringLiteral("erreurs_installercabinet.rpt")))})
        EXPECT_TRUE(sortie.contains(attendu)) << attendu.toStdString() << "\n" << sortie.toStdString();
    EXPECT_FALSE(QFileInfo::exists(racine));
    EXPECT_EQ(kwetest::ReadFile(partage), endommage);
    TMySQLConnexion admin;
    admin.Hote = serveur.Hote;
    admin.Port = serveur.Port;
    admin.Utilisateur = serveur.Utilisateur;
    admin.MotDePasse = serveur.MotDePasse;
    admin.Connecter();
    EXPECT_FALSE(SchemaMariaDBExiste(admin, QStringLiteral("compta_") + code));
    EXPECT_FALSE(SchemaMariaDBExiste(admin, QStringLiteral("d_") + code));
    // The refusal is in the command's log too.
    EXPECT_TRUE(AnsiToString(kwetest::ReadFile(dossier.filePath(QStringLiteral("erreurs_installercabinet.rpt"))))
                    .contains(QStringLiteral("n'est pas un fichier de comptes lisible")));
}

// "--mariadb localhost:<port>" while another server, where the same administrator's account logs
// in too, holds the client library's default local socket: the schemas and the account are made on
// the server named, over TCP at its port, and the other server is left as it was.
TEST(CommandeInstallation, LocalhostAvecUnPortFaitLesSchemasSurCeServeur)
{
    KWE_EXIGER_MARIADB(serveur);
    const QString socketDefaut = qEnvironmentVariable("KWE_MARIADB_SOCKET");
    if (socketDefaut.isEmpty())
        GTEST_SKIP() << "the run's server's socket is not given (KWE_MARIADB_SOCKET)";
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    // The run's administrator on the server named too, with the same password.
    {
        TMySQLConnexion c;
        c.Hote = prive.Serveur().Hote;
        c.Port = prive.Serveur().Port;
        c.Utilisateur = prive.Serveur().Utilisateur;
        c.MotDePasse = prive.Serveur().MotDePasse;
        c.Executer(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY %2").arg(serveur.Utilisateur, c.Litteral(serveur.MotDePasse)));
        c.Executer(QStringLiteral("GRANT ALL ON *.* TO '%1'@'127.0.0.1' WITH GRANT OPTION").arg(serveur.Utilisateur));
    }
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString machine = dossier.filePath(QStringLiteral("hklm"));
    ASSERT_TRUE(QDir().mkpath(machine));
    const QString code = QStringLiteral("lh%1").arg(QCoreApplication::applicationPid());
    QString sortie;
    const int statut = Commande({dossier.filePath(QStringLiteral("cabinet")), QStringLiteral("--mariadb"),
                                 QStringLiteral("localhost:%1").arg(prive.Serveur().Port), QStringLiteral("--admin"), serveur.Utilisateur,
                                 QStringLiteral("--dossier"), code, QStringLiteral("--compte"), QStringLiteral("kwe_d") + code},
                                {{QStringLiteral("KWE_MARIADB_ADMIN_MOT_DE_PASSE"), serveur.MotDePasse},
                                 {QStringLiteral("KWE_REGISTRE"), dossier.filePath(QStringLiteral("hkcu"))},
                                 {QStringLiteral("KWE_REGISTRE_MACHINE"), machine},
                                 {QStringLiteral("TMPDIR"), dossier.path()},
                                 {QStringLiteral("MYSQL_UNIX_PORT"), socketDefaut}},
                                sortie);
    EXPECT_EQ(statut, 0) << sortie.toStdString();
    const auto schemas = [&](const QString& Hote, int Port) {
        TMySQLConnexion c;
        c.Hote = Hote;
        c.Port = Port;
        c.Utilisateur = serveur.Utilisateur;
        c.MotDePasse = serveur.MotDePasse;
        return QStringList{SchemaMariaDBExiste(c, QStringLiteral("compta_") + code) ? QStringLiteral("compta") : QStringLiteral("-"),
                           SchemaMariaDBExiste(c, QStringLiteral("d_") + code) ? QStringLiteral("copie") : QStringLiteral("-")};
    };
    EXPECT_EQ(schemas(prive.Serveur().Hote, prive.Serveur().Port), (QStringList{QStringLiteral("compta"), QStringLiteral("copie")}));
    EXPECT_EQ(schemas(serveur.Hote, serveur.Port), (QStringList{QStringLiteral("-"), QStringLiteral("-")}));
}

struct CasConfigurationEditee {
    const char* Nom;
    bool Marque;   // saved with a byte-order mark
};
KWE_CAS_NOMME(CasConfigurationEditee, Nom)

class ConfigurationEditee : public ::testing::TestWithParam<CasConfigurationEditee> {};

// installation.kwe written by the command in Windows-1252 for a folder with accents, saved again
// by an editor in UTF-8 (a line of the firm's added): the command run again finds its installation
// whole there, and a program started on it (the firm's rows added) opens the firm's commons in
// that folder.
TEST_P(ConfigurationEditee, LaCommandeEtLesProgrammesLaLisent)
{
    KWE_TEST_ISOLE();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString racine = dossier.filePath(QStringLiteral("Cabinet Été à Lyon"));
    const std::map<QString, QString> environnement{{QStringLiteral("TMPDIR"), dossier.path()}};
    QString sortie;
    ASSERT_EQ(Commande({racine}, environnement, sortie), 0) << sortie.toStdString();
    const QString configuration = TInstallationCabinet(racine).FichierConfiguration();
    const QByteArray ecrit = kwetest::ReadFile(configuration);
    ASSERT_TRUE(ecrit.contains("Cabinet \xC9t\xE9 \xE0 Lyon")) << "not written in Windows-1252";
    const QString texte = DecoderFichierConfiguration(ecrit) + QStringLiteral("; réglé par l'équipe\n");
    kwetest::WriteFile(configuration, (GetParam().Marque ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + texte.toUtf8());

    EXPECT_EQ(Commande({racine}, environnement, sortie), 0) << sortie.toStdString();
    EXPECT_TRUE(sortie.contains(QStringLiteral("Installation déjà complète"))) << sortie.toStdString();

    // The firm's rows, added to the installation the command made.
    InitialiserKWEBdd();
    const kweinstallation::TInstallation installation(racine);
    EXPECT_EQ(kwetest::ReadFile(configuration).left(3) == "\xEF\xBB\xBF", GetParam().Marque);
    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    kwetest::RepondeurBoites boites;
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserComptabilite();
    try {
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    }
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ParametrageCommun().RepCommun, installation.RepCommun());
    EXPECT_EQ(DataModuleBDDCommun()->EnregCabinet().CAB_CODE, QStringLiteral("01"));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    DataModuleBDDCommun()->FermerCommun();
    TerminerComptabilite();
}

INSTANTIATE_TEST_SUITE_P(Editeurs, ConfigurationEditee,
                         ::testing::Values(CasConfigurationEditee{"utf8_sans_marque", false}, CasConfigurationEditee{"utf8_avec_marque", true}),
                         kwetest::NomDuCas());
#endif

}   // namespace
