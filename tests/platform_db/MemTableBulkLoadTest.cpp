// Bulk loading of the in-memory table: records appended between BeginBulkLoad and EndBulkLoad
// join the indexes at the end, sorted at once. The orders must be those that posting the records
// one by one gives, the duplicates of a unique index must leave the table as the one-by-one
// loading would when stopped at the first refused record, and whole-index builds (enabling the
// indexes, adding one, a sort) must order alike.
#include "MemTableFixture.h"
#include "platform/db/DataSource.h"
#include <gtest/gtest.h>
#include <climits>

namespace {

// ID (auto-increment), CODE (unique), NOM, NUM, MONTANT and four indexes: a unique one, a
// case-insensitive text with a descending integer, a case-sensitive text, and a descending pair.
void DefinirChamps(TKWEMemTable& t)
{
    t.FieldDefs().Add("ID", ftAutoInc);
    t.FieldDefs().Add("CODE", ftString, 10, true);
    t.FieldDefs().Add("NOM", ftString, 20);
    t.FieldDefs().Add("NUM", ftInteger);
    t.FieldDefs().Add("MONTANT", ftFloat);
}

const char* const KIndex[][3] = {
    // name, fields, options ("U" unique, "D" descending)
    {"PrimaryKey", "CODE", "U"},
    {"NOM_CI", "NOM:C;NUM:D", ""},
    {"NOM_CS", "NOM", ""},
    {"NUM_CODE_D", "NUM;CODE", "D"},
};

TIndexOptions Options(const char* o)
{
    const QString s = QString::fromLatin1(o);
    return (s.contains(u'U') ? ixUnique : 0) | (s.contains(u'D') ? ixDescending : 0);
}

void DefinirIndex(TKWEMemTable& t)
{
    for (const auto& ix : KIndex)
        t.IndexDefs().Add(ix[0], ix[1], Options(ix[2]));
}

struct Ligne {
    const char* Code;
    const char* Nom;   // nullptr: null
    int Num;           // INT_MIN: null
    double Montant;
};

std::vector<TFieldValue> ValeursMemTableBulkLoad(const Ligne& l)
{
    std::vector<TFieldValue> v(5);
    v[1] = QString::fromUtf8(l.Code);
    if (l.Nom)
        v[2] = QString::fromUtf8(l.Nom);
    if (l.Num != INT_MIN)
        v[3] = int64_t(l.Num);
    v[4] = l.Montant;
    return v;
}

// CodesMemTableBulkLoad of the visible records in the current order.
QString CodesMemTableBulkLoad(TKWEMemTable& t)
{
    const size_t colonne = size_t(t.FieldByName("CODE")->FieldNo() - 1);
    QStringList out;
    for (int r = 1; r <= t.RecordCount(); ++r)
        out << std::get<QString>(t.RecordValuesAt(r)[colonne]);
    return out.join(u',');
}

constexpr int KNul = INT_MIN;

// Accents, case, an empty text, nulls, equal keys (their natural order decides).
const Ligne KLignes[] = {
    {"R01", "émile", 3, 1.5},  {"R02", "Emile", KNul, 0}, {"R03", "emile", 3, -2}, {"R04", nullptr, 1, 0},
    {"R05", "Zoé", 2, 7},      {"R06", "zoe", 2, 7},      {"R07", "Élodie", 5, 1}, {"R08", "", 7, 0},
    {"R09", "Émile", 3, 1.5},  {"R10", "abc", KNul, 3},
};

// The ways of filling the table with the indexes defined.
enum class Chemin { UnParUn, EnBloc, IndexCoupes, IndexAjoutes };

std::unique_ptr<TKWEMemTable> Charger(Chemin chemin, const std::vector<std::vector<TFieldValue>>& lignes,
                                      const QString& tri = QString(), TKWEMemTableCompareOptions options = 0)
{
    auto t = std::make_unique<TKWEMemTable>();
    DefinirChamps(*t);
    if (chemin != Chemin::IndexAjoutes)
        DefinirIndex(*t);
    t->Open();
    if (!tri.isEmpty())
        t->SortOn(tri, options);
    if (chemin == Chemin::EnBloc)
        t->BeginBulkLoad();
    if (chemin == Chemin::IndexCoupes)
        t->SetEnableIndexes(false);
    for (std::vector<TFieldValue> v : lignes)
        t->AppendRecord(v);
    if (chemin == Chemin::EnBloc)
        t->EndBulkLoad();
    if (chemin == Chemin::IndexCoupes)
        t->SetEnableIndexes(true);
    if (chemin == Chemin::IndexAjoutes)
        for (const auto& ix : KIndex)
            t->AddIndex(ix[0], ix[1], Options(ix[2]));
    return t;
}

std::vector<std::vector<TFieldValue>> LignesExemple()
{
    std::vector<std::vector<TFieldValue>> out;
    for (const Ligne& l : KLignes)
        out.push_back(ValeursMemTableBulkLoad(l));
    return out;
}

struct CasChemin {
    const char* Nom;
    Chemin Voie;
};

void PrintTo(const CasChemin& c, std::ostream* os) { *os << c.Nom; }

class MemTableBulkLoadOrdre : public ::testing::TestWithParam<CasChemin> {};

// Orders worked out by hand: nulls first, then in the French collation (letters first, then
// accents, unaccented first, then case, lower first; without case where asked), descending parts
// reversed, equal keys in natural order.
TEST_P(MemTableBulkLoadOrdre, EveryIndexOrdersAsWorkedOut)
{
    auto t = Charger(GetParam().Voie, LignesExemple(), "NOM;NUM", mtcoCaseInsensitive | mtcoDescending);
    EXPECT_EQ(CodesMemTableBulkLoad(*t), QStringLiteral("R05,R06,R01,R09,R03,R02,R07,R10,R08,R04"));
    const struct {
        const char* Index;
        const char* Attendu;
    } attendus[] = {
        {"PrimaryKey", "R01,R02,R03,R04,R05,R06,R07,R08,R09,R10"},
        {"NOM_CI", "R04,R08,R10,R07,R03,R02,R01,R09,R06,R05"},
        {"NOM_CS", "R04,R08,R10,R07,R03,R02,R01,R09,R06,R05"},
        {"NUM_CODE_D", "R08,R07,R09,R03,R01,R06,R05,R04,R10,R02"},
    };
    for (const auto& a : attendus) {
        t->SetIndexName(a.Index);
        EXPECT_EQ(CodesMemTableBulkLoad(*t), QString::fromLatin1(a.Attendu)) << a.Index;
    }
    t->SetIndexName(QString());
    EXPECT_EQ(CodesMemTableBulkLoad(*t), QStringLiteral("R01,R02,R03,R04,R05,R06,R07,R08,R09,R10"));   // natural order
}

INSTANTIATE_TEST_SUITE_P(Chemins, MemTableBulkLoadOrdre,
                         ::testing::Values(CasChemin{"UnParUn", Chemin::UnParUn}, CasChemin{"EnBloc", Chemin::EnBloc},
                                           CasChemin{"IndexCoupes", Chemin::IndexCoupes},
                                           CasChemin{"IndexAjoutes", Chemin::IndexAjoutes}),
                         [](const ::testing::TestParamInfo<CasChemin>& i) { return std::string(i.param.Nom); });

// Many records drawn from texts that fold in every way (accents, ligatures, title case, a
// character outside the BMP), integers and amounts with nulls and ties: the bulk load orders as
// the one-by-one load, and the trees it built take further posts and searches like the others.
TEST(MemTableBulkLoad, SameOrdersAsPostingOneByOneOnManyRecords)
{
    const char* const noms[] = {"émile", "Emile", "EMILE", "Élodie", "ÉLODIE", "zoe", "Zoé", "ZOÉ", "abc", "ABC", "",
                                nullptr, "Ærøskøbing", "ærøskøbing", "ǅemal", "ǆemal", "straße", "STRASSE", "𝔘nicode",
                                "𝔲nicode", "Œuvre", "œuvre", "a", "A", "ÿ", "Ÿ"};
    std::vector<std::vector<TFieldValue>> lignes;
    uint32_t alea = 12345;
    auto tirage = [&alea](uint32_t n) {
        alea = alea * 1103515245u + 12345u;
        return (alea >> 8) % n;
    };
    std::vector<QByteArray> codes;
    for (int i = 0; i < 1500; ++i) {
        codes.push_back(QByteArray("K") + QByteArray::number(int(tirage(1000000))) + '_' + QByteArray::number(i));
        const uint32_t num = tirage(9);
        lignes.push_back(ValeursMemTableBulkLoad({codes.back().constData(), noms[tirage(std::size(noms))], num == 8 ? KNul : int(num) - 4,
                                  double(int(tirage(7)) - 3) / 2}));
        if (tirage(5) == 0)
            lignes.back()[4] = TFieldValue();
    }
    const QString tri = QStringLiteral("MONTANT;NOM:C");
    for (Chemin chemin : {Chemin::EnBloc, Chemin::IndexCoupes, Chemin::IndexAjoutes}) {
        auto reference = Charger(Chemin::UnParUn, lignes, tri, mtcoDescending);
        auto t = Charger(chemin, lignes, tri, mtcoDescending);
        EXPECT_EQ(CodesMemTableBulkLoad(*t), CodesMemTableBulkLoad(*reference)) << int(chemin);
        for (const auto& ix : KIndex) {
            t->SetIndexName(ix[0]);
            reference->SetIndexName(ix[0]);
            EXPECT_EQ(CodesMemTableBulkLoad(*t), CodesMemTableBulkLoad(*reference)) << ix[0] << " " << int(chemin);
        }
        // Later posts go through the trees the way they were built.
        for (int i = 0; i < 40; ++i) {
            for (TKWEMemTable* table : {t.get(), reference.get()}) {
                std::vector<TFieldValue> v = ValeursMemTableBulkLoad({"", noms[size_t(i) % std::size(noms)], i % 5, double(i)});
                v[1] = QStringLiteral("N%1").arg(i);
                table->AppendRecord(v);
            }
        }
        for (const auto& ix : KIndex) {
            t->SetIndexName(ix[0]);
            reference->SetIndexName(ix[0]);
            EXPECT_EQ(CodesMemTableBulkLoad(*t), CodesMemTableBulkLoad(*reference)) << ix[0] << " " << int(chemin);
        }
        t->SetIndexName("PrimaryKey");
        int trouves = 0;
        for (const QByteArray& c : codes)
            trouves += t->FindKey({Variant(QString::fromLatin1(c))}) ? 1 : 0;
        EXPECT_EQ(trouves, int(codes.size()));
    }
}

struct CasDoublon {
    const char* Nom;
    std::vector<Ligne> Lot;      // appended after R01 (NUM 10) and R02 (NUM 20)
    bool NumUnique;              // a second unique index on NUM, defined after the code's
    const char* Refus;           // index named by the error, "" when all are taken
    const char* Restent;         // codes left in the natural order
    int64_t AutoIncMax;          // R01 and R02 took 0 and 1, each record of the lot the next
};

void PrintTo(const CasDoublon& c, std::ostream* os) { *os << c.Nom; }

class MemTableBulkLoadDoublon : public ::testing::TestWithParam<CasDoublon> {};

// The first record whose key an earlier one has is refused with the error of a post; it and
// everything appended after it are gone, as if the loading had stopped there.
TEST_P(MemTableBulkLoadDoublon, TableEndsAsAfterTheFirstRefusal)
{
    const CasDoublon& cas = GetParam();
    for (bool enBloc : {false, true}) {
        SCOPED_TRACE(enBloc ? "en bloc" : "un par un");
        TKWEMemTable t;
        DefinirChamps(t);
        DefinirIndex(t);
        if (cas.NumUnique)
            t.IndexDefs().Add("NUM_U", "NUM", ixUnique);
        t.Open();
        for (const Ligne& l : {Ligne{"R01", "Un", 10, 0}, Ligne{"R02", "Deux", 20, 0}}) {
            std::vector<TFieldValue> v = ValeursMemTableBulkLoad(l);
            t.AppendRecord(v);
        }
        TDataSource source;
        source.SetDataSet(&t);
        int changements = 0;
        source.OnDataChange = [&changements](TDataSource&, TField*) { ++changements; };
        QString refus;
        try {
            if (enBloc)
                t.BeginBulkLoad();
            try {
                for (const Ligne& l : cas.Lot) {
                    std::vector<TFieldValue> v = ValeursMemTableBulkLoad(l);
                    t.AppendRecord(v);
                }
            } catch (...) {
                if (enBloc)
                    t.EndBulkLoad();
                throw;
            }
            if (enBloc) {
                EXPECT_EQ(changements, 0);
                EXPECT_EQ(t.RecordCount(), 2);   // nothing shows before the end
                t.EndBulkLoad();
            }
        } catch (const EKWEMemTableDupKey& e) {
            refus = e.Message();
        }
        const QString attendu = *cas.Refus ? QStringLiteral("Valeur de clé en double dans l'index '%1'").arg(cas.Refus) : QString();
        EXPECT_EQ(refus, attendu);
        EXPECT_EQ(CodesMemTableBulkLoad(t), QString::fromLatin1(cas.Restent));
        EXPECT_EQ(t.StoredRecordCount(), int(QString::fromLatin1(cas.Restent).count(u',')) + 1);
        EXPECT_EQ(t.AutoIncMax(), cas.AutoIncMax);
        EXPECT_FALSE(t.BulkLoading());
        if (enBloc) {
            EXPECT_EQ(changements, 1);
        }
        // The indexes hold exactly the records left, and take more.
        t.SetIndexName("PrimaryKey");
        for (const QString& c : QString::fromLatin1(cas.Restent).split(u','))
            EXPECT_TRUE(t.FindKey({Variant(c)})) << c.toStdString();
        t.SetIndexName("NOM_CS");
        EXPECT_EQ(t.RecordCount(), t.StoredRecordCount());
        t.SetIndexName("PrimaryKey");
        std::vector<TFieldValue> v = ValeursMemTableBulkLoad({"R99", "Fin", 99, 0});
        t.AppendRecord(v);
        EXPECT_EQ(t.RecordCount(), t.StoredRecordCount());
        EXPECT_EQ(std::get<int64_t>(t.RecordValuesAt(t.RecordCount())[0]), cas.AutoIncMax + 1);   // R99 comes last
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, MemTableBulkLoadDoublon,
    ::testing::Values(
        CasDoublon{"AucunDoublon", {{"R03", "a", 30, 0}, {"R04", "b", 40, 0}}, true, "", "R01,R02,R03,R04", 3},
        CasDoublon{"DoublonDUnEnregistrementDejaLa",
                   {{"R03", "a", 30, 0}, {"R04", "b", 40, 0}, {"R01", "c", 50, 0}, {"R05", "d", 60, 0}},
                   false, "PrimaryKey", "R01,R02,R03,R04", 4},
        CasDoublon{"DoublonDansLeLot",
                   {{"R03", "a", 30, 0}, {"R04", "b", 40, 0}, {"R03", "c", 50, 0}, {"R05", "d", 60, 0}, {"R06", "e", 70, 0}},
                   false, "PrimaryKey", "R01,R02,R03,R04", 4},
        // The record refused first decides, whatever index refuses it.
        CasDoublon{"LePremierRefuseDecide",
                   {{"R03", "a", 30, 0}, {"R04", "b", 30, 0}, {"R03", "c", 50, 0}},
                   true, "NUM_U", "R01,R02,R03", 3},
        // Refused by both: the error names the first index defined.
        CasDoublon{"DeuxIndexRefusent", {{"R03", "a", 30, 0}, {"R03", "b", 30, 0}}, true, "PrimaryKey", "R01,R02,R03", 3},
        // A null key equals another null key: the second one is refused, as by a post.
        CasDoublon{"NulsEnDouble", {{"R03", "a", KNul, 0}, {"R04", "b", KNul, 0}}, true, "NUM_U", "R01,R02,R03", 3}),
    [](const ::testing::TestParamInfo<CasDoublon>& i) { return std::string(i.param.Nom); });

struct CasTailleArbre {
    const char* Nom;
    int Taille;
};
KWE_CAS_NOMME(CasTailleArbre, Nom)

class MemTableBulkLoadArbre : public ::testing::TestWithParam<CasTailleArbre> {};

// Codes of the visible records in the current order, walked with First / Next, each record's
// position checked on the way (the position the tree counts for it).
QString CodesParcourusMemTableBulkLoad(TKWEMemTable& t)
{
    QStringList out;
    int position = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        ++position;
        EXPECT_EQ(t.RecNo(), position) << out.join(u',').toStdString();
        out << t.FieldByName("CODE")->AsString();
    }
    return out.join(u',');
}

// The trees a bulk load links at once, for sizes on each side of a full tree: every order, the
// positions counted, the moves by position, and later deletes and posts (which rebalance the
// tree) give what the trees built by posting one record at a time give.
TEST_P(MemTableBulkLoadArbre, BuiltTreesTakeLaterChangesLikePostedOnes)
{
    std::vector<std::vector<TFieldValue>> lignes;
    uint32_t alea = 777u + uint32_t(GetParam().Taille);
    auto tirage = [&alea](uint32_t n) {
        alea = alea * 1103515245u + 12345u;
        return (alea >> 8) % n;
    };
    const char* const noms[] = {"émile", "Emile", "zoe", "Zoé", nullptr, "abc"};
    for (int i = 0; i < GetParam().Taille; ++i) {
        const QByteArray code = "K" + QByteArray::number(int(tirage(100000))) + '_' + QByteArray::number(i);
        lignes.push_back(ValeursMemTableBulkLoad({code.constData(), noms[tirage(std::size(noms))], int(tirage(5)), 0}));
    }
    auto reference = Charger(Chemin::UnParUn, lignes);
    auto t = Charger(Chemin::EnBloc, lignes);
    const auto comparer = [&](const char* etape) {
        for (const char* index : {"", "PrimaryKey", "NOM_CI", "NUM_CODE_D"}) {
            t->SetIndexName(index);
            reference->SetIndexName(index);
            const QString attendu = CodesParcourusMemTableBulkLoad(*reference);
            ASSERT_EQ(CodesParcourusMemTableBulkLoad(*t), attendu) << etape << " " << index;
            ASSERT_EQ(CodesMemTableBulkLoad(*t), attendu) << etape << " " << index;
            const QStringList codes = attendu.split(u',', Qt::SkipEmptyParts);
            for (int r = 1; r <= int(codes.size()); r += 1 + int(codes.size()) / 7) {
                t->SetRecNo(r);
                EXPECT_EQ(t->FieldByName("CODE")->AsString(), codes[r - 1]) << etape << " " << index << " " << r;
            }
        }
    };
    comparer("chargement");
    // Every third record in the order of the codes goes, the last ones first.
    for (TKWEMemTable* table : {t.get(), reference.get()}) {
        table->SetIndexName("PrimaryKey");
        for (int r = table->RecordCount(); r >= 1; --r)
            if (r % 3 == 1) {
                table->SetRecNo(r);
                table->Delete();
            }
    }
    comparer("suppressions");
    for (int i = 0; i < 25; ++i)
        for (TKWEMemTable* table : {t.get(), reference.get()}) {
            std::vector<TFieldValue> v = ValeursMemTableBulkLoad({"", noms[size_t(i) % std::size(noms)], i % 4, 0});
            v[1] = QStringLiteral("N%1").arg(i % 2 ? i : 99 - i);
            table->AppendRecord(v);
        }
    comparer("ajouts");
}

INSTANTIATE_TEST_SUITE_P(Tailles, MemTableBulkLoadArbre,
                         ::testing::Values(CasTailleArbre{"Vide", 0}, CasTailleArbre{"Un", 1}, CasTailleArbre{"Deux", 2},
                                           CasTailleArbre{"Trois", 3}, CasTailleArbre{"SeptPlein", 7},
                                           CasTailleArbre{"HuitUnDePlus", 8}, CasTailleArbre{"Quinze", 15},
                                           CasTailleArbre{"Seize", 16}, CasTailleArbre{"CinqCentsTrois", 503},
                                           CasTailleArbre{"DeuxMilleQuaranteSept", 2047}),
                         kwetest::NomDuCas());

// During a bulk load the table shows what it held before; the records join at the end with one
// change told; a delete in between brings them in first; a closing drops them.
TEST(MemTableBulkLoad, RecordsJoinAtTheEndOrBeforeAnotherChange)
{
    TKWEMemTable t;
    DefinirChamps(t);
    DefinirIndex(t);
    t.Open();
    t.SetIndexName("NOM_CS");
    TDataSource source;
    source.SetDataSet(&t);
    int changements = 0;
    source.OnDataChange = [&changements](TDataSource&, TField*) { ++changements; };
    t.BeginBulkLoad();
    t.BeginBulkLoad();   // nested: the outer pair counts
    for (const Ligne& l : {Ligne{"R01", "b", 1, 0}, Ligne{"R02", "a", 2, 0}}) {
        std::vector<TFieldValue> v = ValeursMemTableBulkLoad(l);
        const TBookmark b = t.AppendRecord(v);
        EXPECT_TRUE(t.BookmarkValid(b));
    }
    t.EndBulkLoad();
    EXPECT_TRUE(t.BulkLoading());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.StoredRecordCount(), 2);
    EXPECT_EQ(changements, 0);
    t.EndBulkLoad();
    EXPECT_FALSE(t.BulkLoading());
    EXPECT_EQ(changements, 1);
    EXPECT_EQ(CodesMemTableBulkLoad(t), QStringLiteral("R02,R01"));
    EXPECT_EQ(t.FieldByName("CODE")->AsString(), QStringLiteral("R02"));   // the first record is current

    // A delete in the middle: the records appended so far are indexed first.
    t.BeginBulkLoad();
    std::vector<TFieldValue> v = ValeursMemTableBulkLoad({"R03", "c", 3, 0});
    t.AppendRecord(v);
    t.First();
    t.Delete();   // R02
    EXPECT_EQ(CodesMemTableBulkLoad(t), QStringLiteral("R01,R03"));
    v = ValeursMemTableBulkLoad({"R02", "d", 4, 0});
    t.AppendRecord(v);
    EXPECT_EQ(CodesMemTableBulkLoad(t), QStringLiteral("R01,R03"));
    t.EndBulkLoad();
    EXPECT_EQ(CodesMemTableBulkLoad(t), QStringLiteral("R01,R03,R02"));

    // A filter applies to the records at the end.
    t.SetFilter("NUM > 3");
    t.SetFiltered(true);
    t.BeginBulkLoad();
    for (const Ligne& l : {Ligne{"R05", "e", 5, 0}, Ligne{"R06", "f", 1, 0}}) {
        std::vector<TFieldValue> w = ValeursMemTableBulkLoad(l);
        t.AppendRecord(w);
    }
    t.EndBulkLoad();
    EXPECT_EQ(CodesMemTableBulkLoad(t), QStringLiteral("R02,R05"));

    // Closed in the middle: the records not indexed are dropped with the rest.
    t.BeginBulkLoad();
    v = ValeursMemTableBulkLoad({"R07", "g", 7, 0});
    t.AppendRecord(v);
    t.Close();
    EXPECT_FALSE(t.BulkLoading());
    t.EndBulkLoad();   // nothing left to end
    t.Open();
    EXPECT_EQ(t.StoredRecordCount(), 0);
}

}   // namespace
