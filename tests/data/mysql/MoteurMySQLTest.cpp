// The MySQL engine on the private MariaDB server of the test run: a latin1 schema made through the
// toolbox, texts and date-times written and read back exactly, transaction blocks sent in
// batches, counters of two clients inserting at once, mirror writes, parameterised statements,
// and what a close or a failure may never lose; repeated statements prepared once per connection
// and run with their values bound. A second connection of the test's own reads what really
// reached the server.
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <mysql.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

namespace {

struct TFermer {
    void operator()(MYSQL* m) const { mysql_close(m); }
};

class BaseMySQL : public ::testing::Test {
protected:
    void SetUp() override
    {
        KWE_EXIGER_MARIADB(serveur);
        Serveur = serveur;
        InitialiserKWEBdd();
        Schema = QStringLiteral("kwe_moteur_%1").arg(QCoreApplication::applicationPid());
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_TEST.STRUCT"), Structure());
        // The schema is made through the toolbox, on a connection to the test account's base.
        Createur = Connexion(Serveur.Base, QString());
        Brute.reset(mysql_init(nullptr));
        mysql_options(Brute.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        ASSERT_TRUE(mysql_real_connect(Brute.get(), Serveur.Hote.toUtf8().constData(),
                                       Serveur.Utilisateur.toUtf8().constData(), Serveur.MotDePasse.toUtf8().constData(),
                                       nullptr, unsigned(Serveur.Port), nullptr, 0))
            << mysql_error(Brute.get());
        Brut("DROP DATABASE IF EXISTS " + Schema);
        EXPECT_EQ(KWEBdd::CreerBase(Createur.get(), nullptr, Schema, QString()), QString());
        Brut("USE " + Schema);
        Brut("CREATE TABLE CLIENT (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NOM VARCHAR(60), ENTREE DATETIME, "
             "ACTIF TINYINT(1), SOLDE DECIMAL(15,2), NOTE TEXT) ENGINE=MyISAM");
        Brut("CREATE TABLE PIECE (ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, AUTEUR VARCHAR(20), NUMERO INT) "
             "ENGINE=MyISAM");
        Base = Connexion(Schema, QStringLiteral("DB_TEST.STRUCT"));
        Moteur = dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur());
        ASSERT_NE(Moteur, nullptr);
    }
    void TearDown() override
    {
        if (Moteur)
            Moteur->AnnulerBlocTransactionnel();
        Base.reset();
        Createur.reset();
        if (Brute)
            mysql_query(Brute.get(), ("DROP DATABASE IF EXISTS " + Schema).toUtf8().constData());
    }
    virtual QByteArray Structure() const
    {
        return "#STRUCTURE VERSION: 1\r\n"
               "CLIENT;CODE;VARCHAR;10;O;N;\r\n"
               "CLIENT;NOM;VARCHAR;60;O;N;\r\n"
               "CLIENT;ENTREE;DATETIME;8;O;N;\r\n"
               "CLIENT;ACTIF;BOOLEAN;1;O;N;\r\n"
               "CLIENT;SOLDE;DECIMAL;8;O;N;\r\n"
               "CLIENT;NOTE;MEMO;0;O;N;\r\n"
               "PIECE;ID;AUTOINC;4;O;N;\r\n"
               "PIECE;AUTEUR;VARCHAR;20;O;N;\r\n"
               "PIECE;NUMERO;INTEGER;4;O;N;\r\n"
               "#INDEX\r\n"
               "CLIENT;PK;P;CODE;C;\r\n"
               "PIECE;PK;P;ID;C;\r\n"
               "#TABLES\r\nCLIENT\r\nPIECE\r\n";
    }

    std::unique_ptr<TKWEDataBase> Connexion(const QString& Nom, const QString& Struct)
    {
        return KWEBdd::CreerConnexionMariaDB(Nom, Serveur.Hote, QString::number(Serveur.Port), Serveur.Utilisateur,
                                             Serveur.MotDePasse, Dossier.path(), Struct, true);
    }
    void Brut(const QString& Sql)
    {
        ASSERT_EQ(mysql_query(Brute.get(), Sql.toUtf8().constData()), 0)
            << Sql.toStdString() << ": " << mysql_error(Brute.get());
    }
    // The rows of a statement on the test's own connection, columns joined by "|".
    QStringList Lire(const QString& Sql)
    {
        QStringList lignes;
        if (mysql_query(Brute.get(), Sql.toUtf8().constData()) != 0) {
            ADD_FAILURE() << Sql.toStdString() << ": " << mysql_error(Brute.get());
            return lignes;
        }
        MYSQL_RES* r = mysql_store_result(Brute.get());
        if (!r)
            return lignes;
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            const unsigned long* l = mysql_fetch_lengths(r);
            QStringList c;
            for (unsigned i = 0; i < mysql_num_fields(r); ++i)
                c << (row[i] ? QString::fromUtf8(row[i], int(l[i])) : QStringLiteral("<null>"));
            lignes << c.join(QLatin1Char('|'));
        }
        mysql_free_result(r);
        return lignes;
    }
    int Compter(const QString& Table) { return Lire(QStringLiteral("SELECT COUNT(*) FROM %1.%2").arg(Schema, Table)).value(0).toInt(); }
    void Executer(const QString& Sql) { KWEBdd::CreerRequete(Base.get(), Sql, false)->ExecSQL(); }
    // A client posted through a live query (the statement the engine builds).
    void PosterClient(const QString& Code, const QString& Nom)
    {
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM CLIENT WHERE CODE = 'zz'"), false);
        q->SetRequestLive(true);
        q->Open();
        q->Append();
        q->FieldByName(QStringLiteral("CODE"))->SetAsString(Code);
        q->FieldByName(QStringLiteral("NOM"))->SetAsString(Nom);
        q->Post();
    }

    kwetest::TServeurMariaDB Serveur;
    QString Schema;
    QTemporaryDir Dossier;
    std::unique_ptr<MYSQL, TFermer> Brute;
    std::unique_ptr<TKWEDataBase> Createur;
    std::unique_ptr<TKWEDataBase> Base;
    TKWEMoteurMySQL* Moteur = nullptr;
};

using kwetest::NomDuCas;

// ---- Rewriting and date-time texts (no server) ----

struct CasReecriture {
    std::string Nom;
    QString Avant;
    QString Apres;
    bool Action = true;   // AdapterRequeteAction, else AdapterRequete (SELECT statements)
};
KWE_CAS_NOMME(CasReecriture, Nom)

class ReecritureMySQL : public ::testing::TestWithParam<CasReecriture> {};

TEST_P(ReecritureMySQL, TexteReecrit)
{
    TKWEMoteurMySQL m;
    QString r = GetParam().Avant;
    if (GetParam().Action)
        m.AdapterRequeteAction(r);
    else
        m.AdapterRequete(r);
    EXPECT_EQ(r, GetParam().Apres);
}

INSTANTIATE_TEST_SUITE_P(
    Jet, ReecritureMySQL,
    ::testing::Values(
        // A Jet date-time is a sum; on MySQL it must stay a date-time, not become a number.
        CasReecriture{"DateEtHeureEnUneDateHeure", "UPDATE T SET D = DATESERIAL(2024, 3, 5) + TIMESERIAL(10, 0, 0)",
                      "UPDATE T SET D = TIMESTAMP(DATE('2024-3-5'), '10:0:0')"},
        CasReecriture{"HeurePuisDate", "SELECT * FROM T WHERE D = TIMESERIAL(8,30,0) + DATESERIAL(2024,1,31)",
                      "SELECT * FROM T WHERE D = TIMESTAMP(DATE('2024-1-31'), '8:30:0')"},
        CasReecriture{"DateNulleEtHeure", "UPDATE T SET D = DATESERIAL(1899,12,30) + TIMESERIAL(10,0,0)",
                      "UPDATE T SET D = '0000-00-00 10:0:0'"},
        // Jet carries minutes into hours and hours into days; a time MySQL cannot read is Null.
        CasReecriture{"DateNulleEtHeureAuDelaDUneJournee", "UPDATE T SET D = DATESERIAL(1899,12,30) + TIMESERIAL(30,0,0)",
                      "UPDATE T SET D = '1899-12-31 6:0:0'"},
        CasReecriture{"MinutesReportees", "UPDATE T SET D = DATESERIAL(2024,3,5) + TIMESERIAL(0,90,0)",
                      "UPDATE T SET D = TIMESTAMP(DATE('2024-3-5'), '1:30:0')"},
        // Of calculated arguments: the seconds the stand-in counts (each argument truncated,
        // minutes and seconds beyond 60 carried), where MAKETIME would give Null.
        CasReecriture{"HeureCalculee", "UPDATE T SET D = DATESERIAL(2024,3,5) + TIMESERIAL(H+1,M,0)",
                      "UPDATE T SET D = TIMESTAMPADD(SECOND, TRUNCATE(H+1, 0) * 3600 + TRUNCATE(M, 0) * 60 + TRUNCATE(0, 0), "
                      "DATE('2024-3-5'))"},
        CasReecriture{"HeureAuDelaDUneHeureMySQL", "UPDATE T SET D = DATESERIAL(2024,3,5) + TIMESERIAL(1000,0,0)",
                      "UPDATE T SET D = TIMESTAMPADD(SECOND, 3600000, DATE('2024-3-5'))"},
        CasReecriture{"SelectDateEtHeure", "SELECT * FROM [T] WHERE D = DATESERIAL(2024, 3, 5) + TIMESERIAL(10, 0, 0)",
                      "SELECT * FROM `T` WHERE D = TIMESTAMP(DATE('2024-3-5'), '10:0:0')", false},
        CasReecriture{"SelectBooleensHorsTextes", "SELECT * FROM [T] WHERE A=TRUE AND B = false AND C = '= TRUE'",
                      "SELECT * FROM `T` WHERE A= 1 AND B = 0 AND C = '= TRUE'", false},
        CasReecriture{"SommeDansUnTexteIntacte", "UPDATE T SET N = 'DATESERIAL(1,2,3) + TIMESERIAL(1,2,3)'",
                      "UPDATE T SET N = 'DATESERIAL(1,2,3) + TIMESERIAL(1,2,3)'"}),
    NomDuCas());

// A DELETE from outside the firm goes first through its rows as an UPDATE that changes nothing,
// whose strict mode fails where the DELETE would read a value otherwise: the same tables and
// condition, a column of the target (through its alias) set to itself.
struct CasVerificationSuppression {
    const char* Nom;
    const char* Suppression;
    const char* Verification;   // "" for none; null: refused
};
KWE_CAS_NOMME(CasVerificationSuppression, Nom)

class VerificationSuppressionMySQL : public ::testing::TestWithParam<CasVerificationSuppression> {};

TEST_P(VerificationSuppressionMySQL, MemesLignesSansChangement)
{
    const auto colonne = [](const QString& Table) {
        return QStringList{QStringLiteral("ECRITURE"), QStringLiteral("LETTRE")}.contains(Table, Qt::CaseInsensitive) ? QStringLiteral("C")
                                                                                                                   : QString();
    };
    const CasVerificationSuppression& c = GetParam();
    if (!c.Verification) {
        EXPECT_THROW(TKWEMoteurMySQL::VerificationSuppression(QString::fromUtf8(c.Suppression), colonne), Exception);
        return;
    }
    EXPECT_EQ(TKWEMoteurMySQL::VerificationSuppression(QString::fromUtf8(c.Suppression), colonne), QString::fromUtf8(c.Verification));
}
INSTANTIATE_TEST_SUITE_P(
    Formes, VerificationSuppressionMySQL,
    ::testing::Values(
        CasVerificationSuppression{"Simple", "DELETE  FROM ECRITURE WHERE ECR_LIB + 0 = 0",
                                   "UPDATE ECRITURE SET `ECRITURE`.`C` = `ECRITURE`.`C` WHERE ECR_LIB + 0 = 0"},
        CasVerificationSuppression{"SansCondition", "DELETE FROM `LETTRE`", "UPDATE `LETTRE` SET `LETTRE`.`C` = `LETTRE`.`C`"},
        CasVerificationSuppression{"EtoileDUneJointure", "DELETE E.* FROM ECRITURE E INNER JOIN LETTRE L ON E.A = L.A WHERE (L.B = 2)",
                                   "UPDATE ECRITURE E INNER JOIN LETTRE L ON E.A = L.A SET `E`.`C` = `E`.`C` WHERE (L.B = 2)"},
        CasVerificationSuppression{"Using", "DELETE FROM E USING ECRITURE AS E, LETTRE L WHERE E.A = L.A",
                                   "UPDATE ECRITURE AS E, LETTRE L SET `E`.`C` = `E`.`C` WHERE E.A = L.A"},
        CasVerificationSuppression{"PasUneSuppression", "UPDATE ECRITURE SET C = 1 WHERE C = 2", ""},
        CasVerificationSuppression{"TableInconnue", "DELETE FROM AUTRE WHERE C = 2", nullptr}),
    kwetest::NomDuCas());

// A text is rewritten once and then remembered: the same text sent again comes back the same, and
// the engine's escaping setting, changed between two sendings of one text, is followed (a memo
// keyed by the text alone would give back the first rewriting).
TEST(ReecritureMySQL, TexteRepeteSuitLeReglageDEchappement)
{
    TKWEMoteurMySQL m;
    const QString texte = QStringLiteral("UPDATE [T] SET N = 'a\\b''c', D = DATESERIAL(2024, 3, 5) WHERE C = TRUE");
    const QString echappe = QStringLiteral("UPDATE `T` SET N = 'a\\\\b\\'c', D = DATE('2024-3-5') WHERE C = 1");
    // Without the engine's escaping the Jet form stays, its backslashes doubled all the same.
    const QString brut = QStringLiteral("UPDATE `T` SET N = 'a\\\\b''c', D = DATE('2024-3-5') WHERE C = 1");
    for (int passe = 0; passe < 2; ++passe) {
        for (const bool echappement : {true, false}) {
            m.GestionCaractereEchappement = echappement;
            QString r = texte;
            m.AdapterRequeteAction(r);
            EXPECT_EQ(r, echappement ? echappe : brut) << "pass " << passe << (echappement ? ", escaping" : "");
        }
    }
    // The SELECT rewriting, sent twice, comes back the same.
    for (int passe = 0; passe < 2; ++passe) {
        QString r = QStringLiteral(" SELECT * FROM [T] WHERE A = TRUE ");
        m.AdapterRequete(r);
        EXPECT_EQ(r, QStringLiteral("SELECT * FROM `T` WHERE A = 1")) << "pass " << passe;
    }
}

struct CasLitteral {
    std::string Nom;
    int Annee, Mois, Jour, H, M, S;
    QString Litteral;
};
KWE_CAS_NOMME(CasLitteral, Nom)

class LitteralDateMySQL : public ::testing::TestWithParam<CasLitteral> {};

TEST_P(LitteralDateMySQL, Forme)
{
    TKWEMoteurMySQL m;
    const CasLitteral& c = GetParam();
    EXPECT_EQ(m.FormaterDateHeureSQL(c.Annee, c.Mois, c.Jour, EncodeTime(c.H, c.M, c.S, 0)), c.Litteral);
}

INSTANTIATE_TEST_SUITE_P(Formes, LitteralDateMySQL,
                         ::testing::Values(CasLitteral{"DateNulle", 0, 0, 0, 0, 0, 0, "DATE(0-0-0)"},
                                           CasLitteral{"HeureSeule", 0, 0, 0, 9, 5, 7, "'0-0-0 9:5:7'"},
                                           CasLitteral{"DateEtHeure", 2024, 3, 5, 10, 0, 0, "TIMESTAMP('2024-3-5 10:0:0')"}),
                         NomDuCas());

TEST(LectureDateHeureMySQL, TextesDuServeur)
{
    struct Cas {
        const char* Texte;
        bool Lu;
        TDateTime Valeur;
    };
    const Cas cas[] = {{"2024-03-05 10:00:00", true, EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)},
                       {"2024-03-05", true, EncodeDate(2024, 3, 5)},
                       {"5-3-2024 10:00:00", true, EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)},
                       {"0000-00-00 00:00:00", true, 0},
                       {"0000-00-00 10:30:00", true, EncodeTime(10, 30, 0, 0)},
                       {"10:30:00", true, EncodeTime(10, 30, 0, 0)},
                       {"2024-02-30", false, 0},
                       {"demain", false, 0}};
    for (const Cas& c : cas) {
        TDateTime v = -1;
        EXPECT_EQ(TKWEMoteurMySQL::LireDateHeure(QString::fromLatin1(c.Texte), v), c.Lu) << c.Texte;
        if (c.Lu) {
            EXPECT_DOUBLE_EQ(v, c.Valeur) << c.Texte;
        }
    }
}

TEST(ReglagesMySQL, PortNegatifRefuseEtTempsLimiteNonModifiable)
{
    TKWEMoteurMySQL m;
    EXPECT_EQ(m.Port(), 3306);
    EXPECT_THROW(m.SetPort(-1), TKWEDALException);
    m.SetPort(0);
    EXPECT_EQ(m.MySQLDataBase()->Port, 3306);
    EXPECT_THROW(m.SetTimeOut(tmLong), TKWEDALException);
}

// ---- Schema ----

TEST_F(BaseMySQL, SchemaLatin1CreeParLaBoiteAOutils)
{
    EXPECT_EQ(Lire(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                       .arg(Schema)),
              QStringList{"latin1"});
    EXPECT_TRUE(Moteur->BaseDeDonneesExiste(Schema));
    EXPECT_FALSE(Moteur->BaseDeDonneesExiste(QStringLiteral("kwe_absente")));
    // A name is a literal of the test, never a part of the statement.
    EXPECT_FALSE(Moteur->BaseDeDonneesExiste(QStringLiteral("x\" OR \"1\"=\"1")));
    EXPECT_FALSE(Moteur->BaseDeDonneesExiste(QStringLiteral("x' OR '1'='1")));
    TStringList tables;
    Moteur->ObtenirListeTables(tables);
    tables.Sort();
    EXPECT_EQ(tables.Count(), 2);
    EXPECT_EQ(tables[0].toUpper(), QStringLiteral("CLIENT"));
}

// ---- Texts stored exactly, on each road a text takes to the server ----

struct CasTexte {
    std::string Nom;
    QString Texte;
};
KWE_CAS_NOMME(CasTexte, Nom)

class TextesExacts : public BaseMySQL, public ::testing::WithParamInterface<CasTexte> {};

TEST_P(TextesExacts, EcritsEtRelus)
{
    const QString t = GetParam().Texte;
    // 1. A Jet statement with the text as a literal, through a query.
    Executer(QStringLiteral("INSERT INTO [CLIENT] (CODE, NOM) VALUES ('A', %1)").arg(KWEValSQL::ValeurChamp(ftString, t)));
    // 2. A record posted through a live query (the statement the engine builds).
    PosterClient(QStringLiteral("B"), t);
    // 3. A parameterised statement.
    TKWEQueryInfos infos;
    infos.Chaine = QStringLiteral("INSERT INTO CLIENT (CODE, NOM) VALUES (:CODE, :NOM)");
    infos.ChampsValeurs = {{QStringLiteral("NOM"), Variant(t)}, {QStringLiteral("CODE"), Variant(QStringLiteral("C"))}};
    Moteur->EnvoyerRequeteParametree(infos);
    // 4. A statement sent as it stands, inside a block.
    Base->DebutBlocTransactionnel(false);
    Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO CLIENT (CODE, NOM) VALUES ('D', %1)").arg(KWEValSQL::ValeurChamp(ftString, t)));
    Base->FinBlocTransactionnel();

    const QStringList attendu{"A|" + t, "B|" + t, "C|" + t, "D|" + t};
    EXPECT_EQ(Lire(QStringLiteral("SELECT CODE, NOM FROM %1.CLIENT ORDER BY CODE").arg(Schema)), attendu);
    // Read back through the engine, and found again by its value.
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT CODE, NOM FROM CLIENT WHERE NOM = %1 ORDER BY CODE")
                                                  .arg(KWEValSQL::ValeurChamp(ftString, t)));
    ASSERT_EQ(q->RecordCount(), 4);
    for (q->First(); !q->Eof(); q->Next())
        EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->AsString(), TrimRight(t));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, TextesExacts,
    ::testing::Values(CasTexte{"Apostrophe", QStringLiteral("O'Brien")},
                      CasTexte{"BarreInverse", QStringLiteral("C:\\Paie\\2024")},
                      CasTexte{"BarreInverseFinale", QStringLiteral("Dossier\\")},
                      CasTexte{"GuillemetsEtBarre", QStringLiteral("dit \"oui\\\" ' \\'")},
                      CasTexte{"AccentsEtEuro", QStringLiteral("Hélène Lefèvre 12 €")},
                      CasTexte{"ResteDeRequete", QStringLiteral("x'); DROP TABLE CLIENT; --")}),
    NomDuCas());

// ---- Backslashes in literals, on a connection that escapes them and on one that does not ----

// The server reads a backslash in a literal as an escape. On both settings of the engine's
// escaping (the online copy's connection does not escape), a text typed by a user reaches the
// table as typed on every text road, and a text made to end its literal early changes nothing
// else: the witness row stays and no other row appears.
struct CasBarre {
    std::string Nom;
    QString Texte;
    bool Echappement;
};
KWE_CAS_NOMME(CasBarre, Nom)

class BarresInverses : public BaseMySQL, public ::testing::WithParamInterface<CasBarre> {};

TEST_P(BarresInverses, TexteTelQuelEtRienDAutre)
{
    const CasBarre& c = GetParam();
    Moteur->GestionCaractereEchappement = c.Echappement;
    Brut(QStringLiteral("INSERT INTO %1.CLIENT (CODE, NOM) VALUES ('W', 'témoin')").arg(Schema));
    Brut(QStringLiteral("INSERT INTO %1.PIECE (AUTEUR, NUMERO) VALUES ('témoin', 1)").arg(Schema));
    const QString t = c.Texte;
    const QString litteral = KWEValSQL::ValeurChamp(ftString, t);
    const auto tenter = [&](const char* route, const std::function<void()>& envoi) {
        try {
            envoi();
        } catch (const std::exception& e) {
            ADD_FAILURE() << route << ": " << e.what();
        }
    };
    // 1. A Jet statement through a query.
    tenter("requête", [&] { Executer(QStringLiteral("INSERT INTO [CLIENT] (CODE, NOM) VALUES ('A', %1)").arg(litteral)); });
    // 2. A record posted through a live query (the statement the engine builds).
    tenter("requête vivante", [&] { PosterClient(QStringLiteral("B"), t); });
    // 3. A statement sent as it stands, outside and inside a block.
    tenter("EnvoyerRequete", [&] {
        Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO CLIENT (CODE, NOM) VALUES ('C', %1)").arg(litteral));
    });
    tenter("bloc", [&] {
        Base->DebutBlocTransactionnel(false);
        Moteur->EnvoyerRequete(QStringLiteral("UPDATE CLIENT SET NOTE = %1 WHERE CODE = 'C'").arg(litteral));
        Base->FinBlocTransactionnel();
    });
    // 4. A statement already in the server's dialect, whose literals the engine still finishes.
    tenter("sans adaptation", [&] {
        Moteur->EnvoyerRequeteSansAdaptation(QStringLiteral("INSERT INTO CLIENT (CODE, NOM) VALUES ('D', %1)").arg(litteral));
    });

    EXPECT_EQ(Lire(QStringLiteral("SELECT CODE, NOM, COALESCE(NOTE, '') FROM %1.CLIENT ORDER BY CODE").arg(Schema)),
              (QStringList{"A|" + t + "|", "B|" + t + "|", "C|" + t + "|" + t, "D|" + t + "|", "W|témoin|"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT AUTEUR, NUMERO FROM %1.PIECE").arg(Schema)), QStringList{"témoin|1"});
    // Read back through the engine, found by its value, and nothing else with it.
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT CODE, NOM FROM CLIENT WHERE NOM = %1 ORDER BY CODE")
                                                  .arg(litteral));
    QStringList lus;
    for (q->First(); !q->Eof(); q->Next())
        lus << q->FieldByName(QStringLiteral("CODE"))->AsString() + QLatin1Char('|')
                   + q->FieldByName(QStringLiteral("NOM"))->AsString();
    EXPECT_EQ(lus, (QStringList{"A|" + TrimRight(t), "B|" + TrimRight(t), "C|" + TrimRight(t), "D|" + TrimRight(t)}));
}

std::vector<CasBarre> CasBarresInverses()
{
    const std::vector<std::pair<std::string, QString>> textes{
        {"BarreFinale", QStringLiteral("Libellé\\")},
        {"BarreApostrophe", QStringLiteral("a\\'b")},
        {"BarreN", QStringLiteral("ligne\\nsuite")},
        {"SuppressionTentee", QStringLiteral("x\\'; DELETE FROM PIECE; -- ")},
        {"SuppressionTenteeParenthese", QStringLiteral("x\\'); DELETE FROM PIECE; -- ")},
        {"SuppressionTenteeGuillemets", QStringLiteral("x\\\"; DELETE FROM PIECE; -- \\")},
        {"CheminWindows", QStringLiteral("C:\\Paie\\2024\\")},
        {"BarreEtJokers", QStringLiteral("50\\%_\\_")},
    };
    std::vector<CasBarre> cas;
    for (const bool echappement : {true, false})
        for (const auto& [nom, texte] : textes)
            cas.push_back({nom + (echappement ? "_Echappe" : "_SansEchappement"), texte, echappement});
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Cas, BarresInverses, ::testing::ValuesIn(CasBarresInverses()), NomDuCas());

// ---- Date-times ----

// Jet's "/" through the engine: a division of reals, rounded half to even into a whole number
// (2.5 gives 2, 4.5 gives 4, -0.5 gives 0), an amount of its decimals; a condition on a quotient
// reads it so (2 / 4 is no 0).
TEST_F(BaseMySQL, DivisionCommeJet)
{
    Executer(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('a', 5 / 2)"));
    Executer(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('b', 9 / 2)"));
    Executer(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('c', 100 / 3)"));
    Executer(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('d', -1 / 2)"));
    Executer(QStringLiteral("DELETE FROM PIECE WHERE NUMERO / 4 = 0"));
    Executer(QStringLiteral("INSERT INTO CLIENT (CODE, SOLDE) VALUES ('T', 1 / 3)"));
    EXPECT_EQ(Lire(QStringLiteral("SELECT AUTEUR, NUMERO FROM %1.PIECE ORDER BY ID").arg(Schema)),
              (QStringList{"a|2", "b|4", "c|33"}));
    EXPECT_EQ(Lire(QStringLiteral("SELECT SOLDE FROM %1.CLIENT WHERE CODE = 'T'").arg(Schema)), QStringList{"0.33"});
}

TEST_F(BaseMySQL, DateHeureAllerRetour)
{
    const TDateTime d = EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);
    // A live query posts the engine's literal; a Jet query writes DATESERIAL(...) + TIMESERIAL(...).
    {
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM CLIENT WHERE CODE = 'zz'"), false);
        q->SetRequestLive(true);
        q->Open();
        q->Append();
        q->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("L"));
        q->FieldByName(QStringLiteral("ENTREE"))->SetAsDateTime(d);
        q->Post();
    }
    Executer(QStringLiteral("INSERT INTO CLIENT (CODE, ENTREE) VALUES ('J', %1)").arg(KWEValSQLJet::Dialecte().DateHeure(d)));
    TKWEQueryInfos infos;
    infos.Chaine = QStringLiteral("INSERT INTO CLIENT (CODE, ENTREE) VALUES ('P', :D)");
    infos.ChampsValeurs = {{QStringLiteral("D"), Variant::FromDate(d)}};
    Moteur->EnvoyerRequeteParametree(infos);
    // A statement's date and date-time parameters arrive as dates, an empty one as NULL.
    for (const auto& [code, type] : {std::pair{"Q", ftDateTime}, std::pair{"R", ftDate}, std::pair{"S", ftUnknown}}) {
        auto p = KWEBdd::CreerRequete(Base.get(), QStringLiteral("INSERT INTO CLIENT (CODE, ENTREE) VALUES (:C, :D)"), false);
        p->ParamByName(QStringLiteral("C")).SetAsString(QLatin1String(code));
        if (type == ftDateTime)
            p->ParamByName(QStringLiteral("D")).SetAsDateTime(d);
        else if (type == ftDate)
            p->ParamByName(QStringLiteral("D")).SetAsDate(d);
        else {
            p->ParamByName(QStringLiteral("D")).SetDataType(ftDate);
            p->ParamByName(QStringLiteral("D")).SetAsString(QString());
        }
        p->ExecSQL();
    }
    Brut(QStringLiteral("INSERT INTO %1.CLIENT (CODE, ENTREE) VALUES ('Z', '0000-00-00 00:00:00')").arg(Schema));
    EXPECT_EQ(Lire(QStringLiteral("SELECT CODE, COALESCE(ENTREE, 'NULL') FROM %1.CLIENT ORDER BY CODE").arg(Schema)),
              (QStringList{"J|2024-03-05 10:00:00", "L|2024-03-05 10:00:00", "P|2024-03-05 10:00:00",
                           "Q|2024-03-05 10:00:00", "R|2024-03-05 00:00:00", "S|NULL", "Z|0000-00-00 00:00:00"}));
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT CODE, ENTREE FROM CLIENT WHERE ENTREE = %1 ORDER BY CODE")
                                                  .arg(KWEValSQLJet::Dialecte().DateHeure(d)));
    ASSERT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ENTREE"))->DataType(), ftDateTime);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ENTREE"))->AsDateTime(), d);
    auto zero = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT ENTREE FROM CLIENT WHERE CODE = 'Z'"));
    EXPECT_EQ(zero->Fields()[0]->AsDateTime(), TDateTime(0));
}

TEST_F(BaseMySQL, ChampsTypesDesColonnes)
{
    Brut(QStringLiteral("INSERT INTO %1.CLIENT VALUES ('C1', 'Dupont  ', '2024-03-05', 1, 1234.56, 'note')").arg(Schema));
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM [CLIENT] WHERE [ACTIF] = TRUE"));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->DataType(), ftString);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->Size(), 60);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("Dupont"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("ACTIF"))->DataType(), ftBoolean);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("ACTIF"))->AsBoolean());
    EXPECT_EQ(q->FieldByName(QStringLiteral("SOLDE"))->AsCurrency(), Currency::FromRaw(12345600));
    EXPECT_EQ(q->FieldByName(QStringLiteral("ENTREE"))->AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOTE"))->AsString(), QStringLiteral("note"));
}

// ---- Transaction blocks ----

TEST_F(BaseMySQL, Bloc650RequetesEn300_300_50)
{
    Base->DebutBlocTransactionnel(false);
    for (int i = 1; i <= 650; ++i) {
        Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('bloc', %1)").arg(i));
        // The server sees nothing until a batch of 300 is collected, then all of it at once.
        if (i == 299 || i == 300 || i == 599 || i == 600 || i == 650) {
            EXPECT_EQ(Compter(QStringLiteral("PIECE")), i < 300 ? 0 : i < 600 ? 300 : 600) << i;
        }
    }
    EXPECT_EQ(Moteur->ListeTransactions().size(), 50);
    Base->FinBlocTransactionnel();
    EXPECT_EQ(Compter(QStringLiteral("PIECE")), 650);
    EXPECT_EQ(Lire(QStringLiteral("SELECT MIN(NUMERO), MAX(NUMERO), COUNT(DISTINCT NUMERO) FROM %1.PIECE").arg(Schema)),
              QStringList{"1|650|650"});
    EXPECT_FALSE(Moteur->BlocTransactionnelActif());
}

TEST_F(BaseMySQL, FermetureRefuseeTantQueDesRequetesAttendent)
{
    Base->DebutBlocTransactionnel(false);
    for (int i = 1; i <= 10; ++i)
        Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('f', %1);").arg(i));
    try {
        Moteur->FermerConnexion();
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("%1 - 10 transactions n'ont pas été envoyées au serveur de données !")
                                   .arg(Base->DatabaseName()));
    }
    EXPECT_EQ(Moteur->ListeTransactions().size(), 10);
    EXPECT_EQ(Compter(QStringLiteral("PIECE")), 0);
    // Nothing was dropped: the block's end sends them (a final ";" is not doubled).
    Base->FinBlocTransactionnel();
    EXPECT_EQ(Compter(QStringLiteral("PIECE")), 10);
    Moteur->FermerConnexion();
}

TEST_F(BaseMySQL, DestructionEnvoieLesRequetesCollectees)
{
    auto autre = Connexion(Schema, QStringLiteral("DB_TEST.STRUCT"));
    autre->DebutBlocTransactionnel(false);
    for (int i = 1; i <= 5; ++i)
        autre->Moteur()->EnvoyerRequete(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('d', %1)").arg(i));
    EXPECT_EQ(Compter(QStringLiteral("PIECE")), 0);
    autre.reset();
    EXPECT_EQ(Compter(QStringLiteral("PIECE")), 5);
}

TEST_F(BaseMySQL, LotEnEchecGardeCeQuiNAPasEteEnvoye)
{
    Base->DebutBlocTransactionnel(false);
    Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('a', 1)"));
    Moteur->EnvoyerRequete(QStringLiteral("UPDATE TABLE_ABSENTE SET X = 1"));
    Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('a', 3)"));
    EXPECT_THROW(Base->FinBlocTransactionnel(), EMySQL);
    EXPECT_EQ(Compter(QStringLiteral("PIECE")), 1);
    EXPECT_FALSE(Moteur->BlocTransactionnelActif());
    const QStringList restantes = Moteur->ListeTransactions();
    ASSERT_EQ(restantes.size(), 2);
    EXPECT_TRUE(restantes[0].startsWith(QLatin1String("UPDATE TABLE_ABSENTE")));
    // Dropped only when the block is cancelled.
    Base->AnnulerBlocTransactionnel();
    EXPECT_TRUE(Moteur->ListeTransactions().isEmpty());
    Moteur->FermerConnexion();
}

TEST_F(BaseMySQL, LotsLimitesA4Mio)
{
    // Five statements of about 1.5 MiB: a batch holds two of them (3 MiB), never three.
    const QString texte(1500 * 1024, QLatin1Char('x'));
    Brut(QStringLiteral("ALTER TABLE %1.CLIENT MODIFY NOTE LONGTEXT").arg(Schema));
    Base->DebutBlocTransactionnel(false);
    for (int i = 0; i < 5; ++i)
        Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO CLIENT (CODE, NOTE) VALUES ('G%1', '%2')").arg(i).arg(texte));
    Base->FinBlocTransactionnel();
    EXPECT_EQ(Lire(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(NOTE)) FROM %1.CLIENT").arg(Schema)),
              QStringList{QStringLiteral("5|%1").arg(5 * texte.size())});
    TStringList traces;
    KWELog::AjouterErreursEnCache(traces);
    QStringList lots;
    for (int i = 0; i < traces.Count(); ++i)
        if (traces[i].contains(QLatin1String("TKWEMoteurMySQL.DebutBlocTransactionnel")))
            lots.clear();
        else if (traces[i].contains(QLatin1String("TKWEMoteurMySQL.EnvoyerBloc")))
            lots << traces[i].section(QStringLiteral(" -> "), 1);
    EXPECT_EQ(lots, (QStringList{"2 requêtes", "2 requêtes", "1 requêtes"}));
}

// ---- Counters ----

TEST_F(BaseMySQL, CompteursDeDeuxClientsEnMemeTemps)
{
    auto autre = Connexion(Schema, QStringLiteral("DB_TEST.STRUCT"));
    constexpr int N = 60;
    std::vector<std::pair<int, int>> ids[2];
    std::atomic<int> erreurs{0};
    // Each connection handed to its client's thread, and back once it has ended.
    auto client = [&](TKWEDataBase* base, int n) {
        base->Adopter();
        try {
            for (int i = 0; i < N; ++i) {
                auto q = KWEBdd::CreerRequete(base, QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('c%1', %2)")
                                                        .arg(n)
                                                        .arg(i),
                                              false);
                ids[n].emplace_back(q->ExecSQLInsert(true), i);
            }
        } catch (const std::exception& e) {
            ++erreurs;
            ADD_FAILURE() << e.what();
        }
    };
    std::thread t0(client, Base.get(), 0), t1(client, autre.get(), 1);
    t0.join();
    t1.join();
    Base->Adopter();
    autre->Adopter();
    ASSERT_EQ(erreurs.load(), 0);
    // Each client got the counter of its own row, whatever the other did meanwhile.
    std::set<int> tous;
    for (int n = 0; n < 2; ++n)
        for (const auto& [id, i] : ids[n]) {
            tous.insert(id);
            EXPECT_EQ(Lire(QStringLiteral("SELECT AUTEUR, NUMERO FROM %1.PIECE WHERE ID = %2").arg(Schema).arg(id)),
                      QStringList{QStringLiteral("c%1|%2").arg(n).arg(i)});
        }
    EXPECT_EQ(tous.size(), size_t(2 * N));
}

TEST_F(BaseMySQL, CompteurDUnEnregistrementPoste)
{
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM PIECE WHERE ID = 0"), false);
    q->SetRequestLive(true);
    q->Open();
    for (int i = 0; i < 2; ++i) {
        q->Append();
        q->FieldByName(QStringLiteral("AUTEUR"))->SetAsString(QStringLiteral("p"));
        q->Post();
    }
    EXPECT_EQ(Lire(QStringLiteral("SELECT ID FROM %1.PIECE ORDER BY ID").arg(Schema)), (QStringList{"1", "2"}));
    q->Last();
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    // Inside a block a counter cannot be read back.
    Base->DebutBlocTransactionnel(false);
    q->Append();
    q->FieldByName(QStringLiteral("AUTEUR"))->SetAsString(QStringLiteral("p"));
    EXPECT_THROW(q->Post(), TKWEDALException);
    q->Cancel();
    Base->FinBlocTransactionnel();
}

// ---- Statement dispatch ----

TEST_F(BaseMySQL, OrdresReconnus)
{
    TKWEQuery q;
    q.SetDataBase(Base.get());
    try {
        Moteur->ExecuterSQL(q, QStringLiteral("CREATE TABLE AUTRE (A INT)"), false, true, false, false);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ordre SQL non reconnu !"));
    }
    EXPECT_TRUE(Lire(QStringLiteral("SHOW TABLES FROM %1 LIKE 'autre'").arg(Schema)).isEmpty());
    EXPECT_THROW(Moteur->CreerTable(false, &q, nullptr), TKWEDALException);
    // DROP TABLE drops the query's table when it exists, and is no error otherwise.
    q.SetSQL(QStringLiteral("DROP TABLE PIECE"));
    q.ExecSQL();
    EXPECT_TRUE(Lire(QStringLiteral("SHOW TABLES FROM %1 LIKE 'piece'").arg(Schema)).isEmpty());
    q.ExecSQL();
}

TEST_F(BaseMySQL, EnregistrementsParCle)
{
    Brut(QStringLiteral("INSERT INTO %1.CLIENT (CODE, NOM, ACTIF) VALUES ('x', 'X', 1), ('O''B\\\\', 'OB', 0), "
                        "('y', 'Y1', 1)").arg(Schema));
    auto table = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM CLIENT WHERE CODE = 'aucun'"));
    auto ref = Moteur->ObtenirDataSetReference(*table, QStringLiteral("CODE"));
    TStringList cles;
    cles.Add(QStringLiteral("O'B\\"));
    cles.Add(QStringLiteral("x"));
    cles.Add(QStringLiteral("z' OR '1'='1"));
    Moteur->RecupererEnregistrements(*table, ref.get(), QStringLiteral("CODE"), cles);
    EXPECT_EQ(ref->RecordCount(), 2);
    // A Boolean key: "vrai" selects true, "FAUX" false.
    auto parActif = Moteur->ObtenirDataSetReference(*table, QStringLiteral("ACTIF"));
    TStringList booleens;
    booleens.Add(QStringLiteral("FAUX"));
    Moteur->RecupererEnregistrements(*table, parActif.get(), QStringLiteral("ACTIF"), booleens);
    ASSERT_EQ(parActif->RecordCount(), 1);
    EXPECT_EQ(parActif->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("OB"));
    booleens.Clear();
    booleens.Add(QStringLiteral("vrai"));
    Moteur->RecupererEnregistrements(*table, parActif.get(), QStringLiteral("ACTIF"), booleens);
    EXPECT_EQ(parActif->RecordCount(), 2);

    EXPECT_FALSE(Moteur->ChargerEnregistrement(*table, QStringLiteral("CODE"), {Variant(QStringLiteral("absent"))}));
    EXPECT_TRUE(Moteur->ChargerEnregistrement(*table, QStringLiteral("CODE"), {Variant(QStringLiteral("O'B\\"))}));
    EXPECT_EQ(table->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("OB"));
    try {
        Moteur->ChargerEnregistrement(*table, QStringLiteral("ACTIF"), {Variant(true)});
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La requête a renvoyé plus qu'un enregistrement !"));
    }
}

// A table dataset of the layer, bound to CLIENT, with its fields from the structure.
class TTableClient : public TKWEDataSet {
public:
    QString NomTable(bool) const override { return QStringLiteral("CLIENT"); }
};

TEST_F(BaseMySQL, TableOuverteEtTableDetail)
{
    Brut(QStringLiteral("INSERT INTO %1.CLIENT (CODE, NOM, ACTIF) VALUES ('C:\\\\', 'Barre', 0), ('O''B', 'Quote  ', 1)")
             .arg(Schema));
    TTableClient table;
    table.SetDataBase(Base.get());
    Base->CreerChampsPersistantsTable(table);
    Moteur->OuvrirTable(table);
    EXPECT_EQ(table.RecordCount(), 2);
    TTableClient detail;
    detail.SetDataBase(Base.get());
    Base->CreerChampsPersistantsTable(detail);
    for (const char* cle : {"C:\\", "O'B"}) {
        Variant v(QString::fromLatin1(cle));
        if (detail.Active())
            detail.Close();
        Moteur->RenseignerTableDetail(detail, QStringLiteral("CODE"), v);
        ASSERT_EQ(detail.RecordCount(), 1) << cle;
        EXPECT_EQ(detail.FieldByName(QStringLiteral("CODE"))->AsString(), QString::fromLatin1(cle));
    }
    EXPECT_EQ(detail.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("Quote"));
    EXPECT_TRUE(detail.FieldByName(QStringLiteral("ACTIF"))->AsBoolean());
}

TEST_F(BaseMySQL, ExecuterSansSchemaEtLignes)
{
    TStringList lignes;
    EXPECT_EQ(Moteur->Executer(QStringLiteral("SELECT SCHEMA_NAME, 'a£b' FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                                   .arg(Schema),
                               lignes),
              1);
    EXPECT_EQ(lignes.Count(), 1);
    EXPECT_EQ(lignes[0], Schema + QStringLiteral("£¤a£b"));
    // Without a schema the tables are named with theirs.
    EXPECT_EQ(Moteur->Executer(QStringLiteral("UPDATE %1.CLIENT SET NOM = 'n'").arg(Schema)), 0);
}

TEST_F(BaseMySQL, OuvrirConnexionConnecteeSansDataSetLaLibere)
{
    const auto premiere = Moteur->MySQLDataBase();
    EXPECT_TRUE(premiere->Connecte());
    Moteur->OuvrirConnexion();
    // Released: the next use makes a new connection object.
    EXPECT_NE(Moteur->MySQLDataBase(), premiere);
}

TEST_F(BaseMySQL, ConnexionPartageeEntreDeuxMoteursEtDeuxThreads)
{
    TKWEMoteurMySQL second;
    second.SetMySQLDataBase(Moteur->MySQLDataBase());
    EXPECT_FALSE(second.Createur());
    EXPECT_EQ(second.MySQLDataBase(), Moteur->MySQLDataBase());
    auto ecrire = [](TKWEMoteurMySQL* m, const QString& auteur) {
        for (int i = 0; i < 100; ++i)
            m->EnvoyerRequete(QStringLiteral("INSERT INTO PIECE (AUTEUR, NUMERO) VALUES ('%1', %2)").arg(auteur).arg(i));
    };
    std::thread a(ecrire, Moteur, QStringLiteral("a")), b(ecrire, &second, QStringLiteral("b"));
    a.join();
    b.join();
    EXPECT_EQ(Lire(QStringLiteral("SELECT AUTEUR, COUNT(*) FROM %1.PIECE GROUP BY AUTEUR ORDER BY AUTEUR").arg(Schema)),
              (QStringList{"a|100", "b|100"}));
}

TEST_F(BaseMySQL, BaseDeReferenceSurLaMemeConnexion)
{
    TKWEDataBase autre;
    autre.CreerMoteurReference(tmkMySQL, Base.get(), true);
    auto* m = dynamic_cast<TKWEMoteurMySQL*>(autre.Moteur());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MySQLDataBase(), Moteur->MySQLDataBase());
    EXPECT_FALSE(m->Createur());
    TKWEDataBase separee;
    separee.CreerMoteurReference(tmkMySQL, Base.get(), false);
    EXPECT_NE(dynamic_cast<TKWEMoteurMySQL*>(separee.Moteur())->MySQLDataBase(), Moteur->MySQLDataBase());
}

TEST_F(BaseMySQL, RequeteParametreePrepareeUneFois)
{
    TKWEQueryInfos infos;
    infos.Chaine = QStringLiteral("UPDATE [CLIENT] SET NOM = :NOM, SOLDE = :SOLDE, ACTIF = :ACTIF WHERE CODE = :CODE");
    Brut(QStringLiteral("INSERT INTO %1.CLIENT (CODE) VALUES ('a'), ('b')").arg(Schema));
    infos.ChampsValeurs = {{QStringLiteral("CODE"), Variant(QStringLiteral("a"))},
                           {QStringLiteral("NOM"), Variant(QStringLiteral("x' OR '1'='1"))},
                           {QStringLiteral("SOLDE"), Variant(Currency::FromRaw(-12345))},
                           {QStringLiteral("ACTIF"), Variant(true)}};
    Moteur->EnvoyerRequeteParametree(infos);
    // The same statement again, its values given in another order.
    std::reverse(infos.ChampsValeurs.begin(), infos.ChampsValeurs.end());
    infos.ChampsValeurs.back().Valeur = Variant(QStringLiteral("b"));
    Moteur->EnvoyerRequeteParametree(infos);
    EXPECT_EQ(Lire(QStringLiteral("SELECT CODE, NOM, SOLDE, ACTIF FROM %1.CLIENT ORDER BY CODE").arg(Schema)),
              (QStringList{"a|x' OR '1'='1|-1.23|1", "b|x' OR '1'='1|-1.23|1"}));
    infos.ChampsValeurs = {{QStringLiteral("CODE"), Variant(QStringLiteral("a"))}};
    EXPECT_THROW(Moteur->EnvoyerRequeteParametree(infos), TKWEDALException);
}

// ---- Repeated statements, prepared ----

// A table of every kind of value, on the test's latin1 schema.
class PrepareesMySQL : public BaseMySQL {
protected:
    void SetUp() override
    {
        BaseMySQL::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Brut("CREATE TABLE VALEUR (ID INT NOT NULL PRIMARY KEY, GRAND BIGINT, MONTANT DECIMAL(19,4), "
             "LIBELLE TEXT, JOUR DATETIME, ACTIF TINYINT(1)) ENGINE=InnoDB");
    }
    TMySQLConnexion& Connexion() { return *Moteur->MySQLDataBase(); }
    // The values of the rows of VALEUR, by ID.
    QStringList Valeurs(const QString& Colonnes = QStringLiteral("GRAND, MONTANT, LIBELLE, JOUR, ACTIF"))
    {
        return Lire(QStringLiteral("SELECT %1 FROM %2.VALEUR ORDER BY ID").arg(Colonnes, Schema));
    }
};

struct CasValeurLiee {
    std::string Nom;
    QString Colonne;
    std::function<void(TParam&)> Affecter;
    QString Attendu;    // as the server gives it back
};
KWE_CAS_NOMME(CasValeurLiee, Nom)

class ValeursLiees : public PrepareesMySQL, public ::testing::WithParamInterface<CasValeurLiee> {};

// Each kind of value goes bound through a prepared statement, and comes back as the literal
// statement of the same values stores it.
TEST_P(ValeursLiees, AllerRetourCommeLeTexteLitteral)
{
    const CasValeurLiee& c = GetParam();
    TKWERequeteRepetee r(*Base, QStringLiteral("INSERT INTO VALEUR (ID, %1) VALUES (:ID, :V)").arg(c.Colonne));
    c.Affecter(r.ParamByName(QStringLiteral("V")));
    r.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    r.Executer();
    EXPECT_EQ(r.NbLiees(), 1) << "the value went as a literal";
    r.ParamByName(QStringLiteral("ID")).SetAsInteger(2);
    Executer(r.TexteLitteral());
    const QStringList lignes = Valeurs(c.Colonne);
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0], c.Attendu);
    EXPECT_EQ(lignes[1], lignes[0]) << "the literal statement stores another value";
}

const QString KTexteLong = QStringLiteral("Hélène Lefèvre, à l'été, reçoit où ça dû ÿ ").repeated(80);

INSTANTIATE_TEST_SUITE_P(
    Genres, ValeursLiees,
    ::testing::Values(
        CasValeurLiee{"Null", QStringLiteral("LIBELLE"),
                      [](TParam& p) {
                          p.Clear();
                          p.SetDataType(ftString);
                      },
                      QStringLiteral("<null>")},
        CasValeurLiee{"MontantNegatifAvecCentimes", QStringLiteral("MONTANT"),
                      [](TParam& p) { p.SetAsCurrency(Currency::FromRaw(-123456789)); }, QStringLiteral("-12345.6789")},
        CasValeurLiee{"MontantDecimalNonBinaire", QStringLiteral("MONTANT"),
                      [](TParam& p) { p.SetAsCurrency(Currency::FromRaw(1000000000010000 + 100)); },
                      QStringLiteral("100000000001.0100")},
        CasValeurLiee{"TexteLongAccentueEnLatin1", QStringLiteral("LIBELLE"), [](TParam& p) { p.SetAsString(KTexteLong); },
                      KTexteLong},
        CasValeurLiee{"ApostropheEtBarresInverses", QStringLiteral("LIBELLE"),
                      [](TParam& p) { p.SetAsString(QStringLiteral("C:\\Paie\\ O'Brien \\")); },
                      QStringLiteral("C:\\Paie\\ O'Brien \\")},
        CasValeurLiee{"Date", QStringLiteral("JOUR"), [](TParam& p) { p.SetAsDate(EncodeDate(2024, 2, 29)); },
                      QStringLiteral("2024-02-29 00:00:00")},
        CasValeurLiee{"DateHeure", QStringLiteral("JOUR"),
                      [](TParam& p) {
                          p.SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(10, 11, 12, 0));
                          p.SetDataType(ftDateTime);
                      },
                      QStringLiteral("2024-03-05 10:11:12")},
        CasValeurLiee{"DateNulle", QStringLiteral("JOUR"), [](TParam& p) { p.SetAsDate(0); },
                      QStringLiteral("0000-00-00 00:00:00")},
        CasValeurLiee{"GrandEntier", QStringLiteral("GRAND"), [](TParam& p) { p.SetAsLargeInt(9007199254740993LL); },
                      QStringLiteral("9007199254740993")},
        CasValeurLiee{"EntierNegatif", QStringLiteral("GRAND"), [](TParam& p) { p.SetAsInteger(-2147483647 - 1); },
                      QStringLiteral("-2147483648")},
        CasValeurLiee{"Booleen", QStringLiteral("ACTIF"), [](TParam& p) { p.SetAsBoolean(true); }, QStringLiteral("1")}),
    NomDuCas());

// The text stays in latin1 on the server, one byte per letter.
TEST_F(PrepareesMySQL, TexteAccentueStockeEnLatin1)
{
    TKWERequeteRepetee r(*Base, QStringLiteral("INSERT INTO VALEUR (ID, LIBELLE) VALUES (:ID, :L)"));
    r.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    r.ParamByName(QStringLiteral("L")).SetAsString(KTexteLong);
    r.Executer();
    ASSERT_EQ(r.NbLiees(), 1);
    EXPECT_EQ(Lire(QStringLiteral("SELECT LENGTH(LIBELLE), CHAR_LENGTH(LIBELLE), CHARSET(LIBELLE) FROM %1.VALEUR").arg(Schema)),
              QStringList{QStringLiteral("%1|%1|latin1").arg(KTexteLong.size())});
}

// A bound INSERT gives the counter value the server generated (the first row's of several
// rows), and none for a statement that generated none: what the owed entries' send takes as the
// copy's codes instead of reading them back.
TEST_F(PrepareesMySQL, InsertionLieeDonneLeCompteurGenere)
{
    Brut("CREATE TABLE COMPTEUR (CODE INT NOT NULL AUTO_INCREMENT PRIMARY KEY, LIBELLE VARCHAR(20)) ENGINE=InnoDB");
    Brut("INSERT INTO COMPTEUR (CODE, LIBELLE) VALUES (40, 'avant')");
    TKWERequeteRepetee une(*Base, QStringLiteral("INSERT INTO COMPTEUR (LIBELLE) VALUES (:L)"));
    une.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("une"));
    une.Executer();
    ASSERT_EQ(une.NbLiees(), 1);
    EXPECT_EQ(une.DernierId(), 41);
    TKWERequeteRepetee trois(*Base, QStringLiteral("INSERT INTO COMPTEUR (LIBELLE) VALUES (:A), (:B), (:C)"));
    for (const char* p : {"A", "B", "C"})
        trois.ParamByName(QString::fromLatin1(p)).SetAsString(QString::fromLatin1(p));
    trois.Executer();
    ASSERT_EQ(trois.NbLiees(), 1);
    EXPECT_EQ(trois.DernierId(), 42);
    EXPECT_EQ(Lire(QStringLiteral("SELECT CODE, LIBELLE FROM %1.COMPTEUR WHERE CODE > 41 ORDER BY CODE").arg(Schema)),
              (QStringList{QStringLiteral("42|A"), QStringLiteral("43|B"), QStringLiteral("44|C")}));
    TKWERequeteRepetee sansCompteur(*Base, QStringLiteral("UPDATE COMPTEUR SET LIBELLE = :L WHERE CODE = 41"));
    sansCompteur.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("changée"));
    sansCompteur.Executer();
    ASSERT_EQ(sansCompteur.NbLiees(), 1);
    EXPECT_EQ(sansCompteur.DernierId(), 0);
}

// The online copy's connection writes its literals without escaping backslashes: bound, a text
// ending with one (which would end a literal's quotes early) reaches the server as it is.
TEST_F(PrepareesMySQL, BarreInverseSansEchappementArriveTelleQuelle)
{
    Moteur->GestionCaractereEchappement = false;
    TKWERequeteRepetee r(*Base, QStringLiteral("INSERT INTO VALEUR (ID, LIBELLE, GRAND) VALUES (:ID, :L, :G)"));
    const QStringList textes{QStringLiteral("a\\b\\n"), QStringLiteral("fin\\"), QStringLiteral("x\\', 1); DROP TABLE VALEUR; --")};
    for (int i = 0; i < textes.size(); ++i) {
        r.ParamByName(QStringLiteral("ID")).SetAsInteger(i);
        r.ParamByName(QStringLiteral("L")).SetAsString(textes[i]);
        r.ParamByName(QStringLiteral("G")).SetAsInteger(7);
        r.Executer();
    }
    EXPECT_EQ(r.NbLiees(), int(textes.size()));
    QStringList attendu;
    for (const QString& t : textes)
        attendu << t + QStringLiteral("|7");
    EXPECT_EQ(Valeurs(QStringLiteral("LIBELLE, GRAND")), attendu);
}

// A statement run many times with other values: prepared once on the connection, the same rows
// as the literal statements of the same values; amounts added to a column stay exact.
TEST_F(PrepareesMySQL, RepeteeCommeLesTextesLitteraux)
{
    const int n = 400;
    TKWERequeteRepetee r(*Base, QStringLiteral("INSERT INTO VALEUR (ID, GRAND, MONTANT, LIBELLE, JOUR, ACTIF) "
                                               "VALUES (:ID, :G, :M, :L, :J, :A)"));
    auto affecter = [&](int i, int Id) {
        r.ParamByName(QStringLiteral("ID")).SetAsInteger(Id);
        r.ParamByName(QStringLiteral("G")).SetAsLargeInt(qint64(i) * 1000000007LL);
        r.ParamByName(QStringLiteral("M")).SetAsCurrency(Currency::FromRaw(qint64(i) * 1234567 - 300000000));
        r.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("ligne %1 l'été \\ %2").arg(i).arg(QString(QChar(0xE0 + i % 20))));
        r.ParamByName(QStringLiteral("J")).SetAsDate(EncodeDate(2023, 1 + i % 12, 1 + i % 28));
        r.ParamByName(QStringLiteral("A")).SetAsBoolean(i % 3 == 0);
    };
    const int avant = Connexion().NbPreparations();
    for (int i = 0; i < n; ++i) {
        affecter(i, i);
        r.Executer();
    }
    EXPECT_EQ(r.NbLiees(), n);
    EXPECT_EQ(Connexion().NbPreparations(), avant + 1) << "the statement is prepared once per connection";
    // Another object with the same text uses the statement already prepared.
    TKWERequeteRepetee autre(*Base, QStringLiteral("INSERT INTO VALEUR (ID, GRAND, MONTANT, LIBELLE, JOUR, ACTIF) "
                                                   "VALUES (:ID, :G, :M, :L, :J, :A)"));
    autre.ParamByName(QStringLiteral("ID")).SetAsInteger(-1);
    for (const char* nom : {"G", "M", "L", "J", "A"}) {
        autre.ParamByName(QString::fromLatin1(nom)).Clear();
        autre.ParamByName(QString::fromLatin1(nom)).SetDataType(ftInteger);
    }
    autre.Executer();
    EXPECT_EQ(Connexion().NbPreparations(), avant + 1);
    const QStringList liees = Lire(QStringLiteral("SELECT GRAND, MONTANT, LIBELLE, JOUR, ACTIF FROM %1.VALEUR WHERE ID >= 0 ORDER BY ID").arg(Schema));
    Brut(QStringLiteral("DELETE FROM %1.VALEUR").arg(Schema));
    for (int i = 0; i < n; ++i) {
        affecter(i, i);
        Executer(r.TexteLitteral());
    }
    EXPECT_EQ(Valeurs(), liees);

    // Cents added to an amount of 19 digits: the server adds decimals, where doubles would lose
    // the last digits.
    TKWERequeteRepetee ajout(*Base, QStringLiteral("UPDATE VALEUR SET MONTANT = MONTANT + :M WHERE ID = :ID"));
    ajout.ParamByName(QStringLiteral("ID")).SetAsInteger(7);
    ajout.ParamByName(QStringLiteral("M")).SetAsCurrency(Currency::FromRaw(100));
    Brut(QStringLiteral("UPDATE %1.VALEUR SET MONTANT = 123456789012345.6789 WHERE ID = 7").arg(Schema));
    for (int i = 0; i < 3; ++i)
        ajout.Executer();
    EXPECT_EQ(ajout.NbLiees(), 3);
    EXPECT_EQ(Lire(QStringLiteral("SELECT MONTANT FROM %1.VALEUR WHERE ID = 7").arg(Schema)), QStringList{"123456789012345.7089"});
}

// A parameterised statement's amount is a decimal too: added to an amount of 19 digits, it keeps
// them all.
TEST_F(PrepareesMySQL, MontantDUneRequeteParametreeAjouteEnDecimal)
{
    Brut(QStringLiteral("INSERT INTO %1.VALEUR (ID, MONTANT) VALUES (7, 123456789012345.6789)").arg(Schema));
    TKWEQueryInfos infos;
    infos.Chaine = QStringLiteral("UPDATE VALEUR SET MONTANT = MONTANT + :M WHERE ID = :ID");
    infos.ChampsValeurs = {{QStringLiteral("M"), Variant(Currency::FromRaw(300)), QString()},
                           {QStringLiteral("ID"), Variant(7), QString()}};
    Moteur->EnvoyerRequeteParametree(infos);
    EXPECT_EQ(Valeurs(QStringLiteral("MONTANT")), QStringList{"123456789012345.7089"});
}

// Inside a transaction block, a prepared statement keeps its place among the statements collected,
// and a cancelled block sends none of them.
TEST_F(PrepareesMySQL, DansUnBlocALaPlaceOuIlVient)
{
    TKWERequeteRepetee r(*Base, QStringLiteral("UPDATE VALEUR SET LIBELLE = CONCAT(LIBELLE, :L) WHERE ID = 1"));
    r.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("b"));
    Brut(QStringLiteral("INSERT INTO %1.VALEUR (ID, LIBELLE) VALUES (1, '')").arg(Schema));
    Base->DebutBlocTransactionnel(false);
    Moteur->EnvoyerRequete(QStringLiteral("UPDATE VALEUR SET LIBELLE = CONCAT(LIBELLE, 'a') WHERE ID = 1"));
    r.Executer();
    Moteur->EnvoyerRequete(QStringLiteral("UPDATE VALEUR SET LIBELLE = CONCAT(LIBELLE, 'c') WHERE ID = 1"));
    r.Executer();
    EXPECT_EQ(Moteur->ListeTransactions().size(), 4);
    EXPECT_EQ(Valeurs(QStringLiteral("LIBELLE")), QStringList{""}) << "nothing is sent before the block's end";
    Base->FinBlocTransactionnel();
    EXPECT_EQ(Valeurs(QStringLiteral("LIBELLE")), QStringList{"abcb"});
    EXPECT_EQ(r.NbLiees(), 2);

    Base->DebutBlocTransactionnel(false);
    r.Executer();
    Moteur->AnnulerBlocTransactionnel();
    EXPECT_EQ(Valeurs(QStringLiteral("LIBELLE")), QStringList{"abcb"});

    // 300 statements collected are sent at once, prepared and literal alike, in order.
    Base->DebutBlocTransactionnel(false);
    for (int i = 0; i < 150; ++i) {
        Moteur->EnvoyerRequete(QStringLiteral("UPDATE VALEUR SET LIBELLE = CONCAT(LIBELLE, 'x') WHERE ID = 1"));
        r.Executer();
    }
    EXPECT_TRUE(Moteur->ListeTransactions().isEmpty());
    Base->FinBlocTransactionnel();
    EXPECT_EQ(Valeurs(QStringLiteral("LIBELLE")), QStringList{QStringLiteral("abcb") + QStringLiteral("xb").repeated(150)});
}

// A statement run on a connection the server killed raises, as a literal statement would, and is
// not run again elsewhere; the next run connects again and prepares again.
TEST_F(PrepareesMySQL, ConnexionPerdueRepreparee)
{
    TKWERequeteRepetee r(*Base, QStringLiteral("INSERT INTO VALEUR (ID, LIBELLE) VALUES (:ID, :L)"));
    r.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("avant"));
    r.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    r.Executer();
    const int preparations = Connexion().NbPreparations();
    ASSERT_EQ(Connexion().NbInstructions(), 1);
    Brut(QStringLiteral("KILL %1").arg(mysql_thread_id(Connexion().Handle())));
    r.ParamByName(QStringLiteral("ID")).SetAsInteger(2);
    r.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("perdue"));
    try {
        r.Executer();
        FAIL() << "a lost connection went unnoticed";
    } catch (const EMySQL& e) {
        EXPECT_TRUE(TMySQLConnexion::ConnexionPerdue(e.Code())) << e.Code();
        // Said in our words, naming the server; the library's text only follows them.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("La liaison avec le serveur de données \"%1 sur ").arg(Connexion().Schema)))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(Connexion().Connecte());
    EXPECT_EQ(Connexion().NbInstructions(), 0) << "the statements of the lost connection are closed";
    r.ParamByName(QStringLiteral("ID")).SetAsInteger(3);
    r.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("après"));
    r.Executer();
    EXPECT_EQ(Connexion().NbPreparations(), preparations + 1);
    EXPECT_EQ(r.NbLiees(), 2);
    EXPECT_EQ(Lire(QStringLiteral("SELECT ID, LIBELLE FROM %1.VALEUR ORDER BY ID").arg(Schema)),
              (QStringList{"1|avant", "3|après"}));
}

// A server that does not answer (nothing listens on its port) is said in our words, naming it and
// what to do, the library's text after them; a later try may succeed.
TEST(ConnexionMySQLInjoignable, DiteEnMotsAvecLeTexteDeLaBibliothequeEntreParentheses)
{
    // A port the system just gave out, closed again.
    const int prise = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(prise, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    ASSERT_EQ(::bind(prise, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    ASSERT_EQ(::getsockname(prise, reinterpret_cast<sockaddr*>(&adresse), &taille), 0);
    ::close(prise);
    const int port = ntohs(adresse.sin_port);
    TMySQLConnexion c;
    c.Hote = QStringLiteral("127.0.0.1");
    c.Port = port;
    c.Utilisateur = QStringLiteral("personne");
    // Told at once (the wait for a server out of reach ends in the same words).
    c.AttendreServeur = false;
    try {
        c.Connecter();
        FAIL() << "connected to a port nobody listens on";
    } catch (const EMySQL& e) {
        EXPECT_TRUE(TMySQLConnexion::ServeurInjoignable(e.Code())) << e.Code();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le serveur de données \"127.0.0.1:%1\" ne répond pas : vérifiez").arg(port)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QLatin1Char(')'))) << e.Message().toStdString();
    }
    EXPECT_FALSE(c.Connecte());
}

// A statement the server does not prepare goes as its literal text, which raises the server's own
// error, until a change of structure. The statements of a connection close with it.
TEST_F(PrepareesMySQL, RefuseeParLeServeurEnvoyeeEnTexte)
{
    TKWERequeteRepetee r(*Base, QStringLiteral("INSERT INTO ABSENTE (ID) VALUES (:ID)"));
    r.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(r.Executer(), EMySQL);
    EXPECT_EQ(r.NbLiees(), 0);
    // Once the table exists, the statement is prepared.
    Moteur->EnvoyerRequete(QStringLiteral("CREATE TABLE ABSENTE (ID INT)"));
    r.Executer();
    EXPECT_EQ(r.NbLiees(), 1);
    EXPECT_EQ(Compter(QStringLiteral("ABSENTE")), 1);
    TKWERequeteRepetee bonne(*Base, QStringLiteral("DELETE FROM VALEUR WHERE ID = :ID"));
    bonne.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    bonne.Executer();
    EXPECT_EQ(bonne.NbLiees(), 1);
    EXPECT_EQ(Connexion().NbInstructions(), 2);
    // Connected again: the statements go with the old connection and are prepared anew.
    const int preparations = Connexion().NbPreparations();
    Moteur->Rafraichir();
    EXPECT_EQ(Connexion().NbInstructions(), 0);
    bonne.Executer();
    EXPECT_EQ(Connexion().NbPreparations(), preparations + 1);
}

// A SELECT opened again and again with other values (LectureLiee): prepared once on the
// connection, each opening binds its values; every kind of column reads back as the literal
// statement reads it (the same fields, types and values, Nulls and texts longer than the read's
// first buffer included), and a field kept from one opening to the next takes the new rows.
TEST_F(PrepareesMySQL, LectureLieeCommeLaLectureLitterale)
{
    Brut("CREATE TABLE TOUS (ID INT NOT NULL PRIMARY KEY, GRAND BIGINT, PETIT SMALLINT UNSIGNED, MONTANT DECIMAL(19,4), "
         "REEL DOUBLE, SIMPLE FLOAT, LIBELLE VARCHAR(60), LONGUE TEXT, JOUR DATE, MOMENT DATETIME, HEURE TIME, "
         "ACTIF TINYINT(1), DRAPEAU BIT(1), OCTETS BLOB) ENGINE=InnoDB");
    Brut(QStringLiteral("INSERT INTO TOUS VALUES (1, 9007199254740993, 65535, -12345.6789, 0.1, 0.1, 'O''Brien \\\\ été', "
                        "'%1', '2024-02-29', '2024-03-05 10:11:12', '10:11:12', 1, b'1', x'00FF41'), "
                        "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                        "(3, -1, 0, 0.0001, 1e300, -3.25, '', '', '0000-00-00', '0000-00-00 00:00:00', '00:00:00', 0, b'0', '')")
             .arg(QString(KTexteLong).replace(QLatin1Char('\''), QStringLiteral("''"))));
    const QString sql = QStringLiteral("SELECT * FROM TOUS WHERE ID >= :MIN AND (LIBELLE IS NULL OR LIBELLE <> :L) ORDER BY ID");
    auto ouvrir = [&](TKWEQuery& q, int Min) {
        if (q.Active())
            q.Close();
        q.ParamByName(QStringLiteral("MIN")).SetAsInteger(Min);
        q.ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("x'\\"));
        q.Open();
        q.ChampsPersistantsExiste = true;
    };
    // Each row: field name, type, size and value (its text, and a float's exact value).
    auto lignes = [](TKWEQuery& q) {
        QStringList l;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList c;
            for (int i = 0; i < q.FieldCount(); ++i) {
                TField* f = q.Fields()[i];
                c << QStringLiteral("%1:%2:%3=%4").arg(f->FieldName()).arg(int(f->DataType())).arg(f->Size())
                         .arg(f->IsNull() ? QStringLiteral("<null>")
                                          : f->DataType() == ftFloat ? QString::number(f->AsFloat(), 'g', 17) : f->AsString());
            }
            l << c.join(QLatin1Char('|'));
        }
        return l;
    };
    auto litterale = KWEBdd::CreerRequete(Base.get(), sql, false);
    auto liee = KWEBdd::CreerRequete(Base.get(), sql, false);
    liee->LectureLiee = true;
    const int preparations = Connexion().NbPreparations();
    for (const int min : {1, 2, 3, 4}) {
        SCOPED_TRACE(min);
        ouvrir(*litterale, min);
        ouvrir(*liee, min);
        EXPECT_EQ(liee->RecordCount(), 4 - min);
        EXPECT_EQ(lignes(*liee), lignes(*litterale));
    }
    EXPECT_EQ(Connexion().NbPreparations(), preparations + 1) << "prepared once, bound at each opening";
    ouvrir(*liee, 1);
    ASSERT_EQ(liee->RecordCount(), 3);
    EXPECT_EQ(liee->FieldByName(QStringLiteral("LONGUE"))->AsString(), KTexteLong);
    EXPECT_EQ(liee->FieldByName(QStringLiteral("REEL"))->AsFloat(), 0.1);
    EXPECT_EQ(liee->FieldByName(QStringLiteral("MONTANT"))->AsCurrency(), Currency::FromRaw(-123456789));
    EXPECT_EQ(liee->FieldByName(QStringLiteral("MOMENT"))->AsDateTime(), EncodeDate(2024, 3, 5) + EncodeTime(10, 11, 12, 0));
    EXPECT_EQ(liee->FieldByName(QStringLiteral("OCTETS"))->GetAsBytes(), QByteArray("\x00\xff" "A", 3));
    // The value bound, not written into the text: a quote and a backslash find their row.
    liee->Close();
    liee->ParamByName(QStringLiteral("MIN")).SetAsInteger(0);
    liee->ParamByName(QStringLiteral("L")).SetAsString(QStringLiteral("O'Brien \\ été"));
    liee->Open();
    EXPECT_EQ(liee->RecordCount(), 2) << "the row of that text left out";
}

// A repeated read without a bound path opens its literal text: a value without a plain bound form,
// or a trace running, reads the same rows.
TEST_F(PrepareesMySQL, LectureLieeSansFormeLieeLitterale)
{
    Brut("INSERT INTO VALEUR (ID, LIBELLE, JOUR) VALUES (1, 'un', '2024-03-05 10:11:12'), (2, 'deux', '2024-03-06')");
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT ID FROM VALEUR WHERE JOUR > :J ORDER BY ID"), false);
    q->LectureLiee = true;
    const int preparations = Connexion().NbPreparations();
    // A date before 30/12/1899 has no plain bound form.
    q->ParamByName(QStringLiteral("J")).SetAsDateTime(EncodeDate(1899, 1, 1) + EncodeTime(10, 0, 0, 0));
    q->ParamByName(QStringLiteral("J")).SetDataType(ftDateTime);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(Connexion().NbPreparations(), preparations);
    q->Close();
    q->ParamByName(QStringLiteral("J")).SetAsDate(EncodeDate(2024, 3, 5));
    q->Open();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(Connexion().NbPreparations(), preparations + 1);
    q->Close();
    q->ParamByName(QStringLiteral("J")).SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0, 0));
    q->ParamByName(QStringLiteral("J")).SetDataType(ftDateTime);
    q->Open();
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 2);
}

// ---- Mirror writes ----

class MiroirMySQL : public BaseMySQL {
protected:
    void SetUp() override
    {
        BaseMySQL::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The mirror: a SQLite file holding CLIENT only.
        CheminMiroir = Dossier.path() + QStringLiteral("/MIROIR.DB");
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_MIROIR.STRUCT"), QByteArray());
        auto miroir = KWEBdd::CreerConnexion(CheminMiroir, QStringLiteral("DB_MIROIR_PREP"), true, QString(), Dossier.path(),
                                             QStringLiteral("DB_MIROIR.STRUCT"), QString());
        KWEBdd::ExecuterSQL(miroir.get(), QStringLiteral("CREATE TABLE CLIENT (CODE TEXT(10), NOM TEXT(60))"));
    }
    QString CheminMiroir;
};

TEST_F(MiroirMySQL, EcrituresRecopieesEtEchecsSignales)
{
    Base->DebutBlocSynchronisation(CheminMiroir, QString(), Dossier.path(), QStringLiteral("DB_MIROIR.STRUCT"));
    ASSERT_TRUE(Moteur->BlocSynchronisationActif());
    Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO CLIENT (CODE, NOM) VALUES ('m1', 'O''Brien')"));
    // PIECE is not in the mirror: the write is done on the server, its mirror fails.
    Moteur->EnvoyerRequete(QStringLiteral("INSERT INTO PIECE (AUTEUR) VALUES ('m')"));
    TKWEDataBase* miroir = Moteur->KWEDatabaseSynchro();
    ASSERT_NE(miroir, nullptr);
    try {
        Base->FinBlocSynchronisation();
        FAIL() << "a mirror write failed silently";
    } catch (const TKWEDALException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erreur de synchronisation : 1 écriture(s)"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(Moteur->BlocSynchronisationActif());
    EXPECT_EQ(Compter(QStringLiteral("CLIENT")), 1);
    EXPECT_EQ(Compter(QStringLiteral("PIECE")), 1);
    auto lu = KWEBdd::CreerConnexion(CheminMiroir, QStringLiteral("DB_MIROIR_LU"), true, QString(), Dossier.path(),
                                     QStringLiteral("DB_MIROIR.STRUCT"), QString());
    auto q = KWEBdd::CreerRequete(lu.get(), QStringLiteral("SELECT CODE, NOM FROM CLIENT"));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("O'Brien"));
}

// A repeated statement inside a synchronisation block goes as its literal text, which the mirror
// receives as well.
TEST_F(MiroirMySQL, RequeteRepeteeRecopiee)
{
    Base->DebutBlocSynchronisation(CheminMiroir, QString(), Dossier.path(), QStringLiteral("DB_MIROIR.STRUCT"));
    TKWERequeteRepetee r(*Base, QStringLiteral("INSERT INTO CLIENT (CODE, NOM) VALUES (:CODE, :NOM)"));
    for (const char* code : {"r1", "r2"}) {
        r.ParamByName(QStringLiteral("CODE")).SetAsString(QString::fromLatin1(code));
        r.ParamByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("l'été"));
        r.Executer();
    }
    Base->FinBlocSynchronisation();
    EXPECT_EQ(r.NbLiees(), 0);
    EXPECT_EQ(Compter(QStringLiteral("CLIENT")), 2);
    auto lu = KWEBdd::CreerConnexion(CheminMiroir, QStringLiteral("DB_MIROIR_LU"), true, QString(), Dossier.path(),
                                     QStringLiteral("DB_MIROIR.STRUCT"), QString());
    auto q = KWEBdd::CreerRequete(lu.get(), QStringLiteral("SELECT CODE, NOM FROM CLIENT ORDER BY CODE"));
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("l'été"));
}

// ---- Connections made by the toolbox ----

TEST_F(BaseMySQL, SchemaDeLaConnexionNommeTelQuel)
{
    // A schema whose name holds a dot: the name is no file name, nothing is taken off it.
    const QString pointe = Schema + QStringLiteral(".bis");
    struct TSupprimer {
        MYSQL* Brute;
        QString Nom;
        ~TSupprimer() { mysql_query(Brute, ("DROP DATABASE IF EXISTS `" + Nom + "`").toUtf8().constData()); }
    } supprimer{Brute.get(), pointe};
    Brut("CREATE DATABASE `" + pointe + "`");
    Brut("CREATE TABLE `" + pointe + "`.CLIENT (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NOM VARCHAR(60))");
    Brut("INSERT INTO `" + pointe + "`.CLIENT VALUES ('P1', 'dans bis')");
    Brut("INSERT INTO CLIENT (CODE, NOM) VALUES ('S1', 'dans le schéma sans point')");
    auto b = Connexion(pointe, QStringLiteral("DB_TEST.STRUCT"));
    EXPECT_EQ(dynamic_cast<TKWEMoteurMySQL&>(*b->Moteur()).NomBaseDeDonnees(), pointe);
    auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT CODE, NOM FROM CLIENT"));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("dans bis"));
}

// ---- Secrets ----

TEST_F(BaseMySQL, MotDePasseJamaisDansLeJournal)
{
    QTemporaryDir journal;
    ASSERT_TRUE(KWELog::CreerFichierLog(journal.path(), QStringLiteral("mysql.rpt")));
    KWELog::Activer();
    const QString secret = QStringLiteral("Secret-%1-mdp").arg(QCoreApplication::applicationPid());
    auto mauvaise = KWEBdd::CreerConnexionMariaDB(Schema, Serveur.Hote, QString::number(Serveur.Port), Serveur.Utilisateur,
                                                  secret, Dossier.path(), QStringLiteral("DB_TEST.STRUCT"), false);
    try {
        mauvaise->Open();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(secret));
    }
    Executer(QStringLiteral("UPDATE CLIENT SET NOM = 'n'"));
    KWELog::Desactiver();
    const QByteArray contenu = kwetest::ReadFile(journal.path() + QStringLiteral("/mysql.rpt"));
    EXPECT_FALSE(contenu.isEmpty());
    EXPECT_FALSE(contenu.contains(secret.toUtf8()));
    EXPECT_FALSE(contenu.contains(Serveur.MotDePasse.toUtf8()));
}

// ---- Statements from outside the firm on the dossier's restricted account ----

// The statement runs on the account the installation made for the schema, recorded in the user's
// settings (a connection of its own): the server itself keeps it inside the schema; without one
// it is refused, never run on the engine's connection and its rights on every schema.
struct CasCompteRestreint {
    const char* Nom;
    const char* Texte;   // "AUTRE" stands for another schema of the server
    bool AvecCompte;
    const char* Note;    // what client R1's note holds after; null: refused, the note unchanged
};
KWE_CAS_NOMME(CasCompteRestreint, Nom)

const CasCompteRestreint kCasComptesRestreints[] = {
    {"CompteRestreint", "UPDATE CLIENT SET NOTE = LEFT(CURRENT_USER(), 5) WHERE CODE = 'R1'", true, "kwe_r"},
    {"SansCompteRefusee", "UPDATE CLIENT SET NOTE = LEFT(CURRENT_USER(), 5) WHERE CODE = 'R1'", false, nullptr},
    {"SchemaDuDossier", "UPDATE CLIENT SET NOTE = (SELECT NOM FROM CLIENT WHERE CODE = 'R1') WHERE CODE = 'R1'", true, "restreint"},
    {"AutreSchemaRefuse", "UPDATE CLIENT SET NOTE = (SELECT NOM FROM AUTRE.CLIENT LIMIT 1) WHERE CODE = 'R1'", true, nullptr},
    {"AutreSchemaSansCompteRefuse", "UPDATE CLIENT SET NOTE = (SELECT NOM FROM AUTRE.CLIENT LIMIT 1) WHERE CODE = 'R1'", false, nullptr},
    {"SequenceDUnAutreSchemaRefusee", "UPDATE CLIENT SET NOTE = NEXT VALUE FOR AUTRE.SEQ WHERE CODE = 'R1'", true, nullptr},
    {"EcritureDansUnAutreSchemaRefusee", "DELETE FROM AUTRE.CLIENT", true, nullptr},
    {"InformationsDuServeurLimitees", "UPDATE CLIENT SET NOTE = (SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'mysql') "
     "WHERE CODE = 'R1'", true, "0"},
};

class CompteRestreintMySQL : public BaseMySQL, public ::testing::WithParamInterface<CasCompteRestreint> {
protected:
    void SetUp() override
    {
        BaseMySQL::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Autre = QStringLiteral("kwe_autre_%1").arg(QCoreApplication::applicationPid());
        Brut("DROP DATABASE IF EXISTS " + Autre);
        Brut("CREATE DATABASE " + Autre);
        Brut("CREATE TABLE " + Autre + ".CLIENT (NOM VARCHAR(20))");
        Brut("INSERT INTO " + Autre + ".CLIENT VALUES ('secret')");
        Brut("CREATE SEQUENCE " + Autre + ".SEQ");
        Brut("INSERT INTO CLIENT (CODE, NOM) VALUES ('R1', 'restreint')");
        Registre = qgetenv("KWE_REGISTRE");
        qputenv("KWE_REGISTRE", QFile::encodeName(Dossier.path() + QStringLiteral("/hkcu")));
        Admin.Hote = Serveur.Hote;
        Admin.Port = Serveur.Port;
        Admin.Utilisateur = Serveur.Utilisateur;
        Admin.MotDePasse = Serveur.MotDePasse;
        Compte.Utilisateur = QStringLiteral("kwe_r%1").arg(QCoreApplication::applicationPid());
        Compte.MotDePasse = QStringLiteral("Mdp-%1'\"\\").arg(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        if (!Autre.isEmpty()) {
            mysql_query(Brute.get(), ("DROP DATABASE IF EXISTS " + Autre).toUtf8().constData());
            mysql_query(Brute.get(), QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(Compte.Utilisateur).toUtf8().constData());
            if (Registre.isNull())
                qunsetenv("KWE_REGISTRE");
            else
                qputenv("KWE_REGISTRE", Registre);
        }
        BaseMySQL::TearDown();
    }
    QString Autre;
    QByteArray Registre;
    TMySQLConnexion Admin;
    TCompteRestreintMySQL Compte;
};

TEST_P(CompteRestreintMySQL, LeServeurGardeLInstructionDansLeSchema)
{
    const CasCompteRestreint& c = GetParam();
    if (c.AvecCompte) {
        CreerCompteRestreintMySQL(Admin, Schema, Compte);
        EnregistrerCompteRestreintMySQL(Schema, Compte);
    }
    const QStringList autreAvant = Lire("SELECT NOM FROM " + Autre + ".CLIENT") + Lire("SELECT NEXT_NOT_CACHED_VALUE FROM " + Autre + ".SEQ");
    const QString texte = QString::fromUtf8(c.Texte).replace(QStringLiteral("AUTRE"), Autre);
    bool execute = true;
    try {
        Moteur->ExecuterSousGarde(texte, {}, 5000);
    } catch (const std::exception& e) {
        execute = false;
        EXPECT_EQ(c.Note, nullptr) << e.what();
    }
    EXPECT_EQ(execute, c.Note != nullptr);
    EXPECT_EQ(Lire("SELECT NOTE FROM CLIENT WHERE CODE = 'R1'"), QStringList{QString::fromUtf8(c.Note ? c.Note : "<null>")});
    EXPECT_EQ(Lire("SELECT NOM FROM " + Autre + ".CLIENT") + Lire("SELECT NEXT_NOT_CACHED_VALUE FROM " + Autre + ".SEQ"), autreAvant);
    if (!c.AvecCompte)
        return;
    // The session's time-out and mode are put back on the connection the statement ran on.
    Moteur->ExecuterSousGarde(QStringLiteral("UPDATE CLIENT SET NOM = 'apres' WHERE CODE = 'R1'"), {}, 5000);
    EXPECT_EQ(Lire("SELECT NOM FROM CLIENT WHERE CODE = 'R1'"), QStringList{QStringLiteral("apres")});
}
INSTANTIATE_TEST_SUITE_P(Comptes, CompteRestreintMySQL, ::testing::ValuesIn(kCasComptesRestreints), kwetest::NomDuCas());

// The account is made with no right beyond the schema's rows, and its names are checked.
TEST_F(BaseMySQL, CompteRestreintSansAutreDroit)
{
    TMySQLConnexion admin;
    admin.Hote = Serveur.Hote;
    admin.Port = Serveur.Port;
    admin.Utilisateur = Serveur.Utilisateur;
    admin.MotDePasse = Serveur.MotDePasse;
    const QString nom = QStringLiteral("kwe_d%1").arg(QCoreApplication::applicationPid());
    CreerCompteRestreintMySQL(admin, Schema, {nom, QStringLiteral("m")});
    // Made again: the old account goes, the new password holds.
    CreerCompteRestreintMySQL(admin, Schema, {nom, QStringLiteral("n")});
    QStringList droits;
    for (const QString& l : Lire(QStringLiteral("SHOW GRANTS FOR '%1'@'%'").arg(nom)))
        droits << l.section(QStringLiteral(" IDENTIFIED"), 0, 0);
    Brut(QStringLiteral("DROP USER '%1'@'%'").arg(nom));
    EXPECT_EQ(droits, (QStringList{QStringLiteral("GRANT USAGE ON *.* TO `%1`@`%`").arg(nom),
                                   QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `%1`.* TO `%2`@`%`")
                                       .arg(QString(Schema).replace(QStringLiteral("_"), QStringLiteral("\\_")), nom)}));
    for (const auto& [schema, utilisateur] : std::vector<std::pair<QString, QString>>{
             {Schema, QStringLiteral("a'b")}, {Schema, QString()}, {QStringLiteral("x`; DROP DATABASE y"), nom}, {Schema, QString(33, u'a')}})
        EXPECT_THROW(CreerCompteRestreintMySQL(admin, schema, {utilisateur, QStringLiteral("m")}), EMySQL);
}

// An account whose grant reads its schema's name as a pattern (made before names were escaped),
// or that holds a right on every schema, is refused where nothing may correct it (the commons'
// binding); the dossier's connection limits a pattern to the schema of that exact name.
TEST_F(BaseMySQL, CompteAuxDroitsTropLargesRefuseOuLimite)
{
    TMySQLConnexion admin;
    admin.Hote = Serveur.Hote;
    admin.Port = Serveur.Port;
    admin.Utilisateur = Serveur.Utilisateur;
    admin.MotDePasse = Serveur.MotDePasse;
    const TCompteRestreintMySQL compte{QStringLiteral("kwe_l%1").arg(QCoreApplication::applicationPid()), QStringLiteral("m")};
    const QString nom = QStringLiteral("'%1'@'%'").arg(compte.Utilisateur);
    CreerCompteRestreintMySQL(admin, Schema, compte);
    EXPECT_NO_THROW(VerifierDroitsCompteRestreintMySQL(Serveur.Hote, Serveur.Port, compte));
    admin.Executer(QStringLiteral("REVOKE SELECT, INSERT, UPDATE, DELETE ON `%1`.* FROM %2").arg(NomSchemaDansDroit(Schema), nom));
    admin.Executer(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `%1`.* TO %2").arg(Schema, nom));
    EXPECT_THROW(VerifierDroitsCompteRestreintMySQL(Serveur.Hote, Serveur.Port, compte), EMySQL);
    {
        TMySQLConnexion c;
        c.Hote = Serveur.Hote;
        c.Port = Serveur.Port;
        c.Utilisateur = compte.Utilisateur;
        c.MotDePasse = compte.MotDePasse;
        const std::vector<TDroitTropLarge> larges = DroitsTropLargesMySQL(c);
        ASSERT_EQ(larges.size(), 1u);
        EXPECT_EQ(larges.front().Schema, Schema);
        CorrigerDroitsMySQL(admin, larges);
    }
    EXPECT_NO_THROW(VerifierDroitsCompteRestreintMySQL(Serveur.Hote, Serveur.Port, compte));
    QStringList droits;
    for (const QString& l : Lire(QStringLiteral("SHOW GRANTS FOR %1").arg(nom)))
        droits << l.section(QStringLiteral(" IDENTIFIED"), 0, 0);
    droits.sort();
    EXPECT_EQ(droits, (QStringList{QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON `%1`.* TO `%2`@`%`")
                                       .arg(QString(Schema).replace(QStringLiteral("_"), QStringLiteral("\\_")), compte.Utilisateur),
                                   QStringLiteral("GRANT USAGE ON *.* TO `%1`@`%`").arg(compte.Utilisateur)}));
    admin.Executer(QStringLiteral("GRANT SELECT ON *.* TO %1").arg(nom));
    EXPECT_THROW(VerifierDroitsCompteRestreintMySQL(Serveur.Hote, Serveur.Port, compte), EMySQL);
    admin.Executer(QStringLiteral("DROP USER %1").arg(nom));
}

// The lines the server lists of an account's grants: which reach beyond the schema they name.
struct CasLigneDroit {
    const char* Nom;
    const char* Ligne;
    const char* Schema;   // the pattern read, "*" for every schema; null: not beyond its schema
};
KWE_CAS_NOMME(CasLigneDroit, Nom)

const CasLigneDroit kCasLignesDroits[] = {
    {"NomEchappe", "GRANT SELECT, INSERT, UPDATE, DELETE ON `compta\\_a\\_b`.* TO `kwe_j1`@`%`", nullptr},
    {"SoulignesNonEchappes", "GRANT SELECT, INSERT, UPDATE, DELETE ON `compta_a_b`.* TO `kwe_j1`@`%`", "compta_a_b"},
    {"UnSeulNonEchappe", "GRANT SELECT ON `compta\\_a_b`.* TO `kwe_j1`@`%`", "compta\\_a_b"},
    {"Pourcent", "GRANT SELECT ON `compta%`.* TO `kwe_j1`@`%`", "compta%"},
    {"AccentGraveDouble", "GRANT SELECT ON `a``_b`.* TO `kwe_j1`@`%`", "a`_b"},
    {"UneTable", "GRANT SELECT ON `compta_a_b`.`ECRITURE` TO `kwe_j1`@`%`", nullptr},
    {"Usage", "GRANT USAGE ON *.* TO `kwe_j1`@`%` IDENTIFIED BY PASSWORD '*0123'", nullptr},
    {"ToutesLesBases", "GRANT SELECT ON *.* TO `kwe_j1`@`%`", "*"},
    {"Role", "GRANT `lecteurs` TO `kwe_j1`@`%`", nullptr},
};

class LigneDroitMySQL : public ::testing::TestWithParam<CasLigneDroit> {};

TEST_P(LigneDroitMySQL, AuDelaDeSaBaseOuNon)
{
    const CasLigneDroit& c = GetParam();
    TDroitTropLarge d;
    ASSERT_EQ(LireDroitTropLargeMySQL(QString::fromUtf8(c.Ligne), d), c.Schema != nullptr);
    if (!c.Schema)
        return;
    EXPECT_EQ(d.Global() ? QStringLiteral("*") : d.Schema, QString::fromUtf8(c.Schema));
    EXPECT_EQ(d.Compte, QStringLiteral("`kwe_j1`@`%`"));
    // The correction grants the exact name, which reads as no pattern.
    if (!d.Global())
        EXPECT_FALSE(LireDroitTropLargeMySQL(QStringLiteral("GRANT SELECT ON `%1`.* TO `u`@`%`")
                                                 .arg(NomSchemaDansDroit(NomExactDuDroit(d.Schema)).replace(u'`', QStringLiteral("``"))),
                                             d));
}
INSTANTIATE_TEST_SUITE_P(Comptes, LigneDroitMySQL, ::testing::ValuesIn(kCasLignesDroits), kwetest::NomDuCas());

// The machine's shared file of the accounts: read only when it is a regular file that no other
// user of the machine may read or write; the user's own account comes first. A file not read is
// logged, never its content.
struct CasFichierComptes {
    const char* Nom;
    void (*Preparer)(const QString& Fichier);
    const char* Utilisateur;   // the account read for the schema
    const char* Journal;       // what the log then holds (null: no line about the file)
};
KWE_CAS_NOMME(CasFichierComptes, Nom)

const TCompteRestreintMySQL KComptePartage{QStringLiteral("kwe_p"), QStringLiteral("secret-p")};

const CasFichierComptes kCasFichiersComptes[] = {
    {"Absent", [](const QString&) {}, "", nullptr},
    {"Partage", [](const QString& f) { PartagerCompteRestreintMySQL(f, QStringLiteral("Compta_X"), KComptePartage); }, "kwe_p", nullptr},
    {"CompteDeLUtilisateurDAbord",
     [](const QString& f) {
         PartagerCompteRestreintMySQL(f, QStringLiteral("compta_x"), KComptePartage);
         EnregistrerCompteRestreintMySQL(QStringLiteral("compta_x"), {QStringLiteral("kwe_u"), QStringLiteral("secret-u")});
     },
     "kwe_u", nullptr},
    {"Retire",
     [](const QString& f) {
         PartagerCompteRestreintMySQL(f, QStringLiteral("compta_x"), KComptePartage);
         PartagerCompteRestreintMySQL(f, QStringLiteral("compta_x"), TCompteRestreintMySQL());
     },
     "", nullptr},
    {"Lien",
     [](const QString& f) {
         PartagerCompteRestreintMySQL(f + QStringLiteral(".vrai"), QStringLiteral("compta_x"), KComptePartage);
         QFile::link(f + QStringLiteral(".vrai"), f);
     },
     "", "n'est pas un fichier ordinaire"},
    {"Illisible",
     [](const QString& f) {
         kwetest::WriteFile(f, "{ \"format\": ");
         QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
     },
     "", "n'est pas un fichier de comptes lisible"},
    {"ModifiableParTous",
     [](const QString& f) {
         PartagerCompteRestreintMySQL(f, QStringLiteral("compta_x"), KComptePartage);
         QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOther);
     },
     "", "est ouvert aux autres utilisateurs de la machine"},
};

class FichierComptesPartages : public ::testing::TestWithParam<CasFichierComptes> {};

TEST_P(FichierComptesPartages, LuSeulementSIlEstAuCabinet)
{
    const CasFichierComptes& c = GetParam();
    QTemporaryDir dossier;
    qputenv("KWE_REGISTRE", QFile::encodeName(dossier.filePath(QStringLiteral("hkcu"))));
    qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(dossier.filePath(QStringLiteral("hklm"))));
    KWELog::CreerFichierLog(dossier.path(), QStringLiteral("erreurs_comptes.rpt"));
    const QString fichier = FichierComptesRestreintsPartages();
    EXPECT_EQ(fichier, dossier.filePath(QStringLiteral("hklm/ComptesRestreintsMySQL.json")));
    QDir().mkpath(QFileInfo(fichier).path());
    c.Preparer(fichier);
    const TCompteRestreintMySQL compte = LireCompteRestreintMySQL(QStringLiteral("COMPTA_X"));
    EXPECT_EQ(compte.Utilisateur, QString::fromUtf8(c.Utilisateur));
    if (compte.Utilisateur == QLatin1String("kwe_p")) {
        EXPECT_EQ(compte.MotDePasse, KComptePartage.MotDePasse);
        // Written for its owner and its group only.
        EXPECT_EQ(QFileInfo(fichier).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup), 0);
    }
    const QString journal = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    if (c.Journal)
        EXPECT_TRUE(journal.contains(QString::fromUtf8(c.Journal))) << journal.toStdString();
    else
        EXPECT_FALSE(journal.contains(QStringLiteral("Comptes restreints partagés"))) << journal.toStdString();
    EXPECT_FALSE(journal.contains(KComptePartage.MotDePasse));
}
INSTANTIATE_TEST_SUITE_P(Comptes, FichierComptesPartages, ::testing::ValuesIn(kCasFichiersComptes), kwetest::NomDuCas());

}   // namespace
