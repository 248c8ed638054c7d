/*
 * Turns a frame's colour indexes into a bit stream of LZW codes of growing width. Compress first
 * judges how often pixels repeat and picks one of two instances of the same loop. That loop keeps
 * the longest string already in the table as its prefix; on a miss it emits the prefix, records
 * prefix plus pixel under the next free code and restarts from that pixel. The hash slots, the run
 * tables and the next free code describe one dictionary, so they are reset together at each clear
 * code.
 */
#include "core/gif/lzw_encoder.h"

#include "core/base/repeats.h"
#include "core/gif/gif_block_writer.h"

#include <algorithm>

namespace fw::gif {

namespace {

// Packs codes least significant bit first and hands out whole bytes.
class BitPacker {
public:
    explicit BitPacker(TGIFWriter& out) : m_out(out) {}

    // The code must fit in width bits, or it would spill into the next one. With 3-bit codes 4, 1
    // and 6 the sum is 4 + (1 << 3) + (6 << 6) = 396, so byte 0x8C goes out and one bit, 1, waits.
    void Put(int code, int width)
    {
        m_bits |= static_cast<std::uint64_t>(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_out.PutByte(static_cast<std::uint8_t>(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // The partial last byte is padded with zero bits.
    void Flush()
    {
        if (m_count > 0)
            m_out.PutByte(static_cast<std::uint8_t>(m_bits));
        m_bits = 0;
        m_count = 0;
    }

private:
    TGIFWriter& m_out;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// Multiplicative hashing spreads the (prefix, pixel) keys, whose low bits are the pixel.
inline std::uint32_t slotHash(std::uint32_t key, int slotBits)
{
    // The product wraps modulo 2^32 and its top slotBits bits are kept, so the result is always a
    // valid slot index.
    return (key * 2654435761u) >> (32 - slotBits);
}

} // namespace

TLZWEncoder::TLZWEncoder()
    : m_slots(std::size_t{1} << kSlotBits, kEmpty), m_runLength(std::size_t{1} << kMaxCodeBits, 0),
      m_runColour(std::size_t{1} << kMaxCodeBits, 0), m_runCodes(256)
{
}

void TLZWEncoder::clearRuns(int colours)
{
    // Every other code's length is set as the code is made.
    for (int c = 0; c < 256; ++c) {
        m_runCodes[static_cast<std::size_t>(c)].clear();
        if (c < colours) {
            m_runCodes[static_cast<std::size_t>(c)].push_back(static_cast<std::uint16_t>(c));
            m_runLength[static_cast<std::size_t>(c)] = 1;
            m_runColour[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
        }
    }
}

// A string is a run when its prefix is a run of the same pixel. That prefix is then the longest
// run of the colour so far, so pushing the code keeps the list ordered by length: after code 6 =
// (1, 1), the list of colour 1 is {1, 6}.
void TLZWEncoder::addedCode(int prefix, int pixel, int code)
{
    const auto p = static_cast<std::size_t>(prefix);
    if (m_runLength[p] > 0 && m_runColour[p] == pixel) {
        m_runLength[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(m_runLength[p] + 1);
        m_runColour[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(pixel);
        m_runCodes[static_cast<std::size_t>(pixel)].push_back(static_cast<std::uint16_t>(code));
    } else {
        m_runLength[static_cast<std::size_t>(code)] = 0;
    }
}

void TLZWEncoder::ClearTable()
{
    std::fill(m_slots.begin(), m_slots.end(), kEmpty);
}

int TLZWEncoder::Lookup(int prefix, int pixel) const
{
    const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(pixel);
    constexpr std::uint32_t mask = (1u << kSlotBits) - 1;
    // Linear probing ends at the first empty slot, which exists because codes stop far below the
    // slot count. Nothing is deleted singly, so an empty slot proves the key absent.
    for (std::uint32_t slot = slotHash(key, kSlotBits);; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == kEmpty)
            return -1;
        if ((entry >> 12) == key)
            return static_cast<int>(entry & 0xFFF);
    }
}

// Does not look for an existing key; the caller inserts only after Lookup has missed. Codes stay
// below 4095, so no packed entry can equal kEmpty.
void TLZWEncoder::Insert(int prefix, int pixel, int code)
{
    const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(pixel);
    constexpr std::uint32_t mask = (1u << kSlotBits) - 1;
    std::uint32_t slot = slotHash(key, kSlotBits);
    while (m_slots[slot] != kEmpty)
        slot = (slot + 1) & mask;
    m_slots[slot] = (key << 12) | static_cast<std::uint32_t>(code);
}

// Both instances emit the same codes, so a wrong guess costs only time.
void TLZWEncoder::Compress(const IndexView& pixels, int minCodeSize, TGIFWriter& out)
{
    // Where pixels rarely repeat (grain, noise), following runs costs more than it saves.
    if (PixelsOftenRepeat(pixels.width, pixels.height, 1, 1, [&](int y) { return pixels.row(y); }))
        compress<true>(pixels, minCodeSize, out);
    else
        compress<false>(pixels, minCodeSize, out);
}

template <bool Runs>
void TLZWEncoder::compress(const IndexView& pixels, int minCodeSize, TGIFWriter& out)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;

    BitPacker packer(out);
    int width = minCodeSize + 1;
    int maxCode = (1 << width) - 1;
    int nextFree = firstFree;

    // The width rule runs after every emitted code: back to b + 1 after a clear, else one bit
    // wider once the next free code no longer fits, never beyond 12 bits.
    auto emit = [&](int code) {
        packer.Put(code, width);
        if (code == clearCode) {
            width = minCodeSize + 1;
            // With minCodeSize 2 the first free code is 6 and maxCode 7. The third code after a
            // clear is still written in 3 bits, but nextFree is 8 by then, so the fourth takes 4.
            maxCode = (1 << width) - 1;
        } else if (nextFree > maxCode && width < kMaxCodeBits) {
            ++width;
            maxCode = width == kMaxCodeBits ? (1 << kMaxCodeBits) : (1 << width) - 1;
        }
    };

    ClearTable();
    if (Runs)
        clearRuns(clearCode);
    emit(clearCode);
    if (pixels.width <= 0 || pixels.height <= 0) {
        emit(endCode);
        packer.Flush();
        return;
    }

    int prefix = pixels.row(0)[0];
    int x = 1;
    // The first pixel is already the prefix, so only row 0 starts at x = 1. The prefix carries
    // over from row to row, as strings may span them.
    for (int y = 0; y < pixels.height; ++y, x = 0) {
        const std::uint8_t* row = pixels.row(y);
        for (; x < pixels.width; ++x) {
            const int c = row[x];
            const std::size_t length = Runs ? m_runLength[static_cast<std::size_t>(prefix)] : 0;
            if (Runs && length > 0 && m_runColour[static_cast<std::size_t>(prefix)] == c) {
                const std::vector<std::uint16_t>& runs = m_runCodes[static_cast<std::size_t>(c)];
                if (length < runs.size()) {
                    // The prefix is a run of c and longer runs of c are codes: as many pixels of
                    // c as they reach.
                    const std::size_t most = std::min<std::size_t>(runs.size() - length,
                                                                   static_cast<std::size_t>(pixels.width - x));
                    std::size_t n = 1;
                    while (n < most && row[x + static_cast<int>(n)] == c)
                        ++n;
                    // A prefix of length 2 with five run codes and three more matching pixels
                    // gives n = 3 and runs[4], the run of length 5. x then advances by only 2,
                    // since the loop adds the last step.
                    prefix = runs[length + n - 1];
                    x += static_cast<int>(n) - 1;
                    continue;
                }
            }
            const int code = Lookup(prefix, c);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            emit(prefix);
            const int pairPrefix = prefix;
            prefix = c;
            // The clear code goes out at the old width before emit resets it. The pair just missed
            // is not recorded, and c starts the first string of the new table.
            if (nextFree >= kClearAt) {
                emit(clearCode);
                ClearTable();
                if (Runs)
                    clearRuns(clearCode);
                nextFree = firstFree;
            } else {
                if (Runs)
                    addedCode(pairPrefix, c, nextFree);
                Insert(pairPrefix, c, nextFree++);
            }
        }
    }
    // The prefix still holds at least one pixel not yet written.
    emit(prefix);
    emit(endCode);
    packer.Flush();
}

std::vector<std::uint8_t> LzwCodeStream(const IndexView& pixels, int minCodeSize)
{
    // Run through the real sub-block writer, then strip the length bytes and terminator.
    MemorySink sink;
    TGIFWriter writer(sink);
    TLZWEncoder encoder;
    encoder.Compress(pixels, minCodeSize, writer);
    writer.Finish();
    const std::vector<std::uint8_t>& bytes = sink.bytes();
    std::vector<std::uint8_t> stream;
    // Each length byte is followed by that many data bytes: 3 a b c 0 yields a b c, the zero
    // adding nothing.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = bytes[i++];
        stream.insert(stream.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
            bytes.begin() + static_cast<std::ptrdiff_t>(i + len));
        i += len;
    }
    return stream;
}

} // namespace fw::gif
