// Escape in the small windows of the environments presses their cancel button, from whatever
// control has the focus, as a click on that button would: the window closes with its result
// (the copy dialog's case is with its reference environment, in CopieRepConfigTest).
#include "environments/F_AjoutEnvironnement.h"
#include "environments/F_ConfigurationConfirmation.h"
#include "environments/F_ParamComptaNomade.h"

#include "forms/mdBUTTONS.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Each case builds one window and hands over its cancel button and the call that shows it; the
// single test runs that call while a timer, firing inside the modal loop, sends Escape to the
// focused widget. The test then checks that the button was clicked exactly once and that the call
// returned the expected result. The structure owns the form through Fiche, while Annulation and
// the pointer captured by Afficher only refer to it, so both are valid only as long as Fiche
// lives.
struct TFenetreEchap {
    std::unique_ptr<TForm> Fiche;
    QAbstractButton* Annulation = nullptr;
    std::function<int()> Afficher;
};

struct CasEchapDialogueEnvironnement {
    const char* Nom;
    std::function<TFenetreEchap()> Creer;
    int Resultat;   // the modal result of the cancel button
};
KWE_CAS_NOMME(CasEchapDialogueEnvironnement, Nom)

class EchapDialogueEnvironnement : public ::testing::TestWithParam<CasEchapDialogueEnvironnement> {};

TEST_P(EchapDialogueEnvironnement, EchapPresseLeBoutonDAnnulation)
{
    TFenetreEchap f = GetParam().Creer();
    int clics = 0;
    QObject::connect(f.Annulation, &QAbstractButton::clicked, [&] { ++clics; });
    bool ouvert = false;
    QString focus;
    // Declared after the form and the variables its handler captures by reference, so it is
    // destroyed before them and cannot fire on dead objects.
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        // The timer repeats, so ticks that come before the form is the active modal widget are
        // skipped, and so are those that come after Escape was sent.
        if (ouvert || QApplication::activeModalWidget() != f.Fiche.get())
            return;
        ouvert = true;
        // When no widget has the focus, the key goes to the form itself.
        QWidget* cible = QApplication::focusWidget() ? QApplication::focusWidget() : f.Fiche.get();
        // Read before the key is sent, because the focus may have moved once the window closes; it
        // names the control in the failure message.
        focus = cible->objectName();
        QTest::keyClick(cible, Qt::Key_Escape);
        if (f.Fiche->isVisible())
            f.Fiche->SetModalResult(mrAbort);   // Escape did nothing: end the test's wait
    });
    // Started before the window is shown, because the modal call below returns only once the
    // window has closed.
    minuterie.start(20);
    const int resultat = f.Afficher();
    ASSERT_TRUE(ouvert);
    // The result alone would not prove a click: a dialog can also close on Escape by itself, with
    // the same result and no button pressed.
    EXPECT_EQ(clics, 1) << "focus: " << focus.toStdString();
    EXPECT_EQ(resultat, GetParam().Resultat);
}

INSTANTIATE_TEST_SUITE_P(
    Fenetres, EchapDialogueEnvironnement,
    ::testing::Values(
        CasEchapDialogueEnvironnement{"ajout_environnement",
                                      [] {
                                          auto* fiche = new TFormAjoutEnvironnement;
                                          return TFenetreEchap{std::unique_ptr<TForm>(fiche), fiche->BitBtnAnnuler,
                                                               [fiche] { return fiche->ShowModal(); }};
                                      },
                                      mrCancel},
        CasEchapDialogueEnvironnement{"confirmation_oui",
                                      [] {
                                          auto* fiche = new TFormConfigurationConfirmation;
                                          // Shown through its own method, so the value compared is
                                          // what AfficherFenetreDeployer returns rather than a
                                          // direct ShowModal result.
                                          return TFenetreEchap{std::unique_ptr<TForm>(fiche), fiche->BitBtnAnnuler,
                                                               [fiche] { return fiche->AfficherFenetreDeployer(); }};
                                      },
                                      mrCancel},
        CasEchapDialogueEnvironnement{"parametres_connexion",
                                      [] {
                                          auto* fiche = new TFormParamComptaNomade;
                                          // Here Escape must press BitBtnFermer, whose expected
                                          // result is mrOk, not mrCancel as in the other cases.
                                          return TFenetreEchap{std::unique_ptr<TForm>(fiche), fiche->BitBtnFermer,
                                                               [fiche] { return fiche->ShowModal(); }};
                                      },
                                      mrOk}),
    kwetest::NomDuCas());

}   // namespace
