/*
 * Runs the convert command in process on string streams and hands back its exit code, its output
 * split into lines and its error text; both entry points end in the same collecting step.
 */
#include "support/convert_cli.h"

#include "cli/headless_convert.h"

#include <sstream>

namespace fw::testsupport {

namespace {

ConvertResult collect(int code, const std::ostringstream& out, const std::ostringstream& err)
{
    ConvertResult result;
    result.code = code;
    std::istringstream lines(out.str());
    // Empty output gives no entries, and a final newline adds no empty one.
    for (std::string line; std::getline(lines, line);)
        result.files.push_back(line);
    result.err = err.str();
    return result;
}

} // namespace

ConvertResult RunConvert(std::vector<std::string> args, const std::string& input, bool interactive)
{
    args.insert(args.begin(), {"Framewick", "convert"});
    // These pointers borrow the strings' own storage, so args must not change once they are taken.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = cli::RunConvertCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, interactive);
    return collect(code, out, err);
}

ConvertResult RunParsedConvert(const cli::ConvertOptions& options, const std::string& input, bool interactive)
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = cli::RunConvert(options, in, out, err, interactive);
    return collect(code, out, err);
}

} // namespace fw::testsupport
