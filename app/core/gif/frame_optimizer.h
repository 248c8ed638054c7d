#pragma once

#include "core/gif/gif_image.h"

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

} // namespace fw::gif
