/*
 * Pins the playing order of a forward-and-back animation as a list of frame indices: a table fixes
 * the exact lists for small counts, and one long order is walked as a closed loop to check its
 * seam.
 */
#include "core/run/frame_order.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct BounceCase {
    int count;
    std::vector<int> order;
    const char* why;
};

class Bounce : public testing::TestWithParam<BounceCase> {};

TEST_P(Bounce, GoesForwardThenBackWithoutRepeatingTheEnds)
{
    const BounceCase& c = GetParam();
    EXPECT_EQ(fw::run::BounceOrder(c.count), c.order) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Counts, Bounce,
                         testing::Values(BounceCase{-1, {}, "nothing to show"}, BounceCase{0, {}, "nothing to show"},
                                         BounceCase{1, {0}, "one frame stays one frame"},
                                         BounceCase{
                                             2, {0, 1}, "two frames: the way back has no frame between the ends"},
                                         BounceCase{3, {0, 1, 2, 1}, "the middle frame comes back once"},
                                         BounceCase{5, {0, 1, 2, 3, 4, 3, 2, 1}, "1…n, then n−1…2"}));

TEST(Bounce, LoopingShowsNoFrameTwiceInARowAcrossTheSeam)
{
    const std::vector<int> order = fw::run::BounceOrder(40);
    // 40 frames forward and 38 back, from 38 down to 1: neither end is shown again.
    ASSERT_EQ(order.size(), 78u);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The modulo pairs the last entry with the first, here 1 with 0; a repeated end would give
        // a step of 0.
        const int next = order[(i + 1) % order.size()];
        EXPECT_EQ(std::abs(order[i] - next), 1) << "at " << i;
    }
}

} // namespace
