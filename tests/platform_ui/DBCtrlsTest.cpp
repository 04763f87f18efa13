// The data-aware controls typed into with real keys, read back through the dataset.
#include "platform/db/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_db/MemTableFixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct CtrlsFixture {
    std::unique_ptr<TKWEMemTable> Table = dbtest::CreerSalaries();
    TDataSource Source;
    QWidget Window;
    TDBEdit* Nom = new TDBEdit(&Window);
    TDBCheckBox* Actif = new TDBCheckBox(&Window);
    TDBComboBox* Prenom = new TDBComboBox(&Window);
    TDBMemo* Note = new TDBMemo(&Window);
    QLineEdit* Autre = new QLineEdit(&Window);
    std::vector<QString> Errors;

    CtrlsFixture()
    {
        Source.SetDataSet(Table.get());
        auto* layout = new QVBoxLayout(&Window);
        for (QWidget* w : std::initializer_list<QWidget*>{Nom, Actif, Prenom, Note, Autre})
            layout->addWidget(w);
        Nom->SetDataSource(&Source);
        Nom->SetDataField(QStringLiteral("SAL_NOM"));
        Actif->SetDataSource(&Source);
        Actif->SetDataField(QStringLiteral("ACTIF"));
        Prenom->addItems({QStringLiteral("Jean"), QStringLiteral("Anne")});
        Prenom->SetDataSource(&Source);
        Prenom->SetDataField(QStringLiteral("SAL_PRE"));
        Note->SetDataSource(&Source);
        Note->SetDataField(QStringLiteral("NOTE"));
        for (TFieldDataLinkOwner* c : std::initializer_list<TFieldDataLinkOwner*>{Nom, Actif, Prenom, Note})
            c->OnErreurSaisie = [this](const QString& m) { Errors.push_back(m); };
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    }
};

TEST(DBCtrls, ControlsFollowTheCurrentRecord)
{
    CtrlsFixture f;
    EXPECT_EQ(f.Nom->text(), QStringLiteral("Dupont"));
    EXPECT_TRUE(f.Actif->isChecked());
    EXPECT_EQ(f.Prenom->currentText(), QStringLiteral("Jean"));
    f.Table->Next();
    f.Table->Next();
    EXPECT_EQ(f.Nom->text(), QStringLiteral("dupuis"));
    EXPECT_FALSE(f.Actif->isChecked());
    EXPECT_EQ(f.Prenom->currentText(), QStringLiteral("Paul"));
}

TEST(DBCtrls, TypingEditsAndLeavingWritesTheField)
{
    CtrlsFixture f;
    f.Nom->setFocus();
    f.Nom->selectAll();
    QTest::keyClicks(f.Nom, "Leroy");
    EXPECT_EQ(f.Table->State(), dsEdit);
    f.Note->setFocus();
    EXPECT_EQ(f.Table->FieldByName("SAL_NOM")->AsString(), QStringLiteral("Leroy"));
    QTest::keyClicks(f.Note, "a");
    QTest::keyClick(f.Note, Qt::Key_Return);
    QTest::keyClicks(f.Note, "b");
    f.Table->Post();   // the memo's pending text goes in before the post
    EXPECT_EQ(f.Table->FieldByName("NOTE")->AsString(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(f.Table->FieldByName("SAL_NOM")->AsString(), QStringLiteral("Leroy"));
    EXPECT_TRUE(f.Errors.empty());
}

TEST(DBCtrls, EscapeGivesTheValueBackAndCheckBoxWritesAtOnce)
{
    CtrlsFixture f;
    f.Nom->setFocus();
    QTest::keyClicks(f.Nom, "xx");
    QTest::keyClick(f.Nom, Qt::Key_Escape);
    EXPECT_EQ(f.Nom->text(), QStringLiteral("Dupont"));
    QTest::mouseClick(f.Actif, Qt::LeftButton, Qt::NoModifier, QPoint(6, f.Actif->height() / 2));
    EXPECT_FALSE(f.Table->FieldByName("ACTIF")->AsBoolean());
    EXPECT_EQ(f.Table->State(), dsEdit);
    f.Table->Cancel();
    EXPECT_TRUE(f.Actif->isChecked());
}

TEST(DBCtrls, ReadOnlyControlsAndRefusedValues)
{
    CtrlsFixture f;
    f.Nom->SetReadOnly(true);
    f.Nom->setFocus();
    QTest::keyClicks(f.Nom, "zz");
    EXPECT_EQ(f.Table->State(), dsBrowse);
    EXPECT_EQ(f.Nom->text(), QStringLiteral("Dupont"));

    TDBEdit age(&f.Window);
    age.OnErreurSaisie = [&](const QString& m) { f.Errors.push_back(m); };
    age.SetDataSource(&f.Source);
    age.SetDataField(QStringLiteral("AGE"));
    age.show();
    age.setFocus();
    age.selectAll();
    QTest::keyClicks(&age, "abc");
    f.Autre->setFocus();
    EXPECT_EQ(f.Errors.size(), 1u);
    EXPECT_EQ(f.Table->FieldByName("AGE")->AsInteger(), 40);
}

}   // namespace
