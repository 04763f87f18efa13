// The payroll windows as a user meets them on a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, DISPLAY set, xdotool installed): the 2012 Fillon window shown, "&Edition"
// opening the preview, Escape pressing "&Annuler", "Recalculer les bulletins" reached with Tab and
// pressed with the space bar, and a question of the holiday manager answered "&Oui" with its
// accelerator. Screenshots go to the test output folder. Skipped on the offscreen platform.
#include "data/noyau/U_KWEDataBase.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"
#include "payroll/fenetres/F_MajFillon2011.h"
#include "payroll/routines/U_GestJourFerie.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <optional>

namespace {

bool ServeurXDisponible()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// xdotool with a time-out; the events go to the window that has the focus.
void Xdotool(const QStringList& Arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), Arguments);
    if (!p.waitForFinished(30000))
        p.kill();
}

void Capture(const QString& Nom)
{
    kwetest::CaptureEcran(Nom, 0);
}

using kwetest::TScenarioX;

template <class T>
T* FenetreVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

std::vector<kwebases::TLigneBase> LignesX()
{
    using kwepaie::LignePaie;
    return {LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S3")}, {QStringLiteral("SAL_PRE"), QStringLiteral("Luc")},
                                                  {QStringLiteral("SAL_NOM_MAR"), QStringLiteral("Petit")}}),
            LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), 3}, {QStringLiteral("SAL_CODE"), QStringLiteral("S3")},
                                                   {QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_DATE_ENT"), QDate(2012, 1, 10)}}),
            kwepaie::LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("012012")}})};
}

TEST(FenetresPaieFillonX, TheFillonWindowDrivenFromTheKeyboardAndTheMouseOfARealServer)
{
    if (!ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb) and xdotool";
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesX());
    QPointer<TFormPrevisuGen> apercu;
    TQRTexte::EnregistrerApercu([&apercu](std::shared_ptr<TRapport> Rapport) { apercu = OuvrirPrevisuGen(std::move(Rapport)); });
    const QString titre = QStringLiteral("Réduction Fillon annualisée 2012");
    auto activer = [titre] {
        Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titre, QStringLiteral("windowactivate"),
                 QStringLiteral("--sync")});
    };

    // "&Edition" with its accelerator opens the preview; Escape presses "&Annuler".
    {
        TFormMajFillon2011 f;
        f.FCheminBase = base;
        TScenarioX scenario(QStringLiteral("fillon-edition"), {
            {QStringLiteral("the Fillon window active, then Alt+E"),
             [&f] { return f.isVisible() && f.isActiveWindow() && TScenarioX::FocusClavierSur(f); },
             [] {
                 Capture(QStringLiteral("fillon2011.png"));
                 Xdotool({QStringLiteral("key"), QStringLiteral("alt+e")});
             }},
            // The preview opens in front of the modal window and takes the keyboard.
            {QStringLiteral("the preview active"), [&apercu] { return apercu && apercu->isVisible() && apercu->isActiveWindow(); },
             [] { QTest::qWait(800); }},
            {QStringLiteral("the preview closed"), [] { return true; },
             [&apercu] {
                 Capture(QStringLiteral("fillon2011-edition.png"));
                 apercu->close();
             }},
            {QStringLiteral("the Fillon window activated"), [] { return true; }, activer},
            // Once the preview is closed, Qt calls the Fillon window active before the server gives
            // it the keyboard: Escape waits for the server's focus.
            {QStringLiteral("the Fillon window active again, then Escape"),
             [&f] { return f.isActiveWindow() && TScenarioX::FocusClavierSur(f); },
             [] { Xdotool({QStringLiteral("key"), QStringLiteral("Escape")}); }},
        });
        f.AfficherFeuille();
        EXPECT_FALSE(scenario.Expire);
        EXPECT_EQ(scenario.Faites, 5u);
        EXPECT_EQ(f.ModalResult(), mrCancel);
        EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT")), QStringList{QStringLiteral("012012")});
    }
    TQRTexte::EnregistrerApercu(nullptr);

    // "Recalculer les bulletins" reached with Tab and pressed with the space bar.
    {
        TFormMajFillon2011 f;
        f.FCheminBase = base;
        int tabulations = 0;
        TScenarioX scenario(QStringLiteral("fillon-recalcul"), {
            {QStringLiteral("the Fillon window active"), [&f] { return f.isVisible() && f.isActiveWindow() && TScenarioX::FocusClavierSur(f); },
             [] {}},
            {QStringLiteral("\"Recalculer les bulletins\" reached with Tab, then space"), [&f, &tabulations] {
                 if (QApplication::focusWidget() == f.BitBtnRecalculer)
                     return true;
                 if (++tabulations < 20)
                     Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
                 return false;
             },
             [] { Xdotool({QStringLiteral("key"), QStringLiteral("space")}); }},
        });
        f.AfficherFeuille();
        EXPECT_FALSE(scenario.Expire);
        EXPECT_EQ(f.ModalResult(), mrOk);
        EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT")), QStringList{QStringLiteral("XX2012")});
    }
}

// The scenario runner itself: another window takes the focus before the last key, so Escape never
// reaches the Fillon window. The scenario fails within its guard (here 3 s), naming the step it
// waited on and leaving a screenshot, and closes what is left open instead of waiting for ever.
TEST(FenetresPaieFillonX, AKeyStolenByAnotherWindowFailsTheScenarioWithinItsGuard)
{
    if (!ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb) and xdotool";
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesX());
    TFormMajFillon2011 f;
    f.FCheminBase = base;
    // A window of its own that takes the keyboard from the modal window, as a box of another
    // program would.
    QWidget voleuse;
    voleuse.setWindowTitle(QStringLiteral("Another window"));
    voleuse.setWindowModality(Qt::ApplicationModal);
    voleuse.resize(300, 200);
    std::optional<TScenarioX> scenario;
    // Should the runner itself wait for ever, this test still ends (and fails: the failure below
    // is not the one expected).
    QTimer::singleShot(60000, &f, [&f, &voleuse] {
        if (!f.isVisible())
            return;
        ADD_FAILURE() << "the scenario's guard did not run";
        voleuse.close();
        static_cast<QDialog&>(f).reject();
    });
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_NONFATAL_FAILURE(
        {
            scenario.emplace(QStringLiteral("fillon-focus-stolen"),
                             std::vector<TScenarioX::TEtape>{
                                 {QStringLiteral("the Fillon window active"), [&f] { return f.isVisible() && f.isActiveWindow(); },
                                  [&voleuse] {
                                      voleuse.show();
                                      voleuse.activateWindow();
                                  }},
                                 {QStringLiteral("the other window active"),
                                  [&voleuse] { return voleuse.isActiveWindow() && TScenarioX::FocusClavierSur(voleuse); }, [] {}},
                                 {QStringLiteral("Escape"), [] { return true; }, [] { Xdotool({QStringLiteral("key"), QStringLiteral("Escape")}); }},
                             },
                             3000);
            f.AfficherFeuille();
        },
        "waiting on \"the windows closed after \"Escape\"\"");
    // The guard ran out once the last key was sent, after its own delay (not the default one), and
    // closed both windows.
    EXPECT_LT(chrono.elapsed(), kwetest::KDelaiGenereuxMs);
    ASSERT_TRUE(scenario);
    EXPECT_TRUE(scenario->Expire);
    EXPECT_GE(scenario->CalmeAvantExpirationMs, 3000);
    EXPECT_LT(scenario->CalmeAvantExpirationMs, TScenarioX::KDelaiParDefaut);
    EXPECT_EQ(scenario->Faites, 3u);
    EXPECT_EQ(scenario->EtapeAttendue, QStringLiteral("the windows closed after \"Escape\""));
    ASSERT_FALSE(scenario->Capture.isEmpty());
    EXPECT_GT(QFileInfo(scenario->Capture).size(), 0);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(voleuse.isVisible());
    // Nothing was changed: the window was closed by the guard (without its close query), not by
    // its buttons.
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT")), QStringList{QStringLiteral("012012")});
}

TEST(FenetresPaieFillonX, AHolidayQuestionAnsweredWithTheKeyboard)
{
    if (!ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb) and xdotool";
    kwepaie::TBancModulePaie banc;
    banc.Executer(banc.FichierPaieCommun(), QStringLiteral("INSERT INTO JOUR_FERIE (JF_ANNEE, JF_MOIS, JF_JOUR, JF_LIBELLE, JF_ACTIF) "
                                                            "VALUES (2025, 9, 1, \"Rentrée\", TRUE)"));
    // The two common bases under the names the holiday manager reaches.
    auto ouvrir = [&banc](const QString& Nom, const QString& Fichier, const QString& Structure) {
        auto b = std::make_unique<TKWEDataBase>();
        b->SetDatabaseName(Nom);
        b->SetRepertoireStructure(banc.RepBase());
        b->SetNomFichierStruct(Structure);
        b->CreerMoteur(tmkJet, Fichier);
        b->Open();
        return b;
    };
    auto reference = ouvrir(QStringLiteral("DB_C_PAIEZX"), banc.FichierPaieReference(), kwepaie::DescriptionPaieReference().FichierStructure());
    auto commun = ouvrir(QStringLiteral("DB_C_PAIE"), banc.FichierPaieCommun(), kwepaie::DescriptionPaieCommun().FichierStructure());
    TGestJourFerie g(2025);
    g.SetVue(vjfPerso);
    QString question;
    TScenarioX scenario(QStringLiteral("jour-ferie"), {
        {QStringLiteral("the holiday question active, then Alt+O"), [&question] {
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->isActiveWindow() && TScenarioX::FocusClavierSur(*b)) {
                     question = b->text();
                     return true;
                 }
             return false;
         },
         [] {
             Capture(QStringLiteral("jour-ferie-question.png"));
             Xdotool({QStringLiteral("key"), QStringLiteral("alt+o")});
         }},
    });
    EXPECT_TRUE(g.ValiderJour(EncodeDate(2025, 9, 1), QStringLiteral("Rentrée des classes"), false, true));
    EXPECT_FALSE(scenario.Expire);
    EXPECT_TRUE(question.startsWith(QStringLiteral("Vous êtes sur le point de mettre à jour \"Rentrée des classes\"")));
    EXPECT_EQ(banc.Lire(banc.FichierPaieCommun(), QStringLiteral("SELECT JF_LIBELLE FROM JOUR_FERIE")),
              QStringList{QStringLiteral("Rentrée des classes")});
}

}   // namespace
