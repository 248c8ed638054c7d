#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// GIF's variable-width LZW compression of one frame's colour indexes.
namespace fw::gif {

class TGIFWriter;

// Rows of 8-bit colour indexes, top row first; stride may exceed width (a cropped frame is a
// view into its original pixels).
struct IndexView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    const std::uint8_t* row(int y) const { return data + y * stride; }
};

class TLZWEncoder {
public:
    TLZWEncoder();

    // Writes the code stream of the pixels (clear code first, end code last) into out, LSB
    // first. minCodeSize is 2 … 8 and every pixel must be below 2^minCodeSize. The minimum
    // code size byte and the block terminator are the caller's.
    void Compress(const IndexView& pixels, int minCodeSize, TGIFWriter& out);

    static constexpr int kMaxCodeBits = 12;
    // The table is cleared once the next free code would reach this value.
    static constexpr int kClearAt = 4095;

private:
    template <bool Runs>
    void compress(const IndexView& pixels, int minCodeSize, TGIFWriter& out);
    void ClearTable();
    int Lookup(int prefix, int pixel) const;
    void Insert(int prefix, int pixel, int code);

    // Exact open-addressing dictionary for (prefix, pixel) → code. Each slot packs the 20-bit
    // key above the 12-bit code; a power-of-two size keeps the probe a mask, and at most 4093
    // entries in 16384 slots keep probe chains short. Clearing is a 64 KiB fill, paid once per
    // ~4000 codes.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr int kSlotBits = 14;
    std::vector<std::uint32_t> m_slots;

    // The codes whose strings are runs of one colour, by length: a run of pixels extends its
    // prefix along them at once, as the lookups one pixel at a time would (flat areas are most
    // of a screen recording's pixels).
    void clearRuns(int colours);
    void addedCode(int prefix, int pixel, int code);
    std::vector<std::uint16_t> m_runLength;            // by code; 0: not a run
    std::vector<std::uint8_t> m_runColour;             // by code
    std::vector<std::vector<std::uint16_t>> m_runCodes; // by colour: the code of length i + 1
};

// The code stream alone (no minimum code size byte, no sub-blocks): for tests and benchmarks.
std::vector<std::uint8_t> LzwCodeStream(const IndexView& pixels, int minCodeSize);

} // namespace fw::gif
