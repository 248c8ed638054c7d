#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fw {

// Whether at least a quarter of a picture's pixels repeat the one before them in their row,
// told from 16 rows spread over it: screens repeat (flat colours), grain and noise do not. Work
// that pays only on repeating pixels asks first. rowAt(y) gives row y; each pixel takes `step`
// bytes, of which the first `compared` tell it.
template <typename RowAt>
bool PixelsOftenRepeat(int width, int height, std::size_t step, std::size_t compared, RowAt rowAt)
{
    constexpr int kSampledRows = 16;
    std::size_t repeats = 0, seen = 0;
    for (int y = 0; y < height; y += std::max(1, height / kSampledRows)) {
        const std::uint8_t* p = rowAt(y);
        for (int x = 1; x < width; ++x, p += step)
            repeats += std::memcmp(p, p + step, compared) == 0 ? 1 : 0;
        seen += static_cast<std::size_t>(std::max(width - 1, 0));
    }
    return repeats * 4 >= seen;
}

} // namespace fw
