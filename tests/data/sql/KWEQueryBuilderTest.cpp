// The SQL builder's texts, byte for byte (CR LF included), per engine: every chain of the golden
// table is rendered for Jet (text and parameters), for a MySQL base (the MySQL engine and a
// web-service engine on MySQL) and for the other engines (SQLite and a web-service engine on
// another server). Expected texts are the documented ones.
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "tests/fixtures/TestSupport.h"
#include "data/sql/U_KWEQueryBuilder.h"
#include "platform/rtl/DateTime.h"
#include "tests/data/MoteurEnregistreur.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using KQB = KWEQueryBuilder;
using daltest::TMoteurEnregistreur;

// A web-service engine whose base is, or is not, on MySQL.
class TMoteurWS : public TMoteurEnregistreur {
public:
    // Both web-service engines carry the same name, "WS", and differ only in this flag, so a
    // difference between their texts can come only from the answer given by NomsEntreBackquotes.
    explicit TMoteurWS(bool mysql) : TMoteurEnregistreur(QStringLiteral("WS")), FMySQL(mysql) {}
    // The argument is ignored and the flag is returned for either value. This answer moves the web
    // service from one dialect to the other: with true, the boolean row is written A = 1 and its
    // date 2024-01-31; with false they become A = True and 31/01/2024.
    bool NomsEntreBackquotes(bool) const override { return FMySQL; }

private:
    bool FMySQL;
};

// Holds what one call to GenererSQL produces: the returned text and the two lists it fills on the
// way. Keeping them together lets a test compare them from a single rendering.
struct TRendu {
    QString Texte;
    // The parameter name and the column are kept apart because they differ once a column is used
    // twice: Between(1, 10) on A gives "A|A|1", then "A_0|A|10". The list follows the order in
    // which the parameters appear in the text.
    QStringList Parametres;   // "Parametre|Champ|Valeur"
    // Holds one entry per table text given to the statement, not per table: From with the list T1,
    // T2 adds the single entry "T1, T2".
    QStringList Tables;
};

// Renders a chain for one engine, starting from empty lists. This matters for Jet, where a
// parameter name is made unique against those already collected: entries left from an earlier
// rendering would turn :A into :A_0.
TRendu Rendre(const std::shared_ptr<ISQL>& x, const TKWEDAL* moteur)
{
    TRendu r;
    std::vector<TChampValeur> cv;
    r.Texte = x->GenererSQL(moteur, r.Tables, cv);
    // VarToStr turns the value into display text, so expected parameters use the display form and
    // not the SQL form. The real 1.5 reads "1,5" here although the SQL text has 1.5, and true
    // reads "True" where MySQL writes 1.
    for (const TChampValeur& c : cv)
        r.Parametres << c.Parametre + QLatin1Char('|') + c.Champ + QLatin1Char('|') + VarToStr(c.Valeur);
    return r;
}

// The rows of the table fill this structure by position, so the order of the fields must not
// change. A row without Jet parameters that needs its own SQLite text must still give {} for
// Parametres to reach the last field, as LikeContenantInsensible does.
struct TCas {
    std::string Nom;
    // A function and not a finished chain, so that a test can build a fresh one for each engine,
    // and no rendering can be influenced by the one before it.
    std::function<std::shared_ptr<ISQL>()> Chaine;
    QString MySQL;                   // MySQL engine and web service on MySQL
    QString Autre;                   // SQLite and web service on another server
    QString Jet;
    QStringList Parametres = {};     // Jet
    // The optional keeps "same as Autre" apart from an expected text that is really empty. Rows
    // fill it mostly for LIKE, where SQLite adds an ESCAPE clause, and for dates.
    std::optional<QString> SQLite = {};   // when SQLite differs from Autre
};
KWE_CAS_NOMME(TCas, Nom)

TDateTime Le31Janvier()
{
    // The day is above 12 and the month, minute and second have one digit, so a swap of day and
    // month or a lost leading zero shows at once: 31/01/2024 14:05:09 in one form, 2024-01-31
    // 14:05:09 in the other.
    return EncodeDateTime(2024, 1, 31, 14, 5, 9, 0);
}

const QString CRLF = QStringLiteral("\r\n");

// Builds the golden table. Each row gives a name, a chain, then the MySQL, Autre and Jet texts,
// and where needed the Jet parameters and the SQLite text. The chains are wrapped in lambdas, so
// building the table calls nothing of the query builder, and an exception from a chain surfaces in
// the test of its own row.
std::vector<TCas> Cas()
{
    // A Variant that was never assigned, to be told apart from Variant::Null(): the two have
    // separate rows, and both must give Null once marked as an expression. The lambda takes it by
    // copy because it runs after this function has returned.
    const Variant vide;
    // On Jet a value compared with a column becomes a parameter, while a value bound to no column
    // stays in the text, as does one marked Insensetive, written Lower('x'). A WHERE is not
    // written in call order: In lists come before simple comparisons. Thus A = 1 followed by B In
    // (2, 3) gives (B In (2, 3)) And (A = 1), and the Jet parameters follow the written order: B,
    // B_0, A.
    return {
        // ---- Values (bound to column A through a WHERE) ----
        {"EntierLie", [] { return KQB::Where("A")->Equal(12); }, " Where (A = 12)", " Where (A = 12)", " Where (A = :A)",
         {"A|A|12"}},
        {"ReelVirguleEnPoint", [] { return KQB::Where("A")->Equal(1.5); }, " Where (A = 1.5)", " Where (A = 1.5)",
         " Where (A = :A)", {"A|A|1,5"}},
        {"TexteApostrophe", [] { return KQB::Where("A")->Equal("O'Brien"); }, " Where (A = 'O''Brien')",
         " Where (A = 'O''Brien')", " Where (A = :A)", {"A|A|O'Brien"}},
        {"Booleen", [] { return KQB::Where("A")->Equal(true); }, " Where (A = 1)", " Where (A = True)", " Where (A = :A)",
         {"A|A|True"}},
        {"DateHeure", [] { return KQB::Where("A")->Equal(Variant::FromDate(Le31Janvier())); },
         " Where (A = '2024-01-31 14:05:09')", " Where (A = '31/01/2024 14:05:09')", " Where (A = :A)",
         {"A|A|31/01/2024 14:05:09"}, QStringLiteral(" Where (A = DATETIME('2024-01-31 14:05:09'))")},
        {"TexteVide", [] { return KQB::Where("A")->Equal(""); }, " Where (A = '')", " Where (A = '')", " Where (A = :A)",
         {"A|A|"}},
        // ---- Values bound to no column ----
        {"ValeurNonLieeEnLigne", [] { return KQB::Value(5); }, "5", "5", "5"},
        {"TexteNonLieCite", [] { return KQB::Value("abc"); }, "'abc'", "'abc'", "'abc'"},
        {"LikeContenantInsensible", [] { return KQB::Value("abc")->Like(loContaining)->Insensetive(); },
         " Lower('%abc%')", " Lower('%abc%')", " Lower('%abc%')", {}, QStringLiteral(" Lower('%abc%') ESCAPE '\\'")},
        {"ColonneMajuscules", [] { return KQB::Value("A")->Column()->Upper(); }, "Upper(A)", "Upper(A)", "Upper(A)"},
        {"NullLitteral", [=] { return KQB::Value(Variant::Null()); }, "''", "''", "''"},
        {"NullExpression", [=] { return KQB::Value(Variant::Null())->Expression(); }, "Null", "Null", "Null"},
        {"VideExpression", [=] { return KQB::Value(vide)->Expression(); }, "Null", "Null", "Null"},
        {"DateZero", [] { return KQB::Value(Variant::FromDate(0.0)); }, "'0000-00-00 00:00:00'",
         "'30/12/1899 00:00:00'", "'0000-00-00 00:00:00'", {}, QStringLiteral("0")},
        // ---- WHERE ----
        {"WhereEgal", [] { return KQB::Where("A")->Equal(1); }, " Where (A = 1)", " Where (A = 1)", " Where (A = :A)",
         {"A|A|1"}},
        {"WhereInEcritAvant",
         [] { return KQB::Where("A")->Equal(1)->And("B")->InList(std::vector<Variant>{2, 3}); },
         " Where (B In (2, 3)) And (A = 1)", " Where (B In (2, 3)) And (A = 1)", " Where (B In (:B, :B_0)) And (A = :A)",
         {"B|B|2", "B_0|B|3", "A|A|1"}},
        {"WhereOu", [] { return KQB::Where("A")->Equal(1)->Or("B")->Equal("x"); }, " Where (A = 1) Or (B = 'x')",
         " Where (A = 1) Or (B = 'x')", " Where (A = :A) Or (B = :B)", {"A|A|1", "B|B|x"}},
        {"WhereLikePlusieurs", [] { return KQB::Where("A")->Like(QStringList{"x", "y"}, loStarting); },
         " Where ((A Like 'x%') Or (A Like 'y%'))", " Where ((A Like 'x%') Or (A Like 'y%'))",
         " Where ((A Like :A) Or (A Like :A_0))", {"A|A|x%", "A_0|A|y%"},
         QStringLiteral(" Where ((A Like 'x%' ESCAPE '\\') Or (A Like 'y%' ESCAPE '\\'))")},
        {"WhereNotLikePlusieursEnOu", [] { return KQB::Where("A")->NotLike(QStringList{"x", "y"}, loEnding); },
         " Where ((A Not Like '%x') Or (A Not Like '%y'))", " Where ((A Not Like '%x') Or (A Not Like '%y'))",
         " Where ((A Not Like :A) Or (A Not Like :A_0))", {"A|A|%x", "A_0|A|%y"},
         QStringLiteral(" Where ((A Not Like '%x' ESCAPE '\\') Or (A Not Like '%y' ESCAPE '\\'))")},
        {"WhereIsNull", [] { return KQB::Where("A")->IsNull(); }, " Where (A Is Null )", " Where (A Is Null )",
         " Where (A Is Null )"},
        {"WhereIsNotNull", [] { return KQB::Where("A")->IsNotNull(); }, " Where (A Is Not Null )",
         " Where (A Is Not Null )", " Where (A Is Not Null )"},
        {"WhereBetween", [] { return KQB::Where("A")->Between(1, 10); }, " Where (A Between 1 And 10)",
         " Where (A Between 1 And 10)", " Where (A Between :A And :A_0)", {"A|A|1", "A_0|A|10"}},
        {"WhereOrdreDesPasses",
         [] { return KQB::Where("A")->Equal(1)->Or("B")->InList(std::vector<Variant>{2}); },
         " Where (B In (2)) And (A = 1)", " Where (B In (2)) And (A = 1)", " Where (B In (:B)) And (A = :A)",
         {"B|B|2", "A|A|1"}},
        {"WhereOuPuisLikeEnEt",
         [] { return KQB::Where("A")->Equal(1)->Or("B")->Like(QStringList{"x", "y"}, loEqual); },
         " Where (A = 1) And ((B Like 'x') Or (B Like 'y'))", " Where (A = 1) And ((B Like 'x') Or (B Like 'y'))",
         " Where (A = :A) And ((B Like :B) Or (B Like :B_0))", {"A|A|1", "B|B|x", "B_0|B|y"},
         QStringLiteral(" Where (A = 1) And ((B Like 'x' ESCAPE '\\') Or (B Like 'y' ESCAPE '\\'))")},
        {"WhereInVide", [] { return KQB::Where("A")->InList(std::vector<Variant>{}); }, " Where (A In ())",
         " Where (A In ())", " Where (A In ())"},
        {"WhereNotIn", [] { return KQB::Where("A")->NotInList(std::vector<Variant>{"x"}); },
         " Where (A Not In ('x'))", " Where (A Not In ('x'))", " Where (A Not In (:A))", {"A|A|x"}},
        {"WhereInInsensible",
         [] { return KQB::Where("A")->InList(SQLValues{KQB::Value("x")->Insensetive()}); },
         " Where (Lower(A) In ( Lower('x')))", " Where (Lower(A) In ( Lower('x')))",
         " Where (Lower(A) In ( Lower('x')))"},
        {"WhereEgalInsensible", [] { return KQB::Where("A")->Equal(KQB::Value("x")->Insensetive()); },
         " Where (Lower(A)  =  Lower('x'))", " Where (Lower(A)  =  Lower('x'))", " Where (Lower(A)  =  Lower('x'))"},
        {"WhereCopie",
         [] {
             // The clause starts without a column and receives its content from the copy. It needs
             // a variable because CopyOf changes it in place and the lambda must return that same
             // clause.
             auto w = KQB::Where();
             // The copied clause goes in as a group, with its own parentheses inside those of the
             // condition, hence ((A = 1)) and not (A = 1). Its value still becomes a parameter on
             // Jet.
             w->CopyOf(KQB::Where("A")->Equal(1));
             return w;
         },
         " Where ((A = 1))", " Where ((A = 1))", " Where ((A = :A))", {"A|A|1"}},
        {"WhereSansCondition", [] { return KQB::Update()->Table("T")->ColumnSetValue("A", 1)->Where(); },
         "Update T Set\r\n A = 1\r\n Where ", "Update T Set\r\n A = 1\r\n Where ", "Update T Set\r\n A = :A\r\n Where ",
         {"A|A|1"}},
        {"WhereGroupeAvecSonOwner",
         [] { return KQB::Where("B")->Equal(2)->And(KQB::Delete()->From("T")->Where("A")->Equal(1)); },
         " Where (B = 2) And (Delete From T\r\n(A = 1))", " Where (B = 2) And (Delete From T\r\n(A = 1))",
         " Where (B = :B) And (Delete From T\r\n(A = :A))", {"B|B|2", "A|A|1"}},
        {"WhereExpressionOperateur", [] { return KQB::Where("A")->Expression(opGreaterOrEqual, 3); },
         " Where (A >= 3)", " Where (A >= 3)", " Where (A >= :A)", {"A|A|3"}},
        {"WhereColonneTroisFoisJet",
         [] {
             // The same column is written once in the SET and twice in the WHERE. The SET comes
             // first in the text, so it takes the plain name ECR_CODE, and the conditions get
             // ECR_CODE_0 and ECR_CODE_1. With one shared name, the values B, A and C could not be
             // told apart when bound.
             return KQB::Update()->Table("ECRITURE")->ColumnSetValue("ECR_CODE", "B")->Where("ECR_CODE")->Equal("A")->Or(
                 "ECR_CODE")->Equal("C");
         },
         "Update ECRITURE Set\r\n ECR_CODE = 'B'\r\n Where (ECR_CODE = 'A') Or (ECR_CODE = 'C')",
         "Update ECRITURE Set\r\n ECR_CODE = 'B'\r\n Where (ECR_CODE = 'A') Or (ECR_CODE = 'C')",
         "Update ECRITURE Set\r\n ECR_CODE = :ECR_CODE\r\n Where (ECR_CODE = :ECR_CODE_0) Or (ECR_CODE = :ECR_CODE_1)",
         {"ECR_CODE|ECR_CODE|B", "ECR_CODE_0|ECR_CODE|A", "ECR_CODE_1|ECR_CODE|C"}},
        // ---- INSERT, UPDATE, DELETE ----
        {"Insert", [] { return KQB::Insert()->Into("T")->ColumnValue("A", 1)->ColumnValue("B", "x"); },
         "Insert Into T\r\n (A,\r\n  B)\r\n Values\r\n (1,\r\n  'x')",
         "Insert Into T\r\n (A,\r\n  B)\r\n Values\r\n (1,\r\n  'x')",
         "Insert Into T\r\n (A,\r\n  B)\r\n Values\r\n (:A,\r\n  :B)", {"A|A|1", "B|B|x"}},
        {"Update", [] { return KQB::Update()->Table("T")->ColumnSetValue("A", 1)->Where("ID")->Equal(5); },
         "Update T Set\r\n A = 1\r\n Where (ID = 5)", "Update T Set\r\n A = 1\r\n Where (ID = 5)",
         "Update T Set\r\n A = :A\r\n Where (ID = :ID)", {"A|A|1", "ID|ID|5"}},
        {"UpdateMemeColonne", [] { return KQB::Update()->Table("T")->ColumnSetValue("ID", 1)->Where("ID")->Equal(5); },
         "Update T Set\r\n ID = 1\r\n Where (ID = 5)", "Update T Set\r\n ID = 1\r\n Where (ID = 5)",
         "Update T Set\r\n ID = :ID\r\n Where (ID = :ID_0)", {"ID|ID|1", "ID_0|ID|5"}},
        {"DeleteIn", [] { return KQB::Delete()->From("T")->Where("ID")->InList(std::vector<Variant>{1, 2}); },
         "Delete From T\r\n Where (ID In (1, 2))", "Delete From T\r\n Where (ID In (1, 2))",
         "Delete From T\r\n Where (ID In (:ID, :ID_0))", {"ID|ID|1", "ID_0|ID|2"}},
        {"DeleteSansWhere", [] { return KQB::Delete()->From("T"); }, "Delete From T", "Delete From T", "Delete From T"},
        {"DeleteWhereVide", [] { return KQB::Delete()->From("T")->Where(); }, "Delete From T\r\n Where ",
         "Delete From T\r\n Where ", "Delete From T\r\n Where "},
        {"InsertSansTable", [] { return KQB::Insert()->ColumnValue("A", 1); }, "", "", ""},
        {"UpdateSansColonne", [] { return KQB::Update()->Table("T"); }, "Update T Set", "Update T Set", "Update T Set"},
        {"InsertDeuxFoisLaColonne", [] { return KQB::Insert()->Into("T")->ColumnValue("A", 1)->ColumnValue("A", 2); },
         "Insert Into T\r\n (A,\r\n  A)\r\n Values\r\n (1,\r\n  2)", "Insert Into T\r\n (A,\r\n  A)\r\n Values\r\n (1,\r\n  2)",
         "Insert Into T\r\n (A,\r\n  A)\r\n Values\r\n (:A,\r\n  :A_0)", {"A|A|1", "A_0|A|2"}},
        {"ColumnsGardeLesValeurs", [] { return KQB::Insert()->Into("T")->ColumnValue("A", 1)->Columns({"B"}); },
         "Insert Into T\r\n (B)\r\n Values\r\n (1)", "Insert Into T\r\n (B)\r\n Values\r\n (1)",
         "Insert Into T\r\n (B)\r\n Values\r\n (:A)", {"A|A|1"}},
        {"ColumnsPuisValues", [] { return KQB::Insert()->Into("T")->Columns({"A", "B"})->Values({7, "z"}); },
         "Insert Into T\r\n (A,\r\n  B)\r\n Values\r\n (7,\r\n  'z')", "Insert Into T\r\n (A,\r\n  B)\r\n Values\r\n (7,\r\n  'z')",
         "Insert Into T\r\n (A,\r\n  B)\r\n Values\r\n (:A,\r\n  :B)", {"A|A|7", "B|B|z"}},
        {"UpdateSetValues",
         [] { return KQB::Update()->Table("T")->Columns({"A", "B"})->SetValues({1, 2})->Where("ID")->Equal(3); },
         "Update T Set\r\n A = 1,\r\n B = 2\r\n Where (ID = 3)", "Update T Set\r\n A = 1,\r\n B = 2\r\n Where (ID = 3)",
         "Update T Set\r\n A = :A,\r\n B = :B\r\n Where (ID = :ID)", {"A|A|1", "B|B|2", "ID|ID|3"}},
        // ---- SELECT ----
        {"SelectWhere", [] { return KQB::Select()->Column("A")->Column("B")->From("T")->Where("A")->Greater(1); },
         "Select \r\n A , B \r\n From T\r\n Where (A > 1)", "Select \r\n A , B \r\n From T\r\n Where (A > 1)",
         "Select \r\n A , B \r\n From T\r\n Where (A > :A)", {"A|A|1"}},
        {"SelectAlias", [] { return KQB::Select()->Column("A")->As("X")->From("T"); }, "Select \r\n A X\r\n From T",
         "Select \r\n A X\r\n From T", "Select \r\n A X\r\n From T"},
        {"SelectAliasDejaDonne", [] { return KQB::Select()->Column("A")->As("X")->Alias("Y")->From("T"); },
         "Select \r\n A X\r\n From T", "Select \r\n A X\r\n From T", "Select \r\n A X\r\n From T"},
        {"SelectSansColonne", [] { return KQB::Select()->From("T"); }, "", "", ""},
        {"SelectSansFrom", [] { return KQB::Select()->Column("A"); }, "", "", ""},
        {"SelectFromVide", [] { return KQB::Select()->Column("A")->From(""); }, "", "", ""},
        {"SelectToutesColonnes", [] { return KQB::Select()->Column("A")->Column("B")->AllColumns()->From("T"); },
         "Select \r\n * \r\n From T", "Select \r\n * \r\n From T", "Select \r\n * \r\n From T"},
        {"SelectDistinct", [] { return KQB::Select()->Distinct()->Column("A")->From("T"); },
         "Select Distinct \r\n A \r\n From T", "Select Distinct \r\n A \r\n From T", "Select Distinct \r\n A \r\n From T"},
        {"SelectDeuxTables", [] { return KQB::Select()->Column("A")->From(QStringList{"T1", "T2"}); },
         "Select \r\n A \r\n From T1, T2", "Select \r\n A \r\n From T1, T2", "Select \r\n A \r\n From T1, T2"},
        {"SelectJointure",
         [] {
             // A term without Op is written with =, so the first one gives T.K = U.K, and the
             // second sets opLess. A plain string on the right is written as a name, without
             // quotes. A constant has to be wrapped in Value, and it stays in the text on Jet too,
             // so this row expects no parameter.
             return KQB::Select()->Column("A")->From("T")->Join(
                 KQB::Join("U")->Condition(KQB::JoinTerm()->Left("T.K")->Right("U.K"))->Or(
                     KQB::JoinTerm()->Left("T.L")->Op(opLess)->Right(KQB::Value(3))));
         },
         "Select \r\n A \r\n From T\r\n Join U On (T.K = U.K)\r\n Or (T.L < 3)",
         "Select \r\n A \r\n From T\r\n Join U On (T.K = U.K)\r\n Or (T.L < 3)",
         "Select \r\n A \r\n From T\r\n Join U On (T.K = U.K)\r\n Or (T.L < 3)"},
        {"SelectJointureGauche",
         [] {
             // The join kind comes through a matching pair, the LeftJoin method of the statement
             // and the LeftJoin object given to it. The terms are written as in a plain join; only
             // the keyword changes.
             return KQB::Select()->AllColumns()->From("T")->LeftJoin(
                 KQB::LeftJoin("U")->Condition(KQB::JoinTerm()->Left("T.K")->Right("U.K")));
         },
         "Select \r\n * \r\n From T\r\n Left Join U On (T.K = U.K)", "Select \r\n * \r\n From T\r\n Left Join U On (T.K = U.K)",
         "Select \r\n * \r\n From T\r\n Left Join U On (T.K = U.K)"},
        {"TermeGaucheSeul", [] { return KQB::JoinTerm()->Left("T.K"); }, "", "", ""},
        {"SelectUnion",
         [] { return KQB::Select()->Column("A")->From("T")->Union(KQB::Select()->Column("A")->From("U"), utUnion); },
         "Select \r\n A \r\n From T\r\nUnion\r\nSelect \r\n A \r\n From U",
         "Select \r\n A \r\n From T\r\nUnion\r\nSelect \r\n A \r\n From U",
         "Select \r\n A \r\n From T\r\nUnion\r\nSelect \r\n A \r\n From U"},
        {"WhereUnionAll",
         [] {
             // Both SELECTs of a union are rendered into the same parameter list. The first takes
             // :A for the value 1, so the second must take :A_0 for the value 2, although each
             // statement uses the column only once.
             return KQB::Select()->Column("A")->From("T")->Where("A")->Equal(1)->Union(
                 KQB::Select()->Column("A")->From("U")->Where("A")->Equal(2), utUnionAll);
         },
         "Select \r\n A \r\n From T\r\n Where (A = 1)\r\nUnion All\r\nSelect \r\n A \r\n From U\r\n Where (A = 2)",
         "Select \r\n A \r\n From T\r\n Where (A = 1)\r\nUnion All\r\nSelect \r\n A \r\n From U\r\n Where (A = 2)",
         "Select \r\n A \r\n From T\r\n Where (A = :A)\r\nUnion All\r\nSelect \r\n A \r\n From U\r\n Where (A = :A_0)",
         {"A|A|1", "A_0|A|2"}},
        {"SelectCaseEnColonne",
         [] { return KQB::Select()->Column(KQB::Case("T")->When(1)->Then("x")->As("C"))->From("T"); },
         "Select \r\n Case T\r\n  When 1 Then x\r\n End As C \r\n From T",
         "Select \r\n Case T\r\n  When 1 Then x\r\n End As C \r\n From T",
         "Select \r\n Case T\r\n  When 1 Then x\r\n End As C \r\n From T"},
        {"SelectSousRequete",
         [] { return KQB::Select()->SubSelect(KQB::Select()->Column("A")->From("U"), "S")->From("T"); },
         "Select \r\n Select \r\n A \r\n From U S\r\n From T", "Select \r\n Select \r\n A \r\n From U S\r\n From T",
         "Select \r\n Select \r\n A \r\n From U S\r\n From T"},
        // ---- ORDER BY, GROUP BY, HAVING ----
        {"OrderByDesc", [] { return KQB::OrderBy(QStringList{"A", "B"}, srDesc); }, " Order By A Desc  ,  B Desc ",
         " Order By A Desc  ,  B Desc ", " Order By A Desc  ,  B Desc "},
        {"GroupByDeux", [] { return KQB::GroupBy(QStringList{"A", "B"}); }, " Group By A ,  B", " Group By A ,  B",
         " Group By A ,  B"},
        {"HavingTermes", [] { return KQB::Having(QStringList{"COUNT(*) > 1", "SUM(M) > 0"}); },
         " Having (COUNT(*) > 1) And (SUM(M) > 0)", " Having (COUNT(*) > 1) And (SUM(M) > 0)",
         " Having (COUNT(*) > 1) And (SUM(M) > 0)"},
        {"SortDeLaClause", [] { return KQB::OrderBy("A", srAsc)->Sort(srDesc); }, " Order By A Desc ",
         " Order By A Desc ", " Order By A Desc "},
        {"ColumnsSansSortGardeLaClause", [] { return KQB::OrderBy()->Sort(srDesc)->Columns({"A"}, srNone); },
         " Order By A Desc ", " Order By A Desc ", " Order By A Desc "},
        {"OrderBySansSort", [] { return KQB::OrderBy("A", srNone); }, " Order By A ", " Order By A ", " Order By A "},
        {"CopyOfGardeSortEtUnions",
         [] {
             // This target already has an entry, a sort of its own and a union, so the copy that
             // follows shows which of them are replaced and which stay.
             auto o = KQB::OrderBy("X", srNone)->Sort(srAsc)->Union(KQB::Select()->Column("B")->From("U"), utUnion);
             // Only the entries are taken over: A replaces X. The target keeps its Asc, which wins
             // over the Desc carried by the copied entry, and it keeps its union with U; the
             // source's union with V does not appear.
             o->CopyOf(KQB::OrderBy("A", srDesc)->Union(KQB::Select()->Column("C")->From("V"), utUnion));
             return o;
         },
         " Order By A Asc \r\nUnion\r\nSelect \r\n B \r\n From U", " Order By A Asc \r\nUnion\r\nSelect \r\n B \r\n From U",
         " Order By A Asc \r\nUnion\r\nSelect \r\n B \r\n From U"},
        {"HavingAgregat", [] { return KQB::Having(KQB::Aggregate(aggCount, "*")->Condition(opGreater, 1)); },
         " Having (Count(*)  >  1)", " Having (Count(*)  >  1)", " Having (Count(*)  >  1)"},
        {"GroupByHavingOrderBy",
         [] {
             // Each clause call returns the handle the next one is chained on, and rendering the
             // last handle writes the whole statement from the SELECT onward. The text given to
             // Expression is put between parentheses as it stands, so Count(*) > 1 is not parsed
             // or turned into a parameter.
             return KQB::Select()->Column("A")->From("T")->GroupBy()->Column("A")->Having()->Expression("Count(*) > 1")->OrderBy()->Column(
                 "A", srAsc);
         },
         "Select \r\n A \r\n From T\r\n Group By A\r\n Having (Count(*) > 1)\r\n Order By A Asc ",
         "Select \r\n A \r\n From T\r\n Group By A\r\n Having (Count(*) > 1)\r\n Order By A Asc ",
         "Select \r\n A \r\n From T\r\n Group By A\r\n Having (Count(*) > 1)\r\n Order By A Asc "},
        {"ClauseSansEntree", [] { return KQB::Select()->Column("A")->From("T")->OrderBy(); }, "Select \r\n A \r\n From T\r\n",
         "Select \r\n A \r\n From T\r\n", "Select \r\n A \r\n From T\r\n"},
        // ---- COALESCE, aggregates, CASE ----
        {"Coalesce", [] { return KQB::Coalesce("M", 0); }, "Coalesce(M,0)", "Coalesce(M,0)", "Coalesce(M,0)"},
        {"CoalesceAlias", [] { return KQB::Coalesce("M", 0)->As("X"); }, "Coalesce(M,0) As X", "Coalesce(M,0) As X",
         "Coalesce(M,0) As X"},
        {"CoalesceSansValeur", [] { return KQB::Coalesce()->Expression("M"); }, "Coalesce(M,)", "Coalesce(M,)",
         "Coalesce(M,)"},
        {"CoalesceDAgregat", [] { return KQB::Coalesce(KQB::Aggregate(aggSum, "M"), 0); }, "Coalesce(Sum(M),0)",
         "Coalesce(Sum(M),0)", "Coalesce(Sum(M),0)"},
        {"SommeAlias", [] { return KQB::Aggregate(aggSum, "M")->As("TOTAL"); }, "Sum(M) As TOTAL", "Sum(M) As TOTAL",
         "Sum(M) As TOTAL"},
        {"CompteCondition", [] { return KQB::Aggregate(aggCount, "*")->Condition(opGreater, 1); }, "Count(*)  >  1",
         "Count(*)  >  1", "Count(*)  >  1"},
        {"ConditionSansValeur", [] { return KQB::Aggregate(aggMax, "M")->Condition(opNotNull); }, "Max(M)  Is Not Null ",
         "Max(M)  Is Not Null ", "Max(M)  Is Not Null "},
        {"CountSansExpression", [] { return KQB::Aggregate()->Count(); }, "Count()", "Count()", "Count()"},
        {"AgregatTexteEtObjet", [] { return KQB::Aggregate()->Sum("M")->Expression(KQB::Coalesce("M", 0)); },
         "Sum(Coalesce(M,0))", "Sum(Coalesce(M,0))", "Sum(Coalesce(M,0))"},
        {"AgregatDeCase", [] { return KQB::Aggregate()->Min(KQB::Case("T")->When(1)->Then(2)); },
         "Min(Case T\r\n  When 1 Then 2\r\n End)", "Min(Case T\r\n  When 1 Then 2\r\n End)",
         "Min(Case T\r\n  When 1 Then 2\r\n End)"},
        {"Case", [] { return KQB::Case("T")->When("A")->Then("1")->When("B")->Then("2")->Else("0"); },
         "Case T\r\n  When 'A' Then 1\r\n  When 'B' Then 2\r\n  Else 0\r\n End",
         "Case T\r\n  When 'A' Then 1\r\n  When 'B' Then 2\r\n  Else 0\r\n End",
         "Case T\r\n  When 'A' Then 1\r\n  When 'B' Then 2\r\n  Else 0\r\n End"},
        {"CaseThenNonCite", [] { return KQB::Case("T")->When("abc")->Then("abc"); }, "Case T\r\n  When 'abc' Then abc\r\n End",
         "Case T\r\n  When 'abc' Then abc\r\n End", "Case T\r\n  When 'abc' Then abc\r\n End"},
        {"CaseElseSeul", [] { return KQB::Case("T")->Else(0); }, "Case T\r\n  Else 0\r\n End", "Case T\r\n  Else 0\r\n End",
         "Case T\r\n  Else 0\r\n End"},
        {"CaseElseObjetPrime", [] { return KQB::Case("T")->Else(0)->Else(KQB::Coalesce("M", 1)); },
         "Case T\r\n  Else Coalesce(M,1)\r\n End", "Case T\r\n  Else Coalesce(M,1)\r\n End",
         "Case T\r\n  Else Coalesce(M,1)\r\n End"},
        {"CaseDeuxWhen", [] { return KQB::Case("T")->When("A")->When("B")->Then("1")->End(); },
         "Case T\r\n  When 'B' Then 1\r\n End", "Case T\r\n  When 'B' Then 1\r\n End", "Case T\r\n  When 'B' Then 1\r\n End"},
        {"CaseThenNull", [] { return KQB::Case()->When(1)->Then(Variant::Null())->As("Z"); },
         "Case \r\n  When 1 Then Null\r\n End As Z", "Case \r\n  When 1 Then Null\r\n End As Z",
         "Case \r\n  When 1 Then Null\r\n End As Z"},
        {"CaseThenAgregat", [] { return KQB::Case("T")->When(1)->Then(KQB::Aggregate(aggSum, "M")); },
         "Case T\r\n  When 1 Then Sum(M)\r\n End", "Case T\r\n  When 1 Then Sum(M)\r\n End",
         "Case T\r\n  When 1 Then Sum(M)\r\n End"},
    };
}

// GoogleTest creates a new fixture object for each test it runs, so the engines are rebuilt for
// each row and keep nothing from one case to the next.
class Rendu : public ::testing::TestWithParam<TCas> {
protected:
    // This engine and the MySQL one are the same class built with different names, so the name
    // alone decides between named parameters and values written into the text.
    TMoteurEnregistreur Jet{QStringLiteral("Jet")};
    TMoteurEnregistreur MySQL{QStringLiteral("MySQL")};
    TMoteurWS WSMySQL{true};
    TMoteurWS WSAutre{false};
    // The actual SQLite engine class, not a recorder. It is only handed to the builder for its
    // dialect; these tests open no database with it.
    TKWEMoteurSQLite SQLite;
};

// Compares one row with the five engines, building the chain anew for each rendering. The checks
// are EXPECT and not ASSERT, so a failure on one engine does not hide the results of the others,
// and the label after each check tells which one failed.
TEST_P(Rendu, TexteEtParametresParMoteur)
{
    const TCas& c = GetParam();
    EXPECT_EQ(Rendre(c.Chaine(), &MySQL).Texte, c.MySQL) << "MySQL";
    EXPECT_EQ(Rendre(c.Chaine(), &WSMySQL).Texte, c.MySQL) << "web service on MySQL";
    EXPECT_EQ(Rendre(c.Chaine(), &WSAutre).Texte, c.Autre) << "web service on another server";
    // A row without its own SQLite text falls back on Autre. For DateHeure the fallback is not
    // used: SQLite wraps the date in DATETIME('2024-01-31 14:05:09'), where Autre has '31/01/2024
    // 14:05:09'.
    EXPECT_EQ(Rendre(c.Chaine(), &SQLite).Texte, c.SQLite.value_or(c.Autre)) << "SQLite";
    const TRendu jet = Rendre(c.Chaine(), &Jet);
    EXPECT_EQ(jet.Texte, c.Jet) << "Jet";
    // The whole list is compared, order included. A row that gives no parameters expects an empty
    // list, so a value wrongly turned into a parameter fails here as well as in the text.
    EXPECT_EQ(jet.Parametres, c.Parametres) << "Jet parameters";
    // Only Jet makes parameters.
    EXPECT_TRUE(Rendre(c.Chaine(), &MySQL).Parametres.isEmpty());
}

// Checks that rendering leaves no trace in the chain. A parameter name remembered from the first
// pass would make :A come out as :A_0 in the second.
TEST_P(Rendu, RendreDeuxFoisDonneLeMemeTexte)
{
    const TCas& c = GetParam();
    // Built once, unlike in the test above, and shared by the three engines. The MySQL and SQLite
    // passes therefore run on a chain that Jet has already rendered.
    const auto chaine = c.Chaine();
    // The list type is written out because the addresses have different types, and a plain braced
    // list could not settle on one. The engines are used here only through their common base.
    for (const TKWEDAL* m : std::initializer_list<const TKWEDAL*>{&Jet, &MySQL, &SQLite}) {
        const TRendu a = Rendre(chaine, m);
        const TRendu b = Rendre(chaine, m);
        EXPECT_EQ(a.Texte, b.Texte) << m->NomMoteur().toStdString();
        EXPECT_EQ(a.Parametres, b.Parametres) << m->NomMoteur().toStdString();
    }
}

// Each row is run through both parameterised tests of the fixture. NomDuCas supplies the test
// names, which GoogleTest requires to be unique and made of letters, digits and underscores, so
// the name of a new row must follow that rule.
INSTANTIATE_TEST_SUITE_P(Golden, Rendu, ::testing::ValuesIn(Cas()), daltest::NomDuCas());

// ---- Tables named by a statement ----

TEST(KWEQueryBuilder, TablesDansLOrdreDuRendu)
{
    TMoteurEnregistreur mysql(QStringLiteral("MySQL"));
    // The list given to From is joined before it is recorded, so the result has one element, "T1,
    // T2", and not two. A caller that wants the separate names has to split it.
    EXPECT_EQ(Rendre(KQB::Select()->Column("A")->From(QStringList{"T1", "T2"}), &mysql).Tables, QStringList{"T1, T2"});
    const auto jointure = KQB::Select()->Column("A")->From("T")->Join(
        KQB::Join("U")->Condition(KQB::JoinTerm()->Left("T.K")->Right("U.K")));
    // The main table comes before the joined one, as in the text. The parentheses around the
    // expected list are needed because the macro would otherwise take the comma between the braces
    // as a separator of its arguments.
    EXPECT_EQ(Rendre(jointure, &mysql).Tables, (QStringList{"T", "U"}));
    EXPECT_EQ(Rendre(KQB::Update()->Table("T")->ColumnSetValue("A", 1)->Where("A")->Equal(2), &mysql).Tables,
              QStringList{"T"});
    // Without Into the statement renders as an empty text, and no table is recorded either.
    EXPECT_TRUE(Rendre(KQB::Insert()->ColumnValue("A", 1), &mysql).Tables.isEmpty());
    // A join without table adds nothing; a join with a table but no term still names it.
    EXPECT_EQ(Rendre(KQB::Select()->Column("A")->From("T")->Join(KQB::Join())->Join("U", ctAnd), &mysql).Tables,
              (QStringList{"T", "U"}));
}

// ---- Chains and their lifetime ----

TEST(KWEQueryBuilder, LesClausesDUnSelectSontLesSiennes)
{
    TMoteurEnregistreur mysql(QStringLiteral("MySQL"));
    auto s = KQB::Select()->Column("A")->From("T");
    // Where is called on s before GroupBy is, so that the next check can tell whether the call
    // left anything behind in s.
    auto w = s->Where("A")->Equal(1);
    auto g = s->GroupBy()->Column("A");
    // The WHERE is missing although it was made from the same SELECT. A clause belongs to the
    // handle returned by the call, not to the statement it started from, so two branches can grow
    // from s without mixing.
    EXPECT_EQ(Rendre(g, &mysql).Texte, QStringLiteral("Select \r\n A \r\n From T\r\n Group By A"));
    // Continuing from w instead of s brings the condition in. To build a statement step by step,
    // keep the last handle returned and chain on that one.
    EXPECT_EQ(Rendre(w->GroupBy()->Column("A"), &mysql).Texte,
              QStringLiteral("Select \r\n A \r\n From T\r\n Where (A = 1)\r\n Group By A"));
    EXPECT_EQ(KQB::Delete()->StatementType(), stDelete);
    EXPECT_EQ(KQB::Select()->StatementType(), stSelect);
    EXPECT_EQ(KQB::Insert()->StatementType(), stInsert);
    EXPECT_EQ(KQB::Update()->StatementType(), stUpdate);
}

TEST(KWEQueryBuilder, LaDerniereClauseGardeTouteLaChaine)
{
    TMoteurEnregistreur mysql(QStringLiteral("MySQL"));
    // A weak pointer watches the first object of the chain without keeping it alive, which a
    // shared pointer here would do and so spoil both lifetime checks.
    std::weak_ptr<ISQLUpdate> update;
    std::shared_ptr<ISQLWhere> fin;
    {
        // Each step has its own variable, and these handles all go at the closing brace. After it,
        // only fin can still hold the UPDATE.
        auto u = KQB::Update();
        update = u;
        auto t = u->Table("T");
        auto c = t->ColumnSetValue("A", "x");
        fin = c->Where("ID")->Equal(5);
    }
    // The clause must hold what precedes it, otherwise the rendering below would have no UPDATE to
    // write. ASSERT stops the test here, because going on would make no sense.
    ASSERT_FALSE(update.expired());
    EXPECT_EQ(Rendre(fin, &mysql).Texte, QStringLiteral("Update T Set\r\n A = 'x'\r\n Where (ID = 5)"));
    // Dropping the last handle must free the first object. If the statement also held its clauses
    // by shared pointer, the two would keep each other alive and the weak pointer would not
    // expire.
    fin.reset();
    EXPECT_TRUE(update.expired()) << "the chain is freed with its last handle";
}

TEST(KWEQueryBuilder, GroupesEtSousRequetesTenusParReference)
{
    TMoteurEnregistreur mysql(QStringLiteral("MySQL"));
    // Declared outside the block so that it outlives the handle groupe. The group then exists only
    // through the reference held by w.
    std::shared_ptr<ISQLWhere> w;
    {
        auto groupe = KQB::Where("B")->Equal(2);
        w = KQB::Where("A")->Equal(1)->Or(groupe);
        // The condition is added after the group was handed over and still shows in w, as (B = 2)
        // And (C = 3) inside one pair of parentheses. A group passed to a clause must therefore
        // not be changed afterwards unless the clause is meant to change too.
        groupe->And("C")->Equal(3);   // held, not copied: the change shows
    }
    EXPECT_EQ(Rendre(w, &mysql).Texte, QStringLiteral(" Where (A = 1) Or ((B = 2) And (C = 3))"));
}

// ---- Failures ----

TEST(KWEQueryBuilder, MessagesDErreur)
{
    TMoteurEnregistreur mysql(QStringLiteral("MySQL"));
    QStringList t;
    std::vector<TChampValeur> cv;
    try {
        // No column was named, so the comparison has nothing to apply to. FAIL returns from the
        // test, so it is reached only when the expected exception did not come.
        KQB::Where()->Equal(1);
        FAIL();
    } catch (const ESQLBuilderException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Column can not be empty!"));
    }
    try {
        // An empty name counts as no name and ends in the same message as a missing one.
        KQB::Where("")->IsNull();
        FAIL();
    } catch (const ESQLBuilderException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Column can not be empty!"));
    }
    // An INSERT or UPDATE whose counts differ fails when written, table or not.
    for (const std::shared_ptr<ISQL>& x :
         {std::shared_ptr<ISQL>(KQB::Insert()->Columns({"A", "B"})->Values(std::vector<Variant>{1})),
          std::shared_ptr<ISQL>(KQB::Insert()->Into("T")->ColumnValue("A", 1)->Columns({"A", "B"})),
          std::shared_ptr<ISQL>(KQB::Update()->Table("T")->Columns({"A", "B"})->Where("ID")->Equal(1))}) {
        try {
            // Columns and values may come from separate calls, so their counts can only be
            // compared when the text is written. The three chains have 2 columns for 1 value, 2
            // for 1, and 2 for none. The first has no table and still fails, so this check comes
            // before the one that gives an empty text when the table is missing.
            x->GenererSQL(&mysql, t, cv);
            // Records the failure without leaving the function, so the remaining chains are still
            // tried.
            ADD_FAILURE() << "written without error";
        } catch (const ESQLBuilderException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Columns count and Values count must be equal!"));
        }
    }
    // Unlike the count check, an empty column name is refused by the call itself, so these
    // functions only build and do not render.
    for (auto appel : std::vector<std::function<void()>>{
             [] { KQB::Insert()->ColumnValue("", 1); }, [] { KQB::Update()->ColumnSetValue("", 1); },
             [] { KQB::Insert()->Columns({"A", ""}); }, [] { KQB::Update()->Columns({""}); }}) {
        try {
            appel();
            FAIL();
        } catch (const ESQLBuilderException&) {
            // The derived class has to be caught first. Placed after the handler for Exception,
            // this one would not be reached, and an error of the wrong class would be judged by
            // its message alone.
            FAIL() << "base exception expected";
        } catch (const Exception& e) {
            // A handler for Exception also accepts derived classes, so the class name is compared
            // to require exactly the base. The message differs too: it starts with "The column",
            // where the WHERE clause says "Column".
            EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
            EXPECT_EQ(e.Message(), QStringLiteral("The column can not be empty!"));
        }
    }
    try {
        // Then completes a pending When, and none is open here. The error comes at the call,
        // before any text is asked for.
        KQB::Case("T")->Then(1);
        FAIL();
    } catch (const ESQLBuilderException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("You must call the When first!"));
    }
    // Alias applies to a column already added, and this SELECT has none yet.
    EXPECT_THROW(KQB::Select()->Alias("X"), EListError);
    // Too many values fail at once with a list error, because the second value has no column to go
    // with. Too few are accepted here and fail only when the text is written.
    EXPECT_THROW(KQB::Insert()->Columns({"A"})->Values({1, 2}), EListError);
}

TEST(KWEQueryBuilder, UnAppelRateNeChangeRien)
{
    TMoteurEnregistreur mysql(QStringLiteral("MySQL"));
    auto w = KQB::Where("A");
    // The empty list is refused before the column A is used up. If the column were taken first,
    // the Equal that follows would fail for lack of one.
    EXPECT_THROW(w->Like(QStringList{}, loStarting), ERangeError);
    w->Equal(1);   // the pending column stayed
    EXPECT_EQ(Rendre(w, &mysql).Texte, QStringLiteral(" Where (A = 1)"));
    // Equal has used up the pending column, so a second comparison has none. To add a condition,
    // And or Or must first name its column.
    EXPECT_THROW(w->Greater(2), ESQLBuilderException);
    EXPECT_EQ(Rendre(w, &mysql).Texte, QStringLiteral(" Where (A = 1)"));

    auto c = KQB::Case("T")->When(1)->Then(2);
    // The first Then closed its When, so a second one is refused and does not replace the result 2
    // already stored.
    EXPECT_THROW(c->Then(3), ESQLBuilderException);
    EXPECT_EQ(Rendre(c, &mysql).Texte, QStringLiteral("Case T\r\n  When 1 Then 2\r\n End"));

    // Columns keeps the names accepted before the empty one.
    auto i = KQB::Insert()->Into("T");
    // The names are added one by one: A is kept, the empty one raises the error, and C is not
    // reached. This call can therefore fail halfway, unlike the others in this test.
    EXPECT_ANY_THROW(i->Columns({"A", "", "C"}));
    // One value is enough because only A was kept. If C had been added as well, the counts would
    // differ and the rendering would fail.
    i->Values(std::vector<Variant>{1});
    EXPECT_EQ(Rendre(i, &mysql).Texte, QStringLiteral("Insert Into T\r\n (A)\r\n Values\r\n (1)"));
    // Too many values for the columns: nothing changes.
    EXPECT_THROW(i->Values({1, 2}), EListError);
    // The value 1 is still there after the refused pair, so the excess is detected before the
    // stored values are touched.
    EXPECT_EQ(Rendre(i, &mysql).Texte, QStringLiteral("Insert Into T\r\n (A)\r\n Values\r\n (1)"));
}

// Names that a statement writes to are identifiers; anything else is refused at the call.
TEST(KWEQueryBuilder, IdentifiantsVerifies)
{
    // Each name breaks the identifier form in its own way: a separator, an operator, a quote, a
    // doubled closing bracket, a bare space, parentheses, or four parts joined by dots. The calls
    // only build, so the refusal cannot depend on the engine.
    for (const char* nom : {"T; DROP TABLE X", "A = 1 OR 1", "T'", "[A]]", "A B", "(A)", "a.b.c.d"}) {
        EXPECT_THROW(KQB::Insert()->Into(nom), TKWEDALException) << nom;
        EXPECT_THROW(KQB::Update()->Table(nom), TKWEDALException) << nom;
        EXPECT_THROW(KQB::Delete()->From(nom), TKWEDALException) << nom;
        EXPECT_THROW(KQB::Insert()->ColumnValue(nom, 1), TKWEDALException) << nom;
        EXPECT_THROW(KQB::Update()->ColumnSetValue(nom, 1), TKWEDALException) << nom;
        EXPECT_THROW(KQB::Where(nom), TKWEDALException) << nom;
        // The column named by Or goes through the same check as the first one, even on a clause
        // that already holds a valid condition.
        EXPECT_THROW(KQB::Where("A")->Equal(1)->Or(nom), TKWEDALException) << nom;
    }
    // These mark the accepted side: up to three parts, spaces when the name is in brackets,
    // backquotes, accented letters and a hyphen. Each serves as table, SET column and WHERE
    // column, so the three places must agree on what they accept.
    for (const char* nom : {"ECR_CODE", "T.A", "[Nom de table]", "`cle`", "dbo.T.A", "DÉBIT", "C-COMMUN"})
        EXPECT_NO_THROW(KQB::Update()->Table(nom)->ColumnSetValue(nom, 1)->Where(nom)) << nom;
}

// ---- Parameter names ----

TEST(KWEQueryBuilder, NomParametreUnique)
{
    // Builds a list of names already taken. Only the first member is filled, since the search
    // looks at neither the value nor the third member.
    auto liste = [](std::initializer_list<const char*> noms) {
        std::vector<TChampValeur> l;
        for (const char* n : noms)
            l.push_back(TChampValeur{QString::fromUtf8(n), Variant(), QString()});
        return l;
    };
    EXPECT_EQ(KQB::NomParametreUnique(liste({}), "A"), "A");
    // A, A_0 and A_1 are all taken, so the number goes up until it finds A_2. A free name comes
    // back unchanged, as in the check before.
    EXPECT_EQ(KQB::NomParametreUnique(liste({"A", "A_0", "A_1"}), "A"), "A_2");
    // Case is ignored when names are compared: a lower-case a blocks A, and the new name keeps the
    // spelling that was asked for.
    EXPECT_EQ(KQB::NomParametreUnique(liste({"a"}), "A"), "A_0");
    EXPECT_EQ(KQB::NomParametreUnique(liste({"X_1_1"}), "X_1_1"), "X_2_1");
    EXPECT_EQ(KQB::NomParametreUnique(liste({"B_"}), "B_"), "B__0");
    // What follows the underscore is not a number, so there is nothing to increase, and _0 is
    // appended to the whole name. The same happens with B_, which becomes B__0.
    EXPECT_EQ(KQB::NomParametreUnique(liste({"B_x"}), "B_x"), "B_x_0");
    // A suffix not written in plain digits still gives a new name.
    const QString n = KQB::NomParametreUnique(liste({"X_01"}), "X_01");
    // The comparison ignores case because the search does: a name that differed only in case would
    // still count as taken.
    EXPECT_NE(n.compare(QStringLiteral("X_01"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(n, "X_01_0");
}

// ---- Texts of the enumerations ----

TEST(KWEQueryBuilder, TextesDesEnumerations)
{
    // The array is indexed by the operator's value, so its order must be that of the enumeration.
    // The spaces are part of the texts: the one after Is Null is why the golden table has (A Is
    // Null ) with a space before the parenthesis.
    const char* attendus[] = {" = ",    " <> ",       " > ",       " < ",           " >= ", " <= ",
                              " Like ", " Not Like ", " Is Null ", " Is Not Null ", " In ", " Not In "};
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(SQLOperators[i], attendus[i]);
    EXPECT_EQ(KQB::ConnectorText(ctAnd), " And ");
    EXPECT_EQ(KQB::ConnectorText(ctOr), " Or ");
    EXPECT_EQ(KQB::ConnectorText(ctComma), " , ");
    EXPECT_EQ(KQB::ConnectorText(ctNone), " ");
    EXPECT_EQ(KQB::SortText(srAsc, srNone), " Asc ");
    // The second argument wins as soon as it is not srNone, which is how the sort of a clause
    // overrides that of an entry. With srNone the first one stays, and with two srNone a single
    // space remains.
    EXPECT_EQ(KQB::SortText(srAsc, srDesc), " Desc ");
    EXPECT_EQ(KQB::SortText(srNone, srNone), " ");
    // These checks pin a numeric value in each enumeration. A member inserted before one of them
    // would shift it, and for the operators the texts indexed by that value would no longer match.
    EXPECT_EQ(int(opNotIn), 11);
    EXPECT_EQ(int(stDelete), 4);
    EXPECT_EQ(int(ctNone), 3);
    EXPECT_EQ(int(jtFull), 4);
    EXPECT_EQ(int(aggSum), 4);
    EXPECT_EQ(int(vcLower), 2);
    EXPECT_EQ(int(loContaining), 3);
}

TEST(KWEQueryBuilder, MarquesDesValeurs)
{
    // A new value carries no mark at all, so each mark found later comes from the call that sets
    // it.
    auto v = KQB::Value("x");
    EXPECT_FALSE(v->IsColumn() || v->IsExpression() || v->IsUpper() || v->IsLower() || v->IsLike()
                 || v->IsInsensetive() || v->IsDate() || v->IsDateTime() || v->IsTime());
    // The marks add up on the same object, and each call returns something the next can be chained
    // on. Column and Expression can be set together, as can the three date marks.
    v->Column()->Expression()->Upper()->Like(loEnding)->Insensetive()->Date()->DateTime()->Time();
    EXPECT_TRUE(v->IsColumn() && v->IsExpression() && v->IsUpper() && v->IsLike() && v->IsInsensetive() && v->IsDate()
                && v->IsDateTime() && v->IsTime());
    // Checked before Lower is called, so that the next check proves the change comes from that
    // call and not from the earlier ones.
    EXPECT_FALSE(v->IsLower());
    v->Lower();
    EXPECT_TRUE(v->IsLower());
    // The marks act when the text is written and do not alter the stored value: x stays as given,
    // without the % of Like or the capitals of Upper.
    EXPECT_EQ(v->Value().Valeur, Variant("x"));
    // No clause has tied the value to a column, so its column name is empty. The golden table
    // shows the effect: such a value is written into the text on Jet too, instead of becoming a
    // parameter.
    EXPECT_TRUE(v->Value().Champ.isEmpty());
}

}   // namespace
