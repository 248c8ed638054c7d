#include "core/gif/spooled_gif.h"

#include "core/base/byte_sink.h"
#include "core/base/parallel.h"
#include "core/base/spool.h"

#include "gif_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace fw::gif {
namespace {

using testing::Lcg;

// A clip of small frames as a random run gives them: a picture that changes in a few boxes from
// frame to frame, rests for a while (frames left with nothing after the merge), now and then
// grows, and carries delays from none to ones too long to add up.
struct Clip {
    // Runs in step with delays: delays[f] belongs to frames[f], so both need the same length.
    std::vector<Dib> frames;
    std::vector<std::uint16_t> delays;
    int loop = -1;
};

// Draws everything from one seeded generator, so a failing clip can be made again from the seed in
// the failure message. The frames are successive states of one running picture, which is why boxes
// painted earlier stay visible in later frames.
Clip randomClip(std::uint32_t seed, int colours)
{
    Lcg rng(seed);
    Clip clip;
    const int count = 1 + rng.below(14);
    int width = 6 + rng.below(20), height = 4 + rng.below(14);
    Dib picture(width, height, 24);
    auto paintBox = [&](Dib& p) {
        const int x0 = rng.below(p.width()), y0 = rng.below(p.height());
        // The 1 + keeps each box at least one pixel wide and high, and min clips it at the right
        // and bottom edges, so the writes below stay inside the picture.
        const int x1 = std::min(p.width(), x0 + 1 + rng.below(8)), y1 = std::min(p.height(), y0 + 1 + rng.below(6));
        const std::uint32_t colour = rng.next();
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* px = p.scanLine(y) + 3 * x;
                const int c = static_cast<int>(colour % static_cast<std::uint32_t>(colours));
                // The products wrap at 256: c = 10 gives blue 370 - 256 = 114, green 910 - 768 =
                // 142 and red 255 - 130 = 125. About one pixel in four draws an extra 0 to 2 on
                // blue, so a box can hold nearly equal colours, which gives a compaction with a
                // tolerance something to work on.
                px[0] = static_cast<std::uint8_t>(c * 37 + (rng.below(4) == 0 ? rng.below(3) : 0));
                px[1] = static_cast<std::uint8_t>(c * 91);
                px[2] = static_cast<std::uint8_t>(255 - c * 13);
            }
    };
    for (int i = 0; i < 4; ++i)
        paintBox(picture);
    clip.loop = rng.below(3) == 0 ? -1 : rng.below(4);
    // Delays are 16 bits wide: 10 + 10 fits in one frame's delay, but 40000 + 40000 = 80000 is
    // over 65535, and nothing above zero can be added to 65535. The repeated 10 makes ordinary
    // delays more frequent.
    static const std::uint16_t kDelays[] = {0, 5, 10, 10, 10, 40000, 65535};
    for (int f = 0; f < count; ++f) {
        if (rng.below(9) == 0) { // a larger picture: the screen grows
            Dib larger(picture.width() + 1 + rng.below(4), picture.height() + rng.below(3), 24);
            // Copied row by row because the wider picture has longer rows; a single block copy
            // would shear the image. Only width * 3 bytes are taken, leaving out any row padding.
            for (int y = 0; y < picture.height(); ++y)
                std::memcpy(larger.scanLine(y), picture.scanLine(y), static_cast<std::size_t>(picture.width()) * 3);
            picture = larger;
        }
        // 0 and 1 paint nothing, so about two frames in five repeat the picture unless it has just
        // grown; 2, 3 and 4 paint one, two and three boxes.
        const int change = rng.below(5);
        if (change > 1)
            for (int b = 0; b < change - 1; ++b)
                paintBox(picture);
        clip.frames.push_back(picture);
        clip.delays.push_back(kDelays[rng.below(7)]);
    }
    return clip;
}

// One combination of settings to compare. The mode and dither go to the constructor and the
// options to CompactFrames; shared decides whether a shared colour table is built before saving,
// and name appears only in failure messages.
struct Way {
    const char* name;
    PaletteMode mode;
    DitherChoice dither;
    CompactOptions options;
    bool shared;
};

// Gives the expected result. A failed table build returns no bytes, while a failed save still
// returns what reached the sink, so partial output is compared as well. spooled must keep the same
// rules, or the two could differ for reasons that lie in the test.
std::vector<std::uint8_t> inMemory(const Clip& clip, const Way& way, std::string& error)
{
    TGIFImage image(way.mode, way.dither);
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        const Result<int> index = image.AppendFrame(clip.frames[f]);
        EXPECT_TRUE(index.ok());
        // Only the first frame is given the clip's loop value; the others get -1.
        testing::AddTiming(image.Frame(*index), f == 0 ? clip.loop : -1, clip.delays[f]);
    }
    image.CompactFrames(way.options);
    if (way.shared)
        if (Status built = image.BuildSharedColorTable(); !built) {
            error = built.error();
            return {};
        }
    MemorySink sink;
    if (Status saved = image.SaveToStream(sink); !saved)
        error = saved.error();
    return sink.take();
}

std::vector<std::uint8_t> spooled(const Clip& clip, const Way& way, std::string& error)
{
    SpooledGif gif(way.mode, way.dither);
    for (std::size_t f = 0; f < clip.frames.size(); ++f) {
        const Result<int> index = gif.AppendFrame(clip.frames[f]);
        EXPECT_TRUE(index.ok());
        // Indices must go on counting up although earlier frames have been set aside, since the
        // timing is attached through the returned index.
        EXPECT_EQ(*index, static_cast<int>(f));
        testing::AddTiming(gif.Image().Frame(*index), f == 0 ? clip.loop : -1, clip.delays[f]);
    }
    if (Status compacted = gif.CompactFrames(way.options); !compacted) {
        error = compacted.error();
        return {};
    }
    if (way.shared)
        if (Status built = gif.BuildSharedColorTable(); !built) {
            error = built.error();
            return {};
        }
    MemorySink sink;
    if (Status saved = gif.SaveToStream(sink); !saved)
        error = saved.error();
    return sink.take();
}

// Sets these five options and leaves any others at their defaults. The flags are positional:
// only(true, true, false, false) crops and merges, with clean-up and colour map off.
CompactOptions only(bool crop, bool merge, bool cleanup, bool colorMap, int tolerance = 0)
{
    CompactOptions o;
    o.crop = crop;
    o.merge = merge;
    o.cleanup = cleanup;
    o.colorMap = colorMap;
    o.tolerance = tolerance;
    return o;
}

// Set aside frame after frame and compacted in one pass, the file has every byte of the one the
// whole image gives, in every way the program compacts and in the steps alone; held in memory
// or written out to the temporary file; with the frames taken out one at a time (one core) or
// in batches (several).
TEST(SpooledGif, WritesTheBytesOfTheWholeImage)
{
    struct Restore {
        ~Restore() { SetWorkerThreads(0); }
    } restore;
    const Way ways[] = {
        {"standard, quantized", PaletteMode::QuantizedPalette, DitherChoice::NoDither, CompactOptions::Standard(), true},
        {"standard, web, dithered", PaletteMode::WebPalette, DitherChoice::FloydSteinbergDither, CompactOptions::Standard(), true},
        {"standard, halftone", PaletteMode::HalftonePalette, DitherChoice::FloydSteinbergDither, CompactOptions::Standard(), true},
        {"best quality's", PaletteMode::QuantizedPalette, DitherChoice::NoDither, CompactOptions::BestQuality(), false},
        {"smaller file", PaletteMode::QuantizedPalette, DitherChoice::NoDither, CompactOptions::SmallerFile(), true},
        {"smaller file, 4 greys", PaletteMode::FourGrayPalette, DitherChoice::FloydSteinbergDither, CompactOptions::SmallerFile(), true},
        {"merge and crop", PaletteMode::WebPalette, DitherChoice::NoDither, only(true, true, false, false), false},
        {"merge alone", PaletteMode::QuantizedPalette, DitherChoice::NoDither, only(false, true, true, true), true},
        {"crop and clean-up", PaletteMode::QuantizedPalette, DitherChoice::NoDither, only(true, false, true, false), false},
        {"tolerance without crop", PaletteMode::WebPalette, DitherChoice::NoDither, only(false, true, true, false, 20), true},
        {"nothing", PaletteMode::GrayPalette, DitherChoice::NoDither, CompactOptions{}, false},
    };
    int compared = 0, failures = 0;
    for (const auto& [threads, budget] : {std::pair{1, kHeldPictureBudget}, std::pair{6, kHeldPictureBudget},
                                          std::pair{6, std::uint64_t{0}}}) {
        SetWorkerThreads(threads);
        SetHeldPictureBudget(budget);
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            const Clip clip = randomClip(seed, 3 + static_cast<int>(seed % 5) * 60);
            for (const Way& way : ways) {
                std::string wantError, gotError;
                const auto want = inMemory(clip, way, wantError);
                const auto got = spooled(clip, way, gotError);
                ++compared;
                if (want != got || wantError != gotError)
                    ++failures;
                EXPECT_EQ(gotError, wantError) << way.name << ", clip " << seed;
                EXPECT_TRUE(want == got) << way.name << ", clip " << seed << ", budget " << budget << ", "
                                         << threads << " threads: "
                                         << got.size() << " bytes against " << want.size();
            }
        }
        EXPECT_EQ(HeldPictureBytes(), 0u);
    }
    SetHeldPictureBudget(kHeldPictureBudget);
    EXPECT_EQ(failures, 0) << "of " << compared;
}

// Two identical frames after the first: the later ones are left with nothing, and a delay too
// long for the frame before keeps a frame of one transparent pixel (which must be set aside as
// any other).
TEST(SpooledGif, EmptiedFramesAtTheEndHandOnTheirDelays)
{
    Clip clip;
    Dib a(8, 6, 24), b(8, 6, 24);
    b.fill(200);
    clip.frames = {a, b, b, b};
    // Frames 2 and 3 repeat frame 1, yet neither delay fits into the one before it: 40000 + 40000
    // = 80000 and 40000 + 30000 = 70000 are both over 65535.
    clip.delays = {10, 40000, 40000, 30000};
    for (const Way& way : {Way{"smaller", PaletteMode::QuantizedPalette, DitherChoice::NoDither, CompactOptions::SmallerFile(), true},
                           Way{"standard", PaletteMode::WebPalette, DitherChoice::NoDither, CompactOptions::Standard(), true}}) {
        std::string e1, e2;
        const auto want = inMemory(clip, way, e1);
        EXPECT_TRUE(spooled(clip, way, e2) == want) << way.name;
        EXPECT_EQ(e1, e2);
    }
}

TEST(SpooledGif, WithoutFramesNothingIsSaved)
{
    SpooledGif none(PaletteMode::WebPalette, DitherChoice::NoDither);
    ASSERT_TRUE(none.CompactFrames(CompactOptions::Standard()));
    // The directory is not expected to exist, so the error text shows that the save is refused for
    // the empty animation and not for the path.
    const Status saved = none.SaveToFile("/nonexistent/never.gif");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Unsupported GIF version");
}

// Each step stops where it is asked to, and what is set aside is let go with the animation.
TEST(SpooledGif, EveryStepStopsWhenAsked)
{
    const Clip clip = randomClip(7, 120);
    // Each step gets a fresh animation, so the table build and the save are stopped on frames that
    // were never compacted.
    for (int step = 0; step < 3; ++step) {
        {
            // Lives in an inner block so that it is destroyed before the held bytes are checked,
            // even though its step was cut short.
            SpooledGif gif(PaletteMode::QuantizedPalette, DitherChoice::NoDither);
            for (const Dib& frame : clip.frames)
                ASSERT_TRUE(gif.AppendFrame(frame));
            // Asks to stop at the first call, whatever progress is reported.
            const ProgressCheck stop = [](int, int) { return true; };
            MemorySink sink;
            Status result;
            if (step == 0)
                result = gif.CompactFrames(CompactOptions::Standard(), stop);
            else if (step == 1)
                result = gif.BuildSharedColorTable(stop);
            else
                result = gif.SaveToStream(sink, stop);
            ASSERT_FALSE(result) << step;
            EXPECT_EQ(result.error(), kStoppedText);
        }
        EXPECT_EQ(HeldPictureBytes(), 0u);
    }
}

} // namespace
} // namespace fw::gif
