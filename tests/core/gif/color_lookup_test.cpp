/*
 * Checks the lookups that turn a colour into a palette index. The black-and-white, web and grey
 * formulas run from a table of cases, and the palette searches get hand-picked colours first and
 * then seeded random ones compared with the plain scans of reference_reduction.h. TFastColorLookup
 * keeps one answer per cell of similar colours, so its result depends on earlier queries, and its
 * tests control both the query order and the lifetime of the object. TSharedColorLookup is held to
 * the opposite rule: the order of queries must not matter.
 */
#include "core/gif/color_lookup.h"

#include "core/gif/color_fixtures.h"
#include "core/gif/reference_reduction.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

using fw::PaletteEntry;
using fw::gif::LookupResult;

struct FormulaCase {
    const char* lookup;
    int r, g, b;
    int index;
    int pr, pg, pb;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormulaCase. Without it a failing case would be listed as raw bytes.
void PrintTo(const FormulaCase& c, std::ostream* os)
{
    *os << c.why;
}


// Any name other than "web" and "grey" falls through to the monochrome lookup, so a misspelt name
// in the case table would test the wrong formula instead of failing here.
LookupResult lookUp(const std::string& name, int r, int g, int b)
{
    if (name == "web")
        return fw::gif::TNetscapeColorLookup().lookup(r, g, b);
    if (name == "grey")
        return fw::gif::TGrayScaleLookup().lookup(r, g, b);
    return fw::gif::TMonochromeLookup().lookup(r, g, b);
}

class FormulaLookup : public testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaLookup, IndexAndColour)
{
    const FormulaCase& c = GetParam();
    const LookupResult got = lookUp(c.lookup, c.r, c.g, c.b);
    EXPECT_EQ(got.index, c.index) << c.why;
    EXPECT_EQ(got.r, c.pr) << c.why;
    EXPECT_EQ(got.g, c.pg) << c.why;
    EXPECT_EQ(got.b, c.pb) << c.why;
}

// The web cases sit on both sides of a step of (v + 3) / 51: 47 gives 50 / 51 = 0, 48 gives 51 /
// 51 = 1, 251 gives 254 / 51 = 4 and 252 gives 255 / 51 = 5. Four on all channels is 4 * (36 + 6 +
// 1) = 172.
INSTANTIATE_TEST_SUITE_P(Formulas, FormulaLookup,
    testing::Values(FormulaCase{"bw", 128, 128, 128, 1, 255, 255, 255, "s = 32768 is above 32512"},
        FormulaCase{"bw", 127, 127, 127, 0, 0, 0, 0, "s = 32512 is not above the threshold"},
        FormulaCase{"bw", 0, 217, 0, 1, 255, 255, 255, "green alone: 150 * 217 = 32550"},
        FormulaCase{"bw", 255, 0, 255, 0, 0, 0, 0, "red and blue weigh only 106 / 256"},
        FormulaCase{"web", 47, 47, 47, 0, 0, 0, 0, "47 is still level 0"},
        FormulaCase{"web", 48, 0, 0, 36, 51, 0, 0, "48 is level 1; red counts 36"},
        FormulaCase{"web", 0, 48, 0, 6, 0, 51, 0, "green counts 6"},
        FormulaCase{"web", 0, 0, 252, 5, 0, 0, 255, "252 is level 5; blue counts 1"},
        FormulaCase{"web", 251, 251, 251, 172, 204, 204, 204, "251 is still level 4"},
        FormulaCase{"web", 255, 255, 255, 215, 255, 255, 255, "last entry"},
        FormulaCase{"grey", 255, 0, 0, 76, 76, 76, 76, "77 * 255 >> 8"},
        FormulaCase{"grey", 255, 255, 255, 255, 255, 255, 255, "weights sum to 256"},
        FormulaCase{"grey", 0, 0, 255, 28, 28, 28, 28, "29 * 255 >> 8"}));

TEST(FastColorLookup, ExactColourOfHigherEntryInSharedCellAnswersLowerEntry)
{
    // (8, 8, 8) and (15, 15, 15) share cell 1 + 32 + 1024; the lower index claims it.
    const std::vector<PaletteEntry> palette = {{0, 0, 0}, {8, 8, 8}, {15, 15, 15}};
    fw::gif::TFastColorLookup lookup(palette);
    const LookupResult got = lookup.lookup(15, 15, 15);
    // Entry 2 matches the query exactly and still loses, because its cell was already taken by
    // entry 1 when the palette was loaded.
    EXPECT_EQ(got.index, 1);
    EXPECT_EQ(got.r, 8) << "the colour returned is the entry's own";
}

TEST(FastColorLookup, SearchTieGoesToLowerIndex)
{
    // (10, 10, 10) is 30 away from both entries.
    const std::vector<PaletteEntry> ascending = {{0, 0, 0}, {20, 20, 20}};
    // The same two colours in reverse order: a search that preferred the darker or the lighter
    // entry would pass one order and fail the other.
    const std::vector<PaletteEntry> descending = {{20, 20, 20}, {0, 0, 0}};
    EXPECT_EQ(fw::gif::TFastColorLookup(ascending).lookup(10, 10, 10).index, 0);
    EXPECT_EQ(fw::gif::TFastColorLookup(descending).lookup(10, 10, 10).index, 0);
}

TEST(FastColorLookup, FirstColourLookedUpDecidesItsCell)
{
    // 8 and 11 both give 1 when divided by 8, while 0 and 20 give 0 and 2. The queries therefore
    // share a cell that no palette entry claims, and a search has to fill it.
    const std::vector<PaletteEntry> palette = {{0, 0, 0}, {20, 20, 20}};
    fw::gif::TFastColorLookup lookup(palette);
    EXPECT_EQ(lookup.lookup(11, 11, 11).index, 1) << "27 from entry 1, 33 from entry 0";
    EXPECT_EQ(lookup.lookup(8, 8, 8).index, 1) << "nearer to entry 0, but its cell already answers 1";

    // A new object is needed, since the first one keeps its answer for this cell.
    fw::gif::TFastColorLookup fresh(palette);
    EXPECT_EQ(fresh.lookup(8, 8, 8).index, 0);
    EXPECT_EQ(fresh.lookup(11, 11, 11).index, 0) << "same cell, other order";
}

TEST(FastColorLookup, DistanceIsSumOfChannelDifferences)
{
    // (100, 0, 0): 100 from black; 30 + 40 + 40 = 110 from the grey-red entry, which a
    // squared distance (4900 + 1600 + 1600 = 8100 < 10000) would prefer.
    const std::vector<PaletteEntry> palette = {{0, 0, 0}, {130, 40, 40}};
    EXPECT_EQ(fw::gif::TFastColorLookup(palette).lookup(100, 0, 0).index, 0);
}

TEST(FastColorLookup, ReadsAtMost256Entries)
{
    // The first 256 entries are all white and equally far from black, so the tie gives index 0.
    // Reading one entry further would find an exact match at 256.
    std::vector<PaletteEntry> palette(300, PaletteEntry{255, 255, 255});
    palette[256] = {0, 0, 0};
    fw::gif::TFastColorLookup lookup(palette);
    EXPECT_EQ(lookup.colorCount(), 256);
    const LookupResult got = lookup.lookup(0, 0, 0);
    EXPECT_EQ(got.index, 0);
    EXPECT_EQ(got.r, 255) << "entry 256 (black) is not read";
}

// Deterministic levels 0 … 255, so failures repeat.
class RandomLevels {
public:
    explicit RandomLevels(std::uint32_t seed) : m_state(seed) {}
    int operator()()
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on
        // every platform. The top byte is used because the low bits of such a generator repeat
        // after short periods.
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<int>(m_state >> 24);
    }

private:
    std::uint32_t m_state;
};

// size colours from next, entry 3 repeating entry 1 (the lower index must win).
std::vector<PaletteEntry> randomPalette(int size, RandomLevels& next)
{
    std::vector<PaletteEntry> palette;
    // The calls to next() stand in braces, which are evaluated left to right, so red, green and
    // blue are always drawn in that order.
    for (int i = 0; i < size; ++i)
        palette.push_back({static_cast<std::uint8_t>(next()), static_cast<std::uint8_t>(next()),
            static_cast<std::uint8_t>(next())});
    if (size > 4)
        palette[3] = palette[1];
    return palette;
}

TEST(FastColorLookup, SameAnswersAsAPlainScanInTheSameOrder)
{
    for (int size : {1, 2, 5, 20, 100, 255, 256}) {
        RandomLevels next(17u + static_cast<std::uint32_t>(size));
        const std::vector<PaletteEntry> palette = randomPalette(size, next);
        fw::gif::TFastColorLookup fast(palette);
        // Both objects live through all 20000 queries and see the same sequence. Creating either
        // one anew inside the loop would forget which colour came first in a cell, and the answers
        // would drift apart.
        fw::test::ReferenceSearch reference(palette);
        for (int i = 0; i < 20000; ++i) {
            const int r = next(), g = next(), b = next();
            const LookupResult got = fast.lookup(r, g, b);
            ASSERT_EQ(got.index, reference.lookup(r, g, b)) << "size " << size << " query " << i;
            const PaletteEntry& e = palette[static_cast<std::size_t>(got.index)];
            ASSERT_EQ(got.r, e.r);
            ASSERT_EQ(got.g, e.g);
            ASSERT_EQ(got.b, e.b);
        }
    }
}

TEST(PaletteSearch, SquaredDistanceAtAQuarterOfALevel)
{
    // Centres between levels: (10.25, 0, 0) is nearer to 10 than 10.75 is.
    struct Centre {
        double r, g, b;
    };
    const std::vector<Centre> centres = {{10.75, 0, 0}, {10.25, 0, 0}, {0, 0, 0}};
    // With a scale of 4 the queries are in quarter levels: 40 means 10.0 and 42 means 10.5.
    // Dropping the fractions of the centres would make both of them 10, and index 0 would wrongly
    // win the first query.
    const fw::gif::TPaletteSearch search(centres, fw::gif::ColourDistance::Squared, 4);
    EXPECT_EQ(search.nearest(40, 0, 0), 1) << "41 and 43 quarters, against 40";
    EXPECT_EQ(search.nearest(42, 0, 0), 0) << "a tie goes to the lower index";
    EXPECT_EQ(search.nearest(0, 0, 0), 2);
}

// Best Quality's lookup: the nearest entry by squared distance whatever was looked up before,
// also for a colour asked again (then from its table) and for white answered by entry 255, whose
// slot looks empty.
TEST(SharedColorLookup, SameAnswersAsAPlainSquaredScanInAnyOrder)
{
    for (int size : {1, 2, 5, 20, 100, 255, 256}) {
        RandomLevels next(29u + static_cast<std::uint32_t>(size));
        std::vector<PaletteEntry> palette = randomPalette(size, next);
        if (size == 256)
            palette[255] = {255, 255, 255};
        fw::gif::TSharedColorLookup lookup(palette);
        EXPECT_EQ(lookup.colorCount(), size);
        std::vector<fw::test::Rgb> queries = {{255, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 5000; ++i)
            queries.push_back({next(), next(), next()});
        // The second round asks every colour again after all the others, so an answer stored in
        // the first round and later spoilt by another colour would show up.
        for (int round = 0; round < 2; ++round)
            for (const fw::test::Rgb& q : queries) {
                const LookupResult got = lookup.lookup(q.r, q.g, q.b);
                const fw::test::ReferencePick want = fw::test::nearestSquared(palette, q.r, q.g, q.b);
                ASSERT_EQ(got.index, want.index) << "size " << size << " (" << q.r << ", " << q.g << ", " << q.b << ")";
                ASSERT_EQ(got.r, want.r);
                ASSERT_EQ(got.g, want.g);
                ASSERT_EQ(got.b, want.b);
            }
    }
}

} // namespace
