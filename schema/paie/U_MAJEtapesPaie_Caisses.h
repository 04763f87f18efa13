// The update steps of the payroll funds: the pay items of each fund of an establishment, the fund
// forms after the 2011 split and after an URSSAF's change of identity, the default accounts of the
// transfer of fund returns, and the salary grids.
#pragma once
#include <QString>

class TKWEDataBase;

// Adds to the dossier base, for the establishment, each item of the fund (as DB_C_PAIE lists it)
// that is on no fund of that establishment, and logs each addition.
void AjouterRubriquesCaisse(TKWEDataBase& Base, const QString& Caisse, const QString& Etablissement);
// Copies the form (establishment, code Source) under the new code with the new approval number,
// fund and label (trimmed), every other column as it is; a form already under the new code is
// logged and kept; a missing source does nothing.
void CopierBordereau(TKWEDataBase& Base, const QString& NouveauCode, const QString& NumAgrement, const QString& Caisse,
                     const QString& Libelle, const QString& Source, const QString& Etablissement);
// Adds the fund's lines (DB_C_PAIE) missing for the establishment.
void AjouterLignesCaisse(TKWEDataBase& Base, const QString& Caisse, const QString& Etablissement);

void DeclarerEtapesCaissesPaie();
