// The data-aware amount edit with its calculator line, driven with real keys: F12 opens the line,
// Enter writes the formula's result to the field (a negative one refused while NegInterdit),
// leaving the line writes nothing; the line alone reports only results of calculator mode.
#include "forms/U_DBEditMonnaieCalc.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with the calculator edit over the field TOTAL of a one-record table (value 12), and a
// second edit to move the focus to.
struct FenetreCalc {
    TKWEMemTable Table;
    TField* Total = Table.AddField(QStringLiteral("TOTAL"), ftCurrency);
    TDataSource Source;
    QWidget w;
    TDBEditMonnaieCalc* edit = new TDBEditMonnaieCalc(&w);
    QLineEdit* autre = new QLineEdit(&w);

    FenetreCalc()
    {
        Table.Open();
        Table.Append();
        Total->SetAsCurrency(Currency(12));
        Table.Post();
        Source.SetDataSet(&Table);
        edit->SetDataSource(&Source);
        edit->SetDataField(QStringLiteral("TOTAL"));
        auto* lay = new QVBoxLayout(&w);
        lay->addWidget(edit);
        lay->addWidget(autre);
        w.resize(240, 90);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        edit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    TEditMonnaieCalc* Ligne() const { return edit->EditMonnaieIncrust(); }
    // F12 on the edit, then the formula typed over the selected text of the line.
    void Calculer(const char* Formule)
    {
        QTest::keyClick(edit, Qt::Key_F12);
        QCoreApplication::processEvents();
        ASSERT_TRUE(Ligne()->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), Ligne());
        QTest::keyClicks(Ligne(), QString::fromLatin1(Formule));
    }
};

TEST(DBEditMonnaieCalc, F12FormuleEtEntreeEcriventLeResultat)
{
    FenetreCalc f;
    f.Calculer("100*3");
    EXPECT_TRUE(f.Ligne()->ModeOp());
    QTest::keyClick(f.Ligne(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Total->AsCurrency(), Currency(300));
    EXPECT_FALSE(f.Ligne()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.edit);
    // The line covers its edit.
    EXPECT_EQ(f.Ligne()->geometry(), f.edit->rect());
}

struct CasNegatif {
    const char* Nom;
    bool negInterdit;
    const char* message;   // the box shown, empty for none
    int attendu;           // the field afterwards
};
KWE_CAS_NOMME(CasNegatif, Nom)

class DBEditMonnaieCalcNegatif : public ::testing::TestWithParam<CasNegatif> {};

TEST_P(DBEditMonnaieCalcNegatif, ResultatNegatif)
{
    const CasNegatif& c = GetParam();
    FenetreCalc f;
    f.edit->SetNegInterdit(c.negInterdit);
    kwetest::RepondeurBoites r;
    f.Calculer("2-7");
    QTest::keyClick(f.Ligne(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Messages, c.message[0] ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    EXPECT_EQ(f.Total->AsCurrency(), Currency(c.attendu));
    EXPECT_FALSE(f.Ligne()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cas, DBEditMonnaieCalcNegatif,
                         ::testing::Values(CasNegatif{"Interdit", true, "Montant négatif interdit.", 12},
                                           CasNegatif{"Permis", false, "", -5}),
                         kwetest::NomDuCas());

// A formula that does not evaluate: its error is shown and the field keeps its value (not 0).
TEST(DBEditMonnaieCalc, FormuleIncorrecteNEcritRien)
{
    FenetreCalc f;
    kwetest::RepondeurBoites r;
    f.Calculer("2*(");
    QTest::keyClick(f.Ligne(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Messages, QStringList{QStringLiteral("Erreur de syntaxe !")});
    EXPECT_EQ(f.Total->AsCurrency(), Currency(12));
}

TEST(DBEditMonnaieCalc, QuitterLaLigneSansEntreeNEcritRien)
{
    FenetreCalc f;
    f.Calculer("100*3");
    f.autre->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.Ligne()->isVisible());
    EXPECT_EQ(f.Total->AsCurrency(), Currency(12));
    EXPECT_NE(f.Table.State(), dsEdit);
}

TEST(EditMonnaieCalc, EntreeHorsCalculatriceNAppellePasSurValider)
{
    QWidget w;
    auto* ligne = new TEditMonnaieCalc(&w);
    auto* autre = new QLineEdit(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(ligne);
    lay->addWidget(autre);
    std::vector<Currency> resultats;
    ligne->SetSurValider([&](Currency m) { resultats.push_back(m); });
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ligne->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(ligne, QStringLiteral("45"));
    QTest::keyClick(ligne, Qt::Key_Return);
    EXPECT_TRUE(resultats.empty());
    QTest::keyClick(ligne, Qt::Key_F12);
    ligne->selectAll();
    QTest::keyClicks(ligne, QStringLiteral("2+2"));
    QTest::keyClick(ligne, Qt::Key_Enter);
    ASSERT_EQ(resultats.size(), 1u);
    EXPECT_EQ(resultats[0], Currency(4));
    // Leaving the line hides it.
    autre->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ligne->isVisible());
}

}   // namespace
