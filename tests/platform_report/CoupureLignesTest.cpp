// Lines of a report text: paragraphs split on CR LF, LF and CR; a line that fits is kept as it
// is (blanks included); a line too wide is broken at blanks. Metrics of a font are the same
// whichever fonts were measured in between.
#include "platform/report/Rapport_MiseEnPage.h"
#include "tests/fixtures/TestSupport.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

struct CasCoupureLignes {
    const char* Nom;
    QString Texte;
    bool Retour;
    // Width in millimetres; 0: just too narrow for "aaa bbb" but wide enough for "aaa".
    double Largeur;
    QStringList Attendues;
};
KWE_CAS_NOMME(CasCoupureLignes, Nom)

QFont PoliceCoupureLignes()
{
    return QFont(QStringLiteral("DejaVu Sans"), 8);
}

class CoupureLignesTest : public ::testing::TestWithParam<CasCoupureLignes> {};

TEST_P(CoupureLignesTest, DonneLesLignesAttendues)
{
    const CasCoupureLignes& cas = GetParam();
    double largeur = cas.Largeur;
    if (largeur == 0) {
        const QFontMetricsF fm(MesureRapport::PoliceInterne(PoliceCoupureLignes()));
        largeur = (fm.horizontalAdvance(QStringLiteral("aaa bb")) + 1) / MesureRapport::DpParMm;
    }
    EXPECT_EQ(MesureRapport::Couper(cas.Texte, PoliceCoupureLignes(), largeur, cas.Retour), cas.Attendues);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, CoupureLignesTest,
    ::testing::Values(
        CasCoupureLignes{"CrLf", QStringLiteral("a\r\nb"), false, 100, {"a", "b"}},
        CasCoupureLignes{"LfSeul", QStringLiteral("a\nb"), false, 100, {"a", "b"}},
        CasCoupureLignes{"CrSeul", QStringLiteral("a\rb"), false, 100, {"a", "b"}},
        CasCoupureLignes{"LfCrDonneUneLigneVide", QStringLiteral("a\n\rb"), false, 100, {"a", "", "b"}},
        CasCoupureLignes{"CrLfFinalDonneUneLigneVide", QStringLiteral("a\r\n"), true, 100, {"a", ""}},
        CasCoupureLignes{"TexteVide", QString(), true, 100, {""}},
        CasCoupureLignes{"LigneQuiTientGardeSesBlancs", QStringLiteral("  mot  "), true, 100, {"  mot  "}},
        CasCoupureLignes{"SansRetourLigneTropLargeGardee", QStringLiteral("aaa bbb"), false, 0, {"aaa bbb"}},
        CasCoupureLignes{"LigneTropLargeCoupeeAuBlanc", QStringLiteral("aaa bbb"), true, 0, {"aaa", "bbb"}},
        CasCoupureLignes{"ParagraphesCoupesChacun", QStringLiteral("aaa bbb\r\naaa"), true, 0, {"aaa", "bbb", "aaa"}}),
    [](const ::testing::TestParamInfo<CasCoupureLignes>& info) { return std::string(info.param.Nom); });

TEST(MetriquesPoliceRapport, MemesValeursQuellesQueSoientLesPolicesMesureesEntreTemps)
{
    QFont petite = PoliceCoupureLignes();
    QFont grande = petite;
    grande.setPointSize(14);
    const double lignePetite = MesureRapport::HauteurLigne(petite);
    const double ligneGrande = MesureRapport::HauteurLigne(grande);
    EXPECT_LT(lignePetite, ligneGrande);
    // As measured directly in the internal font.
    EXPECT_DOUBLE_EQ(lignePetite,
                     QFontMetricsF(MesureRapport::PoliceInterne(petite)).lineSpacing() / MesureRapport::DpParMm);
    EXPECT_DOUBLE_EQ(MesureRapport::HauteurTexte(grande),
                     QFontMetricsF(MesureRapport::PoliceInterne(grande)).height() / MesureRapport::DpParMm);
    // A bold font of the same size is another font.
    QFont grasse = petite;
    grasse.setBold(true);
    const QString texte = QStringLiteral("Montant 12 345,67");
    EXPECT_LT(MesureRapport::Metriques(petite).Largeur(texte), MesureRapport::Metriques(grasse).Largeur(texte));
    EXPECT_DOUBLE_EQ(MesureRapport::Metriques(petite).Largeur(texte),
                     QFontMetricsF(MesureRapport::PoliceInterne(petite)).horizontalAdvance(texte));
    EXPECT_DOUBLE_EQ(MesureRapport::HauteurLigne(petite), lignePetite);
}

}  // namespace
