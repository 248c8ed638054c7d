#include "core/run/quality_strip.h"

#include <gtest/gtest.h>

namespace fw::run {
namespace {

// The strip hands the frames back in the order they came, each reduced to the shared palette.
TEST(QualityStrip, FramesComeBackInTheirOrder)
{
    QualityStrip strip;
    for (int f = 0; f < 5; ++f) {
        Dib frame(7, 3, 24);
        frame.fill(static_cast<std::uint8_t>(f * 50));
        strip.Add(frame);
    }
    ASSERT_EQ(strip.StripFrames(), 5);
    ASSERT_TRUE(strip.Reduce(true));
    ASSERT_EQ(strip.Palette().size(), 5u);
    for (int f = 0; f < 5; ++f) {
        const Dib& frame = strip.Frame(f);
        ASSERT_EQ(frame.bitsPerPixel(), 8);
        const PaletteEntry& colour = frame.palette()[frame.scanLine(2)[6]];
        const auto level = static_cast<std::uint8_t>(f * 50);
        EXPECT_EQ(colour, (PaletteEntry{level, level, level})) << "frame " << f;
    }
}

TEST(QualityStrip, BudgetIsCheckedIn64Bits)
{
    EXPECT_TRUE(QualityStrip::CheckBudget(640, 480, 100));
    EXPECT_FALSE(QualityStrip::CheckBudget(10000, 10000, 40));
    EXPECT_FALSE(QualityStrip::CheckBudget(65535, 65535, 1)) << "one frame of 12 GB";
    EXPECT_TRUE(QualityStrip::CheckBudget(1280, 720, 700));
}

} // namespace
} // namespace fw::run
