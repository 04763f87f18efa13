// The Qt table model over a data source: rows and columns, get-text, edits through the dataset,
// frozen while the controls are disabled.
#include "MemTableFixture.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSource.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// Checks that a Qt item model follows a dataset reached through a data source. SetUp prepares the
// table, attaches the source to it and builds the model on the source; Cell then reads through the
// model's data(), by default as a view would display it. Some tests act on the model and look at
// the table, others change the table and look at the model's cells and signals. Model rows count
// from 0, whereas RecNo counts from 1.
class DataSetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Table = CreerSalaries();
        Table->FieldByName("NOTE")->SetVisible(false);
        Table->FieldByName("SAL_NOM")->SetDisplayLabel("Nom");
        // Upper case for display and the stored text otherwise, so that a cell shows which of the
        // two the model asked for.
        Table->FieldByName("SAL_NOM")->OnGetText = [](TField& f, QString& text, bool display) {
            text = display ? f.AsString().toUpper() : f.AsString();
        };
        Source.SetDataSet(Table.get());
        Model = std::make_unique<TDataSetModel>(&Source);
    }
    QString Cell(int row, int column, int role = Qt::DisplayRole)
    {
        return Model->data(Model->index(row, column), role).toString();
    }

    // Destroyed in reverse order of declaration: the model first, then the source it was given,
    // then the table.
    std::unique_ptr<TKWEMemTable> Table;
    TDataSource Source;
    std::unique_ptr<TDataSetModel> Model;
};

TEST_F(DataSetModelTest, RowsAreRecordsColumnsAreVisibleFields)
{
    EXPECT_EQ(Model->rowCount(), 5);
    EXPECT_EQ(Model->columnCount(), 7);   // NOTE hidden
    EXPECT_EQ(Model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nom"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("DUPUIS"));   // display text through OnGetText
    EXPECT_EQ(Cell(2, 1, Qt::EditRole), QStringLiteral("dupuis"));
    EXPECT_EQ(Cell(0, 5), QStringLiteral("01/02/2010"));
    EXPECT_EQ(Cell(4, 3), QString());   // null age
    EXPECT_EQ(Model->data(Model->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    // Ages 40 and 52 pass and the null age does not, so row 1 is now the fourth record.
    Table->SetFilter("AGE > 39");
    Table->SetFiltered(true);
    EXPECT_EQ(Model->rowCount(), 2);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("S004"));
}

TEST_F(DataSetModelTest, EditsGoThroughTheDataSet)
{
    QSignalSpy failed(Model.get(), &TDataSetModel::editFailed);
    EXPECT_TRUE(Model->setData(Model->index(1, 3), QStringLiteral("36")));
    // Editing row 1 made record 2 current, and the change was posted without a call to Post here.
    EXPECT_EQ(Table->RecNo(), 2);
    EXPECT_EQ(Table->State(), dsBrowse);
    EXPECT_EQ(Table->FieldByName("AGE")->AsInteger(), 36);
    EXPECT_EQ(Cell(1, 3), QStringLiteral("36"));
    // Not a number: setData returns false, editFailed is emitted once, and the edit is dropped
    // with 36 still stored.
    EXPECT_FALSE(Model->setData(Model->index(1, 3), QStringLiteral("trente")));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(Model->LastError().isEmpty());
    EXPECT_EQ(Table->State(), dsBrowse);
    EXPECT_EQ(Table->FieldByName("AGE")->AsInteger(), 36);
    Table->FieldByName("SAL_CODE")->SetReadOnly(true);
    EXPECT_FALSE(Model->flags(Model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(Model->flags(Model->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(DataSetModelTest, FrozenWhileControlsAreDisabled)
{
    // This read matters: while frozen, the model repeats the texts it has already given, and a
    // cell not read before comes back empty.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("DUPONT"));   // shown once
    QSignalSpy resets(Model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(Model.get(), &QAbstractItemModel::dataChanged);
    Table->DisableControls();
    Table->First();
    Table->Edit();
    Table->FieldByName("SAL_NOM")->SetAsString("Dupond");
    Table->Post();
    Table->Append();
    Table->FieldByName("SAL_CODE")->SetAsString("S006");
    Table->Post();
    EXPECT_EQ(Model->rowCount(), 5);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("DUPONT"));   // what it showed
    EXPECT_EQ(Cell(3, 1), QString());                  // never shown: nothing to repaint
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    Table->EnableControls();
    // One reset stands for both the edit and the append; the row count and texts then come from
    // the table again.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(Model->rowCount(), 6);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("DUPOND"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("MARTIN"));
}

TEST_F(DataSetModelTest, FieldChangeRepaintsTheCurrentRow)
{
    QSignalSpy changes(Model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy moves(Model.get(), &TDataSetModel::currentRowChanged);
    Table->Next();
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.at(0).at(0).toInt(), 1);
    Table->Edit();
    Table->FieldByName("SAL_NOM")->SetAsString("Durant");
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("DURANT"));   // the pending value shows
    Table->Cancel();
    EXPECT_EQ(Cell(1, 1), QStringLiteral("DURAND"));
}

}   // namespace
