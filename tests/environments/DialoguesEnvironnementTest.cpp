// The new-environment and confirmation dialogs, offscreen, typed into and clicked like a user.
#include "environments/F_AjoutEnvironnement.h"
#include "environments/F_ConfigurationConfirmation.h"

#include "forms/mdBUTTONS.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// While it lives, runs Action once the dialog is the active modal window; Action must close it.
class TPiloteDialogueEnvironnement {
public:
    // Has to be built before the blocking call that shows the dialog, because its timer is served
    // by that dialog's event loop. Dialogue must outlive it.
    TPiloteDialogueEnvironnement(QWidget* Dialogue, std::function<void()> Action) : FAction(std::move(Action))
    {
        QObject::connect(&FMinuterie, &QTimer::timeout, [this, Dialogue] {
            // Ticks are ignored until the dialog is in front, and also while another modal window,
            // such as a warning box, covers it.
            if (FFait || QApplication::activeModalWidget() != Dialogue)
                return;
            // Set before FAction runs, so that a later or nested tick leaves at the test above and
            // the action happens once at most.
            FFait = true;
            FAction();
        });
        // The timer repeats every 20 ms, as the dialog may not be up yet at the first ticks.
        FMinuterie.start(20);
    }

private:
    std::function<void()> FAction;
    QTimer FMinuterie;
    bool FFait = false;
};

// Affiche differs from Frappe where the field alters the input: it turns letters to upper case and
// keeps three characters at most.
struct CasConfirmationEnvironnement {
    const char* Nom;
    const char* Frappe;     // typed after the field was emptied
    const char* Affiche;    // what the field shows then
    bool ConfirmerActif;
};
KWE_CAS_NOMME(CasConfirmationEnvironnement, Nom)

class ConfirmationEnvironnement : public ::testing::TestWithParam<CasConfirmationEnvironnement> {};

// The modal call blocks, so everything the user would do and see happens in the timer's lambda.
// Values are copied out there and checked once the dialog has closed.
TEST_P(ConfirmationEnvironnement, SeulOUIPermetDeConfirmer)
{
    const CasConfirmationEnvironnement& cas = GetParam();
    TFormConfigurationConfirmation fiche;
    QString initial, affiche;
    // actifInitial starts at the opposite of the expected value, so it passes only if the lambda
    // really read the button.
    bool actifInitial = true, actif = false;
    int resultat = mrNone;
    bool ouvert = false;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (ouvert || QApplication::activeModalWidget() != &fiche)
            return;
        ouvert = true;
        initial = fiche.EditConfirmation->text();
        actifInitial = fiche.BitBtnConfirmer->isEnabled();
        fiche.EditConfirmation->setFocus();
        // The field opens filled with NON and accepts three characters, so it must be emptied
        // before the row's text can go in.
        QTest::keyClick(fiche.EditConfirmation, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(fiche.EditConfirmation, Qt::Key_Delete);
        QTest::keyClicks(fiche.EditConfirmation, QString::fromUtf8(cas.Frappe));
        affiche = fiche.EditConfirmation->text();
        actif = fiche.BitBtnConfirmer->isEnabled();
        // Leaves by whichever button is usable. A click on a disabled button would do nothing and
        // the modal call would never return.
        QTest::mouseClick(actif ? fiche.BitBtnConfirmer : fiche.BitBtnAnnuler, Qt::LeftButton);
    });
    minuterie.start(20);
    resultat = fiche.AfficherFenetreDeployer();
    ASSERT_TRUE(ouvert);
    EXPECT_EQ(initial, QStringLiteral("NON"));
    EXPECT_FALSE(actifInitial);
    EXPECT_EQ(affiche, QString::fromUtf8(cas.Affiche));
    EXPECT_EQ(actif, cas.ConfirmerActif);
    EXPECT_EQ(resultat, cas.ConfirmerActif ? int(mrOk) : int(mrCancel));
}

// "ouix" loses its x and is accepted as OUI, while "ou" shows OU and keeps the button disabled.
INSTANTIATE_TEST_SUITE_P(Frappes, ConfirmationEnvironnement,
                         ::testing::Values(CasConfirmationEnvironnement{"oui_minuscules", "oui", "OUI", true},
                                           CasConfirmationEnvironnement{"OUI_majuscules", "OUI", "OUI", true},
                                           CasConfirmationEnvironnement{"deux_lettres", "ou", "OU", false},
                                           CasConfirmationEnvironnement{"quatre_lettres_coupees", "ouix", "OUI", true},
                                           CasConfirmationEnvironnement{"non", "non", "NON", false}),
                         kwetest::NomDuCas());

// Calls the three entry points one after another on the same dialog object, so each has to set its
// own message and height over those of the previous call.
TEST(ConfirmationEnvironnementMessages, ChaqueEntreeAfficheSonMessageEtSaHauteur)
{
    TFormConfigurationConfirmation fiche;
    struct Entree {
        // A pointer to member, so that one loop can call the three methods through
        // (fiche.*e.Afficher)().
        int (TFormConfigurationConfirmation::*Afficher)();
        int Hauteur;
        const char* Debut;
    };
    const Entree entrees[] = {
        {&TFormConfigurationConfirmation::AfficherFenetreDeployer, 210, "Vous vous apprêtez à déployer cet environnement"},
        {&TFormConfigurationConfirmation::AfficherFenetreEnregistrer, 210, "Vous avez modifié un environnement qui est déployé"},
        {&TFormConfigurationConfirmation::AfficherFenetreDesactiverDeploiement, 240,
         "Vous vous apprêtez à désactiver le déploiement"}};
    for (const Entree& e : entrees) {
        QString message;
        int hauteur = 0;
        // A new pilot for each pass, because a pilot runs its action only once. Message and height
        // are read while the dialog is still open.
        TPiloteDialogueEnvironnement pilote(&fiche, [&] {
            message = fiche.LabelMessage->text();
            hauteur = fiche.height();
            QTest::mouseClick(fiche.BitBtnAnnuler, Qt::LeftButton);
        });
        EXPECT_EQ((fiche.*e.Afficher)(), int(mrCancel));
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(e.Debut))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("Pour confirmer cette action, saisissez OUI dans la zone ci-dessous :")));
        EXPECT_EQ(hauteur, e.Hauteur);
    }
}

// Programmes is not typed when RepSpecifique is true; the dialog then shows the specific folder in
// a disabled field.
struct CasAjoutEnvironnement {
    const char* Nom;
    const char* Libelle;
    const char* Programmes;
    const char* Racine;
    bool RepSpecifique;     // a specific programs folder applies
    const char* Message;    // the warning, empty when the dialog closes with OK
    const char* Focus;      // the field that has the focus after the warning
};
KWE_CAS_NOMME(CasAjoutEnvironnement, Nom)

class AjoutEnvironnementDialogue : public ::testing::TestWithParam<CasAjoutEnvironnement> {};

// Fills the fields and presses OK once. A valid row closes the dialog; an invalid one must give a
// single warning, keep the dialog open and put the focus on the offending field.
TEST_P(AjoutEnvironnementDialogue, VerifieLesChampsDansLOrdre)
{
    const CasAjoutEnvironnement& cas = GetParam();
    TFormAjoutEnvironnement fiche;
    // Both values are set before ShowModal, since the caption and the programs field are read as
    // soon as the dialog is up.
    fiche.EstRepSpecProgrammesAffiche = cas.RepSpecifique;
    fiche.RepSpecProgrammes = QStringLiteral("/opt/kwe/specifique");
    // Closes the warning raised by the OK click, which lets that click return to the action below.
    kwetest::RepondeurBoites repondeur;
    QString focus, legende, programmesAffiches;
    bool programmesActifs = true;
    bool encoreOuvert = false;
    TPiloteDialogueEnvironnement pilote(&fiche, [&] {
        legende = fiche.LabelRepProgrammes->text();
        programmesAffiches = fiche.EditRepProgrammes->text();
        programmesActifs = fiche.EditRepProgrammes->isEnabled();
        QTest::keyClicks(fiche.EditNom, QString::fromUtf8(cas.Libelle));
        if (!cas.RepSpecifique)
            QTest::keyClicks(fiche.EditRepProgrammes, QString::fromUtf8(cas.Programmes));
        QTest::keyClicks(fiche.EditRepRacineDonnees, QString::fromUtf8(cas.Racine));
        QTest::mouseClick(fiche.BitBtnOk, Qt::LeftButton);
        encoreOuvert = fiche.isVisible();
        if (QWidget* w = fiche.focusWidget())
            focus = w->objectName();
        // A refused entry leaves the dialog open, and ShowModal would not return without this
        // cancel.
        if (encoreOuvert)
            QTest::mouseClick(fiche.BitBtnAnnuler, Qt::LeftButton);
    });
    const int resultat = fiche.ShowModal();
    const QString attendu = QString::fromUtf8(cas.Message);
    if (attendu.isEmpty()) {
        EXPECT_EQ(resultat, int(mrOk));
        EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    } else {
        EXPECT_TRUE(encoreOuvert);
        EXPECT_EQ(resultat, int(mrCancel));
        EXPECT_EQ(repondeur.Messages, QStringList{attendu});
        EXPECT_EQ(focus, QString::fromUtf8(cas.Focus));
    }
    EXPECT_EQ(legende, cas.RepSpecifique ? QStringLiteral("Répertoire spécifique des programmes")
                                         : QStringLiteral("Répertoire des programmes"));
    EXPECT_EQ(programmesAffiches, cas.RepSpecifique ? QStringLiteral("/opt/kwe/specifique") : QString());
    EXPECT_EQ(programmesActifs, !cas.RepSpecifique);
}

// "racine_avant_programmes" has two relative paths and the warning names the data root, so the
// root is checked before the programs folder. Drive, UNC and POSIX paths count as absolute;
// "Donnees\Commun" and "bin/kwe" do not.
INSTANTIATE_TEST_SUITE_P(
    Saisies, AjoutEnvironnementDialogue,
    ::testing::Values(
        CasAjoutEnvironnement{"tout_valide_windows", "Prod", "C:\\KWE", "D:\\Data", false, "", ""},
        CasAjoutEnvironnement{"tout_valide_unc_et_posix", "Prod", "/opt/kwe", "\\\\SRV\\Partage\\Data", false, "", ""},
        CasAjoutEnvironnement{"nom_vide", "", "C:\\KWE", "D:\\Data", false, "Tous les champs doivent être renseignés !",
                              "EditNom"},
        CasAjoutEnvironnement{"racine_vide", "Prod", "C:\\KWE", "", false, "Tous les champs doivent être renseignés !",
                              "EditRepRacineDonnees"},
        CasAjoutEnvironnement{"racine_relative", "Prod", "C:\\KWE", "Donnees\\Commun", false,
                              "Le chemin spécifié n'est pas valide (Donnees\\Commun) !", "EditRepRacineDonnees"},
        CasAjoutEnvironnement{"racine_avant_programmes", "Prod", "KWE", "Donnees", false,
                              "Le chemin spécifié n'est pas valide (Donnees) !", "EditRepRacineDonnees"},
        CasAjoutEnvironnement{"programmes_relatifs", "Prod", "bin/kwe", "/srv/donnees", false,
                              "Le chemin spécifié n'est pas valide (bin/kwe) !", "EditRepProgrammes"},
        CasAjoutEnvironnement{"programmes_specifiques_sans_saisie", "Prod", "", "/srv/donnees", true, "", ""}),
    kwetest::NomDuCas());

}   // namespace
