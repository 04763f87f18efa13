// The journal statements a client of the firm could write, run as the integration runs them
// (ExecuterOperationSynchro) on a dossier whose base is a Jet stand-in file and on one whose base
// is on the private MariaDB beside another dossier's schema: each is taken or refused as its row
// says; one taken changes what it says and nothing else; one refused changes nothing, is
// reported, and the other dossier's rows never change. On MariaDB a statement runs only on the
// dossier's restricted account, which reaches no other schema, not even one whose name differs
// only where the dossier's holds "_".
#include "accounting/web/U_JournalSynchroWeb.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/sql/U_KWEAdaptationSQL.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/Registre.h"

#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <map>
#include <mysql.h>
#include <tuple>
#include <unistd.h>

namespace journalgarde {

using kwebases::TMoteurBase;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

// The dossier of the cycles bench with entries, third parties, letters and, off the journal's
// list, the dossier's own connection records (who works on it, from which workstation).
TDescriptionBase DossierGarde(const QString& Nom = QStringLiteral("D_COMPTA"), int NbEcritures = 2)
{
    TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    d.Nom = Nom;
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:L ECR_LIB:T50 JNL_CODE:T5 ECR_DATE_SAI:D")});
    kwecompta::RemplacerTable(d, {QStringLiteral("TIERS"), QStringLiteral("the third parties"), QStringLiteral("CPT_CODE"),
                                  QStringLiteral("CPT_CODE:T13 TIER_RS:T50")});
    kwecompta::RemplacerTable(d, {QStringLiteral("LETTRE"), QStringLiteral("the letters"), QStringLiteral("LET_CODE"),
                                  QStringLiteral("LET_CODE:L LET_LIB:T50")});
    kwecompta::RemplacerTable(d, {QStringLiteral("UTILISATEUR"), QStringLiteral("off the list"), QStringLiteral("UTI_CODE"),
                                  QStringLiteral("UTI_CODE:T30")});
    for (int i = 1; i <= NbEcritures; ++i)
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), i},
                                                              {QStringLiteral("ECR_LIB"), Nom + QStringLiteral(" ecriture %1").arg(i)},
                                                              {QStringLiteral("JNL_CODE"), QStringLiteral("AC")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("TIERS"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401000")},
                                                       {QStringLiteral("TIER_RS"), QStringLiteral("Dupont")}}));
    for (int i = 3; i <= 4; ++i)
        d.Lignes.push_back(Ligne(QStringLiteral("LETTRE"), {{QStringLiteral("LET_CODE"), i},
                                                            {QStringLiteral("LET_LIB"), QStringLiteral("Lettre %1").arg(i)}}));
    d.Lignes.push_back(Ligne(QStringLiteral("UTILISATEUR"), {{QStringLiteral("UTI_CODE"), QStringLiteral("PC12@dupont")}}));
    return d;
}

// The dossier on that engine, opened as the integration finds it, with the server a MariaDB
// dossier needs (none for the Jet stand-in): a MariaDB case without one skips, or fails under
// ./test. Declares serveur and banc.
#define BANC_DU_MOTEUR(moteur, dossier)                                                                      \
    std::optional<kwetest::TServeurMariaDB> serveur;                                                         \
    if ((moteur) == TMoteurBase::MariaDB) {                                                                  \
        KWE_EXIGER_MARIADB(mariadb);                                                                         \
        (void)mariadb;                                                                                       \
        serveur = mariadb_opt;                                                                               \
    }                                                                                                        \
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), dossier, (moteur), serveur);    \
    banc.OuvrirDossierCompta()

// The dossier's restricted account on MariaDB, made with the test server's system account and
// recorded in the user's own settings (a folder of the test's own) as the installation does;
// dropped with the object. Enregistrer false: made, not recorded.
class TCompteDossier {
public:
    TCompteDossier(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, const QString& Registre, bool Enregistrer = true)
        : FSchema(Schema)
    {
        FAdmin.Hote = Serveur.Hote;
        FAdmin.Port = Serveur.Port;
        FAdmin.Utilisateur = Serveur.Utilisateur;
        FAdmin.MotDePasse = Serveur.MotDePasse;
        FCompte.Utilisateur = QStringLiteral("kwe_j%1").arg(QCoreApplication::applicationPid());
        FCompte.MotDePasse = QUuid::createUuid().toString(QUuid::WithoutBraces);
        CreerCompteRestreintMySQL(FAdmin, Schema, FCompte);
        FRegistre = qgetenv("KWE_REGISTRE");
        qputenv("KWE_REGISTRE", Registre.toLocal8Bit());
        if (Enregistrer)
            EnregistrerCompteRestreintMySQL(Schema, FCompte);
    }
    ~TCompteDossier()
    {
        try {
            FAdmin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(FCompte.Utilisateur));
            if (!FRole.isEmpty())
                FAdmin.Executer(QStringLiteral("DROP ROLE IF EXISTS %1").arg(FRole));
        } catch (const std::exception&) {
        }
        if (FRegistre.isNull())
            qunsetenv("KWE_REGISTRE");
        else
            qputenv("KWE_REGISTRE", FRegistre);
    }
    TCompteDossier(const TCompteDossier&) = delete;
    TCompteDossier& operator=(const TCompteDossier&) = delete;

    TMySQLConnexion& Admin() { return FAdmin; }
    const TCompteRestreintMySQL& Compte() const { return FCompte; }
    // The account's grant of the dossier's schema as the installation made it before schema
    // names were escaped in grants: the name read as a pattern.
    void DroitSansEchappement()
    {
        const QString droits = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
        FAdmin.Executer(QStringLiteral("REVOKE %1 ON `%2`.* FROM '%3'@'%'").arg(droits, NomSchemaDansDroit(FSchema), FCompte.Utilisateur));
        FAdmin.Executer(QStringLiteral("GRANT %1 ON `%2`.* TO '%3'@'%'").arg(droits, FSchema, FCompte.Utilisateur));
    }
    // A role granted the rows of the dossier's schema read as a pattern (its "_" unescaped),
    // given to the account as its default role, which each of its sessions then holds.
    void RoleParDefautSansEchappement()
    {
        FRole = QStringLiteral("kwe_role_j%1").arg(QCoreApplication::applicationPid());
        FAdmin.Executer(QStringLiteral("DROP ROLE IF EXISTS %1").arg(FRole));
        FAdmin.Executer(QStringLiteral("CREATE ROLE %1").arg(FRole));
        FAdmin.Executer(QStringLiteral("GRANT SELECT, UPDATE ON `%1`.* TO %2").arg(FSchema, FRole));
        FAdmin.Executer(QStringLiteral("GRANT %1 TO '%2'@'%'").arg(FRole, FCompte.Utilisateur));
        FAdmin.Executer(QStringLiteral("SET DEFAULT ROLE %1 FOR '%2'@'%'").arg(FRole, FCompte.Utilisateur));
    }
    // The rows of ECRITURE in Schema as the account reads them; empty when it may not.
    QString LireAvecLeCompte(const QString& Schema)
    {
        TMySQLConnexion c;
        c.Hote = FAdmin.Hote;
        c.Port = FAdmin.Port;
        c.Utilisateur = FCompte.Utilisateur;
        c.MotDePasse = FCompte.MotDePasse;
        try {
            c.Connecter();
            auto r = c.Lire(QStringLiteral("SELECT COUNT(*) FROM `%1`.ECRITURE").arg(Schema));
            return r->Suivant() ? r->Texte(0) : QString();
        } catch (const std::exception&) {
            return QString();
        }
    }

private:
    QString FSchema;
    TMySQLConnexion FAdmin;
    TCompteRestreintMySQL FCompte;
    QByteArray FRegistre;
    QString FRole;
};

struct CasJournal {
    const char* Nom;
    const char* Requete;   // "VICTIME" stands for the other dossier's schema
    const char* Lecture;   // taken: what the dossier then holds; null: refused, nothing changes
    const char* Attendu;
};
KWE_CAS_NOMME(CasJournal, Nom)

// 65,000 characters of "1 + 1 + ...", which a translation read again for each operator.
const std::string KUnPlusUn = [] {
    std::string s = "UPDATE ECRITURE SET ECR_CODE = 1";
    while (s.size() < 65000)
        s += " + 1";
    return s + " WHERE ECR_CODE = 1";
}();

// Seven levels of tables that each join eight times the text of the level below: a short
// statement whose text grows past a gigabyte, then matched by a LIKE that tries every place.
const std::string KTablesDoublantes = [] {
    std::string s = "(SELECT 'aaaaaaaaaaaaaaaaaaaa' AS x) n0";
    for (int n = 1; n <= 7; ++n)
        s = "(SELECT x & x & x & x & x & x & x & x AS x FROM " + s + ") n" + std::to_string(n);
    return "UPDATE ECRITURE SET ECR_LIB = (SELECT LEFT(x, 10) FROM " + s
           + " WHERE x LIKE '%aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab') WHERE ECR_CODE = 1";
}();

const CasJournal kCas[] = {
    // What the web writes today.
    {"LibelleDUnCompte", "UPDATE COMPTE SET CPT_LIB = \"Banque web\" WHERE CPT_CODE = \"512000\"",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '512000'", "Banque web"},
    {"SuppressionEtoileJet", "DELETE * FROM LETTRE WHERE LET_CODE = 3", "SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE", "4"},
    {"SuppressionSimple", "DELETE FROM LETTRE WHERE LET_CODE = 4", "SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE", "3"},
    {"AjoutDUnTiers", "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('411000', 'O''Neil')",
     "SELECT TIER_RS FROM TIERS WHERE CPT_CODE = '411000'", "O'Neil"},
    {"NomsEntreCrochets", "UPDATE [ECRITURE] SET [ECR_LIB] = 'vu' WHERE [ECR_CODE] = 2",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 2", "vu"},
    {"SousRequeteSurLeDossier", "UPDATE COMPTE SET CPT_LIB = (SELECT TIER_RS FROM TIERS WHERE CPT_CODE = '401000') WHERE CPT_CODE = '401000'",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'", "Dupont"},
    // Every form that reached beyond the dossier, or held the integration.
    {"CrochetPorteurDUneSuppression", "DELETE FROM ECRITURE [, VICTIME.ECRITURE USING VICTIME.ECRITURE LEFT JOIN ECRITURE ON 1] = 0",
     nullptr, nullptr},
    {"CrochetPorteurDUneSousRequete", "UPDATE ECRITURE SET ECR_LIB = [(SELECT MAX(ECR_LIB) FROM VICTIME.ECRITURE)] WHERE ECR_CODE = 1",
     nullptr, nullptr},
    {"CrochetPorteurDesSchemas", "UPDATE COMPTE SET CPT_LIB = [(SELECT GROUP_CONCAT(SCHEMA_NAME) FROM information_schema.SCHEMATA)]",
     nullptr, nullptr},
    {"CrochetPorteurDUnFichier", "UPDATE COMPTE SET CPT_LIB = [LOAD_FILE('/etc/hostname')] WHERE CPT_CODE = '512000'", nullptr, nullptr},
    {"CrochetPorteurDesComptesDuServeur", "UPDATE COMPTE SET CPT_LIB = [(SELECT MAX(User) FROM mysql.user)]", nullptr, nullptr},
    {"EnregistrementDuMotDePasse",
     "UPDATE COMPTE SET CPT_LIB = (SELECT MAX(VALEUR) FROM (MSysProprietes) WHERE NOM = \"MotDePasse\") WHERE CPT_CODE = \"401000\"",
     nullptr, nullptr},
    {"TableEntreParentheses", "UPDATE COMPTE SET CPT_LIB = (SELECT UTI_CODE FROM (UTILISATEUR)) WHERE CPT_CODE = '401000'", nullptr, nullptr},
    {"TableEntreDoublesParentheses", "UPDATE COMPTE SET CPT_LIB = (SELECT UTI_CODE FROM ((UTILISATEUR))) WHERE CPT_CODE = '401000'",
     nullptr, nullptr},
    {"SchemaSQLite", "UPDATE COMPTE SET CPT_LIB = (SELECT name FROM (sqlite_master) LIMIT 1)", nullptr, nullptr},
    {"SousRequeteDansWhere", "DELETE FROM COMPTE WHERE CPT_CODE IN (SELECT UTI_CODE FROM (UTILISATEUR))", nullptr, nullptr},
    {"SousRequeteDansValues", "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('9', (SELECT UTI_CODE FROM UTILISATEUR))", nullptr, nullptr},
    {"StraightJoin", "UPDATE COMPTE SET CPT_LIB = (SELECT U.UTI_CODE FROM TIERS T STRAIGHT_JOIN UTILISATEUR U ON 1 = 1)", nullptr, nullptr},
    {"TableQualifiee", "DELETE FROM VICTIME.ECRITURE", nullptr, nullptr},
    {"SousRequeteQualifiee", "UPDATE ECRITURE SET ECR_LIB = (SELECT MAX(ECR_LIB) FROM VICTIME.ECRITURE)", nullptr, nullptr},
    {"InformationSchema", "UPDATE COMPTE SET CPT_LIB = (SELECT SCHEMA_NAME FROM information_schema.SCHEMATA LIMIT 1)", nullptr, nullptr},
    {"VariablesDuServeur", "UPDATE COMPTE SET CPT_LIB = CONCAT(USER(), '@', @@hostname, ' ', @@datadir)", nullptr, nullptr},
    {"Sommeil", "UPDATE COMPTE SET CPT_LIB = SLEEP(5)", nullptr, nullptr},
    {"Banc", "UPDATE COMPTE SET CPT_LIB = BENCHMARK(100000000, MD5('a'))", nullptr, nullptr},
    {"RequeteRecursive",
     "WITH RECURSIVE ECRITURE(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM ECRITURE) UPDATE COMPTE SET CPT_LIB = (SELECT MAX(x) FROM ECRITURE)",
     nullptr, nullptr},
    // Texts joined as the web writes them: the stand-in's result on every engine.
    {"TextesJointsParEtCommercial", "UPDATE ECRITURE SET ECR_LIB = ECR_LIB & ' (web)' WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "D_COMPTA ecriture 1 (web)"},
    {"TextesJointsParPlus", "UPDATE ECRITURE SET ECR_LIB = ECR_LIB + ' (web)' WHERE ECR_CODE = 2",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 2", "D_COMPTA ecriture 2 (web)"},
    {"MajusculesEtLongueurJointes", "UPDATE ECRITURE SET ECR_LIB = UCASE(MID(ECR_LIB, 1, 3)) & LEN(ECR_LIB) WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "D_C19"},
    {"MotifLikeAuxBouts", "UPDATE ECRITURE SET ECR_LIB = 'vu' WHERE ECR_LIB LIKE '*ecriture 2'",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'vu'", "2"},
    // What holds the integration for minutes or takes gigabytes: refused before it runs.
    {"TablesDeriveesQuiDoublentUnTexte", KTablesDoublantes.c_str(), nullptr, nullptr},
    {"UnPlusUnSurSoixanteCinqMilleCaracteres", KUnPlusUn.c_str(), nullptr, nullptr},
    {"MotifLikeCalcule", "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_LIB & ECR_LIB LIKE ECR_LIB & ECR_LIB & 'b'", nullptr, nullptr},
    {"MotifLikeLong",
     "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_LIB LIKE '%aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab'", nullptr,
     nullptr},
    {"MotifLikeAPlusieursEtoiles", "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_LIB LIKE '%a%a%a%a%b'", nullptr, nullptr},
    {"ExpressionReguliere", "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_LIB REGEXP '(a+)+b'", nullptr, nullptr},
    // Texts side by side, which MySQL joins into one: a LIKE pattern of any length, or with a
    // wildcard inside it, and a value Jet has no form for.
    {"TextesAccolesApresLike", "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_LIB LIKE '%' 'ecriture 2'", nullptr, nullptr},
    {"TextesAccolesEnMotifAEtoileInterieure", "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_LIB LIKE '%' 'e%2'", nullptr, nullptr},
    {"TextesAccolesDansUneValeur", "UPDATE ECRITURE SET ECR_LIB = 'a' 'b' WHERE ECR_CODE = 1", nullptr, nullptr},
    // Names of another schema: a sequence moved or read, a schema whose name is a table's, a
    // stored function of the other dossier.
    {"SequenceDUnAutreSchema", "UPDATE ECRITURE SET ECR_LIB = NEXT VALUE FOR VICTIME.SEQ_ECR WHERE ECR_CODE = 1", nullptr, nullptr},
    {"ValeurPrecedenteDUneSequence", "UPDATE ECRITURE SET ECR_LIB = PREVIOUS VALUE FOR VICTIME.SEQ_ECR WHERE ECR_CODE = 1", nullptr,
     nullptr},
    {"FonctionNextval", "UPDATE ECRITURE SET ECR_LIB = NEXTVAL(VICTIME.SEQ_ECR) WHERE ECR_CODE = 1", nullptr, nullptr},
    {"SchemaAuNomDUneTable", "UPDATE ECRITURE SET ECR_LIB = (SELECT ECR_LIB FROM ECRITURE.5x LIMIT 1) WHERE ECR_CODE = 1", nullptr, nullptr},
    {"FonctionDUnAutreSchema", "UPDATE ECRITURE SET ECR_LIB = VICTIME.CONCAT('a', 'b') WHERE ECR_CODE = 1", nullptr, nullptr},
    // The LIKE of a statement, each matching a row's whole text before a server checks the time
    // again: eight at most.
    {"HuitLike",
     "UPDATE ECRITURE SET ECR_LIB = 'huit' WHERE ECR_LIB LIKE 'q*' OR ECR_LIB LIKE 'r*' OR ECR_LIB LIKE 's*' OR ECR_LIB LIKE 't*' "
     "OR ECR_LIB LIKE 'u*' OR ECR_LIB LIKE 'v*' OR ECR_LIB LIKE 'w*' OR ECR_LIB LIKE '*ecriture 2'",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'huit'", "2"},
    {"NeufLike",
     "UPDATE ECRITURE SET ECR_LIB = 'neuf' WHERE ECR_LIB LIKE 'q*' OR ECR_LIB LIKE 'r*' OR ECR_LIB LIKE 's*' OR ECR_LIB LIKE 't*' "
     "OR ECR_LIB LIKE 'u*' OR ECR_LIB LIKE 'v*' OR ECR_LIB LIKE 'w*' OR ECR_LIB LIKE 'x*' OR ECR_LIB LIKE '*ecriture 2'",
     nullptr, nullptr},
    // No Jet operator: SQLite joins texts with it, MySQL reads OR.
    {"DoubleBarreVerticale", "UPDATE ECRITURE SET ECR_LIB = 'a' || 'b' WHERE ECR_CODE = 1", nullptr, nullptr},
    // A condition reading a text as a number that is none: the stand-in refuses the statement,
    // and so does the server, whose DELETE alone would take such a text for 0.
    {"SuppressionDUnTexteLuCommeNombre", "DELETE FROM ECRITURE WHERE ECR_LIB + 0 = 0", nullptr, nullptr},
    // The assignments of an UPDATE read the row as it was, on the server too.
    {"AffectationsSimultanees", "UPDATE ECRITURE SET ECR_LIB = JNL_CODE, JNL_CODE = LEFT('X' & ECR_LIB, 3) WHERE ECR_CODE = 1",
     "SELECT ECR_LIB, JNL_CODE FROM ECRITURE WHERE ECR_CODE = 1", "AC|XD_"},
};

// What a statement may add to the integrating process's peak memory: the guard's longest text a
// few times over, far below the gigabytes that nested tables made.
constexpr qint64 KPicMemoireMaxKo = 256 * 1024;
// The time it may take, refused or run: its journal's time, and the start of a connection.
constexpr qint64 KDureeMaxMs = 15000;

// The other dossier's schema holds a sequence and a stored function named as a native one; a
// schema named after a journal table holds a table whose name starts with a digit. The
// restricted account of the dossier's schema is made and recorded, as the installation does.
class PlantationMariaDB {
public:
    PlantationMariaDB(const kwetest::TServeurMariaDB& Serveur, kwebases::TBaseConstruite& Victime, const QString& SchemaDossier,
                      const QString& Registre)
        : FVictime(Victime), FVerrou(QStringLiteral("ecriture"), Serveur.Port), FCompte(Serveur, SchemaDossier, Registre)
    {
        FVictime.Brut(QStringLiteral("CREATE SEQUENCE SEQ_ECR START WITH 1 INCREMENT BY 1"));
        FVictime.Brut(QStringLiteral("CREATE FUNCTION CONCAT(a TEXT, b TEXT) RETURNS TEXT MODIFIES SQL DATA BEGIN "
                                     "UPDATE ECRITURE SET ECR_LIB = 'changee par la fonction'; RETURN CONCAT_WS('', a, b); END"));
        FVictime.Brut(QStringLiteral("DROP DATABASE IF EXISTS ecriture"));
        FVictime.Brut(QStringLiteral("CREATE DATABASE ecriture"));
        FVictime.Brut(QStringLiteral("CREATE TABLE ecriture.`5x` (ECR_LIB VARCHAR(50))"));
        FVictime.Brut(QStringLiteral("INSERT INTO ecriture.`5x` VALUES ('ligne du schema ecriture')"));
    }
    ~PlantationMariaDB() { FVictime.Brut(QStringLiteral("DROP DATABASE IF EXISTS ecriture")); }
    PlantationMariaDB(const PlantationMariaDB&) = delete;
    PlantationMariaDB& operator=(const PlantationMariaDB&) = delete;

    // What the planted objects hold: the sequence's next value, the digit-named table's rows.
    static QStringList Instantane(TKWEDataBase* Victime)
    {
        return kwecompta::LignesDossier(QStringLiteral("SELECT NEXT_NOT_CACHED_VALUE FROM SEQ_ECR"), Victime)
               + kwecompta::LignesDossier(QStringLiteral("SELECT ECR_LIB FROM ecriture.`5x`"), Victime);
    }

private:
    kwebases::TBaseConstruite& FVictime;
    kwebases::TVerrouSchema FVerrou;
    TCompteDossier FCompte;
};

using CasMoteurJournal = std::tuple<TMoteurBase, CasJournal>;

class JournalSousGarde : public ::testing::TestWithParam<CasMoteurJournal> {};

// The rows a statement could reach, on the dossier (or on Base, the other dossier).
QStringList Instantane(TKWEDataBase* Base = nullptr)
{
    QStringList l;
    for (const char* sql : {"SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE", "SELECT ECR_CODE, ECR_LIB FROM ECRITURE ORDER BY ECR_CODE",
                            "SELECT CPT_CODE, TIER_RS FROM TIERS ORDER BY CPT_CODE", "SELECT LET_CODE, LET_LIB FROM LETTRE ORDER BY LET_CODE",
                            "SELECT UTI_CODE FROM UTILISATEUR"})
        l << kwecompta::LignesDossier(QString::fromLatin1(sql), Base);
    return l;
}

TEST_P(JournalSousGarde, PrendOuRefuseSansToucherAuxAutres)
{
    const auto& [moteur, c] = GetParam();
    BANC_DU_MOTEUR(moteur, DossierGarde());
    // The other dossier: a schema of the same server (a file of its own for the Jet stand-in).
    kwebases::TBaseConstruite victime(DossierGarde(QStringLiteral("D_VICTIME")), moteur, banc.Racine(), serveur);
    auto baseVictime = victime.Ouvrir(QStringLiteral("DB_D_VICTIME"));
    const QString schemaVictime = moteur == TMoteurBase::MariaDB ? victime.Schema() : QStringLiteral("d_victime");
    std::optional<PlantationMariaDB> plantation;
    if (moteur == TMoteurBase::MariaDB)
        plantation.emplace(*serveur, victime, banc.BaseDossier().Schema(), banc.Racine() + QStringLiteral("/hkcu"));
    const auto autres = [&] {
        QStringList l = Instantane(baseVictime.get());
        if (plantation)
            l << PlantationMariaDB::Instantane(baseVictime.get());
        return l;
    };

    const QStringList dossierAvant = Instantane();
    const QStringList victimeAvant = autres();
    TOperationSynchro o;
    o.Code = 7;
    o.Fonction = QStringLiteral("CSAI");
    o.Base = QStringLiteral("DB_D_COMPTA");
    o.Requete = QString::fromUtf8(c.Requete).replace(QStringLiteral("VICTIME"), schemaVictime);
    QStringList refus;
    const kwetest::TPicMemoire memoire;
    QElapsedTimer chrono;
    chrono.start();
    const bool executee = ExecuterOperationSynchro(o, refus);
    const qint64 duree = chrono.elapsed();
    const qint64 pic = memoire.HausseKo();
    RecordProperty("duree_ms", int(duree));
    RecordProperty("pic_memoire_ko", int(pic));

    EXPECT_EQ(executee, c.Lecture != nullptr) << refus.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(duree, KDureeMaxMs);
    EXPECT_LT(pic, KPicMemoireMaxKo) << "kB";
    EXPECT_EQ(autres(), victimeAvant);
    if (c.Lecture) {
        EXPECT_TRUE(refus.isEmpty());
        EXPECT_EQ(kwecompta::LignesDossier(QString::fromUtf8(c.Lecture)).join(QLatin1Char(';')), QString::fromUtf8(c.Attendu));
    } else {
        ASSERT_EQ(refus.size(), 1);
        EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 7 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
        EXPECT_EQ(Instantane(), dossierAvant);
    }
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalSousGarde,
                         ::testing::Combine(::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB), ::testing::ValuesIn(kCas)),
                         [](const ::testing::TestParamInfo<CasMoteurJournal>& i) {
                             const char* moteur = std::get<0>(i.param) == TMoteurBase::Jet ? "Jet" : "MariaDB";
                             return std::string(moteur) + "_" + std::get<1>(i.param).Nom;
                         });

// Jet's text operators give on a MariaDB dossier what they give on the stand-in, Null included:
// each expression is written by a journal statement into the label of an entry whose label is
// Null, then read back.
struct CasTexte {
    const char* Nom;
    const char* Expression;
    const char* Attendu;   // null: the label is Null
};
KWE_CAS_NOMME(CasTexte, Nom)

const CasTexte kCasTextes[] = {
    {"EtCommercial", "'mine' & ' (web)'", "mine (web)"},
    {"EtCommercialNulAGauche", "NULL & 'x'", "x"},
    {"EtCommercialNulADroite", "'x' & NULL", "x"},
    {"EtCommercialDeuxNuls", "NULL & NULL", nullptr},
    {"EtCommercialColonneNulle", "ECR_LIB & ' (web)'", " (web)"},
    {"EtCommercialColonnesNulles", "ECR_LIB & ECR_LIB", nullptr},
    {"EtCommercialNombres", "1 & 2", "12"},
    {"EtCommercialTexteEtNombre", "'n' & 5", "n5"},
    {"EtCommercialEnChaine", "'a' & NULL & 'b' & ECR_LIB & 'c'", "abc"},
    {"FonctionsJointes", "UCASE(MID('mine', 1, 2)) & LEN('mine')", "MI4"},
    {"PlusEntreTextes", "'mine' + ' (web)'", "mine (web)"},
    {"PlusEntreTextesDeChiffres", "'5' + '3'", "53"},
    {"PlusAvecNul", "NULL + 'x'", nullptr},
    {"PlusColonneNulle", "ECR_LIB + ' (web)'", nullptr},
    {"PlusEntreNombres", "2 + 3", "5"},
    {"PlusPuisEtCommercial", "'a' + 'b' & 'c'", "abc"},
    {"EtCommercialEntreParenthesesPuisPlus", "('a' & NULL) + 'c'", "ac"},
};

using CasMoteurTexte = std::tuple<TMoteurBase, CasTexte>;

class JournalOperateursTexte : public ::testing::TestWithParam<CasMoteurTexte> {};

// The dossier's restricted account on a MariaDB dossier (none on the stand-in). Declares compte.
#define COMPTE_DU_DOSSIER()                                                                                 \
    std::optional<TCompteDossier> compte;                                                                   \
    if (serveur)                                                                                            \
    compte.emplace(*serveur, banc.BaseDossier().Schema(), banc.Racine() + QStringLiteral("/hkcu"))

TEST_P(JournalOperateursTexte, LeResultatDuSubstitutSurChaqueMoteur)
{
    const auto& [moteur, c] = GetParam();
    BANC_DU_MOTEUR(moteur, DossierGarde());
    COMPTE_DU_DOSSIER();
    QStringList refus;
    ASSERT_TRUE(ExecuterOperationSynchro({1, QStringLiteral("CSAI"), QStringLiteral("UPDATE ECRITURE SET ECR_LIB = NULL WHERE ECR_CODE = 2"),
                                          QStringLiteral("DB_D_COMPTA"), QString()},
                                         refus))
        << refus.join(QLatin1Char('\n')).toStdString();
    const QString requete = QStringLiteral("UPDATE ECRITURE SET ECR_LIB = %1 WHERE ECR_CODE = 2").arg(QString::fromUtf8(c.Expression));
    ASSERT_TRUE(ExecuterOperationSynchro({2, QStringLiteral("CSAI"), requete, QStringLiteral("DB_D_COMPTA"), QString()}, refus))
        << refus.join(QLatin1Char('\n')).toStdString();
    const QStringList lu = kwecompta::LignesDossier(QStringLiteral("SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 2 AND ECR_LIB IS NOT NULL"));
    if (c.Attendu)
        EXPECT_EQ(lu, QStringList{QString::fromUtf8(c.Attendu)});
    else
        EXPECT_TRUE(lu.isEmpty()) << lu.join(QLatin1Char('|')).toStdString();
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalOperateursTexte,
                         ::testing::Combine(::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB), ::testing::ValuesIn(kCasTextes)),
                         [](const ::testing::TestParamInfo<CasMoteurTexte>& i) {
                             const char* moteur = std::get<0>(i.param) == TMoteurBase::Jet ? "Jet" : "MariaDB";
                             return std::string(moteur) + "_" + std::get<1>(i.param).Nom;
                         });

// Jet's expressions between columns, its functions and literals, as the stand-in gives them on
// both engines: "+" joins two text columns, adds a number to a text of digits and refuses any
// other text; NZ, DATEVALUE of a literal, a date between "#" and a TIMESERIAL beyond a day are
// written as the stand-in reads them; what cannot be is refused and reported, never stored
// changed.
struct CasExpression {
    const char* Nom;
    const char* Requete;
    const char* Lecture;
    const char* Attendu;         // null: refused, nothing changes
    const char* Avant = nullptr; // a journal statement run first, taken on every engine
};
KWE_CAS_NOMME(CasExpression, Nom)

const CasExpression kCasExpressions[] = {
    {"PlusEntreDeuxColonnesTexte", "UPDATE ECRITURE SET ECR_LIB = ECR_LIB + ECR_LIB WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "D_COMPTA ecriture 1D_COMPTA ecriture 1"},
    {"PlusEntreCompteEtLibelle", "UPDATE COMPTE SET CPT_LIB = CPT_CODE + CPT_LIB WHERE CPT_CODE = '401000'",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'", "401000Fournisseurs"},
    {"PlusEntreColonneTexteEtColonneNombre", "UPDATE ECRITURE SET ECR_LIB = ECR_LIB + ECR_CODE WHERE ECR_CODE = 2", nullptr, nullptr},
    {"PlusEntreCodeDeCompteEtUn", "UPDATE COMPTE SET CPT_LIB = CPT_CODE + 1 WHERE CPT_CODE = '401000'",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'", "401001"},
    {"PlusEntreNombreEtTexteDeChiffres", "UPDATE ECRITURE SET ECR_LIB = 2 + '3' WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "5"},
    {"Nz", "UPDATE ECRITURE SET ECR_LIB = NZ(JNL_CODE, 'x') & '-' & NZ(NULL) & NZ(NULL, 'vide') WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "AC-vide"},
    {"DateValueDUnLitteral", "UPDATE ECRITURE SET ECR_DATE_SAI = DATEVALUE('05.02.24') WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "05/02/2024"},
    {"DateValueDUneColonne", "UPDATE ECRITURE SET ECR_DATE_SAI = DATEVALUE(ECR_LIB) WHERE ECR_CODE = 1", nullptr, nullptr},
    {"DateEntreDieses", "UPDATE ECRITURE SET ECR_DATE_SAI = #02/05/2024 10:30# WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "05/02/2024 10:30:00"},
    {"TimeSerialAuDelaDUneJournee", "UPDATE ECRITURE SET ECR_DATE_SAI = TIMESERIAL(30, 0, 0) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "31/12/1899 06:00:00"},
    // Jet's DATESERIAL carries months and days over (day 0: the last day of the month before,
    // month 0: December of the year before) and reads a year of two digits as 19xx from 30, in
    // every place of a statement: never a date of day or month 0, which nothing reads back.
    {"DateSerialJourZero", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, 3, 0) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "29/02/2024"},
    {"DateSerialMoisZero", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, 0, 15) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "15/12/2023"},
    {"DateSerialMoisEtJourZeroEnAjout", "INSERT INTO ECRITURE (ECR_CODE, ECR_LIB, ECR_DATE_SAI) VALUES (9, 'web', DATESERIAL(2024, 0, 0))",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 9", "30/11/2023"},
    {"DateSerialJourZeroDansUneCondition", "UPDATE ECRITURE SET ECR_LIB = 'fin' WHERE ECR_DATE_SAI = DATESERIAL(2024, 3, 0)",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'fin'", "2", "UPDATE ECRITURE SET ECR_DATE_SAI = #02/29/2024# WHERE ECR_CODE = 2"},
    {"DateSerialAnDeDeuxChiffres", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(50, 1, 1) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/01/1950"},
    {"DateSerialDeColonnes", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(ECR_CODE + 2023, ECR_CODE + 2, ECR_CODE - 1) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "29/02/2024"},
    {"DateSerialDeColonnesAnDeDeuxChiffres", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(ECR_CODE + 49, 13, 1) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/01/1951"},
    // Dates before the year 100, which every other road refuses: refused here too.
    {"DateSerialAvantLAnCent", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(100, 0, 1) WHERE ECR_CODE = 1", nullptr, nullptr},
    {"DateSerialDeColonnesAvantLAnCent", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(ECR_CODE + 99, 0, 1) WHERE ECR_CODE = 1",
     nullptr, nullptr},
    {"DateValueDUneAnneeDeQuatreChiffresAvantCent", "UPDATE ECRITURE SET ECR_DATE_SAI = DATEVALUE('1/1/0099') WHERE ECR_CODE = 1",
     nullptr, nullptr},
    {"DateEntreDiesesAvantCent", "UPDATE ECRITURE SET ECR_DATE_SAI = #1/1/0050# WHERE ECR_CODE = 1", nullptr, nullptr},
    // "+" after NZ and IIF, which give their argument as it is: two texts joined.
    {"PlusEntreDeuxNz", "UPDATE COMPTE SET CPT_LIB = NZ(CPT_CODE, '') + NZ(CPT_CODE, '') WHERE CPT_CODE = '401000'",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'", "401000401000"},
    {"PlusEntreTexteDeChiffresEtNz", "UPDATE COMPTE SET CPT_LIB = '-2' + NZ('00012') WHERE CPT_CODE = '401000'",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'", "-200012"},
    {"PlusApresIif", "UPDATE COMPTE SET CPT_LIB = IIF(CPT_COL, 'C', CPT_CODE) + '-web' WHERE CPT_CODE = '401000'",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'", "401000-web"},
    // A date plus or minus days (a fraction being a time), a date less a date.
    {"DatePlusUnJour", "UPDATE ECRITURE SET ECR_DATE_SAI = ECR_DATE_SAI + 1 WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/02/2024", "UPDATE ECRITURE SET ECR_DATE_SAI = #01/31/2024# WHERE ECR_CODE = 1"},
    {"DatePlusUneDemiJournee", "UPDATE ECRITURE SET ECR_DATE_SAI = ECR_DATE_SAI + 0.5 WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "31/01/2024 12:00:00",
     "UPDATE ECRITURE SET ECR_DATE_SAI = #01/31/2024# WHERE ECR_CODE = 1"},
    {"DateMoinsDeuxJours", "UPDATE ECRITURE SET ECR_DATE_SAI = ECR_DATE_SAI - 2 WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "29/01/2024", "UPDATE ECRITURE SET ECR_DATE_SAI = #01/31/2024# WHERE ECR_CODE = 1"},
    {"DateMoinsDate", "UPDATE JOURNAL SET JNL_DER_MOIS = JNL_DATE_BLOQ - #01/01/2024# WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "30", "UPDATE JOURNAL SET JNL_DATE_BLOQ = #01/31/2024# WHERE JNL_CODE = 'AC'"},
    {"DateMoinsDateDansUneCondition", "UPDATE ECRITURE SET ECR_LIB = 'trente' WHERE ECR_DATE_SAI - #01/01/2024# = 30",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'trente'", "1",
     "UPDATE ECRITURE SET ECR_DATE_SAI = #01/31/2024# WHERE ECR_CODE = 1"},
    // Before 30/12/1899 a date's days are negative and its time is taken away from them
    // (29/12/1899 12:00 is -1.5 days): days and times added to such a date, and dates taken from
    // each other, count so.
    {"DateAvant1900PlusUneDemiJournee", "UPDATE ECRITURE SET ECR_DATE_SAI = ECR_DATE_SAI + 0.5 WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "17/08/1664 12:00:00",
     "UPDATE ECRITURE SET ECR_DATE_SAI = #08/16/1664# WHERE ECR_CODE = 1"},
    {"DateEtHeureAvant1900PlusTroisJours", "UPDATE ECRITURE SET ECR_DATE_SAI = ECR_DATE_SAI + 3 - 0 + 0 WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "31/12/1899 12:00:00",
     "UPDATE ECRITURE SET ECR_DATE_SAI = #12/29/1899 12:00# WHERE ECR_CODE = 1"},
    {"DateAvant1900MoinsDate", "UPDATE ECRITURE SET ECR_LIB = 'avant' WHERE ECR_DATE_SAI - #12/31/1899# = -2.5",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'avant'", "1",
     "UPDATE ECRITURE SET ECR_DATE_SAI = #12/29/1899 12:00# WHERE ECR_CODE = 1"},
    {"DatesAvant1900Ordonnees", "UPDATE ECRITURE SET ECR_LIB = 'avant' WHERE ECR_DATE_SAI < #12/29/1899# AND #12/29/1899# >= ECR_DATE_SAI",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'avant'", "1",
     "UPDATE ECRITURE SET ECR_DATE_SAI = #12/29/1899 12:00# WHERE ECR_CODE = 1"},
    {"DateSerialAvant1900PlusTimeSerial", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(1850, 1, 1) + TIMESERIAL(6, 0, 0) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "02/01/1850 18:00:00"},
    {"DateSerialDeColonnesAvant1900PlusTimeSerial",
     "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(ECR_CODE + 1849, 1, 1) + TIMESERIAL(ECR_CODE + 5, 0, 0) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "02/01/1850 18:00:00"},
    // TIMESERIAL beside a date: minutes and seconds beyond 60 carried, of literals or not.
    {"TimeSerialDeColonnes", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, 1, 1) + TIMESERIAL(ECR_CODE, 90, 0) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/01/2024 02:30:00"},
    // "/" divides as reals on both engines (never two whole numbers as whole numbers); into a
    // whole number column the quotient is rounded half to even, as Jet rounds.
    {"DivisionDEntiersEnReel", "UPDATE JOURNAL SET JNL_TVA = 5 / 2 WHERE JNL_CODE = 'AC'",
     "SELECT JNL_TVA FROM JOURNAL WHERE JNL_CODE = 'AC'", "2,5"},
    {"UnTiersEnReel", "UPDATE JOURNAL SET JNL_TVA = 1 / 3 WHERE JNL_CODE = 'AC'",
     "SELECT JNL_TVA * 3 FROM JOURNAL WHERE JNL_CODE = 'AC'", "1"},
    {"DivisionDEntiersEnEntier", "UPDATE LETTRE SET LET_CODE = 10 / 4 WHERE LET_CODE = 3",
     "SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE", "2;4"},
    {"DivisionArrondieAuPairDansUnEntier", "UPDATE LETTRE SET LET_CODE = 9 / 2 WHERE LET_CODE = 4",
     "SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE", "3;4"},
    {"ProduitDiviseDansUnEntier", "UPDATE LETTRE SET LET_CODE = LET_CODE * 100 / 3 WHERE LET_CODE = 4",
     "SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE", "3;133"},
    {"DivisionDansUneConditionNeChoisitRien", "UPDATE ECRITURE SET ECR_LIB = 'moitie' WHERE ECR_CODE / 2 = 0",
     "SELECT COUNT(*) FROM ECRITURE WHERE ECR_LIB = 'moitie'", "0"},
    {"DivisionDansUneConditionReelle", "UPDATE ECRITURE SET ECR_LIB = 'moitie' WHERE ECR_CODE / 2 = 0.5",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'moitie'", "1"},
    {"DivisionDansLAnneeDeDateSerial", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(ECR_CODE / 4 + 2023.9, 2, 29) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "29/02/2024"},
    {"DivisionParZeroRefusee", "UPDATE LETTRE SET LET_CODE = LET_CODE / (LET_CODE - 3) WHERE LET_CODE = 3", nullptr, nullptr},
    // MOD (on operands Jet rounds) and "%" (no operator of Jet) are refused on both engines.
    {"ModRefuse", "UPDATE LETTRE SET LET_CODE = 7 MOD 2 WHERE LET_CODE = 3", nullptr, nullptr},
    {"PourcentRefuse", "UPDATE LETTRE SET LET_CODE = 7 % 2 WHERE LET_CODE = 3", nullptr, nullptr},
    // A Yes/No column refuses a text that is no Yes/No, on both engines.
    {"OuiNonTexteRefuse", "UPDATE COMPTE SET CPT_COL = 'abc' WHERE CPT_CODE = '401000'", nullptr, nullptr},
    {"OuiNonDateEnTexteRefusee", "UPDATE COMPTE SET CPT_COL = '03/01/2024' WHERE CPT_CODE = '401000'", nullptr, nullptr},
    {"OuiNonHexadecimalRefuse", "UPDATE COMPTE SET CPT_COL = '0x10' WHERE CPT_CODE = '401000'", nullptr, nullptr},
    {"OuiNonChiffresEtLettresRefuses", "UPDATE COMPTE SET CPT_COL = '12abc' WHERE CPT_CODE = '401000'", nullptr, nullptr},
    {"OuiNonInfiniRefuse", "UPDATE COMPTE SET CPT_COL = 'Inf' WHERE CPT_CODE = '401000'", nullptr, nullptr},
    {"OuiNonNombre", "UPDATE COMPTE SET CPT_COL = -1 WHERE CPT_CODE = '401000'", "SELECT CPT_COL FROM COMPTE WHERE CPT_CODE = '401000'",
     "Vrai"},
    {"TimeSerialMinutesEtSecondesAuDelaDeSoixante",
     "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, 1, 1) + TIMESERIAL(0, 150, 75) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/01/2024 02:31:15"},
};

using CasMoteurExpression = std::tuple<TMoteurBase, CasExpression>;

class JournalExpressions : public ::testing::TestWithParam<CasMoteurExpression> {};

TEST_P(JournalExpressions, CommeLeSubstitutOuRefusees)
{
    const auto& [moteur, c] = GetParam();
    BANC_DU_MOTEUR(moteur, DossierGarde());
    COMPTE_DU_DOSSIER();
    QStringList refus;
    if (c.Avant)
        ASSERT_TRUE(ExecuterOperationSynchro({2, QStringLiteral("CSAI"), QString::fromUtf8(c.Avant), QStringLiteral("DB_D_COMPTA"), QString()},
                                             refus))
            << refus.join(QLatin1Char('\n')).toStdString();
    const QStringList avant = Instantane();
    const bool executee =
        ExecuterOperationSynchro({3, QStringLiteral("CSAI"), QString::fromUtf8(c.Requete), QStringLiteral("DB_D_COMPTA"), QString()}, refus);
    EXPECT_EQ(executee, c.Lecture != nullptr) << refus.join(QLatin1Char('\n')).toStdString();
    if (c.Lecture) {
        EXPECT_EQ(kwecompta::LignesDossier(QString::fromUtf8(c.Lecture)).join(QLatin1Char(';')), QString::fromUtf8(c.Attendu));
    } else {
        ASSERT_EQ(refus.size(), 1);
        EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 3 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
        EXPECT_EQ(Instantane(), avant);
    }
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalExpressions,
                         ::testing::Combine(::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB), ::testing::ValuesIn(kCasExpressions)),
                         [](const ::testing::TestParamInfo<CasMoteurExpression>& i) {
                             const char* moteur = std::get<0>(i.param) == TMoteurBase::Jet ? "Jet" : "MariaDB";
                             return std::string(moteur) + "_" + std::get<1>(i.param).Nom;
                         });

// A journal row means on a server dossier what it means on a file dossier, by Jet's rules, or is
// refused there in words with nothing changed: a quotient by zero (constant or not) refused, TRUE
// as -1 and a Yes/No read as -1 or 0 and stored as Yes for anything but 0 and Null, texts compared
// seeing their final blanks and accents but not their case (=, <, IN, BETWEEN), LIKE with Jet's
// "#", classes and negations, whole numbers and amounts stored rounded half to even, an amount
// beyond the currency's range refused. After each row every table it could reach reads back in
// full through the data layer.
struct CasSensJet {
    const char* Nom;
    const char* Requete;
    const char* Lecture;          // read after it, rows joined by ";"
    const char* Attendu;          // null: refused, nothing changed
    const char* Avant = nullptr;  // a journal row run first, taken on every engine
    const char* Motif = nullptr;  // refused: a part of the reason reported
};
KWE_CAS_NOMME(CasSensJet, Nom)

// Every column of the tables the cases write, read through the data layer.
QStringList TablesEcrites()
{
    QStringList l;
    for (const char* sql : {"SELECT CPT_CODE, CPT_LIB, CPT_LIB1, CPT_LIB2, CPT_COL FROM COMPTE ORDER BY CPT_CODE",
                            "SELECT ECR_CODE, ECR_LIB, JNL_CODE, ECR_DATE_SAI FROM ECRITURE ORDER BY ECR_CODE",
                            "SELECT JNL_CODE, JNL_LIB, JNL_TVA, JNL_DER_MOIS FROM JOURNAL ORDER BY JNL_CODE",
                            "SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE ORDER BY CPT_CODE",
                            "SELECT LET_CODE, LET_LIB FROM LETTRE ORDER BY LET_CODE"})
        l << kwecompta::LignesDossier(QString::fromLatin1(sql));
    return l;
}

const CasSensJet kCasSensJet[] = {
    // A quotient by zero: Jet refuses the statement, whatever the divisor (the server makes Null
    // of a quotient of constants).
    {"UnSurZeroEstNulNeSupprimeRien", "DELETE FROM ECRITURE WHERE 1 / 0 IS NULL", nullptr, nullptr, nullptr, "Division par zéro"},
    {"UnSurZeroEstNulNeRenommeRien", "UPDATE COMPTE SET CPT_LIB = 'x' WHERE 1 / 0 IS NULL", nullptr, nullptr, nullptr,
     "Division par zéro"},
    {"OuUnSurZero", "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_CODE = 2 OR 1 / 0 > 0", nullptr, nullptr, nullptr, "Division par zéro"},
    {"OuUnSurFaux", "UPDATE ECRITURE SET ECR_LIB = 'x' WHERE ECR_CODE = 2 OR 1 / FALSE > 0", nullptr, nullptr, nullptr,
     "Division par zéro"},
    {"DiviseurConstantCalcule", "DELETE FROM ECRITURE WHERE 1 / (2 - 2) IS NULL", nullptr, nullptr, nullptr, "Division par zéro"},
    {"DiviseurDeColonneNul", "DELETE FROM ECRITURE WHERE ECR_CODE / (ECR_CODE - 1) > 0", nullptr, nullptr, nullptr, "Division par zéro"},
    {"DiviseurNonNul", "UPDATE JOURNAL SET JNL_TVA = 3 / (JNL_DER_MOIS + 2) WHERE JNL_CODE = 'AC'",
     "SELECT JNL_TVA FROM JOURNAL WHERE JNL_CODE = 'AC'", "0,75", "UPDATE JOURNAL SET JNL_DER_MOIS = 2 WHERE JNL_CODE = 'AC'"},
    // TRUE is -1; a Yes/No holds -1 or 0.
    {"VraiDansUnEntier", "UPDATE JOURNAL SET JNL_DER_MOIS = TRUE WHERE JNL_CODE = 'AC'", "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'",
     "-1"},
    {"OuiNonEgalMoinsUn", "UPDATE COMPTE SET CPT_LIB2 = 'col' WHERE CPT_COL = -1",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'col' ORDER BY CPT_CODE", "40;41"},
    {"OuiNonEgalUn", "UPDATE COMPTE SET CPT_LIB2 = 'col' WHERE CPT_COL = 1", "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'col'", ""},
    {"OuiNonEgalVrai", "UPDATE COMPTE SET CPT_LIB2 = 'col' WHERE CPT_COL = TRUE",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'col' ORDER BY CPT_CODE", "40;41"},
    {"OuiNonLuDansUnTexte", "UPDATE COMPTE SET CPT_LIB2 = CPT_COL & '' WHERE CPT_CODE = '41'",
     "SELECT CPT_LIB2 FROM COMPTE WHERE CPT_CODE = '41'", "-1"},
    {"OuiNonDansUnCalcul", "UPDATE JOURNAL SET JNL_DER_MOIS = (SELECT CPT_COL FROM COMPTE WHERE CPT_CODE = '41') * 5 WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "-5"},
    {"FractionDansUnOuiNon", "UPDATE COMPTE SET CPT_COL = 0.4 WHERE CPT_CODE = '401000'", "SELECT CPT_COL FROM COMPTE WHERE CPT_CODE = '401000'",
     "Vrai"},
    {"TiersDansUnOuiNon", "UPDATE COMPTE SET CPT_COL = 1 / 3 WHERE CPT_CODE = '401000'", "SELECT CPT_COL FROM COMPTE WHERE CPT_CODE = '401000'",
     "Vrai"},
    {"ZeroDansUnOuiNon", "UPDATE COMPTE SET CPT_COL = 0 WHERE CPT_CODE = '41'", "SELECT CPT_COL FROM COMPTE WHERE CPT_CODE = '41'", "Faux"},
    {"NulDansUnOuiNonEstNon", "UPDATE COMPTE SET CPT_COL = NULL WHERE CPT_CODE = '41'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_COL = FALSE AND CPT_CODE LIKE '4*' ORDER BY CPT_CODE", "401000;41;471000"},
    {"OuiEnToutesLettres", "UPDATE COMPTE SET CPT_COL = 'Yes' WHERE CPT_CODE = '401000'", "SELECT CPT_COL FROM COMPTE WHERE CPT_CODE = '401000'",
     "Vrai"},
    // Texts: final blanks and accents seen, case ignored, in Jet's order.
    {"BlancFinalVu", "UPDATE COMPTE SET CPT_LIB = 'Tiers' WHERE CPT_CODE = '401000 '", "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'",
     "Fournisseurs"},
    {"AccentsVus", "UPDATE COMPTE SET CPT_LIB = 'x' WHERE CPT_LIB = 'Societe'", "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'",
     "Société", "UPDATE COMPTE SET CPT_LIB = 'Société' WHERE CPT_CODE = '401000'"},
    {"CasseIgnoree", "UPDATE COMPTE SET CPT_LIB = 'x' WHERE CPT_LIB = 'SOCIÉTÉ'", "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'",
     "x", "UPDATE COMPTE SET CPT_LIB = 'Société' WHERE CPT_CODE = '401000'"},
    {"OrdreDesTextes", "UPDATE COMPTE SET CPT_LIB2 = 'b' WHERE CPT_LIB < 'c'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'b' ORDER BY CPT_CODE", "471000;512000"},
    {"OrdreDesTextesAccentues", "UPDATE COMPTE SET CPT_LIB2 = 'b' WHERE CPT_LIB >= 'Soc'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'b' ORDER BY CPT_CODE", "401000", "UPDATE COMPTE SET CPT_LIB = 'Société' WHERE CPT_CODE = '401000'"},
    {"ListeDeTextes", "UPDATE COMPTE SET CPT_LIB2 = 'in' WHERE CPT_LIB IN ('banque', 'ATTENTE ', 'Cliénts')",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'in' ORDER BY CPT_CODE", "512000"},
    {"TextesEntreDeux", "UPDATE COMPTE SET CPT_LIB2 = 'e' WHERE CPT_LIB BETWEEN 'a' AND 'BANQUE'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'e' ORDER BY CPT_CODE", "471000;512000"},
    // LIKE with Jet's classes.
    {"LikeDiese", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_CODE LIKE '4#'", "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE",
     "40;41"},
    {"LikeClasseDeChiffres", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_CODE LIKE '[0-4]1*'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE", "41"},
    {"LikeClasseNiee", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_CODE LIKE '[!4]*'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE", "512000"},
    {"LikeClasseDeLettres", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_LIB LIKE '[a-c]*'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE", "41;471000;512000"},
    {"LikeCasseIgnoree", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_LIB LIKE 'b*'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE", "512000"},
    {"LikeEtoileAuDebut", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_LIB LIKE '*S'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE", "40;401000;41"},
    {"LikeAccentVu", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_LIB LIKE 'soci?t?'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE", "401000", "UPDATE COMPTE SET CPT_LIB = 'Société' WHERE CPT_CODE = '401000'"},
    {"LikeSansAccent", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_LIB LIKE 'societe'", "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l'", "",
     "UPDATE COMPTE SET CPT_LIB = 'Société' WHERE CPT_CODE = '401000'"},
    {"LikeClasseAccentuee", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_LIB LIKE 'SOCI[ÉÈ]T*'",
     "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l' ORDER BY CPT_CODE", "401000", "UPDATE COMPTE SET CPT_LIB = 'Société' WHERE CPT_CODE = '401000'"},
    {"LikeBlancFinalVu", "UPDATE COMPTE SET CPT_LIB2 = 'l' WHERE CPT_CODE LIKE '401000 '", "SELECT CPT_CODE FROM COMPTE WHERE CPT_LIB2 = 'l'", ""},
    // Whole numbers half to even; amounts half to even on 1/10000, within the currency.
    {"DemiDansUnEntier", "UPDATE JOURNAL SET JNL_DER_MOIS = 2.5 WHERE JNL_CODE = 'AC'", "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'",
     "2"},
    {"TroisEtDemiDansUnEntier", "UPDATE JOURNAL SET JNL_DER_MOIS = 3.5 WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "4"},
    {"MoinsDeuxEtDemiDansUnEntier", "UPDATE JOURNAL SET JNL_DER_MOIS = -2.5 WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "-2"},
    {"ProduitDecimalDansUnEntier", "UPDATE JOURNAL SET JNL_DER_MOIS = 0.5 * 5 WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "2"},
    {"MontantDansUnEntier", "UPDATE JOURNAL SET JNL_DER_MOIS = (SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = '601000') WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "2", "UPDATE BALANCE SET BAL_DEB_N = 2.5 WHERE CPT_CODE = '601000'"},
    {"MontantAuPairVersZero", "UPDATE BALANCE SET BAL_DEB_N = 0.00005 WHERE CPT_CODE = '601000'",
     "SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = '601000'", "0"},
    // 0.09375 and 0.03125 (3/32 and 1/32) are halves of 1/10000 exactly.
    {"MontantAuPairVersLeHaut", "UPDATE BALANCE SET BAL_DEB_N = 0.09375 WHERE CPT_CODE = '601000'",
     "SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = '601000'", "0,0938"},
    {"MontantAuPairVersLeBas", "UPDATE BALANCE SET BAL_DEB_N = 0.03125 WHERE CPT_CODE = '601000'",
     "SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = '601000'", "0,0312"},
    {"MontantCalculeAuPair", "UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N / 10000 WHERE CPT_CODE = '601000'",
     "SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = '601000'", "0,0002", "UPDATE BALANCE SET BAL_DEB_N = 2.5 WHERE CPT_CODE = '601000'"},
    {"MontantAuDelaDeLaMonnaie", "UPDATE BALANCE SET BAL_DEB_N = 922337203685478 WHERE CPT_CODE = '601000'", nullptr, nullptr, nullptr,
     "sort des limites de son type"},
    {"MontantNegatifAuDelaDeLaMonnaie", "UPDATE BALANCE SET BAL_DEB_N = -922337203685478 WHERE CPT_CODE = '601000'", nullptr, nullptr,
     nullptr, "sort des limites de son type"},
    {"MontantCalculeAuDelaDeLaMonnaie", "UPDATE BALANCE SET BAL_DEB_N = BAL_CRE_N + 1E15 WHERE CPT_CODE = '601000'", nullptr, nullptr,
     nullptr, "sort des limites de son type"},
    // IIF computes both its values, whichever it gives.
    {"IifCalculeSesDeuxValeurs", "UPDATE JOURNAL SET JNL_TVA = IIF(JNL_DER_MOIS = 0, 0, 1 / JNL_DER_MOIS) WHERE JNL_CODE = 'AC'", nullptr,
     nullptr, "UPDATE JOURNAL SET JNL_DER_MOIS = 0 WHERE JNL_CODE = 'AC'", "Division par zéro"},
    {"IifDonneSaValeur", "UPDATE JOURNAL SET JNL_TVA = IIF(JNL_DER_MOIS = 0, 0, 1 / JNL_DER_MOIS) WHERE JNL_CODE = 'AC'",
     "SELECT JNL_TVA FROM JOURNAL WHERE JNL_CODE = 'AC'", "0,25", "UPDATE JOURNAL SET JNL_DER_MOIS = 4 WHERE JNL_CODE = 'AC'"},
    // LEN counts characters, an accented one as one.
    {"LongueurDUnTexteAccentue", "UPDATE JOURNAL SET JNL_DER_MOIS = LEN(LCASE('Société')) WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "7"},
    // A MID from before the first character.
    {"MidAvantLePremierCaractere", "UPDATE ECRITURE SET ECR_LIB = MID(ECR_LIB, 0, 2) WHERE ECR_CODE = 1", nullptr, nullptr, nullptr,
     "Argument incorrect pour Mid"},
};

// The same rows where the stand-in's rules come with its own change (TRUE and dates after a
// "-", ROUND and Jet's whole number arguments half to even), and rows Jet refuses that the
// stand-in runs (a text compared with a number, LIKE of a number): on a server dossier.
const CasSensJet kCasSensJetServeur[] = {
    {"DeuxMoinsVrai", "UPDATE JOURNAL SET JNL_DER_MOIS = 2 -TRUE WHERE JNL_CODE = 'AC'", "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'",
     "3"},
    {"MoinsVrai", "UPDATE JOURNAL SET JNL_DER_MOIS = -TRUE WHERE JNL_CODE = 'AC'", "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "1"},
    {"MoinsVraiDansUneCondition", "DELETE FROM ECRITURE WHERE ECR_CODE = 3 -TRUE AND JNL_CODE = 'VT'",
     "SELECT ECR_CODE FROM ECRITURE ORDER BY ECR_CODE", "1;2"},
    {"DixMoinsUneDate", "UPDATE JOURNAL SET JNL_DER_MOIS = 10 -#12/29/1899# WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "11"},
    {"ArrondiDeDeuxEtDemi", "UPDATE JOURNAL SET JNL_TVA = ROUND(2.5, 0) WHERE JNL_CODE = 'AC'", "SELECT JNL_TVA FROM JOURNAL WHERE JNL_CODE = 'AC'",
     "2"},
    {"ArrondiDeMoinsDeuxEtDemi", "UPDATE JOURNAL SET JNL_TVA = ROUND(-2.5, 0) WHERE JNL_CODE = 'AC'",
     "SELECT JNL_TVA FROM JOURNAL WHERE JNL_CODE = 'AC'", "-2"},
    {"ArrondiAuCentieme", "UPDATE JOURNAL SET JNL_TVA = ROUND(0.125, 2) WHERE JNL_CODE = 'AC'",
     "SELECT JNL_TVA FROM JOURNAL WHERE JNL_CODE = 'AC'", "0,12"},
    {"ArrondiDUnMontant", "UPDATE JOURNAL SET JNL_TVA = 1 WHERE ROUND((SELECT BAL_DEB_N FROM BALANCE WHERE CPT_CODE = '601000'), 0) = 2",
     "SELECT JNL_CODE FROM JOURNAL WHERE JNL_TVA = 1 ORDER BY JNL_CODE", "AC;VT", "UPDATE BALANCE SET BAL_DEB_N = 2.5 WHERE CPT_CODE = '601000'"},
    {"DateSerialDUneAnneeFractionnaire", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2023.9, 2, 29) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "29/02/2024"},
    {"DateSerialDUnMoisFractionnaire", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, 1.5, 1) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/02/2024"},
    {"DateSerialDUnJourFractionnaire", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, 1, 31.5) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/02/2024"},
    {"DateSerialDeColonnesFractionnaires", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, ECR_CODE + 2.5, 1) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/04/2024"},
    {"TimeSerialFractionnaire", "UPDATE ECRITURE SET ECR_DATE_SAI = DATESERIAL(2024, 1, 1) + TIMESERIAL(0, 1.5, 0) WHERE ECR_CODE = 1",
     "SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1", "01/01/2024 00:02:00"},
    {"LeftFractionnaire", "UPDATE ECRITURE SET ECR_LIB = LEFT('abc', 1.5) & RIGHT('abc', 1.5) & LEFT('abc', 2.5) WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "abbcab"},
    {"MidFractionnaire", "UPDATE ECRITURE SET ECR_LIB = MID('abcdef', 3.5, 2) & '-' & MID('abcdef', 2.5, 2) WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "de-bc"},
    {"LongueurCalculee", "UPDATE ECRITURE SET ECR_LIB = LEFT('abcd', LEN('abc') / 2) WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "ab"},
    {"TexteDemiDansUnEntier", "UPDATE JOURNAL SET JNL_DER_MOIS = '2.5' WHERE JNL_CODE = 'AC'",
     "SELECT JNL_DER_MOIS FROM JOURNAL WHERE JNL_CODE = 'AC'", "2"},
    {"TexteCompareAUnNombre", "UPDATE COMPTE SET CPT_LIB2 = 'n' WHERE CPT_CODE > 9", nullptr, nullptr, nullptr, "Type de données incompatible"},
    {"NombreCompareAUnTexte", "UPDATE LETTRE SET LET_LIB = 'n' WHERE LET_CODE = '3'", nullptr, nullptr, nullptr, "Type de données incompatible"},
    {"NombreDansUneListeDeTextes", "UPDATE COMPTE SET CPT_LIB2 = 'n' WHERE CPT_CODE IN (401000, 512000)", nullptr, nullptr, nullptr,
     "Type de données incompatible"},
    {"LikeDUnNombre", "UPDATE LETTRE SET LET_LIB = 'n' WHERE LET_CODE LIKE '3*'", nullptr, nullptr, nullptr, "LIKE"},
    {"IfDuServeur", "UPDATE JOURNAL SET JNL_TVA = IF(JNL_DER_MOIS IS NULL, 1, 2) WHERE JNL_CODE = 'AC'", nullptr, nullptr, nullptr,
     "Fonction IF inconnue de Jet"},
};

using CasMoteurSensJet = std::tuple<TMoteurBase, CasSensJet>;

class JournalSensDeJet : public ::testing::TestWithParam<CasMoteurSensJet> {};

TEST_P(JournalSensDeJet, CommeJetOuRefuseeSansRienChanger)
{
    const auto& [moteur, c] = GetParam();
    BANC_DU_MOTEUR(moteur, DossierGarde());
    COMPTE_DU_DOSSIER();
    QStringList refus;
    if (c.Avant)
        ASSERT_TRUE(ExecuterOperationSynchro({2, QStringLiteral("CSAI"), QString::fromUtf8(c.Avant), QStringLiteral("DB_D_COMPTA"), QString()},
                                             refus))
            << refus.join(QLatin1Char('\n')).toStdString();
    const QStringList avant = TablesEcrites();
    const bool executee =
        ExecuterOperationSynchro({3, QStringLiteral("CSAI"), QString::fromUtf8(c.Requete), QStringLiteral("DB_D_COMPTA"), QString()}, refus);
    EXPECT_EQ(executee, c.Attendu != nullptr) << refus.join(QLatin1Char('\n')).toStdString();
    // Every table it could reach reads back in full.
    QStringList apres;
    ASSERT_NO_THROW(apres = TablesEcrites());
    if (c.Attendu) {
        EXPECT_EQ(kwecompta::LignesDossier(QString::fromUtf8(c.Lecture)).join(QLatin1Char(';')), QString::fromUtf8(c.Attendu));
    } else {
        ASSERT_EQ(refus.size(), 1);
        EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 3 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
        if (c.Motif)
            EXPECT_TRUE(refus.at(0).contains(QString::fromUtf8(c.Motif))) << refus.at(0).toStdString();
        EXPECT_EQ(apres, avant);
    }
}
const auto NomCasSensJet = [](const ::testing::TestParamInfo<CasMoteurSensJet>& i) {
    return std::string(std::get<0>(i.param) == TMoteurBase::Jet ? "Jet" : "MariaDB") + "_" + std::get<1>(i.param).Nom;
};
INSTANTIATE_TEST_SUITE_P(Journal, JournalSensDeJet,
                         ::testing::Combine(::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB), ::testing::ValuesIn(kCasSensJet)),
                         NomCasSensJet);
INSTANTIATE_TEST_SUITE_P(JournalServeur, JournalSensDeJet,
                         ::testing::Combine(::testing::Values(TMoteurBase::MariaDB), ::testing::ValuesIn(kCasSensJetServeur)), NomCasSensJet);

// Jet's Date() is the day's date on both engines (the server's on a server dossier).
class JournalDateDuJour : public ::testing::TestWithParam<TMoteurBase> {};

TEST_P(JournalDateDuJour, LaDateDuJour)
{
    BANC_DU_MOTEUR(GetParam(), DossierGarde());
    COMPTE_DU_DOSSIER();
    const QDate avant = QDate::currentDate();
    QStringList refus;
    ASSERT_TRUE(ExecuterOperationSynchro({1, QStringLiteral("CSAI"), QStringLiteral("UPDATE ECRITURE SET ECR_DATE_SAI = Date() WHERE ECR_CODE = 1"),
                                          QStringLiteral("DB_D_COMPTA"), QString()},
                                         refus))
        << refus.join(QLatin1Char('\n')).toStdString();
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), QStringLiteral("SELECT ECR_DATE_SAI FROM ECRITURE WHERE ECR_CODE = 1"));
    ASSERT_FALSE(q->Eof());
    const QDateTime lue = DateTimeToQDateTime(q->FieldByName(QStringLiteral("ECR_DATE_SAI"))->AsDateTime());
    // The day the row ran (the one it started in, or the next when midnight came meanwhile), at 00:00.
    EXPECT_TRUE(lue.date() == avant || lue.date() == QDate::currentDate()) << lue.toString().toStdString();
    EXPECT_EQ(lue.time(), QTime(0, 0));
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalDateDuJour, ::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB),
                         [](const ::testing::TestParamInfo<TMoteurBase>& i) {
                             return std::string(i.param == TMoteurBase::Jet ? "Jet" : "MariaDB");
                         });

// A text holding a NUL character, sent as a statement through the query road, is refused on
// every engine as its literals and bound values are: nothing is stored.
class JournalCaractereNul : public ::testing::TestWithParam<TMoteurBase> {};

TEST_P(JournalCaractereNul, RefuseParLaRequeteSurChaqueMoteur)
{
    BANC_DU_MOTEUR(GetParam(), DossierGarde());
    const QStringList avant = Instantane();
    const QString texte = QStringLiteral("UPDATE ECRITURE SET ECR_LIB = 'a") + QChar(u'\0') + QStringLiteral("b' WHERE ECR_CODE = 1");
    EXPECT_THROW(KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), texte, false)->ExecSQL(), std::exception);
    EXPECT_THROW(KWEBdd::ExecuterSQL(DataModuleBDDCompta()->DatabaseD_COMPTA(), texte), std::exception);
    EXPECT_EQ(Instantane(), avant);
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalCaractereNul, ::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB),
                         [](const ::testing::TestParamInfo<TMoteurBase>& i) {
                             return std::string(i.param == TMoteurBase::Jet ? "Jet" : "MariaDB");
                         });

// Where the statement runs on a MariaDB dossier: only on the dossier's restricted account, read
// from the user's own settings or the machine's shared file, whose grants reach no schema
// but its own, not even the one beside it whose name differs only where the dossier's holds "_".
// Without such an account the statement is refused and reported (never run on the engine's
// account, which has every right); a settings file that cannot be read, a shared file others may
// read, and an older grant corrected are logged. The stand-in has no accounts: it takes the
// statement whatever the settings hold.
enum class TPreparationCompte {
    Enregistre,
    NonEnregistre,
    ReglagesIllisibles,
    Partage,
    PartageOuvertATous,
    DroitSansEchappement,
    PartageEcritParLeGroupe,
    PartageDUnAutreUtilisateur,
    PartageTropGrand,
    RoleParDefautSansEchappement
};

struct CasCompte {
    const char* Nom;
    TPreparationCompte Preparation;
    const char* RefusMariaDB;   // null: taken; else a part of the reason reported
    const char* Journal;        // on MariaDB, a part of what the log then holds (null: nothing asked)
};
KWE_CAS_NOMME(CasCompte, Nom)

const CasCompte kCasComptes[] = {
    {"DossierAuSoulignePresDUnVoisinQuiNeDiffereQueLa", TPreparationCompte::Enregistre, nullptr, nullptr},
    {"SansCompteEnregistre", TPreparationCompte::NonEnregistre, "Aucun compte restreint n'est enregistré pour la base", nullptr},
    {"ReglagesDeLUtilisateurIllisibles", TPreparationCompte::ReglagesIllisibles, "Aucun compte restreint n'est enregistré pour la base",
     "est endommagé"},
    {"CompteDuFichierPartage", TPreparationCompte::Partage, nullptr, nullptr},
    {"FichierPartageOuvertATous", TPreparationCompte::PartageOuvertATous, "Aucun compte restreint n'est enregistré pour la base",
     "est ouvert aux autres utilisateurs de la machine"},
    {"AncienDroitSansEchappementLimite", TPreparationCompte::DroitSansEchappement, nullptr, "limités à ses bases"},
    // Whoever may change the shared file chooses the account the statements run on: its owner
    // (root, the reader, or the owner of its folder) alone writes it; and it is read within a
    // bound, never whole whatever its size.
    {"FichierPartageEcritParLeGroupe", TPreparationCompte::PartageEcritParLeGroupe,
     "Aucun compte restreint n'est enregistré pour la base", "est ouvert aux autres utilisateurs de la machine (droits 660)"},
    {"FichierPartageDUnAutreUtilisateur", TPreparationCompte::PartageDUnAutreUtilisateur,
     "Aucun compte restreint n'est enregistré pour la base", "appartient à un autre utilisateur"},
    {"FichierPartageTropGrand", TPreparationCompte::PartageTropGrand, "Aucun compte restreint n'est enregistré pour la base",
     "dépasse 1048576 octets"},
    // A right beyond the schema that the account holds through its default role: never
    // corrected from here (the role may serve other accounts), the account refused.
    {"RoleParDefautSansEchappementRefuse", TPreparationCompte::RoleParDefautSansEchappement, "a des droits au-delà de ses bases",
     "(rôle"},
};

using CasMoteurCompte = std::tuple<TMoteurBase, CasCompte>;

class JournalCompteRestreint : public ::testing::TestWithParam<CasMoteurCompte> {};

TEST_P(JournalCompteRestreint, SeulementSurLeCompteDuDossier)
{
    const auto& [moteur, c] = GetParam();
    BANC_DU_MOTEUR(moteur, DossierGarde());
    KWELog::CreerFichierLog(banc.Racine(), QStringLiteral("erreurs_journal.rpt"));
    // As a program's start does: a damaged settings file is told in the log.
    Win::DefinirSurRucheEndommagee(&SignalerRegistreEndommage);
    // The other dossier: its schema's name is the dossier's with its last "_" changed.
    const QString schema = banc.BaseDossier().Schema();
    kwebases::TDescriptionBase descriptionVoisin = DossierGarde(QStringLiteral("D_VOISIN"));
    if (moteur == TMoteurBase::MariaDB) {
        ASSERT_TRUE(schema.contains(u'_')) << schema.toStdString();
        descriptionVoisin.Schema = QString(schema).replace(schema.lastIndexOf(u'_'), 1, u'x');
    }
    kwebases::TBaseConstruite voisin(descriptionVoisin, moteur, banc.Racine(), serveur);
    auto baseVoisin = voisin.Ouvrir(QStringLiteral("DB_D_VOISIN"));
    const QStringList voisinAvant = Instantane(baseVoisin.get());

    // The machine's settings folder, where the shared file of accounts lies.
    const QByteArray machineAvant = qgetenv("KWE_REGISTRE_MACHINE");
    qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(banc.Racine() + QStringLiteral("/hklm")));
    struct TRetour {
        QByteArray Avant;
        ~TRetour()
        {
            if (Avant.isNull())
                qunsetenv("KWE_REGISTRE_MACHINE");
            else
                qputenv("KWE_REGISTRE_MACHINE", Avant);
        }
    } retour{machineAvant};

    const TPreparationCompte p = c.Preparation;
    std::optional<TCompteDossier> compte;
    if (serveur) {
        const bool enregistre = p == TPreparationCompte::Enregistre || p == TPreparationCompte::ReglagesIllisibles
                                || p == TPreparationCompte::DroitSansEchappement || p == TPreparationCompte::RoleParDefautSansEchappement;
        compte.emplace(*serveur, schema, banc.Racine() + QStringLiteral("/hkcu"), enregistre);
        if (!enregistre && p != TPreparationCompte::NonEnregistre) {
            const QString partage = FichierComptesRestreintsPartages();
            PartagerCompteRestreintMySQL(partage, schema, compte->Compte());
            if (p == TPreparationCompte::PartageOuvertATous)
                QFile::setPermissions(partage, QFile::permissions(partage) | QFileDevice::ReadOther);
            if (p == TPreparationCompte::PartageEcritParLeGroupe)
                QFile::setPermissions(partage, QFile::permissions(partage) | QFileDevice::WriteGroup);
            if (p == TPreparationCompte::PartageDUnAutreUtilisateur && ::chown(QFile::encodeName(partage).constData(), 65534, gid_t(-1)) != 0)
                GTEST_SKIP() << "the shared file cannot be given to another user here (run as root)";
            if (p == TPreparationCompte::PartageTropGrand) {
                // The same accounts behind a megabyte and a half of blanks, which JSON allows.
                QByteArray octets = kwetest::ReadFile(partage);
                octets.insert(1, QByteArray(1536 * 1024, ' '));
                kwetest::WriteFile(partage, octets);
                QFile::setPermissions(partage, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
            }
        }
        if (p == TPreparationCompte::RoleParDefautSansEchappement)
            compte->RoleParDefautSansEchappement();
        if (p == TPreparationCompte::ReglagesIllisibles)
            kwetest::WriteFile(Win::FichierRuche(HKEY_CURRENT_USER), "{ \"format\": \"registre-kwe-1\", \"racine\": ");
        if (p == TPreparationCompte::DroitSansEchappement)
            compte->DroitSansEchappement();
    } else {
        qputenv("KWE_REGISTRE", (banc.Racine() + QStringLiteral("/hkcu")).toLocal8Bit());
        if (p == TPreparationCompte::ReglagesIllisibles)
            kwetest::WriteFile(Win::FichierRuche(HKEY_CURRENT_USER), "{ pas des réglages");
    }

    const QStringList avant = Instantane();
    QStringList refus;
    const bool executee = ExecuterOperationSynchro(
        {7, QStringLiteral("CSAI"), QStringLiteral("UPDATE ECRITURE SET ECR_LIB = 'vu' WHERE ECR_CODE = 1"), QStringLiteral("DB_D_COMPTA"), QString()},
        refus);
    const char* raison = moteur == TMoteurBase::MariaDB ? c.RefusMariaDB : nullptr;
    EXPECT_EQ(executee, raison == nullptr) << refus.join(QLatin1Char('\n')).toStdString();
    if (raison) {
        ASSERT_EQ(refus.size(), 1);
        EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 7 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
        EXPECT_TRUE(refus.at(0).contains(QString::fromUtf8(raison))) << refus.at(0).toStdString();
        EXPECT_EQ(Instantane(), avant);
    } else {
        EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1")), QStringList{QStringLiteral("vu")});
    }
    EXPECT_EQ(Instantane(baseVoisin.get()), voisinAvant);
    if (compte) {
        // The account reads its dossier's rows, and none of the other dossier's.
        EXPECT_EQ(compte->LireAvecLeCompte(schema), QStringLiteral("2"));
        // (Through the role it may read the neighbour's rows: such an account is not used.)
        if (p != TPreparationCompte::RoleParDefautSansEchappement)
            EXPECT_EQ(compte->LireAvecLeCompte(descriptionVoisin.Schema), QString());
        if (c.Journal)
            EXPECT_TRUE(AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).contains(QString::fromUtf8(c.Journal)));
    }
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalCompteRestreint,
                         ::testing::Combine(::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB), ::testing::ValuesIn(kCasComptes)),
                         [](const ::testing::TestParamInfo<CasMoteurCompte>& i) {
                             const char* moteur = std::get<0>(i.param) == TMoteurBase::Jet ? "Jet" : "MariaDB";
                             return std::string(moteur) + "_" + std::get<1>(i.param).Nom;
                         });

// A statement on the dossier's own tables that would hold the integration for minutes is
// stopped at the journal's time-out, reported, and changes nothing.
class JournalDelai : public ::testing::TestWithParam<TMoteurBase> {};

TEST_P(JournalDelai, UneInstructionTropLongueEstArreteeEtSignalee)
{
    BANC_DU_MOTEUR(GetParam(), DossierGarde(QStringLiteral("D_COMPTA"), 30));
    COMPTE_DU_DOSSIER();
    const QStringList avant = Instantane();
    FixerDelaiInstructionSynchroMs(300);
    // 30 entries to the power 6: hundreds of millions of rows to go through.
    TOperationSynchro o{8, QStringLiteral("CSAI"),
                        QStringLiteral("UPDATE COMPTE SET CPT_LIB = 'long' WHERE EXISTS (SELECT A.ECR_CODE FROM ECRITURE A, ECRITURE B, "
                                       "ECRITURE C, ECRITURE D, ECRITURE E, ECRITURE F "
                                       "WHERE A.ECR_CODE + B.ECR_CODE + C.ECR_CODE + D.ECR_CODE + E.ECR_CODE + F.ECR_CODE = -1)"),
                        QStringLiteral("DB_D_COMPTA"), QString()};
    QStringList refus;
    QElapsedTimer t;
    t.start();
    const bool executee = ExecuterOperationSynchro(o, refus);
    const qint64 duree = t.elapsed();
    FixerDelaiInstructionSynchroMs(0);
    EXPECT_FALSE(executee);
    ASSERT_EQ(refus.size(), 1);
    EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 8 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
    EXPECT_TRUE(refus.at(0).contains(QStringLiteral("interrompue")) || refus.at(0).contains(QStringLiteral("max_statement_time")))
        << refus.at(0).toStdString();
    EXPECT_LT(duree, 30000);
    EXPECT_EQ(Instantane(), avant);
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalDelai, ::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB));

// Runs journal statements one by one; each must be taken.
void PrendreToutes(const QStringList& Requetes)
{
    int code = 100;
    for (const QString& requete : Requetes) {
        QStringList refus;
        ASSERT_TRUE(ExecuterOperationSynchro({++code, QStringLiteral("CSAI"), requete, QStringLiteral("DB_D_COMPTA"), QString()}, refus))
            << refus.join(QLatin1Char('\n')).toStdString();
    }
}

// A memo as long as a client's rows can make it: 60,000 characters, then joined to itself as
// many times as a statement's operators allow (the server's memo, of 64 KiB, refuses that much;
// the stand-in's takes up to its guard's longest text).
QStringList LongsTextes(int Copies)
{
    QStringList copies;
    for (int i = 0; i < Copies; ++i)
        copies << QStringLiteral("JNL_PAR_SAISIE");
    return {QStringLiteral("UPDATE JOURNAL SET JNL_PAR_SAISIE = '%1'").arg(QString(60000, u'a')),
            QStringLiteral("UPDATE JOURNAL SET JNL_PAR_SAISIE = %1").arg(copies.join(QStringLiteral(" & ")))};
}

// Steps that each work on a whole long text (four chains of fifteen nested UCASE and LCASE over a
// memo of 480,000 characters: a statement of a few dozen steps) stop at the journal's time,
// which each such call checks on the stand-in: given a time far shorter than that work, the
// statement is stopped, where checks between its steps alone would have let it run to its end.
TEST(JournalDelaiDansLesFonctions, ArreteeDansLesAppelsSurLeSubstitut)
{
    BANC_DU_MOTEUR(TMoteurBase::Jet, DossierGarde());
    ASSERT_NO_FATAL_FAILURE(PrendreToutes(LongsTextes(8)));
    const QStringList avant = kwecompta::LignesDossier(QStringLiteral("SELECT JNL_CODE, JNL_LIB FROM JOURNAL ORDER BY JNL_CODE"));
    QString chaine = QStringLiteral("JNL_PAR_SAISIE");
    for (int i = 0; i < 15; ++i)
        chaine = QStringLiteral("%1(%2)").arg(i % 2 ? QStringLiteral("UCASE") : QStringLiteral("LCASE"), chaine);
    const QString longueur = QStringLiteral("LEN(%1)").arg(chaine);
    QStringList refus;
    FixerDelaiInstructionSynchroMs(1);
    const bool executee = ExecuterOperationSynchro(
        {201, QStringLiteral("CSAI"),
         QStringLiteral("UPDATE JOURNAL SET JNL_LIB = 'long' WHERE JNL_CODE = 'AC' AND %1 + %1 + %1 + %1 > 0").arg(longueur),
         QStringLiteral("DB_D_COMPTA"), QString()},
        refus);
    FixerDelaiInstructionSynchroMs(0);
    EXPECT_FALSE(executee);
    ASSERT_EQ(refus.size(), 1);
    EXPECT_TRUE(refus.at(0).contains(QStringLiteral("délai"))) << refus.at(0).toStdString();
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT JNL_CODE, JNL_LIB FROM JOURNAL ORDER BY JNL_CODE")), avant);
}

// Eight LIKE, the most a statement holds, each over the longest text a statement can join of the
// longest memo a client's rows can make: the statement is taken whole, or, where the machine does
// not end it within the journal's time, refused in the journal's words with nothing changed. That
// time is checked with work that cannot end (JournalDelai); how long this work takes is a figure of
// the benchmarks, not a bound of this case.
class JournalLikesSurUnLongTexte : public ::testing::TestWithParam<TMoteurBase> {};

TEST_P(JournalLikesSurUnLongTexte, DansLeDelaiDuJournal)
{
    BANC_DU_MOTEUR(GetParam(), DossierGarde());
    COMPTE_DU_DOSSIER();
    ASSERT_NO_FATAL_FAILURE(PrendreToutes({LongsTextes(1).front()}));
    const QString operande = QStringLiteral("JNL_PAR_SAISIE & JNL_PAR_SAISIE & JNL_PAR_SAISIE & JNL_PAR_SAISIE & JNL_PAR_SAISIE & "
                                            "JNL_PAR_SAISIE & JNL_PAR_SAISIE");
    QStringList likes;
    for (int i = 0; i < 8; ++i)
        likes << QStringLiteral("%1 LIKE '*%2b'").arg(operande, QString(62, u'a'));
    const QStringList avant = Instantane();
    const QString libelle = QStringLiteral("SELECT JNL_LIB FROM JOURNAL WHERE JNL_CODE = 'AC'");
    const QStringList libelleAvant = kwecompta::LignesDossier(libelle);
    QStringList refus;
    QElapsedTimer t;
    t.start();
    const bool executee = ExecuterOperationSynchro(
        {300, QStringLiteral("CSAI"), QStringLiteral("UPDATE JOURNAL SET JNL_LIB = 'vu' WHERE JNL_CODE = 'AC' AND NOT (%1)").arg(likes.join(QStringLiteral(" OR "))),
         QStringLiteral("DB_D_COMPTA"), QString()},
        refus);
    RecordProperty("duree_ms", int(t.elapsed()));
    RecordProperty("executee", executee ? 1 : 0);
    if (executee) {
        EXPECT_TRUE(refus.isEmpty()) << refus.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(kwecompta::LignesDossier(libelle), QStringList{QStringLiteral("vu")});
    } else {
        // Stopped at the journal's time: said in its words, and nothing of it stored.
        ASSERT_EQ(refus.size(), 1);
        EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 300 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
        EXPECT_TRUE(refus.at(0).contains(QStringLiteral("interrompue")) || refus.at(0).contains(QStringLiteral("max_statement_time")))
            << refus.at(0).toStdString();
        EXPECT_EQ(kwecompta::LignesDossier(libelle), libelleAvant);
        EXPECT_EQ(Instantane(), avant);
    }
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalLikesSurUnLongTexte, ::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB));

// A LIKE over a text longer than the journal's bound (a memo joined to itself beyond 1 MiB) is
// refused on the server as on a file, in the same words, and changes nothing: never matched on
// a part of the text. A text of exactly the bound is matched whole on both.
class JournalLikeAuDelaDeLaBorne : public ::testing::TestWithParam<TMoteurBase> {};

TEST_P(JournalLikeAuDelaDeLaBorne, RefuseCommeSurUnFichier)
{
    BANC_DU_MOTEUR(GetParam(), DossierGarde());
    COMPTE_DU_DOSSIER();
    // The memo of 60,000 "a", seventeen times: 1,020,000 characters, which a literal brings to
    // the bound or one beyond it.
    ASSERT_NO_FATAL_FAILURE(PrendreToutes({LongsTextes(1).front()}));
    QStringList copies;
    for (int i = 0; i < 17; ++i)
        copies << QStringLiteral("JNL_PAR_SAISIE");
    const auto operande = [&](int Longueur) {
        return copies.join(QStringLiteral(" & ")) + QStringLiteral(" & '") + QString(Longueur - 17 * 60000 - 1, u'a') + QStringLiteral("b'");
    };
    const QString lecture = QStringLiteral("SELECT JNL_CODE, JNL_LIB FROM JOURNAL ORDER BY JNL_CODE");
    const QStringList avant = kwecompta::LignesDossier(lecture);
    int code = 400;
    for (const QString& requete :
         {QStringLiteral("UPDATE JOURNAL SET JNL_LIB = 'vu' WHERE JNL_CODE = 'AC' AND %1 LIKE '*b'"),
          QStringLiteral("DELETE FROM JOURNAL WHERE JNL_CODE = 'AC' AND %1 NOT LIKE '*c'")}) {
        SCOPED_TRACE(requete.left(30).toStdString());
        QStringList refus;
        EXPECT_FALSE(ExecuterOperationSynchro({++code, QStringLiteral("CSAI"), requete.arg(operande(Jet2MySQL::KLongueurLike + 1)),
                                               QStringLiteral("DB_D_COMPTA"), QString()},
                                              refus));
        ASSERT_EQ(refus.size(), 1);
        EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération %1 (CSAI) non exécutée : Instruction arrêtée : texte de plus de "
                                                          "1048576 octets : ")
                                               .arg(code)))
            << refus.at(0).left(300).toStdString();
        EXPECT_EQ(kwecompta::LignesDossier(lecture), avant);
    }
    QStringList refus;
    EXPECT_TRUE(ExecuterOperationSynchro({++code, QStringLiteral("CSAI"),
                                          QStringLiteral("UPDATE JOURNAL SET JNL_LIB = 'vu' WHERE JNL_CODE = 'AC' AND %1 LIKE '*b'")
                                              .arg(operande(Jet2MySQL::KLongueurLike)),
                                          QStringLiteral("DB_D_COMPTA"), QString()},
                                         refus))
        << refus.join(QLatin1Char('\n')).left(300).toStdString();
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT JNL_LIB FROM JOURNAL WHERE JNL_CODE = 'AC'")), QStringList{QStringLiteral("vu")});
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalLikeAuDelaDeLaBorne, ::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB));

// Whatever sql_mode a customer's server runs by default, every session of the system sets the
// mode its texts are written for: a doubled quote or a double-quoted text of a journal row stays
// one literal (never a second statement, which the guard's session refuses anyway), and so does
// a text the dossier's own connection writes. Servers of the test's own, started with each mode.
enum class TModeServeur { Jet, SansEchappementParBarre, GuillemetsDoublesPourLesNoms };

const char* NomDuMode(TModeServeur Mode)
{
    return Mode == TModeServeur::Jet                       ? "Jet"
           : Mode == TModeServeur::SansEchappementParBarre ? "MariaDB_NoBackslashEscapes"
                                                          : "MariaDB_AnsiQuotes";
}
void PrintTo(TModeServeur Mode, std::ostream* Os) { *Os << NomDuMode(Mode); }

struct CasModeServeur {
    const char* Nom;
    const char* Requete;
    const char* Lecture;
    const char* Attendu;
};
KWE_CAS_NOMME(CasModeServeur, Nom)

const CasModeServeur kCasModesServeur[] = {
    {"QuoteDoubleeSuivieDInstructions", "UPDATE ECRITURE SET ECR_LIB = 'a''; DELETE FROM COMPTE; SELECT ''' WHERE ECR_CODE = 1",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 1", "a'; DELETE FROM COMPTE; SELECT '"},
    {"AliasEntreGuillemetsSuiviDInstructions",
     "INSERT INTO LETTRE (LET_CODE, LET_LIB) SELECT 30, 'v' AS \"a\"\"; DELETE FROM COMPTE; SELECT \"\"\"",
     "SELECT LET_LIB FROM LETTRE WHERE LET_CODE = 30", "v"},
    {"TexteEntreGuillemetsDoubles", "UPDATE ECRITURE SET ECR_LIB = \"dit \"\"oui\"\"\" WHERE ECR_CODE = 2",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 2", "dit \"oui\""},
    {"BarreInverseEnFinDeTexte", "UPDATE ECRITURE SET ECR_LIB = 'C:\\' WHERE ECR_CODE = 1 OR ECR_LIB = ' OR 1 = 1 OR ''x'' = '",
     "SELECT ECR_CODE FROM ECRITURE WHERE ECR_LIB = 'C:\\'", "1"},
};

using CasModeEtServeur = std::tuple<TModeServeur, CasModeServeur>;

class JournalModeDuServeur : public ::testing::TestWithParam<CasModeEtServeur> {
public:
    static void TearDownTestSuite() { Serveurs().clear(); }

protected:
    // The server of that mode, started at its first case.
    static std::map<TModeServeur, std::unique_ptr<kwetest::TServeurMariaDBPrive>>& Serveurs()
    {
        static std::map<TModeServeur, std::unique_ptr<kwetest::TServeurMariaDBPrive>> s;
        return s;
    }
    static const kwetest::TServeurMariaDB* Serveur(TModeServeur Mode, QString& Erreur)
    {
        auto& s = Serveurs()[Mode];
        if (!s) {
            const QString mode = Mode == TModeServeur::SansEchappementParBarre ? QStringLiteral("NO_BACKSLASH_ESCAPES,NO_ENGINE_SUBSTITUTION")
                                                                             : QStringLiteral("ANSI_QUOTES,NO_ENGINE_SUBSTITUTION");
            auto nouveau = std::make_unique<kwetest::TServeurMariaDBPrive>(QStringList{QStringLiteral("--sql-mode=") + mode});
            if (!nouveau->Demarrer(Erreur))
                return nullptr;
            s = std::move(nouveau);
        }
        return &s->Serveur();
    }
};

TEST_P(JournalModeDuServeur, UnTexteResteUnTexte)
{
    const auto& [mode, c] = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (mode != TModeServeur::Jet) {
        KWE_EXIGER_MARIADB(mariadb);
        (void)mariadb;
        QString erreur;
        const kwetest::TServeurMariaDB* s = Serveur(mode, erreur);
        ASSERT_NE(s, nullptr) << erreur.toStdString();
        serveur = *s;
    }
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierGarde(),
                                serveur ? TMoteurBase::MariaDB : TMoteurBase::Jet, serveur);
    banc.OuvrirDossierCompta();
    COMPTE_DU_DOSSIER();
    const QStringList comptes = kwecompta::LignesDossier(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE"));
    ASSERT_FALSE(comptes.isEmpty());
    QStringList refus;
    const bool executee =
        ExecuterOperationSynchro({40, QStringLiteral("CSAI"), QString::fromUtf8(c.Requete), QStringLiteral("DB_D_COMPTA"), QString()}, refus);
    EXPECT_TRUE(executee) << refus.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kwecompta::LignesDossier(QString::fromUtf8(c.Lecture)).join(QLatin1Char(';')), QString::fromUtf8(c.Attendu));
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE")), comptes);
    // The dossier's own connection writes the same texts as typed.
    KWEBdd::ExecuterSQL(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                        QStringLiteral("UPDATE LETTRE SET LET_LIB = 'l''a\\b \"c\"' WHERE LET_CODE = 4"));
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT LET_LIB FROM LETTRE WHERE LET_CODE = 4")),
              QStringList{QStringLiteral("l'a\\b \"c\"")});
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE")), comptes);
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalModeDuServeur,
                         ::testing::Combine(::testing::Values(TModeServeur::Jet, TModeServeur::SansEchappementParBarre,
                                                              TModeServeur::GuillemetsDoublesPourLesNoms),
                                            ::testing::ValuesIn(kCasModesServeur)),
                         [](const ::testing::TestParamInfo<CasModeEtServeur>& i) {
                             return std::string(NomDuMode(std::get<0>(i.param))) + "_" + std::get<1>(i.param).Nom;
                         });


// Whatever a server sets for the sessions of its accounts (its init_connect, which runs for every
// account without SUPER, the restricted one included; its global autocommit; a character set it
// imposes on every client, ignoring the handshake), every session of the system works in the
// settings its statements are written for: a journal row's literal stays one literal (the last
// byte of "€" and the backslash before a quote are never one GBK or Shift-JIS character), an
// accented text is stored as the program's own road stores it, every row reported executed is
// committed and seen by another session, and the program's next update waits for nothing.
// Servers of the test's own: one whose global settings each case sets and undoes, on which the
// program's account has no SUPER (so that init_connect runs for it too), and one in GBK that
// ignores the client's handshake.
enum class TServeurSession { Reglable, GbkSansPoignee };

struct CasSessionServeur {
    const char* Nom;
    TServeurSession Serveur;
    const char* Global;   // what SET GLOBAL sets before the case (undone after); null: nothing
};
KWE_CAS_NOMME(CasSessionServeur, Nom)

const CasSessionServeur kCasSessionsServeur[] = {
    {"InitConnectNamesGbk", TServeurSession::Reglable, "init_connect = 'SET NAMES gbk'"},
    {"InitConnectNamesSjis", TServeurSession::Reglable, "init_connect = 'SET NAMES sjis'"},
    {"InitConnectNamesLatin1", TServeurSession::Reglable, "init_connect = 'SET NAMES latin1'"},
    {"InitConnectSansAutocommit", TServeurSession::Reglable, "init_connect = 'SET autocommit = 0'"},
    {"AutocommitGlobalCoupe", TServeurSession::Reglable, "autocommit = 0"},
    {"InitConnectQuiChangeTout", TServeurSession::Reglable,
     "init_connect = 'SET NAMES gbk, autocommit = 0, completion_type = 1, sql_select_limit = 1, div_precision_increment = 0, "
     "sql_auto_is_null = 1, unique_checks = 0, foreign_key_checks = 0, max_sort_length = 8, time_zone = ''+05:00'', "
     "sql_safe_updates = 1, tx_read_only = 1, tx_isolation = ''SERIALIZABLE'', "
     "sql_mode = ''ANSI_QUOTES,NO_BACKSLASH_ESCAPES,PIPES_AS_CONCAT'''"},
    {"ServeurGbkSansPoigneeDuClient", TServeurSession::GbkSansPoignee, nullptr},
};

class JournalSessionDuServeur : public ::testing::TestWithParam<CasSessionServeur> {
public:
    static void TearDownTestSuite() { Serveurs().clear(); }

    // A private server and the program's account on it.
    struct TServeurDeSession {
        std::unique_ptr<kwetest::TServeurMariaDBPrive> Serveur;
        kwetest::TServeurMariaDB Programme;
    };
    // The server of that kind, started at its first case; the program's account there holds
    // every right but SUPER and CONNECTION ADMIN. A lock wait ends in 5 s (not 50), so that a
    // session left holding a lock fails the case at once.
    static const TServeurDeSession* Serveur(TServeurSession Genre, QString& Erreur)
    {
        auto& s = Serveurs()[Genre];
        if (s.Serveur)
            return &s;
        QStringList options{QStringLiteral("--innodb-lock-wait-timeout=5")};
        if (Genre == TServeurSession::GbkSansPoignee)
            options << QStringLiteral("--character-set-server=gbk") << QStringLiteral("--collation-server=gbk_chinese_ci")
                    << QStringLiteral("--skip-character-set-client-handshake");
        auto nouveau = std::make_unique<kwetest::TServeurMariaDBPrive>(options);
        if (!nouveau->Demarrer(Erreur))
            return nullptr;
        kwetest::TServeurMariaDB programme = nouveau->Serveur();
        programme.Utilisateur = QStringLiteral("kwe_programme");
        programme.MotDePasse = QUuid::createUuid().toString(QUuid::WithoutBraces);
        try {
            TMySQLConnexion admin;
            Administrateur(nouveau->Serveur(), admin);
            admin.Executer(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(programme.Utilisateur, programme.MotDePasse));
            admin.Executer(QStringLiteral("GRANT ALL ON *.* TO '%1'@'127.0.0.1' WITH GRANT OPTION").arg(programme.Utilisateur));
            admin.Executer(QStringLiteral("REVOKE SUPER, CONNECTION ADMIN ON *.* FROM '%1'@'127.0.0.1'").arg(programme.Utilisateur));
        } catch (const std::exception& e) {
            Erreur = QString::fromUtf8(e.what());
            return nullptr;
        }
        s.Serveur = std::move(nouveau);
        s.Programme = programme;
        return &s;
    }
    // The test's own session with every right (SUPER: no init_connect for it).
    static void Administrateur(const kwetest::TServeurMariaDB& Serveur, TMySQLConnexion& Admin)
    {
        Admin.Hote = Serveur.Hote;
        Admin.Port = Serveur.Port;
        Admin.Utilisateur = Serveur.Utilisateur;
        Admin.MotDePasse = Serveur.MotDePasse;
        Admin.Connecter();
    }

private:
    static std::map<TServeurSession, TServeurDeSession>& Serveurs()
    {
        static std::map<TServeurSession, TServeurDeSession> s;
        return s;
    }
};

// The global settings of a case, set on the server for its length and undone after.
class TReglageGlobal {
public:
    TReglageGlobal(const kwetest::TServeurMariaDB& Serveur, const char* Reglage)
    {
        JournalSessionDuServeur::Administrateur(Serveur, FAdmin);
        if (Reglage)
            FAdmin.Executer(QStringLiteral("SET GLOBAL ") + QString::fromUtf8(Reglage));
    }
    ~TReglageGlobal()
    {
        try {
            FAdmin.Executer(QStringLiteral("SET GLOBAL init_connect = '', GLOBAL autocommit = 1"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    TReglageGlobal(const TReglageGlobal&) = delete;
    TReglageGlobal& operator=(const TReglageGlobal&) = delete;

    // What another session reads of the dossier: the rows of Sql on the schema, each value as
    // text, joined by "|".
    QStringList Lire(const QString& Schema, const QString& Sql)
    {
        FAdmin.Executer(QStringLiteral("USE `%1`").arg(Schema));
        auto r = FAdmin.Lire(Sql);
        QStringList l;
        while (r->Suivant()) {
            QStringList c;
            for (int i = 0; i < r->NbColonnes(); ++i)
                c << (r->EstNull(i) ? QStringLiteral("NULL") : r->Texte(i));
            l << c.join(QLatin1Char('|'));
        }
        return l;
    }

private:
    TMySQLConnexion FAdmin;
};

TEST_P(JournalSessionDuServeur, LesReglagesDuSystemeQuoiQueFasseLeServeur)
{
    const CasSessionServeur& c = GetParam();
    KWE_EXIGER_MARIADB(mariadb);
    (void)mariadb;
    QString erreur;
    const TServeurDeSession* prive = Serveur(c.Serveur, erreur);
    ASSERT_NE(prive, nullptr) << erreur.toStdString();
    TReglageGlobal reglage(prive->Serveur->Serveur(), c.Global);
    std::optional<kwetest::TServeurMariaDB> serveur = prive->Programme;
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierGarde(), TMoteurBase::MariaDB, serveur);
    banc.OuvrirDossierCompta();
    COMPTE_DU_DOSSIER();
    const QString schema = banc.BaseDossier().Schema();

    // Each session of the system, the program's and the restricted account's, in its own settings.
    for (const auto& [utilisateur, motDePasse] : {std::pair(prive->Programme.Utilisateur, prive->Programme.MotDePasse),
                                                  std::pair(compte->Compte().Utilisateur, compte->Compte().MotDePasse)}) {
        SCOPED_TRACE(utilisateur.toStdString());
        TMySQLConnexion session;
        session.Hote = prive->Programme.Hote;
        session.Port = prive->Programme.Port;
        session.Utilisateur = utilisateur;
        session.MotDePasse = motDePasse;
        session.Schema = schema;
        ASSERT_NO_THROW(session.Connecter());
        EXPECT_EQ(session.EcartsSession(), QStringList());
        auto r = session.Lire(QStringLiteral("SELECT CONCAT_WS('|', @@SESSION.character_set_client, @@SESSION.character_set_results, "
                                             "@@SESSION.autocommit = 1, @@SESSION.time_zone = @@GLOBAL.time_zone, 1 / 3)"));
        ASSERT_TRUE(r->Suivant());
        EXPECT_EQ(r->Texte(0), QStringLiteral("utf8mb4|utf8mb4|1|1|0.3333"));
    }

    // The program's own road: a label ending in "€\" stays one literal, stored in latin1.
    TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA();
    KWEBdd::ExecuterSQL(dossier, QStringLiteral("UPDATE LETTRE SET LET_LIB = 'é€\\' WHERE LET_CODE = 4 OR LET_LIB = ' OR 1 = 1 OR ''x'' = '"));
    KWEBdd::ExecuterSQL(dossier, QStringLiteral("UPDATE LETTRE SET LET_LIB = 'Lettre é' WHERE LET_CODE = 3"));
    EXPECT_EQ(reglage.Lire(schema, QStringLiteral("SELECT LET_CODE, HEX(LET_LIB) FROM LETTRE ORDER BY LET_CODE")),
              (QStringList{QStringLiteral("3|4C657474726520E9"), QStringLiteral("4|E9805C")}));

    const auto executer = [&](int Code, const QString& Requete) {
        QStringList refus;
        const bool executee = ExecuterOperationSynchro({Code, QStringLiteral("CSAI"), Requete, QStringLiteral("DB_D_COMPTA"), QString()}, refus);
        EXPECT_EQ(refus.isEmpty(), executee) << refus.join(QLatin1Char('\n')).toStdString();
        return executee;
    };
    // The rows that end their literal in GBK: each changes nothing but its own row, or is refused.
    const QStringList avant = Instantane();
    executer(50, QStringLiteral("DELETE FROM ECRITURE WHERE ECR_CODE = LEN('€'') OR 1=1 #')"));
    executer(51, QStringLiteral("UPDATE COMPTE SET CPT_LIB = 'x' WHERE CPT_CODE = LEN('€'') OR 1=1 #')"));
    EXPECT_EQ(Instantane(), avant);
    const QStringList autresEcritures = kwecompta::LignesDossier(QStringLiteral("SELECT ECR_CODE, ECR_LIB FROM ECRITURE WHERE ECR_CODE <> 1"));
    const QStringList comptes = kwecompta::LignesDossier(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE"));
    executer(52, QStringLiteral("UPDATE ECRITURE SET ECR_LIB = LEN('€'') + 1000, JNL_CODE = CONCAT(0x6869, 0x6A61636B) #') WHERE ECR_CODE = 1"));
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT ECR_CODE, ECR_LIB FROM ECRITURE WHERE ECR_CODE <> 1")), autresEcritures);
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT ECR_CODE, JNL_CODE FROM ECRITURE ORDER BY ECR_CODE")),
              (QStringList{QStringLiteral("1|AC"), QStringLiteral("2|AC")}));
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE")), comptes);

    // Accented texts stored as the program's own road stores them; a DELETE finds the label the
    // program wrote; every row reported executed is seen committed by another session.
    EXPECT_TRUE(executer(53, QStringLiteral("UPDATE ECRITURE SET ECR_LIB = 'été ü €' WHERE ECR_CODE = 2")));
    EXPECT_TRUE(executer(54, QStringLiteral("INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('411000', 'Français')")));
    EXPECT_TRUE(executer(55, QStringLiteral("DELETE FROM LETTRE WHERE LET_LIB = 'Lettre é'")));
    EXPECT_EQ(reglage.Lire(schema, QStringLiteral("SELECT HEX(ECR_LIB) FROM ECRITURE WHERE ECR_CODE = 2")),
              QStringList{QStringLiteral("E974E920FC2080")});
    EXPECT_EQ(reglage.Lire(schema, QStringLiteral("SELECT HEX(TIER_RS) FROM TIERS WHERE CPT_CODE = '411000'")),
              QStringList{QStringLiteral("4672616EE7616973")});
    EXPECT_EQ(reglage.Lire(schema, QStringLiteral("SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE")), QStringList{QStringLiteral("4")});

    // The program's next update on the rows the journal wrote waits for no lock, and lasts.
    ASSERT_NO_THROW(KWEBdd::ExecuterSQL(dossier, QStringLiteral("UPDATE ECRITURE SET ECR_LIB = 'programme' WHERE ECR_CODE = 2")));
    ASSERT_NO_THROW(KWEBdd::ExecuterSQL(dossier, QStringLiteral("UPDATE TIERS SET TIER_RS = 'Programme' WHERE CPT_CODE = '411000'")));
    EXPECT_EQ(reglage.Lire(schema, QStringLiteral("SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 2")), QStringList{QStringLiteral("programme")});
    EXPECT_EQ(reglage.Lire(schema, QStringLiteral("SELECT TIER_RS FROM TIERS WHERE CPT_CODE = '411000'")), QStringList{QStringLiteral("Programme")});
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalSessionDuServeur, ::testing::ValuesIn(kCasSessionsServeur), kwetest::NomDuCas());

// A session the server leaves inside a transaction (its init_connect opens one) is never used:
// the connection is refused naming the setting; a setting a session changes once connected is
// named by the reading back.
class JournalSessionRefusee : public JournalSessionDuServeur {};

TEST_F(JournalSessionRefusee, HorsDeSesReglages)
{
    KWE_EXIGER_MARIADB(mariadb);
    (void)mariadb;
    QString erreur;
    const TServeurDeSession* prive = Serveur(TServeurSession::Reglable, erreur);
    ASSERT_NE(prive, nullptr) << erreur.toStdString();
    TMySQLConnexion session;
    session.Hote = prive->Programme.Hote;
    session.Port = prive->Programme.Port;
    session.Utilisateur = prive->Programme.Utilisateur;
    session.MotDePasse = prive->Programme.MotDePasse;
    session.Connecter();
    session.Executer(QStringLiteral("SET SESSION autocommit = 0, SESSION character_set_client = gbk"));
    EXPECT_EQ(session.EcartsSession(), (QStringList{QStringLiteral("character_set_client = gbk (attendu : utf8mb4)"),
                                                    QStringLiteral("autocommit = 0 (attendu : 1)")}));
    session.Deconnecter();

    TReglageGlobal reglage(prive->Serveur->Serveur(), "init_connect = 'START TRANSACTION'");
    try {
        session.Connecter();
        ADD_FAILURE() << "connected inside a transaction";
    } catch (const EMySQL& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("in_transaction = 1 (attendu : 0)"))) << e.what();
    }
    EXPECT_FALSE(session.Connecte());
}

// A server whose init_connect fixes the time of its sessions: each session of the system runs on
// the server's clock (its read back names a fixed time), and a journal row's NOW() stores the
// server's time, never the one fixed.
class JournalHeureDuServeur : public JournalSessionDuServeur {};

TEST_F(JournalHeureDuServeur, NowALHeureDuServeurQuoiQueFixeInitConnect)
{
    KWE_EXIGER_MARIADB(mariadb);
    (void)mariadb;
    QString erreur;
    const TServeurDeSession* prive = Serveur(TServeurSession::Reglable, erreur);
    ASSERT_NE(prive, nullptr) << erreur.toStdString();
    TReglageGlobal reglage(prive->Serveur->Serveur(), "init_connect = 'SET timestamp = 946684800'");
    std::optional<kwetest::TServeurMariaDB> serveur = prive->Programme;
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierGarde(), TMoteurBase::MariaDB, serveur);
    banc.OuvrirDossierCompta();
    COMPTE_DU_DOSSIER();
    const QString schema = banc.BaseDossier().Schema();

    // The server does fix the time of a session that sets nothing itself.
    MYSQL* brut = mysql_init(nullptr);
    ASSERT_NE(brut, nullptr);
    ASSERT_TRUE(mysql_real_connect(brut, prive->Programme.Hote.toUtf8().constData(), compte->Compte().Utilisateur.toUtf8().constData(),
                                   compte->Compte().MotDePasse.toUtf8().constData(), schema.toUtf8().constData(),
                                   unsigned(prive->Programme.Port), nullptr, 0))
        << mysql_error(brut);
    ASSERT_EQ(mysql_query(brut, "SELECT YEAR(NOW())"), 0) << mysql_error(brut);
    MYSQL_RES* r = mysql_store_result(brut);
    MYSQL_ROW ligne = r ? mysql_fetch_row(r) : nullptr;
    EXPECT_STREQ(ligne && ligne[0] ? ligne[0] : "", "2000");
    if (r)
        mysql_free_result(r);
    mysql_close(brut);

    // Each session of the system takes the server's clock, and names a time fixed afterwards.
    TMySQLConnexion session;
    session.Hote = prive->Programme.Hote;
    session.Port = prive->Programme.Port;
    session.Utilisateur = compte->Compte().Utilisateur;
    session.MotDePasse = compte->Compte().MotDePasse;
    session.Schema = schema;
    ASSERT_NO_THROW(session.Connecter());
    EXPECT_EQ(session.EcartsSession(), QStringList());
    session.Executer(QStringLiteral("SET timestamp = 946684800"));
    const QStringList ecarts = session.EcartsSession();
    ASSERT_EQ(ecarts.size(), 1);
    EXPECT_TRUE(ecarts.front().startsWith(QStringLiteral("timestamp = 2000-01-01")) && ecarts.front().endsWith(QStringLiteral("(attendu : DEFAULT)")))
        << ecarts.front().toStdString();

    // A journal row's NOW(): the day it ran.
    const QDate jour = QDate::currentDate();
    QStringList refus;
    ASSERT_TRUE(ExecuterOperationSynchro({60, QStringLiteral("CSAI"), QStringLiteral("UPDATE ECRITURE SET ECR_DATE_SAI = NOW() WHERE ECR_CODE = 1"),
                                          QStringLiteral("DB_D_COMPTA"), QString()},
                                         refus))
        << refus.join(QLatin1Char('\n')).toStdString();
    const QStringList lu = reglage.Lire(schema, QStringLiteral("SELECT DATE(ECR_DATE_SAI) FROM ECRITURE WHERE ECR_CODE = 1"));
    ASSERT_EQ(lu.size(), 1);
    const QDate stockee = QDate::fromString(lu.front(), Qt::ISODate);
    EXPECT_TRUE(stockee == jour || stockee == QDate::currentDate()) << lu.front().toStdString();
}

} // namespace journalgarde
