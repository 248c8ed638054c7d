/*
 * Pins down the arithmetic between timeline pixels, frames and times in microseconds, and the
 * limits on dragged markers and typed times. Most checks are tables of inputs and results. The
 * mapping tests also go from pixel to frame to time and back, with values chosen to land on
 * rounding ties and on empty ranges.
 */
#include "core/timeline/timeline_math.h"

#include <gtest/gtest.h>

namespace {

using namespace fw::timeline;

// The expected offset stands between the two inputs, so a new row has to keep the order frame,
// offset, total.
struct MapCase {
    std::int64_t frame, offset, total;
    const char* why;
};

class TimelineMapping : public testing::TestWithParam<MapCase> {};

TEST_P(TimelineMapping, PixelsAndFramesRoundHalfToEven)
{
    const MapCase& c = GetParam();
    EXPECT_EQ(FrameToPixel(c.frame, c.total), c.offset) << c.why;
}

// The results fit a track 207 pixels long: 121 * 207 / 250 = 100.188. With 414 frames each frame
// is half a pixel, which produces the exact ties.
INSTANTIATE_TEST_SUITE_P(Frames, TimelineMapping,
    testing::Values(MapCase{121, 100, 250, "frame 121 of 250 is round(100.188)"},
                    MapCase{250, 207, 250, "the last frame reaches the track end"},
                    MapCase{0, 0, 250, "the first frame is the track start"},
                    MapCase{1, 0, 414, "0.5 rounds to even 0"}, MapCase{3, 2, 414, "1.5 rounds to even 2"},
                    MapCase{5, 0, 0, "no frames: nothing to map"}));

TEST(TimelineMapping, TwoHundredFiftyFramesAtTwentyFive)
{
    // 100 * 250 / 207 = 120.77 rounds to 121, and 121 frames at 25 a second last 4840000 µs, which
    // maps back to 121.
    EXPECT_EQ(PixelToFrame(100, 250), 121);
    EXPECT_EQ(FrameToTime(121, 25), 4840000);
    EXPECT_EQ(TimeToFrame(4840000, 25), 121);
    // Offsets beyond the track (the strip's last columns) map past the last frame.
    EXPECT_EQ(PixelToFrame(212, 250), 256);
    // A total or rate of zero gives 0 instead of a division by zero.
    EXPECT_EQ(PixelToFrame(5, 0), 0);
    EXPECT_EQ(FrameToTime(3, 0), 0);
}

TEST(TimelineMapping, TimesRoundHalfToEven)
{
    EXPECT_EQ(TimeToFrame(500000, 1), 0) << "half a frame rounds to even 0";
    EXPECT_EQ(TimeToFrame(1500000, 1), 2) << "one and a half frames round to even 2";
    // A third of a second is 333333.33 µs and rounds down; two thirds are 666666.67 and round up.
    EXPECT_EQ(FrameToTime(1, 3), 333333);
    EXPECT_EQ(FrameToTime(2, 3), 666667);
}

// The field other is the position of the opposite marker, which the dragged one may approach to
// within one pixel.
struct DragCase {
    bool start;
    int left, dx, other, expected;
    const char* why;
};

class MarkerDrag : public testing::TestWithParam<DragCase> {};

TEST_P(MarkerDrag, StaysWithinLimits)
{
    const DragCase& c = GetParam();
    const int got = c.start ? DragStartMarker(c.left, c.dx, c.other) : DragEndMarker(c.left, c.dx, c.other);
    EXPECT_EQ(got, c.expected) << c.why;
}

// The start marker stays from 282 to other - 1: 300 - 50 = 250 is raised to 282. The end marker
// stays from other + 1 to 489: 400 - 200 = 200 is raised to 351.
INSTANTIATE_TEST_SUITE_P(Limits, MarkerDrag,
    testing::Values(DragCase{true, 300, -50, 489, 282, "start held at the strip's left"},
                    DragCase{true, 300, 250, 400, 399, "start held one left of the end marker"},
                    DragCase{true, 300, 10, 400, 310, "start moves freely"},
                    DragCase{false, 400, 100, 282, 489, "end held at 489"},
                    DragCase{false, 400, 89, 282, 489, "489 itself is allowed"},
                    DragCase{false, 400, -200, 350, 351, "end held one right of the start marker"},
                    DragCase{false, 400, -10, 282, 390, "end moves freely"}));

TEST(MarkerDrop, ClampsIntoTheVideo)
{
    EXPECT_EQ(DropTime(0, 10000000), 1) << "far left gives 1 µs, not 0";
    EXPECT_EQ(DropTime(10000000, 10000000), 9999999) << "reaching the duration gives duration - 1";
    EXPECT_EQ(DropTime(4840000, 10000000), 4840000);
    // The upper limit has to come first: 500 drops to -1 - 1 = -2, and the lower limit then lifts
    // that to 1. In the other order -2 would come out.
    EXPECT_EQ(DropTime(500, -1), 1) << "unknown duration: -2 is not above 0";
}

struct FieldCase {
    const char* h;
    const char* m;
    const char* s;
    std::int64_t us;
    const char* why;
};

class TimeFields : public testing::TestWithParam<FieldCase> {};

TEST_P(TimeFields, ReadAsSeconds)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(TimeFromFields(c.h, c.m, c.s), c.us) << c.why;
}

// Fields are not limited to 59: 99 * 3600 + 99 * 60 + 99 = 362439 seconds. A field counts as a
// whole, so 1x gives 0 and not 1, and a sign is applied: 7 * 60 - 1 = 419.
INSTANTIATE_TEST_SUITE_P(Edits, TimeFields,
    testing::Values(FieldCase{"00", "00", "75", 75000000, "seconds above 59 count as they are"},
                    FieldCase{"01", "02", "03", 3723000000, "hours and minutes"},
                    FieldCase{"99", "99", "99", 362439000000, "largest fields"},
                    FieldCase{"ab", "1x", "05", 5000000, "text that is not a number counts 0"},
                    FieldCase{"", " 7", "-1", 419000000, "leading blank and a sign are numbers"},
                    FieldCase{"00", "00", "+", 0, "a lone sign is not a number"}));

} // namespace
