// A window in a sub-folder of its layer's folder, including downwards.
#include "payroll/bas/B.h"
