// The dataset: events in the runtime's order, navigation, bookmarks, calculated and lookup
// fields, controls disabled with a count, data-source notifications.
#include "MemTableFixture.h"
#include "platform/db/DataSource.h"
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

void Tracer(TDataSet& ds, QStringList& log)
{
    auto on = [&log](const char* name) { return [&log, name](TDataSet&) { log << QString::fromLatin1(name); }; };
    ds.BeforeOpen = on("BeforeOpen");
    ds.AfterOpen = on("AfterOpen");
    ds.BeforeClose = on("BeforeClose");
    ds.AfterClose = on("AfterClose");
    ds.BeforeInsert = on("BeforeInsert");
    ds.AfterInsert = on("AfterInsert");
    ds.OnNewRecord = on("OnNewRecord");
    ds.BeforeEdit = on("BeforeEdit");
    ds.AfterEdit = on("AfterEdit");
    ds.BeforePost = on("BeforePost");
    ds.AfterPost = on("AfterPost");
    ds.BeforeCancel = on("BeforeCancel");
    ds.AfterCancel = on("AfterCancel");
    ds.BeforeDelete = on("BeforeDelete");
    ds.AfterDelete = on("AfterDelete");
    ds.BeforeScroll = on("BeforeScroll");
    ds.AfterScroll = on("AfterScroll");
}

TEST(DataSetEvents, FireInTheRuntimeOrder)
{
    TKWEMemTable t;
    DefinirSalaries(t);
    QStringList log;
    Tracer(t, log);
    t.Open();
    EXPECT_EQ(log, (QStringList{"BeforeOpen", "AfterOpen"}));   // empty: no scroll

    log.clear();
    t.Append();
    t.FieldByName("SAL_CODE")->SetAsString("A1");
    t.Post();
    EXPECT_EQ(log, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                "BeforePost", "AfterPost"}));

    log.clear();
    t.Edit();
    t.FieldByName("SAL_NOM")->SetAsString("X");
    t.Append();   // a modified edit is posted before the insert begins
    t.Cancel();
    EXPECT_EQ(log, (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeInsert",
                                "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
                                "AfterCancel"}));

    log.clear();
    t.Next();
    t.Delete();
    t.Close();
    EXPECT_EQ(log, (QStringList{"BeforeScroll", "AfterScroll", "BeforeDelete", "BeforeScroll", "AfterDelete",
                                "AfterScroll", "BeforeClose", "AfterClose"}));
}

TEST(DataSetEvents, NavigationEofBofRecNo)
{
    auto t = CreerSalaries();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecNo(), 1);
    int seen = 0;
    while (!t->Eof()) {
        ++seen;
        t->Next();
    }
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(t->RecNo(), 5);   // Eof stays on the last record
    EXPECT_EQ(t->MoveBy(-3), -3);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S002"));
    EXPECT_EQ(t->MoveBy(-5), -1);
    EXPECT_TRUE(t->Bof());
    t->SetRecNo(4);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S004"));
    t->Last();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->RecordCount(), 5);
    t->Close();
    EXPECT_THROW(t->RecordCount(), EDatabaseError);
}

TEST(DataSetEvents, InsertGoesBeforeTheCurrentRecord)
{
    auto t = CreerSalaries();
    t->SetRecNo(2);
    t->Insert();
    t->FieldByName("SAL_CODE")->SetAsString("NEW");
    t->Post();
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,NEW,S002,S003,S004,S005"));
    EXPECT_EQ(t->RecNo(), 2);
}

TEST(DataSetEvents, CalculatedAndLookupFields)
{
    TKWEMemTable services;
    services.FieldDefs().Add("SRV_CODE", ftString, 4);
    services.FieldDefs().Add("SRV_LIB", ftString, 30);
    services.Open();
    for (auto [code, lib] : {std::pair{"A", "Atelier"}, std::pair{"B", "Bureau"}}) {
        services.Append();
        services.FieldByName("SRV_CODE")->SetAsString(code);
        services.FieldByName("SRV_LIB")->SetAsString(lib);
        services.Post();
    }

    TKWEMemTable t;
    t.AddField("NOM", ftString, 20);
    t.AddField("BASE", ftCurrency);
    t.AddField("TAUX", ftCurrency);
    t.AddField("SRV", ftString, 4);
    t.AddField("MONTANT", ftCurrency, 0, fkCalculated);
    TField* lib = t.AddField("SERVICE", ftString, 30, fkLookup);
    lib->SetKeyFields("SRV");
    lib->SetLookupDataSet(&services);
    lib->SetLookupKeyFields("SRV_CODE");
    lib->SetLookupResultField("SRV_LIB");
    int calcs = 0;
    t.OnCalcFields = [&](TDataSet& ds) {
        ++calcs;
        ds.FieldByName("MONTANT")->SetAsCurrency(ds.FieldByName("BASE")->AsCurrency() * ds.FieldByName("TAUX")->AsCurrency());
    };
    t.Open();
    t.Append();
    t.FieldByName("BASE")->SetAsCurrency(Currency(1500));
    t.FieldByName("TAUX")->SetAsString("0,5");
    EXPECT_EQ(t.FieldByName("MONTANT")->AsCurrency(), Currency(750));   // recomputed on each change
    t.FieldByName("SRV")->SetAsString("B");
    EXPECT_EQ(t.FieldByName("SERVICE")->AsString(), QStringLiteral("Bureau"));
    t.Post();
    EXPECT_GT(calcs, 0);
    EXPECT_EQ(t.FieldByName("MONTANT")->AsCurrency(), Currency(750));
    EXPECT_THROW(t.FieldByName("MONTANT")->SetAsInteger(1), EDatabaseError);   // outside OnCalcFields
    // Lookup itself: values without moving.
    EXPECT_EQ(services.Lookup("SRV_CODE", Variant("A"), "SRV_LIB").ToString(), QStringLiteral("Atelier"));
    EXPECT_TRUE(services.Lookup("SRV_CODE", Variant("Z"), "SRV_LIB").IsNull());
}

TEST(DataSetEvents, BookmarksSurviveIndexChanges)
{
    auto t = CreerSalaries();
    t->IndexDefs().Add("NOM", "SAL_NOM", ixCaseInsensitive);
    t->SetRecNo(3);   // S003 dupuis
    const TBookmark b = t->GetBookmark();
    t->SetIndexName("NOM");
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S003"));   // the cursor stays
    EXPECT_EQ(t->RecNo(), 3);   // Bernard, Dupont, dupuis, Durand, Martin
    t->First();
    t->GotoBookmark(b);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S003"));
    t->SetIndexFieldNames("AGE");
    t->First();
    t->GotoBookmark(b);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S003"));
    t->Delete();
    EXPECT_FALSE(t->BookmarkValid(b));
    EXPECT_THROW(t->GotoBookmark(b), EDatabaseError);
}

TEST(DataSetEvents, DisableControlsCountsAndNotifiesOnce)
{
    auto t = CreerSalaries();
    TDataSource ds;
    int changes = 0, states = 0;
    ds.OnDataChange = [&](TDataSource&, TField*) { ++changes; };
    ds.OnStateChange = [&](TDataSource&) { ++states; };
    ds.SetDataSet(t.get());
    changes = states = 0;
    t->DisableControls();
    t->DisableControls();
    t->Next();
    t->Edit();
    t->FieldByName("SAL_NOM")->SetAsString("Y");
    t->Post();
    t->EnableControls();
    EXPECT_EQ(changes, 0);   // still disabled once
    EXPECT_TRUE(t->ControlsDisabled());
    t->EnableControls();
    EXPECT_FALSE(t->ControlsDisabled());
    EXPECT_EQ(changes, 1);   // one data change when controls come back
    EXPECT_EQ(states, 0);    // browse before and after
    t->Edit();
    EXPECT_EQ(states, 1);
    t->FieldByName("SAL_NOM")->SetAsString("Z");
    EXPECT_EQ(changes, 3);   // then the record change of Edit and the field change
}

}   // namespace
