#pragma once

#include "core/video/load_messages.h"
#include "core/video/video_decoder.h"

#include <iosfwd>
#include <string>

namespace fw::cli {

// The messages of a failed load, as the windows say them.
using video::kLaunchError;
using video::kUnrecognisedVideo;

// `Framewick info [--verbose] VIDEO`: loads the video as the main window does and prints what
// its information labels would show, one "Caption: value" line each, then the image estimate at
// one image per second, and how the stored pictures are shown when they are turned or their
// pixels are not square; --verbose lets FFmpeg's own log through. argv[1] is "info". Returns the
// exit code: 0, 1 when the video cannot be read, 2 on a usage error.
int RunInfoCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The seven lines for one file, then the shape lines; or empty with `error` set.
bool InfoLines(const std::string& path, std::string& lines, std::string& error);

// What a player does to the stored pictures: a line for a display turn or mirror ("Stored as:
// 640 x 480, shown turned 90 degrees clockwise"), and one for pixels that are not square
// ("Pixel aspect: 64:45, pixels are not square (stored as 800 x 640)"); nothing for a plain clip.
std::string ShapeLines(const video::VideoStreamInfo& stream);

} // namespace fw::cli
