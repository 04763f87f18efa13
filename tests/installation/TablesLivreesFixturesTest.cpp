// How the tests' fixtures take their tables from the delivered descriptions
// (tests/fixtures/BasesCommunes.h): the tables are the delivered ones, a name the descriptions lack
// fails the test, and a base built from a fixture that adds a delivered column again keeps the
// delivered column (its kind and size) and its index once.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using kwebases::TDescriptionBase;
using kwebases::TTableBase;

TEST(TablesLivreesFixtures, LesTablesSontCellesDesDescriptionsEtUnNomInconnuEchoue)
{
    const TDescriptionBase livree = DescriptionLivree(QStringLiteral("D_COMPTA"));
    const std::vector<TTableBase> tables =
        kwebases::TablesLivrees(QStringLiteral("D_COMPTA"), {QStringLiteral("ECRITURE"), QStringLiteral("JOURNAL")});
    ASSERT_EQ(tables.size(), 2u);
    for (const TTableBase& t : tables) {
        const TTableBase* l = livree.Table(t.Nom);
        ASSERT_NE(l, nullptr) << t.Nom.toStdString();
        EXPECT_EQ(t.Cle, l->Cle) << t.Nom.toStdString();
        EXPECT_EQ(t.Colonnes, l->Colonnes) << t.Nom.toStdString();
        EXPECT_EQ(t.AutresIndex, l->AutresIndex) << t.Nom.toStdString();
    }
    EXPECT_NONFATAL_FAILURE(kwebases::TablesLivrees(QStringLiteral("D_COMPTA"), {QStringLiteral("TABLE_INVENTEE")}),
                            "table TABLE_INVENTEE is not in installation/bases");
    // A table the base already holds is not added twice.
    TDescriptionBase d = kwebases::DescriptionComptaDossier();
    const size_t avant = d.Tables.size();
    kwebases::AjouterTablesLivrees(d, {QStringLiteral("ECRITURE"), QStringLiteral("LETTRE")});
    EXPECT_EQ(d.Tables.size(), avant + 1);
}

TEST(TablesLivreesFixtures, UneColonneAjouteeDeNouveauGardeLaDefinitionLivree)
{
    TDescriptionBase d = kwebases::DescriptionComptaDossier();
    const TTableBase* livree = DescriptionLivree(QStringLiteral("D_COMPTA")).Table(QStringLiteral("ECRITURE"));
    ASSERT_NE(livree, nullptr);
    const size_t colonnes = kwebases::ColonnesDe(*livree).size();
    // An older fixture's additions: the code as a plain number, a shorter reference, an index of the
    // lines described again.
    kwebases::AjouterTablesLivrees(d, {QStringLiteral("LIGNE_ECRITURE")});
    for (TTableBase& t : d.Tables) {
        if (t.Nom == QStringLiteral("ECRITURE"))
            t.Colonnes += QStringLiteral(" ECR_CODE:L ECR_REF:T5");
        if (t.Nom == QStringLiteral("LIGNE_ECRITURE")) {
            ASSERT_FALSE(t.AutresIndex.isEmpty());
            t.AutresIndex << t.AutresIndex.first();
        }
    }
    QTemporaryDir rep;
    kwebases::TBaseConstruite b(d, kwebases::TMoteurBase::Jet, rep.path());
    std::unique_ptr<TKWEDataBase> base = b.Ouvrir();
    // The counter gives the codes, and a reference of 20 characters is kept whole.
    KWEBdd::CreerRequete(base.get(), QStringLiteral("INSERT INTO ECRITURE (ECR_REF) VALUES (\"ABCDEFGHIJKLMNOPQRST\")"), false)->ExecSQL();
    KWEBdd::CreerRequete(base.get(), QStringLiteral("INSERT INTO ECRITURE (ECR_REF) VALUES (\"B\")"), false)->ExecSQL();
    auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT * FROM ECRITURE ORDER BY ECR_CODE"));
    EXPECT_EQ(size_t(q->FieldCount()), colonnes);
    QStringList lignes;
    for (; !q->Eof(); q->Next())
        lignes << q->FieldByName(QStringLiteral("ECR_CODE"))->AsString() + QLatin1Char('|')
                      + q->FieldByName(QStringLiteral("ECR_REF"))->AsString();
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("1|ABCDEFGHIJKLMNOPQRST"), QStringLiteral("2|B")}));
}

}   // namespace
