// The nodes of the index trees: the reserve hands out distinct, aligned nodes by size class,
// gives a node back to the next taker of its size, returns its chunks once no node is in use, and
// serves several threads at once; a tree built whole, cleared and built again takes back its own
// nodes in their order, and every node of a tree freed returns to the reserve.
#include "platform/db/KWEMemTable_Blocs.h"
#include "platform/db/KWEMemTable_Store.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <thread>
#include "platform/rtl/SousAsan.h"
#if defined(KWE_SOUS_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using kwememtable::TReserveNoeuds;

struct CasTailleNoeud {
    const char* Nom;
    size_t Octets;
    size_t Classe;   // octets actually given to each node
};
KWE_CAS_NOMME(CasTailleNoeud, Nom)

class TailleNoeud : public ::testing::TestWithParam<CasTailleNoeud> {};

// Nodes of one size do not overlap, are aligned, hold what is written to them, and once all are
// given back the chunks go back with them.
TEST_P(TailleNoeud, DistinctsAlignesPuisRendus)
{
    const CasTailleNoeud& cas = GetParam();
    TReserveNoeuds reserve;
    constexpr size_t n = 5000;   // more than one chunk holds for the largest class
    std::vector<void*> noeuds(n);
    reserve.Prendre(cas.Octets, n, noeuds.data());
    EXPECT_EQ(reserve.EnService(), n);
    std::vector<uintptr_t> adresses;
    for (size_t k = 0; k < n; ++k) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(noeuds[k]) % TReserveNoeuds::KPas, 0u);
        std::memset(noeuds[k], int(k & 0x7F), cas.Octets);
        adresses.push_back(reinterpret_cast<uintptr_t>(noeuds[k]));
    }
    std::sort(adresses.begin(), adresses.end());
    for (size_t k = 1; k < n; ++k)
        ASSERT_GE(adresses[k] - adresses[k - 1], cas.Classe) << k;
    for (size_t k = 0; k < n; ++k)
        ASSERT_EQ(static_cast<unsigned char*>(noeuds[k])[cas.Octets - 1], k & 0x7F) << k;
    EXPECT_GE(reserve.Morceaux(), 1u);
    reserve.Rendre(cas.Octets, noeuds.data(), n);
    EXPECT_EQ(reserve.EnService(), 0u);
    EXPECT_EQ(reserve.Morceaux(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tailles, TailleNoeud,
                         ::testing::Values(CasTailleNoeud{"UnOctet", 1, 16}, CasTailleNoeud{"UnPasJuste", 16, 16},
                                           CasTailleNoeud{"NoeudArbre", 48, 48}, CasTailleNoeud{"UnOctetDePlus", 49, 64},
                                           CasTailleNoeud{"LePlusGrand", TReserveNoeuds::KNoeudMax, TReserveNoeuds::KNoeudMax}),
                         kwetest::NomDuCas());

// A node given back serves the next taker of its size class, the last given back first; a taker
// of another class gets another node. A size the reserve does not serve is refused.
TEST(ReserveNoeuds, RendusServentLaMemeClasse)
{
    TReserveNoeuds reserve;
    void* garde = reserve.Prendre(48);   // keeps the chunks while the others come and go
    void* lot[3];
    reserve.Prendre(48, 3, lot);
    reserve.Rendre(48, lot, 3);
    EXPECT_EQ(reserve.EnService(), 1u);
    void* autre = reserve.Prendre(20);
    EXPECT_TRUE(autre != lot[0] && autre != lot[1] && autre != lot[2]);
    void* repris[3];
    reserve.Prendre(40, 3, repris);   // 40 octets: the class of 48
    EXPECT_EQ(repris[0], lot[2]);
    EXPECT_EQ(repris[1], lot[1]);
    EXPECT_EQ(repris[2], lot[0]);
    reserve.Rendre(40, repris, 3);
    reserve.Rendre(20, autre);
    EXPECT_EQ(reserve.Morceaux(), 1u);
    reserve.Rendre(48, garde);
    EXPECT_EQ(reserve.Morceaux(), 0u);
    EXPECT_THROW(reserve.Prendre(TReserveNoeuds::KNoeudMax + 1), std::bad_alloc);
    EXPECT_THROW(reserve.Prendre(0), std::bad_alloc);
    EXPECT_EQ(reserve.EnService(), 0u);
}

#if defined(KWE_SOUS_ASAN)
// A node given back cannot be read until it is taken again.
TEST(ReserveNoeuds, RenduEmpoisonne)
{
    TReserveNoeuds reserve;
    void* garde = reserve.Prendre(48);
    void* p = reserve.Prendre(48);
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    reserve.Rendre(48, p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_EQ(reserve.Prendre(48), p);
    EXPECT_FALSE(__asan_address_is_poisoned(static_cast<char*>(p) + 47));
    reserve.Rendre(48, p);
    reserve.Rendre(48, garde);
}
#endif

// Threads taking and giving back nodes at once never get the same node twice and end with none
// in use.
TEST(ReserveNoeuds, PlusieursFilsALaFois)
{
    TReserveNoeuds reserve;
    std::atomic<bool> doublon{false};
    std::vector<std::thread> fils;
    for (int f = 0; f < 4; ++f)
        fils.emplace_back([&reserve, &doublon, f] {
            for (int tour = 0; tour < 50; ++tour) {
                std::vector<void*> noeuds(300);
                reserve.Prendre(48, noeuds.size(), noeuds.data());
                for (void* p : noeuds)
                    *static_cast<int*>(p) = f;
                for (void* p : noeuds)
                    if (*static_cast<int*>(p) != f)
                        doublon = true;
                for (size_t k = 0; k < noeuds.size(); k += 2)
                    reserve.Rendre(48, noeuds[k]);
                for (size_t k = 1; k < noeuds.size(); k += 2)
                    reserve.Rendre(48, noeuds[k]);
            }
        });
    for (std::thread& t : fils)
        t.join();
    EXPECT_FALSE(doublon);
    EXPECT_EQ(reserve.EnService(), 0u);
    EXPECT_EQ(reserve.Morceaux(), 0u);
}

// A store of records without values, in their natural order.
struct Arbre {
    kwememtable::TStoreData Store;
    kwememtable::TMemIndex Index{Store, QString(), {}, false, true};
    explicit Arbre(int n)
    {
        for (int k = 0; k < n; ++k) {
            std::vector<TFieldValue> rien;
            Store.AddRecord(rien)->Ordre = k;
        }
    }
    std::vector<int64_t> Ids() const { return std::vector<int64_t>(Index.Tree.begin(), Index.Tree.end()); }
};

std::vector<uintptr_t> AdressesEnOrdre(const kwememtable::TMemTree& arbre)
{
    std::vector<uintptr_t> a;
    for (auto it = arbre.begin(); it != arbre.end(); ++it)
        a.push_back(reinterpret_cast<uintptr_t>(&*it));
    return a;
}

// A tree cleared and built again takes back the same nodes in the same order; edited (removals, insertions at the end and in the middle) and freed,
// it returns every node to the reserve.
TEST(ArbreNoeuds, ReconstruitSurSesNoeudsPuisRendTout)
{
    const size_t avant = TReserveNoeuds::Processus().EnService();
    {
        Arbre a(2000);
        std::vector<int64_t> ids(2000);
        std::iota(ids.begin(), ids.end(), int64_t(0));
        a.Index.Tree.FillSorted(ids);
        EXPECT_EQ(TReserveNoeuds::Processus().EnService(), avant + 1 + 2000);   // the head and the nodes
        const std::vector<uintptr_t> premiers = AdressesEnOrdre(a.Index.Tree);
        a.Index.Tree.clear();
        EXPECT_TRUE(a.Index.Tree.empty());
        EXPECT_EQ(TReserveNoeuds::Processus().EnService(), avant + 1);
        a.Index.Tree.FillSorted(ids);
        EXPECT_EQ(AdressesEnOrdre(a.Index.Tree), premiers);
        EXPECT_EQ(a.Ids(), ids);
        for (int64_t id = 0; id < 2000; id += 3)
            a.Index.Tree.erase(id);
        for (int64_t id = 0; id < 2000; id += 3)
            a.Index.Tree.Insert(id);
        EXPECT_EQ(a.Ids(), ids);
        EXPECT_EQ(a.Index.Tree.size(), 2000u);
        EXPECT_EQ(*a.Index.Tree.find_by_order(1234), 1234);
    }
    EXPECT_EQ(TReserveNoeuds::Processus().EnService(), avant);
}

// Every node counts its subtree (1 + both children's counts); the height of the subtree.
size_t VerifierSousArbre(kwememtable::TTree::node_const_iterator n, kwememtable::TTree::node_const_iterator fin,
                         bool& compteJuste)
{
    if (n == fin)
        return 0;
    const auto g = n.get_l_child(), d = n.get_r_child();
    const size_t compte = 1 + (g == fin ? 0 : g.get_metadata()) + (d == fin ? 0 : d.get_metadata());
    if (n.get_metadata() != compte)
        compteJuste = false;
    return 1 + std::max(VerifierSousArbre(g, fin, compteJuste), VerifierSousArbre(d, fin, compteJuste));
}

struct CasAjoutsEnFin {
    const char* Nom;
    int Construits;   // built whole first (ids 0 to Construits - 1)
    int Retires;      // then the last ones removed
    int Total;        // then appended one by one up to this id
};
KWE_CAS_NOMME(CasAjoutsEnFin, Nom)

class AjoutsEnFin : public ::testing::TestWithParam<CasAjoutsEnFin> {};

// Records appended in the tree's order one by one: each rank finds its record and each record its
// rank, every node counts its subtree, and the tree stays balanced (a red-black tree of n nodes is
// at most 2 log2(n + 1) high).
TEST_P(AjoutsEnFin, RangsEtEquilibre)
{
    const CasAjoutsEnFin& cas = GetParam();
    Arbre a(cas.Total);
    std::vector<int64_t> ids(size_t(cas.Construits));
    std::iota(ids.begin(), ids.end(), int64_t(0));
    a.Index.Tree.FillSorted(ids);
    for (int k = 0; k < cas.Retires; ++k)
        a.Index.Tree.erase(cas.Construits - 1 - k);
    for (int64_t id = cas.Construits - cas.Retires; id < cas.Total; ++id)
        a.Index.Tree.Insert(id);
    ASSERT_EQ(a.Index.Tree.size(), size_t(cas.Total));
    for (int64_t k = 0; k < cas.Total; ++k) {
        ASSERT_EQ(*a.Index.Tree.find_by_order(size_t(k)), k);
        ASSERT_EQ(a.Index.Tree.order_of_key(k), size_t(k));
    }
    bool compteJuste = true;
    const size_t hauteur = VerifierSousArbre(a.Index.Tree.node_begin(), a.Index.Tree.node_end(), compteJuste);
    EXPECT_TRUE(compteJuste);
    EXPECT_LE(double(hauteur), 2 * std::log2(double(cas.Total) + 1));
}

INSTANTIATE_TEST_SUITE_P(Arbres, AjoutsEnFin,
                         ::testing::Values(CasAjoutsEnFin{"SurArbreVide", 0, 0, 5000},
                                           CasAjoutsEnFin{"UnSeul", 0, 0, 1},
                                           CasAjoutsEnFin{"ApresConstructionEntiere", 1000, 0, 5000},
                                           CasAjoutsEnFin{"ApresDesRetraitsEnFin", 1023, 300, 3000}),
                         kwetest::NomDuCas());

}   // namespace
