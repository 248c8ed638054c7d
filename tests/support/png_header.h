#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// What libpng reads from a PNG file's header: the colour type tells a palette (3) from RGB (2).
namespace fw::testsupport {

struct PngHeader {
    bool ok = false;
    int width = 0, height = 0;
    int colorType = -1;
    int bitDepth = 0;
};

PngHeader ReadPngHeader(const std::vector<std::uint8_t>& bytes);
PngHeader ReadPngHeader(const std::filesystem::path& file);

} // namespace fw::testsupport
