#include "schema/compta/U_MAJEtapesCompta.h"

#include "core/U_Executer.h"

void DeclarerEtapesMAJCompta()
{
}
