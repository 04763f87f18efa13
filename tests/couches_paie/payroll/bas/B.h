// A low unit that climbs to the start-up.
#include "payroll/U_Demarrage.h"
