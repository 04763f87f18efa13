// Indexes on one integer column built over records already held (enabling the indexes, adding an
// index, choosing a non-unique one): the order must be the one that the trees kept up to date at
// each post give, with equal keys in natural order, negative and extreme values, descending keys,
// and a null that sends the build back to the comparison of keys.
#include "platform/db/KWEMemTable.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

struct CasCleEntiere {
    const char* Nom;
    std::vector<std::optional<int64_t>> Nums;   // appended in this order; nullopt: null
    int InsererAvant;                           // rows appended first, then the others inserted before
                                                // the first row (natural order unlike the positions); -1: none
};
KWE_CAS_NOMME(CasCleEntiere, Nom)

constexpr int64_t KMinCleEntiere = std::numeric_limits<int64_t>::min();
constexpr int64_t KMaxCleEntiere = std::numeric_limits<int64_t>::max();

const CasCleEntiere KCasCleEntiere[] = {
    {"deja_croissant", {1, 2, 3, 4, 5, 6}, -1},
    {"decroissant", {9, 7, 5, 3, 1, -1}, -1},
    {"egaux_et_melanges", {3, 1, 3, 2, 1, 3, 2, 0, 3}, -1},
    {"negatifs_et_extremes", {0, -1, KMaxCleEntiere, KMinCleEntiere, 1, -256, 255, 256, KMinCleEntiere + 1, KMaxCleEntiere - 1, -65536, 65535}, -1},
    {"octets_hauts_seulement", {int64_t(5) << 40, int64_t(3) << 40, int64_t(5) << 40, int64_t(1) << 56, -(int64_t(1) << 48)}, -1},
    {"plusieurs_octets", {256, 1, 257, 2, 65536, 255, 65535, 1 << 24, 256}, -1},
    {"ecart_juste_sous_2p32", {-7, int64_t(UINT32_MAX) - 7, 0, int64_t(UINT32_MAX) - 8, -7, 1 << 24, (1 << 24) + 1}, -1},
    {"ecart_2p32", {-7, int64_t(UINT32_MAX) - 6, 0, -7, 3}, -1},
    {"egaux_inseres_avant", {4, 2, 4, 1, 4, 2, 4}, 3},
    {"un_nul", {3, std::nullopt, 1, 2, std::nullopt, 1}, -1},
};

const char* const KCodesCleEntiere[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};

void AjouterLigneCleEntiere(TKWEMemTable& t, bool inserer, const char* code, const std::optional<int64_t>& num)
{
    if (inserer) {
        t.SetIndexName(QString());
        t.First();
        t.Insert();
    } else
        t.Append();
    t.FieldByName("CODE")->SetAsString(QString::fromLatin1(code));
    if (num)
        t.FieldByName("NUM")->SetAsLargeInt(*num);
    t.Post();
}

// "KeyUp" and "KeyDown" are added before the records (trees kept at each post) or after them
// (trees built over the records held when first chosen).
std::unique_ptr<TKWEMemTable> ChargerCleEntiere(const CasCleEntiere& cas, bool indexAvant, bool inserer = true)
{
    auto t = std::make_unique<TKWEMemTable>();
    t->FieldDefs().Add("CODE", ftString, 4);
    t->FieldDefs().Add("NUM", ftLargeint);
    const auto ajouterIndex = [&] {
        t->AddIndex("KeyUp", "NUM", 0);
        t->AddIndex("KeyDown", "NUM", ixDescending);
    };
    t->Open();
    if (indexAvant) {
        // Chosen once while the table is empty: each tree is then kept up to date at each post.
        ajouterIndex();
        t->SetIndexName("KeyUp");
        t->SetIndexName("KeyDown");
    }
    for (size_t r = 0; r < cas.Nums.size(); ++r)
        AjouterLigneCleEntiere(*t, inserer && cas.InsererAvant >= 0 && int(r) >= cas.InsererAvant, KCodesCleEntiere[r],
                               cas.Nums[r]);
    if (!indexAvant)
        ajouterIndex();
    return t;
}

QString CodesCleEntiere(TKWEMemTable& t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName("CODE")->AsString();
    return out.join(u',');
}

class MemTableCleEntiere : public ::testing::TestWithParam<CasCleEntiere> {};

TEST_P(MemTableCleEntiere, BuiltIndexOrdersAsTheTreeKeptAtEachPost)
{
    auto tenu = ChargerCleEntiere(GetParam(), true);
    auto construit = ChargerCleEntiere(GetParam(), false);
    for (const char* index : {"", "KeyUp", "KeyDown"}) {
        tenu->SetIndexName(QString::fromLatin1(index));
        construit->SetIndexName(QString::fromLatin1(index));
        EXPECT_EQ(CodesCleEntiere(*construit), CodesCleEntiere(*tenu)) << index;
    }
    // Enabling the indexes again builds every tree at once.
    construit->SetIndexName("KeyDown");
    construit->SetEnableIndexes(false);
    construit->SetEnableIndexes(true);
    EXPECT_EQ(CodesCleEntiere(*construit), CodesCleEntiere(*tenu));
}

// The same values appended in a bulk load: the trees are built at its end.
TEST_P(MemTableCleEntiere, BulkLoadOrdersAsTheTreeKeptAtEachPost)
{
    auto tenu = ChargerCleEntiere(GetParam(), true, false);
    TKWEMemTable enBloc;
    enBloc.FieldDefs().Add("CODE", ftString, 4);
    enBloc.FieldDefs().Add("NUM", ftLargeint);
    enBloc.Open();
    enBloc.AddIndex("KeyUp", "NUM", 0);
    enBloc.AddIndex("KeyDown", "NUM", ixDescending);
    enBloc.SetIndexName("KeyDown");
    enBloc.BeginBulkLoad();
    for (size_t r = 0; r < GetParam().Nums.size(); ++r) {
        std::vector<TFieldValue> v(2);
        v[0] = QString::fromLatin1(KCodesCleEntiere[r]);
        if (GetParam().Nums[r])
            v[1] = *GetParam().Nums[r];
        enBloc.AppendRecord(v);
    }
    enBloc.EndBulkLoad();
    for (const char* index : {"KeyDown", "KeyUp", ""}) {
        tenu->SetIndexName(QString::fromLatin1(index));
        enBloc.SetIndexName(QString::fromLatin1(index));
        EXPECT_EQ(CodesCleEntiere(enBloc), CodesCleEntiere(*tenu)) << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, MemTableCleEntiere, ::testing::ValuesIn(KCasCleEntiere),
                         [](const ::testing::TestParamInfo<CasCleEntiere>& i) { return std::string(i.param.Nom); });

}   // namespace
