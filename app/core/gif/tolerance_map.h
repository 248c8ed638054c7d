#pragma once

#include "core/gif/gif_image.h"

#include <cstdint>
#include <vector>

// How far a pixel may move from what the screen shows and still count as unchanged, chosen
// pixel by pixel from the picture around it: an error hides among busy neighbours (edges,
// texture, dither) and shows on a flat area, so flat areas keep the base tolerance and busy
// ones get up to kBusyToleranceFactor times it.
namespace fw::gif {

inline constexpr int kBusyToleranceFactor = 3;
// Levels of neighbourhood spread that buy one level of tolerance.
inline constexpr int kSpreadPerLevel = 4;

// The tolerance of every pixel of frame, row by row (frame.Width() × frame.Height()), from the
// spread of its 3 × 3 neighbourhood in table's colours (the largest of the channels' max − min):
// base + spread / kSpreadPerLevel, at most kBusyToleranceFactor × base. Indexes outside the
// table (a transparent index past it) have no colour and take no part in the spread.
void PictureTolerance(const TGIFSubImage& frame, const TGIFColorMap& table, int base, std::vector<std::uint8_t>& out);

} // namespace fw::gif
