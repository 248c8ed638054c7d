#include "core/run/frame_store.h"

#include "core/pixel/bilinear_resize.h"

#include <algorithm>
#include <cstring>

namespace fw::run {

void FrameStore::ClearFrames()
{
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

Status FrameStore::DrawThumbnail(Dib& target, const Dib& picture) const
{
    const int h = StripHeight - 2;
    if (picture.isEmpty() || h <= 0)
        return {};
    Dib scaled;
    if (target.isEmpty() || !scaled.resize(kPictureWidth, h, picture.bitsPerPixel()))
        return Status::failure(kThumbnailMemoryText);
    if (target.bitsPerPixel() != picture.bitsPerPixel())
        return Status::failure("A thumbnail and its picture differ in depth.");
    if (const Status resized = pixel::BilinearResize(picture, scaled); !resized)
        return resized;
    const int bytesPerPixel = picture.bitsPerPixel() / 8;
    const int rows = std::min(h, target.height() - 1);
    const int cols = std::min(kPictureWidth, target.width() - 1);
    for (int y = 0; y < rows; ++y)
        std::memcpy(target.scanLine(y + 1) + bytesPerPixel, scaled.scanLine(y),
                    static_cast<std::size_t>(cols) * static_cast<std::size_t>(bytesPerPixel));
    return {};
}

std::int32_t FrameStore::CountKept() const
{
    return static_cast<std::int32_t>(std::count_if(FrameList.begin(), FrameList.end(),
                                                   [](const FrameRecord& r) { return r.Kept; }));
}

} // namespace fw::run
