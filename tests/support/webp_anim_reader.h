#pragma once

#include <cstdint>
#include <vector>

// Reads an animated WebP with libwebp's own animation decoder, which composes every frame:
// the reader FFmpeg 5.1 cannot stand in for, since it does not take WebP's animation chunks.
namespace fw::testsupport {

struct WebpFrame {
    std::vector<std::uint8_t> rgb; // the composed screen, R, G, B, top row first
    int duration = 0;              // milliseconds
};

struct DemuxedWebp {
    bool ok = false;
    int width = 0, height = 0;
    std::uint32_t loopCount = 0; // plays in all, 0 for ever
    std::uint32_t frameCount = 0;
    std::vector<WebpFrame> frames;
};

DemuxedWebp DemuxWebp(const std::vector<std::uint8_t>& file);

} // namespace fw::testsupport
