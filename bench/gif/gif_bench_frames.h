#pragma once

#include "core/base/dib.h"

#include <vector>

// Synthetic animation frames for the GIF benchmarks: a textured background with a few small
// objects moving over it, like a talking-head or screen clip.
namespace fw::gif::bench {

// An 8-bit frame with a 256-entry palette (index = colour pattern), frame number i.
Dib IndexedMotionFrame(int width, int height, int i);

// The same scene in 24 bits, for the colour-reduced path.
Dib TrueColorMotionFrame(int width, int height, int i);

} // namespace fw::gif::bench
