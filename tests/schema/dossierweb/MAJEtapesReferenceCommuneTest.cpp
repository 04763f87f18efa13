// The common reference data steps on Jet stand-in bases in a temporary commons folder (C_COMMUN
// bound as DB_C_COMMUN, C_COMPTA as DB_C_COMPTA, the base under update through the engine's DAO
// connection), the security grants, and the web copy of the invoice keywords on the private
// MariaDB server.
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/schema/dossierweb/BancEtapesCommunes.h"

#include <QCoreApplication>
#include <mysql.h>

namespace {

// Adds to the common bench what these steps need around them: a log file that can be read back,
// the program folder, and bases kept open under their application names. Two kinds of base are
// bound and released differently: those the fixture owns, in FOuvertes, and the one owned by the
// common data module, tracked by FCommunLie.
class MAJEtapesReferenceCommune : public kwemaj::BancEtapesCommunes {
protected:
    void SetUp() override
    {
        // The parent is set up first because the lines below take their folder from its Base().
        kwemaj::BancEtapesCommunes::SetUp();
        // The log goes to the temporary folder under a fixed name, so Journal reads what the
        // running test wrote and not the log of the program.
        KWELog::CreerFichierLog(Base(QString()), QStringLiteral("erreurs_reference.rpt"));
        ParametrageCommun().RepProgramme = Base(QString());
    }
    // Releases the bound bases in two parts: the data module only if Lier bound its base, then the
    // bases held by FOuvertes, which are destroyed with their pointers.
    void TearDown() override
    {
        // The common data module's own base, bound here, goes with the module.
        if (FCommunLie)
            LibererDataModuleBDDCommun();
        FOuvertes.clear();
    }
    // Binds a base of the commons folder under its application name and keeps it open; DB_C_COMMUN
    // is the common data module's own base.
    void Lier(const QString& Nom, const QString& Fichier)
    {
        // This name needs a branch of its own: code that goes through the common data module uses
        // that module's database object, so a second object with the same name would not serve it.
        if (Nom == QLatin1String("DB_C_COMMUN")) {
            // A plain pointer, because the module keeps ownership; putting it in FOuvertes would
            // destroy it twice.
            TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
            commun->CreerMoteur(tmkJet, Base(Fichier));
            commun->Open();
            FCommunLie = true;
            return;
        }
        // The name and the engine are set before Open, which needs both to know what it opens and
        // under which name it is found.
        auto b = std::make_unique<TKWEDataBase>();
        b->SetDatabaseName(Nom);
        b->CreerMoteur(tmkJet, Base(Fichier));
        b->Open();
        // Moving the pointer into the member keeps the base open after Lier returns; left as a
        // local it would be destroyed here.
        FOuvertes.push_back(std::move(b));
    }
    // Runs a step on the base under update (its DAO connection and the data file of the update).
    static void ExecuterSurBase(TExecuterDB& Etape, const QString& Fichier, const QString& Donnees = QString())
    {
        // The connection and the data file are handed over before Executer, which reads them.
        // Steps that use no data file leave Donnees empty. The step belongs to the caller, so each
        // test chooses between a new object and a reused one.
        Etape.SetDB(TDAODBEngine::OpenDatabase(Fichier));
        Etape.SetDonnees(Donnees);
        Etape.Executer();
    }
    // Returns the log lines of TMajCategorie, cut from the step's name onwards so that whatever
    // the log puts before it does not enter the comparison. The trim also drops the carriage
    // return left by splitting on the line feed.
    QStringList Journal() const
    {
        QFile f(KWELog::ObtenirNomFichierErreurEnCours());
        // With no readable log the list is empty, so a test that expects messages fails on the
        // comparison.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QString& l : AnsiToString(f.readAll()).split(QLatin1Char('\n')))
            if (l.contains(QLatin1String("TMajCategorie")))
                r << l.mid(l.indexOf(QLatin1String("TMajCategorie"))).trimmed();
        return r;
    }
    // Owns the bases bound under a name other than DB_C_COMMUN and keeps them open until TearDown.
    std::vector<std::unique_ptr<TKWEDataBase>> FOuvertes;
    // Set once the module's own base is bound, so that TearDown releases the module only in the
    // tests that used it.
    bool FCommunLie = false;
};

// The roots here are short and those of the data file longer: 601 and 602 are accepted through 60,
// 701 through 70, while 699 and 80 match nothing in their chart.
const char* const KCommunReferenceTest[] = {
    "CREATE TABLE PLAN_REFERENCE (PR_CODE TEXT(3))",
    "CREATE TABLE RACINE_REFERENCE (PR_CODE TEXT(3), RR_RAC TEXT(13), RR_LIB TEXT(50))",
    "INSERT INTO PLAN_REFERENCE VALUES ('PCG')",
    "INSERT INTO PLAN_REFERENCE VALUES ('AGR')",
    "INSERT INTO RACINE_REFERENCE VALUES ('PCG', '60', 'Achats')",
    "INSERT INTO RACINE_REFERENCE VALUES ('PCG', '61', 'Services')",
    "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '70', 'Ventes')",
};
// Holds one category with no roots and one with roots, because the step treats them differently.
// The ceilings cover the single date 2017-01-01 and MIRF is empty, which leaves the later steps
// something to add.
const char* const KComptaReferenceTest[] = {
    "CREATE TABLE CATEGORIE (CAT_CODE COUNTER, CAT_LIB TEXT(50), CAT_RACINES MEMO, PR_CODE TEXT(3))",
    "INSERT INTO CATEGORIE (CAT_LIB, CAT_RACINES, PR_CODE) VALUES ('Vide', '', 'PCG')",
    "INSERT INTO CATEGORIE (CAT_LIB, CAT_RACINES, PR_CODE) VALUES ('Ventes', '7', 'AGR')",
    "CREATE TABLE PLAFOND_CO2 (PLC_DATE DATETIME, PLC_TX_CO2 INTEGER, PLC_MONTANT INTEGER)",
    "INSERT INTO PLAFOND_CO2 VALUES (#2017-01-01#, -1, 30000)",
    "INSERT INTO PLAFOND_CO2 VALUES (#2017-01-01#, 19, 20300)",
    "INSERT INTO PLAFOND_CO2 VALUES (#2017-01-01#, 59, 18300)",
    "INSERT INTO PLAFOND_CO2 VALUES (#2017-01-01#, 155, 9900)",
    "CREATE TABLE MIRF (MI_TYPE TEXT(10), MI_VALEUR TEXT(50))",
    "CREATE INDEX MI_TYPE_VALEUR ON MIRF (MI_TYPE, MI_VALEUR)",
};

// Feeds one data file holding valid, partly valid and unusable lines, then checks both the table
// and the log. A second file without the section checks the error.
TEST_F(MAJEtapesReferenceCommune, TheCategoriesKeepTheRootsOfTheirChartAndLogTheOthers)
{
    Creer(QStringLiteral("C_COMMUN.MDB"), {KCommunReferenceTest}, {std::size(KCommunReferenceTest)});
    Creer(QStringLiteral("C_COMPTA.MDB"), {KComptaReferenceTest}, {std::size(KComptaReferenceTest)});
    Lier(QStringLiteral("DB_C_COMMUN"), QStringLiteral("C_COMMUN.MDB"));
    // The section title is in lower case and is still found; the line starting with ";" and the
    // blank one are skipped. Inconnu names a chart that does not exist, Courte lacks its third
    // field, and Apres stands after the next section title: none of the three may reach the table.
    Ecrire(QStringLiteral("donnees.ver"),
           QStringLiteral("@AUTRE\n-\nX\n@categorie\n-\n; the categories\n\nCAT_LIB;CAT_RACINES;PR_CODE\n"
                          "Achats;\"601,602,699\";PCG\nInconnu;70;XXX\nVide;60;PCG\nVentes;\"701,80\";AGR\nCourte;60\n@SUITE\n"
                          "Apres;60;PCG\n"));
    TMajCategorie etape;
    ExecuterSurBase(etape, Base(QStringLiteral("C_COMPTA.MDB")), Base(QStringLiteral("donnees.ver")));
    // Achats is new, takes the next code, and loses 699 from "601,602,699". Ventes exists with
    // roots, so its 7 is replaced by 701, with 80 dropped. Vide exists with empty roots and stays
    // empty although the file offers 60.
    EXPECT_EQ(Lire(QStringLiteral("C_COMPTA.MDB"), QStringLiteral("SELECT CAT_LIB, CAT_RACINES, PR_CODE FROM CATEGORIE ORDER BY CAT_CODE")),
              (QStringList{QStringLiteral("Vide||PCG"), QStringLiteral("Ventes|701|AGR"), QStringLiteral("Achats|601,602|PCG")}));
    // One line per root refused, in file order. The categories left out altogether produce no line
    // here.
    EXPECT_EQ(Journal(), (QStringList{
                             QStringLiteral("TMajCategorie : Racine \"699\" non trouvée pour la catégorie \"Achats\" dans le plan de référence \"PCG\""),
                             QStringLiteral("TMajCategorie : Racine \"80\" non trouvée pour la catégorie \"Ventes\" dans le plan de référence \"AGR\"")}));

    // A data file without the section.
    Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@AUTRE\n-\nX\n"));
    TMajCategorie sansSection;
    try {
        ExecuterSurBase(sansSection, Base(QStringLiteral("C_COMPTA.MDB")), Base(QStringLiteral("donnees.ver")));
        // Reached only if no error was raised, so a missing section that went unnoticed would fail
        // the test.
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        // The message gives the section name in capitals, and the comparison covers the whole
        // text.
        EXPECT_EQ(e.Message(), QStringLiteral("Section \"CATEGORIE\" non trouvée !"));
    }
}

// Two steps that fill in missing data under different rules: the ceilings may be run again over
// existing rows, while the keywords are imported only when their table is empty.
TEST_F(MAJEtapesReferenceCommune, TheCeilingsAndKeywordsAreAddedOnlyWhereMissing)
{
    Creer(QStringLiteral("C_COMPTA.MDB"), {KComptaReferenceTest}, {std::size(KComptaReferenceTest)});
    // TMajPlafond and TMajMirf are run by class name and get no connection from the test, so the
    // base has to be bound under its application name first.
    Lier(QStringLiteral("DB_C_COMPTA"), QStringLiteral("C_COMPTA.MDB"));
    const QString c = QStringLiteral("C_COMPTA.MDB");
    Executer("TMajPlafond");
    Executer("TMajPlafond");
    // The 4 seeded rows plus 16 added ones make 20. After two runs, a step that did not look for
    // existing rows would give a higher number.
    EXPECT_EQ(Lire(c, QStringLiteral("SELECT COUNT(*) FROM PLAFOND_CO2")), QStringList{QStringLiteral("20")});
    // The upper threshold for 2021 is 130, where the seeded rows of 2017 have 155: the rows of a
    // later date are not plain copies of the first ones.
    EXPECT_EQ(Lire(c, QStringLiteral("SELECT PLC_TX_CO2, PLC_MONTANT FROM PLAFOND_CO2 WHERE PLC_DATE = #2021-01-01# ORDER BY PLC_TX_CO2")),
              (QStringList{QStringLiteral("-1|30000"), QStringLiteral("19|20300"), QStringLiteral("59|18300"), QStringLiteral("130|9900")}));

    // The part of the file name after "MIRF_" becomes MI_TYPE, and each line a value. The second
    // and third lines differ only in case.
    Ecrire(QStringLiteral("MIRF_AVOIR"), QStringLiteral("note de crédit\nAvoir\nAVOIR\n"));
    Ecrire(QStringLiteral("MIRF_TVA"), QStringLiteral("T.V.A.\n"), false);
    Executer("TMajMirf");
    const QString mirf = QStringLiteral("SELECT MI_TYPE, MI_VALEUR FROM MIRF");
    // AVOIR is dropped as a duplicate of Avoir, so 4 lines give 3 rows. The query has no ORDER BY:
    // the list also fixes the order in which the rows come back, Avoir before the line that
    // precedes it in the file.
    EXPECT_EQ(Lire(c, mirf), (QStringList{QStringLiteral("AVOIR|Avoir"), QStringLiteral("AVOIR|note de crédit"),
                                          QStringLiteral("TVA|T.V.A.")}));
    // A table holding a row, even of another type, is left alone.
    Ecrire(QStringLiteral("MIRF_HT"), QStringLiteral("HT\n"));
    Executer("TMajMirf");
    // The HT file is new and its type is not in the table, yet the number stays at 3: the step
    // looks at whether the table is empty, not at which types it holds.
    EXPECT_EQ(Lire(c, mirf).size(), 3);
}

// Runs the four grant steps in a row on one table and then the first again, so the final rows show
// both the grants and the absence of duplicates.
TEST_F(MAJEtapesReferenceCommune, NewFunctionsAreGrantedToTheProfilesHoldingTheirParent)
{
    // P1 already holds CGAS, which must not be granted twice; P2 holds the parent QGEN alone; P3
    // holds the parent TDOS. ADMI and RIEN hold a parent as well, but are profiles that must
    // receive nothing.
    static const char* const KSecurite[] = {
        "CREATE TABLE SECURITE_FONCTION (SECU_CODE TEXT(10), FONC_CODE TEXT(4))",
        "INSERT INTO SECURITE_FONCTION VALUES ('P1', 'QGEN')", "INSERT INTO SECURITE_FONCTION VALUES ('P1', 'CGAS')",
        "INSERT INTO SECURITE_FONCTION VALUES ('P2', 'QGEN')", "INSERT INTO SECURITE_FONCTION VALUES ('ADMI', 'QGEN')",
        "INSERT INTO SECURITE_FONCTION VALUES ('RIEN', 'TDOS')", "INSERT INTO SECURITE_FONCTION VALUES ('P3', 'TDOS')",
    };
    Creer(QStringLiteral("C_COMMUN.MDB"), {KSecurite}, {std::size(KSecurite)});
    for (const char* etape : {"TMajSecuriteFonctionQGEN", "TMajSecuriteFonctionTDAS", "TMajSecuriteFonctionTDBQ",
                              "TMajSecuriteFonctionCVAL", "TMajSecuriteFonctionQGEN"})
        Executer(etape);
    // Six rows become 15: P1 gains 3, P2 gains 4 because it lacked CGAS, and P3 gains 2. ADMI and
    // RIEN keep their single row, and P1 has CGAS once.
    EXPECT_EQ(Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT SECU_CODE, FONC_CODE FROM SECURITE_FONCTION ORDER BY "
                                                                  "SECU_CODE, FONC_CODE")),
              (QStringList{QStringLiteral("ADMI|QGEN"), QStringLiteral("P1|CDDI"), QStringLiteral("P1|CGAS"), QStringLiteral("P1|CGIM"),
                           QStringLiteral("P1|QGEN"), QStringLiteral("P1|TDAS"), QStringLiteral("P2|CDDI"), QStringLiteral("P2|CGAS"),
                           QStringLiteral("P2|CGIM"), QStringLiteral("P2|QGEN"), QStringLiteral("P2|TDAS"), QStringLiteral("P3|TDAS"),
                           QStringLiteral("P3|TDBQ"), QStringLiteral("P3|TDOS"), QStringLiteral("RIEN|TDOS")}));
    // Five runs give five bindings, including the repeated step that had nothing left to grant.
    EXPECT_EQ(Liaisons.size(), 5);
    for (const QString& l : Liaisons)
        EXPECT_EQ(l, QStringLiteral("DB_MAJ_C_COMMUN|") + Base(QStringLiteral("C_COMMUN.MDB")));
}

// A firm working with the client service whose program declared no web base: each copying step
// says in one line that its copy is not made; for another firm nothing is said.
TEST_F(MAJEtapesReferenceCommune, WithoutAWebBaseDeclaredEachCopyingStepSaysItsCopyIsNotMade)
{
    Creer(QStringLiteral("C_COMMUN.MDB"), {KCommunReferenceTest}, {std::size(KCommunReferenceTest)});
    Creer(QStringLiteral("C_COMPTA.MDB"), {KComptaReferenceTest}, {std::size(KComptaReferenceTest)});
    Lier(QStringLiteral("DB_C_COMMUN"), QStringLiteral("C_COMMUN.MDB"));
    Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@CATEGORIE\n-\nCAT_LIB;CAT_RACINES;PR_CODE\nAchats;60;PCG\n"));
    // Declaring an empty function removes the web base and returns the former declaration, which
    // is kept so that it can be put back below. The declaration is shared by the whole program,
    // not held by the fixture.
    const TBaseWebComptaCommune declaree = DeclarerBaseWebComptaCommune({});
    const QString serveur = ParametrageCommun().OxaClientSQLServeur;
    // Unlike Journal, takes the step's name and keeps only its lines about the web copy, so
    // messages about refused roots cannot upset the count.
    const auto lignes = [](const char* Etape) {
        QFile f(KWELog::ObtenirNomFichierErreurEnCours());
        QStringList r;
        if (f.open(QIODevice::ReadOnly))
            for (const QString& l : AnsiToString(f.readAll()).split(QLatin1Char('\n')))
                if (l.contains(QLatin1String(Etape) + QStringLiteral(" : copie web")))
                    r << l.mid(l.indexOf(QLatin1String(Etape))).trimmed();
        return r;
    };
    // Builds new step objects at each call, so the second pass, for a client-service firm,
    // inherits nothing from the first.
    const auto executer = [this] {
        TMajMirfMySQL mirf;
        ExecuterSurBase(mirf, Base(QStringLiteral("C_COMPTA.MDB")));
        TMajCategorie categories;
        ExecuterSurBase(categories, Base(QStringLiteral("C_COMPTA.MDB")), Base(QStringLiteral("donnees.ver")));
    };
    // Not a client-service firm: no copy, nothing said.
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('N');
    executer();
    // Read before the second pass because the log only grows: an unwanted line written for the
    // other firm would later be mistaken for an expected one.
    EXPECT_EQ(lignes("TMajMirfMySQL"), QStringList());
    EXPECT_EQ(lignes("TMajCategorie"), QStringList());
    // A client-service firm.
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
    // The firm's flag and a server name are both set, so the missing declaration is the only thing
    // that can prevent the copy.
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("127.0.0.1");
    executer();
    // The flag, the server name and the declaration are restored before the checks, so that later
    // tests in the same process find the shared settings as they were.
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('N');
    ParametrageCommun().OxaClientSQLServeur = serveur;
    DeclarerBaseWebComptaCommune(declaree);
    // A single line is expected although two passes were made, which confirms that the first one
    // stayed silent.
    EXPECT_EQ(lignes("TMajMirfMySQL"),
              QStringList{QStringLiteral("TMajMirfMySQL : copie web de la table \"mirf\" non effectuée, aucune base web de la comptabilité n'est déclarée.")});
    EXPECT_EQ(lignes("TMajCategorie"),
              QStringList{QStringLiteral("TMajCategorie : copie web de la table \"categorie\" non effectuée, aucune base web de la comptabilité n'est déclarée.")});
}

// Checks the copies on a real server, reading them through a raw client connection so that the
// result does not depend on the data layer that wrote them. The keywords come first, then the
// categories, in one schema.
TEST_F(MAJEtapesReferenceCommune, TheWebCopiesOfKeywordsAndCategoriesAreRebuiltForAClientServiceFirm)
{
    KWE_EXIGER_MARIADB(serveur);
    // The MySQL engine has to be registered before CreerMoteur(tmkMySQL) can be asked for one.
    EnregistrerMoteurMySQL();
    Creer(QStringLiteral("C_COMPTA.MDB"), {KComptaReferenceTest}, {std::size(KComptaReferenceTest)});
    Lier(QStringLiteral("DB_C_COMPTA"), QStringLiteral("C_COMPTA.MDB"));
    // The value gathers what a MySQL literal must escape: double quotes, an apostrophe (doubled
    // for Jet) and a final backslash, which unescaped would swallow the closing quote. The letter
    // ° adds a character outside ASCII.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"), QStringLiteral("INSERT INTO MIRF VALUES ('AVOIR', 'Note \"n°\" d''avoir \\')"));
    // The web copy on a schema of its own.
    const QString schema = QStringLiteral("mirf46_%1").arg(QCoreApplication::applicationPid());
    MYSQL* brute = mysql_init(nullptr);
    // The character set is an option of the connection to come, so it is set before
    // mysql_real_connect; brut sends and reads UTF-8.
    mysql_options(brute, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    ASSERT_TRUE(mysql_real_connect(brute, serveur.Hote.toUtf8().constData(), serveur.Utilisateur.toUtf8().constData(),
                                   serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(serveur.Port), nullptr, 0));
    // Returns the last column of each row, which serves single-column queries and SHOW CREATE
    // TABLE alike, where the statement follows the table's name. A command without a result set
    // gives an empty list.
    const auto brut = [&](const QString& Sql) {
        EXPECT_EQ(mysql_query(brute, Sql.toUtf8().constData()), 0) << mysql_error(brute);
        QStringList r;
        if (MYSQL_RES* res = mysql_store_result(brute)) {
            while (MYSQL_ROW l = mysql_fetch_row(res))
                r << QString::fromUtf8(l[mysql_num_fields(res) - 1]);
            mysql_free_result(res);
        }
        return r;
    };
    brut(QStringLiteral("DROP DATABASE IF EXISTS ") + schema);
    // The schema defaults to latin1, which the collations checked below belong to. The process
    // number in its name keeps two simultaneous runs apart.
    brut(QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(schema));
    auto web = std::make_unique<TKWEDataBase>();
    web->SetDatabaseName(QStringLiteral("DB_C_COMPTA_WEB_TEST"));
    web->CreerMoteur(tmkMySQL);
    TParametresMoteur p;
    p.Host = serveur.Hote;
    p.Port = serveur.Port;
    p.NomBaseDeDonnees = schema;
    p.NomUtilisateur = serveur.Utilisateur;
    p.MotDePasse = serveur.MotDePasse;
    // The parameters must be in place before Open, which connects with them.
    web->Moteur()->Configurer(p);
    web->Open();
    // The declared function hands out the address only; the test keeps ownership, so web has to
    // live as long as steps may ask for the copy.
    DeclarerBaseWebComptaCommune([&] { return web.get(); });

    // Not a client-service firm: no copy.
    TMajMirfMySQL sansService;
    ExecuterSurBase(sansService, Base(QStringLiteral("C_COMPTA.MDB")));
    // A declared web base is not enough: without the firm's flag the schema stays without a single
    // table.
    EXPECT_EQ(brut(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'").arg(schema)),
              QStringList{QStringLiteral("0")});

    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
    ParametrageCommun().OxaClientSQLServeur = serveur.Hote;
    TMajMirfMySQL etape;
    ExecuterSurBase(etape, Base(QStringLiteral("C_COMPTA.MDB")));
    // The filter on COLLATION_NAME leaves out the columns that hold no text, such as MI_ID. A _bin
    // collation compares by character code, so keywords differing in case or accent stay distinct
    // on the server.
    EXPECT_EQ(brut(QStringLiteral("SELECT CONCAT(COLUMN_NAME, ' ', COLLATION_NAME) FROM information_schema.COLUMNS WHERE "
                                  "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'mirf' AND COLLATION_NAME IS NOT NULL ORDER BY COLUMN_NAME")
                       .arg(schema)),
              (QStringList{QStringLiteral("MI_TYPE latin1_bin"), QStringLiteral("MI_VALEUR latin1_bin")}));
    // value(0) gives an empty string if no row came back, so the checks below fail with a message
    // and do not read past the end of the list.
    const QString creation = brut(QStringLiteral("SHOW CREATE TABLE %1.mirf").arg(schema)).value(0);
    EXPECT_TRUE(creation.contains(QLatin1String("UNIQUE KEY `MI_ID_UNIQUE` (`MI_ID`)"))) << creation.toStdString();
    EXPECT_TRUE(creation.contains(QLatin1String("ENGINE=MyISAM"))) << creation.toStdString();
    // MIRF held only the row inserted above, and it must arrive with its quotes, single apostrophe
    // and final backslash unchanged.
    EXPECT_EQ(brut(QStringLiteral("SELECT MI_VALEUR FROM %1.mirf").arg(schema)), QStringList{QStringLiteral("Note \"n°\" d'avoir \\")});
    // The categories: the web table rebuilt with the rows of the base under update.
    Creer(QStringLiteral("C_COMMUN.MDB"), {KCommunReferenceTest}, {std::size(KCommunReferenceTest)});
    Lier(QStringLiteral("DB_C_COMMUN"), QStringLiteral("C_COMMUN.MDB"));
    // In a quoted field a doubled quote stands for one, so the label read is Frais "divers"; the
    // quotes around 601,602 only enclose the field.
    Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@CATEGORIE\n-\nCAT_LIB;CAT_RACINES;PR_CODE\n\"Frais \"\"divers\"\"\";\"601,602\";PCG\n"));
    TMajCategorie categories;
    ExecuterSurBase(categories, Base(QStringLiteral("C_COMPTA.MDB")), Base(QStringLiteral("donnees.ver")));
    // The web table receives the whole local table, not just the imported line: Vide and Ventes,
    // absent from the data file, are there with their codes and unchanged roots, followed by the
    // new category as code 3.
    EXPECT_EQ(brut(QStringLiteral("SELECT CONCAT(CAT_CODE, '|', CAT_LIB, '|', CAT_RACINES, '|', PR_CODE) FROM %1.categorie "
                                  "ORDER BY CAT_CODE")
                       .arg(schema)),
              (QStringList{QStringLiteral("1|Vide||PCG"), QStringLiteral("2|Ventes|7|AGR"),
                           QStringLiteral("3|Frais \"divers\"|601,602|PCG")}));
    EXPECT_TRUE(brut(QStringLiteral("SHOW CREATE TABLE %1.categorie").arg(schema)).value(0).contains(QLatin1String("KEY `CAT_LIB` (`CAT_LIB`)")));
    // The data layer's connection is closed before its schema is dropped, and the raw connection
    // last, since it sends the DROP.
    web.reset();
    brut(QStringLiteral("DROP DATABASE IF EXISTS ") + schema);
    mysql_close(brute);
}

// Steps are found by a text name at run time, so the compiler cannot notice a class left
// undeclared or misspelled; this test does. It creates the steps without running them and
// therefore needs no base.
TEST(MAJEtapesDossierWeb, EveryStepClassResolvesByName)
{
    // Called here as well because this test has no fixture and cannot rely on another test having
    // declared the steps.
    DeclarerMiseAJourBaseSchema();
    for (const char* nom : {"TMajCategorie", "TMajPlafond", "TMajMirf", "TMajMirfMySQL", "TMajSecuriteFonctionQGEN",
                            "TMajSecuriteFonctionTDAS", "TMajSecuriteFonctionTDBQ", "TMajSecuriteFonctionCVAL", "TMajRacineRefAGR",
                            "TMajSupprFicKWE", "TMajMenuComplementaireNivCommun", "TMajRacineReferenceNPC", "TMajORI_NPC"})
        EXPECT_NE(TExecuter::Creer(QLatin1String(nom)), nullptr) << nom;
}

}   // namespace
