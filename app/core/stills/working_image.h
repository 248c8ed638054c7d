#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/byte_sink.h"
#include "core/base/progress_check.h"
#include "core/stills/writer_params.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::stills {

enum class StillFormat { Jpeg, Bmp, Tga, Tiff, Pcx, Png, Gif, Ico };

// The format a file name asks for, by its lower-cased extension (".jpg", ".bmp", ".tga",
// ".tif", ".pcx", ".png", ".gif", ".ico"; also ".jpeg" and ".tiff").
std::optional<StillFormat> formatForPath(std::string_view path);

// The 24-bit working picture shared by the capture and the generation run, with the writer
// parameters that stay in force from one file to the next.
class WorkingImage {
public:
    // The picture: 24 bits per pixel. Code that replaces it should use assign(), which also
    // drops the transparency of the previous picture.
    Dib& picture() { return m_picture; }
    const Dib& picture() const { return m_picture; }
    void assign(Dib picture);
    // assign() that hands back the picture before, whose buffer can serve the next one.
    Dib replace(Dib picture);

    WriterParams& params() { return m_params; }
    const WriterParams& params() const { return m_params; }

    // Every pixel whose colour lies between low and high (per channel, inclusive) gets alpha 0.
    // The alpha plane lives until the picture is assigned again; only icons use it.
    void setTransparentColors(PaletteEntry low, PaletteEntry high);
    // One value per pixel, top row first; empty when the picture is opaque.
    const std::vector<std::uint8_t>& alpha() const { return m_alpha; }

    // Writes the picture in the format the extension of path names, with the parameters in
    // force, through ReplacingFileSink: the file is created or replaced whole, so a failure
    // leaves neither a partial file nor a damaged old one. `check` is asked (with no count)
    // after every kBytesPerCheck bytes written, between the costly parts of a writer that
    // write nothing, and before the file is put in place; stopped there, the save fails with
    // kStoppedText and leaves no file.
    Status save(const std::string& path, const ProgressCheck& check = {}) const;
    static constexpr std::size_t kBytesPerCheck = std::size_t{1} << 18;

    // The same encoding into any sink (memory for tests and benchmarks).
    Status encode(StillFormat format, ByteSink& sink) const;

private:
    Dib m_picture;
    std::vector<std::uint8_t> m_alpha;
    WriterParams m_params;
};

} // namespace fw::stills
