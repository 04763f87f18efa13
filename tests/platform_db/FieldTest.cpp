// Fields: the As... conversions, null distinct from empty, texts, sizes and field events.
#include "MemTableFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/FormatSettings.h"
#include <gtest/gtest.h>
#include <vector>

using namespace dbtest;

namespace {

// Checks what fields give back once texts, numbers, amounts and variants are written to them, and
// how a dataset finds and orders its fields. Writes follow one path: the dataset is put in edit or
// insert state, the field converts and validates the value, and Post keeps it or Cancel drops it.
// The text cases run that path once for each kind of field, while the single tests look at nulls,
// refusals, events and defaults. The last tests repeat name and position changes on lists of
// different lengths, since lookups must stay right after each change.
struct TextCase {
    const char* Name;
    TFieldType Type;
    const char* Typed;      // text given to SetText
    const char* AsString;   // expected AsString afterwards
    const char* Display;    // expected DisplayText
};
KWE_CAS_NOMME(TextCase, Name)

// French settings: "," decimals, dd/mm/yyyy dates, "Vrai"/"Faux".
const TextCase KTextCases[] = {
    {"IntegerKeepsDigits", ftInteger, "42", "42", "42"},
    {"NegativeSmallint", ftSmallint, "-7", "-7", "-7"},
    {"FloatWithComma", ftFloat, "12,5", "12,5", "12,5"},
    {"CurrencyShownWithSymbol", ftCurrency, "1234,5", "1234,5", "1\u00a0234,50 €"},
    {"BooleanFrenchTrue", ftBoolean, "Vrai", "Vrai", "Vrai"},
    {"BooleanFrenchFalse", ftBoolean, "faux", "Faux", "Faux"},
    {"DateFrenchOrder", ftDate, "03/01/2001", "03/01/2001", "03/01/2001"},
    {"StringCutToSize", ftString, "ABCDEFGHIJ", "ABCDEF", "ABCDEF"},
    {"MemoShownAsMarker", ftMemo, "ligne 1\r\nligne 2", "ligne 1\r\nligne 2", "(MEMO)"},
};

class FieldText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldText, SetTextThenRead)
{
    const TextCase& c = GetParam();
    TKWEMemTable t;
    // The size counts for the string case alone: with 6, the ten letters typed as "ABCDEFGHIJ"
    // read back as "ABCDEF".
    t.FieldDefs().Add("F", c.Type, c.Type == ftString ? 6 : 0);
    t.Open();
    t.Append();
    TField* f = t.FieldByName("F");
    // The texts are decoded as UTF-8 because the currency case holds a no-break space and a euro
    // sign.
    f->SetText(QString::fromUtf8(c.Typed));
    t.Post();
    EXPECT_EQ(f->AsString(), QString::fromUtf8(c.AsString));
    EXPECT_EQ(f->DisplayText(), QString::fromUtf8(c.Display));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, FieldText, ::testing::ValuesIn(KTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Field, NullIsDistinctFromEmpty)
{
    TKWEMemTable t;
    t.FieldDefs().Add("TXT", ftString, 10);
    t.FieldDefs().Add("NUM", ftInteger);
    t.Open();
    t.Append();
    TField* txt = t.FieldByName("txt");   // names ignore case
    EXPECT_TRUE(txt->IsNull());
    // Writing an empty string gives the field a value, so it stops being null, and Post keeps that
    // difference.
    txt->SetAsString("");
    EXPECT_FALSE(txt->IsNull());
    EXPECT_EQ(txt->AsString(), QString());
    t.FieldByName("NUM")->SetText("");   // an empty text clears a number
    t.Post();
    EXPECT_FALSE(txt->IsNull());
    EXPECT_TRUE(t.FieldByName("NUM")->IsNull());
    EXPECT_TRUE(t.FieldByName("NUM")->Value().IsNull());
    // A null number reads as 0, so IsNull is what tells it from a stored 0.
    EXPECT_EQ(t.FieldByName("NUM")->AsInteger(), 0);
}

TEST(Field, CurrencyKeepsExactAmounts)
{
    auto t = CreerSalaries();
    TField* sal = t->FieldByName("SALAIRE");
    // The raw amount counts ten-thousandths: 25005000 / 10000 = 2500.5.
    EXPECT_EQ(sal->AsCurrency(), Currency::FromRaw(25005000));   // 2500,50
    t->Edit();
    sal->SetAsCurrency(Currency::FromRaw(1) + Currency::FromRaw(2));   // 0,0003
    t->Post();
    EXPECT_EQ(sal->AsCurrency().Raw(), 3);
    EXPECT_EQ(sal->AsString(), QStringLiteral("0,0003"));
    // The variant carries the Currency type, so an amount read through Value is not turned into a
    // floating-point number.
    EXPECT_EQ(sal->Value().Type(), TVarType::Currency);
}

TEST(Field, ConversionsBetweenKinds)
{
    auto t = CreerSalaries();
    EXPECT_EQ(t->FieldByName("AGE")->AsString(), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(t->FieldByName("AGE")->AsFloat(), 40.0);
    EXPECT_EQ(t->FieldByName("ACTIF")->AsString(), QStringLiteral("Vrai"));
    EXPECT_EQ(t->FieldByName("ACTIF")->AsInteger(), 1);
    EXPECT_EQ(t->FieldByName("DATE_ENT")->AsDateTime(), EncodeDate(2010, 2, 1));
    // Some pairs of kinds have no conversion: a date read as a boolean throws instead of giving a
    // default.
    EXPECT_THROW(t->FieldByName("DATE_ENT")->AsBoolean(), EDatabaseError);
    t->Edit();
    // The refused text leaves the dataset in edit state: the next write succeeds without another
    // Edit.
    EXPECT_THROW(t->FieldByName("AGE")->SetAsString("douze"), EConvertError);
    t->FieldByName("AGE")->SetAsVariant(Variant(QStringLiteral("41")));
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 41);
    // While the edit is pending, OldValue still gives the 40 read before it, and Cancel brings
    // that value back.
    EXPECT_EQ(t->FieldByName("AGE")->OldValue().ToInt(), 40);
    t->Cancel();
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 40);
}

TEST(Field, WritesNeedEditStateAndWritableField)
{
    auto t = CreerSalaries();
    // The table is open but not being edited, so the write is refused although the field is
    // writable.
    EXPECT_THROW(t->FieldByName("SAL_NOM")->SetAsString("X"), EDatabaseError);
    t->FieldByName("SAL_NOM")->SetReadOnly(true);
    t->Edit();
    // The edit state is not enough either: the read-only field refuses the same write.
    EXPECT_THROW(t->FieldByName("SAL_NOM")->SetAsString("X"), EDatabaseError);
    t->Cancel();
    // FieldByName throws on an unknown name, while FindField returns null and leaves the check to
    // the caller.
    EXPECT_THROW(t->FieldByName("INCONNU"), EDatabaseError);
    EXPECT_EQ(t->FindField("INCONNU"), nullptr);
}

TEST(Field, EventsGetSetTextValidateChange)
{
    auto t = CreerSalaries();
    TField* nom = t->FieldByName("SAL_NOM");
    QStringList log;
    nom->OnGetText = [](TField& f, QString& text, bool display) {
        text = display ? f.AsString().toUpper() : f.AsString();
    };
    // Text typed by the user passes here first; the SetAsString call then runs the validation, the
    // write and the change event, in that order.
    nom->OnSetText = [](TField& f, const QString& text) { f.SetAsString(text.trimmed()); };
    nom->OnValidate = [&](TField& f) {
        log << QStringLiteral("validate:") + f.AsString();   // reads the value being written
        if (f.AsString().isEmpty())
            throw EDatabaseError(QStringLiteral("Nom obligatoire"));
    };
    nom->OnChange = [&](TField& f) { log << QStringLiteral("change:") + f.AsString(); };
    EXPECT_EQ(nom->DisplayText(), QStringLiteral("DUPONT"));
    EXPECT_EQ(nom->Text(), QStringLiteral("Dupont"));
    t->Edit();
    nom->SetText("  Dupond  ");
    // Trimmed to an empty text, it reaches OnValidate, which throws: the log gains "validate:" but
    // no "change:" entry.
    EXPECT_THROW(nom->SetText("   "), EDatabaseError);
    EXPECT_EQ(nom->AsString(), QStringLiteral("Dupond"));   // the refused value was not written
    EXPECT_EQ(log, (QStringList{"validate:Dupond", "change:Dupond", "validate:"}));
}

TEST(Field, DefaultExpressionAndRequired)
{
    TKWEMemTable t;
    // The last argument makes the field required, which is checked at Post and not at Append.
    t.FieldDefs().Add("CODE", ftString, 6, true);
    t.FieldDefs().Add("TAUX", ftFloat);
    t.FieldDefs().Add("ACTIF", ftBoolean);
    t.Open();
    // Fields made from the definitions at open; their properties may be set while open.
    t.FieldByName("TAUX")->SetDefaultExpression("12.5");
    t.FieldByName("ACTIF")->SetDefaultExpression("TRUE");
    // Append fills the new record from the default expressions. They take a decimal point, "12.5",
    // where typed text takes a comma.
    t.Append();
    EXPECT_DOUBLE_EQ(t.FieldByName("TAUX")->AsFloat(), 12.5);
    EXPECT_TRUE(t.FieldByName("ACTIF")->AsBoolean());
    EXPECT_THROW(t.Post(), EDatabaseError);   // CODE is required
    // The failed Post keeps the new record in insert state, so the missing code can be filled in
    // and Post called again.
    EXPECT_EQ(t.State(), dsInsert);
    t.FieldByName("CODE")->SetAsString("A");
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);
}

}   // namespace

namespace {

class FieldNames : public ::testing::TestWithParam<int> {};

// Names are found ignoring case whatever the number of fields (a few are compared in place,
// many through an index), and the index follows renames, removals and duplicates refused.
TEST_P(FieldNames, FieldsFoundIgnoringCaseThroughChanges)
{
    // With 3 fields the names run from Col_0é to Col_2é, so the one numbered count is absent.
    const int count = GetParam();
    TKWEMemTable t;
    for (int i = 0; i < count; ++i)
        t.AddField(QStringLiteral("Col_%1é").arg(i), ftInteger);
    // Both the ASCII letters and the accented one change case, so the comparison cannot stop at
    // ASCII.
    TField* last = t.FindField(QStringLiteral("cOL_%1É").arg(count - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->FieldName(), QStringLiteral("Col_%1é").arg(count - 1));
    // A trailing space is part of the name: nothing is trimmed before the search.
    EXPECT_EQ(t.FindField(QStringLiteral("Col_%1é ").arg(count - 1)), nullptr);
    EXPECT_EQ(t.FindField(QStringLiteral("Col_%1é").arg(count)), nullptr);

    last->SetFieldName(QStringLiteral("Dernier"));
    EXPECT_EQ(t.FindField(QStringLiteral("col_%1é").arg(count - 1)), nullptr);
    EXPECT_EQ(t.FindField(QStringLiteral("DERNIER")), last);
    // A rename is refused when another field already has the name in a different case.
    EXPECT_THROW(t.FieldByName(QStringLiteral("COL_0É"))->SetFieldName(QStringLiteral("dernier")), EDatabaseError);
    EXPECT_THROW(t.AddField(QStringLiteral("col_0É"), ftString, 5), EDatabaseError);
    t.Fields().Remove(t.FieldByName(QStringLiteral("col_0é")));
    EXPECT_EQ(t.FindField(QStringLiteral("Col_0é")), nullptr);
    // Removing the field freed its name, so it can be added again, and the count returns to its
    // first value.
    EXPECT_NE(t.AddField(QStringLiteral("COL_0É"), ftString, 5), nullptr);
    EXPECT_EQ(t.Fields().Count(), count);
}

// Each field answers its display position through additions, removals and moves, and a field
// is no member of another dataset's list.
TEST_P(FieldNames, PositionsFollowRemovalsAndMoves)
{
    const int count = GetParam();
    TKWEMemTable t;
    std::vector<TField*> attendu;
    for (int i = 0; i < count; ++i)
        attendu.push_back(t.AddField(QStringLiteral("P%1").arg(i), ftInteger));
    // Compares the list with the expected order in three ways: by position, by each field's own
    // index and by IndexOf. A failed ASSERT leaves this lambda alone; the test goes on to its next
    // step.
    auto verifier = [&](const char* etape) {
        ASSERT_EQ(t.Fields().Count(), int(attendu.size())) << etape;
        for (size_t i = 0; i < attendu.size(); ++i) {
            ASSERT_EQ(t.Fields()[int(i)], attendu[i]) << etape << " " << i;
            ASSERT_EQ(attendu[i]->Index(), int(i)) << etape << " " << i;
            ASSERT_EQ(t.Fields().IndexOf(attendu[i]), int(i)) << etape << " " << i;
        }
    };
    verifier("added");
    const auto retirer = [&](size_t i) {
        TField* f = attendu[i];
        attendu.erase(attendu.begin() + long(i));
        t.Fields().Remove(f);
    };
    // The target is the position the field has once moved: it is taken out first, then inserted at
    // that index.
    const auto deplacer = [&](size_t de, size_t vers) {
        TField* f = attendu[de];
        attendu.erase(attendu.begin() + long(de));
        attendu.insert(attendu.begin() + long(vers), f);
        t.Fields().Move(f, int(vers));
    };
    retirer(0);
    verifier("first removed");
    retirer(attendu.size() / 2);
    verifier("middle removed");
    deplacer(attendu.size() - 1, 0);
    verifier("last moved first");
    deplacer(0, attendu.size() - 1);
    verifier("first moved last");
    // Starting from 3 fields, two removals leave a single one, which has no inside to move
    // through.
    if (attendu.size() > 2) {
        deplacer(1, attendu.size() - 2);
        verifier("moved forward inside");
        deplacer(attendu.size() - 2, 1);
        verifier("moved back inside");
    }
    attendu.push_back(t.AddField(QStringLiteral("Ajout"), ftString, 5));
    verifier("added after changes");
    retirer(attendu.size() - 1);
    verifier("last removed");
    // Out-of-range moves change nothing.
    t.Fields().Move(attendu[0], int(attendu.size()));
    t.Fields().Move(attendu[0], -1);
    verifier("refused moves");

    // The first list also has a P1 at position 0 by now, so neither the name nor the index alone
    // tells the two fields apart.
    TKWEMemTable autre;
    TField* etranger = autre.AddField(QStringLiteral("P1"), ftInteger);
    EXPECT_EQ(etranger->Index(), 0);
    EXPECT_EQ(t.Fields().IndexOf(etranger), -1);
    EXPECT_EQ(t.Fields().IndexOf(nullptr), -1);
    t.Fields().Clear();
    EXPECT_EQ(t.Fields().Count(), 0);
    EXPECT_EQ(autre.Fields().IndexOf(etranger), 0);
}

TEST_P(FieldNames, DefinitionsFoundIgnoringCaseThroughChanges)
{
    const int count = GetParam();
    TFieldDefs d;
    for (int i = 0; i < count; ++i)
        d.Add(QStringLiteral("Col_%1é").arg(i), ftInteger);
    EXPECT_EQ(d.IndexOf(QStringLiteral("COL_%1É").arg(count - 1)), count - 1);
    EXPECT_EQ(d.IndexOf(QStringLiteral("col_%1é").arg(count)), -1);
    // The definitions after the deleted one move down a place: Col_1é goes from 1 to 0.
    d.Delete(0);
    EXPECT_EQ(d.IndexOf(QStringLiteral("Col_1é")), 0);
    EXPECT_EQ(d.IndexOf(QStringLiteral("Col_0é")), -1);
    EXPECT_THROW(d.Add(QStringLiteral("COL_1É"), ftInteger), EDatabaseError);
    // The name is assigned on the item and not through a call on the list, yet the lookups that
    // follow must find the new name and no longer the old one.
    d.Items(0).Name = QStringLiteral("Premier");
    EXPECT_EQ(d.IndexOf(QStringLiteral("premier")), 0);
    EXPECT_EQ(d.IndexOf(QStringLiteral("Col_1é")), -1);
    d.Clear();
    EXPECT_EQ(d.IndexOf(QStringLiteral("premier")), -1);
}

INSTANTIATE_TEST_SUITE_P(Counts, FieldNames, ::testing::Values(3, 40, 4000),
                         [](const auto& info) { return std::to_string(info.param) + "Fields"; });

}   // namespace
