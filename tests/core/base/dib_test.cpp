/*
 * Checks the memory layout of Dib: rows padded to whole 4-byte words and stored bottom row first,
 * a palette of full size for indexed depths, and a refused resize that leaves an empty picture
 * empty.
 */
#include "core/base/dib.h"

#include <gtest/gtest.h>

namespace {

struct StrideCase {
    int width, bpp;
    std::size_t stride;
    const char* why;
};

class DibStride : public testing::TestWithParam<StrideCase> {};

TEST_P(DibStride, PadsRowsToFourBytes)
{
    const StrideCase& c = GetParam();
    fw::Dib dib(c.width, 3, c.bpp);
    EXPECT_EQ(dib.stride(), c.stride) << c.why;
    EXPECT_EQ(dib.sizeBytes(), c.stride * 3) << c.why;
}

// Nine pixels of 4 bits are 36 bits, so 5 bytes, padded to 8; 33 bits need 5 bytes and also end at
// 8.
INSTANTIATE_TEST_SUITE_P(Depths, DibStride,
    testing::Values(StrideCase{1, 24, 4, "one 24-bit pixel pads to 4"},
                    StrideCase{5, 24, 16, "15 bytes pad to 16"},
                    StrideCase{3, 32, 12, "32-bit rows never pad"},
                    StrideCase{33, 1, 8, "33 bits take two words"},
                    StrideCase{9, 4, 8, "nine nibbles"},
                    StrideCase{5, 8, 8, "odd byte count"},
                    StrideCase{3, 16, 8, "6 bytes pad to 8"},
                    StrideCase{0, 24, 0, "empty row"}));

TEST(Dib, RowsAreStoredBottomUp)
{
    fw::Dib dib(2, 3, 24);
    // A row is 6 bytes padded to 8, so the top one of three lies last, 16 bytes into the memory.
    dib.scanLine(0)[0] = 7; // top row
    EXPECT_EQ(dib.memoryRow(2)[0], 7);
    EXPECT_EQ(dib.bits()[2 * dib.stride()], 7);
}

TEST(Dib, IndexedDepthsCarryAFullPalette)
{
    EXPECT_EQ(fw::Dib(4, 4, 1).palette().size(), 2u);
    EXPECT_EQ(fw::Dib(4, 4, 4).palette().size(), 16u);
    EXPECT_EQ(fw::Dib(4, 4, 8).palette().size(), 256u);
    EXPECT_TRUE(fw::Dib(4, 4, 24).palette().empty());
}

TEST(Dib, RefusesBadGeometryWithoutAllocating)
{
    fw::Dib dib;
    EXPECT_FALSE(dib.resize(4, 4, 12));
    EXPECT_TRUE(dib.isEmpty());
    EXPECT_FALSE(dib.resize(-1, 4, 24));
    EXPECT_FALSE(dib.resize(100000, 100000, 32)) << "40 GB must be refused, not attempted";
    EXPECT_TRUE(dib.isEmpty());
}

} // namespace
