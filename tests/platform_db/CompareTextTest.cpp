// The case-insensitive text order of names and index keys gives Qt's order, ASCII or not.
#include "platform/db/DB.h"
#include <gtest/gtest.h>

namespace {

int Signe(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(CompareTexts, CaseInsensitiveOrderIsQtOrder)
{
    const QString textes[] = {"", "a", "A", "ab", "aB", "Ab", "abc", "b", "B", "Z", "_", "[", "`", "@", "0", "9",
                              "é", "É", "e", "E", "f", "dupré", "DUPRÉ", "Dupre", "dupres", "ß", "ss", "Ω", "ω",
                              "\u212A", "k", "K", QString::fromUtf8("\xF0\x90\x90\x80"), QString::fromUtf8("\xF0\x90\x90\xA8"),
                              "code1", "CODE10", "code2", "Prénom", "prenom"};
    for (const QString& a : textes)
        for (const QString& b : textes) {
            EXPECT_EQ(CompareTextsCaseInsensitive(a, b), Signe(a.compare(b, Qt::CaseInsensitive)))
                << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(SameName(a, b), a.compare(b, Qt::CaseInsensitive) == 0) << a.toStdString() << " / " << b.toStdString();
        }
}

}   // namespace
