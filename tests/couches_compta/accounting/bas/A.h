// A low unit that climbs.
#include "accounting/haut/B.h"
