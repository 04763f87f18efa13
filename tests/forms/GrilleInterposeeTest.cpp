// The data windows' grid: the copy menu of the top-left cell, the right-button rule, the copy to
// the clipboard and to a workbook read back cell by cell.
#include "core/U_Zip.h"
#include "forms/U_FicheBDD_Grille.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_db/MemTableFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

struct GrilleFixture {
    std::unique_ptr<TKWEMemTable> Table = dbtest::CreerSalaries();
    TDataSource Source;
    QWidget Window;
    U_FicheBDD::TDBGrid* Grid = new U_FicheBDD::TDBGrid(&Window);

    GrilleFixture()
    {
        Source.SetDataSet(Table.get());
        Grid->SetDataSource(&Source);
        for (const char* name : {"SAL_CODE", "SAL_NOM", "SALAIRE", "NOTE"}) {
            TColumn* c = Grid->Columns().Add();
            c->SetFieldName(QString::fromLatin1(name));
            c->SetWidth(90);
        }
        Grid->setGeometry(0, 0, 450, 250);
        Window.resize(450, 250);
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        Grid->setFocus();
    }
    void Press(Qt::MouseButton button, QPoint client)
    {
        QPoint local;
        QWidget* w = Grid->WidgetEn(client, local);
        ASSERT_NE(w, nullptr);
        QTest::mousePress(w, button, Qt::NoModifier, local);
        QTest::mouseRelease(w, button, Qt::NoModifier, local);
    }
    bool MenuOpenAfterPress(QPoint client)
    {
        Press(Qt::LeftButton, client);
        const bool open = Grid->PopupMenuCopier()->isVisible();
        Grid->PopupMenuCopier()->hide();
        return open;
    }
};

TEST(GrilleInterposee, TheCopyMenuOpensOnTheTopLeftCellOnly)
{
    GrilleFixture f;
    const struct {
        QPoint Client;
        bool Opens;
    } cases[] = {{{11, 17}, true}, {{0, 0}, true}, {{12, 17}, false}, {{11, 18}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(f.MenuOpenAfterPress(c.Client), c.Opens) << c.Client.x() << "," << c.Client.y();
    f.Grid->SetOptions(f.Grid->Options() & ~dgIndicator);
    EXPECT_FALSE(f.MenuOpenAfterPress({5, 5}));
    f.Grid->SetOptions(f.Grid->Options() | dgIndicator);
    f.Grid->SetDataSource(nullptr);
    EXPECT_FALSE(f.MenuOpenAfterPress({5, 5}));
    QStringList items;
    for (QAction* a : f.Grid->PopupMenuCopier()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Copier dans Excel"), QStringLiteral("Copier dans presse papier")}));
}

TEST(GrilleInterposee, ARightPressMovesTheCurrentCellUnlessTag123)
{
    GrilleFixture f;
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    f.Grid->SetPopupMenu(&menu);
    const QRect target = f.Grid->CellRect(2 + f.Grid->IndicatorOffset(), 4);   // SALAIRE of the fourth row
    SetComponentTag(f.Grid, 123);
    f.Press(Qt::RightButton, target.center());
    EXPECT_EQ(f.Table->RecNo(), 1);
    SetComponentTag(f.Grid, 0);
    f.Press(Qt::RightButton, target.center());
    EXPECT_EQ(f.Table->RecNo(), 4);
    EXPECT_EQ(f.Grid->SelectedIndex(), 2);
    EXPECT_FALSE(f.Grid->EditorMode());
}

TEST(GrilleInterposee, TitleClicksAndHiddenScrollBars)
{
    GrilleFixture f;
    EXPECT_TRUE(f.Grid->Options() & dgTitleClick);
    f.Grid->SetCacherScrollBars(true);
    f.Grid->SetCacherScrollBars(true);
    EXPECT_EQ(f.Grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    f.Grid->SetCacherScrollBars(false);
    EXPECT_FALSE(f.Grid->CacherScrollBars());
    EXPECT_EQ(f.Grid->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(GrilleInterposee, ClipboardCopyKeepsTheCursorAndEndsTheCopyState)
{
    GrilleFixture f;
    f.Table->SetRecNo(2);
    CopierGrillePressePapier(f.Grid);
    EXPECT_FALSE(f.Grid->CopieEnCours());
    EXPECT_EQ(f.Table->RecNo(), 2);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("SAL_CODE\tSAL_NOM\tSALAIRE\tNOTE"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("S004\tMartin\t")));
}

// The cells of the first sheet of an .xlsx file, as text ("A1" -> value).
std::map<QString, QString> LireClasseur(const QString& fichier)
{
    QTemporaryDir dir;
    std::map<QString, QString> cells;
    if (!KWEZip::ExtraireArchive(fichier, dir.path(), QString(), true))
        return cells;
    QStringList shared;
    QXmlStreamReader s(kwetest::ReadFile(dir.filePath(QStringLiteral("xl/sharedStrings.xml"))));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == QLatin1String("t"))
            shared << s.readElementText();
    QXmlStreamReader x(kwetest::ReadFile(dir.filePath(QStringLiteral("xl/worksheets/sheet1.xml"))));
    QString ref, type;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            cells[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : QStringLiteral("=") + v;
        }
    }
    return cells;
}

TEST(GrilleInterposee, CopyToASpreadsheetReadsBackWithTheSameCells)
{
    GrilleFixture f;
    QString ouvert;
    U_FicheBDD::TDBGrid::OuvrirClasseur = [&](const QString& fichier) {
        ouvert = fichier;
        return true;
    };
    f.Table->First();
    f.Table->Edit();
    f.Table->FieldByName("NOTE")->SetAsString(QStringLiteral("ligne 1\r\nligne 2"));
    f.Table->FieldByName("SAL_CODE")->SetAsString(QStringLiteral("0012"));
    f.Table->Post();
    f.Grid->CopierVersExcel();
    U_FicheBDD::TDBGrid::OuvrirClasseur = nullptr;
    ASSERT_FALSE(ouvert.isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    const auto cells = LireClasseur(ouvert);
    QFile::remove(ouvert);
    // Worked example: row 2 is the first employee, salary 2500.50, the memo on one line; a code
    // with a leading zero stays text; the fifth employee has no salary and no note.
    const std::map<QString, QString> attendu = {
        {"A1", "SAL_CODE"}, {"B1", "SAL_NOM"},  {"C1", "SALAIRE"}, {"D1", "NOTE"},
        {"A2", "0012"},     {"B2", "Dupont"},   {"C2", "=2500.5"}, {"D2", "ligne 1 ligne 2"},
        {"A3", "S002"},     {"B3", "Durand"},   {"C3", "=3100"},   {"A4", "S003"},
        {"B4", "dupuis"},   {"C4", "=1900.25"}, {"A5", "S004"},    {"B5", "Martin"},
        {"C5", "=4200"},    {"A6", "S005"},     {"B6", "Bernard"}};
    for (const auto& [ref, v] : attendu) {
        auto it = cells.find(ref);
        ASSERT_NE(it, cells.end()) << ref.toStdString();
        EXPECT_EQ(it->second, v) << ref.toStdString();
    }
}

}   // namespace
