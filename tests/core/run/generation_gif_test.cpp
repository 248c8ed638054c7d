#include "support/engine_support.h"
#include "fixture_video.h"
#include "core/stills/working_image.h"
#include "core/pixel/noise_source.h"
#include "core/base/parallel.h"
#include "core/base/spool.h"
#include "core/gif/gif_image.h"
#include "support/ffmpeg_gif_reader.h"
#include "support/gif_blocks.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

#include <functional>

namespace fw::enginetest {
namespace {

using run::GenerationOutcome;
using testing_support::ScriptedSource;

constexpr int kSpacing = 40;

// The scripted frames, repainted by `paint` (picture, kept frame number) when it is set.
class PaintedSource : public ScriptedSource {
public:
    using ScriptedSource::ScriptedSource;
    bool PictureToBitmap(Dib& bitmap) override
    {
        if (!ScriptedSource::PictureToBitmap(bitmap))
            return false;
        if (paint)
            paint(bitmap, frameNumberOf(bitmap) / kSpacing);
        return true;
    }
    std::function<void(Dib&, int)> paint;
};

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
        settings.format = run::OutputFormat::AnimatedGif;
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
    PaintedSource source;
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
    std::optional<std::uint16_t> loopCount;
    std::optional<int> written;
    const char* why;
};

class GenerationGifLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(GenerationGifLoop, WritesTheLoopingBlockOnTheFirstFrame)
{
    const LoopCase& c = GetParam();
    for (int quality : {1, 0}) {
        GifRun gif(3);
        gif.settings.loopCount = c.loopCount;
        gif.settings.gifQuality = static_cast<run::GifQuality>(quality);
        const auto file = gif.run();
        ASSERT_TRUE(file) << c.why;
        EXPECT_EQ(file->loopCount(), c.written) << c.why << ", quality " << quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Cycles, GenerationGifLoop, testing::Values(
    LoopCase{0, 0, "Always cycling: endless"},
    LoopCase{4, 4, "5 Times repeats 4 times"},
    LoopCase{1, 1, "2 Times repeats once"},
    LoopCase{std::nullopt, std::nullopt, "1 Times: no NETSCAPE block"}));

TEST(GenerationGifFrames, DecodedFramesAreTheKeptOnesInOrder)
{
    for (int quality : {0, 1}) {
        GifRun gif(6);
        // Frames 80, 120, 160, 200 after a lead-in: pairs by position.
        gif.store.FrameList[0].Kept = false;
        gif.store.FrameList[kSpacing].Kept = false;
        gif.settings.gifQuality = static_cast<run::GifQuality>(quality);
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
    gif.settings.gifQuality = run::GifQuality::BestQuality;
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

TEST(GenerationGifTvWall, TheWallIsTheOnlyFrame)
{
    GifRun gif(4, 16, 12);
    gif.settings.tvWall = true;
    gif.settings.rowInfo = 2;
    gif.settings.colInfo = 2;
    gif.settings.spaceInfo = 2;
    gif.settings.gifQuality = run::GifQuality::BestQuality;
    const auto file = gif.run();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->images.size(), 1u);
    EXPECT_EQ(file->screenWidth, 2 * 16 + 3 * 2);
    EXPECT_EQ(file->screenHeight, 2 * 12 + 3 * 2);
}

// "Smaller file" fixtures, painted at 32 bits (the scripted source's depth), top row y = 0.
void putPixel(Dib& picture, int x, int y, int r, int g, int b)
{
    std::uint8_t* p = picture.scanLine(y) + x * (picture.bitsPerPixel() / 8);
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
}

// A square of 8 × 8 moving 5 pixels a frame over a still pattern of 48 colours, some of whose
// pixels flicker by 2 levels from frame to frame (noise within the tolerance). Fewer than
// 255 colours in all, so the shared palette holds them exactly and the plain file shows the
// source as it is.
void squareOverNoise(Dib& picture, int frame)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int cell = (x / 6 + 3 * (y / 4)) % 24;
            const bool flicker = (x * 7 + y * 13 + frame * 5) % 11 == 0;
            const int level = 40 + cell * 8 + (flicker ? 2 : 0);
            const bool square = x >= 2 + frame * 5 && x < 10 + frame * 5 && y >= 10 && y < 18;
            if (square)
                putPixel(picture, x, y, 250, 30, 20);
            else
                putPixel(picture, x, y, level, 255 - level, 90);
        }
}

// A ramp of more than 256 colours sliding one pixel a frame, with a few levels of noise on its
// left half: the palette must be computed and, with "Dither Color", the smooth half dithered.
void slidingNoisyRamp(Dib& picture, int frame)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const unsigned hash = static_cast<unsigned>(x * 73856093) ^ static_cast<unsigned>(y * 19349663)
                ^ static_cast<unsigned>(frame * 83492791);
            const int noise = x < picture.width() / 2 ? static_cast<int>(hash % 5) : 0;
            putPixel(picture, x, y, 60 + x + frame + noise, 80 + y + noise, 100 + (x + frame + y) / 2);
        }
}

std::vector<testsupport::DecodedFrame> decodeAll(const std::vector<std::uint8_t>& bytes)
{
    const testsupport::DecodedGif decoded = testsupport::DecodeGifWithFfmpeg(bytes);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    return decoded.frames;
}

int transparentFrames(const testsupport::GifFile& file)
{
    int count = 0;
    for (const auto& image : file.images)
        for (const auto& e : image.extensions)
            if (e.label == 0xF9 && !e.subBlocks.empty() && (e.subBlocks[0][0] & 1))
                ++count;
    return count;
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

struct SmallerFileRun {
    SmallerFileRun(void (*paint)(Dib&, int), bool dither, bool optimize, int frames = 8) : gif(frames, 48, 32)
    {
        gif.source.paint = paint;
        gif.settings.gifQuality = run::GifQuality::BestQuality;
        gif.settings.ditherColor = dither;
        gif.settings.optimizeFrames = optimize;
        file = gif.run();
    }
    GifRun gif;
    std::optional<testsupport::GifFile> file;
};

// Without "Smaller file" Best Quality writes what it wrote before the choice existed. (This gentle
// ramp leaves errors of a level or two, which the dither passes on to no one: both write alike.)
TEST(GenerationGifSmallerFile, UntickedWritesTheSameBytesAsBefore)
{
    const std::pair<bool, std::uint64_t> expected[] = {{false, 0xf491b42843f00998ull}, {true, 0xf491b42843f00998ull}};
    for (const auto& [dither, hash] : expected) {
        SmallerFileRun run(slidingNoisyRamp, dither, false);
        ASSERT_TRUE(run.file);
        EXPECT_EQ(fnv1a(run.gif.bytes), hash) << "dither " << dither << std::hex << " got 0x" << fnv1a(run.gif.bytes);
    }
}

class GenerationGifSmallerFile : public testing::TestWithParam<bool> {};

TEST_P(GenerationGifSmallerFile, OneGlobalTableAndFramesCutToWhatChanged)
{
    SmallerFileRun run(squareOverNoise, GetParam(), true);
    ASSERT_TRUE(run.file);
    const testsupport::GifFile& file = *run.file;
    EXPECT_TRUE(file.packed & 0x80) << "a global table";
    EXPECT_LE(file.globalTable.size(), 256u * 3);
    ASSERT_EQ(file.images.size(), 8u);
    for (std::size_t i = 0; i < file.images.size(); ++i) {
        const auto& image = file.images[i];
        EXPECT_FALSE(image.packed & 0x80) << "frame " << i << " has its own table";
        if (i == 0)
            continue;
        // Only the square's old and new place changed: 13 × 8 pixels, the flicker left out.
        EXPECT_EQ(image.width, 13) << "frame " << i;
        EXPECT_EQ(image.height, 8) << "frame " << i;
        EXPECT_EQ(image.top, 10) << "frame " << i;
    }

    // Composed by FFmpeg, every picture is within the tolerance of the plain file's.
    SmallerFileRun plain(squareOverNoise, GetParam(), false);
    const auto want = decodeAll(plain.gif.bytes);
    const auto got = decodeAll(run.gif.bytes);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        int worst = 0;
        for (std::size_t p = 0; p < want[i].rgb.size(); ++p)
            worst = std::max(worst, std::abs(want[i].rgb[p] - got[i].rgb[p]));
        EXPECT_LE(worst, gif::kSmallerFileTolerance) << "picture " << i;
        EXPECT_EQ(got[i].duration, want[i].duration) << "picture " << i;
    }
    EXPECT_LT(run.gif.bytes.size(), plain.gif.bytes.size() / 2);
}

// Two small squares in opposite corners of a still picture: what changed spans the frame, and
// the unchanged middle is sent as the transparent index.
void cornerSquares(Dib& picture, int frame)
{
    squareOverNoise(picture, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            putPixel(picture, frame % 4 + x, y, 10, 200, 10);
            putPixel(picture, 40 + frame % 4 + x, 28 + y, 10, 10, 200);
        }
}

TEST_P(GenerationGifSmallerFile, UnchangedPixelsAmongChangedOnesBecomeTransparent)
{
    SmallerFileRun run(cornerSquares, GetParam(), true);
    ASSERT_TRUE(run.file);
    const testsupport::GifFile& file = *run.file;
    EXPECT_GE(transparentFrames(file), 7);
    for (const auto& image : file.images) {
        for (const auto& e : image.extensions) {
            if (e.label == 0xF9 && (e.subBlocks[0][0] & 1)) {
                EXPECT_LT(e.subBlocks[0][3] * 3u, file.globalTable.size()) << "the transparent entry is in the table";
            }
        }
    }
    SmallerFileRun plain(cornerSquares, GetParam(), false);
    const auto want = decodeAll(plain.gif.bytes);
    const auto got = decodeAll(run.gif.bytes);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(got[i].rgb == want[i].rgb) << "picture " << i;
}

TEST_P(GenerationGifSmallerFile, ErrorsDoNotAddUpOverManyFrames)
{
    // The ramp slides one level a frame, so much of each frame stays within the tolerance of
    // what is shown. Against the source, the picture shown at every tenth of a second stays
    // within the tolerance of the plain file's error, the last as well as the first; compared
    // with the frame before instead of the screen, the error would reach 24 levels by the end.
    constexpr int kFrames = 24;
    SmallerFileRun run(slidingNoisyRamp, GetParam(), true, kFrames);
    SmallerFileRun plain(slidingNoisyRamp, GetParam(), false, kFrames);
    ASSERT_TRUE(run.file && plain.file);
    const auto want = decodeAll(plain.gif.bytes);
    const auto got = decodeAll(run.gif.bytes);
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kFrames));
    ASSERT_GE(transparentFrames(*run.file), kFrames / 2) << "the still parts are left to the screen";
    std::size_t shown = 0;
    std::int64_t shownUntil = got[0].duration;
    for (int i = 0; i < kFrames; ++i) {
        while (i * 10 >= shownUntil && shown + 1 < got.size())
            shownUntil += got[++shown].duration;
        Dib source(48, 32, 32);
        slidingNoisyRamp(source, i);
        auto meanError = [&](const std::vector<std::uint8_t>& rgb) {
            double sum = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 48; ++x) {
                    const std::uint8_t* s = source.scanLine(y) + x * 4;
                    const std::uint8_t* q = rgb.data() + (y * 48 + x) * 3;
                    sum += std::abs(q[0] - s[2]) + std::abs(q[1] - s[1]) + std::abs(q[2] - s[0]);
                }
            return sum / (48 * 32 * 3);
        };
        EXPECT_LE(meanError(got[shown].rgb), meanError(want[static_cast<std::size_t>(i)].rgb) + gif::kSmallerFileTolerance)
            << "tenth " << i;
    }
    EXPECT_EQ(shownUntil, kFrames * 10) << "the dropped frames' time is kept";
}

TEST_P(GenerationGifSmallerFile, OneThreadAndAllCoresWriteTheSameFile)
{
    SetWorkerThreads(1);
    SmallerFileRun one(slidingNoisyRamp, GetParam(), true);
    SetWorkerThreads(0);
    SmallerFileRun all(slidingNoisyRamp, GetParam(), true);
    ASSERT_TRUE(one.file && all.file);
    EXPECT_TRUE(one.gif.bytes == all.gif.bytes);
}

INSTANTIATE_TEST_SUITE_P(DitherColor, GenerationGifSmallerFile, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Dither" : "NoDither"; });

// Twenty frames that give the optimiser every case: a square moving over a ramp with grain,
// then resting (frames left with nothing hand their delay on), then moving again, with one
// corner of grain changing from frame to frame.
void movingRestingSquare(Dib& picture, int frame)
{
    const int at = frame < 6 ? frame * 3 : frame < 12 ? 15 : 15 + (frame - 11) * 2;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Unsigned, so that the products wrap as a hash should.
            const unsigned hash = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u
                ^ static_cast<unsigned>(x < 8 && y < 8 ? std::min(frame, 6) + std::max(frame - 11, 0) : 0) * 83492791u;
            const int grain = static_cast<int>(hash % 7);
            if (x >= at && x < at + 9 && y >= 6 && y < 15)
                putPixel(picture, x, y, 240, 200, 30);
            else
                putPixel(picture, x, y, 20 + x * 4 + grain, 60 + y * 5, 150 - x + grain);
        }
}

struct PinCase {
    run::GifQuality quality;
    bool dither;
    bool optimize;
    const char* delay;
    std::uint64_t hash;
};

// The bytes of every colour reduction and compaction, pinned: how the frames travel through the
// run (held, written out to a temporary file, read back) must not change a byte of them.
class GenerationGifPinned : public testing::TestWithParam<PinCase> {};

TEST_P(GenerationGifPinned, WritesThePinnedBytes)
{
    const PinCase& c = GetParam();
    struct Restore {
        ~Restore()
        {
            SetHeldPictureBudget(kHeldPictureBudget);
            SetWorkerThreads(0);
        }
    } restore;
    // Held in memory or every picture written to the temporary file, on one thread or on all.
    for (const std::uint64_t budget : {kHeldPictureBudget, std::uint64_t{0}})
        for (const int threads : {0, 1}) {
            SetHeldPictureBudget(budget);
            SetWorkerThreads(threads);
            GifRun gif(20, 48, 32);
            gif.source.paint = movingRestingSquare;
            gif.settings.gifQuality = c.quality;
            gif.settings.ditherColor = c.dither;
            gif.settings.optimizeFrames = c.optimize;
            gif.ui.delay = c.delay;
            ASSERT_TRUE(gif.run());
            EXPECT_EQ(fnv1a(gif.bytes), c.hash) << std::hex << "got 0x" << fnv1a(gif.bytes) << " with budget " << budget
                                                << " on " << threads << " threads";
            EXPECT_EQ(HeldPictureBytes(), 0u);
        }
}

using Q = run::GifQuality;
INSTANTIATE_TEST_SUITE_P(Modes, GenerationGifPinned, testing::Values(
    PinCase{Q::Windows256, true, false, "0.1", 0x5e024f723ea6b28bull},
    PinCase{Q::Windows256, false, false, "0.1", 0xc0d1bdc2dc19ba4ull},
    PinCase{Q::Netscape216, true, false, "0.1", 0x1a421ea3dc98e9eeull},
    PinCase{Q::GrayScale, true, false, "0.1", 0x96d3bbba8668cbfbull},
    PinCase{Q::Windows20, true, false, "0.1", 0xce43b6074df16409ull},
    PinCase{Q::Windows20, false, false, "0.1", 0x76746b7d40289d46ull},
    PinCase{Q::FourGray, true, false, "0.1", 0x1c988f9267346f0aull},
    PinCase{Q::Monochrome, false, false, "0.1", 0xf06c0575823964f3ull},
    PinCase{Q::BestQuality, true, false, "0.1", 0xc1c1abc07a8b7c71ull},
    PinCase{Q::BestQuality, false, false, "0.1", 0xc1c1abc07a8b7c71ull},
    PinCase{Q::BestQuality, true, true, "0.1", 0x51a143e485f5f335ull},
    PinCase{Q::BestQuality, false, true, "400", 0xbe5af5f847d40757ull}),
    [](const testing::TestParamInfo<PinCase>& param) { return std::to_string(param.index); });

} // namespace
} // namespace fw::enginetest
