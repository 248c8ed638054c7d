#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"
#include "core/base/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fw::run {

// The frames of a "Best Quality (slowest)" animation, held at full size until the run ends so
// that one palette can be computed over all of them. Every frame then shares the same colours,
// which keeps flat areas from flickering between frames.
class QualityStrip {
public:
    // Memory the strip may hold. A long segment at a large size would otherwise exhaust the
    // address space; 2 GiB is well above any animation a GIF viewer can play.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 31;

    // Fails, with a message saying what to change, when `frames` pictures of width × height at
    // 24 bits would pass kMaxBytes. Computed in 64 bits before anything is allocated.
    static Status CheckBudget(int width, int height, std::int64_t frames);

    // Appends a 24-bit frame; all frames must share one size.
    void Add(Dib frame);
    int StripFrames() const { return static_cast<int>(m_frames.size()); }
    void Clear() { m_frames.clear(); }

    // Reduces every frame to 8 bits per pixel over one shared palette (gif::ReduceStrip, with
    // its checks); afterwards Frame(i) is the indexed slice i.
    Status Reduce(bool dither, int maxColors = 256, const ProgressCheck& paletteCheck = {},
                  const ProgressCheck& mapCheck = {});
    const Dib& Frame(int index) const { return m_frames[static_cast<std::size_t>(index)]; }
    const std::vector<PaletteEntry>& Palette() const { return m_palette; }

private:
    std::vector<Dib> m_frames;
    std::vector<PaletteEntry> m_palette;
};

} // namespace fw::run
