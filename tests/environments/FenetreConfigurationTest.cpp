// The "Gestion des environnements" window, offscreen, on private settings hives: what showing it
// makes of an empty store or of a store without a current environment, the data root typed by
// the user rewriting the other folders, and the rules of the kind of application.
#include "environments/F_Configuration.h"
#include "environments/F_ConfirmationCopieRepConfig.h"

#include "common/U_Programme.h"
#include "core/U_KWEParametre.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/mdBUTTONS.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

// Drives the environments window as a user would, with clicks and keys, then compares its fields
// with the settings store and the boxes shown. A test writes the sections and declares the program
// name before it makes the window, since both decide what the window shows and which controls are
// open. The window must be active before keys are sent, which MontrerFenetre waits for. A modal
// box holds up the code that caused it, so its answer is prepared beforehand, by a responder or by
// a timer that runs in the box's own event loop.
class FenetreConfiguration : public BancEnvironnementsTest {
protected:
    // Stores one numbered environment. The commons path must end in a six-letter folder name such
    // as "Commun", because the accounting folder is built from it; an empty Paie leaves the
    // payroll folder unset.
    static void EcrireEnvironnementFenetre(int Numero, const QString& Libelle, const QString& Commun, const QString& Paie)
    {
        TConfigRep c;
        c.NumConfig = Numero;
        c.Libelle = Libelle;
        c.WinProgramme = QStringLiteral("/opt/kwe");
        c.WinCommun = Commun;
        // Cuts the last six characters and puts the accounting folder beside the commons:
        // "D:\DATA\Commun" becomes "D:\DATA\" and then "D:\DATA\Donnees". Either kind of separator
        // is kept as it was.
        c.WinCompta = Commun.left(Commun.size() - 6) + QStringLiteral("Donnees");
        c.WinPaie = Paie;
        c.Enregistrer(true, true);
    }
    // Returns nothing because ASSERT_TRUE needs a void function. A failed wait leaves this helper
    // only, and the calling test goes on.
    static void MontrerFenetre(TFormConfiguration& Fiche)
    {
        Fiche.show();
        Fiche.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Fiche));
    }
};

TEST_F(FenetreConfiguration, UnMagasinVideCreeLEnvironnementZeroDefaut)
{
    // Checked first, so that the section found afterwards can only come from the window.
    ASSERT_FALSE(SectionExiste(QStringLiteral("Repertoires0")));
    TFormConfiguration fiche;
    MontrerFenetre(fiche);
    EXPECT_TRUE(SectionExiste(QStringLiteral("Repertoires0")));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires0"), QStringLiteral("Libelle")), QStringLiteral("Défaut"));
    ASSERT_EQ(fiche.ComboBoxEnvironnement->count(), 1);
    EXPECT_EQ(fiche.ComboBoxEnvironnement->currentIndex(), 0);
    EXPECT_EQ(fiche.ComboBoxEnvironnement->currentText(), QStringLiteral("Défaut"));
    EXPECT_EQ(fiche.LabelNumero->text(), QStringLiteral("N°: 0"));
    // The default environment is already stored, so nothing is waiting to be validated.
    EXPECT_FALSE(fiche.BitBtnValider->isEnabled());
    // Lets the event loop run briefly so that pending painting is done before the picture is
    // taken.
    QTest::qWait(50);
    // The picture is there to be looked at; the test does not depend on whether it is saved.
    fiche.grab().save(kwetest::OutputDir() + QStringLiteral("/FenetreConfiguration_magasin_vide.png"));
}

TEST_F(FenetreConfiguration, SansEnvironnementCourantLeZeroDevientCourantAvecConfig)
{
    EcrireEnvironnementFenetre(0, QStringLiteral("Production"), QStringLiteral("D:\\DATA\\Commun"), QString());
    // The two conditions of this case: no section without a number, and no "/CONFIG:" parameter to
    // name an environment.
    ASSERT_FALSE(SectionExiste(QStringLiteral("Repertoires")));
    ASSERT_FALSE(KWEParametre::Existe(QStringLiteral("/CONFIG:")));
    TFormConfiguration fiche;
    MontrerFenetre(fiche);
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("Libelle")), QStringLiteral("Production"));
    // The choice goes into the process's parameter string as well as into the store, so later code
    // that reads the parameters sees environment 0.
    EXPECT_TRUE(KWEParametre::ObtenirChaineComplete().contains(QStringLiteral("/CONFIG:0")))
        << KWEParametre::ObtenirChaineComplete().toStdString();
    EXPECT_EQ(fiche.ComboBoxEnvironnement->currentText(), QStringLiteral("Production"));
    EXPECT_EQ(fiche.EditRepCommuns->text(), QStringLiteral("D:\\DATA\\Commun"));
    // The helper stores no root: the window derives it from the commons folder by taking off the
    // last part, and keeps the final separator.
    EXPECT_EQ(fiche.EditRepRacineDonnees->text(), QStringLiteral("D:\\DATA\\"));
}

// One change of data root: the stored commons folder, the root typed, the answer given and the two
// folders expected. The texts are literals, so the pointers stay valid for as long as the test
// framework keeps the cases.
struct CasRacineFenetreConfiguration {
    const char* Nom;
    const char* Commun;
    const char* NouvelleRacine;
    const char* Reponse;          // button clicked in the question
    const char* CommunAttendu;
    const char* PaieAttendue;
};
KWE_CAS_NOMME(CasRacineFenetreConfiguration, Nom)

class RacineFenetreConfiguration : public FenetreConfiguration,
                                   public ::testing::WithParamInterface<CasRacineFenetreConfiguration> {};

TEST_P(RacineFenetreConfiguration, LaRacineSaisieRemplaceLAncienneDansLesRepertoires)
{
    const CasRacineFenetreConfiguration& cas = GetParam();
    // Without this name the window takes itself for a production program and its modify button
    // stays disabled.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    // The payroll folder starts empty, which shows that a confirmed root also fills in a missing
    // folder besides replacing the old root in the others.
    EcrireEnvironnementFenetre(0, QStringLiteral("Production"), QString::fromUtf8(cas.Commun), QString());
    TFormConfiguration fiche;
    MontrerFenetre(fiche);
    ASSERT_TRUE(fiche.BitBtnModifier->isEnabled());
    QTest::mouseClick(fiche.BitBtnModifier, Qt::LeftButton);
    ASSERT_TRUE(fiche.EditRepRacineDonnees->isEnabled());
    fiche.EditRepRacineDonnees->setFocus();
    // Selects the old root so that the typed text replaces it instead of being added to it.
    QTest::keyClick(fiche.EditRepRacineDonnees, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(fiche.EditRepRacineDonnees, QString::fromUtf8(cas.NouvelleRacine));
    // In place before the Tab key, because leaving the field is what brings up the question.
    kwetest::RepondeurBoites repondeur(QString::fromUtf8(cas.Reponse));
    QTest::keyClick(fiche.EditRepRacineDonnees, Qt::Key_Tab);
    // The question may come after the key event has returned, so the test waits for the message
    // before it looks at the fields.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !repondeur.Messages.isEmpty(); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(repondeur.Messages.size(), 1) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(repondeur.Messages.first(), QStringLiteral("En confirmant, tous les chemins contenant l'ancien répertoire des "
                                                         "données seront remplacés.\nÊtes-vous sûr ?"));
    EXPECT_EQ(fiche.EditRepCommuns->text(), QString::fromUtf8(cas.CommunAttendu));
    EXPECT_EQ(fiche.EditRepPaie->text(), QString::fromUtf8(cas.PaieAttendue));
    // After "Non" the fields are back to their stored values, so there is nothing to validate.
    EXPECT_EQ(fiche.BitBtnValider->isEnabled(), QString::fromUtf8(cas.Reponse) == QLatin1String("Oui"));
}

// The root is typed without a final separator in the first case and with one in the second, and
// both give well-formed paths: "E:\Base" leads to "E:\Base\Commun", "/srv/base/" to
// "/srv/base/Commun". The refused case must leave the payroll folder empty too.
INSTANTIATE_TEST_SUITE_P(
    Racines, RacineFenetreConfiguration,
    ::testing::Values(
        CasRacineFenetreConfiguration{"windows_oui", "D:\\DATA\\Commun", "E:\\Base", "Oui", "E:\\Base\\Commun", "E:\\Base\\Paie"},
        CasRacineFenetreConfiguration{"posix_oui", "/srv/data/Commun", "/srv/base/", "Oui", "/srv/base/Commun", "/srv/base/Paie"},
        CasRacineFenetreConfiguration{"windows_non", "D:\\DATA\\Commun", "E:\\Base", "Non", "D:\\DATA\\Commun", ""}),
    kwetest::NomDuCas());

TEST_F(FenetreConfiguration, UnProgrammeDeProductionNeChoisitNiNAjouteNiNeModifie)
{
    EcrireEnvironnementFenetre(0, QStringLiteral("Production"), QStringLiteral("D:\\DATA\\Commun"), QString());
    // A second environment makes the disabled list meaningful: there would be something to choose.
    EcrireEnvironnementFenetre(1, QStringLiteral("Test"), QStringLiteral("D:\\TEST\\Commun"), QString());
    TFormConfiguration fiche;
    MontrerFenetre(fiche);
    // No program name was declared in this test, and the window then counts as belonging to a
    // production program.
    EXPECT_EQ(fiche.AppliEnvEnCours, taeProduction);
    EXPECT_FALSE(fiche.ComboBoxEnvironnement->isEnabled());
    EXPECT_FALSE(fiche.BitBtnAjouter->isEnabled());
    EXPECT_FALSE(fiche.BitBtnModifier->isEnabled());
    EXPECT_FALSE(fiche.EditRepCommuns->isEnabled());
    // The counterpart of the locked controls above: the update check box stays open to a
    // production program.
    EXPECT_TRUE(fiche.CheckBoxVerifierMaj->isEnabled());
}

TEST_F(FenetreConfiguration, ChoisirUnAutreEnvironnementLAfficheEtCtrlF2MontreLesApplicationsDOS)
{
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    EcrireEnvironnementFenetre(0, QStringLiteral("Production"), QStringLiteral("D:\\DATA\\Commun"), QString());
    EcrireEnvironnementFenetre(1, QStringLiteral("Test"), QStringLiteral("/srv/test/Commun"), QStringLiteral("/srv/test/Paie"));
    TFormConfiguration fiche;
    MontrerFenetre(fiche);
    ASSERT_EQ(fiche.ComboBoxEnvironnement->count(), 2);
    // Leaving a new environment whose programs folder is empty offers the copy from the other one.
    QString offert;
    QTimer refus;
    // The copy question is modal, so the key press that raises it does not return until it is
    // closed; the answer has to come from this timer. A tick that finds no such window does
    // nothing.
    QObject::connect(&refus, &QTimer::timeout, [&] {
        if (auto* copie = qobject_cast<TFormConfirmationCopieRepConfig*>(QApplication::activeModalWidget())) {
            // Read before the click, which closes the question.
            offert = copie->LibelleEnvEnCours;
            QTest::mouseClick(copie->BitBtnNon, Qt::LeftButton);
        }
    });
    refus.start(20);
    // Environment 0 is stored but no current one is, and the window still treats it as new. The
    // copy is offered on leaving it because of that state, which is cleared after the switch.
    ASSERT_TRUE(fiche.NouvelleConfig);
    fiche.ComboBoxEnvironnement->setFocus();
    // On a list that has the focus, Down moves to the next entry without opening it, as a user at
    // the keyboard would do.
    QTest::keyClick(fiche.ComboBoxEnvironnement, Qt::Key_Down);
    // The question names the environment being left, not the one just chosen.
    EXPECT_EQ(offert, QStringLiteral("Production"));
    EXPECT_FALSE(fiche.NouvelleConfig);
    EXPECT_EQ(fiche.LabelNumero->text(), QStringLiteral("N°: 1"));
    EXPECT_EQ(fiche.EditRepPaie->text(), QStringLiteral("/srv/test/Paie"));
    EXPECT_EQ(fiche.EditRepRacineDonnees->text(), QStringLiteral("/srv/test/"));
    // Looked up from the page itself, so the test does not depend on the order of the tabs.
    const int dos = fiche.PageControl->indexOf(fiche.TabSheetDOS);
    EXPECT_FALSE(fiche.PageControl->isTabVisible(dos));
    QTest::keyClick(fiche.ComboBoxEnvironnement, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(fiche.PageControl->isTabVisible(dos));
    // Neither changing environment nor showing the extra tab counts as an edit to validate.
    EXPECT_FALSE(fiche.BitBtnValider->isEnabled());
}

// "%localAppData%" typed in the commons field becomes the user's local data folder on Enter, the
// caret just after that folder; the commons, accounting and payroll fields also get it when the
// window checks them before saving.
TEST_F(FenetreConfiguration, LeDossierLocalDeLUtilisateurRemplaceLocalAppData)
{
    const QString local = Dossier() + QStringLiteral("/local");
    // On Linux, Qt takes the user's data folder from this variable, which gives the test a known
    // replacement text inside its own folder.
    qputenv("XDG_DATA_HOME", local.toLocal8Bit());
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    EcrireEnvironnementFenetre(0, QStringLiteral("Production"), QStringLiteral("/srv/Commun"), QString());
    TFormConfiguration fiche;
    MontrerFenetre(fiche);
    QTest::mouseClick(fiche.BitBtnModifier, Qt::LeftButton);
    // The commons field is checked as visible only after this click, and it must be visible to
    // take the focus and the keys.
    QTest::mouseClick(fiche.ImageVoirPlus, Qt::LeftButton);
    ASSERT_TRUE(fiche.EditRepCommuns->isVisible());
    ASSERT_TRUE(fiche.EditRepCommuns->isEnabled());
    kwetest::RepondeurBoites repondeur;
    fiche.EditRepCommuns->clear();
    fiche.EditRepCommuns->setFocus();
    // Typed in another case than the marker's usual spelling: the match ignores case.
    QTest::keyClicks(fiche.EditRepCommuns, QStringLiteral("%LocalAppData%/Suite/Commun"));
    QTest::keyClick(fiche.EditRepCommuns, Qt::Key_Return);
    EXPECT_EQ(fiche.EditRepCommuns->text(), local + QStringLiteral("/Suite/Commun"));
    // The caret stands just before "/Suite/Commun", so the user can go on typing at the end of the
    // replaced part.
    EXPECT_EQ(fiche.EditRepCommuns->cursorPosition(), local.size());
    // Only the first one, and a field without it is left as it is.
    fiche.EditRepPaie->setText(QStringLiteral("%localappdata%/a/%localAppData%"));
    fiche.EditRepCompta->setText(QStringLiteral("/srv/Donnees"));
    EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    // VerifierSaisie does more than answer yes or no: it rewrites the fields it checks, so they
    // have to be read again afterwards.
    EXPECT_TRUE(fiche.VerifierSaisie()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fiche.EditRepPaie->text(), local + QStringLiteral("/a/%localAppData%"));
    EXPECT_EQ(fiche.EditRepCompta->text(), QStringLiteral("/srv/Donnees"));
    // Not in the other fields.
    fiche.EditRepTemporaire->setText(QStringLiteral("%localAppData%"));
    // Left unreplaced in the temporary folder, the marker makes the check fail.
    EXPECT_FALSE(fiche.VerifierSaisie());
    EXPECT_EQ(fiche.EditRepTemporaire->text(), QStringLiteral("%localAppData%"));
    // The variable and the program name belong to the whole process and would otherwise carry over
    // into the tests that follow.
    qunsetenv("XDG_DATA_HOME");
    KWEProgramme::DeclarerNomExecutable(QString());
}

// The long hints of the window, shown 10 seconds.
TEST_F(FenetreConfiguration, LesBullesDAideLonguesRestentDixSecondes)
{
    // The window is made but not shown: the hints and their durations must be in place once it is
    // constructed.
    TFormConfiguration fiche;
    // Only the start and the end of this long text are compared; its middle can be reworded
    // without touching the test.
    EXPECT_TRUE(fiche.PanelParamDefaut->toolTip().startsWith(
        QStringLiteral("Les boutons \"Reprendre le paramétrage par défaut\" et \"Définir comme paramétrage par défaut\" servent")));
    EXPECT_TRUE(fiche.PanelParamDefaut->toolTip().endsWith(
        QStringLiteral("Cela copiera sur le poste en cours les configurations définies à partir du premier poste de travail.")));
    const QString serveurs = QStringLiteral("La modification n'est pas autorisée sur l'environnement actif.\n"
                                            "Ces champs peuvent être accessibles depuis :\n"
                                            " - La configuration des environnements de OxaClient en sélectionnant l'environnement "
                                            "correspondant.\n"
                                            " - Le menu de production.");
    EXPECT_EQ(fiche.EditSrvSQLCommuns->toolTip(), serveurs);
    EXPECT_EQ(fiche.EditSrvSQLDossiers->toolTip(), serveurs);
    EXPECT_TRUE(fiche.EditRepProgrammes->toolTip().startsWith(
        QStringLiteral("La saisie du 'Répertoire spécifique des programmes' est accessible lors de l'exécution du programme en "
                       "tant qu'administrateur.\nCe chemin sera prioritaire")));
    // The casts give the list a single element type. It also takes in two controls whose hint text
    // is not compared, to show that the duration is not limited to the texts above.
    for (QWidget* w : {static_cast<QWidget*>(fiche.PanelParamDefaut), static_cast<QWidget*>(fiche.EditSrvSQLCommuns),
                       static_cast<QWidget*>(fiche.EditRepProgrammes), static_cast<QWidget*>(fiche.EditRepTemporaire),
                       static_cast<QWidget*>(fiche.BitBtnAjouter)})
        EXPECT_EQ(w->toolTipDuration(), 10000) << w->objectName().toStdString();
}

// Enter in a field presses no button: no environment is added, nothing is saved, no window
// opens; the edit stays pending. Escape presses "&Fermer", the cancel button: the window, shown
// modally as the programs show it, closes without a question since its fields pass the checks;
// the environment as last saved becomes the current one (the pending edit is not taken) and the
// folders its fields name are made.
TEST_F(FenetreConfiguration, EntreeDansUnChampNAjouteRienEtEchapFerme)
{
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    const QString donnees = Dossier() + QStringLiteral("/data");
    {
        TConfigRep c;
        c.NumConfig = 0;
        c.Libelle = QStringLiteral("Production");
        c.WinProgramme = Dossier() + QStringLiteral("/programmes");
        c.WinCommun = donnees + QStringLiteral("/Commun");
        c.WinCompta = donnees + QStringLiteral("/Donnees");
        c.WinPaie = donnees + QStringLiteral("/Paie");
        c.Enregistrer(true, true);
        // Also the current one: the window then prepares no folders of a new environment.
        c.NumConfig = -1;
        c.Enregistrer(true, false);
    }
    TFormConfiguration fiche;
    // Declared outside the steps, which run inside ShowModal, because the last checks read them
    // after the window has closed.
    QString paieStockee;
    QString paieAffichee;
    int fermetures = 0;
    QStringList boitesALaFermeture;
    // Counts clicks on the close button, which tells an Escape that goes through that button from
    // one that merely rejects the dialog.
    QObject::connect(fiche.BitBtnFermer, &QPushButton::clicked, [&] { ++fermetures; });
    // A window left open by a failed step would hold ShowModal for ever: it is closed after a while.
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &fiche, [&] {
        if (fiche.isVisible()) {
            ADD_FAILURE() << "the window is still open";
            // The qualified call goes straight to the base class, past any version of done in the
            // window, so the modal loop ends whatever state the window is in.
            fiche.QDialog::done(0);
        }
    });
    // A ceiling and not a delay: the timer is stopped as soon as ShowModal returns.
    garde.start(30000);
    // The steps run from the modal loop once the window is shown and active.
    QTimer depart;
    bool lance = false;
    // A failed ASSERT_TRUE in here leaves the lambda only. The window would then stay open, and
    // the guard timer ends the wait.
    const auto etapes = [&] {
        // The stored and the displayed folder are noted separately before any key is sent: one
        // must stay unchanged, the other must gain the typed character.
        paieStockee = LireValeur(QStringLiteral("Repertoires0"), QStringLiteral("WinPaie"));
        paieAffichee = fiche.EditRepPaie->text();
        QStringList ouvertes;
        QTimer guet;
        QObject::connect(&guet, &QTimer::timeout, [&] {
            // The window under test is modal too and must be passed over. Another dialog is noted,
            // then rejected, so that it fails the check below instead of blocking the steps.
            if (auto* modale = qobject_cast<QDialog*>(QApplication::activeModalWidget()); modale && modale != &fiche) {
                ouvertes << modale->objectName() + QLatin1Char(':') + modale->windowTitle();
                modale->reject();
            }
        });
        guet.start(20);
        ASSERT_TRUE(fiche.BitBtnModifier->isEnabled());
        QTest::mouseClick(fiche.BitBtnModifier, Qt::LeftButton);
        ASSERT_TRUE(fiche.EditRepPaie->isEnabled());
        fiche.EditRepPaie->setFocus();
        // Puts the caret at the end, so that the typed "2" turns the folder "Paie" into "Paie2".
        QTest::keyClick(fiche.EditRepPaie, Qt::Key_End);
        QTest::keyClicks(fiche.EditRepPaie, "2");
        // Qt has separate codes for the main Enter key and the one on the keypad, so both are
        // tried.
        QTest::keyClick(fiche.EditRepPaie, Qt::Key_Return);
        QTest::keyClick(fiche.EditRepPaie, Qt::Key_Enter);
        // Leaves the 20 ms watch several turns to notice a window that opens late.
        QTest::qWait(100);
        EXPECT_TRUE(ouvertes.isEmpty()) << ouvertes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(fiche.ComboBoxEnvironnement->count(), 1);
        EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires1")));
        EXPECT_EQ(LireValeur(QStringLiteral("Repertoires0"), QStringLiteral("WinPaie")), paieStockee);
        EXPECT_EQ(fiche.EditRepPaie->text(), paieAffichee + QStringLiteral("2"));
        EXPECT_TRUE(fiche.BitBtnValider->isEnabled());
        EXPECT_TRUE(fiche.isVisible());
        // A dialog presses its default button on Enter. With no default button, the key has
        // nothing to press, wherever the focus is.
        for (QPushButton* b : fiche.findChildren<QPushButton*>())
            EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        // Stopped before the responder takes over, so that the two do not compete for the same
        // box.
        guet.stop();

        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        QTest::keyClick(fiche.EditRepPaie, Qt::Key_Escape);
        // Copied out because the responder ends with this lambda, while the check comes after the
        // window has closed.
        boitesALaFermeture = repondeur.Messages;
    };
    QObject::connect(&depart, &QTimer::timeout, &fiche, [&] {
        // The steps run the event loop themselves, so this timer could fire again in the middle of
        // them; the flag keeps them to a single run.
        if (lance || !fiche.isVisible())
            return;
        // Asks for activation and tries again at the next tick, since keys sent to an inactive
        // window could be lost.
        if (!fiche.isActiveWindow()) {
            fiche.activateWindow();
            return;
        }
        lance = true;
        depart.stop();
        etapes();
    });
    depart.start(20);
    // Blocks until the window closes; the steps, the watch and the guard all run from inside this
    // call.
    const int resultat = fiche.ShowModal();
    garde.stop();
    EXPECT_EQ(fermetures, 1);
    // mrOk is returned although the edit was dropped, so a caller cannot take it as proof that the
    // fields were saved.
    EXPECT_EQ(resultat, int(mrOk));
    EXPECT_FALSE(fiche.isVisible());
    EXPECT_TRUE(boitesALaFermeture.isEmpty()) << boitesALaFermeture.join(QLatin1Char('|')).toStdString();
    // The pending edit was not saved; the current environment is the one saved, with its folders.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires0"), QStringLiteral("WinPaie")), paieStockee);
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("WinPaie")), paieStockee);
    EXPECT_TRUE(QFileInfo(donnees + QStringLiteral("/Commun/Base")).isDir());
    // The folders follow the displayed fields while the store keeps its own value: "Paie2" exists
    // on disk, yet both sections still name "Paie".
    EXPECT_TRUE(QFileInfo(donnees + QStringLiteral("/Paie2")).isDir());
}

// A commons folder that cannot be made (its parent is a file) fails the same way at each switch
// and at closing: the failure box comes once for that cause.
TEST_F(FenetreConfiguration, UnEchecDeCopieDesCommunsNEstMontreQuUneFois)
{
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    const QDir d(Dossier());
    // The reference environment gets real files, so that there is something to copy into the new
    // one.
    ASSERT_TRUE(d.mkpath(QStringLiteral("ref/Commun/Base")));
    kwetest::WriteFile(d.filePath(QStringLiteral("ref/Commun/Base/prod_commun.ini")), "x");
    kwetest::WriteFile(d.filePath(QStringLiteral("ref/Commun/C_COMMUN.MDB")), "x");
    kwetest::WriteFile(d.filePath(QStringLiteral("prog/prog.exe")), "x");
    // A plain file where the second environment needs a parent folder. "fichier/Commun" then
    // cannot be made under any account, which a test based on access rights could not ensure.
    kwetest::WriteFile(d.filePath(QStringLiteral("fichier")), "pas un dossier");
    for (const auto& [numero, libelle, commun] :
         {std::tuple{0, "Reference", d.filePath(QStringLiteral("ref/Commun"))},
          std::tuple{1, "Nouveau", d.filePath(QStringLiteral("fichier/Commun"))}}) {
        TConfigRep c;
        c.NumConfig = numero;
        c.Libelle = QString::fromLatin1(libelle);
        c.WinProgramme = d.filePath(QStringLiteral("prog"));
        c.WinCommun = commun;
        c.Enregistrer(true, true);
    }
    TFormConfiguration fiche;
    MontrerFenetre(fiche);
    kwetest::RepondeurBoites repondeur;
    fiche.ComboBoxEnvironnement->setFocus();
    // Moving to the new environment makes the first attempt; the number is checked next to be sure
    // that the switch took place.
    QTest::keyClick(fiche.ComboBoxEnvironnement, Qt::Key_Down);
    ASSERT_EQ(fiche.LabelNumero->text(), QStringLiteral("N°: 1"));
    // Two more attempts with the same cause, called directly instead of switching back and forth.
    fiche.PreparerRepertoires(false);
    fiche.PreparerRepertoires(false);
    // Only the copy failures are counted, so other boxes shown on the way do not disturb the
    // result.
    const QStringList echecs = repondeur.Messages.filter(QStringLiteral("La copie n'a pas pu être effectuée entièrement"));
    EXPECT_EQ(echecs.size(), 1) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
}
