#include "output/gif_still_writer.h"

#include "gif/byte_sink.h"
#include "gif/gif_image.h"

namespace fw::stills {

namespace {

// Hands the GIF writer's bytes to our sink and stops the GIF writer once our sink has failed.
class ForwardingSink final : public gif::ByteSink {
public:
    explicit ForwardingSink(stills::ByteSink& out) : m_out(out) {}

protected:
    void put(const std::uint8_t* data, std::size_t size) override
    {
        m_out.write(data, size);
        if (!m_out.ok())
            fail(m_out.status().error());
    }

private:
    stills::ByteSink& m_out;
};

} // namespace

Status writeStillGif(const Dib& picture, const WriterParams&, ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("GIF: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    gif::TGIFImage image(gif::PaletteMode::QuantizedPalette, gif::DitherChoice::NoDither);
    const Status assigned = image.Assign(picture);
    if (!assigned) {
        sink.fail("GIF: " + assigned.error());
        return sink.status();
    }
    ForwardingSink forward(sink);
    const Status saved = image.SaveToStream(forward);
    if (!saved)
        sink.fail("GIF: " + saved.error()); // kept only if our sink had not failed first
    return sink.status();
}

} // namespace fw::stills
