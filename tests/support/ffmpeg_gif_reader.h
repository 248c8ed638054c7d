#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a GIF with FFmpeg's own demuxer and decoder, which compose every frame onto the
// canvas (disposal and transparency applied): the independent reader of the writer tests.
namespace fw::testsupport {

struct DecodedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width × height × (R, G, B), top row first
    std::int64_t duration = 0;     // hundredths of a second, from the graphic control block
};

struct DecodedGif {
    bool ok = false;
    std::string error;
    std::vector<DecodedFrame> frames;
};

DecodedGif DecodeGifWithFfmpeg(const std::vector<std::uint8_t>& bytes);

} // namespace fw::testsupport
