#include "support/ffmpeg_anim_reader.h"

#include "support/ffmpeg_memory_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace fw::testsupport {

namespace {

bool appendFrame(const AVFrame* frame, std::int64_t duration, DecodedAnimation& out)
{
    AnimFrame f;
    f.width = frame->width;
    f.height = frame->height;
    f.duration = duration;
    f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
    // The same size: RGB input is only repacked; subsampled colour is interpolated, as the
    // codec's own decoder does.
    SwsContext* sws = sws_getContext(
        f.width, f.height, static_cast<AVPixelFormat>(frame->format), f.width, f.height, AV_PIX_FMT_RGB24,
        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!sws) {
        out.error = "no conversion to RGB";
        return false;
    }
    std::uint8_t* dst[4] = {f.rgb.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {f.width * 3, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, f.height, dst, dstStride);
    sws_freeContext(sws);
    out.frames.push_back(std::move(f));
    return true;
}

} // namespace

DecodedAnimation DecodeAnimationWithFfmpeg(const std::vector<std::uint8_t>& bytes, const char* demuxer)
{
    DecodedAnimation out;
    // The APNG demuxer otherwise caps the rate at 15 frames a second and stretches short delays.
    out.ok = DecodeFromMemory(
        bytes, demuxer, "max_fps", "0",
        [&out](const AVFrame& frame, std::int64_t duration) { return appendFrame(&frame, duration, out); }, out.error);
    return out;
}

} // namespace fw::testsupport
