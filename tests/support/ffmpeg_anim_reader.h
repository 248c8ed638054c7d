#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads an animation (APNG, WebP) with FFmpeg's demuxer and decoder, which compose each frame
// onto the screen; every picture comes back as RGB whatever the decoder gives.
namespace fw::testsupport {

struct AnimFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width × height × (R, G, B), top row first
    std::int64_t duration = -1;    // hundredths of a second, from the packet
};

struct DecodedAnimation {
    bool ok = false;
    std::string error;
    std::vector<AnimFrame> frames;
};

// demuxer: FFmpeg's short name ("apng", "webp_pipe").
DecodedAnimation DecodeAnimationWithFfmpeg(const std::vector<std::uint8_t>& bytes, const char* demuxer);

} // namespace fw::testsupport
