// Stands for the row and column bookkeeping of the runtime's data grid: a Qt table model over a
// data source. Rows are the dataset's visible records in their current order (index, range,
// filter, master), columns its visible fields; cells show the field's display text (OnGetText
// included) and edit through the dataset (the row becomes current, the typed text goes through
// the field's SetText, the record is posted). While the dataset's controls are disabled the
// model is frozen: it answers from what it last showed; EnableControls resets it.
#pragma once
#include "platform/db/DataSource.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

class TField;

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSource* source, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    // Field shown in a column (null when out of range).
    TField* ColumnField(int column) const;
    // Row of the dataset's current record (-1 when none).
    int CurrentRow() const;
    // Message of the last refused edit (empty when the last edit succeeded).
    const QString& LastError() const { return FLastError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The dataset's cursor moved to another row.
    void currentRowChanged(int row);
    // An edit was refused by the dataset (conversion, validation, required field, key...).
    void editFailed(const QString& message);

private:
    class TLink;
    friend class TLink;
    void Reset();
    // Rows or their contents changed: a reset when the shape changed, else a repaint.
    void Refresh();
    void RowChanged();
    const QStringList* RowTexts(int row, int role) const;

    std::unique_ptr<TLink> FLink;
    std::vector<TField*> FColumns;
    int FRows = 0;
    int FCurrentRow = -1;
    // Texts already shown, per row (display and edit), so that a frozen model can repaint.
    mutable QHash<int, QStringList> FDisplayCache;
    mutable QHash<int, QStringList> FEditCache;
    QString FLastError;
};
