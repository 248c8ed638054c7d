/*
 * Encodes pictures as PCX and decodes them with a small reader written for the test, which undoes
 * the run-length coding and looks the indices up in the palette at the end of the file. readPcx
 * reports structural errors through valid, so a test asserts that flag before it compares header
 * fields or pixels. Pictures with few colours must come back exactly, while a gradient may differ
 * a little because its colours are reduced.
 */
#include "core/stills/pcx_writer.h"

#include "still_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WriterParams;

// Reads ZSoft PCX 8-bit single-plane files as the format documents them.
struct PcxFile {
    // Stays false on each early return, so the other fields may then be only partly filled.
    bool valid = false;
    int manufacturer = 0, version = 0, encoding = 0, bits = 0, planes = 0, bytesPerLine = 0, paletteInfo = 0;
    std::vector<fw::PaletteEntry> palette;
    Rgb picture;
};

PcxFile readPcx(const Bytes& b)
{
    PcxFile f;
    // 128 bytes of header, then at the end one marker byte and 256 entries of 3 bytes, 769
    // together.
    if (b.size() < 128 + 769)
        return f;
    f.manufacturer = b[0];
    f.version = b[1];
    f.encoding = b[2];
    f.bits = b[3];
    // The header stores inclusive limits, hence the + 1: a left edge of 0 and a right edge of 4
    // make 5 pixels.
    const int width = static_cast<int>(le16(b, 8)) - static_cast<int>(le16(b, 4)) + 1;
    const int height = static_cast<int>(le16(b, 10)) - static_cast<int>(le16(b, 6)) + 1;
    f.planes = b[65];
    f.bytesPerLine = static_cast<int>(le16(b, 66));
    f.paletteInfo = static_cast<int>(le16(b, 68));
    const std::size_t paletteAt = b.size() - 769;
    if (b[paletteAt] != 0x0C)
        return f;
    for (std::size_t i = 0; i < 256; ++i)
        f.palette.push_back({b[paletteAt + 1 + 3 * i], b[paletteAt + 2 + 3 * i], b[paletteAt + 3 + 3 * i]});
    std::size_t at = 128;
    f.picture = {width, height, {}};
    for (int y = 0; y < height; ++y) {
        Bytes line;
        // Runs must not cross lines.
        while (static_cast<int>(line.size()) < f.bytesPerLine) {
            if (at >= paletteAt)
                return f;
            std::uint8_t v = b[at++];
            int n = 1;
            // Two set top bits mark a run whose length is in the low six bits. 0xC3 0x07 gives
            // three 7s, and a single 0xC5 has to be stored as 0xC1 0xC5.
            if ((v & 0xC0) == 0xC0) {
                n = v & 0x3F;
                v = b[at++];
            }
            line.insert(line.end(), static_cast<std::size_t>(n), v);
        }
        // A run that crosses the line end overshoots: with 4 of 6 bytes filled, a run of 3 makes
        // 7, and the file is rejected.
        if (static_cast<int>(line.size()) != f.bytesPerLine)
            return f;
        for (int x = 0; x < width; ++x)
            f.picture.pixels.push_back(f.palette[line[static_cast<std::size_t>(x)]]);
    }
    // The runs must end exactly where the palette marker stands; left-over bytes make the file
    // invalid.
    f.valid = at == paletteAt;
    return f;
}

struct PcxCase {
    int width, height;
    const char* why;
};

class PcxLayout : public testing::TestWithParam<PcxCase> {};

TEST_P(PcxLayout, HeaderPaletteAndRunsReadBack)
{
    const PcxCase& c = GetParam();
    // Colours far apart, so the palette keeps each one exactly. Indices at 0xC0 and above
    // must be escaped even when they stand alone: a gradient row supplies them below.
    const fw::Dib source = cells(c.width, c.height, {{250, 250, 250}, {40, 80, 120}, {200, 0, 100}, {0, 0, 0}});
    const PcxFile f = readPcx(encode(source, StillFormat::Pcx, WriterParams{}));
    ASSERT_TRUE(f.valid) << c.why;
    EXPECT_EQ(f.manufacturer, 10);
    EXPECT_EQ(f.version, 5);
    EXPECT_EQ(f.encoding, 1);
    EXPECT_EQ(f.bits, 8);
    EXPECT_EQ(f.planes, 1);
    EXPECT_EQ(f.bytesPerLine % 2, 0) << "line length must be even; " << c.why;
    EXPECT_GE(f.bytesPerLine, c.width);
    EXPECT_EQ(f.paletteInfo, 1);
    EXPECT_EQ(maxDifference(f.picture, toRgb(source)), 0) << c.why;
}

// With an even line length, widths 1, 5 and 257 need a padding byte. The reader decodes it but
// leaves it out of the picture.
INSTANTIATE_TEST_SUITE_P(Sizes, PcxLayout,
    testing::Values(PcxCase{1, 1, "one pixel, line padded to two bytes"},
                    PcxCase{5, 3, "odd width"},
                    PcxCase{64, 2, "even width, no padding"},
                    PcxCase{257, 5, "long lines"}));

TEST(PcxWriter, LongRunsSplitAtSixtyThree)
{
    // One colour means one index throughout, so runs break only at the limit and at line ends.
    // Runs carried across lines would need 10 pairs for the 600 pixels instead of 12.
    const fw::Dib flat = cells(200, 3, {{0xC5, 0xC5, 0xC5}});
    const Bytes bytes = encode(flat, StillFormat::Pcx, WriterParams{});
    const PcxFile f = readPcx(bytes);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(maxDifference(f.picture, toRgb(flat)), 0);
    // 200 bytes a line: runs of 63, 63, 63, 11, each two bytes.
    EXPECT_EQ(bytes.size(), 128u + 3 * 8 + 769);
}

TEST(PcxWriter, GradientGetsAnOptimisedPaletteAndHighIndicesAreEscaped)
{
    const fw::Dib source = gradient(100, 80);
    const Bytes bytes = encode(source, StillFormat::Pcx, WriterParams{});
    const PcxFile f = readPcx(bytes);
    // An unescaped index of 0xC0 or above would be read as a run length and upset the line
    // lengths, which clears valid.
    ASSERT_TRUE(f.valid);
    EXPECT_LT(meanDifference(f.picture, toRgb(source)), 10.0);
    EXPECT_GT(f.palette.size(), 0xC0u);
}

} // namespace
