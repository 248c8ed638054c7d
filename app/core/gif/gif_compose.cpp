/*
 * Plays the frames in order on one 24-bit screen and stores a copy of it after each. A frame's
 * disposal is remembered while it is drawn and carried out at the start of the next pass. Each
 * stored picture therefore shows its frame before disposal, and the last frame's disposal is not
 * applied.
 */
#include "core/gif/gif_compose.h"

#include <algorithm>
#include <cstring>

namespace fw::gif {

namespace {

const TGIFColorMap& tableOf(const TGIFImage& image, const TGIFSubImage& frame)
{
    return frame.ColorMap().Empty() ? static_cast<const TGIFColorMap&>(image.GlobalColorMap()) : frame.ColorMap();
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Box clipped(const TGIFSubImage& frame, int width, int height)
{
    // Right and bottom are exclusive: Left 90 and width 20 on a screen 100 wide give 90 to 100.
    return {std::max(frame.Left, 0), std::max(frame.Top, 0), std::min(frame.Left + frame.Width(), width),
            std::min(frame.Top + frame.Height(), height)};
}

} // namespace

std::vector<ShownPicture> ComposeFrames(const TGIFImage& image)
{
    const int width = image.Header().ScreenWidth;
    const int height = image.Header().ScreenHeight;
    std::vector<ShownPicture> shown;
    Dib screen(width, height, 24); // black
    if (screen.isEmpty())
        return shown;
    Dib saved;
    int time = 0;
    int pendingDisposal = 0;
    Box pendingBox;
    for (int i = 0; i < image.FrameCount(); ++i) {
        const TGIFSubImage& frame = image.Frame(i);
        // The disposal of the frame before applies now, before this one is drawn.
        if (pendingDisposal == 2) {
            for (int y = pendingBox.top; y < pendingBox.bottom; ++y)
                std::memset(screen.scanLine(y) + static_cast<std::size_t>(pendingBox.left) * 3, 0,
                            static_cast<std::size_t>(pendingBox.right - pendingBox.left) * 3);
        } else if (pendingDisposal == 3 && !saved.isEmpty()) {
            screen = saved;
        }
        const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
        pendingDisposal = gce ? gce->Disposal : 0;
        // Taken after the previous disposal and before this frame paints, so it holds what
        // disposal 3 must bring back.
        if (pendingDisposal == 3)
            saved = screen;
        const Box box = clipped(frame, width, height);
        pendingBox = box;
        const TGIFColorMap& table = tableOf(image, frame);
        const bool transparent = frame.Transparent();
        const int t = frame.TransparentIndex();
        for (int y = box.top; y < box.bottom; ++y) {
            // The box is in screen coordinates: with Top -2, screen row 0 reads frame row 2.
            const std::uint8_t* row = frame.Row(y - frame.Top);
            std::uint8_t* out = screen.scanLine(y);
            for (int x = box.left; x < box.right; ++x) {
                const int f = row[x - frame.Left];
                // An index past the table leaves the pixel as it was, like a transparent one.
                if ((transparent && f == t) || f >= table.Count())
                    continue;
                const PaletteEntry& c = table[f];
                std::uint8_t* p = out + static_cast<std::size_t>(x) * 3;
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
        }
        // Stored before the delay is added: delays of 10, 20 and 5 start at 0, 10 and 30.
        shown.push_back({screen, time});
        time += gce ? gce->Delay : 0;
    }
    return shown;
}

} // namespace fw::gif
