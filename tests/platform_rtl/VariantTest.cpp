/*
 * Checks how a Variant reports its type, converts to numbers, booleans, dates and text, compares
 * with other variants and holds arrays. Tables of named cases drive the conversion and equality
 * tests, and VariantErrorOf() turns a failed conversion into a message that can be compared.
 * Conversions between text and numbers follow the current format settings, so the tests expect the
 * French ones, with a decimal comma, unless they set up a scope of their own.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the callable and returns the message of the EVariantError it throws. Another exception type
// is not caught here, so it leaves the helper and GoogleTest reports it as a failure of the test.
template <typename F>
QString VariantErrorOf(F&& f)
{
    try {
        f();
    } catch (const EVariantError& e) {
        return e.Message();
    }
    // Matches none of the expected messages, so a conversion that wrongly succeeds shows up as a
    // plain text mismatch.
    return QStringLiteral("<no EVariantError>");
}

TEST(Variant, TypesAndNames)
{
    struct Case {
        Variant value;
        TVarType type;
        const char* name;
    };
    // A date needs FromDate(): the same 1.0 given to the constructor would make a Double. The
    // array items are built from a plain int and a string literal through implicit conversion.
    const Case cases[] = {
        {Variant(), TVarType::Empty, "Empty"},
        {Variant::Null(), TVarType::Null, "Null"},
        {Variant(1), TVarType::Integer, "Integer"},
        {Variant(int64_t(1)), TVarType::Int64, "Int64"},
        {Variant(1.5), TVarType::Double, "Double"},
        {Variant(Currency(1)), TVarType::Currency, "Currency"},
        {Variant::FromDate(1.0), TVarType::Date, "Date"},
        {Variant(true), TVarType::Boolean, "Boolean"},
        {Variant("x"), TVarType::String, "String"},
        {Variant(std::vector<Variant>{1, "a"}), TVarType::Array, "Array"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Type(), c.type) << c.name;
        EXPECT_EQ(c.value.TypeName(), QString::fromLatin1(c.name));
    }
    // Null and Empty are separate states. VarIsClear() accepts either, but not an empty string,
    // which is a value of type String.
    EXPECT_TRUE(VarIsNull(Variant::Null()));
    EXPECT_FALSE(VarIsNull(Variant()));
    EXPECT_TRUE(VarIsEmpty(Variant()));
    EXPECT_TRUE(VarIsClear(Variant::Null()));
    EXPECT_TRUE(VarIsClear(Variant()));
    EXPECT_FALSE(VarIsClear(Variant("")));
}

TEST(Variant, NumbersFromEveryType)
{
    struct Case {
        const char* name;
        Variant value;
        int64_t asInt;
        double asDouble;
    };
    // Conversion to an integer rounds halves to even: 2.5 gives 2 and 3.5 gives 4. Currency counts
    // ten-thousandths, so raw 125000 is 12.5 and becomes 12. Text with a fraction is read as a
    // number first and then rounded, so "12,5" also gives 12. True counts as -1, even when it
    // comes from the word TRUE.
    const Case cases[] = {
        {"empty is zero", Variant(), 0, 0.0},
        {"integer", Variant(-7), -7, -7.0},
        {"double rounds half to even down", Variant(2.5), 2, 2.5},
        {"double rounds half to even up", Variant(3.5), 4, 3.5},
        {"negative double", Variant(-1.75), -2, -1.75},
        {"currency", Variant(Currency::FromRaw(125000)), 12, 12.5},
        {"true is minus one", Variant(true), -1, -1.0},
        {"false is zero", Variant(false), 0, 0.0},
        {"date", Variant::FromDate(45000.25), 45000, 45000.25},
        {"integer text", Variant("42"), 42, 42.0},
        {"text with the decimal comma", Variant("12,5"), 12, 12.5},
        {"Boolean text", Variant("TRUE"), -1, -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToInt64(), c.asInt) << c.name;
        EXPECT_EQ(c.value.ToInt(), int(c.asInt)) << c.name;
        EXPECT_EQ(c.value.ToDouble(), c.asDouble) << c.name;
    }
    EXPECT_EQ(Variant("12,5").ToCurrency(), Currency::FromRaw(125000));
    // 0.0001 is the smallest step a Currency can hold, a raw value of 1.
    EXPECT_EQ(Variant(0.0001).ToCurrency(), Currency::FromRaw(1));
    EXPECT_EQ(Variant(true).ToCurrency(), Currency(-1));
    EXPECT_EQ(Variant(int64_t(5)).ToCurrency(), Currency(5));
}

TEST(Variant, DecimalSeparatorComesFromTheSettings)
{
    TFormatSettings s = TFormatSettings::French();
    s.DecimalSeparator = QLatin1Char('.');
    // Puts the point in place of the comma until the test ends; both reading and writing of
    // variants must follow it.
    ScopedFormatSettings scope(s);
    EXPECT_EQ(Variant("2.25").ToDouble(), 2.25);
    EXPECT_EQ(Variant(2.25).ToString(), "2.25");
}

TEST(Variant, Booleans)
{
    struct Case {
        const char* name;
        Variant value;
        bool expected;
    };
    // Text is accepted as an English or French word in any letter case, or as a number. Numbers
    // are true when not zero, and Empty counts as false.
    const Case cases[] = {
        {"True text any case", Variant("tRuE"), true},
        {"False text any case", Variant("FALSE"), false},
        {"French word", Variant("Vrai"), true},
        {"number text", Variant("-1"), true},
        {"zero text", Variant("0"), false},
        {"non-zero integer", Variant(3), true},
        {"zero double", Variant(0.0), false},
        {"empty", Variant(), false},
        {"zero currency", Variant(Currency(0)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.ToBool(), c.expected) << c.name;
}

TEST(Variant, DatesAreDoubles)
{
    // The whole part counts days and the fraction is the time of day, so .75 is 18:00. Going
    // through a variant must keep both parts exactly.
    const TDateTime d = 45000.75;
    EXPECT_EQ(Variant::FromDate(d).ToDouble(), d);
    EXPECT_EQ(Variant(d).ToDate(), d);
    EXPECT_EQ(Variant::FromDate(d).ToDate(), d);
    EXPECT_EQ(Variant(2).ToDate(), 2.0);
    // 1/1/1900 is day 2 from 30/12/1899.
    EXPECT_EQ(Variant("01/01/1900").ToDate(), 2.0);
    // With no fraction, the text holds the date alone and no time.
    EXPECT_EQ(Variant::FromDate(2.0).ToString(), "01/01/1900");
}

TEST(Variant, Texts)
{
    // Null gives an empty text just as Empty does, although its conversions to numbers fail.
    EXPECT_EQ(Variant().ToString(), "");
    EXPECT_EQ(Variant::Null().ToString(), "");
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_EQ(Variant(-12).ToString(), "-12");
    EXPECT_EQ(Variant(12.5).ToString(), "12,5");
    // One raw unit below zero: the minus sign must appear even though the integer part is 0.
    EXPECT_EQ(Variant(Currency::FromRaw(-1)).ToString(), "-0,0001");
    // A boolean variant is written as a word, unlike BoolToStr(), which gives -1 by default.
    EXPECT_EQ(Variant(true).ToString(), "True");
    EXPECT_EQ(Variant(false).ToString(), "False");
    EXPECT_EQ(Variant("é").ToString(), "é");
}

TEST(Variant, FailedConversionsRaiseVariantError)
{
    // Null is refused where Empty would give 0. The message names the source type and then the
    // type asked for, so ToInt() and ToInt64() report different targets.
    EXPECT_EQ(VariantErrorOf([] { Variant::Null().ToInt(); }),
              "Impossible de convertir un variant de type (Null) en type (Integer)");
    EXPECT_EQ(VariantErrorOf([] { Variant::Null().ToDouble(); }),
              "Impossible de convertir un variant de type (Null) en type (Double)");
    EXPECT_EQ(VariantErrorOf([] { Variant("abc").ToInt64(); }),
              "Impossible de convertir un variant de type (String) en type (Int64)");
    EXPECT_EQ(VariantErrorOf([] { Variant("abc").ToBool(); }),
              "Impossible de convertir un variant de type (String) en type (Boolean)");
    EXPECT_EQ(VariantErrorOf([] { Variant("abc").ToDate(); }),
              "Impossible de convertir un variant de type (String) en type (Date)");
    EXPECT_EQ(VariantErrorOf([] { Variant::Null().ToCurrency(); }),
              "Impossible de convertir un variant de type (Null) en type (Currency)");
    EXPECT_EQ(VariantErrorOf([] { Variant(std::vector<Variant>{1}).ToString(); }),
              "Impossible de convertir un variant de type (Array) en type (String)");
    // 2 to the power 40 is a valid number but too large for an int. Values out of range get the
    // overflow message, distinct from the one for values that cannot be converted at all.
    EXPECT_EQ(VariantErrorOf([] { Variant(int64_t(1) << 40).ToInt(); }),
              "Débordement lors de la conversion du variant de type (Int64) en type (Integer)");
    EXPECT_EQ(VariantErrorOf([] { Variant(1e300).ToInt64(); }),
              "Débordement lors de la conversion du variant de type (Double) en type (Int64)");
    EXPECT_EQ(VariantErrorOf([] { Variant(1).Items(); }), "Le variant n'est pas un tableau");
}

TEST(Variant, ArraysHoldTheirItems)
{
    const Variant a(std::vector<Variant>{1, "a", Variant::Null()});
    // Stops the test if the count is wrong, since the next lines index into the items.
    ASSERT_EQ(a.Items().size(), 3u);
    EXPECT_EQ(a.Items()[1].ToString(), "a");
    EXPECT_TRUE(a.Items()[2].IsNull());
}

TEST(Variant, ArraysTakeOverMovedItemsAndKeepCopiedOnes)
{
    std::vector<Variant> source{1, "a", Variant::Null(), Variant::FromDate(2.5)};
    // The copy is made, and the buffer address noted, while the source still owns its items; after
    // the move below, the source can no longer be relied on for either.
    const Variant copie(source);
    const Variant* tampon = source.data();
    const Variant repris(std::move(source));
    // The moved array holds the very items it was given, without a copy, and equals the copy.
    EXPECT_EQ(repris.Items().data(), tampon);
    EXPECT_TRUE(repris.IsArray());
    EXPECT_EQ(repris, copie);
    EXPECT_EQ(copie.Items().size(), 4u);
    EXPECT_NE(copie.Items().data(), tampon);
    // Moving a whole variant array keeps its items too.
    Variant cible(7);
    // The right side is a temporary copy, so repris keeps its items while the array replaces the
    // integer 7 that cible held. The move after it must then carry over the Null and Date items
    // with their types.
    cible = Variant(repris);
    Variant deplace(std::move(cible));
    EXPECT_EQ(deplace, copie);
    EXPECT_TRUE(deplace.Items()[2].IsNull());
    EXPECT_EQ(deplace.Items()[3].Type(), TVarType::Date);
}

TEST(Variant, Equality)
{
    struct Case {
        const char* name;
        Variant a;
        Variant b;
        bool equal;
    };
    // Null equals Null but neither Empty nor zero, while Empty equals both "" and 0. Values of
    // different numeric types compare by value, so raw currency 5000 equals 0.5. Text against a
    // number is read as a number first: "1,5" equals 1.5, and "abc" is simply unequal, with no
    // exception. Arrays compare by their items.
    const Case cases[] = {
        {"null equals null", Variant::Null(), Variant::Null(), true},
        {"null is not empty", Variant::Null(), Variant(), false},
        {"null is not zero", Variant::Null(), Variant(0), false},
        {"empty equals empty text", Variant(), Variant(""), true},
        {"empty equals zero", Variant(), Variant(0), true},
        {"empty is not a text", Variant(), Variant("a"), false},
        {"integer and double", Variant(1), Variant(1.0), true},
        {"integer and int64", Variant(1), Variant(int64_t(1)), true},
        {"true is minus one", Variant(true), Variant(-1), true},
        {"currency and integer", Variant(Currency(2)), Variant(2), true},
        {"currency fraction", Variant(Currency::FromRaw(5000)), Variant(0.5), true},
        {"texts are case-sensitive", Variant("a"), Variant("A"), false},
        {"number text and number", Variant("1,5"), Variant(1.5), true},
        {"non-number text is unequal", Variant("abc"), Variant(1), false},
        {"date and double", Variant::FromDate(3.0), Variant(3.0), true},
        {"same arrays", Variant(std::vector<Variant>{1, "a"}), Variant(std::vector<Variant>{1, "a"}), true},
        {"different arrays", Variant(std::vector<Variant>{1}), Variant(std::vector<Variant>{2}), false},
    };
    for (const Case& c : cases) {
        // Tested in both orders because the two sides may have different types, and the result
        // must not depend on which one comes first.
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
    }
}

}  // namespace
