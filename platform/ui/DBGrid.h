// Stands for the VCL's data grid (TDBGrid with its TColumn collection and TBookmarkList): a
// QTableView bound to a data source. Rows are the dataset's visible records, plus the record
// being inserted; columns are the grid's Columns (built from the visible fields while none were
// added). Typing edits the current record in place through the dataset (Edit, the field's
// SetText); the record is posted when the cursor leaves the row, as in the VCL.
// On Linux: the grid's "canvas" is the QPainter handed to OnDrawColumnCell, whose brush, font and
// pen are set to the cell's colours before the event; colours are QColor (VclColor converts the
// VCL's BGR integers); key codes are Qt::Key values; errors raised by the dataset during an edit
// are reported through OnErreurSaisie (a message box by default) instead of the application's
// exception handler. The title row is 18 pixels high and the indicator column 12 pixels wide,
// so the VCL's top-left cell (client X 0..11, Y 0..17) keeps its size.
#pragma once
#include "platform/db/DB.h"

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QPainter;
class TDataSet;
class TDataSource;
class TField;
class TDBGrid;
class TDBGridModel;
class TDBGridDelegate;
class TDBGridIndicator;
class TDBGridTitles;

// A VCL colour value (0x00BBGGRR) as a QColor, and back.
QColor VclColor(int bgr);
int VclColorValue(const QColor& c);

enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgTitles = 1u << 1,
    dgIndicator = 1u << 2,
    dgColumnResize = 1u << 3,
    dgColLines = 1u << 4,
    dgRowLines = 1u << 5,
    dgTabs = 1u << 6,
    dgRowSelect = 1u << 7,
    dgAlwaysShowSelection = 1u << 8,
    dgConfirmDelete = 1u << 9,
    dgCancelOnExit = 1u << 10,
    dgMultiSelect = 1u << 11,
    dgTitleClick = 1u << 12
};
using TDBGridOptions = unsigned;
// The VCL's default option set.
constexpr TDBGridOptions dgDefaultOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines
    | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit | dgTitleClick;

// State of a drawn cell (combine with |).
enum TGridDrawStateFlag : unsigned { gdSelected = 1u, gdFocused = 2u, gdFixed = 4u };
using TGridDrawState = unsigned;

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

// A cell position in grid coordinates: column 0 is the indicator when shown, row 0 the titles
// when shown (as the VCL's Col, Row and CellRect count).
struct TGridCoord {
    int X = -1;
    int Y = -1;
};

class TColumn;

// Title of a column: caption (the field's display label until set), alignment, font, colour.
class TColumnTitle {
public:
    explicit TColumnTitle(TColumn& column) : FColumn(column) {}
    QString Caption() const;
    void SetCaption(const QString& caption);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment a);
    // The grid's title font until set.
    QFont Font() const;
    void SetFont(const QFont& font);
    // Invalid: the grid's fixed colour.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& c);

private:
    TColumn& FColumn;
    QString FCaption;
    bool FCaptionSet = false;
    TAlignment FAlignment = taLeftJustify;
    std::unique_ptr<QFont> FFont;
    QColor FColor;
};

// A column of the grid, bound to a field by name.
class TColumn {
public:
    explicit TColumn(TDBGrid& grid);
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    TDBGrid& Grid() const { return FGrid; }
    // Position in Columns (0-based).
    int Index() const;
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // The dataset's field of that name (null when there is none or the dataset is closed).
    TField* Field() const;
    TColumnTitle& Title() { return FTitle; }
    const TColumnTitle& Title() const { return FTitle; }
    // Pixels; the field's display width in characters of the grid font until set.
    int Width() const;
    void SetWidth(int w);
    // The field's alignment until set.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment a);
    // The grid's font until set.
    QFont Font() const;
    void SetFont(const QFont& font);
    // The grid's colour until set (invalid).
    QColor Color() const;
    void SetColor(const QColor& c);
    TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyle s);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // Also read-only when the field is.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    // Made by the grid from the dataset's fields (the grid had no columns of its own).
    bool DefaultColumn() const { return FDefault; }

private:
    friend class TDBGridColumns;
    friend class TColumnTitle;
    friend class TDBGrid;
    void Changed();

    TDBGrid& FGrid;
    QString FFieldName;
    TColumnTitle FTitle;
    int FWidth = -1;
    bool FAlignmentSet = false;
    TAlignment FAlignment = taLeftJustify;
    std::unique_ptr<QFont> FFont;
    QColor FColor;
    TColumnButtonStyle FButtonStyle = cbsAuto;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FDefault = false;
};

enum TDBGridColumnsState { csDefault, csCustomized };

// The grid's columns. While the grid has no column of its own (csDefault) it shows one column per
// visible field of the dataset, rebuilt when the fields change; Add drops those default columns
// before adding the first column of its own.
class TDBGridColumns {
public:
    explicit TDBGridColumns(TDBGrid& grid) : FGrid(grid) {}
    int Count() const { return int(FItems.size()); }
    TColumn* operator[](int i) const { return Items(i); }
    TColumn* Items(int i) const;
    TColumn* Add();
    void Delete(int i);
    void Clear();
    TDBGridColumnsState State() const;
    // csDefault drops the grid's own columns and rebuilds them from the fields.
    void SetState(TDBGridColumnsState s);
    // Rebuilds the default columns from the dataset's fields (csDefault only).
    void RebuildColumns();
    // Between BeginUpdate and the matching EndUpdate, changes to the columns (adding, removing,
    // setting their fields, titles and widths) are gathered: the grid takes them in once, at the
    // last EndUpdate, instead of laying out every column again after each change.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

private:
    friend class TDBGrid;
    friend class TColumn;
    TDBGrid& FGrid;
    std::vector<std::unique_ptr<TColumn>> FItems;
    int FUpdateCount = 0;
    bool FChangedWhileLocked = false;
};

// Holds a grid's columns in BeginUpdate for the life of the guard (EndUpdate on the way out,
// exceptions included).
class TDBGridColumnsUpdate {
public:
    explicit TDBGridColumnsUpdate(TDBGridColumns& columns) : FColumns(columns) { FColumns.BeginUpdate(); }
    ~TDBGridColumnsUpdate() { FColumns.EndUpdate(); }
    TDBGridColumnsUpdate(const TDBGridColumnsUpdate&) = delete;
    TDBGridColumnsUpdate& operator=(const TDBGridColumnsUpdate&) = delete;

private:
    TDBGridColumns& FColumns;
};

// Bookmarks of the rows selected in a grid with dgMultiSelect, in the order they were selected.
class TBookmarkList {
public:
    explicit TBookmarkList(TDBGrid& grid) : FGrid(grid) {}
    int Count() const { return int(FItems.size()); }
    TBookmark Items(int i) const { return FItems.at(size_t(i)); }
    TBookmark operator[](int i) const { return Items(i); }
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool v);
    void Clear();

private:
    friend class TDBGrid;
    void Toggle(TBookmark b);
    TDBGrid& FGrid;
    std::vector<TBookmark> FItems;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    // The data source's dataset (null without a source).
    TDataSet* DataSet() const;

    TDBGridColumns& Columns() { return FColumns; }
    const TDBGridColumns& Columns() const { return FColumns; }
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions options);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);

    // Fields shown by the visible columns, in column order (the VCL's Fields[] / FieldCount).
    int FieldCount() const;
    TField* Fields(int i) const;

    // Column of the current cell (index in Columns) and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TField* SelectedField() const;
    void SetSelectedField(TField* field);
    TBookmarkList& SelectedRows() { return FSelectedRows; }

    // Current cell in grid coordinates (see TGridCoord) and the rectangle of a cell in the
    // grid's client coordinates (empty when not visible).
    int Col() const;
    int Row() const;
    QRect CellRect(int ACol, int ARow) const;
    TGridCoord MouseCoord(int X, int Y) const;
    // The widget that receives the mouse at a client position (the cells' viewport, the title
    // row's or the indicator's viewport, the top-left cell) and the position in it.
    QWidget* WidgetEn(const QPoint& client, QPoint& local) const;
    // Rectangle of a column's title in the coordinates of the title row's painter (the one
    // AfterDrawCell receives for row 0); empty when the column is hidden.
    QRect TitleRect(int dataCol) const;
    // Offset of the column's title and indicator (1 when the indicator is shown).
    int IndicatorOffset() const;

    // The in-place editor: shown or not; Qt's editor widget while shown.
    bool EditorMode() const;
    void SetEditorMode(bool value);
    QLineEdit* InplaceEditor() const;

    // Look.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& c);
    QColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(const QColor& c);
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont& f);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int h);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool v) { FDefaultDrawing = v; }
    // The popup menu shown by a right click (not owned).
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

    // Fills rect with the painter's brush and writes the field's display text with the column's
    // alignment, 2 pixels from the edges, in the painter's font and pen. While a cell is drawn
    // (OnDrawColumnCell), the dataset's fields show the record of the row being drawn, as the
    // VCL's active record does.
    void DefaultDrawColumnCell(QPainter& canvas, const QRect& rect, int dataCol, TColumn& column,
                               TGridDrawState state);
    virtual void Repaint();

    // Events, as the VCL names them.
    std::function<void(QPainter& canvas, const QRect& rect, int dataCol, TColumn& column, TGridDrawState state)>
        OnDrawColumnCell;
    std::function<void(TColumn& column)> OnTitleClick;
    std::function<void(TColumn& column)> OnCellClick;
    std::function<void()> OnColEnter;
    std::function<void()> OnColExit;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QChar& key)> OnKeyPress;
    std::function<void()> OnDblClick;
    std::function<void()> OnEditButtonClick;
    // Reports an edit, post, insert or delete that the dataset refused (default: a warning box).
    std::function<void(const QString& message)> OnErreurSaisie;
    // Asks before deleting a record with dgConfirmDelete (default: a Yes/No box with the VCL's
    // "Supprimer l'enregistrement ?").
    std::function<bool(const QString& question)> OnConfirmer;

protected:
    // A mouse button went down at a client position (on the cells, the titles, the indicator or
    // the top-left cell). Returning true consumes the press. The default returns false.
    virtual bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& client);
    // Runs after a cell, a title or the indicator was drawn (cell in grid coordinates).
    virtual void AfterDrawCell(QPainter& canvas, const QRect& rect, TGridCoord cell);
    // Hooks behind the events above; the defaults call them.
    virtual void DoKeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void DoKeyPress(QChar& key);
    virtual void DoTitleClick(TColumn& column);
    virtual void DoDrawColumnCell(QPainter& canvas, const QRect& rect, int dataCol, TColumn& column,
                                  TGridDrawState state);
    // Presses a button on a client position as a real mouse press would (moves the current cell).
    void SimulerClic(Qt::MouseButton button, const QPoint& client);

    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TColumn;
    friend class TColumnTitle;
    friend class TDBGridColumns;
    friend class TBookmarkList;
    friend class TDBGridModel;
    friend class TDBGridDelegate;
    friend class TDBGridIndicator;
    friend class TDBGridTitles;

    void ColumnsChanged();
    void ApplyWidths();
    void ApplyOptions();
    void LinkActiveChanged();
    void DataSetScrolled();
    bool CanEditColumn(int dataCol) const;
    bool CanEditGrid() const;
    void ShowEditor(const QString* initialText);
    // Writes the editor's text into the field; false (editor kept) when the dataset refused it.
    bool CommitEditor();
    void CloseEditor(bool commit);
    void CancelEdit();
    bool EditorKey(QKeyEvent* e);
    void NavigateKey(int key, Qt::KeyboardModifiers shift);
    void CharKey(QChar ch);
    void MoveToRow(int row);
    void MoveToColumn(int dataCol);
    void AppendRow();
    void InsertRow();
    void DeleteRow();
    bool CheckBrowse();
    void Report(const QString& message);
    void SyncCurrentFromDataSet();
    bool InEllipsisButton(const QPoint& viewportPos) const;
    QRect EllipsisRect(const QRect& cell) const;
    bool RouteMouse(QWidget* w, QMouseEvent* e);
    void PaintCell(QPainter& painter, const QRect& rect, const QModelIndex& index);
    void PaintTitle(QPainter& painter, const QRect& rect, int dataCol);
    void PaintIndicator(QPainter& painter, const QRect& rect, int row);
    void PaintCorner(QWidget* corner);
    QPoint ClientOrigin() const;
    bool GridFocused() const;

    TDBGridColumns FColumns;
    TBookmarkList FSelectedRows;
    std::unique_ptr<TDBGridModel> FModel;
    TDBGridDelegate* FDelegate = nullptr;   // Qt parent: this
    TDBGridTitles* FTitles = nullptr;        // Qt parent: this
    TDBGridIndicator* FIndicator = nullptr;  // Qt parent: this
    TDBGridOptions FOptions = dgDefaultOptions;
    bool FReadOnly = false;
    bool FDefaultDrawing = true;
    QColor FColor = QColor(Qt::white);
    QColor FFixedColor;
    QFont FTitleFont;
    QPointer<QMenu> FPopupMenu;
    QPointer<QLineEdit> FEditor;
    int FSyncing = 0;
    int FLastDataCol = -1;
    bool FSimulating = false;
    bool FPressOnCurrent = false;
    bool FEditorTyped = false;
    bool FClosingEditor = false;
    QPointer<QWidget> FCorner;
    // Text of the cell being painted (what DefaultDrawColumnCell writes during a paint).
    QString FPaintText;
    bool FPainting = false;
};
