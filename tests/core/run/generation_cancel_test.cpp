// Stopping a run at any stage: nothing of a one-file output stays (an older file at its name is
// kept byte for byte), a run of numbered files keeps and reports what it wrote, and every long
// stage lets the window breathe between bounded pieces of its work.
#include "support/engine_support.h"
#include "fixture_video.h"
#include "core/base/parallel.h"
#include "core/pixel/noise_source.h"
#include "core/stills/working_image.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fw::enginetest {
namespace {

namespace fs = std::filesystem;
using run::AskAnswer;
using run::GenerationOutcome;
using run::Stage;

constexpr int kWidth = 40;
constexpr int kHeight = 150; // three bands of rows

// A ramp of more than 256 colours that slides and changes from frame to frame, so that every
// stage has work: the palette is refined, and the optimiser finds changes to keep.
class RampSource : public testing_support::ScriptedSource {
public:
    using ScriptedSource::ScriptedSource;
    bool PictureToBitmap(Dib& bitmap) override
    {
        if (!ScriptedSource::PictureToBitmap(bitmap))
            return false;
        const int frame = frameNumberOf(bitmap);
        const int bpp = bitmap.bitsPerPixel() / 8;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                std::uint8_t* p = bitmap.scanLine(y) + x * bpp;
                const unsigned hash = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u
                    ^ static_cast<unsigned>(frame) * 83492791u;
                p[0] = static_cast<std::uint8_t>(100 + (x + y + 3 * frame) / 2);
                p[1] = static_cast<std::uint8_t>(40 + y + static_cast<int>(hash % 5));
                p[2] = static_cast<std::uint8_t>(60 + 4 * x + frame);
            }
        return true;
    }
};

struct Bench {
    explicit Bench(int kept) : source(kept, 25, 1, kWidth, kHeight)
    {
        FillAllKept(store, kept);
        settings.path = (dir.path() / "clip.avi").string();
        settings.VideoFps = 25;
        settings.IPS = 25;
        settings.VideoWidth = settings.picWidth = kWidth;
        settings.VideoHeight = settings.picHeight = kHeight;
    }
    GenerationOutcome generate()
    {
        run::GenerationRun run(source, store, image, noise, ui);
        current = &run;
        GenerationOutcome outcome = run.GenerateOutput(settings);
        current = nullptr;
        return outcome;
    }
    // The user clicks the close button when the stage is shown for the nth time.
    void cancelAt(Stage stage, int nth)
    {
        ui.onStage = [this, stage, nth, seen = 0](const ScriptedUi::StageShown& shown) mutable {
            if (shown.stage != stage || ++seen != nth || !current)
                return;
            current->CancelRequested = true;
            stagesAtCancel = ui.stages.size();
            pumpsAtCancel = ui.pumps;
        };
    }
    std::vector<std::string> namesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fixtures::TempDir dir;
    RampSource source;
    run::FrameStore store;
    stills::WorkingImage image;
    pixel::NoiseSource noise{3};
    ScriptedUi ui;
    run::GenerationSettings settings;
    run::GenerationRun* current = nullptr;
    std::size_t stagesAtCancel = 0;
    int pumpsAtCancel = -1;
};

struct CancelCase {
    const char* name;
    run::OutputFormat format;
    run::GifQuality quality;
    bool smallerFile;
    bool tvWall; // 2 × 2 cells of the four kept frames
    Stage stage;
    int nth;
};

class GenerationCancelAt : public testing::TestWithParam<CancelCase> {};

// The old file at the output's name stays as it was, and nothing else is left beside it (no
// temporary, no partial file).
TEST_P(GenerationCancelAt, AOneFileOutputLeavesNothingAndKeepsTheOlderFile)
{
    const CancelCase& c = GetParam();
    // The save looks at the buttons after each batch of a frame per core: on more cores than
    // the strip has frames, only once, and a case that stops at the second look would not.
    struct Restore {
        ~Restore() { SetWorkerThreads(0); }
    } restore;
    SetWorkerThreads(2);
    Bench bench(c.tvWall ? 4 : 6);
    bench.settings.format = c.format;
    bench.settings.gifQuality = c.quality;
    bench.settings.optimizeFrames = c.smallerFile;
    if (c.tvWall) {
        bench.settings.tvWall = true;
        bench.settings.rowInfo = bench.settings.colInfo = 2;
    }
    const std::string name = std::string("clip.") + run::OutputExtensionFor(c.format);
    const std::string old = "an older file of the user's";
    std::ofstream(bench.dir / name, std::ios::binary) << old;
    bench.ui.answers = {AskAnswer::Ok};
    bench.cancelAt(c.stage, c.nth);

    const GenerationOutcome outcome = bench.generate();

    ASSERT_GT(bench.pumpsAtCancel, -1) << "the stage was never shown";
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.wroteSomething());
    EXPECT_EQ(bench.namesInFolder(), std::vector<std::string>{name});
    EXPECT_EQ(ReadBytes(bench.dir / name), std::vector<std::uint8_t>(old.begin(), old.end()));
    // Answered at once: no later stage begins, and the window is pumped only to give itself
    // back, or, in the frame loop, while the frame under way is finished.
    const bool frameLoop = c.stage == Stage::Reading || c.stage == Stage::Writing;
    EXPECT_EQ(bench.ui.stages.size(), bench.stagesAtCancel);
    EXPECT_LE(bench.ui.pumps - bench.pumpsAtCancel, frameLoop ? 5 : 2);
    EXPECT_TRUE(bench.ui.closing.empty());
    EXPECT_TRUE(bench.ui.errors.empty()) << bench.ui.errors.front();
    EXPECT_TRUE(bench.ui.stopped.empty()) << "a one-file output has no files to count";
    if (!bench.ui.windowStates.empty()) {
        EXPECT_TRUE(bench.ui.windowStates.back());
    }
}

using F = run::OutputFormat;
using Q = run::GifQuality;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stages, GenerationCancelAt, testing::Values(
    CancelCase{"BestReading",          F::AnimatedGif, Q::BestQuality, false, false, Stage::Reading, 3},
    CancelCase{"BestCountingColours",  F::AnimatedGif, Q::BestQuality, false, false, Stage::BuildingPalette, 2},
    CancelCase{"BestRefiningPalette",  F::AnimatedGif, Q::BestQuality, false, false, Stage::BuildingPalette, 9},
    CancelCase{"BestApplyingPalette",  F::AnimatedGif, Q::BestQuality, false, false, Stage::ApplyingPalette, 2},
    CancelCase{"BestAdding",           F::AnimatedGif, Q::BestQuality, false, false, Stage::Adding, 2},
    CancelCase{"BestOptimising",       F::AnimatedGif, Q::BestQuality, false, false, Stage::Optimising, 2},
    CancelCase{"BestSaving",           F::AnimatedGif, Q::BestQuality, false, false, Stage::Saving, 1},
    CancelCase{"SmallerReading",       F::AnimatedGif, Q::BestQuality, true,  false, Stage::Reading, 6},
    CancelCase{"SmallerPalette",       F::AnimatedGif, Q::BestQuality, true,  false, Stage::BuildingPalette, 12},
    CancelCase{"SmallerApplying",      F::AnimatedGif, Q::BestQuality, true,  false, Stage::ApplyingPalette, 1},
    CancelCase{"SmallerAdding",        F::AnimatedGif, Q::BestQuality, true,  false, Stage::Adding, 6},
    CancelCase{"SmallerOptimising",    F::AnimatedGif, Q::BestQuality, true,  false, Stage::Optimising, 3},
    CancelCase{"SmallerColourTable",   F::AnimatedGif, Q::BestQuality, true,  false, Stage::ColourTable, 2},
    CancelCase{"SmallerSaving",        F::AnimatedGif, Q::BestQuality, true,  false, Stage::Saving, 2},
    CancelCase{"FastWriting",          F::AnimatedGif, Q::Windows256,  false, false, Stage::Writing, 4},
    CancelCase{"FastOptimising",       F::AnimatedGif, Q::Windows256,  false, false, Stage::Optimising, 1},
    CancelCase{"FastColourTable",      F::AnimatedGif, Q::Windows256,  false, false, Stage::ColourTable, 3},
    CancelCase{"FastSaving",           F::AnimatedGif, Q::Windows256,  false, false, Stage::Saving, 1},
    CancelCase{"WebpWriting",          F::AnimatedWebp, Q::Windows256, false, false, Stage::Writing, 4},
    CancelCase{"ApngWriting",          F::AnimatedPng, Q::Windows256,  false, false, Stage::Writing, 4},
    CancelCase{"WallCells",            F::Bmp,         Q::Windows256,  false, true,  Stage::Writing, 2},
    CancelCase{"WallBeingSaved",       F::Bmp,         Q::Windows256,  false, true,  Stage::Writing, 4},
    CancelCase{"PngWallBeingSaved",    F::Png,         Q::Windows256,  false, true,  Stage::Writing, 4},
    CancelCase{"GifWallBeingAdded",    F::AnimatedGif, Q::BestQuality, false, true,  Stage::Writing, 4},
    CancelCase{"GifWallSaving",        F::AnimatedGif, Q::BestQuality, false, true,  Stage::Saving, 1}),
    [](const testing::TestParamInfo<CancelCase>& param) { return std::string(param.param.name); });
// clang-format on

// Numbered files are whole files: the ones written stay, and the user is told how many and where.
TEST(GenerationCancelStills, KeepsTheFilesWrittenAndSaysHowManyAndWhere)
{
    for (const F format : {F::Bmp, F::Jpeg, F::StillGif}) {
        Bench bench(6);
        bench.settings.format = format;
        bench.settings.toFolder = true;
        bench.settings.folderText = (bench.dir / "out").string();
        bench.cancelAt(Stage::Writing, 3); // the third file is on its way
        const GenerationOutcome outcome = bench.generate();
        EXPECT_TRUE(outcome.cancelled);
        ASSERT_EQ(outcome.written.size(), 3u);
        for (const std::string& file : outcome.written)
            EXPECT_TRUE(ReadWithFfmpeg(file)) << file;
        const std::string folder = (bench.dir / "out").string() + "/";
        EXPECT_EQ(bench.ui.stopped, std::vector<std::string>{"Stopped: 3 of 6 files written in " + folder});
        EXPECT_EQ(bench.ui.stopped, std::vector<std::string>{run::StoppedFilesMessage(3, 6, folder)});
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
        EXPECT_TRUE(bench.ui.closing.empty());
    }
}

TEST(GenerationCancelStills, StoppedBeforeTheFirstFileSaysSo)
{
    Bench bench(6);
    bench.settings.format = F::Png;
    bench.ui.onPump = [&](int) {
        if (bench.current)
            bench.current->CancelRequested = true;
    };
    const GenerationOutcome outcome = bench.generate();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.wroteSomething());
    EXPECT_EQ(bench.ui.stopped, std::vector<std::string>{"Stopped: no file written."});
}

// The stage the window shows, in the user's words.
TEST(GenerationStages, SayWhatTheRunIsDoing)
{
    EXPECT_EQ(run::StageText(Stage::Reading, 12, 30), "Reading 12 of 30");
    EXPECT_EQ(run::StageText(Stage::Writing, 12, 30), "Writing 12 of 30");
    EXPECT_EQ(run::StageText(Stage::BuildingPalette, 3, 9), "Building the palette");
    EXPECT_EQ(run::StageText(Stage::ApplyingPalette, 1, 30), "Applying the palette to 1 of 30");
    EXPECT_EQ(run::StageText(Stage::Adding, 30, 30), "Adding 30 of 30");
    EXPECT_EQ(run::StageText(Stage::Optimising, 3, 9), "Optimising the frames");
    EXPECT_EQ(run::StageText(Stage::ColourTable, 3, 9), "Building the colour table");
    EXPECT_EQ(run::StageText(Stage::Saving, 2, 30), "Saving 2 of 30");
}

// How often each stage lets the window breathe, counted with one worker thread: the palette at
// least once a pass and once the frames counted together (small frames share a band of
// pixels), the mapping once a band of rows of each frame, and the later stages once a frame. A
// frame is the most work between two looks at the buttons.
TEST(GenerationStages, EveryLongStagePumpsAtLeastOnceAFrame)
{
    struct Restore {
        ~Restore() { SetWorkerThreads(0); }
    } restore;
    SetWorkerThreads(1);
    constexpr int kFrames = 5;
    const int bands = (kHeight + kRowsPerCheck - 1) / kRowsPerCheck;
    ASSERT_GE(bands, 3);
    for (const bool smaller : {false, true}) {
        Bench bench(kFrames);
        bench.settings.format = F::AnimatedGif;
        bench.settings.gifQuality = Q::BestQuality;
        bench.settings.optimizeFrames = smaller;
        const GenerationOutcome outcome = bench.generate();
        ASSERT_TRUE(outcome.wroteSomething());
        std::map<Stage, int> shown;
        int pumpsBefore = 0;
        for (const ScriptedUi::StageShown& s : bench.ui.stages) {
            ++shown[s.stage];
            EXPECT_LE(s.current, s.total);
            // Between two stages shown the window was pumped: nothing runs long unseen.
            if (&s != &bench.ui.stages.front()) {
                EXPECT_GT(s.pumpsBefore, pumpsBefore) << static_cast<int>(s.stage);
            }
            pumpsBefore = s.pumpsBefore;
        }
        EXPECT_EQ(shown[Stage::Reading], kFrames);
        EXPECT_GE(shown[Stage::BuildingPalette], 1 + 10) << "the frames counted, a pass made";
        EXPECT_EQ(shown[Stage::ApplyingPalette], kFrames * bands);
        EXPECT_EQ(shown[Stage::Adding], kFrames);
        EXPECT_GE(shown[Stage::Optimising], kFrames);
        EXPECT_EQ(shown.count(Stage::ColourTable) > 0, smaller);
        EXPECT_GE(shown[Stage::ColourTable], smaller ? 2 * kFrames : 0);
        EXPECT_EQ(shown[Stage::Saving], kFrames);
        EXPECT_EQ(shown[Stage::Writing], 0);
        EXPECT_EQ(bench.ui.pausedMs, kFrames * 60);
    }
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// A run that is not stopped writes the bytes it wrote when each stage ran in one go (frames of
// three bands, so the strip is mapped in pieces), on one worker thread and on all.
TEST(GenerationStages, ARunNotStoppedWritesTheSameBytes)
{
    struct Pinned {
        Q quality;
        bool dither, smaller;
        std::uint64_t hash;
    };
    // clang-format off
    const Pinned pinned[] = {
        {Q::BestQuality, true,  false, 0xba7357cb0e6a342dull},
        {Q::BestQuality, false, false, 0x4f620780406385aaull},
        {Q::BestQuality, true,  true,  0xf6dcff3410c5a3e1ull},
        {Q::BestQuality, false, true,  0xf6dcff3410c5a3e1ull},
        {Q::Windows256,  true,  false, 0x26225caf00d0ddc9ull},
    };
    // clang-format on
    struct Restore {
        ~Restore() { SetWorkerThreads(0); }
    } restore;
    for (const int threads : {1, 0}) {
        SetWorkerThreads(threads);
        for (const Pinned& p : pinned) {
            Bench bench(6);
            bench.settings.format = F::AnimatedGif;
            bench.settings.gifQuality = p.quality;
            bench.settings.ditherColor = p.dither;
            bench.settings.optimizeFrames = p.smaller;
            const GenerationOutcome outcome = bench.generate();
            ASSERT_EQ(outcome.written.size(), 1u);
            const std::uint64_t hash = fnv1a(ReadBytes(outcome.written[0]));
            EXPECT_EQ(hash, p.hash) << "threads " << threads << " quality " << static_cast<int>(p.quality) << " dither "
                                    << p.dither << " smaller " << p.smaller << std::hex << " got 0x" << hash;
        }
    }
}

// A fast quality writes frame by frame; one picture is converted a band of rows at a time.
TEST(GenerationStages, AFastGifPumpsWithinEachFrame)
{
    Bench bench(3);
    bench.settings.format = F::AnimatedGif;
    bench.settings.gifQuality = Q::Windows256;
    int pumpsInWriting = 0;
    bench.ui.onPump = [&](int) {
        if (!bench.ui.stages.empty() && bench.ui.stages.back().stage == Stage::Writing)
            ++pumpsInWriting;
    };
    ASSERT_TRUE(bench.generate().wroteSomething());
    const int bands = kHeight / kRowsPerCheck; // a full band asks; the rest ends the picture
    EXPECT_GE(pumpsInWriting, 3 * bands);
}

} // namespace
} // namespace fw::enginetest
