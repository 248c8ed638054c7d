#include "core/run/quality_strip.h"

#include "core/base/parallel.h"
#include "core/base/spool.h"
#include "core/gif/color_reduction.h"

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
        ASSERT_TRUE(strip.Add(frame));
    }
    ASSERT_EQ(strip.StripFrames(), 5);
    ASSERT_TRUE(strip.Reduce(true));
    ASSERT_EQ(strip.Palette().size(), 5u);
    Dib buffer;
    for (int f = 4; f >= 0; --f) { // in any order, as the way back takes them
        const Dib* frame = nullptr;
        ASSERT_TRUE(strip.Frame(f, buffer, frame));
        ASSERT_EQ(frame->bitsPerPixel(), 8);
        const PaletteEntry& colour = frame->palette()[frame->scanLine(2)[6]];
        const auto level = static_cast<std::uint8_t>(f * 50);
        EXPECT_EQ(colour, (PaletteEntry{level, level, level})) << "frame " << f;
    }
}

// A ramp sliding over grain: more colours than the palette holds.
Dib grainyFrame(int f)
{
    Dib frame(37, 21, 24);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            std::uint8_t* p = frame.scanLine(y) + 3 * x;
            const unsigned grain = (static_cast<unsigned>(x * 7919 + y * 104729 + f * 1299709) >> 3) % 9;
            p[0] = static_cast<std::uint8_t>(x * 6 + grain);
            p[1] = static_cast<std::uint8_t>(y * 11 + f * 3);
            p[2] = static_cast<std::uint8_t>(200 - x * 4 + grain);
        }
    return frame;
}

// Every slice, read twice (the way back shows them again).
std::vector<Dib> reduceAll(int frames)
{
    QualityStrip strip;
    for (int f = 0; f < frames; ++f) {
        Dib frame = grainyFrame(f);
        EXPECT_TRUE(strip.Add(frame));
    }
    EXPECT_TRUE(strip.Reduce(true, 255));
    std::vector<Dib> out;
    Dib buffer;
    for (int pass = 0; pass < 2; ++pass)
        for (int f = 0; f < frames; ++f) {
            const Dib* frame = nullptr;
            EXPECT_TRUE(strip.Frame(f, buffer, frame));
            out.push_back(*frame);
        }
    return out;
}

// Held in memory or written to the temporary file and read back, on one thread or on every
// core, the frames come back reduced alike, and as the frames reduced together in memory.
TEST(QualityStrip, HeldOrSetAsideOnAnyThreadsTheFramesComeBackAlike)
{
    const std::vector<Dib> held = reduceAll(11);
    ASSERT_EQ(held.size(), 22u);
    SetHeldPictureBudget(0);
    const std::vector<Dib> spilled = reduceAll(11);
    EXPECT_EQ(HeldPictureBytes(), 0u) << "nothing stays in memory";
    SetWorkerThreads(1);
    const std::vector<Dib> oneThread = reduceAll(11);
    SetWorkerThreads(0);
    SetHeldPictureBudget(kHeldPictureBudget);
    EXPECT_TRUE(spilled == held);
    EXPECT_TRUE(oneThread == held);
    std::vector<Dib> together;
    for (int f = 0; f < 11; ++f)
        together.push_back(grainyFrame(f));
    ASSERT_TRUE(gif::ReduceStrip(together, true, 255));
    for (int f = 0; f < 11; ++f) {
        EXPECT_TRUE(together[static_cast<std::size_t>(f)] == held[static_cast<std::size_t>(f)]) << f;
        EXPECT_TRUE(together[static_cast<std::size_t>(f)] == held[static_cast<std::size_t>(f + 11)]) << f;
    }
}

// Stopped while the colours are counted or the frames mapped, the strip says so.
TEST(QualityStrip, AStopIsTold)
{
    for (const bool inMapping : {false, true}) {
        QualityStrip strip;
        for (int f = 0; f < 4; ++f) {
            Dib frame = grainyFrame(f);
            ASSERT_TRUE(strip.Add(frame));
        }
        const ProgressCheck stop = [](int, int) { return true; };
        const Status reduced = inMapping ? strip.Reduce(false, 256, {}, stop) : strip.Reduce(false, 256, stop);
        ASSERT_FALSE(reduced);
        EXPECT_EQ(reduced.error(), kStoppedText);
    }
    EXPECT_EQ(HeldPictureBytes(), 0u);
}

} // namespace
} // namespace fw::run
