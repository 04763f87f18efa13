#include "platform/rtl/MemoTraduction.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each text is translated once while it stays in the memo; a full memo starts again empty, so a
// stream of distinct texts never holds more than its capacity and every answer stays right.
TEST(MemoTraduction, UnTexteEstTraduitUneFoisEtLeMemoPleinRepartDeZero)
{
    TMemoTraduction<3> memo;
    int appels = 0;
    auto majuscules = [&](const QString& t) {
        ++appels;
        return t.toUpper();
    };
    EXPECT_EQ(memo.Traduire(QStringLiteral("select a"), majuscules), QStringLiteral("SELECT A"));
    EXPECT_EQ(memo.Traduire(QStringLiteral("select a"), majuscules), QStringLiteral("SELECT A"));
    EXPECT_EQ(appels, 1);
    memo.Traduire(QStringLiteral("b"), majuscules);
    memo.Traduire(QStringLiteral("c"), majuscules);
    EXPECT_EQ(appels, 3);
    // The fourth distinct text empties the memo: "select a" is translated again, then kept.
    EXPECT_EQ(memo.Traduire(QStringLiteral("d"), majuscules), QStringLiteral("D"));
    EXPECT_EQ(memo.Traduire(QStringLiteral("select a"), majuscules), QStringLiteral("SELECT A"));
    EXPECT_EQ(appels, 5);
    EXPECT_EQ(memo.Traduire(QStringLiteral("d"), majuscules), QStringLiteral("D"));
    EXPECT_EQ(appels, 5);
}

// A translation that fails leaves nothing behind: the next call tries again.
TEST(MemoTraduction, UneTraductionEnEchecNEstPasRetenue)
{
    TMemoTraduction<> memo;
    bool echouer = true;
    auto traduire = [&](const QString& t) -> QString {
        if (echouer)
            throw std::runtime_error("refusé");
        return t + QStringLiteral("!");
    };
    EXPECT_THROW(memo.Traduire(QStringLiteral("x"), traduire), std::runtime_error);
    echouer = false;
    EXPECT_EQ(memo.Traduire(QStringLiteral("x"), traduire), QStringLiteral("x!"));
}

}   // namespace
