// The stock-account assignment window on a real dossier base: the purchase accounts (60 but not
// 603) with their current assignments, the display filter, ticking, and the differences written
// on confirmation (removals by blocks of 150 accounts).
#include "accounting/fenetres/comptes/F_AffectationCompteStock.h"
#include "platform/db/KWEMemTable.h"
#include "platform/ui/DBGrid.h"
#include "tests/accounting/BancFenetresComptes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using kwecompta::LignesDossier;
using kwecompta::TBancCompta;
using kwecompta::TRepondeurSuite;

// Each test gets its own bench with an open dossier and one assignment window. The tests load the
// window for a stock account, work on its memory table through the filter boxes and ticks, then
// compare what is shown or what the dossier's COMPTE_STOCK holds.
class AffectationCompteStock : public ::testing::Test {
protected:
    AffectationCompteStock() : FBanc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionDossierComptes())
    {
        // Runs after both members are built, so the window is constructed before the dossier is
        // open; Charger comes later, in each test that calls it.
        FBanc.OuvrirDossierCompta();
    }
    // The rows the view shows, as "account|ticked|assignment".
    QStringList Vues()
    {
        // This is the window's own table, not a copy: the loop respects its current filter and
        // leaves the cursor at the end, so call Aller again before the next Cocher.
        TKWEMemTable& t = FFenetre.kbmMemTableAffectCompte();
        QStringList l;
        for (t.First(); !t.Eof(); t.Next())
            l << QStringLiteral("%1|%2|%3").arg(t.FieldByName(QStringLiteral("CPT_CODE"))->AsString(),
                                                t.FieldByName(QStringLiteral("CPT_SELECT"))->AsBoolean() ? QStringLiteral("X")
                                                                                                        : QStringLiteral("-"),
                                                t.FieldByName(QStringLiteral("CPT_AFFECTATION"))->AsString());
        return l;
    }
    // Moves the cursor to the row that Cocher will toggle. It returns void because ASSERT_TRUE
    // needs that in a helper.
    void Aller(const QString& Compte)
    {
        ASSERT_TRUE(FFenetre.kbmMemTableAffectCompte().Locate(QStringLiteral("CPT_CODE"), Variant(Compte), TLocateOptions()));
    }
    // Reads the stored table, not the window. CPT_CODE is the stock account and STK_CPT_AFF the
    // purchase account, so "370000|601000" means 601000 is assigned to 370000.
    static QStringList Stock()
    {
        return LignesDossier(QStringLiteral("SELECT CPT_CODE, STK_CPT_AFF FROM COMPTE_STOCK ORDER BY CPT_CODE, STK_CPT_AFF"));
    }
    // Declared before the window so that it is destroyed after it.
    TBancCompta FBanc;
    TFormAffectationCompteStock FFenetre;
};

TEST_F(AffectationCompteStock, AffectationsConnuesEt603Absent)
{
    ASSERT_TRUE(FFenetre.Charger(QStringLiteral("370000")));
    EXPECT_EQ(FFenetre.windowTitle(), QStringLiteral("Affectation du compte de stock \"370000\""));
    FFenetre.CheckBoxCoches()->click();
    FFenetre.CheckBoxAffectes()->click();
    // One row per purchase account, however many stock accounts it has: 601000 lists both, joined
    // by a semicolon.
    EXPECT_EQ(Vues(), (QStringList{QStringLiteral("601000|X|310000;370000"), QStringLiteral("602000|-|"), QStringLiteral("606000|-|")}));
}

TEST_F(AffectationCompteStock, FiltreParDefautEtRecherche)
{
    ASSERT_TRUE(FFenetre.Charger(QStringLiteral("370000")));
    // Neither box: unticked and unassigned accounts only.
    EXPECT_EQ(Vues(), (QStringList{QStringLiteral("602000|-|"), QStringLiteral("606000|-|")}));
    Aller(QStringLiteral("602000"));
    FFenetre.Cocher();
    // The ticked row stays in view with its tick until the next box click or search change.
    EXPECT_EQ(Vues(), (QStringList{QStringLiteral("602000|X|"), QStringLiteral("606000|-|")}));
    // The click filters again, now with ticked rows let in: 601000 appears and 602000 stays.
    FFenetre.CheckBoxCoches()->click();
    EXPECT_EQ(Vues(), (QStringList{QStringLiteral("601000|X|310000;370000"), QStringLiteral("602000|X|"), QStringLiteral("606000|-|")}));
    FFenetre.EditRacine()->setText(QStringLiteral("602"));
    EXPECT_EQ(Vues(), QStringList{QStringLiteral("602000|X|")});
    // A typed quote or wildcard is a plain text.
    FFenetre.EditRacine()->setText(QStringLiteral("6' OR '1'='1"));
    EXPECT_TRUE(Vues().isEmpty());
    FFenetre.EditRacine()->setText(QStringLiteral("*"));
    EXPECT_TRUE(Vues().isEmpty());
}

TEST_F(AffectationCompteStock, ValidationEcritLesDifferences)
{
    ASSERT_TRUE(FFenetre.Charger(QStringLiteral("370000")));
    FFenetre.CheckBoxCoches()->click();
    FFenetre.CheckBoxAffectes()->click();
    Aller(QStringLiteral("601000"));
    FFenetre.Cocher();
    Aller(QStringLiteral("606000"));
    FFenetre.Cocher();
    // Ticked then unticked: nothing to write for it.
    Aller(QStringLiteral("602000"));
    FFenetre.Cocher();
    FFenetre.Cocher();
    // One removal (601000) and one insertion (606000) make 2; 602000, toggled twice, adds nothing.
    // The row 310000|601000 survives because only the loaded stock account is written.
    EXPECT_EQ(FFenetre.Valider(), 2);
    EXPECT_EQ(Stock(), (QStringList{QStringLiteral("310000|601000"), QStringLiteral("370000|606000")}));
}

TEST_F(AffectationCompteStock, CocherPuisDecocherNEcritRien)
{
    ASSERT_TRUE(FFenetre.Charger(QStringLiteral("310000")));
    Aller(QStringLiteral("606000"));
    FFenetre.Cocher();
    // Lets ticked rows through, so 606000 is still in the view when Aller looks for it again.
    FFenetre.CheckBoxCoches()->click();
    Aller(QStringLiteral("606000"));
    FFenetre.Cocher();
    EXPECT_EQ(FFenetre.Valider(), 0);
    EXPECT_EQ(Stock(), (QStringList{QStringLiteral("310000|601000"), QStringLiteral("370000|601000")}));
}

TEST_F(AffectationCompteStock, CentCinquanteEtUnRetraitsEnDeuxInstructions)
{
    QStringList insertions;
    for (int i = 0; i < 151; ++i) {
        // Padding to three digits gives 607000 to 607150, all within the 60 range and outside 603.
        const QString compte = QStringLiteral("607%1").arg(i, 3, 10, QLatin1Char('0'));
        insertions << QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL) VALUES (\"%1\", \"Achat\", False)").arg(compte)
                   << QStringLiteral("INSERT INTO COMPTE_STOCK (CPT_CODE, STK_CPT_AFF) VALUES (\"370000\", \"%1\")").arg(compte);
    }
    // Must precede Charger, which then loads these accounts as already assigned and ticked.
    TBancCompta::Executer(FBanc.BaseDossier(), insertions);
    ASSERT_TRUE(FFenetre.Charger(QStringLiteral("370000")));
    FFenetre.CheckBoxCoches()->click();
    TKWEMemTable& t = FFenetre.kbmMemTableAffectCompte();
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(QStringLiteral("CPT_CODE"))->AsString().startsWith(QStringLiteral("607"))) {
            // Unticks through the table itself rather than Cocher; the filter is not applied again
            // meanwhile, so the walk meets every row.
            t.Edit();
            t.FieldByName(QStringLiteral("CPT_SELECT"))->SetAsBoolean(false);
            t.Post();
        }
    // Counts statements, not accounts: 151 removals make one block of 150 and one of 1. 601000 was
    // left ticked and keeps its row.
    EXPECT_EQ(FFenetre.Valider(), 2);
    EXPECT_EQ(Stock(), (QStringList{QStringLiteral("310000|601000"), QStringLiteral("370000|601000")}));
}

TEST_F(AffectationCompteStock, AucunCompteDAchat)
{
    // Leaves any 603 account in place, which must not count as available.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("DELETE FROM COMPTE WHERE CPT_CODE LIKE \"60*\" AND CPT_CODE NOT LIKE \"603*\""));
    // Has to exist before AfficherFeuille, since it collects the message shown there.
    TRepondeurSuite repondeur;
    FFenetre.AfficherFeuille(QStringLiteral("370000"));
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Aucun compte disponible pour l'affectation")});
    EXPECT_FALSE(FFenetre.isVisible());
}

}   // namespace
