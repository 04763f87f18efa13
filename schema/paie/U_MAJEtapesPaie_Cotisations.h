// The update steps that carry legal changes of the payroll parameters into existing data: the
// CRDS flag of supplementary pension, provident and mutual rubrics (2012), the tenth and upkeep
// rules of 2012, the default accounts of the contribution-return transfer, the collective-agreement
// working-time variable, the return labels and the end of the Alsace-Moselle return.
#pragma once

void DeclarerEtapesCotisationsPaie();
