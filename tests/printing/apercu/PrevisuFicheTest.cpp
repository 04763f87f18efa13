// The preview of a data window's report through the generic preview window registered by the
// printing layer: what the window hands over (events, report, caller buttons, close query), the
// preview opened while the data window is modal, and its end with the data window.
#include "forms/U_FicheBDD.h"
#include "forms/U_FicheBDD_Previsu.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/Exception.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/apercu/U_EnregistrementPrevisuFiche.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A report of `pages` pages, each holding one line of a strings band taller than half a page.
std::shared_ptr<TRapport> Rapport(const QString& titre, int pages)
{
    auto r = std::make_shared<TRapport>();
    r->Titre = titre;
    TBande* lignes = r->AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    lignes->Hauteur = 150;
    auto* l = lignes->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    l->Source = TEtiquetteRapport::TSource::LigneChaines;
    l->Largeur = 180;
    for (int i = 1; i <= pages; ++i)
        lignes->Lignes << QStringLiteral("Page %1").arg(i);
    return r;
}

class PrevisuFiche : public ::testing::Test {
protected:
    void SetUp() override { EnregistrerPrevisuFicheBDD(); }
    void TearDown() override { EnregistrerOuvrirPrevisuFiche({}); }
};

// A click delivered by the window system to a button of a window (refused when the window is
// blocked by a modal one).
void CliquerParLaFenetre(QWidget* fenetre, QWidget* bouton)
{
    QTest::mouseClick(fenetre->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      bouton->mapTo(fenetre, bouton->rect().center()));
    QCoreApplication::processEvents();
}

TEST_F(PrevisuFiche, WindowHandsItsEventsReportAndButtonsToThePreview)
{
    TFicheBDD fiche;
    fiche.setObjectName(QStringLiteral("FormEssaiEtat"));
    fiche.SetGererMacros(false);
    auto rapport = Rapport(QStringLiteral("Liste des salariés"), 2);
    fiche.DeclarerQuickRep(rapport);

    auto* gestion = new TGestionBoutonPrevGen(&fiche);
    int clics = 0;
    gestion->SurClickBouton[0] = [&clics](QObject*) { ++clics; };
    gestion->SurClickBouton[2] = [](QObject*) {};
    gestion->HintBouton[0] = QStringLiteral("Envoyer au salarié");

    QStringList ged, mails;
    fiche.SurGEDClick = [&ged](TFormPrevisuGen*, const QString& fichier, TChoixUtilImpression, bool) { ged << fichier; };
    fiche.SurMailClick = [&mails](TFormPrevisuGen*, const QString& email, const QString&) { mails << email; };
    std::vector<std::pair<TFormPrevisuGen*, bool>> vues;   // the window, and whether it was visible
    fiche.SurPrevisualiser = [&vues](TFormPrevisuGen* p) { vues.emplace_back(p, p->isVisible()); };
    int questions = 0;
    bool fermetureAutorisee = false;
    fiche.OnCloseQuery = [&](bool& canClose) {
        ++questions;
        canClose = fermetureAutorisee;
    };

    QPointer<TFormPrevisuGen> previsu = qobject_cast<TFormPrevisuGen*>(fiche.PrevisualiserQuickRep());
    ASSERT_TRUE(previsu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(previsu));
    EXPECT_EQ(fiche.GestionBoutonPrev(), gestion);
    EXPECT_TRUE(previsu->isWindow());
    EXPECT_FALSE(previsu->isModal());
    EXPECT_FALSE(previsu->GererMacros());
    EXPECT_EQ(previsu->QuickRepActif(), rapport.get());
    EXPECT_EQ(previsu->windowTitle(), QStringLiteral("Liste des salariés"));
    EXPECT_EQ(previsu->NombrePages(), 2);
    ASSERT_EQ(vues.size(), 1u);
    EXPECT_EQ(vues[0].first, previsu.data());
    EXPECT_FALSE(vues[0].second) << "SurPrevisualiser sees the window before it is shown";

    // The caller's buttons.
    EXPECT_TRUE(previsu->Boutons(1));
    EXPECT_FALSE(previsu->Boutons(2));
    EXPECT_TRUE(previsu->Boutons(3));
    auto* bouton1 = previsu->findChild<QToolButton*>(QStringLiteral("ToolButtonUtil1"));
    ASSERT_NE(bouton1, nullptr);
    EXPECT_EQ(bouton1->toolTip(), QStringLiteral("Envoyer au salarié"));
    CliquerParLaFenetre(previsu, bouton1);
    EXPECT_EQ(clics, 1);

    // The window's document-store and mail handlers.
    ASSERT_TRUE(previsu->SurGEDClick());
    previsu->SurGEDClick()(previsu, QStringLiteral("GED.PDF"), TChoixUtilImpression{cuiGEDAuto}, false);
    ASSERT_TRUE(previsu->SurMailClick);
    previsu->SurMailClick(previsu, QStringLiteral("paie@exemple.fr"), QStringLiteral("GED.PDF"));
    EXPECT_EQ(ged, QStringList{QStringLiteral("GED.PDF")});
    EXPECT_EQ(mails, QStringList{QStringLiteral("paie@exemple.fr")});

    // Escape closes the preview after the window's close query.
    auto* page = previsu->findChild<QLineEdit*>(QStringLiteral("EditPage"));
    ASSERT_NE(page, nullptr);
    previsu->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(previsu));
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(previsu && previsu->isVisible()) << "refused by the window's close query";
    fermetureAutorisee = true;
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(questions, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(previsu) << "a closed preview frees itself";
    EXPECT_EQ(rapport.use_count(), 2) << "the report is back with the window (and this test) only";
}

TEST_F(PrevisuFiche, PreviewOfAModalWindowIsUsableAndEndsWithIt)
{
    QPointer<TFormPrevisuGen> previsu;
    auto rapport = Rapport(QStringLiteral("Bulletins"), 3);
    int pageVue = 0;
    {
        TFicheBDD fiche;
        fiche.setObjectName(QStringLiteral("FormEssaiModal"));
        fiche.SetGererMacros(false);
        fiche.DeclarerQuickRep(rapport);
        fiche.resize(300, 200);
        kwetest::TScenarioX scenario(QStringLiteral("previsu-fiche-modale"), {kwetest::QuandVisible(QStringLiteral("the modal window"), fiche, [&] {
            // Whatever happens here, the modal window ends.
            struct Fin {
                TFicheBDD& f;
                ~Fin() { f.SetModalResult(mrCancel); }
            } fin{fiche};
            previsu = qobject_cast<TFormPrevisuGen*>(fiche.PrevisualiserQuickRep());
            ASSERT_TRUE(previsu);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(previsu));
            auto* suivant = previsu->findChild<QToolButton*>(QStringLiteral("ToolButtonSuivant"));
            ASSERT_NE(suivant, nullptr);
            CliquerParLaFenetre(previsu, suivant);
            auto* page = previsu->findChild<QLineEdit*>(QStringLiteral("EditPage"));
            ASSERT_NE(page, nullptr);
            pageVue = page->text().toInt();
        })});
        fiche.ShowModal();
        EXPECT_TRUE(scenario.Reussi());
        EXPECT_EQ(pageVue, 2) << "the preview takes clicks while its window is modal";
        EXPECT_TRUE(previsu) << "the preview stays open after its window is hidden";
    }
    EXPECT_FALSE(previsu) << "the preview ends with its window";
    EXPECT_EQ(rapport.use_count(), 1);
}

TEST_F(PrevisuFiche, NothingToShowOrNoPreviewRegistered)
{
    TFicheBDD fiche;
    fiche.SetGererMacros(false);
    EXPECT_EQ(fiche.PrevisualiserQuickRep(), nullptr) << "no report";
    fiche.DeclarerQuickRep(Rapport(QStringLiteral("Etat"), 1));
    EnregistrerOuvrirPrevisuFiche({});
    EXPECT_THROW(fiche.PrevisualiserQuickRep(), Exception);
}

}   // namespace
