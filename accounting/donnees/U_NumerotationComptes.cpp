/*
 * Reaches the dossier base only while it is connected, and reads the review date through it.
 */
#include "accounting/donnees/U_NumerotationComptes.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

TKWEDataBase* BaseDossierComptaConnectee()
{
    if (!DataModuleBDDComptaExiste())
        return nullptr;
    TKWEDataBase* b = DataModuleBDDCompta()->DatabaseD_COMPTA();
    return b && b->Connected() ? b : nullptr;
}

TDateTime DateRevisionDossier()
{
    TKWEDataBase* b = BaseDossierComptaConnectee();
    if (!b)
        return 0;
    // No Open call is needed: without the false passed elsewhere, the query comes back already
    // open.
    auto p = KWEBdd::CreerRequete(b, QStringLiteral("SELECT PAR_REV_DATE FROM PARAMETRE"));
    // A null date gives 0, just like an empty table.
    if (p->Eof() || p->Fields()[0]->IsNull())
        return 0;
    return p->Fields()[0]->AsDateTime();
}
