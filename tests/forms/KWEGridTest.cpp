// Grid copy to the clipboard: which fields, which rows, how each value is written.
#include "core/U_KWEFormater.h"
#include "forms/U_KWEGrid.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_db/MemTableFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct CopyFixture {
    std::unique_ptr<TKWEMemTable> Table = dbtest::CreerSalaries();
    TDataSource Source;
    TDBGrid Grid;

    explicit CopyFixture(std::initializer_list<const char*> fields)
    {
        Source.SetDataSet(Table.get());
        Grid.SetDataSource(&Source);
        for (const char* name : fields)
            Grid.Columns().Add()->SetFieldName(QString::fromLatin1(name));
    }
    QStringList Lines()
    {
        KWEGrid::CopierDBGridDansClipBoard(&Grid, true);
        QStringList l = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        EXPECT_EQ(l.back(), QString());   // every line ends with CR LF
        l.removeLast();
        return l;
    }
};

TEST(KWEGrid, HeaderAndRowsAreTabSeparatedAndHiddenColumnsLeftOut)
{
    CopyFixture f({"SAL_CODE", "SAL_NOM", "AGE", "ACTIF"});
    f.Grid.Columns()[1]->SetVisible(false);
    f.Grid.Columns()[0]->Title().SetCaption(QStringLiteral("Code sal."));
    f.Table->SetRecNo(3);
    const QStringList lines = f.Lines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Code sal.\tAGE\tACTIF"));
    EXPECT_EQ(lines[1], QStringLiteral("S001\t40\tO"));
    EXPECT_EQ(lines[3], QStringLiteral("S003\t28\tN"));
    EXPECT_EQ(lines[5], QStringLiteral("S005\t\tN"));
    EXPECT_EQ(f.Table->RecNo(), 3);   // the cursor comes back
    EXPECT_FALSE(f.Table->ControlsDisabled());
    EXPECT_TRUE(f.Grid.DefaultDrawing());
}

struct ValueCase {
    const char* Name;
    const char* Field;
    std::function<void(TField&)> Set;
    QString Expected;
};
KWE_CAS_NOMME(ValueCase, Name)

class KWEGridValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(KWEGridValues, EachValueStaysOneCell)
{
    const ValueCase& c = GetParam();
    CopyFixture f({c.Field});
    f.Grid.SetOptions(f.Grid.Options() & ~dgTitles);
    f.Table->First();
    f.Table->Edit();
    c.Set(*f.Table->FieldByName(QString::fromLatin1(c.Field)));
    f.Table->Post();
    EXPECT_EQ(f.Lines().at(0), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KWEGridValues,
    ::testing::Values(
        ValueCase{"MemoLineBreak", "NOTE", [](TField& x) { x.SetAsString(QStringLiteral("a\r\nb")); }, QStringLiteral("a b")},
        ValueCase{"TabAndQuote", "SAL_NOM", [](TField& x) { x.SetAsString(QStringLiteral("l\"a\tb")); },
                  QStringLiteral("la b")},
        ValueCase{"ZeroDate", "DATE_ENT", [](TField& x) { x.SetAsDateTime(TDateTime(0)); }, QString()},
        ValueCase{"BooleanFalse", "ACTIF", [](TField& x) { x.SetAsBoolean(false); }, QStringLiteral("N")},
        ValueCase{"Currency", "SALAIRE", [](TField& x) { x.SetAsCurrency(Currency::FromRaw(12345678)); },
                  KWEFormater::Nombre(1234.5678, atcMonnetaire)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(KWEGrid, MultipleSelectionCopiesTheSelectedRowsInOrder)
{
    CopyFixture f({"SAL_CODE"});
    f.Grid.SetOptions(f.Grid.Options() | dgMultiSelect);
    f.Table->SetRecNo(4);
    f.Grid.SelectedRows().SetCurrentRowSelected(true);
    EXPECT_EQ(f.Lines(), (QStringList{QStringLiteral("SAL_CODE"), "S001", "S002", "S003", "S004", "S005"}));
    f.Table->SetRecNo(2);
    f.Grid.SelectedRows().SetCurrentRowSelected(true);
    EXPECT_EQ(f.Lines(), (QStringList{QStringLiteral("SAL_CODE"), "S004", "S002"}));
}

TEST(KWEGrid, NoDataSourceLeavesTheClipboardAlone)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    TDBGrid grid;
    KWEGrid::CopierDBGridDansClipBoard(&grid, true);
    KWEGrid::CopierDBGridDansClipBoard(nullptr, false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
}

TEST(KWEGrid, SortArrowIsDrawnOnlyForATitleEndingInAMark)
{
    CopyFixture f({"SAL_NOM", "SAL_PRE"});
    f.Grid.Columns()[0]->Title().SetCaption(QStringLiteral("Nom>"));
    f.Grid.Columns()[1]->Title().SetCaption(QStringLiteral("Prénom"));
    f.Grid.Columns()[0]->SetWidth(120);
    f.Grid.Columns()[1]->SetWidth(120);
    f.Grid.resize(300, 200);
    f.Grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Grid));
    const QColor fond(0x11, 0x22, 0x33);
    for (int col = 0; col < 2; ++col) {
        const QRect r = f.Grid.TitleRect(col);
        QImage img(r.right() + 1, r.bottom() + 1, QImage::Format_RGB32);
        img.fill(fond);
        QPainter p(&img);
        KWEGrid::AfficherIconeColonneTrie(f.Grid, p, col, true);
        p.end();
        const bool drawn = img.pixelColor(r.left() + 1, r.top() + 1) != fond;
        EXPECT_EQ(drawn, col == 0) << col;
    }
}

}   // namespace
