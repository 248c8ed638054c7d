#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

#include <cstdint>
#include <vector>

namespace fw::stills {

// Windows icon file with exactly one image of params.iconSize square pixels at
// params.iconBitCount (4, 8 or 32) bits. The picture is stretched to the icon size without
// keeping its aspect: linearly, or by nearest pixel when it is pure black and white. alpha, when
// given, holds one value per pixel of the picture, top row first; 0 makes the pixel transparent
// (alpha channel at 32 bits, AND mask at every depth).
Status writeIco(const Dib& picture, const std::vector<std::uint8_t>* alpha, const WriterParams& params,
                ByteSink& sink);

// The stretch the icon writer uses (exposed for tests): 24-bit picture and its alpha plane
// (empty for opaque) to a size x size picture and plane; `out` is left empty when its memory
// cannot be had.
void stretchForIcon(const Dib& picture, const std::vector<std::uint8_t>& alpha, int size, bool linear, Dib& out,
                    std::vector<std::uint8_t>& outAlpha);

} // namespace fw::stills
