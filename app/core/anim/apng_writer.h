#pragma once

#include "core/base/byte_sink.h"
#include "core/base/dib.h"
#include "core/base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw::anim {

// An animated PNG built one frame at a time. Each frame after the first carries only the
// rectangle that changed since the one before, replacing those pixels (no disposal, source
// blend), so the composed screen is exactly the picture added. A picture equal to the one
// before lengthens that frame's delay instead of adding a frame. Only the compressed frames
// are held; the file is written by finish(), since its header counts the frames.
class ApngWriter {
public:
    // loopCount: repeats after the first play as the GIF looping block stores them, 0 for
    // ever; none plays once.
    explicit ApngWriter(std::optional<std::uint16_t> loopCount);

    // A 24- or 32-bit picture (the fourth byte is not colour) of the first picture's size;
    // delay in hundredths of a second, as the GIF delay. After a failure every call returns it.
    Status addFrame(const Dib& picture, std::uint16_t delay);

    // Writes the whole file to sink; fails, writing nothing, when no frame was added.
    Status finish(ByteSink& sink);
    // The same through ReplacingFileSink: a failed save leaves any earlier file as it was.
    Status saveToFile(const std::string& path);

    // Frames the file will hold.
    int frameCount() const { return m_frameCount; }

private:
    struct PendingFrame {
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
        std::uint32_t delay = 0;
        std::vector<std::uint8_t> compressed;
    };

    Status failed(std::string message);
    void toRgb(const Dib& picture);
    Status encodeRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, std::uint16_t delay);
    void flushPending();

    std::uint32_t m_plays;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_screen;    // the composed screen, RGB, top row first
    std::vector<std::uint8_t> m_next;      // the picture being added, the same layout
    std::optional<PendingFrame> m_pending; // last frame: its delay may still grow
    std::vector<std::uint8_t> m_chunks;    // every frame's chunks before the pending one
    std::uint32_t m_sequence = 0;
    int m_frameCount = 0;
    std::optional<Status> m_failure;
};

} // namespace fw::anim
