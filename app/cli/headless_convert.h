#pragma once

#include "cli/convert_options.h"

#include <iosfwd>

namespace fw::cli {

// The conversion itself, once the options are read: `options.help` is not looked at.
int RunConvert(const ConvertOptions& options, std::istream& in, std::ostream& out, std::ostream& err, bool interactive);

// `Framewick convert VIDEO [options]`: argv[1] is "convert". Prints the files written, one
// path per line, on `out` and progress and messages on `err`; `in` answers overwrite questions
// when `interactive`. Returns 0 when something was written, 1 on an error or when nothing
// was written, 2 on a usage error.
int RunConvertCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                      bool interactive);

} // namespace fw::cli
