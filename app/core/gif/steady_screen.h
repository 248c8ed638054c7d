#pragma once

#include "core/base/dib.h"

#include <cstdint>
#include <vector>

namespace fw::gif {

// "Smaller file"'s hold on the picture already shown. Reduced on its own, a frame gives each
// pixel the colour nearest its true one, and grain, noise and the dither make that colour change
// from frame to frame where the picture stands still, so that the frame optimiser has to send
// those pixels again. Frames settled here in the order they are shown go back to the colour on
// screen wherever it stands for their true colours nearly as well as their own: a block of
// 4 x 4 pixels whose squared error on screen is at most twice that of the frame's own colours,
// and else each pixel whose squared error is at most 1.5 times its own. Blocks keep what stays
// transparent in runs that LZW packs well, where single pixels would break them. The error is
// measured against each frame's true colours, so it cannot pile up from frame to frame.
class SteadyScreen {
public:
    static constexpr int kBlock = 4;

    // The palette the frames are mapped over; tolerance: the frame optimiser's, which leaves a
    // pixel that close to the screen as it is shown.
    SteadyScreen(std::vector<PaletteEntry> palette, int tolerance);

    // truth: the frame's 24- or 32-bit picture; indexed: its 8-bit mapping over the palette,
    // changed in place. The first frame, or one of another size, is taken as it is and starts
    // the screen.
    void Settle(const Dib& truth, Dib& indexed);

private:
    void settleBand(const Dib& truth, Dib& indexed, int firstBlockRow, int lastBlockRow);

    std::vector<PaletteEntry> m_palette;
    int m_tolerance;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_screen; // the index shown at each pixel
};

} // namespace fw::gif
