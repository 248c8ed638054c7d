#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// Truevision TGA with bottom-left origin: 24-bit true colour, or colour-mapped 8-bit indices
// (256 colours, 16 colours, or a 2-entry black-and-white map). params.tgaCompressed selects
// run-length packets, except for black and white, which is always stored plain.
Status writeTga(const Dib& picture, const WriterParams& params, ByteSink& sink);

// Run-length packets of one row of pixels of pixelBytes bytes each (exposed for tests).
void encodeTgaRle(const std::uint8_t* pixels, int count, int pixelBytes, ByteSink& sink);

} // namespace fw::stills
