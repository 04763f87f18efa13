// The web-service engine against the loopback stand-in of the remote data service (HTTP and
// HTTPS): a base opened from its address through the engine registry, queries and live queries
// that read, insert and get their counters back, blocks, failures the caller sees, single records
// and reference rows, and the dialect's literals.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/noyau/U_KWEQuery.h"

#include "core/U_KWELog.h"
#include "core/U_WebPostService_ErreurServeur.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "tests/fixtures/PairServiceDonnees.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using kwetest::PairServiceDonnees;
using kwetest::TPanne;

namespace {

const QString KCleConnexionMoteurWebService = QStringLiteral("0F1E2D3C-4B5A-69");
const QString KCleFixeMoteurWebService = QStringLiteral("!Qv_Hastre_$8461");

// Takes the place of the server-error dialog. It answers at once, so no test can block on a
// window. The counter is static because the registered factory builds a new object for each
// dialog; Preparer sets it back to zero.
struct DialogueCompte : IFormErreurServeur {
    inline static int Affichages = 0;
    int ShowModal() override { ++Affichages; return 2; }
    void Reinitialiser() override {}
    int NbEssai() const override { return 1; }
    int MaxEssais() const override { return 5; }
    void SetMaxEssais(int) override {}
};

// A table of the base without a statement, for the engine's record operations.
class TableSalarie : public TKWEDataSet {
public:
    // The engine's record operations take the table name from here, since this dataset has no SQL
    // text. The argument is ignored: the name is the same for both values.
    QString NomTable(bool) const override { return QStringLiteral("SALARIE"); }
};

class MoteurWebServiceBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Certificats = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(kwetest::CreerCertificat(Certificats->path(), "local", "IP:127.0.0.1,DNS:localhost"));
    }
    static void TearDownTestSuite() { Certificats.reset(); }

    void Preparer(bool https, const QString& typeMoteur, const kwetest::TServeurMariaDB* maria = nullptr)
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        // Both paths lie in the test's own temporary folder and are set before InitialiserKWEBdd,
        // so whatever reads them from then on does not touch the user's real settings.
        qputenv("KWE_REGISTRE", FDossier.filePath("utilisateur").toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FDossier.filePath("machine").toLocal8Bit());
        FHttps = https;
        InitialiserKWEBdd();
        TKWEClientServiceDonnees::Delais = {2000, 4000, 5000, 6000};
        // These hooks are static and hold the fixture's address, so TearDown must clear them
        // before the fixture goes. They gather the messages and exit codes in FErreurs and
        // FCodesFin; in particular, an engine that asks for the end of the process leaves the test
        // program running.
        TInterfaceServiceDonnees::AfficherErreur = [this](const QString& t) { FErreurs << t; };
        TInterfaceServiceDonnees::AfficherErreurFermeture = [this](const QString& t) { FErreurs << t; };
        TInterfaceServiceDonnees::TerminerProcessus = [this](int code) { FCodesFin.push_back(code); };
        DialogueCompte::Affichages = 0;
        EnregistrerFormErreurServeur([] { return std::make_unique<DialogueCompte>(); });
        // Empty certificate and key paths go with plain HTTP; with HTTPS both files come from the
        // suite's shared folder.
        FPair = std::make_unique<PairServiceDonnees>(
            KCleConnexionMoteurWebService, KCleFixeMoteurWebService, https ? Certificats->filePath("local.crt") : QString(),
            https ? Certificats->filePath("local.key") : QString());
        FPair->DefinirTypeMoteur(typeMoteur);
        if (maria) {
            // The number lives as long as the process, so each test gets a database of its own.
            // The second one prepared by process 4120 is named kwe_ws_4120_2, and the process id
            // keeps two test programs apart on one server.
            static int numero = 0;
            QString erreur;
            ASSERT_TRUE(FPair->UtiliserMariaDB(maria->Hote, maria->Port, maria->Utilisateur, maria->MotDePasse,
                                               QStringLiteral("kwe_ws_%1_%2")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(++numero),
                                               erreur))
                << erreur.toStdString();
            // The same four columns are declared three times: here for MariaDB, below for SQLite,
            // and in the structure file. A column added to one has to be added to the others, or
            // the engine's view of the table no longer matches the store.
            FPair->Executer("CREATE TABLE SALARIE (SAL_ID INT AUTO_INCREMENT PRIMARY KEY, SAL_NOM VARCHAR(40), "
                            "SAL_SALAIRE DOUBLE, SAL_DATE DATETIME)");
        } else {
            FPair->Executer("CREATE TABLE SALARIE (SAL_ID INTEGER PRIMARY KEY AUTOINCREMENT, SAL_NOM VARCHAR(40), "
                            "SAL_SALAIRE FLOAT, SAL_DATE DATETIME)");
        }
        // The file name must stay the one that Base gives to CreerConnexionWebService, which gets
        // the same folder.
        kwetest::WriteFile(FDossier.filePath("DB_D_PAIE.STRUCT"),
                           "#STRUCTURE VERSION: 1\r\n"
                           "SALARIE;SAL_ID;AUTOINC;4;N;O;\r\n"
                           "SALARIE;SAL_NOM;VARCHAR;40;O;N;\r\n"
                           "SALARIE;SAL_SALAIRE;FLOAT;8;N;N;\r\n"
                           "SALARIE;SAL_DATE;DATETIME;8;N;N;\r\n"
                           "#INDEX\r\n"
                           "SALARIE;PrimaryKey;P;SAL_ID;A;\r\n"
                           "#TABLES\r\nSALARIE\r\n");
    }
    void TearDown() override
    {
        // The base goes first, while the service and the hooks still exist, because closing a
        // connection may still use them. The statics after it outlive the fixture and would
        // otherwise carry over into the next test.
        FBase.reset();
        FPair.reset();
        TInterfaceServiceDonnees::AfficherErreur = nullptr;
        TInterfaceServiceDonnees::AfficherErreurFermeture = nullptr;
        TInterfaceServiceDonnees::TerminerProcessus = nullptr;
        TActiviteServiceDonnees::AfficherStatut = nullptr;
        TKWEClientServiceDonnees::Delais = {};
        EnregistrerFormErreurServeur({});
        qunsetenv("KWE_REGISTRE");
        qunsetenv("KWE_REGISTRE_MACHINE");
    }

    // The base "DB_D_PAIE" made from the service's address, as the management layer makes it.
    TKWEDataBase& Base(const QString& url = QString(), bool ouvrir = true, const QString& nom = QStringLiteral("D_PAIE"))
    {
        const QString adresse = url.isEmpty() ? FPair->Url() : url;
        EXPECT_EQ(TypeMoteurSelonChemin(adresse), tmkWebService);
        FBase = KWEBdd::CreerConnexionWebService(adresse, nom, FDossier.path(), "DB_D_PAIE.STRUCT", false);
        // FBase owns the engine, so this pointer is good only until FBase is replaced or reset.
        // Calling Base a second time in a test changes both.
        FMoteur = dynamic_cast<TKWEMoteurWebService*>(FBase->Moteur());
        EXPECT_NE(FMoteur, nullptr);
        // The key and the CA file must be in place before Open, which makes the first exchange
        // with the service. With ouvrir at false the caller opens the base itself, for example to
        // catch the exception.
        FMoteur->SetCleEncryptage(KCleConnexionMoteurWebService);
        if (FHttps)
            FMoteur->SetFichierCA(Certificats->filePath("local.crt"));
        if (ouvrir)
            FBase->Open();
        return *FBase;
    }
    std::unique_ptr<TKWEQuery> Requete(const QString& sql, bool ouvrir = true)
    {
        // Reads are opened on creation by default. Action statements pass false and are then run
        // with ExecSQL or ExecSQLInsert, since they have no rows to open.
        return KWEBdd::CreerRequete(FBase.get(), sql, ouvrir);
    }
    // Rows as "col|col", read on the service's store directly.
    QStringList Stock(const QString& sql) { return FPair->Lire(sql); }
    int Compter()
    {
        // The query is created closed because ForcerEnvoi has to be set before Open. Without it, a
        // second count with the same text could be answered from the cache and miss rows written
        // directly in the store. As a real exchange, the count also makes the engine send the
        // updates waiting in its queue, which several tests rely on.
        auto q = Requete("SELECT COUNT(*) AS NB FROM SALARIE", false);
        q->ForcerEnvoi = true;
        q->Open();
        return q->FieldByName("NB")->AsInteger();
    }

    static std::unique_ptr<QTemporaryDir> Certificats;
    QTemporaryDir FDossier;
    bool FHttps = false;
    std::unique_ptr<PairServiceDonnees> FPair;
    std::unique_ptr<TKWEDataBase> FBase;
    TKWEMoteurWebService* FMoteur = nullptr;
    QStringList FErreurs;
    std::vector<int> FCodesFin;
};

std::unique_ptr<QTemporaryDir> MoteurWebServiceBase::Certificats;

// The service keeps the base on another engine than MySQL: the Jet rules only, and brackets.
class MoteurWebService : public MoteurWebServiceBase, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is the transport: false for HTTP, true for HTTPS. Every test of the suite
    // therefore runs twice.
    void SetUp() override { Preparer(GetParam(), "SQLite"); }
};

INSTANTIATE_TEST_SUITE_P(Transport, MoteurWebService, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HTTPS" : "HTTP"; });

TEST_P(MoteurWebService, MoteurDeReferenceNommeLaBaseDeReference)
{
    Base();
    ASSERT_TRUE(FBase->Connected());
    TKWEDataBase autre;
    autre.SetDatabaseName(QStringLiteral("D_PAIE_AUTRE"));
    // The new base has a different name from the reference, so the checks below can tell whose
    // name the engine took: D_PAIE comes from the connected base, not D_PAIE_AUTRE.
    autre.CreerMoteurReference(tmkWebService, FBase.get(), false);
    const auto* moteur = dynamic_cast<const TKWEMoteurWebService*>(autre.Moteur());
    ASSERT_NE(moteur, nullptr);
    EXPECT_EQ(moteur->BaseDeReference(), FMoteur->NomBaseDeDonnees());
    EXPECT_EQ(moteur->BaseDeReference(), QStringLiteral("D_PAIE"));
    // A reference that is not connected gives an engine without arguments.
    FBase->Close();
    TKWEDataBase troisieme;
    troisieme.SetDatabaseName(QStringLiteral("D_PAIE_TROIS"));
    troisieme.CreerMoteurReference(tmkWebService, FBase.get(), false);
    EXPECT_EQ(dynamic_cast<const TKWEMoteurWebService*>(troisieme.Moteur())->BaseDeReference(), QString());
}

TEST_P(MoteurWebService, OuvrirLireEtInsererParRequetes)
{
    QTemporaryDir journal;
    ASSERT_TRUE(KWELog::CreerFichierLog(journal.path(), "ws.rpt"));
    KWELog::Activer();
    // Stops the log even when an ASSERT leaves the test early. It is declared after the temporary
    // folder, so it is destroyed before it and the log is stopped before its folder is removed.
    struct TFinJournal {
        ~TFinJournal() { KWELog::Desactiver(); }
    } finJournal;
    // Written straight to the store, so Martin gets SAL_ID 1 and Durand 2. The counters expected
    // further down start from there.
    FPair->Executer("INSERT INTO SALARIE (SAL_NOM, SAL_SALAIRE) VALUES ('Martin', 1500.5), ('Durand', NULL)");
    TKWEDataBase& base = Base();
    EXPECT_EQ(FMoteur->NomMoteur(), "WS");
    EXPECT_FALSE(FMoteur->BaseMySQL());

    // A read makes the query's fields from the column descriptions.
    auto q = Requete("SELECT SAL_ID, SAL_NOM, SAL_SALAIRE FROM SALARIE ORDER BY SAL_ID");
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("SAL_ID")->DataType(), ftInteger);
    EXPECT_EQ(q->FieldByName("SAL_NOM")->AsString(), "Martin");
    EXPECT_DOUBLE_EQ(q->FieldByName("SAL_SALAIRE")->AsFloat(), 1500.5);
    q->Next();
    EXPECT_EQ(q->FieldByName("SAL_NOM")->AsString(), "Durand");
    EXPECT_TRUE(q->FieldByName("SAL_SALAIRE")->IsNull()) << "a null stays null";

    // An action statement is queued; the next read sees it.
    Requete("INSERT INTO SALARIE (SAL_NOM) VALUES ('O''Brien')", false)->ExecSQL();
    auto insertion = Requete("INSERT INTO SALARIE (SAL_NOM) VALUES ('Petit')", false);
    // The value 4 also proves the order of sending: O'Brien was only queued, yet it must have
    // reached the service first to take number 3 before Petit gets 4.
    EXPECT_EQ(insertion->ExecSQLInsert(true), 4) << "the server's counter, posted at once";
    EXPECT_EQ(Compter(), 4);
    EXPECT_EQ(Stock("SELECT SAL_NOM FROM SALARIE WHERE SAL_ID = 3"), QStringList{"O'Brien"});

    // A live query: the new row gets the server's counter, an edit and a deletion go back.
    auto live = Requete("SELECT * FROM SALARIE", false);
    live->SetRequestLive(true);
    live->Open();
    live->Append();
    live->FieldByName("SAL_NOM")->SetAsString("Nouveau");
    live->Post();
    // After Post the row already holds the number given by the service, without reading the table
    // again.
    EXPECT_EQ(live->FieldByName("SAL_ID")->AsInteger(), 5);
    ASSERT_TRUE(live->Locate("SAL_ID", Variant(1), {}));
    live->Edit();
    live->FieldByName("SAL_NOM")->SetAsString("Martin-Dupont");
    live->Post();
    ASSERT_TRUE(live->Locate("SAL_ID", Variant(2), {}));
    live->Delete();
    // Five rows were numbered and number 2 was deleted, so 1, 3, 4 and 5 remain. The UPDATE below
    // has no condition and therefore reports the same 4 rows.
    EXPECT_EQ(Compter(), 4);
    EXPECT_EQ(Stock("SELECT SAL_NOM FROM SALARIE ORDER BY SAL_ID"),
              (QStringList{"Martin-Dupont", "O'Brien", "Petit", "Nouveau"}));
    EXPECT_EQ(base.Executer("UPDATE SALARIE SET SAL_SALAIRE = 10"), 4);

    TStringList tables;
    FMoteur->ObtenirListeTables(tables);   // the service answers what it makes of the schema
    ASSERT_EQ(tables.Count(), 1);
    EXPECT_EQ(tables[0], "SALARIE");
    KWELog::Desactiver();
    const QString texte = QString::fromUtf8(kwetest::ReadFile(journal.filePath("ws.rpt")));
    // This shows that the log was really written. On an empty text the two checks for the keys
    // would pass without proving anything.
    EXPECT_TRUE(texte.contains("KWEMoteurWebService.ExecuterSQL"));
    for (const QString& secret : {KCleConnexionMoteurWebService, KCleFixeMoteurWebService})
        EXPECT_FALSE(texte.contains(secret)) << secret.toStdString();
    EXPECT_TRUE(FErreurs.isEmpty()) << FErreurs.join('\n').toStdString();
}

TEST_P(MoteurWebService, NomDeBaseTransmisTelQuel)
{
    // The service's base name is the name given, a dot included (it is no file name).
    Base(QString(), true, QStringLiteral("D_PAIE.2024"));
    EXPECT_EQ(FMoteur->NomBaseDeDonnees(), "D_PAIE.2024");
    QString db;
    for (const kwetest::TRequeteService& r : FPair->Requetes())
        if (r.Action == "OuvrirConnexion")
            db = QJsonDocument::fromJson(r.Corps.toUtf8()).object().value("Db").toString();
    ASSERT_FALSE(db.isEmpty());
    EXPECT_EQ(FPair->Dechiffrer(db), "D_PAIE.2024");
}

TEST_P(MoteurWebService, CacheEtEnvoiForce)
{
    Base();
    const QString lecture = "SELECT SAL_NOM FROM SALARIE";
    Requete(lecture);
    Requete(lecture);
    EXPECT_EQ(FPair->Nombre("Select"), 1) << "the same read twice is answered from the cache";
    auto forcee = Requete(lecture, false);
    forcee->ForcerEnvoi = true;
    forcee->Open();
    EXPECT_EQ(FPair->Nombre("Select"), 2);
}

TEST_P(MoteurWebService, BlocDe301InsertionsEnDeuxEnvois)
{
    TKWEDataBase& base = Base();
    base.DebutBlocTransactionnel(false);
    for (int i = 0; i < 301; ++i)
        Requete(QStringLiteral("INSERT INTO SALARIE (SAL_NOM) VALUES ('S%1')").arg(i), false)->ExecSQL();
    // A block goes out in slices of 300 while it is still open. Of the 301 insertions one is left,
    // and it waits for FinBlocTransactionnel, which gives the sizes 300 and 1.
    EXPECT_EQ(FPair->TaillesBlocs(), std::vector<int>{300});
    try {
        // A queued insertion has no number yet, so asking for one inside a block is refused. The
        // statement is not queued either: the totals below stay at 301 without the row 'x'.
        Requete("INSERT INTO SALARIE (SAL_NOM) VALUES ('x')", false)->ExecSQLInsert(true);
        FAIL() << "no counter inside a block";
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), "Impossible d'obtenir un champ auto-incrémenté quand le bloc transactionnel est actif !");
    }
    base.FinBlocTransactionnel();
    EXPECT_EQ(FPair->TaillesBlocs(), (std::vector<int>{300, 1}));
    // Insertions made inside a block travel in the block's own requests, never as single Insert
    // actions.
    EXPECT_EQ(FPair->Nombre("Insert"), 0);
    EXPECT_EQ(Compter(), 301);
    EXPECT_FALSE(FMoteur->BlocTransactionnelActif());
    try {
        base.FinBlocTransactionnel();
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), "Bloc transactionnel n'est pas activé !");
    }
}

TEST_P(MoteurWebService, BlocAbandonneNEnvoieRien)
{
    TKWEDataBase& base = Base();
    base.DebutBlocTransactionnel(false);
    Requete("INSERT INTO SALARIE (SAL_NOM) VALUES ('perdu')", false)->ExecSQL();
    // One insertion is far below the slice of 300, so it is still in memory when the block is
    // dropped. In a longer block, slices already sent would be outside what this test shows.
    base.AnnulerBlocTransactionnel();
    EXPECT_FALSE(FMoteur->BlocTransactionnelActif());
    EXPECT_EQ(Compter(), 0);
    EXPECT_EQ(FPair->Nombre("BlocTransactionnel"), 0);
}

TEST_P(MoteurWebService, MiseAJourEnFileEchoueeRapporteeALAppelant)
{
    Base();
    FPair->Executer("INSERT INTO SALARIE (SAL_NOM) VALUES ('Martin')");
    EXPECT_EQ(Compter(), 1);   // the silent retry after opening is used up
    FPair->Planifier({"Update", TPanne::Statut500, 0, 1, 0});
    Requete("UPDATE SALARIE SET SAL_NOM = 'Modifié'", false)->ExecSQL();   // queued: returns at once
    try {
        // The count itself is sound. It throws because the queued UPDATE is sent before it, and
        // the failure of that UPDATE comes back through the next call that talks to the service.
        Compter();
        FAIL() << "the next exchange reports the failed update";
    } catch (const TKWEDALException& e) {
        EXPECT_TRUE(e.Message().startsWith("Le serveur à renvoyé une erreur: \r\n\"")) << e.Message().toStdString();
    }
    // Kept, and sent again once the service answers.
    EXPECT_EQ(Compter(), 1);
    EXPECT_EQ(Stock("SELECT SAL_NOM FROM SALARIE"), QStringList{"Modifié"});
}

TEST_P(MoteurWebService, LectureRefuseeEn400SansDialogue)
{
    Base();
    Compter();   // the silent retry after opening is used up
    FPair->Planifier({"Select", TPanne::Statut400, 0, 1, 0});
    // A refused read reaches the caller as an exception only: the account of dialogs stays at 0
    // and no end of process is asked for.
    EXPECT_THROW(Requete("SELECT SAL_ID FROM SALARIE"), TKWEDALException);
    EXPECT_EQ(DialogueCompte::Affichages, 0);
    EXPECT_TRUE(FCodesFin.empty());
}

TEST_P(MoteurWebService, PremiereConnexionEchoueeAppelleLaFin)
{
    // The port is read before the service stops, so the address is well formed but nothing answers
    // there. Base is told not to open, which leaves the failure to the Open under EXPECT_THROW.
    // The end hook gets code 1 and returns, and the exception still reaches the caller.
    const int port = FPair->Port();
    FPair->Arreter();
    Base(QStringLiteral("%1://127.0.0.1:%2/app").arg(GetParam() ? "https" : "http").arg(port), false);
    EXPECT_THROW(FBase->Open(), TKWEDALException);
    EXPECT_EQ(FCodesFin, std::vector<int>{1});
    EXPECT_FALSE(FBase->Connected());
}

TEST_P(MoteurWebService, EnregistrementUniqueEtLignesDeReference)
{
    FPair->Executer("INSERT INTO SALARIE (SAL_NOM) VALUES ('Martin'), ('Durand'), ('Durand')");
    TKWEDataBase& base = Base();
    TableSalarie table;
    table.SetDataBase(&base);
    base.CreerChampsPersistantsTable(table);
    table.Open();
    // The three outcomes depend on how many rows match: one row is loaded and gives true, no row
    // gives false, and two rows throw. Durand is stored twice for that last case.
    EXPECT_TRUE(FMoteur->ChargerEnregistrement(table, "SAL_NOM", {Variant("Martin")}));
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("SAL_ID")->AsInteger(), 1);
    EXPECT_FALSE(FMoteur->ChargerEnregistrement(table, "SAL_NOM", {Variant("Absent")}));
    try {
        FMoteur->ChargerEnregistrement(table, "SAL_NOM", {Variant("Durand")});
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), "La requête a renvoyé plus qu'un enregistrement !");
    }

    // The reference dataset receives the rows whose SAL_ID is in the key list. Keys 1 and 3 give
    // two rows, Martin then Durand, and ObtenirValeurChamp reads the current one, hence the Next
    // between the two checks.
    std::unique_ptr<TDataSet> reference = FMoteur->ObtenirDataSetReference(table, "SAL_ID");
    TStringList cles;
    cles.Add("1");
    cles.Add("3");
    FMoteur->RecupererEnregistrements(table, reference.get(), "SAL_ID", cles);
    ASSERT_EQ(reference->RecordCount(), 2);
    const int noNom = table.FieldByName("SAL_NOM")->Index();
    EXPECT_EQ(FMoteur->ObtenirValeurChamp(table, reference.get(), noNom, noNom).ToString(), "Martin");
    reference->Next();
    EXPECT_EQ(FMoteur->ObtenirValeurChamp(table, reference.get(), noNom, noNom).ToString(), "Durand");
}

TEST_P(MoteurWebService, MarqueDActiviteDurantLesLectures)
{
    Base();
    QStringList marques;
    TActiviteServiceDonnees::AfficherStatut = [&](const QString& t) { marques << t; };
    Requete("SELECT SAL_ID FROM SALARIE");
    // One read gives two calls: "1" when the activity starts and an empty text when it ends. The
    // count made on the other thread must leave the list at these two entries.
    EXPECT_EQ(marques, (QStringList{"1", ""}));
    // Not from another thread.
    std::thread autre([&] { Compter(); });
    // The join comes before the size is checked, and it means the two threads do not use the base
    // at the same time.
    autre.join();
    EXPECT_EQ(marques.size(), 2);
}

TEST_P(MoteurWebService, OrdresRefuses)
{
    Base();
    struct Cas {
        const char* sql;
        QString message;
    };
    TableSalarie table;
    table.SetDataBase(FBase.get());
    for (const Cas& c : {Cas{"CREATE TABLE T (A INTEGER)", "Moteur \"\" ne permet pas la modification de structure des tables !"},
                         Cas{"DROP TABLE SALARIE", "Moteur \"\" ne permet pas la modification de structure des tables !"},
                         Cas{"GRANT ALL ON SALARIE TO X", "GRANT: méthode non gérée !"}}) {
        try {
            // The statement goes straight to the engine, whose refusal depends on the first words
            // of the SQL: structure changes share one message, while GRANT is named in its own.
            FMoteur->ExecuterSQL(table, c.sql, false, false, false, false);
            ADD_FAILURE() << c.sql;
        } catch (const TKWEDALException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.sql;
        }
    }
    EXPECT_THROW(FMoteur->CreerTable(false, nullptr, nullptr), TKWEDALException);
    EXPECT_EQ(Stock("SELECT COUNT(*) FROM SALARIE"), QStringList{"0"}) << "nothing reached the service";
}

// The service keeps the base on MySQL (the test run's MariaDB server behind the stand-in): the
// Jet statements of the system are rewritten for MySQL and the values arrive exactly.
class MoteurWebServiceMySQL : public MoteurWebServiceBase, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // This line has to come first, since it brings `serveur` into scope for the call below.
        KWE_EXIGER_MARIADB(serveur);
        Preparer(GetParam(), "MySQL", &serveur);
    }
};

INSTANTIATE_TEST_SUITE_P(Transport, MoteurWebServiceMySQL, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HTTPS" : "HTTP"; });

TEST_P(MoteurWebServiceMySQL, ValeursExactesEtDialecteMySQL)
{
    Base();
    EXPECT_TRUE(FMoteur->BaseMySQL());
    auto live = Requete("SELECT * FROM SALARIE", false);
    live->SetRequestLive(true);
    live->Open();
    // Each name tests one trap of a MySQL literal: an apostrophe that would close it, a final
    // backslash that would escape the closing quote, a \b that would be read as a backspace, and
    // accented letters.
    const QStringList noms{"O'Brien", "C:\\Paie\\", "a\\b", "Hélène"};
    for (const QString& nom : noms) {
        live->Append();
        live->FieldByName("SAL_NOM")->SetAsString(nom);
        live->FieldByName("SAL_DATE")->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 0, 0));
        live->Post();
    }
    EXPECT_EQ(live->FieldByName("SAL_ID")->AsInteger(), 4) << "the server's counter";
    EXPECT_EQ(Stock("SELECT SAL_NOM FROM SALARIE ORDER BY SAL_ID"), noms);
    EXPECT_EQ(Stock("SELECT DATE_FORMAT(SAL_DATE, '%Y-%m-%d %H:%i:%s') FROM SALARIE WHERE SAL_ID = 1"),
              QStringList{"2024-03-05 10:00:00"});
    // All four insertions carry the date as a TIMESTAMP literal, whose parts are written without
    // leading zeros.
    EXPECT_TRUE(FPair->Instructions().filter("TIMESTAMP('2024-3-5 10:0:0')").size() == 4);

    // Jet statements: brackets, Booleans and the Jet wildcard become MySQL's.
    Requete("UPDATE [SALARIE] SET [SAL_NOM] = 'Hélène!' WHERE [SAL_ID] = 4 AND TRUE", false)->ExecSQL();
    // Only the row just renamed begins with H, so a single row shows two things: the wildcard was
    // translated, and the queued UPDATE was sent before the read.
    auto lecture = Requete("SELECT SAL_ID, SAL_NOM, SAL_DATE FROM SALARIE WHERE SAL_NOM LIKE 'H*' ORDER BY SAL_ID");
    ASSERT_EQ(lecture->RecordCount(), 1) << FPair->Instructions().join("\n").toStdString();
    EXPECT_EQ(lecture->FieldByName("SAL_NOM")->AsString(), "Hélène!");
    EXPECT_EQ(lecture->FieldByName("SAL_DATE")->AsDateTime(), EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 0, 0));
    auto tous = Requete("SELECT SAL_NOM FROM SALARIE ORDER BY SAL_ID");
    QStringList lus;
    for (tous->First(); !tous->Eof(); tous->Next())
        lus << tous->FieldByName("SAL_NOM")->AsString();
    EXPECT_EQ(lus, (QStringList{"O'Brien", "C:\\Paie\\", "a\\b", "Hélène!"})) << "read back exactly";
    // A Jet date plus a Jet time is stored as that date-time, not as the sum of two numbers.
    Requete("UPDATE SALARIE SET SAL_DATE = DATESERIAL(2025,12,31) + TIMESERIAL(23,59,58) WHERE SAL_ID = 2", false)->ExecSQL();
    auto dateHeure = Requete("SELECT SAL_DATE FROM SALARIE WHERE SAL_ID = 2");
    EXPECT_EQ(dateHeure->FieldByName("SAL_DATE")->AsDateTime(), EncodeDate(2025, 12, 31) + EncodeTime(23, 59, 58, 0));
    EXPECT_EQ(Stock("SELECT DATE_FORMAT(SAL_DATE, '%Y-%m-%d %H:%i:%s') FROM SALARIE WHERE SAL_ID = 2"),
              QStringList{"2025-12-31 23:59:58"});

    // Without the Jet rewriting: only the MySQL escaping of the literals.
    FMoteur->EnvoyerRequeteSansAdaptation("UPDATE `SALARIE` SET SAL_NOM = 'x\\y' WHERE SAL_ID = 1");
    // In the C++ source each backslash is doubled. The statement given holds x\y, the one sent
    // holds x\\y, and MySQL stores x\y again.
    EXPECT_EQ(FPair->Instructions().last(), "UPDATE `SALARIE` SET SAL_NOM = 'x\\\\y' WHERE SAL_ID = 1");
    EXPECT_EQ(Stock("SELECT SAL_NOM FROM SALARIE WHERE SAL_ID = 1"), QStringList{"x\\y"});
    // Emptying a table; a name that is not one is refused before anything is sent.
    EXPECT_THROW(FMoteur->ViderTable("SALARIE; DROP TABLE X"), TKWEDALException);
    FMoteur->ViderTable("SALARIE");
    EXPECT_EQ(Compter(), 0);
    EXPECT_TRUE(FErreurs.isEmpty()) << FErreurs.join('\n').toStdString();
}

TEST_P(MoteurWebServiceMySQL, BlocDe650InsertionsEn300_300_50)
{
    TKWEDataBase& base = Base();
    base.DebutBlocTransactionnel(false);
    for (int i = 0; i < 650; ++i)
        Requete(QStringLiteral("INSERT INTO SALARIE (SAL_NOM) VALUES ('S%1')").arg(i), false)->ExecSQL();
    // 650 insertions make two full slices of 300, sent while the block is open. The last 50 leave
    // only with FinBlocTransactionnel.
    EXPECT_EQ(FPair->TaillesBlocs(), (std::vector<int>{300, 300}));
    base.FinBlocTransactionnel();
    EXPECT_EQ(FPair->TaillesBlocs(), (std::vector<int>{300, 300, 50}));
    EXPECT_EQ(Compter(), 650);
}

// ---- Replies loaded into datasets, literals and counts, without a service ----

// The engine with a read's reply in hand, as the dataset fill receives it.
class MoteurLecture : public TKWEMoteurWebService {
public:
    void Charger(TDataSet& DataSet, const QString& Json, bool CreerChamps)
    {
        // The reply must be in FJSON before AlimenterDataSet is called, since the text is not
        // passed as an argument. Being a derived class gives access to both, so no connection is
        // needed.
        FJSON = Json;
        AlimenterDataSet(DataSet, CreerChamps);
    }
};

TEST(ReponseWS, ColonnesEtValeursDuServeur)
{
    MoteurLecture moteur;
    {
        // Two columns of one name: the second field is NAME_1 and is never required.
        TableSalarie t;
        t.EnAlimentation = true;
        moteur.Charger(t,
                       R"({"C":[],"P":[{"Fn":"CODE","Rq":true,"Dl":"Code","Sz":"10","Dt":"VARCHAR"},)"
                       R"({"Fn":"CODE","Rq":true,"Dl":"","Sz":"4","Dt":"INTEGER"}],"V":[["A1","7"],["B2",null]]})",
                       true);
        ASSERT_EQ(t.FieldCount(), 2);
        EXPECT_EQ(t.Fields()[1]->FieldName(), "CODE_1");
        EXPECT_TRUE(t.Fields()[0]->Required());
        EXPECT_FALSE(t.Fields()[1]->Required());
        ASSERT_EQ(t.RecordCount(), 2);
        t.First();
        EXPECT_EQ(t.FieldByName("CODE")->AsString(), "A1");
        // The reply carries numbers as text: "7" becomes the integer 7 in an integer column, and a
        // JSON null becomes a null field.
        EXPECT_EQ(t.FieldByName("CODE_1")->AsInteger(), 7);
        t.Next();
        EXPECT_TRUE(t.FieldByName("CODE_1")->IsNull());
    }
    struct Cas {
        const char* nom;
        QString json;
        bool creer;
    };
    // Each reply has a single defect and must be refused with the engine's own exception. In the
    // last one a null falls in a required column, whereas the null of CODE_1 above was accepted
    // because a renamed duplicate is never required.
    for (const Cas& c : {Cas{"colonne_sans_nom", R"({"C":[],"P":[{"Fn":"","Dl":"","Sz":"4","Dt":"INTEGER"}],"V":[]})", true},
                         Cas{"type_inconnu", R"({"C":[],"P":[{"Fn":"A","Dl":"","Sz":"4","Dt":"GEOMETRY"}],"V":[]})", true},
                         Cas{"entier_illisible", R"({"C":["SAL_ID"],"V":[["douze"]]})", false},
                         Cas{"obligatoire_nul", R"({"C":[],"P":[{"Fn":"A","Rq":true,"Dl":"","Sz":"4","Dt":"INTEGER"}],"V":[[null]]})", true}}) {
        TableSalarie t;
        // When the fields are not created from the reply, the dataset must already have the column
        // that the reply names.
        if (!c.creer)
            t.AddField("SAL_ID", ftInteger);
        t.EnAlimentation = true;
        EXPECT_THROW(moteur.Charger(t, c.json, c.creer), TKWEDALException) << c.nom;
    }
}

struct CasDate {
    const char* nom;
    bool mysql;
    int annee, mois, jour, h, m, s;
    QString litteral;
};
KWE_CAS_NOMME(CasDate, nom)

class LitteralDateWS : public MoteurWebServiceBase, public ::testing::WithParamInterface<CasDate> {};

TEST_P(LitteralDateWS, Forme)
{
    const CasDate& c = GetParam();
    Preparer(false, c.mysql ? "MySQL" : "SQLite");
    Base();
    // A year of 0 stands for no date, so only the time is left. For 9:05:00 the value is 9/24 +
    // 5/1440, about 0.3785. The date parts are also passed separately to FormaterDateHeureSQL.
    const TDateTime date = c.annee ? EncodeDate(c.annee, c.mois, c.jour) : TDateTime(0);
    const TDateTime dh = date + EncodeTime(c.h, c.m, c.s, 0);
    EXPECT_EQ(FMoteur->FormaterDateHeureSQL(c.annee, c.mois, c.jour, dh), c.litteral);
}

// The service's engine decides the form. On MySQL midnight is still a full TIMESTAMP, while
// elsewhere the time is dropped and DATESERIAL is used. Elsewhere a date with a time becomes
// quoted text, day first and padded with zeros: 5 March 2024 at 10:07:09 gives '05-03-2024
// 10:07:09'.
INSTANTIATE_TEST_SUITE_P(
    Formes, LitteralDateWS,
    ::testing::Values(CasDate{"mysql_date_et_heure_nulles", true, 0, 0, 0, 0, 0, 0, "DATE(0-0-0)"},
                      CasDate{"mysql_heure_seule", true, 0, 0, 0, 9, 5, 0, "'0-0-0 9:5:0'"},
                      CasDate{"mysql_date_heure", true, 2024, 3, 5, 10, 0, 0, "TIMESTAMP('2024-3-5 10:0:0')"},
                      CasDate{"mysql_minuit", true, 2024, 3, 5, 0, 0, 0, "TIMESTAMP('2024-3-5 0:0:0')"},
                      CasDate{"autre_date_et_heure_nulles", false, 0, 0, 0, 0, 0, 0, "0"},
                      CasDate{"autre_heure_seule", false, 0, 0, 0, 9, 5, 0, "TIMESERIAL(9,5,0)"},
                      CasDate{"autre_date_seule", false, 2024, 3, 5, 0, 0, 0, "DATESERIAL(2024,3,5)"},
                      CasDate{"autre_date_heure", false, 2024, 3, 5, 10, 7, 9, "'05-03-2024 10:07:09'"}),
    [](const auto& info) { return std::string(info.param.nom); });

struct CasFindKey {
    const char* nom;
    int enregistrements;
    int attendu;
};
KWE_CAS_NOMME(CasFindKey, nom)

class NbEnregFindKeyWS : public ::testing::TestWithParam<CasFindKey> {};

TEST_P(NbEnregFindKeyWS, DixiemeArrondiAuPair)
{
    TableSalarie table;
    table.AddField("SAL_ID", ftInteger);
    table.Open();
    for (int i = 0; i < GetParam().enregistrements; ++i) {
        table.Append();
        table.FieldByName("SAL_ID")->SetAsInteger(i);
        table.Post();
    }
    // An engine with no connection is enough here, as the result comes from the number of rows
    // held by the table.
    TKWEMoteurWebService moteur;
    EXPECT_EQ(moteur.NbEnregFindKey(table), GetParam().attendu);
}

// The result is a tenth of the row count, rounded with halves going to the even number, then kept
// between 10 and 50. So 105 gives 10.5 and 10, 115 gives 11.5 and 12, 125 gives 12.5 and 12. An
// empty table is raised to 10, and 700 rows are cut from 70 to 50.
INSTANTIATE_TEST_SUITE_P(Tailles, NbEnregFindKeyWS,
                         ::testing::Values(CasFindKey{"vide", 0, 10}, CasFindKey{"cent_cinq", 105, 10},
                                           CasFindKey{"cent_six", 106, 11}, CasFindKey{"cent_quinze_au_pair", 115, 12},
                                           CasFindKey{"cent_vingt_cinq_au_pair", 125, 12},
                                           CasFindKey{"cinq_cents", 500, 50}, CasFindKey{"sept_cents", 700, 50}),
                         [](const auto& info) { return std::string(info.param.nom); });

}   // namespace
