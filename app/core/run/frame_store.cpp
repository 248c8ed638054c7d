/*
 * Makes black thumbnail records, draws decoded pictures into them and counts the kept ones.
 * Drawing crops, scales and applies the effect in temporary bitmaps and copies into the target
 * last, so a failure on the way leaves the target as it was. The StripHeight in force sizes both
 * new records and the drawn area.
 */
#include "core/run/frame_store.h"

#include "core/pixel/bilinear_resize.h"
#include "core/pixel/fit_rect.h"

#include <algorithm>
#include <cstring>

namespace fw::run {

void FrameStore::ClearFrames()
{
    // Clearing alone keeps the vector's capacity, so the shrink asks for that memory back too. The
    // index fields and KeptCount keep their values.
    FrameList.clear();
    FrameList.shrink_to_fit();
}

FrameRecord FrameStore::NewFrameRecord() const
{
    FrameRecord record;
    if (!record.Bitmap.resize(kThumbWidth, std::max(StripHeight, 0), 32)) // zero-filled: black
        record.Bitmap.clear();
    return record;
}

Status FrameStore::DrawThumbnail(Dib& target, const Dib& picture, const ThumbnailLook& look,
                                 pixel::NoiseSource* noise) const
{
    // One row stays free above and below the picture: a StripHeight of 75 leaves 73.
    const int h = StripHeight - 2;
    if (picture.isEmpty() || h <= 0)
        return {};
    // The area the picture takes inside the thumbnail's 95 x h.
    pixel::Rect area{0, 0, kPictureWidth, h};
    if (look.outputWidth > 0 && look.outputHeight > 0) {
        area = pixel::FitRect({0, 0, look.outputWidth, look.outputHeight}, area);
        if (area.width() <= 0 || area.height() <= 0) // a sliver: at least one pixel shows it
            area = {area.left, area.top, area.left + std::max(area.width(), 1), area.top + std::max(area.height(), 1)};
    }
    Dib scaled;
    if (target.isEmpty() || !scaled.resize(area.width(), area.height(), picture.bitsPerPixel()))
        return Status::failure(kThumbnailMemoryText);
    if (target.bitsPerPixel() != picture.bitsPerPixel())
        return Status::failure("A thumbnail and its picture differ in depth.");
    Dib cropped;
    if (look.crop) {
        if (const Status cut = pixel::CropPicture(picture, *look.crop, cropped); !cut)
            return cut;
    }
    if (const Status resized = pixel::BilinearResize(look.crop ? cropped : picture, scaled); !resized)
        return resized;
    if (look.effect != pixel::Effect::None) {
        // Without a caller's noise source, the effect draws from one seeded with 0.
        pixel::NoiseSource fallback(0);
        if (const Status applied = pixel::ApplyPreviewEffect(scaled, look.effect, noise ? *noise : fallback); !applied)
            return applied;
    }
    const int bytesPerPixel = picture.bitsPerPixel() / 8;
    // The copy starts at column and row 1, so the target offers one less each way: a width of 100
    // leaves 99, enough for all 95 columns.
    const int rows = std::min(area.height(), target.height() - 1 - area.top);
    const int cols = std::min(area.width(), target.width() - 1 - area.left);
    for (int y = 0; y < rows; ++y)
        std::memcpy(target.scanLine(area.top + y + 1) + (area.left + 1) * bytesPerPixel, scaled.scanLine(y),
                    static_cast<std::size_t>(cols) * static_cast<std::size_t>(bytesPerPixel));
    return {};
}

// Only returns the number; KeptCount changes when the caller stores it there.
std::int32_t FrameStore::CountKept() const
{
    return static_cast<std::int32_t>(std::count_if(FrameList.begin(), FrameList.end(),
                                                   [](const FrameRecord& r) { return r.Kept; }));
}

} // namespace fw::run
