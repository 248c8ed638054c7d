/*
 * Turns the arguments after "convert" into a ConvertOptions, or into one error message for the
 * user. ParseConvertOptions walks the list once, checking each value as it is read, and leaves
 * rules that involve two options until the end, so option order does not matter to them. Small
 * helpers do the strict number parsing and the lookup of named choices. The help text comes from a
 * separate table that the parser does not consult, so an option has to be added or changed in both
 * places.
 */
#include "cli/convert_options.h"

#include "core/gif/gif_timing.h"
#include "core/pixel/crop.h"
#include "core/pixel/image_effects.h"
#include "core/run/output_encoding.h"
#include "core/run/size_text.h"

#include <charconv>
#include <cmath>
#include <map>

namespace fw::cli {

namespace {

using run::GenerationSettings;

// Shared upper bound of --ips, --size and --tvwall; it also keeps their later casts to int in
// range.
constexpr int kMaxControlValue = 10000; // the spin edits' maximum

// Takes the whole text or nothing: "12" gives 12, while "12x", " 12", "+12" and an empty text give
// no value. A minus sign is accepted, so callers check the range themselves.
std::optional<long long> parseInt(const std::string& text)
{
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end pointer has to be
    // compared to catch trailing text. Overflow arrives through ec.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Same whole-text rule as parseInt. from_chars also reads "inf" and "nan", which would slip
// through or upset the range checks of the callers, hence the isfinite test. It ignores the
// locale, so the decimal sign is a point.
std::optional<double> parseReal(const std::string& text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Leaves value alone on failure, which lets several reads be chained with || in one condition, as
// --tvwall does.
bool readInt(const std::string& text, long long& value)
{
    const std::optional<long long> parsed = parseInt(text);
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

// Exact, case-sensitive lookup: "png" finds a format and "PNG" does not. The result is a copy, so
// it does not depend on the map's lifetime.
template <typename T>
std::optional<T> pick(const std::map<std::string, T>& choices, const std::string& text)
{
    const auto it = choices.find(text);
    if (it == choices.end())
        return std::nullopt;
    return it->second;
}

// Sets `target` to the choice `text` names; false, leaving it alone, when it names none.
template <typename T>
bool pickInto(const std::map<std::string, T>& choices, const std::string& text, T& target)
{
    const std::optional<T> choice = pick(choices, text);
    if (choice)
        target = *choice;
    return choice.has_value();
}

// The option table: name, argument, the control it stands for, what it does.
struct OptionHelp {
    // Has to match the spelling that ParseConvertOptions compares with.
    const char* name;
    // Empty for a flag without a value; the help then prints the name alone.
    const char* argument;
    // Printed in square brackets after the text, and left out when empty.
    const char* control;
    const char* text;
};

// Printed in this order. The defaults quoted in the texts are plain words, so a changed default in
// ConvertOptions or GenerationSettings needs its text changed here too.
constexpr OptionHelp kOptionHelp[] = {
    {"--start", "T", "start time edits / \"Start\" button", "segment start, hh:mm:ss[.mmm] or seconds (default 0)"},
    {"--end", "T", "end time edits / \"End\" button", "segment end (default the end of the video)"},
    {"--ips", "N", "Images per sec. (IPS)", "images taken per second of video, 0.1 ... 10000 (default 1)"},
    {"--size", "WxH", "Width / Height (pic_width, pic_height)", "output size, 1 ... 10000 each (default the video's size)"},
    {"--crop", "WxH+X+Y", "rectangle dragged on the preview / Crop box", "keep only this part of the upright picture, before scaling; the default size becomes its size"},
    {"--interp", "smooth|sharpen|sawtooth", "resize interpolation list", "(default sharpen)"},
    {"--effect", "NAME", "effect chooser (Label11)", "None, Black/White, GrayScale, Emboss, Invert, Blur, Sharpen, Noise, Brighten, Red, Green, Blue (default None)"},
    {"--tvwall", "RxC[+S]", "TV Wall with Row / Col / Space", "tile R rows of C frames, S pixels apart (default 8); default layout General"},
    {"--format", "F", "File Format list", "animated-gif, gif (still), jpg, bmp, tga, tif, pcx, png, ico, webp (animated), apng (animated PNG) (default animated-gif)"},
    {"--gif-quality", "Q", "GIF Quality list", "best, win256, web216, gray, win20, gray4, bw (default win256)"},
    {"--no-dither", "", "Dither Color unticked", "GIF colour reduction without dithering"},
    {"--optimize", "", "Smaller file check box", "best quality GIF: frames keep only what changed (smaller file)"},
    {"--delay", "SECONDS", "Speed (Sec.) (ani_delay)", "delay between the frames of an animation (default 0.1)"},
    {"--loop", "always|5|2|1", "Cycle list", "how often an animation plays (default always)"},
    {"--bounce", "", "Forward and back check box", "an animation plays forward, then back: frames 1 ... n, n-1 ... 2"},
    {"--jpeg-quality", "N", "JPEG Quality track bar", "1 ... 100, also the quality of a lossy WebP (default 80)"},
    {"--webp-lossless", "", "WebP Lossless check box", "WebP without loss (default lossy at --jpeg-quality)"},
    {"--png-color", "256|24", "PNG 24-bit check box", "a 256-colour palette or 24-bit RGB (default 256)"},
    {"--bmp", "bw|bw-dither|16|256|24", "BMP Setup radio buttons", "(default 24)"},
    {"--tga", "mono|256|24", "TGA Setup radio buttons", "(default 24)"},
    {"--tga-rle", "", "TGA Compression check box", "run-length encoded TGA"},
    {"--tif-compression", "none|lzw|jpeg|zip", "TIFF Compression list", "(default none)"},
    {"--tif-color", "mono|256|24", "TIFF Setup radio buttons", "(default 24)"},
    {"--ico-size", "16|32|64", "ICO Size radio buttons", "(default 32)"},
    {"--ico-color", "16|256|16m", "ICO Color radio buttons", "(default 256)"},
    {"--ico-transparent", "RRGGBB", "TranspColor check box and swatch", "pixels of this colour become transparent"},
    {"--max-size", "N[K|M]", "Fit under list", "largest file of an animation or a TV Wall, K = 1024 bytes, M = 1024 K; a larger one is fitted under it (size, rate, tolerance), else nothing is written"},
    {"--front", "N", "Beginning +1/-1/+10/-10 buttons", "widen (N > 0) or narrow (N < 0) the kept frames at the front"},
    {"--back", "N", "Ending +1/-1/+10/-10 buttons", "widen or narrow the kept frames at the end"},
    {"--out-dir", "DIR", "To Folder (Edit1)", "destination folder, created one level deep (default the video's folder)"},
    {"--overwrite", "ask|yes|no", "overwrite question", "ask needs a terminal (default ask on a terminal, else no)"},
    {"--estimate", "", "size label of the output window", "the size estimate on stderr (\"About 4.2 MB\") before writing"},
    {"--quiet", "", "", "no progress on stderr"},
    {"--verbose", "", "", "FFmpeg's own log and the cost of each seek on stderr"},
    {"--help", "", "", "this text"},
};

} // namespace

// The presence of a colon picks the form: without one the text is seconds, such as "1.5" for
// 1500000; with one, all three clock fields are required, so "02:03" is refused. No value is
// returned for negative or malformed input.
std::optional<std::int64_t> ParseClockTime(const std::string& text)
{
    if (text.find(':') == std::string::npos) {
        const std::optional<double> seconds = parseReal(text);
        // The upper bound keeps the product in range: 1e12 seconds are 1e18 microseconds, which
        // still fits a signed 64-bit integer.
        if (!seconds || *seconds < 0 || *seconds > 1e12)
            return std::nullopt;
        return static_cast<std::int64_t>(std::llround(*seconds * 1e6));
    }
    // hh:mm:ss with optional .mmm
    std::string rest = text;
    // Only hours and minutes are filled in; the seconds stay in rest, because they may carry a
    // fraction.
    long long parts[3];
    // Each turn cuts one field off the front. "1:02:03.5" leaves "02:03.5" and then "03.5". A
    // third colon would remain in rest and fail the parse of the seconds.
    for (int i = 0; i < 2; ++i) {
        const std::size_t colon = rest.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        const auto v = parseInt(rest.substr(0, colon));
        if (!v || *v < 0)
            return std::nullopt;
        parts[i] = *v;
        rest = rest.substr(colon + 1);
    }
    long long millis = 0;
    const std::size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        const std::string fraction = rest.substr(dot + 1);
        // More than three digits are refused rather than rounded, and a point with nothing after
        // it is refused as well.
        if (fraction.empty() || fraction.size() > 3)
            return std::nullopt;
        const auto v = parseInt(fraction);
        if (!v || *v < 0)
            return std::nullopt;
        millis = *v;
        // Scales by the number of digits written, not by the value: ".5" becomes 500, ".05" has
        // two digits and becomes 50, and ".005" stays 5.
        for (std::size_t i = fraction.size(); i < 3; ++i)
            millis *= 10;
        rest = rest.substr(0, dot);
    }
    const auto seconds = parseInt(rest);
    // Minutes and seconds stop at 59, but hours may go far beyond a day. The bound on hours comes
    // before the multiplication below, so that cannot overflow.
    if (!seconds || *seconds < 0 || *seconds > 59 || parts[1] > 59 || parts[0] > 1000000)
        return std::nullopt;
    // For "1:02:03.5" this is (1 * 60 + 2) * 60 + 3 = 3723 seconds, plus 500 milliseconds, giving
    // 3723500000.
    return ((parts[0] * 60 + parts[1]) * 60 + *seconds) * 1000000 + millis * 1000;
}

std::string ConvertHelpText()
{
    std::string text = "usage: Framewick convert VIDEO [options]\n"
                       "       Framewick convert [options] -- VIDEO   (VIDEO may then start with \"--\")\n"
                       "Converts a stretch of VIDEO as the Run buttons of the main and output windows do.\n"
                       "Prints the files written, one per line; progress goes to stderr.\n"
                       "Exit status: 0 something was written, 1 error, nothing or not every frame written, 2 usage error.\n\n";
    for (const OptionHelp& o : kOptionHelp) {
        std::string head = std::string("  ") + o.name + (o.argument[0] ? std::string(" ") + o.argument : "");
        // Pads the option column to 34 characters: "  --start T" is 11 long and gets 23 blanks. A
        // longer head, such as that of --tif-compression with 37, is not cut but pushes its text
        // to the right.
        if (head.size() < 34)
            head.resize(34, ' ');
        text += head + " " + o.text;
        if (o.control[0])
            text += std::string(" [") + o.control + "]";
        text += "\n";
    }
    return text;
}

// On failure the partly filled options are dropped and error holds the message. On success error
// is left untouched. When an option that takes a value is repeated, the last one wins.
std::optional<ConvertOptions> ParseConvertOptions(const std::vector<std::string>& args, std::string& error)
{
    ConvertOptions o;
    // A reference into o, so what is set through g is part of the returned options.
    GenerationSettings& g = o.generation;
    using run::GifQuality;
    using run::OutputFormat;
    // The keys of these tables are the accepted spellings, and the help table repeats them by
    // hand.
    const std::map<std::string, OutputFormat> formats{
        {"animated-gif", OutputFormat::AnimatedGif}, {"gif", OutputFormat::StillGif}, {"jpg", OutputFormat::Jpeg},
        {"bmp", OutputFormat::Bmp}, {"tga", OutputFormat::Tga}, {"tif", OutputFormat::Tiff},
        {"pcx", OutputFormat::Pcx}, {"png", OutputFormat::Png}, {"ico", OutputFormat::Ico},
        {"webp", OutputFormat::AnimatedWebp}, {"apng", OutputFormat::AnimatedPng}};
    const std::map<std::string, GifQuality> qualities{
        {"best", GifQuality::BestQuality}, {"win256", GifQuality::Windows256}, {"web216", GifQuality::Netscape216},
        {"gray", GifQuality::GrayScale}, {"win20", GifQuality::Windows20}, {"gray4", GifQuality::FourGray},
        {"bw", GifQuality::Monochrome}};
    const std::map<std::string, pixel::ResizeFilter> filters{{"smooth", pixel::ResizeFilter::Smooth},
                                                              {"sharpen", pixel::ResizeFilter::Sharpen},
                                                              {"sawtooth", pixel::ResizeFilter::Sawtooth}};
    const std::map<std::string, gif::CycleChoice> loops{{"always", gif::CycleChoice::AlwaysCycling},
                                                        {"5", gif::CycleChoice::FiveTimes},
                                                        {"2", gif::CycleChoice::TwoTimes},
                                                        {"1", gif::CycleChoice::OneTime}};
    const std::map<std::string, stills::BmpColors> bmps{{"bw", stills::BmpColors::BlackWhite},
                                                        {"bw-dither", stills::BmpColors::BlackWhiteDithering},
                                                        {"16", stills::BmpColors::Colors16},
                                                        {"256", stills::BmpColors::Colors256},
                                                        {"24", stills::BmpColors::TrueColor}};
    const std::map<std::string, stills::ColorChoice> colors{{"mono", stills::ColorChoice::Monochrome},
                                                            {"256", stills::ColorChoice::Colors256},
                                                            {"24", stills::ColorChoice::TrueColor}};
    const std::map<std::string, stills::TiffCompression> tiffs{{"none", stills::TiffCompression::None},
                                                               {"lzw", stills::TiffCompression::Lzw},
                                                               {"jpeg", stills::TiffCompression::Jpeg},
                                                               {"zip", stills::TiffCompression::Zip}};
    const std::map<std::string, stills::PngColors> pngs{{"256", stills::PngColors::Colors256},
                                                        {"24", stills::PngColors::TrueColor}};
    const std::map<std::string, int> iconSizes{{"16", 16}, {"32", 32}, {"64", 64}};
    const std::map<std::string, stills::IconColors> iconColors{{"16", stills::IconColors::Colors16},
                                                               {"256", stills::IconColors::Colors256},
                                                               {"16m", stills::IconColors::TrueColor}};

    // Lets a failing branch set the message and leave the function in one statement.
    auto bad = [&](const std::string& message) -> std::optional<ConvertOptions> {
        error = message;
        return std::nullopt;
    };
    bool optionsEnded = false; // after "--" an argument is the video, whatever it starts with
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the first "--" is a separator; after it, a second one would be taken as the video's
        // name.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // Parsing goes on after the help flag, so a mistake later in the list is still reported as
        // a usage error instead of showing the help.
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            o.help = true;
            continue;
        }
        // Only a double dash marks an option here, so "-clip.mp4" is accepted as the video even
        // without the separator.
        if (optionsEnded || a.rfind("--", 0) != 0) {
            if (!o.video.empty())
                return bad("unexpected argument: " + a);
            o.video = a;
            continue;
        }
        // Flags without a value have to be handled before the next argument is taken. A new flag
        // placed further down would swallow its neighbour, for example the video name.
        if (a == "--no-dither") { g.ditherColor = false; continue; }
        if (a == "--optimize") { g.optimizeFrames = true; continue; }
        if (a == "--tga-rle") { g.still.tgaCompression = true; continue; }
        if (a == "--bounce") { g.bounce = true; continue; }
        if (a == "--webp-lossless") { g.webpLossless = true; continue; }
        if (a == "--quiet") { o.quiet = true; continue; }
        if (a == "--estimate") { o.estimate = true; continue; }
        if (a == "--verbose") { o.verbose = true; continue; }
        if (i + 1 >= args.size())
            return bad(a + " needs a value");
        // The next argument is taken whatever it looks like, so in "--out-dir --help" the folder
        // is named "--help" and no help is shown. The index moves past it, so the loop does not
        // see it again.
        const std::string v = args[++i];
        auto invalid = [&]() { return bad("invalid value for " + a + ": " + v); };
        if (a == "--start" || a == "--end") {
            // The order of start and end is not checked here, since the other one may still
            // follow.
            const auto t = ParseClockTime(v);
            if (!t)
                return invalid();
            (a == "--start" ? o.start : o.end) = *t;
        } else if (a == "--ips") {
            const auto n = parseReal(v);
            if (!n || *n < 0.1 || *n > kMaxControlValue)
                return invalid();
            o.ips = *n;
        } else if (a == "--size") {
            const std::size_t x = v.find('x');
            // Splits at the first "x": "640x480" gives 640 and 480. In "640x480x2" the second part
            // is "480x2", which parseInt refuses. Without an "x" both halves are empty and the
            // test below fails.
            const auto wv = x == std::string::npos ? std::nullopt : parseInt(v.substr(0, x));
            const auto hv = x == std::string::npos ? std::nullopt : parseInt(v.substr(x + 1));
            if (!wv || !hv || *wv < 1 || *hv < 1 || *wv > kMaxControlValue || *hv > kMaxControlValue)
                return invalid();
            // Left unset when the option is absent, in which case RunConvert uses the cropped or
            // full video size.
            o.size = {static_cast<int>(*wv), static_cast<int>(*hv)};
        } else if (a == "--crop") {
            // Checks the text alone; whether the rectangle lies inside the picture is known once
            // the video is open, and RunConvert tests it then.
            Result<pixel::CropRect> crop = pixel::ParseCropText(v);
            if (!crop)
                return bad("invalid value for " + a + ": " + crop.error());
            g.crop = *crop;
        } else if (a == "--interp") {
            if (!pickInto(filters, v, g.interpolation))
                return invalid();
        } else if (a == "--effect") {
            const auto e = pixel::EffectFromName(v);
            if (!e)
                return invalid();
            g.effect = *e;
        } else if (a == "--tvwall") {
            const std::size_t x = v.find('x');
            const std::size_t plus = v.find('+');
            long long rows = 0, cols = 0, space = 8;
            // "2x3+4" has x at 1 and plus at 3, so the columns are the 3 - 1 - 1 = 1 character
            // between them, and the spacing is 4. For "2x3" the count is npos, the rest of the
            // text, and the spacing stays 8. With the plus before the x, as in "2+3x4", the row
            // text "2+3" fails first, so the subtraction is never reached.
            if (x == std::string::npos || !readInt(v.substr(0, x), rows)
                || !readInt(v.substr(x + 1, plus == std::string::npos ? std::string::npos : plus - x - 1), cols)
                || (plus != std::string::npos && !readInt(v.substr(plus + 1), space)) || rows < 1 || cols < 1
                || space < 0 || rows > kMaxControlValue || cols > kMaxControlValue || space > kMaxControlValue)
                return invalid();
            // Written after all three numbers have passed.
            g.tvWall = true;
            g.rowInfo = static_cast<int>(rows);
            g.colInfo = static_cast<int>(cols);
            g.spaceInfo = static_cast<int>(space);
        } else if (a == "--format") {
            if (!pickInto(formats, v, g.format))
                return invalid();
        } else if (a == "--gif-quality") {
            if (!pickInto(qualities, v, g.gifQuality))
                return invalid();
        } else if (a == "--delay") {
            // What the delay box accepts: digits and points.
            if (v.find_first_not_of("0123456789.") != std::string::npos)
                return invalid();
            // Kept as text because both the console UI and the estimate in RunConvert take it in
            // that form.
            o.delay = v;
        } else if (a == "--loop") {
            // Uses pick and not pickInto, because the choice still has to be converted to the loop
            // count that the settings store.
            const auto l = pick(loops, v);
            if (!l)
                return invalid();
            g.loopCount = gif::LoopCountFor(*l);
        } else if (a == "--jpeg-quality") {
            const auto n = parseInt(v);
            if (!n || *n < 1 || *n > 100)
                return invalid();
            g.still.jpegQuality = static_cast<int>(*n);
        } else if (a == "--bmp") {
            if (!pickInto(bmps, v, g.still.bmp))
                return invalid();
        } else if (a == "--tga") {
            // Shares its table with --tif-color, so a new entry there would be accepted by both
            // options.
            if (!pickInto(colors, v, g.still.tga))
                return invalid();
        } else if (a == "--tif-compression") {
            if (!pickInto(tiffs, v, g.still.tiffCompression))
                return invalid();
        } else if (a == "--tif-color") {
            if (!pickInto(colors, v, g.still.tiff))
                return invalid();
        } else if (a == "--png-color") {
            if (!pickInto(pngs, v, g.still.png))
                return invalid();
        } else if (a == "--ico-size") {
            if (!pickInto(iconSizes, v, g.still.iconSize))
                return invalid();
        } else if (a == "--ico-color") {
            if (!pickInto(iconColors, v, g.still.icon))
                return invalid();
        } else if (a == "--ico-transparent") {
            unsigned rgb = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), rgb, 16);
            // Exactly six digits are needed, so "FF80" and "0xFF80" are refused; the end pointer
            // catches letters that are not hexadecimal.
            if (v.size() != 6 || ec != std::errc() || end != v.data() + v.size())
                return invalid();
            g.still.iconTransparent = true;
            // The casts keep the low eight bits of each shift. For "FF8000", the shift by 16 gives
            // 255, the shift by 8 gives FF80 cut to 128, and the last is 0.
            g.still.iconTransparentColor = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                            static_cast<std::uint8_t>(rgb)};
        } else if (a == "--max-size") {
            const auto limit = run::ParseSizeLimit(v);
            if (!limit)
                return invalid();
            g.sizeLimit = *limit;
        } else if (a == "--front" || a == "--back") {
            // Negative counts are valid and narrow the range. The bounds keep the cast to int
            // exact.
            const auto n = parseInt(v);
            if (!n || *n < -1000000 || *n > 1000000)
                return invalid();
            (a == "--front" ? o.front : o.back) = static_cast<int>(*n);
        } else if (a == "--out-dir") {
            // RunConvert treats a present value as the choice of a folder, so an empty one may not
            // get through.
            if (v.empty())
                return invalid();
            o.outDir = v;
        } else if (a == "--overwrite") {
            // Stays unset without the option, which lets RunConvert choose between asking and
            // refusing by whether it has a terminal.
            if (v == "ask")
                o.overwrite = OverwritePolicy::Ask;
            else if (v == "yes")
                o.overwrite = OverwritePolicy::Yes;
            else if (v == "no")
                o.overwrite = OverwritePolicy::No;
            else
                return invalid();
        } else {
            return bad("unknown option: " + a);
        }
    }
    // Help needs no video, so that "convert --help" alone succeeds.
    if (o.video.empty() && !o.help)
        return bad("no VIDEO given");
    // Equal times are refused too, as the segment would be empty. With only one of them given,
    // RunConvert compares it with the video's own limits.
    if (o.start && o.end && *o.start >= *o.end)
        return bad("--start must come before --end");
    // Checked after the loop because --format or --tvwall may come after --max-size. A TV Wall
    // passes with a still format, since it makes one file.
    if (g.sizeLimit && !g.tvWall && !run::IsAnimated(g.format))
        return bad("--max-size needs one file: an animation or --tvwall");
    return o;
}

} // namespace fw::cli
