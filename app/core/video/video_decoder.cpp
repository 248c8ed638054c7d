#include "core/video/video_decoder.h"

#include "core/video/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace fw::video {

namespace {

using FormatPtr = video::InputPtr;
using video::CodecPtr;
using video::FramePtr;
using video::PacketPtr;
using video::ScalerPtr;

constexpr AVRational kMicroseconds{1, 1000000};
constexpr std::size_t kRowSlack = 64; // bytes swscale may write past a row's last pixel

std::string avErrorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

int majorOf(unsigned version) { return static_cast<int>(version >> 16); }

// Swscale target for each output depth; the 8-bit one is a fixed 3:3:2 palette.
AVPixelFormat targetFormat(int bits)
{
    switch (bits) {
    case 8: return AV_PIX_FMT_BGR8;
    case 15: return AV_PIX_FMT_RGB555LE;
    case 16: return AV_PIX_FMT_RGB565LE;
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return AV_PIX_FMT_BGR0;
    default: return AV_PIX_FMT_NONE;
    }
}

int dibDepth(int bits) { return bits == 15 ? 16 : bits; }

void fillPalette332(Dib& bitmap)
{
    // BGR8 packs (msb) 2 bits blue, 3 green, 3 red (lsb).
    auto& pal = bitmap.palette();
    for (std::size_t i = 0; i < pal.size() && i < 256; ++i) {
        const unsigned r = i & 7u, g = (i >> 3) & 7u, b = (i >> 6) & 3u;
        pal[i] = PaletteEntry{static_cast<std::uint8_t>(r * 255 / 7), static_cast<std::uint8_t>(g * 255 / 7),
                              static_cast<std::uint8_t>(b * 255 / 3)};
    }
}

// Source formats swscale names as "deprecated" stand for full-range YUV.
AVPixelFormat withoutJpegRange(AVPixelFormat f, bool* fullRange)
{
    switch (f) {
    case AV_PIX_FMT_YUVJ420P: *fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: *fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: *fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return f;
    }
}

std::atomic<bool> s_libraryLogShown{false};

// How a stored picture is shown: the display matrix's turn and mirror, rounded to the nearest
// quarter turn. A stored pixel (p, q) shows at (a p + c q, b p + d q), moved back into the
// picture; each of a, b, c, d is -1, 0 or 1.
struct Orientation {
    int a = 1, b = 0, c = 0, d = 1;
    bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    bool swapsSides() const { return a == 0; }
    bool mirrored() const { return a * d - b * c < 0; }
    // Degrees clockwise of the turn that remains once a mirror is taken back.
    int rotation() const
    {
        const int ua = mirrored() ? -a : a, ub = b;
        if (ua == 1)
            return 0;
        if (ub == 1)
            return 90;
        if (ua == -1)
            return 180;
        return 270;
    }
};

int signOf(double v) { return v < 0 ? -1 : 1; }

Orientation orientationOf(const AVStream* s)
{
    Orientation o;
    size_t size = 0;
    const auto* m = reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!m || size < 9 * sizeof(std::int32_t))
        return o;
    const double a = m[0], b = m[1], c = m[3], d = m[4];
    if (std::abs(a) + std::abs(d) >= std::abs(b) + std::abs(c)) {
        if (a == 0 && d == 0)
            return o; // nothing to read: shown as stored
        o = {signOf(a), 0, 0, signOf(d)};
    } else {
        o = {0, signOf(b), signOf(c), 0};
    }
    return o;
}

// The width a stored picture is shown at: scaled by the pixels' aspect, at least 1.
int shownWidth(int codedWidth, AVRational sar)
{
    if (sar.num <= 0 || sar.den <= 0 || sar.num == sar.den)
        return codedWidth;
    const long double w = static_cast<long double>(codedWidth) * sar.num / sar.den;
    return static_cast<int>(std::max<long double>(1.0L, std::min<long double>(std::nearbyintl(w), 1 << 30)));
}

// What a packet's coded picture says of itself, for the codecs whose packets hold one picture
// each: whether it holds a picture at all, and whether decoding may start at it with every
// later picture the same as when decoding from further back.
struct CodedPicture {
    bool picture = false;
    bool entry = false;
};

// The NAL units of an H.264 or HEVC packet, each with the bytes it may take: length-prefixed when
// the stream's configuration record says so (MP4, Matroska), else with start codes. False when
// the packet does not parse.
template <typename Each>
bool forEachNal(const std::uint8_t* data, std::size_t size, int lengthBytes, Each each)
{
    if (lengthBytes > 0) {
        std::size_t at = 0;
        while (at < size) {
            if (size - at < static_cast<std::size_t>(lengthBytes))
                return false;
            std::size_t length = 0;
            for (int i = 0; i < lengthBytes; ++i)
                length = (length << 8) | data[at++];
            if (length == 0 || length > size - at)
                return false;
            each(data + at, length);
            at += length;
        }
        return true;
    }
    bool any = false;
    for (std::size_t at = 0; at + 3 < size; ++at)
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
            any = true;
            each(data + at + 3, size - at - 3); // what follows, at most
            at += 2;
        }
    return any;
}

// The NAL length field's size from an avcC or hvcC record; 0 for start codes.
int nalLengthBytes(const AVCodecParameters* p)
{
    const std::uint8_t* x = p->extradata;
    if (p->codec_id == AV_CODEC_ID_H264 && p->extradata_size >= 7 && x[0] == 1)
        return (x[4] & 3) + 1;
    if (p->codec_id == AV_CODEC_ID_HEVC && p->extradata_size >= 23 && x[0] == 1)
        return (x[21] & 3) + 1;
    return 0;
}

// The codecs whose packets stand for their pictures one to one. Others may hold no picture in a
// packet or several (VP8's hidden frames, packed B-frames), or key frames that are no clean
// entry points.
bool scannable(const AVCodecParameters* p)
{
    switch (p->codec_id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
        return true;
    case AV_CODEC_ID_MPEG4:
        return p->video_delay == 0; // B-frames may come packed two to a packet
    default:
        return false;
    }
}

// Nothing when the packet does not parse. For a scannable codec only.
std::optional<CodedPicture> codedPicture(const AVCodecParameters* p, const AVPacket* pkt)
{
    CodedPicture c;
    switch (p->codec_id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC: {
        const bool hevc = p->codec_id == AV_CODEC_ID_HEVC;
        const bool parsed = forEachNal(pkt->data, static_cast<std::size_t>(pkt->size), nalLengthBytes(p),
                                       [&](const std::uint8_t* nal, std::size_t) {
            const int type = hevc ? (nal[0] >> 1) & 0x3f : nal[0] & 0x1f;
            // H.264: slices, an IDR one the entry. HEVC: VCL units, the IRAP ones (BLA, IDR,
            // CRA) entries, which no later picture in output order may look behind.
            const bool slice = hevc ? type < 32 : type == 1 || type == 5;
            const bool entry = hevc ? type >= 16 && type <= 21 : type == 5;
            c.picture = c.picture || slice;
            c.entry = c.entry || entry;
        });
        if (!parsed)
            return std::nullopt;
        return c;
    }
    case AV_CODEC_ID_VP9: {
        if (pkt->size < 1)
            return std::nullopt;
        // The first frame's header: a key frame (shown or not) resets every reference.
        const unsigned b = pkt->data[0];
        if ((b >> 6) != 2)
            return std::nullopt;
        const unsigned profile = ((b >> 4) & 1) << 1 | ((b >> 5) & 1);
        const unsigned at = profile == 3 ? 2 : 3;
        const bool showExisting = (b >> at) & 1;
        c.picture = true;
        c.entry = !showExisting && ((b >> (at - 1)) & 1) == 0;
        return c;
    }
    default:
        // MPEG-1, -2 and -4: after an I-picture no later one in output order refers back.
        c.picture = true;
        c.entry = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        return c;
    }
}

// HEVC's temporal layers as the hvcC record counts them; 0 when unknown (start codes, or a
// record that does not say).
int hevcTemporalLayers(const AVCodecParameters* p)
{
    if (p->codec_id != AV_CODEC_ID_HEVC || p->extradata_size < 23 || p->extradata[0] != 1)
        return 0;
    return (p->extradata[21] >> 3) & 7;
}

// Whether no other picture is decoded from the packet's. H.264: every slice says it is no
// reference (nal_ref_idc 0). HEVC: every VCL unit is of a sub-layer non-reference kind in the
// highest temporal layer, which no picture of its own layer refers to, and no other layer may.
bool onlyNonReference(const AVCodecParameters* p, const AVPacket* pkt)
{
    const bool hevc = p->codec_id == AV_CODEC_ID_HEVC;
    const int layers = hevc ? hevcTemporalLayers(p) : 0;
    if (!(p->codec_id == AV_CODEC_ID_H264 || (hevc && layers > 0)))
        return false;
    bool slices = false;
    bool reference = false;
    const bool parsed = forEachNal(pkt->data, static_cast<std::size_t>(pkt->size), nalLengthBytes(p),
                                   [&](const std::uint8_t* nal, std::size_t length) {
        if (hevc) {
            const int type = (nal[0] >> 1) & 0x3f;
            if (type >= 32)
                return; // parameter sets, SEI and the like
            slices = true;
            if (length < 2) { // no room for the header's second byte
                reference = true;
                return;
            }
            const int temporalId = (nal[1] & 7) - 1;
            reference = reference || type > 14 || type % 2 == 1 || temporalId != layers - 1;
            return;
        }
        const int type = nal[0] & 0x1f;
        if (type == 1 || type == 5) {
            slices = true;
            reference = reference || (nal[0] & 0x60) != 0;
        }
    });
    return parsed && slices && !reference;
}

} // namespace

void ShowLibraryLog(bool shown)
{
    s_libraryLogShown = shown;
    av_log_set_level(shown ? AV_LOG_INFO : AV_LOG_QUIET);
}

struct VideoDecoder::Impl {
    FormatPtr format;
    CodecPtr codec;
    FramePtr picture; // the current picture
    FramePtr scratch; // receives the next one, so a failed decode keeps the current one
    PacketPtr packet;
    ScalerPtr scaler;
    std::vector<std::uint8_t> converted; // rows as swscale writes them, with room to spare

    int streamIndex = -1;
    int videoStreams = 0;
    Orientation orientation;
    AVRational sar{0, 1};
    std::int64_t startTime = 0; // stream time base
    bool codecTried = false;
    bool draining = false;
    bool endOfStream = false;
    bool havePicture = false;
    bool librariesChecked = false;
    bool refusedSincePicture = false; // data refused since the last picture was handed out
    bool pictureDamaged = false;
    // Pictures not decoded (DropPictures): their times, until they are handed out in turn.
    std::function<bool(std::int64_t)> droppable;
    std::vector<std::int64_t> dropped; // a heap, earliest on top
    bool timeOnly = false;             // the current picture is one of them
    std::int64_t timeOnlyTime = 0;
    // TimesOnlyFrom: past the cut every packet is only a time in `dropped`.
    std::function<bool(std::int64_t)> timesFrom;
    bool pastCut = false;
    bool cutInputEnded = false;
    // Of `dropped`: the times left out before the cut (all earlier), then those after it.
    std::size_t timesBeforeCut = 0;
    std::size_t timesPastCut = 0;
    std::int64_t timesOnlyRead = 0;
    bool decodedWaiting = false;       // scratch holds a decoded picture not yet handed out
    int outputBits = 32;
    std::string path;
    std::string lastError;

    AVStream* stream() const { return streamIndex >= 0 ? format->streams[streamIndex] : nullptr; }

    bool fail(std::string text)
    {
        lastError = std::move(text);
        return false;
    }

    void closeFile()
    {
        const bool wasOpen = format != nullptr;
        scaler.reset();
        codec.reset();
        format.reset();
        if (picture)
            av_frame_unref(picture.get());
        streamIndex = -1;
        startTime = 0;
        orientation = {};
        sar = {0, 1};
        path.clear();
        codecTried = false;
        draining = false;
        endOfStream = false;
        havePicture = false;
        refusedSincePicture = false;
        pictureDamaged = false;
        droppable = {};
        timesFrom = {};
        timesOnlyRead = 0;
        forgetDropped();
        if (wasOpen)
            videoStreams = -1;
    }

    void forgetDropped()
    {
        dropped.clear();
        pastCut = false;
        cutInputEnded = false;
        timesBeforeCut = 0;
        timesPastCut = 0;
        timeOnly = false;
        decodedWaiting = false;
        if (scratch)
            av_frame_unref(scratch.get());
    }

    // A stream time stamp in microseconds from the stream's start.
    std::int64_t microsecondsOf(std::int64_t ts) const
    {
        if (ts == AV_NOPTS_VALUE)
            return kNoPictureTime;
        return av_rescale_q(ts - startTime, stream()->time_base, kMicroseconds);
    }
    // A decoded picture's own time, and a packet's (that of the picture it holds).
    std::int64_t timeOf(const AVFrame* f) const { return microsecondsOf(f->best_effort_timestamp); }
    std::int64_t timeOf(const AVPacket* p) const { return microsecondsOf(p->pts); }

    bool droppedBefore(std::int64_t time) const
    {
        return !dropped.empty() && time != kNoPictureTime && dropped.front() < time;
    }

    // A picture not decoded: its time waits for its turn.
    void leaveOut(std::int64_t time)
    {
        dropped.push_back(time);
        std::push_heap(dropped.begin(), dropped.end(), std::greater<>());
    }

    bool takeDropped()
    {
        std::pop_heap(dropped.begin(), dropped.end(), std::greater<>());
        timeOnlyTime = dropped.back();
        dropped.pop_back();
        if (timesBeforeCut > 0)
            --timesBeforeCut;
        else if (timesPastCut > 0)
            --timesPastCut;
        timeOnly = true;
        havePicture = true;
        pictureDamaged = false;
        return true;
    }

    bool openCodec();
    bool openInput(const std::string& file, FormatPtr& into);
    bool reopenAtStart();
    void forgetPosition();
    bool takePicture();
    bool endOfData(std::string reason);
};

VideoDecoder::VideoDecoder() : d(std::make_unique<Impl>())
{
    // Failures reach the user as values and messages of our own, never as library log lines
    // on the terminal.
    if (!s_libraryLogShown)
        av_log_set_level(AV_LOG_QUIET);
    d->picture.reset(av_frame_alloc());
    d->scratch.reset(av_frame_alloc());
    d->packet.reset(av_packet_alloc());
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::LibrariesReady() const { return d->librariesChecked; }

bool VideoDecoder::BindLibraries()
{
    if (d->librariesChecked)
        return true;
    struct Lib {
        const char* name;
        unsigned linked;
        int built;
    };
    const Lib libs[] = {
        {"avcodec", avcodec_version(), LIBAVCODEC_VERSION_MAJOR},
        {"avformat", avformat_version(), LIBAVFORMAT_VERSION_MAJOR},
        {"avutil", avutil_version(), LIBAVUTIL_VERSION_MAJOR},
        {"swscale", swscale_version(), LIBSWSCALE_VERSION_MAJOR},
    };
    for (const Lib& lib : libs) {
        if (majorOf(lib.linked) != lib.built)
            return d->fail(std::string("lib") + lib.name + " " + std::to_string(majorOf(lib.linked))
                           + " is loaded, but the program was built for " + std::to_string(lib.built));
    }
    if (!d->picture || !d->scratch || !d->packet)
        return d->fail("out of memory");
    d->librariesChecked = true;
    return true;
}

bool VideoDecoder::OpenVideo(const std::string& path)
{
    d->closeFile();
    d->videoStreams = -1; // stays so unless the open succeeds
    if (!d->picture || !d->scratch || !d->packet)
        return d->fail("out of memory");

    if (!d->openInput(path, d->format))
        return false;
    d->path = path;
    AVFormatContext* raw = d->format.get();

    // The video stream FFmpeg itself takes as the main one (the default-marked stream, then the
    // one with most frames probed and the highest bit rate), unless that is cover art, which is
    // stored as a video stream but is not video: then the first real one.
    int count = 0;
    int firstVideo = -1;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream* s = raw->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (firstVideo < 0)
            firstVideo = static_cast<int>(i);
        ++count;
    }
    const int best = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    d->streamIndex = best >= 0 && !(raw->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC) ? best : firstVideo;
    d->videoStreams = count;
    if (AVStream* s = d->stream()) {
        d->startTime = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        d->orientation = orientationOf(s);
        d->sar = av_guess_sample_aspect_ratio(raw, s, nullptr);
    }
    // Other streams are never decoded, so the demuxer need not hand them over.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (static_cast<int>(i) != d->streamIndex)
            raw->streams[i]->discard = AVDISCARD_ALL;
    d->lastError.clear();
    return true;
}

void VideoDecoder::Close() { d->closeFile(); }

FileStreamInfo VideoDecoder::ReadFileInfo() const
{
    FileStreamInfo info;
    if (d->format && d->format->duration != AV_NOPTS_VALUE && d->format->duration >= 0)
        info.Duration = d->format->duration; // AV_TIME_BASE is microseconds
    return info;
}

VideoStreamInfo VideoDecoder::ReadVideoInfo() const
{
    VideoStreamInfo info;
    const AVStream* s = d->format ? d->stream() : nullptr;
    if (!s)
        return info;
    info.CodedWidth = s->codecpar->width;
    info.CodedHeight = s->codecpar->height;
    const int shown = shownWidth(info.CodedWidth, d->sar);
    info.Width = d->orientation.swapsSides() ? info.CodedHeight : shown;
    info.Height = d->orientation.swapsSides() ? shown : info.CodedHeight;
    info.Rotation = d->orientation.rotation();
    info.Mirrored = d->orientation.mirrored();
    if (d->sar.num > 0 && d->sar.den > 0 && d->sar.num != d->sar.den) {
        info.SarNum = d->sar.num;
        info.SarDen = d->sar.den;
    }
    const AVRational rate = (s->avg_frame_rate.num != 0 && s->avg_frame_rate.den != 0) ? s->avg_frame_rate
                                                                                        : s->r_frame_rate;
    info.FrameRateNum = rate.num;
    info.FrameRateDen = rate.den;
    if (s->duration != AV_NOPTS_VALUE && s->time_base.num > 0 && s->time_base.den > 0)
        info.Duration = av_rescale_q(s->duration, s->time_base, kMicroseconds);
    return info;
}

void VideoDecoder::Impl::forgetPosition()
{
    endOfStream = false;
    havePicture = false;
    draining = false;
    refusedSincePicture = false;
    pictureDamaged = false;
    forgetDropped();
    if (picture)
        av_frame_unref(picture.get());
    if (codec)
        avcodec_flush_buffers(codec.get());
}

bool VideoDecoder::Seek(std::int64_t positionUs)
{
    d->forgetPosition();
    AVStream* s = d->format ? d->stream() : nullptr;
    if (!s)
        return d->fail("No video stream is open");
    // The end flag of the last read would otherwise survive a demuxer that moves its read
    // position only on the next read (MP4 does): a file read to its end would seem to end
    // at every later seek.
    if (d->format->pb)
        d->format->pb->eof_reached = 0;

    if (positionUs < 0)
        positionUs = 0;
    int rc;
    if (positionUs > 0) {
        // Rounded down: a coarse time base (1/25 in AVI) must not move the target onto the
        // next frame, whose key frame may lie after the wanted picture.
        std::int64_t target = av_rescale_q_rnd(positionUs, kMicroseconds, s->time_base, AV_ROUND_DOWN);
        if (d->startTime > 0)
            target += d->startTime;
        // Backward: the key frame at or before the target, so that decoding forward reaches
        // the target. Without the flag FFmpeg lands on the key frame after it.
        rc = av_seek_frame(d->format.get(), d->streamIndex, target, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) // nothing before the target is indexed: take the first key frame after it
            rc = av_seek_frame(d->format.get(), d->streamIndex, target, 0);
    } else {
        rc = av_seek_frame(d->format.get(), d->streamIndex, 0, AVSEEK_FLAG_BACKWARD);
        if (rc < 0)
            rc = av_seek_frame(d->format.get(), d->streamIndex, 0, 0);
        if (rc < 0) // a fresh input is at its start; its probe may have buffered to the end
            return d->reopenAtStart();
    }
    if (rc < 0)
        return d->fail("Seek failed: " + avErrorText(rc));
    if (d->format->pb && avio_feof(d->format->pb)) {
        d->endOfStream = true;
        return d->fail("End of file reached by the seek");
    }
    return true;
}

bool VideoDecoder::Impl::openInput(const std::string& file, FormatPtr& into)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return fail("out of memory");
    // The name is a file, whatever it looks like: no "http:" or "pipe:" prefixes taken from it,
    // and a playlist inside the file may not reach beyond local files either.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + file;
    int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) // avformat_open_input frees the context on failure
        return fail("Could not open " + file + ": " + avErrorText(rc));
    FormatPtr opened(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0)
        return fail("Could not read the stream parameters of " + file + ": " + avErrorText(rc));
    into = std::move(opened);
    return true;
}

bool VideoDecoder::Rewind()
{
    d->forgetPosition();
    if (!d->format || !d->stream())
        return d->fail("No video stream is open");
    return d->reopenAtStart();
}

// Streams without an index (raw elementary streams) cannot seek by time, but the start is
// always reachable by opening the file again.
bool VideoDecoder::Impl::reopenAtStart()
{
    FormatPtr again;
    if (!openInput(path, again))
        return false;
    if (static_cast<unsigned>(streamIndex) >= again->nb_streams
        || again->streams[streamIndex]->codecpar->codec_id != stream()->codecpar->codec_id)
        return fail("The file changed while it was open");
    for (unsigned i = 0; i < again->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex)
            again->streams[i]->discard = AVDISCARD_ALL;
    format = std::move(again);
    // A fresh input gets a fresh decoder: a decoder that cannot be flushed (FFmpeg's JPEG XL
    // one) would otherwise go on from the middle of the old input and crash on the new one.
    codec.reset();
    codecTried = false;
    return true;
}

bool VideoDecoder::Impl::openCodec()
{
    codecTried = true;
    AVStream* s = stream();
    if (!s)
        return fail("No video stream");
    if (s->codecpar->width <= 0 || s->codecpar->height <= 0)
        return fail("The video stream gives no picture size");
    const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
    if (!decoder)
        return fail(std::string("No decoder for ") + avcodec_get_name(s->codecpar->codec_id));
    CodecPtr ctx(avcodec_alloc_context3(decoder));
    if (!ctx)
        return fail("out of memory");
    int rc = avcodec_parameters_to_context(ctx.get(), s->codecpar);
    if (rc < 0)
        return fail("Could not set up the decoder: " + avErrorText(rc));
    ctx->pkt_timebase = s->time_base;
    // Threads change only the speed: every picture comes out the same and in the same order.
    ctx->thread_count = 0;
    rc = avcodec_open2(ctx.get(), decoder, nullptr);
    if (rc < 0)
        return fail("Could not open the decoder: " + avErrorText(rc));
    codec = std::move(ctx);
    return true;
}

bool VideoDecoder::Impl::takePicture()
{
    av_frame_unref(picture.get());
    av_frame_move_ref(picture.get(), scratch.get());
    havePicture = true;
    timeOnly = false;
    pictureDamaged = refusedSincePicture || (picture->flags & AV_FRAME_FLAG_CORRUPT) != 0
        || picture->decode_error_flags != 0;
    refusedSincePicture = false;
    return true;
}

bool VideoDecoder::Impl::endOfData(std::string reason)
{
    endOfStream = true;
    return fail(std::move(reason));
}

bool VideoDecoder::DecodeNext()
{
    if (d->endOfStream)
        return false;
    if (!d->format || !d->stream())
        return d->fail("No video stream is open");
    if (!d->codec) {
        if (d->codecTried)
            return false; // the reason is in LastError already
        if (!d->openCodec())
            return false;
    }
    AVCodecContext* ctx = d->codec.get();
    AVPacket* pkt = d->packet.get();
    // Every refused packet or picture moves the input on, so skipping them ends at the end of
    // the file; only read errors that do not move it are counted.
    constexpr int kMaxReadErrors = 100;
    int readErrors = 0;
    std::string readError;
    for (;;) {
        if (d->decodedWaiting) {
            // A picture left undecoded shows before a decoded one with a later time.
            if (d->droppedBefore(d->timeOf(d->scratch.get())))
                return d->takeDropped();
            d->decodedWaiting = false;
            return d->takePicture();
        }
        int rc = avcodec_receive_frame(ctx, d->scratch.get());
        if (rc == 0) {
            d->decodedWaiting = true;
            continue;
        }
        // Past the cut the decoder is drained; the times of the packets after it are read on
        // until enough of them are in to hand out the earliest.
        const bool readTimes = d->pastCut && !d->cutInputEnded && d->timesPastCut <= kTimesAhead;
        if (rc == AVERROR_EOF && !readTimes) { // every delayed picture has been handed out
            if (!d->dropped.empty())
                return d->takeDropped();
            return d->endOfData(readError.empty() ? "End of stream" : "Reading stopped: " + readError);
        }
        if (rc != AVERROR_EOF && rc != AVERROR(EAGAIN)) {
            // A damaged picture: skipped, as a player would; the next key frame recovers.
            d->refusedSincePicture = true;
            continue;
        }
        if (d->draining && !readTimes) { // a draining decoder that wants more input has nothing left
            if (!d->dropped.empty())
                return d->takeDropped();
            return d->endOfData(readError.empty() ? "End of stream" : "Reading stopped: " + readError);
        }

        rc = av_read_frame(d->format.get(), pkt);
        if (rc < 0) {
            const bool atEnd = rc == AVERROR_EOF || (d->format->pb && avio_feof(d->format->pb));
            if (!atEnd && ++readErrors <= kMaxReadErrors) {
                // A damaged stretch of the container: the demuxer finds the next packet. "Not
                // yet" is no damage.
                if (rc != AVERROR(EAGAIN))
                    d->refusedSincePicture = true;
                continue;
            }
            if (!atEnd)
                readError = avErrorText(rc);
            if (d->pastCut) { // the decoder was drained at the cut
                d->cutInputEnded = true;
                continue;
            }
            // The end of what can be read: the decoder still holds the pictures it delayed for
            // reordering.
            avcodec_send_packet(ctx, nullptr);
            d->draining = true;
            continue;
        }
        readErrors = 0;
        if (pkt->stream_index != d->streamIndex) {
            av_packet_unref(pkt);
            continue;
        }
        if (d->pastCut || (d->timesFrom && pkt->pts != AV_NOPTS_VALUE && d->timesFrom(d->timeOf(pkt)))) {
            if (!d->pastCut) {
                // What the decoder holds comes out before the times.
                d->pastCut = true;
                d->timesBeforeCut = d->dropped.size();
                avcodec_send_packet(ctx, nullptr);
                d->draining = true;
            }
            if (pkt->pts != AV_NOPTS_VALUE) {
                d->leaveOut(d->timeOf(pkt));
                ++d->timesPastCut;
                ++d->timesOnlyRead;
            }
            av_packet_unref(pkt);
            continue;
        }
        if (pkt->flags & AV_PKT_FLAG_CORRUPT)
            d->refusedSincePicture = true;
        else if (d->droppable && pkt->pts != AV_NOPTS_VALUE && pkt->size > 0 && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
            const std::int64_t time = d->timeOf(pkt);
            if (onlyNonReference(d->stream()->codecpar, pkt) && d->droppable(time)) {
                d->leaveOut(time);
                av_packet_unref(pkt);
                continue;
            }
        }
        rc = avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        if (rc == AVERROR(ENOMEM))
            return d->fail("out of memory");
        if (rc < 0 && rc != AVERROR(EAGAIN)) // a damaged packet: skipped
            d->refusedSincePicture = true;
    }
}

bool VideoDecoder::ScanPackets(std::int64_t positionUs, const std::function<bool(const PacketTime&)>& each)
{
    if (!d->format || !d->stream())
        return d->fail("No video stream is open");
    if (!scannable(d->stream()->codecpar))
        return false;
    if (!Seek(positionUs))
        return false;
    const AVStream* s = d->stream(); // a seek to the start may have opened the file again
    AVPacket* pkt = d->packet.get();
    for (;;) {
        const int rc = av_read_frame(d->format.get(), pkt);
        if (rc < 0) { // the end, or damage: what came before stands
            if (rc == AVERROR_EOF || (d->format->pb && avio_feof(d->format->pb))) {
                PacketTime end;
                end.plain = false;
                end.end = true;
                each(end);
            }
            break;
        }
        if (pkt->stream_index != d->streamIndex) {
            av_packet_unref(pkt);
            continue;
        }
        PacketTime t;
        const std::optional<CodedPicture> coded = codedPicture(s->codecpar, pkt);
        t.time = d->timeOf(pkt);
        t.entry = coded && coded->entry;
        t.plain = coded && coded->picture && t.time != kNoPictureTime && pkt->size > 0
            && !(pkt->flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD));
        av_packet_unref(pkt);
        if (!each(t))
            break;
    }
    d->forgetPosition();
    return true;
}

bool VideoDecoder::SetOutputBits(int bits)
{
    if (targetFormat(bits) == AV_PIX_FMT_NONE)
        return d->fail("Unsupported output depth " + std::to_string(bits));
    d->outputBits = bits;
    return true;
}

void VideoDecoder::DropPictures(std::function<bool(std::int64_t time)> droppable)
{
    d->droppable = std::move(droppable);
}

void VideoDecoder::TimesOnlyFrom(std::function<bool(std::int64_t time)> cut)
{
    d->timesFrom = std::move(cut);
}

std::int64_t VideoDecoder::TimesOnlyRead() const { return d->timesOnlyRead; }

bool VideoDecoder::PictureTimeOnly() const { return d->havePicture && d->timeOnly; }

bool VideoDecoder::PictureToBitmap(Dib& bitmap)
{
    if (!d->havePicture)
        return d->fail("No picture decoded since the last open or seek");
    if (d->timeOnly)
        return d->fail("The picture was left undecoded");
    const AVFrame* f = d->picture.get();
    const int bits = d->outputBits;
    // Converted at the width the pixels' aspect gives, then turned upright as the display
    // matrix says: every user of a picture sees it as a player shows it.
    const int width = shownWidth(f->width, d->sar);
    const Orientation& o = d->orientation;
    const int outWidth = o.swapsSides() ? f->height : width;
    const int outHeight = o.swapsSides() ? width : f->height;
    // Every pixel is written below, so a recycled picture keeps its buffer uncleared.
    if (!bitmap.reshape(outWidth, outHeight, dibDepth(bits)))
        return d->fail("The picture is too large");
    if (bits == 8)
        fillPalette332(bitmap);

    bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = withoutJpegRange(static_cast<AVPixelFormat>(f->format), &fullRange);
    SwsContext* sws = sws_getCachedContext(d->scaler.release(), f->width, f->height, source, width, f->height,
                                           targetFormat(bits), SWS_BICUBIC, nullptr, nullptr, nullptr);
    d->scaler.reset(sws);
    if (!sws) {
        bitmap.fill(0);
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format));
        return d->fail(std::string("Cannot convert pictures of format ") + (name ? name : "unknown"));
    }
    // YUV sources: the matrix and range the stream declares (BT.601, limited range unless said).
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(source);
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int space = f->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : f->colorspace;
        const int* coefficients = sws_getCoefficients(space);
        sws_setColorspaceDetails(sws, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
    }
    // swscale's vector code writes whole blocks of pixels past the end of a row, so it fills
    // a padded buffer of its own and the rows are copied from there.
    const std::size_t pixelBytes = static_cast<std::size_t>((dibDepth(bits) + 7) / 8);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
    const std::size_t pitch = (rowBytes + kRowSlack + 63) & ~std::size_t{63};
    d->converted.resize(pitch * static_cast<std::size_t>(f->height) + kRowSlack);
    std::uint8_t* dst[4] = {d->converted.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(pitch), 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    if (o.identity()) {
        // The picture's top row goes to the bitmap's top row, which a bottom-up bitmap stores last.
        for (int y = 0; y < f->height; ++y)
            std::memcpy(bitmap.scanLine(y), d->converted.data() + pitch * static_cast<std::size_t>(y), rowBytes);
    } else {
        // Stored pixel (p, q) goes to (a p + c q, b p + d q), moved back inside the picture.
        const int px = (o.a < 0 ? width - 1 : 0) + (o.c < 0 ? f->height - 1 : 0);
        const int py = (o.b < 0 ? width - 1 : 0) + (o.d < 0 ? f->height - 1 : 0);
        for (int q = 0; q < f->height; ++q) {
            const std::uint8_t* from = d->converted.data() + pitch * static_cast<std::size_t>(q);
            for (int p = 0; p < width; ++p) {
                const int x = o.a * p + o.c * q + px;
                const int y = o.b * p + o.d * q + py;
                std::memcpy(bitmap.scanLine(y) + static_cast<std::size_t>(x) * pixelBytes,
                            from + static_cast<std::size_t>(p) * pixelBytes, pixelBytes);
            }
        }
    }
    if (bits == 32) // our fourth byte is always 0, whatever the converter left there
        for (int y = 0; y < outHeight; ++y) {
            std::uint8_t* row = bitmap.scanLine(y);
            for (int x = 0; x < outWidth; ++x)
                row[4 * x + 3] = 0;
        }
    return true;
}

std::int64_t VideoDecoder::PictureTime() const
{
    const AVStream* s = d->format ? d->stream() : nullptr;
    if (!d->havePicture || !s)
        return kNoPictureTime;
    if (d->timeOnly)
        return d->timeOnlyTime;
    // The picture's own presentation time: with B-frames the packet's decoding time belongs to
    // another picture.
    return d->timeOf(d->picture.get());
}

bool VideoDecoder::PictureDamaged() const { return d->havePicture && !d->timeOnly && d->pictureDamaged; }

std::int64_t VideoDecoder::FrameDuration() const
{
    constexpr std::int64_t kDefault = 40000;
    const AVStream* s = d->format ? d->stream() : nullptr;
    if (!s)
        return kDefault;
    double rate = 0;
    for (const AVRational r : {s->avg_frame_rate, s->r_frame_rate})
        if (r.num > 0 && r.den > 0 && (rate == 0 || av_q2d(r) < rate))
            rate = av_q2d(r);
    if (rate <= 0)
        return kDefault;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(1e6 / rate));
}

bool VideoDecoder::EndOfStream() const { return d->endOfStream; }

int VideoDecoder::VideoStreamCount() const { return d->videoStreams; }

const std::string& VideoDecoder::LastError() const { return d->lastError; }

} // namespace fw::video
