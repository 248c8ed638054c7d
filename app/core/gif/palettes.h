#pragma once

#include "core/base/dib.h"

#include <span>

// The fixed palettes of the colour reduction, in index order. The quantized palette is not here:
// it depends on the picture (see octree_quantizer.h).
namespace fw::gif {

// 216 entries: index 36·r + 6·g + b holds (51·r, 51·g, 51·b) for r, g, b = 0 … 5.
std::span<const PaletteEntry> WebPalette();
// 256 entries: index i holds (i, i, i).
std::span<const PaletteEntry> GrayPalette();
// Black, dark grey, light grey, white.
std::span<const PaletteEntry> FourGrayPalette();
// Black, white.
std::span<const PaletteEntry> BlackWhitePalette();
// The 20 reserved colours of a classic 256-colour Windows display (the stock default palette).
std::span<const PaletteEntry> StaticPalette();
// 256 entries: the 20 static colours around a 6×6×6 cube and a grey ramp.
std::span<const PaletteEntry> HalftonePalette();

} // namespace fw::gif
