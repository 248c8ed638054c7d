/*
 * Feeds a 24-bit picture row by row to libjpeg, whose output passes through a 64 KB buffer into
 * the sink. writeJpeg checks the input, builds the optional EXIF block and wires up the callbacks;
 * compress then runs the library. libjpeg errors leave by longjmp, land in compress and become a
 * sink failure, after which the common clean-up runs.
 */
#include "core/stills/jpeg_writer.h"

#include "core/stills/exif_block.h"

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <cstdio>
#include <jpeglib.h>

namespace fw::stills {

namespace {

constexpr int kMaxJpegSide = 65500;
constexpr std::size_t kOutBuffer = 1 << 16;

struct SinkDestination {
    // Must stay the first member: the callbacks get a pointer to pub and cast it back to the whole
    // struct. ErrorTrap relies on the same layout.
    jpeg_destination_mgr pub;
    ByteSink* sink;
    JOCTET buffer[kOutBuffer];
};

struct ErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutBuffer;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    // libjpeg asks for the whole buffer to be taken, whatever free_in_buffer says.
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    dest->sink->write(dest->buffer, kOutBuffer);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutBuffer;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    // Only the filled part goes out: with 65000 of the 65536 bytes free, 536 are written.
    dest->sink->write(dest->buffer, kOutBuffer - dest->pub.free_in_buffer);
}

// libjpeg does not expect error_exit to return, so the text is saved and control jumps back to the
// setjmp in compress.
[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

void silentMessage(j_common_ptr, int) {}

// Everything between setjmp and a possible longjmp lives in libjpeg's structs or in the caller,
// so no C++ object is skipped by the jump.
bool compress(jpeg_compress_struct& cinfo, ErrorTrap& trap, SinkDestination& dest, const Dib& picture,
              int quality, const std::vector<std::uint8_t>& exif)
{
    // Set before the first libjpeg call, because jpeg_create_compress can itself raise an error.
    if (setjmp(trap.jump))
        return false;
    jpeg_create_compress(&cinfo);
    // jpeg_create_compress clears the struct apart from the error handler, so the destination has
    // to be set after it.
    cinfo.dest = &dest.pub;
    cinfo.image_width = static_cast<JDIMENSION>(picture.width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR; // the picture's own byte order, no row copy
    // The defaults depend on in_color_space, so that must be set beforehand. Quality comes later,
    // or the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Extra markers are accepted only between jpeg_start_compress and the first row.
    if (!exif.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        if (!dest.sink->ok())
            return false; // a stopped save: the rest would go nowhere
        JSAMPROW row = const_cast<JSAMPROW>(picture.scanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

Status writeJpeg(const Dib& picture, const WriterParams& params, ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("JPEG: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    if (picture.width() > kMaxJpegSide || picture.height() > kMaxJpegSide) {
        sink.fail("JPEG: the picture is larger than 65500 pixels on a side");
        return sink.status();
    }
    std::vector<std::uint8_t> exif;
    if (params.exifPresent)
        exif = buildExifBlock({params.cameraMake, params.cameraModel, params.software}, picture.width(),
                              picture.height());

    // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation fails
    // early.
    jpeg_compress_struct cinfo{};
    ErrorTrap trap{};
    auto dest = std::make_unique<SinkDestination>();
    dest->sink = &sink;
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyOutputBuffer;
    dest->pub.term_destination = termDestination;
    // jpeg_std_error fills in the whole handler table, so the two replacements must follow it.
    cinfo.err = jpeg_std_error(&trap.pub);
    trap.pub.error_exit = errorExit;
    trap.pub.emit_message = silentMessage;

    // Values outside the range are pulled in: 0 becomes 1 and 150 becomes 100.
    const int quality = std::clamp(params.jpegQuality, 1, 100);
    if (!compress(cinfo, trap, *dest, picture, quality, exif))
        sink.fail(std::string("JPEG: ") + trap.message);
    jpeg_destroy_compress(&cinfo);
    return sink.status();
}

} // namespace fw::stills
