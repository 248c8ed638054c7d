#include "core/stills/gif_still_writer.h"

#include "core/base/byte_sink.h"
#include "core/gif/gif_image.h"

namespace fw::stills {

Status writeStillGif(const Dib& picture, const WriterParams&, ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("GIF: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    gif::TGIFImage image(gif::PaletteMode::QuantizedPalette, gif::DitherChoice::NoDither);
    const Status assigned = image.Assign(picture, sink.stopCheck());
    if (!assigned) {
        sink.fail("GIF: " + assigned.error());
        return sink.status();
    }
    // Encoded apart so the GIF writer's own refusals carry the "GIF: " prefix while a failure of
    // the caller's sink keeps its own message.
    MemorySink encoded;
    const Status saved = image.SaveToStream(encoded, sink.stopCheck());
    if (!saved) {
        sink.fail("GIF: " + saved.error());
        return sink.status();
    }
    sink.write(encoded.bytes().data(), encoded.bytes().size());
    return sink.status();
}

} // namespace fw::stills
