#pragma once

#include "core/base/dib.h"
#include "core/gif/stucki_ditherer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fw::gif {

// Best Quality's dither: Floyd–Steinberg weights (7 onwards in this row; 3, 5, 1 in the row
// below; over 16), held back where the picture is not smooth and carrying only part of the
// error. So it works only across slow ramps, where bands would show; flat areas of a palette
// colour have no error to spread, and busy areas stay as without dither. Driven row by row with
// the gate of TSmoothAreas.
class TSmoothAreaDitherer : public T5by3Ditherer<TSmoothAreaDitherer> {
public:
    using T5by3Ditherer::T5by3Ditherer;

    static constexpr int kDivisor = 16;
    static constexpr int kNext1 = 7;
    static constexpr int kNext2 = 0;
    static constexpr bool kTwoRowsBelow = false;

    // Part of each pixel's error that is passed on, in sixteenths, cut to whole levels (so an
    // error of one or two levels goes nowhere). Any dither that puts a band's mean right mixes
    // two palette colours a band step apart, and on clean gradients of moving video that noise
    // costs more (structure, and a file that grows with noise changing every frame) than the
    // bands it removes; three eighths of the error softens the bands while keeping the mixture
    // sparse.
    static constexpr int kCarriedSixteenths = 6;
    static int carried(int error) { return error * kCarriedSixteenths / 16; }

    static void propagateBelow(ErrorColumn e, ErrorColumn* r1, ErrorColumn*, std::ptrdiff_t o1, std::ptrdiff_t)
    {
        r1[-o1] += 3 * e;
        r1[0] += 5 * e;
        r1[o1] += e;
    }
};

// Which pixels of a 24-bit picture are smooth: the steps to the four neighbours add up to at most
// kSmoothSteps levels in every channel. Grain, texture and edges are busier than that and need
// no dither (they hide bands themselves, and dither noise there only costs detail and file
// size); a slow ramp is smooth.
class TSmoothAreas {
public:
    static constexpr int kSmoothSteps = 4;

    explicit TSmoothAreas(int width)
        : m_steps(static_cast<std::size_t>(width) * 3), m_smooth(static_cast<std::size_t>(width))
    {
    }

    // The flags of row y, computed a whole row at a time (plain loops over bytes that the
    // compiler vectorises; the dither loop itself cannot be, as each pixel waits for the error
    // of the one before). The gate stays valid until the next call.
    struct Gate {
        const std::uint8_t* smooth;
        bool operator()(int x) const { return smooth[x] != 0; }
    };
    Gate row(const Dib& picture, int y)
    {
        const int w = picture.width();
        const std::size_t n = static_cast<std::size_t>(w) * 3;
        const std::uint8_t* p = picture.scanLine(y);
        std::fill(m_steps.begin(), m_steps.end(), std::uint16_t{0});
        auto addSteps = [&](const std::uint8_t* other, std::size_t from, std::size_t to, std::ptrdiff_t shift) {
            for (std::size_t k = from; k < to; ++k)
                m_steps[k] = static_cast<std::uint16_t>(m_steps[k] + std::abs(p[k] - other[static_cast<std::ptrdiff_t>(k) + shift]));
        };
        if (y > 0)
            addSteps(picture.scanLine(y - 1), 0, n, 0);
        if (y + 1 < picture.height())
            addSteps(picture.scanLine(y + 1), 0, n, 0);
        addSteps(p, 3, n, -3); // left neighbour
        if (n > 3)
            addSteps(p, 0, n - 3, 3); // right neighbour
        for (int x = 0; x < w; ++x) {
            const std::size_t k = static_cast<std::size_t>(x) * 3;
            m_smooth[static_cast<std::size_t>(x)] = std::max({m_steps[k], m_steps[k + 1], m_steps[k + 2]}) <= kSmoothSteps;
        }
        return {m_smooth.data()};
    }

private:
    std::vector<std::uint16_t> m_steps;
    std::vector<std::uint8_t> m_smooth;
};

} // namespace fw::gif
