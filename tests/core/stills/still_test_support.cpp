/*
 * Draws synthetic pictures, encodes them into memory and measures how far a decoded picture is
 * from its source. A test draws with gradient or cells, passes the picture through encode, decodes
 * the bytes with its own reader and compares the outcome with toRgb of the source. Tests that need
 * real files keep them in a TempFolder, which deletes itself.
 */
#include "still_test_support.h"

#include "core/base/byte_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace stills_test {

fw::Dib gradient(int width, int height)
{
    fw::Dib dib(width, height, 24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = dib.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The divisors are held at 1 or more so that a picture one pixel wide or high does not
            // divide by zero. With width 41, x = 20 gives red 20 * 255 / 40 = 127.
            p[3 * x + 0] = static_cast<std::uint8_t>((x + y) * 255 / std::max(1, width + height - 2));
            p[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[3 * x + 2] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
        }
    }
    return dib;
}

fw::Dib cells(int width, int height, const std::vector<fw::PaletteEntry>& colours)
{
    fw::Dib dib(width, height, 24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = dib.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The list must not be empty, as its size is the divisor. With two colours, row 0
            // starts with three pixels of the first and row 1 with three of the second.
            const fw::PaletteEntry& c = colours[static_cast<std::size_t>(x / 3 + y) % colours.size()];
            p[3 * x + 0] = c.b;
            p[3 * x + 1] = c.g;
            p[3 * x + 2] = c.r;
        }
    }
    return dib;
}

fw::PaletteEntry pixelAt(const fw::Dib& picture, int x, int y)
{
    // Steps three bytes a pixel, stored blue, green, red, so the picture must be 24 bits deep and
    // x, y must lie inside it.
    const std::uint8_t* p = picture.scanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

Rgb toRgb(const fw::Dib& picture)
{
    Rgb out{picture.width(), picture.height(), {}};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            out.pixels.push_back(pixelAt(picture, x, y));
    return out;
}

Bytes encode(const fw::Dib& picture, fw::stills::StillFormat format, const fw::stills::WriterParams& params)
{
    fw::stills::WorkingImage image;
    image.assign(picture);
    image.params() = params;
    fw::MemorySink sink;
    const fw::Status status = image.encode(format, sink);
    EXPECT_TRUE(status.ok()) << status.error();
    return sink.take();
}

std::uint32_t le16(const Bytes& b, std::size_t at)
{
    // A read past the end gives a value that no 16-bit field can hold, so comparing it with an
    // expected field fails.
    return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0xFFFFFFFF;
}

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return at + 4 <= b.size() ? le16(b, at) | (le16(b, at + 2) << 16) : 0xFFFFFFFF;
}

int maxDifference(const Rgb& a, const Rgb& b)
{
    int worst = 0;
    // Stops at the shorter picture and gives 0 for an empty one, so a test has to assert first
    // that its reader succeeded.
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        worst = std::max({worst, std::abs(a.pixels[i].r - b.pixels[i].r), std::abs(a.pixels[i].g - b.pixels[i].g),
                          std::abs(a.pixels[i].b - b.pixels[i].b)});
    }
    return worst;
}

double meanDifference(const Rgb& a, const Rgb& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g)
            + std::abs(a.pixels[i].b - b.pixels[i].b);
    return a.pixels.empty() ? 0 : sum / (3.0 * static_cast<double>(a.pixels.size()));
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fw_stills_XXXXXX").string();
    // mkdtemp writes the final name into the pattern's own buffer. On failure m_path stays empty,
    // which the destructor checks before deleting.
    if (char* made = ::mkdtemp(pattern.data()))
        m_path = made;
    EXPECT_FALSE(m_path.empty()) << "cannot make a temporary folder";
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!m_path.empty()) {
        // A test may have taken away write permission, without which the contents could not be
        // deleted. The error_code overloads report failure without throwing out of the destructor.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
}

std::vector<std::string> TempFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_path))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace stills_test
