#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"

namespace fw::pixel {

// The decoder hands 32-bit pictures; the capture and the generation run work at 24. Copies B, G
// and R of each pixel into target (a 24-bit source is copied whole). Fails for other depths.
Status To24Bits(const Dib& source, Dib& target);

} // namespace fw::pixel
