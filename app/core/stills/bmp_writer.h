#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// Uncompressed Windows bitmap (BITMAPINFOHEADER, bottom-up rows) at 1, 4, 8 or 24 bits per
// pixel as bits per sample x samples per pixel ask.
Status writeBmp(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
