// The table dataset on real base files: load modes, deferred first load, completion of rows read
// in part (counted on the Jet file's statement log), the index cache, search by key, and the
// write-back with the detection of rows changed or deleted by another connection, on each engine.
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEBatchMove.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_TransactionBase.h"
#include "platform/db/DataSource.h"
#include "data/jet/U_KWEBddJet.h"
#include "platform/jet/JetBase.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QObject>
#include <QVariant>
#include <map>
#include <optional>
#include <stdexcept>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mysql.h>
#include <sqlite3.h>
#include <QCoreApplication>

namespace {

QByteArray StructureArticles()
{
    return "#STRUCTURE VERSION: 1\r\n"
           "ARTICLE;ART_CODE;VARCHAR;10;N;O;\r\n"
           "ARTICLE;ART_FAM;VARCHAR;4;O;N;\r\n"
           "ARTICLE;ART_LIB;VARCHAR;40;O;N;\r\n"
           "ARTICLE;ART_QTE;INTEGER;4;O;N;\r\n"
           "ARTICLE;ART_NOTE;MEMO;0;O;N;\r\n"
           "LIGNE;LIG_ID;AUTOINC;4;N;O;\r\n"
           "LIGNE;LIG_ART;VARCHAR;10;O;N;\r\n"
           "LIGNE;LIG_TXT;VARCHAR;20;O;N;\r\n"
           "SANSCLE;SC_A;VARCHAR;10;O;N;\r\n"
           "VERSION_SOCIALE;VS_CODE;VARCHAR;10;N;O;\r\n"
           "VERSION_SOCIALE;VS_LIB;VARCHAR;20;O;N;\r\n"
           "#INDEX\r\n"
           "ARTICLE;PrimaryKey;P;ART_CODE;A;\r\n"
           "ARTICLE;IdxFam;D;ART_FAM;A;ART_CODE;A;\r\n"
           "LIGNE;PrimaryKey;P;LIG_ID;A;\r\n"
           "LIGNE;IdxArt;D;LIG_ART;A;\r\n"
           "VERSION_SOCIALE;PrimaryKey;P;VS_CODE;A;\r\n"
           "#TABLES\r\nARTICLE\r\nLIGNE\r\nSANSCLE\r\nVERSION_SOCIALE\r\n";
}

const char* const KTables[] = {
    "CREATE TABLE ARTICLE (ART_CODE TEXT(10) NOT NULL, ART_FAM TEXT(4), ART_LIB TEXT(40), ART_QTE LONG, "
    "ART_NOTE MEMO, CONSTRAINT PrimaryKey PRIMARY KEY (ART_CODE))",
    "CREATE TABLE LIGNE (LIG_ID COUNTER, LIG_ART TEXT(10), LIG_TXT TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (LIG_ID))",
    "CREATE TABLE SANSCLE (SC_A TEXT(10))",
    "CREATE INDEX IdxFam ON ARTICLE (ART_FAM, ART_CODE)",
    "CREATE TABLE VERSION_SOCIALE (VS_CODE TEXT(10) NOT NULL, VS_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (VS_CODE))",
};

QString Code(int n)
{
    return QStringLiteral("A%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Counts the SELECT statements run on a SQLite connection (the Jet file's or the SQLite engine's).
class JournalRequetes {
public:
    explicit JournalRequetes(sqlite3* Connexion) : FConnexion(Connexion)
    {
        sqlite3_trace_v2(FConnexion, SQLITE_TRACE_STMT, &JournalRequetes::Trace, this);
    }
    ~JournalRequetes() { sqlite3_trace_v2(FConnexion, 0, nullptr, nullptr); }
    int Selects() const { return int(FSelects.size()); }
    const QStringList& Textes() const { return FSelects; }
    // Every statement run, a SELECT as "SELECT" and the others as they are.
    const QStringList& Suite() const { return FSuite; }
    void Vider()
    {
        FSelects.clear();
        FSuite.clear();
    }

private:
    static int Trace(unsigned, void* ctx, void*, void* x)
    {
        const QString sql = QString::fromUtf8(static_cast<const char*>(x)).trimmed();
        // The stand-in's own reads of its catalogue are not statements of the program.
        if (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && !sql.contains(QLatin1String("sqlite_master"))
            && !sql.contains(QLatin1String("MSys")))
            static_cast<JournalRequetes*>(ctx)->FSelects << sql;
        if (!sql.contains(QLatin1String("sqlite_master")) && !sql.contains(QLatin1String("MSys")))
            static_cast<JournalRequetes*>(ctx)->FSuite
                << (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ? QStringLiteral("SELECT") : sql);
        return 0;
    }
    sqlite3* FConnexion;
    QStringList FSelects;
    QStringList FSuite;
};

enum class Moteur { Jet, SQLite, MySQL };

struct CasMoteur {
    Moteur M;
    std::string Nom;
};
KWE_CAS_NOMME(CasMoteur, Nom)

// A logical database on a new base of the engine with the tables above and 200 articles.
class BaseArticles {
public:
    BaseArticles(Moteur M, const QString& NomBase = QStringLiteral("DB_ART"),
                 std::optional<kwetest::TServeurMariaDB> Serveur = std::nullopt)
        : FMoteur(M), FServeur(std::move(Serveur))
    {
        TKWEEtatDAL::Instance().Demarrer();
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_ART.STRUCT")), StructureArticles());
        if (M == Moteur::MySQL) {
            static int numero = 0;
            Schema = QStringLiteral("kwe_table_%1_%2").arg(QCoreApplication::applicationPid()).arg(++numero);
            FBrute = mysql_init(nullptr);
            mysql_options(FBrute, MYSQL_SET_CHARSET_NAME, "utf8mb4");
            if (!mysql_real_connect(FBrute, FServeur->Hote.toUtf8().constData(), FServeur->Utilisateur.toUtf8().constData(),
                                    FServeur->MotDePasse.toUtf8().constData(), nullptr, unsigned(FServeur->Port), nullptr,
                                    0))
                throw std::runtime_error(mysql_error(FBrute));
            for (const QString& sql :
                 {QStringLiteral("DROP DATABASE IF EXISTS ") + Schema, QStringLiteral("CREATE DATABASE ") + Schema,
                  QStringLiteral("USE ") + Schema,
                  QStringLiteral("CREATE TABLE ARTICLE (ART_CODE VARCHAR(10) NOT NULL PRIMARY KEY, ART_FAM VARCHAR(4), "
                                 "ART_LIB VARCHAR(40), ART_QTE INT, ART_NOTE TEXT, KEY IdxFam (ART_FAM, ART_CODE))"),
                  QStringLiteral("CREATE TABLE LIGNE (LIG_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, LIG_ART VARCHAR(10), "
                                 "LIG_TXT VARCHAR(20))"),
                  QStringLiteral("CREATE TABLE SANSCLE (SC_A VARCHAR(10))"),
                  QStringLiteral("CREATE TABLE VERSION_SOCIALE (VS_CODE VARCHAR(10) NOT NULL PRIMARY KEY, VS_LIB VARCHAR(20))")})
                if (mysql_query(FBrute, sql.toUtf8().constData()) != 0)
                    throw std::runtime_error(mysql_error(FBrute));
            QStringList lignes;
            for (int i = 1; i <= 200; ++i)
                lignes << QStringLiteral("('%1', 'F%2', 'Libellé %3', %3, 'note %3')").arg(Code(i)).arg(i % 5).arg(i);
            const QString insert = QStringLiteral("INSERT INTO ARTICLE VALUES ") + lignes.join(QLatin1Char(','));
            if (mysql_query(FBrute, insert.toUtf8().constData()) != 0)
                throw std::runtime_error(mysql_error(FBrute));
            Base = Ouvrir(NomBase);
            return;
        }
        if (M == Moteur::Jet) {
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_ART.MDB"));
            KWEBddJet::CreerFichierBase(Fichier);
            Jet = TJetBase::Ouvrir(Fichier);
        } else if (M == Moteur::SQLite)
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("ART.DB"));
        // The tables are made by a connection of their own, as the schema update would have
        // done before this program opened the base with its description.
        Base = Ouvrir(QStringLiteral("DB_CREATION"));
        for (const char* t : KTables)
            Executer(QString::fromLatin1(t));
        Base->DebutBlocTransactionnel(false);
        for (int i = 1; i <= 200; ++i)
            Executer(QStringLiteral("INSERT INTO ARTICLE VALUES ('%1', 'F%2', 'Libellé %3', %3, 'note %3')")
                         .arg(Code(i))
                         .arg(i % 5)
                         .arg(i));
        Base->FinBlocTransactionnel();
        Base.reset();
        Base = Ouvrir(NomBase);
    }
    ~BaseArticles()
    {
        Base.reset();
        if (FBrute) {
            mysql_query(FBrute, (QStringLiteral("DROP DATABASE IF EXISTS ") + Schema).toUtf8().constData());
            mysql_close(FBrute);
        }
        TKWEEtatDAL::Instance().Arreter();
    }

    // Another logical database on the same base, as a second program would have.
    std::unique_ptr<TKWEDataBase> Ouvrir(const QString& Nom)
    {
        if (FMoteur == Moteur::MySQL)
            return KWEBdd::CreerConnexionMariaDB(Schema, FServeur->Hote, QString::number(FServeur->Port),
                                                 FServeur->Utilisateur, FServeur->MotDePasse, Dossier.path(),
                                                 QStringLiteral("DB_ART.STRUCT"), true);
        auto b = std::make_unique<TKWEDataBase>();
        b->SetName(Nom);
        b->SetDatabaseName(Nom);
        b->SetRepertoireStructure(Dossier.path());
        b->SetNomFichierStruct(QStringLiteral("DB_ART.STRUCT"));
        b->CreerMoteur(FMoteur == Moteur::Jet ? tmkJet : tmkSQLite, Fichier);
        b->Open();
        return b;
    }
    void Executer(const QString& Sql, TKWEDataBase* Sur = nullptr)
    {
        auto q = KWEBdd::CreerRequete(Sur ? Sur : Base.get(), Sql, false);
        q->ExecSQL();
    }
    sqlite3* Connexion() const
    {
        if (Jet)
            return Jet->Connexion();
        return dynamic_cast<TKWEMoteurSQLite*>(Base->Moteur())->Connexion();
    }
    std::unique_ptr<TKWETable> Table(const QString& Nom, TKWEModeChargement Mode, bool Ouvrir = true)
    {
        auto t = std::make_unique<TKWETable>();
        t->SetDataBase(Base.get());
        t->SetTableName(Nom);
        t->SetModeChargement(Mode);
        if (Ouvrir)
            t->Open();
        return t;
    }

    QTemporaryDir Dossier;
    QString Fichier;
    std::shared_ptr<TJetBase> Jet;
    std::unique_ptr<TKWEDataBase> Base;
    QString Schema;

private:
    Moteur FMoteur;
    std::optional<kwetest::TServeurMariaDB> FServeur;
    MYSQL* FBrute = nullptr;
};

bool Complet(TKWETable& t, int RecNo)
{
    const TFieldValue* v = t.RecordValuesAt(RecNo);
    return v && !IsNullValue(v[t.FieldByName(QStringLiteral("ART_LIB"))->FieldNo() - 1]);
}

// ---- Loading, on the Jet statement log ----

class TableJet : public ::testing::Test {
protected:
    BaseArticles B{Moteur::Jet};
};

TEST_F(TableJet, PartielOuvertureUneSelectDesIndexPuisCinquanteLignesALaLecture)
{
    JournalRequetes j(B.Connexion());
    auto t = B.Table(QStringLiteral("ARTICLE"), mcPartiel, false);
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    t->Open();
    ASSERT_EQ(j.Selects(), 1) << j.Textes().join(QLatin1Char(10)).left(3000).toStdString();
    EXPECT_TRUE(j.Textes()[0].contains(QLatin1String("ART_FAM")));
    EXPECT_FALSE(j.Textes()[0].contains(QLatin1String("ART_LIB")));
    EXPECT_EQ(t->RecordCount(), 200);
    j.Vider();
    t->SetRecNo(120);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("Libellé 120"));
    EXPECT_EQ(j.Selects(), 1);
    EXPECT_FALSE(Complet(*t, 119));
    EXPECT_TRUE(Complet(*t, 120));
    EXPECT_TRUE(Complet(*t, 169));
    EXPECT_FALSE(Complet(*t, 170));
    j.Vider();
    t->SetRecNo(121);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_NOTE"))->AsString(), QStringLiteral("note 121"));
    EXPECT_EQ(j.Selects(), 0);
}

// A reader walking on through a table read in part (a read to the end, a scroll) asks for
// batches that double from 50 rows, each read on the batch statement run again per 50 keys, all
// in one read transaction of the base; a jump elsewhere asks for 50 rows again.
class TablePartielleLotsCroissants : public ::testing::TestWithParam<CasMoteur> {
protected:
    BaseArticles B{GetParam().M};
};

TEST_P(TablePartielleLotsCroissants, LotsQuiDoublentLusDansUneLectureDeLaBase)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcPartiel, false);
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    t->Open();
    JournalRequetes j(B.Connexion());
    TField* lib = t->FieldByName(QStringLiteral("ART_LIB"));
    const auto lireJusquA = [&](int RecNo) {
        for (; t->RecNo() < RecNo; t->Next())
            ASSERT_FALSE(t->Eof());
        EXPECT_EQ(lib->AsString(), QStringLiteral("Libellé %1").arg(RecNo));
    };
    t->First();
    lireJusquA(1);
    EXPECT_TRUE(Complet(*t, 50));
    EXPECT_FALSE(Complet(*t, 51));
    EXPECT_EQ(j.Suite(), QStringList{QStringLiteral("SELECT")});
    // The walk goes on: 100 rows, two runs of the statement in one read.
    j.Vider();
    lireJusquA(51);
    EXPECT_TRUE(Complet(*t, 150));
    EXPECT_FALSE(Complet(*t, 151));
    EXPECT_EQ(j.Suite(), (QStringList{QStringLiteral("BEGIN"), QStringLiteral("SELECT"), QStringLiteral("SELECT"),
                                      QStringLiteral("COMMIT")}))
        << j.Suite().join(QLatin1Char(' ')).toStdString();
    // Then 200 asked, the 50 left given by one run.
    j.Vider();
    lireJusquA(151);
    EXPECT_TRUE(Complet(*t, 200));
    EXPECT_EQ(j.Selects(), 1);
    for (int r = 1; r <= 200; ++r)
        EXPECT_TRUE(Complet(*t, r)) << r;
    // Each row holds its own values once read.
    for (t->First(); !t->Eof(); t->Next())
        EXPECT_EQ(t->FieldByName(QStringLiteral("ART_NOTE"))->AsString(), QStringLiteral("note %1").arg(t->RecNo()));
    // A jump is not a walk: 50 rows from there.
    t->Close();
    t->Open();
    lib = t->FieldByName(QStringLiteral("ART_LIB"));
    t->SetRecNo(10);
    EXPECT_EQ(lib->AsString(), QStringLiteral("Libellé 10"));
    t->SetRecNo(120);
    EXPECT_EQ(lib->AsString(), QStringLiteral("Libellé 120"));
    EXPECT_TRUE(Complet(*t, 169));
    EXPECT_FALSE(Complet(*t, 170));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, TablePartielleLotsCroissants,
                         ::testing::Values(CasMoteur{Moteur::Jet, "Jet"}, CasMoteur{Moteur::SQLite, "SQLite"}),
                         [](const ::testing::TestParamInfo<CasMoteur>& i) { return i.param.Nom; });

// A batch inside a transaction block reads in that transaction: no read transaction of its own.
TEST_P(TablePartielleLotsCroissants, DansUnBlocLeLotLitDansLaTransactionDuBloc)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcPartiel, false);
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    t->Open();
    t->First();
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("Libellé 1"));
    B.Base->DebutBlocTransactionnel(false);
    B.Executer(QStringLiteral("UPDATE ARTICLE SET ART_LIB = 'dans le bloc' WHERE ART_CODE = '%1'").arg(Code(60)));
    JournalRequetes j(B.Connexion());
    while (t->RecNo() < 51)
        t->Next();
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("Libellé 51"));
    EXPECT_EQ(j.Selects(), 2);
    EXPECT_FALSE(j.Suite().contains(QStringLiteral("BEGIN"))) << j.Suite().join(QLatin1Char(' ')).toStdString();
    t->SetRecNo(60);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("dans le bloc"));
    B.Base->FinBlocTransactionnel();
}

TEST_F(TableJet, FastOpenDiffereLeChargementJusquALaPremiereLecture)
{
    JournalRequetes j(B.Connexion());
    auto t = B.Table(QStringLiteral("ARTICLE"), mcComplet, false);
    t->FastOpen();
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(j.Selects(), 0);
    EXPECT_FALSE(t->TableChargee());
    EXPECT_FALSE(t->Eof());
    EXPECT_EQ(j.Selects(), 1);
    EXPECT_EQ(t->RecordCount(), 200);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_CODE"))->AsString(), Code(1));

    // With an AfterOpen handler the load runs at once.
    auto u = B.Table(QStringLiteral("ARTICLE"), mcComplet, false);
    int apres = 0;
    u->AfterOpen = [&](TDataSet&) { ++apres; };
    j.Vider();
    u->FastOpen();
    EXPECT_EQ(j.Selects(), 1);
    EXPECT_EQ(apres, 1);
}

TEST_F(TableJet, SecondeOuvertureDepuisLeCacheJusquAuRafraichissement)
{
    JournalRequetes j(B.Connexion());
    auto t1 = B.Table(QStringLiteral("ARTICLE"), mcPartiel);
    int idx = 0;
    ASSERT_TRUE(B.Base->TableIndexEnCache(QStringLiteral("ARTICLE"), idx));
    j.Vider();
    auto t2 = B.Table(QStringLiteral("ARTICLE"), mcPartiel);
    EXPECT_EQ(j.Selects(), 0);
    EXPECT_EQ(t2->RecordCount(), 200);
    t2->SetRecNo(3);
    EXPECT_EQ(t2->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("Libellé 3"));
    EXPECT_EQ(j.Selects(), 1);
    // A row added by another program shows after the refresh of either table: the cached
    // index table was dropped and the engine asked again.
    auto autre = B.Ouvrir(QStringLiteral("DB_ART2"));
    B.Executer(QStringLiteral("INSERT INTO ARTICLE VALUES ('A900', 'F1', 'x', 1, 'n')"), autre.get());
    EXPECT_EQ(B.Table(QStringLiteral("ARTICLE"), mcPartiel)->RecordCount(), 200);
    KWEBdd::RafraichirTables({t1.get()});
    EXPECT_EQ(t1->RecordCount(), 201);
    EXPECT_EQ(B.Table(QStringLiteral("ARTICLE"), mcPartiel)->RecordCount(), 201);
}

TEST_F(TableJet, DbTempNeMetJamaisEnCache)
{
    auto temp = B.Ouvrir(QStringLiteral("DB_TEMP"));
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(temp.get());
    t->SetTableName(QStringLiteral("ARTICLE"));
    ASSERT_TRUE(t->SauvEnCache());
    t->Open();
    int idx = 0;
    EXPECT_FALSE(temp->TableIndexEnCache(QStringLiteral("ARTICLE"), idx));
    EXPECT_FALSE(t->SauvEnCache());
}

TEST_F(TableJet, ModesForcesEtRefus)
{
    auto vs = B.Table(QStringLiteral("VERSION_SOCIALE"), mcPartiel);
    EXPECT_EQ(vs->ModeChargement(), mcComplet);
    auto sansCle = B.Table(QStringLiteral("SANSCLE"), mcPartiel, false);
    try {
        sansCle->Open();
        FAIL() << "une table sans clé primaire s'ouvre en partiel";
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Pas de clé primaire trouvée dans la table: \"SANSCLE\" !"));
    }
    auto t = B.Table(QStringLiteral("ARTICLE"), mcRecherche, false);
    EXPECT_FALSE(t->SauvEnCache());
    EXPECT_THROW(t->SetSauvEnCache(true), TKWEDALException);
}

TEST_F(TableJet, IndexKweNumeroteQuandLeNomEstPris)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcComplet, false);
    t->IndexDefs().Add(QStringLiteral("INDEX_KWE"), QStringLiteral("ART_QTE"), 0);
    t->SetIndexFieldNames(QStringLiteral("ART_LIB"));
    t->Open();
    EXPECT_GE(t->IndexDefs().IndexOf(QStringLiteral("INDEX_KWE_1")), 0);
    EXPECT_EQ(t->IndexDefs().Items(t->IndexDefs().IndexOf(QStringLiteral("INDEX_KWE_1"))).Fields, QStringLiteral("ART_LIB"));
}

TEST_F(TableJet, FiltreSurTablePartielleRechargeEnComplet)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcPartiel);
    t->SetFilter(QStringLiteral("ART_QTE < 3"));
    t->SetFiltered(true);
    EXPECT_EQ(t->ModeChargement(), mcComplet);
    EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(TableJet, DetailPartielChargeLesLignesDuMaitreCourant)
{
    B.Executer(QStringLiteral("INSERT INTO LIGNE (LIG_ART, LIG_TXT) VALUES ('A002', 'x'), ('A002', 'y'), ('A003', 'z')"));
    auto maitre = B.Table(QStringLiteral("ARTICLE"), mcComplet);
    TDataSource source;
    source.SetDataSet(maitre.get());
    JournalRequetes j(B.Connexion());
    auto detail = B.Table(QStringLiteral("LIGNE"), mcPartiel, false);
    detail->SetIndexFieldNames(QStringLiteral("LIG_ART"));
    detail->SetMasterSource(&source);
    detail->SetMasterFields(QStringLiteral("ART_CODE"));
    detail->Open();
    EXPECT_EQ(detail->RecordCount(), 0);   // A001 has no line
    maitre->Next();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("LIG_TXT"))->AsString(), QStringLiteral("x"));
    maitre->Next();
    EXPECT_EQ(detail->RecordCount(), 1);
    const int avant = j.Selects();
    maitre->Prior();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(j.Selects(), avant);   // lines already in memory
}

// A detail whose master field is the master's counter: while the master's Post inserts a row
// under a new counter, its detail is not read (no SELECT); moving away and back reads it as
// before. A detail not declared so is read at the Post as always, here finding rows whose
// ART_QTE happens to equal the new counter.
struct CasDetailCompteur {
    const char* Nom;
    bool ParCompteur;       // the detail declared bound to the master's counter
    int LignesAuPost;       // detail rows shown once the master row is posted
    int SelectsAuPost;      // SELECTs the Post ran
};
KWE_CAS_NOMME(CasDetailCompteur, Nom)

class DetailCompteurMaitre : public TableJet, public ::testing::WithParamInterface<CasDetailCompteur> {};

TEST_P(DetailCompteurMaitre, LeDetailDUnMaitreNeufNEstPasLu)
{
    const CasDetailCompteur& c = GetParam();
    auto maitre = B.Table(QStringLiteral("LIGNE"), mcComplet);
    TDataSource source;
    source.SetDataSet(maitre.get());
    auto detail = B.Table(QStringLiteral("ARTICLE"), mcPartiel, false);
    detail->SetIndexFieldNames(QStringLiteral("ART_QTE"));
    detail->SetMasterSource(&source);
    detail->SetMasterFields(QStringLiteral("LIG_ID"));
    detail->DetailParCompteurMaitre = c.ParCompteur;
    detail->Open();
    JournalRequetes j(B.Connexion());
    maitre->Append();
    maitre->FieldByName(QStringLiteral("LIG_ART"))->SetAsString(QStringLiteral("A001"));
    maitre->Post();
    const int compteur = maitre->FieldByName(QStringLiteral("LIG_ID"))->AsInteger();
    ASSERT_GT(compteur, 0);
    EXPECT_EQ(detail->RecordCount(), c.LignesAuPost);
    EXPECT_EQ(j.Selects(), c.SelectsAuPost) << j.Textes().join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(maitre->CompteurInsere().IsClear());
    // A second row, then back on the first: its detail is read from the base.
    maitre->Append();
    maitre->Post();
    ASSERT_TRUE(maitre->Locate(QStringLiteral("LIG_ID"), Variant(compteur), {}));
    EXPECT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("ART_CODE"))->AsString(), Code(compteur));
}

INSTANTIATE_TEST_SUITE_P(Detail, DetailCompteurMaitre,
                         ::testing::Values(CasDetailCompteur{"LieAuCompteur", true, 0, 0},
                                           CasDetailCompteur{"NonDeclare", false, 1, 1}),
                         kwetest::NomDuCas());

// ---- Search ----

TEST_F(TableJet, FindKeyParLIndexEtSesLimites)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcComplet);
    t->SetIndexName(QStringLiteral("IdxFam"));
    // One value on a two-field index: the first field only.
    EXPECT_TRUE(t->FindKey({Variant(QStringLiteral("F3"))}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_CODE"))->AsString(), Code(3));
    EXPECT_TRUE(t->FindKey({Variant(QStringLiteral("F0")), Variant(Code(10))}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_QTE"))->AsInteger(), 10);
    try {
        t->FindKey({Variant(QStringLiteral("F0")), Variant(Code(10)), Variant(1)});
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La recherche d'enregistrement contient trop de champs !"));
    }
    auto p = B.Table(QStringLiteral("ARTICLE"), mcPartiel);
    try {
        p->Locate(QStringLiteral("ART_LIB"), Variant(QStringLiteral("absent")), 0);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Recherche effectuée sur un champ qui n'est pas un index !"));
    }
    EXPECT_TRUE(p->Locate(QStringLiteral("ART_FAM"), Variant(QStringLiteral("F4")), 0));
}

TEST_F(TableJet, RechercheChargeUneLigneParClefEtRefuseLaNavigation)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcRecherche);
    EXPECT_EQ(t->RecordCount(), 0);
    JournalRequetes j(B.Connexion());
    EXPECT_TRUE(t->FindKey({Variant(Code(42))}));
    EXPECT_EQ(j.Selects(), 1);
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_NOTE"))->AsString(), QStringLiteral("note 42"));
    j.Vider();
    EXPECT_TRUE(t->FindKey({Variant(Code(42))}));
    EXPECT_EQ(j.Selects(), 0);
    EXPECT_FALSE(t->FindKey({Variant(QStringLiteral("ZZZ"))}));
    try {
        t->First();
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Opération non autorisée avec le mode de chargement \"Recherche\" !"));
    }
    t->AutoriserModif = true;
    EXPECT_NO_THROW(t->First());
}

// ---- Write-back, on every engine ----

class TableEcriture : public ::testing::TestWithParam<CasMoteur> {
protected:
    void SetUp() override
    {
        if (GetParam().M == Moteur::MySQL) {
            KWE_EXIGER_MARIADB(serveur);
            B = std::make_unique<BaseArticles>(Moteur::MySQL, QStringLiteral("DB_ART"), serveur);
        } else
            B = std::make_unique<BaseArticles>(GetParam().M);
        Autre = B->Ouvrir(QStringLiteral("DB_ART2"));
    }
    QString Lire(const QString& Code, const QString& Champ)
    {
        return KWEBdd::RecupererValeurChampStr(Autre.get(), QStringLiteral("ARTICLE"), QStringLiteral("ART_CODE"), Code,
                                               Champ);
    }
    std::unique_ptr<BaseArticles> B;
    std::unique_ptr<TKWEDataBase> Autre;
};

TEST_P(TableEcriture, EditDUneLigneSupprimeeAilleursEstRefuse)
{
    auto t = B->Table(QStringLiteral("ARTICLE"), mcPartiel);
    ASSERT_TRUE(t->FindKey({Variant(Code(7))}));
    B->Executer(QStringLiteral("DELETE FROM ARTICLE WHERE ART_CODE = 'A007'"), Autre.get());
    try {
        t->Edit();
        FAIL() << "l'édition d'une ligne supprimée a été acceptée";
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Enregistrement/Clé de la table \"ARTICLE\" a été modifié/supprimé !"));
    }
    EXPECT_EQ(t->State(), dsBrowse);
}

TEST_P(TableEcriture, EditPartDesValeursStockeesEtLesEcrit)
{
    auto t = B->Table(QStringLiteral("ARTICLE"), mcComplet);
    ASSERT_TRUE(t->FindKey({Variant(Code(8))}));
    B->Executer(QStringLiteral("UPDATE ARTICLE SET ART_LIB = 'Changé', ART_QTE = 800 WHERE ART_CODE = 'A008'"), Autre.get());
    t->Edit();
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("Changé"));
    t->FieldByName(QStringLiteral("ART_QTE"))->SetAsInteger(801);
    t->Post();
    EXPECT_EQ(Lire(Code(8), QStringLiteral("ART_LIB")), QStringLiteral("Changé"));
    EXPECT_EQ(Lire(Code(8), QStringLiteral("ART_QTE")), QStringLiteral("801"));
}

TEST_P(TableEcriture, ChangementAilleursEntreEditEtPostEstRefuseSansRienEcrire)
{
    auto t = B->Table(QStringLiteral("ARTICLE"), mcPartiel);
    ASSERT_TRUE(t->FindKey({Variant(Code(9))}));
    t->Edit();
    t->FieldByName(QStringLiteral("ART_QTE"))->SetAsInteger(999);
    B->Executer(QStringLiteral("UPDATE ARTICLE SET ART_QTE = 5 WHERE ART_CODE = 'A009'"), Autre.get());
    EXPECT_THROW(t->Post(), TKWEDALException);
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(Lire(Code(9), QStringLiteral("ART_QTE")), QStringLiteral("5"));
    t->Cancel();
}

TEST_P(TableEcriture, SeulUnMemoChangeEstEcrit)
{
    auto t = B->Table(QStringLiteral("ARTICLE"), mcPartiel);
    ASSERT_TRUE(t->FindKey({Variant(Code(10))}));
    t->Edit();
    t->FieldByName(QStringLiteral("ART_NOTE"))->SetAsString(QStringLiteral("nouvelle note"));
    t->Post();
    EXPECT_EQ(Lire(Code(10), QStringLiteral("ART_NOTE")), QStringLiteral("nouvelle note"));
    EXPECT_EQ(Lire(Code(10), QStringLiteral("ART_LIB")), QStringLiteral("Libellé 10"));
}

TEST_P(TableEcriture, CompteurVisibleApresPostEtCacheTenuAJour)
{
    auto t = B->Table(QStringLiteral("LIGNE"), mcPartiel);
    t->Append();
    t->FieldByName(QStringLiteral("LIG_ART"))->SetAsString(Code(1));
    t->FieldByName(QStringLiteral("LIG_TXT"))->SetAsString(QStringLiteral("un"));
    t->Post();
    const int id = t->FieldByName(QStringLiteral("LIG_ID"))->AsInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(KWEBdd::RecupererValeurChampStr(Autre.get(), QStringLiteral("LIGNE"), QStringLiteral("LIG_ID"), id,
                                              QStringLiteral("LIG_TXT")),
              QStringLiteral("un"));
    // A table opened afterwards from the cache sees the row.
    auto u = B->Table(QStringLiteral("LIGNE"), mcPartiel);
    EXPECT_EQ(u->RecordCount(), 1);
    u->Delete();
    EXPECT_EQ(KWEBdd::CompterNbEnregTable(Autre.get(), QStringLiteral("LIGNE")), 0);
}

TEST_P(TableEcriture, PostRefuseParLaBaseLaisseLaTableCommeAvant)
{
    auto t = B->Table(QStringLiteral("ARTICLE"), mcComplet);
    // The base already holds A201 (written by another program): the insert fails there.
    B->Executer(QStringLiteral("INSERT INTO ARTICLE VALUES ('A201', 'F1', 'autre', 1, 'n')"), Autre.get());
    t->Append();
    t->FieldByName(QStringLiteral("ART_CODE"))->SetAsString(QStringLiteral("A201"));
    t->FieldByName(QStringLiteral("ART_LIB"))->SetAsString(QStringLiteral("mien"));
    EXPECT_ANY_THROW(t->Post());
    EXPECT_EQ(t->State(), dsInsert);
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("mien"));
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 200);
    EXPECT_EQ(Lire(QStringLiteral("A201"), QStringLiteral("ART_LIB")), QStringLiteral("autre"));
}

TEST_P(TableEcriture, LigneRefuseeEnMemoireApresSonCompteurRetireeDeLaBase)
{
    // The description declares a unique index that the base lacks: the base takes a second "un"
    // and gives it a counter, then memory refuses it.
    B->Base->AjouterStructureIndex(QStringLiteral("LIGNE"), QStringLiteral("IdxTxt"), QStringLiteral("U"),
                                   QStringLiteral("A"), QStringLiteral("LIG_TXT"));
    auto t = B->Table(QStringLiteral("LIGNE"), mcPartiel);
    auto ajouter = [&](const QString& Article, const QString& Texte) {
        t->Append();
        t->FieldByName(QStringLiteral("LIG_ART"))->SetAsString(Article);
        t->FieldByName(QStringLiteral("LIG_TXT"))->SetAsString(Texte);
        t->Post();
    };
    auto lignesEnBase = [&] { return KWEBdd::CompterNbEnregTable(Autre.get(), QStringLiteral("LIGNE")); };
    ajouter(Code(1), QStringLiteral("un"));
    EXPECT_ANY_THROW(ajouter(Code(2), QStringLiteral("un")));
    EXPECT_EQ(t->State(), dsInsert);
    EXPECT_EQ(t->FieldByName(QStringLiteral("LIG_ART"))->AsString(), Code(2)) << "the typed values are kept";
    EXPECT_EQ(lignesEnBase(), 1);
    // Corrected, the same row goes to both.
    t->FieldByName(QStringLiteral("LIG_TXT"))->SetAsString(QStringLiteral("deux"));
    t->Post();
    EXPECT_EQ(lignesEnBase(), 2);
    EXPECT_EQ(t->RecordCount(), 2);
    // A required field left empty is refused before the base gets the row.
    t->FieldByName(QStringLiteral("LIG_ART"))->SetRequired(true);
    t->Append();
    t->FieldByName(QStringLiteral("LIG_TXT"))->SetAsString(QStringLiteral("trois"));
    t->FieldByName(QStringLiteral("LIG_ART"))->Clear();
    EXPECT_ANY_THROW(t->Post());
    EXPECT_EQ(lignesEnBase(), 2);
    t->Cancel();
    t->FieldByName(QStringLiteral("LIG_ART"))->SetRequired(false);

    int attendues = 2;
    if (GetParam().M == Moteur::SQLite) {
        // Inside the caller's transaction block (only SQLite gives counters there), the row is
        // taken off in that block.
        B->Base->DebutBlocTransactionnel(false);
        EXPECT_ANY_THROW(ajouter(Code(3), QStringLiteral("deux")));
        t->Cancel();
        ajouter(Code(4), QStringLiteral("quatre"));
        B->Base->FinBlocTransactionnel();
        attendues = 3;
        EXPECT_EQ(KWEBdd::RecupererValeurChampStr(Autre.get(), QStringLiteral("LIGNE"), QStringLiteral("LIG_ART"),
                                                  Code(3), QStringLiteral("LIG_TXT")),
                  QString());
    }
    EXPECT_EQ(lignesEnBase(), attendues);
    // A table opened afterwards (from the cache or the base) sees what the base holds.
    auto u = B->Table(QStringLiteral("LIGNE"), mcPartiel);
    EXPECT_EQ(u->RecordCount(), attendues);
}

TEST_P(TableEcriture, FindKeyAvecRafraichissementTrouveUneLigneAjouteeAilleurs)
{
    auto t = B->Table(QStringLiteral("ARTICLE"), mcPartiel);
    B->Executer(QStringLiteral("INSERT INTO ARTICLE VALUES ('A300', 'F1', 'ailleurs', 1, 'n')"), Autre.get());
    EXPECT_FALSE(t->FindKey({Variant(QStringLiteral("A300"))}));
    EXPECT_TRUE(t->FindKey({Variant(QStringLiteral("A300"))}, true));
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("ailleurs"));
}

// A row posted inside a block (the caller's block alone, or a transaction of the base whose
// statements the block collects): a row read before the block and changed by another connection
// since is refused with nothing written; a row the program itself edits and posts twice in the
// block is written whole.
TEST_P(TableEcriture, DansUnBlocLaLigneLueAvantEstVerifieeEtLesEcrituresDuBlocAcceptees)
{
    struct Cas {
        const char* Nom;
        bool Transaction;     // the base's transaction (on a server, its block sent inside it)
        bool EditAvantBloc;   // the row fetched by Edit before the block begins
        bool ChangeAilleurs;  // another connection changes the row between that Edit and the block
        int Posts;            // posts of the row inside the block (each after an Edit but the first)
        bool Refuse;
    };
    const Cas cas[] = {
        {"bloc seul, changée ailleurs", false, true, true, 1, true},
        {"transaction, changée ailleurs", true, true, true, 1, true},
        {"bloc seul, lue avant, écrite deux fois", false, true, false, 2, false},
        {"transaction, lue avant, écrite deux fois", true, true, false, 2, false},
        {"transaction, lue dans le bloc, écrite deux fois", true, false, false, 2, false},
    };
    int numero = 20;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        const QString code = Code(++numero);
        auto t = B->Table(QStringLiteral("ARTICLE"), mcPartiel);
        ASSERT_TRUE(t->FindKey({Variant(code)}));
        if (c.EditAvantBloc)
            t->Edit();
        if (c.ChangeAilleurs)
            B->Executer(QStringLiteral("UPDATE ARTICLE SET ART_LIB = 'ailleurs' WHERE ART_CODE = '%1'").arg(code), Autre.get());
        std::optional<TTransactionBase> transaction;
        if (c.Transaction)
            transaction.emplace(*B->Base, TTransactionBase::TEnvoi::Groupe);
        else
            B->Base->DebutBlocTransactionnel(true);
        bool refuse = false;
        try {
            for (int k = 1; k <= c.Posts; ++k) {
                if (k > 1 || !c.EditAvantBloc)
                    t->Edit();
                t->FieldByName(k == 1 ? QStringLiteral("ART_QTE") : QStringLiteral("ART_FAM"))
                    ->SetAsString(k == 1 ? QStringLiteral("4242") : QStringLiteral("FX"));
                t->Post();
            }
        } catch (const TKWEDALException& e) {
            refuse = true;
            EXPECT_EQ(e.Message(), QStringLiteral("Enregistrement/Clé de la table \"ARTICLE\" a été modifié/supprimé !"));
        }
        if (transaction) {
            if (refuse)
                transaction->Annuler();
            else
                transaction->Valider();
        } else if (refuse)
            B->Base->AnnulerBlocTransactionnel();
        else
            B->Base->FinBlocTransactionnel();
        EXPECT_EQ(refuse, c.Refuse);
        if (refuse) {
            EXPECT_EQ(Lire(code, QStringLiteral("ART_LIB")), QStringLiteral("ailleurs"));
            EXPECT_EQ(Lire(code, QStringLiteral("ART_QTE")), QString::number(numero));
            t->Cancel();
        } else {
            EXPECT_EQ(Lire(code, QStringLiteral("ART_QTE")), QStringLiteral("4242"));
            EXPECT_EQ(Lire(code, QStringLiteral("ART_FAM")), c.Posts > 1 ? QStringLiteral("FX") : QStringLiteral("F%1").arg(numero % 5));
            EXPECT_EQ(Lire(code, QStringLiteral("ART_LIB")), QStringLiteral("Libellé %1").arg(numero));
        }
    }
}

// On a server the row read again by the post inside the transaction stays locked until its end:
// another session's change waits for the commit (here it gives up at its lock wait), then goes
// through once the transaction is committed.
INSTANTIATE_TEST_SUITE_P(Moteurs, TableEcriture,
                         ::testing::Values(CasMoteur{Moteur::Jet, "Jet"}, CasMoteur{Moteur::SQLite, "SQLite"},
                                           CasMoteur{Moteur::MySQL, "MariaDB"}),
                         [](const ::testing::TestParamInfo<CasMoteur>& i) { return i.param.Nom; });

TEST(TableEcritureServeur, LaLigneRelueAuPostResteVerrouilleeJusquALaValidation)
{
    KWE_EXIGER_MARIADB(serveur);
    const std::optional<kwetest::TServeurMariaDB> Serveur = serveur;
    auto B = std::make_unique<BaseArticles>(Moteur::MySQL, QStringLiteral("DB_ART"), serveur);
    auto Lire = [&](const QString& Code, const QString& Champ) {
        return KWEBdd::RecupererValeurChampStr(B->Base.get(), QStringLiteral("ARTICLE"), QStringLiteral("ART_CODE"), Code, Champ);
    };
    MYSQL* autre = mysql_init(nullptr);
    ASSERT_TRUE(mysql_real_connect(autre, Serveur->Hote.toUtf8().constData(), Serveur->Utilisateur.toUtf8().constData(),
                                   Serveur->MotDePasse.toUtf8().constData(), B->Schema.toUtf8().constData(),
                                   unsigned(Serveur->Port), nullptr, 0))
        << mysql_error(autre);
    ASSERT_EQ(mysql_query(autre, "SET SESSION innodb_lock_wait_timeout = 1"), 0) << mysql_error(autre);
    const char* changer = "UPDATE ARTICLE SET ART_LIB = 'autre session' WHERE ART_CODE = 'A031'";
    auto t = B->Table(QStringLiteral("ARTICLE"), mcPartiel);
    ASSERT_TRUE(t->FindKey({Variant(Code(31))}));
    t->Edit();
    {
        TTransactionBase transaction(*B->Base, TTransactionBase::TEnvoi::Groupe);
        t->FieldByName(QStringLiteral("ART_QTE"))->SetAsInteger(3131);
        t->Post();
        EXPECT_NE(mysql_query(autre, changer), 0) << "the row was not locked";
        EXPECT_EQ(mysql_errno(autre), 1205u) << mysql_error(autre);
        transaction.Valider();
    }
    EXPECT_EQ(mysql_query(autre, changer), 0) << mysql_error(autre);
    mysql_close(autre);
    EXPECT_EQ(Lire(Code(31), QStringLiteral("ART_QTE")), QStringLiteral("3131"));
    EXPECT_EQ(Lire(Code(31), QStringLiteral("ART_LIB")), QStringLiteral("autre session"));
}

// ---- Batch copy ----

class Copie : public ::testing::Test {
protected:
    void SetUp() override
    {
        B.Executer(QStringLiteral("CREATE TABLE CIBLE (ART_CODE TEXT(10) NOT NULL, ART_FAM TEXT(4), ART_LIB TEXT(40), "
                                  "ART_QTE LONG, ART_NOTE MEMO, CONSTRAINT PrimaryKey PRIMARY KEY (ART_CODE))"));
        B.Base->AjouterStructureTable(QStringLiteral("CIBLE"), QStringLiteral("ART_CODE"), 10, ftString, false, true);
        B.Base->AjouterStructureTable(QStringLiteral("CIBLE"), QStringLiteral("ART_FAM"), 4, ftString, true, false);
        B.Base->AjouterStructureTable(QStringLiteral("CIBLE"), QStringLiteral("ART_LIB"), 40, ftString, true, false);
        B.Base->AjouterStructureTable(QStringLiteral("CIBLE"), QStringLiteral("ART_QTE"), 4, ftInteger, true, false);
        B.Base->AjouterStructureTable(QStringLiteral("CIBLE"), QStringLiteral("ART_NOTE"), 0, ftMemo, true, false);
        B.Base->AjouterStructureIndex(QStringLiteral("CIBLE"), QStringLiteral("PrimaryKey"), QStringLiteral("P"),
                                      QStringLiteral("A"), QStringLiteral("ART_CODE"));
        B.Executer(QStringLiteral("INSERT INTO CIBLE VALUES ('A001', 'XX', 'ancien', 7, 'n')"));
    }
    BaseArticles B{Moteur::SQLite};
};

TEST_F(Copie, AppendUpdateMetAJourSansToucherLaCleEtAjouteLeReste)
{
    auto source = B.Table(QStringLiteral("ARTICLE"), mcComplet);
    source->SetFilter(QStringLiteral("ART_QTE <= 3"));
    source->SetFiltered(true);
    auto cible = B.Table(QStringLiteral("CIBLE"), mcComplet);
    cible->SetIndexName(QStringLiteral("PrimaryKey"));
    TKWEBatchMove b;
    b.SetSource(source.get());
    b.SetDestination(cible.get());
    b.Mode = batAppendUpdate;
    b.Execute();
    EXPECT_EQ(b.NbProbleme, 0) << b.Erreurs.Text().toStdString();
    EXPECT_EQ(KWEBdd::CompterNbEnregTable(B.Base.get(), QStringLiteral("CIBLE")), 3);
    EXPECT_EQ(KWEBdd::RecupererValeurChampStr(B.Base.get(), QStringLiteral("CIBLE"), QStringLiteral("ART_CODE"),
                                              Code(1), QStringLiteral("ART_LIB")),
              QStringLiteral("Libellé 1"));
    EXPECT_EQ(KWEBdd::RecupererValeurChampStr(B.Base.get(), QStringLiteral("CIBLE"), QStringLiteral("ART_CODE"),
                                              Code(3), QStringLiteral("ART_QTE")),
              QStringLiteral("3"));
}

TEST_F(Copie, MappageVersUnChampAbsentLeNomme)
{
    auto source = B.Table(QStringLiteral("ARTICLE"), mcComplet);
    source->SetName(QStringLiteral("TableSource"));
    auto cible = B.Table(QStringLiteral("CIBLE"), mcComplet);
    TKWEBatchMove b;
    b.SetSource(source.get());
    b.SetDestination(cible.get());
    b.Mappings.Add(QStringLiteral("ART_LIB=ART_INCONNU"));
    try {
        b.Execute();
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TableSource: Mappage du BatchMove n'est pas correct. Champ \"ART_INCONNU\" non trouvé."));
    }
}

TEST_F(Copie, AppendDansUnBlocEtValeursNullesEtErreursCumulees)
{
    B.Executer(QStringLiteral("UPDATE ARTICLE SET ART_QTE = NULL WHERE ART_CODE = 'A002'"));
    auto source = B.Table(QStringLiteral("ARTICLE"), mcComplet);
    auto vide = B.Table(QStringLiteral("CIBLE"), mcComplet);
    vide->EmptyTable();
    TKWEBatchMove b;
    b.SetSource(source.get());
    b.SetDestination(vide.get());
    b.Execute();
    EXPECT_EQ(KWEBdd::CompterNbEnregTable(B.Base.get(), QStringLiteral("CIBLE")), 200);
    EXPECT_EQ(KWEBdd::RecupererValeurChampStr(B.Base.get(), QStringLiteral("CIBLE"), QStringLiteral("ART_CODE"),
                                              Code(2), QStringLiteral("ART_QTE")),
              QString());
    // batUpdate without IndexName: nothing written, no error.
    TKWEBatchMove u;
    u.SetSource(source.get());
    u.SetDestination(vide.get());
    u.Mode = batUpdate;
    u.Execute();
    EXPECT_EQ(u.NbProbleme, 0);
    // batDelete empties a table dataset.
    TKWEBatchMove d;
    d.SetSource(source.get());
    d.SetDestination(vide.get());
    d.Mode = batDelete;
    d.Execute();
    EXPECT_EQ(KWEBdd::CompterNbEnregTable(B.Base.get(), QStringLiteral("CIBLE")), 0);
}

TEST_F(Copie, SourceEtDestinationIdentiquesRefusees)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcComplet);
    TKWEBatchMove b;
    b.SetSource(t.get());
    b.SetDestination(t.get());
    EXPECT_THROW(b.Execute(), TKWEDALException);
}

// ---- Toolbox ----

TEST_F(TableJet, ForcerDernierEnregChargeEtViderTableVideLaBase)
{
    auto t = B.Table(QStringLiteral("ARTICLE"), mcComplet, false);
    t->FastOpen();
    KWEBdd::ForcerDernierEnreg(*t);
    EXPECT_TRUE(t->TableChargee());
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->RecNo(), 200);
    KWEBdd::BloquerTables({t.get()});
    KWEBdd::DebloquerTables({t.get()});
    KWEBdd::ViderTable(*t);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(KWEBdd::CompterNbEnregTable(B.Base.get(), QStringLiteral("ARTICLE")), 0);
}

TEST_F(TableJet, CreerTableDeLaBoiteAOutils)
{
    auto t = KWEBdd::CreerTable(B.Base.get(), QStringLiteral("ARTICLE"), QStringLiteral("IdxFam"), true, mcPartiel, false);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->IndexName(), QStringLiteral("IdxFam"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("ART_FAM"))->AsString(), QStringLiteral("F0"));
}

// ---- Start-up state ----

TEST_F(TableJet, TablesTemporairesAncreesSurUneFenetre)
{
    TKWETable::DefinirTestFenetreAncree([](QObject* o) { return o->property("ancree").toBool(); });
    auto temp = B.Ouvrir(QStringLiteral("DB_TEMP"));
    QObject fenetre;
    fenetre.setProperty("ancree", true);
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(temp.get());
    t->SetTableName(QStringLiteral("ARTICLE"));
    t->SetProprietaire(&fenetre);
    t->Open();
    ASSERT_EQ(TKWETable::TablesAncrees().size(), 1u);
    t->Close();
    TKWETable::OuvrirTablesAncrees();
    EXPECT_TRUE(t->Active());
    t->Close();
    TKWETable::ViderTableTMPSurFenetreAncree();
    TKWETable::OuvrirTablesAncrees();
    EXPECT_FALSE(t->Active());
    t->Open();
    EXPECT_EQ(TKWETable::TablesAncrees().size(), 1u);
    t.reset();
    EXPECT_TRUE(TKWETable::TablesAncrees().empty());
    TKWETable::DefinirTestFenetreAncree(nullptr);
}

TEST(EtatDAL, MoteurJetParDefautEtTablesAncreesVidees)
{
    TKWEEtatDAL::Instance().Demarrer();
    EXPECT_EQ(TypeMoteurParDefaut(), tmkJet);
    QTemporaryDir d;
    EXPECT_EQ(TypeMoteurSelonChemin(d.path()), tmkJet);
    TKWETable::ViderTableTMPSurFenetreAncree();
    EXPECT_TRUE(TKWETable::TablesAncrees().empty());
    EXPECT_NO_THROW(TKWETable::OuvrirTablesAncrees());
    TKWEEtatDAL::Instance().Arreter();
}

}   // namespace

// ---- Batch copy of typed values ----

// Integers, floats, amounts and texts on their limits (and a row of nulls) copied by a batch
// append: each destination value must be the one the value's text gives through the engine's
// conversion, as a copy through text stores it (a float that 15 digits do not hold included).
class CopieTypee : public ::testing::TestWithParam<CasMoteur> {
protected:
    void SetUp() override
    {
        B = std::make_unique<BaseArticles>(GetParam().M);
        for (const char* t : {"VALSRC", "VALDST"}) {
            const QString table = QString::fromLatin1(t);
            B->Executer(QStringLiteral("CREATE TABLE %1 (V_ID LONG NOT NULL, V_ENT LONG, V_REEL DOUBLE, V_MONT CURRENCY, "
                                       "V_TXT TEXT(10), CONSTRAINT PrimaryKey PRIMARY KEY (V_ID))")
                            .arg(table));
            B->Base->AjouterStructureTable(table, QStringLiteral("V_ID"), 4, ftInteger, false, true);
            B->Base->AjouterStructureTable(table, QStringLiteral("V_ENT"), 4, ftInteger, true, false);
            B->Base->AjouterStructureTable(table, QStringLiteral("V_REEL"), 8, ftFloat, true, false);
            B->Base->AjouterStructureTable(table, QStringLiteral("V_MONT"), 8, ftBCD, true, false);
            B->Base->AjouterStructureTable(table, QStringLiteral("V_TXT"), 10, ftString, true, false);
            B->Base->AjouterStructureIndex(table, QStringLiteral("PrimaryKey"), QStringLiteral("P"), QStringLiteral("A"),
                                           QStringLiteral("V_ID"));
        }
        const char* const lignes[] = {
            "1, 2147483647, 0.30000000000000004, 123456789.1234, 'texte  '",
            "2, -2147483648, 1E300, -0.0001, ' '",
            "3, 0, 0.3333333333333333, 0, 'null'",
            "4, 42, -2.5, 922337203.5807, ''",
            "5, 7, 1E-300, 1.5, 'abc'",
            "6, NULL, NULL, NULL, NULL",
            "7, 1, 123.456, 99.99, 'x'",
        };
        for (const char* l : lignes)
            B->Executer(QStringLiteral("INSERT INTO VALSRC VALUES (%1)").arg(QString::fromLatin1(l)));
    }
    std::unique_ptr<BaseArticles> B;
};

TEST_P(CopieTypee, ChaqueValeurEstCelleQueDonneSonTexte)
{
    auto source = B->Table(QStringLiteral("VALSRC"), mcComplet);
    auto cible = B->Table(QStringLiteral("VALDST"), mcComplet);
    TKWEBatchMove b;
    b.SetSource(source.get());
    b.SetDestination(cible.get());
    b.Execute();
    ASSERT_EQ(b.NbProbleme, 0) << b.Erreurs.Text().toStdString();
    ASSERT_EQ(cible->RecordCount(), source->RecordCount());
    // What the text of each source value gives, through the engine, in a field of the same type.
    TKWEMemTable attendu;
    for (int i = 0; i < source->FieldCount(); ++i)
        attendu.AddField(source->Fields()[i]->FieldName(), cible->Fields()[i]->DataType(), cible->Fields()[i]->Size());
    attendu.Open();
    int lignes = 0;
    for (source->First(); !source->Eof(); source->Next(), ++lignes) {
        ASSERT_TRUE(cible->Locate(QStringLiteral("V_ID"), Variant(source->FieldByName(QStringLiteral("V_ID"))->AsInteger()), 0));
        attendu.Append();
        for (int i = 0; i < source->FieldCount(); ++i) {
            TField* s = source->Fields()[i];
            QString texte = s->AsString();
            if (s->IsNull() && texte.isEmpty() && s->DataType() != ftString)
                texte = QStringLiteral("null");
            B->Base->Moteur()->AttribuerValeurChamp(*attendu.Fields()[i], texte);
            EXPECT_TRUE(attendu.Fields()[i]->GetData() == cible->FieldByName(s->FieldName())->GetData())
                << "ligne " << s->DataSet()->FieldByName(QStringLiteral("V_ID"))->AsInteger() << ", champ "
                << s->FieldName().toStdString() << " : attendu \"" << attendu.Fields()[i]->AsString().toStdString()
                << "\", copié \"" << cible->FieldByName(s->FieldName())->AsString().toStdString() << "\"";
        }
        attendu.Cancel();
    }
    EXPECT_EQ(lignes, 7);
    // The float that 15 digits do not hold went through its text, as before.
    ASSERT_TRUE(cible->Locate(QStringLiteral("V_ID"), Variant(1), 0));
    EXPECT_EQ(cible->FieldByName(QStringLiteral("V_REEL"))->AsFloat(), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, CopieTypee,
                         ::testing::Values(CasMoteur{Moteur::Jet, "Jet"}, CasMoteur{Moteur::SQLite, "SQLite"}),
                         [](const ::testing::TestParamInfo<CasMoteur>& i) { return i.param.Nom; });

// ---- Rows loaded by a search ----

// A row loaded by a search in "Recherche" mode is stored with the table's handlers set aside (they
// are back afterwards), and the cursor ends on it, on each engine.
class RemplissageRecherche : public ::testing::TestWithParam<CasMoteur> {
protected:
    void SetUp() override
    {
        if (GetParam().M == Moteur::MySQL) {
            KWE_EXIGER_MARIADB(serveur);
            B = std::make_unique<BaseArticles>(Moteur::MySQL, QStringLiteral("DB_ART"), serveur);
        } else
            B = std::make_unique<BaseArticles>(GetParam().M);
    }
    std::unique_ptr<BaseArticles> B;
};

TEST_P(RemplissageRecherche, LaLigneChargeeSansLesGestionnairesEtLeCurseurSurElle)
{
    auto t = B->Table(QStringLiteral("ARTICLE"), mcRecherche);
    std::map<std::string, int> appels;
    const auto compter = [&](const char* Nom) { return [&appels, Nom](TDataSet&) { ++appels[Nom]; }; };
    t->OnNewRecord = compter("OnNewRecord");
    t->BeforePost = compter("BeforePost");
    t->AfterPost = compter("AfterPost");
    t->FieldByName(QStringLiteral("ART_LIB"))->OnValidate = [&](TField&) { ++appels["OnValidate"]; };
    for (int n : {42, 7, 150}) {
        ASSERT_TRUE(t->FindKey({Variant(Code(n))})) << n;
        EXPECT_EQ(t->FieldByName(QStringLiteral("ART_CODE"))->AsString(), Code(n));
        EXPECT_EQ(t->FieldByName(QStringLiteral("ART_LIB"))->AsString(), QStringLiteral("Libellé %1").arg(n));
        EXPECT_EQ(t->FieldByName(QStringLiteral("ART_QTE"))->AsInteger(), n);
        EXPECT_EQ(t->FieldByName(QStringLiteral("ART_NOTE"))->AsString(), QStringLiteral("note %1").arg(n));
    }
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_TRUE(appels.empty());
    // The handlers are back: a row typed in runs them.
    t->AutoriserModif = true;
    t->Append();
    t->FieldByName(QStringLiteral("ART_LIB"))->SetAsString(QStringLiteral("nouveau"));
    t->Cancel();
    EXPECT_EQ(appels["OnNewRecord"], 1);
    EXPECT_EQ(appels["OnValidate"], 1);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, RemplissageRecherche,
                         ::testing::Values(CasMoteur{Moteur::Jet, "Jet"}, CasMoteur{Moteur::SQLite, "SQLite"},
                                           CasMoteur{Moteur::MySQL, "MariaDB"}),
                         [](const ::testing::TestParamInfo<CasMoteur>& i) { return i.param.Nom; });
