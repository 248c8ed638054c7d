// The animated GIF writer and the frame optimiser: random frames in each of the ways the
// generation run builds a GIF (true-colour frames reduced by any palette mode and dither, own
// palettes, one shared palette for Best Quality, "Smaller file") give a file that FFmpeg's
// decoder composes to the pictures of the same frames written without any optimisation: the
// same pictures in the same order, a left-out repeat's time kept as the optimiser's rules keep
// it, and with "Smaller file" within its tolerance at every moment, as long as one shared table
// can hold every colour. Indexed frames compose to exactly their own colours.
#include "fuzz_support.h"

#include "core/base/byte_sink.h"
#include "core/base/dib.h"
#include "core/gif/gif_image.h"
#include "support/ffmpeg_gif_reader.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

using fw::fuzz::require;
using fw::gif::CompactOptions;
using fw::gif::TGIFImage;

enum class Build { TrueColor, OwnPalettes, BestQuality, SmallerFile };

struct Plan {
    Build build = Build::TrueColor;
    fw::gif::PaletteMode mode = fw::gif::PaletteMode::QuantizedPalette;
    fw::gif::DitherChoice dither = fw::gif::DitherChoice::NoDither;
    std::vector<fw::Dib> frames;
    std::vector<std::uint16_t> delays;
    std::uint16_t loops = 0;
};

std::vector<fw::PaletteEntry> randomPalette(FuzzedDataProvider& input, int count)
{
    std::vector<fw::PaletteEntry> palette(static_cast<std::size_t>(count));
    for (auto& c : palette)
        c = {input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegral<std::uint8_t>(),
             input.ConsumeIntegral<std::uint8_t>()};
    return palette;
}

// Each frame after the first changes a rectangle of the one before: to one value, to noise, or
// not at all, as a video's frames do.
Plan makePlan(FuzzedDataProvider& input)
{
    Plan plan;
    plan.build = static_cast<Build>(input.ConsumeIntegralInRange(0, 3));
    plan.mode = static_cast<fw::gif::PaletteMode>(input.ConsumeIntegralInRange(1, 7));
    plan.dither = static_cast<fw::gif::DitherChoice>(input.ConsumeIntegralInRange(0, 2));
    plan.loops = input.ConsumeIntegral<std::uint16_t>();
    const int width = input.ConsumeIntegralInRange(1, 48);
    const int height = input.ConsumeIntegralInRange(1, 48);
    const int count = input.ConsumeIntegralInRange(1, 6);
    const bool indexed = plan.build != Build::TrueColor;
    const int bytesPerPixel = indexed ? 1 : 3;
    std::vector<fw::PaletteEntry> shared;
    int colours = 256;
    if (plan.build == Build::BestQuality || plan.build == Build::SmallerFile) {
        colours = input.ConsumeIntegralInRange(1, plan.build == Build::SmallerFile ? 255 : 256);
        shared = randomPalette(input, colours);
    }
    for (int f = 0; f < count; ++f) {
        fw::Dib frame(width, height, indexed ? 8 : 24);
        if (plan.build == Build::OwnPalettes) {
            colours = input.ConsumeIntegralInRange(1, 256);
            frame.palette() = randomPalette(input, colours);
        } else if (indexed) {
            frame.palette() = shared;
        }
        const auto value = [&] {
            const std::uint8_t v = input.ConsumeIntegral<std::uint8_t>();
            return indexed ? static_cast<std::uint8_t>(v % colours) : v;
        };
        if (f > 0) {
            for (int y = 0; y < height; ++y) {
                std::copy_n(plan.frames.back().scanLine(y), static_cast<std::size_t>(width * bytesPerPixel),
                            frame.scanLine(y));
                if (plan.build == Build::OwnPalettes) // indices into this frame's own table
                    for (int x = 0; x < width; ++x)
                        frame.scanLine(y)[x] = static_cast<std::uint8_t>(frame.scanLine(y)[x] % colours);
            }
        }
        const int x0 = f == 0 ? 0 : input.ConsumeIntegralInRange(0, width - 1);
        const int y0 = f == 0 ? 0 : input.ConsumeIntegralInRange(0, height - 1);
        const int x1 = f == 0 ? width : input.ConsumeIntegralInRange(x0, width);
        const int y1 = f == 0 ? height : input.ConsumeIntegralInRange(y0, height);
        const int kind = input.ConsumeIntegralInRange(0, 2);
        std::uint8_t flat[3] = {value(), value(), value()};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < bytesPerPixel; ++c)
                    frame.scanLine(y)[x * bytesPerPixel + c] = kind == 0 ? flat[c] : kind == 1 ? value() : frame.scanLine(y)[x * bytesPerPixel + c];
        plan.frames.push_back(std::move(frame));
        plan.delays.push_back(input.ConsumeIntegralInRange<std::uint16_t>(1, 50));
    }
    return plan;
}

std::vector<std::uint8_t> write(const Plan& plan, bool optimise)
{
    TGIFImage image(plan.mode, plan.dither);
    for (std::size_t f = 0; f < plan.frames.size(); ++f) {
        fw::Result<int> index = image.AppendFrame(plan.frames[f]);
        require(index.ok(), "a frame was refused: " + index.error());
        if (*index == 0) {
            auto loop = std::make_unique<fw::gif::TGIFAppExtNSLoop>();
            loop->LoopCount = plan.loops;
            image.Frame(*index).AddExtension(std::move(loop));
        }
        auto control = std::make_unique<fw::gif::TGIFGraphicControlExtension>();
        control->Delay = plan.delays[f];
        image.Frame(*index).AddExtension(std::move(control));
    }
    if (optimise) {
        switch (plan.build) {
        case Build::TrueColor:
        case Build::OwnPalettes:
            image.CompactFrames(CompactOptions::Standard());
            require(image.BuildSharedColorTable().ok(), "no shared colour table");
            break;
        case Build::BestQuality:
            image.CompactFrames(CompactOptions::BestQuality());
            break;
        case Build::SmallerFile:
            image.CompactFrames(CompactOptions::SmallerFile());
            require(image.BuildSharedColorTable().ok(), "no shared colour table");
            break;
        }
    }
    fw::MemorySink sink;
    const fw::Status saved = image.SaveToStream(sink);
    require(saved.ok(), "build " + std::to_string(static_cast<int>(plan.build)) + (optimise ? ", optimised" : "")
                            + ": saving failed: " + saved.error());
    return sink.take();
}

// The picture shown in each hundredth of a second.
std::vector<const std::vector<std::uint8_t>*> timeline(const fw::testsupport::DecodedGif& gif)
{
    std::vector<const std::vector<std::uint8_t>*> shown;
    for (const auto& frame : gif.frames)
        for (std::int64_t t = 0; t < frame.duration; ++t)
            shown.push_back(&frame.rgb);
    return shown;
}

std::size_t distinctColours(const fw::testsupport::DecodedGif& gif)
{
    std::set<std::uint32_t> colours;
    for (const auto& frame : gif.frames)
        for (std::size_t i = 0; i + 2 < frame.rgb.size(); i += 3)
            colours.insert(frame.rgb[i] | frame.rgb[i + 1] << 8 | frame.rgb[i + 2] << 16);
    return colours.size();
}

// Consecutive frames showing the same picture, as one: their time and the first one's.
struct Run {
    const std::vector<std::uint8_t>* rgb;
    std::int64_t duration;
    std::int64_t first;
};

std::vector<Run> runs(const fw::testsupport::DecodedGif& gif)
{
    std::vector<Run> out;
    for (const auto& frame : gif.frames) {
        if (!out.empty() && *out.back().rgb == frame.rgb)
            out.back().duration += frame.duration;
        else
            out.push_back({&frame.rgb, frame.duration, frame.duration});
    }
    return out;
}

int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Plan plan = makePlan(input);
    const auto plain = fw::testsupport::DecodeGifWithFfmpeg(write(plan, false));
    const auto compact = fw::testsupport::DecodeGifWithFfmpeg(write(plan, true));
    require(plain.ok, "FFmpeg cannot read the plain file: " + plain.error);
    require(compact.ok, "FFmpeg cannot read the optimised file: " + compact.error);
    require(plain.frames.size() == plan.frames.size(), "the plain file lost frames");

    if (plan.build != Build::TrueColor) {
        for (std::size_t f = 0; f < plan.frames.size(); ++f) {
            const fw::Dib& frame = plan.frames[f];
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const fw::PaletteEntry c = frame.palette()[frame.scanLine(y)[x]];
                    const std::uint8_t* got = plain.frames[f].rgb.data() + (static_cast<std::size_t>(y) * frame.width() + x) * 3;
                    require(got[0] == c.r && got[1] == c.g && got[2] == c.b, "a pixel of the plain file differs");
                }
        }
    }

    const int tolerance = plan.build == Build::SmallerFile ? CompactOptions::SmallerFile().tolerance : 0;
    if (compact.frames.size() == 1) {
        // A single picture is a still: no delay of it is ever seen.
        for (const auto& frame : plain.frames)
            require(frame.rgb.size() == compact.frames[0].rgb.size()
                        && largestDifference(frame.rgb, compact.frames[0].rgb) <= tolerance,
                    "the optimised still differs from a frame");
        return 0;
    }
    const auto delays = [](const fw::testsupport::DecodedGif& gif) {
        std::string text;
        for (const auto& frame : gif.frames)
            text += " " + std::to_string(frame.duration);
        return text;
    };
    const std::string context = "build " + std::to_string(static_cast<int>(plan.build)) + ", delays" + delays(compact)
                                + " for" + delays(plain) + ": ";
    if (tolerance > 0) {
        // "Smaller file" hands the time of every frame it leaves out to the one before: at every
        // moment the picture shown is within the tolerance of the frame due then.
        const auto before = timeline(plain);
        const auto after = timeline(compact);
        require(before.size() == after.size(), context + "the optimised animation lasts another time");
        for (std::size_t t = 0; t < before.size(); ++t) {
            require(before[t]->size() == after[t]->size(), context + "the canvas changed size");
            const int difference = largestDifference(*before[t], *after[t]);
            require(difference <= tolerance, context + "at " + std::to_string(t)
                                                 + " hundredths the optimised picture differs by " + std::to_string(difference));
        }
        return 0;
    }
    // One shared table holds at most 255 colours beside the transparent one: beyond that the
    // frames' colours are merged into the nearest kept ones, and only the shape stays.
    if (plan.build != Build::BestQuality && distinctColours(plain) > 255) {
        require(compact.frames.size() <= plain.frames.size(), context + "more frames than written");
        for (const auto& frame : compact.frames)
            require(frame.rgb.size() == plain.frames[0].rgb.size(), context + "the canvas changed size");
        return 0;
    }
    // Otherwise the same pictures in the same order. A repeat of a picture is left out; its time
    // goes to the frame before only when that one is transparent, so a run of one picture lasts
    // at least as long as its first frame and at most as long as all of them.
    const auto plainRuns = runs(plain);
    const auto compactRuns = runs(compact);
    require(plainRuns.size() == compactRuns.size(), context + "another number of pictures");
    for (std::size_t k = 0; k < plainRuns.size(); ++k) {
        require(*plainRuns[k].rgb == *compactRuns[k].rgb, context + "picture " + std::to_string(k) + " differs");
        require(compactRuns[k].duration >= plainRuns[k].first && compactRuns[k].duration <= plainRuns[k].duration,
                context + "picture " + std::to_string(k) + " is shown for another time");
    }
    return 0;
}
