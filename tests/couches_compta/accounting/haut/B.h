// A high unit that includes downwards, as allowed.
#include "accounting/bas/A.h"
