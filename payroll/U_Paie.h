// Payroll services that the other subsystems ask about a dossier's payroll data: for now, the
// last pay year held in a dossier's folder (common/U_UtilsGestion_Dossier.h).
#pragma once
#include "common/U_UtilsGestion_Dossier.h"
