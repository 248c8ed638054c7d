/*
 * Checks that TColorQuantizer reduces pictures to the right palette by comparing it with
 * hand-worked results, with size limits, and with slower ways of reaching the same answer. Colours
 * go into an octree whose nodes fold into averaged leaves once there are more than 1 << bits
 * leaves. What folds depends on which nodes are newest, so both sides of a comparison must get the
 * same pixels in the same order. Palettes are mostly compared entry by entry, so tree order and
 * truncated means count too. The generators written out here start from fixed seeds, so a failing
 * sequence comes back on every run.
 */
#include "core/gif/octree_quantizer.h"

#include "core/base/parallel.h"

#include "core/gif/color_fixtures.h"
#include "core/gif/reference_reduction.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <tuple>
#include <vector>

namespace {

using fw::PaletteEntry;
using fw::test::Rgb;

// The expected palette is compared in order, so its entries must be listed as the tree is walked:
// each level picks a branch from one bit each of red, green and blue, red weighing 4, green 2 and
// blue 1. Blue (0, 0, 255) therefore lies in branch 1, between black and white.
struct OctreeCase {
    std::vector<Rgb> pixels; // one row
    // The limit is a power of two: 2 allows four entries, 1 allows two.
    int quantizeBits;
    std::vector<PaletteEntry> palette;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup and prints the sentence as the parameter
// instead of the raw bytes of the struct.
void PrintTo(const OctreeCase& c, std::ostream* os)
{
    *os << c.why;
}


class OctreePalette : public testing::TestWithParam<OctreeCase> {};

TEST_P(OctreePalette, WorkedByHand)
{
    const OctreeCase& c = GetParam();
    const fw::Dib picture = fw::test::pictureOf(static_cast<int>(c.pixels.size()), 1, c.pixels);
    EXPECT_EQ(fw::gif::TColorQuantizer::paletteOf(picture, c.quantizeBits), c.palette) << c.why;
}

// In the third case the sums 255, 255, 510 over 3 pixels give (85, 85, 170). In the last, black
// makes the third leaf where two are allowed. Its own level-7 node is the newest and folds first,
// but with one child the count stays 3. The node of the other two folds next, leaving 2 leaves,
// and its sums 21, 41, 61 over 2 truncate to (10, 20, 30).
INSTANTIATE_TEST_SUITE_P(Small, OctreePalette,
    testing::Values(
        OctreeCase{{{255, 255, 255}, {0, 0, 0}, {255, 255, 255}}, 8, {{0, 0, 0}, {255, 255, 255}},
            "two colours, two entries, in tree order (black's branch 0 before white's 7)"},
        OctreeCase{{{255, 255, 255}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, 2,
            {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {255, 255, 255}},
            "the fifth leaf folds the newest level-7 node (that of 2 and 3), not the oldest (white's)"},
        OctreeCase{{{0, 0, 0}, {255, 255, 255}, {0, 0, 255}}, 1, {{85, 85, 170}},
            "folding one-child chains never lowers the count, so everything folds into the root"},
        OctreeCase{{{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {255, 0, 0}}, 1, {{127, 63, 127}},
            "after folding into the root every pixel lands there: sums 510, 255, 510 over 4"},
        OctreeCase{{{10, 20, 30}, {11, 21, 31}, {0, 0, 0}}, 1, {{0, 0, 0}, {10, 20, 30}},
            "level-7 fold first: (10,20,30) and (11,21,31) part at bit 0 only; means truncate"}));

TEST(OctreeQuantizer, AtMost256ColoursKeepsEveryColour)
{
    std::vector<Rgb> pixels;
    std::set<std::tuple<int, int, int>> wanted;
    for (int i = 0; i < 256; ++i) {
        // Blue is i itself, so all 256 colours differ whatever red and green do.
        const Rgb p{(i * 37) & 255, (i * 101 + 7) & 255, i};
        pixels.push_back(p);
        wanted.insert({p.r, p.g, p.b});
    }
    const auto palette = fw::gif::TColorQuantizer::paletteOf(fw::test::pictureOf(16, 16, pixels), 8);
    std::set<std::tuple<int, int, int>> got;
    for (const PaletteEntry& e : palette)
        got.insert({e.r, e.g, e.b});
    // The set ignores order but would also hide a repeated entry, so the size is checked on its
    // own.
    EXPECT_EQ(palette.size(), 256u);
    EXPECT_EQ(got, wanted);
}

TEST(OctreeQuantizer, ColourLimitHoldsAfterEveryPixel)
{
    for (int bits = 1; bits <= 8; ++bits) {
        fw::gif::TColorQuantizer q(bits);
        // The seed changes with bits, so each limit is tried on a noise picture asked for with its
        // own seed.
        const fw::Dib noise = fw::test::noisePicture(257, 3, 11u + static_cast<unsigned>(bits));
        for (int x = 0; x < noise.width(); ++x) {
            const std::uint8_t* p = noise.scanLine(0) + 3 * x;
            // Scan lines hold blue, green, red, so the bytes are handed over in reverse.
            q.addColor(p[2], p[1], p[0]);
            ASSERT_LE(q.leafCount(), 1 << bits) << "bits " << bits << " pixel " << x;
        }
        q.addPicture(noise);
        // Each leaf gives exactly one entry, also after a whole picture has followed the single
        // pixels.
        EXPECT_EQ(q.palette().size(), static_cast<std::size_t>(q.leafCount()));
    }
}

// A run of one colour added at once is the same as its pixels one by one, also when its first
// pixel makes the tree fold (few leaves allowed, a new colour every run or two).
TEST(OctreeQuantizer, ARunAddedAtOnceIsItsPixelsOneByOne)
{
    for (const int bits : {2, 4, 8}) {
        // Both trees must see the same draws, so the colour and the run length are taken once per
        // run and shared.
        fw::gif::TColorQuantizer oneByOne(bits), atOnce(bits);
        std::uint32_t seed = 7u + static_cast<std::uint32_t>(bits);
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
        // platform.
        const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int run = 0; run < 3000; ++run) {
            const std::uint32_t c = next() >> 8;
            const std::uint32_t times = 1 + (next() >> 29); // 1 … 8
            const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c & 0xFF);
            for (std::uint32_t k = 0; k < times; ++k)
                oneByOne.addColor(r, g, b);
            atOnce.addColor(r, g, b, times);
            // Comparing after every run stops at the first one that folds differently, while the
            // palettes at the end would only show that something did.
            ASSERT_EQ(atOnce.leafCount(), oneByOne.leafCount()) << "bits " << bits << " run " << run;
        }
        EXPECT_EQ(atOnce.palette(), oneByOne.palette()) << "bits " << bits;
    }
}

// Long enough for bands on every core, with stretches that fill the tree, that reach only its
// leaves, that bring new colours all at once, and that bring one now and then among old ones.
std::vector<std::uint32_t> foldingSample(int noiseMask)
{
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(noiseMask);
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const auto noise = [&](std::uint32_t mask) { return (next() >> 8) & mask; };
    // The multiplication copies the mask into all three channels: 0x3C becomes 0x3C3C3C, which
    // leaves 16 values per channel.
    const std::uint32_t mask = static_cast<std::uint32_t>(noiseMask) * 0x010101u;
    std::vector<std::uint32_t> out;
    for (int i = 0; i < 70000; ++i)
        out.push_back(noise(mask));
    // This is a copy because out keeps growing below, and a view into it would dangle once the
    // vector reallocates.
    const std::vector<std::uint32_t> seen(out.begin(), out.begin() + 500);
    for (int i = 0; i < 140000;) {
        const std::uint32_t c = seen[next() % seen.size()];
        // The second condition cuts the last run short, so this stretch adds exactly 140000 pixels
        // whatever lengths are drawn.
        for (std::uint32_t run = 1 + (next() >> 29); run > 0 && i < 140000; --run, ++i)
            out.push_back(c);
    }
    // Setting the top bit of every channel sends all these colours through branch 7 of the root.
    for (int i = 0; i < 70000; ++i)
        out.push_back(noise(0xFFFFFFu) | 0x808080u);
    for (int i = 0; i < 110000; ++i)
        out.push_back(next() % 50 == 0 ? noise(0xFFFFFFu) : out[next() % 70000]);
    return out;
}

TEST(OctreeQuantizer, ColoursAddedOnEveryCoreGiveTheTreeOfOneByOne)
{
    for (const int bits : {1, 4, 8})
        for (const int noiseMask : {0xFF, 0x3C}) {
            const std::vector<std::uint32_t> sample = foldingSample(noiseMask);
            fw::gif::TColorQuantizer oneByOne(bits);
            for (const std::uint32_t c : sample)
                oneByOne.addColor(static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
            for (const int threads : {1, 2, 4, 8}) {
                fw::SetWorkerThreads(threads);
                fw::gif::TColorQuantizer together(bits);
                // In pieces, as the strip hands them over, and the whole in one call.
                for (std::size_t at = 0; at < sample.size(); at += 100000)
                    together.addColors(std::span(sample).subspan(at, std::min<std::size_t>(100000, sample.size() - at)),
                                       threads > 2);
                EXPECT_EQ(together.leafCount(), oneByOne.leafCount()) << bits << " bits, " << threads << " threads";
                EXPECT_EQ(together.palette(), oneByOne.palette()) << bits << " bits, " << threads << " threads";
                fw::gif::TColorQuantizer whole(bits);
                whole.addColors(sample, true);
                EXPECT_EQ(whole.palette(), oneByOne.palette()) << bits << " bits, " << threads << " threads, one call";
            }
            // Replaces the last count of the loop, so that 8 threads are not left set for the
            // tests that follow.
            fw::SetWorkerThreads(0);
        }
}

TEST(OctreeQuantizer, A257ColourPictureReducesToAtMost256)
{
    std::vector<Rgb> pixels;
    // Colour 256 is (0, 1, 0) and differs from colour 0 only in green, so there are 257 distinct
    // colours, one more than 8 bits allow.
    for (int i = 0; i < 257; ++i)
        pixels.push_back({i & 255, i >> 8, (i * 7) & 255});
    const auto palette = fw::gif::TColorQuantizer::paletteOf(fw::test::pictureOf(257, 1, pixels), 8);
    EXPECT_LE(palette.size(), 256u);
    // The lower bound catches a tree that has collapsed into its root, which would still satisfy
    // the upper one.
    EXPECT_GE(palette.size(), 2u);
}

TEST(OctreeQuantizer, BitsOutsideOneToEightAreClamped)
{
    // 0 counts as 1 bit and 12 as 8 bits, hence 2 and 256 colours.
    EXPECT_EQ(fw::gif::TColorQuantizer(0).maxColors(), 2);
    EXPECT_EQ(fw::gif::TColorQuantizer(12).maxColors(), 256);
}

} // namespace

namespace {

// Pictures that fold often and at every depth: noise over a few bits, runs of one colour
// (the last-colour shortcut), and colours that share long prefixes.
struct DifferentialCase {
    int width, height, bits;
    int noiseMask; // channel bits kept from the noise
    int runLength; // pixels repeating one colour
    const char* why;
};

void PrintTo(const DifferentialCase& c, std::ostream* os)
{
    *os << c.why;
}

class OctreeAgainstReference : public testing::TestWithParam<DifferentialCase> {};

TEST_P(OctreeAgainstReference, SamePaletteAsFullDescent)
{
    const DifferentialCase& c = GetParam();
    std::vector<Rgb> pixels;
    std::uint32_t s = 99;
    Rgb current{};
    for (int i = 0; i < c.width * c.height; ++i) {
        // Runs go on across row ends, and the last may be short: 4096 pixels in runs of three end
        // with a run of one.
        if (i % c.runLength == 0) {
            s = s * 1664525u + 1013904223u;
            current = {static_cast<int>(s >> 24) & c.noiseMask, static_cast<int>(s >> 16) & c.noiseMask,
                static_cast<int>(s >> 8) & c.noiseMask};
        }
        pixels.push_back(current);
    }
    // The reference takes a number of colours, not bits, so the shift must match the quantizer's
    // own limit.
    fw::test::ReferenceOctree reference(1 << c.bits);
    for (const Rgb& p : pixels)
        reference.add(p.r, p.g, p.b);
    EXPECT_EQ(fw::gif::TColorQuantizer::paletteOf(fw::test::pictureOf(c.width, c.height, pixels), c.bits),
        reference.palette())
        << c.why;
}

// The mask decides where the tree branches. 0x0F leaves the first four levels a single chain, and
// 0xF3 clears bits 3 and 2, so nodes at levels 4 and 5 have one child and folding them does not
// lower the count.
INSTANTIATE_TEST_SUITE_P(Pictures, OctreeAgainstReference,
    testing::Values(DifferentialCase{64, 64, 8, 255, 1, "noise, 256 colours"},
        DifferentialCase{64, 64, 8, 255, 3, "noise in runs of three"},
        DifferentialCase{97, 31, 4, 255, 2, "16 colours: folds reach the top levels"},
        DifferentialCase{50, 40, 1, 255, 1, "2 colours: the root folds, the prefix table empties"},
        DifferentialCase{80, 80, 8, 0x0F, 1, "low bits only: 4096 colours under one top node"},
        DifferentialCase{80, 80, 6, 0xF3, 1, "mixed bits"}));

} // namespace
