/*
 * Checks FitRect with fixed rectangles given as left, top, right, bottom, each result compared
 * whole with a hand-worked one.
 */
#include "core/pixel/fit_rect.h"

#include <gtest/gtest.h>

namespace {

using fw::pixel::FitRect;
using fw::pixel::Rect;

struct FitCase {
    Rect source, target, expected;
    const char* why;
};

class FitRectCases : public testing::TestWithParam<FitCase> {};

TEST_P(FitRectCases, CentresTheLargestRectangleWithTheSourceAspect)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitRect(c.source, c.target), c.expected) << c.why;
}

// 640 × 480 in 478 × 321 is limited by height: width 640 × 321 / 480 = 428, margin (478 − 428) / 2
// = 25, so columns 25 to 453. The rounded margin is taken off both sides, so the 7 × 4 target
// gives columns 2 to 5, three wide although the exact width is 4.
INSTANTIATE_TEST_SUITE_P(Sizes, FitRectCases,
    testing::Values(FitCase{{0, 0, 640, 480}, {0, 0, 478, 321}, {25, 0, 453, 321}, "4:3 in the preview: bars left and right"},
        FitCase{{0, 0, 1920, 1080}, {0, 0, 478, 321}, {0, 26, 478, 295}, "16:9: margin 26.06 rounds to 26"},
        FitCase{{0, 0, 100, 50}, {0, 0, 400, 400}, {0, 100, 400, 300}, "a small source is enlarged"},
        FitCase{{0, 0, 10, 10}, {0, 0, 5, 4}, {0, 0, 5, 4}, "margin 0.5 rounds to the even 0"},
        FitCase{{0, 0, 10, 10}, {0, 0, 7, 4}, {2, 0, 5, 4}, "margin 1.5 rounds to the even 2"},
        FitCase{{0, 0, 640, 480}, {10, 20, 488, 341}, {35, 20, 463, 341}, "the target's offset carries over"},
        FitCase{{0, 0, 478, 321}, {0, 0, 478, 321}, {0, 0, 478, 321}, "equal sizes fill the target"},
        FitCase{{0, 0, 0, 480}, {5, 6, 478, 321}, {5, 6, 5, 6}, "a source without width has nothing to fit"},
        FitCase{{0, 0, 640, 480}, {0, 0, 0, 0}, {0, 0, 0, 0}, "an empty target holds nothing"}));

} // namespace
