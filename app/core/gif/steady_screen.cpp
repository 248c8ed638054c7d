/*
 * Reduces flicker between the frames of an indexed animation by letting pixels keep the colour
 * already on screen when it fits the true picture nearly as well as the newly chosen one. Settle
 * takes the frames in playing order and rewrites each one in place, while m_screen carries the
 * shown indices from call to call. A first, resized or restart frame is taken over as it is;
 * others go through settleBand in bands of block rows, which decides per block, then per pixel.
 */
#include "core/gif/steady_screen.h"

#include "core/base/parallel.h"
#include "core/gif/frame_optimizer.h"

#include <algorithm>
#include <cstring>

namespace fw::gif {

namespace {

// Squared distance over the three channels, with the picture's bytes in B, G, R order: off by 3, 4
// and 0 gives 25.
int squaredError(const std::uint8_t* bgr, const PaletteEntry& p)
{
    const int db = bgr[0] - p.b, dg = bgr[1] - p.g, dr = bgr[2] - p.r;
    return dr * dr + dg * dg + db * db;
}

} // namespace

// With exactly 256 entries, any 8-bit index can be looked up without a range check.
SteadyScreen::SteadyScreen(std::vector<PaletteEntry> palette, Settling settling)
    : m_palette(std::move(palette)),
      m_settling(std::move(settling))
{
    // Indices past the palette (the table's black fill) stand for black.
    m_palette.resize(256, PaletteEntry{0, 0, 0});
}

void SteadyScreen::Settle(const Dib& truth, Dib& indexed)
{
    const int w = truth.width(), h = truth.height();
    const std::vector<std::size_t>& restarts = m_settling.restarts;
    // The frame number advances on every call, restart or not, so each frame must be passed
    // exactly once.
    const bool restart = std::find(restarts.begin(), restarts.end(), m_frame++) != restarts.end();
    if (restart || w != m_width || h != m_height || m_screen.empty()) {
        m_width = w;
        m_height = h;
        m_screen.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            std::copy(indexed.scanLine(y), indexed.scanLine(y) + w,
                      m_screen.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
        return;
    }
    // Rounded up so a partial block row at the bottom is settled too. Bands split between block
    // rows, so no two write the same row of the frame or the screen.
    const int blockRows = (h + kBlock - 1) / kBlock;
    ParallelRows(blockRows, static_cast<std::size_t>(w) * kBlock * 24,
                 [&](int first, int last) { settleBand(truth, indexed, first, last); });
}

void SteadyScreen::settleBand(const Dib& truth, Dib& indexed, int firstBlockRow, int lastBlockRow)
{
    const int w = m_width;
    const int pixelBytes = truth.bitsPerPixel() / 8;
    const PaletteEntry* pal = m_palette.data();
    auto screenRow = [&](int y) { return m_screen.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w); };
    for (int by = firstBlockRow * kBlock; by < std::min(m_height, lastBlockRow * kBlock); by += kBlock) {
        const int rows = std::min(kBlock, m_height - by);
        for (int bx = 0; bx < w; bx += kBlock) {
            const int cols = std::min(kBlock, w - bx);
            // Where the frame's own colours are the screen's there is nothing to settle (flat
            // areas, still pictures without grain).
            bool differs = false;
            for (int y = by; y < by + rows && !differs; ++y)
                differs = std::memcmp(indexed.scanLine(y) + bx, screenRow(y) + bx, static_cast<std::size_t>(cols)) != 0;
            if (!differs)
                continue;
            // Errors are stored densely by k, also in blocks clipped at the edge; the second pass
            // must visit pixels in the same order.
            int onScreenAt[kBlock * kBlock], ownAt[kBlock * kBlock];
            std::int64_t onScreen = 0, own = 0;
            for (int y = by, k = 0; y < by + rows; ++y) {
                const std::uint8_t* t = truth.scanLine(y) + static_cast<std::ptrdiff_t>(bx) * pixelBytes;
                const std::uint8_t* m = indexed.scanLine(y) + bx;
                const std::uint8_t* s = screenRow(y) + bx;
                for (int x = 0; x < cols; ++x, ++k, t += pixelBytes) {
                    onScreenAt[k] = squaredError(t, pal[s[x]]);
                    ownAt[k] = squaredError(t, pal[m[x]]);
                    onScreen += onScreenAt[k];
                    own += ownAt[k];
                }
            }
            // The whole block stays while its summed error is at most double: with 100 for the
            // frame's own colours, 200 keeps it and 201 does not.
            const bool keepBlock = onScreen <= 2 * own;
            for (int y = by, k = 0; y < by + rows; ++y) {
                std::uint8_t* m = indexed.scanLine(y) + bx;
                std::uint8_t* s = screenRow(y) + bx;
                for (int x = 0; x < cols; ++x, ++k) {
                    if (m[x] == s[x])
                        continue;
                    // In a changed block a single pixel still stays at up to one and a half times
                    // its own error: 15 against 10 stays, 16 does not.
                    if (keepBlock || 2 * onScreenAt[k] <= 3 * ownAt[k])
                        m[x] = s[x];
                    // As the frame optimiser composes the screen: a colour within its tolerance
                    // of the one shown leaves that one there.
                    else if (!WithinTolerance(pal[m[x]], pal[s[x]], m_settling.tolerance))
                        s[x] = m[x];
                }
            }
        }
    }
}

} // namespace fw::gif
