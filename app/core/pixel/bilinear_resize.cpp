/*
 * Scales a picture by blending four source pixels into each destination pixel in fixed point.
 * BilinearResize checks depths and sizes and picks a function for the depth, which hands
 * resizeRows a small function that writes one pixel. resizeRows builds the column table once,
 * finds two source rows and their weights for each destination row, and joins both into the four
 * weights that blend uses. The checks must come first, because the steps divide by the
 * destination's sides and are computed in 32 bits.
 */
#include "core/pixel/bilinear_resize.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fw::pixel {
namespace {

// 32767 × 65536 is 2147418112, which still fits a signed 32-bit int; one more pixel would make it
// 2^31.
constexpr int kMaxSide = 32768;

// Weights of one destination column, shared by every row.
struct Column {
    std::uint32_t left;  // byte offset of source column k
    std::uint32_t right; // byte offset of column k + 1 (k itself in a one-pixel-wide source)
    std::uint32_t fx;
};

std::vector<Column> makeColumns(int sw, int dw, int bytesPerPixel)
{
    // From 4 to 8 columns the step is 3 × 65536 / 8 = 24576, so the last column samples at 7 ×
    // 24576 = 172032: source column 2 with fraction 40960.
    const std::int32_t xStep = static_cast<std::int32_t>((sw - 1) * 65536) / dw;
    std::vector<Column> columns(static_cast<std::size_t>(dw));
    for (int i = 0; i < dw; ++i) {
        // The product cannot exceed (sw - 1) × 65536, so it fits 32 bits, and k + 1 is a valid
        // column unless the source has just one.
        const std::uint32_t sx = static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(xStep);
        const std::uint32_t k = sx >> 16;
        const std::uint32_t k1 = k + 1 < static_cast<std::uint32_t>(sw) ? k + 1 : k;
        columns[static_cast<std::size_t>(i)] = Column{k * static_cast<std::uint32_t>(bytesPerPixel),
            k1 * static_cast<std::uint32_t>(bytesPerPixel), sx & 65535u};
    }
    return columns;
}

struct Weights {
    std::uint32_t tl, tr, bl, br;
};

// Splits each row weight between the left and right columns. The left share is what remains after
// the truncated right share, so each pair still adds up to its row weight exactly: 32768 with fx
// 16384 gives 8192 right and 24576 left.
inline Weights weightsFor(std::uint32_t wTop, std::uint32_t wBottom, std::uint32_t fx)
{
    // The largest product, 65536 × 65535, is just below 2^32, so unsigned 32-bit arithmetic is
    // enough here but signed would not be.
    const std::uint32_t tr = (wTop * fx) >> 16;
    const std::uint32_t br = (wBottom * fx) >> 16;
    return Weights{wTop - tr, tr, wBottom - br, br};
}

// Since the four weights sum to 65537, a flat area keeps its value: 255 × 65537 = 16711935, which
// shifts down to 255 and needs no clamp.
inline std::uint32_t blend(const Weights& w, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return (w.tl * a + w.tr * b + w.bl * c + w.br * d) >> 16;
}

// Walks the destination rows in memory order with the two source rows fetched once per row;
// pixel(out, row0, row1, column, weights) writes one destination pixel.
template <typename PixelFn>
void resizeRows(const Dib& source, Dib& destination, int bytesPerPixel, PixelFn pixel)
{
    const int sh = source.height();
    const int dw = destination.width();
    const int dh = destination.height();
    const std::vector<Column> columns = makeColumns(source.width(), dw, bytesPerPixel);
    const std::int32_t yStep = static_cast<std::int32_t>((sh - 1) * 65536) / dh;
    for (int j = 0; j < dh; ++j) {
        const std::uint32_t sy = static_cast<std::uint32_t>(j) * static_cast<std::uint32_t>(yStep);
        const int r0 = static_cast<int>(sy >> 16);
        const int r1 = r0 + 1 < sh ? r0 + 1 : r0;
        const std::uint32_t fy = sy & 65535u;
        const std::uint32_t wTop = 65536u - fy;
        // Even at fy 0 the lower row has a weight of 1, which adds at most 255 to a sum where one
        // output level is 65536.
        const std::uint32_t wBottom = fy + 1u;
        const std::uint8_t* row0 = source.memoryRow(r0);
        const std::uint8_t* row1 = source.memoryRow(r1);
        std::uint8_t* out = destination.memoryRow(j);
        for (int i = 0; i < dw; ++i) {
            const Column& c = columns[static_cast<std::size_t>(i)];
            pixel(out + static_cast<std::size_t>(i) * static_cast<std::size_t>(bytesPerPixel), row0, row1, c,
                weightsFor(wTop, wBottom, c.fx));
        }
    }
}

void resizeColour(const Dib& source, Dib& destination, int bytesPerPixel)
{
    resizeRows(source, destination, bytesPerPixel,
        [](std::uint8_t* out, const std::uint8_t* row0, const std::uint8_t* row1, const Column& c, const Weights& w) {
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                out[ch] = static_cast<std::uint8_t>(
                    blend(w, row0[c.left + ch], row0[c.right + ch], row1[c.left + ch], row1[c.right + ch]));
            }
        });
}

// Interpolates the index bytes themselves and then copies the palette, so an output index may be
// one that no source pixel used: 10 and 20 can blend to 15.
void resizeIndexed(const Dib& source, Dib& destination)
{
    resizeRows(source, destination, 1,
        [](std::uint8_t* out, const std::uint8_t* row0, const std::uint8_t* row1, const Column& c, const Weights& w) {
            *out = static_cast<std::uint8_t>(blend(w, row0[c.left], row0[c.right], row1[c.left], row1[c.right]));
        });
    destination.palette() = source.palette();
}

// 16-bit pixels are 5-5-5 words (the depth's default layout); each field is widened to 8 bits so
// the interpolation is the same as for the other depths.
void resizeWords(const Dib& source, Dib& destination)
{
    // Repeating a field's top bits at the bottom stretches it over the full byte range: 31 becomes
    // 255 rather than 248, and 16 becomes 132.
    std::array<std::uint32_t, 32> widen{};
    for (std::uint32_t v = 0; v < 32; ++v)
        widen[v] = (v << 3) | (v >> 2);
    resizeRows(source, destination, 2,
        [&widen](std::uint8_t* out, const std::uint8_t* row0, const std::uint8_t* row1, const Column& c,
            const Weights& w) {
            // Assembled byte by byte, low byte first, so neither the alignment of the row nor the
            // byte order of the machine matters.
            const auto word = [](const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); };
            const std::uint32_t a = word(row0 + c.left);
            const std::uint32_t b = word(row0 + c.right);
            const std::uint32_t d = word(row1 + c.left);
            const std::uint32_t e = word(row1 + c.right);
            std::uint32_t packed = 0;
            for (std::uint32_t shift = 0; shift <= 10; shift += 5) {
                const std::uint32_t v = blend(w, widen[(a >> shift) & 31u], widen[(b >> shift) & 31u],
                    widen[(d >> shift) & 31u], widen[(e >> shift) & 31u]);
                // Dropping the low three bits undoes the widening, so a flat field comes back
                // unchanged: 16 became 132, and 132 >> 3 is 16.
                packed |= (v >> 3) << shift;
            }
            out[0] = static_cast<std::uint8_t>(packed & 255u);
            out[1] = static_cast<std::uint8_t>(packed >> 8);
        });
}

} // namespace

Status BilinearResize(const Dib& source, Dib& destination)
{
    const int bpp = source.bitsPerPixel();
    if (destination.bitsPerPixel() != bpp || (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return Status::failure("BilinearResize: source and destination need the same depth of 8, 16, 24 or 32 bits");
    if (source.width() > kMaxSide || source.height() > kMaxSide || destination.width() > kMaxSide
        || destination.height() > kMaxSide)
        return Status::failure("BilinearResize: pictures wider or taller than 32768 pixels are not supported");
    // Tested after depth and size, so an unsuitable pair fails even when one picture is empty.
    if (source.isEmpty() || destination.isEmpty())
        return {};
    switch (bpp) {
    case 32:
        resizeColour(source, destination, 4);
        break;
    case 24:
        resizeColour(source, destination, 3);
        break;
    case 16:
        resizeWords(source, destination);
        break;
    // Only depth 8 arrives here, as the check above has turned away the rest.
    default:
        resizeIndexed(source, destination);
        break;
    }
    return {};
}

} // namespace fw::pixel
