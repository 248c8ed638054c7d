#pragma once

#include "core/gif/dither_engine.h"

#include <utility>
#include <vector>

namespace fw::gif {

// Four 32-bit lanes: one column's R, G, B errors and an unused lane, so a kernel weight is added
// to a column with one vector operation (GCC/Clang vector extension; plain SSE2 suffices).
using ErrorColumn = std::int32_t __attribute__((vector_size(16)));

// Error diffusion over the current row and the two below it, five columns wide, with two guard
// columns on each side so the kernel never leaves the rows. Pixel x always uses column x + 2;
// the kernel is mirrored on rows walked right to left.
//
// Kernel gives kDivisor, the weights kNext1 and kNext2 of the next two pixels in this row, and
// propagateBelow(e, r1, r2, o1, o2), which spreads the error column e into the two rows below
// from the pixel's column with o1, o2 one and two columns onwards. It may give carried(error),
// the part of a pixel's error that is passed on (all of it unless it says otherwise). It is a
// template parameter so the per-pixel call inlines.
//
// A gate may hold the diffusion back at some pixels: such a pixel takes its colour as it is,
// drops the error carried to it and passes nothing on.
//
// What the next two pixels of this row receive is carried in registers instead of being added
// to the row: those values are on the path from one pixel to the next, and a store followed by
// a load of the same place would lengthen it. The row itself is cleared at the end anyway.
template <typename Kernel>
class T5by3Ditherer : public TDitherEngine {
public:
    T5by3Ditherer(int width, int pixelBytes) : TDitherEngine(width, pixelBytes)
    {
        const std::size_t n = static_cast<std::size_t>(width) + 4;
        m_row0.assign(n, ErrorColumn{});
        m_row1.assign(n, ErrorColumn{});
        m_row2.assign(n, ErrorColumn{});
    }

    // Diffuses at every pixel.
    struct Everywhere {
        bool operator()(int) const { return true; }
    };

    // All of the error goes on.
    static int carried(int error) { return error; }

    // gate(x) tells whether pixel x takes and passes on error.
    // `Track`: whether the row is quiet is found out (quiet()); that costs a little at every
    // pixel, so only strips whose rows may repeat ask for it. Untracked rows count as neither
    // quiet nor free of error.
    template <TColorLookup Lookup, typename Gate = Everywhere, bool Track = false>
    void mapRow(const std::uint8_t* src, std::uint8_t* dst, Lookup& lookup, Gate gate = {})
    {
        constexpr int kDivisor = Kernel::kDivisor;
        constexpr int kHalf = kDivisor / 2;
        const int d = m_direction;
        const std::ptrdiff_t srcStep = static_cast<std::ptrdiff_t>(d) * m_pixelBytes;
        const std::ptrdiff_t o1 = d;
        const std::ptrdiff_t o2 = 2 * o1;
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(m_column) + 2;
        const ErrorColumn* r0 = m_row0.data() + start;
        ErrorColumn* r1 = m_row1.data() + start;
        ErrorColumn* r2 = m_row2.data() + start;
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(m_column) * m_pixelBytes;
        // This row's error at the pixel (here) and at the next one (next).
        int hereR = r0[0][0], hereG = r0[0][1], hereB = r0[0][2];
        int nextR = r0[o1][0], nextG = r0[o1][1], nextB = r0[o1][2];
        int x = m_column;
        const std::ptrdiff_t ahead = kPrefetchPixels * srcStep;
        // The colour looked up last and its answer. Flat areas ask for one colour pixel after
        // pixel, and the lookup's load from its table lies on the path from a pixel to the next.
        int lastColour = -1;
        LookupResult last{};
        int made = 0;  // every pixel's error as if the gate let it on
        int wrote = 0; // the errors passed on
        for (int n = 0; n < m_width; ++n, x += d, s += srcStep, r0 += o1, r1 += o1, r2 += o1) {
            // With no error come to it, a pixel of the colour just looked up, where the palette
            // has it exactly, takes it and passes no error on: the steps below would come to the
            // same, but each waits on the one before. Runs of a flat colour go this way.
            if (((s[2] << 16) | (s[1] << 8) | s[0]) == lastColour && (hereR | hereG | hereB) == 0
                && ((last.r << 16) | (last.g << 8) | last.b) == lastColour) {
                dst[x] = static_cast<std::uint8_t>(last.index);
                hereR = nextR;
                hereG = nextG;
                hereB = nextB;
                const ErrorColumn after = r0[o2];
                nextR = after[0];
                nextG = after[1];
                nextB = after[2];
                continue;
            }
            // The colour a few pixels on, as it stands: where no error is added (grain, edges)
            // that is the one looked up.
            if constexpr (requires { lookup.prefetch(0, 0, 0); })
                if (n + kPrefetchPixels < m_width)
                    lookup.prefetch(s[ahead + 2], s[ahead + 1], s[ahead]);
            const bool diffuse = gate(x);
            const int cr = clampChannel(s[2] + (diffuse ? (hereR + kHalf) / kDivisor : 0));
            const int cg = clampChannel(s[1] + (diffuse ? (hereG + kHalf) / kDivisor : 0));
            const int cb = clampChannel(s[0] + (diffuse ? (hereB + kHalf) / kDivisor : 0));
            const int colour = (cr << 16) | (cg << 8) | cb;
            if (colour != lastColour) {
                last = lookup.lookup(cr, cg, cb);
                lastColour = colour;
            }
            const LookupResult& p = last;
            dst[x] = static_cast<std::uint8_t>(p.index);
            int er, eg, eb;
            if constexpr (Track) {
                const int ar = Kernel::carried(cr - p.r);
                const int ag = Kernel::carried(cg - p.g);
                const int ab = Kernel::carried(cb - p.b);
                made |= ar | ag | ab;
                er = diffuse ? ar : 0;
                eg = diffuse ? ag : 0;
                eb = diffuse ? ab : 0;
                wrote |= er | eg | eb;
            } else {
                er = diffuse ? Kernel::carried(cr - p.r) : 0;
                eg = diffuse ? Kernel::carried(cg - p.g) : 0;
                eb = diffuse ? Kernel::carried(cb - p.b) : 0;
            }
            hereR = nextR + Kernel::kNext1 * er;
            hereG = nextG + Kernel::kNext1 * eg;
            hereB = nextB + Kernel::kNext1 * eb;
            const ErrorColumn after = r0[o2]; // inside the guard columns at the row's end
            nextR = after[0] + Kernel::kNext2 * er;
            nextG = after[1] + Kernel::kNext2 * eg;
            nextB = after[2] + Kernel::kNext2 * eb;
            // An error of 0 adds nothing, so no test for it.
            Kernel::propagateBelow(ErrorColumn{er, eg, eb, 0}, r1, r2, o1, o2);
        }
        m_column = x;
        m_quiet = Track && !m_dirty0 && made == 0;
        if (!Track || wrote != 0) {
            m_dirty1 = true;
            m_dirty2 = m_dirty2 || Kernel::kTwoRowsBelow;
        }
    }

    // Error comes to the current row from the rows above.
    bool errorsComeIn() const { return m_dirty0; }
    // The row last mapped had no error come to it and made none at any pixel, whatever the gate:
    // each pixel took the colour nearest its own, and the same pixels map the same way again.
    bool quiet() const { return m_quiet; }

    void nextLine()
    {
        // Cleared whether or not it holds error: skipping the clear of a zero row cost a grainy
        // picture's mapping a tenth (BM_StripMapping), more than it saves a still one.
        std::fill(m_row0.begin(), m_row0.end(), ErrorColumn{});
        std::swap(m_row0, m_row1); // row0 ← row1
        std::swap(m_row1, m_row2); // row1 ← row2, row2 ← the cleared row
        m_dirty0 = m_dirty1;
        m_dirty1 = m_dirty2;
        m_dirty2 = false;
        TDitherEngine::nextLine();
    }

private:
    static constexpr int kPrefetchPixels = 16;
    std::vector<ErrorColumn> m_row0, m_row1, m_row2;
    // Rows that may hold error: a row with none coming to it may be copied.
    bool m_dirty0 = false, m_dirty1 = false, m_dirty2 = false;
    bool m_quiet = true;
};

// Stucki: 8 4 onwards in this row; 2 4 8 4 2 and 1 2 4 2 1 in the two rows below; over 42.
class TStuckiDitherer : public T5by3Ditherer<TStuckiDitherer> {
public:
    using T5by3Ditherer::T5by3Ditherer;

    static constexpr int kDivisor = 42;
    static constexpr int kNext1 = 8;
    static constexpr int kNext2 = 4;
    static constexpr bool kTwoRowsBelow = true;

    static void propagateBelow(ErrorColumn e, ErrorColumn* r1, ErrorColumn* r2, std::ptrdiff_t o1, std::ptrdiff_t o2)
    {
        const ErrorColumn e2 = e + e;
        const ErrorColumn e4 = e2 + e2;
        const ErrorColumn e8 = e4 + e4;
        r1[-o2] += e2;
        r1[-o1] += e4;
        r1[0] += e8;
        r1[o1] += e4;
        r1[o2] += e2;
        r2[-o2] += e;
        r2[-o1] += e2;
        r2[0] += e4;
        r2[o1] += e2;
        r2[o2] += e;
    }
};

} // namespace fw::gif
