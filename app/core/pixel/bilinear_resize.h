#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"

namespace fw::pixel {

// The screen resampler of the preview and the thumbnails: 16.16 fixed-point bilinear, sampling
// at i × (sw − 1) / dw (not centre-aligned) with row weights summing to 65537. Fills destination,
// whose size and depth (8, 16, 24 or 32 bits, the source's) are already set. The fourth byte of a
// 32-bit pixel and the row padding are not written; 16-bit pixels are 5-5-5 with the top bit
// written as 0; an 8-bit destination also takes the source's palette.
//
// An empty destination or source leaves the destination as it is. Fails without touching the
// destination when the depths differ or are not supported, or when a side exceeds 32768 pixels
// (the signed step computation would overflow).
Status BilinearResize(const Dib& source, Dib& destination);

} // namespace fw::pixel
