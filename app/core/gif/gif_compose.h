#pragma once

#include "core/base/dib.h"
#include "core/gif/gif_image.h"

#include <vector>

// What a viewer shows of an animated GIF held in memory, frame by frame.
namespace fw::gif {

struct ShownPicture {
    Dib picture;          // 24 bits, the logical screen's size
    int startHundredths = 0; // when it appears, from the start of the animation
};

// The screen after each frame is drawn: the frames composed in order on a black screen, each
// with its place, its own or the global table, its transparent index and the disposal of the
// frame before (2 clears the frame's rectangle to black, 3 puts back what was there). Frames
// with nothing to draw still take their place in time.
std::vector<ShownPicture> ComposeFrames(const TGIFImage& image);

} // namespace fw::gif
