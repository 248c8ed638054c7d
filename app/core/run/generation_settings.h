#pragma once

#include "core/pixel/crop.h"
#include "core/pixel/image_effects.h"
#include "core/pixel/output_resampler.h"
#include "core/stills/still_options.h"
#include "core/video/frame_rate.h"

#include <cstdint>
#include <optional>
#include <string>

// What a generation run is asked to write, as typed values: the windows and the console
// command each map their controls or options to these in one place.
namespace fw::run {

// The output formats, in the order of the output window's format list; Setup.ini stores the
// position in that list. The animations beside GIF come after the first nine, which keep their
// numbers.
enum class OutputFormat { AnimatedGif = 0, StillGif, Jpeg, Bmp, Tga, Tiff, Pcx, Png, Ico, AnimatedWebp, AnimatedPng };
inline constexpr int kFormatCount = 11;
// The format at a position of the list; none past it.
std::optional<OutputFormat> OutputFormatFromIndex(int itemIndex);
// Extension without the dot.
const char* OutputExtensionFor(OutputFormat format);
// An animation: the frames go into one file (GIF, WebP, APNG), unless the TV Wall makes one picture.
bool IsAnimated(OutputFormat format);

// The colour reductions of an animation, in the order of the GIF quality list.
enum class GifQuality { BestQuality = 0, Windows256, Netscape216, GrayScale, Windows20, FourGray, Monochrome };
std::optional<GifQuality> GifQualityFromIndex(int itemIndex);

// What a run takes from the main window: the clip, the segment's start and pacing, the output
// size, layout, interpolation and effect.
struct ClipSettings {
    std::string path; // the loaded video
    int picWidth = 0;
    int picHeight = 0;
    double IPS = 1;
    bool tvWall = false; // the TV Wall layout rather than General
    int rowInfo = 5;
    int colInfo = 5;
    int spaceInfo = 8;
    pixel::ResizeFilter interpolation = pixel::ResizeFilter::Sharpen;
    pixel::Effect effect = pixel::Effect::None;

    video::FrameRate VideoFps;
    int VideoWidth = 0;
    int VideoHeight = 0;
    std::int64_t SegmentStart = 0;
    // The part of each picture kept before it is scaled; none keeps the whole picture.
    std::optional<pixel::CropRect> crop;
};

// Everything a run reads: the clip settings and, from the output window, the format and its
// options, the loop and the destination.
struct GenerationSettings : ClipSettings {
    OutputFormat format = OutputFormat::AnimatedGif;
    GifQuality gifQuality = GifQuality::Windows256;
    bool ditherColor = true;
    // "Smaller file": a Best Quality animation sends only what changed from frame to frame.
    bool optimizeFrames = false;
    // Repeats after the first play, as the looping block stores them (0: for ever); none when
    // the animation plays once, which writes no looping block.
    std::optional<std::uint16_t> loopCount = 0;
    // "Forward and back": an animation plays its frames forward, then back to the second.
    bool bounce = false;
    // WebP without loss; otherwise lossy at the JPEG quality bar's value (still.jpegQuality).
    bool webpLossless = false;

    bool toFolder = false;  // "To Folder " rather than the video's own folder
    std::string folderText; // the folder typed for "To Folder "

    stills::StillOptions still;

    // The most bytes a one-file output (an animation, a TV Wall) may take: the run fits it under
    // the limit. None: no limit.
    std::optional<std::uint64_t> sizeLimit;
};

} // namespace fw::run
