#include "schema/paie/U_MAJEtapesPaie.h"

#include "core/U_Executer.h"
#include "schema/paie/U_MAJEtapesPaie_Caisses.h"
#include "schema/paie/U_MAJEtapesPaie_Declarations.h"
#include "schema/paie/U_MAJEtapesPaie_Regules.h"
#include "schema/paie/U_MAJEtapesPaie_Variables.h"
#include "schema/paie/U_MAJPaieRecalcul.h"

void DeclarerEtapesMAJPaie()
{
    DeclarerEtapesRecalculPaie();
    DeclarerEtapesRegulesPaie();
    DeclarerEtapesDeclarationsPaie();
    DeclarerEtapesCaissesPaie();
    DeclarerEtapesVariablesPaie();
}
