/*
 * Scales a 24-bit picture to a square icon and appends a one-image icon file to the sink. The path
 * is stretch, colour reduction below 32 bits, then directory, info header, palette, colour rows
 * and mask rows. Both headers hold byte counts, so the strides and sizes are worked out before the
 * first byte goes out. The stretched alpha plane feeds the 32-bit alpha channel, the black
 * painting at lower depths and the mask; an empty plane means opaque throughout.
 */
#include "core/stills/ico_writer.h"

#include "core/stills/indexed_picture.h"

#include <algorithm>

namespace fw::stills {

namespace {

constexpr std::uint32_t kDirectorySize = 6 + 16; // ICONDIR and its one entry
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr int kMaxIconSize = 256;
constexpr std::uint8_t kOpaqueThreshold = 128; // below it a pixel counts as transparent in the mask

// Source coordinate in 16.16 of the centre of target pixel i when n targets cover m sources.
std::int64_t sourcePos(int i, int n, int m)
{
    // The centre of target pixel i lies at (2i + 1) * m / (2n) - 0.5 in source pixels. With n = 2
    // and m = 4, i = 0 gives 65536 - 32768 = 32768, halfway between source pixels 0 and 1.
    const std::int64_t pos = ((2 * std::int64_t{i} + 1) * m * 65536) / (2 * std::int64_t{n}) - 32768;
    // When enlarging, the outer centres fall outside the source: n = 4, m = 2, i = 0 gives -16384,
    // which becomes 0. The clamp keeps the integer part a valid row or column.
    return std::clamp<std::int64_t>(pos, 0, std::int64_t{m - 1} * 65536);
}

// Bilinear mix of a, b (upper pair) and c, d (lower pair). The weights on each axis add up to
// 65536, so v is the result times 2^32 and needs 64 bits.
std::uint8_t blend(int a, int b, int c, int d, std::int64_t fx, std::int64_t fy)
{
    const std::int64_t top = a * (65536 - fx) + b * fx;
    const std::int64_t bottom = c * (65536 - fx) + d * fx;
    const std::int64_t v = top * (65536 - fy) + bottom * fy;
    // Adding half of 2^32 rounds to nearest: 0 and 255 mixed evenly give 127.5, stored as 128.
    // Four equal inputs come back unchanged.
    return static_cast<std::uint8_t>((v + (std::int64_t{1} << 31)) >> 32);
}

// Folds any requested depth into the three that are written: 1 becomes 4, 5 becomes 8, 24 becomes
// 32.
int normalisedBits(int bitCount)
{
    if (bitCount <= 4)
        return 4;
    return bitCount <= 8 ? 8 : 32;
}

} // namespace

// The picture must be non-empty and 24-bit, and alpha either empty or exactly width x height
// values, since neither is checked here.
void stretchForIcon(const Dib& picture, const std::vector<std::uint8_t>& alpha, int size, bool linear, Dib& out,
                    std::vector<std::uint8_t>& outAlpha)
{
    const int w = picture.width();
    const int h = picture.height();
    if (!out.resize(size, size, 24)) {
        out.clear(); // told by the caller
        outAlpha.clear();
        return;
    }
    // An empty source plane stays empty, so the caller can tell opaque from a real plane by
    // emptiness alone.
    outAlpha.assign(alpha.empty() ? 0 : static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 255);
    const auto alphaAt = [&](int x, int y) { return int{alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]}; };
    for (int y = 0; y < size; ++y) {
        std::uint8_t* dst = out.scanLine(y);
        if (!linear) {
            // Integer form of the nearest source row to the target centre. For 100 rows onto 32, y
            // = 0 gives 100 / 64 = 1 and y = 31 gives 6300 / 64 = 98, so the result stays below h.
            const int sy = static_cast<int>((2 * std::int64_t{y} + 1) * h / (2 * std::int64_t{size}));
            const std::uint8_t* src = picture.scanLine(sy);
            for (int x = 0; x < size; ++x) {
                const int sx = static_cast<int>((2 * std::int64_t{x} + 1) * w / (2 * std::int64_t{size}));
                std::copy(src + 3 * sx, src + 3 * sx + 3, dst + 3 * x);
                if (!outAlpha.empty())
                    outAlpha[static_cast<std::size_t>(y * size + x)] = static_cast<std::uint8_t>(alphaAt(sx, sy));
            }
            continue;
        }
        const std::int64_t py = sourcePos(y, size, h);
        const int y0 = static_cast<int>(py >> 16);
        // On the last source row the neighbour is the row itself, which keeps the read in range;
        // the clamp in sourcePos has made the fraction 0 there.
        const int y1 = std::min(y0 + 1, h - 1);
        const std::int64_t fy = py & 0xFFFF;
        const std::uint8_t* r0 = picture.scanLine(y0);
        const std::uint8_t* r1 = picture.scanLine(y1);
        for (int x = 0; x < size; ++x) {
            const std::int64_t px = sourcePos(x, size, w);
            const int x0 = static_cast<int>(px >> 16);
            const int x1 = std::min(x0 + 1, w - 1);
            const std::int64_t fx = px & 0xFFFF;
            for (int c = 0; c < 3; ++c)
                dst[3 * x + c] = blend(r0[3 * x0 + c], r0[3 * x1 + c], r1[3 * x0 + c], r1[3 * x1 + c], fx, fy);
            if (!outAlpha.empty())
                outAlpha[static_cast<std::size_t>(y * size + x)] =
                    blend(alphaAt(x0, y0), alphaAt(x1, y0), alphaAt(x0, y1), alphaAt(x1, y1), fx, fy);
        }
    }
}

Status writeIco(const Dib& picture, const std::vector<std::uint8_t>* alpha, const WriterParams& params,
                ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("ICO: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    const int size = params.iconSize;
    if (size < 1 || size > kMaxIconSize) {
        sink.fail("ICO: the icon size must be 1 to 256 pixels");
        return sink.status();
    }
    const std::size_t pixelCount = static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height());
    const std::vector<std::uint8_t> opaque;
    // A plane whose size does not match the picture is ignored and the icon becomes opaque. The
    // reference may point at the local empty vector, so that must stay in scope.
    const std::vector<std::uint8_t>& sourceAlpha = alpha && alpha->size() == pixelCount ? *alpha : opaque;

    Dib icon;
    std::vector<std::uint8_t> iconAlpha;
    // Linear mixing would put greys between black and white, so a pure black and white picture
    // takes the nearest-pixel path.
    stretchForIcon(picture, sourceAlpha, size, !isBlackAndWhite(picture), icon, iconAlpha);
    if (icon.isEmpty()) {
        sink.fail("ICO: out of memory for the icon");
        return sink.status();
    }
    // Alpha 127 counts as transparent and 128 as opaque. The painting, the palette fix and the
    // mask all use this one test, so they agree on each pixel.
    const auto transparent = [&](int x, int y) {
        return !iconAlpha.empty() && iconAlpha[static_cast<std::size_t>(y * size + x)] < kOpaqueThreshold;
    };

    const int bits = normalisedBits(params.iconBitCount);
    IndexedPicture indexed;
    if (bits != 32) {
        // Transparent pixels must show black in the colour image (the screen shows through the
        // mask there), so they are painted black before the palette is made and their entry is
        // made exactly black afterwards.
        Dib painted = icon;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (transparent(x, y))
                    std::fill_n(painted.scanLine(y) + 3 * x, 3, std::uint8_t{0});
        Result<IndexedPicture> reduced = reduceColors(painted, bits);
        if (!reduced) {
            sink.fail("ICO: " + reduced.error());
            return sink.status();
        }
        indexed = std::move(*reduced);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (transparent(x, y))
                    indexed.pixels.palette()[indexed.pixels.scanLine(y)[x]] = PaletteEntry{};
    }

    // Four bytes for each of 2^bits entries: 64 bytes at 4 bits, 1024 at 8 bits.
    const std::uint32_t paletteBytes = bits == 32 ? 0 : 4u << bits;
    const auto xorStride = static_cast<std::uint32_t>(Dib::strideFor(size, bits));
    const auto andStride = static_cast<std::uint32_t>(Dib::strideFor(size, 1));
    // Both planes have size rows. With strides of 128 and 4 bytes, a 32-pixel icon takes 132 * 32
    // = 4224 bytes, and 4264 with the info header at 32 bits.
    const std::uint32_t imageBytes = (xorStride + andStride) * static_cast<std::uint32_t>(size);
    const std::uint32_t resourceBytes = kInfoHeaderSize + paletteBytes + imageBytes;

    sink.putLe16(0);
    sink.putLe16(1); // icon
    sink.putLe16(1); // one image
    // Width and height are single bytes here, so 256 is stored as 0.
    sink.put8(static_cast<std::uint8_t>(size == kMaxIconSize ? 0 : size));
    sink.put8(static_cast<std::uint8_t>(size == kMaxIconSize ? 0 : size));
    sink.put8(bits == 4 ? 16 : 0);
    sink.put8(0);
    sink.putLe16(1);
    sink.putLe16(static_cast<std::uint32_t>(bits));
    sink.putLe32(resourceBytes);
    // The image data starts right behind the directory, at offset 22.
    sink.putLe32(kDirectorySize);

    sink.putLe32(kInfoHeaderSize);
    sink.putLe32(static_cast<std::uint32_t>(size));
    sink.putLe32(static_cast<std::uint32_t>(2 * size)); // colour image and mask together
    sink.putLe16(1);
    sink.putLe16(static_cast<std::uint32_t>(bits));
    sink.putLe32(0);
    sink.putLe32(imageBytes);
    sink.putLe32(0);
    sink.putLe32(0);
    // Zero colours used means the full 2^bits table, which is what the palette loop below writes.
    sink.putLe32(0);
    sink.putLe32(0);
    if (bits != 32) {
        // reduceColors leaves 256 palette entries, so this stays in range at both depths.
        for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
            const PaletteEntry& c = indexed.pixels.palette()[i];
            const std::uint8_t quad[4] = {c.b, c.g, c.r, 0};
            sink.write(quad, 4);
        }
    }

    // Bytes past the packed pixels are never written, so the row padding keeps these zeros.
    std::vector<std::uint8_t> row(xorStride, 0);
    for (int y = size - 1; y >= 0; --y) {
        if (bits == 32) {
            const std::uint8_t* src = icon.scanLine(y);
            for (int x = 0; x < size; ++x) {
                std::copy(src + 3 * x, src + 3 * x + 3, row.data() + 4 * x);
                // The channel keeps the graded alpha; only the mask applies the threshold.
                row[static_cast<std::size_t>(4 * x + 3)] =
                    iconAlpha.empty() ? 255 : iconAlpha[static_cast<std::size_t>(y * size + x)];
            }
        } else {
            packIndices(indexed.pixels.scanLine(y), size, bits, row.data());
        }
        sink.write(row.data(), row.size());
    }
    std::vector<std::uint8_t> mask(andStride, 0);
    for (int y = size - 1; y >= 0; --y) {
        // Bits are only ORed in below, so the previous row must be cleared first.
        std::fill(mask.begin(), mask.end(), std::uint8_t{0});
        for (int x = 0; x < size; ++x)
            if (transparent(x, y))
                mask[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        sink.write(mask.data(), mask.size());
    }
    return sink.status();
}

} // namespace fw::stills
