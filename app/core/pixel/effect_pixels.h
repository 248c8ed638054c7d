#pragma once

#include "core/base/dib.h"

#include <cstddef>

// Shared by the effect files: which bytes of a picture are colour.
namespace fw::pixel::detail {

// 3 or 4 for the depths the effects handle, 0 for any other (or an empty picture).
inline int colourPixelBytes(const Dib& picture)
{
    if (picture.isEmpty())
        return 0;
    if (picture.bitsPerPixel() == 24)
        return 3;
    if (picture.bitsPerPixel() == 32)
        return 4;
    return 0;
}

// Byte i of a row is B, G or R (not the fourth byte of a 32-bit pixel).
inline bool isColourByte(std::size_t i, int pixelBytes)
{
    return pixelBytes == 3 || (i & 3u) != 3u;
}

} // namespace fw::pixel::detail
