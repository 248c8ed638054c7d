/*
 * Feeds a byte vector to FFmpeg through a custom input context and passes the decoded frames to a
 * callback. The two input callbacks share a read position over the caller's bytes, which are not
 * copied. Packets are read one at a time, their durations queued, and the decoder drained after
 * each, then once more after a flush. Every exit after setup goes through the same cleanup.
 */
#include "support/ffmpeg_memory_decode.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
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
    // End of data must be reported as AVERROR_EOF; a return of 0 is not an end of file to FFmpeg.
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
    // With AVSEEK_SIZE FFmpeg asks for the total length, and the position must not move.
    if (whence == AVSEEK_SIZE)
        return size;
    std::int64_t target = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR)
        target += static_cast<std::int64_t>(in->pos);
    else if ((whence & ~AVSEEK_FORCE) == SEEK_END)
        target += size;
    // A target equal to the size is allowed: the next read then reports the end.
    if (target < 0 || target > size)
        return -1;
    in->pos = static_cast<std::size_t>(target);
    return target;
}

} // namespace

bool DecodeFromMemory(const std::vector<std::uint8_t>& bytes, const char* demuxer, const char* optionName,
                      const char* optionValue, const std::function<bool(const AVFrame&, std::int64_t)>& onFrame,
                      std::string& error)
{
    MemoryInput input{&bytes};
    constexpr int kBufferSize = 4096;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 0, &input, readPacket, nullptr, seekInput);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    // This flag leaves the input context to the caller, so closing the format does not free it and
    // cleanup has to.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set(&options, optionName, optionValue, 0);
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Also runs after a failed open, when FFmpeg has already freed the format and set it to null;
    // the free calls accept null.
    auto cleanup = [&]() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        av_dict_free(&options);
        if (io) {
            // FFmpeg may have replaced the buffer given at the start, so the one the context holds
            // now is freed.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    };
    if (const int opened = avformat_open_input(&format, nullptr, av_find_input_format(demuxer), &options); opened < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(opened, text, sizeof text);
        error = std::string("demuxer refused the file: ") + text;
        cleanup();
        return false;
    }
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        error = "no stream";
        cleanup();
        return false;
    }
    const AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    // A missing codec is caught only here, as allocating a context for a null codec is allowed.
    if (!codec || avcodec_open2(decoder, codec, nullptr) < 0) {
        error = "decoder refused the stream";
        cleanup();
        return false;
    }
    std::vector<std::int64_t> durations;
    std::size_t next = 0;
    auto drain = [&]() {
        int received;
        while ((received = avcodec_receive_frame(decoder, frame)) == 0) {
            // Frames are matched to durations by position, which holds while each packet yields
            // one frame in order; a frame beyond the queue gets -1.
            const std::int64_t d = next < durations.size() ? durations[next] : -1;
            ++next;
            if (!onFrame(*frame, d))
                return false;
            av_frame_unref(frame);
        }
        // EAGAIN means the decoder wants another packet and EOF that the flush is complete; other
        // codes are real failures.
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
            error = "decoder failed on a frame";
            return false;
        }
        return true;
    };
    bool good = true;
    while (good && av_read_frame(format, packet) >= 0) {
        // Rescaled to hundredths: 40 units of 1/1000 s become 4.
        durations.push_back(av_rescale_q(packet->duration, stream->time_base, AVRational{1, 100}));
        if (avcodec_send_packet(decoder, packet) < 0) {
            error = "decoder rejected a packet";
            good = false;
        }
        av_packet_unref(packet);
        good = good && drain();
    }
    if (good) {
        // A null packet starts the flush, which brings out frames the decoder still holds back.
        avcodec_send_packet(decoder, nullptr);
        good = drain();
    }
    cleanup();
    return good;
}

} // namespace fw::testsupport
