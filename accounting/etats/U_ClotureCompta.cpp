#include "accounting/etats/U_ClotureCompta.h"

#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/avancement/U_AvancementCompta.h"
#include "accounting/etats/U_GenPlaq_Details.h"
#include "accounting/web/U_IntegrationDonneesWeb.h"
#include "core/U_Executer.h"

#include <QString>

namespace {
// The detail commands, by the class names the statements' macros give them.
const char* const KCommandesDetail[] = {
    "TRecupAnnexeCCA", "TRecupAnnexePCA",  "TRecupAnnexeCAP",  "TRecupAnnexePAR",  "TRecup2053Detail",
    "TRecup2053Soldes", "TValid2079CICE1", "TValid2079CICE2", "TValid2079CICE3", "TValid2079CICE4",
    "TRecup2035ADet1", "TRecup2035ADet2",  "TRecup2035BDet1",  "TRecup2035BDet2"};

// The web integration the accounting data module starts: one driver per call.
class TIntegrationDonneesWebModule : public IIntegrationDonneesWeb {
public:
    bool Executer(bool Forcer) override
    {
        TIntegrationDonneesWeb integration;
        integration.FForcerIntegration = Forcer;
        return integration.Executer();
    }
};
}   // namespace

void InitialiserClotureCompta()
{
    // The tax-form detail commands, run by name by the macros' EXECUTER command.
    DeclarerCommandesDetail();
    // The progress board fed when a dossier closes.
    InitialiserAvancementCompta();
    // The web-data integration of the dossier opening.
    DefinirIntegrationDonneesWeb(std::make_shared<TIntegrationDonneesWebModule>());
}

void TerminerClotureCompta()
{
    TerminerAvancementCompta();
    DefinirIntegrationDonneesWeb(nullptr);
    for (const char* nom : KCommandesDetail)
        TExecuter::UnRegisterClass(QString::fromLatin1(nom));
}
