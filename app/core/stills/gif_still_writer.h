#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// A single-image GIF written by the program's GIF writer: the picture reduced to an optimised
// palette and stored with its 256-entry colour table. Always a palette image, whatever the
// bits-per-sample parameters say.
Status writeStillGif(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
