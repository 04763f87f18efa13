// Stands for the runtime's TDataSource and TDataLink: a data source connects a dataset to the
// controls (grids, data-aware edits, detail tables) that show it; each control holds a data link
// and is told when the dataset opens or closes, scrolls, changes a record or a field, or changes
// state. On Linux these are plain objects (no component streaming); the events are std::function.
#pragma once
#include "platform/db/DB.h"
#include "platform/rtl/Object.h"
#include <functional>
#include <vector>

class TDataSet;
class TDataSource;
class TField;

// Base of everything that follows a data source. A link may be attached to one data source at a
// time; it detaches itself when destroyed.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The data source is enabled and its dataset open.
    bool Active() const { return FActive; }
    // The dataset is in edit or insert state.
    bool Editing() const { return FEditing; }
    // Puts the dataset in edit state when the data source allows it; returns Editing().
    bool Edit();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, const void* info);
    void UpdateState();

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
};

using TDataSourceNotifyEvent = std::function<void(TDataSource& sender)>;
using TDataChangeEvent = std::function<void(TDataSource& sender, TField* field)>;

class TDataSource : public TObject {
public:
    TDataSource() = default;
    ~TDataSource() override;
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Typing into a control puts the dataset in edit state (true by default).
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    // The dataset's state, dsInactive when there is none, it is closed or the source disabled.
    TDataSetState State() const;
    void Edit();

    // The current record, its fields or the rows changed (field: the field, or null).
    TDataChangeEvent OnDataChange;
    // The dataset opened, closed or changed state.
    TDataSourceNotifyEvent OnStateChange;
    // The dataset is about to post: controls write their pending values.
    TDataSourceNotifyEvent OnUpdateData;

    // Called by the dataset.
    void DataEvent(TDataEvent event, const void* info);
    // Called by the dataset when it is destroyed.
    void DataSetDestroyed();

private:
    friend class TDataLink;
    void NotifyActive();

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FLastState = dsInactive;
    std::vector<TDataLink*> FLinks;
};
