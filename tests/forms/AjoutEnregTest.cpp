// The add-record dialog's key edit: blanks become "_", letters capitals, "#" only when allowed,
// and OK only with a key.
#include "forms/F_AjoutEnreg.h"
#include "tests/fixtures/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The text typed, whether "#" is allowed, and what the edit must hold afterwards; nom becomes the
// name of the test.
struct CasFrappe {
    const char* nom;
    const char* frappe;
    bool diese;
    const char* attendu;
};

// GoogleTest finds this by its argument type and prints the name in its messages; without it, the
// struct would show as raw bytes.
void PrintTo(const CasFrappe& c, std::ostream* os)
{
    *os << c.nom;
}

class FrappeAjout : public ::testing::TestWithParam<CasFrappe> {};

TEST_P(FrappeAjout, KeyFilter)
{
    const CasFrappe c = GetParam();
    TFormAjoutEnreg f;
    f.SetGererMacros(false);
    f.SetCarDiese(c.diese);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Keys are sent one by one because the filter acts on typing; setting the text directly would
    // not exercise it.
    QTest::keyClicks(f.MaskEditClePrimaire(), c.frappe);
    EXPECT_EQ(f.MaskEditClePrimaire()->text(), QString::fromUtf8(c.attendu));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, FrappeAjout,
    ::testing::Values(CasFrappe{"blank_becomes_underscore", "a b", false, "A_B"},
                      CasFrappe{"hash_refused", "a#1", false, "A1"},
                      CasFrappe{"hash_allowed", "a#1", true, "A#1"},
                      CasFrappe{"punctuation_dropped", "x-y.z'", false, "XYZ"}),
    [](const auto& info) { return std::string(info.param.nom); });

// The code is selected as a whole when the window opens, so the first key replaces it. The
// Backspace then removes the "_" left, and the empty edit disables OK.
TEST(AjoutEnreg, ShowsCodeSelectedAndOkFollowsTheText)
{
    TFormAjoutEnreg f;
    f.SetGererMacros(false);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Ajouter"));
    f.SetCode(QStringLiteral("ABC"));
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.MaskEditClePrimaire()->text(), QStringLiteral("ABC"));
    EXPECT_EQ(f.MaskEditClePrimaire()->selectedText(), QStringLiteral("ABC"));
    EXPECT_TRUE(f.BitBtnOK()->isEnabled());
    QTest::keyClick(f.MaskEditClePrimaire(), ' ');   // replaces the selection with "_"
    EXPECT_EQ(f.MaskEditClePrimaire()->text(), QStringLiteral("_"));
    QTest::keyClick(f.MaskEditClePrimaire(), Qt::Key_Backspace);
    EXPECT_FALSE(f.BitBtnOK()->isEnabled());
}

TEST(AjoutEnreg, CallerKeyFilterReplacesTheDialogsOwn)
{
    TFormAjoutEnreg f;
    f.SetGererMacros(false);
    // Setting the character to null swallows the key. QChar(8) is Backspace, let through so that
    // corrections still work.
    f.SetFiltreTouche([](QChar& c) {
        if (!c.isDigit() && c != QChar(8))
            c = QChar();
    });
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClicks(f.MaskEditClePrimaire(), "a1 2");
    // The letter and the blank are dropped; the dialog's own filter would have given "A1_2".
    EXPECT_EQ(f.MaskEditClePrimaire()->text(), QStringLiteral("12"));
}

}   // namespace
