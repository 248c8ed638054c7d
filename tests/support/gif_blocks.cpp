/*
 * Splits a GIF into its blocks so that tests can check the structure as well as the pictures.
 * ParseGif walks the bytes once with a bounds-checked cursor: header, optional global table, then
 * extensions and images until the trailer. Extensions wait in a pending list until the block they
 * precede is known. The first problem ends the parse with a reason, and the image data must also
 * decode as LZW.
 */
#include "support/gif_blocks.h"

#include "support/lzw_decoder.h"

namespace fw::testsupport {

namespace {

// A cursor over bytes it does not own, so the vector must outlive it. The reading methods do not
// check bounds themselves: call has() for the full length first.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    bool has(std::size_t n) const { return m_pos + n <= m_bytes.size(); }
    std::uint8_t byte() { return m_bytes[m_pos++]; }
    int word()
    {
        // The low byte is read in its own statement because the order of two byte() calls within
        // one expression is not fixed.
        const int lo = byte();
        return lo | (byte() << 8);
    }
    std::vector<std::uint8_t> take(std::size_t n)
    {
        std::vector<std::uint8_t> out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
            m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + n));
        m_pos += n;
        return out;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_pos = 0;
};

// Reads length-prefixed chunks up to the zero length that ends the chain. False means the bytes
// ran out first; chunks already read stay in the list.
bool readSubBlocks(Reader& r, std::vector<std::vector<std::uint8_t>>& blocks)
{
    while (true) {
        if (!r.has(1))
            return false;
        const std::size_t n = r.byte();
        if (n == 0)
            return true;
        if (!r.has(n))
            return false;
        blocks.push_back(r.take(n));
    }
}

} // namespace

// Looks for the NETSCAPE2.0 application extension before the images and then after them, and the
// first match wins. Its second sub-block is 1 followed by the count, low byte first: 1, 44, 1
// gives 300. A stored 0, which means looping forever, is thus distinct from nullopt, which means
// no such block.
std::optional<int> GifFile::loopCount() const
{
    auto scan = [](const std::vector<GifExtensionBlock>& list) -> std::optional<int> {
        for (const auto& e : list)
            if (e.label == 0xFF && e.subBlocks.size() >= 2
                && std::string(e.subBlocks[0].begin(), e.subBlocks[0].end()) == "NETSCAPE2.0"
                && e.subBlocks[1].size() == 3 && e.subBlocks[1][0] == 1)
                return e.subBlocks[1][1] | (e.subBlocks[1][2] << 8);
        return std::nullopt;
    };
    for (const auto& image : images)
        if (auto n = scan(image.extensions))
            return n;
    return scan(trailingExtensions);
}

int GifFile::extensionCount() const
{
    int n = static_cast<int>(trailingExtensions.size());
    for (const auto& image : images)
        n += static_cast<int>(image.extensions.size());
    return n;
}

std::optional<GifFile> ParseGif(const std::vector<std::uint8_t>& bytes, std::string* error)
{
    auto fail = [&](const char* why) -> std::optional<GifFile> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Reader r(bytes);
    GifFile gif;
    // 13 bytes are the 6 of signature and version plus the 7 of the screen descriptor, so the
    // reads down to the aspect byte need no further check.
    if (!r.has(13))
        return fail("short header");
    const auto magic = r.take(6);
    if (std::string(magic.begin(), magic.begin() + 3) != "GIF")
        return fail("no GIF signature");
    gif.version = std::string(magic.begin() + 3, magic.end());
    gif.screenWidth = r.word();
    gif.screenHeight = r.word();
    gif.packed = r.byte();
    gif.background = r.byte();
    gif.aspect = r.byte();
    if (gif.packed & 0x80) {
        // The low three bits give the table size: a value of 2 means 8 colours, so 3 << 3 = 24
        // bytes.
        const std::size_t n = 3u << ((gif.packed & 7) + 1);
        if (!r.has(n))
            return fail("short global table");
        gif.globalTable = r.take(n);
    }
    std::vector<GifExtensionBlock> pending;
    while (true) {
        if (!r.has(1))
            return fail("no trailer");
        const std::uint8_t kind = r.byte();
        if (kind == 0x3B) {
            gif.trailer = true;
            // Extensions with no image after them are kept apart, so extensionCount still includes
            // them.
            gif.trailingExtensions = std::move(pending);
            break;
        }
        if (kind == 0x21) {
            if (!r.has(1))
                return fail("short extension");
            GifExtensionBlock e;
            e.label = r.byte();
            if (!readSubBlocks(r, e.subBlocks))
                return fail("bad extension sub-blocks");
            pending.push_back(std::move(e));
            continue;
        }
        if (kind != 0x2C)
            return fail("unknown block");
        if (!r.has(9))
            return fail("short image descriptor");
        GifImageBlock image;
        image.extensions = std::move(pending);
        // A moved-from vector has no guaranteed content, so it is cleared before collecting for
        // the next image.
        pending.clear();
        image.left = r.word();
        image.top = r.word();
        image.width = r.word();
        image.height = r.word();
        image.packed = r.byte();
        if (image.packed & 0x80) {
            const std::size_t n = 3u << ((image.packed & 7) + 1);
            if (!r.has(n))
                return fail("short local table");
            image.localTable = r.take(n);
        }
        if (!r.has(1))
            return fail("no code size");
        image.minCodeSize = r.byte();
        std::vector<std::vector<std::uint8_t>> blocks;
        if (!readSubBlocks(r, blocks))
            return fail("bad image sub-blocks");
        // LZW codes may run across sub-block borders, so the chunks are joined before decoding;
        // their sizes are kept because joining loses them.
        for (const auto& b : blocks) {
            image.subBlockSizes.push_back(static_cast<int>(b.size()));
            image.codeStream.insert(image.codeStream.end(), b.begin(), b.end());
        }
        auto indexes = LzwDecode(image.codeStream, image.minCodeSize);
        if (!indexes)
            return fail("LZW data does not decode");
        image.indexes = std::move(*indexes);
        gif.images.push_back(std::move(image));
    }
    // The trailer must be the last byte, so anything appended fails the parse.
    if (!r.atEnd())
        return fail("bytes after the trailer");
    return gif;
}

} // namespace fw::testsupport
