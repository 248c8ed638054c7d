#include "core/pixel/depth_convert.h"

namespace fw::pixel {

Status To24Bits(const Dib& source, Dib& target)
{
    if (source.bitsPerPixel() == 24) {
        target = source;
        return {};
    }
    if (source.bitsPerPixel() != 32)
        return Status::failure("Unsupported picture depth");
    if (!target.resize(source.width(), source.height(), 24))
        return Status::failure("Out of memory");
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* s = source.memoryRow(y);
        std::uint8_t* t = target.memoryRow(y);
        for (int x = 0; x < source.width(); ++x, s += 4, t += 3) {
            t[0] = s[0];
            t[1] = s[1];
            t[2] = s[2];
        }
    }
    return {};
}

} // namespace fw::pixel
