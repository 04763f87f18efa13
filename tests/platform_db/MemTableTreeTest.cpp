// The index tree's insertion: an id that sorts after every id held is linked after the last node
// without a search from the root. Whatever the order of the insertions (all at the end, none at
// the end, mixed, with removals between), the tree stays a red-black tree (black root, no red
// node under a red one, as many black nodes on every path), each node counts its subtree (the
// order statistics) and the ids come in their order.
#include "platform/db/KWEMemTable_Store.h"
#include "tests/fixtures/TestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

using namespace kwememtable;

// A store of records that hold no value, ordered by their natural order only.
struct ArbreOrdre {
    TStoreData Store;
    TMemIndex Index{Store, QString(), {}, false, true};

    int64_t Ajouter(int64_t ordre)
    {
        std::vector<TFieldValue> rien;
        Store.AddRecord(rien)->Ordre = ordre;
        const int64_t id = Store.Base + int64_t(Store.Records.size()) - 1;
        Index.Tree.Insert(id);
        return id;
    }
};

using TNoeud = TTree::node_const_iterator;

// Black height of the subtree, after checking its colours and its counts (-1: broken).
int HauteurNoire(TNoeud n, TNoeud fin, bool parentRouge, size_t& compte)
{
    if (n == fin) {
        compte = 0;
        return 1;
    }
    const bool rouge = n.m_p_nd->m_red;
    if (rouge && parentRouge)
        return -1;
    size_t gauche = 0, droite = 0;
    const int hg = HauteurNoire(n.get_l_child(), fin, rouge, gauche);
    const int hd = HauteurNoire(n.get_r_child(), fin, rouge, droite);
    compte = gauche + droite + 1;
    if (hg < 0 || hg != hd || n.get_metadata() != compte)
        return -1;
    return hg + (rouge ? 0 : 1);
}

struct CasArbre {
    std::string Nom;
    int Nombre;
    int Genre;   // 0 increasing, 1 decreasing, 2 random, 3 increasing with removals, 4 end and middle alternately
};
KWE_CAS_NOMME(CasArbre, Nom)

class ArbreIndex : public ::testing::TestWithParam<CasArbre> {};

TEST_P(ArbreIndex, ResteEquilibreEtCompte)
{
    const CasArbre& c = GetParam();
    ArbreOrdre a;
    QRandomGenerator g(42);
    std::vector<std::pair<int64_t, int64_t>> attendus;   // (order, id)
    for (int i = 0; i < c.Nombre; ++i) {
        int64_t ordre = 0;
        switch (c.Genre) {
        case 0:
        case 3: ordre = int64_t(i) * 1024; break;
        case 1: ordre = int64_t(c.Nombre - i) * 1024; break;
        case 2: ordre = int64_t(g.bounded(1 << 30)); break;
        default: ordre = i % 2 == 0 ? int64_t(i) * 1024 : int64_t(i) * 1024 - 5000; break;
        }
        attendus.emplace_back(ordre, a.Ajouter(ordre));
        if (c.Genre == 3 && i % 3 == 2) {
            const auto [o, id] = attendus[size_t(i) / 2];
            if (a.Index.Tree.erase(id))
                attendus.erase(std::find(attendus.begin(), attendus.end(), std::pair{o, id}));
        }
    }
    std::sort(attendus.begin(), attendus.end());
    ASSERT_EQ(a.Index.Tree.size(), attendus.size());
    size_t compte = 0;
    const TTree& arbre = a.Index.Tree;
    EXPECT_FALSE(arbre.node_begin().m_p_nd->m_red);
    EXPECT_GT(HauteurNoire(arbre.node_begin(), arbre.node_end(), false, compte), 0);
    EXPECT_EQ(compte, attendus.size());
    size_t k = 0;
    for (int64_t id : arbre) {
        ASSERT_LT(k, attendus.size());
        EXPECT_EQ(id, attendus[k].second) << "rang " << k;
        EXPECT_EQ(*arbre.find_by_order(k), id);
        EXPECT_EQ(arbre.order_of_key(id), k);
        ++k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Insertions, ArbreIndex,
    ::testing::Values(CasArbre{"UnSeul", 1, 0}, CasArbre{"ToutesALaFin", 1000, 0}, CasArbre{"AucuneALaFin", 1000, 1},
                      CasArbre{"Hasard", 1000, 2}, CasArbre{"ALaFinAvecSuppressions", 1000, 3},
                      CasArbre{"FinEtMilieuAlternes", 1001, 4}),
    kwetest::NomDuCas());

// Each child's parent link is its parent (the root's is the tree's head).
bool ParentsJustes(TNoeud n, TNoeud fin)
{
    if (n == fin)
        return true;
    for (TNoeud e : {n.get_l_child(), n.get_r_child()})
        if (e != fin && e.m_p_nd->m_p_parent != n.m_p_nd)
            return false;
    return ParentsJustes(n.get_l_child(), fin) && ParentsJustes(n.get_r_child(), fin);
}

// A whole build of every size up to a few full levels and past them: a red-black tree (black
// root, no red under red, equal black heights) whose counts, parent links, first and last nodes
// and order are right; inserts at the front and removals then keep it so.
TEST(ArbreIndex, ConstructionEntiereEquilibreeEtLiee)
{
    for (int n : [] {
             std::vector<int> tailles;
             for (int i = 0; i <= 70; ++i)
                 tailles.push_back(i);
             for (int i : {127, 128, 1000, 4097})
                 tailles.push_back(i);
             return tailles;
         }()) {
        ArbreOrdre a;
        std::vector<int64_t> ids;
        for (int i = 0; i < n; ++i) {
            std::vector<TFieldValue> rien;
            a.Store.AddRecord(rien)->Ordre = int64_t(i + 1) * 1024;
            ids.push_back(a.Store.Base + int64_t(i));
        }
        a.Index.Tree.FillSorted(ids);
        const auto verifier = [&](const std::vector<int64_t>& attendus) {
            const TTree& arbre = a.Index.Tree;
            ASSERT_EQ(arbre.size(), attendus.size()) << "n=" << n;
            if (attendus.empty())
                return;
            size_t compte = 0;
            EXPECT_FALSE(arbre.node_begin().m_p_nd->m_red) << "n=" << n;
            EXPECT_GT(HauteurNoire(arbre.node_begin(), arbre.node_end(), false, compte), 0) << "n=" << n;
            EXPECT_EQ(compte, attendus.size()) << "n=" << n;
            EXPECT_TRUE(ParentsJustes(arbre.node_begin(), arbre.node_end())) << "n=" << n;
            EXPECT_EQ(*arbre.begin(), attendus.front()) << "n=" << n;
            EXPECT_EQ(*std::prev(arbre.end()), attendus.back()) << "n=" << n;
            EXPECT_TRUE(std::equal(arbre.begin(), arbre.end(), attendus.begin(), attendus.end())) << "n=" << n;
            for (size_t k = 0; k < attendus.size(); ++k)
                ASSERT_EQ(*arbre.find_by_order(k), attendus[k]) << "n=" << n << " rang " << k;
        };
        verifier(ids);
        std::vector<int64_t> attendus = ids;
        for (int k = 0; k < 3; ++k) {
            std::vector<TFieldValue> rien;
            a.Store.AddRecord(rien)->Ordre = -int64_t(k + 1);
            const int64_t id = a.Store.Base + int64_t(a.Store.Records.size()) - 1;
            a.Index.Tree.Insert(id);
            attendus.insert(attendus.begin(), id);
            if (attendus.size() > 2) {
                a.Index.Tree.erase(attendus[attendus.size() / 2]);
                attendus.erase(attendus.begin() + std::ptrdiff_t(attendus.size() / 2));
            }
        }
        verifier(attendus);
    }
}

}   // namespace
