/*
 * Checks that readFrameNumber recovers the number paintFrame draws as a row of black and white
 * blocks, which is how the decoder tests tell frames apart. It also checks that a picture without
 * that row in its place gives -1.
 */
#include "fixture_video.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using fw::fixtures::paintFrame;
using fw::fixtures::readFrameNumber;

struct PaintCase {
    int width, height, number;
    const char* why;    friend void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.why; }
};

class FrameNumber : public testing::TestWithParam<PaintCase> {};

TEST_P(FrameNumber, ReadsBackWhatWasPainted)
{
    const PaintCase& c = GetParam();
    EXPECT_EQ(readFrameNumber(paintFrame(c.number, c.width, c.height)), c.number) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameNumber,
    testing::Values(PaintCase{64, 32, 0, "smallest picture, all blocks black"},
                    PaintCase{65, 33, 65535, "odd size, all blocks white"},
                    PaintCase{160, 120, 0x5a5a, "alternating bits"},
                    PaintCase{97, 71, 1234, "width not a multiple of the block count"}));

TEST(FrameNumber, ThirtyTwoBitPictureAndForeignPicture)
{
    const fw::Dib p24 = paintFrame(4321, 96, 64);
    fw::Dib p32(96, 64, 32);
    // Copies the three colour bytes from 3-byte to 4-byte pixels; the fourth byte is not written,
    // so reading must not depend on it.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int k = 0; k < 3; ++k)
                p32.scanLine(y)[4 * x + k] = p24.scanLine(y)[3 * x + k];
    EXPECT_EQ(readFrameNumber(p32), 4321);

    fw::Dib grey(96, 64, 24);
    grey.fill(128);
    EXPECT_EQ(readFrameNumber(grey), -1) << "a picture without the block row";

    fw::Dib flipped = p24;
    // Row y goes to row 63 - y, read from the untouched p24 so that no row is overwritten before
    // it is copied.
    for (int y = 0; y < 64; ++y)
        std::copy(p24.scanLine(y), p24.scanLine(y) + p24.stride(), flipped.scanLine(63 - y));
    EXPECT_EQ(readFrameNumber(flipped), -1) << "upside down: the block row is at the bottom";
}

} // namespace
