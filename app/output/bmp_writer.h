#pragma once

#include "base/dib.h"
#include "base/result.h"
#include "output/byte_sink.h"
#include "output/writer_params.h"

namespace fw::stills {

// Uncompressed Windows bitmap (BITMAPINFOHEADER, bottom-up rows) at 1, 4, 8 or 24 bits per
// pixel as bits per sample x samples per pixel ask.
Status writeBmp(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
