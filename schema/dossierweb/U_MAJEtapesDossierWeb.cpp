#include "schema/dossierweb/U_MAJEtapesDossierWeb.h"

#include "core/U_Executer.h"

void DeclarerEtapesMAJDossierWeb()
{
}
