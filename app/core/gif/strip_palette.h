#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"

#include <vector>

namespace fw::gif {

// One palette of at most maxColors (1 … 256, clamped) colours for a strip of 24-bit frames, so
// that every frame of a Best Quality animation shares the same colours. Every pixel's colour is
// counted at full precision: at most maxColors colours come back exactly, in colour order; more
// are refined by weighted k-means from an octree start, the heaviest exact colours seeded and
// kept exact where they dominate. Computed on every core; the palette does not depend on how
// many there are. `check` is asked after every band of rows counted and every refining pass, with
// frames counted and passes made out of their sum; stopped there, no colour comes back.
std::vector<PaletteEntry> StripPalette(const std::vector<Dib>& frames, int maxColors = 256,
                                       const ProgressCheck& check = {});

// Steps StripPalette asks its check about beyond one per frame: the refining passes.
int StripPaletteExtraSteps();

} // namespace fw::gif
