#pragma once

#include "cli/convert_options.h"

#include <string>
#include <vector>

// `Framewick convert` run in process, as a shell would start it.
namespace fw::testsupport {

struct ConvertResult {
    int code = -1;
    std::vector<std::string> files; // one line of standard output per file written
    std::string err;
};

// Runs `Framewick convert ARGS`; `input` is what the user types at the overwrite question and
// `interactive` whether standard input is a terminal.
ConvertResult RunConvert(std::vector<std::string> args, const std::string& input = "", bool interactive = false);
// Runs options already read, for the choices no command-line option reaches (one pass or two).
ConvertResult RunParsedConvert(const cli::ConvertOptions& options, const std::string& input = "",
                               bool interactive = false);

} // namespace fw::testsupport
