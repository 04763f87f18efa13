// Filter texts in the runtime's expression form, the filter callback, and both together.
#include "MemTableFixture.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// Checks which records stay visible under a filter text, a filter callback or both. Each text case
// loads the same five records, sets the options and the text, turns filtering on and compares the
// codes left, joined by commas. Texts with errors or nested too deeply must be refused by
// SetFilter itself, leaving all the records visible. The last test edits and adds records while
// the filter is on, to see them leave and join the visible set.
struct FilterCase {
    const char* Name;
    const char* Filter;
    TFilterOptions Options;
    const char* Expected;   // codes kept, in natural order
};
KWE_CAS_NOMME(FilterCase, Name)

class MemTableFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MemTableFilter, KeepsTheMatchingRecords)
{
    const FilterCase& c = GetParam();
    auto t = CreerSalaries();
    t->SetFilterOptions(c.Options);
    t->SetFilter(QString::fromUtf8(c.Filter));
    t->SetFiltered(true);
    EXPECT_EQ(Codes(*t), QString::fromLatin1(c.Expected));
}

// Record S003 is named "dupuis" in lower case, so 'Du*' keeps S001 and S002 and gains S003 only
// with foCaseInsensitive. The null age of S005 fails even <>, which is why AGE <> 40 keeps three
// records and not four. The star is a wildcard after = and <>, but a plain character inside IN.
const FilterCase KFilterCases[] = {
    {"Equal", "SAL_NOM = 'Durand'", 0, "S002"},
    {"PrefixWildcard", "SAL_NOM = 'Du*'", 0, "S001,S002"},
    {"PrefixWildcardIgnoringCase", "SAL_NOM = 'DU*'", foCaseInsensitive, "S001,S002,S003"},
    {"NotPrefix", "SAL_NOM <> 'Du*'", 0, "S003,S004,S005"},
    {"StarIsLiteralWithNoPartialCompare", "SAL_NOM = 'Du*'", foNoPartialCompare, ""},
    {"NumberComparisons", "AGE >= 35 AND AGE < 52", 0, "S001,S002"},
    {"OrAndParentheses", "(AGE > 50 OR AGE < 30) AND NOT ACTIF = FALSE", 0, "S004"},
    {"FrenchBooleans", "ACTIF = VRAI", 0, "S001,S002,S004"},
    {"NullBooleanAloneCountsAsFalse", "NOT ACTIF", 0, "S003,S005"},
    {"IsNull", "AGE IS NULL", 0, "S005"},
    {"IsNotNull", "SALAIRE IS NOT NULL AND SALAIRE > 3000", 0, "S002,S004"},
    {"CurrencyWithDecimals", "SALAIRE = 2500.5", 0, "S001"},
    {"DateAsFrenchText", "DATE_ENT < '01/01/2012'", 0, "S001,S004"},
    {"QuotedQuote", "SAL_NOM = 'O''Neil' OR SAL_PRE = 'Élodie'", 0, "S004"},
    {"BracketedName", "[SAL_CODE] = 'S003'", 0, "S003"},
    {"NullComparesFalse", "AGE <> 40", 0, "S002,S003,S004"},
    {"LikeWithPercent", "SAL_NOM LIKE 'Du%'", 0, "S001,S002"},
    {"LikeWithUnderscore", "SAL_NOM LIKE 'Dup_nt'", 0, "S001"},
    {"LikeIgnoringCase", "SAL_NOM LIKE 'du%'", foCaseInsensitive, "S001,S002,S003"},
    {"LikeDotsAreLiteral", "SAL_NOM LIKE 'D.%'", 0, ""},
    {"NotLike", "SAL_NOM NOT LIKE '%n%'", 0, "S003"},
    {"LikeOnNullIsFalse", "NOTE LIKE '%'", 0, ""},
    {"InTexts", "SAL_CODE IN ('S002', 'S004', 'S009')", 0, "S002,S004"},
    {"InNumbers", "AGE IN (28, 52)", 0, "S003,S004"},
    {"NotIn", "AGE NOT IN (28, 52)", 0, "S001,S002"},
    {"InStarIsLiteral", "SAL_NOM IN ('Du*')", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemTableFilter, ::testing::ValuesIn(KFilterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MemTableFilterText, SyntaxErrorsAreReported)
{
    auto t = CreerSalaries();
    // In turn: a missing operand, an unknown field, an unclosed parenthesis and an unclosed quote.
    for (const char* bad : {"SAL_NOM = ", "INCONNU = 1", "(AGE > 1", "SAL_NOM = 'abc"})
        EXPECT_THROW(t->SetFilter(QString::fromLatin1(bad)), EDatabaseError) << bad;
    EXPECT_EQ(t->RecordCount(), 5);
}

// The filter is a QString, not a literal, because the texts are built by repetition. Accepted
// chooses between expecting the one matching record and expecting a refusal.
struct DepthCase {
    const char* Name;
    QString Filter;
    bool Accepted;
};
KWE_CAS_NOMME(DepthCase, Name)

class MemTableFilterDepth : public ::testing::TestWithParam<DepthCase> {};

// Nesting is read up to a depth far beyond hand-written filters; deeper texts are refused with
// a syntax error instead of exhausting the stack.
TEST_P(MemTableFilterDepth, IsBounded)
{
    auto t = CreerSalaries();
    if (GetParam().Accepted) {
        t->SetFilter(GetParam().Filter);
        t->SetFiltered(true);
        // Both accepted texts amount to the bare condition: a hundred is even, so the NOTs cancel
        // out.
        EXPECT_EQ(Codes(*t), QStringLiteral("S002"));
    } else {
        EXPECT_THROW(t->SetFilter(GetParam().Filter), EDatabaseError);
        EXPECT_EQ(t->RecordCount(), 5);
    }
}

const QString KDurand = QStringLiteral("SAL_NOM = 'Durand'");

INSTANTIATE_TEST_SUITE_P(
    Cases, MemTableFilterDepth,
    ::testing::Values(
        DepthCase{"HundredParentheses", QString(100, '(') + KDurand + QString(100, ')'), true},
        DepthCase{"HundredNots", QStringLiteral("NOT ").repeated(100) + KDurand, true},
        DepthCase{"FifteenThousandParentheses", QString(15000, '(') + KDurand + QString(15000, ')'), false},
        DepthCase{"FiftyThousandNots", QStringLiteral("NOT ").repeated(50000) + KDurand, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MemTableFilterText, TextAndCallbackCombine)
{
    auto t = CreerSalaries();
    t->SetFilter("ACTIF = TRUE");
    // Both conditions must hold: the text keeps S001, S002 and S004, and the callback then drops
    // S004, aged 52.
    t->SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("AGE")->AsInteger() < 50; });
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S002,S003,S004,S005"));   // not filtered yet
    t->SetFiltered(true);
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S002"));
    // A record edited out of the filter leaves the visible set; a new matching one joins it.
    t->First();
    t->Edit();
    // S001 no longer matches once posted; the cursor must then stand on S002, the next visible
    // record.
    t->FieldByName("ACTIF")->SetAsBoolean(false);
    t->Post();
    EXPECT_EQ(Codes(*t), QStringLiteral("S002"));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S002"));
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString("S006");
    t->FieldByName("ACTIF")->SetAsBoolean(true);
    // At 20 and active, the new record passes both the text and the callback.
    t->FieldByName("AGE")->SetAsInteger(20);
    t->Post();
    EXPECT_EQ(Codes(*t), QStringLiteral("S002,S006"));
    // The count of 6 is the five first records and S006: S001 was hidden by the filter, not
    // deleted.
    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), 6);
}

}   // namespace
