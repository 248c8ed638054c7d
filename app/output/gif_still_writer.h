#pragma once

#include "base/dib.h"
#include "base/result.h"
#include "output/byte_sink.h"
#include "output/writer_params.h"

namespace fw::stills {

// A single-image GIF written by the program's GIF writer: the picture reduced to an optimised
// palette and stored with its 256-entry colour table. Always a palette image, whatever the
// bits-per-sample parameters say.
Status writeStillGif(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
