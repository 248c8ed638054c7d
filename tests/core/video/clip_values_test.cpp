/*
 * Checks the arithmetic that turns a file's duration, picture size and rate fraction into clip
 * values, and the label texts made from them. The rate cases run through one parameter table; the
 * other tests call a function with literals and compare the result. No video is opened here, and
 * durations and positions are in microseconds.
 */
#include "core/video/clip_values.h"

#include <gtest/gtest.h>

namespace {

// The pair fps is compared member by member, so 100/2 has to come back as 50/1 and not merely as
// an equal value.
struct FpsCase {
    int num, den;
    fw::video::FrameRate fps;
    const char* text; // as the frame rate label shows it, before " FPS"
    const char* why;
};

class VideoFps : public testing::TestWithParam<FpsCase> {};

TEST_P(VideoFps, TheStreamsRateAsAFraction)
{
    const FpsCase& c = GetParam();
    const auto fps = fw::video::VideoFpsFrom(c.num, c.den);
    // Ends the case here when there is no rate, since the lines below read through the optional.
    ASSERT_TRUE(fps) << c.why;
    EXPECT_EQ(fps->num, c.fps.num) << c.why;
    EXPECT_EQ(fps->den, c.fps.den) << c.why;
    EXPECT_EQ(fw::video::FormatRate(*fps), c.text) << c.why;
}

// The label rounds to two decimals and drops trailing zeros: 24000/1001 is 23.976 and shows as
// 23.98, while 50/1 shows as 50.
INSTANTIATE_TEST_SUITE_P(Rates, VideoFps,
    testing::Values(FpsCase{30000, 1001, {30000, 1001}, "29.97", "NTSC keeps its fraction"},
                    FpsCase{24000, 1001, {24000, 1001}, "23.98", "film on NTSC"},
                    FpsCase{60000, 1001, {60000, 1001}, "59.94", "59.94 is no longer 25"},
                    FpsCase{50, 1, {50, 1}, "50", "50 is no longer 25"},
                    FpsCase{120, 1, {120, 1}, "120", "a fast camera"},
                    FpsCase{100, 2, {50, 1}, "50", "in lowest terms"},
                    FpsCase{1, 2, {1, 2}, "0.5", "below 1 stays"},
                    FpsCase{0, 1, {1, 1}, "1", "0 becomes 1"},
                    FpsCase{30, 1, {30, 1}, "30", "30 stays"},
                    FpsCase{-1, -1, {1, 1}, "1", "unknown rate of a sound-only file"},
                    FpsCase{25, 1, {25, 1}, "25", "PAL"}));

TEST(VideoFps, ZeroDenominatorIsTheDivisionError)
{
    // Unlike 0/1, which becomes a rate of 1, a zero denominator gives no rate at all.
    EXPECT_FALSE(fw::video::VideoFpsFrom(0, 0).has_value());
}

TEST(ClipValues, TenSecondsAtTwentyFive)
{
    // 10 s at 25 per second is 250 frames, and 10000000 / 250 gives the span of 40000.
    const auto v = fw::video::DeriveClipValues({10000000}, {1280, 720, 25, 1, 10000000});
    ASSERT_TRUE(v);
    EXPECT_EQ(v->TotalFrames, 250);
    EXPECT_EQ(v->FrameSpan, 40000);
    EXPECT_EQ(v->SegmentEnd, 10000000);
    EXPECT_NEAR(v->VideoAspect, 1.7778, 1e-4);
}

TEST(ClipValues, FramesCountedAtTheTrueRate)
{
    // 10 s at 59.94: 599.4 frames, not 250 at a rate taken as 25.
    const auto v = fw::video::DeriveClipValues({10000000}, {1280, 720, 60000, 1001, 10000000});
    ASSERT_TRUE(v);
    EXPECT_EQ(v->TotalFrames, 599);
    // The span divides the duration by the rounded count, which gives 16694, slightly more than
    // the 16683 of the exact rate.
    EXPECT_EQ(v->FrameSpan, 10000000 / 599);
}

TEST(ClipValues, NoDurationFailsAtTheFrameSpanAndKeepsWhatCameBefore)
{
    // The optional third argument receives the values worked out before the failure. With 0 frames
    // the duration cannot be divided into a span.
    fw::video::ClipValues partial;
    EXPECT_FALSE(fw::video::DeriveClipValues({-1}, {320, 240, 25, 1, -1}, &partial));
    EXPECT_EQ(partial.VideoFps, 25);
    EXPECT_EQ(partial.TotalFrames, 0) << "round(25 x -0.000001) is 0";
    EXPECT_EQ(partial.VideoWidth, 320);
}

TEST(ClipValues, SoundOnlyFileLoadsWithMinusOneSize)
{
    const auto v = fw::video::DeriveClipValues({5000000}, {});
    ASSERT_TRUE(v);
    EXPECT_EQ(v->VideoFps, 1);
    EXPECT_EQ(fw::video::AspectText(v->VideoWidth, v->VideoHeight), "1 : 1");
}

TEST(FormatClock, FieldsAndWrap)
{
    EXPECT_EQ(fw::video::FormatClock(10000000, true), "00:00:10:000");
    EXPECT_EQ(fw::video::FormatClock(10000000, false), "00:00:10");
    EXPECT_EQ(fw::video::FormatClock(25LL * 3600 * 1000000, true), "01:00:00:000") << "hours count modulo 24";
    // 3723 s are 1 h, 2 min and 3 s; the remaining 456789 microseconds round to 457 ms.
    EXPECT_EQ(fw::video::FormatClock(3723456789LL, true), "01:02:03:457") << "rounded to whole milliseconds";
    EXPECT_EQ(fw::video::FormatClock(0, true), "00:00:00:000");
}

TEST(AspectText, HashDotHashPattern)
{
    EXPECT_EQ(fw::video::AspectText(1280, 720), "1.78 : 1");
    EXPECT_EQ(fw::video::AspectText(720, 576), "1.25 : 1");
    EXPECT_EQ(fw::video::AspectText(480, 640), ".75 : 1") << "no leading zero";
    EXPECT_EQ(fw::video::AspectText(640, 320), "2 : 1");
    EXPECT_EQ(fw::video::AspectText(352, 288), "1.22 : 1");
    EXPECT_EQ(fw::video::FormatHashDotHash(1.5), "1.5") << "no trailing zero";
    // 1.125 is exact in binary, so this is a true tie: rounding halves to even would give 1.12.
    // The next case gives 1.38 under both rules.
    EXPECT_EQ(fw::video::AspectText(720, 640), "1.13 : 1") << "a pattern rounds an exact half (1.125) up";
    EXPECT_EQ(fw::video::AspectText(704, 512), "1.38 : 1") << "1.375, also an exact half";
    EXPECT_EQ(fw::video::AspectText(0, 480), " : 1") << "# writes no digit for a zero";
}

TEST(SegmentSummary, EstimatesPlusOne)
{
    EXPECT_EQ(fw::video::SummariseSegment(0, 10000000, 1).totalInfo, "Total about:11 frames.");
    EXPECT_EQ(fw::video::SummariseSegment(0, 10000000, 2.5).totalInfo, "Total about:26 frames.");
    // Seconds times rate, rounded, plus one: 5 x 0.5 is 2.5, which goes to the even 2 and then to
    // 3.
    EXPECT_EQ(fw::video::SummariseSegment(0, 5000000, 0.5).totalInfo, "Total about:3 frames.") << "round(2.5) is 2";
    EXPECT_EQ(fw::video::SummariseSegment(0, 0, 1).totalInfo, "Total about:1 frames.");
    // The work text is the length of the segment, 10 s minus 2 s, and not its end.
    EXPECT_EQ(fw::video::SummariseSegment(2000000, 10000000, 1).workInfo, "00:00:08:000");
}

} // namespace
