// The generation run writing the animations: GIF, WebP and APNG, forward or forward and back,
// each read back by an independent reader.
#include "support/engine_support.h"
#include "fixture_video.h"
#include "core/pixel/noise_source.h"
#include "core/stills/working_image.h"
#include "support/ffmpeg_anim_reader.h"
#include "support/ffmpeg_gif_reader.h"
#include "support/gif_blocks.h"
#include "support/scripted_source.h"
#include "support/webp_anim_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fw::enginetest {
namespace {

using run::GifQuality;
using run::OutputFormat;
using testing_support::ScriptedSource;

// Kept frame k sits at source index 40k, so a run that took neighbouring source frames instead
// would show the wrong bar.
constexpr int kSpacing = 40; // source frames between two kept ones
// A picture 32 wide has room for eight bars, k = 0 … 7; a higher k would paint no bar at all.
constexpr int kBar = 4;      // width of the bar that numbers a kept frame

// Kept frame k is a gradient with a white bar at columns 4k … 4k+3: a reader tells the frame
// by its bar after any colour reduction or lossy coding.
class BarSource : public ScriptedSource {
public:
    using ScriptedSource::ScriptedSource;
    bool PictureToBitmap(Dib& bitmap) override
    {
        if (!ScriptedSource::PictureToBitmap(bitmap))
            return false;
        // Taken from the bitmap before the loop below paints over it. The division rounds down, so
        // source frames 80 to 119 all give k = 2.
        const int k = frameNumberOf(bitmap) / kSpacing;
        const int bytes = bitmap.bitsPerPixel() / 8;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                std::uint8_t* p = bitmap.scanLine(y) + x * bytes;
                const bool bar = x / kBar == k;
                // At 32 × 12 the gradient peaks at 113, 139 and 144 in the three channels, so
                // nothing wraps past 255 and the bar stays clearly the brightest. A larger test
                // picture needs these slopes checked again.
                p[0] = static_cast<std::uint8_t>(bar ? 255 : 20 + 3 * x);
                p[1] = static_cast<std::uint8_t>(bar ? 255 : 40 + 9 * y);
                p[2] = static_cast<std::uint8_t>(bar ? 255 : 60 + 2 * (x + y));
            }
        return true;
    }
};

// What every reader gives: the composed frames, their delays and the plays.
struct ReadAnimation {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> frames; // RGB, top row first
    std::vector<int> delays;                       // hundredths of a second
    std::uint32_t plays = 0;                       // in all, 0 for ever
    std::uint32_t storedFrames = 0;                // as the file's header counts them
};

std::uint32_t bigEndian32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Each byte is widened to 32 unsigned bits before its shift, so a top byte of 128 or more does
    // not run into the sign of an int.
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Brings three readers with different units to one form, so that the tests compare every format
// with the same numbers. A failed read comes back with ok false.
ReadAnimation readBack(OutputFormat format, const std::vector<std::uint8_t>& bytes)
{
    ReadAnimation r;
    if (format == OutputFormat::AnimatedWebp) {
        const testsupport::DemuxedWebp d = testsupport::DemuxWebp(bytes);
        r.ok = d.ok;
        r.width = d.width;
        r.height = d.height;
        // WebP stores the plays in all, with 0 for ever, which is already the meaning of plays.
        r.plays = d.loopCount;
        r.storedFrames = d.frameCount;
        for (const auto& f : d.frames) {
            r.frames.push_back(f.rgb);
            // WebP durations are in milliseconds: 30 becomes 3 hundredths.
            r.delays.push_back(f.duration / 10);
        }
        return r;
    }
    if (format == OutputFormat::AnimatedGif) {
        const testsupport::DecodedGif d = testsupport::DecodeGifWithFfmpeg(bytes);
        const auto blocks = testsupport::ParseGif(bytes);
        r.ok = d.ok && blocks;
        // Leaves before blocks is dereferenced below, as it may be empty.
        if (!r.ok)
            return r;
        const std::optional<int> loop = blocks->loopCount();
        // GIF stores the repeats after the first play: no loop block is 1 play, 0 is for ever, and
        // a stored 1 is 2 plays.
        r.plays = !loop ? 1 : *loop == 0 ? 0 : static_cast<std::uint32_t>(*loop + 1);
        // Counted from the blocks in the file and not from the decoder's frames, so the test can
        // compare the two counts.
        r.storedFrames = static_cast<std::uint32_t>(blocks->images.size());
        r.width = blocks->screenWidth;
        r.height = blocks->screenHeight;
        for (const auto& f : d.frames) {
            r.frames.push_back(f.rgb);
            r.delays.push_back(static_cast<int>(f.duration));
        }
        return r;
    }
    // APNG: FFmpeg composes the frames; the animation control chunk counts frames and plays.
    const testsupport::DecodedAnimation d = testsupport::DecodeAnimationWithFfmpeg(bytes, "apng");
    r.ok = d.ok;
    // Starts after the 8-byte PNG signature. A chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, so its data begins at + 8 and the next chunk lies 12 + length further
    // on.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = bigEndian32(bytes, at);
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (type == "IHDR") {
            r.width = static_cast<int>(bigEndian32(bytes, at + 8));
            r.height = static_cast<int>(bigEndian32(bytes, at + 12));
        }
        // The frame count comes first and the plays second, 0 meaning for ever. A PNG without this
        // chunk leaves both fields at 0.
        if (type == "acTL") {
            r.storedFrames = bigEndian32(bytes, at + 8);
            r.plays = bigEndian32(bytes, at + 12);
        }
        at += 12 + length;
    }
    for (const auto& f : d.frames) {
        r.frames.push_back(f.rgb);
        r.delays.push_back(static_cast<int>(f.duration));
    }
    return r;
}

// The kept frame a composed picture shows: the four columns brightest together.
int barOf(const std::vector<std::uint8_t>& rgb, int width, int height)
{
    // Stays -1 if the picture is narrower than one bar.
    int best = -1;
    long bestSum = -1;
    for (int k = 0; k < width / kBar; ++k) {
        long sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = k * kBar; x < (k + 1) * kBar; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += rgb[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) + static_cast<std::size_t>(c)];
        // The strict comparison keeps the leftmost of equally bright strips, and starting from -1
        // lets even a black strip count.
        if (sum > bestSum) {
            bestSum = sum;
            best = k;
        }
    }
    return best;
}

// One run with all it needs: the constructor sets up the source and the kept frames, a test then
// adjusts settings and ui, and run() generates and reads back. The outcome and the file's bytes
// stay here for the checks that follow.
struct AnimRun {
    AnimRun(OutputFormat format, int kept, int width = 32, int height = 12)
        : source(kept * kSpacing + 5, 25, 1, width, height)
    {
        // The list ends exactly on the last kept frame: four kept give 121 entries, with 0, 40, 80
        // and 120 left marked by the loop. The source is longer, 165 frames.
        FillAllKept(store, (kept - 1) * kSpacing + 1);
        for (std::size_t i = 0; i < store.FrameList.size(); ++i)
            store.FrameList[i].Kept = i % kSpacing == 0;
        // The count is held apart from the flags, so it has to be set to match after the loop has
        // thinned them out.
        store.KeptCount = kept;
        settings.path = (dir.path() / "clip.avi").string();
        settings.VideoFps = 25;
        settings.IPS = 25;
        settings.VideoWidth = settings.picWidth = width;
        settings.VideoHeight = settings.picHeight = height;
        settings.format = format;
    }
    std::optional<ReadAnimation> run()
    {
        run::GenerationRun generation(source, store, image, noise, ui);
        // Lets a callback of the ui reach the run, which is local to this function. It is cleared
        // again before the run goes out of scope.
        running = &generation;
        outcome = generation.GenerateOutput(settings);
        running = nullptr;
        // Anything but exactly one file gives no animation: a refusal, a cancelled run, or a set
        // of stills. Those tests look at outcome instead.
        if (outcome.written.size() != 1)
            return std::nullopt;
        bytes = ReadBytes(outcome.written[0]);
        return readBack(settings.format, bytes);
    }
    // The picture kept frame k was: the painted gradient and bar, as RGB.
    std::vector<std::uint8_t> expected(int k)
    {
        Dib picture;
        // A separate source, so that painting the reference leaves the run's own source and its
        // record of conversions alone. It is just long enough for frame 40k to be its last.
        BarSource painter(k * kSpacing + 1, 25, 1, settings.picWidth, settings.picHeight);
        painter.Seek(painter.timeOf(k * kSpacing));
        painter.DecodeNext();
        painter.PictureToBitmap(picture);
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // The step of 4 relies on a fresh Dib being filled as 32 bits per pixel; the
                // painter itself follows whatever depth the bitmap has.
                const std::uint8_t* p = picture.scanLine(y) + x * 4;
                // The bitmap holds blue first, while the readers give red first.
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        return rgb;
    }
    fixtures::TempDir dir;
    BarSource source;
    run::FrameStore store;
    stills::WorkingImage image;
    pixel::NoiseSource noise{1};
    ScriptedUi ui;
    run::GenerationSettings settings;
    run::GenerationOutcome outcome;
    run::GenerationRun* running = nullptr;
    std::vector<std::uint8_t> bytes;
};

double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // Pictures that cannot be compared get a difference above any limit, so the check fails and no
    // index runs past the shorter one.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(a.size());
}

struct AnimCase {
    OutputFormat format;
    GifQuality quality;
    bool lossless;
    bool bounce;
    int kept;
    // At most nine entries: the test builds each delay as "0.0" and a number, so a tenth would
    // read "0.010", the same time as the first.
    std::vector<int> order;
    double meanLimit; // per channel against the picture given; 0 exact, negative unchecked
    const char* why;
    // GoogleTest finds this by argument-dependent lookup and names a failing case by its words
    // instead of dumping its bytes.
    friend void PrintTo(const AnimCase& c, std::ostream* os) { *os << c.why; }
};

class GenerationAnimation : public testing::TestWithParam<AnimCase> {};

TEST_P(GenerationAnimation, ReadersSeeTheFramesInOrderWithTheirDelaysAndPlays)
{
    const AnimCase& c = GetParam();
    AnimRun a(c.format, c.kept);
    a.settings.gifQuality = c.quality;
    a.settings.webpLossless = c.lossless;
    a.settings.still.jpegQuality = 90;
    a.settings.bounce = c.bounce;
    // This setting counts repeats, so 1 must come back from the readers as 2 plays.
    a.settings.loopCount = 1; // "2 Times"
    // Each picture added reads the delay box once, the way back too: 0.01, 0.02, …
    for (std::size_t i = 0; i < c.order.size(); ++i)
        a.ui.delays.push_back("0.0" + std::to_string(i + 1));
    const auto read = a.run();
    ASSERT_TRUE(read) << c.why << ": " << (a.ui.errors.empty() ? "" : a.ui.errors[0]);
    ASSERT_TRUE(read->ok) << c.why;
    EXPECT_TRUE(a.ui.errors.empty()) << c.why;
    // Counts the kept frames and not the pictures added: 4 kept, forward and back, store 6
    // pictures but still report 4.
    EXPECT_EQ(a.outcome.FramesDone, c.kept) << c.why;
    EXPECT_EQ(read->width, 32) << c.why;
    EXPECT_EQ(read->height, 12) << c.why;
    EXPECT_EQ(read->plays, 2u) << c.why << ": one repeat plays twice";
    EXPECT_EQ(read->storedFrames, c.order.size()) << c.why;
    // Stops the test here on a mismatch, since the loop indexes frames and delays by the expected
    // order.
    ASSERT_EQ(read->frames.size(), c.order.size()) << c.why;
    for (std::size_t i = 0; i < c.order.size(); ++i) {
        EXPECT_EQ(barOf(read->frames[i], 32, 12), c.order[i]) << c.why << ", frame " << i;
        // Every position has its own delay, so a way back that reused the forward delays is
        // caught: frame 2 shown again at index 4 must have 5, not 3.
        EXPECT_EQ(read->delays[i], static_cast<int>(i + 1)) << c.why << ", frame " << i;
        // Lossless formats must match in every byte and lossy WebP on average. For GIF the colour
        // reduction changes the pixels, so just its bars and delays are checked.
        if (c.meanLimit == 0) {
            EXPECT_EQ(read->frames[i], a.expected(c.order[i])) << c.why << ", frame " << i;
        } else if (c.meanLimit > 0) {
            EXPECT_LT(meanDifference(read->frames[i], a.expected(c.order[i])), c.meanLimit) << c.why << ", frame " << i;
        }
    }
    EXPECT_EQ(a.ui.closing.size(), 1u) << c.why;
}

const std::vector<int> kForward4{0, 1, 2, 3};
// The way back for four frames is 2, 1: both ends are left out, so the loop runs from 1 into 0.
const std::vector<int> kBounce4{0, 1, 2, 3, 2, 1};

INSTANTIATE_TEST_SUITE_P(
    Formats, GenerationAnimation,
    testing::Values(
        AnimCase{OutputFormat::AnimatedPng, GifQuality::Windows256, false, false, 4, kForward4, 0, "APNG"},
        AnimCase{OutputFormat::AnimatedPng, GifQuality::Windows256, false, true, 4, kBounce4, 0, "APNG, forward and back"},
        AnimCase{OutputFormat::AnimatedWebp, GifQuality::Windows256, true, false, 4, kForward4, 0, "lossless WebP"},
        AnimCase{OutputFormat::AnimatedWebp, GifQuality::Windows256, true, true, 4, kBounce4, 0,
                 "lossless WebP, forward and back"},
        AnimCase{OutputFormat::AnimatedWebp, GifQuality::Windows256, false, false, 4, kForward4, 8, "lossy WebP at 90"},
        AnimCase{OutputFormat::AnimatedWebp, GifQuality::Windows256, false, true, 5, {0, 1, 2, 3, 4, 3, 2, 1}, 8,
                 "lossy WebP, forward and back"},
        AnimCase{OutputFormat::AnimatedGif, GifQuality::Windows256, false, true, 4, kBounce4, -1,
                 "GIF, forward and back"},
        AnimCase{OutputFormat::AnimatedGif, GifQuality::BestQuality, false, true, 4, kBounce4, -1,
                 "Best Quality GIF, forward and back over the strip"},
        AnimCase{OutputFormat::AnimatedPng, GifQuality::Windows256, false, true, 2, {0, 1}, 0,
                 "two frames have no way back"},
        AnimCase{OutputFormat::AnimatedWebp, GifQuality::Windows256, true, true, 3, {0, 1, 2, 1}, 0,
                 "the middle frame comes back once"}));

TEST(GenerationAnimation, ForwardAndBackLeavesStillsAndTheWallAsTheyAre)
{
    // A still picture per frame: the box has nothing to go back through.
    AnimRun stills(OutputFormat::Bmp, 3);
    stills.settings.bounce = true;
    // The result is empty here, as three files are written; the outcome is what counts.
    stills.run();
    EXPECT_EQ(stills.outcome.written.size(), 3u);

    // The TV Wall is one picture, the single frame of the animation.
    AnimRun wall(OutputFormat::AnimatedPng, 4, 8, 6);
    wall.settings.bounce = true;
    wall.settings.tvWall = true;
    // Two rows of two cells take all four kept frames.
    wall.settings.rowInfo = 2;
    wall.settings.colInfo = 2;
    wall.settings.spaceInfo = 2;
    const auto read = wall.run();
    ASSERT_TRUE(read && read->ok);
    EXPECT_EQ(read->frames.size(), 1u);
    // Two cells of 8 and three gaps of 2 make 22: the space also runs along the outer edges.
    EXPECT_EQ(read->width, 2 * 8 + 3 * 2);
}

TEST(GenerationAnimation, CancelOnTheWayBackWritesNothing)
{
    for (const OutputFormat format : {OutputFormat::AnimatedPng, OutputFormat::AnimatedWebp, OutputFormat::AnimatedGif}) {
        AnimRun a(format, 4);
        a.settings.bounce = true;
        // The gauge counts the way back from 0 to its two frames; the first step cancels.
        a.ui.onGauge = [&](int value) {
            // Four kept frames have two on the way back, so a maximum of 2 tells that stage from
            // the forward one. The pointer is checked because the gauge could also be set outside
            // a run.
            if (a.ui.gaugeMaximum == 2 && value == 1 && a.running)
                a.running->CancelRequested = true;
        };
        EXPECT_FALSE(a.run());
        EXPECT_TRUE(a.outcome.cancelled);
        EXPECT_TRUE(a.outcome.written.empty());
        // Looks at the whole folder and not at one name, so a leftover under any name fails the
        // test.
        EXPECT_TRUE(std::filesystem::is_empty(a.dir.path())) << "no file and no temporary";
        EXPECT_TRUE(a.ui.closing.empty());
    }
}

TEST(GenerationAnimation, SizesTheFormatsCannotHoldAreToldBeforeAnyWork)
{
    struct SizeCase {
        OutputFormat format;
        int width, height, kept;
        bool bounce;
        const char* words;
    };
    // 16383 is the largest side WebP can hold. Each side goes one past it on its own, so a check
    // of the width alone would not pass.
    for (const SizeCase& c : {SizeCase{OutputFormat::AnimatedWebp, 16384, 4, 2, false, "16383"},
                              SizeCase{OutputFormat::AnimatedWebp, 4, 16384, 2, false, "16383"}}) {
        // Built small, with the output size raised afterwards: the source stays at 8 × 6 and no
        // huge frame has to be made.
        AnimRun a(c.format, c.kept, 8, 6);
        a.settings.picWidth = c.width;
        a.settings.picHeight = c.height;
        a.settings.bounce = c.bounce;
        EXPECT_FALSE(a.run());
        // Must stop the test if there is no message, as errors[0] is read next.
        ASSERT_EQ(a.ui.errors.size(), 1u) << c.words;
        EXPECT_NE(a.ui.errors[0].find(c.words), std::string::npos) << a.ui.errors[0];
        // An empty list of conversions shows that the refusal came before the first picture.
        EXPECT_TRUE(a.source.converted.empty()) << "no picture was made";
    }
}

TEST(GenerationAnimation, AnExistingFileRefusedStaysAsItWas)
{
    for (const OutputFormat format : {OutputFormat::AnimatedPng, OutputFormat::AnimatedWebp}) {
        AnimRun a(format, 3);
        // The run replaces the extension of clip.avi with that of the format, so the old file has
        // to wait under that name to be in the way.
        const auto target = a.dir.path() / (format == OutputFormat::AnimatedPng ? "clip.png" : "clip.webp");
        // The unnamed stream closes at the end of this statement, so the three bytes are on disk
        // before the run starts.
        std::ofstream(target) << "old";
        a.ui.answers = {run::AskAnswer::No};
        EXPECT_FALSE(a.run());
        EXPECT_EQ(a.ui.questions.size(), 1u) << "one question for the one file";
        // Compares the content, as a file emptied or rewritten before the question was answered
        // would still exist.
        EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_TRUE(a.ui.closing.empty());
    }
}

} // namespace
} // namespace fw::enginetest
