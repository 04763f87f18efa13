// The fields that a SELECT makes for its result columns, on every engine: an expression's column
// takes the type the statement gives it (a sum of amounts is an amount, a date function a
// date-time) and never loses a value to the type of an earlier row; rows read from a base keep
// their counters and their texts as the base holds them.
#include "tests/data/BaseDeclaree.h"
#include "data/noyau/U_KWEDataSet.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

enum class TMoteurTypesResultat { Jet, SQLite, MariaDB };

const char* NomMoteurTypesResultat(TMoteurTypesResultat M)
{
    switch (M) {
    case TMoteurTypesResultat::Jet: return "Jet";
    case TMoteurTypesResultat::SQLite: return "SQLite";
    case TMoteurTypesResultat::MariaDB: return "MariaDB";
    }
    return "";
}
[[maybe_unused]] void PrintTo(TMoteurTypesResultat M, std::ostream* os) { *os << NomMoteurTypesResultat(M); }

// The rows every engine holds: amounts (CURRENCY), a float, a date, and a table with a counter.
//   ID GRP M         F    D
//   1  5   NULL      1,5  02/01/2024
//   2  1   0         2    03/01/2024
//   3  2   100       2,5  NULL
//   4  2   0,3333    3    NULL
//   5  3   250,25    3,5  NULL
//   6  4   600,0001  4    NULL
//   7  6   3000000000 5   NULL   (beyond 32 bits)
const char* const KLignesTypesResultat[] = {
    "INSERT INTO LIGNE (ID, GRP, M, F, D) VALUES (1, 5, NULL, 1.5, DATESERIAL(2024, 1, 2))",
    "INSERT INTO LIGNE (ID, GRP, M, F, D) VALUES (2, 1, 0, 2, DATESERIAL(2024, 1, 3))",
    "INSERT INTO LIGNE (ID, GRP, M, F, D) VALUES (3, 2, 100, 2.5, NULL)",
    "INSERT INTO LIGNE (ID, GRP, M, F, D) VALUES (4, 2, 0.3333, 3, NULL)",
    "INSERT INTO LIGNE (ID, GRP, M, F, D) VALUES (5, 3, 250.25, 3.5, NULL)",
    "INSERT INTO LIGNE (ID, GRP, M, F, D) VALUES (6, 4, 600.0001, 4, NULL)",
    "INSERT INTO LIGNE (ID, GRP, M, F, D) VALUES (7, 6, 3000000000, 5, NULL)",
    "INSERT INTO NOTE (NOTE_ID, TXT) VALUES (1, 'Null')",
    "INSERT INTO NOTE (NOTE_ID, TXT) VALUES (2, 'NULL')",
    "INSERT INTO NOTE (NOTE_ID, TXT) VALUES (3, NULL)",
    "INSERT INTO COMPTEUR (LIB) VALUES ('premier')",
};

// A logical database on a new base of the engine holding the rows above (null when the engine's
// server is not there: the test is then skipped).
class BaseTypesResultat : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialiserKWEBdd();
        const QString structure = QStringLiteral("DB_TYPES.STRUCT");
        kwetest::WriteFile(QDir(Dossier.path()).filePath(structure),
                           "#STRUCTURE VERSION: 1\r\n"
                           "LIGNE;ID;INTEGER;4;O;N;\r\nLIGNE;GRP;INTEGER;4;O;N;\r\nLIGNE;M;DECIMAL;8;O;N;\r\n"
                           "LIGNE;F;FLOAT;8;O;N;\r\nLIGNE;D;DATETIME;8;O;N;\r\n"
                           "NOTE;NOTE_ID;INTEGER;4;O;N;\r\nNOTE;TXT;VARCHAR;10;O;N;\r\n"
                           "COMPTEUR;CPT_ID;AUTOINC;4;N;O;\r\nCOMPTEUR;LIB;VARCHAR;10;O;N;\r\n"
                           "#INDEX\r\nCOMPTEUR;PrimaryKey;P;CPT_ID;A;\r\n#TABLES\r\nLIGNE\r\nNOTE\r\nCOMPTEUR\r\n");
        const TMoteurTypesResultat m = MoteurDuCas();
        if (m == TMoteurTypesResultat::MariaDB) {
            KWE_EXIGER_MARIADB(serveur);
            Schema.emplace(serveur, QStringLiteral("kwe_types_resultat_%1").arg(QCoreApplication::applicationPid()));
            Schema->Brut(QStringLiteral("CREATE TABLE LIGNE (ID INT, GRP INT, M DECIMAL(19,4), F DOUBLE, D DATETIME)"));
            Schema->Brut(QStringLiteral("CREATE TABLE NOTE (NOTE_ID INT, TXT VARCHAR(10))"));
            Schema->Brut(QStringLiteral(
                "CREATE TABLE COMPTEUR (CPT_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, LIB VARCHAR(10))"));
            Base = KWEBdd::CreerConnexionMariaDB(Schema->Nom(), serveur.Hote, QString::number(serveur.Port),
                                                 serveur.Utilisateur, serveur.MotDePasse, Dossier.path(), structure,
                                                 false);
            Base->SetDatabaseName(QStringLiteral("DB_TYPES"));
            Base->Open();
        } else {
            const QString chemin = QDir(Dossier.path())
                                       .filePath(m == TMoteurTypesResultat::Jet ? QStringLiteral("D_TYPES.MDB")
                                                                                : QStringLiteral("TYPES.DB"));
            if (m == TMoteurTypesResultat::Jet)
                TJetBase::Creer(chemin);
            Base = KWEBdd::CreerConnexion(chemin, QStringLiteral("DB_TYPES"), true, QString(), Dossier.path(), structure,
                                          QString());
            for (const char* ordre : {"CREATE TABLE LIGNE (ID LONG, GRP LONG, M CURRENCY, F DOUBLE, D DATETIME)",
                                      "CREATE TABLE NOTE (NOTE_ID LONG, TXT TEXT(10))",
                                      "CREATE TABLE COMPTEUR (CPT_ID COUNTER, LIB TEXT(10), "
                                      "CONSTRAINT PrimaryKey PRIMARY KEY (CPT_ID))"})
                reglestest::Executer(*Base, QString::fromLatin1(ordre));
        }
        for (const char* ordre : KLignesTypesResultat)
            reglestest::Executer(*Base, QString::fromUtf8(ordre));
    }
    void TearDown() override { Base.reset(); }
    virtual TMoteurTypesResultat MoteurDuCas() const = 0;

    // The rows of a Jet-dialect SELECT, each value as its field shows it ("<null>" for a null).
    QStringList Lignes(TKWEQuery& Q) const
    {
        QStringList lignes;
        for (Q.First(); !Q.Eof(); Q.Next()) {
            QStringList c;
            for (int i = 0; i < Q.FieldCount(); ++i)
                c << (Q.Fields()[i]->IsNull() ? QStringLiteral("<null>") : Q.Fields()[i]->AsString());
            lignes << c.join(QLatin1Char('|'));
        }
        return lignes;
    }

    QTemporaryDir Dossier;
    std::optional<reglestest::TSchemaMariaDB> Schema;
    std::unique_ptr<TKWEDataBase> Base;
};

// ---- The type of an expression's column ----

struct CasTypeResultat {
    std::string Nom;
    const char* Requete;
    TFieldType Type;            // the type of the last column
    TFieldType TypeMariaDB;     // the same on MariaDB, which types its results itself
    QStringList Lignes;
};
KWE_CAS_NOMME(CasTypeResultat, Nom)

const CasTypeResultat KCasTypesResultat[] = {
    {"SommeDeMontantsPremiereLigneEntiere",
     "SELECT GRP, SUM(M) AS S FROM LIGNE WHERE M IS NOT NULL GROUP BY GRP ORDER BY GRP", ftCurrency, ftCurrency,
     {"1|0", "2|100,3333", "3|250,25", "4|600,0001", "6|3000000000"}},
    {"SommeDeMontantsPremiereLigneNulle", "SELECT GRP, SUM(M) AS S FROM LIGNE GROUP BY GRP ORDER BY GRP DESC",
     ftCurrency, ftCurrency, {"6|3000000000", "5|<null>", "4|600,0001", "3|250,25", "2|100,3333", "1|0"}},
    {"SommeTrieeParSaValeur", "SELECT SUM(M) FROM LIGNE WHERE M IS NOT NULL GROUP BY GRP ORDER BY SUM(M)", ftCurrency,
     ftCurrency, {"0", "100,3333", "250,25", "600,0001", "3000000000"}},
    {"PlusPetitMontant", "SELECT MIN(M) AS X FROM LIGNE WHERE GRP = 2", ftCurrency, ftCurrency, {"0,3333"}},
    // An arithmetic expression: whole numbers first, then a fraction.
    {"ExpressionEntiersPuisFraction", "SELECT ID, M * 2 AS X FROM LIGNE ORDER BY ID", ftFloat, ftCurrency,
     {"1|<null>", "2|0", "3|200", "4|0,6666", "5|500,5", "6|1200,0002", "7|6000000000"}},
    {"DateSerial", "SELECT ID, DATESERIAL(2024, 2, 29) AS X FROM LIGNE WHERE ID = 1", ftDateTime, ftDateTime,
     {"1|29/02/2024"}},
    {"PlusGrandeDate", "SELECT MAX(D) AS X FROM LIGNE", ftDateTime, ftDateTime, {"03/01/2024"}},
};

class TypeDeColonneResultat
    : public BaseTypesResultat,
      public ::testing::WithParamInterface<std::tuple<TMoteurTypesResultat, CasTypeResultat>> {
protected:
    TMoteurTypesResultat MoteurDuCas() const override { return std::get<0>(GetParam()); }
};

TEST_P(TypeDeColonneResultat, TypeEtValeurs)
{
    const CasTypeResultat& c = std::get<1>(GetParam());
    auto q = KWEBdd::CreerRequete(Base.get(), QString::fromLatin1(c.Requete), true);
    ASSERT_GT(q->FieldCount(), 0);
    const TFieldType attendu = MoteurDuCas() == TMoteurTypesResultat::MariaDB ? c.TypeMariaDB : c.Type;
    EXPECT_EQ(FieldTypeName(q->Fields()[q->FieldCount() - 1]->DataType()), FieldTypeName(attendu));
    EXPECT_EQ(Lignes(*q), c.Lignes);
}

INSTANTIATE_TEST_SUITE_P(
    Moteurs, TypeDeColonneResultat,
    ::testing::Combine(::testing::Values(TMoteurTypesResultat::Jet, TMoteurTypesResultat::SQLite,
                                         TMoteurTypesResultat::MariaDB),
                       ::testing::ValuesIn(KCasTypesResultat)),
    [](const ::testing::TestParamInfo<std::tuple<TMoteurTypesResultat, CasTypeResultat>>& info) {
        return std::string(NomMoteurTypesResultat(std::get<0>(info.param))) + "_" + std::get<1>(info.param).Nom;
    });

// ---- Rows as the base holds them ----

class LignesCommeLaBase : public BaseTypesResultat, public ::testing::WithParamInterface<TMoteurTypesResultat> {
protected:
    TMoteurTypesResultat MoteurDuCas() const override { return GetParam(); }
};

// The missing side of an outer join over a counter stays empty.
TEST_P(LignesCommeLaBase, JointureExterieureSurCompteur)
{
    auto q = KWEBdd::CreerRequete(
        Base.get(),
        QStringLiteral("SELECT LIGNE.ID, COMPTEUR.CPT_ID FROM LIGNE LEFT JOIN COMPTEUR ON LIGNE.ID = COMPTEUR.CPT_ID "
                       "WHERE LIGNE.ID <= 3 ORDER BY LIGNE.ID"),
        true);
    EXPECT_EQ(Lignes(*q), (QStringList{"1|1", "2|<null>", "3|<null>"}));
}

// A stored text "Null" or "NULL" is that text; only the base's null is an empty field.
TEST_P(LignesCommeLaBase, TexteNullLuCommeTexte)
{
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT NOTE_ID, TXT FROM NOTE ORDER BY NOTE_ID"), true);
    EXPECT_EQ(Lignes(*q), (QStringList{"1|Null", "2|NULL", "3|<null>"}));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, LignesCommeLaBase,
                         ::testing::Values(TMoteurTypesResultat::Jet, TMoteurTypesResultat::SQLite,
                                           TMoteurTypesResultat::MariaDB),
                         [](const ::testing::TestParamInfo<TMoteurTypesResultat>& info) {
                             return std::string(NomMoteurTypesResultat(info.param));
                         });

}   // namespace
