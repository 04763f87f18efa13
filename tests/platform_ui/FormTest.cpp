#include "platform/ui/Form.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
struct FormWithButton {
    TForm form;
    QLineEdit* edit;
    QPushButton* ok;
    FormWithButton()
    {
        form.setObjectName(QStringLiteral("FormTest"));
        auto* lay = new QVBoxLayout(&form);
        edit = new QLineEdit(&form);
        edit->setObjectName(QStringLiteral("EditNom"));
        ok = new QPushButton(QStringLiteral("OK"), &form);
        ok->setObjectName(QStringLiteral("BtnOk"));
        lay->addWidget(edit);
        lay->addWidget(ok);
        SetButtonModalResult(ok, mrOk);
    }
};
}

TEST(Form, ButtonModalResultEndsShowModal)
{
    FormWithButton f;
    kwetest::TScenarioX s(QStringLiteral("form-ok"), {kwetest::QuandVisible(QStringLiteral("the form"), f.form, [&] {
                              QTest::mouseClick(f.ok, Qt::LeftButton);
                          })});
    EXPECT_EQ(f.form.ShowModal(), mrOk);
    EXPECT_TRUE(s.Reussi());
    EXPECT_FALSE(f.form.isVisible());
}

TEST(Form, CloseQueryCanRefuseThenAllow)
{
    FormWithButton f;
    int asked = 0;
    f.form.OnCloseQuery = [&](bool& canClose) { canClose = ++asked > 1; };
    kwetest::TScenarioX s(QStringLiteral("form-close-query"), {kwetest::QuandVisible(QStringLiteral("the form"), f.form, [&] {
                              QTest::mouseClick(f.ok, Qt::LeftButton);   // refused: the form stays
                              EXPECT_TRUE(f.form.isVisible());
                              f.form.SetModalResult(mrYes);               // allowed
                          })});
    EXPECT_EQ(f.form.ShowModal(), mrYes);
    EXPECT_TRUE(s.Reussi());
    EXPECT_EQ(asked, 2);
}

TEST(Form, EscapeOrCloseGivesCancel)
{
    FormWithButton f;
    kwetest::TScenarioX s(QStringLiteral("form-close"), {kwetest::QuandVisible(QStringLiteral("the form"), f.form, [&] { f.form.close(); })});
    EXPECT_EQ(f.form.ShowModal(), mrCancel);
    EXPECT_TRUE(s.Reussi());
}

// Escape clicks the form's Cancel button, from a field too, only while it is visible and enabled;
// without one Escape leaves the form open.
TEST(Form, EscapeClicksTheCancelButtonOnly)
{
    FormWithButton f;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), &f.form);
    f.form.layout()->addWidget(annuler);
    SetButtonModalResult(annuler, mrCancel);
    int clics = 0;
    QObject::connect(annuler, &QPushButton::clicked, [&] { ++clics; });

    f.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_EQ(clics, 0);   // not a Cancel button yet
    EXPECT_TRUE(f.form.isVisible());

    SetButtonCancel(annuler);
    EXPECT_TRUE(ButtonCancel(annuler));
    EXPECT_FALSE(ButtonCancel(f.ok));
    annuler->setEnabled(false);
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_EQ(clics, 0);
    annuler->setEnabled(true);
    annuler->hide();
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_EQ(clics, 0);
    annuler->show();
    EXPECT_TRUE(f.form.isVisible());
    f.form.hide();

    kwetest::TScenarioX s(QStringLiteral("form-escape"), {kwetest::QuandVisible(QStringLiteral("the form"), f.form, [&] {
                              f.edit->setFocus();
                              QTest::keyClick(f.edit, Qt::Key_Escape);
                          })});
    EXPECT_EQ(f.form.ShowModal(), mrCancel);
    EXPECT_TRUE(s.Reussi());
    EXPECT_EQ(clics, 1);
}

TEST(Form, KeyPreviewSeesControlKeysFirstAndCanConsumeThem)
{
    FormWithButton f;
    f.form.SetKeyPreview(true);
    QList<int> seen;
    f.form.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
        seen << key;
        if (key == Qt::Key_F5)
            key = 0;
    };
    f.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_A);
    QTest::keyClick(f.edit, Qt::Key_F5);
    EXPECT_EQ(seen, (QList<int>{Qt::Key_A, Qt::Key_F5}));
    EXPECT_EQ(f.edit->text(), QStringLiteral("a"));
}

TEST(Form, ComponentsAreFoundByNameIgnoringCaseAndCarryTags)
{
    FormWithButton f;
    EXPECT_EQ(FindComponent(&f.form, QStringLiteral("editnom")), f.edit);
    EXPECT_EQ(FindComponent(&f.form, QStringLiteral("BTNOK")), f.ok);
    EXPECT_EQ(FindComponent(&f.form, QStringLiteral("Absent")), nullptr);
    EXPECT_EQ(ComponentTag(f.edit), 0);
    SetComponentTag(f.edit, -3);
    EXPECT_EQ(ComponentTag(f.edit), -3);
}

TEST(Form, ScaleByScalesFontsAndPlacedControls)
{
    TForm form;
    QFont font = form.font();
    font.setPointSizeF(10);
    form.setFont(font);
    auto* placed = new QPushButton(&form);
    placed->setGeometry(10, 20, 100, 30);
    form.resize(400, 300);
    form.ScaleBy(110, 100);
    EXPECT_DOUBLE_EQ(form.font().pointSizeF(), 11.0);
    EXPECT_EQ(placed->geometry(), QRect(11, 22, 110, 33));
    EXPECT_EQ(form.size(), QSize(440, 330));
}
