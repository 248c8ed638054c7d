#pragma once

#include <cstdint>
#include <optional>

namespace fw::anim {

// APNG and WebP store how many times the animation plays in all (0: for ever), where the GIF
// looping block stores the repeats after the first play; loopCount is the GIF value, none for
// an animation that plays once. WebP's field has 16 bits, so 65535 repeats play 65535 times.
inline std::uint32_t TotalPlays(std::optional<std::uint16_t> loopCount)
{
    if (!loopCount)
        return 1;
    return *loopCount == 0 ? 0 : std::uint32_t{*loopCount} + 1;
}

} // namespace fw::anim
