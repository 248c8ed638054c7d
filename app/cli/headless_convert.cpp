#include "cli/headless_convert.h"

#include "core/gif/gif_timing.h"
#include "core/run/kept_range.h"
#include "core/run/pacing.h"
#include "core/run/prepared_pictures.h"
#include "core/stills/working_image.h"
#include "core/run/extraction_run.h"
#include "core/video/frame_source.h"
#include "core/pixel/image_effects.h"
#include "core/pixel/noise_source.h"
#include "core/video/clip_values.h"
#include "cli/headless_info.h"
#include "cli/interrupt_cleanup.h"
#include "core/video/video_decoder.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <istream>
#include <map>
#include <new>
#include <ostream>

#include <unistd.h>

namespace fw::cli {

namespace {

using run::AskAnswer;
using run::GenerationSettings;

constexpr int kMaxControlValue = 10000; // the spin edits' maximum
// Frames the extraction decodes ahead on its worker while the one before is drawn and prepared.
constexpr int kReadAhead = 3;

std::optional<long long> parseInt(const std::string& text)
{
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(const std::string& text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Messages of the question dialog are centred with blanks and broken with \r.
std::string plainText(std::string message)
{
    for (char& c : message)
        if (c == '\r')
            c = '\n';
    std::string out;
    bool lineStart = true;
    for (char c : message) {
        if (lineStart && c == ' ')
            continue;
        lineStart = c == '\n';
        out += c;
    }
    return out;
}

bool readInt(const std::string& text, long long& value)
{
    const std::optional<long long> parsed = parseInt(text);
    if (parsed)
        value = *parsed;
    return parsed.has_value();
}

template <typename T>
std::optional<T> pick(const std::map<std::string, T>& choices, const std::string& text)
{
    const auto it = choices.find(text);
    if (it == choices.end())
        return std::nullopt;
    return it->second;
}

// One progress line on standard error. On a terminal it is redrawn in place (carriage return,
// then the text, then erase to the end of the line) and ended before anything else is printed;
// otherwise each step is a line of its own, as a log file wants it.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool quiet)
        : m_err(err), m_quiet(quiet), m_inPlace(&err == &std::cerr && isatty(STDERR_FILENO) != 0)
    {
    }
    ~ProgressLine() { end(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool inPlace() const { return m_inPlace; }
    void show(const std::string& text)
    {
        if (m_quiet)
            return;
        if (!m_inPlace) {
            m_err << text << "\n";
            return;
        }
        m_err << "\r" << text << "\x1b[K" << std::flush;
        m_open = true;
    }
    void end()
    {
        if (m_open)
            m_err << "\n" << std::flush;
        m_open = false;
    }

private:
    std::ostream& m_err;
    bool m_quiet;
    bool m_inPlace;
    bool m_open = false;
};

class ConsoleExtractionUi final : public run::ExtractionUi {
public:
    ConsoleExtractionUi(std::ostream& err, bool quiet) : m_line(err, quiet) {}
    void setProgressMaximum(std::int64_t maximum) override { m_maximum = maximum; }
    void setProgressPosition(std::int64_t position) override
    {
        if (m_maximum <= 0)
            return;
        const std::int64_t percent = std::min<std::int64_t>(100, position * 100 / m_maximum);
        // Every percent in place; a line per tenth otherwise.
        const std::int64_t step = m_line.inPlace() ? percent : percent / 10;
        if (step != m_lastStep) {
            m_lastStep = step;
            m_line.show("Reading frames: " + std::to_string(percent) + "%");
        }
    }
    void pumpEvents() override {}
    // Ends the redrawn line before the caller prints again.
    void endLine() { m_line.end(); }

private:
    ProgressLine m_line;
    std::int64_t m_maximum = 0;
    std::int64_t m_lastStep = -1;
};

// The output window's side of the run, on a terminal: no pauses, no folder to open, overwrite
// questions answered by the policy or by the user on standard input.
class ConsoleGenerationUi final : public run::GenerationUi {
public:
    ConsoleGenerationUi(std::istream& in, std::ostream& err, bool quiet, OverwritePolicy policy, std::string delay)
        : m_in(in), m_err(err), m_line(err, quiet), m_policy(policy), m_delay(std::move(delay))
    {
    }
    void setGaugeRange(int minimum, int maximum) override
    {
        m_minimum = minimum;
        m_maximum = maximum;
        m_last = -1;
    }
    void setGaugeValue(int value) override
    {
        if (m_maximum <= m_minimum)
            return;
        // Every value in place; a line per tenth of the gauge keeps a log readable.
        const int step = m_line.inPlace()
            ? value
            : static_cast<int>((static_cast<long long>(value - m_minimum) * 10) / (m_maximum - m_minimum));
        if (step == m_last)
            return;
        m_last = step;
        m_line.show("Writing: " + std::to_string(value) + " of " + std::to_string(m_maximum));
    }
    // Ends the redrawn line before the caller prints again.
    void endLine() { m_line.end(); }
    void pumpEvents() override {}
    void pause(int) override {} // the window pauses to repaint; a terminal needs no time
    void notice(const std::string& message) override
    {
        m_line.end();
        m_err << plainText(message) << "\n";
    }
    void reportError(const std::string& message) override
    {
        m_line.end();
        m_err << plainText(message) << "\n";
    }
    AskAnswer askOverwrite(const std::string& message, const std::string& fullName) override
    {
        m_line.end();
        switch (m_policy) {
        case OverwritePolicy::Yes:
            return AskAnswer::YesAll;
        case OverwritePolicy::No:
            m_err << "Not overwritten: " << fullName << "\n";
            return AskAnswer::No;
        case OverwritePolicy::Ask:
            break;
        }
        m_err << plainText(message) << " [o]k, [a]ll, [n]o, [c]ancel: " << std::flush;
        std::string answer;
        if (!std::getline(m_in, answer))
            return AskAnswer::Cancel;
        switch (answer.empty() ? 'c' : answer[0]) {
        case 'o': case 'O': case 'y': case 'Y': return AskAnswer::Ok;
        case 'a': case 'A': return AskAnswer::YesAll;
        case 'n': case 'N': return AskAnswer::No;
        default: return AskAnswer::Cancel;
        }
    }
    bool askClosing(const std::string&) override { return false; } // the paths are printed instead
    void openFolder(const std::string&) override {}
    std::string delayText() override { return m_delay; }
    void setDelayText(const std::string& text) override { m_delay = text; }
    void outputNamed(const std::string&) override {}
    void setWindowEnabled(bool) override {}

private:
    std::istream& m_in;
    std::ostream& m_err;
    ProgressLine m_line;
    OverwritePolicy m_policy;
    std::string m_delay;
    int m_minimum = 0, m_maximum = 0, m_last = -1;
};

// The option table: name, argument, the control it stands for, what it does.
struct OptionHelp {
    const char* name;
    const char* argument;
    const char* control;
    const char* text;
};

constexpr OptionHelp kOptionHelp[] = {
    {"--start", "T", "start time edits / \"Start\" button", "segment start, hh:mm:ss[.mmm] or seconds (default 0)"},
    {"--end", "T", "end time edits / \"End\" button", "segment end (default the end of the video)"},
    {"--ips", "N", "Images per sec. (IPS)", "images taken per second of video, 0.1 ... 10000 (default 1)"},
    {"--size", "WxH", "Width / Height (pic_width, pic_height)", "output size, 1 ... 10000 each (default the video's size)"},
    {"--interp", "smooth|sharpen|sawtooth", "resize interpolation list", "(default sharpen)"},
    {"--effect", "NAME", "effect chooser (Label11)", "None, Black/White, GrayScale, Emboss, Invert, Blur, Sharpen, Noise, Brighten, Red, Green, Blue (default None)"},
    {"--tvwall", "RxC[+S]", "TV Wall with Row / Col / Space", "tile R rows of C frames, S pixels apart (default 8); default layout General"},
    {"--format", "F", "File Format list", "animated-gif, gif (still), jpg, bmp, tga, tif, pcx, png, ico (default animated-gif)"},
    {"--gif-quality", "Q", "GIF Quality list", "best, win256, web216, gray, win20, gray4, bw (default win256)"},
    {"--no-dither", "", "Dither Color unticked", "GIF colour reduction without dithering"},
    {"--optimize", "", "Smaller file check box", "best quality GIF: frames keep only what changed (smaller file)"},
    {"--delay", "SECONDS", "Speed (Sec.) (ani_delay)", "delay between GIF frames (default 0.1)"},
    {"--loop", "always|5|2|1", "Cycle list", "how often the GIF plays (default always)"},
    {"--jpeg-quality", "N", "JPEG Quality track bar", "1 ... 100 (default 80)"},
    {"--bmp", "bw|bw-dither|16|256|24", "BMP Setup radio buttons", "(default 24)"},
    {"--tga", "mono|256|24", "TGA Setup radio buttons", "(default 24)"},
    {"--tga-rle", "", "TGA Compression check box", "run-length encoded TGA"},
    {"--tif-compression", "none|lzw|jpeg|zip", "TIFF Compression list", "(default none)"},
    {"--tif-color", "mono|256|24", "TIFF Setup radio buttons", "(default 24)"},
    {"--ico-size", "16|32|64", "ICO Size radio buttons", "(default 32)"},
    {"--ico-color", "16|256|16m", "ICO Color radio buttons", "(default 256)"},
    {"--ico-transparent", "RRGGBB", "TranspColor check box and swatch", "pixels of this colour become transparent"},
    {"--front", "N", "Beginning +1/-1/+10/-10 buttons", "widen (N > 0) or narrow (N < 0) the kept frames at the front"},
    {"--back", "N", "Ending +1/-1/+10/-10 buttons", "widen or narrow the kept frames at the end"},
    {"--out-dir", "DIR", "To Folder (Edit1)", "destination folder, created one level deep (default the video's folder)"},
    {"--overwrite", "ask|yes|no", "overwrite question", "ask needs a terminal (default ask on a terminal, else no)"},
    {"--quiet", "", "", "no progress on stderr"},
    {"--verbose", "", "", "FFmpeg's own log and the cost of each seek on stderr"},
    {"--help", "", "", "this text"},
};

} // namespace

std::optional<std::int64_t> ParseClockTime(const std::string& text)
{
    if (text.find(':') == std::string::npos) {
        const std::optional<double> seconds = parseReal(text);
        if (!seconds || *seconds < 0 || *seconds > 1e12)
            return std::nullopt;
        return static_cast<std::int64_t>(std::llround(*seconds * 1e6));
    }
    // hh:mm:ss with optional .mmm
    std::string rest = text;
    long long parts[3];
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
        if (fraction.empty() || fraction.size() > 3)
            return std::nullopt;
        const auto v = parseInt(fraction);
        if (!v || *v < 0)
            return std::nullopt;
        millis = *v;
        for (std::size_t i = fraction.size(); i < 3; ++i)
            millis *= 10;
        rest = rest.substr(0, dot);
    }
    const auto seconds = parseInt(rest);
    if (!seconds || *seconds < 0 || *seconds > 59 || parts[1] > 59 || parts[0] > 1000000)
        return std::nullopt;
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
        if (head.size() < 34)
            head.resize(34, ' ');
        text += head + " " + o.text;
        if (o.control[0])
            text += std::string(" [") + o.control + "]";
        text += "\n";
    }
    return text;
}

std::optional<ConvertOptions> ParseConvertOptions(const std::vector<std::string>& args, std::string& error)
{
    ConvertOptions o;
    GenerationSettings& g = o.generation;
    using run::GifQuality;
    using run::OutputFormat;
    const std::map<std::string, OutputFormat> formats{
        {"animated-gif", OutputFormat::AnimatedGif}, {"gif", OutputFormat::StillGif}, {"jpg", OutputFormat::Jpeg},
        {"bmp", OutputFormat::Bmp}, {"tga", OutputFormat::Tga}, {"tif", OutputFormat::Tiff},
        {"pcx", OutputFormat::Pcx}, {"png", OutputFormat::Png}, {"ico", OutputFormat::Ico}};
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
    const std::map<std::string, int> iconSizes{{"16", 16}, {"32", 32}, {"64", 64}};
    const std::map<std::string, stills::IconColors> iconColors{{"16", stills::IconColors::Colors16},
                                                               {"256", stills::IconColors::Colors256},
                                                               {"16m", stills::IconColors::TrueColor}};

    auto bad = [&](const std::string& message) -> std::optional<ConvertOptions> {
        error = message;
        return std::nullopt;
    };
    bool optionsEnded = false; // after "--" an argument is the video, whatever it starts with
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            o.help = true;
            continue;
        }
        if (optionsEnded || a.rfind("--", 0) != 0) {
            if (!o.video.empty())
                return bad("unexpected argument: " + a);
            o.video = a;
            continue;
        }
        if (a == "--no-dither") { g.ditherColor = false; continue; }
        if (a == "--optimize") { g.optimizeFrames = true; continue; }
        if (a == "--tga-rle") { g.still.tgaCompression = true; continue; }
        if (a == "--quiet") { o.quiet = true; continue; }
        if (a == "--verbose") { o.verbose = true; continue; }
        if (i + 1 >= args.size())
            return bad(a + " needs a value");
        const std::string v = args[++i];
        auto invalid = [&]() { return bad("invalid value for " + a + ": " + v); };
        if (a == "--start" || a == "--end") {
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
            const auto wv = x == std::string::npos ? std::nullopt : parseInt(v.substr(0, x));
            const auto hv = x == std::string::npos ? std::nullopt : parseInt(v.substr(x + 1));
            if (!wv || !hv || *wv < 1 || *hv < 1 || *wv > kMaxControlValue || *hv > kMaxControlValue)
                return invalid();
            o.size = {static_cast<int>(*wv), static_cast<int>(*hv)};
        } else if (a == "--interp") {
            const auto f = pick(filters, v);
            if (!f)
                return invalid();
            g.interpolation = *f;
        } else if (a == "--effect") {
            const auto e = pixel::EffectFromName(v);
            if (!e)
                return invalid();
            g.effect = *e;
        } else if (a == "--tvwall") {
            const std::size_t x = v.find('x');
            const std::size_t plus = v.find('+');
            long long rows = 0, cols = 0, space = 8;
            if (x == std::string::npos || !readInt(v.substr(0, x), rows)
                || !readInt(v.substr(x + 1, plus == std::string::npos ? std::string::npos : plus - x - 1), cols)
                || (plus != std::string::npos && !readInt(v.substr(plus + 1), space)) || rows < 1 || cols < 1
                || space < 0 || rows > kMaxControlValue || cols > kMaxControlValue || space > kMaxControlValue)
                return invalid();
            g.tvWall = true;
            g.rowInfo = static_cast<int>(rows);
            g.colInfo = static_cast<int>(cols);
            g.spaceInfo = static_cast<int>(space);
        } else if (a == "--format") {
            const auto f = pick(formats, v);
            if (!f)
                return invalid();
            g.format = *f;
        } else if (a == "--gif-quality") {
            const auto q = pick(qualities, v);
            if (!q)
                return invalid();
            g.gifQuality = *q;
        } else if (a == "--delay") {
            // What the delay box accepts: digits and points.
            if (v.find_first_not_of("0123456789.") != std::string::npos)
                return invalid();
            o.delay = v;
        } else if (a == "--loop") {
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
            const auto b = pick(bmps, v);
            if (!b)
                return invalid();
            g.still.bmp = *b;
        } else if (a == "--tga") {
            const auto c = pick(colors, v);
            if (!c)
                return invalid();
            g.still.tga = *c;
        } else if (a == "--tif-compression") {
            const auto c = pick(tiffs, v);
            if (!c)
                return invalid();
            g.still.tiffCompression = *c;
        } else if (a == "--tif-color") {
            const auto c = pick(colors, v);
            if (!c)
                return invalid();
            g.still.tiff = *c;
        } else if (a == "--ico-size") {
            const auto s = pick(iconSizes, v);
            if (!s)
                return invalid();
            g.still.iconSize = *s;
        } else if (a == "--ico-color") {
            const auto c = pick(iconColors, v);
            if (!c)
                return invalid();
            g.still.icon = *c;
        } else if (a == "--ico-transparent") {
            unsigned rgb = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), rgb, 16);
            if (v.size() != 6 || ec != std::errc() || end != v.data() + v.size())
                return invalid();
            g.still.iconTransparent = true;
            g.still.iconTransparentColor = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                            static_cast<std::uint8_t>(rgb)};
        } else if (a == "--front" || a == "--back") {
            const auto n = parseInt(v);
            if (!n || *n < -1000000 || *n > 1000000)
                return invalid();
            (a == "--front" ? o.front : o.back) = static_cast<int>(*n);
        } else if (a == "--out-dir") {
            if (v.empty())
                return invalid();
            o.outDir = v;
        } else if (a == "--overwrite") {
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
    if (o.video.empty() && !o.help)
        return bad("no VIDEO given");
    if (o.start && o.end && *o.start >= *o.end)
        return bad("--start must come before --end");
    return o;
}

int RunConvertCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                      bool interactive)
{
    std::vector<std::string> args(argv + 2, argv + std::max(argc, 2));
    std::string error;
    std::optional<ConvertOptions> parsed = ParseConvertOptions(args, error);
    if (!parsed) {
        err << "Framewick convert: " << error << "\n" << "Try 'Framewick convert --help'.\n";
        return 2;
    }
    if (parsed->help) {
        out << ConvertHelpText();
        return 0;
    }
    const InterruptCleanup cleanup; // Ctrl-C leaves no hidden temporary file
    try {
        return RunConvert(*parsed, in, out, err, interactive);
    } catch (const std::bad_alloc&) {
        // The runs say so themselves; this is for what lies between them. The stack is unwound
        // by now, so the message has memory again, and what was written stays.
        err << "\n" << kOutOfMemoryText << "\n";
        return 1;
    }
}

int RunConvert(const ConvertOptions& o, std::istream& in, std::ostream& out, std::ostream& err, bool interactive)
{
    const OverwritePolicy policy = o.overwrite.value_or(interactive ? OverwritePolicy::Ask : OverwritePolicy::No);
    if (policy == OverwritePolicy::Ask && !interactive) {
        err << "Framewick convert: --overwrite ask needs a terminal\n";
        return 2;
    }

    // Load the video as the main window does.
    video::ShowLibraryLog(o.verbose);
    video::VideoDecoder decoder;
    if (!decoder.LibrariesReady() && !decoder.BindLibraries()) {
        err << kLaunchError << "\n";
        return 1;
    }
    std::error_code ec;
    const std::string path = std::filesystem::absolute(o.video, ec).lexically_normal().string();
    if (ec || !decoder.OpenVideo(path)) {
        err << kUnrecognisedVideo << "\n";
        return 1;
    }
    const auto clip = video::DeriveClipValues(decoder.ReadFileInfo(), decoder.ReadVideoInfo());
    if (!clip) {
        err << kUnrecognisedVideo << "\n";
        return 1;
    }
    const std::int64_t segmentStart = o.start.value_or(0);
    const std::int64_t segmentEnd = std::min(o.end.value_or(clip->VideoDuration), clip->VideoDuration);
    if (segmentStart >= segmentEnd) {
        err << "The segment " << video::FormatClock(segmentStart, true) << " - " << video::FormatClock(segmentEnd, true)
            << " is empty: the video lasts " << video::FormatClock(clip->VideoDuration, true) << ".\n";
        return 1;
    }

    GenerationSettings g = o.generation;
    g.path = path;
    g.VideoFps = clip->VideoFps;
    g.VideoWidth = clip->VideoWidth;
    g.VideoHeight = clip->VideoHeight;
    g.SegmentStart = segmentStart;
    g.IPS = o.ips;
    g.picWidth = o.size ? o.size->first : clip->VideoWidth;
    g.picHeight = o.size ? o.size->second : clip->VideoHeight;
    g.toFolder = o.outDir.has_value();
    g.folderText = o.outDir.value_or(std::string());

    // Extraction run, then the strip editor's edits. No editor waits between the runs here, so
    // one pass can also keep the output pictures, unless they would take too much memory.
    video::DecoderFrameSource source(decoder);
    run::FrameStore store;
    ConsoleExtractionUi extractionUi(err, o.quiet);
    run::ExtractionRun extraction(source, store, extractionUi);
    std::optional<run::PreparedPictures> pictures;
    if (o.onePass) {
        pictures.emplace(run::OutputShapeOf(g), o.front, o.back);
        const run::Pacing pacing = run::ComputePacing(segmentStart, segmentEnd, clip->VideoFps, o.ips);
        if (pictures->FitsBudget(pacing)) {
            extraction.HoldPictures(&*pictures);
        } else {
            if (o.verbose)
                err << "The output pictures could take " << pictures->MaxBytesFor(pacing) / (1024 * 1024)
                    << " MB: the segment is decoded twice.\n";
            pictures.reset();
        }
    }
    extraction.SetReadAhead(kReadAhead);
    const run::ExtractionOutcome extracted =
        extraction.Run({segmentStart, segmentEnd, clip->VideoFps, o.ips});
    extractionUi.endLine();
    if (extracted.failed()) {
        err << extracted.error << "\n";
        return 1;
    }
    if (o.verbose)
        err << "Seek to " << video::FormatClock(extracted.pacing.SeekStart, true) << ": " << extracted.seekCost.seeks
            << (extracted.seekCost.seeks == 1 ? " seek" : " seeks") << (extracted.seekCost.rewound ? " (the last from the start)" : "")
            << ", " << extracted.seekCost.decoded << " pictures decoded before the first one taken\n";
    if (extracted.empty()) {
        err << "The segment " << video::FormatClock(segmentStart, true) << " - " << video::FormatClock(segmentEnd, true)
            << " keeps no frame: the video gave no picture there.\n";
        return 1;
    }
    for (const auto& [end, n] : {std::pair{run::KeptEnd::Front, o.front}, std::pair{run::KeptEnd::Back, o.back}}) {
        if (n == 0)
            continue;
        const run::KeptEdit edit = run::WidenBy(store, end, n);
        if (!edit.message.empty())
            err << plainText(edit.message) << "\n";
    }
    if (!o.quiet)
        err << "Total " << store.KeptCount << " frames.\n";

    // Generation run, from the kept pictures when every kept frame has one.
    if (pictures && !pictures->KeepOnly(store)) {
        if (o.verbose)
            err << "A kept frame has no picture from the first pass: the segment is decoded again.\n";
        pictures.reset();
    }

    stills::WorkingImage image;
    pixel::NoiseSource noise = o.noiseSeed ? pixel::NoiseSource(*o.noiseSeed) : pixel::NoiseSource::fromClock();
    ConsoleGenerationUi ui(in, err, o.quiet, policy, o.delay);
    run::GenerationRun run(source, store, image, noise, ui);
    if (pictures)
        run.UsePreparedPictures(&*pictures);
    const run::GenerationOutcome outcome = run.GenerateOutput(g);
    ui.endLine();
    for (const std::string& file : outcome.written)
        out << file << "\n";
    out.flush();
    if (outcome.framesFailed > 0 && outcome.wroteSomething()) {
        // Said as the output window says it; the run itself reports only a run that wrote nothing.
        err << outcome.framesFailed << " frame(s) could not be written:\n" << outcome.error << "\n";
        return 1;
    }
    if (outcome.wroteSomething())
        return out ? 0 : 1;
    if (!outcome.validationFailed && outcome.error.empty())
        err << "Nothing was written.\n";
    return 1;
}

} // namespace fw::cli
