#include "core/stills/pcx_writer.h"

#include "core/stills/indexed_picture.h"

#include <algorithm>
#include <vector>

namespace fw::stills {

namespace {

constexpr int kMaxPcxSide = 65535;
constexpr int kMaxRun = 63; // the count lives in the low six bits of the marker byte
constexpr std::uint8_t kRunMarker = 0xC0;
constexpr std::uint8_t kPaletteMarker = 0x0C;

void writeHeader(ByteSink& sink, int width, int height, int bytesPerLine)
{
    sink.put8(10); // ZSoft
    sink.put8(5);  // version 3.0 and later, palette at the end
    sink.put8(1);  // run-length encoding
    sink.put8(8);  // bits per pixel and plane
    sink.putLe16(0);
    sink.putLe16(0);
    sink.putLe16(static_cast<std::uint32_t>(width - 1));
    sink.putLe16(static_cast<std::uint32_t>(height - 1));
    sink.putLe16(72);
    sink.putLe16(72);
    sink.putZeros(48); // 16-colour header palette, unused at 8 bits
    sink.put8(0);
    sink.put8(1); // planes
    sink.putLe16(static_cast<std::uint32_t>(bytesPerLine));
    sink.putLe16(1); // colour palette
    sink.putLe16(0);
    sink.putLe16(0);
    sink.putZeros(54);
}

// Each row is packed on its own, as readers that decode row by row expect.
void encodeRow(const std::uint8_t* row, int length, std::vector<std::uint8_t>& out)
{
    out.clear();
    int i = 0;
    while (i < length) {
        int run = 1;
        while (i + run < length && run < kMaxRun && row[i + run] == row[i])
            ++run;
        if (run > 1 || row[i] >= kRunMarker)
            out.push_back(static_cast<std::uint8_t>(kRunMarker | run));
        out.push_back(row[i]);
        i += run;
    }
}

} // namespace

Status writePcx(const Dib& picture, const WriterParams&, ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("PCX: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    if (picture.width() > kMaxPcxSide || picture.height() > kMaxPcxSide) {
        sink.fail("PCX: the picture is larger than 65535 pixels on a side");
        return sink.status();
    }
    Result<IndexedPicture> indexed = reduceColors(picture, 8, sink.stopCheck());
    if (!indexed) {
        sink.fail("PCX: " + indexed.error());
        return sink.status();
    }
    const int width = picture.width();
    const int bytesPerLine = width + (width & 1); // the format wants an even line length
    writeHeader(sink, width, picture.height(), bytesPerLine);

    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine), 0);
    std::vector<std::uint8_t> packed;
    for (int y = 0; y < picture.height() && sink.ok(); ++y) {
        const std::uint8_t* src = indexed->pixels.scanLine(y);
        std::copy(src, src + width, line.begin());
        encodeRow(line.data(), bytesPerLine, packed);
        sink.write(packed.data(), packed.size());
    }
    sink.put8(kPaletteMarker);
    for (const PaletteEntry& c : indexed->pixels.palette()) {
        const std::uint8_t rgb[3] = {c.r, c.g, c.b};
        sink.write(rgb, 3);
    }
    return sink.status();
}

} // namespace fw::stills
