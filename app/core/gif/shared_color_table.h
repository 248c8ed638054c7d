#pragma once

#include "core/gif/gif_image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One global colour table for all frames: every table's used colours are counted, duplicates
// merged, the most used 256 (255 with transparency) kept and the rest mapped to the nearest
// kept colour. TGIFImage::BuildSharedColorTable runs it; an animation whose frames wait outside
// the image counts each frame when its pixels are final and renumbers them when they come back.
namespace fw::gif {

// How one frame uses the table it indexes. Transparent pixels are not colours and are not counted.
// (A frame of at most 65535 × 65535 pixels counts in 32 bits.)
struct FrameUses {
    std::array<std::uint32_t, 256> counts{};
    bool transparentPixel = false; // a pixel holds the frame's transparent index
    bool outsideTable = false;     // a counted pixel refers to no colour of the table
};

// The uses of a frame's pixels as they are now (with the table it uses now). `check` is asked
// with (step, steps) after every band of kRowsPerCheck rows; nothing when it stopped the count.
std::optional<FrameUses> CountUses(const TGIFImage& image, const TGIFSubImage& frame, const ProgressCheck& check = {},
                                   int step = 0, int steps = 0);

// Per frame, the old index → new index of its pixels (its transparent pixels to the shared
// transparent index); none for a frame the table leaves as it is (an empty one).
using IndexMap = std::array<std::uint8_t, 256>;

// Builds the shared table from uses[i], the uses of image.Frame(i): the frames' transparency
// flags, own tables and global table are set, and the maps their pixels are to go through are
// returned. Fails with "Color not in color table" when a counted pixel has no colour, before
// any table is changed.
Result<std::vector<std::optional<IndexMap>>> PlanSharedColorTable(TGIFImage& image, const std::vector<FrameUses>& uses);

// Renumbers a frame's pixels through its map, asking `check` as CountUses does; false when it
// stopped, the frame then part-way.
bool RenumberPixels(TGIFSubImage& frame, const IndexMap& map, const ProgressCheck& check = {}, int step = 0,
                    int steps = 0);

} // namespace fw::gif
