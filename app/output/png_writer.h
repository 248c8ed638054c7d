#pragma once

#include "base/dib.h"
#include "base/result.h"
#include "output/byte_sink.h"
#include "output/writer_params.h"

namespace fw::stills {

// PNG through libpng: colour type 3 (palette), 8-bit indices, a PLTE of the colours in use.
// Always a palette image, whatever the bits-per-sample parameters say.
Status writePng(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
