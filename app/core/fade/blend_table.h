#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The picture buttons' fade: a table of floor(i * d / 256) so a fade step costs one lookup
// per colour byte instead of a multiply.
namespace fw::fade {

class BlendTable {
public:
    static constexpr int kLevels = 256;
    static constexpr int kDiffs = 511; // d from -255 to 255

    BlendTable();

    // floor(level * d / 256) for level 0..255 and d -255..255.
    std::int32_t at(int level, int d) const { return m_rows[static_cast<std::size_t>(level)][static_cast<std::size_t>(d + 255)]; }
    const std::int32_t* row(int level) const { return m_rows[static_cast<std::size_t>(level)].data(); }

private:
    std::array<std::array<std::int32_t, kDiffs>, kLevels> m_rows;
};

// Moves each byte n of `normal` towards the byte h of `hover` at the same place:
// n += floor(level * (h - n) / 256). `count` bytes; level 0..255.
void BlendTowards(std::uint8_t* normal, const std::uint8_t* hover, std::size_t count, const BlendTable& table,
                  int level);

} // namespace fw::fade
