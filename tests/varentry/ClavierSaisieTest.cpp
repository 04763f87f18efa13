// The keyboard in the quick-entry window and its dialogs: the focus back in the grid's cell when
// the preview closes, Tab and Shift+Tab as the window reads, the variation dialog's focus on its
// checked choice; the dialogs of fixed size wide enough for their captions, the open dialog's
// columns as wide as their French titles.
#include "tests/varentry/OutilsVarentry.h"

#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_FicheBDD_Previsu.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/apercu/U_EnregistrementPrevisuFiche.h"
#include "printing/editeur/d_rtf.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"
#include "varentry/U_FenetresSaisie.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class ClavierSaisieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossierClavier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(CheminClavier("registre")));
        FFenetre.RepertoireFichiers = FDossierClavier.path();
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
        vetest::ChargerScript(FDossierClavier.path(), {});
    }
    void TearDown() override
    {
        qunsetenv("KWE_REGISTRE");
        EnregistrerOuvrirPrevisuFiche(nullptr);
    }
    QString CheminClavier(const QString& nom) const { return QDir(FDossierClavier.path()).filePath(nom); }
    U_FicheBDD::TDBGrid* GrilleVariables() { return FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridVariables"); }
    void MontrerFenetreClavier()
    {
        kwetest::WriteFile(CheminClavier("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
        FFenetre.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    }

    QTemporaryDir FDossierClavier;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

// "Impression..." clicked, then "Fermer" on the preview: the focus is back in the grid, on the
// cell it left, and the digits typed next go into that cell.
TEST_F(ClavierSaisieTest, FermerLApercuRendLeFocusALaCellule)
{
    EnregistrerPrevisuFicheBDD();
    ChargerMacros(CheminClavier("aucun.mac"));   // a user, not a script: "Fermer" closes
    MontrerFenetreClavier();
    auto* grille = GrilleVariables();
    grille->setFocus();
    QTest::keyClick(grille, Qt::Key_Down);
    QTest::keyClick(grille, Qt::Key_Right);
    const QModelIndex cellule = grille->currentIndex();
    ASSERT_EQ(cellule.row(), 1);
    ASSERT_EQ(cellule.column(), 1);
    QTest::mouseClick(FindComponentAs<QPushButton>(&FFenetre, "BitBtnImpresSaisie"), Qt::LeftButton);
    QPointer<TFormPrevisuGen> previsu;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormPrevisuGen*>(w); p && p->isVisible())
            previsu = p;
    ASSERT_TRUE(previsu);
    ASSERT_TRUE(QTest::qWaitForWindowActive(previsu));
    QTest::mouseClick(previsu->findChild<QToolButton*>(QStringLiteral("ToolButtonFermer")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return previsu.isNull(); }, kwetest::KDelaiGenereuxMs));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    EXPECT_EQ(QApplication::focusWidget(), grille);
    EXPECT_EQ(grille->currentIndex(), cellule);
    // Typed at the keyboard, where the focus is: the rate of the second employee (by name).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(FFenetre.kbmMemTableSR().FieldByName("SAL_NOM")->AsString(), QStringLiteral("Bernard"));
    EXPECT_EQ(FFenetre.kbmMemTableSR().FieldByName("200_2")->AsCurrency(), Currency(3));
    FFenetre.hide();
}

// Tab from the first button goes right along the buttons, then to the mail choice, which is the
// last control of the row; Shift+Tab from the first button goes back to the grid's current cell.
TEST_F(ClavierSaisieTest, TabulationCommeLaFenetreSeLit)
{
    MontrerFenetreClavier();
    auto* grille = GrilleVariables();
    grille->setFocus();
    QTest::keyClick(grille, Qt::Key_Down);
    QTest::keyClick(grille, Qt::Key_Right);
    const QModelIndex cellule = grille->currentIndex();
    auto* impression = FindComponentAs<QPushButton>(&FFenetre, "BitBtnImpresSaisie");
    impression->setFocus(Qt::TabFocusReason);
    const QStringList attendus{"BitBtnValider", "BitBtnAnnuler", "CheckBoxEnvoiParMail"};
    for (const QString& nom : attendus) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), nom);
    }
    // As the window reads: each of them right of the one before.
    int x = impression->mapTo(&FFenetre, QPoint()).x();
    for (const QString& nom : attendus) {
        const int suivant = FindComponentAs<QWidget>(&FFenetre, nom)->mapTo(&FFenetre, QPoint()).x();
        EXPECT_GT(suivant, x) << nom.toStdString();
        x = suivant;
    }
    impression->setFocus(Qt::TabFocusReason);
    QTest::keyClick(impression, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grille);
    EXPECT_EQ(grille->currentIndex(), cellule);
    FFenetre.hide();
}

// The variation dialog opens on "Pourcentage" every time; Shift+Tab from the amount reaches that
// checked choice, even when "Montant" had the focus the time before.
TEST_F(ClavierSaisieTest, VariationFocusSurLeChoixCoche)
{
    QString focus1, focus2;
    bool coche1 = false, coche2 = false;
    auto essai = [&](bool cliquerMontant, QString& focus, bool& coche) {
        kwetest::TScenarioX scenario(QStringLiteral("variation"), {kwetest::QuandVisible(QStringLiteral("the variation window"), FVariation, [&, cliquerMontant] {
            (void)QTest::qWaitForWindowActive(&FVariation);
            auto* montant = FVariation.findChild<QRadioButton*>(QStringLiteral("RadioGroupTypeValeur0"));
            if (cliquerMontant) {
                QTest::mouseClick(montant, Qt::LeftButton, {}, QPoint(5, montant->height() / 2));
                FVariation.findChild<QLineEdit*>(QStringLiteral("EditMonnaieVariation"))->setFocus();
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QWidget* w = QApplication::focusWidget();
            focus = w ? w->objectName() : QString();
            auto* r = qobject_cast<QRadioButton*>(w);
            coche = r && r->isChecked();
            FVariation.findChild<QPushButton*>(QStringLiteral("BitBtnAnnuler"))->click();
        })});
        FVariation.ShowModal();
        EXPECT_TRUE(scenario.Reussi());
    };
    essai(true, focus1, coche1);
    essai(false, focus2, coche2);
    EXPECT_EQ(focus1, QStringLiteral("RadioGroupTypeValeur0"));
    EXPECT_TRUE(coche1);
    EXPECT_EQ(focus2, QStringLiteral("RadioGroupTypeValeur1"));
    EXPECT_TRUE(coche2);
}

// Both dialogs: a fixed size (no maximising into a stretched form) and wide enough for their
// caption in bold with the title bar's buttons.
TEST_F(ClavierSaisieTest, DialoguesDeTailleFixeAssezLargesPourLeurTitre)
{
    QFont gras = QApplication::font();
    gras.setBold(true);
    const QFontMetrics fm(gras);
    struct CasDialogue { QWidget* dialogue; QString titre; };
    for (const QString& titre : {QStringLiteral("Saisie rapide du libellé de pied de bulletin"),
                                 QStringLiteral("Saisie rapide du libellé complémentaire")}) {
        FLibelle.SetCaption(titre);
        FLibelle.LibPiedBul.clear();
        kwetest::TScenarioX scenario(QStringLiteral("libelle"), {kwetest::QuandVisible(QStringLiteral("the label window"), FLibelle, [this] {
                                         FLibelle.findChild<QPushButton*>(QStringLiteral("BitBtnAnnuler"))->click();
                                     })});
        FLibelle.ShowModal();
        EXPECT_TRUE(scenario.Reussi());
        EXPECT_GE(FLibelle.width(), fm.horizontalAdvance(titre) + 100) << titre.toStdString();
        EXPECT_EQ(FLibelle.minimumSize(), FLibelle.maximumSize()) << titre.toStdString();
        EXPECT_FALSE(FLibelle.windowFlags() & Qt::WindowMaximizeButtonHint);
    }
    EXPECT_GE(FVariation.width(), fm.horizontalAdvance(FVariation.windowTitle()) + 100);
    EXPECT_EQ(FVariation.minimumSize(), FVariation.maximumSize());
    EXPECT_FALSE(FVariation.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// The open dialog: every column of the file list as wide as its French title and in view, the
// side panel as wide as its places' names.
TEST_F(ClavierSaisieTest, DialogueOuvrirColonnesAssezLarges)
{
    DataModuleRTF()->Initialiser();   // Qt's French texts, as at start-up
    kwetest::WriteFile(CheminClavier("a.csv"), "x");
    kwetest::WriteFile(CheminClavier("b.csv"), "x");
    QStringList etroites;
    bool vu = false;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d || !d->isVisible())
                continue;
            QTest::qWait(100);
            auto* vue = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            (void)QTest::qWaitFor([&] { return vue->model()->rowCount(vue->rootIndex()) == 2; }, 2000);
            QTest::qWait(100);
            auto* entete = vue->header();
            // Every column in view, none behind the list's horizontal scroll bar.
            if (vue->horizontalScrollBar()->maximum() > 0)
                etroites << QStringLiteral("liste plus large que sa vue");
            for (int i = 0; i < entete->count(); ++i) {
                const QString titre = entete->model()->headerData(i, Qt::Horizontal).toString();
                if (entete->sectionSize(i) < QFontMetrics(entete->font()).horizontalAdvance(titre) + 20)
                    etroites << titre;
            }
            auto* cote = d->findChild<QListView*>(QStringLiteral("sidebar"));
            for (int r = 0; r < cote->model()->rowCount(); ++r) {
                const QString lieu = cote->model()->index(r, 0).data().toString();
                if (cote->width() < QFontMetrics(cote->font()).horizontalAdvance(lieu) + cote->iconSize().width() + 16)
                    etroites << lieu;
            }
            vu = true;
            d->reject();
        }
    });
    minuterie.start(50);
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_TRUE(vu);
    EXPECT_TRUE(etroites.isEmpty()) << etroites.join(u'|').toStdString();
    TDataModuleRTF::LibererInstance();
}

// A file name typed with its completion list open and confirmed with Enter: the list closes with
// the dialog, so the next key typed in the window below is not eaten by it.
TEST(DialogueFichierSaisie, LaListeDeCompletionSeFermeAvecLeDialogue)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    kwetest::WriteFile(dossier.filePath(QStringLiteral("variables.csv")), "x");
    QFileDialog dialogue;
    dialogue.setOption(QFileDialog::DontUseNativeDialog, true);
    dialogue.setDirectory(dossier.path());
    AjusterColonnesDialogueFichier(dialogue);
    dialogue.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogue));
    QCompleter* completion = dialogue.findChild<QCompleter*>();
    ASSERT_NE(completion, nullptr);
    completion->setCompletionPrefix(QStringLiteral("var"));
    // The folder is read in the background: the list shows once its file is known.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        completion->complete();
        return completion->popup()->isVisible();
    }, 5000));
    dialogue.hide();   // as when the dialog ends
    EXPECT_FALSE(dialogue.isVisible());
    EXPECT_FALSE(completion->popup()->isVisible());
}

}   // namespace
