// The entry records: the stored origin of an entry read back.
#include "accounting/ecritures/U_EnregistrementsEcriture.h"

#include <gtest/gtest.h>

namespace {

TEST(EnregistrementsEcriture, OrigineLueDeLaBase)
{
    for (int i = 0; i <= 7; ++i)
        EXPECT_EQ(OrdinalEcrStatut(ConvertirEnEcrStatut(i)), i);
    for (int i : {-1, 8, 100})
        EXPECT_EQ(ConvertirEnEcrStatut(i), TEcrStatut::tesDefaut) << i;
}

}  // namespace
