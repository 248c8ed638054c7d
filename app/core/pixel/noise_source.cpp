/*
 * Seeds the generator from the system clock, folding the tick count's upper bits into 32.
 */
#include "core/pixel/noise_source.h"

#include <chrono>

namespace fw::pixel {

NoiseSource NoiseSource::fromClock()
{
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    return NoiseSource(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

} // namespace fw::pixel
