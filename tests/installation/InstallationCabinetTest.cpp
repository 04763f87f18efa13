// The installation made from the delivered descriptions: what it makes, that a start finds its
// bases at the expected version with their scripts, that a second run or another installation is
// left alone, and the schemas and restricted account made on the run's MariaDB server.
#include "core/U_EGestion.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "schema/U_MAJBase_Lecture.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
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
    }
    EXPECT_TRUE(Empreinte(racine).empty());
}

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
}
#endif

// On the run's server: the dossier's schema and its online copy, with the indexes the web
// integration reads them by, and an account limited to the rows of those two schemas, recorded in
// the user's own settings and nowhere in the installation.
TEST_F(InstallationCabinet, FaitSurLeServeurLesSchemasDuDossierEtUnCompteRestreint)
{
    KWE_EXIGER_MARIADB(serveur);
    const QByteArray registre = qgetenv("KWE_REGISTRE");
    qputenv("KWE_REGISTRE", QFile::encodeName(FDossier.filePath(QStringLiteral("hkcu"))));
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
        EXPECT_EQ(droits, (QStringList{QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `compta_%1`.* TO `%2`@`%`").arg(dossier, s.CompteRestreint),
                                       QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `d_%1`.* TO `%2`@`%`").arg(dossier, s.CompteRestreint),
                                       QStringLiteral("GRANT USAGE ON *.* TO `%1`@`%`").arg(s.CompteRestreint)}));
        // Recorded for both schemas in the user's settings; its password in no file of the installation.
        const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(QStringLiteral("compta_") + dossier);
        EXPECT_EQ(compte.Utilisateur, s.CompteRestreint);
        EXPECT_GE(compte.MotDePasse.size(), 20);
        EXPECT_EQ(LireCompteRestreintMySQL(QStringLiteral("d_") + dossier).MotDePasse, compte.MotDePasse);
        for (const auto& [f, contenu] : Empreinte(Racine()))
            EXPECT_FALSE(contenu.first.contains(compte.MotDePasse.toUtf8())) << f.toStdString();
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
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    nettoyer();
    if (registre.isNull())
        qunsetenv("KWE_REGISTRE");
    else
        qputenv("KWE_REGISTRE", registre);
}

}   // namespace
