// The keyboard component: F7 / F8 on a data source and a tree view, Enter as Tab, and the
// window's own handlers still called.
#include "forms/GestionClavier.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_db/MemTableFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct ClavierFixture {
    std::unique_ptr<TKWEMemTable> Table = dbtest::CreerSalaries();
    TDataSource Source;
    TForm Form;
    QLineEdit* Edit1 = new QLineEdit(&Form);
    QLineEdit* Edit2 = new QLineEdit(&Form);
    QPlainTextEdit* Memo = new QPlainTextEdit(&Form);
    QTreeView* Tree = new QTreeView(&Form);
    QStandardItemModel Model;
    std::vector<int> FormKeys;
    TGestionClavier* Clavier = nullptr;

    ClavierFixture()
    {
        Source.SetDataSet(Table.get());
        auto* layout = new QVBoxLayout(&Form);
        for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Memo, Tree})
            layout->addWidget(w);
        for (const char* n : {"a", "b", "c"})
            Model.appendRow(new QStandardItem(QString::fromLatin1(n)));
        Tree->setModel(&Model);
        Tree->setCurrentIndex(Model.index(1, 0));
        Form.OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_Shift)   // QTest presses Shift on its own before a shifted key
                FormKeys.push_back(key);
        };
        Clavier = new TGestionClavier(&Form);
        Clavier->DataSource = &Source;
        Clavier->TreeView = Tree;
        Form.show();
        Form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
        Edit1->setFocus();
        Table->SetRecNo(3);
    }
};

struct MoveCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Shift;
    int RecNo;
    int TreeRow;
    TTypeDeplacement Type;
};

TEST(GestionClavier, F7AndF8MoveTheRecordAndTheNode)
{
    const MoveCase cases[] = {{Qt::Key_F7, Qt::NoModifier, 2, 0, tdPrior},
                              {Qt::Key_F7, Qt::ShiftModifier, 1, 0, tdFirst},
                              {Qt::Key_F8, Qt::NoModifier, 4, 2, tdNext},
                              {Qt::Key_F8, Qt::ShiftModifier, 5, 2, tdLast}};
    for (const MoveCase& c : cases) {
        ClavierFixture f;
        std::vector<std::pair<TTypeDeplacement, int>> events;   // type, record number when fired
        f.Clavier->SurAvantDeplacementEnreg = [&](QObject*, TTypeDeplacement t) { events.push_back({t, f.Table->RecNo()}); };
        f.Clavier->SurApresDeplacementEnreg = [&](QObject*, TTypeDeplacement t) { events.push_back({t, f.Table->RecNo()}); };
        QTest::keyClick(f.Edit1, c.Key, c.Shift);
        EXPECT_EQ(f.Table->RecNo(), c.RecNo);
        EXPECT_EQ(f.Tree->currentIndex().row(), c.TreeRow);
        EXPECT_EQ(events, (std::vector<std::pair<TTypeDeplacement, int>>{{c.Type, 3}, {c.Type, c.RecNo}}));
        EXPECT_EQ(f.FormKeys, std::vector<int>{c.Key});   // the window's handler runs last
    }
}

TEST(GestionClavier, F8WithAClosedDataSetStillMovesTheTree)
{
    ClavierFixture f;
    f.Table->Close();
    QTest::keyClick(f.Edit1, Qt::Key_F8);
    EXPECT_EQ(f.Tree->currentIndex().row(), 2);
}

TEST(GestionClavier, EnterMovesToTheNextControlExceptInAMemo)
{
    ClavierFixture f;
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.Edit1);   // Entree is off
    f.Clavier->Entree = true;
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.Edit2);
    f.Memo->setFocus();
    QTest::keyClicks(f.Memo, "a");
    QTest::keyClick(f.Memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.Memo);
    EXPECT_EQ(f.Memo->toPlainText(), QStringLiteral("a\n"));
}

}   // namespace
