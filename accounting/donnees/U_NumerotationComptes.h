// The dossier's account numbering as the accounting routines read it: the account length of the
// dossier (or of the firm), the zero padding of a code, the dossier's review date, and the firm's
// setting columns they come from. Routines of the data layer, without widgets: the entry builders,
// the period balance and the account-number edits (accounting/comptes/U_EditCompte.h) read them
// here. Main thread only.
#pragma once
#include "platform/rtl/DateTime.h"

#include <QString>

class TKWEDataBase;

// The open dossier's base (DB_D_COMPTA), null when the data module does not exist or the base is
// not connected.
TKWEDataBase* BaseDossierComptaConnectee();
// A column of the open firm's CABINET_PARAMETRE row; empty without the common accounting base,
// the row or the column.
QString ParametreCabinetCompta(const QString& Colonne);
// -1 when the dossier base is not connected; 12 when the dossier's PARAMETRE or the common base's
// DOSSIER table is empty; else PAR_LONG_CPT when positive, else the firm's CAB_LONG_CPT when
// positive, else -1.
int LongueurCompteDossier();
// 0 when the dossier base is not connected or PARAMETRE is empty, else PAR_REV_DATE.
TDateTime DateRevisionDossier();
// The code followed by the "0" it lacks to reach LongueurCompteDossier (any code, digits or not);
// unchanged when that length is -1 or the code is already as long.
QString CompleterCompteZeros(const QString& Code);
