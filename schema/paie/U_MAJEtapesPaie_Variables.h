// The yearly update steps of the payroll variables: establishment entry dates, the social
// flat-rate flag (2010, and from 2012 in place of the TCPP flag), the 2011 point value, the
// paid-leave rule flags, the employee of bonifications and the annualised 2011 Fillon reduction.
#pragma once
#include <QString>

class TKWEDataBase;

// Carries to January 2012, for each code (Prefixe_CODE) without a January 2012 row, its latest
// row before 2012 when that row has the TCPP flag; then, from 2012, the TCPP flag becomes the
// social flat-rate flag. Table and Prefixe are names of this system (VARIABLE/VAR,
// VAR_CAISSE/VARC).
void ReporterTCPP2012(TKWEDataBase& Base, const QString& Table, const QString& Prefixe);

void DeclarerEtapesVariablesPaie();
