#include "core/stills/exif_block.h"

#include <algorithm>
#include <cstring>

namespace fw::stills {

namespace {

enum : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> data; // value bytes, little-endian; inline when at most 4 bytes
};

// Texts are the program's own, but a longer one must still fit the 64 KB marker.
constexpr std::size_t kMaxText = 1024;

Entry ascii(std::uint16_t tag, const std::string& text)
{
    const std::size_t n = std::min(text.size(), kMaxText);
    std::vector<std::uint8_t> data(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    data.push_back(0);
    return {tag, kAscii, static_cast<std::uint32_t>(data.size()), std::move(data)};
}

std::vector<std::uint8_t> le16(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 0, 0};
}

std::vector<std::uint8_t> le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Entry shortValue(std::uint16_t tag, std::uint32_t v) { return {tag, kShort, 1, le16(v)}; }
Entry longValue(std::uint16_t tag, std::uint32_t v) { return {tag, kLong, 1, le32(v)}; }

Entry rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den)
{
    std::vector<std::uint8_t> data = le32(num);
    const std::vector<std::uint8_t> d = le32(den);
    data.insert(data.end(), d.begin(), d.end());
    return {tag, kRational, 1, std::move(data)};
}

Entry undefined4(std::uint16_t tag, const char (&bytes)[5])
{
    return {tag, kUndefined, 4, std::vector<std::uint8_t>(bytes, bytes + 4)};
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends one directory at the end of tiff (offsets count from the start of tiff), its
// out-of-line values after it, word-aligned as TIFF asks. Returns the directory's offset and the
// position of each entry's value field, so a pointer entry can be patched later.
std::size_t appendIfd(std::vector<std::uint8_t>& tiff, const std::vector<Entry>& entries,
                      std::vector<std::size_t>& valueFields)
{
    if (tiff.size() % 2)
        tiff.push_back(0);
    const std::size_t ifd = tiff.size();
    tiff.resize(ifd + 2 + 12 * entries.size() + 4, 0);
    put16(tiff, ifd, static_cast<std::uint32_t>(entries.size()));
    valueFields.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::size_t at = ifd + 2 + 12 * i;
        put16(tiff, at, e.tag);
        put16(tiff, at + 2, e.type);
        put32(tiff, at + 4, e.count);
        valueFields.push_back(at + 8);
        if (e.data.size() <= 4) {
            std::copy(e.data.begin(), e.data.end(), tiff.begin() + static_cast<std::ptrdiff_t>(at + 8));
        } else {
            if (tiff.size() % 2)
                tiff.push_back(0);
            put32(tiff, at + 8, static_cast<std::uint32_t>(tiff.size()));
            tiff.insert(tiff.end(), e.data.begin(), e.data.end());
        }
    }
    return ifd;
}

} // namespace

std::vector<std::uint8_t> buildExifBlock(const ExifTexts& texts, int width, int height)
{
    // Entries in ascending tag order, as TIFF requires.
    std::vector<Entry> ifd0;
    if (!texts.make.empty())
        ifd0.push_back(ascii(0x010F, texts.make));
    if (!texts.model.empty())
        ifd0.push_back(ascii(0x0110, texts.model));
    ifd0.push_back(rational(0x011A, 72, 1));
    ifd0.push_back(rational(0x011B, 72, 1));
    ifd0.push_back(shortValue(0x0128, 2)); // inches
    if (!texts.software.empty())
        ifd0.push_back(ascii(0x0131, texts.software));
    ifd0.push_back(shortValue(0x0213, 1)); // centred chroma samples, as JFIF has them
    ifd0.push_back(longValue(0x8769, 0)); // EXIF directory, patched below

    const std::vector<Entry> exif = {
        undefined4(0x9000, "0230"),
        {0x9101, kUndefined, 4, {1, 2, 3, 0}}, // Y, Cb, Cr
        undefined4(0xA000, "0100"),
        shortValue(0xA001, 1), // sRGB
        longValue(0xA002, static_cast<std::uint32_t>(std::max(width, 0))),
        longValue(0xA003, static_cast<std::uint32_t>(std::max(height, 0))),
    };

    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::vector<std::size_t> fields0;
    appendIfd(tiff, ifd0, fields0);
    std::vector<std::size_t> fieldsExif;
    const std::size_t exifOffset = appendIfd(tiff, exif, fieldsExif);
    put32(tiff, fields0.back(), static_cast<std::uint32_t>(exifOffset));

    static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<std::uint8_t> block(sizeof kExifHeader + tiff.size());
    std::copy(std::begin(kExifHeader), std::end(kExifHeader), block.begin());
    std::copy(tiff.begin(), tiff.end(), block.begin() + sizeof kExifHeader);
    return block;
}

} // namespace fw::stills
