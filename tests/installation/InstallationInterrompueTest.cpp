// A run of the installation stopped at one of its named points, or in the middle of one of its
// writes, by a kill (none of its own undoing runs then), in a new folder and on the run's server,
// and the command run again: the stopped run is finished or undone and the installation made
// whole, never said complete over a part of one, and no temporary file of a stopped write stays;
// a run stopped on a server is undone only by a command naming the same server and names, and one
// the server refuses to undo says what is left and why.
#include "core/U_EGestion.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <map>

namespace {

// The request a stopped run and the runs after it make: the folder, and on the server the
// dossier and accounts given by the environment (none without KWE_INSTALLATION_DOSSIER).
std::optional<TServeurInstallation> DemandeServeur()
{
    const QString dossier = qEnvironmentVariable("KWE_INSTALLATION_DOSSIER");
    const std::optional<kwetest::TServeurMariaDB> serveur = kwetest::ServeurMariaDB();
    if (dossier.isEmpty() || !serveur)
        return std::nullopt;
    TServeurInstallation s;
    s.Hote = serveur->Hote;
    s.Port = serveur->Port;
    s.Administrateur = serveur->Utilisateur;
    s.MotDePasse = serveur->MotDePasse;
    s.Dossier = dossier;
    s.CompteRestreint = QStringLiteral("kwe_d") + dossier;
    return s;
}

// The run that is stopped: killed at KWE_INSTALLATION_POINT, a named point of the run or
// "Ecriture <file name>#<n>", the n-th write of that file once its new content is written, before
// it replaces the file. Exit code 2: the point was never reached.
KWE_PROCESSUS_ENFANT(InstallationArretee)
{
    const QString point = qEnvironmentVariable("KWE_INSTALLATION_POINT");
    TInstallationCabinet::SurEtape = [point](const QString& P) {
        if (P == point)
            ::raise(SIGKILL);
    };
    if (point.startsWith(QLatin1String("Ecriture ")))
        TFichierSur::SurAvantRemplacement = [nom = point.mid(9).section(QLatin1Char('#'), 0, 0),
                                             rang = point.section(QLatin1Char('#'), 1).toInt(), n = 0](const QString& Chemin) mutable {
            if (QFileInfo(Chemin).fileName() == nom && ++n == rang)
                ::raise(SIGKILL);
        };
    try {
        TInstallationCabinet(qEnvironmentVariable("KWE_INSTALLATION_RACINE")).Installer(DemandeServeur());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "échec : %s\n", e.what());
        return 1;
    }
    return 2;
}

// Every file under the folder with its bytes.
std::map<QString, QByteArray> ContenuDossier(const QString& Racine)
{
    std::map<QString, QByteArray> r;
    QDirIterator i(Racine, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (i.hasNext()) {
        const QString f = i.next();
        r[f] = kwetest::ReadFile(f);
    }
    return r;
}

// The hidden temporary files that writes stopped midway left under the folder.
QStringList TemporairesRestes(const QString& Dossier)
{
    static const QRegularExpression temporaire(QStringLiteral("^\\..+\\.[0-9a-z]+\\.tmp$"));
    QStringList r;
    QDirIterator i(Dossier, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (i.hasNext()) {
        const QString f = i.next();
        if (temporaire.match(QFileInfo(f).fileName()).hasMatch())
            r << f;
    }
    return r;
}

struct CasArret {
    const char* Nom;
    const char* Point;     // "%1" stands for the dossier's code, "%2" for its account
    bool Serveur;
    bool Termine;          // the stopped run had made everything: the next one finishes it
    bool Repris = true;    // the stopped run had recorded itself (its first record was written)
};
KWE_CAS_NOMME(CasArret, Nom)

class InstallationInterrompue : public ::testing::TestWithParam<CasArret> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FRegistre = qgetenv("KWE_REGISTRE");
        FRegistreMachine = qgetenv("KWE_REGISTRE_MACHINE");
        qputenv("KWE_REGISTRE", QFile::encodeName(FDossier.filePath(QStringLiteral("hkcu"))));
        qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(FDossier.filePath(QStringLiteral("hklm"))));
    }
    void TearDown() override
    {
        if (FAdmin.Connecte())
            Nettoyer();
        for (const auto& [nom, valeur] : {std::pair{"KWE_REGISTRE", FRegistre}, std::pair{"KWE_REGISTRE_MACHINE", FRegistreMachine}})
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
    }
    void Nettoyer()
    {
        for (const QString& s : Schemas())
            FAdmin.Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + s);
        FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS 'kwe_d%1'@'%'").arg(FCode));
    }
    // The administrator's connection to the run's server; what an earlier run of these names left
    // there is removed.
    void ConnecterAdmin(const kwetest::TServeurMariaDB& Serveur)
    {
        FAdmin.Hote = Serveur.Hote;
        FAdmin.Port = Serveur.Port;
        FAdmin.Utilisateur = Serveur.Utilisateur;
        FAdmin.MotDePasse = Serveur.MotDePasse;
        FAdmin.Connecter();
        Nettoyer();
    }
    QStringList Schemas() const { return {QStringLiteral("compta_") + FCode, QStringLiteral("d_") + FCode}; }
    // The stopped run, in a process of its own.
    void Arreter(const QString& Point)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("InstallationArretee"));
        env.insert(QStringLiteral("KWE_INSTALLATION_RACINE"), Racine());
        env.insert(QStringLiteral("KWE_INSTALLATION_POINT"), Point);
        if (GetParam().Serveur)
            env.insert(QStringLiteral("KWE_INSTALLATION_DOSSIER"), FCode);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << "not stopped at " << Point.toStdString() << ": "
                                                        << p.readAll().toStdString();
    }
    QString Racine() const { return FDossier.filePath(QStringLiteral("cabinet")); }

    QTemporaryDir FDossier;
    QByteArray FRegistre, FRegistreMachine;
    QString FCode = QStringLiteral("ar%1").arg(QCoreApplication::applicationPid());
    TMySQLConnexion FAdmin;
};

TEST_P(InstallationInterrompue, LaCommandeSuivanteLaTermineOuLaRefait)
{
    const CasArret& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Serveur) {
        serveur = kwetest::ServeurMariaDB();
        if (!serveur) {
            if (qEnvironmentVariableIsSet("KWE_SERVEURS_REQUIS"))
                FAIL() << "KWE_MARIADB_HOST/PORT are not set although ./test started this run";
            GTEST_SKIP() << "No MariaDB server: run ./test, which starts a private one for the tests";
        }
        ConnecterAdmin(*serveur);
        qputenv("KWE_INSTALLATION_DOSSIER", FCode.toUtf8());
    }
    const std::optional<TServeurInstallation> demande = DemandeServeur();
    qunsetenv("KWE_INSTALLATION_DOSSIER");
    ASSERT_EQ(demande.has_value(), c.Serveur);
    const QString point =
        QString::fromLatin1(c.Point).replace(QStringLiteral("%1"), FCode).replace(QStringLiteral("%2"), QStringLiteral("kwe_d") + FCode);

    Arreter(point);
    if (HasFatalFailure())
        return;
    TInstallationCabinet installation(Racine());
    ASSERT_EQ(QFileInfo::exists(installation.FichierEnCours()), c.Repris);
    if (point.startsWith(QLatin1String("Ecriture ")))
        EXPECT_FALSE(TemporairesRestes(FDossier.path()).isEmpty()) << "the write stopped left no temporary file";

    // Run again: the stopped run is finished or made again, and said so.
    TRapportInstallation r;
    try {
        r = installation.Installer(demande);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(r.Reprise, c.Repris);
    EXPECT_EQ(r.DejaComplete, c.Termine);
    EXPECT_FALSE(QFileInfo::exists(installation.FichierEnCours()));
    // Nothing of the stopped writes, in the folder nor in the machine's settings.
    EXPECT_EQ(TemporairesRestes(FDossier.path()), QStringList());
    // Whole: a third run finds it complete and changes nothing.
    const auto avant = ContenuDossier(Racine());
    TRapportInstallation troisieme;
    try {
        troisieme = installation.Installer(demande);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_TRUE(troisieme.DejaComplete);
    EXPECT_FALSE(troisieme.Reprise);
    EXPECT_EQ(ContenuDossier(Racine()), avant);
    if (c.Serveur) {
        // Each schema's account, recorded in the user's settings, reads it.
        for (const QString& schema : Schemas()) {
            const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(schema);
            ASSERT_TRUE(compte.Defini()) << schema.toStdString();
            TMySQLConnexion restreint;
            restreint.Hote = serveur->Hote;
            restreint.Port = serveur->Port;
            restreint.Utilisateur = compte.Utilisateur;
            restreint.MotDePasse = compte.MotDePasse;
            const QString version = schema.startsWith(QLatin1String("compta_")) ? QStringLiteral("VERSION_COMPTA") : QStringLiteral("VERSION");
            EXPECT_NO_THROW(restreint.Lire(QStringLiteral("SELECT MAX(VER_NUM) FROM %1.%2").arg(schema, version))) << schema.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, InstallationInterrompue,
    ::testing::Values(CasArret{"dossiers_faits", "Dossiers", false, false},
                      CasArret{"avant_une_structure", "Fichier Commun/Base/DB_C_PAIE.STRUCT", false, false},
                      CasArret{"au_milieu_des_communs", "Base Commun/C_COMMUN.MDB", false, false},
                      CasArret{"au_milieu_de_la_derniere_base", "Base Commun/Base/C_PLAQPERS.MDB", false, false},
                      CasArret{"avant_la_configuration", "Configuration", false, true},
                      CasArret{"avant_la_fin", "Fin", false, true},
                      // On the server (each case builds schemas there, which takes a while): a
                      // half-made schema, then the last step, the account made and recorded.
                      CasArret{"au_milieu_de_la_copie", "Schema d_%1", true, false},
                      CasArret{"compte_enregistre", "Reglage d_%1", true, false},
                      // In the middle of each kind of write: the first record (nothing else made
                      // yet), the record of the run's end, a structure file, installation.kwe,
                      // and the machine's shared file of accounts.
                      CasArret{"ecriture_du_premier_enregistrement", "Ecriture installation.encours#1", false, false, false},
                      CasArret{"ecriture_de_l_enregistrement_de_fin", "Ecriture installation.encours#2", false, false},
                      CasArret{"ecriture_d_une_structure", "Ecriture DB_C_PAIE.STRUCT#1", false, false},
                      CasArret{"ecriture_de_la_configuration", "Ecriture installation.kwe#1", false, true},
                      CasArret{"ecriture_du_fichier_partage", "Ecriture ComptesRestreintsMySQL.json#1", true, false}),
    kwetest::NomDuCas());

class InstallationInterrompueAutreCommande : public InstallationInterrompue {};

// A run stopped on a server is undone only on the same server with the same names: a command for
// another dossier (or without the server) is refused saying what to run, and nothing is touched.
TEST_P(InstallationInterrompueAutreCommande, EstRefuseeSansRienToucher)
{
    KWE_EXIGER_MARIADB(serveur);
    ConnecterAdmin(serveur);
    qputenv("KWE_INSTALLATION_DOSSIER", FCode.toUtf8());
    std::optional<TServeurInstallation> demande = DemandeServeur();
    qunsetenv("KWE_INSTALLATION_DOSSIER");
    ASSERT_TRUE(demande);
    Arreter(QStringLiteral("Schema d_") + FCode);
    if (HasFatalFailure())
        return;
    auto tables = [&] {
        QStringList l;
        for (auto q = FAdmin.Lire(QStringLiteral("SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME) FROM information_schema.TABLES "
                                                 "WHERE TABLE_SCHEMA IN ('compta_%1', 'd_%1') ORDER BY 1")
                                      .arg(FCode));
             q->Suivant();)
            l << q->Texte(0);
        return l;
    };
    const auto avant = ContenuDossier(Racine());
    const QStringList tablesAvant = tables();
    ASSERT_FALSE(tablesAvant.isEmpty());
    std::optional<TServeurInstallation> autre = demande;
    autre->Dossier = FCode + QStringLiteral("x");
    try {
        TInstallationCabinet(Racine()).Installer(autre);
        ADD_FAILURE() << "installed";
    } catch (const EGestion& e) {
        // Every option the command needs, the administration account included.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("relancez la commande avec ses options (--mariadb %1:%2 --admin %3 --dossier %4")
                                             .arg(serveur.Hote)
                                             .arg(serveur.Port)
                                             .arg(serveur.Utilisateur, FCode)))
            << e.Message().toStdString();
    }
    EXPECT_EQ(ContenuDossier(Racine()), avant);
    EXPECT_EQ(tables(), tablesAvant);
    // The same command undoes it and makes the installation.
    EXPECT_TRUE(TInstallationCabinet(Racine()).Installer(demande).Reprise);
}

INSTANTIATE_TEST_SUITE_P(Commandes, InstallationInterrompueAutreCommande,
                         ::testing::Values(CasArret{"autre_dossier", "", true, false}),
                         kwetest::NomDuCas());

#ifdef KWE_INSTALLER_CABINET
// The command run again by an account the server lets read but not drop: the undo it refuses.
class InstallationInterrompueRefusee : public InstallationInterrompue {
protected:
    void TearDown() override
    {
        if (FAdmin.Connecte())
            FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(Lecteur()));
        InstallationInterrompue::TearDown();
    }
    QString Lecteur() const { return QStringLiteral("kwe_l") + FCode; }
};

// A run stopped on the server whose undo the server refuses: the command fails saying what is left
// (each schema with the server's cause, the files, the record) and naming its log, which holds
// the causes and no password; the record stays. Run again by the administrator, it undoes the
// stopped run and makes the installation.
TEST_P(InstallationInterrompueRefusee, DitCeQuiResteEtPourquoiDansSonJournal)
{
    KWE_EXIGER_MARIADB(serveur);
    ConnecterAdmin(serveur);
    qputenv("KWE_INSTALLATION_DOSSIER", FCode.toUtf8());
    const std::optional<TServeurInstallation> demande = DemandeServeur();
    qunsetenv("KWE_INSTALLATION_DOSSIER");
    ASSERT_TRUE(demande);
    Arreter(QStringLiteral("Schema d_") + FCode);
    if (HasFatalFailure())
        return;
    // A run that failed had removed its files before it left its record (what it could not remove
    // was on the server): the message then names no file of the folder.
    const bool sansFichiers = QByteArray(GetParam().Nom) == "defaite_refusee_fichiers_deja_retires";
    if (sansFichiers) {
        QDirIterator i(Racine(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (i.hasNext()) {
            const QString f = i.next();
            if (f != TInstallationCabinet(Racine()).FichierEnCours())
                ASSERT_TRUE(QFile::remove(f)) << f.toStdString();
        }
    }
    const QString motDePasse = QStringLiteral("Lecteur-%1").arg(QCoreApplication::applicationPid());
    FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(Lecteur()));
    FAdmin.Executer(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(Lecteur(), motDePasse));
    FAdmin.Executer(QStringLiteral("GRANT SELECT ON *.* TO '%1'@'%'").arg(Lecteur()));

    const QString temporaire = FDossier.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporaire));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_MARIADB_ADMIN_MOT_DE_PASSE"), motDePasse);
    env.insert(QStringLiteral("TMPDIR"), temporaire);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KWE_INSTALLER_CABINET),
            {Racine(), QStringLiteral("--mariadb"), QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port), QStringLiteral("--admin"),
             Lecteur(), QStringLiteral("--dossier"), FCode, QStringLiteral("--compte"), QStringLiteral("kwe_d") + FCode});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString sortie = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 1) << sortie.toStdString();
    const QString journal = QDir(temporaire).filePath(QStringLiteral("erreurs_installercabinet.rpt"));
    for (const QString& attendu : {QStringLiteral("n'a pas pu être défaite sur le serveur"), QStringLiteral("le schéma \"compta_%1\" (").arg(FCode),
                                   QStringLiteral("le schéma \"d_%1\" (").arg(FCode),
                                   QStringLiteral("l'enregistrement \"%1\"").arg(TInstallationCabinet(Racine()).FichierEnCours()),
                                   QStringLiteral("Journal : \"%1\"").arg(journal), QStringLiteral("denied")})
        EXPECT_TRUE(sortie.contains(attendu)) << attendu.toStdString() << "\n" << sortie.toStdString();
    EXPECT_EQ(sortie.contains(QStringLiteral("les fichiers qu'elle a faits dans le dossier")), !sansFichiers) << sortie.toStdString();
    // The log is written in Windows-1252, as every program's.
    const QString lu = AnsiToString(kwetest::ReadFile(journal));
    EXPECT_TRUE(lu.contains(QStringLiteral("Installation : le schéma \"compta_%1\" n'a pas pu être retiré (").arg(FCode))) << lu.toStdString();
    EXPECT_TRUE(lu.contains(QStringLiteral("denied"))) << lu.toStdString();
    EXPECT_FALSE(lu.contains(motDePasse));
    EXPECT_TRUE(QFileInfo::exists(TInstallationCabinet(Racine()).FichierEnCours()));
    EXPECT_TRUE(SchemaMariaDBExiste(FAdmin, QStringLiteral("compta_") + FCode));

    // The administrator's run undoes it and makes the installation.
    TRapportInstallation r;
    try {
        r = TInstallationCabinet(Racine()).Installer(demande);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_TRUE(r.Reprise);
    EXPECT_EQ(TemporairesRestes(FDossier.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Serveur, InstallationInterrompueRefusee,
                         ::testing::Values(CasArret{"defaite_refusee", "", true, false},
                                           CasArret{"defaite_refusee_fichiers_deja_retires", "", true, false}),
                         kwetest::NomDuCas());
#endif

}   // namespace
