// Where the cursor stands after Post on the in-memory table: on the posted record wherever the
// current order puts it (insertion order, an index, a record added in the middle), and, when a
// filter hides the posted record, on the place the cursor had.
#include "MemTableFixture.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

enum class OperationApresPost { Append, Insert, Edit };

struct CurseurApresPostCas {
    const char* Nom;
    const char* Index;     // "" : insertion order
    const char* Filtre;    // "" : no filter
    int RecNoAvant;        // where the cursor is before the operation
    OperationApresPost Operation;
    const char* Code;      // code given to the new record (kept by an edit when empty)
    const char* NomSal;    // name given to the record
    int Age;
    const char* CodeAttendu;     // record under the cursor after Post
    const char* OrdreAttendu;    // visible records after Post
};
KWE_CAS_NOMME(CurseurApresPostCas, Nom)

const CurseurApresPostCas KCurseurApresPostCas[] = {
    {"AppendInInsertionOrder", "", "", 2, OperationApresPost::Append, "S006", "Petit", 30, "S006",
     "S001,S002,S003,S004,S005,S006"},
    {"InsertInTheMiddle", "", "", 3, OperationApresPost::Insert, "S006", "Petit", 30, "S006",
     "S001,S002,S006,S003,S004,S005"},
    {"InsertOnTheFirst", "", "", 1, OperationApresPost::Insert, "S006", "Petit", 30, "S006",
     "S006,S001,S002,S003,S004,S005"},
    {"AppendSortedFirstByTheIndex", "NOM", "", 5, OperationApresPost::Append, "S006", "Aaron", 30, "S006",
     "S006,S005,S001,S003,S002,S004"},
    {"AppendSortedInTheMiddleByTheIndex", "NOM", "", 1, OperationApresPost::Append, "S006", "Dupond", 30,
     "S006", "S005,S006,S001,S003,S002,S004"},
    {"AppendSortedWhereTheCursorIs", "NOM", "", 2, OperationApresPost::Append, "S006", "Cesar", 30, "S006",
     "S005,S006,S001,S003,S002,S004"},
    {"InsertSortedLastByTheIndex", "NOM", "", 2, OperationApresPost::Insert, "S006", "Zola", 30, "S006",
     "S005,S001,S003,S002,S004,S006"},
    {"EditMovesTheRecordByTheIndex", "NOM", "", 1, OperationApresPost::Edit, "", "Zola", 30, "S005",
     "S001,S003,S002,S004,S005"},
    {"EditKeepsItsPlace", "NOM", "", 3, OperationApresPost::Edit, "", "dupuis", 29, "S003",
     "S005,S001,S003,S002,S004"},
    {"AppendPassingTheFilter", "AGE", "AGE > 30", 1, OperationApresPost::Append, "S006", "Petit", 45,
     "S006", "S002,S001,S006,S004"},
    {"AppendHiddenByTheFilter", "AGE", "AGE > 30", 2, OperationApresPost::Append, "S006", "Petit", 10,
     "S001", "S002,S001,S004"},
    {"EditHiddenByTheFilter", "AGE", "AGE > 30", 2, OperationApresPost::Edit, "", "Dupont", 12, "S004",
     "S002,S004"},
};

class MemTableCurseurApresPost : public ::testing::TestWithParam<CurseurApresPostCas> {};

TEST_P(MemTableCurseurApresPost, StandsOnThePostedRecord)
{
    const CurseurApresPostCas& c = GetParam();
    auto t = CreerSalaries();
    t->AddIndex("NOM", "SAL_NOM", ixCaseInsensitive);
    t->AddIndex("AGE", "AGE");
    if (*c.Index)
        t->SetIndexName(QString::fromLatin1(c.Index));
    if (*c.Filtre) {
        t->SetFilter(QString::fromLatin1(c.Filtre));
        t->SetFiltered(true);
    }
    t->SetRecNo(c.RecNoAvant);
    int apresPost = 0;
    t->AfterPost = [&](TDataSet&) { ++apresPost; };
    switch (c.Operation) {
    case OperationApresPost::Append: t->Append(); break;
    case OperationApresPost::Insert: t->Insert(); break;
    case OperationApresPost::Edit: t->Edit(); break;
    }
    if (*c.Code)
        t->FieldByName("SAL_CODE")->SetAsString(QString::fromLatin1(c.Code));
    t->FieldByName("SAL_NOM")->SetAsString(QString::fromLatin1(c.NomSal));
    t->FieldByName("AGE")->SetAsInteger(c.Age);
    t->Post();

    EXPECT_EQ(apresPost, 1);
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_FALSE(t->Bof());
    EXPECT_FALSE(t->Eof());
    const QString ordre = Codes(*t);
    EXPECT_EQ(ordre, QString::fromLatin1(c.OrdreAttendu));
    const QString code = t->FieldByName("SAL_CODE")->AsString();
    EXPECT_EQ(code, QString::fromLatin1(c.CodeAttendu));
    EXPECT_EQ(t->RecNo(), ordre.split(QLatin1Char(',')).indexOf(code) + 1);
    // The bookmark taken there brings the cursor back to the same record.
    const TBookmark marque = t->GetBookmark();
    t->First();
    t->GotoBookmark(marque);
    EXPECT_EQ(t->FieldByName("SAL_CODE")->AsString(), code);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemTableCurseurApresPost, ::testing::ValuesIn(KCurseurApresPostCas),
                         [](const auto& info) { return std::string(info.param.Nom); });

} // namespace
