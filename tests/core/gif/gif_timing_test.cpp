/*
 * Pins how delay texts become hundredths of a second for the file and milliseconds for the
 * preview, and how a cycle choice becomes a loop count. The two text tables differ in their
 * fallback for unusable input: 10 hundredths, which is 100 ms, against 50 ms.
 */
#include "core/gif/gif_timing.h"

#include <gtest/gtest.h>

namespace fw::gif {
namespace {

struct DelayCase {
    const char* text;
    int hundredths;
    const char* why;
};

class DelayText : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayText, GivesHundredths)
{
    EXPECT_EQ(DelayFromText(GetParam().text), GetParam().hundredths) << GetParam().why;
}

// 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true halves and really test the
// rounding rule. 700 seconds is 70000 hundredths, and 70000 - 65536 = 4464.
INSTANTIATE_TEST_SUITE_P(Texts, DelayText,
    ::testing::Values(DelayCase{"0.1", 10, "the default"}, DelayCase{"0.25", 25, "quarter second"},
        DelayCase{"0.125", 12, "12.5 rounds to the even neighbour"},
        DelayCase{"0.375", 38, "37.5 rounds to the even neighbour upwards"},
        DelayCase{"abc", 10, "not a number reads as 0.1"}, DelayCase{"", 10, "empty reads as 0.1"},
        DelayCase{".", 10, "a lone point is not a number"}, DelayCase{"0", 0, "no delay"},
        DelayCase{"2", 200, "whole seconds"}, DelayCase{".5", 50, "leading point"},
        DelayCase{"1.", 100, "trailing point"}, DelayCase{"0.10", 10, "trailing zero"},
        DelayCase{"1,5", 10, "a comma is not the decimal separator"},
        DelayCase{"700", 4464, "70000 keeps its low 16 bits"}, DelayCase{"inf", 10, "no infinities"},
        DelayCase{"1e300", 10, "too large to round is not a delay"}));

struct IntervalCase {
    const char* text;
    int ms;
    const char* why;
};

class PreviewInterval : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(PreviewInterval, GivesMilliseconds)
{
    EXPECT_EQ(PreviewIntervalMs(GetParam().text), GetParam().ms) << GetParam().why;
}

// 0.0625 seconds is exactly 62.5 ms and goes to the even 62. Zero is a valid interval here, while
// a negative one falls back to 50.
INSTANTIATE_TEST_SUITE_P(Texts, PreviewInterval,
    ::testing::Values(IntervalCase{"0.1", 100, "the preset delay"}, IntervalCase{"0.0625", 62, "halves to even"},
        IntervalCase{"0", 0, "zero stands still"}, IntervalCase{"abc", 50, "not a number"},
        IntervalCase{"", 50, "empty"}, IntervalCase{"-1", 50, "negative"},
        IntervalCase{"1e12", 50, "beyond a timer"}));

// The count holds repeats after the first play, so five plays give 4. Zero already means endless,
// so a single play needs nullopt instead of a number.
TEST(CycleChoice, LoopCounts)
{
    EXPECT_EQ(LoopCountFor(CycleChoice::AlwaysCycling), 0);
    EXPECT_EQ(LoopCountFor(CycleChoice::FiveTimes), 4);
    EXPECT_EQ(LoopCountFor(CycleChoice::TwoTimes), 1);
    EXPECT_EQ(LoopCountFor(CycleChoice::OneTime), std::nullopt);
}

} // namespace
} // namespace fw::gif
