// The update steps that fill the gross payroll of the previous month (PAR_MASSE_SALARIALE_M1) of
// the 2022 and 2024 payroll bases.
#pragma once
#include <QString>

// The last pay period (1 to 12) that a progress string marks closed ("F") or validated ("V"), 0
// when none is; a string shorter than 12 characters reads as blanks beyond its end.
int DernierePeriodeCloseMassePaie(const QString& Avancement);

void DeclarerEtapesMassePaie();
