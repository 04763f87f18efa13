/*
 * Shows a dataset as an editable table on top of QTableView, with the dataset, not the view,
 * deciding which record is current. Keys, clicks and moves ask the dataset to move, insert or
 * post, and SyncCurrentFromDataSet then places the view's cell on the record it ended on. The
 * delegate and the two headers hand painting, editor keys and title clicks back to the grid, which
 * keeps the state they share. Typed text reaches a field through CommitEditor, and a refusal there
 * stops the move that asked for it. Column changes go through ColumnsChanged, which resets the
 * model and applies the widths again.
 */
#include "platform/ui/DBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid_Model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>

namespace {

// Sizes in pixels. EllipsisWidth serves both the editor's real button and the painted one of
// EllipsisRect, so the two cover the same strip of the cell.
constexpr int IndicatorWidth = 12;
constexpr int TitleHeight = 18;
constexpr int EllipsisWidth = 16;

QColor FixedFace() { return QColor(0xF0, 0xF0, 0xF0); }

// An alignment that is neither right nor centred counts as left; the text is centred vertically in
// each case.
Qt::Alignment ToQt(TAlignment a)
{
    return (a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft)
        | Qt::AlignVCenter;
}

// A raised cell border, as the fixed cells of the VCL grid have.
void DrawRaised(QPainter& p, const QRect& r)
{
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // The grey lines come second, so the two corners they share with the white ones end up grey.
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}   // namespace

// The low byte is red and the third one blue: 0xFF8000 gives red 0, green 128, blue 255. Bits
// above the third byte are dropped.
QColor VclColor(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Inverse of VclColor for the three colour bytes; the alpha of the QColor is lost.
int VclColorValue(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// ---- Editor, delegate and headers ----

// The in-place editor: a frameless line edit, with the ellipsis button of cbsEllipsis columns.
class TDBGridEditor : public QLineEdit {
public:
    // The button takes no focus, so a click on it leaves the caret in the text, and the right text
    // margin keeps long values from running under it. The grid is the context of the connection,
    // which therefore ends with the grid.
    TDBGridEditor(QWidget* parent, bool ellipsis, TDBGrid& grid) : QLineEdit(parent)
    {
        setFrame(false);
        setObjectName(QStringLiteral("InplaceEditor"));
        if (ellipsis) {
            FButton = new QToolButton(this);
            FButton->setObjectName(QStringLiteral("EditButton"));
            FButton->setText(QStringLiteral("..."));
            FButton->setCursor(Qt::ArrowCursor);
            FButton->setFocusPolicy(Qt::NoFocus);
            setTextMargins(0, 0, EllipsisWidth, 0);
            QObject::connect(FButton, &QToolButton::clicked, &grid, [&grid] {
                if (grid.OnEditButtonClick)
                    grid.OnEditButtonClick();
            });
        }
    }

protected:
    // No layout manages the button, so it is put back against the right edge at each resize.
    void resizeEvent(QResizeEvent* e) override
    {
        QLineEdit::resizeEvent(e);
        if (FButton)
            FButton->setGeometry(width() - EllipsisWidth, 0, EllipsisWidth, height());
    }

private:
    QToolButton* FButton = nullptr;
};

class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

    // The view's own option is used for its rectangle alone; colours, font and selection are
    // worked out by PaintCell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        FGrid.PaintCell(*painter, option.rect, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        TColumn* c = FGrid.Columns()[index.column()];
        auto* editor = new TDBGridEditor(parent, c && c->ButtonStyle() == cbsEllipsis, FGrid);
        TField* f = c ? c->Field() : nullptr;
        // Typing is limited to the field's declared size for plain text fields. Blob texts, and
        // fields whose size is 0, get no limit from here.
        if (f && IsTextType(f->DataType()) && !IsBlobType(f->DataType()) && f->Size() > 0)
            editor->setMaxLength(f->Size());
        if (c) {
            editor->setFont(c->Font());
            editor->setAlignment(ToQt(c->Alignment()));
        }
        // ShowEditor calls the view's edit() and then finds the widget through this pointer;
        // without it the new editor would stay empty.
        FGrid.FEditor = editor;
        return editor;
    }
    // The grid fills and reads the editor itself (see TDBGrid::ShowEditor and CommitEditor).
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

protected:
    // The base filter is deliberately not called: QStyledItemDelegate would commit or close on
    // Tab, Enter and Escape by itself, past EditorKey and the grid's checks. Returning false lets
    // the event reach the line edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // CloseEditor clears FEditor before it closes the widget, so the last events of a closing
        // editor stop here.
        if (watched != FGrid.FEditor)
            return false;
        if (event->type() == QEvent::KeyPress)
            return FGrid.EditorKey(static_cast<QKeyEvent*>(event));
        // Leaving the editor for another control commits it. FClosingEditor excludes the focus
        // loss caused by the commit itself, such as the message box of a refused value, which
        // would otherwise start a second commit inside the first.
        if (event->type() == QEvent::FocusOut && !FGrid.FClosingEditor) {
            QWidget* to = QApplication::focusWidget();
            const bool toGrid = to && (to == &FGrid || FGrid.isAncestorOf(to));
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A context menu or a switch to another window is not a departure: the edit stays open
            // and goes on when the focus returns.
            if (!toGrid && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                FGrid.CloseEditor(true);
        }
        return false;
    }

private:
    TDBGrid& FGrid;
};

// The title row: captions in the titles' fonts and colours; a press is a title click (not a
// column selection), except on a column border, which resizes with dgColumnResize.
class TDBGridTitles : public QHeaderView {
public:
    explicit TDBGridTitles(TDBGrid& grid) : QHeaderView(Qt::Horizontal, &grid), FGrid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setMinimumSectionSize(4);
    }
    QSize sizeHint() const override
    {
        // The titles' font can raise the row but not lower it below TitleHeight: a font 20 pixels
        // high gives 24, one 12 pixels high still gives 18.
        const int h = std::max(TitleHeight, QFontMetrics(FGrid.TitleFont()).height() + 4);
        return QSize(QHeaderView::sizeHint().width(), h);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->save();
        FGrid.PaintTitle(*painter, rect, logicalIndex);
        painter->restore();
    }
    // A press on a border goes to QHeaderView, which starts the resize, and FPressed stays at -1.
    // Elsewhere the base class does not see the press, and FPressed holds the column until the
    // release.
    void mousePressEvent(QMouseEvent* e) override
    {
        FPressed = -1;
        if (OnBorder(e->position().toPoint()) && (FGrid.Options() & dgColumnResize)) {
            QHeaderView::mousePressEvent(e);
            return;
        }
        if (e->button() == Qt::LeftButton)
            FPressed = logicalIndexAt(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Without a title press on record, the release belongs to a resize, which the base class
        // has to finish.
        if (FPressed < 0) {
            QHeaderView::mouseReleaseEvent(e);
            return;
        }
        const int section = logicalIndexAt(e->position().toPoint());
        const int pressed = FPressed;
        // The press is forgotten before the handler runs, because the handler may change the
        // columns or open a window that brings further mouse events.
        FPressed = -1;
        // As with a button, the click counts when it is released on the column where it began;
        // sliding off to another title cancels it.
        if (section == pressed && e->button() == Qt::LeftButton && (FGrid.Options() & dgTitleClick)) {
            if (TColumn* c = FGrid.Columns()[section])
                FGrid.DoTitleClick(*c);
        }
    }
    // Moves without a title press go on to QHeaderView, both for the drag of a border and for the
    // resize cursor shown when hovering over one.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (FPressed < 0 && (FGrid.Options() & dgColumnResize))
            QHeaderView::mouseMoveEvent(e);
    }
    // Qt sends a double click in place of the second press, so FPressed is still -1 at the second
    // release: a double click makes one title click, not two.
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }

private:
    // The grip reaches 3 pixels to each side of a border. For a column at 50 that is 40 wide, it
    // covers x up to 53 and from 87 on. A column starting at 0 or further left has no left grip,
    // and a point beyond the last column is on no border.
    bool OnBorder(const QPoint& pos) const
    {
        const int section = logicalIndexAt(pos);
        if (section < 0)
            return false;
        const int left = sectionViewportPosition(section);
        const int right = left + sectionSize(section);
        return pos.x() >= right - 3 || (pos.x() <= left + 3 && left > 0);
    }

    TDBGrid& FGrid;
    int FPressed = -1;
};

// The indicator column: the current record's mark (browse, edit, insert) and multi-selected rows.
class TDBGridIndicator : public QHeaderView {
public:
    explicit TDBGridIndicator(TDBGrid& grid) : QHeaderView(Qt::Vertical, &grid), FGrid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        // Rows cannot be dragged to another height; SetDefaultRowHeight sets them together.
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedWidth(IndicatorWidth);
    }
    QSize sizeHint() const override { return QSize(IndicatorWidth, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->save();
        FGrid.PaintIndicator(*painter, rect, logicalIndex);
        painter->restore();
    }
    // Swallowed so that a click in the indicator neither selects a row nor moves the current cell
    // by way of QHeaderView.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    TDBGrid& FGrid;
};

// ---- Columns ----

QString TColumnTitle::Caption() const
{
    // A caption that was set wins even when it is empty, hence the separate flag. Otherwise the
    // title follows the field's label, or the field name while no such field is found.
    if (FCaptionSet)
        return FCaption;
    TField* f = FColumn.Field();
    return f ? f->DisplayLabel() : FColumn.FieldName();
}

void TColumnTitle::SetCaption(const QString& caption)
{
    FCaption = caption;
    FCaptionSet = true;
    FColumn.Changed();
}

void TColumnTitle::SetAlignment(TAlignment a)
{
    FAlignment = a;
    FColumn.Changed();
}

// Without a font of its own, the title asks the grid each time, so a later SetTitleFont reaches it
// too.
QFont TColumnTitle::Font() const { return FFont ? *FFont : FColumn.Grid().TitleFont(); }

void TColumnTitle::SetFont(const QFont& font)
{
    FFont = std::make_unique<QFont>(font);
    FColumn.Changed();
}

void TColumnTitle::SetColor(const QColor& c)
{
    FColor = c;
    FColumn.Changed();
}

TColumn::TColumn(TDBGrid& grid) : FGrid(grid), FTitle(*this) {}

// Found by address in the grid's list; -1 for a column that the list does not hold.
int TColumn::Index() const
{
    const auto& items = FGrid.Columns().FItems;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

void TColumn::SetFieldName(const QString& name)
{
    FFieldName = name;
    Changed();
}

// The field is looked up by name at each call and no pointer to it is kept, so a dataset that
// rebuilds its fields leaves nothing stale here. Null without a dataset, a name or a matching
// field.
TField* TColumn::Field() const
{
    TDataSet* ds = FGrid.DataSet();
    return ds && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

// A width set by the program or the user wins. Otherwise, a field 10 characters wide with digits
// of 7 pixels gives 74, raised to 94 by a title 90 pixels wide when titles are shown. Without a
// field the base is 64.
int TColumn::Width() const
{
    if (FWidth >= 0)
        return FWidth;
    const QFontMetrics fm(Font());
    TField* f = Field();
    int w = f ? f->DisplayWidth() * fm.horizontalAdvance(QLatin1Char('0')) + 4 : 64;
    if (FGrid.Options() & dgTitles)
        w = std::max(w, QFontMetrics(FTitle.Font()).horizontalAdvance(FTitle.Caption()) + 4);
    return w;
}

// A negative width gives the column back its computed one, since Width() takes values from 0 up as
// set.
void TColumn::SetWidth(int w)
{
    FWidth = w;
    Changed();
}

TAlignment TColumn::Alignment() const
{
    if (FAlignmentSet)
        return FAlignment;
    TField* f = Field();
    return f ? f->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment a)
{
    FAlignment = a;
    FAlignmentSet = true;
    Changed();
}

QFont TColumn::Font() const { return FFont ? *FFont : FGrid.font(); }

void TColumn::SetFont(const QFont& font)
{
    FFont = std::make_unique<QFont>(font);
    Changed();
}

// An invalid colour means none was set: the cell takes the grid's colour, including later changes
// of it.
QColor TColumn::Color() const { return FColor.isValid() ? FColor : FGrid.Color(); }

void TColumn::SetColor(const QColor& c)
{
    FColor = c;
    Changed();
}

void TColumn::SetButtonStyle(TColumnButtonStyle s)
{
    FButtonStyle = s;
    Changed();
}

void TColumn::SetVisible(bool v)
{
    FVisible = v;
    Changed();
}

// The setters end here. Clearing FDefault makes the whole list count as customized, so
// RebuildColumns no longer replaces it when the dataset opens or changes.
void TColumn::Changed()
{
    FDefault = false;
    FGrid.ColumnsChanged();
}

// An index out of range gives null, -1 included, which is what the callers get when no column is
// current.
TColumn* TDBGridColumns::Items(int i) const
{
    return i >= 0 && i < Count() ? FItems[size_t(i)].get() : nullptr;
}

TColumn* TDBGridColumns::Add()
{
    // The first column added by hand replaces the ones generated from the dataset instead of
    // joining them.
    if (State() == csDefault)
        FItems.clear();
    FItems.push_back(std::make_unique<TColumn>(FGrid));
    FGrid.ColumnsChanged();
    // The list keeps ownership; the pointer is good until the column is deleted or the list is
    // cleared or rebuilt.
    return FItems.back().get();
}

void TDBGridColumns::Delete(int i)
{
    if (i < 0 || i >= Count())
        return;
    FItems.erase(FItems.begin() + i);
    FGrid.ColumnsChanged();
}

// Calls nest: changes held back meanwhile are taken in once, by the call that brings the count to
// 0. A call without a matching lock is ignored.
void TDBGridColumns::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0 && FChangedWhileLocked) {
        FChangedWhileLocked = false;
        FGrid.ColumnsChanged();
    }
}

void TDBGridColumns::Clear()
{
    FItems.clear();
    FGrid.ColumnsChanged();
}

// Worked out from the columns, not stored: a single customized column makes the whole list
// customized, and an empty list counts as default, so the next opening of the dataset can fill it.
TDBGridColumnsState TDBGridColumns::State() const
{
    return std::all_of(FItems.begin(), FItems.end(), [](const auto& c) { return c->FDefault; }) ? csDefault
                                                                                                 : csCustomized;
}

void TDBGridColumns::SetState(TDBGridColumnsState s)
{
    if (s == State())
        return;
    // Emptied before RebuildColumns, which would otherwise find customized columns and return
    // without doing anything. Their settings are lost with them.
    FItems.clear();
    if (s == csDefault)
        RebuildColumns();
    else
        FGrid.ColumnsChanged();
}

// Generates one column per visible field, in field order, and leaves a customized list alone. With
// a closed dataset or none, the list ends up empty, and the grid is told in that case too.
void TDBGridColumns::RebuildColumns()
{
    if (State() != csDefault)
        return;
    FItems.clear();
    if (TDataSet* ds = FGrid.DataSet(); ds && ds->Active()) {
        for (int i = 0; i < ds->Fields().Count(); ++i) {
            TField* f = ds->Fields()[i];
            if (!f->Visible())
                continue;
            auto c = std::make_unique<TColumn>(FGrid);
            // The members are written directly because SetFieldName would go through Changed and
            // turn the generated column into a customized one.
            c->FFieldName = f->FieldName();
            c->FDefault = true;
            FItems.push_back(std::move(c));
        }
    }
    FGrid.ColumnsChanged();
}

// ---- Selected rows ----

bool TBookmarkList::CurrentRowSelected() const
{
    TDataSet* ds = FGrid.DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    // Rows are known by bookmark rather than by position, so an insertion or deletion elsewhere
    // does not shift the selection to another record.
    return std::find(FItems.begin(), FItems.end(), ds->GetBookmark()) != FItems.end();
}

void TBookmarkList::SetCurrentRowSelected(bool v)
{
    TDataSet* ds = FGrid.DataSet();
    // Toggle flips whatever state it finds, so a row already in the wanted state has to be left
    // out here.
    if (!ds || !ds->Active() || ds->IsEmpty() || CurrentRowSelected() == v)
        return;
    Toggle(ds->GetBookmark());
}

// Both parts of the grid are repainted, as both show the selection: the cells by their colour, the
// indicator by a dot.
void TBookmarkList::Clear()
{
    FItems.clear();
    FGrid.viewport()->update();
    FGrid.FIndicator->viewport()->update();
}

void TBookmarkList::Toggle(TBookmark b)
{
    auto it = std::find(FItems.begin(), FItems.end(), b);
    if (it != FItems.end())
        FItems.erase(it);
    else
        FItems.push_back(b);
    FGrid.viewport()->update();
    FGrid.FIndicator->viewport()->update();
}

// ---- Grid ----

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), FColumns(*this), FSelectedRows(*this), FModel(std::make_unique<TDBGridModel>(*this))
{
    FTitleFont = font();
    FFixedColor = FixedFace();
    FTitles = new TDBGridTitles(*this);
    FIndicator = new TDBGridIndicator(*this);
    setHorizontalHeader(FTitles);
    setVerticalHeader(FIndicator);
    FDelegate = new TDBGridDelegate(*this);
    setItemDelegate(FDelegate);
    // The model comes after the headers and the delegate, so that the view wires it to them and
    // not to Qt's default ones.
    setModel(FModel.get());
    // Qt starts no edit by itself; ShowEditor opens the editor once it has checked the column and
    // put the dataset in edit state.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's selection is switched off because the highlight comes from the current record and
    // FSelectedRows, in PaintCell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(true);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetDefaultRowHeight(QFontMetrics(font()).height() + 3);
    // A QTableView gets its mouse events through its viewport, so the filters let RouteMouse act
    // before the view and the headers do.
    viewport()->installEventFilter(this);
    FTitles->viewport()->installEventFilter(this);
    FIndicator->viewport()->installEventFilter(this);
    // QTableView gives no access to its corner button, so it is picked out among the direct
    // children.
    for (QAbstractButton* b : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        FCorner = b;   // the top-left cell
        b->installEventFilter(this);
    }
    // The view throws away its open editors when the model is reset, so the pointer is dropped
    // beforehand.
    connect(FModel.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { FEditor.clear(); });
    // Connected after setModel, so the view and its headers have already taken in the new columns
    // when the widths are applied.
    connect(FModel.get(), &QAbstractItemModel::modelReset, this, [this] { ApplyWidths(); });
    // Keeps the width the user drags. FWidth is written directly: SetWidth would reset the model
    // in the middle of the drag and make the column customized. While FSyncing is raised the size
    // comes from ApplyWidths, and storing it would freeze computed widths.
    connect(FTitles, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (FSyncing == 0)
            if (TColumn* c = FColumns[section])
                c->FWidth = size;
    });
    ApplyOptions();
}

TDBGrid::~TDBGrid()
{
    // The link goes first so that no notification reaches a half-destroyed grid.
    FModel->Link().SetDataSource(nullptr);
    // FModel is a member and is destroyed before the QTableView base, so the view has to let go of
    // it first.
    setModel(nullptr);
}

TDataSource* TDBGrid::DataSource() const { return FModel->Link().DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source)
{
    if (source == DataSource())
        return;
    // Text still being typed is dropped, not written, and the selected rows go too, as their
    // bookmarks mean nothing in another dataset.
    CloseEditor(false);
    FSelectedRows.FItems.clear();
    FModel->Link().SetDataSource(source);
    LinkActiveChanged();
}

TDataSet* TDBGrid::DataSet() const { return FModel->Link().DataSet(); }

void TDBGrid::SetOptions(TDBGridOptions options)
{
    // As in the VCL, whole-row selection excludes editing.
    if (options & dgRowSelect)
        options &= ~dgEditing;
    FOptions = options;
    // Without multiple selection no key or click could unmark the rows, so the marks are removed
    // with the option.
    if (!(options & dgMultiSelect))
        FSelectedRows.FItems.clear();
    ApplyOptions();
}

void TDBGrid::SetReadOnly(bool v)
{
    FReadOnly = v;
    // The pending text is still written, since CommitEditor does not look at FReadOnly. If the
    // field refuses it, the editor stays open with the text.
    if (v)
        CloseEditor(true);
}

// Counts the same columns that Fields(i) numbers: visible and tied to an existing field.
int TDBGrid::FieldCount() const
{
    int n = 0;
    for (int i = 0; i < FColumns.Count(); ++i)
        if (FColumns[i]->Visible() && FColumns[i]->Field())
            ++n;
    return n;
}

TField* TDBGrid::Fields(int i) const
{
    // i counts matching columns, not positions: with A and C visible and B hidden between them,
    // Fields(1) is the field of C. The decrement comes last in the test, so skipped columns do not
    // use up a number.
    for (int c = 0; c < FColumns.Count(); ++c)
        if (FColumns[c]->Visible() && FColumns[c]->Field() && i-- == 0)
            return FColumns[c]->Field();
    return nullptr;
}

int TDBGrid::SelectedIndex() const
{
    const QModelIndex cur = currentIndex();
    // The view has no current cell when there are no rows or just after a reset; the last column
    // used then stands in, so the position is not lost.
    if (cur.isValid())
        return cur.column();
    return FLastDataCol;
}

void TDBGrid::SetSelectedIndex(int index)
{
    if (index >= 0 && index < FColumns.Count() && FColumns[index]->Visible())
        MoveToColumn(index);
}

TField* TDBGrid::SelectedField() const
{
    TColumn* c = FColumns[SelectedIndex()];
    return c ? c->Field() : nullptr;
}

// Goes to the first visible column that shows the field; without one the position does not change.
void TDBGrid::SetSelectedField(TField* field)
{
    for (int i = 0; i < FColumns.Count(); ++i)
        if (FColumns[i]->Visible() && FColumns[i]->Field() == field) {
            MoveToColumn(i);
            return;
        }
}

// Callers count from inside the frame, Qt from the outer corner of the widget; this offset
// converts between the two.
QPoint TDBGrid::ClientOrigin() const { return QPoint(frameWidth(), frameWidth()); }

int TDBGrid::IndicatorOffset() const { return (FOptions & dgIndicator) ? 1 : 0; }

// Counts the indicator as column 0 when it is shown: data column 2 becomes 3. Row() does the same
// with the title row. Both give -1 when there is no position.
int TDBGrid::Col() const
{
    const int c = SelectedIndex();
    return c < 0 ? -1 : c + IndicatorOffset();
}

int TDBGrid::Row() const
{
    const int r = FModel->CurrentRow();
    return r < 0 ? -1 : r + ((FOptions & dgTitles) ? 1 : 0);
}

// The grid is made of four widgets: corner, titles, indicator and cells. Each branch takes the
// rectangle in its own widget, moves it to the grid's coordinates, and the end removes the frame.
// With titles and indicator shown, (0, 0) is the corner and (1, 1) the first data cell. Hidden
// columns and rows that do not exist give an empty rectangle.
QRect TDBGrid::CellRect(int ACol, int ARow) const
{
    const int titles = (FOptions & dgTitles) ? 1 : 0;
    const int dataCol = ACol - IndicatorOffset();
    const int row = ARow - titles;
    const QPoint origin = -ClientOrigin();
    QRect r;
    if (ACol < IndicatorOffset() && ARow < titles) {
        r = FCorner ? FCorner->geometry() : QRect(ClientOrigin(), QSize(IndicatorWidth, FTitles->height()));
    } else if (ARow < titles) {
        if (dataCol < 0 || dataCol >= FColumns.Count() || isColumnHidden(dataCol))
            return QRect();
        r = QRect(FTitles->sectionViewportPosition(dataCol), 0, FTitles->sectionSize(dataCol), FTitles->height())
                .translated(FTitles->geometry().topLeft());
    } else if (dataCol < 0) {
        if (row < 0 || row >= FModel->rowCount())
            return QRect();
        r = QRect(0, FIndicator->sectionViewportPosition(row), FIndicator->width(), FIndicator->sectionSize(row))
                .translated(FIndicator->geometry().topLeft());
    } else {
        r = visualRect(FModel->index(row, dataCol));
        if (!r.isValid())
            return QRect();
        r.translate(viewport()->geometry().topLeft());
    }
    r.translate(origin);
    // Cuts off what is scrolled out of sight, so a cell wholly outside gives an empty rectangle.
    return r.intersected(QRect(QPoint(0, 0), contentsRect().size()));
}

// In the coordinates of the title row itself, unlike CellRect, and not clipped to the visible
// part.
QRect TDBGrid::TitleRect(int dataCol) const
{
    if (dataCol < 0 || dataCol >= FColumns.Count() || isColumnHidden(dataCol))
        return QRect();
    return QRect(FTitles->sectionViewportPosition(dataCol), 0, FTitles->sectionSize(dataCol), FTitles->height());
}

// The reverse of CellRect: finds the widget under the point, asks it for the row or column, then
// adds the title and indicator offsets. A point on no cell leaves the result as constructed.
TGridCoord TDBGrid::MouseCoord(int X, int Y) const
{
    TGridCoord c;
    QPoint local;
    QWidget* w = WidgetEn(QPoint(X, Y), local);
    const int titles = (FOptions & dgTitles) ? 1 : 0;
    if (!w)
        return c;
    if (w == FCorner) {
        c.X = 0;
        c.Y = 0;
    } else if (w == FTitles->viewport()) {
        const int col = FTitles->logicalIndexAt(local);
        if (col >= 0) {
            c.X = col + IndicatorOffset();
            c.Y = 0;
        }
    } else if (w == FIndicator->viewport()) {
        const int row = FIndicator->logicalIndexAt(local);
        if (row >= 0) {
            c.X = 0;
            c.Y = row + titles;
        }
    } else if (w == viewport()) {
        const QModelIndex i = indexAt(local);
        if (i.isValid()) {
            c.X = i.column() + IndicatorOffset();
            c.Y = i.row() + titles;
        }
    }
    return c;
}

QWidget* TDBGrid::WidgetEn(const QPoint& client, QPoint& local) const
{
    const QPoint p = client + ClientOrigin();
    for (QWidget* w : {viewport(), FTitles->viewport(), FIndicator->viewport(), FCorner.data()}) {
        // A title row or indicator switched off by the options is not hit, and before the grid is
        // shown no widget is, so null comes back. The local point is set only along with a widget.
        if (!w || !w->isVisible())
            continue;
        const QRect g(w->mapTo(this, QPoint(0, 0)), w->size());
        if (g.contains(p)) {
            local = p - g.topLeft();
            return w;
        }
    }
    return nullptr;
}

// Both conditions are needed: FEditor can still point to an editor that the view has already
// closed.
bool TDBGrid::EditorMode() const { return FEditor && state() == QAbstractItemView::EditingState; }

void TDBGrid::SetEditorMode(bool value)
{
    if (value && !EditorMode())
        ShowEditor(nullptr);
    else if (!value)
        CloseEditor(true);
}

QLineEdit* TDBGrid::InplaceEditor() const { return EditorMode() ? FEditor.data() : nullptr; }

void TDBGrid::SetColor(const QColor& c)
{
    FColor = c;
    viewport()->update();
}

void TDBGrid::SetFixedColor(const QColor& c)
{
    FFixedColor = c;
    FTitles->viewport()->update();
    FIndicator->viewport()->update();
}

void TDBGrid::SetTitleFont(const QFont& f)
{
    FTitleFont = f;
    FTitles->updateGeometry();
    // Makes the view ask the title row for its size again, so that the row grows or shrinks with
    // the font.
    updateGeometries();
    FTitles->viewport()->update();
}

int TDBGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TDBGrid::SetDefaultRowHeight(int h)
{
    // The minimum must not exceed the height asked for: 20 gives a minimum of 8, while 5 gives 5.
    verticalHeader()->setMinimumSectionSize(std::min(h, 8));
    verticalHeader()->setDefaultSectionSize(h);
}

void TDBGrid::Repaint()
{
    viewport()->repaint();
    FTitles->viewport()->repaint();
    FIndicator->viewport()->repaint();
}

void TDBGrid::ApplyOptions()
{
    FTitles->setVisible(FOptions & dgTitles);
    FIndicator->setVisible(FOptions & dgIndicator);
    // Qt has a single switch for grid lines, so either of the two line options turns it on.
    setShowGrid(FOptions & (dgColLines | dgRowLines));
    setSelectionBehavior((FOptions & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    FTitles->setSectionResizeMode((FOptions & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    // The options no longer allow editing, so what was typed is written and the editor closed.
    if ((FOptions & dgRowSelect) || !(FOptions & dgEditing))
        CloseEditor(true);
    // The titles count in the computed widths, so showing or hiding them can change the columns.
    ApplyWidths();
    viewport()->update();
}

void TDBGrid::ColumnsChanged()
{
    // Held: taken in at the last EndUpdate. A grid that lost columns takes that in at once, so
    // that its model never names a column that is gone (a message box shown meanwhile paints it).
    if (FColumns.FUpdateCount > 0 && FColumns.Count() >= FModel->columnCount()) {
        FColumns.FChangedWhileLocked = true;
        return;
    }
    FModel->Reset();
    ApplyWidths();
    FTitles->viewport()->update();
    viewport()->update();
}

void TDBGrid::ApplyWidths()
{
    // Tells the sectionResized handler that these sizes are not the user's. Without it, a computed
    // width, or the 0 of a hidden column, would be stored as if it had been dragged.
    ++FSyncing;
    // During an update lock the list can be longer than what the model has taken in, hence the two
    // limits.
    for (int i = 0; i < FColumns.Count() && i < FModel->columnCount(); ++i) {
        setColumnHidden(i, !FColumns[i]->Visible());
        setColumnWidth(i, FColumns[i]->Width());
    }
    --FSyncing;
    // The current column may just have been hidden, in which case the cell moves to a visible one.
    SyncCurrentFromDataSet();
}

// Generated columns are made anew from the fields of the dataset now open; customized ones stay
// and find their fields again by name.
void TDBGrid::LinkActiveChanged()
{
    if (FColumns.State() == csDefault)
        FColumns.RebuildColumns();
    else
        ColumnsChanged();
    // ColumnsChanged may have put its work off under an update lock, but the rows have to follow
    // the dataset at once.
    FModel->Reset();
    ApplyWidths();
}

void TDBGrid::DataSetScrolled() { SyncCurrentFromDataSet(); }

// Brings the view to the dataset's record and keeps the column where it can: the current one, else
// the last one used, else the first visible. It never moves the dataset. Methods that move or
// change records end here, also after a failure, so the cell shows where the dataset really is.
void TDBGrid::SyncCurrentFromDataSet()
{
    const int row = FModel->CurrentRow();
    int col = currentIndex().isValid() ? currentIndex().column() : FLastDataCol;
    if (col < 0 || col >= FColumns.Count() || isColumnHidden(col)) {
        col = -1;
        for (int i = 0; i < FColumns.Count(); ++i)
            if (!isColumnHidden(i)) {
                col = i;
                break;
            }
    }
    // While this is raised, currentChanged does not take the new cell for a user move and send it
    // back to the dataset.
    ++FSyncing;
    if (row >= 0 && col >= 0 && row < FModel->rowCount()) {
        const QModelIndex target = FModel->index(row, col);
        if (currentIndex() != target)
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        scrollTo(target);
    }
    --FSyncing;
    // Remembered even when there is no row, so the first record to appear gets its cell in this
    // column.
    if (col >= 0)
        FLastDataCol = col;
    viewport()->update();
    FIndicator->viewport()->update();
}

bool TDBGrid::CanEditGrid() const
{
    TDataSet* ds = DataSet();
    return (FOptions & dgEditing) && !(FOptions & dgRowSelect) && !FReadOnly && ds && ds->Active()
        && ds->CanModify() && FModel->Link().Active();
}

bool TDBGrid::CanEditColumn(int dataCol) const
{
    if (!CanEditGrid())
        return false;
    TColumn* c = FColumns[dataCol];
    TField* f = c ? c->Field() : nullptr;
    // Only fields of kind fkData can be typed in; calculated and lookup fields have their values
    // from elsewhere.
    if (!c || !c->Visible() || c->ReadOnly() || !f || f->ReadOnly() || f->FieldKind() != fkData)
        return false;
    TDataSource* src = DataSource();
    // Without AutoEdit, typing may not start an edit by itself: the dataset must already have been
    // put in edit state.
    return src->AutoEdit() || FModel->Link().Editing();
}

void TDBGrid::Report(const QString& message)
{
    // An exception without a text shows nothing. OnErreurSaisie, when set, takes the place of the
    // message box.
    if (message.isEmpty())
        return;
    if (OnErreurSaisie)
        OnErreurSaisie(message);
    else
        QMessageBox::warning(this, QString(), message);
}

// The editor and the other child widgets count as the grid, so the current cell keeps its focused
// look during an edit.
bool TDBGrid::GridFocused() const
{
    QWidget* f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f));
}

// ---- Editing ----

void TDBGrid::ShowEditor(const QString* initialText)
{
    // A null initialText edits the existing value, fully selected; a given one replaces it.
    // Pressing 5 on a cell holding 12 opens an editor with 5 in it. Nothing happens if an editor
    // is open or the column cannot be edited.
    const int col = SelectedIndex();
    if (EditorMode() || !CanEditColumn(col))
        return;
    TDataSet* ds = DataSet();
    try {
        // The dataset enters edit state before the editor opens, so a refusal is known before the
        // user types anything.
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        Report(e.Message());
        return;
    }
    // Handlers run by Edit() may have moved or refreshed the records, so the cell is placed again
    // before the editor opens on it.
    SyncCurrentFromDataSet();
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    edit(cur);
    if (!FEditor)
        return;
    TField* f = FColumns[col]->Field();
    // Marks the text as the user's own even if he types nothing more. Backspace opens an empty
    // editor, and Enter then has to write that empty value.
    FEditorTyped = initialText != nullptr;
    if (initialText) {
        FEditor->setText(*initialText);
        FEditor->setModified(true);
        // setText clears the modified mark, so it is set afterwards; the caret goes behind the
        // first character so that typing continues from there.
        FEditor->end(false);
    } else {
        FEditor->setText(f ? f->Text() : QString());
        FEditor->setModified(false);
        FEditor->selectAll();
    }
    FEditor->setFocus();
}

// True means nothing is left to write, including when no editor is open or its text is unchanged.
// False means the value was refused: the editor keeps the text and the focus, and the caller must
// not move on.
bool TDBGrid::CommitEditor()
{
    if (!FEditor || !EditorMode())
        return true;
    if (!FEditor->isModified() && !FEditorTyped)
        return true;
    TColumn* c = FColumns[currentIndex().column()];
    TField* f = c ? c->Field() : nullptr;
    TDataSet* ds = DataSet();
    if (!f || !ds)
        return true;
    // Covers the write and its error box, whose focus changes would otherwise make the delegate
    // commit again.
    FClosingEditor = true;
    try {
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        // Edit() can run handlers that rebuild the columns and take the editor away, so the
        // pointer is tested again around the write.
        if (FEditor)
            f->SetText(FEditor->text());
        if (FEditor)
            FEditor->setModified(false);
        FEditorTyped = false;
        FClosingEditor = false;
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        // An EAbort refuses in the same way but without a message.
        Report(e.Message());
    }
    FClosingEditor = false;
    if (FEditor)
        FEditor->setFocus();
    return false;
}

void TDBGrid::CloseEditor(bool commit)
{
    if (!FEditor)
        return;
    // The view has already closed this editor itself; only the pointer remains to be forgotten.
    if (!EditorMode()) {
        FEditor.clear();
        return;
    }
    // A refused value keeps the editor open, so a caller that commits cannot assume that it is
    // closed afterwards.
    if (commit && !CommitEditor())
        return;
    QPointer<QLineEdit> editor = FEditor;
    const bool hadFocus = editor && editor->hasFocus();
    // Forgotten before closeEditor, so that the delegate ignores the focus loss of the
    // disappearing widget and does not commit it.
    FEditor.clear();
    FEditorTyped = false;
    FClosingEditor = true;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    FClosingEditor = false;
    // The focus comes back to the grid only if the editor had it; when the user went to another
    // control, it is not taken away from there.
    if (hadFocus)
        setFocus();
    viewport()->update();
}

// Escape: a changed editor gets its field's text back; otherwise the record's pending edit or
// insertion is cancelled.
void TDBGrid::CancelEdit()
{
    if (EditorMode() && (FEditor->isModified() || FEditorTyped)) {
        // The dataset stays in edit state, so a second Escape gets past this test and cancels the
        // record.
        CloseEditor(false);
        return;
    }
    CloseEditor(false);
    TDataSet* ds = DataSet();
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        try {
            ds->Cancel();
        } catch (const Exception& e) {
            Report(e.Message());
        }
    }
}

// Ends any pending work before a jump or an insertion: first the editor's text goes to its field,
// then the dataset settles its record. On false the caller stays where it is.
bool TDBGrid::CheckBrowse()
{
    if (!CommitEditor())
        return false;
    CloseEditor(false);
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    try {
        ds->CheckBrowseMode();
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(e.Message());
    }
    return false;
}

// ---- Moves ----

void TDBGrid::MoveToRow(int row)
{
    // Row numbers are turned into a relative move: from row 3 to row 5 is MoveBy(2), and a target
    // beyond either end stops at the first or last record. A pending change is posted by the move,
    // and if that fails the error is shown and the cell goes back to the record.
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || !FModel->Link().Active())
        return;
    const int from = FModel->CurrentRow();
    if (!CommitEditor()) {
        // The view may already be on the clicked row; this puts its cell back on the record whose
        // value was refused.
        SyncCurrentFromDataSet();
        return;
    }
    CloseEditor(false);
    try {
        ds->MoveBy(row - from);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(e.Message());
    }
    SyncCurrentFromDataSet();
}

void TDBGrid::MoveToColumn(int dataCol)
{
    if (dataCol < 0 || dataCol >= FColumns.Count() || isColumnHidden(dataCol))
        return;
    if (!CommitEditor())
        return;
    CloseEditor(false);
    // Without any row there is no cell to select, so the column is only remembered for the first
    // record to come.
    const int row = std::max(0, FModel->CurrentRow());
    if (row >= FModel->rowCount()) {
        FLastDataCol = dataCol;
        return;
    }
    setCurrentIndex(FModel->index(row, dataCol));
}

void TDBGrid::AppendRow()
{
    if (!CheckBrowse())
        return;
    TDataSet* ds = DataSet();
    try {
        FModel->SetInsertHint(-1);
        ds->Append();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(e.Message());
    }
    SyncCurrentFromDataSet();
}

void TDBGrid::InsertRow()
{
    if (!CheckBrowse())
        return;
    TDataSet* ds = DataSet();
    try {
        // RecNo counts from 1 and the hint from 0: record 4 gives 3. The lower limit covers an
        // empty dataset.
        FModel->SetInsertHint(std::max(0, ds->RecNo() - 1));
        ds->Insert();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(e.Message());
    }
    SyncCurrentFromDataSet();
}

void TDBGrid::DeleteRow()
{
    TDataSet* ds = DataSet();
    // CanEditGrid also checks that there is an open dataset, so it must come first. An empty
    // dataset has nothing to delete unless a new record is being entered.
    if (!CanEditGrid() || (ds->IsEmpty() && ds->State() != dsInsert))
        return;
    CloseEditor(false);
    try {
        if (ds->State() == dsInsert) {
            // A record still being inserted is simply abandoned, without a question, as it was
            // never stored.
            ds->Cancel();
        } else {
            const QString question = QStringLiteral("Supprimer l'enregistrement ?");
            // The question is skipped without dgConfirmDelete; otherwise OnConfirmer answers it
            // when set, and the message box if not.
            const bool ok = !(FOptions & dgConfirmDelete)
                || (OnConfirmer ? OnConfirmer(question)
                                : QMessageBox::question(this, QString(), question,
                                                        QMessageBox::Ok | QMessageBox::Cancel)
                                      == QMessageBox::Ok);
            if (ok)
                ds->Delete();
        }
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(e.Message());
    }
    SyncCurrentFromDataSet();
}

// ---- Keys ----

void TDBGrid::DoKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The key is passed by reference: a handler that sets it to 0 uses it up, and one that sets
    // another key has that one carried out.
    if (OnKeyDown)
        OnKeyDown(key, shift);
}

// The handler may put another character in place of the typed one, or a null one to swallow it.
void TDBGrid::DoKeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(key);
}

// Gives special keys the control characters that VCL handlers expect, such as carriage return for
// both Enter keys. A key without text gives a null character.
static QChar KeyChar(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(u'\r');
    case Qt::Key_Escape: return QChar(0x1B);
    case Qt::Key_Backspace: return QChar(u'\b');
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QChar(u'\t');
    default: return e->text().isEmpty() ? QChar() : e->text().at(0);
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    // Without this, keys of the numeric pad would carry a modifier and fail the tests for an
    // unmodified Insert.
    const Qt::KeyboardModifiers shift = e->modifiers() & ~Qt::KeypadModifier;
    DoKeyDown(key, shift);
    if (key == 0) {
        e->accept();
        return;
    }
    static const int navigation[] = {Qt::Key_Up,   Qt::Key_Down,   Qt::Key_PageUp, Qt::Key_PageDown,
                                     Qt::Key_Home, Qt::Key_End,    Qt::Key_Left,   Qt::Key_Right,
                                     Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Insert, Qt::Key_F2};
    const bool ctrlDelete = key == Qt::Key_Delete && (shift & Qt::ControlModifier);
    // Navigation keys stop here and do not reach OnKeyPress; only keys that stand for a character
    // go on.
    if (ctrlDelete || std::find(std::begin(navigation), std::end(navigation), key) != std::end(navigation)) {
        NavigateKey(key, shift);
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            e->accept();
        return;
    }
    QChar ch = KeyChar(e);
    // Ctrl with a printable character is a shortcut and is left to the window. Control characters,
    // below 0x20, still go to OnKeyPress.
    if (ch.isNull() || ((shift & Qt::ControlModifier) && ch.unicode() >= 0x20)) {
        e->ignore();   // shortcuts go on to the window
        return;
    }
    DoKeyPress(ch);
    if (ch.unicode() == 0x1B && !EditorMode()) {
        // Escape with nothing to cancel in the grid goes on to the window (its cancel button).
        TDataSet* ds = DataSet();
        if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert)) {
            e->ignore();
            return;
        }
    }
    if (!ch.isNull())
        CharKey(ch);
    e->accept();
}

void TDBGrid::NavigateKey(int key, Qt::KeyboardModifiers shift)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || !FModel->Link().Active()) {
        // QWidget's version is named explicitly: with Tab navigation on, QAbstractItemView's own
        // would send the Tab back to keyPressEvent.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(shift & Qt::ShiftModifier));
        return;
    }
    const bool ctrl = shift & Qt::ControlModifier;
    const int row = FModel->CurrentRow();
    const int rows = FModel->rowCount();
    const bool inserting = ds->State() == dsInsert;
    auto visibleCols = [this] {
        std::vector<int> v;
        for (int i = 0; i < FColumns.Count(); ++i)
            if (!isColumnHidden(i))
                v.push_back(i);
        return v;
    };
    // Moves go through the list of visible columns, so hidden ones are stepped over: with column 1
    // of 3 hidden the list is 0, 2, and Right from 0 leads to 2.
    const std::vector<int> cols = visibleCols();
    const int col = SelectedIndex();
    const auto pos = std::find(cols.begin(), cols.end(), col);
    const bool multi = (FOptions & dgMultiSelect) && (shift & Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Up:
        // Marked before and after the move, so that Shift+Up or Shift+Down selects both the row
        // left and the row reached.
        if (multi)
            FSelectedRows.SetCurrentRowSelected(true);
        if (inserting && !ds->Modified() && !EditorMode()) {
            CancelEdit();   // leaving an untouched new row drops it
            return;
        }
        MoveToRow(row - 1);
        if (multi)
            FSelectedRows.SetCurrentRowSelected(true);
        return;
    case Qt::Key_Down:
        if (multi)
            FSelectedRows.SetCurrentRowSelected(true);
        // Down in a new row that is still untouched does nothing, so blank rows cannot pile up.
        if (inserting && !ds->Modified() && !(EditorMode() && FEditor->isModified()))
            return;
        // Down from the last row starts a new record when the grid can be edited; otherwise the
        // move simply stops at the end.
        if (row >= rows - 1 && CanEditGrid()) {
            AppendRow();
            return;
        }
        MoveToRow(row + 1);
        if (multi)
            FSelectedRows.SetCurrentRowSelected(true);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // One row less than fits, so that a row stays in view as a landmark: 200 pixels with rows
        // of 20 move by 9. The result is at least 1, even in a very low grid.
        const int page = std::max(1, viewport()->height() / std::max(1, DefaultRowHeight()) - 1);
        MoveToRow(row + (key == Qt::Key_PageDown ? page : -page));
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        // With Ctrl these go to the first or last record, once the pending changes are settled.
        // Alone they go to the first or last column, except in the editor, where they move the
        // caret.
        if (ctrl) {
            if (!CheckBrowse())
                return;
            try {
                key == Qt::Key_Home ? ds->First() : ds->Last();
            } catch (const Exception& e) {
                Report(e.Message());
            }
            SyncCurrentFromDataSet();
        } else if (!EditorMode() && !cols.empty()) {
            MoveToColumn(key == Qt::Key_Home ? cols.front() : cols.back());
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if ((FOptions & dgRowSelect) || pos == cols.end())
            return;
        if (key == Qt::Key_Left && pos != cols.begin())
            MoveToColumn(*(pos - 1));
        else if (key == Qt::Key_Right && pos + 1 != cols.end())
            MoveToColumn(*(pos + 1));
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool back = key == Qt::Key_Backtab || (shift & Qt::ShiftModifier);
        // Tab leaves the grid here, but not with a refused value: the focus then stays in the
        // editor.
        if (!(FOptions & dgTabs) || ctrl) {
            if (CommitEditor()) {
                CloseEditor(false);
                QWidget::focusNextPrevChild(!back);
            }
            return;
        }
        if (pos == cols.end())
            return;
        if (!back && pos + 1 != cols.end()) {
            MoveToColumn(*(pos + 1));
        } else if (back && pos != cols.begin()) {
            MoveToColumn(*(pos - 1));
        } else if (!back) {
            if (row >= rows - 1) {
                if (CanEditGrid() && !(inserting && !ds->Modified() && !EditorMode())) {
                    // With no current cell, the sync inside AppendRow falls back on this column,
                    // so the new row begins in the first one.
                    FLastDataCol = cols.front();
                    setCurrentIndex(QModelIndex());
                    AppendRow();
                    if (ds->State() == dsInsert) {
                        MoveToColumn(cols.front());
                    } else {
                        // The new row was refused: the cell stays where it was.
                        FLastDataCol = col;
                        MoveToColumn(col);
                    }
                }
                return;
            }
            // The column comes first because MoveToRow keeps it: after the last cell of row 4, Tab
            // goes to the first cell of row 5. Backwards, the last column is chosen before going
            // up, and on the first cell of the grid nothing happens.
            MoveToColumn(cols.front());
            MoveToRow(row + 1);
        } else if (row > 0) {
            MoveToColumn(cols.back());
            MoveToRow(row - 1);
        }
        return;
    }
    case Qt::Key_Insert:
        if (shift == Qt::NoModifier && CanEditGrid())
            InsertRow();
        return;
    case Qt::Key_Delete:
        DeleteRow();
        return;
    case Qt::Key_F2:
        if (EditorMode()) {
            CloseEditor(true);
        } else {
            ShowEditor(nullptr);
            // F2 puts the caret at the end instead of leaving the whole text selected, so typing
            // adds to the value.
            if (FEditor)
                FEditor->end(false);
        }
        return;
    default: return;
    }
}

// Characters typed on a cell: Enter opens the editor or commits and closes it, Backspace opens it
// empty to wipe the value, and a printable character opens it with that character as the new text.
void TDBGrid::CharKey(QChar ch)
{
    switch (ch.unicode()) {
    case u'\r':
        if (EditorMode())
            CloseEditor(true);
        else
            ShowEditor(nullptr);
        return;
    case 0x1B: CancelEdit(); return;
    case u'\t': return;
    case u'\b': {
        const QString empty;
        ShowEditor(&empty);
        return;
    }
    default:
        if (ch.unicode() >= 0x20) {
            const QString text(ch);
            ShowEditor(&text);
        }
    }
}

// Keys typed in the in-place editor: the grid's events see them first (as the VCL's editor
// forwards them), the keys that move or end the edit go to the grid, the rest edit the text.
bool TDBGrid::EditorKey(QKeyEvent* e)
{
    // True means the key is used up, false lets the line edit handle it. Only the grid's own keys,
    // Enter, Escape, F2 and the characters changed by a handler are dealt with here.
    int key = e->key();
    const Qt::KeyboardModifiers shift = e->modifiers() & ~Qt::KeypadModifier;
    // Left and Right leave the cell only when the caret is already at that end and nothing is
    // selected. With 12 in the editor and the caret behind the 2, Right goes to the next column
    // while Left moves the caret.
    const bool leftEdge = FEditor && FEditor->cursorPosition() == 0 && !FEditor->hasSelectedText();
    const bool rightEdge = FEditor && FEditor->cursorPosition() == FEditor->text().size() && !FEditor->hasSelectedText();
    const bool toGrid = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
        || key == Qt::Key_PageDown || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape
        || (key == Qt::Key_Insert && shift == Qt::NoModifier) || (key == Qt::Key_Delete && (shift & Qt::ControlModifier))
        || (key == Qt::Key_Left && leftEdge) || (key == Qt::Key_Right && rightEdge)
        || (key == Qt::Key_Home && (shift & Qt::ControlModifier)) || (key == Qt::Key_End && (shift & Qt::ControlModifier));
    DoKeyDown(key, shift);
    if (key == 0)
        return true;
    // Escape is kept out of this branch so that OnKeyPress sees it first; CharKey then cancels.
    if (toGrid && key != Qt::Key_Escape) {
        NavigateKey(key, shift);
        return true;
    }
    if (key == Qt::Key_F2) {
        CloseEditor(true);
        return true;
    }
    QChar ch = KeyChar(e);
    if (ch.isNull() || ((shift & Qt::ControlModifier) && ch.unicode() >= 0x20))
        return false;
    const QChar typed = ch;
    DoKeyPress(ch);
    if (ch.isNull())
        return true;
    if (ch.unicode() == u'\r' || ch.unicode() == 0x1B) {
        CharKey(ch);
        return true;
    }
    // The event still carries the typed character, so a replacement, such as a point for a comma,
    // is inserted by hand and the event dropped.
    if (ch != typed && FEditor && ch.unicode() >= 0x20) {
        FEditor->insert(QString(ch));
        return true;
    }
    return false;
}

// ---- Mouse ----

bool TDBGrid::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { return false; }

// Sends a press and a release straight to the widget at that point, and returns when both have
// been handled. FSimulating keeps RouteMouse from calling MouseDown again, firing OnCellClick,
// opening the editor or clearing the selected rows. A title still gets its click.
void TDBGrid::SimulerClic(Qt::MouseButton button, const QPoint& client)
{
    QPoint local;
    QWidget* w = WidgetEn(client, local);
    if (!w)
        return;
    FSimulating = true;
    QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    FSimulating = false;
}

// The right edge of a QRect is its last pixel, hence the + 1: in a cell from 0 to 99 the button
// covers 84 to 99.
QRect TDBGrid::EllipsisRect(const QRect& cell) const
{
    return QRect(cell.right() - EllipsisWidth + 1, cell.top(), EllipsisWidth, cell.height());
}

bool TDBGrid::InEllipsisButton(const QPoint& viewportPos) const
{
    const QModelIndex i = indexAt(viewportPos);
    // The same conditions under which PaintCell draws the button. With the editor open, its real
    // button takes over.
    if (!i.isValid() || i != currentIndex() || EditorMode() || (FOptions & dgRowSelect) || !(FOptions & dgEditing))
        return false;
    TColumn* c = FColumns[i.column()];
    return c && c->ButtonStyle() == cbsEllipsis && EllipsisRect(visualRect(i)).contains(viewportPos);
}

bool TDBGrid::RouteMouse(QWidget* w, QMouseEvent* e)
{
    // In client coordinates, as MouseDown and MouseCoord count them, whichever of the four widgets
    // was hit.
    const QPoint client = w->mapTo(this, e->position().toPoint()) - ClientOrigin();
    if (e->type() == QEvent::MouseButtonPress) {
        if (!FSimulating && MouseDown(e->button(), e->modifiers(), client))
            return true;
        if (w != viewport())
            return false;
        if (e->button() != Qt::LeftButton)
            return false;
        const QModelIndex i = indexAt(e->position().toPoint());
        // Noted before the move below changes the current cell: the first click on a cell only
        // goes there, and a second one opens the editor at its release.
        FPressOnCurrent = i.isValid() && i == currentIndex();
        if (InEllipsisButton(e->position().toPoint())) {
            if (OnEditButtonClick)
                OnEditButtonClick();
            return true;
        }
        // With a refused value the click is used up and the cell does not change.
        if (EditorMode() && !CommitEditor())
            return true;
        CloseEditor(false);
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        if (i.isValid() && i.row() != FModel->CurrentRow())
            MoveToRow(i.row());
        if (i.isValid() && i.column() != SelectedIndex())
            MoveToColumn(i.column());
        // Comes after the move, because the selection works on the dataset's current record.
        // Ctrl+click flips that row; a real click without Ctrl clears the marks.
        if (i.isValid() && (FOptions & dgMultiSelect) && (e->modifiers() & Qt::ControlModifier))
            FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
        else if (i.isValid() && (FOptions & dgMultiSelect) && !FSimulating)
            FSelectedRows.Clear();
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && w == viewport()) {
        if (e->button() != Qt::LeftButton || FSimulating)
            return true;
        const QModelIndex i = indexAt(e->position().toPoint());
        // Dragging to another cell, or a move that was refused, makes the release miss the current
        // cell, and no click is reported.
        if (i.isValid() && i == currentIndex()) {
            if (OnCellClick)
                if (TColumn* c = FColumns[i.column()])
                    OnCellClick(*c);
            if (FPressOnCurrent && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
                ShowEditor(nullptr);
        }
        FPressOnCurrent = false;
        return true;
    }
    return false;
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    if (OnDblClick)
        OnDblClick();
}

void TDBGrid::contextMenuEvent(QContextMenuEvent* e)
{
    if (FPopupMenu) {
        FPopupMenu->popup(e->globalPos());
        e->accept();
    } else {
        // Without a menu of its own, the grid leaves the request to its parent.
        e->ignore();
    }
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* w = qobject_cast<QWidget*>(watched);
    const bool ours
        = w && (w == viewport() || w == FTitles->viewport() || w == FIndicator->viewport() || w == FCorner);
    if (!ours)
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // True ends the event here, so QTableView does not run its own handling of presses on the
        // cells.
        if (RouteMouse(w, static_cast<QMouseEvent*>(event)))
            return true;
        // Whatever RouteMouse says, the corner button itself does not get the click.
        if (w == FCorner)
            return true;
        break;
    case QEvent::MouseButtonDblClick:
        if (w == viewport()) {
            mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
            return true;
        }
        if (w == FCorner)
            return true;
        break;
    case QEvent::Paint:
        if (w == FCorner) {
            PaintCorner(w);
            return true;
        }
        break;
    default: break;
    }
    return QTableView::eventFilter(watched, event);
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The column events fire for a change of column, not for a mere change of row. At the very
    // first cell no column was left, so only OnColEnter applies.
    if (current.isValid() && current.column() != FLastDataCol) {
        if (FLastDataCol >= 0 && OnColExit && FSyncing == 0)
            OnColExit();
        FLastDataCol = current.column();
        if (OnColEnter)
            OnColEnter();
    }
    // A row change made by the view itself is passed on to the dataset. Changes that come from the
    // dataset are excluded by FSyncing, and the last test stops a move that is already done.
    if (FSyncing == 0 && current.isValid() && previous.isValid() && current.row() != previous.row()
        && current.row() != FModel->CurrentRow())
        MoveToRow(current.row());
    viewport()->update();
    FIndicator->viewport()->update();
}

void TDBGrid::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    QWidget* to = QApplication::focusWidget();
    // Going into the in-place editor or another child is not leaving the grid.
    if (to && (to == this || isAncestorOf(to)))
        return;
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    TDataSet* ds = DataSet();
    // With dgCancelOnExit, a new record in which nothing was entered is dropped on leaving. One
    // that has changes is kept.
    if ((FOptions & dgCancelOnExit) && ds && ds->Active() && ds->State() == dsInsert && !ds->Modified()
        && !EditorMode()) {
        try {
            ds->Cancel();
        } catch (const Exception& ex) {
            Report(ex.Message());
        }
    }
    viewport()->update();
}

void TDBGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (FCorner)
        FCorner->update();
}

// ---- Drawing ----

void TDBGrid::DefaultDrawColumnCell(QPainter& canvas, const QRect& rect, int dataCol, TColumn& column,
                                    TGridDrawState)
{
    Q_UNUSED(dataCol);
    // Uses the brush, pen and font prepared on the canvas, so an OnDrawColumnCell handler can
    // change them and call this method to draw the cell again.
    canvas.fillRect(rect, canvas.brush());
    TField* f = column.Field();
    // During painting the text comes from the model for the drawn row, which also works when the
    // dataset cannot be read at that moment. Outside painting, the field's current text is used.
    const QString text = FPainting ? FPaintText : f ? f->DisplayText() : QString();
    const QRect inner = rect.adjusted(2, 0, -2, 0);
    canvas.drawText(inner, int(ToQt(column.Alignment())) | Qt::TextSingleLine, text);
}

void TDBGrid::DoDrawColumnCell(QPainter& canvas, const QRect& rect, int dataCol, TColumn& column,
                               TGridDrawState state)
{
    if (OnDrawColumnCell)
        OnDrawColumnCell(canvas, rect, dataCol, column, state);
}

// Empty here. The paint methods call it last, with grid coordinates that count titles and
// indicator, and between save and restore so that nothing it sets on the painter stays.
void TDBGrid::AfterDrawCell(QPainter&, const QRect&, TGridCoord) {}

void TDBGrid::PaintCell(QPainter& painter, const QRect& rect, const QModelIndex& index)
{
    TColumn* column = FColumns[index.column()];
    if (!column)
        return;
    const bool focused = GridFocused();
    const int currentRow = FModel->CurrentRow();
    // With dgRowSelect the whole row counts as current, otherwise the single cell.
    const bool current = index.row() == currentRow
        && ((FOptions & dgRowSelect) || index.column() == SelectedIndex());
    // The highlight disappears when the grid loses the focus, unless dgAlwaysShowSelection keeps
    // it.
    const bool showSelection = focused || (FOptions & dgAlwaysShowSelection);
    bool multi = false;
    if (!FSelectedRows.FItems.empty() && index.row() == currentRow)
        multi = FSelectedRows.CurrentRowSelected();
    TGridDrawState state = 0;
    if ((current && showSelection) || multi)
        state |= gdSelected;
    if (current && focused)
        state |= gdFocused;
    painter.save();
    // The active colours are asked for by name, so the selection does not turn pale when the
    // window is in the background.
    const QColor back = (state & gdSelected) ? palette().color(QPalette::Active, QPalette::Highlight) : column->Color();
    const QColor fore = (state & gdSelected) ? palette().color(QPalette::Active, QPalette::HighlightedText)
                                              : QColor(Qt::black);
    painter.setBrush(back);
    painter.setPen(fore);
    painter.setFont(column->Font());
    // Keeps long texts, and what a handler draws, from spilling into the neighbouring cells.
    painter.setClipRect(rect);
    FPaintText = index.data(Qt::DisplayRole).toString();
    FPainting = true;
    auto draw = [&] {
        if (FDefaultDrawing)
            DefaultDrawColumnCell(painter, rect, index.column(), *column, state);
        DoDrawColumnCell(painter, rect, index.column(), *column, state);
    };
    try {
        TDataSet* ds = DataSet();
        // The handlers read the drawn row's fields; a frozen grid draws what it last showed.
        if (!ds || ds->ControlsDisabled() || !FModel->ReadRow(index.row(), draw))
            draw();
    } catch (const Exception&) {
        // A drawing handler that fails leaves the cell as drawn so far; painting goes on.
    }
    // Reached after a failing handler too, as the exception ends above; a flag left on would make
    // later drawing use an old text.
    FPainting = false;
    // Drawn after the text, which it covers, and in the current cell only, where InEllipsisButton
    // accepts the click.
    if (current && column->ButtonStyle() == cbsEllipsis && !(FOptions & dgRowSelect) && (FOptions & dgEditing)) {
        const QRect b = EllipsisRect(rect);
        painter.fillRect(b, FFixedColor);
        DrawRaised(painter, b.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(b, Qt::AlignCenter, QStringLiteral("..."));
    }
    if ((state & gdFocused) && !(FOptions & dgRowSelect)) {
        painter.setPen(QPen(fore, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
    painter.save();
    AfterDrawCell(painter, rect,
                  {index.column() + IndicatorOffset(), index.row() + ((FOptions & dgTitles) ? 1 : 0)});
    painter.restore();
}

void TDBGrid::PaintTitle(QPainter& painter, const QRect& rect, int dataCol)
{
    TColumn* column = FColumns[dataCol];
    if (!column)
        return;
    // An invalid title colour means none was set, so the grid's fixed colour applies.
    const QColor back = column->Title().Color().isValid() ? column->Title().Color() : FFixedColor;
    painter.fillRect(rect, back);
    DrawRaised(painter, rect.adjusted(0, 0, -1, -1));
    painter.setFont(column->Title().Font());
    painter.setPen(Qt::black);
    // A title wider than its column ends with "…", so that the cut shows (the whole title is
    // the tool tip).
    const QRect zone = rect.adjusted(2, 0, -2, 0);
    const QString titre = painter.fontMetrics().elidedText(column->Title().Caption(), Qt::ElideRight, zone.width());
    painter.drawText(zone, int(ToQt(column->Title().Alignment())) | Qt::TextSingleLine, titre);
    painter.save();
    AfterDrawCell(painter, rect, {dataCol + IndicatorOffset(), 0});
    painter.restore();
}

void TDBGrid::PaintIndicator(QPainter& painter, const QRect& rect, int row)
{
    painter.fillRect(rect, FFixedColor);
    DrawRaised(painter, rect.adjusted(0, 0, -1, -1));
    TDataSet* ds = DataSet();
    const bool current = row == FModel->CurrentRow();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    const QPoint c = rect.center();
    // Only the current record has a mark: a star for an insertion, a text-cursor shape for an
    // edit, and a triangle pointing right in the other states.
    if (current && ds) {
        if (ds->State() == dsInsert) {
            painter.drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else if (ds->State() == dsEdit) {
            painter.drawLine(c.x(), rect.top() + 3, c.x(), rect.bottom() - 3);
            painter.drawLine(c.x() - 2, rect.top() + 3, c.x() + 2, rect.top() + 3);
            painter.drawLine(c.x() - 2, rect.bottom() - 3, c.x() + 2, rect.bottom() - 3);
        } else {
            const QPoint tri[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)};
            painter.drawPolygon(tri, 3);
        }
    }
    if (current && FSelectedRows.CurrentRowSelected())
        painter.drawEllipse(QPoint(c.x() - 3, c.y()), 1, 1);
    painter.save();
    AfterDrawCell(painter, rect, {0, row + ((FOptions & dgTitles) ? 1 : 0)});
    painter.restore();
}

void TDBGrid::PaintCorner(QWidget* corner)
{
    // Qt allows painting on a widget only while it handles its paint event; eventFilter calls this
    // from that event and then keeps the button from drawing itself.
    QPainter painter(corner);
    const QRect r = corner->rect();
    painter.fillRect(r, FFixedColor);
    DrawRaised(painter, r.adjusted(0, 0, -1, -1));
    painter.save();
    AfterDrawCell(painter, r, {0, 0});
    painter.restore();
}

void TDBGrid::DoTitleClick(TColumn& column)
{
    if (OnTitleClick)
        OnTitleClick(column);
}
