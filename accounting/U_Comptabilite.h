// The accounting module's start-up: InitialiserComptabilite registers the accounting data module
// in the seams of the lower layers (the web copy of the common accounting base for the schema
// update, the dossier bases for the bulk operations of the data layer, the review works for the
// document masks and the rights, the review test of the fiscal-year helpers, the new chart of
// accounts for the account tests, the table of the sections' review marks, the accounting member
// of the dossier data modules, the web user's function list of the client-access rights, and the
// fixed-asset and review-guide modules as the dossier's Immo and Revision bases, the other dossier
// modules kept), the period-balance builder of the balance rebuild, and the account form as the
// account window of the account-number edits. Tests keep their own doubles and call it only where
// they want the real module.
//
// It also declares the three interfaces through which the accounting data reaches the closing
// statements, progress board and web import built above it; those register their implementation
// at start-up (an empty pointer removes it), and the previous one is returned.
#pragma once
#include "common/U_TableMemBalArc.h"
#include "common/U_UtilsGestion_Exercices.h"

#include <QChar>

#include <memory>

// What the balance rebuild asks of the period-balance builder: the periods (a period whose start
// is the null date is empty), the three account ranges, and the builder's switches.
struct TParametresBalancePeriodes {
    TPeriodes Periodes{};
    TFourchettes Fourchettes{};
    bool SimulANouveauNp1 = false;            // a simulated N+1 opening (120/129) added
    bool IgnorerBalanceArchiveeSurN = false;  // year N never read from its archived balance
    bool ForcerCalculBalance = false;         // year N summed from the entries, not read from BALANCE
    QChar MonnaieBal = QLatin1Char('N');      // currency of the amounts ("N": that of year N)
    bool CollectifsG = false;                 // general accounts folded into their collectives
    bool CollectifsCF = false;                // client and supplier accounts folded into theirs
    bool DetailCF = false;                    // client and supplier accounts kept one by one
};

// The period-balance builder of the balance rebuild (per account and period, from the entries).
class IConstructeurBalancePeriodes {
public:
    virtual ~IConstructeurBalancePeriodes() = default;
    // The debit and credit of each period of the parameters for the accounts of the ranges: one
    // entry per account key of a standard (5-period) table, zero for an empty period. Raises on
    // failure.
    virtual std::unique_ptr<TTableMemBalArc> Construire(const TParametresBalancePeriodes& Parametres) = 0;
};
std::shared_ptr<IConstructeurBalancePeriodes> DefinirConstructeurBalancePeriodes(
    std::shared_ptr<IConstructeurBalancePeriodes> Constructeur);
std::shared_ptr<IConstructeurBalancePeriodes> ConstructeurBalancePeriodes();

// The progress board of the client service, fed when a dossier closes.
class IAlimentationTableauAvancement {
public:
    virtual ~IAlimentationTableauAvancement() = default;
    // Feeds the board for the open dossier; raises on failure.
    virtual void Alimenter() = 0;
};
std::shared_ptr<IAlimentationTableauAvancement> DefinirAlimentationTableauAvancement(
    std::shared_ptr<IAlimentationTableauAvancement> Alimentation);
std::shared_ptr<IAlimentationTableauAvancement> AlimentationTableauAvancement();

// The integration of the data entered on the web portal into the open dossier.
class IIntegrationDonneesWeb {
public:
    virtual ~IIntegrationDonneesWeb() = default;
    // Integrates the waiting data, asking first unless Forcer; true when something was integrated.
    virtual bool Executer(bool Forcer) = 0;
};
std::shared_ptr<IIntegrationDonneesWeb> DefinirIntegrationDonneesWeb(std::shared_ptr<IIntegrationDonneesWeb> Integration);
std::shared_ptr<IIntegrationDonneesWeb> IntegrationDonneesWeb();

// Registers the accounting data module in the lower layers' seams (see above).
void InitialiserComptabilite();
// Removes what InitialiserComptabilite registered.
void TerminerComptabilite();
