// Stands for the runtime's TDataSource / TDataLink; plain objects with std::function events on Linux.
#include "platform/db/DataSource.h"
#include "platform/db/DataSet.h"
#include <algorithm>

// ---- TDataLink ----

TDataLink::~TDataLink()
{
    if (FDataSource)
        FDataSource->FLinks.erase(std::remove(FDataSource->FLinks.begin(), FDataSource->FLinks.end(), this),
                                  FDataSource->FLinks.end());
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == FDataSource)
        return;
    if (FDataSource)
        FDataSource->FLinks.erase(std::remove(FDataSource->FLinks.begin(), FDataSource->FLinks.end(), this),
                                  FDataSource->FLinks.end());
    FDataSource = source;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDataLink::Edit()
{
    if (FDataSource && !FEditing)
        FDataSource->Edit();
    return FEditing;
}

void TDataLink::UpdateState()
{
    bool active = FDataSource && FDataSource->State() != dsInactive;
    if (active != FActive) {
        FActive = active;
        ActiveChanged();
    }
    TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    bool editing = s == dsEdit || s == dsInsert;
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, const void* info)
{
    switch (event) {
    case deUpdateState: UpdateState(); break;
    case deFieldChange: RecordChanged(const_cast<TField*>(static_cast<const TField*>(info))); break;
    case deRecordChange: RecordChanged(nullptr); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(0); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateData(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    }
}

// ---- TDataSource ----

TDataSource::~TDataSource()
{
    for (TDataLink* l : std::vector<TDataLink*>(FLinks)) {
        l->FDataSource = nullptr;
        l->UpdateState();
    }
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->AddDataSource(this);
    NotifyActive();
}

void TDataSource::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    NotifyActive();
}

TDataSetState TDataSource::State() const
{
    return FDataSet && FEnabled ? FDataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (FAutoEdit && State() == dsBrowse)
        FDataSet->Edit();
}

void TDataSource::DataSetDestroyed()
{
    FDataSet = nullptr;
    NotifyActive();
}

void TDataSource::NotifyActive()
{
    TDataSetState s = State();
    if (s != FLastState) {
        FLastState = s;
        if (OnStateChange)
            OnStateChange(*this);
    }
    for (TDataLink* l : std::vector<TDataLink*>(FLinks)) {
        l->UpdateState();
        if (l->Active())
            l->DataSetChanged();
    }
}

void TDataSource::DataEvent(TDataEvent event, const void* info)
{
    if (!FEnabled)
        return;
    if (event == deUpdateState) {
        TDataSetState s = State();
        if (s != FLastState) {
            FLastState = s;
            if (OnStateChange)
                OnStateChange(*this);
        }
    }
    for (TDataLink* l : std::vector<TDataLink*>(FLinks))
        l->DataEvent(event, info);
    switch (event) {
    case deFieldChange:
        if (OnDataChange)
            OnDataChange(*this, const_cast<TField*>(static_cast<const TField*>(info)));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default: break;
    }
}
