/*
 * Checks a table in memory that keeps debit, credit and budget amounts for each key and period,
 * with periods counted from 0. Built without an argument it holds five periods per key; built with
 * a number it holds that many. Ajouter returns the index that reads and writes take, and because
 * the keys stay sorted, adding or removing another key can shift that index.
 */
#include "common/U_TableMemBalArc.h"
#include "core/U_EGestion.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The marker tells "nothing thrown" from an empty message. Another type of exception is not caught
// and fails the test.
QString MessageEGestionBalArc(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const EGestion& e) {
        return e.Message();
    }
    return QStringLiteral("<aucune EGestion>");
}

}   // namespace

TEST(TableMemBalArc, UneCleNouvelleLitZeroPartout)
{
    TTableMemBalArc standard;
    const int n = standard.Ajouter(QStringLiteral("401000"));
    TTableMemBalArc dynamique(3);
    const int d = dynamique.Ajouter(QStringLiteral("401000"));
    for (TChoixDebitCredit dc : {cdcDebit, cdcCredit, cdcBudget}) {
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(standard.Lire(n, p, dc), Currency()) << p;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(dynamique.Lire(d, p, dc), Currency()) << p;
    }
}

TEST(TableMemBalArc, LeSoldeEstLeDebitMoinsLeCreditExactement)
{
    // The same amounts go through both layouts, and the flag is printed to tell which one failed.
    for (bool dyn : {false, true}) {
        std::unique_ptr<TTableMemBalArc> t = dyn ? std::make_unique<TTableMemBalArc>(6) : std::make_unique<TTableMemBalArc>();
        const int n = t->Ajouter(QStringLiteral("512"));
        t->Ecrire(n, 2, Currency(100), cdcDebit);
        t->Ecrire(n, 2, Currency(30), cdcCredit);
        t->Ecrire(n, 2, Currency(7), cdcBudget);
        // 100 - 30 = 70: the budget of 7 stays out of the balance.
        EXPECT_EQ(t->LireSolde(n, 2), Currency(70)) << dyn;
        EXPECT_EQ(t->Lire(n, 2, cdcBudget), Currency(7)) << dyn;
        EXPECT_EQ(t->LireSolde(n, 1), Currency()) << dyn;
        // Hundreds of tiny amounts: the sum stays exact to the 1/10000.
        t->Ecrire(n, 0, Currency::FromRaw(1), cdcDebit);
        // The raw unit is 0.0001, so a thousand readings add up to exactly 0.1, where a binary
        // floating-point sum would drift.
        Currency total;
        for (int i = 0; i < 1000; ++i)
            total += t->Lire(n, 0, cdcDebit);
        EXPECT_EQ(total, Currency::FromRaw(1000)) << dyn;
    }
}

TEST(TableMemBalArc, LesPeriodesHorsDuBlocSontUneErreurDePlage)
{
    // Thirteen periods are numbered 0 to 12, so 13 is the first one refused.
    TTableMemBalArc dyn(13);
    const int d = dyn.Ajouter(QStringLiteral("6061"));
    dyn.Ecrire(d, 12, Currency(5), cdcDebit);
    EXPECT_EQ(dyn.Lire(d, 12, cdcDebit), Currency(5));
    EXPECT_THROW(dyn.Ecrire(d, 13, Currency(5), cdcDebit), ERangeError);
    EXPECT_THROW(dyn.Lire(d, 13, cdcDebit), ERangeError);

    TTableMemBalArc std5;
    const int n = std5.Ajouter(QStringLiteral("6061"));
    EXPECT_NO_THROW(std5.Lire(n, 4, cdcDebit));
    EXPECT_THROW(std5.Lire(n, 5, cdcDebit), ERangeError);
    EXPECT_THROW(std5.Lire(n, -1, cdcDebit), ERangeError);
    // A bad key index raises EListError, a bad period ERangeError.
    EXPECT_THROW(std5.Lire(7, 0, cdcDebit), EListError);
}

TEST(TableMemBalArc, LesAccesDuMauvaisGenreSontRefuses)
{
    TTableMemBalArc dyn(2);
    const int d = dyn.Ajouter(QStringLiteral("A"));
    TTableMemBalArc std5;
    const int n = std5.Ajouter(QStringLiteral("A"));
    // Whole-block access must match the layout chosen at construction, whereas Lire and Ecrire
    // serve both.
    EXPECT_EQ(MessageEGestionBalArc([&] { dyn.LPerDC(d); }),
              QStringLiteral("Cette instance doit utiliser des périodes dynamiques. Utiliser la méthode PerDCDyn."));
    EXPECT_EQ(MessageEGestionBalArc([&] { dyn.EPerDC(d, TPerDC{}); }),
              QStringLiteral("Impossible de mélanger les types TPerDC et TPerDCDyn au sein d'une même instance."));
    EXPECT_EQ(MessageEGestionBalArc([&] { std5.EPerDCDyn(n, TPerDCDyn(2)); }),
              QStringLiteral("Impossible de mélanger les types TPerDC et TPerDCDyn au sein d'une même instance."));
    EXPECT_EQ(MessageEGestionBalArc([&] { std5.LPerDCDyn(n); }),
              QStringLiteral("Cette instance doit utiliser des périodes standards. Utiliser la méthode PerDC."));
}

TEST(TableMemBalArc, LesClesRestentTrieesEtLesBlocsSuiventLeurCle)
{
    TTableMemBalArc t;
    // The index is used at once because the next key may move it: 607 goes to 0, 401 to 0, 512 to
    // 1 and 101 to 0. Each amount equals its key, so a block left behind would show.
    for (const char* cle : {"607", "401", "512", "101"})
        t.Ecrire(t.Ajouter(QString::fromLatin1(cle)), 0, Currency(QString::fromLatin1(cle).toInt()), cdcDebit);
    ASSERT_EQ(t.Count(), 4);
    const QStringList attendu{QStringLiteral("101"), QStringLiteral("401"), QStringLiteral("512"), QStringLiteral("607")};
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_EQ(t[i], attendu[i]);
        EXPECT_EQ(t.Lire(i, 0, cdcDebit), Currency(attendu[i].toInt()));
    }
    // A key added again keeps its block.
    EXPECT_EQ(t.Ajouter(QStringLiteral("401")), 1);
    EXPECT_EQ(t.Lire(1, 0, cdcDebit), Currency(401));
    // With 101 gone, 401 moves from index 1 to 0.
    t.Supprimer(0);
    EXPECT_EQ(t[0], QStringLiteral("401"));
    t.ToutSupprimer();
    EXPECT_EQ(t.Count(), 0);
}
