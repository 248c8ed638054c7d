#pragma once

#include "core/base/progress_check.h"
#include "core/gif/gif_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Compaction of an animated GIF's frames: colour tables sorted by use, unchanged pixels made
// transparent, frames cropped to what changed, empty frames and idle extensions dropped.
// TGIFImage::CompactFrames runs these steps in order.
namespace fw::gif {

// Sorts a colour table by how often its colours are used, renumbering the pixels of the
// frames that use it. frame == nullptr sorts the global table (used by frames without one).
void SortTableByUse(TGIFImage& image, TGIFSubImage* frame);

// Turns the pixels of frame that look the same as in reference into its transparent index,
// allocating one when the table has room.
void MarkUnchangedPixels(TGIFImage& image, TGIFSubImage& frame, const TGIFSubImage& reference);

// Crops a transparent frame to the rectangle of its non-transparent pixels; empties it when
// none is left.
void TrimTransparentBorder(TGIFSubImage& frame);

// The steps of CompactFrames that an animation set aside frame by frame (SpooledGif) runs on
// each frame in turn.

// A transparent flag that no pixel uses is dropped.
void DropUnusedTransparency(TGIFSubImage& frame);

// Frame i, transparent and left empty by its crop, hands its delay to the frame before (always
// with `keepTiming`, else when that frame is transparent) and is deleted: true. When the frame
// before cannot take the delay, frame i stays as one transparent pixel with its own: false.
bool DropEmptiedFrame(TGIFImage& image, int i, bool keepTiming);

// The final clean-up: extensions that do nothing are removed, and empty frames without any.
// It reads only the frames' rectangles and extensions.
void CleanUpExtensions(TGIFImage& image);

// A colour as 0xRRGGBB, the bits above it free for the caller's marks.
constexpr std::uint32_t PackedColour(const PaletteEntry& c)
{
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// The merge's test of a pixel that stays as shown: no channel of `colour` further than `most`
// from the one on screen. On packed colours only the low 24 bits count; each channel is one
// unsigned compare, and no branch is taken on grain.
inline bool WithinTolerance(std::uint32_t colour, std::uint32_t shown, int most)
{
    if (most < 0)
        return false;
    const int reach = std::min(most, 255);
    const auto near = [&](int shift) {
        const int d = static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((shown >> shift) & 0xFF);
        return static_cast<std::uint32_t>(d + reach) <= static_cast<std::uint32_t>(2 * reach);
    };
    return near(16) & near(8) & near(0);
}

inline bool WithinTolerance(const PaletteEntry& colour, const PaletteEntry& shown, int most)
{
    return WithinTolerance(PackedColour(colour), PackedColour(shown), most);
}

// The merge with a tolerance: each frame, in order, against the picture the frames before it
// compose on the screen. Merge asks `check` with (step, steps) between the costly parts of the
// frame; false when it stopped there, the frame then only fit to be dropped.
class ScreenMerge {
public:
    explicit ScreenMerge(int tolerance, bool followPicture = false)
        : m_tolerance(tolerance), m_followPicture(followPicture)
    {
    }
    bool Merge(TGIFImage& image, TGIFSubImage& frame, const ProgressCheck& check = {}, int step = 0, int steps = 0);

private:
    void fit(int width, int height);
    int m_tolerance;
    bool m_followPicture;
    int m_width = 0;
    int m_height = 0;
    // Packed colours; those where no frame has painted, or disposal cleared it, marked unknown.
    std::vector<std::uint32_t> m_screen;
    std::vector<std::uint8_t> m_unchanged, m_sparse, m_allowed;
};

} // namespace fw::gif
