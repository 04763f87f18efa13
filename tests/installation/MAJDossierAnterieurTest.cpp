// A dossier made before the installation delivered the accounting base at its current version is
// brought to it by the update a program runs when it opens the dossier's base: the version script
// the installation writes from the base's description runs the steps above the dossier's stored
// version (here the index of the owed entries, the index of the entry lines by entry and the
// tables of what the online copy is owed of the accounts), and nothing once the dossier is at that
// version.
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "environments/U_EnvironnementKWE.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "platform/db/Field.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Lecture.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ---- The script written from a description's steps ----

// The commands of a script the update engine runs on a base stored at a version.
class TCommandesLues : public IRecepteurScriptMAJ {
public:
    void SurSection(int) override {}
    void SurCommande(const QString& Commande, const QString& Argument) override { Lues << Commande + Argument; }
    QStringList Lues;
};

QStringList CommandesDepuis(const QStringList& Script, const QString& Section, int Stockee)
{
    if (Stockee >= DerniereVersionScript(Script, Section))
        return {};
    TCommandesLues lues;
    ParcourirScript(Script, DebutSectionScript(Script, Stockee + 1, Section), lues);
    return lues.Lues;
}

struct CasScriptEtapes {
    const char* Nom;
    int Stockee;              // the version a base holds
    QStringList Commandes;    // what its update runs
};
KWE_CAS_NOMME(CasScriptEtapes, Nom)

class ScriptEtapes : public ::testing::TestWithParam<CasScriptEtapes> {};

// A base at version 5 whose steps bring 2 and 4 (two lines, in the description's order): a base
// at any older version runs the steps above its own, one at 5 runs nothing.
TEST_P(ScriptEtapes, UneBaseAnterieureExecuteLesEtapesAuDessusDeSaVersion)
{
    const QByteArray texte = "BASE D_ESSAI\n"
                             "VERSION 5\n"
                             "ETAPE 4 EXE=TEtapeQuatre\n"
                             "TABLE VERSION\n"
                             "  CLE VER_NUM\n"
                             "  COLONNE VER_NUM L\n"
                             "ETAPE 2 EXE=TEtapeDeux\n"
                             "ETAPE 4 SQL=DELETE FROM VERSION\n";
    const TDescriptionBase d = LireDescriptionBase(texte, QStringLiteral("essai.base"));
    const QStringList script = DecouperLignesAnsi(ScriptVersionBase(d));
    EXPECT_EQ(DerniereVersionScript(script, QStringLiteral("D_ESSAI")), 5);
    EXPECT_EQ(CommandesDepuis(script, QStringLiteral("D_ESSAI"), GetParam().Stockee), GetParam().Commandes);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ScriptEtapes,
    ::testing::Values(CasScriptEtapes{"version_1_les_deux_etapes", 1,
                                      {QStringLiteral("EXE=TEtapeDeux"), QStringLiteral("EXE=TEtapeQuatre"),
                                       QStringLiteral("SQL=DELETE FROM VERSION")}},
                      CasScriptEtapes{"version_2_celle_de_4", 2,
                                      {QStringLiteral("EXE=TEtapeQuatre"), QStringLiteral("SQL=DELETE FROM VERSION")}},
                      CasScriptEtapes{"version_3_sans_etape_propre_celle_de_4", 3,
                                      {QStringLiteral("EXE=TEtapeQuatre"), QStringLiteral("SQL=DELETE FROM VERSION")}},
                      CasScriptEtapes{"version_4_rien_avant_5", 4, {}},
                      CasScriptEtapes{"version_5_a_jour", 5, {}}),
    kwetest::NomDuCas());

// ---- A dossier of an earlier installation opened by a program ----

enum class TLieuDossier { FichierJet, SchemaMariaDB };

struct CasDossierAnterieur {
    const char* Nom;
    TLieuDossier Lieu;
};
KWE_CAS_NOMME(CasDossierAnterieur, Nom)

const QString KTableDuesAnterieur = QStringLiteral("SYNCHRONISATION_WEB");
const QString KIndexDuesAnterieur = QStringLiteral("SW_ECR_CODE");

// The accounting base as an earlier installation made it (a file, or the schema of the server):
// at version 1, its owed entries' table without the index, holding three owed codes, its entry
// lines without their index by entry, and no table of what the copy is owed of the accounts.
TDescriptionBase DossierAnterieur(TLieuDossier Lieu, const QString& CodeDossier)
{
    TDescriptionBase d = Lieu == TLieuDossier::SchemaMariaDB ? DescriptionDossierServeur() : DescriptionLivree(QStringLiteral("D_COMPTA"));
    d.VersionStructure = 1;
    d.Etapes.clear();
    const QString version = Lieu == TLieuDossier::SchemaMariaDB ? QStringLiteral("VERSION_COMPTA") : QStringLiteral("VERSION");
    for (TTableBase& t : d.Tables)
        if (t.Nom == KTableDuesAnterieur)
            t.AutresIndex.clear();
        else if (t.Nom == QStringLiteral("LIGNE_ECRITURE"))
            t.AutresIndex.removeIf([](const QString& i) { return i.section(QLatin1Char('='), 1).startsWith(QStringLiteral("ECR_CODE")); });
    std::erase_if(d.Tables, [](const TTableBase& t) {
        return t.Nom == QStringLiteral("COMPTE_WEB_DU") || t.Nom == QStringLiteral("RENUMEROTATION_WEB");
    });
    for (TLigneBase& l : d.Lignes)
        if (l.Table == version)
            l.Valeurs = {{QStringLiteral("VER_NUM"), 1}};
    for (int code : {7, 3, 12})
        d.Lignes.push_back({KTableDuesAnterieur, {{QStringLiteral("SW_ECR_CODE"), code}}});
    if (Lieu == TLieuDossier::SchemaMariaDB)
        d.Schema = QStringLiteral("compta_") + CodeDossier.toLower();
    return d;
}

QStringList LireAnterieur(TKWEDataBase& Base, const QString& Sql)
{
    QStringList r;
    for (auto q = KWEBdd::CreerRequete(&Base, Sql); !q->Eof(); q->Next())
        r << q->Fields()[0]->AsString().trimmed();
    return r;
}

QString Journal() { return QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())); }

// How many runs of the accounting base's update the program's log tells of.
int MisesAJourJournalisees() { return int(Journal().count(QStringLiteral("Mise à jour (d_compta) de la version"))); }

class MAJDossierAnterieur : public ::testing::TestWithParam<CasDossierAnterieur> {};

// The installation's version script of the accounting base, then a dossier of version 1 opened by
// an update run of the program (its own opening of a dossier base, the commons closed): the indexes
// and tables are added, the version is 3, the owed codes stay, nothing is refused or shown. Opened
// again, the update runs nothing: an index dropped meanwhile stays dropped and the log tells of no
// new run.
TEST_P(MAJDossierAnterieur, LOuvertureAjouteLIndexDesEcrituresDuesPuisNeFaitPlusRien)
{
    const CasDossierAnterieur& c = GetParam();
    const bool serveur = c.Lieu == TLieuDossier::SchemaMariaDB;
    std::optional<kwetest::TServeurMariaDB> mariadb;
    if (serveur) {
        KWE_EXIGER_MARIADB(s);
        mariadb = s;
    }
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const kweinstallation::TInstallation installation(racine.path());
    const QString script = QString::fromLatin1(kwetest::ReadFile(installation.RepBase() + QStringLiteral("/DB_D_COMPTA.ver")));
    EXPECT_TRUE(script.contains(QStringLiteral("D_COMPTA=3\r\n#2\r\nEXE=TMajIndexEcrituresDues\r\n#3\r\nEXE=TMajIndexLignesEcriture\r\n"
                                               "EXE=TMajComptesWebDus\r\n")))
        << script.toStdString();

    const QString code = serveur ? QStringLiteral("M%1").arg(QCoreApplication::applicationPid()) : QStringLiteral("D1");
    const QString cabDos = ConcatenerCodeCabDos(QStringLiteral("01"), code);
    const TDescriptionBase ancien = DossierAnterieur(c.Lieu, code);
    std::unique_ptr<kwebases::TBaseConstruite> schema;
    if (serveur) {
        QDir().mkpath(racine.filePath(QStringLiteral("construction")));
        schema = std::make_unique<kwebases::TBaseConstruite>(ancien, kwebases::TMoteurBase::MariaDB,
                                                             racine.filePath(QStringLiteral("construction")), mariadb);
        QDir().mkpath(QDir(installation.RepCompta()).filePath(cabDos));
    } else
        installation.BaseDossier(installation.RepCompta(), cabDos, ancien);
    const QString fichier = QDir(QDir(installation.RepCompta()).filePath(cabDos)).filePath(QStringLiteral("D_COMPTA.MDB"));

    // The program as the workstation starts it for an update run.
    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    KWEParametre::Ajouter(QStringLiteral("/MAJ_AUTONOME"));
    kwetest::RepondeurBoites boites;
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    ASSERT_TRUE(ChargerParametrageCommun());
    if (serveur) {
        const QString adresse = QStringLiteral("%1:%2").arg(mariadb->Hote).arg(mariadb->Port);
        ParametrageCommun().AdrSrvDonnees = adresse;
        ParametrageCommun().AdrSrvDossiers = adresse;
        DataModuleBDDCommun()->CompteSysteme = TKWEConnexionSysteme{mariadb->Utilisateur, mariadb->MotDePasse};
    }
    // The dossier's base as the accounting data module binds it.
    const auto ouvrir = [&] {
        auto base = std::make_unique<TKWEDataBase>();
        base->SetName(QStringLiteral("DatabaseD_COMPTA"));
        base->SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
        base->CreerMoteur(serveur ? tmkMySQL : tmkJet);
        base->NomTableVersion = serveur ? QStringLiteral("VERSION_COMPTA") : QStringLiteral("VERSION");
        EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), code, base.get(), fichier, true));
        return base;
    };
    auto base = ouvrir();
    ASSERT_TRUE(base->Connected()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(serveur, dynamic_cast<TKWEMoteurMySQL*>(base->Moteur()) != nullptr);
    EXPECT_TRUE(KWEBdd::ExisteIndex(base.get(), KTableDuesAnterieur, KIndexDuesAnterieur));
    EXPECT_TRUE(KWEBdd::ExisteIndex(base.get(), QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("ECR_CODE"))) << Journal().toStdString();
    for (const char* i : {"CWD_CODE", "CWD_JETON"})
        EXPECT_TRUE(KWEBdd::ExisteIndex(base.get(), QStringLiteral("COMPTE_WEB_DU"), QString::fromLatin1(i))) << i;
    EXPECT_TRUE(KWEBdd::ExisteTable(base.get(), QStringLiteral("RENUMEROTATION_WEB")));
    EXPECT_EQ(VersionBDD(base.get(), base->NomTableVersion), 3);
    EXPECT_EQ(LireAnterieur(*base, QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE")),
              (QStringList{QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("12")}));
    EXPECT_EQ(MisesAJourJournalisees(), 1) << Journal().toStdString();

    // At version 3, the steps do not run again: the index dropped stays dropped.
    KWEBdd::ExecuterSQL(base.get(), QStringLiteral("DROP INDEX SW_ECR_CODE ON SYNCHRONISATION_WEB"));
    ASSERT_FALSE(KWEBdd::ExisteIndex(base.get(), KTableDuesAnterieur, KIndexDuesAnterieur));
    base->Close();
    base.reset();
    base = ouvrir();
    ASSERT_TRUE(base->Connected());
    EXPECT_FALSE(KWEBdd::ExisteIndex(base.get(), KTableDuesAnterieur, KIndexDuesAnterieur));
    EXPECT_EQ(VersionBDD(base.get(), base->NomTableVersion), 3);
    EXPECT_EQ(MisesAJourJournalisees(), 1);
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    base->Close();
}

INSTANTIATE_TEST_SUITE_P(Dossiers, MAJDossierAnterieur,
                         ::testing::Values(CasDossierAnterieur{"fichier_jet", TLieuDossier::FichierJet},
                                           CasDossierAnterieur{"schema_mariadb", TLieuDossier::SchemaMariaDB}),
                         kwetest::NomDuCas());

}   // namespace
