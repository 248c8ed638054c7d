#pragma once

#include "core/base/byte_sink.h"
#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/gif/steady_screen.h"
#include "core/run/generation_settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One output file made from pictures already prepared (scaled, with the effect), in memory or
// into any sink: what the size estimate measures and the size fit writes. It encodes as the
// generation run does, with the same writers and the same steps, so that the bytes are the
// run's own.
namespace fw::gif {
class TGIFImage;
}

namespace fw::run {

// What the size fit may change beyond the settings.
struct EncodingChange {
    // Largest difference, in levels of a channel, that an animated GIF's frame optimiser counts
    // as unchanged; 0 keeps what the settings ask. A Best Quality animation with a tolerance is
    // reduced and compacted as with "Smaller file".
    int tolerance = 0;
};

// Encodes the file of `settings`' format into `sink`: for an animation every picture as a
// frame shown for its delay (hundredths of a second; a TV Wall is then the one frame), for
// any other format the one picture (a still of the numbered series, or the TV Wall) with the
// still options. With "Forward and back" an animation's pictures are shown forward, then back
// to the second, as the run adds them (the delays stay with their pictures).
//
// A new animation format is one case in the dispatch of output_encoding.cpp.
Status EncodeOutputFile(const GenerationSettings& settings, std::span<const Dib> pictures,
                        std::span<const std::uint16_t> delays, ByteSink& sink, const EncodingChange& change = {});

// Best Quality reduces the frames of an animation together over one palette (not those of a TV
// Wall).
bool UsesStripPalette(const GenerationSettings& settings);

// Best Quality with "Smaller file" (or a size fit's tolerance step): each frame is settled on the
// screen of the ones before it (gif::SteadyScreen), at "Smaller file"'s own tolerance whatever
// the step gives the frame optimiser, so that the steps share their reduced pictures. Each of
// `runStarts` starts the screen anew. None for every other output.
std::optional<gif::Settling> SettlingFor(const GenerationSettings& settings, const EncodingChange& change = {},
                                         std::vector<std::size_t> runStarts = {});

// Best Quality reduces an animation's frames together to one palette. Pictures that will be
// encoded in parts (the runs an estimate samples) are reduced here together, as the whole
// animation's frames would be; EncodeOutputFile then takes such 8-bit pictures as they are.
// Pictures of other settings stay as they are. With "Smaller file", each of `runStarts` (the
// first picture of each run but the first) starts its screen anew, as its run's file will.
Status ReduceTogether(const GenerationSettings& settings, const EncodingChange& change, std::vector<Dib>& pictures,
                      std::vector<std::size_t> runStarts = {});

// A sink that keeps nothing but the count: the size of a file without its bytes.
class CountingSink final : public ByteSink {
protected:
    void put(const std::uint8_t*, std::size_t) override {}
};

// Pieces of an animated GIF the run and this encoder build alike.
namespace gif_parts {
// Colours of a Best Quality palette: "Smaller file" keeps one index free for the transparent
// pixels.
int StripColours(bool smallerFile);
// The looping block, on the first frame only and only when the animation loops.
void AddLoopBlock(gif::TGIFImage& image, int index, std::optional<std::uint16_t> loopCount);
// The frame's delay, in hundredths of a second.
void AddDelayBlock(gif::TGIFImage& image, int index, std::uint16_t delay);
} // namespace gif_parts

} // namespace fw::run
