#pragma once

#include <cstdint>

namespace fw::pixel {

// The pseudo-random generator of the Noise effect. The program seeds one from the clock when it
// starts and hands it to every effect call, so the noise differs from run to run but a test can
// fix the seed. A 32-bit linear congruential generator (multiplier 134775813, increment 1); a
// draw in 0 … range − 1 takes the high bits of state × range, which spreads evenly without a
// division.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : m_state(seed) {}
    static NoiseSource fromClock();

    int next(int range)
    {
        m_state = m_state * 134775813u + 1u;
        return static_cast<int>((static_cast<std::uint64_t>(m_state) * static_cast<std::uint32_t>(range)) >> 32);
    }

    std::uint32_t state() const { return m_state; }

private:
    std::uint32_t m_state;
};

} // namespace fw::pixel
