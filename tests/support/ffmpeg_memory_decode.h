#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AVFrame;

// The part the independent readers of our written files share: FFmpeg demuxes the bytes from
// memory and decodes every frame of their one stream.
namespace fw::testsupport {

// `option` is set on the demuxer (name, value); `onFrame` gets each decoded frame with its
// duration in hundredths of a second (-1 when the demuxer gave none) and returns false, with
// `error` set, to stop. False with `error` set when FFmpeg refused the bytes or a frame.
bool DecodeFromMemory(const std::vector<std::uint8_t>& bytes, const char* demuxer, const char* optionName,
                      const char* optionValue, const std::function<bool(const AVFrame&, std::int64_t)>& onFrame,
                      std::string& error);

} // namespace fw::testsupport
