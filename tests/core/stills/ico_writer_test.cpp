/*
 * Encodes pictures as Windows icons and reads the bytes back with a reader written here, which
 * checks that the parts fill the file to the last byte. encodeIcon goes through WorkingImage as a
 * whole, with the stretch to a square, the reduction of colours and the transparency. Two tests at
 * the end call the stretch and the writer directly. As with any of these readers, `valid` has to
 * be asserted before the pixels are used.
 */
#include "core/stills/ico_writer.h"

#include "core/base/byte_sink.h"
#include "still_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WriterParams;

// Reads a Windows icon file as documented: ICONDIR, entries, then for each image a
// BITMAPINFOHEADER of double height, colour table, XOR bitmap and 1-bit AND mask, bottom-up.
struct IcoFile {
    bool valid = false;
    int reserved = -1, type = 0, count = 0;
    // Size and depth are stated twice in an icon, in the directory entry and in the bitmap header.
    // Both are kept so that each can be checked by itself.
    int entryWidth = 0, entryHeight = 0, entryColors = 0, entryPlanes = 0, entryBits = 0;
    std::uint32_t bytesInRes = 0, offset = 0;
    int headerWidth = 0, headerHeight = 0, headerBits = 0;
    std::vector<fw::PaletteEntry> palette;
    Rgb picture;
    std::vector<int> alpha; // 32-bit only, top row first
    std::vector<int> mask;  // 1 = transparent, top row first
};

IcoFile readIco(const Bytes& b)
{
    IcoFile f;
    // 22 bytes are the 6 of the directory and the 16 of its single entry; the bitmap header adds
    // 40.
    if (b.size() < 22 + 40)
        return f;
    f.reserved = static_cast<int>(le16(b, 0));
    f.type = static_cast<int>(le16(b, 2));
    f.count = static_cast<int>(le16(b, 4));
    // One byte cannot hold 256, so the format writes that size as 0.
    f.entryWidth = b[6] ? b[6] : 256;
    f.entryHeight = b[7] ? b[7] : 256;
    f.entryColors = b[8];
    f.entryPlanes = static_cast<int>(le16(b, 10));
    f.entryBits = static_cast<int>(le16(b, 12));
    f.bytesInRes = le32(b, 14);
    f.offset = le32(b, 18);
    // The image has to end exactly where the file does, with nothing before or after it
    // unaccounted for.
    if (f.offset + f.bytesInRes != b.size())
        return f;
    const std::size_t h0 = f.offset;
    f.headerWidth = static_cast<int>(le32(b, h0 + 4));
    f.headerHeight = static_cast<int>(le32(b, h0 + 8));
    f.headerBits = static_cast<int>(le16(b, h0 + 14));
    const int w = f.headerWidth;
    // The header's height counts the colour rows and the mask rows together, so a 32-pixel icon
    // states 64.
    const int h = f.headerHeight / 2;
    const int bits = f.headerBits;
    std::size_t at = h0 + le32(b, h0);
    if (bits <= 8) {
        // The table is taken as full: 16 entries at 4 bits, 256 at 8. `at` moves along by four
        // bytes each and ends at the first colour row.
        for (int i = 0; i < (1 << bits); ++i, at += 4)
            f.palette.push_back({b[at + 2], b[at + 1], b[at]});
    }
    const std::size_t xorStride = ((static_cast<std::size_t>(w) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
    // The mask has one bit a pixel and its rows are padded to four bytes as well: 16 pixels need 2
    // bytes and take 4.
    const std::size_t andStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    // Checked before any row is read, so the pointers in the loop below stay inside the buffer.
    if (at + (xorStride + andStride) * static_cast<std::size_t>(h) != b.size())
        return f;
    f.picture = {w, h, std::vector<fw::PaletteEntry>(static_cast<std::size_t>(w * h))};
    // Opaque is the starting value, because depths below 32 bits store no alpha.
    f.alpha.assign(static_cast<std::size_t>(w * h), 255);
    f.mask.assign(static_cast<std::size_t>(w * h), 0);
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;
        const std::uint8_t* p = &b[at + xorStride * static_cast<std::size_t>(row)];
        // The mask begins after all the colour rows, not after each one, and is stored from the
        // bottom up too.
        const std::uint8_t* m = &b[at + xorStride * static_cast<std::size_t>(h) + andStride * static_cast<std::size_t>(row)];
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            if (bits == 32) {
                f.picture.pixels[i] = {p[4 * x + 2], p[4 * x + 1], p[4 * x]};
                f.alpha[i] = p[4 * x + 3];
            } else {
                const int bitPos = x * bits;
                // Picks the index from the high bits downwards: at 4 bits an even x takes the
                // upper half of a byte and an odd x the lower.
                f.picture.pixels[i] = f.palette[static_cast<std::size_t>((p[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1 << bits) - 1))];
            }
            f.mask[i] = (m[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    f.valid = true;
    return f;
}

WriterParams icon(int size, int bitCount)
{
    WriterParams p;
    p.iconSize = size;
    p.iconBitCount = bitCount;
    return p;
}

// A null `transparent` leaves the picture without transparency. Otherwise the same colour is
// passed for both arguments of setTransparentColors.
Bytes encodeIcon(const fw::Dib& picture, const WriterParams& params, const fw::PaletteEntry* transparent = nullptr)
{
    fw::stills::WorkingImage image;
    image.assign(picture);
    image.params() = params;
    if (transparent)
        image.setTransparentColors(*transparent, *transparent);
    fw::MemorySink sink;
    EXPECT_TRUE(image.encode(StillFormat::Ico, sink).ok());
    return sink.take();
}

// `entryColors` is the count byte of the directory entry: 16 at 4 bits, and 0 for 256 colours,
// which do not fit a byte, as well as for true colour.
struct IcoCase {
    int size, bitCount, entryColors;
    const char* why;
};

class IcoLayout : public testing::TestWithParam<IcoCase> {};

TEST_P(IcoLayout, OneImageOfTheChosenSizeAndDepth)
{
    const IcoCase& c = GetParam();
    // Four quadrants of distinct colours: few enough for every palette depth.
    fw::Dib source(320, 240, 24);
    const fw::PaletteEntry quadrant[4] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 230}, {240, 230, 20}};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // The row half contributes 0 or 2 and the column half 0 or 1, so the lower right
            // quadrant is number 3.
            const fw::PaletteEntry q = quadrant[(y < 120 ? 0 : 2) + (x < 160 ? 0 : 1)];
            std::uint8_t* p = source.scanLine(y) + 3 * x;
            p[0] = q.b;
            p[1] = q.g;
            p[2] = q.r;
        }
    const IcoFile f = readIco(encodeIcon(source, icon(c.size, c.bitCount)));
    ASSERT_TRUE(f.valid) << c.why;
    EXPECT_EQ(f.reserved, 0);
    EXPECT_EQ(f.type, 1) << "icon, not cursor";
    EXPECT_EQ(f.count, 1) << "exactly one image";
    EXPECT_EQ(f.entryWidth, c.size) << c.why;
    EXPECT_EQ(f.entryHeight, c.size) << c.why;
    EXPECT_EQ(f.entryColors, c.entryColors) << c.why;
    EXPECT_EQ(f.entryPlanes, 1);
    EXPECT_EQ(f.entryBits, c.bitCount) << c.why;
    EXPECT_EQ(f.offset, 22u);
    EXPECT_EQ(f.headerWidth, c.size);
    EXPECT_EQ(f.headerHeight, 2 * c.size) << "colour image and mask";
    EXPECT_EQ(f.headerBits, c.bitCount);
    for (int m : f.mask)
        ASSERT_EQ(m, 0) << "nothing transparent without a transparent colour";
    // Stretched, not cropped: corners keep the source's corner colours.
    const Rgb src = toRgb(source);
    // At 32 bits the corners have to be exact. A palette may shift each channel by up to 24.
    const int tolerance = c.bitCount == 32 ? 0 : 24;
    const auto near = [&](fw::PaletteEntry a, fw::PaletteEntry b) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    };
    EXPECT_TRUE(near(f.picture.at(0, 0), src.at(0, 0))) << c.why;
    EXPECT_TRUE(near(f.picture.at(c.size - 1, c.size - 1), src.at(319, 239))) << c.why;
    EXPECT_TRUE(near(f.picture.at(c.size - 1, 0), src.at(319, 0))) << c.why;
    EXPECT_TRUE(near(f.picture.at(0, c.size - 1), src.at(0, 239))) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Options, IcoLayout,
    testing::Values(IcoCase{16, 4, 16, "16*16 16 Color"}, IcoCase{32, 8, 0, "32*32 256 Color (defaults)"},
                    IcoCase{64, 32, 0, "64*64 16M Color"}, IcoCase{16, 32, 0, "small true colour"},
                    IcoCase{64, 4, 16, "large sixteen colours"}));

TEST(IcoWriter, WhiteBecomesTransparentAtThirtyTwoBits)
{
    // Left half white, right half blue: after stretching 320x240 to 64x64, the white half has
    // alpha 0 and its mask bits set; the blue half is opaque.
    fw::Dib source(320, 240, 24);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* p = source.scanLine(y) + 3 * x;
            const bool white = x < 160;
            // Blue is full in both halves. White and blue differ in green and red only.
            p[0] = 255;
            p[1] = white ? 255 : 0;
            p[2] = white ? 255 : 0;
        }
    const fw::PaletteEntry white{255, 255, 255};
    const IcoFile f = readIco(encodeIcon(source, icon(64, 32), &white));
    ASSERT_TRUE(f.valid);
    for (int y = 0; y < 64; ++y) {
        // Columns 5 and 60 are well away from the edge between the halves at column 32, where
        // stretching may mix the two colours.
        EXPECT_EQ(f.alpha[static_cast<std::size_t>(y * 64 + 5)], 0);
        EXPECT_EQ(f.mask[static_cast<std::size_t>(y * 64 + 5)], 1);
        EXPECT_EQ(f.alpha[static_cast<std::size_t>(y * 64 + 60)], 255);
        EXPECT_EQ(f.mask[static_cast<std::size_t>(y * 64 + 60)], 0);
    }
}

TEST(IcoWriter, TransparentPixelsOfPaletteIconsAreBlackUnderTheMask)
{
    const fw::PaletteEntry white{255, 255, 255};
    const fw::Dib source = cells(48, 48, {white, {200, 30, 30}, {30, 200, 30}});
    const IcoFile f = readIco(encodeIcon(source, icon(32, 8), &white));
    ASSERT_TRUE(f.valid);
    int transparent = 0;
    for (std::size_t i = 0; i < f.mask.size(); ++i) {
        if (f.mask[i]) {
            ++transparent;
            // An icon is drawn by masking the screen and then combining the colour bits by XOR.
            // Only black leaves the screen as it was, so any other colour here would show through.
            EXPECT_EQ(f.picture.pixels[i], (fw::PaletteEntry{0, 0, 0})) << "screen shows through unchanged";
        } else {
            // A white pixel outside the mask would be one that should have turned transparent.
            EXPECT_NE(f.picture.pixels[i], white);
        }
    }
    // Without a lower bound the loop would also pass with an empty mask. 200 is a modest part of
    // the 1024 pixels.
    EXPECT_GT(transparent, 200);
}

TEST(IcoWriter, BlackAndWhitePicturesStretchWithoutGreys)
{
    const fw::Dib source = cells(50, 30, {{0, 0, 0}, {255, 255, 255}});
    const IcoFile f = readIco(encodeIcon(source, icon(64, 32)));
    ASSERT_TRUE(f.valid);
    // Blending at the edges of the cells would produce greys. A picture of pure black and white
    // has to be stretched without it.
    for (const fw::PaletteEntry& c : f.picture.pixels)
        ASSERT_TRUE(c == (fw::PaletteEntry{0, 0, 0}) || c == (fw::PaletteEntry{255, 255, 255}));
}

TEST(IcoStretch, LinearStretchBlendsNeighbours)
{
    // Two columns, black and white, stretched to four: the middle columns are greys.
    fw::Dib two(2, 1, 24);
    // Fills the three bytes of the second pixel only; the first is expected to be black already.
    std::fill_n(two.scanLine(0) + 3, 3, std::uint8_t{255});
    fw::Dib out;
    std::vector<std::uint8_t> alpha;
    fw::stills::stretchForIcon(two, {}, 4, true, out, alpha);
    // No alpha went in, so none may come out.
    EXPECT_TRUE(alpha.empty());
    const Rgb r = toRgb(out);
    EXPECT_EQ(r.at(0, 0).r, 0);
    // Pixel centres decide the weights: column 1 lies at 1.5 * 2 / 4 - 0.5 = 0.25 between the two
    // sources, so 0.25 * 255 rounds to 64. Column 2 lies at 0.75 and gives 191. The outer columns
    // fall beyond the centres and keep the pure colours.
    EXPECT_EQ(r.at(1, 0).r, 64);
    EXPECT_EQ(r.at(2, 0).r, 191);
    EXPECT_EQ(r.at(3, 0).r, 255);
    EXPECT_EQ(r.at(1, 3).r, 64) << "every row alike";
}

TEST(IcoWriter, RefusesSizesOutsideAnIcon)
{
    fw::MemorySink sink;
    // Calls the writer directly with a size of 0, so the refusal has to be its own and has to come
    // back as a failed status.
    EXPECT_FALSE(fw::stills::writeIco(gradient(8, 8), nullptr, icon(0, 32), sink).ok());
}

} // namespace
