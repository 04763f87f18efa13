#include "schema/commun/U_MAJEtapesCommun.h"

#include "core/U_Executer.h"

void DeclarerEtapesMAJCommun()
{
}
