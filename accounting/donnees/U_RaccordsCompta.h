// The accounting hooks: what the accounting data module and the entry builders ask of the parts
// built above them (the windows, the accounts' online copy, the lettering, the period-balance
// builder, the progress board and the web import). Each part registers its implementation at
// start-up (InitialiserComptabilite registers them all); tests register doubles the same way. Each
// Definir... puts its argument in place and returns what was there; an empty one removes it.
//
// What an unregistered hook does is said at each: a window or a write the caller cannot do without
// raises EGestion naming what is missing; a step of the data module's own work is skipped and
// logged, as a part not present. The layers of accounting/ and the order they keep are listed in
// accounting/couches.txt. Main thread only.
#pragma once
#include "common/U_TableMemBalArc.h"
#include "common/U_UtilsGestion_Exercices.h"

#include <QChar>
#include <QString>

#include <functional>
#include <memory>
#include <set>

class IGenererEcriture;
class TKWETable;
class TKWEDataBase;

// ---- The period-balance builder of the balance rebuild ----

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

// ---- The closing statements, progress board and web import ----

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

// ---- The windows and online writes of the entry builders ----

// The account window an entry builder opens on an account it has just created from a line: the
// account row is the current row of TableCompte (posted), its number cannot be changed there, and
// AutoriserCreationSansFct lets it be saved without the creation right. True when the window
// saved the account. The account form registers it; without one the builders keep the account as
// created and log the creation (no window is asked for).
using TFicheCompteCreee = std::function<bool(TKWETable& TableCompte, bool AutoriserCreationSansFct)>;
TFicheCompteCreee DefinirFicheCompteCreee(TFicheCompteCreee Fiche);
// The registered window, empty when none.
const TFicheCompteCreee& FicheCompteCreee();

// The analytic split window shown modally on one line of a builder: the line at IndexLigne (from
// 0) of Generateur, which must outlive the show; OrigineAnaLECode the line whose split is offered
// (-1 none). FenetrePartagee asks for the program's one window, made through the form factory
// (nothing is shown when the factory gives none) and shown without the synchronisation of a
// stored entry, as the memory builder wants it; otherwise a window of its own for this line.
struct TDemandeSaisieAna {
    IGenererEcriture* Generateur = nullptr;
    int IndexLigne = 0;
    int OrigineAnaLECode = -1;
    bool FenetrePartagee = false;
};
using TFenetreSaisieAna = std::function<void(const TDemandeSaisieAna& Demande)>;
TFenetreSaisieAna DefinirFenetreSaisieAna(TFenetreSaisieAna Fenetre);
// Shows the registered window; EGestion "La fenêtre de saisie analytique n'est pas disponible !"
// when none is registered (nothing is then shown nor changed).
void OuvrirFenetreSaisieAna(const TDemandeSaisieAna& Demande);

// The insertion of the account CptCode of TableCompte into the online copy (the account form's
// AjouterCompteWeb). AjouterCompteEnLigne raises EGestion "L'ajout d'un compte dans la copie en
// ligne n'est pas disponible !" when none is registered; the copy's own failures are what the
// registered routine makes of them.
using TAjoutCompteEnLigne = std::function<void(TKWETable& TableCompte, const QString& CptCode)>;
TAjoutCompteEnLigne DefinirAjoutCompteEnLigne(TAjoutCompteEnLigne Ajout);
void AjouterCompteEnLigne(TKWETable& TableCompte, const QString& CptCode);

// ---- The data module's own work done by the parts above it ----

// Steps of the dossier's opening and of its copy's connection that belong to the lettering, the
// account form and the entry routines. Replaced whole (keep the others by reading
// RaccordsDossierCompta() first). An empty step is skipped and logged.
struct TRaccordsDossierCompta {
    // Whether partial lettering is allowed in the open dossier (U_Lettrage.h).
    std::function<bool()> LettragePartielAutorise;
    // Wipes every partial lettering of the dossier (U_Lettrage.h).
    std::function<void()> SupprimerLettragesPartiels;
    // Sends again the account renumberings the online copy refused (F_ModifCompte.h).
    std::function<bool()> EnvoyerRenumerotationsWebDues;
    // Sends the entries the online copy did not receive (U_EcrituresDuesEnLigne.h).
    std::function<bool()> EnvoyerEcrituresDuesEnLigne;
    // Makes the dossier's tables of what it owes its online copy when it lacks them, outside any
    // transaction; notes the accounts whose balance the copy is owed (U_EcrituresDuesEnLigne.h).
    std::function<void(TKWEDataBase&)> PreparerEcrituresDuesEnLigne;
    std::function<void(TKWEDataBase&, const std::set<QString>&)> NoterBalancesDuesEnLigne;
};
void DefinirRaccordsDossierCompta(TRaccordsDossierCompta Raccords);
const TRaccordsDossierCompta& RaccordsDossierCompta();
