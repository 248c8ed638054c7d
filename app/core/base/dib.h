#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace fw {

struct PaletteEntry {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// Device-independent bitmap: rows stored bottom-up, each row padded to a multiple of 4 bytes.
// 24-bit pixels are B, G, R; 32-bit pixels B, G, R and one non-colour byte. Indexed depths
// (1, 4, 8) carry a palette; their pixels pack from the high bits of each byte.
class Dib {
public:
    Dib() = default;
    // Empty when resize() would refuse the geometry.
    Dib(int width, int height, int bitsPerPixel);

    // Reallocates to the given geometry, zero-filled. False, with the picture left as it was,
    // when the depth is not one of 1, 4, 8, 16, 24, 32, the size is negative or too large to
    // hold, or the memory cannot be had.
    [[nodiscard]] bool resize(int width, int height, int bitsPerPixel);
    // The same without clearing: the pixels are left undefined and the buffer is kept when it
    // is large enough, for a picture about to be written over whole (a decoded or scaled frame).
    [[nodiscard]] bool reshape(int width, int height, int bitsPerPixel);
    void clear();

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitsPerPixel() const { return m_bpp; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }

    // Bytes per stored row, padded to 4.
    std::size_t stride() const { return m_stride; }
    static std::size_t strideFor(int width, int bitsPerPixel);

    std::uint8_t* bits() { return m_bits.data(); }
    const std::uint8_t* bits() const { return m_bits.data(); }
    std::size_t sizeBytes() const { return m_bits.size(); }

    // Row in memory order: memoryRow(0) is the bottom row of the picture.
    std::uint8_t* memoryRow(int i) { return m_bits.data() + static_cast<std::size_t>(i) * m_stride; }
    const std::uint8_t* memoryRow(int i) const
    {
        return m_bits.data() + static_cast<std::size_t>(i) * m_stride;
    }
    // Row as seen: scanLine(0) is the top row.
    std::uint8_t* scanLine(int y) { return memoryRow(m_height - 1 - y); }
    const std::uint8_t* scanLine(int y) const { return memoryRow(m_height - 1 - y); }

    std::vector<PaletteEntry>& palette() { return m_palette; }
    const std::vector<PaletteEntry>& palette() const { return m_palette; }

    void fill(std::uint8_t value);

    friend bool operator==(const Dib&, const Dib&) = default;

    // Largest picture this type will allocate, in bytes.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 31;

private:
    // Bytes that are not set when the buffer grows: the callers that need zeros fill.
    template <typename T>
    struct Uncleared : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = Uncleared<U>;
        };
        Uncleared() = default;
        template <typename U>
        Uncleared(const Uncleared<U>&) noexcept {}
        template <typename U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <typename U, typename... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    bool setGeometry(int width, int height, int bitsPerPixel, bool clearPixels);

    int m_width = 0;
    int m_height = 0;
    int m_bpp = 24;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t, Uncleared<std::uint8_t>> m_bits;
    std::vector<PaletteEntry> m_palette;
};

} // namespace fw
