// Writes one animated GIF twice from the same colour-reduced frames: "plain" (every frame whole
// with its own table, as appended) for an outside optimiser to work on, and "ours" (compacted,
// shared table) as the generation run finishes it. Prints timings and sizes.
//
//   gif_bench_cli --dir DIR PLAIN.gif OURS.gif            frames: DIR/*.ppm (binary P6), by name
//   gif_bench_cli --synthetic N WxH PLAIN.gif OURS.gif    generated small-motion frames
//   gif_bench_cli --video FILE N WxH PLAIN.gif OURS.gif   the first N frames of a video, scaled
#include "core/gif/color_reduction.h"
#include "core/gif/gif_image.h"

#include "gif_bench_frames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using fw::Dib;
using Clock = std::chrono::steady_clock;

// Milliseconds with a fraction. The clock is steady, so a change of the system time during a run
// cannot distort the result.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads one binary P6 picture with 8 bits per channel. A header with a comment line is refused,
// because the number expected in its place cannot be extracted. On a failure in the pixel rows the
// picture is already resized and partly filled, so the caller must discard it.
bool readPpm(const std::filesystem::path& path, Dib& out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Left unread, it would
    // shift all the colour bytes by one; skipping whitespace in general could swallow pixel values
    // that look like blanks.
    in.get();
    // The resize comes last in the condition, so it runs only with numbers that were parsed from a
    // header of the right kind.
    if (!in || magic != "P6" || maxValue != 255 || !out.resize(width, height, 24))
        return false;
    std::vector<char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        if (!in.read(row.data(), static_cast<std::streamsize>(row.size())))
            return false;
        std::uint8_t* dst = out.scanLine(y);
        for (int x = 0; x < width; ++x) { // RGB in the file, BGR in the picture
            dst[3 * x] = static_cast<std::uint8_t>(row[3 * x + 2]);
            dst[3 * x + 1] = static_cast<std::uint8_t>(row[3 * x + 1]);
            dst[3 * x + 2] = static_cast<std::uint8_t>(row[3 * x]);
        }
    }
    return true;
}

// Appends up to count frames, scaled to the given size as 24-bit pictures. A video with fewer
// frames still succeeds with what it has; only a file that gives no frame at all, or cannot be
// opened, is a failure.
bool readVideo(const char* file, int count, int width, int height, std::vector<Dib>& frames)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file, nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    // Takes out what the decoder has ready. One packet may yield no frame or several, so this
    // loops until the decoder has nothing more for now or count is reached.
    auto take = [&]() {
        while (static_cast<int>(frames.size()) < count && avcodec_receive_frame(decoder, frame) == 0) {
            // The cached context is reused while the frame size and pixel format stay the same and
            // rebuilt when a frame differs, so a change in mid-stream is handled.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                width, height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            Dib dib(width, height, 24);
            // Top row first: start at the last memory row and walk upwards.
            std::uint8_t* dst[1] = {dib.scanLine(0)};
            const int stride[1] = {-static_cast<int>(dib.stride())};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, stride);
            frames.push_back(std::move(dib));
            av_frame_unref(frame);
        }
    };
    while (static_cast<int>(frames.size()) < count && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            avcodec_send_packet(decoder, packet);
        // Each packet read has to be released, those of other streams too, before the next one is
        // read into the same object.
        av_packet_unref(packet);
        take();
    }
    // A null packet tells the decoder that the input has ended, and it then gives out the frames
    // it still held back for reordering. Without it the last frames of a short video would be
    // missing. If count is already reached, the following call does nothing.
    avcodec_send_packet(decoder, nullptr);
    take();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return !frames.empty();
}

// Turns "320x180" into 320 and 180. A missing part or a zero gives false, and main() then ends
// with the usage text.
bool parseSize(const char* text, int& width, int& height)
{
    return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

// Returns 2 for a wrong call, so that a script can tell it from the 1 of a failed run.
int usage()
{
    std::fprintf(stderr,
        "usage: gif_bench_cli --dir DIR PLAIN.gif OURS.gif\n"
        "       gif_bench_cli --synthetic N WxH PLAIN.gif OURS.gif\n"
        "       gif_bench_cli --video FILE N WxH PLAIN.gif OURS.gif\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace fw::gif;
    std::vector<Dib> frames;
    // The index in argv of the plain output path, with the other output path right after it. It
    // differs by mode: with --dir the outputs are argv[3] and argv[4].
    int rest = 0;
    int width = 0, height = 0;
    if (argc == 5 && std::strcmp(argv[1], "--dir") == 0) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argv[2]))
            if (entry.path().extension() == ".ppm")
                files.push_back(entry.path());
        // Directory order is unspecified, so the names decide the frame order. They compare as
        // text: frame10.ppm comes before frame2.ppm, so numbers in names need leading zeros.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            frames.emplace_back();
            if (!readPpm(file, frames.back())) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
        }
        rest = 3;
    } else if (argc == 6 && std::strcmp(argv[1], "--synthetic") == 0 && parseSize(argv[3], width, height)) {
        for (int i = 0; i < std::atoi(argv[2]); ++i)
            frames.push_back(bench::TrueColorMotionFrame(width, height, i));
        rest = 4;
    } else if (argc == 7 && std::strcmp(argv[1], "--video") == 0 && parseSize(argv[4], width, height)) {
        if (!readVideo(argv[2], std::atoi(argv[3]), width, height, frames)) {
            std::fprintf(stderr, "cannot read video %s\n", argv[2]);
            return 1;
        }
        rest = 5;
    } else {
        return usage();
    }
    // Also reached with a directory without .ppm files or a frame count of 0, which is what atoi
    // gives for text that is no number.
    if (frames.empty())
        return usage();

    // Colour reduction once; both files are built from these indexed frames.
    auto start = Clock::now();
    std::vector<Dib> reduced;
    for (const Dib& frame : frames) {
        auto result = ConvertToPalette(frame, PaletteMode::QuantizedPalette, DitherChoice::NoDither, 8);
        if (!result) {
            std::fprintf(stderr, "colour reduction failed: %s\n", result.error().c_str());
            return 1;
        }
        reduced.push_back(std::move(*result));
    }
    const double reduceMs = msSince(start);

    // Appends the same indexed frames to either image, so that the two files differ only through
    // the finishing steps below.
    auto build = [&](TGIFImage& image) {
        for (const Dib& frame : reduced) {
            const int index = *image.AppendFrame(frame);
            // The looping extension belongs to the whole animation and is written once, with the
            // first frame.
            if (index == 0)
                image.Frame(0).AddExtension(std::make_unique<TGIFAppExtNSLoop>());
            // GIF delays count hundredths of a second, so 10 shows each frame for a tenth of a
            // second.
            image.Frame(index).EnsureGraphicControlExtension().Delay = 10;
        }
    };
    TGIFImage plain;
    build(plain);
    if (auto status = plain.SaveToFile(argv[rest]); !status) {
        std::fprintf(stderr, "%s\n", status.error().c_str());
        return 1;
    }
    TGIFImage ours;
    build(ours);
    // Restarted after the build, so appending the frames does not count as compaction.
    start = Clock::now();
    ours.CompactFrames(CompactOptions::Standard());
    if (auto status = ours.BuildSharedColorTable(); !status)
        return 1;
    const double compactMs = msSince(start);
    start = Clock::now();
    if (auto status = ours.SaveToFile(argv[rest + 1]); !status) {
        std::fprintf(stderr, "%s\n", status.error().c_str());
        return 1;
    }
    const double saveMs = msSince(start);
    // FrameCount() is read after the compaction, so kept_frames can be set against the number of
    // frames that went in.
    std::printf("frames %zu  size %dx%d  reduce_ms %.1f  compact_ms %.1f  save_ms %.1f  kept_frames %d\n",
        frames.size(), frames[0].width(), frames[0].height(), reduceMs, compactMs, saveMs, ours.FrameCount());
    return 0;
}
