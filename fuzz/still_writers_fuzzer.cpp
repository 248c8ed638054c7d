// The still writers: a picture of any size and colours, with the options of any format applied
// before (as a capture after an output run finds them), written in any format, opens in a reader
// of its own (libjpeg, libpng, libtiff, FFmpeg for BMP, TGA, PCX, GIF and ICO) at its size; true
// colour BMP, TGA and TIFF without JPEG compression give back every pixel.
#include "fuzz_support.h"

#include "core/base/byte_sink.h"
#include "core/base/dib.h"
#include "core/stills/still_options.h"
#include "core/stills/working_image.h"
#include "support/ffmpeg_gif_reader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

using fw::fuzz::require;
using fw::stills::StillFormat;
using Bytes = std::vector<std::uint8_t>;

// What a reader saw: size and, when it gives them, the pixels as R, G, B, top row first.
struct Seen {
    // Stays false until a reader has got through the picture, so an empty Seen is how every reader
    // here reports failure.
    bool ok = false;
    int width = 0;
    int height = 0;
    // Filled by the TIFF, GIF and FFmpeg readers; readJpeg and readPng leave it empty, so pixels
    // must not be compared for those two formats.
    Bytes rgb;
};

// --- libjpeg
struct JpegErrors {
    // Has to stay the first member: libjpeg keeps only a pointer to this part, and jpegFailed
    // casts that pointer back to the whole struct to find the jump buffer.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's default error exit, which ends the process. libjpeg does not expect
// this function to return, so it jumps back to the setjmp in readJpeg.
void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Drops warnings and trace messages, so a file that libjpeg merely warns about still counts as
// read.
void jpegQuiet(j_common_ptr, int) {}

Seen readJpeg(const Bytes& bytes)
{
    Seen seen;
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegFailed;
    errors.pub.emit_message = jpegQuiet;
    // Comes before jpeg_create_decompress so that an error in any later call lands here. The
    // zeroed info lets jpeg_destroy_decompress cope even when creation itself failed.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return Seen{};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // One scanline, used again for each row: 160 pixels of 3 components take 480 bytes. libjpeg
    // moves output_scanline on as rows are read, which ends the loop below.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    // No pixels are handed back, since JPEG is lossy and only the size can be checked.
    seen = {true, static_cast<int>(info.output_width), static_cast<int>(info.output_height), {}};
    jpeg_destroy_decompress(&info);
    return seen;
}

// --- libpng
struct PngInput {
    const Bytes* bytes;
    // Never passes the size of the bytes, because pngRead checks before it moves on; the
    // subtraction there relies on this.
    std::size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // With 10 bytes, at 8 and n 4, only 2 are left and 4 > 2 holds. png_error does not return but
    // jumps to the setjmp in readPng, so the copy below is not reached.
    if (n > in->bytes->size() - in->at)
        png_error(png, "truncated");
    std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
}

void pngQuiet(png_structp, png_const_charp) {}

Seen readPng(const Bytes& bytes)
{
    Seen seen;
    // The null error function keeps libpng's own handling, which jumps through png_jmpbuf; only
    // the warnings are silenced.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuiet);
    png_infop info = png_create_info_struct(png);
    PngInput in{&bytes};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Seen{};
    }
    png_set_read_fn(png, &in, pngRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // No conversion is asked for, so the row has the size of the stored depth: 20 pixels of 1 bit
    // take 3 bytes, 20 of 24 bits take 60.
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, row.data(), nullptr);
    // Reads on to the end chunk, so a file cut off after its last row is refused too.
    png_read_end(png, nullptr);
    seen = {true, static_cast<int>(w), static_cast<int>(h), {}};
    png_destroy_read_struct(&png, &info, nullptr);
    return seen;
}

// --- libtiff, from memory
struct TiffInput {
    const Bytes* bytes;
    toff_t at = 0;
};

// Gives what is left when libtiff asks for more: with 10 bytes and at 8, a request for 4 returns
// 2, and libtiff sees the short count.
tsize_t tiffRead(thandle_t h, tdata_t out, tsize_t n)
{
    auto* in = static_cast<TiffInput*>(h);
    const toff_t left = in->at < in->bytes->size() ? in->bytes->size() - in->at : 0;
    const toff_t k = std::min<toff_t>(left, static_cast<toff_t>(n));
    std::memcpy(out, in->bytes->data() + in->at, k);
    in->at += k;
    return static_cast<tsize_t>(k);
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t tiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* in = static_cast<TiffInput*>(h);
    // toff_t is unsigned, so a step backwards arrives as a huge number and the addition wraps
    // round to the right place.
    in->at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? in->at + offset : in->bytes->size() + offset;
    return in->at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffInput*>(h)->bytes->size(); }
// Zero tells libtiff that there is no mapping, so everything goes through tiffRead and tiffSeek.
// The "m" in the open mode asks for the same.
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

Seen readTiff(const Bytes& bytes)
{
    TiffInput in{&bytes};
    TIFF* t = TIFFClientOpen("memory", "rm", &in, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
    if (!t)
        return {};
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // The cast comes before the product, so that it is worked out in size_t and not in 32 bits.
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(w) * h);
    Seen seen;
    // libtiff turns whatever colours the file holds into packed RGBA. The top-left orientation
    // gives the row order Seen promises; alpha is left out below.
    if (TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
        seen = {true, static_cast<int>(w), static_cast<int>(h), {}};
        for (const std::uint32_t p : rgba) {
            seen.rgb.push_back(static_cast<std::uint8_t>(TIFFGetR(p)));
            seen.rgb.push_back(static_cast<std::uint8_t>(TIFFGetG(p)));
            seen.rgb.push_back(static_cast<std::uint8_t>(TIFFGetB(p)));
        }
    }
    TIFFClose(t);
    return seen;
}

// --- FFmpeg: one picture decoded and converted to RGB
Seen rgbOf(const AVFrame* frame)
{
    Seen seen{true, frame->width, frame->height, {}};
    seen.rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
    // Source and target have the same size, so nothing is scaled and only the pixel format
    // changes.
    SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_RGB24, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    std::uint8_t* dst[4] = {seen.rgb.data()};
    // Rows follow each other without padding, as the pixel comparison at the end expects. RGB24 is
    // packed, so the other three planes stay null.
    int stride[4] = {frame->width * 3};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
    sws_freeContext(sws);
    return seen;
}

// Decodes the data as one single packet. For BMP, TGA and PCX that is the whole file and
// parameters is null; an icon brings the parameters its demuxer found.
Seen decodePacket(AVCodecID id, const AVCodecParameters* parameters, const std::uint8_t* data, int size)
{
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    Seen seen;
    if (parameters)
        avcodec_parameters_to_context(context, parameters);
    // av_new_packet adds the padding FFmpeg's decoders may read past the end, which is why the
    // data is copied rather than pointed at.
    if (avcodec_open2(context, codec, nullptr) == 0 && av_new_packet(packet, size) == 0) {
        std::memcpy(packet->data, data, static_cast<std::size_t>(size));
        if (avcodec_send_packet(context, packet) == 0) {
            // The null packet says that no more data follows, so a decoder that holds a picture
            // back has to give it out now instead of asking for more.
            avcodec_send_packet(context, nullptr);
            if (avcodec_receive_frame(context, frame) == 0)
                seen = rgbOf(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return seen;
}

// Icons go through FFmpeg's own icon demuxer, which hands over the image inside.
struct MemoryInput {
    const Bytes* bytes;
    std::size_t at = 0;
};

int memoryRead(void* opaque, std::uint8_t* out, int size)
{
    auto* in = static_cast<MemoryInput*>(opaque);
    // Cannot wrap, since memorySeek refuses targets past the end and reading moves on by no more
    // than what is left.
    const std::size_t n = std::min(in->bytes->size() - in->at, static_cast<std::size_t>(size));
    // FFmpeg wants the end reported as an error code, not as a count of 0.
    if (n == 0)
        return AVERROR_EOF;
    std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

std::int64_t memorySeek(void* opaque, std::int64_t offset, int whence)
{
    auto* in = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<std::int64_t>(in->bytes->size());
    // Not a move but a question for the total size; the position stays as it is.
    if (whence == AVSEEK_SIZE)
        return size;
    // AVSEEK_FORCE is a flag that may be set on top of the direction, so it is masked out before
    // comparing. A target equal to the size is allowed and means the end.
    const std::int64_t target = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? in->at + offset
                                : (whence & ~AVSEEK_FORCE) == SEEK_END ? size + offset
                                                                       : offset;
    if (target < 0 || target > size)
        return -1;
    in->at = static_cast<std::size_t>(target);
    return target;
}

Seen readIco(const Bytes& bytes)
{
    MemoryInput in{&bytes};
    constexpr int kBuffer = 4096;
    // Must come from av_malloc, because FFmpeg may free this buffer and put another in its place.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
    AVIOContext* io = avio_alloc_context(buffer, kBuffer, 0, &in, memoryRead, nullptr, memorySeek);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    Seen seen;
    if (avformat_open_input(&format, nullptr, av_find_input_format("ico"), nullptr) == 0) {
        AVPacket* packet = av_packet_alloc();
        // The icon demuxer makes a stream for each image, so an icon with more or fewer than one
        // counts as unreadable.
        if (format->nb_streams == 1 && av_read_frame(format, packet) == 0)
            seen = decodePacket(format->streams[0]->codecpar->codec_id, format->streams[0]->codecpar, packet->data,
                                packet->size);
        av_packet_free(&packet);
        avformat_close_input(&format);
    } else {
        // On failure avformat_open_input has already freed the context and set format to null,
        // which makes this call do nothing.
        avformat_free_context(format);
    }
    // Closing the format leaves an AVIOContext supplied by the caller alone. The buffer is freed
    // through io, as the pointer from av_malloc may be out of date by now.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return seen;
}

Seen readWithOwnReader(StillFormat format, const Bytes& bytes)
{
    const int size = static_cast<int>(bytes.size());
    switch (format) {
    case StillFormat::Jpeg: return readJpeg(bytes);
    case StillFormat::Png: return readPng(bytes);
    case StillFormat::Tiff: return readTiff(bytes);
    case StillFormat::Bmp: return decodePacket(AV_CODEC_ID_BMP, nullptr, bytes.data(), size);
    case StillFormat::Tga: return decodePacket(AV_CODEC_ID_TARGA, nullptr, bytes.data(), size);
    case StillFormat::Pcx: return decodePacket(AV_CODEC_ID_PCX, nullptr, bytes.data(), size);
    case StillFormat::Ico: return readIco(bytes);
    case StillFormat::Gif: {
        // A still must hold exactly one frame, so an animation is a failure even when it decodes.
        const fw::testsupport::DecodedGif gif = fw::testsupport::DecodeGifWithFfmpeg(bytes);
        if (!gif.ok || gif.frames.size() != 1)
            return {};
        return {true, gif.frames[0].width, gif.frames[0].height, gif.frames[0].rgb};
    }
    }
    return {};
}

fw::stills::StillOptions randomOptions(FuzzedDataProvider& input)
{
    fw::stills::StillOptions o;
    // Reaches past both ends of the 1 to 100 scale on purpose: ApplyStillOptions has to accept
    // such values too.
    o.jpegQuality = input.ConsumeIntegralInRange(-5, 110);
    o.bmp = static_cast<fw::stills::BmpColors>(input.ConsumeIntegralInRange(0, 4));
    o.tga = static_cast<fw::stills::ColorChoice>(input.ConsumeIntegralInRange(0, 2));
    o.tgaCompression = input.ConsumeBool();
    o.tiff = static_cast<fw::stills::ColorChoice>(input.ConsumeIntegralInRange(0, 2));
    o.tiffCompression = static_cast<fw::stills::TiffCompression>(input.ConsumeIntegralInRange(0, 3));
    const int sizes[] = {16, 32, 64};
    o.iconSize = sizes[input.ConsumeIntegralInRange(0, 2)];
    o.icon = static_cast<fw::stills::IconColors>(input.ConsumeIntegralInRange(0, 2));
    o.iconTransparent = input.ConsumeBool();
    // Values in braces are evaluated from left to right, so the same input always gives the same
    // colour.
    o.iconTransparentColor = {input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegral<std::uint8_t>(),
                              input.ConsumeIntegral<std::uint8_t>()};
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Set once per process, as these are global settings and the function runs for every input.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        return true;
    }();
    (void)quiet;
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(1, 160);
    const int height = input.ConsumeIntegralInRange(1, 160);
    // Drawn apart from the format written, so that options of one format can be followed by a file
    // of another.
    const auto optionsOf = static_cast<StillFormat>(input.ConsumeIntegralInRange(0, 7));
    const auto format = static_cast<StillFormat>(input.ConsumeIntegralInRange(0, 7));
    const fw::stills::StillOptions options = randomOptions(input);
    // A few colours or noise, from the input, repeated over the picture.
    const Bytes colours = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(3, 768));
    fw::Dib picture(width, height, 24);
    // x counts bytes, not pixels. With width 2 and 4 colour bytes, the second row starts at index
    // 6 % 4 = 2, so the pattern runs on across rows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            picture.scanLine(y)[x] = colours.empty() ? 0 : colours[static_cast<std::size_t>(y * width * 3 + x) % colours.size()];

    fw::stills::WorkingImage image;
    image.assign(picture);
    const fw::Status applied = fw::stills::ApplyStillOptions(image, optionsOf, options);
    require(applied.ok(), "the options were refused: " + applied.error());
    fw::MemorySink sink;
    const fw::Status written = image.encode(format, sink);
    require(written.ok(), "writing failed: " + written.error());
    const Bytes file = sink.take();

    const Seen seen = readWithOwnReader(format, file);
    require(seen.ok, "the reader cannot open the file");
    // Taken from the image's params, not from the options drawn, so it is the side the image was
    // encoded with. An icon is square whatever the picture's size.
    const int side = image.params().iconSize;
    const bool icon = format == StillFormat::Ico;
    require(seen.width == (icon ? side : width) && seen.height == (icon ? side : height),
            "the file is " + std::to_string(seen.width) + " x " + std::to_string(seen.height));

    const bool trueColour = fw::stills::depthOf(image.params()) == fw::stills::PixelDepth::TrueColor;
    const bool lossless = format == StillFormat::Bmp || format == StillFormat::Tga
                          || (format == StillFormat::Tiff && image.params().tiffCompression != fw::stills::TiffCompression::Jpeg);
    if (trueColour && lossless) {
        // The image's picture after the options, not the one built above, since applying them may
        // have changed pixels.
        const fw::Dib& written24 = image.picture();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The Dib keeps blue first and Seen keeps red first, so the outer two bytes are
                // compared crosswise. At width 4, pixel x 2 of row 1 starts at (4 + 2) * 3 = 18 in
                // rgb.
                const std::uint8_t* bgr = written24.scanLine(y) + x * 3;
                const std::uint8_t* rgb = seen.rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
                require(rgb[0] == bgr[2] && rgb[1] == bgr[1] && rgb[2] == bgr[0], "a true-colour pixel changed");
            }
    }
    return 0;
}
