#pragma once

#include "base/dib.h"
#include "base/result.h"

// Turning a 24-bit picture into an indexed one with a 256-entry colour table.
namespace fw::gif {

enum class PaletteMode {
    NoReduction,
    QuantizedPalette,
    HalftonePalette,
    WebPalette,
    GrayPalette,
    StaticPalette,
    FourGrayPalette,
    BlackWhitePalette,
};

enum class DitherChoice { NoDither, FloydSteinbergDither, StuckiDither };

// picture: 24 bits per pixel. The result is 8 bits per pixel with a 256-entry palette (the
// mode's entries first, then black), or a 24-bit copy for NoReduction. Fails with
// "Invalid image dimensions" or "Failed to allocate memory for GIF DIB".
Result<Dib> ConvertToPalette(const Dib& picture, PaletteMode mode, DitherChoice dither, int quantizeBits);

} // namespace fw::gif
