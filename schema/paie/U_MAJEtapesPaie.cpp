#include "schema/paie/U_MAJEtapesPaie.h"

#include "core/U_Executer.h"

void DeclarerEtapesMAJPaie()
{
}
