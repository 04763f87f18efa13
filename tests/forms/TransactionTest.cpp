// Batched SQL: batches of MaxRequetes statements each ended by ";", the queue, and a retry
// after a failure that never sends a batch twice (checked on a SQLite file).
#include "../data/BaseSQLite.h"
#include "tests/fixtures/TestSupport.h"
#include "../data/MoteurEnregistreur.h"
#include "forms/U_Transaction.h"
#include "forms/U_UtilsDivers_Bdd.h"

namespace {

class TransactionEnregistree : public daltest::BaseTest {};

TEST_F(TransactionEnregistree, LotsEnvoyesDesQuIlsSontPleins)
{
    TTransaction t(Base.get());
    t.MaxRequetes = 2;
    t.ExecuterSQL(QStringLiteral("A"));
    EXPECT_TRUE(Moteur->Requetes().isEmpty());
    t.ExecuterSQL(QStringLiteral("B;"));
    EXPECT_EQ(Moteur->Requetes(), QStringList{"A;B;"});
    EXPECT_EQ(t.Requetes().Count(), 0);
    t.ExecuterSQL(QStringLiteral("C; "));
    t.Valider();
    EXPECT_EQ(Moteur->Requetes(), (QStringList{"A;B;", "C; ;"}));
    t.Valider();   // an empty queue sends nothing
    EXPECT_EQ(Moteur->Requetes().size(), 2);
}

TEST_F(TransactionEnregistree, MilleParLot)
{
    TTransaction t(Base.get());
    EXPECT_EQ(t.MaxRequetes, 1000);
    for (int i = 0; i < 2500; ++i)
        t.ExecuterSQL(QStringLiteral("R"));
    t.Valider();
    ASSERT_EQ(Moteur->Requetes().size(), 3);
    EXPECT_EQ(Moteur->Requetes()[0].count(QLatin1Char(';')), 1000);
    EXPECT_EQ(Moteur->Requetes()[2].count(QLatin1Char(';')), 500);
}

struct CasAnnuler {
    std::string Nom;
    int APartirDe;
    int Restent;
};
KWE_CAS_NOMME(CasAnnuler, Nom)

class Annulation : public daltest::BaseTest, public ::testing::WithParamInterface<CasAnnuler> {};

TEST_P(Annulation, Restent)
{
    TTransaction t(Base.get());
    for (const char* r : {"A", "B", "C"})
        t.ExecuterSQL(QString::fromLatin1(r));
    t.Annuler(GetParam().APartirDe);
    EXPECT_EQ(t.Requetes().Count(), GetParam().Restent);
    if (GetParam().Restent > 0) {
        EXPECT_EQ(t.Requetes()[0], QStringLiteral("A"));
    }
}

INSTANTIATE_TEST_SUITE_P(Index, Annulation,
                         ::testing::Values(CasAnnuler{"ZeroToutes", 0, 0}, CasAnnuler{"UnGardeLaPremiere", 1, 1},
                                           CasAnnuler{"AuBoutRien", 3, 3}, CasAnnuler{"NegatifRien", -1, 3}),
                         daltest::NomDuCas());

class TransactionSQLite : public sqlitetest::BaseSQLite {};

TEST_F(TransactionSQLite, NouvelEssaiSansRejouerLesLotsEnvoyes)
{
    Executer(QStringLiteral("CREATE TABLE T (A LONG)"));
    Executer(QStringLiteral("CREATE UNIQUE INDEX UA ON T (A)"));
    TTransaction t(Base.get());
    t.MaxRequetes = 10;
    for (const char* r : {"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (2)", "INSERT INTO T (A) VALUES (3)",
                          "INSERT INTO INCONNUE (A) VALUES (4)", "INSERT INTO T (A) VALUES (5)"})
        t.ExecuterSQL(QString::fromLatin1(r));
    t.MaxRequetes = 2;
    EXPECT_THROW(t.Valider(), ESQLite);
    // The first batch is in the file; the failed one left nothing behind and stays queued.
    EXPECT_EQ(Lire(QStringLiteral("SELECT A FROM T ORDER BY A")), (QStringList{"1", "2"}));
    ASSERT_EQ(t.Requetes().Count(), 3);
    EXPECT_EQ(t.Requetes()[0], QStringLiteral("INSERT INTO T (A) VALUES (3)"));
    t.Annuler(1);
    t.ExecuterSQL(QStringLiteral("INSERT INTO T (A) VALUES (5)"));
    t.Valider();
    EXPECT_EQ(Lire(QStringLiteral("SELECT A FROM T ORDER BY A")), (QStringList{"1", "2", "3", "5"}));
}

TEST_F(TransactionSQLite, NomDeLaTableDeParametres)
{
    EXPECT_EQ(NomTableParametre(Base.get()), QStringLiteral("PARAMETRE"));
    Executer(QStringLiteral("CREATE TABLE PARAMETRE_PAIE (A LONG)"));
    EXPECT_EQ(NomTableParametre(Base.get()), QStringLiteral("PARAMETRE_PAIE"));
    Executer(QStringLiteral("CREATE TABLE PARAMETRE_COMPTA (A LONG)"));
    EXPECT_EQ(NomTableParametre(Base.get()), QStringLiteral("PARAMETRE_COMPTA"));
}

}   // namespace
