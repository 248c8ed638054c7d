#include "core/gif/color_reduction.h"

#include "core/base/parallel.h"
#include "core/gif/color_lookup.h"
#include "core/gif/dither_engine.h"
#include "core/gif/floyd_steinberg_ditherer.h"
#include "core/gif/octree_quantizer.h"
#include "core/gif/palettes.h"
#include "core/gif/smooth_area_ditherer.h"
#include "core/gif/strip_palette.h"
#include "core/gif/stucki_ditherer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>

namespace fw::gif {

namespace {

constexpr const char* kInvalidDimensions = kInvalidImageDimensionsText;
constexpr const char* kNoMemory = kGifDibAllocationText;

template <typename Engine, TColorLookup Lookup>
void mapPicture(const Dib& picture, Dib& result, Lookup& lookup)
{
    Engine engine(picture.width(), picture.bitsPerPixel() / 8);
    for (int y = 0; y < picture.height(); ++y) {
        engine.mapRow(picture.scanLine(y), result.scanLine(y), lookup);
        engine.nextLine();
    }
}

template <TColorLookup Lookup>
void mapPicture(const Dib& picture, Dib& result, Lookup& lookup, DitherChoice dither)
{
    switch (dither) {
    case DitherChoice::FloydSteinbergDither:
        mapPicture<TFloydSteinbergDitherer>(picture, result, lookup);
        break;
    case DitherChoice::StuckiDither:
        mapPicture<TStuckiDitherer>(picture, result, lookup);
        break;
    case DitherChoice::NoDither:
    default:
        mapPicture<TDitherEngine>(picture, result, lookup);
        break;
    }
}

// The smooth areas of each row steer the dither.
void mapSmoothAreas(const Dib& picture, Dib& result, TSharedColorLookup& lookup)
{
    TSmoothAreaDitherer engine(picture.width(), picture.bitsPerPixel() / 8);
    TSmoothAreas smooth(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        engine.mapRow(picture.scanLine(y), result.scanLine(y), lookup, smooth.row(picture, y));
        engine.nextLine();
    }
}

Result<Dib> copyTo24Bits(const Dib& picture)
{
    if (picture.bitsPerPixel() == 24)
        return picture;
    Dib copy;
    if (!copy.resize(picture.width(), picture.height(), 24))
        return Result<Dib>::failure(kNoMemory);
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* s = picture.scanLine(y);
        std::uint8_t* d = copy.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, s += 4, d += 3)
            std::memcpy(d, s, 3);
    }
    return copy;
}

Result<Dib> mapOnto(const Dib& picture, std::span<const PaletteEntry> palette, PaletteMode mode, DitherChoice dither);

Result<Dib> convert(const Dib& picture, PaletteMode mode, DitherChoice dither, int quantizeBits)
{
    if (mode == PaletteMode::NoReduction)
        return copyTo24Bits(picture);

    std::vector<PaletteEntry> quantized;
    std::span<const PaletteEntry> palette;
    switch (mode) {
    case PaletteMode::QuantizedPalette:
        quantized = TColorQuantizer::paletteOf(picture, quantizeBits);
        palette = quantized;
        break;
    case PaletteMode::HalftonePalette:
        palette = HalftonePalette();
        break;
    case PaletteMode::WebPalette:
        palette = WebPalette();
        break;
    case PaletteMode::GrayPalette:
        palette = GrayPalette();
        break;
    case PaletteMode::StaticPalette:
        palette = StaticPalette();
        break;
    case PaletteMode::FourGrayPalette:
        palette = FourGrayPalette();
        break;
    case PaletteMode::BlackWhitePalette:
    default:
        palette = BlackWhitePalette();
        break;
    }
    return mapOnto(picture, palette, mode, dither);
}

// The indexed result over palette, with the mode's lookup (the palette search for every mode
// without a formula).
Result<Dib> mapOnto(const Dib& picture, std::span<const PaletteEntry> palette, PaletteMode mode, DitherChoice dither)
{
    if (palette.size() > 256)
        palette = palette.first(256);
    if (palette.empty())
        return Dib();

    Dib result;
    if (!result.resize(picture.width(), picture.height(), 8))
        return Result<Dib>::failure(kNoMemory);
    std::copy(palette.begin(), palette.end(), result.palette().begin()); // the rest stays black

    switch (mode) {
    case PaletteMode::WebPalette: {
        TNetscapeColorLookup lookup;
        mapPicture(picture, result, lookup, dither);
        break;
    }
    case PaletteMode::GrayPalette: {
        TGrayScaleLookup lookup;
        mapPicture(picture, result, lookup, dither);
        break;
    }
    case PaletteMode::BlackWhitePalette: {
        TMonochromeLookup lookup;
        mapPicture(picture, result, lookup, dither);
        break;
    }
    default: {
        TFastColorLookup lookup(palette);
        mapPicture(picture, result, lookup, dither);
        break;
    }
    }
    return result;
}

std::optional<Result<Dib>> refused(const Dib& picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return Result<Dib>::failure(kInvalidDimensions);
    if (picture.bitsPerPixel() != 24 && picture.bitsPerPixel() != 32)
        return Result<Dib>::failure(kUnsupportedPictureDepthText);
    return std::nullopt;
}

} // namespace

Result<Dib> ConvertToPalette(const Dib& picture, PaletteMode mode, DitherChoice dither, int quantizeBits)
{
    if (auto failure = refused(picture))
        return *failure;
    try {
        return convert(picture, mode, dither, quantizeBits);
    } catch (const std::bad_alloc&) {
        return Result<Dib>::failure(kNoMemory);
    }
}

Result<Dib> MapToPalette(const Dib& picture, std::span<const PaletteEntry> palette, DitherChoice dither)
{
    if (auto failure = refused(picture))
        return *failure;
    try {
        return mapOnto(picture, palette, PaletteMode::QuantizedPalette, dither);
    } catch (const std::bad_alloc&) {
        return Result<Dib>::failure(kNoMemory);
    }
}

Result<std::vector<PaletteEntry>> ReduceStrip(std::vector<Dib>& frames, bool dither, int maxColors)
{
    maxColors = std::clamp(maxColors, 1, 256);
    std::vector<PaletteEntry> palette = StripPalette(frames, maxColors);
    if (palette.empty())
        palette.push_back({0, 0, 0});
    std::vector<PaletteEntry> table = palette;
    table.resize(static_cast<std::size_t>(maxColors), PaletteEntry{0, 0, 0});
    TSharedColorLookup lookup(palette);
    // Each frame's mapping depends on that frame alone.
    std::atomic<bool> outOfMemory{false};
    ParallelFor(frames.size(), [&](std::size_t i) {
        Dib& frame = frames[i];
        Dib indexed;
        if (!indexed.resize(frame.width(), frame.height(), 8)) {
            outOfMemory = true;
            return;
        }
        indexed.palette() = table;
        if (dither)
            mapSmoothAreas(frame, indexed, lookup);
        else
            mapPicture<TDitherEngine>(frame, indexed, lookup);
        frame = std::move(indexed); // the full-colour frame is no longer needed
    });
    if (outOfMemory)
        return Result<std::vector<PaletteEntry>>::failure(kNoMemory);
    return palette;
}

} // namespace fw::gif
