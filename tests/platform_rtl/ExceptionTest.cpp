/*
 * Throws a conversion error and catches it by its base class, to show that class name, accented
 * message and what() text all survive the trip.
 */
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

TEST(Exception, CarriesMessageAndClassName)
{
    try {
        throw EConvertError(QStringLiteral("'x' n'est pas une valeur entière correcte"));
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EConvertError"));
        EXPECT_EQ(e.Message(), QStringLiteral("'x' n'est pas une valeur entière correcte"));
        EXPECT_STREQ(e.what(), "'x' n'est pas une valeur entière correcte");
    }
}
