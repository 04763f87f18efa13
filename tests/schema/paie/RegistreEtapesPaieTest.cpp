// Every payroll update step is found by its class name once the schema update is declared, on the
// base class of its family (the steps that take the engine's DAO base are TExecuterDB).
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJEtapesPaie.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the registered payroll steps against one table of class names, used in two ways. The
// parameterized suite creates each step by name through TExecuter::Creer and looks at its
// parameter, its base class and the lookup in upper case. A separate test compares the same table
// with ClassesEtapesMAJPaie in both directions, so a step added to or removed from that list needs
// the same change here.
struct CasRegistreEtapesPaie {
    const char* Nom;
    // Checked both ways: true requires a TExecuterDB and false forbids one, so a step moved to the
    // other family fails until its flag is changed.
    bool AvecBaseDAO;
};
KWE_CAS_NOMME(CasRegistreEtapesPaie, Nom)

const CasRegistreEtapesPaie KClassesRegistreEtapesPaie[] = {
    {"TMaj7561", false}, {"TMajAF2016", false}, {"TMajLODEOM2016", false}, {"TMajLODEOM2016SansAf", false},
    {"TMajRecalculExoACCRE", false}, {"TMaj7560", false}, {"TMajHSDefiscalisee", false}, {"TMajFillonOct2019", true},
    {"TMajFillonDec2019", true}, {"TMajAbattFillon2020", true}, {"TMajReguleCOVID", true}, {"TMajRegulePlafondOC", true},
    {"TMajReguleOC", true}, {"TMajEditionExoCovidEff2020", false}, {"TMajFillonRemInfSmic", false},
    {"TMajDADSCodeC_PAIE", false}, {"TMajDadsCode", false}, {"TMajDadsTaxeEtab", false}, {"TMajNettoyageDFS", false},
    {"TMajN4DSV01X06D_PAIE", false}, {"TMajN4DSV01X06C_PAIE", false}, {"TMajStatutCategConv", false},
    {"TMajRubCaisseALS_MO", false}, {"TMajCaisseDossier", false}, {"TMajMornayDossier", false}, {"TMajURSSAFDossier", false},
    {"TMajTrfComptable", false}, {"TMajGrilleC_PAIE", false}, {"TMajLgnGrilleDesc1", false},
    {"TMajDateAncienneteEtablissement", false}, {"TMAJForfaitSociale2010", false}, {"TMajValeurPoint", false},
    {"TMAJCocheCP", false}, {"TMajBonification", false}, {"TMAJSupprTCPP_D_PAIE", false}, {"TMAJSupprTCPP_C_PAIE", false},
    {"TMajFillon2011", false},
    {"TMajD_PAIE_CRDS2012", false}, {"TMajC_PAIE_CRDS2012", false}, {"TMajcoche10emeMaintien", false}, {"TMajParamOD", false},
    {"TTransfertRubrique", false}, {"TTransfertRubriqueC_PAIE", false}, {"TMajConvCollC_Paie", false},
    {"TMajLibelleDUCS", false}, {"TMajSupprAlsMo", false}, {"TMajConvCollD_Paie", false}, {"TMajEffectifURSSAF", false},
    {"TMajDADSUDSN", false}, {"TMajACT_DATE_DEB_CONTRAT", false}, {"TMajPenibilite", false}, {"TMajID_DSN", false},
    {"TNettoyageJFPerso", false}, {"TNettoyageJFDossier", false}, {"TMajDateGestionCaisses", false}, {"TMajTypeBase", false},
    {"TMajReintegrationExeFP", false}, {"TMajCICE2018", false}, {"TMajDatesContratsOC", true}, {"TMajMotifAbsHalvo", true},
    {"TMajCalculEffectifMoyen", true}, {"TMajFillonPerso", true}, {"TMajFussionAA", true}, {"TMajSeparationLBFillon2019", true},
    {"TMajExoCovidEff2020", false}, {"TMajPerExoCovid2021", false}, {"TMajRadioBoxTaxeAssujettissement", false},
    {"TMajMasseSalariale", true}, {"TMajCalculMasseSalariale012024", false}};

class RegistreEtapesPaie : public ::testing::TestWithParam<CasRegistreEtapesPaie> {};

TEST_P(RegistreEtapesPaie, ResolvesByNameOnTheBaseClassOfItsFamily)
{
    // Repeated in each case because a test may be run alone or in another order, and the names
    // must be registered before Creer looks them up.
    DeclarerMiseAJourBaseSchema();
    // The step is created but not executed, so the path is just a value to find again in Param and
    // no such base has to exist.
    auto etape = TExecuter::Creer(QString::fromLatin1(GetParam().Nom), QStringLiteral("/srv/A1/D_PAIE1999.MDB"));
    ASSERT_TRUE(etape);
    EXPECT_EQ(etape->Param(), QStringLiteral("/srv/A1/D_PAIE1999.MDB"));
    EXPECT_EQ(dynamic_cast<TExecuterDB*>(etape.get()) != nullptr, GetParam().AvecBaseDAO);
    // Names are found whatever their case.
    EXPECT_TRUE(TExecuter::EstEnregistree(QString::fromLatin1(GetParam().Nom).toUpper()));
}

INSTANTIATE_TEST_SUITE_P(Classes, RegistreEtapesPaie, ::testing::ValuesIn(KClassesRegistreEtapesPaie), kwetest::NomDuCas());

TEST(RegistreEtapesPaieListe, TheListOfTheRegisteredClassesIsExactlyTheSteps)
{
    QStringList attendu;
    for (const CasRegistreEtapesPaie& c : KClassesRegistreEtapesPaie)
        attendu << QString::fromLatin1(c.Nom);
    QStringList noms = ClassesEtapesMAJPaie();
    // Sorting both lists makes the order of registration irrelevant, but not the number of
    // entries: a name present twice on one side and once on the other still fails. The comparison
    // is case-sensitive, so TMAJCocheCP must be spelled the same in both.
    noms.sort();
    attendu.sort();
    EXPECT_EQ(noms, attendu);
}

}   // namespace
