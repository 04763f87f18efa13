// The quick-entry window as a new user meets it, driven by mouse clicks and keys: the
// preparatory statement's preview in front of the modal window and usable, the two grids on the
// same rows down to the end of a long list, Tab in the amount editor, the question of a
// duplicated empty cell, the width of an amount column and the open dialog in French.
#include "tests/varentry/OutilsVarentry.h"

#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_FicheBDD_Previsu.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "printing/apercu/F_ChoixImpression.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/apercu/F_PrevisuGen_Apercu.h"
#include "printing/apercu/U_EnregistrementPrevisuFiche.h"
#include "printing/editeur/d_rtf.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class PriseEnMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre")));
        FFenetre.RepertoireFichiers = FDossier.path();
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
        vetest::ChargerScript(FDossier.path(), {});
    }
    void TearDown() override
    {
        qunsetenv("KWE_REGISTRE");
        EnregistrerOuvrirPrevisuFiche(nullptr);
    }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    U_FicheBDD::TDBGrid* Grille(const char* nom) { return FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, nom); }
    void Montrer()
    {
        FFenetre.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    }

    QTemporaryDir FDossier;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

TFormPrevisuGen* PrevisuVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormPrevisuGen*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// "Etat préparatoire" while the entry window runs modal, as the program runs it: the preview
// opens in front of it, takes mouse clicks (a click on the page zooms), writes the statement as
// a PDF through "Imprimer", and closes with "Fermer"; the entry window is usable again after.
TEST_F(PriseEnMainTest, EtatPreparatoireDevantLaFenetreModaleEtUtilisable)
{
    EnregistrerPrevisuFicheBDD();
    ChargerMacros(Chemin("aucun.mac"));   // a user, not a script: "Fermer" closes
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
    const QString pdf = Chemin("etat.pdf");
    QPointer<TFormPrevisuGen> previsu;
    bool devant = false, actif = false, ferme = false;
    int zoomAvant = 0, zoomApres = 0;
    // Once the window is active (its modal loop included).
    kwetest::TScenarioX scenario(QStringLiteral("etat-preparatoire"), {{QStringLiteral("the entry window active"),
                                                                       [this] { return FFenetre.isVisible() && FFenetre.isActiveWindow(); }, [&] {
        QTest::mouseClick(FindComponentAs<QPushButton>(&FFenetre, "BitBtnImpresSaisie"), Qt::LeftButton);
        previsu = PrevisuVisible();
        ASSERT_TRUE(previsu);
        devant = previsu->parentWidget() == &FFenetre;
        actif = QTest::qWaitForWindowActive(previsu);
        // Both windows in one picture: the screen as the offscreen platform composes it.
        QScreen* ecran = QGuiApplication::primaryScreen();
        ecran->grabWindow(0).save(QDir(kwetest::OutputDir()).filePath(QStringLiteral("etat_preparatoire_devant.png")));
        previsu->grab().save(QDir(kwetest::OutputDir()).filePath(QStringLiteral("etat_preparatoire_previsu.png")));

        auto* apercu = previsu->findChild<TQRPreview*>();
        zoomAvant = apercu->Zoom();
        QTest::mouseClick(apercu->widget(), Qt::LeftButton, {}, QPoint(40, 40));
        zoomApres = apercu->Zoom();

        kwetest::TScenarioX choix(QStringLiteral("choix-pdf"), {kwetest::QuandModale<TFormChoixImpression>(QStringLiteral("the print choice"), [&](TFormChoixImpression& dialogue) {
            TFormChoixImpression* d = &dialogue;
            QTest::mouseClick(d->findChild<QCheckBox*>(QStringLiteral("CheckBoxPDF")), Qt::LeftButton, {}, QPoint(6, 6));
            auto* chemin = d->findChild<QLineEdit*>(QStringLiteral("EditCheminNomPDF"));
            chemin->setText(pdf);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BitBtnGenerer")), Qt::LeftButton);
        })});
        QTest::mouseClick(previsu->findChild<QToolButton*>(QStringLiteral("ToolButtonImprimer")), Qt::LeftButton);
        EXPECT_TRUE(choix.Reussi());
        QTest::mouseClick(previsu->findChild<QToolButton*>(QStringLiteral("ToolButtonFermer")), Qt::LeftButton);
        ferme = QTest::qWaitFor([&] { return previsu.isNull() || !previsu->isVisible(); }, 2000);
        // The entry window again: "Annuler" with the mouse.
        (void)QTest::qWaitForWindowActive(&FFenetre);
        QTest::mouseClick(FindComponentAs<QPushButton>(&FFenetre, "BitBtnAnnuler"), Qt::LeftButton);
    }}});
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_TRUE(scenario.Reussi()) << "the window had to be closed by the guard";
    EXPECT_TRUE(devant);
    EXPECT_TRUE(actif);
    EXPECT_EQ(zoomApres, zoomAvant + 10);
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(ferme) << "Fermer did not close the preview";
}

// The employees grid and the variables grid show the same rows at the same heights, at the end
// of a long list too, whatever scroll bars each needs and however high the rows are: each
// employee's amount (its code as a number) stands beside its code on every row.
struct CasAlignement {
    const char* nom;
    int lignes;
    int hauteurLigneVariables;   // 0: as built
};

void PrintTo(const CasAlignement& c, std::ostream* os) { *os << c.nom; }

class AlignementGrillesTest : public PriseEnMainTest, public ::testing::WithParamInterface<CasAlignement> {};

TEST_P(AlignementGrillesTest, MemeLigneDesDeuxCotes)
{
    const CasAlignement& cas = GetParam();
    QStringList lignes{QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);200_3(Prime);")};
    for (int i = 1; i <= cas.lignes; ++i) {
        const int code = (i * 7919) % 100000;   // names and codes in different orders
        lignes << QStringLiteral("#%1;Nom%2;P;0;#01;%3;1;").arg(code, 6, 10, QLatin1Char('0')).arg(i, 5, 10, QLatin1Char('0')).arg(code);
    }
    vetest::EcrireAnsi(Chemin("variables.csv"), lignes);
    Montrer();
    FFenetre.resize(900, 480);
    auto* activites = Grille("DBGridActivites");
    auto* variables = Grille("DBGridVariables");
    ASSERT_TRUE(activites && variables);
    if (cas.hauteurLigneVariables > 0)
        variables->SetDefaultRowHeight(cas.hauteurLigneVariables);
    variables->setFocus();
    // To the end of the list with the keys, then a page back up and down again.
    QTest::keyClick(variables, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(variables, Qt::Key_PageUp);
    QTest::keyClick(variables, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(FFenetre.kbmMemTableSR().RecordCount(), cas.lignes);
    EXPECT_EQ(activites->DefaultRowHeight(), variables->DefaultRowHeight());
    FFenetre.grab().save(QDir(kwetest::OutputDir()).filePath(QStringLiteral("fin_de_liste_%1.png").arg(QString::fromLatin1(cas.nom))));

    const int colCode = 2;   // Nom, Prénom, Code sal.
    int comparees = 0;
    for (int y = 1; y < variables->viewport()->height(); y += 3) {
        const int ligneV = variables->rowAt(y);
        if (ligneV < 0)
            break;
        const QPoint fenetre = variables->viewport()->mapTo(&FFenetre, QPoint(1, y));
        const int ligneA = activites->rowAt(activites->viewport()->mapFrom(&FFenetre, fenetre).y());
        ASSERT_GE(ligneA, 0) << "y " << y;
        const QString code = activites->model()->index(ligneA, colCode).data().toString();
        const QString montant = variables->model()->index(ligneV, 0).data().toString();
        ASSERT_EQ(code.toInt(), montant.toInt()) << "y " << y << ": " << code.toStdString() << " beside "
                                                 << montant.toStdString();
        ++comparees;
    }
    EXPECT_GT(comparees, 10);
    // The last row is the last employee by name, on both sides.
    const int derniere = variables->rowAt(variables->viewport()->height() - 2);
    EXPECT_EQ(derniere < 0 ? variables->model()->rowCount() - 1 : derniere, variables->model()->rowCount() - 1);
    FFenetre.hide();
}

INSTANTIATE_TEST_SUITE_P(Cas, AlignementGrillesTest,
                         ::testing::Values(CasAlignement{"liste_courte", 12, 0},
                                           CasAlignement{"liste_20000", 20000, 0},
                                           CasAlignement{"lignes_plus_hautes_a_droite", 20000, 31}),
                         [](const auto& info) { return std::string(info.param.nom); });

// Tab in the amount editor stores the amount and moves the grid to the next cell, which keeps
// the focus: the following keys go on typing there. Shift+Tab moves back the same way.
TEST_F(PriseEnMainTest, TabulationDansLEditeurStockeEtPasseALaCelluleSuivante)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
    Montrer();
    auto* grille = Grille("DBGridVariables");
    auto* editeur = FindComponentAs<QLineEdit>(&FFenetre, "EditMonnaieSaisi");
    ASSERT_TRUE(grille && editeur);
    grille->setFocus();
    TKWEMemTable& t = FFenetre.kbmMemTableSR();
    ASSERT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Aubert"));
    ASSERT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("100_1"));

    QTest::keyClick(grille, Qt::Key_5);
    ASSERT_TRUE(editeur->isVisible());
    QTest::keyClick(editeur, Qt::Key_7);
    QTest::keyClick(editeur, Qt::Key_Tab);
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(57));
    EXPECT_EQ(QApplication::focusWidget(), grille);
    EXPECT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("200_2"));

    // The next keys type in the next cell (a rate), then Shift+Tab comes back to the first one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
    ASSERT_TRUE(editeur->isVisible());
    QTest::keyClick(editeur, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("200_2")->AsCurrency(), Currency(3));
    EXPECT_EQ(QApplication::focusWidget(), grille);
    EXPECT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("100_1"));
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Aubert"));
    FFenetre.hide();
}

// Ctrl+D on an empty amount cell asks about the empty value (the column will be emptied), not
// about "0,00"; on a filled one, about the amount.
TEST_F(PriseEnMainTest, DuplicationDUneCelluleVideMontreLaValeurVide)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
    Montrer();
    auto* grille = Grille("DBGridVariables");
    grille->setFocus();
    // Aubert's rate (second column) is empty; his base (first column) is 2000.
    QTest::keyClick(grille, Qt::Key_Right);
    ASSERT_TRUE(FFenetre.kbmMemTableSR().FieldByName("200_2")->IsNull());
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        QTest::keyClick(grille, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(repondeur.Messages.size(), 1);
        EXPECT_EQ(repondeur.Messages.first(),
                  QStringLiteral("Êtes-vous sûr de vouloir dupliquer la valeur \"\" dans toute la colonne ?"));
    }
    // The box gone, the window and its grid get the focus back (the offscreen platform does not
    // give it back by itself).
    FFenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    grille->setFocus();
    QTest::keyClick(grille, Qt::Key_Left);
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        QTest::keyClick(grille, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(repondeur.Messages.size(), 1);
        EXPECT_TRUE(repondeur.Messages.first().contains(QStringLiteral("\"2 000,00\"")) ||
                    repondeur.Messages.first().contains(QStringLiteral("\"2\u00A0000,00\"")))
            << repondeur.Messages.first().toStdString();
    }
    FFenetre.hide();
}

// An amount column is 80 pixels wide whatever its title; a title that does not fit shows whole
// as the title's tool tip.
TEST_F(PriseEnMainTest, ColonneMontantLargeDe80AvecTitreLong)
{
    vetest::EcrireAnsi(Chemin("variables.csv"),
                       {QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Prime exceptionnelle de fin d'année);"
                                       "120_0(Libellé);"),
                        QStringLiteral("#1;Nom;Prénom;0;#01;10;texte;")});
    Montrer();
    auto* grille = Grille("DBGridVariables");
    EXPECT_EQ(grille->columnWidth(0), 80);
    EXPECT_EQ(grille->columnWidth(1), 160);
    EXPECT_EQ(grille->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Prime exceptionnelle de fin d'année"));
    FFenetre.hide();
}

// With two work files beside the program the open dialog shows, in French: its buttons, the
// dates and the sizes of the files (not "Dec", "bytes" or "KiB").
TEST_F(PriseEnMainTest, DialogueOuvrirEnFrancais)
{
    DataModuleRTF()->Initialiser();   // Qt's French texts, as at start-up
    for (const char* nom : {"a.csv", "b.csv"}) {
        kwetest::WriteFile(Chemin(nom), QByteArray(2048, 'x'));
        QFile f(Chemin(nom));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2025, 12, 15), QTime(10, 5)), QFileDevice::FileModificationTime));
    }
    QString date, taille, annuler;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d || !d->isVisible())
                continue;
            auto* vue = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            const QModelIndexList lignes = vue->model()->match(vue->model()->index(0, 0, vue->rootIndex()),
                                                               Qt::DisplayRole, QStringLiteral("a.csv"));
            if (lignes.isEmpty())
                return;   // the folder is still being read
            taille = lignes.first().siblingAtColumn(1).data().toString();
            date = lignes.first().siblingAtColumn(3).data().toString();
            annuler = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text();
            d->reject();
        }
    });
    minuterie.start(50);
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_EQ(date, QStringLiteral("15/12/2025 10:05"));
    EXPECT_EQ(taille, QStringLiteral("2,0 ko")) << taille.toStdString();
    EXPECT_EQ(annuler.remove(u'&'), QStringLiteral("Annuler"));
    TDataModuleRTF::LibererInstance();
}

}   // namespace
