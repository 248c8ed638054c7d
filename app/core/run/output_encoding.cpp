/*
 * Turns prepared pictures into the bytes of one output file, written to the caller's sink.
 * EncodeOutputFile chooses by format: a GIF is built in a TGIFImage, WebP and APNG share one loop
 * over their writers, and any other format takes a single still. UsesStripPalette decides how a
 * GIF is reduced, and SettlingFor and ReduceTogether ask it too, so pictures reduced ahead match
 * what encodeGif would make. ReduceTogether therefore goes before EncodeOutputFile, with the same
 * settings and change. Nothing is kept between calls.
 */
#include "core/run/output_encoding.h"

#include "core/anim/apng_writer.h"
#include "core/anim/webp_writer.h"
#include "core/gif/color_reduction.h"
#include "core/gif/gif_image.h"
#include "core/run/frame_order.h"
#include "core/run/generation_run.h"
#include "core/stills/still_options.h"
#include "core/stills/working_image.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace fw::run {

namespace {

// A tolerance above 0 counts as "Smaller file" even with the setting off, so palette size,
// settling and compaction switch together.
bool smallerFile(const GenerationSettings& s, const EncodingChange& change)
{
    return s.optimizeFrames || change.tolerance > 0;
}

int stripColours(const GenerationSettings& s, const EncodingChange& change)
{
    return gif_parts::StripColours(smallerFile(s, change));
}

// The order the frames are shown in, as the run adds them.
std::vector<int> shownOrder(const GenerationSettings& s, std::size_t count)
{
    // Bounced, four pictures come as 0 1 2 3 2 1. A TV Wall is one frame, with nothing to go back
    // to.
    return ShownOrder(static_cast<int>(count), s.bounce && !s.tvWall);
}

// The animated GIF as the run builds it: each frame reduced as it comes, or, with Best
// Quality, the frames reduced together over one palette; then compacted and saved.
Status encodeGif(const GenerationSettings& s, std::span<const Dib> pictures, std::span<const std::uint16_t> delays,
                 ByteSink& sink, const EncodingChange& change)
{
    gif::TGIFImage image(PaletteModeFor(s.gifQuality),
                         s.ditherColor ? gif::DitherChoice::FloydSteinbergDither : gif::DitherChoice::NoDither);
    const std::vector<int> order = shownOrder(s, pictures.size());
    // `i` is the picture's own number, not its place in the shown order, so a picture shown twice
    // has the same delay both times. A picture past the end of `delays` gets 0.
    auto add = [&](const Dib& picture, std::size_t i) -> Status {
        Result<int> index = image.AppendFrame(picture);
        if (!index)
            return Status::failure(index.error());
        gif_parts::AddLoopBlock(image, *index, s.loopCount);
        gif_parts::AddDelayBlock(image, *index, i < delays.size() ? delays[i] : 0);
        return {};
    };

    if (UsesStripPalette(s)) {
        const bool smaller = smallerFile(s, change);
        // One picture of another depth is enough to send the whole set, 8-bit ones included,
        // through ReduceStrip.
        const bool reduced = std::all_of(pictures.begin(), pictures.end(), [](const Dib& d) { return d.bitsPerPixel() == 8; });
        if (reduced) {
            for (const int i : order)
                if (Status added = add(pictures[static_cast<std::size_t>(i)], static_cast<std::size_t>(i)); !added)
                    return added;
        } else {
            // ReduceStrip rewrites the frames it is given and `pictures` is read-only, hence a
            // vector of its own. Reducing before the order is applied means a picture shown twice
            // is reduced once.
            std::vector<Dib> frames(pictures.begin(), pictures.end());
            if (auto made = gif::ReduceStrip(frames, s.ditherColor, stripColours(s, change), {}, {}, SettlingFor(s, change));
                !made)
                return Status::failure(made.error());
            for (const int i : order)
                if (Status added = add(frames[static_cast<std::size_t>(i)], static_cast<std::size_t>(i)); !added)
                    return added;
        }
        if (smaller) {
            gif::CompactOptions options = gif::CompactOptions::SmallerFile();
            // Here 0 keeps the preset's tolerance, as when only the setting asked for the smaller
            // file.
            if (change.tolerance > 0)
                options.tolerance = change.tolerance;
            image.CompactFrames(options);
            if (Status table = image.BuildSharedColorTable(); !table)
                return table;
        } else {
            image.CompactFrames(gif::CompactOptions::BestQuality());
        }
    } else {
        for (const int i : order)
            if (Status added = add(pictures[static_cast<std::size_t>(i)], static_cast<std::size_t>(i)); !added)
                return added;
        gif::CompactOptions options = gif::CompactOptions::Standard();
        // Unlike above, the preset's tolerance is replaced even by 0.
        options.tolerance = change.tolerance;
        image.CompactFrames(options);
        if (Status table = image.BuildSharedColorTable(); !table)
            return table;
    }
    // The sink is first touched here, so a frame that fails leaves nothing in it.
    return image.SaveToStream(sink);
}

// Animated WebP and APNG: every picture a frame, as the run adds them.
template <class Writer>
Status encodeFrames(const GenerationSettings& s, Writer& writer, std::span<const Dib> pictures,
                    std::span<const std::uint16_t> delays, ByteSink& sink)
{
    for (const int shown : shownOrder(s, pictures.size())) {
        const auto i = static_cast<std::size_t>(shown);
        if (Status added = writer.addFrame(pictures[i], i < delays.size() ? delays[i] : 0); !added)
            return added;
    }
    // As with the GIF, the sink is reached only once every frame was accepted.
    return writer.finish(sink);
}

Status encodeStill(const GenerationSettings& s, const Dib& picture, ByteSink& sink)
{
    const stills::StillFormat format = StillFormatFor(s.format);
    stills::WorkingImage image;
    image.assign(picture);
    // The options change the working image before it is encoded; encode itself is given only the
    // format.
    if (Status prepared = stills::ApplyStillOptions(image, format, s.still); !prepared)
        return prepared;
    return image.encode(format, sink);
}

} // namespace

bool UsesStripPalette(const GenerationSettings& s)
{
    return s.format == OutputFormat::AnimatedGif && s.gifQuality == GifQuality::BestQuality && !s.tvWall;
}

std::optional<gif::Settling> SettlingFor(const GenerationSettings& settings, const EncodingChange& change,
                                         std::vector<std::size_t> runStarts)
{
    if (!UsesStripPalette(settings) || !smallerFile(settings, change))
        return std::nullopt;
    return gif::Settling{gif::kSmallerFileTolerance, std::move(runStarts)};
}

Status ReduceTogether(const GenerationSettings& settings, const EncodingChange& change, std::vector<Dib>& pictures,
                      std::vector<std::size_t> runStarts)
{
    // No pictures is a success here; EncodeOutputFile is what refuses an empty set.
    if (!UsesStripPalette(settings) || pictures.empty())
        return {};
    // Replaces the pictures in place. Reduced without a tolerance and then encoded with one, they
    // could use every index and leave none free for transparent pixels.
    if (auto made = gif::ReduceStrip(pictures, settings.ditherColor, stripColours(settings, change), {}, {},
                                     SettlingFor(settings, change, std::move(runStarts)));
        !made)
        return Status::failure(made.error());
    return {};
}

Status EncodeOutputFile(const GenerationSettings& settings, std::span<const Dib> pictures,
                        std::span<const std::uint16_t> delays, ByteSink& sink, const EncodingChange& change)
{
    // Checked before the dispatch, as the still path takes pictures.front().
    if (pictures.empty())
        return Status::failure("There is no picture to write.");
    switch (settings.format) {
    case OutputFormat::AnimatedGif:
        return encodeGif(settings, pictures, delays, sink, change);
    case OutputFormat::AnimatedWebp: {
        // Animated WebP has no quality of its own here: it takes the stills' JPEG quality.
        anim::WebpWriter writer(anim::WebpOptions{settings.webpLossless, settings.still.jpegQuality},
                                settings.loopCount);
        return encodeFrames(settings, writer, pictures, delays, sink);
    }
    case OutputFormat::AnimatedPng: {
        anim::ApngWriter writer(settings.loopCount);
        return encodeFrames(settings, writer, pictures, delays, sink);
    }
    default:
        break;
    }
    if (pictures.size() != 1)
        return Status::failure("A still file holds one picture.");
    return encodeStill(settings, pictures.front(), sink);
}

namespace gif_parts {

int StripColours(bool smallerFile)
{
    return smallerFile ? gif::TGIFColorMap::kMaxColors - 1 : gif::TGIFColorMap::kMaxColors;
}

void AddLoopBlock(gif::TGIFImage& image, int index, std::optional<std::uint16_t> loopCount)
{
    // Only an empty optional leaves the block out. A count of 0 is written, and means looping
    // without end.
    if (index != 0 || !loopCount)
        return;
    auto loop = std::make_unique<gif::TGIFAppExtNSLoop>();
    loop->LoopCount = *loopCount;
    image.Frame(index).AddExtension(std::move(loop));
}

void AddDelayBlock(gif::TGIFImage& image, int index, std::uint16_t delay)
{
    auto control = std::make_unique<gif::TGIFGraphicControlExtension>();
    control->Delay = delay;
    image.Frame(index).AddExtension(std::move(control));
}

} // namespace gif_parts

} // namespace fw::run
