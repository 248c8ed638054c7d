/*
 * Turns a GIF in memory into a list of RGB pictures with their durations. The shared memory
 * decoder drives the work and calls appendFrame for each decoded frame, which unpacks the pixels
 * by hand, without a scaler, so the colours compared are exactly those decoded. A pixel format it
 * does not know stops the decoding with an error.
 */
#include "support/ffmpeg_gif_reader.h"

#include "support/ffmpeg_memory_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

namespace fw::testsupport {

namespace {

bool appendFrame(const AVFrame* frame, std::int64_t duration, DecodedGif& out)
{
    DecodedFrame f;
    f.width = frame->width;
    f.height = frame->height;
    f.duration = duration;
    f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
    for (int y = 0; y < f.height; ++y) {
        // linesize may be larger than the visible row because of padding, so each row start is
        // computed from it, while the destination is packed tightly.
        const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        std::uint8_t* dst = f.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) * 3;
        for (int x = 0; x < f.width; ++x, dst += 3) {
            if (frame->format == AV_PIX_FMT_PAL8) {
                // For paletted frames data[1] holds 32-bit ARGB entries in native byte order:
                // 0xFF112233 gives 0x11, 0x22, 0x33, and alpha is dropped.
                const auto* pal = reinterpret_cast<const std::uint32_t*>(frame->data[1]);
                const std::uint32_t argb = pal[row[x]];
                dst[0] = static_cast<std::uint8_t>(argb >> 16);
                dst[1] = static_cast<std::uint8_t>(argb >> 8);
                dst[2] = static_cast<std::uint8_t>(argb);
            } else if (frame->format == AV_PIX_FMT_BGRA) { // RGB32 on little-endian machines
                dst[0] = row[4 * x + 2];
                dst[1] = row[4 * x + 1];
                dst[2] = row[4 * x];
            } else {
                out.error = std::string("unexpected pixel format ")
                    + av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
                return false;
            }
        }
    }
    out.frames.push_back(std::move(f));
    return true;
}

} // namespace

DecodedGif DecodeGifWithFfmpeg(const std::vector<std::uint8_t>& bytes)
{
    DecodedGif out;
    // min_delay 0: a zero delay is reported as zero, not raised to the demuxer's default.
    out.ok = DecodeFromMemory(
        bytes, "gif", "min_delay", "0",
        [&out](const AVFrame& frame, std::int64_t duration) { return appendFrame(&frame, duration, out); }, out.error);
    return out;
}

} // namespace fw::testsupport
