/*
 * Paints test videos whose frames carry their own number, encodes them with FFmpeg, and reads the
 * number or the coloured corners back from a decoded picture. writeVideo turns a VideoPlan into a
 * file: it picks muxer and encoder, sets every option, opens the encoder, describes the stream,
 * writes the header, and then feeds painted frames through encodeAndWrite until the flush and the
 * trailer. That order is fixed, because each step reads what the one before it settled. The
 * painter and the readers share the same size helpers, so a change to one layout moves both.
 * Further writers make sound-only files, join streams, and cut or damage copies.
 */
#include "fixture_video.h"

#include "core/video/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>
#include <memory>
#include <numbers>
#include <system_error>

#include <unistd.h>

namespace fw::fixtures {

namespace {

constexpr int kBits = 16; // frame numbers 0..65535

std::string avText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

Status failed(const std::string& what, int code) { return Status::failure(what + ": " + avText(code)); }

// Returns null for a pair that has no form here, such as Ffv1 as a raw stream. Callers must test
// for that, since newOutput takes a null muxer as a request to guess from the file name.
const char* muxerName(Container c, Codec codec)
{
    switch (c) {
    case Container::Avi: return "avi";
    case Container::Mkv: return "matroska";
    case Container::Mp4: return "mp4";
    case Container::MpegPs: return codec == Codec::Mpeg1 ? "mpeg" : codec == Codec::Mpeg2 ? "vob" : nullptr;
    case Container::RawStream:
        switch (codec) {
        case Codec::H264: return "h264";
        case Codec::Mpeg4: return "m4v";
        case Codec::Mjpeg: return "mjpeg";
        default: return nullptr;
        }
    }
    return nullptr;
}

const char* encoderName(Codec c)
{
    switch (c) {
    case Codec::Ffv1: return "ffv1";
    case Codec::RawBgr24: return "rawvideo";
    case Codec::Mpeg4: return "mpeg4";
    case Codec::H264: return "libx264";
    case Codec::Mjpeg: return "mjpeg";
    case Codec::Mpeg1: return "mpeg1video";
    case Codec::Mpeg2: return "mpeg2video";
    case Codec::Hevc: return "libx265";
    }
    return nullptr;
}

// These codecs get the same treatment in writeVideo: fixed quantiser, minimum key frame distance
// and scene change threshold.
bool isMpegVideo(Codec c) { return c == Codec::Mpeg1 || c == Codec::Mpeg2 || c == Codec::Mpeg4; }

// paintFrame always makes BGR pictures; writeVideo builds its scaler from BGR24 to the format
// chosen here, so a new codec needs a format its encoder accepts.
AVPixelFormat encoderFormat(Codec c)
{
    switch (c) {
    case Codec::Ffv1: return AV_PIX_FMT_0RGB32; // B, G, R, 0 in memory: lossless RGB
    case Codec::RawBgr24: return AV_PIX_FMT_BGR24;
    case Codec::Mjpeg: return AV_PIX_FMT_YUVJ420P;
    default: return AV_PIX_FMT_YUV420P;
    }
}

// Sends one frame (or the flush when null) and writes every packet the encoder gives back.
Status encodeAndWrite(AVCodecContext* enc, AVFormatContext* out, AVStream* st, const AVFrame* frame, AVPacket* pkt)
{
    int rc = avcodec_send_frame(enc, frame);
    if (rc < 0)
        return failed("encoding", rc);
    for (;;) {
        // One frame in may give no packet or several. EAGAIN means the encoder wants another frame
        // first, EOF that a flush has drained it; both are the normal end of this loop.
        rc = avcodec_receive_packet(enc, pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return {};
        if (rc < 0)
            return failed("encoding", rc);
        // The muxer may replace the stream's time base when it writes the header. Matroska counts
        // in milliseconds, so frame 3 at 25 per second goes from 3 ticks of 1/25 s to 120.
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        // The writer takes over the packet's reference and leaves the packet blank, which is why
        // the same one can be received into again without an unref.
        rc = av_interleaved_write_frame(out, pkt);
        if (rc < 0)
            return failed("writing", rc);
    }
}

struct Output {
    video::OutputPtr format;
    video::CodecPtr encoder;
    // Belongs to the format context, so it is a plain pointer and is valid only as long as format
    // is.
    AVStream* stream = nullptr;
};

// Opens the file and writes the header once the encoder is configured.
Status openOutput(Output& o, const std::filesystem::path& file)
{
    // Muxers with this flag do their own input and output and must not be given an opened file.
    if (!(o.format->oformat->flags & AVFMT_NOFILE)) {
        const int rc = avio_open(&o.format->pb, file.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return failed("opening " + file.string(), rc);
    }
    const int rc = avformat_write_header(o.format.get(), nullptr);
    return rc < 0 ? failed("writing the header", rc) : Status{};
}

// Creates the muxer, the unopened encoder and the stream that joins them. The caller still has to
// set up and open the encoder and copy its parameters to the stream before openOutput writes the
// header. After a failure the Output may be half filled; its smart pointers hold whatever was
// made.
Status newOutput(Output& o, const std::filesystem::path& file, const char* muxer, const char* encoder)
{
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, muxer, file.c_str());
    if (rc < 0 || !raw)
        return failed(std::string("no muxer ") + (muxer ? muxer : "for " + file.string()), rc);
    o.format.reset(raw);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        return Status::failure(std::string("no encoder ") + encoder);
    o.encoder.reset(avcodec_alloc_context3(codec));
    o.stream = avformat_new_stream(raw, nullptr);
    if (!o.encoder || !o.stream)
        return Status::failure("out of memory");
    // Such containers keep the codec's headers once in the file header instead of in the packets.
    // The encoder has to know this before it is opened.
    if (raw->oformat->flags & AVFMT_GLOBALHEADER)
        o.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return {};
}

// Writes three bytes in B, G, R order, so the picture must be 24-bit. There is no bounds check:
// callers keep x and y inside the picture.
void put(Dib& d, int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    std::uint8_t* p = d.scanLine(y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

// Height of the strip of number blocks at the top, used by both paintFrame and readFrameNumber: 16
// rows of a picture 64 high, and 8 for anything up to 35.
int bandHeight(int height) { return std::max(8, height / 4); }
int cornerMarkSize(int width, int height) { return std::max(8, std::min(width, height) / 4); }

// Fine enough for every rate of the tests: 1001/30000 s and 1/120 s are whole ticks.
constexpr int kVariableTicks = 120000;
// Blocks in proportion to the width, so that a scaled picture (the preview) still reads.
int cellLeft(int bit, int width) { return bit * width / kBits; }

} // namespace

// Layers are painted in order, later ones covering earlier ones: background with the moving
// square, number blocks, corner marks. The marks therefore hide number blocks. At 96x64 the red
// mark is 16x16 and covers the first block whole; its mean of 85 is neither black nor white, so
// readFrameNumber gives -1 for such a frame.
Dib paintFrame(int number, int width, int height, bool cornerMarks)
{
    Dib d(width, height, 24);
    const int square = std::max(4, height / 6);
    // The square moves 4 pixels a frame and wraps before it would leave the right edge. At 96x64
    // it is 10 wide, so frame 21 has it at 84 and frame 22 at 88 % 86 = 2. A picture no wider than
    // the square keeps it at 0.
    const int sx = width > square ? (number * 4) % (width - square) : 0;
    const int sy = height / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A background that is never plain black or white, changing from frame to frame.
            const auto b = static_cast<std::uint8_t>(60 + x * 120 / std::max(1, width));
            const auto g = static_cast<std::uint8_t>(60 + y * 120 / std::max(1, height));
            const auto r = static_cast<std::uint8_t>(60 + (number * 37) % 120);
            const bool inSquare = x >= sx && x < sx + square && y >= sy && y < sy + square;
            if (inSquare)
                put(d, x, y, 40, 200, 230);
            else
                put(d, x, y, b, g, r);
        }
    const int band = bandHeight(height);
    for (int bit = 0; bit < kBits; ++bit) {
        // The highest bit is leftmost. Frame 5 gives thirteen black blocks, then white, black,
        // white.
        const bool one = (number >> (kBits - 1 - bit)) & 1;
        const std::uint8_t v = one ? 255 : 0;
        for (int y = 0; y < band && y < height; ++y)
            for (int x = cellLeft(bit, width); x < cellLeft(bit + 1, width); ++x)
                put(d, x, y, v, v, v);
    }
    if (cornerMarks) {
        const int mark = cornerMarkSize(width, height);
        for (int y = 0; y < mark; ++y)
            for (int x = 0; x < mark; ++x) {
                put(d, x, y, 0, 0, 255);                             // top left: red
                put(d, width - 1 - x, y, 0, 255, 0);                 // top right: green
                put(d, x, height - 1 - y, 255, 0, 0);                // bottom left: blue
                put(d, width - 1 - x, height - 1 - y, 0, 255, 255);  // bottom right: yellow
            }
    }
    return d;
}

// Tells which mark's colour a pixel has, not where the pixel lies: finding TopLeft at the bottom
// right means the picture was turned. Positions outside the picture and depths other than 24 and
// 32 bits give None.
Corner CornerAt(const Dib& picture, int x, int y)
{
    const int bpp = picture.bitsPerPixel();
    if ((bpp != 24 && bpp != 32) || x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return Corner::None;
    const std::uint8_t* p = picture.scanLine(y) + (bpp / 8) * x;
    // Pure 0 and 255 do not survive lossy coding, so a channel counts as high above 160 and low
    // below 90. A value in between is neither, and a colour that depends on it is not recognised.
    const bool b = p[0] > 160, g = p[1] > 160, r = p[2] > 160;
    const bool lowB = p[0] < 90, lowG = p[1] < 90, lowR = p[2] < 90;
    if (r && lowG && lowB)
        return Corner::TopLeft;
    if (g && lowR && lowB)
        return Corner::TopRight;
    if (b && lowR && lowG)
        return Corner::BottomLeft;
    if (r && g && lowB)
        return Corner::BottomRight;
    return Corner::None;
}

// Samples in the order top left, top right, bottom left, bottom right. The points lie a twelfth of
// each side inwards, away from smeared edges: at 96x64 that is 8 across and 5 down, well inside
// marks of 16.
std::array<Corner, 4> CornersOf(const Dib& picture)
{
    const int w = picture.width(), h = picture.height();
    const int dx = w / 12, dy = h / 12;
    return {CornerAt(picture, dx, dy), CornerAt(picture, w - 1 - dx, dy), CornerAt(picture, dx, h - 1 - dy),
            CornerAt(picture, w - 1 - dx, h - 1 - dy)};
}

const char* CornerName(Corner corner)
{
    switch (corner) {
    case Corner::TopLeft: return "top left";
    case Corner::TopRight: return "top right";
    case Corner::BottomLeft: return "bottom left";
    case Corner::BottomRight: return "bottom right";
    case Corner::None: break;
    }
    return "none";
}

// Undoes the number blocks of paintFrame, working from the picture's own size, so a scaled copy
// reads as well. Returns -1 for an unsupported depth, a picture below the minimum size, or any
// block that is not clearly black or white.
int readFrameNumber(const Dib& picture)
{
    const int bpp = picture.bitsPerPixel();
    if ((bpp != 24 && bpp != 32) || picture.width() < kMinWidth || picture.height() < kMinHeight)
        return -1;
    const int bytes = bpp / 8;
    const int band = bandHeight(picture.height());
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // The middle of each block only: lossy coding smears its edges.
        long sum = 0;
        int count = 0;
        for (int y = band / 4; y < band - band / 4; ++y) {
            const std::uint8_t* row = picture.scanLine(y);
            const int left = cellLeft(bit, picture.width());
            const int cell = cellLeft(bit + 1, picture.width()) - left;
            // At 96x64 a block is 6 wide and 16 high; columns 1 to 4 and rows 4 to 11 of it are
            // averaged, 32 pixels in all.
            for (int x = left + cell / 4; x < left + cell - cell / 4; ++x) {
                const std::uint8_t* p = row + bytes * x;
                sum += p[0] + p[1] + p[2];
                ++count;
            }
        }
        if (count == 0)
            return -1;
        // The sum runs over three channels of each pixel, so the mean is a grey level from 0 to
        // 255. Up to 80 reads as 0 and from 175 as 1.
        const long mean = sum / (3L * count);
        if (mean > 80 && mean < 175)
            return -1; // neither black nor white: not a numbered frame
        // Blocks come highest bit first, so each one doubles what was read before: the final 1, 0,
        // 1 of frame 5 build 1, 2, 5.
        number = number * 2 + (mean >= 175 ? 1 : 0);
    }
    return number;
}

// At 96x64 each number block is 6 pixels wide. Everything not passed in keeps VideoPlan's
// defaults.
VideoPlan smallCodedPlan(Codec codec, Container container, int rateNum, int rateDen, int frames, int gop, int bFrames)
{
    VideoPlan p;
    p.width = 96;
    p.height = 64;
    p.rateNum = rateNum;
    p.rateDen = rateDen;
    p.frames = frames;
    p.codec = codec;
    p.container = container;
    p.gop = gop;
    p.bFrames = bFrames;
    return p;
}

// Gives the start of each frame in seconds; writeVideo takes its variable-rate timestamps from
// here too. The rates must be positive, which writeVideo checks before it calls this but this
// function does not.
std::vector<double> FrameTimes(const VideoPlan& plan)
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(std::max(plan.frames, 0)));
    if (plan.rateChanges.empty()) {
        for (int i = 0; i < plan.frames; ++i)
            times.push_back(static_cast<double>(i) * plan.rateDen / plan.rateNum);
        return times;
    }
    // Whole ticks, so that the times written are the times told.
    std::int64_t tick = 0;
    for (int i = 0; i < plan.frames; ++i) {
        const double t = static_cast<double>(tick) / kVariableTicks;
        times.push_back(t);
        int num = plan.rateNum, den = plan.rateDen;
        // Every change that has begun is applied, so the last one in the list wins, not the latest
        // in time. Keep the list sorted by fromSeconds. The small tolerance lets a change begin on
        // a frame whose time falls short of it by rounding alone.
        for (const VideoPlan::RateChange& change : plan.rateChanges)
            if (change.fromSeconds <= t + 1e-9) {
                num = change.rateNum;
                den = change.rateDen;
            }
        // The frame's length in ticks: 4800 at 25 per second, 4004 at 30000/1001. A rate that does
        // not divide evenly is rounded here for each frame.
        tick += std::llround(static_cast<double>(kVariableTicks) * den / num);
    }
    return times;
}

// An empty plan of 0 frames is accepted and gives a file with header and trailer only if the muxer
// agrees. The return value reports the first step that failed, and a file already begun is then
// left behind.
Status writeVideo(const std::filesystem::path& file, const VideoPlan& plan)
{
    av_log_set_level(AV_LOG_ERROR); // encoder statistics are noise in test output
    // The block row can number 65536 frames, 0 to 65535, and a longer plan would repeat numbers. A
    // sarNum of 0 is allowed and leaves the pixel shape unset.
    if (plan.width < kMinWidth || plan.height < kMinHeight || plan.frames < 0 || plan.rateNum <= 0
        || plan.rateDen <= 0 || plan.frames > (1 << kBits) || plan.sarNum < 0 || plan.sarDen <= 0)
        return Status::failure("unusable fixture geometry");
    for (const VideoPlan::RateChange& change : plan.rateChanges)
        if (change.rateNum <= 0 || change.rateDen <= 0)
            return Status::failure("unusable fixture rate");
    const bool variable = !plan.rateChanges.empty();
    const std::vector<double> times = FrameTimes(plan);
    const char* muxer = muxerName(plan.container, plan.codec);
    if (!muxer)
        return Status::failure("this codec has no raw stream form here");
    Output o;
    if (Status s = newOutput(o, file, muxer, encoderName(plan.codec)); !s)
        return s;
    AVCodecContext* enc = o.encoder.get();
    enc->width = plan.width;
    enc->height = plan.height;
    enc->pix_fmt = encoderFormat(plan.codec);
    // At a constant rate one tick is one frame, so the frame index serves as timestamp. With rate
    // changes a tick is 1/120000 s.
    enc->time_base = variable ? AVRational{1, kVariableTicks} : AVRational{plan.rateDen, plan.rateNum};
    enc->framerate = AVRational{plan.rateNum, plan.rateDen};
    if (plan.sarNum > 0)
        enc->sample_aspect_ratio = AVRational{plan.sarNum, plan.sarDen};
    enc->gop_size = plan.gop;
    enc->max_b_frames = plan.bFrames;
    enc->thread_count = 1;
    if (isMpegVideo(plan.codec) || plan.codec == Codec::Mjpeg) {
        // Good fixed quality keeps the number blocks readable.
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // The encoder counts quality in lambda units, so a quantiser of 3 is scaled by
        // FF_QP2LAMBDA.
        enc->global_quality = FF_QP2LAMBDA * 3;
    }
    if (isMpegVideo(plan.codec))
        enc->keyint_min = plan.gop; // no extra key frames at scene changes
    if (plan.container == Container::MpegPs) // the rate a DVD allows: room for any picture of ours
        av_opt_set_int(o.format->priv_data, "muxrate", 10080000, 0);
    if (plan.container == Container::Mp4 && plan.indexFirst)
        av_opt_set(o.format->priv_data, "movflags", "faststart", 0);
    if (plan.codec == Codec::H264) {
        // x264 takes its key frame rules from this string. Without scenecut=0 it could add key
        // frames where the picture changes much, and tests that rely on the planned distance would
        // seek differently.
        std::string params = "keyint=" + std::to_string(plan.gop) + ":min-keyint=" + std::to_string(plan.gop)
            + ":scenecut=0:bframes=" + std::to_string(plan.bFrames);
        if (plan.keyFrames == KeyFrames::OpenGop)
            params += ":open-gop=1";
        else if (plan.keyFrames == KeyFrames::IntraRefresh)
            params += ":intra-refresh=1";
        av_opt_set(enc->priv_data, "preset", "veryfast", 0);
        av_opt_set(enc->priv_data, "crf", "20", 0);
        av_opt_set(enc->priv_data, "x264-params", params.c_str(), 0);
    }
    if (plan.codec == Codec::Hevc) {
        const std::string params = "keyint=" + std::to_string(plan.gop) + ":min-keyint=" + std::to_string(plan.gop)
            + ":scenecut=0:bframes=" + std::to_string(plan.bFrames) + ":log-level=none";
        av_opt_set(enc->priv_data, "preset", "veryfast", 0);
        av_opt_set(enc->priv_data, "crf", "20", 0);
        av_opt_set(enc->priv_data, "x265-params", params.c_str(), 0);
    }
    // The option belongs to the codec's private settings, so the search has to go into the child
    // objects. The huge threshold keeps scene changes from starting a key frame.
    if (isMpegVideo(plan.codec))
        av_opt_set_int(enc, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
    int rc = avcodec_open2(enc, enc->codec, nullptr);
    if (rc < 0)
        return failed("opening the encoder", rc);
    // Copied only after opening, because the encoder fills in its header data when it is opened.
    rc = avcodec_parameters_from_context(o.stream->codecpar, enc);
    if (rc < 0)
        return failed("stream parameters", rc);
    // Only a wish: avformat_write_header may choose another, which encodeAndWrite allows for.
    o.stream->time_base = enc->time_base;
    if (!variable) {
        o.stream->avg_frame_rate = enc->framerate;
        o.stream->r_frame_rate = enc->framerate;
    }
    o.stream->sample_aspect_ratio = enc->sample_aspect_ratio;
    // A full turn without flips needs no matrix. The side data must be on the stream before
    // openOutput, as the header carries it.
    if (plan.rotation % 360 != 0 || plan.hflip || plan.vflip) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(o.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!matrix)
            return Status::failure("out of memory");
        // This call overwrites the whole matrix and the flip changes what is there, so the flip
        // has to come second.
        av_display_rotation_set(matrix, plan.rotation);
        av_display_matrix_flip(matrix, plan.hflip, plan.vflip);
    }
    if (Status s = openOutput(o, file); !s)
        return s;

    video::FramePtr frame(av_frame_alloc());
    video::PacketPtr pkt(av_packet_alloc());
    if (!frame || !pkt)
        return Status::failure("out of memory");
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    rc = av_frame_get_buffer(frame.get(), 0);
    if (rc < 0)
        return failed("frame buffer", rc);
    video::ScalerPtr sws(sws_getContext(plan.width, plan.height, AV_PIX_FMT_BGR24, plan.width, plan.height,
                                     enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws)
        return Status::failure("no converter to the encoder's format");
    for (int i = 0; i < plan.frames; ++i) {
        // The encoder may still hold the previous picture, for B-frames for instance. This gives
        // the frame a fresh buffer in that case; otherwise painting would alter a picture not yet
        // encoded.
        rc = av_frame_make_writable(frame.get());
        if (rc < 0)
            return failed("frame buffer", rc);
        const Dib picture = paintFrame(i, plan.width, plan.height, plan.cornerMarks);
        // The picture is stored bottom row first. Starting at the top row with a negative stride
        // makes the scaler walk it downwards, so the video comes out upright.
        const std::uint8_t* src[4] = {picture.scanLine(0), nullptr, nullptr, nullptr};
        const int srcStride[4] = {-static_cast<int>(picture.stride()), 0, 0, 0};
        sws_scale(sws.get(), src, srcStride, 0, plan.height, frame->data, frame->linesize);
        // Multiplying back by the tick rate and rounding restores the whole tick that FrameTimes
        // counted.
        frame->pts = variable ? std::llround(times[static_cast<std::size_t>(i)] * kVariableTicks) : i;
        if (Status s = encodeAndWrite(enc, o.format.get(), o.stream, frame.get(), pkt.get()); !s)
            return s;
    }
    // The null frame makes the encoder give up the pictures it has held back; without it the last
    // ones would be missing.
    if (Status s = encodeAndWrite(enc, o.format.get(), o.stream, nullptr, pkt.get()); !s)
        return s;
    rc = av_write_trailer(o.format.get());
    return rc < 0 ? failed("writing the trailer", rc) : Status{};
}

// Writes a mono 440 Hz tone at half volume, with no video stream. The extension decides the form:
// .mka gives AAC in Matroska, anything else 16-bit PCM in WAV.
Status writeSoundOnly(const std::filesystem::path& file, double seconds)
{
    av_log_set_level(AV_LOG_ERROR);
    const bool matroska = file.extension() == ".mka";
    Output o;
    if (Status s = newOutput(o, file, matroska ? "matroska" : "wav", matroska ? "aac" : "pcm_s16le"); !s)
        return s;
    AVCodecContext* enc = o.encoder.get();
    constexpr int kRate = 44100;
    enc->sample_rate = kRate;
    enc->sample_fmt = matroska ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&enc->ch_layout, 1);
    enc->time_base = AVRational{1, kRate};
    enc->bit_rate = matroska ? 64000 : 0;
    int rc = avcodec_open2(enc, enc->codec, nullptr);
    if (rc < 0)
        return failed("opening the encoder", rc);
    rc = avcodec_parameters_from_context(o.stream->codecpar, enc);
    if (rc < 0)
        return failed("stream parameters", rc);
    o.stream->time_base = enc->time_base;
    if (Status s = openOutput(o, file); !s)
        return s;

    video::FramePtr frame(av_frame_alloc());
    video::PacketPtr pkt(av_packet_alloc());
    if (!frame || !pkt)
        return Status::failure("out of memory");
    // AAC asks for a fixed number of samples per frame. PCM reports 0, meaning any number, and
    // gets 1024.
    const int perFrame = enc->frame_size > 0 ? enc->frame_size : 1024;
    frame->format = enc->sample_fmt;
    frame->sample_rate = kRate;
    frame->nb_samples = perFrame;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    rc = av_frame_get_buffer(frame.get(), 0);
    if (rc < 0)
        return failed("frame buffer", rc);
    const long total = std::lround(seconds * kRate);
    // For 0.1 s there are 4410 samples: four frames of 1024 and a last one of 314.
    for (long done = 0; done < total; done += perFrame) {
        rc = av_frame_make_writable(frame.get());
        if (rc < 0)
            return failed("frame buffer", rc);
        // A short last frame keeps the duration exact.
        frame->nb_samples = static_cast<int>(std::min<long>(perFrame, total - done));
        for (int i = 0; i < frame->nb_samples; ++i) {
            // The phase follows the sample's place in the whole tone, so there is no jump between
            // frames.
            const double v = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(done + i) / kRate);
            if (matroska)
                reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(v);
            else
                reinterpret_cast<std::int16_t*>(frame->data[0])[i] = static_cast<std::int16_t>(v * 32767);
        }
        frame->pts = done;
        if (Status s = encodeAndWrite(enc, o.format.get(), o.stream, frame.get(), pkt.get()); !s)
            return s;
    }
    if (Status s = encodeAndWrite(enc, o.format.get(), o.stream, nullptr, pkt.get()); !s)
        return s;
    rc = av_write_trailer(o.format.get());
    return rc < 0 ? failed("writing the trailer", rc) : Status{};
}

// The same 375 frames under different key frame layouts, each with the file name to write it to.
// The muxer comes from the plan's container and not from the name, so the two must be kept in
// step.
std::vector<NamedPlan> hardSeekPlans()
{
    auto plan = [](Codec codec, Container container, int gop, KeyFrames keys = KeyFrames::Closed) {
        VideoPlan p;
        p.frames = 375;
        p.codec = codec;
        p.container = container;
        p.gop = gop;
        // With a distance of 1 every frame is a key frame and B-frames have no place.
        p.bFrames = gop > 1 ? (codec == Codec::H264 ? 3 : 2) : 0;
        p.keyFrames = keys;
        return p;
    };
    return {
        {"intra.mkv", plan(Codec::Ffv1, Container::Mkv, 1)},
        {"mpeg1.mpg", plan(Codec::Mpeg1, Container::MpegPs, 15)},
        {"mpeg2.mpg", plan(Codec::Mpeg2, Container::MpegPs, 15)},
        {"open-gop.mp4", plan(Codec::H264, Container::Mp4, 126, KeyFrames::OpenGop)},
        {"open-gop.mkv", plan(Codec::H264, Container::Mkv, 126, KeyFrames::OpenGop)},
        {"recovery.mp4", plan(Codec::H264, Container::Mp4, 124, KeyFrames::IntraRefresh)},
        {"recovery.mkv", plan(Codec::H264, Container::Mkv, 124, KeyFrames::IntraRefresh)},
    };
}

namespace {

Result<std::vector<char>> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Result<std::vector<char>>::failure("cannot read " + file.string());
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Status writeBytes(const std::filesystem::path& file, const char* data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // A failed open also leaves the stream in a failed state, so this one test covers opening and
    // writing.
    return out ? Status{} : Status::failure("cannot write " + file.string());
}

} // namespace

// Copies the best video stream of each source into one Matroska file without encoding again;
// source i becomes stream i. Only mainStream is flagged as default, and an index outside the list
// flags none.
Status writeVideoStreams(const std::filesystem::path& target, const std::vector<std::filesystem::path>& sources,
                         int mainStream)
{
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "matroska", target.c_str());
    if (rc < 0 || !raw)
        return failed("no Matroska muxer", rc);
    video::OutputPtr out(raw);
    std::vector<video::InputPtr> inputs;
    std::vector<int> picked;
    for (const std::filesystem::path& source : sources) {
        AVFormatContext* in = nullptr;
        rc = avformat_open_input(&in, source.c_str(), nullptr, nullptr);
        if (rc < 0)
            return failed("opening " + source.string(), rc);
        // Handed to the list at once, so that the failure returns below still release it. Its
        // place there is also the stream's index.
        inputs.emplace_back(in);
        rc = avformat_find_stream_info(in, nullptr);
        if (rc < 0)
            return failed("reading " + source.string(), rc);
        const int index = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0)
            return failed("no video in " + source.string(), index);
        picked.push_back(index);
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        if (!stream)
            return Status::failure("out of memory");
        rc = avcodec_parameters_copy(stream->codecpar, in->streams[index]->codecpar);
        if (rc < 0)
            return failed("stream parameters", rc);
        // The tag belongs to the source's container and may mean nothing in Matroska; 0 lets the
        // muxer choose.
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[index]->time_base;
        stream->avg_frame_rate = in->streams[index]->avg_frame_rate;
        stream->disposition = static_cast<int>(inputs.size()) - 1 == mainStream ? AV_DISPOSITION_DEFAULT : 0;
    }
    rc = avio_open(&out->pb, target.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return failed("opening " + target.string(), rc);
    rc = avformat_write_header(out.get(), nullptr);
    if (rc < 0)
        return failed("writing the header", rc);
    video::PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return Status::failure("out of memory");
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        AVFormatContext* in = inputs[i].get();
        while ((rc = av_read_frame(in, pkt.get())) >= 0) {
            if (pkt->stream_index != picked[i]) {
                // A skipped packet has to be released here, while one that is written is taken
                // over by the writer.
                av_packet_unref(pkt.get());
                continue;
            }
            av_packet_rescale_ts(pkt.get(), in->streams[picked[i]]->time_base, out->streams[i]->time_base);
            pkt->stream_index = static_cast<int>(i);
            rc = av_interleaved_write_frame(out.get(), pkt.get());
            if (rc < 0)
                return failed("writing", rc);
        }
        // The loop ends on any negative code; only the end of the file is a success.
        if (rc != AVERROR_EOF)
            return failed("reading", rc);
    }
    rc = av_write_trailer(out.get());
    return rc < 0 ? failed("writing the trailer", rc) : Status{};
}

// Keeps the leading part of the file, like a broken-off download: 0.5 of 1001 bytes keeps 500. The
// fraction is held to 0 to 1, so 0 or less gives an empty file.
Status writeCutCopy(const std::filesystem::path& source, const std::filesystem::path& target, double fraction)
{
    const auto bytes = readBytes(source);
    if (!bytes)
        return Status::failure(bytes.error());
    const auto keep = static_cast<std::size_t>(static_cast<double>(bytes->size()) * std::clamp(fraction, 0.0, 1.0));
    return writeBytes(target, bytes->data(), keep);
}

// Flips single bits at random places after the first spare bytes, which stay intact. The seed
// makes the damage repeatable. A place can be drawn twice, which restores that bit, so bits is an
// upper limit on the changes.
Status writeFlippedCopy(const std::filesystem::path& source, const std::filesystem::path& target, int bits,
                        unsigned seed, std::size_t spare)
{
    auto bytes = readBytes(source);
    if (!bytes)
        return Status::failure(bytes.error());
    std::vector<char>& data = *bytes;
    // Without a byte beyond the spare ones the range of places below would be empty.
    if (data.size() <= spare)
        return Status::failure("nothing to flip in " + source.string());
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> place(spare * 8, data.size() * 8 - 1);
    for (int i = 0; i < bits; ++i) {
        const std::size_t bit = place(random);
        // Bit 8003 is bit 3 of byte 1000, so that byte is XORed with 8.
        data[bit / 8] = static_cast<char>(data[bit / 8] ^ (1 << (bit % 8)));
    }
    return writeBytes(target, data.data(), data.size());
}

TempDir::TempDir()
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string pattern = (base / "framewick-XXXXXX").string();
    // mkdtemp replaces the X letters in place and creates the folder. If it fails, m_path stays
    // empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        std::error_code ec;
        // The error code form does not throw on a file system error, which a destructor must not
        // do; a folder that cannot be removed is left.
        std::filesystem::remove_all(m_path, ec);
    }
}

} // namespace fw::fixtures
