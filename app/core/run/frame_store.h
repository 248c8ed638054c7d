#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/pixel/crop.h"
#include "core/pixel/image_effects.h"
#include "core/pixel/noise_source.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace fw::run {

inline constexpr const char* kThumbnailMemoryText = "Out of memory for the thumbnails.";

// How a thumbnail shows its frame: the output's part of the picture, in the proportions of the
// output pictures, on black (no size given: the whole picture area), and with the output's
// effect in its preview form, so that the strip and the animation preview show what will be
// written.
struct ThumbnailLook {
    int outputWidth = 0;
    int outputHeight = 0;
    pixel::Effect effect = pixel::Effect::None;
    std::optional<pixel::CropRect> crop;
};

// One decoded frame of the segment: a small thumbnail and whether it belongs to the output.
struct FrameRecord {
    Dib Bitmap;
    bool Kept = false;
    // The decoder's time of the picture (none known: the lowest value), so that the generation
    // run can tell whether it is pairing the same picture.
    std::int64_t PictureTime = std::numeric_limits<std::int64_t>::min();
};

// The frames the extraction run decoded, in decode order, with the lead-in and lead-out
// frames flagged as not kept so that the strip editor can widen the selection without
// decoding again.
class FrameStore {
public:
    static constexpr int kThumbWidth = 100;
    static constexpr int kPictureWidth = 95; // a 1-pixel border left, 4 pixels right

    std::vector<FrameRecord> FrameList;
    std::int64_t ListFirstIndex = 0;
    std::int64_t FirstKeptIndex = 0;
    std::int64_t LastKeptIndex = -1;
    std::int64_t ListLastIndex = -1;
    std::int32_t KeptCount = 0;
    // Frames counted at the video's rate when the extraction ended (its ProgressCount): a pass
    // over the same pictures finds no record further on. None known: a store filled otherwise.
    std::optional<std::int64_t> PassedSlots;

    // Height of the output window's strip, which the thumbnails are drawn to fit.
    int StripHeight = 75;

    void ClearFrames();
    // A black 100 x StripHeight thumbnail; its bitmap is empty when the memory cannot be had,
    // which DrawThumbnail reports.
    FrameRecord NewFrameRecord() const;
    // Scales the picture to 95 x (StripHeight - 2) and puts it at (1, 1) of the target. An empty
    // picture (one the decoder could not give) leaves the thumbnail black.
    Status DrawThumbnail(Dib& target, const Dib& picture) const { return DrawThumbnail(target, picture, {}, nullptr); }
    // The same with the look of the output: the picture fitted into that area in the output's
    // proportions, then given the effect (the noise of Noise drawn from `noise`).
    Status DrawThumbnail(Dib& target, const Dib& picture, const ThumbnailLook& look, pixel::NoiseSource* noise) const;

    // Recounts the kept records (after the flags were set by hand).
    std::int32_t CountKept() const;
    bool validIndex(std::int64_t i) const { return i >= 0 && i < static_cast<std::int64_t>(FrameList.size()); }
};

} // namespace fw::run
