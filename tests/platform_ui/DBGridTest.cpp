// The data grid driven with real keys and mouse clicks, read back through the dataset.
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_db/MemTableFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct GridFixture {
    std::unique_ptr<TKWEMemTable> Table = dbtest::CreerSalaries();
    TDataSource Source;
    QWidget Window;
    TDBGrid* Grid = new TDBGrid(&Window);
    std::vector<QString> Errors;

    GridFixture()
    {
        Source.SetDataSet(Table.get());
        Grid->setObjectName(QStringLiteral("DBGrid1"));
        Grid->SetDataSource(&Source);
        for (const char* name : {"SAL_CODE", "SAL_NOM", "AGE"}) {
            TColumn* c = Grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(name));
            c->SetWidth(90);
        }
        Grid->OnErreurSaisie = [this](const QString& m) { Errors.push_back(m); };
        Window.resize(500, 300);
        Grid->setGeometry(0, 0, 500, 300);
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        Grid->setFocus();
        Table->First();
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    QString Cell(int recNo, const char* field) const
    {
        QString s;
        Table->ReadRecordAt(recNo, [&] { s = Table->FieldByName(QString::fromLatin1(field))->AsString(); });
        return s;
    }
};

TEST(DBGrid, TypingEditsTheCellAndMovingDownPosts)
{
    GridFixture f;
    f.Grid->SetSelectedIndex(1);
    QTest::keyClick(f.Grid, 'L');   // opens the editor with the typed key
    ASSERT_TRUE(f.Grid->EditorMode());
    QTest::keyClicks(f.Focus(), "eroy");
    EXPECT_EQ(f.Table->State(), dsEdit);
    QTest::keyClick(f.Focus(), Qt::Key_Down);
    EXPECT_EQ(f.Table->State(), dsBrowse);
    EXPECT_EQ(f.Cell(1, "SAL_NOM"), QStringLiteral("Leroy"));
    EXPECT_EQ(f.Table->RecNo(), 2);
    EXPECT_EQ(f.Grid->Row(), 2);   // title row + second record
    EXPECT_TRUE(f.Errors.empty());
}

TEST(DBGrid, EnterCommitsTheEditorWithoutPostingAndF2OpensIt)
{
    GridFixture f;
    f.Grid->SetSelectedIndex(2);
    QTest::keyClick(f.Grid, Qt::Key_F2);
    ASSERT_TRUE(f.Grid->EditorMode());
    EXPECT_EQ(f.Grid->InplaceEditor()->text(), QStringLiteral("40"));
    f.Grid->InplaceEditor()->selectAll();
    QTest::keyClicks(f.Focus(), "41");
    QTest::keyClick(f.Focus(), Qt::Key_Return);
    EXPECT_FALSE(f.Grid->EditorMode());
    EXPECT_EQ(f.Table->State(), dsEdit);
    EXPECT_EQ(f.Table->FieldByName("AGE")->AsInteger(), 41);
    QTest::keyClick(f.Grid, Qt::Key_Backtab);   // same row: still editing
    EXPECT_EQ(f.Grid->SelectedIndex(), 1);
    EXPECT_EQ(f.Table->State(), dsEdit);
    QTest::keyClick(f.Grid, Qt::Key_Tab);       // AGE again
    QTest::keyClick(f.Grid, Qt::Key_Tab);       // past the last column: next row, posted
    EXPECT_EQ(f.Table->State(), dsBrowse);
    EXPECT_EQ(f.Table->RecNo(), 2);
    EXPECT_EQ(f.Grid->SelectedIndex(), 0);
    EXPECT_EQ(f.Cell(1, "AGE"), QStringLiteral("41"));
}

TEST(DBGrid, EscapeRevertsTheEditorThenCancelsTheRecord)
{
    GridFixture f;
    f.Grid->SetSelectedIndex(1);
    QTest::keyClick(f.Grid, 'X');
    QTest::keyClick(f.Focus(), Qt::Key_Escape);   // the typed text goes
    EXPECT_FALSE(f.Grid->EditorMode());
    EXPECT_EQ(f.Table->FieldByName("SAL_NOM")->AsString(), QStringLiteral("Dupont"));
    QTest::keyClick(f.Grid, Qt::Key_Escape);      // then the record's edit
    EXPECT_EQ(f.Table->State(), dsBrowse);
    EXPECT_EQ(f.Cell(1, "SAL_NOM"), QStringLiteral("Dupont"));
}

// With nothing left to cancel, Escape in the grid reaches the window: a form's cancel button.
TEST(DBGrid, EscapeWithNothingToCancelReachesTheWindowsCancelButton)
{
    TForm form;
    auto* grid = new TDBGrid(&form);
    auto* annuler = new QPushButton(QStringLiteral("A&nnuler"), &form);
    SetButtonCancel(annuler);
    int clics = 0;
    QObject::connect(annuler, &QPushButton::clicked, [&] { ++clics; });
    std::unique_ptr<TKWEMemTable> table = dbtest::CreerSalaries();
    TDataSource source;
    source.SetDataSet(table.get());
    TColumn* c = grid->Columns().Add();
    c->SetFieldName(QStringLiteral("SAL_NOM"));
    grid->SetDataSource(&source);
    grid->setGeometry(0, 0, 300, 200);
    annuler->setGeometry(0, 210, 80, 24);
    form.resize(320, 240);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid->setFocus();
    QTest::keyClick(grid, 'X');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);   // the editor's text
    QTest::keyClick(grid, Qt::Key_Escape);                            // the record's edit
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(clics, 0);
    QTest::keyClick(grid, Qt::Key_Escape);                            // then the window
    EXPECT_EQ(clics, 1);
}

TEST(DBGrid, ARefusedValueIsReportedAndTheEditorStays)
{
    GridFixture f;
    f.Grid->SetSelectedIndex(2);
    QTest::keyClick(f.Grid, 'a');
    QTest::keyClick(f.Focus(), Qt::Key_Down);
    EXPECT_EQ(f.Errors.size(), 1u);
    EXPECT_TRUE(f.Grid->EditorMode());
    EXPECT_EQ(f.Table->RecNo(), 1);
}

struct AppendCase {
    const char* Name;
    bool ReadOnly;
    TDBGridOptions Options;
    int Key;
    bool Appends;
};
KWE_CAS_NOMME(AppendCase, Name)

class DBGridAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(DBGridAppend, DownOrInsertAddsARowOnlyWhenEditable)
{
    const AppendCase& c = GetParam();
    GridFixture f;
    f.Grid->SetOptions(c.Options);
    f.Grid->SetReadOnly(c.ReadOnly);
    f.Table->Last();
    QTest::keyClick(f.Grid, Qt::Key(c.Key));
    EXPECT_EQ(f.Table->State() == dsInsert, c.Appends);
    if (!c.Appends)
        return;
    f.Grid->SetSelectedIndex(0);
    QTest::keyClick(f.Grid, 'S');
    QTest::keyClicks(f.Focus(), "9");
    QTest::keyClick(f.Focus(), Qt::Key_Tab);
    QTest::keyClick(f.Grid, 'N');
    QTest::keyClicks(f.Focus(), "euf");
    QTest::keyClick(f.Focus(), Qt::Key_Up);   // leaving the new row posts it
    EXPECT_EQ(f.Table->State(), dsBrowse);
    EXPECT_EQ(f.Table->RecordCount(), 6);
    EXPECT_TRUE(f.Table->Locate("SAL_CODE", Variant(QStringLiteral("S9")), 0));
    EXPECT_EQ(f.Table->FieldByName("SAL_NOM")->AsString(), QStringLiteral("Neuf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DBGridAppend,
    ::testing::Values(AppendCase{"DownAtEndAppends", false, dgDefaultOptions, Qt::Key_Down, true},
                      AppendCase{"InsertKeyInserts", false, dgDefaultOptions, Qt::Key_Insert, true},
                      AppendCase{"ReadOnlyGrid", true, dgDefaultOptions, Qt::Key_Down, false},
                      AppendCase{"NoEditingOption", false, dgDefaultOptions & ~dgEditing, Qt::Key_Down, false},
                      AppendCase{"RowSelect", false, dgDefaultOptions | dgRowSelect, Qt::Key_Insert, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DBGrid, AnUntouchedNewRowIsDroppedWhenTheGridLosesFocus)
{
    GridFixture f;
    QLineEdit other(&f.Window);
    other.setGeometry(0, 280, 50, 20);
    other.show();
    f.Table->Last();
    QTest::keyClick(f.Grid, Qt::Key_Down);
    ASSERT_EQ(f.Table->State(), dsInsert);
    other.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f.Table->State(), dsBrowse);
    EXPECT_EQ(f.Table->RecordCount(), 5);
}

TEST(DBGrid, ClickMovesTheCursorAndTitleClickNamesTheColumn)
{
    GridFixture f;
    QString clicked;
    f.Grid->OnTitleClick = [&](TColumn& c) { clicked = c.FieldName(); };
    const QRect cell = f.Grid->CellRect(2 + f.Grid->IndicatorOffset(), 3);   // AGE of the third record
    QPoint local;
    QWidget* w = f.Grid->WidgetEn(cell.center(), local);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, local);
    EXPECT_EQ(f.Table->RecNo(), 3);
    EXPECT_EQ(f.Grid->SelectedField(), f.Table->FieldByName("AGE"));
    EXPECT_EQ(f.Grid->SelectedIndex(), 2);

    const QRect title = f.Grid->CellRect(1 + f.Grid->IndicatorOffset(), 0);
    w = f.Grid->WidgetEn(title.center(), local);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, local);
    EXPECT_EQ(clicked, QStringLiteral("SAL_NOM"));
    EXPECT_EQ(f.Table->RecNo(), 3);
}

TEST(DBGrid, TheTopLeftCellKeepsTheVclSize)
{
    GridFixture f;
    const QRect corner = f.Grid->CellRect(0, 0);
    EXPECT_EQ(corner.topLeft(), QPoint(0, 0));
    EXPECT_EQ(corner.width(), 12);
    EXPECT_GE(corner.height(), 18);
    const TGridCoord inCorner = f.Grid->MouseCoord(11, 17);
    const TGridCoord title = f.Grid->MouseCoord(12, 17);
    EXPECT_EQ(inCorner.X, 0);
    EXPECT_EQ(inCorner.Y, 0);
    EXPECT_EQ(title.X, 1);
    EXPECT_EQ(title.Y, 0);
}

TEST(DBGrid, KeyEventsSeeTheKeysAndCanSwallowThem)
{
    GridFixture f;
    std::vector<int> downs;
    QString pressed;
    f.Grid->OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
        downs.push_back(key);
        if (key == Qt::Key_Down)
            key = 0;
    };
    f.Grid->OnKeyPress = [&](QChar& key) {
        pressed += key;
        if (key == QLatin1Char('z'))
            key = QChar();
    };
    f.Grid->SetSelectedIndex(1);
    QTest::keyClick(f.Grid, Qt::Key_Down);
    EXPECT_EQ(f.Table->RecNo(), 1);   // swallowed
    QTest::keyClick(f.Grid, 'z');
    EXPECT_FALSE(f.Grid->EditorMode());
    QTest::keyClick(f.Grid, Qt::Key_Return);
    EXPECT_TRUE(f.Grid->EditorMode());
    EXPECT_EQ(pressed, QStringLiteral("z\r"));
    EXPECT_EQ(downs, (std::vector<int>{Qt::Key_Down, Qt::Key_Z, Qt::Key_Return}));
}

TEST(DBGrid, DrawingHandlersReadTheRowBeingDrawn)
{
    GridFixture f;
    std::map<QString, QString> seen;   // code -> name, read inside the handler
    f.Grid->OnDrawColumnCell = [&](QPainter&, const QRect&, int, TColumn& column, TGridDrawState) {
        if (column.FieldName() == QStringLiteral("SAL_NOM"))
            seen[f.Table->FieldByName("SAL_CODE")->AsString()] = column.Field()->AsString();
    };
    f.Grid->grab();
    ASSERT_EQ(seen.size(), 5u);
    for (const auto& s : dbtest::KSalaries)
        EXPECT_EQ(seen[QString::fromUtf8(s.Code)], QString::fromUtf8(s.Nom));
}

TEST(DBGrid, DisabledControlsFreezeTheGridUntilEnabled)
{
    GridFixture f;
    const QModelIndex first = f.Grid->model()->index(0, 1);
    EXPECT_EQ(first.data().toString(), QStringLiteral("Dupont"));
    f.Table->DisableControls();
    f.Table->Edit();
    f.Table->FieldByName("SAL_NOM")->SetAsString(QStringLiteral("Autre"));
    f.Table->Post();
    EXPECT_EQ(f.Grid->model()->index(0, 1).data().toString(), QStringLiteral("Dupont"));
    f.Table->EnableControls();
    EXPECT_EQ(f.Grid->model()->index(0, 1).data().toString(), QStringLiteral("Autre"));
}

TEST(DBGrid, DefaultColumnsFollowTheVisibleFields)
{
    auto table = dbtest::CreerSalaries();
    table->FieldByName("AGE")->SetVisible(false);
    TDataSource source;
    source.SetDataSet(table.get());
    TDBGrid grid;
    grid.SetDataSource(&source);
    EXPECT_EQ(grid.Columns().State(), csDefault);
    EXPECT_EQ(grid.Columns().Count(), table->FieldCount() - 1);
    EXPECT_EQ(grid.Columns()[0]->Title().Caption(), QStringLiteral("SAL_CODE"));
    grid.Columns().Add()->SetFieldName(QStringLiteral("SAL_NOM"));
    EXPECT_EQ(grid.Columns().State(), csCustomized);
    EXPECT_EQ(grid.Columns().Count(), 1);
    EXPECT_EQ(grid.FieldCount(), 1);
    EXPECT_EQ(grid.Fields(0), table->FieldByName("SAL_NOM"));
}

// Columns changed inside BeginUpdate/EndUpdate reach the grid once, at the last EndUpdate: one
// model reset for the whole batch, and then every title and width as set. A Clear inside the
// batch shrinks the grid at once, so that no cell names a column that is gone meanwhile.
TEST(DBGrid, ColumnsChangedInAnUpdateReachTheGridOnceAtItsEnd)
{
    GridFixture f;
    QSignalSpy resets(f.Grid->model(), &QAbstractItemModel::modelReset);
    {
        TDBGridColumnsUpdate lot(f.Grid->Columns());
        f.Grid->Columns().Clear();
        EXPECT_EQ(f.Grid->model()->columnCount(), 0);
        EXPECT_EQ(f.Grid->model()->index(0, 0).data(), QVariant());
        const int resetsAfterClear = int(resets.count());
        {
            TDBGridColumnsUpdate dedans(f.Grid->Columns());
            for (const char* name : {"SAL_NOM", "SAL_CODE"}) {
                TColumn* c = f.Grid->Columns().Add();
                c->SetFieldName(QString::fromLatin1(name));
                c->Title().SetCaption(QStringLiteral("T ") + QString::fromLatin1(name));
                c->SetWidth(77);
            }
        }
        EXPECT_EQ(resets.count(), resetsAfterClear) << "an inner EndUpdate leaves the batch open";
        EXPECT_EQ(f.Grid->model()->columnCount(), 0);
        EXPECT_EQ(f.Grid->Columns().UpdateCount(), 1);
    }
    EXPECT_EQ(f.Grid->Columns().UpdateCount(), 0);
    ASSERT_EQ(f.Grid->model()->columnCount(), 2);
    EXPECT_EQ(f.Grid->model()->index(0, 0).data().toString(), QStringLiteral("Dupont"));
    EXPECT_EQ(f.Grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("T SAL_CODE"));
    EXPECT_EQ(f.Grid->columnWidth(0), 77);
    EXPECT_EQ(f.Grid->columnWidth(1), 77);
    // Clear, then the two adds: two resets in all, however many setters ran.
    EXPECT_EQ(resets.count(), 2);
    // Outside a batch each change is taken in at once, as before.
    f.Grid->Columns()[0]->SetWidth(55);
    EXPECT_EQ(f.Grid->columnWidth(0), 55);
    // An EndUpdate without its BeginUpdate changes nothing.
    f.Grid->Columns().EndUpdate();
    EXPECT_EQ(f.Grid->Columns().UpdateCount(), 0);
}

struct ColourCase {
    int Vcl;
    QRgb Rgb;
};

TEST(DBGrid, VclColoursAreBlueGreenRed)
{
    // 8454143 is the light yellow of the employee code column; 32768 the dark green of G texts.
    const ColourCase cases[] = {{8454143, qRgb(0xFF, 0xFF, 0x80)}, {32768, qRgb(0, 0x80, 0)},
                                {0xFF, qRgb(0xFF, 0, 0)}, {10070188, qRgb(0xAC, 0xA8, 0x99)}};
    for (const auto& c : cases) {
        EXPECT_EQ(VclColor(c.Vcl).rgb(), c.Rgb) << c.Vcl;
        EXPECT_EQ(VclColorValue(VclColor(c.Vcl)), c.Vcl);
    }
}

}   // namespace
