#pragma once

#include "core/base/dib.h"

#include <cstddef>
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
struct Settling {
    // The frame optimiser's, which leaves a pixel that close to the screen as it is shown.
    int tolerance = 0;
    // Frames, counted from 0, that start a screen of their own besides the first: a strip of
    // stretches that are written apart (the size estimate's runs).
    std::vector<std::size_t> restarts;
};

class SteadyScreen {
public:
    static constexpr int kBlock = 4;

    // The palette the frames are mapped over.
    SteadyScreen(std::vector<PaletteEntry> palette, Settling settling);

    // The next frame. truth: its 24- or 32-bit picture; indexed: its 8-bit mapping over the
    // palette, changed in place. The first frame, a restart or a frame of another size is taken
    // as it is and starts the screen.
    void Settle(const Dib& truth, Dib& indexed);

private:
    void settleBand(const Dib& truth, Dib& indexed, int firstBlockRow, int lastBlockRow);

    std::vector<PaletteEntry> m_palette;
    Settling m_settling;
    std::size_t m_frame = 0; // frames settled so far
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_screen; // the index shown at each pixel
};

} // namespace fw::gif
