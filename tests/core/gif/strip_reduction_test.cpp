#include "core/gif/color_reduction.h"

#include "core/base/parallel.h"
#include "core/gif/color_fixtures.h"
#include "core/gif/gif_test_util.h"
#include "core/gif/reference_reduction.h"
#include "core/gif/strip_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace fw::gif {
namespace {

Dib gradientFrame(int width, int height, int shift)
{
    Dib frame(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.scanLine(y) + x * 3;
            p[2] = static_cast<std::uint8_t>((x * 255 / (width - 1) + shift) & 255);
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[0] = static_cast<std::uint8_t>(((x + y) * 3 + shift * 2) & 255);
        }
    return frame;
}

double psnr(const Dib& original, const Dib& indexed)
{
    double squared = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const std::uint8_t* p = original.scanLine(y) + x * 3;
            const PaletteEntry& q = indexed.palette()[indexed.scanLine(y)[x]];
            squared += std::pow(p[2] - q.r, 2) + std::pow(p[1] - q.g, 2) + std::pow(p[0] - q.b, 2);
        }
    const double mse = squared / (3.0 * original.width() * original.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class ReduceStripDither : public ::testing::TestWithParam<bool> {};

TEST_P(ReduceStripDither, FewColoursComeBackExactly)
{
    std::vector<Dib> strip;
    std::vector<Dib> originals;
    for (int f = 0; f < 3; ++f) {
        Dib frame(9, 5, 24);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                std::uint8_t* p = frame.scanLine(y) + x * 3;
                p[0] = static_cast<std::uint8_t>(x * 30);
                p[1] = static_cast<std::uint8_t>(f * 100);
                p[2] = static_cast<std::uint8_t>(y * 60);
            }
        originals.push_back(frame);
        strip.push_back(frame);
    }
    ASSERT_TRUE(ReduceStrip(strip, GetParam()));
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(strip[f].bitsPerPixel(), 8);
        EXPECT_EQ(strip[f].palette().size(), 256u);
        EXPECT_EQ(psnr(originals[f], strip[f]), 99) << "frame " << f;
    }
}

TEST(ReduceStrip, OnePaletteServesEveryFrameWell)
{
    std::vector<Dib> strip;
    std::vector<Dib> originals;
    for (int f = 0; f < 4; ++f) {
        originals.push_back(gradientFrame(97, 61, f * 40)); // odd width: row padding
        strip.push_back(originals.back());
    }
    const auto palette = ReduceStrip(strip, false);
    ASSERT_TRUE(palette);
    EXPECT_LE(palette->size(), 256u);
    for (std::size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(strip[f].palette(), strip[0].palette());
        // 4 frames of ~6000 colours spread over the whole cube through 256 entries.
        EXPECT_GT(psnr(originals[f], strip[f]), 26.0) << "frame " << f;
    }
}

TEST(ReduceStrip, DitheringKeepsTheMeanColour)
{
    Dib flat(40, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = flat.scanLine(y) + x * 3;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x < 20 ? 0 : 255);
        }
    flat.scanLine(0)[0] = 100; // a stray colour so the palette has more than black and white
    std::vector<Dib> strip{flat};
    ASSERT_TRUE(ReduceStrip(strip, true));
    EXPECT_EQ(strip[0].scanLine(39)[0], strip[0].scanLine(39)[1]) << "flat areas stay flat";
}

// Screen content: large areas of a few flat colours that sit close together, and enough other
// colours (a noisy picture in one corner) that the palette cannot hold them all. The flat
// colours must come back exactly, with or without the dither.
TEST_P(ReduceStripDither, FlatColoursOfScreenContentStayExact)
{
    const PaletteEntry flat[] = {{200, 201, 203}, {198, 199, 201}, {202, 203, 205}, {30, 40, 50}, {32, 41, 49}, {250, 250, 250}};
    std::vector<Dib> strip;
    std::vector<Dib> originals;
    std::uint32_t seed = 1;
    for (int f = 0; f < 2; ++f) {
        Dib frame(240, 120, 24);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 240; ++x) {
                std::uint8_t* p = frame.scanLine(y) + x * 3;
                PaletteEntry c = flat[static_cast<std::size_t>((x / 40 + f) % 6)];
                if (x < 80 && y < 40) { // a photo-like corner with thousands of colours
                    seed = seed * 1664525u + 1013904223u;
                    c = {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16), static_cast<std::uint8_t>(x * 3)};
                }
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
        originals.push_back(frame);
        strip.push_back(frame);
    }
    ASSERT_TRUE(ReduceStrip(strip, GetParam()));
    int wrong = 0;
    for (std::size_t f = 0; f < 2; ++f)
        for (int y = 40; y < 120; ++y)
            for (int x = 0; x < 240; ++x) {
                const std::uint8_t* p = originals[f].scanLine(y) + x * 3;
                const PaletteEntry& q = strip[f].palette()[strip[f].scanLine(y)[x]];
                wrong += q != PaletteEntry{p[2], p[1], p[0]};
            }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Dither, ReduceStripDither, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Ticked" : "Unticked"; });

// A ramp of 65536 colours through 256 entries: mapped to the nearest entry it shows bands, steps
// of several levels that stay where they are over a wide area; the dither mixes neighbouring
// entries so that the mean over a small neighbourhood follows the ramp more closely. Measured as
// the error of 8 x 8 block means, as a viewer's eye averages. The dither passes on only part of
// the error (full diffusion would take the block error below half, at the cost of noise on
// every gradient of a video), so the bands soften rather than vanish.
TEST(ReduceStrip, DitherSoftensTheBandsOfARamp)
{
    Dib ramp(256, 256, 24);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = ramp.scanLine(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(64 + (x + y) / 4);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x);
        }
    auto blockError = [&](bool dither) {
        std::vector<Dib> strip{ramp};
        EXPECT_TRUE(ReduceStrip(strip, dither));
        const Dib& out = strip[0];
        double squared = 0;
        int blocks = 0;
        for (int by = 0; by < 256; by += 8)
            for (int bx = 0; bx < 256; bx += 8, ++blocks)
                for (int c = 0; c < 3; ++c) {
                    double want = 0, got = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x) {
                            want += ramp.scanLine(y)[x * 3 + 2 - c];
                            const PaletteEntry& q = out.palette()[out.scanLine(y)[x]];
                            got += c == 0 ? q.r : c == 1 ? q.g : q.b;
                        }
                    squared += std::pow((want - got) / 64, 2);
                }
        return std::sqrt(squared / (3.0 * blocks));
    };
    const double banded = blockError(false);
    const double dithered = blockError(true);
    EXPECT_GT(banded, 1.0) << "the ramp should need more than 256 colours";
    EXPECT_LT(dithered, banded * 0.85) << "banded " << banded << ", dithered " << dithered;
}

// The palette and the mapping run on every core; the result must not depend on how many.
TEST(ReduceStrip, OneThreadAndManyGiveTheSameFrames)
{
    auto reduce = [](int threads, bool dither) {
        SetWorkerThreads(threads);
        std::vector<Dib> frames;
        for (int f = 0; f < 6; ++f)
            frames.push_back(gradientFrame(130, 70, f * 17));
        auto palette = ReduceStrip(frames, dither);
        EXPECT_TRUE(palette);
        return std::make_pair(palette ? *palette : std::vector<PaletteEntry>{}, frames);
    };
    for (bool dither : {false, true}) {
        const auto one = reduce(1, dither);
        const auto four = reduce(4, dither);
        EXPECT_EQ(one.first, four.first);
        EXPECT_TRUE(one.second == four.second) << "dither " << dither;
    }
    SetWorkerThreads(0);
}

// The colours are counted over the cores, runs cut among them and handed to counters by colour,
// frames counted together up to a band of pixels: the palette must not depend on the number of
// cores. Grain (more colours than are kept exact), flat rows whose runs go on from one row to the
// next, a frame of more than a band between small ones, and a 32-bit one.
TEST(StripPalette, OneThreadAndManyCountTheSameColours)
{
    auto frameOf = [](int width, int height, int bits, std::uint32_t seed) {
        Dib frame(width, height, bits);
        testing::Lcg rng(seed);
        const int bpp = bits / 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = frame.scanLine(y) + x * bpp;
                const bool flat = (y / 7) % 3 == 0;
                const int grain = flat ? 0 : rng.below(24);
                p[2] = static_cast<std::uint8_t>(flat ? 200 : (x * 7 + grain) & 255);
                p[1] = static_cast<std::uint8_t>(flat ? 40 : (y * 5 + grain * 3) & 255);
                p[0] = static_cast<std::uint8_t>(flat ? 90 : (x + y + grain * 5) & 255);
                if (bpp == 4)
                    p[3] = 255;
            }
        return frame;
    };
    std::vector<Dib> frames;
    frames.push_back(frameOf(300, 90, 24, 1));
    frames.push_back(frameOf(300, 90, 24, 2));
    frames.push_back(frameOf(1000, 600, 24, 3)); // more than a band of pixels
    frames.push_back(frameOf(300, 90, 32, 4));
    frames.push_back(frameOf(300, 90, 24, 5));
    std::uint64_t pixels = 0;
    for (const Dib& f : frames)
        pixels += static_cast<std::uint64_t>(f.width()) * static_cast<std::uint64_t>(f.height());
    const StripFrameAt frameAt = [&](std::size_t i, Dib&, const Dib*& frame) {
        frame = &frames[i];
        return Status{};
    };
    std::vector<PaletteEntry> palettes[4];
    const int threads[] = {1, 2, 5, 16};
    for (int k = 0; k < 4; ++k) {
        SetWorkerThreads(threads[k]);
        auto palette = StripPalette(frames.size(), pixels, frameAt);
        ASSERT_TRUE(palette);
        palettes[k] = *palette;
    }
    SetWorkerThreads(0);
    EXPECT_GT(palettes[0].size(), 200u); // reduced from far more colours
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(palettes[0], palettes[k]) << threads[k] << " threads";
}

// The sample of a long strip runs on a thread of its own: stopped after the first band, the
// palette fails at once, and that thread is done with the frames when it does (the sanitizer
// build sees a frame read after it is gone).
TEST(StripPalette, StoppedWhileTheSampleRunsLeavesNothingBehind)
{
    auto frames = std::make_unique<std::vector<Dib>>();
    for (int f = 0; f < 4; ++f)
        frames->push_back(gradientFrame(640, 480, f * 9));
    const StripFrameAt frameAt = [&](std::size_t i, Dib&, const Dib*& frame) {
        frame = &(*frames)[i];
        return Status{};
    };
    for (const int threads : {1, 4}) {
        SetWorkerThreads(threads);
        int asked = 0;
        const auto palette = StripPalette(frames->size(), 4ull * 640 * 480, frameAt, 256, [&](int, int) { return ++asked >= 1; });
        EXPECT_EQ(palette ? std::string("a palette") : palette.error(), kStoppedText) << threads << " threads";
        EXPECT_EQ(asked, 1) << "asked no more once it said stop";
    }
    SetWorkerThreads(0);
    frames.reset();
}

// A few colours come back exactly, whichever counter counted them and however the runs of one
// colour were cut.
TEST(StripPalette, FewColoursComeBackExactlyOnAnyNumberOfCores)
{
    Dib frame(257, 40, 24); // one colour a column of four, in runs across rows
    const PaletteEntry colours[] = {{10, 20, 30}, {250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {1, 2, 3}};
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const PaletteEntry& c = colours[(x / 64 + y / 20) % 5];
            std::uint8_t* p = frame.scanLine(y) + x * 3;
            p[0] = c.b, p[1] = c.g, p[2] = c.r;
        }
    const StripFrameAt frameAt = [&](std::size_t, Dib&, const Dib*& f) {
        f = &frame;
        return Status{};
    };
    std::vector<PaletteEntry> expected(std::begin(colours), std::end(colours));
    std::sort(expected.begin(), expected.end(), [](const PaletteEntry& a, const PaletteEntry& b) {
        return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
    });
    for (const int threads : {1, 3, 16}) {
        SetWorkerThreads(threads);
        auto palette = StripPalette(3, 3ull * 257 * 40, frameAt);
        ASSERT_TRUE(palette);
        EXPECT_EQ(*palette, expected) << threads << " threads";
    }
    SetWorkerThreads(0);
}

// Whole strips against the literal rules (reference_reduction.h): the shared search, the dither
// engine with its gate and the part of the error it carries must give the same indices, on sizes
// that reach the loops' tails. Slow ramps (smooth, and far from the few palette colours), a
// noisy patch and a flat stripe (not smooth), and a second frame that differs.
struct StripCase {
    int width, height, colours;
    const char* why;
};

void PrintTo(const StripCase& c, std::ostream* os)
{
    *os << c.why;
}

class StripAgainstReference : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripAgainstReference, WithAndWithoutDither)
{
    const StripCase& c = GetParam();
    std::vector<Dib> originals;
    std::uint32_t seed = 5;
    for (int f = 0; f < 2; ++f) {
        std::vector<test::Rgb> pixels;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                test::Rgb p{(40 + x + f * 9) % 256, (60 + y) % 256, (100 + (x + y) / 2) % 256};
                if (x % 40 > 30 && y % 20 > 12) {
                    seed = seed * 1664525u + 1013904223u;
                    p = {static_cast<int>(seed >> 24), static_cast<int>((seed >> 16) & 255), p.b};
                } else if (y % 16 == 7) {
                    p = {200, 30, 30};
                }
                pixels.push_back(p);
            }
        originals.push_back(test::pictureOf(c.width, c.height, pixels));
    }
    for (bool dither : {false, true}) {
        std::vector<Dib> strip = originals;
        const auto palette = ReduceStrip(strip, dither, c.colours);
        ASSERT_TRUE(palette);
        for (std::size_t f = 0; f < strip.size(); ++f)
            EXPECT_EQ(test::indicesOf(strip[f]), test::referenceStripIndices(originals[f], *palette, dither))
                << c.why << ", frame " << f << ", dither " << dither;
    }
}

// Flat areas of a colour the palette keeps exactly, beside ramps and with edges too steep to
// dither: no error reaches most of a flat run, which the mapping takes a shorter way through,
// and the error of the rows above waits at both of its ends, in both directions of the rows.
TEST(StripAgainstReference, FlatRunsBesideRamps)
{
    const int w = 150, h = 24;
    const PaletteEntry flatColour{30, 140, 200};
    std::vector<test::Rgb> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool flat = x < 30 || (x >= 70 && x < 95) || (x >= 120 && y % 6 < 3);
            pixels.push_back(flat ? test::Rgb{flatColour.r, flatColour.g, flatColour.b}
                                  : test::Rgb{40 + x / 2, 60 + y * 2, 90 + (x + y) / 3});
        }
    const std::vector<Dib> originals(2, test::pictureOf(w, h, pixels));
    for (const int colours : {6, 24, 255}) {
        std::vector<Dib> strip = originals;
        const auto palette = ReduceStrip(strip, true, colours);
        ASSERT_TRUE(palette);
        ASSERT_NE(std::find(palette->begin(), palette->end(), flatColour), palette->end())
            << colours << " colours: the flat colour is kept exactly";
        EXPECT_EQ(test::indicesOf(strip[1]), test::referenceStripIndices(originals[1], *palette, true)) << colours << " colours";
    }
}

// Flat runs among ramps that climb a level a pixel away from them, smooth to their edges, in
// every channel or in blue alone: where the palette lacks a ramp's colour, a pixel that repeats
// the colour before it still carries error.
TEST(StripAgainstReference, FlatRunsAmongSmoothRamps)
{
    const int w = 160, h = 30;
    const test::Rgb flats[] = {{30, 140, 200}, {200, 200, 200}, {90, 40, 160}};
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        testing::Lcg rng(seed);
        const bool blueOnly = seed % 3 == 0;
        const int slant = rng.below(3) - 1; // columns an edge moves a row
        const int left = rng.below(60), width = 20 + rng.below(60);
        const test::Rgb flat = flats[seed % 3];
        std::vector<test::Rgb> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int from = left + slant * y;
                const bool inside = x >= from && x < from + width;
                const int rise = inside ? 0 : std::min(std::abs(x - from), std::abs(x - from - width + 1));
                pixels.push_back(blueOnly ? test::Rgb{flat.r, flat.g, std::clamp(flat.b - rise, 0, 255)}
                                          : test::Rgb{std::clamp(flat.r + rise, 0, 255), std::clamp(flat.g - rise / 2, 0, 255),
                                                      std::clamp(flat.b - rise, 0, 255)});
            }
        const std::vector<Dib> originals(2, test::pictureOf(w, h, pixels));
        for (const int colours : {2, 3, 5, 12}) {
            std::vector<Dib> strip = originals;
            const auto palette = ReduceStrip(strip, true, colours);
            ASSERT_TRUE(palette);
            EXPECT_EQ(test::indicesOf(strip[1]), test::referenceStripIndices(originals[1], *palette, true))
                << "seed " << seed << ", " << colours << " colours";
        }
    }
}

// A core maps a run of frames in order and copies the rows the frame before had alike and
// quiet (no error came to them, and none of their pixels made any, whatever the gate). Frames of
// slow ramps and flat bands near a close-set palette, each row of a frame the same as the frame
// before's or changed by a level or two (so that error from above reaches rows that repeat, and
// the gate of a repeated row opens or closes with the row below it). Every frame must be what the
// literal rules give, on any number of cores.
TEST(StripAgainstReference, RowsRepeatedFromTheFrameBefore)
{
    std::vector<PaletteEntry> palette;
    for (int v = 40; v <= 220; v += 6)
        palette.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v + 4)});
    const int w = 48, h = 30;
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        testing::Lcg rng(seed);
        // Each row: a level and a slope across; a frame changes some rows by a level or two.
        std::vector<int> level(h), slope(h);
        for (int y = 0; y < h; ++y) {
            level[y] = 60 + 2 * y + rng.below(3);
            slope[y] = rng.below(4) == 0 ? 1 : 0;
        }
        std::vector<Dib> frames;
        for (int f = 0; f < 9; ++f) {
            if (f > 0)
                for (int y = 0; y < h; ++y)
                    if (rng.below(5) == 0)
                        level[y] += rng.below(5) - 2;
            std::vector<test::Rgb> pixels;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = std::clamp(level[y] + slope[y] * x / 6, 0, 255);
                    pixels.push_back({v, v, std::min(v + 4, 255)});
                }
            frames.push_back(test::pictureOf(w, h, pixels));
        }
        for (const int threads : {1, 2, 3, 16}) {
            SetWorkerThreads(threads);
            for (const bool dither : {true, false}) {
                const StripMapping mapping(palette, dither);
                std::vector<Dib> indexed(frames.size());
                ASSERT_TRUE(mapping.MapInto(frames, indexed));
                for (std::size_t f = 0; f < frames.size(); ++f)
                    ASSERT_EQ(test::indicesOf(indexed[f]), test::referenceStripIndices(frames[f], palette, dither))
                        << "seed " << seed << ", " << threads << " threads, frame " << f << ", dither " << dither;
            }
        }
    }
    SetWorkerThreads(0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StripAgainstReference,
    ::testing::Values(StripCase{1, 7, 4, "one column"}, StripCase{2, 5, 4, "two columns"},
        StripCase{5, 3, 8, "five columns, three rows"}, StripCase{97, 61, 16, "odd width: row padding"},
        StripCase{257, 9, 32, "rows longer than 256"}, StripCase{120, 64, 255, "room for a transparent entry"}));

} // namespace
} // namespace fw::gif
