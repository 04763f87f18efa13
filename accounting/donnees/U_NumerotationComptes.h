// The open dossier's base as the accounting routines reach it, and the dossier's review date.
// Routines of the data layer, without widgets. The account length, the zero padding of a code and
// the firm's settings are account rules (U_ReglesCompte.h, included here for this header's users).
// Main thread only.
#pragma once
#include "accounting/donnees/U_ReglesCompte.h"
#include "platform/rtl/DateTime.h"

class TKWEDataBase;

// The open dossier's base (DB_D_COMPTA), null when the data module does not exist or the base is
// not connected.
TKWEDataBase* BaseDossierComptaConnectee();
// 0 when the dossier base is not connected or PARAMETRE is empty, else PAR_REV_DATE.
TDateTime DateRevisionDossier();
