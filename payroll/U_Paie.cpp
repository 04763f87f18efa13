#include "payroll/U_Paie.h"
