// The payroll's start-up: the payroll data module registered in every seam of the lower layers that
// it fills. A family program calls InitialiserPaie() after InitialiserEnvironnements() and
// DeclarerMiseAJourBaseSchema().
#pragma once

// Declares, each registration keeping what the other subsystems set there:
// - the payroll services of the schema update (IServicesPaieMAJ): the year of the open payroll
//   dossier, the period in progress of an establishment, the rubrique-family test (TParamPaie)
//   and the variables writer; the Fillon 2011 window raises EDeclarationMAJManquante until it is
//   built;
// - the payroll hooks of the rubrique cache (TModuleInfosVariables) and of the conversion of
//   payslip amounts (ConvertirMontantsRubrique);
// - the payroll member of the dossier data modules (DefinirModulesDonneesDossier);
// - the pay year and the period bounds of the document masks (TServicesMasqueDocument).
void InitialiserPaie();
