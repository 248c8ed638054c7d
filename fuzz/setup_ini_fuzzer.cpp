// Setup.ini: any text read without harm, and the in-place writer changes only the lines of its
// own keys: every other byte of the file stays, and each value written reads back.
#include "fuzz_support.h"

#include "core/run/settings_file.h"
#include "core/run/size_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using fw::fuzz::require;

// Lines with their endings: CR LF, LF or a CR alone.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t stop = text.find_first_of("\r\n", pos);
        std::size_t next = stop == std::string::npos ? text.size() : stop + 1;
        if (stop != std::string::npos && text[stop] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        lines.push_back(text.substr(pos, next - pos));
        pos = next;
    }
    return lines;
}

// The value as it reads back: line breaks become blanks, blanks around it go, and one pair of
// double quotes around it goes.
std::string readBack(std::string value)
{
    std::replace_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && blank(value.front()))
        value.erase(value.begin());
    while (!value.empty() && blank(value.back()))
        value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

bool isLineOfKey(std::string line, const std::string& key)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    std::string name = line.substr(0, eq);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!name.empty() && blank(name.front()))
        name.erase(name.begin());
    while (!name.empty() && blank(name.back()))
        name.pop_back();
    return name.size() == key.size()
           && std::equal(name.begin(), name.end(), key.begin(),
                         [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// One edit in one place: either the key's own line replaced, or at most a section header and
// the key added (the text's last line first gaining CR LF when it had no ending, or LF after a
// lone CR). Every other line stays byte for byte.
void requireOneEdit(const std::string& before, const std::string& after, const std::string& key)
{
    const std::vector<std::string> old = linesOf(before);
    const std::vector<std::string> now = linesOf(after);
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head
           && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const std::size_t removed = old.size() - head - tail;
    const std::size_t added = now.size() - head - tail;
    require(removed <= 1, "more than one line of the file changed");
    if (removed == 1) {
        const std::string& line = old[head];
        const bool lastWithoutEnding = head + 1 == old.size() && line.back() != '\n';
        if (lastWithoutEnding && now[head] == line + (line.back() == '\r' ? "\n" : "\r\n")) {
            require(added <= 3, "more lines added than a key and its section");
            return;
        }
        require(isLineOfKey(line, key), "a line that is not the key's was changed");
        require(added == 1 && isLineOfKey(now[head], key), "the key's line was not replaced by one line");
        return;
    }
    require(added >= 1 && added <= 2, "a key was neither replaced nor added");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    fw::run::SetupValues values;
    values.OutputDir = input.ConsumeRandomLengthString(64);
    values.toFolder = input.ConsumeBool();
    values.OptimizeFrames = input.ConsumeBool();
    values.OutputFormat = input.ConsumeIntegralInRange(0, 10);
    values.ForwardAndBack = input.ConsumeBool();
    values.SizeLimit = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::uint64_t>(1, std::uint64_t{1} << 40) : 0;
    values.GifQuality = input.ConsumeIntegralInRange(0, 6);
    values.DitherColor = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();

    // The text level, key by key; a key with a quiet value is not added while it has it.
    struct Key {
        const char* name;
        std::string written;
        const char* quiet;
    };
    const Key keys[] = {
        {"OutputDir", values.OutputDir, nullptr},
        {"OutputOption", values.toFolder ? "1" : "0", nullptr},
        {"OutputFormat", std::to_string(values.OutputFormat), nullptr},
        {"OptimizeFrames", values.OptimizeFrames ? "1" : "0", nullptr},
        {"ForwardAndBack", values.ForwardAndBack ? "1" : "0", "0"},
        {"SizeLimit", values.SizeLimit > 0 ? fw::run::SizeLimitText(values.SizeLimit) : "0", "0"},
        {"GifQuality", std::to_string(values.GifQuality), "1"},
        {"DitherColor", values.DitherColor ? "1" : "0", "1"},
    };
    std::string now = text;
    for (const Key& key : keys) {
        if (key.quiet && key.written == key.quiet && !fw::run::IniValue(now, fw::run::kSetupSection, key.name))
            continue;
        const std::string next = fw::run::WithIniValue(now, fw::run::kSetupSection, key.name, key.written);
        if (next != now)
            requireOneEdit(now, next, key.name);
        require(fw::run::IniValue(next, fw::run::kSetupSection, key.name) == readBack(key.written),
                std::string("the value of ") + key.name + " does not read back");
        now = next;
    }

    // The file level: what is written is read, and the file holds exactly the text's edit.
    const std::string path = fw::fuzz::scratchFolder() + "/Setup.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    (void)fw::run::ReadSetupIni(path);
    const fw::Status status = fw::run::WriteSetupIni(path, values);
    require(status.ok(), "writing failed: " + status.error());
    require(readFile(path) == now, "the file differs from the text's edit");
    const fw::run::SetupValues read = fw::run::ReadSetupIni(path);
    require(read.OutputDir == readBack(values.OutputDir), "OutputDir does not read back");
    require(read.toFolder == values.toFolder && read.OptimizeFrames == values.OptimizeFrames
                && read.OutputFormat == values.OutputFormat && read.ForwardAndBack == values.ForwardAndBack
                && read.SizeLimit == values.SizeLimit && read.GifQuality == values.GifQuality
                && read.DitherColor == values.DitherColor,
            "a choice does not read back");
    return 0;
}
