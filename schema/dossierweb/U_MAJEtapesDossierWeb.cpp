/*
 * Connects the web-copy catch-up and the common-folder steps to the code that launches them,
 * without running any of them. The catch-up is handed over as a function pointer, while the steps
 * are registered with TExecuter by class and name. The single function here has to be called
 * before a script asks for one of these names.
 */
#include "schema/dossierweb/U_MAJEtapesDossierWeb.h"

#include "common/U_MiseAJourBaseContrat.h"
#include "core/U_Executer.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"
#include "schema/dossierweb/U_MAJEtapesAGR.h"
#include "schema/dossierweb/U_MAJEtapesNPC.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"

void DeclarerEtapesMAJDossierWeb()
{
    DeclarerMettreANiveauBaseMySQLDossier(&MettreANiveauBaseMySQLDossier);
    // The text is the key that scripts use, so a class that is renamed must keep its text here or
    // the scripts naming it will no longer find it.
    TExecuter::RegisterClass<TMajRacineReferenceNPC>(QStringLiteral("TMajRacineReferenceNPC"));
    TExecuter::RegisterClass<TMajORI_NPC>(QStringLiteral("TMajORI_NPC"));
    TExecuter::RegisterClass<TMajRacineRefAGR>(QStringLiteral("TMajRacineRefAGR"));
    TExecuter::RegisterClass<TMajSupprFicKWE>(QStringLiteral("TMajSupprFicKWE"));
    TExecuter::RegisterClass<TMajMenuComplementaireNivCommun>(QStringLiteral("TMajMenuComplementaireNivCommun"));
    TExecuter::RegisterClass<TMajCategorie>(QStringLiteral("TMajCategorie"));
    TExecuter::RegisterClass<TMajPlafond>(QStringLiteral("TMajPlafond"));
    TExecuter::RegisterClass<TMajMirf>(QStringLiteral("TMajMirf"));
    TExecuter::RegisterClass<TMajMirfMySQL>(QStringLiteral("TMajMirfMySQL"));
    TExecuter::RegisterClass<TMajSecuriteFonctionQGEN>(QStringLiteral("TMajSecuriteFonctionQGEN"));
    TExecuter::RegisterClass<TMajSecuriteFonctionTDAS>(QStringLiteral("TMajSecuriteFonctionTDAS"));
    TExecuter::RegisterClass<TMajSecuriteFonctionTDBQ>(QStringLiteral("TMajSecuriteFonctionTDBQ"));
    TExecuter::RegisterClass<TMajSecuriteFonctionCVAL>(QStringLiteral("TMajSecuriteFonctionCVAL"));
}
