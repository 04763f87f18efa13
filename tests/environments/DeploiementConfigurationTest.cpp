// The configuration window's deploy and undeploy buttons (typed OUI, saving) and its two
// default-parameters buttons (every environment exported to the commons folder and taken back),
// offscreen on private settings hives.
#include "environments/F_Configuration.h"
#include "environments/F_ConfigurationConfirmation.h"

#include "common/U_Programme.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/U_KWEForm.h"
#include "forms/mdBUTTONS.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/environments/RepondeurConfirmationDeploiement.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

// Drives the configuration window with real mouse clicks and checks what reaches the settings and
// the commons folder. The fixture writes numbered environments straight into the settings; a test
// then shows the window over them, presses a button and reads the matching Repertoires sections
// back. Environments and the default one are written before the window is constructed, because the
// tests expect it to open on them. Message boxes and the confirmation dialog are answered during
// the click itself, so their responder has to be alive before the button is pressed. Two
// parameterised suites reuse the fixture for the typed confirmation word and for the zoom buttons.
class DeploiementConfiguration : public BancEnvironnementsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the paths below are built on the Dossier() inherited
        // from it.
        BancEnvironnementsTest::SetUp();
        // The executable name is kept outside the fixture, so each test declares it again instead
        // of depending on an earlier one.
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
        ASSERT_TRUE(QDir().mkpath(RepCommunDeploiement()));
        // Folders already filled: saving has nothing to prepare.
        kwetest::WriteFile(RepCommunDeploiement() + QStringLiteral("/Base/prod_commun.mdb"), "x");
    }
    // Joined with forward slashes. Several tests compare whole messages containing this string, so
    // changing its form changes the expected texts too.
    QString RepCommunDeploiement() const { return Dossier() + QStringLiteral("/Partage/Commun"); }
    // Saves through TConfigRep, deriving some values from the number so that a failed comparison
    // tells which environment was read: number 2 gives D:\Env2\Donnees.
    void EcrireEnvironnementDeploiement(int Numero, const QString& Libelle) const
    {
        TConfigRep c;
        c.NumConfig = Numero;
        c.Libelle = Libelle;
        const QString n = QString::number(Numero);
        c.WinProgramme = Dossier();
        // Each environment shares this commons folder, so export and recovery meet on the same
        // file whichever environment is current.
        c.WinCommun = RepCommunDeploiement();
        c.WinCompta = QStringLiteral("D:\\Env") + n + QStringLiteral("\\Donnees");
        c.WinTransfert = QStringLiteral("10.0.0.") + n + QStringLiteral(":21");
        c.Enregistrer(true, true);
    }
    // Returns void because gtest's ASSERT macros require it. A failure here is recorded and leaves
    // this helper, while the calling test goes on.
    static void MontrerFenetreDeploiement(TFormConfiguration& Fiche)
    {
        Fiche.show();
        Fiche.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Fiche));
    }
};

// A row with Enregistre false must leave both the stored values and the window's edit state as
// they were before the dialog.
struct CasDeploiementConfiguration {
    const char* Nom;
    const char* Frappe;   // typed into the "Confirmer" dialog
    bool Enregistre;      // the changed label and field are written
};
KWE_CAS_NOMME(CasDeploiementConfiguration, Nom)

class DeployerConfiguration : public DeploiementConfiguration,
                              public ::testing::WithParamInterface<CasDeploiementConfiguration> {};

// Leaves unsaved edits in the window, presses deploy and answers with the row's word. After "oui"
// the stored label goes from Env 1 to Env Un; after "no" it stays Env 1.
TEST_P(DeployerConfiguration, LeDeploiementEnregistreApresOUISeulement)
{
    const CasDeploiementConfiguration& cas = GetParam();
    EcrireEnvironnementDeploiement(0, QStringLiteral("Env 0"));
    EcrireEnvironnementDeploiement(1, QStringLiteral("Env 1"));
    // The default is 0 while the test edits 1, so saving to the default environment instead of the
    // selected one would fail the "oui" row.
    DefinirEnvironnementParDefaut(0);
    TFormConfiguration fiche;
    MontrerFenetreDeploiement(fiche);
    fiche.ComboBoxEnvironnement->setCurrentIndex(1);
    // The deploy button belongs to the configuration program of the production.
    fiche.AppliEnvEnCours = taeKWEConfigProd;
    // Called after both the selection and the program type have changed; the button visibility
    // asserted next is read from this refreshed state.
    fiche.AfficherConfig();
    ASSERT_TRUE(fiche.BitBtnDeployer->isVisible());
    ASSERT_FALSE(fiche.BitBtnDesactiverDeploiement->isVisible());
    // Edit mode comes before the field changes, and both come before the deploy click, which
    // therefore has something unsaved to write.
    QTest::mouseClick(fiche.BitBtnModifier, Qt::LeftButton);
    // setEditText replaces the text without moving the current index, so this renames environment
    // 1 rather than selecting another.
    fiche.ComboBoxEnvironnement->setEditText(QStringLiteral("Env Un"));
    fiche.EditRepCompta->setText(QStringLiteral("D:\\Env1\\Compta"));
    {
        // Here only to prove that no ordinary message box appears: its list must still be empty
        // after the click.
        kwetest::RepondeurBoites boites;
        TRepondeurConfirmationDeploiement repondeur{QString::fromUtf8(cas.Frappe)};
        QTest::mouseClick(fiche.BitBtnDeployer, Qt::LeftButton);
        EXPECT_EQ(boites.Messages, QStringList());
        ASSERT_TRUE(repondeur.Ouvert);
        EXPECT_TRUE(repondeur.Message.startsWith(QStringLiteral("Vous vous apprêtez à déployer cet environnement")));
    }
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires1"), QStringLiteral("Libelle")),
              cas.Enregistre ? QStringLiteral("Env Un") : QStringLiteral("Env 1"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires1"), QStringLiteral("WinCompta")),
              cas.Enregistre ? QStringLiteral("D:\\Env1\\Compta") : QStringLiteral("D:\\Env1\\Donnees"));
    // The flag and the Valider button move in opposite directions. Saving sets the flag and
    // disables Valider; a refusal leaves the flag false and Valider enabled, so the edit is still
    // pending.
    EXPECT_EQ(fiche.ConfigRep.ConfigRecupereeDepuisGI, cas.Enregistre);
    EXPECT_EQ(fiche.BitBtnValider->isEnabled(), !cas.Enregistre);
}

// Lower-case "oui" is enough because the confirmation field turns it into OUI; "no" becomes NO,
// which does not enable the confirm button.
INSTANTIATE_TEST_SUITE_P(Cas, DeployerConfiguration,
                         ::testing::Values(CasDeploiementConfiguration{"OUI_deploie", "oui", true},
                                           CasDeploiementConfiguration{"NO_annule", "no", false}),
                         kwetest::NomDuCas());

// Exports three environments, alters the settings, then tries recovery twice: refused first,
// accepted second. The refusal has to come first, as it needs the altered settings still in place.
TEST_F(DeploiementConfiguration, DefinirPuisReprendreLeParametrageParDefaut)
{
    EcrireEnvironnementDeploiement(0, QStringLiteral("Env 0"));
    EcrireEnvironnementDeploiement(1, QStringLiteral("Env 1"));
    EcrireEnvironnementDeploiement(2, QStringLiteral("Env 2"));
    DefinirEnvironnementParDefaut(1);
    TFormConfiguration fiche;
    MontrerFenetreDeploiement(fiche);
    // Widgets on a tab page that is not current are hidden, so the page is selected before its
    // buttons are clicked.
    fiche.PageControl->setCurrentWidget(fiche.TabSheetPreferences);
    ASSERT_TRUE(fiche.BitBtnDefinirParamDefaut->isVisible());
    {
        kwetest::RepondeurBoites repondeur;
        QTest::mouseClick(fiche.BitBtnDefinirParamDefaut, Qt::LeftButton);
        EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Enregistrement terminé dans le répertoire \"%1\".")
                                                      .arg(RepCommunDeploiement())});
    }
    const QString fichier = RepCommunDeploiement() + QStringLiteral("/Configuration_repertoires.cfg");
    ASSERT_TRUE(QFile::exists(fichier));

    // Another workstation: its own environments are replaced by those of the file.
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Autre poste")}});
    // Section 2 is altered and section 3 added after the export. Recovery must restore the first
    // and remove the second, which shows that it replaces the settings and does not merge into
    // them.
    EcrireEnvironnementDeploiement(3, QStringLiteral("En trop"));
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        QTest::mouseClick(fiche.BitBtnReprendreParamDefaut, Qt::LeftButton);
        ASSERT_EQ(repondeur.Messages.size(), 1);
        // The message joins folder and file name with a backslash, while the folder part keeps its
        // forward slashes.
        EXPECT_EQ(repondeur.Messages[0],
                  QStringLiteral("Attention cette manipulation va remplacer les configurations existantes par celles qui ont été "
                                 "définies par défaut dans le fichier \"%1\\Configuration_repertoires.cfg\"\r\nVoulez-vous "
                                 "continuer ?")
                      .arg(RepCommunDeploiement()));
    }
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires2"), QStringLiteral("Libelle")), QStringLiteral("Autre poste"));
    // Fixes the starting point for the last check of the test: refusing leaves the page alone,
    // accepting moves to the production page.
    ASSERT_EQ(fiche.PageControl->currentWidget(), fiche.TabSheetPreferences);
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        QTest::mouseClick(fiche.BitBtnReprendreParamDefaut, Qt::LeftButton);
        // Two boxes in order: the question answered with "Oui", then the announcement of the end.
        ASSERT_EQ(repondeur.Messages.size(), 2);
        EXPECT_EQ(repondeur.Messages[1], QStringLiteral("Récupération terminée."));
    }
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires2"), QStringLiteral("Libelle")), QStringLiteral("Env 2"));
    // A second field is read to show that the section came back whole and not just its label.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires2"), QStringLiteral("WinTransfert")), QStringLiteral("10.0.0.2:21"));
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires3")));
    // Environments 0, 1 and 2 are listed in the window that was already open, so recovery also
    // refreshes its list. Environment 1, the default, is the one shown.
    ASSERT_EQ(fiche.ComboBoxEnvironnement->count(), 3);
    EXPECT_EQ(fiche.ComboBoxEnvironnement->currentText(), QStringLiteral("Env 1"));
    EXPECT_EQ(fiche.LabelNumero->text(), QStringLiteral("N°: 1"));
    EXPECT_EQ(fiche.PageControl->currentWidget(), fiche.TabSheetProduction);
}

// SetUp creates the commons folder but not the file. The question is still asked first, and the
// missing file is reported only after "Oui".
TEST_F(DeploiementConfiguration, ReprendreSansFichierLeSignale)
{
    EcrireEnvironnementDeploiement(0, QStringLiteral("Env 0"));
    DefinirEnvironnementParDefaut(0);
    TFormConfiguration fiche;
    MontrerFenetreDeploiement(fiche);
    fiche.PageControl->setCurrentWidget(fiche.TabSheetPreferences);
    kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
    QTest::mouseClick(fiche.BitBtnReprendreParamDefaut, Qt::LeftButton);
    ASSERT_EQ(repondeur.Messages.size(), 2);
    EXPECT_EQ(repondeur.Messages[1],
              QStringLiteral("Fichier introuvable ! \n") + RepCommunDeploiement() + QStringLiteral("\\Configuration_repertoires.cfg"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires0"), QStringLiteral("Libelle")), QStringLiteral("Env 0"));
}

// A file edited by hand with one line that cannot be written back ("Prod;2024" as a label gives
// 29 fields): the workstation keeps every environment it had and the error names the line;
// nothing is announced as recovered.
TEST_F(DeploiementConfiguration, ReprendreUnFichierAvecUneLigneIlisibleNeChangeRien)
{
    EcrireEnvironnementDeploiement(0, QStringLiteral("Env 0"));
    EcrireEnvironnementDeploiement(1, QStringLiteral("Env 1"));
    DefinirEnvironnementParDefaut(0);
    TFormConfiguration fiche;
    MontrerFenetreDeploiement(fiche);
    fiche.PageControl->setCurrentWidget(fiche.TabSheetPreferences);
    {
        kwetest::RepondeurBoites repondeur;
        QTest::mouseClick(fiche.BitBtnDefinirParamDefaut, Qt::LeftButton);
    }
    const QString fichier = RepCommunDeploiement() + QStringLiteral("/Configuration_repertoires.cfg");
    QByteArray contenu = kwetest::ReadFile(fichier);
    ASSERT_FALSE(contenu.isEmpty());
    // The semicolon inside the label splits it over fields 21 and 22, which brings the line to 29
    // fields instead of 28. Its number, 5, matches no existing environment, so a partial recovery
    // would show up as a new section.
    contenu += "5;/e;;/c;/d;/p;;/e;/i;/t;;/r;FALSE;;;;;;;;Prod;2024;;;FALSE;0;;FALSE;FALSE\r\n";
    kwetest::WriteFile(fichier, contenu);
    // The added line ends with a newline, so counting newlines gives its 1-based number: 3 when
    // two lines stand before it.
    const int lignes = int(contenu.count('\n'));

    // This workstation's own environments, which the file does not hold.
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Autre poste")}});
    EcrireEnvironnementDeploiement(3, QStringLiteral("En trop"));
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        QTest::mouseClick(fiche.BitBtnReprendreParamDefaut, Qt::LeftButton);
        ASSERT_EQ(repondeur.Messages.size(), 2);
        EXPECT_EQ(repondeur.Messages[1], QStringLiteral("La ligne %1 du fichier \"%2\" ne décrit pas un environnement valide : "
                                                        "aucun environnement n'a été modifié.")
                                             .arg(lignes)
                                             .arg(fichier));
        // Index 1 is the second box, the one after the question.
        EXPECT_EQ(repondeur.Icones.value(1), QMessageBox::Critical);
    }
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires0"), QStringLiteral("Libelle")), QStringLiteral("Env 0"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires1"), QStringLiteral("Libelle")), QStringLiteral("Env 1"));
    // Sections 2 and 3 are the telling ones. The file's valid lines do not mention them, so a
    // recovery that started before checking each line would have removed them.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires2"), QStringLiteral("Libelle")), QStringLiteral("Autre poste"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires3"), QStringLiteral("Libelle")), QStringLiteral("En trop"));
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires5")));
}

TEST_F(DeploiementConfiguration, DefinirDansUnDossierImpossibleNAnnoncePasLaFin)
{
    EcrireEnvironnementDeploiement(0, QStringLiteral("Env 0"));
    DefinirEnvironnementParDefaut(0);
    TFormConfiguration fiche;
    MontrerFenetreDeploiement(fiche);
    // The commons folder cannot take the file: a folder stands where the file goes.
    ASSERT_TRUE(QDir().mkpath(RepCommunDeploiement() + QStringLiteral("/Configuration_repertoires.cfg")));
    fiche.PageControl->setCurrentWidget(fiche.TabSheetPreferences);
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(fiche.BitBtnDefinirParamDefaut, Qt::LeftButton);
    ASSERT_EQ(repondeur.Messages.size(), 1);
    // The error's wording is left open; what counts is that success is not announced and that the
    // box is critical.
    EXPECT_FALSE(repondeur.Messages[0].startsWith(QStringLiteral("Enregistrement terminé")));
    EXPECT_EQ(repondeur.Icones.value(0), QMessageBox::Critical);
}

// Etape is the position after stopping at both ends of the table, not the plain sum of the clicks.
// Step 0 is 100 %.
struct CasZoomConfiguration {
    const char* Nom;
    const char* Boutons;   // clicked in order: + zoom in, - zoom out, = back to 100 %
    int Etape;             // index of the zoom step reached
};
KWE_CAS_NOMME(CasZoomConfiguration, Nom)

class ZoomConfiguration : public DeploiementConfiguration, public ::testing::WithParamInterface<CasZoomConfiguration> {};

TEST_P(ZoomConfiguration, LesBoutonsChangentLeZoomEtLaLargeur)
{
    const CasZoomConfiguration& cas = GetParam();
    EcrireEnvironnementDeploiement(0, QStringLiteral("Env 0"));
    DefinirEnvironnementParDefaut(0);
    TFormConfiguration fiche;
    MontrerFenetreDeploiement(fiche);
    fiche.PageControl->setCurrentWidget(fiche.TabSheetPreferences);
    ASSERT_TRUE(fiche.BitBtnZoomer->isVisible());
    // Walks the string up to its terminating zero, so an empty one clicks nothing. A character
    // other than + or - presses the 100 % button.
    for (const char* b = cas.Boutons; *b; ++b)
        QTest::mouseClick(*b == '+' ? fiche.BitBtnZoomer : *b == '-' ? fiche.BitBtnDeZoomer : fiche.BitBtnZoom100, Qt::LeftButton);
    const TValeurZoom attendu = KWEZoom::Table()[size_t(cas.Etape)];
    EXPECT_EQ(KWEZoom::ObtenirZoomEnCours().Texte, attendu.Texte);
    EXPECT_EQ(fiche.LabelZoom->text(), QStringLiteral("(") + attendu.Texte + QStringLiteral(" %)"));
    // 560 at that zoom, or the narrowest the laid-out window allows.
    if (*cas.Boutons)
        EXPECT_EQ(fiche.width(), std::max(int(std::lround(560 * fiche.RecupererZoom())), fiche.minimumWidth()));
}

// Five "+" end at step 3, the last one, so the two extra clicks have no effect; "-" at step 0 has
// none either. "++-" goes 1, 2, 1.
INSTANTIATE_TEST_SUITE_P(Cas, ZoomConfiguration,
                         ::testing::Values(CasZoomConfiguration{"aucun", "", 0}, CasZoomConfiguration{"plus", "+", 1},
                                           CasZoomConfiguration{"plus_plus_moins", "++-", 1},
                                           CasZoomConfiguration{"au_dela_du_dernier", "+++++", 3},
                                           CasZoomConfiguration{"moins_au_premier", "-", 0},
                                           CasZoomConfiguration{"retour_a_100", "++=", 0}),
                         kwetest::NomDuCas());
