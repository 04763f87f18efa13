// The start-up, which includes every layer.
#include "payroll/haut/fenetres/F.h"
