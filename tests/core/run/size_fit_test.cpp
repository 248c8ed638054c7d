// The fit under a size limit: files never over the limit, what the user is told, nothing
// written when nothing fits, and the generation run writing the fitted file with the bytes it
// writes without a limit.
#include "support/engine_support.h"
#include "support/ffmpeg_gif_reader.h"
#include "fixture_video.h"

#include "core/pixel/noise_source.h"
#include "core/run/output_encoding.h"
#include "core/run/size_fit.h"
#include "core/run/size_text.h"
#include "core/stills/working_image.h"
#include "core/video/clip_values.h"
#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace fw::enginetest {
namespace {

using run::FitChange;
using run::GenerationSettings;
using run::GifQuality;
using run::HeldFrames;
using run::OutputFormat;

// A camera-like clip: a gradient drifting to the right, a square crossing it and a grain that
// differs in every frame, so that no frame equals the one before.
std::vector<Dib> movingPictures(int count, int width, int height)
{
    // The delays in held() and the frame count in each test rest on exactly `count` pictures
    // coming out of here, in playing order.
    std::vector<Dib> pictures;
    // The seed is fixed, so two clips of the same size and count are identical to the byte. Tests
    // that compare one encode with another depend on that.
    std::uint32_t state = 12345;
    for (int n = 0; n < count; ++n) {
        Dib d(width, height, 24);
        const int square = std::max(4, height / 4);
        // The square advances 5 pixels a frame and starts again at the left before it would leave
        // the picture. At 80 x 60 it is 15 pixels wide, so the remainder is taken by 65 and frame
        // 13 is back at 0. The inner max keeps the divisor above zero when the picture is no wider
        // than the square.
        const int sx = (n * 5) % std::max(1, width - square);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = d.scanLine(y);
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                // The top three bits of the state give 0 to 7, so the grain runs from -4 to 3. It
                // goes equally into all three channels and leaves the square flat.
                const int grain = static_cast<int>(state >> 29) - 4;
                const bool in = x >= sx && x < sx + square && y >= height / 3 && y < height / 3 + square;
                const int b = in ? 40 : 40 + ((x + 2 * n) * 160) / width + grain;
                const int g = in ? 210 : 60 + (y * 150) / height + grain;
                const int r = in ? 230 : 90 + ((x + y + n) * 100) / (width + height) + grain;
                // Channels lie in the order blue, green, red. The clamp is needed because the
                // drifting ramp outgrows a byte: in the last of 40 frames at width 96, blue
                // reaches 40 + 173 * 160 / 96 = 328 before grain.
                row[x * 3 + 0] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
                row[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
                row[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
            }
        }
        pictures.push_back(std::move(d));
    }
    return pictures;
}

// Pairs each picture with one delay, as the encoder takes both lists side by side. The default of
// 10, in a GIF's hundredths of a second, agrees with the 10 images per second that animation()
// sets.
HeldFrames held(int count, int width, int height, std::uint16_t delay = 10)
{
    HeldFrames frames;
    frames.pictures = movingPictures(count, width, height);
    frames.delays.assign(static_cast<std::size_t>(count), delay);
    return frames;
}

GenerationSettings animation(GifQuality quality, bool smaller = false)
{
    GenerationSettings s;
    s.format = OutputFormat::AnimatedGif;
    s.gifQuality = quality;
    s.optimizeFrames = smaller;
    s.VideoFps = 25;
    s.IPS = 10;
    return s;
}

// Encodes directly, without the fit, and so gives the reference bytes and sizes from which the
// tests derive their limits. It uses EXPECT because a fatal ASSERT does not compile in a function
// that returns a value.
std::vector<std::uint8_t> encode(const GenerationSettings& s, const HeldFrames& frames)
{
    MemorySink sink;
    const Status encoded = run::EncodeOutputFile(s, frames.pictures, frames.delays, sink);
    EXPECT_TRUE(encoded.ok()) << encoded.error();
    return sink.take();
}

TEST(SizeFit, AFileUnderTheLimitIsTheUnchangedOne)
{
    const HeldFrames frames = held(20, 80, 60);
    const GenerationSettings s = animation(GifQuality::BestQuality);
    const std::vector<std::uint8_t> unchanged = encode(s, frames);
    // The first limit equals the file's size exactly, which pins the boundary: a file of just that
    // many bytes counts as within the limit.
    for (const std::uint64_t limit : {std::uint64_t{unchanged.size()}, std::uint64_t{unchanged.size()} * 4}) {
        const Result<run::FitOutcome> fitted = run::FitUnderLimit(s, frames, limit);
        ASSERT_TRUE(fitted) << fitted.error();
        EXPECT_TRUE(fitted->bytes == unchanged);
        EXPECT_TRUE(fitted->change.unchanged());
        EXPECT_TRUE(fitted->message.empty());
    }
}

struct LimitCase {
    const char* name;
    GifQuality quality;
    bool smaller;
    double share; // of the unchanged file's size
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
    // instead of the bytes of the struct.
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class SizeFitLimits : public testing::TestWithParam<LimitCase> {};

// Whatever the limit, the file handed back is within it, reads back, says what changed, and
// still plays as long as before: frames left out give their time to the ones kept.
TEST_P(SizeFitLimits, NeverOverTheLimitAndAsLongAsBefore)
{
    const LimitCase& c = GetParam();
    // 40 frames with a delay of 8 play for 320 units, the total the decoded file has to show again
    // below.
    const HeldFrames frames = held(40, 96, 72, 8);
    const GenerationSettings s = animation(c.quality, c.smaller);
    // The limit is a share of what these same settings produce unlimited, so it stays below the
    // unchanged size even if the encoder's output grows or shrinks. The cast drops the fraction.
    const auto limit = static_cast<std::uint64_t>(static_cast<double>(encode(s, frames).size()) * c.share);
    int calls = 0;
    // The callback returns true to let the fit go on. Its `done` has to stay below `total` in each
    // report, so a report never claims that the work is complete.
    const Result<run::FitOutcome> fitted = run::FitUnderLimit(s, frames, limit, [&](int done, int total) {
        ++calls;
        EXPECT_LT(done, total);
        return true;
    });
    ASSERT_TRUE(fitted) << fitted.error();
    EXPECT_LE(fitted->bytes.size(), limit);
    EXPECT_GT(calls, 1);
    EXPECT_FALSE(fitted->change.unchanged());
    // rfind with position 0 can match at the start only, so this tests for a prefix. The limit in
    // the text is built with SizeLimitText, the function that also writes the limits elsewhere.
    EXPECT_EQ(fitted->message.rfind("Fitted under " + run::SizeLimitText(limit) + ": ", 0), 0u) << fitted->message;
    const testsupport::DecodedGif decoded = testsupport::DecodeGifWithFfmpeg(fitted->bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Summing the delays checks the fit from outside: if every second frame is dropped, the kept
    // ones must carry 16 instead of 8 for the total to remain 320.
    std::int64_t duration = 0;
    for (const auto& frame : decoded.frames)
        duration += frame.duration;
    EXPECT_EQ(duration, 40 * 8) << fitted->message;
    // The division rounds down, so 70 % of 96 gives 67 rather than 67.2. One pixel of tolerance
    // leaves the fit free to round the other way.
    const int side = 96 * fitted->change.scalePercent / 100;
    EXPECT_NEAR(decoded.frames.front().width, side, 1) << fitted->message;
}

// The shares run from a mild 0.8 down to 0.05, so both small and drastic changes are asked for.
// The function at the end turns each name into part of the test's name, where GoogleTest accepts
// letters, digits and underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Limits, SizeFitLimits, testing::Values(
    LimitCase{"best_80", GifQuality::BestQuality, false, 0.8},
    LimitCase{"best_30", GifQuality::BestQuality, false, 0.3},
    LimitCase{"best_smaller_50", GifQuality::BestQuality, true, 0.5},
    LimitCase{"best_smaller_5", GifQuality::BestQuality, true, 0.05},
    LimitCase{"win256_40", GifQuality::Windows256, false, 0.4},
    LimitCase{"gray_10", GifQuality::GrayScale, false, 0.1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SizeFit, AWallIsFittedBySizeAlone)
{
    GenerationSettings s;
    s.tvWall = true;
    s.format = OutputFormat::Jpeg;
    HeldFrames wall;
    wall.pictures = movingPictures(1, 400, 300);
    // A wall is one picture, so it has one delay, and that is zero because nothing plays.
    wall.delays = {0};
    const std::uint64_t whole = encode(s, wall).size();
    const Result<run::FitOutcome> fitted = run::FitUnderLimit(s, wall, whole / 3);
    ASSERT_TRUE(fitted) << fitted.error();
    EXPECT_LE(fitted->bytes.size(), whole / 3);
    EXPECT_LT(fitted->change.scalePercent, 100);
    // Equal numerator and denominator mean that no frame was left out. With one picture and no
    // tolerance in play, the scale is the one thing that may have changed.
    EXPECT_EQ(fitted->change.keepNumerator, fitted->change.keepDenominator);
    EXPECT_EQ(fitted->change.tolerance, 0);
    // The largest size that fits: a step larger would not have.
    GenerationSettings larger = s;
    HeldFrames bigger;
    bigger.pictures.emplace_back();
    pixel::OutputResampler resampler;
    // One step is ten percentage points. A wall fitted at 50 % is tried again at 60 %, which makes
    // 240 x 180 out of 400 x 300.
    const int percent = fitted->change.scalePercent + 10;
    // The resampling starts from the full picture and uses the interpolation of the settings, so
    // that the larger file is the one the fit itself would have weighed.
    ASSERT_TRUE(resampler.ResampleInto(wall.pictures.front(), bigger.pictures.front(), 400 * percent / 100,
                                       300 * percent / 100, s.interpolation).ok());
    bigger.delays = {0};
    EXPECT_GT(encode(larger, bigger).size(), whole / 3);
}

TEST(SizeFit, SaysWhatEvenTheSmallestChoiceTakes)
{
    // A limit of 100 bytes is out of reach for this clip, which forces the fit through to its last
    // choice. The error then has to name the size, the rate, the tolerance and the limit of that
    // attempt.
    const HeldFrames frames = held(12, 64, 48);
    const Result<run::FitOutcome> fitted = run::FitUnderLimit(animation(GifQuality::BestQuality), frames, 100);
    ASSERT_FALSE(fitted);
    EXPECT_EQ(fitted.error().rfind("even at 10 % size", 0), 0u) << fitted.error();
    EXPECT_NE(fitted.error().find("images per second"), std::string::npos) << fitted.error();
    EXPECT_NE(fitted.error().find("Smaller file with tolerance 24"), std::string::npos) << fitted.error();
    EXPECT_NE(fitted.error().find(", more than the limit of 100 bytes"), std::string::npos) << fitted.error();
}

TEST(SizeFit, AStopRequestEndsTheFit)
{
    const HeldFrames frames = held(20, 64, 48);
    // The callback agrees while `done` is 0 or 1 and refuses from 2 on, so the stop comes after
    // the work has begun. The limit of 1000 bytes is there to make a fit necessary.
    const Result<run::FitOutcome> fitted =
        run::FitUnderLimit(animation(GifQuality::BestQuality), frames, 1000, [](int done, int) { return done < 2; });
    ASSERT_FALSE(fitted);
    // A stop comes back as an error with a fixed text of its own, unlike the "even at" text of a
    // limit that cannot be met.
    EXPECT_EQ(fitted.error(), run::kFitStoppedText);
}

TEST(SizeFit, MessagesNameEveryChange)
{
    GenerationSettings s = animation(GifQuality::BestQuality); // 10 of 25 images per second
    const std::uint64_t eight = 8 * run::kMegabyte;
    // The values are the scale in percent, the kept share as numerator and denominator, and the
    // tolerance. The rate is the 10 images per second times the share, here 10 * 1 / 2 = 5. Parts
    // that did not change are left out of the text.
    EXPECT_EQ(run::FittedMessage(s, FitChange{80, 1, 2, 0}, eight), "Fitted under 8 MB: 80 % size, 5 images per second");
    EXPECT_EQ(run::FittedMessage(s, FitChange{100, 1, 10, 0}, 256 * run::kKilobyte),
              "Fitted under 256 KB: 1 image per second");
    EXPECT_EQ(run::FittedMessage(s, FitChange{100, 3, 4, 0}, eight), "Fitted under 8 MB: 7.5 images per second");
    EXPECT_EQ(run::FittedMessage(s, FitChange{50, 1, 1, 6}, eight), "Fitted under 8 MB: 50 % size, Smaller file with tolerance 6");
    // 10 * 2 / 3 is shown with two decimals as 6.67, and 2621440 bytes are 2.5 * 1048576.
    EXPECT_EQ(run::FittedMessage(s, FitChange{90, 2, 3, 10}, 2621440),
              "Fitted under 2.5 MB: 90 % size, 6.67 images per second, Smaller file with tolerance 10");
    s.gifQuality = GifQuality::Windows256;
    // The same tolerance is worded differently for this quality, because the message depends on
    // the settings as well as on the change.
    EXPECT_EQ(run::FittedMessage(s, FitChange{100, 1, 1, 3}, eight), "Fitted under 8 MB: frame tolerance 3");
    // More images per second than the video has: every frame was taken, at its own rate.
    s.IPS = 60;
    // The rate is computed from the video's 25 and not from the 60 asked for: 25 / 5 = 5, where 60
    // / 5 would say 12.
    EXPECT_EQ(run::FittedMessage(s, FitChange{100, 1, 5, 0}, eight), "Fitted under 8 MB: 5 images per second");
    // A default FitChange stands for no change and gives an empty text, which is what callers see
    // for a file already under the limit.
    EXPECT_EQ(run::FittedMessage(s, FitChange{}, eight), "");
}

TEST(SizeFit, HeldFramesHaveAMemoryBudget)
{
    // At three bytes a pixel the first clip needs about 691 MB and the second about 6.2 GB, so the
    // budget is pinned only to lie between the two. The refusal has to repeat the count and the
    // size.
    EXPECT_TRUE(run::CheckHeldBudget(640, 360, 1000).ok());
    const Status refused = run::CheckHeldBudget(1920, 1080, 1000);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("1000 frames of 1920 x 1080"), std::string::npos) << refused.error();
}

// ---- The generation run with a size limit ---------------------------------------------------

// A fixture video converted by the generation run into a scratch folder.
struct FitRun {
    // The steps build on each other: the clip is written before it is opened, the settings take
    // their values from the opened video, and the extraction fills the store that generate() works
    // on. Failures are reported with EXPECT because ASSERT cannot be used in a constructor.
    explicit FitRun(int frames = 20)
    {
        fixtures::VideoPlan plan;
        plan.width = 160;
        plan.height = 120;
        plan.frames = frames;
        clip = dir / "clip.mkv";
        EXPECT_TRUE(fixtures::writeVideo(clip, plan).ok());
        EXPECT_TRUE(decoder.OpenVideo(clip.string()));
        const auto values = video::DeriveClipValues(decoder.ReadFileInfo(), decoder.ReadVideoInfo());
        settings.path = clip.string();
        settings.VideoFps = values->VideoFps;
        // The output has the video's own size, so a later change of scale can come only from the
        // fit.
        settings.VideoWidth = settings.picWidth = values->VideoWidth;
        settings.VideoHeight = settings.picHeight = values->VideoHeight;
        settings.IPS = 25;
        settings.toFolder = true;
        settings.folderText = (dir / "out").string();
        SilentExtractionUi quiet;
        const auto extracted =
            run::ExtractionRun(source, store, quiet).Run({0, values->VideoDuration, values->VideoFps, settings.IPS});
        EXPECT_FALSE(extracted.failed());
    }
    // Runs one generation over the frames already in the store, and may be called repeatedly. The
    // noise source is made anew from the same seed each time. Without that, two runs could differ
    // in their noise and the byte comparisons would mean nothing.
    run::GenerationOutcome generate(const GenerationSettings& s)
    {
        pixel::NoiseSource noise(1);
        run::GenerationRun run(source, store, image, noise, ui);
        // Published for the duration of the run so that a callback of `ui` can reach it. It is
        // cleared again before `run` goes out of scope, as the pointer would otherwise dangle.
        current = &run;
        run::GenerationOutcome outcome = run.GenerateOutput(s);
        current = nullptr;
        return outcome;
    }
    std::filesystem::path target() const { return dir / "out" / "clip.gif"; }

    // Members are destroyed in reverse order, so the folder outlives the decoder that has a file
    // in it open. `source` refers to `decoder` and has to stay below it.
    fixtures::TempDir dir;
    std::filesystem::path clip;
    video::VideoDecoder decoder;
    video::DecoderFrameSource source{decoder};
    run::FrameStore store;
    stills::WorkingImage image;
    ScriptedUi ui;
    GenerationSettings settings;
    run::GenerationRun* current = nullptr;
};

struct SameBytesCase {
    const char* name;
    OutputFormat format;
    GifQuality quality;
    bool smaller;
    bool wall;
    // Has a default so that the cases which play forward only can leave it out.
    bool bounce = false; // "Forward and back"
    friend void PrintTo(const SameBytesCase& c, std::ostream* os) { *os << c.name; }
};

class FitPathWritesTheRunsBytes : public testing::TestWithParam<SameBytesCase> {};

// A limit the file is under changes nothing: the bytes are those the run writes without one.
TEST_P(FitPathWritesTheRunsBytes, WhenTheFileIsUnderTheLimit)
{
    const SameBytesCase& c = GetParam();
    FitRun r;
    GenerationSettings s = r.settings;
    s.format = c.format;
    s.gifQuality = c.quality;
    s.optimizeFrames = c.smaller;
    s.tvWall = c.wall;
    s.bounce = c.bounce;
    s.rowInfo = 3;
    s.colInfo = 4;
    const run::GenerationOutcome plain = r.generate(s);
    ASSERT_EQ(plain.written.size(), 1u) << plain.error;
    const std::vector<std::uint8_t> expected = ReadBytes(plain.written.front());
    // With the first file gone, the second run finds the name free. No answer is scripted here for
    // a question about replacing it.
    std::filesystem::remove(plain.written.front());
    // The tightest limit that still demands no change: one byte less would start a real fit.
    s.sizeLimit = expected.size();
    const run::GenerationOutcome limited = r.generate(s);
    ASSERT_EQ(limited.written, plain.written) << limited.error;
    EXPECT_TRUE(ReadBytes(limited.written.front()) == expected);
    EXPECT_TRUE(limited.fitted.empty());
    EXPECT_TRUE(r.ui.notices.empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, FitPathWritesTheRunsBytes, testing::Values(
    SameBytesCase{"gif_best", OutputFormat::AnimatedGif, GifQuality::BestQuality, false, false},
    SameBytesCase{"gif_best_smaller", OutputFormat::AnimatedGif, GifQuality::BestQuality, true, false},
    SameBytesCase{"gif_win256", OutputFormat::AnimatedGif, GifQuality::Windows256, false, false},
    SameBytesCase{"wall_gif", OutputFormat::AnimatedGif, GifQuality::BestQuality, false, true},
    SameBytesCase{"wall_jpg", OutputFormat::Jpeg, GifQuality::Windows256, false, true},
    SameBytesCase{"wall_png", OutputFormat::Png, GifQuality::Windows256, false, true},
    SameBytesCase{"webp", OutputFormat::AnimatedWebp, GifQuality::Windows256, false, false},
    SameBytesCase{"apng", OutputFormat::AnimatedPng, GifQuality::Windows256, false, false},
    SameBytesCase{"gif_win256_bounce", OutputFormat::AnimatedGif, GifQuality::Windows256, false, false, true},
    SameBytesCase{"gif_best_smaller_bounce", OutputFormat::AnimatedGif, GifQuality::BestQuality, true, false, true},
    SameBytesCase{"apng_bounce", OutputFormat::AnimatedPng, GifQuality::Windows256, false, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FitRunTest, AFileOverTheLimitIsFittedAndTheUserTold)
{
    FitRun r;
    GenerationSettings s = r.settings;
    s.gifQuality = GifQuality::BestQuality;
    const run::GenerationOutcome plain = r.generate(s);
    ASSERT_EQ(plain.written.size(), 1u) << plain.error;
    // Half of what the run itself wrote is certain to be too small for the unchanged file,
    // whatever the encoder makes of the clip.
    const auto whole = std::filesystem::file_size(plain.written.front());
    s.sizeLimit = whole / 2;
    r.ui.answers = {run::AskAnswer::Ok}; // the file of the first run is replaced
    const run::GenerationOutcome fitted = r.generate(s);
    ASSERT_EQ(fitted.written, plain.written) << fitted.error;
    EXPECT_LE(std::filesystem::file_size(r.target()), *s.sizeLimit);
    EXPECT_EQ(fitted.fitted.rfind("Fitted under ", 0), 0u) << fitted.fitted;
    ASSERT_EQ(r.ui.notices.size(), 1u);
    // The notice shown and the text in the outcome must be the same, so that the user and the
    // caller are told one thing.
    EXPECT_EQ(r.ui.notices.front(), fitted.fitted);
    EXPECT_EQ(r.ui.closing.size(), 2u); // the closing question after each run
    EXPECT_TRUE(r.ui.errors.empty());
}

TEST(FitRunTest, NothingIsWrittenWhenNothingFits)
{
    FitRun r;
    // The earlier content is known text, so that any write to the file shows up in the comparison
    // below.
    const std::string before = "an earlier file of that name";
    std::filesystem::create_directories(r.target().parent_path());
    std::ofstream(r.target(), std::ios::binary) << before;
    // The user agrees to replace the file. Even then the old one has to survive, since there is
    // nothing to put in its place.
    r.ui.answers = {run::AskAnswer::Ok};
    GenerationSettings s = r.settings;
    s.sizeLimit = 100;
    const run::GenerationOutcome outcome = r.generate(s);
    EXPECT_TRUE(outcome.written.empty());
    EXPECT_EQ(ReadBytes(r.target()), std::vector<std::uint8_t>(before.begin(), before.end()));
    ASSERT_EQ(r.ui.errors.size(), 1u);
    // The run puts its own words in front of the error from the fit, whose text therefore starts
    // in the middle of the sentence.
    EXPECT_EQ(r.ui.errors.front().rfind("Nothing was written: even at 10 % size", 0), 0u) << r.ui.errors.front();
    EXPECT_NE(r.ui.errors.front().find("more than the limit of 100 bytes."), std::string::npos);
    EXPECT_TRUE(r.ui.closing.empty());
    // Counts the entries of the output folder. The earlier file has to be the only one, so a
    // partly written file left beside it would fail here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.target().parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary left";
}

TEST(FitRunTest, CancellingDuringTheFitWritesNothing)
{
    FitRun r(30);
    GenerationSettings s = r.settings;
    s.gifQuality = GifQuality::BestQuality;
    s.sizeLimit = 2000;
    // The fit reports on the gauge with a range of its own; the first report cancels, as the
    // run button pressed during the fit does.
    r.ui.onGauge = [&](int) {
        // While the maximum equals the number of kept frames the gauge is not yet the fit's, and
        // the request waits. This keeps the cancel out of the earlier stage. `current` is null
        // outside generate(), hence the second condition.
        if (r.ui.gaugeMaximum != r.store.KeptCount && r.current)
            r.current->CancelRequested = true;
    };
    const run::GenerationOutcome outcome = r.generate(s);
    // A cancel is an outcome of its own: the flag is set, yet neither an error nor the closing
    // question may appear.
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.written.empty());
    EXPECT_FALSE(std::filesystem::exists(r.target()));
    EXPECT_TRUE(r.ui.closing.empty());
    EXPECT_TRUE(r.ui.errors.empty());
}

} // namespace
} // namespace fw::enginetest
