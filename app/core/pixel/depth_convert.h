#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"

namespace fw::pixel {

// The decoder hands 32-bit pictures; the capture and the generation run work at 24. Copies B, G
// and R of each pixel into target (a 24-bit source is copied whole). Fails for other depths.
Status To24Bits(const Dib& source, Dib& target);

// B, G and R of the 32-bit pixels of a width × height part of `source` from (x, y), rows as
// seen, into `target`, which has that size at 24 bits; rows are shared out over the cores.
void Copy32To24(const Dib& source, int x, int y, int width, int height, Dib& target);

} // namespace fw::pixel
