#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// ZSoft PCX version 5: one 8-bit plane, run-length encoded rows, the 256-colour palette at the
// end of the file. Always a palette image, whatever the bits-per-sample parameters say.
Status writePcx(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
