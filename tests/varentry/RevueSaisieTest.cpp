// The entry dialogs and the quick-entry window on points a user meets at the keyboard: the two
// lines of the footer label (whatever key breaks the line, and on paste), Escape as the dialogs'
// cancel key, the establishment column of the employees grid, and the titles handed to the
// printout when an amount element starts with "0".
#include "tests/varentry/OutilsVarentry.h"

#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_FicheBDD_Previsu.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs Action once the dialog is shown (modal loops included), then lets the test go on.
void QuandVisible(QWidget& Dialogue, std::function<void()> Action)
{
    auto* minuterie = new QTimer(&Dialogue);
    QObject::connect(minuterie, &QTimer::timeout, &Dialogue, [&Dialogue, minuterie, Action] {
        if (!Dialogue.isVisible() || !QTest::qWaitForWindowActive(&Dialogue))
            return;
        minuterie->stop();
        minuterie->deleteLater();
        Action();
    });
    minuterie->start(20);
}

// The footer label takes two lines at most, whether they are broken with Enter or Shift+Enter,
// typed or pasted; a complementary label takes any number; ";" never enters.
TEST(RevueLibelleTest, DeuxLignesAuPlusPourLePiedDeBulletin)
{
    vetest::ChargerScript(kwetest::OutputDir(), {});
    TFormSaisieRapideLibPiedBulletinAutonome dialogue;
    auto* memo = FindComponentAs<QPlainTextEdit>(&dialogue, "MemoLibPiedBul");
    auto* ok = FindComponentAs<QPushButton>(&dialogue, "BitBtnOk");
    ASSERT_TRUE(memo && ok);

    struct Cas { const char* nom; bool pied; QString attendu; };
    const Cas cas[] = {
        {"pied", true, QStringLiteral("a\r\nbcd")},
        {"complementaire", false, QStringLiteral("a\r\nb\r\nc\r\nd")},
    };
    for (const Cas& c : cas) {
        dialogue.LibPiedBul.clear();
        dialogue.EstLibPiedBul = c.pied;
        QuandVisible(dialogue, [&] {
            QTest::keyClick(memo, Qt::Key_A);
            QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClick(memo, Qt::Key_B);
            QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClick(memo, Qt::Key_Semicolon);
            QTest::keyClick(memo, Qt::Key_C);
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClick(memo, Qt::Key_D);
            ok->click();
        });
        EXPECT_EQ(dialogue.ShowModal(), mrOk) << c.nom;
        EXPECT_EQ(dialogue.LibPiedBul, c.attendu) << c.nom;
    }

    // A pasted text of three lines: its third line joins the second one.
    dialogue.LibPiedBul.clear();
    dialogue.EstLibPiedBul = true;
    QuandVisible(dialogue, [&] {
        QApplication::clipboard()->setText(QStringLiteral("un\r\ndeux;\ntrois"));
        memo->paste();
        ok->click();
    });
    EXPECT_EQ(dialogue.ShowModal(), mrOk);
    EXPECT_EQ(dialogue.LibPiedBul, QStringLiteral("un\r\ndeux trois"));
}

// "Annuler" is the cancel button of both dialogs: Escape closes them with Cancel, wherever the
// focus is; the variation dialog opens again on "Pourcentage" and 0.
TEST(RevueDialoguesTest, EchapAnnuleEtLaVariationRepartDuPourcentageZero)
{
    vetest::ChargerScript(kwetest::OutputDir(), {});
    TFormSaisieVariationAppliqueAutonome variation;
    auto* montant = FindComponentAs<QRadioButton>(&variation, "RadioGroupTypeValeur0");
    auto* pourcentage = FindComponentAs<QRadioButton>(&variation, "RadioGroupTypeValeur1");
    auto* valeur = FindComponentAs<QLineEdit>(&variation, "EditMonnaieVariation");
    auto* groupe = FindComponentAs<QGroupBox>(&variation, "GroupBoxVariation");
    ASSERT_TRUE(montant && pourcentage && valeur && groupe);

    bool fermeParEchap = false;
    QuandVisible(variation, [&] {
        QTest::mouseClick(montant, Qt::LeftButton);
        EXPECT_EQ(groupe->title(), QStringLiteral("Montant"));
        valeur->setFocus();
        QTest::keyClick(valeur, Qt::Key_5);
        QTest::keyClick(valeur, Qt::Key_Escape);
        fermeParEchap = !variation.isVisible();
        if (!fermeParEchap)
            variation.close();
    });
    EXPECT_EQ(variation.ShowModal(), mrCancel);
    EXPECT_TRUE(fermeParEchap);

    bool pourcentageCoche = false;
    QString texteValeur, titreGroupe;
    QuandVisible(variation, [&] {
        pourcentageCoche = pourcentage->isChecked();
        texteValeur = valeur->text();
        titreGroupe = groupe->title();
        QTest::keyClick(valeur, Qt::Key_Return);   // the default button
    });
    EXPECT_EQ(variation.ShowModal(), mrOk);
    EXPECT_TRUE(pourcentageCoche);
    EXPECT_EQ(titreGroupe, QStringLiteral("Pourcentage"));
    EXPECT_EQ(Currency::FromRaw(0).Raw(), variation.ValeurApplique().Raw()) << texteValeur.toStdString();
    EXPECT_EQ(variation.TypeVariation(), 1);

    TFormSaisieRapideLibPiedBulletinAutonome libelle;
    libelle.LibPiedBul = QStringLiteral("Garde");
    auto* ok = FindComponentAs<QPushButton>(&libelle, "BitBtnOk");
    fermeParEchap = false;
    QuandVisible(libelle, [&] {
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Escape);
        fermeParEchap = !libelle.isVisible();
        if (!fermeParEchap)
            libelle.close();
    });
    EXPECT_EQ(libelle.ShowModal(), mrCancel);
    EXPECT_TRUE(fermeParEchap);
    EXPECT_EQ(libelle.LibPiedBul, QStringLiteral("Garde"));
}

class RevueFenetreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(QDir(FDossier.path()).filePath("registre")));
        FFenetre.RepertoireFichiers = FDossier.path();
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
        vetest::ChargerScript(FDossier.path(), {});
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }

    QTemporaryDir FDossier;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

// In establishment mode the employees grid gets "Code étab.", a quarter wider than its default
// width, and the employees panel grows by that width; in plain mode the panel keeps its 329.
TEST_F(RevueFenetreTest, ColonneEtablissementElargieEtPanneauAgrandi)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("etab_entree.csv")));
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    auto* activites = FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridActivites");
    auto* panneau = FindComponentAs<QWidget>(&FFenetre, "PanelGauche");
    ASSERT_TRUE(activites && panneau);
    ASSERT_EQ(activites->Columns().Count(), 4);
    TColumn* etab = activites->Columns()[3];
    EXPECT_EQ(etab->FieldName(), QStringLiteral("ETA_CODE"));
    EXPECT_EQ(etab->Title().Caption(), QStringLiteral("Code étab."));
    // The default width of such a column, from a column left at its default.
    TColumn* temoin = activites->Columns().Add();
    temoin->SetFieldName(QStringLiteral("ETA_CODE"));
    temoin->Title().SetCaption(QStringLiteral("Code étab."));
    const int defaut = temoin->Width();
    activites->Columns().Delete(4);
    EXPECT_EQ(etab->Width(), qRound(defaut * 1.25));
    EXPECT_EQ(panneau->width(), 329 + etab->Width());
    FFenetre.hide();
}

// The printout's titles are those of the amount columns it prints: an amount element "01" is
// printed and titled like the others.
TEST_F(RevueFenetreTest, TitresImprimesDesColonnesMontant)
{
    vetest::EcrireAnsi(Chemin("variables.csv"),
                       {QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);110_01(Acompte);"
                                       "120_0(Libellé);0_0T(Pied);130_3(Prime);"),
                        QStringLiteral("#1;Nom;Prénom;0;#01;10;20;texte;pied;30;")});
    bool previsualise = false;
    EnregistrerOuvrirPrevisuFiche([&](TFicheBDD&) -> TFicheMacro* {
        previsualise = true;
        return nullptr;
    });
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    FFenetre.Imprimer();
    EnregistrerOuvrirPrevisuFiche(nullptr);
    EXPECT_TRUE(previsualise);
    EXPECT_EQ(FEdition.ListeCol, (QStringList{"Base", "Acompte", "Prime"}));
    EXPECT_EQ(FEdition.ListeChp, (QStringList{"100_1", "110_01", "130_3"}));
    TKWEMemTable& es = FEdition.kbmMemTableES();
    es.First();
    EXPECT_EQ(es.FieldByName("COL_2")->AsString().trimmed(), QStringLiteral("20,00"));
    EXPECT_EQ(es.FieldByName("COL_3")->AsString().trimmed(), QStringLiteral("30,00"));
    FFenetre.hide();
}

// F7 copies the cell to the same column of the next row; a double click on the footer label
// opens the editor on the cell's text with its caption and the two-line rule, and OK writes the
// label back into the cell.
TEST_F(RevueFenetreTest, F7EtDoubleClicSurLePied)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    auto* grille = FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridVariables");
    ASSERT_TRUE(grille);
    grille->setFocus();
    TKWEMemTable& t = FFenetre.kbmMemTableSR();
    ASSERT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Aubert"));
    QTest::keyClick(grille, Qt::Key_F7);   // Aubert's 2000 to Bernard
    EXPECT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Bernard"));
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(2000));

    // Bernard's footer label, the fourth variable column.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grille, Qt::Key_Right);
    ASSERT_EQ(grille->SelectedField()->FieldName(), QStringLiteral("0_0T"));
    QString titre, texte;
    bool pied = false;
    QuandVisible(FLibelle, [&] {
        titre = FLibelle.Caption();
        pied = FLibelle.EstLibPiedBul;
        auto* memo = FindComponentAs<QPlainTextEdit>(&FLibelle, "MemoLibPiedBul");
        texte = memo->toPlainText();
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Return);   // a third line: refused
        QTest::keyClick(memo, Qt::Key_X);
        FindComponentAs<QPushButton>(&FLibelle, "BitBtnOk")->click();
    });
    const QRect cellule = grille->CellRect(grille->Col(), grille->Row());
    QPoint local;
    QWidget* cible = grille->WidgetEn(cellule.center(), local);
    ASSERT_TRUE(cible);
    QTest::mouseDClick(cible, Qt::LeftButton, Qt::NoModifier, local);
    EXPECT_EQ(titre, QStringLiteral("Saisie rapide du libellé de pied de bulletin"));
    EXPECT_TRUE(pied);
    EXPECT_EQ(texte, QStringLiteral("Ligne un\nLigne deux"));
    EXPECT_EQ(t.FieldByName("0_0T")->AsString(), QStringLiteral("Ligne un\r\nLigne deuxx"));
    EXPECT_EQ(t.State(), dsBrowse);
    FFenetre.hide();
}

}   // namespace
