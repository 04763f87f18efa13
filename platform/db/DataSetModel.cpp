// Stands for the data grid's link to its dataset; on Linux a QAbstractTableModel for QTableView.
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSet.h"

class TDataSetModel::TLink : public TDataLink {
public:
    explicit TLink(TDataSetModel& model) : FModel(model) {}

protected:
    void ActiveChanged() override { FModel.Reset(); }
    void DataSetChanged() override { FModel.Refresh(); }
    void LayoutChanged() override { FModel.Reset(); }
    void DataSetScrolled(int) override
    {
        FModel.FCurrentRow = FModel.CurrentRow();
        emit FModel.currentRowChanged(FModel.FCurrentRow);
    }
    void RecordChanged(TField*) override { FModel.RowChanged(); }
    void EditingChanged() override { FModel.RowChanged(); }

private:
    TDataSetModel& FModel;
};

TDataSetModel::TDataSetModel(TDataSource* source, QObject* parent)
    : QAbstractTableModel(parent), FLink(std::make_unique<TLink>(*this))
{
    FLink->SetDataSource(source);
    Reset();
}

TDataSetModel::~TDataSetModel() = default;

TDataSource* TDataSetModel::DataSource() const { return FLink->DataSource(); }

void TDataSetModel::SetDataSource(TDataSource* source)
{
    FLink->SetDataSource(source);
    Reset();
}

TField* TDataSetModel::ColumnField(int column) const
{
    return column >= 0 && column < int(FColumns.size()) ? FColumns[size_t(column)] : nullptr;
}

int TDataSetModel::CurrentRow() const
{
    TDataSet* ds = FLink->DataSet();
    return FLink->Active() && ds ? ds->RecNo() - 1 : -1;
}

void TDataSetModel::Reset()
{
    beginResetModel();
    FDisplayCache.clear();
    FEditCache.clear();
    FColumns.clear();
    FRows = 0;
    TDataSet* ds = FLink->DataSet();
    if (FLink->Active() && ds) {
        for (int i = 0; i < ds->Fields().Count(); ++i)
            if (ds->Fields()[i]->Visible())
                FColumns.push_back(ds->Fields()[i]);
        FRows = ds->RecordCount();
    }
    FCurrentRow = CurrentRow();
    endResetModel();
}

void TDataSetModel::Refresh()
{
    TDataSet* ds = FLink->DataSet();
    std::vector<TField*> columns;
    if (FLink->Active() && ds)
        for (int i = 0; i < ds->Fields().Count(); ++i)
            if (ds->Fields()[i]->Visible())
                columns.push_back(ds->Fields()[i]);
    const int rows = FLink->Active() && ds ? ds->RecordCount() : 0;
    if (columns != FColumns || rows != FRows) {
        Reset();
        return;
    }
    // Same shape: the rows may hold other records or values; the view keeps its place.
    FDisplayCache.clear();
    FEditCache.clear();
    if (FRows > 0 && !FColumns.empty())
        emit dataChanged(index(0, 0), index(FRows - 1, int(FColumns.size()) - 1));
    const int current = CurrentRow();
    if (current != FCurrentRow) {
        FCurrentRow = current;
        emit currentRowChanged(current);
    }
}

void TDataSetModel::RowChanged()
{
    int row = CurrentRow();
    if (row < 0 || row >= FRows || FColumns.empty())
        return;
    FDisplayCache.remove(row);
    FEditCache.remove(row);
    emit dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

const QStringList* TDataSetModel::RowTexts(int row, int role) const
{
    QHash<int, QStringList>& cache = role == Qt::EditRole ? FEditCache : FDisplayCache;
    auto it = cache.constFind(row);
    if (it != cache.constEnd())
        return &it.value();
    TDataSet* ds = FLink->DataSet();
    if (!ds || !FLink->Active() || ds->ControlsDisabled())
        return nullptr;   // frozen: only what was already shown
    QStringList texts;
    if (!ds->ReadRecordAt(row + 1, [&] {
            for (TField* f : FColumns)
                texts << (role == Qt::EditRole ? f->Text() : f->DisplayText());
        }))
        return nullptr;
    return &cache.insert(row, texts).value();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FRows || index.column() >= int(FColumns.size()))
        return QVariant();
    TField* f = FColumns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QStringList* texts = RowTexts(index.row(), role);
        return texts ? QVariant(texts->at(index.column())) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        Qt::Alignment h = f->Alignment() == taRightJustify ? Qt::AlignRight
            : f->Alignment() == taCenter                   ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default: return QVariant();
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    TField* f = ColumnField(section);
    return f ? QVariant(f->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TField* f = ColumnField(index.column());
    TDataSet* ds = FLink->DataSet();
    if (f && ds && f->FieldKind() == fkData && !f->ReadOnly() && ds->CanModify())
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = FLink->DataSet();
    TField* f = ColumnField(index.column());
    if (role != Qt::EditRole || !ds || !f || !FLink->Active() || index.row() >= FRows)
        return false;
    try {
        ds->SetRecNo(index.row() + 1);
        ds->Edit();
        f->SetText(value.toString());
        ds->Post();
        FLastError.clear();
        return true;
    } catch (const Exception& e) {
        // The dataset refused the value: the edit is cancelled and the refusal reported.
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Cancel();
        FLastError = e.Message();
        emit editFailed(FLastError);
        return false;
    }
}
