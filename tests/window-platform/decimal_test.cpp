#include "window-platform/core/Decimal.h"

#include <gtest/gtest.h>

#include <limits>

using wp::Decimal;

TEST(Decimal, QuotientsRoundToTheGivenPlacesHalfAwayFromZero)
{
    EXPECT_EQ(Decimal::quotient(4681 - 3657, 3657, 6).toString(), "0.280011");
    EXPECT_EQ(Decimal::quotient(3200 - 3657, 3657, 6).toString(), "-0.124966");
    EXPECT_EQ(Decimal::quotient(1, 2, 0).toInteger(), 1);
    EXPECT_EQ(Decimal::quotient(-1, 2, 0).toInteger(), -1);
    EXPECT_EQ(Decimal::quotient(5, 4, 1).toString(), "1.3");
    EXPECT_EQ(Decimal::quotient(-5, 4, 1).toString(), "-1.3");
}

TEST(Decimal, ProductsAreExact)
{
    const Decimal rate = Decimal::quotient(2100 - 2400, 2400, 6); // -0.125
    const Decimal product = Decimal::fromInteger(1812) * (Decimal::fromInteger(1) + rate);
    EXPECT_EQ(product.toString(), "1585.500000");
    EXPECT_EQ(product.toInteger(), 1586);
    EXPECT_EQ((Decimal::fromInteger(-3) * Decimal::quotient(1, 2, 1)).toInteger(), -2);
}

TEST(Decimal, OverflowAndDivisionByZeroGiveTheInvalidValueReadAsZero)
{
    const Decimal huge = Decimal::fromInteger(std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE((huge * Decimal::fromInteger(2)).isValid());
    EXPECT_FALSE((huge + Decimal::fromInteger(1)).isValid());
    EXPECT_FALSE(Decimal::quotient(1, 0, 2).isValid());
    EXPECT_EQ((huge * Decimal::fromInteger(2)).toInteger(), 0);
}
