/*
 * Checks the LZW code streams for GIF image data in three ways: by decoding them back to the same
 * indexes, by comparing them byte for byte with a plain reference parse, and by reading the image
 * data of a saved one-frame file. Pictures come from fixed formulas or a seeded Lcg, so a failure
 * repeats from run to run. The round trip and reference tests hand an IndexView straight to
 * LzwCodeStream, while imageDataOf goes through TGIFImage and SaveToMemory to reach the length
 * bytes and terminator that the bare stream does not hold.
 */
#include "core/gif/lzw_encoder.h"

#include "gif_test_util.h"
#include "support/gif_blocks.h"
#include "support/lzw_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace fw::gif {
namespace {

using testing::Lcg;

enum class Pattern { Noise, Solid, Stripes };

// One round trip. minCodeSize also sets the range of the pixels, 0 to (1 << minCodeSize) - 1, and
// why is printed when a check fails.
struct LzwCase {
    int width;
    int height;
    int minCodeSize;
    Pattern pattern;
    int minClears; // clear codes the stream must hold at least (the leading one counts)
    const char* why;
};

// Fills the picture as one flat run of pixels, so stripes carry on from one row into the next.
// Indexes must stay below 1 << minCodeSize, because that value is the clear code.
std::vector<std::uint8_t> makeIndexes(const LzwCase& c)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    Lcg rng(7);
    const int colors = 1 << c.minCodeSize;
    for (std::size_t i = 0; i < out.size(); ++i) {
        switch (c.pattern) {
        case Pattern::Noise:
            out[i] = static_cast<std::uint8_t>(rng.below(colors));
            break;
        case Pattern::Solid:
            out[i] = static_cast<std::uint8_t>(colors - 1);
            break;
        case Pattern::Stripes:
            // Three pixels per colour, then round again: with code size 8, pixel 767 gets 255 and
            // pixel 768 gets 0.
            out[i] = static_cast<std::uint8_t>((i / 3) % static_cast<std::size_t>(colors));
            break;
        }
    }
    return out;
}

class LzwRoundTrip : public ::testing::TestWithParam<LzwCase> {};

TEST_P(LzwRoundTrip, DecodesToSameIndexes)
{
    const LzwCase& c = GetParam();
    const auto indexes = makeIndexes(c);
    const IndexView view{indexes.data(), c.width, c.height, c.width};
    int clears = 0;
    const auto decoded = testsupport::LzwDecode(LzwCodeStream(view, c.minCodeSize), c.minCodeSize, &clears);
    ASSERT_TRUE(decoded.has_value()) << c.why;
    // The stride equals the width here, so the decoded pixels can be compared with the flat vector
    // directly.
    EXPECT_EQ(*decoded, indexes) << c.why;
    EXPECT_GE(clears, c.minClears) << c.why;
}

// minClears follows from how fast the table fills. With code size 8 there are 3838 codes from 258
// to 4095, so the 771 pixels of the 257 by 3 case cannot use them up, while 16384 noise pixels, at
// little more than one per code, do so several times. In one colour the codes cover 1, 2, 3 and so
// on pixels, so about 1414 codes cover the million and the leading clear is enough.
INSTANTIATE_TEST_SUITE_P(Sizes, LzwRoundTrip,
    ::testing::Values(LzwCase{1, 1, 2, Pattern::Noise, 1, "one pixel"},
        LzwCase{255, 3, 8, Pattern::Noise, 1, "row just under a sub-block"},
        LzwCase{256, 3, 8, Pattern::Noise, 1, "row of exactly 256"},
        LzwCase{257, 3, 8, Pattern::Noise, 1, "odd width past 256"},
        LzwCase{128, 128, 8, Pattern::Noise, 3, "noise fills the table to 4095 and clears"},
        LzwCase{400, 300, 8, Pattern::Stripes, 2, "long strings: every width up to 12 bits, then clears"},
        LzwCase{1000, 1000, 8, Pattern::Solid, 1, "one colour: strings grow by one pixel each"},
        LzwCase{256, 128, 2, Pattern::Noise, 2, "code size 2"},
        LzwCase{256, 128, 3, Pattern::Noise, 2, "code size 3"},
        LzwCase{256, 128, 4, Pattern::Noise, 2, "code size 4"},
        LzwCase{256, 128, 5, Pattern::Noise, 2, "code size 5"},
        LzwCase{256, 128, 6, Pattern::Noise, 2, "code size 6"},
        LzwCase{256, 128, 7, Pattern::Noise, 2, "code size 7"},
        LzwCase{97, 61, 8, Pattern::Stripes, 1, "odd sizes"}));

// The greedy parse one pixel at a time with a plain map, the widths and clears of the format:
// what the encoder's shortcuts must give bit for bit.
std::vector<std::uint8_t> referenceCodeStream(const IndexView& pixels, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    std::vector<std::uint8_t> out;
    std::uint64_t bits = 0;
    int count = 0;
    int width = minCodeSize + 1;
    int nextFree = clearCode + 2;
    std::map<std::pair<int, int>, int> table;
    // Appends a code above the bits still waiting, low bit first, and moves out whole bytes. At
    // most 7 bits wait between calls, so a 12-bit code always fits.
    const auto put = [&](int code) {
        bits |= static_cast<std::uint64_t>(code) << count;
        count += width;
        for (; count >= 8; count -= 8, bits >>= 8)
            out.push_back(static_cast<std::uint8_t>(bits));
        // The width changes only after the code is written, and before the caller adds its new
        // entry. With nextFree at 512 the current code still takes 9 bits; entry 512 is added next
        // and may be the following code, which needs 10. Testing after the addition would widen
        // one code too early.
        if (code == clearCode)
            width = minCodeSize + 1;
        else if (nextFree > (1 << width) - 1 && width < 12)
            ++width;
    };
    put(clearCode);
    // -1 means no string has been started, so a view without pixels gives just the clear and end
    // codes.
    int prefix = -1;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const int c = pixels.row(y)[x];
            if (prefix < 0) {
                prefix = c;
                continue;
            }
            // Grows the string while it is known. Three pixels of 5 with code size 8 give 256, 5,
            // 258, 257: the second pixel stores {5, 5} as 258 and the third finds it.
            if (const auto found = table.find({prefix, c}); found != table.end()) {
                prefix = found->second;
                continue;
            }
            put(prefix);
            // At the limit the new pair is not stored. The clear goes out in the width then in
            // force, and table and numbering start over together, since old codes mean nothing to
            // a decoder after a clear.
            if (nextFree >= TLZWEncoder::kClearAt) {
                put(clearCode);
                table.clear();
                nextFree = clearCode + 2;
            } else {
                table[{prefix, c}] = nextFree++;
            }
            // The pixel that broke the match is not yet written, so it begins the next string.
            prefix = c;
        }
    if (prefix >= 0)
        put(prefix);
    put(clearCode + 1);
    // The last partial byte is padded with zero bits at the top.
    if (count > 0)
        out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

TEST(LzwEncoder, RunsGiveTheCodesOfThePlainParse)
{
    struct Case {
        const char* why;
        int width, height, minCodeSize;
        // Called in row order with one shared rng, so the noise depends on the order of the calls.
        std::function<int(int x, int y, Lcg& rng)> pixel;
    };
    const std::vector<Case> cases = {
        {"one colour for several clears", 700, 700, 8, [](int, int, Lcg&) { return 5; }},
        {"runs of every length up to 300", 997, 211, 8,
         [](int x, int y, Lcg&) { return ((x + y * 997) / (1 + (x + y) % 300)) % 7; }},
        {"runs across rows", 13, 400, 4, [](int x, int y, Lcg&) { return ((y * 13 + x) / 37) % 16; }},
        {"noise with runs", 640, 480, 8,
         [](int x, int, Lcg& rng) { return x % 64 < 40 ? 200 : static_cast<int>(rng.below(256)); }},
        {"two colours, code size 2", 301, 97, 2, [](int x, int y, Lcg& rng) { return (x / 5 + y) % 3 == 0 ? rng.below(4) : 1; }},
        {"alternating runs of two colours", 1000, 50, 3, [](int x, int, Lcg&) { return (x / 9) % 2 ? 7 : 0; }},
        {"noise, where runs are not followed", 300, 200, 8, [](int, int, Lcg& rng) { return rng.below(256); }},
        {"noise with a flat band", 300, 200, 8, [](int, int y, Lcg& rng) { return y % 50 < 10 ? 3 : rng.below(256); }},
    };
    for (const Case& c : cases) {
        // A view into wider rows: the bytes beside it must not join a run.
        const int stride = c.width + 3;
        // The three padding bytes per row are 0, also a valid pixel. In "runs across rows" the
        // first 37 pixels are 0 too, so a run read past the end of the first row would come out
        // too long and change the codes.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride * c.height), 0);
        Lcg rng(11);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                buffer[static_cast<std::size_t>(y * stride + x)] = static_cast<std::uint8_t>(c.pixel(x, y, rng));
        const IndexView view{buffer.data(), c.width, c.height, stride};
        // Equality with the reference fixes each code and clear; the decode below confirms that an
        // independent reader gets the full number of pixels.
        EXPECT_EQ(LzwCodeStream(view, c.minCodeSize), referenceCodeStream(view, c.minCodeSize)) << c.why;
        const auto decoded = testsupport::LzwDecode(LzwCodeStream(view, c.minCodeSize), c.minCodeSize);
        ASSERT_TRUE(decoded.has_value()) << c.why;
        EXPECT_EQ(decoded->size(), static_cast<std::size_t>(c.width * c.height)) << c.why;
    }
}

TEST(LzwEncoder, StridedViewReadsOnlyTheRectangle)
{
    // A cropped frame is a view into a wider buffer: the bytes beside it must not leak in.
    std::vector<std::uint8_t> buffer(10 * 4, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 5; ++x)
            buffer[static_cast<std::size_t>(y * 10 + x)] = static_cast<std::uint8_t>(x + y);
    // Starts at column 2 and steps 10 bytes per row. The filler 3 is itself a valid index, so a
    // leak shows up as wrong pixels, not as a bad code.
    const IndexView view{buffer.data() + 2, 3, 4, 10};
    const auto decoded = testsupport::LzwDecode(LzwCodeStream(view, 3), 3);
    ASSERT_TRUE(decoded.has_value());
    const std::vector<std::uint8_t> expected{2, 3, 4, 3, 4, 5, 4, 5, 6, 5, 6, 7};
    EXPECT_EQ(*decoded, expected);
}

// Saves the indexes as a single frame and returns its image data, from the minimum code size byte
// through the zero terminator. The palette colours play no part; only tableSize matters, as it
// decides the code size. On a parse failure the result is empty and subBlocks is left alone.
std::vector<std::uint8_t> imageDataOf(int width, const std::vector<std::uint8_t>& indexes, int tableSize,
    std::vector<int>* subBlocks)
{
    TGIFImage image;
    std::vector<PaletteEntry> palette(static_cast<std::size_t>(tableSize));
    const int height = static_cast<int>(indexes.size()) / width;
    EXPECT_TRUE(image.AppendFrame(testing::IndexedDib(width, height, palette, [&](int x, int y) {
        return indexes[static_cast<std::size_t>(y * width + x)];
    })).ok());
    const auto bytes = testing::SaveToMemory(image);
    const auto parsed = testsupport::ParseGif(bytes);
    EXPECT_TRUE(parsed.has_value());
    if (!parsed)
        return {};
    if (subBlocks)
        *subBlocks = parsed->images.at(0).subBlockSizes;
    // Minimum code size byte through the terminator: the image data as written.
    const std::size_t tableBytes = 3u << TGIFColorMap::BitsFor(tableSize);
    // Skips the 6-byte signature, 7-byte screen descriptor, 10-byte image descriptor and one
    // colour table, 6 bytes for two colours. This holds only for one frame without extension
    // blocks; the byte cut from the end is the file trailer.
    const std::size_t start = 6 + 7 + 10 + tableBytes;
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end() - 1);
}

TEST(LzwEncoder, OnePixelWithTwoColourTable)
{
    // Code size 2 (a 1-bit table is raised to 2), then 3-bit codes clear 4, pixel 0, end 5
    // packed from the low bit: 0x44 0x01.
    const std::vector<std::uint8_t> expected{0x02, 0x02, 0x44, 0x01, 0x00};
    EXPECT_EQ(imageDataOf(1, {0}, 2, nullptr), expected);
}

TEST(LzwEncoder, SubBlocksSplitAt255Bytes)
{
    // Noise whose code stream is exactly 255 bytes fills one sub-block, and the terminator
    // follows directly; one more byte starts a second block of 1.
    bool found255 = false;
    bool found256 = false;
    // Searches for widths that give the two sizes. Without repeated pairs, 224 pixels make 226
    // codes of 9 bits, 2034 bits or 255 bytes, and 225 pixels make 256; repeats move this to wider
    // rows.
    for (int width = 150; width < 300 && !(found255 && found256); ++width) {
        // The same seed each time makes every row the previous one plus a pixel, so the stream
        // grows in small steps.
        Lcg rng(3);
        std::vector<std::uint8_t> noise(static_cast<std::size_t>(width));
        for (auto& v : noise)
            v = static_cast<std::uint8_t>(rng.below(256));
        const IndexView view{noise.data(), width, 1, width};
        const std::size_t size = LzwCodeStream(view, 8).size();
        if (size != 255 && size != 256)
            continue;
        std::vector<int> blocks;
        const auto data = imageDataOf(width, noise, 256, &blocks);
        if (size == 255) {
            found255 = true;
            EXPECT_EQ(blocks, std::vector<int>({255}));
            // Code size byte, length byte, 255 data bytes, terminator.
            ASSERT_EQ(data.size(), 1u + 1 + 255 + 1);
            EXPECT_EQ(data[1], 255);
            EXPECT_EQ(data.back(), 0);
        } else {
            found256 = true;
            EXPECT_EQ(blocks, std::vector<int>({255, 1}));
        }
    }
    // Without this the test would pass when no width hit either size.
    EXPECT_TRUE(found255 && found256);
}

} // namespace
} // namespace fw::gif
