// A table opened in part loads its key and the columns of its other indexes, here one that lies
// after columns not loaded: every row read (forwards, backwards) gives, field by field, what an
// open in full gives, and a row changed on a column not loaded, then posted, is stored with its
// other columns intact; on each engine.
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "tests/data/noyau/TableSurMoteur.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tablecolonneschargees {

using kwebases::TMoteurBase;

constexpr int KNbLignes = 140;   // more than two batches of completion

kwebases::TDescriptionBase DescriptionColonnesChargees()
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("CHARGEES");
    d.Tables = {{QStringLiteral("LIGNE"), QStringLiteral("read in part"), QStringLiteral("LIG_ID"),
                 QStringLiteral("LIG_ID:L LIG_LIB:T20 LIG_NOTE:M LIG_OK:B LIG_QTE:L LIG_CPT:T10 LIG_MONT:F LIG_FIN:B"),
                 {QStringLiteral("IdxCpt=LIG_CPT")}}};
    for (int i = 1; i <= KNbLignes; ++i) {
        kwebases::TLigneBase l{QStringLiteral("LIGNE"), {{QStringLiteral("LIG_ID"), i}}};
        const auto mettre = [&l](const char* Colonne, bool Nulle, const QVariant& Valeur) {
            if (!Nulle)
                l.Valeurs.emplace_back(QString::fromLatin1(Colonne), Valeur);
        };
        mettre("LIG_LIB", i % 7 == 0, QStringLiteral("libellé %1").arg(i));
        mettre("LIG_NOTE", i % 3 != 0, QStringLiteral("note %1\r\nsuite").arg(i));
        mettre("LIG_OK", i % 4 == 0, i % 2 == 0);
        mettre("LIG_QTE", i % 5 == 0, i * 10 - 700);
        // The indexed column null on some rows, equal on others.
        mettre("LIG_CPT", i % 6 == 0, QStringLiteral("411%1").arg(i % 9));
        mettre("LIG_MONT", i % 8 == 0, i * 1.25);
        mettre("LIG_FIN", i % 10 == 0, i % 3 == 0);
        d.Lignes.push_back(l);
    }
    return d;
}

struct CasColonnesChargees {
    TMoteurBase Moteur;
    std::string Nom;
};
KWE_CAS_NOMME(CasColonnesChargees, Nom)

class TableColonnesChargees : public kwetest::TTableSurMoteur<CasColonnesChargees> {
protected:
    kwebases::TDescriptionBase Description() const override { return DescriptionColonnesChargees(); }
    std::unique_ptr<TKWETable> OuvrirTable(TKWEModeChargement Mode)
    {
        return TTableSurMoteur::OuvrirTable(QStringLiteral("LIGNE"), Mode);
    }
    // The current row of `lue` against the row of the same key in `reference`, field by field.
    static void Comparer(TKWETable& lue, TKWETable& reference, int rang)
    {
        const int id = lue.FieldByName(QStringLiteral("LIG_ID"))->AsInteger();
        ASSERT_TRUE(reference.Locate(QStringLiteral("LIG_ID"), Variant(id), 0)) << id;
        for (int i = 0; i < lue.FieldCount(); ++i) {
            TField* p = lue.Fields()[i];
            TField* c = reference.FieldByName(p->FieldName());
            ASSERT_NE(c, nullptr) << p->FieldName().toStdString();
            const TFieldValue& lu = p->GetData();
            const TFieldValue attendu = c->GetData();
            EXPECT_TRUE(lu.index() == attendu.index() && lu == attendu)
                << "ligne " << rang << " (" << id << "), champ " << p->FieldName().toStdString() << " : lu \""
                << p->AsString().toStdString() << "\", attendu \"" << c->AsString().toStdString() << "\"";
        }
    }
};

TEST_P(TableColonnesChargees, ChaqueLigneCommeALOuvertureCompleteDansLesDeuxSens)
{
    auto complete = OuvrirTable(mcComplet);
    auto partielle = OuvrirTable(mcPartiel);
    ASSERT_EQ(partielle->RecordCount(), KNbLignes);
    ASSERT_EQ(complete->RecordCount(), KNbLignes);
    int rang = 0;
    for (partielle->First(); !partielle->Eof(); partielle->Next())
        Comparer(*partielle, *complete, rang++);
    EXPECT_EQ(rang, KNbLignes);
    // A second table read in part, walked from its end.
    auto arriere = OuvrirTable(mcPartiel);
    rang = 0;
    for (arriere->Last(); !arriere->Bof(); arriere->Prior())
        Comparer(*arriere, *complete, rang++);
    EXPECT_EQ(rang, KNbLignes);
}

TEST_P(TableColonnesChargees, UneLigneModifieeSurUneColonneNonChargeeGardeLesAutres)
{
    {
        auto partielle = OuvrirTable(mcPartiel);
        // By the index on the late column: its order, then the row changed.
        partielle->SetIndexName(QStringLiteral("IdxCpt"));
        ASSERT_TRUE(partielle->Locate(QStringLiteral("LIG_ID"), Variant(17), 0));
        partielle->Edit();
        partielle->FieldByName(QStringLiteral("LIG_QTE"))->SetAsInteger(4242);
        partielle->Post();
    }
    auto complete = OuvrirTable(mcComplet);
    ASSERT_TRUE(complete->Locate(QStringLiteral("LIG_ID"), Variant(17), 0));
    EXPECT_EQ(complete->FieldByName(QStringLiteral("LIG_QTE"))->AsInteger(), 4242);
    EXPECT_EQ(complete->FieldByName(QStringLiteral("LIG_LIB"))->AsString(), QStringLiteral("libellé 17"));
    EXPECT_EQ(complete->FieldByName(QStringLiteral("LIG_CPT"))->AsString(), QStringLiteral("4118"));
    EXPECT_DOUBLE_EQ(complete->FieldByName(QStringLiteral("LIG_MONT"))->AsFloat(), 17 * 1.25);
    // Every row read in part still reads as the base holds it.
    auto partielle = OuvrirTable(mcPartiel);
    int rang = 0;
    for (partielle->First(); !partielle->Eof(); partielle->Next())
        Comparer(*partielle, *complete, rang++);
    EXPECT_EQ(rang, KNbLignes);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, TableColonnesChargees,
                         ::testing::Values(CasColonnesChargees{TMoteurBase::Jet, "Jet"}, CasColonnesChargees{TMoteurBase::SQLite, "SQLite"},
                                           CasColonnesChargees{TMoteurBase::MariaDB, "MariaDB"}),
                         [](const ::testing::TestParamInfo<CasColonnesChargees>& i) { return i.param.Nom; });

}   // namespace tablecolonneschargees
