#pragma once

#include "base/dib.h"
#include "base/result.h"
#include "output/byte_sink.h"
#include "output/writer_params.h"

namespace fw::stills {

// ZSoft PCX version 5: one 8-bit plane, run-length encoded rows, the 256-colour palette at the
// end of the file. Always a palette image, whatever the bits-per-sample parameters say.
Status writePcx(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
