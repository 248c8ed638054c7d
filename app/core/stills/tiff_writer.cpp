/*
 * Builds a one-page TIFF with libtiff in a memory buffer and passes it to the sink in a single
 * write after the file is closed. Depth, palette reduction and compression are settled first, so a
 * failure there opens nothing; then come the tags, the rows from top to bottom, and the directory.
 * libtiff reaches the buffer through the callbacks below, which share one MemoryFile with its
 * bytes, position and first error text. A failed row or a recorded error keeps the whole buffer
 * from the sink.
 */
#include "core/stills/tiff_writer.h"

#include "core/stills/indexed_picture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace fw::stills {

namespace {

// libtiff seeks back to patch offsets, so the file is built in memory and handed to the sink
// once it is complete.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    // A seek may put this past the end of bytes; reading there gives 0, and writing there first
    // grows the buffer.
    std::uint64_t pos = 0;
    // Holds the first libtiff error only; an empty text means none was reported.
    std::string error;
};

tmsize_t readProc(thandle_t handle, void* data, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(handle);
    if (size <= 0 || f->pos >= f->bytes.size())
        return 0;
    // Clipped to what is left: at position 90 of 100 bytes, a request for 32 returns 10.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), f->bytes.size() - f->pos));
    std::memcpy(data, f->bytes.data() + f->pos, n);
    f->pos += n;
    return static_cast<tmsize_t>(n);
}

// Overwrites at the current position and grows the buffer only when the end moves, which is how
// libtiff can patch an offset written earlier.
tmsize_t writeProc(thandle_t handle, void* data, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(handle);
    if (size <= 0)
        return 0;
    const auto n = static_cast<std::size_t>(size);
    const std::uint64_t end = f->pos + n;
    // Bounds the memory one file may take. The -1 tells libtiff that the write failed, so the
    // error comes back through its normal path.
    if (end > Dib::kMaxBytes * 2)
        return -1;
    // resize fills new bytes with zeros, so a gap left by a seek past the end holds defined data.
    if (end > f->bytes.size())
        f->bytes.resize(static_cast<std::size_t>(end));
    std::memcpy(f->bytes.data() + f->pos, data, n);
    f->pos = end;
    return size;
}

// SEEK_SET leaves base at 0. The offset type is unsigned, so a step back arrives as a wrapped
// value and the addition wraps it right again: 100 plus the wrapped -4 gives 96.
toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->bytes.size();
    f->pos = base + offset;
    return f->pos;
}

// Nothing to release: the MemoryFile belongs to writeTiff, which still reads the bytes after
// closing.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
// Returning 0 says that the file cannot be mapped, so libtiff uses readProc instead.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message, as later ones tend to be its consequences, and cuts the formatted part
// to 511 characters. The return value of 1 marks the error as handled, so libtiff does not call
// its global handler as well.
int errorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        f->error = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;
}

int quietWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// LZW and Deflate apply at every depth; only JPEG depends on it.
std::uint16_t compressionTag(TiffCompression c, PixelDepth depth)
{
    switch (c) {
    case TiffCompression::None: break;
    case TiffCompression::Lzw: return COMPRESSION_LZW;
    case TiffCompression::Jpeg:
        // JPEG needs continuous-tone samples; palette indices and bilevel rows stay plain.
        return depth == PixelDepth::TrueColor ? COMPRESSION_JPEG : COMPRESSION_NONE;
    case TiffCompression::Zip: return COMPRESSION_DEFLATE;
    }
    return COMPRESSION_NONE;
}

// Closes the file on each return path. TIFFClose may still write, so the buffer is complete only
// after it has run.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The rows are compressed into memory, where the sink sees nothing: it is asked between bands.
bool writeRows(TIFF* tif, const Dib& picture, const IndexedPicture* indexed, int bits, ByteSink& sink)
{
    const int width = picture.width();
    // An indexed row is packed to bits per pixel: 10 pixels at 4 bits take 5 bytes, and the stride
    // may leave some spare. An RGB row takes exactly three bytes per pixel.
    std::vector<std::uint8_t> row(indexed ? Dib::strideFor(width, bits) : static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < picture.height(); ++y) {
        if (indexed) {
            packIndices(indexed->pixels.scanLine(y), width, bits, row.data());
        } else {
            const std::uint8_t* src = picture.scanLine(y);
            // DIB pixels are stored blue, green, red and TIFF wants red, green, blue, so the outer
            // two bytes change places.
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
        }
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            return false;
        // Counting from y + 1 puts the first question after a full band of rows, not before row 0.
        if ((y + 1) % kRowsPerCheck == 0 && sink.stopAsked())
            return false;
    }
    return true;
}

} // namespace

Status writeTiff(const Dib& picture, const WriterParams& params, ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("TIFF: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    const PixelDepth depth = depthOf(params);
    const int bits = bitsOf(depth);
    // Stays empty for true colour; writeRows then gets a null pointer and reads the picture
    // itself.
    IndexedPicture indexed;
    if (depth != PixelDepth::TrueColor) {
        Result<IndexedPicture> reduced = reduceColors(picture, bits, sink.stopCheck());
        if (!reduced) {
            sink.fail("TIFF: " + reduced.error());
            return sink.status();
        }
        indexed = std::move(*reduced);
    }
    const std::uint16_t compression = compressionTag(params.tiffCompression, depth);
    // JPEG and Deflate are optional parts of libtiff, so the codec is asked for before any file is
    // started.
    if (!TIFFIsCODECConfigured(compression)) {
        sink.fail("TIFF: this build of libtiff cannot write the chosen compression");
        return sink.status();
    }

    // Must be declared before tif: locals are destroyed in reverse order, and closing the TIFF on
    // an early return still calls back into this object.
    MemoryFile file;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), errorHandler, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietWarning, nullptr);
    // "w" creates the file and "l" fixes little-endian byte order whatever the machine.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "wl", &file, readProc, writeProc, seekProc,
                                                            closeProc, sizeProc, mapProc, unmapProc, options.get()));
    if (!tif) {
        sink.fail("TIFF: " + (file.error.empty() ? std::string("cannot start the file") : file.error));
        return sink.status();
    }
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height()));
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Has to precede the JPEG quality and colour mode below, which libtiff accepts only once the
    // JPEG codec is selected.
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (params.exifPresent) {
        if (!params.cameraMake.empty())
            TIFFSetField(t, TIFFTAG_MAKE, params.cameraMake.c_str());
        if (!params.cameraModel.empty())
            TIFFSetField(t, TIFFTAG_MODEL, params.cameraModel.c_str());
        if (!params.software.empty())
            TIFFSetField(t, TIFFTAG_SOFTWARE, params.software.c_str());
    }

    std::vector<std::uint16_t> map[3];
    if (depth == PixelDepth::TrueColor) {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        if (compression == COMPRESSION_JPEG) {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(t, TIFFTAG_JPEGQUALITY, std::clamp(params.tiffJpegQuality, 1, 100));
            // Rows go in as RGB; libtiff converts to the YCbCr the file declares.
            TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
    } else {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        if (depth == PixelDepth::BlackWhite) {
            // No colour map is written for this depth, so the indices themselves must mean 0 for
            // black and 1 for white.
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        } else {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            // libtiff reads 2^bits values per channel whatever colorCount is. With 9 colours at 4
            // bits, the other 7 of the 16 entries stay black.
            const std::size_t entries = std::size_t{1} << bits;
            for (auto& m : map)
                m.assign(entries, 0);
            for (std::size_t i = 0; i < entries && i < static_cast<std::size_t>(indexed.colorCount); ++i) {
                const PaletteEntry& c = indexed.pixels.palette()[i];
                // Multiplying by 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535
                // and 128 becomes 32896.
                map[0][i] = static_cast<std::uint16_t>(c.r * 257);
                map[1][i] = static_cast<std::uint16_t>(c.g * 257);
                map[2][i] = static_cast<std::uint16_t>(c.b * 257);
            }
            TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        }
    }
    // libtiff derives its default from the row size, so width, bits and samples must be set by
    // now. For JPEG a default of 20 rows is rounded up to 32, while 16 stays 16.
    std::uint32_t rowsPerStrip = TIFFDefaultStripSize(t, 0);
    if (compression == COMPRESSION_JPEG)
        rowsPerStrip = (rowsPerStrip + 15) / 16 * 16; // whole 2x2-subsampled MCU rows
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

    // The directory is written only if all rows went in.
    const bool written = writeRows(t, picture, depth == PixelDepth::TrueColor ? nullptr : &indexed, bits, sink)
        && TIFFWriteDirectory(t);
    // Closing can still write and fail, so it comes before both the error test and the use of the
    // bytes.
    tif.reset();
    if (!written || !file.error.empty()) {
        sink.fail("TIFF: " + (file.error.empty() ? std::string("the file could not be written") : file.error));
        return sink.status();
    }
    sink.write(file.bytes.data(), file.bytes.size());
    return sink.status();
}

} // namespace fw::stills
