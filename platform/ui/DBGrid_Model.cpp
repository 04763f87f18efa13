#include "platform/ui/DBGrid_Model.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"

#include <algorithm>

// Follows the data source for the grid: the model is rebuilt when rows change, the grid's current
// cell follows the cursor, and a pending editor text is written before the dataset posts.
class TDBGridModel::TLink : public TDataLink {
public:
    TLink(TDBGridModel& model, TDBGrid& grid) : FModel(model), FGrid(grid) {}

protected:
    void ActiveChanged() override { FGrid.LinkActiveChanged(); }
    void DataSetChanged() override
    {
        FModel.Reset();
        FGrid.SyncCurrentFromDataSet();
    }
    void LayoutChanged() override { FGrid.LinkActiveChanged(); }
    void DataSetScrolled(int) override { FGrid.DataSetScrolled(); }
    void RecordChanged(TField*) override { FModel.CurrentRowChanged(); }
    void EditingChanged() override
    {
        TDataSet* ds = DataSet();
        const bool inserting = ds && ds->State() == dsInsert;
        if (inserting != (FModel.FInsertRow >= 0)) {
            FModel.Reset();
            FGrid.SyncCurrentFromDataSet();
        } else {
            FModel.CurrentRowChanged();
        }
        FGrid.viewport()->update();
    }
    // The dataset is about to post: the text still in the editor goes into the field first. A
    // refused text was already reported; the post stops silently.
    void UpdateData() override
    {
        if (!FGrid.CommitEditor())
            throw EAbort(QString());
    }

private:
    TDBGridModel& FModel;
    TDBGrid& FGrid;
};

TDBGridModel::TDBGridModel(TDBGrid& grid) : FGrid(grid), FLink(std::make_unique<TLink>(*this, grid)) {}

TDBGridModel::~TDBGridModel() = default;

TDataLink& TDBGridModel::Link() { return *FLink; }
const TDataLink& TDBGridModel::Link() const { return *FLink; }

int TDBGridModel::CurrentRow() const
{
    if (FInsertRow >= 0)
        return FInsertRow;
    TDataSet* ds = FLink->DataSet();
    return FLink->Active() && ds ? ds->RecNo() - 1 : -1;
}

void TDBGridModel::Reset()
{
    TDataSet* ds = FLink->DataSet();
    const bool active = FLink->Active() && ds;
    int rows = 0;
    int insertRow = -1;
    if (active) {
        rows = ds->RecordCount();
        if (ds->State() == dsInsert) {
            // A new record goes where the grid asked, else where it already shows, else at the end.
            insertRow = FInsertRow >= 0 ? FInsertRow : FInsertHint >= 0 ? FInsertHint : rows;
            insertRow = std::clamp(insertRow, 0, rows);
            ++rows;
        }
    }
    if (insertRow < 0)
        FInsertHint = -1;
    const int columns = FGrid.Columns().Count();
    if (rows == FRows && columns == FColumns) {
        FDisplayCache.clear();
        FEditCache.clear();
        FInsertRow = insertRow;
        if (rows > 0 && columns > 0)
            emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
        if (columns > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
        return;
    }
    beginResetModel();
    FDisplayCache.clear();
    FEditCache.clear();
    FRows = rows;
    FColumns = columns;
    FInsertRow = insertRow;
    endResetModel();
}

void TDBGridModel::CurrentRowChanged()
{
    const int row = CurrentRow();
    if (row < 0 || row >= FRows || FColumns == 0)
        return;
    FDisplayCache.remove(row);
    FEditCache.remove(row);
    emit dataChanged(index(row, 0), index(row, FColumns - 1));
}

int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TDBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FColumns; }

const QStringList* TDBGridModel::RowTexts(int row, bool display) const
{
    QHash<int, QStringList>& cache = display ? FDisplayCache : FEditCache;
    auto it = cache.constFind(row);
    if (it != cache.constEnd())
        return &it.value();
    TDataSet* ds = FLink->DataSet();
    if (!ds || !FLink->Active() || ds->ControlsDisabled())
        return nullptr;   // frozen: only what was already shown
    QStringList texts;
    auto read = [&] {
        for (int c = 0; c < FColumns; ++c) {
            const TColumn* column = FGrid.Columns()[c];
            TField* f = column ? column->Field() : nullptr;
            texts << (f ? (display ? f->DisplayText() : f->Text()) : QString());
        }
    };
    if (!ReadRow(row, read))
        return nullptr;
    return &cache.insert(row, texts).value();
}

bool TDBGridModel::ReadRow(int row, const std::function<void()>& reader) const
{
    TDataSet* ds = FLink->DataSet();
    if (!ds || !FLink->Active() || row < 0 || row >= FRows)
        return false;
    if (row == FInsertRow) {
        reader();   // the fields show the new record's buffer
        return true;
    }
    return ds->ReadRecordAt(row + 1 - (FInsertRow >= 0 && row > FInsertRow ? 1 : 0), reader);
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FRows || index.column() >= FColumns)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    try {
        const QStringList* texts = RowTexts(index.row(), role == Qt::DisplayRole);
        return texts ? QVariant(texts->at(index.column())) : QVariant();
    } catch (const Exception&) {
        // A text getter that fails shows an empty cell rather than unwinding the paint.
        return QVariant();
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A title's whole text also comes as its tool tip: a narrow column shows it cut.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString();
    TColumn* c = FGrid.Columns()[section];
    return c ? QVariant(c->Title().Caption()) : QVariant();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FGrid.CanEditColumn(index.column()))
        fl |= Qt::ItemIsEditable;
    return fl;
}
