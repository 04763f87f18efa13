// An index whose columns go in different directions orders a table's rows column by column, each
// in its own direction, on each engine: the structure's sort letters ("D" descending, anything else
// ascending; "D" on a Boolean column ignored) give the in-memory index, and the rows come in its
// order, opened in full or in part. Eight rows take every combination of a code, a number and a
// date; the expected orders are worked out by hand.
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace indexsensmixtes {

using kwebases::TMoteurBase;

// Row n (1 to 8): code X for 1-4, Y for 5-8; number 1 for 1, 2, 5, 6, else 2; the first date for
// odd rows, the second for even ones; the Boolean true for even rows. Stored in a scrambled
// order, so that the natural order is none of the expected ones.
kwebases::TDescriptionBase DescriptionSens()
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("SENS");
    d.Tables = {{QStringLiteral("SENS"), QStringLiteral("ordered by a mixed index"), QStringLiteral("SEN_ID"),
                 QStringLiteral("SEN_ID:L SEN_CODE:T4 SEN_NUM:L SEN_DATE:D SEN_OK:B")}};
    for (int n : {5, 2, 8, 3, 6, 1, 7, 4})
        d.Lignes.push_back({QStringLiteral("SENS"),
                            {{QStringLiteral("SEN_ID"), n},
                             {QStringLiteral("SEN_CODE"), n <= 4 ? QStringLiteral("X") : QStringLiteral("Y")},
                             {QStringLiteral("SEN_NUM"), (n - 1) % 4 < 2 ? 1 : 2},
                             {QStringLiteral("SEN_DATE"), n % 2 == 1 ? QDate(2024, 3, 1) : QDate(2024, 11, 30)},
                             {QStringLiteral("SEN_OK"), n % 2 == 0}}});
    return d;
}

struct CasIndexSensMixtes {
    TMoteurBase Moteur;
    // The index's columns, "D" after a descending one: "SEN_CODE;SEN_NUM D;SEN_DATE".
    const char* Colonnes;
    TKWEModeChargement Mode;
    std::vector<int> Ordre;   // the ids in the index's order
    std::string Nom;
};
KWE_CAS_NOMME(CasIndexSensMixtes, Nom)

class IndexSensMixtes : public ::testing::TestWithParam<CasIndexSensMixtes> {
protected:
    void SetUp() override
    {
        TKWEEtatDAL::Instance().Demarrer();
        const kwebases::TDescriptionBase d = DescriptionSens();
        if (GetParam().Moteur == TMoteurBase::MariaDB) {
            KWE_EXIGER_MARIADB(serveur);
            Construite = std::make_unique<kwebases::TBaseConstruite>(d, TMoteurBase::MariaDB, Dossier.path(), serveur);
        } else
            Construite = std::make_unique<kwebases::TBaseConstruite>(d, GetParam().Moteur, Dossier.path());
        // The index on the base, and its row in the structure: one sort letter per column.
        QStringList ddl, ligne{QStringLiteral("SENS"), QStringLiteral("IX_SENS"), QStringLiteral("D")};
        for (const QString& c : QString::fromLatin1(GetParam().Colonnes).split(QLatin1Char(';'))) {
            const QString nom = c.section(QLatin1Char(' '), 0, 0);
            const bool descendante = c.endsWith(QLatin1String(" D"));
            ddl << nom + (descendante ? QStringLiteral(" DESC") : QString());
            ligne << nom << (descendante ? QStringLiteral("D") : QStringLiteral("C"));
        }
        const QString creation = QStringLiteral("CREATE INDEX IX_SENS ON SENS (%1)").arg(ddl.join(QStringLiteral(", ")));
        if (GetParam().Moteur == TMoteurBase::MariaDB)
            Construite->Brut(creation);
        else
            KWEBdd::CreerRequete(Construite->Ouvrir(QStringLiteral("DB_CREATION_INDEX")).get(), creation, false)->ExecSQL();
        QByteArray structure = kwebases::StructureBase(d);
        structure.replace("#INDEX\r\n", "#INDEX\r\n" + (ligne.join(QLatin1Char(';')) + QStringLiteral(";\r\n")).toUtf8());
        kwetest::WriteFile(QDir(Dossier.path()).filePath(d.FichierStructure()), structure);
        Base = Construite->Ouvrir();
    }
    void TearDown() override
    {
        Base.reset();
        Construite.reset();
        TKWEEtatDAL::Instance().Arreter();
    }

    QTemporaryDir Dossier;
    std::unique_ptr<kwebases::TBaseConstruite> Construite;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_P(IndexSensMixtes, ChaqueColonneDansSonSens)
{
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(Base.get());
    t->SetTableName(QStringLiteral("SENS"));
    t->SetIndexName(QStringLiteral("IX_SENS"));
    t->SetModeChargement(GetParam().Mode);
    t->SetSauvEnCache(false);
    t->Open();
    std::vector<int> ordre;
    for (t->First(); !t->Eof(); t->Next())
        ordre.push_back(t->FieldByName(QStringLiteral("SEN_ID"))->AsInteger());
    EXPECT_EQ(ordre, GetParam().Ordre);
    // A key search on the index's first column lands on the first row of that value in its order.
    const bool parCode = QString::fromLatin1(GetParam().Colonnes).startsWith(QLatin1String("SEN_CODE"));
    ASSERT_TRUE(t->FindKey({parCode ? Variant(QStringLiteral("Y")) : Variant(true)}));
    const int attendu = *std::find_if(GetParam().Ordre.begin(), GetParam().Ordre.end(),
                                      [parCode](int id) { return parCode ? id > 4 : id % 2 == 0; });
    EXPECT_EQ(t->FieldByName(QStringLiteral("SEN_ID"))->AsInteger(), attendu);
}

std::vector<CasIndexSensMixtes> Cas()
{
    struct TCombinaison {
        const char* Colonnes;
        std::vector<int> Ordre;
        const char* Nom;
    };
    const TCombinaison combinaisons[] = {
        {"SEN_CODE;SEN_NUM;SEN_DATE", {1, 2, 3, 4, 5, 6, 7, 8}, "TousAscendants"},
        {"SEN_CODE;SEN_NUM D;SEN_DATE", {3, 4, 1, 2, 7, 8, 5, 6}, "DeuxiemeDescendante"},
        {"SEN_CODE D;SEN_NUM;SEN_DATE D", {6, 5, 8, 7, 2, 1, 4, 3}, "PremiereEtDerniereDescendantes"},
        {"SEN_CODE;SEN_NUM;SEN_DATE D", {2, 1, 4, 3, 6, 5, 8, 7}, "DerniereDescendante"},
        {"SEN_CODE D;SEN_NUM D;SEN_DATE D", {8, 7, 6, 5, 4, 3, 2, 1}, "TousDescendants"},
        // "D" on a Boolean column is ignored: false first, then the ids downwards.
        {"SEN_OK D;SEN_ID D", {7, 5, 3, 1, 8, 6, 4, 2}, "BooleenDescendantIgnore"},
    };
    std::vector<CasIndexSensMixtes> cas;
    for (const auto& [moteur, nomMoteur] : {std::pair{TMoteurBase::Jet, "Jet"}, std::pair{TMoteurBase::SQLite, "SQLite"},
                                            std::pair{TMoteurBase::MariaDB, "MariaDB"}}) {
        for (const TCombinaison& c : combinaisons)
            cas.push_back({moteur, c.Colonnes, mcComplet, c.Ordre, std::string(nomMoteur) + "_" + c.Nom});
        cas.push_back({moteur, "SEN_CODE;SEN_NUM D;SEN_DATE", mcPartiel, {3, 4, 1, 2, 7, 8, 5, 6},
                       std::string(nomMoteur) + "_DeuxiemeDescendanteEnPartie"});
    }
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Moteurs, IndexSensMixtes, ::testing::ValuesIn(Cas()), kwetest::NomDuCas());

}   // namespace indexsensmixtes
