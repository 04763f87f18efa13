// The fixed-asset and review-guide modules registered by InitialiserComptabilite as the dossier's
// Immo and Revision bases and as BaseImmo and BaseRevision of the bulk operations, the other
// registered modules kept, and removed by TerminerComptabilite.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/D_BDDImmo.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "tests/fixtures/ModulesDossierEnregistreurs.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(ModulesBasesDossier, ImmoEtRevisionEnregistresPuisRetires)
{
    // The state started here is stopped last, after the data modules are freed. The registry holds
    // bare pointers to the local recorders, so it is emptied before they go out of scope.
    TKWEEtatDAL::Instance().Demarrer();
    InitialiserKWEBdd();
    QStringList journal;
    kwetest::TBaseDossierEnregistreur autre{journal, QStringLiteral("Autre")};
    kwetest::TPaieDossierEnregistreur paie{journal};
    TModulesDonneesDossier avant;
    avant.Revision = &autre;
    avant.Paie = &paie;
    DefinirModulesDonneesDossier(avant);
    InitialiserComptabilite();
    const TModulesDonneesDossier& m = ModulesDonneesDossier();
    EXPECT_NE(m.Immo, nullptr);
    EXPECT_NE(m.Revision, nullptr);
    EXPECT_NE(m.Revision, &autre);
    EXPECT_EQ(m.Paie, &paie) << "kept";
    ASSERT_TRUE(ServicesRelationsComptaDefinis().BaseImmo);
    ASSERT_TRUE(ServicesRelationsComptaDefinis().BaseRevision);
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseImmo(), DataModuleBDDImmo()->DatabaseD_IMMO());
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseRevision(), DataModuleBDDGuideRev()->DatabaseD_REVISION());
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseImmo()->DatabaseName(), QStringLiteral("DB_D_IMMO"));
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseRevision()->DatabaseName(), QStringLiteral("DB_D_REVISION"));
    TerminerComptabilite();
    EXPECT_EQ(ModulesDonneesDossier().Immo, nullptr);
    EXPECT_EQ(ModulesDonneesDossier().Revision, nullptr);
    EXPECT_EQ(ModulesDonneesDossier().Paie, &paie);
    EXPECT_FALSE(ServicesRelationsComptaDefinis().BaseImmo);
    DefinirModulesDonneesDossier({});
    LibererDataModuleBDDGuideRev();
    LibererDataModuleBDDImmo();
    LibererDataModuleBDDCompta();
    TKWEEtatDAL::Instance().Arreter();
}

}   // namespace
