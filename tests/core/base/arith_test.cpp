/*
 * Checks the rounding and division helpers: halves go to the even neighbour, quotients drop their
 * fraction toward zero, and a zero divisor gives an empty result instead of a number.
 */
#include "core/base/arith.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Arith, RoundsHalvesToEven)
{
    const struct {
        long double v;
        std::int64_t expected;
    } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {100.125L, 100}, {177.78L, 178},
                 {2.4999999L, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(fw::roundHalfEven(c.v), c.expected) << static_cast<double>(c.v);
}

TEST(Arith, DivisionTruncatesAndReportsZero)
{
    EXPECT_EQ(fw::divTrunc(-7, 2), -3);
    EXPECT_EQ(fw::divTrunc(7, -2), -3);
    EXPECT_FALSE(fw::divTrunc(1, 0).has_value());
    EXPECT_EQ(fw::divTrunc32(-1, -1), 1);
    EXPECT_FALSE(fw::divTrunc32(5, 0).has_value());
    // The largest value can be negated without overflow, so this quotient is still a valid result.
    EXPECT_EQ(fw::divTrunc(std::numeric_limits<std::int64_t>::max(), -1), -std::numeric_limits<std::int64_t>::max());
}

} // namespace
