/*
 * Plays an animated WebP through libwebp's decoder and stores each composed canvas as RGB with its
 * duration. A file the decoder does not accept gives ok false and no frames; a failure midway also
 * clears ok but keeps the frames read so far.
 */
#include "support/webp_anim_reader.h"

#include <webp/demux.h>

namespace fw::testsupport {

DemuxedWebp DemuxWebp(const std::vector<std::uint8_t>& file)
{
    DemuxedWebp out;
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return out;
    options.color_mode = MODE_RGBA;
    // Only points at the caller's bytes, so file must outlive the decoder.
    WebPData data{file.data(), file.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return out;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        out.width = static_cast<int>(info.canvas_width);
        out.height = static_cast<int>(info.canvas_height);
        out.loopCount = info.loop_count;
        out.frameCount = info.frame_count;
        int before = 0;
        out.ok = true;
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            std::uint8_t* rgba = nullptr;
            int timestamp = 0;
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
                out.ok = false;
                break;
            }
            // The decoder owns rgba and reuses it for the next frame, hence the copy, which drops
            // alpha.
            WebpFrame f;
            const std::size_t pixels = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
            f.rgb.reserve(3 * pixels);
            for (std::size_t i = 0; i < pixels; ++i)
                f.rgb.insert(f.rgb.end(), {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]});
            // Timestamps are running end times: 100 then 250 gives durations of 100 and 150.
            f.duration = timestamp - before;
            before = timestamp;
            out.frames.push_back(std::move(f));
        }
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}

} // namespace fw::testsupport
