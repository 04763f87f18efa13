// The quick-entry window through a month's work, driven by keys: a formula typed wrong in the
// calculator, Tab on the last cell of the list, a variation too large for an amount.
#include "tests/varentry/OutilsVarentry.h"

#include "forms/U_FicheBDD_Grille.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QWheelEvent>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class UsageSaisieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre")));
        FFenetre.RepertoireFichiers = FDossier.path();
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
        vetest::ChargerScript(FDossier.path(), {});
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    U_FicheBDD::TDBGrid* Grille() { return FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridVariables"); }
    void Montrer()
    {
        kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
        FFenetre.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    }
    // The window and its grid active again once a message box is gone (the offscreen platform
    // does not give the focus back by itself).
    void Reactiver(QWidget* w)
    {
        FFenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
        w->setFocus();
    }

    QTemporaryDir FDossier;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

// Tab on the last cell of the last row adds no employee, and the cell stays where it was: the
// column shown, the one the labels describe and the one the keys act on are the same.
TEST_F(UsageSaisieTest, TabSurLaDerniereCelluleResteSurPlace)
{
    Montrer();
    auto* grille = Grille();
    ASSERT_TRUE(grille);
    grille->setFocus();
    TKWEMemTable& t = FFenetre.kbmMemTableSR();
    QTest::keyClick(grille, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grille, Qt::Key_End);
    ASSERT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Cordier"));
    ASSERT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("0_0T"));
    auto* libelle = FindComponentAs<QLabel>(&FFenetre, "LabelLibelleVar");
    ASSERT_TRUE(libelle);
    ASSERT_EQ(libelle->text(), QStringLiteral("Libellé : Libelle de pied de bulletin"));

    QTest::keyClick(grille, Qt::Key_Tab);
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Cordier"));
    EXPECT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("0_0T"));
    EXPECT_EQ(grille->currentIndex().column(), grille->Col());
    EXPECT_EQ(grille->Columns()[grille->currentIndex().column()]->FieldName(), QStringLiteral("0_0T"));
    EXPECT_EQ(libelle->text(), QStringLiteral("Libellé : Libelle de pied de bulletin"));

    // Tab elsewhere still goes on to the next cell, and from a row's last cell to the next row.
    QTest::keyClick(grille, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grille, Qt::Key_Home);
    QTest::keyClick(grille, Qt::Key_Tab);
    EXPECT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("200_2"));
    EXPECT_EQ(libelle->text(), QStringLiteral(" (200)"));
    QTest::keyClick(grille, Qt::Key_End);
    const QString premier = t.FieldByName("SAL_NOM")->AsString();
    QTest::keyClick(grille, Qt::Key_Tab);
    EXPECT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("100_1"));
    EXPECT_NE(t.FieldByName("SAL_NOM")->AsString(), premier);
    FFenetre.hide();
}

// A variation whose result an amount cannot hold is refused with a message before any cell
// changes; the window goes on (it used to end the program, and the entry with it).
TEST_F(UsageSaisieTest, VariationTropGrandeRefuseeSansRienChanger)
{
    Montrer();
    auto* grille = Grille();
    ASSERT_TRUE(grille);
    grille->setFocus();
    TKWEMemTable& t = FFenetre.kbmMemTableSR();
    // Aubert's base (2000) grows by 999 999 999 999 %: 2 x 10^13, an amount still.
    auto variation = [&](const QString& valeur, const QString& type) {
        auto* minuterie = new QTimer(&FFenetre);
        QObject::connect(minuterie, &QTimer::timeout, &FFenetre, [&, minuterie, valeur, type] {
            if (!FVariation.isVisible())
                return;
            minuterie->stop();
            minuterie->deleteLater();
            FindComponentAs<QRadioButton>(&FVariation, type == u"Montant" ? "RadioGroupTypeValeur0" : "RadioGroupTypeValeur1")->click();
            auto* montant = FindComponentAs<QLineEdit>(&FVariation, "EditMonnaieVariation");
            montant->selectAll();
            QTest::keyClicks(montant, valeur);
            QTest::keyClick(montant, Qt::Key_Return);
        });
        minuterie->start(20);
        QTest::keyClick(grille, Qt::Key_P, Qt::ControlModifier);
    };
    variation(QStringLiteral("999999999999"), QStringLiteral("Pourcentage"));
    // 2000 + 2000 x 9 999 999 999,99
    ASSERT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency::FromInt64(20000000001980));
    Reactiver(grille);

    // Again: 2 x 10^23 is beyond any amount, for every row.
    QStringList avant;
    for (t.First(); !t.Eof(); t.Next())
        avant << t.FieldByName("100_1")->AsString();
    {
        kwetest::RepondeurBoites repondeur;
        variation(QStringLiteral("999999999999"), QStringLiteral("Pourcentage"));
        ASSERT_EQ(repondeur.Messages.size(), 1);
        EXPECT_TRUE(repondeur.Messages.first().startsWith(QStringLiteral("La variation donne un montant trop grand")))
            << repondeur.Messages.first().toStdString();
    }
    QStringList apres;
    for (t.First(); !t.Eof(); t.Next())
        apres << t.FieldByName("100_1")->AsString();
    EXPECT_EQ(apres, avant);
    EXPECT_TRUE(FFenetre.isVisible());
    FFenetre.hide();
}

// Rows scrolled under the amount editor (the wheel over the employees, as a user reading the
// list does) store the amount typed in its own cell and close the editor: it never stays over
// another employee's line.
TEST_F(UsageSaisieTest, DefilementSousLEditeurStockeDansSaCellule)
{
    QStringList lignes{QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);")};
    for (int i = 1; i <= 60; ++i)
        lignes << QStringLiteral("#%1;Nom%2;P;0;#01;%3;").arg(i, 6, 10, QChar(u'0')).arg(i, 2, 10, QChar(u'0')).arg(i * 10);
    vetest::EcrireAnsi(Chemin("variables.csv"), lignes);
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    auto* grille = Grille();
    auto* activites = FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridActivites");
    auto* editeur = FindComponentAs<QLineEdit>(&FFenetre, "EditMonnaieSaisi");
    ASSERT_TRUE(grille && activites && editeur);
    grille->setFocus();
    TKWEMemTable& t = FFenetre.kbmMemTableSR();
    QTest::keyClick(grille, Qt::Key_Down);
    ASSERT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Nom02"));

    QTest::keyClick(grille, Qt::Key_4);
    ASSERT_TRUE(editeur->isVisible());
    const QPoint centre = activites->viewport()->rect().center();
    QWheelEvent molette(QPointF(centre), QPointF(activites->viewport()->mapToGlobal(centre)), QPoint(), QPoint(0, -360),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(activites->viewport(), &molette);
    ASSERT_GT(grille->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Nom02"));
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(4));
    EXPECT_EQ(QApplication::focusWidget(), grille);

    // The scroll bar moved with the editor open: the same.
    grille->verticalScrollBar()->setValue(0);
    QTest::keyClick(grille, Qt::Key_7);
    ASSERT_TRUE(editeur->isVisible());
    grille->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Nom02"));
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(7));

    // The amount column widened, then the panels' separator dragged, with the editor open.
    QTest::keyClick(grille, Qt::Key_8);
    ASSERT_TRUE(editeur->isVisible());
    grille->horizontalHeader()->resizeSection(0, 140);
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(8));
    QTest::keyClick(grille, Qt::Key_9);
    ASSERT_TRUE(editeur->isVisible());
    auto* separateur = FindComponentAs<QSplitter>(&FFenetre, "Splitter");
    ASSERT_TRUE(separateur);
    QSplitterHandle* poignee = separateur->handle(1);
    const QPoint p = poignee->rect().center();
    QTest::mousePress(poignee, Qt::LeftButton, Qt::NoModifier, p);
    QMouseEvent deplacement(QEvent::MouseMove, QPointF(p + QPoint(-60, 0)), poignee->mapToGlobal(QPointF(p + QPoint(-60, 0))),
                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(poignee, &deplacement);
    QTest::mouseRelease(poignee, Qt::LeftButton, Qt::NoModifier, p + QPoint(-60, 0));
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Nom02"));
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(9));
    // A click on a title of the employees sorts them again: the amount typed goes to its cell
    // before the rows move.
    QTest::keyClick(grille, Qt::Key_6);
    ASSERT_TRUE(editeur->isVisible());
    QHeaderView* titres = activites->horizontalHeader();
    const int colonneCode = 2;   // Nom, Prénom, Code sal.
    QTest::mouseClick(titres->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(titres->sectionViewportPosition(colonneCode) + 5, titres->height() / 2));
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Nom02"));
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(6));
    // Every other employee kept his amount.
    int changes = 0;
    for (t.First(); !t.Eof(); t.Next())
        changes += t.FieldByName("100_1")->AsCurrency() != Currency(t.FieldByName("ACT_CODE")->AsInteger() * 10) ? 1 : 0;
    EXPECT_EQ(changes, 1);
    FFenetre.hide();
}

// "Valider" writes the rows in the order of the codes; when the write fails the window stays
// open on that order, and the employees' titles in bold say so.
TEST_F(UsageSaisieTest, EcritureEchoueeListeTrieeParCodeEtTitreEnGras)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
    QStringList noms;
    QList<bool> gras;
    kwetest::TScenarioX scenario(QStringLiteral("ecriture-echouee"), {kwetest::QuandVisible(QStringLiteral("the entry window"), FFenetre, [&] {
        QFile::remove(Chemin("variables.csv"));
        QDir(FDossier.path()).mkpath("variables.csv/plein");   // cannot be replaced
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnValider")->click();
        TKWEMemTable& t = FFenetre.kbmMemTableSR();
        for (t.First(); !t.Eof(); t.Next())
            noms << t.FieldByName("SAL_NOM")->AsString();
        TDBGridColumns& colonnes = FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridActivites")->Columns();
        for (int i = 0; i < colonnes.Count(); ++i)
            gras << colonnes[i]->Title().Font().bold();
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnAnnuler")->click();
    })});
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(vetest::DernierMessage(),
              TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le nom désigne un répertoire.")));
    // Codes 000010 Aubert, 000020 Cordier, 000030 Bernard; titles Nom, Prénom, Code sal.
    EXPECT_EQ(noms, (QStringList{QStringLiteral("Aubert"), QStringLiteral("Cordier"), QStringLiteral("Bernard")}));
    EXPECT_EQ(gras, (QList<bool>{false, false, true}));
}

}   // namespace
