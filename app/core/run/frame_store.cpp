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
    record.Bitmap.resize(kThumbWidth, std::max(StripHeight, 0), 32); // zero-filled: black
    return record;
}

void FrameStore::DrawThumbnail(Dib& target, const Dib& picture) const
{
    const int h = StripHeight - 2;
    if (picture.isEmpty() || h <= 0 || target.isEmpty() || target.bitsPerPixel() != picture.bitsPerPixel())
        return;
    Dib scaled(kPictureWidth, h, picture.bitsPerPixel());
    pixel::BilinearResize(picture, scaled);
    const int bytesPerPixel = picture.bitsPerPixel() / 8;
    const int rows = std::min(h, target.height() - 1);
    const int cols = std::min(kPictureWidth, target.width() - 1);
    for (int y = 0; y < rows; ++y)
        std::memcpy(target.scanLine(y + 1) + bytesPerPixel, scaled.scanLine(y),
                    static_cast<std::size_t>(cols) * static_cast<std::size_t>(bytesPerPixel));
}

std::int32_t FrameStore::CountKept() const
{
    return static_cast<std::int32_t>(std::count_if(FrameList.begin(), FrameList.end(),
                                                   [](const FrameRecord& r) { return r.Kept; }));
}

} // namespace fw::run
