// The rules of the configuration window that need no widget: controls by kind of application and
// deployment, paths that name a drive, the data root and its replacement in the other folders.
#include "environments/U_ReglesConfiguration.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Describes a path and whether it is full enough to be used from any current folder. The tables of
// this file all work alike: a row gives the input and the expected result, its Nom names the test,
// and the rule is called directly, with no window open.
struct CasCheminLecteurConfiguration {
    const char* Nom;
    const char* Chemin;
    bool Valide;
};
KWE_CAS_NOMME(CasCheminLecteurConfiguration, Nom)

class CheminLecteurConfiguration : public ::testing::TestWithParam<CasCheminLecteurConfiguration> {};

// The text is read as UTF-8, so a row may hold accented letters.
TEST_P(CheminLecteurConfiguration, Reconnait)
{
    EXPECT_EQ(CheminAvecLecteur(QString::fromUtf8(GetParam().Chemin)), GetParam().Valide);
}

// A drive letter is enough, with or without a separator, but a digit before the colon is not a
// drive. A network path needs both server and share, so "\\SRV" alone fails. The separator matters
// at the start of a path: "/srv/donnees" is a full POSIX path, while "\Data" depends on the
// current drive and is refused.
INSTANTIATE_TEST_SUITE_P(Chemins, CheminLecteurConfiguration,
                         ::testing::Values(CasCheminLecteurConfiguration{"lecteur_et_separateur", "D:\\Data", true},
                                           CasCheminLecteurConfiguration{"lecteur_seul", "d:", true},
                                           CasCheminLecteurConfiguration{"unc", "\\\\SRV\\Partage", true},
                                           CasCheminLecteurConfiguration{"unc_barres", "//srv/partage/x", true},
                                           CasCheminLecteurConfiguration{"unc_sans_partage", "\\\\SRV", false},
                                           CasCheminLecteurConfiguration{"absolu_posix", "/srv/donnees", true},
                                           CasCheminLecteurConfiguration{"relatif_windows", "Donnees\\Commun", false},
                                           CasCheminLecteurConfiguration{"relatif_posix", "donnees/commun", false},
                                           CasCheminLecteurConfiguration{"racine_de_lecteur_sans_lettre", "\\Data", false},
                                           CasCheminLecteurConfiguration{"chiffre_deux_points", "1:\\Data", false},
                                           CasCheminLecteurConfiguration{"vide", "", false}),
                         kwetest::NomDuCas());

// The expected states written out per row: P menu program, C configuration of production,
// D deployed, G client-service server or base missing.
struct CasReglesConfiguration {
    // Names the row in the test's name; the remaining fields are the three inputs and the expected
    // state.
    const char* Nom;
    TAppliEnv Appli;
    bool Deploye, OxaIncomplet;
    // Filled by position in the rows below. All its fields are booleans, so one added or moved in
    // the middle would shift the values after it without a compile error; the rows have to change
    // with it.
    TEtatControlesConfiguration Attendu;
};
KWE_CAS_NOMME(CasReglesConfiguration, Nom)

class ReglesControlesConfiguration : public ::testing::TestWithParam<CasReglesConfiguration> {};

// Compares field by field, so a failure names the control concerned. A field added to the state
// stays unchecked until it has its own line here.
TEST_P(ReglesControlesConfiguration, DonneLEtatDesControles)
{
    const CasReglesConfiguration& cas = GetParam();
    const TEtatControlesConfiguration e = CalculerEtatControlesConfiguration(cas.Appli, cas.Deploye, cas.OxaIncomplet);
    const TEtatControlesConfiguration& a = cas.Attendu;
    EXPECT_EQ(e.RacineModifierSupprimer, a.RacineModifierSupprimer);
    EXPECT_EQ(e.ListeEtAjout, a.ListeEtAjout);
    EXPECT_EQ(e.PanneauParamDefaut, a.PanneauParamDefaut);
    // Expected in one row, the configuration of production on a non-deployed environment with the
    // server or base missing. The same lack under the menu program shows PanneauParamDefaut
    // instead, and under a production program neither.
    EXPECT_EQ(e.CadenasServeurs, a.CadenasServeurs);
    EXPECT_EQ(e.VerifierMaj, a.VerifierMaj);
    EXPECT_EQ(e.Actualites, a.Actualites);
    EXPECT_EQ(e.AideOxaClient, a.AideOxaClient);
    EXPECT_EQ(e.ServeurBaseOxaModifiables, a.ServeurBaseOxaModifiables);
    // Expected when the environment is deployed, and for the configuration of production in both
    // cases.
    EXPECT_EQ(e.PanneauDeploiement, a.PanneauDeploiement);
    // Follows Deploye in every row, and BoutonDeployer is its opposite. That button is true even
    // where PanneauDeploiement is false, as in "menu_non_deploye", so its value alone does not say
    // that it can be seen.
    EXPECT_EQ(e.LibelleDeploye, a.LibelleDeploye);
    EXPECT_EQ(e.BoutonDeployer, a.BoutonDeployer);
    // Expected for the configuration of production on a deployed environment alone, whereas
    // MarqueDeploiement belongs to the menu program on a deployed one.
    EXPECT_EQ(e.BoutonDesactiverDeploiement, a.BoutonDesactiverDeploiement);
    EXPECT_EQ(e.MarqueDeploiement, a.MarqueDeploiement);
}

// Field order: RacineModifierSupprimer, ListeEtAjout, PanneauParamDefaut, CadenasServeurs,
// VerifierMaj, Actualites, AideOxaClient, ServeurBaseOxaModifiables, PanneauDeploiement,
// LibelleDeploye, BoutonDeployer, BoutonDesactiverDeploiement, MarqueDeploiement.
INSTANTIATE_TEST_SUITE_P(
    Applications, ReglesControlesConfiguration,
    ::testing::Values(
        // The menu program changes a non-deployed environment; a deployed one is read-only and marked.
        CasReglesConfiguration{"menu_non_deploye", taePYMMenu, false, false,
                               {true, true, false, false, false, false, true, false, false, false, true, false, false}},
        CasReglesConfiguration{"menu_non_deploye_sans_oxa", taePYMMenu, false, true,
                               {true, true, true, false, false, false, true, false, false, false, true, false, false}},
        CasReglesConfiguration{"menu_deploye", taePYMMenu, true, false,
                               {false, true, false, false, false, true, true, false, true, true, false, false, true}},
        // The configuration of production changes everything and may withdraw a deployment.
        CasReglesConfiguration{"config_prod_non_deploye_sans_oxa", taeKWEConfigProd, false, true,
                               {true, true, false, true, false, false, false, true, true, false, true, false, false}},
        CasReglesConfiguration{"config_prod_deploye", taeKWEConfigProd, true, false,
                               {true, true, false, false, false, false, false, true, true, true, false, true, false}},
        // A production program only looks: no list, no add, no change.
        CasReglesConfiguration{"production_non_deploye", taeProduction, false, true,
                               {false, false, false, false, true, true, false, false, false, false, true, false, false}},
        CasReglesConfiguration{"production_deploye", taeProduction, true, false,
                               {false, false, false, false, false, true, false, false, true, true, false, false, false}},
        CasReglesConfiguration{"outil_zt_non_deploye", taeOutilZT, false, false,
                               {false, false, false, false, true, true, false, false, false, false, true, false, false}}),
    kwetest::NomDuCas());

// Commun is the commons folder, Racine the data root deduced from it: the parent folder, kept with
// its final separator so that a folder name can be appended directly.
struct CasRacineConfiguration {
    const char* Nom;
    const char* Commun;
    const char* Racine;
};
KWE_CAS_NOMME(CasRacineConfiguration, Nom)

class RacineDonneesConfiguration : public ::testing::TestWithParam<CasRacineConfiguration> {};

TEST_P(RacineDonneesConfiguration, SeCalculeDuRepertoireDesCommuns)
{
    EXPECT_EQ(CalculerRacineDonnees(QString::fromUtf8(GetParam().Commun)), QString::fromUtf8(GetParam().Racine));
}

// The last part is removed and the path keeps its own kind of separator: "D:\DATA\Commun" gives
// "D:\DATA\", "/srv/data/Commun" gives "/srv/data/". At the top of a drive or of the file system
// the root remains, "D:\" or "/". "D:Commun" has no separator to keep, so one is added. An empty
// folder gives an empty root, not a separator alone.
INSTANTIATE_TEST_SUITE_P(Communs, RacineDonneesConfiguration,
                         ::testing::Values(CasRacineConfiguration{"windows", "D:\\DATA\\Commun", "D:\\DATA\\"},
                                           CasRacineConfiguration{"racine_du_lecteur", "D:\\Commun", "D:\\"},
                                           CasRacineConfiguration{"lecteur_sans_separateur", "D:Commun", "D:\\"},
                                           CasRacineConfiguration{"unc", "\\\\SRV\\Partage\\Commun", "\\\\SRV\\Partage\\"},
                                           CasRacineConfiguration{"posix", "/srv/data/Commun", "/srv/data/"},
                                           CasRacineConfiguration{"posix_racine", "/Commun", "/"},
                                           CasRacineConfiguration{"vide", "", ""}),
                         kwetest::NomDuCas());

// Checks what happens to the other folders when the data root changes: those under the old root
// move, empty ones are filled, foreign ones stay.
TEST(RemplacementRacineDonnees, RemplaceSansCasseEtRemplitLesChampsVides)
{
    const QString ancienne = QStringLiteral("D:\\Data\\");
    // The missing final separator is added in the style of the path: a backslash here, a slash for
    // "/srv/base" further down.
    const QString nouvelle = RacineAvecSeparateur(QStringLiteral("E:\\Base"));
    EXPECT_EQ(nouvelle, QStringLiteral("E:\\Base\\"));
    // "D:\DATA\" matches the old root "D:\Data\" without regard to case; the remaining "Commun" is
    // put behind the new root.
    EXPECT_EQ(RemplacerRacineDonnees(QStringLiteral("D:\\DATA\\Commun"), ancienne, nouvelle, QStringLiteral("Commun")),
              QStringLiteral("E:\\Base\\Commun"));
    // An empty field takes the new root followed by the last argument, the folder's default name.
    EXPECT_EQ(RemplacerRacineDonnees(QString(), ancienne, nouvelle, QStringLiteral("Paie")), QStringLiteral("E:\\Base\\Paie"));
    // Not under the old root, so the user's own folder is kept and the default name is not used.
    EXPECT_EQ(RemplacerRacineDonnees(QStringLiteral("F:\\Autre\\Donnees"), ancienne, nouvelle, QStringLiteral("Donnees")),
              QStringLiteral("F:\\Autre\\Donnees"));

    const QString posixAncienne = QStringLiteral("/srv/data/");
    const QString posixNouvelle = RacineAvecSeparateur(QStringLiteral("/srv/base"));
    EXPECT_EQ(posixNouvelle, QStringLiteral("/srv/base/"));
    EXPECT_EQ(RemplacerRacineDonnees(QStringLiteral("/srv/data/Commun"), posixAncienne, posixNouvelle, QStringLiteral("Commun")),
              QStringLiteral("/srv/base/Commun"));
    // The default name is given with a backslash but comes out as "Etats/Bmp", matching the
    // separator of the POSIX root.
    EXPECT_EQ(RemplacerRacineDonnees(QString(), posixAncienne, posixNouvelle, QStringLiteral("Etats\\Bmp")),
              QStringLiteral("/srv/base/Etats/Bmp"));
}

}   // namespace
