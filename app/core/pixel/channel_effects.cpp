// The effects that map each pixel on its own: gray, invert, noise, brighten and the colour
// filters. Per-channel maps go through 256-entry tables built once per call.
#include "core/pixel/effect_pixels.h"
#include "core/pixel/image_effects.h"

#include <algorithm>

namespace fw::pixel {
namespace {

using detail::colourPixelBytes;
using Table = std::array<std::uint8_t, 256>;

// Runs fn(pixel) over every pixel in memory order.
template <typename Fn>
void forEachPixel(Dib& picture, int pixelBytes, Fn fn)
{
    const auto pb = static_cast<std::size_t>(pixelBytes);
    // Counts pixel bytes only, so any padding at the end of a row is not passed to fn.
    const std::size_t bytes = static_cast<std::size_t>(picture.width()) * pb;
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.memoryRow(y);
        for (std::size_t i = 0; i < bytes; i += pb)
            fn(row + i);
    }
}

// The tables come in the byte order of a pixel, blue first, so swapping two arguments swaps two
// channels.
void applyTables(Dib& picture, const Table& blue, const Table& green, const Table& red)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    forEachPixel(picture, pixelBytes, [&](std::uint8_t* p) {
        p[0] = blue[p[0]];
        p[1] = green[p[1]];
        p[2] = red[p[2]];
    });
}

} // namespace

// The position in kEffectNames is used as the enum value, so the names and the enumerators must
// keep the same order. The match is exact, including case.
std::optional<Effect> EffectFromName(std::string_view caption)
{
    for (std::size_t i = 0; i < kEffectNames.size(); ++i) {
        if (kEffectNames[i] == caption)
            return static_cast<Effect>(i);
    }
    return std::nullopt;
}

// Entries 1 to 254 are one below their index, while the ends stay fixed: 0 and 1 both give 0, 254
// gives 253 and 255 gives 255, so 254 never comes out.
std::uint8_t grayRampEntry(int k)
{
    if (k <= 0)
        return 0;
    if (k >= 255)
        return 255;
    return static_cast<std::uint8_t>(k - 1);
}

void applyGrayScalePreview(Dib& picture)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    // T(v) = v × 22102 >> 16 tops out at 85, so the sum of three is a palette index.
    Table third{};
    Table ramp{};
    for (int v = 0; v < 256; ++v) {
        // Each channel is truncated before the sum, so gray can darken slightly: 100 gives 33
        // three times, the sum 99 is looked up in ramp, and the result is 98.
        third[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>((v * 22102) >> 16);
        ramp[static_cast<std::size_t>(v)] = grayRampEntry(v);
    }
    forEachPixel(picture, pixelBytes, [&](std::uint8_t* p) {
        const std::uint8_t g = ramp[static_cast<std::size_t>(third[p[0]] + third[p[1]] + third[p[2]])];
        p[0] = g;
        p[1] = g;
        p[2] = g;
    });
}

void applyGrayScaleOutput(Dib& picture)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    forEachPixel(picture, pixelBytes, [](std::uint8_t* p) {
        // The weights add up to 100, so white stays 255 and no clamp is needed. The bytes lie in
        // B, G, R order, which is why p[2] takes the red weight; pure red gives 5355 / 100 = 53.
        const auto g = static_cast<std::uint8_t>((21 * p[2] + 71 * p[1] + 8 * p[0]) / 100);
        p[0] = g;
        p[1] = g;
        p[2] = g;
    });
}

// Works on bytes rather than pixels, so in a 32-bit picture the fourth byte is inverted along with
// the colours.
void applyInvertPreview(Dib& picture)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    const std::size_t bytes = static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(pixelBytes);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.memoryRow(y);
        for (std::size_t i = 0; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>(255 - row[i]);
    }
}

void applyInvertOutput(Dib& picture)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    const std::size_t bytes = static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(pixelBytes);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.memoryRow(y);
        // Unlike the preview form, this asks isColourByte about each position and writes back the
        // bytes it turns down unchanged.
        for (std::size_t i = 0; i < bytes; ++i)
            row[i] = detail::isColourByte(i, pixelBytes) ? static_cast<std::uint8_t>(255 - row[i]) : row[i];
    }
}

void applyNoise(Dib& picture, NoiseSource& noise)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    // value + d lies in −25 … 279; the table is indexed from −25 and clamps.
    std::array<std::uint8_t, 256 + 50> clamped{};
    for (int i = 0; i < static_cast<int>(clamped.size()); ++i)
        clamped[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(i - 25, 0, 255));
    forEachPixel(picture, pixelBytes, [&](std::uint8_t* p) {
        // One d for all three channels keeps the noise free of colour; r − 25 + 25 is the index.
        const auto r = static_cast<std::size_t>(noise.next(50));
        p[0] = clamped[p[0] + r];
        p[1] = clamped[p[1] + r];
        p[2] = clamped[p[2] + r];
    });
}

void applyBrighten(Dib& picture)
{
    // The screen blend of the picture with itself: 255 − (255 − v)² / 256.
    Table screen{};
    // The shift truncates the square, so black becomes 1 (65025 >> 8 is 254), 128 becomes 192 and
    // 255 stays 255.
    for (int v = 0; v < 256; ++v)
        screen[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(255 - (((255 - v) * (255 - v)) >> 8));
    applyTables(picture, screen, screen, screen);
}

// Builds a straight line in 16.16 fixed point. A positive amount raises the dark end and a
// negative one lowers the bright end; 0 maps each k to itself, and -255 gives zero throughout.
std::array<std::uint8_t, 256> makeRamp(int amount)
{
    amount = std::clamp(amount, -255, 255);
    const std::int64_t start = amount >= 0 ? amount : 0;
    // At -255 the step is 65536 / 255 = 257, and 255 × 257 = 65535 still shifts down to 0, so even
    // the top entry is black.
    const std::int64_t step = (static_cast<std::int64_t>(amount >= 0 ? 256 - amount : 256 + amount) * 65536) / 255;
    Table ramp{};
    for (int k = 0; k < 256; ++k) {
        // Amount 1 would reach 256 at the top entry (step 65536 exactly); a byte stops at 255.
        const std::int64_t v = (start * 65536 + k * step) >> 16;
        ramp[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::min<std::int64_t>(v, 255));
    }
    return ramp;
}

// Keeps one channel by leaving its amount at 0, the identity ramp, and blanks the other two with
// -255. An effect that is not one of the three colours leaves the picture untouched.
void applyChannelFilter(Dib& picture, Effect effect)
{
    int red = 0, green = 0, blue = 0;
    switch (effect) {
    case Effect::Red:
        green = blue = -255;
        break;
    case Effect::Green:
        red = blue = -255;
        break;
    case Effect::Blue:
        red = green = -255;
        break;
    default:
        return;
    }
    applyTables(picture, makeRamp(blue), makeRamp(green), makeRamp(red));
}

} // namespace fw::pixel
