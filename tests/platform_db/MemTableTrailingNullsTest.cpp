// Records whose last columns are null (a table read in part holds only its key columns) are kept
// without room for those nulls: every way of reading, changing, ordering, filtering, copying and
// streaming them gives what a table of complete rows gives. Each case runs one operation on the
// table and on a plain list of rows, then compares every stored value, by field and by pointer;
// each case runs again on rows loaded as a table read in part loads them (no room for any
// trailing null).
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_db/MemTableModele.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace {

using dbtest::AllerALigne;
using dbtest::RangDansModele;
using TLignesFinNulle = dbtest::TLignesModele;

const char* const KColonnesFinNulle[] = {"ID", "CODE", "NOM", "QTE", "TAUX", "ENTREE", "PHOTO", "NOTE"};
constexpr int KNbColonnesFinNulle = 8;

void DefinirTableFinNulle(TKWEMemTable& t)
{
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("CODE", ftString, 10);
    t.FieldDefs().Add("NOM", ftString, 20);
    t.FieldDefs().Add("QTE", ftInteger);
    t.FieldDefs().Add("TAUX", ftFloat);
    t.FieldDefs().Add("ENTREE", ftDateTime);
    t.FieldDefs().Add("PHOTO", ftBlob);
    t.FieldDefs().Add("NOTE", ftMemo);
}

// The stored value of a column of row `id`, as the table keeps it.
TFieldValue ValeurFinNulle(int id, int colonne)
{
    switch (colonne) {
    case 0: return int64_t(id);
    case 1: return QStringLiteral("C%1").arg(id);
    case 2: return QStringLiteral("nom %1").arg(id);
    case 3: return int64_t(id * 3 % 11);
    case 4: return id / 4.0;
    case 5: return 40000.0 + id + 0.25;
    case 6: return QByteArray("\x01\x00", 2) + QByteArray::number(id);
    default: return QStringLiteral("note\r\n%1").arg(id);
    }
}

// Row `id` with its first `remplies` columns given and the others null.
std::vector<TFieldValue> LigneFinNulle(int id, int remplies)
{
    std::vector<TFieldValue> v(KNbColonnesFinNulle);
    for (int c = 0; c < remplies; ++c)
        v[size_t(c)] = ValeurFinNulle(id, c);
    return v;
}

// Complete rows, rows with their last half null or more, one null in the middle.
TLignesFinNulle LignesDeDepartFinNulle()
{
    TLignesFinNulle lignes;
    const int remplies[] = {2, 8, 4, 1, 6, 3, 2, 8, 0, 5, 2, 7};
    for (int i = 0; i < int(std::size(remplies)); ++i)
        lignes.push_back(LigneFinNulle(i + 1, remplies[i]));
    lignes[7][3] = TFieldValue();
    return lignes;
}

// With `courtes`, the rows are loaded as a table read in part loads them (SetShortRows): each
// keeps no room for any of its trailing nulls.
std::unique_ptr<TKWEMemTable> TableFinNulle(const TLignesFinNulle& lignes, bool courtes)
{
    auto t = std::make_unique<TKWEMemTable>();
    DefinirTableFinNulle(*t);
    t->Open();
    t->SetShortRows(courtes);
    t->BeginBulkLoad();
    for (std::vector<TFieldValue> v : lignes)
        t->AppendRecord(v);
    t->EndBulkLoad();
    t->SetShortRows(false);
    // One more through Append and Post, with its last columns null.
    t->Append();
    t->FieldByName("ID")->SetAsInteger(99);
    t->FieldByName("CODE")->SetAsString(QStringLiteral("C99"));
    t->Post();
    t->First();
    return t;
}

TLignesFinNulle ModeleFinNulle()
{
    TLignesFinNulle m = LignesDeDepartFinNulle();
    m.push_back(LigneFinNulle(99, 2));
    return m;
}

struct CasFinNulle {
    const char* Nom;
    // Acts on the table (it may replace it) and on the rows it should then show.
    std::function<void(std::unique_ptr<TKWEMemTable>&, TLignesFinNulle&)> Operation;
};
KWE_CAS_NOMME(CasFinNulle, Nom)

const CasFinNulle KCasFinNulle[] = {
    {"lecture", [](std::unique_ptr<TKWEMemTable>&, TLignesFinNulle&) {}},
    {"edition_d_une_colonne_absente",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle& m) {
         AllerALigne(*t, 1);
         t->Edit();
         t->FieldByName("NOTE")->SetAsString(QStringLiteral("ajoutée"));
         t->Post();
         m[RangDansModele(m, 1)][7] = QStringLiteral("ajoutée");
     }},
    {"edition_d_une_colonne_tenue",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle& m) {
         AllerALigne(*t, 4);
         t->Edit();
         t->FieldByName("CODE")->SetAsString(QStringLiteral("X4"));
         t->Post();
         m[RangDansModele(m, 4)][1] = QStringLiteral("X4");
     }},
    {"ecriture_directe_de_colonnes_absentes",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle& m) {
         // Rows holding two columns, none, and the row posted last.
         for (int rang : {0, 8, 12}) {
             t->SetRecNo(rang + 1);
             std::vector<std::pair<int, TFieldValue>> colonnes{{4, ValeurFinNulle(rang, 4)}, {7, ValeurFinNulle(rang, 7)}};
             t->SetStoredValues(t->GetBookmark(), colonnes);
             m[size_t(rang)][4] = ValeurFinNulle(rang, 4);
             m[size_t(rang)][7] = ValeurFinNulle(rang, 7);
         }
     }},
    {"index_sur_une_colonne_absente",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle& m) {
         t->AddIndex("IX_QTE", "QTE", ixDescending);
         t->SetIndexName("IX_QTE");
         // Descending: values from the largest, nulls last; equal keys in the natural order.
         std::stable_sort(m.begin(), m.end(), [](const std::vector<TFieldValue>& a, const std::vector<TFieldValue>& b) {
             if (a[3].index() == 0 || b[3].index() == 0)
                 return a[3].index() != 0 && b[3].index() == 0;
             return std::get<int64_t>(a[3]) > std::get<int64_t>(b[3]);
         });
     }},
    {"filtre_sur_une_colonne_absente",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle& m) {
         t->SetFilter(QStringLiteral("QTE >= 5"));
         t->SetFiltered(true);
         std::erase_if(m, [](const std::vector<TFieldValue>& l) { return l[3].index() == 0 || std::get<int64_t>(l[3]) < 5; });
     }},
    {"recherche_sur_une_colonne_absente",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle& m) {
         // Without an index the search reads that column of each record in turn.
         const TFieldValue cherche = m[11][3];
         const auto premier = std::find_if(m.begin(), m.end(), [&](const std::vector<TFieldValue>& l) { return l[3] == cherche; });
         EXPECT_TRUE(t->Locate(QStringLiteral("QTE"), Variant(std::get<int64_t>(cherche)), 0));
         EXPECT_EQ(t->RecNo(), int(premier - m.begin()) + 1);
         const auto premierNul = std::find_if(m.begin(), m.end(), [](const std::vector<TFieldValue>& l) { return l[7].index() == 0; });
         EXPECT_TRUE(t->Locate(QStringLiteral("NOTE"), Variant(), 0));
         EXPECT_EQ(t->RecNo(), int(premierNul - m.begin()) + 1);
     }},
    {"suppressions_puis_ajouts",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle& m) {
         // Freed places of both lengths serve rows of the other length too.
         for (int id : {1, 2, 5}) {
             AllerALigne(*t, id);
             t->Delete();
             m.erase(m.begin() + std::ptrdiff_t(RangDansModele(m, id)));
         }
         for (auto [id, remplies] : {std::pair{101, 8}, {102, 2}, {103, 1}, {104, 8}}) {
             std::vector<TFieldValue> v = LigneFinNulle(id, remplies);
             t->AppendRecord(v);
             m.push_back(LigneFinNulle(id, remplies));
         }
     }},
    {"flux_binaire", [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle&) { t = dbtest::RechargerParFlux(*t, sfBinary); }},
    {"flux_csv", [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle&) { t = dbtest::RechargerParFlux(*t, sfCSV); }},
    {"copie_vers_une_autre_table",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesFinNulle&) {
         auto copie = std::make_unique<TKWEMemTable>();
         DefinirTableFinNulle(*copie);
         copie->Open();
         copie->LoadFromDataSet(*t, 0);
         t = std::move(copie);
     }},
};

class MemTableTrailingNulls : public ::testing::TestWithParam<std::tuple<CasFinNulle, bool>> {};

TEST_P(MemTableTrailingNulls, GivesWhatCompleteRowsGive)
{
    auto table = TableFinNulle(LignesDeDepartFinNulle(), std::get<1>(GetParam()));
    TLignesFinNulle attendu = ModeleFinNulle();
    std::get<0>(GetParam()).Operation(table, attendu);
    dbtest::VerifierContreModele(*table, attendu, KColonnesFinNulle);
}

INSTANTIATE_TEST_SUITE_P(Cas, MemTableTrailingNulls, ::testing::Combine(::testing::ValuesIn(KCasFinNulle), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<CasFinNulle, bool>>& i) {
                             return std::string(std::get<0>(i.param).Nom) + (std::get<1>(i.param) ? "_lignes_courtes" : "");
                         });

}   // namespace
