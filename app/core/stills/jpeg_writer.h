#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// Baseline colour JFIF at params.jpegQuality; with params.exifPresent an EXIF APP1 block
// carrying the camera make, model and software texts follows the JFIF marker.
Status writeJpeg(const Dib& picture, const WriterParams& params, ByteSink& sink);

} // namespace fw::stills
