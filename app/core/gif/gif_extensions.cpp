/*
 * Turns each kind of extension into bytes: 0x21, the label, a fixed head where the kind has one,
 * then data closed by a zero byte. Application extensions share one head and supply their data
 * through SaveData. Data of free length goes through writeDataSubBlocks; fixed layouts write their
 * own lengths.
 */
#include "core/gif/gif_extensions.h"

#include "core/base/byte_sink.h"
#include "core/gif/gif_block_writer.h"

namespace fw::gif {

namespace {

void writeDataSubBlocks(ByteSink& sink, const std::uint8_t* data, std::size_t size)
{
    // 300 bytes become sub-blocks of 255 and 45; no bytes leave just the terminator.
    TGIFWriter blocks(sink);
    for (std::size_t i = 0; i < size; ++i)
        blocks.PutByte(data[i]);
    blocks.Finish();
}

} // namespace

std::uint8_t TGIFGraphicControlExtension::PackedFields() const
{
    // Disposal 2 with transparency gives 0x09; the mask keeps larger values out of the top three
    // bits.
    return static_cast<std::uint8_t>(((Disposal & 7) << 2) | (UserInput ? 0x02 : 0) | (Transparent ? 0x01 : 0));
}

void TGIFGraphicControlExtension::SaveToStream(ByteSink& sink) const
{
    const std::uint8_t head[4] = {0x21, kLabel, 0x04, PackedFields()};
    sink.write(head, sizeof head);
    sink.putLe16(Delay);
    sink.put8(TransparentIndex);
    sink.put8(0);
}

void TGIFApplicationExtension::SaveToStream(ByteSink& sink) const
{
    std::string id = Identifier();
    // Cut or padded to match the length byte 0x0B and the 11 bytes read below.
    id.resize(11, ' ');
    const std::uint8_t head[3] = {0x21, kLabel, 0x0B};
    sink.write(head, sizeof head);
    sink.write(reinterpret_cast<const std::uint8_t*>(id.data()), 11);
    SaveData(sink);
}

void TGIFAppExtNSLoop::SaveData(ByteSink& sink) const
{
    // Length 3 covers the 0x01 and the two bytes of LoopCount.
    const std::uint8_t head[2] = {0x03, 0x01};
    sink.write(head, sizeof head);
    sink.putLe16(LoopCount);
    sink.put8(0);
}

void TGIFUnknownAppExtension::SaveData(ByteSink& sink) const
{
    writeDataSubBlocks(sink, m_data.data(), m_data.size());
}

void TGIFCommentExtension::SaveToStream(ByteSink& sink) const
{
    const std::uint8_t head[2] = {0x21, kLabel};
    sink.write(head, sizeof head);
    writeDataSubBlocks(sink, reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

void TGIFTextExtension::SaveToStream(ByteSink& sink) const
{
    const std::uint8_t head[3] = {0x21, kLabel, 12};
    sink.write(head, sizeof head);
    sink.write(Grid, sizeof Grid);
    writeDataSubBlocks(sink, reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size());
}

} // namespace fw::gif
