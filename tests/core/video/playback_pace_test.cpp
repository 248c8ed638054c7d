/*
 * Feeds picture times and clock readings to PlaybackPace by hand and checks whether each picture
 * is shown and after what wait. The pace remembers earlier pictures, so each test is one ordered
 * sequence of calls on one object. All values are microseconds.
 */
#include "core/video/playback_pace.h"
#include "core/video/video_decoder.h"

#include <gtest/gtest.h>

namespace {

using fw::video::PlaybackPace;

TEST(PlaybackPace, EachPictureWaitsForItsTime)
{
    PlaybackPace pace(16683); // 59.94 fps
    EXPECT_TRUE(pace.Place(6000000, 100).show) << "the first picture at once";
    // Decoded at once, the next pictures wait until their times after the first.
    const auto second = pace.Place(6016683, 2000);
    EXPECT_TRUE(second.show);
    // The first picture ties time 6000000 to clock 100. This one is due at 16783, and at clock
    // 2000 that leaves 14783.
    EXPECT_EQ(second.waitUs, 16683 + 100 - 2000);
    const auto third = pace.Place(6033367, 20000);
    EXPECT_TRUE(third.show);
    EXPECT_EQ(third.waitUs, 33367 + 100 - 20000);
}

TEST(PlaybackPace, PicturesDecodedTooLateAreDroppedButThePreviewStillMoves)
{
    PlaybackPace pace(40000);
    ASSERT_TRUE(pace.Place(0, 0).show);
    EXPECT_TRUE(pace.Place(40000, 60000).show) << "late by half a frame: still shown, at once";
    EXPECT_EQ(pace.Place(40000 * 2, 60000).waitUs, 20000);
    int shown = 0, dropped = 0;
    // Decoding now takes 100 ms a picture: 25 per second cannot be kept.
    std::int64_t now = 60000;
    // Each round adds 100 ms to the clock but only 40 ms to the picture time, so the lag grows by
    // 60 ms. The 50 decodes take 5 s; one picture shown every 300 ms makes about 16.
    for (int k = 3; k < 53; ++k) {
        now += 100000;
        const auto d = pace.Place(40000LL * k, now);
        (d.show ? shown : dropped) += 1;
        if (d.show) {
            EXPECT_EQ(d.waitUs, 0);
        }
    }
    EXPECT_GT(dropped, 0);
    EXPECT_GE(shown, 15) << "one picture at the first decode a quarter second after the last shown";
}

TEST(PlaybackPace, PicturesWithoutTimeFollowAFrameApartAndJumpsStartAfresh)
{
    PlaybackPace pace(40000);
    ASSERT_TRUE(pace.Place(1000000, 0).show);
    EXPECT_EQ(pace.Place(fw::video::kNoPictureTime, 0).waitUs, 40000);
    const auto back = pace.Place(200000, 50000);
    EXPECT_TRUE(back.show);
    EXPECT_EQ(back.waitUs, 0) << "a time before the last: counted afresh from here";
    EXPECT_EQ(pace.Place(240000, 50000).waitUs, 40000);
    EXPECT_EQ(pace.Place(90000000, 100000).waitUs, 0) << "a jump of minutes is no wait of minutes";
}

} // namespace
