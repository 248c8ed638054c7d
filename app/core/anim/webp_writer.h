#pragma once

#include "core/base/byte_sink.h"
#include "core/base/dib.h"
#include "core/base/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace fw::anim {

struct WebpOptions {
    bool lossless = false;
    int quality = 80; // 0 ... 100, lossy only: the JPEG quality bar's value
};

// An animated WebP built one frame at a time with libwebp's animation encoder, which keeps
// only the frames it still compares against and sends each frame's changed part. A picture
// equal to the one before lengthens that frame instead of adding one.
class WebpWriter {
public:
    // loopCount: repeats after the first play as the GIF looping block stores them, 0 for
    // ever; none plays once.
    WebpWriter(WebpOptions options, std::optional<std::uint16_t> loopCount);
    ~WebpWriter();
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;

    // A 24- or 32-bit picture (the fourth byte is not colour) of the first picture's size, at
    // most 16383 pixels a side; delay in hundredths of a second, as the GIF delay. After a
    // failure every call returns it.
    Status addFrame(const Dib& picture, std::uint16_t delay);

    // Ends the animation and writes the file to sink; fails, writing nothing, when no frame
    // was added. No frame can be added afterwards.
    Status finish(ByteSink& sink);
    // The same through ReplacingFileSink: a failed save leaves any earlier file as it was.
    Status saveToFile(const std::string& path);

    // Pictures added so far.
    int frameCount() const { return m_frameCount; }

private:
    struct Encoder;
    Status failed(std::string message);

    WebpOptions m_options;
    std::uint32_t m_plays;
    std::unique_ptr<Encoder> m_encoder;
    int m_width = 0;
    int m_height = 0;
    int m_frameCount = 0;
    std::int64_t m_timestamp = 0; // milliseconds where the next frame starts
    std::optional<Status> m_failure;
    bool m_finished = false;
};

} // namespace fw::anim
