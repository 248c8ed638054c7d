#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// TIFF 6.0 through libtiff, one page, little-endian: 24-bit RGB, 4- or 8-bit palette, or 1-bit
// black and white (white = 1), compressed as params.tiffCompression says. JPEG applies to RGB
// only; other depths are then stored uncompressed. While params.exifPresent is on the camera
// make, model and software texts go into their TIFF tags.
Status writeTiff(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
