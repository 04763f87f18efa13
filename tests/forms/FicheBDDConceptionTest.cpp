// The data-window base form's design-time size checks (behind their switch), the hints it gives
// data navigators, and the icon of its independent windows.
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "platform/ui/DBNavigator.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct CasTaille {
    const char* Nom;
    bool Redimensionnable;
    QSize Taille;
    bool Minimiser;
    bool Interrupteur;   // KWE_CONTROLE_TAILLE_FENETRES=1
    bool Rapport;
    bool TestTaille;
    bool Principale;
    const char* Message;   // expected warning; empty: none
};

void PrintTo(const CasTaille& c, std::ostream* os)
{
    *os << c.Nom;
}

class FicheBDDTaille : public ::testing::TestWithParam<CasTaille> {};

TEST_P(FicheBDDTaille, DesignTimeChecksWarnOnlyWhenAsked)
{
    const CasTaille& c = GetParam();
    if (c.Interrupteur)
        qputenv("KWE_CONTROLE_TAILLE_FENETRES", "1");
    else
        qunsetenv("KWE_CONTROLE_TAILLE_FENETRES");
    kwetest::RepondeurBoites repondeur;
    {
        TFicheBDD f;
        f.setObjectName(QStringLiteral("FormEssai"));
        if (c.Redimensionnable)
            f.resize(c.Taille);
        else
            f.setFixedSize(c.Taille);
        f.setWindowFlag(Qt::WindowMinimizeButtonHint, c.Minimiser);
        if (c.Rapport)
            f.DeclarerQuickRep(std::make_shared<TRapport>());
        f.SetTestTaille(c.TestTaille);
        if (c.Principale)
            TFicheBDD::DefinirFenetrePrincipale(&f);
        f.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.hide();
        f.Show();   // once only
        QTest::qWait(10);
        TFicheBDD::DefinirFenetrePrincipale(nullptr);
    }
    qunsetenv("KWE_CONTROLE_TAILLE_FENETRES");
    if (*c.Message)
        EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8(c.Message)});
    else
        EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
}

const char* const KDimensionnable =
    "La fenêtre \"FormEssai\" est en BorderStyle = bsSizeable et inclue biMinimize dans le BorderIcons !";
const char* const KTropGrande = "Fenêtre \"FormEssai\" ne respecte pas la taille maximum autorisée !";

INSTANTIATE_TEST_SUITE_P(
    Cas, FicheBDDTaille,
    ::testing::Values(
        CasTaille{"sizeable_with_minimise", true, {400, 300}, true, true, false, true, false, KDimensionnable},
        CasTaille{"sizeable_without_minimise", true, {400, 300}, false, true, false, true, false, ""},
        CasTaille{"sizeable_main_window", true, {400, 300}, true, true, false, true, true, ""},
        CasTaille{"fixed_too_wide", false, {1025, 300}, false, true, false, true, false, KTropGrande},
        CasTaille{"fixed_too_high", false, {600, 749}, false, true, false, true, false, KTropGrande},
        CasTaille{"fixed_at_the_limit", false, {1024, 748}, false, true, false, true, false, ""},
        CasTaille{"switch_off", false, {1200, 900}, false, false, false, true, false, ""},
        CasTaille{"window_with_a_report", false, {1200, 900}, false, true, true, true, false, ""},
        CasTaille{"TestTaille_off", false, {1200, 900}, false, true, false, false, false, ""}),
    [](const ::testing::TestParamInfo<CasTaille>& info) { return std::string(info.param.Nom); });

// A navigator without hints gets the four hints of the moves and shows them; one with its own
// hints keeps them. The buttons move the dataset.
TEST(FicheBDDNavigateur, NavigatorsWithoutHintsGetTheKeysOfTheMoves)
{
    TKWEMemTable table;
    table.AddField(QStringLiteral("NOM"), ftString, 20);
    table.Open();
    for (const char* nom : {"A", "B", "C"}) {
        table.Append();
        table.FieldByName(QStringLiteral("NOM"))->SetAsString(QString::fromLatin1(nom));
        table.Post();
    }
    table.First();
    TDataSource source;
    source.SetDataSet(&table);

    TFicheBDD f;
    f.setObjectName(QStringLiteral("FormNavigation"));
    auto* l = new QVBoxLayout(&f);
    auto* sansHints = new TDBNavigator;
    sansHints->SetDataSource(&source);
    auto* avecHints = new TDBNavigator;
    avecHints->SetHints({QStringLiteral("Début")});
    l->addWidget(sansHints);
    l->addWidget(avecHints);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    EXPECT_EQ(sansHints->Hints(), (QStringList{QStringLiteral("Premier (Shift + F7)"), QStringLiteral("Précédent (F7)"),
                                               QStringLiteral("Suivant (F8)"), QStringLiteral("Dernier (Shift + F8)")}));
    EXPECT_TRUE(sansHints->ShowHint());
    EXPECT_EQ(sansHints->Button(nbLast)->toolTip(), QStringLiteral("Dernier (Shift + F8)"));
    EXPECT_EQ(avecHints->Hints(), QStringList{QStringLiteral("Début")});
    EXPECT_FALSE(avecHints->ShowHint());

    EXPECT_FALSE(sansHints->Button(nbFirst)->isEnabled());   // on the first record
    QTest::mouseClick(sansHints->Button(nbNext), Qt::LeftButton);
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("B"));
    QTest::mouseClick(sansHints->Button(nbLast), Qt::LeftButton);
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("C"));
    EXPECT_FALSE(sansHints->Button(nbNext)->isEnabled());
    f.hide();
}

TEST(FicheBDDIcone, IndependentWindowShowsTheMFIcon)
{
    TFicheBDD f;
    f.setObjectName(QStringLiteral("FormIndependante"));
    ASSERT_FALSE(f.IconMF().isNull());
    f._Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(f.MultiFenetrage());
    EXPECT_EQ(f.windowIcon().pixmap(32, 32).toImage(), f.IconMF().pixmap(32, 32).toImage());
    f.IconMF().pixmap(48, 48).save(kwetest::OutputDir() + QStringLiteral("/icone_mf.png"));
    f.close();
}

}  // namespace
