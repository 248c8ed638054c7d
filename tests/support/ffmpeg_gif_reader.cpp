#include "support/ffmpeg_gif_reader.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace fw::testsupport {

namespace {

struct MemoryInput {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};

int readPacket(void* opaque, std::uint8_t* buf, int size)
{
    auto* in = static_cast<MemoryInput*>(opaque);
    const std::size_t left = in->bytes->size() - in->pos;
    if (left == 0)
        return AVERROR_EOF;
    const std::size_t n = std::min(left, static_cast<std::size_t>(size));
    std::memcpy(buf, in->bytes->data() + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

std::int64_t seekInput(void* opaque, std::int64_t offset, int whence)
{
    auto* in = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<std::int64_t>(in->bytes->size());
    if (whence == AVSEEK_SIZE)
        return size;
    std::int64_t target = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR)
        target += static_cast<std::int64_t>(in->pos);
    else if ((whence & ~AVSEEK_FORCE) == SEEK_END)
        target += size;
    if (target < 0 || target > size)
        return -1;
    in->pos = static_cast<std::size_t>(target);
    return target;
}

bool appendFrame(const AVFrame* frame, std::int64_t duration, DecodedGif& out)
{
    DecodedFrame f;
    f.width = frame->width;
    f.height = frame->height;
    f.duration = duration;
    f.rgb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 3);
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        std::uint8_t* dst = f.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) * 3;
        for (int x = 0; x < f.width; ++x, dst += 3) {
            if (frame->format == AV_PIX_FMT_PAL8) {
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
    MemoryInput input{&bytes};
    constexpr int kBufferSize = 4096;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 0, &input, readPacket, nullptr, seekInput);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "min_delay", "0", 0); // report a zero delay as zero
    const AVCodec* codec = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto cleanup = [&]() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        av_dict_free(&options);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    };
    if (avformat_open_input(&format, nullptr, av_find_input_format("gif"), &options) < 0) {
        out.error = "demuxer refused the file";
        cleanup();
        return out;
    }
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        out.error = "no stream";
        cleanup();
        return out;
    }
    codec = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
    decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[0]->codecpar);
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        out.error = "decoder refused the stream";
        cleanup();
        return out;
    }
    std::vector<std::int64_t> durations;
    std::size_t next = 0;
    auto drain = [&]() {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const std::int64_t d = next < durations.size() ? durations[next] : -1;
            ++next;
            if (!appendFrame(frame, d, out))
                return false;
            av_frame_unref(frame);
        }
        return true;
    };
    bool good = true;
    while (good && av_read_frame(format, packet) >= 0) {
        durations.push_back(packet->duration);
        if (avcodec_send_packet(decoder, packet) < 0) {
            out.error = "decoder rejected a packet";
            good = false;
        }
        av_packet_unref(packet);
        good = good && drain();
    }
    if (good) {
        avcodec_send_packet(decoder, nullptr);
        good = drain();
    }
    out.ok = good;
    cleanup();
    return out;
}

} // namespace fw::testsupport
