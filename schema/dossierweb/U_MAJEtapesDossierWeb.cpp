#include "schema/dossierweb/U_MAJEtapesDossierWeb.h"

#include "common/U_MiseAJourBaseContrat.h"
#include "core/U_Executer.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"
#include "schema/dossierweb/U_MAJEtapesAGR.h"
#include "schema/dossierweb/U_MAJEtapesNPC.h"

void DeclarerEtapesMAJDossierWeb()
{
    DeclarerMettreANiveauBaseMySQLDossier(&MettreANiveauBaseMySQLDossier);
    TExecuter::RegisterClass<TMajRacineReferenceNPC>(QStringLiteral("TMajRacineReferenceNPC"));
    TExecuter::RegisterClass<TMajORI_NPC>(QStringLiteral("TMajORI_NPC"));
    TExecuter::RegisterClass<TMajRacineRefAGR>(QStringLiteral("TMajRacineRefAGR"));
    TExecuter::RegisterClass<TMajSupprFicKWE>(QStringLiteral("TMajSupprFicKWE"));
    TExecuter::RegisterClass<TMajMenuComplementaireNivCommun>(QStringLiteral("TMajMenuComplementaireNivCommun"));
}
