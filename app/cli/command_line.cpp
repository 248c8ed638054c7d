/*
 * Settles from the arguments whether the process ends here with an exit status or goes on to the
 * window. RunCommandLine tries the subcommands, then help and version, then the display check; an
 * empty optional is the one result that lets the window start. Display state arrives as a
 * parameter, so the refusal reads no environment variable itself.
 */
#include "cli/command_line.h"

#include "cli/headless_convert.h"
#include "cli/headless_info.h"
#include "core/video/video_decoder.h"

#include <cstdlib>
#include <ostream>
#include <string>

#ifndef FRAMEWICK_VERSION
#define FRAMEWICK_VERSION "unknown"
#endif

namespace fw::cli {

namespace {

constexpr const char* kUsage =
    "usage: Framewick [VIDEO]                  open the window, loading VIDEO when given\n"
    "       Framewick -- VIDEO                 the same, for a VIDEO whose name starts with \"-\"\n"
    "       Framewick info [--verbose] VIDEO   print what the window shows for VIDEO\n"
    "       Framewick convert VIDEO [options]  convert a stretch of VIDEO without a window\n"
    "                                          (see 'Framewick convert --help')\n"
    "       Framewick --help | --version\n"
    "info and convert need no display.\n";

// A variable that is set but empty counts as unset, so "DISPLAY=" does not pass for a display.
bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool DisplayAvailable()
{
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

std::optional<int> RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                                  std::ostream& err, bool interactive, bool displayAvailable)
{
    // Quiet until told otherwise: RunConvert sets this again from --verbose.
    video::ShowLibraryLog(false);
    const std::string first = argc >= 2 ? argv[1] : "";
    // Commands count only as the first argument, so "Framewick -- info" goes on to the window path
    // instead.
    if (first == "info")
        return RunInfoCommand(argc, argv, out, err);
    if (first == "convert")
        return RunConvertCommand(argc, argv, in, out, err, interactive);
    if (first == "--help" || first == "-h") {
        out << kUsage;
        return 0;
    }
    if (first == "--version") {
        out << "Framewick " << FRAMEWICK_VERSION << "\n";
        return 0;
    }
    // Qt's own "-platform NAME" chooses where the window goes; after "--" comes only the video.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        if (std::string(argv[i]) == "-platform")
            displayAvailable = true;
    // Tested after the commands, so help, info and convert work without a display.
    if (!displayAvailable) {
        err << "Framewick: the window needs a display and none was found (DISPLAY and WAYLAND_DISPLAY are empty); "
               "'Framewick info' and 'Framewick convert' work without one.\n";
        return 1;
    }
    return std::nullopt;
}

} // namespace fw::cli
