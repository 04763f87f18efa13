#pragma once
// The columns of a LIGNE_ECRITURE row written from a line record, shared by the entry builders.
#include "accounting/ecritures/U_EnregistrementsEcriture.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

class TDataSet;

// Fills the current row of Table (in insert or edit state) from Ligne, a line of entry Ecriture
// dated Date: every column the builders store, the entry's code included. The pivot amounts
// DebPiv and CrePiv come in as the line's own amounts and are converted from the entry's currency
// to the year's when the two differ. LE_INFOS_EIC is written when AvecInfosEic is true.
void EcrireChampsLigneEcriture(TDataSet& Table, const TEcriture& Ecriture, const TLigneEcriture& Ligne, TDateTime Date,
                               bool AvecInfosEic, Currency& DebPiv, Currency& CrePiv);
