#include "schema/dossierweb/U_MAJEtapesDossierWeb.h"

#include "common/U_MiseAJourBaseContrat.h"
#include "core/U_Executer.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"

void DeclarerEtapesMAJDossierWeb()
{
    DeclarerMettreANiveauBaseMySQLDossier(&MettreANiveauBaseMySQLDossier);
}
