#pragma once

#include "core/base/byte_sink.h"

#include <array>
#include <cstdint>

// Cuts a stream of compressed bytes into GIF data sub-blocks: a length byte and up to 255
// bytes each, closed by the zero-length block terminator.
namespace fw::gif {

class TGIFWriter {
public:
    explicit TGIFWriter(ByteSink& sink) : m_sink(sink) {}

    void PutByte(std::uint8_t value)
    {
        m_block[static_cast<std::size_t>(++m_used)] = value;
        if (m_used == kMaxBlock)
            FlushBlock();
    }

    // Writes the last partial sub-block (if any) and the terminator.
    void Finish()
    {
        if (m_used > 0)
            FlushBlock();
        m_sink.put8(0);
    }

    static constexpr int kMaxBlock = 255;

private:
    void FlushBlock()
    {
        m_block[0] = static_cast<std::uint8_t>(m_used);
        m_sink.write(m_block.data(), static_cast<std::size_t>(m_used) + 1);
        m_used = 0;
    }

    ByteSink& m_sink;
    // Length byte in front, so one full block goes out in a single write.
    std::array<std::uint8_t, kMaxBlock + 1> m_block{};
    int m_used = 0;
};

} // namespace fw::gif
