#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fw::stills {

struct ExifTexts {
    std::string make;
    std::string model;
    std::string software;
};

// The payload of a JPEG APP1 marker: "Exif\0\0" and a little-endian TIFF structure whose first
// directory carries the non-empty texts (Make, Model, Software), a 72 dpi resolution and a
// pointer to an EXIF directory with the version, colour space and picture size.
std::vector<std::uint8_t> buildExifBlock(const ExifTexts& texts, int width, int height);

} // namespace fw::stills
