/*
 * Builds an animated PNG in memory from full pictures. addFrame converts each picture to RGB in
 * m_next, compares it with m_screen and has encodeRect filter and compress the changed rectangle.
 * The result waits in m_pending, where its delay can still grow, until the next encoded frame or
 * finish() makes flushPending turn it into chunks. finish() then puts the header, whose frame
 * count is known only by then, before those chunks. The first failure is stored in m_failure and
 * blocks all later calls.
 */
#include "core/anim/apng_writer.h"

#include "core/anim/animation_file.h"
#include "core/anim/animation_loop.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace fw::anim {

namespace {

constexpr std::size_t kBytesPerPixel = 3;
// Frame data is cut into chunks of this size; readers handle any split, this one keeps each
// chunk's length far from the format's 2^31 limit.
constexpr std::size_t kChunkData = std::size_t{1} << 20;
constexpr std::uint16_t kDelayDenominator = 100; // the GIF delay's hundredths of a second
constexpr std::uint16_t kMaxDelay = 0xFFFF;

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Keeps the low 16 bits only; addFrame holds a merged delay within kMaxDelay, so nothing is cut
// off.
void putBe16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// One chunk: length, type, an optional sequence number, the data and the CRC of all but the
// length.
void appendChunk(std::vector<std::uint8_t>& out, const char* type, std::optional<std::uint32_t> sequence,
                 const std::uint8_t* data, std::size_t size)
{
    const std::size_t start = out.size();
    // The sequence number counts as chunk data, so 100 bytes with a sequence number give a length
    // of 104.
    putBe32(out, static_cast<std::uint32_t>(size + (sequence ? 4 : 0)));
    out.insert(out.end(), type, type + 4);
    if (sequence)
        putBe32(out, *sequence);
    out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    // Taken after the last insert of checksummed bytes, because a growing vector may move its
    // storage.
    const std::uint8_t* crcStart = out.data() + start + 4;
    std::size_t left = out.size() - start - 4;
    while (left > 0) {
        // zlib takes the length as uInt, so a larger size_t length is fed in steps of at most 2^30
        // bytes.
        const auto step = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = crc32(crc, crcStart, step);
        crcStart += step;
        left -= step;
    }
    putBe32(out, static_cast<std::uint32_t>(crc));
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours, taking the one
// nearest to a + b - c. For 10, 20 and 12 the estimate is 18, with distances 8, 2 and 6, so b is
// returned. Ties go to a, then b; a decoder repeats this choice, so the order must stay.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Filters one row with each of the five PNG filters and keeps the one whose bytes, read as
// signed, sum smallest in magnitude: the usual rule, and what libpng does by default. Each
// filter has its own loop so that the compiler can vectorise it.
void filterRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t size, std::vector<std::uint8_t>& best,
               std::vector<std::uint8_t>& trial)
{
    constexpr std::size_t bpp = kBytesPerPixel;
    // Any real sum is below this, so filter 0 is always taken first and `best` never keeps bytes
    // of an earlier row.
    std::uint64_t bestSum = UINT64_MAX;
    for (std::uint8_t type = 0; type < 5; ++type) {
        std::uint8_t* out = trial.data() + 1;
        trial[0] = type;
        switch (type) {
        case 0: std::memcpy(out, row, size); break;
        case 1:
            for (std::size_t i = 0; i < size; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
            break;
        case 2:
            for (std::size_t i = 0; i < size; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - prior[i]);
            break;
        case 3:
            // The addition is done in int and cannot wrap: 200 and 100 average to 150.
            for (std::size_t i = 0; i < size; ++i)
                out[i] = static_cast<std::uint8_t>(row[i] - (((i >= bpp ? row[i - bpp] : 0) + prior[i]) >> 1));
            break;
        default:
            for (std::size_t i = 0; i < size; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                const int upLeft = i >= bpp ? prior[i - bpp] : 0;
                out[i] = static_cast<std::uint8_t>(row[i] - paeth(left, prior[i], upLeft));
            }
            break;
        }
        std::uint64_t sum = 0;
        // A byte of 250 stands for -6 and adds 6. The filter type byte is left out of the sum.
        for (std::size_t i = 0; i < size; ++i)
            sum += out[i] < 128 ? out[i] : 256u - out[i];
        // On equal sums the lower filter number stays. The swap hands the old best row to `trial`,
        // which the next filter overwrites, so both buffers need size + 1 bytes.
        if (sum < bestSum) {
            bestSum = sum;
            std::swap(best, trial);
        }
    }
}

} // namespace

ApngWriter::ApngWriter(std::optional<std::uint16_t> loopCount) : m_plays(TotalPlays(loopCount)) {}

Status ApngWriter::failed(std::string message)
{
    m_failure = Status::failure("APNG: " + std::move(message));
    return *m_failure;
}

// Fills m_next with tightly packed RGB from blue-first pixels. Each row is fetched through
// scanLine, so nothing is assumed about padding between the source rows.
void ApngWriter::toRgb(const Dib& picture)
{
    const int step = picture.bitsPerPixel() / 8;
    std::uint8_t* dst = m_next.data();
    for (int y = 0; y < m_height; ++y) {
        const std::uint8_t* src = picture.scanLine(y);
        for (int x = 0; x < m_width; ++x, src += step, dst += kBytesPerPixel) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
}

Status ApngWriter::addFrame(const Dib& picture, std::uint16_t delay)
{
    if (m_failure)
        return *m_failure;
    if (picture.isEmpty() || (picture.bitsPerPixel() != 24 && picture.bitsPerPixel() != 32))
        return failed("a frame must be a non-empty 24- or 32-bit picture");
    // The first picture fixes the size and allocates both buffers; comparing and swapping them
    // later relies on their equal length.
    if (m_frameCount == 0) {
        m_width = picture.width();
        m_height = picture.height();
        const std::size_t bytes = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3;
        m_screen.assign(bytes, 0);
        m_next.assign(bytes, 0);
    } else if (picture.width() != m_width || picture.height() != m_height) {
        return failed("every frame must have the size of the first");
    }
    toRgb(picture);
    const auto w = static_cast<std::uint32_t>(m_width);
    const auto h = static_cast<std::uint32_t>(m_height);
    if (m_frameCount == 0) {
        const Status encoded = encodeRect(0, 0, w, h, delay);
        // m_screen now holds the picture just added. m_next gets the older one, which toRgb
        // overwrites completely on the next call.
        std::swap(m_screen, m_next);
        return encoded;
    }

    // The changed rectangle: rows first, then columns within those rows.
    const std::size_t rowBytes = std::size_t{w} * kBytesPerPixel;
    auto rowDiffers = [&](std::uint32_t y) {
        return std::memcmp(&m_screen[y * rowBytes], &m_next[y * rowBytes], rowBytes) != 0;
    };
    std::uint32_t top = 0;
    while (top < h && !rowDiffers(top))
        ++top;
    if (top == h) {
        // The pending delay is 32 bits wide, so the sum is tested before it could wrap: 65000 +
        // 500 is merged, while 65000 + 600 exceeds 65535 and starts a new frame, which later
        // repeats can lengthen in turn.
        if (m_pending && m_pending->delay + delay <= kMaxDelay) {
            m_pending->delay += delay;
            return {};
        }
        // The sum would not fit the delay field: a one-pixel frame repeating what is there.
        return encodeRect(0, 0, 1, 1, delay);
    }
    // No lower bound is needed, since row `top` is known to differ and stops the loop.
    std::uint32_t bottom = h - 1;
    while (!rowDiffers(bottom))
        --bottom;
    std::uint32_t left = w, right = 0;
    for (std::uint32_t y = top; y <= bottom; ++y) {
        const std::uint8_t* a = &m_screen[y * rowBytes];
        const std::uint8_t* b = &m_next[y * rowBytes];
        // Each row is searched only outside the columns found so far. With changes at columns 3
        // and 7 in one row and at 5 in the next, the first gives left 3 and right 7, and the
        // second changes neither, for a width of 5.
        for (std::uint32_t x = 0; x < left; ++x)
            if (std::memcmp(a + x * kBytesPerPixel, b + x * kBytesPerPixel, kBytesPerPixel) != 0) {
                left = x;
                break;
            }
        for (std::uint32_t x = w; x-- > right + 1;)
            if (std::memcmp(a + x * kBytesPerPixel, b + x * kBytesPerPixel, kBytesPerPixel) != 0) {
                right = x;
                break;
            }
    }
    right = std::max(right, left);
    const Status encoded = encodeRect(left, top, right - left + 1, bottom - top + 1, delay);
    std::swap(m_screen, m_next);
    return encoded;
}

// Compresses a rectangle of m_next as an image of its own and makes it the pending frame. The
// previous one is flushed first because m_pending holds just one, and its delay is final from here
// on. The frame is counted only once compression has succeeded.
Status ApngWriter::encodeRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                              std::uint16_t delay)
{
    flushPending();
    PendingFrame frame{x, y, width, height, delay, {}};

    z_stream z{};
    // Level 6 with the filtered strategy: libpng's defaults for filtered rows.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
        return failed("the compressor could not start");
    const std::size_t rowBytes = std::size_t{width} * kBytesPerPixel;
    std::vector<std::uint8_t> zeros(rowBytes, 0), filtered(rowBytes + 1), trial(rowBytes + 1), row(rowBytes);
    // The first row of a rectangle has no row above it, which PNG filters treat as zeros, even
    // when the rectangle starts lower on the screen.
    std::vector<std::uint8_t> prior = zeros;
    std::array<std::uint8_t, 1 << 16> out{};
    const std::size_t screenRow = static_cast<std::size_t>(m_width) * kBytesPerPixel;
    int result = Z_OK;
    // Runs once more than there are rows: the extra pass adds no input and uses Z_FINISH to drain
    // the compressor.
    for (std::uint32_t r = 0; r <= height && result != Z_STREAM_END; ++r) {
        const bool last = r == height;
        if (!last) {
            std::memcpy(row.data(), &m_next[(y + r) * screenRow + x * kBytesPerPixel], rowBytes);
            filterRow(row.data(), prior.data(), rowBytes, filtered, trial);
            // `prior` must hold the unfiltered row, because the next row is predicted from
            // original bytes. The old buffer is refilled on the next pass.
            std::swap(prior, row);
            z.next_in = filtered.data();
            z.avail_in = static_cast<uInt>(filtered.size());
        }
        // A full output buffer may mean that more is waiting, so deflate is called again. If
        // nothing was left it returns Z_BUF_ERROR, which is harmless here and ends the loop
        // through the unused output space.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                deflateEnd(&z);
                return failed("compression failed");
            }
            frame.compressed.insert(frame.compressed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&z);
    m_pending = std::move(frame);
    ++m_frameCount;
    return {};
}

void ApngWriter::flushPending()
{
    if (!m_pending)
        return;
    const PendingFrame& f = *m_pending;
    // Only the first frame finds m_chunks empty. Its data goes into IDAT, which plain PNG readers
    // show as the still image; later frames use fdAT.
    const bool first = m_chunks.empty();
    std::vector<std::uint8_t> control;
    putBe32(control, f.width);
    putBe32(control, f.height);
    putBe32(control, f.x);
    putBe32(control, f.y);
    putBe16(control, f.delay);
    putBe16(control, kDelayDenominator);
    control.push_back(0); // dispose: none, the screen stays as composed
    control.push_back(0); // blend: source, the rectangle replaces what was there
    // fcTL and fdAT share one counter without gaps: the first frame's fcTL takes 0, the second's
    // takes 1 and its first fdAT 2.
    appendChunk(m_chunks, "fcTL", m_sequence++, control.data(), control.size());
    for (std::size_t at = 0; at < f.compressed.size(); at += kChunkData) {
        const std::size_t n = std::min(kChunkData, f.compressed.size() - at);
        if (first)
            appendChunk(m_chunks, "IDAT", std::nullopt, f.compressed.data() + at, n);
        else
            appendChunk(m_chunks, "fdAT", m_sequence++, f.compressed.data() + at, n);
    }
    m_pending.reset();
}

// Failures are also set on the sink, so its status tells the caller. Calling this again writes the
// same bytes, as the chunks are kept and there is no pending frame left to flush.
Status ApngWriter::finish(ByteSink& sink)
{
    if (m_failure) {
        sink.fail(m_failure->error());
        return sink.status();
    }
    if (m_frameCount == 0) {
        sink.fail("APNG: no frame to write");
        return sink.status();
    }
    flushPending();
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> head(kSignature, kSignature + 8);
    std::vector<std::uint8_t> data;
    putBe32(data, static_cast<std::uint32_t>(m_width));
    putBe32(data, static_cast<std::uint32_t>(m_height));
    data.insert(data.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    appendChunk(head, "IHDR", std::nullopt, data.data(), data.size());
    data.clear();
    // acTL has to come before the first IDAT for the file to count as animated, so it goes into
    // the head, ahead of m_chunks.
    putBe32(data, static_cast<std::uint32_t>(m_frameCount));
    putBe32(data, m_plays);
    appendChunk(head, "acTL", std::nullopt, data.data(), data.size());
    sink.write(head.data(), head.size());
    sink.write(m_chunks.data(), m_chunks.size());
    head.clear();
    appendChunk(head, "IEND", std::nullopt, nullptr, 0);
    sink.write(head.data(), head.size());
    return sink.status();
}

// The stored failure and the frame count are passed along so that an unusable writer is refused
// before a file sink is made.
Status ApngWriter::saveToFile(const std::string& path)
{
    return SaveAnimation(path, m_failure, m_frameCount, "APNG", [this](ByteSink& sink) { return finish(sink); });
}

} // namespace fw::anim
