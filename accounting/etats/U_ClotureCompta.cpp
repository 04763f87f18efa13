#include "accounting/etats/U_ClotureCompta.h"
#include "accounting/avancement/U_AvancementCompta.h"
#include "accounting/etats/U_GenPlaq_Details.h"
#include "core/U_Executer.h"

#include <QString>

namespace {
// The detail commands, by the class names the statements' macros give them.
const char* const KCommandesDetail[] = {
    "TRecupAnnexeCCA", "TRecupAnnexePCA",  "TRecupAnnexeCAP",  "TRecupAnnexePAR",  "TRecup2053Detail",
    "TRecup2053Soldes", "TValid2079CICE1", "TValid2079CICE2", "TValid2079CICE3", "TValid2079CICE4",
    "TRecup2035ADet1", "TRecup2035ADet2",  "TRecup2035BDet1",  "TRecup2035BDet2"};
}   // namespace

void InitialiserClotureCompta()
{
    // The tax-form detail commands, run by name by the macros' EXECUTER command.
    DeclarerCommandesDetail();
    // The progress board fed when a dossier closes.
    InitialiserAvancementCompta();
}

void TerminerClotureCompta()
{
    TerminerAvancementCompta();
    for (const char* nom : KCommandesDetail)
        TExecuter::UnRegisterClass(QString::fromLatin1(nom));
}
