// Records of a table read in part keep only the columns loaded, side by side (SetPackedColumns),
// the columns not loaded being null or the fields' default values: every way of reading, changing,
// ordering, filtering, copying and streaming them gives what the same rows stored whole give. Each
// case runs one operation on the table and on a plain list of rows, then compares every stored
// value, by field and by pointer; each case runs on the rows stored whole, then packed.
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
using TLignesTassees = dbtest::TLignesModele;

const char* const KColonnesTassees[] = {"ID", "CODE", "NOM", "QTE", "TAUX", "ENTREE", "NOTE", "ETAT"};
constexpr int KNbColonnesTassees = 8;
// Loaded: the key and two index columns, one of them after columns that are not loaded.
const std::vector<int> KColonnesChargees = {0, 1, 5};
// A column that is not loaded but that every row read gets: the field's default value.
constexpr int KColonneDefaut = 7;

void DefinirTableTassee(TKWEMemTable& t)
{
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("CODE", ftString, 10);
    t.FieldDefs().Add("NOM", ftString, 20);
    t.FieldDefs().Add("QTE", ftInteger);
    t.FieldDefs().Add("TAUX", ftFloat);
    t.FieldDefs().Add("ENTREE", ftDateTime);
    t.FieldDefs().Add("NOTE", ftMemo);
    t.FieldDefs().Add("ETAT", ftInteger);
}

TFieldValue ValeurTassee(int id, int colonne)
{
    switch (colonne) {
    case 0: return int64_t(id);
    case 1: return QStringLiteral("C%1").arg(id % 7);
    case 2: return QStringLiteral("nom %1").arg(id);
    case 3: return int64_t(id * 3 % 11);
    case 4: return id / 4.0;
    case 5: return 40000.0 + (id * 5 % 13) + 0.25;
    case 6: return QStringLiteral("note\r\n%1").arg(id);
    default: return int64_t(id % 3);
    }
}

// A row as a read in part gives it: the loaded columns (CODE null for some rows), the default
// value of ETAT, every other column null.
std::vector<TFieldValue> LignePartielle(int id)
{
    std::vector<TFieldValue> v(KNbColonnesTassees);
    for (int c : KColonnesChargees)
        v[size_t(c)] = ValeurTassee(id, c);
    if (id % 4 == 0)
        v[1] = TFieldValue();
    v[KColonneDefaut] = int64_t(0);
    return v;
}

std::vector<TFieldValue> LigneComplete(int id)
{
    std::vector<TFieldValue> v(KNbColonnesTassees);
    for (int c = 0; c < KNbColonnesTassees; ++c)
        v[size_t(c)] = ValeurTassee(id, c);
    return v;
}

// Rows read in part, a few complete ones among them (a table mixing both), one whose column not
// loaded holds a value and one whose default column differs: these two are kept as plain rows.
TLignesTassees LignesDeDepartTassees()
{
    TLignesTassees lignes;
    for (int id = 1; id <= 14; ++id)
        lignes.push_back(id == 6 || id == 11 ? LigneComplete(id) : LignePartielle(id));
    lignes[2][2] = QStringLiteral("tenue");
    lignes[8][KColonneDefaut] = int64_t(5);
    return lignes;
}

// With `tassees`, the rows are loaded as a table read in part loads them.
std::unique_ptr<TKWEMemTable> TableTassee(const TLignesTassees& lignes, bool tassees)
{
    auto t = std::make_unique<TKWEMemTable>();
    DefinirTableTassee(*t);
    t->Open();
    if (tassees) {
        t->SetShortRows(true);
        t->SetPackedColumns(KColonnesChargees);
    }
    t->BeginBulkLoad();
    for (std::vector<TFieldValue> v : lignes)
        t->AppendRecord(v);
    t->EndBulkLoad();
    t->SetShortRows(false);
    t->SetPackedColumns({});
    t->First();
    return t;
}

// Sorts the model as an index over one column does: nulls first (last when descending), equal
// keys in the natural order.
void TrierModele(TLignesTassees& m, int colonne, bool descendant)
{
    std::stable_sort(m.begin(), m.end(), [&](const std::vector<TFieldValue>& a, const std::vector<TFieldValue>& b) {
        const TFieldValue& x = a[size_t(colonne)];
        const TFieldValue& y = b[size_t(colonne)];
        if (x.index() == 0 || y.index() == 0)
            return descendant ? (x.index() != 0 && y.index() == 0) : (x.index() == 0 && y.index() != 0);
        return descendant ? y < x : x < y;
    });
}

struct CasTasse {
    const char* Nom;
    std::function<void(std::unique_ptr<TKWEMemTable>&, TLignesTassees&)> Operation;
};
KWE_CAS_NOMME(CasTasse, Nom)

const CasTasse KCasTasses[] = {
    {"lecture", [](std::unique_ptr<TKWEMemTable>&, TLignesTassees&) {}},
    {"completion_en_place",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         // Columns that no index reads, as the completion of a read in part writes them.
         for (int id : {1, 4, 6, 9}) {
             AllerALigne(*t, id);
             std::vector<std::pair<int, TFieldValue>> colonnes;
             for (int c : {2, 3, 4, 6, 7})
                 colonnes.emplace_back(c, ValeurTassee(id, c));
             t->SetStoredValues(t->GetBookmark(), colonnes);
             for (int c : {2, 3, 4, 6, 7})
                 m[RangDansModele(m, id)][size_t(c)] = ValeurTassee(id, c);
         }
     }},
    {"completion_d_une_colonne_indexee",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         t->AddIndex("IX_QTE", "QTE", 0);
         t->SetIndexName("IX_QTE");
         for (int id : {2, 5, 12}) {
             AllerALigne(*t, id);
             std::vector<std::pair<int, TFieldValue>> colonnes{{3, int64_t(100 - id)}, {6, ValeurTassee(id, 6)}};
             t->SetStoredValues(t->GetBookmark(), colonnes);
             m[RangDansModele(m, id)][3] = int64_t(100 - id);
             m[RangDansModele(m, id)][6] = ValeurTassee(id, 6);
         }
         TrierModele(m, 3, false);
     }},
    {"edition_d_une_colonne_non_chargee",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         AllerALigne(*t, 2);
         t->Edit();
         t->FieldByName("NOTE")->SetAsString(QStringLiteral("ajoutée"));
         t->Post();
         m[RangDansModele(m, 2)][6] = QStringLiteral("ajoutée");
     }},
    {"edition_d_une_colonne_chargee",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         AllerALigne(*t, 7);
         t->Edit();
         t->FieldByName("ENTREE")->Clear();
         t->FieldByName("CODE")->SetAsString(QStringLiteral("X7"));
         t->Post();
         m[RangDansModele(m, 7)][5] = TFieldValue();
         m[RangDansModele(m, 7)][1] = QStringLiteral("X7");
     }},
    {"suppressions_puis_ajouts",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         // The places freed serve the rows appended after, complete ones and ones read in part.
         for (int id : {1, 3, 5, 6}) {
             AllerALigne(*t, id);
             t->Delete();
             m.erase(m.begin() + std::ptrdiff_t(RangDansModele(m, id)));
         }
         for (int id : {101, 102, 103, 104, 105}) {
             std::vector<TFieldValue> v = id % 2 ? LigneComplete(id) : LignePartielle(id);
             m.push_back(v);
             t->AppendRecord(v);
         }
     }},
    {"index_sur_une_colonne_chargee",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         t->AddIndex("IX_ENTREE", "ENTREE", 0);
         t->SetIndexName("IX_ENTREE");
         TrierModele(m, 5, false);
     }},
    {"index_sur_une_colonne_non_chargee",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         t->AddIndex("IX_QTE", "QTE", ixDescending);
         t->SetIndexName("IX_QTE");
         TrierModele(m, 3, true);
     }},
    {"index_sur_la_colonne_par_defaut",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         t->AddIndex("IX_ETAT", "ETAT", 0);
         t->SetIndexName("IX_ETAT");
         TrierModele(m, KColonneDefaut, false);
     }},
    {"filtre_sur_une_colonne_non_chargee",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         t->SetFilter(QStringLiteral("ETAT = 0"));
         t->SetFiltered(true);
         std::erase_if(m, [](const std::vector<TFieldValue>& l) { return l[KColonneDefaut] != TFieldValue(int64_t(0)); });
     }},
    {"recherche_de_colonnes_nulles_et_non_nulles",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         const auto premierNul = std::find_if(m.begin(), m.end(), [](const std::vector<TFieldValue>& l) { return l[1].index() == 0; });
         EXPECT_TRUE(t->Locate(QStringLiteral("CODE"), Variant(), 0));
         EXPECT_EQ(t->RecNo(), int(premierNul - m.begin()) + 1);
         const auto premierTenu = std::find_if(m.begin(), m.end(), [](const std::vector<TFieldValue>& l) { return l[2].index() != 0; });
         EXPECT_TRUE(t->Locate(QStringLiteral("NOM"), Variant(std::get<QString>((*premierTenu)[2])), 0));
         EXPECT_EQ(t->RecNo(), int(premierTenu - m.begin()) + 1);
     }},
    {"flux_binaire", [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees&) { t = dbtest::RechargerParFlux(*t, sfBinary); }},
    {"flux_csv", [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees&) { t = dbtest::RechargerParFlux(*t, sfCSV); }},
    {"copie_vers_une_autre_table",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees&) {
         auto copie = std::make_unique<TKWEMemTable>();
         DefinirTableTassee(*copie);
         copie->Open();
         copie->LoadFromDataSet(*t, 0);
         t = std::move(copie);
     }},
    {"vidage_puis_rechargement",
     [](std::unique_ptr<TKWEMemTable>& t, TLignesTassees& m) {
         // The table emptied, then loaded again in part: the rows of the first load are gone.
         t->EmptyTable();
         t->SetPackedColumns(KColonnesChargees);
         m.clear();
         for (int id = 201; id <= 204; ++id) {
             std::vector<TFieldValue> v = LignePartielle(id);
             m.push_back(v);
             t->AppendRecord(v);
         }
         t->SetPackedColumns({});
     }},
};

class MemTablePackedRows : public ::testing::TestWithParam<std::tuple<CasTasse, bool>> {};

TEST_P(MemTablePackedRows, GivesWhatCompleteRowsGive)
{
    auto table = TableTassee(LignesDeDepartTassees(), std::get<1>(GetParam()));
    TLignesTassees attendu = LignesDeDepartTassees();
    std::get<0>(GetParam()).Operation(table, attendu);
    dbtest::VerifierContreModele(*table, attendu, KColonnesTassees);
}

INSTANTIATE_TEST_SUITE_P(Cas, MemTablePackedRows, ::testing::Combine(::testing::ValuesIn(KCasTasses), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<CasTasse, bool>>& i) {
                             return std::string(std::get<0>(i.param).Nom) + (std::get<1>(i.param) ? "_lignes_tassees" : "_lignes_entieres");
                         });

// ---- A fill of a table read in part ----
// A loader appends each row with Append, the setters of the columns it read and Post. Once a row
// is stored packed, the next one gets a new record's values again only in the columns written or
// taken: each case below writes something the rows after it must not keep (a column not loaded, the
// default column, a loaded column cleared or left to its default value, a text cut, a counter the
// table gives), and the rows stored are a new record's values with the same writes.

// Steps that do nothing while it fills, as the data layer's tables while they load.
class TTableTasseeNue : public TKWEMemTable {
protected:
    bool FillStepsIdle() const override { return Filling(); }
};

using TEcritures = std::vector<std::pair<int, TFieldValue>>;   // (column, value) in order

struct CasRemplissageTasse {
    const char* Nom;
    // The writes of each row of the fill, by id.
    std::function<TEcritures(int)> Ecritures;
    // ID is the table's counter, never written.
    bool Compteur = false;
};
KWE_CAS_NOMME(CasRemplissageTasse, Nom)

TEcritures Cles(int id)
{
    return {{0, int64_t(id)}, {1, QStringLiteral("C%1").arg(id % 7)}, {5, 40000.0 + id}};
}

TEcritures ClesEt(int id, int Rang, TEcritures Plus)
{
    TEcritures e = Cles(id);
    if (id == Rang)
        e.insert(e.end(), Plus.begin(), Plus.end());
    return e;
}

const CasRemplissageTasse KCasRemplissages[] = {
    {"cles_seules", [](int id) { return Cles(id); }},
    {"colonne_non_chargee_d_une_ligne", [](int id) { return ClesEt(id, 3, {{2, QStringLiteral("tenue")}, {6, QStringLiteral("note")}}); }},
    {"colonne_par_defaut_d_une_ligne", [](int id) { return ClesEt(id, 2, {{7, int64_t(5)}}); }},
    {"colonne_par_defaut_videe", [](int id) { return ClesEt(id, 4, {{7, TFieldValue()}}); }},
    {"cle_videe_puis_ecrite", [](int id) { return ClesEt(id, 3, {{1, TFieldValue()}}); }},
    {"cle_non_ecrite_d_une_ligne",
     [](int id) {
         TEcritures e = Cles(id);
         if (id == 4)
             e.erase(e.begin() + 1);
         return e;
     }},
    {"texte_coupe", [](int id) { return ClesEt(id, 2, {{1, QStringLiteral("TROP LONG POUR LA COLONNE")}}); }},
    {"compteur_de_la_table",
     [](int id) {
         TEcritures e = Cles(id);
         e.erase(e.begin());
         return e;
     },
     true},
    {"ecritures_dans_un_autre_ordre",
     [](int id) {
         TEcritures e = Cles(id);
         std::reverse(e.begin(), e.end());
         if (id % 3 == 0)
             e.emplace_back(3, int64_t(id));
         return e;
     }},
};

class MemTableRemplissageTasse : public ::testing::TestWithParam<CasRemplissageTasse> {};

TEST_P(MemTableRemplissageTasse, StockeCeQueStockeAppendRecord)
{
    constexpr int KLignes = 8;
    const CasRemplissageTasse& cas = GetParam();
    TTableTasseeNue t;
    DefinirTableTassee(t);
    if (cas.Compteur)
        t.FieldDefs().Items(0).DataType = ftAutoInc;
    t.Open();
    // A default value in a column loaded (CODE) and in one that is not (ETAT).
    t.FieldByName("CODE")->SetDefaultExpression(QStringLiteral("'Z'"));
    t.FieldByName("ETAT")->SetDefaultExpression(QStringLiteral("0"));
    t.SetShortRows(true);
    t.SetPackedColumns(KColonnesChargees);
    TLignesTassees attendu;
    t.RunFill([&] {
        for (int id = 1; id <= KLignes; ++id) {
            std::vector<TFieldValue> ligne(KNbColonnesTassees);
            ligne[1] = QStringLiteral("Z");
            ligne[KColonneDefaut] = int64_t(0);
            if (cas.Compteur)
                ligne[0] = int64_t(id - 1);   // the counter's first value is 0
            t.Append();
            for (const auto& [colonne, valeur] : cas.Ecritures(id)) {
                TField* f = t.FieldByName(QString::fromLatin1(KColonnesTassees[colonne]));
                if (const int64_t* n = std::get_if<int64_t>(&valeur))
                    f->SetAsInteger(int(*n));
                else if (const double* x = std::get_if<double>(&valeur))
                    f->SetAsFloat(*x);
                else if (const QString* texte = std::get_if<QString>(&valeur))
                    f->SetAsString(*texte);
                else
                    f->Clear();
                ligne[size_t(colonne)] = valeur;
            }
            if (const QString* code = std::get_if<QString>(&ligne[1]))
                ligne[1] = code->left(10);
            t.Post();
            attendu.push_back(ligne);
        }
    });
    t.SetShortRows(false);
    t.SetPackedColumns({});
    dbtest::VerifierContreModele(t, attendu, KColonnesTassees);
}

INSTANTIATE_TEST_SUITE_P(Cas, MemTableRemplissageTasse, ::testing::ValuesIn(KCasRemplissages), kwetest::NomDuCas());

}   // namespace
