// Data windows and the record chooser: Ctrl+C copies a focused grid but not a cell being edited,
// the chooser's border follows Dimensionnable, and its search edit takes only what the search
// field's type accepts.
#include "forms/F_ChoixEnreg.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_FicheBDD_Grille.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/DBGrid.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_db/MemTableFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct FenetreGrille {
    std::unique_ptr<TKWEMemTable> Table = dbtest::CreerSalaries();
    TDataSource Source;
    TFicheBDD Fiche;
    U_FicheBDD::TDBGrid* Grille = new U_FicheBDD::TDBGrid(&Fiche);
    QLineEdit* Edit = new QLineEdit(&Fiche);

    FenetreGrille()
    {
        Fiche.setObjectName(QStringLiteral("FormEssaiCopie"));
        Fiche.SetGererMacros(false);
        Source.SetDataSet(Table.get());
        Grille->SetDataSource(&Source);
        for (const char* nom : {"SAL_CODE", "SAL_NOM"}) {
            TColumn* c = Grille->Columns().Add();
            c->SetFieldName(QString::fromLatin1(nom));
            c->SetWidth(90);
        }
        Grille->setGeometry(0, 0, 300, 200);
        Edit->setGeometry(0, 210, 200, 22);
        Fiche.resize(320, 250);
        Fiche.show();
        Fiche.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Fiche));
    }
};

TEST(RevueFiche, CtrlCCopiesTheFocusedGridButNotACellBeingEdited)
{
    FenetreGrille f;
    QClipboard* presse = QGuiApplication::clipboard();

    // The grid itself has the focus: the whole grid goes to the clipboard.
    f.Grille->setFocus();
    ASSERT_TRUE(f.Grille->hasFocus());
    presse->setText(QStringLiteral("avant"));
    QTest::keyClick(f.Grille, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(f.Fiche.CopierCollerEnCours());
    const QStringList lignes = presse->text().split(QStringLiteral("\r\n"));
    ASSERT_GE(lignes.size(), 3);
    EXPECT_EQ(lignes[0], QStringLiteral("SAL_CODE\tSAL_NOM"));

    // A cell being edited is an edit: Ctrl+C copies its selection, never the grid.
    QTest::keyClick(f.Grille, Qt::Key_F2);
    QLineEdit* editeur = f.Grille->InplaceEditor();
    ASSERT_NE(editeur, nullptr);
    ASSERT_TRUE(f.Grille->EditorMode());
    editeur->deselect();
    presse->setText(QStringLiteral("avant"));
    QTest::keyClick(editeur, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(presse->text(), QStringLiteral("avant"));
    editeur->selectAll();
    const QString cellule = editeur->text();
    ASSERT_FALSE(cellule.isEmpty());
    QTest::keyClick(editeur, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(presse->text(), cellule);
    QTest::keyClick(editeur, Qt::Key_Escape);

    // Another control of the window keeps its own Ctrl+C.
    f.Edit->setText(QStringLiteral("texte"));
    f.Edit->setFocus();
    f.Edit->selectAll();
    presse->setText(QStringLiteral("avant"));
    QTest::keyClick(f.Edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(presse->text(), QStringLiteral("texte"));
}

class RevueChoix : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("KWE_REGISTRE", FTemp.path().toLocal8Bit());
        TField* num = FTable.AddField(QStringLiteral("NUMERO"), ftInteger, 0);
        TField* taux = FTable.AddField(QStringLiteral("TAUX"), ftFloat, 0);
        TField* actif = FTable.AddField(QStringLiteral("ACTIF"), ftBoolean, 0);
        num->SetDisplayLabel(QStringLiteral("Numéro"));
        taux->SetDisplayLabel(QStringLiteral("Taux"));
        FTable.Open();
        const std::pair<int, double> lignes[] = {{3, 2.5}, {12, 1.25}, {120, 1.75}};
        for (const auto& [n, t] : lignes) {
            FTable.Append();
            num->SetAsInteger(n);
            taux->SetAsFloat(t);
            actif->SetAsBoolean(n != 12);
            FTable.Post();
        }
        FTable.First();
        FSource.SetDataSet(&FTable);
        FChoix.DataSource = &FSource;
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }

    bool Executer(std::function<void(TFormChoixEnreg&)> Agir)
    {
        kwetest::TScenarioX scenario(QStringLiteral("revue-choix"), {kwetest::QuandModale<TFormChoixEnreg>(QStringLiteral("the chooser"), [Agir](TFormChoixEnreg& f) {
                                         f.activateWindow();
                                         EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
                                         Agir(f);
                                     })});
        const bool r = FChoix.Executer();
        EXPECT_TRUE(scenario.Reussi());
        return r;
    }

    QTemporaryDir FTemp;
    TKWEMemTable FTable;
    TDataSource FSource;
    TChoixEnreg FChoix;
};

TEST_F(RevueChoix, ADialogBorderKeepsItsSizeAResizableOneDoesNot)
{
    QSize mini, maxi;
    Executer([&](TFormChoixEnreg& f) {
        mini = f.minimumSize();
        maxi = f.maximumSize();
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    EXPECT_EQ(mini, QSize(501, 505));
    EXPECT_EQ(maxi, QSize(501, 505));

    FChoix.Dimensionnable = true;
    Executer([&](TFormChoixEnreg& f) {
        mini = f.minimumSize();
        maxi = f.maximumSize();
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    EXPECT_EQ(mini, QSize(501, 405));
    EXPECT_GT(maxi.width(), 501);
    EXPECT_GT(maxi.height(), 505);
}

TEST_F(RevueChoix, SearchKeysFollowTheTypeOfTheSearchField)
{
    const ScopedFormatSettings virgule(TFormatSettings::French());
    ASSERT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    QString entier, flottant, courant;
    FChoix.ChampRech = QStringLiteral("NUMERO");
    Executer([&](TFormChoixEnreg& f) {
        ASSERT_EQ(f.ColonneTri(), 0);
        f.EditIdent()->clear();
        f.EditIdent()->setFocus();
        // An integer field takes digits only (and the few signs of the search), no separator.
        QTest::keyClicks(f.EditIdent(), "1a,2 ");
        entier = f.EditIdent()->text();
        courant = f.KbmMemTable().FieldByName(QStringLiteral("NUMERO"))->AsString();

        // The advanced mode sorts on the floating-point column: a point becomes the separator,
        // once.
        QTest::mouseClick(f.XPBitBtnAvance(), Qt::LeftButton);
        ASSERT_EQ(f.ColonneTri(), 1);
        f.EditIdent()->clear();
        f.EditIdent()->setFocus();
        QTest::keyClicks(f.EditIdent(), "1.7,.5");
        flottant = f.EditIdent()->text();
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    EXPECT_EQ(entier, QStringLiteral("12"));
    EXPECT_EQ(courant, QStringLiteral("12"));
    EXPECT_EQ(flottant, QStringLiteral("1,75"));
}

TEST_F(RevueChoix, ATitleClickOnABooleanColumnDoesNothing)
{
    int avant = -1, apres = -1;
    QString titre;
    Executer([&](TFormChoixEnreg& f) {
        TDBGrid* g = f.DBGrid();
        ASSERT_EQ(g->Columns().Count(), 3);
        avant = f.ColonneTri();
        g->OnTitleClick(*g->Columns()[2]);
        apres = f.ColonneTri();
        titre = g->Columns()[2]->Title().Caption();
        QTest::mouseClick(f.BitBtnAnnuler(), Qt::LeftButton);
    });
    EXPECT_EQ(avant, 0);
    EXPECT_EQ(apres, 0);
    EXPECT_FALSE(titre.endsWith(QLatin1Char('>')));
}

TEST(RevueFicheTables, OnDemandTablesOpenOnlyWhenAllAreAsked)
{
    TKWEMemTable courante, surDemande;
    courante.AddField(QStringLiteral("CODE"), ftString, 10);
    surDemande.AddField(QStringLiteral("CODE"), ftString, 10);
    TFicheBDD f;
    f.SetGererMacros(false);
    f.DeclarerTable(courante, 0);
    f.DeclarerTable(surDemande, -1);
    f.OuvrirTables();
    EXPECT_TRUE(courante.Active());
    EXPECT_FALSE(surDemande.Active());
    f.OuvrirTables(true);
    EXPECT_TRUE(surDemande.Active());
    f.FermerTables();
    EXPECT_FALSE(courante.Active());
    EXPECT_FALSE(surDemande.Active());
}

}   // namespace
