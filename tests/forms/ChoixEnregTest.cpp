// The record chooser: accent folding, the word filter, title sorting marked with ">", the search
// edit and repositioning the caller's dataset on OK (or back on cancel).
#include "core/U_KWERegistre.h"
#include "forms/F_ChoixEnreg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/ui/DBGrid.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(SupprimerAccents, FoldsTheFrenchAccentsOnly)
{
    EXPECT_EQ(SupprimerAccents(QStringLiteral("àâçéèêëïîùûô")), QStringLiteral("aacee" "eeiiuuo"));
    EXPECT_EQ(SupprimerAccents(QStringLiteral("société générale ñ É")), QStringLiteral("societe generale ñ É"));
}

class ChoixEnreg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("KWE_REGISTRE", FTemp.path().toLocal8Bit());
        TField* code = FTable.AddField(QStringLiteral("CODE"), ftString, 10);
        TField* nom = FTable.AddField(QStringLiteral("NOM"), ftString, 40);
        code->SetDisplayLabel(QStringLiteral("Code"));
        nom->SetDisplayLabel(QStringLiteral("Raison sociale"));
        FTable.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("CODE"), ixPrimary | ixUnique);
        FTable.Open();
        const std::pair<const char*, const char*> lignes[] = {
            {"SG", "Société Générale"}, {"SA", "Société Anonyme"}, {"BNP", "Banque Nationale"},
            {"CA", "Crédit Agricole"}};
        for (const auto& [c, n] : lignes) {
            FTable.Append();
            code->SetAsString(QString::fromUtf8(c));
            nom->SetAsString(QString::fromUtf8(n));
            FTable.Post();
        }
        FTable.First();
        FSource.SetDataSet(&FTable);
        FChoix.DataSource = &FSource;
        FChoix.ChampRech = QStringLiteral("CODE");
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }

    // Runs the chooser; Agir drives the window once it is shown.
    bool Executer(std::function<void(TFormChoixEnreg&)> Agir)
    {
        kwetest::TScenarioX scenario(QStringLiteral("choix-enreg"), {kwetest::QuandModale<TFormChoixEnreg>(QStringLiteral("the chooser"), Agir)});
        const bool r = FChoix.Executer();
        EXPECT_TRUE(scenario.Reussi());
        return r;
    }
    static QStringList Colonne(TDataSet& ds, const QString& champ)
    {
        QStringList l;
        ds.First();
        while (!ds.Eof()) {
            l << ds.FieldByName(champ)->AsString();
            ds.Next();
        }
        return l;
    }

    QTemporaryDir FTemp;
    TKWEMemTable FTable;
    TDataSource FSource;
    TChoixEnreg FChoix;
};

TEST_F(ChoixEnreg, WordFilterKeepsRowsHoldingEveryWord)
{
    struct Cas {
        QString filtre;
        QStringList attendus;
    };
    const Cas cas[] = {
        {QStringLiteral("societe gen"), {QStringLiteral("Société Générale")}},
        {QStringLiteral("  SOCIETE   gen "), {QStringLiteral("Société Générale")}},   // empty words skipped
        {QStringLiteral("societe"), {QStringLiteral("Société Anonyme"), QStringLiteral("Société Générale")}},
        {QStringLiteral("credit\nagri"), {QStringLiteral("Crédit Agricole")}},
        {QStringLiteral("zzz"), {}},
    };
    std::vector<QStringList> obtenus;
    Executer([&](TFormChoixEnreg& f) {
        QTest::mouseClick(f.XPBitBtnAvance(), Qt::LeftButton);   // advanced: sort column 1 (NOM)
        EXPECT_EQ(f.Mode(), 0);
        EXPECT_TRUE(f.PanelFiltre()->isVisible());
        for (const Cas& c : cas) {
            f.MemoFiltre()->setPlainText(c.filtre);
            obtenus.push_back(Colonne(f.KbmMemTable(), QStringLiteral("NOM")));
        }
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    ASSERT_EQ(obtenus.size(), std::size(cas));
    for (size_t i = 0; i < obtenus.size(); ++i)
        EXPECT_EQ(obtenus[i], cas[i].attendus) << cas[i].filtre.toStdString();
}

TEST_F(ChoixEnreg, TitleClickSortsAndMarksTheTitle)
{
    QStringList titres, ordre;
    QString groupe;
    bool gras = false;
    Executer([&](TFormChoixEnreg& f) {
        TDBGrid* g = f.DBGrid();
        // The key column is sorted at first.
        EXPECT_EQ(g->Columns()[0]->Title().Caption(), QStringLiteral("Code>"));
        EXPECT_EQ(Colonne(f.KbmMemTable(), QStringLiteral("CODE")),
                  (QStringList{"BNP", "CA", "SA", "SG"}));
        const QRect titre = g->TitleRect(1);
        ASSERT_FALSE(titre.isEmpty());
        g->OnTitleClick(*g->Columns()[1]);
        titres << g->Columns()[0]->Title().Caption() << g->Columns()[1]->Title().Caption();
        gras = g->Columns()[1]->Title().Font().bold() && !g->Columns()[0]->Title().Font().bold();
        groupe = f.GroupBoxNomChamp()->title();
        ordre = Colonne(f.KbmMemTable(), QStringLiteral("NOM"));
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    EXPECT_EQ(titres, (QStringList{QStringLiteral("Code"), QStringLiteral("Raison sociale>")}));
    EXPECT_TRUE(gras);
    EXPECT_EQ(groupe, QStringLiteral("Raison sociale"));
    EXPECT_EQ(ordre, (QStringList{QStringLiteral("Banque Nationale"), QStringLiteral("Crédit Agricole"),
                                  QStringLiteral("Société Anonyme"), QStringLiteral("Société Générale")}));
}

TEST_F(ChoixEnreg, OkRepositionsCallersDataset)
{
    FTable.First();
    const bool ok = Executer([](TFormChoixEnreg& f) {
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        // The edit shows the current row's key at first; typing replaces it.
        EXPECT_EQ(f.EditIdent()->text(), QStringLiteral("BNP"));
        f.EditIdent()->selectAll();
        QTest::keyClicks(f.EditIdent(), "s");
        EXPECT_EQ(f.KbmMemTable().FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("SA"));
        QTest::keyClicks(f.EditIdent(), "g");
        EXPECT_EQ(f.KbmMemTable().FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("SG"));
        QTest::mouseClick(f.BitBtnOK(), Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(FTable.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("Société Générale"));
}

TEST_F(ChoixEnreg, CancelPutsCallerBackOnItsRecord)
{
    FTable.Last();
    const QString avant = FTable.FieldByName(QStringLiteral("CODE"))->AsString();
    const bool ok = Executer([](TFormChoixEnreg& f) {
        f.EditIdent()->selectAll();
        QTest::keyClicks(f.EditIdent(), "BN");
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(FTable.FieldByName(QStringLiteral("CODE"))->AsString(), avant);
}

TEST_F(ChoixEnreg, WithoutSortingFiltersCallersDatasetAfterItsOwnHandler)
{
    FChoix.TriColonne = false;
    FChoix.ChampRech = QStringLiteral("NOM");
    FTable.SetOnFilterRecord([](TDataSet& ds, bool& accept) {
        accept = ds.FieldByName(QStringLiteral("CODE"))->AsString() != QStringLiteral("SA");
    });
    FTable.SetFiltered(true);
    QStringList vus;
    Executer([&](TFormChoixEnreg& f) {
        QTest::mouseClick(f.XPBitBtnAvance(), Qt::LeftButton);
        f.MemoFiltre()->setPlainText(QStringLiteral("societe"));
        vus = Colonne(FTable, QStringLiteral("CODE"));
        QTest::mouseClick(f.BitBtnOK(), Qt::LeftButton);
    });
    EXPECT_EQ(vus, QStringList{QStringLiteral("SG")});
    // The caller keeps its own handler afterwards.
    EXPECT_EQ(Colonne(FTable, QStringLiteral("CODE")), (QStringList{"SG", "BNP", "CA"}));
}

TEST_F(ChoixEnreg, SavedAdvancedModeAndFilterReopen)
{
    FChoix.CleFenetre = QStringLiteral("ChoixEssai");
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\ChoixEssai"),
                        QStringLiteral("TagBoutonAvance"), QStringLiteral("0,societe gen"));
    QStringList vus;
    int mode = -1;
    Executer([&](TFormChoixEnreg& f) {
        mode = f.Mode();
        vus = Colonne(f.KbmMemTable(), QStringLiteral("CODE"));
        f.MemoFiltre()->setPlainText(QStringLiteral("banque"));
        QTest::mouseClick(f.BitBtnOK(), Qt::LeftButton);
    });
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(vus, QStringList{QStringLiteral("SG")});
    EXPECT_EQ(KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\ChoixEssai"),
                                QStringLiteral("TagBoutonAvance")),
              QStringLiteral("0,banque"));
}

TEST_F(ChoixEnreg, AdvancedColumnOutOfRangeSelectsFirst)
{
    FChoix.ColonneAvancee = 5;
    int colonne = -1;
    Executer([&](TFormChoixEnreg& f) {
        QTest::mouseClick(f.XPBitBtnAvance(), Qt::LeftButton);
        colonne = f.ColonneTri();
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    EXPECT_EQ(colonne, 0);
}

}   // namespace
