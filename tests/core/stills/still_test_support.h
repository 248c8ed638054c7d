#pragma once

#include "core/base/dib.h"
#include "core/stills/working_image.h"
#include "core/stills/writer_params.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stills_test {

using Bytes = std::vector<std::uint8_t>;

// A picture read back by a test's own reader: top row first.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<fw::PaletteEntry> pixels;
    fw::PaletteEntry at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Smooth ramps in all three channels: thousands of colours.
fw::Dib gradient(int width, int height);
// Cells of the given colours, chosen by (x / 3 + y) so every row and column differs.
fw::Dib cells(int width, int height, const std::vector<fw::PaletteEntry>& colours);
// The picture as seen, top row first.
Rgb toRgb(const fw::Dib& picture);
fw::PaletteEntry pixelAt(const fw::Dib& picture, int x, int y);

// Encodes through the working picture into memory; fails the test on an error.
Bytes encode(const fw::Dib& picture, fw::stills::StillFormat format, const fw::stills::WriterParams& params);

std::uint32_t le16(const Bytes& b, std::size_t at);
std::uint32_t le32(const Bytes& b, std::size_t at);

// Largest per-channel difference between two pictures of the same size.
int maxDifference(const Rgb& a, const Rgb& b);
double meanDifference(const Rgb& a, const Rgb& b);

// A folder of its own under the temporary folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> entries() const;

private:
    std::string m_path;
};

} // namespace stills_test
