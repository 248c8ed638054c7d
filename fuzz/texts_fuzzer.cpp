// The texts a user types: the time edits of the main window (two characters each), the delay
// box of the output window, and every option of `Framewick convert` with its times and sizes.
// Besides the sanitizers' checks: values stay in their ranges and read back as written.
#include "fuzz_support.h"

#include "cli/headless_convert.h"
#include "core/gif/gif_timing.h"
#include "core/pixel/crop.h"
#include "core/run/generation_run.h"
#include "core/timeline/timeline_math.h"
#include "core/video/clip_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using fw::fuzz::require;

void delayText(const std::string& text)
{
    (void)fw::gif::DelayFromText(text);
    require(fw::gif::PreviewIntervalMs(text) >= 0, "a negative preview interval");
    const std::optional<long double> seconds = fw::gif::ParseDecimalSeconds(text);
    const std::string shortest = fw::gif::ShortestDelayText(text);
    if (seconds && std::isfinite(static_cast<double>(*seconds))) {
        const std::optional<long double> again = fw::gif::ParseDecimalSeconds(shortest);
        require(again && static_cast<double>(*again) == static_cast<double>(*seconds),
                "the shortest delay text \"" + shortest + "\" is another number");
    }
}

void clockText(const std::string& text)
{
    const std::optional<std::int64_t> us = fw::cli::ParseClockTime(text);
    if (!us)
        return;
    require(*us >= 0, "a negative time");
    if (*us >= 86400000000LL)
        return; // the clock shows the time of day
    // What the clock shows, with the point before the milliseconds, reads back to the same
    // millisecond.
    std::string shown = fw::video::FormatClock(*us, true);
    shown[shown.rfind(':')] = '.';
    const std::optional<std::int64_t> back = fw::cli::ParseClockTime(shown);
    require(back && std::llabs(*back - *us) <= 501, "\"" + shown + "\" does not read back as \"" + text + "\"");
}

void timeFields(FuzzedDataProvider& input)
{
    // The edits hold two characters.
    const std::string h = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 2));
    const std::string m = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 2));
    const std::string s = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 2));
    const std::int64_t us = fw::timeline::TimeFromFields(h, m, s);
    require(us == (fw::timeline::TimeFieldValue(h) * 3600LL + fw::timeline::TimeFieldValue(m) * 60LL
                   + fw::timeline::TimeFieldValue(s)) * 1000000LL,
            "the fields do not add up");
}

void commandLine(const std::string& text)
{
    std::vector<std::string> args;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\0', pos), text.size());
        args.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    std::string error;
    const std::optional<fw::cli::ConvertOptions> options = fw::cli::ParseConvertOptions(args, error);
    if (!options) {
        require(!error.empty(), "a refusal without a message");
        return;
    }
    if (options->size) {
        const auto [w, h] = *options->size;
        require(w >= 1 && h >= 1 && w <= 10000 && h <= 10000, "a size out of range");
    }
    require(options->ips >= 0.1 && options->ips <= 10000, "images per second out of range");
    require(options->start.value_or(0) >= 0 && options->end.value_or(0) >= 0, "a negative segment time");
    const auto& g = options->generation;
    if (g.crop) {
        require(g.crop->width >= 1 && g.crop->height >= 1 && g.crop->x >= 0 && g.crop->y >= 0, "a crop out of range");
        const auto again = fw::pixel::ParseCropText(fw::pixel::CropText(*g.crop));
        require(again.ok() && *again == *g.crop, "a crop that does not read back");
    }
    if (g.tvWall)
        require(g.rowInfo >= 1 && g.colInfo >= 1 && g.spaceInfo >= 0, "a TV Wall out of range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    timeFields(input);
    const std::string text = input.ConsumeRemainingBytesAsString();
    delayText(text);
    clockText(text);
    commandLine(text);
    return 0;
}
