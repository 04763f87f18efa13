// Stands for the row bookkeeping of the VCL's data grid: a Qt table model whose columns are the
// grid's Columns and whose rows are the dataset's visible records, with the record being inserted
// shown as one more row where it goes. Cells show the field's display text (OnGetText included);
// while the dataset's controls are disabled the model answers from what it last showed.
#pragma once
#include "platform/db/DataSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class TDBGrid;
class TField;

class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDBGridModel(TDBGrid& grid);
    ~TDBGridModel() override;

    TDataLink& Link();
    const TDataLink& Link() const;
    // Row of the dataset's current record, or of the record being inserted (-1 when none).
    int CurrentRow() const;
    // Row where the record being inserted is shown (-1 outside insert state).
    int InsertRow() const { return FInsertRow; }
    // Where the grid is about to insert (row), so that the new row shows there; -1: at the end.
    void SetInsertHint(int row) { FInsertHint = row; }
    // Rebuilds rows and columns (dataset opened, rows changed, columns changed).
    void Reset();
    // Forgets the texts of the current row and repaints it.
    void CurrentRowChanged();

    // Runs reader with the fields showing the record of a row (the new record's buffer for the
    // row being inserted); false when the row is out of range or the dataset closed.
    bool ReadRow(int row, const std::function<void()>& reader) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    class TLink;
    const QStringList* RowTexts(int row, bool display) const;

    TDBGrid& FGrid;
    std::unique_ptr<TLink> FLink;
    int FRows = 0;
    int FColumns = 0;
    int FInsertRow = -1;
    int FInsertHint = -1;
    mutable QHash<int, QStringList> FDisplayCache;
    mutable QHash<int, QStringList> FEditCache;
};
