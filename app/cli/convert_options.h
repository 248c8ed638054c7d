#pragma once

#include "core/run/generation_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw::cli {

// What to do when a file to be written exists.
enum class OverwritePolicy { Ask, Yes, No };

// The options of `Framewick convert`, each standing for a control of the windows.
struct ConvertOptions {
    std::string video;
    std::optional<std::int64_t> start; // microseconds
    std::optional<std::int64_t> end;
    double ips = 1;
    std::optional<std::pair<int, int>> size;
    run::GenerationSettings generation; // format, GIF quality, layout, still options, ...
    std::string delay = "0.1";
    int front = 0;
    int back = 0;
    std::optional<std::string> outDir;
    std::optional<OverwritePolicy> overwrite;
    bool estimate = false; // the size estimate on stderr before the run writes
    bool quiet = false;
    bool verbose = false; // FFmpeg's own log and the cost of the seeks on stderr
    bool help = false;

    // Not on the command line; tests and benchmarks set them.
    bool onePass = true;                    // decode once, keeping the output pictures (tests turn it off)
    std::optional<std::uint32_t> noiseSeed; // the Noise effect's seed (default: from the clock)
};

// Reads the arguments after "convert". Empty with `error` set on a usage error.
std::optional<ConvertOptions> ParseConvertOptions(const std::vector<std::string>& args, std::string& error);

// "hh:mm:ss", "hh:mm:ss.mmm" or plain seconds, in microseconds.
std::optional<std::int64_t> ParseClockTime(const std::string& text);

std::string ConvertHelpText();

} // namespace fw::cli
