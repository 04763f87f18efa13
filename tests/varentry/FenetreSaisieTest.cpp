// The quick-entry window driven by a macro script under the offscreen platform: the choice of the
// work file, the amount editor's keys, the variation, the duplicate, "Valider" with the write
// (against a golden file) and the mail hand-off; and a screenshot with the sample file.
#include "tests/varentry/OutilsVarentry.h"

#include "forms/U_FicheBDD_Grille.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"
#include "core/U_KWEMail.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QCheckBox>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class FenetreSaisieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        // The window keeps its placement in the user's registry: a private one per test.
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre")));
        FFenetre.RepertoireFichiers = FDossier.path();
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    void Copier(const QString& fixture, const QString& nom)
    {
        kwetest::WriteFile(Chemin(nom), kwetest::ReadFile(vetest::Fixture(fixture)));
    }

    QTemporaryDir FDossier;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

TEST_F(FenetreSaisieTest, UnSeulFichierOuvertSansDialogueEtTitre)
{
    Copier("fenetre_entree.csv", "variables.csv");
    vetest::ChargerScript(FDossier.path(), {"#FORMSAISIERAPIDEVARIABLESAUTONOME", "BITBTNANNULER CLIQUER"});
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_EQ(FFenetre.Caption(),
              QStringLiteral("Assistant de saisie rapide sur le fichier \"") + Chemin("variables.csv") + u'"');
    EXPECT_EQ(FFenetre.kbmMemTableSR().RecordCount(), 3);
    // "Annuler" writes nothing.
    EXPECT_EQ(kwetest::ReadFile(Chemin("variables.csv")), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
}

TEST_F(FenetreSaisieTest, DeuxFichiersOuvrentLeDialogue)
{
    Copier("fenetre_entree.csv", "a.csv");
    Copier("fenetre_entree.csv", "b.csv");
    bool dialogueVu = false;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                dialogueVu = d->objectName() == QStringLiteral("OpenDialogImport");
                d->reject();
            }
    });
    minuterie.start(50);
    // Cancelling the choice closes the window.
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_TRUE(dialogueVu);
    EXPECT_FALSE(FFenetre.kbmMemTableSR().Active());
}

TEST_F(FenetreSaisieTest, ChargementEchoueOffreUnAutreFichierOuLaSortie)
{
    vetest::EcrireAnsi(Chemin("seul.csv"), {"Code"});
    vetest::ChargerScript(FDossier.path(), {});
    int dialogues = 0;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                ++dialogues;
                d->reject();
            }
    });
    minuterie.start(50);
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_EQ(dialogues, 1);
    EXPECT_EQ(vetest::DernierMessage(), TFichierTravail::MessageMauvaisFormat(1, QString()));
}

// Each step of the script is commented with what it checks; the golden file holds the result.
TEST_F(FenetreSaisieTest, SaisieAuClavierVariationDuplicationPuisValider)
{
    Copier("fenetre_entree.csv", "variables.csv");
    // A recording mail program in place of the desktop's.
    const QString journal = Chemin("xdg-email.log");
    kwetest::WriteFile(Chemin("bin/xdg-email"),
                       QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit 0\n")
                           .arg(journal).toUtf8());
    QFile::setPermissions(Chemin("bin/xdg-email"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(Chemin("bin")) + ":" + path);

    vetest::ChargerScript(FDossier.path(), {
        "#FORMSAISIERAPIDEVARIABLESAUTONOME", "TIMER 0",
        // Rows by name: Aubert, Bernard, Cordier. "5", "7", Enter: 57.
        "DBGRIDVARIABLES TOUCHE 5", "EDITMONNAIESAISI TOUCHE 7", "EDITMONNAIESAISI TOUCHE ENTRER",
        // Bernard: Enter, F12, "100*3", Enter: 300.
        "DBGRIDVARIABLES TOUCHE BAS", "DBGRIDVARIABLES TOUCHE ENTRER", "EDITMONNAIESAISI TOUCHE F12",
        "EDITMONNAIESAISI TOUCHE 1", "EDITMONNAIESAISI TOUCHE 0", "EDITMONNAIESAISI TOUCHE 0",
        "EDITMONNAIESAISI TOUCHE *", "EDITMONNAIESAISI TOUCHE 3", "EDITMONNAIESAISI TOUCHE ENTRER",
        // 10 % on the rates: 1234,5678 becomes 1358,0246, 2 becomes 2,2; empty cells stay empty.
        "DBGRIDVARIABLES TOUCHE BAS", "DBGRIDVARIABLES TOUCHE DROITE",
        "MENUAPPLIQUERVARIATION CLIQUER",
        "#FORMSAISIEVARIATIONAPPLIQUEAUTONOME", "EDITMONNAIEVARIATION SAISIR 10", "BITBTNOK CLIQUER",
        // Cordier's amount is empty (a "$G$" text shows instead): duplicating it empties the column.
        "DBGRIDVARIABLES TOUCHE DROITE", "MENUDUPLIQUERVALEUR CLIQUER", "CONFIRMATION OUI",
        "CHECKBOXENVOIPARMAIL CLIQUER VRAI", "BITBTNVALIDER CLIQUER"});
    EXPECT_EQ(FFenetre.ShowModal(), mrOk);
    qputenv("PATH", path);
    EXPECT_EQ(AnsiToString(kwetest::ReadFile(Chemin("variables.csv"))),
              AnsiToString(kwetest::ReadFile(vetest::Fixture("fenetre_attendu.csv"))));
    const QStringList arguments = QString::fromUtf8(kwetest::ReadFile(journal)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(arguments.contains(QStringLiteral("Saisie des variables"))) << arguments.join(u'|').toStdString();
    EXPECT_TRUE(arguments.contains(Chemin("variables.csv"))) << arguments.join(u'|').toStdString();
}

TEST_F(FenetreSaisieTest, EcritureImpossibleGardeLaFenetreOuverteSansMail)
{
    Copier("fenetre_entree.csv", "variables.csv");
    const QString journal = Chemin("xdg-email.log");
    kwetest::WriteFile(Chemin("bin/xdg-email"),
                       QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit 0\n").arg(journal).toUtf8());
    QFile::setPermissions(Chemin("bin/xdg-email"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(Chemin("bin")) + ":" + path);
    vetest::ChargerScript(FDossier.path(), {});
    bool ouverteApresEchec = false;
    QString message;
    kwetest::TScenarioX scenario(QStringLiteral("ecriture-impossible"), {kwetest::QuandVisible(QStringLiteral("the entry window"), FFenetre, [&] {
        // Once loaded, the work file turns into something that cannot be replaced.
        QFile::remove(Chemin("variables.csv"));
        QDir(FDossier.path()).mkpath("variables.csv/plein");
        FindComponentAs<QCheckBox>(&FFenetre, "CheckBoxEnvoiParMail")->setChecked(true);
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnValider")->click();
        message = vetest::DernierMessage();
        ouverteApresEchec = FFenetre.isVisible();
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnAnnuler")->click();
    })});
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_TRUE(scenario.Reussi());
    qputenv("PATH", path);
    EXPECT_EQ(message, TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le nom désigne un répertoire.")));
    EXPECT_TRUE(ouverteApresEchec);
    EXPECT_TRUE(QFileInfo(Chemin("variables.csv/plein")).isDir());
    EXPECT_FALSE(QFile::exists(journal));   // no mail after a failed write
}

// "Valider" with "Envoi par mail" ticked when the hand-over to a mail program fails (no mail
// program for the desktop, no xdg-email, a mail program that never answers): the file is written,
// then a box says where and that it was not handed to a mail program; the window closes.
struct CasMailEchoue {
    const char* Nom;
    const char* Script;   // the stand-in xdg-email's body; null: none on PATH
    int DelaiMs;
    const char* Cause;
};
KWE_CAS_NOMME(CasMailEchoue, Nom)

class MailEchoueFenetreTest : public FenetreSaisieTest, public ::testing::WithParamInterface<CasMailEchoue> {};

TEST_P(MailEchoueFenetreTest, FichierEcritPuisBoiteQuiLeDit)
{
    const CasMailEchoue& c = GetParam();
    Copier("fenetre_entree.csv", "variables.csv");
    if (c.Script) {
        kwetest::WriteFile(Chemin("bin/xdg-email"), QByteArray("#!/bin/sh\n") + c.Script + "\n");
        QFile::setPermissions(Chemin("bin/xdg-email"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        QDir(FDossier.path()).mkpath("bin");
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(Chemin("bin")));
    const int delai = TKWEMail::DefinirDelaiClientMail(c.DelaiMs);
    // Aubert (the first row by name) gets 5 in "Base", then "Valider" with the mail ticked.
    vetest::ChargerScript(FDossier.path(), {"#FORMSAISIERAPIDEVARIABLESAUTONOME", "TIMER 0", "DBGRIDVARIABLES TOUCHE 5",
                                            "EDITMONNAIESAISI TOUCHE ENTRER", "CHECKBOXENVOIPARMAIL CLIQUER VRAI",
                                            "BITBTNVALIDER CLIQUER"});
    const int resultat = FFenetre.ShowModal();
    TKWEMail::DefinirDelaiClientMail(delai);
    qputenv("PATH", path);
    EXPECT_EQ(resultat, mrOk);
    EXPECT_EQ(vetest::DernierMessage(),
              TFormSaisieRapideVariablesAutonome::MessageMailNonTransmis(Chemin("variables.csv"), QString::fromUtf8(c.Cause))
                  .remove(u'"'));
    EXPECT_TRUE(kwetest::ReadFile(Chemin("variables.csv")).contains("\r\n#000010;Aubert;Paul;30/12/1899;#02;5;;6;;\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, MailEchoueFenetreTest,
    ::testing::Values(CasMailEchoue{"AucunProgrammeDeMessagerie", "exit 3", 120000,
                                    "aucun programme de messagerie n'est configuré sur ce poste"},
                      CasMailEchoue{"SansXdgEmail", nullptr, 120000,
                                    "l'outil qui transmet un message au programme de messagerie (xdg-email) n'est pas "
                                    "installé sur ce poste"},
                      CasMailEchoue{"SansReponse", "exec /bin/sleep 600", 1000, "le programme de messagerie n'a pas répondu en 1 s"}),
    kwetest::NomDuCas());

// Escape and Backspace are not keys a script can send (TOUCHE sends arrows, F keys, space,
// Enter and printable characters): real key events drive them.
TEST_F(FenetreSaisieTest, EchapGardeLaValeurRetourArriereVideLaCellule)
{
    Copier("fenetre_entree.csv", "variables.csv");
    vetest::ChargerScript(FDossier.path(), {});
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    auto* grille = FindComponentAs<QTableView>(&FFenetre, "DBGridVariables");
    auto* editeur = FindComponentAs<QLineEdit>(&FFenetre, "EditMonnaieSaisi");
    ASSERT_TRUE(grille && editeur);
    grille->setFocus();
    TKWEMemTable& t = FFenetre.kbmMemTableSR();
    ASSERT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Aubert"));
    // "9" opens the editor on 9; Escape puts the stored 2000 back.
    QTest::keyClick(grille, Qt::Key_9);
    ASSERT_TRUE(editeur->isVisible());
    EXPECT_EQ(editeur->text(), QStringLiteral("9"));
    QTest::keyClick(editeur, Qt::Key_Escape);
    EXPECT_FALSE(editeur->isVisible());
    EXPECT_EQ(t.FieldByName("100_1")->AsCurrency(), Currency(2000));
    // Backspace opens it empty; Enter empties the cell.
    QTest::keyClick(grille, Qt::Key_Backspace);
    ASSERT_TRUE(editeur->isVisible());
    EXPECT_TRUE(editeur->text().isEmpty());
    QTest::keyClick(editeur, Qt::Key_Return);
    EXPECT_TRUE(t.FieldByName("100_1")->IsNull());
    FFenetre.hide();
}

// A click on the "Code sal." title sorts the employees by code and puts that column in bold; the
// variables grid never adds a row, neither by Down on the last row nor by Tab on the last cell.
TEST_F(FenetreSaisieTest, TriParTitreEtAucuneLigneAjoutee)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(QStringLiteral(KWE_SOURCE_DIR "/app/exemple/variables.csv")));
    vetest::ChargerScript(FDossier.path(), {});
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    auto* activites = FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridActivites");
    auto* variables = FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridVariables");
    ASSERT_TRUE(activites && variables);
    TKWEMemTable& t = FFenetre.kbmMemTableSR();
    ASSERT_EQ(t.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Dupré"));

    const QRect titre = activites->CellRect(3, 0);   // indicator, Nom, Prénom, Code sal.
    ASSERT_FALSE(titre.isEmpty());
    QPoint local;
    QWidget* cible = activites->WidgetEn(titre.center(), local);
    ASSERT_TRUE(cible);
    QTest::mouseClick(cible, Qt::LeftButton, Qt::NoModifier, local);
    EXPECT_EQ(t.IndexName(), QStringLiteral("SAL_CODE_NOM"));
    t.First();
    EXPECT_EQ(t.FieldByName("SAL_CODE")->AsString(), QStringLiteral("000045"));
    EXPECT_TRUE(activites->Columns()[2]->Font().bold());
    EXPECT_TRUE(activites->Columns()[2]->Title().Font().bold());
    EXPECT_FALSE(activites->Columns()[0]->Font().bold());
    EXPECT_FALSE(activites->Columns()[1]->Title().Font().bold());

    variables->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(variables, Qt::Key_Down);
    EXPECT_EQ(t.FieldByName("SAL_CODE")->AsString(), QStringLiteral("000231"));
    QTest::keyClick(variables, Qt::Key_End);
    QTest::keyClick(variables, Qt::Key_Tab);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.FieldByName("SAL_CODE")->AsString(), QStringLiteral("000231"));
    FFenetre.hide();
}

TEST(VariationTest, PourcentageArrondiAuDixMilliemePair)
{
    struct Cas { int64_t montant; int type; int64_t valeur; int64_t attendu; };
    const Cas cas[] = {
        {12345678, 1, 100000, 13580246},   // 1234,5678 + 10 % = 1358,02458 -> 1358,0246
        {10000, 1, 50, 10000},             // 1 + 0,005 % = 1,00005: a tie, to the even 1,0000
        {30000, 1, 50, 30002},             // 3 + 0,005 % = 3,00015: a tie, to the even 3,0002
        {-12345678, 1, 100000, -13580246},
        {12345678, 0, 15000, 12360678},    // amount: exact sum
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TFormSaisieRapideVariablesAutonome::Varier(Currency::FromRaw(c.montant), c.type,
                                                             Currency::FromRaw(c.valeur)).Raw(), c.attendu)
            << c.montant;
}

TEST_F(FenetreSaisieTest, CaptureAvecLeFichierExemple)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(QStringLiteral(KWE_SOURCE_DIR "/app/exemple/variables.csv")));
    vetest::ChargerScript(FDossier.path(), {});
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    QTest::qWait(100);
    const QString image = QDir(kwetest::OutputDir()).filePath(QStringLiteral("saisie_variables.png"));
    ASSERT_TRUE(FFenetre.grab().save(image));
    EXPECT_EQ(FFenetre.kbmMemTableSR().RecordCount(), 4);
    FFenetre.hide();
}

}   // namespace
