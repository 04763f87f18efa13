// The installation made from the delivered descriptions: what it makes, that a start finds its
// bases at the expected version with their scripts, that a second run or another installation is
// left alone, and the schemas and restricted accounts made on the run's MariaDB server, the commons
// there opened by a program started on the installation.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/F_Attente.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "platform/pont/PontNET.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "schema/U_MAJBase_Lecture.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Every file under the folder with its bytes and time of change.
std::map<QString, std::pair<QByteArray, qint64>> Empreinte(const QString& Racine)
{
    std::map<QString, std::pair<QByteArray, qint64>> r;
    QDirIterator i(Racine, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (i.hasNext()) {
        const QString f = i.next();
        r[f] = {kwetest::ReadFile(f), QFileInfo(f).lastModified().toMSecsSinceEpoch()};
    }
    return r;
}

int VersionDe(const QString& Fichier, const QString& RepStructure, const QString& NomStructure, TTypeMoteurKWE Moteur)
{
    InitialiserKWEBdd();
    TKWEDataBase base;
    base.SetName(QStringLiteral("DB_LECTURE_VERSION"));
    base.SetDatabaseName(QStringLiteral("DB_LECTURE_VERSION"));
    base.SetRepertoireStructure(RepStructure);
    base.SetNomFichierStruct(NomStructure);
    base.CreerMoteur(Moteur, Fichier);
    base.Open();
    auto q = KWEBdd::CreerRequete(&base, QStringLiteral("SELECT MAX(VER_NUM) AS V FROM VERSION"));
    const int v = q->FieldByName(QStringLiteral("V"))->AsInteger();
    q.reset();
    base.Close();
    return v;
}

class InstallationCabinet : public ::testing::Test {
protected:
    QTemporaryDir FDossier;
    QString Racine() const { return FDossier.filePath(QStringLiteral("cabinet")); }
};

TEST_F(InstallationCabinet, FaitLesBasesALaVersionAttendueAvecLeursScripts)
{
    TInstallationCabinet inst(Racine());
    const TRapportInstallation r = inst.Installer();
    EXPECT_FALSE(r.DejaComplete);
    for (const char* f : {"Commun/C_COMMUN.MDB", "Commun/C_COMPTA.MDB", "Commun/C_PAIE.MDB", "Commun/C_PAIEZX.MDB",
                          "Commun/Base/D_COMPTA.MDB", "Commun/Base/D_IMMO.MDB", "Commun/Base/D_REVISION.MDB",
                          "Commun/Base/D_PAIE.MDB", "Commun/Base/TEMP.MDB", "Commun/Base/TEMP.DB",
                          "Commun/Base/DB_D_BRIVOLA.STRUCT", "Commun/Base/donnees.ver", "installation.kwe"})
        EXPECT_TRUE(QFileInfo(QDir(Racine()).filePath(QString::fromLatin1(f))).isFile()) << f;
    for (const char* d : {"Compta", "Paie", "Temp", "Etats", "Programme"})
        EXPECT_TRUE(QFileInfo(QDir(Racine()).filePath(QString::fromLatin1(d))).isDir()) << d;
    // Each base: the structure file, the stored version and the script's last version agree.
    for (const auto& [nom, fichier, moteur] : std::vector<std::tuple<QString, QString, TTypeMoteurKWE>>{
             {QStringLiteral("C_COMMUN"), inst.RepCommun() + QStringLiteral("/C_COMMUN.MDB"), tmkJet},
             {QStringLiteral("C_PAIE"), inst.RepCommun() + QStringLiteral("/C_PAIE.MDB"), tmkJet},
             {QStringLiteral("D_COMPTA"), inst.RepBase() + QStringLiteral("/D_COMPTA.MDB"), tmkJet},
             {QStringLiteral("TEMP"), inst.RepBase() + QStringLiteral("/TEMP.DB"), tmkSQLite}}) {
        SCOPED_TRACE(nom.toStdString());
        const TDescriptionBase d = DescriptionLivree(nom);
        EXPECT_EQ(VersionDe(fichier, inst.RepBase(), d.FichierStructure(), moteur), d.VersionStructure);
        EXPECT_TRUE(kwetest::ReadFile(inst.RepBase() + QLatin1Char('/') + d.FichierStructure())
                        .startsWith(QStringLiteral("#STRUCTURE VERSION: %1\r\n").arg(d.VersionStructure).toUtf8()));
        if (nom != QLatin1String("TEMP"))
            EXPECT_EQ(DerniereVersionScript(LireLignesAnsi(inst.RepBase() + QStringLiteral("/DB_%1.ver").arg(nom)), nom),
                      d.VersionStructure);
    }
    EXPECT_EQ(DescriptionLivree(QStringLiteral("C_COMMUN")).VersionStructure, 240);
    EXPECT_TRUE(kwetest::ReadFile(inst.FichierConfiguration())
                    .contains(QStringLiteral("RepCommun=%1\r\n").arg(inst.RepCommun()).toLocal8Bit()));
}

TEST_F(InstallationCabinet, UnSecondPassageNeChangeRien)
{
    TInstallationCabinet inst(Racine());
    inst.Installer();
    const auto avant = Empreinte(Racine());
    const TRapportInstallation r = TInstallationCabinet(Racine()).Installer();
    EXPECT_TRUE(r.DejaComplete);
    EXPECT_TRUE(r.Crees.isEmpty());
    EXPECT_EQ(Empreinte(Racine()), avant);
}

// On a disk too small for it, the installation fails with the engine's own cause (not the
// message of a rollback that the refused commit made needless) and leaves no file behind.
TEST_F(InstallationCabinet, UnDisquePleinNeLaisseAucunFichierEtDitPourquoi)
{
    kwetest::TDisquePlein disque(300 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString racine = disque.Fichier(QStringLiteral("cabinet"));
    try {
        TInstallationCabinet(racine).Installer();
        ADD_FAILURE() << "installed on a full disk";
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QStringLiteral("full"), Qt::CaseInsensitive)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("no transaction is active"))) << message.toStdString();
        // The file that could not be written is named.
        EXPECT_TRUE(message.contains(QStringLiteral("\"") + QDir::cleanPath(racine) + QLatin1Char('/'))) << message.toStdString();
    }
    EXPECT_TRUE(Empreinte(racine).empty());
}

struct CasNomDossier {
    const char* Nom;
    const char* Dossier;        // the installation's folder (UTF-8)
    QByteArray DebutFichier;    // how installation.kwe begins
};
KWE_CAS_NOMME(CasNomDossier, Nom)

class InstallationNomDossier : public InstallationCabinet, public ::testing::WithParamInterface<CasNomDossier> {};

// A folder whose name has accents, blanks and quotes: installation.kwe names it as the programs
// read it (Windows-1252, or UTF-8 behind a byte-order mark for a character Windows-1252 lacks), and
// a program started on it opens the firm's commons and its temporary base there.
TEST_P(InstallationNomDossier, UnProgrammeDemarreDessus)
{
    KWE_TEST_ISOLE();
    const QString racine = FDossier.filePath(QString::fromUtf8(GetParam().Dossier));
    const kweinstallation::TInstallation installation(racine);
    EXPECT_TRUE(kwetest::ReadFile(installation.FichierConfiguration()).startsWith(GetParam().DebutFichier));
    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    kwetest::RepondeurBoites boites;
    auto messages = [&boites] { return boites.Messages.join(QStringLiteral(" | ")).toStdString(); };
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserComptabilite();
    try {
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << messages();
    }
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << messages();
    EXPECT_TRUE(boites.Messages.isEmpty()) << messages();
    EXPECT_EQ(ParametrageCommun().RepCommun, installation.RepCommun());
    EXPECT_EQ(DataModuleBDDCommun()->EnregCabinet().CAB_CODE, QStringLiteral("01"));
    EXPECT_FALSE(QDir(installation.RepTemporaire()).entryList({QStringLiteral("TEMP(*)*")}, QDir::Files).isEmpty());
    DataModuleBDDCommun()->FermerCommun();
}

INSTANTIATE_TEST_SUITE_P(
    Dossiers, InstallationNomDossier,
    ::testing::Values(CasNomDossier{"accents_blancs_guillemets", "Cabinet \"Été\" d'Anne", QByteArray("RepCommun=")},
                      CasNomDossier{"hors_windows_1252", "Cabinet Ωμέγα", QByteArray("\xEF\xBB\xBFRepCommun=")}),
    kwetest::NomDuCas());

struct CasAutreInstallation {
    const char* Nom;
    const char* Fichier;   // the file changed, removed, or alone in the folder
    const char* Cause;     // the end of the refusal
};
KWE_CAS_NOMME(CasAutreInstallation, Nom)

class InstallationCabinetAutre : public InstallationCabinet, public ::testing::WithParamInterface<CasAutreInstallation> {};

// A folder holding another installation, or a part of one, is refused whole: nothing is touched.
TEST_P(InstallationCabinetAutre, EstRefuseeSansRienToucher)
{
    const CasAutreInstallation& c = GetParam();
    const QString fichier = QDir(Racine()).filePath(QString::fromLatin1(c.Fichier));
    const QByteArray nom(c.Nom);
    if (nom == "configuration_seule")
        kwetest::WriteFile(fichier, "RepCommun=/ailleurs\r\n");
    else {
        TInstallationCabinet(Racine()).Installer();
        if (nom == "base_absente")
            ASSERT_TRUE(QFile::remove(fichier));
        else
            kwetest::WriteFile(fichier, "#STRUCTURE VERSION: 1\r\n");
    }
    const auto avant = Empreinte(Racine());
    try {
        TInstallationCabinet(Racine()).Installer();
        ADD_FAILURE() << "installed over another installation";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le dossier \"%1\" contient déjà une installation (%2 %3) : rien n'a été modifié.")
                                   .arg(QDir::cleanPath(Racine()), QString::fromLatin1(c.Fichier), QString::fromUtf8(c.Cause)));
    }
    EXPECT_EQ(Empreinte(Racine()), avant);
}

INSTANTIATE_TEST_SUITE_P(Dossiers, InstallationCabinetAutre,
                         ::testing::Values(CasAutreInstallation{"structure_differente", "Commun/Base/DB_C_COMMUN.STRUCT", "diffère"},
                                           CasAutreInstallation{"base_absente", "Commun/C_PAIE.MDB", "absent"},
                                           CasAutreInstallation{"configuration_seule", "installation.kwe", "diffère"}),
                         kwetest::NomDuCas());

#ifdef KWE_INSTALLER_CABINET
// The command: made, then "already complete", then refused over another installation.
TEST_F(InstallationCabinet, LaCommandeDitCeQuElleFait)
{
    auto lancer = [](const QStringList& Args, QString& Sortie) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(KWE_INSTALLER_CABINET), Args);
        // No password typed: the standard input ends at once.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        Sortie = QString::fromUtf8(p.readAll());
        return p.exitCode();
    };
    QString sortie;
    EXPECT_EQ(lancer({Racine()}, sortie), 0) << sortie.toStdString();
    EXPECT_TRUE(sortie.contains(QStringLiteral("/FICHIERCONFIG=") + QDir::cleanPath(Racine()) + QStringLiteral("/installation.kwe")))
        << sortie.toStdString();
    EXPECT_EQ(lancer({Racine()}, sortie), 0);
    EXPECT_TRUE(sortie.contains(QStringLiteral("déjà complète")) && sortie.contains(QStringLiteral("rien n'a été modifié")))
        << sortie.toStdString();
    kwetest::WriteFile(QDir(Racine()).filePath(QStringLiteral("Commun/Base/DB_TEMP.STRUCT")), "autre");
    EXPECT_EQ(lancer({Racine()}, sortie), 1);
    EXPECT_TRUE(sortie.contains(QStringLiteral("contient déjà une installation"))) << sortie.toStdString();
    EXPECT_EQ(lancer({Racine(), QStringLiteral("--mariadb"), QStringLiteral("h:0"), QStringLiteral("--admin"), QStringLiteral("a")},
                     sortie),
              2);
    EXPECT_EQ(lancer({Racine(), QStringLiteral("--communs-sur-serveur")}, sortie), 2);
    EXPECT_TRUE(sortie.contains(QStringLiteral("--communs-sur-serveur demande --mariadb et --admin"))) << sortie.toStdString();
    // An unknown option is named as such, whatever follows it.
    for (const QStringList& options : {QStringList{QStringLiteral("--inconnue")}, QStringList{QStringLiteral("--x"), QStringLiteral("y")}}) {
        EXPECT_EQ(lancer(QStringList{Racine()} + options, sortie), 2);
        EXPECT_TRUE(sortie.startsWith(QStringLiteral("InstallerCabinet : option %1 inconnue\n").arg(options.first()))) << sortie.toStdString();
    }
    // An IPv6 server between brackets is read (then not reached here: nothing listens on port 1).
    const QString autre = FDossier.filePath(QStringLiteral("autre"));
    EXPECT_EQ(lancer({autre, QStringLiteral("--mariadb"), QStringLiteral("[::1]:1"), QStringLiteral("--admin"), QStringLiteral("a")},
                     sortie),
              1)
        << sortie.toStdString();
    EXPECT_FALSE(sortie.contains(QStringLiteral("invalide"))) << sortie.toStdString();
    // The server that does not answer is named, and nothing was changed.
    EXPECT_TRUE(sortie.contains(QStringLiteral("Serveur [::1]:1 : ")) && sortie.contains(QStringLiteral("Rien n'a été modifié.")))
        << sortie.toStdString();
    EXPECT_FALSE(QFileInfo::exists(autre));
    for (const char* faux : {"[::1", "::1", "[::1]x", "h:p"}) {
        EXPECT_EQ(lancer({autre, QStringLiteral("--mariadb"), QString::fromLatin1(faux), QStringLiteral("--admin"), QStringLiteral("a")},
                         sortie),
                  2)
            << faux;
        EXPECT_TRUE(sortie.contains(QStringLiteral("invalide"))) << faux;
    }
}
#endif

#ifdef KWE_INSTALLER_CABINET
// The command's help says what it makes (the schemas' tables as the descriptions it builds from
// count them, the six commons' bases) and where it writes the restricted accounts' passwords: the
// user's settings and the machine's shared file, named as the command prints it.
TEST_F(InstallationCabinet, LAideDitCeQueFaitLaCommande)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_REGISTRE_MACHINE"), FDossier.filePath(QStringLiteral("hklm")));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KWE_INSTALLER_CABINET), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(p.exitCode(), 0);
    const QString aide = QString::fromUtf8(p.readAll()).simplified();
    const QString partage = FDossier.filePath(QStringLiteral("hklm/ComptesRestreintsMySQL.json"));
    for (const QString& attendu :
         {QStringLiteral("compta_<code> (%1 tables").arg(DescriptionDossierServeur().Tables.size()),
          QStringLiteral("d_<code> (%1 tables)").arg(DescriptionLivree(QStringLiteral("D_BRIVOLA")).Tables.size()),
          QStringLiteral("six bases communes C_COMMUN, C_COMPTA, C_PAIE, C_REVISION, C_GRPERS et C_PLAQPERS (%1 tables)")
              .arg(DescriptionCommunsServeur().Tables.size()),
          QStringLiteral("dans les réglages de l'utilisateur et dans le fichier partagé de la machine %1").arg(partage),
          QStringLiteral("/FICHIERCONFIG=<dossier>/installation.kwe"), QStringLiteral("GRANT OPTION")})
        EXPECT_TRUE(aide.contains(attendu)) << attendu.toStdString() << "\n" << aide.toStdString();
    EXPECT_FALSE(aide.contains(QStringLiteral("réglages de l'utilisateur seulement"))) << aide.toStdString();
}
#endif

// On the run's server: the dossier's schema and its online copy, with the indexes the web
// integration reads them by, and an account limited to the rows of those two schemas (their names
// escaped in its grants), recorded in the user's own settings and in the machine's shared file
// that only its owner and group read, nowhere in the installation.
TEST_F(InstallationCabinet, FaitSurLeServeurLesSchemasDuDossierEtUnCompteRestreint)
{
    KWE_EXIGER_MARIADB(serveur);
    const QByteArray registre = qgetenv("KWE_REGISTRE"), machine = qgetenv("KWE_REGISTRE_MACHINE");
    qputenv("KWE_REGISTRE", QFile::encodeName(FDossier.filePath(QStringLiteral("hkcu"))));
    qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(FDossier.filePath(QStringLiteral("hklm"))));
    const QString dossier = QStringLiteral("inst%1").arg(QCoreApplication::applicationPid());
    TServeurInstallation s;
    s.Hote = serveur.Hote;
    s.Port = serveur.Port;
    s.Administrateur = serveur.Utilisateur;
    s.MotDePasse = serveur.MotDePasse;
    s.Dossier = dossier;
    s.CompteRestreint = QStringLiteral("kwe_i%1").arg(QCoreApplication::applicationPid());
    TMySQLConnexion admin;
    admin.Hote = s.Hote;
    admin.Port = s.Port;
    admin.Utilisateur = s.Administrateur;
    admin.MotDePasse = s.MotDePasse;
    auto nettoyer = [&] {
        admin.Executer(QStringLiteral("DROP DATABASE IF EXISTS compta_") + dossier);
        admin.Executer(QStringLiteral("DROP DATABASE IF EXISTS d_") + dossier);
        admin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(s.CompteRestreint));
    };
    nettoyer();
    try {
        // An account the server refuses leaves no schema behind: the next run makes them whole.
        TServeurInstallation refuse = s;
        refuse.CompteRestreint = QStringLiteral("kwe'x");
        EXPECT_ANY_THROW(TInstallationCabinet(Racine()).Installer(refuse));
        EXPECT_FALSE(SchemaMariaDBExiste(admin, QStringLiteral("compta_") + dossier));
        EXPECT_FALSE(SchemaMariaDBExiste(admin, QStringLiteral("d_") + dossier));
        const TRapportInstallation r = TInstallationCabinet(Racine()).Installer(s);
        EXPECT_TRUE(r.Crees.contains(QStringLiteral("compta_") + dossier));
        EXPECT_TRUE(r.Crees.contains(QStringLiteral("d_") + dossier));
        auto indexes = [&](const QString& Schema) {
            QStringList l;
            auto q = admin.Lire(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = %1 "
                                               "AND SEQ_IN_INDEX = 1")
                                    .arg(admin.Litteral(Schema)));
            while (q->Suivant())
                l << q->Texte(0).toUpper() + QLatin1Char('.') + q->Texte(1).toUpper();
            return l;
        };
        for (const QString& schema : {QStringLiteral("d_") + dossier, QStringLiteral("compta_") + dossier}) {
            const QStringList l = indexes(schema);
            for (const char* attendu : {"LIGNE_ECRITURE.ECR_CODE", "ECHEANCE.LE_CODE", "ANALYTIQUE.LE_CODE"})
                EXPECT_TRUE(l.contains(QString::fromLatin1(attendu))) << schema.toStdString() << " " << attendu;
        }
        QStringList droits;
        auto q = admin.Lire(QStringLiteral("SHOW GRANTS FOR '%1'@'%'").arg(s.CompteRestreint));
        while (q->Suivant())
            droits << q->Texte(0).section(QStringLiteral(" IDENTIFIED"), 0, 0);
        droits.sort();
        EXPECT_EQ(droits, (QStringList{QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `compta\\_%1`.* TO `%2`@`%`").arg(dossier, s.CompteRestreint),
                                       QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `d\\_%1`.* TO `%2`@`%`").arg(dossier, s.CompteRestreint),
                                       QStringLiteral("GRANT USAGE ON *.* TO `%1`@`%`").arg(s.CompteRestreint)}));
        // Recorded for both schemas in the user's settings; its password in no file of the installation.
        const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(QStringLiteral("compta_") + dossier);
        EXPECT_EQ(compte.Utilisateur, s.CompteRestreint);
        EXPECT_GE(compte.MotDePasse.size(), 20);
        EXPECT_EQ(LireCompteRestreintMySQL(QStringLiteral("d_") + dossier).MotDePasse, compte.MotDePasse);
        for (const auto& [f, contenu] : Empreinte(Racine()))
            EXPECT_FALSE(contenu.first.contains(compte.MotDePasse.toUtf8())) << f.toStdString();
        // The firm's other collaborators read it from the machine's shared file, which no other
        // user of the machine may read.
        const QString partage = FichierComptesRestreintsPartages();
        EXPECT_EQ(QFileInfo(partage).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther), 0);
        EnregistrerCompteRestreintMySQL(QStringLiteral("compta_") + dossier, TCompteRestreintMySQL());
        EXPECT_EQ(LireCompteRestreintMySQL(QStringLiteral("compta_") + dossier).MotDePasse, compte.MotDePasse);
        EnregistrerCompteRestreintMySQL(QStringLiteral("compta_") + dossier, compte);
        // The restricted account reads the copy and nothing of the server's own base.
        TMySQLConnexion restreint;
        restreint.Hote = s.Hote;
        restreint.Port = s.Port;
        restreint.Utilisateur = compte.Utilisateur;
        restreint.MotDePasse = compte.MotDePasse;
        EXPECT_NO_THROW(restreint.Lire(QStringLiteral("SELECT COUNT(*) FROM d_%1.LIGNE_ECRITURE").arg(dossier)));
        EXPECT_ANY_THROW(restreint.Lire(QStringLiteral("SELECT COUNT(*) FROM mysql.user")));
        // Run again: nothing changes, and the schemas are not made again.
        const auto avant = Empreinte(Racine());
        EXPECT_TRUE(TInstallationCabinet(Racine()).Installer(s).DejaComplete);
        EXPECT_EQ(Empreinte(Racine()), avant);
        EXPECT_EQ(LireCompteRestreintMySQL(QStringLiteral("compta_") + dossier).MotDePasse, compte.MotDePasse);
        // The server is named where the programs look for the online copies.
        EXPECT_TRUE(kwetest::ReadFile(TInstallationCabinet(Racine()).FichierConfiguration())
                        .contains(QStringLiteral("\r\nOxaClientSQLServeur=%1:%2\r\n").arg(s.Hote).arg(s.Port).toLatin1()));
        // A second dossier with the same account is refused, saying to name another one.
        TServeurInstallation second = s;
        second.Dossier = dossier + QStringLiteral("b");
        try {
            TInstallationCabinet(Racine()).Installer(second);
            ADD_FAILURE() << "a second dossier took the first one's account";
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Le compte \"%1\" existe déjà sur le serveur : rien n'y a été modifié. Il sert une autre "
                                                  "installation ou un autre dossier : nommez-en un autre avec --compte.")
                                       .arg(s.CompteRestreint));
        }
        EXPECT_FALSE(SchemaMariaDBExiste(admin, QStringLiteral("compta_") + second.Dossier));
        EXPECT_EQ(Empreinte(Racine()), avant);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    nettoyer();
    if (registre.isNull())
        qunsetenv("KWE_REGISTRE");
    else
        qputenv("KWE_REGISTRE", registre);
    if (machine.isNull())
        qunsetenv("KWE_REGISTRE_MACHINE");
    else
        qputenv("KWE_REGISTRE_MACHINE", machine);
}

// ---- The commons on the server ----

// The commons' schema has one name on a server: the test binaries sharing the run's server take
// its locks (the same as the payroll commons' tests, in the same order) while they use it.
class VerrouCommunsServeur {
public:
    explicit VerrouCommunsServeur(const kwetest::TServeurMariaDB& Serveur)
        : FFichier(QStringLiteral("/tmp/kwe-prod_commun-%1.lock").arg(Serveur.Port))
    {
        FPris = FFichier.tryLock(120000);
        if (FPris)
            FSchema = std::make_unique<kwebases::TVerrouSchema>(SchemaCommunsServeur(), Serveur.Port);
    }
    bool Pris() const { return FPris; }

private:
    QLockFile FFichier;
    bool FPris = false;
    std::unique_ptr<kwebases::TVerrouSchema> FSchema;
};

// An installation with its commons on the run's server: the names of this process (dossier,
// accounts), the administrator's connection, and what the run leaves there removed before and after.
class InstallationCommunsServeur : public InstallationCabinet {
protected:
    void Preparer(const kwetest::TServeurMariaDB& Serveur)
    {
        FServeur = Serveur;
        const qint64 pid = QCoreApplication::applicationPid();
        FDemandeServeur.Hote = Serveur.Hote;
        FDemandeServeur.Port = Serveur.Port;
        FDemandeServeur.Administrateur = Serveur.Utilisateur;
        FDemandeServeur.MotDePasse = Serveur.MotDePasse;
        FDemandeServeur.Dossier = QStringLiteral("cs%1").arg(pid);
        FDemandeServeur.CompteRestreint = QStringLiteral("kwe_d%1").arg(pid);
        FDemandeServeur.Communs = true;
        FDemandeServeur.CompteCommuns = QStringLiteral("kwe_c%1").arg(pid);
        FAdmin.Hote = Serveur.Hote;
        FAdmin.Port = Serveur.Port;
        FAdmin.Utilisateur = Serveur.Utilisateur;
        FAdmin.MotDePasse = Serveur.MotDePasse;
        // The user's own settings of this test (the program started below reads the same).
        FRegistre = qgetenv("KWE_REGISTRE");
        FRegistreMachine = qgetenv("KWE_REGISTRE_MACHINE");
        qputenv("KWE_REGISTRE", QFile::encodeName(Racine() + QStringLiteral("-hkcu")));
        qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(Racine() + QStringLiteral("-hklm")));
        Nettoyer();
    }
    void TearDown() override
    {
        if (FAdmin.Hote.isEmpty())
            return;
        Nettoyer();
        if (FRegistre.isNull())
            qunsetenv("KWE_REGISTRE");
        else
            qputenv("KWE_REGISTRE", FRegistre);
        if (FRegistreMachine.isNull())
            qunsetenv("KWE_REGISTRE_MACHINE");
        else
            qputenv("KWE_REGISTRE_MACHINE", FRegistreMachine);
    }
    void Nettoyer()
    {
        for (const QString& schema : {SchemaCommunsServeur(), QStringLiteral("compta_") + FDemandeServeur.Dossier, QStringLiteral("d_") + FDemandeServeur.Dossier})
            FAdmin.Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + schema);
        for (const QString& compte : {FDemandeServeur.CompteCommuns, FDemandeServeur.CompteRestreint})
            FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(compte));
    }
    QStringList Lignes(TMySQLConnexion& c, const QString& Sql)
    {
        QStringList l;
        for (auto q = c.Lire(Sql); q->Suivant();)
            l << q->Texte(0);
        return l;
    }
    QStringList Schemas()
    {
        return Lignes(FAdmin, QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME IN ('%1', 'compta_%2', 'd_%2') "
                                             "ORDER BY 1")
                                  .arg(SchemaCommunsServeur(), FDemandeServeur.Dossier));
    }
    QStringList Comptes()
    {
        return Lignes(FAdmin, QStringLiteral("SELECT User FROM mysql.user WHERE User IN (%1, %2) ORDER BY 1")
                                  .arg(FAdmin.Litteral(FDemandeServeur.CompteCommuns), FAdmin.Litteral(FDemandeServeur.CompteRestreint)));
    }
    // The tables of the three schemas, and the firms the commons' schema holds.
    QString SchemasContenu()
    {
        QStringList l = Lignes(FAdmin, QStringLiteral("SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME) FROM information_schema.TABLES "
                                                      "WHERE TABLE_SCHEMA IN ('%1', 'compta_%2', 'd_%2') ORDER BY 1")
                                           .arg(SchemaCommunsServeur(), FDemandeServeur.Dossier));
        if (l.contains(SchemaCommunsServeur() + QStringLiteral(".CABINET"), Qt::CaseInsensitive))
            l << Lignes(FAdmin, QStringLiteral("SELECT CAB_CODE FROM %1.CABINET ORDER BY 1").arg(SchemaCommunsServeur()));
        return l.join(QLatin1Char('\n'));
    }
    int Installer(const QStringList& Options, QString& Sortie)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_MARIADB_ADMIN_MOT_DE_PASSE"), FServeur.MotDePasse);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KWE_INSTALLER_CABINET),
                QStringList{Racine(), QStringLiteral("--mariadb"), QStringLiteral("%1:%2").arg(FServeur.Hote).arg(FServeur.Port),
                            QStringLiteral("--admin"), FServeur.Utilisateur, QStringLiteral("--dossier"), FDemandeServeur.Dossier,
                            QStringLiteral("--compte"), FDemandeServeur.CompteRestreint}
                    + Options);
        EXPECT_TRUE(p.waitForFinished(180000));
        Sortie = QString::fromUtf8(p.readAll());
        return p.exitCode();
    }

    kwetest::TServeurMariaDB FServeur;
    TServeurInstallation FDemandeServeur;
    TMySQLConnexion FAdmin;
    QByteArray FRegistre, FRegistreMachine;
};

#ifdef KWE_INSTALLER_CABINET
// The command makes the commons on the server with their reference rows and an account limited to
// their schema, names the server in installation.kwe; a program started on that file binds its
// commons there with that account, opens the firm and reads the reference rows; a second run
// changes nothing.
TEST_F(InstallationCommunsServeur, UnProgrammeOuvreLesCommunsQueLaCommandeAFaitsSurLeServeur)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    VerrouCommunsServeur verrou(serveur);
    ASSERT_TRUE(verrou.Pris());
    Preparer(serveur);
    const QString adresse = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);

    // 1. The command.
    QString sortie;
    ASSERT_EQ(Installer({QStringLiteral("--communs-sur-serveur"), QStringLiteral("--compte-communs"), FDemandeServeur.CompteCommuns}, sortie), 0)
        << sortie.toStdString();
    const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(SchemaCommunsServeur());
    ASSERT_EQ(compte.Utilisateur, FDemandeServeur.CompteCommuns);
    ASSERT_GE(compte.MotDePasse.size(), 20);
    for (const QString& ligne : {QStringLiteral("Schéma %1 créé sur le serveur %2.").arg(SchemaCommunsServeur(), adresse),
                                 QStringLiteral("Schéma compta_%1 créé sur le serveur %2.").arg(FDemandeServeur.Dossier, adresse),
                                 QStringLiteral("Compte restreint des communs %1 enregistré dans les réglages de l'utilisateur et dans %2.")
                                     .arg(FDemandeServeur.CompteCommuns, FichierComptesRestreintsPartages()),
                                 QStringLiteral("Les programmes de la famille (comptabilité, paie) lisent cette installation avec "
                                                "/FICHIERCONFIG=%1/installation.kwe")
                                     .arg(QDir::cleanPath(Racine()))})
        EXPECT_TRUE(sortie.contains(ligne)) << ligne.toStdString() << "\n" << sortie.toStdString();
    EXPECT_FALSE(sortie.contains(compte.MotDePasse));
    EXPECT_FALSE(sortie.contains(serveur.MotDePasse) && !serveur.MotDePasse.isEmpty());
    // The server named in the configuration file; the account's password in no file of the installation.
    EXPECT_TRUE(kwetest::ReadFile(QDir(Racine()).filePath(QStringLiteral("installation.kwe")))
                    .contains(QStringLiteral("\r\nAdrSrvDonnees=%1\r\n").arg(adresse).toLocal8Bit()));
    for (const auto& [f, contenu] : Empreinte(Racine()))
        EXPECT_FALSE(contenu.first.contains(compte.MotDePasse.toUtf8())) << f.toStdString();

    // 2. The account: the rows of the commons' schema, nothing else.
    QStringList droits;
    for (const QString& d : Lignes(FAdmin, QStringLiteral("SHOW GRANTS FOR '%1'@'%'").arg(FDemandeServeur.CompteCommuns)))
        droits << d.section(QStringLiteral(" IDENTIFIED"), 0, 0);
    droits.sort();
    EXPECT_EQ(droits, (QStringList{QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `%1`.* TO `%2`@`%`")
                                       .arg(QString(SchemaCommunsServeur()).replace(QStringLiteral("_"), QStringLiteral("\\_")), FDemandeServeur.CompteCommuns),
                                   QStringLiteral("GRANT USAGE ON *.* TO `%1`@`%`").arg(FDemandeServeur.CompteCommuns)}));
    TMySQLConnexion restreint;
    restreint.Hote = serveur.Hote;
    restreint.Port = serveur.Port;
    restreint.Utilisateur = compte.Utilisateur;
    restreint.MotDePasse = compte.MotDePasse;
    EXPECT_NO_THROW(restreint.Lire(QStringLiteral("SELECT COUNT(*) FROM %1.CABINET").arg(SchemaCommunsServeur())));
    for (const QString& autre : {QStringLiteral("SELECT COUNT(*) FROM compta_%1.PARAMETRE").arg(FDemandeServeur.Dossier),
                                 QStringLiteral("SELECT COUNT(*) FROM d_%1.LIGNE_ECRITURE").arg(FDemandeServeur.Dossier),
                                 QStringLiteral("SELECT COUNT(*) FROM mysql.user")})
        EXPECT_ANY_THROW(restreint.Lire(autre)) << autre.toStdString();
    EXPECT_ANY_THROW(restreint.Executer(QStringLiteral("CREATE DATABASE kwe_c_essai")));

    // 3. The firm's rows, as the firm keeps them (a test adds rows, never tables or columns).
    {
        kwebases::TDescriptionBase commun = kwebases::DescriptionCommun();
        kwebases::AjouterDroitsCommun(commun);
        kwebases::AjouterOuvertureCommun(commun);
        TInstallationCabinet inst(Racine());
        InitialiserKWEBdd();
        auto base = std::make_unique<TKWEDataBase>();
        base->SetName(QStringLiteral("DB_REMPLISSAGE_COMMUNS"));
        kwebases::TBaseConstruite::LierBase(*base, base->Name(), inst.RepBase(), QStringLiteral("DB_C_COMMUN.STRUCT"),
                                            kwebases::TMoteurBase::MariaDB, QString(), SchemaCommunsServeur(), serveur);
        const TDescriptionBase serveurCommuns = DescriptionCommunsServeur();
        QStringList videes;
        for (const kwebases::TLigneBase& l : commun.Lignes) {
            if (l.Table.startsWith(QLatin1String("VERSION"), Qt::CaseInsensitive))
                continue;
            ASSERT_TRUE(serveurCommuns.Table(l.Table)) << l.Table.toStdString();
            if (!videes.contains(l.Table, Qt::CaseInsensitive)) {
                KWEBdd::CreerRequete(base.get(), QStringLiteral("DELETE FROM ") + l.Table, false)->ExecSQL();
                videes << l.Table;
            }
            KWEBdd::CreerRequete(base.get(), InsertionJet(l), false)->ExecSQL();
        }
        base->Close();
    }

    // 4. A program started on the installation, with the firm's client service (which checks the
    // server), and no system account given: it opens the firm's commons.
    TInstallationCabinet inst(Racine());
    qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(Racine() + QStringLiteral("-hklm")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Racine() + QStringLiteral("-donnees")));
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
    KWEProgramme::DeclarerRepertoireExecutable(inst.RepProgramme());
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/FICHIERCONFIG="), inst.FichierConfiguration());
    KWELog::CreerFichierLog(inst.RepTemporaire(), QStringLiteral("erreurs_pymcompta.rpt"));
    kwetest::RepondeurBoites boites;
    kwetest::BancOxaClient service(kwetest::TTransportOxaClient::EnProcessus);
    DefinirPontNET(service.Pont());
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    oxa::InitialiserDialoguesOxaClient();
    InitialiserComptabilite();
    InitialiserPaie();
    try {
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << boites.Messages.join(QStringLiteral(" | ")).toStdString() << "\n"
               << QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).right(3000).toStdString();
    }
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    TKWEDataBase* communs = DataModuleBDDCommun()->DatabaseC_COMMUN();
    auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(communs->Moteur());
    ASSERT_TRUE(mysql);
    EXPECT_EQ(mysql->NomBaseDeDonnees(), SchemaCommunsServeur());
    EXPECT_EQ(mysql->NomUtilisateur(), FDemandeServeur.CompteCommuns);
    EXPECT_EQ(DataModuleBDDCommun()->EnregCabinet().CAB_CODE, QStringLiteral("01"));
    // The reference rows as the file installation writes them, read on the server.
    const TDescriptionBase livree = DescriptionLivree(QStringLiteral("C_COMMUN"));
    // Each value as its column reads: Booleans as such, the rest as text.
    QStringList attendus, lus;
    std::vector<std::pair<QString, QVariant>> valeurs;
    for (const TLigneBase& l : livree.Lignes)
        if (l.Table == QLatin1String("PARAMETRES_APPLICATION"))
            for (const auto& [col, val] : l.Valeurs) {
                valeurs.emplace_back(col, val);
                attendus << col + QLatin1Char('=') + val.toString();
            }
    ASSERT_FALSE(attendus.isEmpty());
    {
        auto q = KWEBdd::CreerRequete(communs, QStringLiteral("SELECT * FROM PARAMETRES_APPLICATION"));
        for (; !q->Eof(); q->Next())
            for (const auto& [col, val] : valeurs) {
                const TField* f = q->FindField(col);
                if (!f || f->IsNull())
                    continue;
                lus << col + QLatin1Char('=')
                           + (val.typeId() == QMetaType::Bool ? QVariant(f->AsBoolean()).toString() : f->AsString().trimmed());
            }
    }
    attendus.sort();
    lus.sort();
    EXPECT_EQ(lus, attendus);
    EXPECT_EQ(VersionBDD(communs, communs->NomTableVersion), livree.VersionStructure);
    // The accounting commons, on the same schema with their own version table.
    try {
        DataModuleBDDCompta()->OuvrirCommun(false);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    }
    TKWEDataBase* compta = DataModuleBDDCompta()->DatabaseC_COMPTA();
    ASSERT_TRUE(dynamic_cast<TKWEMoteurMySQL*>(compta->Moteur()));
    EXPECT_EQ(dynamic_cast<TKWEMoteurMySQL*>(compta->Moteur())->NomBaseDeDonnees(), SchemaCommunsServeur());
    EXPECT_EQ(compta->NomTableVersion, QStringLiteral("VERSION_COMPTA"));
    EXPECT_EQ(VersionBDD(compta, compta->NomTableVersion), DescriptionLivree(QStringLiteral("C_COMPTA")).VersionStructure);
    EXPECT_FALSE(QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).contains(QStringLiteral("non trouvé")));
    // The payroll commons of a program running accounting and payroll: on the same schema too,
    // their version read from their own table.
    DefinirApplisEnCours(TAppli{aPaie, aCompta});
    {
        TAttente attente;
        try {
            DataModuleBDDPaie()->OuvrirCommun(&attente);
        } catch (const std::exception& e) {
            FAIL() << e.what() << " | " << boites.Messages.join(QStringLiteral(" | ")).toStdString();
        }
    }
    TKWEDataBase* paie = DataModuleBDDPaie()->DatabaseC_PAIE();
    ASSERT_TRUE(dynamic_cast<TKWEMoteurMySQL*>(paie->Moteur()));
    EXPECT_EQ(dynamic_cast<TKWEMoteurMySQL*>(paie->Moteur())->NomBaseDeDonnees(), SchemaCommunsServeur());
    EXPECT_EQ(paie->NomTableVersion, QStringLiteral("VERSION_PAIE"));
    EXPECT_EQ(VersionBDD(paie, paie->NomTableVersion), DescriptionLivree(QStringLiteral("C_PAIE")).VersionStructure);
    EXPECT_FALSE(QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).contains(QStringLiteral("non trouvé")));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    DataModuleBDDPaie()->FermerCommun();
    DataModuleBDDCompta()->FermerCommun();
    DataModuleBDDCommun()->FermerCommun();

    // 5. Run again: nothing changes, here or on the server.
    const auto avant = Empreinte(Racine());
    const QStringList tables = Lignes(FAdmin, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' ORDER BY 1")
                                                  .arg(SchemaCommunsServeur()));
    ASSERT_EQ(Installer({QStringLiteral("--communs-sur-serveur"), QStringLiteral("--compte-communs"), FDemandeServeur.CompteCommuns}, sortie), 0)
        << sortie.toStdString();
    EXPECT_TRUE(sortie.contains(QStringLiteral("Installation déjà complète"))) << sortie.toStdString();
    EXPECT_EQ(Empreinte(Racine()), avant);
    EXPECT_EQ(Lignes(FAdmin, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' ORDER BY 1")
                                 .arg(SchemaCommunsServeur())),
              tables);
    EXPECT_EQ(LireCompteRestreintMySQL(SchemaCommunsServeur()).MotDePasse, compte.MotDePasse);
}
#endif

struct CasCommunsRefuses {
    const char* Nom;
    const char* Raison;   // the end of the refusal
};
KWE_CAS_NOMME(CasCommunsRefuses, Nom)

class InstallationCommunsServeurRefusee : public InstallationCommunsServeur,
                                          public ::testing::WithParamInterface<CasCommunsRefuses> {};

// Another installation's commons or account on the server, or a run that fails midway: nothing is
// left of this run (no file, schema, account or setting), and what was there is untouched.
TEST_P(InstallationCommunsServeurRefusee, NeLaisseRienDeCePassage)
{
    KWE_EXIGER_MARIADB(serveur);
    VerrouCommunsServeur verrou(serveur);
    ASSERT_TRUE(verrou.Pris());
    Preparer(serveur);
    const QByteArray nom(GetParam().Nom);
    TServeurInstallation demandeServeur = FDemandeServeur;
    QStringList schemasAvant, comptesAvant;
    QString parametreAutre;
    if (nom == "communs_d_une_autre_installation") {
        // Another firm's commons: a schema of that name with a row of its own.
        FAdmin.Executer(QStringLiteral("CREATE DATABASE %1").arg(SchemaCommunsServeur()));
        FAdmin.Executer(QStringLiteral("CREATE TABLE %1.CABINET (CAB_CODE VARCHAR(10))").arg(SchemaCommunsServeur()));
        FAdmin.Executer(QStringLiteral("INSERT INTO %1.CABINET VALUES ('AUTRE')").arg(SchemaCommunsServeur()));
    } else if (nom == "communs_sans_compte_de_cet_utilisateur") {
        // This folder's installation, run by another user of another machine: neither this user's
        // settings nor this machine's shared file hold an account.
        TInstallationCabinet(Racine()).Installer(demandeServeur);
        EnregistrerCompteRestreintMySQL(SchemaCommunsServeur(), TCompteRestreintMySQL());
        PartagerCompteRestreintMySQL(FichierComptesRestreintsPartages(), SchemaCommunsServeur(), TCompteRestreintMySQL());
    } else if (nom == "compte_des_communs_deja_pris")
        FAdmin.Executer(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'autre-installation'").arg(FDemandeServeur.CompteCommuns));
    else if (nom == "compte_du_dossier_deja_pris")
        // Another dossier's account: taking it over would cut that dossier off.
        FAdmin.Executer(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'autre-dossier'").arg(FDemandeServeur.CompteRestreint));
    else if (nom == "compte_des_communs_refuse_par_le_serveur")
        demandeServeur.CompteCommuns = QStringLiteral("kwe'c");
    else if (nom == "un_seul_compte_pour_les_deux")
        demandeServeur.CompteCommuns = demandeServeur.CompteRestreint;
    schemasAvant = Schemas();
    comptesAvant = Comptes();
    const auto avant = Empreinte(Racine());
    const QString communsAvant = SchemasContenu();
    try {
        TInstallationCabinet(Racine()).Installer(demandeServeur);
        ADD_FAILURE() << "installed";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().Raison))) << e.what();
    }
    EXPECT_EQ(Empreinte(Racine()), avant);
    // Nor a folder: the installation's folder was new.
    if (nom != "communs_sans_compte_de_cet_utilisateur")
        EXPECT_FALSE(QFileInfo::exists(Racine()));
    EXPECT_EQ(Schemas(), schemasAvant);
    EXPECT_EQ(Comptes(), comptesAvant);
    EXPECT_EQ(SchemasContenu(), communsAvant);
    if (nom != "communs_sans_compte_de_cet_utilisateur")
        EXPECT_FALSE(LireCompteRestreintMySQL(SchemaCommunsServeur()).Defini());
    EXPECT_FALSE(LireCompteRestreintMySQL(QStringLiteral("compta_") + FDemandeServeur.Dossier).Defini() && nom != "communs_sans_compte_de_cet_utilisateur");
}

INSTANTIATE_TEST_SUITE_P(
    InstallationCommuns, InstallationCommunsServeurRefusee,
    ::testing::Values(
        CasCommunsRefuses{"communs_d_une_autre_installation", "Le schéma \"prod_commun\" existe déjà sur le serveur : rien n'y a été modifié."},
        CasCommunsRefuses{"communs_sans_compte_de_cet_utilisateur", "Le schéma \"prod_commun\" existe déjà sur le serveur : rien n'y a été modifié."},
        CasCommunsRefuses{"compte_des_communs_deja_pris", "existe déjà sur le serveur : rien n'y a été modifié."},
        CasCommunsRefuses{"compte_du_dossier_deja_pris", "existe déjà sur le serveur : rien n'y a été modifié."},
        CasCommunsRefuses{"compte_des_communs_refuse_par_le_serveur", "non admis pour un compte restreint"},
        CasCommunsRefuses{"un_seul_compte_pour_les_deux", "doivent être distincts"}),
    kwetest::NomDuCas());

}   // namespace
