// The payroll's start-up: the payroll data module registered in every seam of the lower layers that
// it fills. A family program calls InitialiserPaie() after InitialiserEnvironnements() and
// DeclarerMiseAJourBaseSchema().
#pragma once

// Declares, each registration keeping what the other subsystems set there:
// - the payroll services of the schema update (IServicesPaieMAJ): the year of the open payroll
//   dossier, the period in progress of an establishment, the rubrique-family test (TParamPaie),
//   the variables writer and the window of the 2012 Fillon reduction (TFormMajFillon2011);
// - the payroll member of the dossier data modules (DefinirModulesDonneesDossier);
// - the pay year and the period bounds of the document masks (TServicesMasqueDocument);
// - the payroll parts of the data module's hooks (U_RaccordsPaie.h) built so far: the real
//   public-holiday manager, the release of the DSN component, the rubrique cache
//   (TModuleInfosVariables) and the conversion of payslip amounts (ConvertirMontantsRubrique).
void InitialiserPaie();
