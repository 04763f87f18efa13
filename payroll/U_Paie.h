// Payroll services that the other subsystems ask about a dossier's payroll data: for now, the
// last pay year held in a dossier's folder.
#pragma once
#include <QString>

// The highest pay year among the files "D_PAIE<year>.MDB" (names matched without case) of the
// dossier folder <payroll data folder>/CodeCabDos; 0 when the folder holds none or does not exist,
// and when no payroll data folder is set (the current folder is never searched instead).
// A matching name whose characters 7 to 10 do not read as an integer raises EConvertError.
int DernierMillesimeDossier(const QString& CodeCabDos);
