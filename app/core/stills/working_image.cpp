/*
 * Keeps a picture with its alpha plane and encoding parameters, and writes them out as a file.
 * save() picks the format from the extension and stacks two sinks: the format's writer fills a
 * CheckedSink, which asks the progress check and forwards the bytes to a ReplacingFileSink. That
 * one is committed only after the encoding succeeded and a last check did not stop it. encode() is
 * the common step, passing the members to the writer of the chosen format.
 */
#include "core/stills/working_image.h"

#include "core/stills/bmp_writer.h"
#include "core/stills/gif_still_writer.h"
#include "core/stills/ico_writer.h"
#include "core/stills/jpeg_writer.h"
#include "core/stills/pcx_writer.h"
#include "core/stills/png_writer.h"
#include "core/stills/tga_writer.h"
#include "core/stills/tiff_writer.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace fw::stills {

namespace {

struct ExtensionFormat {
    std::string_view extension;
    StillFormat format;
};

// Entries are lower case and include the dot, the form formatForPath compares with.
constexpr ExtensionFormat kExtensions[] = {
    {".jpg", StillFormat::Jpeg}, {".jpeg", StillFormat::Jpeg}, {".bmp", StillFormat::Bmp},
    {".tga", StillFormat::Tga},  {".tif", StillFormat::Tiff},  {".tiff", StillFormat::Tiff},
    {".pcx", StillFormat::Pcx},  {".png", StillFormat::Png},   {".gif", StillFormat::Gif},
    {".ico", StillFormat::Ico},
};

// Passes the bytes on and asks the check after every WorkingImage::kBytesPerCheck of them, and
// whenever the writer asks (stopAsked). A stop fails it, so the writer's later bytes go nowhere,
// the writers that look at the sink stop, and the file is not committed.
class CheckedSink final : public ByteSink {
public:
    CheckedSink(ByteSink& target, const ProgressCheck& check) : m_target(target), m_check(check) {}

    bool stopAsked() override
    {
        // A sink that has already failed does not ask again. The result is true after any failure,
        // not just a stop, so a writer polling it also quits after a write error.
        if (ok() && StopAsked(m_check, 0, 0))
            fail(kStoppedText);
        return !ok();
    }

protected:
    void put(const std::uint8_t* data, std::size_t size) override
    {
        // A large write (a whole uncompressed picture) goes on in pieces, asking between them.
        while (size > 0 && ok()) {
            // m_pending stays below the limit between rounds, so a piece is never empty. With
            // 200000 bytes pending, a write of 100000 sends 62144, asks, then sends the other
            // 37856.
            const std::size_t piece = std::min(size, WorkingImage::kBytesPerCheck - m_pending);
            m_target.write(data, piece);
            // The target's error is copied here because the writers see only this sink.
            if (!m_target.ok()) {
                fail(m_target.status().error());
                return;
            }
            data += piece;
            size -= piece;
            m_pending += piece;
            if (m_pending == WorkingImage::kBytesPerCheck) {
                m_pending = 0;
                stopAsked();
            }
        }
    }

private:
    // Both references are borrowed, so the target and the check must outlive this object.
    ByteSink& m_target;
    const ProgressCheck& m_check;
    std::size_t m_pending = 0;
};

} // namespace

std::optional<StillFormat> formatForPath(std::string_view path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "shots.v2/frame" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension(path.substr(dot));
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const ExtensionFormat& e : kExtensions)
        if (e.extension == extension)
            return e.format;
    return std::nullopt;
}

void WorkingImage::assign(Dib picture)
{
    replace(std::move(picture));
}

Dib WorkingImage::replace(Dib picture)
{
    // After the swap the parameter holds the old picture, which is returned. The alpha plane
    // described that picture, so it is cleared.
    std::swap(m_picture, picture);
    m_alpha.clear();
    return picture;
}

void WorkingImage::setTransparentColors(PaletteEntry low, PaletteEntry high)
{
    // The loop reads three bytes per pixel, so other depths are left alone.
    if (m_picture.isEmpty() || m_picture.bitsPerPixel() != 24)
        return;
    const int w = m_picture.width();
    // A new plane starts fully opaque at 255. One that already fits is kept, so calls for several
    // colour ranges add up until the picture is replaced.
    if (m_alpha.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(m_picture.height()))
        m_alpha.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(m_picture.height()), 255);
    const auto inside = [](std::uint8_t v, std::uint8_t lo, std::uint8_t hi) { return v >= lo && v <= hi; };
    for (int y = 0; y < m_picture.height(); ++y) {
        const std::uint8_t* p = m_picture.scanLine(y);
        std::uint8_t* a = m_alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        // All three channels must lie in range. With bounds of 250 and 255 on each, (252, 255,
        // 250) becomes transparent and (252, 255, 249) does not.
        for (int x = 0; x < w; ++x, p += 3)
            if (inside(p[2], low.r, high.r) && inside(p[1], low.g, high.g) && inside(p[0], low.b, high.b))
                a[x] = 0;
    }
}

Status WorkingImage::encode(StillFormat format, ByteSink& sink) const
{
    switch (format) {
    case StillFormat::Jpeg: return writeJpeg(m_picture, m_params, sink);
    case StillFormat::Bmp: return writeBmp(m_picture, m_params, sink);
    case StillFormat::Tga: return writeTga(m_picture, m_params, sink);
    case StillFormat::Tiff: return writeTiff(m_picture, m_params, sink);
    case StillFormat::Pcx: return writePcx(m_picture, m_params, sink);
    case StillFormat::Png: return writePng(m_picture, m_params, sink);
    case StillFormat::Gif: return writeStillGif(m_picture, m_params, sink);
    // An empty plane is passed as null, which stands for an opaque picture.
    case StillFormat::Ico: return writeIco(m_picture, m_alpha.empty() ? nullptr : &m_alpha, m_params, sink);
    }
    sink.fail("Unknown picture format");
    return sink.status();
}

Status WorkingImage::save(const std::string& path, const ProgressCheck& check) const
{
    // Settled before the sink exists, so an unknown extension touches no file.
    const std::optional<StillFormat> format = formatForPath(path);
    if (!format)
        return Status::failure("Cannot write \"" + path + "\": unknown picture file extension");
    ReplacingFileSink sink(path);
    CheckedSink checked(sink, check);
    if (const Status encoded = encode(*format, checked); !encoded)
        return encoded; // the sink drops its temporary
    // Asked once more at the end, so that a stop is answered whatever the file's size.
    if (checked.stopAsked())
        return checked.status();
    // Reached only with a complete encoding; the earlier returns leave the sink uncommitted.
    return sink.commit();
}

} // namespace fw::stills
