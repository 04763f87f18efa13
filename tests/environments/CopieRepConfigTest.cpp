// The copy dialog, offscreen, on private settings hives and real folders: the reference chosen,
// the delivery lists checked, the copy done with its progress, and a failing copy reported with
// the dialog usable again.
#include "environments/F_ConfirmationCopieRepConfig.h"

#include "environments/U_ConfigRep.h"
#include "forms/mdBUTTONS.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Opens the copy dialog modally on small folder trees and compares what it showed with what ended
// up on disk. Each test builds the reference tree and two environments, fills the dialog's public
// fields, then calls ShowModal, which blocks until the dialog closes. A timer therefore does the
// user's part from inside that modal loop: it reads the controls and presses the buttons. The
// modal result, the message boxes and the copied files are checked once the dialog has returned.
class CopieRepConfig : public BancEnvironnementsTest {
protected:
    QString Rep(const QString& Relatif) const { return Dossier() + QLatin1Char('/') + Relatif; }
    // Gives the environment three folders under one root, so "ref" leads to ref/Exe, ref/Etats and
    // ref/Commun. Only the settings are written here; the folders are not created.
    void EcrireEnvironnementCopie(int Numero, const QString& Libelle, const QString& Racine)
    {
        TConfigRep c;
        c.NumConfig = Numero;
        c.Libelle = Libelle;
        c.WinProgramme = Rep(Racine + QStringLiteral("/Exe"));
        c.WinEtats = Rep(Racine + QStringLiteral("/Etats"));
        c.WinCommun = Rep(Racine + QStringLiteral("/Commun"));
        c.Enregistrer(true, true);
    }
    // Environment 0 gets files and becomes the default, while environment 1 is only declared. With
    // ListeEtats false the reference lacks the delivery list of its Etats folder, though not the
    // file to deliver.
    void PreparerReference(bool ListeEtats)
    {
        // One pattern per line: the first takes the contents of Aide, the second the files at the
        // root. Neither reaches into Base, so the file placed there must not be copied.
        kwetest::WriteFile(Rep(QStringLiteral("ref/Exe/livraison.kwe")), "Aide\\*\r\n*\r\n");
        kwetest::WriteFile(Rep(QStringLiteral("ref/Exe/prog.exe")), "exe");
        kwetest::WriteFile(Rep(QStringLiteral("ref/Exe/Aide/aide.chm")), "chm");
        kwetest::WriteFile(Rep(QStringLiteral("ref/Exe/Base/non_liste/x")), "x");
        if (ListeEtats)
            kwetest::WriteFile(Rep(QStringLiteral("ref/Etats/livraison.kwe")), "etat.cde\r\n");
        kwetest::WriteFile(Rep(QStringLiteral("ref/Etats/etat.cde")), "cde");
        EcrireEnvironnementCopie(0, QStringLiteral("Référence"), QStringLiteral("ref"));
        EcrireEnvironnementCopie(1, QStringLiteral("Nouveau"), QStringLiteral("nouveau"));
        DefinirEnvironnementParDefaut(0);
    }
    // Must run before ShowModal, since the dialog prepares its question and check boxes from these
    // fields. Only the programs are marked for copying; the destination is a parameter so that a
    // test can choose it.
    void Configurer(TFormConfirmationCopieRepConfig& Fiche, const QString& DestinationProgrammes)
    {
        Fiche.LibelleEnvEnCours = QStringLiteral("Nouveau");
        Fiche.EstRepExeACopier = true;
        Fiche.EstRepEtatsACopier = false;
        Fiche.RepProgrammeDest = DestinationProgrammes;
        Fiche.RepEtatsDest = Rep(QStringLiteral("nouveau/Etats"));
        Fiche.RepCommunsDest = Rep(QStringLiteral("nouveau/Commun"));
    }
};

// What the dialog showed when it opened, then "&Oui" clicked (when enabled) and the dialog
// closed with "&Non" when it stayed open.
struct TVueCopieRepConfig {
    QString Question, Reference;
    QStringList References;
    // EtatsVisibles starts at true while the copy test expects false, so a view that was never
    // filled in cannot pass there.
    bool Avertissement = false, OuiActif = false, EtatsVisibles = true, RestOuvert = false, ControlesActifs = false;
    QString Progression;
};

// Plays the user and returns what was seen; the modal result goes out through Resultat. The lambda
// holds references to local variables, which is sound because ShowModal returns before they go out
// of scope.
static TVueCopieRepConfig OuvrirCopieRepConfig(TFormConfirmationCopieRepConfig& Fiche, int& Resultat)
{
    TVueCopieRepConfig vue;
    bool fait = false;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        // The timer repeats, so ticks that come before the dialog is the active modal window are
        // ignored.
        if (fait || QApplication::activeModalWidget() != &Fiche)
            return;
        // Set before the clicks, because events handled during the copy or its message box can let
        // the timer fire again.
        fait = true;
        vue.Question = Fiche.LabelQuestion->text();
        vue.Reference = Fiche.ComboBoxEnvReference->currentText();
        for (int i = 0; i < Fiche.ComboBoxEnvReference->count(); ++i)
            vue.References << Fiche.ComboBoxEnvReference->itemText(i);
        vue.Avertissement = Fiche.LabelAvertissement->isVisible();
        vue.OuiActif = Fiche.BitBtnOui->isEnabled();
        vue.EtatsVisibles = Fiche.CheckBoxCopierEtats->isVisible();
        Fiche.grab().save(kwetest::OutputDir() + QStringLiteral("/CopieRepConfig.png"));
        if (vue.OuiActif)
            QTest::mouseClick(Fiche.BitBtnOui, Qt::LeftButton);
        // The click returns only after the copy and its message box, so these values describe the
        // finished copy. The dialog is still visible only if the copy did not succeed or could not
        // be started.
        vue.RestOuvert = Fiche.isVisible();
        vue.ControlesActifs = Fiche.BitBtnNon->isEnabled();
        vue.Progression = Fiche.LabelProgression->text();
        // Without this click a dialog that stayed open would keep ShowModal from ever returning.
        if (vue.RestOuvert)
            QTest::mouseClick(Fiche.BitBtnNon, Qt::LeftButton);
    });
    minuterie.start(20);
    Resultat = Fiche.ShowModal();
    return vue;
}

// The complete path: question, single reference, copy, 100 percent, closing message.
TEST_F(CopieRepConfig, LesProgrammesSontCopiesSelonLaListeDeLaReference)
{
    PreparerReference(true);
    TFormConfirmationCopieRepConfig fiche;
    Configurer(fiche, Rep(QStringLiteral("nouveau/Exe")));
    kwetest::RepondeurBoites repondeur;
    int resultat = mrNone;
    const TVueCopieRepConfig vue = OuvrirCopieRepConfig(fiche, resultat);
    EXPECT_EQ(vue.Question, QStringLiteral("Le répertoire des programmes de cet environnement est vide.\nSouhaitez-vous "
                                           "l'alimenter depuis un environnement de référence ?"));
    // The environment being filled is not offered as its own reference, so only one of the two is
    // listed.
    EXPECT_EQ(vue.References, QStringList{QStringLiteral("Référence")});
    EXPECT_EQ(vue.Reference, QStringLiteral("Référence"));
    EXPECT_FALSE(vue.Avertissement);
    EXPECT_FALSE(vue.EtatsVisibles);
    EXPECT_EQ(resultat, int(mrOk));
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("La copie s'est bien effectuée")});
    EXPECT_EQ(fiche.ProgressBarCopie->value(), 100);
    EXPECT_EQ(fiche.LabelPourcentage->text(), QStringLiteral("100%"));
    // livraison.kwe is itself a root file matched by the second pattern, so the list is delivered
    // along with the programs.
    for (const char* f : {"nouveau/Exe/prog.exe", "nouveau/Exe/livraison.kwe", "nouveau/Exe/Aide/aide.chm"})
        EXPECT_TRUE(QFileInfo::exists(Rep(QString::fromLatin1(f)))) << f;
    EXPECT_FALSE(QFileInfo::exists(Rep(QStringLiteral("nouveau/Exe/Base"))));
}

// The missing Etats list blocks the copy even though only the programs were to be copied: the
// warning shows and the yes button is disabled.
TEST_F(CopieRepConfig, SansListeDesEtatsLaCopieEstRefusee)
{
    PreparerReference(false);
    TFormConfirmationCopieRepConfig fiche;
    Configurer(fiche, Rep(QStringLiteral("nouveau/Exe")));
    int resultat = mrNone;
    const TVueCopieRepConfig vue = OuvrirCopieRepConfig(fiche, resultat);
    EXPECT_TRUE(vue.Avertissement);
    EXPECT_FALSE(vue.OuiActif);
    EXPECT_EQ(resultat, int(mrCancel));
    // Not even the destination folder may be created by a refused copy.
    EXPECT_FALSE(QFileInfo::exists(Rep(QStringLiteral("nouveau/Exe"))));
}

TEST_F(CopieRepConfig, UneCopieQuiEchoueEstSignaleeEtLaFenetreResteUtilisable)
{
    PreparerReference(true);
    // An ordinary file takes the place of the destination folder, so that folder cannot be created
    // and the copy has to fail.
    kwetest::WriteFile(Rep(QStringLiteral("nouveau/Exe")), "un fichier");
    TFormConfirmationCopieRepConfig fiche;
    Configurer(fiche, Rep(QStringLiteral("nouveau/Exe")));
    kwetest::RepondeurBoites repondeur;
    int resultat = mrNone;
    const TVueCopieRepConfig vue = OuvrirCopieRepConfig(fiche, resultat);
    EXPECT_TRUE(vue.RestOuvert);
    EXPECT_TRUE(vue.ControlesActifs);
    EXPECT_EQ(vue.Progression, QStringLiteral("Copie interrompue"));
    EXPECT_EQ(resultat, int(mrCancel));
    // Stops the test when the count is wrong, since first() must not be called on an empty list.
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages.first().startsWith(QStringLiteral("La copie n'a pas pu être effectuée entièrement :")));
    EXPECT_FALSE(fiche.ErreursCopie.isEmpty());
}

// Escape presses "&Non", the cancel button: nothing is copied.
TEST_F(CopieRepConfig, EchapPresseNon)
{
    PreparerReference(true);
    TFormConfirmationCopieRepConfig fiche;
    Configurer(fiche, Rep(QStringLiteral("nouveau/Exe")));
    // Counting the clicks shows that Escape goes through the button itself, not just that the
    // dialog closed with the same result.
    int clics = 0;
    QObject::connect(fiche.BitBtnNon, &QPushButton::clicked, [&] { ++clics; });
    bool ouvert = false;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (ouvert || QApplication::activeModalWidget() != &fiche)
            return;
        ouvert = true;
        // The key goes to the widget that has the focus, as a real one would, or to the dialog
        // when none has it.
        QWidget* cible = QApplication::focusWidget() ? QApplication::focusWidget() : &fiche;
        QTest::keyClick(cible, Qt::Key_Escape);
        // Closes the dialog with a result other than the expected mrCancel, so the test fails
        // instead of blocking for good.
        if (fiche.isVisible())
            fiche.SetModalResult(mrAbort);   // Escape did nothing
    });
    minuterie.start(20);
    EXPECT_EQ(fiche.ShowModal(), int(mrCancel));
    // Proves that the key was really sent before the result is relied upon.
    EXPECT_TRUE(ouvert);
    EXPECT_EQ(clics, 1);
    EXPECT_FALSE(QFileInfo::exists(Rep(QStringLiteral("nouveau/Exe/prog.exe"))));
}
