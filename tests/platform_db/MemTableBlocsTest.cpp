// The large blocks of the in-memory tables: the reserve hands out chunks aligned on a huge page,
// keeps the ones given back for the next takers within its bound, and serves several threads at
// once; a table's records move to those chunks once it has grown large, keep their values through
// a clear and a second fill, and a small table stays on small blocks.
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Blocs.h"
#include "platform/db/KWEMemTable_Store.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>

namespace {

using kwememtable::TReserveMorceaux;
constexpr size_t KMorceauBlocs = TReserveMorceaux::KMorceau;

struct CasTailleMorceau {
    const char* Nom;
    size_t Demande;
    size_t Attendu;
};
KWE_CAS_NOMME(CasTailleMorceau, Nom)

class TailleMorceauBlocs : public ::testing::TestWithParam<CasTailleMorceau> {};

// Every chunk is a whole number of huge pages, aligned on one, and writable from end to end.
TEST_P(TailleMorceauBlocs, ArrondiAligneEtUtilisable)
{
    const CasTailleMorceau& cas = GetParam();
    TReserveMorceaux reserve(4 * KMorceauBlocs);
    EXPECT_EQ(TReserveMorceaux::Arrondi(cas.Demande), cas.Attendu);
    auto* morceau = static_cast<unsigned char*>(reserve.Prendre(cas.Demande));
    ASSERT_NE(morceau, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(morceau) % KMorceauBlocs, 0u);
    morceau[0] = 0x5A;
    morceau[cas.Attendu - 1] = 0xA5;
    EXPECT_EQ(morceau[0], 0x5A);
    EXPECT_EQ(morceau[cas.Attendu - 1], 0xA5);
    reserve.Rendre(morceau, cas.Demande);
    EXPECT_EQ(reserve.Gardes(), cas.Attendu);
}

INSTANTIATE_TEST_SUITE_P(Tailles, TailleMorceauBlocs,
                         ::testing::Values(CasTailleMorceau{"Nulle", 0, KMorceauBlocs},
                                           CasTailleMorceau{"UnOctet", 1, KMorceauBlocs},
                                           CasTailleMorceau{"UnePageJuste", KMorceauBlocs, KMorceauBlocs},
                                           CasTailleMorceau{"UnOctetDePlus", KMorceauBlocs + 1, 2 * KMorceauBlocs},
                                           CasTailleMorceau{"TroisPages", 3 * KMorceauBlocs - 7, 3 * KMorceauBlocs}),
                         kwetest::NomDuCas());

// A chunk given back serves the next taker of the same size, and only of that size; what is kept
// never passes the bound, the chunks above it going back to the system.
TEST(ReserveMorceaux, ReutiliseEtTientSonPlafond)
{
    TReserveMorceaux reserve(3 * KMorceauBlocs);
    void* a = reserve.Prendre(100);
    reserve.Rendre(a, 100);
    EXPECT_EQ(reserve.Prendre(KMorceauBlocs), a) << "le morceau rendu sert au suivant";
    void* double1 = reserve.Prendre(2 * KMorceauBlocs);
    reserve.Rendre(double1, 2 * KMorceauBlocs);
    void* simple = reserve.Prendre(1);
    EXPECT_NE(simple, double1) << "un morceau d'une autre taille ne sert pas";
    EXPECT_EQ(reserve.Gardes(), 2 * KMorceauBlocs);
    EXPECT_EQ(reserve.Prendre(2 * KMorceauBlocs), double1);
    EXPECT_EQ(reserve.Gardes(), 0u);
    reserve.Rendre(double1, 2 * KMorceauBlocs);
    reserve.Rendre(simple, 1);
    reserve.Rendre(a, 1);   // above the bound: back to the system
    EXPECT_EQ(reserve.Gardes(), 3 * KMorceauBlocs);
    reserve.Vider();
    EXPECT_EQ(reserve.Gardes(), 0u);

    // Eight handed out, then all given back: the reserve keeps three of them.
    std::set<void*> rendus;
    std::vector<void*> pris;
    for (int i = 0; i < 8; ++i)
        pris.push_back(reserve.Prendre(1));
    for (void* m : pris) {
        rendus.insert(m);
        reserve.Rendre(m, 1);
        EXPECT_LE(reserve.Gardes(), reserve.Plafond());
    }
    EXPECT_EQ(rendus.size(), pris.size()) << "aucun morceau donné deux fois";
    EXPECT_EQ(reserve.Gardes(), 3 * KMorceauBlocs);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rendus.count(reserve.Prendre(1))) << "les morceaux gardés servent d'abord";
    EXPECT_EQ(reserve.Gardes(), 0u);
}

// Several threads take, write, check and give back chunks at once: no chunk is held by two of
// them, and the bound is held at the end.
TEST(ReserveMorceaux, PlusieursFilsALaFois)
{
    TReserveMorceaux reserve(6 * KMorceauBlocs);
    constexpr int KFils = 8, KTours = 150;
    std::atomic<int> ecrasements{0};
    std::vector<std::thread> fils;
    for (int f = 0; f < KFils; ++f)
        fils.emplace_back([&, f] {
            for (int tour = 0; tour < KTours; ++tour) {
                const size_t octets = (tour % 3 == 0 ? 2 : 1) * KMorceauBlocs;
                auto* m = static_cast<uint64_t*>(reserve.Prendre(octets));
                const uint64_t marque = uint64_t(f) << 32 | uint64_t(tour);
                const size_t mots = octets / sizeof(uint64_t);
                m[0] = marque;
                m[mots / 2] = marque;
                m[mots - 1] = marque;
                std::this_thread::yield();
                if (m[0] != marque || m[mots / 2] != marque || m[mots - 1] != marque)
                    ++ecrasements;
                reserve.Rendre(m, octets);
            }
        });
    for (std::thread& t : fils)
        t.join();
    EXPECT_EQ(ecrasements.load(), 0);
    EXPECT_GT(reserve.Gardes(), 0u);
    EXPECT_LE(reserve.Gardes(), reserve.Plafond());
}

// ---- The record pool on the reserve ----

constexpr size_t KLargeurBlocs = 20;

TFieldValue ValeurBlocs(int ligne, size_t colonne, int passage)
{
    switch (colonne % 4) {
    case 0: return int64_t(ligne) * 7 + passage;
    case 1: return ligne / 8.0 + double(passage);
    case 2: return QStringLiteral("L%1C%2P%3").arg(ligne).arg(colonne).arg(passage);
    default: return (ligne + passage) % 5 == 0 ? TFieldValue() : TFieldValue(QByteArray::number(ligne * 3 + passage));
    }
}

std::vector<TFieldValue> LigneBlocs(int ligne, int passage)
{
    std::vector<TFieldValue> v(KLargeurBlocs);
    for (size_t c = 0; c < KLargeurBlocs; ++c)
        v[c] = ValeurBlocs(ligne, c, passage);
    return v;
}

// Fills the pool with `lignes` rows of the passage, then checks every value held.
void RemplirEtVerifierBlocs(kwememtable::TRecordPool& pool, int lignes, int passage)
{
    std::vector<kwememtable::TMemRecord*> enregistrements;
    for (int i = 0; i < lignes; ++i) {
        std::vector<TFieldValue> v = LigneBlocs(i, passage);
        enregistrements.push_back(pool.New(KLargeurBlocs, &v));
    }
    int ecarts = 0;
    for (int i = 0; i < lignes; ++i)
        for (size_t c = 0; c < KLargeurBlocs; ++c)
            if (enregistrements[size_t(i)]->Values[c] != ValeurBlocs(i, c, passage) && ++ecarts < 5)
                ADD_FAILURE() << "passage " << passage << ", ligne " << i << ", colonne " << c;
    EXPECT_EQ(ecarts, 0);
}

class PoolBlocsReserve : public ::testing::Test {
protected:
    // The process-wide reserve starts empty, so that what it keeps is this test's.
    void SetUp() override { TReserveMorceaux::Processus().Vider(); }
};

// A large table moves to chunks of the reserve, gives them back when cleared, and the next fill
// takes them again with its own values intact; a pool cleared on another thread than the one that
// filled it gives its chunks back all the same.
TEST_F(PoolBlocsReserve, GrandeTableRemplieVideeRemplieDeNouveau)
{
    TReserveMorceaux& reserve = TReserveMorceaux::Processus();
    constexpr int KLignes = 12000;   // about 8 MB of rows
    kwememtable::TRecordPool pool;
    RemplirEtVerifierBlocs(pool, KLignes, 1);
    const size_t morceaux = pool.Chunks();
    EXPECT_GE(morceaux, 2u);
    EXPECT_EQ(reserve.Gardes(), 0u);

    pool.Clear();
    EXPECT_EQ(pool.Chunks(), 0u);
    const size_t gardes = reserve.Gardes();
    EXPECT_GE(gardes, morceaux * KMorceauBlocs) << "les morceaux sont rendus à la réserve";

    RemplirEtVerifierBlocs(pool, KLignes, 2);
    EXPECT_EQ(pool.Chunks(), morceaux);
    EXPECT_EQ(reserve.Gardes(), gardes - morceaux * KMorceauBlocs) << "la réserve a servi le second remplissage";

    std::thread([&] { pool.Clear(); }).join();
    EXPECT_EQ(reserve.Gardes(), gardes);
}

// A table of a few hundred records stays on small blocks: it takes nothing from the reserve.
TEST_F(PoolBlocsReserve, PetiteTableResteSurPetitsBlocs)
{
    kwememtable::TRecordPool pool;
    RemplirEtVerifierBlocs(pool, 300, 1);
    EXPECT_EQ(pool.Chunks(), 0u);
    pool.Clear();
    EXPECT_EQ(TReserveMorceaux::Processus().Gardes(), 0u);
}

// The same through the table: a large bulk load, emptied, loaded again, every stored value read
// back by pointer.
TEST_F(PoolBlocsReserve, TableViderEtRecharger)
{
    TKWEMemTable t;
    for (size_t c = 0; c < KLargeurBlocs; ++c) {
        const QString nom = QStringLiteral("C%1").arg(c);
        switch (c % 4) {
        case 0: t.FieldDefs().Add(nom, ftLargeint); break;
        case 1: t.FieldDefs().Add(nom, ftFloat); break;
        case 2: t.FieldDefs().Add(nom, ftString, 40); break;
        default: t.FieldDefs().Add(nom, ftBlob); break;
        }
    }
    t.Open();
    constexpr int KLignes = 12000;
    for (int passage = 1; passage <= 2; ++passage) {
        t.BeginBulkLoad();
        for (int i = 0; i < KLignes; ++i) {
            std::vector<TFieldValue> v = LigneBlocs(i, passage);
            t.AppendRecord(v);
        }
        t.EndBulkLoad();
        ASSERT_EQ(t.RecordCount(), KLignes);
        int ecarts = 0;
        for (int r = 1; r <= KLignes; ++r) {
            const TFieldValue* valeurs = t.RecordValuesAt(r);
            for (size_t c = 0; c < KLargeurBlocs; ++c)
                if (valeurs[c] != ValeurBlocs(r - 1, c, passage) && ++ecarts < 5)
                    ADD_FAILURE() << "passage " << passage << ", ligne " << r << ", colonne " << c;
        }
        EXPECT_EQ(ecarts, 0);
        t.EmptyTable();
        EXPECT_EQ(t.RecordCount(), 0);
        EXPECT_GT(TReserveMorceaux::Processus().Gardes(), 0u) << "les morceaux de la table vidée sont gardés";
    }
}

}   // namespace

// The length of a record's row: room for every value, or only for those before its trailing
// nulls when they are half of its values or more, or when rows are short (a table read in part);
// completed, the row holds every value and keeps those it had.
namespace {

struct CasLongueurLigne {
    const char* Nom;
    std::vector<int> Remplies;   // the columns given a value, of 8
    bool Courte;
    size_t Tenues;
};
KWE_CAS_NOMME(CasLongueurLigne, Nom)

class LongueurLigneBlocs : public ::testing::TestWithParam<CasLongueurLigne> {};

TEST_P(LongueurLigneBlocs, TientSesValeursPuisSeComplete)
{
    const CasLongueurLigne& c = GetParam();
    std::vector<TFieldValue> valeurs(8);
    for (int k : c.Remplies)
        valeurs[size_t(k)] = int64_t(100 + k);
    const std::vector<TFieldValue> attendues = valeurs;
    kwememtable::TRecordPool pool;
    kwememtable::TMemRecord* r = pool.New(8, &valeurs, c.Courte);
    EXPECT_EQ(r->Values.Stored(), c.Tenues);
    EXPECT_EQ(r->Values.size(), 8u);
    const kwememtable::TRecordValues& lues = r->Values;
    for (size_t k = 0; k < 8; ++k)
        EXPECT_TRUE(lues[k] == attendues[k]) << k;
    pool.Complete(r);
    EXPECT_TRUE(r->Values.Complete());
    for (size_t k = 0; k < 8; ++k)
        EXPECT_TRUE(r->Values.data()[k] == attendues[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Lignes, LongueurLigneBlocs,
    ::testing::Values(CasLongueurLigne{"DeuxSurHuit", {0, 1}, false, 2}, CasLongueurLigne{"SixSurHuit", {0, 1, 2, 3, 4, 5}, false, 8},
                      CasLongueurLigne{"SixSurHuitCourte", {0, 1, 2, 3, 4, 5}, true, 6},
                      CasLongueurLigne{"HuitSurHuitCourte", {0, 1, 2, 3, 4, 5, 6, 7}, true, 8},
                      CasLongueurLigne{"AucuneCourte", {}, true, 0},
                      CasLongueurLigne{"TrouAuMilieuCourte", {0, 6}, true, 7},
                      CasLongueurLigne{"CleSeulementEnFinCourte", {5}, true, 6}),
    kwetest::NomDuCas());

}   // namespace

// A table read in part (its records holding the key alone, or packed columns) and then read to
// its end, in order, backwards or every other record first, or stored again record by record,
// holds its values as read whole, and no more memory than read whole: its records and the
// complete rows they are given share one series of blocks, and the rows that held only some
// values are all given back.
namespace {

// Completed in order, backwards, every other record first, or stored again whole in order.
enum class TOrdreCompletion { EnOrdre, ARebours, UnSurDeux, RangeesDeNouveau };

struct CasLectureAuBout {
    const char* Nom;
    int Lignes;
    size_t Largeur;
    bool Tassees;   // the loaded columns packed (the first and the third), else the key alone
    TOrdreCompletion Ordre;
};
KWE_CAS_NOMME(CasLectureAuBout, Nom)

class LectureAuBoutBlocs : public ::testing::TestWithParam<CasLectureAuBout> {};

TFieldValue ValeurAuBout(int ligne, size_t colonne)
{
    switch (colonne % 3) {
    case 0: return int64_t(ligne) + 1;
    case 1: return QStringLiteral("Écriture n° %1").arg(ligne, 6, 10, QLatin1Char('0')).leftJustified(40, QLatin1Char('.'));
    default: return int64_t(ligne % 7919) * 2500;
    }
}

TEST_P(LectureAuBoutBlocs, TientCeQueTientLaLectureComplete)
{
    const CasLectureAuBout& c = GetParam();
    kwememtable::TRecordPool complet;
    for (int i = 0; i < c.Lignes; ++i) {
        std::vector<TFieldValue> v(c.Largeur);
        for (size_t k = 0; k < c.Largeur; ++k)
            v[k] = ValeurAuBout(i, k);
        complet.New(c.Largeur, &v);
    }

    kwememtable::TRecordPool partiel;
    const std::vector<int> chargees = c.Tassees ? std::vector<int>{0, 2} : std::vector<int>{0};
    if (c.Tassees)
        partiel.SetPacking(chargees);
    std::vector<kwememtable::TMemRecord*> enregs;
    for (int i = 0; i < c.Lignes; ++i) {
        std::vector<TFieldValue> v(c.Tassees ? c.Largeur : 1);
        for (int k : chargees)
            v[size_t(k)] = ValeurAuBout(i, size_t(k));
        enregs.push_back(c.Tassees ? partiel.New(c.Largeur, &v, true) : partiel.NewShort(c.Largeur, v));
        ASSERT_FALSE(enregs.back()->Values.Complete());
    }
    std::vector<int> ordre;
    for (int i = 0; i < c.Lignes; ++i)
        ordre.push_back(c.Ordre == TOrdreCompletion::ARebours ? c.Lignes - 1 - i : i);
    if (c.Ordre == TOrdreCompletion::UnSurDeux)
        std::stable_partition(ordre.begin(), ordre.end(), [](int i) { return i % 2 == 0; });
    for (int i : ordre) {
        kwememtable::TMemRecord* r = enregs[size_t(i)];
        if (c.Ordre == TOrdreCompletion::RangeesDeNouveau) {
            std::vector<TFieldValue> v(c.Largeur);
            for (size_t k = 0; k < c.Largeur; ++k)
                v[k] = ValeurAuBout(i, k);
            partiel.Reshape(r, c.Largeur);
            r->Values.Take(v);
            continue;
        }
        partiel.Complete(r);
        ASSERT_TRUE(r->Values.Complete());
        for (size_t k = 0; k < c.Largeur; ++k)
            if (std::find(chargees.begin(), chargees.end(), int(k)) == chargees.end())
                r->Values[k] = ValeurAuBout(i, k);
    }
    int ecarts = 0;
    for (int i = 0; i < c.Lignes; ++i)
        for (size_t k = 0; k < c.Largeur; ++k)
            if (enregs[size_t(i)]->Values.data()[k] != ValeurAuBout(i, k) && ++ecarts < 5)
                ADD_FAILURE() << "ligne " << i << ", colonne " << k;
    EXPECT_EQ(ecarts, 0);
    EXPECT_LE(partiel.Octets(), complet.Octets());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LectureAuBoutBlocs,
    ::testing::Values(CasLectureAuBout{"CentMilleCleSeuleEnOrdre", 100000, 4, false, TOrdreCompletion::EnOrdre},
                      CasLectureAuBout{"CentMilleTasseesARebours", 100000, 4, true, TOrdreCompletion::ARebours},
                      CasLectureAuBout{"TrenteMilleLargesTasseesEnOrdre", 30000, 12, true, TOrdreCompletion::EnOrdre},
                      CasLectureAuBout{"TrenteMilleLargesUnSurDeux", 30000, 12, false, TOrdreCompletion::UnSurDeux},
                      CasLectureAuBout{"TrenteMilleRangeesDeNouveau", 30000, 4, true, TOrdreCompletion::RangeesDeNouveau},
                      // Read whole, the first record past the small blocks takes a chunk.
                      CasLectureAuBout{"PremierMorceau", 13297, 4, false, TOrdreCompletion::UnSurDeux},
                      // Read whole, the small blocks hold the records without a place left.
                      CasLectureAuBout{"PetitsBlocsPleins", 504, 4, false, TOrdreCompletion::EnOrdre},
                      CasLectureAuBout{"UneLigne", 1, 4, true, TOrdreCompletion::EnOrdre}),
    kwetest::NomDuCas());

}   // namespace

namespace {

// A record read in part whose row holds no value (every column loaded null) has no room of its
// own: its row's address is the end of its block of records, and a block of rows alone may
// begin there (two chunks of the reserve side by side). Completed, it takes a row of its own and
// leaves the row of the record next door as it was.
TEST_F(PoolBlocsReserve, LigneSansValeurCompleteeLaisseLaLigneVoisine)
{
    constexpr size_t KLargeur = 31;
    constexpr size_t KChargees = 30;   // short rows of 30 values: their blocks fill faster
    TReserveMorceaux& reserve = TReserveMorceaux::Processus();
    // Two chunks side by side in the reserve; the higher one is handed out first.
    char* bas = static_cast<char*>(reserve.Prendre(2 * KMorceauBlocs));
    reserve.Rendre(bas, KMorceauBlocs);
    reserve.Rendre(bas + KMorceauBlocs, KMorceauBlocs);
    const auto dans = [](const void* p, const char* debut) {
        return static_cast<const char*>(p) >= debut && static_cast<const char*>(p) < debut + KMorceauBlocs;
    };

    kwememtable::TRecordPool pool;
    const auto valeur = [](int ligne, size_t k) { return TFieldValue(int64_t(ligne) * 100 + int64_t(k)); };
    std::vector<kwememtable::TMemRecord*> courts;
    kwememtable::TMemRecord* vide = nullptr;
    // Short records until the records themselves need a chunk: the rows' chunk (the higher one)
    // is taken first, then the records' one (the lower one).
    for (int i = 0; !vide && i < 20000; ++i) {
        std::vector<TFieldValue> v(KChargees);
        for (size_t k = 0; k < KChargees; ++k)
            v[k] = valeur(i, k);
        courts.push_back(pool.NewShort(KLargeur, v));
        if (dans(courts.back(), bas)) {
            std::vector<TFieldValue> nulles(KLargeur);
            vide = pool.New(KLargeur, &nulles, true);
        }
    }
    ASSERT_NE(vide, nullptr);
    ASSERT_TRUE(dans(vide, bas));
    ASSERT_EQ(vide->Values.Stored(), 0u);
    const auto premiere = std::find_if(courts.begin(), courts.end(),
                                       [&](const kwememtable::TMemRecord* r) { return dans(&r->Values[0], bas + KMorceauBlocs); });
    ASSERT_NE(premiere, courts.end()) << "aucune ligne courte dans le morceau du haut";
    ASSERT_EQ(static_cast<const void*>(&(*premiere)->Values[0]), static_cast<const void*>(bas + KMorceauBlocs));

    pool.Complete(vide);
    ASSERT_TRUE(vide->Values.Complete());
    for (size_t k = 0; k < KLargeur; ++k)
        EXPECT_EQ(vide->Values.data()[k].index(), 0u) << k;
    int ecarts = 0;
    for (size_t i = 0; i < courts.size(); ++i)
        for (size_t k = 0; k < KChargees; ++k)
            if (courts[i]->Values[k] != valeur(int(i), k) && ++ecarts < 5)
                ADD_FAILURE() << "ligne " << i << ", colonne " << k;
    EXPECT_EQ(ecarts, 0);
}

}   // namespace
