#pragma once

#include "cli/convert_options.h"

#include <iosfwd>

namespace fw::cli {

// What convert says when memory runs out between the runs' own reports of it: the generation
// run's words.
inline constexpr const char* kOutOfMemoryText = "The output could not be generated: out of memory.";

class InterruptCleanup;

// The conversion itself, once the options are read: `options.help` is not looked at. With
// `interrupt`, an interrupt during the generation run stops it: the run says what it wrote and
// the process then ends by the signal.
int RunConvert(const ConvertOptions& options, std::istream& in, std::ostream& out, std::ostream& err, bool interactive,
               InterruptCleanup* interrupt = nullptr);

// `Framewick convert VIDEO [options]`: argv[1] is "convert". Prints the files written, one
// path per line, on `out` and progress and messages on `err`; `in` answers overwrite questions
// when `interactive`. Returns 0 when something was written, 1 on an error, when nothing was
// written or when a frame could not be written, 2 on a usage error. An interrupt or a
// termination removes the temporary file of the write in progress; during the generation run it
// first stops the run, which says how many files it wrote and where.
int RunConvertCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                      bool interactive);

} // namespace fw::cli
