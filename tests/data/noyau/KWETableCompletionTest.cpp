// A table opened in part and read to its end (forwards, backwards, from a key search) gives, row
// by row and field by field, the stored values and the types that an open in full gives: nulls,
// texts with trailing blanks or a single blank, memos, integers on their limits, amounts, dates
// on their limits and Booleans, on a one-column key and on a two-column key, on each engine;
// on Jet and SQLite also on a key of a date and a number.
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "tests/data/noyau/TableSurMoteur.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/rtl/SysUtils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tablecompletioncomparee {

using kwebases::TMoteurBase;

// The counts below depend on this value: the search starting at key 73 must read 130 - 72 = 58
// rows. Keep it well above the 50 rows the comparison test demands, or the walk would no longer
// reach rows past the first batch.
constexpr int KNbMouvements = 130;   // more than two batches of completion

// A null is an invalid QVariant, which mettre takes as "leave this column out of the row", so the
// column is stored with no value at all.
QVariant ValeurOuNulle(bool Nulle, const QVariant& Valeur)
{
    return Nulle ? QVariant() : Valeur;
}

// Builds 130 MOUVEMENT, 75 ECRITURE and 70 PERIODE rows, one table per shape of key. The nulls of
// each MOUVEMENT column follow their own divisor, so they fall on different rows: row 7 lacks only
// its text, row 8 its amount and its Boolean.
kwebases::TDescriptionBase DescriptionCompletionComparee()
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("COMPLETION");
    d.Tables = {
        {QStringLiteral("MOUVEMENT"), QStringLiteral("read in part"), QStringLiteral("MVT_ID"),
         QStringLiteral("MVT_ID:L MVT_CODE:T10 MVT_LIB:T30 MVT_NOTE:M MVT_QTE:L MVT_MONT:F MVT_DATE:D MVT_OK:B"),
         {QStringLiteral("IdxCode=MVT_CODE")}},
        {QStringLiteral("ECRITURE"), QStringLiteral("read in part"), QStringLiteral("ECR_JNL;ECR_NUM"),
         QStringLiteral("ECR_JNL:T4 ECR_NUM:L ECR_LIB:T20 ECR_MONT:F")},
        {QStringLiteral("PERIODE"), QStringLiteral("read in part"), QStringLiteral("PER_DEBUT;PER_NUM"),
         QStringLiteral("PER_DEBUT:D PER_NUM:L PER_LIB:T20 PER_TAUX:F")},
    };
    const QString textes[] = {QStringLiteral("texte  "), QStringLiteral(" "), QString(), QStringLiteral("Libellé é")};
    // Values such as 0.1 and 0.0001 have no exact binary form. As the test compares with == and no
    // tolerance, both ways of reading must yield the very same double.
    const double montants[] = {0.1, -1234.56, 99999999999.99, 0.0, 0.0001, 922337203685477.0};
    // The first date is day zero of the date-time count, where a stored 0 could be mistaken for a
    // null; the second is the last day of a four-digit year.
    const QDate dates[] = {QDate(1899, 12, 30), QDate(9999, 12, 31), QDate(2024, 2, 29), QDate(1900, 1, 1)};
    for (int i = 1; i <= KNbMouvements; ++i) {
        kwebases::TLigneBase l{QStringLiteral("MOUVEMENT"), {}};
        const auto mettre = [&l](const char* Colonne, const QVariant& Valeur) {
            if (Valeur.isValid())
                l.Valeurs.emplace_back(QString::fromLatin1(Colonne), Valeur);
        };
        mettre("MVT_ID", i);
        mettre("MVT_CODE", QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
        // The null QString of the list becomes an empty, non-null text, so that a missing value
        // comes only from the rows divisible by 7: row 2 is written as an empty text, row 14 as a
        // null.
        mettre("MVT_LIB", ValeurOuNulle(i % 7 == 0, textes[i % 4].isNull() ? QStringLiteral("") : textes[i % 4]));
        // One to four copies, each with a line break inside and a blank at its end: row 3 gets
        // four. The comparison does not trim memos, so that last blank must come out the same from
        // both reads.
        mettre("MVT_NOTE", ValeurOuNulle(i % 5 == 0, QStringLiteral("note %1\r\nsuite ").arg(i).repeated(i % 4 + 1)));
        // Rows 10 and 11 hold the two limits of a 32-bit integer, the lower one written as a
        // subtraction because 2147483648 does not fit an int. The others run from -64000 (row 1)
        // through 0 (row 65) to 65000 (row 130). Neither 10 nor 11 is divisible by 6, so the next
        // line does not turn the limits into nulls.
        const int quantite = i == 10 ? 2147483647 : i == 11 ? -2147483647 - 1 : i * 1000 - 65000;
        mettre("MVT_QTE", ValeurOuNulle(i % 6 == 0, quantite));
        mettre("MVT_MONT", ValeurOuNulle(i % 8 == 0, montants[i % 6]));
        mettre("MVT_DATE", ValeurOuNulle(i % 9 == 0, dates[i % 4]));
        // Row 1 is true, row 2 false, row 4 null. An engine whose Booleans cannot be null still
        // passes, because the test compares two reads of the base and not these written values.
        mettre("MVT_OK", ValeurOuNulle(i % 4 == 0, i % 3 == 1));
        d.Lignes.push_back(l);
    }
    // The journals are written out of alphabetical order, so the order of insertion (AC, VT, BQ)
    // differs from that of the key (AC, BQ, VT).
    for (const char* journal : {"AC", "VT", "BQ"})
        for (int n = 1; n <= 25; ++n) {
            kwebases::TLigneBase l{QStringLiteral("ECRITURE"),
                                   {{QStringLiteral("ECR_JNL"), QString::fromLatin1(journal)}, {QStringLiteral("ECR_NUM"), n}}};
            if (n % 3 != 0)
                l.Valeurs.emplace_back(QStringLiteral("ECR_LIB"), QStringLiteral("écriture %1 ").arg(n));
            // The calculated field's test relies on this formula: number 7 gives 71.75 - 100 =
            // -28.25 and number 8 gives 82 - 100 = -18.
            l.Valeurs.emplace_back(QStringLiteral("ECR_MONT"), n * 10.25 - 100);
            d.Lignes.push_back(l);
        }
    // A key on a date (the first of each month) and a number.
    for (int m = 0; m < 70; ++m) {
        // Month 0 is 2020-01-01, month 13 is 2021-02-01 and month 69, the last, is 2025-10-01.
        // Each date occurs once, so the key stays unique although its number only cycles through
        // 0, 1 and 2.
        const QDate debut(2020 + m / 12, m % 12 + 1, 1);
        kwebases::TLigneBase l{QStringLiteral("PERIODE"),
                               {{QStringLiteral("PER_DEBUT"), debut}, {QStringLiteral("PER_NUM"), m % 3}}};
        if (m % 4 != 0)
            l.Valeurs.emplace_back(QStringLiteral("PER_LIB"), QStringLiteral("période %1").arg(m));
        l.Valeurs.emplace_back(QStringLiteral("PER_TAUX"), m * 0.125);
        d.Lignes.push_back(l);
    }
    return d;
}

enum class TParcoursCompletion { Avant, Arriere, ApresFindKey };

// One run of the test: the engine, the way the cursor moves and the table read. Nom becomes the
// test's name, so it must be unique in its suite and hold only letters, digits and underscores.
struct CasCompletionComparee {
    TMoteurBase Moteur;
    TParcoursCompletion Parcours;
    const char* Table;
    std::string Nom;
};
KWE_CAS_NOMME(CasCompletionComparee, Nom)

class TableCompletionComparee : public kwetest::TTableSurMoteur<CasCompletionComparee> {
protected:
    kwebases::TDescriptionBase Description() const override { return DescriptionCompletionComparee(); }
    // Declaring this name hides the base class's two-argument version, hence the qualified call.
    std::unique_ptr<TKWETable> OuvrirTable(TKWEModeChargement Mode)
    {
        return TTableSurMoteur::OuvrirTable(QString::fromLatin1(GetParam().Table), Mode);
    }
};

// The table read in part leads the walk, and the one read in full is moved to the same key for
// each row. The two cursors therefore need not share an order, and a wrong key shows up as a
// failed search.
TEST_P(TableCompletionComparee, ChaqueValeurEtSonTypeCommeALOuvertureComplete)
{
    auto complete = OuvrirTable(mcComplet);
    auto partielle = OuvrirTable(mcPartiel);
    ASSERT_EQ(partielle->RecordCount(), complete->RecordCount());
    // Guards against a table so small that its first batch would hold it whole, leaving the later
    // batches untested.
    ASSERT_GT(complete->RecordCount(), 50);
    const QString cles = Base->ObtenirChampsClePrimaire(QString::fromLatin1(GetParam().Table));
    const QStringList nomsCles = cles.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    int lues = 0;
    // An ASSERT that fails in here leaves only the lambda: the walk goes on, but the row is not
    // counted in lues, so the final count fails too.
    const auto comparer = [&] {
        std::vector<Variant> cle;
        for (const QString& c : nomsCles)
            cle.push_back(partielle->FieldByName(c)->AsVariant());
        // Locate takes a plain value for a one-column key and an array for several, such as VT and
        // 7 for ECR_JNL;ECR_NUM.
        ASSERT_TRUE(complete->Locate(cles, cle.size() == 1 ? cle[0] : Variant(cle), 0))
            << partielle->FieldByName(nomsCles[0])->AsString().toStdString();
        ASSERT_EQ(partielle->FieldCount(), complete->FieldCount());
        for (int i = 0; i < partielle->FieldCount(); ++i) {
            TField* p = partielle->Fields()[i];
            TField* c = complete->FieldByName(p->FieldName());
            ASSERT_NE(c, nullptr) << p->FieldName().toStdString();
            EXPECT_EQ(p->DataType(), c->DataType()) << p->FieldName().toStdString();
            const TFieldValue& lu = p->GetData();
            // A copy, unlike the value above, because the expected text may be trimmed below. A
            // null holds no QString, so it skips the trimming and stays null.
            TFieldValue attendu = c->GetData();
            // The Jet engine's read in full keeps the trailing blanks of a text, which its read
            // in part removes, as every engine's reads do (a text of one blank stays one).
            if (const auto* t = std::get_if<QString>(&attendu);
                t && GetParam().Moteur == TMoteurBase::Jet && c->DataType() == ftString && *t != QLatin1String(" "))
                attendu = TrimRight(*t);
            // Checked apart from the value so that a difference of type, such as an integer read
            // as a double, is reported as such.
            EXPECT_EQ(lu.index(), attendu.index()) << "ligne " << lues << ", champ " << p->FieldName().toStdString();
            EXPECT_TRUE(lu == attendu) << "ligne " << lues << ", champ " << p->FieldName().toStdString() << " : lu \""
                                       << p->AsString().toStdString() << "\", attendu \"" << c->AsString().toStdString()
                                       << "\"";
        }
        ++lues;
    };
    switch (GetParam().Parcours) {
    case TParcoursCompletion::Avant:
        for (partielle->First(); !partielle->Eof(); partielle->Next())
            comparer();
        // Without this count a walk that stopped early, or never started, would pass.
        EXPECT_EQ(lues, complete->RecordCount());
        break;
    case TParcoursCompletion::Arriere:
        // Starting from the end asks first for the rows farthest from the beginning of the table.
        for (partielle->Last(); !partielle->Bof(); partielle->Prior())
            comparer();
        EXPECT_EQ(lues, complete->RecordCount());
        break;
    case TParcoursCompletion::ApresFindKey:
        // Jumps past the first rows before anything has been walked. The single integer key fits
        // MOUVEMENT alone, so the cases with this path must name that table.
        ASSERT_TRUE(partielle->FindKey({Variant(73)}));
        for (; !partielle->Eof(); partielle->Next())
            comparer();
        EXPECT_EQ(lues, KNbMouvements - 72);
        break;
    }
}

// Each engine runs five cases: MOUVEMENT along the three paths, ECRITURE forwards for the key of
// two columns, and PERIODE backwards for the key holding a date.
INSTANTIATE_TEST_SUITE_P(
    Moteurs, TableCompletionComparee,
    ::testing::Values(
        CasCompletionComparee{TMoteurBase::Jet, TParcoursCompletion::Avant, "MOUVEMENT", "Jet_Avant"},
        CasCompletionComparee{TMoteurBase::Jet, TParcoursCompletion::Arriere, "MOUVEMENT", "Jet_Arriere"},
        CasCompletionComparee{TMoteurBase::Jet, TParcoursCompletion::ApresFindKey, "MOUVEMENT", "Jet_ApresFindKey"},
        CasCompletionComparee{TMoteurBase::Jet, TParcoursCompletion::Avant, "ECRITURE", "Jet_CleDeDeuxColonnes"},
        CasCompletionComparee{TMoteurBase::Jet, TParcoursCompletion::Arriere, "PERIODE", "Jet_CleAvecDate"},
        CasCompletionComparee{TMoteurBase::SQLite, TParcoursCompletion::Avant, "MOUVEMENT", "SQLite_Avant"},
        CasCompletionComparee{TMoteurBase::SQLite, TParcoursCompletion::Arriere, "MOUVEMENT", "SQLite_Arriere"},
        CasCompletionComparee{TMoteurBase::SQLite, TParcoursCompletion::ApresFindKey, "MOUVEMENT", "SQLite_ApresFindKey"},
        CasCompletionComparee{TMoteurBase::SQLite, TParcoursCompletion::Avant, "ECRITURE", "SQLite_CleDeDeuxColonnes"},
        CasCompletionComparee{TMoteurBase::SQLite, TParcoursCompletion::Arriere, "PERIODE", "SQLite_CleAvecDate"},
        CasCompletionComparee{TMoteurBase::MariaDB, TParcoursCompletion::Avant, "MOUVEMENT", "MariaDB_Avant"},
        CasCompletionComparee{TMoteurBase::MariaDB, TParcoursCompletion::Arriere, "MOUVEMENT", "MariaDB_Arriere"},
        CasCompletionComparee{TMoteurBase::MariaDB, TParcoursCompletion::ApresFindKey, "MOUVEMENT", "MariaDB_ApresFindKey"},
        CasCompletionComparee{TMoteurBase::MariaDB, TParcoursCompletion::Avant, "ECRITURE", "MariaDB_CleDeDeuxColonnes"},
        CasCompletionComparee{TMoteurBase::MariaDB, TParcoursCompletion::Arriere, "PERIODE", "MariaDB_CleAvecDate"}),
    [](const ::testing::TestParamInfo<CasCompletionComparee>& i) { return i.param.Nom; });

// A calculated field of a table read in part reads the columns the cursor has not fetched yet:
// they are fetched for it as for a value shown (the calculation read them null before).
class TableCompletionCalculee : public TableCompletionComparee {};

// The table is built by hand because its fields, the calculated one included, and its calculation
// must be in place before Open.
TEST_P(TableCompletionCalculee, LeChampCalculeLitLesColonnesPasEncoreChargees)
{
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(Base.get());
    t->SetTableName(QStringLiteral("ECRITURE"));
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    t->SetModeChargement(mcPartiel);
    t->SetSauvEnCache(false);
    t->AddField(QStringLiteral("ECR_JNL"), ftString, 4);
    t->AddField(QStringLiteral("ECR_NUM"), ftInteger);
    t->AddField(QStringLiteral("ECR_LIB"), ftString, 20);
    t->AddField(QStringLiteral("ECR_MONT"), ftFloat);
    t->AddField(QStringLiteral("LIB_MONT"), ftString, 40, fkCalculated);
    // Works only from the dataset it is given. Trimming removes the blank that ends each stored
    // ECR_LIB, and the amount always shows two decimals.
    t->OnCalcFields = [](TDataSet& D) {
        D.FieldByName(QStringLiteral("LIB_MONT"))
            ->SetAsString(D.FieldByName(QStringLiteral("ECR_LIB"))->AsString().trimmed() + QLatin1Char('=')
                          + QString::number(D.FieldByName(QStringLiteral("ECR_MONT"))->AsFloat(), 'f', 2));
    };
    t->Open();
    // The values follow the order of the key's columns, journal then number. Rows 7 and 8 are both
    // used because neither is divisible by 3, so both have a text.
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("VT")), Variant(7)}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("LIB_MONT"))->AsString(), QStringLiteral("écriture 7=-28.25"));
    // Moving on must run the calculation again on the new row's own columns; a result kept from
    // the previous row would still show -28.25.
    t->Next();
    EXPECT_EQ(t->FieldByName(QStringLiteral("LIB_MONT"))->AsString(), QStringLiteral("écriture 8=-18.00"));
}

// A derived fixture does not inherit the cases of its parent's suite, so it needs its own, one per
// engine.
INSTANTIATE_TEST_SUITE_P(
    Moteurs, TableCompletionCalculee,
    ::testing::Values(CasCompletionComparee{TMoteurBase::Jet, TParcoursCompletion::ApresFindKey, "ECRITURE", "Jet"},
                      CasCompletionComparee{TMoteurBase::SQLite, TParcoursCompletion::ApresFindKey, "ECRITURE", "SQLite"},
                      CasCompletionComparee{TMoteurBase::MariaDB, TParcoursCompletion::ApresFindKey, "ECRITURE", "MariaDB"}),
    [](const ::testing::TestParamInfo<CasCompletionComparee>& i) { return i.param.Nom; });

}   // namespace tablecompletioncomparee
