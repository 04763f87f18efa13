// Bulk loading and reading of the in-memory table: AppendRecord stores a whole record with the
// checks of a post and no per-record event; RecordValuesAt reads a record without moving the
// cursor.
#include "MemTableFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/db/DataSource.h"
#include <gtest/gtest.h>
#include <map>

using namespace dbtest;

namespace {

// The eight values of an employee of the fixture, in column order.
std::vector<TFieldValue> Valeurs(const QString& code, const QString& nom, int64_t salaire = 0)
{
    std::vector<TFieldValue> v(8);
    v[0] = code;
    v[1] = nom;
    v[2] = QStringLiteral("Prénom");
    v[3] = int64_t(30);
    v[4] = salaire;
    v[5] = double(EncodeDate(2020, 1, 2));
    v[6] = int64_t(1);
    v[7] = QStringLiteral("ligne 1\r\nligne 2");
    return v;
}

TEST(MemTableBulk, AppendRecordStoresLikeAPostAtTheEnd)
{
    auto t = CreerSalaries();
    t->AddIndex("NOM", "SAL_NOM", ixCaseInsensitive);
    std::vector<TFieldValue> v = Valeurs("S006", "Abel", 12345);
    t->AppendRecord(v);
    EXPECT_EQ(t->RecordCount(), 6);
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S002,S003,S004,S005,S006"));   // natural order: last
    t->SetIndexName("NOM");
    EXPECT_EQ(Codes(*t), QStringLiteral("S006,S005,S001,S003,S002,S004"));   // the index follows
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S006"), 0));
    EXPECT_EQ(t->FieldByName("SALAIRE")->AsCurrency(), Currency::FromRaw(12345));
    EXPECT_EQ(t->FieldByName("DATE_ENT")->AsDateTime(), EncodeDate(2020, 1, 2));
    EXPECT_TRUE(t->FieldByName("ACTIF")->AsBoolean());
    EXPECT_EQ(t->FieldByName("NOTE")->AsString(), QStringLiteral("ligne 1\r\nligne 2"));
}

TEST(MemTableBulk, TextsAreCutToTheFieldSizeAsByAPost)
{
    auto t = CreerSalaries();
    std::vector<TFieldValue> v = Valeurs("S0070000", QString(40, u'x'));
    v[7] = QString(300, u'm');   // a memo has no size
    t->AppendRecord(v);
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S00700"), 0));
    EXPECT_EQ(t->FieldByName("SAL_NOM")->AsString(), QString(30, u'x'));
    EXPECT_EQ(t->FieldByName("NOTE")->AsString().size(), 300);
}

struct CasRefus {
    const char* nom;
    std::function<void(std::vector<TFieldValue>&)> modifier;
    bool doublon;   // EKWEMemTableDupKey rather than a plain EDatabaseError
};
KWE_CAS_NOMME(CasRefus, nom)

class MemTableBulkRefus : public ::testing::TestWithParam<CasRefus> {};

// A refused record raises what a post would raise and leaves the table as it was.
TEST_P(MemTableBulkRefus, RaisesAndStoresNothing)
{
    auto t = CreerSalaries();
    t->AddIndex("PrimaryKey", "SAL_CODE", ixPrimary | ixUnique);
    std::vector<TFieldValue> v = Valeurs("S008", "Neuf");
    GetParam().modifier(v);
    if (GetParam().doublon)
        EXPECT_THROW(t->AppendRecord(v), EKWEMemTableDupKey);
    else
        EXPECT_THROW(t->AppendRecord(v), EDatabaseError);
    EXPECT_EQ(t->RecordCount(), 5);
    EXPECT_EQ(t->State(), dsBrowse);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, MemTableBulkRefus,
    ::testing::Values(
        CasRefus{"CodeRequisNul", [](std::vector<TFieldValue>& v) { v[0] = TFieldValue(); }, false},
        CasRefus{"CleEnDouble", [](std::vector<TFieldValue>& v) { v[0] = QStringLiteral("S003"); }, true},
        CasRefus{"TexteDansUnMontant", [](std::vector<TFieldValue>& v) { v[4] = QStringLiteral("12"); }, false},
        CasRefus{"EntierDansUneDate", [](std::vector<TFieldValue>& v) { v[5] = int64_t(3); }, false},
        CasRefus{"ValeurEnTrop", [](std::vector<TFieldValue>& v) { v.emplace_back(); }, false},
        CasRefus{"ValeurManquante", [](std::vector<TFieldValue>& v) { v.pop_back(); }, false}),
    [](const ::testing::TestParamInfo<CasRefus>& i) { return std::string(i.param.nom); });

TEST(MemTableBulk, RefusedOutsideBrowseStateAndOnAReadOnlyTable)
{
    auto t = CreerSalaries();
    std::vector<TFieldValue> v = Valeurs("S009", "Edit");
    t->Edit();
    EXPECT_THROW(t->AppendRecord(v), EDatabaseError);
    t->Cancel();
    t->SetReadOnly(true);
    EXPECT_THROW(t->AppendRecord(v), EDatabaseError);
    t->Close();
    EXPECT_THROW(t->AppendRecord(v), EDatabaseError);
}

TEST(MemTableBulk, AutoIncrementColumnsTakeTheirValues)
{
    TKWEMemTable t;
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("NOM", ftString, 10);
    t.Open();
    std::vector<TFieldValue> a{TFieldValue(), QStringLiteral("a")};
    std::vector<TFieldValue> b{int64_t(10), QStringLiteral("b")};
    std::vector<TFieldValue> c{TFieldValue(), QStringLiteral("c")};
    t.AppendRecord(a);
    t.AppendRecord(b);
    t.AppendRecord(c);
    QStringList ids;
    for (int r = 1; r <= t.RecordCount(); ++r)
        ids << QString::number(std::get<int64_t>(t.RecordValuesAt(r)[0]));
    EXPECT_EQ(ids.join(','), QStringLiteral("0,10,11"));
}

// No dataset or field event fires; the data sources hear once per record, or once when the
// controls are enabled again; the cursor stays on its record.
TEST(MemTableBulk, NoEventAndTheCursorStays)
{
    auto t = CreerSalaries();
    QStringList log;
    auto on = [&log](const char* name) { return [&log, name](TDataSet&) { log << QString::fromLatin1(name); }; };
    t->BeforeInsert = on("BeforeInsert");
    t->OnNewRecord = on("OnNewRecord");
    t->BeforePost = on("BeforePost");
    t->AfterPost = on("AfterPost");
    t->BeforeScroll = on("BeforeScroll");
    t->AfterScroll = on("AfterScroll");
    t->FieldByName("SAL_NOM")->OnChange = [&log](TField&) { log << "OnChange"; };
    t->FieldByName("SAL_NOM")->OnValidate = [&log](TField&) { log << "OnValidate"; };
    TDataSource source;
    source.SetDataSet(t.get());
    int changements = 0;
    source.OnDataChange = [&changements](TDataSource&, TField*) { ++changements; };
    t->Next();
    log.clear();
    changements = 0;
    std::vector<TFieldValue> v = Valeurs("S010", "Aaron");
    t->AppendRecord(v);
    EXPECT_EQ(log, QStringList());
    EXPECT_EQ(changements, 1);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S002"));
    EXPECT_EQ(t->RecNo(), 2);
    t->DisableControls();
    for (int i = 11; i < 14; ++i) {
        std::vector<TFieldValue> w = Valeurs(QStringLiteral("S0%1").arg(i), "Zed");
        t->AppendRecord(w);
    }
    EXPECT_EQ(changements, 1);
    t->EnableControls();
    EXPECT_EQ(changements, 2);
    EXPECT_EQ(log, QStringList());
    t->Next();
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S003"));
}

TEST(MemTableBulk, FirstRecordOfAnEmptyTableBecomesCurrent)
{
    TKWEMemTable t;
    DefinirSalaries(t);
    t.Open();
    ASSERT_TRUE(t.Eof());
    std::vector<TFieldValue> v = Valeurs("S001", "Seul");
    t.AppendRecord(v);
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Seul"));
}

// A record appended to a filtered table shows only when it passes the filter.
TEST(MemTableBulk, FilterAndRangeApplyToAppendedRecords)
{
    auto t = CreerSalaries();
    t->SetFilter("SAL_NOM = 'Zoé'");
    t->SetFiltered(true);
    EXPECT_EQ(t->RecordCount(), 0);
    std::vector<TFieldValue> a = Valeurs("S020", "Zoé");
    std::vector<TFieldValue> b = Valeurs("S021", "Autre");
    t->AppendRecord(a);
    t->AppendRecord(b);
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->StoredRecordCount(), 7);
    EXPECT_EQ(Codes(*t), QStringLiteral("S020"));
}

TEST(MemTableBulk, RecordValuesAtReadsInTheCurrentOrderWithoutMoving)
{
    auto t = CreerSalaries();
    t->AddIndex("NOM", "SAL_NOM", ixCaseInsensitive);
    t->SetIndexName("NOM");
    t->Last();
    QStringList log;
    t->BeforeScroll = [&log](TDataSet&) { log << "BeforeScroll"; };
    t->AfterScroll = [&log](TDataSet&) { log << "AfterScroll"; };
    const int colonneCode = t->FieldByName("SAL_CODE")->FieldNo() - 1;
    QStringList codes;
    for (int r = 1; r <= t->RecordCount(); ++r)
        codes << std::get<QString>(t->RecordValuesAt(r)[colonneCode]);
    EXPECT_EQ(codes.join(','), QStringLiteral("S005,S001,S003,S002,S004"));
    EXPECT_EQ(log, QStringList());
    EXPECT_EQ(t->RecNo(), 5);
    EXPECT_EQ(t->RecordValuesAt(0), nullptr);
    EXPECT_EQ(t->RecordValuesAt(6), nullptr);
    // The record being edited gives its stored values.
    t->Edit();
    t->FieldByName("SAL_CODE")->SetAsString("X");
    EXPECT_EQ(std::get<QString>(t->RecordValuesAt(5)[colonneCode]), QStringLiteral("S004"));
    t->Cancel();
    // Null values stay null.
    const int colonneAge = t->FieldByName("AGE")->FieldNo() - 1;
    EXPECT_TRUE(IsNullValue(t->RecordValuesAt(1)[colonneAge]));
    t->Close();
    EXPECT_EQ(t->RecordValuesAt(1), nullptr);
}

}   // namespace

// Records are kept in blocks of growing size: thousands of them, posted one by one and in a
// bulk load, some deleted, others posted in their places and others changed, all keep their own
// values; after EmptyTable the table fills again.
TEST(MemTableBulk, ThousandsOfRecordsKeepTheirValuesThroughDeletesAndReuse)
{
    auto t = CreerSalaries();
    t->EmptyTable();
    t->AddIndex("CODE", "SAL_CODE", ixPrimary | ixUnique);
    t->SetIndexName("CODE");
    std::map<QString, std::pair<QString, int64_t>> attendus;
    const auto poster = [&](const QString& code, const QString& nom, int64_t salaire) {
        t->Append();
        t->FieldByName("SAL_CODE")->SetAsString(code);
        t->FieldByName("SAL_NOM")->SetAsString(nom);
        t->FieldByName("SALAIRE")->SetAsCurrency(Currency::FromRaw(salaire));
        t->Post();
        attendus[code] = {nom, salaire};
    };
    for (int i = 0; i < 1500; ++i)
        poster(QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Nom %1").arg(i), i);
    t->BeginBulkLoad();
    for (int i = 0; i < 1500; ++i) {
        const QString code = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        std::vector<TFieldValue> v = Valeurs(code, QStringLiteral("Lot %1").arg(i), 7 * i);
        t->AppendRecord(v);
        attendus[code] = {QStringLiteral("Lot %1").arg(i), 7 * i};
    }
    t->EndBulkLoad();
    for (int i = 0; i < 3000; i += 3) {
        const QString code = i < 1500 ? QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0'))
                                      : QStringLiteral("B%1").arg(i - 1500, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(t->FindKey({Variant(code)})) << code.toStdString();
        t->Delete();
        attendus.erase(code);
    }
    for (int i = 0; i < 1200; ++i)
        poster(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Place %1").arg(i), -i);
    for (int i = 1; i < 1500; i += 3) {
        const QString code = QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(t->FindKey({Variant(code)})) << code.toStdString();
        t->Edit();
        t->FieldByName("SAL_NOM")->SetAsString(QStringLiteral("Changé %1").arg(i));
        t->Post();
        attendus[code].first = QStringLiteral("Changé %1").arg(i);
    }
    ASSERT_EQ(t->RecordCount(), int(attendus.size()));
    auto it = attendus.begin();
    for (t->First(); !t->Eof(); t->Next(), ++it) {
        ASSERT_EQ(t->FieldByName("SAL_CODE")->AsString(), it->first);
        EXPECT_EQ(t->FieldByName("SAL_NOM")->AsString(), it->second.first) << it->first.toStdString();
        EXPECT_EQ(t->FieldByName("SALAIRE")->AsCurrency(), Currency::FromRaw(it->second.second)) << it->first.toStdString();
    }
    t->EmptyTable();
    EXPECT_EQ(t->RecordCount(), 0);
    attendus.clear();
    poster(QStringLiteral("D00001"), QStringLiteral("Après"), 1);
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("D00001"))}));
    EXPECT_EQ(t->FieldByName("SAL_NOM")->AsString(), QStringLiteral("Après"));
}

// A bulk load after the natural order was reshaped (a record inserted before another, one
// deleted): the new records follow every other one in the order they were stored, whether the
// row order is the only tree (built from the trees held) or named indexes are built with it
// (built from every record's keys); the tree then takes further inserts and deletes.
struct CasOrdreNaturel {
    std::string Nom;
    bool IndexNomme;   // a unique index on the code built along the row order
};
KWE_CAS_NOMME(CasOrdreNaturel, Nom)

class MemTableBulkOrdreNaturel : public ::testing::TestWithParam<CasOrdreNaturel> {};

TEST_P(MemTableBulkOrdreNaturel, NewRecordsFollowTheReshapedOrder)
{
    auto t = CreerSalaries();
    if (GetParam().IndexNomme)
        t->AddIndex("CODE", "SAL_CODE", ixPrimary | ixUnique);
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S003"), 0));
    t->Insert();   // before S003
    t->FieldByName("SAL_CODE")->SetAsString(QStringLiteral("S000"));
    t->Post();
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S004"), 0));
    t->Delete();
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S002,S000,S003,S005"));
    t->BeginBulkLoad();
    for (const char* code : {"S009", "S007", "S008"}) {
        std::vector<TFieldValue> v = Valeurs(QString::fromLatin1(code), QStringLiteral("Lot"));
        t->AppendRecord(v);
    }
    t->EndBulkLoad();
    EXPECT_EQ(Codes(*t), QStringLiteral("S001,S002,S000,S003,S005,S009,S007,S008"));
    // Positions read through the tree's counts, from both ends.
    t->Last();
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), QStringLiteral("S008"));
    EXPECT_EQ(t->RecNo(), 8);
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S009"), 0));
    EXPECT_EQ(t->RecNo(), 6);
    t->Insert();   // before S009, in the built tree
    t->FieldByName("SAL_CODE")->SetAsString(QStringLiteral("S006"));
    t->Post();
    ASSERT_TRUE(t->Locate("SAL_CODE", Variant("S001"), 0));
    t->Delete();
    EXPECT_EQ(Codes(*t), QStringLiteral("S002,S000,S003,S005,S006,S009,S007,S008"));
    if (GetParam().IndexNomme) {
        t->SetIndexName("CODE");
        EXPECT_EQ(Codes(*t), QStringLiteral("S000,S002,S003,S005,S006,S007,S008,S009"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, MemTableBulkOrdreNaturel,
                         ::testing::Values(CasOrdreNaturel{"OrdreDesLignesSeul", false},
                                           CasOrdreNaturel{"AvecIndexUnique", true}),
                         kwetest::NomDuCas());
