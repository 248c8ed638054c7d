/*
 * Encodes small pictures as BMP, takes the bytes apart with a reader written here and compares
 * headers, palette and pixels with the source. The reader shares no code with the writer, so a
 * mistake in the writer cannot cancel itself out. Its `valid` flag is set only after the last
 * pixel, which is why the tests assert it first. Pictures of few colours must come back exactly at
 * each depth tried, while gradients must be exact at 24 bits and merely near at the palette
 * depths.
 */
#include "core/stills/bmp_writer.h"

#include "still_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WriterParams;

// Reads an uncompressed BITMAPINFOHEADER bitmap as the format documents it.
struct BmpFile {
    // Stays false on every early return. The fields read up to that point keep their values, but
    // the picture may then be empty or half filled.
    bool valid = false;
    std::uint32_t fileSizeField = 0, offBits = 0, headerSize = 0, compression = 0, colorsUsed = 0, imageSize = 0;
    int bits = 0;
    std::vector<fw::PaletteEntry> palette;
    Rgb picture;
};

BmpFile readBmp(const Bytes& b)
{
    BmpFile f;
    // 54 bytes are the 14 of the file header and the 40 of the info header, enough for all the
    // fixed offsets read below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return f;
    f.fileSizeField = le32(b, 2);
    f.offBits = le32(b, 10);
    f.headerSize = le32(b, 14);
    const auto width = static_cast<std::int32_t>(le32(b, 18));
    const auto height = static_cast<std::int32_t>(le32(b, 22));
    f.bits = static_cast<int>(le16(b, 28));
    f.compression = le32(b, 30);
    f.imageSize = le32(b, 34);
    f.colorsUsed = le32(b, 46);
    // A negative height would mean rows stored from the top down, which the loop below does not
    // handle. The field at 26 is the number of planes and is 1 in a proper file.
    if (height <= 0 || width <= 0 || le16(b, 26) != 1)
        return f;
    if (f.bits <= 8) {
        // Zero in this field means a full table, so 4 bits give 16 entries.
        const std::uint32_t n = f.colorsUsed ? f.colorsUsed : 1u << f.bits;
        for (std::uint32_t i = 0; i < n; ++i) {
            // The table follows both headers, at 14 + 40 = 54. Its entries take four bytes in the
            // order blue, green, red, unused, and are turned round here.
            const std::size_t at = 14 + f.headerSize + 4 * i;
            f.palette.push_back({b[at + 2], b[at + 1], b[at]});
        }
    }
    // Rows are padded to whole 32-bit words. Five pixels of 24 bits are 120 bits, so 4 words or 16
    // bytes; 33 pixels of one bit take 2 words.
    const std::size_t stride = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(f.bits) + 31) / 32) * 4;
    if (f.offBits + stride * static_cast<std::size_t>(height) > b.size())
        return f;
    f.picture = {width, height, std::vector<fw::PaletteEntry>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* p = &b[f.offBits + stride * static_cast<std::size_t>(row)];
        // The first row in the file is the bottom one of the picture.
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            fw::PaletteEntry c;
            if (f.bits == 24) {
                c = {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
            } else {
                const int bitPos = x * f.bits;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts
                // at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low half.
                const int index = (p[bitPos / 8] >> (8 - f.bits - bitPos % 8)) & ((1 << f.bits) - 1);
                // An index past the table makes the whole file invalid instead of reading beyond
                // the palette.
                if (static_cast<std::size_t>(index) >= f.palette.size())
                    return f;
                c = f.palette[static_cast<std::size_t>(index)];
            }
            f.picture.pixels[static_cast<std::size_t>(y * width + x)] = c;
        }
    }
    f.valid = true;
    return f;
}

// The two values multiply to the file's depth: 8 and 3 give 24 bits, 4 and 1 give 4 bits.
WriterParams depth(int bitsPerSample, int samplesPerPixel)
{
    WriterParams p;
    p.bitsPerSample = bitsPerSample;
    p.samplesPerPixel = samplesPerPixel;
    return p;
}

struct BmpCase {
    int width, height, bitsPerSample, samples, fileBits;
    const char* why;
};

class BmpLayout : public testing::TestWithParam<BmpCase> {};

// Pictures with few colours survive every depth exactly, so the read-back is compared whole.
TEST_P(BmpLayout, HeadersFollowTheFormatAndPixelsReadBack)
{
    const BmpCase& c = GetParam();
    // One bit has room for black and white alone. The five colours of the other cases fit the
    // smallest remaining palette of 16 entries.
    const std::vector<fw::PaletteEntry> colours = c.fileBits == 1
        ? std::vector<fw::PaletteEntry>{{0, 0, 0}, {255, 255, 255}}
        : std::vector<fw::PaletteEntry>{{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {250, 250, 10}, {9, 9, 9}};
    const fw::Dib source = cells(c.width, c.height, colours);
    const Bytes bytes = encode(source, StillFormat::Bmp, depth(c.bitsPerSample, c.samples));
    const BmpFile f = readBmp(bytes);
    ASSERT_TRUE(f.valid) << c.why;
    EXPECT_EQ(f.fileSizeField, bytes.size()) << c.why;
    EXPECT_EQ(f.headerSize, 40u) << c.why;
    EXPECT_EQ(f.compression, 0u) << c.why;
    EXPECT_EQ(f.bits, c.fileBits) << c.why;
    const std::size_t stride = ((static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.fileBits) + 31) / 32) * 4;
    EXPECT_EQ(f.imageSize, stride * static_cast<std::size_t>(c.height)) << c.why;
    EXPECT_EQ(f.offBits + f.imageSize, bytes.size()) << c.why;
    // At 24 bits the bound is zero, so no palette may be present at all.
    EXPECT_LE(f.palette.size(), c.fileBits <= 8 ? std::size_t{1} << c.fileBits : 0) << c.why;
    EXPECT_EQ(maxDifference(f.picture, toRgb(source)), 0) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpLayout,
    testing::Values(BmpCase{1, 1, 8, 3, 24, "one pixel, three bytes padded to four"},
                    BmpCase{5, 3, 8, 3, 24, "odd width pads every row"},
                    BmpCase{257, 4, 8, 3, 24, "wide row, loop tail"},
                    BmpCase{33, 5, 1, 1, 1, "33 bits need two words per row"},
                    BmpCase{7, 2, 1, 1, 1, "partial last byte"},
                    BmpCase{9, 3, 4, 1, 4, "odd nibble count"},
                    BmpCase{5, 5, 8, 1, 8, "256-colour rows of five bytes"}));

TEST(BmpWriter, TrueColourKeepsEveryColour)
{
    const fw::Dib source = gradient(64, 33);
    const BmpFile f = readBmp(encode(source, StillFormat::Bmp, depth(8, 3)));
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.colorsUsed, 0u);
    EXPECT_EQ(maxDifference(f.picture, toRgb(source)), 0);
}

std::set<std::tuple<int, int, int>> coloursOf(const Rgb& picture)
{
    std::set<std::tuple<int, int, int>> s;
    // Tuples bring the ordering that std::set needs.
    for (const fw::PaletteEntry& c : picture.pixels)
        s.insert({c.r, c.g, c.b});
    return s;
}

TEST(BmpWriter, SixteenColoursComeFromThePicture)
{
    const fw::Dib source = gradient(80, 60);
    const BmpFile f = readBmp(encode(source, StillFormat::Bmp, depth(4, 1)));
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.bits, 4);
    EXPECT_GE(f.palette.size(), 2u);
    EXPECT_LE(f.palette.size(), 16u);
    // The reader falls back to 16 entries when the field is zero, so this also fails if the writer
    // leaves the count unstated.
    EXPECT_EQ(f.colorsUsed, f.palette.size());
    EXPECT_LE(coloursOf(f.picture).size(), 16u);
    // An optimised palette of a smooth ramp stays near the picture on average.
    EXPECT_LT(meanDifference(f.picture, toRgb(source)), 40.0);
}

TEST(BmpWriter, TwoHundredFiftySixColoursStayCloseToAGradient)
{
    const fw::Dib source = gradient(120, 90);
    const BmpFile f = readBmp(encode(source, StillFormat::Bmp, depth(8, 1)));
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.bits, 8);
    EXPECT_LE(f.palette.size(), 256u);
    // More than 16 entries show that the 8-bit depth really uses its larger table, and the tighter
    // bound of 12 below follows from that.
    EXPECT_GT(f.palette.size(), 16u);
    EXPECT_LT(meanDifference(f.picture, toRgb(source)), 12.0);
}

TEST(BmpWriter, BlackAndWhiteHasABlackThenWhitePalette)
{
    // Grey 128 lies just above the luminance threshold, 127 just below it.
    const fw::Dib source = cells(6, 2, {{128, 128, 128}, {127, 127, 127}});
    const BmpFile f = readBmp(encode(source, StillFormat::Bmp, depth(1, 1)));
    ASSERT_TRUE(f.valid);
    ASSERT_EQ(f.palette.size(), 2u);
    // The order is fixed, black at index 0 and white at 1, and does not depend on which colour
    // comes first in the picture.
    EXPECT_EQ(f.palette[0], (fw::PaletteEntry{0, 0, 0}));
    EXPECT_EQ(f.palette[1], (fw::PaletteEntry{255, 255, 255}));
    EXPECT_EQ(f.picture.at(0, 0), (fw::PaletteEntry{255, 255, 255}));
    EXPECT_EQ(f.picture.at(3, 0), (fw::PaletteEntry{0, 0, 0}));
}

} // namespace
