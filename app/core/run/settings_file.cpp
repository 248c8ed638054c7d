#include "core/run/settings_file.h"

#include "core/base/byte_sink.h"
#include "core/pixel/image_effects.h"
#include "core/run/generation_settings.h"
#include "core/run/size_text.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::run {

namespace {

constexpr const char* kOutputDir = "OutputDir";
constexpr const char* kOutputOption = "OutputOption";
constexpr const char* kOutputFormat = "OutputFormat";
constexpr const char* kOptimizeFrames = "OptimizeFrames";
constexpr const char* kForwardAndBack = "ForwardAndBack";
constexpr const char* kSizeLimit = "SizeLimit";
constexpr const char* kGifQuality = "GifQuality";
constexpr const char* kDitherColor = "DitherColor";
constexpr int kMaxValue = 10000; // the upper bound of every number box of the main window
constexpr std::size_t kMaxSetupIniBytes = 1024 * 1024; // said as "1 MB" in the message
constexpr int kMaxLinkHops = 40; // as the system's own limit

// One line of the file with its own ending, so that untouched lines go back byte for byte.
struct Line {
    std::size_t begin = 0; // offset of the first character
    std::size_t end = 0;   // offset past the content, before the line ending
    std::size_t next = 0;  // offset past the line ending
};

// A line ends at CR LF, LF or a CR alone, as the platform's profile functions read them: a file
// written with old Mac endings holds one key per line, not one long line.
std::vector<Line> splitLines(const std::string& text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t stop = text.find_first_of("\r\n", pos);
        line.end = stop == std::string::npos ? text.size() : stop;
        if (stop == std::string::npos)
            line.next = text.size();
        else if (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n')
            line.next = stop + 2;
        else
            line.next = stop + 1;
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

std::string trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view contentOf(const std::string& text, const Line& line)
{
    return std::string_view(text).substr(line.begin, line.end - line.begin);
}

// The section name of a header line, if it is one.
std::optional<std::string> sectionOf(std::string_view content)
{
    const std::string t = trimmed(content);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    const std::size_t close = t.find(']');
    return trimmed(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a key=value line, if it is one (comments start with ';').
std::optional<std::string> keyOf(std::string_view content)
{
    const std::string t = trimmed(content);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return trimmed(std::string_view(t).substr(0, eq));
}

// Lines [first, last) of the first section with that name; first > lines.size() when absent.
std::pair<std::size_t, std::size_t> findSection(const std::string& text, const std::vector<Line>& lines,
                                                const std::string& section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(contentOf(text, lines[i]));
        if (!name || !sameName(*name, section))
            continue;
        std::size_t j = i + 1;
        while (j < lines.size() && !sectionOf(contentOf(text, lines[j])))
            ++j;
        return {i + 1, j};
    }
    return {lines.size() + 1, lines.size() + 1};
}

// Ends the text's last line before a line is added after it. A lone CR there gets its LF too:
// a reader that ends lines at LF only would otherwise join the added line to it.
void endLastLine(std::string& text)
{
    if (text.empty() || text.back() == '\n')
        return;
    text += text.back() == '\r' ? "\n" : "\r\n";
}

// The file's text. Only a regular file is read (a folder, a FIFO or a device behind the name is
// refused without waiting on it), and only up to a size no settings file comes near. A missing
// file gives no text.
Result<std::optional<std::string>> readFile(const std::string& path)
{
    using Text = Result<std::optional<std::string>>;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<std::string>();
        return Text::failure("Cannot read \"" + path + "\": " + std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Text::failure("Cannot read \"" + path + "\": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Text::failure("\"" + path + "\" is not a regular file.");
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Text::failure("Cannot read \"" + path + "\": " + std::strerror(errno));
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxSetupIniBytes)
            return Text::failure("\"" + path + "\" is larger than 1 MB: it is not a settings file.");
    }
    return std::optional<std::string>(std::move(text));
}

// Where writing the file goes: the end of its chain of links, so that a linked settings file is
// written where it lives. A name that is not there (or a link to nothing) is where the new file
// goes.
Result<std::string> resolvedTarget(const std::string& path)
{
    std::filesystem::path at(path);
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::symlink_status(at, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            return Result<std::string>::failure("Cannot write \"" + path + "\": " + ec.message());
        if (!std::filesystem::is_symlink(status))
            return at.string();
        const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
        if (ec)
            return Result<std::string>::failure("Cannot write \"" + path + "\": " + ec.message());
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return Result<std::string>::failure("Cannot write \"" + path + "\": " + std::strerror(ELOOP));
}

std::optional<int> wholeNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k])))
            return std::nullopt;
    return std::atoi(text.c_str());
}

// The value of a key when it is a whole number within [low, high].
std::optional<int> numberIn(const std::string& text, const char* key, int low, int high)
{
    const std::optional<int> n = wholeNumber(IniValue(text, kSetupSection, key).value_or(std::string()));
    return n && *n >= low && *n <= high ? n : std::nullopt;
}

// A key to write; one with `unlessDefault` is not added while its value is that default.
struct KeyValue {
    const char* key;
    std::string value;
    const char* unlessDefault = nullptr;
};

// Replaces or adds the keys in the file, every other byte kept; written through a temporary
// file that replaces the old one only once complete.
Status writeKeys(const std::string& path, const std::vector<KeyValue>& keys)
{
    const std::filesystem::path file(path);
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return Status::failure("Cannot create the folder \"" + file.parent_path().string() + "\": " + ec.message());

    const Result<std::string> target = resolvedTarget(path);
    if (!target)
        return Status::failure(target.error());
    // Replacing a file we cannot read would lose the sections of others.
    Result<std::optional<std::string>> old = readFile(*target);
    if (!old)
        return Status::failure(old.error());
    std::string text = old->value_or(std::string());
    for (const KeyValue& k : keys)
        if (!k.unlessDefault || k.value != k.unlessDefault || IniValue(text, kSetupSection, k.key))
            text = WithIniValue(text, kSetupSection, k.key, k.value);

    ReplacingFileSink sink(*target);
    sink.write(text.data(), text.size());
    return sink.commit();
}

std::string decimalText(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("1");
}

} // namespace

std::string SetupIniPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // XDG ignores a relative value.
    if (config && config[0] == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        base = std::string(home) + "/.config";
    else
        base = ".config";
    return base + "/Corvalith/Framewick/Setup.ini";
}

std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key)
{
    const std::vector<Line> lines = splitLines(text);
    const auto [first, last] = findSection(text, lines, section);
    for (std::size_t i = first; i < last && i < lines.size(); ++i) {
        const std::string_view content = contentOf(text, lines[i]);
        const auto name = keyOf(content);
        if (!name || !sameName(*name, key))
            continue;
        std::string value = trimmed(content.substr(content.find('=') + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

std::string WithIniValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& value)
{
    // A line break in a value would start a key of its own.
    std::string clean = value;
    std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const std::string entry = key + "=" + clean;

    const std::vector<Line> lines = splitLines(text);
    const auto [first, last] = findSection(text, lines, section);
    if (first > lines.size()) {
        std::string out = text;
        endLastLine(out);
        return out + "[" + section + "]\r\n" + entry + "\r\n";
    }
    std::size_t lastContent = first - 1; // the header when the section holds nothing yet
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view content = contentOf(text, lines[i]);
        const auto name = keyOf(content);
        if (name && sameName(*name, key))
            return text.substr(0, lines[i].begin) + entry + text.substr(lines[i].end);
        if (!trimmed(content).empty())
            lastContent = i;
    }
    const Line& after = lines[lastContent];
    std::string out = text.substr(0, after.next);
    if (after.next == text.size())
        endLastLine(out);
    return out + entry + "\r\n" + text.substr(after.next);
}

Result<SetupValues> LoadSetupIni(const std::string& path)
{
    SetupValues values;
    Result<std::optional<std::string>> text = readFile(path);
    if (!text)
        return Result<SetupValues>::failure(text.error());
    if (!*text)
        return values;
    const std::string& t = **text;
    values.OutputDir = IniValue(t, kSetupSection, kOutputDir).value_or(std::string());
    values.toFolder = IniValue(t, kSetupSection, kOutputOption).value_or("0") != "0";
    const std::optional<int> format = wholeNumber(IniValue(t, kSetupSection, kOutputFormat).value_or("0"));
    values.OutputFormat = format && OutputFormatFromIndex(*format) ? *format : 0;
    values.OptimizeFrames = IniValue(t, kSetupSection, kOptimizeFrames).value_or("0") != "0";
    values.ForwardAndBack = IniValue(t, kSetupSection, kForwardAndBack).value_or("0") != "0";
    values.SizeLimit = ParseSizeLimit(IniValue(t, kSetupSection, kSizeLimit).value_or("0")).value_or(0);
    values.GifQuality = numberIn(t, kGifQuality, 0, 6).value_or(values.GifQuality);
    values.DitherColor = IniValue(t, kSetupSection, kDitherColor).value_or("1") != "0";
    return values;
}

SetupValues ReadSetupIni(const std::string& path)
{
    Result<SetupValues> values = LoadSetupIni(path);
    return values ? *values : SetupValues{};
}

Status WriteSetupIni(const std::string& path, const SetupValues& values)
{
    return writeKeys(path, {{kOutputDir, values.OutputDir},
                            {kOutputOption, values.toFolder ? "1" : "0"},
                            {kOutputFormat, std::to_string(values.OutputFormat)},
                            {kOptimizeFrames, values.OptimizeFrames ? "1" : "0"},
                            {kForwardAndBack, values.ForwardAndBack ? "1" : "0", "0"},
                            {kSizeLimit, values.SizeLimit > 0 ? SizeLimitText(values.SizeLimit) : "0", "0"},
                            {kGifQuality, std::to_string(values.GifQuality), "1"},
                            {kDitherColor, values.DitherColor ? "1" : "0", "1"}});
}

MainChoices ReadMainChoices(const std::string& path)
{
    MainChoices c;
    const Result<std::optional<std::string>> read = readFile(path);
    if (!read || !*read)
        return c; // the output window's load reports an unreadable file
    const std::string* text = &**read;
    c.SizeMode = numberIn(*text, "SizeMode", 0, 1).value_or(c.SizeMode);
    c.OutputWidth = numberIn(*text, "OutputWidth", 0, kMaxValue).value_or(c.OutputWidth);
    c.OutputHeight = numberIn(*text, "OutputHeight", 0, kMaxValue).value_or(c.OutputHeight);
    c.Constrain = IniValue(*text, kSetupSection, "ConstrainProportion").value_or("1") != "0";
    c.Interpolation = numberIn(*text, "Interpolation", 0, 2).value_or(c.Interpolation);
    if (const std::optional<std::string> ips = IniValue(*text, kSetupSection, "ImagesPerSecond")) {
        double value = 0;
        const auto [end, ec] = std::from_chars(ips->data(), ips->data() + ips->size(), value);
        if (ec == std::errc() && end == ips->data() + ips->size() && value >= 0.1 && value <= kMaxValue)
            c.ImagesPerSecond = value;
    }
    if (const std::optional<std::string> effect = IniValue(*text, kSetupSection, "Effect");
        effect && pixel::EffectFromName(*effect))
        c.Effect = *effect;
    c.TvWall = IniValue(*text, kSetupSection, "Layout").value_or("0") == "1";
    c.Rows = numberIn(*text, "Rows", 1, kMaxValue).value_or(c.Rows);
    c.Columns = numberIn(*text, "Columns", 1, kMaxValue).value_or(c.Columns);
    c.Space = numberIn(*text, "Space", 0, kMaxValue).value_or(c.Space);
    return c;
}

Status WriteMainChoices(const std::string& path, const MainChoices& c)
{
    return writeKeys(path, {{"SizeMode", std::to_string(c.SizeMode)},
                            {"OutputWidth", std::to_string(c.OutputWidth)},
                            {"OutputHeight", std::to_string(c.OutputHeight)},
                            {"ConstrainProportion", c.Constrain ? "1" : "0"},
                            {"Interpolation", std::to_string(c.Interpolation)},
                            {"ImagesPerSecond", decimalText(c.ImagesPerSecond)},
                            {"Effect", c.Effect},
                            {"Layout", c.TvWall ? "1" : "0"},
                            {"Rows", std::to_string(c.Rows)},
                            {"Columns", std::to_string(c.Columns)},
                            {"Space", std::to_string(c.Space)}});
}

} // namespace fw::run
