// The update steps that repair payroll data after model changes of 2016 to 2019: DSN identifiers
// from the year before, public holidays already provided elsewhere, dates of the parameter sheets,
// base types of variables, the 2017 flat rate of excess pension contributions, the year of the
// tax-credit detail, the web-payroll periods, the average head count flag and the Fillon line of
// the payroll plans.
#pragma once

void DeclarerEtapesCorrectionsPaie();
