// The progress string of an establishment (ETA_AVANC: one character per period, 'F' closed, 'V'
// validated), read by the data module for the dossier's period in progress and by the payroll
// routines for an establishment's.
#pragma once

#include <QString>

// Whether period Periode (from 1) is closed or validated; a position past the end of the string
// reads as a blank (neither).
bool EstMoisClotureAvancement(const QString& Avancement, int Periode);
// One after the periods closed or validated in a row from the first, at most Borne.
int PeriodeEnCoursAvancement(const QString& Avancement, int Borne);
// The last period (12 down to 1) closed or validated; 0 when none.
int DernierMoisClotureAvancement(const QString& Avancement);
