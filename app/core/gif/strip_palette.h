#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"
#include "core/base/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace fw::gif {

class TColorQuantizer;

// The colours of a Best Quality strip, counted frame by frame as the frames come, so that the
// frames themselves need not be held until the palette is known.
class StripHistogram {
public:
    // `expectedPixels`: the pixels of the whole strip, which space the sample the octree start
    // is built from (every pixel of a short strip, a few million of a long one). A strip that
    // ends up shorter is simply sampled a little more thinly.
    explicit StripHistogram(std::uint64_t expectedPixels);
    ~StripHistogram();
    StripHistogram(StripHistogram&&) noexcept;
    StripHistogram& operator=(StripHistogram&&) noexcept;

    // 24- or 32-bit frames in the strip's order (others add nothing); the next call continues
    // the sample where this one ended. Small frames given together are counted together, so
    // that the cores are called on once for many of them, and the octree's sample of a long
    // call runs on a thread of its own beside the count. `check` is asked between bands of
    // pixels with (step plus the frame the band ends in, steps); false when it stopped the
    // count, which leaves the histogram fit only to be dropped.
    bool Add(std::span<const Dib* const> frames, const ProgressCheck& check = {}, int step = 0, int steps = 0);
    std::uint64_t Pixels() const { return m_pixels; }

    // One palette of at most maxColors (1 … 256, clamped) colours for the frames added, so that
    // every frame of a Best Quality animation shares the same colours. Every pixel's colour is
    // counted at full precision: at most maxColors colours come back exactly, in colour order;
    // more are refined by weighted k-means from an octree start, the heaviest exact colours
    // seeded and kept exact where they dominate. Computed on every core; the palette does not
    // depend on how many there are. `check` is asked after every refining pass with the passes
    // made (after `firstStep`) out of `steps`; stopped there, no colour comes back.
    std::vector<PaletteEntry> Palette(int maxColors = 256, const ProgressCheck& check = {}, int firstStep = 0,
                                      int steps = 0) const;

private:
    struct Counts;
    std::uint64_t m_sampleStep;
    std::uint64_t m_pixels = 0;
    std::uint64_t m_asked = 0;
    std::unique_ptr<Counts> m_counts;
    std::unique_ptr<TColorQuantizer> m_octree;
};

// Frame `index` of a strip: `frame` points at one held elsewhere, left as it is until the
// palette is done, or at `buffer`, the frame read back into it. Fails when it cannot be had.
using StripFrameAt = std::function<Status(std::size_t index, Dib& buffer, const Dib*& frame)>;

// StripHistogram's palette over `count` frames of `pixels` pixels in all, given one at a time.
// `check` is asked after every band of rows counted and every refining pass, with frames counted
// and passes made out of their sum; stopped there, it fails with kStoppedText.
Result<std::vector<PaletteEntry>> StripPalette(std::size_t count, std::uint64_t pixels, const StripFrameAt& frameAt,
                                               int maxColors = 256, const ProgressCheck& check = {});

// Steps the palette asks its check about beyond one per frame: the refining passes.
int StripPaletteExtraSteps();

} // namespace fw::gif
