#pragma once

#include "core/video/load_messages.h"

#include <iosfwd>
#include <string>

namespace fw::cli {

// The messages of a failed load, as the windows say them.
using video::kLaunchError;
using video::kUnrecognisedVideo;

// `Framewick info [--verbose] VIDEO`: loads the video as the main window does and prints what
// its information labels would show, one "Caption: value" line each, then the image estimate at
// one image per second; --verbose lets FFmpeg's own log through. argv[1] is "info". Returns the
// exit code: 0, 1 when the video cannot be read, 2 on a usage error.
int RunInfoCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The seven lines for one file, or empty with `error` set.
bool InfoLines(const std::string& path, std::string& lines, std::string& error);

} // namespace fw::cli
