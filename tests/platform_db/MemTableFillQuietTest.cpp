// A record appended by a fill that nothing watches (no data source, no calculated field) takes
// its fields' values straight into its buffer: each setter must store the same value, of the same
// kind, and refuse the same values, as when a data source listens and every value goes through
// the dataset's field change; a field with OnValidate or OnChange, or read-only, keeps its steps.
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace {

// Each case runs on two tables, one with no data source and one with a listening source. No
// expected value is held here: what the listening table stores is the reference, and only Refuse
// is stated outright and checked against both runs. Affecter is therefore called twice, on the
// VALEUR field of a record being inserted, and must give the same result each time, with no state
// kept between calls.
struct CasRemplissageDirect {
    const char* Nom;
    TFieldType Type;
    // Passed to AddField as the field's size. It matters for the text cases: "texte_coupe" gives
    // 4, so the eight characters of "abcdefgh" do not fit; types without a size pass 0.
    int Taille;
    std::function<void(TField&)> Affecter;
    bool Refuse;   // the setter raises
};
KWE_CAS_NOMME(CasRemplissageDirect, Nom)

const CasRemplissageDirect KCasRemplissageDirect[] = {
    {"texte", ftString, 10, [](TField& f) { f.SetAsString("abc  "); }, false},
    {"texte_coupe", ftString, 4, [](TField& f) { f.SetAsString("abcdefgh"); }, false},
    {"texte_depuis_entier", ftString, 10, [](TField& f) { f.SetAsLargeInt(-42); }, false},
    {"texte_depuis_reel", ftString, 20, [](TField& f) { f.SetAsFloat(1.25); }, false},
    {"memo", ftWideMemo, 0, [](TField& f) { f.SetAsString(QString(300, u'é')); }, false},
    {"entier", ftInteger, 0, [](TField& f) { f.SetAsLargeInt(std::numeric_limits<int32_t>::min()); }, false},
    {"entier_hors_plage", ftInteger, 0, [](TField& f) { f.SetAsLargeInt(int64_t(1) << 40); }, true},
    {"entier_depuis_texte", ftSmallint, 0, [](TField& f) { f.SetAsString(" 123 "); }, false},
    {"entier_texte_vide", ftInteger, 0, [](TField& f) { f.SetAsString("  "); }, false},
    {"entier_long", ftLargeint, 0, [](TField& f) { f.SetAsLargeInt(std::numeric_limits<int64_t>::max()); }, false},
    {"reel", ftFloat, 0, [](TField& f) { f.SetAsFloat(-0.1); }, false},
    {"reel_depuis_entier", ftFloat, 0, [](TField& f) { f.SetAsLargeInt(7); }, false},
    {"montant_le_plus_grand", ftCurrency, 0,
     [](TField& f) { f.SetAsCurrency(Currency::FromRaw(std::numeric_limits<int64_t>::max())); }, false},
    {"montant_depuis_reel", ftCurrency, 0, [](TField& f) { f.SetAsFloat(12.34565); }, false},
    {"booleen", ftBoolean, 0, [](TField& f) { f.SetAsBoolean(true); }, false},
    {"booleen_depuis_entier", ftBoolean, 0, [](TField& f) { f.SetAsLargeInt(5); }, false},
    {"booleen_depuis_reel", ftBoolean, 0, [](TField& f) { f.SetAsFloat(1.0); }, true},
    {"date_nulle", ftDate, 0, [](TField& f) { f.SetAsDateTime(0); }, false},
    {"date_avec_heure", ftDate, 0, [](TField& f) { f.SetAsDateTime(EncodeDate(1899, 12, 30) + 0.75); }, false},
    {"date_heure_max", ftDateTime, 0, [](TField& f) { f.SetAsDateTime(EncodeDate(9999, 12, 31) + 0.5); }, false},
    {"heure", ftTime, 0, [](TField& f) { f.SetAsDateTime(EncodeDate(2024, 2, 29) + 0.25); }, false},
    {"octets", ftBlob, 0, [](TField& f) { f.SetAsBytes(QByteArray("\x00\x01\xff", 3)); }, false},
    {"nul", ftInteger, 0, [](TField& f) { f.Clear(); }, false},
};

// CODE, then the field of the case; with a data source listening when asked.
struct TRemplissageDirect {
    TKWEMemTable Table;
    // Declared after Table so that it is destroyed first, while the table it may be linked to
    // still exists.
    TDataSource Source;
    explicit TRemplissageDirect(const CasRemplissageDirect& cas, bool ecoute)
    {
        Table.AddField("CODE", ftString, 4);
        Table.AddField("VALEUR", cas.Type, cas.Taille);
        Table.Open();
        // This link is the only difference between the two tables of a case, so a difference in
        // the stored values comes from the path the setter took.
        if (ecoute)
            Source.SetDataSet(&Table);
    }
    // Appends one row in a fill; whether the setter raised.
    bool Remplir(const CasRemplissageDirect& cas)
    {
        bool refuse = false;
        Table.RunFill([&] {
            Table.Append();
            Table.FieldByName("CODE")->SetAsString("A");
            // Caught inside the fill so that a refused value does not skip Post: the row is stored
            // either way, and both tables have a record to compare.
            try {
                cas.Affecter(*Table.FieldByName("VALEUR"));
            } catch (const std::exception&) {
                refuse = true;
            }
            Table.Post();
        });
        return refuse;
    }
};

class MemTableRemplissageDirect : public ::testing::TestWithParam<CasRemplissageDirect> {};

TEST_P(MemTableRemplissageDirect, StoresWhatTheFieldChangeStores)
{
    const CasRemplissageDirect& cas = GetParam();
    TRemplissageDirect direct(cas, false), ecoute(cas, true);
    EXPECT_EQ(direct.Remplir(cas), cas.Refuse);
    EXPECT_EQ(ecoute.Remplir(cas), cas.Refuse);
    // Must stop the test on failure, since RecordValuesAt gives nullptr for a row that does not
    // exist and the lines below index its result.
    ASSERT_EQ(direct.Table.RecordCount(), 1);
    ASSERT_EQ(ecoute.Table.RecordCount(), 1);
    // Rows count from 1 but values from 0, in the order the fields were added: [0] is CODE, [1] is
    // VALEUR.
    const TFieldValue& v = direct.Table.RecordValuesAt(1)[1];
    const TFieldValue& attendu = ecoute.Table.RecordValuesAt(1)[1];
    // Compares the kind held before the value, so that an int64_t 7 stored where a double 7.0 is
    // expected is reported as such; the two texts printed below could look alike.
    EXPECT_EQ(v.index(), attendu.index());
    EXPECT_TRUE(v == attendu) << direct.Table.FieldByName("VALEUR")->AsString().toStdString() << " / "
                              << ecoute.Table.FieldByName("VALEUR")->AsString().toStdString();
    // CODE was set before the tested setter, so this shows that writing VALEUR, or refusing it,
    // left its neighbour intact.
    EXPECT_EQ(std::get<QString>(direct.Table.RecordValuesAt(1)[0]), QStringLiteral("A"));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// each Nom must keep to that.
INSTANTIATE_TEST_SUITE_P(Cas, MemTableRemplissageDirect, ::testing::ValuesIn(KCasRemplissageDirect),
                         [](const ::testing::TestParamInfo<CasRemplissageDirect>& i) { return std::string(i.param.Nom); });

// Without a data source, a field's OnValidate and OnChange still run for each value, and a
// read-only field still refuses its value.
TEST(MemTableRemplissageDirectEtapes, ValidationChangeAndReadOnlyKeepTheirSteps)
{
    TKWEMemTable t;
    t.AddField("CODE", ftString, 4);
    t.AddField("QTE", ftInteger);
    t.AddField("FIGE", ftInteger);
    t.Open();
    int validations = 0, changements = 0;
    QString vuALaValidation;
    t.FieldByName("CODE")->OnValidate = [&](TField& f) {
        ++validations;
        // Reads the field from within the handler, to show that the new value is already visible
        // during validation; the last record, i = 2, leaves "C2".
        vuALaValidation = f.AsString();
    };
    t.FieldByName("QTE")->OnChange = [&](TField&) { ++changements; };
    t.FieldByName("FIGE")->SetReadOnly(true);
    int refus = 0;
    t.RunFill([&] {
        for (int i = 0; i < 3; ++i) {
            t.Append();
            t.FieldByName("CODE")->SetAsString(QStringLiteral("C%1").arg(i));
            t.FieldByName("QTE")->SetAsInteger(i);
            // The refusal is caught for each record, so Post still runs and all three records are
            // stored with FIGE left null.
            try {
                t.FieldByName("FIGE")->SetAsInteger(i);
            } catch (const EDatabaseError&) {
                ++refus;
            }
            t.Post();
        }
    });
    EXPECT_EQ(validations, 3);
    EXPECT_EQ(vuALaValidation, QStringLiteral("C2"));
    EXPECT_EQ(changements, 3);
    EXPECT_EQ(refus, 3);
    ASSERT_EQ(t.RecordCount(), 3);
    // In the third record, i = 2: FIGE, at [2], stayed null after its refusal, while QTE, at [1],
    // took the 2.
    EXPECT_TRUE(IsNullValue(t.RecordValuesAt(3)[2]));
    EXPECT_EQ(std::get<int64_t>(t.RecordValuesAt(3)[1]), 2);
}

}   // namespace
