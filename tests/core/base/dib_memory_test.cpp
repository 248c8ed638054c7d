// A resize whose memory cannot be had leaves the picture as it was: size, pixels and palette
// still agree, so whatever reads it afterwards reads the old picture whole.
#include "core/base/dib.h"
#include "support/refused_allocation.h"

#include <gtest/gtest.h>

namespace {

using fw::testsupport::AllocationRefused;
using fw::testsupport::RefuseNextAllocationOver;

fw::Dib numbered(int width, int height, int bpp)
{
    fw::Dib dib(width, height, bpp);
    for (std::size_t i = 0; i < dib.sizeBytes(); ++i)
        dib.bits()[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < dib.palette().size(); ++i)
        dib.palette()[i] = {static_cast<std::uint8_t>(i), 1, 2};
    return dib;
}

struct RefusedCase {
    int fromBpp;
    int toWidth, toHeight, toBpp;
    const char* why;
};

class DibRefusedMemory : public testing::TestWithParam<RefusedCase> {};

TEST_P(DibRefusedMemory, LeavesThePictureAsItWas)
{
    const RefusedCase& c = GetParam();
    fw::Dib dib = numbered(5, 3, c.fromBpp);
    const fw::Dib before = dib;
    RefuseNextAllocationOver(1000);
    EXPECT_FALSE(dib.resize(c.toWidth, c.toHeight, c.toBpp)) << c.why;
    EXPECT_TRUE(AllocationRefused()) << c.why;
    EXPECT_EQ(dib, before) << c.why;
    EXPECT_EQ(dib.sizeBytes(), dib.stride() * static_cast<std::size_t>(dib.height())) << c.why;
    // The memory is back: the same resize now succeeds.
    EXPECT_TRUE(dib.resize(c.toWidth, c.toHeight, c.toBpp)) << c.why;
    EXPECT_EQ(dib.width(), c.toWidth) << c.why;
    EXPECT_EQ(dib.bitsPerPixel(), c.toBpp) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Geometries, DibRefusedMemory,
    testing::Values(RefusedCase{24, 400, 300, 24, "larger, same depth"},
                    RefusedCase{8, 400, 300, 32, "indexed to true colour: the palette must stay"},
                    RefusedCase{32, 400, 300, 8, "true colour to indexed: no palette appears"}));

TEST(DibRefusedMemory, RefusedGeometryLeavesThePictureAsItWas)
{
    fw::Dib dib = numbered(5, 3, 8);
    const fw::Dib before = dib;
    EXPECT_FALSE(dib.resize(4, 4, 12));
    EXPECT_FALSE(dib.resize(-1, 4, 24));
    EXPECT_FALSE(dib.resize(100000, 100000, 32));
    EXPECT_EQ(dib, before);
}

} // namespace
