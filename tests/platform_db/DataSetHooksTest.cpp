// What descendants and controls build on: protected steps overridden to keep bookkeeping, the
// data source's notifications, per-record tags and stored values, indexes switched off and on.
#include "MemTableFixture.h"
#include "platform/db/DataSource.h"
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// A table that remembers which fields an edit changed, as the data layer's datasets do.
class TTableSuivie : public TKWEMemTable {
public:
    QStringList Modifies;
    QStringList Etapes;

    void SetFieldData(TField* field, TFieldValue&& value) override
    {
        if (State() == dsEdit && !Modifies.contains(field->FieldName()))
            Modifies << field->FieldName();
        // Writes even a read-only field, the flag lifted for the write only.
        const bool readOnly = field->ReadOnly();
        field->SetReadOnly(false);
        try {
            TKWEMemTable::SetFieldData(field, std::move(value));
        } catch (...) {
            field->SetReadOnly(readOnly);
            throw;
        }
        field->SetReadOnly(readOnly);
    }

protected:
    void DoBeforePost() override
    {
        Etapes << QStringLiteral("avant post %1").arg(Modifies.join(QLatin1Char(',')));
        TKWEMemTable::DoBeforePost();
    }
    void DoAfterPost() override
    {
        TKWEMemTable::DoAfterPost();
        Modifies.clear();
    }
    void DoAfterCancel() override
    {
        TKWEMemTable::DoAfterCancel();
        Modifies.clear();
    }
    TBookmark InternalPost(bool inserting, std::vector<TFieldValue>& values) override
    {
        Etapes << (inserting ? QStringLiteral("ajout") : QStringLiteral("modification"));
        return TKWEMemTable::InternalPost(inserting, values);
    }
};

TEST(DataSetHooks, DescendantKeepsItsBookkeeping)
{
    TTableSuivie t;
    DefinirSalaries(t);
    t.Open();
    for (const Salarie& s : KSalaries)
        AjouterSalarie(t, s);
    t.FieldByName("SAL_CODE")->SetReadOnly(true);
    t.First();
    t.Edit();
    t.FieldByName("SAL_NOM")->SetAsString("A");
    t.FieldByName("AGE")->SetAsInteger(1);
    t.FieldByName("SAL_NOM")->SetAsString("B");
    t.FieldByName("SAL_CODE")->SetAsString("Z001");
    EXPECT_TRUE(t.FieldByName("SAL_CODE")->ReadOnly());
    t.Post();
    EXPECT_EQ(t.Etapes.mid(10), (QStringList{"avant post SAL_NOM,AGE,SAL_CODE", "modification"}));
    EXPECT_TRUE(t.Modifies.isEmpty());
    EXPECT_EQ(t.FieldByName("SAL_CODE")->AsString(), QStringLiteral("Z001"));
    t.Edit();
    t.FieldByName("AGE")->SetAsInteger(2);
    t.Cancel();
    EXPECT_TRUE(t.Modifies.isEmpty());
    EXPECT_EQ(t.FieldByName("AGE")->AsInteger(), 1);
}

TEST(DataSetHooks, DataSourceNotifications)
{
    auto t = CreerSalaries();
    TDataSource source;
    QStringList log;
    source.OnStateChange = [&](TDataSource& s) { log << QStringLiteral("state %1").arg(int(s.State())); };
    source.OnUpdateData = [&](TDataSource&) { log << QStringLiteral("update"); };
    source.OnDataChange = [&](TDataSource&, TField* f) { log << (f ? QStringLiteral("field ") + f->FieldName() : QStringLiteral("data")); };
    source.SetDataSet(t.get());
    EXPECT_EQ(log, (QStringList{"state 1"}));   // browse
    log.clear();
    t->Edit();
    t->FieldByName("AGE")->SetAsInteger(3);
    t->Post();
    EXPECT_EQ(log, (QStringList{"state 2", "data", "field AGE", "update", "state 1", "data"}));
    log.clear();
    source.SetEnabled(false);
    t->Next();
    t->Close();
    EXPECT_EQ(log, (QStringList{"state 0"}));   // disabled: inactive, then silent
    source.SetEnabled(true);
    EXPECT_EQ(source.State(), dsInactive);
}

TEST(DataSetHooks, RecordTagsAndStoredValues)
{
    auto t = CreerSalaries();
    t->AddIndex("AGE", "AGE");
    t->SetIndexName("AGE");
    t->Last();   // S004, 52
    const TBookmark b = t->GetBookmark();
    EXPECT_EQ(t->RecordTag(b), 0);
    t->SetRecordTag(b, 1);
    t->SetStoredValue(b, t->FieldByName("AGE"), TFieldValue(int64_t(18)));
    t->Refresh();
    EXPECT_EQ(t->RecordTag(b), 1);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S004"));
    EXPECT_EQ(t->RecNo(), 2);   // null, 18, 28, 35, 40
    EXPECT_EQ(t->StoredRecordCount(), 5);
}

TEST(DataSetHooks, IndexesOffWhileLoadingThenRebuilt)
{
    TKWEMemTable t;
    DefinirSalaries(t);
    t.IndexDefs().Add("PrimaryKey", "SAL_CODE", ixPrimary | ixUnique);
    t.IndexDefs().Add("NOM", "SAL_NOM", ixCaseInsensitive);
    t.SetIndexName("NOM");
    t.Open();
    t.SetEnableIndexes(false);
    for (int i = 4; i >= 0; --i)
        AjouterSalarie(t, KSalaries[i]);
    EXPECT_EQ(Codes(t), QStringLiteral("S005,S004,S003,S002,S001"));   // loading order
    t.SetEnableIndexes(true);
    EXPECT_EQ(Codes(t), QStringLiteral("S005,S001,S003,S002,S004"));
    t.SetIndexName("PrimaryKey");
    EXPECT_TRUE(t.FindKey({Variant("S003")}));
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("dupuis"));
}

}   // namespace
