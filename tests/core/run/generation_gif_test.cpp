#include "support/engine_support.h"
#include "fixture_video.h"
#include "core/stills/working_image.h"
#include "core/pixel/noise_source.h"
#include "support/ffmpeg_gif_reader.h"
#include "support/gif_blocks.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

namespace fw::enginetest {
namespace {

using run::GenerationOutcome;
using testing_support::ScriptedSource;

constexpr int kSpacing = 40;

struct GifRun {
    // Kept frames 40 apart, so that no two look alike after colour reduction.
    GifRun(int kept, int width = 16, int height = 12) : source(kept * kSpacing + 5, 25, 1, width, height)
    {
        FillAllKept(store, (kept - 1) * kSpacing + 1);
        for (std::size_t i = 0; i < store.FrameList.size(); ++i)
            store.FrameList[i].Kept = i % kSpacing == 0;
        store.KeptCount = kept;
        settings.path = (dir.path() / "clip.avi").string();
        settings.VideoFps = 25;
        settings.IPS = 25;
        settings.VideoWidth = settings.picWidth = width;
        settings.VideoHeight = settings.picHeight = height;
        settings.formatIndex = 0;
    }
    std::optional<testsupport::GifFile> run()
    {
        run::GenerationRun generation(source, store, image, noise, ui);
        outcome = generation.GenerateOutput(settings);
        if (outcome.written.size() != 1)
            return std::nullopt;
        bytes = ReadBytes(outcome.written[0]);
        return testsupport::ParseGif(bytes);
    }
    fixtures::TempDir dir;
    ScriptedSource source;
    run::FrameStore store;
    stills::WorkingImage image;
    pixel::NoiseSource noise{1};
    ScriptedUi ui;
    run::GenerationSettings settings;
    GenerationOutcome outcome;
    std::vector<std::uint8_t> bytes;
};

// A frame without a graphic control block (the optimiser drops an all-zero one) has no delay.
int delayOf(const testsupport::GifImageBlock& image)
{
    for (const auto& e : image.extensions)
        if (e.label == 0xF9 && !e.subBlocks.empty() && e.subBlocks[0].size() >= 3)
            return e.subBlocks[0][1] | (e.subBlocks[0][2] << 8);
    return 0;
}

struct DelayCase {
    const char* text;
    int hundredths;
    const char* rewritten;
    const char* why;
};

class GenerationGifDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(GenerationGifDelay, StoresTheDelayInHundredths)
{
    const DelayCase& c = GetParam();
    GifRun gif(3);
    gif.ui.delay = c.text;
    const auto file = gif.run();
    ASSERT_TRUE(file) << c.why;
    ASSERT_EQ(file->images.size(), 3u);
    for (const auto& image : file->images)
        EXPECT_EQ(delayOf(image), c.hundredths) << c.why;
    EXPECT_EQ(gif.ui.delay, c.rewritten) << c.why << ": the delay box is rewritten";
}

INSTANTIATE_TEST_SUITE_P(Texts, GenerationGifDelay, testing::Values(
    DelayCase{"0", 0, "0", "no delay"},
    DelayCase{"0.25", 25, "0.25", "a quarter second"},
    DelayCase{"1.5", 150, "1.5", "over a second"},
    DelayCase{"", 10, "0.1", "empty text reads as 0.1"},
    DelayCase{".", 10, "0.1", "a lone point reads as 0.1"},
    DelayCase{"0.10", 10, "0.1", "shortest form"},
    DelayCase{"0.125", 12, "0.125", "halves to even"}));

TEST(GenerationGifDelay, EachFrameReadsTheDelayWhenItIsAdded)
{
    GifRun gif(3);
    gif.ui.delays = {"0.1", "0.2", "0.3"};
    const auto file = gif.run();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->images.size(), 3u);
    EXPECT_EQ(delayOf(file->images[0]), 10);
    EXPECT_EQ(delayOf(file->images[1]), 20);
    EXPECT_EQ(delayOf(file->images[2]), 30);
}

struct LoopCase {
    int cycleIndex;
    std::uint16_t loopCount;
    std::optional<int> written;
    const char* why;
};

class GenerationGifLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(GenerationGifLoop, WritesTheLoopingBlockOnTheFirstFrame)
{
    const LoopCase& c = GetParam();
    for (int quality : {1, 0}) {
        GifRun gif(3);
        gif.settings.cycleIndex = c.cycleIndex;
        gif.settings.LoopCount = c.loopCount;
        gif.settings.gifQualityIndex = quality;
        const auto file = gif.run();
        ASSERT_TRUE(file) << c.why;
        EXPECT_EQ(file->loopCount(), c.written) << c.why << ", quality " << quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Cycles, GenerationGifLoop, testing::Values(
    LoopCase{0, 0, 0, "Always cycling: endless"},
    LoopCase{1, 4, 4, "5 Times repeats 4 times"},
    LoopCase{2, 1, 1, "2 Times repeats once"},
    LoopCase{3, 0, std::nullopt, "1 Times: no NETSCAPE block"}));

TEST(GenerationGifFrames, DecodedFramesAreTheKeptOnesInOrder)
{
    for (int quality : {0, 1}) {
        GifRun gif(6);
        // Frames 80, 120, 160, 200 after a lead-in: pairs by position.
        gif.store.FrameList[0].Kept = false;
        gif.store.FrameList[kSpacing].Kept = false;
        gif.settings.gifQualityIndex = quality;
        ASSERT_TRUE(gif.run());
        const testsupport::DecodedGif decoded = testsupport::DecodeGifWithFfmpeg(gif.bytes);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.frames.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const auto& rgb = decoded.frames[static_cast<std::size_t>(i)].rgb;
            // The scripted frame n is (R 200, G n >> 8, B n & 255): blue carries the number;
            // dithering keeps it on average.
            double blue = 0;
            for (std::size_t p = 2; p < rgb.size(); p += 3)
                blue += rgb[p];
            blue /= static_cast<double>(rgb.size() / 3);
            EXPECT_NEAR(blue, (2 + i) * kSpacing, quality == 0 ? 0 : 8) << "frame " << i << " quality " << quality;
        }
    }
}

TEST(GenerationGifBestQuality, SharesOnePaletteAndPausesBetweenSlices)
{
    GifRun gif(5, 32, 24);
    gif.settings.gifQualityIndex = 0;
    const auto file = gif.run();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->images.size(), 5u);
    EXPECT_TRUE(file->globalTable.empty());
    for (const auto& image : file->images) {
        EXPECT_EQ(image.packed, 0x87) << "own 256-entry table";
        EXPECT_EQ(image.localTable, file->images[0].localTable) << "one palette for every frame";
        EXPECT_EQ(image.width, 32);
    }
    EXPECT_EQ(gif.ui.pausedMs, 5 * 60);
}

TEST(GenerationGifBestQuality, ALongStripPastTheMemoryLimitFailsClearly)
{
    GifRun gif(40, 8, 8);
    gif.settings.gifQualityIndex = 0;
    gif.settings.picWidth = 10000;
    gif.settings.picHeight = 10000;
    EXPECT_FALSE(gif.run());
    ASSERT_EQ(gif.ui.errors.size(), 1u);
    EXPECT_NE(gif.ui.errors[0].find("2048 MB"), std::string::npos) << gif.ui.errors[0];
    EXPECT_TRUE(gif.source.converted.empty());
}

TEST(GenerationGifTvWall, TheWallIsTheOnlyFrame)
{
    GifRun gif(4, 16, 12);
    gif.settings.tvWall = true;
    gif.settings.rowInfo = 2;
    gif.settings.colInfo = 2;
    gif.settings.spaceInfo = 2;
    gif.settings.gifQualityIndex = 0;
    const auto file = gif.run();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->images.size(), 1u);
    EXPECT_EQ(file->screenWidth, 2 * 16 + 3 * 2);
    EXPECT_EQ(file->screenHeight, 2 * 12 + 3 * 2);
}

} // namespace
} // namespace fw::enginetest
