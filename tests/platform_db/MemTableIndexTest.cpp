// The in-memory table's indexes: unique refusal, FindKey / FindNearest / Locate, descending and
// case-insensitive fields, SortOn, ranges, master-detail, auto-increment, EmptyTable.
#include "MemTableFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/db/DataSource.h"
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

TEST(MemTableIndex, UniqueIndexRefusesADuplicate)
{
    auto t = CreerSalaries();
    t->AddIndex("PrimaryKey", "SAL_CODE", ixPrimary | ixUnique);
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString("S003");
    EXPECT_THROW(t->Post(), EKWEMemTableDupKey);
    EXPECT_EQ(t->State(), dsInsert);   // the record stays to be corrected
    t->FieldByName("SAL_CODE")->SetAsString("S006");
    t->Post();
    EXPECT_EQ(t->RecordCount(), 6);
    // Editing a record to another's key is refused too; keeping its own key is not.
    t->SetIndexName("PrimaryKey");
    ASSERT_TRUE(t->FindKey({Variant("S001")}));
    t->Edit();
    t->FieldByName("SAL_NOM")->SetAsString("Dupont-Aignan");
    t->Post();
    t->Edit();
    t->FieldByName("SAL_CODE")->SetAsString("S002");
    EXPECT_THROW(t->Post(), EKWEMemTableDupKey);
    t->Cancel();
    // An index cannot be made unique over existing duplicates.
    EXPECT_THROW(t->AddIndex("ACTIF_U", "ACTIF", ixUnique), EKWEMemTableDupKey);
    EXPECT_EQ(t->IndexDefs().IndexOf("ACTIF_U"), -1);
}

// A unique index refuses a new record's key wherever it falls in the index's order: on its last
// key (the order's end, also for a descending or case-blind index), on its first, and takes a key
// beyond either end.
struct UniqueKeyCase {
    const char* Name;
    TIndexOptions Options;
    const char* Code;
    bool Refused;
};
KWE_CAS_NOMME(UniqueKeyCase, Name)

class MemTableUniqueKeyAtEnds : public ::testing::TestWithParam<UniqueKeyCase> {};

TEST_P(MemTableUniqueKeyAtEnds, RefusesOnlyAKeyHeld)
{
    const UniqueKeyCase& c = GetParam();
    auto t = CreerSalaries();
    t->AddIndex("U_CODE", "SAL_CODE", c.Options);
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString(QString::fromUtf8(c.Code));
    if (c.Refused) {
        EXPECT_THROW(t->Post(), EKWEMemTableDupKey);
        t->Cancel();
        EXPECT_EQ(t->RecordCount(), 5);
    } else {
        t->Post();
        EXPECT_EQ(t->RecordCount(), 6);
    }
}

const UniqueKeyCase KUniqueKeyCases[] = {
    {"AscendingLastKey", ixUnique, "S005", true},
    {"AscendingFirstKey", ixUnique, "S001", true},
    {"AscendingBeyondTheLast", ixUnique, "S009", false},
    {"AscendingBeforeTheFirst", ixUnique, "S000", false},
    {"DescendingLastKey", TIndexOptions(ixUnique | ixDescending), "S001", true},
    {"DescendingFirstKey", TIndexOptions(ixUnique | ixDescending), "S005", true},
    {"DescendingBeyondTheLast", TIndexOptions(ixUnique | ixDescending), "S000", false},
    {"CaseBlindLastKeyInSmallLetters", TIndexOptions(ixUnique | ixCaseInsensitive), "s005", true},
    {"CaseBlindBeyondTheLast", TIndexOptions(ixUnique | ixCaseInsensitive), "s006", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, MemTableUniqueKeyAtEnds, ::testing::ValuesIn(KUniqueKeyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MemTableIndex, FindKeyAndFindNearestOnSeveralFields)
{
    auto t = CreerSalaries();
    t->AddIndex("NOM_PRE", "SAL_NOM;SAL_PRE", ixCaseInsensitive);
    t->SetIndexName("NOM_PRE");
    EXPECT_TRUE(t->FindKey({Variant("DUPUIS"), Variant("paul")}));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S003"));
    EXPECT_TRUE(t->FindKey({Variant("martin")}));   // the first fields only
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S004"));
    EXPECT_FALSE(t->FindKey({Variant("Dupuy")}));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S004"));   // cursor kept
    t->FindNearest({Variant("Dur")});
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S002"));
    t->FindNearest({Variant("Zola")});
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S004"));   // the last one
    EXPECT_THROW(t->FindKey({Variant("a"), Variant("b"), Variant("c")}), EDatabaseError);
}

// A search after First or Last leaves the cursor within the records: Prior and Next move from
// the record found, as the walk back of a nearest-key search expects.
TEST(MemTableIndex, UneRechercheRemetLeCurseurEntreLeDebutEtLaFin)
{
    auto t = CreerSalaries();
    t->AddIndex("NOM_PRE", "SAL_NOM;SAL_PRE", ixCaseInsensitive);
    t->SetIndexName("NOM_PRE");
    t->First();
    ASSERT_TRUE(t->Bof());
    t->FindNearest({Variant("Zola")});
    EXPECT_FALSE(t->Bof());
    EXPECT_FALSE(t->Eof());
    t->Prior();
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S002"));
    t->Last();
    t->Next();
    ASSERT_TRUE(t->Eof());
    ASSERT_TRUE(t->FindKey({Variant("DUPUIS")}));
    EXPECT_FALSE(t->Eof());
    t->Next();
    EXPECT_FALSE(t->Eof());
}

struct LocateCase {
    const char* Name;
    const char* Fields;
    std::vector<Variant> Values;
    TLocateOptions Options;
    const char* Expected;   // code of the record found, "" when none
};
KWE_CAS_NOMME(LocateCase, Name)

class MemTableLocate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(MemTableLocate, LandsOnTheRightRow)
{
    const LocateCase& c = GetParam();
    auto t = CreerSalaries();
    t->Last();
    Variant key = c.Values.size() == 1 ? c.Values[0] : Variant(c.Values);
    const bool found = t->Locate(c.Fields, key, c.Options);
    EXPECT_EQ(found, *c.Expected != 0);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QString::fromLatin1(found ? c.Expected : "S005"));
}

const LocateCase KLocateCases[] = {
    {"ExactText", "SAL_NOM", {Variant("Durand")}, 0, "S002"},
    {"ExactTextWrongCase", "SAL_NOM", {Variant("durand")}, 0, ""},
    {"CaseInsensitive", "SAL_NOM", {Variant("DUPUIS")}, loCaseInsensitive, "S003"},
    {"PartialKeepsFirstInOrder", "SAL_NOM", {Variant("Dup")}, loPartialKey, "S001"},
    {"PartialCaseInsensitive", "SAL_NOM", {Variant("dupu")}, loPartialKey | loCaseInsensitive, "S003"},
    {"AccentsFoldWithCase", "SAL_PRE", {Variant("ÉLODIE")}, loCaseInsensitive, "S004"},
    {"SeveralFields", "SAL_NOM;ACTIF", {Variant("dupuis"), Variant(false)}, 0, "S003"},
    {"SeveralFieldsNoMatch", "SAL_NOM;ACTIF", {Variant("dupuis"), Variant(true)}, 0, ""},
    {"IntegerField", "AGE", {Variant(52)}, 0, "S004"},
    {"NullValueFindsNull", "AGE", {Variant::Null()}, 0, "S005"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemTableLocate, ::testing::ValuesIn(KLocateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MemTableIndex, LocateUsesTheIndexWhenItMatches)
{
    auto t = CreerSalaries();
    t->AddIndex("NOM", "SAL_NOM", ixCaseInsensitive);
    t->SetIndexName("NOM");
    EXPECT_TRUE(t->Locate("SAL_NOM", Variant("durand"), loCaseInsensitive));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S002"));
    EXPECT_FALSE(t->Locate("SAL_NOM", Variant("durant"), loCaseInsensitive));
    // Lookup through a case-sensitive index, several result fields, the cursor left alone.
    t->AddIndex("PrimaryKey", "SAL_CODE", ixPrimary | ixUnique);
    t->SetIndexName("PrimaryKey");
    Variant r = t->Lookup("SAL_CODE", Variant("S004"), "SAL_NOM;AGE");
    ASSERT_TRUE(r.IsArray());
    EXPECT_EQ(r.Items().at(0).ToString(), QStringLiteral("Martin"));
    EXPECT_EQ(r.Items().at(1).ToInt(), 52);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S002"));
    EXPECT_TRUE(t->Lookup("SAL_CODE", Variant("s004"), "SAL_NOM").IsNull());
}

TEST(MemTableIndex, DescendingCaseInsensitiveAndSortOn)
{
    auto t = CreerSalaries();
    t->AddIndex("AGE_D", "ACTIF;AGE:D");
    t->SetIndexName("AGE_D");
    // Null first, then false, then true; ages descending inside.
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S003,S004,S001,S002"));
    t->SortOn("SAL_NOM", mtcoCaseInsensitive);
    EXPECT_TRUE(t->IndexName().isEmpty());
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S001,S003,S002,S004"));
    t->SortOn("SAL_NOM", 0);   // French collation: case only breaks ties ("dupuis" between the D)
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S001,S003,S002,S004"));
    t->SortOn("SAL_NOM", mtcoDescending | mtcoCaseInsensitive);
    EXPECT_EQ(Codes(*t), QStringLiteral("S004,S002,S003,S001,S005"));
    t->SetIndexFieldNames("");
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S002,S003,S004,S005"));   // natural order
}

TEST(MemTableIndex, IndexesFollowPostsAndDeletes)
{
    auto t = CreerSalaries();
    t->AddIndex("NOM", "SAL_NOM", ixCaseInsensitive);
    t->AddIndex("AGE", "AGE");
    t->SetIndexName("NOM");
    t->FindKey({Variant("Bernard")});
    t->Edit();
    t->FieldByName("SAL_NOM")->SetAsString("Zidane");
    t->FieldByName("AGE")->SetAsInteger(30);
    t->Post();
    EXPECT_EQ(t->RecNo(), 5);   // the cursor follows the record to its new place
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S003,S002,S004,S005"));
    t->SetIndexName("AGE");
    EXPECT_EQ(Codes(*t), QStringLiteral("S003,S005,S002,S001,S004"));
    t->FindKey({Variant(35)});
    t->Delete();
    EXPECT_EQ(Codes(*t), QStringLiteral("S003,S005,S001,S004"));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S001"));   // the next takes its place
}

TEST(MemTableIndex, RangesKeepTheKeysBetweenBounds)
{
    auto t = CreerSalaries();
    t->SetIndexFieldNames("AGE");
    t->SetRange({Variant(30)}, {Variant(45)});
    EXPECT_EQ(Codes(*t), QStringLiteral("S002,S001"));
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString("S006");
    t->FieldByName("AGE")->SetAsInteger(31);
    t->Post();
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString("S007");
    t->FieldByName("AGE")->SetAsInteger(60);
    t->Post();
    EXPECT_EQ(Codes(*t), QStringLiteral("S006,S002,S001"));
    t->CancelRange();
    EXPECT_EQ(t->RecordCount(), 7);
}

TEST(MemTableIndex, MasterDetailFollowsTheMaster)
{
    auto master = CreerSalaries();
    TDataSource source;
    source.SetDataSet(master.get());
    TKWEMemTable detail;
    detail.FieldDefs().Add("SAL_CODE", ftString, 6);
    detail.FieldDefs().Add("RUB", ftInteger);
    detail.IndexDefs().Add("SAL_RUB", "SAL_CODE;RUB");
    detail.SetIndexName("SAL_RUB");
    detail.Open();
    for (auto [code, rub] : {std::pair{"S002", 20}, std::pair{"S001", 10}, std::pair{"S002", 5}, std::pair{"S004", 1}}) {
        detail.Append();
        detail.FieldByName("SAL_CODE")->SetAsString(code);
        detail.FieldByName("RUB")->SetAsInteger(rub);
        detail.Post();
    }
    detail.SetMasterFields("SAL_CODE");
    detail.SetMasterSource(&source);
    auto rubs = [&] {
        QStringList out;
        for (int r = 1; r <= detail.RecordCount(); ++r)
            detail.ReadRecordAt(r, [&] { out << detail.FieldByName("RUB")->AsString(); });
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(rubs(), QStringLiteral("10"));   // master on S001
    master->Next();
    EXPECT_EQ(rubs(), QStringLiteral("5,20"));
    EXPECT_EQ(detail.FieldByName("RUB")->AsInteger(), 5);
    master->Next();
    EXPECT_EQ(rubs(), QString());
    EXPECT_TRUE(detail.IsEmpty());
    // A new detail record takes the master's key and shows under it.
    detail.Append();
    detail.FieldByName("RUB")->SetAsInteger(7);
    detail.Post();
    EXPECT_EQ(detail.FieldByName("SAL_CODE")->AsString(), QStringLiteral("S003"));
    EXPECT_EQ(rubs(), QStringLiteral("7"));
    // While the master's controls are disabled, the detail does not follow.
    master->DisableControls();
    master->Next();
    EXPECT_EQ(rubs(), QStringLiteral("7"));
    master->EnableControls();
    EXPECT_EQ(rubs(), QStringLiteral("1"));
    detail.SetMasterSource(nullptr);
    EXPECT_EQ(detail.RecordCount(), 5);
}

TEST(MemTableIndex, AutoIncrementAndEmptyTable)
{
    TKWEMemTable t;
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("LIB", ftString, 10);
    t.Open();
    t.SetAutoIncMax(0);   // the first value given is then 1
    for (const char* lib : {"a", "b"}) {
        t.Append();
        t.FieldByName("LIB")->SetAsString(lib);
        t.Post();
    }
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
    t.Append();
    t.FieldByName("ID")->SetAsInteger(10);   // a given value raises the counter
    t.Post();
    t.Append();
    t.Post();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 11);
    EXPECT_EQ(t.AutoIncMax(), 11);
    t.EmptyTable();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
    t.Append();
    t.Post();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 0);   // the counter starts again at its minimum
}


// Each field of an index keeps its own direction: ixDescending turns every field only when
// DescFields names none; DescFields, or a ":D" suffix, turns the fields named. (Nulls first, then
// false before true.)
struct DirectionCase {
    const char* Nom;
    const char* Fields;
    TIndexOptions Options;
    const char* DescFields;
    const char* Order;
};
KWE_CAS_NOMME(DirectionCase, Nom)

class MemTableIndexDirections : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(MemTableIndexDirections, EachFieldInItsOwnDirection)
{
    const DirectionCase& c = GetParam();
    auto t = CreerSalaries();
    TIndexDef& d = t->IndexDefs().Add("ACTIF_AGE", QString::fromUtf8(c.Fields), c.Options);
    d.DescFields = QString::fromUtf8(c.DescFields);
    t->UpdateIndexes();
    t->SetIndexName("ACTIF_AGE");
    EXPECT_EQ(Codes(*t), QString::fromUtf8(c.Order));
}

INSTANTIATE_TEST_SUITE_P(
    MemTableIndex, MemTableIndexDirections,
    ::testing::Values(DirectionCase{"Ascending", "ACTIF;AGE", 0, "", "S005,S003,S002,S001,S004"},
                      DirectionCase{"WholeIndexDescending", "ACTIF;AGE", ixDescending, "", "S004,S001,S002,S003,S005"},
                      DirectionCase{"SecondNamedDescending", "ACTIF;AGE", ixDescending, "AGE", "S005,S003,S004,S001,S002"},
                      DirectionCase{"FirstNamedDescending", "ACTIF;AGE", ixDescending, "ACTIF", "S002,S001,S004,S003,S005"},
                      DirectionCase{"NamedWithoutTheOption", "ACTIF;AGE", 0, "AGE", "S005,S003,S004,S001,S002"},
                      DirectionCase{"SuffixOnly", "ACTIF;AGE:D", 0, "", "S005,S003,S004,S001,S002"},
                      DirectionCase{"SuffixAndNamedField", "ACTIF;AGE:D", ixDescending, "ACTIF", "S004,S001,S002,S003,S005"}),
    kwetest::NomDuCas());

// The edits made after an order is built: the name of Renomme becomes "Zola", Supprime goes,
// S006 "Aubert" comes.
void RenommerSupprimerAjouter(TKWEMemTable& t, const char* Renomme, const char* Supprime)
{
    ASSERT_TRUE(t.Locate("SAL_CODE", Variant(Renomme), {}));
    t.Edit();
    t.FieldByName("SAL_NOM")->SetAsString("Zola");
    t.Post();
    ASSERT_TRUE(t.Locate("SAL_CODE", Variant(Supprime), {}));
    t.Delete();
    AjouterSalarie(t, {"S006", "Aubert", "Léa", 30, 1, 0, 1});
}

// UpdateIndexes keeps the tree of an index whose definition did not change (it follows every
// edit made since it was built) and rebuilds one whose definition changed in place.
TEST(MemTableIndex, UpdateIndexesKeepsUnchangedTreesAndRebuildsChangedOnes)
{
    auto t = CreerSalaries();
    t->AddIndex("PrimaryKey", "SAL_CODE", ixPrimary | ixUnique);
    TIndexDef& parNom = t->IndexDefs().Add("PAR_NOM", "SAL_NOM", ixCaseInsensitive);
    parNom.DescFields = QStringLiteral("SAL_NOM");
    t->UpdateIndexes();
    t->SetIndexName("PAR_NOM");
    EXPECT_EQ(Codes(*t), QStringLiteral("S004,S002,S003,S001,S005"));
    // Edits after the build: a key changed, a record removed, one added.
    RenommerSupprimerAjouter(*t, "S002", "S004");
    const QString attendu = QStringLiteral("S002,S003,S001,S005,S006");
    EXPECT_EQ(Codes(*t), attendu);
    t->UpdateIndexes();
    EXPECT_EQ(Codes(*t), attendu);
    t->SetIndexName("PrimaryKey");
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S002,S003,S005,S006"));
    t->Append();
    t->FieldByName("SAL_CODE")->SetAsString("S003");
    EXPECT_THROW(t->Post(), EKWEMemTableDupKey);   // the kept unique index still refuses
    t->Cancel();
    // The same name with another order: rebuilt.
    parNom.DescFields.clear();
    t->UpdateIndexes();
    t->SetIndexName("PAR_NOM");
    EXPECT_EQ(Codes(*t), QStringLiteral("S006,S005,S001,S003,S002"));
    t->SetRange({Variant("B")}, {Variant("E")});
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S001,S003"));
}

// The same for the sort of IndexFieldNames or SortOn: a table ordered again on the same fields
// and options (as a detail table is at each move of its master) keeps the sort's tree, which
// follows every edit made since; other options or fields order it anew.
TEST(MemTableIndex, UpdateIndexesKeepsTheSortFollowingEditsAndChangesItWithItsOptions)
{
    auto t = CreerSalaries();
    t->SetIndexFieldNames("SAL_NOM");
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S001,S003,S002,S004"));
    RenommerSupprimerAjouter(*t, "S005", "S003");
    t->BeginBulkLoad();
    AjouterSalarie(*t, {"S007", "Abel", "Noé", 44, 1, 0, 1});
    t->UpdateIndexes();   // a record still pending joins the kept sort
    t->EndBulkLoad();
    const QString attendu = QStringLiteral("S007,S006,S001,S002,S004,S005");
    EXPECT_EQ(Codes(*t), attendu);
    t->UpdateIndexes();
    EXPECT_EQ(Codes(*t), attendu);
    t->SetIndexFieldNames("SAL_NOM");
    EXPECT_EQ(Codes(*t), attendu);
    ASSERT_TRUE(t->FindKey({Variant("Aubert")}));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S006"));
    // Another direction, then other fields: ordered anew.
    t->SortOn("SAL_NOM", mtcoDescending);
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S004,S002,S001,S006,S007"));
    t->UpdateIndexes();
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S004,S002,S001,S006,S007"));
    t->SetIndexFieldNames("AGE");
    EXPECT_EQ(Codes(*t).section(QLatin1Char(','), 0, 0), QStringLiteral("S005"));
}

// An index that is not unique is built when first chosen: chosen after edits, during a bulk load,
// descending and under a range, it orders exactly the records the table holds.
TEST(MemTableIndex, IndexChosenLateOrdersTheRecordsHeldThen)
{
    auto t = CreerSalaries();
    t->AddIndex("PAR_AGE", "AGE", ixDescending);
    t->AddIndex("PAR_DATE", "DATE_ENT", 0);
    // Edits before either is chosen: a key changed, a record removed, two added (one in bulk).
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S003"), {}));
    t->Edit();
    t->FieldByName("AGE")->SetAsInteger(60);
    t->FieldByName("DATE_ENT")->SetAsDateTime(EncodeDate(1999, 5, 5));
    t->Post();
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S001"), {}));
    t->Delete();
    AjouterSalarie(*t, {"S006", "Aubert", "Léa", 35, 1, EncodeDate(2018, 3, 1), 1});
    t->BeginBulkLoad();
    AjouterSalarie(*t, {"S007", "Petit", "Noé", 44, 1, EncodeDate(2005, 7, 7), 1});
    t->SetIndexName("PAR_AGE");   // the stored records join the index before it is built
    t->EndBulkLoad();
    // Descending, nulls last, equal keys in the natural order.
    EXPECT_EQ(Codes(*t), QStringLiteral("S003,S004,S007,S002,S006,S005"));
    t->SetRange({Variant(44)}, {Variant(35)});
    EXPECT_EQ(Codes(*t), QStringLiteral("S007,S002,S006"));
    t->CancelRange();
    // The index built now follows the changes made after it.
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S006"), {}));
    t->Edit();
    t->FieldByName("AGE")->SetAsInteger(70);
    t->Post();
    EXPECT_EQ(Codes(*t), QStringLiteral("S006,S003,S004,S007,S002,S005"));
    t->SetIndexName("PAR_DATE");
    EXPECT_EQ(Codes(*t), QStringLiteral("S005,S003,S004,S007,S002,S006"));
    ASSERT_TRUE(t->FindKey({Variant(EncodeDate(2005, 7, 7))}));
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S007"));
    EXPECT_EQ(t->RecNo(), 4);
}

}   // namespace
