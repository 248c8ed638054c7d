#pragma once

#include "core/base/dib.h"
#include "core/gif/gif_image.h"
#include "support/ffmpeg_gif_reader.h"

#include <cstdint>
#include <functional>
#include <vector>

// Small fixtures for the GIF tests, made by code.
namespace fw::gif::testing {

// An 8-bit picture whose pixel (x, y) (y = 0 at the top) is index(x, y).
Dib IndexedDib(int width, int height, const std::vector<PaletteEntry>& palette,
    const std::function<int(int x, int y)>& index);

// count distinct colours, spread over the cube, none of them black.
std::vector<PaletteEntry> SpreadPalette(int count, int seed = 0);

std::vector<std::uint8_t> SaveToMemory(TGIFImage& image);

// Adds the looping block (when loopCount >= 0) and a graphic control block with the delay.
void AddTiming(TGIFSubImage& frame, int loopCount, std::uint16_t delay);

// The frames of a FFmpeg decode with their delays, with runs of equal pictures folded into one
// (their delays added), so that a compacted file and a plain one compare as the viewer sees them.
struct Shown {
    std::vector<std::uint8_t> rgb;
    std::int64_t duration = 0;
};
std::vector<Shown> FoldRepeats(const std::vector<testsupport::DecodedFrame>& frames);

// Deterministic pseudo-random numbers for fixtures.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    std::uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t m_state;
};

} // namespace fw::gif::testing
