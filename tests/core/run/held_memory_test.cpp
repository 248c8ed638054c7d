// How much a generation run holds at most while it writes, counted in bytes by the allocator:
// past the budget for held pictures, a segment four times as long must not hold more.
#include "core/base/spool.h"
#include "core/pixel/noise_source.h"
#include "core/run/extraction_run.h"
#include "core/run/generation_run.h"
#include "core/run/prepared_pictures.h"
#include "core/stills/working_image.h"
#include "support/counted_allocation.h"
#include "support/engine_support.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fw::enginetest {
namespace {

constexpr int kWidth = 192, kHeight = 128;
constexpr std::size_t kPictureBytes = std::size_t{kWidth} * 3 * kHeight;
constexpr std::size_t kBookkeepingPerFrame = 12 * 1024;

// Frames with grain and a moving bar: every one differs, while the colours stay the same few
// thousand (the strip's colour count is as large after a few frames as after many).
class GrainySource final : public testing_support::ScriptedSource {
public:
    explicit GrainySource(int frames) : ScriptedSource(frames, 25, 1, kWidth, kHeight) {}
    bool PictureToBitmap(Dib& bitmap) override
    {
        if (!ScriptedSource::PictureToBitmap(bitmap))
            return false;
        const int n = frameNumberOf(bitmap);
        const int bpp = bitmap.bitsPerPixel() / 8;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                std::uint8_t* p = bitmap.scanLine(y) + x * bpp;
                const unsigned grain = (static_cast<unsigned>(x * 7919 + y * 104729) >> 4) % 13;
                const bool bar = (x + n * 3) % kWidth < 10;
                p[0] = static_cast<std::uint8_t>(bar ? 250 : x * 2 + grain);
                p[1] = static_cast<std::uint8_t>(y * 3 + grain);
                p[2] = static_cast<std::uint8_t>(bar ? 20 : 120 + grain);
            }
        return true;
    }
};

struct HeldCase {
    run::OutputFormat format;
    run::GifQuality quality;
    bool optimize;
    bool prepared; // the pictures of convert's one pass, rather than decoded again
    bool bounce;   // "Forward and back"
    const char* name;
};

class HeldMemory : public testing::TestWithParam<HeldCase> {
protected:
    void SetUp() override { SetHeldPictureBudget(8 * kPictureBytes); }
    void TearDown() override { SetHeldPictureBudget(kHeldPictureBudget); }

    // The most the generation run held above what was live when it started.
    std::size_t heldWriting(int frames)
    {
        const HeldCase& c = GetParam();
        const std::filesystem::path dir = std::filesystem::temp_directory_path()
            / ("fw_held_" + std::to_string(::getpid()) + "_" + std::to_string(frames));
        std::filesystem::create_directories(dir);
        std::size_t held = 0;
        {
            GrainySource source(frames + 10);
            run::FrameStore store;
            run::GenerationSettings settings;
            settings.path = (dir / "clip.avi").string();
            settings.VideoFps = 25;
            settings.IPS = 25;
            settings.VideoWidth = settings.picWidth = kWidth;
            settings.VideoHeight = settings.picHeight = kHeight;
            settings.format = c.format;
            settings.gifQuality = c.quality;
            settings.optimizeFrames = c.optimize;
            settings.bounce = c.bounce;
            std::optional<run::PreparedPictures> pictures;
            SilentExtractionUi extractionUi;
            run::ExtractionRun extraction(source, store, extractionUi);
            if (c.prepared) {
                pictures.emplace(run::OutputShapeOf(settings), 0, 0);
                extraction.HoldPictures(&*pictures);
            }
            const run::ExtractionOutcome extracted = extraction.Run({0, frames * 40000, 25, 25});
            EXPECT_FALSE(extracted.failed()) << extracted.error;
            EXPECT_GE(store.KeptCount, frames);
            if (pictures) {
                EXPECT_TRUE(pictures->KeepOnly(store));
            }

            stills::WorkingImage image;
            pixel::NoiseSource noise(1);
            ScriptedUi ui;
            run::GenerationRun generation(source, store, image, noise, ui);
            if (pictures)
                generation.UsePreparedPictures(&*pictures);
            testsupport::ResetPeakBytes();
            const std::size_t before = testsupport::LiveBytes();
            const run::GenerationOutcome outcome = generation.GenerateOutput(settings);
            held = testsupport::PeakBytes() - before;
            EXPECT_TRUE(outcome.error.empty()) << outcome.error;
            EXPECT_EQ(outcome.FramesDone, store.KeptCount);
            EXPECT_TRUE(outcome.wroteSomething());
        }
        std::filesystem::remove_all(dir);
        return held;
    }
};

TEST_P(HeldMemory, StaysFlatAsTheSegmentGrows)
{
    const std::size_t shortRun = heldWriting(60);
    const std::size_t longRun = heldWriting(240);
    // Holding the 180 frames more would take 180 pictures (a third of that as indexed frames,
    // twice as many with the way back). What may grow is the spools' memory, up to their budget,
    // and bookkeeping of a few kilobytes per frame of the animation: its table and timing, and
    // how it uses its colours, which the shared table is built from.
    const std::size_t framesAdded = GetParam().bounce ? 360 : 180;
    const std::size_t allowed = static_cast<std::size_t>(HeldPictureBudget()) + framesAdded * kBookkeepingPerFrame;
    static_assert(kBookkeepingPerFrame < kPictureBytes / 3, "indexed frames held would show");
    EXPECT_LT(longRun, shortRun + allowed) << GetParam().name << ": 60 frames held " << shortRun << " bytes at most, 240 "
                                           << longRun;
    EXPECT_EQ(HeldPictureBytes(), 0u);
}

using F = run::OutputFormat;
using Q = run::GifQuality;
INSTANTIATE_TEST_SUITE_P(Outputs, HeldMemory, testing::Values(
    HeldCase{F::AnimatedGif, Q::BestQuality, false, false, false, "Best Quality"},
    HeldCase{F::AnimatedGif, Q::BestQuality, true, false, false, "Best Quality, smaller file"},
    HeldCase{F::AnimatedGif, Q::BestQuality, false, true, false, "Best Quality from convert's one pass"},
    HeldCase{F::AnimatedGif, Q::BestQuality, true, true, true, "Best Quality, smaller file, forward and back"},
    HeldCase{F::AnimatedGif, Q::Windows256, false, false, false, "Windows 256 colours"},
    HeldCase{F::AnimatedGif, Q::Windows256, false, true, true, "Windows 256 colours, forward and back"},
    HeldCase{F::Bmp, Q::Windows256, false, true, false, "numbered stills from convert's one pass"}),
    [](const testing::TestParamInfo<HeldCase>& param) { return std::to_string(param.index); });

} // namespace
} // namespace fw::enginetest
