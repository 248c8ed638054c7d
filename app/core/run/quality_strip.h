#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"
#include "core/base/result.h"
#include "core/base/spool.h"
#include "core/gif/steady_screen.h"

#include <optional>
#include <vector>

namespace fw::run {

// The frames of a "Best Quality (slowest)" animation, set aside at full size until the run ends
// so that one palette can be computed over all of them. Every frame then shares the same
// colours, which keeps flat areas from flickering between frames. They wait in a spool: a strip
// of any length holds about the memory of a short one, the rest in a temporary file.
class QualityStrip {
public:
    // Sets a 24-bit frame aside; all frames must share one size. Held in memory, the frame moves
    // in; written to the file, it stays in `frame`, whose buffer serves the next one.
    Status Add(Dib& frame);
    int StripFrames() const { return static_cast<int>(m_frames.Count()); }
    void Clear();

    // Reduces every frame to 8 bits per pixel over one shared palette, as gif::ReduceStrip does
    // with its checks: the colours are counted frame by frame, then the frames are mapped a few
    // at a time, each set aside again as its indexed slice; with `settling`, settled on the
    // screen of the frames before it as ReduceStrip does.
    Status Reduce(bool dither, int maxColors = 256, const ProgressCheck& paletteCheck = {},
                  const ProgressCheck& mapCheck = {}, const std::optional<gif::Settling>& settling = std::nullopt);
    // After Reduce, the indexed slice `index`: `frame` points at the one held, or at `buffer`
    // read back from the file. It stays in the strip, to be shown again.
    Status Frame(int index, Dib& buffer, const Dib*& frame) const;
    const std::vector<PaletteEntry>& Palette() const { return m_palette; }

private:
    Spool<Dib> m_frames;
    std::vector<PaletteEntry> m_palette;
    std::vector<PaletteEntry> m_table; // the slices' own table: the palette, then black
};

} // namespace fw::run
