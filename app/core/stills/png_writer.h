#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// PNG through libpng: colour type 3 (palette), 8-bit indices, a PLTE of the colours in use,
// whatever the bits-per-sample parameters say; colour type 2 (8-bit RGB, every pixel as it is)
// when pngTrueColor asks for it.
Status writePng(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
