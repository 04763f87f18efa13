// What the management layer calls of the environment manager: the numbered working
// environments, their copy in the client service and the switch to another one. The environment
// manager registers its implementation at start-up; until then no environment exists (no default
// number, empty records) and activating one is refused.
#pragma once
#include "common/U_DialogueOxaClientType.h"

#include <QString>

class IOperationsEnvironnement {
public:
    virtual ~IOperationsEnvironnement() = default;
    // The number of the default environment, -1 when none.
    virtual int ObtenirNumeroEnvParDefaut(bool AfficherMessage) = 0;
    // The environment of that number ("-1": the default one); EGestion "L'environnement "n"
    // demandé n'existe pas !" when the manager does not hold it (with no manager registered: an
    // empty record, whose Numero is empty).
    virtual TKWEEnvironnement RecupererEnvironnement(const QString& Numero) = 0;
    // The current environment keeps its common bases on a SQL server.
    virtual bool EnvironnementCommunsSQL() = 0;
    // The environment exists in the client service; EnvironnementOxa receives that copy.
    virtual bool EstExisteDansOxa(const QString& Numero, TKWEEnvironnement& EnvironnementOxa) = 0;
    // Writes the environment back to the client service.
    virtual void AffecterEnvironnementOXA(const TKWEEnvironnement& Environnement, bool AvecJson) = 0;
    // Makes environment NumConfig the current one (EGestion when it does not exist).
    virtual void ActiverEnvironnement(int NumConfig) = 0;
    // The current environment's "forcer code cabinet" setting of the document store, read as the
    // configuration window reads it; false without environment.
    virtual bool ForcerCodeCabinetEnvironnement() { return false; }
    // Shows the configuration window of the environments, modally; nothing without a manager.
    virtual void ExecuterConfiguration() {}
};

// Registers the implementation (none removes it; the caller keeps ownership).
void DefinirOperationsEnvironnement(IOperationsEnvironnement* Operations);
// The registered implementation, else the one that knows no environment.
IOperationsEnvironnement& OperationsEnvironnement();
