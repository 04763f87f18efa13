// The reading of a SELECT's select list and FROM clause that types the columns of expressions,
// and the type rules themselves.
#include "data/noyau/U_KWETypeResultat.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace KWETypeResultat;

// Nom is also the suffix of the generated test name, so GoogleTest requires it to be unique within
// the suite and made of ASCII letters, digits or underscores.
struct CasListeSelection {
    std::string Nom;
    QString Requete;
    QStringList Expressions;   // "text" or "text=FUNCTION(argument)"
    // Runs from the outer FROM up to, but not including, WHERE, GROUP BY or the final semicolon;
    // empty when there is no FROM to read.
    QString From;
};
KWE_CAS_NOMME(CasListeSelection, Nom)

class ListeSelectionLue : public ::testing::TestWithParam<CasListeSelection> {};

TEST_P(ListeSelectionLue, ExpressionsEtFrom)
{
    const CasListeSelection& c = GetParam();
    QStringList lues;
    // Aliases are left out: "SUM(M) AS S" gives the text SUM(M), the function SUM and the argument
    // M, hence "SUM(M)=SUM(M)". A call with several arguments keeps its function but an empty
    // argument, hence "IIF(X, 1, 2)=IIF()".
    for (const TExpression& e : ListeSelection(c.Requete))
        lues << (e.Fonction.isEmpty() ? e.Texte : QStringLiteral("%1=%2(%3)").arg(e.Texte, e.Fonction, e.Argument));
    EXPECT_EQ(lues, c.Expressions);
    EXPECT_EQ(ClauseFrom(c.Requete), c.From);
}

// Commas and FROMs inside quotes or parentheses must not split the outer query. A statement that
// is not a SELECT, or whose parenthesis is never closed, yields no expression and no FROM rather
// than a partial reading.
INSTANTIATE_TEST_SUITE_P(
    KWETypeResultat, ListeSelectionLue,
    ::testing::Values(
        CasListeSelection{"SommeAvecAlias", "SELECT GRP, SUM(M) AS S FROM LIGNE GROUP BY GRP ORDER BY SUM(M)",
                          {"GRP", "SUM(M)=SUM(M)"}, "FROM LIGNE"},
        CasListeSelection{"TopDistinctEtJointure",
                          "SELECT TOP 5 DISTINCT A.X, MAX([Date de]) [D] FROM A INNER JOIN B ON (A.K = B.K) WHERE A.X > 1",
                          {"A.X", "MAX([Date de])=MAX([Date de])"}, "FROM A INNER JOIN B ON (A.K = B.K)"},
        CasListeSelection{"VirgulesDansTextesEtAppels", "SELECT 'a,b' AS T, IIF(X, 1, 2) Y FROM T;",
                          {"'a,b'", "IIF(X, 1, 2)=IIF()"}, "FROM T"},
        CasListeSelection{"SousRequetes", "SELECT (SELECT MAX(Y) FROM U) AS Z, T.* FROM T WHERE X IN (SELECT X FROM V)",
                          {"(SELECT MAX(Y) FROM U)", "T.*"}, "FROM T"},
        CasListeSelection{"AliasSurColonneQualifiee", "SELECT T.A B, C FROM T", {"T.A", "C"}, "FROM T"},
        CasListeSelection{"SansFrom", "SELECT DATESERIAL(2024, 1, 2)", {"DATESERIAL(2024, 1, 2)=DATESERIAL()"}, ""},
        CasListeSelection{"PasUnSelect", "UPDATE T SET X = 1", {}, ""},
        CasListeSelection{"ParentheseNonFermee", "SELECT SUM(X FROM T", {}, ""}),
    [](const ::testing::TestParamInfo<CasListeSelection>& info) { return info.param.Nom; });

// Expressions match result columns by position, so the counts must agree. A star stands for an
// unknown number of columns: "*, SUM(B)" is refused even for 2 columns, although it has two items.
TEST(ExpressionsParColonne, UneEtoileOuUnAutreNombreNeSeRapprochentPas)
{
    EXPECT_EQ(ExpressionsParColonne(QStringLiteral("SELECT A, SUM(B) FROM T"), 2).size(), 2u);
    EXPECT_TRUE(ExpressionsParColonne(QStringLiteral("SELECT A, SUM(B) FROM T"), 3).empty());
    EXPECT_TRUE(ExpressionsParColonne(QStringLiteral("SELECT *, SUM(B) FROM T"), 2).empty());
}

struct CasTypeColonne {
    std::string Nom;
    QString Expression;
    TFieldType Argument;
    // Kinds of values met in the column: the cases set the first flag for integers, the second for
    // reals, the third for texts. All false means that only nulls were seen.
    TValeursVues Valeurs;
    TFieldType Attendu;
};
KWE_CAS_NOMME(CasTypeColonne, Nom)

class TypeColonneRegle : public ::testing::TestWithParam<CasTypeColonne> {};

TEST_P(TypeColonneRegle, Type)
{
    const CasTypeColonne& c = GetParam();
    // The expression goes through the real parser, so these cases also depend on the function and
    // argument it extracts.
    const std::vector<TExpression> l = ListeSelection(QStringLiteral("SELECT %1 FROM T").arg(c.Expression));
    // Stops here on a wrong count, since l[0] below needs an element.
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(FieldTypeName(TypeColonne(&l[0], c.Argument, c.Valeurs)), FieldTypeName(c.Attendu));
}

// The values seen can override the declared type: SUM over ftInteger gives ftLargeint with
// integers alone but ftFloat once reals appear, and a SUM of amounts falls back to ftWideMemo if a
// text is seen. MAX over dates stays ftDateTime even when the values arrive as texts.
INSTANTIATE_TEST_SUITE_P(
    KWETypeResultat, TypeColonneRegle,
    ::testing::Values(
        CasTypeColonne{"SommeDeMontantsEntiere", "SUM(M)", ftCurrency, {true, false, false, false}, ftCurrency},
        CasTypeColonne{"SommeDEntiersAvecFractions", "SUM(N)", ftInteger, {true, true, false, false}, ftFloat},
        CasTypeColonne{"SommeDEntiers", "SUM(N)", ftInteger, {true, false, false, false}, ftLargeint},
        CasTypeColonne{"MaximumDeDatesEnTexte", "MAX(D)", ftDateTime, {false, false, true, false}, ftDateTime},
        CasTypeColonne{"SommeDeDates", "SUM(D)", ftDateTime, {false, true, false, false}, ftFloat},
        CasTypeColonne{"FonctionDate", "DATEADD('d', 1, D)", ftUnknown, {false, true, false, false}, ftDateTime},
        CasTypeColonne{"ExpressionEntierPuisReel", "A * 2", ftUnknown, {true, true, false, false}, ftFloat},
        CasTypeColonne{"ExpressionAvecTexte", "A & B", ftUnknown, {true, false, true, false}, ftWideMemo},
        CasTypeColonne{"ToutNul", "A + 1", ftUnknown, {}, ftUnknown},
        CasTypeColonne{"MontantMaisTexteStocke", "SUM(M)", ftCurrency, {true, false, true, false}, ftWideMemo}),
    [](const ::testing::TestParamInfo<CasTypeColonne>& info) { return info.param.Nom; });

}   // namespace
