/*
 * Encodes small pictures as TGA and decodes them again with a reader written here, so that header
 * fields, colour map, packets, row order and footer are checked apart from the writer. The layout
 * tests run one set of options each through encode and readTga, then compare tags and pixels with
 * the source. The packet tests go one level lower and call encodeTgaRle directly, comparing its
 * output byte for byte. Tests assert valid before they look at the decoded picture, which may be
 * empty or partly filled otherwise.
 */
#include "core/stills/tga_writer.h"

#include "core/base/byte_sink.h"
#include "still_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WriterParams;

// Reads the TGA layout as Truevision documents it: 18-byte header, colour map, pixels (packets
// when the type has bit 3), optional footer.
struct TgaFile {
    // Set as the last step of readTga, so an early return at any stage leaves it false while the
    // fields read so far keep their values.
    bool valid = false;
    int imageType = 0, colorMapType = 0, mapFirst = 0, mapLength = 0, mapEntryBits = 0, pixelBits = 0,
        descriptor = 0;
    bool footer = false;
    std::size_t pixelBytesEnd = 0; // where the pixel data ended
    std::vector<fw::PaletteEntry> map;
    Rgb picture;
};

TgaFile readTga(const Bytes& b)
{
    TgaFile f;
    if (b.size() < 18)
        return f;
    const std::size_t idLength = b[0];
    f.colorMapType = b[1];
    f.imageType = b[2];
    f.mapFirst = static_cast<int>(le16(b, 3));
    f.mapLength = static_cast<int>(le16(b, 5));
    f.mapEntryBits = b[7];
    const int width = static_cast<int>(le16(b, 12));
    const int height = static_cast<int>(le16(b, 14));
    f.pixelBits = b[16];
    f.descriptor = b[17];
    // The optional ID text sits between header and colour map, so its length has to be skipped
    // before either map or pixels can be found.
    std::size_t at = 18 + idLength;
    if (f.colorMapType == 1) {
        if (f.mapEntryBits != 24)
            return f;
        for (int i = 0; i < f.mapLength; ++i, at += 3)
            f.map.push_back({b[at + 2], b[at + 1], b[at]});
    }
    const int bytesPerPixel = f.pixelBits / 8;
    // Bit 3 separates the packed types from the plain ones: 10 is 2 + 8 and 9 is 1 + 8.
    const bool rle = (f.imageType & 8) != 0;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Bytes raw;
    // Packets are expanded into raw first, so the pixel loop below handles plain and packed files
    // alike. Packets may cross row ends here, since the loop counts bytes of the whole picture.
    while (raw.size() < count * static_cast<std::size_t>(bytesPerPixel)) {
        if (at >= b.size())
            return f;
        if (!rle) {
            raw.push_back(b[at++]);
            continue;
        }
        const int header = b[at++];
        // The low seven bits hold the count less one, and the top bit marks a run: 0x82 repeats
        // one pixel three times, 0x01 is followed by two separate pixels.
        const int n = (header & 0x7F) + 1;
        if (header & 0x80) {
            for (int k = 0; k < n; ++k)
                raw.insert(raw.end(), b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(bytesPerPixel)));
            at += static_cast<std::size_t>(bytesPerPixel);
        } else {
            raw.insert(raw.end(), b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n * bytesPerPixel)));
            at += static_cast<std::size_t>(n * bytesPerPixel);
        }
    }
    if (raw.size() != count * static_cast<std::size_t>(bytesPerPixel))
        return f; // a packet ran past the picture
    f.pixelBytesEnd = at;
    // The signature has 17 characters, and the literal's closing zero byte is compared as the
    // 18th. It ends the 26-byte footer, hence the offset from the end of the file.
    f.footer = b.size() >= 26 && std::memcmp(&b[b.size() - 18], "TRUEVISION-XFILE.", 18) == 0;
    f.picture = {width, height, std::vector<fw::PaletteEntry>(count)};
    const bool topDown = (f.descriptor & 0x20) != 0;
    for (int row = 0; row < height; ++row) {
        // Without the top-down bit the first stored row is the bottom one: in a picture 9 high,
        // stored row 0 lands in y = 8.
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &raw[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * static_cast<std::size_t>(bytesPerPixel)];
            fw::PaletteEntry c;
            if (bytesPerPixel == 3) {
                c = {p[2], p[1], p[0]};
            } else {
                // Stored indices count from mapFirst, so that is taken off before the lookup. An
                // index outside the map leaves the file invalid.
                const int index = p[0] - f.mapFirst;
                if (index < 0 || index >= f.mapLength)
                    return f;
                c = f.map[static_cast<std::size_t>(index)];
            }
            f.picture.pixels[static_cast<std::size_t>(y * width + x)] = c;
        }
    }
    f.valid = true;
    return f;
}

WriterParams tga(int bitsPerSample, int samples, bool compressed)
{
    WriterParams p;
    p.bitsPerSample = bitsPerSample;
    p.samplesPerPixel = samples;
    p.tgaCompressed = compressed;
    return p;
}

// The first three fields are the options asked for, the next three what the header must say. A
// mapLength of 0 means that no colour map is expected.
struct TgaCase {
    int bitsPerSample, samples;
    bool compressed;
    int imageType, pixelBits, mapLength;
    const char* why;
};

class TgaLayout : public testing::TestWithParam<TgaCase> {};

TEST_P(TgaLayout, TypeMapAndPixelsFollowTheOptions)
{
    const TgaCase& c = GetParam();
    // The source holds no more colours than the expected map, so reducing it loses nothing and the
    // pixels can be compared exactly.
    const std::vector<fw::PaletteEntry> colours = c.mapLength == 2
        ? std::vector<fw::PaletteEntry>{{0, 0, 0}, {255, 255, 255}}
        : std::vector<fw::PaletteEntry>{{255, 0, 0}, {0, 200, 0}, {0, 0, 255}, {40, 40, 40}};
    // A row of 37 pixels is 111 bytes in true colour, not a multiple of four, so row padding
    // copied into the file would shift the later rows and show up as a difference.
    const fw::Dib source = cells(37, 9, colours);
    const Bytes bytes = encode(source, StillFormat::Tga, tga(c.bitsPerSample, c.samples, c.compressed));
    const TgaFile f = readTga(bytes);
    ASSERT_TRUE(f.valid) << c.why;
    EXPECT_EQ(f.imageType, c.imageType) << c.why;
    EXPECT_EQ(f.pixelBits, c.pixelBits) << c.why;
    EXPECT_EQ(f.colorMapType, c.mapLength > 0 ? 1 : 0) << c.why;
    if (c.mapLength > 0) {
        EXPECT_EQ(f.mapLength, c.mapLength) << c.why;
    }
    EXPECT_EQ(f.descriptor & 0x20, 0) << "rows are stored from the bottom";
    EXPECT_TRUE(f.footer) << c.why;
    // Catches stray bytes between pixels and footer, which the decoded picture alone would not
    // reveal.
    EXPECT_EQ(f.pixelBytesEnd + 26, bytes.size()) << "pixel data ends where the footer starts; " << c.why;
    EXPECT_EQ(maxDifference(f.picture, toRgb(source)), 0) << c.why;
}

// Monochrome keeps one byte per pixel with a two-entry map, and its image type is 1 whether or not
// compression is asked for.
INSTANTIATE_TEST_SUITE_P(Options, TgaLayout,
    testing::Values(TgaCase{8, 3, false, 2, 24, 0, "true colour, plain"},
                    TgaCase{8, 3, true, 10, 24, 0, "true colour, run-length"},
                    TgaCase{8, 1, false, 1, 8, 4, "256 colours, plain, map of the colours used"},
                    TgaCase{8, 1, true, 9, 8, 4, "256 colours, run-length"},
                    TgaCase{1, 1, false, 1, 8, 2, "monochrome: a black-and-white map"},
                    TgaCase{1, 1, true, 1, 8, 2, "monochrome stays plain with compression ticked"}));

TEST(TgaWriter, MonochromeMapIsBlackThenWhite)
{
    // The ramp has far more than two colours, so the map cannot simply mirror the source. Pixels
    // are not compared, because this reduction is lossy.
    const TgaFile f = readTga(encode(gradient(20, 10), StillFormat::Tga, tga(1, 1, true)));
    ASSERT_TRUE(f.valid);
    ASSERT_EQ(f.map.size(), 2u);
    EXPECT_EQ(f.map[0], (fw::PaletteEntry{0, 0, 0}));
    EXPECT_EQ(f.map[1], (fw::PaletteEntry{255, 255, 255}));
}

TEST(TgaWriter, RunLengthShrinksFlatPicturesAndKeepsNoisyOnesExact)
{
    const fw::Dib flat = cells(300, 20, {{10, 20, 30}});
    // The plain pixels take 300 * 20 * 3 = 18000 bytes, a twentieth of which is 900. A run of up
    // to 128 pixels takes 4 bytes, so even with three runs to a row the packed pixels need about
    // 240.
    EXPECT_LT(encode(flat, StillFormat::Tga, tga(8, 3, true)).size(),
              encode(flat, StillFormat::Tga, tga(8, 3, false)).size() / 20);
    // Red changes at most steps along a row, which gives the encoder long stretches without runs.
    const fw::Dib noisy = gradient(300, 7);
    const TgaFile f = readTga(encode(noisy, StillFormat::Tga, tga(8, 3, true)));
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(maxDifference(f.picture, toRgb(noisy)), 0);
}

struct RleCase {
    std::vector<int> pixels;
    Bytes packets;
    const char* why;
};

class TgaRle : public testing::TestWithParam<RleCase> {};

TEST_P(TgaRle, PacketsAreTheShortestObviousOnes)
{
    const RleCase& c = GetParam();
    // Narrows each value to a byte, so the pixel values in a case must stay within 0 to 255.
    Bytes pixels(c.pixels.begin(), c.pixels.end());
    fw::MemorySink sink;
    // One byte per pixel keeps the expected packets short enough to write out by hand.
    fw::stills::encodeTgaRle(pixels.data(), static_cast<int>(pixels.size()), 1, sink);
    EXPECT_EQ(sink.bytes(), c.packets) << c.why;
}

std::vector<int> repeat(int value, int count) { return std::vector<int>(static_cast<std::size_t>(count), value); }

Bytes rawPacketOf(int count)
{
    // The count must be 1 to 128. The header for 128 is 0x7F, and one more would set the top bit
    // and turn the packet into a run. The pixels are 0, 1, 2 and so on, matching the start of
    // ascending.
    Bytes b{static_cast<std::uint8_t>(count - 1)};
    for (int i = 0; i < count; ++i)
        b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

std::vector<int> ascending(int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(i);
    return v;
}

// For 130 equal pixels 0xFF covers 128 and 0x81 the remaining 2. For 1, 2, 3, 3, 3 the raw packet
// 0x01 takes two pixels and the run 0x82 takes three.
INSTANTIATE_TEST_SUITE_P(Rows, TgaRle,
    testing::Values(RleCase{{7}, {0x00, 7}, "a lone pixel is a raw packet of one"},
                    RleCase{{7, 7}, {0x81, 7}, "two equal pixels make a run"},
                    RleCase{{1, 2, 3, 3, 3}, {0x01, 1, 2, 0x82, 3}, "raw packet stops where a run starts"},
                    RleCase{repeat(5, 130), {0xFF, 5, 0x81, 5}, "runs split at 128"},
                    RleCase{ascending(129), [] {
                                Bytes b = rawPacketOf(128);
                                // The 129th pixel, of value 128, no longer fits the full packet
                                // and gets a raw packet of one.
                                b.push_back(0x00);
                                b.push_back(128);
                                return b;
                            }(), "raw packets split at 128"}));

} // namespace
