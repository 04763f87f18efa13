// The system fields of report layouts and statement formulas: named placeholders ("NOM_DOSSIER",
// "DATE_FEX_N", "SIRET", "CAB_L3", ...) whose value the open firm and dossier supply at print
// time. Codes are compared exactly, case included; an unknown code shows "#REF".
#pragma once
#include "common/U_UtilsGestion_Exercices.h"

#include <QChar>
#include <QString>

class TCChampDynamique;

// Writes the value of the field whose code Champ holds (text, or a number for the conversion
// rate and the counts). Periodes: N to N-4 of the report; Monnaie: "E" or "F". Dossier identity
// fields read the dossier row once per call; database errors pass to the caller.
void EvaluerChampSysteme(TCChampDynamique& Champ, const TPeriodes& Periodes, QChar Monnaie);
// The value as text of the system field Code with the five fiscal years N to N-4 and the
// currency of the current year.
QString ValeurChampSysteme(const QString& Code);
