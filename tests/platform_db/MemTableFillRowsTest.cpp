// Rows of a fill given by their values (TDataSet::FillAppendRows), by lots, into a table read in
// part (its records packed on the key and the index columns): the table ends as the same rows
// appended one by one through the fields and Post leave it, whatever a row holds (a text too
// long, a null where a value is required, a value of another kind, an empty counter, a key held
// twice), with the same error where Post refuses one; and only where a record would be stored
// without its steps.
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

// A table whose steps do nothing for a fill, as the data layer's are while loading, whose steps
// also allow rows given by their values when Permis.
class TTableLots : public TKWEMemTable {
public:
    bool Permis = true;

protected:
    bool FillStepsIdle() const override { return true; }
    bool FillValuesAllowed(const std::vector<int>&) const override { return Permis; }
};

// ID counter (the index's key), CODE required (4 characters), both loaded; NOM and ETAT with a
// default value, QTE and TAUX not loaded.
const std::vector<int> KColonnes = {0, 1};

void Definir(TKWEMemTable& t)
{
    t.AddField("ID", ftAutoInc);
    t.AddField("CODE", ftString, 4)->SetRequired(true);
    t.AddField("NOM", ftString, 20)->SetDefaultExpression("'sans nom'");
    t.AddField("QTE", ftInteger);
    t.AddField("TAUX", ftFloat);
    t.AddField("ETAT", ftInteger)->SetDefaultExpression("3");
}

using TLigne = std::vector<TFieldValue>;   // ID, CODE

struct TFin {
    QStringList Lignes;   // "ID CODE NOM QTE TAUX ETAT" each, in the key's order
    QString Erreur;       // the fill's error (empty: none)
    QString Courant;      // the record the cursor is on after the fill
    int64_t Compteur = 0;
    size_t ParLots = 0;   // rows stored by FillAppendRows
};

// The rows filled into a new table read in part, one by one through the fields and Post, or by
// lots of `lot` rows, a row that a lot leaves going through the fields and Post as the contract
// says.
TFin Remplir(const std::vector<TLigne>& lignes, bool parLots, size_t lot = 64,
             const std::function<void(TTableLots&, TDataSource&)>& preparer = nullptr)
{
    TTableLots t;
    TDataSource source;   // left before the table
    Definir(t);
    t.IndexDefs().Add("PK", "ID", ixPrimary | ixUnique);
    t.SetIndexName("PK");
    t.Open();
    if (preparer)
        preparer(t, source);
    t.SetIgnoreAutoIncPopulation(false);
    t.SetShortRows(true);
    t.SetPackedColumns(KColonnes);
    TFin fin;
    // Read-only fields written too, as an engine's fill writes them.
    const auto parChamps = [&](const TLigne& l) {
        t.Append();
        for (int c : KColonnes) {
            const bool lectureSeule = t.Fields()[c]->ReadOnly();
            t.Fields()[c]->SetReadOnly(false);
            t.Fields()[c]->SetData(l[size_t(c)]);
            t.Fields()[c]->SetReadOnly(lectureSeule);
        }
        t.Post();
    };
    try {
        t.RunFill([&] {
            if (!parLots) {
                for (const TLigne& l : lignes)
                    parChamps(l);
                return;
            }
            for (size_t debut = 0; debut < lignes.size(); debut += lot) {
                const size_t n = std::min(lot, lignes.size() - debut);
                std::vector<TFieldValue> valeurs;
                for (size_t r = 0; r < n; ++r)
                    valeurs.insert(valeurs.end(), lignes[debut + r].begin(), lignes[debut + r].end());
                for (size_t premiere = 0; premiere < n;) {
                    const size_t stockees = t.FillAppendRows(KColonnes, valeurs, premiere, n - premiere);
                    fin.ParLots += stockees;
                    premiere += stockees;
                    if (premiere < n)
                        parChamps(lignes[debut + premiere++]);
                }
            }
        });
    } catch (const std::exception& e) {
        fin.Erreur = QString::fromUtf8(e.what());
        if (t.State() == dsInsert)
            t.Cancel();
    }
    t.SetShortRows(false);
    t.SetPackedColumns({});
    if (!t.Eof())
        fin.Courant = t.FieldByName("ID")->AsString();
    fin.Compteur = t.AutoIncMax();
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList v;
        for (const char* c : {"ID", "CODE", "NOM", "QTE", "TAUX", "ETAT"})
            v << (t.FieldByName(c)->IsNull() ? QStringLiteral("-") : t.FieldByName(c)->AsString());
        fin.Lignes << v.join(QLatin1Char(' '));
    }
    return fin;
}

// 300 rows, ID 1 to 300, CODE "C" and the ID's last digits; changed as the case says.
std::vector<TLigne> Lignes(const std::function<void(std::vector<TLigne>&)>& changer)
{
    std::vector<TLigne> l;
    for (int id = 1; id <= 300; ++id)
        l.push_back({int64_t(id), QStringLiteral("C%1").arg(id % 1000)});
    changer(l);
    return l;
}

struct TCasLots {
    const char* Nom;
    std::function<void(std::vector<TLigne>&)> Changer;
    const char* Erreur;   // a part of the error both fills raise (null: none)
    size_t ParLots;       // rows the lots store
};
KWE_CAS_NOMME(TCasLots, Nom)

const TCasLots KCasLots[] = {
    // The fill's first row goes through the fields; every other one by lots.
    {"lignes_ordinaires", [](std::vector<TLigne>&) {}, nullptr, 299},
    {"texte_trop_long_coupe", [](std::vector<TLigne>& l) { l[150][1] = QStringLiteral("ABCDEFG"); }, nullptr, 299},
    // A counter left empty takes the next value: through the fields.
    {"compteur_vide", [](std::vector<TLigne>& l) { l[150][0] = TFieldValue(); }, nullptr, 298},
    {"compteur_au_dela", [](std::vector<TLigne>& l) { l[200][0] = int64_t(5000); }, nullptr, 299},
    // Post refuses the row: the rows before it are stored, the error is Post's.
    {"requis_vide", [](std::vector<TLigne>& l) { l[150][1] = TFieldValue(); }, "doit avoir une valeur", 149},
    {"valeur_d_un_autre_type", [](std::vector<TLigne>& l) { l[150][0] = 2.5; }, "Type incorrect", 149},
    // The index refuses the key held twice when the fill ends.
    {"cle_en_double", [](std::vector<TLigne>& l) { l[200][0] = int64_t(17); }, "en double", 299},
};

class RemplissageParLots : public ::testing::TestWithParam<TCasLots> {};

TEST_P(RemplissageParLots, CommeLesLignesUneAUne)
{
    const TCasLots& c = GetParam();
    const std::vector<TLigne> lignes = Lignes(c.Changer);
    const TFin uneAUne = Remplir(lignes, false);
    const TFin parLots = Remplir(lignes, true);
    EXPECT_EQ(parLots.Lignes, uneAUne.Lignes);
    EXPECT_EQ(parLots.Erreur, uneAUne.Erreur);
    EXPECT_EQ(parLots.Courant, uneAUne.Courant);
    EXPECT_EQ(parLots.Compteur, uneAUne.Compteur);
    EXPECT_EQ(parLots.ParLots, c.ParLots);
    if (c.Erreur)
        EXPECT_TRUE(parLots.Erreur.contains(QString::fromUtf8(c.Erreur))) << parLots.Erreur.toStdString();
    else
        EXPECT_TRUE(parLots.Erreur.isEmpty()) << parLots.Erreur.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cas, RemplissageParLots, ::testing::ValuesIn(KCasLots), kwetest::NomDuCas());

// A long text is cut, the counter follows the highest ID, the records keep the new record's NOM
// and ETAT.
TEST(RemplissageParLotsValeurs, LesLignesRelues)
{
    const TFin f = Remplir(Lignes([](std::vector<TLigne>& l) {
                               l[150][1] = QStringLiteral("ABCDEFG");
                               l[200][0] = int64_t(5000);
                           }),
                           true, 7);
    ASSERT_EQ(f.Lignes.size(), 300);
    EXPECT_EQ(f.Lignes[0], QStringLiteral("1 C1 sans nom - - 3"));
    EXPECT_EQ(f.Lignes[150], QStringLiteral("151 ABCD sans nom - - 3"));
    EXPECT_EQ(f.Lignes.last(), QStringLiteral("5000 C201 sans nom - - 3"));
    EXPECT_EQ(f.Compteur, 5000);
    EXPECT_EQ(f.Courant, QStringLiteral("300"));
    EXPECT_EQ(f.ParLots, 299u);
}

struct TCasRefus {
    const char* Nom;
    std::function<void(TTableLots&, TDataSource&)> Preparer;
};
KWE_CAS_NOMME(TCasRefus, Nom)

const TCasRefus KCasRefus[] = {
    {"etapes_non_permises", [](TTableLots& t, TDataSource&) { t.Permis = false; }},
    {"a_la_validation_d_un_champ", [](TTableLots& t, TDataSource&) { t.Fields()[1]->OnValidate = [](TField&) {}; }},
    {"au_changement_d_un_champ", [](TTableLots& t, TDataSource&) { t.Fields()[0]->OnChange = [](TField&) {}; }},
    {"champ_en_lecture_seule", [](TTableLots& t, TDataSource&) { t.Fields()[1]->SetReadOnly(true); }},
    {"nouvel_enregistrement", [](TTableLots& t, TDataSource&) { t.OnNewRecord = [](TDataSet&) {}; }},
    {"source_a_l_ecoute", [](TTableLots& t, TDataSource& s) { s.SetDataSet(&t); }},
};

class RemplissageParLotsRefuse : public ::testing::TestWithParam<TCasRefus> {};

// Where a record would go through a step or a field's writing would be heard, no row is stored
// by lots: each goes through the fields, and the table ends the same.
TEST_P(RemplissageParLotsRefuse, ChaqueLignePasseParLesChamps)
{
    const std::vector<TLigne> lignes = Lignes([](std::vector<TLigne>&) {});
    const TFin parLots = Remplir(lignes, true, 64, GetParam().Preparer);
    const TFin uneAUne = Remplir(lignes, false, 64, GetParam().Preparer);
    EXPECT_EQ(parLots.ParLots, 0u);
    EXPECT_EQ(parLots.Lignes, uneAUne.Lignes);
    EXPECT_EQ(parLots.Lignes.size(), 300);
}

INSTANTIATE_TEST_SUITE_P(Cas, RemplissageParLotsRefuse, ::testing::ValuesIn(KCasRefus), kwetest::NomDuCas());

// Outside a fill, and for the first row of one, nothing is stored by lots.
TEST(RemplissageParLotsHorsRemplissage, RienNEstStocke)
{
    TTableLots t;
    Definir(t);
    t.Open();
    t.SetPackedColumns(KColonnes);
    std::vector<TFieldValue> valeurs = {int64_t(1), QStringLiteral("A")};
    EXPECT_EQ(t.FillAppendRows(KColonnes, valeurs, 0, 1), 0u);
    t.BeginFill();
    EXPECT_EQ(t.FillAppendRows(KColonnes, valeurs, 0, 1), 0u);
    t.EndFill();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(std::get<QString>(valeurs[1]), QStringLiteral("A"));
}

}   // namespace
