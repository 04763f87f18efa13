// The length limit of the amount edit applies to what the user types or pastes, never to the
// amount the edit shows: a long amount must be shown and committed whole.
#include "forms/U_EditMonnaie.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct FenetreLongueur {
    QWidget w;
    TEditMonnaie* edit;
    QLineEdit* autre;
    FenetreLongueur()
    {
        auto* lay = new QVBoxLayout(&w);
        edit = new TEditMonnaie(&w);
        autre = new QLineEdit(&w);
        lay->addWidget(edit);
        lay->addWidget(autre);
        w.resize(240, 80);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        autre->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
};

Currency CRevueEditMonnaieLongueur(const char* texte)
{
    return StrToCurr(QString::fromLatin1(texte));
}

}  // namespace

TEST(RevueEditMonnaieLongueur, LongAmountIsShownAndCommittedWhole)
{
    kwetest::RepondeurBoites repondeur;
    FenetreLongueur f;
    // The cell editor of the quick entry allows 12 characters.
    f.edit->setMaxLength(12);
    EXPECT_EQ(f.edit->maxLength(), 12);
    f.edit->SetMontant(CRevueEditMonnaieLongueur("-1234567,89"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("-1 234 567,89"));
    f.edit->Valider();
    EXPECT_EQ(f.edit->Montant(), CRevueEditMonnaieLongueur("-1234567,89"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("-1 234 567,89"));

    f.edit->setMaxLength(15);
    f.edit->SetMontant(CRevueEditMonnaieLongueur("1234567890"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("1 234 567 890,00"));
    f.edit->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    f.autre->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.edit->Montant(), CRevueEditMonnaieLongueur("1234567890"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("1 234 567 890,00"));
    EXPECT_TRUE(repondeur.Messages.isEmpty());
}

TEST(RevueEditMonnaieLongueur, TypingAndPastingStopAtTheLimit)
{
    FenetreLongueur f;
    f.edit->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.edit->hasFocus());
    QTest::keyClicks(f.edit, "12345678901234567890");
    EXPECT_EQ(f.edit->text(), QStringLiteral("123456789012345"));

    QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.edit, "12");
    ASSERT_EQ(f.edit->text(), QStringLiteral("12"));
    QGuiApplication::clipboard()->setText(QStringLiteral("34567890123456"));
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), QStringLiteral("12"));   // 16 characters would not fit
    QGuiApplication::clipboard()->setText(QStringLiteral("345"));
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), QStringLiteral("12345"));

    // Calculator mode allows 64 characters.
    QTest::keyClick(f.edit, Qt::Key_F12);
    ASSERT_TRUE(f.edit->ModeOp());
    EXPECT_EQ(f.edit->maxLength(), 64);
    QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.edit, "1+2+3+4+5+6+7+8+9");
    EXPECT_EQ(f.edit->text(), QStringLiteral("1+2+3+4+5+6+7+8+9"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->Montant(), Currency(45));
    EXPECT_EQ(f.edit->maxLength(), 15);
}
