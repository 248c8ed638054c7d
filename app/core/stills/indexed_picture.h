#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"
#include "core/base/result.h"

#include <cstdint>

namespace fw::stills {

// A 24-bit picture brought down to a palette for the indexed outputs.
struct IndexedPicture {
    Dib pixels;         // 8 bits per pixel, one index per byte, 256-entry palette
    int colorCount = 0; // entries in use: every index is below it
};

// bitsPerSample 1 gives black and white (2 entries, black first, no dithering); 4 and 8 give an
// optimised palette of at most 16 or 256 of the picture's colours. `check` follows
// gif::ConvertToPalette (a writer hands it its sink's stopCheck).
Result<IndexedPicture> reduceColors(const Dib& picture, int bitsPerSample, const ProgressCheck& check = {});

// Packs one row of byte indices into 1, 4 or 8 bits per pixel, high bits first.
void packIndices(const std::uint8_t* indices, int width, int bits, std::uint8_t* out);

// True when every pixel of the 24-bit picture is pure black or pure white.
bool isBlackAndWhite(const Dib& picture);

} // namespace fw::stills
