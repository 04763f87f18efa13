// Bringing an element of a band to the front: a label and a filled frame overlapping on a page
// header; the written page (rendered to a PNG) shows the label's text only when the label is drawn
// after the frame.
#include "platform/report/Rapport.h"
#include "tests/fixtures/PixelsPage.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

enum class TPremierPlanRapport { Aucun, Libelle, Cadre, ElementDUneAutreBande };

// The final drawing order decides TexteVisible. With the frame added after the label and nothing
// moved, the frame is drawn last and hides the text; bringing the label to the front reverses
// that.
struct CasPremierPlanRapport {
    const char* Nom;
    bool CadreAjouteApres;          // the frame is added to the band after the label
    TPremierPlanRapport AuPremierPlan;
    bool Deplace;                   // what AuPremierPlan answers
    bool TexteVisible;              // the label's text shows over the frame on the page
};
KWE_CAS_NOMME(CasPremierPlanRapport, Nom)

class PremierPlanRapport : public ::testing::TestWithParam<CasPremierPlanRapport> {};

TEST_P(PremierPlanRapport, LeTexteNApparaitQueDessineApresLeCadre)
{
    const CasPremierPlanRapport& c = GetParam();
    TRapport rapport;
    TBande* haut = rapport.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("Entete"));
    haut->Hauteur = 20;
    // Called once per case, either before or after the label is added, because the order of
    // insertion into the band is the starting drawing order under test.
    auto ajouterCadre = [haut] {
        auto* f = haut->Ajouter<TFormeRapport>(QStringLiteral("Cadre"));
        f->Largeur = 100;
        f->Hauteur = 15;
        // The outline takes the same yellow as the fill, so the frame adds no dark pixels of its
        // own and the count made on the image at the end concerns the label alone.
        f->Couleur = QColor(255, 255, 0);
        f->CouleurFond = QColor(255, 255, 0);
        return f;
    };
    // When the frame comes second, the pointer stays null until the label exists; it is set in
    // both cases before the switch below reads it.
    TFormeRapport* cadre = c.CadreAjouteApres ? nullptr : ajouterCadre();
    auto* libelle = haut->Ajouter<TEtiquetteRapport>(QStringLiteral("Libelle"));
    libelle->Texte = QStringLiteral("Cabinet au premier plan");
    // The label spans 10 to 70 mm across and 4 to 10 mm down, much smaller than the 100 by 15 mm
    // frame, so the fill can cover its text completely.
    libelle->Gauche = 10;
    libelle->Haut = 4;
    libelle->Largeur = 60;
    libelle->Hauteur = 6;
    if (c.CadreAjouteApres)
        cadre = ajouterCadre();
    // This second band supplies an element that does not belong to the header, for the case where
    // the move has to be refused.
    TBande* detail = rapport.AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("Detail"));
    auto* ailleurs = detail->Ajouter<TEtiquetteRapport>(QStringLiteral("Ailleurs"));
    ailleurs->Texte = QStringLiteral("Corps");

    const TElementRapport* choisi = nullptr;
    switch (c.AuPremierPlan) {
    case TPremierPlanRapport::Aucun: break;
    case TPremierPlanRapport::Libelle: choisi = libelle; break;
    case TPremierPlanRapport::Cadre: choisi = cadre; break;
    case TPremierPlanRapport::ElementDUneAutreBande: choisi = ailleurs; break;
    }
    // Addresses are kept before the move, to recognise the elements afterwards whatever their new
    // positions.
    const std::vector<const TElementRapport*> avant{haut->Elements()[0].get(), haut->Elements()[1].get()};
    if (choisi) {
        EXPECT_EQ(haut->AuPremierPlan(choisi), c.Deplace);
        ASSERT_EQ(haut->Elements().size(), 2u);
        // With two elements, an unchanged first one is enough to show that the whole order is
        // unchanged.
        if (c.Deplace)
            EXPECT_EQ(haut->Elements().back().get(), choisi);
        else
            EXPECT_EQ(haut->Elements()[0].get(), avant[0]);
        EXPECT_EQ(detail->Elements().size(), 1u);
    }

    rapport.Prepare();
    ASSERT_EQ(rapport.Pages().NombrePages(), 1);
    const QImage image = kwetest::ImagePageEnregistree(rapport.Pages().Pages[0], rapport.Pages().TaillePoints(), 2);
    QDir().mkpath(kwetest::OutputDir() + QStringLiteral("/premier_plan"));
    EXPECT_TRUE(image.save(kwetest::OutputDir() + QStringLiteral("/premier_plan/") + QLatin1String(c.Nom)
                           + QStringLiteral(".png")));
    // Inside the frame's yellow area, the dark pixels are the label's text.
    const int sombres = kwetest::PixelsSombresSurCouleur(image, QColor(255, 255, 0));
    // A negative count is kept apart from zero: without the yellow area on the page, finding no
    // dark pixel would say nothing about the label being hidden.
    ASSERT_GE(sombres, 0) << "the frame is not on the page";
    if (c.TexteVisible)
        EXPECT_GT(sombres, 50);
    else
        EXPECT_EQ(sombres, 0);
}

// Nom also names the PNG written by the test, so two cases with the same name would overwrite each
// other's image.
INSTANTIATE_TEST_SUITE_P(
    Bande, PremierPlanRapport,
    ::testing::Values(CasPremierPlanRapport{"cadre_ajoute_apres", true, TPremierPlanRapport::Aucun, false, false},
                      CasPremierPlanRapport{"libelle_au_premier_plan", true, TPremierPlanRapport::Libelle, true, true},
                      CasPremierPlanRapport{"cadre_ajoute_avant", false, TPremierPlanRapport::Aucun, false, true},
                      CasPremierPlanRapport{"cadre_au_premier_plan", false, TPremierPlanRapport::Cadre, true, false},
                      CasPremierPlanRapport{"element_d_une_autre_bande", true,
                                            TPremierPlanRapport::ElementDUneAutreBande, false, false}),
    kwetest::NomDuCas());

}   // namespace
