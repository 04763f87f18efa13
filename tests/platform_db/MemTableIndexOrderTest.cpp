// An index added over records already stored (the key index of a table just read) takes them in
// the order they were stored when that is its own order, and sorts them otherwise: either way the
// index lists them by key, equal keys in the natural order, and a unique index refuses a key that
// repeats. Each case loads keys, may change the table, adds an index, and compares the order it
// gives with the model sorted on its own.
#include "platform/db/KWEMemTable.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A key of the model: its value (none: null), and the ID of its record.
struct TCleModele {
    std::optional<int> Cle;
    int Id = 0;
};

struct CasOrdreIndex {
    const char* Nom;
    std::vector<std::optional<int>> Cles;   // in the order stored; the IDs are 1, 2, ...
    TIndexOptions Options;
    // Records removed after the load (their IDs).
    std::vector<int> Supprimes;
    // A record inserted in the natural order before the record of this ID (0: none), key 5.
    int InsereAvant = 0;
    bool Refuse = false;   // the unique index refuses a key that repeats
};
KWE_CAS_NOMME(CasOrdreIndex, Nom)

const CasOrdreIndex KCasOrdreIndex[] = {
    {"cles_croissantes_index_unique", {1, 2, 3, 5, 8, 13, 21}, ixUnique, {}, 0, false},
    {"cles_croissantes_avec_trous", {1, 2, 3, 5, 8, 13, 21}, ixUnique, {2, 5}, 0, false},
    {"cles_desordonnees", {4, 9, 1, 7, 3, 8}, ixUnique, {}, 0, false},
    {"derniere_cle_plus_petite", {2, 4, 6, 8, 10, 1}, ixUnique, {}, 0, false},
    {"cles_egales_index_non_unique", {1, 1, 2, 2, 2, 3}, 0, {}, 0, false},
    {"cles_egales_index_unique", {1, 2, 2, 3}, ixUnique, {}, 0, true},
    {"cles_nulles_en_tete", {std::nullopt, std::nullopt, 1, 2, 3}, 0, {}, 0, false},
    {"cle_nulle_apres_les_autres", {1, 2, std::nullopt}, 0, {}, 0, false},
    {"index_descendant_sur_cles_croissantes", {1, 2, 3, 4}, ixDescending, {}, 0, false},
    {"index_descendant_sur_cles_decroissantes", {9, 7, 5, 3}, ixDescending, {}, 0, false},
    // The inserted record comes last by its ID but before record 3 in the natural order: among
    // the equal keys it is listed there.
    {"insertion_au_milieu_cles_egales", {5, 5, 5, 5}, 0, {}, 3, false},
    {"insertion_au_milieu_cles_croissantes", {1, 3, 5, 7, 9}, 0, {}, 4, false},
};

class MemTableIndexOrder : public ::testing::TestWithParam<CasOrdreIndex> {};

TEST_P(MemTableIndexOrder, ListsByKeyThenNaturalOrder)
{
    const CasOrdreIndex& cas = GetParam();
    TKWEMemTable t;
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("K", ftInteger);
    t.Open();
    // The model in the natural order.
    std::vector<TCleModele> modele;
    t.BeginBulkLoad();
    for (size_t i = 0; i < cas.Cles.size(); ++i) {
        std::vector<TFieldValue> v{int64_t(i + 1), cas.Cles[i] ? TFieldValue(int64_t(*cas.Cles[i])) : TFieldValue()};
        t.AppendRecord(v);
        modele.push_back({cas.Cles[i], int(i + 1)});
    }
    t.EndBulkLoad();
    for (int id : cas.Supprimes) {
        ASSERT_TRUE(t.Locate(QStringLiteral("ID"), Variant(id), 0));
        t.Delete();
        std::erase_if(modele, [id](const TCleModele& m) { return m.Id == id; });
    }
    if (cas.InsereAvant) {
        ASSERT_TRUE(t.Locate(QStringLiteral("ID"), Variant(cas.InsereAvant), 0));
        t.Insert();
        t.FieldByName("ID")->SetAsInteger(100);
        t.FieldByName("K")->SetAsInteger(5);
        t.Post();
        const auto avant = std::find_if(modele.begin(), modele.end(), [&](const TCleModele& m) { return m.Id == cas.InsereAvant; });
        modele.insert(avant, {5, 100});
    }
    if (cas.Refuse) {
        EXPECT_THROW(t.AddIndex("IX_K", "K", cas.Options), EKWEMemTableDupKey);
        return;
    }
    t.AddIndex("IX_K", "K", cas.Options);
    t.SetIndexName("IX_K");
    const bool descendant = cas.Options & ixDescending;
    // Nulls first (last when descending); equal keys keep the natural order.
    const auto attendu = [&] {
        std::vector<TCleModele> trie = modele;
        std::stable_sort(trie.begin(), trie.end(), [descendant](const TCleModele& a, const TCleModele& b) {
            if (!a.Cle || !b.Cle)
                return descendant ? (a.Cle && !b.Cle) : (!a.Cle && b.Cle);
            return descendant ? *a.Cle > *b.Cle : *a.Cle < *b.Cle;
        });
        std::vector<int> ids;
        for (const TCleModele& m : trie)
            ids.push_back(m.Id);
        return ids;
    };
    const auto lu = [&] {
        std::vector<int> ids;
        for (t.First(); !t.Eof(); t.Next())
            ids.push_back(t.FieldByName("ID")->AsInteger());
        return ids;
    };
    EXPECT_EQ(lu(), attendu());
    // The index keeps its order for a record added after (a key that no case holds).
    t.Append();
    t.FieldByName("ID")->SetAsInteger(200);
    t.FieldByName("K")->SetAsInteger(11);
    t.Post();
    modele.push_back({11, 200});
    EXPECT_EQ(lu(), attendu());
}

INSTANTIATE_TEST_SUITE_P(Cas, MemTableIndexOrder, ::testing::ValuesIn(KCasOrdreIndex),
                         [](const ::testing::TestParamInfo<CasOrdreIndex>& i) { return std::string(i.param.Nom); });

}   // namespace
