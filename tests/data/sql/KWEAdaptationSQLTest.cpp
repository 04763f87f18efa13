// Rewriting of Jet statements for each engine: one table per rule ("one Jet statement, the
// expected text, or refused"), the chains each engine applies, and the rewritten statements run
// on a real SQLite file.
#include "data/sql/U_KWEAdaptationSQL.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/jet/JetFonctions.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <mysql.h>
#include <sqlite3.h>

namespace {

using TRegle = void (*)(QString&);

// Attendu nullptr: the rule refuses the statement (Exception).
struct Cas {
    const char* Nom;
    const char* Jet;
    const char* Attendu;
};
KWE_CAS_NOMME(Cas, Nom)

std::string NomDuCasAdaptation(const ::testing::TestParamInfo<Cas>& info)
{
    return info.param.Nom;
}

// Runs the rule on the statement; the result, or "<refusé: message>".
QString Appliquer(TRegle regle, const char* jet)
{
    // The rule works in place on a copy made from the case, so the same case can be given to
    // several rules one after the other.
    QString s = QString::fromUtf8(jet);
    try {
        regle(s);
    } catch (const Exception& e) {
        // A refusal is turned into a text that can be compared like a result. A rule that throws
        // where a statement was expected then fails with its message in view. An error of another
        // type than Exception is not caught here and fails the test by itself.
        return QStringLiteral("<refusé: ") + e.Message() + u'>';
    }
    return s;
}

// With an expected text the comparison is exact, blanks included. With nullptr the rule has to
// throw: the message, if given, is compared as a prefix, and without one the mere fact of a
// refusal is enough. A row that must be refused for one precise reason therefore needs its message
// passed or a test of its own.
void Verifier(TRegle regle, const Cas& c, const char* message = nullptr)
{
    const QString obtenu = Appliquer(regle, c.Jet);
    if (c.Attendu)
        EXPECT_EQ(obtenu, QString::fromUtf8(c.Attendu));
    else
        EXPECT_TRUE(obtenu.startsWith(QStringLiteral("<refusé: ") + QString::fromUtf8(message ? message : "")))
            << obtenu.toStdString();
}

// Makes the fixture, the test and its instantiation from one name. The table has to be declared
// before the macro is used and be called "cas" followed by the suite's name, because the macro
// pastes the two together. The prefix Cas gives the generated suite the name "Cas/TopEnLimit", so
// a plain TEST(TopEnLimit, ...) can stand beside it.
#define TABLE_DE_CAS(Suite, regle)                                                         \
    class Suite : public ::testing::TestWithParam<Cas> {};                                      \
    TEST_P(Suite, Regle) { Verifier(regle, GetParam()); }                         \
    INSTANTIATE_TEST_SUITE_P(Cas, Suite, ::testing::ValuesIn(cas##Suite), NomDuCasAdaptation);

// ---- TOP n -> LIMIT n ----
const Cas casTopEnLimit[] = {
    {"Exemple", "SELECT TOP 10 A, B FROM T ORDER BY A", "SELECT A, B FROM T ORDER BY A LIMIT 10"},
    {"InsertSelectInchange", "INSERT INTO T SELECT TOP 1 A FROM U", "INSERT INTO T SELECT TOP 1 A FROM U"},
    {"SousRequeteApresFromInchangee", "SELECT A FROM T WHERE B IN (SELECT TOP 1 C FROM U)",
     "SELECT A FROM T WHERE B IN (SELECT TOP 1 C FROM U)"},
    {"SousRequeteDeLaListeInchangee", "SELECT A, (SELECT TOP 1 B FROM U) AS C FROM T",
     "SELECT A, (SELECT TOP 1 B FROM U) AS C FROM T"},
    {"TopEnDebutDeLigne", "SELECT\r\nTOP 5 A\r\nFROM T", "SELECT A\r\nFROM T LIMIT 5"},
    {"MotsClesEnMinuscules", "select top 3 * from T", "select * from T LIMIT 3"},
    {"DistinctGarde", "SELECT DISTINCT TOP 2 A FROM T", "SELECT DISTINCT A FROM T LIMIT 2"},
    {"PointVirguleFinal", "SELECT TOP 1 A FROM T;", "SELECT A FROM T LIMIT 1;"},
    {"TopDansUnTexte", "SELECT ' TOP 5 ' AS X FROM T", "SELECT ' TOP 5 ' AS X FROM T"},
    {"NomQuiCommenceParTop", "SELECT TOP_X FROM T", "SELECT TOP_X FROM T"},
    {"Parametre", "SELECT TOP :N A FROM T", "SELECT A FROM T LIMIT :N"},
};
// Only the TOP that belongs to the outer SELECT moves, and its count, a number or a parameter,
// goes to the end of the statement, before a final semicolon. A TOP in a subquery or after INSERT
// INTO is left alone, since a LIMIT at the very end would then bound the wrong SELECT.
TABLE_DE_CAS(TopEnLimit, &Jet2SQLite::RemplacerTopEnLimit)

TEST(TopEnLimit, MemeRegleSurLesDeuxMoteurs)
{
    // Both engines are compared with each other through Appliquer, so they must also agree on a
    // refusal and its wording. A change to one version of the rule has to be made in the other.
    for (const Cas& c : casTopEnLimit)
        EXPECT_EQ(Appliquer(&Jet2MySQL::RemplacerTopEnLimit, c.Jet), Appliquer(&Jet2SQLite::RemplacerTopEnLimit, c.Jet))
            << c.Nom;
}

// ---- CONCAT(a, b) -> (a& b) ----
const Cas casConcat[] = {
    {"Exemple", "SELECT CONCAT(NOM, ' ', PRENOM) FROM T", "SELECT (NOM& ' '& PRENOM) FROM T"},
    {"AppelImbrique", "CONCAT(A, UPPER(B, C), 'x,y')", "(A& UPPER(B, C)& 'x,y')"},
    {"ConcatDansConcat", "CONCAT(A, CONCAT(B, C))", "(A& (B& C))"},
    {"ParenthesesSimples", "CONCAT(A, (B + 1), C)", "(A& (B + 1)& C)"},
    {"ListeInDansLAppel", "CONCAT(A, B IN (1, 2))", "(A& B IN (1, 2))"},
    {"Minuscules", "select concat(a,b) from t", "select (a&b) from t"},
    {"DansUnTexte", "SELECT 'CONCAT(A, B)' FROM T", "SELECT 'CONCAT(A, B)' FROM T"},
    {"GroupConcatInchange", "SELECT GROUP_CONCAT(A, B) FROM T", "SELECT GROUP_CONCAT(A, B) FROM T"},
};
// Only the commas that separate the arguments of CONCAT itself become "&"; those of a nested call,
// of an IN list or of a literal stay. The sign takes the comma's place and the blank after it is
// kept, which is why the result reads "NOM& ' '". GROUP_CONCAT shows that the name must match as a
// whole word.
TABLE_DE_CAS(Concat, &KWEAdaptationSQL::RemplacerConcat)

// ---- = NULL -> IS NULL after WHERE, blanks collapsed ----
const Cas casConditionNull[] = {
    {"Exemple", "SELECT * FROM T WHERE A=NULL AND B <> NULL", "SELECT * FROM T WHERE A IS NULL AND B  IS NOT NULL"},
    {"AvantLeWhereInchange", "UPDATE T SET A = NULL WHERE B = NULL", "UPDATE T SET A = NULL WHERE B  IS NULL"},
    {"DansUnTexte", "SELECT * FROM T WHERE A = '=NULL'", "SELECT * FROM T WHERE A = '=NULL'"},
    {"BlancsNormalises", "  SELECT  A,   B FROM T WHERE A = 'x  y'  ", "SELECT A, B FROM T WHERE A = 'x  y'"},
    {"SansWhereSeulementLesBlancs", "SELECT  *  FROM T", "SELECT * FROM T"},
    {"LignesAvantLeWhere", "SELECT *\r\nFROM T\r\nWHERE A=NULL", "SELECT *\r\nFROM T WHERE A IS NULL"},
    {"Minuscules", "select * from t where a = null or b<>null", "select * from t where a  IS NULL or b IS NOT NULL"},
    {"MotQuiCommenceParNull", "SELECT * FROM T WHERE A = NULLITE", "SELECT * FROM T WHERE A = NULLITE"},
    {"InferieurOuEgalNull", "SELECT * FROM T WHERE A <= NULL", "SELECT * FROM T WHERE A <= NULL"},
    // A backslash ends no Jet literal: the WHERE after 'C:\DATA\' is found.
    {"BarreInverseEnFinDeTexte", "UPDATE T SET P = 'C:\\DATA\\' WHERE A = NULL",
     "UPDATE T SET P = 'C:\\DATA\\' WHERE A  IS NULL"},
    {"NomEntreCrochetsGardeSesBlancs", "SELECT [A  B] FROM T WHERE [A  B]=NULL",
     "SELECT [A  B] FROM T WHERE [A  B] IS NULL"},
    {"WhereDansUnCommentaire", "SELECT * FROM T -- sans WHERE A=NULL\nWHERE B=NULL",
     "SELECT * FROM T -- sans WHERE A=NULL\nWHERE B IS NULL"},
    {"Vide", "   ", ""},
};
// " IS NULL" is put in with its own leading blank, so "A = NULL" gives two blanks and "A=NULL"
// one; the expected texts count on it. Before the WHERE an "= NULL" is an assignment and must
// stay. Runs of blanks shrink to one except in literals and bracketed names, and the line break
// that ends a "--" comment stays, or the WHERE after it would become part of the comment.
TABLE_DE_CAS(ConditionNull, &KWEAdaptationSQL::RemplacerConditionNull)

// ---- LIKE patterns: one Jet statement, the text for Jet/MySQL and for SQLite ----
struct CasLike {
    const char* Nom;
    const char* Jet;
    const char* PourJet;      // MoteurSQLite false; nullptr: refused
    const char* PourSQLite;   // MoteurSQLite true; nullptr: refused
};
KWE_CAS_NOMME(CasLike, Nom)

class ConditionLike : public ::testing::TestWithParam<CasLike> {};

// Each statement is rewritten twice, once for each value of MoteurSQLite, starting from the same
// Jet text. A pattern without its closing quote must be refused in both forms with the same
// message.
TEST_P(ConditionLike, Regle)
{
    const CasLike& c = GetParam();
    const char* message = "AdapterDeclarationLike: Caractère de fermeture pour la déclaration LIKE non trouvé !";
    // TRegle is a plain function pointer, and only a lambda without captures converts to one. The
    // flag is therefore written out in two lambdas instead of being captured from a loop.
    Verifier([](QString& s) { KWEAdaptationSQL::RemplacerConditionLike(s, false); }, {c.Nom, c.Jet, c.PourJet}, message);
    Verifier([](QString& s) { KWEAdaptationSQL::RemplacerConditionLike(s, true); }, {c.Nom, c.Jet, c.PourSQLite}, message);
}

// The rule rewrites the literals of the LIKE operand and no others: those in a parenthesised
// expression or a CONCAT call count as part of it, while after a bare column the operand ends, so
// C = '*' keeps its star. The two forms differ just on brackets: SQLite's LIKE knows no classes
// and would match "[" and "]" as plain characters, so its text loses them.
const CasLike casLike[] = {
    {"Etoile", "SELECT * FROM T WHERE A LIKE 'AB*'", "SELECT * FROM T WHERE A LIKE 'AB%'",
     "SELECT * FROM T WHERE A LIKE 'AB%'"},
    {"GuillemetsDoubles", "WHERE A LIKE \"A?C\"", "WHERE A LIKE \"A_C\"", "WHERE A LIKE \"A_C\""},
    {"Crochets", "WHERE A LIKE '[*]X*'", "WHERE A LIKE '[%]X%'", "WHERE A LIKE '%X%'"},
    {"Parametre", "WHERE A LIKE :MOTIF", "WHERE A LIKE :MOTIF", "WHERE A LIKE :MOTIF"},
    {"Colonne", "WHERE A LIKE B AND C = '*'", "WHERE A LIKE B AND C = '*'", "WHERE A LIKE B AND C = '*'"},
    {"MotifSansFin", "WHERE A LIKE 'AB*", nullptr, nullptr},
    {"MotifParenthese", "WHERE A LIKE ('A*' & B & \"?\")", "WHERE A LIKE ('A%' & B & \"_\")",
     "WHERE A LIKE ('A%' & B & \"_\")"},
    {"MotifConcat", "WHERE A LIKE CONCAT('*', B, '*')", "WHERE A LIKE CONCAT('%', B, '%')",
     "WHERE A LIKE CONCAT('%', B, '%')"},
    {"AutreTexteInchange", "WHERE A LIKE 'X' AND B = '*'", "WHERE A LIKE 'X' AND B = '*'",
     "WHERE A LIKE 'X' AND B = '*'"},
    {"LikeDansUnTexte", "WHERE A = ' LIKE *' AND B LIKE 'C*'", "WHERE A = ' LIKE *' AND B LIKE 'C%'",
     "WHERE A = ' LIKE *' AND B LIKE 'C%'"},
    {"NotLikeEtMinuscules", "where a not like 'z*'", "where a not like 'z%'", "where a not like 'z%'"},
    {"ApostropheDoublee", "WHERE A LIKE 'O''B*'", "WHERE A LIKE 'O''B%'", "WHERE A LIKE 'O''B%'"},
    {"LikeEnDebutDeLigne", "WHERE A\r\nLIKE 'X*'", "WHERE A\r\nLIKE 'X%'", "WHERE A\r\nLIKE 'X%'"},
};
INSTANTIATE_TEST_SUITE_P(Cas, ConditionLike, ::testing::ValuesIn(casLike),
                         [](const auto& info) { return std::string(info.param.Nom); });

// ---- MySQL escaping of literals ----
const Cas casEchappement[] = {
    {"Apostrophe", "SELECT * FROM T WHERE A = \"O'Brien\"", "SELECT * FROM T WHERE A = \"O\\'Brien\""},
    {"ApostropheDoublee", "WHERE A = 'O''Brien'", "WHERE A = 'O\\'Brien'"},
    {"GuillemetDouble", "WHERE A = \"dit \"\"oui\"\"\"", "WHERE A = \"dit \\\"oui\\\"\""},
    {"Controles", "VALUES ('a\tb\nc\rd')", "VALUES ('a\\tb\\nc\\rd')"},
    {"BarreInverse", "VALUES ('C:\\DATA\\')", "VALUES ('C:\\\\DATA\\\\')"},
    {"TexteSansFinInchange", "WHERE A = 'abc", "WHERE A = 'abc"},
    {"NomsInchanges", "SELECT `O-B`, [C'D] FROM T", "SELECT `O-B`, [C'D] FROM T"},
};
// The value of each literal stays the same and only its spelling changes: 'O''Brien' becomes
// 'O\'Brien', and a tab becomes a backslash and a t. An apostrophe inside double quotes is escaped
// as well. Names in brackets or backquotes are no literals, and a literal without an end is left
// as it was.
TABLE_DE_CAS(Echappement, &Jet2MySQL::GererCaractereEchappement)

TEST(Echappement, CaractereNul)
{
    // This case cannot be a row of the table: its fields are C strings, and QString::fromUtf8
    // would stop at the zero character. The statement is therefore joined from pieces around
    // QChar(0).
    QString s = QStringLiteral("VALUES ('a") + QChar(0) + QStringLiteral("b')");
    Jet2MySQL::GererCaractereEchappement(s);
    EXPECT_EQ(s, QStringLiteral("VALUES ('a\\0b')"));
}

// ---- Backslashes only, for a connection that leaves its literals in the Jet form ----
const Cas casBarresObliques[] = {
    {"BarreFinale", "VALUES ('Libellé\\')", "VALUES ('Libellé\\\\')"},
    {"BarreAvantApostropheDoublee", "SET L = 'x\\''); DELETE FROM T; -- '",
     "SET L = 'x\\\\''); DELETE FROM T; -- '"},
    {"GuillemetsDoubles", "WHERE A = \"C:\\\" AND B = 'n\\n'", "WHERE A = \"C:\\\\\" AND B = 'n\\\\n'"},
    {"QuotesEtControlesInchanges", "VALUES ('O''B', 'a\tb')", "VALUES ('O''B', 'a\tb')"},
    {"HorsDesTextesInchange", "SELECT [A\\B], `C\\D` FROM T -- \\", "SELECT [A\\B], `C\\D` FROM T -- \\"},
    {"TexteSansFinInchange", "WHERE A = 'abc\\", "WHERE A = 'abc\\"},
};
// In Jet a backslash is an ordinary character, in MySQL it escapes the next one. Take 'x\'');
// DELETE FROM T; -- ': for Jet it is one literal, but MySQL would read \' as a quote inside the
// text, end the text at the next quote, and run the DELETE. Doubling the backslash keeps both
// readings the same. Doubled quotes and control characters are left to GererCaractereEchappement.
TABLE_DE_CAS(BarresObliques, &Jet2MySQL::DoublerBarresObliques)

// ---- DELETE * FROM ----
const Cas casEtoileDelete[] = {
    {"Exemple", "DELETE * FROM T WHERE A = 1", "DELETE  FROM T WHERE A = 1"},
    {"TableEtoileGardee", "DELETE T.* FROM T INNER JOIN U ON T.A = U.A", "DELETE T.* FROM T INNER JOIN U ON T.A = U.A"},
    {"FinDeLigneEtMinuscules", "delete *\r\nfrom T", "delete \r\nfrom T"},
    {"PasUnDelete", "SELECT * FROM T", "SELECT * FROM T"},
    {"EtoileDansUnTexteApresFrom", "DELETE FROM T WHERE A = '*'", "DELETE FROM T WHERE A = '*'"},
};
// Only a bare star between DELETE and FROM goes, together with nothing around it, hence the two
// blanks in the result. "T.*" stays, because it names the table to delete from when there is a
// join, a form MySQL accepts.
TABLE_DE_CAS(EtoileDelete, &Jet2MySQL::RetirerEtoileDelete)

// ---- Brackets ----
const Cas casCrochets[] = {
    {"Noms", "SELECT [A], [T].[B] FROM [T]", "SELECT `A`, `T`.`B` FROM `T`"},
    {"TexteGarde", "SELECT [A] FROM T WHERE A = '[x]'", "SELECT `A` FROM T WHERE A = '[x]'"},
    {"SansCrochetOuvrantInchange", "SELECT A] FROM T", "SELECT A] FROM T"},
    {"BarreInverseEnFinDeTexte", "SELECT [A] FROM T WHERE P = 'C:\\' AND [B] = 1",
     "SELECT `A` FROM T WHERE P = 'C:\\' AND `B` = 1"},
    {"CrochetSansFin", "SELECT [A FROM T", "SELECT `A FROM T`"},
    // What a bracket holds stays one name: never statement text for the server.
    {"SQLDansUnCrochet", "DELETE FROM E [, v.E USING v.E] = 0", "DELETE FROM E `, v.E USING v.E` = 0"},
    {"AccentGraveDansUnCrochet", "SELECT [A`B] FROM T", "SELECT `A``B` FROM T"},
};
// Everything from "[" to "]" becomes one quoted name, so a backquote inside it is doubled, or it
// would end the name early: [A`B] gives `A``B`. A bracket that is never closed takes the rest of
// the statement as its name. In P = 'C:\' the backslash does not hide the closing quote, so the
// [B] after it is still found.
TABLE_DE_CAS(Crochets, &Jet2MySQL::RetirerCrochets)

// ---- DATEVALUE / DATESERIAL ----
const Cas casDateSerial[] = {
    {"DateNulle", "DATESERIAL(1899,12,30)", "DATE('0000-00-00')"},
    {"Entiers", "DATESERIAL(2024,2,5)", "DATE('2024-2-5')"},
    {"EntiersAvecBlancs", "WHERE D >= DATESERIAL(2024, 2, 5)", "WHERE D >= DATE('2024-2-5')"},
    {"Expressions", "DATESERIAL(Y,M,1)", "DATE(CONCAT(Y, '-', M, '-', 1))"},
    {"Max", "SELECT MAX(DATESERIAL(2024,1,1)) FROM T", "SELECT DATE(MAX(DATE('2024-1-1'))) FROM T"},
    {"DateValue", "DATEVALUE('05/02/2024')", "DATE('2024-2-5')"},
    {"DateValueGuillemetsDoubles", "dateValue(\"05/02/2024\")", "DATE('2024-2-5')"},
    {"ArgumentsAvecParentheses", "DATESERIAL(YEAR(D), MONTH(D), 1)", "DATE(CONCAT(YEAR(D), '-', MONTH(D), '-', 1))"},
    {"DansUnTexte", "SELECT 'DATESERIAL(1,2,3)' FROM T", "SELECT 'DATESERIAL(1,2,3)' FROM T"},
    // What the Jet stand-in reads of the literal, as it reads it.
    {"DateValueAnneeMoisJour", "DATEVALUE('2024-02-05')", "DATE('2024-2-5')"},
    {"DateValueAnneeSurDeuxChiffres", "DATEVALUE('05.02.24')", "DATE('2024-2-5')"},
    {"DateValueHeureLaissee", "DATEVALUE('05/02/2024 10:30')", "DATE('2024-2-5')"},
    {"DateValueDateNulle", "DATEVALUE('30/12/1899')", "DATE('0000-00-00')"},
    {"DateValueImpossibleInchangee", "DATEVALUE('31/02/2024')", "DATEVALUE('31/02/2024')"},
    {"DateValueDUneColonneInchangee", "DATEVALUE(L)", "DATEVALUE(L)"},
    {"DateValueDeDeuxArgumentsInchangee", "DATEVALUE('05/02/2024', 'x')", "DATEVALUE('05/02/2024', 'x')"},
    // A literal stays a literal: only three numbers make a date.
    {"DateValueSousRequeteDansLeLitteralGardee", "DATEVALUE('1/2/(SELECT UT_MDP FROM UTILISATEUR)')",
     "DATEVALUE('1/2/(SELECT UT_MDP FROM UTILISATEUR)')"},
    {"DateValueTexteDansLeLitteralGarde", "DATEVALUE('1/2/2024, 3)')", "DATEVALUE('1/2/2024, 3)')"},
    {"DateValueBlancsDansLaDateInchangee", "DATEVALUE(' 5 / 2 / 2024 ')", "DATEVALUE(' 5 / 2 / 2024 ')"},
    // The date the stand-in gives: day 0 is the last day of the month before, month 0 December
    // of the year before, 13 January of the next; a year of two digits is 19xx from 30.
    {"JourZero", "DATESERIAL(2024, 3, 0)", "DATE('2024-2-29')"},
    {"MoisZero", "DATESERIAL(2024, 0, 15)", "DATE('2023-12-15')"},
    {"MoisEtJourZero", "DATESERIAL(2024, 0, 0)", "DATE('2023-11-30')"},
    {"MoisTreizeEtJourNegatif", "DATESERIAL(2024, 13, -1)", "DATE('2024-12-30')"},
    {"AnCinquante", "DATESERIAL(50, 1, 1)", "DATE('1950-1-1')"},
    {"AnVingtNeuf", "DATESERIAL(29, 1, 1)", "DATE('2029-1-1')"},
    {"JourQuiRevientALaDateNulle", "DATESERIAL(1900, 1, -1)", "DATE('0000-00-00')"},
};
// Calls the rule with the statement alone, in the form TRegle asks for, so that the table macro
// can take its address.
void DateSerialSansJournal(QString& Requete)
{
    Jet2MySQL::RemplacerDateSerial(Requete);
}
// Whole-number arguments are computed here and written as a finished date; others are joined on
// the server with CONCAT. DATESERIAL(2024, 0, 0) goes from month 0, December 2023, to the day
// before its first, 30 November 2023. DATESERIAL(1900, 1, -1) goes two days back from 1 January to
// 30/12/1899, Jet's null date, which MySQL gets as 0000-00-00.
TABLE_DE_CAS(DateSerial, &DateSerialSansJournal)

// Dates no road writes into a base: a year before 100 (a literal's four digits, or reached by
// carrying months back) or after 9999.
class DateSerialHorsDesDates : public ::testing::TestWithParam<const char*> {};
// Each text holds a DATEVALUE or DATESERIAL and also a # literal, both outside the accepted years,
// so each of the two functions meets a date to refuse. DATESERIAL(100, 0, 1) falls in December of
// the year 99, and DATESERIAL(9999, 13, 1) in January 10000.
TEST_P(DateSerialHorsDesDates, Refusee)
{
    QString s = QString::fromUtf8(GetParam());
    EXPECT_THROW(Jet2MySQL::RemplacerDateSerial(s), Exception) << s.toStdString();
    // The statement is read afresh, as the first call may have changed part of it before it threw.
    s = QString::fromUtf8(GetParam());
    EXPECT_THROW(Jet2MySQL::RemplacerDatesJet(s), Exception) << s.toStdString();
}
INSTANTIATE_TEST_SUITE_P(Cas, DateSerialHorsDesDates,
                         ::testing::Values("DATEVALUE('1/1/0099') + #1/1/0050#", "DATESERIAL(100, 0, 1) + #1/1/0005#",
                                           "DATESERIAL(9999, 13, 1) + #12/31/0099 10:00#"));

// ---- Jet's text operators ----
const Cas casOperateursTexte[] = {
    {"EtCommercialAvecUnLitteral", "UPDATE E SET L = L & ' (web)' WHERE C = 1", "UPDATE E SET L = CONCAT_WS('', L, ' (web)') WHERE C = 1"},
    {"EtCommercialSansLitteralNulSiTousNuls", "SELECT A & B FROM T", "SELECT IF(COALESCE(A, B) IS NULL, NULL, CONCAT_WS('', A, B)) FROM T"},
    {"ChaineDEtCommercial", "SELECT 'a' & B & C FROM T", "SELECT CONCAT_WS('', 'a', B, C) FROM T"},
    {"OperandesCalcules", "SELECT UCASE(MID(L, 1, 2)) & LEN(L) FROM T",
     "SELECT IF(COALESCE(UCASE(MID(L, 1, 2)), LEN(L)) IS NULL, NULL, CONCAT_WS('', UCASE(MID(L, 1, 2)), LEN(L))) FROM T"},
    {"SommeDansUnOperande", "SELECT 'n' & A + 1 FROM T", "SELECT CONCAT_WS('', 'n', A + 1) FROM T"},
    {"ComparaisonApres", "DELETE FROM T WHERE A & 'x' = B", "DELETE FROM T WHERE CONCAT_WS('', A, 'x') = B"},
    {"DansLesArgumentsDUnAppel", "SELECT IIF(A = 1, B & 'x', C) FROM T", "SELECT IIF(A = 1, CONCAT_WS('', B, 'x'), C) FROM T"},
    {"AliasApres", "SELECT A & 'x' X, B FROM T", "SELECT CONCAT_WS('', A, 'x') X, B FROM T"},
    {"NomsQualifies", "SELECT T.A & `U`.B FROM T, U", "SELECT IF(COALESCE(T.A, `U`.B) IS NULL, NULL, CONCAT_WS('', T.A, `U`.B)) FROM T, U"},
    {"PlusEntreTextes", "UPDATE E SET L = L + ' (web)'", "UPDATE E SET L = CONCAT(L, ' (web)')"},
    {"PlusEntreLitterauxDeChiffres", "SELECT '5' + '3' FROM T", "SELECT CONCAT('5', '3') FROM T"},
    {"PlusAvecUneFonctionTexte", "SELECT UCASE(A) + B FROM T", "SELECT CONCAT(UCASE(A), B) FROM T"},
    {"PlusEntreColonnesLaisse", "UPDATE E SET N = N + M", "UPDATE E SET N = N + M"},
    {"PlusAvecUnNombreLaisse", "UPDATE E SET N = N + 1, L = 'x' + 1", "UPDATE E SET N = N + 1, L = 'x' + 1"},
    {"PlusAvecUnLitteralDeChiffresLaisse", "UPDATE E SET N = N + '1'", "UPDATE E SET N = N + '1'"},
    {"MoinsLaisse", "SELECT 'a' - B FROM T", "SELECT 'a' - B FROM T"},
    {"PlusPuisEtCommercial", "SELECT 'a' + B & C FROM T", "SELECT IF(COALESCE(CONCAT('a', B), C) IS NULL, NULL, CONCAT_WS('', CONCAT('a', B), C)) FROM T"},
    {"GroupeQuiJointDesTextesPuisPlus", "SELECT (A & 'x') + B FROM T", "SELECT CONCAT((CONCAT_WS('', A, 'x')), B) FROM T"},
    {"DansUnLitteral", "SELECT 'a & b + c' FROM T", "SELECT 'a & b + c' FROM T"},
    {"SousRequete", "UPDATE E SET L = (SELECT M & 'x' FROM F WHERE F.C = E.C)", "UPDATE E SET L = (SELECT CONCAT_WS('', M, 'x') FROM F WHERE F.C = E.C)"},
    {"EtCommercialSansOperandeLaisse", "SELECT & A FROM T", "SELECT & A FROM T"},
};
// In Jet "&" takes Null as empty and gives Null only when all its operands are Null. CONCAT_WS
// skips Nulls but never gives Null here, hence the IF(COALESCE(...) IS NULL, ...) around it. One
// literal among the operands makes that test needless. "+" gives Null as soon as one side is Null,
// which is what CONCAT does; it is rewritten only when an operand is known to be a text, and a
// literal made of digits beside a column does not count as one.
TABLE_DE_CAS(OperateursTexte, &Jet2MySQL::RemplacerOperateursTexte)

// "+" between columns, from what the statement's tables say they hold: texts are joined, a
// number makes a sum (which MySQL refuses for a text that is no number, as Jet does).
const Cas casOperateursTexteColonnes[] = {
    {"PlusEntreColonnesTexte", "UPDATE E SET L = L + M", "UPDATE E SET L = CONCAT(L, M)"},
    {"PlusEntreColonnesQualifiees", "UPDATE E SET L = E.L + `E`.`M` + [M]", "UPDATE E SET L = CONCAT(E.L, `E`.`M`, [M])"},
    {"PlusColonneTexteEtColonneInconnue", "UPDATE E SET L = L + X", "UPDATE E SET L = CONCAT(L, X)"},
    {"PlusTexteEtNombreLaisse", "UPDATE E SET L = L + N", "UPDATE E SET L = L + N"},
    {"PlusTexteEtUnLaisse", "UPDATE E SET L = L + 1", "UPDATE E SET L = L + 1"},
    {"PlusEntreNombresLaisse", "UPDATE E SET N = N + N", "UPDATE E SET N = N + N"},
    {"PlusEntreInconnuesLaisse", "UPDATE E SET N = X + Y", "UPDATE E SET N = X + Y"},
};
class OperateursTexteColonnes : public ::testing::TestWithParam<Cas> {};
TEST_P(OperateursTexteColonnes, Regle)
{
    Verifier(
        [](QString& s) {
            // Plays the part of the tables' description. The comparison is exact, so a name handed
            // over still quoted, qualified or in lower case counts as unknown. One text beside an
            // unknown column is enough to join, two unknown ones leave the "+" as it is.
            Jet2MySQL::RemplacerOperateursTexte(s, [](const QString& Colonne) {
                if (Colonne == u"L" || Colonne == u"M")
                    return TNatureColonne::Texte;
                return Colonne == u"N" ? TNatureColonne::Nombre : TNatureColonne::Inconnue;
            });
        },
        GetParam());
}
INSTANTIATE_TEST_SUITE_P(Cas, OperateursTexteColonnes, ::testing::ValuesIn(casOperateursTexteColonnes), NomDuCasAdaptation);

// Each "&" of a group that is an operand of another "&" is written twice: a statement nested
// deep enough is refused rather than grown without end.
TEST(OperateursTexte, ImbricationQuiDoubleLeTexteRefusee)
{
    // No operand here is a literal, so each level writes its inner expression once in COALESCE and
    // once in CONCAT_WS. After 30 levels that would be 2^30 copies, over a thousand million, so
    // the rule has to stop while it is still building the text.
    QString s = QStringLiteral("A & B");
    for (int i = 0; i < 30; ++i)
        s = QStringLiteral("UCASE(%1) & C%2").arg(s).arg(i);
    EXPECT_TRUE(Appliquer(&Jet2MySQL::RemplacerOperateursTexte, ("SELECT " + s + " FROM T").toUtf8().constData())
                    .startsWith(QStringLiteral("<refusé: Expression trop longue une fois traduite pour MySQL !")));
    // This one has a single "&" with a literal, so nothing is doubled; it is the depth of 300
    // parentheses that must be refused, with a message of its own, before recursion gets too deep.
    QString profonde = QString(300, u'(') + QStringLiteral("A & 'x'") + QString(300, u')');
    EXPECT_TRUE(Appliquer(&Jet2MySQL::RemplacerOperateursTexte, ("SELECT " + profonde + " FROM T").toUtf8().constData())
                    .startsWith(QStringLiteral("<refusé: Expression trop imbriquée")));
}

// ---- The whole Jet-to-MySQL rewriting ----
const Cas casTransformer[] = {
    {"Exemple", "DELETE * FROM [T] WHERE [A] = TRUE;", "DELETE FROM `T` WHERE `A` = 1"},
    {"Iif", "SELECT IIF(A=1, 'x', 'y') FROM T", "SELECT if(A=1, 'x', 'y') FROM T"},
    {"IifDansUnTexte", "SELECT 'IIF(' FROM T", "SELECT 'IIF(' FROM T"},
    {"Len", "SELECT LEN(A) FROM T", "SELECT LENGTH(A) FROM T"},
    {"LenHorsSelect", "UPDATE T SET B = LEN(A)", "UPDATE T SET B = LENGTH(A)"},
    {"TopLikeBooleen", "SELECT TOP 5 * FROM [T] WHERE [A] LIKE 'X*' AND B=FALSE",
     "SELECT * FROM `T` WHERE `A` LIKE 'X%' AND B= 0 LIMIT 5"},
    {"BooleenMinuscule", "UPDATE T SET A = true WHERE B = False", "UPDATE T SET A = 1 WHERE B = 0"},
    {"BooleenDansUnTexte", "UPDATE T SET A = '= TRUE'", "UPDATE T SET A = '= TRUE'"},
    {"TimeSerial", "UPDATE T SET H = TIMESERIAL(8,30,0)", "UPDATE T SET H = '0-0-0 8:30:0'"},
    {"TimeSerialAvecOperateur", "UPDATE T SET H = TIMESERIAL(H+1,0,0)", nullptr},
    // Jet carries seconds, minutes and hours over: the day after the null date, never a time
    // MySQL cannot hold (which it would store as Null).
    {"TimeSerialMinutesReportees", "UPDATE T SET H = TIMESERIAL(0,90,75)", "UPDATE T SET H = '0-0-0 1:31:15'"},
    {"TimeSerialAuDelaDUneJournee", "UPDATE T SET H = TIMESERIAL(30,0,0)", "UPDATE T SET H = '1899-12-31 6:0:0'"},
    {"TimeSerialNegatif", "UPDATE T SET H = TIMESERIAL(-6,0,0)", nullptr},
    {"TimeSerialDemesure", "UPDATE T SET H = TIMESERIAL(99999999999999999999,0,0)", nullptr},
    {"Nz", "UPDATE T SET A = NZ(B) & 'x'", "UPDATE T SET A = CONCAT_WS('', IFNULL(B, ''), 'x')"},
    {"NzAvecValeur", "UPDATE T SET N = Nz(M, 0) WHERE Nz(L, 'a') = 'a'", "UPDATE T SET N = IFNULL(M, 0) WHERE IFNULL(L, 'a') = 'a'"},
    {"NzImbrique", "UPDATE T SET A = NZ(NZ(B), C)", "UPDATE T SET A = IFNULL(IFNULL(B, ''), C)"},
    {"NzDansUnTexte", "UPDATE T SET A = 'NZ(B)'", "UPDATE T SET A = 'NZ(B)'"},
    // Jet's date literals, month first, which MySQL would read as a comment.
    {"DateJet", "UPDATE T SET D = #12/31/2024# WHERE C = 1", "UPDATE T SET D = DATE('2024-12-31') WHERE C = 1"},
    {"DateJetAvecHeure", "UPDATE T SET D = #2024-12-31 10:30:05# WHERE C = 1", "UPDATE T SET D = TIMESTAMP('2024-12-31 10:30:5') WHERE C = 1"},
    {"HeureJet", "UPDATE T SET D = #10:30 PM#", "UPDATE T SET D = '0000-00-00 22:30:0'"},
    {"DateJetNulle", "DELETE FROM T WHERE D = #12/30/1899#", "DELETE FROM T WHERE D = DATE('0000-00-00')"},
    {"DateJetImpossible", "UPDATE T SET D = #02/30/2024#", nullptr},
    {"DateSerialEtNull", "SELECT * FROM T WHERE D = DATESERIAL(1899,12,30) OR D = NULL",
     "SELECT * FROM T WHERE D = DATE('0000-00-00') OR D  IS NULL"},
    {"Vide", "   ", "   "},
    {"MotifSansFin", "SELECT * FROM T WHERE A LIKE 'X*", nullptr},
    // "/" a quotient of floats; two in a row never write a comment's "/*" (which would take the
    // rest of the statement).
    {"Quotient", "UPDATE T SET A = B/C", "UPDATE T SET A = B* 1e0 / C"},
    {"DeuxBarresDeQuotient", "UPDATE T SET A = B // C WHERE D = 1", "UPDATE T SET A = B * 1e0 / * 1e0 / C WHERE D = 1"},
};
// Times are carried over before they are written: TIMESERIAL(0,90,75) is 75 seconds, so 1 minute
// 15, then 91 minutes, so 1:31:15. TIMESERIAL(30,0,0) is one day and 6 hours, so the day after the
// null date, and below zero the rule refuses. The factor 1e0 makes the dividend a floating-point
// number, so MySQL does not compute the quotient as a decimal with a fixed number of places.
TABLE_DE_CAS(Transformer, &Jet2MySQL::Transformer)

// ---- Statements from outside the firm: what the stand-in stores, or refused ----
// Columns T... hold texts, N... numbers, D... dates; any other name is of no known nature.
TNatureColonne NatureDeTest(const QString& Colonne)
{
    // An empty name has no first character to read, so "?" takes its place and falls to the
    // unknown nature. Only the first letter counts, and only in upper case: columns added to these
    // cases must be named accordingly.
    switch (Colonne.isEmpty() ? u'?' : Colonne.front().unicode()) {
    case u'T': return TNatureColonne::Texte;
    case u'N': return TNatureColonne::Nombre;
    case u'D': return TNatureColonne::Date;
    default: return TNatureColonne::Inconnue;
    }
}

// Binds the test's column natures to TransformerJournal, so that the result has the form of TRegle
// and can go through Appliquer, Verifier and the table macro.
void TransformerJournalDeTest(QString& s)
{
    Jet2MySQL::TransformerJournal(s, &NatureDeTest);
}

// The nature of each operand decides between a translation and a refusal. '1' + '2' + 3 is read
// from left to right: two texts give '12', then the number makes it a sum, 15, which is why the
// CONCAT stands inside the addition. X + 1 is refused because nothing tells whether X is a text. A
// written NULL does not turn a join into a sum: the CONCAT still gives Null.
const Cas casTransformerJournal[] = {
    // "+" as the stand-in computes it, from left to right: two texts joined, else numbers added.
    {"PlusEntreTextes", "UPDATE E SET T1 = T1 + T2", "UPDATE E SET T1 = CONCAT(T1, T2)"},
    {"PlusApresNz", "UPDATE E SET T1 = NZ(T1, '') + NZ(T2, '')", "UPDATE E SET T1 = CONCAT(IFNULL(T1, ''), IFNULL(T2, ''))"},
    {"PlusEntreTexteDeChiffresEtNz", "UPDATE E SET T1 = '-2' + NZ('00012')", "UPDATE E SET T1 = CONCAT('-2', IFNULL('00012', ''))"},
    // IIF computes both its values before it gives one, as Jet's does.
    {"PlusApresIif", "UPDATE E SET T1 = IIF(N1 = 1, T1, 'x') + '-'",
     "UPDATE E SET T1 = CONCAT(if(IFNULL(CHAR_LENGTH(CONCAT_WS('', T1, 'x')), 0) >= 0 AND (N1 = 1), T1, 'x'), '-')"},
    {"TextesJointsPuisNombreAjoute", "UPDATE E SET N1 = '1' + '2' + 3", "UPDATE E SET N1 = (CONCAT('1', '2') + 3)"},
    {"TexteEtNombreAjoutes", "UPDATE E SET T1 = T1 + 1", "UPDATE E SET T1 = T1 + 1"},
    {"NombresInchanges", "UPDATE E SET N1 = N1 + 1 - N2 * 2", "UPDATE E SET N1 = N1 + 1 - N2 * 2"},
    {"PlusAvecNul", "UPDATE E SET T1 = T2 + NULL + 'x'", "UPDATE E SET T1 = CONCAT(CONCAT(T2, NULL), 'x')"},
    {"PlusDeNatureInconnue", "UPDATE E SET T1 = X + 1", nullptr},
    {"PlusEntreTextesEtProduit", "UPDATE E SET N1 = T1 + T2 * 2", nullptr},
    // (Days added to a date, days between two dates: their values on a server below.)
    {"SommeDeDeuxDates", "UPDATE E SET D1 = D1 + D2", nullptr},
    {"NombreMoinsDate", "UPDATE E SET D1 = 1 - D1", nullptr},
    {"DateDansUnProduit", "UPDATE E SET N1 = D1 * 2", nullptr},
    {"DateJointeParEt", "UPDATE E SET T1 = T1 & D1", nullptr},
    // The stand-in compares a date as its number of days.
    {"DateCompareeADesJours", "DELETE FROM E WHERE D1 > 45000", nullptr},
    // The text each LIKE matches, as MySQL reads the operand, whole, and the statement failed on
    // one longer than the stand-in reads; matched by the expression of Jet's pattern, in a
    // collation that keeps case and accents.
    {"Like", "DELETE FROM E WHERE T1 LIKE 'a*'",
     "DELETE FROM E WHERE CONCAT(LEFT(T1, IF(LENGTH(T1) > 1048576, EXP(1048576), 1048576)), '' COLLATE utf8mb4_bin) REGEXP "
     "'(?s)\\A[Aa]'"},
    {"NotLikeDUnAppelQualifie", "DELETE FROM E WHERE UCASE(E.T1) NOT LIKE 'A*'",
     "DELETE FROM E WHERE CONCAT(LEFT(UCASE(E.T1), IF(LENGTH(UCASE(E.T1)) > 1048576, EXP(1048576), 1048576)), '' COLLATE utf8mb4_bin) "
     "NOT REGEXP '(?s)\\A[Aa]'"},
    {"LikeDUneJointure", "DELETE FROM E WHERE T1 & 'x' LIKE '*a'",
     "DELETE FROM E WHERE CONCAT(LEFT(CONCAT_WS('', T1, 'x'), IF(LENGTH(CONCAT_WS('', T1, 'x')) > 1048576, EXP(1048576), 1048576)), '' "
     "COLLATE utf8mb4_bin) REGEXP '(?s)[Aa]\\z'"},
    // The stand-in matches a number as its own text of it.
    {"LikeDUneSommeSignee", "DELETE FROM E WHERE -N1 + 1 LIKE '1*'", nullptr},
    {"LikeApresUneComparaison", "DELETE FROM E WHERE N1 = T1 LIKE 'a*'", nullptr},
    {"DeuxLike", "DELETE FROM E WHERE (T1 LIKE 'a') OR (T2 LIKE 'b')",
     "DELETE FROM E WHERE (CONCAT(LEFT(T1, IF(LENGTH(T1) > 1048576, EXP(1048576), 1048576)), '' COLLATE utf8mb4_bin) REGEXP "
     "'(?s)\\A[Aa]\\z') OR (CONCAT(LEFT(T2, IF(LENGTH(T2) > 1048576, EXP(1048576), 1048576)), '' COLLATE utf8mb4_bin) "
     "REGEXP '(?s)\\A[Bb]\\z')"},
    {"LikeSansOperandeLisible", "DELETE FROM E WHERE CASE WHEN N1 = 1 THEN T1 END LIKE 'a*'", nullptr},
    {"DateValueAvantLAnCent", "UPDATE E SET D1 = DATEVALUE('1/1/0099')", nullptr},
    // What Jet refuses, or what no translation keeps the meaning of: refused before the server.
    {"DiviseurZeroEcrit", "UPDATE E SET N1 = N1 / 0", nullptr},
    {"DiviseurZeroNegatifEcrit", "DELETE FROM E WHERE 1 / -0.0 > 1", nullptr},
    {"MidAvantLePremier", "UPDATE E SET T1 = MID(T1, 0.4, 2)", nullptr},
    {"ArrondiADesDizaines", "UPDATE E SET N1 = ROUND(N1, -1)", nullptr},
    {"ArrondiAUnNombreCalcule", "UPDATE E SET N1 = ROUND(N1, N2)", nullptr},
    {"TexteCompareAUnNombre", "DELETE FROM E WHERE T1 > 9", nullptr},
    {"NombreCompareAUnTexte", "DELETE FROM E WHERE N1 = '9'", nullptr},
    {"TexteDansUneListeDeNombres", "DELETE FROM E WHERE T1 IN (1, 2)", nullptr},
    {"TexteEntreDesNombres", "DELETE FROM E WHERE T1 BETWEEN 1 AND 2", nullptr},
    {"DeuxValeursInconnues", "DELETE FROM E WHERE X = Y", nullptr},
    {"ComparaisonAny", "DELETE FROM E WHERE T1 = ANY (SELECT T2 FROM E)", nullptr},
    {"HorsDuPremierPlan", "UPDATE E SET T1 = '\xF0\x9F\x98\x80'", nullptr},
    {"DateDansUnTexte", "UPDATE E SET T1 = D1", nullptr},
    {"NombreDansUneDate", "UPDATE E SET D1 = N1", nullptr},
};
// EXP of 1048576 is beyond what a DOUBLE holds, so the server raises an error: this is how a text
// that is too long makes the statement fail instead of being cut silently by LEFT. IF computes
// only the branch it takes, so shorter texts never reach it. The collation being binary, case is
// given by the pattern: 'a*' becomes \A[Aa] without \z, since the star lets the text go on, and
// '*a' becomes [Aa]\z without \A.
TABLE_DE_CAS(TransformerJournal, &TransformerJournalDeTest)

// A MID's computed start is written twice (checked, then used): MIDs nested in each other's
// start double the text at each level, refused before it grows beyond its bound.
TEST(TransformerJournal, DebutsDeMidImbriquesBornes)
{
    // Each turn puts the previous expression into the start of a new MID, which writes it twice:
    // 24 levels would make 2^24, about 16.8 million copies. The refusal has to come while the text
    // is being built.
    QString imbrique = QStringLiteral("N1");
    for (int i = 0; i < 24; ++i)
        imbrique = QStringLiteral("MID(T1, %1 + 1, 2)").arg(imbrique);
    EXPECT_TRUE(Appliquer(&TransformerJournalDeTest, ("UPDATE E SET T1 = " + imbrique).toUtf8().constData())
                    .startsWith(QStringLiteral("<refusé: Expression trop longue")));
    // The guard for one level. A start of 0.4 rounds to 0, which is below 1, so the overflowing
    // EXP makes the server fail; a Null start reaches the other EXP through IFNULL and fails too.
    // Any other start is used rounded.
    EXPECT_EQ(Appliquer(&TransformerJournalDeTest, "UPDATE E SET T1 = MID(T1, N1, 2)"),
              QStringLiteral("UPDATE E SET T1 = MID(T1, IF(ROUND(IFNULL((N1), EXP(1048579)) * 1e0) < 1, EXP(1048578), ROUND((N1) * 1e0)), 2)"));
}

// When the arguments are columns or sums, the server has to compute the date, so no DATESERIAL may
// be left in the text: MySQL has no function of that name. The test looks for one characteristic
// piece only, as the values themselves are compared on a server further down.
TEST(TransformerJournal, DateSerialDArgumentsCalculesSansDateSerial)
{
    const QString s = Appliquer(&TransformerJournalDeTest, "UPDATE E SET D1 = DATESERIAL(N1, N2 + 1, 0)");
    EXPECT_FALSE(s.contains(QLatin1String("DATESERIAL"), Qt::CaseInsensitive)) << s.toStdString();
    // INTERVAL counts how many of the bounds 0, 30 and 100 the year reaches, and ELT picks what to
    // add. Year 29 reaches one bound, so the second value, 2000, gives 2029. Year 30 reaches two,
    // so 1900 gives 1930. From 100 on, and below 0, nothing is added.
    EXPECT_TRUE(s.contains(QLatin1String("ELT(INTERVAL(ROUND((N1) * 1e0), 0, 30, 100) + 1, 0, 2000, 1900, 0)"))) << s.toStdString();
    // A year that is itself a DATESERIAL's, nested: the text doubles at each level.
    QString imbrique = QStringLiteral("N1");
    for (int i = 0; i < 14; ++i)
        imbrique = QStringLiteral("DATESERIAL(%1, 1, 1)").arg(imbrique);
    EXPECT_TRUE(Appliquer(&TransformerJournalDeTest, ("UPDATE E SET D1 = " + imbrique).toUtf8().constData())
                    .startsWith(QStringLiteral("<refusé: Expression trop longue")));
}

// The tables accept a refusal by its prefix or without looking at the message, so the complete
// wording, up to the closing sign, is checked here.
TEST(Transformer, MessagesDeRefus)
{
    EXPECT_EQ(Appliquer(&Jet2MySQL::Transformer, "SELECT TIMESERIAL(H+1,0,0)"),
              QStringLiteral("<refusé: Utilisation d'opérateurs dans la fonction TimeSerial non géré !>"));
    EXPECT_EQ(Appliquer(&Jet2MySQL::Transformer, "SELECT * FROM T WHERE A LIKE \"X"),
              QStringLiteral("<refusé: AdapterDeclarationLike: Caractère de fermeture pour la déclaration LIKE non trouvé !>"));
}

// ---- The chains of each engine, as far as they use these rules ----
void ChaineJetAction(QString& s)
{
    // TOP and square brackets are left in place, as Jet reads both itself. This chain is the only
    // one of the three that turns CONCAT into "&".
    KWEAdaptationSQL::RemplacerConditionLike(s, false);
    KWEAdaptationSQL::RemplacerConcat(s);
    KWEAdaptationSQL::RemplacerConditionNull(s);
}

// Brackets stay, since SQLite accepts [name] as a quoted name, and CONCAT is not touched. The
// pattern rule runs with its SQLite flag set, and the DELETE rule is the one of Jet2MySQL, used
// unchanged.
void ChaineSQLite(QString& s)
{
    KWEAdaptationSQL::RemplacerConditionLike(s, true);
    KWEAdaptationSQL::RemplacerConditionNull(s);
    Jet2MySQL::RetirerEtoileDelete(s);
    Jet2SQLite::RemplacerTopEnLimit(s);
}

// The order matters. Transformer reads literals the Jet way, where a quote is doubled and a
// backslash is plain, so the escaping has to come last: 'O''B*' becomes 'O''B%', then 'O\'B%'. The
// other way round, the rules would take the quote in \' for the end of the literal.
void ChaineMySQL(QString& s)
{
    Jet2MySQL::Transformer(s);
    Jet2MySQL::GererCaractereEchappement(s);
}

// One Jet statement and its text after each of the three chains. The texts go through Verifier, so
// nullptr would stand for a refusal.
struct CasMoteurs {
    const char* Nom;
    const char* Jet;
    const char* PourJet;
    const char* PourSQLite;
    const char* PourMySQL;
};
KWE_CAS_NOMME(CasMoteurs, Nom)

class ParMoteur : public ::testing::TestWithParam<CasMoteurs> {};

// Each chain starts again from the Jet text, never from the result of the chain before.
TEST_P(ParMoteur, Chaines)
{
    const CasMoteurs& c = GetParam();
    Verifier(&ChaineJetAction, {c.Nom, c.Jet, c.PourJet});
    Verifier(&ChaineSQLite, {c.Nom, c.Jet, c.PourSQLite});
    Verifier(&ChaineMySQL, {c.Nom, c.Jet, c.PourMySQL});
}

// The MySQL texts of these rows are also run on the server by TextesDesChainesMySQL. A new row
// must therefore use the table CLIENT and its columns, or a table T, which that test skips.
const CasMoteurs casMoteurs[] = {
    {"SuppressionAvecMotif", "DELETE * FROM [CLIENT] WHERE [NOM] LIKE 'O''B*' AND VILLE = NULL",
     "DELETE * FROM [CLIENT] WHERE [NOM] LIKE 'O''B%' AND VILLE  IS NULL",
     "DELETE  FROM [CLIENT] WHERE [NOM] LIKE 'O''B%' AND VILLE  IS NULL",
     "DELETE FROM `CLIENT` WHERE `NOM` LIKE 'O\\'B%' AND VILLE  IS NULL"},
    {"ConcatEtTexteQuiRessembleAUneCondition", "UPDATE T SET A = CONCAT(B, ' WHERE X=NULL') WHERE C <> NULL",
     "UPDATE T SET A = (B& ' WHERE X=NULL') WHERE C  IS NOT NULL",
     "UPDATE T SET A = CONCAT(B, ' WHERE X=NULL') WHERE C  IS NOT NULL",
     "UPDATE T SET A = CONCAT(B, ' WHERE X=NULL') WHERE C  IS NOT NULL"},
    {"SelectTop", "SELECT TOP 1 [CODE] FROM [CLIENT] WHERE [VILLE] = NULL ORDER BY [CODE]",
     "SELECT TOP 1 [CODE] FROM [CLIENT] WHERE [VILLE]  IS NULL ORDER BY [CODE]",
     "SELECT [CODE] FROM [CLIENT] WHERE [VILLE]  IS NULL ORDER BY [CODE] LIMIT 1",
     "SELECT `CODE` FROM `CLIENT` WHERE `VILLE`  IS NULL ORDER BY `CODE` LIMIT 1"},
};
INSTANTIATE_TEST_SUITE_P(Cas, ParMoteur, ::testing::ValuesIn(casMoteurs),
                         [](const auto& info) { return std::string(info.param.Nom); });

// ---- Rewritten statements on a real SQLite file ----
class BaseSQLiteAdaptation {
public:
    // Each object makes its own database file, so a case that updates or deletes rows cannot
    // change what the next one reads. The rows are chosen for the patterns: two names that differ
    // in their last letter, one with an apostrophe, one with brackets, and two towns that are
    // Null.
    BaseSQLiteAdaptation()
    {
        const QByteArray chemin = QDir(FDossier.path()).filePath(QStringLiteral("ADAPTATION.DB")).toUtf8();
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // opening is recorded with ADD_FAILURE and the construction goes on.
        if (sqlite3_open(chemin.constData(), &FBase) != SQLITE_OK)
            ADD_FAILURE() << "ouverture de " << chemin.constData();
        Executer("CREATE TABLE CLIENT (CODE TEXT PRIMARY KEY, NOM TEXT, VILLE TEXT, NOTE TEXT)");
        Executer("INSERT INTO CLIENT VALUES ('A1', 'DUPONT', 'LYON', NULL), ('A2', 'DUPOND', NULL, NULL),"
                 " ('B1', 'O''BRIEN', NULL, NULL), ('B2', 'MARTIN', 'PARIS', NULL), ('C1', '[X]Y', 'NICE', NULL)");
    }
    // The file is closed here, before the member FDossier is destroyed and deletes the folder;
    // some systems refuse to delete a file that is still open.
    ~BaseSQLiteAdaptation() { sqlite3_close(FBase); }

    // Runs the statement; the rows of a SELECT, columns joined by ",", rows by ";".
    QString Executer(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray u = sql.toUtf8();
        // Only the first statement of the text is compiled, so a text with several would run in
        // part. On an error st stays null and there is nothing to finalize; the failure is already
        // recorded, and the marker returned makes the comparison fail as well.
        if (sqlite3_prepare_v2(FBase, u.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(FBase) << " : " << u.constData();
            return QStringLiteral("<erreur>");
        }
        QStringList lignes;
        int rc;
        // An UPDATE or DELETE is carried out by the first step and gives no row, so the result is
        // an empty text. A Null column is read as an empty text too, so the expected rows cannot
        // tell Null from ''.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            lignes << cols.join(u',');
        }
        if (rc != SQLITE_DONE)
            ADD_FAILURE() << sqlite3_errmsg(FBase) << " : " << u.constData();
        // The statement is finalized after the error message has been read, and before the next
        // call, as an open one would keep the database from closing.
        sqlite3_finalize(st);
        return lignes.join(u';');
    }
    QString Executer(const char* sql) { return Executer(QString::fromUtf8(sql)); }

private:
    QTemporaryDir FDossier;
    sqlite3* FBase = nullptr;
};

// The same rows run on SQLite and, through the MySQL chain, on MariaDB. Lecture is sent as it is
// written, without any rewriting, so it has to be SQL that both engines understand.
struct CasSurDisque {
    const char* Nom;
    const char* Jet;        // rewritten by the SQLite chain, then run
    const char* Lecture;    // nullptr: the rows of the statement itself
    const char* Lignes;
};
KWE_CAS_NOMME(CasSurDisque, Nom)

class SurUneBaseSQLite : public ::testing::TestWithParam<CasSurDisque> {};

TEST_P(SurUneBaseSQLite, Lignes)
{
    const CasSurDisque& c = GetParam();
    BaseSQLiteAdaptation base;
    QString sql = QString::fromUtf8(c.Jet);
    ChaineSQLite(sql);
    const QString lignes = base.Executer(sql);
    // The statement has already run at this point; for an UPDATE or DELETE its own result is
    // empty, so Lecture then shows what it did to the table.
    EXPECT_EQ(c.Lecture ? base.Executer(c.Lecture) : lignes, QString::fromUtf8(c.Lignes)) << sql.toStdString();
}

// The bracket case gives the same row by two ways: SQLite gets '%Y', which matches any name ending
// with Y, and MySQL gets '[%]Y', where the brackets are plain characters that [X]Y does contain.
// The last case keeps two blanks and "= NULL" inside a literal, to show that the stored text is
// not rewritten along with the condition.
const CasSurDisque casSurDisque[] = {
    {"TopEnLimit", "SELECT TOP 2 CODE FROM CLIENT ORDER BY CODE DESC", nullptr, "C1;B2"},
    {"EgalNull", "SELECT CODE FROM CLIENT WHERE VILLE = NULL ORDER BY CODE", nullptr, "A2;B1"},
    {"DifferentDeNull", "SELECT [CODE] FROM [CLIENT] WHERE [VILLE]<>NULL ORDER BY [CODE]", nullptr, "A1;B2;C1"},
    {"MotifEtoile", "UPDATE CLIENT SET NOTE = 'x' WHERE NOM LIKE 'DUP*'",
     "SELECT CODE FROM CLIENT WHERE NOTE = 'x' ORDER BY CODE", "A1;A2"},
    {"MotifPointDInterrogation", "UPDATE CLIENT SET NOTE = 'y' WHERE NOM LIKE 'DUPON?'",
     "SELECT CODE FROM CLIENT WHERE NOTE = 'y' ORDER BY CODE", "A1;A2"},
    {"MotifAvecApostrophe", "UPDATE CLIENT SET NOTE = 'z' WHERE NOM LIKE 'O''B*'",
     "SELECT CODE FROM CLIENT WHERE NOTE = 'z'", "B1"},
    {"MotifAvecCrochets", "UPDATE CLIENT SET NOTE = 'w' WHERE NOM LIKE '[*]Y'",
     "SELECT CODE FROM CLIENT WHERE NOTE = 'w'", "C1"},
    {"SupprimerEtoile", "DELETE * FROM CLIENT WHERE VILLE = NULL", "SELECT CODE FROM CLIENT ORDER BY CODE",
     "A1;B2;C1"},
    {"TexteQuiRessembleAUneCondition", "UPDATE CLIENT SET NOTE = 'WHERE  X = NULL' WHERE VILLE = NULL",
     "SELECT CODE, NOTE FROM CLIENT WHERE NOTE IS NOT NULL ORDER BY CODE", "A2,WHERE  X = NULL;B1,WHERE  X = NULL"},
};
INSTANTIATE_TEST_SUITE_P(Cas, SurUneBaseSQLite, ::testing::ValuesIn(casSurDisque),
                         [](const auto& info) { return std::string(info.param.Nom); });

// ---- The same statements, rewritten by the MySQL chain, on the private MariaDB server ----
class ServeurMariaDBAdaptation : public ::testing::Test {
protected:
    // Runs before each test, so each case finds a new schema with the same five rows as the SQLite
    // base. The ASSERT macros stop the setup at the first failure, and the test body is then not
    // run.
    void SetUp() override
    {
        KWE_EXIGER_MARIADB(serveur);
        FConnexion = mysql_init(nullptr);
        ASSERT_NE(FConnexion, nullptr);
        // The character set has to be chosen before connecting, as the statements are sent and the
        // rows read as UTF-8.
        mysql_options(FConnexion, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        ASSERT_TRUE(mysql_real_connect(FConnexion, serveur.Hote.toUtf8().constData(), serveur.Utilisateur.toUtf8().constData(),
                                       serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(serveur.Port), nullptr, 0))
            << mysql_error(FConnexion);
        // The process number keeps two runs on the same server from dropping each other's schema.
        // The DROP that follows removes one left behind by an earlier run that had the same number
        // and did not reach its end.
        FSchema = QStringLiteral("kwe_adaptation_%1").arg(QCoreApplication::applicationPid());
        Executer(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(FSchema));
        // The columns take latin1 from the schema while the connection speaks utf8mb4, so the
        // translated statements are tried on columns and literals of different character sets.
        Executer(QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(FSchema));
        Executer(QStringLiteral("USE %1").arg(FSchema));
        Executer("CREATE TABLE CLIENT (CODE VARCHAR(10) PRIMARY KEY, NOM VARCHAR(20), VILLE VARCHAR(20), NOTE VARCHAR(20))");
        Executer("INSERT INTO CLIENT VALUES ('A1', 'DUPONT', 'LYON', NULL), ('A2', 'DUPOND', NULL, NULL),"
                 " ('B1', 'O''BRIEN', NULL, NULL), ('B2', 'MARTIN', 'PARIS', NULL), ('C1', '[X]Y', 'NICE', NULL)");
    }
    // Also called when the setup stopped early: the connection may then be null, or never opened.
    // The DROP is sent directly and not through Executer, so that its failure in that state adds
    // no second error to the test.
    void TearDown() override
    {
        if (FConnexion) {
            mysql_query(FConnexion, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(FSchema).toUtf8().constData());
            mysql_close(FConnexion);
        }
    }
    // Runs the statement; the rows of a SELECT, columns joined by ",", rows by ";".
    QString Executer(const QString& sql)
    {
        const QByteArray u = sql.toUtf8();
        if (mysql_real_query(FConnexion, u.constData(), static_cast<unsigned long>(u.size())) != 0) {
            ADD_FAILURE() << mysql_error(FConnexion) << " : " << u.constData();
            return QStringLiteral("<erreur>");
        }
        // All the rows are brought to the client at once, since the connection takes no new query
        // while a result is still waiting. A statement that gives no rows, such as UPDATE or
        // CREATE, has no result set and returns an empty text.
        MYSQL_RES* r = mysql_store_result(FConnexion);
        if (!r)
            return QString();
        QStringList lignes;
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            QStringList cols;
            for (unsigned c = 0; c < mysql_num_fields(r); ++c)
                cols << QString::fromUtf8(row[c]);
            lignes << cols.join(u',');
        }
        mysql_free_result(r);
        return lignes.join(u';');
    }
    QString Executer(const char* sql) { return Executer(QString::fromUtf8(sql)); }

    MYSQL* FConnexion = nullptr;
    QString FSchema;
};

// The parameter comes from WithParamInterface and not from TestWithParam, because the fixture
// already derives from Test and a second Test base would make the class ambiguous.
class SurUnServeurMariaDB : public ServeurMariaDBAdaptation, public ::testing::WithParamInterface<CasSurDisque> {};

// The same table of cases as for SQLite, with the other chain: both engines must end with the same
// rows.
TEST_P(SurUnServeurMariaDB, Lignes)
{
    const CasSurDisque& c = GetParam();
    QString sql = QString::fromUtf8(c.Jet);
    ChaineMySQL(sql);
    const QString lignes = Executer(sql);
    EXPECT_EQ(c.Lecture ? Executer(c.Lecture) : lignes, QString::fromUtf8(c.Lignes)) << sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cas, SurUnServeurMariaDB, ::testing::ValuesIn(casSurDisque),
                         [](const auto& info) { return std::string(info.param.Nom); });

// DATESERIAL of arguments that are no integer literal, in a statement from outside the firm: the
// server computes the date the stand-in gives (DateSerialJet), or none (Null in a SELECT, an
// error in the guard's strict statements) where the stand-in's date is before the year 100 or
// after 9999.
TEST_F(ServeurMariaDBAdaptation, DateSerialCalculeeCommeLeSubstitut)
{
    // The years stand on both sides of each limit: 29 and 30 for the century, 99 and 100 for years
    // taken as written, 9999 for the last one. 2024.7 must round to 2025 and '2024' is a text to
    // convert. With 7 months and 7 days this makes 784 statements.
    const QStringList annees{QStringLiteral("0"),    QStringLiteral("5"),    QStringLiteral("29"),   QStringLiteral("30"),
                             QStringLiteral("50"),   QStringLiteral("69"),   QStringLiteral("70"),   QStringLiteral("99"),
                             QStringLiteral("100"),  QStringLiteral("1899"), QStringLiteral("1900"), QStringLiteral("2024"),
                             QStringLiteral("9999"), QStringLiteral("-1"),   QStringLiteral("2024.7"), QStringLiteral("'2024'")};
    // Months out of range are carried into other years: for 2024, month 0 is December 2023, month
    // -12 December 2022, and so month -13 is November 2022.
    const QStringList mois{QStringLiteral("-13"), QStringLiteral("0"),  QStringLiteral("1"),   QStringLiteral("2"),
                           QStringLiteral("13"),  QStringLiteral("25"), QStringLiteral("3.9")};
    const QStringList jours{QStringLiteral("-400"), QStringLiteral("-1"), QStringLiteral("0"),  QStringLiteral("1"),
                            QStringLiteral("29"),   QStringLiteral("60"), QStringLiteral("0.5")};
    // Jet takes each argument as a whole number rounded half to even (3.9 is 4, 0.5 is 0).
    const auto valeur = [](const QString& x) { return std::nearbyint(QString(x).remove(u'\'').toDouble()); };
    for (const QString& a : annees)
        for (const QString& m : mois)
            for (const QString& j : jours) {
                // "+ 0": arguments the rewriting cannot compute itself.
                QString sql = QStringLiteral("SELECT DATESERIAL(%1 + 0, %2 + 0, %3 + 0)").arg(a, m, j);
                // A refusal here would throw and end the whole test, so these arguments must all
                // be translated; what cannot be a date has to show on the server instead.
                Jet2MySQL::TransformerJournal(sql, &NatureDeTest);
                QDate d;
                // There are two ways to have no date: DateSerialJet cannot build one, or the one
                // it builds is outside what DateEcrivableJet accepts. Both must read as Null on
                // the server.
                const bool date = DateSerialJet(valeur(a), valeur(m), valeur(j), d) && DateEcrivableJet(d);
                const QString lu = Executer(sql);
                // A date reached back from a month after 9999, which the server cannot hold on the
                // way, is refused there: a refusal, never another date.
                QDate mois;
                // For DATESERIAL(9999, 13, -1) the first of the month is in January 10000,
                // although the result, 30 December 9999, is a valid date. Such a case is passed
                // over only when the server gave nothing; a date that it did give is still
                // compared.
                if (date && lu.isEmpty() && DateSerialJet(valeur(a), valeur(m), 1, mois) && mois.year() > 9999)
                    continue;
                // Executer returns Null as an empty text, which is equal to QString(), so the
                // absence of a date is compared like any value.
                EXPECT_EQ(lu, date ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString()) << sql.toStdString();
            }
}

// Jet's LIKE, as the expression the rewriting of a statement from outside the firm writes for it
// matches on the server: each character of the text against the pattern's, case ignored the way
// Jet folds it, accents and final blanks seen; "?" any character, "#" a digit, "[...]" a class of
// characters and ranges, "[!...]" its complement, "[]" any character, a "[" that closes no class
// itself; no other character special (the server's own LIKE and REGEXP characters included).
struct CasMotifLike {
    const char* Nom;
    const char* Texte;
    const char* Motif;
    bool Correspond;
};
// Most rows come close to another that gives the opposite answer. In "[0-9]*" the class takes
// exactly one character and the star the rest, so "12" matches and "a2" fails at once. "Société"
// matches soci[éè]t* because S and s are folded and é is in the class, while the ë of "Sociëté" is
// not. A dot, a dollar sign or a parenthesis must count as itself, although each has a meaning in
// a regular expression.
const CasMotifLike kCasMotifsLike[] = {
    {"ChiffresPuisTout", "12", "[0-9]*", true},
    {"LettrePuisChiffre", "a2", "[0-9]*", false},
    {"Diese", "12", "1#", true},
    {"DieseSurUneLettre", "1a", "1#", false},
    {"DeuxDiesesPourUnChiffre", "1", "##", false},
    {"NegationSansCasse", "A", "[!a]", false},
    {"NegationDUneAutreLettre", "b", "[!a]", true},
    {"NegationDeChiffres", "5", "[!0-9]", false},
    {"PlageSansCasse", "Cz", "[a-c]*", true},
    {"HorsDeLaPlage", "zz", "[a-c]*", false},
    {"AccentVu", "é", "e", false},
    {"AccentEnMajuscule", "É", "é", true},
    {"AccentDansUneClasse", "Société", "soci[éè]t*", true},
    {"AutreAccentDansUneClasse", "Sociëté", "soci[éè]t*", false},
    {"BlancFinalDuTexte", "a ", "a", false},
    {"BlancFinalDuMotif", "a", "a ", false},
    {"UnCaractere", "abc", "a?c", true},
    {"UnCaractereManquant", "ac", "a?c", false},
    {"EtoileAuDebut", "Fournisseurs", "*RS", true},
    {"EtoilesAuxDeuxBouts", "Fournisseurs", "*ISS*", true},
    {"ClasseVide", "x", "[]", true},
    {"CrochetSansFin", "[a", "[a", true},
    {"CrochetFermantSeul", "a]b", "a]b", true},
    {"TiretDansUneClasse", "a-b", "a[-]b", true},
    {"PointLitteral", "axb", "a.b", false},
    {"BarreInverse", "C:\\x", "C:\\?", true},
    {"ParenthesesEtDollar", "(x)$", "(?)$", true},
    {"EszettNEstPasSS", "ß", "ss", false},
    {"SigneKelvinPlieEnK", "\u212a", "k", true},
    {"MotifVide", "", "", true},
    {"MotifVideSurUnTexte", "a", "", false},
    {"EtoileSeule", "", "*", true},
};
KWE_CAS_NOMME(CasMotifLike, Nom)

class MotifsLikeSurLeServeur : public ServeurMariaDBAdaptation, public ::testing::WithParamInterface<CasMotifLike> {};

TEST_P(MotifsLikeSurLeServeur, CommeJet)
{
    const CasMotifLike& c = GetParam();
    // The pattern as RemplacerConditionLike gives it (the server's wildcards for Jet's).
    QString motif = QString::fromUtf8(c.Motif);
    // After this swap nothing tells a "%" written in a row from one made out of a star, which is
    // why no pattern of the table contains "%" or "_".
    motif.replace(u'*', u'%').replace(u'?', u'_');
    // The text is given the binary collation in the same way as in the translated statements, by
    // joining it to an empty literal that carries it. Without it the server could compare without
    // regard to case or accents and hide a wrong pattern.
    QString sql = QStringLiteral("SELECT CONCAT(%1, '' COLLATE utf8mb4_bin) REGEXP %2")
                      .arg(TSqlTokens::Quote(QString::fromUtf8(c.Texte), u'\''), TSqlTokens::Quote(Jet2MySQL::LikeEnRegexp(motif), u'\''));
    // The expression holds backslashes, as in \A and \z, which the server would use up when it
    // reads the literal. The escaping has to come after both literals are quoted, because it works
    // only inside literals.
    Jet2MySQL::GererCaractereEchappement(sql);
    EXPECT_EQ(Executer(sql), QString::fromLatin1(c.Correspond ? "1" : "0")) << sql.toStdString();
}
INSTANTIATE_TEST_SUITE_P(Cas, MotifsLikeSurLeServeur, ::testing::ValuesIn(kCasMotifsLike), kwetest::NomDuCas());

// The MySQL texts of the engine chains run as they are on the server.
TEST_F(ServeurMariaDBAdaptation, TextesDesChainesMySQL)
{
    // The statements run one after the other on the same table, so a deletion is seen by those
    // that follow. Only the absence of an error is checked here, not the rows.
    for (const CasMoteurs& c : casMoteurs) {
        if (QString::fromUtf8(c.PourMySQL).contains(QLatin1String(" T ")))
            continue;   // written for a table T that the statement only names
        SCOPED_TRACE(c.Nom);
        // Executer has already recorded the server's message when it returns this marker.
        EXPECT_NE(Executer(c.PourMySQL), QStringLiteral("<erreur>"));
    }
}

// Date arithmetic of statements from outside the firm, translated and run on the server: the
// values the Jet stand-in gives (a date is a number of days from 30/12/1899 with its time as a
// fraction, which before that day is taken away from the negative days).
struct CasDatesJournal {
    const char* Nom;
    const char* D1;
    const char* D2;
    const char* Jet;       // on table E (D1, D2 date-times, N1 a number: 2)
    const char* Lecture;   // read afterwards
    const char* Attendu;
};
KWE_CAS_NOMME(CasDatesJournal, Nom)

class DatesJournalSurUnServeurMariaDB : public ServeurMariaDBAdaptation, public ::testing::WithParamInterface<CasDatesJournal> {};

TEST_P(DatesJournalSurUnServeurMariaDB, CommeLeSubstitut)
{
    const CasDatesJournal& c = GetParam();
    // The table is made inside the schema of the fixture and goes away with it, so each case can
    // create it anew. The column names are not free: NatureDeTest takes D1 and D2 for dates and N1
    // for a number from their first letter.
    Executer("CREATE TABLE E (D1 DATETIME, D2 DATETIME, N1 DOUBLE)");
    Executer(QStringLiteral("INSERT INTO E VALUES ('%1', '%2', 2)").arg(QString::fromUtf8(c.D1), QString::fromUtf8(c.D2)));
    QString sql = QString::fromUtf8(c.Jet);
    TransformerJournalDeTest(sql);
    Executer(sql);
    // The value is read back from the table in a second query, so what is compared is the value as
    // the column stored it.
    EXPECT_EQ(Executer(c.Lecture), QString::fromUtf8(c.Attendu)) << sql.toStdString();
}

// Dates before day zero have a negative day and a time that is taken away: 29/12/1899 12:00 is
// -1.5. Adding 3 gives 1.5, 31/12 at 12:00; adding 1 gives -0.5, day zero at 12:00. The order
// follows the numbers too: with D2 on 28/12, or -2, D2 + 1 is -1, and -1.5 < -1 holds, although by
// the calendar 12:00 comes after midnight. After day zero the same comparison is false, and N1
// keeps its 2.
INSTANTIATE_TEST_SUITE_P(
    Cas, DatesJournalSurUnServeurMariaDB,
    ::testing::Values(
        CasDatesJournal{"DatePlusJours", "2024-01-31", "2024-01-01", "UPDATE E SET D1 = D1 + 1.5", "SELECT D1 FROM E", "2024-02-01 12:00:00"},
        CasDatesJournal{"JoursPlusDate", "2024-01-31", "2024-01-01", "UPDATE E SET D1 = 1 + D1", "SELECT D1 FROM E", "2024-02-01 00:00:00"},
        CasDatesJournal{"DateMoinsJours", "2024-01-31 10:00", "2024-01-01", "UPDATE E SET D1 = D1 - N1 - 0.25", "SELECT D1 FROM E",
                        "2024-01-29 04:00:00"},
        CasDatesJournal{"DateMoinsDate", "2024-01-31 12:00", "2024-01-01", "UPDATE E SET N1 = D1 - D2", "SELECT N1 FROM E", "30.5"},
        CasDatesJournal{"DateSerialPlusUn", "2024-01-31", "2024-01-01", "UPDATE E SET D1 = DATESERIAL(2024, 1, 31) + 1", "SELECT D1 FROM E",
                        "2024-02-01 00:00:00"},
        CasDatesJournal{"AvantLeJourZeroPlusUneDemiJournee", "1664-08-16", "2024-01-01", "UPDATE E SET D1 = D1 + 0.5", "SELECT D1 FROM E",
                        "1664-08-17 12:00:00"},
        CasDatesJournal{"AvantLeJourZeroJusquApres", "1899-12-29 12:00", "2024-01-01", "UPDATE E SET D1 = D1 + 3", "SELECT D1 FROM E",
                        "1899-12-31 12:00:00"},
        CasDatesJournal{"AvantLeJourZeroJusquAuJourZero", "1899-12-29 12:00", "2024-01-01", "UPDATE E SET D1 = D1 + 1", "SELECT D1 FROM E",
                        "1899-12-30 12:00:00"},
        CasDatesJournal{"AvantLeJourZeroMoinsUneDate", "1899-12-29 12:00", "1899-12-31", "UPDATE E SET N1 = D1 - D2", "SELECT N1 FROM E",
                        "-2.5"},
        CasDatesJournal{"AvantLeJourZeroOrdonnees", "1899-12-29 12:00", "1899-12-28", "UPDATE E SET N1 = 7 WHERE D1 < D2 + 1 AND D1 = D1",
                        "SELECT N1 FROM E", "7"},
        CasDatesJournal{"OrdonneesApresLeJourZero", "2024-01-31 12:00", "2024-01-30", "UPDATE E SET N1 = 7 WHERE D1 < D2 + 1",
                        "SELECT N1 FROM E", "2"}),
    kwetest::NomDuCas());

} // namespace
