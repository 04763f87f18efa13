// Jet SQL on a Jet base file: the translation of each form, then a corpus of Jet statements run
// on a real file with the rows they must return, and Jet's rules (text order and sizes, Booleans,
// dates, amounts, counters, unique indexes).
#include "platform/jet/JetBase.h"
#include "platform/jet/JetSql.h"
#include "tests/platform_jet/LignesJet.h"
#include "tests/fixtures/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One form of Jet statement with the SQLite text it must become. Both texts are compared as
// written, so spaces, parentheses and quotes in SQLite belong to what the case fixes.
struct CasTraduction {
    const char* Nom;
    const char* Jet;
    const char* SQLite;   // nullptr: refused
};
KWE_CAS_NOMME(CasTraduction, Nom)

class Traduction : public ::testing::TestWithParam<CasTraduction> {};

TEST_P(Traduction, VersSQLite)
{
    const CasTraduction& c = GetParam();
    // A case without a SQLite text ends here: the translation itself must throw, with no base
    // opened. The return matters, since the comparison below would otherwise run with no expected
    // text.
    if (!c.SQLite) {
        EXPECT_THROW(TJetSql::VersSQLite(QString::fromUtf8(c.Jet)), EDatabaseError);
        return;
    }
    // The match is exact, character for character. A change to the translator that keeps the
    // meaning but moves a parenthesis or a space fails here, and the expected texts must then be
    // changed with it.
    EXPECT_EQ(TJetSql::VersSQLite(QString::fromUtf8(c.Jet)), QString::fromUtf8(c.SQLite));
}

// Dates become day numbers with the time as a fraction: #12/31/2024# gives 45657, and #2025-01-01
// 12:00:00# gives 45658.5, noon being half a day. NULL after SET stays an assignment while NULL
// after WHERE turns into IS NULL or IS NOT NULL. An ordered TOP 5 becomes a LIMIT whose count is
// the number of rows ranked 5 or less, so ties with the fifth come along; without ORDER BY it is a
// plain LIMIT 5. An expression compared with a text gets COLLATE JET, which a bare column does not
// need here.
const CasTraduction casTraduction[] = {
    {"NomsEtTextes", "SELECT [Nom du champ] FROM [T] WHERE A = \"l'an\" AND B = 'x'",
     "SELECT \"Nom du champ\" FROM \"T\" WHERE A = 'l''an' AND B = 'x'"},
    {"DateJet", "SELECT * FROM T WHERE D >= #12/31/2024# AND D < #2025-01-01 12:00:00#",
     "SELECT * FROM T WHERE D >= (45657) AND D < (45658.5)"},
    {"Booleens", "UPDATE T SET A = TRUE WHERE B = False", "UPDATE T SET A = (-1) WHERE B = (0)"},
    {"NullApresWhere", "UPDATE T SET A = NULL WHERE B = NULL OR C <> NULL",
     "UPDATE T SET A = NULL WHERE B IS NULL OR C IS NOT NULL"},
    {"Top", "SELECT TOP 5 A FROM T ORDER BY A;",
     "SELECT A FROM T ORDER BY A LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY jet_cle1) AS jet_rang FROM "
     "(SELECT (A) AS jet_cle1 FROM T)) WHERE jet_rang <= 5);"},
    {"TopSansOrdre", "SELECT TOP 5 A FROM T", "SELECT A FROM T LIMIT 5"},
    {"TopDansUneSousRequete", "SELECT A FROM T WHERE A IN (SELECT TOP 1 B FROM U WHERE C = 1 ORDER BY B DESC)",
     "SELECT A FROM T WHERE A IN (SELECT B FROM U WHERE (C = 1) AND EXISTS (SELECT 1 FROM (SELECT (B) AS jet_cle1 FROM U "
     "WHERE C = 1 ORDER BY jet_cle1 DESC LIMIT 1) AS jet_premieres WHERE jet_premieres.jet_cle1 IS (B)) ORDER BY B DESC)"},
    {"TopRegroupeDansUneSousRequete", "SELECT A FROM T WHERE A IN (SELECT TOP 1 B FROM U GROUP BY B ORDER BY B)",
     "SELECT A FROM T WHERE A IN (SELECT B FROM U GROUP BY B ORDER BY B LIMIT 1)"},
    {"ComparaisonDExpressionsSansCasse", "SELECT A FROM T WHERE UCase(A) = 'x' AND 'a' <> B AND Trim(A) IN ('y') AND A = 'z'",
     "SELECT A FROM T WHERE jet_ucase(A) COLLATE JET = 'x' AND 'a' <> B AND jet_trim(A) COLLATE JET IN ('y') AND A = 'z'"},
    {"LitteralFaceAUneColonne", "SELECT A FROM T WHERE 5 = T.ID AND :P = [Code] AND 'x' = Trim(A) AND 2 = B * 2",
     "SELECT A FROM T WHERE 5 = T.ID AND :P = \"Code\" AND 'x' COLLATE JET = jet_trim(A) AND 2 COLLATE JET = jet_fois(B, 2)"},
    {"ComparaisonApresNot", "SELECT A FROM T WHERE A & '' NOT BETWEEN 'a' AND 'b'",
     "SELECT A FROM T WHERE jet_cat(A, '') COLLATE JET NOT BETWEEN 'a' AND 'b'"},
    {"NomEntreApostrophesInversesDoublees", "SELECT `a``b` FROM T", "SELECT \"a`b\" FROM T"},
    {"NomAvecCrochetDansUneCible", "DELETE `T] WHERE 1 = 1 OR [T`.* FROM T INNER JOIN U ON T.A = U.A", nullptr},
    {"NomAvecCrochetDansUnIndex", "CREATE INDEX `I] ON U (A); --` ON T (A)", nullptr},
    {"TopPourcent", "SELECT TOP 5 PERCENT A FROM T", nullptr},
    {"Distinctrow", "SELECT DISTINCTROW A FROM T", "SELECT DISTINCT A FROM T"},
    {"Concatenation", "SELECT A & ' ' & B FROM T", "SELECT jet_cat(jet_cat(A, ' '), B) FROM T"},
    {"ConcatenationEtAddition", "SELECT A & B + 1 FROM T", "SELECT jet_cat(A, jet_plus(B, 1)) FROM T"},
    {"PlusEtFonctions", "SELECT Mid(A, 1, 2) + \"0\" FROM T", "SELECT jet_plus(jet_mid(A, 1, 2), '0') FROM T"},
    {"MoinsUnaire", "SELECT -A + B * 2 FROM T", "SELECT jet_plus(jet_oppose(A), jet_fois(B, 2)) FROM T"},
    {"FonctionsEtJointureGauche", "SELECT Left(A, 2) FROM T LEFT JOIN U ON T.X = U.X",
     "SELECT jet_left(A, 2) FROM T LEFT JOIN U ON T.X = U.X"},
    {"DeleteEtoile", "DELETE * FROM T WHERE A = 1", "DELETE FROM T WHERE A = 1"},
    {"DeleteJointure", "DELETE T.* FROM T INNER JOIN U ON T.A = U.A WHERE U.B = 1",
     "DELETE FROM \"T\" WHERE rowid IN (SELECT \"T\".rowid FROM T INNER JOIN U ON T.A = U.A WHERE U.B = 1)"},
    {"UpdateJointure", "UPDATE (T INNER JOIN U ON T.A = U.A) SET T.B = U.B WHERE U.C = 1",
     "UPDATE T SET B = jet_valeur(U.B) FROM U WHERE (T.A = U.A) AND (U.C = 1)"},
    {"UpdateJointureExterne", "UPDATE T LEFT JOIN U ON T.A = U.A SET T.B = 1", nullptr},
    {"UpdateJointureTableDuSet", "UPDATE T1 INNER JOIN T2 ON T1.K = T2.K SET T2.V = T1.W",
     "UPDATE T2 SET V = jet_valeur(T1.W) FROM T1 WHERE (T1.K = T2.K)"},
    {"UpdateJointureAliasDuSet", "UPDATE T AS a INNER JOIN [U] AS b ON a.K = b.K SET b.V = 1 WHERE a.X = 2",
     "UPDATE \"U\" AS b SET V = 1 FROM T AS a WHERE (a.K = b.K) AND (a.X = 2)"},
    {"UpdateJointureDeuxTablesModifiees", "UPDATE T INNER JOIN U ON T.K = U.K SET T.A = 1, U.B = 2", nullptr},
    {"UpdateJointureTableDuSetInconnue", "UPDATE T INNER JOIN U ON T.K = U.K SET X.A = 1", nullptr},
    {"CreateTable", "CREATE TABLE T (ID COUNTER CONSTRAINT PK PRIMARY KEY, C TEXT(10) NOT NULL, M MEMO, O YESNO)",
     "CREATE TABLE T (ID INTEGER CONSTRAINT \"PK\" PRIMARY KEY AUTOINCREMENT, C TEXT(10) COLLATE JET CHECK (length(C) <= 10) "
     "NOT NULL, M LONGTEXT COLLATE JET, O YESNO CHECK (typeof(O) IN ('integer', 'real', 'null') AND O BETWEEN -1.7976931348623157e308 AND "
     "1.7976931348623157e308 OR upper(replace(O, ' ', '')) IN ('', 'YES', 'NO', 'TRUE', 'FALSE', 'ON', 'OFF') AND typeof(O) = "
     "'text') NOT NULL ON CONFLICT REPLACE DEFAULT 0)"},
    {"CreateIndexPrimaire", "CREATE INDEX PrimaryKey ON [T] (A, B) WITH PRIMARY",
     "CREATE UNIQUE INDEX \"T_PrimaryKey\" ON \"T\" (A, B /*PRIMARY*/)"},
    {"DropIndex", "DROP INDEX IX ON T", "DROP INDEX \"T_IX\""},
    {"AlterAdd", "ALTER TABLE T ADD COLUMN N CURRENCY",
     "ALTER TABLE T ADD COLUMN N CURRENCY CHECK (typeof(N) NOT IN ('text', 'blob')) CHECK (N BETWEEN -922337203685477.5 AND "
     "922337203685477.5)"},
    {"AlterAddConstraint", "ALTER TABLE T ADD CONSTRAINT UK UNIQUE (A)", "CREATE UNIQUE INDEX \"T_UK\" ON T (A)"},
    {"TypeInconnu", "CREATE TABLE T (A TRUC)", nullptr},
    {"TexteSansFin", "SELECT * FROM T WHERE A = 'x", nullptr},
    {"MotsClesDansUnTexte", "SELECT 'DELETE * FROM T WHERE A = NULL & TOP 5' FROM T",
     "SELECT 'DELETE * FROM T WHERE A = NULL & TOP 5' FROM T"},
};
// Nom becomes the end of the test's name. GoogleTest wants such names unique within the suite and
// made of letters, digits and underscores, so a new case must keep to that.
INSTANTIATE_TEST_SUITE_P(Cas, Traduction, ::testing::ValuesIn(casTraduction),
                         [](const auto& info) { return std::string(info.param.Nom); });

// ---- A corpus of Jet statements on a real base ----

class BaseJet : public ::testing::Test {
protected:
    // Runs before each test on a new directory, so a test may change or delete rows without
    // touching the next one. The expected rows further down rest on the data set here: changing a
    // row means going through the tables of cases again.
    void SetUp() override
    {
        FChemin = QDir(FDossier.path()).filePath(QStringLiteral("D_COMPTA.MDB"));
        TJetBase::Creer(FChemin);
        FBase = TJetBase::Ouvrir(FChemin);
        // The two tables get their key in different ways, CLIENT by an index made afterwards WITH
        // PRIMARY and ECRITURE by a constraint in its own declaration, so both ways are in use in
        // the tests below. An index comes after its table because it names it.
        const char* ddl[] = {
            "CREATE TABLE CLIENT (CLI_ID COUNTER, CLI_CODE TEXT(6) NOT NULL, CLI_NOM TEXT(30), CLI_VILLE TEXT(20),"
            " CLI_ACTIF YESNO, CLI_CREE DATETIME, CLI_NOTE MEMO)",
            "CREATE UNIQUE INDEX PrimaryKey ON CLIENT (CLI_CODE) WITH PRIMARY",
            "CREATE TABLE ECRITURE (ECR_NUM LONG, ECR_CLI TEXT(6), ECR_MONTANT CURRENCY, ECR_DATE DATETIME,"
            " CONSTRAINT PK_ECR PRIMARY KEY (ECR_NUM))",
        };
        for (const char* s : ddl)
            FBase->Executer(QString::fromUtf8(s));
        // CLI_ID is left out, so the counter numbers the clients in this order: A1 is 1, A2 is 2,
        // B1 is 3, B2 is 4 and #A3 is 5. DATESERIAL(2024, 13, 1) runs over into 1 January 2025,
        // and DATESERIAL(2024, 3, 0) steps back to 29 February 2024, the same day as entry 2; that
        // tie serves the TOP cases. B2 and #A3 give no CLI_ACTIF and so take its default.
        const char* lignes[] = {
            "INSERT INTO CLIENT (CLI_CODE, CLI_NOM, CLI_VILLE, CLI_ACTIF, CLI_CREE) VALUES ('A1', 'Dupont', 'Lyon', TRUE, #01/15/2024#)",
            "INSERT INTO CLIENT (CLI_CODE, CLI_NOM, CLI_VILLE, CLI_ACTIF, CLI_CREE) VALUES (\"A2\", \"DUPOND\", Null, False, 0)",
            "INSERT INTO CLIENT (CLI_CODE, CLI_NOM, CLI_VILLE, CLI_ACTIF) VALUES ('B1', 'Éric', 'Paris', -1)",
            "INSERT INTO CLIENT (CLI_CODE, CLI_NOM, CLI_VILLE) VALUES ('B2', 'zoé', 'paris')",
            "INSERT INTO CLIENT (CLI_CODE, CLI_NOM, CLI_VILLE) VALUES ('#A3', 'CLI_NOM', 'Nice')",
            "INSERT INTO ECRITURE VALUES (1, 'A1', 0.1, DATESERIAL(2024, 1, 31))",
            "INSERT INTO ECRITURE VALUES (2, 'A1', 0.2, DATESERIAL(2024, 2, 29))",
            "INSERT INTO ECRITURE VALUES (3, 'B1', 1234.5678, DATESERIAL(2024, 13, 1))",
            "INSERT INTO ECRITURE VALUES (4, 'B1', -0.3, DATESERIAL(2024, 3, 0))",
        };
        // The order of the inserts counts: it decides the counter values that some tests expect.
        for (const char* s : lignes)
            FBase->Executer(QString::fromUtf8(s));
    }

    // The rows of a SELECT: columns joined by ",", rows by ";"; Null as "<null>".
    QString Lignes(const QString& requete) { return kwetestjet::Lignes(*FBase, requete); }

    // Declared before FBase on purpose. Members are destroyed in reverse order, so the fixture
    // lets go of the base before the directory that holds its file is removed.
    QTemporaryDir FDossier;
    QString FChemin;
    std::shared_ptr<TJetBase> FBase;
};

// A SELECT and the rows it must give on the data of BaseJet. The rows are compared in the order
// they come, so a case that gives several should fix that order with an ORDER BY.
struct CasCorpus {
    const char* Nom;
    const char* Jet;
    const char* Lignes;
};
KWE_CAS_NOMME(CasCorpus, Nom)

class Corpus : public BaseJet, public ::testing::WithParamInterface<CasCorpus> {};

TEST_P(Corpus, Lignes)
{
    // The statement is added to the message because the case's name alone does not show what was
    // run.
    EXPECT_EQ(Lignes(QString::fromUtf8(GetParam().Jet)), QString::fromUtf8(GetParam().Lignes)) << GetParam().Jet;
}

const CasCorpus casCorpus[] = {
    {"EgaliteSansCasse", "SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM = 'dupont'", "A1"},
    {"EgaliteSansCasseAccents", "SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM = 'ÉRIC'", "B1"},
    {"LikeSansCasse", "SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM LIKE 'dup*' ORDER BY CLI_CODE", "A1;A2"},
    {"LikeAnsi", "SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM LIKE 'DUPON_' ORDER BY CLI_CODE", "A1;A2"},
    {"LikeClasseEtChiffre", "SELECT CLI_CODE FROM CLIENT WHERE CLI_CODE LIKE '[AB]#' ORDER BY CLI_CODE", "A1;A2;B1;B2"},
    {"LikeDieseEntreCrochets", "SELECT CLI_CODE FROM CLIENT WHERE CLI_CODE LIKE '[#]A*'", "#A3"},
    {"LikeClasseNiee", "SELECT CLI_CODE FROM CLIENT WHERE CLI_CODE LIKE '[!A]?' ORDER BY CLI_CODE", "B1;B2"},
    {"TexteEntreGuillemetsEgalAUnNomDeColonne", "SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM = \"CLI_NOM\"", "#A3"},
    {"OrdreFrancaisSansCasse", "SELECT CLI_NOM FROM CLIENT ORDER BY CLI_NOM", "CLI_NOM;DUPOND;Dupont;Éric;zoé"},
    {"Booleens", "SELECT CLI_CODE, CLI_ACTIF FROM CLIENT WHERE CLI_ACTIF = TRUE ORDER BY CLI_CODE", "A1,-1;B1,-1"},
    {"OuiNonParDefaut", "SELECT CLI_ACTIF FROM CLIENT WHERE CLI_CODE = 'B2'", "0"},
    {"NullApresWhere", "SELECT CLI_CODE FROM CLIENT WHERE CLI_VILLE = NULL", "A2"},
    {"DateNulleEgaleZero", "SELECT CLI_CODE FROM CLIENT WHERE CLI_CREE = 0", "A2"},
    {"DateLiterale", "SELECT CLI_CODE FROM CLIENT WHERE CLI_CREE = #1/15/2024#", "A1"},
    {"DateSerialDeborde", "SELECT ECR_NUM FROM ECRITURE WHERE ECR_DATE = DATESERIAL(2025, 1, 1)", "3"},
    {"DateSerialJourZero", "SELECT ECR_NUM FROM ECRITURE WHERE ECR_DATE = DATESERIAL(2024, 2, 29)", "2;4"},
    {"AnneeMoisJour", "SELECT YEAR(ECR_DATE), MONTH(ECR_DATE), DAY(ECR_DATE) FROM ECRITURE WHERE ECR_NUM = 2", "2024,2,29"},
    {"Format", "SELECT FORMAT(ECR_DATE, 'yyyymmdd'), Format(ECR_DATE, \"dd/mm/yyyy hh:nn:ss\") FROM ECRITURE WHERE ECR_NUM = 1",
     "20240131,31/01/2024 00:00:00"},
    {"DateDiffSurDesTextes",
     "SELECT DateDiff(\"h\", Format(ECR_DATE, \"dd/mm/yyyy hh:mm:ss\"), \"01/02/2024 01:00:00\") FROM ECRITURE WHERE ECR_NUM = 1",
     "25"},
    {"DateValueFrancaise", "SELECT ECR_NUM FROM ECRITURE WHERE ECR_DATE = DATEVALUE('31/01/2024')", "1"},
    {"SommeExacte", "SELECT SUM(ECR_MONTANT) FROM ECRITURE WHERE ECR_CLI = 'A1'", "0.3"},
    {"SommeExacteAvecNegatif", "SELECT SUM(ECR_MONTANT) FROM ECRITURE", "1234.5678"},
    {"Concatenation", "SELECT CLI_CODE & '-' & CLI_VILLE FROM CLIENT WHERE CLI_CODE LIKE 'A*' ORDER BY CLI_CODE", "A1-Lyon;A2-"},
    {"PlusEntreTextes", "SELECT Mid(CLI_CODE, 1, 1) + \"0\" + Mid(CLI_CODE, 2) FROM CLIENT WHERE CLI_CODE = 'B2'", "B02"},
    {"FonctionsDeTexte",
     "SELECT UCASE(CLI_NOM), LCASE(CLI_NOM), LEFT(CLI_NOM, 2), RIGHT(CLI_NOM, 2), LEN(CLI_NOM), INSTR(CLI_NOM, 'ON'),"
     " TRIM('  x  ') FROM CLIENT WHERE CLI_CODE = 'A1'",
     "DUPONT,dupont,Du,nt,6,4,x"},
    {"IifEtNz", "SELECT IIF(CLI_ACTIF, 'oui', 'non'), NZ(CLI_VILLE, '?') FROM CLIENT ORDER BY CLI_CODE",
     "non,Nice;oui,Lyon;non,?;oui,Paris;non,paris"},
    {"Top", "SELECT TOP 2 CLI_CODE FROM CLIENT ORDER BY CLI_CODE DESC", "B2;B1"},
    {"DistinctParentheses", "SELECT DISTINCT(CLI_VILLE) FROM CLIENT WHERE CLI_VILLE LIKE 'p*'", "Paris"},
    {"JointuresImbriquees",
     "SELECT E.ECR_NUM FROM (ECRITURE AS E INNER JOIN CLIENT AS C ON E.ECR_CLI = C.CLI_CODE) "
     "INNER JOIN CLIENT AS C2 ON C2.CLI_CODE = C.CLI_CODE WHERE C.CLI_VILLE = 'PARIS' ORDER BY E.ECR_NUM",
     "3;4"},
    {"JointureADroite",
     "SELECT C.CLI_CODE, E.ECR_NUM FROM ECRITURE AS E RIGHT JOIN CLIENT AS C ON E.ECR_CLI = C.CLI_CODE "
     "WHERE C.CLI_CODE LIKE 'A*' ORDER BY C.CLI_CODE, E.ECR_NUM",
     "A1,1;A1,2;A2,<null>"},
    {"Maintenant", "SELECT COUNT(*) FROM CLIENT WHERE NOW() > #1/1/2020# AND DATE() <= NOW()", "5"},
};
INSTANTIATE_TEST_SUITE_P(Cas, Corpus, ::testing::ValuesIn(casCorpus),
                         [](const auto& info) { return std::string(info.param.Nom); });

// The steps build on one another: the counts expected later depend on the rows that the earlier
// statements changed or removed, so they cannot be reordered freely.
TEST_F(BaseJet, InstructionsDActionEnJet)
{
    // Executer returns the number of rows written. Comparison without case makes 'dupont' match
    // Dupont but not DUPOND, so client A1 alone is reached, with its entries 1 and 2.
    EXPECT_EQ(FBase->Executer(QStringLiteral("UPDATE (ECRITURE INNER JOIN CLIENT ON ECRITURE.ECR_CLI = CLIENT.CLI_CODE) "
                                             "SET ECRITURE.ECR_MONTANT = 0 WHERE CLIENT.CLI_NOM = 'dupont'")),
              2);
    EXPECT_EQ(Lignes(QStringLiteral("SELECT ECR_NUM FROM ECRITURE WHERE ECR_MONTANT = 0 ORDER BY ECR_NUM")),
              QStringLiteral("1;2"));
    // 'paris' matches the towns of both B1 and B2, but B2 has no entry, so the join yields entries
    // 3 and 4, both of B1. CLIENT must keep its rows, which the next statement confirms by still
    // finding B2.
    EXPECT_EQ(FBase->Executer(QStringLiteral(
                  "DELETE ECRITURE.* FROM ECRITURE INNER JOIN CLIENT ON ECRITURE.ECR_CLI = CLIENT.CLI_CODE WHERE CLIENT.CLI_VILLE = 'paris'")),
              2);
    EXPECT_EQ(FBase->Executer(QStringLiteral("DELETE * FROM CLIENT WHERE CLI_CODE = 'B2'")), 1);
    // Four entries at the start less the two deleted through the join.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("2"));
    FBase->Executer(QStringLiteral("ALTER TABLE CLIENT ADD COLUMN CLI_SOLDE CURRENCY"));
    // The parameter is named without its colon in the map. Its value 'a1' must find the code A1,
    // which shows that a bound text is compared without case just as a literal is.
    FBase->Executer(QStringLiteral("UPDATE CLIENT SET CLI_SOLDE = 12.5 WHERE CLI_CODE = :CODE"),
                    {{QStringLiteral("CODE"), QStringLiteral("a1")}});
    EXPECT_EQ(Lignes(QStringLiteral("SELECT CLI_SOLDE FROM CLIENT WHERE CLI_CODE = 'A1'")), QStringLiteral("12.5"));
    FBase->Executer(QStringLiteral("ALTER TABLE CLIENT DROP COLUMN CLI_NOTE"));
    // SELECT * gives the columns the table has now, so the list of names tells whether the column
    // is really gone.
    EXPECT_FALSE(FBase->Lire(QStringLiteral("SELECT * FROM CLIENT")).Colonnes.contains(QStringLiteral("CLI_NOTE")));
}

// The table written by an UPDATE over joined tables is the one its SET names, even when another
// table of the join has a column of the same name.
TEST_F(BaseJet, UnUpdateSurUneJointureEcritLaTableQueNommeSonSet)
{
    // Both tables have the same two column names, so the name V alone cannot tell which table is
    // meant; the prefix in SET has to decide.
    FBase->Executer(QStringLiteral("CREATE TABLE T1 (K LONG, V TEXT(10))"));
    FBase->Executer(QStringLiteral("CREATE TABLE T2 (K LONG, V TEXT(10))"));
    FBase->Executer(QStringLiteral("INSERT INTO T1 VALUES (1, 'un')"));
    FBase->Executer(QStringLiteral("INSERT INTO T2 VALUES (1, 'avant')"));
    // A row with no partner in T1. It must come through the UPDATE unchanged, since the join
    // leaves it out.
    FBase->Executer(QStringLiteral("INSERT INTO T2 VALUES (2, 'seul')"));
    // Only K = 1 is in both tables, so one row is written: 'un' & '!' gives 'un!'. T1 is the first
    // table of the join yet is only read.
    EXPECT_EQ(FBase->Executer(QStringLiteral("UPDATE T1 INNER JOIN T2 ON T1.K = T2.K SET T2.V = T1.V & '!'")), 1);
    EXPECT_EQ(Lignes(QStringLiteral("SELECT K, V FROM T2 ORDER BY K")), QStringLiteral("1,un!;2,seul"));
    // T1.V must still be 'un'; a write to the first table of the join instead of the one named
    // would show here.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT K, V FROM T1")), QStringLiteral("1,un"));
    // A SET naming columns of two tables is refused, because the SQLite UPDATE it is translated to
    // writes a single table.
    EXPECT_THROW(FBase->Executer(QStringLiteral("UPDATE T1 INNER JOIN T2 ON T1.K = T2.K SET T1.V = 'a', T2.V = 'b'")), EDatabaseError);
    // The refusal must come before the first assignment takes effect, so T1 still holds its old
    // value.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT V FROM T1")), QStringLiteral("un"));
}

// Each refused INSERT breaks one rule: 'TROPLONG' has 8 characters for a column of 6, the second
// gives no CLI_CODE, which is NOT NULL, and 'a1' differs from the existing A1 by case alone.
TEST_F(BaseJet, ReglesDeJetTenues)
{
    // Declared text sizes.
    EXPECT_THROW(FBase->Executer(QStringLiteral("INSERT INTO CLIENT (CLI_CODE) VALUES ('TROPLONG')")), EDatabaseError);
    // Required columns.
    EXPECT_THROW(FBase->Executer(QStringLiteral("INSERT INTO CLIENT (CLI_NOM) VALUES ('x')")), EDatabaseError);
    // Unique indexes, ignoring case as Jet's text order does.
    EXPECT_THROW(FBase->Executer(QStringLiteral("INSERT INTO CLIENT (CLI_CODE) VALUES ('a1')")), EDatabaseError);
    // Counters.
    FBase->Executer(QStringLiteral("INSERT INTO CLIENT (CLI_CODE) VALUES ('C1')"));
    // The fixture used counters 1 to 5, so the next is 6. The three refused inserts above must not
    // have used up a number, or this would be higher.
    EXPECT_EQ(FBase->DernierCompteur(), 6);
    EXPECT_EQ(Lignes(QStringLiteral("SELECT CLI_ID FROM CLIENT WHERE CLI_CODE = 'C1'")), QStringLiteral("6"));
    // A transaction rolled back leaves nothing.
    FBase->Commencer();
    // Runs inside the transaction begun just before; the count of 4 after Annuler proves that the
    // rows came back.
    FBase->Executer(QStringLiteral("DELETE * FROM ECRITURE"));
    FBase->Annuler();
    EXPECT_EQ(Lignes(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("4"));
    // Two statements in one text are refused.
    EXPECT_THROW(FBase->Executer(QStringLiteral("DELETE * FROM ECRITURE; DELETE * FROM CLIENT")), EDatabaseError);
    // The first of the two statements was valid by itself, so the count shows that it was not
    // carried out before the text was refused.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("4"));
}

// Checks what a read tells about its columns through aliases, a join and an expression. The select
// list mixes names with and without the table's alias; in both forms the description carries the
// bare column name.
TEST_F(BaseJet, DescriptionDesColonnes)
{
    const TJetResultat r = FBase->Lire(QStringLiteral(
        "SELECT C.CLI_ID, C.CLI_CODE, CLI_NOM, CLI_ACTIF, CLI_CREE, CLI_NOTE, E.ECR_MONTANT, E.ECR_NUM, LEN(CLI_NOM) AS L "
        "FROM CLIENT AS C INNER JOIN ECRITURE AS E ON E.ECR_CLI = C.CLI_CODE"));
    // The entries follow the order of the select list and are compared by position. Taille is
    // filled for TEXT columns and is 0 for the others, MEMO included. Requis comes out true for
    // CLI_CODE, declared NOT NULL, but false for ECR_NUM, although it is its table's key and
    // refuses Null. The expression L has no declared type and is expected as a 64-bit integer,
    // while the LONG column ECR_NUM is an ordinary integer.
    const struct {
        const char* Nom;
        TFieldType Type;
        int Taille;
        bool Requis;
        bool Compteur;
    } attendus[] = {
        {"CLI_ID", ftAutoInc, 0, false, true},      {"CLI_CODE", ftWideString, 6, true, false},
        {"CLI_NOM", ftWideString, 30, false, false}, {"CLI_ACTIF", ftBoolean, 0, false, false},
        {"CLI_CREE", ftDateTime, 0, false, false},   {"CLI_NOTE", ftWideMemo, 0, false, false},
        {"ECR_MONTANT", ftCurrency, 0, false, false}, {"ECR_NUM", ftInteger, 0, false, false},
        {"L", ftLargeint, 0, false, false},
    };
    // ASSERT and not EXPECT: with fewer descriptions than expected the loop below would read past
    // the end of the vector.
    ASSERT_EQ(r.Descriptions.size(), std::size(attendus));
    for (size_t i = 0; i < std::size(attendus); ++i) {
        const TJetColonne& d = r.Descriptions[i];
        EXPECT_EQ(d.Nom, QString::fromLatin1(attendus[i].Nom));
        EXPECT_EQ(d.Type, attendus[i].Type) << attendus[i].Nom;
        EXPECT_EQ(d.Taille, attendus[i].Taille) << attendus[i].Nom;
        EXPECT_EQ(d.Requis, attendus[i].Requis) << attendus[i].Nom;
        EXPECT_EQ(d.Compteur, attendus[i].Compteur) << attendus[i].Nom;
    }
}

// In SQLite an index name is unique in the whole base, while in Jet it belongs to its table. The
// stored name is therefore the table's, an underscore and the index's, which lets CLIENT and
// ECRITURE both have a PrimaryKey.
TEST_F(BaseJet, IndexNommesParTable)
{
    // CLIENT already has an index of this name from the fixture. Without the table's prefix this
    // statement would clash with it.
    FBase->Executer(QStringLiteral("CREATE INDEX PrimaryKey ON ECRITURE (ECR_CLI)"));
    FBase->Executer(QStringLiteral("CREATE INDEX IX ON CLIENT (CLI_VILLE)"));
    // Reads SQLite's own catalogue to see the stored names, which the Jet statements do not show.
    // The list also proves that ECRITURE's index was not attached to CLIENT.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'CLIENT' ORDER BY name")),
              QStringLiteral("CLIENT_IX;CLIENT_PrimaryKey"));
    EXPECT_EQ(Lignes(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'ECRITURE_PrimaryKey'")),
              QStringLiteral("ECRITURE_PrimaryKey"));
    // DROP INDEX gives the name as Jet knows it, with its table; the two together lead back to
    // CLIENT_IX.
    FBase->Executer(QStringLiteral("DROP INDEX IX ON CLIENT"));
    EXPECT_EQ(Lignes(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'CLIENT_IX'")), QStringLiteral("0"));
}

// ---- TOP n: the rows tied with the n-th on the order keys come too ----

struct CasJetTopEgalites {
    // Like the cases of the corpus, but the order of Lignes is free, because rows tied on the
    // order keys have no set order among themselves.
    const char* Nom;
    const char* Jet;
    const char* Lignes;   // in any order
};
KWE_CAS_NOMME(CasJetTopEgalites, Nom)

class JetTopEgalites : public BaseJet, public ::testing::WithParamInterface<CasJetTopEgalites> {};

// Puts rows joined by ";" in a fixed order so that two results can be compared as sets with
// repeats: "4;1;2" becomes "1;2;4", and a row given twice stays twice. A value that itself holds
// ";" would be cut in two, so the cases must not use one. An empty result stays empty.
QString LignesTriees(const QString& lignes)
{
    QStringList l = lignes.split(u';');
    l.sort();
    return l.join(u';');
}

TEST_P(JetTopEgalites, Lignes)
{
    // Both sides go through the same sort, so the expected rows may be written in whatever order
    // reads best.
    EXPECT_EQ(LignesTriees(Lignes(QString::fromUtf8(GetParam().Jet))), LignesTriees(QString::fromUtf8(GetParam().Lignes)))
        << GetParam().Jet;
}

// By ECR_DATE the entries rank 1 for entry 1, 2 for both 2 and 4, and 4 for entry 3, so TOP 2
// gives three rows; adding ECR_NUM as a second key breaks the tie and gives two. Paris and paris
// tie as well, case being ignored. Null comes first in ascending order, hence A2. In the
// correlated case the inner query runs per client: A1 has CLI_ID 1, so the latest other entry is
// 3; B1 has CLI_ID 3, which leaves out entry 3 and lets the tied 2 and 4 through.
const CasJetTopEgalites casJetTopEgalites[] = {
    {"EgalitesSurLaCle", "SELECT TOP 2 ECR_NUM FROM ECRITURE ORDER BY ECR_DATE", "1;2;4"},
    {"PremierSansEgalite", "SELECT TOP 1 ECR_NUM FROM ECRITURE ORDER BY ECR_DATE DESC", "3"},
    {"EgalitesSansCasse", "SELECT TOP 1 CLI_CODE FROM CLIENT ORDER BY CLI_VILLE DESC", "B1;B2"},
    {"SecondeCleDepartage", "SELECT TOP 2 ECR_NUM FROM ECRITURE ORDER BY ECR_DATE, ECR_NUM", "1;2"},
    {"SansOrdreNLignes", "SELECT COUNT(*) FROM (SELECT TOP 2 ECR_NUM FROM ECRITURE)", "2"},
    {"Distinct", "SELECT DISTINCT TOP 1 ECR_CLI FROM ECRITURE ORDER BY ECR_CLI", "A1"},
    {"Regroupement", "SELECT TOP 1 ECR_CLI, SUM(ECR_MONTANT) FROM ECRITURE GROUP BY ECR_CLI ORDER BY SUM(ECR_MONTANT)", "A1,0.3"},
    {"OrdreParPosition", "SELECT TOP 2 ECR_NUM, ECR_DATE FROM ECRITURE ORDER BY 2", "1,45322;2,45351;4,45351"},
    {"OrdreParAlias", "SELECT TOP 1 ECR_NUM, Year(ECR_DATE) AS A FROM ECRITURE ORDER BY A", "1,2024;2,2024;4,2024"},
    {"DansUneSousRequete",
     "SELECT CLI_CODE FROM CLIENT WHERE CLI_CODE IN (SELECT TOP 1 ECR_CLI FROM ECRITURE ORDER BY ECR_DATE DESC)", "B1"},
    {"ClesNulles", "SELECT TOP 1 CLI_CODE FROM CLIENT ORDER BY CLI_VILLE", "A2"},
    {"ClesNullesDansUneSousRequete",
     "SELECT CLI_CODE FROM CLIENT WHERE CLI_CODE IN (SELECT TOP 1 CLI_CODE FROM CLIENT ORDER BY CLI_VILLE)", "A2"},
    {"SousRequeteCorrelee",
     "SELECT C.CLI_CODE, E2.ECR_NUM FROM CLIENT AS C, ECRITURE AS E2 WHERE C.CLI_CODE IN ('A1', 'B1') AND E2.ECR_NUM IN "
     "(SELECT TOP 1 E.ECR_NUM FROM ECRITURE AS E WHERE E.ECR_NUM <> C.CLI_ID ORDER BY E.ECR_DATE DESC)",
     "A1,3;B1,2;B1,4"},
    {"Imbriques",
     "SELECT TOP 1 ECR_NUM FROM ECRITURE WHERE ECR_CLI IN (SELECT TOP 1 CLI_CODE FROM CLIENT ORDER BY CLI_VILLE DESC) "
     "ORDER BY ECR_DATE DESC",
     "3"},
};
INSTANTIATE_TEST_SUITE_P(Cas, JetTopEgalites, ::testing::ValuesIn(casJetTopEgalites),
                         [](const auto& info) { return std::string(info.param.Nom); });

// ---- Equivalent statements give the same rows: names in brackets, back-quotes or neither, texts
// in either quotes and in any letter case, expressions and literals on either side ----

struct GroupeJetDifferentiel {
    // Several writings of one question that must give one answer. A failing statement beside
    // passing ones points at the form of writing that is handled differently.
    const char* Nom;
    const char* Lignes;                    // the rows of each statement, in any order
    std::vector<const char*> Instructions;
};
KWE_CAS_NOMME(GroupeJetDifferentiel, Nom)

class JetDifferentiel : public BaseJet, public ::testing::WithParamInterface<GroupeJetDifferentiel> {};

TEST_P(JetDifferentiel, MemesLignes)
{
    // The statements are tried one after the other with EXPECT, so a single run reports each form
    // that goes wrong, not just the first.
    for (const char* jet : GetParam().Instructions) {
        QString lignes;
        // A refused statement is turned into a text that cannot equal the expected rows. It then
        // fails with the base's message in view, and the loop goes on to the next statement
        // instead of leaving the test.
        try {
            lignes = LignesTriees(Lignes(QString::fromUtf8(jet)));
        } catch (const EDatabaseError& e) {
            lignes = QStringLiteral("ERREUR ") + e.Message();
        }
        EXPECT_EQ(lignes, LignesTriees(QString::fromUtf8(GetParam().Lignes))) << jet;
    }
}

// The data decides some of these answers. In Liste, NOT IN ('nice') leaves out A2 as well as #A3,
// because a comparison with A2's Null town is neither true nor false; that is why it equals IN
// ('PARIS', 'lyon'). In LitterauxEntreEux the condition uses no column, so either all five clients
// come or none, and 'abc' = 'ABC' must hold. In Jointure the third form puts both sides in lower
// case, the second one side in upper case, and both still join B1 to entries 3 and 4.
const GroupeJetDifferentiel groupesJetDifferentiel[] = {
    {"EgaliteDeTextes", "A1",
     {"SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM = 'Dupont'",
      "SELECT [CLI_CODE] FROM [CLIENT] WHERE [CLI_NOM] = \"DUPONT\"",
      "select `cli_code` from `client` where `Cli_Nom` = 'dupont'",
      "SELECT CLI_CODE FROM CLIENT WHERE 'DUPONT' = CLI_NOM",
      "SELECT CLI_CODE FROM CLIENT WHERE Trim(CLI_NOM) = 'DUPONT'",
      "SELECT CLI_CODE FROM CLIENT WHERE UCase(CLI_NOM) = 'dupont'",
      "SELECT CLI_CODE FROM CLIENT WHERE LCase([CLI_NOM]) = \"DUPONT\"",
      "SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM & '' = 'dUpOnT'",
      "SELECT CLI_CODE FROM CLIENT WHERE IIf(CLI_ACTIF, CLI_NOM, '') = 'DUPONT'",
      "SELECT CLI_CODE FROM CLIENT WHERE Mid(CLI_NOM, 1) + \"\" = 'DUPONT'",
      "SELECT CLI_CODE FROM CLIENT WHERE 'dupont' = Trim(`CLI_NOM`)"}},
    {"Difference", "#A3;A2;B1;B2",
     {"SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM <> 'dupont'",
      "SELECT CLI_CODE FROM CLIENT WHERE Trim(CLI_NOM) <> 'DUPONT'",
      "SELECT CLI_CODE FROM CLIENT WHERE UCase([CLI_NOM]) <> \"Dupont\"",
      "SELECT CLI_CODE FROM CLIENT WHERE NOT (CLI_NOM & '' = 'DUPONT')"}},
    {"Liste", "A1;B1;B2",
     {"SELECT CLI_CODE FROM CLIENT WHERE CLI_VILLE IN ('PARIS', 'lyon')",
      "SELECT CLI_CODE FROM CLIENT WHERE Trim(CLI_VILLE) IN (\"paris\", \"LYON\")",
      "SELECT CLI_CODE FROM CLIENT WHERE CLI_VILLE & '' IN ('Paris', 'Lyon')",
      "SELECT CLI_CODE FROM CLIENT WHERE UCase(CLI_VILLE) NOT IN ('nice')"}},
    {"Intervalle", "A1;A2",
     {"SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM BETWEEN 'da' AND 'DUPONZ'",
      "SELECT CLI_CODE FROM CLIENT WHERE UCase(CLI_NOM) BETWEEN 'da' AND 'duponz'",
      "SELECT CLI_CODE FROM CLIENT WHERE Trim(CLI_NOM) >= 'DA' AND Trim(CLI_NOM) <= 'duponz'",
      "SELECT CLI_CODE FROM CLIENT WHERE LCase(CLI_NOM) > 'D' AND LCase(CLI_NOM) < 'DUPONZ'"}},
    {"LitterauxEntreEux", "#A3;A1;A2;B1;B2",
     {"SELECT CLI_CODE FROM CLIENT",
      "SELECT CLI_CODE FROM CLIENT WHERE 'abc' = 'ABC'",
      "SELECT CLI_CODE FROM CLIENT WHERE \"é\" = 'É'",
      "SELECT CLI_CODE FROM CLIENT WHERE 'a' < 'B'"}},
    {"Like", "A1;A2",
     {"SELECT CLI_CODE FROM CLIENT WHERE CLI_NOM LIKE 'dup*'",
      "SELECT CLI_CODE FROM CLIENT WHERE UCase(CLI_NOM) LIKE \"DUP%\"",
      "SELECT CLI_CODE FROM CLIENT WHERE [CLI_NOM] & '' LIKE 'dUPON?'"}},
    {"Concatenation", "A1-Lyon",
     {"SELECT CLI_CODE & '-' & CLI_VILLE FROM CLIENT WHERE CLI_VILLE = 'lyon'",
      "SELECT [CLI_CODE] & \"-\" & [CLI_VILLE] FROM [CLIENT] WHERE [CLI_VILLE] = \"LYON\"",
      "SELECT CLI_CODE + '-' + CLI_VILLE FROM CLIENT WHERE Trim(CLI_VILLE) = 'LYON'",
      "SELECT `CLI_CODE` & (\"-\" & `CLI_VILLE`) FROM `CLIENT` WHERE UCase(`CLI_VILLE`) = 'lyon'"}},
    {"Jointure", "3;4",
     {"SELECT E.ECR_NUM FROM ECRITURE AS E INNER JOIN CLIENT AS C ON E.ECR_CLI = C.CLI_CODE WHERE C.CLI_NOM = 'éric'",
      "SELECT [E].[ECR_NUM] FROM [ECRITURE] AS [E] INNER JOIN [CLIENT] AS [C] ON UCase(E.ECR_CLI) = C.CLI_CODE "
      "WHERE C.CLI_NOM = \"ÉRIC\"",
      "SELECT E.ECR_NUM FROM ECRITURE AS E INNER JOIN CLIENT AS C ON LCase(E.ECR_CLI) = LCase(C.CLI_CODE) "
      "WHERE Trim(C.CLI_NOM) = 'ÉRIC'"}},
    {"Regroupement", "A1,2",
     {"SELECT ECR_CLI, COUNT(*) FROM ECRITURE GROUP BY ECR_CLI HAVING ECR_CLI = 'a1'",
      "SELECT [ECR_CLI], COUNT(*) FROM [ECRITURE] GROUP BY [ECR_CLI] HAVING UCase(ECR_CLI) & '' = \"a1\""}},
};
INSTANTIATE_TEST_SUITE_P(Groupes, JetDifferentiel, ::testing::ValuesIn(groupesJetDifferentiel),
                         [](const auto& info) { return std::string(info.param.Nom); });

// What Jet refuses and keeps, statement by statement on the base above: a number column holds
// numbers only (a number written as a text is read as one); the columns of a primary key refuse
// Null however the key was made (with the table, WITH PRIMARY, ALTER TABLE) and the key is not
// made over rows holding Null; without it, or in an ordinary unique index, Null is taken; a
// Yes/No column never holds Null (one written there is stored as No). The last statement is the
// one tried.
struct CasRegleJet {
    // Instructions needs at least one statement: those before the last prepare the base and must
    // succeed, and the last is judged by Refusee. Controle runs in both cases, so a refusal is
    // checked for leaving the data alone and an acceptance for what was stored.
    const char* Nom;
    std::vector<const char*> Instructions;
    bool Refusee;
    const char* Controle;   // a SELECT run afterwards
    const char* Attendu;    // its rows
};
KWE_CAS_NOMME(CasRegleJet, Nom)

class RegleJet : public BaseJet, public ::testing::WithParamInterface<CasRegleJet> {};

TEST_P(RegleJet, RefuseeOuGardee)
{
    const CasRegleJet& c = GetParam();
    // Written as i + 1 < size() because size() is unsigned and size() - 1 would wrap round on an
    // empty list. An exception from one of these preparing statements is not caught and fails the
    // test, so a faulty preparation cannot pass for the refusal under test.
    for (size_t i = 0; i + 1 < c.Instructions.size(); ++i)
        FBase->Executer(QString::fromUtf8(c.Instructions[i]));
    const QString derniere = QString::fromUtf8(c.Instructions.back());
    if (c.Refusee)
        EXPECT_THROW(FBase->Executer(derniere), EDatabaseError);
    else
        EXPECT_NO_THROW(FBase->Executer(derniere));
    // The exception alone would not show whether part of the statement had been applied; the rows
    // read afterwards do.
    EXPECT_EQ(Lignes(QString::fromUtf8(c.Controle)), QString::fromUtf8(c.Attendu));
}

// '12' and ' 7.5 ' are stored as numbers, blanks ignored, so the check reads 12 + 1 = 13 and 7.5 *
// 2 = 15. An empty text is no number and is refused, leaving the added column Null in all 4 rows.
// In the key on A and B, Null in B is enough for a refusal even though A has a value. A key
// refused over existing Nulls must leave no index behind. For the Yes/No column added later, the
// count of 4 takes in the row updated with Null and the three others, which hold No from the
// moment the column exists.
const CasRegleJet casRegleJet[] = {
    {"LongRefuseUnTexte", {"INSERT INTO ECRITURE (ECR_NUM, ECR_CLI) VALUES ('abc', 'A1')"}, true,
     "SELECT COUNT(*) FROM ECRITURE", "4"},
    {"LongModifieEnTexteRefuse", {"UPDATE ECRITURE SET ECR_NUM = 'x1' WHERE ECR_NUM = 1"}, true,
     "SELECT ECR_NUM FROM ECRITURE ORDER BY ECR_NUM", "1;2;3;4"},
    {"CurrencyRefuseUnTexte", {"UPDATE ECRITURE SET ECR_MONTANT = 'cher' WHERE ECR_NUM = 1"}, true,
     "SELECT ECR_MONTANT FROM ECRITURE WHERE ECR_NUM = 1", "0.1"},
    {"ColonneAjouteeRefuseUnTexte",
     {"ALTER TABLE ECRITURE ADD COLUMN ECR_QTE DOUBLE", "UPDATE ECRITURE SET ECR_QTE = '' WHERE ECR_NUM = 2"}, true,
     "SELECT COUNT(*) FROM ECRITURE WHERE ECR_QTE IS NULL", "4"},
    {"NombreEcritEnTexteLuCommeUnNombre", {"INSERT INTO ECRITURE (ECR_NUM, ECR_MONTANT) VALUES ('12', ' 7.5 ')"}, false,
     "SELECT ECR_NUM + 1, ECR_MONTANT * 2 FROM ECRITURE WHERE ECR_NUM = 12", "13,15"},
    // ECR_NUM is the key declared with its table, without NOT NULL.
    {"CleDeclareeRefuseNull", {"INSERT INTO ECRITURE (ECR_NUM, ECR_CLI) VALUES (Null, 'A1')"}, true,
     "SELECT COUNT(*) FROM ECRITURE", "4"},
    {"CleDeclareeModifieeEnNull", {"UPDATE ECRITURE SET ECR_NUM = Null WHERE ECR_NUM = 1"}, true,
     "SELECT COUNT(*) FROM ECRITURE WHERE ECR_NUM IS NULL", "0"},
    {"CleAvecPrimaryRefuseNull",
     {"CREATE TABLE P (A TEXT(5), B LONG)", "CREATE INDEX PrimaryKey ON P (A, B) WITH PRIMARY",
      "INSERT INTO P (A, B) VALUES ('x', Null)"},
     true, "SELECT COUNT(*) FROM P", "0"},
    {"CleAjouteeParAlterTableRefuseNull",
     {"CREATE TABLE P (A TEXT(5), B LONG)", "ALTER TABLE P ADD CONSTRAINT PrimaryKey PRIMARY KEY (A)",
      "INSERT INTO P (B) VALUES (1)"},
     true, "SELECT COUNT(*) FROM P", "0"},
    {"CleSurDesNullsPasFaite",
     {"CREATE TABLE P (A TEXT(5))", "INSERT INTO P (A) VALUES (Null)", "CREATE INDEX PrimaryKey ON P (A) WITH PRIMARY"},
     true, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'P'", "0"},
    {"CleRetireeNullPermis",
     {"CREATE TABLE P (A TEXT(5))", "CREATE INDEX PrimaryKey ON P (A) WITH PRIMARY", "DROP INDEX PrimaryKey ON P",
      "INSERT INTO P (A) VALUES (Null)"},
     false, "SELECT COUNT(*) FROM P WHERE A IS NULL", "1"},
    {"IndexUniqueGardeNull", {"CREATE TABLE P (A TEXT(5))", "CREATE UNIQUE INDEX UA ON P (A)", "INSERT INTO P (A) VALUES (Null)"},
     false, "SELECT COUNT(*) FROM P WHERE A IS NULL", "1"},
    // A Null written to a Yes/No column is stored as No, never refused.
    {"OuiNonNullAjouteEnNon", {"INSERT INTO CLIENT (CLI_CODE, CLI_ACTIF) VALUES ('N1', Null)"}, false,
     "SELECT CLI_ACTIF FROM CLIENT WHERE CLI_CODE = 'N1'", "0"},
    {"OuiNonModifieEnNullDevientNon", {"UPDATE CLIENT SET CLI_ACTIF = Null WHERE CLI_CODE = 'A1'"}, false,
     "SELECT CLI_ACTIF FROM CLIENT WHERE CLI_CODE = 'A1'", "0"},
    {"OuiNonAjouteParAlterTableNullEnNon",
     {"ALTER TABLE ECRITURE ADD COLUMN ECR_OK YESNO", "UPDATE ECRITURE SET ECR_OK = Null WHERE ECR_NUM = 1"}, false,
     "SELECT COUNT(*) FROM ECRITURE WHERE ECR_OK = 0", "4"},
};
INSTANTIATE_TEST_SUITE_P(Cas, RegleJet, ::testing::ValuesIn(casRegleJet), kwetest::NomDuCas());

// A name holding "]" cannot end its brackets early and reach another table.
TEST_F(BaseJet, NomAvecCrochetRefuse)
{
    // The back-quoted text is one single name. Copied as it is between brackets it would read
    // [ECRITURE] WHERE 1 = 1 OR [ECRITURE], a table followed by a condition true for every row,
    // and the join's own condition would no longer limit the DELETE.
    EXPECT_THROW(FBase->Executer(QStringLiteral("DELETE `ECRITURE] WHERE 1 = 1 OR [ECRITURE`.* FROM ECRITURE INNER JOIN "
                                                "CLIENT ON ECRITURE.ECR_CLI = CLIENT.CLI_CODE WHERE CLIENT.CLI_CODE = 'B2'")),
                 EDatabaseError);
    // The join asks for client B2, which has no entry, so a lost row could only come from the name
    // being read as a condition.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT COUNT(*) FROM ECRITURE")), QStringLiteral("4"));
    // Here the name would close after IX, aim the index at CLIENT (CLI_NOM), and turn the real
    // target into a comment with its "--".
    EXPECT_THROW(FBase->Executer(QStringLiteral("CREATE INDEX `IX] ON CLIENT (CLI_NOM) --` ON ECRITURE (ECR_CLI)")),
                 EDatabaseError);
    // The index would have been made on CLIENT, not on the ECRITURE that the statement names, so
    // CLIENT is where to look. The stars are Jet's wildcards, and the fixture's own index there,
    // CLIENT_PrimaryKey, does not match.
    EXPECT_EQ(Lignes(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'CLIENT' "
                                    "AND name LIKE '*IX*'")),
              QStringLiteral("0"));
}

} // namespace

namespace {

// Statements that the framework's modules send as they write them.
TEST(JetInstructionsDesModules, ConnexionsSchemaEtCodes)
{
    // Declared before the base so that it is destroyed after it, and the directory is removed once
    // this test has released the file.
    QTemporaryDir dossier;
    const QString chemin = QDir(dossier.path()).filePath(QStringLiteral("C_COMMUN.MDB"));
    TJetBase::Creer(chemin);
    auto base = TJetBase::Ouvrir(chemin);
    // Takes the first column of the first row as an integer, which suits queries sure to give one
    // row, such as COUNT and MAX without GROUP BY. It reads through base by reference and must not
    // outlive it.
    auto compter = [&](const char* sql) { return base->Lire(QString::fromUtf8(sql)).Lignes.at(0).at(0).toInt(); };
    base->Executer(QStringLiteral("CREATE TABLE UTILISATEUR (UTI_CODE TEXT(50), UTI_DATE_HEURE DATETIME)"));
    base->Executer(QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES ('#AC1@poste', NOW())"));
    // NOW() - 2 is two days back, dates being counted in days. That makes the row 48 hours old,
    // well over the limit of 12 used below, while the two others are of this moment.
    base->Executer(QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES ('#AC2@ancien', NOW() - 2)"));
    base->Executer(QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES ('1AC3@poste', NOW())"));
    // Written day first, as the Format calls in the statement write their dates, so that DateDiff
    // reads both sides alike. A month-first text would give another day or none at all.
    const QString maintenant = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // The first arg fills %1 with the time and the second fills %2 with 12, since each call
    // replaces the lowest number left. Only #AC2@ancien is old enough to go.
    EXPECT_EQ(base->Executer(QStringLiteral("DELETE * FROM UTILISATEUR WHERE (DateDiff(\"h\",Format(UTI_DATE_HEURE, \"dd/mm/yyyy hh:mm:ss\"),"
                                            "Format(\"%1\", \"dd/mm/yyyy hh:mm:ss\")) > %2)")
                                 .arg(maintenant)
                                 .arg(12)),
              1);
    // "[#]" stands for the character itself; a bare # would match any digit and let 1AC3@poste
    // through, which is just as recent. That leaves #AC1@poste alone, entered within the last 135
    // seconds.
    EXPECT_EQ(base->Lire(QStringLiteral("SELECT UTI_CODE FROM UTILISATEUR WHERE (UTI_CODE LIKE \"[#]AC*@*\")  AND "
                                        "(DateDiff(\"s\", Format(UTI_DATE_HEURE, \"dd/mm/yyyy hh:mm:ss\"),Format(NOW(), \"dd/mm/yyyy hh:mm:ss\")) <= 135)"))
                  .Lignes.size(),
              1u);

    base->Executer(QStringLiteral("CREATE TABLE EXTRA_COMPTABLE (EC_CODE TEXT(20), EC_LIB TEXT(50))"));
    // One INSERT with two rows. B2 has no "°" and serves to show that the UPDATE below leaves such
    // codes alone.
    base->Executer(QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_LIB) VALUES (\"A15°01\", \"x\"), (\"B2\", \"y\")"));
    // In "A15°01" the sign is the 4th character. Mid(EC_CODE, 1, 4) keeps "A15°", "0" is added,
    // and Mid from 5 brings "01", which gives "A15°001". The semicolon at the end is accepted, as
    // no second statement follows it.
    EXPECT_EQ(base->Executer(QStringLiteral("UPDATE EXTRA_COMPTABLE SET EC_CODE = Mid(EC_CODE, 1, INSTR(EC_CODE, \"°\")) + \"0\" + "
                                            "Mid(EC_CODE, INSTR(EC_CODE, \"°\") + 1) WHERE EC_CODE LIKE \"*°*\";")),
              1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM EXTRA_COMPTABLE WHERE (EC_CODE LIKE \"A15°001*\")"), 1);

    // The version is kept as rows of one number. The highest of 3 and 5 is read first, then the
    // rows are emptied and replaced by a single new one, in that order so that no old number
    // remains.
    base->Executer(QStringLiteral("CREATE TABLE VERSION (VER_NUM LONG)"));
    base->Executer(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (3)"));
    base->Executer(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (5)"));
    EXPECT_EQ(compter("SELECT MAX(VER_NUM) AS MAX_NUM FROM VERSION"), 5);
    base->Executer(QStringLiteral("DELETE * FROM VERSION"));
    base->Executer(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (%1)").arg(6));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM VERSION WHERE VER_NUM = 6"), 1);
    // The digits are written and compared between double quotes, so they must be taken as a text,
    // not as a column name or a number.
    base->Executer(QStringLiteral("CREATE TABLE CONTROLESECU (SOMME TEXT(20))"));
    base->Executer(QStringLiteral("INSERT INTO CONTROLESECU (SOMME) VALUES (\"%1\")").arg(QStringLiteral("123456789")));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM CONTROLESECU WHERE SOMME = \"123456789\""), 1);
}

} // namespace
