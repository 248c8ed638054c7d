/*
 * Turns a run of equally sized pictures into one animated WebP held in memory, then hands the
 * bytes to a sink. The first accepted picture fixes the size and sets up the encoder, later ones
 * are fed to it with a running millisecond timestamp, and finishing closes the last frame and
 * assembles the file. The first error is stored, and both adding and finishing return it from then
 * on.
 */
#include "core/anim/webp_writer.h"

#include "core/anim/animation_file.h"
#include "core/anim/animation_loop.h"

#include <algorithm>
#include <climits>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

namespace fw::anim {

struct WebpWriter::Encoder {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    std::vector<std::uint8_t> file; // the assembled file, once finished
    // The handle is still null when setup fails before the encoder is made; the library's delete
    // accepts null.
    ~Encoder() { WebPAnimEncoderDelete(encoder); }
};

namespace {

// Copies the text into a string, because the library's message belongs to the encoder. A null or
// empty message gives the fallback.
std::string errorOf(WebPAnimEncoder* encoder, const char* fallback)
{
    const char* text = WebPAnimEncoderGetError(encoder);
    return text && *text ? text : fallback;
}

} // namespace

WebpWriter::WebpWriter(WebpOptions options, std::optional<std::uint16_t> loopCount)
    : m_options(options),
      m_plays(TotalPlays(loopCount))
{}

// Defined here, where Encoder is a complete type, since unique_ptr needs that to delete it.
WebpWriter::~WebpWriter() = default;

Status WebpWriter::failed(std::string message)
{
    m_failure = Status::failure("WebP: " + std::move(message));
    return *m_failure;
}

Status WebpWriter::addFrame(const Dib& picture, std::uint16_t delay)
{
    if (m_failure)
        return *m_failure;
    if (m_finished)
        return failed("a frame was added after the animation was finished");
    if (picture.isEmpty() || (picture.bitsPerPixel() != 24 && picture.bitsPerPixel() != 32))
        return failed("a frame must be a non-empty 24- or 32-bit picture");
    if (!m_encoder) {
        if (picture.width() > WEBP_MAX_DIMENSION || picture.height() > WEBP_MAX_DIMENSION)
            return failed("a picture can be at most " + std::to_string(WEBP_MAX_DIMENSION) + " pixels a side");
        m_width = picture.width();
        m_height = picture.height();
        // Kept in a local until every setup step has succeeded, so an early return frees it and
        // m_encoder is either null or ready for use.
        auto encoder = std::make_unique<Encoder>();
        if (!WebPConfigInit(&encoder->config))
            return failed("the library does not match the one the program was built with");
        encoder->config.lossless = m_options.lossless ? 1 : 0;
        if (!m_options.lossless)
            encoder->config.quality = static_cast<float>(std::clamp(m_options.quality, 0, 100));
        if (!WebPValidateConfig(&encoder->config))
            return failed("the encoder refused its settings");
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options))
            return failed("the library does not match the one the program was built with");
        // WebP stores the loop count in 16 bits, with 0 for endless, so a larger number is capped:
        // 65536 plays become 65535.
        options.anim_params.loop_count = static_cast<int>(std::min<std::uint32_t>(m_plays, 0xFFFF));
        encoder->encoder = WebPAnimEncoderNew(m_width, m_height, &options);
        if (!encoder->encoder)
            return failed("out of memory");
        m_encoder = std::move(encoder);
    } else if (picture.width() != m_width || picture.height() != m_height) {
        return failed("every frame must have the size of the first");
    }
    // Milliseconds from the start: a timer's int holds about 24 days.
    if (m_timestamp > INT_MAX)
        return failed("the animation is too long");

    WebPPicture frame;
    if (!WebPPictureInit(&frame))
        return failed("the library does not match the one the program was built with");
    frame.use_argb = 1; // pictures stay in RGB until the encoder converts each changed part
    frame.width = m_width;
    frame.height = m_height;
    // Rows are stored bottom-up: start at the top one and step back through memory.
    const int stride = -static_cast<int>(picture.stride());
    // With 3 rows of 12 bytes, scanLine(0) is at offset 24 and the stride of -12 leads on to
    // offsets 12 and 0. The BGRX import ignores the fourth byte, so it never becomes transparency.
    const int imported = picture.bitsPerPixel() == 24 ? WebPPictureImportBGR(&frame, picture.scanLine(0), stride)
                                                      : WebPPictureImportBGRX(&frame, picture.scanLine(0), stride);
    if (!imported) {
        WebPPictureFree(&frame);
        return failed("out of memory");
    }
    // The timestamp is where this frame starts; its duration follows from the timestamp of the
    // next call. The encoder keeps its own copy of the pixels, so the picture is freed whether or
    // not the call succeeded.
    const int added = WebPAnimEncoderAdd(m_encoder->encoder, &frame, static_cast<int>(m_timestamp), &m_encoder->config);
    WebPPictureFree(&frame);
    if (!added)
        return failed(errorOf(m_encoder->encoder, "the frame could not be encoded"));
    // Hundredths of a second become milliseconds: a delay of 7 moves the next start by 70. The
    // 64-bit sum can pass INT_MAX without overflow and is tested before it is narrowed to int.
    m_timestamp += std::int64_t{delay} * 10;
    ++m_frameCount;
    return {};
}

Status WebpWriter::finish(ByteSink& sink)
{
    if (m_failure) {
        sink.fail(m_failure->error());
        return sink.status();
    }
    if (m_frameCount == 0) {
        sink.fail("WebP: no frame to write");
        return sink.status();
    }
    // Assembly happens once; a later call skips it and writes the kept bytes to its own sink.
    if (!m_finished) {
        m_finished = true;
        // The last frame's delay was added after the check in addFrame, so the end time needs its
        // own.
        if (m_timestamp > INT_MAX) {
            sink.fail(failed("the animation is too long").error());
            return sink.status();
        }
        WebPData data;
        WebPDataInit(&data);
        // A null frame marks the end of the animation, and its timestamp gives the last frame its
        // duration.
        if (!WebPAnimEncoderAdd(m_encoder->encoder, nullptr, static_cast<int>(m_timestamp), nullptr)
            || !WebPAnimEncoderAssemble(m_encoder->encoder, &data)) {
            WebPDataClear(&data);
            sink.fail(failed(errorOf(m_encoder->encoder, "the animation could not be assembled")).error());
            return sink.status();
        }
        m_encoder->file.assign(data.bytes, data.bytes + data.size);
        WebPDataClear(&data);
    }
    sink.write(m_encoder->file.data(), m_encoder->file.size());
    return sink.status();
}

Status WebpWriter::saveToFile(const std::string& path)
{
    return SaveAnimation(path, m_failure, m_frameCount, "WebP", [this](ByteSink& sink) { return finish(sink); });
}

} // namespace fw::anim
