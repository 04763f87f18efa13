// The technical tables of a server schema on the private MariaDB server: each created once, with
// the statement of the system, the description file stored as it stands; refused on another
// engine; and the schema cache answering from memory once a table has been read.
#include "tests/data/BaseDeclaree.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/data/MoteurEnregistreur.h"
#include "core/U_EGestion.h"
#include "data/mysql/U_InfoSchemaMySQL.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include <QCoreApplication>
#include <QFile>

using namespace reglestest;

namespace {

// The MySQL engine, noting what it is given to run.
class TMoteurMySQLEspion : public TKWEMoteurMySQL {
public:
    // Statements given to EnvoyerRequete and those given to Executer are kept in two lists. The
    // tests rely on the split: creations are looked for in the first, and the lookups that precede
    // them in the second.
    QStringList Envoyees;
    QStringList Executees;
    // The statement is noted before it is passed on, so it is in the list even if the server
    // refuses it.
    void EnvoyerRequete(const QString& Requete) override
    {
        Envoyees << Requete;
        TKWEMoteurMySQL::EnvoyerRequete(Requete);
    }
    // The using declaration after this method keeps the other Executer overloads of the base class
    // callable; the override alone would hide them.
    int Executer(const QString& Requete) override
    {
        Executees << Requete;
        return TKWEMoteurMySQL::Executer(Requete);
    }
    using TKWEMoteurMySQL::Executer;
};

// Runs the creation calls through the spying engine on a schema made for the test, then checks
// them from two sides: the statements noted by Moteur, and the state of the server read through
// Schema. The Schema object has no link to Moteur, so its own queries never appear in the noted
// lists.
class TablesTechniques : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a server the test is skipped at this point and the members below stay empty.
        // TearDown still works then, since resetting an empty pointer does nothing.
        KWE_EXIGER_MARIADB(serveur);
        // The process id in the name keeps test programs running at the same time out of each
        // other's schema.
        Schema = std::make_unique<TSchemaMariaDB>(serveur, QStringLiteral("kwe_technique_%1").arg(QCoreApplication::applicationPid()));
        InitialiserKWEBdd();
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_TECH.STRUCT"),
                           StructureDe({{"ECRITURE", "ECR_CODE", "ECR_CODE:L ECR_LIB:T"}}));
        Base = std::make_unique<TKWEDataBase>();
        Base->SetDatabaseName(QStringLiteral("DB_TECH"));
        Base->SetRepertoireStructure(Dossier.path());
        TParametresMoteur p;
        p.Host = serveur.Hote;
        p.Port = serveur.Port;
        p.NomUtilisateur = serveur.Utilisateur;
        p.MotDePasse = serveur.MotDePasse;
        p.NomBaseDeDonnees = Schema->Nom();
        // The address and the schema name must be set before Open, which uses the engine to
        // connect.
        Moteur.Configurer(p);
        Base->SetMoteur(&Moteur);
        Base->Open();
    }
    void TearDown() override
    {
        // The base is released before the schema object it was opened on.
        Base.reset();
        Schema.reset();
    }
    // Filters the sent statements on their first word, so other statements sent while a table is
    // being filled do not count as creations.
    QStringList Creations() const
    {
        QStringList r;
        for (const QString& e : Moteur.Envoyees)
            if (e.startsWith(QLatin1String("CREATE")))
                r << e;
        return r;
    }
    QStringList Colonnes(const QString& Table)
    {
        // Each row comes back as its values joined by a bar, such as "VER_NUM|int(11)". Sorting on
        // ORDINAL_POSITION makes the comparison cover the column order too.
        return Schema->Lire(QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                           "TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' ORDER BY ORDINAL_POSITION")
                                .arg(Schema->Nom(), Table));
    }

    QTemporaryDir Dossier;
    std::unique_ptr<TSchemaMariaDB> Schema;
    TMoteurMySQLEspion Moteur;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(TablesTechniques, ParametreCreeeUneSeuleFois)
{
    KWEGestionBddSQL::CreerTableParametre(Base.get());
    // The repeated call is the subject of the test. The creation text says IF NOT EXISTS, so the
    // server would accept it twice; only the count of sent statements shows that it was not sent
    // again.
    KWEGestionBddSQL::CreerTableParametre(Base.get());
    EXPECT_EQ(Creations(), QStringList({KWEGestionBddSQL::SQLCreationParametre()}));
    // Two identical lookups, one for each call: existence is asked of the server every time and is
    // not remembered.
    EXPECT_EQ(Moteur.Executees,
              QStringList(2, QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = \"%1\" AND "
                                            "TABLE_NAME = \"parametre\"")
                                 .arg(Schema->Nom())));
    EXPECT_EQ(Colonnes(QStringLiteral("parametre")),
              QStringList({"PAR_ID|int(10) unsigned", "PAR_SECTION|varchar(100)", "PAR_ENTREE|varchar(100)",
                           "PAR_VAL|varchar(100)", "PAR_MEMO|longtext", "SOC_CODE|varchar(100)", "COL_CODE|varchar(100)"}));
}

TEST_F(TablesTechniques, ModeleEtVersion)
{
    KWEGestionBddSQL::CreerTableModeleParam(Base.get());
    KWEGestionBddSQL::CreerTableVersion(Base.get(), QStringLiteral("VERSION_COMPTA"));
    KWEGestionBddSQL::CreerTableModeleParam(Base.get());
    KWEGestionBddSQL::CreerTableVersion(Base.get(), QStringLiteral("VERSION_COMPTA"));
    EXPECT_EQ(Creations().size(), 2);
    // The table was created as VERSION_COMPTA and is looked up here in lower case.
    EXPECT_EQ(Colonnes(QStringLiteral("version_compta")), QStringList({"VER_NUM|int(11)"}));
    // AUTO_INCREMENT is the next number the server will give, so 2 is expected right after
    // creation. The collation is the server's default for latin1, which the table takes without
    // naming it.
    EXPECT_EQ(Schema->Lire(QStringLiteral("SELECT ENGINE, AUTO_INCREMENT, TABLE_COLLATION FROM INFORMATION_SCHEMA.TABLES "
                                          "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'modele_param'")
                               .arg(Schema->Nom())),
              QStringList({"MyISAM|2|latin1_swedish_ci"}));
    // STATISTICS has one row for each column of an index, hence DISTINCT to get each name once.
    EXPECT_EQ(Schema->Lire(QStringLiteral("SELECT DISTINCT INDEX_NAME FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA "
                                          "= '%1' AND TABLE_NAME = 'modele_param' ORDER BY INDEX_NAME")
                               .arg(Schema->Nom())),
              QStringList({"INDEX1", "MPAR_SECTION", "PRIMARY"}));
}

// The file's quotes, backslashes and accents reach the table as they are.
TEST_F(TablesTechniques, DescriptionStockeeTelleQuelle)
{
    const QString fichier = Dossier.path() + QStringLiteral("/compta.ini");
    // The letter c is written \x63 because a hexadecimal escape takes in every hexadecimal digit
    // that follows: \xE9 followed by a plain c would be read as one longer escape.
    const QByteArray contenu = "[Tables]\r\nECRITURE=\"\xE9\x63ritures\" \\ 'x'\r\nFin\r\n";
    kwetest::WriteFile(fichier, contenu);
    KWEGestionBddSQL::CreerTableDescription(Base.get(), fichier);
    KWEGestionBddSQL::CreerTableDescription(Base.get(), fichier);
    EXPECT_EQ(Creations(), QStringList({KWEGestionBddSQL::SQLCreationDescription()}));
    // The blob holds the file's bytes.
    EXPECT_EQ(Schema->Lire(QStringLiteral("SELECT DESC_ID, HEX(DESC_BLOB) FROM description")),
              QStringList({QStringLiteral("1|") + QString::fromLatin1(contenu.toHex().toUpper())}));
}

TEST_F(TablesTechniques, FichierDeDescriptionAbsent)
{
    try {
        KWEGestionBddSQL::CreerTableDescription(Base.get(), QStringLiteral("/nulle/part/compta.ini"));
        FAIL();
    } catch (const EGestion& e) {
        // The failure comes as EGestion and not as the data layer's own exception, and the message
        // quotes the path as given.
        EXPECT_EQ(e.Message(), QStringLiteral("Fichier \"/nulle/part/compta.ini\" non trouvé !"));
    }
    // The file is checked first: not even the lookup for an existing table has been run.
    EXPECT_TRUE(Moteur.Executees.isEmpty());
}

TEST_F(TablesTechniques, NomDeTableRefuseAvantLeServeur)
{
    // Table names are written between backticks in the creation text, so a backtick inside the
    // name would end it early. Such a name is refused before a statement is built.
    EXPECT_THROW(KWEGestionBddSQL::CreerTableVersion(Base.get(), QStringLiteral("V` (x int); DROP TABLE y; --")),
                 TKWEDALException);
    EXPECT_TRUE(Moteur.Executees.isEmpty());
    // Both lists are empty even though SetUp has opened the base, so opening adds nothing to them
    // and the check covers the call alone.
    EXPECT_TRUE(Moteur.Envoyees.isEmpty());
}

// ---- The schema cache on the server ----

TEST_F(TablesTechniques, CacheDuSchema)
{
    // Created behind the engine's back through Schema, so that the cache has to learn of the table
    // from the server.
    Schema->Brut(QStringLiteral("CREATE TABLE ECRITURE (ECR_CODE INT NOT NULL PRIMARY KEY, ECR_LIB VARCHAR(35), "
                                "KEY IDX_LIB (ECR_LIB))"));
    TInfoSchemaMySQL cache(Base.get());
    // Despite its name, the call answers true when the column exists. Table and column names match
    // in either case.
    EXPECT_TRUE(cache.AjouterChampMySQLNonExiste(QStringLiteral("Ecriture"), QStringLiteral("ecr_lib")));
    EXPECT_EQ(cache.LongueurChampMySQL(QStringLiteral("ECRITURE"), QStringLiteral("ECR_LIB")), 35);
    EXPECT_TRUE(cache.AjouterIndexMySQLNonExiste(QStringLiteral("ECRITURE"), QStringLiteral("idx_lib")));
    // The primary key counts as an index, under the name PRIMARY.
    EXPECT_TRUE(cache.AjouterIndexMySQLNonExiste(QStringLiteral("ECRITURE"), QStringLiteral("PRIMARY")));
    // Added on the server afterwards: unknown to the cache, which asks nothing more.
    Schema->Brut(QStringLiteral("ALTER TABLE ECRITURE ADD ECR_NEW INT, ADD KEY IDX_NEW (ECR_NEW)"));
    // The columns and indexes of ECRITURE were read by the earlier questions, and this object goes
    // on answering from that reading. Code that alters a table cannot count on the same cache to
    // see the change.
    EXPECT_FALSE(cache.AjouterChampMySQLNonExiste(QStringLiteral("ECRITURE"), QStringLiteral("ECR_NEW")));
    EXPECT_FALSE(cache.AjouterIndexMySQLNonExiste(QStringLiteral("ECRITURE"), QStringLiteral("IDX_NEW")));
}

// ---- Other engines ----

struct CasRefus {
    std::string Nom;
    // The four creation calls take different arguments; wrapping each in a function of the base
    // alone lets one test body run them all.
    std::function<void(TKWEDataBase*)> Creer;
    QString Message;
};
KWE_CAS_NOMME(CasRefus, Nom)

class TablesTechniquesAutreMoteur : public daltest::BaseTest, public ::testing::WithParamInterface<CasRefus> {};

TEST_P(TablesTechniquesAutreMoteur, Refusees)
{
    try {
        GetParam().Creer(Base.get());
        FAIL();
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), GetParam().Message);
    }
    // The recording engine's journal is empty, so the refusal depends on the kind of engine and is
    // made before anything is sent to it.
    EXPECT_TRUE(Moteur->Journal.isEmpty());
}

// The description case adds the file name in brackets to the common text. That file is not written
// by the test, yet the message is about the engine, so the engine is checked before the file. The
// version case shows the table name exactly as passed.
INSTANTIATE_TEST_SUITE_P(
    Tables, TablesTechniquesAutreMoteur,
    ::testing::Values(
        CasRefus{"Description", [](TKWEDataBase* b) { KWEGestionBddSQL::CreerTableDescription(b, QStringLiteral("compta.ini")); },
                 QStringLiteral("Création de la table \"description\" impossible !\r\nLe moteur ne correspond pas à un "
                                "moteur SQL (compta.ini).")},
        CasRefus{"Parametre", [](TKWEDataBase* b) { KWEGestionBddSQL::CreerTableParametre(b); },
                 QStringLiteral("Création de la table \"parametre\" impossible !\r\nLe moteur ne correspond pas à un "
                                "moteur SQL.")},
        CasRefus{"ModeleParam", [](TKWEDataBase* b) { KWEGestionBddSQL::CreerTableModeleParam(b); },
                 QStringLiteral("Création de la table \"modele_param\" impossible !\r\nLe moteur ne correspond pas à un "
                                "moteur SQL.")},
        CasRefus{"Version", [](TKWEDataBase* b) { KWEGestionBddSQL::CreerTableVersion(b, QStringLiteral("VERSION_PAIE2024")); },
                 QStringLiteral("Création de la table \"VERSION_PAIE2024\" impossible !\r\nLe moteur ne correspond pas à "
                                "un moteur SQL.")}),
    daltest::NomDuCas());

// The tests above compare what was sent with these same functions, so a changed text would still
// pass there. Here the texts are written out in full, and a change to one has to be deliberate.
TEST(TextesDeCreation, TelsQueLeServeurLesRecoit)
{
    EXPECT_EQ(KWEGestionBddSQL::SQLCreationDescription(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS `description` (`DESC_ID` int(11) NOT NULL AUTO_INCREMENT,`DESC_BLOB` "
                             "longblob,PRIMARY KEY (`DESC_ID`)) ENGINE=MyISAM DEFAULT CHARSET=latin1;"));
    // The table name goes between the backticks with its case kept, and the rest of the text is
    // fixed.
    EXPECT_EQ(KWEGestionBddSQL::SQLCreationVersion(QStringLiteral("VERSION_COMPTA")),
              QStringLiteral("CREATE TABLE IF NOT EXISTS `VERSION_COMPTA` (`VER_NUM` int(11) DEFAULT '0',UNIQUE KEY `VER_NUM` "
                             "(`VER_NUM`)) ENGINE=MyISAM DEFAULT CHARSET=latin1;"));
}

}   // namespace
