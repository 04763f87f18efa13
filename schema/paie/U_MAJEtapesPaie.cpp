/*
 * Gathers the payroll update steps of every family into one registration call and gives the list
 * of their class names. The registration hands over to one function per family, each of which
 * records its own classes with TExecuter. The name list is built apart from it: the recalculation
 * steps come from their table, the others from literals kept here. A step added to a family
 * therefore also has to be added to the list.
 */
#include "schema/paie/U_MAJEtapesPaie.h"

#include "core/U_Executer.h"
#include "schema/paie/U_MAJEtapesPaie_Caisses.h"
#include "schema/paie/U_MAJEtapesPaie_Corrections.h"
#include "schema/paie/U_MAJEtapesPaie_Cotisations.h"
#include "schema/paie/U_MAJEtapesPaie_Covid.h"
#include "schema/paie/U_MAJEtapesPaie_Declarations.h"
#include "schema/paie/U_MAJEtapesPaie_Emplois.h"
#include "schema/paie/U_MAJEtapesPaie_Fillon.h"
#include "schema/paie/U_MAJEtapesPaie_Masse.h"
#include "schema/paie/U_MAJEtapesPaie_Regules.h"
#include "schema/paie/U_MAJEtapesPaie_Variables.h"
#include "schema/paie/U_MAJPaieRecalcul.h"

// Has to run before an update script names one of these classes in an EXE= command, since the
// command creates the step from its registered name.
void DeclarerEtapesMAJPaie()
{
    DeclarerEtapesRecalculPaie();
    DeclarerEtapesRegulesPaie();
    DeclarerEtapesDeclarationsPaie();
    DeclarerEtapesCaissesPaie();
    DeclarerEtapesVariablesPaie();
    DeclarerEtapesCotisationsPaie();
    DeclarerEtapesEmploisPaie();
    DeclarerEtapesCorrectionsPaie();
    DeclarerEtapesFillonPaie();
    DeclarerEtapesCovidPaie();
    DeclarerEtapesMassePaie();
}

QStringList ClassesEtapesMAJPaie()
{
    // The recalculation steps are read from EtapesRecalculPaie, so a new entry in that table
    // appears here without any change.
    QStringList noms;
    for (const TEtapeRecalculPaie& e : EtapesRecalculPaie())
        noms << QString::fromLatin1(e.Classe);
    // These literals have to repeat the registered names letter for letter, including the mixed
    // TMaj and TMAJ prefixes.
    for (const char* n :
         {"TMajRegulePlafondOC", "TMajReguleOC", "TMajEditionExoCovidEff2020", "TMajDADSCodeC_PAIE", "TMajDadsCode",
          "TMajDadsTaxeEtab", "TMajNettoyageDFS", "TMajN4DSV01X06D_PAIE", "TMajN4DSV01X06C_PAIE", "TMajStatutCategConv",
          "TMajRubCaisseALS_MO", "TMajCaisseDossier", "TMajMornayDossier", "TMajURSSAFDossier", "TMajTrfComptable",
          "TMajGrilleC_PAIE", "TMajLgnGrilleDesc1", "TMajDateAncienneteEtablissement", "TMAJForfaitSociale2010",
          "TMajValeurPoint", "TMAJCocheCP", "TMajBonification", "TMAJSupprTCPP_D_PAIE", "TMAJSupprTCPP_C_PAIE",
          "TMajFillon2011"})
        noms << QString::fromLatin1(n);
    for (const char* n : {"TMajD_PAIE_CRDS2012", "TMajC_PAIE_CRDS2012", "TMajcoche10emeMaintien", "TMajParamOD", "TTransfertRubrique",
                          "TTransfertRubriqueC_PAIE", "TMajConvCollC_Paie", "TMajLibelleDUCS", "TMajSupprAlsMo", "TMajConvCollD_Paie", "TMajEffectifURSSAF", "TMajDADSUDSN",
                          "TMajACT_DATE_DEB_CONTRAT", "TMajPenibilite", "TMajID_DSN", "TNettoyageJFPerso", "TNettoyageJFDossier",
                          "TMajDateGestionCaisses", "TMajTypeBase", "TMajReintegrationExeFP", "TMajCICE2018", "TMajDatesContratsOC",
                          "TMajMotifAbsHalvo", "TMajCalculEffectifMoyen", "TMajFillonPerso", "TMajFussionAA",
                          "TMajSeparationLBFillon2019", "TMajExoCovidEff2020", "TMajPerExoCovid2021", "TMajRadioBoxTaxeAssujettissement",
                          "TMajMasseSalariale", "TMajCalculMasseSalariale012024"})
        noms << QString::fromLatin1(n);
    return noms;
}
